#include "services/ui/serviceswindows.h"

#include "core/appcontext.h"
#include "online/zevxmlhttp.h"
#include "meetdb/meetdb.h"
#include "platform/workwindows.h"
#include "results/ui/resultswindows.h"
#include "services/teamtotalspage.h"
#include "services/ui/frmbc.h"
#include "services/ui/frmzfup.h"
#include "services/ui/frmsignproweb.h"
#include "services/ui/frmsignprowebgl.h"
#include "services/ui/frmspefun.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QDateTime servicesNow(const ServicesWindowContext &context)
{
    return context.now ? context.now() : QDateTime::currentDateTime();
}

ZEVxmlHttp *makeServicesHttpClient(const ServicesWindowContext &context, QObject *owner)
{
    if (context.createHttpClient)
        return context.createHttpClient(owner);
    return context.ctx ? new ZEVxmlHttp(*context.ctx, owner) : nullptr;
}

void playServicesSound(const ServicesWindowContext &context, const QString &relativePath)
{
    if (!context.PlaySound || !context.ctx)
        return;
    const QString file = context.ctx->AppPath + QLatin1Char('/') + relativePath;
    if (QFileInfo(file).isFile())
        context.PlaySound(file);
}

QRect servicesScreenRoom(const QWidget *window)
{
    const QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void registerServicesWindows(WorkWindows &windows, const ServicesWindowContext &context)
{
    // One line per window; each window's factory lives beside the window.
    windows.registerWindow(Win::frmSignProWeb, [context](const WindowRequest &) { return newFrmSignProWeb(context); });
    windows.registerWindow(Win::frmSignProWebGL, [context](const WindowRequest &) { return newFrmSignProWebGL(context); });
    windows.registerWindow(Win::frmBC, [context](const WindowRequest &) { return newFrmBC(context); });
    windows.registerWindow(Win::frmSpeFun, [context](const WindowRequest &) { return newFrmSpeFun(context); });
}

void bindTeamTotalsHooks(ResultsWindowContext &results, const ServicesWindowContext &context,
                         std::function<ZEVxmlHttp *()> mainClient)
{
    results.UpZFHtml = [context, mainClient](int gID, QString *groupName) -> QString {
        if (!context.ctx || !context.ctx->TheMeetDb)
            return {};
        DataAccess &da = context.ctx->TheMeetDb->data();
        ZEVxmlHttp *http = mainClient ? mainClient() : nullptr;
        if (!http) {
            // Nothing can go out yet; the box still names the group.
            if (groupName)
                *groupName = teamTotalsMainGroup(da, gID).gName;
            return {};
        }
        return UpZFHtml(*context.ctx, da, *http, gID, groupName, servicesNow(context));
    };
    results.teamTotalsPage = [context, publish = results.UpZFHtml](const TeamTotalsPageRequest &request) -> QWidget * {
        if (!context.ctx || !context.ctx->TheMeetDb)
            return nullptr;
        return newFrmZFUp(context.ctx->TheMeetDb->data(), request, publish);
    };
}
