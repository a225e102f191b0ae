/*
 * Turns the parsed spreadsheet markup into a workbook with one sheet, through libxlsxwriter. The
 * root's children are first sorted into a SheetLayout and checked for order and matching column
 * counts, so a refused markup never reaches the library. buildXlsx then sets up formats and page
 * and writes title, header and data rows from the top down. The layout points into the tree, which
 * has to outlive it. Success is known only once the workbook is closed, as that is when the file
 * is written.
 */
#include "sheetbuilder.h"

#include <QFile>
#include <xlsxwriter.h>

int sheetPaperCode(const QString &paper)
{
    if (paper.compare(QStringLiteral("A4"), Qt::CaseInsensitive) == 0)
        return 9;
    if (paper.compare(QStringLiteral("B5"), Qt::CaseInsensitive) == 0)
        return 13;
    // With 0 buildXlsx leaves the paper unset.
    return 0;
}

namespace {

// Keeps only what a reader sees: "@/+a$b" loses its merge and note marks and gives "a", a line
// break and "b". A lone "@" or "#" gives an empty text.
QString sheetCellText(const QString &raw)
{
    return parseMarkCell(raw).plain();
}

// Centimetres to Excel's width unit (characters of the default font, about 7 pixels at 96 dpi).
double sheetColumnWidth(double cm)
{
    // 2 cm are about 75.6 pixels; less 5 pixels of padding and divided by 7 that is a width of
    // about 10.1. Anything under 12 pixels ends at the floor of 1.
    const double pixels = cm / 2.54 * 96.0;
    return std::max(1.0, (pixels - 5.0) / 7.0);
}

// Header and footer texts use "&" for their codes.
QByteArray sheetHeaderText(const QString &code, const QString &text)
{
    QString escaped = text;
    // Doubling comes before the cut, so that the 250 characters bound the finished text, code
    // included; Excel takes at most 255.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return (code + escaped).left(250).toUtf8();
}

// The pointers lead into the caller's tree and own nothing. A null hf, title or header means that
// the markup has no such element.
struct SheetLayout {
    const MarkupNode *hf = nullptr;
    const MarkupNode *title = nullptr;
    QList<double> widths;
    QStringList types;
    const MarkupNode *header = nullptr;
    QList<const MarkupNode *> rows;
};

bool readSheetLayout(const MarkupNode &root, SheetLayout &layout, QString *error)
{
    static const QStringList order = {QStringLiteral("hf"), QStringLiteral("M"), QStringLiteral("w"),
                                      QStringLiteral("t"), QStringLiteral("H"), QStringLiteral("L")};
    // Place in order of the previous element. It may not fall, and only L may repeat: hf, w, t, L
    // gives 0, 2, 3, 5 and passes, while w after t gives 2 after 3 and is refused.
    int last = -1;
    for (const MarkupNode &n : root.children) {
        const int at = int(order.indexOf(n.name));
        if (at < 0 || at < last || (at == last && n.name != QStringLiteral("L"))) {
            *error = QStringLiteral("line %1: <%2> is out of place in a spreadsheet").arg(n.line).arg(n.name);
            return false;
        }
        last = at;
        if (n.name == QStringLiteral("hf")) {
            layout.hf = &n;
        } else if (n.name == QStringLiteral("M")) {
            layout.title = &n;
        } else if (n.name == QStringLiteral("w")) {
            const auto list = parseNumberList(n.text, QLatin1Char('|'));
            // An empty w fails here too, since its one empty part is not a number.
            if (!list) {
                *error = QStringLiteral("line %1: column widths \"%2\" are not numbers").arg(n.line).arg(n.text);
                return false;
            }
            layout.widths = *list;
        } else if (n.name == QStringLiteral("t")) {
            layout.types = n.text.split(QLatin1Char('|'));
        } else if (n.name == QStringLiteral("H")) {
            layout.header = &n;
        } else {
            layout.rows.append(&n);
        }
    }
    const qsizetype columns = layout.widths.size();
    // Without a header its count is taken as equal, which leaves widths and types to agree with
    // each other.
    const qsizetype headerCells = layout.header ? layout.header->text.split(QLatin1Char('|')).size() : columns;
    if (columns == 0 || layout.types.size() != columns || headerCells != columns) {
        *error = QStringLiteral("the spreadsheet's widths, types and header do not have the same number of columns");
        return false;
    }
    for (const QString &type : layout.types) {
        if (type != QStringLiteral("s") && type != QStringLiteral("d")) {
            *error = QStringLiteral("column type \"%1\" is neither s nor d").arg(type);
            return false;
        }
    }
    for (const MarkupNode *row : layout.rows) {
        // Shorter rows pass; buildXlsx fills them up with blank cells.
        if (row->text.split(QLatin1Char('|')).size() > columns) {
            *error = QStringLiteral("line %1: the row has more cells than the sheet has columns").arg(row->line);
            return false;
        }
    }
    return true;
}

} // namespace

bool buildXlsx(const MarkupNode &root, const QString &path, QString *error, bool *writeFailed)
{
    // Cleared first, so that a refused markup can be told from a file that could not be written.
    if (writeFailed)
        *writeFailed = false;
    SheetLayout layout;
    if (!readSheetLayout(root, layout, error))
        return false;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *book = workbook_new(file.constData());
    if (!book) {
        if (writeFailed)
            *writeFailed = true;
        *error = QStringLiteral("%1: cannot create the workbook").arg(path);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *titleFormat = workbook_add_format(book);
    format_set_bold(titleFormat);
    format_set_font_size(titleFormat, 14);
    // Horizontal and vertical alignment are separate properties of a format, so the second call
    // does not undo the first.
    format_set_align(titleFormat, LXW_ALIGN_CENTER);
    format_set_align(titleFormat, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format *headFormat = workbook_add_format(book);
    format_set_bold(headFormat);
    format_set_border(headFormat, LXW_BORDER_THIN);
    format_set_align(headFormat, LXW_ALIGN_CENTER);
    format_set_align(headFormat, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(headFormat);
    lxw_format *cellFormat = workbook_add_format(book);
    format_set_border(cellFormat, LXW_BORDER_THIN);
    format_set_align(cellFormat, LXW_ALIGN_VERTICAL_CENTER);
    // Without wrapping Excel would show the line breaks made from "$" on one line.
    format_set_text_wrap(cellFormat);

    const int paper = sheetPaperCode(root.attr(QStringLiteral("pT")));
    if (paper)
        worksheet_set_paper(sheet, uint8_t(paper));
    if (root.attr(QStringLiteral("or")) == QStringLiteral("1"))
        worksheet_set_portrait(sheet);
    else
        worksheet_set_landscape(sheet);
    // Every column on the page's width; the rows run on over as many pages as they need.
    worksheet_fit_to_pages(sheet, 1, 0);
    const auto margins = parseNumberList(root.attr(QStringLiteral("pM")), QLatin1Char(','));
    lxw_header_footer_options headerOpts{};
    lxw_header_footer_options footerOpts{};
    headerOpts.margin = footerOpts.margin = 0.3;
    // Six numbers in cm: top, bottom, left, right, header, footer. The library wants inches as
    // left, right, top, bottom, hence the indexes 2, 3, 0, 1. Anything else keeps the library's
    // margins.
    if (margins && margins->size() == 6) {
        const auto inch = [](double cm) { return cm / 2.54; };
        worksheet_set_margins(sheet, inch(margins->at(2)), inch(margins->at(3)), inch(margins->at(0)), inch(margins->at(1)));
        // The library expects a margin above 0, so 0 is raised to 0.01 inch.
        headerOpts.margin = std::max(0.01, inch(margins->at(4)));
        footerOpts.margin = std::max(0.01, inch(margins->at(5)));
    }
    if (layout.hf)
        worksheet_set_header_opt(sheet, sheetHeaderText(QStringLiteral("&L"), layout.hf->text).constData(), &headerOpts);
    worksheet_set_footer_opt(sheet, "&C&P / &N", &footerOpts);

    const int columns = int(layout.widths.size());
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), sheetColumnWidth(layout.widths[c]), nullptr);
    lxw_row_t row = 0;
    if (layout.title) {
        const QByteArray text = sheetCellText(layout.title->text).toUtf8();
        // A merged range needs at least two cells, so a one-column sheet gets its title as a plain
        // cell.
        if (columns > 1)
            worksheet_merge_range(sheet, row, 0, row, lxw_col_t(columns - 1), text.constData(), titleFormat);
        else
            worksheet_write_string(sheet, row, 0, text.constData(), titleFormat);
        worksheet_set_row(sheet, row, 24, nullptr);
        ++row;
    }
    if (layout.header) {
        const QStringList cells = layout.header->text.split(QLatin1Char('|'));
        for (int c = 0; c < cells.size(); ++c)
            worksheet_write_string(sheet, row, lxw_col_t(c), sheetCellText(cells[c]).toUtf8().constData(), headFormat);
        // Prints the header again at the top of each page.
        worksheet_repeat_rows(sheet, row, row);
        ++row;
    }
    for (const MarkupNode *n : layout.rows) {
        const QStringList cells = n->text.split(QLatin1Char('|'));
        // Runs over the columns rather than the row's cells, so that short rows keep their borders
        // to the right edge.
        for (int c = 0; c < columns; ++c) {
            const QString text = c < cells.size() ? sheetCellText(cells[c]) : QString();
            bool isNumber = false;
            // In a d column " 12.5 " becomes a number and "DNS" stays text. An s column is never
            // converted, so "007" keeps its zeros.
            const double value = layout.types[c] == QStringLiteral("d") ? text.trimmed().toDouble(&isNumber) : 0.0;
            if (isNumber)
                worksheet_write_number(sheet, row, lxw_col_t(c), value, cellFormat);
            else if (text.isEmpty())
                worksheet_write_blank(sheet, row, lxw_col_t(c), cellFormat);
            else
                worksheet_write_string(sheet, row, lxw_col_t(c), text.toUtf8().constData(), cellFormat);
        }
        ++row;
    }
    // Closing also frees the workbook with its sheet and formats, on failure too; none of them may
    // be used after it.
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR) {
        if (writeFailed)
            *writeFailed = true;
        *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(lxw_strerror(rc)));
        QFile::remove(path);
        return false;
    }
    return true;
}
