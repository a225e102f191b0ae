/*
 * Converts text to hex strings and back, either as a digest followed by ciphertext keyed from that
 * digest, or as bytes XORed with 0x80. Encoding goes from text to bytes, transforms them and ends
 * in upperHex; decoding takes the reverse path, starting in parseHex. A decoder that meets
 * malformed input gives no value rather than part of a text. The functions share no state, so
 * calls may come in any order.
 */
#include "core/sealed.h"
#include "core/aes.h"
#include "core/codepage.h"
#include "core/md5.h"

#include <QtEndian>

namespace {

constexpr int kDigestLength = 32;

enum class HexCase { UpperOnly, Either };

int hexDigit(QChar c, HexCase allowed)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (allowed == HexCase::Either && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// One bad digit rejects the whole input, while an empty input gives an empty array. "4F" becomes 4
// * 16 + 15 = 79.
std::optional<QByteArray> parseHex(QStringView hex, HexCase allowed)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes(hex.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = hexDigit(hex[2 * i], allowed);
        const int low = hexDigit(hex[2 * i + 1], allowed);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    return bytes;
}

QString upperHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// XOR with a constant undoes itself, so encoders and decoders share this step: 0x41 becomes 0xC1,
// then 0x41 again.
QByteArray flipTopBits(QByteArray bytes)
{
    for (char &b : bytes)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ 0x80u);
    return bytes;
}

std::optional<QByteArray> decodeX80(const QString &hex)
{
    const std::optional<QByteArray> bytes = parseHex(hex, HexCase::UpperOnly);
    if (!bytes)
        return std::nullopt;
    return flipTopBits(*bytes);
}

} // namespace

QByteArray toUtf16Le(const QString &text)
{
    QByteArray bytes(text.size() * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    return bytes;
}

QString fromUtf16Le(const QByteArray &bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return text;
}

QString SealStr(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QString digest = MD5().DigestStrToHexStr(text);
    // The key is the digest's UTF-16LE form; the cipher takes its first 32 bytes.
    const QByteArray cipher = aES().EncryptData(toUtf16Le(text), toUtf16Le(digest));
    return digest + upperHex(cipher);
}

std::optional<QString> UnsealStr(const QString &sealed)
{
    if (sealed.size() <= kDigestLength)
        return std::nullopt;
    const QString digest = sealed.left(kDigestLength);
    const std::optional<QByteArray> cipher = parseHex(QStringView(sealed).mid(kDigestLength), HexCase::Either);
    if (!cipher)
        return std::nullopt;
    // The key uses only the digest's first 16 characters (32 bytes of UTF-16LE), so a change in
    // the later 16 still decrypts and is caught by the digest comparison below.
    const std::optional<QByteArray> plain = aES().DecryptData(*cipher, toUtf16Le(digest));
    // fromUtf16Le would silently drop an odd last byte, so the length is checked first.
    if (!plain || plain->size() % 2 != 0)
        return std::nullopt;
    const QString text = fromUtf16Le(*plain);
    // Case matters: a sealed text always carries its digest in upper case.
    if (MD5().DigestStrToHexStr(text) != digest)
        return std::nullopt;
    return text;
}

QString HexX80Encode(const QString &text)
{
    return upperHex(flipTopBits(toCp936(text)));
}

std::optional<QString> HexX80DecodeA(const QString &hex)
{
    const std::optional<QByteArray> bytes = decodeX80(hex);
    if (!bytes)
        return std::nullopt;
    return fromCp936(*bytes);
}

QString HexX80EncodeB(const QString &text)
{
    return HexX80EncodeB(toUtf16Le(text));
}

// "A" arrives from the text overload as bytes 41 00 and gives "C180", where HexX80Encode gives
// "C1".
QString HexX80EncodeB(const QByteArray &bytes)
{
    return upperHex(flipTopBits(bytes));
}

std::optional<QString> HexX80Decode(const QString &hex)
{
    const std::optional<QByteArray> bytes = decodeX80(hex);
    if (!bytes || bytes->size() % 2 != 0)
        return std::nullopt;
    return fromUtf16Le(*bytes);
}
