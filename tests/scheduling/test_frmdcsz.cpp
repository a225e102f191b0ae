// The lane priority editor: priorities turned into the lane string (a table of cases), the list
// of track events with its preselection, typed priorities stored at once for every selected
// track event of the code, a pending edit stored at closing, the rule table, and the editor
// that closes at once without an event to set.
#include "scheduling/ui/frmdcsz.h"

#include "core/appcontext.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// A row of lane priorities and the string they must give. Index 0 of the list is lane 1, and a
// priority of 0 leaves the lane out.
struct LaneStringCase {
    const char *name;
    QList<int> priorities; // lanes 1..10
    QString lines;
};

class LaneStringFromPriorities : public testing::TestWithParam<LaneStringCase> {};

TEST_P(LaneStringFromPriorities, BuildsTheGroups)
{
    EXPECT_EQ(laneStringFromPriorities(GetParam().priorities), GetParam().lines);
}

// The groups are ordered by priority and hold lane numbers, not priorities. In the second case
// lanes 3 to 6 have priority 1, lanes 2 and 7 priority 2, lanes 1 and 8 priority 3, which gives
// "3,4,5,6|2,7|1,8". Skipping a missing priority is not reversible: "3,4|7" read back gives lane 7
// priority 2, not 3.
const LaneStringCase kLaneStringCases[] = {
    // No lane of priority 2: the lanes of priority 3 form the second group.
    {"AMissingPriorityIsSkipped", {0, 0, 1, 1, 0, 0, 3, 0, 0, 0}, QStringLiteral("3,4|7")},
    {"LanesAscendInAGroup", {3, 2, 1, 1, 1, 1, 2, 3, 0, 0}, QStringLiteral("3,4,5,6|2,7|1,8")},
    {"EveryLaneItsOwnGroup", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, QStringLiteral("10|9|8|7|6|5|4|3|2|1")},
    {"NothingSet", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, QString()},
};

// The case name becomes part of the test name, so it must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LaneStringFromPriorities, testing::ValuesIn(kLaneStringCases),
                         [](const testing::TestParamInfo<LaneStringCase> &info) { return std::string(info.param.name); });

TEST(LanePriorityCells, TypedTextsAndStoredStrings)
{
    // Blanks around the digit are cut off. Whatever is no usable priority becomes an empty text,
    // the same as an emptied cell, and 11 is refused because there are only ten lanes.
    EXPECT_EQ(typedLanePriority(QStringLiteral(" 3 ")), QStringLiteral("3"));
    EXPECT_EQ(typedLanePriority(QStringLiteral("0")), QString());
    EXPECT_EQ(typedLanePriority(QStringLiteral("a")), QString());
    EXPECT_EQ(typedLanePriority(QStringLiteral("11")), QString());
    EXPECT_EQ(typedLanePriority(QString()), QString());
    // The reverse of laneStringFromPriorities: the position of a group is the priority of its
    // lanes. Lanes 5, 6 and 7 get 1, lanes 3, 4 and 8 get 2, lanes 1 and 2 get 3, and lanes 9 and
    // 10, which are not named, get 0.
    EXPECT_EQ(lanePriorities(QStringLiteral("5,6,7|3,4,8|1,2")), (QList<int>{3, 3, 2, 2, 1, 1, 1, 2, 0, 0}));
    EXPECT_EQ(laneRuleText(QStringLiteral("5,6,7|3,4,8|1,2"), 2), QStringLiteral("抽3,4,8道"));
    // The string has two groups, so a third one gives an empty text.
    EXPECT_EQ(laneRuleText(QStringLiteral("3,4|5"), 3), QString());
}

// Men's and women's 100 m (code 1, the women's with a remark), the 200 m (code 2, a lane
// string stored), an unselected 400 m and mixed 100 m, a 1500 m of 12 to a heat and a long jump.
class FrmDcszTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("200米"));
        meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("400米"));
        meet.addCatalogueEvent(109, QStringLiteral("男子"), QStringLiteral("1500米"));
        meet.addCatalogueEvent(151, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.addCatalogueEvent(301, QStringLiteral("混合"), QStringLiteral("100米"));
        // The first statement resets every catalogue row, so it has to run before the ones that
        // give single events their own values.
        meet.exec({QStringLiteral("UPDATE tb_evID SET NpG = 8, Lines = ''"),
                   QStringLiteral("UPDATE tb_evID SET sel = 0 WHERE evID = 301"),
                   QStringLiteral("UPDATE tb_evID SET remark = '少年' WHERE evID = 201"),
                   QStringLiteral("UPDATE tb_evID SET Lines = '4,5|3,6|2,7|1,8' WHERE evID = 102"),
                   QStringLiteral("UPDATE tb_evID SET sel = 0 WHERE evID = 103"),
                   QStringLiteral("UPDATE tb_evID SET NpG = 12 WHERE evID = 109")});
    }
    QString linesOf(int evID)
    {
        return meet.value(QStringLiteral("SELECT Lines FROM tb_evID WHERE evID = %1").arg(evID)).toString();
    }
    QStringList listed(frmDCSZ &w)
    {
        QStringList names;
        // Row 0 holds the headers, so the events start at row 1.
        for (int r = 1; r < w.fgE()->model().rows(); ++r)
            names << w.fgE()->model().text(r, frmDCSZ::ColName);
        return names;
    }
    QStringList laneCells(frmDCSZ &w)
    {
        QStringList cells;
        // Lane and column number are the same, and row 1 holds the priorities.
        for (int lane = 1; lane <= 10; ++lane)
            cells << w.fgL()->model().text(1, lane);
        return cells;
    }

    AppContext ctx;
    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(FrmDcszTest, TheListHoldsTheSelectedTrackEventsAndOpensOnTheEventsCode)
{
    frmDCSZ w(ctx, meet.da());
    // The code must be set before load(), which picks the opening row from it. Code 2 belongs to
    // event 102, as code 1 belongs to 101, 201 and 301: the last two digits of evID.
    w.eID = 2;
    ASSERT_TRUE(w.load());
    // Three of the seven events are left. The 400 m and the mixed 100 m are not selected, the long
    // jump is no track event, and the 1500 m with its NpG of 12 is not listed either.
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("100米"), QStringLiteral("100米(少年)"), QStringLiteral("200米")}));
    EXPECT_EQ(w.windowTitle(), ctx.SoftTitle + QStringLiteral("__径赛分道项目之道次设置"));
    EXPECT_EQ(w.fgE()->row(), 3);
    EXPECT_EQ(w.lbE()->text(), QStringLiteral("200米 自定义 分道设置"));
    // The stored string "4,5|3,6|2,7|1,8" is unfolded over the lanes: 4 and 5 get 1, 3 and 6 get
    // 2, 2 and 7 get 3, 1 and 8 get 4.
    EXPECT_EQ(laneCells(w), (QStringList{QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                         QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                         QString(), QString()}));
    // An unknown code opens on the first row.
    frmDCSZ other(ctx, meet.da());
    other.eID = 55;
    ASSERT_TRUE(other.load());
    EXPECT_EQ(other.fgE()->row(), 1);
}

TEST_F(FrmDcszTest, EachTypedPriorityIsStoredForEverySelectedTrackEventOfTheCode)
{
    frmDCSZ w(ctx, meet.da());
    w.eID = 1;
    ASSERT_TRUE(w.load());
    // Each call stores at once, without a save step. After the third call lanes 3 and 4 have
    // priority 1 and lane 7 has 3, and since no lane has 2 the string is "3,4|7".
    w.setLanePriority(3, QStringLiteral("1"));
    w.setLanePriority(4, QStringLiteral("1"));
    w.setLanePriority(7, QStringLiteral("3"));
    EXPECT_EQ(linesOf(101), QStringLiteral("3,4|7"));
    EXPECT_EQ(linesOf(201), QStringLiteral("3,4|7")) << "the women's 100 m has the same code";
    EXPECT_EQ(linesOf(102), QStringLiteral("4,5|3,6|2,7|1,8"));
    // Row 2 is the women's 100 m, which was not the chosen row. Its column in the list has to
    // follow the database as well.
    EXPECT_EQ(w.fgE()->model().text(2, frmDCSZ::ColLines), QStringLiteral("3,4|7"));
    // A 0 removes a lane, so does an emptied cell; with every cell empty the string is empty.
    w.setLanePriority(7, QStringLiteral("0"));
    EXPECT_EQ(linesOf(101), QStringLiteral("3,4"));
    EXPECT_EQ(w.fgL()->model().text(1, 7), QString());
    w.setLanePriority(4, QString());
    EXPECT_EQ(linesOf(101), QStringLiteral("3"));
    // A text that is no priority counts as empty. Lane 3 was the last lane set, so the string
    // becomes empty with it.
    w.setLanePriority(3, QStringLiteral("x"));
    EXPECT_EQ(linesOf(201), QString());
    // Lane 1 alone has a priority, and its 2 becomes the first group.
    w.setLanePriority(1, QStringLiteral("2"));
    EXPECT_EQ(linesOf(101), QStringLiteral("1"));
    EXPECT_EQ(linesOf(301), QString()) << "an unselected event of the code keeps its string";
}

TEST_F(FrmDcszTest, ATypedEditIsStoredAndAnEditLeftOpenIsStoredAtClosing)
{
    frmDCSZ w(ctx, meet.da());
    w.eID = 1;
    ASSERT_TRUE(w.load());
    w.show();
    ASSERT_TRUE(w.fgL()->startEdit(1, 5));
    w.fgL()->setEditText(QStringLiteral("2"));
    ASSERT_TRUE(w.fgL()->finishEdit(true));
    EXPECT_EQ(linesOf(101), QStringLiteral("5"));
    // The same text again changes nothing.
    meet.exec({QStringLiteral("UPDATE tb_evID SET Lines = 'unchanged' WHERE evID = 101")});
    // The text put straight into the database shows whether the window writes again: a second save
    // would replace it with "5".
    ASSERT_TRUE(w.fgL()->startEdit(1, 5));
    w.fgL()->setEditText(QStringLiteral("2"));
    ASSERT_TRUE(w.fgL()->finishEdit(true));
    EXPECT_EQ(linesOf(101), QStringLiteral("unchanged"));
    ASSERT_TRUE(w.fgL()->startEdit(1, 6));
    w.fgL()->setEditText(QStringLiteral("1"));
    // The edit on lane 6 is still open when the window closes. Closing takes it over and stores
    // the whole row, lane 6 with priority 1 before lane 5 with 2, which also replaces the text set
    // above.
    w.close();
    EXPECT_EQ(linesOf(101), QStringLiteral("6|5"));
}

TEST_F(FrmDcszTest, TheRuleTableShowsAColumnsLanesAndMarksARowsLanesInRed)
{
    frmDCSZ w(ctx, meet.da());
    ASSERT_TRUE(w.load());
    EXPECT_TRUE(w.fgED()->model().rowHidden(4));
    EXPECT_EQ(w.fgED()->model().text(0, 3), QStringLiteral("200米(新规则)"));
    EXPECT_EQ(w.fgED()->model().text(2, 3), QStringLiteral("抽3,4,8道"));
    // The column chooses the rule and the row chooses the priority group whose lanes are marked.
    // Column 3 with row 2 is the second group of "5,6,7|3,4,8|1,2".
    w.fgED()->select(2, 3);
    EXPECT_EQ(w.lb2()->text(), QStringLiteral("200米(新规则)"));
    const GridModel &gd = w.fgGD()->model();
    QStringList lanes;
    QList<int> red;
    for (int lane = 1; lane <= 8; ++lane) {
        lanes << gd.text(1, lane);
        if (gd.foreColor(1, lane) == QColor(255, 0, 0) && gd.bold(1, lane))
            red << lane;
    }
    EXPECT_EQ(lanes.join(QLatin1Char(',')), QStringLiteral("3,3,2,2,1,1,1,2"));
    EXPECT_EQ(red, (QList<int>{3, 4, 8}));
    // Another row of the same rule: the marks move.
    w.fgED()->select(1, 3);
    red.clear();
    // Lanes 3, 4 and 8 would show up in this list again if the earlier marks had not been cleared.
    for (int lane = 1; lane <= 8; ++lane)
        if (gd.foreColor(1, lane) == QColor(255, 0, 0))
            red << lane;
    EXPECT_EQ(red, (QList<int>{5, 6, 7}));
    // The example: lanes 1..6 with priorities 5, 3, 1, 2, 4, 6.
    EXPECT_EQ(w.fgI0()->model().text(1, 3), QStringLiteral("1"));
    EXPECT_EQ(w.fgI0()->model().text(1, 6), QStringLiteral("6"));
}

TEST_F(FrmDcszTest, WithoutATrackEventToSetItSaysSoAndCloses)
{
    meet.exec({QStringLiteral("UPDATE tb_evID SET sel = 0 WHERE TF = '径赛'")});
    frmDCSZ w(ctx, meet.da());
    // exec() has to return by itself here. If the window stayed open the call would block, since
    // nothing in the test closes it.
    EXPECT_EQ(w.exec(), int(QDialog::Rejected));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("无径赛项目可自定义分组分道！"));
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_FALSE(w.isVisible());
}

} // namespace
