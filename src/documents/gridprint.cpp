/*
 * Lays out two tables on the print preview's document, a whole grid and a start list grouped by
 * heat, and then shows the preview. Both layouts choose the paper and orientation first, because
 * the side margins that centre the table are worked out from the resulting page width. They then
 * open the document and one table, address its cells by row and column counted from 1 (0 stands
 * for the whole table, row or column), and close the table before the document. The two Print
 * functions fill the preview that printPreview() hands out and show it once the layout is
 * complete.
 */
#include "documents/gridprint.h"

#include "core/appcontext.h"
#include "documents/vsprint.h"
#include "meetdb/meetdb.h"
#include "platform/gridmodel.h"

#include <QStringList>
#include <cmath>

namespace {

// The narrowest room on each side of a grid printout before it turns to landscape.
constexpr double kGridPrintMinSide = 533;
// Spinner steps of the printout margins, in twips.
constexpr double kGridPrintMarginStep = 66.7;
// Must equal the number of columns in the start list's format string and of its header texts,
// which are read by this count.
constexpr int kStartListCols = 6;

// Top alignment survives for LeftTop alone; other left and right alignments move to the middle of
// the cell, and whatever is neither left nor right is centred.
int gridPrintAlign(GridAlign align)
{
    if (align == GridAlign::LeftTop)
        return AlignLeftTop;
    if (isLeftAlign(align))
        return AlignLeftMiddle;
    if (isRightAlign(align))
        return AlignRightMiddle;
    return AlignCenterMiddle;
}

// What a grid cell prints: its text, and a tick in front where its check box is set, as the
// grid shows it (an unset box prints nothing, like an empty cell on paper).
QString gridPrintCellText(const GridModel &grid, int row, int col)
{
    const QString text = grid.text(row, col);
    if (grid.check(row, col) != GridCheck::Checked)
        return text;
    // The blank after the tick is added just when text follows it, so a bare check box prints the
    // tick alone.
    return text.isEmpty() ? QStringLiteral("√") : QStringLiteral("√ ") + text;
}

void setPrintRunningHeading(PrintDoc &vp, const PrintHeading &heading, const QString &right, const QString &footerRight)
{
    // The doubled bar leaves the middle part of the heading empty, so the second text lands on the
    // right.
    vp.Header = heading.meetName + QStringLiteral("||") + right;
    vp.Footer = heading.softTitle + QStringLiteral("||") + footerRight;
    vp.PageBorder = 3;
}

} // namespace

// Tolerates short items: a missing field becomes an empty string and a heat that is no number
// becomes 0. Fields after the sixth are ignored. For "2|4|101|Li|North" the result is heat 2, lane
// "4", bib "101" and an empty result.
QList<NextRoundEntry> parseNextRoundList(const QString &st)
{
    QList<NextRoundEntry> entries;
    // Splitting an empty string would still give one item, and so one blank athlete.
    if (st.isEmpty())
        return entries;
    for (const QString &item : st.split(QStringLiteral("↑"))) {
        const QStringList f = item.split(QLatin1Char('|'));
        auto field = [&f](int i) { return i < f.size() ? f.at(i) : QString(); };
        NextRoundEntry e;
        e.heat = field(0).trimmed().toInt();
        e.lane = field(1);
        e.bib = field(2);
        e.name = field(3);
        e.team = field(4);
        e.result = field(5);
        entries.append(e);
    }
    return entries;
}

QString nextRoundTimeText(const QString &gameCell, const QString &bsTime)
{
    // Trimming the joined text also removes the two blanks when one of the parts is empty, so a
    // lone unit or a lone time stands without padding.
    const QString text = (gameCell + QStringLiteral("  ") + bsTime).trimmed();
    return text.isEmpty() ? QStringLiteral("未安排") : text;
}

int printPaperFromText(const QString &paper)
{
    // Inner blanks go too, which makes "A4 纸" and "A4纸" the same. The comparison is
    // case-sensitive, so "a4" gives B5.
    QString p = paper.trimmed();
    p.remove(QLatin1Char(' '));
    return p == QLatin1String("A4") || p == QStringLiteral("A4纸") ? PaperA4 : PaperB5;
}

// The row must already exist in the open table. The title goes into column 1, which is then spread
// over cols columns.
void printTableTitleRow(PrintDoc &vp, int row, double height, int cols, const QString &title)
{
    vp.TableCell(TableSetting::RowHeight, row, 0, height);
    vp.TableCell(TableSetting::Text, row, 1, title);
    vp.TableCell(TableSetting::ColSpan, row, 1, cols);
    vp.TableCell(TableSetting::FontSize, row, 1, 14);
    vp.TableCell(TableSetting::FontBold, row, 1, true);
    vp.TableCell(TableSetting::Align, row, 1, int(AlignLeftMiddle));
}

// Left-out columns stay in the list as 0, so an index here is still the grid's column number; the
// layout relies on that when it looks up widths by column. A width of 50 becomes 0, one of 51
// stays 51.
QList<int> gridPrintWidths(const GridModel &grid)
{
    QList<int> widths;
    for (int c = 0; c < grid.cols(); ++c)
        widths.append(grid.colHidden(c) || grid.colWidth(c) <= 50 ? 0 : grid.colWidth(c));
    return widths;
}

void layoutC1FlexGrid(VsPrint &preview, GridModel &grid, const PrintHeading &heading, const QString &tag,
                      const QString &pdName, const QString &pdName_TR, const QString &Paper, long MarginTopBottom,
                      const QString &tBefore)
{
    PrintDoc &vp = preview.vp;
    const QString title = pdName_TR.isEmpty() ? pdName : pdName_TR;
    const QList<int> widths = gridPrintWidths(grid);
    QStringList format;
    double total = 0;
    for (int w : widths) {
        format.append(QString::number(w));
        total += w;
    }

    // A working tag for the time the body is laid out; the caller's tag replaces it just before
    // EndDoc.
    vp.Tag = QStringLiteral("PrintC1FlexGrid");
    preview.pdName = pdName;
    preview.pdNameA = title;
    preview.tBefore = tBefore;
    preview.sColsWidth = format.join(QLatin1Char('|'));
    preview.sFontSize = grid.gridFontSize();
    // The preview keeps a pointer, not a copy, so the grid has to stay alive while the preview may
    // still use it.
    preview.C1Flex = &grid;

    vp.DocName = pdName;
    vp.setPaperSize(printPaperFromText(Paper));
    vp.setOrientation(OrientPortrait);
    // Splits the room left over evenly. With a page width of 11906 and columns adding up to 11000
    // each side gets 453, less than 533, so the page turns to landscape and the margin is computed
    // again from the new page width.
    vp.MarginLeft = (vp.PageWidth() - total) / 2;
    if (vp.MarginLeft < kGridPrintMinSide) {
        vp.setOrientation(OrientLandscape);
        vp.MarginLeft = (vp.PageWidth() - total) / 2;
    }
    vp.MarginRight = vp.MarginLeft;
    // The caller gives spinner steps, not twips: 15 steps make 1000.5 twips.
    vp.MarginTop = vp.MarginBottom = double(MarginTopBottom) * kGridPrintMarginStep;

    vp.StartDoc();
    vp.HdrFontName = QStringLiteral("宋体");
    vp.HdrFontSize = 9;
    setPrintRunningHeading(vp, heading, pdName, QStringLiteral("— %d —"));
    vp.FontName = QStringLiteral("宋体");
    vp.FontBold = false;
    vp.FontSize = grid.gridFontSize();
    vp.TextAlign = AlignLeftTop;

    vp.TableBorder = TableBorderAll;
    vp.StartTable();
    vp.AddTable(preview.sColsWidth);
    // The fixed rows are not written as table rows: printed row r + 1 holds grid row first + r.
    const int first = grid.fixedRows();
    const int rows = grid.rows() - first;
    if (rows > 0) {
        vp.TableCell(TableSetting::Rows, 0, 0, rows);
        // What merges is what prints: a column left out (the entry form's row marker, which
        // differs on the current row) does not part the cells of the columns after it.
        QList<QStringList> texts;
        for (int r = 0; r < rows; ++r) {
            const int gr = first + r;
            QStringList line;
            for (int c = 0; c < grid.cols(); ++c) {
                const QString text = gridPrintCellText(grid, gr, c);
                vp.TableCell(TableSetting::Text, r + 1, c + 1, text);
                line.append(widths.at(c) > 0 ? text : QString());
            }
            texts.append(line);
            // A hidden or very low row is squeezed to a height of 3 instead of being left out,
            // which keeps printed and grid rows in step. Other rows get a minimum height, so they
            // can grow with their text.
            if (grid.rowHidden(gr) || grid.rowHeight(gr) <= 10)
                vp.TableCell(TableSetting::RowHeight, r + 1, 0, 3);
            else
                vp.TableCell(TableSetting::RowHeightMin, r + 1, 0, 360);
        }
        // Spans count rows and columns from 0, table cells from 1. Columns of width 0 were entered
        // as blanks above, so a span found there means nothing and is passed over.
        for (const PrintCellSpan &span : restrictedCellSpans(texts))
            if (widths.at(span.col) > 0)
                vp.TableCell(TableSetting::RowSpan, span.row + 1, span.col + 1, span.rowSpan);
        for (int c = 0; c < grid.cols(); ++c)
            vp.TableCell(TableSetting::Align, 0, c + 1, gridPrintAlign(grid.colAlignment(c)));
    }
    vp.EndTable();
    vp.Tag = tag;
    vp.EndDoc();
    vp.Zoom = 100;
}

// Expects the entries ordered by heat: a heat number that comes back after another one would get a
// second label and a second gap.
void layoutNextRoundList(VsPrint &preview, const PrintHeading &heading, const QString &GER,
                         const QList<NextRoundEntry> &St, const QString &gbTime, const QString &Paper,
                         double PaperMarginTB)
{
    static const QString format = QStringLiteral("^+1100|^+1100|^+1450|<+1750|<+1750|>+1750");
    // The sum of the widths in format (1100 + 1100 + 1450 + 3 × 1750). The two must change
    // together, or the table is no longer centred.
    static const double tableWidth = 8900;
    PrintDoc &vp = preview.vp;
    vp.Tag = QStringLiteral("PrintNextRoundList");
    vp.DocName = QStringLiteral("参赛名单");
    vp.setPaperSize(printPaperFromText(Paper));
    vp.MarginTop = vp.MarginBottom = std::trunc(PaperMarginTB);
    vp.setOrientation(OrientPortrait);
    vp.MarginLeft = vp.MarginRight = (vp.PageWidth() - tableWidth) / 2;
    vp.FontName = QStringLiteral("宋体");
    vp.FontSize = 12;
    vp.FontBold = false;
    vp.HdrFontName = QStringLiteral("宋体");
    vp.HdrFontSize = 9;
    setPrintRunningHeading(vp, heading, QStringLiteral("后继赛次参赛名单"), QStringLiteral("Page %d"));
    vp.StartDoc();

    vp.TableBorder = TableBorderNone;
    vp.StartTable();
    vp.AddTable(format);
    vp.TableCell(TableSetting::RowHeight, 0, 0, 450);
    vp.TableCell(TableSetting::Rows, 0, 0, 2);

    printTableTitleRow(vp, 1, 450, kStartListCols, GER);

    vp.TableCell(TableSetting::RowHeight, 2, 0, 400);
    const QStringList headers = QStringLiteral("小组|道序|号码|姓  名|单  位|录取成绩").split(QLatin1Char('|'));
    for (int c = 0; c < kStartListCols; ++c)
        vp.TableCell(TableSetting::Text, 2, c + 1, headers.at(c));

    // Title, header, thin spacer and time line need four rows, yet 3 is added here because each
    // heat adds one row below, the first one included, although no gap precedes it. Five athletes
    // in heats 1 and 2 start at 8 and end at 10: two head rows, five athletes, one gap, the spacer
    // and the time line. An empty list needs 4.
    int rowCount = std::max(int(St.size()) + 3, 4);
    vp.TableCell(TableSetting::Rows, 0, 0, rowCount);
    int row = 3;
    int heat = 0;
    for (const NextRoundEntry &e : St) {
        if (e.heat != heat) {
            // The gap row separates two heats, so the first heat goes without one.
            if (heat != 0) {
                vp.TableCell(TableSetting::RowHeight, row, 0, 200);
                ++row;
            }
            vp.TableCell(TableSetting::Rows, 0, 0, ++rowCount);
            // The label stands on the first athlete's row of the heat; column 1 stays blank on the
            // rows after it.
            vp.TableCell(TableSetting::Text, row, 1, QString::number(e.heat) + QStringLiteral("组"));
            heat = e.heat;
        }
        const QStringList fields = {e.lane, e.bib, e.name, e.team, e.result};
        // Column 1 belongs to the heat label, so the five fields start in column 2.
        for (int c = 0; c < fields.size(); ++c)
            vp.TableCell(TableSetting::Text, row, c + 2, fields.at(c));
        vp.TableCell(TableSetting::RowHeight, row, 0, 350);
        ++row;
    }
    vp.TableCell(TableSetting::RowHeight, row, 0, 30);
    ++row;
    vp.TableCell(TableSetting::RowHeight, row, 0, 350);
    vp.TableCell(TableSetting::Text, row, 1, QStringLiteral("比赛时间：") + gbTime);
    vp.TableCell(TableSetting::ColSpan, row, 1, kStartListCols);
    vp.TableCell(TableSetting::Align, row, 1, int(AlignLeftBottom));
    vp.EndTable();
    vp.EndDoc();
}

void PrintC1FlexGrid(MeetDb &db, const AppContext &context, const QString &pdName, const QString &pdName_TR,
                     const QString &Paper, long MarginTopBottom, const QString &tBefore)
{
    if (!db.C1Flex)
        return;
    VsPrint &preview = printPreview();
    layoutC1FlexGrid(preview, *db.C1Flex, {context.CurGameName, context.SoftTitle}, db.Tag, pdName, pdName_TR, Paper,
                     MarginTopBottom, tBefore);
    showPrintPreview(preview);
}

void PrintNextRoundList(const AppContext &context, const QString &GER, const QList<NextRoundEntry> &St,
                        const QString &gbTime, const QString &Paper, double PaperMarginTB)
{
    VsPrint &preview = printPreview();
    // The layout has to be finished before the preview is shown, as the pages are written here and
    // not by the window.
    layoutNextRoundList(preview, {context.CurGameName, context.SoftTitle}, GER, St, gbTime, Paper, PaperMarginTB);
    showPrintPreview(preview);
}
