/*
 * Cleans typed or imported text, reads and writes dates, breaks headings into lines, turns numbers
 * into bib and binary texts, and words the network error box. CleanText and FilterKey judge
 * characters by the same forbidden set, one for a whole text and the other for a single key. What
 * CleanText drops as a hidden control, withVisibleControls spells out instead. The forbidden set
 * and the tick's timer are made on first use and kept from then on.
 */
#include "core/texthelpers.h"

#include "core/codepage.h"
#include "core/msgbox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>

const QString &forbiddenChars()
{
    static const QString chars = QString::fromUtf8("\"'<>&/\\*?|:+=%#↑↓→□◇");
    return chars;
}

bool isHiddenControl(QChar c)
{
    const char16_t u = c.unicode();
    // Line breaks and tabs have rules of their own.
    if (u == u'\r' || u == u'\n' || u == u'\t')
        return false;
    // NUL and the other control characters, and the marks that turn the direction of text
    // (a name could be made to read backwards in a list or a file name).
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F
           || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString withVisibleControls(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (isHiddenControl(c))
            shown += QStringLiteral("〈U+%1〉").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

// The order is fixed: hidden controls, blanks, forbidden characters, line breaks, tabs. Trimming
// sees the text before the forbidden characters go, so "* abc" with trimMode 1 gives " abc". The
// allowed characters are spared from the two character lists, but neither hidden controls nor tabs
// can be kept that way.
QString CleanText(const QString &text, const QString &extra, bool removeLineBreaks, int trimMode, const QString &allowed)
{
    QString s = text;
    s.removeIf(isHiddenControl);
    if (trimMode == 2)
        s.remove(QLatin1Char(' '));
    else if (trimMode == 1) {
        qsizetype b = 0, e = s.size();
        while (b < e && s.at(b) == QLatin1Char(' '))
            ++b;
        while (e > b && s.at(e - 1) == QLatin1Char(' '))
            --e;
        s = s.mid(b, e - b);
    }
    if (s.isEmpty())
        return s;
    for (const QChar c : forbiddenChars())
        if (!allowed.contains(c))
            s.remove(c);
    for (const QChar c : extra)
        if (!allowed.contains(c))
            s.remove(c);
    if (removeLineBreaks) {
        s.remove(QStringLiteral("\r\n"));
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
    }
    s.remove(QLatin1Char('\t'));
    return s;
}

// allowed is asked first and so outweighs both lists: "*" (42) gives 0, but stays 42 when allowed
// holds it. Codes of 0 or below go back unchanged.
int FilterKey(int keyCode, const QString &extra, const QString &allowed)
{
    if (keyCode <= 0)
        return keyCode;
    const char32_t code = static_cast<char32_t>(keyCode);
    const QString key = QString::fromUcs4(&code, 1);
    if (allowed.contains(key))
        return keyCode;
    if (forbiddenChars().contains(key) || extra.contains(key))
        return 0;
    return keyCode;
}

// The year is written without padding, month and day with two digits; withSeconds has no effect
// unless withTime is set.
QString FormatDateStr(const QDateTime &value, bool withTime, const QString &separator, bool withSeconds)
{
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    QString s = QString::number(d.year()) + separator + QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'))
                + separator + QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
    if (withTime) {
        const QTime t = value.time();
        s += QStringLiteral(" %1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
        if (withSeconds)
            s += QStringLiteral(":%1").arg(t.second(), 2, 10, QLatin1Char('0'));
    }
    return s;
}

namespace {

// The date forms the program writes and users type: 2024-05-06, 2024/5/6, 2024.5.6 and
// 2024年5月6日, each with an optional time.
std::optional<QDateTime> parseWholeDate(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The forms are tried in order and the first that fits the whole trimmed text wins; a form
    // without a time gives midnight.
    static const char *dateForms[] = {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyy年M月d日"};
    static const char *timeForms[] = {"", " H:mm", " H:mm:ss"};
    for (const char *df : dateForms)
        for (const char *tf : timeForms) {
            const QString form = QString::fromUtf8(df) + QString::fromLatin1(tf);
            const QDateTime dt = QDateTime::fromString(text, form);
            if (dt.isValid())
                return dt;
        }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> dateFromText(const QString &text)
{
    if (auto whole = parseWholeDate(text))
        return whole;
    // For "2024-05-06 abc" the whole text is no date, so the part before the blank is read and
    // gives that day at midnight. A blank in first place has nothing before it, hence the test for
    // more than 0.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank > 0)
        return parseWholeDate(text.left(blank));
    return std::nullopt;
}

int SplitNumText(QString &text)
{
    if (text.isEmpty())
        return 0;
    QStringList parts;
    QString rest = text;
    while (!rest.isEmpty()) {
        // The value of the leading number, as a numeric reading of the text's prefix.
        qsizetype n = 0;
        while (n < rest.size() && (rest.at(n).isDigit() && rest.at(n).unicode() < 128))
            ++n;
        if (n < rest.size() && rest.at(n) == QLatin1Char('.') && n > 0) {
            qsizetype m = n + 1;
            while (m < rest.size() && rest.at(m).unicode() < 128 && rest.at(m).isDigit())
                ++m;
            if (m > n + 1)
                n = m;
        }
        const double value = n > 0 ? rest.left(n).toDouble() : 0.0;
        const qint64 rounded = qRound64(value);
        // A reading of 0 takes one character, be it a "0" or a letter, so part is never empty and
        // each pass shortens rest until the loop ends. "4×100米" gives 4, then × (no digits, so 0),
        // then 100, then 米.
        QString part = rounded != 0 ? QString::number(rounded) : rest.left(1);
        parts.append(part);
        rest = rest.mid(part.size());
    }
    int widest = 0;
    for (const QString &p : parts)
        widest = std::max(widest, cp936Length(p));
    text = parts.join(QStringLiteral("\r\n"));
    return widest;
}

QString FormatAthNo(qint64 athID, int bibDigits, bool plain)
{
    if (athID >= 1 && athID <= 999999 && bibDigits > 0) {
        // Athlete 23 at width 4 becomes "0000023" and keeps the last four characters, "0023". An
        // id longer than the width keeps its last digits: 1234 at width 3 gives "234".
        const QString padded = QStringLiteral("00000") + QString::number(athID);
        return padded.right(bibDigits);
    }
    return plain ? QString::number(athID) : QString();
}

QString ToBinStr(qint32 value)
{
    if (value <= 0)
        return {};
    return QString::number(value, 2);
}

qint32 BinStrToLong(const QString &digits)
{
    qint32 result = 0;
    // "101" runs through 1, 2 and 5. A character that is no digit counts as 0 but still shifts the
    // result; an empty text gives 0, matching ToBinStr, which writes 0 as an empty text.
    for (const QChar c : digits)
        result = result * 2 + (c.isDigit() ? c.digitValue() : 0);
    return result;
}

qint64 TickMs()
{
    // The timer starts on the first call, so a single reading means little and callers should
    // compare two.
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer.elapsed();
}

QString netErrorText(const QString &operation, const QString &detail)
{
    QStringList lines = {operation + QStringLiteral("错误！"),
                         QStringLiteral("关闭软件，确保网络正常后，再重新打开软件试试！"),
                         QStringLiteral("若故障依旧，请联系软件企业微信客服解决问题。")};
    if (!detail.isEmpty())
        lines.append(QStringLiteral("Msg:") + detail);
    return msgLines(lines);
}

QString netErrorTitle(const QString &kind, int errorCode)
{
    return QStringLiteral("错误:") + kind + QString::number(errorCode);
}

void ShowNetError(const QString &operation, int errorCode, const QString &detail, const QString &kind)
{
    MsgBoxEx(netErrorText(operation, detail), MsgCritical, netErrorTitle(kind, errorCode));
}

bool OpenReportFile(const QString &cachePath, QString &path, QFile &file, QString *error)
{
    if (path.isEmpty()) {
        QRandomGenerator *rng = QRandomGenerator::global();
        const int length = static_cast<int>(rng->bounded(6, 18));
        QString name(1, QChar(0x3000));
        for (int i = 1; i < length; ++i)
            name += rng->bounded(2) ? QChar(0x3000) : QChar(QLatin1Char(' '));
        QString folder = cachePath;
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        path = folder + name;
    }
    // QFile has to be closed before it takes another name, and the caller may hand in one that is
    // still open.
    file.close();
    file.setFileName(path);
    // Append would keep what the file already holds, so an old report has to go first; if it
    // cannot be removed, nothing is opened.
    if (file.exists() && !file.remove()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
