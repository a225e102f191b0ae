// Start times moved where the heat count of a scheduled round changed. The rounds window marks
// such a round by appending "<old gN>" to its tb_ER.HJF; the later rounds of its competition unit
// then start MpG × (gN − old) minutes later (earlier when the count fell). The rounds window's
// closing and the order book's pre-check both move them through here, so that both take the same
// minutes per heat and both refuse a start that would leave its day (clocktime.h).
#pragma once
#include <QString>
#include <optional>

class DataAccess;

// Which rounds a shift walks.
enum class ShiftedRounds {
    Track, // the rounds window: the track rounds of each unit (eventID mod 100 below 50)
    All,   // the order book's pre-check: every round of each unit
};

struct HeatShiftOutcome {
    bool ok = true;  // false: the rounds could not be read (da.lastError() says why)
    int marked = 0;  // marks of scheduled rounds taken (a round of no unit only loses its mark)
    // A round whose moved start would fall outside 00:00–23:59, as "group sex+event round":
    // then nothing was written, and the caller refuses the change with a box naming it.
    QString pastDay;
};

// The old heat count of a mark: the number between the first "<" and the first ">" after it
// (the oldest mark when a round changed more than once); nothing when there is none.
std::optional<int> markedHeatCount(const QString &HJF);

// The marked rounds (HJF ending in a mark "<…>") that a shift of the scope would take; nullopt
// when unreadable.
std::optional<int> roundsWithChangedHeatCount(DataAccess &da, ShiftedRounds scope);

// Walks every competition unit that holds a marked round, its rounds in timeID order: a marked
// round moves every later round of its unit by MpG × (gN − old) minutes, the shifts of several
// marked rounds adding up, and keeps only the text of its HJF before the first "<". MpG is the
// round's own when above 0, else the catalogue's (an empty one counts 100). A start that is empty
// or unreadable stays as it is. A marked round of no unit only loses its mark. Runs in the
// caller's batch (failures are counted in RunSqlNu); when a start would leave its day it writes
// nothing and names the round.
HeatShiftOutcome shiftChangedHeatStarts(DataAccess &da, ShiftedRounds scope);

// The box of a refused shift: the round and why.
QString pastDayText(const QString &round);
