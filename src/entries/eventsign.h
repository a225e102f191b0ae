// The entrant list of an event (frmEventSign's logic): the entrants of one event of a group, or
// the athletes entered in both of two events of a group (the athletes behind an entry clash),
// as a grid of unit, team letter, sex, bib number, name and the group of the athlete's unit
// row; and its export as a spreadsheet through the report markup and the document converter.
//
//     GridModel grid;
//     setupEventSignGrid(grid);
//     LoadEventSign(grid, da, gID, eventID, 0, ctx.BibClothDigits);   // one event
//     ExportEventSign(ctx, bridge, grid, caption);                     // 导出的文件/<caption>.XLSX
#pragma once
#include <QList>
#include <QString>
#include <optional>

class DataAccess;
class DocBridge;
class GridModel;
class MarkupWriter;
struct AppContext;

// Columns of the list.
namespace EventSignCol {
inline constexpr int Unit = 0;       // tName
inline constexpr int TeamLetter = 1; // the entry's eTeam
inline constexpr int Sex = 2;
inline constexpr int Number = 3;     // the bib number text
inline constexpr int Name = 4;       // empty for a team entry
inline constexpr int Group = 5;      // the group of the athlete's unit row
inline constexpr int Count = 6;
} // namespace EventSignCol

// One entrant.
struct EventSignRow {
    QString tName;
    QString eTeam;
    QString sex;
    qint64 athID = 0;
    QString name;
    QString gName;
};

// The entrants of the event eventID of the group gID by unit number, team letter, sex and id;
// with otherEventID (not 0) the athletes entered in both events of the group, by id. nullopt
// (and why) when they cannot be read.
std::optional<QList<EventSignRow>> readEventSign(DataAccess &da, int gID, int eventID, int otherEventID,
                                                 QString *error = nullptr);

// Lays out the empty list: header row, columns, widths, alignments and merges.
void setupEventSignGrid(GridModel &grid);
// Fills the list with the entrants (LoadEventSign): one row each, its data the athID; the
// bib number shown with bibClothDigits digits (none for ids from 1000000 or without digits).
// Then every column from the second on that tells nothing is hidden: all its cells empty, or
// at least two rows and all of them alike. False (and why) when the entrants cannot be read.
bool LoadEventSign(GridModel &grid, DataAccess &da, int gID, int eventID, int otherEventID, int bibClothDigits,
                   QString *error = nullptr);
void hideUniformEventSignColumns(GridModel &grid);
// Whether a column of the list is shown (and so exported).
bool eventSignColumnShown(const GridModel &grid, int col);

// Where the list is exported: 导出的文件/<caption>.XLSX in the program folder, the caption made
// one safe file name (no separator, no "..", no leading or trailing dot or blank).
QString eventSignTarget(const AppContext &ctx, const QString &caption);
// The spreadsheet markup of the list: page header (the meet's name), title (the caption),
// widths and types of the shown columns, their headers and one line per entrant.
void writeEventSignSheet(MarkupWriter &out, const GridModel &grid, const QString &caption, const QString &meetName);
// Exports the list to eventSignTarget and opens it. False when the target cannot be readied or
// the conversion failed (the bridge has told why), or when the markup could not be written
// (why in error).
bool ExportEventSign(AppContext &ctx, DocBridge &bridge, const GridModel &grid, const QString &caption,
                     QString *error = nullptr);
