// Distributing the entries of a first round over its heats. Lane races of at most 10 per heat
// keep the athletes of one team in different heats as far as possible (SeparateTeams), then
// even the heats out (BalanceHeats); field events and larger heats deal the entries over the
// heats and spread teammates apart inside each heat (SpreadTeammates). Both work on a heat grid
// the caller has sized, with every cell empty, and read the entries in the order the grouping
// read them: by team, at random inside a team, test entrants last (orderRoundEntries).
#pragma once
#include "scheduling/heatgrid.h"

#include <QList>
#include <QString>
#include <QStringList>

class QRandomGenerator;
struct LaneDrawState;

// A team of the round and the entries it still has to place (test entrants not counted).
struct TeamLeft {
    QString name;
    int left = 0;
};

// The teams of a round, most entries first and teams of equal count in random order, as the
// team separation starts from; a team of test entrants only is not listed. With the team flag
// only placeholder athletes (relay teams) count, else only athletes.
QList<TeamLeft> roundTeamList(const QList<RoundEntry> &entries, bool teamEntries, QRandomGenerator &random);

// Entries read by team: each team's entries at random, its test entrants after the others.
void orderRoundEntries(QList<RoundEntry> &entries, QRandomGenerator &random);

// Sorts the teams by entries left, most first (a selection sort: a later team displaces the
// candidate only with strictly more), and drops the teams with none left from the end.
void SortTeamsByLeft(QList<TeamLeft> &teams);
// When two or more teams are left and the first has one entry left (so every team has one),
// orders them by their place in the initial list, the last one there first; true when it did.
bool TieTeamsByOrder(QList<TeamLeft> &teams, const QStringList &initialNames);

// The seed columns of a grid with this many position columns (heat size + 1).
int seedColumns(int columns);

// The placing part of the team separation: the seed deal, the quota fill by load, the rest by
// team, the leftovers (test entrants) into the emptiest heats. Records each entry's heat.
void fillSeparatedHeats(HeatGrid &grid, QList<RoundEntry> &entries, const QList<TeamLeft> &initialTeams);

// Places the entries with teammates in different heats, evens the heats out, draws the lanes
// and, with more than one heat, the order of the heats; each entry's heat is then the one it
// stands in.
void SeparateTeams(HeatGrid &grid, QList<RoundEntry> &entries, bool teamEntries, LaneDrawState &lanes,
                   QRandomGenerator &random);

// Evens out the heat sizes: at most three moves of an entry from a largest heat to the
// smallest one, never into a heat that already holds a teammate.
void BalanceHeats(HeatGrid &grid);

// How often a heat of SpreadTeammates starts its placement over because teammates would stand
// side by side; after that many the placement goes on and keeps what it builds.
constexpr int SpreadRestartCap = 1000;

// The placing part of SpreadTeammates: deals the entries over the heats (the first to heat 2)
// and spreads teammates apart in each heat's order of trial, then trims the unused positions.
// Returns the restarts of the heat that restarted most (restartCap at most).
int placeSpreadTeammates(HeatGrid &grid, QList<RoundEntry> &entries, QRandomGenerator &random,
                         int restartCap = SpreadRestartCap);

// Places the entries as placeSpreadTeammates does and, with more than one heat, draws the
// order of the heats; returns its restarts.
int SpreadTeammates(HeatGrid &grid, QList<RoundEntry> &entries, QRandomGenerator &random);

// Sets each entry's heat to the heat the grid now shows it in (0 when it is not there).
void recordEntryHeats(const HeatGrid &grid, QList<RoundEntry> &entries);
