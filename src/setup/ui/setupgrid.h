// What the setup windows' grids share: the row markers (the pointer on the current row and
// the picture of the add line, the main window's pictures: the program's own, or B1.dat and
// B3.dat in the program folder's DAT folder when those are there), columns that grow to
// their texts, and a grid as wide as its columns.
#pragma once
#include <QPixmap>
#include <QString>

class GridView;

QPixmap gridRowMarker(const QString &appPath);
QPixmap gridAddLineMarker(const QString &appPath);

// Widens a column to its longest text; it never becomes narrower than it is.
void widenColumnToTexts(GridView &grid, int col);
// Makes the grid exactly as wide as its shown columns and a vertical scroll bar, and shows
// it from its first column.
void fitGridWidth(GridView &grid);
