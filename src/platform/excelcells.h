// What the two workbook readers (.xlsx and .xls) share: which number formats show a date, day
// serials as dates, a number's cell, and the way their messages name the file, sheet and row.
#pragma once
#include "platform/excelsheetreader.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The built-in number formats that show a date or time.
bool isBuiltinExcelDateFormat(int id);
// True when a number format code shows its value as a date or time.
bool isExcelDateFormatCode(const QString &code);
// A day serial as a date and time; nullopt outside the years 1900 (1904) to 9999.
std::optional<QDateTime> excelSerialDateTime(double serial, bool date1904);
// A number's cell: a date when its format shows one and the value is a date, else a number.
ExcelCell excelNumberCell(double value, bool dateFormat, bool date1904);
// A date cell for a value the file gives as a date and time.
ExcelCell excelDateCell(double serial, const QDateTime &value, bool timeAlone);

// "Excel文件“<name>”": how every message starts.
QString excelWorkbookLabel(const QString &path);
QString excelMegabytes(qint64 bytes);
// "<label>工作表“<sheet>”第 <row> 行：<what>，不能读取。"
QString excelRowFailure(const QString &label, const QString &sheet, int row, const QString &what);
