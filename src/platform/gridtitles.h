// The start most list grids share: one title row over the list, its titles centred, the columns
// at their designed widths (twips), and rows a little higher than the grid's least, so that
// Chinese text stands clear of the lines. The window then sets what is its own (alignments,
// locks, hidden columns). Drawing is left as the caller has it.
#pragma once
#include "platform/gridmodel.h"

#include <QStringList>
#include <span>

inline void startTitledGrid(GridModel &g, const QStringList &titles, std::span<const int> widthsTwips, int fixedCols = 0)
{
    Q_ASSERT(std::size_t(titles.size()) == widthsTwips.size());
    g.setCols(int(titles.size()));
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(fixedCols);
    g.setRowHeightMin(330);
    for (int c = 0; c < titles.size(); ++c) {
        g.setText(0, c, titles[c]);
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setColWidth(c, widthsTwips[c]);
    }
}
