// Stand-ins for the main window's picture store (PicFlx) in tests of grids with row markers:
// each picture is filled with a colour that names the store's cell it came from, so a test can
// tell which picture a grid cell shows.
#pragma once
#include "platform/ui/gridview.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

// The picture of the store's cell number `cell` (row * 100 + column, or any number a test picks).
inline QPixmap markerPicture(int cell)
{
    QPixmap picture(8, 8);
    picture.fill(QColor::fromRgb(cell));
    return picture;
}

// Which cell's picture the marker column of a grid row shows; 0 for none.
inline int markerAt(const GridView &grid, int row)
{
    const QPixmap picture = grid.model().picture(row, 0);
    return picture.isNull() ? 0 : int(picture.toImage().pixel(0, 0) & 0xFFFFFF);
}
