// The groups window on a small meet: what its grid, buttons, panes and closing write and ask.
#include "setup/ui/frmzbsz.h"

#include "core/appcontext.h"
#include "platform/ui/gridview.h"
#include "setup/ui/grouprecordspane.h"
#include "setup/ui/rulepointspane.h"
#include "support/fixturemeet.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"

#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Fixture for the groups window. Every test fills its own meet with SQL, opens the window on that
// same database, drives it through the real grid and buttons, then compares three things: the
// cells, the tables and the message boxes caught by the hook. Boxes are answered in advance, so an
// answer has to be queued before the click that asks.
class GroupWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        // Name starts with the switch that lets all groups follow the meet, 0 here. The four
        // numbers after it, 6、1、3、7, are what a new group receives as its FDC, and vval holds the
        // points that go with them.
        meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('名次记分', '0、6、1、3、7', '7、5、4、3、2、1')")});
        // The lambda reads idleClose when it is called, so a test can change the flag after the
        // hooks are set up.
        hooks.PCStop = [this] { return idleClose; };
    }
    void group(int gID, const QString &name, int GgID = -1)
    {
        meet.addGroup(gID, name, GgID);
        // LRS0 is ten times the group's id, so a limit read from the grid also tells whose it is:
        // 20 belongs to group 2. The rule is deliberately unlike the meet's 6、1、3、7, which shows
        // where a new group's rule comes from.
        meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、1、3、9', pScore = '9、7、6、5、4、3、2、1', LRS0 = %1"
                                  " WHERE gID = %2")
                       .arg(gID * 10)
                       .arg(gID)});
        // Every group of a meet has its grade repeat-mode row (the schema and new groups make it).
        meet.exec({QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, DJadds, sel) VALUES (%1, 0, '0', 1, 0)").arg(gID)});
    }
    // 甲组; 乙组 with its sub-group 乙组A; 丙组 with other teams.
    void threeFamilies()
    {
        // Two heading rows precede the groups, so group n stands in row n + 1: 甲组 in row 2, 丙组 in
        // row 5, and the blank row is 6. Groups 2 and 3 have the same team, group 4 has a
        // different one and group 1 has none.
        group(1, QStringLiteral("甲组"));
        group(2, QStringLiteral("乙组"));
        group(3, QStringLiteral("乙组A"), 2);
        group(4, QStringLiteral("丙组"));
        meet.addTeam(2, 1, QStringLiteral("三中"));
        meet.addTeam(3, 1, QStringLiteral("三中"));
        meet.addTeam(4, 1, QStringLiteral("五中"));
    }
    std::unique_ptr<frmZBSZ> window()
    {
        auto w = std::make_unique<frmZBSZ>(ctx, meet.da(), hooks);
        // The unique_ptr owns the window. With delete-on-close left on, a test that closes it
        // would have it destroyed twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    // Types text into a cell and finishes the edit; false when it was refused (the edit is dropped).
    static bool type(frmZBSZ &w, int row, int col, const QString &text)
    {
        return typeIntoCell(*w.fgG(), row, col, text);
    }
    // Opens the main-group drop-down of a row and chooses an item; the items offered.
    static QStringList chooseMain(frmZBSZ &w, int row, const QString &item)
    {
        GridView *g = w.fgG();
        EXPECT_TRUE(g->startEdit(row, frmZBSZ::ColMain));
        QComboBox *combo = g->comboEditor();
        QStringList items;
        // Without an editor the list comes back empty, so the caller's comparison fails instead of
        // the test crashing.
        if (!combo)
            return items;
        // The texts are collected before the choice is made, because the editor need not outlive
        // it.
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        const int index = items.indexOf(item);
        combo->setCurrentIndex(index);
        // Qt sends activated only for a choice made by the user. Setting the index in code does
        // not send it, so it is emitted by hand.
        emit combo->activated(index);
        return items;
    }
    QString cell(frmZBSZ &w, int row, int col) { return w.fgG()->model().text(row, col); }
    // SQLite's total_changes() counts the rows inserted, updated or deleted through one connection
    // since it was opened. Two equal readings therefore mean that no row was written in between,
    // not even with an unchanged value.
    qint64 writes() { return meet.value(QStringLiteral("SELECT total_changes()")).toLongLong(); }

    // Windows are local to the tests, so they are destroyed before the meet, context and hooks
    // they were built with.
    FixtureMeet meet;
    AppContext ctx;
    GroupWindowHooks hooks;
    MsgBoxHook boxes;
    bool idleClose = false;
};

TEST_F(GroupWindowTest, ShowsTheGroupsAndLoadingAGroupWritesNothing)
{
    threeFamilies();
    // Group 3 gets a rule of its own with six points, and a limit of 0 to show that zero appears
    // as an empty cell.
    meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '6、0、2', pScore = '7、5、4、3、2、1', LRS0 = 0 WHERE gID = 3")});
    // Only the picture asked for as row 10, column 1 is red, and any other is green. One pixel is
    // then enough to tell the two markers apart.
    hooks.PicFlx = [](int row, int column) {
        QPixmap marker(8, 8);
        marker.fill(row == 10 && column == 1 ? Qt::red : Qt::green);
        return marker;
    };
    auto w = window();
    // The current-row marker follows the cursor; the new-group row keeps its own.
    auto marker = [&w](int row) {
        // A row without a picture gives an empty text, which is how a row that lost the marker is
        // recognised.
        const QPixmap p = w->fgG()->model().picture(row, frmZBSZ::ColMarker);
        return p.isNull() ? QString() : p.toImage().pixelColor(0, 0) == QColor(Qt::red) ? QStringLiteral("current")
                                                                                      : QStringLiteral("new");
    };
    EXPECT_EQ(marker(2), QStringLiteral("current"));
    EXPECT_EQ(marker(6), QStringLiteral("new"));
    // Read after the window has opened, so the count covers only the row changes that follow, not
    // the opening itself.
    const qint64 before = writes();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__组别设置"));
    // Two heading rows, four groups and the blank row make 7.
    EXPECT_EQ(w->fgG()->model().rows(), 7);
    EXPECT_EQ(cell(*w, 4, frmZBSZ::ColName), QStringLiteral("乙组A"));
    EXPECT_EQ(cell(*w, 4, frmZBSZ::ColMain), QStringLiteral("乙组"));
    // A main group holds its own id in GgID and shows nothing here; only a sub-group shows a name.
    EXPECT_EQ(cell(*w, 3, frmZBSZ::ColMain), QString());
    EXPECT_EQ(cell(*w, 3, frmZBSZ::ColFirstLimit), QStringLiteral("20"));
    EXPECT_EQ(cell(*w, 4, frmZBSZ::ColFirstLimit), QString()) << "0 shows empty";
    EXPECT_EQ(w->fgG()->row(), frmZBSZ::FirstGroupRow);
    EXPECT_EQ(w->lbGname(0)->text(), QStringLiteral("甲组"));
    // Button 0 moves up and button 1 moves down, so the first group has no way up.
    EXPECT_FALSE(w->cmdMove(0)->isEnabled());
    EXPECT_TRUE(w->cmdMove(1)->isEnabled());

    w->selectRow(4);
    EXPECT_EQ(w->lbGname(2)->text(), QStringLiteral("乙组A"));
    EXPECT_EQ(w->scoringPane()->lbN(5)->text(), QStringLiteral("6"));
    // One heading row plus one row for each of the group's six points.
    EXPECT_EQ(w->scoringPane()->fgMC()->model().rows(), 7);
    EXPECT_EQ(marker(2), QString());
    EXPECT_EQ(marker(4), QStringLiteral("current"));
    w->selectRow(5);
    EXPECT_FALSE(w->cmdMove(1)->isEnabled()) << "the last group";
    w->selectRow(2);
    EXPECT_EQ(writes(), before);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(GroupWindowTest, TheBlankRowCreatesAGroupWithTheMeetsRule)
{
    group(1, QStringLiteral("甲组"));
    // A value that must not be carried over: the group created below has to start with qndxN 0.
    meet.exec({QStringLiteral("UPDATE tb_Group SET qndxN = 2 WHERE gID = 1")});
    auto w = window();
    // With a single group the blank row is row 3. Merely selecting it opens the name editor, and
    // the scoring pane stays locked until there is a group to store a rule for.
    w->selectRow(3);
    EXPECT_TRUE(w->fgG()->isEditing()) << "the new group's name is asked at once";
    EXPECT_FALSE(w->scoringPane()->fgMC()->isEnabled());
    EXPECT_FALSE(w->scoringPane()->upMC(1)->isEnabled());
    // Blanks and the underscore are dropped before the name is compared, so this counts as 甲组 and
    // is refused as a duplicate.
    EXPECT_FALSE(type(*w, 3, frmZBSZ::ColName, QStringLiteral(" 甲_组 ")));
    EXPECT_EQ(boxes.shown().value(0).prompt, QStringLiteral("组别：甲组 已经存在，不能创建同名组别！"));

    ASSERT_TRUE(type(*w, 3, frmZBSZ::ColName, QStringLiteral(" 乙_组 ")));
    // The new group takes the next id and is its own main group. LRS0 is 10 as in 甲组, but FDC is
    // the meet's 6、1、3、7 and not 甲组's 8、1、3、9.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, gName, GgID, LRS0, qndxN, FDC, pScore FROM tb_Group WHERE gID = 2")),
              QStringList({"2|乙组|2|10|0|6、1、3、7|7、5、4、3、2、1"}));
    // One row more than before, since a fresh blank row follows the group just created.
    EXPECT_EQ(w->fgG()->model().rows(), 5);
    EXPECT_EQ(cell(*w, 3, frmZBSZ::ColFirstLimit), QStringLiteral("10"));
    EXPECT_EQ(w->lbGname(0)->text(), QStringLiteral("乙组"));
    EXPECT_EQ(w->scoringPane()->lbN(1)->text(), QStringLiteral("6"));
    EXPECT_TRUE(w->scoringPane()->fgMC()->isEnabled());
    EXPECT_TRUE(w->cmdDel()->isEnabled());
}

TEST_F(GroupWindowTest, NinetyNineGroupsRefuseTheBlankRow)
{
    QStringList inserts;
    // QString::arg replaces each occurrence of %1 at once, so the number serves as id, as part of
    // the name and as main group.
    for (int g = 1; g <= 99; ++g)
        inserts << QStringLiteral("INSERT INTO tb_Group (gID, gName, GgID, agID, FDC, pScore) VALUES (%1, '组%1', %1, 1,"
                                  " '1、0、0、2', '2')")
                       .arg(g);
    meet.exec(inserts);
    auto w = window();
    w->selectRow(w->blankRow());
    EXPECT_FALSE(w->fgG()->isEditing());
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("最多创建99个组别！")));
    boxes.clear();
    // The limit applies to creating groups only; the 99th can still be renamed, without a message.
    EXPECT_TRUE(type(*w, frmZBSZ::rowOfGroup(99), frmZBSZ::ColName, QStringLiteral("末组")));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(GroupWindowTest, LimitsAndNamesAreWrittenAtOnce)
{
    threeFamilies();
    auto w = window();
    // Only the leading number of the text counts, so 12abc is stored as 12 in eLRS0.
    ASSERT_TRUE(type(*w, 2, 3, QStringLiteral("12abc")));
    EXPECT_EQ(cell(*w, 2, 3), QStringLiteral("12"));
    // A 3 goes in first, so that the 0 found later must come from typing -5 and cannot be the
    // starting value.
    ASSERT_TRUE(type(*w, 2, 9, QStringLiteral("3")));
    ASSERT_TRUE(type(*w, 2, 9, QStringLiteral("-5")));
    EXPECT_EQ(cell(*w, 2, 9), QString());
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eLRS0, qndxN FROM tb_Group WHERE gID = 1")), QStringList({"12|0"}));

    // Renaming a main group renames it in its sub-groups' rows; the ids stay.
    ASSERT_TRUE(type(*w, 3, frmZBSZ::ColName, QStringLiteral("乙大组")));
    EXPECT_EQ(cell(*w, 4, frmZBSZ::ColMain), QStringLiteral("乙大组"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT GgID FROM tb_Group WHERE gID = 3")).toInt(), 2);
    EXPECT_EQ(w->lbGname(1)->text(), QStringLiteral("乙大组"));
    // An empty name is refused with a message, and the edit is dropped.
    EXPECT_FALSE(type(*w, 3, frmZBSZ::ColName, QString()));
    EXPECT_EQ(boxes.shown().value(0).prompt, QStringLiteral("组别名不能为空！"));

    boxes.clear();
    // The trigger aborts each UPDATE on tb_Group while reading still works. This is how these
    // tests produce a failed write without touching the window.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_it BEFORE UPDATE ON tb_Group BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    type(*w, 3, frmZBSZ::ColName, QStringLiteral("乙组"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("VE"));
    EXPECT_EQ(cell(*w, 3, frmZBSZ::ColName), QStringLiteral("乙大组"));
    // The boxes were not cleared after the name failed, so this failure is the second one in the
    // list. It has its own title, and the cell goes back to the stored 20.
    type(*w, 3, 2, QStringLiteral("7"));
    EXPECT_EQ(boxes.shown().value(1).title, QStringLiteral("AE"));
    EXPECT_EQ(cell(*w, 3, 2), QStringLiteral("20"));
}

TEST_F(GroupWindowTest, ChoosingAMainGroupAsksWhenTheTeamsDiffer)
{
    threeFamilies();
    auto w = window();
    // Families are one level deep: a group that has a sub-group cannot become one itself, so no
    // other group is offered.
    EXPECT_EQ(chooseMain(*w, 3, QStringLiteral("不从属于")), QStringList({"不从属于"})) << "乙组 has a sub-group";
    boxes.answer(MsgNo);
    // 丙组 may choose 甲组 or 乙组. 乙组A is left out because it is already a sub-group, and a group is
    // not offered to itself.
    EXPECT_EQ(chooseMain(*w, 5, QStringLiteral("乙组")), QStringList({"不从属于", "甲组", "乙组"}));
    // A single box in all, so the choice made for 乙组 above asked nothing.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("从属于提示"));
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("【丙组】与【乙组】的参赛队之简称、顺序不完全一致！")));
    EXPECT_EQ(cell(*w, 5, frmZBSZ::ColMain), QString()) << "answered No";
    EXPECT_EQ(meet.value(QStringLiteral("SELECT GgID FROM tb_Group WHERE gID = 4")).toInt(), 4);

    boxes.clear();
    boxes.answer(MsgYes);
    chooseMain(*w, 5, QStringLiteral("乙组"));
    EXPECT_EQ(cell(*w, 5, frmZBSZ::ColMain), QStringLiteral("乙组"));
    // After Yes the three groups hold the same teams in the same order. 五中 joins groups 2 and 3
    // behind 三中, and in group 4 it moves from 4001 to 4002 because 三中 now comes first.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, tName FROM tb_Team ORDER BY tID")),
              QStringList({"2001|三中", "2002|五中", "3001|三中", "3002|五中", "4001|三中", "4002|五中"}));
    EXPECT_EQ(w->fgG()->col(), frmZBSZ::ColName);
    EXPECT_TRUE(w->isEnabled());

    // Back to a main group of its own.
    chooseMain(*w, 5, QStringLiteral("不从属于"));
    EXPECT_EQ(cell(*w, 5, frmZBSZ::ColMain), QString());
    // Leaving the family sets GgID back to the group's own id.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT GgID FROM tb_Group WHERE gID = 4")).toInt(), 4);
}

TEST_F(GroupWindowTest, AFailedTeamSyncShowsWhyAndKeepsTheMainGroup)
{
    threeFamilies();
    // 甲组 has no team and 丙组 has one, so making their lists equal needs an INSERT, which the
    // trigger aborts.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_it BEFORE INSERT ON tb_Team BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    auto w = window();
    boxes.answer(MsgYes);
    chooseMain(*w, 5, QStringLiteral("甲组"));
    // The first box is the question about the differing teams, the second reports the failure.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("从事属于 设置失败！"));
    EXPECT_TRUE(boxes.shown()[1].prompt.contains(QStringLiteral("refused")));
    EXPECT_EQ(cell(*w, 5, frmZBSZ::ColMain), QString());
    // The team list is as it was before the attempt: one team, still 4001.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE gID = 4")), QStringList({"4001"}));
}

TEST_F(GroupWindowTest, MovesKeepFamiliesTogether)
{
    threeFamilies();
    auto w = window();
    // 乙组A stands directly below its main group, so a move up would put it in front of 乙组. The
    // click explains this and leaves the order alone, after which the button is disabled.
    w->selectRow(4);
    w->cmdMove(0)->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("乙组A 不能上移动！\r\n\r\n因为：乙组A 从属于 乙组\r\n\r\n则需：乙组A 在后，乙组 在前"));
    EXPECT_FALSE(w->cmdMove(0)->isEnabled());

    w->selectRow(5);
    // 丙组 passes 乙组A and ends up between it and 乙组. That is allowed, because a sub-group only has
    // to come after its main group, not next to it.
    w->cmdMove(0)->click();
    // Still the one box from the refused move, so this move asked nothing.
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(cell(*w, 4, frmZBSZ::ColName), QStringLiteral("丙组"));
    EXPECT_EQ(cell(*w, 5, frmZBSZ::ColName), QStringLiteral("乙组A"));
    EXPECT_EQ(cell(*w, 5, frmZBSZ::ColMain), QStringLiteral("乙组"));
    EXPECT_EQ(w->fgG()->row(), 4);
    EXPECT_EQ(w->lbGname(0)->text(), QStringLiteral("丙组"));
    // A move swaps the ids of the two groups, and the teams are renumbered with them. The numbers
    // look unchanged, but 五中 of 丙组 is now 3001 in group 3, as the next check shows.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, gID FROM tb_Team ORDER BY tID")),
              QStringList({"2001|2", "3001|3", "4001|4"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tName FROM tb_Team WHERE gID = 3")), QStringList({"五中"}));
}

TEST_F(GroupWindowTest, DeletingAsksFirstAndReportsAFailure)
{
    threeFamilies();
    auto w = window();
    w->selectRow(3);
    // A main group with sub-groups is refused outright, without the question whether to delete.
    w->cmdDel()->click();
    EXPECT_TRUE(boxes.shown().value(0).prompt.startsWith(QStringLiteral("该组别还有子组别，不能删除！")));

    boxes.clear();
    w->selectRow(2);
    boxes.answer(MsgNo);
    w->cmdDel()->click();
    EXPECT_EQ(boxes.shown().value(0).prompt, QStringLiteral("确信要删除组别：甲组 吗？"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Group")), 4);

    // Deleting group 1 moves the later groups down by one, so their teams need new numbers.
    // Aborting that UPDATE makes the deletion fail, and the count of 4 shows that no group was
    // lost.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_it BEFORE UPDATE ON tb_Team BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    boxes.clear();
    boxes.answer(MsgYes);
    w->cmdDel()->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("删除组别失败！"));
    EXPECT_TRUE(boxes.shown()[1].prompt.contains(QStringLiteral("Description：")));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Group")), 4);

    meet.exec({QStringLiteral("DROP TRIGGER refuse_it")});
    boxes.clear();
    boxes.answer(MsgYes);
    w->cmdDel()->click();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(w->fgG()->model().rows(), 6);
    EXPECT_EQ(cell(*w, 2, frmZBSZ::ColName), QStringLiteral("乙组"));
    // The main group of 乙组A is still found by name although both ids went down by one.
    EXPECT_EQ(cell(*w, 3, frmZBSZ::ColMain), QStringLiteral("乙组"));
    EXPECT_EQ(w->lbGname(0)->text(), QStringLiteral("乙组"));
    // Teams 2001, 3001 and 4001 became 1001, 2001 and 3001, in step with their groups.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Team ORDER BY tID")), QStringList({"1001", "2001", "3001"}));
}

TEST_F(GroupWindowTest, ThePaneStoresTheRuleOfTheCurrentGroup)
{
    threeFamilies();
    auto w = window();
    w->selectRow(3);
    // Raising the first number from 8 to 9 also rebuilds the points. The list grows from eight to
    // nine entries and begins with 10, the same value as the last number of FDC.
    w->scoringPane()->upMC(1)->upButton()->click();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT FDC, pScore FROM tb_Group WHERE gID = 2")),
              QStringList({"9、1、3、10|10、8、7、6、5、4、3、2、1"}));
    EXPECT_EQ(cell(*w, 3, frmZBSZ::ColFDC), QStringLiteral("9、1、3、10"));
    GridView *points = w->scoringPane()->fgMC();
    // Row 0 is the heading, so row 2 holds the points of second place. The 8 becomes 8.5, which
    // shows that fractions are accepted.
    ASSERT_TRUE(points->startEdit(2, 1));
    points->setEditText(QStringLiteral("8.5"));
    ASSERT_TRUE(points->finishEdit(true));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT pScore FROM tb_Group WHERE gID = 2")).toString(),
              QStringLiteral("10、8.5、7、6、5、4、3、2、1"));
    // The neighbouring group keeps its rule; only the selected one is written.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT FDC FROM tb_Group WHERE gID = 1")).toString(), QStringLiteral("8、1、3、9"));

    // A new N1 whose points cannot be written: the rule stays as stored too, in the database,
    // the grid and the pane.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_points BEFORE UPDATE OF pScore ON tb_Group"
                              " BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    const QStringList stored = meet.rows(QStringLiteral("SELECT FDC, pScore FROM tb_Group WHERE gID = 2"));
    // The trigger stops only updates that touch pScore. If FDC were stored by a separate step that
    // stayed, it would now read 10 while the points still fitted 9.
    w->scoringPane()->upMC(1)->upButton()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("LBNC1"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT FDC, pScore FROM tb_Group WHERE gID = 2")), stored);
    EXPECT_EQ(cell(*w, 3, frmZBSZ::ColFDC), QStringLiteral("9、1、3、10"));
    EXPECT_EQ(w->scoringPane()->lbN(1)->text(), QStringLiteral("9"));
    EXPECT_EQ(w->scoringPane()->rule().pointsText(), QStringLiteral("10、8.5、7、6、5、4、3、2、1"));
    EXPECT_EQ(meet.da().RunSqlNu, 0);

    boxes.clear();
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_it BEFORE UPDATE ON tb_Group BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    // The second number is tried with all updates of the table refused. The title ends in the
    // number of the control that was used, and its label returns to the stored value.
    w->scoringPane()->upMC(2)->upButton()->click();
    EXPECT_EQ(boxes.shown().value(0).title, QStringLiteral("LBNC2"));
    EXPECT_EQ(w->scoringPane()->lbN(2)->text(), QStringLiteral("1"));
}

TEST_F(GroupWindowTest, WhenEveryGroupFollowsTheMeetThePaneIsGone)
{
    threeFamilies();
    // Opened before the switch changes, so it serves as the wide window for comparison.
    auto own = window();
    // The leading 1 makes all groups share the meet's scoring, which leaves no rule to edit per
    // group.
    meet.exec({QStringLiteral("UPDATE tb_sys SET Name = '1、6、1、3、7' WHERE Type = '名次记分'")});
    auto shared = window();
    EXPECT_TRUE(shared->allGroupsFollowMeet());
    // isHidden() tells whether the pane itself was hidden. The windows are never shown here, so
    // isVisible() would be false for both and prove nothing.
    EXPECT_TRUE(shared->fraFDC()->isHidden());
    EXPECT_FALSE(own->fraFDC()->isHidden());
    EXPECT_LT(shared->width(), own->width() - 100);
}

TEST_F(GroupWindowTest, ClosingAsksAboutGroupsThatMayBreakNoRecord)
{
    threeFamilies();
    meet.addTeam(1, 7, QStringLiteral("七中"));
    // An answer of 0 means that none is queued, because the case expects no question.
    struct Case {
        const char *name;
        bool categories;
        bool idle;
        int answer;
        bool asked;
        bool closes;
    } cases[] = {
        {"no categories", false, false, 0, false, true},
        {"No stays", true, false, MsgNo, true, false},
        {"Yes closes", true, false, MsgYes, true, true},
        {"idle close", true, true, 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one meet, so the categories left by the previous case are removed first.
        meet.exec({QStringLiteral("DELETE FROM tb_GR"), QStringLiteral("DELETE FROM tb_record")});
        // Only 甲组 is linked to a category, which leaves other groups for the question to name.
        if (c.categories)
            meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name) VALUES (1, 1, '市纪录')"),
                       QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 1)")});
        idleClose = c.idle;
        auto w = window();
        // A team out of order since the window opened: closing puts it in order.
        meet.exec({QStringLiteral("UPDATE tb_Team SET tID = 1007 WHERE gID = 1")});
        boxes.clear();
        if (c.answer)
            boxes.answer(c.answer);
        // close() returns false when the window refuses to close, as it does after No.
        EXPECT_EQ(w->close(), c.closes);
        EXPECT_EQ(!boxes.shown().isEmpty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("破纪录设置提示"));
            // The later group is named first. 乙组, which has a sub-group, is not in the list
            // although it has no category either.
            EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("【丙组、乙组A】")));
            EXPECT_TRUE(boxes.shown()[0].style & MsgDefaultButton2);
        }
        if (!c.closes)
            EXPECT_EQ(w->fgG()->row(), frmZBSZ::rowOfGroup(4)) << "on the first group listed";
        // Teams are put in order only when the window really closes: 1007 becomes 1001, but stays
        // 1007 after No.
        EXPECT_EQ(meet.value(QStringLiteral("SELECT tID FROM tb_Team WHERE gID = 1")).toInt(), c.closes ? 1001 : 1007);
    }
}

TEST_F(GroupWindowTest, TheRecordPaneTicksWhatTheGroupMayBreak)
{
    threeFamilies();
    meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name, code) VALUES (1, 1, '市纪录', 'SJ'),"
                              " (2, 1, '全国中学生纪录', 'QG')"),
               QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (2, 2)")});
    auto w = window();
    GroupRecordsPane *pane = w->recordsPane();
    GridView *grid = pane->fgZJ();
    // A reference to the live model, so the checks below see each change of row without fetching
    // it again.
    const GridModel &g = grid->model();
    EXPECT_TRUE(pane->lb()->isHidden());
    EXPECT_FALSE(grid->isHidden());
    ASSERT_EQ(g.cols(), 3);
    EXPECT_EQ(g.text(GroupRecordsPane::TitleRow, 2), QStringLiteral("全国中学生纪录"));
    EXPECT_EQ(g.text(GroupRecordsPane::BreakRow, 0), QStringLiteral("可破"));
    // The seven characters of the name count as two each, 14 in all, which gives 100 + 105 * 14 =
    // 1570.
    EXPECT_EQ(g.colWidth(2), 100 + 105 * 14);
    EXPECT_TRUE(g.rowHidden(GroupRecordsPane::ReIDRow));
    EXPECT_EQ(g.check(GroupRecordsPane::BreakRow, 2), GridCheck::Unchecked) << "甲组 may break nothing";

    w->selectRow(frmZBSZ::rowOfGroup(2));
    EXPECT_EQ(g.check(GroupRecordsPane::BreakRow, 2), GridCheck::Checked);
    EXPECT_EQ(g.check(GroupRecordsPane::BreakRow, 1), GridCheck::Unchecked);

    // tick, untick, tick: one row
    ASSERT_TRUE(grid->startEdit(GroupRecordsPane::BreakRow, 1));
    ASSERT_TRUE(grid->startEdit(GroupRecordsPane::BreakRow, 1));
    ASSERT_TRUE(grid->startEdit(GroupRecordsPane::BreakRow, 1));
    EXPECT_EQ(meet.count(QStringLiteral("tb_GR"), QStringLiteral("gID = 2 AND reID = 1")), 1);
    EXPECT_TRUE(boxes.shown().isEmpty()) << "no marks, no question";

    // The blank row has no group to store ticks for, so the grid is disabled and its ticks are
    // cleared.
    w->selectRow(w->blankRow());
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_EQ(g.check(GroupRecordsPane::BreakRow, 1), GridCheck::Unchecked);
}

TEST_F(GroupWindowTest, UntickingACategoryWhoseMarksResultsCarryAsksFirst)
{
    threeFamilies();
    meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    meet.addGroupEvent(2, 1101);
    meet.addRound(2, 1101, 1);
    meet.addAthlete(1, 2001, QStringLiteral("甲"));
    // The result carries SJ, the code of the category. That match is what makes removing the tick
    // a question.
    meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name, code) VALUES (1, 1, '市纪录', 'SJ')"),
               QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (2, 1)"),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, isJL) VALUES (2, 1101, 1, 1, 'SJ')")});
    auto w = window();
    w->selectRow(frmZBSZ::rowOfGroup(2));
    GridView *grid = w->recordsPane()->fgZJ();

    boxes.answer(MsgNo);
    // No leaves everything in place: the tick, the mark on the result and the tb_GR row.
    grid->startEdit(GroupRecordsPane::BreakRow, 1);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("乙组 已有 1 人次破 市纪录 ！")));
    EXPECT_TRUE(boxes.shown()[0].style & MsgDefaultButton2);
    EXPECT_EQ(grid->model().check(GroupRecordsPane::BreakRow, 1), GridCheck::Checked);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT isJL FROM tb_Result")), QStringList{"SJ"});
    EXPECT_EQ(meet.count(QStringLiteral("tb_GR")), 1);

    boxes.answer(MsgYes);
    // Yes removes the mark from the result together with the link, so no result refers to a
    // category its group may no longer break.
    grid->startEdit(GroupRecordsPane::BreakRow, 1);
    EXPECT_EQ(grid->model().check(GroupRecordsPane::BreakRow, 1), GridCheck::Unchecked);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT isJL FROM tb_Result")), QStringList{""});
    EXPECT_EQ(meet.count(QStringLiteral("tb_GR")), 0);

    // A failure keeps the box as it was and says so.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_gr BEFORE INSERT ON tb_GR BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    boxes.clear();
    // The box is empty now, so this click tries to add the row that the trigger refuses.
    grid->startEdit(GroupRecordsPane::BreakRow, 1);
    EXPECT_EQ(grid->model().check(GroupRecordsPane::BreakRow, 1), GridCheck::Unchecked);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("zjKD"));
}

TEST_F(GroupWindowTest, WithoutCategoriesTheLabelStandsForTheGrid)
{
    threeFamilies();
    auto w = window();
    EXPECT_FALSE(w->recordsPane()->lb()->isHidden());
    EXPECT_EQ(w->recordsPane()->lb()->text(), QStringLiteral("本届运动会未设置纪录！"));
    EXPECT_TRUE(w->recordsPane()->fgZJ()->isHidden());
    // Only the heading column is left when the meet has no categories.
    EXPECT_EQ(w->recordsPane()->fgZJ()->model().cols(), 1);
}

} // namespace
