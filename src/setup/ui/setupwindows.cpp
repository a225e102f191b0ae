#include "setup/ui/setupwindows.h"

#include "platform/workwindows.h"

void registerSetupWindows(WorkWindows &windows, const SetupWindowContext &context)
{
    // One line per window; each window's factory lives beside the window.
    (void)windows;
    (void)context;
}
