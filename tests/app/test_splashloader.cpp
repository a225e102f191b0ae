/*
 * Drives the start-up loader and its splash window on a temporary program folder. The fixture owns
 * the folder, context, settings and hooks and builds the loader on demand; tests set their hooks
 * before that first use, and the hooks record what they were asked in local variables. Two
 * parameterised suites run tables of cases for the crash recovery and for the choice of the first
 * window. The splash tests call the timer slots by hand, first the loading tick and then the
 * three-second tick, and look at windows, timers and message boxes in between.
 */
#include "core/fileutil.h"
#include "core/sealed.h"
#include "app/splashloader.h"
#include "app/ui/frmflash.h"
#include "platform/settingsstore.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The two times lie 25.5 hours apart, so a marker dated kNew is plainly later than a master dated
// kOld. The recovery cases turn on that order.
const QDateTime kOld(QDate(2025, 3, 1), QTime(9, 0));
const QDateTime kNew(QDate(2025, 3, 2), QTime(10, 30));

// The date is set after the close, because writing or flushing later would stamp the current time
// over it. A failed ASSERT returns from this helper only: the calling test is marked failed but
// runs on.
void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &date)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_TRUE(SetFileDate(path, date));
}

// A program folder, its settings file and a loader whose hooks record what they were asked.
class SplashLoaderTest : public testing::Test {
protected:
    // ctx and settings are both made from app. This works because app is declared above them and
    // members are initialised in order of declaration, not in the order of this list.
    SplashLoaderTest() : ctx(app.context()), settings(app.file(QStringLiteral("settings.ini"))) {}

    // Built on the first call, so a test can fill in the hooks before the loader receives them.
    // Later calls return the same object, and its state carries over from one call to the next
    // within a test.
    SplashLoader &loader()
    {
        if (!m_loader)
            m_loader = std::make_unique<SplashLoader>(ctx, settings, hooks);
        return *m_loader;
    }

    TempAppFolder app;
    AppContext ctx;
    SettingsStore settings;
    FirstWindowHooks hooks;
    MsgBoxHook boxes;

private:
    // Declared last and therefore destroyed first, while the context, settings and hooks it was
    // built with still exist.
    std::unique_ptr<SplashLoader> m_loader;
};

} // namespace

TEST_F(SplashLoaderTest, LoadStoresTheSealedMasterPathAndMakesTheSession)
{
    int sessions = 0;
    hooks.createMeetDb = [&] { ++sessions; };
    ASSERT_TRUE(loader().onLoad());
    const QString stored = settings.appSetting(RegConnName);
    EXPECT_FALSE(stored.contains(ctx.MasterDbFile)) << "the path must not stand in clear";
    // A failed unseal becomes an empty string, which shows up as a plain mismatch with the
    // expected prefix and path.
    EXPECT_EQ(UnsealStr(stored).value_or(QString()), RegConnPrefix + ctx.MasterDbFile);
    EXPECT_EQ(sessions, 1);
}

TEST_F(SplashLoaderTest, LoaderPassesOnThisMachineAndRunsRecoveryAndUpdateCheck)
{
    // Starts at -1 so that a hook that is never called cannot pass for mode 1.
    int updateMode = -1;
    hooks.startUpdateCheck = [&](int mode) { updateMode = mode; };
    // A marker without master: the recovery drops it.
    writeFile(ctx.OpenFlagFile, "marker", kNew);
    // The result holds a failure or nothing, so an empty optional is the success case.
    EXPECT_FALSE(loader().runLoader().has_value());
    EXPECT_FALSE(loader().loaderRunning());
    EXPECT_EQ(updateMode, 1);
    EXPECT_FALSE(QFile::exists(ctx.OpenFlagFile));
    // The self-test leaves nothing behind in Temp.
    EXPECT_TRUE(QDir(ctx.TempPath).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SplashLoaderTest, FailuresNameTheirStepAndWhatFailed)
{
    bool laterRan = false;
    hooks.saveLeftSession = [&] { laterRan = true; return RecoveredSession{}; };
    // A non-empty string is the reason for failure. It is set before the first run too, so that
    // run also shows that compression is tried ahead of the converter.
    hooks.deployConverter = [] { return QStringLiteral("converter missing"); };
    // Compression cannot write its file: step 0.
    QDir(ctx.TempPath).removeRecursively();
    auto failure = loader().runLoader();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->step, 0);
    EXPECT_EQ(loaderFailureTitle(*failure), QStringLiteral("需安装补丁-0"));
    // With Temp back in place the second run gets past step 0 and reaches the failing converter
    // check.
    QDir().mkpath(ctx.TempPath);

    // A check that fails is named with its reason; the recovery does not run.
    const int converterStep = int(loader().componentChecks().size());
    // A marker later than the master is the state in which the recovery would call the save hook.
    // That the hook stays unused and the marker stays in place therefore shows that the recovery
    // was not reached.
    writeFile(ctx.MasterDbFile, "db", kOld);
    writeFile(ctx.OpenFlagFile, "marker", kNew);
    failure = loader().runLoader();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->step, converterStep);
    EXPECT_TRUE(loaderFailureText(*failure).contains(QStringLiteral("文档转换程序：converter missing")));
    EXPECT_FALSE(laterRan);
    EXPECT_TRUE(QFile::exists(ctx.OpenFlagFile));
}

TEST_F(SplashLoaderTest, TheBuiltInChecksPassHere)
{
    // An empty string means the check passed; otherwise the comparison prints the reason, followed
    // by the name of the check.
    for (const ComponentCheck &check : loader().componentChecks())
        EXPECT_EQ(check.test(), QString()) << check.name.toStdString();
}

// --- crash recovery ---------------------------------------------------------------------------

struct RecoveryCase {
    const char *name;
    // When set, the master is written with the date kOld, the fixed point the marker's date is
    // measured against.
    bool master;
    QDateTime markerDate;       // invalid: no marker
    // What the save hook would answer. Rows in which the hook is not reached still carry a value
    // here, so expectations have to combine it with sessionOpened.
    bool saved;
    bool resumed;
    // Success of the archive hook, which is told by a non-empty string; an empty one means the
    // archive failed.
    bool archived;
    Recovery expected;
    bool sessionOpened;
    bool markerRemains;
};

class RecoveryTest : public SplashLoaderTest, public testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTest, DecidesFromMarkerAndMaster)
{
    const RecoveryCase &c = GetParam();
    // Lies between kOld and kNew and also differs from the date the save hook gives the master, so
    // the date check at the end can tell which of them was applied.
    const QDateTime swf(QDate(2025, 3, 2), QTime(10, 0));
    if (c.master)
        writeFile(ctx.MasterDbFile, "db", kOld);
    if (c.markerDate.isValid())
        writeFile(ctx.OpenFlagFile, "marker", c.markerDate);
    bool opened = false;
    QString archivedMeet;
    // Each case admits the left meet without a fault, so the outcome depends only on marker,
    // master, save and archive.
    hooks.admitLeftMeet = [](const QString &, MeetFileWay) {
        MeetFileAdmission admitted;
        admitted.verdict = MeetFileVerdict::Entered;
        admitted.fault = MeetFileFault::None;
        admitted.name = QStringLiteral("甲运动会");
        return admitted;
    };
    hooks.saveLeftSession = [&] {
        opened = true;
        // The save replaced the master; the marker went with it.
        if (c.saved) {
            // Dated 7 March 10:30, later than everything else in the case. A resumed session must
            // bring this back to 2 March 10:00, while a fresh copy keeps it.
            writeFile(ctx.MasterDbFile, "saved", kNew.addDays(5));
            EXPECT_TRUE(KillFile(ctx.OpenFlagFile));
        }
        return RecoveredSession{c.saved, c.resumed, swf, QStringLiteral("甲运动会")};
    };
    hooks.archiveMaster = [&](const QString &meet) {
        archivedMeet = meet;
        return c.archived ? QStringLiteral("archive") : QString();
    };

    EXPECT_EQ(loader().recoverLeftSession(), c.expected);
    EXPECT_EQ(opened, c.sessionOpened);
    EXPECT_EQ(QFile::exists(ctx.OpenFlagFile), c.markerRemains);
    // Both conditions are needed: the NoMarker row has saved set, yet its save hook is not called,
    // so DbSaved must stay false.
    EXPECT_EQ(ctx.DbSaved, c.saved && c.sessionOpened);
    if (c.saved && c.sessionOpened) {
        EXPECT_EQ(archivedMeet, QStringLiteral("甲运动会"));
        // The archive is named after the last change: the resumed working copy's time.
        EXPECT_EQ(GetFileDate(ctx.MasterDbFile), c.resumed ? swf : kNew.addDays(5));
    } else {
        EXPECT_TRUE(archivedMeet.isEmpty());
    }
}

// The marker counts only when it is strictly later than the master. Against a master of 09:00,
// markers of 08:59 and 09:00 are dropped and one from the next day leads to a save. Only a failed
// save leaves the marker in place, so the session is still marked as left over.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryTest,
    testing::Values(
        RecoveryCase{"NoMarker", true, {}, true, true, true, Recovery::NothingLeft, false, false},
        RecoveryCase{"MarkerWithoutMaster", false, kNew, true, true, true, Recovery::MarkerDropped, false, false},
        RecoveryCase{"MarkerOlderThanMaster", true, kOld.addSecs(-60), true, true, true, Recovery::MarkerDropped,
                     false, false},
        RecoveryCase{"MarkerAsOldAsMaster", true, kOld, true, true, true, Recovery::MarkerDropped, false, false},
        RecoveryCase{"ResumedAndSaved", true, kNew, true, true, true, Recovery::SavedAndArchived, true, false},
        RecoveryCase{"FreshCopySaved", true, kNew, true, false, true, Recovery::SavedAndArchived, true, false},
        RecoveryCase{"SavedArchiveFailed", true, kNew, true, true, false, Recovery::SavedNotArchived, true, false},
        RecoveryCase{"SaveFailedKeepsMarker", true, kNew, false, true, true, Recovery::NotSaved, true, true}),
    [](const testing::TestParamInfo<RecoveryCase> &info) { return std::string(info.param.name); });

// --- first window -----------------------------------------------------------------------------

struct FirstWindowCase {
    const char *name;
    bool softUpdated;
    bool onUsb;
    bool master;
    // Says whether the window's hook is set at all. An unset hook stands for a window that cannot
    // be opened, and the choice falls back to the login.
    bool migrationHook;
    bool syncHook;
    FirstWindow expected;
    bool fixedDrive;
};

class FirstWindowTest : public SplashLoaderTest, public testing::WithParamInterface<FirstWindowCase> {};

TEST_P(FirstWindowTest, FollowsDriveMasterAndPluggedWindows)
{
    const FirstWindowCase &c = GetParam();
    ctx.SoftUpdated = c.softUpdated;
    if (c.master)
        writeFile(ctx.MasterDbFile, "db", kOld);
    // The drive list holds a look-alike prefix too: only a whole folder counts.
    const QString parent = QFileInfo(ctx.AppPath).absolutePath();
    hooks.listUsbDrives = [&] { return c.onUsb ? QStringList{parent} : QStringList{ctx.AppPath + QStringLiteral("x")}; };
    QString opened;
    hooks.showLogin = [&] { opened = QStringLiteral("login"); };
    if (c.migrationHook)
        hooks.showMigration = [&] { opened = QStringLiteral("migration"); };
    if (c.syncHook)
        hooks.showSync = [&](const QString &qdType) { opened = QStringLiteral("sync ") + qdType; };

    const FirstWindow window = loader().chooseFirstWindow();
    EXPECT_EQ(window, c.expected);
    // With an update under way the drive flag is not compared, so the fixedDrive value of that row
    // has no effect.
    if (!c.softUpdated)
        EXPECT_EQ(ctx.OnFixedDrive, c.fixedDrive);
    loader().openFirstWindow(window);
    // The sync hook adds its argument to the text, so this also checks that the first window is
    // opened with "Move". For None the string stays null, which Qt treats as equal to an empty
    // one.
    const char *expectedOpen = c.expected == FirstWindow::None        ? ""
                               : c.expected == FirstWindow::Login     ? "login"
                               : c.expected == FirstWindow::Migration ? "migration"
                                                                      : "sync Move";
    EXPECT_EQ(opened, QString::fromLatin1(expectedOpen));
}

// On a removable drive the master plays no part: both rows with a sync hook lead to Sync. On a
// fixed drive a missing master leads to the migration, provided its hook is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstWindowTest,
    testing::Values(
        FirstWindowCase{"UpdateTookOver", true, false, true, true, true, FirstWindow::None, true},
        FirstWindowCase{"FixedWithMaster", false, false, true, true, true, FirstWindow::Login, true},
        FirstWindowCase{"FixedWithoutMaster", false, false, false, true, true, FirstWindow::Migration, true},
        FirstWindowCase{"NoMigrationWindowYet", false, false, false, false, true, FirstWindow::Login, true},
        FirstWindowCase{"RemovableDrive", false, true, true, true, true, FirstWindow::Sync, false},
        FirstWindowCase{"RemovableWithoutMaster", false, true, false, true, true, FirstWindow::Sync, false},
        FirstWindowCase{"NoSyncWindowYet", false, true, true, true, false, FirstWindow::Login, false}),
    [](const testing::TestParamInfo<FirstWindowCase> &info) { return std::string(info.param.name); });

// --- the window -------------------------------------------------------------------------------

TEST_F(SplashLoaderTest, SplashRunsTheLoaderThenOpensTheFirstWindowAndCloses)
{
    int logins = 0;
    hooks.showLogin = [&] { ++logins; };
    bool ended = false;
    frmFlash splash(loader(), ctx.AppPath, [&] { ended = true; });
    // The test has not called onLoad() itself, so a stored path shows that constructing the window
    // did.
    EXPECT_FALSE(settings.appSetting(RegConnName).isEmpty());
    EXPECT_FALSE(splash.img()->pixmap().isNull()) << "the built-in picture";
    EXPECT_TRUE(splash.tmLoad.isActive());
    splash.show();
    // A picture of the window, when asked for (looked at by eye under a real display).
    const QString shots = qEnvironmentVariable("MEET_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        EXPECT_TRUE(splash.grab().save(shots + QStringLiteral("/frmFlash.png")));

    // Called directly, so no event loop has to run and the three seconds need not be waited out.
    splash.tmLoadTick();
    EXPECT_FALSE(splash.tmLoad.isActive());
    EXPECT_TRUE(splash.tm3Sec.isActive());
    EXPECT_EQ(splash.tm3Sec.interval(), 3000);
    EXPECT_EQ(logins, 0);

    splash.tm3SecTick();
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.tm3Sec.isActive());
    // The callback is for a failed start; handing over to the login must not trigger it.
    EXPECT_FALSE(ended);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A session's working copy that may not go on under its name is filed apart by the loader; the
// box that says so is shown once the first window is open (with no window open, closing it
// would end the program), and nothing is saved for it.
TEST_F(SplashLoaderTest, WhatTheRecoveryFiledApartIsToldOverTheFirstWindow)
{
    writeFile(ctx.MasterDbFile, "db", kOld);
    writeFile(ctx.OpenFlagFile, "marker", kNew);
    hooks.admitLeftMeet = [](const QString &, MeetFileWay) {
        MeetFileAdmission apart;
        apart.verdict = MeetFileVerdict::FiledApart;
        apart.fault = MeetFileFault::FolderTaken;
        apart.name = QStringLiteral("乙运动会");
        apart.reason = QStringLiteral("已有同名运动会“乙运动会”的存档");
        return apart;
    };
    bool saved = false;
    hooks.saveLeftSession = [&] {
        saved = true;
        return RecoveredSession{};
    };
    // Takes the number of boxes at the moment the login opens. A final 0 proves the order, window
    // first and box second, while -1 would mean that no login was opened.
    qsizetype boxesAtLogin = -1;
    hooks.showLogin = [&] { boxesAtLogin = boxes.shown().size(); };
    frmFlash splash(loader(), ctx.AppPath, [] {});
    splash.show();
    splash.tmLoadTick();
    EXPECT_TRUE(boxes.shown().isEmpty());
    splash.tm3SecTick();
    EXPECT_EQ(boxesAtLogin, 0);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("已有同名运动会“乙运动会”的存档"))) << boxes.shown()[0].prompt.toStdString();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(QFile::exists(ctx.OpenFlagFile));
    // The marker names no working copy: the meet it would save is the master, filed apart.
    EXPECT_FALSE(QFile::exists(ctx.MasterDbFile));
    // The master is gone under its own name, but exactly one file with the set-aside suffix must
    // lie beside where it was.
    EXPECT_EQ(QDir(ctx.AppPath).entryList({QStringLiteral("ZAZOzovTFDB.ZD.另存-*")}).size(), 1);
}

TEST_F(SplashLoaderTest, SplashEndsTheProgramWithTheFailedStep)
{
    hooks.deployConverter = [] { return QStringLiteral("no converter"); };
    int logins = 0;
    hooks.showLogin = [&] { ++logins; };
    bool ended = false;
    frmFlash splash(loader(), ctx.AppPath, [&] { ended = true; });
    splash.show();
    splash.tmLoadTick();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.tm3Sec.isActive());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().title.startsWith(QStringLiteral("需安装补丁-")));
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("no converter")));
    EXPECT_EQ(logins, 0);
}

TEST_F(SplashLoaderTest, SplashLeavesTheScreenToTheUpdateWindow)
{
    int logins = 0;
    hooks.showLogin = [&] { ++logins; };
    frmFlash splash(loader(), ctx.AppPath, {});
    splash.show();
    splash.tmLoadTick();
    // Set between the two ticks, like an update that begins during the three-second wait. The
    // second tick has to look at the flag again, not rely on what held at loading.
    ctx.SoftUpdated = true;
    splash.tm3SecTick();
    EXPECT_EQ(logins, 0);
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(SplashLoaderTest, SplashTakesTheProgramFoldersOwnPicture)
{
    QImage own(30, 10, QImage::Format_RGB32);
    own.fill(Qt::red);
    // The format is given explicitly because QImage::save would otherwise derive it from the
    // suffix, and .DAT names no image format.
    ASSERT_TRUE(own.save(app.file(QStringLiteral("DAT/F14.DAT")), "PNG"));
    frmFlash splash(loader(), ctx.AppPath, {});
    EXPECT_EQ(splash.img()->pixmap().size(), QSize(30, 10));
}
