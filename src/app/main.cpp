// The program: runs the start checks, then the splash window carries the start on to the
// first window.
#include "core/appcontext.h"
#include "core/meetdb.h"
#include "core/splashloader.h"
#include "core/startup.h"
#include "core/ui/formui.h"
#include "core/ui/dispatcherui.h"
#include "core/ui/frmflash.h"
#include "core/ui/frmstart.h"
#include "core/ui/mainwindow.h"
#include "core/dispatcher.h"
#include "core/entermeet.h"
#include "core/exitflow.h"
#include "core/schedulelock.h"
#include "core/ui/frmabout.h"
#include "core/ui/frmlock.h"
#include "core/workwindows.h"
#include "meetdb/ui/frmlogin.h"
#include "platform/resources.h"
#include "platform/settingsstore.h"
#include "platform/ui/msgboxdialog.h"

#include <QApplication>
#include <QDate>
#include <QScreen>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("meetmanager"));
    initMeetResources();
    installMsgBoxDialog();

    AppContext ctx;
    StartUp start(StartEnvironment::fromSystem(QApplication::applicationDirPath()));
    if (!start.run(ctx))
        return 0;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        ctx.DpiScale = screen->logicalDotsPerInchX() / 96.0;

    SettingsStore settings(SettingsStore::defaultPath());
    WindowServices services(ctx, desktopFileOpener());
    // "End" ends the program at once, without the normal exit.
    const auto endProgram = [] { QCoreApplication::exit(0); };

    // The main window and its dispatcher live from the entry into a meet to the end.
    WorkWindows workWindows;
    const PlaySound playSound = commandLineSoundPlayer();
    std::unique_ptr<frmMain> mainWindow;
    std::unique_ptr<MainWindowAdapter<frmMain>> mainPort;
    std::unique_ptr<DispatcherUi> dispatcher;
    std::unique_ptr<MeetEntryWindows> entry;
    std::unique_ptr<ScheduleLock> scheduleLock;
    QPointer<frmFlash> splashWindow;

    // The idle close counts the program's own input and closes only at the top level.
    AppInputClock inputClock;
    BusyFlag busy;
    IdleCheck idle(inputClock.clock(), [&busy] { return programAtTopLevel(&busy); });
    ExitHooks exitHooks;
    exitHooks.unloadWorkWindow = [&dispatcher] {
        if (dispatcher)
            dispatcher->closeWorkForm();
    };
    exitHooks.disableMainWindow = [&mainWindow] {
        if (mainWindow)
            mainWindow->setEnabled(false);
    };
    exitHooks.endProgram = endProgram;
    ExitFlow exitFlow(ctx, theMeetSession(ctx, ctx), exitHooks);

    workWindows.registerWindow(Win::frmAbout, [&](const WindowRequest &) -> QWidget * {
        AboutHooks aboutHooks;
        aboutHooks.setIdleMinutes = [&mainWindow](int minutes) { mainWindow->PCStopMin = minutes; };
        return new frmAbout(ctx, ctx.TheMeetDb->data(), scheduleLock.get(), aboutHooks, &services);
    });

    const auto showMainForm = [&](QWidget *login) {
        MainWindowServices mainServices;
        mainServices.windowServices = &services;
        mainServices.playSound = [playSound](const QString &file) { playSound(file); };
        mainWindow = std::make_unique<frmMain>(ctx, ctx.TheMeetDb->data(), mainServices);
        mainPort = std::make_unique<MainWindowAdapter<frmMain>>(*mainWindow);
        dispatcher = std::make_unique<DispatcherUi>(
            *mainPort, ctx, workWindows, playSound,
            [&ctx]() -> DataAccess * { return ctx.TheMeetDb ? &ctx.TheMeetDb->data() : nullptr; },
            [] { return QDateTime::currentDateTime(); });
        QObject::connect(mainWindow.get(), &frmMain::menuItemChosen, dispatcher.get(), &DispatcherUi::menuItemChosen);
        QObject::connect(mainWindow.get(), &frmMain::buttonChosen, dispatcher.get(), &DispatcherUi::buttonChosen);
        QObject::connect(mainWindow.get(), &frmMain::idleCheckDue, mainWindow.get(), [&] {
            idle.PCStopMin = mainWindow->PCStopMin;
            if (idle.tick() == IdleCheck::Tick::Close) {
                mainWindow->PCStop = true;
                mainWindow->close();
            }
        });
        mainWindow->setExitHandler([&] {
            const ExitFlow::Outcome outcome =
                exitFlow.run(mainWindow->PCStop ? ExitFlow::Reason::Idle : ExitFlow::Reason::User);
            if (outcome == ExitFlow::Outcome::CloseOut) {
                mainWindow->hide();   // the close-out window shows it again
                return false;
            }
            return outcome != ExitFlow::Outcome::AlreadyRunning;
        });
        idle.restart();
        // The lock pictures: a double-click locks or unlocks the pre-meet work.
        scheduleLock = std::make_unique<ScheduleLock>(ctx, ctx.TheMeetDb->data(), settings);
        QObject::connect(mainWindow->imgLock(), &PictureButton::doubleClicked, mainWindow.get(), [&] {
            if (LockSchedule(*scheduleLock, &services, mainWindow.get()))
                mainWindow->LockSQBP();
        });
        QObject::connect(mainWindow->imgUnLock(), &PictureButton::doubleClicked, mainWindow.get(), [&] {
            if (UnlockSchedule(*scheduleLock, &services, mainWindow.get()))
                mainWindow->showUnlocked();
        });
        ShowMainForm(mainWindow.get(), splashWindow, login);
    };

    LoginHooks loginHooks;
    loginHooks.endProgram = endProgram;
    loginHooks.enterMeet = [&](frmLogin *login, const MeetItem &meet) {
        MeetEntryWindows::Hooks entryHooks;
        entryHooks.showMainForm = [&showMainForm, login] { showMainForm(login); };
        entryHooks.endProgram = endProgram;
        entry = std::make_unique<MeetEntryWindows>(ctx, login, &services, entryHooks);
        EnterMeet(ctx, ChosenMeet{meet.name, meet.itemData}, QDate::currentDate(), *entry);
    };
    FirstWindowHooks hooks;
    useProgramServices(hooks, ctx, settings, ctx);
    hooks.showLogin = [&] {
        auto *login = new frmLogin(ctx, settings, programGameNameReader(ctx), loginHooks, &services);
        login->setAttribute(Qt::WA_DeleteOnClose);
        login->show();
    };

    SplashLoader loader(ctx, settings, hooks);
    frmFlash splash(loader, ctx.AppPath, endProgram);
    splashWindow = &splash;
    splash.show();
    return QApplication::exec();
}
