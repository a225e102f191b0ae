// Entry clashes of the timetable: the level of a gap under the thresholds, the pairs and partner
// lists of an athlete's rounds in one unit, the combined-event entries in their sub-event rounds,
// the two tb_JX rows per pair, and the thresholds' settings row.
#include "scheduling/clashes.h"

#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

struct GapCase {
    const char *name;
    const char *second;       // the second round's start; the first starts at 09:00
    QList<int> thresholds;
    int level;                // -1: no clash
};

class ClashGapTest : public testing::TestWithParam<GapCase> {};

} // namespace

TEST_P(ClashGapTest, TheFirstLevelWhoseThresholdHoldsTheGap)
{
    const GapCase &c = GetParam();
    const QList<ClashEntryRow> rows{{7, 1, QStringLiteral("09:00"), 100110101, QStringLiteral("张三"), QStringLiteral("一中")},
                                    {7, 1, QString::fromLatin1(c.second), 100115201, QStringLiteral("张三"), QStringLiteral("一中")}};
    QList<ClashPair> pairs;
    const QList<ClashEntry> entries = computeClashes(rows, c.thresholds, &pairs);
    if (c.level < 0) {
        EXPECT_TRUE(entries.isEmpty());
        EXPECT_TRUE(pairs.isEmpty());
        return;
    }
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].level, c.level);
    EXPECT_EQ(entries[1].level, c.level);
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[0].m, -pairs[1].m);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ClashGapTest,
    testing::Values(GapCase{"TwentyFiveMinutes", "09:25", defaultClashThresholds(), 0},
                    GapCase{"FortyFiveMinutes", "09:45", defaultClashThresholds(), 1},
                    GapCase{"HeatsAndFinalOfOneEvent", "10:50", defaultClashThresholds(), 3},
                    GapCase{"TwoAndAHalfHours", "11:30", defaultClashThresholds(), -1},
                    GapCase{"EqualStarts", "09:00", defaultClashThresholds(), 0},
                    GapCase{"LevelTwoSwitchedOff", "10:15", {30, 60, 0, 120}, 3},
                    GapCase{"NoStart", "", defaultClashThresholds(), -1}),
    [](const testing::TestParamInfo<GapCase> &info) { return std::string(info.param.name); });

TEST(ClashEntries, PartnersAreListedPerAthleteWithTheWorstLevel)
{
    // Two athletes in 100米 (09:00) and 跳远 (09:20); one of them also in 铅球 (10:10).
    const qint64 run = 100110101, jump = 100115201, shot = 100115501;
    const QList<ClashEntryRow> rows{
        {7, 1, QStringLiteral("09:00"), run, QStringLiteral("张三"), QStringLiteral("一中")},
        {8, 1, QStringLiteral("9:00"), run, QStringLiteral("李四"), QStringLiteral("二中")},
        {7, 1, QStringLiteral("09:20"), jump, QStringLiteral("张三"), QStringLiteral("一中")},
        {8, 1, QStringLiteral("09:20"), jump, QStringLiteral("李四"), QStringLiteral("二中")},
        {7, 1, QStringLiteral("10:10"), shot, QStringLiteral("张三"), QStringLiteral("一中")},
        // The same rounds in another unit are another athlete's business.
        {9, 2, QStringLiteral("09:10"), 200110101, QStringLiteral("王五"), QStringLiteral("三中")}};
    const QList<ClashEntry> e = computeClashes(rows, defaultClashThresholds());
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0].gerID, run);
    EXPECT_EQ(e[0].level, 0);
    EXPECT_EQ(e[0].count, 3);
    EXPECT_EQ(e[0].partners, QStringLiteral("%1|一中|张三|7↓%2|一中|张三|7↓%1|二中|李四|8").arg(jump).arg(shot));
    EXPECT_EQ(e[2].gerID, shot);
    EXPECT_EQ(e[2].level, 1) << "50 minutes after 跳远";
    EXPECT_EQ(e[2].count, 2);
}

TEST(ClashSearch, OrdinaryAndCombinedEntriesFillTbJxWithTwoRowsPerPair)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    meet.addGroup(1, QStringLiteral("甲组"));
    const int m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
    const int decathlon = meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
    for (const int e : {m100, jump, decathlon})
        meet.addGroupEvent(1, e);
    meet.addRound(1, m100, 1, 2, 1);
    meet.addRound(1, jump, 6, 1, 1);
    meet.addRound(1, m100, 10, 1, 1); // the decathlon's 100米
    meet.exec({QStringLiteral("UPDATE tb_ER SET bsTime = '09:00' WHERE eventID = %1 AND roundID = 1").arg(m100),
               QStringLiteral("UPDATE tb_ER SET bsTime = '09:40' WHERE eventID = %1").arg(jump),
               QStringLiteral("UPDATE tb_ER SET bsTime = '10:20' WHERE roundID = 10")});
    const int team = meet.addTeam(1, 1, QStringLiteral("一中"));
    meet.addAthlete(7, team, QStringLiteral("张三"));
    meet.addAthlete(8, team, QStringLiteral("李四"));
    meet.addEntry(7, 1, m100);
    meet.addEntry(7, 1, jump);
    meet.addEntry(8, 1, jump);
    meet.addEntry(8, 1, decathlon);
    QString error;
    const std::optional<QList<ClashEntry>> e = searchClashes(meet.da(), defaultClashThresholds(), &error);
    ASSERT_TRUE(e) << error.toStdString();
    // 张三: 100米 heats 09:00 and 跳远 09:40 (level 1); 李四: 跳远 09:40 and the decathlon's 100米 10:20 (level 1).
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gcID, gerID % 10000, JgerID % 10000, m, athID FROM tb_JX ORDER BY athID, m")),
              (QStringList{QStringLiteral("1|%1|%2|-40|7").arg((jump % 100) * 100 + 6).arg((m100 % 100) * 100 + 1),
                           QStringLiteral("1|%1|%2|40|7").arg((m100 % 100) * 100 + 1).arg((jump % 100) * 100 + 6),
                           QStringLiteral("1|%1|%2|-40|8").arg((m100 % 100) * 100 + 10).arg((jump % 100) * 100 + 6),
                           QStringLiteral("1|%1|%2|40|8").arg((jump % 100) * 100 + 6).arg((m100 % 100) * 100 + 10)}));
    ASSERT_EQ(e->size(), 3);
    for (const ClashEntry &c : *e)
        EXPECT_EQ(c.level, 1);

    // A second search refills the table rather than adding to it.
    ASSERT_TRUE(searchClashes(meet.da(), defaultClashThresholds(), &error));
    EXPECT_EQ(meet.count(QStringLiteral("tb_JX")), 4);
}

TEST(ClashThresholds, TheRowIsCreatedRepairedAndWrittenOnlyWhenChanged)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    EXPECT_EQ(readClashThresholds(meet.da()), defaultClashThresholds());
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'RC' AND Name = 'JXm'")),
              QStringList{QStringLiteral("30|60|90|120")});
    meet.exec({QStringLiteral("UPDATE tb_sys SET vval = '30|60' WHERE Type = 'RC' AND Name = 'JXm'")});
    EXPECT_EQ(readClashThresholds(meet.da()), defaultClashThresholds());
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'RC' AND Name = 'JXm'")),
              QStringList{QStringLiteral("30|60|90|120")});
    bool changed = true;
    ASSERT_TRUE(storeClashThresholds(meet.da(), defaultClashThresholds(), &changed));
    EXPECT_FALSE(changed);
    ASSERT_TRUE(storeClashThresholds(meet.da(), {45, 60, 0, 120}, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(readClashThresholds(meet.da()), (QList<int>{45, 60, 0, 120}));
}
