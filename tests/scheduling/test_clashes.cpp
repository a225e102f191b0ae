// Entry clashes of the timetable: the level of a gap under the thresholds, the pairs and partner
// lists of an athlete's rounds in one unit, the combined-event entries in their sub-event rounds,
// the two tb_JX rows per pair, and the thresholds' settings row.
#include "scheduling/clashes.h"

#include "core/jetfunctions.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// 甲组 with 100米 heats (09:00), 跳远 (09:40) and the decathlon's 100米 (10:20) in unit 1;
// 张三 in 100米 and 跳远, 李四 in 跳远 and the decathlon.
struct ClashMeet {
    explicit ClashMeet(FixtureMeet &meet)
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        const int decathlon = meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
        for (const int e : {m100, jump, decathlon})
            meet.addGroupEvent(1, e);
        meet.addRound(1, m100, 1, 2, 1);
        meet.addRound(1, jump, 6, 1, 1);
        meet.addRound(1, m100, 10, 1, 1); // the decathlon's 100米
        meet.exec({QStringLiteral("UPDATE tb_ER SET bsTime = '09:00' WHERE eventID = %1 AND roundID = 1").arg(m100),
                   QStringLiteral("UPDATE tb_ER SET bsTime = '09:40' WHERE eventID = %1").arg(jump),
                   QStringLiteral("UPDATE tb_ER SET bsTime = '10:20' WHERE roundID = 10")});
        team = meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addAthlete(7, team, QStringLiteral("张三"));
        meet.addAthlete(8, team, QStringLiteral("李四"));
        meet.addEntry(7, 1, m100);
        meet.addEntry(7, 1, jump);
        meet.addEntry(8, 1, jump);
        meet.addEntry(8, 1, decathlon);
    }
    int m100 = 0, jump = 0, team = 0;
};

// The entries as one text each: unit, round, level, count, partners, start.
QStringList clashTexts(const QList<ClashEntry> &entries)
{
    QStringList out;
    for (const ClashEntry &e : entries)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(e.gcID).arg(e.gerID).arg(e.level).arg(e.count).arg(e.partners).arg(e.start);
    return out;
}

struct GapCase {
    const char *name;
    const char *second;       // the second round's start; the first starts at 09:00
    QList<int> thresholds;
    int level;                // -1: no clash
    int gap = 0;              // minutes from the first round's start to the second's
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
    EXPECT_EQ(pairs[0].m, c.gap);
    EXPECT_EQ(pairs[1].m, -c.gap);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ClashGapTest,
    testing::Values(GapCase{"TwentyFiveMinutes", "09:25", defaultClashThresholds(), 0, 25},
                    GapCase{"FortyFiveMinutes", "09:45", defaultClashThresholds(), 1, 45},
                    GapCase{"HeatsAndFinalOfOneEvent", "10:50", defaultClashThresholds(), 3, 110},
                    GapCase{"TwoAndAHalfHours", "11:30", defaultClashThresholds(), -1},
                    GapCase{"EqualStarts", "09:00", defaultClashThresholds(), 0, 0},
                    GapCase{"LevelTwoSwitchedOff", "10:15", {30, 60, 0, 120}, 3, 75},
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
    const ClashMeet c(meet);
    const int m100 = c.m100, jump = c.jump;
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

// A combined event's entrant is in the scheduled sub-event rounds of that event alone: the round's
// number is the event's, its group the entry's, its sex digit the event's less 3. Each case adds
// one athlete, entered in 跳远 (09:40) and in a combined event that is not the decathlon whose
// 100米 runs at 10:20 in group 1: no clash may come of it.
TEST(ClashSearch, ACombinedEntryCountsOnlyInItsOwnEventsSubEventRounds)
{
    struct Case {
        const char *name;
        int evID;     // the combined event entered
        int gID;      // the group of that entry
    };
    const Case cases[] = {
        {"the decathlon of another group", 410, 2},
        {"a women's combined event of the same number", 510, 1},
        {"a men's combined event of another number", 411, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FixtureMeet meet;
        ASSERT_TRUE(meet.isOpen());
        const ClashMeet m(meet);
        meet.addGroup(2, QStringLiteral("乙组"));
        const int other = c.evID == 410 ? 1410
                                        : meet.addCatalogueEvent(c.evID, c.evID >= 500 ? QStringLiteral("女子") : QStringLiteral("男子"),
                                                                 QStringLiteral("全能"), QStringLiteral("全能"));
        meet.addGroupEvent(c.gID, other);
        meet.addAthlete(9, m.team, QStringLiteral("王五"));
        meet.addEntry(9, 1, m.jump);
        meet.addEntry(9, c.gID, other);
        QString error;
        ASSERT_TRUE(searchClashes(meet.da(), defaultClashThresholds(), &error)) << error.toStdString();
        EXPECT_EQ(meet.rows(QStringLiteral("SELECT DISTINCT athID FROM tb_JX ORDER BY athID")), QStringList({"7", "8"}));
    }
}

// The timetable opens on the stored search while nothing it read has changed: the same entries
// in the same order, names as they stand, nothing written. A changed entry, start, unit of an
// athlete or threshold brings the search back, which is stored again.
TEST(ClashSearch, TheStoredSearchServesUntilWhatItReadChanges)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    const ClashMeet c(meet);
    const int other = meet.addTeam(1, 2, QStringLiteral("二中"));
    int commits = 0;
    sqlite3_commit_hook(sqliteHandleOf(meet.db()), [](void *n) { return ++*static_cast<int *>(n), 0; }, &commits);
    const QList<int> thresholds = defaultClashThresholds();
    QString error;
    const auto searched = currentClashes(meet.da(), thresholds, &error);
    ASSERT_TRUE(searched) << error.toStdString();
    EXPECT_EQ(commits, 1) << "the first search is stored";

    commits = 0;
    const auto again = currentClashes(meet.da(), thresholds, &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(clashTexts(*again), clashTexts(*searched));
    meet.exec({QStringLiteral("UPDATE tb_Ath SET name = '张三丰' WHERE athID = 7")});
    commits = 0;
    EXPECT_TRUE(clashTexts(currentClashes(meet.da(), thresholds, &error).value_or(QList<ClashEntry>())).join(' ').contains(QStringLiteral("张三丰")));
    EXPECT_EQ(commits, 0) << "a name is read as it stands, without a search";

    const struct {
        const char *change;
        QString sql;
        QList<int> thresholds;
        int entries; // clash entries after the change
    } changes[] = {
        {"an entry", QStringLiteral("DELETE FROM tb_Sign WHERE athID = 8"), thresholds, 2},
        {"an athlete's unit", QStringLiteral("UPDATE tb_Ath SET tID = %1 WHERE athID = 7").arg(other), thresholds, 2},
        {"a start", QStringLiteral("UPDATE tb_ER SET bsTime = '12:00' WHERE eventID = %1").arg(c.jump), thresholds, 0},
        {"the thresholds", QString(), {30, 60, 90, 200}, 2},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.change);
        if (!change.sql.isEmpty())
            meet.exec({change.sql});
        commits = 0;
        const auto found = currentClashes(meet.da(), change.thresholds, &error);
        ASSERT_TRUE(found) << error.toStdString();
        EXPECT_EQ(commits, 1) << "searched and stored again";
        EXPECT_EQ(found->size(), change.entries);
        commits = 0;
        EXPECT_EQ(clashTexts(currentClashes(meet.da(), change.thresholds, &error).value_or(QList<ClashEntry>())), clashTexts(*found));
        EXPECT_EQ(commits, 0);
    }
    sqlite3_commit_hook(sqliteHandleOf(meet.db()), nullptr, nullptr);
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

namespace {

// A round of the details' fixture: its key, start and texts as a unit grid shows them.
struct DetailRound {
    qint64 key;
    const char *start;
    ClashRoundText text;
};

// The clash entries of these entries (athlete, round index), each placed at grid 0, row = index + 1.
QList<ClashEntry> placedClashes(const QList<DetailRound> &rounds, const QList<QPair<qint64, int>> &entries)
{
    QList<ClashEntryRow> rows;
    for (const auto &[athID, i] : entries)
        rows.append({athID, 1, QString::fromLatin1(rounds[i].start), rounds[i].key, QStringLiteral("选手%1").arg(athID),
                     QStringLiteral("队%1").arg(athID % 2)});
    QList<ClashEntry> out = computeClashes(rows, defaultClashThresholds());
    for (ClashEntry &e : out)
        for (int i = 0; i < rounds.size(); ++i)
            if (rounds[i].key == e.gerID) {
                e.grid = 0;
                e.row = i + 1;
            }
    return out;
}

} // namespace

TEST(ClashDetails, PartnersComeNearestFirstWithTheirCountsAndColumnsEveryLineSharesAreHidden)
{
    const ClashRoundText men{QStringLiteral("甲组"), QStringLiteral("男"), QString(), QStringLiteral("预")};
    auto named = [](ClashRoundText t, const QString &event, const QString &label = QString()) {
        t.event = event;
        if (!label.isNull())
            t.label = label;
        return t;
    };
    const QList<DetailRound> rounds{
        {100110201, "09:10", named(men, QStringLiteral("100米"))},
        {100115201, "09:00", named(men, QStringLiteral("跳远"))},
        {100110301, "09:40", named(men, QStringLiteral("200米"))},
        {100115501, "10:20", named(men, QStringLiteral("铅球"))},
    };
    // 7 in all four rounds, 8 in 100米 and 200米.
    const QList<ClashEntry> entries = placedClashes(rounds, {{7, 0}, {7, 1}, {7, 2}, {7, 3}, {8, 0}, {8, 2}});
    const auto textOf = [&rounds](const ClashEntry &e) { return rounds.value(e.row - 1).text; };
    const auto run = std::find_if(entries.begin(), entries.end(), [](const ClashEntry &e) { return e.gerID == 100110201; });
    ASSERT_NE(run, entries.end());
    const ClashDetails d = clashDetails(*run, entries, textOf);
    EXPECT_EQ(d.caption, QStringLiteral("甲组 男 100米 预 兼项详情"));
    QStringList lines;
    for (const ClashDetailRow &r : d.rows)
        lines << QStringLiteral("%1|%2|%3|%4|%5").arg(r.partner.event).arg(r.count).arg(r.gap).arg(r.name).arg(r.athID);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("跳远|1|-10|选手7|7"), QStringLiteral("200米|2|30|选手7|7"),
                                  QStringLiteral("200米|2|30|选手8|8"), QStringLiteral("铅球|1|70|选手7|7")}));
    EXPECT_TRUE(d.hideGroup);
    EXPECT_TRUE(d.hideSex);
    EXPECT_FALSE(d.hideLabel);

    // The gap comes from the partner's own start, wherever the partner stands and whatever blinks.
    const auto shot = std::find_if(entries.begin(), entries.end(), [](const ClashEntry &e) { return e.gerID == 100115501; });
    const ClashDetails back = clashDetails(*shot, entries, textOf);
    ASSERT_EQ(back.rows.size(), 3);
    EXPECT_EQ(back.rows[0].gap, -40);
    EXPECT_EQ(back.rows[2].gap, -80);
}

TEST(ClashDetails, ADifferentGroupKeepsGroupAndSexAndASubEventRoundHasNoLabelOfItsOwn)
{
    const QList<DetailRound> rounds{
        {100110201, "09:00", {QStringLiteral("甲组"), QStringLiteral("男"), QStringLiteral("100米"), QStringLiteral("预")}},
        {200115201, "09:20", {QStringLiteral("乙组"), QStringLiteral("男"), QStringLiteral("跳远"), QStringLiteral("决")}},
        {100110110, "09:30", {QStringLiteral("甲组"), QStringLiteral("男"), QStringLiteral("100米"), QStringLiteral("100米")}},
    };
    const QList<ClashEntry> entries = placedClashes(rounds, {{7, 0}, {7, 1}, {7, 2}});
    const ClashDetails d = clashDetails(entries[0], entries, [&rounds](const ClashEntry &e) { return rounds.value(e.row - 1).text; });
    ASSERT_EQ(d.rows.size(), 2);
    EXPECT_FALSE(d.hideGroup) << "the groups differ";
    EXPECT_FALSE(d.hideSex) << "the sex column goes only with the group column";
    EXPECT_FALSE(d.hideLabel);
    EXPECT_EQ(d.rows[1].partner.label, QString()) << "a sub-event round's label repeats its event";
    const ClashDetails sub = clashDetails(entries[2], entries, [&rounds](const ClashEntry &e) { return rounds.value(e.row - 1).text; });
    EXPECT_EQ(sub.caption, QStringLiteral("甲组 男 100米 兼项详情"));
}

TEST(ClashBlink, ThePartnersOfTheGivenRoundsBlinkEachOnceAndAKeyEndingAnotherIsNotTaken)
{
    // Group 1's 100米 heats and group 11's: the one key ends the other.
    const qint64 g1 = 100110101, g11 = 1100110101, jump = 100115201, jump11 = 1100115201;
    const QList<ClashEntryRow> rows{
        {7, 1, QStringLiteral("09:00"), g1, QStringLiteral("张三"), QStringLiteral("一中")},
        {7, 1, QStringLiteral("09:20"), jump, QStringLiteral("张三"), QStringLiteral("一中")},
        {8, 1, QStringLiteral("09:00"), g11, QStringLiteral("李四"), QStringLiteral("二中")},
        {8, 1, QStringLiteral("09:20"), jump11, QStringLiteral("李四"), QStringLiteral("二中")},
        {9, 1, QStringLiteral("09:00"), g1, QStringLiteral("王五"), QStringLiteral("一中")},
        {9, 1, QStringLiteral("09:50"), jump, QStringLiteral("王五"), QStringLiteral("一中")}};
    QList<ClashEntry> entries = computeClashes(rows, defaultClashThresholds());
    for (int i = 0; i < entries.size(); ++i) {
        entries[i].grid = i % 2;
        entries[i].row = i + 1;
    }
    const auto at = [&entries](qint64 key) {
        return *std::find_if(entries.begin(), entries.end(), [key](const ClashEntry &e) { return e.gerID == key; });
    };
    const ClashEntry j = at(jump);
    EXPECT_EQ(clashBlinkPositions(entries, {g1}), (QList<ClashBlink>{{j.grid, j.row, 0}}))
        << "跳远 once, at its worst level, although two athletes name 100米";
    EXPECT_EQ(clashBlinkPositions(entries, {g1, g11}).size(), 2);
    EXPECT_TRUE(clashBlinkPositions(entries, {100115501}).isEmpty());
}

TEST(ClashSearch, AFailedWriteSaysWhyAndLeavesTbJxAsItWas)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    meet.addGroup(1, QStringLiteral("甲组"));
    const int m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
    for (const int e : {m100, jump}) {
        meet.addGroupEvent(1, e);
        meet.addRound(1, e, 1, 1, 1);
    }
    meet.exec({QStringLiteral("UPDATE tb_ER SET bsTime = '09:00' WHERE eventID = %1").arg(m100),
               QStringLiteral("UPDATE tb_ER SET bsTime = '09:20' WHERE eventID = %1").arg(jump)});
    meet.addAthlete(7, meet.addTeam(1, 1, QStringLiteral("一中")), QStringLiteral("张三"));
    meet.addEntry(7, 1, m100);
    meet.addEntry(7, 1, jump);
    QString error;
    ASSERT_TRUE(searchClashes(meet.da(), defaultClashThresholds(), &error)) << error.toStdString();
    ASSERT_EQ(meet.count(QStringLiteral("tb_JX")), 2);

    // The second row of the refill is refused: the search fails with the reason and the table
    // keeps the rows of the search before.
    meet.exec({QStringLiteral("CREATE TRIGGER jx_full BEFORE INSERT ON tb_JX WHEN (SELECT count(*) FROM tb_JX) >= 1 "
                              "BEGIN SELECT RAISE(ABORT, 'tb_JX is full'); END")});
    EXPECT_FALSE(searchClashes(meet.da(), defaultClashThresholds(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("tb_JX is full"))) << error.toStdString();
    EXPECT_EQ(meet.count(QStringLiteral("tb_JX")), 2);
}
