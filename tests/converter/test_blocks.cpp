#include "convertertest.h"

namespace {

// The cells of a row as "span:text" (a joined cell of a vertical merge as "^").
QStringList blockCellsOf(const QDomElement &row)
{
    QStringList out;
    for (const QDomElement &tc : wordElements(row, QStringLiteral("tc"))) {
        const QDomElement vm = wordElements(tc, QStringLiteral("vMerge")).value(0);
        if (!vm.isNull() && !vm.hasAttributeNS(DocxNs::W, QStringLiteral("val"))) {
            out.append(QStringLiteral("^"));
            continue;
        }
        const QString span = wordAttr(tc, QStringLiteral("gridSpan"));
        out.append((span.isEmpty() ? QStringLiteral("1") : span) + QLatin1Char(':') + wordText(tc));
    }
    return out;
}

} // namespace

TEST_F(ConverterTest, AnnouncementBlocksMergeTitleHeaderFooterAndLegend)
{
    const QString heat1 = QStringLiteral("<g><cw>1|1|2|2|1.5|1.5|1.5|1.5</cw><ca>^|^|-|-|^|^|^|^</ca>"
                                         "<tT rmc='3' rh='.8'>男子十项全能|第1组|2026-05-01 9:00</tT>"
                                         "<tH LCB='4' HM='1'>名次|号码|姓名|单位||成绩||备注</tH>"
                                         "<L>1|101|张三|一中|100米|11.20|812|达</L>"
                                         "<L>||||跳远|6.80|766|</L>"
                                         "<L>2|102|李四|二中|100米|11.50|750|</L>"
                                         "<L>||||跳远|6.50|700|</L>"
                                         "<tb lmc='3'>裁判长：王五|记录员：赵六</tb>"
                                         "<te>达：达到等级标准|破：破纪录</te></g>");
    const QString heat2 = QStringLiteral("<g><cw>1|2|2|2</cw><tT rmc='2'>女子100米|第2组</tT>"
                                         "<tH>名次|姓名|单位|成绩</tH><L>1|王芳|三中|12.80</L></g>");
    ASSERT_EQ(convert(QStringLiteral("<r v='成绩册' pT='A4'><t v='成绩公告'>") + heat1 + heat2 + QStringLiteral("</t></r>")), 0)
        << reason.toStdString();
    const QDomDocument doc = document();
    const QList<QDomElement> tables = wordElements(doc, QStringLiteral("tbl"));
    ASSERT_EQ(tables.size(), 2);

    const QList<QDomElement> rows = wordElements(tables[0], QStringLiteral("tr"));
    ASSERT_EQ(rows.size(), 8);
    const QStringList expected[] = {
        // rmc: the last cell takes three columns, the other two share five.
        {QStringLiteral("3:男子十项全能"), QStringLiteral("2:第1组"), QStringLiteral("3:2026-05-01 9:00")},
        // HM: the empty header cells join the next filled one on their right.
        {QStringLiteral("1:名次"), QStringLiteral("1:号码"), QStringLiteral("1:姓名"), QStringLiteral("1:单位"),
         QStringLiteral("2:成绩"), QStringLiteral("2:备注")},
        {QStringLiteral("1:1"), QStringLiteral("1:101"), QStringLiteral("1:张三"), QStringLiteral("1:一中"),
         QStringLiteral("1:100米"), QStringLiteral("1:11.20"), QStringLiteral("1:812"), QStringLiteral("1:达")},
        // LCB: the athlete's four columns stand over the line of points below.
        {QStringLiteral("^"), QStringLiteral("^"), QStringLiteral("^"), QStringLiteral("^"), QStringLiteral("1:跳远"),
         QStringLiteral("1:6.80"), QStringLiteral("1:766"), QStringLiteral("1:")},
        {QStringLiteral("1:2"), QStringLiteral("1:102"), QStringLiteral("1:李四"), QStringLiteral("1:二中"),
         QStringLiteral("1:100米"), QStringLiteral("1:11.50"), QStringLiteral("1:750"), QStringLiteral("1:")},
        {QStringLiteral("^"), QStringLiteral("^"), QStringLiteral("^"), QStringLiteral("^"), QStringLiteral("1:跳远"),
         QStringLiteral("1:6.50"), QStringLiteral("1:700"), QStringLiteral("1:")},
        // lmc: the first cell takes three columns, the rest share five.
        {QStringLiteral("3:裁判长：王五"), QStringLiteral("5:记录员：赵六")},
        {QStringLiteral("4:达：达到等级标准"), QStringLiteral("4:破：破纪录")},
    };
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blockCellsOf(rows[i]), expected[i]);
        // A block never breaks inside a row, nor between its rows.
        EXPECT_EQ(wordElements(rows[i], QStringLiteral("cantSplit")).size(), 1);
        for (const QDomElement &p : wordElements(rows[i], QStringLiteral("p")))
            EXPECT_EQ(wordElements(p, QStringLiteral("keepNext")).size(), 1);
    }
    EXPECT_EQ(wordAttr(rows[0], QStringLiteral("trHeight")), QStringLiteral("454"));
    EXPECT_EQ(wordAttr(wordElements(rows[2], QStringLiteral("tc"))[0], QStringLiteral("vMerge")), QStringLiteral("restart"));
    EXPECT_EQ(wordAttr(wordElements(rows[2], QStringLiteral("tc"))[2], QStringLiteral("jc")), QStringLiteral("left"));
    EXPECT_EQ(wordAttr(wordElements(rows[1], QStringLiteral("tc"))[2], QStringLiteral("jc")), QStringLiteral("center"));

    // The second heat is a table of its own; with one cell before it, rmc's cell keeps two columns.
    const QList<QDomElement> rows2 = wordElements(tables[1], QStringLiteral("tr"));
    ASSERT_EQ(rows2.size(), 3);
    EXPECT_EQ(blockCellsOf(rows2[0]), (QStringList{QStringLiteral("2:女子100米"), QStringLiteral("2:第2组")}));
    // What follows a block is not held to it.
    const QDomElement after = tables[1].nextSiblingElement();
    EXPECT_EQ(after.localName(), QStringLiteral("p"));
    EXPECT_TRUE(wordElements(after, QStringLiteral("keepNext")).isEmpty());
}

// A title or footer row of a block without rmc or lmc: each cell as wide as its text asks, the
// event name over the narrow place and order columns rather than one character a line.
TEST_F(ConverterTest, AnAnnouncementsTitleAndStandardCellsTakeTheWidthTheirTextsAsk)
{
    ASSERT_EQ(convert(QStringLiteral("<r v='成绩册' pT='A4'><t v='成绩公告'><g>"
                                     "<cw>0.88|0.88|1.2|3.8|3.2|2.45|1.2|2.89</cw><ca>^|^|^|-|-|+|^|^</ca>"
                                     "<tT>甲组 男子 100米 决赛||市体育中心|5月1日</tT>"
                                     "<tH>名次|道序|号码|姓  名|单  位|成绩|录取|备注</tH><L>1|4|101|张三|一中|11.20|Q|</L>"
                                     "<tb>录取标准：每小组按名次录取前3名(Q)，再按成绩递补2名(q)|风速：+1.2m/s</tb>"
                                     "</g></t></r>")),
              0)
        << reason.toStdString();
    const QList<QDomElement> rows = wordElements(document(), QStringLiteral("tr"));
    ASSERT_EQ(rows.size(), 4);
    const auto widths = [](const QDomElement &row) {
        QList<int> out;
        for (const QDomElement &tc : wordElements(row, QStringLiteral("tc")))
            out.append(wordAttr(tc, QStringLiteral("tcW"), QStringLiteral("w")).toInt());
        return out;
    };
    const QList<int> title = widths(rows[0]);
    ASSERT_EQ(title.size(), 4);
    // 11 ideographs' worth of title in at least 5 cm, the widest cell of the row.
    EXPECT_GE(title[0], 2835) << blockCellsOf(rows[0]).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(*std::max_element(title.cbegin(), title.cend()), title[0]);
    const QList<int> footer = widths(rows[3]);
    ASSERT_EQ(footer.size(), 2);
    EXPECT_GT(footer[0], 2 * footer[1]);
}

// A record sheet's block: its thin lines (the meet's name, the records) set their text small
// enough to stay whole in 0.36 cm; a footer without lmc (the signatures) shares the block's
// width, so that one cell spans it.
TEST_F(ConverterTest, ThinBlockLinesKeepTheirTextAndAFooterWithoutLmcSpansTheBlock)
{
    ASSERT_EQ(convert(QStringLiteral("<r v='成绩记录表'><NP pT='A4' pO='1' pM='1,1,2,2,0.6,0.6'><g><cw>1|2|2|3</cw><ca>^|^|^|^</ca>"
                                     "<tT rmc='2' rh='0.36'>某某运动会|径赛检录、成绩记录表</tT>"
                                     "<tH rh='0.75'>道序|单位|号码|姓名</tH>"
                                     "<tb rh='0.85'>检录员：   记录员：</tb>"
                                     "<tb rh='0.85'>起点：|终点：</tb>"
                                     "<tb lmc='3' rh='0.36'>系统|省纪录:10.20</tb></g></NP></r>")),
              0)
        << reason.toStdString();
    const QList<QDomElement> rows = wordElements(document(), QStringLiteral("tr"));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(blockCellsOf(rows[2]), QStringList{QStringLiteral("4:检录员：   记录员：")});
    EXPECT_EQ(blockCellsOf(rows[3]), (QStringList{QStringLiteral("2:起点："), QStringLiteral("2:终点：")}));
    EXPECT_EQ(blockCellsOf(rows[4]), (QStringList{QStringLiteral("3:系统"), QStringLiteral("1:省纪录:10.20")}));
    // 6.5 pt in the thin lines; the body's own size (none given) in the others.
    for (const int thin : {0, 4})
        EXPECT_EQ(wordAttr(rows[thin], QStringLiteral("sz")), QStringLiteral("13")) << thin;
    for (const int plain : {1, 2})
        EXPECT_EQ(wordAttr(rows[plain], QStringLiteral("sz")), QString()) << plain;
}

TEST_F(ConverterTest, ASectionOfItsOwnPaperStandsBetweenPagesOfTheDocumentsPaper)
{
    ASSERT_EQ(convert(QStringLiteral("<r v='成绩记录表' pT='A4' pM='2,2,2.5,2,1.2,1.2' pH='市运会'>"
                                     "<t v='前'><p v='甲'/></t>"
                                     "<NP pT='B5' pO='0' pM='1,1,1.5,1.5,0.8,0.8'>"
                                     "<g><cw>2|2</cw><tH>a|b</tH><L>1|2</L></g><p v='-'/>"
                                     "<g><cw>2|2</cw><tH>a|b</tH><L>3|4</L></g></NP>"
                                     "<NP pO='1'><g><cw>2|2</cw><L>5|6</L></g></NP>"
                                     "<t v='后'><p v='乙'/></t></r>")),
              0)
        << reason.toStdString();
    const QDomDocument doc = document();
    struct Page {
        QString w, h, orient, top;
    };
    QList<Page> pages;
    for (const QDomElement &s : wordElements(doc, QStringLiteral("sectPr")))
        pages.append({wordAttr(s, QStringLiteral("pgSz"), QStringLiteral("w")), wordAttr(s, QStringLiteral("pgSz"), QStringLiteral("h")),
                      wordAttr(s, QStringLiteral("pgSz"), QStringLiteral("orient")), wordAttr(s, QStringLiteral("pgMar"), QStringLiteral("top"))});
    // A4 portrait, B5 landscape, a portrait section on the document's paper, A4 again.
    ASSERT_EQ(pages.size(), 4);
    EXPECT_EQ(pages[0].w, QStringLiteral("11906"));
    EXPECT_EQ(pages[0].orient, QString());
    EXPECT_EQ(pages[1].w, QStringLiteral("14570"));
    EXPECT_EQ(pages[1].h, QStringLiteral("10318"));
    EXPECT_EQ(pages[1].orient, QStringLiteral("landscape"));
    EXPECT_EQ(pages[1].top, QStringLiteral("567"));
    EXPECT_EQ(pages[2].w, QStringLiteral("11906"));
    EXPECT_EQ(pages[2].orient, QString());
    EXPECT_EQ(pages[2].top, QStringLiteral("1134"));
    EXPECT_EQ(pages[3].h, QStringLiteral("16838"));
    // Every section keeps the meet's header and the page numbers.
    for (const QDomElement &s : wordElements(doc, QStringLiteral("sectPr")))
        EXPECT_EQ(wordElements(s, QStringLiteral("headerReference")).size(), 1);
    // The two blocks of the B5 section lie between the first two section ends; the chapter
    // after the sections starts its page by the section break alone.
    const QDomElement body = wordElements(doc, QStringLiteral("body"))[0];
    QStringList order;
    for (QDomElement e = body.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.localName() == QStringLiteral("tbl"))
            order.append(QStringLiteral("T"));
        else if (!wordElements(e, QStringLiteral("sectPr")).isEmpty() || e.localName() == QStringLiteral("sectPr"))
            order.append(QStringLiteral("S"));
        else if (!wordElements(e, QStringLiteral("pageBreakBefore")).isEmpty())
            order.append(QStringLiteral("B"));
    }
    EXPECT_EQ(order.join(QString()), QStringLiteral("STTSTSS"));
}
