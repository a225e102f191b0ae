// The windows of the main menu's entries work (participating units, and those to come: the
// entry form, the entrant lists, bib numbers and so on), registered with the program's window
// registry at start. Each window's factory reads the open meet from the context when the menu
// opens it.
#pragma once
#include "meetdb/standingschange.h"

#include <QPixmap>
#include <functional>

struct AppContext;
class SettingsStore;
class WindowServices;
class WorkWindows;

// What the entries windows are built with; services may be null (then a window skips the
// help and video buttons' set-up).
struct EntriesWindowContext {
    AppContext *ctx = nullptr;
    WindowServices *services = nullptr;
    // The main window's picture store (PicFlx): row 10 holds the grids' markers, column 1 the
    // current row's and column 3 the add line's. Empty: no markers.
    std::function<QPixmap(int row, int column)> PicFlx;
    // The machine's settings (the entry workbooks' sheet key); null: the defaults.
    const SettingsStore *settings = nullptr;
    // Result entry's keeping of the standings: a test or special-recruit mark set in the entry
    // form ranks again the rounds the athlete took part in, asking first for finished ones;
    // empty: the mark alone.
    StandingsChanger changeStandings;
};

void registerEntriesWindows(WorkWindows &windows, const EntriesWindowContext &context);
