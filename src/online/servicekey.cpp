/*
 * Masks a request's credential with a tick, mixes the code with the same tick, reads both back,
 * and takes a reply's envelope apart. makeRequestKey and decodeRequestKey mirror each other: both
 * derive the mask and the code's offset from t, so a change to one must be made to the other.
 */
#include "online/servicekey.h"

#include <QStringList>
#include <cmath>

namespace ServiceKey {

// Example: "A" is 0x0041, and with a key whose low 16 bits are 0x0102 it becomes "0143". Higher
// bits of key have no effect.
QString HexXorEnc(const QString &text, qint64 key)
{
    const char16_t mask = char16_t(key & 0xFFFF);
    QString out;
    out.reserve(text.size() * 4);
    for (const QChar unit : text)
        out += QStringLiteral("%1").arg(uint(char16_t(unit.unicode() ^ mask)), 4, 16, QLatin1Char('0')).toUpper();
    return out;
}

QString HexXorDec(const QString &hex, qint64 key)
{
    if (hex.size() % 4 != 0)
        return {};
    const char16_t mask = char16_t(key & 0xFFFF);
    QString out;
    out.reserve(hex.size() / 4);
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok = false;
        const uint unit = QStringView(hex).mid(i, 4).toUInt(&ok, 16);
        if (!ok || unit > 0xFFFF)
            return {};
        out += QChar(char16_t(unit ^ mask));
    }
    // A decode that worked must not be null, because decodeRequestKey takes null for failure.
    if (out.isNull())
        out = QLatin1String("");
    return out;
}

RequestKey makeRequestKey(const std::function<qint64()> &tickMs, const std::function<void()> &waitOneMs,
                          qint64 code, const QString &credential)
{
    for (;;) {
        const qint64 t = tickMs();
        const qint64 k = t & 0xFFFF;
        // A mask of 0 would leave the credential unchanged, and decodeRequestKey refuses it too.
        if (k == 0) {
            waitOneMs();
            continue;
        }
        RequestKey key;
        key.t = t;
        key.pu = HexXorEnc(credential, t);
        if (HexXorDec(key.pu, t) != credential)
            continue;
        // Example: t = 131077 is 2 * 65536 + 5; with code 2, c is 2 * 40503 + 2 = 81008 and
        // ContentPar is 91357 - 5 = 91352.
        key.c = (t >> 16) * CodeMultiplier + code;
        key.contentPar = QString::number(ContentParBase - k);
        return key;
    }
}

std::optional<DecodedKey> decodeRequestKey(const QString &r, const QString &c, const QString &pu,
                                           const QString &contentPar)
{
    bool okR = false, okC = false, okP = false;
    const qint64 t = r.toLongLong(&okR);
    const qint64 cValue = c.toLongLong(&okC);
    const qint64 par = contentPar.toLongLong(&okP);
    // Ties ContentPar to r: both must give the same low 16 bits of t. Of c it is asked just that
    // it is a number, since the code is what remains of it after the subtraction.
    if (!okR || !okC || !okP || t <= 0 || ContentParBase - par != (t & 0xFFFF) || (t & 0xFFFF) == 0)
        return std::nullopt;
    const QString credential = HexXorDec(pu, t);
    if (credential.isNull())
        return std::nullopt;
    return DecodedKey{cValue - (t >> 16) * CodeMultiplier, credential};
}

namespace {

// The value of the leading number of a text (Val), 0 when there is none.
double leadingNumberOfReply(const QString &text)
{
    qsizetype end = 0;
    const QString trimmed = text.trimmed();
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    bool dot = false;
    while (end < trimmed.size() && (trimmed[end].isDigit() || (!dot && trimmed[end] == QLatin1Char('.')))) {
        dot = dot || trimmed[end] == QLatin1Char('.');
        ++end;
    }
    bool ok = false;
    const double value = trimmed.left(end).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

ServiceReply ParseOData(const QString &reply)
{
    ServiceReply out;
    static const QString open = QStringLiteral("<oData>");
    static const QString close = QStringLiteral("</oData>");
    static const QString br = QStringLiteral("<br>");
    const qsizetype start = reply.indexOf(open);
    if (start >= 0) {
        const qsizetype from = start + open.size();
        const qsizetype end = reply.indexOf(close, from);
        const QString content = end >= 0 ? reply.mid(from, end - from) : QString();
        if (!content.isEmpty() && content.contains(br)) {
            const QStringList pieces = content.split(br);
            // Exactly one "<br>" is accepted: "2<br>ok" gives code 2 and "ok", while a second
            // "<br>" leaves the code 0 and the reply counts as invalid.
            if (pieces.size() == 2) {
                out.code = int(std::lround(leadingNumberOfReply(pieces[0])));
                out.text = pieces[1];
            }
        }
    }
    if (out.code == 0)
        out.text = QStringLiteral("收到无效信息\r\n\r\n") + reply;
    return out;
}

} // namespace ServiceKey
