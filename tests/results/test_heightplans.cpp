// The height plans without a screen: which heats are listed and how, a plan split into cells
// and joined again, the moves of the row's menu, and the store in one transaction that takes
// nothing but heights.
#include "results/heightplans.h"

#include "setup/subevents.h"
#include "heightplanmeet.h"

#include <gtest/gtest.h>

namespace {

// Every test gets a new fixture object, and so a fresh meet filled by HeightPlanMeet::build. The
// sub-event names are opened through a free function on the meet's data access, so TearDown hands
// over nullptr again while the meet still exists; left out, the address of a destroyed member
// could remain in use by the next test.
class HeightPlansTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp at once, and gtest then skips the test body, though
        // TearDown still runs.
        ASSERT_TRUE(meet.isOpen());
        HeightPlanMeet::build(meet);
        OpenSubEventNames(&meet.da(), true);
    }
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    FixtureMeet meet;
};

TEST_F(HeightPlansTest, ListsEveryHeatOfTheVerticalJumpsByGroupEventRoundAndHeat)
{
    QString error;
    const auto rows = loadHeightPlans(meet.da(), &error);
    ASSERT_TRUE(rows) << error.toStdString();
    // The fields are joined with a slash because both the key and the plan already contain "|"
    // themselves.
    QStringList shown;
    for (const HeightPlanRow &r : *rows)
        shown << QStringList{r.key(), r.gName, r.sex, r.caption, r.heatCaption(), heightPlan(r.heights)}.join(u'/');
    // The order is part of the check: event 1155 lists round 0 before round 6, and heat 100,
    // captioned 综合, follows heats 1 and 2 by number. A heat without heights is still listed, with
    // nothing after its last slash.
    EXPECT_EQ(shown, (QStringList{
                         QStringLiteral("1|1154|12|1/甲组/男/十项全能_跳高/1组/"),
                         QStringLiteral("1|1155|0|1/甲组/男/撑竿跳高  及格赛/1组/"),
                         QStringLiteral("1|1155|0|2/甲组/男/撑竿跳高  及格赛/2组/"),
                         QStringLiteral("1|1155|0|100/甲组/男/撑竿跳高  及格赛/综合/3.60|3.80"),
                         QStringLiteral("1|1155|6|1/甲组/男/撑竿跳高  决赛/1组/"),
                         QStringLiteral("1|1251|6|1/甲组/女/跳高  决赛/1组/1.50|1.55|1.60"),
                     }))
        << "the long jump and the decathlon's total are no vertical jumps' heats";
    // The first row has an empty plan, yet its list has the full number of cells, so a grid can
    // index each one without a size check.
    EXPECT_EQ(rows->first().heights.size(), kHeightCount);
}

struct PlanCase {
    const char *WH;
    // A trailing "|" adds an empty cell to the comparison, which proves that nothing follows the
    // last height.
    const char *cells;   // the first cells, "|"-joined
    const char *plan;
};

class HeightPlanSplitTest : public testing::TestWithParam<PlanCase> {};

TEST_P(HeightPlanSplitTest, SplitsIntoCellsAndJoinsUpToTheFirstEmptyOne)
{
    const PlanCase &c = GetParam();
    const QStringList cells = splitHeightPlan(QString::fromUtf8(c.WH));
    ASSERT_EQ(cells.size(), kHeightCount);
    const QString expected = QString::fromUtf8(c.cells);
    // The number of bars decides how many cells are compared: "1.50|1.55|1.60|" has three, so four
    // cells are taken and the fourth must be empty.
    EXPECT_EQ(QStringList(cells.mid(0, expected.count(u'|') + 1)).join(u'|'), expected);
    EXPECT_EQ(heightPlan(cells), QString::fromUtf8(c.plan));
}

INSTANTIATE_TEST_SUITE_P(Plans, HeightPlanSplitTest,
                         testing::Values(PlanCase{"1.50|1.55|1.60", "1.50|1.55|1.60|", "1.50|1.55|1.60"},
                                         PlanCase{"", "", ""},
                                         PlanCase{"1.5|2", "1.50|2.00|", "1.50|2.00"},
                                         // What is no height leaves no gap behind it.
                                         PlanCase{"1.50|x'; --|1.60", "1.50|1.60|", "1.50|1.60"},
                                         PlanCase{"+1.2", "", ""},
                                         PlanCase{"0|1.50||1.55", "1.50|1.55|", "1.50|1.55"}));

TEST(HeightPlanCells, AnEmptyCellEndsThePlanAndTheMenuMovesHeights)
{
    QStringList cells = splitHeightPlan(QStringLiteral("1.50|1.55|1.60"));
    // Inserting pushes 1.55 and 1.60 down one cell and leaves cell 1 empty. Both heights are still
    // in the list, but heightPlan stops at the gap, so they count again once the empty cell is
    // deleted or filled.
    insertHeight(cells, 1);
    EXPECT_EQ(cells.mid(0, 4), (QStringList{"1.50", "", "1.55", "1.60"}));
    EXPECT_EQ(heightPlan(cells), "1.50") << "the plan ends at the first empty cell";
    deleteHeight(cells, 1);
    EXPECT_EQ(heightPlan(cells), "1.50|1.55|1.60");
    EXPECT_EQ(cells.size(), kHeightCount);

    // With every cell filled, the heights run from 1.00 to 2.45. Inserting at the top pushes 2.45
    // out and makes 2.40 the last one; deleting the empty cell afterwards does not bring 2.45
    // back.
    QStringList full;
    for (int i = 0; i < kHeightCount; ++i)
        full << QString::number(1 + i * 0.05, 'f', 2);
    insertHeight(full, 0);
    EXPECT_EQ(full.size(), kHeightCount);
    EXPECT_EQ(full.first(), "");
    EXPECT_EQ(full.last(), "2.40") << "the height in H30 is dropped";
    deleteHeight(full, 0);
    EXPECT_EQ(full.first(), "1.00");
    EXPECT_EQ(full.last(), "") << "H30 becomes empty";
}

TEST(HeightPlanCells, TypedHeightsAndTheirComparison)
{
    // Blanks in the typed text count as zeros, so a field with nothing but its point becomes
    // "0.00".
    EXPECT_EQ(typedHeight("1.5 "), "1.50");
    EXPECT_EQ(typedHeight(" .  "), "0.00");
    EXPECT_TRUE(isHeightText("1.85"));
    // The accepted form is strict: one digit, a point and two digits. Even "1.5", which
    // splitHeightPlan would complete to "1.50", is refused here.
    for (const char *bad : {"1.5", "1.5'5", "12.00", "1,85", "", "a.bc"})
        EXPECT_FALSE(isHeightText(QString::fromUtf8(bad))) << bad;
    EXPECT_LT(compareHeights("1.55", "1.60"), 0);
    // Equal as numbers though different as texts; a plain string comparison would put "1.60" after
    // "1.6".
    EXPECT_EQ(compareHeights("1.60", "1.6"), 0);
    EXPECT_GT(compareHeights("2.00", "1.95"), 0) << "compared as numbers, not as texts";
    EXPECT_EQ(cloudPlanBody("1|1251|6|1", "1.50|1.55"), "1|1251|6|1↑1.50|1.55");
    EXPECT_EQ(cloudPlanScript(), "s/ReNewCloudHi.asp");
}

TEST_F(HeightPlansTest, StoresEveryPlanInOneTransactionWithBoundValues)
{
    QString error;
    // The three entries cover replacing a plan, clearing one with an empty text and filling a heat
    // that had none.
    ASSERT_TRUE(storeHeightPlans(meet.da(),
                                 {{"1|1251|6|1", "1.50|1.55"}, {"1|1155|0|100", ""}, {"1|1155|0|1", "3.00|3.20"}},
                                 &error))
        << error.toStdString();
    // The whole table is compared, so a write to a wrong row would show. The long jump's "+1.2"
    // must survive, as must the empty plans of heats that were not passed in.
    EXPECT_EQ(HeightPlanMeet::plans(meet), (QStringList{
                                               "1152|6|1|+1.2",
                                               "1154|12|1|",
                                               "1155|0|1|3.00|3.20",
                                               "1155|0|2|",
                                               "1155|0|100|",
                                               "1155|6|1|",
                                               "1251|6|1|1.50|1.55",
                                               "1412|9|1|",
                                           }));
}

TEST_F(HeightPlansTest, ATextThatIsNoPlanOrAFailedStatementChangesNothing)
{
    const QStringList before = HeightPlanMeet::plans(meet);
    QString error;
    // The good plan stands before the bad one, so an unchanged table shows that it was not stored
    // on its own.
    EXPECT_FALSE(storeHeightPlans(meet.da(), {{"1|1155|0|1", "3.00"}, {"1|1251|6|1", "1.5'5"}}, &error));
    EXPECT_TRUE(error.contains("1.5'5")) << error.toStdString();
    // The key is checked as strictly as the plan: the fourth part must be a plain number, and the
    // text after it makes the call fail.
    EXPECT_FALSE(storeHeightPlans(meet.da(), {{"1|1251|6|1 OR 1=1", "1.55"}}, &error));
    EXPECT_EQ(HeightPlanMeet::plans(meet), before);

    // Here both texts are valid and the database itself refuses event 1155. RAISE(ABORT) undoes
    // just the statement that failed, so an update of 1251 made earlier in the transaction goes
    // back only if the store rolls back.
    meet.exec({"CREATE TRIGGER refuse_vault BEFORE UPDATE ON tb_SG WHEN NEW.eventID = 1155"
               " BEGIN SELECT RAISE(ABORT, 'injected'); END"});
    EXPECT_FALSE(storeHeightPlans(meet.da(), {{"1|1251|6|1", "1.40"}, {"1|1155|0|1", "3.00"}}, &error));
    EXPECT_TRUE(error.contains("injected")) << error.toStdString();
    EXPECT_EQ(HeightPlanMeet::plans(meet), before) << "the high jump's plan went back with the rest";
}

} // namespace
