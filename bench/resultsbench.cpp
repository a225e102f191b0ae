// resultsbench: the ranking and the team totals on the large meet, each phase against what one
// bare SQLite pass over the same rows costs on the same file in the same runs.
//   resultsbench [--runs N] [--seed S] [--tiny] [--keep]
// Phases:
//   rank the meet: every heat and all-heats view of every round loaded, keyed, graded, checked
//   for records, ranked, marked, given its points and written (in one batch), on a copy of the
//   meet whose results are entered but not yet ranked. Limit: one SELECT per view of the same
//   rows and one transaction writing the same columns of the same rows.
//   statistics pass: BuildRecordStats, then CalcTeamPlaces and CalcTeamScore for all, men,
//   women and mixed athletes over every group, as the statistics window runs them, in one
//   batch. Limit: bare scans of the rows each source reads, as often as the pass reads them,
//   and one transaction writing the team rows' columns.
//   team-total page: CalcTeamPlaces and CalcTeamScore for all athletes of the largest main
//   group's family, in one batch. Limit: the same scans over that family, and the write of its
//   team rows.
//   one result typed: result entry's editResult on the largest heat, and on the all-heats view
//   of the largest round (key, grade, record answered No, places, marks, points, the write).
//   Limit: one SELECT of the view's rows and one transaction rewriting them.
// Every limit's write changes its rows' pages, as the passes do (see BareMeet::rewrite).
// Everything lies in a temporary folder of its own, removed at the end (unless --keep).
#include "benchkit.h"
#include "largemeet.h"
#include "rankedresults.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "meetdb/connection.h"
#include "results/heatstore.h"
#include "results/resultentry.h"
#include "results/teamtotals.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

// A plain connection to the file for the limits, closed when it goes.
class BareMeet {
public:
    explicit BareMeet(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            m_failed = true;
    }
    ~BareMeet() { sqlite3_close(m_db); }
    BareMeet(const BareMeet &) = delete;
    BareMeet &operator=(const BareMeet &) = delete;

    bool exec(const char *sql, QString *error)
    {
        return !m_failed && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? true : fail(sql, error);
    }
    // Every row of the statement read (each column taken) and, with keep, copied out.
    bool scan(const QByteArray &sql, const QVariantList &binds, QList<QList<sqlite3_value *>> *keep, QString *error)
    {
        sqlite3_stmt *stmt = nullptr;
        if (m_failed || sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return fail(sql, error);
        bind(stmt, binds);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QList<sqlite3_value *> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                sqlite3_value *v = sqlite3_column_value(stmt, c);
                if (keep)
                    row << sqlite3_value_dup(v);
                else
                    (void)sqlite3_value_bytes(v);
            }
            if (keep)
                keep->append(row);
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? true : fail(sql, error);
    }
    // The statement run once per row, each row's values bound in order; the rows freed.
    // SQLite leaves a page as it is when a row is rewritten with the bytes it holds, and a
    // commit with no page changed syncs nothing, while the passes measured against these limits
    // really change their rows: touch (run first, with touchBinds) changes the rows so that
    // the rewrite, which puts their own values back, writes their pages as the passes do.
    bool rewrite(const QByteArray &sql, QList<QList<sqlite3_value *>> &rows, const QByteArray &touch,
                 const QVariantList &touchBinds, QString *error)
    {
        if (!touch.isEmpty() && !scan(touch, touchBinds, nullptr, error)) {
            freeRows(rows);
            return false;
        }
        sqlite3_stmt *stmt = nullptr;
        if (m_failed || sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            freeRows(rows);
            return fail(sql, error);
        }
        bool written = true;
        for (const QList<sqlite3_value *> &row : rows) {
            for (int c = 0; c < row.size(); ++c)
                sqlite3_bind_value(stmt, c + 1, row[c]);
            written = written && sqlite3_step(stmt) == SQLITE_DONE;
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        freeRows(rows);
        return written ? true : fail(sql, error);
    }

private:
    static void bind(sqlite3_stmt *stmt, const QVariantList &binds)
    {
        for (int i = 0; i < binds.size(); ++i)
            sqlite3_bind_int64(stmt, i + 1, binds[i].toLongLong());
    }
    static void freeRows(QList<QList<sqlite3_value *>> &rows)
    {
        for (const QList<sqlite3_value *> &row : rows)
            for (sqlite3_value *v : row)
                sqlite3_value_free(v);
        rows.clear();
    }
    bool fail(const QByteArray &what, QString *error)
    {
        return failWith(error, QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                                          QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "cannot open")));
    }

    sqlite3 *m_db = nullptr;
    bool m_failed = false;
};

// The limit of ranking: per view one SELECT of its rows as the heat store reads them, then every
// row's written columns rewritten with its own values, all in one transaction.
bool bareRankPass(const QString &path, const QList<largemeet::RankedView> &views, QString *error)
{
    BareMeet db(path);
    if (!db.exec("BEGIN", error))
        return false;
    for (const largemeet::RankedView &v : views) {
        const bool all = v.sgID == 100;
        QList<QList<sqlite3_value *>> rows;
        const QByteArray select = QByteArrayLiteral(
            "SELECT R.result, R.pos, R.mpos, R.pp, R.isQq, R.score, R.point, R.isDJ, R.isJL, R.remark, R.Aff,"
            " R.gID, R.eventID, R.roundID, R.athID, R.sgID, R.LO, A.name, A.eTeam, T.tName"
            " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
            " WHERE R.gID = ?1 AND R.eventID = ?2 AND R.roundID = ?3")
            + (all ? QByteArray() : QByteArrayLiteral(" AND R.sgID = ?4"));
        const QByteArray touch = QByteArrayLiteral("UPDATE tb_Result SET pos = pos + 1 WHERE gID = ?1 AND eventID = ?2 AND roundID = ?3")
            + (all ? QByteArray() : QByteArrayLiteral(" AND sgID = ?4"));
        if (!db.scan(select, {v.gID, v.eventID, v.roundID, v.sgID}, &rows, error)
            || !db.rewrite("UPDATE tb_Result SET result = ?1, pos = ?2, mpos = ?3, pp = ?4, isQq = ?5, score = ?6, point = ?7,"
                           " isDJ = ?8, isJL = ?9, remark = ?10, Aff = ?11"
                           " WHERE gID = ?12 AND eventID = ?13 AND roundID = ?14 AND athID = ?15",
                           rows, touch, {v.gID, v.eventID, v.roundID, v.sgID}, error))
            return false;
    }
    return db.exec("COMMIT", error);
}

// The rows the team totals read: the sources of one CalcTeamPlaces and one CalcTeamScore, each a
// plain scan (groupCondition restricts them to a family, "" for every group).
QList<QByteArray> teamSourceScans(const QByteArray &groupCondition)
{
    const QByteArray results = "SELECT R.gID, A.tID, A.sex, A.name, R.roundID, R.mpos, R.score, R.isDJ, R.remark"
                               " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID WHERE 1 = 1";
    const QByteArray records = "SELECT T.gID, A.tID, A.sex, C.addp, C.jbID, C.sel FROM tb_recordTJ AS T"
                               " INNER JOIN tb_record AS C ON C.reID = T.reID INNER JOIN tb_Ath AS A ON A.athID = T.athID"
                               " WHERE 1 = 1";
    const QByteArray resultsIn = groupCondition.isEmpty() ? QByteArray() : " AND R.gID " + groupCondition;
    const QByteArray recordsIn = groupCondition.isEmpty() ? QByteArray() : " AND T.gID " + groupCondition;
    return {
        // CalcTeamPlaces: the counted places, the team rows.
        results + resultsIn,
        "SELECT gID, GgID FROM tb_Group",
        "SELECT tID, gID, deScore, mdeScore, wdeScore FROM tb_Team",
        // CalcTeamScore: place points, record points, record counts, grades, no-shows, the
        // stored place counts, the team rows.
        "SELECT gID, GgID FROM tb_Group",
        results + resultsIn,
        records + recordsIn,
        records + recordsIn,
        "SELECT gID, DJadds FROM tb_DJscore WHERE djID = 0",
        results + resultsIn,
        results + resultsIn,
        "SELECT tID, Poss FROM tb_Team",
        "SELECT tID, gID, deScore, mdeScore, wdeScore FROM tb_Team",
    };
}

// The limit of team totals: the scans, times passes, then the written columns of the covered
// team rows rewritten with their own values in one transaction.
bool bareTeamPass(const QString &path, const QList<QByteArray> &scans, int passes, const QByteArray &teamCondition,
                  QString *error)
{
    BareMeet db(path);
    for (int p = 0; p < passes; ++p)
        for (const QByteArray &scan : scans)
            if (!db.scan(scan, {}, nullptr, error))
                return false;
    QList<QList<sqlite3_value *>> teams;
    return db.exec("BEGIN", error)
        && db.scan("SELECT Poss, pos, psScore, reScore, djScore, dncScore, allScore, PossJL, tID FROM tb_Team" + teamCondition, {},
                   &teams, error)
        && db.rewrite("UPDATE tb_Team SET Poss = ?1, pos = ?2, psScore = ?3, reScore = ?4, djScore = ?5, dncScore = ?6,"
                      " allScore = ?7, PossJL = ?8 WHERE tID = ?9",
                      teams, "UPDATE tb_Team SET pos = pos + 1" + teamCondition, {}, error)
        && db.exec("COMMIT", error);
}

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
         QStringLiteral("bare scans of every source as often, one tb_Team write"), 3.0, {}, {}},
        {QStringLiteral("team-total page: places and totals of the largest family"),
         QStringLiteral("bare scans of the family's sources, one write of its teams"), 3.0, {}, {}},
        {QStringLiteral("one result typed: the largest heat"),
         QStringLiteral("one SELECT of the heat's rows, rewritten in one transaction"), 3.0, {}, {}},
        {QStringLiteral("one result typed: all heats of the largest round"),
         QStringLiteral("one SELECT of the round's rows, rewritten in one transaction"), 3.0, {}, {}},
    };
    const QList<QByteArray> everyGroup = teamSourceScans({});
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

        const auto statsLimit = bench::timeMs([&] { return bareTeamPass(copy, everyGroup, 4, " WHERE gID > 0", &error); });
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
        if (i > 0) {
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
