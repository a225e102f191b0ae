#include "rankedresults.h"

#include "core/dataaccess.h"
#include "books/statsengine.h"
#include "core/failwith.h"
#include "meetdb/meetchecks.h"
#include "results/advancement.h"
#include "results/gradecheck.h"
#include "results/heatstore.h"
#include "results/placepoints.h"
#include "results/ranking.h"
#include "results/recordcheck.h"
#include "results/resulttext.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <tuple>

namespace largemeet {

// A value written under a mask: its digits right-aligned into the mask's "#" places, zeros
// before them (a time's minutes are filled the same way; the meet's results are drawn so).
QString underMask(const QString &mask, qint64 value)
{
    const int places = int(mask.count(QLatin1Char('#')));
    QString digits = QString::number(std::max<qint64>(0, value)).rightJustified(places, QLatin1Char('0'));
    digits = digits.right(places);
    QString text = mask;
    int at = 0;
    for (QChar &c : text)
        if (c == QLatin1Char('#'))
            c = digits.at(at++);
    return text;
}

using RankedRow = QVariantList;

// The digits of a result as one number ("7.35" → 735).
qint64 maskDigits(const QString &result)
{
    qint64 value = 0;
    for (const QChar c : result)
        if (c.isDigit())
            value = value * 10 + c.digitValue();
    return value;
}

// The events whose heats run with a wind that decides grades and records.
bool rankedSprint(const QString &event)
{
    return !event.contains(QStringLiteral("×"))
        && (event.contains(QStringLiteral("100米")) || event.contains(QStringLiteral("200米"))
            || event.contains(QStringLiteral("110米栏")));
}

QString rankedWind(QRandomGenerator &random)
{
    // −1.5 … +2.9: about a third of the sprint heats are run with too much wind.
    const int tenths = random.bounded(-15, 30);
    return formatWind(QString::number(tenths / 10.0, 'f', 1));
}

// Heights of a vertical jump's plan, in the digits of the mask: the high jump from 1.20 by 5 cm,
// the pole vault from 2.50 by 10 cm.
QList<qint64> rankedHeights(const QString &event)
{
    const bool pole = event.contains(QStringLiteral("撑竿"));
    QList<qint64> heights;
    for (int i = 0; i < 12; ++i)
        heights << (pole ? 250 + 10 * i : 120 + 5 * i);
    return heights;
}

namespace {

struct RankedHeatKey {
    int gID, eventID, roundID, sgID;
    bool operator==(const RankedHeatKey &) const = default;
};
size_t qHash(const RankedHeatKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.gID, k.eventID, k.roundID, k.sgID);
}

// Winds on the sprint heats, height plans on the vertical jumps; the plans by heat.
bool growHeatPlans(GrowthContext &g, QHash<RankedHeatKey, QList<qint64>> *plans, QString *error)
{
    const auto heats = growthRows(g.da,
                                  QStringLiteral("SELECT s.gID, s.eventID, s.roundID, s.sgID, v.event, v.TF, v.RF FROM tb_SG s "
                                                 "JOIN tb_JBevent j ON j.eventID = s.eventID JOIN tb_evID v ON v.evID = j.evID "
                                                 "WHERE s.sgID < 100 ORDER BY s.gID, s.eventID, s.roundID, s.sgID"),
                                  {}, error);
    if (!heats)
        return false;
    for (const RankedRow &h : *heats) {
        const QString event = h.at(4).toString();
        QString WH;
        if (h.at(5).toString() == QStringLiteral("径赛") && rankedSprint(event)) {
            WH = rankedWind(g.random);
        } else if (event.contains(QStringLiteral("跳高"))) {
            const QList<qint64> heights = rankedHeights(event);
            QStringList texts;
            for (const qint64 height : heights)
                texts << underMask(h.at(6).toString(), height);
            WH = texts.join(QLatin1Char('|'));
            plans->insert({h.at(0).toInt(), h.at(1).toInt(), h.at(2).toInt(), h.at(3).toInt()}, heights);
        } else {
            continue;
        }
        if (!growthRun(g.da, QStringLiteral("UPDATE tb_SG SET WH = ? WHERE gID = ? AND eventID = ? AND roundID = ? AND sgID = ?"),
                       {WH, h.at(0), h.at(1), h.at(2), h.at(3)}, error))
            return false;
    }
    return true;
}

} // namespace

// Attempts of a horizontal jump or a throw around the result: fouls ("X") and passes ("-")
// among them, one attempt the result itself, the others shorter; winds for the jumps.
RankedEntry rankedAttempts(QRandomGenerator &random, const QString &mask, const QString &result, bool winds)
{
    const qint64 best = maskDigits(result);
    const int attempts = random.bounded(4) == 0 ? 3 : 6;
    const int bestAt = random.bounded(attempts);
    QStringList marks;
    QStringList windTexts;
    for (int i = 0; i < attempts; ++i) {
        const int roll = random.bounded(100);
        if (i == bestAt)
            marks << result;
        else if (roll < 20)
            marks << QStringLiteral("X");
        else if (roll < 25)
            marks << QStringLiteral("-");
        else
            marks << underMask(mask, std::max<qint64>(1, best - random.bounded(1, 60)));
        windTexts << (winds ? rankedWind(random) : QString());
    }
    RankedEntry e{result, marks.join(QLatin1Char('^')), {}};
    if (winds)
        e.Aff += QLatin1Char('$') + windTexts.join(QLatin1Char('^'));
    return e;
}

// Marks per height of a vertical jump: passes at the start, clearances up to the best height
// (some at the second or third try), three failures at the next.
RankedEntry rankedHeightEntry(QRandomGenerator &random, const QString &mask, const QList<qint64> &plan)
{
    const int best = random.bounded(int(plan.size()) - 1);
    const int start = std::min(best, int(random.bounded(3)));
    static const QStringList kClear{QStringLiteral("O"), QStringLiteral("O"), QStringLiteral("XO"), QStringLiteral("XXO")};
    QStringList marks;
    for (int i = 0; i < plan.size(); ++i) {
        if (i < start)
            marks << QStringLiteral("-");
        else if (i <= best)
            marks << kClear.at(random.bounded(int(kClear.size())));
        else if (i == best + 1)
            marks << QStringLiteral("XXX");
        else
            marks << QString();
    }
    return {underMask(mask, plan.at(best)), QStringLiteral("H$") + marks.join(QLatin1Char('^')), {}};
}

namespace {

// Every result as the terminals deliver it: status words on some rows, precise times on the
// track (a share of rows level with the row before, some of them to the thousandth), attempts
// and heights in the field.
bool growEntriesOfHeats(GrowthContext &g, const QHash<RankedHeatKey, QList<qint64>> &plans, QString *error)
{
    const auto rows = growthRows(g.da,
                                 QStringLiteral("SELECT r.gID, r.eventID, r.roundID, r.athID, r.sgID, r.result, v.TF, v.RF, v.event "
                                                "FROM tb_Result r JOIN tb_JBevent j ON j.eventID = r.eventID "
                                                "JOIN tb_evID v ON v.evID = j.evID "
                                                "ORDER BY r.gID, r.eventID, r.roundID, r.sgID, r.LO, r.athID"),
                                 {}, error);
    if (!rows)
        return false;
    RankedHeatKey lastHeat{};
    RankedEntry previous;
    for (const RankedRow &r : *rows) {
        const RankedHeatKey heat{r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(4).toInt()};
        if (!(heat == lastHeat))
            previous = {};
        lastHeat = heat;
        const bool track = r.at(6).toString() == QStringLiteral("径赛");
        const QString mask = r.at(7).toString();
        const QString event = r.at(8).toString();
        RankedEntry e{r.at(5).toString(), {}, {}};
        const int roll = g.random.bounded(100);
        if (roll < 2) {
            e = {{}, {}, QStringLiteral("DNS")};
        } else if (roll < 3) {
            e = {{}, {}, track ? QStringLiteral("DNF") : QStringLiteral("NM")};
        } else if (roll < 4) {
            e = {{}, {}, QStringLiteral("DQ")};
        } else if (roll < 5) {
            e = {{}, {}, QStringLiteral("DNC")};
        } else if (!previous.result.isEmpty() && roll < 11) {
            // Level with the row before: on the track with or without the same thousandth.
            e = previous;
            if (track && g.random.bounded(2) == 0 && !e.Aff.isEmpty())
                e.Aff = e.result + QString::number(g.random.bounded(10));
        } else if (track) {
            const int detail = g.random.bounded(10);
            if (mask.endsWith(QStringLiteral(".##")) && detail < 7)
                e.Aff = e.result + QString::number(g.random.bounded(10));
            else if (detail < 8)
                e.Aff = e.result;
        } else if (event.contains(QStringLiteral("跳高"))) {
            const auto plan = plans.constFind(heat);
            if (plan != plans.cend())
                e = rankedHeightEntry(g.random, mask, *plan);
        } else {
            e = rankedAttempts(g.random, mask, e.result, event.contains(QStringLiteral("跳远")));
        }
        if (!e.result.isEmpty())
            previous = e;
        if (!growthRun(g.da,
                       QStringLiteral("UPDATE tb_Result SET result = ?, Aff = ?, remark = ? "
                                      "WHERE gID = ? AND eventID = ? AND roundID = ? AND athID = ?"),
                       {e.result, e.Aff, e.remark, r.at(0), r.at(1), r.at(2), r.at(3)}, error))
            return false;
    }
    return true;
}

// Special recruits and test entrants among the numbered athletes.
bool growNameMarks(GrowthContext &g, QString *error)
{
    const auto athletes = growthRows(g.da, QStringLiteral("SELECT athID, name FROM tb_Ath WHERE athID > 0 ORDER BY athID"), {}, error);
    if (!athletes)
        return false;
    for (const RankedRow &a : *athletes) {
        const int roll = g.random.bounded(200);
        const QString mark = roll < 6 ? QStringLiteral("★") : roll < 9 ? QStringLiteral("◆") : QString();
        if (!mark.isEmpty()
            && !growthRun(g.da, QStringLiteral("UPDATE tb_Ath SET name = ? WHERE athID = ?"), {a.at(1).toString() + mark, a.at(0)},
                          error))
            return false;
    }
    return true;
}

// Per event held (evID) its direction and its results, best first.
struct RankedEventResults {
    int evID = 0;
    QString RF;
    QString TF;
    QStringList bestFirst;
};

std::optional<QList<RankedEventResults>> rankedEventResults(GrowthContext &g, QString *error)
{
    const auto events = growthRows(g.da,
                                   QStringLiteral("SELECT DISTINCT v.evID, v.RF, v.TF, IFNULL(v.bm, 0) FROM tb_ER r "
                                                  "JOIN tb_JBevent j ON j.eventID = r.eventID JOIN tb_evID v ON v.evID = j.evID "
                                                  "ORDER BY v.evID"),
                                   {}, error);
    if (!events)
        return std::nullopt;
    QList<RankedEventResults> out;
    for (const RankedRow &e : *events) {
        const bool smaller = (e.at(2).toString() == QStringLiteral("径赛")) == (e.at(3).toInt() == 0);
        const auto results = growthRows(g.da,
                                        QStringLiteral("SELECT r.result FROM tb_Result r JOIN tb_JBevent j ON j.eventID = r.eventID "
                                                       "WHERE j.evID = ? AND IFNULL(r.result, '') <> '' ORDER BY r.result %1")
                                            .arg(smaller ? QStringLiteral("ASC") : QStringLiteral("DESC")),
                                        {e.at(0)}, error);
        if (!results)
            return std::nullopt;
        RankedEventResults r{e.at(0).toInt(), e.at(1).toString(), e.at(2).toString(), {}};
        for (const RankedRow &row : *results)
            r.bestFirst << row.at(0).toString();
        out << r;
    }
    return out;
}

// The result at a share of the way down an event's list (best first).
QString rankedAt(const QStringList &bestFirst, int perMille)
{
    return bestFirst.at(std::min<qsizetype>(bestFirst.size() - 1, bestFirst.size() * perMille / 1000));
}

// Grade standards for the events that have none (from their own results, so that a share of the
// results reaches each grade), the six standard grades judged in every group with a bonus each,
// and each group's grade mode: one bonus per athlete and event, or every graded result.
bool growGrades(GrowthContext &g, const QList<RankedEventResults> &events, QString *error)
{
    static const int kGradeShares[] = {5, 15, 40, 90, 180, 350};
    for (const RankedEventResults &e : events) {
        if (e.bestFirst.isEmpty())
            continue;
        const auto have = growthRows(g.da, QStringLiteral("SELECT count(*) FROM tb_evDJ WHERE evID = ?"), {e.evID}, error);
        if (!have)
            return false;
        if (have->first().first().toInt() > 0)
            continue;
        RankedRow values{e.evID, e.TF == QStringLiteral("径赛") ? QStringLiteral("电计") : QStringLiteral("")};
        for (const int share : kGradeShares)
            values << rankedAt(e.bestFirst, share);
        if (!growthRun(g.da, QStringLiteral("INSERT INTO tb_evDJ (evID, Mode, WJ, DJ, J1, J2, J3, SJ) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       values, error))
            return false;
    }
    if (!growthRun(g.da, QStringLiteral("UPDATE tb_DJscore SET sel = 1, DJadds = 7 - djID WHERE gID > 0 AND djID BETWEEN 1 AND 6"), {},
                   error))
        return false;
    const auto groups = growthRows(g.da, QStringLiteral("SELECT gID FROM tb_Group WHERE gID > 0 ORDER BY gID"), {}, error);
    if (!groups
        || !growthRun(g.da, QStringLiteral("DELETE FROM tb_DJscore WHERE gID > 0 AND djID = 0"), {}, error))
        return false;
    for (const RankedRow &group : *groups)
        if (!growthRun(g.da, QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) VALUES (?, 0, '', '', ?, 0)"),
                       {group.at(0), 1 + g.random.bounded(2)}, error))
            return false;
    return true;
}

// Records of every event held: the district record among the very best results of the meet, the
// meet record a little below it (it counts this meet's results, so a broken one rises), each
// category with a bonus.
bool growRecords(GrowthContext &g, const QList<RankedEventResults> &events, QString *error)
{
    if (!growthRun(g.da, QStringLiteral("UPDATE tb_record SET addp = CASE reID WHEN 1 THEN 3 ELSE 5 END, "
                                        "jsRef = CASE reID WHEN 1 THEN 1 ELSE jsRef END, sel = 1 WHERE reID IN (1, 2)"),
                   {}, error))
        return false;
    for (const RankedEventResults &e : events) {
        if (e.bestFirst.isEmpty())
            continue;
        for (const auto &[reID, perMille] : {std::pair{1, 30 + int(g.random.bounded(30))}, std::pair{2, 3 + int(g.random.bounded(8))}}) {
            const QString result = rankedAt(e.bestFirst, perMille);
            if (!growthRun(g.da, QStringLiteral("DELETE FROM tb_recordlist WHERE reID = ? AND evID = ?"), {reID, e.evID}, error)
                || !growthRun(g.da, QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result, tmp_JL, athletic, datetime) "
                                                   "VALUES (?, ?, ?, ?, ?, '20年10月')"),
                              {reID, e.evID, result, result, QStringLiteral("纪录保持者%1").arg(1 + g.random.bounded(50))}, error))
                return false;
        }
    }
    return true;
}

// The scoring settings: record bonuses once per athlete and event, special recruits ranked
// apart in one round only, one point off per unexplained no-show; and a base score for some
// teams.
bool growScoringSettings(GrowthContext &g, QString *error)
{
    if (!growthRun(g.da, QStringLiteral("UPDATE tb_sys SET Name = '1|0|1' WHERE Type = '号码'"), {}, error)
        || !growthRun(g.da, QStringLiteral("DELETE FROM tb_sys WHERE Type = '扣分' AND Name = 'Deduct'"), {}, error)
        || !growthRun(g.da, QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('扣分', 'Deduct', '1')"), {}, error))
        return false;
    const auto teams = growthRows(g.da, QStringLiteral("SELECT tID FROM tb_Team WHERE gID > 0 ORDER BY tID"), {}, error);
    if (!teams)
        return false;
    for (const RankedRow &t : *teams) {
        if (g.random.bounded(3) != 0)
            continue;
        const int base = 1 + g.random.bounded(6);
        if (!growthRun(g.da, QStringLiteral("UPDATE tb_Team SET deScore = ?, mdeScore = ?, wdeScore = ? WHERE tID = ?"),
                       {base, base / 2, base - base / 2, t.at(0)}, error))
            return false;
    }
    return true;
}

// Rounds admit as the rounds window sets them: a track round by place in each heat and the rest
// by performance, eight in all; a field round (and a combined event's) by its standard and then
// by performance up to eight in all; a final scores eight places. Rounds that already say
// something keep it.
const QString kRankedByTotal = QStringLiteral("(roundID = 6 OR eventID % 100 >= 50 OR (eventID % 1000) / 100 > 3)");

bool growAdmission(GrowthContext &g, QString *error)
{
    return growthRun(g.da,
                     QStringLiteral("UPDATE tb_ER SET MC = CASE WHEN %1 THEN 0 ELSE MAX(1, 8 / MAX(gN, 1)) END, "
                                    "CJ = CASE WHEN %1 THEN 8 ELSE MAX(0, 8 - MAX(1, 8 / MAX(gN, 1)) * MAX(gN, 1)) END "
                                    "WHERE IFNULL(MC, 0) = 0 AND IFNULL(CJ, 0) = 0")
                         .arg(kRankedByTotal),
                     {}, error);
}

// The qualifying standard of the field events: the fourth best result of the first round, so
// that a few reach it.
bool growStandards(GrowthContext &g, QString *error)
{
    return growthRun(g.da,
                     QStringLiteral("UPDATE tb_Event SET RQ = IFNULL((SELECT x.result FROM tb_Result x WHERE x.gID = tb_Event.gID "
                                    "AND x.eventID = tb_Event.eventID AND x.roundID = 0 AND IFNULL(x.result, '') <> '' "
                                    "ORDER BY x.result DESC LIMIT 1 OFFSET 3), '') "
                                    "WHERE eventID % 100 >= 50 AND (eventID % 1000) / 100 <= 3 AND IFNULL(RQ, '') = ''"),
                     {}, error);
}

// What the pass reads once for the whole meet: the settings of every round and the round list
// (for the next round of each), the scoring rules, the records with the results that can raise
// them, and the grades of every group and event.
struct RankedMeetSetup {
    bool specialHandling = true;
    QHash<qint64, RoundSettings> rounds;
    QHash<QPair<int, int>, QList<QPair<int, int>>> roundsOfEvent; // (gID, eventID) → (roundID, CJ)
    PlacePointsSetup pointsRules;
    std::optional<RecordBook> records;
    std::optional<GradeBook> grades;
};

bool readRankedMeet(DataAccess &da, HeatStore &store, RankedMeetSetup *meet, QString *error)
{
    meet->specialHandling = store.readSpecialHandling();
    std::optional<QHash<qint64, RoundSettings>> rounds = store.readAllRoundSettings(error);
    std::optional<PlacePointsSetup> rules = rounds ? readPlacePointsRules(da, error) : std::nullopt;
    meet->records = rules ? RecordBook::read(da, error) : std::nullopt;
    meet->grades = meet->records ? GradeBook::read(da, error) : std::nullopt;
    if (!meet->grades)
        return false;
    meet->rounds = *rounds;
    meet->pointsRules = *rules;
    const auto list = growthRows(da, QStringLiteral("SELECT gID, eventID, roundID, CJ FROM tb_ER ORDER BY gID, eventID, roundID"),
                                 {}, error);
    if (!list)
        return false;
    for (const RankedRow &r : *list)
        meet->roundsOfEvent[{r.at(0).toInt(), r.at(1).toInt()}].append({r.at(2).toInt(), r.at(3).toInt()});
    return true;
}

// What the pass knows of one round.
struct RankedRoundSetup {
    RoundSettings settings;
    QList<GradeEntry> grades;
    bool windRule = false;
    PlacePointsSetup points;
};

std::optional<RankedRoundSetup> readRankedRound(DataAccess &da, HeatStore &store, const RankedMeetSetup &meet, const RoundKey &key,
                                                const QString &event, QString *error)
{
    const auto known = meet.rounds.constFind(key.gerID());
    std::optional<RoundSettings> settings = known != meet.rounds.cend() ? *known : store.readRoundSettings(key, error);
    if (!settings)
        return std::nullopt;
    RankedRoundSetup setup{*settings, meet.grades->grades(key.gID, key.eventID % 1000), false, meet.pointsRules};
    if (!readRecordHolders(da, *settings, &setup.points, error))
        return std::nullopt;
    const NextRoundInfo next = key.roundID < 6 ? nextRoundAmong(key, meet.roundsOfEvent.value({key.gID, key.eventID}))
                                               : NextRoundInfo{};
    setup.points.extraScoringPlaces = next.extraScoringPlaces(*settings);
    setup.windRule = windRuleApplies(*settings, event);
    return setup;
}

} // namespace

std::optional<QList<RankedView>> rankedViews(DataAccess &da, QString *error)
{
    const auto heats = growthRows(da,
                                  QStringLiteral("SELECT s.gID, s.eventID, s.roundID, s.sgID, v.event FROM tb_SG s "
                                                 "JOIN tb_ER r ON r.gID = s.gID AND r.eventID = s.eventID AND r.roundID = s.roundID "
                                                 "JOIN tb_JBevent j ON j.eventID = s.eventID JOIN tb_evID v ON v.evID = j.evID "
                                                 "WHERE EXISTS (SELECT 1 FROM tb_Result x WHERE x.gID = s.gID AND x.eventID = s.eventID "
                                                 "AND x.roundID = s.roundID) AND (s.sgID < 100 OR (s.sgID = 100 AND r.gN > 1)) "
                                                 "ORDER BY r.gcID, r.timeID, r.gID, r.eventID, r.roundID, s.sgID"),
                                  {}, error);
    if (!heats)
        return std::nullopt;
    QList<RankedView> views;
    views.reserve(heats->size());
    for (const RankedRow &h : *heats)
        views << RankedView{h.at(0).toInt(), h.at(1).toInt(), h.at(2).toInt(), h.at(3).toInt(), h.at(4).toString()};
    return views;
}

bool rankWholeMeet(DataAccess &da, RankingTally *tally, QString *error)
{
    return rankMeetRounds(da, std::nullopt, tally, error);
}

bool rankMeetRounds(DataAccess &da, const std::optional<QSet<qint64>> &only, RankingTally *tally, QString *error)
{
    std::optional<QList<RankedView>> views = rankedViews(da, error);
    if (!views)
        return false;
    if (only)
        views->removeIf([&only](const RankedView &v) { return !only->contains(RoundKey{v.gID, v.eventID, v.roundID}.gerID()); });
    if (tally)
        tally->ranked += *views;
    HeatStore store(da);
    RankedMeetSetup meet;
    if (!readRankedMeet(da, store, &meet, error))
        return false;
    const RecordConfirm takeEveryRecord = [](const HeatRow &, const RecordBar &) { return true; };
    // The views of a round follow one another: the round's rows are read once, each view is
    // made from them in memory (as result entry would read it after the views before it were
    // saved) and the round is written once at its end.
    for (qsizetype at = 0; at < views->size();) {
        const RankedView &first = views->at(at);
        const RoundKey key{first.gID, first.eventID, first.roundID};
        qsizetype end = at + 1;
        while (end < views->size() && RoundKey{views->at(end).gID, views->at(end).eventID, views->at(end).roundID} == key)
            ++end;
        const std::optional<RankedRoundSetup> round = readRankedRound(da, store, meet, key, first.event, error);
        if (!round)
            return false;
        std::optional<HeatSheet> all = store.load(round->settings, HeatView{100, ListFilter::Unfinished}, meet.specialHandling, error);
        if (!all)
            return false;
        QSet<qint64> shown;
        for (; at < end; ++at) {
            const int sgID = views->at(at).sgID;
            const HeatView view{sgID, ListFilter::Unfinished};
            HeatSheet sheet(round->settings, view, meet.specialHandling);
            for (auto it = all->heightPlans().cbegin(); it != all->heightPlans().cend(); ++it)
                sheet.setHeightPlan(it.key(), it.value());
            for (const HeatRow &r : all->rows())
                if (view.allHeats() || r.sgID == sgID) {
                    sheet.addRow(r);
                    shown.insert(r.athID);
                }
            CheckGrade(sheet, round->grades, round->windRule, RowPick::all());
            CheckRecord(sheet, meet.records->bars(round->settings, view.allHeats() ? 0 : sgID), RowPick::all(), takeEveryRecord);
            RankResults(sheet, view.allHeats() ? 0 : sgID);
            RestoreGridView(sheet, SortOrder::Overall);
            if (qualifierColumnShown(sheet))
                MarkQualifiers(sheet);
            if (sheet.overallPlaces()) {
                if (const std::optional<ResultNote> note = GivePlacePoints(sheet, round->points))
                    return failWith(error, QStringLiteral("%1: %2").arg(key.gerID()).arg(note->prompt));
            }
            for (const HeatRow &r : sheet.rows())
                static_cast<ResultColumns &>(*all->row(r.athID)) = r;
            meet.records->noteStored(key, sheet.rows());
            if (tally) {
                ++tally->views;
                tally->rows += int(sheet.rows().size());
            }
        }
        // A row in no view (a heat the round list does not hold) stays as it is stored.
        for (HeatRow &r : all->rows())
            if (!shown.contains(r.athID))
                static_cast<ResultColumns &>(r) = r.stored;
        const int changed = int(all->changedRows().size());
        if (!store.write(*all, error))
            return false;
        if (tally) {
            ++tally->rounds;
            tally->written += changed;
        }
    }
    return true;
}

bool statisticsPass(DataAccess &da, QString *error)
{
    // The statistics window's own pass, copies of the team rows and combined teams included;
    // it keeps its writes in one batch.
    StatsEngine engine(da);
    return engine.run(true, error);
}

bool growRankedResults(GrowthContext &g, QString *error)
{
    QHash<RankedHeatKey, QList<qint64>> plans;
    g.da.RunSqlNu = 0;
    fillHeatRowsIn(g.da, 256);
    if (g.da.RunSqlNu > 0)
        return failWith(error, QStringLiteral("the heat rows: %1").arg(g.da.lastError().text()));
    if (!growAdmission(g, error) || !growHeatPlans(g, &plans, error) || !growEntriesOfHeats(g, plans, error)
        || !growNameMarks(g, error) || !growStandards(g, error))
        return false;
    const std::optional<QList<RankedEventResults>> events = rankedEventResults(g, error);
    if (!events || !growGrades(g, *events, error) || !growRecords(g, *events, error) || !growScoringSettings(g, error))
        return false;
    // The heat store keeps each view's writes whole in a batch of its own, which cannot begin
    // inside the generator's transaction: what the steps wrote so far is committed, the pass
    // runs as one batch, and the generator's transaction is opened again for what follows (a
    // failure fails the whole build, whose file is then not used).
    if (!growthRun(g.da, QStringLiteral("COMMIT"), {}, error))
        return false;
    bool ranked = false;
    {
        SqlBatch batch(g.da);
        ranked = rankWholeMeet(g.da, nullptr, error) && (batch.finish() || failWith(error, batch.error().text()));
    }
    if (!growthRun(g.da, QStringLiteral("BEGIN"), {}, error) || !ranked)
        return false;
    return growthRun(g.da,
                     QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE EXISTS (SELECT 1 FROM tb_Result x WHERE x.gID = tb_SG.gID "
                                    "AND x.eventID = tb_SG.eventID AND x.roundID = tb_SG.roundID)"),
                     {}, error);
}

} // namespace largemeet
