/*
 * Builds the program's windows and joins them through hooks, so that the windows need not know
 * each other. The constructor fills the window contexts and registers a maker for each work
 * window; start then shows the splash window, whose loader goes on to the login, sync or migration
 * window. Entering a meet from the login builds the main window with its dispatcher and schedule
 * lock, and closing that window runs the exit flow. The state behind this sits in one Parts
 * object, and the hooks look windows up there when they run, so a window not yet made or already
 * closed reads as null.
 */
#include "app/ui/programshell.h"

#include "core/appcontext.h"
#include "core/texthelpers.h"
#include "app/entermeet.h"
#include "app/exitflow.h"
#include "meetdb/meetdb.h"
#include "app/schedulelock.h"
#include "app/splashloader.h"
#include "app/ui/dispatcherui.h"
#include "platform/ui/formui.h"
#include "app/ui/frmabout.h"
#include "app/ui/frmdbtransfer.h"
#include "app/ui/frmsoftasyc.h"
#include "app/ui/frmflash.h"
#include "app/ui/frmlock.h"
#include "app/ui/frmstart.h"
#include "app/ui/mainwindow.h"
#include "platform/workwindows.h"
#include "app/ui/frmlogin.h"
#include "app/ui/closeoutbackup.h"
#include "app/ui/loginrestore.h"
#include "app/ui/bookshooks.h"
#include "books/ui/bookswindows.h"
#include "entries/ui/frmeventsign.h"
#include "meetdb/ui/frmfinish.h"
#include "online/zevxmlhttp.h"
#include "platform/drives.h"
#include "platform/processes.h"
#include "platform/settingsstore.h"
#include "entries/ui/entrieswindows.h"
#include "results/resultentrylink.h"
#include "results/ui/resultswindows.h"
#include "scheduling/ui/schedulingwindows.h"
#include "services/ui/frmsignprowebtxmbm.h"
#include "services/ui/frmlv.h"
#include "services/ui/frmserver.h"
#include "services/updateswap.h"
#include "services/ui/serviceswindows.h"
#include "setup/subevents.h"
#include "setup/ui/setupwindows.h"

#include <QLabel>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QProcess>

namespace {

// The menu item of the close-out window, which the exit opens as well.
constexpr int kCloseOutMenuCode = 84;

} // namespace

// Holds the state that the hooks share. Members are built in the order of their declaration and
// destroyed in reverse, and several keep a reference or pointer to an earlier one, so moving a
// declaration can leave such a reference dangling.
struct ProgramShell::Parts {
    // The options member is filled before services and idle read it, and inputClock is built
    // before idle takes its clock. Read the options member here, not the parameter o, which has
    // been moved from.
    Parts(AppContext &c, SettingsStore &s, Options o)
        : ctx(c), settings(s), options(std::move(o)),
          services(ctx, options.openFile ? options.openFile : desktopFileOpener()),
          idle(sessionInputClock(options.systemIdle ? options.systemIdle : x11IdleSource(), inputClock.clock(), TickMs),
               [this] { return programAtTopLevel(&busy); }),
          exitFlow(ctx, theMeetSession(ctx, ctx), exitHooks())
    {
        // With the defaults put in here, later code calls playSound and endProgram without testing
        // them, and the dispatcher receives a player that is not empty.
        if (!options.playSound)
            options.playSound = commandLineSoundPlayer();
        // The default ends the Qt event loop with code 0 and then returns to its caller, so code
        // after a call to endProgram still runs.
        if (!options.endProgram)
            options.endProgram = [] { QCoreApplication::exit(0); };
    }

    // Runs inside the constructor's initialiser list, before the dispatcher, main window and
    // updater members exist. That works because the lambdas just capture this and read those
    // members when the exit calls them.
    ExitHooks exitHooks()
    {
        ExitHooks hooks;
        hooks.unloadWorkWindow = [this] {
            if (dispatcher)
                dispatcher->closeWorkForm();
        };
        hooks.disableMainWindow = [this] {
            if (mainWindow)
                mainWindow->setEnabled(false);
        };
        // Closing the list needs no meet data, so null is passed even while a meet is open.
        hooks.closeSubEventNames = [] { OpenSubEventNames(nullptr, false); };
        // Asks without making the updater window: when no check was ever started the pointer is
        // null and the answer is false.
        hooks.updateRunning = [this] { return updater && updater->updater().LvRunning(); };
        // The update program swaps the new program in once this one has ended; it gets the
        // staged program's size and digest from the signed manifest, as an argument list.
        hooks.startUpdater = [this] {
            // The request is taken at the moment of the exit, so a program staged shortly before
            // still counts.
            const std::optional<UpdateSwapRequest> staged =
                updater ? updater->updater().stagedProgram() : std::nullopt;
            // No updater window, or nothing staged, means that there is nothing to swap and no
            // process is started.
            if (!staged)
                return;
            // With AppPath "/opt/meet" this gives "/opt/meet/DAT/Lv00.DAT".
            const QString program = ctx.AppPath + QStringLiteral("/DAT/Lv00.DAT");
            // A detached process outlives this one, which the swap depends on. The last argument
            // makes the program folder its working directory. A failed start is logged and the
            // hook returns normally.
            if (!QProcess::startDetached(program, updateSwapArguments(*staged), ctx.AppPath))
                qWarning("the update program could not be started");
        };
        hooks.endProgram = [this] { options.endProgram(); };
        hooks.openSync = [this] { showSync(QStringLiteral("End")); };
        // The close-out window as its menu item opens it: modeless over the hidden main window,
        // which comes back when it closes; the session stays open.
        hooks.openCloseOut = [this] {
            // Code 84 is button 8, item 4, by the rule button × 10 + item, so the exit and the
            // menu open the same target.
            if (dispatcher)
                dispatcher->openWindow(WorkWindows::menuTarget(kCloseOutMenuCode));
        };
        return hooks;
    }

    void showMainForm(QWidget *loginWindow);
    FinishWindowHooks finishHooks();
    void prepareNewMeet(QWidget *loginWindow);
    void enterMeet(frmLogin *loginWindow, const ChosenMeet &meet);
    void showLogin();
    void showSync(const QString &qdType);
    void showMigration();
    QString runningProgram() const;
    QStringList localRoots() const;
    frmLV *updaterWindow();

    AppContext &ctx;
    SettingsStore &settings;
    Options options;
    WindowServices services;
    WorkWindows workWindows;

    // The idle close counts the session's input (the program's own where the display server
    // does not tell it) and closes only at the top level.
    AppInputClock inputClock;
    // The idle check's test holds the address of this flag, so the flag is declared before idle
    // and outlives it.
    BusyFlag busy;
    IdleCheck idle;
    ExitFlow exitFlow;

    FirstWindowHooks firstWindow;
    LoginHooks loginHooks;
    std::unique_ptr<SplashLoader> loader;
    // Refers to the loader above, so it is declared after it and destroyed first.
    std::unique_ptr<frmFlash> splash;
    // The login, sync and migration windows delete themselves when closed; a QPointer then turns
    // null by itself, which is what the tests on these members rely on.
    QPointer<frmLogin> login;
    QPointer<frmSoftAsyc> sync;
    QPointer<frmDBTransfer> migration;
    // The main window and what serves it live from the entry into a meet to the end.
    std::unique_ptr<MeetEntryWindows> entry;
    // The adapter below refers to this window and the dispatcher to the adapter. Declared in this
    // order, they are destroyed dispatcher first and window last.
    std::unique_ptr<frmMain> mainWindow;
    std::unique_ptr<MainWindowAdapter<frmMain>> mainPort;
    std::unique_ptr<DispatcherUi> dispatcher;
    std::unique_ptr<ScheduleLock> scheduleLock;
    // Result entry while it is loaded, for the heat window and the officials' terminals.
    ResultEntryHandle resultEntry;
    // The results windows and the online services both get the address of this one object, which
    // is how they meet; it has to stay at a fixed place while any of them is open.
    ResultEntryLinks resultEntryLinks;
    // What the online and network services' windows are built with.
    ServicesWindowContext servicesContext;
    // The updater's one window, made at the first check (the start's or About's).
    QPointer<frmLV> updater;
    // The data service's one window, made when result entry first asks for it; it runs on
    // after result entry closes, until it is closed itself.
    QPointer<frmServer> dataServer;
    frmServer *dataServerWindow(bool create);
};

// Gives the existing window whatever create says, and makes one when create is true and a meet is
// open. A caller that passes false can thus look for the window without starting it.
frmServer *ProgramShell::Parts::dataServerWindow(bool create)
{
    // In the last two cases dataServer is null, so this single return gives either the existing
    // window or null.
    if (dataServer || !create || !ctx.TheMeetDb)
        return dataServer;
    DataServiceSetup setup;
    setup.meet = ctx.TheMeetDb;
    dataServer = new frmServer(ctx, ctx.TheMeetDb->data(), servicesContext, std::move(setup));
    return dataServer;
}

// Makes the window at the first call and gives the same one afterwards; if it has been destroyed
// since, the QPointer is null and a new one is made.
frmLV *ProgramShell::Parts::updaterWindow()
{
    if (updater)
        return updater;
    UpdaterHooks hooks;
    // The login comes back just when it is still the current form. After showSync has made the
    // sync window current, the comparison fails and the login stays as it is.
    hooks.showLoginIfCurrent = [this] {
        if (login && services.CurForm() == login)
            login->show();
    };
    hooks.mainLoaded = [this] { return mainWindow != nullptr; };
    hooks.showMainWindow = [this] {
        if (mainWindow)
            mainWindow->show();
    };
    // A staged program takes over at the exit: the main window's close saves the meet and
    // starts the update program; before any meet the program just ends.
    hooks.programStaged = [this] {
        if (mainWindow)
            mainWindow->close();
        else
            options.endProgram();
    };
    // The updater gets the bare file name: "/opt/meet/meet.bin" becomes "meet.bin".
    updater = newFrmLV(servicesContext, QFileInfo(runningProgram()).fileName(), std::move(hooks));
    return updater;
}

// Needs an open meet, because TheMeetDb is dereferenced without a test. The order is fixed by the
// references: window, adapter, dispatcher, then the connections, and the window is shown last,
// when each signal has its receiver.
void ProgramShell::Parts::showMainForm(QWidget *loginWindow)
{
    MainWindowServices mainServices;
    mainServices.windowServices = &services;
    mainServices.playSound = [this](const QString &file) { options.playSound(file); };
    // The meet is looked up at each call rather than captured, so the list works on the meet that
    // is open then, or gets null when there is none.
    mainServices.openSubEventNames = [this](bool open) {
        OpenSubEventNames(ctx.TheMeetDb ? &ctx.TheMeetDb->data() : nullptr, open);
    };
    // A factory from the options replaces the real client; either way the object passed in becomes
    // the owner.
    mainServices.createHttpClient = [this](QObject *owner) {
        return options.createHttpClient ? options.createHttpClient(owner) : new ZEVxmlHttp(ctx, owner);
    };
    mainWindow = std::make_unique<frmMain>(ctx, ctx.TheMeetDb->data(), mainServices);
    mainPort = std::make_unique<MainWindowAdapter<frmMain>>(*mainWindow);
    // The dispatcher also gets the data access as a function, so that it asks for the current meet
    // each time and can receive null.
    dispatcher = std::make_unique<DispatcherUi>(
        *mainPort, ctx, workWindows, options.playSound,
        [this]() -> DataAccess * { return ctx.TheMeetDb ? &ctx.TheMeetDb->data() : nullptr; },
        [] { return QDateTime::currentDateTime(); });
    frmMain *main = mainWindow.get();
    QObject::connect(main, &frmMain::menuItemChosen, dispatcher.get(), &DispatcherUi::menuItemChosen);
    QObject::connect(main, &frmMain::buttonChosen, dispatcher.get(), &DispatcherUi::buttonChosen);
    // Passing main as the context object ends the connection with the window, so the lambda cannot
    // run on a destroyed one.
    QObject::connect(main, &frmMain::idleCheckDue, main, [this, main] {
        // The About window writes its setting into the main window, so it is copied before each
        // tick. Choosing 30 there sets PCStopMin to 30, and the next tick already measures against
        // 30.
        idle.PCStopMin = main->PCStopMin;
        if (idle.tick() == IdleCheck::Tick::Close) {
            // Has to be set before close, since the exit handler reads it to tell an idle close
            // from one by the user.
            main->PCStop = true;
            main->close();
        }
    });
    // The result decides whether the window may close. CloseOut gives false and hides the window,
    // AlreadyRunning gives false so that a second close during a running exit is refused, and
    // other outcomes give true.
    main->setExitHandler([this, main] {
        const ExitFlow::Outcome outcome =
            exitFlow.run(main->PCStop ? ExitFlow::Reason::Idle : ExitFlow::Reason::User);
        if (outcome == ExitFlow::Outcome::CloseOut) {
            main->hide();   // the close-out window shows it again
            return false;
        }
        return outcome != ExitFlow::Outcome::AlreadyRunning;
    });
    idle.restart();

    // The lock pictures: a double-click locks or unlocks the pre-meet work.
    scheduleLock = std::make_unique<ScheduleLock>(ctx, ctx.TheMeetDb->data(), settings);
    // The pictures change when LockSchedule reports success; otherwise the window keeps showing
    // the unlocked state.
    QObject::connect(main->imgLock(), &PictureButton::doubleClicked, main, [this, main] {
        if (LockSchedule(*scheduleLock, &services, main))
            main->LockSQBP();
        // The tip under the pointer named the picture that is now hidden.
        main->lbTip()->clear();
    });
    QObject::connect(main->imgUnLock(), &PictureButton::doubleClicked, main, [this, main] {
        if (UnlockSchedule(*scheduleLock, &services, main))
            main->showUnlocked();
    });
    // Both other windows are closed by this call. The splash object stays owned by Parts, while
    // the login is deleted by its own close, so loginWindow must not be used afterwards.
    ShowMainForm(main, splash.get(), loginWindow);
}

// Builds a fresh set of hooks for each close-out window, used by the new-meet mode and by the
// registered menu window alike.
FinishWindowHooks ProgramShell::Parts::finishHooks()
{
    FinishWindowHooks hooks;
    // The session works on the values the caller passes in, not on the context's own, and belongs
    // to the caller.
    hooks.makeSession = [this](MeetValues &values) { return std::make_unique<MeetDb>(ctx, settings, values); };
    hooks.openSubEventNames = [this](bool open) {
        OpenSubEventNames(ctx.TheMeetDb ? &ctx.TheMeetDb->data() : nullptr, open);
    };
    CloseOutBackupHooks backup;
    backup.makeSession = hooks.makeSession;
    backup.openSubEventNames = hooks.openSubEventNames;
    backup.createHttpClient = options.createHttpClient;
    backup.endProgram = [this] { options.endProgram(); };
    // Captures backup by value, because the local variable is gone by the time the window calls
    // the hook.
    hooks.onlineBackup = [this, backup](frmFinish *window) { BackUpFromCloseOut(window, ctx, backup); };
    return hooks;
}

// The close-out window in its new-meet mode, modal, over the hidden login window.
void ProgramShell::Parts::prepareNewMeet(QWidget *loginWindow)
{
    if (!ctx.TheMeetDb)
        return;
    // Set before the window is built, so that the mode is in place from its constructor on. The
    // frmFinish maker in the constructor below keeps the same order.
    ctx.FinishMode = FinishModeNewMeet;
    frmFinish window(ctx, finishHooks(), &services, loginWindow);
    // Blocks until the window closes, so the caller goes on with the preparation finished or
    // abandoned; the window itself lives on the stack.
    window.exec();
}

// Hands the chosen meet to EnterMeet, which calls back through these hooks to prepare a new meet,
// show the main window or end the program. The hooks hold loginWindow as a plain pointer, valid
// while that window exists.
void ProgramShell::Parts::enterMeet(frmLogin *loginWindow, const ChosenMeet &meet)
{
    MeetEntryWindows::Hooks entryHooks;
    entryHooks.prepareNewMeet = [this, loginWindow] { prepareNewMeet(loginWindow); };
    entryHooks.showMainForm = [this, loginWindow] { showMainForm(loginWindow); };
    entryHooks.endProgram = [this] { options.endProgram(); };
    // Kept in Parts rather than as a local, so it outlives this call. Entering again replaces the
    // previous object.
    entry = std::make_unique<MeetEntryWindows>(ctx, loginWindow, &services, entryHooks);
    EnterMeet(ctx, meet, QDate::currentDate(), *entry);
}

void ProgramShell::Parts::showLogin()
{
    // Made without an owner here: its close deletes it, or else the destructor does through the
    // login pointer. The login hooks must be filled by now, which the constructor sees to.
    login = new frmLogin(ctx, settings, programGameNameReader(ctx), loginHooks, &services);
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->show();
}

QString ProgramShell::Parts::runningProgram() const
{
    return options.runningProgram.isEmpty() ? QCoreApplication::applicationFilePath() : options.runningProgram;
}

QStringList ProgramShell::Parts::localRoots() const
{
    return options.localRoots ? options.localRoots() : Drives().localRoots();
}

// Opens the sync window; qdType tells it where it was opened from, "Login" from the login window
// and "End" from the exit.
void ProgramShell::Parts::showSync(const QString &qdType)
{
    SoftSyncHooks hooks;
    hooks.pickFolder = options.pickFolder;
    hooks.drives = [this] {
        return DriveLayout{options.listUsbDrives ? options.listUsbDrives() : Drives().ListUsbDrives(), localRoots()};
    };
    hooks.closeOffice = [] {
        // Only the office programs this program started itself; anything else may hold the
        // user's unsaved work.
        ProcProcessTable children;
        for (const QString &name : {QStringLiteral("Word"), QStringLiteral("Excel")}) {
            // A process list that cannot be read is logged, and the loop still tries the next
            // name.
            if (!CloseProcesses(children, name, true))
                qWarning("the list of this program's own processes could not be read");
        }
    };
    hooks.runningProgram = runningProgram();
    hooks.openFolder = [this](const QString &folder) {
        return options.openFile ? options.openFile(folder) : desktopFileOpener()(folder);
    };
    hooks.startProgram = [](const QString &program, const QString &folder) {
        return QProcess::startDetached(program, {}, folder);
    };
    hooks.showLogin = [this] {
        // The login window is loaded again: a newer master may have come from the other side.
        if (login)
            delete login.data();
        // The old window is deleted first because showLogin overwrites the pointer; without that
        // the old one would stay open with nothing here referring to it.
        showLogin();
    };
    hooks.endProgram = [this] { options.endProgram(); };
    sync = new frmSoftAsyc(ctx, qdType, hooks, &services);
    sync->setAttribute(Qt::WA_DeleteOnClose);
    sync->show();
    // Makes the sync window the current form, which also keeps the updater from bringing the login
    // back over it.
    services.setCurForm(sync);
}

// The drive roots are read once, here, so a drive plugged in later is not in the list; the sync
// window by contrast asks for them through a function.
void ProgramShell::Parts::showMigration()
{
    MigrationHooks hooks;
    hooks.roots = localRoots();
    hooks.programFileName = QFileInfo(runningProgram()).fileName();
    hooks.showLogin = [this] { showLogin(); };
    hooks.endProgram = [this] { options.endProgram(); };
    migration = new frmDBTransfer(ctx, hooks, &services);
    migration->setAttribute(Qt::WA_DeleteOnClose);
    migration->show();
}

// Shows nothing itself: it fills contexts and hooks and registers makers that run when a window is
// asked for. The contexts are local variables, so each must be complete before it is passed to its
// register call.
ProgramShell::ProgramShell(AppContext &ctx, SettingsStore &settings, Options options)
    : m(std::make_unique<Parts>(ctx, settings, std::move(options)))
{
    m->workWindows.registerWindow(Win::frmAbout, [this](const WindowRequest &) -> QWidget * {
        AboutHooks aboutHooks;
        aboutHooks.setIdleMinutes = [this](int minutes) {
            if (m->mainWindow)
                m->mainWindow->PCStopMin = minutes;
        };
        aboutHooks.openUpdater = [this] {
            frmLV *window = m->updaterWindow();
            window->SoftLv(2);
            window->show();
            window->raise();
        };
        aboutHooks.openBlankEntryForm = [this] {
            if (m->dispatcher)
                m->dispatcher->openWindow(WindowRequest{Win::frmSignProExcel, {}});
        };
        aboutHooks.openEntryFormImport = [this] {
            if (m->dispatcher)
                m->dispatcher->openWindow(WindowRequest{Win::frmSignProExcelLoad, {}});
        };
        // Reads TheMeetDb without a test, so the About window can be opened only while a meet is
        // open. The schedule lock exists by then, as showMainForm makes it.
        return new frmAbout(m->ctx, m->ctx.TheMeetDb->data(), m->scheduleLock.get(), aboutHooks, &m->services);
    });

    SetupWindowContext setup{&m->ctx, &m->services};
    // The setup, entries and online windows use this before or after the main window exists;
    // without one they get an empty picture instead of a failure.
    setup.PicFlx = [this](int row, int column) {
        return m->mainWindow ? m->mainWindow->PicFlx().picture(row, column) : QPixmap();
    };
    setup.PCStop = [this] { return m->mainWindow && m->mainWindow->PCStop; };
    // Points and marks changed outside result entry keep the standings through result entry.
    setup.changeStandings = standingsChanger(m->ctx);
    registerSetupWindows(m->workWindows, setup);
    registerEntriesWindows(m->workWindows,
                           EntriesWindowContext{&m->ctx, &m->services, setup.PicFlx, &m->settings, setup.changeStandings});
    SchedulingWindowContext scheduling{&m->ctx, &m->services};
    // The entries' windows that the scheduling windows open.
    scheduling.showEventSign = [this](QWidget *parent, const QString &caption, int gID, int eventID) {
        if (m->ctx.TheMeetDb)
            ShowEventSign(parent, m->ctx, m->ctx.TheMeetDb->data(), caption, gID, eventID, 0, &m->services);
    };
    // Differs from the hook above in the second event: that one passes 0 for it, this one passes
    // eventID1.
    scheduling.showClashSign = [this](QWidget *parent, const QString &caption, int gID, int eventID, int eventID1) {
        if (m->ctx.TheMeetDb)
            ShowEventSign(parent, m->ctx, m->ctx.TheMeetDb->data(), caption, gID, eventID, eventID1, &m->services);
    };
    scheduling.resultEntry = &m->resultEntry;
    scheduling.changeStandings = setup.changeStandings;
    // The rounds window's team-event entries are the online sign-up's window of them.
    scheduling.makeTeamEventEntries = [this](QWidget *parent) -> QDialog * { return newFrmSignProWebTxmBM(m->ctx, parent); };
    ResultsWindowContext results{&m->ctx, &m->services};
    results.links = &m->resultEntryLinks;
    results.handle = &m->resultEntry;
    // The books use the subsystems below them directly; those reach the books through hooks.
    const BooksWindowContext books{setup};
    // Comes before the register calls below, so that scheduling and results carry the books' hooks
    // when they are registered.
    bindBooksHooks(books, scheduling, results);
    // A reference to the member in Parts, not a local: the updater and data service windows are
    // built from the same context later.
    ServicesWindowContext &online = m->servicesContext;
    // Replaces the whole context, so the fields assigned below have to come after it.
    online = ServicesWindowContext{&m->ctx, &m->services, setup.PicFlx};
    online.PlaySound = [this](const QString &file) {
        if (m->options.playSound)
            m->options.playSound(file);
    };
    online.now = m->options.now;
    online.createHttpClient = m->options.createHttpClient;
    online.settings = &m->settings;
    online.links = &m->resultEntryLinks;
    online.changeStandings = setup.changeStandings;
    // Result entry publishes team totals through the main window's client.
    bindTeamTotalsHooks(results, online, [this]() -> ZEVxmlHttp * {
        // Null until the main window has made its client on its load timer's tick, and again when
        // that client is destroyed.
        return m->mainWindow ? m->mainWindow->Http.data() : nullptr;
    });
    bindDataServerHooks(results, [this](bool create) { return m->dataServerWindow(create); });
    registerSchedulingWindows(m->workWindows, scheduling);
    registerResultsWindows(m->workWindows, results);
    (m->options.booksRegistration ? m->options.booksRegistration : registerBooksWindows)(m->workWindows, books);
    registerServicesWindows(m->workWindows, online);
    m->workWindows.registerWindow(Win::frmFinish, [this](const WindowRequest &request) -> QWidget * {
        // Null tells the caller that no window was made.
        if (!m->ctx.TheMeetDb)
            return nullptr;
        // Taken from the request each time, so a mode left from an earlier close-out does not
        // carry over; a request without the value gives an empty string.
        m->ctx.FinishMode = request.values.value(QStringLiteral("FinishMode")).toString();
        return new frmFinish(m->ctx, m->finishHooks(), &m->services);
    });

    m->loginHooks.endProgram = [this] { m->options.endProgram(); };
    m->loginHooks.enterMeet = [this](frmLogin *loginWindow, const ChosenMeet &meet) { m->enterMeet(loginWindow, meet); };

    // Fills in the program's standard services first; the assignments after it replace or add
    // single hooks and would be lost if they came earlier.
    useProgramServices(m->firstWindow, m->ctx, m->settings, m->ctx);
    // Tested first, because assigning an empty function would wipe out the standard drive list.
    if (m->options.listUsbDrives)
        m->firstWindow.listUsbDrives = m->options.listUsbDrives;
    m->firstWindow.showLogin = [this] { m->showLogin(); };
    m->firstWindow.showSync = [this](const QString &qdType) { m->showSync(qdType); };
    m->firstWindow.showMigration = [this] { m->showMigration(); };
    m->loginHooks.softSync = [this](frmLogin *) { m->showSync(QStringLiteral("Login")); };
    m->loginHooks.cloudRestore = [this](frmLogin *loginWindow) { RestoreFromCloud(loginWindow, m->ctx); };
    m->loginHooks.createHttpClient = m->options.createHttpClient;
    // Without a web page the login window says the binding is not offered.
    if (m->options.webPages)
        m->loginHooks.weChatBinding = [this](frmLogin *loginWindow) {
            showWeChatBinding(m->ctx, loginWindow, m->options.webPages, &m->services);
        };
    m->firstWindow.deployConverter = m->options.checkConverter;
    // Makes the updater window if need be and passes the mode on without showing the window here,
    // unlike the About window's hook.
    m->firstWindow.startUpdateCheck = [this](int mode) { m->updaterWindow()->SoftLv(mode); };
}

ProgramShell::~ProgramShell()
{
    // The QPointers do not own their windows, so those still open are deleted by hand; deleting
    // null does nothing. This happens in the destructor's body, while Parts and the objects that
    // the windows' hooks refer to still exist.
    delete m->dataServer.data();
    delete m->updater.data();
    delete m->login.data();
    delete m->sync.data();
    delete m->migration.data();
}

// Call after construction, when the first-window hooks are complete, since the loader is built
// from them. The splash window drives the loader, so the loader is made first.
void ProgramShell::start()
{
    // Showing a window proves a new program works: the old one kept aside is not needed.
    dropKeptProgram(m->ctx.AppPath, QFileInfo(m->runningProgram()).fileName());
    m->loader = std::make_unique<SplashLoader>(m->ctx, m->settings, m->firstWindow);
    m->splash = std::make_unique<frmFlash>(*m->loader, m->ctx.AppPath, [this] { m->options.endProgram(); });
    m->splash->setWindowTitle(m->ctx.SoftTitle);
    m->splash->show();
}

// These getters give null until the window in question has been made, and the ones backed by a
// QPointer give null again once it has been destroyed.
frmFlash *ProgramShell::splash() const { return m->splash.get(); }
frmLogin *ProgramShell::login() const { return m->login.data(); }
frmSoftAsyc *ProgramShell::syncWindow() const { return m->sync.data(); }
frmDBTransfer *ProgramShell::migrationWindow() const { return m->migration.data(); }
frmMain *ProgramShell::mainWindow() const { return m->mainWindow.get(); }
DispatcherUi *ProgramShell::dispatcher() const { return m->dispatcher.get(); }
WorkWindows &ProgramShell::workWindows() { return m->workWindows; }
const ServicesWindowContext &ProgramShell::servicesContext() const { return m->servicesContext; }
// Looks without making, unlike the function of the same name in Parts, which creates the window
// when there is none.
frmLV *ProgramShell::updaterWindow() const { return m->updater.data(); }
frmServer *ProgramShell::dataServerWindow() const { return m->dataServer.data(); }
