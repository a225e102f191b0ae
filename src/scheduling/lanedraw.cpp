#include "scheduling/lanedraw.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {

const QChar kGroupSeparator = QLatin1Char('|');
const QChar kLaneSeparator = QLatin1Char(',');
constexpr int kMostLanes = 10;

// A lane of a stored string: a whole number written in digits only, nullopt otherwise.
std::optional<int> laneNumberOf(const QString &token)
{
    const QString t = token.trimmed();
    if (t.isEmpty() || std::any_of(t.begin(), t.end(), [](QChar c) { return !c.isDigit() || c.unicode() > 127; }))
        return std::nullopt;
    bool ok = false;
    const int lane = t.toInt(&ok);
    return ok ? std::optional<int>(lane) : std::nullopt;
}

int laneTotal(const QList<QList<int>> &groups)
{
    int n = 0;
    for (const QList<int> &g : groups)
        n += int(g.size());
    return n;
}

// Lanes 1..upTo that no group names, ascending.
QList<int> lanesNotNamed(const QList<QList<int>> &groups, int upTo)
{
    QList<int> missing;
    for (int lane = 1; lane <= upTo; ++lane)
        if (std::none_of(groups.begin(), groups.end(), [lane](const QList<int> &g) { return g.contains(lane); }))
            missing.append(lane);
    return missing;
}

QString joinLanes(const QList<int> &lanes)
{
    QStringList parts;
    for (const int lane : lanes)
        parts << QString::number(lane);
    return parts.join(kLaneSeparator);
}

// Appends the lanes 1..upTo the string does not name as one last group.
QString withUnnamedLanes(const QString &lanes, int upTo)
{
    const QList<int> missing = lanesNotNamed(laneGroups(lanes), upTo);
    if (missing.isEmpty())
        return lanes;
    return lanes + kGroupSeparator + joinLanes(missing);
}

// The target of each position 1..count (index 0 unused): the groups serve the positions in
// turn, each position drawing one of its group's lanes still free.
QList<int> drawLaneTargets(const QList<QList<int>> &groups, int count, QRandomGenerator &random)
{
    QList<int> targets(count + 1, 0);
    int g = 0;
    QList<int> left = groups.value(0);
    for (int k = 1; k <= count; ++k) {
        while (left.isEmpty() && g + 1 < groups.size())
            left = groups.at(++g);
        if (left.isEmpty())
            break;
        const int pick = left.size() == 1 ? 0 : drawBetween(random, 0, int(left.size()) - 1);
        targets[k] = left.takeAt(pick);
    }
    return targets;
}

// Orders of trial 1..n for positions 1..n: reversed from the seeding, or drawn at random.
QList<int> drawOrderTargets(int n, bool reversed, QRandomGenerator &random)
{
    if (!reversed)
        return drawPermutation(random, n);
    QList<int> targets(n + 1, 0);
    for (int k = 1; k <= n; ++k)
        targets[k] = n - k + 1;
    return targets;
}

// Moves the entries of a heat to their targets: position j takes the entry whose target is j,
// until no position after it carries that target.
void applyTargets(HeatGrid &grid, int heat, QList<int> targets)
{
    const int count = int(targets.size()) - 1;
    for (int j = 1; j <= count; ++j) {
        int k = j;
        while (k <= count && targets.at(k) != j)
            ++k;
        if (k > count)
            return;
        grid.swapCells(heat, j, k);
        std::swap(targets[j], targets[k]);
    }
}

QString familyLanes(const QString &caption)
{
    const auto names = [&caption](std::initializer_list<const char16_t *> events) {
        return std::any_of(events.begin(), events.end(), [&caption](const char16_t *e) {
            return caption.contains(QLatin1Char(' ') + QString::fromUtf16(e) + QLatin1Char(' '));
        });
    };
    if (names({u"50米", u"60米", u"100米", u"100米栏", u"110米栏"}))
        return QStringLiteral("3,4,5,6|2,7|1,8");
    if (names({u"200米", u"200米栏"}))
        return QStringLiteral("5,6,7|3,4,8|1,2");
    if (names({u"400米", u"400米栏", u"4×100米", u"4×200米", u"4×400米"}))
        return QStringLiteral("4,5,6,7|3,8|1,2");
    return QStringLiteral("3,4,5,6|7,8|1,2");
}

} // namespace

QList<QList<int>> laneGroups(const QString &lanes)
{
    QList<QList<int>> groups;
    for (const QString &group : lanes.split(kGroupSeparator)) {
        QList<int> g;
        for (const QString &token : group.split(kLaneSeparator))
            if (const std::optional<int> lane = laneNumberOf(token))
                g.append(*lane);
        if (!g.isEmpty())
            groups.append(g);
    }
    return groups;
}

bool isValidLaneString(const QString &lanes)
{
    QList<int> seen;
    for (const QString &group : lanes.split(kGroupSeparator)) {
        if (group.trimmed().isEmpty())
            continue;   // an empty group ("||") only separates
        for (const QString &token : group.split(kLaneSeparator)) {
            const std::optional<int> lane = laneNumberOf(token);
            if (!lane || *lane < 1 || *lane > kMostLanes || seen.contains(*lane))
                return false;
            seen.append(*lane);
        }
    }
    return true;
}

QString defaultLanePriority(int lanes, int entries)
{
    switch (lanes) {
    case 10: return QStringLiteral("4,5,6,7|8,3|9,2|10|1");
    case 9: return QStringLiteral("4,5,6|3,7|8,2|9|1");
    case 8: return QStringLiteral("3,4,5,6|7,2|8|1");
    case 7: return QStringLiteral("3,4,5|6,2|7|1");
    case 6: return QStringLiteral("3,4|2,5|6|1");
    case 5: return QStringLiteral("2,3,4|5|1");
    case 4: return QStringLiteral("2,3|4|1");
    case 3: return QStringLiteral("2|3|1");
    default: {
        QList<int> all;
        for (int lane = 1; lane <= entries; ++lane)
            all.append(lane);
        return joinLanes(all);
    }
    }
}

QString LanePriority(int &heatSize, const QString &lanes, int entries, bool nextRound)
{
    // A string with a lane twice, a lane outside 1..10 or a text that is no lane would leave
    // entries without a drawn lane; it counts as empty, so the defaults serve.
    const QString stored = isValidLaneString(lanes) ? lanes : QString();
    const QList<QList<int>> groups = laneGroups(stored);
    QString resolved;
    if (!stored.isEmpty() && laneTotal(groups) == heatSize) {
        resolved = stored;
        // A first round draws lanes 8, 2 and 1 one after the other instead of 1 and 2 by lot.
        const QString pairedTail = QStringLiteral(",8|1,2");
        if (!nextRound && resolved.endsWith(pairedTail))
            resolved = resolved.left(resolved.size() - pairedTail.size()) + QStringLiteral("|8|2|1");
        for (const QList<int> &g : groups)
            heatSize = std::max(heatSize, *std::max_element(g.begin(), g.end()));
    } else {
        resolved = defaultLanePriority(std::max(heatSize, entries), entries);
    }
    return withUnnamedLanes(resolved, std::max(heatSize, entries));
}

void NextRoundLanes(QString &lanes, const QString &caption, int heatSize)
{
    if ((!lanes.isEmpty() && isValidLaneString(lanes)) || heatSize != 8)
        return;
    lanes = familyLanes(caption);
}

void DrawLanes(HeatGrid &grid, LaneDrawState &state, QRandomGenerator &random)
{
    const bool trackEvent = state.eventCode < 50 || state.eventCode >= 80;
    const bool fieldHandOver = state.nextRound && state.nextRoundTF == QStringLiteral("田赛");
    // The heats of a round mostly hold as many entrants each, so the lane order worked out for
    // one heat serves the next unless something it depends on changed.
    struct ResolvedLanes {
        int heatSize = -1;
        QString lanes;
        int entries = -1;
        int laneCount = -1;
        int heatSizeAfter = 0;
        QString lanesAfter;
        QList<QList<int>> groups;
    } last;
    for (int h = 1; h <= grid.heats(); ++h) {
        grid.compact(h);
        const int n = grid.count(h);
        int L = std::max(state.laneCount, n);
        QList<int> targets;
        if (L <= kMostLanes && trackEvent && !fieldHandOver) {
            if (last.heatSize != state.heatSize || last.entries != n || last.laneCount != L
                || last.lanes != state.lanes) {
                last.heatSize = state.heatSize;
                last.lanes = state.lanes;
                last.entries = n;
                last.laneCount = L;
                QString resolved = LanePriority(state.heatSize, state.lanes, n, state.nextRound);
                // A lane count above the heat size would leave positions without a lane to draw.
                resolved = withUnnamedLanes(resolved, L);
                last.lanesAfter = resolved;
                while (resolved.contains(QStringLiteral("||")))
                    resolved.replace(QStringLiteral("||"), QStringLiteral("|"));
                last.groups = laneGroups(resolved);
                last.heatSizeAfter = state.heatSize;
            }
            state.heatSize = last.heatSizeAfter;
            if (last.lanesAfter != state.lanes)
                state.lanes = last.lanesAfter;
            const QList<QList<int>> &groups = last.groups;
            L = std::max(L, laneTotal(groups));
            grid.ensurePositions(L);
            targets = drawLaneTargets(groups, L, random);
        } else {
            targets = drawOrderTargets(n, state.chkJG2JS, random);
        }
        applyTargets(grid, h, targets);
    }
}
