/*
 * Adds the teams of sub-groups to the same-numbered teams of their main group and ranks the teams
 * within each group, by points or by place counts. teamScopeOf decides which groups belong
 * together, the fold functions add along that scope, and the rank functions then work on the
 * folded values. Folding changes the main teams in place, so a second fold over the same list
 * would add the sub-groups again. Ranking sorts indexes instead of teams: the list keeps its order
 * and only pos is written.
 */
#include "results/teamstandings.h"

#include "core/fileutil.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Two totals closer than this are one total: sums of points carry the binary noise of their
// decimals.
constexpr double kStandingsTieTolerance = 1e-6;
// A total this close to zero is no score at all.
constexpr double kStandingsZeroBand = 1e-5;
// Ranks of teams without a score, and the offset of teams below zero.
constexpr int kStandingsNoScore = 999;
// Puts teams below zero behind those without a score when sorted by pos: rank 4 becomes 1004,
// which is above 999.
constexpr int kStandingsBelowZero = 1000;

// Calls add(main team, sub-group team) for every team of a covered main group and every team
// of its covered sub-groups with the same number.
template <typename Team, typename Add>
void foldIntoMainTeams(QList<Team> &teams, const TeamScope &scope, Add add)
{
    // If a group and team number occurs twice, the later entry replaces the earlier one and is the
    // one that gets added.
    QHash<qint64, qsizetype> byKey;
    for (qsizetype i = 0; i < teams.size(); ++i)
        byKey.insert(teamRowKey(teams[i].gID, teams[i].tID), i);
    for (auto it = scope.subGroups.cbegin(); it != scope.subGroups.cend(); ++it) {
        for (Team &main : teams) {
            if (main.gID != it.key())
                continue;
            // With sub-groups 2 and 3 under main group 1, team 5 of group 1 receives team 5 of
            // both. A sub-group without that number adds nothing, and the sub-group's own team
            // stays unchanged.
            for (int sub : it.value()) {
                const auto found = byKey.constFind(teamRowKey(sub, main.tID));
                if (found != byKey.cend())
                    add(main, teams[*found]);
            }
        }
    }
}

// The teams' indexes per group, groups ascending, teams in list order.
template <typename Team>
QMap<int, QList<qsizetype>> teamsByGroup(const QList<Team> &teams)
{
    QMap<int, QList<qsizetype>> groups;
    for (qsizetype i = 0; i < teams.size(); ++i)
        groups[teams[i].gID].append(i);
    return groups;
}

// Competition ranks over a sorted group: a team that differs from the first of the current run
// starts a new one after the run's places. The callback gets each team with its rank and its
// 1-based position in the order.
template <typename Team, typename Differs, typename Place>
void walkRuns(QList<Team> &teams, const QList<qsizetype> &order, Differs differs, Place place)
{
    // For values A, B, B, C the ranks are 1, 2, 2, 4: the second B raises run to 1, so C gets 2 +
    // 1 + 1.
    int rank = 0;
    int run = 0;
    qsizetype first = -1;
    for (qsizetype j = 0; j < order.size(); ++j) {
        Team &team = teams[order[j]];
        // Comparing with the first team of the run, not the previous one, keeps a chain of tiny
        // differences from drifting beyond the tolerance.
        if (first < 0 || differs(teams[first], team)) {
            rank += run + 1;
            run = 0;
            first = order[j];
        } else {
            ++run;
        }
        place(team, rank, int(j + 1));
    }
}

QList<int> possJLFields(const TeamScore &team)
{
    QList<int> fields;
    int total = 0;
    // Levels run from the highest index down, so that record level weighs most in compareCounts.
    // Missing levels count as 0, which gives every team the same number of fields.
    for (int level = RecordLevels - 1; level >= 0; --level) {
        const int count = level < team.recordCounts.size() ? team.recordCounts[level] : 0;
        fields << count;
        total += count;
    }
    fields << total;
    return fields;
}

} // namespace

QList<int> countFields(const QString &text)
{
    QList<int> counts;
    // Splitting an empty text would yield one empty part and thus a single count of 0, so it
    // returns an empty list first. Otherwise "03|01|00" gives 3, 1, 0, and a part that is not a
    // number gives 0.
    if (text.trimmed().isEmpty())
        return counts;
    const QStringList parts = text.split(QLatin1Char('|'));
    counts.reserve(parts.size());
    for (const QString &part : parts)
        counts << part.trimmed().toInt();
    return counts;
}

QString countText(const QList<int> &counts)
{
    // Two digits are a minimum, not a limit: 3, 0, 112 becomes "03|00|112".
    QStringList parts;
    parts.reserve(counts.size());
    for (int count : counts)
        parts << QStringLiteral("%1").arg(count, 2, 10, QLatin1Char('0'));
    return parts.join(QLatin1Char('|'));
}

int compareCounts(const QList<int> &a, const QList<int> &b)
{
    // The first differing field decides, so 2, 0 beats 1, 9. If all common fields agree, the
    // shorter list is the lower one, even when the extra fields are zeros.
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

QList<int> addCounts(const QList<int> &a, const QList<int> &b)
{
    // Starting from the longer list keeps its extra fields: 1, 2, 3 plus 4 gives 5, 2, 3.
    QList<int> sum = a.size() >= b.size() ? a : b;
    const QList<int> &shorter = a.size() >= b.size() ? b : a;
    for (qsizetype i = 0; i < shorter.size(); ++i)
        sum[i] += shorter[i];
    return sum;
}

QList<int> fitCounts(const QList<int> &counts, int maxChars)
{
    // Measures the text countText would make and drops whole fields from the end, so no number is
    // cut in two. Three two-digit counts need 8 characters; with maxChars 7 only two are kept.
    qsizetype length = 0;
    qsizetype kept = 0;
    for (; kept < counts.size(); ++kept) {
        const qsizetype field = std::max<qsizetype>(2, QString::number(counts[kept]).size());
        const qsizetype grown = length + (kept > 0 ? 1 : 0) + field;
        if (grown > maxChars)
            break;
        length = grown;
    }
    return counts.mid(0, kept);
}

TeamScope teamScopeOf(const QList<TeamGroup> &groups, int gID)
{
    TeamScope scope;
    // An asked group that is 0 or not in the list leads to a scope over every group, not to an
    // empty one.
    const auto asked = std::find_if(groups.cbegin(), groups.cend(), [gID](const TeamGroup &g) { return g.gID == gID; });
    const bool family = gID != 0 && asked != groups.cend();
    // A group that names no main group (GgID 0 or empty) heads its own family.
    const int main = family ? (asked->GgID > 0 ? asked->GgID : asked->gID) : 0;
    // Asking for a sub-group widens the scope to its whole family: if group 2 names group 1 as its
    // main, asking for 2 covers both.
    for (const TeamGroup &g : groups)
        if (!family || g.gID == main || g.GgID == main)
            scope.groups << g.gID;
    std::sort(scope.groups.begin(), scope.groups.end());
    scope.everyGroup = !family;
    for (const TeamGroup &g : groups) {
        if (!scope.groups.contains(g.gID) || g.GgID == g.gID || g.GgID <= 0)
            continue;
        // Here the main group must name itself in GgID. One with GgID 0 can head the family above
        // but gets no sub-groups to fold. As a sub-group never names itself, folding goes one
        // level deep and its order does not matter.
        const bool mainCovered = std::any_of(groups.cbegin(), groups.cend(), [&g, &scope](const TeamGroup &m) {
            return m.gID == g.GgID && m.GgID == m.gID && scope.groups.contains(m.gID);
        });
        if (mainCovered)
            scope.subGroups[g.GgID].append(g.gID);
    }
    for (QList<int> &subs : scope.subGroups)
        std::sort(subs.begin(), subs.end());
    return scope;
}

QString TeamScore::possJL() const
{
    return countText(possJLFields(*this));
}

void TeamScore::total()
{
    // allScore is a stored result, so this has to run again whenever one of the part scores
    // changes.
    const double sum = psScore + reScore + djScore + base + dncScore;
    allScore = FormatNum2(static_cast<float>(sum), false);
}

void foldTeamScores(QList<TeamScore> &teams, const TeamScope &scope)
{
    // Only teams of main groups with sub-groups are totalled again below; all others keep the
    // allScore they came with, so theirs must be worked out beforehand.
    foldIntoMainTeams(teams, scope, [](TeamScore &main, const TeamScore &sub) {
        main.psScore += sub.psScore;
        main.reScore += sub.reScore;
        main.djScore += sub.djScore;
        main.dncScore += sub.dncScore;
        main.recordCounts = addCounts(main.recordCounts, sub.recordCounts);
    });
    // The main team's base stays its own: the sub-group teams' bases are not added.
    for (TeamScore &team : teams)
        if (scope.subGroups.contains(team.gID))
            team.total();
}

void rankTeamScores(QList<TeamScore> &teams)
{
    const QMap<int, QList<qsizetype>> groups = teamsByGroup(teams);
    for (QList<qsizetype> order : groups) {
        std::sort(order.begin(), order.end(), [&teams](qsizetype x, qsizetype y) {
            const TeamScore &a = teams[x];
            const TeamScore &b = teams[y];
            // The sort compares totals exactly, because closeness within a tolerance does not
            // carry over from pair to pair and would give std::sort an inconsistent order. The
            // tolerance is applied only when ranks are given.
            if (a.allScoreValue() != b.allScoreValue())
                return a.allScoreValue() > b.allScoreValue();
            if (const int c = compareCounts(possJLFields(a), possJLFields(b)))
                return c > 0;
            if (const int c = compareCounts(a.placeCounts, b.placeCounts))
                return c > 0;
            // The team number only fixes the order of equal teams; differs ignores it, so they
            // still share a rank.
            return a.tID < b.tID;
        });
        const auto differs = [](const TeamScore &first, const TeamScore &team) {
            return std::abs(team.allScoreValue() - first.allScoreValue()) > kStandingsTieTolerance
                || compareCounts(possJLFields(team), possJLFields(first)) != 0
                || compareCounts(team.placeCounts, first.placeCounts) != 0;
        };
        walkRuns(teams, order, differs, [](TeamScore &team, int rank, int) {
            // Every team uses up a rank, even if its pos does not show it: totals 12, 0 and -3
            // give 1, 999 and 1003.
            const double total = team.allScoreValue();
            if (total > kStandingsZeroBand)
                team.pos = rank;
            else if (total < -kStandingsZeroBand)
                team.pos = kStandingsBelowZero + rank;
            else
                team.pos = kStandingsNoScore;
        });
    }
}

void foldTeamPlaces(QList<TeamPlaces> &teams, const TeamScope &scope)
{
    foldIntoMainTeams(teams, scope,
                      [](TeamPlaces &main, const TeamPlaces &sub) { main.counts = addCounts(main.counts, sub.counts); });
}

void rankTeamPlaces(QList<TeamPlaces> &teams)
{
    const QMap<int, QList<qsizetype>> groups = teamsByGroup(teams);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        // Teams under a group number of 0 or less are not ranked and keep the pos they have.
        if (it.key() <= 0)
            continue;
        QList<qsizetype> order = it.value();
        std::stable_sort(order.begin(), order.end(), [&teams](qsizetype x, qsizetype y) {
            if (const int c = compareCounts(teams[x].counts, teams[y].counts))
                return c > 0;
            return teams[x].tID < teams[y].tID;
        });
        const auto differs = [](const TeamPlaces &first, const TeamPlaces &team) {
            return compareCounts(team.counts, first.counts) != 0;
        };
        walkRuns(teams, order, differs, [](TeamPlaces &team, int rank, int position) {
            // An empty list counts as no places too. Such teams are numbered by position, so each
            // gets its own value: counts 2, 1 followed by two teams with only zeros give 1, 1001
            // and 1002.
            const bool none = std::all_of(team.counts.cbegin(), team.counts.cend(), [](int c) { return c == 0; });
            team.pos = none ? kStandingsNoScore + position : rank;
        });
    }
}
