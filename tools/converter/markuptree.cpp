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
    const QString text = fromGb18030(bytes.mid(*skip));
    if (text.contains(QChar(0xFFFD))) {
        *error = QStringLiteral("the markup holds bytes that are not GB18030");
        return std::nullopt;
    }
    QXmlStreamReader xml(text);
    MarkupNames names;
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
                node.attrs.insert(names.get(a.name()), a.value().toString());
            if (stack.isEmpty() && node.name != QStringLiteral("r")) {
                setMarkupError(error, xml, QStringLiteral("the root element is <%1>, not <r>").arg(node.name));
                return std::nullopt;
            }
            stack.append(node);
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

QList<MarkRun> parseMarkRuns(const QString &text)
{
    QList<MarkRun> runs;
    bool bold = false;
    QString current;
    auto flush = [&] {
        if (!current.isEmpty())
            runs.append({current, bold, false});
        current.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (!bold && c == QLatin1Char('/') && next == QLatin1Char('$')) {
            flush();
            bold = true;
            ++i;
        } else if (bold && c == QLatin1Char('$') && next == QLatin1Char('/')) {
            flush();
            bold = false;
            ++i;
        } else if (c == QLatin1Char('$')) {
            flush();
            runs.append({QString(), bold, true});
        } else {
            current += c;
        }
    }
    flush();
    return runs;
}

MarkCell parseMarkCell(const QString &raw)
{
    MarkCell cell;
    if (raw == QStringLiteral("@")) {
        cell.merge = MarkCell::Merge::DownJoin;
        return cell;
    }
    if (raw == QStringLiteral("#")) {
        cell.merge = MarkCell::Merge::RightJoin;
        return cell;
    }
    QString rest = raw;
    if (rest.startsWith(QLatin1Char('@'))) {
        cell.merge = MarkCell::Merge::DownStart;
        rest.remove(0, 1);
    } else if (rest.startsWith(QLatin1Char('#'))) {
        cell.merge = MarkCell::Merge::RightStart;
        rest.remove(0, 1);
    }
    if (rest.size() >= 4 && rest.startsWith(QStringLiteral("/@")) && rest[2].isDigit() && rest[3].isDigit()) {
        cell.shrinkPercent = rest.mid(2, 2).toInt();
        rest.remove(0, 4);
    }
    if (rest.startsWith(QStringLiteral("/+"))) {
        cell.note = true;
        rest.remove(0, 2);
    }
    cell.runs = parseMarkRuns(rest);
    return cell;
}

QList<MarkCell> parseMarkRow(const QString &text)
{
    QList<MarkCell> cells;
    for (const QString &part : text.split(QLatin1Char('|')))
        cells.append(parseMarkCell(part));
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
