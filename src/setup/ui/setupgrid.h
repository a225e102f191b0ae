// What the setup windows' grids share: columns that grow to their texts, and a grid as wide
// as its columns.
#pragma once

class GridView;

// Widens a column to its longest text; it never becomes narrower than it is.
void widenColumnToTexts(GridView &grid, int col);
// Makes the grid exactly as wide as its shown columns and a vertical scroll bar, and shows
// it from its first column.
void fitGridWidth(GridView &grid);
