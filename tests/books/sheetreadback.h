// The books' Excel tables as a timing system or an office program reads them: the markup that a
// copying converter left at the target converted by the real converter, then read back cell by
// cell with the program's own workbook reader.
#pragma once
#include "docconvert.h"
#include "platform/excelsheetreader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// The first sheet of the workbook made from the markup at markupPath; an empty sheet (and a
// failure of the test) when there is none.
inline ExcelSheet sheetOfMarkup(const QString &markupPath)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("sheet.xlsx.DAT"));
    QString reason;
    EXPECT_EQ(runDocConverter({markupPath, QString(), output}, &reason), DocConvOk) << reason.toStdString();
    const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(output, &reason);
    EXPECT_TRUE(book && !book->sheets.isEmpty()) << reason.toStdString();
    return book && !book->sheets.isEmpty() ? book->sheets.first() : ExcelSheet();
}

// The texts of a row, columns 1 .. columns.
inline QStringList sheetRowTexts(const ExcelSheet &sheet, int row, int columns = -1)
{
    QStringList out;
    const int last = columns < 0 ? sheet.columnCount() : columns;
    for (int c = 1; c <= last; ++c)
        out << sheet.text(row, c);
    return out;
}

// The texts of a column, from row first down to the last row.
inline QStringList sheetColumnTexts(const ExcelSheet &sheet, int column, int first)
{
    QStringList out;
    for (int r = first; r <= sheet.rowCount(); ++r)
        out << sheet.text(r, column);
    return out;
}

// Every row from first down, its cells joined by "|", one row a line (what a failing comparison
// prints readably).
inline std::string sheetRowLines(const ExcelSheet &sheet, int first)
{
    QStringList rows;
    for (int r = first; r <= sheet.rowCount(); ++r)
        rows << sheetRowTexts(sheet, r).join(QLatin1Char('|'));
    return rows.join(QLatin1Char('\n')).toStdString();
}
inline std::string textLines(const QStringList &rows)
{
    return rows.join(QLatin1Char('\n')).toStdString();
}
