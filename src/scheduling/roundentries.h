// A round read for its grouping: the entries of a round in the order the distribution wants
// them, the heats they are distributed into, and a saved start list read back into a heat
// grid. The grouping window and the automatic grouping both go through these, the window only
// adding the showing.
#pragma once
#include "meetdb/rules/roundkey.h"
#include "scheduling/heatgrid.h"
#include "scheduling/lanedraw.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class DataAccess;
class QRandomGenerator;

// The event whose entries a round takes: a sub-event round of a combined event takes the
// entries of the combined event itself (SubEventKey), every other round those of its own.
// 0 when a sub-event round's event id has no combined event.
int entryEventID(const RoundKey &round);

// The entries of a round, one RoundEntry each (heat 0): athletes, or for a team event the
// placeholder athletes of its relay teams. They come by team (tID order), at random inside a
// team from the generator given, test entrants last in their team; each cell text carries the
// bib number at the meet's bib width. nullopt (and *error) when they cannot be read.
std::optional<QList<RoundEntry>> readRoundEntries(DataAccess &da, const RoundKey &round, bool teamEvent, int bibDigits,
                                                  QRandomGenerator &random, QString *error = nullptr);

// A round's entries before their draw: unit by unit in tID order, each unit's rows by athID.
using RoundEntryUnits = QList<QList<RoundEntry>>;
// A round whose entries are to be read, and whether it is a team event.
struct EntryRead {
    RoundKey round;
    bool teamEvent = false;
};
// The entries of many rounds read in one query (by gerID), each round's as readRoundEntries
// reads them, not yet drawn: for a run that groups many rounds at once. nullopt (and *error)
// when they cannot be read.
std::optional<QHash<qint64, RoundEntryUnits>> readEntryUnits(DataAccess &da, const QList<EntryRead> &rounds, int bibDigits,
                                                             QString *error = nullptr);
// Each unit's entries drawn into their order from the generator, test entrants last in their
// unit, the units one after another: what readRoundEntries gives for the same rows.
QList<RoundEntry> drawRoundEntries(const RoundEntryUnits &units, QRandomGenerator &random);

// Distributes the entries over heatCount heats. The heat size (lanes.heatSize) first rises to
// the entries a heat must take for that count; heats of at most 10 in a track event keep
// teammates apart and get their lanes drawn (SeparateTeams), the others spread teammates
// inside each heat (SpreadTeammates). Each entry's heat is recorded; the heats are numbered.
// Without a heat (a count below 1) the grid is empty and nothing is placed.
HeatGrid buildRoundHeats(QList<RoundEntry> &entries, int heatCount, LaneDrawState &lanes, bool teamEvent,
                         QRandomGenerator &random);

// The round's start list as it is stored: heat sgID, position LO. A track event's grid has at
// least laneCount positions. A row whose cell is taken by another, or whose position is below
// 1, stands after the last position of its heat, so that every entrant stays in view (and in
// the round when it is saved again); a row outside heats 1..99 is no entry of a heat and is
// left out. nullopt (and *error) when the rows cannot be read.
std::optional<HeatGrid> readGrouping(DataAccess &da, const RoundKey &round, int laneCount, int bibDigits,
                                     QString *error = nullptr);
