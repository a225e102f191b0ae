/*
 * Adds to a print document what its pages and table cells need beyond the printing routine's own
 * content, and works out which table cells merge. The constructor hooks two handlers into vp, and
 * both choose by vp.Tag, so a routine must set the tag before its first page or table. The grid's
 * fields must be filled by then too, as PrintGridTable reads them on every new page. Showing the
 * result is left to a replaceable presenter.
 */
#include "documents/vsprint.h"

#include "platform/twips.h"

#include <QStringList>
#include <utility>

namespace {

// A static inside a function is made at its first use, so a presenter can be installed at any
// point of the program's start.
PrintPreviewPresenter &printPreviewPresenterSlot()
{
    static PrintPreviewPresenter presenter;
    return presenter;
}

// The rules of announcement tables are two screen pixels wide.
constexpr double kVsPrintRulePen = 2 * TwipsPerPixel;

bool vsPrintDrawsRules(const QString &tag)
{
    return tag == QLatin1String("CJ") || tag == QLatin1String("PrintNextRoundList")
           || tag == QLatin1String("PrintResultTable");
}

// A block of texts whose short rows read as empty cells.
class PrintSpanTexts {
public:
    // Keeps a reference to the rows, so they must outlive this object. The longest row sets the
    // column count.
    explicit PrintSpanTexts(const QList<QStringList> &rows) : m_rows(rows)
    {
        for (const QStringList &row : rows)
            m_cols = std::max(m_cols, int(row.size()));
    }
    int rows() const { return int(m_rows.size()); }
    int cols() const { return m_cols; }
    // Only the column is checked; r must be a valid row.
    QString at(int r, int c) const { return c < m_rows.at(r).size() ? m_rows.at(r).at(c) : QString(); }

private:
    const QList<QStringList> &m_rows;
    int m_cols = 0;
};

} // namespace

VsPrint::VsPrint()
{
    // Both callbacks hold this object's address, so a copied VsPrint would still call back into
    // the first one; that is why copying is deleted.
    vp.onNewPage = [this] { vp_NewPage(); };
    vp.onAfterTableCell = [this](const PrintCellEvent &cell) { return vp_AfterTableCell(cell); };
}

void VsPrint::vp_NewPage()
{
    if (vp.Tag == QLatin1String("PrintC1FlexGrid"))
        PrintGridTable();
}

void VsPrint::PrintGridTable()
{
    if (vp.CurrentPage() == 1) {
        vp.FontName = QStringLiteral("宋体");
        vp.FontBold = true;
        vp.FontSize = 16;
        vp.TextAlign = AlignCenterTop;
        vp.Paragraph(pdNameA);
        vp.FontSize = sFontSize;
        vp.FontBold = false;
        vp.TextAlign = AlignLeftTop;
        if (!tBefore.isEmpty())
            vp.Paragraph(tBefore);
    }
    // The pointer turns null once the grid is destroyed; page 1 then still gets its title and
    // note, but no header table.
    const GridModel *grid = C1Flex.data();
    if (!grid || grid->fixedRows() <= 0)
        return;
    const int r = grid->fixedRows();
    // The width list, not the grid, sets the number of columns: "1200|800|800" prints three.
    const int c = int(sColsWidth.split(QLatin1Char('|')).size());
    vp.FontName = QStringLiteral("宋体");
    vp.FontSize = sFontSize;
    vp.FontBold = false;
    vp.TableBorder = TableBorderAll;
    vp.StartTable();
    vp.AddTable(sColsWidth);
    vp.TableCell(TableSetting::Rows, 0, 0, r);
    QList<QStringList> texts;
    for (int i = 1; i <= r; ++i) {
        QStringList line;
        for (int j = 1; j <= c; ++j) {
            // The table counts rows and columns from 1, the grid from 0.
            const QString text = grid->text(i - 1, j - 1);
            line.append(text);
            vp.TableCell(TableSetting::Text, i, j, text);
        }
        texts.append(line);
        vp.TableCell(TableSetting::RowHeightMin, i, 0, 400);
    }
    // Spans count from 0, hence the + 1. Merging works on the texts just collected, so it matches
    // what was put in the cells.
    for (const PrintCellSpan &span : headerCellSpans(texts)) {
        if (span.rowSpan > 1)
            vp.TableCell(TableSetting::RowSpan, span.row + 1, span.col + 1, span.rowSpan);
        if (span.colSpan > 1)
            vp.TableCell(TableSetting::ColSpan, span.row + 1, span.col + 1, span.colSpan);
    }
    vp.TableCell(TableSetting::Align, 0, 0, int(AlignCenterMiddle));
    vp.EndTable();
}

bool VsPrint::vp_AfterTableCell(const PrintCellEvent &cell)
{
    if (!vsPrintDrawsRules(vp.Tag))
        return false;
    // The pen is widened for the rules only and put back at the end, so the document's later lines
    // keep their width.
    const double pen = vp.PenWidth;
    vp.PenWidth = kVsPrintRulePen;
    const double left = cell.rect.left(), right = cell.rect.right();
    if (cell.row == 2) {
        // With the cell from 1000 to 1400, the rules lie at 1000, 980 and 1360. Each cell draws
        // only its own width, and the neighbours continue the line.
        for (double y : {cell.rect.top(), cell.rect.top() - 20, cell.rect.bottom() - 40})
            vp.DrawLine(left, y, right, y);
    }
    // In a table of two rows, row 2 is also the last and gets this rule as well as the three
    // above.
    if (cell.row == cell.rows && cell.rows > 1)
        vp.DrawLine(left, cell.rect.top() + 20, right, cell.rect.top() + 20);
    vp.PenWidth = pen;
    return true;
}

VsPrint &printPreview()
{
    static VsPrint preview;
    return preview;
}

PrintPreviewPresenter setPrintPreviewPresenter(PrintPreviewPresenter presenter)
{
    // Hands back the former presenter, so a caller can restore it later. An empty one switches the
    // showing off.
    return std::exchange(printPreviewPresenterSlot(), std::move(presenter));
}

void showPrintPreview(VsPrint &preview)
{
    if (const PrintPreviewPresenter &presenter = printPreviewPresenterSlot())
        presenter(preview);
}

QList<PrintCellSpan> headerCellSpans(const QList<QStringList> &rows)
{
    const PrintSpanTexts texts(rows);
    const int n = texts.rows(), m = texts.cols();
    auto text = [&texts](int r, int c) { return texts.at(r, c); };
    QList<QList<int>> rowSpan(n, QList<int>(m, 1)), colSpan(n, QList<int>(m, 1));
    QList<QList<bool>> covered(n, QList<bool>(m, false));
    // First pass, down the columns. Empty texts equal each other too, so blank cells merge like
    // any others.
    if (n > 1) {
        for (int c = 0; c < m; ++c)
            for (int r = 0; r < n;) {
                int e = r;
                while (e + 1 < n && text(e + 1, c) == text(r, c))
                    ++e;
                rowSpan[r][c] = e - r + 1;
                for (int k = r + 1; k <= e; ++k)
                    covered[k][c] = true;
                r = e + 1;
            }
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < m;) {
            if (covered[r][c]) {
                ++c;
                continue;
            }
            int e = c;
            // A neighbour joins only with the same height and if not yet covered, which keeps each
            // merged block a rectangle. Rows {A, A}, {A, B} therefore give one span of two rows in
            // column 0, and the A beside it stays single.
            while (e + 1 < m && !covered[r][e + 1] && text(r, e + 1) == text(r, c) && rowSpan[r][e + 1] == rowSpan[r][c])
                ++e;
            colSpan[r][c] = e - c + 1;
            // Covers the joined columns over the full height of the block, so its lower rows start
            // no span inside it. Rows {A, A, B}, {A, A, C} yield the single span {0, 0, 2, 2}.
            for (int k = c + 1; k <= e; ++k)
                for (int rr = r; rr < r + rowSpan[r][c]; ++rr)
                    covered[rr][k] = true;
            c = e + 1;
        }
    QList<PrintCellSpan> spans;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < m; ++c)
            if (!covered[r][c] && (rowSpan[r][c] > 1 || colSpan[r][c] > 1))
                spans.append({r, c, rowSpan[r][c], colSpan[r][c]});
    return spans;
}

QList<PrintCellSpan> restrictedCellSpans(const QList<QStringList> &rows)
{
    const PrintSpanTexts texts(rows);
    const int n = texts.rows(), m = texts.cols();
    auto text = [&texts](int r, int c) { return texts.at(r, c); };
    QList<PrintCellSpan> spans;
    for (int c = 0; c < m; ++c)
        for (int r = 0; r < n;) {
            int e = r;
            // Compares columns 0 to c, so a run never reaches past one in a column to its left.
            // For {1, X}, {1, X}, {2, X}, column 1 merges rows 0 and 1 only, although all three
            // texts are X.
            auto sameLeft = [&](int a, int b) {
                for (int k = 0; k <= c; ++k)
                    if (text(a, k) != text(b, k))
                        return false;
                return true;
            };
            while (e + 1 < n && sameLeft(e + 1, r))
                ++e;
            if (e > r)
                spans.append({r, c, e - r + 1, 1});
            r = e + 1;
        }
    return spans;
}
