// Team separation of lane races and the spreading of teammates in field events: the exact
// heats their placing gives for the cases that show each rule, the balancing of heat sizes,
// and the orders the team list starts from.
#include "scheduling/lanedraw.h"
#include "scheduling/teamseparation.h"

#include "heatgridtext.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// The team list in its initial order: teams 1, 2, … with their counts (most first).
QList<TeamLeft> teamsInOrder(const QList<int> &counts)
{
    QList<TeamLeft> teams;
    for (int t = 0; t < counts.size(); ++t)
        teams << TeamLeft{teamName(t + 1), counts.at(t)};
    return teams;
}

struct SeparationCase {
    const char *name;
    int heats;
    int heatSize;
    QList<int> counts;
    QList<int> tests;
    QStringList rows;
};

// Worked through by hand from the rules: the seed deal down the seed columns, the quota fill
// and the rest by load (100 for each teammate already in a heat), the tie order, and the test
// entrants into the emptiest heats.
const SeparationCase kSeparationCases[] = {
    // 12 teams, 3 heats of 8: four seed columns take one entry of each team; the rest goes by
    // the most entries left, then one team after the other from the last in the list.
    {"TwelveTeamsFillTheSeedColumns", 3, 8, {4, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1}, {},
     {"101 401 701 1001 202 302 602 104", "201 501 801 1101 102 702 402 303",
      "301 601 901 1201 103 802 502 203"}},
    // 5 teams: the seed deal stops after one column and a half; the quota fill places the
    // rest of the 12 by lowest load.
    {"FiveTeamsFillTheQuotaByLoad", 3, 8, {6, 5, 4, 3, 2}, {},
     {"101 401 202 502 104 303 205 -", "201 501 302 103 105 403 - -", "301 102 402 203 204 304 106 -"}},
    // A heat size of 3 has no seed column, yet the largest team's first entry opens heat 1.
    {"HeatSizeThreeStillSeedsTheFirstTeam", 2, 3, {3, 2, 1}, {}, {"101 201 103", "102 301 202"}},
    // Three teammates in three heats of equal size: one in each.
    {"ThreeTeammatesInThreeHeats", 3, 4, {3, 1, 1, 1, 1, 1, 1}, {}, {"101 401 701 -", "201 501 102 -", "301 601 103 -"}},
    // Test entrants after everyone else, each into the heat with the fewest entries; a team of
    // test entrants only is not in the team list.
    {"TestEntrantsGoLastIntoTheEmptiestHeats", 2, 4, {4, 2, 1}, {1, 0, 1}, {"101 202 103 301", "201 102 104 -"}},
};

void PrintTo(const SeparationCase &c, std::ostream *os) { *os << c.name; }

class SeparationTest : public testing::TestWithParam<SeparationCase> {};

TEST_P(SeparationTest, PlacesTheEntries)
{
    const SeparationCase &c = GetParam();
    QList<RoundEntry> entries = teamEntries(c.counts, c.tests);
    QList<int> counted = c.counts;
    for (int t = 0; t < c.tests.size(); ++t)
        counted[t] -= c.tests.at(t);
    QList<TeamLeft> teams = teamsInOrder(counted);
    teams.removeIf([](const TeamLeft &t) { return t.left == 0; });
    HeatGrid grid(c.heats, c.heatSize);
    fillSeparatedHeats(grid, entries, teams);
    EXPECT_EQ(rowsText(heatRows(grid)), rowsText(c.rows));
    for (const RoundEntry &e : entries)
        EXPECT_EQ(grid.athIDs(e.heat).count(e.athID), 1) << e.athID << " records the heat it stands in";
}

INSTANTIATE_TEST_SUITE_P(Cases, SeparationTest, testing::ValuesIn(kSeparationCases),
                         [](const testing::TestParamInfo<SeparationCase> &info) { return info.param.name; });

TEST(SeedColumns, FollowTheColumnCount)
{
    // Heat sizes 4 to 10 (columns 5 to 11); a heat size of 7 seeds three columns, not five.
    const int expected[] = {0, 0, 0, 0, 0, 2, 3, 4, 3, 4, 5, 6, 0, 0};
    for (int columns = 0; columns < int(std::size(expected)); ++columns)
        EXPECT_EQ(seedColumns(columns), expected[columns]) << columns;
}

TEST(TeamOrder, SortTeamsByLeftIsTheSelectionSortAndDropsTheEmpty)
{
    // A later team displaces the candidate only with strictly more: T3 stays behind T2, and
    // the swap carries T1 behind the others of its count.
    QList<TeamLeft> teams{{"T1", 1}, {"T2", 2}, {"T3", 2}, {"T4", 0}, {"T5", 1}, {"T6", 0}};
    SortTeamsByLeft(teams);
    QStringList order;
    for (const TeamLeft &t : teams)
        order << t.name;
    EXPECT_EQ(order, QStringList({"T2", "T3", "T1", "T5"}));
}

TEST(TeamOrder, TieTeamsByOrderPutsTheLastOfTheListFirst)
{
    const QStringList initial{"T1", "T2", "T3", "T4"};
    QList<TeamLeft> tied{{"T2", 1}, {"T4", 1}, {"T1", 1}};
    ASSERT_TRUE(TieTeamsByOrder(tied, initial));
    EXPECT_EQ(tied.at(0).name, "T4");
    EXPECT_EQ(tied.at(1).name, "T2");
    EXPECT_EQ(tied.at(2).name, "T1");

    QList<TeamLeft> leading{{"T1", 2}, {"T2", 1}};
    EXPECT_FALSE(TieTeamsByOrder(leading, initial)) << "the first team has more than one left";
    QList<TeamLeft> alone{{"T3", 1}};
    EXPECT_FALSE(TieTeamsByOrder(alone, initial)) << "fewer than two teams";
}

TEST(TeamOrder, EqualCountsComeInRandomOrderAndTestEntrantsAreNotCounted)
{
    // T1 has the most entries once its test entrants are left out; T2 and T3 tie, T4 has only
    // test entrants and is not listed.
    const QList<RoundEntry> entries = teamEntries({4, 2, 2, 1}, {1, 0, 0, 1});
    QSet<QString> seconds;
    for (quint32 seed = 1; seed <= 40; ++seed) {
        QRandomGenerator random(seed);
        const QList<TeamLeft> teams = roundTeamList(entries, false, random);
        ASSERT_EQ(teams.size(), 3);
        EXPECT_EQ(teams.at(0).name, "T1");
        EXPECT_EQ(teams.at(0).left, 3);
        EXPECT_EQ(teams.at(1).left, 2);
        seconds.insert(teams.at(1).name);
    }
    EXPECT_EQ(seconds, QSet<QString>({"T2", "T3"}));

    // With the team flag only relay teams (negative ids) count.
    QList<RoundEntry> relays = entries;
    relays[0].athID = -5;
    QRandomGenerator random(7);
    const QList<TeamLeft> teams = roundTeamList(relays, true, random);
    ASSERT_EQ(teams.size(), 1);
    EXPECT_EQ(teams.at(0).name, "T1");
    EXPECT_EQ(teams.at(0).left, 1);
}

TEST(TeamOrder, EntriesAreRandomInsideTheirTeamWithTestEntrantsLast)
{
    const QList<RoundEntry> read = teamEntries({4, 3}, {2, 0});
    QSet<qint64> firsts;
    for (quint32 seed = 1; seed <= 40; ++seed) {
        QList<RoundEntry> entries = read;
        QRandomGenerator random(seed);
        orderRoundEntries(entries, random);
        QStringList teams;
        for (const RoundEntry &e : entries)
            teams << e.tName;
        EXPECT_EQ(teams, QStringList({"T1", "T1", "T1", "T1", "T2", "T2", "T2"})) << "teams keep their order";
        EXPECT_FALSE(entries.at(0).test);
        EXPECT_FALSE(entries.at(1).test);
        EXPECT_TRUE(entries.at(2).test);
        EXPECT_TRUE(entries.at(3).test);
        firsts.insert(entries.at(0).athID);
    }
    EXPECT_EQ(firsts, QSet<qint64>({101, 102}));
}

// Heats written out by hand: "A,B,…" as team letters, each entry its team's letter followed by
// its number in that team (A1, A2), "-" for an empty position.
HeatGrid gridOf(const QStringList &heats, int positions)
{
    HeatGrid grid(int(heats.size()), positions);
    for (int h = 1; h <= heats.size(); ++h) {
        const QStringList cells = heats.at(h - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int p = 1; p <= cells.size(); ++p) {
            const QString code = cells.at(p - 1);
            if (code == QStringLiteral("-"))
                continue;
            const qint64 id = (code.at(0).unicode() - 'A' + 1) * 100 + code.mid(1).toInt();
            grid.setCell(h, p, HeatCell{heatCellText(QString::number(id), code, QString(), code.left(1)), id});
        }
    }
    return grid;
}

QStringList codesOf(const HeatGrid &grid)
{
    QStringList rows;
    for (int h = 1; h <= grid.heats(); ++h) {
        QStringList cells;
        for (int p = 1; p <= grid.positions(); ++p)
            cells << (grid.isFree(h, p) ? QStringLiteral("-") : grid.cell(h, p).text.section(QStringLiteral("\r\n"), 1, 1));
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

struct BalanceCase {
    const char *name;
    int positions;
    QStringList before;
    QStringList after;
};

const BalanceCase kBalanceCases[] = {
    // Heats two apart: the last entry of the largest heat moves to the smallest.
    {"MovesOneEntry", 4, {"A1 B1 C1 D1", "A2 - - -"}, {"A1 B1 C1 -", "A2 D1 - -"}},
    // Every entry that could move has a teammate in the smallest heat: nothing moves.
    {"RefusesToJoinATeammate", 4, {"A1 B1 A3 B2", "A2 B3 - -"}, {"A1 B1 A3 B2", "A2 B3 - -"}},
    // Heats one apart are even enough.
    {"LeavesHeatsOneApart", 4, {"A1 B1 C1 -", "D1 E1 - -"}, {"A1 B1 C1 -", "D1 E1 - -"}},
    // Every heat full: nothing to even out.
    {"LeavesFullHeats", 2, {"A1 B1", "C1 D1"}, {"A1 B1", "C1 D1"}},
    // Three moves at most, passing over the teammate of H each time; the third leaves its
    // hole, as the lane draw closes the gaps.
    {"StopsAfterThreeMoves", 8, {"A1 B1 C1 D1 E1 F1 G1 H1", "H2 - - - - - - -"},
     {"A1 B1 C1 D1 - H1 - -", "H2 G1 F1 E1 - - - -"}},
};

void PrintTo(const BalanceCase &c, std::ostream *os) { *os << c.name; }

class BalanceTest : public testing::TestWithParam<BalanceCase> {};

TEST_P(BalanceTest, EvensTheHeats)
{
    HeatGrid grid = gridOf(GetParam().before, GetParam().positions);
    BalanceHeats(grid);
    EXPECT_EQ(rowsText(codesOf(grid)), rowsText(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(Cases, BalanceTest, testing::ValuesIn(kBalanceCases),
                         [](const testing::TestParamInfo<BalanceCase> &info) { return info.param.name; });

TEST(SpreadTeammates, SpreadsTheTeamsOfAHeat)
{
    // One heat of 6: the largest team takes every second position (its third entry drawn
    // within reach of the second), the next team the first free positions apart, the last
    // the position left. Every seed gives the same heat.
    for (quint32 seed = 1; seed <= 20; ++seed) {
        QList<RoundEntry> entries = teamEntries({3, 2, 1});
        HeatGrid grid(1, 8);
        QRandomGenerator random(seed);
        EXPECT_EQ(SpreadTeammates(grid, entries, random), 0);
        EXPECT_EQ(rowsText(heatRows(grid)), "101 201 102 301 103 202") << "seed " << seed;
        for (const RoundEntry &e : entries)
            EXPECT_EQ(e.heat, 1);
    }
}

TEST(SpreadTeammates, DealsFromTheSecondHeat)
{
    // Two field entries in three heats: heats 2 and 3 take one each and heat 1 stays empty
    // until the order of the heats is drawn.
    QList<RoundEntry> entries = teamEntries({1, 1});
    HeatGrid grid(3, 4);
    QRandomGenerator random(3);
    placeSpreadTeammates(grid, entries, random);
    EXPECT_EQ(rowsText(heatRows(grid)), "- / 101 / 201");

    // The heat order drawn after it keeps the heats whole.
    QSet<QString> orders;
    for (quint32 seed = 1; seed <= 30; ++seed) {
        QList<RoundEntry> drawn = teamEntries({1, 1});
        HeatGrid heats(3, 4);
        QRandomGenerator r(seed);
        SpreadTeammates(heats, drawn, r);
        const QStringList rows = heatRows(heats);
        EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()), QSet<QString>({"-", "101", "201"}));
        orders.insert(rows.join(QLatin1Char('/')));
        for (const RoundEntry &e : drawn)
            EXPECT_EQ(heats.athIDs(e.heat), QList<qint64>({e.athID})) << "the entry knows its heat";
    }
    EXPECT_GT(orders.size(), 1);
}

TEST(SpreadTeammates, OneHeatTakesEveryEntryInOrderOfTrial)
{
    QList<RoundEntry> entries = teamEntries({1, 1, 1, 1, 1});
    HeatGrid grid(1, 5);
    QRandomGenerator random(11);
    SpreadTeammates(grid, entries, random);
    EXPECT_EQ(grid.heats(), 1);
    EXPECT_EQ(grid.count(1), 5);
}

TEST(SpreadTeammates, TheLastTeamNeverStandsSideBySide)
{
    // Two teams of two in one heat: whichever comes first takes positions 1 and 3.
    QSet<QString> heats;
    for (quint32 seed = 1; seed <= 60; ++seed) {
        QList<RoundEntry> entries = teamEntries({2, 2});
        HeatGrid grid(1, 4);
        QRandomGenerator random(seed);
        SpreadTeammates(grid, entries, random);
        EXPECT_FALSE(teammatesSideBySide(grid, 1)) << "seed " << seed;
        heats.insert(heatRows(grid).join(QString()));
    }
    EXPECT_EQ(heats, QSet<QString>({"101 201 102 202", "201 101 202 102"}));
}

TEST(SpreadTeammates, AHeatThatKeepsRestartingStopsAtTheCap)
{
    // Two teams of three and one single entry: with this seed the heat starts over eight
    // times before the teammates stand apart.
    QList<RoundEntry> entries = teamEntries({3, 3, 1});
    HeatGrid grid(1, 7);
    QRandomGenerator random(54);
    EXPECT_EQ(placeSpreadTeammates(grid, entries, random), 8);
    EXPECT_FALSE(teammatesSideBySide(grid, 1));

    // Capped at three, the fourth arrangement is kept as it was built: every entry placed once,
    // even with teammates side by side.
    QList<RoundEntry> capped = teamEntries({3, 3, 1});
    HeatGrid kept(1, 7);
    QRandomGenerator again(54);
    EXPECT_EQ(placeSpreadTeammates(kept, capped, again, 3), 3);
    EXPECT_EQ(placedIds(kept), (QMap<qint64, int>{{101, 1}, {102, 1}, {103, 1}, {201, 1}, {202, 1}, {203, 1}, {301, 1}}));
    EXPECT_TRUE(teammatesSideBySide(kept, 1));
    EXPECT_EQ(kept.positions(), 7);
}

} // namespace

TEST(HeatCellTeam, IsTheThirdLineOfTheCellText)
{
    const struct {
        QString text, team;
    } cases[] = {
        {heatCellText(QStringLiteral("0101"), QStringLiteral("张三"), QString(), QStringLiteral("一中")), QStringLiteral("一中")},
        {heatCellText(QString(), QString(), QStringLiteral("A"), QStringLiteral("二中代表队")), QStringLiteral("二中代表队")},
        {QStringLiteral("1\r\n2\r\n三\r\n四"), QStringLiteral("三")},
        {QStringLiteral("1\r\n2\r\n"), QString()},
        {QStringLiteral("1\r\n2"), QString()},
        {QStringLiteral("1\n2\n3"), QString()},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(heatCellTeam(c.text), c.team) << c.text.toStdString();
}

// Heats are built by comparing each cell's team in place: the third line, between the second and
// the third "\r\n", a lone "\r" or "\n" being no line break.
TEST(HeatCellTeam, ACellIsOfTheTeamItsThirdLineNames)
{
    const struct {
        QString text, team;
    } cases[] = {
        {heatCellText(QStringLiteral("0101"), QStringLiteral("张三"), QString(), QStringLiteral("一中")), QStringLiteral("一中")},
        {QStringLiteral("1\r\n2\r\n三\r\n四"), QStringLiteral("三")},
        {QStringLiteral("1\r\r\n2\n\r\n三"), QStringLiteral("三")},
        {QStringLiteral("1\n2\n3"), QString()},
        {QString(), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(heatCellTeam(c.text), c.team) << c.text.toStdString();
        EXPECT_TRUE((HeatCell{c.text, 1}.isOfTeam(c.team))) << c.text.toStdString();
        EXPECT_FALSE((HeatCell{c.text, 1}.isOfTeam(c.team + QStringLiteral("队")))) << c.text.toStdString();
    }
}
