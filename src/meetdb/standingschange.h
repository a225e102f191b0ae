// A change made outside result entry that may alter the standings of rounds already ranked:
// the place points of a group or of every group (the groups and regulations windows), a test
// ("◆") or special-recruit ("★") mark set on an athlete who took part (the heat window), the
// places a round admits or scores (the rounds and qualifying-marks windows, an admission rule),
// heats sent back to unfinished by a step that took rows out of them. The windows below result
// entry describe the change; result entry's logic, bound in by the program shell
// (StandingsChanger), tries it, asks the operator when a finished round would change, and makes
// it with those rounds worked out again in one batch.
#pragma once
#include "meetdb/rules/roundkey.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <utility>

class DataAccess;

struct StandingsChange {
    // What the operator is doing, as the question names it ("修改名次记分").
    QString action;
    // The change itself. forGood is false for a trial that is undone afterwards: work outside
    // the meet database is done only for good. false (and *error) when it failed.
    std::function<bool(bool forGood, QString *error)> change;
    enum class Kind {
        // The place points of the rounds of groups (every group when empty) are scored again.
        Points,
        // The rounds the athletes took part in are ranked again (the athletes read after the
        // change: a relay's entry may have moved to another holder).
        Ranking,
        // The totals of combined events (combinedEvents: their evIDs) worked out again from
        // their sub-event points in every group, and their finished views ranked again.
        Totals,
        // The places a round admits or scores changed (its MC, CJ, qualifying standard): the
        // marks and the place points of each round's scoring view worked out again from the
        // places stored.
        Scoring,
        // An admission rule changed (a group's, every group's, an event's own): the combined
        // totals' scoring places follow it as the rounds window gives them, and the place
        // points of the groups' rounds are scored again.
        Rule,
        // Heats sent back to unfinished because rows left, joined or changed (views: each heat
        // and all-heats view sent back): each ranked afresh, with its marks and points, so that
        // no figure of the rows that went stays. Never asked: the step that sent them back
        // asked already.
        Reopened,
        // The points tables that score sub-events changed (a custom table's rows, its use):
        // the sub-event rounds among rounds scored again from their tables as result entry
        // looks the points up (standard tables in tablesFolder), then the combined totals among
        // rounds summed and ranked as Totals does. Only rounds, in the order given.
        Tables,
    } kind = Kind::Points;
    QSet<int> groups;
    QSet<int> combinedEvents;
    std::function<QList<qint64>()> athletes;
    // The rounds to work out when a step knows them (Points, Scoring): these and no others.
    QList<RoundKey> rounds;
    // Reopened: the views sent back, a heat's number or 100 for a round's all-heats view.
    QList<std::pair<RoundKey, int>> views;
    // The program folder's DAT folder, where the standard points tables stand (Tables, and any
    // kind that scores sub-events by table; the program's changer fills it in).
    QString tablesFolder;
    // Told while the rounds are worked out (true) and when that ends (false), so that the window
    // shows it is busy but for the question; empty: nothing is shown.
    std::function<void(bool busy)> busy;
};

enum class StandingsChangeOutcome {
    Done,     // made (and the rounds worked out again)
    Declined, // the operator said no: nothing changed
    Failed,   // nothing changed; *error says why
};

// Result entry's side of it (results/roundstandings.h), filled in by the program shell.
using StandingsChanger = std::function<StandingsChangeOutcome(const StandingsChange &change, QString *error)>;

// What setting or taking off a test ("◆") or special-recruit ("★") mark is called where the
// operator is asked about the rounds it ranks again: "将 张三 设为测验运动员（◆）", "取消 张三
// 的特招标记（★）"; name is the athlete's name or a team's letter without the mark.
QString markChangeAction(const QString &name, const QString &mark, bool set);

// The change through the changer, or, where none is bound (a window shown on its own), the
// change alone, for good, in one batch.
StandingsChangeOutcome makeStandingsChange(DataAccess &da, const StandingsChanger &changer, const StandingsChange &change,
                                           QString *error);
