// The lock dialog frmLock: one password box and one button that locks or unlocks the pre-meet
// schedule; the rules live in ScheduleLock. The password is typed hidden; when locking it is
// typed twice, since the program never shows it back.
#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class ScheduleLock;
class WindowServices;

class frmLock : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Lock, Unlock };
    enum class Result { None, Locked, Unlocked };

    // services: the common window set-up (nullptr: none).
    frmLock(ScheduleLock &lock, Mode mode, WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~frmLock() override;

    Mode mode() const { return m_mode; }
    // What the dialog did; None until the lock or unlock succeeded.
    Result outcome() const { return m_result; }

    QLineEdit *txtPWD() const { return m_txtPWD; }
    QLineEdit *txtPWD2() const { return m_txtPWD2; }   // the repeated password (lock only)
    QPushButton *cmdLock() const { return m_cmdLock; }
    QLabel *hint() const { return m_lb0; }     // lb(0)
    QLabel *boxLabel() const { return m_lb1; } // lb(1)

private:
    void cmdLockClick();

    ScheduleLock &m_lock;
    Mode m_mode;
    WindowServices *m_services;
    Result m_result = Result::None;
    QLineEdit *m_txtPWD = nullptr;
    QLineEdit *m_txtPWD2 = nullptr;
    QPushButton *m_cmdLock = nullptr;
    QLabel *m_lb0 = nullptr;
    QLabel *m_lb1 = nullptr;
};

// Shows a dialog modally; tests pass their own to type and click without a nested loop.
using DialogRunner = std::function<void(frmLock &)>;
DialogRunner execDialogRunner();

// The double-click on the open lock: the lock dialog in its lock mode; true when locked.
bool LockSchedule(ScheduleLock &lock, WindowServices *services, QWidget *parent,
                  const DialogRunner &run = execDialogRunner());
// The double-click on the closed lock: the confirmations when results exist, then the dialog in
// its unlock mode; true when unlocked.
bool UnlockSchedule(ScheduleLock &lock, WindowServices *services, QWidget *parent,
                    const DialogRunner &run = execDialogRunner());
