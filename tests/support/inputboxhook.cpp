/*
 * Puts a presenter that captures this object in place for its lifetime, so nested hooks must end
 * in reverse order.
 */
#include "support/inputboxhook.h"

InputBoxHook::InputBoxHook()
{
    m_previous = setInputBoxPresenter([this](const InputBoxQuestion &question) -> std::optional<QString> {
        m_asked.append(question);
        return m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
    });
}

InputBoxHook::~InputBoxHook() { setInputBoxPresenter(std::move(m_previous)); }
