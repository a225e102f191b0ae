#include "platform/printdoc.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kPrintTwipsPerMm = 1440.0 / 25.4;
// Inner spacing of table cells: left and right, top and bottom.
constexpr double kPrintCellPadX = 30;
constexpr double kPrintCellPadY = 5;
// Pen of the table lines and of the header and footer rules.
constexpr double kPrintTableLine = 8;
constexpr double kPrintHeaderGap = 60;

// A tiny image at 1440 dots per inch: text is measured on it, never on the screen.
const QImage &printMeasureDevice()
{
    static const QImage image = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = int(std::lround(1440 / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return image;
}

QPaintDevice *printMeasurePaintDevice() { return const_cast<QImage *>(&printMeasureDevice()); }

} // namespace

QSizeF paperSizeTwips(int paper)
{
    switch (paper) {
    case PaperA3: return {297 * kPrintTwipsPerMm, 420 * kPrintTwipsPerMm};
    case PaperA5: return {148 * kPrintTwipsPerMm, 210 * kPrintTwipsPerMm};
    case PaperB4: return {257 * kPrintTwipsPerMm, 364 * kPrintTwipsPerMm};
    case PaperB5: return {182 * kPrintTwipsPerMm, 257 * kPrintTwipsPerMm};
    default: return {210 * kPrintTwipsPerMm, 297 * kPrintTwipsPerMm};
    }
}

QStringList printFontFamilies(const QString &name)
{
    static const QString serif = QStringLiteral("Noto Serif CJK SC");
    static const QString sans = QStringLiteral("Noto Sans CJK SC");
    const QString n = name.trimmed();
    // The song, imitation-song, kai and official-script faces all print as the serif face (the
    // closest installed one); the bold-stroke faces as the sans face.
    static const QStringList serifNames = {QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("仿宋"),
                                           QStringLiteral("楷体"), QStringLiteral("隶书"), QStringLiteral("楷体_GB2312"),
                                           QStringLiteral("仿宋_GB2312"), QStringLiteral("华文中宋")};
    static const QStringList sansNames = {QStringLiteral("黑体"), QStringLiteral("微软雅黑"), QStringLiteral("等线"),
                                          QStringLiteral("幼圆")};
    if (n.isEmpty() || serifNames.contains(n))
        return {serif, sans};
    if (sansNames.contains(n))
        return {sans, serif};
    return {n, serif, sans};
}

QFont printFontTwips(const QString &name, double points, bool bold, bool italic)
{
    QFont font;
    font.setFamilies(printFontFamilies(name));
    font.setPixelSize(std::max(1, int(std::lround(points * 20))));
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

Qt::Alignment printAlignToQt(int align)
{
    switch (align) {
    case AlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case AlignCenterTop: return Qt::AlignHCenter | Qt::AlignTop;
    case AlignLeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case AlignRightBottom: return Qt::AlignRight | Qt::AlignBottom;
    case AlignCenterBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case AlignLeftMiddle: return Qt::AlignLeft | Qt::AlignVCenter;
    case AlignCenterMiddle: return Qt::AlignHCenter | Qt::AlignVCenter;
    case AlignRightMiddle: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

PrintDoc::PrintDoc() = default;

double PrintDoc::PageWidth() const
{
    const QSizeF s = paperSizeTwips(m_paper);
    return m_orientation == OrientLandscape ? s.height() : s.width();
}

double PrintDoc::PageHeight() const
{
    const QSizeF s = paperSizeTwips(m_paper);
    return m_orientation == OrientLandscape ? s.width() : s.height();
}

QFont PrintDoc::measureFont(const QString &name, double points, bool bold, bool italic) const
{
    return printFontTwips(name, points, bold, italic);
}

double PrintDoc::lineHeight(const QFont &font) const
{
    return QFontMetricsF(font, printMeasurePaintDevice()).height();
}

QStringList PrintDoc::wrapText(const QString &text, const QFont &font, double width) const
{
    QStringList out;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        if (para.isEmpty() || width <= 0) {
            out.append(para);
            continue;
        }
        QTextLayout layout(para, font, printMeasurePaintDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            out.append(para.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    return out;
}

double PrintDoc::TextWidth(const QString &text) const
{
    const QFontMetricsF fm(measureFont(FontName, FontSize, FontBold, FontItalic), printMeasurePaintDevice());
    double w = 0;
    for (const QString &line : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

double PrintDoc::cellTextRoom(double cellWidth)
{
    return cellWidth - 2 * kPrintCellPadX;
}

double PrintDoc::TextHeight(const QString &text) const
{
    const QFont font = measureFont(FontName, FontSize, FontBold, FontItalic);
    const qsizetype lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).count(QLatin1Char('\n')) + 1;
    return double(lines) * lineHeight(font);
}

PrintOp PrintDoc::textOp(const QRectF &rect, const QString &line, const QString &font, double size, bool bold,
                         bool italic, int align, const QColor &color) const
{
    PrintOp op;
    op.kind = PrintOp::Text;
    op.rect = rect;
    op.text = line;
    op.fontName = font;
    op.fontSize = size;
    op.bold = bold;
    op.italic = italic;
    op.align = align;
    op.color = color;
    return op;
}

void PrintDoc::addOp(PrintOp op)
{
    if (m_pages.isEmpty())
        return; // nothing is drawn outside StartDoc .. EndDoc
    m_pages.last().ops.append(std::move(op));
}

PrintDoc::StyleState PrintDoc::saveStyle() const
{
    return {FontName, FontSize, FontBold, FontItalic, TextColor, TextAlign, TableBorder,
            PenWidth, PenStyle, FillStyle, FillColor};
}

void PrintDoc::restoreStyle(const StyleState &s)
{
    FontName = s.fontName;
    FontSize = s.fontSize;
    FontBold = s.bold;
    FontItalic = s.italic;
    TextColor = s.color;
    TextAlign = s.textAlign;
    TableBorder = s.tableBorder;
    PenWidth = s.penWidth;
    PenStyle = s.penStyle;
    FillStyle = s.fillStyle;
    FillColor = s.fillColor;
}

void PrintDoc::StartDoc()
{
    m_pages.clear();
    m_table = TableBuild();
    m_building = true;
    openPage();
}

void PrintDoc::EndDoc()
{
    if (!m_building)
        return;
    if (m_table.open)
        EndTable();
    closePage();
    m_building = false;
}

void PrintDoc::NewPage()
{
    if (!m_building)
        return;
    closePage();
    openPage();
}

void PrintDoc::openPage()
{
    m_pages.append(PrintPage());
    CurrentX = MarginLeft;
    CurrentY = bodyTop();
    if (onNewPage && !m_inPageHook) {
        const StyleState style = saveStyle();
        m_inPageHook = true;
        onNewPage();
        m_inPageHook = false;
        restoreStyle(style);
        CurrentX = MarginLeft;
    }
    m_pageContentTop = CurrentY;
}

void PrintDoc::closePage()
{
    if (!m_pages.isEmpty())
        drawHeaderFooter(m_pages.last(), int(m_pages.size()));
}

void PrintDoc::drawHeaderFooter(PrintPage &page, int number) const
{
    const double left = MarginLeft;
    const double width = PageWidth() - MarginLeft - MarginRight;
    const QFont font = measureFont(HdrFontName, HdrFontSize, false, false);
    const double lh = lineHeight(font);
    auto threeParts = [&](const QString &spec, double top) {
        const QStringList parts = spec.split(QLatin1Char('|'));
        static const int aligns[3] = {AlignLeftTop, AlignCenterTop, AlignRightTop};
        for (int i = 0; i < 3 && i < parts.size(); ++i) {
            QString t = parts.at(i);
            t.replace(QStringLiteral("%d"), QString::number(number));
            if (!t.isEmpty())
                page.ops.append(textOp(QRectF(left, top, width, lh), t, HdrFontName, HdrFontSize, false, false,
                                       aligns[i], Qt::black));
        }
    };
    if (!Header.isEmpty())
        threeParts(Header, std::max(0.0, MarginTop - kPrintHeaderGap - lh));
    if (!Footer.isEmpty())
        threeParts(Footer, PageHeight() - MarginBottom + kPrintHeaderGap);
    if (PageBorder == 3) {
        for (double y : {MarginTop - kPrintHeaderGap / 2, PageHeight() - MarginBottom + kPrintHeaderGap / 2}) {
            PrintOp op;
            op.kind = PrintOp::Line;
            op.line = QLineF(left, y, left + width, y);
            op.penWidth = kPrintTableLine;
            page.ops.append(op);
        }
    }
}

void PrintDoc::Paragraph(const QString &text)
{
    if (!m_building)
        return;
    const QFont font = measureFont(FontName, FontSize, FontBold, FontItalic);
    const double lh = lineHeight(font);
    const double width = PageWidth() - MarginLeft - MarginRight;
    for (const QString &line : wrapText(text, font, width)) {
        if (!m_inPageHook && CurrentY + lh > bodyBottom() && CurrentY > m_pageContentTop + 0.5)
            NewPage();
        addOp(textOp(QRectF(MarginLeft, CurrentY, width, lh), line, FontName, FontSize, FontBold, FontItalic,
                     TextAlign, TextColor));
        CurrentY += lh;
    }
    CurrentX = MarginLeft;
}

void PrintDoc::Text(const QString &text)
{
    if (!m_building)
        return;
    const QFont font = measureFont(FontName, FontSize, FontBold, FontItalic);
    const double w = TextWidth(text);
    addOp(textOp(QRectF(CurrentX, CurrentY, w, lineHeight(font)), text, FontName, FontSize, FontBold, FontItalic,
                 AlignLeftTop, TextColor));
    CurrentX += w;
}

void PrintDoc::DrawLine(double x1, double y1, double x2, double y2)
{
    PrintOp op;
    op.kind = PrintOp::Line;
    op.line = QLineF(x1, y1, x2, y2);
    op.penWidth = PenWidth;
    op.penStyle = PenStyle;
    addOp(op);
}

void PrintDoc::DrawRectangle(double x1, double y1, double x2, double y2)
{
    PrintOp op;
    op.kind = PrintOp::Rect;
    op.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    op.penWidth = PenWidth;
    op.penStyle = PenStyle;
    op.fillStyle = FillStyle;
    op.fillColor = FillColor;
    addOp(op);
}

void PrintDoc::DrawPicture(const QImage &picture, double x, double y, double width, double height)
{
    PrintOp op;
    op.kind = PrintOp::Picture;
    op.rect = QRectF(x, y, width, height);
    op.picture = picture;
    addOp(op);
}

// ---- tables ----

void PrintDoc::StartTable()
{
    m_table = TableBuild();
    m_table.open = true;
    m_table.fontName = FontName;
    m_table.fontSize = FontSize;
    m_table.bold = FontBold;
    m_table.italic = FontItalic;
    m_table.color = TextColor;
}

void PrintDoc::AddTable(const QString &format, const QString &header, const QString &body)
{
    if (!m_table.open)
        StartTable();
    m_table.widths.clear();
    m_table.colAlign.clear();
    for (const QString &raw : format.split(QLatin1Char('|'))) {
        QString item = raw.trimmed();
        int align = AlignLeftMiddle;
        if (item.startsWith(QLatin1Char('^')))
            align = AlignCenterMiddle;
        else if (item.startsWith(QLatin1Char('>')))
            align = AlignRightMiddle;
        while (!item.isEmpty() && !item.at(0).isDigit() && item.at(0) != QLatin1Char('.'))
            item.remove(0, 1);
        m_table.widths.append(std::max(0.0, item.toDouble()));
        m_table.colAlign.append(align);
    }
    QStringList lines;
    if (!header.isEmpty())
        lines.append(header);
    if (!body.isEmpty())
        lines += body.split(QLatin1Char(';'));
    for (const QString &line : lines) {
        const int row = ++m_table.rows;
        const QStringList cells = line.split(QLatin1Char('|'));
        for (int c = 0; c < cells.size() && c < m_table.widths.size(); ++c)
            cellAt(m_table, row, c + 1).text = cells.at(c);
    }
}

PrintDoc::TableCellData &PrintDoc::cellAt(TableBuild &t, int row, int col)
{
    return t.cells[{row, col}];
}

void PrintDoc::applyCell(TableSetting setting, int row, int col, const QVariant &value)
{
    TableCellData &c = cellAt(m_table, row, col);
    switch (setting) {
    case TableSetting::Text: c.text = value.toString(); break;
    case TableSetting::Align: c.align = value.toInt(); break;
    case TableSetting::FontSize: c.fontSize = value.toDouble(); break;
    case TableSetting::FontBold: c.bold = value.toBool() ? 1 : 0; break;
    case TableSetting::ColSpan: c.colSpan = std::max(1, value.toInt()); break;
    case TableSetting::RowSpan: c.rowSpan = std::max(1, value.toInt()); break;
    default: break;
    }
}

void PrintDoc::TableCell(TableSetting setting, int row, int col, const QVariant &value)
{
    if (!m_table.open)
        return;
    TableBuild &t = m_table;
    switch (setting) {
    case TableSetting::Rows:
        t.rows = std::max(0, value.toInt());
        return;
    case TableSetting::Cols: {
        const int n = std::max(0, value.toInt());
        while (t.widths.size() > n) {
            t.widths.removeLast();
            t.colAlign.removeLast();
        }
        while (t.widths.size() < n) {
            t.widths.append(1000);
            t.colAlign.append(AlignLeftMiddle);
        }
        return;
    }
    case TableSetting::RowHeight:
    case TableSetting::RowHeightMin: {
        const double h = std::max(0.0, value.toDouble());
        const bool fixed = setting == TableSetting::RowHeight;
        if (row <= 0) {
            (fixed ? t.defaultHeight : t.defaultHeightMin) = h;
        } else {
            TableRowData &r = t.rowData[row];
            (fixed ? r.height : r.heightMin) = h;
        }
        return;
    }
    default:
        break;
    }
    const int r1 = row > 0 ? row : 1, r2 = row > 0 ? row : t.rows;
    const int c1 = col > 0 ? col : 1, c2 = col > 0 ? col : int(t.widths.size());
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            applyCell(setting, r, c, value);
}

void PrintDoc::TableCell(TableSetting setting, int row1, int col1, int row2, int col2, const QVariant &value)
{
    for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
        for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c)
            TableCell(setting, r, c, value);
}

QVariant PrintDoc::tableCell(TableSetting setting, int row, int col) const
{
    const TableBuild &t = m_table;
    const auto it = t.cells.find({row, col});
    const TableCellData cell = it != t.cells.end() ? it->second : TableCellData();
    switch (setting) {
    case TableSetting::Rows: return t.rows;
    case TableSetting::Cols: return int(t.widths.size());
    case TableSetting::RowHeight: {
        const auto r = t.rowData.find(row);
        return r != t.rowData.end() && r->second.height >= 0 ? r->second.height : t.defaultHeight;
    }
    case TableSetting::RowHeightMin: {
        const auto r = t.rowData.find(row);
        return r != t.rowData.end() && r->second.heightMin >= 0 ? r->second.heightMin : t.defaultHeightMin;
    }
    case TableSetting::Text: return cell.text;
    case TableSetting::Align:
        return cell.align >= 0 ? cell.align : (col >= 1 && col <= t.colAlign.size() ? t.colAlign.at(col - 1) : 6);
    case TableSetting::FontSize: return cell.fontSize > 0 ? cell.fontSize : t.fontSize;
    case TableSetting::FontBold: return cell.bold >= 0 ? cell.bold == 1 : t.bold;
    case TableSetting::ColSpan: return cell.colSpan;
    case TableSetting::RowSpan: return cell.rowSpan;
    }
    return {};
}

void PrintDoc::EndTable()
{
    if (!m_table.open)
        return;
    TableBuild t = std::move(m_table);
    m_table = TableBuild();
    if (m_building)
        layoutTable(t);
}

void PrintDoc::layoutTable(const TableBuild &t)
{
    const int rows = t.rows;
    const int cols = int(t.widths.size());
    if (rows <= 0 || cols <= 0)
        return;
    const int border = TableBorder; // the page-start hook may print a table of its own meanwhile

    QList<double> colX(cols + 1, MarginLeft);
    for (int c = 0; c < cols; ++c)
        colX[c + 1] = colX[c] + t.widths.at(c);

    auto cellOf = [&t](int r, int c) {
        const auto it = t.cells.find({r, c});
        return it != t.cells.end() ? it->second : TableCellData();
    };

    // Which block each cell belongs to: the anchor of a span, clamped to the table.
    struct Block { int row, col, rowSpan, colSpan; };
    QList<Block> anchorOf(rows * cols, Block{0, 0, 0, 0});
    auto at = [cols](int r, int c) { return (r - 1) * cols + (c - 1); };
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (anchorOf[at(r, c)].row != 0)
                continue;
            const TableCellData cell = cellOf(r, c);
            const int rs = std::min(cell.rowSpan, rows - r + 1);
            const int cs = std::min(cell.colSpan, cols - c + 1);
            for (int rr = r; rr < r + rs; ++rr)
                for (int cc = c; cc < c + cs; ++cc)
                    if (anchorOf[at(rr, cc)].row == 0)
                        anchorOf[at(rr, cc)] = Block{r, c, rs, cs};
        }

    auto cellFont = [&](int r, int c) {
        const TableCellData cell = cellOf(r, c);
        const double size = cell.fontSize > 0 ? cell.fontSize : t.fontSize;
        const bool bold = cell.bold >= 0 ? cell.bold == 1 : t.bold;
        return std::make_pair(size, bold);
    };
    auto cellAlign = [&](int r, int c) {
        const TableCellData cell = cellOf(r, c);
        return cell.align >= 0 ? cell.align : t.colAlign.at(c - 1);
    };

    // Row heights: a fixed height stands; otherwise the text decides, at least the minimum.
    QList<double> rowH(rows + 1, 0);
    for (int r = 1; r <= rows; ++r) {
        const auto rd = t.rowData.find(r);
        const double fixed = rd != t.rowData.end() && rd->second.height >= 0 ? rd->second.height : t.defaultHeight;
        if (fixed >= 0) {
            rowH[r] = fixed;
            continue;
        }
        const double minH = rd != t.rowData.end() && rd->second.heightMin >= 0 ? rd->second.heightMin
                                                                                 : t.defaultHeightMin;
        const auto [baseSize, baseBold] = cellFont(r, 1);
        double content = lineHeight(measureFont(t.fontName, baseSize, baseBold, t.italic)) + 2 * kPrintCellPadY;
        for (int c = 1; c <= cols; ++c) {
            const Block b = anchorOf[at(r, c)];
            if (b.row != r || b.col != c || b.rowSpan != 1)
                continue;
            const auto [size, bold] = cellFont(r, c);
            const QFont font = measureFont(t.fontName, size, bold, t.italic);
            const double w = colX[c - 1 + b.colSpan] - colX[c - 1] - 2 * kPrintCellPadX;
            const QString text = cellOf(r, c).text;
            if (w <= 0 || text.isEmpty())
                continue;
            content = std::max(content, double(wrapText(text, font, w).size()) * lineHeight(font) + 2 * kPrintCellPadY);
        }
        rowH[r] = std::max(content, minH);
    }

    auto drawCellText = [&](const QRectF &rect, const QString &text, int align, std::pair<double, bool> sizeBold) {
        const auto [size, bold] = sizeBold;
        const QFont font = measureFont(t.fontName, size, bold, t.italic);
        const double lh = lineHeight(font);
        const double innerW = rect.width() - 2 * kPrintCellPadX;
        const double innerH = rect.height() - 2 * kPrintCellPadY;
        if (text.isEmpty() || innerW <= 0 || innerH < lh / 2)
            return; // a hairline row or a zero-width column shows no text
        const QStringList lines = wrapText(text, font, innerW);
        const Qt::Alignment qa = printAlignToQt(align);
        const double total = double(lines.size()) * lh;
        double ly = rect.top() + kPrintCellPadY;
        if (total <= innerH && (qa & Qt::AlignBottom))
            ly = rect.bottom() - kPrintCellPadY - total;
        else if (total <= innerH && (qa & Qt::AlignVCenter))
            ly = rect.top() + (rect.height() - total) / 2;
        const int hAlign = (qa & Qt::AlignRight) ? AlignRightTop : (qa & Qt::AlignHCenter) ? AlignCenterTop : AlignLeftTop;
        for (int i = 0; i < lines.size(); ++i) {
            const double top = ly + i * lh;
            if (i > 0 && top + lh / 2 > rect.bottom())
                break; // a fixed row cuts what does not fit
            addOp(textOp(QRectF(rect.left() + kPrintCellPadX, top, innerW, lh), lines.at(i), t.fontName, size, bold,
                         t.italic, hAlign, t.color));
        }
    };

    bool fire = bool(onAfterTableCell);
    // Draws rows first..last, all on the current page from y on.
    auto drawSegment = [&](int first, int last, double y) {
        QList<double> rowY(rows + 2, y);
        for (int r = first; r <= last; ++r)
            rowY[r + 1] = rowY[r] + rowH[r];
        for (int r = first; r <= last; ++r)
            for (int c = 1; c <= cols; ++c) {
                const Block b = anchorOf[at(r, c)];
                // A block is drawn at its anchor, or at the top of a page it runs onto.
                if (b.col != c || (b.row != r && r != first))
                    continue;
                const int blockLast = std::min(b.row + b.rowSpan - 1, last);
                const QRectF rect(colX[c - 1], rowY[r], colX[c - 1 + b.colSpan] - colX[c - 1],
                                  rowY[blockLast + 1] - rowY[r]);
                const QString text = cellOf(b.row, b.col).text;
                if (border == TableBorderAll && rect.width() >= 1) {
                    PrintOp box;
                    box.kind = PrintOp::Rect;
                    box.rect = rect;
                    box.penWidth = kPrintTableLine;
                    addOp(box);
                }
                drawCellText(rect, text, cellAlign(b.row, b.col), cellFont(b.row, b.col));
                if (fire) {
                    PrintCellEvent ev{b.row, b.col, rect, text, rows, cols};
                    fire = onAfterTableCell(ev);
                }
            }
        return rowY[last + 1];
    };

    double y = CurrentY;
    int first = 1;
    while (first <= rows) {
        int last = first - 1;
        double bottom = y;
        while (last < rows && (m_inPageHook || bottom + rowH[last + 1] <= bodyBottom() + 0.5))
            bottom += rowH[++last];
        if (last < first) {
            if (y > m_pageContentTop + 0.5) {
                // Not one row fits below what stands here: the table goes on on the next page.
                NewPage();
                y = CurrentY;
                continue;
            }
            last = first; // a row taller than the page stands alone on it
        }
        y = drawSegment(first, last, y);
        first = last + 1;
        if (first <= rows) {
            NewPage();
            y = CurrentY;
        }
    }
    CurrentY = y;
    CurrentX = MarginLeft;
}
