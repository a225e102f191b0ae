// What must hold for every round the grouping builds, over many seeds and generated rounds:
// every entry placed exactly once, no heat above its size, each heat's lanes among those its
// priority string names, and the same seed giving the same heats.
#include "scheduling/lanedraw.h"
#include "scheduling/seeding.h"
#include "scheduling/teamseparation.h"

#include "heatgridtext.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A generated round: its heats, its heat size and its entries (teams of random sizes, a few
// test entrants), sized the way the grouping sizes it.
struct GeneratedRound {
    int heats = 1;
    int heatSize = 8;
    QList<RoundEntry> entries;
};

// The same seed gives the same round, so a failure can be repeated from the seed in its message.
GeneratedRound generateRound(quint32 seed, int largestHeat)
{
    // The seed is stretched before use, which gives the generator a different start from the plain
    // seed the tests hand to the draw itself.
    QRandomGenerator g(seed * 7919u + 1u);
    GeneratedRound r;
    r.heats = drawBetween(g, 1, 5);
    r.heatSize = drawBetween(g, 3, largestHeat);
    // The number of entries never exceeds heats times heat size, so the grid has a place for each
    // of them.
    const int n = drawBetween(g, 1, r.heats * r.heatSize);
    QList<int> counts;
    QList<int> tests;
    // Teams of one to five are cut off until no entry is left. With n = 7 and draws of 4 and 5,
    // the second is limited to the 3 remaining, which gives teams of 4 and 3.
    for (int left = n; left > 0;) {
        const int c = std::min(left, drawBetween(g, 1, 5));
        counts << c;
        // counts and tests run in parallel, one number per team. A draw of 1 out of 1 to 6 gives
        // the team between one and all of its members as test entrants, otherwise it has none.
        tests << (drawBetween(g, 1, 6) == 1 ? drawBetween(g, 1, c) : 0);
        left -= c;
    }
    r.entries = teamEntries(counts, tests);
    // The heat size rises to what the heat count needs.
    r.heatSize = std::max(r.heatSize, (n + r.heats - 1) / r.heats);
    return r;
}

void expectEachEntryOnce(const HeatGrid &grid, const QList<RoundEntry> &entries, const std::string &where)
{
    const QMap<qint64, int> placed = placedIds(grid);
    // Equal sizes together with a count of 1 for each entry leave no room for a missing, doubled
    // or foreign id.
    EXPECT_EQ(placed.size(), entries.size()) << where;
    for (const RoundEntry &e : entries) {
        // QMap::value returns 0 for an id that is not there, so a lost entry fails this line
        // instead of needing a check of its own.
        EXPECT_EQ(placed.value(e.athID), 1) << where << " entry " << e.athID;
        // The placement also notes the heat in the entry. The list passed in must therefore be the
        // one that was placed, not the untouched copy in the generated round.
        EXPECT_TRUE(grid.athIDs(e.heat).contains(e.athID)) << where << " entry " << e.athID << " knows its heat";
    }
}

TEST(HeatProperties, SeparatedLaneRaces)
{
    for (quint32 seed = 1; seed <= 300; ++seed) {
        const std::string where = "seed " + std::to_string(seed);
        const GeneratedRound round = generateRound(seed, 10);
        // Each call seeds its own generator, and ordering and separation draw from it one after
        // the other. Entries and state are changed in place, so a second run needs fresh copies of
        // both.
        const auto separate = [&](QList<RoundEntry> &entries, LaneDrawState &state) {
            QRandomGenerator random(seed);
            orderRoundEntries(entries, random);
            HeatGrid grid(round.heats, round.heatSize);
            SeparateTeams(grid, entries, false, state, random);
            return grid;
        };
        QList<RoundEntry> entries = round.entries;
        LaneDrawState state;
        state.heatSize = round.heatSize;
        // The lane count stops at 8 while heats may hold up to 10, so some rounds have more
        // positions than lanes.
        state.laneCount = std::min(round.heatSize, 8);
        state.eventCode = 2;
        const HeatGrid grid = separate(entries, state);
        expectEachEntryOnce(grid, entries, where);
        // The test sets no lane string, so the one examined here is what the separation left in
        // the state.
        const QList<QList<int>> groups = laneGroups(state.lanes);
        QSet<int> named;
        for (const QList<int> &g : groups)
            for (const int lane : g)
                named.insert(lane);
        // Heats and positions count from 1, and an occupied position is taken as the lane number.
        for (int h = 1; h <= grid.heats(); ++h) {
            EXPECT_LE(grid.count(h), round.heatSize) << where;
            for (int p = 1; p <= grid.positions(); ++p)
                if (!grid.isFree(h, p))
                    EXPECT_TRUE(named.contains(p)) << where << " lane " << p << " of " << qPrintable(state.lanes);
        }
        QList<RoundEntry> again = round.entries;
        // These values fill the members in their declared order and must match the state set up
        // above. A member added or moved in LaneDrawState shifts their meaning.
        LaneDrawState stateAgain = LaneDrawState{round.heatSize, std::min(round.heatSize, 8), QString(), false, false, QString(), 2};
        EXPECT_EQ(rowsText(heatRows(separate(again, stateAgain))), rowsText(heatRows(grid))) << where;
    }
}

TEST(HeatProperties, SpreadFieldEvents)
{
    for (quint32 seed = 1; seed <= 300; ++seed) {
        const std::string where = "seed " + std::to_string(seed);
        const GeneratedRound round = generateRound(seed, 16);
        // Compared with the lane races there is no lane state to carry, so the generator and the
        // entry list are all that the two runs have to share.
        const auto spread = [&](QList<RoundEntry> &entries) {
            QRandomGenerator random(seed);
            orderRoundEntries(entries, random);
            HeatGrid grid(round.heats, round.heatSize);
            SpreadTeammates(grid, entries, random);
            return grid;
        };
        QList<RoundEntry> entries = round.entries;
        const HeatGrid grid = spread(entries);
        expectEachEntryOnce(grid, entries, where);
        // Starting both bounds from heat 1 works because a generated round has at least one heat.
        int fewest = grid.count(1);
        int most = fewest;
        for (int h = 1; h <= grid.heats(); ++h) {
            EXPECT_LE(grid.count(h), round.heatSize) << where;
            // Dealt in turn, the heats hold no gap and differ by one entry at most.
            EXPECT_EQ(grid.firstFree(h) == 0 ? grid.positions() : grid.firstFree(h) - 1, grid.count(h)) << where;
            fewest = std::min(fewest, grid.count(h));
            most = std::max(most, grid.count(h));
        }
        // For example, 11 entries in 3 heats must lie as 4, 4 and 3.
        EXPECT_LE(most - fewest, 1) << where;
        QList<RoundEntry> again = round.entries;
        EXPECT_EQ(rowsText(heatRows(spread(again))), rowsText(heatRows(grid))) << where;
    }
}

TEST(HeatProperties, DrawnLanesComeFromThePriorityString)
{
    // Besides ordinary strings the list has an empty one, short ones, lanes above 8, a lane named
    // twice and one without any number. The draw must end with a usable string from each of them.
    const QStringList stored{"", "3,4,5,6|7,8|1,2", "3,4|5,6", "4,5,6,7|3,8|1,2", "1,2,3", "9,10|1", "3,3|1", "x"};
    for (quint32 seed = 1; seed <= 400; ++seed) {
        const std::string where = "seed " + std::to_string(seed);
        QRandomGenerator g(seed);
        const int heatSize = drawBetween(g, 2, 10);
        const int heats = drawBetween(g, 1, 4);
        HeatGrid grid(heats, heatSize);
        int id = 0;
        // A cell stays empty when the draw from 0 to 3 gives 0, so heats with gaps occur. The ids
        // run on across the heats and are therefore unique.
        for (int h = 1; h <= heats; ++h)
            for (int p = 1; p <= heatSize; ++p)
                if (drawBetween(g, 0, 3) > 0)
                    grid.setCell(h, p, HeatCell{QStringLiteral("x\r\n\r\n队"), ++id});
        const QMap<qint64, int> before = placedIds(grid);
        LaneDrawState state;
        state.heatSize = heatSize;
        state.laneCount = std::min(heatSize, 8);
        state.lanes = stored.at(drawBetween(g, 0, int(stored.size()) - 1));
        state.nextRound = drawBetween(g, 0, 1) == 1;
        state.eventCode = 2;
        QRandomGenerator random(seed);
        // DrawLanes changes the grid and the state it is given. Working on copies keeps the
        // originals for the second run below.
        HeatGrid drawn = grid;
        LaneDrawState drawnState = state;
        DrawLanes(drawn, drawnState, random);
        // The same ids must be in the grid, each as often as before, so the draw neither loses nor
        // doubles anybody.
        EXPECT_EQ(placedIds(drawn), before) << where;
        EXPECT_TRUE(isValidLaneString(drawnState.lanes)) << where;
        QSet<int> named;
        for (const QList<int> &group : laneGroups(drawnState.lanes))
            for (const int lane : group) {
                // The lookup has to come before the insert, because a set would silently swallow a
                // lane named a second time.
                EXPECT_FALSE(named.contains(lane)) << where << " lane " << lane << " named twice";
                named.insert(lane);
            }
        for (int h = 1; h <= heats; ++h)
            for (int p = 1; p <= drawn.positions(); ++p)
                if (!drawn.isFree(h, p))
                    EXPECT_TRUE(named.contains(p)) << where << " lane " << p << " of " << qPrintable(drawnState.lanes);
        QRandomGenerator same(seed);
        HeatGrid again = grid;
        LaneDrawState againState = state;
        DrawLanes(again, againState, same);
        EXPECT_EQ(rowsText(heatRows(again)), rowsText(heatRows(drawn))) << where;
    }
}

TEST(HeatProperties, SnakeSeedingPlacesEveryQualifier)
{
    for (int heats = 1; heats <= 6; ++heats)
        for (int n = 0; n <= 30; n += 3) {
            QList<Qualifier> q;
            for (int i = 1; i <= n; ++i)
                q << Qualifier{i, QStringLiteral("选手"), QStringLiteral("队")};
            HeatGrid grid;
            // The heat count goes in through a variable of its own, and the bounds below keep to
            // the loop's own number.
            int count = heats;
            ASSERT_TRUE(SnakeSeedHeats(grid, q, count, QString(), 3));
            const QMap<qint64, int> placed = placedIds(grid);
            EXPECT_EQ(placed.size(), n);
            // The bound is the entries divided by the heats, rounded up: 30 in 4 heats gives 33 /
            // 4 = 8. With no entries it is 0, so each heat must be empty.
            for (int h = 1; h <= heats; ++h)
                EXPECT_LE(grid.count(h), (n + heats - 1) / heats) << heats << " heats, " << n;
        }
}

} // namespace
