/*
 * Hands the window registry its factories, so a setup window is built when its factory is called
 * and not at registration. The lambdas here keep their own copies of the context, but its pointers
 * lead to one shared AppContext and WindowServices, which must outlive the registrations. The meet
 * is looked up inside the factory, since another may be open by then.
 */
#include "setup/ui/setupwindows.h"

#include "core/appcontext.h"
#include "meetdb/meetdb.h"
#include "platform/workwindows.h"
#include "setup/ui/frmgcsz.h"
#include "setup/ui/frmzbsz.h"
#include "setup/ui/frmjbevent.h"
#include "setup/ui/frmjcf.h"
#include "setup/ui/frmjlsz.h"
#include "setup/ui/frmxmxz.h"

void registerSetupWindows(WorkWindows &windows, const SetupWindowContext &context)
{
    // One line per window; each window's factory lives beside the window.
    windows.registerWindow(Win::frmZBSZ, [context](const WindowRequest &) -> QWidget * {
        // With no open meet there is no data to build the window on, so the factory returns null.
        if (!context.ctx || !context.ctx->TheMeetDb)
            return nullptr;
        return new frmZBSZ(*context.ctx, context.ctx->TheMeetDb->data(),
                           GroupWindowHooks{context.PicFlx, context.PCStop, context.changeStandings}, context.services);
    });
    registerEventCatalogueWindow(windows, context);
    windows.registerWindow(Win::frmXMXZ, [context](const WindowRequest &) { return newFrmXMXZ(context); });
    windows.registerWindow(Win::frmJCF, [context](const WindowRequest &) { return newFrmJCF(context); });
    windows.registerWindow(Win::frmJLSZ, [context](const WindowRequest &) { return newFrmJLSZ(context); });
    windows.registerWindow(Win::frmGCSZ, [context](const WindowRequest &) -> QWidget * {
        if (!context.ctx || !context.ctx->TheMeetDb)
            return nullptr;
        auto *window = new frmGCSZ(*context.ctx, context.ctx->TheMeetDb->data(), context.services);
        // Set after construction, because the constructor does not take it.
        window->setStandingsChanger(context.changeStandings);
        return window;
    });
}
