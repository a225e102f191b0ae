#include "docxxmlout.h"

#include "docxnames.h"

#include <algorithm>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// The size of a piece of a document written in pieces.
constexpr qsizetype kDocxXmlPiece = 4 * 1024 * 1024;

// Every byte of a piece is written once, from its start on: on a system that maps large pages
// to a process that asks, the piece takes a few faults of the memory system instead of one
// every 4 KiB (a long document's tens of megabytes are thousands of them).
void askForLargePages(QByteArray &piece)
{
#ifdef __linux__
    constexpr quintptr kLarge = 2 * 1024 * 1024;
    const quintptr begin = (quintptr(piece.data()) + kLarge - 1) & ~(kLarge - 1);
    const quintptr end = (quintptr(piece.data()) + quintptr(piece.size())) & ~(kLarge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(piece);
#endif
}

} // namespace

void DocxXmlOut::grow(qsizetype n)
{
    if (m_pieces) {
        // The piece is full: it is handed over as it is and the next one begins.
        finish();
        m_piece = QByteArray(std::max(n, kDocxXmlPiece), Qt::Uninitialized);
        askForLargePages(m_piece);
    } else {
        // Doubling keeps the copies of a long document few; the bytes past m_used
        // are not yet written.
        m_buffer->resize(std::max(m_used + n, std::max<qsizetype>(2 * m_buffer->size(), 64 * 1024)));
    }
    m_base = m_buffer->data();
}

void DocxXmlOut::finish()
{
    if (!m_pieces) {
        if (m_buffer->size() != m_used)
            m_buffer->resize(m_used);
        return;
    }
    if (m_used > 0) {
        m_piece.resize(m_used);
        m_pieces->append(std::move(m_piece));
    }
    m_piece = QByteArray();
    m_base = nullptr;
    m_used = 0;
}

void DocxXmlOut::startDocument()
{
    put(std::string_view("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    start("w:document");
    attribute("xmlns:w", DocxNs::W);
    attribute("xmlns:r", DocxNs::R);
    start("w:body");
}

void DocxXmlOut::attribute(std::string_view name, QStringView value)
{
    put(' ');
    put(name);
    put("=\"", 2);
    escaped(value, true);
    put('"');
}

void DocxXmlOut::attribute(std::string_view name, QLatin1StringView value)
{
    put(' ');
    put(name);
    put("=\"", 2);
    // The literals given here are names and keywords: only the rare one needs the
    // long way.
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
        return c >= 0x20 && c != '<' && c != '>' && c != '&' && c != '"' && (c & 0x80) == 0;
    });
    if (plain)
        put(value.data(), value.size());
    else
        escaped(QString(value), true);
    put('"');
}

void DocxXmlOut::attribute(std::string_view name, qint64 value)
{
    put(' ');
    put(name);
    put("=\"", 2);
    char digits[24];
    char *end = digits + sizeof digits;
    char *d = end;
    const bool negative = value < 0;
    quint64 left = negative ? quint64(0) - quint64(value) : quint64(value);
    do {
        *--d = char('0' + left % 10);
        left /= 10;
    } while (left);
    if (negative)
        *--d = '-';
    put(d, end - d);
    put('"');
}

void DocxXmlOut::comment(QStringView text)
{
    closeStartTag();
    put("<!--", 4);
    const QByteArray bytes = text.toUtf8();
    put(bytes.constData(), bytes.size());
    put("-->", 3);
}

void DocxXmlOut::end()
{
    if (m_open.empty())
        return;
    if (m_inStartTag && !m_inEmpty) {
        put("/>", 2);
        m_inStartTag = false;
    } else {
        closeStartTag();
        put("</", 2);
        put(m_open.back());
        put('>');
    }
    m_open.pop_back();
}

void DocxXmlOut::endDocument()
{
    while (!m_open.empty())
        end();
    closeStartTag();
    put('\n');
    finish();
    if (!m_pieces)
        m_base = m_buffer->data();
}

void DocxXmlOut::escaped(QStringView text, bool inAttribute)
{
    // Room for the longest form of every unit ("&quot;"); what is not used is
    // given back.
    const qsizetype n = text.size();
    char *const begin = room(n * 6);
    char *d = begin;
    const auto entity = [&d](const char *s, int length) {
        for (int i = 0; i < length; ++i)
            *d++ = s[i];
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            switch (u) {
            case '<': entity("&lt;", 4); break;
            case '>': entity("&gt;", 4); break;
            case '&': entity("&amp;", 5); break;
            case '"': entity("&quot;", 6); break;
            case '\t':
                if (inAttribute)
                    entity("&#9;", 4);
                else
                    *d++ = '\t';
                break;
            case '\n':
                if (inAttribute)
                    entity("&#10;", 5);
                else
                    *d++ = '\n';
                break;
            case '\r':
                if (inAttribute)
                    entity("&#13;", 5);
                else
                    *d++ = '\r';
                break;
            default:
                // Other control characters cannot stand in XML 1.0.
                if (u >= 0x20)
                    *d++ = char(u);
            }
        } else if (u < 0x800) {
            *d++ = char(0xC0 | (u >> 6));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            const char32_t c = QChar::surrogateToUcs4(u, text[++i].unicode());
            *d++ = char(0xF0 | (c >> 18));
            *d++ = char(0x80 | ((c >> 12) & 0x3F));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (u == 0xFFFE || u == 0xFFFF) {
            // Not characters of XML either.
        } else {
            const char16_t c = QChar::isSurrogate(u) ? char16_t(0xFFFD) : u;
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        }
    }
    m_used -= n * 6 - (d - begin);
}
