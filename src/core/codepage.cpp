#include "core/codepage.h"

#include <iconv.h>
#include <algorithm>
#include <cerrno>

namespace {

// One conversion through iconv; unconvertible input is replaced rather than dropped,
// so lengths stay predictable for callers that cut texts by byte width.
void convertWith(iconv_t cd, const QByteArray &in, const QByteArray &replacement, int unitSize, QByteArray &out)
{
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char buffer[4096];
    while (srcLeft > 0) {
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - dstLeft));
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: replace one input unit and go on.
            out.append(replacement);
            size_t skip = std::min<size_t>(srcLeft, static_cast<size_t>(unitSize));
            src += skip;
            srcLeft -= skip;
        }
    }
    char *dst = buffer;
    size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - dstLeft));
}

QByteArray convert(const char *to, const char *from, const QByteArray &in, const QByteArray &replacement,
                   int unitSize)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    out.reserve(in.size() * 2 + 16);
    convertWith(cd, in, replacement, unitSize, out);
    iconv_close(cd);
    return out;
}

// ASCII runs at most this long between other characters are converted along with them.
constexpr qsizetype kShortAsciiRun = 24;

// A text in one of the Chinese code pages; characters without a form there (and unpaired
// surrogates) become '?'.
QByteArray encodeChinese(const char *codePage, const QString &text)
{
    if (text.isEmpty())
        return {};
    iconv_t cd = iconv_open(codePage, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // ASCII is itself in these code pages: only the runs of other characters go through iconv,
    // straight from the text into the result (a document's markup is mostly ASCII).
    QByteArray out;
    qsizetype used = 0;
    const QChar *chars = text.constData();
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count;) {
        const bool ascii = chars[i].unicode() < 0x80;
        qsizetype j = i + 1;
        while (j < count && (chars[j].unicode() < 0x80) == ascii)
            ++j;
        // A few ASCII characters between other ones go through iconv with them: a call for each
        // short run (a name, a "|" between cells) costs more than the copy it saves.
        while (!ascii && j < count) {
            qsizetype k = j;
            while (k < count && chars[k].unicode() < 0x80 && k - j < kShortAsciiRun)
                ++k;
            if (k == count || chars[k].unicode() < 0x80)
                break;
            while (k < count && chars[k].unicode() >= 0x80)
                ++k;
            j = k;
        }
        // At most four bytes for each UTF-16 unit.
        if (out.size() < used + 4 * (j - i))
            out.resize(std::max(2 * out.size(), used + 4 * (j - i)));
        if (ascii) {
            char *dst = out.data() + used;
            for (qsizetype k = i; k < j; ++k)
                *dst++ = char(chars[k].unicode());
            used += j - i;
        } else {
            char *src = reinterpret_cast<char *>(const_cast<QChar *>(chars + i));
            size_t srcLeft = size_t(j - i) * sizeof(QChar);
            char *dst = out.data() + used;
            size_t dstLeft = size_t(out.size() - used);
            while (srcLeft > 0) {
                if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
                    break;
                // No form in the code page, or half a surrogate pair: one '?' for the character.
                const QChar *at = reinterpret_cast<const QChar *>(src);
                const size_t units = srcLeft >= 2 * sizeof(QChar) && at[0].isHighSurrogate() && at[1].isLowSurrogate() ? 2 : 1;
                *dst++ = '?';
                --dstLeft;
                src += units * sizeof(QChar);
                srcLeft -= units * sizeof(QChar);
            }
            iconv(cd, nullptr, nullptr, &dst, &dstLeft);
            used = dst - out.constData();
        }
        i = j;
    }
    iconv_close(cd);
    out.truncate(used);
    return out;
}

QString decodeChinese(const char *codePage, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    return QString::fromUtf8(convert("UTF-8", codePage, bytes, QByteArrayLiteral("\xEF\xBF\xBD"), 1));
}

} // namespace

QByteArray toCp936(const QString &text)
{
    return encodeChinese("GBK", text);
}

QString fromCp936(const QByteArray &bytes)
{
    return decodeChinese("GBK", bytes);
}

QByteArray toGb18030(const QString &text)
{
    return encodeChinese("GB18030", text);
}

QString fromGb18030(const QByteArray &bytes)
{
    return decodeChinese("GB18030", bytes);
}

QByteArray gb18030ToUtf8(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    return convert("UTF-8", "GB18030", bytes, QByteArrayLiteral("\xEF\xBF\xBD"), 1);
}

int cp936Length(const QString &text)
{
    // ASCII takes one byte and every unified ideograph two (the code page holds them all):
    // names and captions, measured for every row of a list, are counted without a conversion.
    int bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u >= 0x4E00 && u <= 0x9FA5)
            bytes += 2;
        else
            return static_cast<int>(toCp936(text).size());
    }
    return bytes;
}

QString cp936Left(const QString &text, int maxBytes)
{
    QString out = text;
    while (!out.isEmpty() && cp936Length(out) > maxBytes) {
        out.chop(1);
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

bool cp936Works()
{
    const QString sample = QStringLiteral("田径运动会");
    const QByteArray bytes = toCp936(sample);
    return bytes == QByteArray("\xCC\xEF\xBE\xB6\xD4\xCB\xB6\xAF\xBB\xE1") && fromCp936(bytes) == sample;
}
