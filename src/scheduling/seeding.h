// Heats of a round after the first, seeded from the qualifiers of the round before in their
// ranking order (SnakeSeedHeats), and the random order of the heats (ShuffleHeatRows for a
// seeded round, PermuteHeatRows after the team separation). Also the question for a round's
// heat count when the round has none.
#pragma once
#include "scheduling/heatgrid.h"

#include <QList>
#include <QString>
#include <optional>

class QRandomGenerator;

// One qualifier handed over by result entry: athlete id (a relay team's placeholder athlete
// is negative), name (for a relay team its team letter) and team.
struct Qualifier {
    qint64 athID = 0;
    QString name;
    QString tName;
};

// The qualifiers of a hand-over, best first: "athID|name|team" texts joined by "↑". A text
// without a whole-number athlete id is left out.
QList<Qualifier> parseNextRoundAths(const QString &handOver);

// Heat numbers above this stand for something else (100 all heats, 255 a temporary heat).
constexpr int MostHeats = 99;

// The heat-count question of a first round: its list item (blanks and the grouped mark
// dropped), its entries, and which round it asks about.
QString heatCountPrompt(const QString &itemText, int entries);
// The heat-count question of a next round, by the caption of the round.
QString nextRoundHeatCountPrompt(const QString &caption);
// The proposed heat count of a first round: the entries over the heat size, rounded up.
int proposedHeatCount(int entries, int heatSize);
// Asks for a heat count from 1 to the entries (at most MostHeats), proposing one; nullopt when
// the user cancels, which stops the grouping of that round.
std::optional<int> askHeatCount(const QString &prompt, int proposed, int entries);

// Seeds the qualifiers into the heats in serpentine order (heats 1, 2, …, H, then H, …, 1, each
// turn a position further), widening the grid beyond 8 positions as needed and cutting it to
// the last position used; the heats are captioned by letters. With no heat count it asks for
// one first; false (the grid empty) when that question is cancelled.
bool SnakeSeedHeats(HeatGrid &grid, const QList<Qualifier> &qualifiers, int &heatCount, const QString &caption,
                    int bibDigits);

// Moves each heat in turn to a place drawn at random, widens a track event's grid to its lane
// count and captions the heats by number. The draw is not uniform over the orders; it is the
// order of heats this program has always drawn.
void ShuffleHeatRows(HeatGrid &grid, bool trackEvent, int laneCount, QRandomGenerator &random);

// Puts the heats in a random order; leaves the captions to the caller.
void PermuteHeatRows(HeatGrid &grid, QRandomGenerator &random);
