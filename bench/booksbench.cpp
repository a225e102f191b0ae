// booksbench: the meet's books on the large meet, each phase against the physical limit of its
// work, measured in the same runs on the same files.
//   booksbench [--runs N] [--seed S] [--tiny] [--keep]
// The order book with every chapter ticked (the rosters with bibs, names and events, the heats
// with bibs, names and units), its stock documents and the operator's chapter files in a program
// folder laid out as the build lays it out:
//   writing the markup: the chapter list read, every chapter written as the build writes it
//   (the athletes' event lists rebuilt, the rounds' advancement texts added and taken away, the
//   people counted) into one markup file; limit: every statement the chapters read, traced in the
//   warm-up run, stepped through once on a plain connection to a copy of the meet that holds the
//   advancement texts' column.
//   the conversion: the converter program run on that markup as the bridge runs it, into the
//   Word document; limit: the document's word/document.xml and the default template's parts
//   written into a package by libzip.
// Everything lies in a temporary folder of its own, removed at the end (unless --keep).
#include "barepasses.h"
#include "benchkit.h"
#include "largemeet.h"

#include "books/heatchapter.h"
#include "books/orderbook.h"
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::CommandLine line = bench::parseCommandLine(app, QStringLiteral("Times the order book on a large meet."), 7);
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
    };
    const QString markup = work.filePath(QStringLiteral("book.xml"));
    const QString output = work.filePath(QStringLiteral("book.docx.DAT"));
    const QString bareMeet = work.filePath(QStringLiteral("reads.db"));
    const QString bareDocx = work.filePath(QStringLiteral("bare.docx"));
    const QString connection = QStringLiteral("booksbench");
    QList<QByteArray> reads;
    QByteArray documentXml;
    OrderBookNotes notes;
    int chapters = 0;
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
        for (int run = 0; ok && run <= line.runs; ++run) {
            double markupMs = 0;
            if (run == 0) {
                // The warm-up: the reads are traced, and the limit's copy of the meet holds the
                // column the chapters read the advancement texts from.
                bench::ReadTrace trace(db);
                ok = writeBookMarkup(ctx, da, paper.code, markup, &notes, &error);
                reads = trace.statements();
                QFile::remove(bareMeet);
                ok = ok && QFile::copy(meet, bareMeet)
                     && bench::queryOnce(bareMeet, "ALTER TABLE tb_ER ADD COLUMN LQ TEXT(16)", true, &error).has_value();
            } else {
                const std::optional<double> t = bench::timeMs([&] { return writeBookMarkup(ctx, da, paper.code, markup, nullptr, &error); });
                ok = t.has_value();
                markupMs = t.value_or(0);
            }
            const std::optional<double> readsMs = ok ? bench::timeMs([&] { return bench::bareReads(bareMeet, reads, &error); }) : std::nullopt;
            QFile::remove(output);
            const std::optional<double> convertMs = readsMs ? bench::timeMs([&] { return runConverter(markup, templ, output, &error); })
                                                            : std::nullopt;
            if (convertMs && documentXml.isEmpty()) {
                const std::optional<ZipParts> parts = ZipParts::read(output, &error);
                documentXml = parts ? parts->part(QStringLiteral("word/document.xml")) : QByteArray();
                if (documentXml.isEmpty() && error.isEmpty())
                    error = QStringLiteral("the book has no word/document.xml");
            }
            const std::optional<double> zipMs = convertMs && !documentXml.isEmpty()
                                                    ? bench::timeMs([&] { return bench::bareDocxWrite(templ, documentXml, bareDocx, &error); })
                                                    : std::nullopt;
            ok = zipMs.has_value();
            // The first run is not counted: it brings the files into the cache.
            if (ok && run > 0) {
                phases[0].record(markupMs, *readsMs);
                phases[1].record(*convertMs, *zipMs);
            }
        }
        OpenSubEventNames(nullptr, false);
    }
    closeMeetConnection(connection);
    if (!ok)
        return fail(error);

    std::printf("Books, median of %d runs after one warm-up (ms); ratio = median / limit, both measured in the same run\n\n",
                line.runs);
    const QString title = QStringLiteral("large meet: order book of %1 chapters, %2 statements read, markup %3 MB, document.xml %4 MB")
                              .arg(chapters)
                              .arg(reads.size())
                              .arg(double(QFileInfo(markup).size()) / 1e6, 0, 'f', 1)
                              .arg(double(documentXml.size()) / 1e6, 0, 'f', 1);
    std::printf("%s\n", qUtf8Printable(bench::phaseTable(title, phases)));
    if (!notes.isEmpty())
        std::printf("  left out of the book: %s\n", qUtf8Printable(notes.message().replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
    if (*boxes > 0)
        std::printf("(%d boxes answered by their default button)\n", *boxes);
    return 0;
}
