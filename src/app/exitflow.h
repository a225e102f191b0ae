// The end of a run: the idle close and the exit of the main window.
//
// Idle close: a 60-second tick counts whole minutes without keyboard or mouse input and asks
// the main window to close once PCStopMin of them have passed. It never ends the session under
// a modal box or a long operation: when the time is up while the program is not idle at its
// top level, the close waits for a later tick at which it is (input in between starts the
// count again).
//
// Exit, in this order: stop the idle tick, close the video and the open work window, store the
// next temporary athlete id (TMaID), offer the close-out when the meet is over and its settings
// were never backed up online (not on an idle close), save the session back over the master
// (ClassTerminate), archive the saved master, and then open the synchronisation window (normal
// exit) or end the program (idle close, program update). The windows around it (video, work
// window, close-out, synchronisation, updater) are hooks, so that they plug in as they come.
#pragma once
#include "platform/systemidle.h"
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct AppContext;
struct MeetValues;
class DataAccess;

// Idle minutes when the settings row holds none, and the range the About window offers.
constexpr int DefaultPCStopMin = 9;
constexpr int MinPCStopMin = 3;
constexpr int MaxPCStopMin = 30;

// The idle minutes of the settings row PCStop/Min: DefaultPCStopMin when the row is missing or
// holds no positive number.
int idleMinutesSetting(DataAccess &da);
// Stores the idle minutes in the row; false (counted in RunSqlNu) when it cannot be written.
bool storeIdleMinutes(DataAccess &da, int minutes);

// A stamp that changes with every keyboard or mouse input the program receives.
using InputClock = std::function<qint64()>;

// Counts the user input of the whole program: an event filter on the application.
class AppInputClock : public QObject {
public:
    // Installs itself on the running application (QCoreApplication::instance()).
    AppInputClock();
    ~AppInputClock() override;
    qint64 stamp() const { return m_stamp; }
    InputClock clock() const
    {
        return [this] { return m_stamp; };
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 m_stamp = 0;
};

// The input clock of the idle close: the display server's idle time where it tells it, so that
// a user at work in another program keeps the meet open; this program's own input (own)
// elsewhere. nowMs is a steady millisecond clock.
InputClock sessionInputClock(SystemIdleSource system, InputClock own, std::function<qint64()> nowMs);

// Set while a long operation lets window messages run (copying, synchronising, waiting for a
// reply), so that nothing ends the session underneath it.
class BusyFlag {
public:
    bool busy() const { return m_depth > 0; }

    class Scope {
    public:
        explicit Scope(BusyFlag &flag) : m_flag(flag) { ++m_flag.m_depth; }
        ~Scope() { --m_flag.m_depth; }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        BusyFlag &m_flag;
    };

private:
    int m_depth = 0;
};

// True when the program is idle at its top level: no modal window is shown, no nested event
// loop runs (a modal box, a menu, a wait) and busy is not set.
bool programAtTopLevel(const BusyFlag *busy);

// The count of the idle close, without a timer: tick() is called once a minute.
class IdleCheck {
public:
    enum class Tick {
        Active,    // input since the last tick: the count starts again
        Counting,  // one more idle minute, the limit not reached
        Waiting,   // the limit is reached, but the program is not idle at its top level
        Close,     // the limit is reached: the main window closes (PCStop is set)
    };

    IdleCheck(InputClock lastInput, std::function<bool()> atTopLevel);

    // Starts counting from now (the input stamp seen now, count 0).
    void restart();
    Tick tick();

    // Idle minutes allowed; a new value counts from the next tick.
    int PCStopMin = DefaultPCStopMin;
    // Whole idle minutes counted.
    int PCStopmCount = 0;
    // The main window is closing itself because of idleness.
    bool PCStop = false;

private:
    InputClock m_lastInput;
    std::function<bool()> m_atTopLevel;
    qint64 m_lastInputTick = 0;
};

// The timer of the idle close (tmPCStop, every 60000 ms): a tick switches it off, counts, and
// switches it on again, unless the count closes the main window.
class IdleCloser : public QObject {
public:
    IdleCloser(IdleCheck &check, std::function<void()> closeMainWindow, QObject *parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }
    // One tick, as the timer runs it.
    IdleCheck::Tick onTick();

    IdleCheck &check() { return m_check; }
    QTimer &timer() { return m_timer; }

private:
    IdleCheck &m_check;
    std::function<void()> m_closeMainWindow;
    QTimer m_timer;
};

// The windows and services around the exit. An empty hook is a window that is not there.
struct ExitHooks {
    std::function<void()> closeVideo;          // the help video window, when open (EndVideo)
    std::function<void()> unloadWorkWindow;    // the work window the main window still holds
    std::function<bool()> updateRunning;       // an update is being downloaded (LvRunning)
    // The close-out window (frmFinish with FinishMode "Finish") shown modeless, the main window
    // hidden; the session stays open and the close-out window shows the main window again.
    std::function<void()> openCloseOut;
    std::function<void()> disableMainWindow;
    std::function<void()> closeSubEventNames;  // the shared recordset of sub-event names
    // The synchronisation window (qdType "End"); it ends the program when it is done.
    std::function<void()> openSync;
    // The updater after a program update, started only through its verified path.
    std::function<void()> startUpdater;
    std::function<void()> endProgram;
};

// The open meet session as the exit needs it.
struct ExitSession {
    // The meet's data access; nullptr when no meet is open.
    std::function<DataAccess *()> data;
    // Ends the session, saving it back over the master (ClassTerminate), and releases it; true
    // when the save replaced the master (DbSaved). Called only when data() is not nullptr.
    std::function<bool()> end;
};

// The program's session, ctx.TheMeetDb: its data access, and its end: ClassTerminate, then the
// object is released; DbSaved comes from the values the session writes.
ExitSession theMeetSession(AppContext &ctx, MeetValues &values);

// True when the meet is over: every ordinary round has a competition unit, and there are
// heats of finals or combined totals (roundID 6 or 9), all of them with results ("CJ").
// False as well when the meet cannot be read.
bool meetFinished(DataAccess &da);

// The words of the close-out offer.
QString closeOutOfferText();

class ExitFlow {
public:
    enum class Reason { User, Idle };
    enum class Outcome {
        CloseOut,       // the close-out window took over; the session is still open
        Synchronise,    // the synchronisation window took over; it ends the program
        Ended,          // the program was ended (after an update: the updater was started)
        AlreadyRunning, // an exit was already under way
    };

    ExitFlow(AppContext &ctx, ExitSession session, ExitHooks hooks);

    // The idle close whose tick is stopped at the start of the exit (optional).
    void setIdleCloser(IdleCloser *idle) { m_idle = idle; }

    Outcome run(Reason reason);

    // Whether the exit would offer the close-out now (the tests of step 3, without a box).
    bool closeOutDue(DataAccess &da, Reason reason) const;
    // The archive made by the last exit ("" when none was made).
    QString lastArchive() const { return m_lastArchive; }

private:
    static void call(const std::function<void()> &hook);

    AppContext &m_ctx;
    ExitSession m_session;
    ExitHooks m_hooks;
    IdleCloser *m_idle = nullptr;
    bool m_running = false;
    QString m_lastArchive;
};
