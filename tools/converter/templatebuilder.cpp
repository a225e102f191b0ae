/*
 * Builds a small Word package in memory and can save it to disk. The paragraph styles sit in one
 * table; templateStylesXml turns each row into a style element, after the document defaults and
 * the Normal style that the rows build on, and adds one table style at the end.
 * defaultTemplateParts puts that stylesheet together with the fixed parts: content types,
 * relationships, a body of one empty paragraph, and settings. writeDefaultTemplate makes the
 * target folder first and then lets ZipParts write the file. No input file is read; the content
 * comes from this code and the DocxStyle and DocxNs constants.
 */
#include "templatebuilder.h"

#include "docxnames.h"
#include "zipparts.h"
#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

namespace {

// One paragraph style of the template.
struct TemplateParaStyle {
    // What a paragraph refers to. It must be unique in the stylesheet and can differ from the
    // name, as with biaoti1, which is shown as 标题1.
    QString id;
    QString name;
    // Written doubled, since the format counts half points, so only multiples of 0.5 survive: 10.5
    // becomes 21.
    double points = 10.5;
    bool bold = false;
    // Goes into the jc element unchanged, so it must be a word the format knows; gcPreface uses
    // "both", which justifies the lines.
    QString align;          // "", "center", "left", "right"
    QString font;           // East Asian font; "" for the document's
    int spaceBefore = 0;    // twips
    int spaceAfter = 0;
    // 0 is the top level and -1 writes no level at all. Only the chapter heading has one, which
    // keeps the contents heading out of the outline.
    int outlineLevel = -1;
    // Holds the paragraph on the page of the one after it, so that a heading is not left alone at
    // the foot of a page.
    bool keepNext = false;
};

// The rows fill TemplateParaStyle by position, so a new field belongs at the end of the struct;
// values a row leaves out take the defaults there. The list is built on the first call and shared
// by later ones.
const QList<TemplateParaStyle> &templateParaStyles()
{
    static const QList<TemplateParaStyle> styles = {
        {QStringLiteral("1"), DocxStyle::Heading1Name, 16, true, QStringLiteral("center"), QStringLiteral("黑体"), 240, 240, 0, true},
        {QStringLiteral("TOCHeading"), DocxStyle::TocHeadingName, 16, true, QStringLiteral("center"), QStringLiteral("黑体"), 240, 240, -1, true},
        {QStringLiteral("TOC1"), DocxStyle::Toc1Name, 12, false, {}, {}, 60, 60},
        {QStringLiteral("Header"), DocxStyle::HeaderName, 9, false, {}, {}},
        {QStringLiteral("Footer"), DocxStyle::FooterName, 9, false, QStringLiteral("center"), {}},
        {QStringLiteral("RCunit"), QStringLiteral("RCunit"), 12, true, QStringLiteral("left"), QStringLiteral("黑体"), 180, 60, -1, true},
        {QStringLiteral("RCtf"), QStringLiteral("RCtf"), 11, true, QStringLiteral("left"), {}, 120, 60, -1, true},
        {QStringLiteral("DTname"), QStringLiteral("DTname"), 14, true, QStringLiteral("center"), QStringLiteral("黑体"), 240, 120, -1, true},
        {QStringLiteral("DTleader"), QStringLiteral("DTleader"), 10.5, false, QStringLiteral("left"), {}, 0, 60},
        {QStringLiteral("DTsex"), QStringLiteral("DTsex"), 10.5, true, QStringLiteral("left"), {}, 60, 60, -1, true},
        {QStringLiteral("JLSex"), QStringLiteral("JLSex"), 12, true, QStringLiteral("left"), {}, 120, 60, -1, true},
        {QStringLiteral("QRinfo"), QStringLiteral("QRinfo"), 9, false, QStringLiteral("left"), {}, 60, 0},
        {QStringLiteral("gcgName"), QStringLiteral("gcgName"), 18, true, QStringLiteral("center"), QStringLiteral("黑体"), 240, 120},
        {QStringLiteral("biaoti1"), QStringLiteral("标题1"), 16, true, QStringLiteral("center"), QStringLiteral("黑体"), 120, 240},
        {QStringLiteral("gcTitle"), QStringLiteral("gcTitle"), 12, true, QStringLiteral("left"), QStringLiteral("黑体"), 180, 60, -1, true},
        {QStringLiteral("gcPreface"), QStringLiteral("gcPreface"), 12, false, QStringLiteral("both"), {}, 0, 60},
        {QStringLiteral("gcSign"), QStringLiteral("gcSign"), 12, false, QStringLiteral("right"), {}, 240, 0},
        {QStringLiteral("pwsLine"), QStringLiteral("pwsLine"), 12, false, QStringLiteral("left"), {}, 60, 60},
        {QStringLiteral("pwsCutLine"), QStringLiteral("pwsCutLine"), 9, false, QStringLiteral("center"), {}, 60, 60},
        {QStringLiteral("wtCutLine"), QStringLiteral("wtCutLine"), 9, false, QStringLiteral("center"), {}, 60, 60},
    };
    return styles;
}

// Fixes the Latin font and lets the caller choose the East Asian one. The attributes attach to the
// empty element just written, as QXmlStreamWriter keeps its tag open until something else follows.
void templateFonts(QXmlStreamWriter &w, const QString &eastAsia)
{
    w.writeEmptyElement(DocxNs::W, QStringLiteral("rFonts"));
    w.writeAttribute(DocxNs::W, QStringLiteral("ascii"), QStringLiteral("Times New Roman"));
    w.writeAttribute(DocxNs::W, QStringLiteral("hAnsi"), QStringLiteral("Times New Roman"));
    w.writeAttribute(DocxNs::W, QStringLiteral("eastAsia"), eastAsia);
}

// Writes an empty element with its value in w:val. It leaves nothing open, so callers must not
// write an end element for it.
void templateVal(QXmlStreamWriter &w, const QString &element, const QString &value)
{
    w.writeEmptyElement(DocxNs::W, element);
    w.writeAttribute(DocxNs::W, QStringLiteral("val"), value);
}

// Each writeStartElement needs its own writeEndElement, while writeEmptyElement needs none. The
// child elements follow the sequence the WordprocessingML schema fixes, such as name, basedOn,
// qFormat, pPr, rPr within a style, so a new property has to go in at its place and not simply at
// the end.
QByteArray templateStylesXml()
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    // Declared before the root is opened, so the prefix lands on the styles element and serves
    // everything inside it.
    w.writeNamespace(DocxNs::W, QStringLiteral("w"));
    w.writeStartElement(DocxNs::W, QStringLiteral("styles"));
    w.writeStartElement(DocxNs::W, QStringLiteral("docDefaults"));
    w.writeStartElement(DocxNs::W, QStringLiteral("rPrDefault"));
    w.writeStartElement(DocxNs::W, QStringLiteral("rPr"));
    templateFonts(w, QStringLiteral("宋体"));
    // 21 half points are 10.5 points, the same as the default in TemplateParaStyle; szCs repeats
    // the size for complex scripts.
    templateVal(w, QStringLiteral("sz"), QStringLiteral("21"));
    templateVal(w, QStringLiteral("szCs"), QStringLiteral("21"));
    w.writeEmptyElement(DocxNs::W, QStringLiteral("lang"));
    w.writeAttribute(DocxNs::W, QStringLiteral("val"), QStringLiteral("en-US"));
    w.writeAttribute(DocxNs::W, QStringLiteral("eastAsia"), QStringLiteral("zh-CN"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement(); // docDefaults

    // The default mark makes Normal apply to paragraphs that name no style. It sets nothing
    // itself, so they get the document defaults above.
    w.writeStartElement(DocxNs::W, QStringLiteral("style"));
    w.writeAttribute(DocxNs::W, QStringLiteral("type"), QStringLiteral("paragraph"));
    w.writeAttribute(DocxNs::W, QStringLiteral("default"), QStringLiteral("1"));
    w.writeAttribute(DocxNs::W, QStringLiteral("styleId"), QStringLiteral("Normal"));
    templateVal(w, QStringLiteral("name"), QStringLiteral("Normal"));
    w.writeEndElement();

    for (const TemplateParaStyle &s : templateParaStyles()) {
        w.writeStartElement(DocxNs::W, QStringLiteral("style"));
        w.writeAttribute(DocxNs::W, QStringLiteral("type"), QStringLiteral("paragraph"));
        w.writeAttribute(DocxNs::W, QStringLiteral("styleId"), s.id);
        templateVal(w, QStringLiteral("name"), s.name);
        // What a row leaves unset falls through Normal to the document defaults; a row with no
        // font gets 宋体 that way.
        templateVal(w, QStringLiteral("basedOn"), QStringLiteral("Normal"));
        w.writeEmptyElement(DocxNs::W, QStringLiteral("qFormat"));
        w.writeStartElement(DocxNs::W, QStringLiteral("pPr"));
        if (s.keepNext)
            w.writeEmptyElement(DocxNs::W, QStringLiteral("keepNext"));
        w.writeEmptyElement(DocxNs::W, QStringLiteral("spacing"));
        w.writeAttribute(DocxNs::W, QStringLiteral("before"), QString::number(s.spaceBefore));
        w.writeAttribute(DocxNs::W, QStringLiteral("after"), QString::number(s.spaceAfter));
        if (!s.align.isEmpty())
            templateVal(w, QStringLiteral("jc"), s.align);
        if (s.outlineLevel >= 0)
            templateVal(w, QStringLiteral("outlineLvl"), QString::number(s.outlineLevel));
        w.writeEndElement();
        w.writeStartElement(DocxNs::W, QStringLiteral("rPr"));
        if (!s.font.isEmpty())
            templateFonts(w, s.font);
        if (s.bold)
            w.writeEmptyElement(DocxNs::W, QStringLiteral("b"));
        const QString half = QString::number(int(s.points * 2));
        templateVal(w, QStringLiteral("sz"), half);
        templateVal(w, QStringLiteral("szCs"), half);
        w.writeEndElement();
        w.writeEndElement();
    }

    // The table style of the order book's tables when its option "表格样式" is off: rules
    // above and below the table and under the header row only.
    w.writeStartElement(DocxNs::W, QStringLiteral("style"));
    // There is no default mark here, so a table gets these rules only when it names the style.
    w.writeAttribute(DocxNs::W, QStringLiteral("type"), QStringLiteral("table"));
    w.writeAttribute(DocxNs::W, QStringLiteral("styleId"), DocxStyle::TableName);
    templateVal(w, QStringLiteral("name"), DocxStyle::TableName);
    w.writeStartElement(DocxNs::W, QStringLiteral("tblPr"));
    w.writeStartElement(DocxNs::W, QStringLiteral("tblBorders"));
    for (const char *side : {"top", "bottom", "insideH"}) {
        w.writeEmptyElement(DocxNs::W, QString::fromLatin1(side));
        w.writeAttribute(DocxNs::W, QStringLiteral("val"), QStringLiteral("single"));
        // Border widths count eighths of a point: top and bottom get 8, one point, and insideH,
        // told apart by its first letter, gets 4, half a point.
        w.writeAttribute(DocxNs::W, QStringLiteral("sz"), QString::fromLatin1(side[0] == 'i' ? "4" : "8"));
        w.writeAttribute(DocxNs::W, QStringLiteral("space"), QStringLiteral("0"));
        w.writeAttribute(DocxNs::W, QStringLiteral("color"), QStringLiteral("000000"));
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();

    w.writeEndElement(); // styles
    w.writeEndDocument();
    return out;
}

// The declaration promises UTF-8 and toUtf8 keeps to it. The text is not escaped, so it has to be
// well-formed XML already.
QByteArray templateXml(const QString &text)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n") + text.toUtf8();
}

} // namespace

// The parts have to agree with each other: the document, styles and settings each need a content
// type, a relationship that leads to them, and a target that matches the part name. A new part of
// this kind has to be entered in all these places.
ZipParts defaultTemplateParts()
{
    ZipParts parts;
    // An override beats the default for the extension, so the three named parts get their own
    // types although they end in xml. The png and jpeg defaults cover pictures, of which the
    // template itself has none.
    parts.setPart(QStringLiteral("[Content_Types].xml"),
                  templateXml(QStringLiteral("<Types xmlns=\"%1\">"
                                             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                             "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                                             "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                                             "<Override PartName=\"/word/document.xml\" ContentType=\"%2\"/>"
                                             "<Override PartName=\"/word/styles.xml\" ContentType=\"%3\"/>"
                                             "<Override PartName=\"/word/settings.xml\" ContentType=\"%4\"/>"
                                             "</Types>")
                                  .arg(DocxNs::CT, DocxNs::CtMain, DocxNs::CtStyles, DocxNs::CtSettings)));
    // Readers find the main document by following this root relationship.
    parts.setPart(QStringLiteral("_rels/.rels"),
                  templateXml(QStringLiteral("<Relationships xmlns=\"%1\">"
                                             "<Relationship Id=\"rId1\" Type=\"%2\" Target=\"word/document.xml\"/>"
                                             "</Relationships>")
                                  .arg(DocxNs::Rel, DocxNs::RelDoc)));
    // The page is A4 in twips, 1440 to the inch: 11906 by 16838 is 210 by 297 mm. The left margin
    // is 25 mm and the others 20 mm, with header and footer 12 mm from the edge. The sectPr must
    // stay the last child of the body.
    parts.setPart(QStringLiteral("word/document.xml"),
                  templateXml(QStringLiteral("<w:document xmlns:w=\"%1\" xmlns:r=\"%2\"><w:body><w:p/>"
                                             "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                                             "<w:pgMar w:top=\"1134\" w:bottom=\"1134\" w:left=\"1417\" w:right=\"1134\" "
                                             "w:header=\"680\" w:footer=\"680\" w:gutter=\"0\"/></w:sectPr>"
                                             "</w:body></w:document>")
                                  .arg(DocxNs::W, DocxNs::R)));
    // Targets here are relative to the word folder, hence styles.xml without a folder. Ids need to
    // be unique only within one relationships part, so rId1 can appear again.
    parts.setPart(QStringLiteral("word/_rels/document.xml.rels"),
                  templateXml(QStringLiteral("<Relationships xmlns=\"%1\">"
                                             "<Relationship Id=\"rId1\" Type=\"%2\" Target=\"styles.xml\"/>"
                                             "<Relationship Id=\"rId2\" Type=\"%3\" Target=\"settings.xml\"/>"
                                             "</Relationships>")
                                  .arg(DocxNs::Rel, DocxNs::RelStyles, DocxNs::RelSettings)));
    parts.setPart(QStringLiteral("word/styles.xml"), templateStylesXml());
    // 420 twips are 21 points, the width of two full-width characters at the default 10.5 points.
    parts.setPart(QStringLiteral("word/settings.xml"),
                  templateXml(QStringLiteral("<w:settings xmlns:w=\"%1\"><w:defaultTabStop w:val=\"420\"/></w:settings>").arg(DocxNs::W)));
    return parts;
}

// error must point to a string, since a failure writes its reason there. An existing file at path
// is replaced.
bool writeDefaultTemplate(const QString &path, QString *error)
{
    // ZipParts::write makes no folders, so the parent must exist before it runs. mkpath also
    // succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    return defaultTemplateParts().write(path, error);
}
