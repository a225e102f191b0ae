#include "core/codepage.h"

#include <iconv.h>
#include <cerrno>

namespace {

// One conversion through iconv; unconvertible input is replaced rather than dropped,
// so lengths stay predictable for callers that cut texts by byte width.
QByteArray convert(const char *to, const char *from, const QByteArray &in, const QByteArray &replacement,
                   int unitSize)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    out.reserve(in.size() * 2 + 16);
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
    iconv_close(cd);
    return out;
}

// A text in one of the Chinese code pages; characters without a form there become '?'.
QByteArray encodeChinese(const char *codePage, const QString &text)
{
    if (text.isEmpty())
        return {};
    const QList<uint> codes = text.toUcs4();
    QByteArray utf32(reinterpret_cast<const char *>(codes.constData()), codes.size() * 4);
    return convert(codePage, "UTF-32LE", utf32, QByteArrayLiteral("?"), 4);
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

int cp936Length(const QString &text)
{
    return static_cast<int>(toCp936(text).size());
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
