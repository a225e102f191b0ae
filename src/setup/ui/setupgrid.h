// What the setup windows' grids share: columns that grow to their texts, and a grid as wide
// as its columns.
#pragma once
#include <QList>

class GridModel;
class GridView;
class QLabel;
struct GridMarkers;

// Widens a column to its longest text; it never becomes narrower than it is.
void widenColumnToTexts(GridView &grid, int col);
// Makes the grid exactly as wide as its shown columns and a vertical scroll bar, and shows
// it from its first column.
void fitGridWidth(GridView &grid);
// When the shown columns are together wider than the room the window has for them (twips),
// the given columns of long texts give up the difference in proportion to their widths (never
// below their least width) and the rows below the fixed ones grow to the lines their texts
// then wrap to.
void fitColumnsToRoom(GridView &grid, int roomTwips, const QList<int> &shrinkable, int leastTwips = 900);

// Shows the grid with its first row's cell in col current when it has rows below its fixed
// ones, else hides it and shows the note that stands in its place ("无参赛单位！" and the like).
void showRowsOrNote(GridView &grid, QLabel &note, int col);

// Starts a setup grid of two title rows and the marker column, with no data rows yet; drawing
// stays off until the caller has set it up.
void startMarkedGrid(GridModel &g, int cols);
// Moves the current-row picture of the marker column (column 0) to row; the add line (the
// last row) keeps its own picture. Row 0's row data remembers the marked row.
void markGridRow(GridModel &g, int row, const GridMarkers &markers);
