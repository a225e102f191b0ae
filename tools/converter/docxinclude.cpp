/*
 * Takes the body of another Word file into the document being written, with its pictures, links,
 * lists and styles. The small parts of the chapter are read into trees first, and give two maps
 * from old to new relationship and numbering ids. The body is then streamed from the file piece by
 * piece, and those maps are applied to its elements as they are copied. Everything is collected in
 * a working copy of the extras, which replaces the caller's only after the whole chapter has been
 * read.
 */
#include "docxinclude.h"

#include "docxnames.h"
#include "zipparts.h"
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Parts of a document that belong to the document as a whole: the included body does not
// bring them along, and references to them are dropped.
bool includeIsDocumentLevel(const QString &type)
{
    // Only the last section of the relationship type's address is compared, so the same kinds are
    // found whatever namespace the address begins with.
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

// Finds elements at any depth, in document order. The node list of the DOM is live, so its
// elements are copied out first and callers may change the tree while going through them.
QList<QDomElement> includeElements(const QDomNode &under, const QString &tag)
{
    QList<QDomElement> out;
    const QDomNodeList list = under.isDocument() ? under.toDocument().elementsByTagName(tag)
                                                 : under.toElement().elementsByTagName(tag);
    for (int i = 0; i < list.size(); ++i)
        out.append(list.at(i).toElement());
    return out;
}

// Indent -1 adds no line breaks or spaces, which could otherwise turn up as text in the output.
QByteArray includeSave(const QDomNode &node)
{
    QString text;
    QTextStream stream(&text);
    node.save(stream, -1);
    return text.toUtf8();
}

// Looks for an entry for this very part first and falls back to the default for its extension, the
// order the package format prescribes. Part names there begin with a slash and are compared
// without regard to case. Returns an empty string when neither is found.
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
    // Both are read into trees: the template's numbering must be small too.
    if (numberingXml.size() > DocxTreePartMaxBytes || extras.numbering.size() > DocxTreePartMaxBytes)
        return false;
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
    // Starting at -1 and 0, the first ids given out in an empty numbering are 0 for a list
    // definition and 1 for a list. Where the output holds definitions up to 3 and lists up to 5,
    // the chapter's first ones become 4 and 6.
    int maxAbstract = -1, maxNum = 0; // numId 0 means "no numbering"
    for (const QDomElement &a : includeElements(dst, QStringLiteral("w:abstractNum")))
        maxAbstract = std::max(maxAbstract, a.attribute(QStringLiteral("w:abstractNumId")).toInt());
    for (const QDomElement &n : includeElements(dst, QStringLiteral("w:num")))
        maxNum = std::max(maxNum, n.attribute(QStringLiteral("w:numId")).toInt());
    QDomElement root = dst.documentElement();
    // The format wants all list definitions before the first list. New definitions therefore go in
    // front of the first existing list; if there is none, appending is enough, as the lists follow
    // in the next loop.
    const QDomElement firstNum = root.firstChildElement(QStringLiteral("w:num"));
    QHash<QString, QString> abstractMap;
    for (const QDomElement &a : includeElements(src, QStringLiteral("w:abstractNum"))) {
        // A node belongs to its document, so it has to be imported before it can be inserted into
        // another tree.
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
    // Runs after the definitions, because each list points to one by its old id, which abstractMap
    // must already know. If old definition 0 became 4 and old list 1 became 6, the copy has id 6
    // and refers to 4, and numMap maps 1 to 6 for the styles and the body.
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
    // Written back each time, so the next chapter counts on from the ids given out here.
    extras.numbering = dst.toByteArray(-1);
    extras.numberingChanged = true;
    return true;
}

// Used for the chapter's styles; IncludeBodyStream applies the same rule to the body. An id
// without a mapping becomes 0, so that text loses its numbering instead of joining an unrelated
// list of the output.
void includeRemapNumbers(const QDomNode &under, const QHash<QString, QString> &numMap)
{
    for (QDomElement n : includeElements(under, QStringLiteral("w:numId"))) {
        const QString old = n.attribute(QStringLiteral("w:val"));
        // numId 0 means "no numbering" and stays.
        if (old != QStringLiteral("0"))
            n.setAttribute(QStringLiteral("w:val"), numMap.value(old, QStringLiteral("0")));
    }
}

// The parts a chapter brings besides its body are read into trees of their own: each must be
// small. The name of the first one that is not, or "".
QString includeOversizedTreePart(const ZipParts &pkg)
{
    for (const QString &name : {QStringLiteral("[Content_Types].xml"), QStringLiteral("word/_rels/document.xml.rels"),
                                QStringLiteral("word/numbering.xml"), QStringLiteral("word/styles.xml")})
        if (pkg.part(name).size() > DocxTreePartMaxBytes)
            return name;
    return {};
}

// The body of an included document, written out as it is read, never held as a tree: only its
// body's elements, without the references to what stays behind and without the body's last
// section properties, the numbering and relationship ids mapped to their new values. The root's
// namespaces and ignorable prefixes go into the extras.
class IncludeBodyStream {
public:
    // The maps are kept by reference, so they must be complete before the first piece is fed and
    // must outlive this object.
    IncludeBodyStream(DocxExtras &work, const QHash<QString, QString> &relMap, const QHash<QString, QString> &numMap,
                      const QString &file)
        : m_work(work), m_relMap(relMap), m_numMap(numMap), m_file(file), m_writer(&m_out)
    {
        // Without it, prefixed names come through as written and namespace declarations are
        // reported as ordinary attributes, which rootElement relies on.
        m_reader.setNamespaceProcessing(false);
        // Added white space would change the text of the chapter.
        m_writer.setAutoFormatting(false);
    }

    // Takes the next piece of the body part; false once the part proved unusable.
    bool feed(const QByteArray &piece)
    {
        // A piece may end anywhere, even within a tag: the reader keeps what is incomplete and
        // goes on when more data arrives.
        m_reader.addData(piece);
        return read();
    }
    // After the last piece: the fragment, or nullopt with the reason.
    std::optional<QByteArray> finish(QString *error)
    {
        if (m_error.isEmpty() && !m_reader.atEnd() && m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            m_error = QStringLiteral("%1 is not a Word document").arg(m_file);
        // Also reached when the file held a document root but no body element that was opened and
        // closed again.
        if (m_error.isEmpty() && !m_bodyEnded)
            m_error = QStringLiteral("%1 has no Word body").arg(m_file);
        if (!m_error.isEmpty()) {
            *error = m_error;
            return std::nullopt;
        }
        // The body's last section properties are the chapter's page, not the document's.
        if (m_lastChildName == QStringLiteral("w:sectPr"))
            m_out.truncate(m_lastChildStart);
        return std::move(m_out);
    }

    const QString &error() const { return m_error; }

private:
    bool read()
    {
        while (m_error.isEmpty()) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            if (token == QXmlStreamReader::Invalid) {
                // Running out of data only means that the next piece is needed, so it ends the
                // loop without an error. Other errors are final.
                if (m_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    m_error = QStringLiteral("%1 is not a Word document").arg(m_file);
                break;
            }
            if (token == QXmlStreamReader::EndDocument)
                break;
            handle(token);
        }
        return m_error.isEmpty();
    }

    // Depth counts open elements: the root is 1, the body 2 and the body's own children 3. The
    // body tag itself is therefore not copied, nor is text standing directly in it.
    bool writing() const { return m_inBody && m_depth >= 3 && m_skipFrom == 0; }

    void handle(QXmlStreamReader::TokenType token)
    {
        switch (token) {
        case QXmlStreamReader::StartElement:
            ++m_depth;
            startElement();
            break;
        case QXmlStreamReader::EndElement:
            if (m_inBody && m_depth >= 3) {
                // The end of a dropped element is at the depth where skipping began: a footnote
                // reference opened at depth 5 sets m_skipFrom to 5, and its end tag at depth 5
                // sets it back to 0. Neither tag is written, so the writer's open elements stay
                // balanced.
                if (m_skipFrom == m_depth)
                    m_skipFrom = 0;
                else if (m_skipFrom == 0)
                    m_writer.writeEndElement();
            } else if (m_inBody && m_depth == 2) {
                m_inBody = false;
                m_bodyEnded = true;
            }
            // Lowered only after the checks above, which need the depth of the element being
            // closed.
            --m_depth;
            break;
        case QXmlStreamReader::Characters:
            if (writing()) {
                // Character data sections stay as they are; other text is escaped again by the
                // writer, as the reader has already resolved it.
                if (m_reader.isCDATA())
                    m_writer.writeCDATA(m_reader.text().toString());
                else
                    m_writer.writeCharacters(m_reader.text().toString());
            }
            break;
        case QXmlStreamReader::Comment:
            if (writing())
                m_writer.writeComment(m_reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (writing())
                m_writer.writeProcessingInstruction(m_reader.processingInstructionTarget().toString(),
                                                    m_reader.processingInstructionData().toString());
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // An entity reference arrives here only if the reader could not resolve it; the
            // predefined ones come as plain characters.
            m_error = QStringLiteral("%1 holds declarations or entities").arg(m_file);
            break;
        // The XML declaration falls in here and is not copied, since the fragment is placed inside
        // another part.
        default:
            break;
        }
    }

    void startElement()
    {
        const QString name = m_reader.qualifiedName().toString();
        if (m_depth == 1) {
            rootElement(name);
            return;
        }
        if (m_depth == 2) {
            // The first body counts; anything else beside it stays behind.
            if (name == QStringLiteral("w:body") && !m_bodyEnded && !m_inBody)
                m_inBody = true;
            return;
        }
        // Inside a dropped element nothing starts, and nothing may change m_skipFrom, or the
        // skipping would end at the wrong tag.
        if (!m_inBody || m_skipFrom != 0)
            return;
        static const QSet<QString> dropped = {QStringLiteral("w:footnoteReference"), QStringLiteral("w:endnoteReference"),
                                              QStringLiteral("w:commentReference"), QStringLiteral("w:commentRangeStart"),
                                              QStringLiteral("w:commentRangeEnd"), QStringLiteral("w:headerReference"),
                                              QStringLiteral("w:footerReference")};
        // References to what stays behind are dropped, with all they hold.
        if (dropped.contains(name)) {
            m_skipFrom = m_depth;
            return;
        }
        if (m_depth == 3) {
            // Noted before the start tag is written, so that finish can cut the element off whole.
            // Only direct children of the body count; section properties inside a paragraph lie
            // deeper and stay.
            m_lastChildStart = m_out.size();
            m_lastChildName = name;
        }
        m_writer.writeStartElement(name);
        const bool numbering = name == QStringLiteral("w:numId");
        for (const QXmlStreamAttribute &a : m_reader.attributes()) {
            const QString attr = a.qualifiedName().toString();
            QString value = a.value().toString();
            // numId 0 means "no numbering" and stays.
            if (numbering && attr == QStringLiteral("w:val") && value != QStringLiteral("0"))
                value = m_numMap.value(value, QStringLiteral("0"));
            // Any attribute in the relationship namespace holds an id, whatever its local name. In
            // the first chapter rId5 may become rIdMeetInc1_2; an id without a mapping belongs to
            // something not brought along, and the attribute is left out while its element stays.
            if (!m_relPrefix.isEmpty() && attr.startsWith(m_relPrefix + QLatin1Char(':'))) {
                value = m_relMap.value(value);
                if (value.isEmpty())
                    continue;
            }
            m_writer.writeAttribute(attr, value);
        }
    }

    // The namespaces its body may use, declared on the output's root.
    void rootElement(const QString &name)
    {
        // With namespace processing off the root is recognised by its literal name, so the prefix
        // has to be w.
        if (name != QStringLiteral("w:document")) {
            m_error = QStringLiteral("%1 has no Word body").arg(m_file);
            return;
        }
        for (const QXmlStreamAttribute &a : m_reader.attributes()) {
            const QString attr = a.qualifiedName().toString();
            if (attr == QStringLiteral("mc:Ignorable")) {
                // The same prefix may come from several chapters but is listed once.
                for (const QString &p : a.value().toString().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    if (!m_work.ignorable.contains(p))
                        m_work.ignorable.append(p);
                continue;
            }
            if (!attr.startsWith(QStringLiteral("xmlns:")))
                continue;
            // Skips the six characters of "xmlns:" to get the bare prefix.
            const QString prefix = attr.mid(6), uri = a.value().toString();
            const QString known = m_work.namespaces.value(prefix);
            const bool ours = (prefix == QStringLiteral("w") && uri == DocxNs::W) || (prefix == QStringLiteral("r") && uri == DocxNs::R);
            // All chapters share one root, where a prefix can stand for one namespace only. So a
            // prefix an earlier chapter bound to something else is refused, and w and r must have
            // the meaning they have in the output.
            if ((!known.isEmpty() && known != uri) || (!ours && (prefix == QStringLiteral("w") || prefix == QStringLiteral("r")))) {
                m_error = QStringLiteral("%1 uses the prefix %2 for another namespace").arg(m_file, prefix);
                return;
            }
            // The output's root already declares w and r, so only other prefixes are handed on.
            if (!ours)
                m_work.namespaces.insert(prefix, uri);
            // The relationship namespace may have another prefix than r; the body is searched for
            // the one declared here.
            if (uri == DocxNs::R)
                m_relPrefix = prefix;
        }
    }

    DocxExtras &m_work;
    const QHash<QString, QString> &m_relMap;
    const QHash<QString, QString> &m_numMap;
    QString m_file;
    QXmlStreamReader m_reader;
    // Stands before m_writer because the writer holds a pointer to it: members are created in the
    // order of declaration and destroyed in reverse.
    QByteArray m_out;
    QXmlStreamWriter m_writer;
    QString m_error;
    QString m_relPrefix;
    int m_depth = 0;
    int m_skipFrom = 0;         // depth of a dropped element being passed over, 0: none
    bool m_inBody = false;
    bool m_bodyEnded = false;
    qsizetype m_lastChildStart = 0;
    QString m_lastChildName;    // the last body element written
};

} // namespace

qint64 docxIncludeCap()
{
    bool ok = false;
    // The variable can only lower the cap: a value of 3 gives 3145728 bytes if that is below the
    // built-in maximum. A value that is unset, not a number, below 1 or too large leaves the
    // maximum in force. The product is computed in 64 bits and cannot overflow.
    const qint64 mib = qEnvironmentVariableIntValue(DocxIncludeCapVariable, &ok);
    return ok && mib >= 1 && mib * 1024 * 1024 < DocxIncludeMaxBytes ? mib * 1024 * 1024 : DocxIncludeMaxBytes;
}

std::optional<QByteArray> docxIncludeBody(const QString &path, DocxExtras &extras, QString *error)
{
    static const QString docPart = QStringLiteral("word/document.xml");
    const QString file = QFileInfo(path).fileName();
    QString why;
    // A chapter file is the user's: the chapters of one document together unpack to no more
    // than the cap, and the body, the largest part by far, is never held whole.
    qint64 unpacked = 0;
    // What earlier chapters used is taken off, so this one gets only the rest of the shared cap.
    const std::optional<ZipParts> pkg =
        ZipParts::read(path, &why, docxIncludeCap() - extras.includedBytes, {docPart}, &unpacked);
    if (!pkg) {
        *error = why;
        return std::nullopt;
    }
    if (const QString big = includeOversizedTreePart(*pkg); !big.isEmpty()) {
        *error = QStringLiteral("%1: %2 holds more than %3 MB").arg(file, big).arg(DocxTreePartMaxBytes / (1024 * 1024));
        return std::nullopt;
    }
    DocxExtras work = extras; // changed only when the whole chapter can be taken
    // The chapter's number goes into all its new names, which keeps them apart from those of other
    // chapters. It is counted in the copy, so a refused chapter uses up no number.
    const int n = ++work.includes;
    work.includedBytes += unpacked;

    // Relationships: pictures and other parts under new names, links as they are.
    QHash<QString, QString> relMap;
    QDomDocument rels, types;
    // The result is not checked here: with an unreadable list no content type is found, and the
    // first part to be brought along ends the chapter with an error. A chapter without such parts
    // does not need the list.
    includeParse(types, pkg->part(QStringLiteral("[Content_Types].xml")));
    if (includeParse(rels, pkg->part(QStringLiteral("word/_rels/document.xml.rels")))) {
        int k = 0;
        for (const QDomElement &r : includeElements(rels, QStringLiteral("Relationship"))) {
            const QString type = r.attribute(QStringLiteral("Type"));
            if (includeIsDocumentLevel(type))
                continue;
            // k counts relationships of the kinds that are kept, also those skipped below, so
            // numbers may have gaps but do not repeat: rIdMeetInc1_1, rIdMeetInc1_2 and so on.
            const QString newId = QStringLiteral("rIdMeetInc%1_%2").arg(n).arg(++k);
            const QString target = r.attribute(QStringLiteral("Target"));
            if (r.attribute(QStringLiteral("TargetMode")) == QStringLiteral("External")) {
                work.rels.append({newId, type, target, true});
                relMap.insert(r.attribute(QStringLiteral("Id")), newId);
                continue;
            }
            // Targets are relative to the word folder unless they begin with a slash:
            // "media/image1.png" means word/media/image1.png, and "../media/a.png" means
            // media/a.png.
            const QString part = target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                                     : QDir::cleanPath(QStringLiteral("word/") + target);
            // A target that is not in the package, or that leads out of it, gets no mapping, so
            // the body loses the attributes that refer to it.
            if (!pkg->contains(part) || part.startsWith(QStringLiteral("../")))
                continue;
            const QString ext = QFileInfo(part).suffix();
            const QString newName = QStringLiteral("media/meetinc%1_%2%3").arg(n).arg(k).arg(ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
            work.parts.append({QStringLiteral("word/") + newName, pkg->part(part)});
            const QString ctype = includeContentType(types, part);
            if (ctype.isEmpty()) {
                *error = QStringLiteral("%1: %2 has no content type").arg(file, part);
                return std::nullopt;
            }
            // Each part gets its own content type entry, so it does not matter whether the
            // template has a default for the extension or a different one.
            work.overrides.append({QStringLiteral("/word/") + newName, ctype});
            work.rels.append({newId, type, newName, false});
            relMap.insert(r.attribute(QStringLiteral("Id")), newId);
        }
    }

    QHash<QString, QString> numMap;
    const QByteArray numberingXml = pkg->part(QStringLiteral("word/numbering.xml"));
    // A chapter without numbering is fine and leaves the map empty; any list number left in its
    // styles or body then becomes 0.
    if (!numberingXml.isEmpty() && !includeNumbering(numberingXml, work, &numMap)) {
        *error = QStringLiteral("%1: its numbering cannot be read").arg(file);
        return std::nullopt;
    }

    // The styles it uses that the output lacks.
    QDomDocument styles;
    if (includeParse(styles, pkg->part(QStringLiteral("word/styles.xml")))) {
        for (const QDomElement &s : includeElements(styles, QStringLiteral("w:style"))) {
            const QString id = s.attribute(QStringLiteral("w:styleId"));
            // Where both have a style of the same id, the output's definition stays and the
            // chapter's text takes on its look.
            if (id.isEmpty() || work.styleIds.contains(id))
                continue;
            // Has to follow includeNumbering, which fills the map, and come before the style is
            // saved as text.
            includeRemapNumbers(s, numMap);
            work.styles.append(includeSave(s));
            work.styleIds.insert(id);
        }
    }

    IncludeBodyStream body(work, relMap, numMap, file);
    // Opens the file a second time for the body alone. Reading can fail because the entry cannot
    // be unpacked or because feed refused a piece; the stream's own message, if there is one,
    // tells more and goes first.
    if (!ZipParts::readEntryInPieces(path, docPart, docxIncludeCap(),
                                     [&body](const QByteArray &piece) { return body.feed(piece); }, &why)) {
        *error = body.error().isEmpty() ? QStringLiteral("%1 is not a Word document (%2)").arg(file, why) : body.error();
        return std::nullopt;
    }
    std::optional<QByteArray> out = body.finish(error);
    if (!out)
        return std::nullopt;
    // The only place where the caller's extras change. Each return before it leaves them as they
    // were, so a failed chapter leaves no parts, ids or styles behind.
    extras = std::move(work);
    return out;
}
