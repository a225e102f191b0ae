// The optional columns of the entry form: birth date, registration/student number, the test
// and special-recruit ticks and the remark, shown or hidden by the meet's switches (BmLimit
// fields 0..4), and the width of the form that follows from them.
#pragma once

class BmLimit;
class GridModel;

// Widths (twips) of the optional columns when shown.
namespace SignColumnWidth {
inline constexpr int Birth = 930;
inline constexpr int RegNo = 2205;
inline constexpr int Test = 345;
inline constexpr int Special = 345;
inline constexpr int Remark = 1200;
} // namespace SignColumnWidth

// The entry form is never narrower than this (twips).
inline constexpr int SignFormMinWidth = 9200;

// Shows each optional column of the entry grid at its width, or hides it (width 0) when its
// switch is not exactly "1".
void ApplySignColumns(GridModel &grid, const BmLimit &limit);
// The width the entry form takes for its grid (twips): the shown columns, twice the grid's
// left offset, 360 and the window border, at least SignFormMinWidth and at most the usable
// screen width.
int signFormWidth(const GridModel &grid, int gridLeft, int borderW, int workW);
