/*
 * Checks print layout and its output in two stages. Documents are built between StartDoc and
 * EndDoc, and the layout tests then read the recorded ops of each page, whose positions are in
 * twips (1440 an inch). The rendering tests pass a finished document on to the PDF or image
 * renderer and inspect the file or the pixels. Hooks have to be set before StartDoc where page 1
 * matters, since starting the document already fires the page hook.
 */
#include "platform/printdoc.h"
#include "platform/printrender.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Texts of a page in the order they were laid out.
QStringList pageTexts(const PrintDoc &doc, int page)
{
    QStringList out;
    for (const PrintOp &op : doc.pages().at(page).ops)
        if (op.kind == PrintOp::Text)
            out.append(op.text);
    return out;
}

// Returns the first exact match, or null if the page lacks the text. The pointer refers to an op
// inside the document, so use it only while the document lives and its pages stay unchanged.
const PrintOp *findText(const PrintDoc &doc, int page, const QString &text)
{
    for (const PrintOp &op : doc.pages().at(page).ops)
        if (op.kind == PrintOp::Text && op.text == text)
            return &op;
    return nullptr;
}

// A table of `rows` fixed-height rows of two columns, row r holding "r<r>".
void addRowTable(PrintDoc &doc, int rows, double height)
{
    doc.StartTable();
    doc.AddTable(QStringLiteral("^+2000|<+3000"));
    // Row 0 and column 0 address the table as a whole; real cells count from 1.
    doc.TableCell(TableSetting::Rows, 0, 0, rows);
    doc.TableCell(TableSetting::RowHeight, 0, 0, height);
    for (int r = 1; r <= rows; ++r)
        doc.TableCell(TableSetting::Text, r, 1, QStringLiteral("r%1").arg(r));
    doc.EndTable();
}

// Page count and the page boxes (points, "w x h") of a PDF file written by the renderer.
struct PdfPages {
    int count = 0;
    QStringList boxes;
};

PdfPages readPdfPages(const QString &path)
{
    QFile f(path);
    // ASSERT_TRUE cannot be used here because it needs a function returning void. After a failed
    // open the text is empty, so the caller sees zero pages and no boxes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    PdfPages pages;
    // The class [^s] leaves out the page tree node: "/Type /Pages" does not count, "/Type /Page"
    // followed by a line break does. This works only while the page dictionaries are stored
    // uncompressed in the file.
    pages.count = int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)\\s*\\]"));
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Rounding to whole points lets a box side such as 841.89 compare equal to the expected
        // 842.
        pages.boxes.append(QStringLiteral("%1x%2").arg(std::lround(m.captured(1).toDouble()))
                               .arg(std::lround(m.captured(2).toDouble())));
    }
    return pages;
}

} // namespace

TEST(PrintDoc, FontNamesMapToInstalledFamiliesAndTextIsMeasuredInTwips)
{
    for (const QString name : {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("隶书"), QStringLiteral("楷体")}) {
        const QStringList families = printFontFamilies(name);
        ASSERT_FALSE(families.isEmpty());
        EXPECT_TRUE(QFontDatabase::hasFamily(families.first())) << qPrintable(name);
        const QFont font = printFontTwips(name, 10, false, false);
        // QFontInfo tells which family Qt really picked, so a silent substitution by another font
        // would show up here.
        EXPECT_EQ(QFontInfo(font).family(), families.first()) << qPrintable(name);
    }
    EXPECT_NE(printFontFamilies(QStringLiteral("宋体")).first(), printFontFamilies(QStringLiteral("黑体")).first());

    // A Chinese character is one em wide: 10 pt = 200 twips, whatever the screen.
    PrintDoc doc;
    doc.FontSize = 10;
    // Three characters of 10 pt at 20 twips a point: 3 * 200 = 600.
    EXPECT_NEAR(doc.TextWidth(QStringLiteral("运动会")), 600, 1);
    doc.FontSize = 20;
    EXPECT_NEAR(doc.TextWidth(QStringLiteral("运动会")), 1200, 2);
    // Two lines of 20 pt text need more than 2 * 400 twips, because a line is higher than the em;
    // a line break that was ignored would fail this.
    EXPECT_GT(doc.TextHeight(QStringLiteral("一\n二")), 2 * 400);
}

TEST(PrintDoc, PaperSizesAndOrientation)
{
    PrintDoc doc;
    // Portrait sizes in twips: A4 is 210 mm wide, and 210 / 25.4 * 1440 = 11905.5. The B sizes are
    // the JIS ones, B4 being 257 mm wide, or 14570 twips.
    struct Case { int paper; double w, h; } cases[] = {
        {PaperA3, 16838, 23811}, {PaperA4, 11906, 16838}, {PaperA5, 8391, 11906},
        {PaperB4, 14570, 20636}, {PaperB5, 10318, 14570}};
    for (const Case &c : cases) {
        doc.setPaperSize(c.paper);
        // The document is shared by the cases, and the previous one left it in landscape.
        doc.setOrientation(OrientPortrait);
        EXPECT_NEAR(doc.PageWidth(), c.w, 1) << c.paper;
        EXPECT_NEAR(doc.PageHeight(), c.h, 1) << c.paper;
        doc.setOrientation(OrientLandscape);
        EXPECT_NEAR(doc.PageWidth(), c.h, 1) << c.paper;
        EXPECT_NEAR(doc.PageHeight(), c.w, 1) << c.paper;
    }
}

TEST(PrintDoc, TableRowsBreakAcrossPagesBelowWhatThePageStartPrinted)
{
    PrintDoc doc;
    doc.MarginTop = doc.MarginBottom = 1000;
    QStringList events;
    doc.onNewPage = [&] {
        events.append(QStringLiteral("page %1").arg(doc.CurrentPage()));
        doc.Paragraph(QStringLiteral("页眉%1").arg(doc.CurrentPage()));
    };
    doc.onAfterTableCell = [&](const PrintCellEvent &cell) {
        // Only column 1 is logged, so each row adds one event and the indexes below can be worked
        // out from the row number.
        if (cell.col == 1)
            events.append(QStringLiteral("cell %1").arg(cell.row));
        return true;
    };
    doc.StartDoc();
    // Page 1 has started and its hook has printed a paragraph, so this is already one line below
    // the top margin.
    const double top = doc.CurrentY;
    addRowTable(doc, 80, 400);
    doc.EndDoc();

    // Room for (16838 - 2000 - one paragraph line) / 400 rows per page.
    const double line = doc.TextHeight(QStringLiteral("页"));
    // With a line of 300 twips, for example, 14538 / 400 gives 36 whole rows a page, and 80 rows
    // need (80 + 35) / 36 = 3 pages.
    const int perPage = int((16838 - 2000 - line) / 400);
    ASSERT_EQ(doc.pages().size(), (80 + perPage - 1) / perPage);
    EXPECT_DOUBLE_EQ(top, 1000 + line);
    for (int p = 0; p < doc.pages().size(); ++p) {
        const QStringList texts = pageTexts(doc, p);
        EXPECT_EQ(texts.first(), QStringLiteral("页眉%1").arg(p + 1));
        EXPECT_EQ(texts.at(1), QStringLiteral("r%1").arg(p * perPage + 1));
        // The first row stands right below the hook's line.
        const PrintOp *first = findText(doc, p, texts.at(1));
        EXPECT_GT(first->rect.top(), 1000 + line);
        EXPECT_LT(first->rect.top(), 1000 + line + 400);
    }
    // Page starts come before the cells that go on that page.
    EXPECT_EQ(events.at(0), QStringLiteral("page 1"));
    EXPECT_EQ(events.at(1), QStringLiteral("cell 1"));
    // Index 0 is the first page start and the next perPage entries are its rows, so with 36 rows
    // page 2 is logged at index 37 and row 37 right after it.
    EXPECT_EQ(events.at(perPage + 1), QStringLiteral("page 2"));
    EXPECT_EQ(events.at(perPage + 2), QStringLiteral("cell %1").arg(perPage + 1));
    // The cursor ends below the rows of the last page: with 36 a page, 80 - 36 * 2 = 8 rows, or
    // 3200 twips below the hook's line.
    EXPECT_NEAR(doc.CurrentY, 1000 + line + (80 - perPage * (doc.pages().size() - 1)) * 400, 0.01);
}

TEST(PrintDoc, AfterCellHookGetsRectanglesAndMayStopFiring)
{
    PrintDoc doc;
    QList<PrintCellEvent> cells;
    doc.onAfterTableCell = [&](const PrintCellEvent &cell) {
        cells.append(cell);
        return cell.row < 2; // stop at the first cell of row 2
    };
    doc.StartDoc();
    doc.StartTable();
    // The number after each plus sign is the column width in twips, which the cell rectangles
    // below are worked out from.
    doc.AddTable(QStringLiteral("^+1000|<+2000|>+500"));
    doc.TableCell(TableSetting::Rows, 0, 0, 3);
    doc.TableCell(TableSetting::RowHeight, 0, 0, 300);
    doc.TableCell(TableSetting::ColSpan, 1, 1, 2);
    doc.TableCell(TableSetting::Text, 1, 1, QStringLiteral("标题"));
    doc.EndTable();
    ASSERT_EQ(cells.size(), 3); // (1,1) spanning two columns, (1,3), then (2,1) says stop
    // The table starts at the 1440 margins, and the spanning cell is as wide as columns 1 and 2
    // together: 1000 + 2000.
    EXPECT_EQ(cells.at(0).rect, QRectF(1440, 1440, 3000, 300));
    EXPECT_EQ(cells.at(0).text, QStringLiteral("标题"));
    // The cell after the span keeps its own column number 3; the covered column 2 fires no event.
    EXPECT_EQ(cells.at(1).col, 3);
    // Row 2 starts one row height lower, at 1440 + 300.
    EXPECT_EQ(cells.at(2).rect, QRectF(1440, 1740, 1000, 300));
    EXPECT_EQ(cells.at(2).rows, 3);

    // The next table is heard again from its first cell.
    cells.clear();
    addRowTable(doc, 1, 300);
    // One row of two columns gives two events. Returning false silenced only the table it was
    // returned for.
    EXPECT_EQ(cells.size(), 2);
    doc.EndDoc();
}

TEST(PrintDoc, RowSpanRunningOntoTheNextPageIsDrawnThereAgain)
{
    PrintDoc doc;
    doc.MarginTop = doc.MarginBottom = 1440;
    doc.StartDoc();
    doc.StartTable();
    doc.AddTable(QStringLiteral("<+2000|<+2000"));
    // 50 rows of 400 twips make 20000, but the page has room for 16838 - 2880 = 13958, so 34 rows
    // fit on page 1 and 16 go on to page 2, with the span crossing the break.
    doc.TableCell(TableSetting::Rows, 0, 0, 50);
    doc.TableCell(TableSetting::RowHeight, 0, 0, 400);
    doc.TableCell(TableSetting::Text, 1, 1, QStringLiteral("一队"));
    doc.TableCell(TableSetting::RowSpan, 1, 1, 50);
    doc.EndTable();
    doc.EndDoc();
    ASSERT_EQ(doc.pages().size(), 2);
    EXPECT_TRUE(findText(doc, 0, QStringLiteral("一队")));
    EXPECT_TRUE(findText(doc, 1, QStringLiteral("一队")));
}

TEST(PrintDoc, HeaderFooterWithPageNumbersAndBorderRules)
{
    PrintDoc doc;
    // Bars separate the left, middle and right parts. The middle one is empty here and leaves no
    // text op, which is why page 2 below lists just four texts.
    doc.Header = QStringLiteral("运动会||标题");
    doc.Footer = QStringLiteral("系统||— %d —");
    doc.PageBorder = 3;
    doc.StartDoc();
    doc.NewPage();
    doc.EndDoc();
    ASSERT_EQ(doc.pages().size(), 2);
    EXPECT_EQ(pageTexts(doc, 1), (QStringList{QStringLiteral("运动会"), QStringLiteral("标题"), QStringLiteral("系统"),
                                              QStringLiteral("— 2 —")}));
    const PrintOp *header = findText(doc, 0, QStringLiteral("运动会"));
    EXPECT_LT(header->rect.bottom(), doc.MarginTop);
    EXPECT_EQ(findText(doc, 0, QStringLiteral("标题"))->align, AlignRightTop);
    EXPECT_GT(findText(doc, 0, QStringLiteral("— 1 —"))->rect.top(), doc.PageHeight() - doc.MarginBottom);
    int rules = 0;
    // Adding the comparison result counts 1 for each line op; border 3 is expected to give two of
    // them.
    for (const PrintOp &op : doc.pages().at(0).ops)
        rules += op.kind == PrintOp::Line;
    EXPECT_EQ(rules, 2);
}

TEST(PrintDoc, ParagraphsWrapBetweenTheMarginsAndBreakPages)
{
    PrintDoc doc;
    doc.setPaperSize(PaperA5);
    doc.StartDoc();
    const QString longText(1000, QChar(0x4E2D)); // 1000 × "中"
    doc.Paragraph(longText);
    doc.EndDoc();
    // With side margins of 1440 this is 8391 - 2880 = 5511 twips, so 26 characters of 210 fit on a
    // line and 1000 characters take 39 lines.
    const double width = doc.PageWidth() - doc.MarginLeft - doc.MarginRight;
    int chars = 0;
    for (int p = 0; p < doc.pages().size(); ++p)
        for (const PrintOp &op : doc.pages().at(p).ops) {
            chars += int(op.text.size());
            EXPECT_LE(op.text.size() * 210, width + 1); // 10.5 pt characters
            EXPECT_LE(op.rect.bottom(), doc.PageHeight() - doc.MarginBottom + 0.5);
        }
    // The sum over both pages shows that no character is lost or printed twice at a line or page
    // break.
    EXPECT_EQ(chars, 1000);
    EXPECT_EQ(doc.pages().size(), 2);
}

TEST(PrintRender, PdfPagesHaveThePaperSizeInBothOrientations)
{
    QTemporaryDir dir;
    struct Case { int paper; int w, h; } cases[] = {
        {PaperA3, 842, 1191}, {PaperA4, 595, 842}, {PaperA5, 420, 595}, {PaperB4, 729, 1032}, {PaperB5, 516, 729}};
    for (const Case &c : cases)
        for (int orientation : {OrientPortrait, OrientLandscape}) {
            PrintDoc doc;
            doc.setPaperSize(c.paper);
            doc.setOrientation(orientation);
            doc.StartDoc();
            doc.Paragraph(QStringLiteral("第一页"));
            doc.NewPage();
            doc.Paragraph(QStringLiteral("第二页"));
            doc.EndDoc();
            const QString path = dir.filePath(QStringLiteral("p%1-%2.pdf").arg(c.paper).arg(orientation));
            QString error;
            ASSERT_TRUE(printDocToPdf(doc, path, &error)) << qPrintable(error);
            const PdfPages pages = readPdfPages(path);
            EXPECT_EQ(pages.count, 2) << c.paper << " " << orientation;
            const QString box = orientation == OrientPortrait ? QStringLiteral("%1x%2").arg(c.w).arg(c.h)
                                                              : QStringLiteral("%1x%2").arg(c.h).arg(c.w);
            // Both pages have to carry the box, so a size or orientation applied to the first page
            // alone would fail.
            EXPECT_EQ(pages.boxes, QStringList({box, box})) << c.paper << " " << orientation;
        }
}

TEST(PrintRender, PageImageShowsChineseTextWhereItWasLaidOut)
{
    PrintDoc doc;
    doc.FontSize = 20;
    doc.StartDoc();
    doc.Paragraph(QStringLiteral("田径运动会成绩公告"));
    doc.EndDoc();
    const QImage image = printPageImage(doc, 0, 96);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(image.save(png));
    // The pixels are checked after a round trip through the PNG file, so saving and loading are
    // covered too.
    const QImage back(png);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(794, 1123)); // A4 at 96 dpi

    const PrintOp &text = doc.pages().at(0).ops.at(0);
    // Pixels per twip at 96 dpi, which is 1 / 15: the nine 400-twip characters span about 240
    // pixels.
    const double s = 96.0 / 1440;
    // Counts pixels darker than mid grey, which leaves out the pale edges of smoothed glyphs. The
    // area has to lie inside the image.
    auto darkPixels = [&back](const QRect &area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += qGray(back.pixel(x, y)) < 128;
        return n;
    };
    const QRect textArea(int(text.rect.left() * s), int(text.rect.top() * s), int(doc.TextWidth(text.text) * s),
                         int(text.rect.height() * s));
    EXPECT_GT(darkPixels(textArea), 150); // nine characters of ink
    // Blank strips below and to the right show that the ink also ends where the layout says, not
    // just that there is some.
    EXPECT_EQ(darkPixels(textArea.translated(0, textArea.height() + 10)), 0);
    EXPECT_EQ(darkPixels(QRect(textArea.right() + 5, textArea.top(), 100, textArea.height())), 0);
}

TEST(PrintRender, TextsAtAPointFramesAndPicturesLandWhereTheyWereDrawn)
{
    PrintDoc doc;
    doc.StartDoc();
    doc.CurrentX = 1440;
    doc.CurrentY = 2880;
    doc.Text(QStringLiteral("号码"));
    // Text moves CurrentX to the end of what it printed, so a following call would continue on the
    // same line.
    EXPECT_NEAR(doc.CurrentX, 1440 + doc.TextWidth(QStringLiteral("号码")), 0.01);
    doc.FillStyle = PrintFillStyle::Solid;
    doc.FillColor = QColor(0, 0, 255);
    doc.DrawRectangle(1440, 4320, 2880, 5760);
    // Fill and pen settings stay in force until changed, so the blue fill has to be switched off
    // before the second frame.
    doc.FillStyle = PrintFillStyle::Transparent;
    doc.PenStyle = PrintPenStyle::Dot;
    doc.PenWidth = 30;
    doc.DrawRectangle(4320, 4320, 5760, 5760);
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    doc.DrawPicture(red, 1440, 7200, 1440, 1440);
    doc.EndDoc();

    const QImage image = printPageImage(doc, 0, 144); // 10 twips a pixel
    // Pixel 216 is 2160 twips, halfway between 1440 and 2880, and 504 is 5040, halfway between
    // 4320 and 5760.
    EXPECT_EQ(image.pixelColor(216, 504), QColor(0, 0, 255));  // inside the filled frame
    EXPECT_EQ(image.pixelColor(504, 504), QColor(Qt::white));  // inside the unfilled one
    int inked = 0;
    // Walks along the top edge from 4320 to 5760 twips, 145 pixels in all. A solid pen would ink
    // every one and break the upper limit of 130.
    for (int x = 432; x <= 576; ++x)
        inked += qGray(image.pixel(x, 432)) < 128;
    EXPECT_GT(inked, 20);   // the dotted edge has ink ...
    EXPECT_LT(inked, 130);  // ... and gaps
    // 7920 twips down is the middle of the picture, which starts at 7200 and is 1440 high, so the
    // 10 x 10 image must have been scaled up to reach here.
    EXPECT_EQ(image.pixelColor(216, 792), QColor(Qt::red));
}
