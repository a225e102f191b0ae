// meetbench: the meet session on the sample meet and on the large meet, phase by phase, each
// against its physical limit measured in the same runs on the same files.
//   meetbench [--runs N] [--seed S] [--tiny] [--keep]
// Everything it writes lies in a temporary folder of its own, removed at the end (unless --keep).
#include "benchkit.h"
#include "largemeet.h"
#include "masterdbgenerator.h"

#include "core/aes.h"
#include "core/appcontext.h"
#include "core/failwith.h"
#include "core/fileutil.h"
#include "core/msgbox.h"
#include "core/sealed.h"
#include "meetdb/archives.h"
#include "meetdb/loginlogic.h"
#include "meetdb/meetdb.h"
#include "meetdb/meetdbfiles.h"
#include "meetdb/upgrade.h"
#include "platform/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <tuple>
#include <utility>

namespace {

// The values index the list sessionPhases returns, so both must keep the same order; a phase added
// to only one of them books times under the wrong row.
enum PhaseIndex { OpenPhase, UpgradePhase, ChangePhase, SavePhase, ArchivePhase, MeetListPhase };

// The one change of a run: a remark of the first athlete, as a result-entry window would write.
const QString ChangeSql = QStringLiteral(
    "UPDATE tb_Ath SET Remark = '%1' WHERE athID = (SELECT min(athID) FROM tb_Ath WHERE athID > 0)");

// A program folder with its master and settings.
struct BenchFolder {
    QString root;
    AppContext ctx;
    std::unique_ptr<SettingsStore> settings;
    // Shared by the runs on this folder: each run's MeetDb works on it, and the run reads DbSaved
    // and CurGameName back from it.
    MeetValues values;
};

// Makes the folders, then fills the context, then writes the settings, stopping at the first
// failure with its reason in error. The master itself is not written here; main does that
// afterwards, at ctx.MasterDbFile.
bool benchSetUp(const QString &root, BenchFolder &folder, QString *error)
{
    folder.root = root;
    const QString app = root + QStringLiteral("/app");
    for (const char *sub : {"DAT", "GamesBackUp", "Help", "手工表格、常用文件", "Temp"})
        if (!QDir().mkpath(app + QLatin1Char('/') + QString::fromUtf8(sub)))
            return failWith(error, QStringLiteral("cannot create %1/%2").arg(app, QString::fromUtf8(sub)));
    folder.ctx.setAppPath(app);
    folder.ctx.SoftVer = QStringLiteral(MEET_SOFT_VERSION);
    folder.ctx.CachePath = app + QStringLiteral("/DAT/");
    folder.settings = std::make_unique<SettingsStore>(root + QStringLiteral("/settings.ini"));
    // The setting holds the master's path behind a fixed prefix, sealed as one string. It reads
    // MasterDbFile, so it has to stay below the lines that set up the context.
    if (!folder.settings->SaveAppSetting(QStringLiteral("RegConn"), SealStr(QStringLiteral("<zevinfo>") + folder.ctx.MasterDbFile)))
        return failWith(error, QStringLiteral("cannot write the settings in %1").arg(root));
    return true;
}

// A phase's time and its limit's, or the reason the run stopped.
class BenchRun {
public:
    // Folder and phases are kept by reference and must outlive the run; the times recorded go
    // straight into the caller's list.
    BenchRun(BenchFolder &folder, QList<bench::Phase> &phases, int number, bool counted)
        : m_f(folder), m_phases(phases), m_number(number), m_counted(counted)
    {
    }

    // Plays one session from open to meet list and stops at the first phase that fails. The order
    // matters: upgrade and change need the working copy, the save ends it, and archive and meet
    // list work on the master the save left.
    bool run(QString *error);

private:
    // An empty time means the timed step returned false, so a failed limit stops the run just as a
    // failed phase does. The warm-up run is checked the same way but records nothing.
    bool note(PhaseIndex phase, const std::optional<double> &ms, const std::optional<double> &limitMs, QString *error,
              const QString &what)
    {
        if (!ms || !limitMs)
            return failWith(error, QStringLiteral("%1 failed: %2").arg(what, m_why));
        if (m_counted)
            m_phases[phase].record(*ms, *limitMs);
        return true;
    }
    // Times one durable copy of the master as it is at this moment, the yardstick for open and
    // archive. The copy is deleted after the clock has stopped, so the removal is not part of the
    // limit.
    std::optional<double> limitCopy()
    {
        const QString copy = m_f.ctx.TempPath + QStringLiteral("/limit.copy");
        const auto ms = bench::timeMs([&] { return bench::durableCopy(m_f.ctx.MasterDbFile, copy, &m_why); });
        QFile::remove(copy);
        return ms;
    }

    BenchFolder &m_f;
    QList<bench::Phase> &m_phases;
    int m_number;
    bool m_counted;
    // The reason left by the last timed step that wrote one; note() puts it into the message when
    // a time is missing.
    QString m_why;
};

bool BenchRun::run(QString *error)
{
    MeetDb db(m_f.ctx, *m_f.settings, m_f.values);
    const auto open = bench::timeMs([&] { return db.ABC(QString()); });
    if (!note(OpenPhase, open, limitCopy(), error, QStringLiteral("open")))
        return false;
    // Taken after the open; the limits of upgrade, change and save run on this same file, so that
    // both sides of each ratio see the same data.
    const QString work = db.workCopyPath();

    UpgradeOptions upgrade;
    upgrade.SoftVer = m_f.ctx.SoftVer;
    upgrade.AppPath = m_f.ctx.AppPath;
    const auto upgraded = bench::timeMs([&] {
        const UpgradeOutcome outcome = LiveUpDateDB(db.data(), upgrade);
        m_why = outcome.error;
        return !outcome.damagedDb && !outcome.failed;
    });
    // The limit of an upgrade with nothing left to do: reading the stored version once from the
    // working copy.
    const auto oneQuery = bench::timeMs([&] {
        return bench::queryOnce(work, "SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'", false, &m_why).has_value();
    });
    if (!note(UpgradePhase, upgraded, oneQuery, error, QStringLiteral("upgrade")))
        return false;

    // Session and plain connection write different texts with the run's number in them, so that
    // each statement really changes the value. In run 3 the session writes 会话3 and the plain
    // connection then writes 直接3 to the same athlete.
    const auto changed = bench::timeMs([&] {
        const bool done = db.RunSql(ChangeSql.arg(QStringLiteral("会话%1").arg(m_number)));
        m_why = db.data().lastError().text();
        return done;
    });
    const auto plainChange = bench::timeStatementMs(work, ChangeSql.arg(QStringLiteral("直接%1").arg(m_number)).toUtf8(), &m_why);
    if (!note(ChangePhase, changed, plainChange, error, QStringLiteral("change")))
        return false;

    // The save's limit on the working copy before the save removes it: the compaction and one
    // durable copy of its result.
    const QString compacted = m_f.ctx.TempPath + QStringLiteral("/limit.vacuum");
    const QString copied = m_f.ctx.TempPath + QStringLiteral("/limit.vacuum.copy");
    const auto saveLimit = bench::timeMs([&] {
        return bench::vacuumInto(work, compacted, &m_why) && bench::durableCopy(compacted, copied, &m_why);
    });
    // Both names are used again by the next run, and VACUUM INTO refuses a target that already
    // holds data.
    QFile::remove(compacted);
    QFile::remove(copied);
    // ClassTerminate's outcome is read from DbSaved in the values shared with db. The reason is
    // set before the outcome is known and matters only if the flag is false.
    const auto saved = bench::timeMs([&] {
        db.ClassTerminate();
        m_why = QStringLiteral("the master was not replaced");
        return m_f.values.DbSaved;
    });
    if (!note(SavePhase, saved, saveLimit, error, QStringLiteral("save")))
        return false;

    // An empty return from BackUpGameDB counts as failure, with the reason taken from the report.
    // This must follow the save, so that the archive and its limit copy work on the same saved
    // master.
    const auto archived = bench::timeMs([&] {
        BackUpReport report;
        const bool done = !BackUpGameDB(m_f.ctx, m_f.values.CurGameName, ArchiveLimit, &report).isEmpty();
        m_why = report.error;
        return done;
    });
    if (!note(ArchivePhase, archived, limitCopy(), error, QStringLiteral("archive")))
        return false;

    // Building the MeetChoice is timed too. The phase passes only if the list was read, a current
    // meet was found and the master shows no trouble; a trouble is turned into text for the error
    // message.
    const auto listed = bench::timeMs([&] {
        MeetChoice choice(m_f.ctx, programGameNameReader(m_f.ctx));
        QList<MeetItem> meets;
        const bool done = choice.listMeets(&meets, &m_why) && !choice.currentMeet().isEmpty();
        if (done && choice.masterTrouble().kind != MeetFileTrouble::None)
            m_why = meetFileTroubleText(choice.masterTrouble());
        return done && choice.masterTrouble().kind == MeetFileTrouble::None;
    });
    const auto checked = bench::timeMs([&] { return bench::plainQuickCheck(m_f.ctx.MasterDbFile, &m_why); });
    return note(MeetListPhase, listed, checked, error, QStringLiteral("meet list"));
}

// One row for each PhaseIndex value, in that order, with empty lists at the end for the times. A
// target is the highest ratio wanted: with 3.0 for the open, a durable copy of 40 ms allows 120
// ms.
QList<bench::Phase> sessionPhases(bool withTargets)
{
    auto target = [withTargets](double ratio) { return withTargets ? std::optional<double>(ratio) : std::nullopt; };
    return {
        {QStringLiteral("open (working copy)"), QStringLiteral("durable copy of the master"), target(3.0), {}, {}},
        {QStringLiteral("upgrade at every open"), QStringLiteral("one connection, one query"), std::nullopt, {}, {}},
        {QStringLiteral("one change"), QStringLiteral("the statement on a plain connection"), std::nullopt, {}, {}},
        {QStringLiteral("save (all stages)"), QStringLiteral("VACUUM INTO + durable copy"), target(2.5), {}, {}},
        {QStringLiteral("archive"), QStringLiteral("durable copy of the master"), std::nullopt, {}, {}},
        {QStringLiteral("login's meet list"), QStringLiteral("plain quick_check of the master"), target(2.0), {}, {}},
    };
}

// Describes the master as it stands when called, which in benchMeet is after the last save. A
// count that fails shows as "?" and does not stop the bench; the size is in units of 1048576
// bytes, so 5242880 bytes read as 5.00 MB.
QString meetSummary(const BenchFolder &folder, const QString &label)
{
    const QString master = folder.ctx.MasterDbFile;
    QStringList counts;
    for (const auto &[what, sql] : {std::pair{"groups", "SELECT count(*) FROM tb_Group WHERE gID > 0"},
                                    std::pair{"teams", "SELECT count(*) FROM tb_Team"},
                                    std::pair{"athletes", "SELECT count(*) FROM tb_Ath WHERE athID > 0"},
                                    std::pair{"entries", "SELECT count(*) FROM tb_Sign"},
                                    std::pair{"group events", "SELECT count(*) FROM tb_Event WHERE sel = 1"},
                                    std::pair{"rounds", "SELECT count(*) FROM tb_ER"},
                                    std::pair{"results", "SELECT count(*) FROM tb_Result"}}) {
        QString why;
        const std::optional<QString> n = bench::queryOnce(master, sql, false, &why);
        counts << QStringLiteral("%1 %2").arg(n ? *n : QStringLiteral("?"), QLatin1String(what));
    }
    return QStringLiteral("%1 %2: %3 MB, %4")
        .arg(label, GetGameName(aES(), master))
        .arg(double(QFileInfo(master).size()) / 1048576.0, 0, 'f', 2)
        .arg(counts.join(QStringLiteral(", ")));
}

// The runs build on each other: each one opens the master the run before it saved. On a failure
// the table is left unset and the reason is in error.
bool benchMeet(BenchFolder &folder, const QString &label, int runs, bool withTargets, QString *table, QString *error)
{
    QList<bench::Phase> phases = sessionPhases(withTargets);
    // The first run is not counted: it brings the meet to the program's level and the files into
    // the cache, as the first open of a day does.
    for (int i = 0; i <= runs; ++i) {
        // With runs = 7, eight sessions are played, numbered 0 to 7, and seven are recorded.
        BenchRun run(folder, phases, i, i > 0);
        if (!run.run(error))
            return false;
    }
    *table = bench::phaseTable(meetSummary(folder, label), phases);
    return true;
}

} // namespace

// Writes both meets before timing either, then prints one table for each. Tables go to standard
// output and messages to the error output, so the results can be redirected alone; a failure ends
// with exit code 1.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::CommandLine line =
        bench::parseCommandLine(app, QStringLiteral("Times the meet session on the sample meet and on a large meet."), 7);
    const int runs = line.runs;

    // No screen: a box the program would show is written out and answered with its default.
    setMsgBoxPresenter([](const QString &prompt, long, const QString &title) {
        std::fprintf(stderr, "meetbench: box %s: %s\n", qUtf8Printable(title), qUtf8Printable(prompt));
        return int(MsgOK);
    });

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/meetbench-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "meetbench: no temporary folder: %s\n", qUtf8Printable(work.errorString()));
        return 1;
    }
    // --keep: the meets stay for a look at them; the folder is named on the error output.
    work.setAutoRemove(!line.keep);
    const aES aes;
    QString error;
    // Declared after work, so both folders' settings stores are destroyed before the temporary
    // folder is removed.
    BenchFolder sample;
    BenchFolder large;
    masterdb::BuildOptions sampleOptions;
    sampleOptions.dataDir = largemeet::defaultDataDir();
    sampleOptions.softVersion = QStringLiteral(MEET_SOFT_VERSION);
    largemeet::Options largeOptions;
    largeOptions.dataDir = sampleOptions.dataDir;
    largeOptions.softVersion = sampleOptions.softVersion;
    largeOptions.seed = line.seed;
    largeOptions.sizes = line.tiny ? largemeet::Sizes::tiny() : largemeet::Sizes::full();
    // The chain stops at the first failure and leaves its reason in error. The set-ups come first
    // because the master writers need the folders and paths they prepare.
    const auto built = bench::timeMs([&] {
        return benchSetUp(work.filePath(QStringLiteral("sample")), sample, &error)
               && benchSetUp(work.filePath(QStringLiteral("large")), large, &error)
               && masterdb::writeMasterFile(aes, sample.ctx.MasterDbFile, sampleOptions, &error)
               && largemeet::writeLargeMeetMaster(aes, large.ctx.MasterDbFile, largeOptions, &error);
    });
    if (!built) {
        std::fprintf(stderr, "meetbench: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::fprintf(stderr, "meetbench: meets written in %.1f s under %s\n", *built / 1000, qUtf8Printable(work.path()));

    std::printf("Meet session, median of %d runs after one warm-up (ms); ratio = median / limit, "
                "both measured in the same runs on the same files\n\n", runs);
    // Pointers, because a BenchFolder owns its settings through a unique_ptr and cannot be copied
    // into the list. Only the large meet is held to targets.
    for (const auto &[folder, label, targets] : {std::tuple{&sample, QStringLiteral("sample meet"), false},
                                                 std::tuple{&large, QStringLiteral("large meet"), true}}) {
        QString table;
        if (!benchMeet(*folder, label, runs, targets, &table, &error)) {
            std::fprintf(stderr, "meetbench: %s: %s\n", qUtf8Printable(label), qUtf8Printable(error));
            return 1;
        }
        std::printf("%s\n", qUtf8Printable(table));
        // Shows the sample's table at once, before the longer work on the large meet.
        std::fflush(stdout);
    }
    return 0;
}
