// The events-of-the-groups window on a small meet: its registration, the grid a group fills,
// selecting and unselecting through the grid, the edits it refuses, the limits, multipliers and
// 可兼报 typed into cells, an event's own rule in its panel, and the columns following the
// window's width.
#include "setup/ui/frmxmxz.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "setup/ui/rulepointspane.h"
#include "setup/ui/setupwindows.h"
#include "support/fixturemeet.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A catalogue event becomes an eventID with a 1 in front, so 101 is held as 1101. Men's, women's
// and mixed forms (101, 201, 305) share the grid row of their last two digits, which is the key
// rowOfKey() takes. chooseGroup() takes the position in the list, not the gID: position 2 is 乙组
// with gID 3.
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
        // This marks the relay as a team event, so its limit has two parts, teams and members, as
        // in 2-4.
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 103")});
    }
    // The unique_ptr owns the window. With delete-on-close left on, a test that calls close()
    // would have Qt delete the object as well, and the pointer would free it a second time. The
    // window is not shown here; tests that measure geometry call show() themselves.
    std::unique_ptr<frmXMXZ> window()
    {
        auto w = std::make_unique<frmXMXZ>(ctx, meet.da());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    // The result tells whether the grid accepted the edit. A true result does not mean the typed
    // text stands, because a refused limit can also end the edit and put the old value back.
    static bool type(frmXMXZ &w, int row, int col, const QString &text)
    {
        return typeIntoCell(*w.fgE(), row, col, text);
    }
    QString cell(frmXMXZ &w, int row, int col) { return w.fgE()->model().text(row, col); }
    GridCheck check(frmXMXZ &w, int row, int col) { return w.fgE()->model().check(row, col); }
    // Gives the rows of a group as eventID|sel|limit, so one comparison covers the number of rows,
    // the selection and the limit.
    QStringList stored(int gID)
    {
        return meet.rows(QStringLiteral("SELECT eventID, sel, eaLRS FROM tb_Event WHERE gID = %1 ORDER BY eventID").arg(gID));
    }
    // Takes an eventID such as 1101, not the catalogue number. A NULL comes back as an empty
    // string, and QString compares null and empty as equal, so an expectation can be written
    // either way.
    QString column(const char *column, int gID, int eventID)
    {
        return meet.value(QStringLiteral("SELECT %1 FROM tb_Event WHERE gID = %2 AND eventID = %3")
                              .arg(QString::fromUtf8(column))
                              .arg(gID)
                              .arg(eventID))
            .toString();
    }
    // Comparing the whole list of titles checks the number and the order of the boxes too, so an
    // extra question is noticed.
    QStringList titles() const
    {
        QStringList out;
        for (const ShownBox &box : boxes.shown())
            out << box.title;
        return out;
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
    // The registration works without a meet; the factory is what refuses, so the item is known
    // before there is anything to open.
    registerSetupWindows(windows, SetupWindowContext{});
    EXPECT_TRUE(windows.hasWindow(Win::frmXMXZ));
    EXPECT_EQ(WorkWindows::menuTarget(13).window, Win::frmXMXZ);
    // Without an open meet the factory makes nothing.
    EXPECT_EQ(newFrmXMXZ(SetupWindowContext{}), nullptr);
}

TEST_F(EventsWindowTest, ShowsTheGroupsAndTheHeldEventsOfTheChosenGroup)
{
    // The row is there before the window opens, so the group counts as set up and no question
    // about copying comes.
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, eaLRS, jfBS) VALUES (1, 1101, 1, '3', 2)")});
    auto w = window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__比赛项目设置"));
    ASSERT_EQ(w->cpG()->ListCount(), 3);
    EXPECT_EQ(w->cpG()->List(0), QStringLiteral("甲组"));
    EXPECT_EQ(w->cpG()->List(1), QStringLiteral("  ┕甲组A"));
    EXPECT_EQ(w->cpG()->ItemData(1), 201);
    // Men's and women's 100米 lie on one row, and the checks below tell them apart by column.
    const int r100 = w->rowOfKey(1);
    const int relay = w->rowOfKey(3);
    ASSERT_GE(r100, frmXMXZ::FirstEventRow);
    ASSERT_GE(relay, frmXMXZ::FirstEventRow);
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColMenSel), GridCheck::Checked);
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColWomenSel), GridCheck::Unchecked);
    // None differs from Unchecked: with no such event in the catalogue there is no box to tick at
    // all.
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColMixedSel), GridCheck::None) << "no mixed 100米 in the catalogue";
    EXPECT_EQ(cell(*w, r100, 4), QStringLiteral("3"));
    EXPECT_EQ(cell(*w, r100, 6), QStringLiteral("2"));
    // The heading counts the held events of the shown group, and so falls to 0 when 乙组 is chosen,
    // which holds only a women's event.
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
    // Starting an edit on a check cell toggles it at once, with no editor to finish. The row in
    // tb_Event is made by this first selection and has no limit yet.
    ASSERT_TRUE(w->fgE()->startEdit(r100, frmXMXZ::ColMenSel));
    EXPECT_EQ(stored(1), QStringList{QStringLiteral("1101|1|")});
    EXPECT_EQ(cell(*w, 0, frmXMXZ::ColMenSel), QStringLiteral("男子 (1)"));
    EXPECT_TRUE(type(*w, r100, 4, QStringLiteral("5")));
    EXPECT_EQ(stored(1), QStringList{QStringLiteral("1101|1|5")});

    // Three entries: the question names them; No keeps everything, Yes removes them.
    const int t = meet.addTeam(1, 1, QStringLiteral("一中"));
    // Three athletes with ids 1000001 to 1000003 enter event 1101 in group 1; the 3 in the
    // question below is this count.
    for (int i = 1; i <= 3; ++i) {
        meet.addAthlete(1000000 + i, t, QStringLiteral("甲%1").arg(i));
        meet.addEntry(1000000 + i, 1, 1101);
    }
    boxes.answer(MsgNo);
    // The click would clear the box, but after No it has to stand checked again with the entries
    // untouched.
    w->fgE()->startEdit(r100, frmXMXZ::ColMenSel);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("已经有 3 运动员报该项目！")));
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColMenSel), GridCheck::Checked);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("eventID = 1101")), 3);
    boxes.answer(MsgYes);
    // Yes removes the entries from tb_Sign, but the tb_Event row stays with sel 0. Keeping the row
    // is what lets the limit return later.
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
    // The sub-group was never set up, so choosing it may bring up a note of its own. The boxes are
    // cleared afterwards so that the next count covers the refusal alone.
    w->chooseGroup(1);
    ASSERT_TRUE(boxes.shown().isEmpty() || boxes.shown()[0].title == MsgTitleNote);
    boxes.clear();
    // 甲组 holds the men's 100米 already, so the toggle is taken back and no selected row appears for
    // gID 2.
    w->fgE()->startEdit(r100, frmXMXZ::ColMenSel);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("男子 100米 已被 甲组 选用！\n\n大组别、小组别 不能同时选用相同项目。"));
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColMenSel), GridCheck::Unchecked);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Event"), QStringLiteral("gID = 2 AND eventID = 1101 AND sel = 1")), 0);

    // A cell of an event not held asks for the event first.
    boxes.clear();
    // Column 8 belongs to the women's block, and the women's 100米 is not held. The cursor is sent
    // to the box that has to be ticked first.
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
    // Two boxes: the question about copying, then the note naming the event left out.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].prompt.contains(QStringLiteral("100米")));
    // One of two events arrives, and the next line makes sure that it is the women's.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Event"), QStringLiteral("gID = 2 AND sel = 1")), 1);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Event"), QStringLiteral("gID = 2 AND eventID = 1201 AND sel = 1")), 1);
    EXPECT_EQ(check(*w, w->rowOfKey(1), frmXMXZ::ColWomenSel), GridCheck::Checked);
    EXPECT_EQ(check(*w, w->rowOfKey(1), frmXMXZ::ColMenSel), GridCheck::Unchecked);

    // No: nothing is held, and the next visit asks nothing.
    meet.addGroup(4, QStringLiteral("丙组"));
    // A new window is opened so that its list has the group just added, at position 3.
    auto again = window();
    boxes.clear();
    boxes.answer(MsgNo);
    again->chooseGroup(3);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Event"), QStringLiteral("gID = 4 AND sel = 1")), 0);
    // Going away and coming back shows that the No was remembered: the box count stays at 1
    // although the group still holds nothing.
    again->chooseGroup(0);
    again->chooseGroup(3);
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(EventsWindowTest, TeamLimitsTypedIntoTheGridGetTheirVerdicts)
{
    // One typed team limit, the answer it needs and the state that must follow. The starting limit
    // is 2-4 in each case, so a case that ends with 2-4 and a box means the old value was put
    // back.
    struct Case {
        const char *typed;
        int answer;          // to the box, 0 when none is queued
        const char *title;   // of the one box shown, "" for none
        const char *stands;  // the cell and tb_Event afterwards
    };
    // A zero in one part alone is refused, while 0-0 removes the limit with a note. A changed
    // limit such as 3-4 has to be confirmed: OK keeps it, Cancel restores 2-4. Typing the standing
    // 2-4 again asks nothing.
    const Case cases[] = {
        {"2-0", 0, "限报队员数不对！", "2-4"},
        {"0-3", 0, "限报队数不对！", "2-4"},
        {"0-0", 0, "提示", ""},
        {"3-4", MsgOK, "提示", "3-4"},
        {"3-4", MsgCancel, "提示", "2-4"},
        {"2-4", 0, "", "2-4"},
    };
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, eaLRS) VALUES (1, 1103, 1, '2-4')")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The reset comes before the window is made, because the grid is filled from the table;
        // otherwise the limit left by the previous case would be shown.
        meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '2-4' WHERE eventID = 1103")});
        auto w = window();
        const int relay = w->rowOfKey(3);
        boxes.clear();
        // An answer is queued just for the cases with a choice to make, so none is left over for
        // the next case.
        if (c.answer)
            boxes.answer(c.answer);
        // The result is not checked, since what counts is what the cell and the table hold
        // afterwards, and the two must agree.
        type(*w, relay, 4, QString::fromUtf8(c.typed));
        EXPECT_EQ(titles().join(QLatin1Char('|')), QString::fromUtf8(c.title));
        EXPECT_EQ(cell(*w, relay, 4), QString::fromUtf8(c.stands));
        EXPECT_EQ(column("eaLRS", 1, m4x100), QString::fromUtf8(c.stands));
    }
    EXPECT_TRUE(boxes.shown().isEmpty() || boxes.shown()[0].prompt.startsWith(QStringLiteral("团体项目：男子 4×100米")));
}

TEST_F(EventsWindowTest, MixedLimitsAreStoredFromTheirThreeCells)
{
    // The leading 3 marks a mixed event. The relay is made a team event below and the 800米 is left
    // an individual one, because their totals follow different rules.
    const int mixedRelay = meet.addCatalogueEvent(331, QStringLiteral("混合"), QStringLiteral("4×400米"));
    const int mixed800 = meet.addCatalogueEvent(305, QStringLiteral("混合"), QStringLiteral("800米"));
    meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 331"),
               QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1331, 1)"),
               QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1305, 1)")});
    auto w = window();
    // The key is 31 for event 331 and 5 for event 305.
    const int relay = w->rowOfKey(31);
    const int r800 = w->rowOfKey(5);

    // 2 teams of 8, four of them men: the women's part stays empty.
    boxes.answer(MsgOK);
    EXPECT_TRUE(type(*w, relay, frmXMXZ::ColMixedTotal, QStringLiteral("2-8")));
    EXPECT_TRUE(type(*w, relay, frmXMXZ::ColMixedMen, QStringLiteral("4")));
    // The three cells are stored in one text as total, men, women. An empty part keeps its comma,
    // so the places can still be told apart.
    EXPECT_EQ(column("eaLRS", 1, mixedRelay), QStringLiteral("2-8,4,"));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].prompt.contains(QStringLiteral("其中，男运动员：限报 4名；  女运动员：不限报")));

    // An individual mixed event typed by parts gets its total as "1-" and the sum.
    EXPECT_TRUE(type(*w, r800, frmXMXZ::ColMixedMen, QStringLiteral("3")));
    EXPECT_EQ(cell(*w, r800, frmXMXZ::ColMixedTotal), QStringLiteral("1-3"));
    // The total now stands, and adding 2 women leaves it as it is: the stored text is 1-3,3,2.
    EXPECT_TRUE(type(*w, r800, frmXMXZ::ColMixedWomen, QStringLiteral("2")));
    EXPECT_EQ(column("eaLRS", 1, mixed800), QStringLiteral("1-3,3,2"));
    // Clearing the total does not clear the parts. A single dash marks the empty total in front of
    // 3 and 2.
    EXPECT_TRUE(type(*w, r800, frmXMXZ::ColMixedTotal, QString()));
    EXPECT_EQ(column("eaLRS", 1, mixed800), QStringLiteral("-,3,2"));
}

TEST_F(EventsWindowTest, NeutralValuesLeaveTheirCellsEmpty)
{
    // The group's own limit is 2 and the event starts with 3 and multiplier 2, so the table below
    // can tell a cleared value from an untouched one.
    meet.exec({QStringLiteral("UPDATE tb_Group SET eLRS0 = 2 WHERE gID = 1"),
               QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, eaLRS, jfBS) VALUES (1, 1101, 1, '3', 2)")});
    auto w = window();
    const int r100 = w->rowOfKey(1);
    // The cell and the stored value are listed apart because they can differ: a multiplier of 1 is
    // written to the table as 1 but leaves its cell empty.
    struct Case {
        int col;
        const char *typed;
        const char *cellAfter;
        const char *column;
        const char *storedAfter;
        bool box;
    };
    // The cases run in this order on one window, each starting from what the last one left. Limit
    // 0 clears the 3 and 4 is stored as typed, while 2 equals the group's limit and is dropped
    // with a box. An empty multiplier falls back to 1 after the 1.5.
    const Case cases[] = {
        {4, "0", "", "eaLRS", "", false},
        {4, "4", "4", "eaLRS", "4", false},
        // The group's own limit needs no limit of the event.
        {4, "2", "", "eaLRS", "", true},
        {6, "1", "", "jfBS", "1", false},
        {6, "1.5", "1.5", "jfBS", "1.5", false},
        {6, "", "", "jfBS", "1", false},
    };
    // Only digits start an edit in a limit cell.
    w->fgE()->select(r100, 4);
    // A letter does not open the editor. The digit does, and is itself the first character of the
    // new text.
    QTest::keyClick(w->fgE(), Qt::Key_A);
    EXPECT_FALSE(w->fgE()->isEditing());
    QTest::keyClick(w->fgE(), Qt::Key_5);
    ASSERT_TRUE(w->fgE()->isEditing());
    EXPECT_EQ(w->fgE()->editText(), QStringLiteral("5"));
    // The 5 is thrown away, so the table below starts from the stored limit of 3.
    w->fgE()->finishEdit(false);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        EXPECT_TRUE(type(*w, r100, c.col, QString::fromUtf8(c.typed)));
        EXPECT_EQ(cell(*w, r100, c.col), QString::fromUtf8(c.cellAfter));
        EXPECT_EQ(column(c.column, 1, m100), QString::fromUtf8(c.storedAfter));
        EXPECT_EQ(boxes.shown().size(), c.box ? 1 : 0);
    }
}

TEST_F(EventsWindowTest, ConcurrentIsSetOnlyAfterTwoYesAnswers)
{
    // Both rows start with a written 0, so the comparisons below do not depend on a default of the
    // column.
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, rE) VALUES (1, 1101, 1, 0)"),
               QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, rE) VALUES (1, 1201, 1, 0)")});
    auto w = window();
    const int r100 = w->rowOfKey(1);
    const QString both = QStringLiteral("SELECT eventID, rE FROM tb_Event WHERE gID = 1 ORDER BY eventID");

    // No at the second question: nothing is written and the box is clear again.
    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    w->fgE()->startEdit(r100, frmXMXZ::ColConcurrent);
    ASSERT_EQ(titles(), (QStringList{QStringLiteral("提示"), QStringLiteral("再次确认")}));
    // The text is taken from GroupEvents, so the wording is kept in one place and the test checks
    // that this question was the one asked.
    EXPECT_EQ(boxes.shown()[1].prompt, GroupEvents::concurrentQuestion());
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColConcurrent), GridCheck::Unchecked);
    EXPECT_EQ(meet.rows(both), (QStringList{QStringLiteral("1101|0"), QStringLiteral("1201|0")}));

    // Two Yes answers reach both sexes; unchecking asks nothing.
    boxes.clear();
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    w->fgE()->startEdit(r100, frmXMXZ::ColConcurrent);
    EXPECT_EQ(check(*w, r100, frmXMXZ::ColConcurrent), GridCheck::Checked);
    // The cell stands for the whole row of the grid, so one click must write both the men's and
    // the women's event.
    EXPECT_EQ(meet.rows(both), (QStringList{QStringLiteral("1101|1"), QStringLiteral("1201|1")}));
    boxes.clear();
    w->fgE()->startEdit(r100, frmXMXZ::ColConcurrent);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.rows(both), (QStringList{QStringLiteral("1101|0"), QStringLiteral("1201|0")}));
}

// ---- The own rule of an event --------------------------------------------------------------

class EventRulePanelTest : public EventsWindowTest {
protected:
    // The base setup comes first, since it makes the groups that the update changes. The update
    // has no condition and gives each group the same rule; the men's 100米 is held but has no rule
    // of its own.
    void SetUp() override
    {
        EventsWindowTest::SetUp();
        meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、1、3、9', pScore = '9、7、6、5、4、3、2、1'"),
                   QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1101, 1)")});
    }
    // Reads the labels in the order N1, N5, N2, N3, while the stored text runs N1, N2, N3, N5. The
    // group rule 8、1、3、9 therefore shows as 8 9 1 3.
    QString numbers(frmXMXZ &w)
    {
        QStringList out;
        for (int k : {1, 5, 2, 3})
            out << w.rulePane()->lbN(k)->text();
        return out.join(QLatin1Char(' '));
    }
    QString points(frmXMXZ &w)
    {
        return w.rulePane()->rule().pointsText(QLatin1Char(','));
    }
    // The panel blocks the grid and the group list while it is open, so neither the event nor the
    // group can change under it. isHidden() is used because isVisible() stays false for a child of
    // a window that has not been shown.
    bool panelOpen(frmXMXZ &w)
    {
        return !w.fraFDC()->isHidden() && !w.fgE()->isEnabled() && !w.cpG()->isEnabled();
    }
    QString rule() { return column("epScore", 1, m100); }
    static constexpr int RuleCol = 5;
};

TEST_F(EventRulePanelTest, CheckingTheBoxOpensThePanelWithTheGroupsRuleAndCancelWritesNothing)
{
    auto w = window();
    const int r100 = w->rowOfKey(1);
    // The box was clear, so ticking it opens the panel. As the event has no rule, the group's
    // numbers and points are filled in as a start.
    ASSERT_TRUE(w->fgE()->startEdit(r100, RuleCol));
    ASSERT_TRUE(panelOpen(*w));
    EXPECT_EQ(w->lbEvent()->text(), QStringLiteral("男子 100米"));
    EXPECT_EQ(numbers(*w), QStringLiteral("8 9 1 3"));
    EXPECT_EQ(points(*w), QStringLiteral("9,7,6,5,4,3,2,1"));

    // Button 1 is cancel and button 0 is OK. Cancelling also has to clear the box that opened the
    // panel, because no rule was stored behind it.
    w->cmdOK(1)->click();
    EXPECT_TRUE(w->fraFDC()->isHidden());
    EXPECT_TRUE(w->fgE()->isEnabled());
    EXPECT_TRUE(w->cpG()->isEnabled());
    EXPECT_EQ(check(*w, r100, RuleCol), GridCheck::Unchecked);
    EXPECT_EQ(rule(), QString());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(EventRulePanelTest, OkStoresTheEventsOwnRuleUnlessItIsTheGroups)
{
    // One change made in the panel and the text that OK must then store. An empty text means that
    // nothing is stored and the box ends up unchecked.
    struct Case {
        const char *what;
        const char *fdc;
        int n1;             // N1 set in the panel, 0 to leave it alone
        int n2;             // then N2, 0 to leave it alone
        const char *stored; // epScore afterwards
        bool sameBox;
    };
    // The stored text is N1、N2、N3、N5 and then the points. N1 sets the number of points: raising it
    // from 8 to 10 gives ten, from 11 and 9 down to 1, and N5 goes to 11. With N1 at 4 the points
    // are 5,3,2,1 and N5 is 5. N2 at 3 pushes N3 from 3 to 4 and leaves the points alone.
    const Case cases[] = {
        {"the group's rule unchanged", "8、1、3、9", 0, 0, "", true},
        {"N1 raised to 10", "8、1、3、9", 10, 0, "10、1、3、11、11,9,8,7,6,5,4,3,2,1", false},
        {"N2 set to 3 lifts N3", "8、1、3、9", 0, 3, "8、3、4、9、9,7,6,5,4,3,2,1", false},
        // Below N2, N1 brings N2 down to itself; N3 still stands above it and stays.
        {"N1 lowered under N2", "8、5、6、9", 4, 0, "4、4、6、5、5,3,2,1", false},
        // A three-number group rule never reads as the panel's four numbers.
        {"a group rule of three numbers", "8、1、3", 0, 0, "8、1、3、8、9,7,6,5,4,3,2,1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both updates come before the window opens: the group's rule for this case, and NULL to
        // remove what the last case stored.
        meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '%1'").arg(QString::fromUtf8(c.fdc)),
                   QStringLiteral("UPDATE tb_Event SET epScore = NULL")});
        boxes.clear();
        auto w = window();
        const int r100 = w->rowOfKey(1);
        ASSERT_TRUE(w->fgE()->startEdit(r100, RuleCol));
        // A zero means leave alone, so the first and the last case press OK on an untouched panel.
        // They differ only in the group's rule.
        if (c.n1)
            w->rulePane()->setNumber(1, c.n1);
        if (c.n2)
            w->rulePane()->setNumber(2, c.n2);
        w->cmdOK(0)->click();
        EXPECT_EQ(rule(), QString::fromUtf8(c.stored));
        // The first character of the expected text tells whether a rule was stored, and the box
        // must agree with it.
        EXPECT_EQ(check(*w, r100, RuleCol), *c.stored ? GridCheck::Checked : GridCheck::Unchecked);
        // ASSERT stops here when no box came up, so the index on the next lines is not read from
        // an empty list.
        ASSERT_EQ(boxes.shown().size(), c.sameBox ? 1 : 0);
        if (c.sameBox)
            EXPECT_EQ(boxes.shown()[0].prompt, GroupEvents::sameRuleMessage());
        EXPECT_FALSE(panelOpen(*w));
    }
}

TEST_F(EventRulePanelTest, ThePanelShowsAStoredRuleOnlyWhenItCanBeRead)
{
    // The numbers are listed as the panel shows them, not in the order of the stored text.
    struct Case {
        const char *stored;
        const char *numbers; // N1 N5 N2 N3 shown
    };
    // The first text reads as N1 3, N2 0, N3 2, N5 4 and three points for three places, shown as 3
    // 4 0 2. Where the number of points differs from N1, or there are none, the whole text is
    // passed over and the group's 8 9 1 3 appears.
    const Case cases[] = {
        {"3、0、2、4、5,3,1", "3 4 0 2"},
        {"3、0、2、5,3,1", "3 3 0 2"},    // no N5: N5 is N1
        {"3、0、2、4、5,3", "8 9 1 3"},    // two points for three places: the group's rule
        {"3、0、2、4、5,3,1,1", "8 9 1 3"}, // four points for three places
        {"3、0、2", "8 9 1 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        meet.exec({QStringLiteral("UPDATE tb_Event SET epScore = '%1'").arg(QString::fromUtf8(c.stored))});
        auto w = window();
        const int r100 = w->rowOfKey(1);
        // The box shows that a text is stored, even one that cannot be read, so it is checked in
        // all these cases.
        ASSERT_EQ(check(*w, r100, RuleCol), GridCheck::Checked);
        // The signal carries no cell, so the cell has to be made current before it is emitted.
        w->fgE()->select(r100, RuleCol);
        emit w->fgE()->doubleClicked();
        ASSERT_TRUE(panelOpen(*w));
        EXPECT_EQ(numbers(*w), QString::fromUtf8(c.numbers));
        // Cancel keeps the stored text and the box.
        w->cmdOK(1)->click();
        EXPECT_EQ(rule(), QString::fromUtf8(c.stored));
        EXPECT_EQ(check(*w, r100, RuleCol), GridCheck::Checked);
    }
}

TEST_F(EventRulePanelTest, ADoubleClickOnACheckedBoxKeepsTheRuleItOpens)
{
    const QString own = QStringLiteral("3、0、2、4、5,3,1");
    meet.exec({QStringLiteral("UPDATE tb_Event SET epScore = '%1'").arg(own)});
    auto w = window();
    const int r100 = w->rowOfKey(1);

    // The first click of the double-click clears the box, the double-click brings it back.
    ASSERT_TRUE(w->fgE()->startEdit(r100, RuleCol));
    // The first click has already emptied the rule in the table. Up to the double-click the window
    // alone can bring it back.
    EXPECT_EQ(rule(), QString());
    emit w->fgE()->doubleClicked();
    ASSERT_TRUE(panelOpen(*w));
    EXPECT_EQ(numbers(*w), QStringLiteral("3 4 0 2"));
    // The rule is back in the table as soon as the panel opens, without waiting for OK, so
    // cancelling cannot lose it.
    EXPECT_EQ(rule(), own);
    EXPECT_EQ(check(*w, r100, RuleCol), GridCheck::Checked);
    w->cmdOK(1)->click();
    EXPECT_EQ(rule(), own);

    // Where the second click arrives as a click, the box it checks shows the rule the first
    // one cleared.
    ASSERT_TRUE(w->fgE()->startEdit(r100, RuleCol));
    ASSERT_TRUE(w->fgE()->startEdit(r100, RuleCol));
    ASSERT_TRUE(panelOpen(*w));
    EXPECT_EQ(numbers(*w), QStringLiteral("3 4 0 2"));
    w->cmdOK(1)->click();
    EXPECT_EQ(rule(), own);

    // A double-click on an unchecked box of its own opens nothing.
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1201, 1)")});
    // A second window is made after the insert, so that its grid is filled with the new row.
    auto fresh = window();
    fresh->fgE()->select(r100, 9);
    emit fresh->fgE()->doubleClicked();
    EXPECT_FALSE(panelOpen(*fresh));
}

TEST_F(EventRulePanelTest, ThePanelStandsBesideItsColumnInsideTheWindow)
{
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1201, 1)")});
    auto w = window();
    // Positions are compared here, so the window has to be shown for its layout to be worked out.
    w->show();
    const int r100 = w->rowOfKey(1);
    ASSERT_TRUE(w->fgE()->startEdit(r100, 9));
    const QRect panel = w->fraFDC()->geometry();
    // Cell rectangles count from the grid's viewport and the panel's geometry from the window, so
    // the viewport's corner is added before the two are compared.
    const QPoint origin = w->fgE()->viewport()->mapTo(w.get(), QPoint(0, 0));
    // Right of the women's block where the window has room, else against its right edge.
    EXPECT_EQ(panel.left(), std::min(origin.x() + w->fgE()->cellRect(r100, 11).left(), w->width() - panel.width()));
    EXPECT_EQ(panel.top(), origin.y() + w->fgE()->cellRect(r100, 9).top());
    EXPECT_TRUE(w->rect().contains(panel));
    EXPECT_EQ(w->lbEvent()->text(), QStringLiteral("女子 100米"));
    // Closing with the panel open stores nothing.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(column("epScore", 1, w100), QString());
}

TEST_F(EventsWindowTest, TheColumnsShareTheGridsWidth)
{
    auto w = window();
    w->show();
    // The extra 300 pixels make sure there is width to share out, so the name column must end up
    // wider than its design width.
    w->resize(w->minimumWidth() + 300, w->height());
    const GridModel &g = w->fgE()->model();
    int total = 0;
    // The hidden column is left out of the sum because it takes no share of the width.
    for (int c = 0; c < frmXMXZ::ColumnCount; ++c)
        if (c != frmXMXZ::ColMedal)
            total += g.colWidth(c);
    // Column widths are in twips and the widget's width is in pixels, hence the conversion. The
    // tolerance allows one twip of rounding for each column.
    EXPECT_NEAR(total, pixelsToTwips(w->fgE()->width()) - 480, frmXMXZ::ColumnCount);
    // Growing must keep the proportions: the name column stays about 3.59 times as wide as the
    // kind column, as 1995 is to 555.
    EXPECT_NEAR(double(g.colWidth(frmXMXZ::ColName)) / g.colWidth(frmXMXZ::ColKind), 1995.0 / 555, 0.01);
    EXPECT_GT(g.colWidth(frmXMXZ::ColName), frmXMXZ::designWidth(frmXMXZ::ColName));
    EXPECT_EQ(g.colWidth(frmXMXZ::ColMedal), frmXMXZ::designWidth(frmXMXZ::ColMedal)) << "the hidden column stays";
}

TEST_F(EventsWindowTest, ClosingIsRefusedWhileATeamLimitIsMalformed)
{
    // A relay limit of 3 has no members part, so it is not in the teams-members form that a team
    // event needs.
    meet.exec({QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, eaLRS) VALUES (1, 1103, 1, '3')")});
    auto w = window();
    EXPECT_FALSE(w->close());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("4×100米")));
    // The table is corrected behind the window's back, with no edit in the grid. The second close
    // passes, so the check reads tb_Event and not the cells.
    meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '3-4'")});
    EXPECT_TRUE(w->close());
}

} // namespace
