/*
 * Registers a factory for each scheduling window with the program's registry, so that a window is
 * built only when it is requested. Each lambda holds its own copy of the context, whose pointers
 * must therefore outlive the registry.
 */
#include "scheduling/ui/schedulingwindows.h"

#include "platform/workwindows.h"
#include "scheduling/ui/frmfz.h"
#include "scheduling/ui/frmjxtj.h"
#include "scheduling/ui/frmqu.h"
#include "scheduling/ui/frmrc.h"
#include "scheduling/ui/frmsc.h"

void registerSchedulingWindows(WorkWindows &windows, const SchedulingWindowContext &context)
{
    // One line per window; each window's factory lives beside the window.
    windows.registerWindow(Win::frmSC, [context](const WindowRequest &) { return newFrmSC(context); });
    // Only this factory also takes the request, because the heat window is opened with it.
    windows.registerWindow(Win::frmFZ, [context](const WindowRequest &request) { return newFrmFZ(context, request); });
    windows.registerWindow(Win::frmRC, [context](const WindowRequest &) { return newFrmRC(context); });
    windows.registerWindow(Win::frmQu, [context](const WindowRequest &) { return newFrmQu(context); });
    windows.registerWindow(Win::frmJXTJ, [context](const WindowRequest &) { return newFrmJXTJ(context); });
}
