// Relay leg orders: the marks and the open count, inserting, moving and removing legs as they are
// written to the meet, the entered athletes, the clean-up, the web download and the deadlines.
#include "services/legorder.h"

#include "relaymeet.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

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
    EXPECT_EQ(again.legRunners(), QList<qint64>{11});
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
                                         "-1↑1↑11↓"                            // too short: listed, not read
                                         "trailing");
    const WebLegOrdersOutcome outcome = applyWebLegOrders(meet.da(), round.key, reply);
    EXPECT_EQ(legRows(), (QStringList{"13|1", "14|2"}));
    EXPECT_EQ(legRows(QStringLiteral("TathID = -2")), QStringList{QStringLiteral("31|1")});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, bcTime FROM tb_Result ORDER BY athID DESC")),
              (QStringList{"-1|2026-01-01 10:00:00", "-2|2026-01-01 11:00:00"}));
    EXPECT_EQ(outcome.teams, 2);
    // Named as the meet names them; a text that names nothing of the meet as it came.
    EXPECT_EQ(outcome.failed, (QStringList{"一中  辛", "一中  x", "一中  甲", "无法读取：-1↑1↑11"}));
    EXPECT_EQ(lastWebLegTime(meet.da(), round.key), QStringLiteral("2026-01-01 11:00:00"));
    EXPECT_TRUE(webLegOrdersText(outcome).startsWith(QStringLiteral("已成功导入 2 个队新填写的棒次表！\r\n\r\n以下导入不成功：")));

    // Another round's answer writes nothing.
    const WebLegOrdersOutcome foreign =
        applyWebLegOrders(meet.da(), round.key, QStringLiteral("2113106↓-1↑1↑12↑1001↓"));
    EXPECT_EQ(foreign.failed, QStringList{QStringLiteral("一中  乙")});
    EXPECT_EQ(legRows(), (QStringList{"13|1", "14|2"}));
    EXPECT_TRUE(applyWebLegOrders(meet.da(), round.key, QStringLiteral("1113106")).nothingNew);
}

// A runner runs one leg of a team, whichever way a leg comes: a downloaded line that would put
// its runner on a second leg is refused and named, a line whose time is no time as well, the
// others go in; a leg from the lists that the meet already holds is refused.
TEST_F(LegOrderTest, ARunnerRunsOneLegAndADownloadedTimeMustBeATime)
{
    LegOrder order(meet.da(), round);
    ASSERT_TRUE(order.load());
    ASSERT_TRUE(order.chooseTeam(0));
    order.insertAfter(0, 11);
    order.insertAfter(1, 12);
    const QString reply = QStringLiteral("1113106↓"
                                         "-1↑3↑13↑1001↑2026/1/1 10:05↓"       // another form of a time
                                         "-1↑4↑11↑1001↑2026-01-01 10:00:00↓"  // 11 runs leg 1 here
                                         "-1↑4↑14↑1001↑x2026-01-02 10:00:00↓" // no time
                                         "-2↑1↑31↑1002↑2026-01-01 11:00:00↓"  // 31 on two legs of the answer
                                         "-2↑2↑31↑1002↓"
                                         "-2↑3↑32↑1002↑2026-01-01 09:00↓");
    const WebLegOrdersOutcome outcome = applyWebLegOrders(meet.da(), round.key, reply);
    EXPECT_EQ(outcome.failed, (QStringList{"一中  丁（填报时间无效）", "一中  甲（已在第1棒）", "二中  辛（与第2棒重复）",
                                           "二中  辛（与第1棒重复）"}));
    EXPECT_EQ(legRows(), (QStringList{"11|1", "12|2", "13|3"}));
    EXPECT_EQ(legRows(QStringLiteral("TathID = -2")), QStringList{QStringLiteral("32|3")});
    // Stored as times of one form, and the next download asks from the latest of them, even
    // past a text that is none.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, bcTime FROM tb_Result ORDER BY athID DESC")),
              (QStringList{"-1|2026-01-01 10:05:00", "-2|2026-01-01 09:00:00"}));
    EXPECT_EQ(outcome.teams, 2);
    EXPECT_EQ(outcome.written, 2);
    meet.execScript(QStringLiteral("UPDATE tb_Result SET bcTime = 'zz' WHERE athID = -2;"));
    EXPECT_EQ(lastWebLegTime(meet.da(), round.key), QStringLiteral("2026-01-01 10:05:00"));

    // Runners that change legs with each other stand once each.
    const WebLegOrdersOutcome swapped =
        applyWebLegOrders(meet.da(), round.key, QStringLiteral("1113106↓-1↑1↑12↑1001↓-1↑2↑11↑1001↓"));
    EXPECT_TRUE(swapped.failed.isEmpty()) << swapped.failed.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(legRows(), (QStringList{"12|1", "11|2", "13|3"}));
    EXPECT_EQ(swapped.teams, 1) << "a team whose legs were written counts without a fill-in time";

    // The lists were read before the download: the runner it put on leg 3 is not taken twice.
    EXPECT_EQ(order.insertAfter(2, 13), LegOrder::AddResult::Running);
    EXPECT_EQ(order.insertAfter(0, 12), LegOrder::AddResult::Running);
    EXPECT_EQ(legRows(), (QStringList{"12|1", "11|2", "13|3"}));
}

TEST_F(LegOrderTest, WebTimesAreReadInTheFormsTheSiteWrites)
{
    const struct {
        const char *text;
        const char *read; // "" when it is no time
    } cases[] = {
        {"2026-01-01 10:00:00", "2026-01-01 10:00:00"}, {"2026/01/01 10:00:00", "2026-01-01 10:00:00"},
        {" 2026-1-2 9:05 ", "2026-01-02 09:05:00"},    {"2026/12/31 23:59", "2026-12-31 23:59:00"},
        {"2026-02-30 10:00:00", ""},                   {"2026-01-01", ""},
        {"2026-01/01 10:00", ""},                      {"10:00 2026-01-01", ""},
        {"2026-01-01 24:00", ""},                      {"zzz", ""},
    };
    for (const auto &c : cases) {
        const auto time = readWebLegTime(QString::fromUtf8(c.text));
        EXPECT_EQ(time ? time->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(), QString::fromUtf8(c.read)) << c.text;
    }
    EXPECT_FALSE(readWebLegTime(QString(1000000, QLatin1Char('1'))));
}

// An older meet may hold one runner on two legs: taking one of them off leaves the other legs.
TEST_F(LegOrderTest, RemovingALegTakesThatLegAlone)
{
    meet.execScript(QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES"
                                   " (1, 1131, 6, 1002, 31, 1, -2), (1, 1131, 6, 1002, 31, 2, -2), (1, 1131, 6, 1002, 32, 3, -2);"));
    LegOrder order(meet.da(), round);
    ASSERT_TRUE(order.load());
    ASSERT_TRUE(order.chooseTeam(1));
    EXPECT_EQ(order.legRunners(), (QList<qint64>{31, 31, 32}));
    EXPECT_TRUE(order.remove(2));
    EXPECT_EQ(order.legRunners(), (QList<qint64>{31, 32}));
    EXPECT_EQ(legRows(QStringLiteral("TathID = -2")), (QStringList{"31|1", "32|2"}));
    EXPECT_TRUE(order.move(2, 0));
    EXPECT_EQ(legRows(QStringLiteral("TathID = -2")), (QStringList{"32|1", "31|2"}));
}

// A download whose lines for legs 2 and 3 are refused (one runner on both) stores the others at
// legs 1 and 4: the lists show them there with legs 2 and 3 empty, and every change keeps a
// runner on the leg it was given as far as the next empty leg.
TEST_F(LegOrderTest, ALegStaysTheLegItWasGiven)
{
    const WebLegOrdersOutcome outcome = applyWebLegOrders(
        meet.da(), round.key, QStringLiteral("1113106↓-1↑1↑13↑1001↓-1↑2↑12↑1001↓-1↑3↑12↑1001↓-1↑4↑14↑1001↓"));
    EXPECT_EQ(outcome.failed, (QStringList{"一中  乙（与第3棒重复）", "一中  乙（与第2棒重复）"}));
    EXPECT_EQ(legRows(), (QStringList{"13|1", "14|4"}));
    // Without fill-in times the team whose legs were written is counted all the same.
    EXPECT_EQ(outcome.teams, 1);
    EXPECT_TRUE(webLegOrdersText(outcome).startsWith(QStringLiteral("已成功导入 1 个队新填写的棒次表！\r\n\r\n以下导入不成功：")));

    const auto order = [this] {
        auto o = std::make_unique<LegOrder>(meet.da(), round);
        EXPECT_TRUE(o->load());
        EXPECT_TRUE(o->chooseTeam(0));
        return o;
    };
    auto shown = order();
    EXPECT_EQ(shown->legRunners(), (QList<qint64>{13, 0, 0, 14}));
    EXPECT_EQ(shown->legs().at(3).name, QStringLiteral("丁"));
    EXPECT_TRUE(shown->legs().at(1).empty());
    EXPECT_EQ(shown->runners(), 2);
    EXPECT_EQ(shown->teams().at(0).mark, LegOrder::Partial);
    EXPECT_FALSE(shown->remove(2)) << "an empty leg holds nobody";

    const struct {
        const char *name;
        std::function<bool(LegOrder &)> change;
        QStringList stored;
    } cases[] = {
        {"onto an empty leg", [](LegOrder &o) { return o.insertAfter(1, 11) == LegOrder::AddResult::Added; },
         {"13|1", "11|2", "14|4"}},
        {"above a runner: the runners move on as far as the empty leg",
         [](LegOrder &o) { return o.insertAfter(0, 11) == LegOrder::AddResult::Added; }, {"11|1", "13|2", "14|4"}},
        {"below the last leg: the first empty leg", [](LegOrder &o) { return o.insertAfter(4, 11) == LegOrder::AddResult::Added; },
         {"13|1", "11|2", "14|4"}},
        {"the first runner out: the last stays on leg 4", [](LegOrder &o) { return o.remove(1); }, {"14|4"}},
        {"the last runner out", [](LegOrder &o) { return o.remove(4); }, {"13|1"}},
        {"the last runner up a leg", [](LegOrder &o) { return o.move(4, 2); }, {"13|1", "14|3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        meet.execScript(QStringLiteral("DELETE FROM tb_BC;\nINSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES"
                                       " (1, 1131, 6, 1001, 13, 1, -1), (1, 1131, 6, 1001, 14, 4, -1);"));
        auto edited = order();
        ASSERT_TRUE(c.change(*edited));
        EXPECT_EQ(legRows(), c.stored);
        // The lists show what the meet holds.
        EXPECT_EQ(edited->legRunners(), order()->legRunners());
    }

    // Filled up, the team is complete.
    meet.execScript(QStringLiteral("DELETE FROM tb_BC;\nINSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES"
                                   " (1, 1131, 6, 1001, 13, 1, -1), (1, 1131, 6, 1001, 14, 4, -1);"));
    auto filled = order();
    EXPECT_EQ(filled->insertAfter(1, 11), LegOrder::AddResult::Added);
    EXPECT_EQ(filled->insertAfter(2, 12), LegOrder::AddResult::Added);
    EXPECT_EQ(filled->teams().at(0).mark, LegOrder::Complete);
    EXPECT_EQ(filled->insertAfter(0, 15), LegOrder::AddResult::Full);
    EXPECT_EQ(legRows(), (QStringList{"13|1", "11|2", "12|3", "14|4"}));
}

// A team whose legs have empty places between its runners is complete only with a runner on
// every leg: after each edit its mark and the open count follow the runners, not the legs shown.
TEST_F(LegOrderTest, ATeamWithEmptyLegsIsNotCompleteAfterAnEdit)
{
    const struct {
        const char *name;
        std::function<bool(LegOrder &)> change;
        QList<qint64> runners;
    } cases[] = {
        {"a runner onto an empty leg", [](LegOrder &o) { return o.insertAfter(1, 11) == LegOrder::AddResult::Added; },
         {13, 11, 0, 14}},
        {"a runner above the others", [](LegOrder &o) { return o.insertAfter(0, 11) == LegOrder::AddResult::Added; },
         {11, 13, 0, 14}},
        {"the first runner out", [](LegOrder &o) { return o.remove(1); }, {0, 0, 0, 14}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        meet.execScript(QStringLiteral("DELETE FROM tb_BC;\nINSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES"
                                       " (1, 1131, 6, 1001, 13, 1, -1), (1, 1131, 6, 1001, 14, 4, -1);"));
        LegOrder order(meet.da(), round);
        ASSERT_TRUE(order.load());
        ASSERT_TRUE(order.chooseTeam(0));
        ASSERT_TRUE(c.change(order));
        EXPECT_EQ(order.legRunners(), c.runners);
        EXPECT_EQ(order.legs().size(), 4);
        EXPECT_EQ(order.teams().at(0).mark, LegOrder::Partial);
        EXPECT_EQ(order.OpenTeams(), 2);
        EXPECT_EQ(order.openTeamsText(), QStringLiteral("2个队未完成"));
        // As the round shows it when chosen again.
        LegOrder again(meet.da(), round);
        ASSERT_TRUE(again.load());
        EXPECT_EQ(again.teams().at(0).mark, LegOrder::Partial);
    }
}

// An answer that is no list of leg orders says so and changes nothing; an answer without new
// orders says that.
TEST_F(LegOrderTest, AnAnswerThatCannotBeReadSaysSoAndChangesNothing)
{
    meet.execScript(QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES (1, 1131, 6, 1001, 11, 1, -1);\n"
                                   "UPDATE tb_Result SET bcTime = '2026-01-01 10:00:00' WHERE athID = -1;"));
    const struct {
        const char *answer;
        bool unreadable;
    } cases[] = {
        {"", false},
        {"1113106", false},
        {"<html>502 Bad Gateway</html>", true},
        {"1113106 -1 1 12 1001", true},
        {"orders↓-1↑1↑12↑1001↑2026-01-02 10:00:00↓", true},   // no round named
        {"1113106↓-1↑1↑12↓-1 1 12 1001↓", true},               // no line of a leg
        {"1113106↓↓", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        const WebLegOrdersOutcome outcome =
            applyWebLegOrders(meet.da(), round.key, QString::fromUtf8(c.answer));
        EXPECT_EQ(outcome.unreadable, c.unreadable);
        EXPECT_EQ(outcome.written, 0);
        EXPECT_TRUE(outcome.failed.isEmpty());
        EXPECT_EQ(legRows(), QStringList{QStringLiteral("11|1")});
        EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, bcTime FROM tb_Result WHERE athID = -1")),
                  QStringList{QStringLiteral("-1|2026-01-01 10:00:00")});
        if (c.unreadable)
            EXPECT_EQ(webLegOrdersText(outcome), QStringLiteral("云端的回复无法读取，不是棒次表！\r\n\r\n未导入任何棒次。"));
        else
            EXPECT_FALSE(webLegOrdersText(outcome).contains(QStringLiteral("无法读取")));
    }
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
