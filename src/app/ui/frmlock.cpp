/*
 * Builds one dialog in two shapes, for locking and for unlocking, and wraps each in a function
 * that returns whether it succeeded. The mode given to the constructor decides the texts, whether
 * a second password box exists and how Enter moves on. The button's click hands the password to
 * ScheduleLock, and only a success sets m_result and closes the dialog through accept(). The
 * wrappers read that result after the runner returns, so closing the window by its title bar
 * counts as not done.
 */
#include "app/ui/frmlock.h"

#include "app/schedulelock.h"
#include "platform/ui/formui.h"
#include "core/msgbox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kMaxPasswordLength = 12;

// Used for both boxes, so that they share one length limit. With different limits, a long password
// could be cut at different places and the two entries would never agree.
QLineEdit *passwordBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setMaxLength(kMaxPasswordLength);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

frmLock::frmLock(ScheduleLock &lock, Mode mode, WindowServices *services, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_lock(lock), m_mode(mode), m_services(services)
{
    setWindowTitle(QStringLiteral("锁定赛前编排、解锁赛前编排"));
    setModal(true);

    m_lb0 = new QLabel(this);
    m_lb1 = new QLabel(this);
    m_txtPWD = passwordBox(this);
    m_cmdLock = new QPushButton(this);
    // Enter is handled by the boxes themselves, so the button must not be the dialog's default.
    m_cmdLock->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_lb0, 0, 0, 1, 3);
    grid->addWidget(m_lb1, 1, 0);
    grid->addWidget(m_txtPWD, 1, 1);
    grid->addWidget(m_cmdLock, 1, 2);

    if (mode == Mode::Lock) {
        m_lb1->setText(QStringLiteral("加锁密码："));
        m_lb0->setText(QStringLiteral("请牢记密码，以便以后正常解锁！"));
        m_lb0->setStyleSheet(QStringLiteral("color: red"));
        m_cmdLock->setText(QStringLiteral("加锁"));
        // Created in lock mode only; in unlock mode the pointer stays null, so code using it must
        // check the mode first.
        m_txtPWD2 = passwordBox(this);
        grid->addWidget(new QLabel(QStringLiteral("再输一次："), this), 2, 0);
        grid->addWidget(m_txtPWD2, 2, 1);
        // Enter leads from the first box to the second and from there to the button. qOverload
        // picks the setFocus without arguments, as QWidget has another that takes a focus reason.
        connect(m_txtPWD, &QLineEdit::returnPressed, m_txtPWD2, qOverload<>(&QWidget::setFocus));
        connect(m_txtPWD2, &QLineEdit::returnPressed, m_cmdLock, &QPushButton::click);
    } else {
        m_lb1->setText(QStringLiteral("解锁密码："));
        m_lb0->setText(QStringLiteral("若锁密码忘记，请联系软件企业微信客服"));
        m_lb0->setStyleSheet(QStringLiteral("color: blue"));
        m_cmdLock->setText(QStringLiteral("解锁"));
        connect(m_txtPWD, &QLineEdit::returnPressed, m_cmdLock, &QPushButton::click);
    }
    connect(m_cmdLock, &QPushButton::clicked, this, &frmLock::cmdLockClick);

    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    fixWindowSize(this);
    centreOnOwner(this, parent);
}

frmLock::~frmLock()
{
    if (m_services)
        m_services->CloseHelpViews();
}

// A refusal returns before accept(), leaving the dialog open and m_result at None for another try.
// The comparison ignores outer spaces, so "12 " and "12" agree. A refused unlock selects the old
// entry, so that typing replaces it.
void frmLock::cmdLockClick()
{
    if (m_mode == Mode::Lock) {
        if (m_txtPWD->text().trimmed() != m_txtPWD2->text().trimmed()) {
            MsgBoxEx(QStringLiteral("两次输入的密码不一致！"), MsgInformation, QStringLiteral("提示"));
            m_txtPWD2->clear();
            m_txtPWD2->setFocus();
            return;
        }
        if (m_lock.lock(m_txtPWD->text()) != ScheduleLock::LockResult::Locked)
            return;
        m_result = Result::Locked;
    } else {
        if (m_lock.unlock(m_txtPWD->text()) != ScheduleLock::UnlockResult::Unlocked) {
            m_txtPWD->selectAll();
            m_txtPWD->setFocus();
            return;
        }
        m_result = Result::Unlocked;
    }
    accept();
}

DialogRunner execDialogRunner()
{
    // The return value of exec() is dropped because callers judge by outcome(), which works for
    // any runner.
    return [](frmLock &dialog) { dialog.exec(); };
}

bool LockSchedule(ScheduleLock &lock, WindowServices *services, QWidget *parent, const DialogRunner &run)
{
    frmLock dialog(lock, frmLock::Mode::Lock, services, parent);
    run(dialog);
    return dialog.outcome() == frmLock::Result::Locked;
}

bool UnlockSchedule(ScheduleLock &lock, WindowServices *services, QWidget *parent, const DialogRunner &run)
{
    // Asked before the dialog is built: a refusal here returns false without showing a password
    // box.
    if (!lock.confirmUnlock())
        return false;
    frmLock dialog(lock, frmLock::Mode::Unlock, services, parent);
    run(dialog);
    return dialog.outcome() == frmLock::Result::Unlocked;
}
