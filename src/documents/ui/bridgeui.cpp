/*
 * Ties the document converter bridge to the running program by sending its messages to frmABC and
 * its other needs to desktop services, with one lazily built set of these parts per
 * ProgramDocBridge.
 */
#include "documents/ui/bridgeui.h"

#include "platform/processes.h"
#include "platform/ui/formui.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>

void AbcBridgeMessages::show(int entry, const QString &params, bool wait)
{
    m_abc.startDeferredMessage(entry, params);
    // Either a cleared entry or a stopped timer ends the wait, so a timer that stops early cannot
    // hold the caller here.
    while (wait && m_abc.msgEntry() != 0 && m_abc.tmSec.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

BridgeHooks programBridgeHooks(frmABC &abc)
{
    BridgeHooks hooks;
    hooks.open = [](const QString &path) { return OpenDocument(path); };
    hooks.print = [](const QString &path) { return printWithOfficeProgram(path); };
    hooks.openHelpPage = [](const QUrl &page) { return QDesktopServices::openUrl(page); };
    hooks.afterConversion = [&abc] { abc.startCleanUp(QStringLiteral("A(1)")); };
    // Override cursors stack up, so each busy(true) needs its own busy(false).
    hooks.busy = [](bool on) {
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    return hooks;
}

ProgramDocBridge::ProgramDocBridge(AppContext &ctx) : m_ctx(ctx) {}

ProgramDocBridge::~ProgramDocBridge() = default;

DocBridge &ProgramDocBridge::bridge()
{
    if (!m_bridge) {
        // frmABC comes first because the messages and the hooks keep references to it; as the
        // first of the three members it is also destroyed last.
        m_abc = std::make_unique<frmABC>(bridgeMessageText, std::function<void()>());
        m_messages = std::make_unique<AbcBridgeMessages>(*m_abc);
        m_bridge = std::make_unique<DocBridge>(m_ctx, *m_messages, programBridgeHooks(*m_abc));
    }
    return *m_bridge;
}
