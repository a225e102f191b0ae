// booksbench: the meet's books on the large meet, each phase against the physical limit of its
// work, measured in the same runs on the same files.
//   booksbench [--runs N] [--seed S] [--tiny] [--keep]
// The order book with every chapter ticked (the rosters with bibs, names and events, the heats
// with bibs, names and units), its stock documents and the operator's chapter files in a program
// folder laid out as the build lays it out:
//   writing the markup: the chapter list read, every chapter written as the build writes it
//   (the athletes' event lists rebuilt, the people counted) into one markup file; limit: every
//   statement the chapters read, traced in the warm-up run, stepped through once on a plain
//   connection to the meet.
//   the conversion: the converter program run on that markup as the bridge runs it, into the
//   Word document; limit: the document's word/document.xml and the default template's parts
//   written into a package by libzip.
// The results book with every chapter ticked (the awards and coaches the growth chose) and the
// announcements of every day, after one statistics pass (timed in resultsbench, not here):
//   writing the markup: every table filled and written, the award chapters and the
//   announcements; limit: every statement the book reads, traced in the warm-up run, stepped
//   through once on a plain connection to the meet.
//   the conversion: as for the order book.
// Everything lies in a temporary folder of its own, removed at the end (unless --keep).
#include "barepasses.h"
#include "benchkit.h"
#include "largemeet.h"

#include "books/heatchapter.h"
#include "books/orderbook.h"
#include "books/resultsbook.h"
#include "books/statsengine.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "documents/markupwriter.h"
#include "meetdb/connection.h"
#include "setup/subevents.h"
#include "stocktemplates.h"
#include "templatebuilder.h"
#include "zipparts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// The markup of the whole book on paper written into path; the notes of what it left out.
bool writeBookMarkup(AppContext &ctx, DataAccess &da, const QString &paper, const QString &path, OrderBookNotes *notes,
                     QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failWith(error, path + QStringLiteral(": ") + file.errorString());
    MarkupWriter out(file);
    // The first book of a run of the program builds the athletes' event lists.
    ctx.AthEventsBuilt = false;
    if (WriteOrderBookMarkup(out, ctx, da, paper, bookTableOpen(true), {}, notes, error) && out.finish(error))
        return true;
    out.discard();
    return false;
}

// The converter program on the markup, as the bridge runs it.
bool runConverter(const QString &markup, const QString &templ, const QString &output, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(MEET_CONVERTER_EXE), {markup, templ, output});
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return failWith(error, QStringLiteral("the converter did not run"));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFile::exists(output))
        return failWith(error, QStringLiteral("the converter failed: ") + QString::fromLocal8Bit(process.readAllStandardError()));
    return true;
}

// One book timed on its meet: each run its markup written (write, into markup) against the
// traced reads stepped through bare on the meet's file, then the converter on that markup
// against the document's parts zipped by libzip. The warm-up run traces the reads and is not
// counted.
struct BookFiles {
    QString markup;
    QString output;
    QString templ;
    QString bareDocx;
};

struct BookTimed {
    QList<QByteArray> reads;
    QByteArray documentXml;
};

bool timeBook(const QSqlDatabase &db, int runs, const BookFiles &files,
              const std::function<bool(bool warmUp, QString *error)> &write, const QString &meet,
              bench::Phase &markupPhase, bench::Phase &convertPhase, BookTimed *timed, QString *error)
{
    for (int run = 0; run <= runs; ++run) {
        double markupMs = 0;
        if (run == 0) {
            bench::ReadTrace trace(db);
            if (!write(true, error))
                return false;
            timed->reads = trace.statements();
        } else {
            const std::optional<double> t = bench::timeMs([&] { return write(false, error); });
            if (!t)
                return false;
            markupMs = *t;
        }
        const std::optional<double> readsMs = bench::timeMs([&] { return bench::bareReads(meet, timed->reads, error); });
        QFile::remove(files.output);
        const std::optional<double> convertMs = readsMs ? bench::timeMs([&] { return runConverter(files.markup, files.templ, files.output, error); })
                                                        : std::nullopt;
        if (!convertMs)
            return false;
        if (timed->documentXml.isEmpty()) {
            const std::optional<ZipParts> parts = ZipParts::read(files.output, error);
            timed->documentXml = parts ? parts->part(QStringLiteral("word/document.xml")) : QByteArray();
            if (timed->documentXml.isEmpty())
                return error->isEmpty() ? failWith(error, QStringLiteral("the book has no word/document.xml")) : false;
        }
        const std::optional<double> zipMs
            = bench::timeMs([&] { return bench::bareDocxWrite(files.templ, timed->documentXml, files.bareDocx, error); });
        if (!zipMs)
            return false;
        // The first run is not counted: it brings the files into the cache.
        if (run > 0) {
            markupPhase.record(markupMs, *readsMs);
            convertPhase.record(*convertMs, *zipMs);
        }
    }
    return true;
}

// The results book's markup on paper written into path, every day's announcements with it.
bool writeResultsMarkup(const AppContext &ctx, const StatsEngine &engine, const QString &paper, const QString &path,
                        QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failWith(error, path + QStringLiteral(": ") + file.errorString());
    MarkupWriter out(file);
    if (WriteResultsBookMarkup(out, ctx, engine, paper, BookAnnouncements{true, {}}, {}, error) && out.finish(error))
        return true;
    out.discard();
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::CommandLine line = bench::parseCommandLine(app, QStringLiteral("Times the order book and the results book on a large meet."), 7);
    const std::shared_ptr<int> boxes = bench::answerBoxesByDefault(QStringLiteral("booksbench"));
    const std::unique_ptr<QTemporaryDir> folder = bench::benchFolder(QStringLiteral("booksbench"), line.keep);
    if (!folder)
        return 1;
    QTemporaryDir &work = *folder;
    const auto fail = [](const QString &why) {
        std::fprintf(stderr, "booksbench: %s\n", qUtf8Printable(why));
        return 1;
    };
    const QString meet = work.filePath(QStringLiteral("large.db"));
    const QString appPath = work.filePath(QStringLiteral("app"));
    const QString templ = appPath + QStringLiteral("/DAT/J000.DAT");
    QString error;
    const auto built = bench::timeMs([&] {
        return largemeet::buildLargeMeetDatabase(meet, QStringLiteral("booksbench"), largemeet::benchOptions(line.seed, line.tiny), &error)
               && QDir().mkpath(appPath + QStringLiteral("/DAT")) && QDir().mkpath(appPath + QStringLiteral("/Temp"))
               && writeStockTemplates(appPath, largemeet::defaultDataDir(), &error) && writeDefaultTemplate(templ, &error);
    });
    if (!built)
        return fail(error);
    std::fprintf(stderr, "booksbench: meet written in %.1f s under %s\n", *built / 1000, qUtf8Printable(work.path()));

    AppContext ctx;
    ctx.setAppPath(appPath);
    ctx.CachePath = appPath + QStringLiteral("/DAT/");
    ctx.CurGameName = largemeet::LargeMeetName;
    ctx.BibClothDigits = 4;
    ctx.AthNoDigits = 4;

    QList<bench::Phase> phases = {
        {QStringLiteral("order book: writing the markup, every chapter"),
         QStringLiteral("each statement the chapters read, stepped through once on a plain connection"), 3.0, {}, {}},
        {QStringLiteral("order book: the converter into the Word document"),
         QStringLiteral("the document's word/document.xml and the template's parts zipped by libzip"), 3.0, {}, {}},
        {QStringLiteral("results book: writing the markup, nine chapters and every day's announcements"),
         QStringLiteral("each statement the book reads, stepped through once on a plain connection"), 3.0, {}, {}},
        {QStringLiteral("results book: the converter into the Word document"),
         QStringLiteral("the document's word/document.xml and the template's parts zipped by libzip"), 3.0, {}, {}},
    };
    const BookFiles files{work.filePath(QStringLiteral("book.xml")), work.filePath(QStringLiteral("book.docx.DAT")), templ,
                          work.filePath(QStringLiteral("bare.docx"))};
    const BookFiles resultFiles{work.filePath(QStringLiteral("results.xml")), work.filePath(QStringLiteral("results.docx.DAT")),
                                templ, work.filePath(QStringLiteral("bare-results.docx"))};
    const QString connection = QStringLiteral("booksbench");
    BookTimed order;
    BookTimed results;
    OrderBookNotes notes;
    int chapters = 0;
    int resultChapters = 0;
    bool ok = true;
    {
        QSqlDatabase db = openMeetConnection(meet, connection, &error);
        if (!db.isOpen())
            return fail(error);
        DataAccess da(db);
        OpenSubEventNames(&da, true);
        // The large meet's growth ticked every chapter and chose the fullest layouts.
        const std::optional<QList<BookChapter>> list = readChapterList(da, &error);
        ok = list.has_value();
        const BookPaper paper = readBookPaper(da);
        chapters = list ? int(list->size()) : 0;
        ok = ok && timeBook(
                 db, line.runs, files,
                 [&](bool warmUp, QString *why) { return writeBookMarkup(ctx, da, paper.code, files.markup, warmUp ? &notes : nullptr, why); },
                 meet, phases[0], phases[1], &order, &error);

        // The results book reads what one statistics pass left, as its window has it.
        StatsEngine engine(da);
        const std::optional<StatBaseScores> base = ok ? readStatBaseScores(da, &error) : std::nullopt;
        ok = base && engine.run(base->include, &error);
        const std::optional<QList<ResultsBookChapter>> resultList = ok ? readResultsBookChapters(da, &error) : std::nullopt;
        ok = resultList.has_value();
        resultChapters = resultList ? int(resultList->size()) : 0;
        ok = ok && timeBook(
                 db, line.runs, resultFiles,
                 [&](bool, QString *why) { return writeResultsMarkup(ctx, engine, paper.code, resultFiles.markup, why); },
                 meet, phases[2], phases[3], &results, &error);
        OpenSubEventNames(nullptr, false);
    }
    closeMeetConnection(connection);
    if (!ok)
        return fail(error);

    std::printf("Books, median of %d runs after one warm-up (ms); ratio = median / limit, both measured in the same run\n\n",
                line.runs);
    const auto megabytes = [](qint64 bytes) { return QString::number(double(bytes) / 1e6, 'f', 1); };
    const QString title = QStringLiteral("large meet: order book of %1 chapters, %2 statements read, markup %3 MB, document.xml %4 MB;"
                                         " results book of %5 chapters, %6 statements read, markup %7 MB, document.xml %8 MB")
                              .arg(chapters)
                              .arg(order.reads.size())
                              .arg(megabytes(QFileInfo(files.markup).size()), megabytes(order.documentXml.size()))
                              .arg(resultChapters)
                              .arg(results.reads.size())
                              .arg(megabytes(QFileInfo(resultFiles.markup).size()), megabytes(results.documentXml.size()));
    std::printf("%s\n", qUtf8Printable(bench::phaseTable(title, phases)));
    if (!notes.isEmpty())
        std::printf("  left out of the book: %s\n", qUtf8Printable(notes.message().replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
    if (*boxes > 0)
        std::printf("(%d boxes answered by their default button)\n", *boxes);
    return 0;
}
