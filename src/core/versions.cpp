/*
 * Reads numbers from the start of version and stamp texts by scanning ASCII digits, so whatever
 * follows the digits is ignored; compareVersions reads its parts through leadingNumber.
 */
#include "core/versions.h"

#include <QStringList>

std::optional<qint64> leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype end = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    const qsizetype digitsFrom = end;
    while (end < t.size() && t.at(end) >= QLatin1Char('0') && t.at(end) <= QLatin1Char('9'))
        ++end;
    if (end == digitsFrom)
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.left(end).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

int compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        // A part without a number counts as 0 just like a missing one, so "2.x" equals "2".
        const qint64 x = i < pa.size() ? leadingNumber(pa.at(i)).value_or(0) : 0;
        const qint64 y = i < pb.size() ? leadingNumber(pb.at(i)).value_or(0) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

qint64 stampNumber(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && text.at(n) >= QLatin1Char('0') && text.at(n) <= QLatin1Char('9'))
        ++n;
    // Eighteen digits fit a qint64, so a longer run is cut to its first 18 instead of overflowing,
    // which would read as 0.
    return n == 0 ? 0 : text.left(qMin<qsizetype>(n, 18)).toLongLong();
}
