// Who goes on to the next round: the marks "Q" (by place in the heat on the track, by reaching
// the qualifying standard in the field) and "q" (by performance, filling the number admitted),
// with the athletes level at the last admission place admitted together; then the hand-over
// of the admitted athletes to the grouping of the next round, and the check that the next
// round was grouped from exactly these marks.
//
// The marks are set on the sheet in memory; the heat store writes the rows that changed.
#pragma once
#include "results/heatsheet.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <optional>

class DataAccess;

// The Q/q column is shown, and the next round can be grouped, for a round below the final
// shown with its one heat or with all heats together.
bool qualifierColumnShown(const HeatSheet &sheet);

struct QualifierOutcome {
    int Q = 0;
    int q = 0;
    // When a tie at the last admission place admitted more than asked: the tied group (the
    // last q and every row marked q with its result), shown red; the last of them is the row
    // to select. Empty otherwise.
    QList<qint64> boundary;

    bool tiesAdmittedMore() const { return !boundary.isEmpty(); }
    qint64 rowToSelect() const { return boundary.isEmpty() ? 0 : boundary.last(); }
    // The note the operator is given when ties admitted more.
    static QString note();
};

// Clears every mark of the sheet, then marks the ordinary rows with a result in the sheet's
// order (the overall order): Q by heat place up to MC on the track, Q while the result reaches
// the standard RQ in the field; then q in order up to the number admitted, and q for the rows
// level (same result, same place) with the last q. Special recruits and test entrants never
// advance. Which rule applies follows the kind of event; which result is better follows the
// event's direction.
QualifierOutcome MarkQualifiers(HeatSheet &sheet);

// The admitted athletes (rows marked Q or q) in the sheet's order, "athID|name|team" each,
// joined by "↑". A "|" or "↑" inside a name or a team name is dropped, so the text always
// splits back into the same athletes.
QString NextRoundAths(const HeatSheet &sheet);

// The marks against the number the round admits (gN × MC + CJ).
struct AdmittedCount {
    int marked = 0;
    int wanted = 0;
    bool team = false;

    bool tooMany() const { return marked > wanted; }
    // The question before grouping more than asked ("队" in place of "人" for team events).
    QString question() const;
};
AdmittedCount countAdmitted(const HeatSheet &sheet);

// What the grouping window is handed for the next round.
struct HandOver {
    QString FZMode;         // the key (gerID) of the round just ranked
    QString NextRoundAths;
    QString NextRoundTF;    // "径赛", "田赛" or "全能"
    bool NextRoundTeam = false;
};
HandOver handOverOf(const HeatSheet &sheet);

// The round after this one (the event's first with a larger roundID below 7) and the final's
// number of scoring places, as the next-round frame needs them.
struct NextRoundInfo {
    std::optional<RoundKey> next;
    int finalCJ = 0;       // 0 when the event has no final after this round
    bool hasFinal = false;
    // The next round has run (a result or a remark typed, a heat finished or delivered): who
    // went on to it is what happened, and no later ranking of this round marks others.
    bool ran = false;

    // Places of the final that this round scores itself: the final's scoring places beyond
    // those admitted from this round (gN × MC + CJ); 0 when there are none.
    int extraScoringPlaces(const RoundSettings &round) const;
};
// One query. nullopt (and *error) when tb_ER cannot be read.
std::optional<NextRoundInfo> readNextRound(DataAccess &da, const RoundKey &round, QString *error = nullptr);
// The same from the rounds of the event in the group (roundID and CJ of each tb_ER row, in
// roundID order), for a pass that read the round list once, and the rounds that have run
// (gerIDs, roundsThatHaveRun) when it read those too.
NextRoundInfo nextRoundAmong(const RoundKey &round, const QList<QPair<int, int>> &rounds,
                             const QSet<qint64> &roundsRun = {});
// The athletes of a round's start list, by id. One query.
std::optional<QList<qint64>> readRoundAthletes(DataAccess &da, const RoundKey &round, QString *error = nullptr);

// The next round was grouped from this round's marks: some row is marked, and the next round
// holds exactly the marked athletes.
bool nextRoundGroupedFromMarks(const HeatSheet &sheet, QList<qint64> nextRoundAthletes);
inline const QString NeedGroupedNote = QStringLiteral("请先 【录取分组】");
// The hand-over with no athlete marked Q or q.
inline const QString NoQualifiersNote =
    QStringLiteral("没有运动员作录取标志(Q/q)\r\n\r\n请先点击 【排名】 按钮，再【录取分组】");
