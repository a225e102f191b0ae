#include "books/statgrid.h"

#include "documents/markuproutines.h"
#include "platform/gridmodel.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Room around a cell's text.
constexpr int kStatCellPadX = 150;
constexpr int kStatCellPadY = 60;

// A line of type of the given size, in twips.
int statLineTwips(double points)
{
    return int(std::lround(points * 26));
}

// Half-width units of one line at the given size: a byte of code page 936 is half an em, and
// the office programs set a little space where Chinese and Latin text meet (markupTextWidth).
int statTextTwips(const QString &line, double points)
{
    return int(std::lround(markupTextWidth(line) * points * 10));
}

// The results book writes a column narrower on paper than on the screen (GridToTable), and the
// converted document keeps a margin at each side of a cell: the least width, in the grid's
// twips, whose column holds a line of textTwips (567 a cm) whole on paper.
int statPaperWidth(int textTwips)
{
    constexpr double slackCm = 0.05;
    return gridColumnTwips(textTwips / 567.0 + 2 * MarkupCellMarginCm + slackCm);
}

QStringList statLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

} // namespace

void SetupStatGrid(GridModel &grid, double fontSize, int fixedCols, const QString &format)
{
    grid.setRedraw(false);
    grid.setRows(0);
    grid.setCols(0);
    grid.setMergeMode(GridMergeMode::Never);
    grid.setGridFontSize(fontSize);
    grid.setRowHeightMin(statLineTwips(fontSize) + kStatCellPadY);
    grid.setRows(1);
    grid.setFixedRows(1);
    const QStringList parts = format.split(QLatin1Char('|'));
    grid.setCols(int(parts.size()));
    for (int c = 0; c < parts.size(); ++c) {
        QString title = parts[c];
        GridAlign align = GridAlign::General;
        if (title.startsWith(QLatin1Char('^')))
            align = GridAlign::CenterCenter;
        else if (title.startsWith(QLatin1Char('<')))
            align = GridAlign::LeftCenter;
        else if (title.startsWith(QLatin1Char('>')))
            align = GridAlign::RightCenter;
        if (align != GridAlign::General)
            title.remove(0, 1);
        grid.setColAlignment(c, align);
        grid.setText(0, c, title);
        grid.setAlignment(0, c, GridAlign::CenterCenter);
    }
    grid.setFixedCols(fixedCols);
    grid.setRowHeight(0, grid.rowHeightMin() * 3 / 2);
}

bool FinishStatGrid(GridModel &grid, bool removeEmpty)
{
    if (grid.rows() < 2) {
        ShowNoInfo(grid);
        return false;
    }
    if (removeEmpty) {
        for (int c = grid.cols() - 1; c >= 0; --c) {
            bool blank = true;
            for (int r = grid.fixedRows(); r < grid.rows() && blank; ++r)
                blank = grid.text(r, c).trimmed().isEmpty();
            if (blank)
                grid.removeCol(c);
        }
        if (grid.cols() == 0) {
            ShowNoInfo(grid);
            return false;
        }
    }
    sizeStatColumns(grid);
    sizeStatRows(grid);
    grid.setRedraw(true);
    return true;
}

void ShowNoInfo(GridModel &grid)
{
    grid.setRedraw(false);
    grid.setRows(0);
    grid.setCols(0);
    grid.setMergeMode(GridMergeMode::Never);
    grid.setRows(1);
    grid.setCols(1);
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    grid.setText(0, 0, StatNoInfoText);
    grid.setAlignment(0, 0, GridAlign::CenterCenter);
    grid.setForeColor(0, 0, QColor(255, 0, 0));
    grid.setBold(0, 0, true);
    grid.setFontSize(0, 0, 24);
    // The window stretches the cell over the whole grid; this is its size elsewhere.
    grid.setColWidth(0, statTextTwips(StatNoInfoText, 24) + 2 * kStatCellPadX);
    grid.setRowHeight(0, statLineTwips(24) * 2);
    grid.setRedraw(true);
}

bool showsNoInfo(const GridModel &grid)
{
    return grid.rows() == 1 && grid.cols() == 1 && grid.text(0, 0) == StatNoInfoText;
}

void sizeStatColumns(GridModel &grid)
{
    for (int c = 0; c < grid.cols(); ++c) {
        int widest = 0;
        for (int r = 0; r < grid.rows(); ++r) {
            if (grid.rowHidden(r))
                continue;
            const double points = grid.fontSize(r, c);
            for (const QString &line : statLines(grid.text(r, c)))
                widest = std::max(widest, statTextTwips(line, points));
        }
        grid.setColWidth(c, std::max(widest + kStatCellPadX, statPaperWidth(widest)));
    }
}

void sizeStatRows(GridModel &grid)
{
    for (int r = 0; r < grid.rows(); ++r) {
        // Title rows keep the height they were set up with.
        int needed = r < grid.fixedRows() ? grid.rowHeightMin() * 3 / 2 : grid.rowHeightMin();
        for (int c = 0; c < grid.cols(); ++c) {
            const QString text = grid.text(r, c);
            if (text.isEmpty())
                continue;
            const int lines = int(statLines(text).size());
            needed = std::max(needed, lines * statLineTwips(grid.fontSize(r, c)) + kStatCellPadY);
        }
        grid.setRowHeight(r, needed);
    }
}
