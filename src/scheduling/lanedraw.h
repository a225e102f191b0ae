// Lanes and orders of trial inside the heats. The entries of a heat stand in the order the
// grouping gave them (the seeding order of a later round, the team separation's order of a
// first round); the draw turns that order into lanes for a lane race, by priority groups of
// lanes (the first entries draw among the first group, the next ones among the next group),
// and into an order of trial otherwise.
//
// A lane priority string (tb_evID.Lines) lists groups of lanes separated by "|", highest
// priority first, the lanes of a group separated by ","; empty means the defaults.
#pragma once
#include "scheduling/heatgrid.h"

#include <QString>
#include <QStringList>

class QRandomGenerator;

// What the grouping window knows of the round it draws.
struct LaneDrawState {
    int heatSize = 8;       // entries per heat (NpG, raised to the entries the heat count needs)
    int laneCount = 8;      // lanes of the track
    QString lanes;          // the event's lane string; the draw keeps the one it resolved
    bool chkJG2JS = false;  // the qualifiers' order of trial reversed (the best competes last)
    bool nextRound = false; // grouping the next round from the qualifiers of the round before
    QString nextRoundTF;    // the event kind handed over with the qualifiers ("径赛", "田赛")
    int eventCode = 0;      // evID mod 100: below 50 a track event
};

// The priority groups of a lane string, each a list of lane numbers; empty groups are dropped.
QList<QList<int>> laneGroups(const QString &lanes);
// Whether a stored lane string can be drawn from: every lane a whole number from 1 to 10, no
// lane twice. An empty string is valid (it asks for the defaults).
bool isValidLaneString(const QString &lanes);
// The default string for a lane count.
QString defaultLanePriority(int lanes, int entries);

// The complete priority string for a heat of `entries`: the event's string when it lists
// exactly heatSize lanes (outside next-round grouping a tail ",8|1,2" becomes "|8|2|1", and
// heatSize rises to its highest lane), else the default for the larger of heatSize and the
// entries; lanes up to that number that it does not name follow as one last group. A string
// isValidLaneString refuses counts as empty.
QString LanePriority(int &heatSize, const QString &lanes, int entries, bool nextRound);

// The 8-lane default of an event family, recognised by the event name between blanks in the
// round's caption: fills an empty (or unusable) lane string when the heat size is 8.
void NextRoundLanes(QString &lanes, const QString &caption, int heatSize);

// Draws the lanes (or the orders of trial) of every heat of the grid: compacts each heat and
// moves its entries to their drawn positions. Keeps the resolved lane string in the state.
void DrawLanes(HeatGrid &grid, LaneDrawState &state, QRandomGenerator &random);
