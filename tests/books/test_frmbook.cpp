// The results book window on a small meet: the chapter list (made when the meet has none, its
// order and ticks kept at closing and listed so at the next opening, a chapter moved to the top
// taken into the book), the day list, the refusals that write nothing, and the book made with
// its statistics pass run once and again only when the base-score choice changed.
#include "books/resultsbookchoices.h"
#include "books/ui/frmbook.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "support/copyingconverter.h"
#include "support/msgboxhook.h"
#include "sheetreadback.h"
#include "statsmeet.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// 甲组 with two units; the men's 100 m final is placed and its heat finished (round 6, or a
// combined-event total, round 9), run in the first day's unit; 西城 has a base score. Days
// are given as "date unit ids" pairs.
void bookWindowMeet(StatsMeet &m, int finalRound, const QStringList &days)
{
    m.group(1, QStringLiteral("甲组"));
    const int men100 = m.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    m.meet.addGroupEvent(1, men100);
    m.meet.addRound(1, men100, finalRound);
    const int east = m.team(1, 1, QStringLiteral("东城"));
    const int west = m.team(1, 2, QStringLiteral("西城"));
    m.base(west, 2);
    m.athlete(101, east, QStringLiteral("男"));
    m.athlete(102, west, QStringLiteral("男"));
    m.meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, mpos, score, result) VALUES"
                                " (1, %1, %2, 101, 1, 1, 9, '12.1'), (1, %1, %2, 102, 1, 2, 7, '12.3')")
                     .arg(men100)
                     .arg(finalRound),
                 QStringLiteral("DELETE FROM tb_GC")});
    for (int i = 0; i < days.size(); ++i)
        m.meet.exec({QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ) VALUES (%1, '', '%2', '上午', '')")
                         .arg(i + 1)
                         .arg(days.at(i))});
    m.meet.addHeat(1, men100, finalRound, 1);
    m.meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 1, gN = 1"), QStringLiteral("UPDATE tb_SG SET state = 'CJ'")});
}

class FrmBookTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m.meet.isOpen());
        ctx.SoftTitle = QStringLiteral("澄川田径运动会管理系统");
        ctx.setAppPath(m.meet.folder() + QStringLiteral("/app"));
        ctx.CachePath = ctx.AppPath + QStringLiteral("/cache/");
        ASSERT_TRUE(QDir().mkpath(ctx.CachePath));
        ctx.CurGameName = QStringLiteral("区运动会");
        books.ctx = &ctx;
        books.bridge = &converter.bridge;
        m.meet.exec({QStringLiteral("DELETE FROM tb_book WHERE bID = 2")});
    }
    std::unique_ptr<frmBook> open()
    {
        auto w = std::make_unique<frmBook>(books, m.meet.da());
        w->show();
        return w;
    }
    static QStringList listed(const frmBook &w)
    {
        QStringList out;
        for (const ResultsBookChapter &c : w.shownChapters())
            out << c.chName + (c.chSel ? QStringLiteral("√") : QString());
        return out;
    }
    static QStringList days(const frmBook &w)
    {
        QStringList out;
        for (int i = 0; i < w.cpRQ()->ListCount(); ++i)
            out << w.cpRQ()->List(i);
        return out;
    }

    StatsMeet m;
    AppContext ctx;
    CopyingBridge converter{ctx, m.meet.folder() + QStringLiteral("/conv.sh")};
    BooksWindowContext books;
    MsgBoxHook boxes;
};

// A new meet's nine chapters, the totals, records and placings ticked; the buttons follow the
// current row; a chapter moved to the top is ticked; closing stores the order and the ticks,
// and the next opening lists them.
TEST_F(FrmBookTest, TheChapterListIsMadeMovedAndKeptInItsOrder)
{
    bookWindowMeet(m, 6, {QStringLiteral("2026-05-01")});
    QStringList expected{QStringLiteral("体育道德风尚奖"), QStringLiteral("团体总分统计表√"), QStringLiteral("男女总分统计表√"),
                         QStringLiteral("团体奖牌统计表"), QStringLiteral("男女奖牌统计表"), QStringLiteral("破纪录统计表√"),
                         QStringLiteral("达等级统计表"), QStringLiteral("项目名次统计表√"), QStringLiteral("优秀教练员")};
    {
        auto w = open();
        EXPECT_EQ(listed(*w), expected);
        EXPECT_FALSE(w->cmdUp()->isEnabled());
        EXPECT_TRUE(w->cmdDown()->isEnabled());
        // One day: no "全部".
        EXPECT_EQ(days(*w), QStringList{QStringLiteral("2026年05月01日")});
        EXPECT_TRUE(w->frR()->isVisible());
        EXPECT_TRUE(w->chkJCF()->isVisible());

        w->fgBK()->select(9, frmBook::ColName);
        EXPECT_TRUE(w->cmdUp()->isEnabled());
        EXPECT_FALSE(w->cmdDown()->isEnabled());
        for (int i = 0; i < 8; ++i)
            w->moveChapter(-1);
        w->moveChapter(-1); // already at the top: nothing moves
        EXPECT_EQ(w->fgBK()->row(), 1);
        w->fgBK()->select(3, frmBook::ColName);
        w->moveChapter(1);
        w->close();
    }
    expected.move(8, 0);
    expected[0] += QStringLiteral("√");
    expected.move(2, 3);
    auto w = open();
    EXPECT_EQ(listed(*w), expected);
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT chName || ':' || chP || ':' || chSel FROM tb_book WHERE bID = 2 AND chP <= 2 ORDER BY chP")),
              (QStringList{QStringLiteral("优秀教练员:1:1"), QStringLiteral("体育道德风尚奖:2:0")}));
}

// Each refusal shows its box and writes no document; the meet's days give "全部" when there are
// more than one.
TEST_F(FrmBookTest, TheRefusalsWriteNothing)
{
    bookWindowMeet(m, 6, {QStringLiteral("2026-05-01"), QStringLiteral("2026-05-01 00:00:00"), QStringLiteral("2026-05-02")});
    // A list the operator left with nothing ticked.
    ASSERT_TRUE(readResultsBookList(m.meet.da()));
    m.meet.exec({QStringLiteral("UPDATE tb_book SET chSel = 0 WHERE bID = 2")});
    auto w = open();
    EXPECT_EQ(days(*w), (QStringList{QStringLiteral("2026年05月01日"), QStringLiteral("2026年05月02日"), QStringLiteral("全部")}));
    const QString target = ctx.AppPath + QStringLiteral("/成绩册/区运动会-成绩册.DOCX");

    EXPECT_FALSE(w->buildBook());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("右边表格中，没勾选《成绩册》包含内容！"));

    boxes.clear();
    m.meet.exec({QStringLiteral("UPDATE tb_SG SET state = ''")});
    w->fgBK()->select(2, frmBook::ColName);
    w->moveChapter(-1);
    EXPECT_FALSE(w->buildBook());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("暂无项目决赛比赛结束\r\n\r\n或打开运动会数据不是比赛结束后的数据\r\n\r\n不能导出《成绩册》！"));
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(w->statisticsRuns(), 0);
}

// A new meet's book is made at once from the chapters its list starts with.
TEST_F(FrmBookTest, ANewMeetsBookIsMadeWithoutTickingAnything)
{
    bookWindowMeet(m, 6, {QStringLiteral("2026-05-01")});
    auto w = open();
    ASSERT_TRUE(w->buildBook()) << (boxes.shown().isEmpty() ? std::string() : boxes.shown().at(0).prompt.toStdString());
    QFile book(ctx.AppPath + QStringLiteral("/成绩册/区运动会-成绩册.DOCX"));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    const QString markup = fromGb18030(book.readAll());
    EXPECT_TRUE(markup.contains(QStringLiteral("团体总分统计表"))) << markup.left(400).toStdString();
    EXPECT_FALSE(markup.contains(QStringLiteral("体育道德风尚奖")));
}

// A meet whose only finished final is a combined-event total makes its book; a second book
// reuses the pass, a changed base-score choice runs it again, and closing keeps that choice.
TEST_F(FrmBookTest, TheBookIsMadeAndItsPassRunsAgainOnlyForANewChoice)
{
    bookWindowMeet(m, 9, {QStringLiteral("2026-05-01")});
    m.meet.exec({QStringLiteral("UPDATE tb_book SET chSel = 1 WHERE bID = 2")});
    auto w = open();
    w->fgBK()->select(2, frmBook::ColName);
    w->moveChapter(-1);
    w->chkResult()->setChecked(true);
    const QString target = ctx.AppPath + QStringLiteral("/成绩册/区运动会-成绩册.DOCX");
    ASSERT_TRUE(w->buildBook()) << (boxes.shown().isEmpty() ? std::string() : boxes.shown().at(0).prompt.toStdString());
    EXPECT_EQ(w->statisticsRuns(), 1);
    QFile book(target);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    const QString markup = fromGb18030(book.readAll());
    EXPECT_TRUE(markup.contains(QStringLiteral("团体总分统计表"))) << markup.left(400).toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("成绩公告")));
    EXPECT_EQ(converter.opened, QStringList{target});

    ASSERT_TRUE(w->buildBook());
    EXPECT_EQ(w->statisticsRuns(), 1);
    w->chkJCF()->setChecked(false);
    ASSERT_TRUE(w->buildBook());
    EXPECT_EQ(w->statisticsRuns(), 2);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->PB()->isVisible());
    w->close();
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'JCF'")), QStringList{QStringLiteral("0")});
}

// The individual ranking: highest sum first, summed over every result as a number, the bib column
// only when the meet prints bibs; read back from the workbook the converter makes.
TEST_F(FrmBookTest, TheIndividualRankingHasItsBibColumnOnlyWithBibs)
{
    bookWindowMeet(m, 6, {QStringLiteral("2026-05-01")});
    const int men200 = m.event(102, QStringLiteral("男子"), QStringLiteral("200米"));
    m.meet.addGroupEvent(1, men200);
    m.meet.addRound(1, men200, 6);
    m.meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, mpos, score, result)"
                                " VALUES (1, %1, 6, 102, 1, 1, 2.5, '25.1')").arg(men200)});
    struct Case {
        int bibDigits;
        const char *heading;
        const char *first;
    };
    const QList<Case> cases{
        {0, "组别|单位|姓名|性别|个人总分", "甲组|西城|选手102|男|9.5"},
        {3, "组别|单位|姓名|性别|号码|个人总分", "甲组|西城|选手102|男|102|9.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bibDigits);
        ctx.BibClothDigits = c.bibDigits;
        auto w = open();
        ASSERT_TRUE(w->exportPersonalScores());
        const ExcelSheet sheet = sheetOfMarkup(ctx.OutPath + QStringLiteral("/个人名次得分排行榜.xlsx"));
        int head = 1;
        while (head <= sheet.rowCount() && sheet.text(head, 1) != QStringLiteral("组别"))
            ++head;
        const QStringList heading = QString::fromUtf8(c.heading).split(QLatin1Char('|'));
        EXPECT_EQ(sheetRowTexts(sheet, head), heading);
        EXPECT_EQ(sheetRowTexts(sheet, head + 1), QString::fromUtf8(c.first).split(QLatin1Char('|')));
        EXPECT_EQ(sheet.cell(head + 1, int(heading.size())).kind, ExcelCellKind::Number);
        EXPECT_EQ(sheet.text(head + 2, 3), QStringLiteral("选手101"));
        EXPECT_EQ(sheet.rowCount(), head + 2);
        w->close();
    }
}

// A day's announcements and results hold that day's units only: the women's race of the second
// day is in neither export of the first.
TEST_F(FrmBookTest, ADaysExportsHoldThatDayAlone)
{
    bookWindowMeet(m, 6, {QStringLiteral("2026-05-01"), QStringLiteral("2026-05-02")});
    const int women100 = m.event(201, QStringLiteral("女子"), QStringLiteral("100米"));
    m.meet.addGroupEvent(1, women100);
    m.meet.addRound(1, women100, 6, 1, 2);
    m.athlete(103, 1001, QStringLiteral("女"));
    m.meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, mpos, score, result)"
                                " VALUES (1, %1, 6, 103, 1, 1, 9, '13.2')").arg(women100)});
    m.meet.addHeat(1, women100, 6, 1);
    m.meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ'")});
    auto w = open();
    ASSERT_EQ(w->cpRQ()->ListIndex(), 0);
    ASSERT_TRUE(w->exportDayWord());
    QFile word(ctx.OutPath + QStringLiteral("/成绩公告  2026年05月01日.DOCX"));
    ASSERT_TRUE(word.open(QIODevice::ReadOnly));
    const QString announcements = fromGb18030(word.readAll());
    EXPECT_TRUE(announcements.contains(QStringLiteral("选手101")));
    EXPECT_FALSE(announcements.contains(QStringLiteral("选手103")));

    ASSERT_TRUE(w->exportDayExcel());
    const ExcelSheet sheet = sheetOfMarkup(ctx.OutPath + QStringLiteral("/成绩信息  2026年05月01日.XLSX"));
    QStringList names;
    for (int r = 1; r <= sheet.rowCount(); ++r)
        for (int c = 1; c <= sheet.columnCount(); ++c)
            if (sheet.text(r, c).startsWith(QStringLiteral("选手")))
                names << sheet.text(r, c);
    EXPECT_EQ(names, (QStringList{QStringLiteral("选手101"), QStringLiteral("选手102")}));
}

} // namespace
