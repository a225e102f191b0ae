#include "scheduling/clocktime.h"

#include <QRegularExpression>

namespace {

constexpr int kMinutesPerDay = 24 * 60;

} // namespace

std::optional<int> clockMinutes(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int hours = m.captured(1).toInt();
    const int minutes = m.captured(2).toInt();
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

std::optional<QString> clockText(int minutes)
{
    if (minutes < 0 || minutes >= kMinutesPerDay)
        return std::nullopt;
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QString> movedClock(const QString &text, int minutes)
{
    const std::optional<int> start = clockMinutes(text);
    if (!start)
        return std::nullopt;
    return clockText(*start + minutes);
}
