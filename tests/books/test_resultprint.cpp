// The result announcements on the print preview, read from the laid-out pages of the small
// result-entry meet: the kinds of heat and what their columns show, titles with and without the
// unit's order number, the row options, copies with their gaps and page breaks, the legends,
// the sizes of long teams and names, a ten-heat printout as PDF and PNG, and the two windows
// that print through the books' hook.
#include "books/resultprint.h"

#include "books/ui/bookswindows.h"
#include "books/ui/resulttablehook.h"
#include "core/codepage.h"
#include "documents/vsprint.h"
#include "platform/printrender.h"
#include "results/resultentry.h"
#include "results/ui/frmcjlr.h"
#include "results/ui/frmsqtszr.h"
#include "results/ui/resultswindows.h"
#include "support/msgboxhook.h"
#include "support/officepdf.h"
#include "bookexportmeettest.h"
#include "results/shownheat.h"

#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace {

// Where the ten columns of an announcement table start, from the left margin.
const QList<double> kColumnStarts = {0, 550, 1100, 2300, 3200, 4400, 5800, 6400, 7000, 7760};

// Text operations of the body of a page (not the running header and footer).
QList<const PrintOp *> bodyTexts(const PrintDoc &doc, int page)
{
    // The limits at the two margins, eased by one twip for rounding, leave out the running header
    // and footer. The pointers lead into the document's own pages, so use them before it is laid
    // out again.
    QList<const PrintOp *> ops;
    for (const PrintOp &op : doc.pages().at(page).ops)
        if (op.kind == PrintOp::Text && op.rect.top() >= doc.MarginTop - 1
            && op.rect.bottom() <= doc.PageHeight() - doc.MarginBottom + 1)
            ops << &op;
    return ops;
}

// Takes the left margin and the 30 twips of cell padding off the text's left edge and looks for a
// column start within one twip. With the margin taken off, a text at 1130 gives column 2 (1100 +
// 30), and one at 1540 gives -1.
int announcementColumn(const PrintDoc &doc, const PrintOp &op)
{
    for (int c = 0; c < kColumnStarts.size(); ++c)
        if (std::abs(op.rect.left() - 30 - doc.MarginLeft - kColumnStarts.at(c)) < 1)
            return c;
    return -1;
}

// Each line of a page as text: a row of an announcement table as its ten cells joined by "|";
// a line of one text (a title, a one-item legend) as that text; any other line (a legend) as
// its texts joined by " / ".
QStringList pageLines(const PrintDoc &doc, int page)
{
    // Rows are 300 twips apart or more; the texts of one row share its middle, give or take a
    // text too tall to be centred.
    QList<const PrintOp *> texts = bodyTexts(doc, page);
    // The order in which texts were drawn need not follow the page from top to bottom, so they are
    // sorted by their middles before they are cut into lines.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const PrintOp *a, const PrintOp *b) { return a->rect.center().y() < b->rect.center().y(); });
    QList<QList<const PrintOp *>> lines;
    for (const PrintOp *op : texts) {
        // The distance is measured from the first text of the line, not from the one before, so
        // small offsets cannot add up and join two rows. The limit of 100 twips stays well under
        // the 300 between rows.
        if (lines.isEmpty() || op->rect.center().y() - lines.last().first()->rect.center().y() > 100)
            lines.append(QList<const PrintOp *>());
        lines.last().append(op);
    }
    QStringList out;
    for (QList<const PrintOp *> &ops : lines) {
        std::sort(ops.begin(), ops.end(), [](const PrintOp *a, const PrintOp *b) { return a->rect.left() < b->rect.left(); });
        // A legend has six columns of 1510 twips, and of their starts only the first, 0, is also a
        // table column. A legend of two or more items therefore fails the test for every text, and
        // a line of one text is never taken for a table row.
        const bool table = ops.size() > 1 && std::all_of(ops.begin(), ops.end(), [&doc](const PrintOp *op) {
            return announcementColumn(doc, *op) >= 0;
        });
        if (table) {
            // All ten cells start empty, so a column without text still shows between its bars, as
            // in "6.20||||", and the columns after it keep their places.
            QStringList cells(kColumnStarts.size());
            for (const PrintOp *op : ops)
                cells[announcementColumn(doc, *op)] = op->text;
            out << cells.join(QLatin1Char('|'));
        } else {
            QStringList texts;
            for (const PrintOp *op : ops)
                texts << op->text;
            out << texts.join(QStringLiteral(" / "));
        }
    }
    return out;
}

// One list for each page, so a comparison with the expected lists also fails when a page is added
// or missing.
QList<QStringList> allLines(const PrintDoc &doc)
{
    QList<QStringList> pages;
    for (int p = 0; p < doc.pages().size(); ++p)
        pages << pageLines(doc, p);
    return pages;
}

// Looks through all texts of the page, the running header and footer included, and returns the
// first exact match or null. The pointer leads into the page, so use it before the next print().
const PrintOp *textOp(const PrintDoc &doc, const QString &text, int page = 0)
{
    for (const PrintOp &op : doc.pages().at(page).ops)
        if (op.kind == PrintOp::Text && op.text == text)
            return &op;
    return nullptr;
}

// Counts the lines of whatever origin on all pages. The tests therefore compare two layouts that
// differ in one thing only, and the difference leaves just the rules of the tables.
int lineOps(const PrintDoc &doc)
{
    int n = 0;
    for (const PrintPage &page : doc.pages())
        for (const PrintOp &op : page.ops)
            n += op.kind == PrintOp::Line;
    return n;
}

const QString kHeader = QStringLiteral("名次|道序|单  位|号码|姓  名|成  绩|等级|纪录|名次分|备  注");

class ResultPrintTest : public BookExportMeetTest {
protected:
    // The base class sets up ctx and the meet, which the heading and the results below read and
    // change, so its SetUp must run first.
    void SetUp() override
    {
        BookExportMeetTest::SetUp();
        heading.meetName = ctx.CurGameName;
        heading.softTitle = ctx.SoftTitle;
        // Tests that count the table's rules clear this tag and lay out again: without it the
        // table prints without them. It has to be set again before later checks that need it.
        heading.tag = QStringLiteral("PrintResultTable");
        heading.bibDigits = 3;
        // A fixed time makes the running footer a text that can be compared exactly.
        heading.printedAt = QDateTime(QDate(2026, 5, 1), QTime(9, 5));
        // The 100 m preliminary: heat 1 (101, 102) and heat 2 (103, 104) run, heat 3 empty.
        const char *sprint[] = {"101, '11.00', 1, 2, 2, 'Q', 0", "102, '11.50', 2, 3, 3, 'q', 0",
                                "103, '10.90', 1, 1, 1, 'Q', 0", "104, '12.00', 2, 4, 4, '', 0"};
        // In each row the place in the heat comes before the overall place: 101 won heat 1 (pos 1)
        // but is second overall (mpos 2), which lets the tests tell the two apart.
        for (const char *row : sprint)
            setResult(1101, 0, QString::fromLatin1(row));
        // The long-jump final: places, place points, a row without points.
        const char *jump[] = {"105, '7.10', 1, 1, 1, '', 9", "106, '6.80', 2, 2, 2, '', 7",
                              "107, '6.20', 3, 3, 3, '', 0"};
        for (const char *row : jump)
            setResult(1152, 6, QString::fromLatin1(row));
        // Group 0 holds the meet-wide grades, the custom ones above 10.
        meet.addGroup(0, QString());
        // Grade A is stored with blanks around its code, while the rows that use it hold a plain
        // 'A'; the legend test relies on the two being matched.
        meet.exec({QStringLiteral("INSERT INTO tb_record (reID, code, name) VALUES (1, 'XJ', '县纪录'), (2, 'SJL', '省纪录'),"
                                  " (3, 'CJ', '全国中学生纪录')"),
                   QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark) VALUES"
                                  " (0, 11, ' A ', '校一级'), (0, 12, 'B', '  '), (0, 5, 'C', '旧级')")});
    }
    // athID, result, pos, mpos, pp, isQq, score
    void setResult(int eventID, int roundID, const QString &values)
    {
        // The text before the first comma picks the athlete and the rest becomes the SELECT list.
        // "101, '11.00', 1, 2, 2, 'Q', 0" sets six columns of athlete 101, so exactly six values
        // must follow the id, with texts in their SQL quotes.
        meet.exec({QStringLiteral("UPDATE tb_Result SET (result, pos, mpos, pp, isQq, score) = (SELECT %1)"
                                  " WHERE eventID = %2 AND roundID = %3 AND athID = %4")
                       .arg(values.section(QLatin1Char(','), 1), QString::number(eventID), QString::number(roundID),
                            values.section(QLatin1Char(','), 0, 0))});
    }
    // Marks the heats (eventID, roundID, sgID) for printing in this order.
    void mark(const QList<std::tuple<int, int, int>> &heats)
    {
        // Marks of an earlier call are cleared first, so only the given heats print. An empty list
        // thus leaves nothing marked, and the layout is an empty document.
        meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 0")});
        int ps = 0;
        // The marks count up from 1, since 0 stands for a heat that is not printed. Heat number
        // 100 selects the results of all heats together.
        for (const auto &[e, r, s] : heats)
            meet.exec({QStringLiteral("UPDATE tb_SG SET PS = %1 WHERE eventID = %2 AND roundID = %3 AND sgID = %4")
                           .arg(++ps).arg(e).arg(r).arg(s)});
    }
    // With op 0 the tests see every row, with 2 only rows with points, and with 1 no row that
    // lacks both result and remark. The fractions in the margins are deliberate: the layout keeps
    // whole twips, 900 out of 900.9.
    const PrintDoc &print(int op = 0, int gcID = 0, int copies = 1, const QString &paper = QStringLiteral("A4"),
                          double margin = 800.4)
    {
        layoutResultTable(preview, heading, meet.da(), op, paper, margin, gcID, copies);
        // Every call returns the same document, laid out anew. A reference kept from an earlier
        // print() shows the later layout, so take counts or texts out before printing again.
        return preview.vp;
    }

    ResultTableHeading heading;
    VsPrint preview;
};

TEST_F(ResultPrintTest, EachKindOfHeatPrintsItsColumnsAndTitle)
{
    struct Case {
        const char *what;
        std::tuple<int, int, int> heat;
        // This is not the number that prints: unit 5 gives "1." before the title, the place of the
        // event within the unit. With 0 the title has no number.
        int gcID;
        QStringList lines;
    } cases[] = {
        {"a one-heat final: lanes and place points, no points left blank",
         {1152, 6, 1}, 0,
         {QStringLiteral("甲组 男子 跳远 决赛"), kHeader, QStringLiteral("1|1|一中|105|跳远0|7.10|||9|"),
          QStringLiteral("2|2|二中|106|跳远1|6.80|||7|"), QStringLiteral("3|3|一中|107|跳远2|6.20||||")}},
        {"all heats of a three-heat preliminary, with the unit's order number",
         {1101, 0, 100}, 5,
         {QStringLiteral("1. 甲组 男子 100米 预赛 综合成绩"),
          QStringLiteral("名次|小组|单  位|号码|姓  名|成  绩|等级|纪录|录取|备  注"),
          QStringLiteral("1|2|一中|103|百米2|10.90|||Q|"), QStringLiteral("1|1|一中|101|百米0|11.00|||Q|"),
          QStringLiteral("3|1|二中|102|百米1|11.50|||q|"), QStringLiteral("4|2|二中|104|百米3|12.00||||"),
          QStringLiteral("Q:按名次录取 / q:按成绩录取")}},
        {"heat 2 of 3 alone: no column 9",
         {1101, 0, 2}, 0,
         {QStringLiteral("甲组 男子 100米 预赛 2/3组"),
          QStringLiteral("名次|道序|单  位|号码|姓  名|成  绩|等级|纪录||备  注"),
          QStringLiteral("1|1|一中|103|百米2|10.90||||"), QStringLiteral("2|2|二中|104|百米3|12.00||||")}},
    };
    for (const Case &c : cases) {
        mark({c.heat});
        const PrintDoc &doc = print(0, c.gcID);
        // The whole page is compared, so an extra legend line, a missing row or a second page
        // fails the case.
        EXPECT_EQ(allLines(doc), QList<QStringList>{c.lines}) << c.what;
    }

    // The winners of their heats print their heat places in bold when all heats print together.
    mark({{1101, 0, 100}});
    const PrintDoc &doc = print();
    // Finds the text in the first column whose middle lies within 100 twips of the name's, which
    // is the place printed in that row. It returns null when the name is not on the page, hence
    // the check before the results are used.
    auto placeBeside = [&doc](const QString &name) -> const PrintOp * {
        const PrintOp *n = textOp(doc, name);
        for (const PrintOp *op : bodyTexts(doc, 0))
            if (n && announcementColumn(doc, *op) == 0 && std::abs(op->rect.center().y() - n->rect.center().y()) < 100)
                return op;
        return nullptr;
    };
    ASSERT_TRUE(placeBeside(QStringLiteral("百米0")) && placeBeside(QStringLiteral("百米1")));
    // 百米0 is second overall but first in heat 1, so a "1" here can only be the place in the heat.
    // 百米1, second in that heat and third overall, shows 3.
    EXPECT_EQ(placeBeside(QStringLiteral("百米0"))->text, QStringLiteral("1"));
    EXPECT_TRUE(placeBeside(QStringLiteral("百米0"))->bold);
    EXPECT_FALSE(placeBeside(QStringLiteral("百米1"))->bold) << "a q keeps its overall place, not bold";
    EXPECT_EQ(textOp(doc, QStringLiteral("1. 甲组 男子 100米 预赛 综合成绩")), nullptr) << "gcID 0: no order number";
    const PrintOp *title = textOp(doc, QStringLiteral("甲组 男子 100米 预赛 综合成绩"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->fontSize, 14);
    EXPECT_TRUE(title->bold);
}

TEST_F(ResultPrintTest, PageSetUpRunningHeadingAndTheTablesRules)
{
    mark({{1152, 6, 1}});
    const PrintDoc &doc = print(0, 0, 1, QStringLiteral("B5"), 900.9);
    EXPECT_EQ(doc.DocName, QStringLiteral("成绩公告"));
    EXPECT_EQ(doc.Tag, QStringLiteral("PrintResultTable"));
    EXPECT_EQ(doc.PaperSize(), PaperB5);
    EXPECT_EQ(doc.Orientation(), OrientPortrait);
    EXPECT_EQ(doc.MarginTop, 900);
    EXPECT_EQ(doc.MarginBottom, 900);
    // The margin passed in sets only the top and bottom. The sides follow from the paper: the
    // table is 9060 twips wide and stands in the middle of the page.
    EXPECT_NEAR(doc.MarginLeft, (doc.PageWidth() - 9060) / 2, 0.01);
    EXPECT_NEAR(doc.MarginRight, doc.MarginLeft, 0.01);
    EXPECT_EQ(doc.HdrFontSize, 8);
    EXPECT_EQ(doc.PageBorder, 3);
    EXPECT_TRUE(textOp(doc, ctx.CurGameName));
    EXPECT_TRUE(textOp(doc, QStringLiteral("成绩公告")));
    EXPECT_TRUE(textOp(doc, ctx.SoftTitle));
    // Month and day print without leading zeros, the hour with one, and the page number follows.
    EXPECT_TRUE(textOp(doc, QStringLiteral("2026-5-1 09:05  - 1 -")));
    const PrintOp *name = textOp(doc, QStringLiteral("跳远0"));
    ASSERT_TRUE(name);
    EXPECT_EQ(textOp(doc, QStringLiteral("7.10"))->fontSize, 10.5);

    // The rules: two over each header cell and one under it, one over the closing row.
    const int withRules = lineOps(doc);
    heading.tag.clear();
    // Same heat, paper and margin as before, only without the tag, so lines that do not belong to
    // the table cancel out. This call also replaces the layout that doc refers to; withRules was
    // taken as a number beforehand.
    const int without = lineOps(print(0, 0, 1, QStringLiteral("B5"), 900.9));
    EXPECT_EQ(withRules - without, 3 * 10 + 1);

    // An empty selection: an empty document.
    mark({});
    heading.tag = QStringLiteral("PrintResultTable");
    const PrintDoc &empty = print();
    // Even with no heat marked the document has one page and takes the paper asked for, here A4
    // after the B5 of the layout before.
    ASSERT_EQ(empty.pages().size(), 1);
    EXPECT_TRUE(bodyTexts(empty, 0).isEmpty());
    EXPECT_EQ(empty.PaperSize(), PaperA4);
}

TEST_F(ResultPrintTest, RowOptionsKeepTheirRowsAndHeatsWithoutRowsPrintNothing)
{
    // Athlete 104 now has a remark but no result, and 103 has neither, though its place and its Q
    // remain. This is the difference that option 1 acts on.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '', remark = 'DNS' WHERE athID = 104"),
               QStringLiteral("UPDATE tb_Result SET result = '' WHERE athID = 103")});
    // The preliminary's heat 2 has no points; heat 3 has no rows at all.
    mark({{1101, 0, 2}, {1101, 0, 3}, {1152, 6, 1}});
    const QString jumpTitle = QStringLiteral("甲组 男子 跳远 决赛");
    // Of the jump, 107 drops out for having no points. Heat 2 of the preliminary keeps no row at
    // all, so its title and header are left out too.
    EXPECT_EQ(allLines(print(2)),
              (QList<QStringList>{{jumpTitle, kHeader, QStringLiteral("1|1|一中|105|跳远0|7.10|||9|"),
                                   QStringLiteral("2|2|二中|106|跳远1|6.80|||7|")}}));
    const QStringList withInfo = allLines(print(1)).first();
    // 103 is gone in spite of its place and its Q, while 104 stays for its DNS and prints with an
    // empty result.
    EXPECT_EQ(withInfo.mid(0, 3), (QStringList{QStringLiteral("甲组 男子 100米 预赛 2/3组"),
                                               QStringLiteral("名次|道序|单  位|号码|姓  名|成  绩|等级|纪录||备  注"),
                                               QStringLiteral("2|2|二中|104|百米3|||||DNS")}));
    EXPECT_EQ(withInfo.at(3), QStringLiteral("DNS:弃权"));
    EXPECT_EQ(withInfo.count(jumpTitle), 1);
    // The titles of the preliminary end in "/3组", so a single match means that heat 2 printed and
    // heat 3 left no title behind.
    EXPECT_EQ(withInfo.filter(QStringLiteral("/3组")).size(), 1) << "heat 3 has no rows";
}

TEST_F(ResultPrintTest, CopiesFollowAfterAGapAndBreakThePageWhenLittleRoomIsLeft)
{
    // The grade gives each copy a legend line, which counts towards the height of the copy.
    meet.exec({QStringLiteral("UPDATE tb_Result SET isDJ = 'J1' WHERE athID = 105")});
    mark({{1152, 6, 1}});
    // A body of 6,838 twips: two copies share the first page, the third needs a page of its own.
    const PrintDoc &doc = print(0, 0, 3, QStringLiteral("A4"), 5000.9);
    // One copy is 2,080 twips high and the gap 600. A third copy would start at 5,360 and find
    // 1,478 twips left of the body, less than it needs.
    ASSERT_EQ(doc.pages().size(), 2);
    const QString title = QStringLiteral("甲组 男子 跳远 决赛");
    const QStringList one = {title, kHeader, QStringLiteral("1|1|一中|105|跳远0|7.10|J1||9|"),
                             QStringLiteral("2|2|二中|106|跳远1|6.80|||7|"), QStringLiteral("3|3|一中|107|跳远2|6.20||||"),
                             QStringLiteral("J1:一级")};
    EXPECT_EQ(pageLines(doc, 0), one + one);
    EXPECT_EQ(pageLines(doc, 1), one);
    QList<double> titles;
    for (const PrintOp *op : bodyTexts(doc, 0))
        if (op->text == title)
            titles << op->rect.top();
    // Both tops must be there before the distance between them is taken.
    ASSERT_EQ(titles.size(), 2);
    // Title, header, three rows, the closing row and the legend, then the gap.
    EXPECT_NEAR(titles.at(1) - titles.at(0), 400 + 400 + 3 * 300 + 80 + 300 + 600, 0.5);
    EXPECT_NEAR(textOp(doc, title, 1)->rect.top(), titles.at(0), 0.5) << "the third copy starts at the top";
}

TEST_F(ResultPrintTest, LegendsListTheCodesTheRowsUseInListOrder)
{
    struct Case {
        const char *what;
        QStringList updates; // isDJ, isJL, remark of 105, 106, 107
        QStringList legend;
    } cases[] = {
        {"WJ and DNS only", {"'WJ', '', ''", "'', '', 'DNS'", "'', '', ''"}, {QStringLiteral("WJ:国际健将 / DNS:弃权")}},
        {"no codes, no legend", {"'', '', ''", "'', '', ''", "'', '', ''"}, {}},
        {"a remark names only its first code in the order DNC, DNF, DQ, DNS, q",
         {"'', '', 'DNF DNS'", "'', '', ''", "'', '', ''"}, {QStringLiteral("DNF:中退")}},
        {"a record only when used; a custom grade by its trimmed code",
         {"'A', 'XJ', ''", "'', 'XJ', ''", "'', '', ''"}, {QStringLiteral("XJ:破县纪录 / A:校一级")}},
        {"a long item skips a lone sixth column for two columns of the next row",
         {"'J1', 'XJ', 'DNC'", "'J2', 'SJL', 'DNF'", "'J3', 'CJ', ''"},
         {QStringLiteral("J1:一级 / J2:二级 / J3:三级 / XJ:破县纪录 / SJL:破省纪录"),
          QStringLiteral("CJ:破全国中学生纪录 / DNF:中退 / DNC:无故弃权")}},
    };
    // Each result occurs once on the page, so its text finds the row whose bold type is checked
    // below.
    const QStringList results = {QStringLiteral("7.10"), QStringLiteral("6.80"), QStringLiteral("6.20")};
    mark({{1152, 6, 1}});
    for (const Case &c : cases) {
        for (int i = 0; i < 3; ++i)
            meet.exec({QStringLiteral("UPDATE tb_Result SET (isDJ, isJL, remark) = (SELECT %1) WHERE athID = %2")
                           .arg(c.updates.at(i)).arg(105 + i)});
        const PrintDoc &doc = print();
        const QStringList lines = pageLines(doc, 0);
        EXPECT_EQ(lines.mid(5), c.legend) << c.what;
        // A row with a record prints bold.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(textOp(doc, results.at(i))->bold, c.updates.at(i).section(QLatin1Char(','), 1, 1).trimmed() != "''")
                << c.what << " " << i;
    }
    // The last case: the long item spans two columns of its own row; the legend's rows carry no
    // table rules.
    const PrintDoc &doc = print();
    const PrintOp *record = textOp(doc, QStringLiteral("CJ:破全国中学生纪录"));
    ASSERT_TRUE(record);
    EXPECT_NEAR(record->rect.left(), doc.MarginLeft + 30, 0.5);
    // The page holds six legend columns of 1510 twips. Two of them make 3020, less 30 of padding
    // at each side. The five items before it leave one column free, which is too narrow, so the
    // item opens the next row.
    EXPECT_NEAR(record->rect.width(), 2 * 9060.0 / 6 - 60, 0.5);
    EXPECT_EQ(record->fontSize, 9);
    const int withRules = lineOps(doc);
    heading.tag.clear();
    // The count is 31 as for a table without a legend: three for each of the ten header cells and
    // one over the closing row.
    EXPECT_EQ(withRules - lineOps(print()), 31);
}

TEST_F(ResultPrintTest, TeamsAndNamesTakeTheirSizeByLengthAndLongOnesFitTheirCell)
{
    // size: the size by length; 0: shrunk from `from` until it fits the cell (a row with a record
    // measures bold).
    struct Case {
        qint64 athID;
        QString team;
        QString name;
        double size;
        double from;
        bool record;
    } cases[] = {
        {105, QStringLiteral("实验中学"), QStringLiteral("欧阳小明"), 10, 0, false},                     // 8 bytes
        {106, QStringLiteral("第一中学校"), QStringLiteral("司马相如甲"), 11, 0, false},                 // 10 bytes
        {107, QStringLiteral("第十二中学校"), QStringLiteral("阿卜杜拉赫曼"), 9, 0, false},              // 12 bytes
        {111, QStringLiteral("第一百二十三中学附属"), QStringLiteral("艾合买提江阿不都热合"), 0, 8, true}, // 20 bytes
        // Ten bytes of wide capitals do not fit at 11 pt in our font: smaller, never cut.
        {112, QStringLiteral("WOLLONGONG"), QStringLiteral("MAXIMILIAN"), 0, 11, false},
    };
    int number = 10;
    for (const Case &c : cases) {
        const int team = meet.addTeam(1, number++, c.team);
        // Athletes 105 to 107 already have rows in the final. 111 and 112 need an athlete and a
        // result first, in lanes 5 and 6 (the id less 106); the update below then treats all five
        // alike.
        if (c.athID > 110) {
            meet.addAthlete(c.athID, team, c.name);
            ResultEntryMeet::result(meet, 1152, 6, 1, int(c.athID - 106), c.athID, QStringLiteral("5.00"));
        }
        meet.exec({QStringLiteral("UPDATE tb_Ath SET name = '%1', tID = %2 WHERE athID = %3").arg(c.name).arg(team).arg(c.athID),
                   QStringLiteral("UPDATE tb_Result SET isJL = '%1', pp = %2 WHERE athID = %2")
                       .arg(c.record ? QStringLiteral("XJ") : QString()).arg(c.athID)});
    }
    mark({{1152, 6, 1}});
    const PrintDoc &doc = print();
    for (const Case &c : cases)
        for (const QString &text : {c.team, c.name}) {
            const PrintOp *op = textOp(doc, text);
            // Only a text drawn as one piece matches, so a name broken over two lines or cut short
            // is not found.
            ASSERT_TRUE(op) << qPrintable(text) << " is whole on one line";
            EXPECT_EQ(op->bold, c.record);
            if (c.size > 0) {
                EXPECT_EQ(op->fontSize, c.size) << qPrintable(text);
                continue;
            }
            EXPECT_LT(op->fontSize, c.from) << qPrintable(text);
            PrintDoc measure;
            // Bold type is wider, so the measuring must use the same weight as the row, or the
            // size that just fits would come out wrong.
            measure.FontBold = c.record;
            measure.FontSize = op->fontSize;
            // The team and name columns are both 1200 twips wide (1100 to 2300 and 3200 to 4400),
            // with 30 of padding at each side. Together with the check half a point larger, this
            // pins the size to a step of 0.5.
            EXPECT_LE(measure.TextWidth(text), 1200 - 60) << qPrintable(text);
            measure.FontSize = op->fontSize + 0.5;
            EXPECT_GT(measure.TextWidth(text), 1200 - 60) << qPrintable(text) << ": the largest size that fits";
        }
}

TEST_F(ResultPrintTest, TenHeatsComeOutAsPdfPagesOfTheirPaperAndAsAPicture)
{
    meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("200米"));
    meet.addGroupEvent(1, 1103);
    meet.addRound(1, 1103, 0, 10, 1, QStringLiteral("Y"));
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛', timeID = 2 WHERE eventID = 1103")});
    QList<std::tuple<int, int, int>> heats;
    for (int h = 1; h <= 10; ++h) {
        meet.addHeat(1, 1103, 0, h);
        heats.append({1103, 0, h});
        for (int lane = 1; lane <= 8; ++lane) {
            // Heat 1, lane 1 gives 311 and heat 10, lane 8 gives 408. The lanes stay below 10, so
            // no two athletes share an id.
            const qint64 id = 300 + h * 10 + lane;
            meet.addAthlete(id, 1001, QStringLiteral("二百%1").arg(id));
            ResultEntryMeet::result(meet, 1103, 0, h, lane, id, QStringLiteral("23.%1").arg(lane));
            meet.exec({QStringLiteral("UPDATE tb_Result SET pos = %1, pp = %1 WHERE athID = %2").arg(lane).arg(id)});
        }
    }
    mark(heats);
    QTemporaryDir dir;
    struct Case {
        QString paper;
        QString box;
    } cases[] = {{QStringLiteral("A4"), QStringLiteral("595 842")}, {QStringLiteral("B5"), QStringLiteral("516 729")}};
    QList<int> pageCounts;
    for (const Case &c : cases) {
        const PrintDoc &doc = print(0, 1, 1, c.paper);
        int titles = 0;
        for (const QStringList &page : allLines(doc))
            titles += int(page.filter(QRegularExpression(QStringLiteral("^2\\. 甲组 男子 200米 预赛 \\d+/10组$"))).size());
        EXPECT_EQ(titles, 10);
        const QString pdf = dir.filePath(c.paper + QStringLiteral(".pdf"));
        QString error;
        ASSERT_TRUE(printDocToPdf(doc, pdf, &error)) << qPrintable(error);
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(pdfPageCount(bytes), doc.pages().size()) << qPrintable(c.paper);
        // Latin-1 turns each byte into one character, so the expression can search the binary file
        // without losing anything.
        const QString text = QString::fromLatin1(bytes);
        QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)\\s*\\]"));
        int boxes = 0;
        // The loop counts the boxes as it goes; their number must equal the number of pages, so
        // each page states its own paper size. The sizes are compared in whole points.
        for (auto it = box.globalMatch(text); it.hasNext(); ++boxes) {
            const auto m = it.next();
            EXPECT_EQ(QStringLiteral("%1 %2").arg(std::lround(m.captured(1).toDouble())).arg(std::lround(m.captured(2).toDouble())),
                      c.box);
        }
        EXPECT_EQ(boxes, doc.pages().size());
        pageCounts << int(doc.pages().size());

        // The first title is ink on the page's picture, and the paper beside it stays white.
        const QImage image = printPageImage(doc, 0, 96);
        const PrintOp *title = textOp(doc, QStringLiteral("2. 甲组 男子 200米 预赛 1/10组"));
        ASSERT_TRUE(title);
        // Twips to pixels: 1440 twips and 96 pixels make an inch, so 15 twips are one pixel.
        const double s = 96.0 / 1440;
        auto dark = [&image](const QRect &area) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += qGray(image.pixel(x, y)) < 128;
            return n;
        };
        // The width is measured from the text in the title's type, not taken from the op's
        // rectangle, which may be wider than the ink; the strip checked beside it has to begin
        // just past the text.
        PrintDoc measure;
        measure.FontSize = 14;
        measure.FontBold = true;
        const QRect area(int(title->rect.left() * s), int(title->rect.top() * s),
                         int(measure.TextWidth(title->text) * s), int(title->rect.height() * s));
        EXPECT_GT(dark(area), 200);
        // A strip 60 pixels wide, 40 pixels to the right of the title and over the middle half of
        // its height, must have no dark pixel at all.
        EXPECT_EQ(dark(QRect(area.right() + 40, area.top() + area.height() / 4, 60, area.height() / 2)), 0);
    }
    ASSERT_EQ(pageCounts.size(), 2);
    // A heat of eight rows takes 400 + 400 + 8 * 300 + 80 = 3,280 twips, and the gaps are 600.
    // Four heats fill 14,920 of the 15,238 twips A4 leaves between margins of 800, so ten heats
    // need three pages.
    EXPECT_GE(pageCounts.at(0), 3);
    EXPECT_GT(pageCounts.at(1), pageCounts.at(0)) << "B5 holds less on a page";
}

// Result entry and the sheets chooser with the books' hook, the preview's window replaced by a
// recorder of what it would show.
class ResultPrintWindowsTest : public ResultPrintTest {
protected:
    void SetUp() override
    {
        ResultPrintTest::SetUp();
        books.ctx = &ctx;
        // A different time from the 09:05 of the heading above, so the footer shows whether the
        // hook took its time from this clock.
        books.now = [] { return QDateTime(QDate(2026, 5, 1), QTime(10, 0)); };
        context.ctx = &ctx;
        context.now = books.now;
        context.bridge = &converter->bridge;
        context.meetData = &meet.da();
        // The hook is made from books, so the context and the clock are put there first.
        context.printResultTable = resultTableHook(books, &meet.da());
        // The presenter is shared by the whole program and the new one uses this fixture, so the
        // former one is kept and put back in TearDown. The pages are stored as text at once,
        // because the next print lays the same preview out again.
        previous = setPrintPreviewPresenter([this](VsPrint &shown) {
            shownPages << allLines(shown.vp);
            // Records whether a wait cursor was still set at the moment the preview would have
            // opened.
            cursorWhileShown << (QGuiApplication::overrideCursor() != nullptr);
        });
    }
    void TearDown() override
    {
        setPrintPreviewPresenter(previous);
        ResultPrintTest::TearDown();
    }
    std::unique_ptr<frmCJLR> openOnHeat(const QString &heat)
    {
        auto w = std::make_unique<frmCJLR>(ctx, meet.da(), context);
        w->show();
        showHeatInWindow(*w, QStringLiteral("径赛"), QStringLiteral("100米 预赛"), heat);
        return w;
    }
    // Collects the titles of all pages in one list, so a test need not know on which page a heat
    // came out.
    static QStringList titles(const QList<QStringList> &pages)
    {
        QStringList out;
        for (const QStringList &page : pages)
            out << page.filter(QStringLiteral("甲组 男子"));
        return out;
    }

    MsgBoxHook boxes;
    BooksWindowContext books;
    ResultsWindowContext context;
    PrintPreviewPresenter previous;
    QList<QList<QStringList>> shownPages;
    QList<bool> cursorWhileShown;
};

TEST_F(ResultPrintWindowsTest, ResultEntrysSinglePrintLaysOutTheShownHeatOnly)
{
    // Every heat carries a print mark here, so a layout that followed the old marks would print
    // other heats besides the one shown.
    meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 7")});
    auto w = openOnHeat(QStringLiteral("2组"));
    w->entry().settings.print = AnnouncementPrint::fromText(QStringLiteral("0,12,2,0"));
    ASSERT_TRUE(w->cmdPrint()->isVisible());
    w->cmdPrint()->click();
    ASSERT_EQ(shownPages.size(), 1);
    EXPECT_EQ(titles(shownPages.at(0)), (QStringList{QStringLiteral("1. 甲组 男子 100米 预赛 2/3组"),
                                                     QStringLiteral("1. 甲组 男子 100米 预赛 2/3组")}))
        << "two copies of the heat shown, with its order number in the unit";
    EXPECT_EQ(cursorWhileShown, QList<bool>{false});
    // This is the program's own preview, which the hook fills, not the fixture's member that
    // print() uses.
    EXPECT_EQ(printPreview().vp.PaperSize(), PaperA4);
    EXPECT_EQ(printPreview().vp.MarginTop, 800);
    EXPECT_TRUE(textOp(printPreview().vp, QStringLiteral("2026-5-1 10:00  - 1 -")));
}

TEST_F(ResultPrintWindowsTest, TheCombinedPrintsChooserLaysOutTheHeatsTickedThere)
{
    // With this heat 1 has the state CJ like a finished heat. Heat 3 has no rows, so after ticking
    // everything only heats 1 and 2 are expected.
    ResultEntryMeet::setState(meet, 1101, 0, 1, QStringLiteral("CJ"));
    auto w = openOnHeat(QStringLiteral("2组"));
    // Stands in for the user's part in the chooser: tick everything, print the results, close. It
    // must be set before the button is clicked, as the click runs it.
    w->runChooser = [](frmSQTSZR &chooser) {
        chooser.show();
        chooser.selection_Click(frmSQTSZR::SelAll);
        chooser.cmdResult()->click();
        chooser.close();
    };
    w->cmdPrintR()->click();
    ASSERT_EQ(shownPages.size(), 1);
    EXPECT_EQ(titles(shownPages.at(0)),
              (QStringList{QStringLiteral("1. 甲组 男子 100米 预赛 1/3组"), QStringLiteral("1. 甲组 男子 100米 预赛 2/3组")}));
    EXPECT_EQ(printPreview().vp.MarginTop, 800);
}

} // namespace
