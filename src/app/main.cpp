// The program: runs the start checks and shows the first window.
#include "core/appcontext.h"
#include "core/startup.h"
#include "platform/resources.h"
#include "platform/ui/msgboxdialog.h"

#include <QApplication>
#include <QLabel>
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

    // The splash window takes over from here.
    QLabel splash(ctx.SoftTitle);
    splash.setWindowTitle(ctx.SoftTitle);
    splash.setAlignment(Qt::AlignCenter);
    splash.resize(460, 170);
    splash.show();
    return QApplication::exec();
}
