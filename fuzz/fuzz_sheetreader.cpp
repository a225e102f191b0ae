// A unit's returned entry workbook: any bytes under an .xls or .xlsx name. The first byte
// chooses how the rest becomes a file:
//   0: the bytes as they are (a zip package, a compound file, or neither);
//   1: the parts of an .xlsx package put together here (sheet, shared strings, styles and
//      workbook, separated by zero bytes; stored, not deflated, which is much quicker), so
//      that the XML readers get well-formed packages;
//   2, 3: the Workbook stream of an .xls, wrapped here in a compound file, in ordinary sectors
//      (2) or, when short enough, in the small-stream area (3).
// The corpus in fuzz/corpus/fuzz_sheetreader was made by hand: for each way a small package,
// its parts, and a BIFF8 stream of one sheet with shared strings, numbers and a date; and
// streams whose records or chains overrun what holds them (see its README).
#include "platform/excelsheetreader.h"
#include "support/biffparts.h"
#include "support/xlsxparts.h"
#include "fuzzinput.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

bool writeFuzzFile(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder;
    FuzzInput in(data, size);
    const int mode = in.byte() % 4;
    QString path;
    if (mode == 0) {
        path = folder.filePath(QStringLiteral("高一组_一班_报名表.xlsx"));
        FUZZ_CHECK(writeFuzzFile(path, in.rest()));
    } else if (mode == 1) {
        const QByteArray sheet = in.piece();
        const QByteArray shared = in.piece();
        const QByteArray styles = in.piece();
        const QByteArray workbook = in.piece();
        path = folder.filePath(QStringLiteral("高一组_一班_报名表.xlsx"));
        FUZZ_CHECK(writeXlsxParts(path, minimalXlsxParts(sheet, shared.isEmpty() ? QByteArray() : shared,
                                                         styles.isEmpty() ? QByteArray() : styles,
                                                         workbook.isEmpty() ? QByteArray() : workbook),
                                  false));
    } else {
        path = folder.filePath(QStringLiteral("高一组_一班_报名表.xls"));
        FUZZ_CHECK(writeFuzzFile(path, compoundFileWith(in.rest(), mode == 3)));
    }

    QString error;
    const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(path, &error);
    if (!book) {
        // A refusal always says which file it is about.
        FUZZ_CHECK(error.contains(QStringLiteral("“高一组_一班_报名表.xls")));
        return 0;
    }
    FUZZ_CHECK(book->sheets.size() <= ExcelSheetReader::MaxSheets);
    qsizetype cells = 0;
    for (const ExcelSheet &sheet : book->sheets) {
        FUZZ_CHECK(sheet.rowCount() <= ExcelSheetReader::MaxRows);
        FUZZ_CHECK(sheet.columnCount() <= ExcelSheetReader::MaxColumns);
        cells += sheet.storedCells();
        sheet.forEachCell([&sheet](int row, int column, const ExcelCell &cell) {
            FUZZ_CHECK(row >= 1 && row <= sheet.rowCount() && column >= 1 && column <= sheet.columnCount());
            FUZZ_CHECK(cell.kind != ExcelCellKind::Empty);
            FUZZ_CHECK(cell.text.size() <= ExcelSheetReader::MaxCellChars);
            FUZZ_CHECK(cell.kind != ExcelCellKind::Date || cell.date.isValid());
            FUZZ_CHECK(cell.kind == ExcelCellKind::Formula || cell.formula.isEmpty());
        });
    }
    FUZZ_CHECK(cells <= ExcelSheetReader::MaxCells);
    return 0;
}
