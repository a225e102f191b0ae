/*
 * Fits grids to their texts and their window, swaps an empty grid for a note, and marks the
 * current row with a picture in column 0. Widths are summed in twips and turned into pixels only
 * for the widget's own width. startMarkedGrid sets up the two fixed rows that markGridRow counts
 * on, and leaves redraw off.
 */
#include "setup/ui/setupgrid.h"

#include "setup/ui/setupwindows.h"

#include "platform/twips.h"
#include "platform/ui/gridview.h"

#include <QLabel>
#include <QStyle>
#include <algorithm>

// The width set before is the least: autosizing may widen the column but not narrow it.
void widenColumnToTexts(GridView &grid, int col)
{
    const int design = grid.model().colWidth(col);
    grid.autoSizeCols(col, col);
    if (grid.model().colWidth(col) < design)
        grid.model().setColWidth(col, design);
}

void fitGridWidth(GridView &grid)
{
    int twips = 0;
    for (int c = 0; c < grid.model().cols(); ++c)
        if (!grid.model().colHidden(c))
            twips += grid.model().colWidth(c);
    const int scrollBar = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    grid.setFixedWidth(twipsToPixels(twips) + scrollBar + 2 * grid.frameWidth() + 2);
    // A grid whose fixed columns were set after its columns keeps its scroll position
    // behind them; it starts from the first column.
    grid.setLeftCol(0);
}

void fitColumnsToRoom(GridView &grid, int roomTwips, const QList<int> &shrinkable, int leastTwips)
{
    GridModel &g = grid.model();
    int total = 0;
    for (int c = 0; c < g.cols(); ++c)
        if (!g.colHidden(c))
            total += g.colWidth(c);
    int shrinkableTotal = 0;
    for (int c : shrinkable)
        if (!g.colHidden(c))
            shrinkableTotal += g.colWidth(c);
    const int excess = total - roomTwips;
    if (excess <= 0 || shrinkableTotal <= 0)
        return;
    // The caller's redraw state is put back at the end, so a caller still filling the grid gets no
    // early repaint.
    const bool wasOn = g.redraw();
    g.setRedraw(false);
    for (int c : shrinkable) {
        if (g.colHidden(c))
            continue;
        const int width = g.colWidth(c);
        // Each column gives up its share of the excess: of 3000 and 1000 with 400 too many, 300
        // and 100 go. leastTwips stops the cut, but a column already narrower keeps its width.
        g.setColWidth(c, std::max(std::min(width, leastTwips), width - excess * width / shrinkableTotal));
    }
    grid.autoSizeRows(g.fixedRows(), g.rows() - 1);
    g.setRedraw(wasOn);
}

void showRowsOrNote(GridView &grid, QLabel &note, int col)
{
    const GridModel &g = grid.model();
    const bool any = g.rows() > g.fixedRows();
    grid.setVisible(any);
    note.setVisible(!any);
    if (any)
        grid.select(g.fixedRows(), col);
}

void startMarkedGrid(GridModel &g, int cols)
{
    g.setRedraw(false);
    g.setCols(cols);
    g.setFixedRows(2);
    g.setFixedCols(1);
    g.setRows(2);
    // Rows a little higher than the grid's least, so that Chinese text stands clear of the lines.
    g.setRowHeightMin(330);
}

void markGridRow(GridModel &g, int row, const GridMarkers &markers)
{
    const int addLine = g.rows() - 1;
    // Row 0's data remembers the marked row; -1 stands for none yet. The old mark is taken off,
    // except that the add line keeps its own picture.
    const int old = g.rowData(0).isValid() ? g.rowData(0).toInt() : -1;
    g.setRedraw(false);
    if (old > 1 && old < g.rows())
        g.setPicture(old, 0, old == addLine ? markers.add : QPixmap());
    if (row > 1) {
        g.setPicture(row, 0, row == addLine ? markers.add : markers.row);
        g.setPictureAlignment(row, 0, GridAlign::CenterCenter);
    }
    g.setRowData(0, row);
    g.setRedraw(true);
}
