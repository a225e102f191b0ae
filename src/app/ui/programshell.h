// The program's windows from the splash to the exit, wired together: the splash and its
// loader, the login window, entering a meet, the main window with its dispatcher, the schedule
// lock, the idle close and the exit. main() makes one; tests make their own on a program
// folder of their own.
#pragma once
#include "platform/systemidle.h"
#include "platform/ui/webpage.h"
#include "app/dispatcher.h"

#include <QDateTime>
#include <QPointer>
#include <functional>
#include <memory>

struct AppContext;
struct BooksWindowContext;
class SettingsStore;
class frmFlash;
class frmLogin;
class frmSoftAsyc;
class frmDBTransfer;
class frmLV;
class frmMain;
class DispatcherUi;
class WorkWindows;
class ZEVxmlHttp;
class QObject;
struct ServicesWindowContext;
class frmServer;

class ProgramShell {
public:
    struct Options {
        PlaySound playSound;                          // empty: the command-line player
        std::function<void()> endProgram;             // empty: leave the event loop
        std::function<QStringList()> listUsbDrives;   // empty: the machine's removable drives
        std::function<QStringList()> localRoots;      // empty: the machine's local drives
        std::function<QString()> pickFolder;          // empty: the folder picker
        QString runningProgram;                       // empty: this program's executable
        std::function<bool(const QString &path)> openFile;   // empty: the desktop's opener
        SystemIdleSource systemIdle;                  // empty: the X11 display's idle time
        std::function<QString()> checkConverter;      // the start's converter check; empty: none
        // The clients of the online services of the login, close-out and services windows;
        // empty: the program's own.
        std::function<ZEVxmlHttp *(QObject *owner)> createHttpClient;
        // The clock of the services windows; empty: the system's.
        std::function<QDateTime()> now;
        // The books' registration of their windows; empty: registerBooksWindows (tests look at
        // what the shell hands it).
        std::function<void(WorkWindows &windows, const BooksWindowContext &context)> booksRegistration;
        // The page of the WeChat binding window. main() hands it the desktop's web engine
        // (createWebEnginePage), which only the program links: a test's program stays free of
        // the engine's load unless it shows a real page.
        WebPageFactory webPages;
    };

    ProgramShell(AppContext &ctx, SettingsStore &settings, Options options = {});
    ~ProgramShell();
    ProgramShell(const ProgramShell &) = delete;
    ProgramShell &operator=(const ProgramShell &) = delete;

    // Shows the splash window; its timers carry the start on to the first window.
    void start();

    frmFlash *splash() const;
    frmLogin *login() const;
    frmSoftAsyc *syncWindow() const;
    frmDBTransfer *migrationWindow() const;
    frmMain *mainWindow() const;
    DispatcherUi *dispatcher() const;
    WorkWindows &workWindows();
    // The context the services windows were registered with.
    const ServicesWindowContext &servicesContext() const;
    // The updater's window once a check made it, else null.
    frmLV *updaterWindow() const;
    // The data service's window while it exists, else null.
    frmServer *dataServerWindow() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};
