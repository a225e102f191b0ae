/*
 * Turns photo text and QR codes into encoded pictures, and merges what a document brings along
 * into its template's package. While a document is being written, pictures, relationships, styles
 * and raw fragments are only collected in the object; nothing reaches the package until apply
 * writes them out. The body refers to a picture by its relationship id and to ready-made XML by a
 * numbered comment, which resolveRaw later swaps for the stored fragment. So apply comes last,
 * once the body has been set in the package and nothing more will be collected.
 */
#include "docxextras.h"

#include "docxnames.h"
#include "platform/qrimage.h"
#include "zipparts.h"
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <cmath>

namespace {

// Word stores drawing sizes in English Metric Units, 914400 to the inch, which makes 360000 to the
// centimetre.
constexpr qint64 DocxEmuPerCm = 360000;

// Width and height are those of the image passed in, so after scaling they describe the stored
// picture and not the source. 8-bit grey images take the PNG branch as well, which is lossless and
// keeps hard edges sharp.
std::optional<DocxImage> docxEncodeImage(const QImage &image, QString *error)
{
    DocxImage out;
    out.width = image.width();
    out.height = image.height();
    QBuffer buffer(&out.bytes);
    buffer.open(QIODevice::WriteOnly);
    // Photographs keep their size small as JPEG; what has transparency or no JPEG writer, PNG.
    if (!image.hasAlphaChannel() && image.format() != QImage::Format_Grayscale8
        && QImageWriter::supportedImageFormats().contains("jpeg")) {
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(88);
        if (writer.write(image)) {
            out.ext = QStringLiteral("jpeg");
            return out;
        }
        // A failed JPEG attempt may have written some bytes already. Both the array and the write
        // position go back to the start, or the PNG would begin behind them.
        out.bytes.clear();
        buffer.seek(0);
    }
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        *error = QStringLiteral("the picture cannot be written: %1").arg(writer.errorString());
        return std::nullopt;
    }
    out.ext = QStringLiteral("png");
    return out;
}

// Returns an empty array for anything it cannot decode, which the caller reports as an error. The
// media type in a "data:" prefix is not used; a prefix without a comma has no payload and gives an
// empty result.
QByteArray docxPhotoBytes(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        text = comma < 0 ? QString() : text.mid(comma + 1);
    }
    // Stored text is often wrapped into lines, and the strict base64 decoding below would stop at
    // a line break.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    // Hexadecimal has to be tried first, since its digits are valid base64 characters too: "FFD8"
    // becomes the two bytes FF D8 here, where base64 would make three other bytes of it. An odd
    // number of digits does not match and goes on to base64.
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
    if (hex.match(text).hasMatch())
        return QByteArray::fromHex(text.toLatin1());
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace

std::optional<DocxImage> docxQrImage(const QString &text, QString *error)
{
    const QImage image = qrCodeImage(text, 8, error);
    if (image.isNull())
        return std::nullopt;
    return docxEncodeImage(image, error);
}

std::optional<DocxImage> docxPhotoImage(const QString &text, const QString &type, QString *error)
{
    // Checked before any decoding, as each later step makes its own copy of the text. The limit is
    // 16777216 characters, counted with prefix and white space.
    if (text.size() > DocxPhotoMaxText) {
        *error = QStringLiteral("the photo text is longer than %1 characters").arg(DocxPhotoMaxText);
        return std::nullopt;
    }
    QByteArray bytes = docxPhotoBytes(text);
    if (bytes.isEmpty()) {
        *error = QStringLiteral("the photo text is neither base64 nor hexadecimal");
        return std::nullopt;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(64); // MB: a forged header cannot ask for more
    // The stored type is a hint only: the reader looks at the bytes when it does not fit.
    const QString hint = type.trimmed().toLower().remove(QLatin1Char('.'));
    // A stored type such as ".JPG" arrives here as "jpg" and is renamed, because "jpeg" is the
    // name used for the format.
    if (!hint.isEmpty())
        reader.setFormat(hint == QStringLiteral("jpg") ? QByteArray("jpeg") : hint.toLatin1());
    // With the hint cleared the format is detected from the content. The failed check may have
    // moved the read position, so the buffer is rewound, and setting the device again makes the
    // reader start afresh.
    if (!reader.canRead()) {
        buffer.seek(0);
        reader.setFormat(QByteArray());
        reader.setDevice(&buffer);
    }
    const QSize size = reader.size();
    // Asking for the smaller size before reading lets a decoder that supports it avoid building
    // the full picture. With a cap of 1200, a photo of 4000 × 3000 is read as 1200 × 900.
    if (size.isValid() && std::max(size.width(), size.height()) > DocxPhotoMaxSide)
        reader.setScaledSize(size.scaled(DocxPhotoMaxSide, DocxPhotoMaxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        *error = QStringLiteral("the photo cannot be read: %1").arg(reader.errorString());
        return std::nullopt;
    }
    // Catches pictures whose size was not known before decoding. For those already scaled by the
    // reader this changes nothing.
    if (std::max(image.width(), image.height()) > DocxPhotoMaxSide)
        image = image.scaled(DocxPhotoMaxSide, DocxPhotoMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return docxEncodeImage(image, error);
}

// Keeps the aspect ratio and fills the box in at least one direction, so a small picture is
// enlarged too. Without usable pixel sizes the whole box is returned, which also avoids a division
// by zero.
std::pair<double, double> docxFitPicture(int w, int h, double boxW, double boxH)
{
    if (w <= 0 || h <= 0)
        return {boxW, boxH};
    // The smaller factor wins: 400 × 200 pixels in a box of 10 × 10 cm give min(0.025, 0.05) =
    // 0.025, so 10 × 5 cm.
    const double scale = std::min(boxW / w, boxH / h);
    return {w * scale, h * scale};
}

// Takes its number from the counter that drawing also uses, so the numbers have gaps: in a new
// object the first picture is rIdMeetImg1, its drawing has id 2, and the next picture is
// rIdMeetImg3.
QString DocxExtras::addImage(const DocxImage &image)
{
    const int n = nextShapeId();
    const QString id = QStringLiteral("rIdMeetImg%1").arg(n);
    const QString name = QStringLiteral("media/meetimg%1.%2").arg(n).arg(image.ext);
    // The part name is given from the package root, while the relationship target below is
    // relative to the word folder where the document part lies.
    parts.append({QStringLiteral("word/") + name, image.bytes});
    rels.append({id, DocxNs::RelImage, name, false});
    // The extension doubles as the image subtype, which is why JPEG pictures carry "jpeg" and not
    // "jpg". Further pictures of the same kind just replace the entry with an equal one.
    defaultTypes.insert(image.ext, QStringLiteral("image/") + image.ext);
    return id;
}

// Each call takes a new drawing id, so one stored picture can be drawn several times under the
// same relationship id.
QByteArray DocxExtras::drawing(const QString &relId, double widthCm, double heightCm)
{
    // For example, 5 cm become 1800000 units.
    const qint64 cx = std::llround(widthCm * DocxEmuPerCm), cy = std::llround(heightCm * DocxEmuPerCm);
    const int id = nextShapeId();
    // Each arg call fills the lowest place markers still open, so the order of the calls matters:
    // namespaces 1 to 3, sizes 4 and 5, the id 6, then the relationship and its namespace 7 and 8.
    // The namespaces are declared inside the drawing itself, so it does not depend on what the
    // root declares.
    return QStringLiteral(
               "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" xmlns:wp=\"%1\">"
               "<wp:extent cx=\"%4\" cy=\"%5\"/><wp:docPr id=\"%6\" name=\"Picture %6\"/>"
               "<wp:cNvGraphicFramePr><a:graphicFrameLocks xmlns:a=\"%2\" noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
               "<a:graphic xmlns:a=\"%2\"><a:graphicData uri=\"%3\"><pic:pic xmlns:pic=\"%3\">"
               "<pic:nvPicPr><pic:cNvPr id=\"%6\" name=\"Picture %6\"/><pic:cNvPicPr/></pic:nvPicPr>"
               "<pic:blipFill><a:blip r:embed=\"%7\" xmlns:r=\"%8\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
               "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%4\" cy=\"%5\"/></a:xfrm>"
               "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
               "</wp:inline></w:drawing>")
        .arg(DocxNs::WP, DocxNs::A, DocxNs::Pic)
        .arg(cx)
        .arg(cy)
        .arg(id)
        .arg(relId, DocxNs::R)
        .toUtf8();
}

QString DocxExtras::rawMarker(const QByteArray &fragment)
{
    // The number is the fragment's index in the list, so the first marker is "meetraw:0".
    // Fragments must not be removed or reordered afterwards.
    m_raw.append(fragment);
    return QStringLiteral("meetraw:%1").arg(m_raw.size() - 1);
}

// Builds the result aside and swaps it in only at the end, so xml is unchanged when false is
// returned. Text inside an inserted fragment is not searched for further markers.
bool DocxExtras::resolveRaw(QByteArray &xml) const
{
    // A document body places its fragments itself: nothing to look for in a long part.
    if (m_raw.isEmpty())
        return true;
    // Must agree with the text made by rawMarker, written directly after the comment's opening
    // without a space.
    static const QByteArray open = "<!--meetraw:";
    // Made once at its full size: an included chapter may make the part large.
    qsizetype size = xml.size();
    for (const QByteArray &fragment : m_raw)
        size += fragment.size();
    QByteArray out;
    out.reserve(size);
    qsizetype from = 0;
    for (qsizetype at = xml.indexOf(open); at >= 0; at = xml.indexOf(open, from)) {
        const qsizetype close = xml.indexOf("-->", at);
        bool ok = false;
        const qsizetype index = close < 0 ? -1 : xml.mid(at + open.size(), close - at - open.size()).toLongLong(&ok);
        // Refuses a marker that is not closed, holds no number, or names a fragment that was not
        // stored.
        if (!ok || index < 0 || index >= m_raw.size())
            return false;
        out += xml.mid(from, at - from);
        out += m_raw[index];
        // Continues behind the three characters that end the comment.
        from = close + 3;
    }
    out += xml.mid(from);
    xml = std::move(out);
    return true;
}

bool docxInsertBefore(QByteArray &xml, const QByteArray &closing, const QByteArray &child)
{
    // Searches from the end, because the root's closing tag is the last in its part. A root
    // written as a single empty element has no closing tag, and the result is false.
    const qsizetype at = xml.lastIndexOf(closing);
    if (at < 0)
        return false;
    xml.insert(at, child);
    return true;
}

void docxStartDocument(QXmlStreamWriter &w)
{
    w.writeStartDocument(QStringLiteral("1.0"), true);
    // Namespaces written before an element starts are declared on that element, so both end up on
    // the root. Body and root stay open for the caller to fill and close.
    w.writeNamespace(DocxNs::W, QStringLiteral("w"));
    w.writeNamespace(DocxNs::R, QStringLiteral("r"));
    w.writeStartElement(DocxNs::W, QStringLiteral("document"));
    w.writeStartElement(DocxNs::W, QStringLiteral("body"));
}

namespace {

// Also escapes double quotes, so the result fits between the double quotes the callers put around
// it.
QByteArray docxAttrText(const QString &value)
{
    return value.toHtmlEscaped().toUtf8();
}

// Declares the namespaces of included bodies on the document's root element.
bool docxRootNamespaces(QByteArray &doc, const QMap<QString, QString> &namespaces, const QStringList &ignorable)
{
    const qsizetype start = doc.indexOf("<w:document");
    const qsizetype end = start < 0 ? -1 : doc.indexOf('>', start);
    if (end < 0)
        return false;
    // The closing bracket is left out, so attributes appended to the tag still land inside it. The
    // leading space and the equals sign in the search below keep the prefix w from matching w14.
    QByteArray tag = doc.mid(start, end - start);
    QByteArray add;
    for (auto it = namespaces.cbegin(); it != namespaces.cend(); ++it)
        if (!tag.contains(" xmlns:" + it.key().toUtf8() + "="))
            add += " xmlns:" + it.key().toUtf8() + "=\"" + docxAttrText(it.value()) + "\"";
    if (!ignorable.isEmpty()) {
        // An attribute may occur only once in a tag, so an existing list is cut out and written
        // again merged: "w14" together with w14 and wp14 gives "w14 wp14".
        static const QRegularExpression existing(QStringLiteral(" mc:Ignorable=\"([^\"]*)\""));
        const QRegularExpressionMatch m = existing.match(QString::fromUtf8(tag));
        QStringList all = m.hasMatch() ? m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
        for (const QString &p : ignorable)
            if (!all.contains(p))
                all.append(p);
        if (m.hasMatch())
            tag = QString::fromUtf8(tag).replace(m.capturedStart(), m.capturedLength(), QString()).toUtf8();
        add += " mc:Ignorable=\"" + all.join(QLatin1Char(' ')).toUtf8() + "\"";
    }
    doc.replace(start, end - start, tag + add);
    return true;
}

} // namespace

// Changes out step by step, so after false it may already hold the new body and some parts and
// must not be used as a finished package.
bool DocxExtras::apply(ZipParts &out, QString *error) const
{
    static const QString docPart = QStringLiteral("word/document.xml");
    static const QString relsPart = QStringLiteral("word/_rels/document.xml.rels");
    static const QString typesPart = QStringLiteral("[Content_Types].xml");
    // A long document part comes in pieces, its root element in the first: only that piece
    // changes. Fragments to place may stand anywhere: a part that has them is taken whole.
    QList<QByteArray> doc = out.partPieces(docPart);
    if (!m_raw.isEmpty() && doc.size() > 1)
        doc = {out.part(docPart)};
    // The root's namespaces go in while the part is still small, before the fragments.
    if (doc.isEmpty() || ((!namespaces.isEmpty() || !ignorable.isEmpty()) && !docxRootNamespaces(doc.first(), namespaces, ignorable))
        || (doc.size() == 1 && !resolveRaw(doc.first()))) {
        *error = QStringLiteral("the document part cannot take its pictures and included chapters");
        return false;
    }
    // The body is stored before the new parts are added; their names have to differ from those the
    // template already uses, or they would replace them.
    out.setPartPieces(docPart, doc);
    for (const auto &[name, data] : parts)
        out.setPart(name, data);

    // The method is const, so the entries for numbering are added to copies and the collected
    // lists stay as they are.
    QList<Relationship> allRels = rels;
    QList<std::pair<QString, QString>> allOverrides = overrides;
    if (numberingChanged) {
        // Only a package without a numbering part needs the relationship and the content type;
        // otherwise just the content is replaced.
        if (!out.contains(QStringLiteral("word/numbering.xml"))) {
            allRels.append({QStringLiteral("rIdMeetNumbering"), DocxNs::RelNumbering, QStringLiteral("numbering.xml"), false});
            allOverrides.append({QStringLiteral("/word/numbering.xml"), DocxNs::CtNumbering});
        }
        out.setPart(QStringLiteral("word/numbering.xml"), numbering);
    }
    QByteArray relsXml = out.part(relsPart), types = out.part(typesPart);
    QByteArray relsAdd, typesAdd;
    for (const Relationship &r : allRels)
        relsAdd += "<Relationship Id=\"" + docxAttrText(r.id) + "\" Type=\"" + docxAttrText(r.type) + "\" Target=\""
                   + docxAttrText(r.target) + (r.external ? "\" TargetMode=\"External\"/>" : "\"/>");
    // Extensions are compared without regard to case, and one the template already declares is
    // left alone, as a second default for it would make the content types invalid.
    for (auto it = defaultTypes.cbegin(); it != defaultTypes.cend(); ++it)
        if (!types.toLower().contains("extension=\"" + it.key().toLower().toUtf8() + "\""))
            typesAdd += "<Default Extension=\"" + docxAttrText(it.key()) + "\" ContentType=\"" + docxAttrText(it.value()) + "\"/>";
    for (const auto &[name, type] : allOverrides)
        typesAdd += "<Override PartName=\"" + docxAttrText(name) + "\" ContentType=\"" + docxAttrText(type) + "\"/>";
    // Nothing is inserted where nothing was collected, so a missing closing tag matters only when
    // there is something to add.
    if ((!relsAdd.isEmpty() && !docxInsertBefore(relsXml, "</Relationships>", relsAdd))
        || (!typesAdd.isEmpty() && !docxInsertBefore(types, "</Types>", typesAdd))) {
        *error = QStringLiteral("the template's relationships or content types cannot take the pictures");
        return false;
    }
    out.setPart(relsPart, relsXml);
    out.setPart(typesPart, types);
    // A template without styles is accepted as long as no included chapter brings any.
    if (!styles.isEmpty()) {
        QByteArray stylesXml = out.part(QStringLiteral("word/styles.xml"));
        QByteArray add;
        for (const QByteArray &s : styles)
            add += s;
        if (!docxInsertBefore(stylesXml, "</w:styles>", add)) {
            *error = QStringLiteral("the template has no styles part for the styles of an included chapter");
            return false;
        }
        out.setPart(QStringLiteral("word/styles.xml"), stylesXml);
    }
    return true;
}
