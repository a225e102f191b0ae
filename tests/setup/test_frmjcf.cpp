// The base-score window on a small meet: what the grid shows, what an edit shows, and what
// closing the window stores.
#include "setup/ui/frmjcf.h"

#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "setup/ui/setupwindows.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Opens the base-score window on a meet with three teams, types into its grid and compares the
// cells with what tb_Team holds. Edits stay in the grid until the window closes, so a test looks
// at stored() both before and after the close. Team ids are the group number times 1000 plus the
// team's number, which puts 1001, 1002 and 2001 in grid rows 1 to 3.
class FrmJcfTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, "甲组");
        meet.addGroup(2, "乙组");
        meet.addTeam(1, 1, "一中");
        meet.addTeam(1, 2, "二中");
        meet.addTeam(2, 1, "三中");
        // One positive, one zero and one negative score in a single row, so the list test covers
        // how each of them is shown.
        meet.exec({"UPDATE tb_Team SET deScore = 1.5, mdeScore = 0, wdeScore = -2.25 WHERE tID = 1002"});
    }
    // Types text into a cell as the user does: open the editor, type, leave with Enter.
    static void type(GridView &grid, int row, int col, const QString &text)
    {
        // An ASSERT in a helper leaves just the helper; the calling test goes on after it.
        ASSERT_TRUE(grid.startEdit(row, col));
        grid.setEditText(text);
        ASSERT_TRUE(grid.finishEdit(true));
    }
    QStringList stored()
    {
        // Sorting by tID fixes the positions: entry 0 is team 1001 and entry 1 is team 1002.
        return meet.rows("SELECT tID, deScore, mdeScore, wdeScore FROM tb_Team ORDER BY tID");
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(FrmJcfTest, ListsTheTeamsWithTheirScores)
{
    frmJCF w(meet.da());
    w.show();
    const GridModel &g = w.fgT()->model();
    EXPECT_EQ(w.windowTitle(), "代表队基础分设置");
    EXPECT_TRUE(w.fgT()->isVisible());
    EXPECT_FALSE(w.lb()->isVisible());
    ASSERT_EQ(g.rows(), 4);
    // Zero scores appear as empty cells, while 1.5 and -2.25 are shown as they are.
    EXPECT_EQ(g.blockText(1, 0, 3, 5, "|", "/"), "甲组|一中||||1001/甲组|二中|1.5||-2.25|1002/乙组|三中||||2001");
    EXPECT_EQ(g.text(0, frmJCF::ColMen), "男子\n只加到男团");
    EXPECT_TRUE(g.colHidden(frmJCF::ColTID));
    // The rectangle counts in cells: column 0, row 1, one column wide and two rows high.
    EXPECT_EQ(g.mergedRange(1, frmJCF::ColGroup), QRect(0, 1, 1, 2)) << "the group's name spans its teams";
    EXPECT_GE(g.rowHeight(0), int(g.rowHeightMin() * 1.4));
    for (int col : {frmJCF::ColGroup, frmJCF::ColTeam})
        EXPECT_FALSE(w.fgT()->isCellEditable(1, col));
    EXPECT_TRUE(w.fgT()->isCellEditable(1, frmJCF::ColWomen));
}

TEST_F(FrmJcfTest, EditsShowTheTypedNumberAndClosingStoresTwoDecimals)
{
    frmJCF w(meet.da());
    w.show();
    GridView &grid = *w.fgT();
    type(grid, 1, frmJCF::ColTotal, "2.346");
    type(grid, 1, frmJCF::ColMen, "1.50");
    type(grid, 1, frmJCF::ColWomen, "-0.5");
    type(grid, 2, frmJCF::ColTotal, "");
    // 2.346 is rounded to 2.35, 1.50 loses its trailing zero, and the cleared total stays empty.
    EXPECT_EQ(grid.model().blockText(1, 2, 2, 4, "|", "/"), "2.35|1.5|-0.5/||-2.25");
    EXPECT_EQ(stored()[0], "1001|0|0|0") << "nothing is stored before the window closes";

    // Letters are refused with a box; the cell keeps its value and the editor its text.
    ASSERT_TRUE(grid.startEdit(2, frmJCF::ColWomen));
    grid.setEditText("abc");
    EXPECT_FALSE(grid.finishEdit(true));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith("“abc”不是数字！"));
    EXPECT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.model().text(2, frmJCF::ColWomen), "-2.25");
    // Closing with it still there keeps the window open; Escape drops it.
    boxes.clear();
    // Closing tries to commit the open editor first. As "abc" is refused again, a new box appears
    // and the window stays.
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(boxes.shown().size(), 1);
    // The total of 1002 was already cleared in the grid, so the old 1.5 shows that the refused
    // close stored nothing.
    EXPECT_EQ(stored()[1], "1002|1.5|0|-2.25");
    grid.finishEdit(false);
    boxes.clear();

    // The last value is still in the editor when the window closes: it counts.
    ASSERT_TRUE(grid.startEdit(3, frmJCF::ColMen));
    grid.setEditText("7.777");
    w.close();
    // An empty cell is stored as 0, and 7.777 from the open editor is rounded to 7.78.
    EXPECT_EQ(stored(), QStringList({"1001|2.35|1.5|-0.5", "1002|0|0|-2.25", "2001|0|7.78|0"}));
    EXPECT_TRUE(boxes.shown().isEmpty());

    frmJCF again(meet.da());
    EXPECT_EQ(again.fgT()->model().blockText(1, 2, 3, 4, "|", "/"), "2.35|1.5|-0.5/||-2.25/|7.78|");
}

TEST_F(FrmJcfTest, PastingIntoAScoreIsRefused)
{
    frmJCF w(meet.da());
    w.show();
    int key = 22;
    // The handler clears the key through the pointer to swallow Ctrl+V, character 22; a digit
    // comes back unchanged.
    emit w.fgT()->keyPressEdit(1, frmJCF::ColTotal, &key);
    EXPECT_EQ(key, 0);
    key = '5';
    emit w.fgT()->keyPressEdit(1, frmJCF::ColTotal, &key);
    EXPECT_EQ(key, '5');
}

TEST_F(FrmJcfTest, AFailedSaveIsShownWithItsReason)
{
    // The trigger aborts any update of the teams, so the save fails with a text that the box can
    // be searched for.
    meet.exec({"CREATE TRIGGER refuse_scores BEFORE UPDATE ON tb_Team BEGIN SELECT RAISE(ABORT, 'disk full'); END"});
    frmJCF w(meet.da());
    w.show();
    type(*w.fgT(), 1, frmJCF::ColTotal, "3");
    w.close();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains("disk full"));
    EXPECT_EQ(boxes.shown()[0].style, MsgCritical);
    EXPECT_EQ(stored()[0], "1001|0|0|0");
}

TEST(FrmJcfNoTeams, ShowsOnlyTheLabelAndWritesNothing)
{
    FixtureMeet meet;
    meet.addGroup(1, "甲组");
    // Any write to the teams would show up as a failure box.
    meet.exec({"CREATE TRIGGER no_team_writes BEFORE UPDATE ON tb_Team BEGIN SELECT RAISE(ABORT, 'written'); END"});
    MsgBoxHook boxes;
    frmJCF w(meet.da());
    w.show();
    EXPECT_FALSE(w.fgT()->isVisible());
    EXPECT_TRUE(w.lb()->isVisible());
    EXPECT_EQ(w.lb()->text(), "无参赛单位！");
    w.close();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(FrmJcfMenu, MenuCode81OpensTheWindowOnceAMeetIsOpen)
{
    WorkWindows windows;
    registerSetupWindows(windows, SetupWindowContext{});
    EXPECT_EQ(WorkWindows::menuTarget(81).window, Win::frmJCF);
    EXPECT_TRUE(windows.menuItemAvailable(81));
    // The menu item counts as available without a meet, so it is create() that has to return null.
    EXPECT_EQ(windows.create(WindowRequest{Win::frmJCF, {}}), nullptr) << "no meet, no window";
}

} // namespace
