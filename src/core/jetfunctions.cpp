/*
 * Lets statements written in an older SQL dialect run on SQLite, in two parts that meet in the
 * database. jetToSqlite rewrites the text of a statement, finding the places to change in a copy
 * whose literals and comments maskSqlLiterals has blanked out. registerJetFunctions adds the
 * dialect's functions to an open connection, which has to happen before a statement calling them
 * is prepared there. During a query SQLite calls the fn... callbacks: they turn arguments into
 * QVariants with sqliteValue, let jetVal, jetCStr, jetFormat or jetLike do the work where it is
 * more than a few lines, and hand the answer back through the result helpers. The state that
 * outlives a callback is the random source, which the connection owns, and the value First or Last
 * holds for its group.
 */
#include "core/jetfunctions.h"

#include <QDate>
#include <QDateTime>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <cmath>
#include <limits>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcJet, "meet.sql.functions", QtWarningMsg)

namespace {

// ---- values ------------------------------------------------------------------------------

bool isNumberType(const QVariant &v)
{
    // Types are listed one by one because QVariant would also convert texts and booleans to
    // numbers; here a boolean is no number.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isWholeType(const QVariant &v)
{
    // Kept apart from the floating types because a whole number can go through qlonglong with all
    // its digits, while a double is exact only up to 2^53.
    return isNumberType(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// A number from a number value or a text that is entirely a number (blanks around allowed).
// "inf" and "nan" are words to the query dialect, not numbers.
std::optional<double> numberOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // A number value is passed on unchecked, so an infinity stored as a real gets through here;
    // roundEven and jetFormat test for it themselves. Only the text branch below refuses it.
    if (isNumberType(v))
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    return std::nullopt;
}

// Round half to even, the rounding the "\" and MOD operators apply to their operands;
// nullopt when the whole number is beyond what a 64-bit integer holds (or is no number at
// all), which the operators answer with an overflow as the old query engine did.
std::optional<qint64> roundEven(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    // nearbyint follows the current rounding mode, by default to the nearest even number: 2.5
    // gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(d);
    constexpr double kTwoTo63 = 9223372036854775808.0; // exact as a double
    // The limits are not symmetric: -2^63 is a valid qint64, while 2^63 is one more than the
    // largest. Casting a double outside this range would be undefined behaviour, so the test has
    // to come before the cast.
    if (r < -kTwoTo63 || r >= kTwoTo63)
        return std::nullopt;
    return static_cast<qint64>(r);
}

// The text form of a double. Whole values below 1e15 print as plain integers (3.0 gives "3"), the
// others with at most 15 significant digits, which hides binary noise: 0.1 + 0.2 gives "0.3". From
// 1e15 on, the exponent form appears with a capital E, as in "1E+15". An infinity fails the size
// test and so never reaches the integer cast.
QString doubleText(double d)
{
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    QString s = QString::number(d, 'g', 15);
    return s.replace(QLatin1Char('e'), QLatin1Char('E'));
}

// ---- number formats ----------------------------------------------------------------------

// |v| as integer digits and exactly `decimals` fraction digits, rounded half away from zero
// on the 15 significant digits a double carries (so 1.005 gives 1.01, as it was typed).
std::pair<QString, QString> roundedDigits(double v, int decimals)
{
    // The rounding works on decimal digits, not on the binary value. For 1.005 and two decimals
    // the digits are 100500000000000 with the point after the first; the third fraction digit is
    // 5, so "1" and "00" are joined to "100", raised to "101" and split again into "1" and "01".
    const QString e = QString::number(std::fabs(v), 'e', 14); // d.dddddddddddddde±XX
    const int ePos = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(ePos).remove(QLatin1Char('.'));
    int point = e.mid(ePos + 1).toInt() + 1;                  // digits before the point
    // A value below 0.1 has its first digit further right than the point. 0.005 is 5e-03, so point
    // is -2 and two zeros go in front, making the fraction "005...".
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    // A number with more than 15 whole digits is filled up with zeros: 1e20 needs 21 digits before
    // the point and has 15, so six are added.
    if (point > digits.size())
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    QString whole = digits.left(point);
    QString frac = digits.mid(point);
    if (frac.size() > decimals) {
        const bool up = frac.at(decimals) >= QLatin1Char('5');
        frac.truncate(decimals);
        if (up) {
            // Whole part and fraction are joined so that a carry can run across the point.
            QString all = whole + frac;
            int i = all.size() - 1;
            for (; i >= 0; --i) {
                if (all[i] == QLatin1Char('9')) {
                    all[i] = QLatin1Char('0');
                } else {
                    all[i] = QChar(all[i].unicode() + 1);
                    break;
                }
            }
            // Every digit was a 9 and the carry left the front: 9.995 with two decimals goes from
            // "999" to "000" and becomes "1000", split as "10" and "00". The split counts from the
            // right, so the extra digit lands in the whole part.
            if (i < 0)
                all.prepend(QLatin1Char('1'));
            whole = all.left(all.size() - decimals);
            frac = all.right(decimals);
        }
    }
    frac = frac.leftJustified(decimals, QLatin1Char('0'));
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // A value below 1 can arrive here without any whole digit. formatNumberSection relies on
    // getting "0" for it, since that is what it compares with.
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    return {whole, frac};
}

// Splits a format at ";" outside quotes into its sections.
QStringList formatSections(const QString &format)
{
    // Quotes and backslashes stay in the sections, because the formatting functions interpret them
    // later. The list has at least one entry even for an empty format, so callers may use
    // sections[0] without a test.
    QStringList sections;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        // An escaped character is copied together with its backslash, so "\;" does not end a
        // section and an escaped quote does not open a quotation.
        if (c == QLatin1Char('\\') && !quoted && i + 1 < format.size()) {
            cur += c;
            cur += format[++i];
            continue;
        }
        if (c == QLatin1Char(';') && !quoted) {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    return sections;
}

// Characters of a format outside quotes and escapes, for classifying it.
QString formatSyntax(const QString &section)
{
    // jetFormat looks for placeholder letters in this text. Without dropping the literals, a
    // quoted unit such as "m" would make a format look like a date format.
    QString out;
    bool quoted = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (!quoted) {
            out += c;
        }
    }
    return out;
}

// Reads the section once, collecting literals and counting placeholders, and then builds the
// number. Literals before the first placeholder go in front, all later ones behind the number.
// With "#,##0.0#" there is one required whole digit, one required decimal and at most two, so
// 1234.5 is rounded to "1234" and "50", loses the spare zero and becomes "1,234.5". The sign is
// the caller's business: roundedDigits works on the absolute value.
QString formatNumberSection(double v, const QString &section)
{
    QString prefix, suffix;
    int minWhole = 0, minDec = 0, maxDec = 0;
    bool grouping = false, percent = false, seenDigit = false, afterPoint = false;
    bool quoted = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        QString literal;
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted) {
            literal = c;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < section.size())
                literal = section[++i];
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            if (afterPoint) {
                ++maxDec;
                // A "0" makes every decimal up to its own place required, also those written as
                // "#" before it: "0.#0" needs two decimals.
                if (c == QLatin1Char('0'))
                    minDec = maxDec;
            } else if (c == QLatin1Char('0')) {
                ++minWhole;
            }
            continue;
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
            seenDigit = true;
            // Only a comma between the first placeholder and the point switches grouping on.
            // Anywhere else it falls through to the last branch and is printed as it stands.
            continue;
        } else if (c == QLatin1Char(',') && seenDigit && !afterPoint) {
            grouping = true;
            continue;
        } else {
            // The sign is printed as a literal too; the value is multiplied only after the scan,
            // and once however many signs there are. 0.256 with "0.0%" gives "25.6%".
            if (c == QLatin1Char('%'))
                percent = true;
            literal = c;
        }
        (seenDigit ? suffix : prefix) += literal;
    }
    if (percent)
        v *= 100;
    if (!std::isfinite(v)) // a percentage of the largest numbers; the digits below need a number
        return doubleText(v);
    auto [whole, frac] = roundedDigits(v, maxDec);
    while (frac.size() > minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // Without a "0" before the point a zero whole part is not shown: 0.5 with "#.0" gives ".5".
    if (whole == QLatin1String("0") && minWhole == 0)
        whole.clear();
    // Padding has to come before grouping so that the added zeros are grouped as well: 5 with
    // "0,000" becomes "0005" and then "0,005".
    whole = whole.rightJustified(minWhole, QLatin1Char('0'));
    if (grouping) {
        // The separators go in from right to left, so an insertion never shifts a position still
        // to come. For 1234567 they are put at 4 and then at 1, giving "1,234,567".
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    }
    QString number = whole;
    if (afterPoint) // a "#" fraction left empty keeps its point: "0.##" gives "2."
        number += QLatin1Char('.') + frac;
    return prefix + number + suffix;
}

// Picks the section by sign: the first for positive numbers, the second for negative ones, the
// third for zero. A missing or empty section falls back to the first. The negative section gets
// the number without its sign and must show it in its own way: -3 with "0;(0)" gives "(3)".
QString formatNumber(double v, const QString &format)
{
    const QStringList sections = formatSections(format);
    if (v < 0 && sections.size() > 1 && !sections[1].isEmpty())
        return formatNumberSection(-v, sections[1]);
    if (v == 0 && sections.size() > 2 && !sections[2].isEmpty())
        return formatNumberSection(v, sections[2]);
    QString text = formatNumberSection(std::fabs(v), sections[0]);
    static const QRegularExpression kNonZeroDigit(QStringLiteral("[1-9]"));
    // The minus is set only when a digit other than 0 is left after rounding, so -0.004 with
    // "0.00" gives "0.00" and not "-0.00". It goes in front of any literal prefix.
    if (v < 0 && text.contains(kNonZeroDigit))
        text.prepend(QLatin1Char('-'));
    return text;
}

// ---- date formats ------------------------------------------------------------------------

std::optional<QDateTime> dateOf(const QVariant &v)
{
    // Gives the date a value stands for, or nullopt, in which case jetFormat shows the value as
    // plain text. A date without a time counts as midnight.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (isNumberType(v)) {              // a date serial: days since 1899-12-30
        const double d = v.toDouble();
        // Years 100 to 9999 are the dates there are; beyond them a serial is only a number.
        constexpr double kFirstSerial = -657434.0, kLastSerial = 2958466.0;
        // Written as a negated range so that a NaN, for which both comparisons are false, is
        // refused too. The limits also keep the milliseconds below well inside 64 bits.
        if (!(d >= kFirstSerial && d < kLastSerial))
            return std::nullopt;
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        // The fraction of a serial is the time of day: 2.5 is two and a half days after the base,
        // 1900-01-01 12:00.
        return base.addMSecs(static_cast<qint64>(std::llround(d * 86400000.0)));
    }
    const QString t = v.toString().trimmed();
    static const char *const kForms[] = {
        "yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d", "yyyy/M/d H:m:s", "yyyy/M/d H:m",
        "yyyy/M/d", "yyyy年M月d日", "yyyy-M-dTH:m:s", "H:m:s", "H:m",
    };
    for (const char *form : kForms) {
        // A form has to fit the whole trimmed text, so a date followed by other words is no date.
        // For a time alone Qt fills in 1 January 1900, and only its time parts mean anything.
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(form));
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

// Works in two passes: the format is first cut into tokens, then the meaning of each "m" is
// settled from its neighbours, which needs the tokens on both sides. In "yyyy-mm-dd hh:mm" the
// first "mm" stands between a year and a day and is the month, the second follows an hour and is
// the minutes.
QString formatDate(const QDateTime &dt, const QString &format)
{
    struct Token { QChar kind; int count; QString literal; };
    QList<Token> tokens;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        const QChar k = c.toLower();
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted) {
            // Literals carry a null kind. The search for neighbours below skips them, and the
            // output switch sends them to its default branch.
            tokens.append({QChar(), 0, QString(c)});
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < format.size())
                tokens.append({QChar(), 0, QString(format[++i])});
        } else if (QStringLiteral("ymdhns").contains(k)) {
            // A run of the same letter is one token, whatever the case, and its length selects the
            // form of the output.
            int n = 1;
            while (i + 1 < format.size() && format[i + 1].toLower() == k) {
                ++n;
                ++i;
            }
            tokens.append({k, n, {}});
        } else {
            tokens.append({QChar(), 0, QString(c)});
        }
    }
    // "m" right after an hour or right before seconds is minutes.
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != QLatin1Char('m'))
            continue;
        int prev = i - 1, next = i + 1;
        while (prev >= 0 && tokens[prev].kind.isNull())
            --prev;
        while (next < tokens.size() && tokens[next].kind.isNull())
            ++next;
        if ((prev >= 0 && tokens[prev].kind == QLatin1Char('h'))
            || (next < tokens.size() && tokens[next].kind == QLatin1Char('s')))
            tokens[i].kind = QLatin1Char('n');
    }
    const QDate d = dt.date();
    const QTime t = dt.time();
    auto num = [](int value, int count) {
        // Two or more letters give at least two digits, a single letter no padding: day 5 is "05"
        // with "dd" and "5" with "d".
        return QString::number(value).rightJustified(count >= 2 ? 2 : 1, QLatin1Char('0'));
    };
    QString out;
    for (const Token &tok : tokens) {
        switch (tok.kind.unicode()) {
        case 'y':
            // The length changes the meaning here: three or more letters give the full year, two
            // its last two digits (2008 gives "08"), and a single "y" the day of the year.
            out += tok.count >= 3 ? QString::number(d.year())
                 : tok.count == 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                                  : QString::number(d.dayOfYear());
            break;
        case 'm': out += num(d.month(), tok.count); break;
        case 'd': out += num(d.day(), tok.count); break;
        case 'h': out += num(t.hour(), tok.count); break;
        case 'n': out += num(t.minute(), tok.count); break;
        case 's': out += num(t.second(), tok.count); break;
        default: out += tok.literal; break;
        }
    }
    return out;
}

} // namespace

// ---- SQLite glue -------------------------------------------------------------------------

QVariant sqliteValue(sqlite3_value *v)
{
    // Each value is read in the type SQLite holds it in, without conversion, so the text "12"
    // stays a text and an integer keeps all 64 bits. Texts and blobs are copied, which matters
    // because SQLite's buffers are not the callback's to keep. NULL becomes an invalid QVariant,
    // which the jet functions test for.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                          sqlite3_value_bytes(v)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)),
                                   sqlite3_value_bytes(v)));
    default:
        return QVariant();
    }
}

namespace {

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the byte array is gone when this
    // function returns.
    sqlite3_result_text(ctx, u.constData(), u.size(), SQLITE_TRANSIENT);
}

// The answer keeps its kind: doubles go out as reals, whole types as 64-bit integers, an invalid
// or null value as NULL, and what remains as text.
void resultVariant(sqlite3_context *ctx, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        sqlite3_result_null(ctx);
    else if (v.typeId() == QMetaType::Double)
        sqlite3_result_double(ctx, v.toDouble());
    else if (isWholeType(v))
        sqlite3_result_int64(ctx, v.toLongLong());
    else
        resultText(ctx, v.toString());
}

// Functions that call this first answer NULL when an argument is NULL. The test is needed because
// jetCStr would turn NULL into an empty text and the difference would be lost.
bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

void invalidArgument(sqlite3_context *ctx)
{
    // An error result ends the running statement, not just this row. The -1 tells SQLite to read
    // the message up to its terminating zero.
    sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
}

void fnVal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Needs no NULL test: jetVal returns an invalid QVariant for NULL, and resultVariant turns
    // that back into NULL.
    resultVariant(ctx, jetVal(sqliteValue(argv[0])));
}

void fnMid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString s = jetCStr(sqliteValue(argv[0]));
    const qint64 start = sqlite3_value_int64(argv[1]);
    // Without a length the size of the text serves as one, which reaches the end from any start.
    // Positions count from 1, so for "abcdef" start 3 and length 2 give "cd".
    const qint64 len = argc > 2 ? sqlite3_value_int64(argv[2]) : s.size();
    if (start < 1 || len < 0)
        return invalidArgument(ctx);
    // A start behind the end gives an empty text rather than an error, and a length that is too
    // large is cut at the end.
    resultText(ctx, start > s.size() ? QString() : s.mid(start - 1, len));
}

// A count larger than the text gives the whole text, 0 an empty one; a negative count is an error.
void fnLeftRight(sqlite3_context *ctx, sqlite3_value **argv, bool left)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    const QString s = jetCStr(sqliteValue(argv[0]));
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return invalidArgument(ctx);
    resultText(ctx, left ? s.left(n) : s.right(n));
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv) { fnLeftRight(ctx, argv, true); }
void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv) { fnLeftRight(ctx, argv, false); }

void fnInStr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // The optional start comes first, so the two texts are counted from the end of the arguments,
    // which fits both forms.
    const qint64 start = argc == 3 ? sqlite3_value_int64(argv[0]) : 1;
    const QString s = jetCStr(sqliteValue(argv[argc - 2]));
    const QString sub = jetCStr(sqliteValue(argv[argc - 1]));
    if (start < 1)
        return invalidArgument(ctx);
    // Tested before the empty search text, so nothing is found behind the end, and an empty text
    // answers 0 even when the search text is empty.
    if (start > s.size())
        return sqlite3_result_int64(ctx, 0);
    if (sub.isEmpty())
        return sqlite3_result_int64(ctx, start);
    // indexOf counts from 0 and gives -1 for no match, so adding 1 yields both the position and
    // the 0 for "not found". The position counts from the start of the text, not from the start
    // argument: "b" in "Abcab" from 3 on gives 5.
    sqlite3_result_int64(ctx, s.indexOf(sub, start - 1, Qt::CaseInsensitive) + 1);
}

void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(1, argv))
        return sqlite3_result_null(ctx);
    // A number is measured by its text, so 12.50 has the length 4 of "12.5".
    sqlite3_result_int64(ctx, jetCStr(sqliteValue(argv[0])).size());
}

void fnFormat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // Only a NULL value makes the result NULL. A NULL format becomes an empty one through jetCStr
    // and counts as no format.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString format = argc > 1 ? jetCStr(sqliteValue(argv[1])) : QString();
    resultText(ctx, jetFormat(sqliteValue(argv[0]), format));
}

void fnNz(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The argument is handed back as it is, without passing through a QVariant, so its type stays
    // the same.
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        return sqlite3_result_value(ctx, argv[0]);
    if (argc > 1)
        return sqlite3_result_value(ctx, argv[1]);
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

void fnCStr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(1, argv))
        return sqlite3_result_null(ctx);
    resultText(ctx, jetCStr(sqliteValue(argv[0])));
}

// Joins the texts of its arguments. Unlike most functions here it takes NULL as an empty text:
// 'a', NULL and 'b' give "ab".
void fnCat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QString s;
    for (int i = 0; i < argc; ++i)
        s += jetCStr(sqliteValue(argv[i]));
    resultText(ctx, s);
}

void fnRnd(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The user data is the copy of the random source made for this registration; it lives until
    // deleteRandom frees it. The optional argument of Rnd has no effect.
    auto *random = static_cast<std::function<double()> *>(sqlite3_user_data(ctx));
    sqlite3_result_double(ctx, (*random)());
}

void jetOverflow(sqlite3_context *ctx)
{
    sqlite3_result_error(ctx, "Overflow", -1);
}

// Operands of "\" and MOD: numbers rounded half to even; a divisor of 0 is an error, and so
// is an operand beyond the 64-bit whole numbers (a value a meet file can hold as a real).
bool wholeOperands(sqlite3_context *ctx, sqlite3_value **argv, qint64 *a, qint64 *b)
{
    // Callers deal with NULL beforehand; one arriving here would be reported as a type mismatch.
    // Texts that are entirely numbers are accepted.
    const auto x = numberOf(sqliteValue(argv[0]));
    const auto y = numberOf(sqliteValue(argv[1]));
    if (!x || !y) {
        sqlite3_result_error(ctx, "Type mismatch", -1);
        return false;
    }
    // Whole numbers are taken as they are: a double does not hold every 64-bit number.
    const auto whole = [](sqlite3_value *v, double d) {
        // 9007199254740993, which is 2^53 + 1, would turn into ...992 on its way through a double.
        return sqlite3_value_type(v) == SQLITE_INTEGER ? std::optional<qint64>(sqlite3_value_int64(v))
                                                       : roundEven(d);
    };
    const auto wa = whole(argv[0], *x);
    const auto wb = whole(argv[1], *y);
    if (!wa || !wb) {
        jetOverflow(ctx);
        return false;
    }
    *a = *wa;
    *b = *wb;
    // Tested after rounding, so a divisor of 0.5, which rounds to 0, is a division by zero as
    // well.
    if (*b == 0) {
        sqlite3_result_error(ctx, "Division by zero", -1);
        return false;
    }
    return true;
}

// The one quotient of two 64-bit numbers that a 64-bit number cannot hold: the machine's
// division traps on it (and on the remainder that goes with it).
bool jetQuotientOverflows(qint64 a, qint64 b)
{
    return a == std::numeric_limits<qint64>::min() && b == -1;
}

void fnIntDiv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 a = 0, b = 0;
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    if (!wholeOperands(ctx, argv, &a, &b))
        return;
    if (jetQuotientOverflows(a, b))
        return jetOverflow(ctx);
    // C++ division drops the fraction towards zero, so -7 by 2 gives -3. The operands were rounded
    // before: 7.5 by 2 is 8 by 2 and gives 4.
    sqlite3_result_int64(ctx, a / b);
}

void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    qint64 a = 0, b = 0;
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    if (!wholeOperands(ctx, argv, &a, &b))
        return;
    if (jetQuotientOverflows(a, b)) // the old engine divided to find the remainder, and overflowed
        return jetOverflow(ctx);
    // The remainder takes the sign of the first operand: -7 and 3 give -1.
    sqlite3_result_int64(ctx, a % b);
}

void fnLike(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, jetLike(jetCStr(sqliteValue(argv[0])), jetCStr(sqliteValue(argv[1])),
                                    Qt::CaseInsensitive) ? 1 : 0);
}

// SQLite hands out this memory filled with zeros and runs no constructor, so the struct has to
// stay plain, and all zeros has to mean "no row yet". value is an owned copy.
struct PickState { sqlite3_value *value; bool seen; };

// One step for both aggregates, in the order in which SQLite delivers the rows. First keeps the
// value of the first row even when it is NULL; Last replaces its value on every row.
void pickStep(sqlite3_context *ctx, sqlite3_value *v, bool last)
{
    auto *st = static_cast<PickState *>(sqlite3_aggregate_context(ctx, sizeof(PickState)));
    if (!st)
        return sqlite3_result_error_nomem(ctx);
    if (st->seen && !last)
        return;
    sqlite3_value_free(st->value);
    // The argument is valid only during this call, so it has to be duplicated. The previous copy
    // is freed just before, which does nothing on the first row, when the pointer is null.
    st->value = sqlite3_value_dup(v);
    st->seen = true;
}

void firstStep(sqlite3_context *ctx, int, sqlite3_value **argv) { pickStep(ctx, argv[0], false); }
void lastStep(sqlite3_context *ctx, int, sqlite3_value **argv) { pickStep(ctx, argv[0], true); }

void pickFinal(sqlite3_context *ctx)
{
    // Asking for 0 bytes allocates nothing and gives null when no step ran, so a group without
    // rows answers NULL.
    auto *st = static_cast<PickState *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->value)
        return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, st->value);
    // sqlite3_result_value has taken its own copy by now. SQLite releases the state block itself
    // but knows nothing of the value it points to.
    sqlite3_value_free(st->value);
    st->value = nullptr;
}

// SQLite calls this when the function is replaced, when the connection closes and also when the
// registration fails, so the registering code must not delete the object itself.
void deleteRandom(void *p)
{
    delete static_cast<std::function<double()> *>(p);
}

} // namespace

// ---- public ------------------------------------------------------------------------------

sqlite3 *sqliteHandleOf(const QSqlDatabase &db)
{
    // The handle belongs to the driver and is good only while the connection stays open; callers
    // must neither close nor keep it.
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The type name is checked because another database driver returns a handle of another type,
    // and the cast below would then read a foreign pointer.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    // constData points to the pointer stored in the variant, hence the extra dereference.
    return *static_cast<sqlite3 *const *>(v.constData());
}

sqlite3_stmt *sqliteStatementOf(const QSqlQuery &q)
{
    const QVariant v = q.result() ? q.result()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(v.constData());
}

// Functions belong to one connection, so each connection that runs such statements needs its own
// call. A failing registration does not stop the others; the result is true only when all
// succeeded.
bool registerJetFunctions(QSqlDatabase &db, std::function<double()> random)
{
    sqlite3 *h = sqliteHandleOf(db);
    if (!h) {
        qCWarning(lcJet) << "no open SQLite connection to register the query functions on";
        return false;
    }
    if (!random)
        random = [] { return QRandomGenerator::global()->generateDouble(); };

    using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);
    // SQLite tells functions apart by name and number of arguments, so a function with an optional
    // argument has two rows; -1 accepts any number. Left and Right carry a prefix because they are
    // join keywords in SQL; jetToSqlite renames their calls to match.
    struct Scalar { const char *name; int args; Fn fn; };
    static const Scalar kScalars[] = {
        {"Val", 1, fnVal},        {"Mid", 2, fnMid},          {"Mid", 3, fnMid},
        {"InStr", 2, fnInStr},    {"InStr", 3, fnInStr},      {"JetLeft", 2, fnLeft},
        {"JetRight", 2, fnRight}, {"Len", 1, fnLen},          {"Format", 1, fnFormat},
        {"Format", 2, fnFormat},  {"Nz", 1, fnNz},            {"Nz", 2, fnNz},
        {"CStr", 1, fnCStr},      {"Cat", -1, fnCat},         {"IntDiv", 2, fnIntDiv},
        {"Mod", 2, fnMod},        {"JetLike", 2, fnLike},
    };
    // Deterministic functions may be evaluated once and reused for equal arguments. A function
    // whose answer can change between calls must not get this flag.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    bool ok = true;
    for (const Scalar &s : kScalars)
        ok &= sqlite3_create_function_v2(h, s.name, s.args, flags, nullptr, s.fn, nullptr,
                                         nullptr, nullptr) == SQLITE_OK;
    for (int args : {0, 1}) // Rnd is new on every call: not deterministic
        ok &= sqlite3_create_function_v2(h, "Rnd", args, SQLITE_UTF8,
                                         new std::function<double()>(random), fnRnd, nullptr,
                                         nullptr, deleteRandom) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(h, "First", 1, flags, nullptr, nullptr, firstStep, pickFinal,
                                     nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(h, "Last", 1, flags, nullptr, nullptr, lastStep, pickFinal,
                                     nullptr) == SQLITE_OK;
    if (!ok)
        qCWarning(lcJet) << "registering the query functions failed:" << sqlite3_errmsg(h);
    return ok;
}

// Returns a text of exactly the same length, so a position found in it is valid in the original.
// Delimiters stay, the contents of literals and quoted names become "_" and comments become
// blanks: 'it''s' turns into '_____'.
QString maskSqlLiterals(const QString &sql)
{
    QString out = sql;
    int i = 0;
    const int n = sql.size();
    auto maskUntil = [&](QChar close, bool doubled) {
        int j = i + 1;
        while (j < n) {
            if (sql[j] == close) {
                // A doubled closing quote is part of the literal and does not end it. Brackets
                // have no such rule and are called with doubled false.
                if (doubled && j + 1 < n && sql[j + 1] == close) {
                    out[j] = out[j + 1] = QLatin1Char('_');
                    j += 2;
                    continue;
                }
                break;
            }
            out[j++] = QLatin1Char('_');
        }
        // Goes on behind the closing character. An unclosed literal is masked to the end, and i
        // then lies past n, which ends the outer loop.
        i = j + 1;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            maskUntil(c, true);
        } else if (c == QLatin1Char('[')) {
            maskUntil(QLatin1Char(']'), false);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The line break itself is kept, so the text behind the comment stays separated.
            while (i < n && sql[i] != QLatin1Char('\n'))
                out[i++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            while (i < stop)
                out[i++] = QLatin1Char(' ');
        } else {
            ++i;
        }
    }
    return out;
}

// Searches in the masked text but edits the original, so words inside literals, bracketed names
// and comments are left alone. "SELECT LEFT(a,2) FROM t WHERE b MOD 2 = 0" becomes "SELECT
// JetLEFT(a,2) FROM t WHERE b % 2 = 0"; the mixed case does no harm, as SQLite ignores case in
// function names.
QString jetToSqlite(const QString &sql)
{
    const QString masked = maskSqlLiterals(sql);
    struct Edit { int pos; int len; QString text; };
    QList<Edit> edits;
    static const QRegularExpression kWord(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    static const QRegularExpression kDeleteStar(
        QStringLiteral("\\bDELETE\\s+(?:[A-Za-z_][A-Za-z0-9_]*\\.)?\\*\\s*(?=FROM\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    auto prevChar = [&](int pos) {
        return pos > 0 ? masked[pos - 1] : QChar();
    };
    auto nextNonSpace = [&](int pos) {
        while (pos < masked.size() && masked[pos].isSpace())
            ++pos;
        return pos < masked.size() ? masked[pos] : QChar();
    };
    for (auto it = kWord.globalMatch(masked); it.hasNext();) {
        const auto m = it.next();
        const QChar before = prevChar(m.capturedStart());
        // A word behind "." is a field name, and one behind ":", "@" or "$" a parameter. The last
        // test covers names that begin with letters outside ASCII: the pattern sees only their
        // ASCII tail, which must not be taken for a word of its own.
        if (before == QLatin1Char('.') || before == QLatin1Char(':') || before == QLatin1Char('@')
            || before == QLatin1Char('$') || (before.isLetterOrNumber() && before.unicode() > 127))
            continue;
        const QString word = m.captured().toUpper();
        const QChar after = nextNonSpace(m.capturedEnd());
        // The next character decides: "MOD(" is left as a call of the registered function and
        // "MOD." as a table name, while LEFT and RIGHT change only before "(", so "LEFT JOIN"
        // stays a join.
        if (word == QLatin1String("MOD") && after != QLatin1Char('(') && after != QLatin1Char('.'))
            edits.append({static_cast<int>(m.capturedStart()), 3, QStringLiteral("%")});
        else if ((word == QLatin1String("LEFT") || word == QLatin1String("RIGHT"))
                 && after == QLatin1Char('('))
            edits.append({static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()),
                          QStringLiteral("Jet") + m.captured()});
    }
    for (int i = 0; i < masked.size(); ++i)
        if (masked[i] == QLatin1Char('\\'))
            edits.append({i, 1, QStringLiteral("/")});
    for (auto it = kDeleteStar.globalMatch(masked); it.hasNext();) {
        const auto m = it.next();
        // SQLite accepts no field list here: "DELETE * FROM t" and "DELETE t.* FROM t" both become
        // "DELETE FROM t".
        edits.append({static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()),
                      QStringLiteral("DELETE ")});
    }
    // Applied from the end to the start, because a replacement may change the length and would
    // shift every position behind it.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.pos > b.pos; });
    QString out = sql;
    for (const Edit &e : edits)
        out.replace(e.pos, e.len, e.text);
    return out;
}

QVariant jetVal(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    // A number comes back unchanged, type included; only texts are parsed.
    if (isNumberType(value))
        return value;
    QString s = value.toString();
    // Blanks, tabs and line breaks anywhere are passed over. Without a pattern: ranking and
    // scoring read numbers through here for every comparison.
    s.removeIf([](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
                                    || c == QLatin1Char('\n'); });
    auto whole = [](double d) -> QVariant {
        // Whole results become integers, so "12" gives 12 and not 12.0. The limit lies just under
        // 2^53, up to which a double holds every whole number exactly.
        if (d == std::floor(d) && std::fabs(d) < 9e15)
            return QVariant(static_cast<qlonglong>(d));
        return QVariant(d);
    };
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        const bool hex = s[1].toUpper() == QLatin1Char('H');
        static const QRegularExpression kHex(QStringLiteral("^[0-9A-Fa-f]*"));
        static const QRegularExpression kOct(QStringLiteral("^[0-7]*"));
        // Digits are taken as far as they fit the base: "&H1F" gives 31 and "&O17" gives 15. With
        // no digits, or more than 64 bits can hold, the conversion yields 0.
        const QString digits = (hex ? kHex : kOct).match(s.mid(2)).captured();
        return whole(static_cast<double>(digits.toLongLong(nullptr, hex ? 16 : 8)));
    }
    static const QRegularExpression kNumber(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([EeDd][+-]?\\d+)?"));
    // Takes the number at the front and ignores the rest: "12.5kg" gives 12.5, and "abc" has no
    // match and gives 0. An exponent counts only when digits follow it, so "12E" is 12.
    const QString m = kNumber.match(s).captured();
    if (m.isEmpty())
        return QVariant(qlonglong(0));
    QString text = m;
    text.replace(QLatin1Char('D'), QLatin1Char('E')).replace(QLatin1Char('d'), QLatin1Char('E'));
    return whole(text.toDouble());
}

QString jetCStr(const QVariant &value)
{
    // NULL becomes an empty text here; a caller that has to tell the two apart must test before
    // calling.
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return doubleText(value.toDouble());
    return value.toString();
}

QString jetFormat(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (format.isEmpty())
        return jetCStr(value);
    const QStringList sections = formatSections(format);
    const QString syntax = formatSyntax(sections[0]);
    static const QRegularExpression kDigit(QStringLiteral("[0#]"));
    static const QRegularExpression kDatePart(QStringLiteral("[ymdhnsYMDHNS]"));
    // The first section decides the kind. A digit placeholder outweighs date letters, so "0.00m"
    // is a number format with the letter as its unit, and 7.5 gives "7.50m".
    if (!syntax.contains(kDigit) && syntax.contains(kDatePart)) {
        const auto dt = dateOf(value);
        // Only the first section applies to dates. A value that is no date comes back as its plain
        // text, not as an error.
        return dt ? formatDate(*dt, sections[0]) : jetCStr(value);
    }
    const auto number = numberOf(value);
    // The finite test is needed because numberOf passes an infinite number value through. Texts
    // that are no numbers are returned unformatted.
    return number && std::isfinite(*number) ? formatNumber(*number, format) : jetCStr(value);
}

// Translates the pattern into a regular expression anchored at both ends, so it has to cover the
// whole text: "A#*" becomes "^A[0-9].*$", which fits "A12" but not "BA12".
bool jetLike(const QString &text, const QString &pattern, Qt::CaseSensitivity cs)
{
    QString rx = QStringLiteral("^");
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('*')) {
            rx += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            rx += QLatin1Char('.');
        } else if (c == QLatin1Char('#')) {
            rx += QLatin1String("[0-9]");
        } else if (c == QLatin1Char('[')) {
            const int end = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0)
                return false; // an unclosed list matches nothing
            QString list = pattern.mid(i + 1, end - i - 1);
            QString cls = QStringLiteral("[");
            if (list.startsWith(QLatin1Char('!'))) {
                cls += QLatin1Char('^');
                list.remove(0, 1);
            }
            // Only "-" keeps its meaning, for ranges such as "a-f". The rest is escaped, so a "^"
            // or a backslash in a list stands for itself.
            for (const QChar lc : list)
                cls += lc == QLatin1Char('-') ? QString(lc)
                                              : QRegularExpression::escape(QString(lc));
            // An empty list, also one holding just "!", would make an invalid expression; "(?!)"
            // is valid and never matches.
            rx += list.isEmpty() ? QStringLiteral("(?!)") : cls + QLatin1Char(']');
            i = end;
        } else {
            rx += QRegularExpression::escape(QString(c));
        }
    }
    rx += QLatin1Char('$');
    // With this option "*" and "?" also match line breaks inside a text.
    QRegularExpression re(rx, QRegularExpression::DotMatchesEverythingOption
                                  | (cs == Qt::CaseInsensitive
                                         ? QRegularExpression::CaseInsensitiveOption
                                         : QRegularExpression::NoPatternOption));
    return re.match(text).hasMatch();
}
