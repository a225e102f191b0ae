#include "markuptree.h"

#include "core/codepage.h"
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// The prolog forms the writers use, with any of the names of the Chinese code pages.
std::optional<qsizetype> markupPrologLength(const QByteArray &bytes, QString *error)
{
    static const QRegularExpression prolog(
        QStringLiteral("^<\\?xml version=(?:'1\\.0' encoding='(?:GB2312|GBK|GB18030)' \\?>|\"1\\.0\" "
                       "encoding=\"(?:GB2312|GBK|GB18030)\" \\?> ?)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.left(80));
    const QRegularExpressionMatch m = prolog.match(head);
    if (!m.hasMatch()) {
        *error = QStringLiteral("line 1: the markup does not start with the prolog");
        return std::nullopt;
    }
    return m.capturedLength();
}

// Element and attribute names repeat across the whole markup: each distinct name is made once
// and shared by every node that bears it. A markup with more names than the writers use gets
// the rest as copies of their own.
class MarkupNames {
public:
    QString get(QStringView name)
    {
        for (const QString &known : std::as_const(m_known))
            if (known == name)
                return known;
        QString made = name.toString();
        if (m_known.size() < 64)
            m_known.append(made);
        return made;
    }

private:
    QList<QString> m_known;
};

void setMarkupError(QString *error, const QXmlStreamReader &xml, const QString &what)
{
    *error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(what);
}

} // namespace

MarkupNode::~MarkupNode()
{
    if (children.isEmpty())
        return;
    QList<MarkupNode> pending;
    pending.swap(children);
    // Children that another copy of the tree still holds are that copy's to free.
    if (!pending.isDetached())
        return;
    while (!pending.isEmpty()) {
        MarkupNode node = std::move(pending.last());
        pending.removeLast();
        if (node.children.isDetached()) {
            for (MarkupNode &child : node.children)
                pending.append(std::move(child));
        }
        // Emptied (or only shared) children: the node itself goes without going down.
        node.children = QList<MarkupNode>();
    }
}

std::optional<MarkupNode> parseMarkup(const QByteArray &bytes, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    const std::optional<qsizetype> skip = markupPrologLength(bytes, error);
    if (!skip)
        return std::nullopt;
    // Decoded once, into the UTF-8 the reader takes as it stands: a text in between would be
    // encoded back to UTF-8 by the reader before it starts.
    const QByteArray text = gb18030ToUtf8(QByteArray::fromRawData(bytes.constData() + *skip, bytes.size() - *skip));
    if (text.contains("\xEF\xBF\xBD")) {
        *error = QStringLiteral("the markup holds bytes that are not GB18030");
        return std::nullopt;
    }
    QXmlStreamReader xml(text);
    MarkupNames names;
    // Short attribute values (a row's height, a flag) repeat as names do.
    MarkupNames values;
    QList<MarkupNode> stack;
    std::optional<MarkupNode> root;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (stack.isEmpty() && root) {
                setMarkupError(error, xml, QStringLiteral("a second root element"));
                return std::nullopt;
            }
            // Whatever reads the tree goes down it level by level: its depth is bounded here.
            if (stack.size() >= MarkupMaxDepth) {
                setMarkupError(error, xml, QStringLiteral("elements nested deeper than %1 levels").arg(MarkupMaxDepth));
                return std::nullopt;
            }
            MarkupNode node;
            node.name = names.get(xml.name());
            node.line = xml.lineNumber();
            const QXmlStreamAttributes attributes = xml.attributes();
            node.attrs.reserve(attributes.size());
            for (const QXmlStreamAttribute &a : attributes)
                node.attrs.insert(names.get(a.name()), a.value().size() <= 8 ? values.get(a.value()) : a.value().toString());
            if (stack.isEmpty() && node.name != QStringLiteral("r")) {
                setMarkupError(error, xml, QStringLiteral("the root element is <%1>, not <r>").arg(node.name));
                return std::nullopt;
            }
            stack.append(std::move(node));
            break;
        }
        case QXmlStreamReader::EndElement: {
            MarkupNode done = stack.takeLast();
            // Line breaks between elements are layout of the file, not content.
            if (!done.children.isEmpty()) {
                if (!done.text.trimmed().isEmpty()) {
                    *error = QStringLiteral("line %1: <%2> holds both text and elements").arg(done.line).arg(done.name);
                    return std::nullopt;
                }
                done.text.clear();
            } else if (done.text.trimmed().isEmpty()) {
                done.text.clear();
            } else {
                done.text.remove(QLatin1Char('\r'));
                done.text.remove(QLatin1Char('\n'));
            }
            if (stack.isEmpty())
                root = std::move(done);
            else
                stack.last().children.append(std::move(done));
            break;
        }
        case QXmlStreamReader::Characters:
            if (stack.isEmpty()) {
                if (!xml.isWhitespace()) {
                    setMarkupError(error, xml, QStringLiteral("text outside the root element"));
                    return std::nullopt;
                }
            } else {
                stack.last().text += xml.text();
            }
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            setMarkupError(error, xml, QStringLiteral("declarations and entities are not allowed"));
            return std::nullopt;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        setMarkupError(error, xml, xml.errorString());
        return std::nullopt;
    }
    if (!root) {
        *error = QStringLiteral("the markup has no root element");
        return std::nullopt;
    }
    return root;
}

QString MarkCell::plain() const
{
    QString out;
    for (const MarkRun &run : runs)
        out += run.lineBreak ? QStringLiteral("\n") : run.text;
    return out;
}

namespace {

// The piece [from, to) of source: the text itself when it is the whole (no copy).
QString markSlice(const QString &source, qsizetype from, qsizetype to)
{
    return from == 0 && to == source.size() ? source : source.mid(from, to - from);
}

// The runs of the piece [from, to) of source. Rows of a large book are hundreds of thousands of
// cells, most of them plain text: a run is cut out of the source whole, never built up a
// character at a time.
void appendMarkRuns(QList<MarkRun> &runs, const QString &source, qsizetype from, qsizetype to)
{
    const QChar *const text = source.constData();
    bool bold = false;
    qsizetype runStart = from;
    const auto flush = [&](qsizetype at) {
        if (at > runStart)
            runs.append({markSlice(source, runStart, at), bold, false});
    };
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'$' && c != u'/')
            continue;
        const char16_t next = i + 1 < to ? text[i + 1].unicode() : u'\0';
        if (!bold && c == u'/' && next == u'$') {
            flush(i);
            bold = true;
            runStart = ++i + 1;
        } else if (bold && c == u'$' && next == u'/') {
            flush(i);
            bold = false;
            runStart = ++i + 1;
        } else if (c == u'$') {
            flush(i);
            runs.append({QString(), bold, true});
            runStart = i + 1;
        }
    }
    flush(to);
}

MarkCell markCell(const QString &source, qsizetype from, qsizetype to)
{
    MarkCell cell;
    const QChar *const text = source.constData();
    const qsizetype length = to - from;
    if (length == 1 && text[from] == QLatin1Char('@')) {
        cell.merge = MarkCell::Merge::DownJoin;
        return cell;
    }
    if (length == 1 && text[from] == QLatin1Char('#')) {
        cell.merge = MarkCell::Merge::RightJoin;
        return cell;
    }
    if (from < to && text[from] == QLatin1Char('@')) {
        cell.merge = MarkCell::Merge::DownStart;
        ++from;
    } else if (from < to && text[from] == QLatin1Char('#')) {
        cell.merge = MarkCell::Merge::RightStart;
        ++from;
    }
    if (to - from >= 4 && text[from] == QLatin1Char('/') && text[from + 1] == QLatin1Char('@') && text[from + 2].isDigit()
        && text[from + 3].isDigit()) {
        // Digits of other scripts take the mark's place but give no scale.
        const char16_t tens = text[from + 2].unicode(), ones = text[from + 3].unicode();
        if (tens >= u'0' && tens <= u'9' && ones >= u'0' && ones <= u'9')
            cell.shrinkPercent = (tens - u'0') * 10 + (ones - u'0');
        from += 4;
    }
    if (to - from >= 2 && text[from] == QLatin1Char('/') && text[from + 1] == QLatin1Char('+')) {
        cell.note = true;
        from += 2;
    }
    appendMarkRuns(cell.runs, source, from, to);
    return cell;
}

} // namespace

QList<MarkRun> parseMarkRuns(const QString &text)
{
    QList<MarkRun> runs;
    appendMarkRuns(runs, text, 0, text.size());
    return runs;
}

MarkCell parseMarkCell(const QString &raw)
{
    return markCell(raw, 0, raw.size());
}

QList<MarkCell> parseMarkRow(const QString &text)
{
    QList<MarkCell> cells;
    cells.reserve(text.count(QLatin1Char('|')) + 1);
    qsizetype from = 0;
    for (qsizetype bar = text.indexOf(QLatin1Char('|')); bar >= 0; bar = text.indexOf(QLatin1Char('|'), from)) {
        cells.append(markCell(text, from, bar));
        from = bar + 1;
    }
    cells.append(markCell(text, from, text.size()));
    return cells;
}

std::optional<QList<double>> parseNumberList(const QString &text, QChar separator)
{
    QList<double> out;
    for (const QString &part : text.split(separator)) {
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        out.append(v);
    }
    return out;
}
