// The range window and the pool window over the bib numbering window, offscreen: laying out the
// blocks, numbering inside them, the pool with its missing numbers, and what their closing asks.
#include "entries/ui/frmhmdef.h"
#include "entries/ui/frmhmfw.h"

#include "core/appcontext.h"
#include "entries/ui/bibmissinglist.h"
#include "entries/ui/frmhm.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// 甲组 with 一中 (three men), 二中 (nobody) and 三中 (two men and three women); nobody numbered.
struct RangeWindowMeet {
    // The context and the fixture's database live here together, so a test must keep this object
    // alive for as long as the windows built on it.
    FixtureMeet meet;
    AppContext ctx;

    // With the default of three men the meet has eight athletes. A test passes 12 to make 一中
    // larger than a block of ten numbers.
    explicit RangeWindowMeet(int firstUnitMen = 3)
    {
        ctx.BibClothDigits = 3;
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addTeam(1, 3, QStringLiteral("三中"));
        // Ids run upward in the order of insertion. With three men 一中 holds 1000000 to 1000002 and
        // 三中 1000003 to 1000007, so an unchanged first id of 1000000 shows later that nobody was
        // numbered.
        qint64 id = 1000000;
        for (int i = 0; i < firstUnitMen; ++i)
            meet.addAthlete(id++, 1001, QStringLiteral("一%1").arg(i));
        for (int i = 0; i < 5; ++i)
            meet.addAthlete(id++, 1003, QStringLiteral("三%1").arg(i), i < 2 ? QStringLiteral("男") : QStringLiteral("女"));
        // These rows must exist before numbering: the first test expects the seventh field of '号码'
        // and the whole of 'FPHM' to change from the values for 1001 to those for 101.
        meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '1|0|2', '4,0,3,0,1,5,1001,0'),"
                                  " ('uHMWS', '3', ''), ('FPHM', 'FPHM', ',4,1001')")});
    }
    // Sorting by the id itself shows which numbers are in use, not which athlete holds which one.
    QStringList ids() { return meet.rows(QStringLiteral("SELECT athID FROM tb_Ath ORDER BY athID")); }
};

// "自动设置" with three digits from 101, ten numbers a unit.
void layTenAUnitFrom101(frmHMFW &w)
{
    // The digits, the start and the block size are read by the click, so all of them are set
    // before it.
    w.udHMWS()->setValue(3);
    w.txtsHM()->setText(QStringLiteral("101"));
    w.optHMs(0)->setChecked(true);
    w.txtHMs()->setText(QStringLiteral("10"));
    w.cmdAHMFW_Click();
}

// Reads the window's own units, not the text of the grid. A unit without a block has two empty
// ends and comes out as a lone "-".
QStringList rangeBlocks(const frmHMFW &w)
{
    QStringList out;
    for (const BibRangeUnit &u : w.units())
        out << u.sHM + QLatin1Char('-') + u.eHM;
    return out;
}

} // namespace

TEST(FrmHMFW, LaysTheBlocksOutAndNumbersEveryAthleteInsideItsUnitsBlock)
{
    RangeWindowMeet m;
    MsgBoxHook boxes;
    frmHM bib(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    frmHMFW w(m.ctx, m.meet.da(), bib);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("澄川田径运动会管理系统__设置参赛单位号码范围、自动编排号码"));
    // 二中 has no athletes but is still a unit, so it takes a place in the list and later a block.
    ASSERT_EQ(w.units().size(), 3);
    EXPECT_EQ(w.fgHMFW()->model().text(frmHMFW::rowOfUnit(2), frmHMFW::ColTotal), QStringLiteral("5"));
    // A unit with nobody shows an empty total, not "0".
    EXPECT_EQ(w.fgHMFW()->model().text(frmHMFW::rowOfUnit(1), frmHMFW::ColTotal), QString());
    w.udHMWS()->setValue(3);
    w.txtsHM()->setText(QStringLiteral("101"));
    w.optHMs(0)->setChecked(true);
    w.txtHMs()->setText(QStringLiteral("10"));
    w.chkBLHM()->setChecked(true);
    w.cmdAHMFW_Click();
    // Each block starts one past the end of the last: 101 + 10 - 1 = 110, then 111 to 120 for the
    // empty 二中, then 121 to 130.
    EXPECT_EQ(rangeBlocks(w), (QStringList{"101-110", "111-120", "121-130"}));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The current unit's block is listed; marking 102 stores it at once.
    ASSERT_EQ(w.fgWXHM()->model().rows(), 11);
    // Row 0 is the heading and row 1 is 101, so row 2 is 102. Starting an edit in this column is
    // enough to mark the number; no typing follows.
    w.fgWXHM()->startEdit(2, BibMissingList::ColMissing);
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT wxHMs FROM tb_Team WHERE tID = 1001")).toString(), QStringLiteral("102"));

    EXPECT_TRUE(w.CheckRangesAndNumber());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("采用号码范围方案编号成功！"));
    // 一中's three men take 101, 103 and 104, passing over the missing 102. 三中 starts at its own
    // 121, so 111 to 120 stay unused although they are free.
    EXPECT_EQ(m.ids(), (QStringList{"101", "103", "104", "121", "122", "123", "124", "125"}));
    EXPECT_EQ(m.ctx.AthNoDigits, 3);
    // The seeded ",4,1001" gives way to the digits and first number just used, three and 101.
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'FPHM'")).toString(), QStringLiteral(",3,101"));
    // section counts fields from zero, so 6 is the seventh field, seeded as 1001.
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = '号码'")).toString().section(QLatin1Char(','), 6, 6),
              QStringLiteral("101"));
    // The bib window was loaded again and shows the new numbers.
    EXPECT_EQ(bib.fgHM()->model().text(1, frmHM::ColNumber), QStringLiteral("101"));
}

// Once heats are drawn, numbering by ranges that moves a bib asks first; No keeps every bib and
// says nothing more.
TEST(FrmHMFW, OnceHeatsAreDrawnANumberingThatMovesABibIsAskedFirst)
{
    RangeWindowMeet m;
    MsgBoxHook boxes;
    // Moves the ids from 1000000 and up to 1 to 8, so the athletes already hold short bibs which a
    // numbering would change.
    m.meet.exec({QStringLiteral("UPDATE tb_Ath SET athID = athID - 1000000 + 1")});
    const int e = m.meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    m.meet.addGroupEvent(1, e);
    m.meet.addRound(1, e, 0, 1, 0, QStringLiteral("Y"));
    // The result row refers to athlete 1, so the ids have to be shifted before it is inserted.
    m.meet.exec({QStringLiteral("INSERT INTO tb_Result (athID, gID, eventID, roundID, sgID, LO) VALUES (1, 1, %1, 0, 1, 4)").arg(e)});
    const QStringList before = m.ids();
    frmHM bib(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    frmHMFW w(m.ctx, m.meet.da(), bib);
    layTenAUnitFrom101(w);
    // Drops whatever laying out the blocks may have shown, so the count below is that of the
    // numbering alone.
    boxes.clear();
    // The answer is queued before the call, because the box opens and is answered inside it.
    boxes.answer(MsgNo);
    EXPECT_FALSE(w.CheckRangesAndNumber());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("特别提示"));
    // All eight move: 1 to 3 would become 101 to 103, and 4 to 8 would become 121 to 125.
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("采用号码范围方案编号将改变 8 名运动员已有的号码：")));
    EXPECT_EQ(m.ids(), before);
}

TEST(FrmHMFW, OverlappingBlocksAndATooLargeUnitAreRefused)
{
    RangeWindowMeet m(12);
    MsgBoxHook boxes;
    frmHM bib(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    frmHMFW w(m.ctx, m.meet.da(), bib);
    layTenAUnitFrom101(w);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, bibUnitTooLargeText(12, 10));
    // The refusal covers the whole layout: 三中 with five athletes would fit into ten numbers, yet
    // it gets no block either.
    EXPECT_EQ(rangeBlocks(w), (QStringList{"-", "-", "-"}));

    boxes.clear();
    w.optHMs(1)->setChecked(true);
    w.cmdAHMFW_Click();
    // This option sizes a block by the unit's own head count. Twelve men take 101 to 112; 二中 with
    // nobody gets an end one below its start, 113-112; 三中 follows at 113 and ends at 113 + 5 - 1 =
    // 117.
    EXPECT_EQ(rangeBlocks(w), (QStringList{"101-112", "113-112", "113-117"}));
    // 三中's start typed into 一中's block.
    const QStringList before = m.ids();
    ASSERT_TRUE(typeIntoCell(*w.fgHMFW(), frmHMFW::rowOfUnit(2), frmHMFW::ColStart, QStringLiteral("105")));
    // The typed start is accepted as it is and the end stays 117. The overlap is only reported
    // when numbering is asked for, since 105 is not above the previous end of 112.
    EXPECT_EQ(rangeBlocks(w).last(), QStringLiteral("105-117"));
    EXPECT_FALSE(w.CheckRangesAndNumber());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("甲组 三中 的起始号码不大于上一单位的结束号码！\r\n\r\n操作不能继续，请重新设置！"));
    EXPECT_EQ(m.ids(), before);
}

// Closing after blocks were laid out but not numbered asks whether to number them. A numbering
// refused has told the operator what is wrong with the ranges as saved: closing then claims no
// change and asks nothing.
TEST(FrmHMFW, ClosingAsksAboutAChangeNotYetNumberedOrRefused)
{
    // The first pass closes with the numbering still to be done, the second after a numbering was
    // refused.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        RangeWindowMeet m;
        if (refused) {
            // A second main group whose unit gets no block: the check looks at every group.
            m.meet.addGroup(2, QStringLiteral("乙组"));
            m.meet.addTeam(2, 1, QStringLiteral("四中"));
            m.meet.addAthlete(1000100, 2001, QStringLiteral("四甲"));
        }
        MsgBoxHook boxes;
        frmHM bib(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
        auto *w = new frmHMFW(m.ctx, m.meet.da(), bib);
        w->udHMWS()->setValue(3);
        w->txtsHM()->setText(QStringLiteral("101"));
        // The click itself saves the blocks to the database, which is why they are still found
        // there after closing with No.
        w->cmdAHMFW_Click();
        if (refused) {
            // 四中 has an athlete but no block, and that stops the numbering of 甲组 too, although its
            // blocks are complete.
            EXPECT_FALSE(w->CheckRangesAndNumber());
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("的号码范围没设置完全！")));
            boxes.clear();
        }
        boxes.answer(MsgNo);
        // Answering No declines the numbering but does not hold the window open, so close succeeds
        // in both passes.
        EXPECT_TRUE(w->close());
        if (refused) {
            EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
        } else {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].prompt,
                      QStringLiteral("号码范围、号码缺失已修改\r\n\r\n但未【自动编排号码】\r\n\r\n是否【自动编排号码】?"));
        }
        // Closing must leave the object alive, because it is deleted by hand here. The checks
        // after it read only the database.
        delete w;
        // The blocks stay saved; nobody was numbered.
        EXPECT_EQ(m.meet.value(QStringLiteral("SELECT sHM FROM tb_Team WHERE tID = 1001")).toString(), QStringLiteral("101"));
        EXPECT_EQ(m.ids().first(), QStringLiteral("1000000"));
    }
}

TEST(FrmHMDef, ANewPoolIsMadeAndNumbersTheListPassingOverItsMissingNumbers)
{
    RangeWindowMeet m;
    MsgBoxHook boxes;
    frmHM bib(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    // With no digits set in the context the pool falls back to four, hence the highest number of
    // 9999.
    m.ctx.AthNoDigits = 0;
    auto *pool = new frmHMDef(m.ctx, m.meet.da(), bib);
    EXPECT_EQ(pool->windowTitle(), QStringLiteral("号码库自定义"));
    EXPECT_EQ(pool->lowest(), 1);
    EXPECT_EQ(pool->highest(), 9999);
    // Row -1 holds the digits, row 0 the lowest number and row 1 the highest. They are written on
    // opening, before anything is confirmed.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT hmID, nHM FROM tb_HMDef ORDER BY hmID")), (QStringList{"-1|4", "0|1", "1|9999"}));
    // The timer is still pending here. The test fills the list by calling cmdHMFW_Click itself and
    // does not run the event loop.
    EXPECT_TRUE(pool->tmLoad()->isActive());
    ASSERT_TRUE(pool->cmdHMFW_Click());
    // One row for each of the 9999 numbers, and the heading.
    EXPECT_EQ(pool->fgHMD()->model().rows(), 10000);
    EXPECT_EQ(pool->lb(0)->text(), QStringLiteral("号码共：9999 个"));

    // A changed bound reaches the list only through the click that follows, which leaves ten
    // numbers and the heading.
    pool->setBound(frmHMDef::RowHighest, 10);
    ASSERT_TRUE(pool->cmdHMFW_Click());
    ASSERT_EQ(pool->fgHMD()->model().rows(), 11);
    // The pool starts at 1, so a row's index equals its number: 3 and 4 become missing, and 10 - 2
    // = 8 remain valid.
    pool->fgHMD()->startEdit(3, BibMissingList::ColMissing);
    pool->fgHMD()->startEdit(4, BibMissingList::ColMissing);
    EXPECT_EQ(pool->lb(1)->text(), QStringLiteral("有效号：8 个"));
    EXPECT_EQ(pool->lb(2)->text(), QStringLiteral("无效号：2 个"));
    EXPECT_TRUE(pool->chkOnlyDel()->isEnabled());

    // Eight valid numbers for eight athletes is the tightest pool that passes; the last athlete
    // gets 10, the upper bound itself.
    EXPECT_TRUE(pool->SavePoolAndNumber());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("编号成功！"));
    EXPECT_EQ(m.ids(), (QStringList{"1", "2", "5", "6", "7", "8", "9", "10"}));
    // The digits are passed on both to the shared context and to the bib window's spin box, so the
    // two agree.
    EXPECT_EQ(m.ctx.AthNoDigits, 4);
    EXPECT_EQ(bib.upCS(0)->value(), 4);
    EXPECT_EQ(pool->result(), QDialog::Accepted);
    delete pool;
}

TEST(FrmHMDef, APoolTooSmallOrReversedIsRefusedAndNothingMoreIsSaved)
{
    RangeWindowMeet m;
    MsgBoxHook boxes;
    frmHM bib(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    m.ctx.AthNoDigits = 3;
    auto *pool = new frmHMDef(m.ctx, m.meet.da(), bib);
    // The numbers 1 to 7 are one short for the eight athletes.
    pool->setBound(frmHMDef::RowHighest, 7);
    boxes.clear();
    EXPECT_FALSE(pool->SavePoolAndNumber());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("号码不够"));
    EXPECT_EQ(boxes.shown()[0].prompt, bibPoolTooSmallText(8, 7));
    EXPECT_EQ(m.ids().first(), QStringLiteral("1000000"));

    boxes.clear();
    // The highest is still 7, so a lowest of 20 reverses the bounds and the list is refused.
    pool->setBound(frmHMDef::RowLowest, 20);
    EXPECT_FALSE(pool->cmdHMFW_Click());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("最小号码 必须小于 最大号码\r\n\r\n请重新设置"));
    boxes.clear();
    EXPECT_TRUE(pool->close());
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Neither 7 nor 20 was stored: the rows are those written on opening. The highest stays 9999
    // even with three digits.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT hmID, nHM FROM tb_HMDef ORDER BY hmID")), (QStringList{"-1|3", "0|1", "1|9999"}));
    delete pool;
}

// A keyboard user tabbing from the digits to the bounds finds the bound's editor open and types
// the number at once; Tab from the list reaches the digits first.
TEST(FrmHMDef, TabbingToTheBoundsOpensTheirEditorForTyping)
{
    RangeWindowMeet m;
    MsgBoxHook boxes;
    frmHM bib(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    m.ctx.AthNoDigits = 4;
    auto *pool = new frmHMDef(m.ctx, m.meet.da(), bib);
    ASSERT_TRUE(pool->cmdHMFW_Click());
    pool->show();
    QApplication::setActiveWindow(pool);
    // Keyboard focus needs a shown and active window; without this wait the Tab keys below could
    // be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(pool));
    pool->fgHMD()->setFocus();
    QTest::keyClick(pool->fgHMD(), Qt::Key_Tab);
    ASSERT_TRUE(pool->udHMWS()->hasFocus());
    QTest::keyClick(pool->udHMWS(), Qt::Key_Tab);
    ASSERT_TRUE(pool->fgHM()->isEditing());
    EXPECT_EQ(pool->fgHM()->editRow(), frmHMDef::RowLowest);
    EXPECT_EQ(pool->fgHM()->editCol(), 1);
    // The keys go to whichever widget has the focus, which is the open editor and not the grid.
    // Return commits the text, and "0020" is read as the number 20.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0020"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(pool->lowest(), 20);
    EXPECT_TRUE(boxes.shown().isEmpty());
    delete pool;
}
