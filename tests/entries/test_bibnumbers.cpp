// Bib numbers: the numbering methods over listed rows, the check of a computed list, and the
// rewrite of the athletes' ids with what follows them.
#include "entries/bibnumbers.h"

#include "meetdb/schemaprobe.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// Builds a row for the numbering functions without a database. In the rows here tID is the group
// number times 1000 plus the unit number, so 1002 is unit 2 of group 1 and 11005 is unit 5 of
// group 11. The athID stays 0 where a case does not depend on existing ids.
BibRow bibRowOf(qint64 tID, const QString &tName, const QString &sex, qint64 athID = 0)
{
    BibRow r;
    r.tID = tID;
    r.tName = tName;
    r.sex = sex;
    r.athID = athID;
    // The same name goes on every row, so an expected number can depend on unit, sex, id and
    // position but not on the athlete's name.
    r.name = QStringLiteral("某人");
    return r;
}

const QString kBibMan = QStringLiteral("男");
const QString kBibWoman = QStringLiteral("女");
const QString kBibMixed = QStringLiteral("混");

} // namespace

// ---- Simple numbering --------------------------------------------------------------------

struct SimpleBibCase {
    // Becomes the visible suffix of the generated test, through the lambda at the end of the
    // suite. GoogleTest wants such suffixes unique within a suite and made of plain letters and
    // digits.
    const char *name;
    QList<BibRow> rows;
    qint64 first;
    // Count of numbers left out between two units, on top of the normal step of one: after 105
    // with a gap of 2 the next unit starts at 105 + 1 + 2 = 108.
    int unitGap;
    // Numbers left out where the sex changes inside a unit: after 102 with a gap of 1 the women go
    // on at 104.
    int sexGap;
    int digits;
    // A nullopt means that the whole list is refused. Starting at 998 with three digits, two rows
    // give 998 and 999, but a third would need 1000, and then no partial list comes back.
    std::optional<QStringList> numbers;
};

class SimpleBibNumbers : public testing::TestWithParam<SimpleBibCase> {};

// The whole optional is compared at once, so a refused list and a list of wrong numbers both fail
// the case. The numbers are strings, which makes the leading zeros part of the expectation: 1 in
// three digits must be "001".
TEST_P(SimpleBibNumbers, GiveTheNumbersOfTheList)
{
    const SimpleBibCase &c = GetParam();
    EXPECT_EQ(MakeSimpleNumbers(c.rows, c.first, c.unitGap, c.sexGap, c.digits), c.numbers);
}

// The cases trace the gap rules. In MixedUnitWithoutSexGaps the first unit runs 001 to 003
// although its sexes change, while the second starts with a man and so takes the sex gap of 5:
// 004, then 004 + 1 + 5 = 010. In UnitAcrossSubGroups the tIDs 2001 and 3001 share a name, so no
// unit gap falls between them; it comes before the next name, 1001 + 1 + 3 = 1005.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleBibNumbers,
    testing::Values(
        SimpleBibCase{"UnitAndSexGaps",
                      {bibRowOf(1001, "一中", kBibMan), bibRowOf(1001, "一中", kBibMan), bibRowOf(1001, "一中", kBibWoman),
                       bibRowOf(1001, "一中", kBibWoman), bibRowOf(1002, "二中", kBibMan)},
                      101, 2, 1, 3,
                      QStringList{"101", "102", "104", "105", "108"}},
        // A unit that starts with a mixed athlete gets no sex gap anywhere in its run.
        SimpleBibCase{"MixedUnitWithoutSexGaps",
                      {bibRowOf(1001, "一中", kBibMixed), bibRowOf(1001, "一中", kBibMan), bibRowOf(1001, "一中", kBibWoman),
                       bibRowOf(1002, "二中", kBibMan), bibRowOf(1002, "二中", kBibWoman)},
                      1, 0, 5, 3,
                      QStringList{"001", "002", "003", "004", "010"}},
        // One unit in two sub-groups is one run of its name.
        SimpleBibCase{"UnitAcrossSubGroups",
                      {bibRowOf(2001, "一中", kBibMan), bibRowOf(3001, "一中", kBibMan), bibRowOf(2002, "二中", kBibMan)},
                      1000, 3, 0, 4,
                      QStringList{"1000", "1001", "1005"}},
        SimpleBibCase{"LastNumberFits", {bibRowOf(1001, "一中", kBibMan), bibRowOf(1001, "一中", kBibMan)}, 998, 0, 0, 3,
                      QStringList{"998", "999"}},
        SimpleBibCase{"OverflowStops",
                      {bibRowOf(1001, "一中", kBibMan), bibRowOf(1001, "一中", kBibMan), bibRowOf(1001, "一中", kBibMan)}, 998,
                      0, 0, 3, std::nullopt}),
    [](const testing::TestParamInfo<SimpleBibCase> &info) { return std::string(info.param.name); });

// ---- Numbering the athletes without a bib -------------------------------------------------

struct NewcomerBibCase {
    const char *name;
    QList<BibRow> rows;
    // Used when no row holds a real bib yet. In AfterTheHighestBib it is 1 and has no effect,
    // because counting goes on from 105.
    qint64 first;
    int digits;
    std::optional<QStringList> numbers;
};

class NewcomerBibNumbers : public testing::TestWithParam<NewcomerBibCase> {};

// Ids of 1000000 and above stand for athletes without a bib in these rows, with 1000000 itself
// included. They must not count as the highest bib, or numbering would go on from there instead of
// from 105.
TEST_P(NewcomerBibNumbers, FollowTheHighestBibAndLeaveTheOthers)
{
    const NewcomerBibCase &c = GetParam();
    EXPECT_EQ(MakeNewcomerNumbers(c.rows, c.first, c.digits), c.numbers);
}

// In the first case the highest bib is 105, so the two newcomers get 106 and 107 in list order,
// and 102 to 104 stay unused. In the last case 998 is followed by 999, and the second newcomer
// would need 1000, which does not fit three digits, so the whole result is nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewcomerBibNumbers,
    testing::Values(
        // In list order after the highest bib, wherever it stands; a gap below it stays a gap.
        NewcomerBibCase{"AfterTheHighestBib",
                        {bibRowOf(1001, "一中", kBibMan, 105), bibRowOf(1001, "一中", kBibMan, 1000003),
                         bibRowOf(1002, "二中", kBibMan, 101), bibRowOf(1002, "二中", kBibWoman, 1000001)},
                        1, 3, QStringList{"105", "106", "101", "107"}},
        NewcomerBibCase{"NobodyNumberedStartsAtTheFirstNumber",
                        {bibRowOf(1001, "一中", kBibMan, 1000000), bibRowOf(1002, "二中", kBibMan, 1000001)}, 501, 3,
                        QStringList{"501", "502"}},
        NewcomerBibCase{"PastTheDigitsStops",
                        {bibRowOf(1001, "一中", kBibMan, 998), bibRowOf(1001, "一中", kBibMan, 1000000),
                         bibRowOf(1001, "一中", kBibMan, 1000001)},
                        1, 3, std::nullopt}),
    [](const testing::TestParamInfo<NewcomerBibCase> &info) { return std::string(info.param.name); });

// ---- Group-and-unit numbering ------------------------------------------------------------

struct BibDigitsCase {
    // The counts that go in: groups in the meet, units in the largest group, and athletes in the
    // largest team row.
    int groups, mostUnits, mostAthletes;
    // The digits expected for the three parts, in the same order as the counts above.
    int G, U, A;
};

class BibLayoutDigitsTest : public testing::TestWithParam<BibDigitsCase> {};

TEST_P(BibLayoutDigitsTest, FollowTheMeetsCounts)
{
    const BibDigitsCase &c = GetParam();
    const BibLayoutDigits d = bibLayoutDigits(c.groups, c.mostUnits, c.mostAthletes);
    EXPECT_EQ(d.group, c.G);
    EXPECT_EQ(d.unit, c.U);
    EXPECT_EQ(d.athlete, c.A);
}

// The values sit on the edges where a width changes. One group needs no digit, 2 to 10 groups need
// one and 11 need two. The unit and athlete parts turn at different counts: 98 units still fit two
// digits and 99 take three, while 99 athletes fit two and 100 take three.
INSTANTIATE_TEST_SUITE_P(Counts, BibLayoutDigitsTest,
                         testing::Values(BibDigitsCase{1, 9, 9, 0, 1, 1}, BibDigitsCase{2, 10, 10, 1, 2, 2},
                                         BibDigitsCase{9, 98, 99, 1, 2, 2}, BibDigitsCase{10, 99, 100, 1, 3, 3},
                                         BibDigitsCase{11, 0, 0, 2, 2, 1}, BibDigitsCase{99, 1, 999, 2, 1, 3},
                                         BibDigitsCase{2, 999, 5, 1, 3, 1}));

struct GroupCodeCase {
    const char *name;
    int groups;
    QList<qint64> teams;
    QStringList numbers;
};

class BibGroupCodes : public testing::TestWithParam<GroupCodeCase> {};

TEST_P(BibGroupCodes, SpellGroupUnitAndAthlete)
{
    const GroupCodeCase &c = GetParam();
    QList<BibRow> rows;
    // The unit name is derived from the tID, so rows with different tIDs are different units and a
    // repeated tID is the same unit.
    for (const qint64 tID : c.teams)
        rows << bibRowOf(tID, QStringLiteral("u%1").arg(tID), kBibMan);
    // Five units and five athletes give one digit to each of those parts, so the cases differ in
    // the group part alone.
    const BibLayoutDigits layout = bibLayoutDigits(c.groups, 5, 5);
    EXPECT_EQ(MakeGroupUnitNumbers(rows, layout, false, 1, 1), c.numbers);
}

// With up to nine groups the code is the group number: 9002 gives 9, 2, 1. With ten groups it is
// the number less one, so that one digit still suffices: group 1 becomes 0 and 1003 gives "031",
// group 10 becomes 9. From eleven on it is the number again, padded to two digits: 1001 gives
// "0111".
INSTANTIATE_TEST_SUITE_P(
    Groups, BibGroupCodes,
    testing::Values(GroupCodeCase{"NineGroupsCodeOneToNine", 9, {1001, 9002}, {"111", "921"}},
                    GroupCodeCase{"TenGroupsCodeZeroToNine", 10, {1003, 10001}, {"031", "911"}},
                    GroupCodeCase{"ElevenGroupsTwoDigits", 11, {1001, 11005}, {"0111", "1151"}},
                    GroupCodeCase{"OneGroupNoCode", 1, {1004, 1004}, {"41", "42"}}),
    [](const testing::TestParamInfo<GroupCodeCase> &info) { return std::string(info.param.name); });

TEST(BibGroupUnitNumbers, BlocksFollowTheTeamRowAndWithSeparateStartsTheSex)
{
    // 一中 appears under two tIDs on purpose. Unlike simple numbering, which treats one name as one
    // run, this method starts a new block for 2001, hence "211". The last row returns to group 1
    // and gets the code of its own tID, "12" and then the athlete digit.
    const QList<BibRow> rows{bibRowOf(1001, "一中", kBibMan), bibRowOf(1001, "一中", kBibMan), bibRowOf(1001, "一中", kBibWoman),
                             bibRowOf(1001, "一中", kBibMixed), bibRowOf(2001, "一中", kBibMan), bibRowOf(1002, "二中", kBibWoman)};
    const BibLayoutDigits layout = bibLayoutDigits(2, 2, 4);
    // Separate starts: men from 1, women from 5; a mixed block starts at the athlete part's 0.
    EXPECT_EQ(MakeGroupUnitNumbers(rows, layout, true, 1, 5),
              (QStringList{"111", "112", "115", "110", "211", "125"}));
    // One block per team row, counting on across the sexes.
    EXPECT_EQ(MakeGroupUnitNumbers(rows, layout, false, 1, 1),
              (QStringList{"111", "112", "113", "114", "211", "121"}));
}

TEST(BibGroupUnitNumbers, SevenDigitsAreRefusedBeforeAnything)
{
    // Eleven groups take 2 digits, 99 units take 3 and 99 athletes take 2, which makes 7, one more
    // than the limit. With the athlete part cut to 1 the total is 6, and the empty text means no
    // refusal.
    BibLayoutDigits layout = bibLayoutDigits(11, 99, 99);
    ASSERT_EQ(layout.total(), 7);
    EXPECT_EQ(groupUnitRefusal(layout), QStringLiteral("按此方案编排号码需 7 位号码！\r\n\r\n系统只支持最多6位编号，请使用其它方案编排号码。"));
    layout.athlete = 1;
    EXPECT_TRUE(groupUnitRefusal(layout).isEmpty());
}

// The arguments are the athlete digits, the largest men's count, the largest women's count and the
// men's start. The women's minimum moves with that start: 0 + 3 = 3, and 2 + 3 = 5. Their maximum
// does not, since it depends on the women's count and the digits: 6 + 4 - 1 = 9.
TEST(BibGroupUnitNumbers, TheWomensStartKeepsTheirNumbersInsideTheAthleteDigits)
{
    // Three men and four women at most in one team row, one athlete digit.
    BibStartRanges r = bibStartRanges(1, 3, 4, 0);
    EXPECT_EQ(r.menMax, 2);
    EXPECT_EQ(r.womenMin, 3); // men's start + largest men count: one less cannot be chosen
    EXPECT_EQ(r.womenMax, 6); // 6..9 holds the four women; 7 would run into the unit digits
    r = bibStartRanges(1, 3, 4, 2);
    EXPECT_EQ(r.womenMin, 5);
    EXPECT_EQ(r.womenMax, 6);
    // Without women the start may go to the last number.
    EXPECT_EQ(bibStartRanges(2, 10, 0, 0).womenMax, 99);
}

// ---- The check ---------------------------------------------------------------------------

TEST(BibCheckNumbers, FindsTheFirstGapThenTheFirstPairTheScanMeets)
{
    EXPECT_EQ(checkBibNumbers({"1", "2", "3"}).kind, BibCheck::Ok);
    // An empty string is a missing number, and row is its zero-based index.
    const BibCheck gap = checkBibNumbers({"1", "2", ""});
    EXPECT_EQ(gap.kind, BibCheck::Missing);
    EXPECT_EQ(gap.row, 2);
    // Row 0 is compared with every later row before row 1 is: (0, 4) comes before (1, 2).
    const BibCheck pair = checkBibNumbers({"7", "3", "3", "5", "7"});
    EXPECT_EQ(pair.kind, BibCheck::Duplicate);
    EXPECT_EQ(pair.row, 0);
    EXPECT_EQ(pair.other, 4);
    // Three equal numbers give the pairs (1, 2), (1, 3) and (2, 3); the first one met is reported.
    const BibCheck second = checkBibNumbers({"1", "3", "3", "3"});
    EXPECT_EQ(second.row, 1);
    EXPECT_EQ(second.other, 2);
}

// ---- The meet ----------------------------------------------------------------------------

namespace {

// 甲组 (1) with its sub-group 甲组A (2) and 乙组 (3); the units 一中 (in 1 and 2) and 二中 (in 1);
// athletes 101..104, a team-entry placeholder (−1) of 一中, entries, results and a leg order.
struct BibMeet {
    FixtureMeet meet;
    // Built from the data access of the meet above it. Members are constructed in declaration
    // order and destroyed in reverse, so meet has to stay declared before numbering.
    BibNumbering numbering{meet.da()};
    // The meet's heats are drawn: a change of a bib is asked first, and agreed to here.
    MsgBoxHook boxes;
    int event = 0;
    // Supplies the Yes for the question that comes before ids are changed. The tests call it ahead
    // of every rewrite or edit that is expected to get as far as asking.
    void agree() { boxes.answer(MsgYes); }

    BibMeet()
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        // The third argument makes 甲组 the parent, which is why its athletes are listed under that
        // main group.
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(2, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addTeam(3, 1, QStringLiteral("三中"));
        event = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, event);
        meet.addRound(1, event, 6);
        // The athletes are added out of id order, 104 before 101, so a list that merely followed
        // insertion would fail the order test.
        meet.addAthlete(104, 1001, QStringLiteral("甲"), kBibWoman);
        meet.addAthlete(101, 1001, QStringLiteral("乙"), kBibMan);
        meet.addAthlete(103, 2001, QStringLiteral("丙"), kBibMan);
        meet.addAthlete(102, 1002, QStringLiteral("丁"), kBibMan);
        // An id in the range of athletes without a bib; it is renumbered like the others.
        meet.addAthlete(1000000, 3001, QStringLiteral("戊"), kBibMan);
        // The placeholder belongs to 1001 and is entered as a man, but has no name. That makes it
        // visible in the counts if it were ever included: 1001 would then have two men and three
        // athletes.
        meet.addAthlete(-1, 1001, QString(), kBibMan);
        for (const qint64 id : {101, 102, -1})
            meet.addEntry(id, 1, event);
        // The two results differ, so after a swap of ids it can be seen which athlete each one
        // followed. QString::arg replaces every %1 in the string, which fills both value lists in
        // one call.
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result)"
                                  " VALUES (1, %1, 6, 101, 1, 3, '12.31'), (1, %1, 6, 102, 1, 4, '12.02')")
                       .arg(event),
                   QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc) VALUES (1, %1, 6, 1001, 101, 2)")
                       .arg(event)});
    }
    // Joins id and name, so a test sees who holds an id and not just which ids exist. The
    // placeholder's missing name reads as <null>.
    QStringList ids() { return meet.rows(QStringLiteral("SELECT athID, name FROM tb_Ath ORDER BY athID")); }
    // Collects the rows that refer to an athlete, tagged S for entries, R for results and B for
    // leg orders. The sort by tag and then id gives a stable order to compare before and after a
    // rewrite.
    QStringList followers()
    {
        return meet.rows(QStringLiteral("SELECT 'S', athID FROM tb_Sign UNION ALL SELECT 'R', athID || '/' || result FROM tb_Result"
                                        " UNION ALL SELECT 'B', athID FROM tb_BC ORDER BY 1, 2"));
    }
    // TathID is the column that holds the new ids during a rewrite. Its presence afterwards would
    // mark the rewrite as interrupted, so the tests check that it is gone after success, refusal
    // and failure alike.
    bool hasWorkColumn() { return liveColumn(meet.db(), QStringLiteral("tb_Ath"), QStringLiteral("TathID")).has_value(); }
};

} // namespace

// The sub-group's 一中 (2001) comes before 二中 (1002), so the unit ranks above the sub-group and a
// plain sort by tID would be wrong. Inside 1001 the man comes before the woman.
TEST(BibNumberingMeet, ListsNamedAthletesByMainGroupUnitGroupSexAndId)
{
    BibMeet m;
    const auto rows = m.numbering.loadList();
    ASSERT_TRUE(rows);
    QStringList seen;
    for (const BibRow &r : *rows)
        seen << QStringLiteral("%1|%2|%3|%4|%5").arg(r.gName, r.tName, r.sex).arg(r.athID).arg(r.tID);
    EXPECT_EQ(seen, (QStringList{"甲组|一中|男|101|1001", "甲组|一中|女|104|1001", "甲组A|一中|男|103|2001",
                                 "甲组|二中|男|102|1002", "乙组|三中|男|1000000|3001"}));
    const auto counts = m.numbering.counts();
    ASSERT_TRUE(counts);
    // Counted per team row: 101 and 103 are both men of 一中, but stand in 1001 and 2001, so the
    // largest count is 1 and not 2.
    EXPECT_EQ(counts->mostMen, 1);
    EXPECT_EQ(counts->mostWomen, 1);
    // The sub-group counts as a group of its own, since its number is part of its tIDs.
    EXPECT_EQ(counts->groups, 3);
    EXPECT_EQ(counts->mostUnits, 2);
    EXPECT_EQ(counts->mostAthletes, 2);
}

// The swap of 101 and 102 is the hard case: each new id is still held by another athlete when the
// rewrite starts, so writing them straight in one by one would collide.
TEST(BibNumberingMeet, SwappedNumbersCarryEntriesResultsAndLegOrdersAndLeavePlaceholders)
{
    BibMeet m;
    m.agree();
    ASSERT_TRUE(m.numbering.ApplyNewNumbers({{101, 102}, {102, 101}, {103, 3}, {104, 4}, {1000000, 5}}))
        << m.numbering.lastError().text().toStdString();
    EXPECT_EQ(m.ids(), (QStringList{"-1|<null>", "3|丙", "4|甲", "5|戊", "101|丁", "102|乙"}));
    // The entries read the same as before, because both swapped athletes are entered. The results
    // prove the move: 12.31 belonged to 101 and now stands under 102, and the leg order went with
    // it.
    EXPECT_EQ(m.followers(), (QStringList{"B|102", "R|101/12.02", "R|102/12.31", "S|-1", "S|101", "S|102"}));
    EXPECT_FALSE(m.hasWorkColumn());
}

TEST(BibNumberingMeet, ANumberGivenTwiceIsRefusedAndChangesNothing)
{
    BibMeet m;
    const QStringList before = m.ids();
    m.agree();
    EXPECT_FALSE(m.numbering.ApplyNewNumbers({{101, 7}, {102, 7}, {103, 3}, {104, 4}, {1000000, 5}}));
    // refused() tells a list turned down by the rules from a database error; the failure test
    // below expects false here together with an error text.
    EXPECT_TRUE(m.numbering.refused());
    EXPECT_EQ(m.ids(), before);
    EXPECT_FALSE(m.hasWorkColumn());
    // Nor may a number be one that an athlete outside the list holds.
    m.agree();
    // The list names 101 alone, so the clash with 1000000 can be found only by looking at athletes
    // who are not being renumbered.
    EXPECT_FALSE(m.numbering.ApplyNewNumbers({{101, 1000000}}));
    EXPECT_TRUE(m.numbering.refused());
    EXPECT_EQ(m.ids(), before);
}

TEST(BibNumberingMeet, AFailureInTheMiddleOfTheRewriteLeavesEverythingAsItWas)
{
    BibMeet m;
    const QStringList ids = m.ids();
    const QStringList followers = m.followers();
    // The athletes are parked when the new id 2 is refused.
    m.meet.exec({QStringLiteral("CREATE TRIGGER bib_fail BEFORE UPDATE OF athID ON tb_Ath WHEN NEW.athID = 2"
                                " BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    m.agree();
    EXPECT_FALSE(m.numbering.ApplyNewNumbers({{101, 1}, {102, 2}, {103, 3}, {104, 4}, {1000000, 5}}));
    EXPECT_FALSE(m.numbering.refused());
    EXPECT_TRUE(m.numbering.lastError().text().contains(QStringLiteral("injected")));
    EXPECT_EQ(m.ids(), ids);
    EXPECT_EQ(m.followers(), followers);
    EXPECT_FALSE(m.hasWorkColumn());
}

// Each case describes a database left with the work column in place, and whether the repair can
// finish the rewrite or has to fall back to the old ids.
struct BibRepairCase {
    const char *name;
    QStringList fill; // statements after the column was added
    // True when the new ids were put in place, false when the old ones were kept. The repair call
    // itself succeeds in both outcomes.
    bool completed;
    QStringList ids;
};

class BibRepair : public testing::TestWithParam<BibRepairCase> {};

TEST_P(BibRepair, EndsTheInterruptedRewrite)
{
    BibMeet m;
    m.meet.exec({QStringLiteral("ALTER TABLE tb_Ath ADD COLUMN TathID INTEGER")});
    m.meet.exec(GetParam().fill);
    ASSERT_TRUE(m.numbering.hasInterruptedRewrite());
    // Starts as the opposite of the expected value, so the check fails if the repair returns
    // without setting it.
    bool completed = !GetParam().completed;
    ASSERT_TRUE(m.numbering.repairInterruptedRewrite(&completed)) << m.numbering.lastError().text().toStdString();
    EXPECT_EQ(completed, GetParam().completed);
    EXPECT_EQ(m.ids(), GetParam().ids);
    EXPECT_FALSE(m.hasWorkColumn());
}

// The work column may be applied if every named athlete has a value and no two share one. In the
// first case 1000000 % 1000 + 1000 gives 1000, and 104 is parked as -104 - 10000000 = -10000104
// with its new id 1104 still in the column. The placeholder's name is NULL, so the name condition
// skips it and its empty value does not block completion.
INSTANTIATE_TEST_SUITE_P(
    Cases, BibRepair,
    testing::Values(
        // Stopped after the column was filled, with two ids swapped and one athlete parked.
        BibRepairCase{"FullColumnCompletes",
                      {"UPDATE tb_Ath SET TathID = CASE athID WHEN 101 THEN 102 WHEN 102 THEN 101 ELSE athID % 1000 + 1000 END"
                       " WHERE name <> ''",
                       "UPDATE tb_Ath SET athID = -athID - 10000000 WHERE athID = 104"},
                      true,
                      {"-1|<null>", "101|丁", "102|乙", "1000|戊", "1103|丙", "1104|甲"}},
        BibRepairCase{"PartlyFilledKeepsEveryId",
                      {"UPDATE tb_Ath SET TathID = 7 WHERE athID IN (101, 102)"},
                      false,
                      {"-1|<null>", "101|乙", "102|丁", "103|丙", "104|甲", "1000000|戊"}},
        BibRepairCase{"SharedNumberKeepsEveryId",
                      {"UPDATE tb_Ath SET TathID = 5 WHERE name <> ''"},
                      false,
                      {"-1|<null>", "101|乙", "102|丁", "103|丙", "104|甲", "1000000|戊"}}),
    [](const testing::TestParamInfo<BibRepairCase> &info) { return std::string(info.param.name); });

// The refused and unchanged edits come first, without an answer prepared, and the empty list of
// boxes shows that they are settled before the user is asked.
TEST(BibNumberingMeet, AHandEditTakesOnlyAFreeNumberAboveZero)
{
    BibMeet m;
    const QStringList before = m.ids();
    EXPECT_EQ(m.numbering.changeNumber(101, 102), BibChange::Taken);
    EXPECT_EQ(m.numbering.changeNumber(101, 1000000), BibChange::Taken);
    EXPECT_EQ(m.numbering.changeNumber(101, 0), BibChange::Zero);
    EXPECT_EQ(m.numbering.changeNumber(101, 101), BibChange::Unchanged);
    EXPECT_EQ(m.ids(), before);
    EXPECT_TRUE(m.boxes.shown().isEmpty());
    m.agree();
    EXPECT_EQ(m.numbering.changeNumber(101, 55), BibChange::Changed);
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT athID FROM tb_Sign WHERE athID > 0 ORDER BY athID")),
              (QStringList{"55", "102"}));
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT athID FROM tb_BC")).toInt(), 55);
    m.agree();
    // No athlete has the id 999. The new number 56 is free, so the edit passes the number checks
    // and ends as Failed, not Taken.
    EXPECT_EQ(m.numbering.changeNumber(999, 56), BibChange::Failed);
}

TEST(BibNumberingMeet, SettingsRowsKeepTheirOtherFieldsAndAMissingFirstNumberRowIsMade)
{
    BibMeet m;
    // The Name of this row carries data of its own, with bars in it. It must survive a rewrite of
    // vval, so in the expected rows the text "1|0|2" is one column and not three.
    m.meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '1|0|2', '4,0,3,0,1001,2001,1001,0')"),
                 QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('uHMWS', '4', 'x')")});
    EXPECT_EQ(m.numbering.readNumberRow(), (QStringList{"4", "0", "3", "0", "1001", "2001", "1001", "0"}));
    ASSERT_TRUE(m.numbering.writeNumberRow({"3", "1", "3", "1", "001", "005", "101", "0"}));
    // The row does not exist yet. It is made with an empty first field, the digits second and the
    // number third, which gives ",3,101".
    ASSERT_TRUE(m.numbering.writeFirstNumberRow(3, QStringLiteral("101")));
    // This setting lives in the Name column: 4 becomes 0 and the vval x stays.
    ASSERT_TRUE(m.numbering.writeBibClothDigits(0));
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT Type, Name, vval FROM tb_sys ORDER BY Type")),
              (QStringList{"FPHM|FPHM|,3,101", "uHMWS|0|x", "号码|1|0|2|3,1,3,1,001,005,101,0"}));
    // With the row present, just the second and third fields may change, and a and b must stay.
    // The number is passed as text, so "00001" keeps its zeros.
    m.meet.exec({QStringLiteral("UPDATE tb_sys SET vval = 'a,4,1001,b' WHERE Type = 'FPHM'")});
    ASSERT_TRUE(m.numbering.writeFirstNumberRow(5, QStringLiteral("00001")));
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'FPHM'")).toString(),
              QStringLiteral("a,5,00001,b"));
}
