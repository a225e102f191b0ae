// Answers input boxes in tests: records every question asked and gives the queued answers in
// turn; a question with no answer queued is cancelled. Restores the old presenter on exit.
#pragma once
#include "core/inputbox.h"

#include <QList>
#include <QString>
#include <optional>

class InputBoxHook {
public:
    InputBoxHook();
    ~InputBoxHook();
    InputBoxHook(const InputBoxHook &) = delete;
    InputBoxHook &operator=(const InputBoxHook &) = delete;

    // Queues the text typed into the next box and 确定.
    void answer(const QString &text) { m_answers.append(text); }
    // Queues 取消 for the next box.
    void cancel() { m_answers.append(std::nullopt); }
    const QList<InputBoxQuestion> &asked() const { return m_asked; }

private:
    QList<std::optional<QString>> m_answers;
    QList<InputBoxQuestion> m_asked;
    InputBoxPresenter m_previous;
};
