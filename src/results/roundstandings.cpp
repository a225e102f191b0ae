#include "results/roundstandings.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "meetdb/typedguard.h"
#include "results/combinedscoring.h"
#include "results/heatstore.h"
#include "results/ranking.h"
#include "results/resultentry.h"
#include "scheduling/roundentries.h"
#include "scheduling/roundsgrid.h"
#include "setup/subevents.h"

#include <QStringList>

namespace {

constexpr int kStandingsFinalRoundID = 6;
constexpr int kStandingsTotalRoundID = 9;
// A question lists this many rounds by name; the rest are counted.
constexpr int kStandingsNamedRounds = 12;
// The next rounds and the rounds placed by hand are named after the rounds, so fewer of them:
// the whole question stays on a 1024x768 screen.
constexpr int kStandingsNamedNextRounds = 3;
constexpr int kStandingsNamedOtherwise = 5;
const QString kStandingsFinished = QStringLiteral("CJ");

bool standingsMarked(const HeatRow &row)
{
    return row.isQq == QLatin1String("Q") || row.isQq == QLatin1String("q");
}

// What a pass reads once for the rounds it works out: the rules, and for the events of those
// rounds the settings of their rounds (for the round after each), the states of their heats and
// which of them have run. Nothing of the other events is read: a step on one round costs what
// that round holds, not what the meet does.
struct StandingsMeet {
    bool specialHandling = true;
    PlacePointsSetup rules;
    QnfOptions qnf;
    QHash<qint64, RoundSettings> rounds;
    QHash<QPair<int, int>, QList<QPair<int, int>>> roundsOfEvent; // (gID, eventID) → (roundID, CJ)
    QHash<qint64, QHash<int, QString>> states;                     // gerID → sgID → state
    QSet<qint64> run;                                              // the rounds that have run
    QString tablesFolder;                                          // the standard scoring tables ("": none)
};

bool readStandingsMeet(DataAccess &da, HeatStore &store, const QList<RoundKey> &keys, StandingsMeet *meet, QString *error)
{
    QSet<qint64> events;
    for (const RoundKey &k : keys) {
        events.insert(qint64(k.gID) * 10000 + k.eventID);
        // A sub-event's points bring its combined total along: its event is read too.
        if (k.isSubEventRound())
            events.insert(qint64(k.gID) * 10000 + entryEventID(k));
    }
    const QString ofEvents = HeatStore::eventsCondition(QStringLiteral("X"), events);
    meet->specialHandling = store.readSpecialHandling();
    const std::optional<PlacePointsSetup> rules = readPlacePointsRules(da, error);
    const std::optional<QnfOptions> qnf = rules ? readQnf(da, error) : std::nullopt;
    std::optional<QHash<qint64, RoundSettings>> rounds = qnf ? store.readEventRoundSettings(events, error) : std::nullopt;
    if (!rounds)
        return false;
    meet->rules = *rules;
    meet->qnf = *qnf;
    meet->rounds = std::move(*rounds);
    auto rs = da.OpenRs(QStringLiteral("SELECT gID, eventID, roundID, IFNULL(CJ, 0) FROM tb_ER AS X WHERE ") + ofEvents
                        + QStringLiteral(" ORDER BY gID, eventID, roundID"));
    auto heats = rs ? da.OpenRs(QStringLiteral("SELECT gID, eventID, roundID, sgID, IFNULL(state, '') FROM tb_SG AS X WHERE ")
                                + ofEvents)
                    : nullptr;
    auto run = heats ? da.OpenRs(QStringLiteral("SELECT X.gID * 1000000 + X.eventID * 100 + X.roundID FROM tb_ER AS X WHERE ")
                                 + ofEvents + QStringLiteral(" AND ") + roundHasRunCondition(QStringLiteral("X")))
                     : nullptr;
    if (!run)
        return failWith(error, QStringLiteral("读取赛次失败：") + da.lastError().text());
    for (; !rs->Eof(); rs->MoveNext())
        meet->roundsOfEvent[{rs->value(0).toInt(), rs->value(1).toInt()}].append({rs->value(2).toInt(), rs->value(3).toInt()});
    for (; !heats->Eof(); heats->MoveNext())
        meet->states[RoundKey{heats->value(0).toInt(), heats->value(1).toInt(), heats->value(2).toInt()}.gerID()].insert(
            heats->value(3).toInt(), heats->text(4));
    for (; !run->Eof(); run->MoveNext())
        meet->run.insert(run->value(0).toLongLong());
    return true;
}

// One view of the round's rows (a heat, or all of them) as result entry's finished list shows
// it, the rows as the round holds them now.
HeatSheet standingsView(const HeatSheet &all, int sgID)
{
    HeatSheet sheet(all.round(), HeatView{sgID, ListFilter::Finished}, all.specialHandling());
    for (auto it = all.heightPlans().cbegin(); it != all.heightPlans().cend(); ++it)
        sheet.setHeightPlan(it.key(), it.value());
    for (const HeatRow &r : all.rows())
        if (sgID == HeatView::AllHeats || r.sgID == sgID)
            sheet.addRow(r);
    return sheet;
}

// What the view shows, as result entry works it out when it loads the view.
HeatLayout standingsLayout(const HeatSheet &sheet, const NextRoundInfo &next, int unfinishedSubEvents)
{
    HeatFacts facts;
    facts.hasRows = !sheet.rows().isEmpty();
    facts.specialRecruits = sheet.countOfClass(ClassSpecialRecruit);
    facts.testEntrants = sheet.countOfClass(ClassTestEntrant);
    facts.next = next;
    facts.unfinishedSubEvents = unfinishedSubEvents;
    return planHeatLayout(sheet.round(), sheet.view(), facts);
}

// The view's places, marks and points taken into the round's rows.
void takeStandingsView(HeatSheet &all, const HeatSheet &view)
{
    for (const HeatRow &r : view.rows())
        if (HeatRow *a = all.row(r.athID)) {
            a->pos = r.pos;
            a->mpos = r.mpos;
            a->pp = r.pp;
            a->isQq = r.isQq;
            a->score = r.score;
            a->point = r.point;
        }
}

// The points a view gives from its places as they stand: a rule without points scores no
// place; points that cannot be read change nothing (result entry says so).
void scoreStandingsView(HeatSheet &view, const HeatLayout &layout, const PlacePointsSetup &points, bool totalWaits)
{
    const RoundSettings &settings = view.round();
    const std::optional<QList<double>> list = pointsOfList(settings.points);
    if (!list)
        return;
    if (layout.pointsShown && list->isEmpty() && !points.borrowTotals && !(settings.isCombinedTotal() && totalWaits)) {
        for (HeatRow &r : view.rows())
            r.score = 0;
        return;
    }
    giveViewMarksAndPoints(view, layout, points, totalWaits);
}

// The marked athletes of a view by name.
QHash<qint64, QString> standingsQualifiers(const HeatSheet &view)
{
    QHash<qint64, QString> marked;
    for (const HeatRow &r : view.rows())
        if (standingsMarked(r))
            marked.insert(r.athID, standingsName(r));
    return marked;
}

// Whether a view holds figures someone ranked: a place, a mark, points (a sub-event's), or a
// combined total's sum, as stored. A view that holds none has not been ranked yet and stays so.
bool standingsViewHolds(const HeatSheet &all, int sgID, bool severalHeats)
{
    for (const HeatRow &r : all.rows()) {
        const ResultColumns &s = r.stored;
        if (severalHeats && sgID != HeatView::AllHeats) {
            if (r.sgID == sgID && s.pos > 0 && s.pos < 900)
                return true;
            continue;
        }
        if ((s.mpos > 0 && s.mpos < 900) || (!severalHeats && s.pos > 0 && s.pos < 900) || standingsMarked(r) || s.score != 0
            || s.point != 0 || (all.round().isCombinedTotal() && !s.result.trimmed().isEmpty()))
            return true;
    }
    return false;
}

// One round worked out again, its rows in all; nullopt (and *error) on a failure, a round with
// nothing to work out gives rows 0. reopened: the views a Reopened change sent back. owed: a
// combined total whose sub-events' points changed in this pass, worked out as Totals whatever
// the change's kind.
std::optional<RoundRestanding> restandRound(DataAccess &da, HeatStore &store, StandingsMeet &meet,
                                            const RoundKey &key, StandingsChange::Kind kind, const QSet<int> &reopened,
                                            bool write, QString *error, bool owed = false)
{
    RoundRestanding out;
    out.round = key;
    if (owed)
        kind = StandingsChange::Kind::Totals;
    const bool fromPlaces = kind == StandingsChange::Kind::Points || kind == StandingsChange::Kind::Rule
                            || kind == StandingsChange::Kind::Scoring;
    // A sub-event round's points are its combined scoring's; Totals leave it as it stands.
    if (key.roundID > kStandingsFinalRoundID && key.roundID != kStandingsTotalRoundID
        && !(key.isSubEventRound() && kind != StandingsChange::Kind::Totals))
        return out;
    const auto known = meet.rounds.constFind(key.gerID());
    if (known == meet.rounds.cend())
        return out; // no such round (any more): nothing to work out
    const RoundSettings *settings = &*known;
    const QHash<int, QString> *states = &meet.states[key.gerID()];
    // A combined total's results are its sub-event points summed, as result entry lists it.
    const bool totals = (kind == StandingsChange::Kind::Totals || kind == StandingsChange::Kind::Reopened
                         || kind == StandingsChange::Kind::Ranking || kind == StandingsChange::Kind::Tables)
                        && settings->isCombinedTotal();
    const HeatView allHeats{HeatView::AllHeats, ListFilter::Finished};
    std::optional<HeatSheet> all = totals ? CombinedTotalStore(da).load(*settings, allHeats, meet.specialHandling, error)
                                          : store.load(*settings, allHeats, meet.specialHandling, error);
    if (!all)
        return std::nullopt;
    if (all->rows().isEmpty())
        return out;
    const NextRoundInfo next = key.roundID < kStandingsFinalRoundID
                                   ? nextRoundAmong(key, meet.roundsOfEvent.value({key.gID, key.eventID}), meet.run)
                                   : NextRoundInfo{};
    int unfinishedSubEvents = 0;
    if (settings->isCombinedTotal()) {
        const std::optional<int> left = readUnfinishedSubEvents(da, key, error);
        if (!left)
            return std::nullopt;
        unfinishedSubEvents = *left;
    }
    PlacePointsSetup points = meet.rules;
    if (!readRecordHolders(da, *settings, &points, error))
        return std::nullopt;
    points.extraScoringPlaces = next.extraScoringPlaces(*settings);
    points.borrowTotals = settings->isCombinedTotal() && meet.qnf.df == 1;

    const bool severalHeats = settings->gN > 1 && !settings->isCombinedTotal();
    const auto finished = [&states](int sgID) { return states->value(sgID) == kStandingsFinished; };
    // Every view that holds figures is worked out, finished or not: a view's figures are what a
    // ranking of its rows gives, or none at all.
    const auto workedOut = [&](int sgID) { return finished(sgID) || standingsViewHolds(*all, sgID, severalHeats); };
    // The view that gives the round its marks and points.
    const int scoring = severalHeats ? HeatView::AllHeats : 1;
    QList<int> heats;
    for (const HeatRow &r : all->rows())
        if (!heats.contains(r.sgID))
            heats << r.sgID;
    std::sort(heats.begin(), heats.end());
    QList<int> views;
    if (fromPlaces) {
        if (workedOut(scoring))
            views << scoring;
        out.finished = finished(scoring);
    } else if (kind == StandingsChange::Kind::Reopened && !reopened.isEmpty()) {
        for (const int h : heats)
            if (reopened.contains(h))
                views << h;
        if (severalHeats && reopened.contains(HeatView::AllHeats))
            views << HeatView::AllHeats;
    } else {
        if (severalHeats) {
            for (const int h : heats)
                if (workedOut(h))
                    views << h;
            if (workedOut(HeatView::AllHeats))
                views << HeatView::AllHeats;
        } else if (workedOut(scoring)) {
            views << scoring;
        }
        for (const int v : std::as_const(views))
            out.finished = out.finished || finished(v);
    }

    QHash<qint64, QString> qualifiersAfter;
    bool marksWorked = false;
    for (const int sgID : views) {
        HeatSheet view = standingsView(*all, sgID);
        HeatLayout layout = standingsLayout(view, next, unfinishedSubEvents);
        const bool totalWaits = unfinishedSubEvents > 0;
        if (!fromPlaces)
            RankResults(view, sgID == HeatView::AllHeats ? 0 : sgID);
        RestoreGridView(view, SortOrder::Overall);
        // Points alone leave the marks as they stand.
        if (kind == StandingsChange::Kind::Points || kind == StandingsChange::Kind::Rule)
            layout.qualifierShown = false;
        if (layout.qualifierShown && layout.qualifiersKept) {
            // Who a marking afresh would send on, where the next round ran with others: the
            // question says that the marks stay.
            HeatSheet fresh = view;
            MarkQualifiers(fresh);
            const QHash<qint64, QString> would = standingsQualifiers(fresh);
            const QHash<qint64, QString> kept = standingsQualifiers(view);
            if (QSet<qint64>(would.keyBegin(), would.keyEnd()) != QSet<qint64>(kept.keyBegin(), kept.keyEnd()) && next.next)
                out.keptBy = roundCaption(da, *next.next);
        }
        if (key.isSubEventRound()) {
            // Points by place follow the places; points from the table follow the results, looked
            // up again where the tables are at hand (a custom table is the meet's own).
            if (layout.pointsShown) {
                SubEventScoring scoring(da, ScoringTableStore(meet.tablesFolder), meet.qnf.mode);
                // Without the program folder a standard table cannot be read: the points looked
                // up in it stay.
                const bool unread = meet.qnf.mode == SubEventMode::Table && meet.tablesFolder.isEmpty()
                                    && scoring.OpenScoreTable(key).has_value();
                if (!unread)
                    scoring.ScoreSubEvent(view, RowPick::all(), points);
            }
        } else {
            scoreStandingsView(view, layout, points, totalWaits);
        }
        if (layout.qualifierShown && !layout.qualifiersKept) {
            marksWorked = true;
            qualifiersAfter = standingsQualifiers(view);
        }
        takeStandingsView(*all, view);
    }

    // Only places, marks and points are worked out (and a combined total's result); what keying
    // a row may have changed (a result read from its attempts) stays as stored.
    for (HeatRow &r : all->rows()) {
        ResultColumns kept = r.stored;
        if (totals && !views.isEmpty())
            kept.result = r.result;
        kept.pos = r.pos;
        kept.mpos = r.mpos;
        kept.pp = r.pp;
        kept.isQq = r.isQq;
        kept.score = r.score;
        kept.point = r.point;
        static_cast<ResultColumns &>(r) = kept;
        if (r.changed()) {
            ++out.rows;
            out.subEventPoints = out.subEventPoints || (key.isSubEventRound() && r.point != r.stored.point);
        }
    }
    if (out.rows == 0)
        return out;
    out.caption = roundCaption(da, key);

    // Who goes on, where a next round is grouped already and the marks leave it.
    if (marksWorked && next.next) {
        QSet<qint64> before;
        QHash<qint64, QString> names;
        for (const HeatRow &r : all->rows()) {
            names.insert(r.athID, standingsName(r));
            if (r.stored.isQq == QLatin1String("Q") || r.stored.isQq == QLatin1String("q"))
                before.insert(r.athID);
        }
        if (before != QSet<qint64>(qualifiersAfter.keyBegin(), qualifiersAfter.keyEnd())) {
            const std::optional<QList<qint64>> drawn = readRoundAthletes(da, *next.next, error);
            if (!drawn)
                return std::nullopt;
            const QualifierShift shift = qualifierShift(qualifiersAfter, *drawn, names);
            if (shift.any()) {
                out.nextRound = roundCaption(da, *next.next);
                out.qualifiersOut = shift.out;
                out.qualifiersIn = shift.in;
            }
        }
    }
    if (write && !store.write(*all, error))
        return std::nullopt;
    return out;
}

QString standingsNames(const QStringList &names)
{
    return names.join(QStringLiteral("、"));
}

} // namespace

QString roundCaption(DataAccess &da, const RoundKey &round)
{
    // A sub-event round by its combined event's name for it ("四项全能_跳远"), when the names are
    // open, under its group.
    if (round.isSubEventRound() && SubEventNamesOpen()) {
        const QString name = SubEventName(round.eventID, round.roundID).trimmed();
        const std::optional<QStringList> group =
            queryTexts(da, QStringLiteral("SELECT gName FROM tb_Group WHERE gID = :g"), {{QStringLiteral("g"), round.gID}});
        if (!name.isEmpty() && group && !group->isEmpty())
            return group->first().trimmed() + QLatin1Char(' ') + name;
    }
    const auto found = queryTexts(da,
                                  QStringLiteral("SELECT G.gName || ' ' || ev.sex || ev.event"
                                                 // A combined event's total is named by its event alone.
                                                 " || CASE WHEN ER.roundID = 9 THEN '' ELSE ' ' || IFNULL(ER.roundName, '') END"
                                                 " FROM tb_ER AS ER INNER JOIN tb_Group AS G ON G.gID = ER.gID"
                                                 " INNER JOIN tb_JBevent AS J ON J.eventID = ER.eventID"
                                                 " INNER JOIN tb_evID AS ev ON ev.evID = J.evID"
                                                 " WHERE ER.gID = :g AND ER.eventID = :e AND ER.roundID = :r"),
                                  {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}});
    if (found && !found->isEmpty())
        return found->first().trimmed();
    return QStringLiteral("组别%1 项目%2 赛次%3").arg(round.gID).arg(round.eventID).arg(round.roundID);
}

std::optional<ResultNote> giveViewMarksAndPoints(HeatSheet &sheet, const HeatLayout &layout, const PlacePointsSetup &points,
                                                 bool totalWaits, QualifierOutcome *marks)
{
    if (sheet.order() != SortOrder::Overall)
        return std::nullopt;
    // Once the next round has run the marks say who ran there: they stand as given.
    if (layout.qualifierShown && !layout.qualifiersKept) {
        const QualifierOutcome q = MarkQualifiers(sheet);
        if (marks)
            *marks = q;
    }
    const RoundSettings &round = sheet.round();
    if (!layout.pointsShown) {
        // A round that gives no place points holds none once it is ranked as a whole (points
        // left from an earlier scheme of rounds). One heat of several never clears the round:
        // the points stand until the round is ranked as a whole again.
        if (round.round.roundID <= kStandingsFinalRoundID && (sheet.view().allHeats() || round.gN == 1))
            for (HeatRow &r : sheet.rows())
                r.score = 0;
        return std::nullopt;
    }
    if (round.round.isSubEventRound())
        return std::nullopt;
    // A total scores once every sub-event is finished; before that it holds no points, not
    // those of an earlier ranking.
    if (round.isCombinedTotal() && totalWaits) {
        for (HeatRow &r : sheet.rows())
            r.score = 0;
        return std::nullopt;
    }
    return GivePlacePoints(sheet, points);
}

std::optional<QList<RoundRestanding>> restandRounds(DataAccess &da, const QList<RoundKey> &rounds,
                                                    StandingsChange::Kind kind, bool write, QString *error,
                                                    const QList<std::pair<RoundKey, int>> &views, const QString &tablesFolder)
{
    HeatStore store(da);
    StandingsMeet meet;
    if (!readStandingsMeet(da, store, rounds, &meet, error))
        return std::nullopt;
    meet.tablesFolder = tablesFolder;
    // A combined total sums its sub-events' points: it comes after them, and is worked out again
    // whenever one of them changed its points in this pass.
    QList<RoundKey> order;
    for (const bool total : {false, true})
        for (const RoundKey &key : rounds)
            if ((key.roundID == kStandingsTotalRoundID) == total && !order.contains(key))
                order << key;
    QList<RoundKey> owed;
    QList<RoundRestanding> changed;
    const auto restand = [&](const RoundKey &key, bool owes) {
        QSet<int> reopened;
        for (const auto &[round, sgID] : views)
            if (round == key)
                reopened.insert(sgID);
        const std::optional<RoundRestanding> round = restandRound(da, store, meet, key, kind, reopened, write, error, owes);
        if (!round)
            return false;
        // A sub-event sent back leaves its total waiting for it, whether or not its points moved
        // (a table gives a row without a result none, as it gave before).
        if (round->subEventPoints || (kind == StandingsChange::Kind::Reopened && key.isSubEventRound())) {
            const RoundKey total{key.gID, entryEventID(key), kStandingsTotalRoundID};
            if (!owed.contains(total))
                owed << total;
        }
        if (round->rows > 0)
            changed << *round;
        return true;
    };
    for (const RoundKey &key : std::as_const(order))
        if (!restand(key, owed.contains(key)))
            return std::nullopt;
    for (const RoundKey &total : std::as_const(owed))
        if (!order.contains(total) && !restand(total, true))
            return std::nullopt;
    // A round before one that has not run (any more) gives its marks by its own ranking, not by
    // who ran there: its marks and points are worked out from its places.
    for (const RoundKey &key : std::as_const(order)) {
        if (key.roundID == 0 || key.roundID > kStandingsFinalRoundID || meet.run.contains(key.gerID()))
            continue;
        std::optional<RoundKey> before;
        for (const auto &[roundID, CJ] : meet.roundsOfEvent.value({key.gID, key.eventID}))
            if (roundID < key.roundID)
                before = RoundKey{key.gID, key.eventID, roundID};
        if (!before || order.contains(*before))
            continue;
        const std::optional<RoundRestanding> round =
            restandRound(da, store, meet, *before, StandingsChange::Kind::Scoring, {}, write, error);
        if (!round)
            return std::nullopt;
        if (round->rows > 0)
            changed << *round;
    }
    return changed;
}

std::optional<QList<RoundKey>> roundsOfChange(DataAccess &da, const StandingsChange &change, QString *error)
{
    if (!change.rounds.isEmpty() || change.kind == StandingsChange::Kind::Tables)
        return change.rounds;
    if (change.kind == StandingsChange::Kind::Reopened) {
        // A combined total after its sub-events: it sums their points as they come out.
        QList<RoundKey> rounds;
        for (const bool total : {false, true})
            for (const auto &[round, sgID] : change.views)
                if ((round.roundID == kStandingsTotalRoundID) == total && !rounds.contains(round))
                    rounds << round;
        return rounds;
    }
    // Only numbers the program holds go into the text.
    QStringList ids;
    QString sql;
    if (change.kind == StandingsChange::Kind::Totals) {
        for (const int ev : change.combinedEvents)
            ids << QString::number(ev);
        if (ids.isEmpty())
            return QList<RoundKey>();
        sql = QStringLiteral("SELECT gID, eventID, roundID FROM tb_ER WHERE roundID = 9 AND eventID % 1000 IN (%1)"
                             " ORDER BY IFNULL(gcID, 0), IFNULL(timeID, 0), gID, eventID, roundID")
                  .arg(ids.join(QLatin1Char(',')));
    } else if (change.kind != StandingsChange::Kind::Ranking) {
        for (const int g : change.groups)
            ids << QString::number(g);
        // Sub-event rounds too: scored by place points, they follow the group's points.
        sql = QStringLiteral("SELECT gID, eventID, roundID FROM tb_ER WHERE roundID <> 7 AND roundID <> 8")
              + (ids.isEmpty() ? QString() : QStringLiteral(" AND gID IN (%1)").arg(ids.join(QLatin1Char(','))))
              + QStringLiteral(" ORDER BY IFNULL(gcID, 0), IFNULL(timeID, 0), gID, eventID, roundID");
    } else {
        for (const qint64 id : change.athletes ? change.athletes() : QList<qint64>())
            ids << QString::number(id);
        if (ids.isEmpty())
            return QList<RoundKey>();
        sql = QStringLiteral("SELECT ER.gID, ER.eventID, ER.roundID FROM tb_ER AS ER WHERE ER.roundID <> 7 AND ER.roundID <> 8"
                             " AND EXISTS (SELECT 1 FROM tb_Result AS R WHERE R.gID = ER.gID AND R.eventID = ER.eventID"
                             " AND R.roundID = ER.roundID AND R.athID IN (%1))"
                             " ORDER BY IFNULL(ER.gcID, 0), IFNULL(ER.timeID, 0), ER.gID, ER.eventID, ER.roundID")
                  .arg(ids.join(QLatin1Char(',')));
    }
    auto rs = da.OpenRs(sql);
    if (!rs) {
        failWith(error, QStringLiteral("读取赛次失败：") + da.lastError().text());
        return std::nullopt;
    }
    QList<RoundKey> rounds;
    for (; !rs->Eof(); rs->MoveNext())
        rounds << RoundKey{rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt()};
    return rounds;
}

QString standingsQuestion(const QString &action, const QList<RoundRestanding> &changes)
{
    QStringList finished;
    QStringList nextRounds;
    QStringList otherwise;
    for (const RoundRestanding &c : changes) {
        if (!c.finished)
            continue;
        finished << c.caption;
        if (c.placedOtherwise)
            otherwise << c.caption;
        if (!c.keptBy.isEmpty())
            nextRounds << c.keptBy + QStringLiteral(" 已比赛，") + c.caption + QStringLiteral(" 的录取标记（Q/q）保持不变。");
        if (!c.nextRound.isEmpty()) {
            QStringList lines{c.nextRound + QStringLiteral(" 已分组，其录取将改变，须重新【录取分组】：")};
            if (!c.qualifiersOut.isEmpty())
                lines << QStringLiteral("不再录取：") + standingsNames(c.qualifiersOut);
            if (!c.qualifiersIn.isEmpty())
                lines << QStringLiteral("新录取：") + standingsNames(c.qualifiersIn);
            nextRounds << lines.join(QStringLiteral("\r\n"));
        }
    }
    if (finished.isEmpty())
        return QString();
    // The first `count` of a list, then a line counting the rest.
    const auto firstOf = [](const QStringList &all, int count, const QString &rest) {
        QStringList shown = all.mid(0, count);
        if (all.size() > count)
            shown << rest;
        return shown;
    };
    const QString roundsInAll = QStringLiteral("……等 %1 个赛次");
    QStringList parts{action + QStringLiteral(" 将改变 %1 个已完成赛次的名次、得分或录取：").arg(finished.size()),
                      firstOf(finished, kStandingsNamedRounds, roundsInAll.arg(finished.size())).join(QStringLiteral("\r\n"))};
    if (!nextRounds.isEmpty())
        parts << firstOf(nextRounds, kStandingsNamedNextRounds,
                         QStringLiteral("……另有 %1 个已分组的赛次录取将改变").arg(nextRounds.size() - kStandingsNamedNextRounds))
                     .join(QStringLiteral("\r\n\r\n"));
    if (!otherwise.isEmpty())
        parts << QStringLiteral("以下赛次现有的名次与按成绩排名不同（可能曾手动修改名次），重新排名后请再次核对：\r\n")
                     + firstOf(otherwise, kStandingsNamedOtherwise, roundsInAll.arg(otherwise.size())).join(QStringLiteral("\r\n"));
    parts << QStringLiteral("选【是】：立即重新计算这些赛次（团体总分随之改变）\r\n选【否】：不作修改");
    return msgLines(parts);
}

namespace {

// The window shows it is busy while the rounds are worked out, and not while it asks.
class StandingsBusy {
public:
    explicit StandingsBusy(const StandingsChange &change) : m_tell(change.busy) { set(true); }
    ~StandingsBusy() { set(false); }
    void set(bool busy)
    {
        if (m_tell && busy != m_busy)
            m_tell(busy);
        m_busy = busy;
    }

private:
    std::function<void(bool)> m_tell;
    bool m_busy = false;
};

} // namespace

bool followAdmissionRules(DataAccess &da, const QSet<int> &groups, QString *error)
{
    // The combined totals' scoring places as the rounds window shows them (it stores them as it
    // closes): what the rules give for their entries.
    RoundsGrid grid(da);
    if (!grid.fill(loadRoundsSettings(da).schemeOptions(), false))
        return failWith(error, QStringLiteral("读取赛次设置失败：") + grid.lastError().text());
    for (const RoundsRow &row : grid.rows()) {
        if (row.kind != RoundsRowKind::Combined || (!groups.isEmpty() && !groups.contains(row.gID)))
            continue;
        if (!da.ExecSql(QStringLiteral("UPDATE tb_ER SET CJ = :cj WHERE gID = :g AND eventID = :e AND roundID = 9"
                                       " AND IFNULL(CJ, 0) <> :cj"),
                        {}, {},
                        {{QStringLiteral("cj"), row.cell(ColFinalScoring)},
                         {QStringLiteral("g"), row.gID},
                         {QStringLiteral("e"), row.eventID}}))
            return failWith(error, QStringLiteral("保存全能项目的录取名次失败：") + da.lastError().text());
    }
    return true;
}

bool scoreSubEventsByTables(DataAccess &da, const StandingsChange &change, QList<RoundRestanding> *told, QString *error)
{
    const std::optional<QnfOptions> qnf = readQnf(da, error);
    if (!qnf)
        return false;
    if (qnf->mode != SubEventMode::Table)
        return true;
    HeatStore store(da);
    const bool specialHandling = store.readSpecialHandling();
    for (const RoundKey &key : change.rounds) {
        if (!key.isSubEventRound())
            continue;
        const std::optional<RoundSettings> settings = store.readRoundSettings(key, error);
        if (!settings)
            return false;
        std::optional<HeatSheet> all = store.load(*settings, HeatView{HeatView::AllHeats, ListFilter::Finished}, specialHandling, error);
        if (!all)
            return false;
        const std::optional<QStringList> heatStates =
            queryTexts(da, QStringLiteral("SELECT sgID || '|' || IFNULL(state, '') FROM tb_SG WHERE gID = :g AND eventID = :e"
                                          " AND roundID = :r"),
                       {{QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID}, {QStringLiteral("r"), key.roundID}});
        if (!heatStates)
            return failWith(error, QStringLiteral("读取赛次失败：") + da.lastError().text());
        QSet<int> finished;
        for (const QString &s : *heatStates)
            if (s.section(QLatin1Char('|'), 1) == kStandingsFinished)
                finished.insert(s.section(QLatin1Char('|'), 0, 0).toInt());
        SubEventScoring scoring(da, ScoringTableStore(change.tablesFolder), SubEventMode::Table);
        scoring.OpenScoreTable(key);
        if (scoring.tableOpen()) {
            LookupScoreTable(*all, scoring.table(), RowPick::all());
        } else {
            // No table to look up: places count, each view that was scored, the heats before
            // the round as a whole.
            QList<int> views;
            for (const HeatRow &r : all->rows())
                if (!views.contains(r.sgID))
                    views << r.sgID;
            std::sort(views.begin(), views.end());
            if (settings->gN > 1)
                views << HeatView::AllHeats;
            for (const int sgID : views) {
                HeatSheet view = standingsView(*all, sgID);
                bool scored = finished.contains(sgID);
                for (const HeatRow &r : view.rows())
                    scored = scored || r.stored.point != 0;
                if (!scored)
                    continue;
                ScoreByPlaceCount(view);
                takeStandingsView(*all, view);
            }
        }
        RoundRestanding out;
        out.round = key;
        for (HeatRow &r : all->rows()) {
            const double point = r.point;
            static_cast<ResultColumns &>(r) = r.stored;
            r.point = point;
            if (!r.changed())
                continue;
            ++out.rows;
            out.finished = out.finished || finished.contains(r.sgID);
        }
        if (out.rows == 0)
            continue;
        out.finished = out.finished || finished.contains(HeatView::AllHeats);
        out.caption = roundCaption(da, key);
        if (!store.write(*all, error))
            return false;
        if (told)
            *told << out;
    }
    return true;
}

namespace {

// The change made for good with its rounds worked out, in one batch.
StandingsChangeOutcome makeStandingsChangeIn(DataAccess &da, const StandingsChange &change,
                                            const std::function<bool(bool, QString *)> &make, QString *error)
{
    QString why;
    SqlBatch batch(da);
    bool ok = make(true, &why);
    if (ok) {
        const std::optional<QList<RoundKey>> rounds = roundsOfChange(da, change, &why);
        ok = rounds && restandRounds(da, *rounds, change.kind, true, &why, change.views, change.tablesFolder);
    }
    if (!ok) {
        const QString reason = why.isEmpty() ? da.lastError().text() : why;
        batch.rollback();
        failWith(error, reason);
        return StandingsChangeOutcome::Failed;
    }
    if (!batch.finish()) {
        failWith(error, batch.error().text());
        return StandingsChangeOutcome::Failed;
    }
    return StandingsChangeOutcome::Done;
}

} // namespace

StandingsChangeOutcome changeStandings(DataAccess &da, const StandingsChange &change, QString *error)
{
    QString why;
    // The sub-event rounds a Tables change scores again, as the trial finds them.
    QList<RoundRestanding> tabled;
    // The change, with what an admission rule or a points table brings along.
    const auto make = [&](bool forGood, QString *failure) {
        if (change.change && !change.change(forGood, failure))
            return false;
        if (change.kind == StandingsChange::Kind::Tables)
            return scoreSubEventsByTables(da, change, forGood ? nullptr : &tabled, failure);
        return change.kind != StandingsChange::Kind::Rule || followAdmissionRules(da, change.groups, failure);
    };
    // Heats sent back by a step that asked already: worked out in the step's batch, no question.
    if (change.kind == StandingsChange::Kind::Reopened)
        return makeStandingsChangeIn(da, change, make, error);
    StandingsBusy busy(change);
    // The trial, undone whatever it found: which rounds the change would alter.
    QList<RoundRestanding> changes;
    {
        SqlBatch trial(da, SqlBatch::OwnFailure{});
        std::optional<QList<RoundRestanding>> worked;
        if (make(false, &why)) {
            const std::optional<QList<RoundKey>> rounds = roundsOfChange(da, change, &why);
            // Written inside the trial, which is undone: a total then sums its sub-events as
            // the change leaves them.
            if (rounds)
                worked = restandRounds(da, *rounds, change.kind, true, &why, change.views, change.tablesFolder);
        }
        trial.rollback();
        if (!worked) {
            failWith(error, why.isEmpty() ? da.lastError().text() : why);
            return StandingsChangeOutcome::Failed;
        }
        changes = tabled + *worked;
    }
    // A round whose stored places a ranking afresh would change even without the change holds
    // places typed by hand (or older than its results): ranking it again loses them, so the
    // question says so.
    if (change.kind == StandingsChange::Kind::Ranking) {
        QList<RoundKey> finished;
        for (const RoundRestanding &c : changes)
            if (c.finished)
                finished << c.round;
        const std::optional<QList<RoundRestanding>> asStored =
            finished.isEmpty() ? QList<RoundRestanding>() : restandRounds(da, finished, change.kind, false, &why);
        if (!asStored) {
            failWith(error, why);
            return StandingsChangeOutcome::Failed;
        }
        for (RoundRestanding &c : changes)
            for (const RoundRestanding &s : *asStored)
                c.placedOtherwise = c.placedOtherwise || s.round == c.round;
    }
    const QString question = standingsQuestion(change.action, changes);
    busy.set(false);
    if (!question.isEmpty() && MsgBoxEx(question, MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote) != MsgYes)
        return StandingsChangeOutcome::Declined;
    busy.set(true);
    return makeStandingsChangeIn(da, change, make, error);
}

QString standingsName(const HeatRow &row)
{
    const QString name = row.name.trimmed();
    return name.isEmpty() ? row.tName.trimmed() + row.eTeam.trimmed() : name;
}

std::optional<QList<QHash<qint64, QString>>> freshQualifiers(DataAccess &da, const RoundSettings &round, bool specialHandling,
                                                             const QList<QList<HeatRow>> &rowSets, QString *error)
{
    HeatStore store(da);
    const std::optional<HeatSheet> stored =
        store.load(round, HeatView{HeatView::AllHeats, ListFilter::Finished}, specialHandling, error);
    if (!stored)
        return std::nullopt;
    QList<QHash<qint64, QString>> qualifiers;
    for (const QList<HeatRow> &rows : rowSets) {
        HeatSheet all = *stored;
        for (const HeatRow &r : rows)
            if (HeatRow *a = all.row(r.athID))
                *a = r;
        HeatSheet sheet = standingsView(all, HeatView::AllHeats);
        QList<int> heats;
        for (const HeatRow &r : sheet.rows())
            if (!heats.contains(r.sgID))
                heats << r.sgID;
        std::sort(heats.begin(), heats.end());
        for (const int h : heats)
            RankResults(sheet, h);
        RestoreGridView(sheet, SortOrder::Overall);
        MarkQualifiers(sheet);
        QHash<qint64, QString> marked;
        for (const HeatRow &r : sheet.rows())
            if (standingsMarked(r))
                marked.insert(r.athID, standingsName(r));
        qualifiers << marked;
    }
    return qualifiers;
}

QualifierShift qualifierShift(const QHash<qint64, QString> &marked, const QList<qint64> &drawn,
                              const QHash<qint64, QString> &names)
{
    QualifierShift shift;
    // A round not grouped yet has nobody to take out or bring in.
    if (drawn.isEmpty())
        return shift;
    const auto nameOf = [&](qint64 id) {
        const QString name = names.value(id, marked.value(id));
        return name.isEmpty() ? QString::number(id) : name;
    };
    for (const qint64 id : drawn)
        if (!marked.contains(id))
            shift.out << nameOf(id);
    for (auto it = marked.cbegin(); it != marked.cend(); ++it)
        if (!drawn.contains(it.key()))
            shift.in << nameOf(it.key());
    shift.out.sort();
    shift.in.sort();
    return shift;
}

QString qualifierChangeQuestion(const QString &nextRound, const QStringList &out, const QStringList &in)
{
    QStringList who;
    if (!out.isEmpty())
        who << QStringLiteral("不再录取：") + standingsNames(out);
    if (!in.isEmpty())
        who << QStringLiteral("新录取：") + standingsNames(in);
    return msgLines({QStringLiteral("修改后，") + nextRound + QStringLiteral(" 的录取将改变："), who.join(QStringLiteral("\r\n")),
                     nextRound + QStringLiteral(" 已分组，修改后须重新【录取分组】。"), QStringLiteral("是否修改？")});
}
