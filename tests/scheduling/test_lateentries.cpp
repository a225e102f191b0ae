// Changes during the meet without a screen: the three limit checks as tables of counts and
// message parts, and placing, replacing and withdrawing on small meets, rows checked after
// each, with a failed batch leaving the meet as it was.
#include "scheduling/lateentries.h"

#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// One row of counts for the athlete's event limit. entries includes the combined events, so the
// number of other events is entries minus combined, as in 2 entries with 1 combined leaving 1. A
// roundID of 0 is an ordinary entry; the rows with 12 stand for a sub-event of a combined event.
struct AthleteLimitCase {
    const char *name;
    bool outside;
    int limit, combinedExtra, entries, combined, roundID;
    const char *question; // "" for none
};

class AthleteEventLimitTest : public testing::TestWithParam<AthleteLimitCase> {};

// Runs each row through athleteEventLimitQuestion and compares the whole message, blank lines
// included, so a change of wording must be made in the table too.
TEST_P(AthleteEventLimitTest, AsksOnlyPastTheLimit)
{
    const AthleteLimitCase &c = GetParam();
    const std::optional<QString> q =
        athleteEventLimitQuestion(c.outside, c.limit, c.combinedExtra, AthleteEventCounts{c.entries, c.combined}, c.roundID);
    // No question is a null optional, which value_or turns into the empty string the table uses. A
    // question that held an empty text would therefore also pass as none.
    EXPECT_EQ(q.value_or(QString()), QString::fromUtf8(c.question));
}

// Without a combined event the question comes as soon as entries reach the limit: 2 of 2 asks, 2
// of 3 does not. With a combined event the other events are held against combinedExtra instead: 2
// - 1 = 1 asks at a room of 1 but not at 2. In a sub-event round the room may be filled and must
// be exceeded: 1 other event with a room of 1 passes, while 3 - 1 = 2 asks.
const AthleteLimitCase kAthleteLimitCases[] = {
    {"UnderTheLimit", false, 3, 0, 2, 0, 0, ""},
    {"AtTheLimit", false, 2, 0, 2, 0, 0,
     "规定：运动员最多报 2 个项目（不含可兼报项目）\r\n\r\n该运动员已报 2 个项目（不含可兼报项目）\r\n\r\n是否强制继续操作？"},
    {"OutsideTheLimits", true, 2, 0, 5, 0, 0, ""},
    {"NoEntries", false, 2, 0, 0, 0, 0, ""},
    {"CombinedAndNothingElseAllowed", false, 0, 0, 1, 1, 0,
     "规定：参加全能时，不能兼报其它项目（不含可兼报项目）\r\n\r\n运动员已报：全能项目（不含可兼报项目）\r\n\r\n\r\n\r\n是否强制继续操作？"},
    {"CombinedWithRoomForOne", false, 0, 1, 2, 1, 0,
     "规定：参加全能时，最多可报 1 个非全能项目（不含可兼报项目）\r\n\r\n运动员已报：全能项目（不含可兼报项目）\r\n\r\n"
     "运动员已报：1 个非全能项目（不含可兼报项目）\r\n\r\n\r\n\r\n是否强制继续操作？"},
    {"CombinedWithRoomForTwo", false, 0, 2, 2, 1, 0, ""},
    {"SubEventWithinItsRoom", false, 0, 1, 2, 1, 12, ""},
    {"SubEventPastItsRoom", false, 0, 1, 3, 1, 12,
     "规定：参加全能时，最多可报 1 个非全能项目（不含可兼报项目）\r\n\r\n运动员已报：全能项目（不含可兼报项目）\r\n\r\n"
     "运动员已报：2 个非全能项目（不含可兼报项目）\r\n\r\n\r\n\r\n是否强制继续操作？"},
};
// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits without blanks.
INSTANTIATE_TEST_SUITE_P(Cases, AthleteEventLimitTest, testing::ValuesIn(kAthleteLimitCases),
                         [](const testing::TestParamInfo<AthleteLimitCase> &info) { return std::string(info.param.name); });

// The three numbers of the limit string are the total, the men's and the women's limit, and 0 sets
// no limit. The last argument holds the unit's entries in the event, first the total and then
// those of the sex being entered.
TEST(LateEntryLimits, TheEventLimitsOfAMixedRoundWarnTheSexAtItsLimit)
{
    // A total of 0 must not be read as "none allowed": three entries against it give no part, and
    // the one part expected below comes from the women's 2 of 2.
    const PanelEventLimits mixed = readPanelEventLimits(QStringLiteral("0,2,2"));
    // One man and two women of the unit entered.
    EXPECT_EQ(eventTeamLimitParts(mixed, QStringLiteral("混"), QStringLiteral("女"), 0, {3, 2}),
              (QStringList{QStringLiteral("规定：该项目限报 2 名 女 运动员（不含测验）\r\n该项目已报 2 名 女 运动员（不含测验）")}));
    // The same unit seen for a man: 1 man of 2 leaves room, and the total of 3 is still without a
    // limit.
    EXPECT_TRUE(eventTeamLimitParts(mixed, QStringLiteral("混"), QStringLiteral("男"), 0, {3, 1}).isEmpty());
    // The total and the sex together.
    const QStringList both = eventTeamLimitParts(readPanelEventLimits(QStringLiteral("3,2,2")), QStringLiteral("混"),
                                                 QStringLiteral("男"), 0, {3, 2});
    // Three of 3 in total and 2 of 2 men are both reached, so there are two parts, the total's
    // first. The order matters because the question joins them as they stand.
    ASSERT_EQ(both.size(), 2);
    EXPECT_TRUE(both.at(0).startsWith(QStringLiteral("规定：该项目限报 3 名运动员")));
    // The question is the parts with a blank line between them, followed by one closing line that
    // asks whether to go on. The parts themselves carry no question.
    EXPECT_EQ(eventTeamLimitQuestion(both), both.join(QStringLiteral("\r\n\r\n")) + QStringLiteral("\r\n\r\n是否强制继续操作？"));
}

// The fourth argument is the limit that comes from the group. It is a fallback: it serves when the
// event has no limits of its own and the round is for one sex.
TEST(LateEntryLimits, TheGroupLimitHoldsForASingleSexRoundWithoutEventLimits)
{
    // Empty event limits let the group's 2 apply, and 2 entries reach it. With 1 entry, as in the
    // next check, nothing is said.
    EXPECT_EQ(eventTeamLimitParts({}, QStringLiteral("男"), QStringLiteral("男"), 2, {2, 2}),
              (QStringList{QStringLiteral("规定：该项目限报 2 名  运动员（不含测验）\r\n该项目已报 2 名 男 运动员（不含测验）")}));
    EXPECT_TRUE(eventTeamLimitParts({}, QStringLiteral("男"), QStringLiteral("男"), 2, {1, 1}).isEmpty());
    EXPECT_TRUE(eventTeamLimitParts({}, QStringLiteral("混"), QStringLiteral("男"), 2, {5, 5}).isEmpty())
        << "a mixed round without event limits is not checked";
    // The string leaves the total empty and sets 3 men. Four entries are past both that 3 and the
    // group's 2, yet no part comes: having any event limit switches the group's off, and a sex
    // limit needs a mixed round.
    EXPECT_TRUE(eventTeamLimitParts(readPanelEventLimits(QStringLiteral(",3")), QStringLiteral("男"), QStringLiteral("男"), 2,
                                    {4, 4})
                    .isEmpty())
        << "eaLRS sets a limit: the group's does not hold, and the men's part only for mixed rounds";
}

// Checks a sub-group against its own limits and its main group's total. LRS limits men and women
// together and LRS0 the men, with 0 meaning no limit. The last count belongs to the main group's
// total.
TEST(LateEntryLimits, MemberLimitsOfTheSubGroupAndTheMainGroup)
{
    PanelGroup main;
    main.gID = 1;
    main.gName = QStringLiteral("甲组");
    main.LRS = 6;
    main.LRS0 = 3;
    PanelGroup sub;
    sub.gID = 2;
    sub.gName = QStringLiteral("甲组A");
    sub.LRS = 2;
    sub.LRS0 = 0;
    const QString six = QStringLiteral("      ");
    // The sub-group has 2 of 2 and the main group 6 of 6, so both speak, the sub-group first. The
    // main group's men's limit of 3 gives no part here, since the men's limit is taken from the
    // group the athlete joins.
    EXPECT_EQ(teamMemberLimitParts(sub, main, QStringLiteral("男"), {2, 2, 6}),
              (QStringList{QStringLiteral("规定：甲组A 限报 2 名男女队员\r\n") + six + QStringLiteral("甲组A 已报 2 名男女队员"),
                           QStringLiteral("规定：甲组 限报 6 名男女队员\r\n") + six + QStringLiteral("甲组 已报 6 名男女队员")}));
    // A group without sub-groups is passed as both arguments. Its 3 men reach LRS0, while 4
    // members in total stay under LRS = 6, which leaves the men's part alone.
    EXPECT_EQ(teamMemberLimitParts(main, main, QStringLiteral("男"), {3, 3, 4}),
              (QStringList{QStringLiteral("规定：甲组 限报 3 名 男 队员\r\n") + six + QStringLiteral("甲组 已报 3 名 男 队员")}));
    EXPECT_TRUE(teamMemberLimitParts(main, main, QStringLiteral("女"), {3, 3, 4}).isEmpty()) << "no women's limit";
    // The caller's closing question comes last, after the note that test members are not in the
    // numbers. The check looks at the end of the text and leaves the parts before it open.
    EXPECT_TRUE(teamMemberLimitQuestion({QStringLiteral("x")}, QStringLiteral("只能报测验队员，是否继续报测验队员？"))
                    .endsWith(QStringLiteral("注：以上数字均不包括测验队员！\r\n\r\n\r\n只能报测验队员，是否继续报测验队员？")));
}

// 甲组 with units 一中 (1001) and 二中 (1002); the men's 100 m with a first round (heat 1:
// athletes 11 and 21) and a semi-final (heat 1: athlete 11); athlete 12 of 一中 not entered,
// athlete 13 entered but not in the semi-final.
class LateEntryTest : public testing::Test {
protected:
    // Builds the meet from the outside in: group, units, event, rounds, athletes, entries and
    // start lists. Each test gets a fresh copy, so the counts checked later always start from the
    // numbers set here.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("二中"));
        e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e100);
        meet.addRound(1, e100, 0, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, e100, 4, 1, 0, QStringLiteral("Y"));
        for (const qint64 id : {11, 12, 13})
            meet.addAthlete(id, 1001, QStringLiteral("一中%1").arg(id));
        meet.addAthlete(21, 1002, QStringLiteral("二中人"));
        for (const qint64 id : {11, 13, 21})
            meet.addEntry(id, 1, e100);
        // The stored counts are written by hand to match the rows: three entries (11, 13, 21), two
        // starters in the first round and one in the semi-final. The tests then look for a step of
        // one from these numbers. The first UPDATE has no WHERE, which works because the meet has
        // a single event at this point.
        meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = 3"), QStringLiteral("UPDATE tb_ER SET athN = 2 WHERE roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET athN = 1 WHERE roundID = 4")});
        place(0, 11, 1, 1);
        place(0, 21, 1, 2);
        place(4, 11, 1, 1);
    }
    // Writes a start-list row straight into tb_Result, past the code under test. It changes
    // neither athN nor the entries, so whoever calls it must set the counts to match.
    void place(int roundID, qint64 athID, int heat, int lane)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, %2, %3, %4, %5)")
                       .arg(e100).arg(roundID).arg(heat).arg(lane).arg(athID)});
    }
    // Describes a man placed in a heat and lane of the 100 m. A replaced of 0 means the place is
    // free; otherwise it is the athlete who gives way. The relay fields keep their defaults, so
    // relay tests build their own LateEntry.
    LateEntry entry(int roundID, qint64 candidate, int heat, int lane, qint64 replaced = 0)
    {
        LateEntry e;
        e.round = RoundKey{1, e100, roundID};
        e.candidate = candidate;
        e.sex = QStringLiteral("男");
        e.heat = heat;
        e.position = lane;
        e.replaced = replaced;
        return e;
    }
    // Both readers name no event, so they suit tests where the 100 m is the only one. Tests that
    // add events must ask with an eventID.
    QVariant csRS() { return meet.value(QStringLiteral("SELECT csRS FROM tb_Event")); }
    QVariant athN(int roundID) { return meet.value(QStringLiteral("SELECT athN FROM tb_ER WHERE roundID = %1").arg(roundID)); }

    FixtureMeet meet;
    int e100 = 0;
    // The next free id for a relay placeholder. Such ids are negative and count downwards, which
    // keeps them apart from the positive ids of real athletes.
    qint64 nextTmp = -1;
};

// Placing someone in a first round also enters him: the entry row appears, the event's count goes
// from 3 to 4 and the round's from 2 to 3. The returned id is the candidate's own.
TEST_F(LateEntryTest, ALateEntrantInAFirstRoundIsEnteredAndCounted)
{
    QString error;
    ASSERT_EQ(placeLateEntry(meet.da(), entry(0, 12, 1, 5), {}, nextTmp, &error), std::optional<qint64>(12))
        << error.toStdString();
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 12")), 1);
    EXPECT_EQ(csRS().toInt(), 4);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, LO, mpos FROM tb_Result WHERE athID = 12")),
              QStringList{QStringLiteral("1|5|400000")});
    EXPECT_EQ(athN(0).toInt(), 3);
}

// Athlete 13 already has an entry, so the entry rows and the event's count stay at 3. The
// semi-final's own count still rises from 1 to 2.
TEST_F(LateEntryTest, AnEntrantInASemiFinalChangesOnlyTheStartList)
{
    ASSERT_TRUE(placeLateEntry(meet.da(), entry(4, 13, 1, 2), {}, nextTmp));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign")), 3);
    EXPECT_EQ(csRS().toInt(), 3);
    EXPECT_EQ(athN(4).toInt(), 2);
    // Someone not entered at all is not entered by a later round either.
    ASSERT_TRUE(placeLateEntry(meet.da(), entry(4, 12, 1, 3), {}, nextTmp));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 12")), 0);
}

// In a first round the replacement swaps the entry as well as the lane. One entry goes and one
// comes, so 3 - 1 + 1 leaves the event's count at 3, and the round still has two starters.
TEST_F(LateEntryTest, AReplacementTakesTheEntrantsPlaceAndCountsStay)
{
    ASSERT_TRUE(placeLateEntry(meet.da(), entry(0, 12, 1, 2, 21), {}, nextTmp));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, LO FROM tb_Result WHERE roundID = 0 AND sgID = 1 ORDER BY LO")),
              (QStringList{QStringLiteral("11|1"), QStringLiteral("12|2")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 21")), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 12")), 1);
    EXPECT_EQ(csRS().toInt(), 3);
    EXPECT_EQ(athN(0).toInt(), 2);
}

// Athlete 11 stands in lane 1 and asks for lane 2. Letting him in would list him twice in the
// round, so the call fails with a message, and 21 must still be there afterwards.
TEST_F(LateEntryTest, AReplacementBySomeoneAlreadyInTheRoundIsRefused)
{
    QString error;
    EXPECT_FALSE(placeLateEntry(meet.da(), entry(0, 11, 1, 2, 21), {}, nextTmp, &error));
    EXPECT_EQ(error, QStringLiteral("该运动员(队)已在本赛次中，不能再安排或替换参赛！"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("roundID = 0 AND athID = 21")), 1);
    EXPECT_FALSE(placeLateEntry(meet.da(), entry(9, 12, 1, 2), {}, nextTmp)) << "a combined total round";
}

TEST_F(LateEntryTest, AFailedBatchLeavesTheMeetAsItWas)
{
    // The trigger makes the start-list insert fail. In SQLite, ABORT undoes the failing statement
    // but not the earlier ones of the same transaction, so an unchanged tb_Sign and csRS show that
    // placeLateEntry rolls the batch back itself.
    meet.exec({QStringLiteral("CREATE TRIGGER late_fail BEFORE INSERT ON tb_Result BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    QString error;
    EXPECT_FALSE(placeLateEntry(meet.da(), entry(0, 12, 1, 5), {}, nextTmp, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("操作不成功！")));
    // The database's own message must reach the user behind the general line, since it is the part
    // that tells why the batch failed.
    EXPECT_TRUE(error.contains(QStringLiteral("injected")));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 12")), 0);
    EXPECT_EQ(csRS().toInt(), 3);
}

// A relay team has no athlete of its own to put in a lane, so the entry carries the unit, sex and
// letter instead of a candidate. A placeholder row in tb_Ath stands for the team in entries and
// start lists.
TEST_F(LateEntryTest, ARelayTeamPlacedForTheFirstTimeGetsAPlaceholder)
{
    const int relay = meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4X100米"));
    meet.addGroupEvent(1, relay);
    meet.addRound(1, relay, 0, 1, 0, QStringLiteral("Y"));
    LateEntry e;
    e.round = RoundKey{1, relay, 0};
    e.teamEvent = true;
    e.tID = 1002;
    e.letter = QStringLiteral("B队");
    e.sex = QStringLiteral("男");
    e.heat = 1;
    e.position = 4;
    nextTmp = -7;
    QString error;
    ASSERT_EQ(placeLateEntry(meet.da(), e, {}, nextTmp, &error), std::optional<qint64>(-7)) << error.toStdString();
    // The id -7 was used, so the counter must move on to -8. A second new team would otherwise get
    // the same key.
    EXPECT_EQ(nextTmp, -8);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, sex, eTeam FROM tb_Ath WHERE athID = -7")),
              QStringList{QStringLiteral("1002|男|B队")});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eTeam FROM tb_Sign WHERE athID = -7")), QStringList{QStringLiteral("B队")});
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = -7 AND sgID = 1 AND LO = 4")), 1);
    // A placeholder that exists is taken.
    PlaceholderAthlete held{-3, 1001, QStringLiteral("男"), QString(), QStringLiteral("A队")};
    // The held list and the table must agree: the list lets the call find the team's id, and this
    // row is what that id refers to.
    meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-3, 1001, '', '男', 'A队')")});
    e.tID = 1001;
    e.letter = QStringLiteral("A队");
    e.position = 5;
    ASSERT_EQ(placeLateEntry(meet.da(), e, {held}, nextTmp), std::optional<qint64>(-3));
    // The match on unit, sex and letter gave -3, so no id was spent and the counter stays where it
    // was.
    EXPECT_EQ(nextTmp, -8);
}

// The reverse of a late entry in a first round: entry and start-list row go together, and both
// counts drop by one, from 3 to 2 and from 2 to 1.
TEST_F(LateEntryTest, WithdrawingFromAFirstRoundUncountsTheEntry)
{
    ASSERT_TRUE(withdrawLateEntry(meet.da(), RoundKey{1, e100, 0}, 21, QStringLiteral("男")));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 21")), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = 21")), 0);
    EXPECT_EQ(csRS().toInt(), 2);
    EXPECT_EQ(athN(0).toInt(), 1);
}

TEST_F(LateEntryTest, WithdrawingFromASubEventLeavesTheWholeCombinedEvent)
{
    // The men's combined event 414 of 甲组 with three sub-event rounds (round 14 of events
    // 1101, 1102, 1151) and a women's round 14 beside them.
    const int combined = meet.addCatalogueEvent(414, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
    meet.addGroupEvent(1, combined);
    const int e102 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("200米"));
    const int e151 = meet.addCatalogueEvent(151, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
    const int w201 = meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
    for (const int ev : {e102, e151, w201})
        meet.addGroupEvent(1, ev);
    for (const int ev : {e100, e102, e151, w201})
        meet.exec({QStringLiteral("INSERT INTO tb_ER (gID, eventID, roundID, gN, athN, isFZ) VALUES (1, %1, 14, 1, 2, 'Y')").arg(ev)});
    // The entry stands on the combined event alone. The sub-events know the athlete by their start
    // lists, which are filled just below.
    meet.addEntry(12, 1, combined);
    meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = 2 WHERE eventID = %1").arg(combined)});
    for (const int ev : {e100, e102, e151})
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 14, 1, 1, 12)").arg(ev)});
    // Pins the id the fixture gives to catalogue number 414. The withdrawal is told just the long
    // jump and round 14, and has to find this event from them.
    ASSERT_EQ(combined, 1414);
    // Leaving the long jump takes him out of the 100 m and 200 m too. Each men's round falls from
    // 2 to 1 starters, and the entry and count of the combined event follow. The women's round
    // shares the number 14 but keeps its 2.
    ASSERT_TRUE(withdrawLateEntry(meet.da(), RoundKey{1, e151, 14}, 12, QStringLiteral("男")));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = 12 AND roundID = 14")), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 12")), 0);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT csRS FROM tb_Event WHERE eventID = %1").arg(combined)).toInt(), 1);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, athN FROM tb_ER WHERE roundID = 14 ORDER BY eventID")),
              (QStringList{QStringLiteral("%1|1").arg(e100), QStringLiteral("%1|1").arg(e102), QStringLiteral("%1|1").arg(e151),
                           QStringLiteral("%1|2").arg(w201)}));
}

TEST_F(LateEntryTest, DeletingAnAthleteUncountsItsEntriesWhereItIsCounted)
{
    // 11 stands in the first round and the semi-final; the combined event 414 (sub-event round
    // 14 of the 100 m) and a relay's leg order name him too.
    const int combined = meet.addCatalogueEvent(414, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
    meet.addGroupEvent(1, combined);
    const int w201 = meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
    meet.addGroupEvent(1, w201);
    for (const int ev : {e100, w201})
        meet.exec({QStringLiteral("INSERT INTO tb_ER (gID, eventID, roundID, gN, athN, isFZ) VALUES (1, %1, 14, 1, 2, 'Y')").arg(ev)});
    meet.addEntry(11, 1, combined);
    meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = 2 WHERE eventID = %1").arg(combined)});
    // Gives him a start-list row in the sub-event round, whose count was already set to 2 above.
    place(14, 11, 1, 1);
    const int relay = meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4X100米"));
    meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 131")});
    meet.addGroupEvent(1, relay);
    meet.addRound(1, relay, 0, 1);
    meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-3, 1001, '', '男', '')"),
               QStringLiteral("UPDATE tb_Event SET csRS = 1 WHERE eventID = %1").arg(relay),
               QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES (1, %1, 0, 1001, 11, 1, -3)")
                   .arg(relay)});
    meet.addEntry(-3, 1, relay);

    const std::optional<AthleteDeleteCounts> counts = countAthleteForDelete(meet.da(), 11);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->finished, 0);
    // The two entries are the 100 m and the combined event. Running a leg of the relay is no entry
    // of his own, because the relay is entered under -3.
    EXPECT_EQ(counts->entries, 2);
    EXPECT_EQ(athleteDeleteQuestion(2), QStringLiteral("该运动员已报名参赛 2 个项目\r\n\r\n是否确实需要删除该运动员？\r\n\r\n"
                                                       "删除操作是不可逆的，请谨慎选择！"));
    QString error;
    MsgBoxHook boxes;
    // The answer has to be queued before the call, since deletePanelAthlete asks the question
    // itself and waits for a reply.
    boxes.answer(MsgYes);
    ASSERT_TRUE(deletePanelAthlete(meet.da(), 11, &error)) << error.toStdString();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, athleteDeleteQuestion(2));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 11")), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 11")), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = 11")), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_BC"), QStringLiteral("athID = 11")), 0);
    // The rows come in the order 100 m, relay, combined event. The first falls from 3 to 2 and the
    // last from 2 to 1. The relay keeps 1: it loses a runner from its leg order, not its entry.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, csRS FROM tb_Event WHERE eventID <> %1 ORDER BY eventID").arg(w201)),
              (QStringList{QStringLiteral("%1|2").arg(e100), QStringLiteral("%1|1").arg(relay), QStringLiteral("%1|1").arg(combined)}))
        << "a relay's count stays";
    // The semi-final counted him too: its start list lost him as well.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, roundID, athN FROM tb_ER WHERE eventID IN (%1, %2) ORDER BY eventID, roundID")
                            .arg(e100)
                            .arg(w201)),
              (QStringList{QStringLiteral("%1|0|1").arg(e100), QStringLiteral("%1|4|0").arg(e100), QStringLiteral("%1|14|1").arg(e100),
                           QStringLiteral("%1|14|2").arg(w201)}));
}

// What a first round counts depends on whether it has a start list. Once grouped it counts the
// athletes placed in heats, before that the entries, and a deletion must lower the number on the
// same basis.
TEST_F(LateEntryTest, AnEnteredAthleteOutsideAGroupedFirstRoundLeavesItsCountAlone)
{
    // 13 is entered but stands in no start list: the grouped first round does not count him.
    MsgBoxHook boxes;
    // One answer for each of the two deletions below.
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    ASSERT_TRUE(deletePanelAthlete(meet.da(), 13));
    // The entry goes, so the event's count falls from 3 to 2, while the round keeps the 2 it has
    // for athletes 11 and 21.
    EXPECT_EQ(csRS().toInt(), 2);
    EXPECT_EQ(athN(0).toInt(), 2);
    // An ungrouped first round counts the entries.
    meet.exec({QStringLiteral("DELETE FROM tb_Result"), QStringLiteral("UPDATE tb_ER SET athN = 2 WHERE roundID = 0")});
    // With the start lists emptied, the 2 stands for the entries of 11 and 21. Deleting 21 removes
    // one of them, although he is in no heat any more.
    ASSERT_TRUE(deletePanelAthlete(meet.da(), 21));
    EXPECT_EQ(athN(0).toInt(), 1);
}

TEST_F(LateEntryTest, AnAthleteInAFinishedHeatIsCountedForTheRefusal)
{
    meet.addHeat(1, e100, 4, 1);
    // Marks each heat row as finished, so the semi-final's heat is the one added for this test.
    // Athlete 11 stands in it and 21 does not.
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ'")});
    const std::optional<AthleteDeleteCounts> counts = countAthleteForDelete(meet.da(), 11);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->finished, 1);
    EXPECT_EQ(athleteFinishedRefusal(1), QStringLiteral("该运动员有 1 个项目/赛次完成比赛\r\n\r\n不能删除该运动员了！"));
    EXPECT_EQ(countAthleteForDelete(meet.da(), 21)->finished, 0) << "heat 1 of the first round is not finished";
}

// Setting or clearing a mark changes a team's letter, and the letter belongs to a placeholder. The
// change therefore hands the team's entry, start-list rows and leg orders from one placeholder id
// to another, in both rounds, while lanes and qualifying marks stay.
TEST_F(LateEntryTest, ARelayTestMarkMovesTheTeamsRowsOfEveryRoundOfTheEvent)
{
    const int relay = meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4X100米"));
    meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 131")});
    meet.addGroupEvent(1, relay);
    meet.addRound(1, relay, 0, 1);
    meet.addRound(1, relay, 6, 1);
    meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-3, 1001, '', '男', 'A队')"),
               QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-5, 1002, '', '男', 'A队')")});
    // Gives both teams the same set of rows in the heat, lanes 3 and 5 with one leg each. The
    // second team is there to show that the move goes by holder and not by event.
    for (const qint64 id : {-3, -5}) {
        meet.addEntry(id, 1, relay);
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 0, 1, %2, %3)")
                       .arg(relay)
                       .arg(id == -3 ? 3 : 5)
                       .arg(id),
                   QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES (1, %1, 0, %2, %3, 1, %4)")
                       .arg(relay)
                       .arg(id == -3 ? 1001 : 1002)
                       .arg(id == -3 ? 11 : 21)
                       .arg(id)});
    }
    // Both teams ran the heat and stand in the final, with a leg order there: the mark set from
    // the heat moves the team in the final too (the other team's rows stay where they are).
    for (const qint64 id : {-3, -5})
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, isQq) VALUES (1, %1, 6, 1, %2, %3, '')")
                       .arg(relay)
                       .arg(id == -3 ? 4 : 6)
                       .arg(id),
                   QStringLiteral("UPDATE tb_Result SET isQq = 'Q' WHERE roundID = 0 AND athID = %1").arg(id)});
    meet.exec({QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES (1, %1, 6, 1001, 12, 1, -3)")
                   .arg(relay)});
    QList<PlaceholderAthlete> placeholders{{-3, 1001, QStringLiteral("男"), QString(), QStringLiteral("A队")},
                                           {-5, 1002, QStringLiteral("男"), QString(), QStringLiteral("A队")}};
    // The change names the team's present holder, -3, and the letter it should have. No
    // placeholder of the unit has the marked letter yet, so a new one must be made.
    RelayMarkChange change{RoundKey{1, relay, 0}, -3, 1001, QStringLiteral("男"), QStringLiteral("A队◆")};
    nextTmp = -6;
    QString error;
    ASSERT_EQ(moveRelayToLetter(meet.da(), change, placeholders, nextTmp, &error), std::optional<qint64>(-6)) << error.toStdString();
    EXPECT_EQ(nextTmp, -7);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, sex, eTeam FROM tb_Ath WHERE athID = -6")),
              QStringList{QStringLiteral("1001|男|A队◆")});
    // The negative ids sort with -6 first. The moved entry takes the new letter; the other team's
    // stays empty, as the fixture wrote it.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, eTeam FROM tb_Sign WHERE eventID = %1 ORDER BY athID").arg(relay)),
              (QStringList{QStringLiteral("-6|A队◆"), QStringLiteral("-5|")}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID, athID, LO, isQq FROM tb_Result WHERE eventID = %1 ORDER BY roundID, LO")
                            .arg(relay)),
              (QStringList{QStringLiteral("0|-6|3|Q"), QStringLiteral("0|-5|5|Q"), QStringLiteral("6|-6|4|"),
                           QStringLiteral("6|-5|6|")}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID, athID, TathID FROM tb_BC ORDER BY roundID, athID")),
              (QStringList{QStringLiteral("0|11|-6"), QStringLiteral("0|21|-5"), QStringLiteral("6|12|-6")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = -3")), 0) << "no round keeps the team's old holder";
    // The new placeholder is added to the caller's list, so the next call can find it without
    // reading the table again.
    ASSERT_EQ(placeholders.size(), 3);

    // Unmarked again: the placeholder of the plain letter takes the team back, nothing created.
    change.holder = -6;
    change.newLetter = QStringLiteral("A队");
    ASSERT_EQ(moveRelayToLetter(meet.da(), change, placeholders, nextTmp), std::optional<qint64>(-3));
    EXPECT_EQ(nextTmp, -7);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID, LO FROM tb_Result WHERE athID = -3 ORDER BY roundID")),
              (QStringList{QStringLiteral("0|3"), QStringLiteral("6|4")}));
    // Both leg orders, the heat's and the final's, point back to the old placeholder.
    EXPECT_EQ(meet.count(QStringLiteral("tb_BC"), QStringLiteral("TathID = -3")), 2);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = -6")), 0);
}

// The id counter and the placeholder list live in memory, where a rollback does not reach. They
// may change only after the batch has gone through, or the list would name an id that has no row
// in tb_Ath.
TEST_F(LateEntryTest, AFailedMarkBatchCreatesNoPlaceholder)
{
    const int relay = meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4X100米"));
    meet.addGroupEvent(1, relay);
    meet.addRound(1, relay, 0, 1);
    // The trigger strikes when the entry is handed to the new placeholder, so the failure comes
    // from the move itself and not from the input.
    meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-3, 1001, '', '男', 'A队')"),
               QStringLiteral("CREATE TRIGGER mark_fail BEFORE UPDATE ON tb_Sign BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    meet.addEntry(-3, 1, relay);
    QList<PlaceholderAthlete> placeholders{{-3, 1001, QStringLiteral("男"), QString(), QStringLiteral("A队")}};
    nextTmp = -6;
    QString error;
    EXPECT_FALSE(moveRelayToLetter(meet.da(), {RoundKey{1, relay, 0}, -3, 1001, QStringLiteral("男"), QStringLiteral("A队★")},
                                   placeholders, nextTmp, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("操作不成功！")));
    EXPECT_EQ(nextTmp, -6);
    EXPECT_EQ(placeholders.size(), 1);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = -6")), 0);
}

// A number of 0 stands for both an empty field and a refused one, so refused is needed to tell
// them apart.
struct PanelNumberCase {
    const char *name;
    const char *typed;
    bool bibNumbers;
    qint64 number;      // 0: refused (or empty)
    bool refused;
};
class PanelNumberTest : public testing::TestWithParam<PanelNumberCase> {};

TEST_P(PanelNumberTest, OnlyAWholeNumberAThatFitsIsTaken)
{
    const PanelNumberCase &c = GetParam();
    // Starts with an old text so that the test notices a call that leaves it in place. A number
    // that is taken, and an empty field, must both clear it.
    QString refusal = QStringLiteral("stale");
    const std::optional<qint64> n = panelNumberFromText(QString::fromUtf8(c.typed), c.bibNumbers, &refusal);
    EXPECT_EQ(n.value_or(0), c.number);
    EXPECT_EQ(!refusal.isEmpty(), c.refused) << refusal.toStdString();
}

// Blanks go even from inside the number, so " 0 23 " becomes 023 and then 23. With bib numbers the
// highest is 999999, and one more is refused; without them the same 1000000 is taken. Zero is
// refused, while an empty field is no number and no error.
const PanelNumberCase kPanelNumberCases[] = {
    {"Plain", "23", true, 23, false},
    {"BlanksAndLeadingZeros", " 0 23 ", true, 23, false},
    {"Zero", "0", true, 0, true},
    {"AMillionWithBibNumbers", "1000000", true, 0, true},
    {"TheLastBibNumber", "999999", true, 999999, false},
    {"AMillionWithoutBibNumbers", "1000000", false, 1000000, false},
    {"PastedLetters", "12a", true, 0, true},
    {"Negative", "-5", true, 0, true},
    {"Empty", "  ", true, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, PanelNumberTest, testing::ValuesIn(kPanelNumberCases),
                         [](const testing::TestParamInfo<PanelNumberCase> &info) { return std::string(info.param.name); });

// The two flags tell which mark the row carries, first ◆ and then ★. The name is stripped of
// blanks and line ends before a mark or spacing is added.
TEST(PanelNameTest, BlanksGoMarksFollowTheRowAndTwoCharactersAreSpaced)
{
    // All blanks are removed first, then two are put between the characters of a two-character
    // name, so the typed spacing has no effect.
    EXPECT_EQ(panelNameFromText(QStringLiteral(" 张 三 "), false, false), QStringLiteral("张  三"));
    // A marked name of two characters is not spaced out: the mark follows it directly.
    EXPECT_EQ(panelNameFromText(QStringLiteral("张三\r\n"), true, false), QStringLiteral("张三◆"));
    EXPECT_EQ(panelNameFromText(QStringLiteral("李小明"), false, true), QStringLiteral("李小明★"));
    // A mark that is already typed is not added a second time, so text taken from the panel can be
    // passed in again unchanged.
    EXPECT_EQ(panelNameFromText(QStringLiteral("李小明★"), false, true), QStringLiteral("李小明★"));
    EXPECT_EQ(panelNameFromText(QStringLiteral("王五◆"), true, true), QStringLiteral("王五◆")) << "the test mark wins";
    EXPECT_EQ(panelNameFromText(QStringLiteral(" \r\n "), true, false), QString()) << "no name takes no mark";
}

} // namespace
