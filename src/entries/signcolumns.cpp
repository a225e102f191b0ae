/*
 * Sets width and visibility of the optional entry columns from the meet's switches and derives the
 * form's width from the columns left visible, so ApplySignColumns must run before signFormWidth.
 */
#include "entries/signcolumns.h"

#include "entries/signgrid.h"
#include "meetdb/bmlimit.h"
#include "platform/gridmodel.h"

#include <algorithm>

namespace {

constexpr int kSignFormExtra = 360;

void signShowColumn(GridModel &grid, int col, bool shown, int width)
{
    grid.setColWidth(col, shown ? width : 0);
    grid.setColHidden(col, !shown);
}

} // namespace

void ApplySignColumns(GridModel &grid, const BmLimit &limit)
{
    if (grid.cols() <= SignCol::FirstEvent)
        return;
    signShowColumn(grid, SignCol::Birth, limit.isOn(BmLimit::Birth), SignColumnWidth::Birth);
    signShowColumn(grid, SignCol::RegNo, limit.isOn(BmLimit::RegNo), SignColumnWidth::RegNo);
    signShowColumn(grid, SignCol::Test, limit.isOn(BmLimit::TestEntrants), SignColumnWidth::Test);
    signShowColumn(grid, SignCol::Special, limit.isOn(BmLimit::SpecialRecruits), SignColumnWidth::Special);
    // The remark is the last column, so its number depends on how many columns the grid has.
    signShowColumn(grid, grid.cols() - 1, limit.isOn(BmLimit::Remark), SignColumnWidth::Remark);
}

int signFormWidth(const GridModel &grid, int gridLeft, int borderW, int workW)
{
    int width = 0;
    for (int c = 0; c < grid.cols(); ++c)
        if (!grid.colHidden(c) && grid.colWidth(c) > 0)
            width += grid.colWidth(c);
    width += 2 * gridLeft + kSignFormExtra + borderW;
    // The screen limit is applied last and wins over the minimum: with workW = 8000 the result is
    // at most 8000, not 9200.
    return std::min(std::max(width, SignFormMinWidth), workW);
}
