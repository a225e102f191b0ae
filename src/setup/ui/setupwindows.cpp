#include "setup/ui/setupwindows.h"

#include "platform/workwindows.h"
#include "setup/ui/frmjcf.h"

void registerSetupWindows(WorkWindows &windows, const SetupWindowContext &context)
{
    // One line per window; each window's factory lives beside the window.
    windows.registerWindow(Win::frmJCF, [context](const WindowRequest &) { return newFrmJCF(context); });
}
