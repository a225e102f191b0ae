// The result entry window on a small meet, offscreen, with a fixed clock: the unit chosen by the
// time of day, the lists of each filter, the empty list and its re-listing until terminals
// deliver, the columns and the admission line of a final, one heat of three, all heats and a
// combined total, going back to unfinished, the server question, the heat window of in-meet
// changes and the settings row written when the window closes.
#include "results/ui/frmcjlr.h"

#include "core/appcontext.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "platform/ui/netstategif.h"
#include "platform/workwindows.h"
#include "results/resultentry.h"
#include "scheduling/ui/frmfz.h"
#include "setup/subevents.h"
#include "support/msgboxhook.h"
#include "resultentrymeet.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the real entry window on a small meet. SetUp wires the window's context to the fixture's
// members, open() shows a window and the choose helpers drive its lists. Each test sets the clock,
// the database or the context before the step that reads it.
class FrmCjlrTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ResultEntryMeet::build(meet);
        // The sub-event names are read from this meet's database, so the meet has to be built
        // first.
        OpenSubEventNames(&meet.da(), true);
        ctx.AppPath = meet.folder();
        context.ctx = &ctx;
        // The clock reads the member on each call, so a test can set now just before it opens a
        // window.
        context.now = [this] { return now; };
        context.links = &links;
        context.handle = &handle;
        context.windows = &windows;
        SchedulingWindowContext scheduling{&ctx, nullptr};
        scheduling.resultEntry = &handle;
        // Opens the real heat window, so that the hand-over between the two windows is tested as
        // well. The request is kept for the test to look at.
        windows.registerWindow(Win::frmFZ, [this, scheduling](const WindowRequest &request) -> QWidget * {
            auto *w = new frmFZ(ctx, meet.da(), scheduling, HeatWindowHandOver::from(request));
            // The heat window's load timer is stopped, so that it does not start loading in the
            // middle of a test.
            w->tmLoad()->stop();
            heatRequest = request;
            return w;
        });
    }
    // Closes the sub-event names while the meet they were opened on still exists.
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    std::unique_ptr<frmCJLR> open()
    {
        auto w = std::make_unique<frmCJLR>(ctx, meet.da(), context);
        w->show();
        return w;
    }
    // Chooses the list item whose text ends with the text given.
    void chooseRound(frmCJLR &w, const QString &ending)
    {
        // Items begin with a running number and padded columns, as in " 1. 甲组        男子 跳远
        // 决赛", so only the ending is compared and the first match is taken.
        for (int i = 0; i < w.cpXM()->ListCount(); ++i)
            if (w.cpXM()->List(i).endsWith(ending)) {
                w.cpXM()->setListIndex(i);
                return;
            }
        // This marks the test as failed but does not stop it; the list stays on its former choice.
        ADD_FAILURE() << "no round " << ending.toStdString();
    }
    void chooseHeat(frmCJLR &w, const QString &text)
    {
        // Heat names are short and complete, so the whole text has to match, unlike in
        // chooseRound.
        for (int i = 0; i < w.cpXZ()->ListCount(); ++i)
            if (w.cpXZ()->List(i) == text) {
                w.cpXZ()->setListIndex(i);
                return;
            }
        ADD_FAILURE() << "no heat " << text.toStdString();
    }
    QStringList items(ComboPro *c)
    {
        QStringList t;
        for (int i = 0; i < c->ListCount(); ++i)
            t << c->List(i);
        return t;
    }
    bool shown(frmCJLR &w, int col) { return !w.fgCJ()->model().colHidden(col); }

    // The context holds pointers to ctx, links, handle and windows, so these members have to
    // outlive every window a test opens. Windows held in a test's locals are gone before the
    // fixture is.
    AppContext ctx;
    FixtureMeet meet;
    MsgBoxHook boxes;
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-05-01T10:00:00"), Qt::ISODate);
    ResultEntryLinks links;
    ResultEntryHandle handle;
    WorkWindows windows;
    ResultsWindowContext context;
    WindowRequest heatRequest;
};

TEST_F(FrmCjlrTest, OpensOnTodaysUnitByTheClockAndListsItsRounds)
{
    // The two times lie on either side of the change of unit: 12:59:59 still opens the morning,
    // index 0, and 13:00:00 the afternoon, index 1.
    for (const auto &[time, unit] : {std::pair{"12:59:59", 0}, std::pair{"13:00:00", 1}}) {
        now = QDateTime(QDate(2026, 5, 1), QTime::fromString(QString::fromUtf8(time)));
        auto w = open();
        EXPECT_EQ(w->windowTitle(), ctx.SoftTitle + QStringLiteral("__成绩录入"));
        EXPECT_TRUE(ctx.CJLRLoaded);
        EXPECT_EQ(handle.window(), w.get());
        EXPECT_EQ(links.current(), w.get());
        EXPECT_EQ(w->cpRQ()->ListIndex(), unit) << time;
        EXPECT_EQ(items(w->cpRQ()), (QStringList{QStringLiteral("5月1日五上午"), QStringLiteral("5月1日五下午"),
                                                 QStringLiteral("全部竞赛单元"), QStringLiteral("全能项目")}));
        EXPECT_EQ(w->cpTF()->Text(), QStringLiteral("径赛"));
        EXPECT_TRUE(w->optCJ(0)->isChecked());
        EXPECT_EQ(w->optCJ(0)->property("Tag").toString(), listFilterCondition(ListFilter::Unfinished));
        // Closing has to undo the registrations by itself: w still exists during the checks that
        // follow, so its destructor cannot have done it.
        w->close();
        EXPECT_FALSE(ctx.CJLRLoaded);
        EXPECT_EQ(handle.window(), nullptr);
        EXPECT_EQ(links.current(), nullptr);
    }
    EXPECT_TRUE(boxes.shown().isEmpty()) << "no data server: nothing is asked";
}

TEST_F(FrmCjlrTest, AFinalOneHeatOfThreeAllHeatsAndATotalShowTheirColumnsAndLine)
{
    auto w = open();
    // One heat of three: places in column 6, no marks, no points, no admission line.
    chooseRound(*w, QStringLiteral("预赛"));
    EXPECT_EQ(items(w->cpXZ()), (QStringList{QStringLiteral("1组"), QStringLiteral("2组"), QStringLiteral("综合")}))
        << "a heat without state is unfinished";
    EXPECT_EQ(w->cpXZ()->Text(), QStringLiteral("1组"));
    // The title row and the heat's two athletes.
    EXPECT_EQ(w->fgCJ()->model().rows(), 3);
    EXPECT_EQ(w->fgCJ()->model().text(1, frmCJLR::ColName), QStringLiteral("百米0"));
    EXPECT_EQ(w->fgCJ()->model().text(1, frmCJLR::ColTeam), QStringLiteral("一中"));
    // The column for places typed by hand has to be the one that is shown. It is ColPos for one
    // heat or a final and ColMpos for all heats or a combined total.
    EXPECT_EQ(w->handPlaceColumn(), frmCJLR::ColPos);
    EXPECT_TRUE(shown(*w, frmCJLR::ColPos));
    EXPECT_FALSE(shown(*w, frmCJLR::ColMpos));
    EXPECT_FALSE(shown(*w, frmCJLR::ColQq));
    EXPECT_FALSE(shown(*w, frmCJLR::ColScore));
    EXPECT_FALSE(w->fraHJSC()->isVisible());
    EXPECT_FALSE(w->lbQN()->isVisible());
    EXPECT_FALSE(w->imgReBack()->isVisible());
    for (int c = frmCJLR::ColHeatLane; c < frmCJLR::ColumnCount; ++c)
        EXPECT_FALSE(shown(*w, c)) << c;

    // All heats: places in column 7, marks and the next-round frame, the admission line.
    chooseHeat(*w, QStringLiteral("综合"));
    // The title row and the round's four athletes, now in one list.
    EXPECT_EQ(w->fgCJ()->model().rows(), 5);
    EXPECT_EQ(w->handPlaceColumn(), frmCJLR::ColMpos);
    EXPECT_TRUE(shown(*w, frmCJLR::ColMpos));
    EXPECT_TRUE(w->lbSortByMpos()->isVisible());
    EXPECT_TRUE(shown(*w, frmCJLR::ColQq));
    EXPECT_TRUE(w->fraHJSC()->isVisible());
    EXPECT_TRUE(w->lbQN()->isVisible());
    EXPECT_EQ(w->lbQN()->text(), QStringLiteral("每组取前2名＋按成绩递补2名"));

    // A final (the long jump, in the field list): points, the scoring line.
    w->cpTF()->setListIndex(1);
    ASSERT_EQ(w->cpXM()->ListCount(), 1);
    // The field list numbers its rounds from 1 again. The padding belongs to the item's text.
    EXPECT_EQ(w->cpXM()->List(0), QStringLiteral(" 1. 甲组        男子 跳远                决赛"));
    EXPECT_EQ(w->handPlaceColumn(), frmCJLR::ColPos);
    EXPECT_FALSE(shown(*w, frmCJLR::ColMpos));
    EXPECT_FALSE(shown(*w, frmCJLR::ColQq));
    EXPECT_TRUE(shown(*w, frmCJLR::ColScore));
    EXPECT_EQ(w->lbQN()->text(), QStringLiteral("录取8名计分"));

    // The combined total: "1组" hidden with the heat list, column 6 hidden, places in column 7.
    w->cpRQ()->setListIndex(3);
    EXPECT_FALSE(w->cpTF()->isVisible());
    // The hidden list still changes its text to 全能, though the user cannot see it.
    EXPECT_EQ(w->cpTF()->Text(), QStringLiteral("全能"));
    // The heat list keeps its one entry while hidden, so a heat is still chosen.
    ASSERT_EQ(w->cpXZ()->ListCount(), 1);
    EXPECT_EQ(w->cpXZ()->List(0), QStringLiteral("1组"));
    EXPECT_FALSE(w->cpXZ()->isVisible());
    EXPECT_EQ(w->fgCJ()->model().rows(), 3);
    EXPECT_FALSE(shown(*w, frmCJLR::ColPos));
    EXPECT_TRUE(shown(*w, frmCJLR::ColMpos));
    EXPECT_EQ(w->handPlaceColumn(), frmCJLR::ColMpos);
    EXPECT_TRUE(shown(*w, frmCJLR::ColScore));
    // The line has two parts here: the sub-events still open, then the scoring rule that a final
    // shows alone.
    EXPECT_EQ(w->lbQN()->text(), QStringLiteral("剩 1 个子项目没完成    录取8名计分"));
    EXPECT_TRUE(boxes.shown().isEmpty()) << (boxes.shown().isEmpty() ? "" : boxes.shown().first().prompt.toStdString());
}

TEST_F(FrmCjlrTest, AnEmptyReviewListShowsNoDataAndRelistsUntilTerminalsDeliver)
{
    auto w = open();
    // The second button opens the review list. No heat is in that state yet, so the list comes up
    // empty.
    w->optCJ(1)->click();
    EXPECT_EQ(w->optCJt(), QStringLiteral("未编"));
    // The round ID is -1 while no round is listed.
    EXPECT_EQ(w->gerID(), QStringLiteral("-1"));
    EXPECT_TRUE(w->lbl()->isVisible());
    EXPECT_EQ(w->lbl()->text(), QStringLiteral("无数据..."));
    EXPECT_FALSE(w->fgCJ()->isVisible());
    EXPECT_FALSE(w->cpXM()->isVisible());
    EXPECT_FALSE(w->cpXZ()->isVisible());
    EXPECT_TRUE(w->tmBP()->isActive());
    EXPECT_EQ(w->tmBP()->interval(), 3000);
    // The tick is called directly, so the test need not wait the 3 seconds. Finding nothing, it
    // has to leave the timer running for the next try.
    w->tmBP_Timer();
    EXPECT_TRUE(w->tmBP()->isActive()) << "still nothing: listed again in 3 s";

    // A terminal delivers the long jump: the next tick lists it and the timer stays off.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '06.50' WHERE eventID = 1152 AND LO = 1")});
    // A result alone does not bring the heat into the review list; its state has to be BJ as well.
    ResultEntryMeet::setState(meet, 1152, 6, 1, QStringLiteral("BJ"));
    w->tmBP_Timer();
    EXPECT_FALSE(w->tmBP()->isActive());
    EXPECT_TRUE(w->fgCJ()->isVisible());
    EXPECT_EQ(w->gerID(), QString::number(ResultEntryMeet::gerID(1152, 6)));
    EXPECT_EQ(w->sgID(), 1);
    EXPECT_TRUE(w->imgReBack()->isVisible());
    // Ranked on load in the review list: the one result first, placed.
    EXPECT_EQ(w->fgCJ()->model().text(1, frmCJLR::ColResult), QStringLiteral("06.50"));
    // The place was not in the data written above, so the window has worked it out while loading.
    EXPECT_EQ(w->fgCJ()->model().text(1, frmCJLR::ColPos), QStringLiteral("1"));

    // More results of the same heat: the server's delivery reloads the heat shown.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '07.10' WHERE eventID = 1152 AND LO = 2")});
    // A delivery for a round that is not on screen is turned down and must not reload the window.
    EXPECT_FALSE(links.delivered(ResultEntryMeet::gerID(1101, 0), 1)) << "another round";
    EXPECT_TRUE(links.delivered(ResultEntryMeet::gerID(1152, 6), 1));
    // 07.10 is the longer jump, so it moves above 06.50 although it arrived later. The reload
    // ranks the heat again and does not just add the new result.
    EXPECT_EQ(w->fgCJ()->model().text(1, frmCJLR::ColResult), QStringLiteral("07.10"));
    EXPECT_EQ(w->fgCJ()->model().text(2, frmCJLR::ColResult), QStringLiteral("06.50"));
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(FrmCjlrTest, GoingBackAsksThenRemovesTheHeatAndThenTheRound)
{
    // Heats 1 and 2 and the entry 综合, which is stored as heat 100, are all marked finished.
    for (const int h : {1, 2, 100})
        ResultEntryMeet::setState(meet, 1101, 0, h, QStringLiteral("CJ"));
    auto w = open();
    w->optCJ(2)->click();
    chooseRound(*w, QStringLiteral("预赛"));
    EXPECT_EQ(w->cpXZ()->Text(), QStringLiteral("综合")) << "the finished list opens on 综合";
    EXPECT_TRUE(w->imgReBack()->isVisible());

    chooseHeat(*w, QStringLiteral("1组"));
    // The No comes first, to show that nothing changes without consent. The box also has No as its
    // default button, so pressing Enter by mistake does no harm.
    boxes.answer(MsgNo);
    w->imgReBack_Click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("确定：退出到【未完成】状态 吗？"));
    EXPECT_EQ(boxes.shown().at(0).style, MsgYesNo | MsgDefaultButton2);
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_EQ(w->cpXZ()->ListCount(), 3) << "No changes nothing";

    boxes.answer(MsgYes);
    w->imgReBack_Click();
    // Taking back one heat also clears the state of 综合, as the overall list cannot stay finished
    // with a heat open. Of the three entries only 2组 is left, and it becomes the chosen one.
    EXPECT_EQ(items(w->cpXZ()), QStringList{QStringLiteral("2组")}) << "the heat and 综合 leave the list";
    EXPECT_EQ(w->cpXZ()->Text(), QStringLiteral("2组"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT state FROM tb_SG WHERE eventID = 1101 AND roundID = 0 AND sgID = 100")).toString(),
              QString());

    boxes.answer(MsgYes);
    // This takes back the last finished heat, so the round itself drops out of the list and the
    // window shows its empty state.
    w->imgReBack_Click();
    EXPECT_TRUE(w->lbl()->isVisible()) << "the only round left the list: it is listed again, empty";
    EXPECT_EQ(w->cpXM()->ListCount(), 0);
}

TEST_F(FrmCjlrTest, InMeetChangesOpenTheHeatWindowOnTheRoundAndReloadWhenItCloses)
{
    auto w = open();
    chooseRound(*w, QStringLiteral("预赛"));
    chooseHeat(*w, QStringLiteral("2组"));
    EXPECT_EQ(w->cmdAthSwap()->text(), QStringLiteral("赛中修改"));
    w->cmdAthSwap()->click();
    ASSERT_NE(w->heatWindow(), nullptr);
    EXPECT_EQ(heatRequest.window, Win::frmFZ);
    // The heat window is told which round to open through the request's values, under FZGerID.
    EXPECT_EQ(heatRequest.values.value(QStringLiteral("FZGerID")).toString(), QString::number(ResultEntryMeet::gerID(1101, 0)));
    auto *fz = qobject_cast<frmFZ *>(w->heatWindow());
    ASSERT_NE(fz, nullptr);
    EXPECT_EQ(fz->mode(), HeatWindowMode::InMeet);
    EXPECT_TRUE(fz->isVisible());
    // The entry window hides while the heat window is open, so the two cannot change the same heat
    // at once.
    EXPECT_FALSE(w->isVisible());

    // A change made meanwhile shows once the heat window closes.
    meet.exec({QStringLiteral("UPDATE tb_Result SET remark = 'DNS' WHERE eventID = 1101 AND roundID = 0 AND athID = 103")});
    fz->close();
    // No event loop runs in the test, so the delayed deletion of the closed heat window has to be
    // delivered by hand. fz must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->cpXZ()->Text(), QStringLiteral("2组"));
    const int r = w->fgCJ()->model().findRowByData(qint64(103), 1);
    // Row 0 is the title, so a found athlete is always in a row above 0.
    ASSERT_GT(r, 0);
    EXPECT_EQ(w->fgCJ()->model().text(r, frmCJLR::ColRemark), QStringLiteral("DNS"));
}

TEST_F(FrmCjlrTest, TheServerQuestionIsAskedOnceAndItsYesOpensTheServer)
{
    int opened = 0;
    // The question is asked only where the context can open a server. It is set before open(),
    // because the question comes up as the window is shown.
    context.showDataServer = [&opened](frmCJLR &) { ++opened; };
    boxes.answer(MsgYes);
    auto w = open();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("是否马上启动〖服务器(接收、发送数据)〗服务！")));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(w->NetState()->isEnabled());
    // Activating the window again stands for the user coming back to it, which must not ask a
    // second time.
    w->Form_Activate();
    EXPECT_EQ(boxes.shown().size(), 1) << "once per opening";

    // While the server runs the indicator follows it.
    ctx.ServerOn = true;
    context.dataServerOnLine = [] { return true; };
    // A new window would normally ask again, but with the server already on there is nothing to
    // ask. The count stays at 1 and the indicator takes its state from dataServerOnLine.
    auto again = std::make_unique<frmCJLR>(ctx, meet.da(), context);
    again->show();
    EXPECT_TRUE(again->NetState()->OnLine());
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(FrmCjlrTest, ClosingWritesThePrintRow)
{
    auto w = open();
    // Changes the settings in memory only; the row in tb_sys is written by the close that follows.
    w->entry().settings.print = AnnouncementPrint::fromText(QStringLiteral("1,6,2,1"));
    w->close();
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'Print' AND Name = 'Result'")).toString(),
              QStringLiteral("1,6,2,1"));
}

} // namespace

// This stands outside the unnamed namespace but can still use FrmCjlrTest, as its names are
// visible throughout the same source file.
TEST_F(FrmCjlrTest, TheWindowIsDisabledWhileABoxOfTheLoadingStandsOverIt)
{
    // A result the round's format cannot read is reported as its heat loads.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '1:00.02' WHERE athID = 101")});
    // Declared before the presenter, which looks at w. A box may come up while the window is still
    // being built and w is null, hence the null check there.
    std::unique_ptr<frmCJLR> w;
    QList<bool> enabledUnderBox;
    // Takes the place of the fixture's hook, because the state of the window has to be read at the
    // moment a box stands over it. It then answers by the box's style and stores the answer as the
    // message result.
    const MsgBoxPresenter previous = setMsgBoxPresenter([&](const QString &, long style, const QString &) {
        enabledUnderBox << (w && w->isEnabled());
        const int code = msgBoxFallbackAnswer(style);
        setMsgResult(code);
        return code;
    });
    w = std::make_unique<frmCJLR>(ctx, meet.da(), context);
    w->show();
    chooseRound(*w, QStringLiteral("预赛"));
    // Goes to the other heat first, so that choosing 1组 below really loads athlete 101's heat
    // again.
    chooseHeat(*w, QStringLiteral("2组"));
    EXPECT_TRUE(w->isEnabled());
    // Drops whatever was noted while opening, so that only boxes of the next load are counted.
    enabledUnderBox.clear();
    chooseHeat(*w, QStringLiteral("1组"));
    // Put back before the locals it refers to go out of scope.
    setMsgBoxPresenter(previous);
    EXPECT_EQ(enabledUnderBox, QList<bool>{false}) << "the report of the corrected result, the window disabled under it";
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->fgCJ()->model().rows(), 3);
}

// The review list switched to a round whose heats are finished: of its rows beating the meet
// record, only the one with no record agreed to is asked about, and the question stands over the
// round's own rows with that row current, its result red and bold, the window disabled under it.
TEST_F(FrmCjlrTest, ARecordQuestionOfTheLoadingShowsItsRowCurrent)
{
    // The results become 10.51 to 10.54 for athletes 101 to 104, all faster than the record of
    // 10.60. Athletes 101 to 103 already carry GR as agreed, so only 104 is left to ask about.
    meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name, code, jsRef) VALUES (1, 1, '运动会纪录', 'GR', 0)"),
               QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result) VALUES (1, 101, '10.60')"),
               QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 1)"),
               QStringLiteral("UPDATE tb_Result SET result = '10.5' || (athID % 10), pos = 1, mpos = athID - 100, pp = athID - 100,"
                              " isJL = CASE WHEN athID < 104 THEN 'GR' ELSE '' END WHERE eventID = 1101 AND roundID = 0")});
    for (const int h : {1, 2, 3})
        ResultEntryMeet::setState(meet, 1101, 0, h, QStringLiteral("CJ"));
    // The heats are finished but 综合 is still under review, and this is what puts the round into
    // the review list.
    ResultEntryMeet::setState(meet, 1101, 0, 100, QStringLiteral("BJ"));
    std::unique_ptr<frmCJLR> w;
    // What the window looks like while the question is up. It has to be copied then, as the window
    // is enabled again by the time the test can check it.
    struct Asked {
        qint64 current = 0;
        int rows = 0;
        bool red = false, enabled = true;
    };
    QList<Asked> asked;
    const MsgBoxPresenter previous = setMsgBoxPresenter([&](const QString &prompt, long style, const QString &) {
        // Other boxes are answered as well but not noted, so the count below covers record
        // questions alone.
        if (prompt.contains(QStringLiteral("确定破该纪录吗"))) {
            const GridModel &m = w->fgCJ()->model();
            const int r = w->fgCJ()->row();
            asked << Asked{m.rowData(r).toLongLong(), m.rows(), m.foreColor(r, frmCJLR::ColResult) == std::optional(QColor(Qt::red)), w->isEnabled()};
        }
        const int code = msgBoxFallbackAnswer(style);
        setMsgResult(code);
        return code;
    });
    w = open();
    w->optCJ(1)->click();
    setMsgBoxPresenter(previous);
    ASSERT_EQ(w->gerID(), QString::number(ResultEntryMeet::gerID(1101, 0)));
    // Stops here unless exactly one question came, since the checks below read the first entry.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).current, 104);
    EXPECT_EQ(asked.at(0).rows, 5) << "the title and the round's four rows";
    EXPECT_TRUE(asked.at(0).red);
    EXPECT_FALSE(asked.at(0).enabled);
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(FrmCjlrTest, ACombinedTotalOutsideTheFinishedListIsRankedAsItOpens)
{
    auto w = open();
    // Each row is read as athlete|mpos, the form the check on the ending below relies on.
    const QString places = QStringLiteral("SELECT athID, mpos FROM tb_Result WHERE eventID = 1411 AND roundID = 9 ORDER BY athID");
    // Index 3 is 全能项目. Choosing it opens the combined total, and the ranking has to follow with no
    // further step.
    w->cpRQ()->setListIndex(3);
    ASSERT_EQ(w->cpXM()->ListCount(), 1);
    // Neither has a sub-event's points yet: both ranked as without a result, no longer unranked.
    const QStringList ranked = meet.rows(places);
    ASSERT_EQ(ranked.size(), 2);
    // An mpos of 400000 marks a row not ranked yet. Ranking has to replace it even for athletes
    // without any points.
    for (const QString &row : ranked)
        EXPECT_FALSE(row.endsWith(QStringLiteral("|400000"))) << row.toStdString() << ": not ranked";
    EXPECT_TRUE(w->isEnabled());
}
