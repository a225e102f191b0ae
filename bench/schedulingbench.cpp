// schedulingbench: the scheduling work on the large meet, phase by phase, each against the same
// rows read and rewritten by one bare SQL pass on the same file in the same runs.
//   schedulingbench [--runs N] [--seed S] [--tiny] [--keep]
// Phases:
//   closing the rounds window unchanged: every chosen event's stored rounds, as the window shows
//   them, stored again (SaveRounds: the rounds, the entry counts, the heat rows, the field round
//   names); the window's filling before it is not timed.
//   the timetable: every unit's track and field rows and both lists of unplaced rounds read as
//   the timetable window loads them, then RenumberTimeID as it closes.
//   the clash statistics: the columns, the pair counts and the rows of the clash statistics
//   window (readClashStats), against the bare self-join of the entries read once.
//   automatic grouping: every first round (and sub-event round) of the meet, ungrouped first,
//   grouped and saved by GroupingService, each round in its batch; against one bare pass that
//   reads the same entry rows and writes as many tb_Result and tb_SG rows in one transaction.
//   the distribution alone: buildRoundHeats for every such round over entries already read,
//   against the bare read of the same entry rows.
//   automatic grouping of a meet whose grouped marks were lost: the meet as generated with every
//   round's mark undone, grouped by GroupingService, which marks again each round with a finished
//   heat (its start list and results kept); against one bare UPDATE marking the same rounds.
//   the entry clashes: FindClashes' search (searchClashes: every scheduled entry read through
//   vw_JAE, the pairs and clash entries, tb_JX refilled) with every round of the meet placed,
//   against one bare scan of the same entry rows.
// The meet is closed once first, as after the rounds were set; every run then works on a fresh
// copy of it. Everything lies in a temporary folder of its own, removed at the end (unless --keep).
#include "barepasses.h"
#include "benchkit.h"
#include "largemeet.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "meetdb/connection.h"
#include "scheduling/clashes.h"
#include "scheduling/clashstats.h"
#include "scheduling/groupingservice.h"
#include "scheduling/heatwindow.h"
#include "scheduling/lanedraw.h"
#include "scheduling/roundentries.h"
#include "scheduling/roundsgrid.h"
#include "scheduling/roundsstore.h"
#include "scheduling/timetable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

using bench::BareTable;
using bench::bareFail;
using bench::bareBegin;
using bench::bareRewrite;
using bench::bareGrouping;
using bench::bareClashScan;
using bench::kTimetableTables;

const BareTable kBareTables[] = {
    {"SELECT roundName, gN, athN, MC, CJ, isFZ, gcID, HJF, bsTime, gID, eventID, roundID FROM tb_ER",
     "UPDATE tb_ER SET roundName = ?1, gN = ?2, athN = ?3, MC = ?4, CJ = ?5, isFZ = ?6, gcID = ?7, HJF = ?8, bsTime = ?9"
     " WHERE gID = ?10 AND eventID = ?11 AND roundID = ?12"},
    {"SELECT sgID, gID, eventID, roundID, sgID FROM tb_SG",
     "UPDATE tb_SG SET sgID = ?1 WHERE gID = ?2 AND eventID = ?3 AND roundID = ?4 AND sgID = ?5"},
    {"SELECT csRS, gID, eventID FROM tb_Event", "UPDATE tb_Event SET csRS = ?1 WHERE gID = ?2 AND eventID = ?3"},
};

// The limit of the clash statistics: the self-join of the entries that gives the pair counts,
// every row of it stepped through once on a plain connection; the rows it gave.
std::optional<int> barePairCounts(const QString &path, QString *error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        failWith(error, path);
        return std::nullopt;
    }
    sqlite3_stmt *select = nullptr;
    int rows = 0;
    if (sqlite3_prepare_v2(db,
                           "SELECT COUNT(S.athID), S.gID, SA.eventID, S.eventID FROM tb_Sign AS S INNER JOIN tb_Sign AS SA"
                           " ON S.eventID <> SA.eventID AND S.gID = SA.gID AND S.athID = SA.athID"
                           " GROUP BY S.gID, SA.eventID, S.eventID",
                           -1, &select, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(select) == SQLITE_ROW)
            ++rows;
    } else {
        failWith(error, QString::fromUtf8(sqlite3_errmsg(db)));
        rows = -1;
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows < 0 ? std::nullopt : std::optional<int>(rows);
}

// Opens the meet and reads what the clash statistics window shows; the milliseconds of it, and
// the rows and columns.
std::optional<double> readClashes(const QString &path, const QString &connection, QSize *shape, QString *error)
{
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        ms = bench::timeMs([&] {
            const auto stats = readClashStats(da, error);
            if (stats && shape)
                *shape = QSize(int(stats->columns.size()), int(stats->rows.size()));
            return stats.has_value();
        });
    }
    closeMeetConnection(connection);
    return ms;
}

// What the rounds window shows and stores of the meet.
struct RoundsWork {
    int rows = 0;
    int rounds = 0;
    int heats = 0;
};

// Opens the meet as the session does, fills the rounds window's rows and stores them; with
// timed, the milliseconds of the store.
std::optional<double> closeRoundsWindow(const QString &path, const QString &connection, RoundsWork *work, QString *error)
{
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        RoundsGrid grid(da);
        if (!grid.fill(RoundSchemeOptions{}, false)) {
            failWith(error, QStringLiteral("filling the rounds: %1").arg(grid.lastError().text()));
        } else {
            SaveRoundsOutcome out;
            ms = bench::timeMs([&] {
                out = SaveRounds(da, grid.rows(), FieldRoundNames{});
                return out.stored();
            });
            if (!ms)
                failWith(error, QStringLiteral("storing the rounds: %1").arg(out.message));
            if (work) {
                work->rows = grid.rowCount();
                work->rounds = int(queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_ER")).value_or(0));
                work->heats = int(queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_SG")).value_or(0));
            }
        }
    }
    closeMeetConnection(connection);
    return ms;
}

// Opens the meet, reads every unit's track and field rows and both lists of unplaced rounds as the
// timetable window loads them (one pass), then renumbers the positions as it closes; the milliseconds of it
// all, and the rows read.
std::optional<double> loadTimetable(const QString &path, const QString &connection, int *rows, QString *error)
{
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        int read = 0;
        ms = bench::timeMs([&] {
            const auto units = readTimetableUnits(da);
            if (!units)
                return failWith(error, da.lastError().text());
            const auto all = loadTimetableRows(da, true);
            if (!all)
                return failWith(error, da.lastError().text());
            for (const TimetableKind kind : {TimetableKind::Track, TimetableKind::Field})
                for (const TimetableUnit &unit : *units)
                    read += int(all->unit(unit.gcID, kind).size());
            read += int(all->unscheduled[0].size() + all->unscheduled[1].size());
            return RenumberTimeID(da, error);
        });
        if (rows)
            *rows = read;
    }
    closeMeetConnection(connection);
    return ms;
}

// Every round ungrouped and without start lists, as before the first grouping.
bool ungroupMeet(const QString &path, QString *error)
{
    for (const QByteArray &sql : {QByteArray("DELETE FROM tb_Result"), QByteArray("UPDATE tb_ER SET isFZ = 'N'"),
                                  QByteArray("UPDATE tb_SG SET state = ''")})
        if (!bench::queryOnce(path, sql, true, error))
            return false;
    return true;
}

// What the automatic grouping did.
struct GroupingWork {
    int rounds = 0;
    int marked = 0;  // rounds that have run, kept and only marked
    int results = 0;
    int heats = 0;
};

// Every listed (ungrouped) round grouped by the automatic grouping (a round with a finished heat
// only marked); the milliseconds of the run.
std::optional<double> groupEveryRound(const QString &path, const QString &connection, int bibDigits, GroupingWork *work,
                                      QString *error)
{
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        ms = bench::timeMs([&] {
            const std::optional<HeatList> list = readHeatList(da, QString(), error);
            if (!list)
                return false;
            QList<HeatListItem> items = list->items;
            GroupingService service(bibDigits);
            const AutoGroupOutcome out = service.groupRounds(da, items, true);
            if (!out.failed.isEmpty())
                return failWith(error, out.failureText());
            if (work) {
                work->rounds = int(out.grouped.size());
                work->marked = int(out.kept.size());
            }
            return true;
        });
        if (ms && work) {
            work->results = int(queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_Result")).value_or(0));
            work->heats = int(queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_SG")).value_or(0));
        }
    }
    closeMeetConnection(connection);
    return ms;
}

// The distribution alone: every listed round's entries read first (not timed), then
// buildRoundHeats for each; the milliseconds of the distribution.
std::optional<double> distributeEveryRound(const QString &path, const QString &connection, int bibDigits, QString *error)
{
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        HeatCatalogue catalogue;
        const std::optional<HeatList> list = readHeatList(da, QString(), error);
        if (!list || !catalogue.read(da, error))
            return std::nullopt;
        QRandomGenerator random(7);
        struct Work {
            QList<RoundEntry> entries;
            int heats;
            LaneDrawState lanes;
            bool team;
        };
        QList<Work> rounds;
        for (const HeatListItem &item : list->items) {
            const RoundKey round = RoundKey::fromGerID(item.gerID);
            const auto read = readRoundEntries(da, round, item.mltperson, bibDigits, random, error);
            if (!read)
                return std::nullopt;
            Work w{*read, std::max(1, item.gN), {}, item.mltperson};
            const CatalogueRound cat = catalogue.of(round.eventID);
            w.lanes.heatSize = cat.NpG;
            w.lanes.lanes = cat.Lines;
            w.lanes.eventCode = round.eventCode();
            NextRoundLanes(w.lanes.lanes, item.text, w.lanes.heatSize);
            w.lanes.laneCount = std::min(cat.NpG, 8);
            rounds << w;
        }
        int placed = 0;
        ms = bench::timeMs([&] {
            for (Work &w : rounds)
                placed += buildRoundHeats(w.entries, w.heats, w.lanes, w.team, random).total();
            return placed >= 0;
        });
    }
    closeMeetConnection(connection);
    return ms;
}

// ---- The entry clashes of the timetable ----

// What the clash search found.
struct ClashSearchWork {
    int entries = 0;  // rounds with a clash
    int pairs = 0;    // tb_JX rows
    int rows = 0;     // entry rows the bare scan read
};

// Opens the meet and runs the timetable's clash search with the default thresholds; its
// milliseconds, and what it found.
std::optional<double> searchEveryClash(const QString &path, const QString &connection, ClashSearchWork *work, QString *error)
{
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        const QList<int> thresholds = defaultClashThresholds();
        ms = bench::timeMs([&] {
            const std::optional<QList<ClashEntry>> found = searchClashes(da, thresholds, error);
            if (found && work)
                work->entries = int(found->size());
            return found.has_value();
        });
        if (ms && work)
            work->pairs = int(queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_JX")).value_or(0));
    }
    closeMeetConnection(connection);
    return ms;
}

// The meet after its rounds were set: every entry count stored, the window closed once.
bool prepareMeet(const QString &path, QString *error)
{
    {
        QSqlDatabase db = openMeetConnection(path, QStringLiteral("schedulingbench-prepare"), error);
        if (!db.isOpen())
            return false;
        DataAccess da(db);
        if (!da.ExecSql(QStringLiteral(
                "UPDATE tb_Event SET csRS = (SELECT CASE WHEN IFNULL(X.mltperson, 0) = 1"
                " THEN (SELECT count(*) FROM tb_Sign S WHERE S.gID = tb_Event.gID AND S.eventID = tb_Event.eventID AND S.athID < 0)"
                " ELSE (SELECT count(*) FROM tb_Sign S WHERE S.gID = tb_Event.gID AND S.eventID = tb_Event.eventID AND S.athID > 0)"
                " END FROM vw_XM AS X WHERE X.gID = tb_Event.gID AND X.eventID = tb_Event.eventID)"))) {
            failWith(error, da.lastError().text());
        }
    }
    closeMeetConnection(QStringLiteral("schedulingbench-prepare"));
    return error->isEmpty() && closeRoundsWindow(path, QStringLiteral("schedulingbench-first"), nullptr, error).has_value();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::CommandLine line = bench::parseCommandLine(app, QStringLiteral("Times the scheduling work on a large meet."), 11);
    const int runs = line.runs;

    // No screen: a box the program would show is answered with its default.
    const std::shared_ptr<int> boxes = bench::answerBoxesByDefault(QStringLiteral("schedulingbench"));
    const std::unique_ptr<QTemporaryDir> folder = bench::benchFolder(QStringLiteral("schedulingbench"), line.keep);
    if (!folder)
        return 1;
    QTemporaryDir &work = *folder;
    const largemeet::Options options = largemeet::benchOptions(line.seed, line.tiny);
    const QString meet = work.filePath(QStringLiteral("large.db"));
    QString error;
    const auto built = bench::timeMs([&] {
        return largemeet::buildLargeMeetDatabase(meet, QStringLiteral("schedulingbench"), options, &error)
               && prepareMeet(meet, &error);
    });
    if (!built) {
        std::fprintf(stderr, "schedulingbench: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::fprintf(stderr, "schedulingbench: meet written in %.1f s under %s\n", *built / 1000, qUtf8Printable(work.path()));

    QList<bench::Phase> phases = {
        {QStringLiteral("closing the rounds window unchanged"), QStringLiteral("the same rows read and rewritten by one bare SQL pass"),
         3.0, {}, {}},
        {QStringLiteral("timetable: every unit's and list's rows, then RenumberTimeID"),
         QStringLiteral("one bare SELECT and UPDATE of the same tb_ER rows"), 3.0, {}, {}},
        {QStringLiteral("clash statistics: columns, pair counts and rows"),
         QStringLiteral("the bare self-join of tb_Sign read once"), 3.0, {}, {}},
        {QStringLiteral("automatic grouping of every first round"),
         QStringLiteral("one bare pass reading the same entry rows and writing as many tb_Result and tb_SG rows"), 3.0, {}, {}},
        {QStringLiteral("the distribution alone (buildRoundHeats)"), QStringLiteral("the bare read of the same entry rows"), {}, {}, {}},
        {QStringLiteral("automatic grouping of a meet whose grouped marks were lost"),
         QStringLiteral("the same rounds marked by one bare UPDATE"), 3.0, {}, {}},
    };
    // The entry clashes of the timetable, a phase of their own.
    bench::Phase clashSearch{QStringLiteral("FindClashes: the timetable's entry clashes, tb_JX refilled"),
                             QStringLiteral("one bare scan of the same vw_JAE rows"), 3.0, {}, {}};
    ClashSearchWork clashWork;
    QSize clashShape;
    int pairRows = 0;
    GroupingWork grouped;
    int entryRows = 0;
    const int bibDigits = 4;
    int markedRounds = 0;
    int timetableRows = 0;
    RoundsWork shown;
    const QString copy = work.filePath(QStringLiteral("run.db"));
    // The first run is not counted: it brings the file into the cache.
    for (int i = 0; i <= runs; ++i) {
        QFile::remove(copy);
        if (!QFile::copy(meet, copy)) {
            std::fprintf(stderr, "schedulingbench: cannot copy %s\n", qUtf8Printable(meet));
            return 1;
        }
        const auto limit = bench::timeMs([&] { return bareRewrite(copy, kBareTables, &error); });
        const auto ms = limit ? closeRoundsWindow(copy, QStringLiteral("schedulingbench-%1").arg(i), &shown, &error) : std::nullopt;
        if (!ms) {
            std::fprintf(stderr, "schedulingbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        const auto timetableLimit = bench::timeMs([&] { return bareRewrite(copy, kTimetableTables, &error); });
        const auto timetable = timetableLimit ? loadTimetable(copy, QStringLiteral("schedulingbench-rc-%1").arg(i), &timetableRows, &error)
                                              : std::nullopt;
        if (!timetable) {
            std::fprintf(stderr, "schedulingbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        std::optional<int> pairs;
        const auto clashLimit = bench::timeMs([&] {
            pairs = barePairCounts(copy, &error);
            return pairs.has_value();
        });
        const auto clashes = clashLimit ? readClashes(copy, QStringLiteral("schedulingbench-jx-%1").arg(i), &clashShape, &error)
                                        : std::nullopt;
        if (!clashes) {
            std::fprintf(stderr, "schedulingbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        pairRows = pairs.value_or(0);
        // The grouping phases on a copy of their own, ungrouped first; the bare pass on another.
        const QString groupCopy = work.filePath(QStringLiteral("group.db"));
        const QString bareCopy = work.filePath(QStringLiteral("bare.db"));
        QFile::remove(groupCopy);
        QFile::remove(bareCopy);
        if (!QFile::copy(meet, groupCopy) || !ungroupMeet(groupCopy, &error) || !QFile::copy(groupCopy, bareCopy)) {
            std::fprintf(stderr, "schedulingbench: preparing the grouping copies: %s\n", qUtf8Printable(error));
            return 1;
        }
        const auto groupingLimit = bench::timeMs([&] { return bareGrouping(bareCopy, true, &entryRows, &error); });
        const auto readLimit = groupingLimit ? bench::timeMs([&] { return bareGrouping(groupCopy, false, nullptr, &error); })
                                             : std::nullopt;
        const auto distribution =
            readLimit ? distributeEveryRound(groupCopy, QStringLiteral("schedulingbench-dist-%1").arg(i), bibDigits, &error)
                      : std::nullopt;
        const auto grouping = distribution ? groupEveryRound(groupCopy, QStringLiteral("schedulingbench-fz-%1").arg(i), bibDigits,
                                                             &grouped, &error)
                                           : std::nullopt;
        if (!grouping) {
            std::fprintf(stderr, "schedulingbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        // The meet as generated, its rounds' grouped marks lost: each round with a finished heat
        // is only marked again. The bare pass marks the same rounds on a copy of its own.
        const QString unmarked = work.filePath(QStringLiteral("unmarked.db"));
        const QString bareMarks = work.filePath(QStringLiteral("baremarks.db"));
        QFile::remove(unmarked);
        QFile::remove(bareMarks);
        if (!QFile::copy(meet, unmarked) || !bench::queryOnce(unmarked, "UPDATE tb_ER SET isFZ = 'N'", true, &error)
            || !QFile::copy(unmarked, bareMarks)) {
            std::fprintf(stderr, "schedulingbench: preparing the unmarked copies: %s\n", qUtf8Printable(error));
            return 1;
        }
        const auto marksLimit = bench::timeMs([&] {
            return bench::queryOnce(bareMarks,
                                    "UPDATE tb_ER SET isFZ = 'Y' WHERE EXISTS (SELECT 1 FROM tb_SG S WHERE S.gID = tb_ER.gID"
                                    " AND S.eventID = tb_ER.eventID AND S.roundID = tb_ER.roundID AND S.state = 'CJ')",
                                    true, &error)
                .has_value();
        });
        GroupingWork remarked;
        const auto marks = marksLimit ? groupEveryRound(unmarked, QStringLiteral("schedulingbench-mark-%1").arg(i), bibDigits,
                                                        &remarked, &error)
                                      : std::nullopt;
        markedRounds = remarked.marked;
        if (!marks) {
            std::fprintf(stderr, "schedulingbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        {
            // The entry clashes on the run's copy, every round of the meet placed.
            const auto scanLimit = bench::timeMs([&] { return bareClashScan(copy, &clashWork.rows, &error); });
            const auto searched =
                scanLimit ? searchEveryClash(copy, QStringLiteral("schedulingbench-jxs-%1").arg(i), &clashWork, &error) : std::nullopt;
            if (!searched) {
                std::fprintf(stderr, "schedulingbench: %s\n", qUtf8Printable(error));
                return 1;
            }
            if (i > 0)
                clashSearch.record(*searched, *scanLimit);
        }
        if (i > 0) {
            phases[0].record(*ms, *limit);
            phases[1].record(*timetable, *timetableLimit);
            phases[2].record(*clashes, *clashLimit);
            phases[3].record(*grouping, *groupingLimit);
            phases[4].record(*distribution, *readLimit);
            phases[5].record(*marks, *marksLimit);
        }
    }
    std::printf("Scheduling, median of %d runs after one warm-up (ms); ratio = median / limit, both measured in the same "
                "runs on the same file\n\n",
                runs);
    const QString title = QStringLiteral("large meet: %1 grid rows, %2 rounds, %3 heats, %4 timetable rows;"
                                         " clash statistics %5 rows × %6 event names from %7 pair counts; %8 rounds grouped"
                                         " automatically into %9 heat rows with %10 start-list rows, %11 entry rows read bare")
                              .arg(shown.rows)
                              .arg(shown.rounds)
                              .arg(shown.heats)
                              .arg(timetableRows)
                              .arg(clashShape.height())
                              .arg(clashShape.width())
                              .arg(pairRows)
                              .arg(grouped.rounds)
                              .arg(grouped.heats)
                              .arg(grouped.results)
                              .arg(entryRows);
    phases.append(clashSearch);
    std::printf("%s\n", qUtf8Printable(bench::phaseTable(title, phases)));
    std::printf("FindClashes: %d entry rows of scheduled rounds, %d rounds with a clash, %d tb_JX rows\n", clashWork.rows,
                clashWork.entries, clashWork.pairs);
    std::printf("Marks lost: %d rounds with a finished heat marked again\n\n", markedRounds);
    if (*boxes > 0)
        std::printf("(%d boxes answered by their default button)\n", *boxes);
    return 0;
}
