/*
 * Gives the rows of a result sheet their places, sorts them for the grid and finds ties.
 * RankResults sorts by row class and rank key, walks the rows in that order to write pos (place in
 * the heat), mpos (overall place) and pp (the overall sorting value), then has RestoreGridView
 * bring back the order the grid had. CheckTies reads those places, and the points of special
 * recruits, so ranking and scoring must be done before it. acknowledgeTies marks reported athletes
 * on the sheet, which keeps the same tie from being reported again until the next RankResults
 * clears the marks.
 */
#include "results/ranking.h"

#include "results/resulttext.h"

#include <algorithm>

namespace {

// These offsets keep the classes apart when sorting by pp: ordinary rows hold their plain place,
// special recruits follow from 100001 and test entrants from 200001.
constexpr int kSpecialRecruitPp = 100000;
constexpr int kTestEntrantPp = 200000;
constexpr int kNoHeatPlace = 999;

// Standard competition places (1, 2, 2, 4) over the rows that pass, in their order.
template<typename Pass, typename Give>
void giveCompetitionPlaces(QList<HeatRow> &rows, Pass pass, Give give)
{
    // Relies on the passing rows being in rank-key order, since each is compared only with the
    // passing row before it. Rows that fail are skipped without using up a place or breaking a
    // tie.
    int seen = 0;
    int place = 0;
    const HeatRow *previous = nullptr;
    for (HeatRow &r : rows) {
        if (!pass(r))
            continue;
        ++seen;
        // seen counts rows while place moves only when the key changes: with the second and third
        // rows level, the places run 1, 2, 2 and the fourth row takes seen = 4.
        if (!previous || compareRankKeys(previous->key, r.key) != 0)
            place = seen;
        give(r, place);
        previous = &r;
    }
}

// A special recruit's place: 1 + the ordinary rows ranked strictly better + the special
// recruits before it; level with the special recruit before it, it shares that one's place.
template<typename Pass, typename Give>
void giveSpecialRecruitPlaces(QList<HeatRow> &rows, Pass pass, Give give)
{
    // Ordinary places are left as they are; special recruits are only measured against them. The
    // pass filter applies to both sides, so a place in the heat counts only ordinary rows of that
    // heat.
    int before = 0;
    int place = 0;
    const HeatRow *previous = nullptr;
    for (HeatRow &r : rows) {
        if (r.rowClass != ClassSpecialRecruit || !pass(r))
            continue;
        if (!previous || compareRankKeys(previous->key, r.key) != 0) {
            int better = 0;
            for (const HeatRow &o : std::as_const(rows))
                if (o.rowClass == ClassOrdinary && pass(o) && compareRankKeys(o.key, r.key) < 0)
                    ++better;
            // With three ordinary rows better and one special recruit before it, the place is 1 +
            // 3 + 1 = 5. An ordinary row with an equal key is not counted as better, so the two
            // can carry the same number.
            place = 1 + better + before;
        }
        give(r, place);
        ++before;
        previous = &r;
    }
}

QString tieText(const TieGroup &group, bool teams)
{
    return QStringLiteral("有 %1 %2名次并列第 %3 名")
        .arg(group.athIDs.size())
        .arg(teams ? QStringLiteral("个队") : QStringLiteral("名运动员"))
        .arg(group.place);
}

// The runs of equal places in a block, at most limit of them.
void collectTies(const QList<const HeatRow *> &block, PlaceColumn column, bool specialRecruits, int limit,
                 const QSet<qint64> &acknowledged, TieVerdict &verdict)
{
    TieBlock b{specialRecruits, {}};
    for (const HeatRow *r : block)
        b.athIDs << r->athID;
    // The block is recorded even when it holds no tie, so the verdict also lists every athlete
    // that was looked at.
    verdict.blocks << b;
    int considered = 0;
    // The block must be in place order, because only neighbours are compared. Each pass handles
    // one run from i up to end and jumps behind it.
    for (qsizetype i = 0; i < block.size() && considered < limit;) {
        const int place = block[i]->place(column);
        qsizetype end = i + 1;
        while (end < block.size() && block[end]->place(column) == place)
            ++end;
        if (end - i > 1 && place > 0) {
            // Counted before the acknowledged check, so ties already acknowledged still use up the
            // limit.
            ++considered;
            TieGroup group{place, {}, specialRecruits, end == block.size()};
            bool unseen = false;
            for (qsizetype k = i; k < end; ++k) {
                group.athIDs << block[k]->athID;
                unseen = unseen || !acknowledged.contains(block[k]->athID);
            }
            // One member not yet acknowledged is enough to report the whole group again, for
            // instance when another athlete has joined a known tie.
            if (unseen)
                verdict.groups << group;
        }
        i = end;
    }
}

} // namespace

void RankResults(HeatSheet &sheet, int heat)
{
    // New places make earlier acknowledgements meaningless, so every tie is open to question
    // again.
    sheet.clearAcknowledgedTies();
    QList<HeatRow> &rows = sheet.rows();
    // Rows level with each other stand in heat and lane order, whatever the grid showed
    // before: a second ranking then gives every row what the first gave it (a test entrant's
    // code is its row number).
    std::sort(rows.begin(), rows.end(), [](const HeatRow &a, const HeatRow &b) {
        if (a.rowClass != b.rowClass)
            return a.rowClass < b.rowClass;
        if (const int byKey = compareRankKeys(a.key, b.key))
            return byKey < 0;
        // Heat and lane, then athID, settle what the key leaves level; std::sort is not stable and
        // would otherwise leave the order of such rows open.
        if (a.heatLane() != b.heatLane())
            return a.heatLane() < b.heatLane();
        return a.athID < b.athID;
    });

    const bool overall = sheet.overallPlaces();
    const bool total = sheet.round().isCombinedTotal();
    // With heat 0 or below no row passes, so no heat places are given and only the overall ranking
    // can run.
    const auto inHeat = [heat](const HeatRow &r) { return heat > 0 && r.sgID == heat; };
    const auto everyRow = [](const HeatRow &) { return true; };

    // Ordinary rows.
    const auto ordinary = [](const HeatRow &r) { return r.rowClass == ClassOrdinary; };
    giveCompetitionPlaces(rows, [&](const HeatRow &r) { return ordinary(r) && inHeat(r); },
                          [](HeatRow &r, int place) {
                              r.pos = place;
                              r.pp = place;
                          });
    // Runs after the heat ranking on purpose: both write pp, and the overall place has to be the
    // one that remains.
    if (overall)
        giveCompetitionPlaces(rows, ordinary, [total](HeatRow &r, int place) {
            r.mpos = place;
            // In a combined total the overall place also serves as pos.
            if (total)
                r.pos = place;
            r.pp = place;
        });

    // Special recruits, beside the ordinary rows.
    if (sheet.specialHandling()) {
        giveSpecialRecruitPlaces(rows, inHeat, [](HeatRow &r, int place) {
            r.pos = place;
            r.pp = kSpecialRecruitPp + place;
        });
        if (overall)
            giveSpecialRecruitPlaces(rows, everyRow, [](HeatRow &r, int place) {
                r.mpos = place;
                r.pp = kSpecialRecruitPp + place;
            });
    }

    // Test entrants and rows without result are never placed.
    for (int i = 0; i < rows.size(); ++i) {
        HeatRow &r = rows[i];
        if (r.rowClass == ClassTestEntrant)
            r.pos = r.mpos = r.pp = kTestEntrantPp + i + 1;
        else if (!r.hasResult())
            r.pos = r.mpos = r.pp = StatusPos(r.remark, r.sgID, r.LO);
    }

    // Has to come last: the sorting above changed the row order, and the overall view sorts by the
    // pp values just written.
    RestoreGridView(sheet, sheet.order());
}

// Joins heat, class and a three-digit place into one number: heat 2, a class written as 1 and
// place 7 give 21007. The padding keeps the class ahead of the place in weight, and rows without a
// heat place use 999 and so follow the placed rows of their class.
qint64 heatPlaceOrderKey(const HeatRow &row)
{
    const int place = row.heatPlace() > 0 ? row.heatPlace() : kNoHeatPlace;
    return QStringLiteral("%1%2%3").arg(row.sgID).arg(row.rowClass).arg(place, 3, 10, QLatin1Char('0')).toLongLong();
}

// The sorts are stable, so rows that compare equal keep the order they had. The chosen order is
// stored on the sheet, where RankResults picks it up again.
void RestoreGridView(HeatSheet &sheet, SortOrder order)
{
    QList<HeatRow> &rows = sheet.rows();
    switch (order) {
    case SortOrder::HeatAndLane:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const HeatRow &a, const HeatRow &b) { return a.heatLane() < b.heatLane(); });
        break;
    case SortOrder::Overall:
        std::stable_sort(rows.begin(), rows.end(), [](const HeatRow &a, const HeatRow &b) { return a.pp < b.pp; });
        break;
    case SortOrder::HeatPlace:
        std::stable_sort(rows.begin(), rows.end(), [](const HeatRow &a, const HeatRow &b) {
            return heatPlaceOrderKey(a) < heatPlaceOrderKey(b);
        });
        break;
    }
    sheet.setOrder(order);
}

QString TieVerdict::question() const
{
    return texts + QStringLiteral("\r\n\r\n成绩相同名次不同时，可以手动修改【名次】\r\n\r\n是否手动修改【名次】？");
}

TieVerdict CheckTies(const HeatSheet &sheet)
{
    TieVerdict verdict;
    const RoundSettings &round = sheet.round();
    const int L = round.placesThatMatter();
    verdict.placesThatMatter = L;
    const PlaceColumn column = sheet.handPlaceColumn();

    // Ties are runs of equal places, so the rows are taken in place order whatever the grid
    // shows: in heat-and-lane order tied rows need not stand together.
    QList<const HeatRow *> rows;
    // Pointers are sorted instead of the rows, so the grid's order is untouched; they stay valid
    // because the sheet is not changed here.
    for (const HeatRow &r : sheet.rows())
        rows << &r;
    std::stable_sort(rows.begin(), rows.end(), [](const HeatRow *a, const HeatRow *b) { return a->pp < b->pp; });

    QList<const HeatRow *> ordinary;
    qsizetype i = 0;
    // Skips to the first ordinary row with a place; the loop after it ends at the first row of
    // another class or with a place outside 1 to L.
    while (i < rows.size() && !(rows[i]->rowClass == ClassOrdinary && rows[i]->place(column) > 0))
        ++i;
    for (; i < rows.size(); ++i) {
        const int place = rows[i]->place(column);
        // A tie on place L itself is taken in full, since all its rows carry the number L: with L
        // = 3, places 1, 2, 3, 3, 5 give a block of four.
        if (rows[i]->rowClass != ClassOrdinary || place < 1 || place > L)
            break;
        ordinary << rows[i];
    }
    collectTies(ordinary, column, false, L, sheet.acknowledgedTies(), verdict);

    // The special recruits up to the last one that scored.
    const bool subEvent = round.round.isSubEventRound();
    QList<const HeatRow *> special;
    qsizetype lastScored = -1;
    for (const HeatRow *r : std::as_const(rows)) {
        if (r->rowClass != ClassSpecialRecruit)
            continue;
        special << r;
        // Stores a count, not an index: the size after appending, so that mid(0, lastScored)
        // includes this row. Earlier special recruits without points stay in the block, and with
        // no scorer at all it becomes empty.
        if ((subEvent ? r->point : r->score) > 0)
            lastScored = special.size();
    }
    special = special.mid(0, std::max<qsizetype>(lastScored, 0));
    // Special recruits may hold places beyond L, so here L bounds the number of tied groups and
    // not the place.
    if (!special.isEmpty())
        collectTies(special, column, true, L, sheet.acknowledgedTies(), verdict);

    for (qsizetype g = 0; g < verdict.groups.size(); ++g) {
        verdict.texts += tieText(verdict.groups[g], round.mltperson);
        // Groups within a block are separated by a semicolon and a blank line; after a group that
        // reaches the end of its block the semicolon is left out.
        if (g + 1 < verdict.groups.size())
            verdict.texts += verdict.groups[g].closesBlock ? QStringLiteral("\r\n\r\n") : QStringLiteral("；\r\n\r\n");
    }
    return verdict;
}

// Marks only the groups in this verdict. Passing the same places through CheckTies again then
// leaves these groups out.
void acknowledgeTies(HeatSheet &sheet, const TieVerdict &verdict)
{
    for (const TieGroup &g : verdict.groups)
        for (const qint64 athID : g.athIDs)
            sheet.acknowledgeTie(athID);
}
