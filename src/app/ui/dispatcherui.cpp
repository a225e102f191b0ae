#include "app/ui/dispatcherui.h"

#include "platform/ui/formui.h"

#include <QApplication>
#include <QCursor>

DispatcherUi::DispatcherUi(MainWindowPort &main, const AppContext &context, const WorkWindows &windows,
                           PlaySound playSound, std::function<DataAccess *()> meet,
                           std::function<QDateTime()> now, QObject *parent)
    : QObject(parent), m_main(main), m_windows(windows),
      m_dispatcher(context, windows, *this, std::move(playSound), std::move(meet), std::move(now))
{
}

DispatcherUi::~DispatcherUi()
{
    // The work window outlives the glue only when the program ends; it must not call back.
    if (m_workForm)
        disconnect(m_workForm, nullptr, this, nullptr);
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

bool DispatcherUi::soundOn() const
{
    return m_main.soundOn();
}

void DispatcherUi::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (QWidget *main = m_main.mainWidget())
        main->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

bool DispatcherUi::openWindow(const WindowRequest &request)
{
    // Work windows are single instances: the one already open comes to the front.
    if (m_workForm && m_workFormName == request.window) {
        m_workForm->show();
        m_workForm->raise();
        m_workForm->activateWindow();
        m_main.hideForWorkWindow(m_workForm);
        return true;
    }
    const bool wasBusy = m_busy;
    setBusy(true);
    QWidget *window = m_windows.create(request);
    if (window) {
        if (m_workForm && m_workForm != window)
            disconnect(m_workForm, nullptr, this, nullptr);
        m_workForm = window;
        m_workFormName = request.window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        watch(window);
        // A window of fixed size opens over the main window; the others place themselves.
        if (window->minimumSize() == window->maximumSize())
            centreOnOwner(window, m_main.mainWidget());
        window->show();
        m_main.hideForWorkWindow(window);
    }
    setBusy(wasBusy);
    return window != nullptr;
}

void DispatcherUi::runAction(const QString &action)
{
    if (!m_windows.run(action))
        qWarning("menu action not available: %s", qPrintable(action));
}

void DispatcherUi::menuItemChosen(int code)
{
    // A second click while one is dispatched is not taken (the main window is disabled, but
    // a queued click may still arrive).
    if (m_busy)
        return;
    m_dispatcher.dispatch(code);
}

void DispatcherUi::buttonChosen(int button)
{
    if (m_busy)
        return;
    m_dispatcher.dispatchButton(button);
}

bool DispatcherUi::closeWorkForm()
{
    if (!m_workForm)
        return true;
    QWidget *window = m_workForm;
    // The program is ending: the main window does not come back for it.
    disconnect(window, nullptr, this, nullptr);
    if (!window->close()) {
        watch(window);
        return false;
    }
    m_workForm.clear();
    m_workFormName.clear();
    return true;
}

void DispatcherUi::watch(QWidget *window)
{
    connect(window, &QObject::destroyed, this, [this, window] {
        if (m_workForm == window || m_workForm.isNull())
            workFormGone();
    });
}

void DispatcherUi::workFormGone()
{
    m_workForm.clear();
    m_workFormName.clear();
    if (QWidget *main = m_main.mainWidget())
        main->setEnabled(true);
    m_main.showAgain();
    emit workFormClosed();
}
