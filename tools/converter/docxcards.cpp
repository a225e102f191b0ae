// Card and certificate documents: records filled into the fields of a template, and award
// certificates of text items at their place on the page. The field names are in FIELDS.md.
#include "docxbuilder.h"

#include "docxinclude.h"
#include "docxnames.h"
#include <QDomDocument>
#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace {

// One record: its fields and its pictures.
struct CardRecord {
    // Copied from the attributes of the record's element. A name missing here is looked up in the
    // document's header fields, see CardFiller::valueOf.
    MarkupNodeAttrs fields;
    // Both picture pointers point into the markup tree given to cardRecords, so that tree must
    // outlive the records. Null means the record has no such picture, and its field then leaves
    // nothing behind.
    const MarkupNode *photo = nullptr;
    const MarkupNode *qr = nullptr;
};

const QRegularExpression &cardFieldPattern()
{
    // A letter must follow the two braces directly, so the marks of a section, with their # or /,
    // do not match here.
    static const QRegularExpression field(QStringLiteral("\\{\\{([A-Za-z]+)\\}\\}"));
    return field;
}

// A field, or the mark that opens or closes a section ({{#f}} … {{/f}}): what a paragraph's
// runs are joined for.
const QRegularExpression &cardMarkPattern()
{
    static const QRegularExpression mark(QStringLiteral("\\{\\{[#/]?[A-Za-z]+\\}\\}"));
    return mark;
}

// A section: its text stays only when the record's field of that name is not empty
// ("{{#f}}　风速 {{f}}{{/f}}" leaves no words about a wind the record does not have).
const QRegularExpression &cardSectionPattern()
{
    // The lazy body and the back reference end a section at the first closing mark of the same
    // name. Two sections of one field in a text are therefore two matches, and the words between
    // them stay.
    static const QRegularExpression section(QStringLiteral("\\{\\{#([A-Za-z]+)\\}\\}(.*?)\\{\\{/\\1\\}\\}"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return section;
}

// The descendants of an element with this tag, in document order, as a plain list. A QDomNodeList
// is live and follows changes of the tree, while the callers remove and insert nodes as they walk.
QList<QDomElement> cardElements(const QDomElement &under, const QString &tag)
{
    QList<QDomElement> out;
    const QDomNodeList list = under.elementsByTagName(tag);
    for (int i = 0; i < list.size(); ++i)
        out.append(list.at(i).toElement());
    return out;
}

// A field split over several runs (as office programs do when a text is edited) is put back
// into the paragraph's first text.
void cardJoinSplitFields(const QDomElement &paragraph)
{
    // Counts the marks that lie whole inside one text and those in all texts joined; more in the
    // joined text means that a mark is split. "{{na" and "me}}" count 0 apart and 1 together, so
    // they are joined.
    const QList<QDomElement> texts = cardElements(paragraph, QStringLiteral("w:t"));
    QString joined;
    qsizetype whole = 0;
    for (const QDomElement &t : texts) {
        joined += t.text();
        whole += t.text().count(cardMarkPattern());
    }
    // With nothing split the runs are left alone, because joining costs the later runs their own
    // formatting.
    if (texts.size() < 2 || joined.count(cardMarkPattern()) == whole)
        return;
    // The first text takes all the words and so its run's formatting; the others stay in their
    // runs but are emptied. The copy t is a handle to the same node, so these edits reach the
    // tree.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QDomElement t = texts[i];
        while (t.hasChildNodes())
            t.removeChild(t.firstChild());
        if (i == 0)
            t.appendChild(t.ownerDocument().createTextNode(joined));
        t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    }
}

// Climbs from the node to the root; the node itself counts too. QDom compares nodes by identity,
// so the cells must come from the same page copy as the node.
bool cardInside(QDomNode node, const QList<QDomElement> &cells)
{
    for (; !node.isNull(); node = node.parentNode())
        if (node.isElement() && cells.contains(node.toElement()))
            return true;
    return false;
}

// Replaces fields in place in one document tree. It keeps references only, so the document, the
// extras and the header fields must outlive it; one filler serves all pages.
class CardFiller {
public:
    CardFiller(QDomDocument &doc, DocxExtras &extras, const QHash<QString, QString> &header)
        : m_doc(doc), m_extras(extras), m_header(header) {}

    // Fills the fields below node (except inside the cells of skip) from the record.
    void fill(const QDomElement &node, const CardRecord &record, const QList<QDomElement> &skip = {})
    {
        for (QDomElement t : cardElements(node, QStringLiteral("w:t"))) {
            QString text = t.text();
            // The skipped cells are filled later from their own records. Filling them here would
            // use up their fields before that record is reached.
            if (!text.contains(QStringLiteral("{{")) || (!skip.isEmpty() && cardInside(t, skip)))
                continue;
            QString kept;
            qsizetype done = 0;
            // Sections are settled before fields, so a dropped section takes its fields along and
            // no picture is requested for them. With f empty, "a{{#f}} b {{f}}{{/f}}" becomes "a";
            // with f = 3 it becomes "a b {{f}}", and the loop below turns that into "a b 3".
            for (const QRegularExpressionMatch &m : cardSectionPattern().globalMatch(text)) {
                kept += text.mid(done, m.capturedStart() - done);
                if (!valueOf(record, m.captured(1)).isEmpty())
                    kept += m.captured(2);
                done = m.capturedEnd();
            }
            text = kept + text.mid(done);
            // The nodes that will replace t, in reading order. A picture cannot stand inside a
            // w:t, so the text is cut at a picture into separate w:t elements with the marker
            // between them as a sibling.
            QList<QDomNode> pieces;
            qsizetype from = 0;
            QString pending;
            auto flushText = [&] {
                if (pending.isEmpty())
                    return;
                QDomElement piece = m_doc.createElement(QStringLiteral("w:t"));
                piece.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                piece.appendChild(m_doc.createTextNode(pending));
                pieces.append(piece);
                pending.clear();
            };
            for (const QRegularExpressionMatch &m : cardFieldPattern().globalMatch(text)) {
                pending += text.mid(from, m.capturedStart() - from);
                from = m.capturedEnd();
                const QString name = m.captured(1);
                if (name == QStringLiteral("photo") || name == QStringLiteral("qr")) {
                    // Without a picture, or with one that gives no marker, the field just vanishes
                    // and the text on both sides stays one piece.
                    const MarkupNode *p = name == QStringLiteral("qr") ? record.qr : record.photo;
                    // A photograph stands in the box of a one-inch photo.
                    const QString marker = p ? docxPicture(m_extras, *p, 2.5, 3.5) : QString();
                    if (!marker.isEmpty()) {
                        // The text gathered so far must go in first, or it would land behind the
                        // picture.
                        flushText();
                        // The tree gets just the marker, as an XML comment, not the drawing
                        // itself.
                        pieces.append(m_doc.createComment(marker));
                    }
                } else {
                    // A name that neither the record nor the header knows gives an empty string,
                    // so no braces are left in the document.
                    pending += valueOf(record, name);
                }
            }
            pending += text.mid(from);
            flushText();
            QDomNode parent = t.parentNode();
            // "No {{qr}} A" becomes the text "No ", the marker and the text " A", all in the run
            // of t. Inserting before t keeps the order, and t goes last because it marks the
            // place. If nothing is left, the run merely loses its text.
            for (const QDomNode &piece : pieces)
                parent.insertBefore(piece, t);
            parent.removeChild(t);
        }
    }

private:
    QString valueOf(const CardRecord &record, const QString &name) const
    {
        // The test is for presence, not for content: a record field that is there but empty hides
        // the header field of the same name.
        return record.fields.contains(name) ? record.fields.value(name) : m_header.value(name);
    }

    QDomDocument &m_doc;
    DocxExtras &m_extras;
    const QHash<QString, QString> &m_header;
};

// Ends a page copy with a page break.
void cardPageBreak(QDomDocument &doc, QDomElement body, QDomElement last)
{
    QDomElement run = doc.createElement(QStringLiteral("w:r"));
    QDomElement br = doc.createElement(QStringLiteral("w:br"));
    br.setAttribute(QStringLiteral("w:type"), QStringLiteral("page"));
    run.appendChild(br);
    // A paragraph takes the break as its last run. A table cannot hold a run, so a paragraph is
    // added behind it; for that, last must already be a child of body.
    if (last.tagName() == QStringLiteral("w:p")) {
        last.appendChild(run);
    } else {
        QDomElement p = doc.createElement(QStringLiteral("w:p"));
        p.appendChild(run);
        body.insertAfter(p, last);
    }
}

// The cells of a table's rows that hold a field: the slots of the cards on a page.
QList<QDomElement> cardSlots(const QDomElement &table)
{
    // Rows and cells are taken as direct children, so a nested table makes no slots of its own,
    // though its text counts for the cell around it. The order, row by row, decides which record
    // goes where. Cells are recognised by their fields, so this must run before they are filled.
    QList<QDomElement> out;
    for (QDomElement tr = table.firstChildElement(QStringLiteral("w:tr")); !tr.isNull(); tr = tr.nextSiblingElement(QStringLiteral("w:tr")))
        for (QDomElement tc = tr.firstChildElement(QStringLiteral("w:tc")); !tc.isNull(); tc = tc.nextSiblingElement(QStringLiteral("w:tc")))
            if (cardFieldPattern().match(tc.text()).hasMatch())
                out.append(tc);
    return out;
}

// Sorts the root's children into header fields (t) and records (a). Any other element stops it
// with an error, and the lists may then be partly filled.
bool cardRecords(const MarkupNode &root, QList<CardRecord> *records, QHash<QString, QString> *header, QString *error)
{
    for (const MarkupNode &n : root.children) {
        if (n.name == QStringLiteral("t")) {
            // The attributes of all t elements share one table; a later one overwrites an earlier
            // one of the same name.
            for (auto it = n.attrs.cbegin(); it != n.attrs.cend(); ++it)
                header->insert(it.key(), it.value());
            continue;
        }
        if (n.name != QStringLiteral("a")) {
            *error = QStringLiteral("line %1: <%2> is not an element of a card document").arg(n.line).arg(n.name);
            return false;
        }
        CardRecord r;
        r.fields = n.attrs;
        for (const MarkupNode &p : n.children) {
            if (p.name != QStringLiteral("p")) {
                *error = QStringLiteral("line %1: <%2> cannot stand in a record").arg(p.line).arg(p.name);
                return false;
            }
            // The attributes u or pw make a picture the QR code; otherwise one with text is the
            // photograph, and one with neither is passed over as an empty cell. Of several of a
            // kind the last counts.
            if (p.has(QStringLiteral("u")) || p.has(QStringLiteral("pw")))
                r.qr = &p;
            else if (!p.text.isEmpty())
                r.photo = &p;
        }
        records->append(r);
    }
    return true;
}

// Takes the children of the template's body out as the pattern of one page, then puts back a
// filled copy for each page. The document part is stored at the very end, so a failure leaves out
// as it was.
bool cardFillTemplate(const MarkupNode &root, const ZipParts &templ, ZipParts &out, DocxExtras &extras, QString *error)
{
    QList<CardRecord> records;
    QHash<QString, QString> header;
    if (!cardRecords(root, &records, &header, error))
        return false;
    // A card template is a page or two: its body is read into a tree, which must stay small.
    const QByteArray templateBody = templ.part(QStringLiteral("word/document.xml"));
    // Checked before parsing, since the tree takes much more memory than the bytes it is read
    // from.
    if (templateBody.size() > DocxTreePartMaxBytes) {
        *error = QStringLiteral("the template's document part holds more than %1 MB").arg(DocxTreePartMaxBytes / (1024 * 1024));
        return false;
    }
    QDomDocument doc;
    // Parsed without namespace processing: the names are compared with their prefix as plain text,
    // so the template has to use the prefix w.
    if (!doc.setContent(templateBody)) {
        *error = QStringLiteral("the template's document part cannot be read");
        return false;
    }
    QDomElement body = doc.documentElement().firstChildElement(QStringLiteral("w:body"));
    if (body.isNull()) {
        *error = QStringLiteral("the template has no body");
        return false;
    }
    // The filler looks at one w:t at a time and would miss a split field. Joining here, before the
    // copies are made, does it once for all pages.
    for (const QDomElement &p : cardElements(body, QStringLiteral("w:p")))
        cardJoinSplitFields(p);
    QList<QDomElement> units;
    QDomElement sectPr;
    for (QDomElement e = body.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // The section properties at the end of the body hold for the whole document and must stay
        // its last element, so they are kept out of the page pattern.
        if (e.tagName() == QStringLiteral("w:sectPr") && e.nextSiblingElement().isNull())
            sectPr = e;
        else
            units.append(e);
    }
    // The handles in units keep the removed elements alive, and these are cloned for every page.
    for (const QDomElement &e : units)
        body.removeChild(e);
    if (!sectPr.isNull())
        body.removeChild(sectPr);

    // With the table layout the first table's cells are the cards of a page; the hand-timing
    // cards have no other layout.
    qsizetype firstTable = -1;
    // The index is kept rather than the element, because the table has the same index in each page
    // copy.
    for (qsizetype i = 0; i < units.size() && firstTable < 0; ++i)
        if (units[i].tagName() == QStringLiteral("w:tbl"))
            firstTable = i;
    // Without a table, or with a first table that holds no field, the document falls back to one
    // record a page.
    const bool slotted = (root.attr(QStringLiteral("tb")) == QStringLiteral("1") || root.attr(QStringLiteral("v")) == QStringLiteral("手计时卡"))
                         && firstTable >= 0 && !cardSlots(units[firstTable]).isEmpty();
    const qsizetype perPage = slotted ? cardSlots(units[firstTable]).size() : 1;
    // Rounded up: 10 records in 4 slots give (10 + 3) / 4 = 3 pages, the last with two slots left
    // over. With no records there is still one page, filled from the header alone.
    const qsizetype pages = std::max<qsizetype>(1, (records.size() + perPage - 1) / perPage);
    // Stands in where there is no record: header fields are still filled in, and all others come
    // out empty.
    const CardRecord blank;
    CardFiller filler(doc, extras, header);
    for (qsizetype page = 0; page < pages; ++page) {
        QList<QDomElement> copy;
        // A deep copy, so the pattern keeps its fields for the next page.
        for (const QDomElement &e : units)
            copy.append(e.cloneNode(true).toElement());
        if (slotted) {
            // The slots must be found before the first fill, while their fields are still there to
            // mark them.
            const QList<QDomElement> cells = cardSlots(copy[firstTable]);
            // Everything around the slots belongs to no record and gets header values alone.
            for (const QDomElement &e : copy)
                filler.fill(e, blank, cells);
            for (qsizetype k = 0; k < cells.size(); ++k) {
                // Records run on from page to page: with 4 slots, the third cell (k = 2) of the
                // second page takes record 1 * 4 + 2 = 6, counted from 0. Slots past the last
                // record are filled from blank, so that no raw field is printed.
                const qsizetype at = page * perPage + k;
                filler.fill(cells[k], at < records.size() ? records[at] : blank);
            }
        } else {
            for (const QDomElement &e : copy)
                filler.fill(e, page < records.size() ? records[page] : blank);
        }
        // Drawings of the template repeat: each copy gets ids of its own.
        for (const QDomElement &e : copy)
            for (const QString &tag : {QStringLiteral("wp:docPr"), QStringLiteral("pic:cNvPr")})
                for (QDomElement d : cardElements(e, tag))
                    d.setAttribute(QStringLiteral("id"), extras.nextShapeId());
        for (const QDomElement &e : copy)
            body.appendChild(e);
        // The copy is already in the body, as cardPageBreak needs. The last page gets no break,
        // which could add an empty page.
        if (page + 1 < pages && !copy.isEmpty())
            cardPageBreak(doc, body, copy.last());
    }
    if (!sectPr.isNull())
        body.appendChild(sectPr);
    // The indent of -1 writes no whitespace between the elements.
    out.setPart(QStringLiteral("word/document.xml"), doc.toByteArray(-1));
    return true;
}

// One text item of an award certificate: "x,y,w,h,=,font,size,bold,italic,RRGGBB,align".
struct AwardItem {
    // Place and size are in centimetres, the font size in points.
    double x = 0, y = 0, w = 0, h = 0, points = 0;
    QString font, colour;
    bool bold = false, italic = false;
    QString align;
};

// Reads "2,3,10,1.5,=,Sans,22,1,0,ff0000,2" as a box of 10 by 1.5 cm at 2, 3 with bold 22 point
// text, colour FF0000, centred. Returns nullopt when any part fails its check; no part has a
// default except the alignment.
std::optional<AwardItem> awardItem(const QString &pa)
{
    const QStringList f = pa.split(QLatin1Char(','));
    // The count must be exact, so a font name cannot contain a comma. The fifth part, f[4], is not
    // looked at.
    if (f.size() != 11)
        return std::nullopt;
    AwardItem item;
    bool ok[5] = {};
    item.x = f[0].toDouble(&ok[0]);
    item.y = f[1].toDouble(&ok[1]);
    item.w = f[2].toDouble(&ok[2]);
    item.h = f[3].toDouble(&ok[3]);
    item.points = f[6].toDouble(&ok[4]);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    for (const bool b : ok)
        if (!b)
            return std::nullopt;
    // The box and the font size must be above zero, and the size at most 400 points. The place has
    // no such limits.
    if (item.w <= 0 || item.h <= 0 || item.points <= 0 || item.points > 400 || !hex.match(f[9]).hasMatch())
        return std::nullopt;
    item.font = f[5].trimmed();
    item.bold = f[7].trimmed() == QStringLiteral("1");
    item.italic = f[8].trimmed() == QStringLiteral("1");
    item.colour = f[9].toUpper();
    const QString a = f[10].trimmed();
    // 1 is right and 2 is centre; any other value counts as left.
    item.align = a == QStringLiteral("1") ? QStringLiteral("right") : a == QStringLiteral("2") ? QStringLiteral("center") : QStringLiteral("left");
    return item;
}

void awardEmpty(QXmlStreamWriter &w, const QString &element, const QList<std::pair<QString, QString>> &attrs)
{
    // The stream writer keeps the empty element open until something other than an attribute is
    // written, so its attributes can follow.
    w.writeEmptyElement(DocxNs::W, element);
    for (const auto &[k, v] : attrs)
        w.writeAttribute(DocxNs::W, k, v);
}

// Writes a new document part straight to a stream, without reading the template's body. The part
// is set at the end, so an error on the way leaves out unchanged.
bool cardAwardCertificates(const MarkupNode &root, ZipParts &out, QString *error)
{
    const std::optional<DocxPageSize> page = docxPageSize(root.attr(QStringLiteral("pT")));
    // Without pM all six margins are 1 cm. If it is given, it must hold exactly six numbers, in
    // the order of sides below.
    const auto margins = parseNumberList(root.has(QStringLiteral("pM")) ? root.attr(QStringLiteral("pM")) : QStringLiteral("1,1,1,1,1,1"),
                                         QLatin1Char(','));
    if (!page || !margins || margins->size() != 6) {
        *error = QStringLiteral("line %1: the certificate's paper or margins cannot be read").arg(root.line);
        return false;
    }
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    // Opens the document and body elements, which the last two end calls of this function close.
    docxStartDocument(w);
    QList<const MarkupNode *> certificates;
    for (const MarkupNode &a : root.children) {
        // Header elements (t) are refused here, unlike in the documents that fill a template.
        if (a.name != QStringLiteral("a")) {
            *error = QStringLiteral("line %1: <%2> is not an element of a certificate document").arg(a.line).arg(a.name);
            return false;
        }
        certificates.append(&a);
    }
    for (qsizetype i = 0; i < certificates.size(); ++i) {
        for (const MarkupNode &p : certificates[i]->children) {
            const std::optional<AwardItem> item = p.name == QStringLiteral("p") ? awardItem(p.attr(QStringLiteral("pa"))) : std::nullopt;
            if (!item) {
                *error = QStringLiteral("line %1: the certificate item \"%2\" cannot be read").arg(p.line).arg(p.attr(QStringLiteral("pa")));
                return false;
            }
            // A frame anchored to the page holds the item at its place and size.
            w.writeStartElement(DocxNs::W, QStringLiteral("p"));
            w.writeStartElement(DocxNs::W, QStringLiteral("pPr"));
            // Place and size count from the edges of the page, so the margins do not move an item.
            // The height is exact, so the frame does not grow with its text.
            awardEmpty(w, QStringLiteral("framePr"),
                       {{QStringLiteral("w"), QString::number(cmToTwips(item->w))},
                        {QStringLiteral("h"), QString::number(cmToTwips(item->h))},
                        {QStringLiteral("hRule"), QStringLiteral("exact")},
                        {QStringLiteral("wrap"), QStringLiteral("around")},
                        {QStringLiteral("hAnchor"), QStringLiteral("page")},
                        {QStringLiteral("vAnchor"), QStringLiteral("page")},
                        {QStringLiteral("x"), QString::number(cmToTwips(item->x))},
                        {QStringLiteral("y"), QString::number(cmToTwips(item->y))}});
            // Zero spacing keeps a style's paragraph spacing from shifting the text inside its
            // frame.
            awardEmpty(w, QStringLiteral("spacing"), {{QStringLiteral("before"), QStringLiteral("0")}, {QStringLiteral("after"), QStringLiteral("0")}});
            awardEmpty(w, QStringLiteral("jc"), {{QStringLiteral("val"), item->align}});
            w.writeEndElement();
            // Word takes font sizes in half points: 10.5 points are written as 21.
            const QString half = QString::number(qRound(item->points * 2));
            // One item may hold several runs. They share the item's font, size and colour, while
            // bold comes from the item or from the run.
            for (const MarkRun &run : parseMarkRuns(p.attr(QStringLiteral("v")))) {
                w.writeStartElement(DocxNs::W, QStringLiteral("r"));
                w.writeStartElement(DocxNs::W, QStringLiteral("rPr"));
                // With no font named, the element is left out and the document's own default
                // applies.
                if (!item->font.isEmpty())
                    awardEmpty(w, QStringLiteral("rFonts"), {{QStringLiteral("ascii"), item->font}, {QStringLiteral("hAnsi"), item->font},
                                                             {QStringLiteral("eastAsia"), item->font}});
                if (item->bold || run.bold)
                    awardEmpty(w, QStringLiteral("b"), {});
                if (item->italic)
                    awardEmpty(w, QStringLiteral("i"), {});
                awardEmpty(w, QStringLiteral("color"), {{QStringLiteral("val"), item->colour}});
                awardEmpty(w, QStringLiteral("sz"), {{QStringLiteral("val"), half}});
                awardEmpty(w, QStringLiteral("szCs"), {{QStringLiteral("val"), half}});
                w.writeEndElement();
                if (run.lineBreak) {
                    awardEmpty(w, QStringLiteral("br"), {});
                } else {
                    w.writeStartElement(DocxNs::W, QStringLiteral("t"));
                    w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                    w.writeCharacters(run.text);
                    w.writeEndElement();
                }
                w.writeEndElement();
            }
            w.writeEndElement(); // p
        }
        // The frames stand on the page of the paragraph after them; it ends the certificate.
        w.writeStartElement(DocxNs::W, QStringLiteral("p"));
        // The break starts a new page for the next certificate. The last one has none, but its
        // paragraph is still needed to carry the frames.
        if (i + 1 < certificates.size()) {
            w.writeStartElement(DocxNs::W, QStringLiteral("r"));
            awardEmpty(w, QStringLiteral("br"), {{QStringLiteral("type"), QStringLiteral("page")}});
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    // Keeps the body from being without a paragraph when there are no certificates.
    if (certificates.isEmpty())
        w.writeEmptyElement(DocxNs::W, QStringLiteral("p"));
    // Width and height are already those of the page as it lies; the orientation is an additional
    // mark and does not swap them.
    const bool landscape = page->width > page->height;
    w.writeStartElement(DocxNs::W, QStringLiteral("sectPr"));
    QList<std::pair<QString, QString>> size = {{QStringLiteral("w"), QString::number(page->width)},
                                               {QStringLiteral("h"), QString::number(page->height)}};
    if (landscape)
        size.append({QStringLiteral("orient"), QStringLiteral("landscape")});
    awardEmpty(w, QStringLiteral("pgSz"), size);
    // The names stand in the order of the numbers in pM, and the loop below pairs them by index.
    const QStringList sides = {QStringLiteral("top"), QStringLiteral("bottom"), QStringLiteral("left"),
                               QStringLiteral("right"), QStringLiteral("header"), QStringLiteral("footer")};
    QList<std::pair<QString, QString>> mar;
    for (int k = 0; k < 6; ++k)
        mar.append({sides[k], QString::number(cmToTwips(margins->at(k)))});
    mar.append({QStringLiteral("gutter"), QStringLiteral("0")});
    awardEmpty(w, QStringLiteral("pgMar"), mar);
    w.writeEndElement(); // sectPr
    w.writeEndElement(); // body
    w.writeEndElement(); // document
    w.writeEndDocument();
    out.setPart(QStringLiteral("word/document.xml"), xml);
    return true;
}

} // namespace

// The kind must match one of the three names exactly.
bool docxIsCardDocument(const MarkupNode &root)
{
    const QString kind = root.attr(QStringLiteral("v"));
    return kind == QStringLiteral("参赛卡") || kind == QStringLiteral("手计时卡") || kind == QStringLiteral("奖证");
}

// Picks one of two ways to make the document part; both replace just that part in out. The extras
// serve the template way alone, since certificates place no pictures.
bool buildCardDocx(const MarkupNode &root, const ZipParts &templ, ZipParts &out, DocxExtras &extras, QString *error)
{
    // Required for certificates too, although they do not use the template's body.
    if (!templ.contains(QStringLiteral("word/document.xml"))) {
        *error = QStringLiteral("the template is not a Word document (no word/document.xml)");
        return false;
    }
    // Award certificates are made of positioned items; every other record fills the template.
    for (const MarkupNode &a : root.children)
        for (const MarkupNode &p : a.children)
            if (p.has(QStringLiteral("pa")))
                return cardAwardCertificates(root, out, error);
    // Certificates without a single item reach this test: with a paper size they become empty
    // pages, and without one the template is filled.
    if (root.attr(QStringLiteral("v")) == QStringLiteral("奖证") && root.has(QStringLiteral("pT")))
        return cardAwardCertificates(root, out, error);
    return cardFillTemplate(root, templ, out, extras, error);
}
