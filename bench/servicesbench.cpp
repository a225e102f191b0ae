// servicesbench: the online services' work on the large meet, phase by phase, each against the
// same rows read or written by a bare pass on the same file in the same runs.
//   servicesbench [--runs N] [--seed S] [--tiny] [--keep]
// Phases:
//   entry files imported: an entry file of the sign-up site per unit of every main group (its
//   officials, its athletes of every group of the family with their births, numbers and entries,
//   relays with their team letters and mixed events marked, less what would break the meet's
//   limits; written once and not timed), every one imported by LoadSignXml in one transaction,
//   each file a batch of its own, into a fresh copy of the meet (which has results: each file
//   asks before it deletes a unit's, and is answered Yes); against the reader alone over
//   the same files plus, in one transaction on another copy, one bare DELETE of each unit's old
//   athletes (their entries and results go with them by the meet's keys) and one bare INSERT pass
//   of the same athletes, team-entry athletes and entries.
//   basic-data upload texts: the rows of every step of the upload to the publishing service
//   (tables, events, rounds, units, athletes, heats, the meet's results with the status
//   positions of rows without result, certificate designs) built as the service takes them;
//   against the same queries read field by field by one bare pass on the same connection.
//   confirmation forms: the entry confirmation forms of every team of the large meet read and
//   written as markup (not converted) into a file; against the same three statements (teams,
//   events, athletes) stepped through bare on the same file.
//   the data server: 64 paired test terminals on 127.0.0.1 each asking AUT 20 times, one
//   request after the other, all terminals at once; against the same frames answered with a
//   fixed frame by a bare loopback echo that checks nothing.
//   the terminals' results: 64 paired test terminals each sending, 10 times over, AUT, the results
//   of one heat of its own (8 rows, UCJ) and a query of that heat's rows (GRS), all terminals at
//   once, stored on the meet; against the same frames through the bare echo plus the same rows
//   written by bare SQL on a copy, one transaction per heat. Each run writes results of its own.
// Every run works on a fresh copy of the meet. Everything lies in a temporary folder of its own,
// removed at the end (unless --keep).
#include "barepasses.h"
#include "benchkit.h"
#include "largemeet.h"
#include "lanserverphase.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/preparedrows.h"
#include "documents/markupwriter.h"
#include "entries/signgrid.h"
#include "meetdb/connection.h"
#include "services/basicupload.h"
#include "services/signupexports.h"
#include "services/signxmlimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

using bench::ReturnedBooks;

// One athlete as its unit's entry file lists it.
struct FileAthlete {
    QString name;  // without its mark
    QString mark;  // "T", "S" or ""
    QString birth;
    QString aNo;
    QStringList events; // as the file writes them ("4×100米 B队", "4×400米(混)")
    QList<QString> eventNames; // the family's name of each, for leaving one out
};

struct FileBlock {
    QString group;
    QString sexWord; // "男子" or "女子"
    QList<FileAthlete> athletes;
};

struct UnitFile {
    QString officials; // the attributes of t
    QList<FileBlock> blocks;
};

QString xmlText(const QString &text)
{
    return QString(text).toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;"));
}

QByteArray renderUnitFile(const UnitFile &unit)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<r>") + unit.officials;
    for (const FileBlock &b : unit.blocks) {
        xml += QStringLiteral("<g v='%1'><s v='%2'>").arg(xmlText(b.group), b.sexWord);
        for (const FileAthlete &a : b.athletes) {
            xml += QStringLiteral("<a v='%1'").arg(xmlText(a.name));
            if (!a.mark.isEmpty())
                xml += QStringLiteral(" TS='%1'").arg(a.mark);
            xml += QStringLiteral(" xh='%1' b='%2'>").arg(xmlText(a.aNo), xmlText(a.birth));
            for (const QString &e : a.events)
                xml += QStringLiteral("<e>%1</e>").arg(xmlText(e));
            xml += QStringLiteral("</a>");
        }
        xml += QStringLiteral("</s></g>");
    }
    return (xml + QStringLiteral("</r>")).toUtf8();
}

// The rows the import writes for a plan, as the bare pass inserts them: each athlete, each
// team-entry athlete once per group, sex and team letter, each entry once.
void addPlanRows(const SignBookPlan &plan, const SignBookFamily &family, int number, ReturnedBooks &books)
{
    QHash<QString, int> teams;
    QSet<QString> entered;
    for (const SignBookEntrant &e : plan.entrants) {
        const qint64 tID = qint64(e.gID) * 1000 + number;
        int index = -1;
        for (int k = 0; k < e.events.size(); ++k) {
            const SignGridEvent &ev = family.source.events.at(e.events.at(k));
            if (e.teamRow) {
                const QString key = QStringLiteral("%1|%2|%3").arg(e.gID).arg(e.sex, e.teamLetter(k, ev));
                if (!teams.contains(key)) {
                    teams.insert(key, int(books.athletes.size()));
                    books.athletes.append({tID, QString(), e.sex, QString(), QString()});
                }
                index = teams.value(key);
            } else if (index < 0) {
                index = int(books.athletes.size());
                books.athletes.append({tID, e.name, e.sex, e.birth, e.aNo});
            }
            if (!entered.contains(QStringLiteral("%1|%2|%3").arg(index).arg(ev.gID).arg(ev.eventID))) {
                entered.insert(QStringLiteral("%1|%2|%3").arg(index).arg(ev.gID).arg(ev.eventID));
                books.entries.append({index, ev.gID, ev.eventID});
            }
        }
        if (!e.teamRow && index < 0)
            books.athletes.append({tID, e.name, e.sex, e.birth, e.aNo});
    }
}

// Writes an entry file per unit of every main group into folder, from the meet's own officials,
// athletes and entries, less what the import's limit check refuses (breach by breach, as a unit
// the site holds to the same limits could have sent it).
bool writeEntryFiles(const QString &path, const QString &folder, ReturnedBooks &books, QList<SignXmlRow> &rows, QString *error)
{
    const QString connection = QStringLiteral("servicesbench-files");
    bool ok = true;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return false;
        DataAccess da(db);
        QSqlError why;
        const auto mains = queryRows(da, QStringLiteral("SELECT gID, gName FROM tb_Group WHERE gID > 0 AND gID = GgID ORDER BY gID"), {}, &why);
        const auto teams = queryRows(da, QStringLiteral("SELECT gID, tID, tName, IFNULL(TZ, ''), IFNULL(Leader, ''), IFNULL(coacher, '') "
                                                        "FROM tb_Team WHERE gID > 0 ORDER BY tID"),
                                     {}, &why);
        const auto athletes = queryRows(da, QStringLiteral("SELECT athID, tID, IFNULL(name, ''), IFNULL(sex, ''), IFNULL(birth, ''), "
                                                           "IFNULL(aNo, '') FROM tb_Ath WHERE athID > 0 ORDER BY athID"),
                                        {}, &why);
        const auto entries = queryRows(da, QStringLiteral("SELECT athID, gID, eventID, IFNULL(eTeam, '') FROM tb_Sign WHERE athID > 0 "
                                                          "ORDER BY athID, gID, eventID"),
                                       {}, &why);
        if (!mains || !teams || !athletes || !entries)
            return failWith(error, why.text());
        QHash<qint64, QList<QVariantList>> athletesOf; // by tID
        for (const QVariantList &a : *athletes)
            athletesOf[a.at(1).toLongLong()].append(a);
        QHash<qint64, QList<QVariantList>> entriesOf; // by athID
        for (const QVariantList &e : *entries)
            entriesOf[e.at(0).toLongLong()].append(e);
        for (const QVariantList &main : *mains) {
            const int GgID = main.at(0).toInt();
            const auto family = readSignBookFamily(da, GgID, error);
            if (!family) {
                ok = false;
                break;
            }
            QHash<QString, const SignGridEvent *> eventOf; // "gID|eventID"
            for (const SignGridEvent &ev : family->source.events)
                eventOf.insert(QStringLiteral("%1|%2").arg(ev.gID).arg(ev.eventID), &ev);
            for (const QVariantList &t : *teams) {
                if (t.at(0).toInt() != GgID)
                    continue;
                const int number = int(t.at(1).toLongLong() % 1000);
                UnitFile unit;
                unit.officials = QStringLiteral("<t 团长='%1' 领队='%2' 教练='%3'/>")
                                     .arg(xmlText(QString(t.at(3).toString()).replace(QStringLiteral("、"), QStringLiteral(" "))),
                                          xmlText(QString(t.at(4).toString()).replace(QStringLiteral("、"), QStringLiteral(" "))),
                                          xmlText(QString(t.at(5).toString()).replace(QStringLiteral("、"), QStringLiteral(" "))));
                for (const GroupLimitRecord &g : family->source.limits.records) {
                    for (const QString &sex : {QStringLiteral("男"), QStringLiteral("女")}) {
                        FileBlock block{g.gName, sex + QStringLiteral("子"), {}};
                        for (const QVariantList &a : athletesOf.value(qint64(g.gID) * 1000 + number)) {
                            if (a.at(3).toString() != sex)
                                continue;
                            const QString stored = a.at(2).toString();
                            FileAthlete athlete{nameWithoutMarks(stored),
                                                stored.endsWith(TestEntrantMark)       ? QStringLiteral("T")
                                                : stored.endsWith(SpecialRecruitMark) ? QStringLiteral("S")
                                                                                        : QString(),
                                                a.at(4).toString(), a.at(5).toString(), {}, {}};
                            for (const QVariantList &e : entriesOf.value(a.at(0).toLongLong())) {
                                const SignGridEvent *ev = eventOf.value(QStringLiteral("%1|%2").arg(e.at(1).toInt()).arg(e.at(2).toInt()));
                                if (!ev)
                                    continue;
                                QString text = ev->event;
                                if (ev->sex.startsWith(QStringLiteral("混")))
                                    text += QStringLiteral("(混)");
                                if (!e.at(3).toString().isEmpty())
                                    text += QLatin1Char(' ') + e.at(3).toString();
                                athlete.events << text;
                                athlete.eventNames << ev->event;
                            }
                            block.athletes.append(athlete);
                        }
                        if (!block.athletes.isEmpty())
                            unit.blocks.append(block);
                    }
                }
                // Leave out, breach by breach, what the limits refuse.
                std::optional<SignBookPlan> plan;
                for (;;) {
                    QString refused;
                    const auto file = readSignXml(renderUnitFile(unit), SignXmlCaps{}, &refused);
                    SignXmlRefusal refusal;
                    plan = file ? planSignXml(*file, *family, &refusal) : std::nullopt;
                    if (!plan) {
                        ok = failWith(error, t.at(2).toString() + QStringLiteral(": ") + (file ? refusal.why : refused));
                        break;
                    }
                    const auto breach = checkSignBookLimits(*plan, *family);
                    if (!breach)
                        break;
                    int row = breach->row;
                    for (FileBlock &b : unit.blocks) {
                        if (row > b.athletes.size()) {
                            row -= int(b.athletes.size());
                            continue;
                        }
                        FileAthlete &a = b.athletes[row - 1];
                        const qsizetype k = breach->event.isEmpty() ? -1 : a.eventNames.indexOf(breach->event);
                        if (k >= 0) {
                            a.events.removeAt(k);
                            a.eventNames.removeAt(k);
                        } else {
                            b.athletes.removeAt(row - 1);
                        }
                        break;
                    }
                }
                if (!ok)
                    break;
                const QString file = folder + QStringLiteral("/%1_%2.xml").arg(main.at(1).toString(), t.at(2).toString());
                QFile out(file);
                if (!out.open(QIODevice::WriteOnly) || out.write(renderUnitFile(unit)) < 0 || !out.flush()) {
                    ok = failWith(error, QStringLiteral("cannot write %1").arg(file));
                    break;
                }
                books.files.append(file);
                addPlanRows(*plan, *family, number, books);
                rows.append(SignXmlRow{main.at(1).toString() + QStringLiteral("＿") + t.at(2).toString(), QString(),
                                       QStringLiteral("25-05-01 10:20:30")});
            }
            if (!ok)
                break;
        }
    }
    closeMeetConnection(connection);
    return ok;
}

bool readEntryFile(const QString &file, QString *error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return failWith(error, QStringLiteral("cannot read %1").arg(file));
    return readSignXml(in.readAll(), SignXmlCaps{}, error).has_value();
}

// Every entry file imported into the meet at path in one transaction, each file a batch of its
// own. Its milliseconds; *imported counts the files imported.
std::optional<double> importEntryFiles(const QString &path, const ReturnedBooks &books, const QList<SignXmlRow> &rows, int run,
                                       int *imported, QString *error)
{
    const QString connection = QStringLiteral("servicesbench-import-%1").arg(run);
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        AppContext ctx;
        ctx.NextTmpAthID = -1;
        *imported = 0;
        // The meet has results: each unit's table asks before it deletes them, and the operator
        // agrees (every other box keeps its default).
        const bench::AgreeToQuestions agree;
        ms = bench::timeMs([&] {
            SignXmlRun importRun;
            SqlBatch batch(da);
            for (qsizetype i = 0; i < books.files.size(); ++i) {
                QFile in(books.files.at(i));
                if (!in.open(QIODevice::ReadOnly))
                    return failWith(error, QStringLiteral("cannot read %1").arg(books.files.at(i)));
                const SignXmlOutcome outcome = LoadSignXml(da, ctx, in.readAll(), rows.at(i), SignXmlCaps{}, &importRun);
                if (outcome.state != SignXmlImported)
                    return failWith(error, outcome.why);
                ++*imported;
            }
            return batch.finish() || failWith(error, batch.error().text());
        });
    }
    closeMeetConnection(connection);
    return ms;
}

// The upload texts of every step against one bare pass over the same queries, on one connection
// to the meet at path. The characters built go to *chars.
std::optional<std::pair<double, double>> timeUploadTexts(const QString &path, int run, qint64 *chars, QString *error)
{
    const QString connection = QStringLiteral("servicesbench-upload-%1").arg(run);
    std::optional<std::pair<double, double>> times;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        AppContext ctx;
        ctx.CurGameName = QStringLiteral("servicesbench");
        ctx.AthNoDigits = 4;
        qint64 fields = 0;
        const auto bare = bench::timeMs([&] {
            for (const BasicUploadStep &step : basicUploadSteps()) {
                if (step.sql.isEmpty())
                    continue;
                QSqlQuery q(db);
                q.setForwardOnly(true);
                if (!q.exec(step.sql))
                    return failWith(error, q.lastError().text());
                const int count = int(step.quoted.size());
                while (q.next())
                    for (int i = 0; i < count; ++i)
                        fields += q.value(i).isNull() ? 0 : 1;
            }
            return true;
        });
        *chars = 0;
        const auto built = bare ? bench::timeMs([&] {
            for (int step = 0; step < kBasicUploadSteps; ++step) {
                const std::optional<QString> text = RsToUpString(ctx, da, step, error);
                if (!text)
                    return false;
                *chars += text->size();
            }
            return true;
        })
                                : std::nullopt;
        if (bare && built && fields > 0)
            times = std::make_pair(*built, *bare);
    }
    closeMeetConnection(connection);
    return times;
}

// The three reads of the confirmation forms, as the writer asks them.
const QList<QByteArray> kConfirmFormReads = {
    "SELECT T.gID, T.tID % 1000 AS mtID, T.tName, T.leader, T.coacher, G.gName FROM tb_Group AS G INNER JOIN tb_Team AS T "
    "ON G.gID = T.gID WHERE G.gID = G.GgID ORDER BY T.tID",
    "SELECT S.athID, ev.event FROM tb_evID AS ev INNER JOIN (tb_JBevent AS E INNER JOIN tb_Sign AS S ON E.eventID = S.eventID) "
    "ON ev.evID = E.evID ORDER BY S.athID, ev.evID",
    "SELECT G.GgID, A.tID % 1000 AS mtID, A.athID, A.name, A.sex, G.gName, A.pt, A.p, A.s, A.aNo, A.ATeacher FROM tb_Group AS G "
    "INNER JOIN (tb_Team AS T INNER JOIN tb_Ath AS A ON T.tID = A.tID) ON G.gID = T.gID ORDER BY A.tID, A.sex, A.athID",
};

// Every team's confirmation form of the meet at path written as markup into target. Its
// milliseconds; *chapters counts the teams written.
std::optional<double> writeConfirmFormsOf(const QString &path, const QString &target, int run, int *chapters, QString *error)
{
    const QString connection = QStringLiteral("servicesbench-forms-%1").arg(run);
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        ms = bench::timeMs([&] {
            const auto forms = readConfirmForms(da, std::nullopt, error);
            if (!forms)
                return false;
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly))
                return failWith(error, QStringLiteral("cannot write %1").arg(target));
            MarkupWriter out(file);
            writeConfirmForms(out, QStringLiteral("servicesbench"), *forms);
            *chapters = int(std::count_if(forms->teams.cbegin(), forms->teams.cend(),
                                          [&](const ConfirmTeam &t) { return !forms->athletesOf(t).isEmpty(); }));
            return out.finish(error);
        });
    }
    closeMeetConnection(connection);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::CommandLine line = bench::parseCommandLine(app, QStringLiteral("Times the online services' work on a large meet."), 7);
    const int runs = line.runs;
    const std::shared_ptr<int> boxes = bench::answerBoxesByDefault(QStringLiteral("servicesbench"));
    const std::unique_ptr<QTemporaryDir> folder = bench::benchFolder(QStringLiteral("servicesbench"), line.keep);
    if (!folder)
        return 1;
    QTemporaryDir &work = *folder;
    const QString meet = work.filePath(QStringLiteral("large.db"));
    QString error;
    const auto built = bench::timeMs([&] {
        return largemeet::buildLargeMeetDatabase(meet, QStringLiteral("servicesbench"), largemeet::benchOptions(line.seed, line.tiny),
                                                 &error);
    });
    if (!built) {
        std::fprintf(stderr, "servicesbench: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::fprintf(stderr, "servicesbench: meet written in %.1f s under %s\n", *built / 1000, qUtf8Printable(work.path()));

    QList<bench::Phase> phases = {
        {QStringLiteral("entry files imported"),
         QStringLiteral("the reader alone over the same files, the units' old rows deleted and the same rows inserted bare"), 2.5, {}, {}},
    };
    const QString files = work.filePath(QStringLiteral("entryfiles"));
    ReturnedBooks entryFiles;
    QList<SignXmlRow> rows;
    if (!QDir().mkpath(files) || !writeEntryFiles(meet, files, entryFiles, rows, &error)) {
        std::fprintf(stderr, "servicesbench: %s\n", qUtf8Printable(error));
        return 1;
    }
    const QString copy = work.filePath(QStringLiteral("run.db"));
    const QString bareCopy = work.filePath(QStringLiteral("bare.db"));
    int imported = 0;
    // The first run is not counted: it brings the files into the cache.
    for (int i = 0; i <= runs; ++i) {
        QFile::remove(copy);
        QFile::remove(bareCopy);
        if (!QFile::copy(meet, copy) || !QFile::copy(meet, bareCopy)) {
            std::fprintf(stderr, "servicesbench: cannot copy %s\n", qUtf8Printable(meet));
            return 1;
        }
        const auto limit = bench::plainImport(bareCopy, entryFiles, readEntryFile, &error);
        const auto ms = limit ? importEntryFiles(copy, entryFiles, rows, i, &imported, &error) : std::nullopt;
        if (!ms) {
            std::fprintf(stderr, "servicesbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        if (i > 0)
            phases[0].record(*ms, *limit);
    }
    std::printf("Online services, median of %d runs after one warm-up (ms); ratio = median / limit, both measured in the same "
                "runs on the same file\n\n",
                runs);
    std::printf("%s\n", qUtf8Printable(bench::phaseTable(QStringLiteral("large meet: %1 entry files").arg(entryFiles.files.size()), phases)));
    std::printf("entry files: %lld files (%d imported), %lld athlete rows, %lld entries\n", qint64(entryFiles.files.size()), imported,
                qint64(entryFiles.athletes.size()), qint64(entryFiles.entries.size()));

    bench::Phase upload{QStringLiteral("basic-data upload texts, every step"), QStringLiteral("one bare pass over the same queries"), 3.0,
                         {}, {}};
    qint64 uploadChars = 0;
    for (int i = 0; i <= runs; ++i) {
        const auto times = timeUploadTexts(meet, i, &uploadChars, &error);
        if (!times) {
            std::fprintf(stderr, "servicesbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        if (i > 0)
            upload.record(times->first, times->second);
    }
    const auto resultCount = bench::queryOnce(meet, "SELECT COUNT(*) FROM tb_Result", false, &error);
    std::printf("\n%s", qUtf8Printable(bench::phaseTable(QStringLiteral("large meet: %1 results").arg(resultCount.value_or(QStringLiteral("?"))),
                                                          {upload})));
    std::printf("upload texts: %lld characters\n", uploadChars);

    bench::Phase forms{QStringLiteral("confirmation forms of all teams (markup)"),
                       QStringLiteral("the same teams, events and athletes read bare"), 3.0};
    int chapters = 0;
    const QString formsFile = work.filePath(QStringLiteral("forms.xml"));
    for (int i = 0; i <= runs; ++i) {
        const auto ms = writeConfirmFormsOf(meet, formsFile, i, &chapters, &error);
        const auto limit = ms ? bench::timeMs([&] { return bench::bareReads(meet, kConfirmFormReads, &error); }) : std::nullopt;
        if (!limit) {
            std::fprintf(stderr, "servicesbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        if (i > 0)
            forms.record(*ms, *limit);
    }
    std::printf("\n%s", qUtf8Printable(bench::phaseTable(QStringLiteral("large meet: %1 teams with athletes").arg(chapters), {forms})));

    bench::Phase lan{QStringLiteral("data server: 64 terminals' AUT"), QStringLiteral("bare loopback echo"), 3.0};
    if (!bench::measureLanServer(lan, runs, 64, line.tiny ? 2 : 20, &error)) {
        std::fprintf(stderr, "servicesbench: %s\n", qUtf8Printable(error));
        return 1;
    }
    bench::Phase results{QStringLiteral("terminals' results: 64 terminals' UCJ of 8 rows, AUT and GRS between"),
                         QStringLiteral("bare loopback echo plus the rows written by bare SQL"), 3.0};
    double rowsPerSecond = 0;
    const QString terminalsMeet = work.filePath(QStringLiteral("terminals.db"));
    if (!QFile::copy(meet, terminalsMeet)
        || !bench::measureTerminalResults(results, terminalsMeet, runs, 64, line.tiny ? 1 : 10, &rowsPerSecond, &error)) {
        std::fprintf(stderr, "servicesbench: %s\n", qUtf8Printable(error.isEmpty() ? QStringLiteral("cannot copy the meet") : error));
        return 1;
    }
    std::printf("\n%s", qUtf8Printable(bench::phaseTable(QStringLiteral("data server on 127.0.0.1"), {lan, results})));
    std::printf("terminals' results: %.0f rows stored per second\n", rowsPerSecond);
    if (*boxes > 0)
        std::printf("(%d boxes answered by their default button)\n", *boxes);
    return 0;
}
