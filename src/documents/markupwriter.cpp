/*
 * Builds a report's markup in memory and puts it on disk in one go. Text from data passes two
 * stages: characters that would act as marks are replaced as it enters a MarkText, and the marked
 * text is XML-escaped when it is appended to the document. The writer keeps one growing string and
 * a stack of open element names, from which the end tags are taken. Calls run beginDocument, then
 * nested begin and end pairs with content between them, then finish, which encodes and writes the
 * whole string. A document that does not get that far goes through discard, which removes the
 * file.
 */
#include "documents/markupwriter.h"

#include "core/codepage.h"
#include <QFile>
#include <algorithm>

QString MarkupAttrs::markup() const
{
    QString out;
    appendTo(out);
    return out;
}

void MarkupAttrs::appendTo(QString &out) const
{
    for (const auto &[name, value] : m_list) {
        out += QLatin1Char(' ');
        out += name;
        out += QStringLiteral("='");
        out += escapeMarkupXml(value);
        out += QLatin1Char('\'');
    }
}

namespace {

// Has to cover every character the switch in appendEscapedMarkup replaces: text before the first
// hit is copied there unexamined. CR and LF count as hits too; tab is the one control character
// below 0x20 that passes.
bool needsXmlEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u == '&' || u == '<' || u == '>' || u == '\'' || u == '"' || (u < 0x20 && u != '\t');
}

} // namespace

namespace {

// The text escaped onto the end of out.
void appendEscapedMarkup(QString &out, const QString &text)
{
    // The part before the first hit is copied in one piece and only the rest is walked: "3 & 4"
    // copies "3 " whole, then writes "&amp;" and " 4" character by character.
    const auto from = std::find_if(text.cbegin(), text.cend(), needsXmlEscape);
    if (from == text.cend()) {
        out += text;
        return;
    }
    out += QStringView(text.cbegin(), from);
    for (auto it = from; it != text.cend(); ++it) {
        switch (it->unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        // CR and LF end here as blanks, so a text cannot break the one-element-a-line layout. Line
        // breaks of data put through markupData are "$" marks by now.
        default:
            // Control characters other than tab cannot stand in XML 1.0 at all.
            if (it->unicode() < 0x20 && *it != QLatin1Char('\t'))
                out += QLatin1Char(' ');
            else
                out += *it;
        }
    }
}

} // namespace

QString escapeMarkupXml(const QString &text)
{
    // Most texts need nothing: they are handed on without a copy.
    if (std::none_of(text.cbegin(), text.cend(), needsXmlEscape))
        return text;
    QString out;
    // An "&" grows by four characters, so the spare 16 cover four of them before the string has to
    // grow.
    out.reserve(text.size() + 16);
    appendEscapedMarkup(out, text);
    return out;
}

namespace {

// Full-width forms of the mark characters (U+FF01 .. U+FF5E mirror U+0021 .. U+007E).
QChar fullWidthOf(QChar c)
{
    // "$" is 0x24, so 0x24 - 0x21 + 0xFF01 gives U+FF04. The shift holds only for U+0021 to
    // U+007E, so callers test for a mark character first.
    return QChar(c.unicode() - 0x21 + 0xFF01);
}

// A mark character at a piece's start ("@", "#", "/") or a slash at its end (before a following
// "$" mark it would open a bold span) in its full-width form; the piece runs from start to the
// end of out.
void fixPieceEnds(QString &out, qsizetype start)
{
    // An empty piece has no end of its own: out.back() would be the "$" of the piece before it, or
    // nothing at all.
    if (out.size() <= start)
        return;
    const QChar first = out.at(start);
    if (first == QLatin1Char('@') || first == QLatin1Char('#') || first == QLatin1Char('/'))
        out[start] = fullWidthOf(first);
    // A piece that is just "/" was already changed by the test of its first character, so it does
    // not match again here.
    if (out.back() == QLatin1Char('/'))
        out.back() = fullWidthOf(QLatin1Char('/'));
}

// The length of a line break ("\r\n", "\r", "\n" or "<br />") at i; 0 when none starts there.
qsizetype lineBreakAt(const QString &data, qsizetype i)
{
    const QChar c = data.at(i);
    // CR LF counts as one break, or each such line end would give two "$" marks and an empty line
    // between.
    if (c == QLatin1Char('\r'))
        return i + 1 < data.size() && data.at(i + 1) == QLatin1Char('\n') ? 2 : 1;
    if (c == QLatin1Char('\n'))
        return 1;
    // Only this exact spelling is a break; "<br>" stays data and is escaped later like any other
    // text.
    if (c == QLatin1Char('<') && QStringView(data).mid(i).startsWith(u"<br />"))
        return 6;
    return 0;
}

} // namespace

QString markupData(const QString &data)
{
    // Most texts hold no line break and no mark: they stand as they are, without a copy.
    const auto special = [](QChar c) {
        // "<" is listed only because it may open a "<br />"; a text with a plain "<" takes the
        // slow path and comes out unchanged.
        const char16_t u = c.unicode();
        return u == '\r' || u == '\n' || u == '<' || u == '|' || u == '$';
    };
    // The empty test must stay first, as front() and back() need a character to read.
    if (data.isEmpty()
        || (std::none_of(data.cbegin(), data.cend(), special) && data.front() != QLatin1Char('@')
            && data.front() != QLatin1Char('#') && data.front() != QLatin1Char('/') && data.back() != QLatin1Char('/')))
        return data;
    // Each line is a piece of its own; the pieces are joined by the "$" mark.
    QString out;
    out.reserve(data.size());
    // An index into out, not into data: the two drift apart once a six-character "<br />" has
    // become one "$".
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i < data.size();) {
        // Traced on "a|b", CR LF, "@c": the bar widens to give "a｜b", the break adds "$" and sets
        // pieceStart to 4, and the "@" at 4 is widened at the end, giving "a｜b$＠c".
        if (const qsizetype breakLength = lineBreakAt(data, i)) {
            fixPieceEnds(out, pieceStart);
            out += QLatin1Char('$');
            pieceStart = out.size();
            i += breakLength;
            continue;
        }
        const QChar c = data.at(i++);
        out += c == QLatin1Char('|') || c == QLatin1Char('$') ? fullWidthOf(c) : c;
    }
    // The last piece has no break after it, so its ends are put right here.
    fixPieceEnds(out, pieceStart);
    return out;
}

MarkText &MarkText::text(const QString &data)
{
    // Each call is treated as a text of its own: text("a") followed by text("@b") gives "a＠b",
    // although the "@" no longer leads the whole. Marks already in m_out are not passed through
    // markupData again.
    m_out += markupData(data);
    return *this;
}

MarkText &MarkText::bold(const QString &data)
{
    // markupData widens a trailing slash, so "x/" becomes "/$x／$/" and the data's slash cannot
    // join the closing mark.
    m_out += QStringLiteral("/$") + markupData(data) + QStringLiteral("$/");
    return *this;
}

MarkText &MarkText::lineBreak()
{
    m_out += QLatin1Char('$');
    return *this;
}

MarkText &MarkText::separator()
{
    m_out += QLatin1Char('|');
    return *this;
}

MarkupCell MarkupCell::joinAbove()
{
    // The content stays empty because marked() writes a join cell as its bare mark, whatever else
    // the cell holds.
    MarkupCell cell;
    cell.merge = Merge::DownJoin;
    return cell;
}

MarkupCell MarkupCell::joinLeft()
{
    MarkupCell cell;
    cell.merge = Merge::RightJoin;
    return cell;
}

MarkupCell MarkupCell::mergeDown(const MarkText &text)
{
    MarkupCell cell(text);
    cell.merge = Merge::DownStart;
    return cell;
}

MarkupCell MarkupCell::mergeRight(const MarkText &text)
{
    MarkupCell cell(text);
    cell.merge = Merge::RightStart;
    return cell;
}

namespace {

// "/@NN": the text set at NN (1..99) percent of its width.
void appendShrinkMark(QString &out, int percent)
{
    // Always two digits, so 5 gives "/@05". A percent of 100 would turn the first digit into ":",
    // which is why callers check for 1 to 99.
    out += QStringLiteral("/@");
    out += QLatin1Char(char('0' + percent / 10));
    out += QLatin1Char(char('0' + percent % 10));
}

} // namespace

QString MarkupCell::marked() const
{
    if (merge == Merge::None && !note && (shrinkPercent <= 0 || shrinkPercent >= 100))
        return content.marked();
    // Joins return before the shrink and note marks are looked at; only merge starts and unmerged
    // cells go on.
    switch (merge) {
    case Merge::DownJoin: return QStringLiteral("@");
    case Merge::RightJoin: return QStringLiteral("#");
    default: break;
    }
    QString out;
    if (merge == Merge::DownStart)
        out += QLatin1Char('@');
    else if (merge == Merge::RightStart)
        out += QLatin1Char('#');
    // The order of the marks is fixed: a right merge at 80 percent with a note on "abc" gives
    // "#/@80/+abc".
    if (shrinkPercent > 0 && shrinkPercent < 100)
        appendShrinkMark(out, shrinkPercent);
    if (note)
        out += QStringLiteral("/+");
    QString text = content.marked();
    // A merge start needs text to stay a start; an empty bold span gives it some.
    if (merge != Merge::None && text.isEmpty() && out.size() == 1)
        text = QStringLiteral("/$$/");
    return out + text;
}

QString markupRow(const QList<MarkupCell> &cells)
{
    QString out;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // Empty cells keep their place: "a", "" and "c" give "a||c".
        if (i > 0)
            out += QLatin1Char('|');
        out += cells.at(i).marked();
    }
    return out;
}

QString markupNumber(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Zeros are cut only behind a point, so 2.50 becomes "2.5" and 3.00 becomes "3", while 20 with
    // no decimals stays "20".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative such as -0.001 is rounded to "-0.00" and trimmed to "-0", which would print
    // a sign on nothing.
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

// Only a reference is kept, so the QFile must outlive the writer, whose destructor may still close
// and remove it.
MarkupWriter::MarkupWriter(QFile &file) : m_file(file) {}

MarkupWriter::~MarkupWriter()
{
    if (!m_done)
        discard();
}

void MarkupWriter::line(const QString &content)
{
    m_text += content;
    m_text += QStringLiteral("\r\n");
}

void MarkupWriter::beginDocument(const MarkupAttrs &rootAttrs)
{
    // The encoding named here has to match the conversion in finish().
    m_text += QStringLiteral("<?xml version='1.0' encoding='GB18030' ?>");
    line(QStringLiteral("<r") + rootAttrs.markup() + QLatin1Char('>'));
    // This is the one name finish() expects to find still open.
    m_open.append(QStringLiteral("r"));
}

void MarkupWriter::begin(const QString &name, const MarkupAttrs &attrs)
{
    // Attribute values are escaped, names are not, so a name must already be valid XML.
    line(QLatin1Char('<') + name + attrs.markup() + QLatin1Char('>'));
    m_open.append(name);
}

void MarkupWriter::beginChapter(const MarkText &title)
{
    begin(QStringLiteral("t"), {{QStringLiteral("v"), title.marked()}});
}

void MarkupWriter::end()
{
    // Each begin needs exactly one end: one too many closes the root, and finish() then refuses
    // the document.
    if (m_open.isEmpty())
        return;
    line(QStringLiteral("</") + m_open.takeLast() + QLatin1Char('>'));
}

void MarkupWriter::empty(const QString &name, const MarkupAttrs &attrs)
{
    line(QLatin1Char('<') + name + attrs.markup() + QStringLiteral("/>"));
}

void MarkupWriter::element(const QString &name, const MarkupAttrs &attrs, const QString &marked)
{
    // Written straight onto the document: a long chapter is mostly these.
    m_text += QLatin1Char('<');
    m_text += name;
    attrs.appendTo(m_text);
    m_text += QLatin1Char('>');
    appendEscapedMarkup(m_text, marked);
    m_text += QStringLiteral("</");
    m_text += name;
    m_text += QStringLiteral(">\r\n");
}

void MarkupWriter::paragraph(const MarkText &text, const QString &style)
{
    MarkupAttrs attrs{{QStringLiteral("v"), text.marked()}};
    if (!style.isEmpty())
        attrs.add(QStringLiteral("s"), style);
    empty(QStringLiteral("p"), attrs);
}

void MarkupWriter::row(const QList<MarkupCell> &cells, const MarkupAttrs &attrs)
{
    // As element() with markupRow's text, each cell escaped straight onto the document: the
    // rows are most of a long chapter.
    m_text += QStringLiteral("<L");
    attrs.appendTo(m_text);
    m_text += QLatin1Char('>');
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            m_text += QLatin1Char('|');
        const MarkupCell &cell = cells.at(i);
        // This branch must give the same text as MarkupCell::marked(): shrink mark first, then the
        // content. It only saves building the joined string.
        if (cell.merge == MarkupCell::Merge::None && !cell.note) {
            // The shrink mark holds nothing to escape.
            if (cell.shrinkPercent > 0 && cell.shrinkPercent < 100)
                appendShrinkMark(m_text, cell.shrinkPercent);
            appendEscapedMarkup(m_text, cell.content.marked());
        } else {
            appendEscapedMarkup(m_text, cell.marked());
        }
    }
    m_text += QStringLiteral("</L>\r\n");
}

QString markupWidths(const QList<double> &cm)
{
    QString out;
    for (qsizetype i = 0; i < cm.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('|');
        out += markupNumber(cm.at(i));
    }
    return out;
}

void MarkupWriter::columnWidths(const QList<double> &cm)
{
    element(QStringLiteral("cw"), {}, markupWidths(cm));
}

void MarkupWriter::alignments(const QString &codes)
{
    element(QStringLiteral("ca"), {}, codes);
}

void MarkupWriter::rollback(const Savepoint &point)
{
    // Text can only be cut back; after a discard() it is shorter than the savepoint and is left
    // alone.
    if (point.size <= m_text.size())
        m_text.truncate(point.size);
    // The names go without end tags, since their start tags went with the text. Elements closed
    // since the savepoint are not reopened, so roll back only while those open at that time still
    // are.
    while (depth() > point.depth)
        m_open.removeLast();
}

bool MarkupWriter::finish(QString *error)
{
    if (m_done)
        return true;
    if (m_open.size() != 1) {
        if (error)
            *error = m_open.isEmpty() ? QStringLiteral("no document was begun")
                                      : QStringLiteral("element <%1> was left open").arg(m_open.last());
        discard();
        return false;
    }
    // The root's end tag must be in m_text before the text is encoded.
    end();
    const QByteArray bytes = toGb18030(m_text);
    // A short write counts as a failure, and flush() brings a disk error out here, because the
    // result of close() is not looked at.
    if (!m_file.isOpen() || m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        if (error)
            *error = m_file.errorString();
        // Comes after the error text is copied, as closing and removing the file can replace it.
        discard();
        return false;
    }
    m_file.close();
    m_done = true;
    return true;
}

void MarkupWriter::discard()
{
    // Set so that the destructor does not discard a second time.
    m_done = true;
    m_text.clear();
    m_open.clear();
    if (m_file.isOpen())
        m_file.close();
    if (!m_file.fileName().isEmpty() && m_file.exists() && !m_file.remove())
        qWarning("could not remove the unfinished markup file %s: %s", qPrintable(m_file.fileName()),
                 qPrintable(m_file.errorString()));
}
