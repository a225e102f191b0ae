// The small meet the walk of late changes runs on, taken through the first half of its day by
// result entry's own logic as an operator takes it:
//   甲组 (men; 一中, 二中, 三中):
//     100米   预赛 two heats (the winner of each and the next two fastest go on), 决赛 scoring 8:
//             both heats typed and finished, the round ranked as a whole, its final drawn from
//             the qualifiers, typed, ranked and finished;
//     400米   预赛 one heat (its first two and the next fastest go on), 决赛 scoring 8: the heat
//             typed, ranked, its final drawn and the heat finished; two results typed in the
//             final;
//     跳远     预赛 with a qualifying standard (07.00; four go on in all), 决赛 scoring its four:
//             the qualifying round typed and ranked (marks, no points), open;
//     跳高     决赛: delivered by the terminals with its attempts under its height plan, finished;
//     4×100米 决赛: the relay teams' results typed, ranked and finished;
//     四项全能 (100米, 跳远): both sub-events typed, ranked, scored and finished, the total
//             ranked as it opens and finished;
//   乙组 (women; 一中, 二中):
//     100米   决赛 typed and ranked, open;
//     铅球     决赛 typed, ranked, finished and sent back (退回未完成);
//     四项全能 (100米, 铅球): the 100 m sub-event finished, the shot put typed, open; its total
//             scoring 2 places, as typed in the rounds window (the rule would give 3).
// Every round is in the units of one day (上午, 下午). Each sub-event has a custom table of its
// own event; the sub-events are scored by place count (QNF "2,0"), or, on the meet built by
// their tables, by those tables (QNF "0,0").
#pragma once
#include "meetdb/rules/roundkey.h"
#include "results/resultentry.h"
#include "support/fixturemeet.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>


// The meet and result entry's logic on it.
class WalkMeet {
public:
    static constexpr int Men = 1;
    static constexpr int Women = 2;
    static constexpr int M100 = 1101;
    static constexpr int M400 = 1103;
    static constexpr int MRelay = 1115;
    static constexpr int MLong = 1152;
    static constexpr int MHigh = 1153;
    static constexpr int MCombined = 1413;
    static constexpr int MSub100 = 1105;
    static constexpr int MSubLong = 1156;
    static constexpr int W100 = 1201;
    static constexpr int WShot = 1260;
    static constexpr int WCombined = 1513;
    static constexpr int WSub100 = 1205;
    static constexpr int WSubShot = 1262;
    static constexpr int SubRound = 13;

    // byTables: the sub-events scored by their custom tables, not by place count.
    explicit WalkMeet(bool byTables = false);
    ~WalkMeet();

    FixtureMeet meet;
    DataAccess &da() { return meet.da(); }

    // Builds the meet and runs the first half of its day; false and why.
    bool build(QString *error);

    // Opens a view in result entry as the window does (the list it stands in: the unfinished,
    // the review or the finished list by its state, unless given), its unit and kind chosen
    // and the round found in that list. false and why.
    bool open(ResultEntry &entry, const RoundKey &round, int sgID, QString *error);
    bool openIn(ResultEntry &entry, const RoundKey &round, int sgID, ListFilter filter, QString *error);
    // The list a view stands in by its heat's state.
    ListFilter listOf(const RoundKey &round, int sgID);

    // Every view not finished ranked, its next round drawn from it when finishing asks for
    // that, and finished, as an operator would go on from here, in a transaction that is undone
    // (the tie question answered 否: the ties looked at and let stand). One line per view that
    // cannot be finished, with what the boxes said.
    QStringList unfinishable();

private:
    // What a view's finishing depends on: its event's rounds (a combined event's sub-events and
    // total together) with their rows and heats, and the meet's rules; a family found finishable
    // is looked at again only once that changed.
    QString familyOf(const RoundKey &round) const;
    QHash<QString, QByteArray> familyDigests();
    QHash<QString, QByteArray> m_finishable;

private:
    bool m_byTables = false;
    bool buildTables(QString *error);
    bool runDay(QString *error);
};
