// .xls workbooks of Excel 97 to 2003 and of the programs that save in their format: the
// Workbook stream (BIFF8 records) inside a compound file. Our own reader rather than a library:
// the one at hand overran its buffers on damaged files. Every offset, length and chain is
// checked against the bytes at hand, so a damaged or hostile file ends in a message.
#pragma once
#include "platform/excelsheetreader.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The worksheets of the .xls in bytes (chart and macro sheets are passed over), under the
// bounds of ExcelSheetReader. nullopt (and *error, starting with label) when the file is
// damaged, encrypted, of a format before Excel 97, or passes a bound.
std::optional<ExcelWorkbook> readBiffWorkbook(const QByteArray &bytes, const QString &label, QString *error);
