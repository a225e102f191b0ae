/*
 * Links four window identifiers to the factories that build them.
 */
#include "entries/ui/entrieswindows.h"

#include "entries/ui/frmhm.h"
#include "entries/ui/frmsignproexcel.h"
#include "entries/ui/frmsignproexcelload.h"
#include "entries/ui/frmteam.h"
#include "platform/workwindows.h"

// Builds no window itself. Each lambda keeps its own copy of context, so the caller's struct may
// go afterwards, but the objects its pointers name must still exist when a window is opened.
void registerEntriesWindows(WorkWindows &windows, const EntriesWindowContext &context)
{
    // One line per window; each window's factory lives beside the window.
    windows.registerWindow(Win::frmTeam, [context](const WindowRequest &) { return newFrmTeam(context); });
    windows.registerWindow(Win::frmHM, [context](const WindowRequest &) { return newFrmHM(context); });
    windows.registerWindow(Win::frmSignProExcel, [context](const WindowRequest &) { return newFrmSignProExcel(context); });
    windows.registerWindow(Win::frmSignProExcelLoad, [context](const WindowRequest &) { return newFrmSignProExcelLoad(context); });
}
