#include "platform/excelcells.h"

#include <QFileInfo>

#include <cmath>

namespace {

QString excelDateTimeText(const QDateTime &value, bool timeAlone)
{
    if (timeAlone)
        return value.time().toString(QStringLiteral("hh:mm:ss"));
    if (value.time() == QTime(0, 0))
        return value.date().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString excelNumberText(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

bool isBuiltinExcelDateFormat(int id)
{
    // 14-22 everywhere; 27-36 and 50-58 are the dates and times of the Chinese, Japanese and
    // Korean versions; 45-47 minutes and seconds.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// True when a number format shows its value as a date or time: a year, month, day, hour or
// second code outside quoted texts, escaped characters and bracketed colours or locales.
bool isExcelDateFormatCode(const QString &code)
{
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == QLatin1Char(';'))
            return false; // the first section decides
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                return false;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && inner.count(inner.at(0)) == inner.size()
                && (inner.at(0) == QLatin1Char('h') || inner.at(0) == QLatin1Char('m') || inner.at(0) == QLatin1Char('s')))
                return true; // elapsed hours, minutes or seconds
            i = end;
            continue;
        }
        switch (c.toLower().unicode()) {
        case 'y': case 'm': case 'd': case 'h': case 's':
            return true;
        default:
            break;
        }
    }
    return false;
}

// A day serial as a date and time; nullopt outside the years 1900 (1904) to 9999.
std::optional<QDateTime> excelSerialDateTime(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    QDate base;
    if (date1904)
        base = QDate(1904, 1, 1);
    else if (days >= 61 || days == 0)
        base = QDate(1899, 12, 30);
    else
        base = QDate(1899, 12, 31); // before the 29 February 1900 that the 1900 system counts
    const QDate day = base.addDays(days);
    if (!day.isValid() || day.year() > 9999)
        return std::nullopt;
    return QDateTime(day, QTime(0, 0).addSecs(int(seconds)));
}

ExcelCell excelDateCell(double serial, const QDateTime &value, bool timeAlone)
{
    ExcelCell cell;
    cell.kind = ExcelCellKind::Date;
    cell.number = serial;
    cell.date = value;
    cell.text = excelDateTimeText(value, timeAlone);
    return cell;
}

ExcelCell excelNumberCell(double value, bool dateFormat, bool date1904)
{
    if (dateFormat)
        if (const std::optional<QDateTime> at = excelSerialDateTime(value, date1904))
            return excelDateCell(value, *at, !date1904 && value < 1);
    ExcelCell cell;
    cell.kind = ExcelCellKind::Number;
    cell.number = value;
    cell.text = excelNumberText(value);
    return cell;
}

QString excelWorkbookLabel(const QString &path)
{
    return QStringLiteral("Excel文件“%1”").arg(QFileInfo(path).fileName());
}

QString excelMegabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

QString excelRowFailure(const QString &label, const QString &sheet, int row, const QString &what)
{
    return QStringLiteral("%1工作表“%2”第 %3 行：%4，不能读取。").arg(label, sheet).arg(row).arg(what);
}
