// Relay leg orders: the marks and the open count, inserting, moving and removing legs as they are
// written to the meet, the entered athletes, the clean-up, the web download and the deadlines.
#include "services/legorder.h"

#include "relaymeet.h"

#include <gtest/gtest.h>

namespace {

class LegOrderTest : public testing::Test {
protected:
    void SetUp() override
    {
        fillRelayMeet(meet);
        const QList<RelayRound> rounds = readRelayRounds(meet.da());
        ASSERT_EQ(rounds.size(), 1);
        round = rounds.first();
    }

    QStringList legRows(const QString &where = QStringLiteral("TathID = -1"))
    {
        return meet.rows(QStringLiteral("SELECT athID, bc FROM tb_BC WHERE ") + where + QStringLiteral(" ORDER BY bc"));
    }

    FixtureMeet meet;
    RelayRound round;
};

TEST_F(LegOrderTest, TheRoundIsListedInTimetableOrderWithItsKeysAndPaddedText)
{
    EXPECT_EQ(round.key, (RoundKey{1, 1131, 6}));
    EXPECT_EQ(round.GgID, 1);
    EXPECT_EQ(round.event, QStringLiteral("4×100米"));
    // 甲组 is 4 bytes, padded to 12; "男子 4×100米" 13 bytes, padded to 20.
    EXPECT_EQ(round.text, QStringLiteral("01月02日 上午 甲组        男子 4×100米       决赛"));
}

TEST_F(LegOrderTest, MarksAndTheOpenCountFollowEveryChangeAndEachChangeIsWritten)
{
    LegOrder order(meet.da(), round);
    ASSERT_TRUE(order.load());
    EXPECT_EQ(order.RunnersPerTeam(), 4);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT RpT FROM tb_evID")), QStringList{QStringLiteral("4")}) << "written back";
    ASSERT_EQ(order.teams().size(), 2);
    EXPECT_EQ(order.teams().at(0).heatLane, QStringLiteral("1组3道"));
    EXPECT_EQ(order.OpenTeams(), 2);

    ASSERT_TRUE(order.chooseTeam(0));
    for (qint64 a : {11, 12, 13, 14})
        EXPECT_EQ(order.insertAfter(int(order.legs().size()), a), LegOrder::AddResult::Added);
    EXPECT_EQ(order.teams().at(0).mark, LegOrder::Complete);
    EXPECT_EQ(order.OpenTeams(), 1);
    EXPECT_EQ(order.openTeamsText(), QStringLiteral("1个队未完成"));
    EXPECT_EQ(order.insertAfter(0, 15), LegOrder::AddResult::Full);
    EXPECT_EQ(legRows(), (QStringList{"11|1", "12|2", "13|3", "14|4"}));

    EXPECT_TRUE(order.remove(2));
    EXPECT_EQ(order.teams().at(0).mark, LegOrder::Partial);
    EXPECT_EQ(order.OpenTeams(), 2);
    EXPECT_EQ(legRows(), (QStringList{"11|1", "13|2", "14|3"})) << "renumbered without a gap";

    order.removeAll();
    EXPECT_EQ(order.teams().at(0).mark, LegOrder::None);
    EXPECT_TRUE(legRows().isEmpty());

    // Loading again reads the marks from the meet.
    order.insertAfter(0, 11);
    LegOrder again(meet.da(), round);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.teams().at(0).mark, LegOrder::Partial);
    ASSERT_TRUE(again.chooseTeam(0));
    EXPECT_EQ(again.legs(), QList<qint64>{11});
}

TEST_F(LegOrderTest, DropsAndMovesLandWhereTheMarkerShows)
{
    LegOrder order(meet.da(), round);
    ASSERT_TRUE(order.load());
    order.setRunnersPerTeam(5);
    ASSERT_TRUE(order.chooseTeam(0));
    for (qint64 a : {11, 12, 13, 14})
        order.insertAfter(int(order.legs().size()), a);

    // Between legs 2 and 3: the new runner is leg 3, the ones after follow.
    EXPECT_EQ(order.insertAfter(2, 15), LegOrder::AddResult::Added);
    EXPECT_EQ(legRows(), (QStringList{"11|1", "12|2", "15|3", "13|4", "14|5"}));

    // Leg 4 to the top.
    EXPECT_TRUE(order.move(4, 0));
    EXPECT_EQ(legRows(), (QStringList{"13|1", "11|2", "12|3", "15|4", "14|5"}));
    // Onto itself or just above itself: nothing moves.
    EXPECT_FALSE(order.move(3, 3));
    EXPECT_FALSE(order.move(3, 2));
    // Downwards: after row 5 it becomes the last.
    EXPECT_TRUE(order.move(1, 5));
    EXPECT_EQ(legRows(), (QStringList{"11|1", "12|2", "15|3", "14|4", "13|5"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT DISTINCT gID, eventID, roundID, tID FROM tb_BC")),
              QStringList{QStringLiteral("1|1131|6|1001")});
}

TEST_F(LegOrderTest, TheTeamsAthletesAndTheEnteredOnes)
{
    LegOrder order(meet.da(), round);
    ASSERT_TRUE(order.load());
    ASSERT_TRUE(order.chooseTeam(0));
    QList<qint64> ids;
    for (const RelayRunner &runner : order.athletes())
        ids << runner.athID;
    // The family's men of team number 1, the sub-group's runner among them; no woman, no entry row.
    EXPECT_EQ(ids, (QList<qint64>{11, 12, 13, 14, 15, 21}));
    EXPECT_EQ(order.EnteredAths(), (QSet<qint64>{11, 12, 13, 14}));
    EXPECT_EQ(order.insertAfter(0, 16), LegOrder::AddResult::Unknown) << "not one of the team's";

    // 二中 has no entry in this group's relay: its athletes entered in a relay of this name count.
    ASSERT_TRUE(order.chooseTeam(1));
    EXPECT_EQ(order.EnteredAths(), QSet<qint64>{31});
}

TEST_F(LegOrderTest, ClosingKeepsASubGroupRunnerAndDropsOneOfAnotherTeam)
{
    LegOrder order(meet.da(), round);
    ASSERT_TRUE(order.load());
    ASSERT_TRUE(order.chooseTeam(0));
    order.insertAfter(0, 21);
    order.insertAfter(1, 11);
    order.insertAfter(2, 12);
    // 11 changes team, 12 stays: 21 of the sub-group runs for its main group's team of number 1.
    meet.execScript(QStringLiteral("UPDATE tb_Ath SET tID = 1002 WHERE athID = 11;"));
    ASSERT_TRUE(cleanLegOrders(meet.da()));
    EXPECT_EQ(legRows(), (QStringList{"21|1", "12|3"}));
}

TEST_F(LegOrderTest, ADownloadTakesOnlyLinesOfThisRoundsEntriesAndRunners)
{
    LegOrder order(meet.da(), round);
    ASSERT_TRUE(order.load());
    ASSERT_TRUE(order.chooseTeam(0));
    order.insertAfter(0, 11);
    const QString last = lastWebLegTime(meet.da(), round.key);
    EXPECT_EQ(last, QStringLiteral("2008-08-08 00:00:00"));
    EXPECT_EQ(webLegOrdersBody(round.key, last), QStringLiteral("1113106↓2008-08-08 00:00:00"));

    const QString reply = QStringLiteral("1113106↓"
                                         "-1↑1↑13↑1001↑2026-01-01 10:00:00↓"   // leg 1 exists: new runner
                                         "-1↑2↑14↑1001↓"                       // new leg, no time
                                         "-2↑1↑31↑1002↑2026-01-01 11:00:00↓"   // the other team
                                         "-1↑3↑31↑1001↑2026-01-01 12:00:00↓"   // a runner of another team
                                         "-1↑3↑x↑1001↓"                        // a text id
                                         "-3↑1↑11↑1001↓"                       // no entry of this round
                                         "-1↑1↑11↓"                            // too short: skipped
                                         "trailing");
    const WebLegOrdersOutcome outcome = applyWebLegOrders(meet.da(), round.key, reply, last);
    EXPECT_EQ(legRows(), (QStringList{"13|1", "14|2"}));
    EXPECT_EQ(legRows(QStringLiteral("TathID = -2")), QStringList{QStringLiteral("31|1")});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, bcTime FROM tb_Result ORDER BY athID DESC")),
              (QStringList{"-1|2026-01-01 10:00:00", "-2|2026-01-01 11:00:00"}));
    EXPECT_EQ(outcome.teams, 2);
    EXPECT_EQ(outcome.failed, (QStringList{"1001  31", "1001  x", "1001  11"}));
    EXPECT_EQ(lastWebLegTime(meet.da(), round.key), QStringLiteral("2026-01-01 11:00:00"));
    EXPECT_TRUE(webLegOrdersText(outcome).startsWith(QStringLiteral("已成功导入 2 个队新填写的棒次表！\r\n\r\n以下导入不成功：")));

    // Another round's answer writes nothing.
    const WebLegOrdersOutcome foreign =
        applyWebLegOrders(meet.da(), round.key, QStringLiteral("2113106↓-1↑1↑12↑1001↓"), last);
    EXPECT_EQ(foreign.failed, QStringList{QStringLiteral("1001  12")});
    EXPECT_EQ(legRows(), (QStringList{"13|1", "14|2"}));
    EXPECT_TRUE(applyWebLegOrders(meet.da(), round.key, QStringLiteral("1113106"), last).nothingNew);
}

struct DeadlineCase {
    const char *typed;
    RelayDeadline::Kind kind;
    const char *deadline;   // "yyyy-MM-dd HH:mm" when valid
};

class RelayDeadlineTest : public testing::TestWithParam<DeadlineCase> {};

TEST_P(RelayDeadlineTest, IsReadWithTheRoundsYearOrTheOneBefore)
{
    const QDateTime start(QDate(2026, 1, 2), QTime(9, 30));
    const RelayDeadline read = readRelayDeadline(QString::fromUtf8(GetParam().typed), start);
    EXPECT_EQ(read.kind, GetParam().kind);
    if (read.kind == RelayDeadline::Valid)
        EXPECT_EQ(read.deadline.toString(QStringLiteral("yyyy-MM-dd HH:mm")), QString::fromUtf8(GetParam().deadline));
}

INSTANTIATE_TEST_SUITE_P(Cases, RelayDeadlineTest,
                         testing::Values(DeadlineCase{"01-01 18:00", RelayDeadline::Valid, "2026-01-01 18:00"},
                                         DeadlineCase{" 1-0_ 9: 0", RelayDeadline::Invalid, ""},
                                         DeadlineCase{"12-30 18:00", RelayDeadline::Valid, "2025-12-30 18:00"},
                                         DeadlineCase{"12-20 18:00", RelayDeadline::Unreasonable, ""},
                                         DeadlineCase{"13-01 10:00", RelayDeadline::Invalid, ""},
                                         DeadlineCase{"__-__ __:__", RelayDeadline::Unchanged, ""},
                                         DeadlineCase{"  -     :  ", RelayDeadline::Unchanged, ""}));

TEST(RelayDeadlineText, BlanksAtDigitsBecomeZerosAndRepliesAreTakenOnlyInTheirForm)
{
    EXPECT_EQ(readRelayDeadline(QStringLiteral(" 5- 1  9: 0"), QDateTime(QDate(2026, 5, 3), QTime(9, 0))).text,
              QStringLiteral("05-01 09:00"));
    EXPECT_EQ(readRelayDeadline(QStringLiteral(" 5- 1  9: 0"), QDateTime(QDate(2026, 5, 3), QTime(9, 0))).kind,
              RelayDeadline::Valid);
    EXPECT_EQ(relayDeadlineReplyValue(QStringLiteral("'2026-01-01 18:00'")), QStringLiteral("2026-01-01 18:00"));
    EXPECT_EQ(relayDeadlineReplyValue(QStringLiteral("NULL")), QString());
    for (const char *bad : {"x'); --", "2026-01-01 18:00", "'2026-13-01 18:00'", "''"})
        EXPECT_FALSE(relayDeadlineReplyValue(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(usableRelayPassword(QStringLiteral("804179")));
    EXPECT_FALSE(usableRelayPassword(QStringLiteral("12a4")));
    EXPECT_FALSE(usableRelayPassword(QStringLiteral("123456789")));
}

} // namespace
