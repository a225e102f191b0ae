#include "platform/excelsheetreader.h"
#include "support/biffparts.h"
#include "support/sourcetree.h"
#include "support/xlsxfixture.h"
#include "support/xlsxparts.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The workbook the .xls case was converted from (see cases/excelsheetreader/README.md): every
// kind of cell a unit's entry sheet may hold, and a formula, on two sheets.
void writeReaderSample(const QString &path, bool inlineStrings = false)
{
    XlsxFixture book(path, inlineStrings);
    book.sheet(QStringLiteral("报名表"))
        .text(1, 1, QStringLiteral("单位"))
        .text(1, 2, QStringLiteral("一  班"))
        .richText(2, 1, {QStringLiteral("张"), QStringLiteral("三"), QStringLiteral("丰")})
        .number(2, 2, 12)
        .number(2, 3, 1.5)
        .date(2, 4, QDateTime(QDate(2008, 5, 17), QTime(0, 0)))
        .date(2, 5, QDateTime(QDate(2009, 1, 2), QTime(0, 0)), "yyyy\"年\"m\"月\"d\"日\"")
        .date(2, 6, QDateTime(QDate(2010, 3, 4), QTime(5, 6, 7)), "yyyy-mm-dd hh:mm:ss")
        .formula(3, 2, QStringLiteral("=B2*2"), 24)
        .text(4, 1, QStringLiteral("√"))
        .text(4, 8, QStringLiteral("备注"));
    book.sheet(QStringLiteral("第二页")).text(1, 1, QStringLiteral("二"));
    ASSERT_TRUE(book.save());
}

// The sample's cells as every reader must give them, whatever the file's format.
void expectSampleCells(const ExcelWorkbook &book)
{
    ASSERT_EQ(book.sheets.size(), 2);
    const ExcelSheet &sheet = book.sheets[0];
    EXPECT_EQ(sheet.name, QStringLiteral("报名表"));
    EXPECT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.columnCount(), 8);
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("单位"));
    EXPECT_EQ(sheet.cell(1, 1).kind, ExcelCellKind::Text);
    EXPECT_EQ(sheet.text(1, 2), QStringLiteral("一  班"));
    EXPECT_EQ(sheet.text(2, 1), QStringLiteral("张三丰")); // the runs of rich text joined
    EXPECT_EQ(sheet.cell(2, 2).kind, ExcelCellKind::Number);
    EXPECT_EQ(sheet.text(2, 2), QStringLiteral("12"));
    EXPECT_EQ(sheet.cell(2, 3).number, 1.5);
    EXPECT_EQ(sheet.text(2, 3), QStringLiteral("1.5"));
    EXPECT_EQ(sheet.cell(2, 4).kind, ExcelCellKind::Date);
    EXPECT_EQ(sheet.cell(2, 4).date, QDateTime(QDate(2008, 5, 17), QTime(0, 0)));
    EXPECT_EQ(sheet.text(2, 4), QStringLiteral("2008-05-17"));
    EXPECT_EQ(sheet.cell(2, 5).kind, ExcelCellKind::Date); // a custom Chinese date format
    EXPECT_EQ(sheet.text(2, 5), QStringLiteral("2009-01-02"));
    EXPECT_EQ(sheet.cell(2, 6).date, QDateTime(QDate(2010, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(sheet.text(2, 6), QStringLiteral("2010-03-04 05:06:07"));
    // A formula is reported as one, with the value the file says it last had.
    EXPECT_EQ(sheet.cell(3, 2).kind, ExcelCellKind::Formula);
    EXPECT_EQ(sheet.text(3, 2), QStringLiteral("24"));
    EXPECT_EQ(sheet.text(4, 1), QStringLiteral("√"));
    EXPECT_EQ(sheet.text(4, 8), QStringLiteral("备注"));
    // Empty cells, inside and outside what the sheet holds.
    for (const auto &[row, column] : {std::pair{3, 1}, {2, 7}, {4, 2}, {5, 1}, {1, 9}, {0, 0}, {-1, 3}}) {
        EXPECT_EQ(sheet.cell(row, column).kind, ExcelCellKind::Empty) << row << "," << column;
        EXPECT_EQ(sheet.text(row, column), QString()) << row << "," << column;
    }
    EXPECT_EQ(book.sheets[1].name, QStringLiteral("第二页"));
    EXPECT_EQ(book.sheets[1].text(1, 1), QStringLiteral("二"));
}

class ExcelSheetReaderTest : public testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Reads the file, expecting a failure whose message holds every fragment; the folder
    // must hold nothing new afterwards (nothing is unpacked to disk).
    void expectRefused(const QString &file, const QStringList &fragments)
    {
        const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QString error;
        const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(file, &error);
        EXPECT_FALSE(book.has_value()) << qPrintable(file);
        for (const QString &fragment : fragments)
            EXPECT_TRUE(error.contains(fragment)) << qPrintable(error) << " lacks " << qPrintable(fragment);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ExcelSheetReaderTest, ReadsSharedAndInlineStringsNumbersAndDates)
{
    for (const bool inlineStrings : {false, true}) {
        const QString file = path(inlineStrings ? QStringLiteral("inline.xlsx") : QStringLiteral("shared.xlsx"));
        writeReaderSample(file, inlineStrings);
        // Make sure the two files really store their texts the two ways.
        const QByteArray sheetXml = xlsxPart(readXlsxParts(file), QStringLiteral("xl/worksheets/sheet1.xml"));
        EXPECT_EQ(sheetXml.contains("t=\"inlineStr\""), inlineStrings);
        QString error;
        const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(file, &error);
        ASSERT_TRUE(book.has_value()) << qPrintable(error);
        expectSampleCells(*book);
    }
}

TEST_F(ExcelSheetReaderTest, ReadsTheXlsCopyOfTheSampleAlike)
{
    QString error;
    const std::optional<ExcelWorkbook> book =
        ExcelSheetReader::read(sourceTreePath(QStringLiteral("tests/platform/cases/excelsheetreader/sample.xls")), &error);
    ASSERT_TRUE(book.has_value()) << qPrintable(error);
    expectSampleCells(*book);
}

TEST_F(ExcelSheetReaderTest, TellsTheFormatByContentNotByName)
{
    writeReaderSample(path(QStringLiteral("renamed.xls")));
    ASSERT_TRUE(QFile::copy(sourceTreePath(QStringLiteral("tests/platform/cases/excelsheetreader/sample.xls")),
                            path(QStringLiteral("renamed.xlsx"))));
    for (const QString &name : {QStringLiteral("renamed.xls"), QStringLiteral("renamed.xlsx")}) {
        QString error;
        const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(path(name), &error);
        ASSERT_TRUE(book.has_value()) << qPrintable(error);
        expectSampleCells(*book);
    }
}

TEST_F(ExcelSheetReaderTest, DatesFollowTheWorkbooksDateSystem)
{
    // One day serial under a date format: 39585 is 2008-05-17 counted from 1900 and
    // 2012-05-18 counted from 1904.
    struct Case {
        double serial;
        bool date1904;
        QString text;
    } cases[] = {
        {39585, false, QStringLiteral("2008-05-17")},
        {39585, true, QStringLiteral("2012-05-18")},
        {39585.5, false, QStringLiteral("2008-05-17 12:00:00")},
        {1, false, QStringLiteral("1900-01-01")},
        {61, false, QStringLiteral("1900-03-01")},
        {0, true, QStringLiteral("1904-01-01")},
        {0.25, false, QStringLiteral("06:00:00")},
    };
    for (const Case &c : cases) {
        const QString file = path(QStringLiteral("dates.xlsx"));
        {
            XlsxFixture book(file);
            book.sheet(QStringLiteral("S")).number(1, 1, c.serial, "yyyy-mm-dd").number(1, 2, c.serial, "0.00");
            ASSERT_TRUE(book.save());
        }
        if (c.date1904)
            ASSERT_TRUE(setXlsxDate1904(file));
        QString error;
        const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(file, &error);
        ASSERT_TRUE(book.has_value()) << qPrintable(error);
        const ExcelSheet &sheet = book->sheets.at(0);
        EXPECT_EQ(sheet.cell(1, 1).kind, ExcelCellKind::Date) << c.serial;
        EXPECT_EQ(sheet.text(1, 1), c.text) << c.serial << " 1904: " << c.date1904;
        EXPECT_EQ(sheet.cell(1, 1).number, c.serial);
        // The same number under a plain number format stays a number.
        EXPECT_EQ(sheet.cell(1, 2).kind, ExcelCellKind::Number);
        EXPECT_EQ(sheet.cell(1, 2).number, c.serial);
    }
}

TEST_F(ExcelSheetReaderTest, AFormulaIsReportedAsAFormulaNotAsItsValue)
{
    const QString file = path(QStringLiteral("formula.xlsx"));
    {
        XlsxFixture book(file);
        book.sheet(QStringLiteral("S")).number(1, 1, 12).formula(1, 2, QStringLiteral("=A1*2"), 24).boolean(1, 3, true);
        ASSERT_TRUE(book.save());
    }
    QString error;
    const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(file, &error);
    ASSERT_TRUE(book.has_value()) << qPrintable(error);
    const ExcelCell &cell = book->sheets.at(0).cell(1, 2);
    EXPECT_EQ(cell.kind, ExcelCellKind::Formula);
    EXPECT_EQ(cell.formula, QStringLiteral("A1*2"));
    EXPECT_EQ(cell.text, QStringLiteral("24"));
    EXPECT_EQ(book->sheets.at(0).cell(1, 3).kind, ExcelCellKind::Boolean);
    EXPECT_EQ(book->sheets.at(0).text(1, 3), QStringLiteral("TRUE"));
}

TEST_F(ExcelSheetReaderTest, SheetsComeInWorkbookOrderThroughTheirRelationships)
{
    // The sheets' parts are named against their order, and one target climbs out of its
    // folder and back in: only the relationships say which part is which sheet.
    const QByteArray ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    XlsxPartList parts = minimalXlsxParts(
        sheetXmlWith("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>第一</t></is></c></row>"), {}, {},
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + ns + "\"><sheets>"
        "<sheet name=\"甲\" sheetId=\"2\" r:id=\"rId1\"/><sheet name=\"乙\" sheetId=\"1\" r:id=\"rId9\"/>"
        "</sheets></workbook>");
    parts = withXlsxPart(parts, QStringLiteral("xl/_rels/workbook.xml.rels"),
                         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId9\" Type=\"" + ns + "/worksheet\" Target=\"/xl/worksheets/sheet0.xml\"/>"
                         "<Relationship Id=\"rId1\" Type=\"" + ns + "/worksheet\" Target=\"../xl/./worksheets/sheet1.xml\"/>"
                         "</Relationships>");
    parts.append({QStringLiteral("xl/worksheets/sheet0.xml"),
                  sheetXmlWith("<row><c t=\"inlineStr\"><is><t>第二</t></is></c><c><v>7</v></c></row>")});
    const QString file = path(QStringLiteral("order.xlsx"));
    ASSERT_TRUE(writeXlsxParts(file, parts));
    QString error;
    const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(file, &error);
    ASSERT_TRUE(book.has_value()) << qPrintable(error);
    ASSERT_EQ(book->sheets.size(), 2);
    EXPECT_EQ(book->sheets[0].name, QStringLiteral("甲"));
    EXPECT_EQ(book->sheets[0].text(1, 1), QStringLiteral("第一"));
    EXPECT_EQ(book->sheets[1].name, QStringLiteral("乙"));
    // Cells without a reference follow the one before them.
    EXPECT_EQ(book->sheets[1].text(1, 1), QStringLiteral("第二"));
    EXPECT_EQ(book->sheets[1].text(1, 2), QStringLiteral("7"));
}

TEST_F(ExcelSheetReaderTest, ReadsTheRarerFormsOfCells)
{
    // What other spreadsheet programs write: phonetic guides beside a text, escaped control
    // characters, error and ISO date cells, a custom date format over a shared style, and
    // a workbook counting from 1904.
    const QByteArray sheet = sheetXmlWith(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><r><t>张</t></r><r><t xml:space=\"preserve\"> 三</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>zhang</t></rPh></is></c>"
        "<c r=\"C1\" s=\"1\"><v>39585</v></c><c r=\"D1\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"E1\" t=\"str\"><v>甲_x000D_乙</v></c><c r=\"F1\" t=\"d\"><v>2008-05-17T00:00:00</v></c>"
        "<c r=\"G1\" s=\"2\"><v>39585.75</v></c><c r=\"H1\" s=\"7\"><v>3</v></c><c r=\"I1\" s=\"1\"/></row>");
    const QByteArray shared = "<sst><si><t>单位</t></si><si><r><t>备</t></r><r><rPr/><t>注</t></r></si></sst>";
    const QByteArray styles =
        "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"[$-804]yyyy&quot;年&quot;m&quot;月&quot;\"/>"
        "</numFmts><cellStyleXfs><xf numFmtId=\"22\"/></cellStyleXfs><cellXfs count=\"3\"><xf numFmtId=\"0\"/>"
        "<xf numFmtId=\"164\"><alignment/></xf><xf numFmtId=\"22\"/></cellXfs>"
        "<dxfs><dxf><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></dxf></dxfs></styleSheet>";
    const QByteArray workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><workbookPr date1904=\"true\"/>"
        "<sheets><sheet name=\"表\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QString file = path(QStringLiteral("rare.xlsx"));
    ASSERT_TRUE(writeXlsxParts(file, minimalXlsxParts(sheet, shared, styles, workbook)));
    QString error;
    const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(file, &error);
    ASSERT_TRUE(book.has_value()) << qPrintable(error);
    const ExcelSheet &s = book->sheets.at(0);
    EXPECT_EQ(s.text(1, 1), QStringLiteral("备注"));
    EXPECT_EQ(s.text(1, 2), QStringLiteral("张 三"));
    EXPECT_EQ(s.cell(1, 3).kind, ExcelCellKind::Date);
    EXPECT_EQ(s.text(1, 3), QStringLiteral("2012-05-18"));
    EXPECT_EQ(s.cell(1, 4).kind, ExcelCellKind::Error);
    EXPECT_EQ(s.text(1, 4), QStringLiteral("#N/A"));
    EXPECT_EQ(s.text(1, 5), QStringLiteral("甲\r乙"));
    EXPECT_EQ(s.cell(1, 6).kind, ExcelCellKind::Date);
    EXPECT_EQ(s.text(1, 6), QStringLiteral("2008-05-17"));
    EXPECT_EQ(s.text(1, 7), QStringLiteral("2012-05-18 18:00:00"));
    EXPECT_EQ(s.cell(1, 8).kind, ExcelCellKind::Number); // a style the workbook does not have
    EXPECT_EQ(s.cell(1, 9).kind, ExcelCellKind::Empty);  // formatted, but no value
    EXPECT_EQ(s.columnCount(), 8);
}

namespace {

// A Workbook stream of the records other programs write: a string table whose second string
// goes on, two bytes a character, in a CONTINUE record; a 1904 date system with a custom and
// a built-in date format; numbers packed in RK form; truth values, errors, formulas with text
// and number results; a chart inside the sheet and a chart sheet, both passed over.
QByteArray handMadeBiffStream()
{
    const auto bof = [](quint16 type) { return biffRecordOf(0x0809, biffLe16(0x0600) + biffLe16(type) + QByteArray(12, '\0')); };
    const QByteArray eof = biffRecordOf(0x000A, {});
    const auto xf = [](quint16 format) { return biffRecordOf(0x00E0, biffLe16(0) + biffLe16(format) + QByteArray(16, '\0')); };
    const auto cell = [](quint16 row, quint16 column, quint16 format) { return biffLe16(row) + biffLe16(column) + biffLe16(format); };
    const auto boundSheet = [](quint32 at, char type, const QString &name) {
        return biffRecordOf(0x0085, biffLe32(at) + QByteArray(1, '\0') + QByteArray(1, type) + QByteArray(1, char(name.size()))
                                        + biffCharsOf(name));
    };
    const QByteArray head = bof(0x0005) + biffRecordOf(0x0022, biffLe16(1))
                            + biffRecordOf(0x041E, biffLe16(164) + biffStringOf(QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")))
                            + xf(0) + xf(164) + xf(14);
    QByteArray wide;
    for (const QChar c : QStringLiteral("张三丰"))
        wide += biffLe16(c.unicode());
    const QByteArray strings =
        biffRecordOf(0x00FC, biffLe32(3) + biffLe32(2) + biffStringOf(QStringLiteral("单位")) + biffLe16(6) + QByteArray("\x00" "abc", 4))
        + biffRecordOf(0x003C, QByteArray(1, '\x01') + wide);
    const quint32 sheetAt = quint32(head.size() + boundSheet(0, 0, QStringLiteral("报名表")).size()
                                    + boundSheet(0, 2, QStringLiteral("图")).size() + strings.size() + eof.size());
    const QByteArray globals = head + boundSheet(sheetAt, 0, QStringLiteral("报名表")) + boundSheet(sheetAt, 2, QStringLiteral("图"))
                               + strings + eof;
    QByteArray number(8, '\0');
    const double days = 39585;
    memcpy(number.data(), &days, 8);
    QByteArray fortyEight(8, '\0');
    const double value = 48;
    memcpy(fortyEight.data(), &value, 8);
    const QByteArray formulaTail = biffLe16(0) + biffLe32(0) + biffLe16(0);
    const QByteArray sheet =
        bof(0x0010) + biffRecordOf(0x00FD, cell(0, 0, 0) + biffLe32(0)) + biffRecordOf(0x00FD, cell(0, 1, 0) + biffLe32(1))
        + biffRecordOf(0x00BD, biffLe16(1) + biffLe16(0) + biffLe16(0) + biffLe32((12 << 2) | 2) + biffLe16(0)
                                   + biffLe32((150 << 2) | 3) + biffLe16(1))
        + biffRecordOf(0x0203, cell(1, 2, 1) + number) + biffRecordOf(0x0203, cell(1, 3, 2) + number)
        + biffRecordOf(0x0205, cell(2, 0, 0) + QByteArray("\x01\x00", 2))
        + biffRecordOf(0x0205, cell(2, 1, 0) + QByteArray("\x2A\x01", 2))
        + biffRecordOf(0x0006, cell(2, 2, 0) + QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) + formulaTail)
        + biffRecordOf(0x0207, biffStringOf(QStringLiteral("甲乙")))
        + biffRecordOf(0x0006, cell(2, 3, 0) + fortyEight + formulaTail)
        + biffRecordOf(0x0204, cell(3, 0, 0) + biffStringOf(QStringLiteral("备注")))
        + bof(0x0020) + biffRecordOf(0x00FD, cell(9, 9, 0) + biffLe32(0)) + eof + eof;
    return globals + sheet;
}

} // namespace

TEST_F(ExcelSheetReaderTest, ReadsTheRecordsOfAnXlsWhereverItsStreamLies)
{
    for (const bool small : {false, true}) {
        const QString file = path(small ? QStringLiteral("small.xls") : QStringLiteral("large.xls"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(compoundFileWith(handMadeBiffStream(), small));
        out.close();
        QString error;
        const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(file, &error);
        ASSERT_TRUE(book.has_value()) << qPrintable(error);
        ASSERT_EQ(book->sheets.size(), 1); // the chart sheet holds no cells
        const ExcelSheet &s = book->sheets.at(0);
        EXPECT_EQ(s.name, QStringLiteral("报名表"));
        EXPECT_EQ(s.text(1, 1), QStringLiteral("单位"));
        EXPECT_EQ(s.text(1, 2), QStringLiteral("abc张三丰"));
        EXPECT_EQ(s.text(2, 1), QStringLiteral("12"));
        EXPECT_EQ(s.text(2, 2), QStringLiteral("1.5"));
        EXPECT_EQ(s.cell(2, 3).kind, ExcelCellKind::Date);
        EXPECT_EQ(s.text(2, 3), QStringLiteral("2012-05-18")); // counted from 1904
        EXPECT_EQ(s.text(2, 4), QStringLiteral("2012-05-18"));
        EXPECT_EQ(s.cell(3, 1).kind, ExcelCellKind::Boolean);
        EXPECT_EQ(s.text(3, 1), QStringLiteral("TRUE"));
        EXPECT_EQ(s.cell(3, 2).kind, ExcelCellKind::Error);
        EXPECT_EQ(s.text(3, 2), QStringLiteral("#N/A"));
        EXPECT_EQ(s.cell(3, 3).kind, ExcelCellKind::Formula);
        EXPECT_EQ(s.text(3, 3), QStringLiteral("甲乙"));
        EXPECT_EQ(s.cell(3, 4).kind, ExcelCellKind::Formula);
        EXPECT_EQ(s.text(3, 4), QStringLiteral("48"));
        EXPECT_EQ(s.text(4, 1), QStringLiteral("备注"));
        EXPECT_EQ(s.text(10, 10), QString()); // inside the embedded chart
        EXPECT_EQ(s.rowCount(), 4);
        EXPECT_EQ(s.columnCount(), 4);
    }
}

TEST_F(ExcelSheetReaderTest, CutsASheetAfterAColumn)
{
    ExcelSheet sheet;
    ExcelCell cell;
    cell.kind = ExcelCellKind::Text;
    cell.text = QStringLiteral("x");
    sheet.setCell(7, 2, cell);
    sheet.setCell(3, 9, cell);
    sheet.cutAfterColumn(8);
    EXPECT_EQ(sheet.rowCount(), 7);
    EXPECT_EQ(sheet.columnCount(), 2);
    EXPECT_EQ(sheet.text(3, 9), QString());
    EXPECT_EQ(excelColumnName(1), QStringLiteral("A"));
    EXPECT_EQ(excelColumnName(256), QStringLiteral("IV"));
    EXPECT_EQ(excelColumnName(257), QStringLiteral("IW"));
}

// --- Hostile and damaged files ----------------------------------------------------------------

namespace {

struct HostileCase {
    const char *name;
    // Writes the file to read into the folder and gives its path.
    std::function<QString(const QString &folder)> make;
    QStringList fragments; // what the message must say
};

QString writeParts(const QString &folder, const char *name, const XlsxPartList &parts)
{
    const QString file = folder + QLatin1Char('/') + QString::fromUtf8(name);
    return writeXlsxParts(file, parts) ? file : QString();
}

QString writeBytes(const QString &folder, const char *name, const QByteArray &bytes)
{
    const QString file = folder + QLatin1Char('/') + QString::fromUtf8(name);
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? file : QString();
}

// The .xls case with the bytes after the first occurrence of needle (offset bytes on) replaced.
QByteArray patchedSampleXls(const QByteArray &needle, qsizetype offset, const QByteArray &replacement)
{
    QFile in(sourceTreePath(QStringLiteral("tests/platform/cases/excelsheetreader/sample.xls")));
    in.open(QIODevice::ReadOnly);
    QByteArray bytes = in.readAll();
    if (!needle.isEmpty()) {
        const qsizetype at = bytes.indexOf(needle);
        if (at < 0)
            return {};
        bytes.replace(at + offset, replacement.size(), replacement);
    }
    return bytes;
}

QByteArray manyRows(int rows)
{
    QByteArray data;
    for (int r = 1; r <= rows; ++r)
        data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>1</v></c></row>";
    return sheetXmlWith(data);
}

// A sheet of 80 MB that deflates to some 80 KB: one cell's text of a single letter.
QByteArray bombSheet()
{
    return sheetXmlWith("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray(80 * 1024 * 1024, 'a')
                        + "</t></is></c></row>");
}

const QByteArray inlineCell = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row>";

const HostileCase hostileCases[] = {
    {"truncated_xlsx",
     [](const QString &folder) {
         const QString whole = folder + QStringLiteral("/whole.xlsx");
         writeReaderSample(whole);
         QFile in(whole);
         in.open(QIODevice::ReadOnly);
         const QByteArray bytes = in.readAll();
         in.close();
         QFile::remove(whole);
         return writeBytes(folder, "truncated.xlsx", bytes.left(bytes.size() / 2));
     },
     {QStringLiteral("“truncated.xlsx”"), QStringLiteral("已损坏")}},
    {"truncated_xls",
     [](const QString &folder) {
         QFile in(sourceTreePath(QStringLiteral("tests/platform/cases/excelsheetreader/sample.xls")));
         in.open(QIODevice::ReadOnly);
         return writeBytes(folder, "truncated.xls", in.readAll().left(3000));
     },
     {QStringLiteral("“truncated.xls”"), QStringLiteral("已损坏")}},
    {"xls_row_beyond_the_bound",
     [](const QString &folder) {
         // The first shared-string cell (record 0xFD) moved to row 20001.
         return writeBytes(folder, "rows.xls", patchedSampleXls(QByteArray("\xFD\x00\x0A\x00", 4), 4, QByteArray("\x20\x4E", 2)));
     },
     {QStringLiteral("“rows.xls”"), QStringLiteral("第 20001 行"), QStringLiteral("超过 10000 行")}},
    {"xls_shared_string_out_of_range",
     [](const QString &folder) {
         return writeBytes(folder, "sst.xls", patchedSampleXls(QByteArray("\xFD\x00\x0A\x00", 4), 10, QByteArray("\xFF\x7F", 2)));
     },
     {QStringLiteral("“sst.xls”"), QStringLiteral("工作表“报名表”第 1 行"), QStringLiteral("共享字符串")}},
    {"xls_of_excel_95",
     [](const QString &folder) {
         // The workbook's first record says BIFF5 rather than BIFF8.
         return writeBytes(folder, "old.xls", patchedSampleXls(QByteArray("\x09\x08\x10\x00\x00\x06\x05\x00", 8), 4, QByteArray("\x00\x05", 2)));
     },
     {QStringLiteral("“old.xls”"), QStringLiteral("Excel 95或更早版本")}},
    {"xls_with_a_password",
     [](const QString &folder) {
         // The code page record turned into the record that announces encryption.
         return writeBytes(folder, "locked.xls", patchedSampleXls(QByteArray("\x42\x00\x02\x00", 4), 0, QByteArray("\x2F\x00", 2)));
     },
     {QStringLiteral("“locked.xls”"), QStringLiteral("设有打开密码")}},
    {"xls_sector_chain_in_a_loop",
     [](const QString &folder) {
         // The directory's first sector made its own successor.
         QByteArray bytes = patchedSampleXls({}, 0, {});
         const quint32 fatSector = qFromLittleEndian<quint32>(bytes.constData() + 76);
         const quint32 directory = qFromLittleEndian<quint32>(bytes.constData() + 48);
         qToLittleEndian<quint32>(directory, bytes.data() + (fatSector + 1) * 512 + 4 * directory);
         return writeBytes(folder, "loop.xls", bytes);
     },
     {QStringLiteral("“loop.xls”"), QStringLiteral("已损坏"), QStringLiteral("扇区链有误")}},
    {"zip_bomb",
     [](const QString &folder) { return writeParts(folder, "bomb.xlsx", minimalXlsxParts(bombSheet())); },
     {QStringLiteral("“bomb.xlsx”"), QStringLiteral("“xl/worksheets/sheet1.xml”"), QStringLiteral("解压后超过 64 MB")}},
    {"doctype_with_entities",
     [](const QString &folder) {
         const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\">"
                                   "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                   "<sst><si><t>&c;</t></si></sst>";
         return writeParts(folder, "entities.xlsx",
                           minimalXlsxParts(sheetXmlWith("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"), laughs));
     },
     {QStringLiteral("“entities.xlsx”"), QStringLiteral("“xl/sharedStrings.xml”"), QStringLiteral("DOCTYPE")}},
    {"shared_string_out_of_range",
     [](const QString &folder) {
         return writeParts(folder, "sst.xlsx",
                           minimalXlsxParts(sheetXmlWith("<row r=\"3\"><c r=\"B3\" t=\"s\"><v>5</v></c></row>"),
                                            "<sst><si><t>一</t></si></sst>"));
     },
     {QStringLiteral("“sst.xlsx”"), QStringLiteral("工作表“Sheet1”第 3 行"), QStringLiteral("B3"),
      QStringLiteral("共享字符串")}},
    {"hundred_thousand_rows",
     [](const QString &folder) { return writeParts(folder, "rows.xlsx", minimalXlsxParts(manyRows(100000))); },
     {QStringLiteral("“rows.xlsx”"), QStringLiteral("工作表“Sheet1”第 10001 行"), QStringLiteral("超过 10000 行")}},
    {"beyond_column_iv",
     [](const QString &folder) {
         return writeParts(folder, "wide.xlsx",
                           minimalXlsxParts(sheetXmlWith("<row r=\"2\"><c r=\"IW2\"><v>1</v></c></row>")));
     },
     {QStringLiteral("“wide.xlsx”"), QStringLiteral("第 2 行"), QStringLiteral("IW2 超出第 IV 列")}},
    {"reference_out_of_range",
     [](const QString &folder) {
         return writeParts(folder, "ref.xlsx", minimalXlsxParts(sheetXmlWith("<row r=\"2\"><c r=\"A0\"><v>1</v></c></row>")));
     },
     {QStringLiteral("“ref.xlsx”"), QStringLiteral("“A0”无效")}},
    {"cell_too_long",
     [](const QString &folder) {
         const QByteArray text(ExcelSheetReader::MaxCellChars + 1, 'x');
         return writeParts(folder, "long.xlsx",
                           minimalXlsxParts(sheetXmlWith("<row r=\"4\"><c r=\"C4\" t=\"inlineStr\"><is><t>" + text +
                                                         "</t></is></c></row>")));
     },
     {QStringLiteral("“long.xlsx”"), QStringLiteral("第 4 行"), QStringLiteral("C4 的内容超过 32767 个字符")}},
    {"nested_too_deep",
     [](const QString &folder) {
         return writeParts(folder, "deep.xlsx",
                           minimalXlsxParts(sheetXmlWith(QByteArray("<x>").repeated(100) + QByteArray("</x>").repeated(100))));
     },
     {QStringLiteral("“deep.xlsx”"), QStringLiteral("嵌套超过 64 层")}},
    {"malformed_xml",
     [](const QString &folder) {
         return writeParts(folder, "malformed.xlsx", minimalXlsxParts(sheetXmlWith("<row r=\"1\"><c r=\"A1\"><v>1</c>")));
     },
     {QStringLiteral("“malformed.xlsx”"), QStringLiteral("“xl/worksheets/sheet1.xml”"), QStringLiteral("不是正确的XML")}},
    {"missing_sheet_part",
     [](const QString &folder) {
         XlsxPartList parts = minimalXlsxParts(sheetXmlWith(inlineCell));
         parts.removeIf([](const auto &part) { return part.first == QStringLiteral("xl/worksheets/sheet1.xml"); });
         return writeParts(folder, "nosheet.xlsx", parts);
     },
     {QStringLiteral("“nosheet.xlsx”"), QStringLiteral("缺少部分“xl/worksheets/sheet1.xml”")}},
    {"sheet_outside_the_package",
     [](const QString &folder) {
         const XlsxPartList parts = minimalXlsxParts(sheetXmlWith(inlineCell));
         QByteArray rels = xlsxPart(parts, QStringLiteral("xl/_rels/workbook.xml.rels"));
         rels.replace("worksheets/sheet1.xml", "../../worksheets/sheet1.xml");
         return writeParts(folder, "outside.xlsx", withXlsxPart(parts, QStringLiteral("xl/_rels/workbook.xml.rels"), rels));
     },
     {QStringLiteral("“outside.xlsx”"), QStringLiteral("指向文件以外")}},
    {"not_a_workbook",
     [](const QString &folder) { return writeBytes(folder, "notes_报名表.xls", "姓名,组别\n张三,高一组\n"); },
     {QStringLiteral("“notes_报名表.xls”"), QStringLiteral("不是Excel工作簿")}},
    {"file_too_large",
     [](const QString &folder) {
         const QString file = writeBytes(folder, "large.xlsx", "PK\x03\x04");
         QFile(file).resize(ExcelSheetReader::MaxFileBytes + 1);
         return file;
     },
     {QStringLiteral("“large.xlsx”"), QStringLiteral("超过 16 MB")}},
};

class ExcelSheetReaderHostile : public ExcelSheetReaderTest, public testing::WithParamInterface<HostileCase> {};

} // namespace

TEST_P(ExcelSheetReaderHostile, StopsWithAMessageNamingTheFile)
{
    const QString file = GetParam().make(m_dir.path());
    ASSERT_FALSE(file.isEmpty());
    expectRefused(file, GetParam().fragments);
}

INSTANTIATE_TEST_SUITE_P(Files, ExcelSheetReaderHostile, testing::ValuesIn(hostileCases),
                         [](const testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

TEST_F(ExcelSheetReaderTest, APartLyingAboutItsSizeIsStoppedAllTheSame)
{
    // The zip directory and the part's own header say the bomb's sheet unpacks to 100 bytes;
    // the bytes are counted as they come out all the same, and the read ends with a message.
    const QString file = path(QStringLiteral("liar.xlsx"));
    ASSERT_TRUE(writeXlsxParts(file, minimalXlsxParts(bombSheet())));
    QFile zip(file);
    ASSERT_TRUE(zip.open(QIODevice::ReadWrite));
    QByteArray bytes = zip.readAll();
    const QByteArray name = "xl/worksheets/sheet1.xml";
    const quint32 small = 100;
    int patched = 0;
    for (const QByteArray &signature : {QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4)}) {
        const qsizetype sizeAt = signature.at(2) == 3 ? 22 : 24;
        const qsizetype nameAt = signature.at(2) == 3 ? 30 : 46;
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            if (bytes.mid(at + nameAt, name.size()) != name)
                continue;
            memcpy(bytes.data() + at + sizeAt, &small, 4);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2);
    zip.seek(0);
    ASSERT_EQ(zip.write(bytes), bytes.size());
    zip.close();
    expectRefused(file, {QStringLiteral("“liar.xlsx”")});
}
