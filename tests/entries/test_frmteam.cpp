// The participating units window and quick class creation, offscreen: what the grid shows,
// what typing and the buttons do, and the limits they keep.
#include "entries/ui/frmteam.h"
#include "entries/ui/frmteamfast.h"

#include "core/settingsrows.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"
#include "teammeet.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// The grid's short names, add line (empty) last.
QStringList shortNames(frmTeam &w)
{
    QStringList out;
    // Row 0 is the header. The add line is kept in the list, so an expected list ends with an
    // empty string and also proves that the line is there.
    for (int r = 1; r < w.fgT()->model().rows(); ++r)
        out << w.fgT()->model().text(r, frmTeam::ColShort);
    return out;
}

// Stands in for the marker pictures. The tests check merely whether a picture is present, so plain
// coloured squares are enough.
QPixmap teamMarker(int, int column)
{
    QPixmap p(8, 8);
    p.fill(column == 1 ? Qt::red : Qt::blue);
    return p;
}

} // namespace

TEST(FrmTeam, OpensOnTheFirstMainGroupWithItsUnitsAndAnAddLine)
{
    TeamMeet m;
    MsgBoxHook boxes;
    frmTeam w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, teamMarker});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("参赛单位__澄川田径运动会管理系统"));
    EXPECT_EQ(w.cpZB()->ListCount(), 2);
    EXPECT_EQ(w.cpZB()->Text(), QStringLiteral("甲组"));
    EXPECT_EQ(shortNames(w), (QStringList{"一  中", "二  中", "三  中", "四  中", ""}));
    EXPECT_EQ(w.lbTN()->text(), QStringLiteral("4个队"));
    // The other main group is offered to copy from.
    EXPECT_FALSE(w.cpCTG()->isHidden());
    // The current group is left out of the copy list, so with two main groups one remains.
    EXPECT_EQ(w.cpCTG()->ListCount(), 1);
    EXPECT_EQ(w.cpCTG()->List(0), QStringLiteral("乙组"));
    // The first unit is current and marked; the add line carries its own picture.
    EXPECT_EQ(w.fgT()->row(), 1);
    EXPECT_FALSE(w.fgT()->model().picture(1, frmTeam::ColMarker).isNull());
    // Row 5 is the add line, directly below the four units.
    EXPECT_FALSE(w.fgT()->model().picture(5, frmTeam::ColMarker).isNull());
    EXPECT_FALSE(w.cmdUp()->isEnabled());
    EXPECT_TRUE(w.cmdDown()->isEnabled());
    EXPECT_TRUE(w.cmdDel()->isEnabled());
    EXPECT_FALSE(w.cmdSignTable()->isHidden());
    EXPECT_TRUE(w.cmdSignTable()->isEnabled());
    EXPECT_TRUE(w.cmdNG()->isHidden());
    // Class creation belongs to the school meet mode, which is off when the window first opens.
    EXPECT_FALSE(w.cmdCreTeam()->isEnabled());

    // The other main group.
    w.cpZB()->setListIndex(1);
    EXPECT_EQ(shortNames(w), (QStringList{"五  中", "六  中", ""}));
    EXPECT_EQ(w.fgT()->model().text(1, frmTeam::ColFull), QStringLiteral("第五中学"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(FrmTeam, TypingOnTheAddLineAddsAUnitToTheFamily)
{
    TeamMeet m;
    MsgBoxHook boxes;
    frmTeam w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, teamMarker});
    GridView &grid = *w.fgT();
    // Moving onto the add line opens its editor at once.
    grid.select(5, frmTeam::ColFull);
    EXPECT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.editCol(), frmTeam::ColShort);
    ASSERT_TRUE(typeIntoCell(grid, 5, frmTeam::ColShort, QStringLiteral("五中")));
    EXPECT_EQ(shortNames(w), (QStringList{"一  中", "二  中", "三  中", "四  中", "五  中", ""}));
    EXPECT_EQ(w.lbTN()->text(), QStringLiteral("5个队"));
    // The current row stays on the unit just added; the add line has moved on to row 6.
    EXPECT_EQ(grid.row(), 5);
    // The unit is created in the main group and its sub-groups under one number: 1005, 2005 and
    // 3005 are the fifth unit of groups 1, 2 and 3. The condition on gID leaves out 乙组, which has
    // a 五  中 of its own.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE tName = '五  中' AND gID < 4 ORDER BY tID")),
              (QStringList{"1005", "2005", "3005"}));

    // A short name of another unit is refused and the editor stays.
    EXPECT_FALSE(typeIntoCell(grid, 2, frmTeam::ColShort, QStringLiteral("一中")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("单位【一  中】已经存在！"));
    EXPECT_EQ(boxes.shown()[0].style, 16);
    // Three rows, one per group of the family, show that the refused name changed none of them.
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team"), QStringLiteral("tName = '二  中'")), 3);
    // An emptied name too.
    EXPECT_FALSE(typeIntoCell(grid, 2, frmTeam::ColShort, QStringLiteral("  ")));
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("单位名称不能为空！"));

    // The full name of a unit.
    ASSERT_TRUE(typeIntoCell(grid, 2, frmTeam::ColFull, QStringLiteral("第二中学")));
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team"), QStringLiteral("tAName = '第二中学'")), 3);
    // An empty add line adds nothing.
    grid.select(6, frmTeam::ColShort);
    // Finishing the empty line succeeds, as otherwise the user could not leave it without typing a
    // name.
    EXPECT_TRUE(typeIntoCell(grid, 6, frmTeam::ColShort, QString()));
    EXPECT_EQ(w.lbTN()->text(), QStringLiteral("5个队"));
}

TEST(FrmTeam, CtrlVOnTheAddLinePastesTheClipboardsLines)
{
    TeamMeet m;
    MsgBoxHook boxes;
    frmTeam w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, teamMarker});
    // A tab separates the short name from the full name. 二中 already exists and has to be skipped
    // without stopping the lines after it.
    QGuiApplication::clipboard()->setText(QStringLiteral("东中\t东城第一中学\r\n二中\r\n西中\r\n"));
    GridView &grid = *w.fgT();
    grid.select(w.addRow(), frmTeam::ColShort);
    ASSERT_TRUE(grid.isEditing());
    ASSERT_NE(grid.lineEditor(), nullptr);
    QTest::keyClick(grid.lineEditor(), Qt::Key_V, Qt::ControlModifier);
    // Lets pending events run before the grid is read, so that work the paste has put off is
    // finished.
    QCoreApplication::processEvents();
    EXPECT_EQ(shortNames(w), (QStringList{"一  中", "二  中", "三  中", "四  中", "东  中", "西  中", ""}));
    EXPECT_EQ(w.fgT()->model().text(5, frmTeam::ColFull), QStringLiteral("东城第一中学"));
    // The names left over are reported first and the number added second, so a partly successful
    // paste shows two boxes.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("如下队未添加成功：\r\n\r\n二中"));
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("成功添加 2 个队！\r\n\r\n"));
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team"), QStringLiteral("tName = '西  中'")), 3);
}

TEST(FrmTeam, TheThousandthUnitCannotBeTyped)
{
    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
    meet.addGroup(1, QStringLiteral("甲组"));
    // Builds units 1001 to 1999 in a single statement, filling the group up to its limit of 999
    // much faster than typing would.
    meet.exec({QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 999)"
                              " INSERT INTO tb_Team (tID, gID, tName) SELECT 1000 + i, 1, 'U' || i FROM n")});
    frmTeam w(ctx, meet.da(), EntriesWindowContext{&ctx, nullptr, {}});
    // With the header in row 0 and the units in rows 1 to 999, the add line is row 1000. It is
    // still there although nothing more can be added.
    EXPECT_EQ(w.addRow(), 1000);
    boxes.clear();
    EXPECT_FALSE(typeIntoCell(*w.fgT(), 1000, frmTeam::ColShort, QStringLiteral("新单位")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("每个组别最多999个参赛单位！\r\n\r\n不能再添加比赛单位了。"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team")), 999);
    // Pasted, it is left over.
    boxes.clear();
    // Pasting does not pass through the cell editor, so the limit has to hold on this path as
    // well.
    w.PasteTeams(QStringLiteral("新单位"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team")), 999);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("如下队未添加成功：\r\n\r\n新单位"));
}

TEST(FrmTeam, ButtonsMoveAndDeleteTheCurrentUnit)
{
    TeamMeet m;
    MsgBoxHook boxes;
    frmTeam w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, teamMarker});
    w.fgT()->select(3, frmTeam::ColShort);
    w.cmdUp()->click();
    EXPECT_EQ(shortNames(w), (QStringList{"一  中", "三  中", "二  中", "四  中", ""}));
    EXPECT_EQ(w.fgT()->row(), 2);
    // The moved unit stays current, so repeated clicks carry 三  中 on from row 2 to row 3 and then
    // to row 4. There Down goes off, since a unit cannot pass below the add line.
    w.cmdDown()->click();
    w.cmdDown()->click();
    EXPECT_EQ(shortNames(w), (QStringList{"一  中", "二  中", "四  中", "三  中", ""}));
    EXPECT_EQ(w.fgT()->row(), 4);
    EXPECT_FALSE(w.cmdDown()->isEnabled());

    // The answer has to be waiting before the click, because the deletion asks its question while
    // the click is being handled.
    boxes.answer(MsgYes);
    w.cmdDel()->click();
    EXPECT_EQ(shortNames(w), (QStringList{"一  中", "二  中", "四  中", ""}));
    // After the last unit, the one before it is current.
    EXPECT_EQ(w.fgT()->row(), 3);
    EXPECT_EQ(w.lbTN()->text(), QStringLiteral("3个队"));
    EXPECT_EQ(m.family().size(), 3);
}

TEST(FrmTeam, TheSchoolMeetModeShowsClassesAndOpensClassCreation)
{
    TeamMeet m;
    MsgBoxHook boxes;
    frmTeam w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, teamMarker});
    // Noted before the switch, since hiding the full-name column also makes the window narrower.
    const int wide = w.width();
    w.chkMidPri()->click();
    EXPECT_TRUE(w.chkMidPri()->isChecked());
    EXPECT_EQ(w.fgT()->model().text(0, frmTeam::ColShort), QStringLiteral("班级名"));
    EXPECT_TRUE(w.fgT()->model().colHidden(frmTeam::ColFull));
    EXPECT_TRUE(w.cmdCreTeam()->isEnabled());
    EXPECT_EQ(w.lbTN()->text(), QStringLiteral("4个班"));
    EXPECT_LT(w.width(), wide);
    EXPECT_EQ(SettingsRows(m.meet.da()).read(SysRowKey::of(QStringLiteral("CreTeam"), QStringLiteral("MidPri"))), "1");

    // Opened again, the window is in the mode it was left in.
    frmTeam again(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    EXPECT_TRUE(again.chkMidPri()->isChecked());
    EXPECT_TRUE(again.fgT()->model().colHidden(frmTeam::ColFull));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(FrmTeam, CopyingAndClearingEverythingReloadTheList)
{
    TeamMeet m;
    MsgBoxHook boxes;
    frmTeam w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, teamMarker});
    // A No at the second question keeps the units and their athletes.
    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    w.cmdCopyTeam()->click();
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(shortNames(w), (QStringList{"一  中", "二  中", "三  中", "四  中", ""}));

    boxes.clear();
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    w.cmdCopyTeam()->click();
    // The list now has the units of 乙组, while the chosen group is still 甲组.
    EXPECT_EQ(shortNames(w), (QStringList{"五  中", "六  中", ""}));
    EXPECT_EQ(w.lbTN()->text(), QStringLiteral("2个队"));
    EXPECT_EQ(w.cpZB()->Text(), QStringLiteral("甲组"));
    EXPECT_EQ(w.cpCTG()->List(0), QStringLiteral("乙组"));
    EXPECT_EQ(w.fgT()->row(), 1);

    // Every entry goes, then every unit of the meet: four Yes.
    boxes.clear();
    for (int i = 0; i < 4; ++i)
        boxes.answer(MsgYes);
    w.cmdDelAll()->click();
    // Checked with ASSERT before the boxes are indexed. Each of the two steps asks twice, which is
    // why the second and the fourth box carry the title of a repeated question.
    ASSERT_EQ(boxes.shown().size(), 4);
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("再次确定"));
    EXPECT_EQ(boxes.shown()[3].title, QStringLiteral("再次确定"));
    EXPECT_EQ(shortNames(w), QStringList{QString()});
    EXPECT_EQ(w.lbTN()->text(), QStringLiteral("0个队"));
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team")), 0);
    // With no entries left, no temporary athlete id is in use, so the counter starts again at -1.
    EXPECT_EQ(m.ctx.NextTmpAthID, -1);
    // The window must accept input again once the long deletion is over.
    EXPECT_TRUE(w.isEnabled());
}

TEST(FrmTeamFast, ChangedCountsAndPrefixesCreateTheClassesAndRefreshTheUnits)
{
    TeamMeet m;
    MsgBoxHook boxes;
    frmTeam units(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    int refreshed = 0;
    // The callback counts its calls and reloads the units window. That window is open all the time
    // and would otherwise go on showing the old units.
    frmTeamFast dialog(m.meet.da(), [&] {
        ++refreshed;
        units.cpZB_Change();
    });
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("快速创建参赛班级"));
    GridView &grid = *dialog.fgG();
    // The header and one row for each of the two main groups; sub-groups get no row of their own.
    ASSERT_EQ(grid.model().rows(), 3);
    EXPECT_EQ(grid.model().text(1, frmTeamFast::ColGroup), QStringLiteral("甲组"));
    EXPECT_EQ(grid.model().text(1, frmTeamFast::ColCount), QStringLiteral("4"));
    EXPECT_EQ(grid.model().text(1, frmTeamFast::ColPreview), QStringLiteral("1 班、2 班..."));
    EXPECT_TRUE(dialog.optStyle(0)->isChecked());
    EXPECT_FALSE(grid.isCellEditable(1, frmTeamFast::ColGroup));
    EXPECT_FALSE(grid.isCellEditable(1, frmTeamFast::ColPreview));

    // A count that is no whole number from 0 to 999 is refused.
    for (const char *bad : {"8.5", "1000"}) {
        boxes.clear();
        EXPECT_FALSE(typeIntoCell(grid, 1, frmTeamFast::ColCount, QString::fromUtf8(bad))) << bad;
        EXPECT_EQ(boxes.shown().size(), 1) << bad;
        EXPECT_EQ(grid.model().text(1, frmTeamFast::ColCount), QStringLiteral("4"));
    }
    // The editor keeps the count as it was in place of the refused text.
    boxes.clear();
    ASSERT_TRUE(grid.startEdit(1, frmTeamFast::ColCount));
    grid.setEditText(QStringLiteral("abc"));
    // The refusal keeps the editor open but puts the valid count back, so abc does not have to be
    // deleted by hand.
    EXPECT_FALSE(grid.finishEdit(true));
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.editText(), QStringLiteral("4"));
    grid.finishEdit(false);
    boxes.clear();
    // The prefix is stored as soon as it is typed, cleaned.
    dialog.optStyle(2)->click();
    // The blank and the apostrophe are removed before the prefix is stored and shown, leaving 初一.
    ASSERT_TRUE(typeIntoCell(grid, 1, frmTeamFast::ColPrefix, QStringLiteral("初 '一")));
    EXPECT_EQ(grid.model().text(1, frmTeamFast::ColPrefix), QStringLiteral("初一"));
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT PreStr FROM tb_Group WHERE gID = 1")), QStringList{QStringLiteral("初一")});
    EXPECT_EQ(grid.model().text(1, frmTeamFast::ColPreview), QStringLiteral("初一1 班、初一2 班..."));
    EXPECT_EQ(SettingsRows(m.meet.da()).read(SysRowKey::of(QStringLiteral("CreTeam"), QStringLiteral("Style"))), "2");

    // Blanks around the number are accepted, so this counts as 5 and makes one class more than the
    // 4 units there were.
    ASSERT_TRUE(typeIntoCell(grid, 1, frmTeamFast::ColCount, QStringLiteral(" 5 ")));
    ASSERT_TRUE(typeIntoCell(grid, 2, frmTeamFast::ColCount, QStringLiteral("2")));
    dialog.cmdCreat()->click();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(shortNames(units), (QStringList{"初一1 班", "初一2 班", "初一3 班", "初一4 班", "初一5 班", ""}));
    // The sub-groups receive the classes too; group 3 is checked as one of the family.
    EXPECT_EQ(m.meet.count(QStringLiteral("tb_Team"), QStringLiteral("gID = 3")), 5);
    // 乙组 keeps its two classes under the new style, without a prefix.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT tName FROM tb_Team WHERE gID = 4 ORDER BY tID")),
              (QStringList{"1 班", "2 班"}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(EntriesWindows, TheUnitsWindowIsRegisteredForMenuItem21)
{
    WorkWindows windows;
    // An empty context is enough to register the window, because the meet is needed only when one
    // is created. Without it create() returns null, which callers have to expect.
    registerEntriesWindows(windows, EntriesWindowContext{});
    EXPECT_TRUE(windows.hasWindow(Win::frmTeam));
    EXPECT_TRUE(windows.menuItemAvailable(21));
    // No meet open: no window.
    EXPECT_EQ(windows.create(WindowRequest{Win::frmTeam, {}}), nullptr);
}
