// The migration window of a fresh installation: takes the meets of an older installation found on
// the local drives, then ends the program; or lets the operator go on to the login window.
#pragma once
#include <QWidget>
#include <functional>

struct AppContext;
class QLabel;
class QPushButton;
class WindowServices;
class ctlScanFile;

struct MigrationHooks {
    QStringList roots;                 // the folders searched (the local drives)
    QString programFileName;           // this program's executable, without folder
    std::function<void()> showLogin;
    std::function<void()> endProgram;
};

class frmDBTransfer : public QWidget {
    Q_OBJECT
public:
    frmDBTransfer(AppContext &ctx, MigrationHooks hooks, WindowServices *services = nullptr, QWidget *parent = nullptr);

    QPushButton *cmdDBTranfer;
    QPushButton *cmdExit;
    ctlScanFile *scan;
    QLabel *lb0;

    void cmdDBTranfer_Click();
    void cmdExit_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AppContext &m_ctx;
    MigrationHooks m_hooks;
    bool m_ending = false;
};
