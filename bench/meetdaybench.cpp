// meetdaybench: the whole meet day of tests/meetday on the large meet, from the same seed, phase
// by phase, each against a bare pass of the kind that phase's own benchmark compares with,
// measured on the same file in the same run.
//   meetdaybench [--runs N] [--seed S] [--tiny] [--keep]
// The large meet is built, then taken back to the day before the meet: its rounds, heats,
// results and team figures go, its groups, units, athletes and entries stay. Every run works on
// a fresh copy of it and runs the day in order:
//   setup (regulations and one event's own rule,  limit: a durable copy of the meet file (meetbench's), and a synced
//   the officials and schedule lines typed)       bare one-row write per store the editors made that changed the file
//                                                 (each cell is written, committed and synced at once)
//   returned workbooks imported                   limit: each file digested (the import window lists the folder with
//                                                 the files' digests), the workbook reader over the same files, then the
//                                                 rows the import wrote inserted by one bare pass (entriesbench's import
//                                                 limit), and a bare commit for each file refused (the import commits
//                                                 before every box it shows);
//                                                 the units fill and send their workbooks before it, not timed (their
//                                                 spreadsheet program's work, not this program's)
//   bib numbers by unit ranges                    limit: every athlete's id parked and set by one bare transaction
//                                                 (entriesbench's renumbering limit)
//   rounds, grouping, late changes, timetable,    limit: the rounds and heats the rounds window stored written anew in
//   clashes                                       one bare transaction, one bare pass writing the start lists of every
//                                                 first round (schedulingbench's grouping limit), a bare transaction of
//                                                 one row per late change, the rounds' positions written in one bare
//                                                 transaction, one bare scan of the clash rows (schedulingbench's clash
//                                                 limit) and their pairs written anew
//   results delivered or typed for every grouped  limit: fixed by the work asked, not by the transactions
//   heat, rounds ranked whole, the qualifiers     the program makes: per result delivered or typed, and per
//   advanced, again until the finals are done     view (a heat, a round's "综合", a combined total) ranked and
//                                                 per view finished, one bare SELECT and rewrite of the view's
//                                                 rows in a transaction of its own (resultsbench's ranking and
//                                                 typing limits)
//   the order book (after the rounds): every       limit: booksbench's order-book rows: each statement the build read
//   chapter, A4, built and converted by the        (traced as it ran) stepped through once on a plain connection to a
//   build's converter                              copy of the meet, then the book's
//                                                 word/document.xml and the template's parts zipped by libzip
//   records, place counts and team totals         limit: the team totals' sources scanned once per pass and the team
//                                                 rows rewritten (resultsbench's statistics limit)
//   the results book (after the awards, not       limit: the statistics pass's team sources scanned and the team rows
//   timed): its statistics pass, nine chapters     rewritten, then booksbench's results-book rows: each statement the
//   and every day's announcements, B5, converted  book read stepped through once, and the document's parts zipped
// The limits that write run on a scratch copy of the run's file taken after the phase (not timed).
// Everything lies in a temporary folder of its own, removed at the end (unless --keep).
#include "barepasses.h"
#include "benchkit.h"
#include "largemeet.h"
#include "meetday.h"
#include "standardscoring.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "documents/docbridge.h"
#include "entries/signbooks.h"
#include "meetdb/connection.h"
#include "platform/excelsheetreader.h"
#include "stocktemplates.h"
#include "templatebuilder.h"
#include "zipparts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

enum DayPhase { Setup, Entries, Bibs, Rounds, OrderBook, Results, Totals, ResultsBook, PhaseCount };

// The bridge's boxes, kept for the message when a book fails.
class QuietBridgeMessages : public BridgeMessages {
public:
    void show(int entry, const QString &params, bool) override { shown << QString::number(entry) + params; }
    QStringList shown;
};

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
        return largemeet::buildLargeMeetDatabase(meet, QStringLiteral("meetdaybench"), options, &error)
               && bench::meetDayBefore(meet, &error);
    });
    if (!built) {
        std::fprintf(stderr, "meetdaybench: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::fprintf(stderr, "meetdaybench: meet written in %.1f s under %s\n", *built / 1000, qUtf8Printable(work.path()));

    QList<bench::Phase> phases = {
        {QStringLiteral("1 setup: regulations, two days, an event's own rule, officials and schedule lines typed"),
         QStringLiteral("a durable copy of the meet file, a synced bare one-row write per store the editors made"), {}, {}, {}},
        {QStringLiteral("2 returned workbooks imported, one refused"),
         QStringLiteral("each file's bytes digested as the list shows them, the workbook reader, then the units' old rows "
                        "deleted and the imported rows inserted bare, a bare commit before each refusal's box (the units' "
                        "filling of their workbooks before it is not timed)"),
         {}, {}, {}},
        {QStringLiteral("3 bib numbers by unit ranges"), QStringLiteral("every id parked and set in one bare transaction"), {}, {}, {}},
        {QStringLiteral("4 rounds, grouping and lanes, late changes, timetable, clashes"),
         QStringLiteral("rounds and heats written bare, start lists written bare, a bare transaction per late change, "
                        "positions written, clash rows scanned and their pairs written"),
         {}, {}, {}},
        {QStringLiteral("4b order book: every chapter, A4, converted"),
         QStringLiteral("the reads of the build stepped through bare, the document's parts zipped by libzip"), {}, {}, {}},
        {QStringLiteral("5 results delivered or typed, ranked, advanced, to the finals"),
         QStringLiteral("a bare read and rewrite of the view per result delivered or typed, per view ranked, per view finished"),
         {}, {}, {}},
        {QStringLiteral("6 records, place counts, team totals"),
         QStringLiteral("the team sources scanned per pass, the team rows rewritten"), {}, {}, {}},
        {QStringLiteral("6c results book: statistics pass, nine chapters, every day's announcements, B5, converted"),
         QStringLiteral("the team sources scanned per pass, the book's reads stepped through bare, the document's parts "
                        "zipped by libzip"),
         {}, {}, {}},
    };
    // Every phase within three times its limit.
    for (bench::Phase &p : phases)
        p.target = 3.0;
    meetday::DayLog last;
    const QString copy = work.filePath(QStringLiteral("run.db"));
    const QString scratch = work.filePath(QStringLiteral("scratch.db"));
    // A scratch copy of the run's file as the phase left it, for a limit that writes.
    const auto scratchCopy = [&] {
        QFile::remove(scratch);
        return QFile::copy(copy, scratch) || failWith(&error, QStringLiteral("cannot copy to %1").arg(scratch));
    };
    // Rows of a statement on a plain read of the file, each as its texts.
    const auto plainRows = [&](const QString &path, const QString &sql) {
        std::optional<QList<QVariantList>> rows;
        const QString connection = QStringLiteral("meetdaybench-rows");
        {
            QSqlDatabase db = openMeetConnection(path, connection, &error);
            if (db.isOpen()) {
                DataAccess da(db);
                rows = largemeet::growthRows(da, sql, {}, &error);
            }
        }
        closeMeetConnection(connection);
        return rows;
    };
    for (int run = 0; run <= line.runs; ++run) {
        QFile::remove(copy);
        const QString appPath = work.filePath(QStringLiteral("app%1").arg(run));
        if (!QFile::copy(meet, copy) || !QDir().mkpath(appPath)) {
            std::fprintf(stderr, "meetdaybench: cannot prepare run %d\n", run);
            return 1;
        }
        // The program folder as the build lays it down: the standard points tables of the
        // combined events, so that their sub-events are scored by the tables.
        QStringList tables;
        if (!masterdb::writeStandardTables(largemeet::defaultDataDir(), appPath + QStringLiteral("/DAT"), &tables, &error)) {
            std::fprintf(stderr, "meetdaybench: %s\n", qUtf8Printable(error));
            return 1;
        }
        AppContext ctx;
        ctx.setAppPath(appPath);
        ctx.CachePath = appPath + QStringLiteral("/DAT/");
        ctx.CurGameName = largemeet::LargeMeetName;
        ctx.BibClothDigits = 6;
        ctx.AthNoDigits = 6;
        // The program folder's documents: the stock templates and the default template.
        const QString templ = appPath + QStringLiteral("/DAT/J000.DAT");
        if (!QDir().mkpath(appPath + QStringLiteral("/Temp")) || !writeStockTemplates(appPath, largemeet::defaultDataDir(), &error)
            || !writeDefaultTemplate(templ, &error)) {
            std::fprintf(stderr, "meetdaybench: %s\n", qUtf8Printable(error));
            return 1;
        }
        QuietBridgeMessages messages;
        BridgeHooks hooks;
        hooks.open = [](const QString &) { return true; };
        DocBridge bridge(ctx, messages, hooks);
        bridge.setConverterPath(QStringLiteral(MEET_CONVERTER_EXE));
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
                  [&]() -> std::optional<double> {
                      // The officials' and schedule lines' editors write each cell at once, each
                      // store committed and synced on its own: a synced bare one-row write per
                      // store that changed the file.
                      const auto copied = bench::timeMs([&] { return bench::durableCopy(copy, scratch, &error); });
                      const auto edits = copied ? bench::bareRowStores(scratch, day.log().staffListWrites, &error)
                                                : std::nullopt;
                      return edits ? std::optional<double>(*copied + *edits) : std::nullopt;
                  });
            // The units fill, check and send their workbooks: their side, not timed.
            ok = ok && day.returnWorkbooks(&error);
            phase(Entries, [&] { return day.importWorkbooks(&error); },
                  [&]() -> std::optional<double> {
                      // The files the import read and the rows it wrote, inserted again under new ids.
                      bench::ReturnedBooks books;
                      const QDir folder(signBookFolder(appPath));
                      for (const QString &f : folder.entryList({QStringLiteral("*.xlsx")}, QDir::Files))
                          books.files << folder.filePath(f);
                      const auto athletes = scratchCopy()
                                                ? plainRows(scratch, QStringLiteral("SELECT athID, tID, IFNULL(name, ''), IFNULL(sex, ''), "
                                                                                    "IFNULL(birth, ''), IFNULL(aNo, '') FROM tb_Ath ORDER BY athID"))
                                                : std::nullopt;
                      const auto entries = athletes ? plainRows(scratch, QStringLiteral("SELECT athID, gID, eventID FROM tb_Sign"))
                                                    : std::nullopt;
                      if (!entries)
                          return std::nullopt;
                      QHash<qint64, int> index;
                      for (const QVariantList &a : *athletes) {
                          index.insert(a.at(0).toLongLong(), int(books.athletes.size()));
                          books.athletes.append(a.mid(1));
                      }
                      for (const QVariantList &e : *entries)
                          if (index.contains(e.at(0).toLongLong()))
                              books.entries.append({index.value(e.at(0).toLongLong()), e.at(1), e.at(2)});
                      // The window lists the folder with each file's digest before the import,
                      // and the import commits what it wrote before every box it shows (a file
                      // refused).
                      const meetday::DayLog &log = day.log();
                      const int refused = log.workbooksWritten + (log.refusedWorkbook.isEmpty() ? 0 : 1) - log.workbooksImported;
                      const auto listed = bench::timeMs([&] { return bench::digestFiles(books.files, &error); });
                      const auto imported = listed ? bench::plainImport(scratch, books, &error) : std::nullopt;
                      const auto boxes = imported ? bench::bareSmallTransactions(scratch, refused, &error) : std::nullopt;
                      return boxes ? std::optional<double>(*listed + *imported + *boxes) : std::nullopt;
                  });
            phase(Bibs, [&] { return day.bibs(&error); },
                  [&]() -> std::optional<double> {
                      const auto ids = scratchCopy() ? plainRows(scratch, QStringLiteral("SELECT athID FROM tb_Ath WHERE athID > 0"))
                                                     : std::nullopt;
                      if (!ids)
                          return std::nullopt;
                      QList<std::pair<qint64, qint64>> idToNumber;
                      for (const QVariantList &a : *ids)
                          idToNumber.append({a.at(0).toLongLong(), a.at(0).toLongLong()});
                      return bench::bareRenumbering(scratch, idToNumber, &error);
                  });
            phase(Rounds, [&] { return day.rounds(&error); },
                  [&]() -> std::optional<double> {
                      // The rounds the window stored, written anew; the start lists; a transaction
                      // per late change; the positions; the clash rows scanned and their pairs
                      // written anew.
                      const meetday::DayLog &log = day.log();
                      const int lateChanges = int(log.lateEntrant != 0) + int(log.withdrawn != 0) + int(log.lateRelay != 0)
                                              + int(log.replacement != 0);
                      if (!scratchCopy())
                          return std::nullopt;
                      const auto stored = bench::bareReinsert(scratch, {"tb_ER", "tb_SG"}, &error);
                      if (!stored || !bench::queryOnce(scratch, "DELETE FROM tb_Result", true, &error))
                          return std::nullopt;
                      const auto grouping = bench::timeMs([&] { return bench::bareGrouping(scratch, true, nullptr, &error); });
                      const auto late = grouping ? bench::bareSmallTransactions(scratch, lateChanges, &error) : std::nullopt;
                      const auto timetable = late ? bench::timeMs([&] { return bench::bareTimetableStore(scratch, &error); })
                                                  : std::nullopt;
                      const auto clashes = timetable ? bench::timeMs([&] { return bench::bareClashScan(copy, nullptr, &error); })
                                                     : std::nullopt;
                      const auto pairs = clashes ? bench::bareReinsert(scratch, {"tb_JX"}, &error) : std::nullopt;
                      return pairs ? std::optional<double>(*stored + *grouping + *late + *timetable + *clashes + *pairs)
                                   : std::nullopt;
                  });
            // A book's limit: the reads its build made, stepped through bare on a scratch copy,
            // and its document's parts zipped.
            QList<QByteArray> reads;
            const auto traced = [&](const std::function<bool()> &build) {
                bench::ReadTrace trace(db);
                const bool built = build();
                reads = trace.statements();
                return built;
            };
            const auto bookLimit = [&](const QString &book) -> std::optional<double> {
                if (!scratchCopy())
                    return std::nullopt;
                const auto read = bench::timeMs([&] { return bench::bareReads(scratch, reads, &error); });
                const std::optional<ZipParts> parts = read ? ZipParts::read(book, &error) : std::nullopt;
                const QByteArray xml = parts ? parts->part(QStringLiteral("word/document.xml")) : QByteArray();
                if (xml.isEmpty()) {
                    if (error.isEmpty())
                        error = book + QStringLiteral(" has no word/document.xml");
                    return std::nullopt;
                }
                const auto zip = bench::timeMs([&] {
                    return bench::bareDocxWrite(templ, xml, work.filePath(QStringLiteral("bare.docx")), &error);
                });
                return zip ? std::optional<double>(*read + *zip) : std::nullopt;
            };
            phase(OrderBook, [&] { return traced([&] { return day.orderBook(bridge, {}, &error); }); },
                  [&] {
                      return bookLimit(day.log().orderBookFile);
                  });
            phase(Results, [&] { return day.results(&error); },
                  [&]() -> std::optional<double> {
                      double total = 0;
                      const meetday::DayLog &log = day.log();
                      for (const meetday::ViewWork &work : log.viewWork)
                          for (int w = 0; w < work.asked(); ++w) {
                              const auto t = bench::timeMs([&] { return bench::bareRankPass(copy, {work.view}, &error); });
                              if (!t)
                                  return std::nullopt;
                              total += *t;
                          }
                      return total;
                  });
            phase(Totals, [&] { return day.totals(&error); },
                  [&] {
                      // The statistics pass's four (all, men, women, mixed) and the all-athlete pass after them.
                      return bench::timeMs([&] { return bench::bareTeamPass(copy, bench::teamSourceScans({}), 5, " WHERE gID > 0", &error); });
                  });
            // The awards chosen in their window: the operators' work, not timed.
            ok = ok && day.awards(&error);
            phase(ResultsBook, [&] { return traced([&] { return day.resultsBook(bridge, &error); }); },
                  [&]() -> std::optional<double> {
                      const auto pass = bench::timeMs([&] {
                          return bench::bareTeamPass(copy, bench::teamSourceScans({}), 5, " WHERE gID > 0", &error);
                      });
                      const auto book = pass ? bookLimit(day.log().resultsBookFile) : std::nullopt;
                      return book ? std::optional<double>(*pass + *book) : std::nullopt;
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
                                         "%4 rounds stored, %5 grouped, %6 placed (%7 left over, %11 days added), %8 clashes, "
                                         "%9 heats typed, %10 rounds advanced; order book of %12 chapters, results book of %13")
                              .arg(last.workbooksImported)
                              .arg(last.workbooksWritten + (last.refusedWorkbook.isEmpty() ? 0 : 1))
                              .arg(last.numberedAthletes)
                              .arg(last.roundsStored)
                              .arg(last.roundsGrouped)
                              .arg(last.roundsPlaced)
                              .arg(last.roundsUnplaced)
                              .arg(last.clashes)
                              .arg(last.heatsTyped)
                              .arg(last.roundsAdvanced)
                              .arg(last.daysAdded)
                              .arg(last.orderBookChapters)
                              .arg(last.resultsBookChapters);
    std::printf("%s\n", qUtf8Printable(bench::phaseTable(title, phases)));
    if (*boxes > 0)
        std::printf("(%d boxes answered by their default button)\n", *boxes);
    for (const QString &box : last.boxes.mid(0, 5))
        std::printf("  box of the last run: %s\n", qUtf8Printable(QString(box).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    return 0;
}
