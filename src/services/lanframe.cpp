/*
 * Turns a connection's raw bytes into frame bodies, decides whether a body is a request worth
 * answering, and builds the signed frames going the other way. LanFrameReader carries the only
 * per-connection state here. Bodies from its feed go to checkLanFrame with the connection's
 * challenge and last counter, and what a passed request yields (cd, cmd) goes back into
 * buildLanAnswer. Both directions sign through lanDigest with texts from lanCheckTexts, so the two
 * ends must agree on the pairing code and on the order in which fields are joined.
 */
#include "services/lanframe.h"

#include "core/codepage.h"
#include "core/md5.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

const QByteArray kFrameBegin = QByteArrayLiteral("$BEG$");
const QByteArray kFrameEnd = QByteArrayLiteral("$END$");
const QByteArray kCopySeparator = QByteArrayLiteral("$SP$");
const QByteArray kChallengeCommand = QByteArrayLiteral("CHL");
constexpr int kDigestLength = 32;
constexpr int kCmdLength = kDigestLength + 1;
constexpr int kCommandLength = 3;
// Command and number together take 3 + 8 = 11 bytes; with the 33 of kCmdLength, a payload without
// data is 44 bytes long.
constexpr int kHeadLength = kCommandLength + LanCounterLength;
// The alphabet of pairing codes: capitals and digits read aloud or typed without doubt.
const QString kPairingAlphabet = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ23456789");
constexpr int kPairingCodeLength = 12;

// True for empty input too, so callers fix the length first.
bool isUpperHex(const QByteArray &digits)
{
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool isDigits(const QByteArray &digits)
{
    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool hasControlByte(const QByteArray &bytes)
{
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes,
        // refusing all Chinese text.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F)
            return true;
    }
    return false;
}

// Bytes that read as code-page-936 text and give the same bytes back.
bool isCp936Text(const QByteArray &bytes)
{
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Pure ASCII skips the conversion; other bytes must survive decoding and encoding unchanged,
    // which malformed sequences do not.
    return ascii || toCp936(fromCp936(bytes)) == bytes;
}

} // namespace

LanCheckTexts lanCheckTexts(const QString &pairingCode)
{
    LanCheckTexts texts;
    if (pairingCode.isEmpty())
        return texts;
    const QByteArray key = pairingCode.toUtf8();
    // The digit is the message and the pairing code the key; hash() takes them in that order.
    for (int i = 0; i < int(texts.size()); ++i)
        texts[i] = QMessageAuthenticationCode::hash(QByteArray::number(i), key, QCryptographicHash::Sha256)
                       .toHex()
                       .toUpper()
                       .left(23);
    return texts;
}

QByteArray lanDigest(const QByteArray &checkText, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, checkText, QCryptographicHash::Sha256)
        .toHex()
        .toUpper()
        .left(kDigestLength);
}

QString drawLanPairingCode()
{
    QString code;
    for (int i = 0; i < kPairingCodeLength; ++i)
        code += kPairingAlphabet.at(int(QRandomGenerator::system()->bounded(quint32(kPairingAlphabet.size()))));
    return code;
}

bool isLanPairingCode(const QString &code)
{
    if (code.size() != kPairingCodeLength)
        return false;
    for (const QChar c : code)
        if (!kPairingAlphabet.contains(c))
            return false;
    return true;
}

QByteArray drawLanChallenge()
{
    // Each 32-bit word gives 8 hex digits, so 32 / 8 = 4 words make 16 bytes and 32 digits.
    std::array<quint32, LanChallengeLength / 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof words)).toHex().toUpper();
}

QByteArray buildLanChallenge(const QByteArray &challenge, const LanCheckTexts &texts, int j)
{
    return kFrameBegin + kChallengeCommand + challenge + lanDigest(texts[j % 9], kChallengeCommand + challenge)
        + QByteArray::number(j % 9) + kFrameEnd;
}

QByteArray readLanChallenge(const QByteArray &body, const LanCheckTexts &texts)
{
    // The exact size, 3 + 32 + 33 = 68, makes the fixed offsets and back() below valid.
    if (body.size() != kCommandLength + LanChallengeLength + kCmdLength || !body.startsWith(kChallengeCommand))
        return {};
    const QByteArray challenge = body.mid(kCommandLength, LanChallengeLength);
    const QByteArray digest = body.mid(kCommandLength + LanChallengeLength, kDigestLength);
    const char j = body.back();
    // The range test on j comes before it is used as an index. An empty text is refused because a
    // digest under an empty key proves no pairing code.
    if (!isUpperHex(challenge) || j < '0' || j > '8' || texts[j - '0'].isEmpty()
        || !sameBytes(lanDigest(texts[j - '0'], kChallengeCommand + challenge), digest))
        return {};
    return challenge;
}

QByteArray lanCounterDigits(qint64 counter)
{
    // 42 becomes "00000042". A number above LanMaxCounter would lose its last digits, so callers
    // stay within it.
    return QByteArray::number(counter).rightJustified(LanCounterLength, '0', true);
}

QByteArray lanRequestDigest(const QByteArray &checkText, const QByteArray &challenge, qint64 counter,
                            const QByteArray &cd, const QByteArray &dat)
{
    return lanDigest(checkText, challenge + cd + lanCounterDigits(counter) + dat);
}

LanFrameReader::LanFrameReader(int maxFrameBytes)
    : m_maxFrameBytes(maxFrameBytes)
{
}

void LanFrameReader::reset()
{
    m_buffer.clear();
    m_inFrame = false;
}

// Yields at most one frame per call; an unfinished one stays in the buffer for the next call.
LanFrameReader::Result LanFrameReader::feed(const QByteArray &bytes)
{
    Result result;
    m_buffer += bytes;
    if (!m_inFrame) {
        const qsizetype begin = m_buffer.indexOf(kFrameBegin);
        // Up to 4 bytes stay: "xx$BE" drops one byte and keeps "x$BE", which a following "G$"
        // completes.
        if (begin < 0) {
            // Keep only a tail that may still grow into "$BEG$".
            const qsizetype keep = std::min<qsizetype>(m_buffer.size(), kFrameBegin.size() - 1);
            result.junkBytes = int(m_buffer.size() - keep);
            m_buffer = m_buffer.right(keep);
            return result;
        }
        result.junkBytes = int(begin);
        m_buffer.remove(0, begin);
        m_inFrame = true;
    }
    // Search only the bytes this read could have completed a marker with.
    const qsizetype from = std::max<qsizetype>(kFrameBegin.size(),
                                               m_buffer.size() - bytes.size() - (kFrameEnd.size() - 1));
    // With 100 bytes held and 10 new, the search starts at 110 - 10 - 4 = 96, so an end marker
    // split between reads is found. Starting no earlier than 5 keeps the last "$" of "$BEG$" from
    // opening "$END$".
    const qsizetype end = m_buffer.indexOf(kFrameEnd, from);
    if (end < 0) {
        if (m_buffer.size() > m_maxFrameBytes) {
            result.overflow = true;
            reset();
        }
        return result;
    }
    // A frame can pass the cap and end within one read, so the cap is tested here as well; end
    // counts the begin marker and the body.
    if (end > m_maxFrameBytes) {
        result.overflow = true;
    } else if (end + kFrameEnd.size() < m_buffer.size()) {
        result.droppedFrames = 1;
    } else {
        result.frames << m_buffer.mid(kFrameBegin.size(), end - kFrameBegin.size());
    }
    // Clears whatever followed the end marker too, so the next read starts outside any frame.
    reset();
    return result;
}

bool isLanCommand(const QByteArray &cd)
{
    static const QList<QByteArray> commands{"AUT", "GRS", "UJL", "UCJ", "URS", "SQL"};
    return commands.contains(cd);
}

// Form is checked before the digest, and the number's freshness after it, so Stale is reported
// only for a request signed with the right text.
LanRefusal checkLanFrame(const QByteArray &body, const LanCheckTexts &texts, const LanFreshness &freshness,
                         LanRequest *request)
{
    const qsizetype firstSeparator = body.indexOf(kCopySeparator);
    const QByteArray payload = firstSeparator < 0 ? body : body.left(firstSeparator);
    if (firstSeparator >= 0) {
        // Every copy after "$SP$" must be the payload itself.
        qsizetype at = firstSeparator;
        while (at >= 0) {
            // A trailing "$SP$" makes an empty last copy, which fails against a payload that is
            // not empty. Data holding "$SP$" itself would be split here, so it cannot be sent.
            const qsizetype start = at + kCopySeparator.size();
            const qsizetype next = body.indexOf(kCopySeparator, start);
            const qsizetype length = (next < 0 ? body.size() : next) - start;
            if (length != payload.size() || body.mid(start, length) != payload)
                return LanRefusal::Copies;
            at = next;
        }
    }
    // Below 44 bytes the head and the cmd would overlap; at exactly 44 the data is empty.
    if (payload.size() < kHeadLength + kCmdLength)
        return LanRefusal::Short;
    const QByteArray cd = payload.left(kCommandLength);
    if (!isLanCommand(cd))
        return LanRefusal::Command;
    const QByteArray counterDigits = payload.mid(kCommandLength, LanCounterLength);
    // toLongLong would also accept a sign or spaces, such as "+0000001", so digits are required
    // first.
    if (!isDigits(counterDigits))
        return LanRefusal::Counter;
    const qint64 counter = counterDigits.toLongLong();
    if (counter < 1)
        return LanRefusal::Counter;
    const QByteArray cmd = payload.right(kCmdLength);
    const QByteArray digest = cmd.left(kDigestLength);
    if (!isUpperHex(digest))
        return LanRefusal::DigestForm;
    const char kDigit = cmd.at(kDigestLength);
    if (kDigit < '0' || kDigit > '9')
        return LanRefusal::Digit;
    const QByteArray dat = payload.mid(kHeadLength, payload.size() - kHeadLength - kCmdLength);
    if (hasControlByte(dat))
        return LanRefusal::ControlByte;
    if (!isCp936Text(dat))
        return LanRefusal::Encoding;
    const int k = kDigit - '0';
    // k = 9 selects text 0, while cmd and request->k keep the 9 as sent.
    const QByteArray &text = texts[k % 9];
    if (text.isEmpty() || freshness.challenge.size() != LanChallengeLength
        || !sameBytes(lanRequestDigest(text, freshness.challenge, counter, cd, dat), digest))
        return LanRefusal::Digest;
    if (counter <= freshness.lastCounter)
        return LanRefusal::Stale;
    if (request)
        *request = LanRequest{cd, counter, dat, cmd, k};
    return LanRefusal::None;
}

QByteArray buildLanAnswer(const QByteArray &cd, const QByteArray &cmd, const QByteArray &dat,
                          const LanCheckTexts &texts, int j)
{
    // The data goes in unescaped and a reader ends a frame at the first "$END$", so dat must not
    // contain that marker; j must not be negative, as it indexes the texts.
    return kFrameBegin + cd + cmd + dat + lanDigest(texts[j % 9], cd + cmd + dat) + QByteArray::number(j % 9) + kFrameEnd;
}
