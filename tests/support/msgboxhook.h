// Answers message boxes in tests: records every box shown and gives queued answers
// (or the box's close-box answer when none is queued). Restores the old presenter on exit.
#pragma once
#include "core/msgbox.h"
#include <QList>
#include <QString>

struct ShownBox {
    QString prompt;
    long style = 0;
    QString title;
};

class MsgBoxHook {
public:
    MsgBoxHook();
    ~MsgBoxHook();
    MsgBoxHook(const MsgBoxHook &) = delete;
    MsgBoxHook &operator=(const MsgBoxHook &) = delete;

    // Queues the answer of the next box.
    void answer(int code) { m_answers.append(code); }
    const QList<ShownBox> &shown() const { return m_shown; }
    bool anyContains(const QString &text) const;
    // Every box shown, its title and prompt, for a failure's message.
    QString prompts() const;
    void clear() { m_shown.clear(); m_answers.clear(); }

private:
    QList<int> m_answers;
    QList<ShownBox> m_shown;
    MsgBoxPresenter m_previous;
};
