/*
 * Turns results, remarks, places, points and winds, whether typed or sent by terminals, into
 * checked values, and builds the texts shown for them. The functions keep no changing state, so
 * they can be called in any order. Input that cannot be read is answered by an empty text, a zero,
 * a limit value or nullopt, which the caller has to tell apart from a real value. Status words
 * lead to place codes through one table, and precise times rest on the same parsing as plain ones.
 */
#include "results/resulttext.h"

#include "core/fileutil.h"
#include "core/jetfunctions.h"
#include "meetdb/rules/resultmask.h"

#include <QRegularExpression>
#include <cmath>

namespace {

struct StatusWord {
    const char *word;
    int base;
};

// In the order they are looked for: a remark holding two of them takes the first.
const StatusWord kStatusWords[] = {
    {"NM", StatusNoMark}, {"DQ", StatusDQ}, {"DNF", StatusDNF}, {"DNS", StatusDNS}, {"DNC", StatusDNC},
};

// The longest texts the terminals' details are read from; anything longer is not a detail.
constexpr qsizetype kMaxDetailLength = 2048;
constexpr qsizetype kMaxMarkLength = 16;
constexpr qsizetype kMaxHeightMarkLength = 8;

const QString &remarkChoices()
{
    // The leading "|" lets remarkList append this directly to the hints. The last choice has an
    // empty code before its tab, so choosing it carries no status word.
    static const QString choices = QStringLiteral(
        "|DQ\t 犯规|DNS\t 弃权|DNF\t 中退|DNC\t 无故弃权|NM\t 参赛但无成绩|CL\t兼项请假|\t 清除");
    return choices;
}

} // namespace

// ---- Result texts ----------------------------------------------------------------------------

QString typedResult(const ResultMask &mask, const QString &typed)
{
    // Blanks left in the mask count as zeros, so " 9.85" is tested as "09.85". The length must
    // match the mask exactly; anything else gives an empty text.
    QString value = typed;
    value.replace(QLatin1Char(' '), QLatin1Char('0'));
    if (value.size() != mask.length() || !mask.fits(value))
        return QString();
    return mask.normalise(value);
}

// ---- Status words and place codes --------------------------------------------------------------

int statusBase(const QString &remark)
{
    for (const StatusWord &s : kStatusWords)
        if (remark.contains(QLatin1String(s.word), Qt::CaseSensitive))
            return s.base;
    return StatusOther;
}

// Heat 3 with LO 5 gives the status base plus 3005. For one status, codes of different heats stay
// apart only while LO is between 0 and 999.
int StatusPos(const QString &remark, int sgID, int LO)
{
    return statusBase(remark) + sgID * 1000 + LO;
}

// Relies on every base in kStatusWords being below StatusOther; a new status has to keep to that.
bool hasStatusWord(const QString &remark)
{
    return statusBase(remark) < StatusOther;
}

// Removes all five words wherever they stand, not just the one statusBase picks. The list repeats
// kStatusWords, so a word added there must be added here too.
QString stripStatusWords(const QString &remark)
{
    QString out = remark;
    for (const char *word : {"DQ", "DNS", "DNF", "DNC", "NM"})
        out.remove(QLatin1String(word), Qt::CaseSensitive);
    return out.trimmed();
}

QString remarkList(const QString &hints)
{
    return hints + remarkChoices();
}

QString markDropDown(const QString &clearText, const QList<QPair<QString, QString>> &codesAndTexts)
{
    // The first entry has a blank code and serves to clear the mark. Both values go through one
    // arg call, so a "%" sign inside a code is not taken for a placeholder.
    QString list = QStringLiteral("\t ") + clearText;
    for (const auto &item : codesAndTexts)
        list += QStringLiteral("|%1\t %2").arg(item.first, item.second);
    return list;
}

// ---- Typed places, points and winds ------------------------------------------------------------

int typedPlace(const QString &typed)
{
    QString digits = typed;
    // Inner blanks go as well, so "1 2" is read as "12".
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    const double value = jetVal(digits).toDouble();
    // Far beyond any grid: kept away from the integer's edge.
    if (!std::isfinite(value) || std::fabs(value) > 1e6)
        return value < 0 ? -1000000 : 1000000;
    // Halves round away from zero: 2.5 becomes place 3. The limit above keeps the conversion to
    // int defined.
    return static_cast<int>(std::lround(value));
}

// With no rows no place is valid, and the limit values of typedPlace are refused in any grid of
// fewer than a million rows.
bool placeInRange(int place, int rowCount)
{
    return place >= 1 && place <= rowCount;
}

double typedPoints(const QString &typed)
{
    const double value = jetVal(typed.trimmed()).toDouble();
    return std::isfinite(value) ? value : 0;
}

QString placePointsText(double points, bool blankZero)
{
    return FormatNum2(static_cast<float>(points), blankZero);
}

QString formatWind(const QString &typed)
{
    // An empty wind stays empty instead of becoming "+0.0", which would read as a measured calm.
    if (typed.trimmed().isEmpty())
        return QString();
    double value = jetVal(typed.trimmed()).toDouble();
    if (!std::isfinite(value))
        value = 0;
    QString text = QString::number(value, 'f', 1);
    if (!text.startsWith(QLatin1Char('-')))
        text.prepend(QLatin1Char('+'));
    return text;
}

// ---- Texts of results on certificates ----------------------------------------------------------

QString AddResultUnit(const QString &result, RoundKind kind)
{
    if (result.isEmpty())
        return QString();
    switch (kind) {
    case RoundKind::Field:
        return result + QStringLiteral("米");
    case RoundKind::Combined:
        return result + QStringLiteral("分");
    case RoundKind::Track:
        break;
    }
    // Works from the right, since the last colon always ends the minutes and the one before it the
    // hours: "1:02:03.45" becomes "1时02分03秒45".
    QString text = result;
    qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        text.replace(colon, 1, QStringLiteral("分"));
        colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0)
            text.replace(colon, 1, QStringLiteral("时"));
    }
    text.replace(QLatin1Char('.'), QStringLiteral("秒"));
    return text;
}

// Rounds hundredths up to the next tenth, never down: 10.21 becomes 10.30, while 10.20 stays. With
// keep, or a mask without hundredths, the result comes back untouched and shortForm has no effect.
// A text not ending in a point and two digits gives an empty text.
QString ToHandTime(const QString &result, const QString &mask, bool keep, bool shortForm)
{
    if (keep || !mask.endsWith(QLatin1String(".##")))
        return result;
    const qsizetype n = result.size();
    if (n < 3)
        return QString();
    const QChar hundredths = result.at(n - 1);
    const QChar tenthsDigit = result.at(n - 2);
    if (!hundredths.isDigit() || !tenthsDigit.isDigit() || result.at(n - 3) != QLatin1Char('.'))
        return QString();
    const int tenths = tenthsDigit.digitValue() + (hundredths.digitValue() > 0 ? 1 : 0);
    QString out;
    if (tenths < 10) {
        out = result.left(n - 2) + QString::number(tenths) + QLatin1Char('0');
    } else {
        // The carry runs from the seconds leftwards: 60 seconds make a minute, 60 minutes an
        // hour; the leftmost part only grows.
        QStringList parts = result.left(n - 3).split(QLatin1Char(':'));
        // For 1:59.95 the tenths reach 10, so 59 becomes 60, is written as 00 and carries, and 1
        // becomes 02. The text is then "02:00.00", which the mask "#:##.##" shortens to "2:00.00".
        for (qsizetype i = parts.size() - 1; i >= 0; --i) {
            bool ok = false;
            int value = parts[i].toInt(&ok);
            if (!ok)
                return QString();
            ++value;
            const bool carry = i > 0 && value == 60;
            parts[i] = QStringLiteral("%1").arg(carry ? 0 : value, 2, 10, QLatin1Char('0'));
            if (!carry)
                break;
        }
        out = parts.join(QLatin1Char(':')) + QStringLiteral(".00");
        // Back to the mask's width, but never by cutting a digit of the time: 9.95 under
        // "#.##" becomes 10.00, not 0.00.
        while (out.size() > mask.size() && out.startsWith(QLatin1Char('0')))
            out.remove(0, 1);
    }
    // The last digit is always 0 by now, so dropping it loses nothing. "0:09.80" becomes "09.8":
    // one leading zero goes, then the colon it leaves in front.
    if (shortForm) {
        out.chop(1);
        if (out.startsWith(QLatin1Char('0')))
            out.remove(0, 1);
        if (out.startsWith(QLatin1Char(':')))
            out.remove(0, 1);
    }
    return out;
}

// ---- Details written by the terminals ----------------------------------------------------------

std::optional<qint64> timeThousandths(const QString &time)
{
    static const QRegularExpression kTime(
        QStringLiteral("^([0-9]{1,3})(?::([0-9]{1,2}))?(?::([0-9]{1,2}))?(?:\\.([0-9]{0,3}))?$"));
    const QRegularExpressionMatch m = kTime.match(time.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    QList<int> groups{m.captured(1).toInt()};
    // Only the groups after the first must be below 60; the first may run higher, as in "125.30"
    // for seconds alone.
    for (int g = 2; g <= 3; ++g) {
        if (m.captured(g).isEmpty())
            continue;
        const int value = m.captured(g).toInt();
        if (value >= 60)
            return std::nullopt;
        groups << value;
    }
    qint64 seconds = 0;
    for (const int g : groups)
        seconds = seconds * 60 + g;
    QString fraction = m.captured(4);
    // Missing decimals are filled with nines, so a time counts as the latest it can stand for:
    // "10.2" gives 10299, "1:02.5" gives 62599 and "10" gives 10999.
    fraction += QString(3 - fraction.size(), QLatin1Char('9'));
    return seconds * 1000 + fraction.toInt();
}

std::optional<PreciseTime> readPreciseTime(const QString &aff)
{
    const QString text = aff.trimmed();
    if (text.isEmpty() || text.size() > kMaxMarkLength)
        return std::nullopt;
    const std::optional<qint64> thousandths = timeThousandths(text);
    if (!thousandths)
        return std::nullopt;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    PreciseTime t;
    t.text = text;
    // Tells apart times that the filling with nines makes equal: "10.29" and "10.299" both give
    // 10299, with 2 and 3 decimals.
    t.decimals = point < 0 ? 0 : static_cast<int>(text.size() - point - 1);
    t.thousandths = *thousandths;
    return t;
}

// Takes "7.12^X^7.30$+0.5^^1.1" as three marks and three winds, matched by position, so empty
// entries are kept. One bad part refuses the whole detail. For throws "$" has no special meaning.
std::optional<AttemptDetail> readAttempts(const QString &aff, FieldKind kind)
{
    if (kind != FieldKind::HorizontalJump && kind != FieldKind::Throw)
        return std::nullopt;
    const QString text = aff.trimmed();
    if (text.isEmpty() || text.size() > kMaxDetailLength)
        return std::nullopt;
    AttemptDetail detail;
    QString marks = text;
    if (kind == FieldKind::HorizontalJump) {
        // The winds follow the first "$", which must come after at least one character.
        const qsizetype dollar = text.indexOf(QLatin1Char('$'));
        if (dollar < 1)
            return std::nullopt;
        marks = text.left(dollar);
        const QString winds = text.mid(dollar + 1);
        if (winds.contains(QLatin1Char('$')))
            return std::nullopt;
        detail.winds = winds.split(QLatin1Char('^'));
    }
    detail.marks = marks.split(QLatin1Char('^'));
    if (detail.marks.size() > MaxAttempts)
        return std::nullopt;
    for (const QString &m : std::as_const(detail.marks))
        if (m.size() > kMaxMarkLength)
            return std::nullopt;
    // "^^^^^" (any number of empty winds) is how a terminal writes that it measured none.
    bool anyWind = false;
    for (const QString &w : std::as_const(detail.winds)) {
        if (w.size() > kMaxMarkLength)
            return std::nullopt;
        anyWind = anyWind || !w.trimmed().isEmpty();
    }
    // Blank winds are dropped before the counts are compared, so their number does not matter.
    // Once one wind is filled in, there must be exactly one entry per mark.
    if (!anyWind)
        detail.winds.clear();
    else if (detail.winds.size() != detail.marks.size())
        return std::nullopt;
    return detail;
}

std::optional<QStringList> readHeightMarks(const QString &aff)
{
    const QString text = aff.trimmed();
    if (text.size() > kMaxDetailLength)
        return std::nullopt;
    const qsizetype dollar = text.indexOf(QLatin1Char('$'));
    // The text before the first "$" is skipped but must not be empty; only the marks after it are
    // returned.
    if (dollar < 1)
        return std::nullopt;
    const QStringList marks = text.mid(dollar + 1).split(QLatin1Char('^'));
    if (marks.size() > MaxHeights)
        return std::nullopt;
    for (const QString &m : marks)
        if (m.size() > kMaxHeightMarkLength)
            return std::nullopt;
    return marks;
}

// ---- A heat's wind or height plan ----------------------------------------------------------------

std::optional<double> readWind(const QString &WH)
{
    // The whole text must be a number, so a lone sign or a trailing unit gives nullopt, distinct
    // from a measured 0.
    static const QRegularExpression kWind(QStringLiteral("^[+-]?[0-9]{1,2}(\\.[0-9]{1,2})?$"));
    const QString text = WH.trimmed();
    if (!kWind.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

QStringList readHeightPlan(const QString &WH)
{
    static const QRegularExpression kHeight(QStringLiteral("^[0-9]{1,2}(\\.[0-9]{1,3})?$"));
    if (WH.size() > kMaxDetailLength)
        return {};
    QStringList heights = WH.split(QLatin1Char('|'));
    // Only trailing blanks are dropped: "1.50|1.55||" gives two heights. A gap between heights
    // fails the pattern below and voids the whole plan, so an empty list means either no plan or
    // an unreadable one.
    while (!heights.isEmpty() && heights.last().trimmed().isEmpty())
        heights.removeLast();
    if (heights.size() > MaxHeights)
        return {};
    for (QString &h : heights) {
        h = h.trimmed();
        if (!kHeight.match(h).hasMatch())
            return {};
    }
    return heights;
}
