// Saving the heats of a round: the heat grid becomes the round's start list (its heat and
// entry counts in tb_ER, its heats in tb_SG, one tb_Result row per entry with its heat and
// lane or order), heats emptied by hand are taken out, and the total round of a combined
// event gains the athletes of a grouped sub-event round.
//
// Each routine is one SqlBatch: a failure leaves every row as it was (results included) and
// says why; inside another batch it is a savepoint of it. A routine whose batch cannot begin (a
// transaction of someone else's open on the connection) writes nothing and says so.
#pragma once
#include "meetdb/standingschange.h"
#include "meetdb/rules/roundkey.h"
#include "scheduling/heatgrid.h"

#include <QString>

class DataAccess;

// How the grouping came about, for what the save carries over from the round before.
struct GroupingSaveOptions {
    // Grouped from the qualifiers result entry handed over; the options below count only then.
    bool nextRound = false;
    // The qualifiers are relay teams (NextRoundTeam): their leg orders of the round before
    // follow them into this round.
    bool teamHandOver = false;
    // The round the qualifiers come from.
    int previousRoundID = -1;
    // The qualifying round's attempts are carried into this final ("及格赛成绩带入决赛决赛只比后三轮").
    bool chkJG2JS = false;
    // The results already in the round that the operator agreed to group again (the held
    // lines of checkNextRoundRedraw); a round grouped from the qualifiers is refused when it
    // holds any other, or a finished heat.
    QStringList agreedResults;
    // The standings keeper: the round's views that hold places, marks or points from before
    // are ranked afresh in the save's batch once the rows stand in their new heats and lanes.
    StandingsChanger keeper;
};

// What grouping a round again from the qualifiers handed over would touch of what was typed in
// it. A finished heat refuses it; results and status words in its start list are named in a
// question: each athlete with his result, and whether he is handed over again (else his row
// goes, his result with it).
struct NextRoundRedraw {
    QString refusal;   // "" when the round may be grouped again
    QString question;  // "" when it holds no result
    QStringList held;  // the results as read, one "athID|sgID|result|remark" each
};
std::optional<NextRoundRedraw> checkNextRoundRedraw(DataAccess &da, const RoundKey &round, const QString &caption,
                                                    const QList<qint64> &handedOver, QString *error = nullptr);

// The next-round wizard's grouping as it is saved: once, with the results the operator agreed
// to take along (the held lines of checkNextRoundRedraw). A later save of the wizard (the record
// sheets, the upload, its closing) of the grid as saved writes nothing and stands as done; a
// grid changed since (heats left empty taken out) is saved again against the results the first
// save left in the round. So no save of the wizard is refused for what the wizard moved itself.
class NextRoundSave {
public:
    // A new seeding, with the results the operator agreed to group again.
    void start(const QStringList &agreedResults);
    bool saved() const { return m_saved.has_value(); }
    // SaveGrouping with options' agreedResults taken from here; false (and *error) as it fails.
    bool save(DataAccess &da, const RoundKey &round, HeatGrid &grid, GroupingSaveOptions options, QString *error = nullptr);

private:
    QStringList m_agreed;
    std::optional<HeatGrid> m_saved;
};

// The place code of a row that has no result yet: 400000 + heat × 1000 + position.
int unplacedCode(int heat, int position);

// The attempt record a final starts with when the qualifying round's are carried: the
// qualifying round's own when it holds an attempt or a wind, else its result as the first of
// six attempts with six empty winds.
QString carriedAttempts(const QString &result, const QString &Aff);

// Writes the grid as the round's start list. Heats without an entry are dropped from the grid
// first and the rest numbered 1..H; tb_ER gets gN = H and athN = the entries and is marked
// grouped; tb_SG holds heats 1..H, and 100 (all heats) when H is above 1. An entry keeps its
// row (results and all) and takes its new heat and position; a new row starts with the place
// code of its cell; the rows of athletes no longer in a heat go. A grid without heats changes
// nothing. On failure the grid is left as it was, too.
bool SaveGrouping(DataAccess &da, const RoundKey &round, HeatGrid &grid, const GroupingSaveOptions &options,
                  QString *error = nullptr);

// SaveGrouping (without the next-round options) and MakeCombinedTotal inside the caller's
// transaction, without a batch of their own, for a run that saves many rounds in one
// transaction and undoes a failed round itself: false (and *error) when a statement failed,
// which is also counted on da.RunSqlNu, or a read failed; the caller then undoes what the
// round wrote. The grid becomes the saved grid only on success.
bool SaveGroupingRows(DataAccess &da, const RoundKey &round, HeatGrid &grid, QString *error = nullptr);
bool MakeCombinedTotalRows(DataAccess &da, const RoundKey &round, const HeatGrid &grid, QString *error = nullptr);

// Takes the heats that are empty in the grid out of the round: each one's tb_SG row goes and
// the heats after it move down by one, in tb_SG and in tb_Result; gN follows, and heat 100
// stays only while more than one heat is left. A grid without any entry changes nothing. The
// grid itself is not changed.
bool DropEmptyHeats(DataAccess &da, const RoundKey &round, const HeatGrid &grid, QString *error = nullptr);

// After a sub-event round of a combined event is grouped: heat 1 of the combined event's total
// round (9) is made anew, and every athlete of the grid without a row in the total gets one,
// in grid order, at the orders after the ones already given. Refused for any other round.
bool MakeCombinedTotal(DataAccess &da, const RoundKey &round, const HeatGrid &grid, QString *error = nullptr);
