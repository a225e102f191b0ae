// Lane priorities (the stored string, the defaults by lane count, the 8-lane defaults of the
// event families) and the draw of lanes and orders of trial inside the heats.
#include "scheduling/lanedraw.h"

#include "heatgridtext.h"
#include "support/sourcetree.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

struct PriorityCase {
    const char *name;
    int heatSize;
    const char *lanes;
    int entries;
    bool nextRound;
    const char *resolved;
    int raisedHeatSize;
};

const PriorityCase kPriorityCases[] = {
    {"EmptyTakesTheDefault", 8, "", 8, false, "3,4,5,6|7,2|8|1", 8},
    // Four lanes listed for a heat of six: the default serves.
    {"ShortStringTakesTheDefault", 6, "3,4|5,6", 6, false, "3,4|2,5|6|1", 6},
    {"FullStringIsUsedAsItStands", 8, "3,4|5,6|2,7|1,8", 8, false, "3,4|5,6|2,7|1,8", 8},
    // A first round takes lanes 8, 2 and 1 in turn; a next round keeps 1 and 2 drawn by lot.
    {"FirstRoundSplitsTheOuterPair", 8, "3,4,5,6|7,8|1,2", 8, false, "3,4,5,6|7|8|2|1", 8},
    {"NextRoundKeepsTheOuterPair", 8, "3,4,5,6|7,8|1,2", 8, true, "3,4,5,6|7,8|1,2", 8},
    // Eight lanes listed from lane 3 up: the heat size rises to 10 and lanes 1 and 2 follow.
    {"HighLanesRaiseTheHeatSize", 8, "3,4,5,6,7,8,9,10", 8, false, "3,4,5,6,7,8,9,10|1,2", 10},
    {"MoreEntriesThanTheHeatSize", 8, "", 10, false, "4,5,6,7|8,3|9,2|10|1", 8},
    {"TwoLanesAreOneGroup", 2, "", 2, false, "1,2", 2},
    {"UnlistedLanesFollowLast", 2, "", 1, false, "1|2", 2},
    {"FewerEntriesThanLanes", 8, "1,2,3,4|5,6|7,8", 6, false, "1,2,3,4|5,6|7,8", 8},
    // A string that cannot be drawn from counts as empty.
    {"RepeatedLaneCountsAsEmpty", 8, "3,3,4,5|6,7|8,1", 8, false, "3,4,5,6|7,2|8|1", 8},
    {"LaneElevenCountsAsEmpty", 8, "3,4,5,6|7,2|8|11", 8, false, "3,4,5,6|7,2|8|1", 8},
    {"LaneZeroCountsAsEmpty", 8, "3,4,5,6|7,2|8|0", 8, false, "3,4,5,6|7,2|8|1", 8},
    {"TextCountsAsEmpty", 8, "3,4,a,6|7,2|8|1", 8, false, "3,4,5,6|7,2|8|1", 8},
    {"EmptyLaneCountsAsEmpty", 6, "3,4,|2,5|6,1", 6, false, "3,4|2,5|6|1", 6},
};

void PrintTo(const PriorityCase &c, std::ostream *os) { *os << c.name; }

class PriorityTest : public testing::TestWithParam<PriorityCase> {};

TEST_P(PriorityTest, ResolvesTheString)
{
    const PriorityCase &c = GetParam();
    int heatSize = c.heatSize;
    EXPECT_EQ(LanePriority(heatSize, QString::fromUtf8(c.lanes), c.entries, c.nextRound), QString::fromUtf8(c.resolved));
    EXPECT_EQ(heatSize, c.raisedHeatSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, PriorityTest, testing::ValuesIn(kPriorityCases),
                         [](const testing::TestParamInfo<PriorityCase> &info) { return info.param.name; });

TEST(LanePriority, DefaultsByLaneCount)
{
    const QStringList defaults{"2|3|1", "2,3|4|1", "2,3,4|5|1", "3,4|2,5|6|1", "3,4,5|6,2|7|1",
                               "3,4,5,6|7,2|8|1", "4,5,6|3,7|8,2|9|1", "4,5,6,7|8,3|9,2|10|1"};
    for (int lanes = 3; lanes <= 10; ++lanes) {
        int heatSize = lanes;
        EXPECT_EQ(LanePriority(heatSize, QString(), lanes, false), defaults.at(lanes - 3)) << lanes;
        EXPECT_TRUE(isValidLaneString(defaults.at(lanes - 3)));
    }
    EXPECT_EQ(defaultLanePriority(12, 4), QStringLiteral("1,2,3,4"));
}

struct FamilyCase {
    const char *caption;
    const char *lanes;
    int heatSize;
    const char *filled;
};

const FamilyCase kFamilyCases[] = {
    {"初中组      男子 100米               预赛", "", 8, "3,4,5,6|2,7|1,8"},
    {"高中组 女子 100米栏 决赛", "", 8, "3,4,5,6|2,7|1,8"},
    {"男子 110米栏 决赛", "", 8, "3,4,5,6|2,7|1,8"},
    {"女子 60米 决赛", "", 8, "3,4,5,6|2,7|1,8"},
    {"男子 200米 半决赛", "", 8, "5,6,7|3,4,8|1,2"},
    {"男子 400米栏 决赛", "", 8, "4,5,6,7|3,8|1,2"},
    {"混合 4×100米 决赛", "", 8, "4,5,6,7|3,8|1,2"},
    {"男子 4×400米 决赛", "", 8, "4,5,6,7|3,8|1,2"},
    {"男子 800米 决赛", "", 8, "3,4,5,6|7,8|1,2"},
    // The event name must stand between blanks.
    {"男子100米决赛", "", 8, "3,4,5,6|7,8|1,2"},
    // A stored string, or a heat size other than 8, is left alone.
    {"男子 100米 决赛", "3,4|2,5|6|1", 8, "3,4|2,5|6|1"},
    {"男子 100米 决赛", "", 6, ""},
    // An unusable stored string counts as empty.
    {"男子 200米 决赛", "3,3|1", 8, "5,6,7|3,4,8|1,2"},
};

TEST(NextRoundLanes, FillsTheFamilyDefault)
{
    for (const FamilyCase &c : kFamilyCases) {
        QString lanes = QString::fromUtf8(c.lanes);
        NextRoundLanes(lanes, QString::fromUtf8(c.caption), c.heatSize);
        EXPECT_EQ(lanes, QString::fromUtf8(c.filled)) << c.caption;
    }
}

// The family defaults agree with the public lane-draw facts copied into the tests' data: the
// straight races, the 200 m and the 400 m group from 2023 and every lane event before it.
TEST(NextRoundLanes, AgreesWithThePublicLaneDraws)
{
    QFile file(sourceTreePath(QStringLiteral("tests/scheduling/data/lane_draw.tsv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    QStringList columns;
    QMap<QString, QMap<int, QString>> drawn;   // event group → first rank → lanes
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (columns.isEmpty()) {
            columns = cells;
            continue;
        }
        ASSERT_EQ(cells.size(), columns.size()) << qPrintable(line);
        const auto cell = [&](const char *name) { return cells.at(columns.indexOf(QString::fromUtf8(name))); };
        ASSERT_EQ(cell("track_lanes"), QStringLiteral("8"));
        ASSERT_TRUE(cell("confidence").startsWith(QStringLiteral("VERIFIED")));
        drawn[cell("event_group")][cell("rank_from").toInt()] = cell("lanes_drawn");
    }
    const QMap<QString, QString> captions{{"straight", "男子 100米 决赛"},
                                          {"200m", "男子 200米 决赛"},
                                          {"400m_group", "男子 400米 决赛"},
                                          {"all_lane_events", "男子 800米 决赛"}};
    ASSERT_EQ(drawn.keys(), captions.keys());
    for (auto it = captions.begin(); it != captions.end(); ++it) {
        QString lanes;
        NextRoundLanes(lanes, it.value(), 8);
        // Ranks in order; the lanes of one draw as a set.
        QList<QList<int>> expected;
        for (const QString &group : drawn.value(it.key()))
            expected << laneGroups(group).value(0);
        QList<QList<int>> ours = laneGroups(lanes);
        for (QList<int> &g : expected)
            std::sort(g.begin(), g.end());
        for (QList<int> &g : ours)
            std::sort(g.begin(), g.end());
        EXPECT_EQ(ours, expected) << qPrintable(it.key());
    }
}

// A heat of entries 1..n in positions 1..n (athlete id = seeding rank).
HeatGrid seededHeat(int n, int positions)
{
    HeatGrid grid(1, positions);
    for (int i = 1; i <= n; ++i)
        grid.setCell(1, i, HeatCell{QStringLiteral("%1\r\n\r\n队%1").arg(i), i});
    return grid;
}

// The lane each seeding rank ended in.
QMap<qint64, int> lanesOf(const HeatGrid &grid, int heat = 1)
{
    QMap<qint64, int> lanes;
    for (int p = 1; p <= grid.positions(); ++p)
        if (!grid.isFree(heat, p))
            lanes.insert(grid.cell(heat, p).athID, p);
    return lanes;
}

LaneDrawState trackState(int heatSize, int laneCount, const QString &lanes)
{
    LaneDrawState s;
    s.heatSize = heatSize;
    s.laneCount = laneCount;
    s.lanes = lanes;
    s.eventCode = 2;
    return s;
}

TEST(DrawLanes, StringListingTooFewLanesDrawsFromTheDefault)
{
    // "3,4|5,6" on 6 lanes lists four: the draw uses "3,4|2,5|6|1" and keeps it.
    HeatGrid grid = seededHeat(6, 6);
    LaneDrawState state = trackState(6, 6, QStringLiteral("3,4|5,6"));
    QRandomGenerator random(2024);
    DrawLanes(grid, state, random);
    EXPECT_EQ(state.lanes, QStringLiteral("3,4|2,5|6|1"));
    EXPECT_EQ(rowsText(heatRows(grid)), "6 4 2 1 3 5");
    const QMap<qint64, int> lane = lanesOf(grid);
    EXPECT_EQ(QSet<int>({lane[1], lane[2]}), QSet<int>({3, 4}));
    EXPECT_EQ(QSet<int>({lane[3], lane[4]}), QSet<int>({2, 5}));
    EXPECT_EQ(lane[5], 6);
    EXPECT_EQ(lane[6], 1);
}

TEST(DrawLanes, ElevenEntriesGetAnOrderOfTrial)
{
    HeatGrid grid = seededHeat(11, 11);
    LaneDrawState state = trackState(11, 8, QString());
    QRandomGenerator random(11);
    DrawLanes(grid, state, random);
    EXPECT_EQ(rowsText(heatRows(grid)), "5 1 2 3 8 4 10 7 9 11 6");
    EXPECT_EQ(state.lanes, QString()) << "no lane string was resolved";
}

TEST(DrawLanes, QualifiersCompeteInReverseSeedingOrder)
{
    // Field event, next round, 8 finalists: the first seeded competes last.
    HeatGrid grid = seededHeat(8, 8);
    LaneDrawState state;
    state.eventCode = 55;
    state.laneCount = 8;
    state.nextRound = true;
    state.nextRoundTF = QStringLiteral("田赛");
    state.chkJG2JS = true;
    QRandomGenerator random(1);
    DrawLanes(grid, state, random);
    EXPECT_EQ(rowsText(heatRows(grid)), "8 7 6 5 4 3 2 1");
}

TEST(DrawLanes, FieldHandOverAlwaysDrawsAnOrder)
{
    // A round handed over as a field event gets an order of trial even with a track code.
    HeatGrid grid = seededHeat(6, 6);
    LaneDrawState state = trackState(6, 6, QString());
    state.nextRound = true;
    state.nextRoundTF = QStringLiteral("田赛");
    QRandomGenerator random(9);
    DrawLanes(grid, state, random);
    EXPECT_EQ(state.lanes, QString());
    EXPECT_EQ(grid.positions(), 6);
    EXPECT_EQ(placedIds(grid).size(), 6);
}

TEST(DrawLanes, NextRoundOfAHundredMetresDrawsByRank)
{
    QSet<int> firstLanes;
    for (quint32 seed = 1; seed <= 30; ++seed) {
        HeatGrid grid = seededHeat(8, 8);
        LaneDrawState state = trackState(8, 8, QString());
        state.nextRound = true;
        state.nextRoundTF = QStringLiteral("径赛");
        NextRoundLanes(state.lanes, QStringLiteral("初中组 男子 100米 决赛"), state.heatSize);
        QRandomGenerator random(seed);
        DrawLanes(grid, state, random);
        const QMap<qint64, int> lane = lanesOf(grid);
        EXPECT_EQ(QSet<int>({lane[1], lane[2], lane[3], lane[4]}), QSet<int>({3, 4, 5, 6}));
        EXPECT_EQ(QSet<int>({lane[5], lane[6]}), QSet<int>({2, 7}));
        EXPECT_EQ(QSet<int>({lane[7], lane[8]}), QSet<int>({1, 8}));
        firstLanes.insert(lane[1]);
    }
    EXPECT_EQ(firstLanes, QSet<int>({3, 4, 5, 6}));
}

TEST(DrawLanes, FirstRoundTakesLaneEightThenTwoThenOne)
{
    HeatGrid grid = seededHeat(8, 8);
    LaneDrawState state = trackState(8, 8, QString());
    NextRoundLanes(state.lanes, QStringLiteral("初中组      男子 800米               预赛"), state.heatSize);
    QRandomGenerator random(77);
    DrawLanes(grid, state, random);
    EXPECT_EQ(state.lanes, QStringLiteral("3,4,5,6|7|8|2|1"));
    const QMap<qint64, int> lane = lanesOf(grid);
    EXPECT_EQ(QSet<int>({lane[1], lane[2], lane[3], lane[4]}), QSet<int>({3, 4, 5, 6}));
    EXPECT_EQ(lane[5], 7);
    EXPECT_EQ(lane[6], 8);
    EXPECT_EQ(lane[7], 2);
    EXPECT_EQ(lane[8], 1);
}

TEST(DrawLanes, FiveEntriesLeaveThreeLanesEmpty)
{
    // The gaps close first; eight lanes are drawn and the five entries take those of positions
    // 1 to 5: four of the middle lanes and one of 7 and 2.
    HeatGrid grid(1, 8);
    for (int i = 1; i <= 5; ++i)
        grid.setCell(1, i * 2 - (i > 3 ? 5 : 0), HeatCell{QStringLiteral("%1\r\n\r\n队").arg(i), i});
    ASSERT_EQ(heatRows(grid), QStringList({"- 1 4 2 5 3 - -"}));
    LaneDrawState state = trackState(8, 8, QString());
    QRandomGenerator random(5);
    DrawLanes(grid, state, random);
    const QMap<qint64, int> lane = lanesOf(grid);
    ASSERT_EQ(lane.size(), 5);
    // Compacted, the order is 1 4 2 5 3: ranks 1, 4, 2 and 5 take lanes 3 to 6, rank 3 lane 7 or 2.
    EXPECT_EQ(QSet<int>({lane[1], lane[4], lane[2], lane[5]}), QSet<int>({3, 4, 5, 6}));
    EXPECT_TRUE(lane[3] == 7 || lane[3] == 2);
    EXPECT_EQ(grid.count(1), 5);
}

TEST(DrawLanes, ABadStoredStringFallsBackToTheDefaults)
{
    for (const char *bad : {"3,3,4,5,6,7,8,1", "3,4,5,6|7,2|8|12", "3,4,5,6|7,二|8|1"}) {
        HeatGrid grid = seededHeat(8, 8);
        LaneDrawState state = trackState(8, 8, QString::fromUtf8(bad));
        QRandomGenerator random(3);
        DrawLanes(grid, state, random);
        EXPECT_EQ(state.lanes, QStringLiteral("3,4,5,6|7,2|8|1")) << bad;
        const QMap<qint64, int> lane = lanesOf(grid);
        EXPECT_EQ(lane.size(), 8) << bad;
        EXPECT_EQ(QSet<int>({lane[1], lane[2], lane[3], lane[4]}), QSet<int>({3, 4, 5, 6})) << bad;
        EXPECT_EQ(lane[7], 8) << bad;
        EXPECT_EQ(lane[8], 1) << bad;
    }
}

TEST(DrawLanes, EveryHeatOfTheRoundUsesTheResolvedString)
{
    HeatGrid grid(3, 8);
    for (int h = 1; h <= 3; ++h)
        for (int p = 1; p <= 6 + h % 2; ++p)
            grid.setCell(h, p, HeatCell{QStringLiteral("x\r\n\r\n队"), h * 100 + p});
    LaneDrawState state = trackState(8, 8, QStringLiteral("3,4,5,6|2,7|1,8"));
    QRandomGenerator random(8);
    DrawLanes(grid, state, random);
    EXPECT_EQ(state.lanes, QStringLiteral("3,4,5,6|2,7|1,8"));
    for (int h = 1; h <= 3; ++h) {
        const QMap<qint64, int> lane = lanesOf(grid, h);
        EXPECT_EQ(QSet<int>({lane[h * 100 + 1], lane[h * 100 + 2], lane[h * 100 + 3], lane[h * 100 + 4]}),
                  QSet<int>({3, 4, 5, 6}));
        EXPECT_EQ(QSet<int>({lane[h * 100 + 5], lane[h * 100 + 6]}), QSet<int>({2, 7}));
    }
}

} // namespace
