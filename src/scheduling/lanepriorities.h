// The lane priority editor's side without a screen (window frmDCSZ): the track events whose
// lanes may be set by hand, a lane string shown as the priority of each lane and typed
// priorities turned back into the string, its store for every selected track event of the
// same code, the fixed table that compares the lane rules of later rounds, and what the heat
// window takes over from the catalogue once the editor is closed.
#pragma once
#include "scheduling/heatwindow.h"
#include "scheduling/lanedraw.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// The lanes an editor row covers: 1..10.
constexpr int kEditorLanes = 10;

// One event of the editor's list: its code (evID mod 100), its name with the remark in
// brackets, its lane string and heat size.
struct LaneEventRow {
    int eID = 0;
    QString eName;
    QString Lines;
    int NpG = 0;
};
// The selected track events of at most 10 to a heat, one row per event code and name (events
// of one code with another lane string or heat size have rows of their own), by code. nullopt
// (and *error) when they cannot be read.
std::optional<QList<LaneEventRow>> readLaneEvents(DataAccess &da, QString *error = nullptr);

// The priority (group number from 1) of each lane 1..10 in a lane string, 0 for a lane it does
// not name; index 0 is lane 1.
QList<int> lanePriorities(const QString &lines);
// A typed priority as the cell keeps it: the whole number 1..10, or "" for 0, for anything
// that is not such a number, and for an empty cell.
QString typedLanePriority(const QString &text);
// The lane string of priorities per lane (index 0 lane 1; 0 none): the lanes of priority p
// form group p, groups in priority order, empty groups left out, lanes ascending in a group.
QString laneStringFromPriorities(const QList<int> &priorities);
// Stores the string for every selected track event of the code. False (and *error) when the
// store failed.
bool storeEventLanes(DataAccess &da, int eventCode, const QString &lines, QString *error = nullptr);

// The fixed comparison of the rules for later rounds: its columns after the first, each a
// title and the lane string of its rule.
struct LaneRuleColumn {
    QString title;
    QString lines;
};
QString laneRuleCorner(); // "道次抽签"
QList<LaneRuleColumn> laneRuleColumns();
// The rows: who draws from the first, second and last group.
QStringList laneRuleRowTitles();
// The cell of a rule for group g (1..): "抽3,4,5,6道"; empty when the rule has no such group.
QString laneRuleText(const QString &lines, int group);

// The heat window after the editor closed: the round's event as the catalogue holds it now
// (8 and no lanes when it is missing) gives the heat size and the lane string, an empty string
// filled with the 8-lane default of its family from the round's caption, and the lane count as
// stored, not capped at eight.
void reloadRoundLanes(LaneDrawState &lanes, const CatalogueRound &event, const QString &caption);
