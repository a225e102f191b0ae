/*
 * Converts between "HH:MM" texts and minutes since midnight. The reader trims the text and takes
 * the plain ASCII form by hand, leaving other shapes to a pattern; the writer builds the five
 * characters itself. Moving a start runs the one into the other with the shift added between them,
 * so the range check of the writer also decides whether the moved time still lies in its day.
 */
#include "scheduling/clocktime.h"

#include <QRegularExpression>

namespace {

constexpr int kMinutesPerDay = 24 * 60;

} // namespace

std::optional<int> clockMinutes(const QString &text)
{
    // Read for every round each time a timetable is placed or shown: the usual "HH:MM" or "H:MM"
    // of ASCII digits without a pattern; any other text as the pattern reads it.
    const QString t = text.trimmed();
    // Counted from the end: "8:30" gives 1 and "18:30" gives 2. A shorter text gives 0 or less,
    // and the test on colon then stops before at() is reached.
    const qsizetype colon = t.size() - 3;
    const auto digit = [&t](qsizetype i) { return t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'); };
    if ((colon == 1 || colon == 2) && t.at(colon) == QLatin1Char(':') && digit(0) && digit(colon - 1) && digit(colon + 1)
        && digit(colon + 2)) {
        const int hours = colon == 1 ? t.at(0).digitValue() : t.at(0).digitValue() * 10 + t.at(1).digitValue();
        const int minutes = t.at(colon + 1).digitValue() * 10 + t.at(colon + 2).digitValue();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        return hours * 60 + minutes;
    }
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(t);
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
    const int h = minutes / 60, m = minutes % 60;
    const QChar text[] = {QChar(u'0' + h / 10), QChar(u'0' + h % 10), QLatin1Char(':'), QChar(u'0' + m / 10), QChar(u'0' + m % 10)};
    return QString(text, 5);
}

std::optional<QString> movedClock(const QString &text, int minutes)
{
    const std::optional<int> start = clockMinutes(text);
    if (!start)
        return std::nullopt;
    // "23:50" moved by 15 is 1430 + 15 = 1445, which clockText refuses.
    return clockText(*start + minutes);
}
