// The program: runs the start checks, then its windows carry on from the splash.
#include "core/appcontext.h"
#include "app/startup.h"
#include "app/ui/programshell.h"
#include "documents/docbridge.h"
#include "documents/ui/frmvsprint.h"
#include "online/servicesettings.h"
#include "platform/qttranslations.h"
#include "platform/resources.h"
#include "platform/settingsstore.h"
#include "platform/ui/inputboxdialog.h"
#include "platform/ui/msgboxdialog.h"
#include "platform/ui/webpage.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    // The embedded web pages draw through shared GL contexts, set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("meetmanager"));
    // Qt's standard dialogs (print, page set-up, files) and buttons in Chinese like the rest.
    installQtChineseTranslations(app);
    useChineseLocale();
    initMeetResources();
    installMsgBoxDialog();
    installInputBoxDialog();
    installPrintPreviewWindow();

    AppContext ctx;
    SettingsStore settings(SettingsStore::defaultPath());
    loadServiceSettings(ctx, settings);
    StartUp start(StartEnvironment::fromSystem(QApplication::applicationDirPath()));
    if (!start.run(ctx))
        return 0;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        ctx.DpiScale = screen->logicalDotsPerInchX() / 96.0;

    ProgramShell::Options options;
    // The document converter lives in the program folder; the splash's check runs it once.
    options.checkConverter = [&ctx] { return checkConverterProgram(converterProgramPath(ctx)); };
    options.webPages = createWebEnginePage;
    ProgramShell shell(ctx, settings, options);
    shell.start();
    return QApplication::exec();
}
