// The no-show dialog frmCJDNC on its own (its rows and shades, the note, the question on ticking,
// 确定, 取消 and the close box), and result entry's no-show handling as publishing runs it: a
// decision marks the rows ticked and goes with the results; no decision stops publishing; a heat
// without "DNC", and the rule 0 or a deduction, never open the dialog.
#include "results/ui/frmcjdnc.h"

#include "core/appcontext.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "results/ui/frmcjlr.h"
#include "fakes/fakeclients.h"
#include "support/msgboxhook.h"
#include "noshowmeet.h"
#include "resultentrymeettest.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The dialog's rows for 百米0: the long jump (earlier), the heats (own), the heptathlon's 100 m
// and the 100 m final (later).
enum DncRow { DncJump = 1, DncOwn, DncHept, DncFinal };

// Tests the dialog alone: open() hands it a no-show and shows it, toggle() and box() work and read
// a row's box, and the answers to its questions are set on boxes beforehand. DNC_Ret carries the
// request in and the decision out.
class FrmCjdncTest : public ResultEntryMeetTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because NoShowMeet::build works on the meet it provides.
        ResultEntryMeetTest::SetUp();
        NoShowMeet::build(meet);
    }
    std::unique_ptr<frmCJDNC> open()
    {
        // One no-show is passed as athlete ID, ↑, name, ↓. The dialog empties this same string
        // once read and later writes its decision there, so every call has to fill it again.
        DNC_Ret = QStringLiteral("101↑百米0↓");
        auto d = std::make_unique<frmCJDNC>(meet.da(), NoShowMeet::heats(), DNC_Ret);
        d->show();
        return d;
    }
    // Ticks (or unticks) the row's box as the space bar does.
    static void toggle(frmCJDNC &d, int row) { d.fgDNC()->startEdit(row, frmCJDNC::ColDNC); }
    static GridCheck box(frmCJDNC &d, int row) { return d.fgDNC()->model().check(row, frmCJDNC::ColDNC); }

    // A member and not a local of open(), since the dialog still writes to it after open() has
    // returned.
    QString DNC_Ret;
    // Records each message box and supplies its answer. shown() keeps growing within a test, so
    // the tests check either its size or its last entry.
    MsgBoxHook boxes;
};

TEST_F(FrmCjdncTest, ListsTheNoShowsRoundsShadedAndOnlyOtherRoundsHaveABox)
{
    auto d = open();
    EXPECT_TRUE(DNC_Ret.isEmpty()) << "emptied once read";
    EXPECT_EQ(d->windowTitle(), QStringLiteral("澄川田径运动会管理系统__无故弃权运动员后继赛次处理"));
    EXPECT_TRUE(d->isModal());
    const GridModel &g = d->fgDNC()->model();
    ASSERT_EQ(g.cols(), 8);
    // The title row and the four rounds of DncRow, which is why that enum starts at 1.
    ASSERT_EQ(g.rows(), 5);
    EXPECT_EQ(g.blockText(0, 0, 0, 7, QStringLiteral("|")), QStringLiteral("姓名|日期时间|组别 项目|赛次|小组\n/\n组数|成绩|备注|DNC"));
    EXPECT_EQ(g.colWidth(frmCJDNC::ColEvent), 2925);
    EXPECT_EQ(g.blockText(DncFinal, 0, DncFinal, 6, QStringLiteral("|")),
              QStringLiteral("百米0|5-1 15:00|甲组男 100米|决赛|1/1|10.90|"));
    // The row's data holds the athlete and the DNC cell's data holds the round. Confirming writes
    // these two numbers as a pair for each ticked row.
    EXPECT_EQ(g.rowData(DncFinal).toLongLong(), NoShowMeet::athID);

    EXPECT_EQ(g.backColor(DncJump, frmCJDNC::ColName), frmCJDNC::earlierShade());
    EXPECT_EQ(g.backColor(DncOwn, frmCJDNC::ColDNC), frmCJDNC::ownShade());
    EXPECT_FALSE(g.backColor(DncHept, frmCJDNC::ColName).has_value());
    // The round the no-show happened in carries 0 instead of a round ID and has no box, so it
    // cannot be ticked a second time.
    EXPECT_EQ(g.cellData(DncOwn, frmCJDNC::ColDNC).toString(), QStringLiteral("0"));
    EXPECT_EQ(g.check(DncOwn, frmCJDNC::ColDNC), GridCheck::None);
    EXPECT_EQ(g.cellData(DncFinal, frmCJDNC::ColDNC).toLongLong(), NoShowMeet::final100());
    EXPECT_EQ(g.alignment(DncFinal, frmCJDNC::ColDNC), GridAlign::CenterCenter);
    for (const int row : {DncJump, DncHept, DncFinal})
        EXPECT_EQ(g.check(row, frmCJDNC::ColDNC), GridCheck::Unchecked) << row;

    // Only the boxes can be edited; the own row's cell cannot.
    EXPECT_FALSE(d->fgDNC()->isCellEditable(DncFinal, frmCJDNC::ColResult));
    EXPECT_FALSE(d->fgDNC()->isCellEditable(DncOwn, frmCJDNC::ColDNC));
    EXPECT_TRUE(d->fgDNC()->isCellEditable(DncFinal, frmCJDNC::ColDNC));
    // Trying to edit the own row must neither create a box nor ask the question.
    toggle(*d, DncOwn);
    EXPECT_EQ(box(*d, DncOwn), GridCheck::None);
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The rule, once, 100 ms after loading.
    EXPECT_TRUE(d->tmNote()->isActive());
    EXPECT_TRUE(d->tmNote()->isSingleShot());
    EXPECT_EQ(d->tmNote()->interval(), 100);
    // The handler is called directly, so the test need not wait 100 ms. It has to stop the pending
    // timer too, or the note would appear a second time.
    d->tmNote_Timer();
    EXPECT_FALSE(d->tmNote()->isActive());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("有【无故弃权】运动员，请处理！\r\n\r\n规定：【无故弃权】者不允许参加后继赛次"));
    EXPECT_EQ(boxes.shown()[0].style, MsgInformation);
}

// One row to tick, the answer given and the state its box must have afterwards.
struct TickCase {
    int row;
    int answer;
    const char *warnings;  // what stands before the question
    GridCheck after;
};

class FrmCjdncTickTest : public FrmCjdncTest, public testing::WithParamInterface<TickCase> {};

TEST_P(FrmCjdncTickTest, TickingAsksWithTheRowsWarnings)
{
    const TickCase &c = GetParam();
    auto d = open();
    // The answer is set before ticking, as the question is asked and answered within toggle().
    boxes.answer(c.answer);
    toggle(*d, c.row);
    ASSERT_EQ(boxes.shown().size(), 1);
    // The row's warnings stand in front of a fixed question. For DncHept they are empty, so the
    // prompt is the question alone.
    EXPECT_EQ(boxes.shown()[0].prompt, QString::fromUtf8(c.warnings) + QStringLiteral("是否要把它设置为【无故弃权】(DNC)?"));
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion);
    EXPECT_EQ(box(*d, c.row), c.after);
    // Only the cases answered Yes get here. The second toggle takes the tick away, and the count
    // of boxes stays at 1.
    if (c.after == GridCheck::Checked) {
        toggle(*d, c.row);
        EXPECT_EQ(box(*d, c.row), GridCheck::Unchecked);
        EXPECT_EQ(boxes.shown().size(), 1) << "unticking asks nothing";
    }
}

// The long jump has a result and lies earlier, so it gets both warnings; the final has a result
// only; the heptathlon's 100 m has neither. That last row is also answered No, which must leave
// its box unticked.
INSTANTIATE_TEST_SUITE_P(
    Rows, FrmCjdncTickTest,
    testing::Values(TickCase{DncJump, MsgYes, "该项次有比赛成绩！\r\n\r\n该项次可能是当前项目前比赛的！\r\n\r\n", GridCheck::Checked},
                    TickCase{DncFinal, MsgYes, "该项次有比赛成绩！\r\n\r\n", GridCheck::Checked},
                    TickCase{DncHept, MsgYes, "", GridCheck::Checked},
                    TickCase{DncHept, MsgNo, "", GridCheck::Unchecked}));

TEST_F(FrmCjdncTest, ConfirmingHandsBackTheTickedRoundsAndCancellingTheQuestionStays)
{
    auto d = open();
    // With nothing ticked, 确定 still asks. Cancelling that question keeps the dialog open and
    // writes no decision.
    boxes.answer(MsgCancel);
    d->cmdOK()->click();
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("无项次设置为【无故弃权】(DNC)，请确认！"));
    EXPECT_EQ(boxes.shown().last().style, MsgOkCancel | MsgQuestion);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(DNC_Ret.isEmpty());

    boxes.answer(MsgYes);
    toggle(*d, DncHept);
    boxes.answer(MsgYes);
    toggle(*d, DncFinal);
    boxes.answer(MsgOK);
    d->cmdOK()->click();
    // last() is needed here: the first confirmation and the two ticking questions are already
    // recorded, so this is the fourth box.
    EXPECT_EQ(boxes.shown().last().prompt,
              QStringLiteral("有 2 项次的设置为【无故弃权】(DNC)\r\n\r\n这些项次的备注将标记为：DNC\r\n\r\n请确认！"));
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The decision starts with → and then has athlete↑round↓ for each ticked row, here the
    // heptathlon's sprint in row 3 and then the final in row 4.
    EXPECT_EQ(DNC_Ret, QStringLiteral("→101↑%1↓101↑%2↓").arg(NoShowMeet::heptSprint()).arg(NoShowMeet::final100()));
    // The note never came up in this test, so closing the dialog must have stopped its timer.
    EXPECT_FALSE(d->tmNote()->isActive());
}

TEST_F(FrmCjdncTest, CancelAndTheCloseBoxLeaveNoDecision)
{
    auto d = open();
    d->cmdCancel()->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(DNC_Ret.isEmpty()) << "\"C\" is emptied as the dialog goes";
    EXPECT_TRUE(boxes.shown().isEmpty()) << "取消 asks nothing";

    // The second dialog is built and shown before the assignment destroys the first. open() has
    // filled DNC_Ret again by then.
    d = open();
    boxes.answer(MsgNo);
    d->close();
    // 取消 added no box, so the one recorded here comes from the close box.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("确定暂时不处理？\r\n\r\n暂不处理，将不能继续后续操作。"));
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion);
    EXPECT_TRUE(d->isVisible()) << "No keeps it open";
    boxes.answer(MsgYes);
    d->close();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(DNC_Ret.isEmpty());
}

// ---- Result entry's no-show handling, as publishing runs it ----

class FrmCjlrNoShowTest : public FrmCjdncTest {
protected:
    // Sets up publishing against a local fake service with a fixed clock. The timer plays the
    // user, because the modal dialog comes up inside cmdRsUp_Click and the test cannot act on it
    // until that call returns.
    void SetUp() override
    {
        FrmCjdncTest::SetUp();
        ASSERT_TRUE(fake.listening());
        fake.script(QStringLiteral("s/App_UpInfo.asp"), {fakeAnswer(QStringLiteral("2<br>成绩已发布"))});
        ctx.AppPath = meet.folder();
        context.ctx = &ctx;
        context.now = [] { return QDateTime(QDate(2026, 5, 1), QTime(10, 0)); };
        context.createHttpClient = fakeServiceClients(fake, ctx);
        // Works the dialog whenever one is up; every dialog seen is counted.
        QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
            auto *d = qobject_cast<frmCJDNC *>(QApplication::activeModalWidget());
            // The timer keeps firing while a dialog is up, so one already handled is skipped and
            // counted once.
            if (!d || !d->isVisible() || d == seen)
                return;
            // Noted before any button is pressed, so that a tick arriving during the work does not
            // start on the same dialog again.
            seen = d;
            ++dialogs;
            if (work)
                work(*d);
            else
                d->cmdCancel()->click();
        });
        poll.start(1);
    }
    void TearDown() override
    {
        // Stopped first, so that no tick runs while the fixture is being taken down.
        poll.stop();
        FrmCjdncTest::TearDown();
    }
    std::unique_ptr<frmCJLR> openEntry()
    {
        auto w = std::make_unique<frmCJLR>(ctx, meet.da(), context);
        w->show();
        return w;
    }
    QList<FakeService::Request> uploads() const { return fake.log(QStringLiteral("s/App_UpInfo.asp")); }

    AppContext ctx;
    FakeService fake;
    ResultsWindowContext context;
    QTimer poll;
    // A QPointer turns null when its dialog is deleted, so a later dialog at the same address
    // still counts as new.
    QPointer<frmCJDNC> seen;
    int dialogs = 0;
    // What the test does with the dialog. Left empty, the dialog is cancelled, so publishing is
    // never left waiting for a user.
    std::function<void(frmCJDNC &)> work;
};

TEST_F(FrmCjlrNoShowTest, ADecisionMarksTheTickedRoundsAndGoesWithTheResults)
{
    NoShowMeet::setDeduct(meet, QStringLiteral("-1"));
    // Two questions come up in turn: Yes answers the one on ticking the final, OK the
    // confirmation.
    work = [this](frmCJDNC &d) {
        boxes.answer(MsgYes);
        toggle(d, DncFinal);
        boxes.answer(MsgOK);
        d.cmdOK()->click();
    };
    auto w = openEntry();
    ASSERT_EQ(w->sgID(), 1);
    w->cmdRsUp_Click();
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(uploads().size(), 1);
    const QString sent = QStringLiteral("→101↑%1↓").arg(NoShowMeet::final100());
    EXPECT_TRUE(postedText(uploads()[0]).endsWith(sent)) << postedText(uploads()[0]).toStdString();
    // The window keeps the same text it has sent at the end of the upload.
    EXPECT_EQ(w->DNC_Ret, sent);
    // Only the remark becomes DNC; the final's result 10.893 stays in the row.
    EXPECT_EQ(NoShowMeet::row(meet, NoShowMeet::final100()),
              QStringList{QStringLiteral("|DNC|801003|801003|801003||||0.0|0.0|10.893")});
    EXPECT_EQ(NoShowMeet::row(meet, NoShowMeet::heptSprint()),
              QStringList{QStringLiteral("||401003|401003|401003||||0.0|0.0|")})
        << "not ticked";
    EXPECT_EQ(w->fgCJ()->row(), 1) << "the no-show's remark was selected";
    EXPECT_EQ(w->fgCJ()->col(), frmCJLR::ColRemark);
}

TEST_F(FrmCjlrNoShowTest, ConfirmingNothingTickedGoesOnAndMarksNothing)
{
    NoShowMeet::setDeduct(meet, QStringLiteral("-1"));
    // Read before publishing, to show afterwards that the row has not changed.
    const QStringList final100 = NoShowMeet::row(meet, NoShowMeet::final100());
    work = [this](frmCJDNC &d) {
        boxes.answer(MsgOK);
        d.cmdOK()->click();
    };
    auto w = openEntry();
    w->cmdRsUp_Click();
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(uploads().size(), 1);
    // With nothing ticked the decision is a lone → after the last ↓. It is not empty, which sets
    // it apart from no decision and lets publishing go on.
    EXPECT_TRUE(postedText(uploads()[0]).endsWith(QStringLiteral("↓→")));
    EXPECT_EQ(NoShowMeet::row(meet, NoShowMeet::final100()), final100);
}

TEST_F(FrmCjlrNoShowTest, NoDecisionStopsPublishing)
{
    NoShowMeet::setDeduct(meet, QStringLiteral("-1"));
    const QStringList final100 = NoShowMeet::row(meet, NoShowMeet::final100());
    // work is left unset here, so the timer presses 取消.
    auto w = openEntry();
    w->cmdRsUp_Click();   // the dialog is cancelled
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(uploads().isEmpty());
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("【微信上传】不能继续！"));
    EXPECT_EQ(boxes.shown().last().style, MsgInformation);
    EXPECT_EQ(NoShowMeet::row(meet, NoShowMeet::final100()), final100);
}

// The no-show rule set in the meet and the heat to publish, for which no dialog may appear.
struct QuietCase {
    const char *deduct;
    const char *heat;
};

class FrmCjlrQuietNoShowTest : public FrmCjlrNoShowTest, public testing::WithParamInterface<QuietCase> {};

TEST_P(FrmCjlrQuietNoShowTest, NeverOpensTheDialog)
{
    NoShowMeet::setDeduct(meet, QString::fromLatin1(GetParam().deduct));
    auto w = openEntry();
    const QString heat = QString::fromUtf8(GetParam().heat);
    for (int i = 0; i < w->cpXZ()->ListCount(); ++i)
        if (w->cpXZ()->List(i) == heat)
            w->cpXZ()->setListIndex(i);
    // The loop passes silently over a missing heat. This check stops the test then, so it cannot
    // pass on the wrong heat.
    ASSERT_EQ(w->cpXZ()->Text(), heat);
    w->cmdRsUp_Click();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(uploads().size(), 1) << "publishing goes on";
    EXPECT_TRUE(w->DNC_Ret.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rules, FrmCjlrQuietNoShowTest,
                         testing::Values(QuietCase{"0", "1组"},    // no rule: the DNC row is a remark
                                         QuietCase{"3", "1组"},    // a deduction: the team totals apply it
                                         QuietCase{"-1", "2组"})); // barred, but no DNC in the heat

} // namespace
