/*
 * Stands in for the message box presenter while it lives, recording each box and answering at
 * once, the oldest queued answer first.
 */
#include "support/msgboxhook.h"

MsgBoxHook::MsgBoxHook()
{
    m_previous = setMsgBoxPresenter([this](const QString &prompt, long style, const QString &title) {
        m_shown.append({prompt, style, title});
        const int code = m_answers.isEmpty() ? msgBoxFallbackAnswer(style) : m_answers.takeFirst();
        setMsgResult(code);
        return code;
    });
}

// Nested hooks must end in reverse order, as each puts back the presenter it found.
MsgBoxHook::~MsgBoxHook() { setMsgBoxPresenter(std::move(m_previous)); }

bool MsgBoxHook::anyContains(const QString &text) const
{
    for (const ShownBox &b : m_shown)
        if (b.prompt.contains(text) || b.title.contains(text))
            return true;
    return false;
}

QString MsgBoxHook::prompts() const
{
    QStringList all;
    for (const ShownBox &b : m_shown)
        all << b.title + QStringLiteral(": ") + b.prompt;
    return all.join(QStringLiteral("\n--\n"));
}
