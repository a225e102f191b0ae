// resultsbench: the ranking and the team totals on the large meet, each phase against what one
// bare SQLite pass over the same rows costs on the same file in the same runs.
//   resultsbench [--runs N] [--seed S] [--tiny] [--keep]
// Phases:
//   rank the meet: every heat and all-heats view of every round loaded, keyed, graded, checked
//   for records, ranked, marked, given its points and written (in one batch), on a copy of the
//   meet whose results are entered but not yet ranked. Limit: one SELECT per view of the same
//   rows and one transaction writing the same columns of the same rows.
//   statistics pass: the statistics window's pass (StatsEngine): BuildRecordStats, then
//   CalcTeamPlaces and CalcTeamScore for all, men, women and mixed athletes over every group,
//   each followed by its copy of the team rows, in one batch. Limit: bare scans of the rows each
//   source and each copy reads, as often as the pass reads them, and one transaction writing
//   the team rows' columns.
//   team-total page: CalcTeamPlaces and CalcTeamScore for all athletes of the largest main
//   group's family, in one batch. Limit: the same scans over that family, and the write of its
//   team rows.
//   one result typed: result entry's editResult on the largest heat, and on the all-heats view
//   of the largest round (key, grade, record answered No, places, marks, points, the write).
//   Limit: one SELECT of the view's rows and one transaction rewriting them.
//   points changed: the place points of every group changed as the regulations window pushes
//   them, every scored round's points worked out again from its places, first in a trial that
//   is undone (to ask the operator), then for good in one batch. Limit: one SELECT per scoring
//   view (the one heat, or all heats) and the same rows' columns rewritten, twice.
// Every limit's write changes its rows' pages, as the passes do (see BareMeet::rewrite).
// Everything lies in a temporary folder of its own, removed at the end (unless --keep).
#include "barepasses.h"
#include "benchkit.h"
#include "largemeet.h"
#include "rankedresults.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "meetdb/connection.h"
#include "results/heatstore.h"
#include "results/resultentry.h"
#include "results/roundstandings.h"
#include "results/teamtotals.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

using bench::BareMeet;
using bench::bareRankPass;
using bench::teamSourceScans;
using bench::bareTeamPass;

// Runs work on the meet through the program's data access, after prepare (not timed) where one
// is given; the milliseconds of work alone.
std::optional<double> onMeet(const QString &path, const QString &connection, const std::function<bool(DataAccess &)> &work,
                             QString *error, const std::function<bool(DataAccess &)> &prepare = {})
{
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        if (!prepare || prepare(da))
            ms = bench::timeMs([&] { return work(da); });
    }
    closeMeetConnection(connection);
    return ms;
}

// The meet as result entry finds it before ranking: results, details and remarks entered, no
// place, mark or points yet.
bool unrank(const QString &path, QString *error)
{
    BareMeet db(path);
    return db.exec("UPDATE tb_Result SET pos = 0, mpos = 400000, pp = 0, isQq = '', score = 0, point = 0, isDJ = '', isJL = ''",
                   error);
}

// The main group whose family has the most team rows, and the condition of its groups.
struct LargestFamily {
    int gID = 0;
    QByteArray groups; // "IN (…)"
    int teams = 0;
};

std::optional<LargestFamily> largestFamily(DataAccess &da, QString *error)
{
    const auto rs = da.OpenRs(QStringLiteral("SELECT g.GgID, count(*) FROM tb_Team t JOIN tb_Group g ON g.gID = t.gID "
                                             "WHERE g.gID > 0 GROUP BY g.GgID ORDER BY count(*) DESC, g.GgID LIMIT 1"));
    if (!rs || rs->Eof()) {
        failWith(error, QStringLiteral("no main group with teams: %1").arg(da.lastError().text()));
        return std::nullopt;
    }
    LargestFamily f{rs->value(0).toInt(), {}, rs->value(1).toInt()};
    const auto groups = queryTexts(da, QStringLiteral("SELECT gID FROM tb_Group WHERE GgID = %1 ORDER BY gID").arg(f.gID));
    if (!groups) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    f.groups = "IN (" + groups->join(QLatin1Char(',')).toLatin1() + ")";
    return f;
}

// The views a typed result is timed on: the heat with the most rows, and all heats of the round
// with the most rows that has several.
struct TypedViews {
    largemeet::RankedView heat;
    largemeet::RankedView all;
    int heatRows = 0;
    int allRows = 0;
};

std::optional<TypedViews> largestViews(DataAccess &da, const QList<largemeet::RankedView> &views, QString *error)
{
    QHash<QString, int> rows;
    const auto rs = da.OpenRs(QStringLiteral("SELECT gID, eventID, roundID, sgID, count(*) FROM tb_Result"
                                             " GROUP BY gID, eventID, roundID, sgID"));
    if (!rs) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    const auto viewKey = [](int g, int e, int r, int s) { return QStringLiteral("%1/%2/%3/%4").arg(g).arg(e).arg(r).arg(s); };
    for (; !rs->Eof(); rs->MoveNext()) {
        const int n = rs->value(4).toInt();
        rows[viewKey(rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt(), rs->value(3).toInt())] += n;
        rows[viewKey(rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt(), 100)] += n;
    }
    TypedViews t;
    for (const largemeet::RankedView &v : views) {
        // Ordinary rounds only: a combined event's rounds are rebuilt from its sub-events.
        if (roundKindOf(v.eventID) == RoundKind::Combined || v.roundID >= 9)
            continue;
        const int n = rows.value(viewKey(v.gID, v.eventID, v.roundID, v.sgID));
        if (v.sgID == 100 && n > t.allRows) {
            t.all = v;
            t.allRows = n;
        } else if (v.sgID != 100 && n > t.heatRows) {
            t.heat = v;
            t.heatRows = n;
        }
    }
    if (!t.heatRows || !t.allRows) {
        failWith(error, QStringLiteral("no heat or all-heats view to type a result in"));
        return std::nullopt;
    }
    return t;
}

// The milliseconds of one result typed in the view, as the result entry window types it: the
// heat loaded first (not timed), then the first result changed by its last digit.
std::optional<double> typeOneResult(const QString &path, const QString &connection, const largemeet::RankedView &v,
                                    QString *error)
{
    std::unique_ptr<ResultEntry> entry;
    qint64 athID = 0;
    QString result;
    const auto prepare = [&](DataAccess &da) {
        entry = std::make_unique<ResultEntry>(da, QString());
        entry->confirmRecord = [](const HeatRow &, const RecordBar &) { return false; };
        const RoundKey key{v.gID, v.eventID, v.roundID};
        if (!entry->loadSettings(error))
            return false;
        const std::optional<RoundSettings> settings = HeatStore(da).readRoundSettings(key, error);
        if (!settings || !entry->chooseRound(RoundListItem{v.event, key.gerID(), settings->settingsText()}, error))
            return false;
        const HeatLoad load = entry->loadHeat(v.sgID);
        if (!load.ok)
            return failWith(error, load.error);
        for (const HeatRow &r : entry->sheet()->rows())
            if (!athID && r.hasResult() && !r.result.isEmpty() && r.result.back().isDigit()) {
                athID = r.athID;
                result = r.result;
            }
        if (!athID)
            return failWith(error, QStringLiteral("no row to type a result in (%1, heat %2, %3 rows)")
                                       .arg(key.gerID()).arg(v.sgID).arg(entry->sheet()->rows().size()));
        // The terminals' detail is given up as the operator agrees to (the question is not timed).
        entry->sheet()->row(athID)->Aff.clear();
        result.back() = result.back() == QLatin1Char('9') ? QLatin1Char('8') : QChar(result.back().unicode() + 1);
        return true;
    };
    const auto work = [&](DataAccess &) {
        const ResultEntry::EditOutcome out = entry->editResult(athID, result);
        return (out.ok && !out.cancelled) || failWith(error, QStringLiteral("typing a result: ") + out.error);
    };
    const std::optional<double> ms = onMeet(path, connection, work, error, prepare);
    return ms;
}

// The view of each round up to the final (and each combined total) its place points are given
// in: all heats together where there are several, else its one heat.
QList<largemeet::RankedView> scoringViews(const QList<largemeet::RankedView> &views)
{
    QHash<qint64, largemeet::RankedView> byRound;
    for (const largemeet::RankedView &v : views) {
        if (v.roundID > 6 && v.roundID != 9)
            continue;
        const qint64 key = RoundKey{v.gID, v.eventID, v.roundID}.gerID();
        if (!byRound.contains(key) || v.sgID == 100)
            byRound.insert(key, v);
    }
    return byRound.values();
}

// Every group's points changed and the rounds scored again, as the regulations window asks it
// (the question answered Yes).
bool changeEveryGroupsPoints(DataAccess &da, QString *error)
{
    StandingsChange change;
    change.action = QStringLiteral("所有组别按新的名次记分");
    change.change = [&da](bool, QString *why) {
        return da.ExecSql(QStringLiteral("UPDATE tb_Group SET pScore = '10、8、6、5、4、3、2、1'"))
               || failWith(why, da.lastError().text());
    };
    const MsgBoxPresenter before = setMsgBoxPresenter([](const QString &, long, const QString &) { return int(MsgYes); });
    const StandingsChangeOutcome outcome = changeStandings(da, change, error);
    setMsgBoxPresenter(before);
    return outcome == StandingsChangeOutcome::Done;
}

int failed(const QString &error)
{
    std::fprintf(stderr, "resultsbench: %s\n", qUtf8Printable(error));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::CommandLine line = bench::parseCommandLine(app, QStringLiteral("Times the ranking and the team totals on a large meet."), 7);
    const std::shared_ptr<int> boxes = bench::answerBoxesByDefault(QStringLiteral("resultsbench"));
    const std::unique_ptr<QTemporaryDir> folder = bench::benchFolder(QStringLiteral("resultsbench"), line.keep);
    if (!folder)
        return 1;
    const largemeet::Options options = largemeet::benchOptions(line.seed, line.tiny);
    const QString meet = folder->filePath(QStringLiteral("large.db"));
    QString error;
    const auto built = bench::timeMs([&] { return largemeet::buildLargeMeetDatabase(meet, QStringLiteral("resultsbench"), options, &error); });
    if (!built)
        return failed(error);
    std::fprintf(stderr, "resultsbench: meet written in %.1f s under %s\n", *built / 1000, qUtf8Printable(folder->path()));

    // What the passes go over, read once from the meet.
    QList<largemeet::RankedView> views;
    LargestFamily family;
    TypedViews typedViews;
    int results = 0;
    int teams = 0;
    if (!onMeet(meet, QStringLiteral("resultsbench-read"),
                [&](DataAccess &da) {
                    const auto v = largemeet::rankedViews(da, &error);
                    const auto f = v ? largestFamily(da, &error) : std::nullopt;
                    if (!f)
                        return false;
                    const auto t = largestViews(da, *v, &error);
                    if (!t)
                        return false;
                    views = *v;
                    family = *f;
                    typedViews = *t;
                    results = int(queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_Result")).value_or(0));
                    teams = int(queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_Team WHERE gID > 0")).value_or(0));
                    return true;
                },
                &error))
        return failed(error);

    QList<bench::Phase> phases = {
        {QStringLiteral("rank the meet: every view ranked, marked, scored, written"),
         QStringLiteral("one SELECT per view, the same rows' columns rewritten in one transaction"), 3.0, {}, {}},
        {QStringLiteral("statistics pass: record stats, places and totals x4"),
         QStringLiteral("bare scans of every source and copy as often, one tb_Team write"), 3.0, {}, {}},
        {QStringLiteral("team-total page: places and totals of the largest family"),
         QStringLiteral("bare scans of the family's sources, one write of its teams"), 3.0, {}, {}},
        {QStringLiteral("one result typed: the largest heat"),
         QStringLiteral("one SELECT of the heat's rows, rewritten in one transaction"), 3.0, {}, {}},
        {QStringLiteral("one result typed: all heats of the largest round"),
         QStringLiteral("one SELECT of the round's rows, rewritten in one transaction"), 3.0, {}, {}},
        {QStringLiteral("points changed: every scored round scored again, tried and for good"),
         QStringLiteral("one SELECT per scoring view, the rows' columns rewritten, twice"), 3.0, {}, {}},
    };
    const QList<largemeet::RankedView> scoring = scoringViews(views);
    const QList<QByteArray> everyGroup = teamSourceScans({});
    // The pass copies the team rows after each computation: the medal table's and the totals';
    // and it reads for each sex the rows with the state of their round's scoring view, for what
    // rounds not finished add.
    const QList<QByteArray> statsScans = everyGroup
        + QList<QByteArray>{"SELECT T.tName, T.pos, T.Poss, G.gID, T.PossJL, T.tID FROM tb_Group AS G"
                            " INNER JOIN tb_Team AS T ON G.gID = T.gID WHERE G.gID > 0 AND T.pos < 100"
                            " ORDER BY G.gID, T.pos, T.tID",
                            "SELECT T.tName, T.pos, T.allScore, T.deScore, T.reScore, T.djScore, T.dncScore, G.gName, T.gID,"
                            " T.tID, G.GgID FROM tb_Group AS G INNER JOIN tb_Team AS T ON G.gID = T.gID"
                            " WHERE G.gID > 0 AND T.pos < 10000 ORDER BY T.gID, T.pos, T.tID",
                            "SELECT R.gID, A.tID, A.sex, R.roundID, R.mpos, R.score, S.state FROM tb_Result AS R"
                            " INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_ER AS ER ON ER.gID = R.gID"
                            " AND ER.eventID = R.eventID AND ER.roundID = R.roundID LEFT JOIN tb_SG AS S ON S.gID = ER.gID"
                            " AND S.eventID = ER.eventID AND S.roundID = ER.roundID"
                            " AND S.sgID = CASE WHEN IFNULL(ER.gN, 1) > 1 AND ER.roundID <> 9 THEN 100 ELSE 1 END"};
    const QList<QByteArray> ofFamily = teamSourceScans(family.groups);
    const QString copy = folder->filePath(QStringLiteral("run.db"));
    largemeet::RankingTally tally;
    // The first run is not counted: it brings the file into the cache.
    for (int i = 0; i <= line.runs; ++i) {
        QFile::remove(copy);
        if (!QFile::copy(meet, copy))
            return failed(QStringLiteral("cannot copy %1").arg(meet));
        if (!unrank(copy, &error))
            return failed(error);
        const auto rankLimit = bench::timeMs([&] { return bareRankPass(copy, views, &error); });
        largemeet::RankingTally thisRun;
        const auto rank = rankLimit ? onMeet(copy, QStringLiteral("resultsbench-rank-%1").arg(i),
                                             [&](DataAccess &da) {
                                                 SqlBatch batch(da);
                                                 if (!largemeet::rankWholeMeet(da, &thisRun, &error))
                                                     return false;
                                                 return batch.finish() || failWith(&error, batch.error().text());
                                             },
                                             &error)
                                    : std::nullopt;
        if (!rank)
            return failed(error);
        tally = thisRun;

        const auto statsLimit = bench::timeMs([&] { return bareTeamPass(copy, statsScans, 4, " WHERE gID > 0", &error); });
        const auto stats = statsLimit ? onMeet(copy, QStringLiteral("resultsbench-stats-%1").arg(i),
                                               [&](DataAccess &da) { return largemeet::statisticsPass(da, &error); }, &error)
                                      : std::nullopt;
        if (!stats)
            return failed(error);

        const auto pageLimit = bench::timeMs([&] { return bareTeamPass(copy, ofFamily, 1, " WHERE gID " + family.groups, &error); });
        const auto page = pageLimit ? onMeet(copy, QStringLiteral("resultsbench-page-%1").arg(i),
                                             [&](DataAccess &da) {
                                                 // The page counts places and totals in one batch:
                                                 // its rows are written with one commit, as the
                                                 // limit writes them.
                                                 SqlBatch batch(da);
                                                 return CalcTeamPlaces(da, QStringLiteral(" "), family.gID, &error)
                                                     && CalcTeamScore(da, QString(), true, family.gID, &error)
                                                     && (batch.finish() || failWith(&error, batch.error().text()));
                                             },
                                             &error)
                                    : std::nullopt;
        if (!page)
            return failed(error);
        std::optional<double> typed[2];
        std::optional<double> typedLimit[2];
        for (int t = 0; t < 2; ++t) {
            const largemeet::RankedView &v = t == 0 ? typedViews.heat : typedViews.all;
            typedLimit[t] = bench::timeMs([&] { return bareRankPass(copy, {v}, &error); });
            typed[t] = typedLimit[t] ? typeOneResult(copy, QStringLiteral("resultsbench-typed-%1-%2").arg(i).arg(t), v, &error)
                                     : std::nullopt;
            if (!typed[t])
                return failed(error);
        }
        const auto rescoreLimit = bench::timeMs([&] {
            return bareRankPass(copy, scoring, &error) && bareRankPass(copy, scoring, &error);
        });
        const auto rescore = rescoreLimit ? onMeet(copy, QStringLiteral("resultsbench-rescore-%1").arg(i),
                                                   [&](DataAccess &da) { return changeEveryGroupsPoints(da, &error); }, &error)
                                          : std::nullopt;
        if (!rescore)
            return failed(error);
        if (i > 0) {
            phases[5].record(*rescore, *rescoreLimit);
            phases[3].record(*typed[0], *typedLimit[0]);
            phases[4].record(*typed[1], *typedLimit[1]);
            phases[0].record(*rank, *rankLimit);
            phases[1].record(*stats, *statsLimit);
            phases[2].record(*page, *pageLimit);
        }
    }
    std::printf("Results, median of %d runs after one warm-up (ms); ratio = median / limit, both measured in the same "
                "runs on the same file\n\n",
                line.runs);
    const QString title = QStringLiteral("large meet: %1 results, %2 rounds, %3 views (%4 rows read, %5 written), %6 teams; "
                                         "team-total page: group %7, %8 teams; typed: a heat of %9 rows, a round of %10 rows")
                              .arg(results)
                              .arg(tally.rounds)
                              .arg(tally.views)
                              .arg(tally.rows)
                              .arg(tally.written)
                              .arg(teams)
                              .arg(family.gID)
                              .arg(family.teams)
                              .arg(typedViews.heatRows)
                              .arg(typedViews.allRows);
    std::printf("%s\n", qUtf8Printable(bench::phaseTable(title, phases)));
    if (*boxes > 0)
        std::printf("(%d boxes answered by their default button)\n", *boxes);
    return 0;
}
