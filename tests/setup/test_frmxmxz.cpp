// The events-of-the-groups window on a small meet: its registration, the grid a group fills,
// selecting and unselecting through the grid, and the edits it refuses.
#include "setup/ui/frmxmxz.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "setup/ui/setupwindows.h"
#include "support/fixturemeet.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

class EventsWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        // 甲组 with its sub-group 甲组A; 乙组 on its own.
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        w100 = meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
        m4x100 = meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("4×100米"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 103")});
    }
    std::unique_ptr<frmXMXZ> window()
    {
        auto w = std::make_unique<frmXMXZ>(ctx, meet.da());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    static bool type(frmXMXZ &w, int row, int col, const QString &text)
    {
        return typeIntoCell(*w.fgE(), row, col, text);
    }
    QString cell(frmXMXZ &w, int row, int col) { return w.fgE()->model().text(row, col); }
    GridCheck check(frmXMXZ &w, int row, int col) { return w.fgE()->model().check(row, col); }
    QStringList stored(int gID)
    {
        return meet.rows(QStringLiteral("SELECT eventID, sel, eaLRS FROM tb_Event WHERE gID = %1 ORDER BY eventID").arg(gID));
    }

    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
    int m100 = 0;
    int w100 = 0;
    int m4x100 = 0;
};

TEST(EventsWindowRegistry, MenuItemThirteenOpensTheWindow)
{
    WorkWindows windows;
    registerSetupWindows(windows, SetupWindowContext{});
    EXPECT_TRUE(windows.hasWindow(Win::frmXMXZ));
    EXPECT_EQ(WorkWindows::menuTarget(13).window, Win::frmXMXZ);
    // Without an open meet the factory makes nothing.
    EXPECT_EQ(newFrmXMXZ(SetupWindowContext{}), nullptr);
}

TEST_F(EventsWindowTest, ShowsTheGroupsAndTheHeldEventsOfTheChosenGroup)
{
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, eaLRS, jfBS) VALUES (1, 1101, 1, '3', 2)")});
    auto w = window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__比赛项目设置"));
    ASSERT_EQ(w->cpG()->ListCount(), 3);
    EXPECT_EQ(w->cpG()->List(0), QStringLiteral("甲组"));
    EXPECT_EQ(w->cpG()->List(1), QStringLiteral("  ┕甲组A"));
    EXPECT_EQ(w->cpG()->ItemData(1), 201);
    const int r100 = w->rowOfKey(1);
    const int relay = w->rowOfKey(3);
    ASSERT_GE(r100, frmXMXZ::FirstEventRow);
    ASSERT_GE(relay, frmXMXZ::FirstEventRow);
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColMenSel), GridCheck::Checked);
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColWomenSel), GridCheck::Unchecked);
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColMixedSel), GridCheck::None) << "no mixed 100米 in the catalogue";
    EXPECT_EQ(cell(*w, r100, 4), QStringLiteral("3"));
    EXPECT_EQ(cell(*w, r100, 6), QStringLiteral("2"));
    EXPECT_EQ(cell(*w, 0, frmXMXZ::ColMenSel), QStringLiteral("男子 (1)"));
    // Another group shows only its own.
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel) VALUES (3, 1201, 1)")});
    w->chooseGroup(2);
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColMenSel), GridCheck::Unchecked);
    EXPECT_EQ(cell(*w, r100, 4), QString());
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColWomenSel), GridCheck::Checked);
    EXPECT_EQ(cell(*w, 0, frmXMXZ::ColMenSel), QStringLiteral("男子 (0)"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(EventsWindowTest, SelectingAndUnselectingReachTheDatabase)
{
    auto w = window();
    const int r100 = w->rowOfKey(1);
    ASSERT_TRUE(w->fgE()->startEdit(r100, frmXMXZ::ColMenSel));
    EXPECT_EQ(stored(1), QStringList{QStringLiteral("1101|1|")});
    EXPECT_EQ(cell(*w, 0, frmXMXZ::ColMenSel), QStringLiteral("男子 (1)"));
    EXPECT_TRUE(type(*w, r100, 4, QStringLiteral("5")));
    EXPECT_EQ(stored(1), QStringList{QStringLiteral("1101|1|5")});

    // Three entries: the question names them; No keeps everything, Yes removes them.
    const int t = meet.addTeam(1, 1, QStringLiteral("一中"));
    for (int i = 1; i <= 3; ++i) {
        meet.addAthlete(1000000 + i, t, QStringLiteral("甲%1").arg(i));
        meet.addEntry(1000000 + i, 1, 1101);
    }
    boxes.answer(MsgNo);
    w->fgE()->startEdit(r100, frmXMXZ::ColMenSel);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("已经有 3 运动员报该项目！")));
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColMenSel), GridCheck::Checked);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("eventID = 1101")), 3);
    boxes.answer(MsgYes);
    w->fgE()->startEdit(r100, frmXMXZ::ColMenSel);
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColMenSel), GridCheck::Unchecked);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("eventID = 1101")), 0);
    EXPECT_EQ(stored(1), QStringList{QStringLiteral("1101|0|5")}) << "the row keeps its limit";
    EXPECT_EQ(cell(*w, r100, 4), QString());
    // Held again, the old limit comes back.
    w->fgE()->startEdit(r100, frmXMXZ::ColMenSel);
    EXPECT_EQ(cell(*w, r100, 4), QStringLiteral("5"));
}

TEST_F(EventsWindowTest, RefusedEditsLeaveTheDatabaseAlone)
{
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1101, 1)"),
               QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, eaLRS) VALUES (1, 1103, 1, '2-4')")});
    auto w = window();
    const int r100 = w->rowOfKey(1);
    const int relay = w->rowOfKey(3);

    // A team limit without members is refused and the old limit stays.
    EXPECT_TRUE(type(*w, relay, 4, QStringLiteral("2-0")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("限报队员数不对！"));
    EXPECT_EQ(cell(*w, relay, 4), QStringLiteral("2-4"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT eaLRS FROM tb_Event WHERE gID = 1 AND eventID = 1103")).toString(),
              QStringLiteral("2-4"));

    // The sub-group cannot hold what its main group holds.
    boxes.clear();
    w->chooseGroup(1);
    ASSERT_TRUE(boxes.shown().isEmpty() || boxes.shown()[0].title == MsgTitleNote);
    boxes.clear();
    w->fgE()->startEdit(r100, frmXMXZ::ColMenSel);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("男子 100米 已被 甲组 选用！\n\n大组别、小组别 不能同时选用相同项目。"));
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColMenSel), GridCheck::Unchecked);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Event"), QStringLiteral("gID = 2 AND eventID = 1101 AND sel = 1")), 0);

    // A cell of an event not held asks for the event first.
    boxes.clear();
    EXPECT_FALSE(w->fgE()->startEdit(r100, 8));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("请先选择项目！"));
    EXPECT_EQ(w->fgE()->col(), frmXMXZ::ColWomenSel);
}

TEST_F(EventsWindowTest, AGroupNeverSetUpAsksToCopyWhatTheFamilyRuleAllows)
{
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1101, 1)"),
               QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1201, 1)")});
    auto w = window();
    // Another family takes everything.
    boxes.answer(MsgYes);
    w->chooseGroup(2);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("乙组 未做过项目设置！")));
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("是否参考“甲组”的项目设置？")));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Event"), QStringLiteral("gID = 3 AND sel = 1")), 2);

    // The sub-group leaves out what its main group holds, and says so.
    meet.exec({QStringLiteral("UPDATE tb_Event SET sel = 0 WHERE gID = 1 AND eventID = 1201")});
    boxes.clear();
    boxes.answer(MsgYes);
    w->chooseGroup(1);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].prompt.contains(QStringLiteral("100米")));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Event"), QStringLiteral("gID = 2 AND sel = 1")), 1);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Event"), QStringLiteral("gID = 2 AND eventID = 1201 AND sel = 1")), 1);
    EXPECT_EQ(check(*w, w->rowOfKey(1), frmXMXZ::ColWomenSel), GridCheck::Checked);
    EXPECT_EQ(check(*w, w->rowOfKey(1), frmXMXZ::ColMenSel), GridCheck::Unchecked);
}

TEST_F(EventsWindowTest, ClosingIsRefusedWhileATeamLimitIsMalformed)
{
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, eaLRS) VALUES (1, 1103, 1, '3')")});
    auto w = window();
    EXPECT_FALSE(w->close());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("4×100米")));
    meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '3-4'")});
    EXPECT_TRUE(w->close());
}

} // namespace
