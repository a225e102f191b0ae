// A round read for its grouping on a small meet: its entries by team with test entrants last
// (relay teams by their placeholders, a sub-event round under its combined event), the heats
// they are distributed into, and a saved start list read back into the heat grid.
#include "scheduling/groupingstore.h"
#include "scheduling/roundentries.h"

#include "heatgridtext.h"
#include "support/fixturemeet.h"

#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Group 甲组 with units 一中 (1001), 二中 (1002) and 三中 (1003), added in the order 三中, 一中,
// 二中 so that the table's own order is not the unit order; the 100 m (1101) and the 4×100 m
// (1121) with a first round each.
class RoundEntriesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        t3 = meet.addTeam(1, 3, QStringLiteral("三中"));
        t1 = meet.addTeam(1, 1, QStringLiteral("一中"));
        t2 = meet.addTeam(1, 2, QStringLiteral("二中"));
        e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        relay = meet.addCatalogueEvent(121, QStringLiteral("男子"), QStringLiteral("4×100米"));
        jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        for (const int e : {e100, relay, jump}) {
            meet.addGroupEvent(1, e);
            meet.addRound(1, e, 0, 1);
        }
    }

    void athlete(qint64 athID, int tID, const QString &name, int eventID)
    {
        meet.addAthlete(athID, tID, name);
        meet.addEntry(athID, 1, eventID);
    }
    void relayTeam(qint64 athID, int tID, const QString &eTeam)
    {
        meet.addAthlete(athID, tID, QString());
        meet.exec({QStringLiteral("UPDATE tb_Ath SET eTeam = '%1' WHERE athID = %2").arg(eTeam).arg(athID)});
        meet.addEntry(athID, 1, relay);
    }
    QList<RoundEntry> read(const RoundKey &round, bool teamEvent, quint32 seed, int bibDigits = 3)
    {
        QRandomGenerator random(seed);
        QString error;
        const std::optional<QList<RoundEntry>> entries =
            readRoundEntries(meet.da(), round, teamEvent, bibDigits, random, &error);
        EXPECT_TRUE(entries) << error.toStdString();
        return entries.value_or(QList<RoundEntry>());
    }
    static QList<qint64> idsOf(const QList<RoundEntry> &entries)
    {
        QList<qint64> ids;
        for (const RoundEntry &e : entries)
            ids << e.athID;
        return ids;
    }

    FixtureMeet meet;
    int t1 = 0, t2 = 0, t3 = 0;
    int e100 = 0, relay = 0, jump = 0;
};

TEST_F(RoundEntriesTest, TeamsInUnitOrderAtRandomInsideAndTestEntrantsLast)
{
    athlete(301, t3, QStringLiteral("丙一"), e100);
    athlete(201, t2, QStringLiteral("乙一"), e100);
    athlete(202, t2, QStringLiteral("乙二◆"), e100);
    athlete(203, t2, QStringLiteral("乙三"), e100);
    athlete(204, t2, QStringLiteral("乙四"), e100);
    athlete(101, t1, QStringLiteral("甲一"), e100);
    athlete(102, t1, QStringLiteral("甲二"), e100);
    // Not of this round: another event, another group, a relay placeholder.
    athlete(103, t1, QStringLiteral("甲三"), jump);
    meet.addGroup(2, QStringLiteral("乙组"));
    meet.addGroupEvent(2, e100);
    meet.addTeam(2, 1, QStringLiteral("一中"));
    meet.addAthlete(401, 2001, QStringLiteral("丁一"));
    meet.addEntry(401, 2, e100);
    relayTeam(-1, t1, QStringLiteral("A队"));
    meet.addEntry(-1, 1, e100);

    QSet<QString> orders;
    for (quint32 seed = 1; seed <= 30; ++seed) {
        const QList<RoundEntry> entries = read(RoundKey{1, e100, 0}, false, seed);
        const QList<qint64> ids = idsOf(entries);
        ASSERT_EQ(ids.size(), 7) << seed;
        EXPECT_EQ(QSet<qint64>(ids.begin(), ids.begin() + 2), (QSet<qint64>{101, 102})) << seed;
        EXPECT_EQ(QSet<qint64>(ids.begin() + 2, ids.begin() + 5), (QSet<qint64>{201, 203, 204})) << seed;
        EXPECT_EQ(ids.mid(5), (QList<qint64>{202, 301})) << seed;
        EXPECT_TRUE(entries.at(5).test);
        // The same seed reads the same order.
        EXPECT_EQ(idsOf(read(RoundKey{1, e100, 0}, false, seed)), ids);
        QStringList text;
        for (const qint64 id : ids)
            text << QString::number(id);
        orders.insert(text.join(QLatin1Char(' ')));
    }
    // The order inside a team is drawn, not the order of the table.
    EXPECT_GT(orders.size(), 4);

    const QList<RoundEntry> entries = read(RoundKey{1, e100, 0}, false, 1);
    for (const RoundEntry &e : entries) {
        EXPECT_EQ(e.heat, 0);
        if (e.athID == 301) {
            EXPECT_EQ(e.tName, QStringLiteral("三中"));
            EXPECT_EQ(e.text, QStringLiteral("301\r\n丙一\r\n三中"));
        }
    }
}

TEST_F(RoundEntriesTest, TwoUnitsOfTheSameNameKeepTheirOwnPlaces)
{
    // 二中 (1002) renamed 一中: its athletes still come after all of 1001's and before 1003's.
    meet.exec({QStringLiteral("UPDATE tb_Team SET tName = '一中' WHERE tID = %1").arg(t2)});
    athlete(301, t3, QStringLiteral("丙一"), e100);
    athlete(201, t2, QStringLiteral("乙一"), e100);
    athlete(202, t2, QStringLiteral("乙二"), e100);
    athlete(101, t1, QStringLiteral("甲一"), e100);
    athlete(102, t1, QStringLiteral("甲二◆"), e100);
    for (quint32 seed = 1; seed <= 20; ++seed) {
        const QList<qint64> ids = idsOf(read(RoundKey{1, e100, 0}, false, seed));
        ASSERT_EQ(ids.size(), 5) << seed;
        EXPECT_EQ(ids.mid(0, 2), (QList<qint64>{101, 102})) << seed;
        EXPECT_EQ(QSet<qint64>(ids.begin() + 2, ids.begin() + 4), (QSet<qint64>{201, 202})) << seed;
        EXPECT_EQ(ids.at(4), 301) << seed;
    }
}

TEST_F(RoundEntriesTest, AnAthleteWithoutABibNumberShowsTheNameFirst)
{
    athlete(1000001, t1, QStringLiteral("甲一"), e100);
    athlete(7, t1, QStringLiteral("甲二"), e100);
    const QList<RoundEntry> entries = read(RoundKey{1, e100, 0}, false, 3, 4);
    QMap<qint64, QString> texts;
    for (const RoundEntry &e : entries)
        texts.insert(e.athID, e.text);
    EXPECT_EQ(texts.value(1000001), QStringLiteral("甲一\r\n\r\n一中"));
    EXPECT_EQ(texts.value(7), QStringLiteral("0007\r\n甲二\r\n一中"));
}

TEST_F(RoundEntriesTest, ARelayReadsItsTeamsWithTheTestTeamLast)
{
    relayTeam(-3, t2, QStringLiteral("B队◆"));
    relayTeam(-4, t2, QStringLiteral("A队"));
    relayTeam(-5, t1, QString());
    athlete(101, t1, QStringLiteral("甲一"), relay); // a runner entered by mistake is no team
    const QList<RoundEntry> entries = read(RoundKey{1, relay, 0}, true, 5);
    EXPECT_EQ(idsOf(entries), (QList<qint64>{-5, -4, -3}));
    EXPECT_EQ(entries.at(1).text, QStringLiteral("A队\r\n\r\n二中"));
    EXPECT_TRUE(entries.at(2).test);
    EXPECT_EQ(entries.at(0).text, QStringLiteral("\r\n\r\n一中"));
}

TEST_F(RoundEntriesTest, ASubEventRoundReadsTheCombinedEventsEntries)
{
    const int decathlon =
        meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
    meet.addSubEvent(410, 101, 1);
    meet.addGroupEvent(1, decathlon);
    meet.addRound(1, e100, 10, 1);
    athlete(101, t1, QStringLiteral("甲一"), decathlon);
    athlete(102, t1, QStringLiteral("甲二"), e100); // the 100 m on its own
    EXPECT_EQ(entryEventID(RoundKey{1, e100, 10}), decathlon);
    EXPECT_EQ(entryEventID(RoundKey{1, e100, 0}), e100);
    EXPECT_EQ(idsOf(read(RoundKey{1, e100, 10}, false, 1)), QList<qint64>{101});
    EXPECT_EQ(idsOf(read(RoundKey{1, e100, 0}, false, 1)), QList<qint64>{102});
}

// The positions a heat's entries stand in.
QList<int> usedPositions(const HeatGrid &grid, int heat)
{
    QList<int> used;
    for (int p = 1; p <= grid.positions(); ++p)
        if (!grid.isFree(heat, p))
            used << p;
    return used;
}

struct BuildCase {
    const char *name;
    int entries;
    int heats;
    int heatSize;
    int eventCode;
    int raisedSize;     // the heat size afterwards
    int inHeat1;        // entries in heat 1
    QList<int> allowed; // the positions heat 1's entries may stand in
};

class BuildRoundHeatsTest : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildRoundHeatsTest, RaisesTheHeatSizeAndChoosesTheDistribution)
{
    const BuildCase &c = GetParam();
    QList<RoundEntry> entries = teamEntries({c.entries});
    LaneDrawState lanes;
    lanes.heatSize = c.heatSize;
    lanes.laneCount = 8;
    lanes.eventCode = c.eventCode;
    QRandomGenerator random(11);
    const HeatGrid grid = buildRoundHeats(entries, c.heats, lanes, false, random);
    EXPECT_EQ(lanes.heatSize, c.raisedSize);
    ASSERT_EQ(grid.heats(), c.heats);
    EXPECT_TRUE(grid.numbered());
    const QList<int> used = usedPositions(grid, 1);
    EXPECT_EQ(used.size(), c.inHeat1);
    for (const int p : used)
        EXPECT_TRUE(c.allowed.contains(p)) << p;
    for (const RoundEntry &e : entries)
        EXPECT_GE(e.heat, 1) << e.athID;
    EXPECT_EQ(grid.total(), c.entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildRoundHeatsTest,
    testing::Values(
        // A track heat of at most 10: lanes drawn from the 8-lane priorities (3 to 6 first).
        BuildCase{"TrackLanes", 3, 1, 8, 1, 8, 3, {3, 4, 5, 6}},
        // 9 entries in one heat of 8 make a heat of 9, still drawn as lanes.
        BuildCase{"RaisedToNine", 9, 1, 8, 1, 9, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // 12 in one heat of 8: a heat of 12 is spread in order of trial from position 1.
        BuildCase{"RaisedBeyondTen", 12, 1, 8, 1, 12, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        BuildCase{"LargeTrackHeat", 3, 1, 11, 1, 11, 3, {1, 2, 3}},
        // A field event is spread, whatever its heat size.
        BuildCase{"Field", 3, 1, 8, 52, 8, 3, {1, 2, 3}},
        // Two heats of ten from 20 entries.
        BuildCase{"TwoHeats", 20, 2, 8, 1, 10, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}),
    [](const testing::TestParamInfo<BuildCase> &info) { return std::string(info.param.name); });

TEST(BuildRoundHeats, ARoundWithoutEntriesGetsEmptyHeats)
{
    for (const int eventCode : {1, 52}) {
        QList<RoundEntry> none;
        LaneDrawState lanes;
        lanes.eventCode = eventCode;
        QRandomGenerator random(2);
        const HeatGrid grid = buildRoundHeats(none, 2, lanes, false, random);
        EXPECT_EQ(grid.heats(), 2) << eventCode;
        EXPECT_EQ(grid.total(), 0) << eventCode;
    }
}

TEST(BuildRoundHeats, NoHeatCountPlacesNothing)
{
    QList<RoundEntry> entries = teamEntries({3});
    LaneDrawState lanes;
    QRandomGenerator random(1);
    const HeatGrid grid = buildRoundHeats(entries, 0, lanes, false, random);
    EXPECT_EQ(grid.heats(), 0);
    for (const RoundEntry &e : entries)
        EXPECT_EQ(e.heat, 0);
}

class ReadGroupingTest : public RoundEntriesTest {
protected:
    void row(int eventID, qint64 athID, int sgID, int LO)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO)"
                                  " VALUES (1, %1, 0, %2, %3, %4)")
                       .arg(eventID)
                       .arg(athID)
                       .arg(sgID)
                       .arg(LO)});
    }
    HeatGrid grouping(int eventID, int laneCount = 8)
    {
        QString error;
        const std::optional<HeatGrid> grid = readGrouping(meet.da(), RoundKey{1, eventID, 0}, laneCount, 3, &error);
        EXPECT_TRUE(grid) << error.toStdString();
        return grid.value_or(HeatGrid());
    }
};

TEST_F(ReadGroupingTest, HeatsAndPositionsAsStoredAndATrackRoundAsWideAsItsLanes)
{
    athlete(101, t1, QStringLiteral("甲一"), e100);
    athlete(201, t2, QStringLiteral("乙一"), e100);
    athlete(301, t3, QStringLiteral("丙一"), e100);
    row(e100, 101, 2, 5);
    row(e100, 201, 1, 3);
    row(e100, 301, 2, 1);
    const HeatGrid track = grouping(e100);
    EXPECT_EQ(heatRows(track), (QStringList{"- - 201 - - - - -", "301 - - - 101 - - -"}));
    EXPECT_EQ(track.cell(2, 5).text, QStringLiteral("101\r\n甲一\r\n一中"));
    EXPECT_TRUE(track.numbered());

    meet.addEntry(101, 1, jump);
    row(jump, 101, 1, 2);
    EXPECT_EQ(heatRows(grouping(jump)), QStringList{"- 101"});
    EXPECT_EQ(grouping(relay).heats(), 0);
}

TEST_F(ReadGroupingTest, EveryEntrantStaysInViewWhenTwoShareACell)
{
    for (const qint64 a : {101, 102, 103, 104, 105})
        athlete(a, t1, QStringLiteral("甲%1").arg(a), e100);
    row(e100, 101, 1, 2);
    row(e100, 102, 1, 2); // the same cell as 101
    row(e100, 103, 1, 0); // no position
    row(e100, 104, 1, 3);
    row(e100, 105, 100, 1); // no heat of its own
    // Put aside in the order read: 103 (no position) before 102 (its cell taken).
    EXPECT_EQ(heatRows(grouping(e100, 4)), QStringList{"- 101 104 103 102"});
}

TEST_F(ReadGroupingTest, ASavedGroupingReadsBackAsItWasSaved)
{
    for (int k = 1; k <= 5; ++k) {
        athlete(100 + k, t1, QStringLiteral("甲%1").arg(k), e100);
        athlete(200 + k, t2, QStringLiteral("乙%1").arg(k), e100);
    }
    QList<RoundEntry> entries = read(RoundKey{1, e100, 0}, false, 9);
    LaneDrawState lanes;
    lanes.eventCode = 1;
    QRandomGenerator random(9);
    HeatGrid grid = buildRoundHeats(entries, 2, lanes, false, random);
    QString error;
    ASSERT_TRUE(SaveGrouping(meet.da(), RoundKey{1, e100, 0}, grid, {}, &error)) << error.toStdString();

    const HeatGrid back = grouping(e100);
    EXPECT_EQ(heatRows(back), heatRows(grid));
    for (int h = 1; h <= grid.heats(); ++h)
        for (int p = 1; p <= grid.positions(); ++p)
            EXPECT_EQ(back.cell(h, p), grid.cell(h, p)) << h << "/" << p;
}

} // namespace
