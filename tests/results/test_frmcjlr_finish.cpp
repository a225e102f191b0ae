// frmCJLR's "编排 完成" offscreen: the next heat or round shown after a finish, a finished heat
// staying shown while "综合" leaves its list, the auto-finish box and its notes, and the checks
// the document buttons now make.
#include "results/ui/frmcjlr.h"

#include "core/appcontext.h"
#include "platform/ui/combopro.h"
#include "results/resultentry.h"
#include "setup/subevents.h"
#include "support/msgboxhook.h"
#include "resultentrymeet.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Unlike a fixture for typing, this one starts with results already in the table, so that the
// tests can go straight to finishing a heat. They drive the buttons and then compare the heat list
// with the state column of tb_SG.
class FrmCjlrFinishTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ResultEntryMeet::build(meet);
        OpenSubEventNames(&meet.da(), true);
        // The last digit of the athID makes the results differ: 101 gets 10.51 and 102 gets 10.52
        // in the heats, and 105 gets 07.50 in the long jump. No ranking is made here.
        meet.exec({QStringLiteral("UPDATE tb_Result SET result = '10.5' || (athID % 10) WHERE eventID = 1101 AND roundID = 0"),
                   QStringLiteral("UPDATE tb_Result SET result = '07.' || (athID % 10) || '0' WHERE eventID = 1152")});
        ctx.AppPath = meet.folder();
        context.ctx = &ctx;
        context.now = [] { return QDateTime(QDate(2026, 5, 1), QTime(10, 0)); };
    }
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    std::unique_ptr<frmCJLR> open(int filter = 0, const QString &kind = QStringLiteral("径赛"))
    {
        auto w = std::make_unique<frmCJLR>(ctx, meet.da(), context);
        w->show();
        // The filter is clicked before the unit and the kind, so the lists are then read for the
        // rounds it lets through. Index 2 is the one for finished rounds.
        w->optCJ(filter)->click();
        w->cpRQ()->setListIndex(0);
        w->cpTF()->setListIndex(kind == QStringLiteral("田赛") ? 1 : 0);
        return w;
    }
    // IFNULL turns a state that was not set into an empty string, and a heat that does not exist
    // gives the same.
    QString state(int eventID, int roundID, int sgID)
    {
        return meet.rows(QStringLiteral("SELECT IFNULL(state, '') FROM tb_SG WHERE eventID = %1 AND roundID = %2 AND sgID = %3")
                             .arg(eventID).arg(roundID).arg(sgID)).value(0);
    }
    QStringList heatList(frmCJLR &w)
    {
        QStringList items;
        for (int i = 0; i < w.cpXZ()->ListCount(); ++i)
            items << w.cpXZ()->List(i);
        return items;
    }

    AppContext ctx;
    FixtureMeet meet;
    MsgBoxHook boxes;
    ResultsWindowContext context;
};

TEST_F(FrmCjlrFinishTest, TheNextHeatThenTheListAfterTheOnlyRound)
{
    auto w = open();
    ASSERT_TRUE(w->cmdSub()->isVisible());
    EXPECT_EQ(w->cmdSub()->text(), QStringLiteral("编排 完成"));
    ASSERT_EQ(w->sgID(), 1);
    w->cmdSub()->click();
    EXPECT_EQ(state(ResultEntryMeet::e100, 0, 1), QStringLiteral("CJ"));
    EXPECT_EQ(w->sgID(), 2) << "the next heat";
    // Heat 1 has left the list because its state is now CJ, and the window has moved on to heat 2.
    EXPECT_EQ(heatList(*w), (QStringList{QStringLiteral("2组"), QStringLiteral("综合")}));

    // The long jump is the only field round of the morning: the list is read again, empty.
    w->cpTF()->setListIndex(1);
    ASSERT_EQ(w->gerID(), QString::number(ResultEntryMeet::gerID(ResultEntryMeet::jump, 6)));
    // The seeded results have no ranking yet, so it is made first. The boxes are cleared after it,
    // so the check for silence covers the finish alone.
    w->cmdSort()->click();
    boxes.clear();
    w->cmdSub()->click();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
    EXPECT_EQ(state(ResultEntryMeet::jump, 6, 1), QStringLiteral("CJ"));
    EXPECT_EQ(w->cpXM()->ListCount(), 0);
    EXPECT_FALSE(w->cmdSub()->isVisible());
}

TEST_F(FrmCjlrFinishTest, AChangedHeatStaysShownWhileItsRoundsOverallViewLeavesTheFinishedList)
{
    // Number 100 is the round's overall view, shown as "综合", and has a state of its own beside
    // those of the heats.
    for (const int h : {1, 2, 3, 100})
        ResultEntryMeet::setState(meet, ResultEntryMeet::e100, 0, h, QStringLiteral("CJ"));
    auto w = open(2);
    ASSERT_EQ(heatList(*w), (QStringList{QStringLiteral("1组"), QStringLiteral("2组"), QStringLiteral("综合")}));
    w->cpXZ()->setListIndex(0);
    // The result is changed through the entry object and not through the grid. Finishing heat 1
    // again then empties the state of number 100, so "综合" leaves the finished list while "1组"
    // stays shown.
    ASSERT_TRUE(w->entry().editResult(101, QStringLiteral("10.40")).ok);
    w->cmdSub()->click();
    EXPECT_EQ(w->sgID(), 1);
    EXPECT_EQ(w->cpXZ()->Text(), QStringLiteral("1组"));
    EXPECT_EQ(heatList(*w), (QStringList{QStringLiteral("1组"), QStringLiteral("2组")}));
    EXPECT_EQ(state(ResultEntryMeet::e100, 0, 100), QString());
}

TEST_F(FrmCjlrFinishTest, AFinishThatFailsSaysWhyAndLeavesTheHeatShown)
{
    // The trigger refuses just the change to CJ, so other updates of tb_SG still work and the
    // failure comes from the finish itself.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_cj BEFORE UPDATE OF state ON tb_SG WHEN NEW.state = 'CJ'"
                              " BEGIN SELECT RAISE(ABORT, 'disk full'); END")});
    auto w = open();
    w->cmdSub()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("disk full"))) << boxes.shown()[0].prompt.toStdString();
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("错误"));
    EXPECT_EQ(w->sgID(), 1);
    // After the failure the list, the shown heat and the stored state are what they were before
    // the click.
    EXPECT_EQ(heatList(*w), (QStringList{QStringLiteral("1组"), QStringLiteral("2组"), QStringLiteral("综合")}));
    EXPECT_EQ(state(ResultEntryMeet::e100, 0, 1), QString());
}

TEST_F(FrmCjlrFinishTest, TheAutoFinishBoxSetsTheFlagAndSaysWhatFollows)
{
    auto w = open();
    ASSERT_NE(w->chkAutoSub(), nullptr);
    EXPECT_EQ(w->chkAutoSub()->text(), QStringLiteral("发布成功后\n自动编排完成"));
    EXPECT_FALSE(w->AutoSub);
    w->chkAutoSub()->click();
    EXPECT_TRUE(w->AutoSub);
    w->chkAutoSub()->click();
    EXPECT_FALSE(w->AutoSub);
    // Two clicks give two boxes, the first for switching on and the second for switching off.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("成绩 微信发布 成功后\r\n\r\n自动完成【编排 完成】操作\r\n\r\n"
                                                      "〖未完成〗自动转换到〖已完成〗\r\n\r\n自动开始下一个项目或小组"));
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("成绩 微信发布 成功后\r\n\r\n需要手动【编排 完成】操作"));
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("提示"));
}

TEST_F(FrmCjlrFinishTest, DocumentsWaitForTheRanking)
{
    auto w = open(0, QStringLiteral("田赛"));
    ASSERT_TRUE(w->documentGuard);
    // The guard is called directly, as a document button would call it. With false it refuses
    // before the ranking and shows one box, and after the ranking it lets both kinds of document
    // through.
    EXPECT_FALSE(w->documentGuard(false));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("请先点击 【排名】 按钮"));
    w->cmdSort()->click();
    EXPECT_TRUE(w->documentGuard(false));
    EXPECT_TRUE(w->documentGuard(true));
}

} // namespace
