// The hand edits of a grouped round on a small meet: a swap, a heat moved through the temporary
// heat with the heat rows kept, a refused move of a finished heat, a failed write that leaves
// every row as it was, and an added heat.
#include "scheduling/heatedits.h"

#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// The 100 m first round in four heats of two: athlete 100 + 10·heat + lane.
class HeatEditsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        const int team = meet.addTeam(1, 1, QStringLiteral("一中"));
        e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e100);
        meet.addRound(1, e100, 0, 4, 0, QStringLiteral("Y"));
        // The heat number doubles as the heat's bTime, so heat 3 holds 3 and each heat row can be
        // told from the others later. The UPDATE names the heat by sgID alone, which is enough
        // because this meet has a single round.
        for (int h = 1; h <= 4; ++h) {
            meet.addHeat(1, e100, 0, h);
            meet.exec({QStringLiteral("UPDATE tb_SG SET bTime = '%1' WHERE sgID = %2").arg(h).arg(h)});
            for (int lane = 1; lane <= 2; ++lane) {
                // Heat 3, lane 1 gives 100 + 30 + 1 = 131. The tests read an athlete's starting
                // place off the number this way.
                const int id = 100 + 10 * h + lane;
                meet.addAthlete(id, team, QStringLiteral("百米%1").arg(id));
                meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID)"
                                          " VALUES (1, %1, 0, %2, %3, %4)")
                               .arg(e100).arg(h).arg(lane).arg(id)});
            }
        }
    }
    RoundKey round() const { return RoundKey{1, e100, 0}; }
    // The heat and lane of an athlete, as "heat:lane".
    QString placeOf(int athID)
    {
        // An athlete has one row in tb_Result here, so the single value identifies the place
        // without naming the round.
        return meet.value(QStringLiteral("SELECT sgID || ':' || LO FROM tb_Result WHERE athID = %1").arg(athID)).toString();
    }
    QString heatWinds()
    {
        // The inner SELECT sorts the heats before group_concat joins them. After SetUp the text is
        // "1=1 2=2 3=3 4=4". No round or heat is filtered out, so a leftover temporary heat would
        // show up as an extra pair.
        return meet.value(QStringLiteral("SELECT group_concat(sgID || '=' || bTime, ' ') FROM"
                                         " (SELECT sgID, bTime FROM tb_SG ORDER BY sgID)")).toString();
    }

    // GoogleTest builds a new fixture object for each test, so edits made in one test do not reach
    // the next.
    FixtureMeet meet;
    int e100 = 0;
};

TEST_F(HeatEditsTest, ASwapExchangesHeatAndLaneAndAnEmptyCellTakesNoOne)
{
    // Each athlete is passed with the place it holds now: 111 stands in heat 1 lane 1 and 122 in
    // heat 2 lane 2.
    ASSERT_TRUE(storeHeatSwap(meet.da(), round(), 111, {1, 1}, 122, {2, 2}));
    EXPECT_EQ(placeOf(111), QStringLiteral("2:2"));
    EXPECT_EQ(placeOf(122), QStringLiteral("1:1"));
    // Athlete number 0 stands for an empty cell. Lane 5 of heat 3 has no row in tb_Result, so 112
    // moves there and nobody comes back to heat 1 lane 2.
    ASSERT_TRUE(storeHeatSwap(meet.da(), round(), 112, {1, 2}, 0, {3, 5}));
    EXPECT_EQ(placeOf(112), QStringLiteral("3:5"));
}

TEST_F(HeatEditsTest, MovingHeatThreeOntoOneShiftsTheOthersAndKeepsTheHeatRows)
{
    const QString winds = heatWinds();
    // Heat 3 becomes 1, old heat 1 becomes 2 and old heat 2 becomes 3, while heat 4 lies outside
    // the range and stays.
    ASSERT_TRUE(moveRoundHeat(meet.da(), round(), 3, 1));
    EXPECT_EQ(placeOf(131), QStringLiteral("1:1"));
    EXPECT_EQ(placeOf(111), QStringLiteral("2:1"));
    EXPECT_EQ(placeOf(121), QStringLiteral("3:1"));
    EXPECT_EQ(placeOf(141), QStringLiteral("4:1"));
    EXPECT_EQ(heatWinds(), winds) << "no heat row added, lost or renumbered";
    // The opposite move undoes the first one, which brings 131 back to heat 3 and 111 back to heat
    // 1.
    ASSERT_TRUE(moveRoundHeat(meet.da(), round(), 1, 3));
    EXPECT_EQ(placeOf(131), QStringLiteral("3:1"));
    EXPECT_EQ(placeOf(111), QStringLiteral("1:1"));
}

TEST_F(HeatEditsTest, AFinishedHeatOrOneWithResultsIsNotMoved)
{
    MsgBoxHook boxes;
    // Heat 2 is neither the source nor the target of the move from 3 to 1, but it would have to
    // shift to 3, so its state is enough to refuse the move.
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE sgID = 2")});
    QString error;
    EXPECT_FALSE(moveRoundHeat(meet.da(), round(), 3, 1, &error));
    EXPECT_TRUE(error.isEmpty()) << "refused: the box says why";
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("所涉及的小组已有成绩或已结束，不能移动！")));
    EXPECT_EQ(placeOf(131), QStringLiteral("3:1"));
    // Moving 4 onto 3 touches heats 3 and 4 alone. From here on 141 stands in heat 3 and 131 in
    // heat 4.
    EXPECT_TRUE(moveRoundHeat(meet.da(), round(), 4, 3)) << "heat 2 is not in the way";

    // The result belongs to 141, which the previous move put into heat 3. The repeated move of 4
    // onto 3 therefore meets a typed result there, without any finished state on either heat.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '11.02' WHERE athID = 141")});
    EXPECT_FALSE(moveRoundHeat(meet.da(), round(), 4, 3));
    EXPECT_TRUE(boxes.shown().last().prompt.contains(QStringLiteral("百米141（141）"))) << boxes.shown().last().prompt.toStdString();
}

// A result stays in the heat and lane it was typed in, and a finished heat keeps its start list:
// such a swap is refused naming the rows, and nothing moves.
TEST_F(HeatEditsTest, ASwapOfATypedRowOrIntoAFinishedHeatIsRefused)
{
    MsgBoxHook boxes;
    // Two separate reasons are set up: a typed result in heat 1, which stays unfinished, and a
    // finished heat 4, which has no results.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '11.02' WHERE athID = 111"),
               QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE sgID = 4")});
    QString error;
    // One typed row blocks the whole exchange, although 122 has no result of its own.
    EXPECT_FALSE(storeHeatSwap(meet.da(), round(), 111, {1, 1}, 122, {2, 2}, &error));
    EXPECT_FALSE(storeHeatSwap(meet.da(), round(), 121, {2, 1}, 0, {4, 3}, &error)) << "a free lane of a finished heat";
    EXPECT_TRUE(error.isEmpty());
    // The boxes are kept in the order of the two calls, so the first names the typed row and the
    // second the finished heat.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("百米111（111） 甲组 男子100米 第1组第1道 11.02")))
        << boxes.shown().at(0).prompt.toStdString();
    EXPECT_TRUE(boxes.shown().at(1).prompt.contains(QStringLiteral("第4组（已完成）")));
    EXPECT_EQ(placeOf(111), QStringLiteral("1:1"));
    EXPECT_EQ(placeOf(121), QStringLiteral("2:1"));
    // Neither 121 nor 132 has a result, and heats 2 and 3 are unfinished. The refusals before do
    // not block them.
    EXPECT_TRUE(storeHeatSwap(meet.da(), round(), 121, {2, 1}, 132, {3, 2})) << "the others may still swap";
}

TEST_F(HeatEditsTest, AFailedWriteLeavesEveryRowAsItWas)
{
    const QString winds = heatWinds();
    // The trigger fails an update that brings a row into heat 1 from another heat. Updates that
    // leave heat 1 still pass, so an edit can get partly through before it fails.
    meet.exec({QStringLiteral("CREATE TRIGGER edit_fail BEFORE UPDATE ON tb_Result WHEN NEW.sgID = 1 AND OLD.sgID <> 1"
                              " BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    QString error;
    // RAISE(ABORT) takes back just the failing statement. The shifts written before it have to be
    // undone by the edit's own rollback, which the unchanged places and heat rows below show.
    EXPECT_FALSE(moveRoundHeat(meet.da(), round(), 2, 1, &error)) << "the moving heat lands last";
    EXPECT_FALSE(moveRoundHeat(meet.da(), round(), 3, 1, &error));
    EXPECT_EQ(placeOf(131), QStringLiteral("3:1"));
    EXPECT_EQ(placeOf(111), QStringLiteral("1:1"));
    EXPECT_EQ(placeOf(121), QStringLiteral("2:1"));
    EXPECT_EQ(heatWinds(), winds) << "the temporary heat is gone too";
    // Here 121 would enter heat 1 and trip the trigger. 111 must be back at its place even if its
    // own row was written first.
    EXPECT_FALSE(storeHeatSwap(meet.da(), round(), 111, {1, 1}, 121, {2, 1}));
    EXPECT_EQ(placeOf(111), QStringLiteral("1:1"));
}

TEST_F(HeatEditsTest, AnAddedHeatIsWrittenAtOnceAndStaysBelowOneHundred)
{
    ASSERT_TRUE(addRoundHeat(meet.da(), round(), 5));
    // Adding a heat that already exists succeeds and writes nothing, as the count of one row below
    // confirms.
    ASSERT_TRUE(addRoundHeat(meet.da(), round(), 5)) << "once only";
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("sgID = 5")), 1);
    QString error;
    // The number 100 is refused, and the count afterwards shows that no row at or above it was
    // written.
    EXPECT_FALSE(addRoundHeat(meet.da(), round(), 100, &error));
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("sgID >= 100")), 0);
}

} // namespace
