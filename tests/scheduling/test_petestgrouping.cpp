// PE-test grouping without a window: the heat sizes of a test part and of the team order, the
// parts of a test event given the same heats (by bib, or in one shared random order), parts of
// two heat counts, heat counts that cannot be used, a part that has run refusing the grouping,
// the grouping in team order that touches only its own round, and the options row FZ/TK.
#include "scheduling/petestgrouping.h"

#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// ---- heat sizes ----

struct PeSizeCase {
    // Becomes the suffix of the generated test's name, so gtest needs it unique and made of
    // letters and digits only.
    const char *name;
    int candidates;
    int heats;
    // The expected lists follow one rule: each heat but the last two takes the rounded-up average,
    // and the last two share what remains, the larger half first. 22 in 4 gives 6 and 6, then the
    // remaining 10 as 5 and 5. An empty list means that no split exists, which is the answer for a
    // heat count of zero or less and for a negative remainder.
    QList<int> testPart;
    // Here heats are filled to the rounded-up average until the candidates run out: 22 in 4 gives
    // 6, 6, 6 and the last 4. The remainder cannot go negative, so 10 in 9 is still a valid split,
    // with five heats of 2 followed by four empty ones, where the other rule gives an empty list.
    QList<int> teamOrder;
};

class PeHeatSizes : public testing::TestWithParam<PeSizeCase> {};

TEST_P(PeHeatSizes, SplitTheCandidates)
{
    const PeSizeCase &c = GetParam();
    EXPECT_EQ(testPartHeatSizes(c.candidates, c.heats), c.testPart);
    EXPECT_EQ(teamOrderHeatSizes(c.candidates, c.heats), c.teamOrder);
}

// The rows where the two lists differ, 22 in 4, 10 in 3 and 10 in 9, are the ones that tell the
// two rules apart. A change that makes both functions share one formula fails there and passes the
// other rows.
const PeSizeCase kPeSizeCases[] = {
    {"TwentyThreeInFour", 23, 4, {6, 6, 6, 5}, {6, 6, 6, 5}},
    {"TwentyTwoInFour", 22, 4, {6, 6, 5, 5}, {6, 6, 6, 4}},
    {"TenInThree", 10, 3, {4, 3, 3}, {4, 4, 2}},
    {"OneHeat", 7, 1, {7}, {7}},
    {"TwoHeatsShareAll", 23, 2, {12, 11}, {12, 11}},
    {"MoreHeatsThanCandidates", 2, 3, {1, 1, 0}, {1, 1, 0}},
    // Seven heats of ⌈10/9⌉ = 2 would take 14 of the 10: the rest is negative.
    {"NegativeRest", 10, 9, {}, {2, 2, 2, 2, 2, 0, 0, 0, 0}},
    {"NoHeat", 10, 0, {}, {}},
    {"NegativeHeatCount", 10, -1, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PeHeatSizes, testing::ValuesIn(kPeSizeCases),
                         [](const testing::TestParamInfo<PeSizeCase> &info) { return std::string(info.param.name); });

// ---- the parts of a test event ----

// Group 甲组 with one unit; the men's test event 1412 ("体考") with three parts: 100 m and long
// jump of 4 heats, 1000 m of 2 heats. The individual 100 m also runs its own first round.
class PeTestParts : public testing::Test {
protected:
    // A failed assertion here keeps gtest from running the test body, so no test works on a meet
    // that did not open.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        team = meet.addTeam(1, 1, QStringLiteral("一中"));
        test = meet.addCatalogueEvent(412, QStringLiteral("男子"), QStringLiteral("体考"), QStringLiteral("全能"));
        run = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        jump = meet.addCatalogueEvent(151, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        km = meet.addCatalogueEvent(105, QStringLiteral("男子"), QStringLiteral("1000米"));
        for (const int e : {test, run, jump, km})
            meet.addGroupEvent(1, e);
        // The three rounds numbered 12 are the parts of the test event. They belong to the events
        // 100 m, long jump and 1000 m, and the fourth argument is the heat count that the tests
        // later change as gN.
        meet.addRound(1, run, 12, 4, 0, QStringLiteral("Y"));
        meet.addRound(1, jump, 12, 4, 0, QStringLiteral("Y"));
        meet.addRound(1, km, 12, 2, 0, QStringLiteral("Y"));
        // Round 0 is the individual event's own first round. It shares its eventID with the 100 m
        // part, so only the round number keeps the two apart.
        meet.addRound(1, run, 0, 1);
    }
    // Enters the candidates for the test event only, never for the single parts, so a part can get
    // its athletes only through the test event. Bibs run from 101 up; a test calls this once,
    // before it groups.
    void enter(int candidates)
    {
        for (int i = 1; i <= candidates; ++i) {
            meet.addAthlete(100 + i, team, QStringLiteral("考生%1").arg(i));
            meet.addEntry(100 + i, 1, test);
        }
    }
    // "athID:heat:position" of a part, by heat and position.
    QStringList heatsOf(int eventID, int roundID = 12)
    {
        return meet.rows(QStringLiteral("SELECT athID || ':' || sgID || ':' || LO FROM tb_Result"
                                        " WHERE eventID = %1 AND roundID = %2 ORDER BY sgID, LO").arg(eventID).arg(roundID));
    }
    // Counts from the result rows, so a heat without athletes does not appear as 0 but is missing
    // from the list.
    QList<int> heatCounts(int eventID)
    {
        QList<int> counts;
        for (const QString &n : meet.rows(QStringLiteral("SELECT count(*) FROM tb_Result WHERE eventID = %1 AND roundID = 12"
                                                         " GROUP BY sgID ORDER BY sgID").arg(eventID)))
            counts << n.toInt();
        return counts;
    }

    FixtureMeet meet;
    int team = 0, test = 0, run = 0, jump = 0, km = 0;
};

struct PeCandidatesCase {
    int candidates;
    QList<int> fourHeats;
};

// Adds the parameter to the same fixture, so that the tests below can go on using PeTestParts with
// plain TEST_F.
class PeTestPartsBySize : public PeTestParts, public testing::WithParamInterface<PeCandidatesCase> {};

TEST_P(PeTestPartsBySize, EveryPartGetsTheSameHeatsInBibOrderAndEachHeatCountOnce)
{
    const PeCandidatesCase &c = GetParam();
    // Candidate 101 then gets a leftover place in heat 3 of the 100 m part. If the grouping only
    // added rows, 101 would be there twice and the heat counts below would be one too high. The
    // 11.50 sits in round 0, so it must not count as a part that has run.
    enter(c.candidates);
    // What the automatic grouping left: replaced. The individual event's own round stays.
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 12, 3, 2, 101)").arg(run),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result) VALUES (1, %1, 0, 1, 1, 101, '11.50')")
                   .arg(run)});
    QRandomGenerator random(7);
    const PeGroupingOutcome out = GroupTestParts(meet.da(), false, random);
    EXPECT_TRUE(out.boxText().isEmpty()) << out.boxText().toStdString();
    EXPECT_EQ(out.grouped.size(), 3);

    EXPECT_EQ(heatCounts(run), c.fourHeats);
    EXPECT_EQ(heatsOf(jump), heatsOf(run)) << "the same candidate in the same heat and position";
    EXPECT_EQ(heatsOf(run).first(), QStringLiteral("101:1:1"));
    // Both parameter sets have 6 in the first heat, so index 6, the seventh candidate, opens heat
    // 2 in either case.
    EXPECT_EQ(heatsOf(run).at(6), QStringLiteral("107:2:1")) << "bib order, heat after heat";
    // Two heats share everyone with the larger half first: 23 gives 12 and 11, 22 gives 11 and 11.
    const int half = (c.candidates + 1) / 2;
    EXPECT_EQ(heatCounts(km), (QList<int>{half, c.candidates - half})) << "the part of two heats";
    EXPECT_EQ(heatsOf(run, 0), QStringList{QStringLiteral("101:1:1")}) << "the individual event's round is not a part";
    // The place code is built from heat and position, so heat 2, position 4 must hold 402004 in
    // both columns. Counting the rows that break the rule covers all three parts at once.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("roundID = 12 AND (mpos <> 400000 + sgID * 1000 + LO"
                                                                     " OR pp <> mpos)")),
              0) << "place codes of the cells";
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER"), QStringLiteral("roundID = 12 AND isFZ = 'Y'")), 3);
}

INSTANTIATE_TEST_SUITE_P(Candidates, PeTestPartsBySize,
                         testing::Values(PeCandidatesCase{23, {6, 6, 6, 5}}, PeCandidatesCase{22, {6, 6, 5, 5}}));

// The parts are compared as one sequence read heat after heat. The 1000 m has heats of 12 and 11
// where the others have 6, 6, 6 and 5, so its heats and positions differ while the order of
// athletes must not. A shuffle per part would break the last two checks.
TEST_F(PeTestParts, ARandomOrderIsDrawnOnceAndSharedByEveryPart)
{
    enter(23);
    // A fixed seed makes the shuffle the same in each run, so the check that the order differs
    // from bib order cannot fail by chance.
    QRandomGenerator random(12345);
    GroupTestParts(meet.da(), true, random);
    const QStringList order = meet.rows(QStringLiteral("SELECT athID FROM tb_Result WHERE eventID = %1 AND roundID = 12"
                                                       " ORDER BY sgID, LO").arg(run));
    ASSERT_EQ(order.size(), 23);
    // The ids are compared as text, which equals number order here because 101 to 123 all have
    // three digits.
    QStringList sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(order, sorted) << "not in bib order";
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID FROM tb_Result WHERE eventID = %1 AND roundID = 12 ORDER BY sgID, LO").arg(jump)),
              order);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID FROM tb_Result WHERE eventID = %1 AND roundID = 12 ORDER BY sgID, LO").arg(km)),
              order);
}

TEST_F(PeTestParts, APartWhoseHeatCountCannotBeUsedIsNamedAndTheOthersGoOn)
{
    enter(10);
    // Both unusable counts occur at once: 0 heats for the 1000 m, and 9 heats for the long jump,
    // where seven heats of 2 would need 14 of the 10 candidates. The planted long jump row shows
    // whether a refusal comes before the old heats are deleted.
    meet.exec({QStringLiteral("UPDATE tb_ER SET gN = 0, isFZ = 'N' WHERE eventID = %1 AND roundID = 12").arg(km),
               QStringLiteral("UPDATE tb_ER SET gN = 9 WHERE eventID = %1 AND roundID = 12").arg(jump),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 12, 1, 1, 101)").arg(jump)});
    QRandomGenerator random(1);
    const PeGroupingOutcome out = GroupTestParts(meet.da(), false, random);
    // The key packs group, event and round into one number as group * 1000000 + event * 100 +
    // round, here with group 1 and round 12. Only the 100 m part may be listed.
    EXPECT_EQ(out.grouped, QList<qint64>{1000000 + qint64(run) * 100 + 12});
    ASSERT_EQ(out.refused.size(), 2);
    EXPECT_TRUE(out.boxText().contains(QStringLiteral("1000米"))) << out.boxText().toStdString();
    EXPECT_TRUE(out.boxText().contains(QStringLiteral("小组数为 0")));
    EXPECT_TRUE(out.boxText().contains(QStringLiteral("跳远")));
    EXPECT_EQ(heatsOf(jump), QStringList{QStringLiteral("101:1:1")}) << "a refused part keeps its heats";
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ FROM tb_ER WHERE eventID = %1 AND roundID = 12").arg(km)).toString(),
              QStringLiteral("N"));
    // 10 in 4 gives two heats of 3, and the remaining 4 are shared as 2 and 2.
    EXPECT_EQ(heatCounts(run), (QList<int>{3, 3, 2, 2}));
}

TEST_F(PeTestParts, AFailedPartStaysAsItWas)
{
    enter(8);
    // The trigger makes the long jump fail at candidate 105. SQLite's ABORT undoes only the
    // failing statement, so the old row survives only if the part's earlier changes are rolled
    // back as well. Old and new can be told apart: a finished grouping of 8 in 4 would put 108 in
    // heat 4, position 2, not in heat 1, position 1.
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 12, 1, 1, 108)").arg(jump),
               QStringLiteral("CREATE TRIGGER pe_fail BEFORE INSERT ON tb_Result WHEN NEW.eventID = %1 AND NEW.athID = 105"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END").arg(jump)});
    QRandomGenerator random(1);
    const PeGroupingOutcome out = GroupTestParts(meet.da(), false, random);
    ASSERT_EQ(out.failed.size(), 1);
    EXPECT_TRUE(out.failed.first().contains(QStringLiteral("跳远")));
    EXPECT_EQ(heatsOf(jump), QStringList{QStringLiteral("108:1:1")});
    // The failure of one part must not undo another: the 100 m keeps all 8 of its new rows.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(run)), 8);
}

TEST_F(PeTestParts, APartThatHasRunRefusesTheWholeGroupingByItsRows)
{
    enter(8);
    QRandomGenerator random(1);
    ASSERT_EQ(GroupTestParts(meet.da(), false, random).grouped.size(), 3);
    // One result in one of the three parts is enough to block them all, the 100 m and 1000 m
    // included.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '5.20' WHERE eventID = %1 AND roundID = 12 AND athID = 103").arg(jump)});
    const QStringList before = meet.rows(QStringLiteral("SELECT * FROM tb_Result ORDER BY eventID, roundID, sgID, LO"));
    MsgBoxHook boxes;
    // Asked before the options and the automatic grouping, and again as the parts are written.
    QString error;
    // False with an empty error means a refusal that the user has already seen in a box. A caller
    // must not take the empty text for permission, nor show a second message.
    EXPECT_FALSE(mayGroupTestParts(meet.da(), &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Asks for a random order this time, so that any part written in spite of the refusal would
    // most likely show up as a changed order in the final comparison.
    const PeGroupingOutcome out = GroupTestParts(meet.da(), true, random);
    EXPECT_TRUE(out.grouped.isEmpty());
    EXPECT_TRUE(out.boxText().isEmpty()) << "the refusal was the answer";
    // One box comes from mayGroupTestParts and one from GroupTestParts, which repeats the check
    // itself and does not rely on the caller having asked first.
    ASSERT_EQ(boxes.shown().size(), 2);
    for (const ShownBox &box : boxes.shown()) {
        EXPECT_EQ(box.title, TypedRefusalTitle);
        // The box has to name the athlete with bib and show the result, so that the user can find
        // the row that blocks the grouping.
        EXPECT_TRUE(box.prompt.contains(QStringLiteral("考生3（103）"))) << box.prompt.toStdString();
        EXPECT_TRUE(box.prompt.contains(QStringLiteral("5.20")));
    }
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT * FROM tb_Result ORDER BY eventID, roundID, sgID, LO")), before);
}

// ---- team order ----

// Group 甲组, units 一中 (tID 1001: athletes 108..110) and 二中 (1002: 101..107); the 100 m
// first round of 3 heats with 10 entries and a final; the 200 m with 2 entries and no heat
// count. A combined event 1412 whose 100 m part (round 12) takes its entrants, beside another
// combined event's 100 m part (round 13).
class PeTeamOrder : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        const int t1 = meet.addTeam(1, 1, QStringLiteral("一中"));
        const int t2 = meet.addTeam(1, 2, QStringLiteral("二中"));
        run = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        e200 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("200米"));
        test = meet.addCatalogueEvent(412, QStringLiteral("男子"), QStringLiteral("体考"), QStringLiteral("全能"));
        other = meet.addCatalogueEvent(413, QStringLiteral("男子"), QStringLiteral("五项"), QStringLiteral("全能"));
        for (const int e : {run, e200, test, other})
            meet.addGroupEvent(1, e);
        // The heat counts are chosen per case: 3 for the round under test, 0 for the 200 m so that
        // it is refused, and 2 for round 12, whose three entrants then split into 2 and 1.
        meet.addRound(1, run, 0, 3, 0, QStringLiteral("Y"));
        meet.addRound(1, run, 6, 1);
        meet.addRound(1, e200, 0, 0);
        meet.addRound(1, run, 12, 2);
        meet.addRound(1, run, 13, 1);
        // The higher bibs 108 to 110 go to the first unit on purpose. Team order then starts with
        // 108, while bib order would start with 101, so the two cannot be confused.
        for (qint64 id = 101; id <= 110; ++id) {
            meet.addAthlete(id, id >= 108 ? t1 : t2, QStringLiteral("选手%1").arg(id));
            meet.addEntry(id, 1, run);
        }
        // This athlete gets no entry, only a heat row below. Grouping round 0 has to drop that
        // row, since entrants come from the entries and not from the old heats.
        meet.addAthlete(999, t2, QStringLiteral("退出者"));
        for (qint64 id = 101; id <= 102; ++id)
            meet.addEntry(id, 1, e200);
        for (qint64 id = 103; id <= 105; ++id)
            meet.addEntry(id, 1, test);
        meet.addHeat(1, run, 0, 1);
        meet.exec({
            // An entrant who withdrew, still in a heat of the round.
            QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 0, 1, 1, 999)").arg(run),
            QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result) VALUES (1, %1, 6, 1, 4, 101, '11.20')")
                .arg(run),
            QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 13, 1, 1, 106)").arg(run),
        });
    }
    QStringList rowsOf(int eventID, int roundID)
    {
        return meet.rows(QStringLiteral("SELECT athID || ':' || sgID || ':' || LO FROM tb_Result"
                                        " WHERE eventID = %1 AND roundID = %2 ORDER BY sgID, LO").arg(eventID).arg(roundID));
    }

    FixtureMeet meet;
    int run = 0, e200 = 0, test = 0, other = 0;
};

TEST_F(PeTeamOrder, TenEntriesInThreeHeatsRunTeamByTeamAndOnlyTheirRoundIsWritten)
{
    // Taken before the grouping, because the final belongs to the same event as the round being
    // written and differs from it only in the round number.
    const QStringList final = rowsOf(run, 6);
    const QStringList heats = meet.rows(QStringLiteral("SELECT sgID FROM tb_SG ORDER BY sgID"));
    const PeGroupingOutcome out = GroupInTeamOrder(meet.da(), {TeamOrderRound{RoundKey{1, run, 0}, false, QStringLiteral("√ 100米")}});
    EXPECT_TRUE(out.boxText().isEmpty());
    // Heats of 4, 4 and 2 are filled without regard to unit borders: the three of the first unit
    // leave one place in heat 1, which goes to 101 of the second unit. 999 is gone.
    EXPECT_EQ(rowsOf(run, 0), (QStringList{QStringLiteral("108:1:1"), QStringLiteral("109:1:2"), QStringLiteral("110:1:3"),
                                           QStringLiteral("101:1:4"), QStringLiteral("102:2:1"), QStringLiteral("103:2:2"),
                                           QStringLiteral("104:2:3"), QStringLiteral("105:2:4"), QStringLiteral("106:3:1"),
                                           QStringLiteral("107:3:2")}));
    EXPECT_EQ(rowsOf(run, 6), final) << "the final's result stays";
    EXPECT_EQ(rowsOf(run, 13), QStringList{QStringLiteral("106:1:1")});
    EXPECT_EQ(meet.value(QStringLiteral("SELECT mpos || '/' || pp FROM tb_Result WHERE roundID = 0 AND athID = 105")).toString(),
              QStringLiteral("402004/402004"));
    // Three heats are filled although only heat 1 was added to tb_SG, so the grouping neither
    // creates nor deletes heat rows.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID FROM tb_SG ORDER BY sgID")), heats) << "the heat rows stay";
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isFZ FROM tb_ER WHERE eventID = %1 AND roundID = 0").arg(run)).toString(),
              QStringLiteral("Y"));
}

TEST_F(PeTeamOrder, ASubEventRoundTakesTheCombinedEventsEntrantsAndLeavesTheOtherCombinedEventAlone)
{
    GroupInTeamOrder(meet.da(), {TeamOrderRound{RoundKey{1, run, 12}, false, QStringLiteral("体考_100米")}});
    // The entrants are 103 to 105, entered for the combined event, and not the ten entered for the
    // 100 m itself. Three in two heats gives 2 and 1.
    EXPECT_EQ(rowsOf(run, 12), (QStringList{QStringLiteral("103:1:1"), QStringLiteral("104:1:2"), QStringLiteral("105:2:1")}));
    EXPECT_EQ(rowsOf(run, 13), QStringList{QStringLiteral("106:1:1")});
    // The one row is the withdrawn athlete's, which goes only when round 0 itself is grouped.
    EXPECT_EQ(rowsOf(run, 0).size(), 1) << "the event's own round is not touched";
}

TEST_F(PeTeamOrder, ARoundWithoutHeatCountIsRefusedByNameAndTheOthersGoOn)
{
    // The unusable round comes first in the list, so the second one is grouped only if a refusal
    // does not end the loop.
    const PeGroupingOutcome out =
        GroupInTeamOrder(meet.da(), {TeamOrderRound{RoundKey{1, e200, 0}, false, QStringLiteral("   甲组  男 200米   预赛")},
                                     TeamOrderRound{RoundKey{1, run, 0}, false, QStringLiteral("√ 甲组  男 100米   预赛")}});
    ASSERT_EQ(out.refused.size(), 1);
    // The message starts with the round's label without its leading blanks, followed by a
    // full-width colon.
    EXPECT_TRUE(out.refused.first().startsWith(QStringLiteral("甲组  男 200米   预赛："))) << out.refused.first().toStdString();
    EXPECT_TRUE(out.boxText().contains(QStringLiteral("200米")));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(e200)), 0);
    EXPECT_EQ(rowsOf(run, 0).size(), 10);
}

// ---- the options row ----

TEST(PeTestOptions, TheRowIsCreatedAsZeroOneAndReadBack)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    EXPECT_EQ(readPeTestMode(meet.da()), PeTestMode::Off) << "no row: off";
    // Reading is not free of side effects: with no row present it returns the defaults and also
    // stores them. The value holds athRnd and then grp as 0 or 1 with a bar between, so the
    // defaults false and true become 0|1.
    const std::optional<TestGroupingOptions> first = readTestGroupingOptions(meet.da());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->athRnd);
    EXPECT_TRUE(first->grp);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'FZ' AND Name = 'TK'")).toString(),
              QStringLiteral("0|1"));
    // Both flags are reversed against the defaults, so a write that swaps the two fields would
    // leave 0|1 and fail the next check.
    ASSERT_TRUE(writeTestGroupingOptions(meet.da(), TestGroupingOptions{true, false}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'FZ' AND Name = 'TK'")).toString(),
              QStringLiteral("1|0"));
    EXPECT_TRUE(readTestGroupingOptions(meet.da())->athRnd);
    // The mode is a row of its own under the same type, separate from the two flags, and holds a
    // plain number as text.
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('FZ', 'PeTestMode', '3')")});
    EXPECT_EQ(readPeTestMode(meet.da()), PeTestMode::TeamOrderOne);
}

} // namespace
