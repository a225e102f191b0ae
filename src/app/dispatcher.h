// The menu dispatcher: what happens when a sub-menu item of the main window is chosen. It
// refuses the item when the meet was last opened by a newer program, when the schedule lock
// closes the pre-meet part of the menu, or when the item's window is not available; plays the
// tick; runs the item's pre-checks with the main window disabled; and opens either the chosen
// work window or the window that has to be completed first. Opening a window (load it, show
// it modeless, hide the main window) is the host's: the widget glue in ui/dispatcherui.h, or
// a spy in tests.
//
// Menu code = button index × 10 + item index (1..6). The three picture buttons without a
// sub-menu (7, 9, 10) open their window without guard or check.
#pragma once
#include "platform/workwindows.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class DataAccess;
struct AppContext;

// Plays a sound file without waiting for it; empty: the program stays silent.
using PlaySound = std::function<void(const QString &file)>;

// A player through the system's command-line player (aplay, else paplay); silent when there
// is none.
PlaySound commandLineSoundPlayer();

// What the dispatcher needs of the main window and the windows around it.
class DispatchHost {
public:
    virtual ~DispatchHost() = default;
    // The main window's sound switch.
    virtual bool soundOn() const = 0;
    // Busy: the main window disabled with the hourglass pointer; not busy: enabled, pointer reset.
    virtual void setBusy(bool busy) = 0;
    // Loads the window, shows it modeless and hides the main window; false when it could not
    // be built.
    virtual bool openWindow(const WindowRequest &request) = 0;
    // Runs an item that opens no window.
    virtual void runAction(const QString &action) = 0;
};

// The outcome of one dispatch, for the caller and for tests.
struct DispatchOutcome {
    enum class Kind {
        Refused,     // a guard refused the item before any check ran
        NoWindow,    // the checks (or a declined rounds window) left nothing to open
        Window,      // request was opened
        Action,      // the item's routine ran
    };
    Kind kind = Kind::NoWindow;
    WindowRequest request;   // the window opened, or the action run
};

class MenuDispatcher {
public:
    // meet: the open meet's data access, nullptr while no meet is open. now: the clock.
    MenuDispatcher(const AppContext &context, const WorkWindows &windows, DispatchHost &host,
                   PlaySound playSound, std::function<DataAccess *()> meet, std::function<QDateTime()> now);

    // A sub-menu item was chosen.
    DispatchOutcome dispatch(int code);
    // A picture button without a sub-menu (7, 9, 10) was clicked.
    DispatchOutcome dispatchButton(int button);

    // The window that a menu code leads to in the meet's present state, with the messages of
    // the checks shown on the way; an empty window when none opens. direct: the window to be
    // completed first was chosen by the order-book check, which opens it without asking
    // whether the sign-up is over. Runs no guard and opens nothing.
    struct Route {
        WindowRequest request;
        bool direct = false;
    };
    Route route(int code, DataAccess &da);

    // True when the meet was last opened by a newer program than this one (versions compared
    // as numbers); a box says so.
    bool refusedByVersion(DataAccess &da) const;

private:
    Route sequenceA(DataAccess &da);
    Route sequenceB(int code, DataAccess &da);
    std::optional<Route> preMeetGate(DataAccess &da);
    DispatchOutcome open(const Route &route, DataAccess &da);
    bool available(const QString &target) const;

    const AppContext &m_context;
    const WorkWindows &m_windows;
    DispatchHost &m_host;
    PlaySound m_playSound;
    std::function<DataAccess *()> m_meet;
    std::function<QDateTime()> m_now;
};

// The message of an item whose window is not available yet.
QString unavailableItemText();
