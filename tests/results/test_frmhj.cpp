// The height-plan window offscreen: its rows and captions, heights typed from H1 on and rising,
// an emptied height closing the gap, the row's menu, closing that stores every plan (and keeps
// them when that fails), and the cloud item against the fake service on loopback.
#include "results/ui/frmhj.h"

#include "core/appcontext.h"
#include "online/zevxmlhttp.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "results/heightplans.h"
#include "setup/subevents.h"
#include "fakes/fakeclients.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"
#include "heightplanmeet.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {

// gtest builds a new fixture for each test, so plans typed or deleted in one test cannot reach the
// next. A window from open() is a local of the test body and goes before the ctx, meet and context
// it was given.
class FrmHjTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and the test body is skipped, so no test runs on a meet
        // that did not open.
        ASSERT_TRUE(meet.isOpen());
        HeightPlanMeet::build(meet);
        OpenSubEventNames(&meet.da(), true);
        context.ctx = &ctx;
    }
    // SetUp handed over the address of this fixture's data access. TearDown runs before the
    // members are destroyed, so the null call comes while that address is still valid.
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    std::unique_ptr<frmHJ> open()
    {
        auto w = std::make_unique<frmHJ>(ctx, meet.da(), context);
        w->show();
        return w;
    }
    // The row of a heat by its key.
    static int rowOf(frmHJ &w, const QString &key)
    {
        // The key is compared with the data of the group cell, not with its text, because the
        // group caption is shared by several heats. Row 0 holds the headers, so the search starts
        // at 1.
        const GridModel &g = w.fgH()->model();
        for (int r = 1; r < g.rows(); ++r)
            if (g.cellData(r, frmHJ::ColGroup).toString() == key)
                return r;
        // No grid row has the number -1, so it stands for a heat that is not listed.
        return -1;
    }
    // Types into a height cell as the user does; false when the edit was refused.
    static bool type(frmHJ &w, int row, int h, const QString &text)
    {
        // Heights count from 1 as in the headers: h = 1 is ColH1 itself and h = 4 is ColH1 + 3.
        return typeIntoCell(*w.fgH(), row, frmHJ::ColH1 + h - 1, text);
    }
    // Reads the table and not the grid, so it shows what closing really wrote. A null and an empty
    // text both compare equal to QString().
    QString storedPlan(int eventID, int roundID, int sgID)
    {
        return meet.value(QStringLiteral("SELECT WH FROM tb_SG WHERE eventID = %1 AND roundID = %2 AND sgID = %3")
                              .arg(eventID).arg(roundID).arg(sgID)).toString();
    }

    // Members are destroyed in reverse order, so context, which points at ctx, goes before it.
    AppContext ctx;
    FixtureMeet meet;
    MsgBoxHook boxes;
    ResultsWindowContext context;
    // The second to fourth parts are the event, round and heat, the same numbers storedPlan takes:
    // 1251, 6, 1.
    const QString highJumpKey = QStringLiteral("1|1251|6|1");
};

TEST_F(FrmHjTest, ListsTheHeatsWithTheirCaptionsAndKeys)
{
    auto w = open();
    const GridModel &g = w->fgH()->model();
    EXPECT_EQ(w->windowTitle(), ctx.SoftTitle + QStringLiteral("__高度项目升高计划"));
    // Four caption columns and thirty heights make 34, so H1 is column 4 and H30 is column 4 + 29
    // = 33.
    ASSERT_EQ(g.cols(), 34);
    // The header row and six heats.
    ASSERT_EQ(g.rows(), 7);
    EXPECT_EQ(g.blockText(0, 0, 0, 5, "|"), QStringLiteral("组别||项目|小组|H1|H2"));
    EXPECT_EQ(g.text(0, 33), QStringLiteral("H30"));
    const int widths[] = {1155, 405, 2070, 630, 555};
    for (int c = 0; c < 5; ++c)
        EXPECT_GE(g.colWidth(c), widths[c]) << "the design's width is the least " << c;
    EXPECT_EQ(g.colWidth(33), g.colWidth(frmHJ::ColH1));
    EXPECT_EQ(g.rowHeight(0), g.rowHeightMin() * 3 / 2);
    const int all = rowOf(*w, QStringLiteral("1|1155|0|100"));
    // Seven cells are joined by six bars, so the bar at the end shows that H3 is empty.
    EXPECT_EQ(g.blockText(all, 0, all, 6, "|"), QStringLiteral("甲组|男|撑竿跳高  及格赛|综合|3.60|3.80|"))
        << "heat 100 has a plan of its own";
    EXPECT_EQ(g.text(1, frmHJ::ColEvent), QStringLiteral("十项全能_跳高"));
    // The rectangle is column, row, width, height: column 0 from row 1, one wide and six high.
    // Asking at row 2 must give the whole range, not just that cell. The sex cell of row 6 below
    // stands alone.
    EXPECT_EQ(g.mergedRange(2, frmHJ::ColGroup), QRect(0, 1, 1, 6)) << "the group spans its heats";
    EXPECT_EQ(g.mergedRange(6, frmHJ::ColSex), QRect(1, 6, 1, 1));
    // The first height of the first row is current; its captions and its column's header red.
    EXPECT_EQ(w->fgH()->row(), 1);
    EXPECT_EQ(w->fgH()->col(), frmHJ::ColH1);
    EXPECT_EQ(g.foreColor(1, frmHJ::ColEvent), QColor(Qt::red));
    EXPECT_EQ(g.foreColor(0, frmHJ::ColH1), QColor(Qt::red));
    // Moving to row 3 and H3 must undo the old marks as well as set the new ones. The left row's
    // captions get black, while the left column's header loses its colour altogether.
    w->fgH()->select(3, frmHJ::ColH1 + 2);
    EXPECT_EQ(g.foreColor(1, frmHJ::ColEvent), QColor(Qt::black));
    EXPECT_EQ(g.foreColor(3, frmHJ::ColHeat), QColor(Qt::red));
    EXPECT_FALSE(g.foreColor(0, frmHJ::ColH1).has_value());
    EXPECT_EQ(g.foreColor(0, frmHJ::ColH1 + 2), QColor(Qt::red));
    for (int c = 0; c < frmHJ::ColH1; ++c)
        EXPECT_FALSE(w->fgH()->isCellEditable(3, c)) << c;
    // Without a web code: neither the cloud item nor its separator, and no client.
    EXPECT_EQ(w->menuItem(frmHJ::CloudUpdate), nullptr);
    EXPECT_EQ(w->cloudSeparator(), nullptr);
    EXPECT_EQ(w->http(), nullptr);
    EXPECT_EQ(w->menu()->actions().size(), 5);
    EXPECT_EQ(w->menu()->title(), QStringLiteral("高度编辑"));
}

TEST_F(FrmHjTest, NoVerticalJumpShowsNoData)
{
    // The long jump 1152 stays, so tb_SG is not empty. The window must find nothing to show
    // because of the kind of event, not because rows are missing.
    meet.exec({QStringLiteral("DELETE FROM tb_SG WHERE eventID <> 1152")});
    auto w = open();
    EXPECT_FALSE(w->fgH()->isVisible());
    EXPECT_TRUE(w->lbl()->isVisible());
    EXPECT_EQ(w->lbl()->text(), QStringLiteral("无数据！"));
    EXPECT_TRUE(w->close());
}

TEST_F(FrmHjTest, APlanIsKeptAsItIsAndEveryRowIsStoredOnClosing)
{
    auto w = open();
    const int r = rowOf(*w, highJumpKey);
    EXPECT_EQ(w->fgH()->model().blockText(r, frmHJ::ColH1, r, frmHJ::ColH1 + 3, "|"), QStringLiteral("1.50|1.55|1.60|"));
    // Nothing was typed, so storing must give back the same text for each plan, without a bar
    // added for the empty heights.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(storedPlan(1251, 6, 1), QStringLiteral("1.50|1.55|1.60"));
    EXPECT_EQ(storedPlan(1155, 0, 100), QStringLiteral("3.60|3.80"));
    // WH holds the wind for a long jump and the plan for a vertical jump. Writing to heats outside
    // the grid would overwrite wind readings.
    EXPECT_EQ(storedPlan(1152, 6, 1), QStringLiteral("+1.2")) << "a long jump's wind is not touched";
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmHjTest, HeightsAreTypedFromH1OnAndRising)
{
    auto w = open();
    const int r = rowOf(*w, highJumpKey);
    const GridModel &g = w->fgH()->model();
    // 1.55 after 1.60 is asked; Yes leaves the cell as it was.
    boxes.answer(MsgYes);
    EXPECT_TRUE(type(*w, r, 4, QStringLiteral("1.55")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("应高于前一高度\r\n\r\n取消该高度设置吗？"));
    // The second button of a Yes/No box is No, so a hasty Enter keeps the editor open and does not
    // drop the height.
    EXPECT_EQ(boxes.shown().last().style, MsgYesNo | MsgQuestion | MsgDefaultButton2);
    // The plan has three heights, so H4 was empty before and is empty again after Yes.
    EXPECT_EQ(g.text(r, frmHJ::ColH1 + 3), QString());
    // No keeps the editor open with the typed height.
    boxes.answer(MsgNo);
    EXPECT_FALSE(type(*w, r, 4, QStringLiteral("1.55")));
    // A gap is not allowed: H5 waits for H4.
    EXPECT_FALSE(type(*w, r, 5, QStringLiteral("1.70")));
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("请先设置好前一高度后，再设置本高度！"));
    // Rising heights are taken, blanks as zeros; "2.00" is above "1.95" as a number.
    EXPECT_TRUE(type(*w, r, 4, QStringLiteral("1.7 ")));
    EXPECT_EQ(g.text(r, frmHJ::ColH1 + 3), QStringLiteral("1.70"));
    // Lowering a height below the next one is asked too; Yes keeps the old height.
    boxes.answer(MsgYes);
    // 1.65 is above H1 at 1.50 but not below H3 at 1.60, so only the check against the following
    // height can object.
    EXPECT_TRUE(type(*w, r, 2, QStringLiteral("1.65")));
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("应低于后一高度\r\n\r\n取消该高度设置吗？"));
    EXPECT_EQ(g.text(r, frmHJ::ColH1 + 1), QStringLiteral("1.55"));
    EXPECT_TRUE(w->close());
    EXPECT_EQ(storedPlan(1251, 6, 1), QStringLiteral("1.50|1.55|1.60|1.70"));
}

TEST_F(FrmHjTest, AnEmptiedHeightClosesTheGap)
{
    auto w = open();
    const int r = rowOf(*w, highJumpKey);
    // Emptying H2 of 1.50, 1.55, 1.60 moves 1.60 from H3 to H2. Without the move the plan would
    // have a hole, and a stored plan ends at its first hole.
    EXPECT_TRUE(type(*w, r, 2, QString()));
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("未设置有效高度\r\n\r\n后面高度自动依次前移"));
    EXPECT_EQ(w->rowPlan(r), QStringLiteral("1.50|1.60"));
    // "0.00" is an empty height as well.
    EXPECT_TRUE(type(*w, r, 1, QStringLiteral("0.00")));
    EXPECT_EQ(w->rowPlan(r), QStringLiteral("1.60"));
    EXPECT_TRUE(w->close());
    EXPECT_EQ(storedPlan(1251, 6, 1), QStringLiteral("1.60"));
}

TEST_F(FrmHjTest, TheMenuCopiesClearsDeletesAndInserts)
{
    auto w = open();
    const int r = rowOf(*w, highJumpKey);
    GridView &grid = *w->fgH();
    grid.select(1, frmHJ::ColH1);
    // The items are enabled for the current cell when the menu is renewed, so each select() is
    // followed by a renewal before the checks.
    w->renewMenu();
    EXPECT_FALSE(w->menuItem(frmHJ::CopyAbove)->isEnabled()) << "the first row has none above";
    EXPECT_FALSE(w->menuItem(frmHJ::DeleteHeight)->isEnabled()) << "an empty cell";
    EXPECT_FALSE(w->menuItem(frmHJ::InsertHeight)->isEnabled());
    // H2 of the high jump has a row above it and holds 1.55, so both copying and deleting apply.
    grid.select(r, frmHJ::ColH1 + 1);
    w->renewMenu();
    EXPECT_TRUE(w->menuItem(frmHJ::CopyAbove)->isEnabled());
    EXPECT_TRUE(w->menuItem(frmHJ::DeleteHeight)->isEnabled());

    // Insert on H2 and leave the new cell without a height: the plan ends before it.
    w->menuItem(frmHJ::InsertHeight)->trigger();
    EXPECT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.editCol(), frmHJ::ColH1 + 1);
    grid.finishEdit(false);
    // rowHeights keeps the hole in place, with 1.55 and 1.60 moved one cell right. The stored plan
    // stops at the hole, which is why only 1.50 is expected after closing.
    EXPECT_EQ(w->rowHeights(r).mid(0, 4), (QStringList{"1.50", "", "1.55", "1.60"}));

    // The row above copied into the row of heat 100, then the vault's final cleared.
    const int all = rowOf(*w, QStringLiteral("1|1155|0|100"));
    // The row after heat 100 is heat 1 of event 1155 in round 6, as the stored plans at the end
    // confirm.
    grid.select(all + 1, frmHJ::ColH1);
    w->menuItem(frmHJ::CopyAbove)->trigger();
    EXPECT_EQ(w->rowPlan(all + 1), QStringLiteral("3.60|3.80"));
    // The source row is cleared after the copy, so the plan stored for the row below shows that
    // the copy stands on its own.
    grid.select(all, frmHJ::ColH1);
    w->menuItem(frmHJ::ClearRow)->trigger();
    EXPECT_EQ(w->rowPlan(all), QString());
    EXPECT_TRUE(w->close());
    EXPECT_EQ(storedPlan(1251, 6, 1), QStringLiteral("1.50"));
    EXPECT_EQ(storedPlan(1155, 6, 1), QStringLiteral("3.60|3.80"));
    EXPECT_EQ(storedPlan(1155, 0, 100), QString());
}

TEST_F(FrmHjTest, KeysInTheEditorAndATypedQuoteNeverReachTheStatement)
{
    auto w = open();
    // The handler gets the key by pointer and answers by changing it: 0 drops the key, another
    // value replaces it. Emitting the signal directly reaches the handler without a real keyboard.
    int key = 22;
    emit w->fgH()->keyPressEdit(1, frmHJ::ColH1, &key);
    EXPECT_EQ(key, 0) << "Ctrl+V is refused";
    key = '-';
    emit w->fgH()->keyPressEdit(1, frmHJ::ColH1, &key);
    EXPECT_EQ(key, '0');

    const int r = rowOf(*w, QStringLiteral("1|1155|6|1"));
    // The result is not checked, since the edit may be refused or the text cleaned. Either way the
    // cell must end up empty or holding a valid height.
    type(*w, r, 1, QStringLiteral("1.5'5"));
    const QString typed = w->fgH()->model().text(r, frmHJ::ColH1);
    EXPECT_TRUE(typed.isEmpty() || isHeightText(typed)) << typed.toStdString();
    EXPECT_TRUE(w->close());
    const QString stored = storedPlan(1155, 6, 1);
    EXPECT_FALSE(stored.contains(u'\'')) << stored.toStdString();
    // A quote that broke out of the statement could change other rows, so the row count must still
    // be eight.
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG")), 8);
}

TEST_F(FrmHjTest, AFailureAtClosingKeepsEveryPlanAndSaysSo)
{
    auto w = open();
    const int r = rowOf(*w, highJumpKey);
    EXPECT_TRUE(type(*w, r, 4, QStringLiteral("1.70")));
    // Taken after 1.70 was typed, yet without it, because typing changes the grid and closing
    // writes the table.
    const QStringList before = HeightPlanMeet::plans(meet);
    // The trigger refuses only event 1155, so updates for the high jump could succeed by
    // themselves. Finding the plans as before therefore shows that closing stores them together or
    // not at all.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_plans BEFORE UPDATE ON tb_SG WHEN NEW.eventID = 1155"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    EXPECT_FALSE(w->close()) << "the plans stay on screen";
    EXPECT_EQ(HeightPlanMeet::plans(meet), before);
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_TRUE(boxes.shown().last().prompt.startsWith(QStringLiteral("升高计划未能保存！")));
    EXPECT_EQ(boxes.shown().last().title, QStringLiteral("错误"));
    meet.exec({QStringLiteral("DROP TRIGGER refuse_plans")});
    EXPECT_TRUE(w->close());
    // The 1.70 typed before the failed closing was still in the grid and is stored by the second
    // one.
    EXPECT_EQ(storedPlan(1251, 6, 1), QStringLiteral("1.50|1.55|1.60|1.70"));
}

TEST_F(FrmHjTest, MenuCode54OpensTheWindowThroughTheRegistry)
{
    EXPECT_EQ(WorkWindows::menuTarget(54).window, Win::frmHJ);
    WorkWindows windows;
    registerResultsWindows(windows, context);
    EXPECT_TRUE(windows.hasWindow(Win::frmHJ));
    // This fixture fills in ctx but no meetData, so the registered window is known and yet cannot
    // be made.
    EXPECT_EQ(windows.create(WorkWindows::menuTarget(54)), nullptr) << "no meet is open";
}

// The cloud item, for a meet with a web code, against the fake service.
class FrmHjCloudTest : public FrmHjTest {
protected:
    void SetUp() override
    {
        FrmHjTest::SetUp();
        ASSERT_TRUE(fake.listening());
        // The factory has to be in the context before open(), because the window already has its
        // client when the tests first look at it.
        context.createHttpClient = fakeServiceClients(fake, ctx);
    }
    QList<FakeService::Request> sent() const { return fake.log(QStringLiteral("s/ReNewCloudHi.asp")); }
    FakeService fake;
};

TEST_F(FrmHjCloudTest, SendsTheRowsPlanAndShowsTheServicesAcceptance)
{
    // The number before the break is the service's answer code and the rest is the text for the
    // user. Code 1 is acceptance, and its text must appear in the box.
    fake.script(QStringLiteral("s/ReNewCloudHi.asp"), {fakeAnswer(QStringLiteral("1<br>升高计划已更新"))});
    auto w = open();
    ASSERT_NE(w->menuItem(frmHJ::CloudUpdate), nullptr);
    EXPECT_EQ(w->menuItem(frmHJ::CloudUpdate)->text(), QStringLiteral("本行升高计划 更新到 云服务端"));
    ASSERT_NE(w->cloudSeparator(), nullptr);
    EXPECT_TRUE(w->cloudSeparator()->isSeparator());
    ASSERT_NE(w->http(), nullptr);
    const int r = rowOf(*w, highJumpKey);
    // H6 is empty in this row. The whole row's plan is sent no matter which height is current.
    w->fgH()->select(r, frmHJ::ColH1 + 5);
    w->menuItem(frmHJ::CloudUpdate)->trigger();
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].code, 1);
    EXPECT_TRUE(sent()[0].keyValid);
    // The key and the plan both use bars inside, so the arrow marks where the plan begins.
    EXPECT_EQ(postedText(sent()[0]), QStringLiteral("1|1251|6|1↑1.50|1.55|1.60"));
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("升高计划已更新"));
    EXPECT_EQ(storedPlan(1251, 6, 1), QStringLiteral("1.50|1.55|1.60")) << "sending stores nothing";
}

TEST_F(FrmHjCloudTest, AnEmptyPlanIsNotSentAndOtherAnswersShowNothing)
{
    fake.script(QStringLiteral("s/ReNewCloudHi.asp"), {fakeAnswer(QStringLiteral("3<br>无此比赛"))});
    auto w = open();
    w->fgH()->select(rowOf(*w, QStringLiteral("1|1155|6|1")), frmHJ::ColH1);
    w->menuItem(frmHJ::CloudUpdate)->trigger();
    // The empty plan is turned down before any request is made, so the scripted answer is still
    // there for the next heat.
    EXPECT_TRUE(sent().isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("升高计划为空，不能更新到云服务端！"));

    w->fgH()->select(rowOf(*w, highJumpKey), frmHJ::ColH1);
    w->menuItem(frmHJ::CloudUpdate)->trigger();
    EXPECT_EQ(sent().size(), 1);
    EXPECT_EQ(boxes.shown().size(), 1) << "a refusal shows nothing";
    EXPECT_TRUE(w->close());
    // The window object is still alive here, so it was closing and not the destructor that
    // released the client.
    EXPECT_EQ(w->http(), nullptr) << "the client is released with the window";
}

} // namespace
