// meetdaybench: the whole meet day of tests/meetday on the large meet, from the same seed, phase
// by phase, each against a bare pass of the kind that phase's own benchmark compares with,
// measured on the same file in the same run.
//   meetdaybench [--runs N] [--seed S] [--tiny] [--keep]
// The large meet is built, then taken back to the day before the meet: its rounds, heats,
// results and team figures go, its groups, units, athletes and entries stay. Every run works on
// a fresh copy of it and runs the day in order:
//   setup (regulations and one event's own rule)  limit: a durable copy of the meet file (meetbench)
//   returned workbooks written and imported       limit: the workbook reader alone over the same files (entriesbench)
//   bib numbers by unit ranges                    limit: the athletes' ids parked and set back by two bare UPDATEs (entriesbench)
//   rounds, grouping, late changes, timetable,    limit: the entry rows read bare, then one bare scan of vw_JAE (schedulingbench)
//   clashes
//   results typed for every grouped heat,         limit: one bare transaction writing result and remark of every tb_Result row,
//   ranked, the qualifiers advanced, again until     once per pass (resultsbench)
//   the finals are done
//   records, place counts and team totals         limit: a bare scan of the results by team and one write of the team rows (resultsbench)
// Everything lies in a temporary folder of its own, removed at the end (unless --keep).
#include "benchkit.h"
#include "largemeet.h"
#include "meetday.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "entries/signbooks.h"
#include "meetdb/connection.h"
#include "platform/excelsheetreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Statements run in one transaction on a plain connection to the file; their milliseconds.
std::optional<double> bareTransaction(const QString &path, const QList<QByteArray> &statements, QString *error)
{
    return bench::timeMs([&] {
        sqlite3 *db = nullptr;
        bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                  && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const QByteArray &sql : statements)
            ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
            failWith(error, QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open"));
        sqlite3_close(db);
        return ok;
    });
}

// Every row of the statements stepped through on a plain read-only connection; milliseconds.
std::optional<double> bareScan(const QString &path, const QList<QByteArray> &statements, QString *error)
{
    return bench::timeMs([&] {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return failWith(error, path);
        }
        bool ok = true;
        for (const QByteArray &sql : statements) {
            sqlite3_stmt *stmt = nullptr;
            ok = ok && sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK;
            qint64 sum = 0;
            while (ok && sqlite3_step(stmt) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                    sum += sqlite3_column_bytes(stmt, c);
            sqlite3_finalize(stmt);
            ok = ok && sum >= 0;
        }
        if (!ok)
            failWith(error, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return ok;
    });
}

// The large meet the day before: rounds, heats, results, records set and team figures gone.
bool dayBefore(const QString &path, QString *error)
{
    return bareTransaction(path,
                           {"DELETE FROM tb_Result", "DELETE FROM tb_SG", "DELETE FROM tb_ER", "DELETE FROM tb_recordTJ",
                            "UPDATE tb_Team SET psScore = 0, reScore = 0, djScore = 0, dncScore = 0, allScore = 0, pos = 0, "
                            "Poss = '', PossJL = ''"},
                           error)
        .has_value();
}

enum DayPhase { Setup, Entries, Bibs, Rounds, Results, Totals, PhaseCount };

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::CommandLine line = bench::parseCommandLine(app, QStringLiteral("Times a whole meet day on a large meet."), 3);
    const std::shared_ptr<int> boxes = bench::answerBoxesByDefault(QStringLiteral("meetdaybench"));
    const std::unique_ptr<QTemporaryDir> folder = bench::benchFolder(QStringLiteral("meetdaybench"), line.keep);
    if (!folder)
        return 1;
    QTemporaryDir &work = *folder;
    const largemeet::Options options = largemeet::benchOptions(line.seed, line.tiny);
    const QString meet = work.filePath(QStringLiteral("large.db"));
    QString error;
    const auto built = bench::timeMs([&] {
        return largemeet::buildLargeMeetDatabase(meet, QStringLiteral("meetdaybench"), options, &error) && dayBefore(meet, &error);
    });
    if (!built) {
        std::fprintf(stderr, "meetdaybench: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::fprintf(stderr, "meetdaybench: meet written in %.1f s under %s\n", *built / 1000, qUtf8Printable(work.path()));

    QList<bench::Phase> phases = {
        {QStringLiteral("1 setup: regulations, two days, an event's own rule"), QStringLiteral("a durable copy of the meet file"), {}, {}, {}},
        {QStringLiteral("2 returned workbooks written and imported, one refused"),
         QStringLiteral("the workbook reader alone over the same files"), {}, {}, {}},
        {QStringLiteral("3 bib numbers by unit ranges"), QStringLiteral("the ids parked and set back by two bare UPDATEs"), {}, {}, {}},
        {QStringLiteral("4 rounds, grouping and lanes, late changes, timetable, clashes"),
         QStringLiteral("the entry rows read bare, then one bare scan of vw_JAE"), {}, {}, {}},
        {QStringLiteral("5 results typed, ranked, advanced, to the finals"),
         QStringLiteral("one bare write of every result row per pass"), {}, {}, {}},
        {QStringLiteral("6 records, place counts, team totals"),
         QStringLiteral("a bare scan of the results by team, one write of the team rows"), {}, {}, {}},
    };
    meetday::DayLog last;
    const QString copy = work.filePath(QStringLiteral("run.db"));
    const QString scratch = work.filePath(QStringLiteral("scratch.db"));
    for (int run = 0; run <= line.runs; ++run) {
        QFile::remove(copy);
        const QString appPath = work.filePath(QStringLiteral("app%1").arg(run));
        if (!QFile::copy(meet, copy) || !QDir().mkpath(appPath)) {
            std::fprintf(stderr, "meetdaybench: cannot prepare run %d\n", run);
            return 1;
        }
        AppContext ctx;
        ctx.setAppPath(appPath);
        const QString connection = QStringLiteral("meetdaybench-%1").arg(run);
        double ms[PhaseCount] = {};
        double limit[PhaseCount] = {};
        bool ok = true;
        {
            QSqlDatabase db = openMeetConnection(copy, connection, &error);
            if (!db.isOpen()) {
                std::fprintf(stderr, "meetdaybench: %s\n", qUtf8Printable(error));
                return 1;
            }
            DataAccess da(db);
            meetday::MeetDay day(da, ctx, line.seed);
            const auto phase = [&](DayPhase p, const std::function<bool()> &program, const std::function<std::optional<double>()> &bare) {
                if (!ok)
                    return;
                const std::optional<double> t = bench::timeMs(program);
                const std::optional<double> b = t ? bare() : std::nullopt;
                ok = t && b;
                if (ok) {
                    ms[p] = *t;
                    limit[p] = *b;
                }
            };
            phase(Setup, [&] { return day.setup(&error); },
                  [&] { return bench::timeMs([&] { return bench::durableCopy(copy, scratch, &error); }); });
            phase(Entries, [&] { return day.entries(&error); },
                  [&] {
                      return bench::timeMs([&] {
                          const QDir books(signBookFolder(appPath));
                          for (const QString &f : books.entryList({QStringLiteral("*.xlsx")}, QDir::Files))
                              ExcelSheetReader::read(books.filePath(f), nullptr);
                          return true;
                      });
                  });
            phase(Bibs, [&] { return day.bibs(&error); },
                  [&] {
                      QFile::remove(scratch);
                      return QFile::copy(copy, scratch)
                                 ? bareTransaction(scratch,
                                                   {"UPDATE tb_Ath SET athID = athID + 100000000 WHERE athID > 0",
                                                    "UPDATE tb_Ath SET athID = athID - 100000000 WHERE athID > 100000000"},
                                                   &error)
                                 : std::nullopt;
                  });
            phase(Rounds, [&] { return day.rounds(&error); },
                  [&] {
                      return bareScan(copy,
                                      {"SELECT S.athID, S.gID, S.eventID, A.tID, A.name FROM tb_Sign S JOIN tb_Ath A ON A.athID = S.athID "
                                       "ORDER BY S.gID, S.eventID",
                                       "SELECT athID, gcID, bsTime, gerID FROM vw_JAE ORDER BY athID, gcID, bsTime"},
                                      &error);
                  });
            int passes = 0;
            phase(Results,
                  [&] {
                      QSet<QString> done;
                      const meetday::HeatSaved note = [&](const QList<meetday::TypedResult> &heat) {
                          done.insert(meetday::MeetDay::heatKey(heat.first().gID, heat.first().eventID, heat.first().roundID,
                                                                heat.first().sgID));
                      };
                      for (;;) {
                          ++passes;
                          if (!day.typeHeats(done, note, &error) || !day.rankRounds(&error))
                              return false;
                          const std::optional<int> advanced = day.advance(&error);
                          if (!advanced)
                              return false;
                          if (*advanced == 0)
                              return true;
                      }
                  },
                  [&] {
                      double total = 0;
                      for (int i = 0; i < passes; ++i) {
                          const auto t = bareTransaction(copy, {"UPDATE tb_Result SET result = IFNULL(result, '') || '', "
                                                                "remark = IFNULL(remark, '') || ''"},
                                                         &error);
                          if (!t)
                              return std::optional<double>();
                          total += *t;
                      }
                      return std::optional<double>(total);
                  });
            phase(Totals, [&] { return day.totals(&error); },
                  [&] {
                      const auto scan = bareScan(copy,
                                                 {"SELECT A.tID, sum(R.score), count(R.mpos) FROM tb_Result R JOIN tb_Ath A "
                                                  "ON A.athID = R.athID GROUP BY A.tID, R.mpos"},
                                                 &error);
                      const auto write = scan ? bareTransaction(copy, {"UPDATE tb_Team SET allScore = allScore"}, &error)
                                              : std::nullopt;
                      return scan && write ? std::optional<double>(*scan + *write) : std::nullopt;
                  });
            last = day.log();
        }
        closeMeetConnection(connection);
        if (!ok) {
            std::fprintf(stderr, "meetdaybench: run %d: %s\n", run, qUtf8Printable(error));
            return 1;
        }
        // The first run is not counted: it brings the files into the cache.
        if (run > 0)
            for (int p = 0; p < PhaseCount; ++p)
                phases[p].record(ms[p], limit[p]);
        QDir(appPath).removeRecursively();
    }
    std::printf("Meet day, median of %d runs after one warm-up (ms); ratio = median / limit, both measured in the same "
                "run on the same file\n\n",
                line.runs);
    const QString title = QStringLiteral("large meet: %1 of %2 workbooks imported (the rest refused), %3 athletes numbered, "
                                         "%4 rounds stored, %5 grouped, %6 placed (%7 left over), %8 clashes, %9 heats typed, "
                                         "%10 rounds advanced")
                              .arg(last.workbooksImported)
                              .arg(last.workbooksWritten + (last.refusedWorkbook.isEmpty() ? 0 : 1))
                              .arg(last.numberedAthletes)
                              .arg(last.roundsStored)
                              .arg(last.roundsGrouped)
                              .arg(last.roundsPlaced)
                              .arg(last.roundsUnplaced)
                              .arg(last.clashes)
                              .arg(last.heatsTyped)
                              .arg(last.roundsAdvanced);
    std::printf("%s\n", qUtf8Printable(bench::phaseTable(title, phases)));
    if (*boxes > 0)
        std::printf("(%d boxes answered by their default button)\n", *boxes);
    for (const QString &box : last.boxes.mid(0, 5))
        std::printf("  box of the last run: %s\n", qUtf8Printable(QString(box).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    return 0;
}
