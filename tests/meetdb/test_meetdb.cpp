/*
 * Drives whole MeetDb sessions against a temporary program folder: ABC opens the master on a
 * working copy, RunSql changes that copy, and ClassTerminate saves it back as a new master. The
 * tests share one fixture whose clock, random source, settings and meet values feed each session,
 * so a later session in a test carries on from what the earlier one left on disk. Hooks fail or
 * crash the save at a numbered stage; the next start then has to bring the committed change into
 * the master. The remaining tests cover resuming, locked or damaged copies, and links in place of
 * files.
 */
#include "meetdb/meetdb.h"

#include "meetdb/interruptedsave.h"
#include "support/resourcelimits.h"

#include "core/appcontext.h"
#include "core/sealed.h"
#include "meetdb/archives.h"
#include "support/meetdbtestfiles.h"
#include "platform/settingsstore.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace meetdbtest;

namespace {

const QString FirstPassword = QStringLiteral("Seed§Pass1234");
const QString MeetName = QStringLiteral("第五届区中小学生田径运动会");

// A program folder with a master, the settings that name it, and sessions on it whose clock
// moves a minute per reading. The clock starts a day ahead of the real one; a test may date the
// master later still, as a machine whose clock ran ahead would have.
class MeetSessionTest : public testing::Test {
protected:
    // The master is dated after it is written, since writing it would set the time again. The
    // ASSERT macros stop a test whose folder could not be prepared before its body runs.
    void SetUp() override
    {
        m_ctx = m_app.context();
        m_settings = std::make_unique<SettingsStore>(m_settingsDir.filePath(QStringLiteral("settings.ini")));
        // The setting holds the master's path behind a marker prefix, and the whole text is
        // sealed, so a plain path would not match what these sessions are given.
        ASSERT_TRUE(m_settings->SaveAppSetting(QStringLiteral("RegConn"),
                                               SealStr(QStringLiteral("<zevinfo>") + m_ctx.MasterDbFile)));
        makeMaster(m_ctx.MasterDbFile, FirstPassword, QStringLiteral("older"), MeetName, QStringLiteral("QXYD"));
        // One hour before the test clock, which is still about 23 hours ahead of real time. The
        // first reading of a session is therefore 61 minutes later than the master.
        ASSERT_TRUE(SetFileDate(m_ctx.MasterDbFile, m_clock.addSecs(-3600)));
    }

    // Sessions share the fixture's clock and random source, so time keeps moving forward from one
    // session to the next within a test. The lambda and the pointer refer to the fixture, so a
    // session must not outlive it. Nothing is opened here; the caller still has to call ABC.
    std::unique_ptr<MeetDb> session(SaveStageHook hook = {})
    {
        auto db = std::make_unique<MeetDb>(m_ctx, *m_settings, m_values);
        db->setClock([this] { return m_clock = m_clock.addSecs(60); });
        db->setRandom(&m_random);
        db->setStageHook(std::move(hook));
        return db;
    }

    // One committed change: a settings row written through the session.
    static void change(MeetDb &db, const QString &value)
    {
        // ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper,
        // not the test that called it. The type 'test' is what masterChanges filters on, so the
        // meet's own settings rows stay out of the comparison.
        ASSERT_TRUE(db.RunSql(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('test', 'change', :v)"),
                              {}, {}, {{QStringLiteral("v"), value}}));
    }
    // A session that makes one change (none for an empty text) and dies without ClassTerminate;
    // gives its working copy.
    QString crashedSession(const QString &value)
    {
        // Destroying the session on return stands for the crash: the marker and the working copy
        // stay on disk and the master is not written. The checks are EXPECT because a function
        // returning a value cannot use ASSERT. The path is read before the session goes.
        auto db = session();
        EXPECT_TRUE(db->ABC(QString()));
        if (!value.isEmpty())
            change(*db, value);
        return db->workCopyPath();
    }
    QStringList masterChanges() const
    {
        // Sorted by value, not by time of insertion, so expected lists must be written in text
        // order. A change applied twice would show up as a second row.
        return masterRows(m_ctx.MasterDbFile,
                          QStringLiteral("SELECT vval FROM tb_sys WHERE Type='test' ORDER BY vval"));
    }
    DbTrailer masterTrailer() const
    {
        // An unreadable trailer is reported as a failure and then replaced by an empty one, so the
        // calling test goes on to its other checks instead of reading an empty optional.
        const auto t = readDbTrailer(aES(), m_ctx.MasterDbFile);
        EXPECT_TRUE(t);
        return t.value_or(DbTrailer{});
    }
    // Hidden files are listed too, so a leftover cannot escape the checks by being hidden.
    QStringList tempFiles() const { return QDir(m_ctx.TempPath).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    bool exists(const QString &path) const { return QFileInfo::exists(path); }

    // The next start, as the program runs it: the interrupted-save repair, then the recovery of
    // a session that did not end, with a session on this test's clock.
    Recovery nextStart()
    {
        // The order matters: a save cut off half-way is repaired first, so the recovery that
        // follows looks at a settled master. Both work from the files the dead session left, so
        // that session must be gone by now.
        RestoreInterruptedSave(m_ctx);
        // The callback prepares the session that the recovery opens itself; without it that
        // session would not run on the test's clock and random source.
        const LeftSessionServices services = programLeftSessionServices(m_ctx, *m_settings, [this](MeetDb &db) {
            db.setClock([this] { return m_clock = m_clock.addSecs(60); });
            db.setRandom(&m_random);
        });
        const Recovery recovery = RecoverLeftSession(m_ctx, services);
        // NotSaved would mean that the change is still outside the master, which no test using
        // this helper accepts. The exact outcome is returned for tests that care about it.
        EXPECT_NE(recovery, Recovery::NotSaved);
        return recovery;
    }

    // The bytes of a file outside the program folder that a link in it points to.
    QString outsideFile(const QByteArray &content)
    {
        const QString path = m_outside.filePath(QStringLiteral("precious.doc"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Checks that the whole content was taken. The file is closed, and so flushed, when f goes
        // out of scope, before the caller makes a link to it.
        EXPECT_EQ(f.write(content), content.size());
        return path;
    }
    QStringList keptAside() const
    {
        // Matches working copies renamed with the suffix for kept files. They no longer end in
        // .swf, so they are told apart from a copy that is in use.
        return QDir(m_ctx.TempPath).entryList({QStringLiteral("*.swf.留存-*")}, QDir::Files);
    }

    // Files that a finished save must not leave behind.
    void expectNoLeftovers() const
    {
        // Covers the numbered stage files in the temp folder, the copy beside the master that
        // carries a 1 after its name, and the session marker. A plain .swf or a copy kept aside is
        // not reported here.
        for (const QString &f : tempFiles())
            EXPECT_FALSE(f.endsWith(QStringLiteral(".swf0")) || f.endsWith(QStringLiteral(".swf1"))
                         || f.endsWith(QStringLiteral(".swf2")))
                << "stage file left: " << f.toStdString();
        EXPECT_FALSE(exists(m_ctx.MasterDbFile + QLatin1Char('1')));
        EXPECT_FALSE(exists(m_ctx.OpenFlagFile));
    }

    TempAppFolder m_app;
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_outside;
    AppContext m_ctx;
    std::unique_ptr<SettingsStore> m_settings;
    MeetValues m_values;
    // Moved on by each reading, and also used by the tests as the base for dating files, so a date
    // taken from it after a session has run is later than one taken before.
    QDateTime m_clock = QDateTime::currentDateTime().addDays(1);
    // A constant seed makes the random choices of the sessions repeat from run to run, so a
    // failure can be reproduced.
    QRandomGenerator m_random{20240501};
    MsgBoxHook m_boxes;
};

TEST_F(MeetSessionTest, OpenChangeCloseWritesANewMasterWithAValidTrailer)
{
    const QByteArray firstDatabase = readAll(m_ctx.MasterDbFile);
    // The folder is emptied first and then given a few stray files, so that the check for an empty
    // folder after the save shows that these were cleared as well.
    ASSERT_TRUE(KillFile(m_ctx.TempPath + QStringLiteral("/*")));
    for (const char *leftover : {"setup.exe", "page.ht!", "~scratch", "qt_temp.Xa1b2c"})
        QFile(m_ctx.TempPath + QLatin1Char('/') + QLatin1String(leftover)).open(QIODevice::WriteOnly);

    auto db = session();
    ASSERT_TRUE(db->ABC(QString()));
    EXPECT_FALSE(db->resumedWorkCopy());
    EXPECT_EQ(m_values.CurGameName, MeetName);
    EXPECT_EQ(m_values.GameCode, QStringLiteral("QXYD"));
    // The working copy is the database without its trailer.
    const QByteArray work = readAll(db->workCopyPath());
    EXPECT_EQ(work.size(), firstDatabase.size() - DbTrailerSize);
    // The length worked out from the database itself equals the file size, so no part of the
    // trailer was left at its end.
    EXPECT_EQ(sqliteDatabaseLength(work), work.size());
    const QByteArray marker = readAll(m_ctx.OpenFlagFile);
    // The size is asserted because the following lines take the marker apart. The marker names the
    // working copy without folder or suffix, and that name is what lets a later session find the
    // copy again.
    ASSERT_EQ(marker.size(), SessionMarkerSize);
    EXPECT_EQ(m_ctx.TempPath + QLatin1Char('/') + markerWorkName(marker) + QStringLiteral(".swf"), db->workCopyPath());
    // The comparison stops at 512 bytes: the expected marker is built with an empty second
    // argument, so the rest of it is not compared.
    EXPECT_EQ(marker.left(512), buildSessionMarker(markerMasterCopy(firstDatabase), {}).left(512));
    EXPECT_EQ(m_settings->appSetting(QStringLiteral("DbAccount")), DefaultDbAccount);

    change(*db, QStringLiteral("A"));
    ASSERT_TRUE(db->GetRs(QStringLiteral("SELECT * FROM vw_XM")));
    db->ClassTerminate();

    EXPECT_TRUE(m_values.DbSaved);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
    EXPECT_EQ(masterChanges(), QStringList{QStringLiteral("A")});
    const DbTrailer trailer = masterTrailer();
    EXPECT_EQ(trailer.gameName, MeetName);
    EXPECT_EQ(trailer.gameCode, QStringLiteral("QXYD"));
    EXPECT_EQ(trailer.key, FirstPassword) << "the key is the password before the save";
    EXPECT_EQ(trailer.password.size(), 14);
    EXPECT_NE(trailer.password, FirstPassword);
    // The save changes the password inside the database as well as the one in the trailer. Both
    // logins are tried, since a trailer that ran ahead of the database would lock the meet out.
    EXPECT_EQ(loginOn(m_ctx.MasterDbFile, trailer.password), DbLogin::Accepted);
    EXPECT_EQ(loginOn(m_ctx.MasterDbFile, FirstPassword), DbLogin::Refused);
    EXPECT_TRUE(isCompleteDatabase(m_ctx.MasterDbFile));
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(QLatin1Char(' ')).toStdString();
    expectNoLeftovers();
    // The new master carries the session's time, a day ahead, and not the real time at which the
    // file was written.
    EXPECT_GT(GetFileDate(m_ctx.MasterDbFile), QDateTime::currentDateTime());

    // The next session opens the new master with the new password and saves again.
    auto again = session();
    ASSERT_TRUE(again->ABC(QString()));
    change(*again, QStringLiteral("B"));
    again->ClassTerminate();
    EXPECT_EQ(masterChanges(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // The passwords form a chain: the key of the second save is the password that the first save
    // created.
    EXPECT_EQ(masterTrailer().key, trailer.password);
}

TEST_F(MeetSessionTest, SessionKilledBeforeItsSaveIsResumedOnTheSameWorkingCopy)
{
    const QString workCopy = crashedSession(QStringLiteral("before the crash"));
    EXPECT_TRUE(exists(m_ctx.OpenFlagFile));
    // The change is committed, but only in the working copy; the master takes it at the save.
    EXPECT_EQ(masterChanges(), QStringList());

    // This date is far older than the master's, so the resume below also shows that an old file
    // time does not cost the copy its place. The session then reports the same time as swfDate.
    ASSERT_TRUE(SetFileDate(workCopy, QDateTime(QDate(2024, 5, 2), QTime(10, 30))));
    auto resumed = session();
    ASSERT_TRUE(resumed->ABC(QString()));
    EXPECT_TRUE(resumed->resumedWorkCopy());
    EXPECT_EQ(resumed->workCopyPath(), workCopy);
    EXPECT_EQ(resumed->swfDate, QDateTime(QDate(2024, 5, 2), QTime(10, 30)));
    change(*resumed, QStringLiteral("after"));
    resumed->ClassTerminate();
    EXPECT_EQ(masterChanges(), (QStringList{QStringLiteral("after"), QStringLiteral("before the crash")}));
    expectNoLeftovers();
}

TEST_F(MeetSessionTest, MissingWorkingCopyIsCopiedUnderTheMarkersName)
{
    const QString workCopy = crashedSession({});
    // The marker stays while its file goes, so the next session has a name but nothing to resume.
    // It makes a fresh copy under that name and reports it as not resumed.
    ASSERT_TRUE(KillFile(workCopy));
    auto db = session();
    ASSERT_TRUE(db->ABC(QString()));
    EXPECT_FALSE(db->resumedWorkCopy());
    EXPECT_EQ(db->workCopyPath(), workCopy);
    EXPECT_TRUE(exists(workCopy));
}

TEST_F(MeetSessionTest, ResumedCopyThatNoLongerFitsTheMasterIsReplacedByAFreshCopy)
{
    const QString workCopy = crashedSession(QStringLiteral("stale"));
    // Meanwhile the master was replaced by one with another password.
    ASSERT_TRUE(KillFile(m_ctx.MasterDbFile));
    // The new master opens with another password than the one the left copy was made with,
    // although that older password is still passed along as the next argument. The copy must not
    // be taken up on that account.
    makeMaster(m_ctx.MasterDbFile, QStringLiteral("OtherPass"), FirstPassword, MeetName, QString());

    auto db = session();
    ASSERT_TRUE(db->ABC(QString()));
    EXPECT_FALSE(db->resumedWorkCopy());
    // The name in the marker is used again, so the old copy has to be moved away before the fresh
    // one is written.
    EXPECT_EQ(db->workCopyPath(), workCopy);
    EXPECT_TRUE(db->GetRs(QStringLiteral("SELECT vval FROM tb_sys WHERE Type='test'"))->Eof());
    // The old copy is kept aside, never simply overwritten.
    ASSERT_EQ(keptAside().size(), 1);
    EXPECT_EQ(masterRows(m_ctx.TempPath + QLatin1Char('/') + keptAside().first(),
                         QStringLiteral("SELECT vval FROM tb_sys WHERE Type='test'")),
              QStringList{QStringLiteral("stale")});
    db->ClassTerminate();
    EXPECT_TRUE(m_values.DbSaved);
    EXPECT_EQ(masterTrailer().key, QStringLiteral("OtherPass"));
}

TEST_F(MeetSessionTest, MasterWhoseTrailerDoesNotOpenItFailsTheOpenAndKeepsTheMaster)
{
    ASSERT_TRUE(KillFile(m_ctx.MasterDbFile));
    createMeetFile(m_ctx.MasterDbFile, QStringLiteral("inside"), MeetName);
    // The trailer gives a password other than the one inside the database, so the login must fail
    // although both parts are well formed.
    ASSERT_TRUE(AppendDbTrailer(aES(), m_ctx.MasterDbFile, QStringLiteral("outside"), {}, MeetName, {}));
    const QByteArray master = readAll(m_ctx.MasterDbFile);

    auto db = session();
    EXPECT_FALSE(db->ABC(QString()));
    EXPECT_FALSE(db->isOpen());
    // Unlike a master that cannot be copied, a refused login does not ask the program to end.
    EXPECT_FALSE(db->endProgramRequested());
    EXPECT_FALSE(exists(m_ctx.OpenFlagFile));
    // The marker is put back by hand because the failed open left none; otherwise the check after
    // ClassTerminate could not show that it is removed.
    QFile(m_ctx.OpenFlagFile).open(QIODevice::WriteOnly);
    db->ClassTerminate();
    EXPECT_FALSE(exists(m_ctx.OpenFlagFile)) << "a failed open only removes the marker";
    EXPECT_EQ(readAll(m_ctx.MasterDbFile), master);
}

TEST_F(MeetSessionTest, MasterThatCannotBeCopiedAsksTheProgramToEnd)
{
    // Without the temp folder there is nowhere to put the working copy, so the open fails before
    // any login.
    ASSERT_TRUE(QDir(m_ctx.TempPath).removeRecursively());
    auto db = session();
    EXPECT_FALSE(db->ABC(QString()));
    EXPECT_TRUE(db->endProgramRequested());
    ASSERT_EQ(m_boxes.shown().size(), 1);
    EXPECT_EQ(m_boxes.shown()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(m_boxes.shown()[0].style, 16);
    EXPECT_EQ(m_boxes.shown()[0].prompt, QStringLiteral("发生未知错误！\r\n\r\n请重启电脑再打开软件试试。"));
}

TEST_F(MeetSessionTest, SaveToAnotherTargetLeavesTheMasterUntouched)
{
    const QByteArray master = readAll(m_ctx.MasterDbFile);
    const QString target = m_app.file(QStringLiteral("GamesBackUp/saved.ZB"));
    auto db = session();
    // The path given to ABC becomes the target of the save. The working copy still comes from the
    // master, so the target ends up holding the meet's name and the change.
    ASSERT_TRUE(db->ABC(target));
    change(*db, QStringLiteral("T"));
    db->ClassTerminate();

    EXPECT_TRUE(m_values.DbSaved);
    EXPECT_EQ(readAll(m_ctx.MasterDbFile), master);
    EXPECT_EQ(masterRows(target, QStringLiteral("SELECT vval FROM tb_sys WHERE Type='test'")), QStringList{QStringLiteral("T")});
    EXPECT_EQ(GetGameName(aES(), target), MeetName);
    EXPECT_FALSE(exists(target + QLatin1Char('1')));
    expectNoLeftovers();
}

TEST_F(MeetSessionTest, OpenSessionHoldsTheMeetAgainstASecondSession)
{
    auto first = session();
    ASSERT_TRUE(first->ABC(QString()));
    change(*first, QStringLiteral("first"));
    const QByteArray marker = readAll(m_ctx.OpenFlagFile);

    auto second = session();
    EXPECT_FALSE(second->ABC(QString()));
    // Ending a session that was turned away must not clean up. In other failed opens
    // ClassTerminate removes the marker, but here the marker belongs to the first session, which
    // still needs it for its save.
    second->ClassTerminate();
    EXPECT_EQ(readAll(m_ctx.OpenFlagFile), marker) << "the second session leaves the first one's marker";
    EXPECT_TRUE(exists(first->workCopyPath()));

    first->ClassTerminate();
    EXPECT_EQ(masterChanges(), QStringList{QStringLiteral("first")});
}

TEST_F(MeetSessionTest, ViewIsRecreatedAndTheNameComesFromTheSettingsRow)
{
    withDatabase(m_app.file(QStringLiteral("plain.db")), [](const QSqlDatabase &) {});
    ASSERT_TRUE(KillFile(m_ctx.MasterDbFile));
    createMeetFile(m_ctx.MasterDbFile, FirstPassword, QStringLiteral("表中的名称"));
    // The view goes before the trailer is added, because the trailer has to be the last bytes of
    // the file and the database must not change behind it.
    withDatabase(m_ctx.MasterDbFile, [](const QSqlDatabase &c) { exec(c, QStringLiteral("DROP VIEW vw_XM")); });
    ASSERT_TRUE(AppendDbTrailer(aES(), m_ctx.MasterDbFile, FirstPassword, {}, QStringLiteral("尾部名称"), {}));

    auto db = session();
    ASSERT_TRUE(db->ABC(QString()));
    EXPECT_EQ(m_values.CurGameName, QStringLiteral("表中的名称"));
    const auto rs = db->GetRs(QStringLiteral("SELECT * FROM vw_XM WHERE gID=-1"));
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->hasField(QStringLiteral("jfBS")));
    EXPECT_EQ(db->RunSqlNu(), 0);

    // A closed connection is reopened through the same password check.
    db->AdoCnn().close();
    EXPECT_TRUE(db->GetRs(QStringLiteral("SELECT * FROM tb_sys")));
    db->ClassTerminate();
    // The save writes the name from the table into the trailer, so the two names agree from then
    // on.
    EXPECT_EQ(masterTrailer().gameName, QStringLiteral("表中的名称"));
}

// A view of another text is replaced; once it is the program's own, opening writes nothing to
// the working copy.
TEST_F(MeetSessionTest, ViewOfAnotherTextIsReplacedAndTheProgramsOwnIsLeftAlone)
{
    ASSERT_TRUE(KillFile(m_ctx.MasterDbFile));
    createMeetFile(m_ctx.MasterDbFile, FirstPassword, MeetName);
    withDatabase(m_ctx.MasterDbFile, [](const QSqlDatabase &c) {
        exec(c, QStringLiteral("DROP VIEW vw_XM"));
        exec(c, QStringLiteral("CREATE VIEW vw_XM AS SELECT gID, eventID FROM tb_Event"));
    });
    ASSERT_TRUE(AppendDbTrailer(aES(), m_ctx.MasterDbFile, FirstPassword, {}, MeetName, {}));
    const QString viewSql = QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'vw_XM'");

    QString programsView;
    // The order is part of the test: the first pass replaces the foreign view and saves it into
    // the master, and the second pass opens that saved master, where nothing is left to replace.
    for (const bool stale : {true, false}) {
        SCOPED_TRACE(stale ? "a view of another text" : "the program's view");
        const QByteArray database = readAll(m_ctx.MasterDbFile).chopped(DbTrailerSize);
        auto db = session();
        ASSERT_TRUE(db->ABC(QString()));
        const auto rs = db->GetRs(viewSql);
        ASSERT_TRUE(rs);
        EXPECT_TRUE(rs->text(0).contains(QStringLiteral("tb_Event.jfBS")));
        if (stale)
            programsView = rs->text(0);
        EXPECT_EQ(rs->text(0), programsView);
        // The copy equals the master's database byte for byte only on the second pass. On the
        // first pass the new view has to make it differ, which shows that the comparison can tell
        // a write.
        EXPECT_EQ(readAll(db->workCopyPath()) == database, !stale);
        db->ClassTerminate();
        EXPECT_TRUE(m_values.DbSaved);
    }
}

TEST_F(MeetSessionTest, GetGameNameSetsTheWebCode)
{
    auto db = session();
    // Cleared so that the code can only come from this call. The session is not opened, so reading
    // the name and code of a file does not need ABC.
    m_values.GameCode.clear();
    EXPECT_EQ(db->GetGameName(m_ctx.MasterDbFile), MeetName);
    EXPECT_EQ(m_values.GameCode, QStringLiteral("QXYD"));
}

// --- a failure at every stage of the save ------------------------------------------------------

struct StageCase {
    int stage;
    StageFault fault;
    bool savedAtOnce;     // DbSaved right after the failing save
    QString boxTitle;     // the box the failure shows ("" = none)
    bool masterAhead = false; // the master is dated later than the session's clock
};

const QString SaveFailedTitle = QStringLiteral("数据未保存");

std::string stageCaseName(const testing::TestParamInfo<StageCase> &info)
{
    // The names must differ within the suite. Each stage has two crash cases, told apart by the
    // suffix: CrashAt24 and CrashAt24MasterAhead.
    return (info.param.fault == StageFault::Crash ? "CrashAt" : "ErrorAt") + std::to_string(info.param.stage)
           + (info.param.masterAhead ? "MasterAhead" : "");
}

std::vector<StageCase> stageCases()
{
    std::vector<StageCase> cases;
    // These 27 stages with three cases each give 81 runs. A stage number added to the save has to
    // be added here too, or it is not covered.
    for (int stage : {0, 1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33}) {
        // Stages before 18 fall back to the old password or the plain copy and still save; a
        // failure of the fallback itself (18) leaves no new master to write.
        const bool fallsBack = stage < 18;
        // The box belonging to the stage itself. An error at 12 gives none, at 20 AddDNEErr, at 22
        // DCErr-DCStep:22. Stage 18 has none of its own either and shows only the box for the
        // unsaved meet.
        QString title;
        if (stage == 20)
            title = QStringLiteral("AddDNEErr");
        else if (stage >= 19)
            title = QStringLiteral("DCErr-DCStep:%1").arg(stage);
        // The meet counts as saved once the rename of stage 24 put the new master in place.
        cases.push_back({stage, StageFault::Error, fallsBack || stage >= 25, title});
        // A crash shows no box, and it counts as saved only from stage 25 on. The fallbacks that
        // rescue an error before stage 18 do not run, because the save ends there.
        cases.push_back({stage, StageFault::Crash, stage >= 25, QString()});
        // The same crash under a clock behind the master's time: no file time may drop the work.
        cases.push_back({stage, StageFault::Crash, stage >= 25, QString(), true});
    }
    return cases;
}

class SaveStageTest : public MeetSessionTest, public testing::WithParamInterface<StageCase> {};

TEST_P(SaveStageTest, NextStartRecoversEveryCommittedChange)
{
    const StageCase &c = GetParam();
    if (c.masterAhead)
        ASSERT_TRUE(SetFileDate(m_ctx.MasterDbFile, m_clock.addDays(30)));
    // Stage 18 runs only when compaction failed.
    const int failCompactionToo = c.stage == 18 ? 16 : -1;
    auto db = session([&](int stage) {
        if (stage == c.stage)
            return c.fault;
        return stage == failCompactionToo ? StageFault::Error : StageFault::None;
    });
    ASSERT_TRUE(db->ABC(QString()));
    change(*db, QStringLiteral("A"));
    db->ClassTerminate();
    // The session has to be gone before the next start, as it would be after a real crash.
    db.reset();

    EXPECT_EQ(m_values.DbSaved, c.savedAtOnce);
    // A save that stops without replacing the master ends with the box that says so.
    QStringList titles;
    if (!c.boxTitle.isEmpty())
        titles << c.boxTitle;
    // The stage's box comes first and this one last. An error at 22 expects both, at 18 only this
    // one, and at 25 only DCErr-DCStep:25, since the new master is already in place.
    if (c.fault == StageFault::Error && !c.savedAtOnce)
        titles << SaveFailedTitle;
    // The sizes are asserted before the loop indexes the boxes. value(0) gives an empty box when
    // none was shown, so the message itself cannot read past the end.
    ASSERT_EQ(m_boxes.shown().size(), titles.size()) << m_boxes.shown().value(0).title.toStdString();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(m_boxes.shown()[i].title, titles[i]);
        EXPECT_EQ(m_boxes.shown()[i].style, 16);
    }
    if (c.fault == StageFault::Error && c.stage < 18) {
        // The fallback keeps the password in the trailer and the one inside the database in step.
        EXPECT_EQ(masterChanges(), QStringList{QStringLiteral("A")});
        EXPECT_EQ(loginOn(m_ctx.MasterDbFile, masterTrailer().password), DbLogin::Accepted);
    }
    if (!m_values.DbSaved)
        EXPECT_EQ(masterChanges(), QStringList()) << "the master changes only with a complete save";

    nextStart();
    // Holds whether the save had finished or not: exactly one A, so recovery neither loses the
    // change nor adds it a second time.
    EXPECT_EQ(masterChanges(), QStringList{QStringLiteral("A")});

    // A further session shows that the recovered master can still be opened, changed and saved,
    // and that its trailer and inner password still agree.
    auto later = session();
    ASSERT_TRUE(later->ABC(QString()));
    change(*later, QStringLiteral("B"));
    later->ClassTerminate();
    EXPECT_TRUE(m_values.DbSaved);
    EXPECT_EQ(masterChanges(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(loginOn(m_ctx.MasterDbFile, masterTrailer().password), DbLogin::Accepted);
    expectNoLeftovers();
}

INSTANTIATE_TEST_SUITE_P(EveryStage, SaveStageTest, testing::ValuesIn(stageCases()), stageCaseName);

// --- real failures inside a stage -------------------------------------------------------------

// A write that fails half-way (the disk fills up) inside the named stage: from there on no file
// may grow past the limit. Nothing is lost: the master stays, the box names where the change
// is, and the next start puts it into the master.
class ShortWriteTest : public MeetSessionTest, public testing::WithParamInterface<int> {};

TEST_P(ShortWriteTest, FullDiskInsideAStageKeepsTheChangeAndSaysSo)
{
    const int failingStage = GetParam();
    const QByteArray master = readAll(m_ctx.MasterDbFile);
    std::unique_ptr<FileSizeLimit> diskFull;
    // Declared before it is assigned because the hook reads the session's own path. The hook runs
    // only once the session exists, so the captured pointer is set by then.
    std::unique_ptr<MeetDb> db;
    db = session([&](int stage) {
        if (stage == failingStage) {
            // The copies of stages 0, 12 and 22 stop short; at 20 the trailer is cut.
            const qint64 work = QFileInfo(db->workCopyPath() + QLatin1Char('2')).size();
            // With a working copy of 100000 bytes the limit is 50000, so a full copy stops
            // half-way. At stage 20 the limit is the size of the .swf2 file plus half a trailer:
            // the database fits, but the trailer does not.
            const qint64 limit = failingStage == 20 ? work + DbTrailerSize / 2 : QFileInfo(db->workCopyPath()).size() / 2;
            // The limit stays in force after this stage, so the fallbacks run into it too. That is
            // why a full disk at stage 0 ends unsaved, while a single error there still saves.
            diskFull = std::make_unique<FileSizeLimit>(static_cast<rlim_t>(limit));
            EXPECT_TRUE(diskFull->ok());
        }
        return StageFault::None;
    });
    ASSERT_TRUE(db->ABC(QString()));
    change(*db, QStringLiteral("A"));
    const QString workCopy = db->workCopyPath();
    db->ClassTerminate();
    // Lifted before the next start, which has to write the master again.
    diskFull.reset();

    EXPECT_FALSE(m_values.DbSaved);
    EXPECT_EQ(readAll(m_ctx.MasterDbFile), master);
    ASSERT_FALSE(m_boxes.shown().isEmpty());
    EXPECT_EQ(m_boxes.shown().last().title, SaveFailedTitle);
    EXPECT_TRUE(m_boxes.shown().last().prompt.contains(workCopy));
    EXPECT_TRUE(m_boxes.shown().last().prompt.contains(m_ctx.MasterDbFile));
    // The marker must outlive the failed save, since it leads the next start to the working copy.
    EXPECT_TRUE(exists(m_ctx.OpenFlagFile));

    nextStart();
    EXPECT_EQ(masterChanges(), QStringList{QStringLiteral("A")});
    expectNoLeftovers();
}

INSTANTIATE_TEST_SUITE_P(Stages, ShortWriteTest, testing::Values(0, 12, 16, 20, 22),
                         [](const testing::TestParamInfo<int> &info) { return "At" + std::to_string(info.param); });

// Only the copy that replaces the master gets the full check: a working copy whose header and
// length are sound but whose pages are not must still never become the master.
TEST_F(MeetSessionTest, DamagedPagesBehindASoundHeaderNeverReachTheMaster)
{
    const QByteArray master = readAll(m_ctx.MasterDbFile);
    std::unique_ptr<MeetDb> db;
    db = session([&](int stage) {
        if (stage == 0) {
            QFile work(db->workCopyPath());
            EXPECT_TRUE(work.open(QIODevice::ReadWrite));
            const QByteArray header = work.read(100);
            // A SQLite header stores the page size in bytes 16 and 17, high byte first: 0x10 0x00
            // gives 4096. The casts keep bytes from 0x80 up from turning negative. Writing one
            // page at that offset overwrites the second page and leaves the header whole.
            const qint64 pageSize = (static_cast<uchar>(header[16]) << 8) | static_cast<uchar>(header[17]);
            EXPECT_TRUE(work.seek(pageSize));
            EXPECT_EQ(work.write(QByteArray(pageSize, '\xff')), pageSize);
        }
        return StageFault::None;
    });
    ASSERT_TRUE(db->ABC(QString()));
    change(*db, QStringLiteral("A"));
    db->ClassTerminate();

    EXPECT_FALSE(m_values.DbSaved);
    EXPECT_EQ(readAll(m_ctx.MasterDbFile), master);
    ASSERT_FALSE(m_boxes.shown().isEmpty());
    EXPECT_EQ(m_boxes.shown().last().title, SaveFailedTitle);
}

TEST_F(MeetSessionTest, CrashWithTheMastersTimeInTheFutureKeepsTheChange)
{
    // Saved last on a machine whose clock ran a month ahead of this one.
    ASSERT_TRUE(SetFileDate(m_ctx.MasterDbFile, m_clock.addDays(30)));
    crashedSession(QStringLiteral("kept"));
    // Makes sure the case is the intended one: the marker is older than the master, so a recovery
    // that went by file times would take the session for outdated.
    ASSERT_LT(GetFileDate(m_ctx.OpenFlagFile), GetFileDate(m_ctx.MasterDbFile));

    EXPECT_EQ(nextStart(), Recovery::SavedAndArchived);
    EXPECT_EQ(masterChanges(), QStringList{QStringLiteral("kept")});
    expectNoLeftovers();
}

TEST_F(MeetSessionTest, OlderSaveCopyIsKeptAsAnArchiveNotLeftToBeOverwritten)
{
    // A save that crashed before its rename, under a clock behind the master's time.
    ASSERT_TRUE(SetFileDate(m_ctx.MasterDbFile, m_clock.addDays(30)));
    auto db = session([](int stage) { return stage == 24 ? StageFault::Crash : StageFault::None; });
    ASSERT_TRUE(db->ABC(QString()));
    change(*db, QStringLiteral("A"));
    db->ClassTerminate();
    db.reset();
    // Read before the next start, which moves or replaces this file. The bytes are compared with
    // the archives afterwards.
    const QByteArray copy = readAll(m_ctx.MasterDbFile + QLatin1Char('1'));
    ASSERT_FALSE(copy.isEmpty());

    nextStart();
    EXPECT_EQ(masterChanges(), QStringList{QStringLiteral("A")});
    const QString folder = gameArchiveFolder(m_ctx.AppPath, MeetName);
    bool kept = false;
    // The archive's name is not known to the test, so the unfinished save is looked for by
    // content.
    for (const QString &name : listArchives(folder))
        kept = kept || readAll(folder + QLatin1Char('/') + name) == copy;
    EXPECT_TRUE(kept) << "the unfinished save is one of the meet's archives";
    expectNoLeftovers();
}

TEST_F(MeetSessionTest, BusyWorkingCopySurvivesAndIsResumedLater)
{
    const QString workCopy = crashedSession(QStringLiteral("before"));
    // Another program holds the working copy locked while the program starts.
    {
        // The inner block ends the connection and its query before removeDatabase is called, as Qt
        // requires; a connection still in use would stay open on the working copy.
        const QString name = QStringLiteral("other-program");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(workCopy);
            other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            ASSERT_TRUE(other.open());
            QSqlQuery lock(other);
            ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

            auto blocked = session();
            EXPECT_FALSE(blocked->ABC(QString()));
            EXPECT_TRUE(blocked->endProgramRequested());
            // Here the marker must survive ClassTerminate although the open failed, because the
            // copy it names still holds a change that the master lacks.
            blocked->ClassTerminate();
            ASSERT_EQ(m_boxes.shown().size(), 1);
            EXPECT_TRUE(m_boxes.shown()[0].prompt.contains(workCopy));
            EXPECT_TRUE(exists(m_ctx.OpenFlagFile)) << "the marker still names the copy";
            EXPECT_TRUE(keptAside().isEmpty());
            ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    auto resumed = session();
    ASSERT_TRUE(resumed->ABC(QString()));
    EXPECT_TRUE(resumed->resumedWorkCopy());
    // No new change is made, yet the save must still carry over what the earlier session had
    // committed.
    resumed->ClassTerminate();
    EXPECT_EQ(masterChanges(), QStringList{QStringLiteral("before")});
}

TEST_F(MeetSessionTest, WorkingCopyThatIsNoDatabaseIsKeptAsideBeforeAFreshCopy)
{
    const QString workCopy = crashedSession(QStringLiteral("lost"));
    {
        QFile f(workCopy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Opening for writing cuts the file to nothing first, so only these bytes remain. They are
        // no database, but they must turn up unchanged in the copy kept aside.
        ASSERT_EQ(f.write(QByteArray(8192, 'x')), 8192);
    }
    auto db = session();
    ASSERT_TRUE(db->ABC(QString()));
    EXPECT_FALSE(db->resumedWorkCopy());
    ASSERT_EQ(keptAside().size(), 1);
    EXPECT_EQ(readAll(m_ctx.TempPath + QLatin1Char('/') + keptAside().first()), QByteArray(8192, 'x'));
}

TEST_F(MeetSessionTest, MarkerThatIsALinkNeverChangesWhatItPointsTo)
{
    const QByteArray content(4000, 'p');
    const QString precious = outsideFile(content);
    ASSERT_TRUE(QFile::link(precious, m_ctx.OpenFlagFile));
    auto db = session();
    EXPECT_FALSE(db->ABC(QString()));
    db->ClassTerminate();
    // Checked after both calls, since opening writes a marker and ending removes one, and neither
    // may reach through the link.
    EXPECT_EQ(readAll(precious), content);
}

TEST_F(MeetSessionTest, ALinkedTempIsRefusedBeforeAWorkingCopyIsMade)
{
    // Made a link after the start had checked the folder.
    ASSERT_TRUE(QDir(m_ctx.TempPath).removeRecursively());
    ASSERT_TRUE(QFile::link(m_outside.path(), m_ctx.TempPath));
    auto db = session();
    EXPECT_FALSE(db->ABC(QString()));
    EXPECT_TRUE(db->endProgramRequested());
    // An empty folder shows that no working copy was written through the link. It is checked again
    // after ClassTerminate, whose cleanup must not leave anything there either.
    EXPECT_TRUE(QDir(m_outside.path()).isEmpty()) << QDir(m_outside.path()).entryList().join(QStringLiteral(",")).toStdString();
    EXPECT_FALSE(exists(m_ctx.OpenFlagFile));
    ASSERT_EQ(m_boxes.shown().size(), 1);
    EXPECT_TRUE(m_boxes.shown()[0].prompt.contains(m_ctx.TempPath));
    db->ClassTerminate();
    EXPECT_TRUE(QDir(m_outside.path()).isEmpty());
}

TEST_F(MeetSessionTest, AWorkingCopyThatIsALinkIsNeverOpened)
{
    const QString working = crashedSession(QStringLiteral("left"));
    const QByteArray content(4000, 'p');
    const QString precious = outsideFile(content);
    ASSERT_TRUE(QFile::remove(working));
    // The link takes the very name that the marker holds, so the next session comes across it when
    // it tries to resume. It must refuse and name the path, not open the file behind it.
    ASSERT_TRUE(QFile::link(precious, working));
    auto db = session();
    EXPECT_FALSE(db->ABC(QString()));
    EXPECT_TRUE(m_boxes.anyContains(working));
    db->ClassTerminate();
    EXPECT_EQ(readAll(precious), content);
}

} // namespace
