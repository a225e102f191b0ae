// The program: runs the start checks, then the splash window carries the start on to the
// first window.
#include "core/appcontext.h"
#include "core/meetdb.h"
#include "core/splashloader.h"
#include "core/startup.h"
#include "core/ui/formui.h"
#include "core/ui/frmflash.h"
#include "meetdb/ui/frmlogin.h"
#include "platform/resources.h"
#include "platform/settingsstore.h"
#include "platform/ui/msgboxdialog.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("meetmanager"));
    initMeetResources();
    installMsgBoxDialog();

    AppContext ctx;
    StartUp start(StartEnvironment::fromSystem(QApplication::applicationDirPath()));
    if (!start.run(ctx))
        return 0;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        ctx.DpiScale = screen->logicalDotsPerInchX() / 96.0;

    SettingsStore settings(SettingsStore::defaultPath());
    MeetValues meetValues;
    WindowServices services(ctx, desktopFileOpener());
    // "End" ends the program at once, without the normal exit.
    const auto endProgram = [] { QCoreApplication::exit(0); };

    LoginHooks loginHooks;
    loginHooks.endProgram = endProgram;
    FirstWindowHooks hooks;
    useProgramServices(hooks, ctx, settings, meetValues);
    hooks.showLogin = [&] {
        auto *login = new frmLogin(ctx, settings, programGameNameReader(ctx), loginHooks, &services);
        login->setAttribute(Qt::WA_DeleteOnClose);
        login->show();
    };

    SplashLoader loader(ctx, settings, hooks);
    frmFlash splash(loader, ctx.AppPath, endProgram);
    splash.show();
    return QApplication::exec();
}
