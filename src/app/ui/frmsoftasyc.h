// The synchronisation window: keeps the program folder on a removable drive and on a hard disk
// in step, the newer file winning. How it was opened (qdType) decides what follows it: the login
// window again ("Login") or the end of the program ("Move", "End").
#pragma once
#include "meetdb/drivesync.h"

#include <QWidget>
#include <functional>

struct AppContext;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class WindowServices;

struct SoftSyncHooks {
    std::function<QString()> pickFolder;                  // empty: the folder picker
    std::function<DriveLayout()> drives;                  // empty: the machine's drives
    std::function<bool()> meetOpen;                       // a meet session is open
    std::function<void()> closeOffice;                    // ends this program's Word/Excel children
    // The running program's file; the files that never travel towards it are this one, the
    // document converter and the libraries beside them.
    QString runningProgram;
    std::function<bool(const QString &folder)> openFolder;
    std::function<bool(const QString &program, const QString &folder)> startProgram;
    std::function<void()> showLogin;
    std::function<void()> endProgram;
};

class frmSoftAsyc : public QWidget {
    Q_OBJECT
public:
    frmSoftAsyc(AppContext &ctx, const QString &qdType, SoftSyncHooks hooks, WindowServices *services = nullptr,
                QWidget *parent = nullptr);

    QString qdType;

    QLabel *lbl[2] = {};
    QLabel *lbS;
    QLabel *lbD;
    QLabel *lbT;
    QPushButton *cmdD;
    QPushButton *cmdAsyc;
    QPushButton *cmdRunOnU;
    QProgressBar *picPB;
    QFrame *Frame;

    QString target() const { return m_target; }
    QString programFolder() const { return m_programFolder; }
    // True when the file may be written only by this program's installation, never by a copy
    // from the other side.
    bool isOwnFile(const QString &path) const;

    void cmdD_Click();
    void cmdAsyc_Click();
    void cmdRunOnU_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    DriveLayout drives() const;
    void runProgramOnDisk();

    AppContext &m_ctx;
    SoftSyncHooks m_hooks;
    QString m_programFolder;
    QString m_target;
    bool m_stopCopy = false; // the operator forced the window closed while copying
};
