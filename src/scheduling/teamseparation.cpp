#include "scheduling/teamseparation.h"

#include "scheduling/lanedraw.h"
#include "scheduling/seeding.h"

#include <QHash>
#include <QRandomGenerator>
#include <algorithm>

namespace {

template <typename T>
void shuffleRange(QList<T> &list, int from, int to, QRandomGenerator &random)
{
    for (int i = to - 1; i > from; --i)
        std::swap(list[i], list[drawBetween(random, from, i)]);
}

// A grid too small for every entry gets the positions the heat count needs.
void fitGridTo(HeatGrid &grid, qsizetype entries)
{
    if (grid.heats() < 1)
        grid.setHeats(1);
    const int needed = int((entries + grid.heats() - 1) / grid.heats());
    grid.ensurePositions(needed);
}

void placeEntry(HeatGrid &grid, RoundEntry &entry, int heat, int position)
{
    grid.setCell(heat, position, HeatCell{entry.text, entry.athID});
    entry.heat = heat;
}

// Places an entry in the first free position of a heat; with that heat full (or no heat
// chosen) in the first free cell of the grid, heats and positions in order.
void placeInHeatOrFirstFree(HeatGrid &grid, RoundEntry &entry, int heat)
{
    if (heat >= 1 && heat <= grid.heats()) {
        if (const int p = grid.firstFree(heat)) {
            placeEntry(grid, entry, heat, p);
            return;
        }
    }
    for (int h = 1; h <= grid.heats(); ++h)
        if (const int p = grid.firstFree(h)) {
            placeEntry(grid, entry, h, p);
            return;
        }
    // Every cell taken: only a grid sized too small gets here; the entry gets a new position.
    grid.setPositions(grid.positions() + 1);
    placeEntry(grid, entry, 1, grid.positions());
}

// A team's first entry not yet placed; test entrants wait for the leftovers.
int firstUnplacedOf(const QList<RoundEntry> &entries, const QString &team)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).heat == 0 && !entries.at(i).test && entries.at(i).tName == team)
            return i;
    return -1;
}

// Load of each heat for a team: occupied positions + 100 for each of its entries there.
QList<int> heatLoads(const HeatGrid &grid, const QString &team)
{
    QList<int> loads(grid.heats() + 1, 0);
    for (int h = 1; h <= grid.heats(); ++h)
        for (int p = 1; p <= grid.positions(); ++p)
            if (!grid.isFree(h, p))
                loads[h] += grid.cell(h, p).isOfTeam(team) ? 101 : 1;
    return loads;
}

// How the search for the heat of least load goes on when its choice is full: in the quota
// fill the minimum runs on over the heats after the new candidate; in the rest phase it runs
// again over the heats after the attempt counter, which may lie below the candidate.
enum class FullHeat { ScanAfterCandidate, ScanAfterAttempt };

// The heat of least load: a running minimum from heat 1 (the lowest number on ties); a full
// choice hands over to the heat above it. A heat beyond the last means none.
int leastLoadedHeat(const HeatGrid &grid, const QList<int> &loads, FullHeat rescan)
{
    const int H = grid.heats();
    int attempt = 1;
    int chosen = 1;
    for (int h = 2; h <= H; ++h)
        if (loads.at(h) < loads.at(chosen))
            chosen = h;
    while (chosen <= H && grid.firstFree(chosen) == 0) {
        ++chosen;
        ++attempt;
        if (chosen > H)
            break;
        for (int h = (rescan == FullHeat::ScanAfterCandidate ? chosen : attempt) + 1; h <= H; ++h)
            if (loads.at(h) < loads.at(chosen))
                chosen = h;
    }
    return chosen;
}

// Places the next entry of a team in the heat the chooser picks from the team's loads.
void placeNextOfTeam(HeatGrid &grid, QList<RoundEntry> &entries, TeamLeft &team, FullHeat rescan)
{
    const int index = firstUnplacedOf(entries, team.name);
    --team.left;
    if (index < 0)
        return;
    placeInHeatOrFirstFree(grid, entries[index], leastLoadedHeat(grid, heatLoads(grid, team.name), rescan));
}

// The teams of the entries that count, in the order of their first entry, with their counts.
QList<TeamLeft> countTeams(const QList<RoundEntry> &entries, const std::function<bool(const RoundEntry &)> &counts)
{
    QList<TeamLeft> teams;
    for (const RoundEntry &e : entries) {
        if (!counts(e))
            continue;
        auto it = std::find_if(teams.begin(), teams.end(), [&e](const TeamLeft &t) { return t.name == e.tName; });
        if (it == teams.end())
            teams.append({e.tName, 1});
        else
            ++it->left;
    }
    return teams;
}

// Shuffles every run of teams with equal counts: 2L swaps of the run's first place with a
// place drawn inside the run.
void shuffleEqualRuns(QList<TeamLeft> &teams, QRandomGenerator &random)
{
    for (int w = 0; w < teams.size();) {
        int L = 1;
        while (w + L < teams.size() && teams.at(w + L).left == teams.at(w).left)
            ++L;
        for (int r = 0; r < 2 * L; ++r)
            std::swap(teams[w], teams[drawBetween(random, w, w + L - 1)]);
        w += L;
    }
}

int spreadOffset(int spacing, QRandomGenerator &random)
{
    if (spacing == 1)
        return 1;
    if (spacing < 1)
        return 0;
    return drawBetween(random, 1, spacing);
}

bool sameTeamAt(const HeatGrid &grid, int heat, int position, const QString &team)
{
    return position >= 1 && !grid.isFree(heat, position) && grid.cell(heat, position).isOfTeam(team);
}

// Places the entries of one heat (positions 1..N) team after team, spreading the teammates of
// all but the last team; false when teammates would stand side by side and the placement must
// start over.
bool placeSpreadHeat(HeatGrid &grid, QList<RoundEntry> &entries, const QList<int> &inHeat, int heat,
                     const QList<TeamLeft> &teams, bool mayRestart, QRandomGenerator &random)
{
    const int N = int(inHeat.size());
    for (int ti = 0; ti < teams.size(); ++ti) {
        const QString &name = teams.at(ti).name;
        QList<int> mine;
        for (const int i : inHeat)
            if (entries.at(i).tName == name)
                mine.append(i);
        const int c = int(mine.size());
        if (c == 1 || ti == teams.size() - 1) {
            for (const int i : mine) {
                int p = 1;
                while (p <= N && !grid.isFree(heat, p))
                    ++p;
                if (mayRestart && c > 1 && teams.size() > 1 && p > 1 && sameTeamAt(grid, heat, p - 1, name))
                    return false;
                placeEntry(grid, entries[i], heat, p);
            }
            continue;
        }
        QList<int> F{0};   // F(1..l): the free positions when the team's turn begins
        for (int p = 1; p <= N; ++p)
            if (grid.isFree(heat, p))
                F.append(p);
        const int l = int(F.size()) - 1;
        const int reach = (N + c - 1) / c;
        int s = 0;
        int m = c;
        for (int k = 0; k < c; ++k) {
            const int spacing = (l - s - m + 1) / m;
            int t = std::max(s + spreadOffset(spacing, random), 1);
            if (ti == 0) {
                // The first team keeps each entry within reach of its previous one.
                while (k > 0 && F.at(t) - F.at(s - 1) > reach)
                    t = std::max(s + spreadOffset(spacing, random), 1);
            } else if (mayRestart && sameTeamAt(grid, heat, F.at(t) - 1, name)
                       && ((t > 1 && F.at(t) >= 3) || (t + 1 < l && F.at(t) + 1 < l))) {
                return false;
            }
            placeEntry(grid, entries[mine.at(k)], heat, F.at(t));
            s = t + 1;
            --m;
        }
    }
    return true;
}

} // namespace

QList<TeamLeft> roundTeamList(const QList<RoundEntry> &entries, bool teamEntries, QRandomGenerator &random)
{
    QList<TeamLeft> teams = countTeams(entries, [teamEntries](const RoundEntry &e) {
        return !e.test && (teamEntries ? e.athID < 0 : e.athID > 0);
    });
    // Equal counts in random order: shuffle first, then a stable sort by count.
    shuffleRange(teams, 0, int(teams.size()), random);
    std::stable_sort(teams.begin(), teams.end(), [](const TeamLeft &a, const TeamLeft &b) { return a.left > b.left; });
    return teams;
}

void orderRoundEntries(QList<RoundEntry> &entries, QRandomGenerator &random)
{
    for (int from = 0; from < entries.size();) {
        int to = from;
        while (to < entries.size() && entries.at(to).tName == entries.at(from).tName)
            ++to;
        const auto firstTest = std::stable_partition(entries.begin() + from, entries.begin() + to,
                                                     [](const RoundEntry &e) { return !e.test; });
        const int split = int(firstTest - entries.begin());
        shuffleRange(entries, from, split, random);
        shuffleRange(entries, split, to, random);
        from = to;
    }
}

void SortTeamsByLeft(QList<TeamLeft> &teams)
{
    for (int i = 0; i + 1 < teams.size(); ++i) {
        int best = i;
        for (int j = i + 1; j < teams.size(); ++j)
            if (teams.at(j).left > teams.at(best).left)
                best = j;
        if (best != i)
            std::swap(teams[i], teams[best]);
    }
    while (!teams.isEmpty() && teams.last().left <= 0)
        teams.removeLast();
}

bool TieTeamsByOrder(QList<TeamLeft> &teams, const QStringList &initialNames)
{
    if (teams.size() < 2 || teams.first().left != 1)
        return false;
    // The same selection sort, on the place in the initial list, the largest first.
    for (int i = 0; i + 1 < teams.size(); ++i) {
        int best = i;
        for (int j = i + 1; j < teams.size(); ++j)
            if (initialNames.indexOf(teams.at(j).name) > initialNames.indexOf(teams.at(best).name))
                best = j;
        if (best != i)
            std::swap(teams[i], teams[best]);
    }
    return true;
}

int seedColumns(int columns)
{
    switch (columns) {
    case 5: return 2;
    case 6: return 3;
    case 7: return 4;
    case 8: return 3;   // not 5: a heat size of 7 seeds only three columns
    case 9: return 4;
    case 10: return 5;
    case 11: return 6;
    default: return 0;
    }
}

void fillSeparatedHeats(HeatGrid &grid, QList<RoundEntry> &entries, const QList<TeamLeft> &initialTeams)
{
    for (RoundEntry &e : entries)
        e.heat = 0;
    fitGridTo(grid, entries.size());
    const int H = grid.heats();
    const int Q = H * seedColumns(grid.positions() + 1);
    QList<TeamLeft> teams = initialTeams;
    QStringList initialNames;
    for (const TeamLeft &t : initialTeams)
        initialNames << t.name;
    int placed = 0;

    // Seed deal: one entry of each of the largest teams down column 1, then column 2, and so
    // on; the first team's entry goes in even when there is no seed column.
    int column = 0;
    for (int g = 0; g < teams.size(); ++g) {
        const int index = firstUnplacedOf(entries, teams.at(g).name);
        if (g % H == 0)
            ++column;
        if (index >= 0)
            placeEntry(grid, entries[index], g % H + 1, column);
        --teams[g].left;
        if (++placed >= Q)
            break;
    }

    // Quota fill: each team in turn into the heat of least load, until the quota is reached.
    while (placed < Q) {
        SortTeamsByLeft(teams);
        if (teams.isEmpty())
            break;
        for (int t = 0; t < teams.size() && placed < Q; ++t) {
            placeNextOfTeam(grid, entries, teams[t], FullHeat::ScanAfterCandidate);
            ++placed;
        }
    }

    // Rest: the team with the most entries left goes next, until every team has one left;
    // then the last ones follow team after team, the team that stood last in the list first.
    SortTeamsByLeft(teams);
    bool tied = TieTeamsByOrder(teams, initialNames);
    const int listed = int(teams.size());
    for (int k = 0; k < listed; ++k) {
        while (k < teams.size() && teams.at(k).left > 0) {
            placeNextOfTeam(grid, entries, teams[k], FullHeat::ScanAfterAttempt);
            ++placed;
            if (!tied) {
                SortTeamsByLeft(teams);
                tied = TieTeamsByOrder(teams, initialNames);
            }
        }
    }

    // Leftovers (test entrants): each into the heat with the fewest entries.
    QList<int> counts(H + 1, 0);
    for (int h = 1; h <= H; ++h)
        counts[h] = grid.count(h);
    for (RoundEntry &e : entries) {
        if (e.heat != 0)
            continue;
        int emptiest = 1;
        for (int h = 2; h <= H; ++h)
            if (counts.at(h) < counts.at(emptiest))
                emptiest = h;
        placeInHeatOrFirstFree(grid, e, emptiest);
        ++counts[e.heat];
    }
}

void SeparateTeams(HeatGrid &grid, QList<RoundEntry> &entries, bool teamEntries, LaneDrawState &lanes,
                   QRandomGenerator &random)
{
    fillSeparatedHeats(grid, entries, roundTeamList(entries, teamEntries, random));
    BalanceHeats(grid);
    DrawLanes(grid, lanes, random);
    if (grid.heats() > 1)
        PermuteHeatRows(grid, random);
    recordEntryHeats(grid, entries);
}

void BalanceHeats(HeatGrid &grid)
{
    const int H = grid.heats();
    const int P = grid.positions();
    for (int move = 0; move < 3; ++move) {
        QList<int> counts(H + 1, 0);
        int smallest = 0;
        int largest = 0;
        for (int h = 1; h <= H; ++h) {
            grid.compact(h);
            counts[h] = grid.count(h);
            if (counts.at(h) < P && (smallest == 0 || counts.at(h) < counts.at(smallest)))
                smallest = h;
            largest = std::max(largest, counts.at(h));
        }
        if (smallest == 0 || largest - counts.at(smallest) < 2)
            return;
        bool moved = false;
        for (int p = largest; p >= 1 && !moved; --p) {
            for (int h = 1; h <= H && !moved; ++h) {
                if (h == smallest || counts.at(h) != largest || grid.isFree(h, p))
                    continue;
                const HeatCell cell = grid.cell(h, p);
                if (grid.hasTeam(smallest, cell.team()))
                    continue;   // never beside a teammate
                grid.setCell(smallest, counts.at(smallest) + 1, cell);
                grid.clearCell(h, p);
                moved = true;
            }
        }
        if (!moved)
            return;
    }
}

int placeSpreadTeammates(HeatGrid &grid, QList<RoundEntry> &entries, QRandomGenerator &random, int restartCap)
{
    fitGridTo(grid, entries.size());
    const int H = grid.heats();
    for (int j = 1; j <= entries.size(); ++j)
        entries[j - 1].heat = j % H + 1;
    int mostRestarts = 0;
    for (int h = 1; h <= H; ++h) {
        QList<int> inHeat;
        for (int i = 0; i < entries.size(); ++i)
            if (entries.at(i).heat == h)
                inHeat.append(i);
        if (inHeat.isEmpty())
            continue;
        grid.ensurePositions(int(inHeat.size()));
        QList<TeamLeft> teams = countTeams(entries, [h](const RoundEntry &e) { return e.heat == h; });
        SortTeamsByLeft(teams);
        shuffleEqualRuns(teams, random);
        // A heat whose teams cannot stand apart would start over forever: after the cap the
        // placement keeps what it builds.
        int restarts = 0;
        for (;;) {
            for (int p = 1; p <= grid.positions(); ++p)
                grid.clearCell(h, p);
            if (placeSpreadHeat(grid, entries, inHeat, h, teams, restarts < restartCap, random))
                break;
            ++restarts;
        }
        mostRestarts = std::max(mostRestarts, restarts);
    }
    grid.trim();
    return mostRestarts;
}

int SpreadTeammates(HeatGrid &grid, QList<RoundEntry> &entries, QRandomGenerator &random)
{
    const int restarts = placeSpreadTeammates(grid, entries, random);
    if (grid.heats() > 1)
        PermuteHeatRows(grid, random);
    recordEntryHeats(grid, entries);
    return restarts;
}

void recordEntryHeats(const HeatGrid &grid, QList<RoundEntry> &entries)
{
    QHash<qint64, int> heatOf;
    for (int h = 1; h <= grid.heats(); ++h)
        for (int p = 1; p <= grid.positions(); ++p)
            if (!grid.isFree(h, p))
                heatOf.insert(grid.cell(h, p).athID, h);
    for (RoundEntry &e : entries)
        e.heat = heatOf.value(e.athID, 0);
}
