// The windows of the main menu's scheduling work (rounds, heats, timetable, qualifying marks
// and so on), registered with the program's window registry at start. Each window's factory
// reads the open meet from the context when the menu opens it.
#pragma once

struct AppContext;
class WindowServices;
class WorkWindows;

// What the scheduling windows are built with; services may be null (then a window skips the
// help and video buttons' set-up). Windows of other subsystems that a scheduling window opens
// come in here as hooks, empty until their subsystem fills them.
struct SchedulingWindowContext {
    AppContext *ctx = nullptr;
    WindowServices *services = nullptr;
};

void registerSchedulingWindows(WorkWindows &windows, const SchedulingWindowContext &context);
