// The heat window's hand edits of a grouped round, written at once: two entrants exchange heat
// and position, a whole heat moves to another number, a heat is added. Each edit is one batch:
// it stands whole or leaves the round as it was, so the window changes its grid only after the
// write succeeded.
#pragma once
#include "meetdb/rules/roundkey.h"

#include <QString>

class DataAccess;

// Where an entrant stands.
struct HeatPlace {
    int heat = 0;
    int position = 0;
};

// The entrant ath1 (0: an empty cell) goes to place2 and ath2 (0: empty) to place1. Refused
// through the typed-rows guard (its box names the rows; false with *error empty) when either
// holds a result or a remark or either heat is finished.
bool storeHeatSwap(DataAccess &da, const RoundKey &round, qint64 ath1, HeatPlace place1, qint64 ath2,
                   HeatPlace place2, QString *error = nullptr);

// The heat used while heats are renumbered.
inline constexpr int kTemporaryHeat = 255;

// Heat `from` becomes heat `to`, the heats between shifting by one, through the temporary heat
// 255; the heats' rows in tb_SG keep their numbers. Refused through the typed-rows guard (its
// box says why; false with *error empty) when a heat in between (both ends counted) is
// finished or holds a result or a remark, whose heat rows (state, wind, times) would then
// describe other athletes.
bool moveRoundHeat(DataAccess &da, const RoundKey &round, int from, int to, QString *error = nullptr);

// The heat numbered `heat` gets its row unless it has one; refused from 100 on (the numbers of
// the all-heats row and the temporary heat).
bool addRoundHeat(DataAccess &da, const RoundKey &round, int heat, QString *error = nullptr);
