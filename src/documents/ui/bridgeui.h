// The converter bridge in the program: its messages shown by the hidden utility window frmABC
// (deferred by its one-second timer, the wording from bridgeMessageText), produced files opened
// and printed through the desktop and an installed office program, the busy pointer.
#pragma once
#include "documents/docbridge.h"

#include <memory>

class frmABC;

class AbcBridgeMessages : public BridgeMessages {
public:
    explicit AbcBridgeMessages(frmABC &abc) : m_abc(abc) {}
    // Starts the deferred message; with wait, lets window events run until it was shown.
    void show(int entry, const QString &params, bool wait) override;

private:
    frmABC &m_abc;
};

// The hooks of the running program; the clean-up after a conversion runs through frmABC.
BridgeHooks programBridgeHooks(frmABC &abc);

// A window's own bridge in the program, made on its first use (its first export): the hidden
// utility window that shows the bridge's messages, and the program's hooks.
class ProgramDocBridge {
public:
    explicit ProgramDocBridge(AppContext &ctx);
    ~ProgramDocBridge();
    DocBridge &bridge();

private:
    AppContext &m_ctx;
    std::unique_ptr<frmABC> m_abc;
    std::unique_ptr<BridgeMessages> m_messages;
    std::unique_ptr<DocBridge> m_bridge;
};
