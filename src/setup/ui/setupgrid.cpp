#include "setup/ui/setupgrid.h"

#include "platform/twips.h"
#include "platform/ui/gridview.h"

#include <QStyle>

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
