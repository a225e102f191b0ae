/*
 * Keeps a handle on the result entry window, registers the factories of the results windows, and
 * builds the function that changes standings. Calls through the handle ask window() first, so with
 * no window attached the queries give empty or false and the actions do nothing. The standings
 * function and the factories are closures that run later, long after the calls that made them.
 */
#include "results/ui/resultswindows.h"

#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "core/appcontext.h"
#include "core/failwith.h"
#include "meetdb/meetdb.h"
#include "platform/workwindows.h"
#include "results/roundstandings.h"
#include "results/ui/frmcjlr.h"
#include "results/ui/frmhj.h"
#include "results/ui/frmsqtszr.h"

frmCJLR *ResultEntryHandle::window() const
{
    // m_raw is handed out only while m_guard is set, so attach and detach must change both
    // together.
    return m_guard ? m_raw : nullptr;
}

void ResultEntryHandle::attach(frmCJLR *window)
{
    m_raw = window;
    m_guard = window;
}

void ResultEntryHandle::detach(frmCJLR *window)
{
    // A window that was already replaced by a later attach must not clear its successor.
    if (m_raw == window) {
        m_raw = nullptr;
        m_guard.clear();
    }
}

QString ResultEntryHandle::cpTF() const
{
    return window() ? window()->cpTF()->Text() : QString();
}

bool ResultEntryHandle::hasHeatsListed() const
{
    return window() && window()->cpXZ()->ListCount() > 0;
}

void ResultEntryHandle::showAgain()
{
    if (!window())
        return;
    window()->show();
    window()->raise();
    window()->activateWindow();
}

void ResultEntryHandle::cpXZ_Change()
{
    if (window())
        window()->cpXZ_Change();
}

void ResultEntryHandle::cpXM_Change()
{
    if (window())
        window()->cpXM_Change();
}

void registerResultsWindows(WorkWindows &windows, const ResultsWindowContext &context)
{
    ResultsWindowContext c = context;
    // The factories capture this copy by value, so the caller's context need not outlive the
    // registration.
    c.windows = &windows;
    // One line per window; each window's factory lives beside the window.
    windows.registerWindow(Win::frmCJLR, [c](const WindowRequest &) { return newFrmCJLR(c); });
    windows.registerWindow(Win::frmHJ, [c](const WindowRequest &) { return newFrmHJ(c); });
    windows.registerWindow(Win::frmSQTSZR, [c](const WindowRequest &request) { return newFrmSQTSZR(c, request); });
}

StandingsChanger standingsChanger(AppContext &ctx)
{
    // ctx is held by reference and must outlive the function; the open meet is looked up at each
    // call.
    return [&ctx](const StandingsChange &change, QString *error) {
        if (!ctx.TheMeetDb) {
            failWith(error, QStringLiteral("没有打开运动会"));
            return StandingsChangeOutcome::Failed;
        }
        // The standard points tables stand in the program folder, for every change that scores
        // sub-events by them.
        if (!change.tablesFolder.isEmpty())
            return changeStandings(ctx.TheMeetDb->data(), change, error);
        // change is const, so the default folder goes into a copy; a folder set by the caller
        // wins.
        StandingsChange withTables = change;
        withTables.tablesFolder = ctx.AppPath + QStringLiteral("/DAT");
        return changeStandings(ctx.TheMeetDb->data(), withTables, error);
    };
}
