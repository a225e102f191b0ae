/*
 * Checks, fills, compares and converts result texts against a mask of "#" places. Typed text goes
 * through normalise or fit to get the mask's form, and compare then ranks two results by their
 * digits read as one number, after setting empty ones aside. Such numbers mean the same only under
 * one mask, so moving a result to another mask goes through reshape, which works group by group
 * and refuses to lose a digit.
 */
#include "meetdb/rules/resultmask.h"

#include <QStringList>

namespace {

const QChar kResultMaskDigit = QLatin1Char('#');

// A mask or a result cut at its decimal point, the part before it cut at ":".
struct ResultMaskGroups {
    QStringList whole;
    QString fraction;
    // Kept apart from fraction because a text ending in "." has a point but no fraction digits.
    bool hasPoint = false;
};

ResultMaskGroups resultMaskGroupsOf(const QString &text)
{
    ResultMaskGroups groups;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = text;
    if (point >= 0) {
        groups.hasPoint = true;
        whole = text.left(point);
        groups.fraction = text.mid(point + 1);
    }
    groups.whole = whole.split(QLatin1Char(':'));
    return groups;
}

bool resultMaskAllDigits(const QString &text)
{
    // An empty text passes, so reshape accepts an empty group and later fills it with zeros.
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

bool resultMaskAllZeros(const QString &digits)
{
    // An empty text counts as zeros: where nothing is cut off, nothing is lost.
    for (const QChar c : digits)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

} // namespace

ResultMask::ResultMask(const QString &mask)
    : m_mask(mask)
{
}

QString ResultMask::emptyResult() const
{
    QString empty = m_mask;
    empty.replace(kResultMaskDigit, QLatin1Char('0'));
    return empty;
}

bool ResultMask::isEmpty(const QString &value) const
{
    if (value.trimmed().isEmpty())
        return true;
    // Blanks count as zeros, so an untouched editor text "  .  " is empty under "##.##". The match
    // needs the full length: "0.00" is not recognised there until fit() has made it "00.00".
    QString zeroed = value;
    zeroed.replace(QLatin1Char(' '), QLatin1Char('0'));
    return zeroed == emptyResult();
}

bool ResultMask::fits(const QString &value) const
{
    // The equal length is also what makes value.at(i) valid in the loop.
    if (value.size() != m_mask.size())
        return false;
    for (qsizetype i = 0; i < m_mask.size(); ++i) {
        if (m_mask.at(i) == kResultMaskDigit ? !value.at(i).isDigit() : value.at(i) != m_mask.at(i))
            return false;
    }
    return true;
}

QString ResultMask::normalise(const QString &typed) const
{
    QString value = typed;
    value.replace(QLatin1Char(' '), QLatin1Char('0'));
    return isEmpty(value) ? QString() : value;
}

QString ResultMask::fit(const QString &value) const
{
    if (value.size() >= m_mask.size())
        return value.right(m_mask.size());
    // The missing front comes from the mask, separators included: "5.34" under "#:##.##" lacks
    // three characters, "#:#", and becomes "0:05.34".
    QString prefix = m_mask.left(m_mask.size() - value.size());
    prefix.replace(kResultMaskDigit, QLatin1Char('0'));
    return prefix + value;
}

qint64 ResultMask::plainNumber(const QString &value)
{
    qint64 number = 0;
    int digits = 0;
    for (const QChar c : value.trimmed()) {
        if (c == QLatin1Char(':') || c == QLatin1Char('.'))
            continue;
        // 18 digits always fit; no result of a mask comes near that.
        if (!c.isDigit() || digits == 18)
            break;
        number = number * 10 + c.digitValue();
        ++digits;
    }
    return number;
}

QString ResultMask::fromPlainNumber(quint64 number) const
{
    QString digits = QString::number(number);
    QString shaped;
    shaped.reserve(m_mask.size());
    // Under "#:##.##" the number 534 gives "0:05.34": 4, 3, the point, 5, then zeros around the
    // colon as the digits run out.
    for (qsizetype i = m_mask.size() - 1; i >= 0; --i) {
        const QChar c = m_mask.at(i);
        if (c != kResultMaskDigit) {
            shaped.prepend(c);
        } else if (digits.isEmpty()) {
            shaped.prepend(QLatin1Char('0'));
        } else {
            shaped.prepend(digits.back());
            digits.chop(1);
        }
    }
    return digits + shaped;
}

ResultMask::Better ResultMask::direction(const QString &kind, bool reversed)
{
    // The inequality acts as an exclusive or: a track event that is not reversed and a reversed
    // field event both let the smaller result win.
    const bool smaller = (kind == QStringLiteral("径赛")) != reversed;
    return smaller ? Better::Smaller : Better::Larger;
}

int ResultMask::compare(const QString &a, const QString &b, Better better) const
{
    const bool aEmpty = isEmpty(a);
    const bool bEmpty = isEmpty(b);
    if (aEmpty || bEmpty)
        return int(aEmpty) - int(bEmpty);
    // Plain numbers rather than texts: a result shown with leftover digits (100.00 under
    // "##.##") is longer than the mask and would sort wrongly as text.
    const qint64 pa = plainNumber(a);
    const qint64 pb = plainNumber(b);
    if (pa == pb)
        return 0;
    // Level results have to be gone by now: with Larger, equal numbers would make this comparison
    // true and put a in front.
    return (pa < pb) == (better == Better::Smaller) ? -1 : 1;
}

std::optional<QString> ResultMask::reshape(const ResultMask &from, const ResultMask &to, const QString &value,
                                           QString *error)
{
    if (value.trimmed().isEmpty())
        return QString();
    const ResultMaskGroups oldMask = resultMaskGroupsOf(from.text());
    const ResultMaskGroups newMask = resultMaskGroupsOf(to.text());
    const ResultMaskGroups old = resultMaskGroupsOf(value);
    // Groups are counted but their widths are not checked, so "100.00" is still readable under
    // "##.##".
    bool readable = old.hasPoint == oldMask.hasPoint && old.whole.size() == oldMask.whole.size()
        && resultMaskAllDigits(old.fraction);
    for (const QString &group : old.whole)
        readable = readable && resultMaskAllDigits(group);
    if (!readable) {
        if (error)
            *error = QStringLiteral("成绩 %1 不符合成绩格式 %2！").arg(value, from.text());
        return std::nullopt;
    }

    const auto dropped = [&]() -> std::optional<QString> {
        if (error)
            *error = QStringLiteral("成绩 %1 改为成绩格式 %2 时会丢掉数字，不能修改成绩格式！").arg(value, to.text());
        return std::nullopt;
    };

    // Whole groups from the right: minutes stay minutes, hours stay hours.
    const qsizetype oldCount = old.whole.size();
    const qsizetype newCount = newMask.whole.size();
    // Groups the new mask has no room for must be zero: from "#:##.##" to "##.##", "0:59.34" goes
    // on as "59.34" but "1:05.34" is refused.
    for (qsizetype i = 0; i + newCount < oldCount; ++i) {
        if (!resultMaskAllZeros(old.whole.at(i))) {
            return dropped();
        }
    }
    QStringList whole;
    for (qsizetype j = 0; j < newCount; ++j) {
        const qsizetype width = newMask.whole.at(j).size();
        // Negative for leading groups that only the new mask has; they start from an empty text
        // and are filled with zeros.
        const qsizetype oldIndex = oldCount - newCount + j;
        const QString digits = oldIndex >= 0 ? old.whole.at(oldIndex) : QString();
        if (digits.size() > width) {
            if (!resultMaskAllZeros(digits.left(digits.size() - width))) {
                return dropped();
            }
            whole << digits.right(width);
        } else {
            whole << QString(width - digits.size(), QLatin1Char('0')) + digits;
        }
    }

    // Fraction digits from the left: tenths stay tenths.
    const qsizetype fractionWidth = newMask.fraction.size();
    // A new mask without a point has width 0 here, so "12.00" under "####" becomes "0012" while
    // "12.50" is refused. A wider fraction is filled on the right: "5.3" becomes "5.30", the same
    // value.
    QString fraction = old.fraction;
    if (fraction.size() > fractionWidth) {
        if (!resultMaskAllZeros(fraction.mid(fractionWidth))) {
            return dropped();
        }
        fraction.truncate(fractionWidth);
    } else {
        fraction += QString(fractionWidth - fraction.size(), QLatin1Char('0'));
    }

    QString shaped = whole.join(QLatin1Char(':'));
    if (newMask.hasPoint)
        shaped += QLatin1Char('.') + fraction;
    return shaped;
}
