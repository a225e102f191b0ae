/*
 * Turns stored admission rules into numbers and back, and applies them to entry counts and typed
 * points. The readers cut a text at "、", pass the pieces to shared helpers for numbers and points,
 * and give nullopt when a piece cannot be read, so no half-filled rule gets out. A meet's row is a
 * group rule behind a flag: MeetRule takes the flag off and leaves the rest to fromGroup.
 */
#include "meetdb/rules/admissionrule.h"

#include <QStringList>
#include <algorithm>

namespace {

const QChar kRulePartSeparator(0x3001); // "、"
const QChar kEventPointsSeparator = QLatin1Char(',');

// Negative numbers are refused like unreadable ones; the clamp in places() relies on it, as it
// needs N1 to be at least 0.
std::optional<int> admissionWholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// The points of a stored list; an empty text holds none.
std::optional<QList<double>> admissionPointsList(const QString &text, QChar separator)
{
    QList<double> points;
    // Splitting an empty text gives one empty part, which readPoints refuses, so "no points" is
    // answered before the loop.
    if (text.trimmed().isEmpty())
        return points;
    for (const QString &part : text.split(separator)) {
        const std::optional<double> value = AdmissionRule::readPoints(part);
        if (!value)
            return std::nullopt;
        points << *value;
    }
    return points;
}

// The rule's numbers from the first count parts (three or four); three give N5 = N1.
std::optional<AdmissionRule> admissionNumbers(const QStringList &parts, int count)
{
    // The caller must have checked that parts holds count entries; count may not exceed 4.
    int numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const std::optional<int> value = admissionWholeNumber(parts.at(i));
        if (!value)
            return std::nullopt;
        numbers[i] = *value;
    }
    AdmissionRule rule;
    rule.n1 = numbers[0];
    rule.n2 = numbers[1];
    rule.n3 = numbers[2];
    rule.n5 = count == 4 ? numbers[3] : numbers[0];
    return rule;
}

} // namespace

std::optional<AdmissionRule> AdmissionRule::fromGroup(const QString &fdc, const QString &pScore)
{
    const QStringList parts = fdc.split(kRulePartSeparator);
    if (parts.size() != 3 && parts.size() != 4)
        return std::nullopt;
    std::optional<AdmissionRule> rule = admissionNumbers(parts, static_cast<int>(parts.size()));
    // Unlike fromEventText, this does not compare the number of points with N1, so a group's rule
    // may hold fewer or more points than places.
    const std::optional<QList<double>> points = admissionPointsList(pScore, kRulePartSeparator);
    if (!rule || !points)
        return std::nullopt;
    rule->points = *points;
    return rule;
}

std::optional<AdmissionRule> AdmissionRule::fromEventText(const QString &text)
{
    const QStringList parts = text.split(kRulePartSeparator);
    if (parts.size() < 4)
        return std::nullopt;
    std::optional<AdmissionRule> rule = admissionNumbers(parts, parts.size() == 4 ? 3 : 4);
    if (!rule)
        return std::nullopt;
    const std::optional<QList<double>> points = admissionPointsList(parts.last(), kEventPointsSeparator);
    if (!points || points->size() != rule->n1)
        return std::nullopt;
    // A place without points breaks the format; such a text cannot be ranked by.
    for (const double value : *points)
        if (!(value > 0))
            return std::nullopt;
    rule->points = *points;
    return rule;
}

QString AdmissionRule::groupRuleText(const QString &fdc, const QString &pScore)
{
    // Only the separators change: a group's "7.0" stays so and differs from the "7" that
    // eventText() writes.
    QString points = pScore;
    points.replace(kRulePartSeparator, kEventPointsSeparator);
    return fdc + kRulePartSeparator + points;
}

QString AdmissionRule::fdcText() const
{
    return QStringList({QString::number(n1), QString::number(n2), QString::number(n3), QString::number(n5)})
        .join(kRulePartSeparator);
}

QString AdmissionRule::pointsText(QChar separator) const
{
    QStringList texts;
    for (const double value : points)
        texts << shortestForm(value);
    return texts.join(separator);
}

QString AdmissionRule::eventText() const
{
    return fdcText() + kRulePartSeparator + pointsText(kEventPointsSeparator);
}

QString AdmissionRule::eventTextAgainst(const QString &groupText) const
{
    const QString text = eventText();
    return text == groupText ? QString() : text;
}

Admission AdmissionRule::places(int entries) const
{
    if (entries < n3)
        return {.cancelled = true, .places = 0};
    // With N1 = 8, N2 = 1, N3 = 3 and N5 = 8, 2 entries cancel the event, 5 give 4 places and 8
    // give 8. The clamp holds the count at 0 when N2 exceeds the entries.
    if (entries < n5)
        return {.cancelled = false, .places = std::clamp(entries - n2, 0, n1)};
    return {.cancelled = false, .places = n1};
}

QList<double> AdmissionRule::defaultPoints(int n1)
{
    QList<double> points;
    for (int place = 1; place <= n1; ++place)
        points << (place == 1 ? n1 + 1 : n1 + 1 - place);
    return points;
}

QString AdmissionRule::shortestForm(double value)
{
    // Twelve significant digits hide binary rounding: 0.1 + 0.2 is written 0.3.
    return QString::number(value, 'g', 12);
}

std::optional<double> AdmissionRule::readPoints(const QString &typed)
{
    QString text = typed.trimmed();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// The list counts from 0 and places from 1, so the place before is at place - 2 and the place
// after at place. The entry of the place itself is not read and may still be the old one. With 9,
// 7, 6 and place 2, 10 is AbovePrevious, 5 is BelowNext, and 9 or 6 pass because equal points are
// allowed.
PointsVerdict AdmissionRule::judgePoints(const QList<double> &points, int place, double value)
{
    const float x = static_cast<float>(value);
    if (x == 0.0f)
        return PointsVerdict::Zero;
    if (place > 1 && place - 2 < points.size() && x > static_cast<float>(points.at(place - 2)))
        return PointsVerdict::AbovePrevious;
    if (place >= 1 && place < points.size() && x < static_cast<float>(points.at(place)))
        return PointsVerdict::BelowNext;
    return PointsVerdict::Ok;
}

QString AdmissionRule::pointsVerdictText(PointsVerdict verdict, PointsWording wording)
{
    switch (verdict) {
    case PointsVerdict::Ok:
        return {};
    case PointsVerdict::Zero:
        return wording == PointsWording::Regulations ? QStringLiteral("名次计分不为0！") : QStringLiteral("名次记分不为0！");
    case PointsVerdict::AbovePrevious:
        return QStringLiteral("该名次得分应不高于前一名次得分！");
    case PointsVerdict::BelowNext:
        return QStringLiteral("该名次得分应不低于后一名次得分！");
    }
    return {};
}

std::optional<MeetRule> MeetRule::fromRow(const QString &name, const QString &vval)
{
    QStringList parts = name.split(kRulePartSeparator);
    if (parts.size() != 4 && parts.size() != 5)
        return std::nullopt;
    // Taking the flag off leaves what fromGroup expects: "1、8、0、3、8" becomes "8、0、3、8". A whole
    // number other than 1 reads as false without refusing the row.
    const std::optional<int> allGroups = admissionWholeNumber(parts.takeFirst());
    const std::optional<AdmissionRule> rule = AdmissionRule::fromGroup(parts.join(kRulePartSeparator), vval);
    if (!allGroups || !rule)
        return std::nullopt;
    return MeetRule{.allGroups = *allGroups == 1, .rule = *rule};
}

QString MeetRule::rowName() const
{
    return (allGroups ? QStringLiteral("1") : QStringLiteral("0")) + kRulePartSeparator + rule.fdcText();
}

QString MeetRule::rowValue() const
{
    return rule.pointsText(kRulePartSeparator);
}

QString MeetRule::groupFdcOf(const QString &name)
{
    // Cuts two characters, which fits the one-digit flag and the separator that rowName() writes.
    return name.mid(2);
}
