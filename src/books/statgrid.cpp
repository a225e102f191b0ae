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

namespace {

// The width a column needs for its texts, in the grid's twips; with sideBySide, the width it
// would need with the lines of its data cells on one line each.
int statColumnTwips(const GridModel &grid, int c, bool sideBySide = false)
{
    int widest = 0;
    for (int r = 0; r < grid.rows(); ++r) {
        if (grid.rowHidden(r))
            continue;
        // A title merged over several columns ("项  目" over the event and its sex) is held by
        // the first of them.
        if (r < grid.fixedRows() && grid.mergedRange(r, c).left() < c)
            continue;
        const double points = grid.fontSize(r, c);
        QStringList lines = statLines(grid.text(r, c));
        if (sideBySide && r >= grid.fixedRows())
            lines = QStringList{lines.join(QLatin1Char(' '))};
        for (const QString &line : lines)
            widest = std::max(widest, statTextTwips(line, points));
    }
    return std::max(widest + kStatCellPadX, statPaperWidth(widest));
}

// The columns a document shows (GridToTable's), and their width on paper in cm.
QList<int> statShownColumns(const GridModel &grid)
{
    QList<int> shown;
    for (int c = 0; c < grid.cols(); ++c)
        if (!grid.colHidden(c) && grid.colWidth(c) >= 100)
            shown.append(c);
    return shown;
}

double statPaperCm(const GridModel &grid)
{
    double cm = 0;
    for (const int c : statShownColumns(grid))
        cm += gridColumnCm(grid.colWidth(c));
    return cm;
}

// Whether a data cell of the column holds lines on top of each other.
bool statColumnHasLines(const GridModel &grid, int c)
{
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        if (!grid.rowHidden(r) && statLines(grid.text(r, c)).size() > 1)
            return true;
    return false;
}

// The data cells of a column with their lines side by side.
void joinStatLines(GridModel &grid, int c)
{
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        grid.setText(r, c, statLines(grid.text(r, c)).join(QLatin1Char(' ')));
    grid.setColWidth(c, statColumnTwips(grid, c));
}

// The table's data rows set at the size, its columns sized to their texts, and, when it is
// then wider than room (cm), its widest columns beyond the fixed ones narrowed to one width
// that the rest leave; the data lines that no longer stand whole in their columns.
int narrowStatGrid(GridModel &grid, double size, double room)
{
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        for (int c = 0; c < grid.cols(); ++c)
            grid.setFontSize(r, c, size);
    for (int c = 0; c < grid.cols(); ++c)
        grid.setColWidth(c, statColumnTwips(grid, c));
    double fixedCm = 0;
    QList<double> widths;
    for (const int c : statShownColumns(grid)) {
        if (c < grid.fixedCols())
            fixedCm += gridColumnCm(grid.colWidth(c));
        else
            widths.append(gridColumnCm(grid.colWidth(c)));
    }
    if (statPaperCm(grid) > room && !widths.isEmpty() && fixedCm < room) {
        std::sort(widths.begin(), widths.end());
        // The cap: the narrower columns keep theirs, the rest share what is left.
        double left = room - fixedCm;
        double cap = left / double(widths.size());
        for (qsizetype i = 0; i < widths.size(); ++i) {
            const double share = left / double(widths.size() - i);
            if (widths[i] > share) {
                cap = share;
                break;
            }
            left -= widths[i];
            cap = widths[i];
        }
        const int capTwips = gridColumnTwips(std::floor(cap * 100) / 100);
        for (const int c : statShownColumns(grid))
            if (c >= grid.fixedCols() && grid.colWidth(c) > capTwips)
                grid.setColWidth(c, capTwips);
    }
    int wrapped = 0;
    for (const int c : statShownColumns(grid))
        for (int r = grid.fixedRows(); r < grid.rows(); ++r)
            if (!grid.rowHidden(r))
                for (const QString &line : statLines(grid.text(r, c)))
                    if (statPaperWidth(statTextTwips(line, size)) > grid.colWidth(c))
                        ++wrapped;
    return wrapped;
}

} // namespace

void sizeStatColumns(GridModel &grid)
{
    for (int c = 0; c < grid.cols(); ++c)
        grid.setColWidth(c, statColumnTwips(grid, c));
}

void fitStatGridToPaper(GridModel &grid, double roomCm, bool joinLines)
{
    if (roomCm <= 0)
        return;
    // What each column's width rounds to on paper may add a little: a hair's room is kept.
    const double room = roomCm - 0.05;
    const QList<int> shown = statShownColumns(grid);
    if (joinLines) {
        // Each column that holds lines on top of each other, the one that widens least first,
        // has them side by side while the table stays within the page.
        QList<std::pair<double, int>> candidates;
        for (const int c : shown)
            if (c >= grid.fixedCols() && statColumnHasLines(grid, c))
                candidates.append({gridColumnCm(statColumnTwips(grid, c, true)) - gridColumnCm(grid.colWidth(c)), c});
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        double total = statPaperCm(grid);
        for (const auto &[gain, c] : candidates) {
            if (total + gain > room)
                break;
            joinStatLines(grid, c);
            total += gain;
        }
        sizeStatRows(grid);
    }
    if (statPaperCm(grid) <= room)
        return;
    // A table wider than the page: at each size from its own down to 9 points its widest
    // columns beyond the fixed ones are narrowed first, to one width, so that the narrower ones
    // keep the room their texts need; the size at which the fewest lines wrap is kept, the
    // larger of equals.
    constexpr double smallest = 9;
    const double own = grid.gridFontSize();
    double best = own;
    int fewest = -1;
    for (double size = own; size >= smallest - 1e-9; size -= 0.5) {
        const int wrapped = narrowStatGrid(grid, size, room);
        if (fewest < 0 || wrapped < fewest) {
            fewest = wrapped;
            best = size;
        }
    }
    narrowStatGrid(grid, best, room);
    sizeStatRows(grid);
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
