// Bib numbers by unit ranges: the automatic layout of the blocks, the check before numbering,
// the numbers inside a block, and the numbering of the meet's athletes by their units' blocks.
#include "entries/bibpool.h"
#include "entries/bibranges.h"

#include "meetdb/schemaprobe.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// Only the two head counts and the tID matter to most cases, so the block and the missing numbers
// default to empty: a unit that has no block yet. Men and women together are the entrants, so
// rangeUnit(1001, 2, 1) needs three numbers.
BibRangeUnit rangeUnit(qint64 tID, int men, int women = 0, const QString &sHM = {}, const QString &eHM = {},
                       const QString &wx = {})
{
    BibRangeUnit u;
    u.tID = tID;
    u.gName = QStringLiteral("甲组");
    // The last three digits of the tID make the name, so 1002 gives 单位2.
    u.tName = QStringLiteral("单位%1").arg(tID % 1000);
    u.men = men;
    u.women = women;
    u.sHM = sHM;
    u.eHM = eHM;
    u.wxHMs = wx;
    return u;
}

// Start and end are joined as text, in list order. A unit without a block therefore shows as a
// bare "-", which the expected lists use for units that were passed over.
QStringList rangeBlocksOf(const QList<BibRangeUnit> &units)
{
    QStringList out;
    for (const BibRangeUnit &u : units)
        out << u.sHM + QLatin1Char('-') + u.eHM;
    return out;
}

} // namespace

struct RangeLayoutCase {
    // Becomes the last part of the generated test's name, so it has to be unique within the suite
    // and made of letters and digits without spaces.
    const char *name;
    BibAllocation allocation;
    bool keepEmpty;
    // One entry per unit, also for the unit without entrants, so positions match the input list.
    QStringList blocks;
};

class BibRangeLayoutTest : public testing::TestWithParam<RangeLayoutCase> {};

TEST_P(BibRangeLayoutTest, LaysTheBlocksOutOneAfterTheOther)
{
    const RangeLayoutCase &c = GetParam();
    // Entrants are 3, 0 and 5. The empty unit stands in the middle so that its treatment shows in
    // where the third block starts.
    const QList<BibRangeUnit> units{rangeUnit(1001, 2, 1), rangeUnit(1002, 0), rangeUnit(1003, 5)};
    // Numbering starts at 101 with three digits. The block size of 10 shapes only the PerUnit
    // results; under ByEntrants each block is as long as the unit's entrants.
    const BibRangeLayout layout = layOutBibRanges(units, 101, 3, c.allocation, 10, c.keepEmpty);
    ASSERT_EQ(layout.kind, BibRangeLayout::Ok);
    EXPECT_EQ(rangeBlocksOf(layout.units), c.blocks);
}

// A kept empty unit uses up 111-120 under PerUnit, which pushes the third unit to 121. Under
// ByEntrants its block 104-103 has an end one below its start, a length of 103 - 104 + 1 = 0, so
// the third unit still starts at 104 and its five entrants end at 108.
INSTANTIATE_TEST_SUITE_P(
    Cases, BibRangeLayoutTest,
    testing::Values(RangeLayoutCase{"TenEachKeepingEmptyUnits", BibAllocation::PerUnit, true, {"101-110", "111-120", "121-130"}},
                    RangeLayoutCase{"TenEachWithoutEmptyUnits", BibAllocation::PerUnit, false, {"101-110", "-", "111-120"}},
                    // An empty unit kept under the entrants' allocation gets an empty block.
                    RangeLayoutCase{"ByEntrantsKeepingEmptyUnits", BibAllocation::ByEntrants, true, {"101-103", "104-103", "104-108"}},
                    RangeLayoutCase{"ByEntrantsWithoutEmptyUnits", BibAllocation::ByEntrants, false, {"101-103", "-", "104-108"}}),
    [](const testing::TestParamInfo<RangeLayoutCase> &info) { return std::string(info.param.name); });

TEST(BibRangeLayout, RefusesAUnitLargerThanItsBlockAndABlockBeyondTheDigits)
{
    // The second unit has 12 entrants for 10 numbers. The layout names it by its zero-based
    // position, 1, and hands back no units at all, so a caller cannot take over a half-finished
    // layout.
    const BibRangeLayout large = layOutBibRanges({rangeUnit(1001, 3), rangeUnit(1002, 12)}, 101, 3, BibAllocation::PerUnit, 10, true);
    EXPECT_EQ(large.kind, BibRangeLayout::UnitTooLarge);
    EXPECT_EQ(large.unit, 1);
    EXPECT_TRUE(large.units.isEmpty());
    EXPECT_EQ(bibUnitTooLargeText(12, 10),
              QStringLiteral("有单位共 12 人参赛比赛；\r\n\r\n您设置的各单位只分配 10 个号码！\r\n\r\n操作不能继续，请重新设置！"));
    // The last unit may end at its entrants to stay inside three digits: 985-994, 995-997.
    const BibRangeLayout trimmed = layOutBibRanges({rangeUnit(1001, 3), rangeUnit(1002, 3)}, 985, 3, BibAllocation::PerUnit, 10, true);
    ASSERT_EQ(trimmed.kind, BibRangeLayout::Ok);
    EXPECT_EQ(rangeBlocksOf(trimmed.units), (QStringList{"985-994", "995-997"}));
    // Trimming the last block does not help here: the first unit's ten numbers from 995 would
    // already run to 1004, past 999.
    EXPECT_EQ(layOutBibRanges({rangeUnit(1001, 3), rangeUnit(1002, 3)}, 995, 3, BibAllocation::PerUnit, 10, true).kind,
              BibRangeLayout::DigitsShort);
    // Even the tightest layout fails: 995-997 for the first unit leaves 998-1000 for the second,
    // and 1000 has four digits.
    EXPECT_EQ(layOutBibRanges({rangeUnit(1001, 3), rangeUnit(1002, 3)}, 995, 3, BibAllocation::ByEntrants, 10, true).kind,
              BibRangeLayout::DigitsShort);
}

TEST(BibRangeBlocks, PassOverMissingNumbersAndKeepRoomForTheEntrants)
{
    // The last argument counts the numbers wanted, not the span covered. 102 is skipped, and 105
    // is never reached because 101, 103 and 104 already make three.
    EXPECT_EQ(bibBlockNumbers(101, {102, 105}, 3), (QList<qint64>{101, 103, 104}));
    // Missing numbers at the very start are skipped too, so the first number given out can lie
    // beyond the block's start.
    EXPECT_EQ(bibBlockNumbers(101, {101, 102, 103}, 2), (QList<qint64>{104, 105}));
    // The stored list may end in a comma; that must not add an empty or zero entry.
    EXPECT_EQ(bibMissingNumbers(QStringLiteral("102,105,")), (QList<qint64>{102, 105}));
    // A start edited to 200 with 15 entrants and end 205 moves the end to 214.
    const BibBlock moved = bibBlockAfterStartEdit(200, 205, 15);
    EXPECT_EQ(moved.start, 200);
    EXPECT_EQ(moved.end, 214);
    // 200-230 holds 31 numbers, enough for 15 entrants, so the end stays as it was. The end only
    // moves when the block would be too short.
    EXPECT_EQ(bibBlockAfterStartEdit(200, 230, 15).end, 230);
    // The mirror case: an edited end keeps its value and the start gives way, 205 - 15 + 1 = 191.
    // With a start of 150 there is room already and nothing moves.
    EXPECT_EQ(bibBlockAfterEndEdit(200, 205, 15).start, 191);
    EXPECT_EQ(bibBlockAfterEndEdit(150, 205, 15).start, 150);
}

struct RangeCheckCase {
    const char *name;
    QList<BibRangeUnit> units;
    // Zero-based position of the first unit that fails, or -1 with an empty failure text when
    // every unit can be numbered.
    int unit;
    // Starts with a space and leaves out the unit's name; which unit is meant comes from the
    // position alone.
    QString failure;
};

class BibRangeCheckTest : public testing::TestWithParam<RangeCheckCase> {};

TEST_P(BibRangeCheckTest, FindsTheFirstUnitThatCannotBeNumbered)
{
    const BibRangeCheck check = checkBibRanges(GetParam().units);
    EXPECT_EQ(check.unit, GetParam().unit);
    EXPECT_EQ(check.failure, GetParam().failure);
}

// AllFit has 10 - 2 = 8 usable numbers for three entrants, an empty unit without a block, and a
// last block that fits exactly. TooSmall has three numbers less the missing 102, so two for three
// entrants. In Overlapping the empty unit's 105-106 lies inside the first block and is not
// reported, and the third unit's 110 is compared with the first unit's end, 110: equal is already
// an overlap, while against 106 it would have passed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BibRangeCheckTest,
    testing::Values(
        RangeCheckCase{"AllFit", {rangeUnit(1001, 3, 0, "101", "110", "102,105"), rangeUnit(1002, 0), rangeUnit(1003, 2, 0, "111", "112")}, -1, {}},
        RangeCheckCase{"Incomplete", {rangeUnit(1001, 3, 0, "101", "")}, 0, " 的号码范围没设置完全！"},
        RangeCheckCase{"Reversed", {rangeUnit(1001, 3, 0, "110", "101")}, 0, " 的起始号码大于结束号码！"},
        RangeCheckCase{"TooSmall",
                       {rangeUnit(1001, 3, 0, "101", "103", "102")},
                       0,
                       " 设置的号码范围不够分配。\r\n\r\n该单位共 3 名运动员参加比赛，而只有 2 号码可用！"},
        RangeCheckCase{"Overlapping",
                       {rangeUnit(1001, 3, 0, "101", "110"), rangeUnit(1002, 0, 0, "105", "106"), rangeUnit(1003, 3, 0, "110", "120")},
                       2,
                       " 的起始号码不大于上一单位的结束号码！"}),
    [](const testing::TestParamInfo<RangeCheckCase> &info) { return std::string(info.param.name); });

namespace {

// 甲组 (1) with the sub-groups 甲组A (2) and 甲组B (3); 一中 has two men in 甲组B and a woman and
// a man in 甲组A, 二中 a man in 甲组A; both units have their row in 甲组 too. A team-entry
// placeholder of 一中 and an entry follow along.
struct RangeMeet {
    // Must stay declared before ranges, which is initialised from meet.da(); members are built in
    // the order of their declaration.
    FixtureMeet meet;
    BibRanges ranges{meet.da()};

    RangeMeet()
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("甲组B"), 1);
        // A unit gets one row per group with the tID gID * 1000 + its number, so 一中 is 1001, 2001
        // and 3001. The athletes below refer to these ids.
        for (int g = 1; g <= 3; ++g) {
            meet.addTeam(g, 1, QStringLiteral("一中"));
            meet.addTeam(g, 2, QStringLiteral("二中"));
        }
        meet.addAthlete(1000001, 3001, QStringLiteral("甲"));
        meet.addAthlete(1000002, 3001, QStringLiteral("乙"));
        meet.addAthlete(1000003, 2001, QStringLiteral("丙"), QStringLiteral("女"));
        meet.addAthlete(1000004, 2001, QStringLiteral("丁"));
        meet.addAthlete(1000005, 2002, QStringLiteral("戊"));
        // The placeholder's negative athID keeps it out of the head counts and the numbering: it
        // must still be -1 afterwards.
        meet.addAthlete(-1, 1001, QString());
        const int e = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(3, e);
        meet.addEntry(1000001, 3, e);
    }
    // Sorted by athID, so after numbering the list reads in the order of the new numbers. IFNULL
    // lets a name that is NULL read as empty text.
    QStringList ids() { return meet.rows(QStringLiteral("SELECT athID, IFNULL(name, '') FROM tb_Ath ORDER BY athID")); }
};

} // namespace

TEST(BibRangesMeet, CountsEachUnitOnItsMainGroupRow)
{
    RangeMeet m;
    ASSERT_TRUE(m.ranges.CountTeamSexes()) << m.ranges.lastError().text().toStdString();
    const auto units = m.ranges.LoadTeamRanges(1);
    ASSERT_TRUE(units);
    ASSERT_EQ(units->size(), 2);
    // 甲 and 乙 from 甲组B and 丁 from 甲组A add up to three men on the main group's row; the placeholder
    // is not counted.
    EXPECT_EQ(units->at(0).men, 3);
    EXPECT_EQ(units->at(0).women, 1);
    EXPECT_EQ(units->at(1).entrants(), 1);
    // The sub-group rows keep counts of their own: in 甲组A 一中 has 丁 and 丙, 二中 only 戊.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT tID, Math, Wath FROM tb_Team WHERE gID = 2 ORDER BY tID")),
              (QStringList{"2001|1|1", "2002|1|0"}));
}

TEST(BibRangesMeet, AUnitInTwoSubGroupsIsNumberedInOneRunLowerGroupFirst)
{
    RangeMeet m;
    ASSERT_TRUE(m.ranges.CountTeamSexes());
    auto units = m.ranges.LoadTeamRanges(1);
    ASSERT_TRUE(units);
    (*units)[0].sHM = QStringLiteral("101");
    (*units)[0].eHM = QStringLiteral("110");
    (*units)[0].wxHMs = QStringLiteral("102");
    (*units)[1].sHM = QStringLiteral("111");
    (*units)[1].eHM = QStringLiteral("120");
    ASSERT_TRUE(m.ranges.NumberByRanges(*units)) << m.ranges.lastError().text().toStdString();
    // 甲组A first (丁 the man before 丙 the woman), then 甲组B; 102 passed over.
    EXPECT_EQ(m.ids(), (QStringList{"-1|", "101|丁", "103|丙", "104|甲", "105|乙", "111|戊"}));
    // The one entry belonged to 甲 under 1000001 and has to carry the new number 104, or it would
    // point to no athlete.
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT athID FROM tb_Sign")).toInt(), 104);
    // The TathID column must not be left on tb_Ath once numbering ends, whether it succeeds or, as
    // the next test checks, fails.
    EXPECT_FALSE(liveColumn(m.meet.db(), QStringLiteral("tb_Ath"), QStringLiteral("TathID")));
}

TEST(BibRangesMeet, AFailureOrAnAthleteLeftOutGivesBackEveryOldId)
{
    RangeMeet m;
    ASSERT_TRUE(m.ranges.CountTeamSexes());
    auto units = m.ranges.LoadTeamRanges(1);
    ASSERT_TRUE(units);
    (*units)[0].sHM = QStringLiteral("101");
    (*units)[0].eHM = QStringLiteral("110");
    (*units)[1].sHM = QStringLiteral("111");
    (*units)[1].eHM = QStringLiteral("120");
    const QStringList before = m.ids();
    // Without missing numbers the run is 丁 101, 丙 102, 甲 103, so the trigger strikes in the middle
    // of the first unit's block.
    m.meet.exec({QStringLiteral("CREATE TRIGGER range_fail BEFORE UPDATE OF athID ON tb_Ath WHEN NEW.athID = 103"
                                " BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    EXPECT_FALSE(m.ranges.NumberByRanges(*units));
    EXPECT_TRUE(m.ranges.lastError().text().contains(QStringLiteral("injected")));
    EXPECT_EQ(m.ids(), before);
    // No athlete may be left on a parked id, which lies at -10000000 or below; the placeholder's
    // -1 is outside that range.
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID <= -10000000")).toInt(), 0);
    EXPECT_FALSE(liveColumn(m.meet.db(), QStringLiteral("tb_Ath"), QStringLiteral("TathID")));
    // Dropped so that the next refusal can only come from the unit that is left out.
    m.meet.exec({QStringLiteral("DROP TRIGGER range_fail")});
    // 二中 left without a block in the list: its athlete would stay parked.
    units->removeLast();
    EXPECT_FALSE(m.ranges.NumberByRanges(*units));
    EXPECT_EQ(m.ids(), before);
}

TEST(BibRangesMeet, SavedRangesFallBackToTheOrderBookSpanAndShowInTheSnapshot)
{
    RangeMeet m;
    // The span is written with a full-width ～. 二中 has no saved sHM and eHM, so loading splits this
    // text into 201 and 230; 一中 has neither and stays "-".
    m.meet.exec({QStringLiteral("UPDATE tb_Team SET CodeArea = '201～230' WHERE tID = 1002")});
    auto units = m.ranges.LoadTeamRanges(0);
    ASSERT_TRUE(units);
    EXPECT_EQ(rangeBlocksOf(*units), (QStringList{"-", "201-230"}));
    const QString before = m.ranges.snapshot();
    (*units)[0].sHM = QStringLiteral("101");
    (*units)[0].eHM = QStringLiteral("110");
    QStringList lost;
    ASSERT_TRUE(m.ranges.SaveRanges(3, *units, 1, QStringLiteral("10"), &lost));
    EXPECT_TRUE(lost.isEmpty());
    EXPECT_NE(m.ranges.snapshot(), before);
    // The group's row takes the first unit's start and the last unit's end, 101 and 230, with the
    // option text beside them.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT gID, sHM, eHM, optHMs FROM tb_Group WHERE gID IN (0, 1) ORDER BY gID")),
              (QStringList{"1|101|230|10"}));
    // 二中's span came from CodeArea and is now saved as a range of its own.
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT tID, sHM, eHM FROM tb_Team WHERE gID = 1 ORDER BY tID")),
              (QStringList{"1001|101|110", "1002|201|230"}));
}

// ---- The number pool ---------------------------------------------------------------------

TEST(BibPoolNumbers, PassOverMissingNumbersAndCountWhatIsUsable)
{
    // Eight numbers are wanted from 1 on; skipping 3 and 4 stretches the run to 10.
    EXPECT_EQ(MakePoolNumbers(8, 1, {3, 4}), (QList<qint64>{1, 2, 5, 6, 7, 8, 9, 10}));
    // A ninth athlete finds eight usable numbers.
    EXPECT_EQ(bibPoolUsable(1, 10, 2), 8);
    EXPECT_EQ(bibPoolTooSmallText(9, 8), QStringLiteral("运动会共有队员：9 名\r\n\r\n但是只有 8 个号码可用\r\n\r\n请重新设置"));
    // A pool of one number.
    EXPECT_EQ(bibPoolUsable(5, 5, 0), 1);
    EXPECT_EQ(MakePoolNumbers(1, 5, {}), (QList<qint64>{5}));
}

TEST(BibPoolMeet, ANewMeetsPoolIsMadeAtFirstOpeningAndMarksComeAndGo)
{
    FixtureMeet meet;
    BibPoolStore store(meet.da());
    const auto pool = store.openPool(4);
    ASSERT_TRUE(pool) << store.lastError().text().toStdString();
    EXPECT_EQ(pool->digits, 4);
    EXPECT_EQ(pool->lowest, 1);
    EXPECT_EQ(pool->highest, 9999);
    const QString fresh = store.snapshot();
    // Each line is hmID|nHM: -1 holds the digits, 0 the lowest and 1 the highest number, and rows
    // with 2 hold one missing number each.
    EXPECT_EQ(fresh, QStringLiteral("-1|4\n0|1\n1|9999"));
    ASSERT_TRUE(store.setMissing(7, true));
    // Marking the same number again succeeds but must not add a second row, so that one unmarking
    // restores the fresh state.
    ASSERT_TRUE(store.setMissing(7, true));
    EXPECT_EQ(meet.count(QStringLiteral("tb_HMDef"), QStringLiteral("hmID = 2")), 1);
    ASSERT_TRUE(store.setMissing(7, false));
    EXPECT_EQ(store.snapshot(), fresh);
    // Saving keeps the marks and drops rows above 2.
    meet.exec({QStringLiteral("INSERT INTO tb_HMDef (hmID, nHM) VALUES (2, 3), (5, 1)")});
    // The row with hmID 5 disappears, while the missing number 3 stays beside the new bounds.
    ASSERT_TRUE(store.SavePool(3, 1, 10));
    EXPECT_EQ(store.snapshot(), QStringLiteral("-1|3\n0|1\n1|10\n2|3"));
}
