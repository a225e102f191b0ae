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
#include <ostream>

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

// The case's name in the test's name, not its bytes.
void PrintTo(const HostileCase &c, std::ostream *out)
{
    *out << c.name;
}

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

// --- Every bound of the .xls reader, one small file each ---------------------------------------

namespace {

// Where compoundFileWith puts things: the header's fields, the directory's entries (0 the
// root, 1 the Workbook stream) and, for a small stream, the small allocation table.
constexpr qsizetype cfbFatCount = 44;
constexpr qsizetype cfbDifatStart = 68;
constexpr qsizetype cfbHeaderFat = 76; // the first of the 109 allocation table sectors named in the header
constexpr qsizetype cfbRootEntry = 1024;
constexpr qsizetype cfbWorkbookEntry = 1024 + 128;
constexpr qsizetype cfbEntryType = 66;
constexpr qsizetype cfbEntryStart = 116;
constexpr qsizetype cfbEntrySize = 120;
constexpr qsizetype cfbMiniFat = 1536;

void putLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

QByteArray biffLabel(quint16 row, quint16 column, const QString &text)
{
    return biffRecordOf(0x0204, biffCellOf(row, column) + biffStringOf(text));
}

QByteArray biffSharedStrings(quint32 unique, const QByteArray &strings)
{
    return biffRecordOf(0x00FC, biffLe32(unique) + biffLe32(unique) + strings);
}

// A Workbook stream of one sheet "表" with the given records, and the given globals records.
QByteArray oneSheetStream(const QByteArray &sheetRecords, const QByteArray &globals = {})
{
    return biffWorkbookStreamOf(globals, {{QStringLiteral("表"), sheetRecords}});
}

// A sound .xls of one text cell, its stream small (in the root's small-stream area) or not.
QByteArray soundXls(bool small)
{
    return compoundFileWith(oneSheetStream(biffLabel(0, 0, QStringLiteral("甲"))), small);
}

// soundXls with one 32-bit field of the compound file set to value.
QByteArray soundXlsWith(bool small, qsizetype at, quint32 value)
{
    QByteArray bytes = soundXls(small);
    putLe32(bytes, at, value);
    return bytes;
}

// The stream with its last record (the last sheet's EOF) claiming length bytes of data.
QByteArray lastRecordClaiming(QByteArray stream, quint16 length)
{
    qToLittleEndian(length, stream.data() + stream.size() - 2);
    return stream;
}

// A sound .xls grown to sectors sectors with empty ones, for the allocation table's lists.
QByteArray xlsOfSectors(int sectors)
{
    QByteArray bytes = soundXls(false);
    bytes.append(QByteArray(qsizetype(sectors + 1) * 512 - bytes.size(), '\0'));
    return bytes;
}

// A file of sectors sectors whose header counts tableSectors allocation table sectors, the 109
// it names all sector 0, and whose list of further ones starts at sector listStart (empty, so
// naming sector 0 too), that sector's successor being listNext.
QByteArray xlsWithTableList(int sectors, quint32 tableSectors, quint32 listStart, quint32 listNext)
{
    QByteArray bytes = xlsOfSectors(sectors);
    putLe32(bytes, cfbFatCount, tableSectors);
    for (int i = 1; i < 109; ++i)
        putLe32(bytes, cfbHeaderFat + 4 * i, 0);
    putLe32(bytes, cfbDifatStart, listStart);
    if (listStart < quint32(sectors))
        putLe32(bytes, (qsizetype(listStart) + 1) * 512 + 508, listNext);
    return bytes;
}

// Globals naming the one sheet after them count times (each BOUNDSHEET names the same place),
// and that sheet with the given records.
QByteArray sheetNamedTimes(int count, const QByteArray &sheetRecords)
{
    const auto boundSheet = [](quint32 at) {
        return biffRecordOf(0x0085, biffLe32(at) + QByteArray(2, '\0') + QByteArray(1, '\x01') + biffCharsOf(QStringLiteral("S")));
    };
    const QByteArray bof = biffRecordOf(0x0809, biffLe16(0x0600) + biffLe16(0x0005) + QByteArray(12, '\0'));
    const QByteArray eof = biffRecordOf(0x000A, {});
    const quint32 at = quint32(bof.size() + count * boundSheet(0).size() + eof.size());
    const QByteArray sheetBof = biffRecordOf(0x0809, biffLe16(0x0600) + biffLe16(0x0010) + QByteArray(12, '\0'));
    return bof + boundSheet(at).repeated(count) + eof + sheetBof + sheetRecords + eof;
}

// A row of 256 numbers in one MULRK record.
QByteArray fullRowOfNumbers(quint16 row)
{
    QByteArray pairs;
    for (int c = 0; c < 256; ++c)
        pairs += biffLe16(0) + biffLe32((1 << 2) | 2);
    return biffRecordOf(0x00BD, biffLe16(row) + biffLe16(0) + pairs + biffLe16(255));
}

QString writeXls(const QString &folder, const QByteArray &bytes)
{
    return writeBytes(folder, "bound.xls", bytes);
}

const QString xlsName = QStringLiteral("“bound.xls”");
const QString xlsDamaged = QStringLiteral("已损坏");

const HostileCase xlsBoundCases[] = {
    // The compound file around the stream.
    {"header_cut", [](const QString &f) { return writeXls(f, soundXls(false).left(20)); },
     {xlsName, xlsDamaged, QStringLiteral("文件头不完整")}},
    {"first_sector_cut",
     [](const QString &f) {
         // A header of 4096-byte sectors in a file shorter than one.
         QByteArray b = soundXls(false).left(2000);
         b[30] = 12;
         return writeXls(f, b);
     },
     {xlsName, xlsDamaged, QStringLiteral("文件头不完整")}},
    {"sector_size_unknown",
     [](const QString &f) {
         QByteArray b = soundXls(false);
         b[30] = 10;
         return writeXls(f, b);
     },
     {xlsName, xlsDamaged, QStringLiteral("扇区大小无效")}},
    {"small_stream_cut_off_changed",
     [](const QString &f) { return writeXls(f, soundXlsWith(false, 56, 8192)); },
     {xlsName, xlsDamaged, QStringLiteral("文件头无效")}},
    {"more_table_sectors_than_the_file_has",
     [](const QString &f) {
         // 201 table sectors for a file of 200, all named (sector 0 over and over): the
         // header's 109, the other 92 in the list's sector 150.
         return writeXls(f, xlsWithTableList(200, 201, 150, 0xFFFFFFFE));
     },
     {xlsName, xlsDamaged, QStringLiteral("分配表有误")}},
    {"table_sector_outside_the_file",
     [](const QString &f) {
         // 200 sectors need a second table sector, named beyond the file.
         QByteArray b = xlsOfSectors(200);
         putLe32(b, cfbFatCount, 2);
         putLe32(b, cfbHeaderFat + 4, 5000);
         return writeXls(f, b);
     },
     {xlsName, xlsDamaged, QStringLiteral("分配表有误")}},
    {"table_list_outside_the_file",
     [](const QString &f) {
         // A 110th table sector is named in the list after the header's 109; the list lies
         // beyond the file.
         return writeXls(f, xlsWithTableList(200, 110, 5000, 0xFFFFFFFE));
     },
     {xlsName, xlsDamaged, QStringLiteral("分配表有误")}},
    {"table_list_in_a_loop",
     [](const QString &f) {
         // 240 table sectors: the header's 109, 127 in the list's sector 150, and 4 more in
         // its successor, which is sector 150 again.
         return writeXls(f, xlsWithTableList(240, 240, 150, 150));
     },
     {xlsName, xlsDamaged, QStringLiteral("分配表有误")}},
    {"stream_chain_outside_the_file",
     [](const QString &f) { return writeXls(f, soundXlsWith(false, cfbWorkbookEntry + cfbEntryStart, 5000)); },
     {xlsName, xlsDamaged, QStringLiteral("扇区链有误")}},
    {"stream_longer_than_the_file",
     [](const QString &f) { return writeXls(f, soundXlsWith(false, cfbWorkbookEntry + cfbEntrySize, 0x7FFFFFF0)); },
     {xlsName, xlsDamaged, QStringLiteral("数据流长度无效")}},
    {"stream_longer_than_its_chain",
     [](const QString &f) {
         // The stream's 4096 bytes in eight sectors, its entry claiming 5000.
         return writeXls(f, soundXlsWith(false, cfbWorkbookEntry + cfbEntrySize, 5000));
     },
     {xlsName, xlsDamaged, QStringLiteral("数据流不完整")}},
    {"small_stream_without_a_root",
     [](const QString &f) {
         QByteArray b = soundXls(true);
         b[cfbRootEntry + cfbEntryType] = 1;
         return writeXls(f, b);
     },
     {xlsName, xlsDamaged, QStringLiteral("目录有误")}},
    {"small_chain_in_a_loop",
     [](const QString &f) {
         return writeXls(f, soundXlsWith(true, cfbMiniFat, 0)); // the first piece its own successor
     },
     {xlsName, xlsDamaged, QStringLiteral("小扇区链有误")}},
    {"small_chain_beyond_its_table",
     [](const QString &f) {
         // An area of 144 pieces (the ordinary stream's 18 sectors taken as the root's) and a
         // table of 128 in a sector added at the end; the Workbook entry made small, its
         // chain going from piece 0 to piece 130, inside the area but beyond the table.
         QByteArray b = compoundFileWith(oneSheetStream(biffLabel(0, 0, QStringLiteral("甲")), biffRecordOf(0x005C, QByteArray(9000, ' '))));
         const quint32 table = quint32(b.size() / 512 - 1);
         b += biffLe32(130) + QByteArray(508, '\xFF');
         putLe32(b, 512 + 4 * table, 0xFFFFFFFE);
         putLe32(b, 60, table);
         putLe32(b, cfbRootEntry + cfbEntryStart, 2);
         putLe32(b, cfbRootEntry + cfbEntrySize, 18 * 512);
         putLe32(b, cfbWorkbookEntry + cfbEntryStart, 0);
         putLe32(b, cfbWorkbookEntry + cfbEntrySize, 100);
         return writeXls(f, b);
     },
     {xlsName, xlsDamaged, QStringLiteral("小扇区链有误")}},
    {"small_chain_beyond_its_area",
     [](const QString &f) {
         // Piece 100 is in the table but beyond the few pieces the area holds; the chain
         // goes on from there as if it were sound.
         QByteArray b = soundXls(true);
         putLe32(b, cfbMiniFat, 100);
         putLe32(b, cfbMiniFat + 4 * 100, 1);
         return writeXls(f, b);
     },
     {xlsName, xlsDamaged, QStringLiteral("小扇区链有误")}},
    {"no_workbook_stream",
     [](const QString &f) {
         QByteArray b = soundXls(false);
         b[cfbWorkbookEntry] = 'X';
         return writeXls(f, b);
     },
     {xlsName, QStringLiteral("不是Excel工作簿")}},
    {"a_book_stream_of_excel_95",
     [](const QString &f) {
         // "Workbook" renamed "Book": the name and the name's length in bytes.
         QByteArray b = soundXls(false);
         const QByteArray book = QByteArray("B\0o\0o\0k\0\0\0", 10);
         b.replace(cfbWorkbookEntry, book.size(), book);
         b[cfbWorkbookEntry + 64] = char(book.size());
         return writeXls(f, b);
     },
     {xlsName, QStringLiteral("Excel 95或更早版本")}},
    // The records of the stream.
    {"record_past_its_stream",
     [](const QString &f) {
         return writeXls(f, compoundFileWith(lastRecordClaiming(oneSheetStream(biffLabel(0, 0, QStringLiteral("甲"))), 8), true));
     },
     {xlsName, xlsDamaged, QStringLiteral("工作表“表”的数据不完整")}},
    {"record_past_its_stream_inside_its_sectors",
     [](const QString &f) {
         // Some 4 KB of other records put the stream in ordinary sectors; it ends inside its
         // last sector, and its last record claims bytes of what follows there.
         const QByteArray stream = oneSheetStream(biffLabel(0, 0, QStringLiteral("甲")), biffRecordOf(0x005C, QByteArray(4200, ' ')));
         return writeXls(f, compoundFileWith(lastRecordClaiming(stream, 4), false));
     },
     {xlsName, xlsDamaged, QStringLiteral("工作表“表”的数据不完整")}},
    {"no_workbook_start",
     [](const QString &f) { return writeXls(f, compoundFileWith(biffLabel(0, 0, QStringLiteral("甲")), true)); },
     {xlsName, xlsDamaged, QStringLiteral("没有工作簿开头")}},
    {"globals_without_end",
     [](const QString &f) { return writeXls(f, compoundFileWith(oneSheetStream({}).left(20), true)); },
     {xlsName, xlsDamaged, QStringLiteral("工作簿数据不完整")}},
    {"sheet_list_record_cut",
     [](const QString &f) {
         return writeXls(f, compoundFileWith(oneSheetStream({}, biffRecordOf(0x0085, biffLe32(0))), true));
     },
     {xlsName, xlsDamaged, QStringLiteral("工作表目录有误")}},
    {"sheet_name_cut",
     [](const QString &f) {
         const QByteArray entry = biffLe32(0) + QByteArray(2, '\0') + QByteArray(1, '\x32') + biffCharsOf(QStringLiteral("表"));
         return writeXls(f, compoundFileWith(oneSheetStream({}, biffRecordOf(0x0085, entry)), true));
     },
     {xlsName, xlsDamaged, QStringLiteral("工作表名称有误")}},
    {"more_than_256_sheets",
     [](const QString &f) {
         QList<QPair<QString, QByteArray>> sheets;
         for (int i = 0; i < ExcelSheetReader::MaxSheets + 1; ++i)
             sheets.append({QStringLiteral("S%1").arg(i), {}});
         return writeXls(f, compoundFileWith(biffWorkbookStreamOf({}, sheets)));
     },
     {xlsName, QStringLiteral("工作表超过 256 个")}},
    {"sheet_not_starting_as_a_sheet",
     [](const QString &f) {
         // The sheet's place is the workbook's own start.
         QByteArray stream = oneSheetStream({});
         const QByteArray name = biffCharsOf(QStringLiteral("表"));
         putLe32(stream, stream.indexOf(QByteArray(1, '\x01') + name) - 6, 0);
         return writeXls(f, compoundFileWith(stream, true));
     },
     {xlsName, xlsDamaged, QStringLiteral("工作表“表”的开头有误")}},
    {"sheets_read_over_and_over",
     [](const QString &f) {
         // Two sheets at one place, of records no longer than their heads: reading both is
         // more records than the stream can hold.
         return writeXls(f, compoundFileWith(sheetNamedTimes(2, biffRecordOf(0x0001, {}).repeated(2000))));
     },
     {xlsName, xlsDamaged, QStringLiteral("数据不完整")}},
    {"more_than_500000_cells",
     [](const QString &f) {
         // 8 rows of 256 numbers read through 245 sheets at one place: 501,760 cells.
         QByteArray rows;
         for (quint16 r = 0; r < 8; ++r)
             rows += fullRowOfNumbers(r);
         return writeXls(f, compoundFileWith(sheetNamedTimes(245, rows)));
     },
     {xlsName, QStringLiteral("单元格超过 500000 个")}},
    // Shared strings.
    {"more_than_500000_shared_strings",
     [](const QString &f) { return writeXls(f, compoundFileWith(oneSheetStream({}, biffSharedStrings(500001, {})), true)); },
     {xlsName, QStringLiteral("共享字符串超过 500000 个")}},
    {"shared_string_too_long",
     [](const QString &f) {
         const QString text(ExcelSheetReader::MaxCellChars + 1, QLatin1Char('x'));
         return writeXls(f, compoundFileWith(oneSheetStream({}, biffSharedStrings(1, biffStringOf(text)))));
     },
     {xlsName, QStringLiteral("共享字符串 0 超过 32767 个字符")}},
    {"shared_strings_table_cut",
     [](const QString &f) { return writeXls(f, compoundFileWith(oneSheetStream({}, biffRecordOf(0x00FC, biffLe32(1))), true)); },
     {xlsName, xlsDamaged, QStringLiteral("共享字符串表有误")}},
    {"continue_record_splitting_a_character",
     [](const QString &f) {
         // "甲乙" two bytes a character; the table's record ends after the first byte of "乙".
         const QByteArray chars = biffLe16(0x7532) + biffLe16(0x4E59);
         const QByteArray records = biffSharedStrings(1, biffLe16(2) + QByteArray(1, '\x01') + chars.left(3))
                                    + biffRecordOf(0x003C, QByteArray(1, '\x01') + chars.mid(3));
         return writeXls(f, compoundFileWith(oneSheetStream(biffRecordOf(0x00FD, biffCellOf(0, 0) + biffLe32(0)), records), true));
     },
     {xlsName, xlsDamaged, QStringLiteral("共享字符串表有误")}},
    {"shared_string_beyond_the_strings_present",
     [](const QString &f) {
         // The table claims 1000 strings and holds two; the cell's index lies in the claim.
         const QByteArray table = biffSharedStrings(1000, biffStringOf(QStringLiteral("甲")) + biffStringOf(QStringLiteral("乙")));
         return writeXls(f, compoundFileWith(oneSheetStream(biffRecordOf(0x00FD, biffCellOf(0, 0) + biffLe32(5)), table), true));
     },
     {xlsName, QStringLiteral("工作表“表”第 1 行"), QStringLiteral("共享字符串“5”不存在")}},
    // Cells.
    {"column_beyond_iv",
     [](const QString &f) { return writeXls(f, compoundFileWith(oneSheetStream(biffLabel(0, 256, QStringLiteral("甲"))), true)); },
     {xlsName, QStringLiteral("第 1 行"), QStringLiteral("IW1 超出第 IV 列")}},
    {"row_beyond_the_bound",
     [](const QString &f) {
         return writeXls(f, compoundFileWith(oneSheetStream(biffLabel(ExcelSheetReader::MaxRows, 0, QStringLiteral("甲"))), true));
     },
     {xlsName, QStringLiteral("第 10001 行"), QStringLiteral("超过 10000 行")}},
    {"cell_text_too_long",
     [](const QString &f) {
         const QString text(ExcelSheetReader::MaxCellChars + 1, QLatin1Char('x'));
         return writeXls(f, compoundFileWith(oneSheetStream(biffLabel(0, 0, text))));
     },
     {xlsName, QStringLiteral("第 1 行"), QStringLiteral("A1 的内容超过 32767 个字符")}},
    {"cell_text_cut",
     [](const QString &f) {
         const QByteArray cut = biffRecordOf(0x0204, biffCellOf(0, 0) + biffLe16(9) + QByteArray(1, '\0') + "abc");
         return writeXls(f, compoundFileWith(oneSheetStream(cut), true));
     },
     {xlsName, xlsDamaged, QStringLiteral("工作表“表”第 1 行的文字有误")}},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(XlsBounds, ExcelSheetReaderHostile, testing::ValuesIn(xlsBoundCases),
                         [](const testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

TEST_F(ExcelSheetReaderTest, TheSoundXlsOfTheBoundCasesIsRead)
{
    // Each bound case above breaks this file in one place; whole, it reads.
    for (const bool small : {false, true}) {
        const QString file = writeBytes(m_dir.path(), "sound.xls", soundXls(small));
        QString error;
        const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(file, &error);
        ASSERT_TRUE(book.has_value()) << qPrintable(error);
        EXPECT_EQ(book->sheets.at(0).name, QStringLiteral("表"));
        EXPECT_EQ(book->sheets.at(0).text(1, 1), QStringLiteral("甲"));
    }
    // Grown with empty sectors, or naming its one sheet many times, it reads too.
    QString error;
    EXPECT_TRUE(ExcelSheetReader::read(writeBytes(m_dir.path(), "grown.xls", xlsOfSectors(240)), &error)) << qPrintable(error);
    const std::optional<ExcelWorkbook> many =
        ExcelSheetReader::read(writeBytes(m_dir.path(), "many.xls", compoundFileWith(sheetNamedTimes(3, fullRowOfNumbers(0)))), &error);
    ASSERT_TRUE(many.has_value()) << qPrintable(error);
    EXPECT_EQ(many->sheets.size(), 3);
    EXPECT_EQ(many->sheets.at(2).columnCount(), 256);
}

// --- Every bound of the .xlsx reader not shown above ---------------------------------------------

namespace {

const QByteArray relationsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The workbook part naming count sheets, all of them the sheet of relationship rId1.
QByteArray workbookOfSheets(int count)
{
    QByteArray sheets;
    for (int i = 0; i < count; ++i)
        sheets += "<sheet name=\"S" + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i + 1) + "\" r:id=\"rId1\"/>";
    return "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + relationsNs
           + "\"><sheets>" + sheets + "</sheets></workbook>";
}

QString writeXlsx(const QString &folder, const XlsxPartList &parts, bool deflated = true)
{
    const QString file = folder + QStringLiteral("/bound.xlsx");
    return writeXlsxParts(file, parts, deflated) ? file : QString();
}

const QString xlsxName = QStringLiteral("“bound.xlsx”");

const HostileCase xlsxBoundCases[] = {
    {"more_than_1000_parts",
     [](const QString &f) {
         XlsxPartList parts = minimalXlsxParts(sheetXmlWith(inlineCell));
         for (int i = 0; i < ExcelSheetReader::MaxParts; ++i)
             parts.append({QStringLiteral("extra/%1.xml").arg(i), "<x/>"});
         return writeXlsx(f, parts);
     },
     {xlsxName, QStringLiteral("组成部分超过 1000 个")}},
    {"all_parts_together_beyond_their_bound",
     [](const QString &f) {
         // One sheet part of some 45 MB, within the bound of one part, read as three sheets.
         const QByteArray filler = "<x>" + QByteArray(4000, 'a') + "</x>";
         const QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                  + filler.repeated(45 * 1024 * 1024 / filler.size()) + "<sheetData/></worksheet>";
         return writeXlsx(f, minimalXlsxParts(sheet, {}, {}, workbookOfSheets(3)));
     },
     {xlsxName, QStringLiteral("解压后超过 128 MB")}},
    {"part_data_damaged",
     [](const QString &f) {
         // Stored as they are, so that one letter changed in the file is one letter of the
         // sheet; its checksum no longer fits.
         const QString file = writeXlsx(f, minimalXlsxParts(sheetXmlWith(inlineCell)), false);
         QFile in(file);
         in.open(QIODevice::ReadOnly);
         QByteArray bytes = in.readAll();
         in.close();
         return writeBytes(f, "bound.xlsx", bytes.replace("<t>x</t>", "<t>y</t>"));
     },
     {xlsxName, QStringLiteral("“xl/worksheets/sheet1.xml”已损坏")}},
    {"part_in_a_method_not_known",
     [](const QString &f) {
         // The sheet's compression method, in its local and central headers, changed to
         // one no reader knows.
         const QString file = writeXlsx(f, minimalXlsxParts(sheetXmlWith(inlineCell)), false);
         QFile in(file);
         in.open(QIODevice::ReadOnly);
         QByteArray bytes = in.readAll();
         in.close();
         const QByteArray name = "xl/worksheets/sheet1.xml";
         for (const QByteArray &signature : {QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4)}) {
             const bool local = signature.at(2) == 3;
             for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4))
                 if (bytes.mid(at + (local ? 30 : 46), name.size()) == name)
                     bytes[at + (local ? 8 : 10)] = char(0x7B);
         }
         return writeBytes(f, "bound.xlsx", bytes);
     },
     {xlsxName, QStringLiteral("“xl/worksheets/sheet1.xml”不能打开")}},
    {"not_a_file",
     [](const QString &f) {
         QDir(f).mkdir(QStringLiteral("bound.xlsx"));
         return f + QStringLiteral("/bound.xlsx");
     },
     {xlsxName, QStringLiteral("不是文件")}},
    {"no_workbook_part",
     [](const QString &f) {
         XlsxPartList parts = minimalXlsxParts(sheetXmlWith(inlineCell));
         QByteArray rels = xlsxPart(parts, QStringLiteral("_rels/.rels"));
         rels.replace("/officeDocument\"", "/other\"");
         return writeXlsx(f, withXlsxPart(parts, QStringLiteral("_rels/.rels"), rels));
     },
     {xlsxName, QStringLiteral("没有工作簿部分")}},
    {"more_than_1000_relations",
     [](const QString &f) {
         QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
         for (int i = 0; i <= ExcelSheetReader::MaxParts; ++i)
             rels += "<Relationship Id=\"rId" + QByteArray::number(i + 1) + "\" Type=\"" + relationsNs
                     + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
         rels += "</Relationships>";
         return writeXlsx(f, withXlsxPart(minimalXlsxParts(sheetXmlWith(inlineCell)), QStringLiteral("xl/_rels/workbook.xml.rels"), rels));
     },
     {xlsxName, QStringLiteral("“xl/_rels/workbook.xml.rels”关系过多")}},
    {"more_than_256_sheets",
     [](const QString &f) {
         return writeXlsx(f, minimalXlsxParts(sheetXmlWith(inlineCell), {}, {}, workbookOfSheets(ExcelSheetReader::MaxSheets + 1)));
     },
     {xlsxName, QStringLiteral("工作表超过 256 个")}},
    {"sheet_without_its_part",
     [](const QString &f) {
         QByteArray workbook = workbookOfSheets(1);
         workbook.replace("rId1", "rId7");
         return writeXlsx(f, minimalXlsxParts(sheetXmlWith(inlineCell), {}, {}, workbook));
     },
     {xlsxName, QStringLiteral("工作表“S0”没有对应的部分")}},
    {"more_than_500000_shared_strings",
     [](const QString &f) {
         return writeXlsx(f, minimalXlsxParts(sheetXmlWith(inlineCell), "<sst>" + QByteArray("<si/>").repeated(ExcelSheetReader::MaxSharedStrings + 1) + "</sst>"));
     },
     {xlsxName, QStringLiteral("共享字符串超过 500000 个")}},
    {"shared_string_too_long",
     [](const QString &f) {
         const QByteArray text(ExcelSheetReader::MaxCellChars + 1, 'x');
         return writeXlsx(f, minimalXlsxParts(sheetXmlWith(inlineCell), "<sst><si><t>" + text + "</t></si></sst>"));
     },
     {xlsxName, QStringLiteral("共享字符串 0 超过 32767 个字符")}},
    {"shared_string_escaped_too_long",
     [](const QString &f) {
         // Within the bound as it stands in the file, beyond it once its escapes are read.
         const QByteArray text = QByteArray("_x0041_").repeated(ExcelSheetReader::MaxCellChars) + "xy";
         return writeXlsx(f, minimalXlsxParts(sheetXmlWith(inlineCell), "<sst><si><t>" + text + "</t></si></sst>"));
     },
     {xlsxName, QStringLiteral("共享字符串 0 超过 32767 个字符")}},
    {"more_than_500000_cells",
     [](const QString &f) {
         // 2001 rows of 250 cells.
         const QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(250) + "</row>";
         return writeXlsx(f, minimalXlsxParts(sheetXmlWith(row.repeated(2001))));
     },
     {xlsxName, QStringLiteral("单元格超过 500000 个")}},
    {"row_number_invalid",
     [](const QString &f) { return writeXlsx(f, minimalXlsxParts(sheetXmlWith("<row r=\"0\"><c><v>1</v></c></row>"))); },
     {xlsxName, QStringLiteral("行号“0”无效")}},
    {"number_invalid",
     [](const QString &f) { return writeXlsx(f, minimalXlsxParts(sheetXmlWith("<row r=\"2\"><c r=\"B2\"><v>1e999</v></c></row>"))); },
     {xlsxName, QStringLiteral("第 2 行"), QStringLiteral("B2 的数值“1e999”无效")}},
    {"cell_type_unknown",
     [](const QString &f) { return writeXlsx(f, minimalXlsxParts(sheetXmlWith("<row r=\"2\"><c r=\"B2\" t=\"zz\"><v>1</v></c></row>"))); },
     {xlsxName, QStringLiteral("第 2 行"), QStringLiteral("B2 的类型“zz”无效")}},
    {"number_too_long",
     [](const QString &f) {
         const QByteArray digits(ExcelSheetReader::MaxCellChars + 1, '1');
         return writeXlsx(f, minimalXlsxParts(sheetXmlWith("<row r=\"2\"><c r=\"B2\"><v>" + digits + "</v></c></row>")));
     },
     {xlsxName, QStringLiteral("第 2 行"), QStringLiteral("B2 的内容超过 32767 个字符")}},
    {"formula_too_long",
     [](const QString &f) {
         const QByteArray formula(ExcelSheetReader::MaxCellChars + 1, '1');
         return writeXlsx(f, minimalXlsxParts(sheetXmlWith("<row r=\"2\"><c r=\"B2\"><f>" + formula + "</f><v>1</v></c></row>")));
     },
     {xlsxName, QStringLiteral("第 2 行"), QStringLiteral("B2 的内容超过 32767 个字符")}},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(XlsxBounds, ExcelSheetReaderHostile, testing::ValuesIn(xlsxBoundCases),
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
    expectRefused(file, {QStringLiteral("“liar.xlsx”"), QStringLiteral("“xl/worksheets/sheet1.xml”"), QStringLiteral("解压后超过 64 MB")});
}
