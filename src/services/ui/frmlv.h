// The updater window frmLV: the bar PB with its caption and the support note. The work lives in
// Updater (services/updater.h); the window maps its bar, its close and the support gesture (a
// Ctrl-click on the bar) to it. It is modeless and shown only by the About window and when a
// new program is announced; closing it while a check runs only hides it.
#pragma once
#include "services/updater.h"

#include <QWidget>

class QLabel;
class QProgressBar;
struct ServicesWindowContext;

class frmLV : public QWidget {
    Q_OBJECT
public:
    // hooks: what the shell adds (the login and main windows, the hand-over of a staged
    // program); the window fills its own visibility, showing and closing.
    frmLV(UpdaterOptions options, UpdaterHooks hooks, QWidget *parent = nullptr);
    ~frmLV() override;

    Updater &updater() { return *m_updater; }
    QProgressBar *PB() const { return m_pb; }
    QLabel *captionLabel() const { return m_caption; }
    QLabel *note() const { return m_note; }

    // Starts a check (SoftLv) without showing the window.
    void SoftLv(int code) { m_updater->SoftLv(code); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showProgress();

    Updater *m_updater = nullptr;
    QProgressBar *m_pb = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_note = nullptr;
};

// The updater as the shell keeps it: one window made at the first use, with the services'
// client maker and settings.
frmLV *newFrmLV(const ServicesWindowContext &context, const QString &programFileName, UpdaterHooks hooks);
