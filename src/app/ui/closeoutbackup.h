// The online backup of the close-out window: the window's own client of the online services,
// made with its first backup and released when the window closes (a backup on its way then
// ends where it is), and the meet session's whole-file work around it.
#pragma once
#include "meetdb/newmeet.h"

#include <functional>

struct AppContext;
class QObject;
class ZEVxmlHttp;
class frmFinish;

struct CloseOutBackupHooks {
    // The meet session objects ended and opened around the preparation.
    MeetSessionFactory makeSession;
    // Opens (true) or closes the shared sub-event names on the program's session.
    std::function<void(bool open)> openSubEventNames;
    // Makes the window's client; empty: the program's own.
    std::function<ZEVxmlHttp *(QObject *owner)> createHttpClient;
    // Stops the program at once.
    std::function<void()> endProgram;
};

// The backup button of the close-out window, once the dates and names passed their checks.
void BackUpFromCloseOut(frmFinish *window, AppContext &ctx, const CloseOutBackupHooks &hooks);
