// The statistics grid every table of the statistics window and the results book is filled
// into: set up from a column format, finished (empty columns dropped, sized to its texts), or
// showing that there is nothing to show. Plain model work: the window draws the model, the
// results book writes it as a table.
#pragma once
#include <QString>

class GridModel;

// What the grid shows when a table has no rows.
inline const QString StatNoInfoText = QStringLiteral("无可查询信息！");

// Starts a table: the grid emptied (its looks and merges too) and held from redrawing, the type
// size, one title row, the columns of the format ("^名次|<代表队|>成绩": one column per "|"-part,
// "^" centred, "<" left, ">" right, none the grid's default; the rest of a part is its title),
// the titles centred, fixed columns, the title row one and a half rows high.
void SetupStatGrid(GridModel &grid, double fontSize, int fixedCols, const QString &format);

// Ends a table: with fewer than two rows the empty state (false); otherwise, with removeEmpty,
// every column whose cells below the title are blank is removed (a fixed one leaves one fixed
// column fewer), the columns and rows are sized to their texts and the grid is drawn again (true).
bool FinishStatGrid(GridModel &grid, bool removeEmpty);

// The empty state: one cell saying StatNoInfoText in red, bold, 24 points, centred.
void ShowNoInfo(GridModel &grid);
bool showsNoInfo(const GridModel &grid);

// Sizes of the grid's texts, estimated from their code-page-936 widths at their type size (a
// window with a screen measures again): columns as wide as their widest line, and as the results
// book needs them for that line to stand whole on paper, rows as high as their most lines, never
// below the grid's least row height.
void sizeStatColumns(GridModel &grid);
void sizeStatRows(GridModel &grid);

// A finished table fitted to the text width of the results book's paper (cm). With joinLines,
// the lines of a cell beyond the fixed columns (one unit's points in one event) stand side by
// side, a blank between them, column by column, the one that widens least first, as long as
// the table stays within the page. A table still wider than the page has its widest columns
// beyond the fixed ones narrowed first, to one width, so that the narrower ones keep the room
// their texts need (a unit of four characters) where the page allows; its rows are set at the
// size, from the table's own down to 9 points, at which the fewest lines wrap (the larger of
// equals).
void fitStatGridToPaper(GridModel &grid, double roomCm, bool joinLines);
