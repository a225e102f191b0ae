// The splash window: shows the program's picture while its loader (SplashLoader) checks the
// machine, recovers a meet whose session did not end and picks the first window. Half a
// second after loading the loader runs; three seconds after the loader the first window opens
// and the splash closes.
#pragma once
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class SplashLoader;

class frmFlash : public QWidget {
    Q_OBJECT
public:
    // endProgram ends the program at once (after a failed start check).
    frmFlash(SplashLoader &loader, const QString &appPath, std::function<void()> endProgram,
             QWidget *parent = nullptr);

    // The picture: DAT/F14.DAT of the program folder when it holds one, else the built-in one.
    QLabel *img() const { return m_img; }

    QTimer tmLoad;  // 500 ms after loading, once: the loader
    QTimer tm3Sec;  // 3000 ms after the loader: the first window

    // The timers' ticks; the timers call them, tests too.
    void tmLoadTick();
    void tm3SecTick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadPicture(const QString &appPath);

    SplashLoader &m_loader;
    std::function<void()> m_endProgram;
    QLabel *m_img;
};
