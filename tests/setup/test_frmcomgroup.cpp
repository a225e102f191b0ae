// The combined-teams window on a small meet: what it lists after opening, which buttons it
// offers on which row, and that names, moves, deletes, memberships and copies reach the
// database at once with the ids still equal to the rows.
#include "setup/ui/frmcomgroup.h"

#include "core/appcontext.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "comgroupmeet.h"
#include "support/markerpictures.h"
#include "support/msgboxhook.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test fills an in-test meet with groups and extra rows, then calls open(), because opening
// is what renumbers the ids and loads the lists. From there it works the real grids and buttons
// and compares three things: the grid rows, the tables read back with meet.rows(), and the message
// boxes held by boxes. The window is a local of each test, so it is gone before the members it was
// built from.
class FrmComGroupTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        addComGroupUnits(meet);
        ctx.SoftTitle = "澄川田径运动会管理系统";
    }
    // Ids and team lists are matched by position. A teamNames shorter than ids gives the remaining
    // groups no teams, since value(i) then returns an empty list. There are four names, so pass at
    // most four ids; the ids may have gaps.
    void setUpGroups(const QList<int> &ids, const QList<QStringList> &teamNames)
    {
        const QStringList names{"东区", "西区", "南区", "北区"};
        for (int i = 0; i < ids.size(); ++i)
            addComGroup(meet, ids[i], names[i], teamNames.value(i));
    }
    std::unique_ptr<frmComGroup> open()
    {
        // Each picture carries its request as a number, row * 100 + column, which the tests
        // compare with markerAt(): 1001 is the picture asked for with row 10, column 1, and 1003
        // the one with row 10, column 3.
        auto w = std::make_unique<frmComGroup>(ctx, meet.da(), nullptr,
                                               [](int row, int column) { return markerPicture(row * 100 + column); });
        w->show();
        return w;
    }
    // Gives "id:name" for each entry. Row 0 is the header and the last row is the add line, so
    // both are left out: two entries make four rows, and the loop reads rows 1 and 2. A grid with
    // only its header gives an empty list.
    static QStringList names(const GridView &grid)
    {
        QStringList out;
        for (int r = 1; r < grid.model().rows() - 1; ++r)
            out << QStringLiteral("%1:%2").arg(grid.model().rowData(r).toInt()).arg(grid.model().text(r, 1));
        return out;
    }
    // False means either that the editor did not open or that finishEdit did not accept the text,
    // so tests that care look at the boxes or the tables as well.
    static bool type(GridView &grid, int row, const QString &text)
    {
        if (!grid.startEdit(row, 1))
            return false;
        grid.setEditText(text);
        return grid.finishEdit(true);
    }
    // The unit grid has no add line, so unlike names() this reads through the last row. The row
    // data is the unit's tID as the membership table stores it.
    QStringList checked(const frmComGroup &w)
    {
        QStringList out;
        const GridModel &g = w.fgGT()->model();
        for (int r = 1; r < g.rows(); ++r)
            if (g.check(r, 2) == GridCheck::Checked)
                out << g.rowData(r).toString();
        return out;
    }

    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
};

// As tall as the screen leaves beside a window manager's title bar and frame (40 pixels), so
// that its foot stays on a small screen.
TEST_F(FrmComGroupTest, StandsAsTallAsTheScreenLeavesBesideItsTitleBar)
{
    auto w = open();
    const QScreen *screen = w->screen();
    ASSERT_TRUE(screen);
    // Together the two bounds leave a band of 20 pixels: with 1080 available, the height must lie
    // between 1020 and 1040.
    EXPECT_LE(w->height() + 40, screen->availableGeometry().height());
    EXPECT_GE(w->height() + 60, screen->availableGeometry().height()) << "the lists take the height";
}

TEST_F(FrmComGroupTest, OpensWithTheGroupsRenumberedAndTheFirstSelected)
{
    setUpGroups({2, 5, 9}, {{"东一", "东二"}, {}, {"南一"}});
    // Stored under the old ids 2 and 9, these must follow their groups to 1 and 3. They go in
    // before open(), which does the renumbering.
    meet.exec({"INSERT INTO tb_ComGTeams VALUES (2, 2, 2001)", "INSERT INTO tb_ComGTeams VALUES (9, 1, 3001)"});
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "澄川田径运动会管理系统__特殊统计设置");
    EXPECT_EQ(w->lbsm()->text(), "设置多个参赛单位组成一个团体，统计团体总分、奖牌");
    EXPECT_EQ(names(*w->fgG()), QStringList({"1:东区", "2:西区", "3:南区"}));
    EXPECT_EQ(meet.rows("SELECT cgID, cgName FROM tb_ComGroup ORDER BY cgID"), QStringList({"1|东区", "2|西区", "3|南区"}));
    EXPECT_EQ(meet.rows("SELECT cgID, ctID, tID FROM tb_ComGTeams ORDER BY tID"), QStringList({"1|2|2001", "3|1|3001"}));

    EXPECT_EQ(w->fgG()->row(), 1);
    EXPECT_EQ(w->Frame1()->title(), "东区 的 单位");
    EXPECT_EQ(names(*w->fgT()), QStringList({"1:东一", "2:东二"}));
    EXPECT_EQ(w->Frame2()->title(), "属于 东区 东一 的单位");
    // Unit 2001 belongs to the second team, while opening selects the first, so nothing is checked
    // yet.
    EXPECT_TRUE(checked(*w).isEmpty());

    // Every unit row of the meet, a unit of two sub-groups twice.
    const GridModel &units = w->fgGT()->model();
    EXPECT_EQ(units.blockText(1, 0, units.rows() - 1, 1, "|", "/"), "甲组|一中/甲组|二中/甲组A|一中/乙组|三中");
    // 甲组A appears among the units but is no choice here. Position and id differ too: the entry at
    // index 1 carries group id 3.
    EXPECT_EQ(w->cpG()->ListCount(), 2) << "main groups only";
    EXPECT_EQ(w->cpG()->ItemData(1), 3);

    w->fgT()->select(2, 1);
    EXPECT_EQ(w->Frame2()->title(), "属于 东区 东二 的单位");
    EXPECT_EQ(checked(*w), QStringList({"2001"}));
    // Selecting a group reloads its teams and selects the first of them, which is why 3001 is
    // checked without a click on the team list.
    w->fgG()->select(3, 1);
    EXPECT_EQ(names(*w->fgT()), QStringList({"1:南一"}));
    EXPECT_EQ(checked(*w), QStringList({"3001"}));
}

TEST_F(FrmComGroupTest, ButtonsFollowTheRowAndTheAddLineDisablesTheFrames)
{
    setUpGroups({1, 2, 3}, {{"东一", "东二"}});
    auto w = open();
    struct Case {
        int row;
        bool up, down, del;
    };
    // Row 1 has nothing above it and row 3 no group below it; row 4 is the add line, where no
    // button applies.
    for (const Case &c : {Case{1, false, true, true}, Case{2, true, true, true}, Case{3, true, false, true},
                          Case{4, false, false, false}}) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(w->fgG()->select(c.row, 1));
        EXPECT_EQ(w->cmdgUp()->isEnabled(), c.up);
        EXPECT_EQ(w->cmdgDown()->isEnabled(), c.down);
        EXPECT_EQ(w->cmdgDel()->isEnabled(), c.del);
    }
    EXPECT_EQ(markerAt(*w->fgG(), 3), 0) << "the pointer left the group";
    EXPECT_EQ(markerAt(*w->fgG(), 4), 1003) << "the add line keeps its picture";
    // On the add line there is no group: nothing below it works.
    EXPECT_FALSE(w->Frame1()->isEnabled());
    EXPECT_FALSE(w->Frame2()->isEnabled());
    EXPECT_TRUE(w->Frame1()->title().isEmpty());
    // Only the header is left: without a group, even the add line for teams is gone.
    EXPECT_EQ(w->fgT()->model().rows(), 1);

    ASSERT_TRUE(w->fgG()->select(1, 1));
    EXPECT_TRUE(w->Frame1()->isEnabled());
    for (const Case &c : {Case{1, false, true, true}, Case{2, true, false, true}, Case{3, false, false, false}}) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(w->fgT()->select(c.row, 1));
        // The del flag doubles as "this row is a team", since only the add line cannot be deleted.
        EXPECT_EQ(markerAt(*w->fgT(), c.row), c.del ? 1001 : 1003) << "the pointer on a team, or the add line";
        EXPECT_EQ(w->cmdtUp()->isEnabled(), c.up);
        EXPECT_EQ(w->cmdtDown()->isEnabled(), c.down);
        EXPECT_EQ(w->cmdtDel()->isEnabled(), c.del);
    }
    // The loop ended on the team add line, so there is no team whose units could be checked.
    EXPECT_FALSE(w->Frame2()->isEnabled());
    EXPECT_TRUE(w->Frame2()->title().isEmpty());
}

TEST_F(FrmComGroupTest, NamesAddRenameAndAreRefused)
{
    setUpGroups({1}, {});
    auto w = open();
    GridView &groups = *w->fgG();

    // A name on the add line adds the group with the row as its id and selects it.
    EXPECT_TRUE(type(groups, 2, "  西区 "));
    // The blanks typed around the name are trimmed before it is stored.
    EXPECT_EQ(names(groups), QStringList({"1:东区", "2:西区"}));
    EXPECT_EQ(groups.row(), 2);
    EXPECT_TRUE(w->Frame1()->isEnabled());
    EXPECT_EQ(w->Frame1()->title(), "西区 的 单位");
    EXPECT_TRUE(w->cmdgDel()->isEnabled());

    // A team of the new group, then its new name shows in the frame caption.
    EXPECT_TRUE(type(*w->fgT(), 1, "西一"));
    // The new group was selected by adding it, so the team lands under cgID 2 and starts at ctID
    // 1.
    EXPECT_EQ(meet.rows("SELECT cgID, ctID, ctName FROM tb_ComGTeam"), QStringList({"2|1|西一"}));
    EXPECT_EQ(w->Frame2()->title(), "属于 西区 西一 的单位");
    EXPECT_TRUE(type(*w->fgT(), 1, "西中"));
    EXPECT_EQ(w->Frame2()->title(), "属于 西区 西中 的单位");

    // Refused: a name the list has, and one over ten characters; the editor stays open.
    EXPECT_FALSE(type(groups, 3, "东区"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "组别：东区 已存在！");
    EXPECT_EQ(boxes.shown()[0].style, 16);
    EXPECT_EQ(boxes.shown()[0].title, "提示");
    EXPECT_TRUE(groups.isEditing());
    // Eleven characters, one over the limit. The text goes straight into the editor that the
    // refusal left open, so type() and its startEdit are not used.
    groups.setEditText("一二三四五六七八九十一");
    EXPECT_FALSE(groups.finishEdit(true));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].prompt.contains("一二三四五六七八九十一"));
    // Drops the refused text and closes the editor, so that the next type() starts afresh.
    groups.finishEdit(false);
    EXPECT_EQ(meet.rows("SELECT cgID, cgName FROM tb_ComGroup ORDER BY cgID"), QStringList({"1|东区", "2|西区"}));

    // An empty name on the add line does nothing.
    EXPECT_TRUE(type(groups, 3, " "));
    EXPECT_EQ(meet.count("tb_ComGroup"), 2);
}

TEST_F(FrmComGroupTest, EmptyingANameDeletesWithoutAQuestion)
{
    setUpGroups({1}, {{"东一", "东二", "东三", "东四"}});
    // 1001 belongs to 东二, which is deleted below and takes it along; 1002 belongs to 东三, which
    // moves from id 3 to 2, and the membership must move with it.
    meet.exec({"INSERT INTO tb_ComGTeams VALUES (1, 2, 1001)", "INSERT INTO tb_ComGTeams VALUES (1, 3, 1002)"});
    auto w = open();
    // False here is not a refusal: the team is deleted and no box appears.
    EXPECT_FALSE(type(*w->fgT(), 2, ""));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(names(*w->fgT()), QStringList({"1:东一", "2:东三", "3:东四"}));
    EXPECT_EQ(meet.rows("SELECT ctID, ctName FROM tb_ComGTeam ORDER BY ctID"), QStringList({"1|东一", "2|东三", "3|东四"}));
    EXPECT_EQ(meet.rows("SELECT ctID, tID FROM tb_ComGTeams"), QStringList({"2|1002"}));
    EXPECT_EQ(w->fgT()->row(), 2);
    EXPECT_EQ(w->Frame2()->title(), "属于 东区 东三 的单位");
    EXPECT_EQ(checked(*w), QStringList({"1002"}));
}

TEST_F(FrmComGroupTest, DeletingAndMovingGroups)
{
    setUpGroups({1, 2, 3}, {{"东一"}, {"西一"}, {"南一"}});
    auto w = open();
    // Opening selected row 1, so this deletes 东区 with its team 东一, and the two groups after it
    // move up one id.
    w->cmdgDel()->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(names(*w->fgG()), QStringList({"1:西区", "2:南区"}));
    EXPECT_EQ(meet.rows("SELECT cgID, ctName FROM tb_ComGTeam ORDER BY cgID"), QStringList({"1|西一", "2|南一"}));
    EXPECT_EQ(w->Frame1()->title(), "西区 的 单位");

    w->cmdgDown()->click();
    EXPECT_EQ(names(*w->fgG()), QStringList({"1:南区", "2:西区"}));
    // The selection follows the moved group, so a further click would act on the same group.
    EXPECT_EQ(w->fgG()->row(), 2);
    EXPECT_EQ(names(*w->fgT()), QStringList({"1:西一"}));
    EXPECT_FALSE(w->cmdgDown()->isEnabled());
    w->cmdgUp()->click();
    EXPECT_EQ(names(*w->fgG()), QStringList({"1:西区", "2:南区"}));
    EXPECT_EQ(meet.rows("SELECT cgID, ctName FROM tb_ComGTeam ORDER BY cgID"), QStringList({"1|西一", "2|南一"}));
}

TEST_F(FrmComGroupTest, AFailedMoveIsShownAndTheListStaysWithTheDatabase)
{
    setUpGroups({1, 2}, {{"东一", "东二"}});
    // Fails the step that takes team 2 to id 1. SQLite's ABORT undoes just the failing statement,
    // so updates made by earlier statements of the move have to be rolled back for the rows below
    // to be unchanged.
    meet.exec({"CREATE TRIGGER refuse_team_move BEFORE UPDATE ON tb_ComGTeam WHEN NEW.ctID = 1 AND OLD.ctID = 2"
               " BEGIN SELECT RAISE(ABORT, 'move refused'); END"});
    auto w = open();
    ASSERT_TRUE(w->fgT()->select(1, 1));
    w->cmdtDown()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains("move refused"));
    EXPECT_EQ(names(*w->fgT()), QStringList({"1:东一", "2:东二"}));
    EXPECT_EQ(meet.rows("SELECT ctID, ctName FROM tb_ComGTeam ORDER BY ctID"), QStringList({"1|东一", "2|东二"}));
    EXPECT_EQ(w->fgT()->row(), 1);
}

TEST_F(FrmComGroupTest, ChecksWriteMembershipsAtOnce)
{
    setUpGroups({1}, {{"东一"}});
    auto w = open();
    GridView &units = *w->fgGT();
    // Starting an edit in the check column toggles the box and writes it, with no finishEdit; the
    // second start on row 3 takes 2001 out again.
    EXPECT_TRUE(units.startEdit(3, 2));
    EXPECT_TRUE(units.startEdit(1, 2));
    EXPECT_EQ(meet.rows("SELECT tID FROM tb_ComGTeams ORDER BY tID"), QStringList({"1001", "2001"}));
    EXPECT_TRUE(units.startEdit(3, 2));
    EXPECT_EQ(meet.rows("SELECT tID FROM tb_ComGTeams ORDER BY tID"), QStringList({"1001"}));
    EXPECT_EQ(checked(*w), QStringList({"1001"}));
    EXPECT_FALSE(units.startEdit(3, 1)) << "only the check column is edited";
}

TEST_F(FrmComGroupTest, CopyingAMainGroupTwiceKeepsOrReplaces)
{
    setUpGroups({1}, {});
    auto w = open();
    w->cpG()->setListIndex(0);
    w->cmdCopy()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "甲组 的参赛单位全部复制过来！");
    EXPECT_EQ(boxes.shown()[0].style, MsgInformation);
    // The 一中 of 甲组A is not copied with 甲组: one 一中 arrives, and no duplicate is reported.
    EXPECT_EQ(names(*w->fgT()), QStringList({"1:一中", "2:二中"}));
    EXPECT_EQ(meet.count("tb_ComGTeams"), 0) << "a copy sets no membership";

    boxes.clear();
    // The answer is queued before the click, because the question is asked and answered inside it.
    boxes.answer(MsgYes);
    w->cmdCopy()->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, "原来已有 2 个，是否保留这些单位？");
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion);
    EXPECT_EQ(boxes.shown()[1].prompt, "甲组 中有 2 个参赛单位未复制过来，因已存在同名单位！");
    EXPECT_EQ(names(*w->fgT()), QStringList({"1:一中", "2:二中"}));

    boxes.clear();
    // No discards the teams already there, so 三中 becomes team 1 rather than being added after 一中
    // and 二中.
    boxes.answer(MsgNo);
    w->cpG()->setListIndex(1);
    w->cmdCopy()->click();
    EXPECT_EQ(boxes.shown().last().prompt, "乙组 的参赛单位全部复制过来！");
    EXPECT_EQ(names(*w->fgT()), QStringList({"1:三中"}));
    EXPECT_EQ(w->fgT()->row(), 1);
    EXPECT_EQ(w->Frame2()->title(), "属于 东区 三中 的单位");
}

TEST_F(FrmComGroupTest, CopyReportsMissingUnitsAndCutNames)
{
    meet.addGroup(4, "丙组");
    meet.addGroup(5, "丁组");
    // This name has exactly ten characters and is kept whole; the next has eleven and loses its
    // last, so the box counts one cut name.
    meet.addTeam(5, 1, "第一实验中学附属小学");
    meet.addTeam(5, 2, "第二实验中学附属小学部");
    setUpGroups({1}, {});
    auto w = open();
    w->cpG()->setListIndex(2);
    w->cmdCopy()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, "丙组 中无参赛单位！");

    w->cpG()->setListIndex(3);
    w->cmdCopy()->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].prompt, "丁组 的参赛单位全部复制过来！\r\n\r\n其中 1 个单位名称超过 10 个字，只取了前 10 个字。");
    EXPECT_EQ(names(*w->fgT()), QStringList({"1:第一实验中学附属小学", "2:第二实验中学附属小学"}));
}

TEST_F(FrmComGroupTest, TheEntryFunctionShowsTheWindowModally)
{
    setUpGroups({4}, {});
    bool wasModal = false;
    bool found = false;
    // Queued before the call below, which blocks in the dialog's own event loop; the timer fires
    // inside that loop. The lambda only records what it sees, and the checks follow once the call
    // has returned.
    QTimer::singleShot(0, [&] {
        wasModal = qobject_cast<frmComGroup *>(QApplication::activeModalWidget()) != nullptr;
        // Closed whatever happens, so that a failing test cannot hang in the dialog's loop.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<frmComGroup *>(top); w && w->isVisible()) {
                found = true;
                w->close();
            }
    });
    showComGroupWindow(ctx, meet.da(), nullptr, {}, nullptr);
    EXPECT_TRUE(found);
    EXPECT_TRUE(wasModal);
    // The group went in as id 4, so the entry function renumbers on opening as well.
    EXPECT_EQ(meet.rows("SELECT cgID FROM tb_ComGroup"), QStringList({"1"}));
}

} // namespace
