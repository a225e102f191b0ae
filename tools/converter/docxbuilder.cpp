#include "docxbuilder.h"

#include "docxinclude.h"
#include "docxnames.h"
#include "docxxmlout.h"
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

int cmToTwips(double cm)
{
    return int(std::lround(cm * 1440.0 / 2.54));
}

std::optional<DocxPageSize> docxPageSize(const QString &paper)
{
    auto mm = [](double w, double h) { return DocxPageSize{cmToTwips(w / 10), cmToTwips(h / 10)}; };
    if (paper.compare(QStringLiteral("A4"), Qt::CaseInsensitive) == 0)
        return DocxPageSize{11906, 16838};
    if (paper.compare(QStringLiteral("B5"), Qt::CaseInsensitive) == 0)
        return mm(182, 257); // JIS B5, the size the Chinese B5 paper means
    if (paper.compare(QStringLiteral("16K"), Qt::CaseInsensitive) == 0)
        return mm(184, 260);
    const std::optional<QList<double>> wh = parseNumberList(paper, QLatin1Char(','));
    if (wh && wh->size() == 2 && wh->at(0) > 0 && wh->at(1) > 0)
        return DocxPageSize{cmToTwips(wh->at(0)), cmToTwips(wh->at(1))};
    return std::nullopt;
}

// A picture element's drawing, fitted into the box (cm); "" when it is an empty picture cell
// or cannot be read, which leaves the place empty with a note on the error output.
QByteArray docxPictureXml(DocxExtras &extras, const MarkupNode &p, double boxW, double boxH, const QString &photoType)
{
    std::optional<DocxImage> image;
    QString why;
    double wCm = boxW, hCm = boxH;
    if (p.has(QStringLiteral("u")) || p.has(QStringLiteral("pw"))) {
        bool okW = false, okH = false;
        wCm = p.attr(QStringLiteral("pw")).toDouble(&okW);
        hCm = p.attr(QStringLiteral("ph")).toDouble(&okH);
        if (!okW || !okH || wCm <= 0 || hCm <= 0 || wCm > 100 || hCm > 100)
            why = QStringLiteral("the QR size \"%1 x %2\" is not a size in cm").arg(p.attr(QStringLiteral("pw")), p.attr(QStringLiteral("ph")));
        else
            image = docxQrImage(p.attr(QStringLiteral("u")), &why);
    } else if (!p.text.isEmpty()) {
        image = docxPhotoImage(p.text, photoType, &why);
        if (image)
            std::tie(wCm, hCm) = docxFitPicture(image->width, image->height, boxW, boxH);
    } else {
        return {};
    }
    if (!image) {
        extras.notes.append(QStringLiteral("line %1: picture left out: %2").arg(p.line).arg(why));
        return {};
    }
    return extras.drawing(extras.addImage(*image), wCm, hCm);
}

QString docxPicture(DocxExtras &extras, const MarkupNode &p, double boxW, double boxH, const QString &photoType)
{
    const QByteArray drawing = docxPictureXml(extras, p, boxW, boxH, photoType);
    return drawing.isEmpty() ? QString() : extras.rawMarker(drawing);
}

namespace {

// The left and right margin of every table cell, in twips (0.1 cm).
constexpr int kDocxCellMargin = 57;

// The paragraph and table styles of the template, found by id and by name.
struct DocxStyleBook {
    QHash<QString, QString> typeById;
    QHash<QString, QString> idByName; // lower-case names

    QString find(const QString &key, const QString &type) const
    {
        if (key.isEmpty())
            return {};
        if (typeById.value(key) == type)
            return key;
        const QString id = idByName.value(key.toLower());
        return typeById.value(id) == type ? id : QString();
    }
};

DocxStyleBook readDocxStyleBook(const QByteArray &xml)
{
    DocxStyleBook book;
    QXmlStreamReader r(xml);
    QString id, type;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("style")) {
            id = r.attributes().value(DocxNs::W, QStringLiteral("styleId")).toString();
            type = r.attributes().value(DocxNs::W, QStringLiteral("type")).toString();
            book.typeById.insert(id, type);
        } else if (r.name() == QLatin1String("name") && !id.isEmpty()) {
            book.idByName.insert(r.attributes().value(DocxNs::W, QStringLiteral("val")).toString().toLower(), id);
            id.clear();
        }
    }
    return book;
}

// Look of the runs of one paragraph.
struct DocxRunLook {
    int scalePercent = 0; // 0: natural
    int halfPoints = 0;   // 0: the style's size
    bool tabsForBars = false;
};

enum class DocxBorders { All, None, TemplateStyle };

// How a row of an announcement block departs from a plain table row.
struct DocxBlockRow {
    int rightSpan = 0;         // rmc: the last cell spans this many columns
    int leftSpan = 0;          // lmc: the first cell spans this many columns
    bool headMerge = false;    // HM: empty header cells join the next non-empty one
    bool shareAll = false;     // legend items share the width
    bool fitTexts = false;     // a title or footer row without rmc/lmc: shared, or as wide as its texts ask
    bool header = false;
    QString align;             // "" the columns' own alignment
    int athleteColumns = 0;    // LCB: these first columns stand over a pair of rows
    bool secondOfPair = false;
    bool repeats = false;      // a title or header row of the block's top: on every page it runs onto
};

// One section's page: paper, orientation and margins in cm.
struct DocxSection {
    DocxPageSize page{11906, 16838};
    bool landscape = false;
    QList<double> margins = {2, 2, 2.5, 2, 1.2, 1.2};
};

// The opening bytes of elements that repeat with the same look (a table cell's properties, a
// paragraph's, a run's up to its text), made once per look and copied from then on: a long
// table is hundreds of thousands of cells that differ only in their texts. A document with
// more looks than are kept gets the rest made each time.
template <typename Key>
class DocxOpenings {
public:
    template <typename Make>
    QByteArray get(const Key &key, Make make)
    {
        for (const auto &[known, bytes] : m_known)
            if (known == key)
                return bytes;
        QByteArray bytes;
        {
            DocxXmlOut scratch(&bytes);
            make(scratch);
        }
        if (m_known.size() < 64)
            m_known.emplace_back(key, bytes);
        return bytes;
    }

private:
    std::vector<std::pair<Key, QByteArray>> m_known;
};

struct DocxTableCell {
    QList<MarkRun> runs;
    int span = 1;
    int column = 0;
    enum class VMerge { None, Restart, Continue } vmerge = VMerge::None;
    int shrinkPercent = 0;
    bool note = false;
    const MarkupNode *picture = nullptr; // a picture cell's p (QR, photo, or empty)
};

class DocxBodyWriter {
public:
    DocxBodyWriter(const DocxStyleBook &styles, DocxExtras &extras, QList<QByteArray> *out)
        : m_styles(styles), m_extras(extras), w(out)
    {
    }

    bool writeDocument(const MarkupNode &root, bool hasHeader, QString *error);

private:
    bool unsupported(const MarkupNode &n, const QString &what, QString *error)
    {
        *error = QStringLiteral("line %1: %2 are not handled by this converter version").arg(n.line).arg(what);
        return false;
    }
    bool contents(const QList<MarkupNode> &nodes, bool chaptersAllowed, QString *error);
    bool chapter(const MarkupNode &t, QString *error);
    bool paragraphElement(const MarkupNode &p, QString *error);
    bool table(const MarkupNode &tt, const QList<MarkupNode> &children, QString *error);
    bool tableRow(const MarkupNode &l, QList<int> &openMerges, const QStringList &aligns, QString *error,
                  const DocxBlockRow *block = nullptr);
    bool sectionElement(const MarkupNode &np, QString *error);
    bool readSection(const MarkupNode &n, const DocxSection &base, DocxSection *out, QString *error);
    void closeSectionIfOpen();
    void sectionBreak();
    void pageBreak();
    void tableOfContents(const MarkupNode &root);
    void paragraph(const QList<MarkRun> &runs, const QString &style, const QString &align, const DocxRunLook &look,
                   bool breakBefore = false, const QByteArray &picture = QByteArray(), int bookmark = 0);
    void chapterTitle(const QString &title);
    bool isContentsHeading(const MarkupNode &p) const;
    void contentsEntries(const QList<MarkupNode> &nodes, QStringList &titles) const;
    bool includeChapter(const MarkupNode &t, QString *error);
    QByteArray picture(const MarkupNode &p, double boxW, double boxH, const QString &photoType = QString());
    void rawXml(const QByteArray &fragment);
    void runs(const QList<MarkRun> &list, const DocxRunLook &look);
    void textRun(const QString &text, bool bold, const DocxRunLook &look);
    static void runProperties(DocxXmlOut &o, bool bold, const DocxRunLook &look);
    void fieldChar(const char *type);
    void sectionProperties(const DocxSection &section);
    void cellBorders(DocxBorders mode);
    void fitWidthsToPage(QList<int> &widths) const;

    const DocxStyleBook &m_styles;
    DocxExtras &m_extras;
    DocxXmlOut w;
    // bold, scale, size, after a tab
    DocxOpenings<std::tuple<bool, int, int, bool>> m_runOpenings;
    // style, alignment, kept with the next, page break before
    DocxOpenings<std::tuple<QString, QString, bool, bool>> m_paragraphOpenings;
    // width, span, vertical merge
    DocxOpenings<std::tuple<int, int, int>> m_cellOpenings;
    bool m_bodyStarted = false;
    bool m_keepNext = false;       // the paragraphs of a block keep its table on one page
    bool m_hasHeader = false;
    DocxSection m_rootSection;
    DocxSection m_openSection;     // the page of what was written since the last section break
    bool m_contentInOpen = false;
    bool m_inOwnSection = false;
    // The columns of the rows being written, in twips, and where each of their edges stands
    // among the columns of the table's grid (one to one unless the table changes its columns).
    QList<int> m_widths;
    QList<int> m_gridEdges;
    QList<int> m_gridWidths;
    bool m_headingRows = false;    // rows above a change of columns: they head every page of the table
    bool m_splitRows = true;       // a row may break over a page (not in a table that changes its columns)
    int m_chapters = 0;            // chapter titles and headings written: the contents' entries point at them
};

// The bookmark of the n-th chapter title (from 1), which the contents' page numbers refer to. Its
// id stands far above those an included Word file may bring along.
QString docxChapterBookmark(int n)
{
    return QStringLiteral("_MeetChapter%1").arg(n, 4, 10, QLatin1Char('0'));
}
constexpr int kDocxChapterBookmarkId = 900000;

void DocxBodyWriter::textRun(const QString &text, bool bold, const DocxRunLook &look)
{
    // A paragraph's "|" stands for a tab: each piece its own run.
    qsizetype from = 0;
    for (int i = 0; from <= text.size(); ++i) {
        qsizetype to = look.tabsForBars ? text.indexOf(QLatin1Char('|'), from) : -1;
        if (to < 0)
            to = text.size();
        const QStringView piece = QStringView(text).mid(from, to - from);
        from = to + 1;
        if (!piece.isEmpty()) {
            // The run up to its text as one piece: the same bytes the elements one by one give.
            w.raw(m_runOpenings.get({bold, look.scalePercent, look.halfPoints, i > 0}, [&](DocxXmlOut &o) {
                o.start("w:r");
                runProperties(o, bold, look);
                if (i > 0)
                    o.empty("w:tab");
                o.start("w:t");
                o.attribute("xml:space", "preserve");
                o.characters(QStringView());
            }));
            w.characters(piece);
            w.rawLiteral("</w:t></w:r>");
            continue;
        }
        w.start("w:r");
        runProperties(w, bold, look);
        if (i > 0)
            w.empty("w:tab");
        w.end();
    }
}

void DocxBodyWriter::runProperties(DocxXmlOut &o, bool bold, const DocxRunLook &look)
{
    if (!bold && !look.scalePercent && !look.halfPoints)
        return;
    o.start("w:rPr");
    if (bold) {
        o.empty("w:b");
        o.empty("w:bCs");
    }
    if (look.scalePercent) {
        o.empty("w:w");
        o.attribute("w:val", look.scalePercent);
    }
    if (look.halfPoints) {
        o.empty("w:sz");
        o.attribute("w:val", look.halfPoints);
        o.empty("w:szCs");
        o.attribute("w:val", look.halfPoints);
    }
    o.end();
}

void DocxBodyWriter::runs(const QList<MarkRun> &list, const DocxRunLook &look)
{
    for (const MarkRun &run : list) {
        if (run.lineBreak) {
            w.start("w:r");
            w.empty("w:br");
            w.end();
        } else {
            textRun(run.text, run.bold, look);
        }
    }
}

void DocxBodyWriter::paragraph(const QList<MarkRun> &list, const QString &style, const QString &align,
                               const DocxRunLook &look, bool breakBefore, const QByteArray &picture, int bookmark)
{
    const bool properties = !style.isEmpty() || !align.isEmpty() || breakBefore || m_keepNext;
    if (!properties)
        w.start("w:p");
    else
        w.raw(m_paragraphOpenings.get({style, align, m_keepNext, breakBefore}, [&](DocxXmlOut &o) {
            o.start("w:p");
            o.start("w:pPr");
            if (!style.isEmpty()) {
                o.empty("w:pStyle");
                o.attribute("w:val", style);
            }
            if (m_keepNext)
                o.empty("w:keepNext");
            if (breakBefore)
                o.empty("w:pageBreakBefore");
            if (!align.isEmpty()) {
                o.empty("w:jc");
                o.attribute("w:val", align);
            }
            o.end();
        }));
    if (bookmark > 0) {
        w.empty("w:bookmarkStart");
        w.attribute("w:id", kDocxChapterBookmarkId + bookmark);
        w.attribute("w:name", docxChapterBookmark(bookmark));
    }
    runs(list, look);
    if (!picture.isEmpty()) {
        w.start("w:r");
        w.raw(picture);
        w.end();
    }
    if (bookmark > 0) {
        w.empty("w:bookmarkEnd");
        w.attribute("w:id", kDocxChapterBookmarkId + bookmark);
    }
    // The opening came as one piece: so does its end.
    if (properties)
        w.rawLiteral("</w:p>");
    else
        w.end();
    m_bodyStarted = true;
    m_contentInOpen = true;
}

// A chapter's title: a Heading 1 paragraph on a new page (but the document's first), with the
// bookmark its entry of the contents finds its page by.
void DocxBodyWriter::chapterTitle(const QString &title)
{
    paragraph(parseMarkRuns(title), m_styles.find(DocxStyle::Heading1Name, QStringLiteral("paragraph")), {}, {}, m_bodyStarted,
              QByteArray(), ++m_chapters);
}

void DocxBodyWriter::rawXml(const QByteArray &fragment)
{
    w.raw(fragment);
}

QByteArray DocxBodyWriter::picture(const MarkupNode &p, double boxW, double boxH, const QString &photoType)
{
    return docxPictureXml(m_extras, p, boxW, boxH, photoType);
}

bool DocxBodyWriter::includeChapter(const MarkupNode &t, QString *error)
{
    const QString title = t.attr(QStringLiteral("v"));
    if (!title.isEmpty())
        chapterTitle(title);
    else if (m_bodyStarted)
        pageBreak();
    const QString path = t.attr(QStringLiteral("f"));
    QString why;
    const std::optional<QByteArray> body = docxIncludeBody(path, m_extras, &why);
    if (!body) {
        // The rest of the document is still made; the place says what is missing.
        m_extras.notes.append(QStringLiteral("line %1: %2 left out: %3").arg(t.line).arg(path, why));
        paragraph({{QStringLiteral("（未能插入文件“%1”）").arg(QFileInfo(path).fileName()), false, false}}, {}, {}, {});
        return true;
    }
    rawXml(*body);
    m_bodyStarted = true;
    m_contentInOpen = true;
    Q_UNUSED(error);
    return true;
}

void DocxBodyWriter::pageBreak()
{
    w.start("w:p");
    w.start("w:r");
    w.empty("w:br");
    w.attribute("w:type", "page");
    w.end();
    w.end();
    m_bodyStarted = true;
}

void DocxBodyWriter::fieldChar(const char *type)
{
    w.start("w:r");
    w.empty("w:fldChar");
    w.attribute("w:fldCharType", type);
    w.end();
}

// The contents: one entry a chapter title or heading, its page number a PAGEREF field to the
// title's bookmark after a dotted tab at the right margin. Both Word (which updates the
// document's fields when it opens it) and LibreOffice (which lays such a field out as it pages)
// print the pages the titles stand on; a TOC field would keep its cached entries in LibreOffice.
void DocxBodyWriter::tableOfContents(const MarkupNode &root)
{
    paragraph({{QStringLiteral("目  录"), false, false}}, m_styles.find(DocxStyle::TocHeadingName, QStringLiteral("paragraph")),
              QStringLiteral("center"), {});
    const QString tocStyle = m_styles.find(DocxStyle::Toc1Name, QStringLiteral("paragraph"));
    const QList<double> &margins = m_rootSection.margins;
    const DocxPageSize page = m_rootSection.page;
    const int pageWidth = m_rootSection.landscape ? std::max(page.width, page.height) : std::min(page.width, page.height);
    const int textWidth = pageWidth - cmToTwips(margins.value(2)) - cmToTwips(margins.value(3));
    QStringList titles;
    contentsEntries(root.children, titles);
    int entry = 0;
    for (const QString &title : titles) {
        w.start("w:p");
        w.start("w:pPr");
        if (!tocStyle.isEmpty()) {
            w.empty("w:pStyle");
            w.attribute("w:val", tocStyle);
        }
        w.start("w:tabs");
        w.empty("w:tab");
        w.attribute("w:val", "right");
        w.attribute("w:leader", "dot");
        w.attribute("w:pos", textWidth);
        w.end();
        w.end(); // pPr
        runs(parseMarkRuns(title), {});
        w.start("w:r");
        w.empty("w:tab");
        w.end();
        fieldChar("begin");
        w.start("w:r");
        w.start("w:instrText");
        w.attribute("xml:space", "preserve");
        w.characters(QStringLiteral(" PAGEREF %1 \\h ").arg(docxChapterBookmark(++entry)));
        w.end();
        w.end();
        fieldChar("separate");
        fieldChar("end");
        w.end(); // p
    }
    m_bodyStarted = true;
}

bool DocxBodyWriter::paragraphElement(const MarkupNode &p, QString *error)
{
    if (p.has(QStringLiteral("pa")))
        return unsupported(p, QStringLiteral("certificate items"), error);
    if (p.has(QStringLiteral("pw")) || p.has(QStringLiteral("ph")) || p.has(QStringLiteral("u")) || !p.has(QStringLiteral("v"))) {
        // A picture of its own line: a QR code at its size, a photograph in a 3.5 x 5 cm box.
        paragraph({}, {}, QStringLiteral("center"), {}, false, picture(p, 3.5, 5));
        return true;
    }
    DocxRunLook look;
    look.tabsForBars = true;
    const QString style = m_styles.find(p.attr(QStringLiteral("s")), QStringLiteral("paragraph"));
    // A heading of a chapter's own (the officials' sections) is an entry of the contents too.
    paragraph(parseMarkRuns(p.attr(QStringLiteral("v"))), style, {}, look, false, QByteArray(),
              isContentsHeading(p) ? ++m_chapters : 0);
    return true;
}

// Whether a paragraph of the markup is a heading the contents lists: a text in the Heading 1
// style.
bool DocxBodyWriter::isContentsHeading(const MarkupNode &p) const
{
    if (p.has(QStringLiteral("pa")) || p.has(QStringLiteral("pw")) || p.has(QStringLiteral("ph")) || p.has(QStringLiteral("u"))
        || p.attr(QStringLiteral("v")).isEmpty())
        return false;
    const QString heading = m_styles.find(DocxStyle::Heading1Name, QStringLiteral("paragraph"));
    return !heading.isEmpty() && m_styles.find(p.attr(QStringLiteral("s")), QStringLiteral("paragraph")) == heading;
}

// The contents' entries in the order the document writes them: chapter titles, and the
// headings in Heading 1 style inside chapters and sections.
void DocxBodyWriter::contentsEntries(const QList<MarkupNode> &nodes, QStringList &titles) const
{
    for (const MarkupNode &n : nodes) {
        if (n.name == QStringLiteral("t")) {
            if (!n.attr(QStringLiteral("v")).isEmpty())
                titles.append(n.attr(QStringLiteral("v")));
            if (!n.has(QStringLiteral("f")))
                contentsEntries(n.children, titles);
        } else if (n.name == QStringLiteral("NP")) {
            contentsEntries(n.children, titles);
        } else if (n.name == QStringLiteral("p") && isContentsHeading(n)) {
            titles.append(n.attr(QStringLiteral("v")));
        }
    }
}

bool DocxBodyWriter::chapter(const MarkupNode &t, QString *error)
{
    if (t.has(QStringLiteral("f")))
        return includeChapter(t, error);
    const QString title = t.attr(QStringLiteral("v"));
    if (!title.isEmpty())
        chapterTitle(title);
    else if (m_bodyStarted)
        pageBreak();
    return contents(t.children, false, error);
}

bool DocxBodyWriter::contents(const QList<MarkupNode> &nodes, bool chaptersAllowed, QString *error)
{
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const MarkupNode &n = nodes[i];
        const bool ownSection = n.name == QStringLiteral("NP") && (!n.attrs.isEmpty() || !n.children.isEmpty());
        if (!ownSection && m_inOwnSection) {
            // Back to the document's own paper after a section of its own.
            sectionBreak();
            m_openSection = m_rootSection;
            m_inOwnSection = false;
        }
        if (n.name == QStringLiteral("t") && chaptersAllowed) {
            if (!chapter(n, error))
                return false;
        } else if (n.name == QStringLiteral("p")) {
            if (!paragraphElement(n, error))
                return false;
        } else if (n.name == QStringLiteral("tt")) {
            if (!table(n, n.children, error))
                return false;
        } else if (n.name == QStringLiteral("cw") || n.name == QStringLiteral("ca") || n.name == QStringLiteral("L")) {
            // A table written without its tt: the run of its rows.
            QList<MarkupNode> run;
            while (i < nodes.size()
                   && (nodes[i].name == QStringLiteral("cw") || nodes[i].name == QStringLiteral("ca") || nodes[i].name == QStringLiteral("L")))
                run.append(nodes[i++]);
            --i;
            MarkupNode bare;
            bare.name = QStringLiteral("tt");
            bare.line = n.line;
            if (!table(bare, run, error))
                return false;
        } else if (ownSection) {
            if (!sectionElement(n, error))
                return false;
        } else if (n.name == QStringLiteral("NP")) {
            pageBreak();
        } else if (n.name == QStringLiteral("g")) {
            if (!table(n, n.children, error))
                return false;
        } else if (n.name == QStringLiteral("a")) {
            return unsupported(n, QStringLiteral("card and certificate records"), error);
        } else {
            *error = QStringLiteral("line %1: <%2> is not an element of a document here").arg(n.line).arg(n.name);
            return false;
        }
    }
    return true;
}

void DocxBodyWriter::cellBorders(DocxBorders mode)
{
    if (mode == DocxBorders::TemplateStyle)
        return;
    w.start("w:tblBorders");
    for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        w.empty(side);
        w.attribute("w:val", mode == DocxBorders::All ? "single" : "nil");
        if (mode == DocxBorders::All) {
            w.attribute("w:sz", "4");
            w.attribute("w:space", "0");
            w.attribute("w:color", "000000");
        }
    }
    w.end();
}

// Columns sized for the screen can add up to more than the page holds (twelve places of a
// placings table on B5): a fixed-layout table would then run past the margins and be cut off,
// so such a table is narrowed to the text width, each column in proportion.
void DocxBodyWriter::fitWidthsToPage(QList<int> &widths) const
{
    DocxPageSize page = m_openSection.page;
    if (m_openSection.landscape != (page.width > page.height))
        std::swap(page.width, page.height);
    const QList<double> &margins = m_openSection.margins;
    const int room = page.width - (margins.size() >= 4 ? cmToTwips(margins[2]) + cmToTwips(margins[3]) : 0);
    qint64 total = 0;
    for (const int tw : widths)
        total += tw;
    if (room <= 0 || total <= room)
        return;
    for (int &tw : widths)
        tw = int(qint64(tw) * room / total);
}

// The grid of a table whose runs of rows have columns of their own (a heat's title row over its
// lanes): every edge of every run, edges closer than a few twips taken as one, each run ending
// at the table's right edge. edges: per run, the grid index of each of its column edges.
QList<int> docxUnionGrid(const QList<QList<int>> &runs, QList<QList<int>> &edges)
{
    constexpr int kSameEdge = 15;
    QList<int> positions;
    int right = 0;
    for (const QList<int> &widths : runs) {
        int at = 0;
        for (const int w : widths) {
            at += w;
            positions.append(at);
        }
        right = std::max(right, at);
    }
    std::sort(positions.begin(), positions.end());
    QList<int> grid{0};
    for (const int p : positions)
        if (p - grid.last() >= kSameEdge && right - p >= kSameEdge)
            grid.append(p);
    grid.append(right);
    edges.clear();
    for (const QList<int> &widths : runs) {
        QList<int> own{0};
        int at = 0;
        for (qsizetype k = 0; k < widths.size(); ++k) {
            at += widths[k];
            if (k + 1 == widths.size()) {
                own.append(int(grid.size()) - 1);
                break;
            }
            qsizetype nearest = 0;
            for (qsizetype g = 1; g < grid.size(); ++g)
                if (std::abs(grid[g] - at) < std::abs(grid[nearest] - at))
                    nearest = g;
            // A column never folds into its neighbour: each keeps at least one grid column (as
            // far as the grid has them).
            own.append(int(std::min<qsizetype>(std::max<qsizetype>(nearest, own.last() + 1), grid.size() - 1)));
        }
        edges.append(own);
    }
    QList<int> widths;
    for (qsizetype g = 1; g < grid.size(); ++g)
        widths.append(grid[g] - grid[g - 1]);
    return widths;
}

// How wide a text sets at fontPt in the office programs' fonts, in twips, its widest line:
// a Chinese character an em, a digit or small letter half of one, a capital nearer three
// quarters, a stop, colon or space not a third, with the fifth of an em set between a Chinese
// character and a Latin letter or digit.
double docxSetTextTwips(const QString &text, double fontPt)
{
    double widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        double ems = 0;
        int last = 0; // the previous character: 1 Chinese, -1 a Latin letter or digit, 0 else
        for (const QChar c : line) {
            const bool wide = c.unicode() >= 0x2E80;
            const int kind = wide ? 1 : c.isLetterOrNumber() ? -1 : 0;
            ems += wide ? 1 : c.isUpper() ? 0.72 : QStringLiteral(".,:;' ").contains(c) ? 0.3 : 0.5;
            if (kind != 0 && last == -kind)
                ems += 0.2;
            last = kind;
        }
        widest = std::max(widest, ems);
    }
    return widest * fontPt * 20;
}

// A block's columns as the page gives them can leave a text too narrow a column, a result
// ("2:15.30") or an event's name under a combined event's many columns on B5, so that it breaks
// over two lines while its neighbours (a name, a unit) have room to spare. The columns short of
// their widest text take that room, the least short first, each from the columns with room in
// proportion to it; the table keeps its width, and a column whose texts stand whole gives no
// more than its spare room.
void docxWidenCrowdedColumns(QList<int> &widths, const QList<MarkupNode> &rows)
{
    const qsizetype m = widths.size();
    QList<double> need(m, 0);
    for (const MarkupNode &row : rows) {
        if (row.name != QStringLiteral("L") && (row.name != QStringLiteral("tH") || row.attr(QStringLiteral("HM")) == QStringLiteral("1")))
            continue;
        const double fontPt = row.has(QStringLiteral("FZ")) ? row.attr(QStringLiteral("FZ")).toDouble() : 10.5;
        const QList<MarkCell> cells = parseMarkRow(row.text);
        for (qsizetype k = 0; k < cells.size() && k < m; ++k) {
            const MarkCell &cell = cells[k];
            // Only a cell of one column asks its column for its width.
            const bool spans = k + 1 < cells.size() && cells[k + 1].merge == MarkCell::Merge::RightJoin;
            if (cell.merge == MarkCell::Merge::RightJoin || cell.merge == MarkCell::Merge::RightStart || spans)
                continue;
            // A text already set narrower to fit its column ("名次") keeps the column it has.
            if (cell.shrinkPercent > 0)
                need[k] = std::max<double>(need[k], widths[k]);
            else
                need[k] = std::max(need[k], docxSetTextTwips(cell.plain(), fontPt) + 2 * kDocxCellMargin);
        }
    }
    double room = 0;
    QList<std::pair<double, qsizetype>> short_;
    for (qsizetype k = 0; k < m; ++k) {
        if (need[k] <= 0)
            continue;
        if (need[k] < widths[k])
            room += widths[k] - need[k];
        else if (need[k] > widths[k])
            short_.append({need[k] - widths[k], k});
    }
    std::sort(short_.begin(), short_.end());
    double given = 0;
    QList<int> out = widths;
    for (const auto &[lack, k] : short_) {
        if (given + lack > room)
            break;
        given += lack;
        out[k] = int(std::ceil(need[k]));
    }
    if (given <= 0)
        return;
    // Each column with room gives its share; what the roundings leave over comes from the one
    // with the most room left.
    qsizetype roomiest = -1;
    for (qsizetype k = 0; k < m; ++k) {
        if (need[k] <= 0 || need[k] >= widths[k])
            continue;
        out[k] = widths[k] - int((widths[k] - need[k]) * given / room);
        if (roomiest < 0 || out[k] - need[k] > out[roomiest] - need[roomiest])
            roomiest = k;
    }
    qint64 over = 0;
    for (qsizetype k = 0; k < m; ++k)
        over += out[k] - widths[k];
    out[roomiest] -= int(over);
    widths = out;
}

bool docxIsBlockRow(const QString &name)
{
    return name == QStringLiteral("tT") || name == QStringLiteral("tH") || name == QStringLiteral("tb") || name == QStringLiteral("te");
}

bool DocxBodyWriter::table(const MarkupNode &tt, const QList<MarkupNode> &children, QString *error)
{
    const bool isBlock = tt.name == QStringLiteral("g");
    // A table's rows may change their columns on the way (a cw after rows): each run of rows
    // takes the widths and alignments given before it. A block has one run.
    struct Run {
        QList<double> widthsCm;
        QStringList aligns;
        int rows = 0;
    };
    QList<Run> rowRuns(1);
    QList<int> runOf(children.size(), 0);
    int columns = 0;
    for (qsizetype ci = 0; ci < children.size(); ++ci) {
        const MarkupNode &c = children[ci];
        if (c.name == QStringLiteral("cw")) {
            const std::optional<QList<double>> list = parseNumberList(c.text, QLatin1Char('|'));
            if (!list) {
                *error = QStringLiteral("line %1: column widths \"%2\" are not numbers").arg(c.line).arg(c.text);
                return false;
            }
            // (Widths given after the rows they size, as a grid's header row is written first,
            // are those rows' own.)
            if (!isBlock && rowRuns.last().rows > 0 && !rowRuns.last().widthsCm.isEmpty())
                rowRuns.append(Run{});
            rowRuns.last().widthsCm = *list;
        } else if (c.name == QStringLiteral("ca")) {
            rowRuns.last().aligns = c.text.split(QLatin1Char('|'));
        } else if (c.name == QStringLiteral("L")) {
            ++rowRuns.last().rows;
            for (const MarkupNode &p : c.children)
                if (p.name != QStringLiteral("p")) {
                    *error = QStringLiteral("line %1: <%2> cannot stand in a row").arg(p.line).arg(p.name);
                    return false;
                }
            columns = std::max(columns, c.children.isEmpty() ? int(parseMarkRow(c.text).size()) : int(c.children.size()));
        } else if (isBlock && docxIsBlockRow(c.name)) {
            ++rowRuns.last().rows;
            // A block of a title alone (a decathlon's announcement) takes its columns from it.
            if (c.name == QStringLiteral("tH") || c.name == QStringLiteral("tT"))
                columns = std::max(columns, int(parseMarkRow(c.text).size()));
            if (c.name == QStringLiteral("te") && parseMarkRow(c.text).size() > 4) {
                *error = QStringLiteral("line %1: a legend holds at most four items").arg(c.line);
                return false;
            }
        } else {
            *error = QStringLiteral("line %1: <%2> cannot stand in a table").arg(c.line).arg(c.name);
            return false;
        }
        runOf[ci] = int(rowRuns.size()) - 1;
    }
    QList<QList<int>> runWidths;
    for (const Run &r : rowRuns) {
        QList<int> widths;
        if (!r.widthsCm.isEmpty()) {
            for (const double cm : r.widthsCm)
                widths.append(cmToTwips(cm));
        } else {
            // No widths given: the columns share 16 cm.
            columns = std::max(columns, 1);
            for (int i = 0; i < columns; ++i)
                widths.append(cmToTwips(16.0 / columns));
        }
        fitWidthsToPage(widths);
        if (isBlock)
            docxWidenCrowdedColumns(widths, children);
        runWidths.append(widths);
    }
    // The rows above the first change of columns head the table on every page it runs onto,
    // and no row of such a table breaks over a page.
    const bool headed = rowRuns.size() > 1;
    QList<QList<int>> runEdges;
    if (headed) {
        m_gridWidths = docxUnionGrid(runWidths, runEdges);
    } else {
        m_gridWidths = runWidths.first();
        QList<int> identity;
        for (qsizetype k = 0; k <= m_gridWidths.size(); ++k)
            identity.append(int(k));
        runEdges.append(identity);
    }
    int run = 0;
    const auto startRun = [&](int r) {
        run = r;
        m_widths = runWidths[r];
        m_gridEdges = runEdges[r];
        m_headingRows = headed && r == 0;
    };
    startRun(0);
    DocxBorders borders = DocxBorders::All;
    if (tt.attr(QStringLiteral("br")) == QStringLiteral("1"))
        borders = DocxBorders::None;
    else if (tt.attr(QStringLiteral("tb")) == QStringLiteral("1"))
        borders = DocxBorders::TemplateStyle;

    w.start("w:tbl");
    w.start("w:tblPr");
    if (borders == DocxBorders::TemplateStyle) {
        const QString style = m_styles.find(DocxStyle::TableName, QStringLiteral("table"));
        if (!style.isEmpty()) {
            w.empty("w:tblStyle");
            w.attribute("w:val", style);
        } else {
            borders = DocxBorders::All;
        }
    }
    int total = 0;
    for (const int tw : m_gridWidths)
        total += tw;
    w.empty("w:tblW");
    w.attribute("w:w", total);
    w.attribute("w:type", "dxa");
    w.empty("w:jc");
    w.attribute("w:val", "center");
    cellBorders(borders);
    w.empty("w:tblLayout");
    w.attribute("w:type", "fixed");
    w.start("w:tblCellMar");
    for (const char *side : {"w:left", "w:right"}) {
        w.empty(side);
        w.attribute("w:w", kDocxCellMargin);
        w.attribute("w:type", "dxa");
    }
    w.end();
    w.end(); // tblPr
    w.start("w:tblGrid");
    for (const int tw : m_gridWidths) {
        w.empty("w:gridCol");
        w.attribute("w:w", tw);
    }
    w.end();
    QList<int> openMerges(m_widths.size(), 0);
    m_splitRows = !headed;
    bool anyRow = false;
    // A block is one heat: it stays on one page.
    m_keepNext = isBlock;
    int athleteColumns = 0;
    int pairRow = 0;
    // A block longer than a page (a judges' sheet of many athletes) carries its title and header
    // rows onto each page: the run of them at its top repeats.
    bool atTop = true;
    for (qsizetype ci = 0; ci < children.size(); ++ci) {
        const MarkupNode &c = children[ci];
        const bool plainRow = c.name == QStringLiteral("L");
        if (!plainRow && !(isBlock && docxIsBlockRow(c.name)))
            continue;
        if (runOf[ci] != run) {
            // A merge down never runs on into rows of other columns.
            startRun(runOf[ci]);
            openMerges = QList<int>(m_widths.size(), 0);
        }
        DocxBlockRow block;
        atTop = atTop && (c.name == QStringLiteral("tT") || c.name == QStringLiteral("tH"));
        block.repeats = isBlock && atTop;
        if (c.name == QStringLiteral("tT")) {
            block.rightSpan = c.attr(QStringLiteral("rmc")).toInt();
            block.fitTexts = block.rightSpan <= 0;
            block.align = QStringLiteral("left");
        } else if (c.name == QStringLiteral("tH")) {
            block.header = true;
            block.headMerge = c.attr(QStringLiteral("HM")) == QStringLiteral("1");
            if (c.has(QStringLiteral("LCB"))) {
                athleteColumns = c.attr(QStringLiteral("LCB")).toInt();
                pairRow = 0;
            }
        } else if (c.name == QStringLiteral("tb")) {
            block.leftSpan = c.attr(QStringLiteral("lmc")).toInt();
            // Without lmc the footer's cells share the block's width (a line of signatures), or
            // take the columns their texts ask where one would not fit its share.
            block.fitTexts = block.leftSpan <= 0;
            block.align = QStringLiteral("left");
        } else if (c.name == QStringLiteral("te")) {
            block.shareAll = true;
            block.align = QStringLiteral("left");
        } else if (isBlock && athleteColumns > 0) {
            block.athleteColumns = athleteColumns;
            block.secondOfPair = pairRow++ % 2 == 1;
        }
        const bool ok = tableRow(c, openMerges, rowRuns[run].aligns, error, isBlock ? &block : nullptr);
        if (!ok) {
            m_keepNext = false;
            return false;
        }
        anyRow = true;
    }
    m_keepNext = false;
    if (!anyRow) {
        // A table needs a row to be valid.
        MarkupNode empty;
        empty.name = QStringLiteral("L");
        if (!tableRow(empty, openMerges, rowRuns[run].aligns, error))
            return false;
    }
    m_headingRows = false;
    m_splitRows = true;
    w.end(); // tbl
    m_contentInOpen = true;
    // A paragraph after every table keeps two tables in a row apart.
    paragraph({}, {}, {}, {});
    return true;
}

QString docxAlignment(const QStringList &aligns, int column)
{
    const QString code = column < aligns.size() ? aligns[column].trimmed() : QString();
    if (code == QStringLiteral("-"))
        return QStringLiteral("left");
    if (code == QStringLiteral("+"))
        return QStringLiteral("right");
    return QStringLiteral("center");
}

// Spans of n cells sharing the given columns, the wider ones first.
QList<int> docxSharedSpans(int n, int columns)
{
    QList<int> spans;
    for (int i = 0; i < n; ++i)
        spans.append(std::max(1, columns / n + (i < columns % n ? 1 : 0)));
    return spans;
}

// The height a block row needs for a line of the body's type (10.5 pt).
constexpr double kDocxBlockLineCm = 0.55;

// Twips of a half ideograph at fontPt (the body's 10.5 pt where none is given).
double docxHalfIdeographTwips(double fontPt)
{
    return (fontPt > 0 ? fontPt : 10.5) * 10;
}

// How wide a text is, in half ideographs (a Chinese character 2, a Latin letter 1). The office
// programs set a fifth of an em between a Chinese character and a Latin letter or digit beside
// it: a date "2026年5月16日" takes two more.
double docxLineUnits(QStringView text)
{
    double units = 0;
    int last = 0; // the previous character: 1 Chinese, -1 a Latin letter or digit, 0 else
    for (const QChar c : text) {
        const bool wide = c.unicode() >= 0x2E80;
        const int kind = wide ? 1 : c.isLetterOrNumber() ? -1 : 0;
        units += wide ? 2 : 1;
        if (kind != 0 && last == -kind)
            units += 0.4;
        last = kind;
    }
    return units;
}

// A cell's runs as one text.
QString docxCellText(const DocxTableCell &cell)
{
    QString text;
    for (const MarkRun &run : cell.runs)
        text += run.text;
    return text;
}

// How wide a cell's text is; an empty cell asks for a little.
double docxTextUnits(const DocxTableCell &cell)
{
    return std::max(docxLineUnits(docxCellText(cell)), 2.0);
}

// A text too wide for its cell that breaks at blanks (an announcement's event and round) ends
// its lines at blanks, each line as full as its width allows: the office programs would break
// it wherever a line fills, between two characters of a word ("三级跳" above "远"). A word
// wider than a line, and a text with line breaks of its own, are left to the office program.
void docxWrapAtBlanks(DocxTableCell &cell, int widthTwips, double halfIdeographTwips)
{
    const double room = (widthTwips - 2 * kDocxCellMargin) / halfIdeographTwips;
    if (std::any_of(cell.runs.cbegin(), cell.runs.cend(), [](const MarkRun &r) { return r.lineBreak; }))
        return;
    const QString text = docxCellText(cell);
    if (docxLineUnits(text) <= room)
        return;
    QList<qsizetype> breaks;
    qsizetype start = 0, blank = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char(' '))
            continue;
        // A word ends at i: past the line's width, the line ends at the blank before it.
        if (blank >= start && docxLineUnits(QStringView(text).mid(start, i - start)) > room) {
            breaks.append(blank);
            start = blank + 1;
        }
        blank = i;
    }
    if (breaks.isEmpty())
        return;
    QList<MarkRun> runs;
    qsizetype at = 0;
    for (const MarkRun &run : cell.runs) {
        MarkRun piece = run;
        piece.text.clear();
        for (const QChar c : run.text) {
            if (breaks.contains(at++)) {
                runs.append(piece);
                runs.append(MarkRun{QString(), run.bold, true});
                piece.text.clear();
                continue;
            }
            piece.text += c;
        }
        runs.append(piece);
    }
    runs.removeIf([](const MarkRun &r) { return !r.lineBreak && r.text.isEmpty(); });
    cell.runs = runs;
}

// Spans for cells that share the columns in order, each cell getting a run of whole columns.
// Where the row has room for every text on one line, the spans under which the most crowded
// cell (text per width inside its margins) is least crowded: a title row's event name so never
// stands one character a line in a narrow first column, and as the margins count, a date is not
// left a hair short of its half-day. Where it has not, a text that breaks at a blank (an event's
// name and round) is the one that wraps: the texts without one (a date with its half-day, a
// venue, a heat's number) stand whole wherever some spans hold them so, then as many texts as
// can, and of those spans again the least crowded.
QList<int> docxFittedSpans(const QList<DocxTableCell> &cells, const QList<int> &widths, double fontPt)
{
    const int n = int(cells.size());
    const int m = int(widths.size());
    if (n <= 0 || n > m || n > 6)
        return {};
    QList<double> need;
    QList<bool> breaks;
    for (const DocxTableCell &c : cells) {
        need.append(docxTextUnits(c));
        breaks.append(std::any_of(c.runs.cbegin(), c.runs.cend(), [](const MarkRun &r) { return r.text.trimmed().contains(QLatin1Char(' ')); }));
    }
    // The width of columns [a, b) is end[b] - end[a].
    QList<qint64> end(m + 1, 0);
    for (int k = 0; k < m; ++k)
        end[k + 1] = end[k] + widths[k];
    // How spans serve: the unbreakable texts whole, all texts whole, the most crowded cell's room
    // per need; compared in that order.
    struct Score {
        int unbroken = 0;
        int whole = 0;
        double least = 1e300;
        bool operator>(const Score &o) const
        {
            return unbroken != o.unbroken ? unbroken > o.unbroken : whole != o.whole ? whole > o.whole : least > o.least;
        }
    };
    const double halfIdeographTwips = docxHalfIdeographTwips(fontPt);
    QList<int> best, spans(n, 1);
    // Below any score: a span of narrow columns leaves less than its margins.
    Score bestScore{-1, -1, -1e300};
    // Every composition of m columns into n runs (a few hundred at most for a block's columns),
    // in the order of the first cell's span, then the second's, and so on; the first best wins.
    struct Search {
        const QList<double> &need;
        const QList<bool> &breaks;
        double halfIdeographTwips;
        const QList<qint64> &end;
        QList<int> &spans;
        QList<int> &best;
        Score &bestScore;
        int n;
        Score with(Score score, int cell, int from, int to) const
        {
            const double room = double(end[to] - end[from] - 2 * kDocxCellMargin) / need[cell];
            const bool fits = room >= halfIdeographTwips;
            score.whole += fits ? 1 : 0;
            score.unbroken += fits && !breaks[cell] ? 1 : 0;
            score.least = std::min(score.least, room);
            return score;
        }
        void place(int cell, int column, const Score &score)
        {
            if (cell == n - 1) {
                spans[cell] = int(end.size() - 1) - column;
                const Score last = with(score, cell, column, int(end.size() - 1));
                if (last > bestScore) {
                    bestScore = last;
                    best = spans;
                }
                return;
            }
            const int left = int(end.size() - 1) - column;
            for (int span = 1; span <= left - (n - 1 - cell); ++span) {
                spans[cell] = span;
                place(cell + 1, column + span, with(score, cell, column, column + span));
            }
        }
    };
    Search{need, breaks, halfIdeographTwips, end, spans, best, bestScore, n}.place(0, 0, Score{});
    return best;
}

// Whether a row shows anything: a text that is not only blanks, a picture or the row's photograph.
bool docxRowHasContent(const QList<DocxTableCell> &cells, const MarkupNode &row)
{
    if (row.has(QStringLiteral("p")))
        return true;
    for (const DocxTableCell &c : cells) {
        if (c.picture)
            return true;
        for (const MarkRun &run : c.runs)
            if (!run.text.trimmed().isEmpty())
                return true;
    }
    return false;
}

// Whether each cell's text stands on one line in its run of columns (cell margins left out),
// at fontPt (the body's 10.5 pt where none is given).
bool docxTextsFitSpans(const QList<DocxTableCell> &cells, const QList<int> &spans, const QList<int> &widths, double fontPt)
{
    const double halfIdeographTwips = docxHalfIdeographTwips(fontPt);
    int column = 0;
    for (qsizetype i = 0; i < cells.size() && i < spans.size(); ++i) {
        int width = 0;
        for (int k = column; k < column + spans[i] && k < widths.size(); ++k)
            width += widths[k];
        column += spans[i];
        if (docxTextUnits(cells[i]) * halfIdeographTwips > width - 2 * kDocxCellMargin)
            return false;
    }
    return true;
}

void docxShapeBlockRow(QList<DocxTableCell> &out, const DocxBlockRow &block, const QList<int> &widths, double fontPt)
{
    const int columns = int(widths.size());
    if (block.headMerge) {
        QList<DocxTableCell> merged;
        int pending = 0;
        for (const DocxTableCell &c : out) {
            if (c.runs.isEmpty() && c.vmerge == DocxTableCell::VMerge::None) {
                pending += c.span;
                continue;
            }
            merged.append(c);
            merged.last().span += pending;
            pending = 0;
        }
        // Empty cells at the end have no cell to their right to join.
        for (int k = 0; k < pending; ++k)
            merged.append(DocxTableCell{});
        out = merged;
    }
    const int n = int(out.size());
    if (block.rightSpan > 0 && n > 0 && block.rightSpan <= columns) {
        const QList<int> spans = n > 1 ? docxSharedSpans(n - 1, columns - block.rightSpan) : QList<int>();
        for (int i = 0; i + 1 < n; ++i)
            out[i].span = spans[i];
        out.last().span = n > 1 ? block.rightSpan : columns;
    } else if (block.leftSpan > 0 && n > 0 && block.leftSpan <= columns) {
        const QList<int> spans = n > 1 ? docxSharedSpans(n - 1, columns - block.leftSpan) : QList<int>();
        out.first().span = n > 1 ? block.leftSpan : columns;
        for (int i = 1; i < n; ++i)
            out[i].span = spans[i - 1];
    } else if (block.shareAll && n > 0) {
        // The legend's items share the width evenly where each stands whole in its share
        // ("J1：达一级" under a final's narrow first columns would not): else as their texts ask.
        QList<int> spans = docxSharedSpans(n, columns);
        if (!docxTextsFitSpans(out, spans, widths, fontPt)) {
            const QList<int> fitted = docxFittedSpans(out, widths, fontPt);
            if (!fitted.isEmpty())
                spans = fitted;
        }
        for (int i = 0; i < n; ++i)
            out[i].span = spans[i];
    } else if (block.fitTexts && n > 0) {
        // The cells share the columns evenly where each text fits its share on one line (a
        // line of signatures keeps its room to sign in); otherwise each takes the columns its
        // text asks.
        QList<int> spans = docxSharedSpans(n, columns);
        if (!docxTextsFitSpans(out, spans, widths, fontPt)) {
            const QList<int> fitted = docxFittedSpans(out, widths, fontPt);
            if (!fitted.isEmpty())
                spans = fitted;
            // Where no spans hold every text on one line, an empty cell (a heat's number where
            // the round has one heat) gives its columns to the texts.
            QList<DocxTableCell> texts = out;
            texts.removeIf([](const DocxTableCell &c) {
                return !c.picture && std::all_of(c.runs.cbegin(), c.runs.cend(), [](const MarkRun &r) { return r.text.trimmed().isEmpty(); });
            });
            if (!docxTextsFitSpans(out, spans, widths, fontPt) && !texts.isEmpty() && texts.size() < out.size()) {
                const QList<int> closer = docxFittedSpans(texts, widths, fontPt);
                if (!closer.isEmpty() && docxTextsFitSpans(texts, closer, widths, fontPt)) {
                    out = texts;
                    spans = closer;
                }
            }
        }
        const double halfIdeographTwips = docxHalfIdeographTwips(fontPt);
        int column = 0;
        for (qsizetype i = 0; i < out.size(); ++i) {
            out[i].span = spans[i];
            int width = 0;
            for (int k = column; k < column + spans[i] && k < columns; ++k)
                width += widths[k];
            column += spans[i];
            docxWrapAtBlanks(out[i], width, halfIdeographTwips);
        }
    }
    // The athlete's columns of a combined-event row stand over its line of points.
    for (int i = 0; i < block.athleteColumns && i < out.size(); ++i) {
        if (out[i].span != 1)
            break;
        if (!block.secondOfPair)
            out[i].vmerge = DocxTableCell::VMerge::Restart;
        else if (out[i].runs.isEmpty())
            out[i].vmerge = DocxTableCell::VMerge::Continue;
    }
}

bool DocxBodyWriter::tableRow(const MarkupNode &l, QList<int> &openMerges, const QStringList &aligns, QString *error,
                              const DocxBlockRow *block)
{
    // A row of pictures has one p per cell and no text.
    QList<MarkCell> cells = l.children.isEmpty() ? parseMarkRow(l.text) : QList<MarkCell>(l.children.size());
    const bool yes = [&] {
        const QString h = l.attr(QStringLiteral("Hmerge"));
        return h == QStringLiteral("Y") || h == QStringLiteral("y");
    }();
    if (yes) {
        for (qsizetype i = cells.size() - 1; i > 0; --i) {
            const QString here = cells[i].plain();
            if (!here.isEmpty() && cells[i].merge == MarkCell::Merge::None && cells[i - 1].merge == MarkCell::Merge::None
                && cells[i - 1].plain() == here)
                cells[i].merge = MarkCell::Merge::RightJoin;
        }
    }
    QList<DocxTableCell> out;
    for (qsizetype ci = 0; ci < cells.size(); ++ci) {
        const MarkCell &cell = cells[ci];
        if (cell.merge == MarkCell::Merge::RightJoin && !out.isEmpty()) {
            ++out.last().span;
            continue;
        }
        DocxTableCell c;
        c.runs = cell.runs;
        c.shrinkPercent = cell.shrinkPercent;
        c.note = cell.note;
        if (!l.children.isEmpty())
            c.picture = &l.children[ci];
        if (cell.merge == MarkCell::Merge::DownStart)
            c.vmerge = DocxTableCell::VMerge::Restart;
        else if (cell.merge == MarkCell::Merge::DownJoin)
            c.vmerge = DocxTableCell::VMerge::Continue;
        out.append(c);
    }
    if (block)
        docxShapeBlockRow(out, *block, m_widths, l.attr(QStringLiteral("FZ")).toDouble());
    int column = 0;
    for (DocxTableCell &c : out) {
        c.column = column;
        column += c.span;
    }
    const int columns = int(m_widths.size());
    if (column > columns) {
        *error = QStringLiteral("line %1: the row has %2 cells, the table %3 columns").arg(l.line).arg(column).arg(columns);
        return false;
    }
    while (column < columns) {
        DocxTableCell c;
        c.column = column++;
        out.append(c);
    }
    for (DocxTableCell &c : out) {
        if (c.vmerge == DocxTableCell::VMerge::Continue && openMerges[c.column] != c.span)
            c.vmerge = DocxTableCell::VMerge::None; // nothing above to join
        if (c.vmerge == DocxTableCell::VMerge::Restart)
            openMerges[c.column] = c.span;
        else if (c.vmerge == DocxTableCell::VMerge::None)
            for (int k = c.column; k < c.column + c.span; ++k)
                openMerges[k] = 0;
    }

    const QString head = l.attr(QStringLiteral("Head"));
    const bool isHead = head == QStringLiteral("Y") || head == QStringLiteral("y") || (block && block->header);
    const double rowHeightCm = l.has(QStringLiteral("LH")) ? l.attr(QStringLiteral("LH")).toDouble() : l.attr(QStringLiteral("rh")).toDouble();
    double fontPt = l.attr(QStringLiteral("FZ")).toDouble();
    // A block row lower than a line of the body's type (the thin line of a record sheet's meet
    // name) sets its text small enough to stay whole in it.
    if (block && fontPt <= 0 && rowHeightCm > 0 && rowHeightCm < kDocxBlockLineCm)
        fontPt = std::max(6.0, std::floor(rowHeightCm * 72 / 2.54 / 1.5 * 2) / 2);
    const QString style = m_styles.find(l.attr(QStringLiteral("s")), QStringLiteral("paragraph"));
    // KN: the row stays on the page of the row after it (a heat's rows under its number and
    // lanes): its paragraphs keep with the next, as the office programs keep table rows.
    const bool keptBefore = m_keepNext;
    m_keepNext = m_keepNext || l.attr(QStringLiteral("KN")) == QStringLiteral("1");

    w.start("w:tr");
    if (isHead || rowHeightCm > 0 || block || !m_splitRows) {
        w.start("w:trPr");
        if (block || !m_splitRows)
            w.empty("w:cantSplit");
        if (rowHeightCm > 0) {
            // A table row's LH is its least height: a header of two lines or a name that wraps
            // in a narrow column makes it taller. A row with nothing in it is a spacer and keeps
            // its height (an empty line of text is taller than a thin gap between two heats),
            // and a block's rh holds exactly (record sheets fill their pages by it).
            const bool grows = l.has(QStringLiteral("LH")) && docxRowHasContent(out, l);
            w.empty("w:trHeight");
            w.attribute("w:val", cmToTwips(rowHeightCm));
            w.attribute("w:hRule", grows ? "atLeast" : "exact");
        }
        if ((isHead && !block) || (block && block->repeats) || m_headingRows)
            w.empty("w:tblHeader");
        w.end();
    }
    for (const DocxTableCell &c : out) {
        const int firstGrid = m_gridEdges[c.column];
        const int gridSpan = m_gridEdges[c.column + c.span] - firstGrid;
        int width = 0;
        for (int k = firstGrid; k < firstGrid + gridSpan; ++k)
            width += m_gridWidths[k];
        w.raw(m_cellOpenings.get({width, gridSpan, int(c.vmerge)}, [&](DocxXmlOut &o) {
            o.start("w:tc");
            o.start("w:tcPr");
            o.empty("w:tcW");
            o.attribute("w:w", width);
            o.attribute("w:type", "dxa");
            if (gridSpan > 1) {
                o.empty("w:gridSpan");
                o.attribute("w:val", gridSpan);
            }
            if (c.vmerge == DocxTableCell::VMerge::Restart) {
                o.empty("w:vMerge");
                o.attribute("w:val", "restart");
            } else if (c.vmerge == DocxTableCell::VMerge::Continue) {
                o.empty("w:vMerge");
            }
            o.empty("w:vAlign");
            o.attribute("w:val", "center");
            o.end(); // tcPr
        }));
        DocxRunLook look;
        look.scalePercent = c.shrinkPercent;
        look.halfPoints = fontPt > 0 ? int(std::lround(fontPt * 2)) : 0;
        // Header cells stand centred over their columns whatever the columns' alignment.
        QString align = isHead ? QStringLiteral("center") : docxAlignment(aligns, c.column);
        if (block && !block->align.isEmpty())
            align = block->align;
        if (c.note) {
            // A note over a merged row: left, a size smaller.
            align = QStringLiteral("left");
            look.halfPoints = look.halfPoints ? look.halfPoints - 2 : 18;
        }
        // Pictures fit the cell: its width less the cell margins, the row's height less a little.
        const double boxW = std::max(0.2, (width - 2 * kDocxCellMargin) * 2.54 / 1440), boxH = rowHeightCm > 0.3 ? rowHeightCm - 0.2 : 3.5;
        QByteArray pic;
        if (c.picture)
            pic = picture(*c.picture, boxW, boxH);
        else if (l.has(QStringLiteral("p")) && c.column + c.span == columns && c.vmerge != DocxTableCell::VMerge::Continue) {
            // A row's own photograph stands in its last cell.
            MarkupNode photo;
            photo.text = l.attr(QStringLiteral("p"));
            photo.line = l.line;
            pic = picture(photo, boxW, boxH, l.attr(QStringLiteral("pt")));
        }
        paragraph(c.vmerge == DocxTableCell::VMerge::Continue ? QList<MarkRun>() : c.runs, style, c.picture ? QStringLiteral("center") : align, look, false, pic);
        w.rawLiteral("</w:tc>");
    }
    w.end(); // tr
    m_keepNext = keptBefore;
    return true;
}

bool DocxBodyWriter::readSection(const MarkupNode &n, const DocxSection &base, DocxSection *out, QString *error)
{
    *out = base;
    if (n.has(QStringLiteral("pT"))) {
        const std::optional<DocxPageSize> size = docxPageSize(n.attr(QStringLiteral("pT")));
        if (!size) {
            *error = QStringLiteral("line %1: unknown paper \"%2\"").arg(n.line).arg(n.attr(QStringLiteral("pT")));
            return false;
        }
        out->page = *size;
    }
    if (n.has(QStringLiteral("pM"))) {
        const auto m = parseNumberList(n.attr(QStringLiteral("pM")), QLatin1Char(','));
        if (!m || m->size() != 6) {
            *error = QStringLiteral("line %1: margins \"%2\" are not six numbers").arg(n.line).arg(n.attr(QStringLiteral("pM")));
            return false;
        }
        out->margins = *m;
    }
    if (n.has(QStringLiteral("pO")))
        out->landscape = n.attr(QStringLiteral("pO")) == QStringLiteral("0");
    return true;
}

// Ends the section written so far: its page goes into the last paragraph's properties.
void DocxBodyWriter::sectionBreak()
{
    if (!m_contentInOpen)
        return;
    w.start("w:p");
    w.start("w:pPr");
    sectionProperties(m_openSection);
    w.end();
    w.end();
    m_contentInOpen = false;
    m_bodyStarted = false; // the next section starts on a page of its own already
}

bool DocxBodyWriter::sectionElement(const MarkupNode &np, QString *error)
{
    DocxSection section;
    if (!readSection(np, m_rootSection, &section, error))
        return false;
    // Every section of its own starts a new page, even one on the same paper as before.
    sectionBreak();
    m_openSection = section;
    m_inOwnSection = true;
    for (const MarkupNode &c : np.children) {
        if (c.name == QStringLiteral("g")) {
            if (!table(c, c.children, error))
                return false;
        } else if (c.name == QStringLiteral("p")) {
            if (!paragraphElement(c, error))
                return false;
        } else {
            *error = QStringLiteral("line %1: <%2> cannot stand in a section").arg(c.line).arg(c.name);
            return false;
        }
    }
    if (!m_contentInOpen)
        paragraph({}, {}, {}, {});
    return true;
}

void DocxBodyWriter::sectionProperties(const DocxSection &section)
{
    DocxPageSize page = section.page;
    if (section.landscape != (page.width > page.height))
        std::swap(page.width, page.height);
    const QList<double> &margins = section.margins;
    w.start("w:sectPr");
    if (m_hasHeader) {
        w.empty("w:headerReference");
        w.attribute("w:type", "default");
        w.attribute("r:id", "rIdMeetHeader");
    }
    w.empty("w:footerReference");
    w.attribute("w:type", "default");
    w.attribute("r:id", "rIdMeetFooter");
    w.empty("w:pgSz");
    w.attribute("w:w", page.width);
    w.attribute("w:h", page.height);
    if (section.landscape)
        w.attribute("w:orient", "landscape");
    w.empty("w:pgMar");
    w.attribute("w:top", cmToTwips(margins[0]));
    w.attribute("w:bottom", cmToTwips(margins[1]));
    w.attribute("w:left", cmToTwips(margins[2]));
    w.attribute("w:right", cmToTwips(margins[3]));
    w.attribute("w:header", cmToTwips(margins[4]));
    w.attribute("w:footer", cmToTwips(margins[5]));
    w.attribute("w:gutter", "0");
    w.end();
}

bool DocxBodyWriter::writeDocument(const MarkupNode &root, bool hasHeader, QString *error)
{
    const QString kind = root.attr(QStringLiteral("v"));
    m_hasHeader = hasHeader;
    if (!readSection(root, DocxSection{}, &m_rootSection, error))
        return false;
    // The root's paper stands upright unless the root asks for it across (pO '0': a blank entry
    // form wider than an upright page).
    m_openSection = m_rootSection;
    w.startDocument();
    if (root.attr(QStringLiteral("content")) == QStringLiteral("1"))
        tableOfContents(root);
    if (!contents(root.children, true, error))
        return false;
    if (!m_bodyStarted)
        paragraph({}, {}, {}, {});
    sectionProperties(m_openSection);
    w.end(); // body
    w.end(); // document
    w.endDocument();
    return true;
}

QByteArray docxHeaderFooterPart(const QString &rootName, const QString &style, const QString &text, bool pageField)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeNamespace(DocxNs::W, QStringLiteral("w"));
    w.writeStartElement(DocxNs::W, rootName);
    w.writeStartElement(DocxNs::W, QStringLiteral("p"));
    w.writeStartElement(DocxNs::W, QStringLiteral("pPr"));
    if (!style.isEmpty()) {
        w.writeEmptyElement(DocxNs::W, QStringLiteral("pStyle"));
        w.writeAttribute(DocxNs::W, QStringLiteral("val"), style);
    }
    w.writeEmptyElement(DocxNs::W, QStringLiteral("jc"));
    w.writeAttribute(DocxNs::W, QStringLiteral("val"), pageField ? QStringLiteral("center") : QStringLiteral("left"));
    w.writeEndElement();
    auto run = [&](const QString &element, const QString &attrOrText, bool isText) {
        w.writeStartElement(DocxNs::W, QStringLiteral("r"));
        if (isText) {
            w.writeStartElement(DocxNs::W, element);
            w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            w.writeCharacters(attrOrText);
            w.writeEndElement();
        } else {
            w.writeEmptyElement(DocxNs::W, element);
            w.writeAttribute(DocxNs::W, QStringLiteral("fldCharType"), attrOrText);
        }
        w.writeEndElement();
    };
    if (pageField) {
        run(QStringLiteral("t"), QStringLiteral("第 "), true);
        run(QStringLiteral("fldChar"), QStringLiteral("begin"), false);
        run(QStringLiteral("instrText"), QStringLiteral(" PAGE "), true);
        run(QStringLiteral("fldChar"), QStringLiteral("separate"), false);
        run(QStringLiteral("t"), QStringLiteral("1"), true);
        run(QStringLiteral("fldChar"), QStringLiteral("end"), false);
        run(QStringLiteral("t"), QStringLiteral(" 页"), true);
    } else {
        run(QStringLiteral("t"), text, true);
    }
    w.writeEndElement(); // p
    w.writeEndElement(); // root
    w.writeEndDocument();
    return out;
}


// The settings keep a fixed order of elements: updateFields stands before these.
bool insertUpdateFields(QByteArray &settings)
{
    static const char *const later[] = {"<w:hdrShapeDefaults", "<w:footnotePr", "<w:endnotePr", "<w:compat",
                                        "<w:docVars",          "<w:rsids",      "<m:mathPr",    "<w:attachedSchema",
                                        "<w:themeFontLang",    "<w:clrSchemeMapping", "<w:doNotIncludeSubdocsInStats",
                                        "<w:doNotAutoCompressPictures", "<w:forceUpgrade", "<w:captions",
                                        "<w:readModeInkLockDown", "<w:smartTagType", "<sl:schemaLibrary",
                                        "<w:shapeDefaults", "<w:doNotEmbedSmartTags", "<w:decimalSymbol",
                                        "<w:listSeparator"};
    static const QByteArray field = "<w:updateFields w:val=\"true\"/>";
    qsizetype at = -1;
    for (const char *tag : later) {
        const qsizetype found = settings.indexOf(tag);
        if (found >= 0 && (at < 0 || found < at))
            at = found;
    }
    if (at >= 0) {
        settings.insert(at, field);
        return true;
    }
    return docxInsertBefore(settings, "</w:settings>", field);
}

} // namespace

bool buildDocx(const MarkupNode &root, const ZipParts &templ, ZipParts &out, QString *error, QStringList *notes)
{
    static const QString docPart = QStringLiteral("word/document.xml");
    static const QString relsPart = QStringLiteral("word/_rels/document.xml.rels");
    static const QString typesPart = QStringLiteral("[Content_Types].xml");
    if (!templ.contains(docPart) || !templ.contains(relsPart) || !templ.contains(typesPart)) {
        *error = QStringLiteral("the template is not a Word document (no word/document.xml)");
        return false;
    }
    const DocxStyleBook styles = readDocxStyleBook(templ.part(QStringLiteral("word/styles.xml")));
    DocxExtras extras;
    for (auto it = styles.typeById.cbegin(); it != styles.typeById.cend(); ++it)
        extras.styleIds.insert(it.key());
    extras.numbering = templ.part(QStringLiteral("word/numbering.xml"));
    auto finish = [&](bool ok) {
        if (notes)
            *notes += extras.notes;
        return ok && extras.apply(out, error);
    };
    if (docxIsCardDocument(root)) {
        out = templ;
        return finish(buildCardDocx(root, templ, out, extras, error));
    }
    const QString meetName = root.attr(QStringLiteral("pH"));
    const bool hasHeader = !meetName.isEmpty();
    // The body is handed over in the pieces it was written in.
    QList<QByteArray> body;
    if (!DocxBodyWriter(styles, extras, &body).writeDocument(root, hasHeader, error))
        return false;

    out = templ;
    out.setPartPieces(docPart, body);
    QByteArray rels = templ.part(relsPart);
    QByteArray types = templ.part(typesPart);
    QByteArray relsAdd, typesAdd;
    if (hasHeader) {
        out.setPart(QStringLiteral("word/meetheader.xml"),
                    docxHeaderFooterPart(QStringLiteral("hdr"), styles.find(DocxStyle::HeaderName, QStringLiteral("paragraph")),
                                         meetName, false));
        relsAdd += "<Relationship Id=\"rIdMeetHeader\" Type=\"" + DocxNs::RelHeader.toUtf8() + "\" Target=\"meetheader.xml\"/>";
        typesAdd += "<Override PartName=\"/word/meetheader.xml\" ContentType=\"" + DocxNs::CtHeader.toUtf8() + "\"/>";
    }
    out.setPart(QStringLiteral("word/meetfooter.xml"),
                docxHeaderFooterPart(QStringLiteral("ftr"), styles.find(DocxStyle::FooterName, QStringLiteral("paragraph")), {}, true));
    relsAdd += "<Relationship Id=\"rIdMeetFooter\" Type=\"" + DocxNs::RelFooter.toUtf8() + "\" Target=\"meetfooter.xml\"/>";
    typesAdd += "<Override PartName=\"/word/meetfooter.xml\" ContentType=\"" + DocxNs::CtFooter.toUtf8() + "\"/>";
    if (rels.contains("rIdMeetFooter") || !docxInsertBefore(rels, "</Relationships>", relsAdd)
        || !docxInsertBefore(types, "</Types>", typesAdd)) {
        *error = QStringLiteral("the template's relationships or content types cannot take the header and footer");
        return false;
    }
    out.setPart(relsPart, rels);
    out.setPart(typesPart, types);
    if (root.attr(QStringLiteral("content")) == QStringLiteral("1")) {
        // The office program fills the contents' page numbers when it opens the document.
        QByteArray settings = templ.part(QStringLiteral("word/settings.xml"));
        if (!settings.contains("updateFields") && !insertUpdateFields(settings)) {
            *error = QStringLiteral("the template has no word/settings.xml for the contents");
            return false;
        }
        out.setPart(QStringLiteral("word/settings.xml"), settings);
    }
    return finish(true);
}
