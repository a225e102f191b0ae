// The heat window on small meets: the modes and what each shows, the list and its choice, the
// surplus and finished heats of a grouped round, grouping a round with and without a heat count
// (the question answered and cancelled), the next-round hand-over and the wrapped display.
#include "scheduling/ui/frmfz.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "fakes/fakeclients.h"
#include "fakes/fakeservice.h"
#include "online/zevxmlhttp.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "support/fixturemeet.h"
#include "support/inputboxhook.h"
#include "support/msgboxhook.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Group 甲组 with units 一中 and 二中; the 100 m (first round grouped in two heats, final not
// grouped) with 6 athletes, the long jump (one ungrouped round) with 4, the 200 m (one ungrouped
// round without a heat count) with 5.
class FrmFzTest : public testing::Test {
protected:
    // Builds three events whose athlete ids run on without a gap: 101 to 106 in the 100 m, 107 to
    // 110 in the long jump and 111 to 115 in the 200 m. Many tests below name these ids directly.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        t1 = meet.addTeam(1, 1, QStringLiteral("一中"));
        t2 = meet.addTeam(1, 2, QStringLiteral("二中"));
        e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        e200 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("200米"));
        jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET NpG = 8")});
        for (const int e : {e100, e200, jump})
            meet.addGroupEvent(1, e);
        // Round 0 is the first round and round 6 the final. The fourth argument is the heat count;
        // the 200 m gets 0, so its grouping has to ask for one. A round added without "Y" counts
        // as not grouped.
        meet.addRound(1, e100, 0, 2, 0, QStringLiteral("Y"));
        meet.addRound(1, e100, 6, 1);
        meet.addRound(1, jump, 0, 1);
        meet.addRound(1, e200, 0, 0);
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛' WHERE roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛' WHERE roundID = 6")});
        qint64 id = 101;
        // The units alternate, and the six athletes fill two heats in order. For i = 4 that is
        // athlete 105 in heat 4 / 3 + 1 = 2 on lane 4 % 3 + 1 = 2.
        for (int i = 0; i < 6; ++i, ++id) {
            meet.addAthlete(id, i % 2 ? t2 : t1, QStringLiteral("百米%1").arg(i));
            meet.addEntry(id, 1, e100);
            // two heats of three, lanes 1..3
            meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 0, %2, %3, %4)")
                           .arg(e100).arg(i / 3 + 1).arg(i % 3 + 1).arg(id)});
        }
        // Number 100 is a heat row besides the two that hold athletes. It must survive when
        // surplus heats are removed, which a later test checks.
        for (const int h : {1, 2, 100})
            meet.addHeat(1, e100, 0, h);
        for (int i = 0; i < 4; ++i, ++id) {
            meet.addAthlete(id, i % 2 ? t2 : t1, QStringLiteral("跳远%1").arg(i));
            meet.addEntry(id, 1, jump);
        }
        for (int i = 0; i < 5; ++i, ++id) {
            meet.addAthlete(id, i % 2 ? t2 : t1, QStringLiteral("二百%1").arg(i));
            meet.addEntry(id, 1, e200);
        }
    }

    // Opens the window as most tests need it: without the opening question, at a fixed size and
    // shown. Showing it is needed because isVisible() is false for each control of a hidden
    // window.
    std::unique_ptr<frmFZ> open(const HeatWindowHandOver &handOver = {})
    {
        auto w = std::make_unique<frmFZ>(ctx, meet.da(), context, handOver);
        w->tmLoad()->stop(); // its question is tested on its own
        w->resize(1400, 900); // wide enough for eight lanes side by side
        w->show();
        return w;
    }
    // Finds the place of a round in the list by its id. The place cannot be written as a constant,
    // because a round moves when it is grouped or ungrouped. A miss is recorded as a failure and
    // gives -1.
    int itemOf(frmFZ &w, qint64 gerID)
    {
        for (int i = 0; i < w.list().items.size(); ++i)
            if (w.list().items.at(i).gerID == gerID)
                return i;
        ADD_FAILURE() << "no item " << gerID;
        return -1;
    }
    // The id of a round of group 1: the group times 1000000, plus the event times 100, plus the
    // round. Event 3 with round 6 gives 1000306.
    qint64 gerID(int eventID, int roundID) { return 1000000 + eventID * 100 + roundID; }

    AppContext ctx;
    // A test that needs result entry, an upload or a client of the fake service puts it in here
    // before it opens the window.
    SchedulingWindowContext context{&ctx, nullptr, {}, {}};
    FixtureMeet meet;
    MsgBoxHook boxes;
    int t1 = 0, t2 = 0, e100 = 0, e200 = 0, jump = 0;
};

TEST_F(FrmFzTest, BeforeTheMeetTheFirstUngroupedRoundIsShownWithItsButton)
{
    auto w = open();
    EXPECT_EQ(w->mode(), HeatWindowMode::PreMeet);
    EXPECT_EQ(w->windowTitle(), ctx.SoftTitle + QStringLiteral("__赛前分组"));
    // Only the three first rounds are listed before the meet. The final of the 100 m exists as
    // well but is not offered yet.
    ASSERT_EQ(w->list().items.size(), 3);
    EXPECT_EQ(w->lblMSG()->text(), QStringLiteral("2个项目未分组，1个项目已分组"));
    EXPECT_EQ(w->cmdAutoFZ()->toolTip(), QStringLiteral("对所有【未分组】项目自动分组"));
    EXPECT_EQ(w->cpXM()->ListIndex(), 0);
    // The ungrouped rounds stand at the top, so the window opens on one that still needs work.
    EXPECT_FALSE(w->list().items.at(0).grouped);
    EXPECT_EQ(w->cmdFZ()->text(), QStringLiteral("分组"));
    EXPECT_TRUE(w->cmdFZ()->isVisible());
    EXPECT_FALSE(w->fgFZ()->isVisible());
    EXPECT_EQ(w->lblT()->text(), QStringLiteral("单击“分组”按钮，将对该项目进行分组及编排道序"));
    // The count needs the table to exist, so it shows both that opening has created it and that it
    // is empty.
    EXPECT_EQ(meet.count(QStringLiteral("tb_FZ")), 0) << "the undo table is made anew";
}

TEST_F(FrmFzTest, TheQuestionOfTheTimerStartsAutomaticGroupingOnYes)
{
    // The window is made here without open(), which would stop the timer that this test is about.
    // The timer's slot is then called directly, so the test does not wait for the 500 ms.
    auto w = std::make_unique<frmFZ>(ctx, meet.da(), context, HeatWindowHandOver{});
    EXPECT_TRUE(w->tmLoad()->isActive());
    EXPECT_EQ(w->tmLoad()->interval(), 500);
    boxes.answer(MsgNo);
    w->tmLoad_Timer();
    // No leaves both rounds ungrouped, and the slot can be run again for the other answer.
    EXPECT_EQ(w->list().ungrouped, 2);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("有 2 个项目未完成分组\r\n\r\n是否让软件自动完成分组？"));
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    boxes.answer(MsgYes);
    InputBoxHook input;
    input.answer(QStringLiteral("2")); // the 200 m has no heat count
    w->tmLoad_Timer();
    EXPECT_EQ(w->list().ungrouped, 0);
    EXPECT_EQ(w->lblMSG()->text(), QStringLiteral("3个项目已分组"));
    // All five athletes of the 200 m are placed, so the number typed into the input box was used.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(e200)), 5);
}

TEST_F(FrmFzTest, AMeetWithoutRoundsShowsOnlyTheRedMessage)
{
    meet.exec({QStringLiteral("DELETE FROM tb_ER")});
    auto w = open();
    EXPECT_TRUE(w->lblEmpty()->isVisible());
    EXPECT_EQ(w->lblEmpty()->text(), QStringLiteral("无项目赛次数据！所有报名表都进入软件后，再操作！"));
    // The loop covers every button in the window, including those nested in frames.
    for (QPushButton *b : w->findChildren<QPushButton *>())
        EXPECT_FALSE(b->isVisible()) << b->text().toStdString();
    EXPECT_FALSE(w->cpXM()->isVisible());
}

TEST_F(FrmFzTest, AGroupedFirstRoundShowsItsHeatsAndLosesASurplusHeat)
{
    // A third heat is added without an athlete in it. Choosing the round has to remove this row
    // from the database, not just leave it out of the grid.
    meet.addHeat(1, e100, 0, 3);
    auto w = open();
    w->cpXM()->setListIndex(itemOf(*w, gerID(e100, 0)));
    EXPECT_EQ(w->cmdFZ()->text(), QStringLiteral("重新分组"));
    EXPECT_TRUE(w->cmdFZ()->isEnabled());
    EXPECT_TRUE(w->fgFZ()->isVisible());
    const GridModel &g = w->fgFZ()->model();
    // Two heats and the header line make three rows.
    ASSERT_EQ(g.rows(), 3);
    // One caption column and eight lanes from the NpG of 8 make nine, although only lanes 1 to 3
    // are taken.
    EXPECT_GE(g.cols(), 9) << "a track round shows every lane";
    EXPECT_EQ(g.text(1, 0), QStringLiteral("1组"));
    EXPECT_EQ(g.text(0, 1), QStringLiteral("1"));
    // The cell data holds the athlete's id, apart from the displayed text. 104 is the fourth
    // athlete and so the first of heat 2.
    EXPECT_EQ(g.cellData(2, 1).toLongLong(), 104);
    EXPECT_EQ(g.text(1, 1), QStringLiteral("百米0\r\n\r\n一中"));
    // Heat 3 is gone, while 100 has stayed although it holds no athlete either.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID FROM tb_SG WHERE roundID = 0 AND eventID = %1 ORDER BY sgID").arg(e100)),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("100")}));
    EXPECT_EQ(w->lblT()->text(), QStringLiteral("单击“重新分组”按钮，将重新对该项目进行分组及编排道序"));
}

TEST_F(FrmFzTest, AFinishedHeatForbidsRegroupingTheRound)
{
    // A single finished heat is enough to lock the whole round. Only row 2 is reported as
    // finished, and heats can still be added.
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE sgID = 2")});
    auto w = open();
    w->cpXM()->setListIndex(itemOf(*w, gerID(e100, 0)));
    EXPECT_FALSE(w->cmdFZ()->isEnabled());
    EXPECT_EQ(w->finishedHeatRows(), (QList<bool>{false, true}));
    EXPECT_EQ(w->lblT()->text(), QStringLiteral("该项目已有小组成绩录入完毕，不能重新进行分组！"));
    EXPECT_TRUE(w->cmdAddRow()->isEnabled());
}

TEST_F(FrmFzTest, DuringTheMeetEveryGroupedRoundIsListedAndTheHandedOneShown)
{
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'Y' WHERE roundID = 6")});
    meet.addHeat(1, e100, 6, 1);
    meet.addHeat(1, e100, 6, 2); // a later round keeps its heats beyond the grid
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 6, 1, 4, 101)").arg(e100)});
    HeatWindowHandOver h;
    // The round handed over in FZGerID puts the window into its mode for changes during the meet
    // and is chosen in the list, in place of the first ungrouped round.
    h.FZGerID = QString::number(gerID(e100, 6));
    auto w = open(h);
    EXPECT_EQ(w->mode(), HeatWindowMode::InMeet);
    EXPECT_EQ(w->windowTitle(), ctx.SoftTitle + QStringLiteral("__赛中修改"));
    // All four rounds of the fixture are listed now, the final included.
    EXPECT_EQ(w->list().items.size(), 4);
    EXPECT_EQ(w->currentRound(), (RoundKey{1, e100, 6}));
    EXPECT_FALSE(w->cmdFZ()->isVisible());
    EXPECT_FALSE(w->cmdCancelFZ()->isVisible()) << "result entry's round cannot be ungrouped here";
    // The second heat of the final is empty, yet it is kept. The removal seen on the first round
    // must not reach later rounds.
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("roundID = 6")), 2);
}

TEST_F(FrmFzTest, GroupingARoundSavesItAndMovesItToTheEnd)
{
    auto w = open();
    // The place is noted before the click because the round leaves it when it is grouped.
    const int index = itemOf(*w, gerID(jump, 0));
    w->cpXM()->setListIndex(index);
    w->cmdFZ()->click();
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ FROM tb_ER WHERE eventID = %1").arg(jump)).toString(), QStringLiteral("Y"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(jump)), 4);
    EXPECT_EQ(w->list().items.last().gerID, gerID(jump, 0));
    EXPECT_TRUE(w->list().items.last().text.startsWith(QStringLiteral("√ ")));
    EXPECT_EQ(w->cpXM()->List(w->cpXM()->ListCount() - 1), w->list().items.last().text);
    EXPECT_EQ(w->lblMSG()->text(), QStringLiteral("1个项目未分组，2个项目已分组"));
    // The grouped round has moved to the end and the others have closed up, so the same index now
    // stands for the round after it.
    EXPECT_EQ(w->cpXM()->ListIndex(), index) << "the next item is chosen";
}

TEST_F(FrmFzTest, ARoundWithoutHeatCountAsksForOneAndACancelStops)
{
    InputBoxHook inputs;
    auto w = open();
    w->cpXM()->setListIndex(itemOf(*w, gerID(e200, 0)));
    // The cancelled input box has to end the grouping before anything is written, so no start list
    // may exist afterwards.
    inputs.cancel();
    w->cmdFZ()->click();
    ASSERT_EQ(inputs.asked().size(), 1);
    EXPECT_TRUE(inputs.asked().at(0).prompt.contains(QStringLiteral(" 参赛人(队)数为：5 ！")));
    // The prompt names the five entrants, and one heat is proposed for them.
    EXPECT_EQ(inputs.asked().at(0).proposed, QStringLiteral("1"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(e200)), 0);

    // The round is looked up and chosen again, so the second try does not depend on what the
    // cancelled one left chosen.
    w->cpXM()->setListIndex(itemOf(*w, gerID(e200, 0)));
    inputs.answer(QStringLiteral("2"));
    w->cmdFZ()->click();
    // The typed number is stored as the round's heat count, so it does not have to be asked again.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT gN FROM tb_ER WHERE eventID = %1").arg(e200)).toInt(), 2);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(e200)), 5);
    EXPECT_EQ(w->list().items.last().textData(), QStringLiteral("2|0"));
}

TEST_F(FrmFzTest, AnEventMissingFromTheCatalogueGroupsEightToAHeat)
{
    // The event is listed through its catalogue entry 153, but its own number 152 is gone.
    meet.addCatalogueEvent(153, QStringLiteral("男子"), QStringLiteral("三级跳远"), QStringLiteral("田赛"));
    // The group's event now points to entry 153, while the window looks up heat size and lanes by
    // the event's own number 152. As that entry is deleted, the defaults must apply and not the 12
    // and "1,2" of entry 153.
    meet.exec({QStringLiteral("UPDATE tb_evID SET NpG = 12, Lines = '1,2' WHERE evID = 153"),
               QStringLiteral("UPDATE tb_JBevent SET evID = 153 WHERE eventID = %1").arg(jump),
               QStringLiteral("DELETE FROM tb_evID WHERE evID = 152")});
    auto w = open();
    w->cpXM()->setListIndex(itemOf(*w, gerID(jump, 0)));
    EXPECT_EQ(w->lanes().heatSize, 8);
    EXPECT_NE(w->lanes().lanes, QStringLiteral("1,2")) << "not the lanes of the entry it is listed by";
}

TEST_F(FrmFzTest, TheNextRoundOpensOnTheRoundAfterTheRankedOne)
{
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('Print', 'FZNext', '1,8,4')")});
    HeatWindowHandOver h;
    // FZMode carries the id of the round that was ranked, not of the one to be grouped. The window
    // works out the round to open from it: round 6 after round 0.
    h.FZMode = QString::number(gerID(e100, 0));
    h.NextRoundTF = QStringLiteral("径赛");
    // The qualifiers are separated by ↑, and each one is given as id, name and unit with | between
    // them.
    h.NextRoundAths = QStringLiteral("101|百米0|一中↑104|百米3|二中");
    auto w = open(h);
    EXPECT_EQ(w->mode(), HeatWindowMode::NextRound);
    EXPECT_EQ(w->windowTitle(), ctx.SoftTitle + QStringLiteral("__后继赛次分组"));
    EXPECT_EQ(w->currentRound(), (RoundKey{1, e100, 6}));
    EXPECT_EQ(w->lbl0()->text(), QStringLiteral("甲组 男子 100米 决赛"));
    EXPECT_FALSE(w->cpXM()->isVisible());
    EXPECT_EQ(w->cmdFZ()->text(), QStringLiteral("开始分组"));
    EXPECT_FALSE(w->fgFZ()->isVisible());
    EXPECT_FALSE(w->cmdCancelFZ()->isVisible());
    EXPECT_FALSE(w->cmdAutoFZ()->isVisible());
    // The paper list and the lane count are set up when the window opens, before the first step of
    // the wizard.
    EXPECT_EQ(w->cpPaper()->ListIndex(), 1);
    EXPECT_EQ(w->cpPaper()->ItemSt(2), QStringLiteral("K6"));
    EXPECT_EQ(w->lanes().laneCount, 8);
    EXPECT_EQ(w->EventSex(), QStringLiteral("男"));
    w->cmdFZ()->click();
    EXPECT_EQ(w->cmdFZ()->text(), QStringLiteral("下一步")) << "the wizard seeded";
    w->close();
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'FZNext'")).toString(), QStringLiteral("1,8,4"))
        << "the print frame was not shown: the row is kept";
    // Closing drops the undo table itself, not just its rows, so the name must be gone from
    // SQLite's schema table.
    EXPECT_EQ(meet.count(QStringLiteral("sqlite_master"), QStringLiteral("name = 'tb_FZ'")), 0);
}

TEST_F(FrmFzTest, ClosingStoresTheTeamCounterAndRepairsHeats)
{
    // The running counter for temporary team ids lives in the context and is negative. Closing
    // writes it to tb_sys, so the numbering can go on from there.
    ctx.NextTmpAthID = -7;
    // Afterwards the long jump has no heat row at all. Closing brings back one, in line with the
    // heat count of 1 stored for its round.
    meet.exec({QStringLiteral("DELETE FROM tb_SG WHERE eventID = %1").arg(jump)});
    auto w = open();
    w->close();
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'TMaID'")).toString(), QStringLiteral("-7"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("eventID = %1").arg(jump)), 1);
}

// Result entry as the heat window sees it: records what it was asked.
class FakeResultEntry : public ResultEntrySide {
public:
    QString cpTF() const override { return tf; }
    bool hasHeatsListed() const override { return heats; }
    void showAgain() override { calls << QStringLiteral("show"); }
    void cpXZ_Change() override { calls << QStringLiteral("cpXZ"); }
    void cpXM_Change() override { calls << QStringLiteral("cpXM"); }
    QString tf = QStringLiteral("径赛");
    // Decides which refresh the window asks for when it hands control back, so a test can switch
    // between the two ways.
    bool heats = true;
    QStringList calls;
};

TEST_F(FrmFzTest, ClosingReturnsToResultEntryWithItsHeatOrItsRound)
{
    FakeResultEntry cj;
    context.resultEntry = &cj;
    HeatWindowHandOver h;
    h.FZGerID = QString::number(gerID(e100, 0));
    // Result entry is shown first and refreshed after that. With heats listed the heat choice is
    // refreshed; without any, the event choice is.
    open(h)->close();
    EXPECT_EQ(cj.calls, (QStringList{QStringLiteral("show"), QStringLiteral("cpXZ")}));
    cj.calls.clear();
    cj.heats = false;
    open(h)->close();
    EXPECT_EQ(cj.calls, (QStringList{QStringLiteral("show"), QStringLiteral("cpXM")}));
    cj.calls.clear();
    open()->close(); // from the menu: back to the main window, result entry is left alone
    EXPECT_TRUE(cj.calls.isEmpty());
}

TEST_F(FrmFzTest, AFieldHandOverOffersTheQualifyingAttemptsCarried)
{
    FakeResultEntry cj;
    context.resultEntry = &cj;
    HeatWindowHandOver h;
    h.FZMode = QString::number(gerID(e100, 0));
    h.NextRoundTF = QStringLiteral("径赛");
    // The box is first checked with a track round handed over. After that only NextRoundTF
    // changes, while the round and the type in the fake result entry stay as they are, so the
    // handed-over text alone must account for the difference.
    EXPECT_FALSE(open(h)->chkJG2JS()->isVisible());
    // The round handed over decides, whatever list result entry shows (its review list holds
    // track and field rounds together).
    h.NextRoundTF = QStringLiteral("田赛");
    auto w = open(h);
    EXPECT_EQ(w->mode(), HeatWindowMode::NextRound);
    EXPECT_FALSE(w->chkJG2JS()->isHidden());
    EXPECT_TRUE(w->chkJG2JS()->isVisible());
}

TEST_F(FrmFzTest, TheWrappedDisplayMapsItsCellsToHeatsAndPositions)
{
    auto w = open();
    // The wrapped display is chosen when a round is loaded and the positions do not fit. The
    // window is therefore shrunk first, and the pending resize events are processed before the
    // round is chosen.
    w->resize(w->minimumSize());
    QCoreApplication::processEvents();
    // Heat 1 moves from lanes 1 to 3 to lanes 10 to 12, which makes the grid twelve positions
    // wide.
    meet.exec({QStringLiteral("UPDATE tb_Result SET LO = LO + 9 WHERE eventID = %1 AND sgID = 1").arg(e100)});
    w->cpXM()->setListIndex(itemOf(*w, gerID(e100, 0)));
    ASSERT_TRUE(w->MLpG) << "twelve positions do not fit across";
    const GridModel &g = w->fgFZ()->model();
    // find athlete 101, stored in heat 1 position 10
    bool found = false;
    // A wrapped heat takes several grid lines, so row and column no longer equal heat and lane.
    // The cell is found by its athlete id and then translated back by heatCellAt().
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 1; c < g.cols(); ++c)
            if (g.cellData(r, c).toLongLong() == 101) {
                const WrappedCell at = w->heatCellAt(r, c);
                EXPECT_EQ(at.heat, 1);
                EXPECT_EQ(at.position, 10);
                found = true;
            }
    // Without this check the test would pass if athlete 101 were nowhere in the grid.
    EXPECT_TRUE(found);
    EXPECT_EQ(w->heatCellAt(0, 1).heat, 0) << "a header line holds no entry";
    // another round switches the wrapped display off
    w->cpXM()->setListIndex(itemOf(*w, gerID(jump, 0)));
    EXPECT_FALSE(w->MLpG);
}

// ---- automatic grouping ----

TEST_F(FrmFzTest, AutomaticGroupingGroupsOnlyTheUngroupedRoundsAndNeverAFinishedOne)
{
    // The long jump is ungrouped but has a finished heat with a result.
    meet.addHeat(1, jump, 0, 1);
    // The heat is finished and athlete 107 has a result, but the round is still marked as
    // ungrouped. Drawing it again would destroy that result.
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE eventID = %1").arg(jump),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result) VALUES (1, %1, 0, 1, 1, 107, '6.01')")
                   .arg(jump)});
    // Athlete, heat and lane in one text each, taken before and after the run. A redraw with the
    // same number of athletes would not show in a plain count.
    const QString rows100 = QStringLiteral("SELECT athID || ':' || sgID || ':' || LO FROM tb_Result WHERE eventID = %1 ORDER BY athID").arg(e100);
    const QStringList before = meet.rows(rows100);
    auto w = open();
    InputBoxHook input;
    input.answer(QStringLiteral("1")); // the 200 m has no heat count
    w->cmdAutoFZ()->click();

    EXPECT_TRUE(boxes.shown().isEmpty());
    // The only question was the heat count of the 200 m.
    EXPECT_EQ(input.asked().size(), 1);
    EXPECT_EQ(meet.rows(rows100), before) << "a grouped round is left alone";
    // Only the one stored result may be there. The other three jumpers have entries, but they are
    // not drawn into a round that has already run.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID || ':' || result FROM tb_Result WHERE eventID = %1").arg(jump)),
              QStringList{QStringLiteral("107:6.01")});
    // The finished round is marked as grouped without a draw, which takes it off the list of
    // rounds still open.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ FROM tb_ER WHERE eventID = %1").arg(jump)).toString(), QStringLiteral("Y"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1 AND sgID = 1").arg(e200)), 5);
    // The mark and the heat count are read together: grouped, with the single heat that was typed
    // in.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ || gN FROM tb_ER WHERE eventID = %1").arg(e200)).toString(), QStringLiteral("Y1"));
    // The window as before the run, its list read again.
    EXPECT_FALSE(w->PB()->isVisible());
    EXPECT_TRUE(w->cmdAutoFZ()->isVisible());
    EXPECT_TRUE(w->cpXM()->isEnabled());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->list().ungrouped, 0);
    EXPECT_EQ(w->lblMSG()->text(), QStringLiteral("3个项目已分组"));
    EXPECT_EQ(w->cpXM()->ListIndex(), 0);
    EXPECT_TRUE(w->roundLoaded());
}

TEST_F(FrmFzTest, AutomaticGroupingSkipsARoundWhoseHeatCountIsCancelled)
{
    auto w = open();
    InputBoxHook input;
    // The cancel skips the 200 m only. The run goes on and groups the long jump, so one round is
    // left ungrouped.
    input.cancel(); // the 200 m's heat count
    w->cmdAutoFZ()->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(input.asked().size(), 1);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ FROM tb_ER WHERE eventID = %1").arg(e200)).toString(), QStringLiteral("N"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(e200)), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(jump)), 4);
    EXPECT_EQ(w->list().ungrouped, 1);
    // A timer still running would bring up the question again right after the user has declined
    // the heat count.
    EXPECT_FALSE(w->tmLoad()->isActive()) << "the rounds left are not offered again at once";
}

TEST_F(FrmFzTest, RegroupingEveryRoundWithoutStartListsAsksNothing)
{
    // Each first round counts as grouped, but no start list exists. With nothing ungrouped the
    // button works on all rounds, and as there is nothing to lose it must not ask for
    // confirmation.
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'Y', gN = 1 WHERE roundID = 0"), QStringLiteral("DELETE FROM tb_Result")});
    auto w = open();
    EXPECT_EQ(w->cmdAutoFZ()->toolTip(), QStringLiteral("对【所有项目】自动分组"));
    w->cmdAutoFZ()->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    // One text for each event with the number of athletes drawn, to compare with the 6, 5 and 4
    // entries.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID || ':' || count(*) FROM tb_Result GROUP BY eventID ORDER BY eventID")),
              (QStringList{QStringLiteral("%1:6").arg(e100), QStringLiteral("%1:5").arg(e200), QStringLiteral("%1:4").arg(jump)}));
}

// The answers given to the message boxes in turn, and whether the action is carried out in the
// end. The tests for cancelling a grouping use it too, and there the flag means that the grouping
// is gone.
struct AutoAnswers {
    const char *name;
    QList<int> answers;
    bool regrouped;
};

// Makes GoogleTest print the case name instead of the raw bytes of the struct. It is found through
// the type's namespace, so it has to stay in the same one as AutoAnswers.
void PrintTo(const AutoAnswers &a, std::ostream *os) { *os << a.name; }

class FrmFzRegroupAll : public FrmFzTest, public testing::WithParamInterface<AutoAnswers> {};

// The 100 m has a finished heat and a result: it is never regrouped, whatever the answers; the
// long jump's start list (lanes above 10, as no draw gives them) is what the question is about.
TEST_P(FrmFzRegroupAll, RegroupingEveryRoundAsksTwiceAndANoKeepsEverything)
{
    // The long jump's athletes 107 to 110 get positions 10 + athID - 106, which is 11 to 14. A
    // fresh draw for four athletes gives lower numbers, so the positions tell whether the round
    // was drawn again.
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'Y', gN = 1 WHERE roundID = 0"),
               QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE eventID = %1 AND sgID = 1").arg(e100),
               QStringLiteral("UPDATE tb_Result SET result = '11.80', pos = 1 WHERE athID = 101"),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) SELECT 1, %1, 0, 1, 10 + athID - 106, athID"
                              " FROM tb_Sign WHERE eventID = %1").arg(jump)});
    // Takes the results and the heats of the 100 m as one list of texts. It is run before and
    // after the click, so a change in either table shows up.
    const auto run = [this] {
        return meet.rows(QStringLiteral("SELECT sgID, LO, athID, IFNULL(result, ''), pos FROM tb_Result WHERE eventID = %1"
                                        " ORDER BY sgID, LO").arg(e100))
               + meet.rows(QStringLiteral("SELECT sgID, IFNULL(state, '') FROM tb_SG WHERE eventID = %1 ORDER BY roundID, sgID").arg(e100));
    };
    const QStringList before = run();
    auto w = open();
    for (const int a : GetParam().answers)
        boxes.answer(a);
    w->cmdAutoFZ()->click();
    // As many boxes as answers: a No to the first question ends the matter, and the second one
    // comes only after a Yes.
    ASSERT_EQ(boxes.shown().size(), GetParam().answers.size());
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("【自动分组】将丢失所有分组信息！\r\n\r\n已有成绩或已完成的 1 个赛次保持原分组，不重新分组。"
                                                         "\r\n\r\n确定要进行【自动分组】操作吗？"));
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    if (boxes.shown().size() > 1)
        EXPECT_EQ(boxes.shown().at(1).title, QStringLiteral("再次确定"));
    EXPECT_EQ(run(), before) << "the round that has run stays as it was";
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(jump)), 4);
    // The count of four above holds either way, so this line makes the difference: no position
    // above 10 is left after a redraw, and all four are left after a No.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1 AND LO > 10").arg(jump)), GetParam().regrouped ? 0 : 4);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ FROM tb_ER WHERE eventID = %1 AND roundID = 0").arg(e100)).toString(),
              QStringLiteral("Y"));
}

// A grouped round marked to be regrouped (by an import of an older program, or the rounds
// window) whose heats have run: the offer's Yes groups the others and leaves it as it was.
TEST_F(FrmFzTest, TheOfferNeverRedrawsARoundMarkedToBeRegroupedThatHasRun)
{
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'A' WHERE eventID = %1 AND roundID = 0").arg(e100),
               QStringLiteral("UPDATE tb_SG SET state = 'CJ', WH = '+0.4' WHERE eventID = %1 AND sgID IN (1, 2, 100)").arg(e100),
               QStringLiteral("UPDATE tb_Result SET result = '12.' || athID, pos = 1 + (athID - 101) % 3 WHERE eventID = %1").arg(e100)});
    const QString rows = QStringLiteral("SELECT sgID, LO, athID, result, pos FROM tb_Result WHERE eventID = %1 ORDER BY sgID, LO").arg(e100);
    const QStringList before = meet.rows(rows);
    auto w = std::make_unique<frmFZ>(ctx, meet.da(), context, HeatWindowHandOver{});
    // The 100 m counts as ungrouped because of its mark "A", together with the long jump and the
    // 200 m.
    EXPECT_EQ(w->list().ungrouped, 3);
    boxes.answer(MsgYes);
    InputBoxHook input;
    input.answer(QStringLiteral("2")); // the 200 m has no heat count
    w->tmLoad_Timer();
    EXPECT_EQ(meet.rows(rows), before);
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("eventID = %1 AND state = 'CJ'").arg(e100)), 3);
    // The mark goes back to "Y" although nothing was drawn. Otherwise the round would be offered
    // again each time.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ FROM tb_ER WHERE eventID = %1 AND roundID = 0").arg(e100)).toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(w->list().ungrouped, 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(e200)), 5);
}

// The three ways through the two questions. Only a Yes to both carries the action out.
INSTANTIATE_TEST_SUITE_P(Answers, FrmFzRegroupAll,
                         testing::Values(AutoAnswers{"NoAtFirst", {MsgNo}, false}, AutoAnswers{"NoAtSecond", {MsgYes, MsgNo}, false},
                                         AutoAnswers{"YesTwice", {MsgYes, MsgYes}, true}),
                         [](const testing::TestParamInfo<AutoAnswers> &info) { return std::string(info.param.name); });

TEST_F(FrmFzTest, AFailedRoundStaysAsItWasAndTheOthersAreGrouped)
{
    // The trigger makes SQLite refuse each new result row of the long jump, so saving this one
    // round fails while the others can still be written.
    meet.exec({QStringLiteral("CREATE TRIGGER fz_fail BEFORE INSERT ON tb_Result WHEN NEW.eventID = %1"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END").arg(jump)});
    auto w = open();
    InputBoxHook input;
    input.answer(QStringLiteral("1"));
    w->cmdAutoFZ()->click();
    // The failure is reported in one box that names the event, and the run is not broken off by
    // it.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("以下项目未能自动分组")));
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("跳远")));
    // Neither the mark nor any row of the failed round has been kept, so it can be grouped again
    // later.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ FROM tb_ER WHERE eventID = %1").arg(jump)).toString(), QStringLiteral("N"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(jump)), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(e200)), 5);
    EXPECT_EQ(w->list().ungrouped, 1);
}

// ---- cancelling a grouping ----

TEST_F(FrmFzTest, CancellingWithoutResultsAsksNothing)
{
    auto w = open();
    const int index = itemOf(*w, gerID(e100, 0));
    w->cpXM()->setListIndex(index);
    ASSERT_TRUE(w->cmdCancelFZ()->isVisible());
    w->cmdCancelFZ()->click();
    // The six rows of the start list hold no results, so there is nothing to warn about.
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(e100)), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("eventID = %1").arg(e100)), 3) << "the heats stay";
    EXPECT_EQ(w->list().items.last().gerID, gerID(e100, 0));
    // An ungrouped item begins with three blanks where a grouped one has the tick. The round has
    // also moved to the end of the list.
    EXPECT_TRUE(w->list().items.last().text.startsWith(QStringLiteral("   ")));
    EXPECT_EQ(w->list().ungrouped, 3);
    EXPECT_EQ(w->lblMSG()->text(), QStringLiteral("3个项目未分组"));
}

class FrmFzCancel : public FrmFzTest, public testing::WithParamInterface<AutoAnswers> {};

TEST_P(FrmFzCancel, CancellingRemovesTheLaterRoundsResultsAfterTwoYes)
{
    // The final holds two delivered results.
    meet.addHeat(1, e100, 6, 1);
    // Both rounds of the 100 m are grouped now. Cancelling the first one has to take the final
    // with it, because the finalists come out of that round.
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'Y' WHERE eventID = %1").arg(e100),
               QStringLiteral("UPDATE tb_SG SET state = 'BJ' WHERE eventID = %1 AND roundID = 6").arg(e100),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result) VALUES"
                              " (1, %1, 6, 1, 1, 101, '10.50'), (1, %1, 6, 1, 2, 104, '10.70')").arg(e100)});
    auto w = open();
    const int index = itemOf(*w, gerID(e100, 0));
    w->cpXM()->setListIndex(index);
    for (const int a : GetParam().answers)
        boxes.answer(a);
    // The click runs through both questions, so the answers have to be queued before it.
    w->cmdCancelFZ()->click();
    ASSERT_EQ(boxes.shown().size(), GetParam().answers.size());
    // First the results that go, one a line; then the window's own words again.
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("特别提示"));
    // The second button is the default, so pressing Enter by mistake answers No.
    EXPECT_EQ(boxes.shown().at(0).style, MsgYesNo | MsgExclamation | MsgDefaultButton2);
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("第1组第1道 10.50\r\n")))
        << boxes.shown().at(0).prompt.toStdString();
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("第1组第2道 10.70")));
    if (boxes.shown().size() > 1) {
        EXPECT_EQ(boxes.shown().at(1).title, QStringLiteral("再次确认"));
        EXPECT_EQ(boxes.shown().at(1).prompt,
                  QStringLiteral("该项目已有小组录入成绩，建议不要取消分组！\r\n\r\n若强行取消分组，将自动删除本项目的本赛次及后继赛次的信息！"
                                 "\r\n\r\n                   强行取消分组吗？"));
        EXPECT_EQ(boxes.shown().at(1).style, MsgYesNo | MsgQuestion | MsgDefaultButton2);
    }
    const bool cancelled = GetParam().regrouped;
    // Six rows of the first round and two of the final make eight. They are either all kept or all
    // removed, and the two grouped marks and the delivered heat go the same way.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(e100)), cancelled ? 0 : 8);
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER"), QStringLiteral("eventID = %1 AND isFZ = 'Y'").arg(e100)), cancelled ? 0 : 2);
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("state = 'BJ'")), cancelled ? 0 : 1);
    EXPECT_EQ(w->list().items.at(itemOf(*w, gerID(e100, 0))).grouped, !cancelled);
    // After a cancelled grouping the round has moved to the end, so the old index belongs to
    // another round and stays chosen.
    if (cancelled)
        EXPECT_EQ(w->cpXM()->ListIndex(), index) << "the item now at the old place is chosen";
}

INSTANTIATE_TEST_SUITE_P(Answers, FrmFzCancel,
                         testing::Values(AutoAnswers{"NoAtFirst", {MsgNo}, false}, AutoAnswers{"NoAtSecond", {MsgYes, MsgNo}, false},
                                         AutoAnswers{"YesTwice", {MsgYes, MsgYes}, true}),
                         [](const testing::TestParamInfo<AutoAnswers> &info) { return std::string(info.param.name); });

// ---- the next-round wizard ----

// The heat upload as the wizard sees it: answers as told.
class FakeHeatUpload : public HeatUpload {
public:
    // Succeed and Fail each send their signal, while Silent sends none and so stands for a service
    // that does not answer.
    enum Answer { Succeed, Fail, Silent };
    // Success is reported through a timer of 0 ms, so it arrives from the event loop after start()
    // has returned. Failure is reported inside start(), before it returns. The window has to cope
    // with both orders.
    void start(qint64 gerID) override
    {
        started << gerID;
        if (answer == Succeed)
            QTimer::singleShot(0, this, [this] { emit succeeded(); });
        else if (answer == Fail)
            emit failed();
    }
    Answer answer = Succeed;
    QList<qint64> started;
};

// Who stands where: per heat its "position:athID" texts.
QStringList fzOccupants(const HeatGrid &g)
{
    QStringList out;
    // Heats and positions count from 1. An empty heat still adds an empty text, so index h - 1 of
    // the result is heat h.
    for (int h = 1; h <= g.heats(); ++h) {
        QStringList heat;
        for (int p = 1; p <= g.positions(); ++p)
            if (!g.isFree(h, p))
                heat << QStringLiteral("%1:%2").arg(p).arg(g.cell(h, p).athID);
        out << heat.join(QLatin1Char(' '));
    }
    return out;
}

class FrmFzWizardTest : public FrmFzTest {
protected:
    std::unique_ptr<frmFZ> openWizard()
    {
        // Two heats for the final, so that the four qualifiers can be spread and the order of the
        // heats can be drawn.
        meet.exec({QStringLiteral("UPDATE tb_ER SET gN = 2 WHERE roundID = 6")});
        HeatWindowHandOver h;
        h.FZMode = QString::number(gerID(e100, 0));
        h.NextRoundTF = QStringLiteral("径赛");
        // The order is the ranking of the first round, and the seeding goes by it.
        h.NextRoundAths = QStringLiteral("101|百米0|一中↑102|百米1|二中↑103|百米2|一中↑104|百米3|二中");
        return open(h);
    }
    void toLastStep(frmFZ &w)
    {
        // Three clicks lead to the end: the first seeds the heats, the second draws their order,
        // the third draws the lanes. The button then reads "完成", and the next click saves.
        for (int i = 0; i < 3; ++i)
            w.cmdFZ()->click();
        ASSERT_EQ(w.cmdFZ()->text(), QStringLiteral("完成"));
    }
};

TEST_F(FrmFzWizardTest, SteppingBackRestoresEachStepAndFinallyTheRoundAsStored)
{
    auto w = openWizard();
    w->cmdFZ()->click();
    EXPECT_EQ(w->step(), 0);
    EXPECT_EQ(w->cmdFZ()->text(), QStringLiteral("下一步"));
    // Until their order is drawn the heats have letters. From step 1 on they have numbers, and
    // stepping back has to bring the letters back.
    EXPECT_EQ(w->fgFZ()->model().text(1, 0), QStringLiteral("A组"));
    EXPECT_EQ(w->lblT()->text(), QStringLiteral("按成绩好坏分组已完成；\n可手动调整分组或者单击“下一步”按钮进行随机编排小组顺序。"));
    const QStringList seeded = fzOccupants(w->heats());
    // The ranking goes into the heats back and forth: 101 to the first, 102 and 103 to the second,
    // 104 to the first again. The position inside the heat is the order of arrival.
    EXPECT_EQ(seeded, (QStringList{QStringLiteral("1:101 2:104"), QStringLiteral("1:102 2:103")}));

    w->cmdFZ()->click();
    EXPECT_EQ(w->step(), 1);
    // The state before the draw is kept in the undo table, one row for each of the four
    // qualifiers.
    EXPECT_EQ(meet.count(QStringLiteral("tb_FZ"), QStringLiteral("FB = 0")), 4);
    EXPECT_TRUE(w->cmdPrevious()->isVisible());
    EXPECT_TRUE(w->cmdPrevious()->isEnabled());
    EXPECT_EQ(w->fgFZ()->model().text(1, 0), QStringLiteral("1组"));
    // The draw is random, so the result is noted here and compared after stepping back instead of
    // being written out as a constant.
    const QStringList ordered = fzOccupants(w->heats());

    w->cmdFZ()->click();
    EXPECT_EQ(w->step(), 2);
    EXPECT_EQ(w->cmdFZ()->text(), QStringLiteral("完成"));
    EXPECT_TRUE(w->fraPrint()->isVisible());
    EXPECT_EQ(w->lblT()->text(), QStringLiteral("整个分组及编排道序已完成；单击“完成”保存分组分道信息"));

    w->cmdPrevious()->click();
    EXPECT_EQ(w->step(), 1);
    // The stored arrangement must come back. A new draw could give another order of the heats.
    EXPECT_EQ(fzOccupants(w->heats()), ordered);
    EXPECT_EQ(w->fgFZ()->model().text(1, 0), QStringLiteral("1组"));
    EXPECT_EQ(w->cmdFZ()->text(), QStringLiteral("下一步"));
    EXPECT_EQ(w->lblT()->text(), QStringLiteral("随机编排小组顺序已完成；\n单击“下一步”按钮将进行随机编排道序"));

    w->cmdPrevious()->click();
    EXPECT_EQ(w->step(), 0);
    EXPECT_EQ(fzOccupants(w->heats()), seeded);
    EXPECT_EQ(w->fgFZ()->model().text(1, 0), QStringLiteral("A组"));
    EXPECT_FALSE(w->cmdPrevious()->isEnabled());

    // The button is disabled at step 0, and a click() on it would do nothing, so the handler is
    // called directly. It leads from the first step back to the state before the wizard, step -1.
    w->cmdPrevious_Click();
    EXPECT_EQ(w->step(), -1);
    EXPECT_EQ(w->cmdFZ()->text(), QStringLiteral("开始分组"));
    EXPECT_FALSE(w->fgFZ()->isVisible()) << "the round is not grouped yet";
}

TEST_F(FrmFzWizardTest, FinishingSavesMarksUploadsAndCloses)
{
    FakeHeatUpload upload;
    context.heatUpload = &upload;
    // The code of the meet must be set here, because without one there is no upload to wait for,
    // as the next test shows.
    ctx.GameCode = QStringLiteral("T1");
    auto w = openWizard();
    toLastStep(*w);
    EXPECT_TRUE(w->uploadPending());
    w->cmdFZ()->click();
    EXPECT_FALSE(w->isVisible());
    // The upload is started once, for the final that was grouped and not for the round it came
    // from.
    EXPECT_EQ(upload.started, QList<qint64>{gerID(e100, 6)});
    EXPECT_FALSE(w->uploadPending());
    // The round is marked as grouped and has its two heats, read as one text.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ || gN FROM tb_ER WHERE eventID = %1 AND roundID = 6").arg(e100)).toString(),
              QStringLiteral("Y2"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1 AND roundID = 6").arg(e100)), 4);
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("eventID = %1 AND roundID = 6 AND XG <> 4").arg(e100)), 0);
}

TEST_F(FrmFzWizardTest, ClosingAtTheLastStepSavesAsFinishingDoes)
{
    auto w = openWizard();
    toLastStep(*w);
    EXPECT_FALSE(w->uploadPending()) << "no web code";
    // Closing at the last step must not lose the finished arrangement, so the four qualifiers are
    // saved without a click on the button.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1 AND roundID = 6").arg(e100)), 4);
}

TEST_F(FrmFzWizardTest, OnlyAFieldRoundCarriesItsAttemptsIntoTheNextRound)
{
    // The setting "及格赛成绩带入决赛" as it stands by default: ticked.
    meet.exec({QStringLiteral("DELETE FROM tb_sys WHERE Type = 'Print' AND Name = 'SQTable'"),
               QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('Print', 'SQTable', '0,0,1,1')"),
               QStringLiteral("UPDATE tb_Result SET result = '10.85', Aff = '10.853' WHERE eventID = %1").arg(e100)});
    // The long jump's qualifying round, its four jumpers with their marks, and its final.
    meet.addRound(1, jump, 6, 1);
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'Y' WHERE eventID = %1 AND roundID = 0").arg(jump),
               QStringLiteral("UPDATE tb_ER SET roundName = '决赛' WHERE eventID = %1 AND roundID = 6").arg(jump)});
    // The marks are 07.10 to 07.40 for athletes 107 to 110. Only 107 has a list of attempts; the
    // others have just the mark, which covers the second way of carrying something over.
    for (int i = 0; i < 4; ++i)
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result, Aff)"
                                  " VALUES (1, %1, 0, 1, %2, %3, '%4', '%5')")
                       .arg(jump).arg(i + 1).arg(107 + i).arg(QStringLiteral("07.%1").arg((i + 1) * 10))
                       .arg(i == 0 ? QStringLiteral("07.10^X^07.00^^^$^^^^^") : QString())});
    struct Case {
        const char *name;
        int eventID;
        QString tf;
        QString aths;
        QStringList aff; // of the next round, by athlete
    };
    // The 100 m has a text in Aff as well, and it must not be taken along. For 107 the list of
    // attempts is copied as it stands, while for 108 the mark 07.20 becomes the first attempt and
    // the rest stays empty.
    const QList<Case> cases{
        {"the 100 m final: nothing carried", e100, QStringLiteral("径赛"),
         QStringLiteral("101|百米0|一中↑102|百米1|二中↑103|百米2|一中↑104|百米3|二中"),
         {QStringLiteral("101|"), QStringLiteral("102|"), QStringLiteral("103|"), QStringLiteral("104|")}},
        {"the long jump final: the attempts, or the mark as the first", jump, QStringLiteral("田赛"),
         QStringLiteral("107|跳远0|一中↑108|跳远1|二中"),
         {QStringLiteral("107|07.10^X^07.00^^^$^^^^^"), QStringLiteral("108|07.20^^^^^$^^^^^")}},
    };
    for (const Case &c : cases) {
        HeatWindowHandOver h;
        h.FZMode = QString::number(gerID(c.eventID, 0));
        h.NextRoundTF = c.tf;
        h.NextRoundAths = c.aths;
        auto w = open(h);
        // The box is ticked in both cases, so the difference in the results comes from the kind of
        // event and not from the setting.
        ASSERT_TRUE(w->chkJG2JS()->isChecked()) << c.name;
        toLastStep(*w);
        w->cmdFZ()->click();
        // A null Aff is read as an empty text, so "101|" stands for an athlete with nothing
        // carried over.
        EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, IFNULL(Aff, '') FROM tb_Result WHERE eventID = %1 AND roundID = 6"
                                           " ORDER BY athID").arg(c.eventID)),
                  c.aff)
            << c.name;
    }
}

TEST_F(FrmFzWizardTest, AFailedUploadKeepsTheWindowOpenForThreeTries)
{
    FakeHeatUpload upload;
    upload.answer = FakeHeatUpload::Fail;
    context.heatUpload = &upload;
    ctx.GameCode = QStringLiteral("T1");
    auto w = openWizard();
    toLastStep(*w);
    w->cmdFZ()->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->uploadFailures(), 1);
    // Each attempt to close starts the upload again. The second failure still keeps the window
    // open, and only the third lets it close, so a missing connection cannot hold the user there
    // for good.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(w->uploadFailures(), 2);
    EXPECT_TRUE(w->close()) << "the third failure lets it go";
    EXPECT_EQ(upload.started.size(), 3);
    // The four rows were written with the first click, and the two repeated uploads did not add
    // them again.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1 AND roundID = 6").arg(e100)), 4)
        << "saved once";
}

TEST_F(FrmFzWizardTest, AnUploadThatNeverAnswersEndsOnTheTimeLimit)
{
    FakeHeatUpload upload;
    upload.answer = FakeHeatUpload::Silent;
    context.heatUpload = &upload;
    ctx.GameCode = QStringLiteral("T1");
    auto w = openWizard();
    // The limit is lowered so that the test does not wait long for an answer that will not come.
    w->setUploadWaitLimit(1);
    toLastStep(*w);
    w->cmdFZ()->click();
    // Running out of time counts as a failure like any other: the upload is still pending, and the
    // window stays open for another try.
    EXPECT_EQ(w->uploadFailures(), 1);
    EXPECT_TRUE(w->uploadPending());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(FrmFzTest, MenuCodesOpenTheWindowThroughTheRegistry)
{
    for (const int code : {35, 61}) {
        const WindowRequest request = WorkWindows::menuTarget(code);
        EXPECT_EQ(request.window, Win::frmFZ);
        // A menu entry hands over no round, so the window opened from it starts in its ordinary
        // mode.
        EXPECT_EQ(HeatWindowHandOver::from(request).FZMode, QString());
    }
    WorkWindows windows;
    registerSchedulingWindows(windows, context);
    EXPECT_TRUE(windows.hasWindow(Win::frmFZ));
    // The window is registered, but the context has no open meet behind it, so create() gives a
    // null pointer that the caller has to expect.
    EXPECT_EQ(windows.create(WorkWindows::menuTarget(35)), nullptr) << "no meet is open";
}

// The window's own upload ("上传") against the fake service on loopback.
class FrmFzUploadTest : public FrmFzWizardTest {
protected:
    void SetUp() override
    {
        FrmFzWizardTest::SetUp();
        ASSERT_TRUE(fake.listening());
        // From here on the window's requests go to the fake service. The client factory has to be
        // in place before a test opens its window.
        context.createHttpClient = fakeServiceClients(fake, ctx);
    }
    static FakeService::Reply answer(const QString &text) { return fakeAnswer(text); }
    // A reply that counts as a failed upload: an error status on a connection that is dropped.
    static FakeService::Reply broken()
    {
        FakeService::Reply reply;
        reply.status = 500;
        reply.drop = true;
        return reply;
    }
    QList<FakeService::Request> uploads() const { return fake.log(QStringLiteral("s/App_UpInfo.asp")); }

    FakeService fake;
};

TEST_F(FrmFzUploadTest, TheButtonSendsTheHeatsAndShowsTheServicesText)
{
    fake.script(QStringLiteral("s/App_UpInfo.asp"), {answer(QStringLiteral("4<br>分组已收到"))});
    // All athletes move into heat 1. Those with even ids are then shifted by 3, so 102, 104 and
    // 106 get lanes 5, 4 and 6 beside 1, 3 and 2 for the others, and no lane is taken twice.
    meet.exec({QStringLiteral("UPDATE tb_Result SET sgID = 1 WHERE eventID = %1 AND sgID = 2").arg(e100),
               QStringLiteral("UPDATE tb_Result SET LO = LO + 3 WHERE eventID = %1 AND athID IN (102, 104, 106)").arg(e100)});
    HeatWindowHandOver h;
    h.FZGerID = QString::number(gerID(e100, 0));
    ctx.GameBegun = true;
    auto w = open(h);
    // click() does nothing on a disabled button, and the button belongs to the time after the meet
    // has begun, so its presence is asserted first.
    ASSERT_TRUE(w->cmdFZUp()->isVisible());
    w->cmdFZUp()->click();
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].code, 4);
    EXPECT_TRUE(sent[0].credential.endsWith(QStringLiteral("↑1↓%1↓0↓1↓0↓男↓").arg(e100))) << sent[0].credential.toStdString();
    // Heat 2 has lost its athletes. The upload tidies the grid before sending, so that no empty
    // heat is left and the remaining one is number 1.
    EXPECT_EQ(w->heats().heats(), 1) << "the emptied heat is gone";
    EXPECT_EQ(w->fgFZ()->model().text(1, 0), QStringLiteral("1组"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1 AND roundID = 0 AND sgID = 1").arg(e100)), 6);
    // The part of the reply after the <br> is shown to the user when the button was used. The
    // wizard's own upload, tested next, keeps it to itself.
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("分组已收到")));
}

TEST_F(FrmFzUploadTest, TheWizardsUploadIsAnsweredSilentlyAndTheWindowCloses)
{
    fake.script(QStringLiteral("s/App_UpInfo.asp"), {answer(QStringLiteral("4<br>分组已收到"))});
    auto w = openWizard();
    toLastStep(*w);
    EXPECT_TRUE(w->uploadPending());
    w->cmdFZ()->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->uploadPending());
    EXPECT_EQ(uploads().size(), 1);
    EXPECT_FALSE(boxes.anyContains(QStringLiteral("分组已收到")));
    const QString body = postedText(uploads()[0]);
    // Each of the four qualifiers contributes one ↓ to the posted text, so the sign can be used to
    // count the records.
    EXPECT_EQ(body.count(QStringLiteral("↓")), 4) << "one record per qualifier";
    // A track round carries nothing, though the setting is ticked.
    ASSERT_TRUE(w->chkJG2JS()->isChecked());
    EXPECT_TRUE(uploads()[0].credential.endsWith(QStringLiteral("↓2↓1↓男↓"))) << uploads()[0].credential.toStdString();
}

TEST_F(FrmFzUploadTest, FailuresAreCountedShownTwiceAndTheThirdLetsTheWindowClose)
{
    fake.script(QStringLiteral("s/App_UpInfo.asp"), {broken()});
    auto w = openWizard();
    toLastStep(*w);
    w->cmdFZ()->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->uploadFailures(), 1);
    ASSERT_GE(boxes.shown().size(), 2);
    // A failure shows two boxes, the error and then the advice to check the connection. The error
    // is therefore the last but one, whatever was shown before.
    const ShownBox &first = boxes.shown().at(boxes.shown().size() - 2);
    EXPECT_TRUE(first.prompt.startsWith(QStringLiteral("上传失败！\n\nMsg:")));
    EXPECT_EQ(first.title, QStringLiteral("错误"));
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("请确保电脑能上网后，再上传！"));
    EXPECT_FALSE(w->close());
    // The failure from the finishing click counts too, so two attempts to close are enough to
    // reach three.
    EXPECT_TRUE(w->close()) << "the third failure lets it go";
    EXPECT_EQ(w->uploadFailures(), 3);
    EXPECT_EQ(uploads().size(), 3);
}

TEST_F(FrmFzUploadTest, ARoundWithoutStartListSendsNothing)
{
    HeatWindowHandOver h;
    h.FZGerID = QString::number(gerID(e100, 0));
    ctx.GameBegun = true;
    auto w = open(h);
    // The rows are deleted after the window has loaded the round, so the handler finds no start
    // list although the grid was filled from one. It must look in the database, send nothing and
    // say so.
    meet.exec({QStringLiteral("DELETE FROM tb_Result")});
    w->cmdFZUp_Click();
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("无分组分道信息可上传！")));
}

// Hand edits of a grouped round during the meet: written at once, the grid in step.
class FrmFzEditTest : public FrmFzTest {
protected:
    // Opens the first round of the 100 m the way result entry hands it over once the meet has
    // begun.
    std::unique_ptr<frmFZ> openGrouped()
    {
        HeatWindowHandOver h;
        h.FZGerID = QString::number(gerID(e100, 0));
        ctx.GameBegun = true;
        return open(h);
    }
    // Reads heat and lane from the database, for example "2:3", so the tests can hold the stored
    // place against the grid.
    QString placeOf(int athID)
    {
        return meet.value(QStringLiteral("SELECT sgID || ':' || LO FROM tb_Result WHERE roundID = 0 AND athID = %1").arg(athID))
            .toString();
    }
};

TEST_F(FrmFzEditTest, SwapsOntoAnEntrantAndOntoAnEmptyLaneAreWrittenAtOnce)
{
    auto w = openGrouped();
    // In the unwrapped display a row is a heat and a column is a lane, which lets the swaps below
    // use grid positions directly.
    ASSERT_FALSE(w->MLpG);
    // Athlete 101 on heat 1, lane 1 changes places with 106 on heat 2, lane 3. Database, grid and
    // the heats in memory all have to show the exchange.
    ASSERT_TRUE(w->SwapHeatCells(1, 1, 2, 3, true));
    EXPECT_EQ(placeOf(101), QStringLiteral("2:3"));
    EXPECT_EQ(placeOf(106), QStringLiteral("1:1"));
    EXPECT_EQ(w->fgFZ()->model().cellData(1, 1).toLongLong(), 106);
    EXPECT_EQ(w->heats().cell(2, 3).athID, 101);
    ASSERT_GE(w->heats().positions(), 4);
    // Lane 4 of heat 2 is empty, so this is a move rather than an exchange: 102 goes there and its
    // old lane becomes free.
    ASSERT_TRUE(w->SwapHeatCells(1, 2, 2, 4, true));
    EXPECT_EQ(placeOf(102), QStringLiteral("2:4"));
    EXPECT_TRUE(w->heats().isFree(1, 2));
    EXPECT_FALSE(w->SwapHeatCells(0, 1, 1, 1, true)) << "the position header is no cell";
    EXPECT_FALSE(w->SwapHeatCells(1, 0, 1, 1, true)) << "nor is a caption";
}

TEST_F(FrmFzEditTest, AFailedSwapLeavesTheGridAndTheRowsInStep)
{
    auto w = openGrouped();
    // The trigger stops only the update of athlete 106. A swap changes two rows, so one of them
    // could be written while the other fails, and both have to be back in their old places
    // afterwards.
    meet.exec({QStringLiteral("CREATE TRIGGER swap_fail BEFORE UPDATE ON tb_Result WHEN NEW.athID = 106"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    EXPECT_FALSE(w->SwapHeatCells(1, 1, 2, 3, true));
    EXPECT_EQ(placeOf(101), QStringLiteral("1:1"));
    EXPECT_EQ(placeOf(106), QStringLiteral("2:3"));
    // The heats in memory must also hold the old places. Otherwise a later edit would start from
    // positions that the database does not have.
    EXPECT_EQ(w->heats().cell(1, 1).athID, 101);
    EXPECT_EQ(w->heats().cell(2, 3).athID, 106);
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().first().title, QStringLiteral("错误"));
}

TEST_F(FrmFzEditTest, AnAddedHeatIsWrittenAtOnce)
{
    auto w = openGrouped();
    boxes.answer(MsgNo);
    w->cmdAddRow_Click();
    // A No leaves the round with its two heats.
    EXPECT_EQ(w->heats().heats(), 2);
    boxes.answer(MsgYes);
    w->cmdAddRow_Click();
    EXPECT_EQ(w->heats().heats(), 3);
    // The new heat gets the next number after the two drawn ones, 3, although a heat row with
    // number 100 exists.
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("eventID = %1 AND roundID = 0 AND sgID = 3").arg(e100)), 1);
    EXPECT_EQ(boxes.shown().first().prompt, QStringLiteral("确定要增加小组吗？"));
}

} // namespace
