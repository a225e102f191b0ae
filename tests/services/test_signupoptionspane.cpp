// The sign-up options pane on a small meet: what it shows after loading and its timer, the
// staff grid's edits, the requirement ticks written to the families, the school-meet switch
// both ways and the self-registration question.
#include "services/ui/signupoptionspane.h"

#include "core/appcontext.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using R = AthleteRequirements;

// Starts from a filled options row and from two stored requirement values that are too short, so
// loading has to read the one and repair the others. The pane comes last among the members,
// because it is built from the meet and the context and must be destroyed before them.
class SignupPaneTest : public testing::Test {
protected:
    void SetUp() override
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        // The value of group 1 has eight items with the first, sixth and eighth ticked; that of
        // group 3 is empty. Both need repair, in the two different ways.
        meet.exec({QStringLiteral("UPDATE tb_Group SET Athinfo = ',-1,0,0,0,0,-1,0,-1' WHERE gID = 1"),
                   QStringLiteral("UPDATE tb_Group SET Athinfo = '' WHERE gID = 3")});
        QSqlQuery q(meet.db());
        q.prepare(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('WebBM', 'Opt', ?)"));
        // The fifth field ticks the staff phone. The staff rows read 1, 1 and 2 with a total of 4,
        // and the pre-entry rows are 必, 可 and 不.
        q.addBindValue(QStringLiteral("0|0|0|0|1|0|必\r\n可\r\n不|1\t校长\r\n1\t\r\n2\t\r\n\t\r\n\t\r\n4\t"));
        ASSERT_TRUE(q.exec());
    }
    // Loaded, with fgA filled as its timer would.
    void load()
    {
        ASSERT_TRUE(pane.load());
        ASSERT_TRUE(pane.tmLoad.isActive());
        // Called directly instead of waiting for the timer, so no event loop has to run. A failed
        // assertion above only leaves this helper, not the test that called it.
        pane.tmLoadTick();
    }
    QString cell(GridView *grid, int row, int col) const { return grid->model().text(row, col); }
    // The limits as texts from column 1. A count of 0 appears as an empty cell, so the expected
    // lists hold "" there.
    QStringList counts() const
    {
        QStringList out;
        for (int row = StaffHead; row <= StaffTotal; ++row)
            out << cell(pane.fgP(), row, 1);
        return out;
    }
    // Ticks or clears a requirement as a click does; false when refused.
    bool toggle(int groupRow, int item) { return pane.fgA()->startEdit(SignupOptionsPane::RequirementHeaderRows + groupRow, item); }
    // Group rows are counted from 0 below the headers. The item number serves directly as the
    // column, since column 0 holds the group's name.
    GridCheck check(int groupRow, int item) const
    {
        return pane.fgA()->model().check(SignupOptionsPane::RequirementHeaderRows + groupRow, item);
    }
    // Covers the sub-group too, which has no row in the grid. Ordered by number, so index 2 is 乙组.
    QStringList athinfo() { return meet.rows(QStringLiteral("SELECT gID, Athinfo FROM tb_Group ORDER BY gID")); }

    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
    SignupOptionsPane pane{meet.da(), ctx};
};

} // namespace

// Loading works in two steps: the options are shown at once, and the requirements grid is filled
// only when the timer fires. The test looks at the pane between the two.
TEST_F(SignupPaneTest, LoadingShowsTheOptionsAndItsTimerTheRequirements)
{
    ASSERT_TRUE(pane.load());
    EXPECT_EQ(counts(), (QStringList{"1", "1", "2", "", "", "4"}));
    EXPECT_EQ(cell(pane.fgP(), StaffHead, 2), QStringLiteral("校长"));
    // The label breaks its lines with a bare \n, where the summary function returns \r\n.
    EXPECT_EQ(pane.lbPTip()->text(), QStringLiteral("共4人：团长(校长)1人，领队1人\n教练2人"));
    // The title of a row with a count turns blue, while one without a count has no colour of its
    // own.
    EXPECT_EQ(pane.fgP()->model().foreColor(StaffCoach, 0), std::optional<QColor>(QColor(Qt::blue)));
    EXPECT_EQ(pane.fgP()->model().foreColor(StaffDoctor, 0), std::nullopt);
    EXPECT_EQ(cell(pane.fgT(), 1, 1), QStringLiteral("必"));
    EXPECT_EQ(cell(pane.fgT(), 2, 1), QStringLiteral("可"));
    EXPECT_TRUE(pane.chkPTS(1)->isChecked());
    EXPECT_FALSE(pane.chkPTS(0)->isChecked());
    EXPECT_FALSE(pane.requirementsShown());

    pane.tmLoadTick();
    EXPECT_FALSE(pane.tmLoad.isActive());
    EXPECT_TRUE(pane.requirementsShown());
    const GridModel &g = pane.fgA()->model();
    // The family of 甲组 takes one row, so three groups give two rows below the headers.
    ASSERT_EQ(g.rows(), SignupOptionsPane::RequirementHeaderRows + 2);
    EXPECT_EQ(g.text(2, 0), QStringLiteral("甲组"));
    // The row carries its group's number for writing back. Row 3 holding number 3 is a coincidence
    // of this meet: it is the second group row after two header rows.
    EXPECT_EQ(g.rowData(3).toInt(), 3);
    EXPECT_EQ(check(0, R::TestAllowed), GridCheck::Checked);
    EXPECT_EQ(check(0, R::IdCard), GridCheck::Checked);
    // 生日 stands beside 身份证 here although ticking it would raise a question. Loading shows what is
    // stored and applies the edit rules to nothing.
    EXPECT_EQ(check(0, R::Birthday), GridCheck::Checked);
    EXPECT_EQ(check(0, R::Teacher), GridCheck::Unchecked);
    // Both short values were repaired as the grid took them.
    EXPECT_EQ(athinfo(), (QStringList{"1|,-1,0,0,0,0,-1,0,-1,0", "2|", "3|,0,0,0,0,0,0,0,0,0"}));
    // The repair happens without telling the user.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// The same rules as for the limits themselves, now through typed cells. From 1, 1, 2: 3 coaches
// give a total of 5, 2 doctors fit among them, and 2 staff raise the coaches to 5 and the total to
// 7.
TEST_F(SignupPaneTest, StaffEditsKeepTheCountsTheTitlesAndTheSummaryInStep)
{
    load();
    ASSERT_TRUE(typeIntoCell(*pane.fgP(), StaffCoach, 1, QStringLiteral("3")));
    ASSERT_TRUE(typeIntoCell(*pane.fgP(), StaffDoctor, 1, QStringLiteral("2")));
    ASSERT_TRUE(typeIntoCell(*pane.fgP(), StaffWorker, 1, QStringLiteral("2")));
    EXPECT_EQ(counts(), (QStringList{"1", "1", "5", "2", "2", "7"}));
    ASSERT_TRUE(typeIntoCell(*pane.fgP(), StaffHead, 1, QStringLiteral("0")));
    EXPECT_EQ(counts(), (QStringList{"", "1", "5", "2", "2", "6"}));
    EXPECT_EQ(pane.fgP()->model().foreColor(StaffHead, 0), std::nullopt);
    ASSERT_TRUE(typeIntoCell(*pane.fgP(), StaffLeader, 2, QStringLiteral("（带队）")));
    EXPECT_EQ(cell(pane.fgP(), StaffLeader, 2), QStringLiteral("带队"));
    // 团长 is at 0 and drops out of the text, although the remark 校长 was loaded for it. The total is
    // 1+5=6.
    EXPECT_EQ(pane.lbPTip()->text(), QStringLiteral("共6人：领队(带队)1人\n教练5人（其中含：队医2人、工作人员2人）"));
    // Only 限报 and the remarks of 团长 and 领队 open; the note does not.
    EXPECT_FALSE(pane.fgP()->startEdit(StaffCoach, 2));
    EXPECT_EQ(cell(pane.fgP(), StaffWorker, 2), cell(pane.fgP(), StaffCoach, 2));

    // 单位全名 becomes required, chosen from the cell's list.
    ASSERT_TRUE(pane.fgT()->startEdit(3, 1));
    QComboBox *choices = pane.fgT()->comboEditor();
    ASSERT_NE(choices, nullptr);
    choices->showPopup();
    // The third entry of the list is 必. Return on the open list commits the choice to the cell, as
    // a user would do it.
    choices->view()->setCurrentIndex(choices->model()->index(2, 0));
    QTest::keyClick(choices->view(), Qt::Key_Return);
    // Collected from the controls as they stand now; nothing has been saved to the options row.
    const SignupOptions o = pane.options();
    EXPECT_EQ(o.staff.count[StaffTotal], 6);
    EXPECT_EQ(o.staff.remark[StaffLeader], QStringLiteral("带队"));
    EXPECT_EQ(o.preEntry[PreEntryFullName], QStringLiteral("必"));
}

TEST_F(SignupPaneTest, RequirementTicksFollowTheRulesAndReachTheFamilyAtOnce)
{
    load();
    // 乙组 (row 1): 占名额 without 允许报 is refused and nothing is written.
    EXPECT_FALSE(toggle(1, R::TestCounts));
    EXPECT_EQ(check(1, R::TestCounts), GridCheck::Unchecked);
    EXPECT_TRUE(toggle(1, R::TestAllowed));
    EXPECT_TRUE(toggle(1, R::TestCounts));
    // Two ticks in a row, each stored as it was made, with no closing step in between.
    EXPECT_EQ(athinfo()[2], QStringLiteral("3|,-1,-1,0,0,0,0,0,0,0"));
    // The second toggle clears 允许报, which takes 占名额 with it; both go from the grid and from the
    // table.
    EXPECT_TRUE(toggle(1, R::TestAllowed));
    EXPECT_EQ(check(1, R::TestCounts), GridCheck::Unchecked);
    EXPECT_EQ(athinfo()[2], QStringLiteral("3|,0,0,0,0,0,0,0,0,0"));

    // 甲组 (row 0) asks for 学籍号 beside 身份证 and, on Yes, whether 生日 goes: Yes, for its
    // whole family. 生日 beside them is asked again, and No keeps it off.
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    // Needs both replies: the first lets 学籍号 stand beside 身份证, the second drops 生日. The stored
    // value then has the first, sixth and seventh items ticked. 甲组A, empty until now, receives it
    // as well.
    EXPECT_TRUE(toggle(0, R::StudentNo));
    EXPECT_EQ(check(0, R::Birthday), GridCheck::Unchecked);
    EXPECT_EQ(athinfo(), (QStringList{"1|,-1,0,0,0,0,-1,-1,0,0", "2|,-1,0,0,0,0,-1,-1,0,0", "3|,0,0,0,0,0,0,0,0,0"}));
    boxes.answer(MsgNo);
    EXPECT_FALSE(toggle(0, R::Birthday));
    EXPECT_EQ(check(0, R::Birthday), GridCheck::Unchecked);
    // Two boxes for 学籍号 and one for 生日. The refusal of 占名额 for 乙组 showed none.
    EXPECT_EQ(boxes.shown().size(), 3);

    // Closing stores every row again.
    meet.exec({QStringLiteral("UPDATE tb_Group SET Athinfo = ''")});
    // The column was just emptied behind the pane's back, so the values that return can only come
    // from what the pane holds.
    EXPECT_TRUE(pane.storeRequirements());
    EXPECT_EQ(athinfo(), (QStringList{"1|,-1,0,0,0,0,-1,-1,0,0", "2|,-1,0,0,0,0,-1,-1,0,0", "3|,0,0,0,0,0,0,0,0,0"}));
}

// Turning the switch on hides controls and clears their data for good, in the pane and in the
// table. Turning it off brings the controls back, but not the values.
TEST_F(SignupPaneTest, TheSchoolMeetSwitchHidesAndClearsAndComesBackClear)
{
    load();
    QSignalSpy changed(&pane, &SignupOptionsPane::schoolMeetChanged);
    pane.chkMidPri()->click();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed[0][0].toBool());
    EXPECT_FALSE(pane.requirementsShown());
    EXPECT_TRUE(pane.fgT()->isHidden());
    EXPECT_TRUE(pane.chkNewTeam()->isHidden());
    EXPECT_TRUE(pane.chkPTS(0)->isHidden());
    for (const int row : {int(StaffHead), int(StaffDoctor), int(StaffWorker)})
        EXPECT_TRUE(pane.fgP()->model().rowHidden(row)) << row;
    // The note about the coaches has no sense once the doctor and staff rows are hidden, so it is
    // emptied and returns with them.
    EXPECT_EQ(cell(pane.fgP(), StaffCoach, 2), QString());
    // 团长 had 1 and is cleared, so the total falls from 4 to 1+2=3.
    EXPECT_EQ(counts(), (QStringList{"", "1", "2", "", "", "3"}));
    EXPECT_EQ(pane.lbP()->text(), QStringLiteral("班级 可填报随队人员"));
    EXPECT_EQ(pane.lbPTip()->text(), QStringLiteral("共3人：领队1人，教练2人"));
    // Written to the table right away, for the sub-group too, and not left for the closing step.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Group"), QStringLiteral("Athinfo = ',0,0,0,0,0,0,0,0,0'")), 3);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'CreTeam' AND Name = 'MidPri'")).toString(),
              QStringLiteral("1"));
    const SignupOptions school = pane.options();
    // 必 and 可 were loaded for two of these, so the switch has reset them and not merely hidden the
    // grid.
    EXPECT_EQ(school.preEntry, (std::array<QString, 3>{PreEntryNo, PreEntryNo, PreEntryNo}));

    pane.chkMidPri()->click();
    EXPECT_FALSE(changed[1][0].toBool());
    EXPECT_FALSE(pane.fgT()->isHidden());
    EXPECT_FALSE(pane.fgP()->model().rowHidden(StaffDoctor));
    EXPECT_EQ(cell(pane.fgP(), StaffCoach, 2), cell(pane.fgP(), StaffWorker, 2));
    EXPECT_EQ(pane.lbP()->text(), QStringLiteral("参赛单位 可填报随队人员"));
    // Switching back starts the timer again, since the requirements grid is filled only by its
    // tick.
    ASSERT_TRUE(pane.tmLoad.isActive());
    pane.tmLoadTick();
    for (int groupRow = 0; groupRow < 2; ++groupRow)
        for (int item = 1; item <= R::ItemCount; ++item)
            EXPECT_EQ(check(groupRow, item), GridCheck::Unchecked);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'CreTeam' AND Name = 'MidPri'")).toString(),
              QStringLiteral("0"));
}

// The click ticks the box before the question is answered. No therefore has to take the tick back,
// and the options must agree with the box in each state.
TEST_F(SignupPaneTest, SelfRegistrationStaysOffUnlessConfirmed)
{
    load();
    boxes.answer(MsgNo);
    pane.chkNewTeam()->click();
    EXPECT_FALSE(pane.chkNewTeam()->isChecked());
    EXPECT_FALSE(pane.options().selfRegistration);
    boxes.answer(MsgYes);
    pane.chkNewTeam()->click();
    EXPECT_TRUE(pane.chkNewTeam()->isChecked());
    EXPECT_TRUE(pane.options().selfRegistration);
    EXPECT_EQ(boxes.shown().size(), 2);
    // Clearing it asks nothing.
    pane.chkNewTeam()->click();
    // Still the two from the earlier attempts to tick it.
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_FALSE(pane.options().selfRegistration);
}
