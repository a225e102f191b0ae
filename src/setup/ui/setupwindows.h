// The windows of the main menu's setup work (events, groups, scoring tables, records,
// regulations and so on), registered with the program's window registry at start. Each
// window's factory reads the open meet from the context when the menu opens it.
#pragma once
#include "meetdb/standingschange.h"

#include <QPixmap>
#include <functional>

struct AppContext;
class WindowServices;
class WorkWindows;

// The pictures of a setup grid's marker column: the current row's and the add line's.
struct GridMarkers {
    QPixmap row;
    QPixmap add;
};

// What the setup windows are built with; services may be null (then a window skips the help
// and video buttons' set-up).
struct SetupWindowContext {
    AppContext *ctx = nullptr;
    WindowServices *services = nullptr;
    // The main window's picture store (PicFlx) and whether it is closing itself after idle
    // time (PCStop); empty while the shell gives none.
    std::function<QPixmap(int row, int column)> PicFlx;
    std::function<bool()> PCStop;
    // Result entry's keeping of the standings: a change of place points scores the rounds it
    // changes again, asking first for finished ones; empty: the points alone.
    StandingsChanger changeStandings;
};

void registerSetupWindows(WorkWindows &windows, const SetupWindowContext &context);
