/*
 * Checks the document converter from markup to finished Word or spreadsheet package. Most tests
 * hand a small markup string to the fixture's convert(), then read the result back through
 * document() or part() and compare it with literal WordprocessingML or SpreadsheetML values; a
 * failed conversion explains itself in the fixture's reason text. Two tests call the markup parser
 * alone, and two start the real converter program, one directly and one through DocBridge from a
 * grid. Lengths in the markup are in centimetres and come out in twips, at about 566.93 to the
 * centimetre, so expected numbers are rounded products.
 */
#include "convertertest.h"
#include "documents/docbridge.h"
#include "documents/markupwriter.h"
#include "docxbuilder.h"
#include "documents/markuproutines.h"
#include "markuptree.h"
#include "platform/gridmodel.h"
#include "support/tempappfolder.h"

#include <QProcess>

namespace {

// The widths of a table's grid columns, in twips.
QStringList gridColumnWidths(const QDomElement &table)
{
    // Widths stay as strings in document order, so a failed comparison shows the whole grid at
    // once and a missing w attribute appears as an empty entry.
    QStringList widths;
    for (const QDomElement &col : wordElements(table, QStringLiteral("gridCol")))
        widths.append(col.attributeNS(DocxNs::W, QStringLiteral("w")));
    return widths;
}

} // namespace

// One table carries many cell marks at once, and each of its five rows is inspected in turn. A
// change to how one mark is parsed can therefore fail checks for a neighbouring row, above all
// where a vertical merge runs from one row into the next.
TEST_F(ConverterTest, TableWidthsSpansMergesScaleAndRepeatedHeader)
{
    // In the cells, "@" before text starts a merge downwards and "@" alone continues it; "#" does
    // the same to the right. "/$...$/" is bold, "/@80" scales the characters and a lone "$" breaks
    // the line. In the ca row "-" gives left, "^" centre and "+" right.
    ASSERT_EQ(convert(QStringLiteral("<r v='成绩册'><t v='表'><tt br='0'>"
                                     "<cw>1.5|2|3</cw><ca>^|-|+</ca>"
                                     "<L Head='y' Hmerge='y' LH='.8'>组别|项目|项目</L>"
                                     "<L FZ='9'>@/$男子组$/|#100米|#</L>"
                                     "<L>@|/@80很长的运动员名字|/$8$/道</L>"
                                     "<L>女子组|一$二</L>"
                                     "<L LH='.2'>| |</L>"
                                     "</tt></t></r>")),
              0)
        << reason.toStdString();
    const QDomDocument doc = document();
    const QList<QDomElement> tables = wordElements(doc, QStringLiteral("tbl"));
    ASSERT_EQ(tables.size(), 1);
    const QStringList grid = gridColumnWidths(tables[0]);
    // 1.5, 2 and 3 cm are 850.4, 1133.9 and 1700.8 twips, each rounded to the nearest whole
    // number.
    EXPECT_EQ(grid, (QStringList{QStringLiteral("850"), QStringLiteral("1134"), QStringLiteral("1701")}));
    EXPECT_EQ(wordAttr(tables[0], QStringLiteral("top")), QStringLiteral("single"));

    const QList<QDomElement> rows = wordElements(tables[0], QStringLiteral("tr"));
    ASSERT_EQ(rows.size(), 5);
    // Header: repeated on every page, its height the least (a text of two lines makes it
    // taller), equal neighbours merged.
    EXPECT_EQ(wordElements(rows[0], QStringLiteral("tblHeader")).size(), 1);
    // LH='.8' is 0.8 cm, 453.5 twips, rounded to 454.
    EXPECT_EQ(wordAttr(rows[0], QStringLiteral("trHeight")), QStringLiteral("454"));
    EXPECT_EQ(wordAttr(rows[0], QStringLiteral("trHeight"), QStringLiteral("hRule")), QStringLiteral("atLeast"));
    QList<QDomElement> cells = wordElements(rows[0], QStringLiteral("tc"));
    // Three texts give two cells because Hmerge joins the two equal neighbours, with no "#" mark
    // in the markup.
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(wordAttr(cells[1], QStringLiteral("gridSpan")), QStringLiteral("2"));
    // A merged cell's own width has to cover the columns it spans: 1134 + 1701 = 2835.
    EXPECT_EQ(wordAttr(cells[1], QStringLiteral("tcW"), QStringLiteral("w")), QStringLiteral("2835"));
    // The second column is left-aligned by its "-", yet the header cell is centred, so a header
    // row does not follow the alignment of its columns.
    EXPECT_EQ(wordAttr(cells[1], QStringLiteral("jc")), QStringLiteral("center"));

    // A bold merge start and a horizontal merge; the font size of the row.
    cells = wordElements(rows[1], QStringLiteral("tc"));
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(wordAttr(cells[0], QStringLiteral("vMerge")), QStringLiteral("restart"));
    EXPECT_EQ(wordElements(cells[0], QStringLiteral("b")).size(), 1);
    EXPECT_EQ(wordText(cells[0]), QStringLiteral("男子组"));
    EXPECT_EQ(wordAttr(cells[1], QStringLiteral("gridSpan")), QStringLiteral("2"));
    // Word counts font sizes in half-points, so FZ='9' is written as 18.
    EXPECT_EQ(wordAttr(cells[1], QStringLiteral("sz")), QStringLiteral("18"));

    // The joined cell, the character scale, a bold run inside a cell.
    cells = wordElements(rows[2], QStringLiteral("tc"));
    ASSERT_EQ(cells.size(), 3);
    // value(0) gives a null element when nothing was found, which lets the next assertion fail
    // cleanly instead of indexing an empty list.
    const QDomElement vmerge = wordElements(cells[0], QStringLiteral("vMerge")).value(0);
    ASSERT_FALSE(vmerge.isNull());
    // In WordprocessingML a vMerge without a val continues the merge above. The first cell of the
    // merge needs "restart"; the cells below it leave the attribute out.
    EXPECT_FALSE(vmerge.hasAttributeNS(DocxNs::W, QStringLiteral("val")));
    // Here w is the name of an element, the run property that stretches characters to a
    // percentage, and not the width attribute read elsewhere.
    EXPECT_EQ(wordAttr(cells[1], QStringLiteral("w")), QStringLiteral("80"));
    EXPECT_EQ(wordText(cells[1]), QStringLiteral("很长的运动员名字"));
    const QList<QDomElement> runs = wordElements(cells[2], QStringLiteral("r"));
    // "/$8$/道" has to split into a bold run and a plain one; if the bold leaked past the closing
    // mark, the second run would carry a b element too.
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(wordElements(runs[0], QStringLiteral("b")).size(), 1);
    EXPECT_EQ(wordElements(runs[1], QStringLiteral("b")).size(), 0);
    EXPECT_EQ(wordAttr(cells[1], QStringLiteral("jc")), QStringLiteral("left"));
    EXPECT_EQ(wordAttr(cells[2], QStringLiteral("jc")), QStringLiteral("right"));

    // A short row is filled with empty cells; "$" is a line break; the vertical merge ended.
    cells = wordElements(rows[3], QStringLiteral("tc"));
    // The markup row holds two texts for three columns. Too few cells are padded, whereas too many
    // are an error, as the "row too wide" case of the bad input test shows.
    ASSERT_EQ(cells.size(), 3);
    EXPECT_TRUE(wordElements(cells[0], QStringLiteral("vMerge")).isEmpty());
    EXPECT_EQ(wordText(cells[1]), QStringLiteral("一\n二"));

    // A row with nothing in it is a gap of its own height: an empty line would make it taller.
    EXPECT_EQ(wordAttr(rows[4], QStringLiteral("trHeight")), QStringLiteral("113"));
    EXPECT_EQ(wordAttr(rows[4], QStringLiteral("trHeight"), QStringLiteral("hRule")), QStringLiteral("exact"));
}

// A table whose rows change their columns (a heat's title over its lanes): one grid holding the
// edges of both, each cell spanning the grid columns between its own edges (edges a few twips
// apart taken as one, the narrower run ending at the table's right edge); the rows above the
// change head every page, no row breaks over a page, and a merge down stops at the change.
TEST_F(ConverterTest, RowsThatChangeTheirColumnsShareOneGridUnderARepeatedTitle)
{
    // The title's edges lie at 3, 4 and 6 cm and the heat's at 1, 3.005 and 5.505 cm. The second
    // cw in the same table is what changes the columns; it brings its own ca with it.
    const QString title = QStringLiteral("<cw>3|1|2</cw><ca>-|+|+</ca><L LH='.25'>||</L><L>/$1.甲组 100米$/|8人|09:00</L>");
    const QString heat = QStringLiteral("<cw>1|2.005|2.5</cw><ca>-|^|^</ca><L>@1组|1|2</L><L>@|赵一|钱二</L>");
    ASSERT_EQ(convert(QStringLiteral("<r v='秩序册'><t v='表'><tt br='0'>") + title + heat + QStringLiteral("</tt></t></r>")), 0)
        << reason.toStdString();
    const QList<QDomElement> tables = wordElements(document(), QStringLiteral("tbl"));
    ASSERT_EQ(tables.size(), 1);
    // Edges at 1, 3 (3.005 is the same), 4 and 5.5 cm; the table 6 cm wide.
    EXPECT_EQ(gridColumnWidths(tables[0]), (QStringList{QStringLiteral("567"), QStringLiteral("1134"), QStringLiteral("567"), QStringLiteral("853"),
                                 QStringLiteral("281")}));
    EXPECT_EQ(wordAttr(tables[0], QStringLiteral("tblW"), QStringLiteral("w")), QStringLiteral("3402"));

    const QList<QDomElement> rows = wordElements(tables[0], QStringLiteral("tr"));
    ASSERT_EQ(rows.size(), 4);
    // Each row is folded into one string: H for a repeated header, K for a row that may not split,
    // then for each cell its span, vertical merge, alignment and text. "HK|2left|1right|2right" is
    // a repeated, unsplittable row of three empty cells spanning 2, 1 and 2 grid columns.
    QStringList shapes;
    for (const QDomElement &tr : rows) {
        QString shape = wordElements(tr, QStringLiteral("tblHeader")).isEmpty() ? QStringLiteral("-") : QStringLiteral("H");
        shape += wordElements(tr, QStringLiteral("cantSplit")).isEmpty() ? QStringLiteral("-") : QStringLiteral("K");
        for (const QDomElement &tc : wordElements(tr, QStringLiteral("tc"))) {
            // An absent gridSpan means one column, so it is shown as 1 to keep the strings
            // uniform.
            const QString span = wordAttr(tc, QStringLiteral("gridSpan"));
            shape += QLatin1Char('|') + (span.isEmpty() ? QStringLiteral("1") : span) + wordAttr(tc, QStringLiteral("vMerge"))
                     + wordAttr(tc, QStringLiteral("jc")) + wordText(tc);
        }
        shapes << shape;
    }
    // The heat's last cell spans 3 grid columns, from 3 cm to the table's edge at 6 cm, though its
    // own width ends at 5.505 cm. In the fourth row the continued merge adds no word, because its
    // vMerge has no value. The two title rows carry H without any Head attribute in the markup.
    EXPECT_EQ(shapes, (QStringList{QStringLiteral("HK|2left|1right|2right"),
                                   QStringLiteral("HK|2left1.甲组 100米|1right8人|2right09:00"),
                                   QStringLiteral("-K|1restartleft1组|1center1|3center2"),
                                   QStringLiteral("-K|1left|1center赵一|3center钱二")}));
    // The title's cells as wide as their own columns.
    EXPECT_EQ(wordAttr(wordElements(rows[1], QStringLiteral("tc")).value(0), QStringLiteral("tcW"), QStringLiteral("w")),
              QStringLiteral("1701"));
}

// A heat kept on one page: each row marked KN keeps every paragraph with the next row, the last
// row of the heat does not; lanes shared by the heats marked as a header row repeat with the
// title above them.
TEST_F(ConverterTest, RowsKeptWithTheNextStayWithItAndSharedLanesRepeatUnderTheTitle)
{
    // The title row has no Head attribute; it repeats because the columns change after it. The
    // lane row that follows does need Head, since it already belongs to the new columns.
    const QString title = QStringLiteral("<cw>3|2</cw><ca>-|+</ca><L KN='1'>/$1.甲组 100米$/|2组</L>");
    // The gap row between the heats is marked KN as well, so it moves to the next page together
    // with the second heat. The last row of each heat is unmarked, and that is where a page may
    // break.
    const QString heats = QStringLiteral("<cw>1|2|2</cw><ca>-|^|^</ca><L Head='Y' KN='1'>|/$1$/|/$2$/</L><L KN='1'>1组|0101|0102</L>"
                                         "<L>|赵一|钱二</L><L LH='.2' KN='1'>||</L><L KN='1'>2组|0103|</L><L>|孙三|</L>");
    ASSERT_EQ(convert(QStringLiteral("<r v='秩序册'><t v='表'><tt br='0'>") + title + heats + QStringLiteral("</tt></t></r>")), 0)
        << reason.toStdString();
    // Per row: "H" when it repeats on each page, then per cell "N" when its paragraph keeps with
    // the next, "-" when not.
    QStringList shapes;
    // Word keeps rows together through keepNext on their paragraphs, so the check goes down to
    // every paragraph of a row. One paragraph without it in a marked row would show up as a "-"
    // among the N's.
    for (const QDomElement &tr : wordElements(document(), QStringLiteral("tr"))) {
        QString shape = wordElements(tr, QStringLiteral("tblHeader")).isEmpty() ? QStringLiteral("-") : QStringLiteral("H");
        shape += QLatin1Char('|');
        for (const QDomElement &p : wordElements(tr, QStringLiteral("p")))
            shape += wordElements(p, QStringLiteral("keepNext")).isEmpty() ? QLatin1Char('-') : QLatin1Char('N');
        shapes << shape;
    }
    // Seven rows in markup order: title, shared lanes, two rows of the first heat, the gap, and
    // two rows of the second heat. The title has two cells and the others three, hence the
    // different numbers of letters.
    EXPECT_EQ(shapes, (QStringList{QStringLiteral("H|NN"), QStringLiteral("H|NNN"), QStringLiteral("-|NNN"), QStringLiteral("-|---"),
                                   QStringLiteral("-|NNN"), QStringLiteral("-|NNN"), QStringLiteral("-|---")}));
    // The paragraph after the table keeps nothing.
    const QList<QDomElement> paragraphs = wordElements(document(), QStringLiteral("p"));
    // If the setting leaked out of the table, the text after it would be tied to whatever follows.
    EXPECT_TRUE(wordElements(paragraphs.last(), QStringLiteral("keepNext")).isEmpty());
}

// Runs the same small document once for each paper. The margins are the same in every case, so
// only the page size may differ between the outputs.
TEST_F(ConverterTest, PaperSizesAndMargins)
{
    // The expected width and height are in twips. The last case gives the paper as width and
    // height in centimetres and must match A4: 21 cm is 11905.5, written as 11906.
    struct Case {
        QString paper;
        QString width, height;
    } cases[] = {
        {QStringLiteral("A4"), QStringLiteral("11906"), QStringLiteral("16838")},
        {QStringLiteral("B5"), QStringLiteral("10318"), QStringLiteral("14570")},
        {QStringLiteral("16K"), QStringLiteral("10431"), QStringLiteral("14740")},
        {QStringLiteral("21,29.7"), QStringLiteral("11906"), QStringLiteral("16838")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.paper.toStdString());
        ASSERT_EQ(convert(QStringLiteral("<r v='秩序册' pT='%1' pM='2,2,2.5,2,1.2,1.2' pH='市运会'><p v='x'/></r>").arg(c.paper)), 0)
            << reason.toStdString();
        const QDomDocument doc = document();
        EXPECT_EQ(wordAttr(doc, QStringLiteral("pgSz"), QStringLiteral("w")), c.width);
        EXPECT_EQ(wordAttr(doc, QStringLiteral("pgSz"), QStringLiteral("h")), c.height);
        EXPECT_EQ(wordAttr(doc, QStringLiteral("pgMar"), QStringLiteral("top")), QStringLiteral("1134"));
        // 2.5 cm is 1417 twips, and 2.5 stands third in pM, so that place is the left margin; a
        // mix-up with one of the 2 cm values would give 1134.
        EXPECT_EQ(wordAttr(doc, QStringLiteral("pgMar"), QStringLiteral("left")), QStringLiteral("1417"));
        EXPECT_EQ(wordAttr(doc, QStringLiteral("pgMar"), QStringLiteral("header")), QStringLiteral("680"));
    }
    // The meet name in the header, page numbers in the footer.
    EXPECT_TRUE(QString::fromUtf8(part(QStringLiteral("word/meetheader.xml"))).contains(QStringLiteral("市运会")));
    // The assertions from here on read the output of the last case, since the fixture's file is
    // converted again on each pass. PAGE is the field code that Word replaces with the page
    // number.
    EXPECT_TRUE(part(QStringLiteral("word/meetfooter.xml")).contains(" PAGE "));
    EXPECT_TRUE(part(QStringLiteral("word/_rels/document.xml.rels")).contains("meetheader.xml"));
    EXPECT_TRUE(part(QStringLiteral("[Content_Types].xml")).contains("/word/meetfooter.xml"));
    // The template's parts stay.
    EXPECT_EQ(part(QStringLiteral("word/styles.xml")), defaultTemplateParts().part(QStringLiteral("word/styles.xml")));
}

TEST_F(ConverterTest, ChaptersContentsStylesAndPageBreaks)
{
    // Covers five kinds of paragraph style: a style id, a style name that must be mapped to its
    // id, an unknown name, an id on a line with a tab, and "1", the style the chapter titles
    // themselves use.
    ASSERT_EQ(convert(QStringLiteral("<r v='秩序册' content='1' pT='A4'>"
                                     "<t v='竞赛规程'><p v='甲' s='RCunit'/><p v='乙' s='标题1'/><p v='丙' s='没有'/>"
                                     "<p v='单位|领队' s='DTleader'/><NP/><p v='丁' s='1'/></t>"
                                     "<t v='竞赛日程'><p v='戊'/></t></r>")),
              0)
        << reason.toStdString();
    const QDomDocument doc = document();
    // The contents: the page of each chapter and of each heading of a chapter's own is a PAGEREF
    // field to a bookmark on its title, after a dotted tab at the right margin (A4 less 2.5 and
    // 2 cm).
    QStringList fields, bookmarks;
    for (const QDomElement &i : wordElements(doc, QStringLiteral("instrText")))
        fields << i.text();
    for (const QDomElement &b : wordElements(doc, QStringLiteral("bookmarkStart")))
        bookmarks << wordText(b.parentNode()) + QLatin1Char('=') + b.attributeNS(DocxNs::W, QStringLiteral("name"));
    // Two chapters and one heading give three entries. The paragraph styled 标题1 is not listed,
    // because its style id is biaoti1 and not 1.
    EXPECT_EQ(fields, (QStringList{QStringLiteral(" PAGEREF _MeetChapter0001 \\h "), QStringLiteral(" PAGEREF _MeetChapter0002 \\h "),
                                   QStringLiteral(" PAGEREF _MeetChapter0003 \\h ")}));
    // Each bookmark is paired with the text of the paragraph around it, so a correct set of names
    // on the wrong titles would still fail. The numbers run on through chapters and headings
    // alike.
    EXPECT_EQ(bookmarks, (QStringList{QStringLiteral("竞赛规程=_MeetChapter0001"), QStringLiteral("丁=_MeetChapter0002"),
                                      QStringLiteral("竞赛日程=_MeetChapter0003")}));
    const QDomElement tab = wordElements(wordElements(doc, QStringLiteral("tabs")).value(0), QStringLiteral("tab")).value(0);
    // 11906 for the paper less 1417 on the left and 1134 on the right leaves 9355.
    EXPECT_EQ(tab.attributeNS(DocxNs::W, QStringLiteral("pos")), QStringLiteral("9355"));
    EXPECT_EQ(tab.attributeNS(DocxNs::W, QStringLiteral("leader")), QStringLiteral("dot"));
    // The page numbers are known only once Word has laid out the text, so the settings ask it to
    // update the fields when the document is opened.
    EXPECT_TRUE(part(QStringLiteral("word/settings.xml")).contains("<w:updateFields w:val=\"true\"/>"));
    QStringList styles, texts, breaksBefore;
    for (const QDomElement &p : wordElements(doc, QStringLiteral("p"))) {
        styles.append(wordAttr(p, QStringLiteral("pStyle")));
        texts.append(wordText(p));
        breaksBefore.append(wordElements(p, QStringLiteral("pageBreakBefore")).isEmpty() ? QString() : QStringLiteral("B"));
    }
    // The field code shows up in the text of each contents line. "|" in a paragraph becomes a tab,
    // and the NP paragraph reads as a single line break.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("目  录"), QStringLiteral("竞赛规程\t PAGEREF _MeetChapter0001 \\h "),
                                  QStringLiteral("丁\t PAGEREF _MeetChapter0002 \\h "),
                                  QStringLiteral("竞赛日程\t PAGEREF _MeetChapter0003 \\h "), QStringLiteral("竞赛规程"), QStringLiteral("甲"),
                                  QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("单位\t领队"), QStringLiteral("\n"),
                                  QStringLiteral("丁"), QStringLiteral("竞赛日程"), QStringLiteral("戊")}));
    // The unknown style 没有 leaves its paragraph without a pStyle instead of failing the
    // conversion.
    EXPECT_EQ(styles, (QStringList{QStringLiteral("TOCHeading"), QStringLiteral("TOC1"), QStringLiteral("TOC1"), QStringLiteral("TOC1"),
                                   QStringLiteral("1"), QStringLiteral("RCunit"), QStringLiteral("biaoti1"), QString(),
                                   QStringLiteral("DTleader"), QString(), QStringLiteral("1"), QStringLiteral("1"), QString()}));
    // Each chapter starts a page; the page break of NP is a page break.
    EXPECT_EQ(breaksBefore[4], QStringLiteral("B"));
    EXPECT_EQ(breaksBefore[11], QStringLiteral("B"));
    EXPECT_EQ(wordAttr(wordElements(doc, QStringLiteral("p"))[9], QStringLiteral("br"), QStringLiteral("type")), QStringLiteral("page"));
}

TEST_F(ConverterTest, ANameWithMarkAndXmlCharactersReadsAsTyped)
{
    // The name mixes characters special to XML, characters special to the cell markup, and one
    // outside the Basic Multilingual Plane, which QString stores as two code units.
    const QString name = QStringLiteral("O'Neil <A&B> |$ 𠮷");
    const QString leading = QStringLiteral("@#/队");
    // The markup comes from MarkupWriter here, so this test covers the round trip of writer and
    // converter; convert() with a ready-made string would leave out the writer's escaping.
    QFile file(path(QStringLiteral("w.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    MarkupWriter w(file);
    w.beginDocument({{QStringLiteral("v"), QStringLiteral("秩序册")}, {QStringLiteral("pH"), name}});
    w.beginChapter(name);
    w.paragraph(name, QStringLiteral("DTname"));
    w.begin(QStringLiteral("tt"));
    w.columnWidths({3, 3});
    w.row({name, leading});
    w.end();
    // The two end() calls close the table and the chapter, which leaves the document element for
    // finish(). The file must be finished before the converter opens it by name.
    w.end();
    ASSERT_TRUE(w.finish());
    ASSERT_EQ(runDocConverter({file.fileName(), templatePath(), path(QStringLiteral("out.docx.DAT"))}, &reason), 0)
        << reason.toStdString();
    // "|" and "$" come back as their full-width forms, since the plain ones would split a cell or
    // break a line. The XML characters return as typed.
    const QString shown = QStringLiteral("O'Neil <A&B> ｜＄ 𠮷");
    const QDomDocument doc = document();
    const QList<QDomElement> paragraphs = wordElements(doc, QStringLiteral("p"));
    EXPECT_EQ(wordText(paragraphs[0]), shown);
    EXPECT_EQ(wordText(paragraphs[1]), shown);
    const QList<QDomElement> cells = wordElements(doc, QStringLiteral("tc"));
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(wordText(cells[0]), shown);
    // Only the "@" at the start is widened; once it no longer reads as a mark, the "#/" behind it
    // can stay as it is.
    EXPECT_EQ(wordText(cells[1]), QStringLiteral("＠#/队"));
    // No merge and no bold anywhere shows that nothing in either name was taken for a mark.
    EXPECT_TRUE(wordElements(doc, QStringLiteral("vMerge")).isEmpty());
    EXPECT_TRUE(wordElements(doc, QStringLiteral("b")).isEmpty());
    EXPECT_TRUE(QString::fromUtf8(part(QStringLiteral("word/meetheader.xml"))).contains(QStringLiteral("&lt;A&amp;B&gt;")));
}

TEST_F(ConverterTest, SpreadsheetCellsAreTypedAsNumbersAndTexts)
{
    // A spreadsheet has its own markup: w holds the widths, t the column types with s for text and
    // d for number, H the header and L a row of data.
    ASSERT_EQ(convert(QStringLiteral("<r pT='A4' pM='2,2,2.5,2,1.2,1.2' or='0'>"
                                     "<hf>市运会 A&amp;B</hf><M>男子100米 成绩</M><w>3|2|2</w><t>s|d|d</t>"
                                     "<H>姓名|成绩|名次</H><L>张三|12.5|1</L><L>李四|DNF|</L><L>007|0.80|2</L></r>"),
                      QStringLiteral("out.xlsx.DAT")),
              0)
        << reason.toStdString();
    const QString out = QStringLiteral("out.xlsx.DAT");
    QDomDocument sheet;
    // Parsed without namespace processing, unlike the Word parts, because the cells are looked up
    // by their plain tag name "c".
    ASSERT_TRUE(sheet.setContent(part(QStringLiteral("xl/worksheets/sheet1.xml"), out)));
    QHash<QString, QDomElement> cells;
    const QDomNodeList list = sheet.elementsByTagName(QStringLiteral("c"));
    for (int i = 0; i < list.size(); ++i)
        cells.insert(list.at(i).toElement().attribute(QStringLiteral("r")), list.at(i).toElement());
    // Row 1 the title, row 2 the header, then the data.
    struct Case {
        // An empty type means the t attribute is absent, which is how a number is stored; "s"
        // marks an index into the shared strings. DNF becomes text although its column is numeric,
        // and 007 stays text because its column says so.
        QString ref, type, value;
    } cases[] = {
        {QStringLiteral("B3"), QString(), QStringLiteral("12.5")},
        {QStringLiteral("C3"), QString(), QStringLiteral("1")},
        {QStringLiteral("A3"), QStringLiteral("s"), QString()},
        {QStringLiteral("B4"), QStringLiteral("s"), QString()},
        {QStringLiteral("A5"), QStringLiteral("s"), QString()},
        {QStringLiteral("B5"), QString(), QStringLiteral("0.8")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ref.toStdString());
        ASSERT_TRUE(cells.contains(c.ref));
        EXPECT_EQ(cells[c.ref].attribute(QStringLiteral("t")), c.type);
        // For a text the v element holds only an index, so its value is left empty here and the
        // words are looked for in the shared strings further down.
        if (!c.value.isEmpty())
            EXPECT_EQ(cells[c.ref].firstChildElement(QStringLiteral("v")).text(), c.value);
    }
    // The empty third cell of 李四 may be left out or written as a bare cell, but it must not hold a
    // value such as 0.
    EXPECT_FALSE(cells.contains(QStringLiteral("C4")) && cells[QStringLiteral("C4")].hasChildNodes());
    const QString sheetXml = QString::fromUtf8(part(QStringLiteral("xl/worksheets/sheet1.xml"), out));
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("<mergeCell ref=\"A1:C1\"/>")));
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("orientation=\"landscape\"")));
    // One page wide, as many pages tall as the rows need.
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("<pageSetUpPr fitToPage=\"1\"/>")));
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("fitToHeight=\"0\"")));
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("paperSize=\"9\"")));
    // In a sheet header "&" starts a code, and "&L" opens the left section. A real ampersand must
    // therefore be doubled, and both are then escaped for XML: "A&B" becomes "A&amp;&amp;B".
    EXPECT_TRUE(sheetXml.contains(QStringLiteral("&amp;L市运会 A&amp;&amp;B")));
    // This defined name is what makes a spreadsheet program repeat the header row on each printed
    // page.
    EXPECT_TRUE(part(QStringLiteral("xl/workbook.xml"), out).contains("_xlnm.Print_Titles"));
    const QString strings = QString::fromUtf8(part(QStringLiteral("xl/sharedStrings.xml"), out));
    EXPECT_TRUE(strings.contains(QStringLiteral("007")));
    EXPECT_TRUE(strings.contains(QStringLiteral("DNF")));
}

TEST_F(ConverterTest, BadInputEndsWithACodeAndAReasonAndNoOutput)
{
    // Only a part of the reason is compared, enough to show that it names the offending element,
    // value or line without fixing its full wording.
    struct Case {
        const char *name;
        QString body;
        int code;
        QString reasonPart;
    } cases[] = {
        {"unescaped ampersand", QStringLiteral("<r v='x'><p v='A&B'/></r>"), DocConvBadMarkup, QStringLiteral("line 1")},
        {"unknown element", QStringLiteral("<r v='x'><script/></r>"), DocConvBadMarkup, QStringLiteral("<script>")},
        {"two roots", QStringLiteral("<r v='x'/><r v='y'/>"), DocConvBadMarkup, QStringLiteral("line")},
        {"wrong root", QStringLiteral("<doc v='x'/>"), DocConvBadMarkup, QStringLiteral("<doc>")},
        {"entity declaration", QStringLiteral("<!DOCTYPE r [<!ENTITY e 'x'>]><r v='&e;'/>"), DocConvBadMarkup, QStringLiteral("line")},
        {"row too wide", QStringLiteral("<r v='x'><tt><cw>1|1</cw><L>a|b|c</L></tt></r>"), DocConvBadMarkup,
         QStringLiteral("3 cells")},
        {"widths not numbers", QStringLiteral("<r v='x'><tt><cw>1|a</cw></tt></r>"), DocConvBadMarkup, QStringLiteral("widths")},
        {"unknown paper", QStringLiteral("<r v='x' pT='A9'/>"), DocConvBadMarkup, QStringLiteral("A9")},
        {"five margins", QStringLiteral("<r v='x' pM='1,1,1,1,1'/>"), DocConvBadMarkup, QStringLiteral("margins")},
        {"sheet columns differ", QStringLiteral("<r or='1'><w>1|2</w><t>s</t><H>a|b</H></r>"), DocConvBadMarkup,
         QStringLiteral("number of columns")},
        {"sheet order", QStringLiteral("<r or='1'><L>a</L><w>1</w><t>s</t></r>"), DocConvBadMarkup, QStringLiteral("<w>")},
        {"legend of five items", QStringLiteral("<r v='成绩册'><t v='成绩公告'><g><cw>1|1|1|1|1</cw><te>a|b|c|d|e</te></g></t></r>"),
         DocConvBadMarkup, QStringLiteral("four items")},
        {"section paper", QStringLiteral("<r v='成绩记录表'><NP pT='A9' pO='0'/></r>"), DocConvBadMarkup, QStringLiteral("A9")},
        {"table in a section", QStringLiteral("<r v='成绩记录表'><NP pT='B5'><tt/></NP></r>"), DocConvBadMarkup,
         QStringLiteral("<tt>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a reason left by the case before cannot satisfy the check
        // when the converter gives none.
        reason.clear();
        EXPECT_EQ(convert(c.body), c.code);
        EXPECT_TRUE(reason.contains(c.reasonPart)) << reason.toStdString();
        // One output path serves every case, so a failed conversion must not leave even a partial
        // file behind.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.docx.DAT"))));
    }
    EXPECT_EQ(runDocConverter({QStringLiteral("a"), QStringLiteral("b")}, &reason), DocConvUsage);
    // Three arguments are still a usage error when the output is called c.docx; the runs that
    // succeed name theirs out.docx.DAT. The code is not the one for bad markup, although no markup
    // was prepared under the name "a".
    EXPECT_EQ(runDocConverter({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c.docx")}, &reason), DocConvUsage);
    // The template is removed last because every conversion above needs it. The markup here is
    // valid, so the code can only come from the template.
    QFile::remove(templatePath());
    EXPECT_EQ(convert(QStringLiteral("<r v='x'/>")), DocConvBadTemplate);
}

TEST(MarkupPrologs, BothFormsAndTheCodePageNames)
{
    QString error;
    // Quotes of either kind, trailing blanks and line ends, and lower-case names are all accepted.
    // The bytes are GB18030 each time, which also covers texts labelled GB2312 or GBK, as those
    // are its subsets.
    for (const char *prolog : {"<?xml version='1.0' encoding='GB2312' ?>", "<?xml version=\"1.0\" encoding=\"GB2312\" ?> \r\n",
                               "<?xml version='1.0' encoding='GB18030' ?>\r\n", "<?xml version='1.0' encoding='gbk' ?>"}) {
        const auto root = parseMarkup(QByteArray(prolog) + toGb18030(QStringLiteral("<r v='秩序册'>\r\n<p v='甲'/>\r\n</r>\r\n")), &error);
        ASSERT_TRUE(root) << prolog << error.toStdString();
        EXPECT_EQ(root->attr(QStringLiteral("v")), QStringLiteral("秩序册"));
        ASSERT_EQ(root->children.size(), 1);
        // The line ends between the elements must not turn up as text of the root.
        EXPECT_TRUE(root->text.isEmpty());
    }
    // A prolog naming UTF-8 is refused, and so is markup without a prolog: the encoding has to be
    // stated and has to be one of the GB family.
    EXPECT_FALSE(parseMarkup("<?xml version='1.0' encoding='UTF-8' ?><r/>", &error));
    EXPECT_FALSE(parseMarkup("<r/>", &error));
}

TEST(MarkupCells, MarksAreTakenApart)
{
    // The marks are peeled off from the left: "#" with text after it starts a merge to the right,
    // "/@75" sets the scale and "/+" makes the cell a note. What remains is the text, with "$" as
    // its line break.
    const MarkCell note = parseMarkCell(QStringLiteral("#/@75/+备注：$第二行"));
    EXPECT_EQ(note.merge, MarkCell::Merge::RightStart);
    EXPECT_EQ(note.shrinkPercent, 75);
    EXPECT_TRUE(note.note);
    EXPECT_EQ(note.plain(), QStringLiteral("备注：\n第二行"));
    EXPECT_EQ(parseMarkCell(QStringLiteral("@")).merge, MarkCell::Merge::DownJoin);
    EXPECT_EQ(parseMarkCell(QStringLiteral("#")).merge, MarkCell::Merge::RightJoin);
    const QList<MarkRun> runs = parseMarkRuns(QStringLiteral("/$甲$/乙/$丙$/"));
    ASSERT_EQ(runs.size(), 3);
    EXPECT_TRUE(runs[0].bold);
    EXPECT_FALSE(runs[1].bold);
    EXPECT_TRUE(runs[2].bold);
    // An empty row still has one empty cell, as splitting an empty text gives one piece and not
    // none.
    EXPECT_EQ(parseMarkRow(QString()).size(), 1);
}

TEST_F(ConverterTest, TheProgramTakesPathsWithBlanksAndDollars)
{
    // A blank would split an argument and "$1" would be replaced if the paths ever passed through
    // a shell or a pattern; here they must reach the program untouched.
    const QString folder = path(QStringLiteral("a $1 b"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString markup = folder + QStringLiteral("/m $x.xml");
    QFile f(markup);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version='1.0' encoding='GB2312' ?><r v='x'><p v='a'/></r>");
    // Closing flushes the buffered text; without it the other process could read an empty file.
    f.close();
    // An empty result is the good outcome: a string with content would be the complaint.
    EXPECT_EQ(checkConverterProgram(QStringLiteral(MEET_CONVERTER_EXE)), QString());
    QProcess p;
    p.start(QStringLiteral(MEET_CONVERTER_EXE), {markup, templatePath(), folder + QStringLiteral("/o $.docx.DAT")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/o $.docx.DAT")));

    p.start(QStringLiteral(MEET_CONVERTER_EXE), {markup + QStringLiteral(".none"), templatePath(), folder + QStringLiteral("/p.DAT")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // A markup file that does not exist gives the same code as markup that cannot be parsed, and
    // the process hands it on as its exit code, with the reason on standard error.
    EXPECT_EQ(p.exitCode(), DocConvBadMarkup);
    EXPECT_FALSE(p.readAllStandardError().isEmpty());
}

namespace {

// Stands in for the bridge's message display and collects what would be shown, so the test neither
// waits for a user nor loses the text. The entries serve as the failure output and must be empty
// after a good run.
class SilentBridgeMessages : public BridgeMessages {
public:
    void show(int entry, const QString &params, bool) override { shown.append(QString::number(entry) + QLatin1Char(' ') + params); }
    QStringList shown;
};

} // namespace

TEST(GridDocument, AGridBecomesAOneChapterDocumentThroughTheRealConverter)
{
    TempAppFolder folder;
    AppContext ctx = folder.context();
    ctx.CurGameName = QStringLiteral("市运会");
    QString error;
    // The bridge works from the application folder, so the template has to be in place there
    // before the document is made.
    ASSERT_TRUE(writeDefaultTemplate(folder.file(QStringLiteral("DAT/J000.DAT")), &error));
    SilentBridgeMessages messages;
    QStringList opened;
    BridgeHooks hooks;
    // Records the path in place of opening the document, and returns true to report success. The
    // list is captured by reference, so it has to outlive the bridge.
    hooks.open = [&opened](const QString &path) {
        opened.append(path);
        return true;
    };
    DocBridge bridge(ctx, messages, hooks);
    bridge.setConverterPath(QStringLiteral(MEET_CONVERTER_EXE));
    GridModel grid;
    grid.setCols(3);
    grid.setRows(3);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    const QStringList texts = {QStringLiteral("组别"), QStringLiteral("号码"), QStringLiteral("姓名"),
                               QStringLiteral("甲组"), QStringLiteral("101"), QStringLiteral("张三"),
                               QStringLiteral("甲组"), QStringLiteral("102"), QStringLiteral("李'四<&>")};
    // The texts are listed row by row: index 5 lands in row 1, column 2, which is 张三.
    for (int i = 0; i < texts.size(); ++i)
        grid.setText(i / 3, i % 3, texts[i]);
    // The width is not converted one to one: 1280 twips would be about 2.26 cm, but the document
    // gets 2.04 cm, the 2.035 noted at the end after rounding.
    for (int c = 0; c < 3; ++c)
        grid.setColWidth(c, 1280);
    for (int r = 1; r < 3; ++r)
        grid.setRowHeight(r, 300);
    const QString target = ctx.OutPath + QStringLiteral("/运动员号码表.Docx");
    ASSERT_TRUE(MakeJxtjDocx(ctx, bridge, QStringLiteral("运动员号码表"), target, grid, 0, false, 1)) << messages.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
    // Opened exactly once, and under the final target name, not under that of an intermediate
    // file.
    EXPECT_EQ(opened, QStringList{target});
    const std::optional<ZipParts> parts = ZipParts::read(target, &error);
    ASSERT_TRUE(parts) << error.toStdString();
    QDomDocument doc;
    // The true turns on namespace processing, which the lookups by the w namespace depend on.
    ASSERT_TRUE(doc.setContent(parts->part(QStringLiteral("word/document.xml")), true));
    const QList<QDomElement> rows = wordElements(doc, QStringLiteral("tr"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(wordText(wordElements(doc, QStringLiteral("p")).value(0)), QStringLiteral("运动员号码表"));
    // The grid only repeats 甲组 in its first column; the merge marks come from the export, which
    // joins equal neighbours below each other.
    EXPECT_EQ(wordAttr(wordElements(rows[1], QStringLiteral("tc"))[0], QStringLiteral("vMerge")), QStringLiteral("restart"));
    EXPECT_EQ(wordElements(wordElements(rows[2], QStringLiteral("tc"))[0], QStringLiteral("vMerge")).size(), 1);
    EXPECT_EQ(wordText(wordElements(rows[2], QStringLiteral("tc"))[2]), QStringLiteral("李'四<&>"));
    // 1280 twips: 2 + 0.035 cm.
    EXPECT_EQ(wordAttr(doc, QStringLiteral("gridCol"), QStringLiteral("w")), QString::number(cmToTwips(2.04)));
}
