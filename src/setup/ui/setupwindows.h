// The windows of the main menu's setup work (events, groups, scoring tables, records,
// regulations and so on), registered with the program's window registry at start. Each
// window's factory reads the open meet from the context when the menu opens it.
#pragma once
#include <QPixmap>
#include <functional>

struct AppContext;
class WindowServices;
class WorkWindows;

// What the setup windows are built with; services may be null (then a window skips the help
// and video buttons' set-up).
struct SetupWindowContext {
    AppContext *ctx = nullptr;
    WindowServices *services = nullptr;
    // The main window's picture store (PicFlx) and whether it is closing itself after idle
    // time (PCStop); empty while the shell gives none.
    std::function<QPixmap(int row, int column)> PicFlx;
    std::function<bool()> PCStop;
};

void registerSetupWindows(WorkWindows &windows, const SetupWindowContext &context);
