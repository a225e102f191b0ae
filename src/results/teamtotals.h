// Team totals and the medal table of the meet, written into the team rows (tb_Team) for the
// statistics of the results book and the published team-total page, which read them right
// after the call.
//
// CalcTeamPlaces counts each team's first, second, third … places (Poss) and ranks the teams
// medal-table fashion; CalcTeamScore adds up place, record and grade points, the base score
// and the no-show deduction, and ranks the teams by total, the record counts (PossJL) and then
// the place counts as tie-breaks. Both fold the teams of sub-groups into the team of the same
// number in their main group, and both write pos, so callers count places first, then totals,
// and read the rows before the next call.
//
// Each reads its sources with one grouped query per source, whatever the size of the meet,
// works on plain rows (teamstandings.h) and writes every team row of the covered groups in
// one transaction: a failure leaves tb_Team as it was and says why.
#pragma once
#include <QString>
#include <functional>

class DataAccess;

// Where a long computation lets the screen breathe.
enum class TeamTotalsStage {
    SourcesRead,   // the grouped queries are in
    Folded,        // sub-group teams are added to their main teams
    Ranked,        // ranks are given; the rows are written next
};
using TeamTotalsProgress = std::function<void(TeamTotalsStage)>;

// Team totals of the athletes of one sex ("" for all, "男", "女", "混") in the groups of gID
// (0, or a group that does not exist, for every group; else the family of its main group).
// withBase adds the team's base score of that sex (deScore, mdeScore, wdeScore; none for
// "混"). Writes psScore, reScore, djScore, dncScore, allScore, PossJL and pos. False (and
// tb_Team unchanged) when a source cannot be read or a row cannot be written, or for an
// unknown sex, with the reason in *error.
bool CalcTeamScore(DataAccess &da, const QString &sex, bool withBase, int gID, QString *error = nullptr,
                   const TeamTotalsProgress &progress = {});

// Place counts and medal-table ranks of the athletes of one sex (" " for all, "男", "女",
// "混") in the groups of gID, as CalcTeamScore covers them. Writes Poss and pos. False (and
// tb_Team unchanged) on a failure, with the reason in *error.
bool CalcTeamPlaces(DataAccess &da, const QString &sex, int gID, QString *error = nullptr,
                    const TeamTotalsProgress &progress = {});
