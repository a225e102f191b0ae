// WordprocessingML written straight into a UTF-8 buffer. A long document is
// hundreds of thousands of small elements (table cells, runs); QXmlStreamWriter
// encodes and writes each piece through a device on its own, which cost more
// than all the rest of a conversion. This writer appends the same bytes
// QXmlStreamWriter writes for the same calls (no auto-formatting, namespaces
// declared on the root, "<a/>" for an element closed without content), so the
// documents stay as they were.
//
// Names are qualified names given as literals ("w:p", "xml:space"). Texts and
// attribute values are escaped as QXmlStreamWriter escapes them: & < > "
// always; tab, line feed and carriage return as character references in
// attribute values only; characters XML cannot hold (other control characters,
// U+FFFE, U+FFFF) left out; a lone surrogate becomes U+FFFD.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstring>
#include <string_view>
#include <vector>

class DocxXmlOut {
public:
    // Writes at the end of *out, which holds exactly what was written once the
    // document is ended (or the writer goes).
    explicit DocxXmlOut(QByteArray *out) : m_buffer(out), m_base(out->data()), m_used(out->size()) {}
    // Writes in pieces of a few MiB appended to *pieces as each fills: a long
    // document is never one buffer grown and copied again and again, nor held
    // twice while it grows. *pieces holds all that was written once the document
    // is ended (or the writer goes).
    explicit DocxXmlOut(QList<QByteArray> *pieces) : m_buffer(&m_piece), m_pieces(pieces) {}
    ~DocxXmlOut() { finish(); }
    DocxXmlOut(const DocxXmlOut &) = delete;
    DocxXmlOut &operator=(const DocxXmlOut &) = delete;

    // The declaration, w:document with the w and r namespaces, and w:body opened.
    void startDocument();
    void start(std::string_view name)
    {
        closeStartTag();
        put('<');
        put(name);
        m_open.push_back(name);
        m_inStartTag = true;
    }
    // An element without content: attributes may follow, the next call closes it.
    void empty(std::string_view name)
    {
        closeStartTag();
        put('<');
        put(name);
        m_inStartTag = true;
        m_inEmpty = true;
    }
    void attribute(std::string_view name, QStringView value);
    void attribute(std::string_view name, const char *value) { attribute(name, QLatin1StringView(value)); }
    void attribute(std::string_view name, QLatin1StringView value);
    void attribute(std::string_view name, qint64 value);
    void characters(QStringView text)
    {
        closeStartTag();
        escaped(text, false);
    }
    void comment(QStringView text);
    // Markup that is already XML (an included chapter's body, a drawing), placed
    // as it stands.
    void raw(const QByteArray &xml)
    {
        closeStartTag();
        put(xml.constData(), xml.size());
    }
    void rawLiteral(std::string_view xml)
    {
        closeStartTag();
        put(xml);
    }
    // Closes the innermost open element ("<a/>" when it got nothing).
    void end();
    // Closes every open element; a line feed ends the part.
    void endDocument();

private:
    void closeStartTag()
    {
        if (!m_inStartTag)
            return;
        if (m_inEmpty)
            put("/>", 2);
        else
            put('>');
        m_inStartTag = false;
        m_inEmpty = false;
    }
    void escaped(QStringView text, bool inAttribute);
    // Room for n more bytes at m_used.
    char *room(qsizetype n)
    {
        if (m_used + n > m_buffer->size())
            grow(n);
        char *at = m_base + m_used;
        m_used += n;
        return at;
    }
    void grow(qsizetype n);
    // Hands what was written over: *out cut to it, or the last piece added.
    void finish();
    void put(char c) { *room(1) = c; }
    void put(const char *s, qsizetype n)
    {
        char *d = room(n);
        // Most pieces are a few bytes (a tag's name, an attribute's value): copied in
        // two overlapping words of a fixed size, not through a call for a handful of
        // bytes each.
        if (n >= 8 && n <= 16) {
            std::memcpy(d, s, 8);
            std::memcpy(d + n - 8, s + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(d, s, 4);
            std::memcpy(d + n - 4, s + n - 4, 4);
        } else if (n > 0 && n < 4) {
            d[0] = s[0];
            d[n / 2] = s[n / 2];
            d[n - 1] = s[n - 1];
        } else if (n > 16) {
            std::memcpy(d, s, size_t(n));
        }
    }
    void put(std::string_view s) { put(s.data(), qsizetype(s.size())); }

    // The buffer runs ahead of what is written: m_used bytes of it are the
    // document (or the current piece of it).
    QByteArray *m_buffer = nullptr;
    QByteArray m_piece;
    QList<QByteArray> *m_pieces = nullptr;
    char *m_base = nullptr;
    qsizetype m_used = 0;
    std::vector<std::string_view> m_open;
    bool m_inStartTag = false;
    bool m_inEmpty = false;
};
