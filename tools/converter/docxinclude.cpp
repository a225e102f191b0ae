#include "docxinclude.h"

#include "docxnames.h"
#include "zipparts.h"
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// Parts of a document that belong to the document as a whole: the included body does not
// bring them along, and references to them are dropped.
bool includeIsDocumentLevel(const QString &type)
{
    static const QSet<QString> kinds = {
        QStringLiteral("styles"),        QStringLiteral("stylesWithEffects"), QStringLiteral("settings"),
        QStringLiteral("webSettings"),   QStringLiteral("numbering"),         QStringLiteral("fontTable"),
        QStringLiteral("theme"),         QStringLiteral("header"),            QStringLiteral("footer"),
        QStringLiteral("footnotes"),     QStringLiteral("endnotes"),          QStringLiteral("comments"),
        QStringLiteral("customXml"),     QStringLiteral("glossaryDocument"),  QStringLiteral("people"),
        QStringLiteral("commentsExtended"), QStringLiteral("commentsIds"),    QStringLiteral("commentsExtensible"),
    };
    return kinds.contains(type.section(QLatin1Char('/'), -1));
}

bool includeParse(QDomDocument &doc, const QByteArray &xml)
{
    // Without namespace processing the prefixes and declarations are kept as written.
    return !xml.isEmpty() && doc.setContent(xml, false);
}

QList<QDomElement> includeElements(const QDomNode &under, const QString &tag)
{
    QList<QDomElement> out;
    const QDomNodeList list = under.isDocument() ? under.toDocument().elementsByTagName(tag)
                                                 : under.toElement().elementsByTagName(tag);
    for (int i = 0; i < list.size(); ++i)
        out.append(list.at(i).toElement());
    return out;
}

// Every element below one, in document order.
QList<QDomElement> includeDescendants(const QDomElement &under)
{
    QList<QDomElement> out;
    for (QDomElement c = under.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        out.append(c);
        out += includeDescendants(c);
    }
    return out;
}

QByteArray includeSave(const QDomNode &node)
{
    QString text;
    QTextStream stream(&text);
    node.save(stream, -1);
    return text.toUtf8();
}

QString includeContentType(const QDomDocument &types, const QString &part)
{
    const QString ext = QFileInfo(part).suffix().toLower();
    for (const QDomElement &o : includeElements(types, QStringLiteral("Override")))
        if (o.attribute(QStringLiteral("PartName")).compare(QLatin1Char('/') + part, Qt::CaseInsensitive) == 0)
            return o.attribute(QStringLiteral("ContentType"));
    for (const QDomElement &d : includeElements(types, QStringLiteral("Default")))
        if (d.attribute(QStringLiteral("Extension")).toLower() == ext)
            return d.attribute(QStringLiteral("ContentType"));
    return {};
}

// Gives the numbering of the included document new ids after those the output has; the map
// from its old numIds to the new.
bool includeNumbering(const QByteArray &numberingXml, DocxExtras &extras, QHash<QString, QString> *numMap)
{
    QDomDocument src;
    if (!includeParse(src, numberingXml))
        return false;
    QDomDocument dst;
    if (extras.numbering.isEmpty()
        || !includeParse(dst, extras.numbering)) {
        if (!includeParse(dst, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                              "<w:numbering xmlns:w=\"%1\"/>").arg(DocxNs::W).toUtf8()))
            return false;
    }
    int maxAbstract = -1, maxNum = 0; // numId 0 means "no numbering"
    for (const QDomElement &a : includeElements(dst, QStringLiteral("w:abstractNum")))
        maxAbstract = std::max(maxAbstract, a.attribute(QStringLiteral("w:abstractNumId")).toInt());
    for (const QDomElement &n : includeElements(dst, QStringLiteral("w:num")))
        maxNum = std::max(maxNum, n.attribute(QStringLiteral("w:numId")).toInt());
    QDomElement root = dst.documentElement();
    const QDomElement firstNum = root.firstChildElement(QStringLiteral("w:num"));
    QHash<QString, QString> abstractMap;
    for (const QDomElement &a : includeElements(src, QStringLiteral("w:abstractNum"))) {
        QDomElement copy = dst.importNode(a, true).toElement();
        const QString id = QString::number(++maxAbstract);
        abstractMap.insert(a.attribute(QStringLiteral("w:abstractNumId")), id);
        copy.setAttribute(QStringLiteral("w:abstractNumId"), id);
        // Lists of two chapters with the same nsid would be run together as one.
        const QDomElement nsid = copy.firstChildElement(QStringLiteral("w:nsid"));
        if (!nsid.isNull())
            copy.removeChild(nsid);
        if (!firstNum.isNull())
            root.insertBefore(copy, firstNum);
        else
            root.appendChild(copy);
    }
    for (const QDomElement &n : includeElements(src, QStringLiteral("w:num"))) {
        QDomElement copy = dst.importNode(n, true).toElement();
        const QString id = QString::number(++maxNum);
        numMap->insert(n.attribute(QStringLiteral("w:numId")), id);
        copy.setAttribute(QStringLiteral("w:numId"), id);
        QDomElement ref = copy.firstChildElement(QStringLiteral("w:abstractNumId"));
        if (!ref.isNull())
            ref.setAttribute(QStringLiteral("w:val"), abstractMap.value(ref.attribute(QStringLiteral("w:val")), QStringLiteral("0")));
        root.appendChild(copy);
    }
    extras.numbering = dst.toByteArray(-1);
    extras.numberingChanged = true;
    return true;
}

void includeRemapNumbers(const QDomNode &under, const QHash<QString, QString> &numMap)
{
    for (QDomElement n : includeElements(under, QStringLiteral("w:numId"))) {
        const QString old = n.attribute(QStringLiteral("w:val"));
        // numId 0 means "no numbering" and stays.
        if (old != QStringLiteral("0"))
            n.setAttribute(QStringLiteral("w:val"), numMap.value(old, QStringLiteral("0")));
    }
}

} // namespace

std::optional<QByteArray> docxIncludeBody(const QString &path, DocxExtras &extras, QString *error)
{
    QString why;
    // A chapter file is the user's: one that unpacks to more than a book could hold is refused.
    const std::optional<ZipParts> pkg = ZipParts::read(path, &why, DocxIncludeMaxBytes);
    if (!pkg) {
        *error = why;
        return std::nullopt;
    }
    QDomDocument doc;
    if (!includeParse(doc, pkg->part(QStringLiteral("word/document.xml")))) {
        *error = QStringLiteral("%1 is not a Word document").arg(QFileInfo(path).fileName());
        return std::nullopt;
    }
    QDomElement root = doc.documentElement();
    QDomElement body = root.firstChildElement(QStringLiteral("w:body"));
    if (root.tagName() != QStringLiteral("w:document") || body.isNull()) {
        *error = QStringLiteral("%1 has no Word body").arg(QFileInfo(path).fileName());
        return std::nullopt;
    }
    DocxExtras work = extras; // changed only when the whole chapter can be taken
    const int n = ++work.includes;

    // The namespaces its body may use, declared on the output's root. They are read from the
    // root's start tag as written: the parser keeps no declarations as attributes.
    QString relPrefix;
    const QByteArray docXml = pkg->part(QStringLiteral("word/document.xml"));
    const qsizetype rootAt = docXml.indexOf("document");
    const QString rootTag = QString::fromUtf8(docXml.mid(rootAt, docXml.indexOf('>', rootAt) - rootAt));
    static const QRegularExpression declaration(QStringLiteral("xmlns:([A-Za-z0-9_.-]+)\\s*=\\s*[\"']([^\"']*)[\"']"));
    for (const QRegularExpressionMatch &m : declaration.globalMatch(rootTag)) {
        const QString prefix = m.captured(1), uri = m.captured(2);
        const QString known = work.namespaces.value(prefix);
        const bool ours = (prefix == QStringLiteral("w") && uri == DocxNs::W) || (prefix == QStringLiteral("r") && uri == DocxNs::R);
        if ((!known.isEmpty() && known != uri) || (!ours && (prefix == QStringLiteral("w") || prefix == QStringLiteral("r")))) {
            *error = QStringLiteral("%1 uses the prefix %2 for another namespace").arg(QFileInfo(path).fileName(), prefix);
            return std::nullopt;
        }
        if (!ours)
            work.namespaces.insert(prefix, uri);
        if (uri == DocxNs::R)
            relPrefix = prefix;
    }
    for (const QString &p : root.attribute(QStringLiteral("mc:Ignorable")).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!work.ignorable.contains(p))
            work.ignorable.append(p);

    // Relationships: pictures and other parts under new names, links as they are.
    QHash<QString, QString> relMap;
    QDomDocument rels, types;
    includeParse(types, pkg->part(QStringLiteral("[Content_Types].xml")));
    if (includeParse(rels, pkg->part(QStringLiteral("word/_rels/document.xml.rels")))) {
        int k = 0;
        for (const QDomElement &r : includeElements(rels, QStringLiteral("Relationship"))) {
            const QString type = r.attribute(QStringLiteral("Type"));
            if (includeIsDocumentLevel(type))
                continue;
            const QString newId = QStringLiteral("rIdMeetInc%1_%2").arg(n).arg(++k);
            const QString target = r.attribute(QStringLiteral("Target"));
            if (r.attribute(QStringLiteral("TargetMode")) == QStringLiteral("External")) {
                work.rels.append({newId, type, target, true});
                relMap.insert(r.attribute(QStringLiteral("Id")), newId);
                continue;
            }
            const QString part = target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                                     : QDir::cleanPath(QStringLiteral("word/") + target);
            if (!pkg->contains(part) || part.startsWith(QStringLiteral("../")))
                continue;
            const QString ext = QFileInfo(part).suffix();
            const QString newName = QStringLiteral("media/meetinc%1_%2%3").arg(n).arg(k).arg(ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
            work.parts.append({QStringLiteral("word/") + newName, pkg->part(part)});
            const QString ctype = includeContentType(types, part);
            if (ctype.isEmpty()) {
                *error = QStringLiteral("%1: %2 has no content type").arg(QFileInfo(path).fileName(), part);
                return std::nullopt;
            }
            work.overrides.append({QStringLiteral("/word/") + newName, ctype});
            work.rels.append({newId, type, newName, false});
            relMap.insert(r.attribute(QStringLiteral("Id")), newId);
        }
    }

    QHash<QString, QString> numMap;
    const QByteArray numberingXml = pkg->part(QStringLiteral("word/numbering.xml"));
    if (!numberingXml.isEmpty() && !includeNumbering(numberingXml, work, &numMap)) {
        *error = QStringLiteral("%1: its numbering cannot be read").arg(QFileInfo(path).fileName());
        return std::nullopt;
    }

    // The styles it uses that the output lacks.
    QDomDocument styles;
    if (includeParse(styles, pkg->part(QStringLiteral("word/styles.xml")))) {
        for (const QDomElement &s : includeElements(styles, QStringLiteral("w:style"))) {
            const QString id = s.attribute(QStringLiteral("w:styleId"));
            if (id.isEmpty() || work.styleIds.contains(id))
                continue;
            includeRemapNumbers(s, numMap);
            work.styles.append(includeSave(s));
            work.styleIds.insert(id);
        }
    }

    // References to what stays behind are dropped; the rest get their new ids.
    static const QStringList dropped = {QStringLiteral("w:footnoteReference"), QStringLiteral("w:endnoteReference"),
                                        QStringLiteral("w:commentReference"), QStringLiteral("w:commentRangeStart"),
                                        QStringLiteral("w:commentRangeEnd"), QStringLiteral("w:headerReference"),
                                        QStringLiteral("w:footerReference")};
    for (const QString &tag : dropped)
        for (QDomElement e : includeElements(body, tag))
            e.parentNode().removeChild(e);
    includeRemapNumbers(body, numMap);
    if (!relPrefix.isEmpty()) {
        for (QDomElement e : includeDescendants(body)) {
            const QDomNamedNodeMap ea = e.attributes();
            QStringList names;
            for (int j = 0; j < ea.size(); ++j)
                if (ea.item(j).nodeName().startsWith(relPrefix + QLatin1Char(':')))
                    names.append(ea.item(j).nodeName());
            for (const QString &name : names) {
                const QString mapped = relMap.value(e.attribute(name));
                if (mapped.isEmpty())
                    e.removeAttribute(name);
                else
                    e.setAttribute(name, mapped);
            }
        }
    }

    QByteArray out;
    QDomNode last = body.lastChild();
    while (!last.isNull() && !last.isElement())
        last = last.previousSibling();
    for (QDomNode c = body.firstChild(); !c.isNull(); c = c.nextSibling())
        if (c.isElement() && !(c == last && c.toElement().tagName() == QStringLiteral("w:sectPr")))
            out += includeSave(c);
    extras = work;
    return out;
}
