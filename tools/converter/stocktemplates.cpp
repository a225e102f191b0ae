/*
 * Makes the stock Word templates in code and saves them below the program's folder. A StockBody
 * writes one document body as a stream, from its constructor to finish; the functions after it
 * choose texts, looks and sizes, and stockPackage puts the finished body into the default package.
 * Marks in double braces are written out as they stand. stockTemplates gathers the templates with
 * their relative paths, and writeStockTemplates starts saving only when the whole list is built,
 * so unreadable reference data stops it before the first file.
 */
#include "stocktemplates.h"

#include "docxbuilder.h"
#include "docxnames.h"
#include "templatebuilder.h"
#include "tsvtable.h"
#include "zipparts.h"
#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

namespace {

// How a paragraph of a template looks.
struct StockLook {
    // The looks below are brace lists filled by position, {points, bold, align, font, after}, so
    // the order of these fields must not change.
    double points = 10.5;
    bool bold = false;
    QString align = QStringLiteral("left");
    QString font;          // East Asian font; "" the document's
    int after = 0;         // twips after the paragraph
    QString style;
};

// A template's body, written front to back.
class StockBody {
public:
    StockBody()
        : w(&m_xml)
    {
        // The document and body elements have to be open after this, as finish closes both.
        docxStartDocument(w);
    }

    // An empty text gives a paragraph without a run: spacing and alignment still count, while
    // font, weight and size go out only with a run.
    void para(const QString &text, const StockLook &look = {})
    {
        w.writeStartElement(DocxNs::W, QStringLiteral("p"));
        // WordprocessingML fixes the order of the properties: pStyle, spacing, jc here, and
        // rFonts, b, sz, szCs in the run below. A new property has to go in at its own place.
        w.writeStartElement(DocxNs::W, QStringLiteral("pPr"));
        if (!look.style.isEmpty())
            val(QStringLiteral("pStyle"), look.style);
        // The writer takes attributes only straight after the element is started, before anything
        // else is written.
        w.writeEmptyElement(DocxNs::W, QStringLiteral("spacing"));
        w.writeAttribute(DocxNs::W, QStringLiteral("before"), QStringLiteral("0"));
        w.writeAttribute(DocxNs::W, QStringLiteral("after"), QString::number(look.after));
        val(QStringLiteral("jc"), look.align);
        w.writeEndElement();
        if (!text.isEmpty()) {
            w.writeStartElement(DocxNs::W, QStringLiteral("r"));
            w.writeStartElement(DocxNs::W, QStringLiteral("rPr"));
            if (!look.font.isEmpty()) {
                w.writeEmptyElement(DocxNs::W, QStringLiteral("rFonts"));
                // Only the East Asian font is set, so Latin letters and digits keep the font of
                // the document.
                w.writeAttribute(DocxNs::W, QStringLiteral("eastAsia"), look.font);
            }
            if (look.bold)
                w.writeEmptyElement(DocxNs::W, QStringLiteral("b"));
            // Word counts sizes in half points: 10.5 points are written as 21.
            val(QStringLiteral("sz"), QString::number(qRound(look.points * 2)));
            val(QStringLiteral("szCs"), QString::number(qRound(look.points * 2)));
            w.writeEndElement();
            w.writeStartElement(DocxNs::W, QStringLiteral("t"));
            // Without this Word drops blanks at the ends of the text.
            w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            w.writeCharacters(text);
            w.writeEndElement();
            w.writeEndElement();
        }
        w.writeEndElement();
    }

    // A table of fixed column widths; dashed rules make cut lines between cards.
    void beginTable(const QList<double> &widthsCm, bool dashed)
    {
        // Kept for beginCell, which gives each cell the width of its column.
        m_widths = widthsCm;
        w.writeStartElement(DocxNs::W, QStringLiteral("tbl"));
        w.writeStartElement(DocxNs::W, QStringLiteral("tblPr"));
        // The total is summed from the converted columns, so that it agrees with the gridCol
        // values written below.
        int total = 0;
        for (const double cm : widthsCm)
            total += cmToTwips(cm);
        w.writeEmptyElement(DocxNs::W, QStringLiteral("tblW"));
        w.writeAttribute(DocxNs::W, QStringLiteral("w"), QString::number(total));
        w.writeAttribute(DocxNs::W, QStringLiteral("type"), QStringLiteral("dxa"));
        val(QStringLiteral("jc"), QStringLiteral("center"));
        w.writeStartElement(DocxNs::W, QStringLiteral("tblBorders"));
        for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            w.writeEmptyElement(DocxNs::W, QString::fromLatin1(side));
            w.writeAttribute(DocxNs::W, QStringLiteral("val"), dashed ? QStringLiteral("dashed") : QStringLiteral("single"));
            // Border widths are in eighths of a point, so 4 is a line of half a point.
            w.writeAttribute(DocxNs::W, QStringLiteral("sz"), QStringLiteral("4"));
            w.writeAttribute(DocxNs::W, QStringLiteral("space"), QStringLiteral("0"));
            w.writeAttribute(DocxNs::W, QStringLiteral("color"), QStringLiteral("000000"));
        }
        w.writeEndElement();
        // A fixed layout keeps the column widths whatever the cells hold; otherwise Word would fit
        // them to the text.
        w.writeEmptyElement(DocxNs::W, QStringLiteral("tblLayout"));
        w.writeAttribute(DocxNs::W, QStringLiteral("type"), QStringLiteral("fixed"));
        w.writeEndElement();
        w.writeStartElement(DocxNs::W, QStringLiteral("tblGrid"));
        for (const double cm : widthsCm) {
            w.writeEmptyElement(DocxNs::W, QStringLiteral("gridCol"));
            w.writeAttribute(DocxNs::W, QStringLiteral("w"), QString::number(cmToTwips(cm)));
        }
        w.writeEndElement();
    }
    // Starts a row that is not split between pages. A height above 0 is exact: Word does not let
    // the row grow, so the content has to fit. With 0 the row takes the height of its text.
    void beginRow(double heightCm)
    {
        w.writeStartElement(DocxNs::W, QStringLiteral("tr"));
        w.writeStartElement(DocxNs::W, QStringLiteral("trPr"));
        w.writeEmptyElement(DocxNs::W, QStringLiteral("cantSplit"));
        if (heightCm > 0) {
            w.writeEmptyElement(DocxNs::W, QStringLiteral("trHeight"));
            w.writeAttribute(DocxNs::W, QStringLiteral("val"), QString::number(cmToTwips(heightCm)));
            w.writeAttribute(DocxNs::W, QStringLiteral("hRule"), QStringLiteral("exact"));
        }
        w.writeEndElement();
        m_column = 0;
    }
    // Leaves the cell open. Word needs at least one paragraph in it, so para has to be called
    // before endElement.
    void beginCell(const QString &vAlign = QStringLiteral("top"))
    {
        w.writeStartElement(DocxNs::W, QStringLiteral("tc"));
        w.writeStartElement(DocxNs::W, QStringLiteral("tcPr"));
        w.writeEmptyElement(DocxNs::W, QStringLiteral("tcW"));
        // Moves on to the next column by itself; beginRow sets it back to the first. A cell beyond
        // the list of widths gets 0.
        w.writeAttribute(DocxNs::W, QStringLiteral("w"), QString::number(cmToTwips(m_widths.value(m_column++))));
        w.writeAttribute(DocxNs::W, QStringLiteral("type"), QStringLiteral("dxa"));
        val(QStringLiteral("vAlign"), vAlign);
        w.writeEndElement();
    }
    // Closes the innermost open element, so the calls have to pair up from the inside out: cell,
    // row, table.
    void endElement() { w.writeEndElement(); }

    // A table of text cells: the first row a header.
    void textTable(const QList<double> &widthsCm, const QList<QStringList> &rows)
    {
        beginTable(widthsCm, false);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            // No fixed height, so that long texts can wrap and stretch the row.
            beginRow(0);
            for (const QString &cell : rows[r]) {
                beginCell(QStringLiteral("center"));
                para(cell, {9, r == 0, QStringLiteral("center")});
                endElement();
            }
            endElement();
        }
        endElement();
    }

    // Ends the body with its page: paper in twips, margins in cm (top, bottom, left, right).
    QByteArray finish(int pageW, int pageH, const QList<double> &margins)
    {
        // The section properties have to be the last child of the body; standing there they hold
        // for the last section, which here is the whole document. Nothing can be added after
        // finish.
        w.writeStartElement(DocxNs::W, QStringLiteral("sectPr"));
        w.writeEmptyElement(DocxNs::W, QStringLiteral("pgSz"));
        w.writeAttribute(DocxNs::W, QStringLiteral("w"), QString::number(pageW));
        w.writeAttribute(DocxNs::W, QStringLiteral("h"), QString::number(pageH));
        w.writeEmptyElement(DocxNs::W, QStringLiteral("pgMar"));
        // Matched by position with margins: {1, 0.8, 1, 1} is 1 cm at the top and 0.8 cm at the
        // bottom. Values that are not given count as 0.
        const char *sides[] = {"top", "bottom", "left", "right"};
        for (int i = 0; i < 4; ++i)
            w.writeAttribute(DocxNs::W, QString::fromLatin1(sides[i]), QString::number(cmToTwips(margins.value(i))));
        w.writeAttribute(DocxNs::W, QStringLiteral("header"), QString::number(cmToTwips(0.5)));
        w.writeAttribute(DocxNs::W, QStringLiteral("footer"), QString::number(cmToTwips(0.5)));
        w.writeAttribute(DocxNs::W, QStringLiteral("gutter"), QStringLiteral("0"));
        w.writeEndElement();
        w.writeEndElement(); // body
        w.writeEndElement(); // document
        w.writeEndDocument();
        return m_xml;
    }

private:
    void val(const QString &element, const QString &value)
    {
        w.writeEmptyElement(DocxNs::W, element);
        w.writeAttribute(DocxNs::W, QStringLiteral("val"), value);
    }

    // Declared ahead of the writer, which takes its address in the constructor and writes into it.
    QByteArray m_xml;
    QXmlStreamWriter w;
    QList<double> m_widths;
    int m_column = 0;
};

// A4 in twips, 1440 to the inch: 210 mm give 11906 and 297 mm give 16838.
constexpr int StockA4W = 11906, StockA4H = 16838;

ZipParts stockPackage(const QByteArray &document)
{
    ZipParts parts = defaultTemplateParts();
    // The body is the one part that a stock template sets itself; styles and the rest are those of
    // the default package.
    parts.setPart(QStringLiteral("word/document.xml"), document);
    return parts;
}

// A page of cards: columns × rows cells of the given size, each cell the lines of one card.
ZipParts stockCardSheet(int columns, int rows, double cellW, double cellH, const QList<std::pair<QString, StockLook>> &lines)
{
    StockBody b;
    // The round brackets matter: they make a list of so many equal widths, where braces would make
    // a list of two numbers.
    b.beginTable(QList<double>(columns, cellW), true);
    for (int r = 0; r < rows; ++r) {
        b.beginRow(cellH);
        for (int c = 0; c < columns; ++c) {
            b.beginCell();
            for (const auto &[text, look] : lines)
                b.para(text, look);
            b.endElement();
        }
        b.endElement();
    }
    b.endElement();
    // Word keeps a paragraph after the last table of a body; this one is written out.
    b.para({}, {1});
    // These margins leave 19 by 27.9 cm. The grids in use take 18.8 cm across and at most 26.8 cm
    // down (2 rows of 13.4), which leaves about 1 cm for the paragraph after the table. Larger
    // cells would push it, or a row, onto a second page.
    return stockPackage(b.finish(StockA4W, StockA4H, {1, 0.8, 1, 1}));
}

ZipParts stockTimingCards(int style)
{
    // Style 1 has ten cards to a page, so its type and spacing are smaller than those of the
    // others.
    const StockLook title{style == 1 ? 10.5 : 12, true, QStringLiteral("center"), QStringLiteral("黑体"), 60};
    const StockLook line{style == 1 ? 9 : 10.5, false, QStringLiteral("left"), {}, style == 1 ? 20 : 80};
    QList<std::pair<QString, StockLook>> lines = {
        {QStringLiteral("{{ge}}"), title},
        {QStringLiteral("时间：{{time}}　　道次/顺序：{{l}}"), line},
        {QStringLiteral("{{t}}：{{h}} {{d}} {{n}}"), line},
        {QStringLiteral("手计时成绩：________________"), line},
        {QStringLiteral("计时员签名：____________"), line},
    };
    if (style == 3) {
        // The signature line stands at index 4. The first insert pushes it to 5 and the second to
        // 6, so both watch lines end up between the hand time and the signature.
        lines.insert(4, {QStringLiteral("第一块表：__________　第二块表：__________"), line});
        lines.insert(5, {QStringLiteral("第三块表：__________　判定成绩：__________"), line});
    }
    switch (style) {
    case 2:
        return stockCardSheet(2, 3, 9.4, 8.9, lines);
    case 3:
        return stockCardSheet(2, 2, 9.4, 13.4, lines);
    case 4:
        return stockCardSheet(1, 6, 18.8, 4.45, lines);
    // Style 1 comes here, as would any number without a case of its own.
    default:
        return stockCardSheet(2, 5, 9.4, 5.35, lines);
    }
}

// A card with a fixed head and foot: {{x}} on top, then the caller's lines in their order, then
// the code and the hint to scan it. The row height is exact, so more lines in middle take room
// from the code.
ZipParts stockPasswordCards(const QStringList &middle)
{
    const StockLook head{11, true, QStringLiteral("center"), QStringLiteral("黑体"), 60};
    const StockLook line{10, false, QStringLiteral("left"), {}, 40};
    QList<std::pair<QString, StockLook>> lines = {{QStringLiteral("{{x}}"), head}};
    for (const QString &m : middle)
        lines.append({m, line});
    lines.append({QStringLiteral("{{qr}}"), {10, false, QStringLiteral("center")}});
    lines.append({QStringLiteral("手机微信扫一扫，打开网址"), {8, false, QStringLiteral("center")}});
    return stockCardSheet(2, 3, 9.4, 8.9, lines);
}

ZipParts stockQrSheet()
{
    StockBody b;
    b.para(QStringLiteral("{{g}}"), {20, true, QStringLiteral("center"), QStringLiteral("黑体"), 240});
    b.para(QStringLiteral("成绩公告  微信扫一扫"), {16, false, QStringLiteral("center"), {}, 240});
    b.para(QStringLiteral("{{qr}}"), {10, false, QStringLiteral("center"), {}, 240});
    b.para(QStringLiteral("网址：{{h}}"), {12, false, QStringLiteral("center")});
    return stockPackage(b.finish(StockA4W, StockA4H, {2, 2, 2, 2}));
}

// The athlete's and the staff member's card: six to a page, the photo at the top right.
ZipParts stockEntryCards(const QString &heading, const QStringList &lines)
{
    QList<std::pair<QString, StockLook>> card = {
        {QStringLiteral("{{gn}}"), {10, true, QStringLiteral("center"), QStringLiteral("黑体"), 20}},
        {heading, {16, true, QStringLiteral("center"), QStringLiteral("黑体"), 60}},
        {QStringLiteral("{{photo}}"), {10, false, QStringLiteral("center"), {}, 40}},
    };
    // The caller's lines follow the three fixed paragraphs, one paragraph each, and share the
    // exact height of 8.9 cm with them.
    for (const QString &l : lines)
        card.append({l, {10.5, false, QStringLiteral("left"), {}, 20}});
    return stockCardSheet(2, 3, 9.4, 8.9, card);
}

// resultLine: the line of the result, by the kind of event (a track time with its wind, a
// field mark, a combined total in points).
ZipParts stockResultCertificate(const QString &resultLine)
{
    StockBody b;
    // An empty paragraph whose 1200 twips of spacing, about 2.1 cm, push the heading down the
    // page.
    b.para({}, {12, false, QStringLiteral("center"), {}, 1200});
    b.para(QStringLiteral("成 绩 证 明"), {26, true, QStringLiteral("center"), QStringLiteral("黑体"), 720});
    const StockLook body{15, false, QStringLiteral("left"), {}, 240};
    // The two full-width blanks in front are the first-line indent; the look itself has none.
    b.para(QStringLiteral("　　兹证明 {{t}} {{n}}（{{s}}）在{{g}}{{e}}比赛中，"), body);
    b.para(resultLine, body);
    // The 1440 twips after it, one inch, keep room above the line for the seal.
    b.para(QStringLiteral("　　特此证明。"), {15, false, QStringLiteral("left"), {}, 1440});
    b.para(QStringLiteral("运动会竞赛委员会（盖章）"), {14, false, QStringLiteral("right"), {}, 120});
    b.para(QStringLiteral("{{d}}"), {14, false, QStringLiteral("right")});
    return stockPackage(b.finish(StockA4W, StockA4H, {2.5, 2.5, 3, 3}));
}

// The code of conduct printed in the order book, in our own words.
ZipParts stockCodeOfConduct(const QString &paper)
{
    // "both" is Word's name for justified text.
    const StockLook item{11, false, QStringLiteral("both"), {}, 120};
    StockBody b;
    b.para(QStringLiteral("　　为把本届运动会办成团结、文明、安全的盛会，全体参加人员共同遵守以下守则："), item);
    const QStringList items = {
        QStringLiteral("一、尊重对手、尊重裁判、尊重观众，服从大会的统一安排。"),
        QStringLiteral("二、运动员按时检录，佩戴本人号码布参赛，不冒名顶替，不弄虚作假。"),
        QStringLiteral("三、严格遵守竞赛规则，对判罚有异议时，由领队按规定程序提出申诉。"),
        QStringLiteral("四、裁判员公正执裁，坚守岗位，准确及时地记录和报告成绩。"),
        QStringLiteral("五、各代表队做好本队人员的安全教育，赛前充分热身，量力而行。"),
        QStringLiteral("六、爱护场地器材，不在比赛区域内穿行逗留，保持看台和场地整洁。"),
        QStringLiteral("七、文明观赛，为每一位运动员加油喝彩，不起哄，不乱扔杂物。"),
        QStringLiteral("八、遇到伤病或突发情况，及时报告医务人员和大会工作人员。"),
    };
    for (const QString &text : items)
        b.para(text, item);
    // The size is used without a check, so paper must be a name that docxPageSize knows; the
    // callers pass A4, B5 and 16K.
    const std::optional<DocxPageSize> size = docxPageSize(paper);
    return stockPackage(b.finish(size->width, size->height, {2, 2, 2.2, 2}));
}

ZipParts stockUserChapter(const QList<std::pair<QString, QStringList>> &sections)
{
    StockBody b;
    // Sections follow one another without a page break.
    for (const auto &[title, lines] : sections) {
        b.para(title, {14, true, QStringLiteral("center"), QStringLiteral("黑体"), 240});
        for (const QString &l : lines)
            b.para(l, {12, false, QStringLiteral("both"), {}, 120});
    }
    return stockPackage(b.finish(StockA4W, StockA4H, {2, 2, 2.5, 2}));
}

// The grade standards of the master's reference data, one row per event and timing mode.
bool stockGradeStandards(const QString &dataDir, ZipParts *out, QString *error)
{
    TsvTable grades, events, codes;
    // Stops at the first table that does not load, with the reason left in error by load.
    if (!grades.load(dataDir + QStringLiteral("/reference/tb_evDJ.tsv"), error)
        || !events.load(dataDir + QStringLiteral("/reference/tb_evID.tsv"), error)
        || !codes.load(dataDir + QStringLiteral("/reference/tb_DJscore.tsv"), error))
        return false;
    // Lookups by event id and by grade code. When a key occurs twice in a table, the later row
    // replaces the earlier one.
    QHash<QString, QString> eventOf, sexOf, gradeName;
    for (int r = 0; r < events.rowCount(); ++r) {
        const QString id = events.cell(r, QStringLiteral("evID")).toString();
        eventOf.insert(id, events.cell(r, QStringLiteral("event")).toString());
        sexOf.insert(id, events.cell(r, QStringLiteral("sex")).toString());
    }
    for (int r = 0; r < codes.rowCount(); ++r)
        gradeName.insert(codes.cell(r, QStringLiteral("DJcode")).toString(), codes.cell(r, QStringLiteral("djRemark")).toString());
    // Each code serves twice: as a column name in tb_evDJ.tsv and as the key of its display name.
    // Their order here is the order of the printed columns.
    const QStringList gradeCodes = {QStringLiteral("WJ"), QStringLiteral("DJ"), QStringLiteral("J1"),
                                    QStringLiteral("J2"), QStringLiteral("J3"), QStringLiteral("SJ")};
    QList<QStringList> rows;
    QStringList head = {QStringLiteral("性别"), QStringLiteral("项目"), QStringLiteral("计时")};
    for (const QString &c : gradeCodes)
        head.append(gradeName.value(c, c));
    // Has to be the first row, since textTable sets row 0 in bold.
    rows.append(head);
    for (int r = 0; r < grades.rowCount(); ++r) {
        const QString id = grades.cell(r, QStringLiteral("evID")).toString();
        // An unknown event ends the whole build; otherwise its row would be printed with sex and
        // event empty.
        if (!eventOf.contains(id)) {
            *error = QStringLiteral("tb_evDJ.tsv: event %1 is not in the catalogue").arg(id);
            return false;
        }
        QStringList row = {sexOf.value(id), eventOf.value(id), grades.cell(r, QStringLiteral("Mode")).toString()};
        for (const QString &c : gradeCodes)
            row.append(grades.cell(r, c).toString());
        rows.append(row);
    }
    StockBody b;
    b.para(QStringLiteral("　　下表为田径项目运动员技术等级标准（径赛为电子计时成绩），供参赛单位和运动员参考；"
                          "等级以国家体育主管部门公布的最新标准为准。"),
           {10.5, false, QStringLiteral("both"), {}, 120});
    // Nine widths for the nine cells of a row, three for the event and six for the grades. They
    // add up to 16 cm, within the 16.5 cm that A4 leaves between margins of 2.5 and 2 cm. Another
    // grade code needs another width here.
    b.textTable({1.2, 2.6, 1.2, 1.85, 1.85, 1.85, 1.85, 1.85, 1.75}, rows);
    b.para({});
    *out = stockPackage(b.finish(StockA4W, StockA4H, {2, 2, 2.5, 2}));
    return true;
}

} // namespace

// Appends to out without clearing it. On failure out keeps the templates added so far, so the
// caller should not use it then.
bool stockTemplates(const QString &dataDir, QList<std::pair<StockTemplate, ZipParts>> *out, QString *error)
{
    // Styles 1 to 4 become J001.DAT to J004.DAT.
    for (int style = 1; style <= 4; ++style)
        out->append({{QStringLiteral("DAT/J00%1.DAT").arg(style)}, stockTimingCards(style)});
    // J005 to J007 share one card and differ only in the lines between head and code. The same
    // mark can stand for different things: {{t}} is the team in J005 and the account in J006.
    out->append({{QStringLiteral("DAT/J005.DAT")},
                 stockPasswordCards({QStringLiteral("组别：{{g}}"), QStringLiteral("单位：{{t}}"),
                                     QStringLiteral("{{h}}{{s}}　　No.{{i}}"), QStringLiteral("报名网址：{{n}}"),
                                     QStringLiteral("报名截止日期：{{b}}")})});
    out->append({{QStringLiteral("DAT/J006.DAT")},
                 stockPasswordCards({QStringLiteral("帐号：{{t}}"), QStringLiteral("密码：{{s}}"),
                                     QStringLiteral("裁判组：{{g}}"), QStringLiteral("网址：{{n}}　赛事码：{{d}}"),
                                     QStringLiteral("{{b}}")})});
    out->append({{QStringLiteral("DAT/J007.DAT")},
                 stockPasswordCards({QStringLiteral("组别：{{g}}"), QStringLiteral("单位：{{t}}"),
                                     QStringLiteral("{{h}}{{s}}　　No.{{i}}"), QStringLiteral("填报网址：{{n}}")})});
    out->append({{QStringLiteral("DAT/W005.DAT")}, stockQrSheet()});
    ZipParts grades;
    // The one template that reads dataDir, and so the one step here that can fail.
    if (!stockGradeStandards(dataDir, &grades, error))
        return false;
    out->append({{QStringLiteral("DAT/o4BZ.DAT")}, grades});
    // The same text three times; only the paper differs.
    out->append({{QStringLiteral("DAT/o4SZ.DAT")}, stockCodeOfConduct(QStringLiteral("A4"))});
    out->append({{QStringLiteral("DAT/o5SZ.DAT")}, stockCodeOfConduct(QStringLiteral("B5"))});
    out->append({{QStringLiteral("DAT/o6SZ.DAT")}, stockCodeOfConduct(QStringLiteral("16K"))});
    // The chapters hold only a prompt under each title, asking the user to fill in the text.
    out->append({{QStringLiteral("秩序册用文件/通知、规程、风尚奖评选.DOCX")},
                 stockUserChapter({{QStringLiteral("竞赛通知"), {QStringLiteral("（请在此处填写本届运动会的竞赛通知。）")}},
                                   {QStringLiteral("竞赛规程"), {QStringLiteral("（请在此处填写或粘贴本届运动会的竞赛规程。）")}},
                                   {QStringLiteral("体育道德风尚奖评选办法"),
                                    {QStringLiteral("（请在此处填写体育道德风尚奖的评选条件和办法。）")}}})});
    out->append({{QStringLiteral("秩序册用文件/杂项.DOCX")},
                 stockUserChapter({{QStringLiteral("其他事项"), {QStringLiteral("（请在此处填写需要印入秩序册的其他事项。）")}}})});
    out->append({{QStringLiteral("参赛证/参赛证模板.docx")},
                 stockEntryCards(QStringLiteral("参 赛 证"),
                                 {QStringLiteral("姓名：{{n}}　性别：{{s}}"), QStringLiteral("号码：{{h}}"),
                                  QStringLiteral("组别：{{g}}"), QStringLiteral("单位：{{t}}"), QStringLiteral("项目：{{e}}")})});
    out->append({{QStringLiteral("参赛证/随队人员证模板.docx")},
                 stockEntryCards(QStringLiteral("随队人员证"),
                                 {QStringLiteral("姓名：{{n}}"), QStringLiteral("职务：{{t}}"), QStringLiteral("单位：{{g}}"),
                                  QStringLiteral("证件号：{{s}}")})});
    // The wind stands between {{#f}} and {{/f}} together with its label and leading blank, so that
    // the three can be treated as one piece.
    out->append({{QStringLiteral("成绩证明/模板/成绩证明-径赛.docx")},
                 stockResultCertificate(QStringLiteral("　　取得成绩 {{c}}{{#f}}　风速 {{f}}{{/f}}。"))});
    out->append({{QStringLiteral("成绩证明/模板/成绩证明-田赛.docx")},
                 stockResultCertificate(QStringLiteral("　　取得成绩 {{c}}{{#f}}　风速 {{f}}{{/f}}。"))});
    // Combined totals reach grades too.
    out->append({{QStringLiteral("成绩证明/模板/成绩证明-全能.docx")},
                 stockResultCertificate(QStringLiteral("　　取得总成绩 {{c}} 分。"))});
    return true;
}

// Stops at the first folder or file that fails; the templates written before it stay on disk.
bool writeStockTemplates(const QString &appDir, const QString &dataDir, QString *error)
{
    QList<std::pair<StockTemplate, ZipParts>> all;
    if (!stockTemplates(dataDir, &all, error))
        return false;
    for (const auto &[info, parts] : all) {
        const QString path = appDir + QLatin1Char('/') + info.path;
        // The paths have folders of their own, such as DAT, which may not exist yet. mkpath makes
        // the missing levels and also succeeds when the folder is already there.
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            *error = QStringLiteral("cannot create the folder of %1").arg(path);
            return false;
        }
        if (!parts.write(path, error))
            return false;
    }
    return true;
}
