// What the heat window (frmFZ) works out without a screen: the mode it opens in, the tidying
// of names it does first, the list of event-rounds with its markers and counts, the catalogue
// values of a round, the heats of a round it finds finished (or surplus), the following round
// of a next-round hand-over, the two print rows it keeps, the heat rows it repairs when it
// closes, and where a cell of the wrapped display stands in the heats. The window only shows.
#pragma once
#include "meetdb/rules/roundkey.h"
#include "scheduling/heatgrid.h"
#include "scheduling/heatgrid.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// The four situations the window serves.
enum class HeatWindowMode {
    PreMeet,   // from the main menu before the meet: first rounds, grouped one by one or all
    InMeet,    // during the meet (or one round from result entry, or the schedule locked)
    NextRound, // result entry handed over the qualifiers of a ranked round
    Regroup,   // "RFZ": the rounds window asks for every ungrouped first round, unseen
};

// FZMode "" is the menu, "RFZ" the rounds window, anything else the key of a ranked round;
// FZGerID names the round to open on during the meet.
HeatWindowMode heatWindowMode(const QString &FZMode, const QString &FZGerID, bool gameBegun, bool schedLocked);

// A name as it is kept: line breaks taken out and trimmed; exactly two characters get two
// blanks between them ("张  三").
QString tidyAthleteName(const QString &name);
// Takes line breaks out of the athletes' names and the units' names, in one batch; false (the
// reason in *error, nothing changed) when it failed.
bool TidyEntryNames(DataAccess &da, QString *error = nullptr);

// A round's values from the event catalogue (tb_evID): heat size and lane string; an event
// missing from the catalogue runs 8 to a heat with the default lanes.
struct CatalogueRound {
    int NpG = 8;
    QString Lines;
};
// The catalogue read once for the life of the window, by evID (eventID mod 1000).
class HeatCatalogue {
public:
    bool read(DataAccess &da, QString *error = nullptr);
    CatalogueRound of(int eventID) const { return m_rows.value(eventID % 1000); }

private:
    QHash<int, CatalogueRound> m_rows;
};

// One item of the event-round list.
struct HeatListItem {
    QString text;
    qint64 gerID = 0;
    int gN = 0;
    bool mltperson = false;
    bool grouped = false;
    // The item's text data: heat count and team flag joined by "|".
    QString textData() const;
};
struct HeatList {
    QList<HeatListItem> items;
    int ungrouped = 0;
    int grouped = 0;
    int preselect = 0; // the item of FZGerID, else the first
};

// Pads a text with blanks to a width in code-page-936 bytes (a Chinese character counts 2);
// a longer text stays whole.
QString padCp936(const QString &text, int bytes);
// The text of a list item: the marker ("√ " grouped, three blanks not), the group name padded
// to 12 bytes, the sex word and a blank, then the event name padded to 20 bytes and the round
// name, or for a sub-event round of a combined event its sub-event's name.
QString heatListItemText(bool grouped, const QString &gName, const QString &sex, const QString &event,
                         const QString &roundName, const RoundKey &round);

// The list: ungrouped rounds first (first rounds and sub-event rounds), then the grouped ones
// (the same, or every grouped round when FZGerID is set during the meet). nullopt (and *error)
// when the rounds cannot be read.
std::optional<HeatList> readHeatList(DataAccess &da, const QString &FZGerID, QString *error = nullptr);

// The status line ("3个项目未分组，2个项目已分组") and the tooltip of the automatic grouping.
QString groupStatusText(int ungrouped, int grouped);
QString autoGroupTooltip(int ungrouped);
// The sex word of a round's caption: "男" for "男子", "女" for "女子", else "混".
QString EventSex(const QString &caption);

// The heats of a grouped round as the window shows them: heat h (1..gridHeats) finished when
// its tb_SG state is "CJ". A first round's heats beyond the grid that hold no start-list row are
// deleted from tb_SG (a later round keeps them; a heat holding rows keeps them and its state).
// nullopt (and *error) when the heats cannot be read or the surplus stays.
std::optional<QList<bool>> finishedHeats(DataAccess &da, const RoundKey &round, int gridHeats,
                                         QString *error = nullptr);

// The round that follows a ranked round: the first ordinary round (below 7) of the same group
// and event with a larger round id.
struct FollowingRound {
    RoundKey round;
    QString caption; // "甲组 男子 100米 决赛"
    int gN = 0;
    bool grouped = false;
};
std::optional<FollowingRound> followingRound(DataAccess &da, const RoundKey &ranked, QString *error = nullptr);

// The next-round print settings: Print/FZNext "paper,8,copies" and Print/SQTable's fields 2
// and 3 (the carried attempts flag).
struct NextRoundPrint {
    int paper = 0;
    int copies = 2;
    int sqField2 = 0;
    bool chkJG2JS = false;
};
NextRoundPrint readNextRoundPrint(DataAccess &da);
// Whether the next round takes the qualifying round's attempts (and its finalists compete in
// reverse order): only a field round carries them. The setting stays ticked (its default) for
// track rounds too, where the box is not even shown.
bool carriesQualifyingRound(const QString &nextRoundTF, bool ticked);
// FZNext written (created when missing) when the print frame was shown; SQTable only updated.
bool writeNextRoundPrint(DataAccess &da, const NextRoundPrint &print, bool printShown);

// The heat window's undo table, made anew when it opens and dropped when it closes.
bool recreateFZTable(DataAccess &da, QString *error = nullptr);
bool dropFZTable(DataAccess &da);

// The wizard's snapshot of a step in tb_FZ: one row per occupied cell (FB the step, R the heat,
// C the position, athID, name the second line of the cell, or the first where the cell has no
// bib number, and tName the third). Written in one batch, replacing the step's rows.
bool writeHeatSnapshot(DataAccess &da, int step, const HeatGrid &grid, QString *error = nullptr);
// The snapshot of a step laid into the grid: every cell emptied, then each row's cell given the
// bib number text of its athlete, the name and the team; the grid grows where a row lies
// beyond it. False (and *error) when the snapshot cannot be read; the grid is then unchanged.
bool readHeatSnapshot(DataAccess &da, int step, int bibDigits, HeatGrid &grid, QString *error = nullptr);
// The heats of a round built from the qualifiers of the round before (XG 4).
bool markSeededHeats(DataAccess &da, const RoundKey &round);

// Closing: heats 1..gN of every round below 9 that tb_SG misses are added.
bool repairHeatRows(DataAccess &da);

// The wrapped display: each heat takes lines of `fit` positions, a header line (the position
// numbers) over an entry line; column 0 holds the heat's caption.
struct WrappedLayout {
    int heats = 0;
    int positions = 0;
    int fit = 0;
    int linesPerHeat() const { return fit > 0 ? (positions + fit - 1) / fit : 0; }
    int rows() const { return heats * linesPerHeat() * 2; }
    int cols() const { return fit + 1; }
};
// The number of position columns that fit: those wholly in view, less the last when its right
// edge and 200 twips of margin pass the grid's width. colRights are the right edges (twips) of
// the position columns 1..n measured from the grid's left.
int fittingPositions(const QList<int> &colRights, int gridWidth);
// Where a cell of the wrapped display stands: heat and position, and whether it is a header
// line. Position 0 for the caption column; the header cells of a heat's last line beyond the
// positions continue the numbering but hold no position (position > positions).
struct WrappedCell {
    int heat = 0;
    int position = 0;
    bool header = false;
};
WrappedCell wrappedCellAt(const WrappedLayout &layout, int row, int col);
// The display row of a heat's position (its entry line) and its column.
std::pair<int, int> wrappedCellOf(const WrappedLayout &layout, int heat, int position);
