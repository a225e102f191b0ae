#include "app/ui/frmflash.h"

#include "app/splashloader.h"
#include "core/msgbox.h"
#include "platform/twips.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QScreen>

frmFlash::frmFlash(SplashLoader &loader, const QString &appPath, std::function<void()> endProgram, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_loader(loader),
      m_endProgram(std::move(endProgram)), m_img(new QLabel(this))
{
    resize(twipsToPixels(6900), twipsToPixels(2550));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_img->setScaledContents(true);
    m_img->setGeometry(rect());
    loadPicture(appPath);
    setCursor(Qt::WaitCursor);

    tmLoad.setInterval(500);
    tmLoad.setSingleShot(true);
    tm3Sec.setInterval(3000);
    connect(&tmLoad, &QTimer::timeout, this, &frmFlash::tmLoadTick);
    connect(&tm3Sec, &QTimer::timeout, this, &frmFlash::tm3SecTick);

    m_loader.onLoad();
    tmLoad.start();
}

void frmFlash::loadPicture(const QString &appPath)
{
    // A picture of the user's own in the program folder wins; a file that is no picture is
    // passed over for the built-in one.
    const QString own = appPath + QStringLiteral("/DAT/F14.DAT");
    QImage picture;
    if (QFileInfo(own).isFile())
        picture = QImageReader(own).read();
    if (picture.isNull())
        picture = QImageReader(QStringLiteral(":/splash/F14.svg")).read();
    if (!picture.isNull())
        m_img->setPixmap(QPixmap::fromImage(picture));
}

void frmFlash::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_img->setGeometry(rect());
}

void frmFlash::tmLoadTick()
{
    tmLoad.stop();
    const std::optional<LoaderFailure> failure = m_loader.runLoader();
    if (failure) {
        tm3Sec.stop();
        hide();
        MsgBoxEx(loaderFailureText(*failure), MsgInformation, loaderFailureTitle(*failure));
        if (m_endProgram)
            m_endProgram();
        return;
    }
    tm3Sec.start(3000);
}

void frmFlash::tm3SecTick()
{
    if (m_loader.updateTookOver()) {
        // The update window has taken over.
        tm3Sec.stop();
        close();
        return;
    }
    tm3Sec.stop();
    if (m_loader.loaderRunning()) {
        tm3Sec.start(1000);
        return;
    }
    unsetCursor();
    const FirstWindow first = m_loader.chooseFirstWindow();
    // The first window opens before the splash closes, so the program always has a window.
    m_loader.openFirstWindow(first);
    // What the recovery did not use is said over it.
    if (const QString note = m_loader.recoveryNote(); !note.isEmpty() && first != FirstWindow::None)
        MsgBoxEx(note, MsgInformation, QStringLiteral("提示"));
    close();
}
