// The work of the splash window, without the window: the sealed master path for the session,
// the one meet session of the run, the self-test of what the program needs on this machine
// (compression, its resources, the SQLite driver, code page 936, the document converter),
// the recovery of a meet whose session did not end, and the choice of the first window.
//
// The windows that open after the splash and the work of later parts of the program (the
// migration and synchronisation windows, the update check, the converter) come in through
// FirstWindowHooks; a window that is not there yet falls back to the login window.
#pragma once
#include "meetdb/interruptedsave.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct AppContext;
struct MeetValues;
class SettingsStore;

// The text RegConn seals: this marker, then the master's path.
inline const QString RegConnPrefix = QStringLiteral("<zevinfo>");
inline const QString RegConnName = QStringLiteral("RegConn");

// One thing the program needs on this machine. test gives "" when it is there, else why not.
struct ComponentCheck {
    QString name;                   // what is shown when it fails ("SQLite 数据库驱动")
    std::function<QString()> test;
};

// The pieces the later parts of the program plug in. Each may stay empty.
struct FirstWindowHooks {
    // Creates TheMeetDb (the one meet session of the run).
    std::function<void()> createMeetDb;
    // The admission of the meet the recovery would save (see LeftSessionServices).
    std::function<MeetFileAdmission(const QString &file, MeetFileWay way)> admitLeftMeet;
    // Opens the meet left by a session that did not end, saves it back and ends that session.
    std::function<RecoveredSession()> saveLeftSession;
    // Archives the master of the meet; the archive's path, "" when none was written.
    std::function<QString(const QString &gameName)> archiveMaster;
    // Puts the document converter in place (unpacked into the cache folder when missing) and
    // tests that it can run: "" when it can, else why not.
    std::function<QString()> deployConverter;
    // The update check in its start mode; it runs on by itself and may set SoftUpdated.
    std::function<void(int mode)> startUpdateCheck;
    // Mount points of the removable drives.
    std::function<QStringList()> listUsbDrives;
    // The first windows. The login window is always there; the migration window (no master)
    // and the synchronisation window (program on a removable drive) are shown when plugged in.
    std::function<void()> showLogin;
    std::function<void()> showMigration;
    std::function<void(const QString &qdType)> showSync;
};

// The first window after the splash.
enum class FirstWindow {
    None,       // the update window took over
    Login,
    Migration,  // no master on a fixed drive
    Sync,       // the program runs from a removable drive
};

// A failed start check: the step (0 compression, then the checks from 1 on) and what failed.
struct LoaderFailure {
    int step = 0;
    QStringList failures;
};

class SplashLoader {
public:
    SplashLoader(AppContext &ctx, SettingsStore &settings, FirstWindowHooks hooks);

    // What the splash does when it loads: RegConn (the sealed master path) is stored and the
    // meet session of the run is made. False when RegConn could not be stored.
    bool onLoad();

    // The loader: compression self-test, the checks, the converter, the crash recovery and
    // the update check. A failure names the step and what failed; the program must then end.
    std::optional<LoaderFailure> runLoader();
    bool loaderRunning() const { return m_loaderRunning; }

    // Step 0: compresses a small file in the Temp folder. "" when that worked, else why not.
    QString compressionSelfTest() const;
    // What the program needs on this machine (resources, SQLite driver, code page 936, and the
    // converter once it is plugged in), in the order they are tested.
    QList<ComponentCheck> componentChecks() const;
    void setComponentChecks(QList<ComponentCheck> checks) { m_checks = std::move(checks); }

    // A meet whose session did not end is opened, saved back and archived (RecoverLeftSession
    // with the hooks' admission, session and archive).
    Recovery recoverLeftSession();
    // The box of a recovery that did not use the meet it found ("" for none), which the splash
    // shows over the first window: shown while no other window is open, closing it would end
    // the program.
    QString recoveryNote() const { return m_recoveryNote; }

    // The update check found a new version and shows its own window instead of any other.
    bool updateTookOver() const;
    // The first window: sets OnFixedDrive from the removable drives and gives the window to
    // open, the fall-backs applied (see FirstWindowHooks).
    FirstWindow chooseFirstWindow();
    // Opens the chosen window through the hooks.
    void openFirstWindow(FirstWindow window);

    const FirstWindowHooks &hooks() const { return m_hooks; }

private:
    AppContext &m_ctx;
    SettingsStore &m_settings;
    FirstWindowHooks m_hooks;
    QList<ComponentCheck> m_checks;
    bool m_loaderRunning = false;
    QString m_recoveryNote;
};

// Fills the hooks that the program's own parts serve: the meet session of the run (it writes
// into values, which must outlive it), the recovery through a temporary session of its own,
// the archive of the master and the removable drives. The windows stay the caller's.
void useProgramServices(FirstWindowHooks &hooks, AppContext &ctx, SettingsStore &settings, MeetValues &values);

// The message of a failed start check (RunSystemPatch here: there is no patch program to run,
// so the box says what is missing and how to put it back). Title "需安装补丁-" and the step.
QString loaderFailureText(const LoaderFailure &failure);
QString loaderFailureTitle(const LoaderFailure &failure);

// True when path lies inside one of the folders (mount points).
bool isInsideAnyFolder(const QString &path, const QStringList &folders);
