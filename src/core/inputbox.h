// The program's input box, beside its message box: logic asks through InputBoxEx or
// InputNumberEx; the window that draws the box lives in platform/ui and installs itself as
// the presenter at start. Tests install their own presenter (tests/support/inputboxhook.h)
// to read the questions and answer them without a screen.
#pragma once
#include <QString>
#include <functional>
#include <optional>

// One question: the prompt, the title, the text proposed in the edit field, and for a whole
// number the range the answer must lie in (the box refuses anything else).
struct InputBoxQuestion {
    QString prompt;
    QString title;
    QString proposed;
    bool wholeNumber = false;
    int minimum = 0;
    int maximum = 0;

    // Whether the box may close with this text: any text, or for a whole number one in range.
    bool accepts(const QString &text) const;
    // The hint a number box shows under its field: "请输入 1～9 的整数".
    QString rangeHint() const;
};

// A presenter shows the box and returns the text typed, nullopt when cancelled.
using InputBoxPresenter = std::function<std::optional<QString>(const InputBoxQuestion &question)>;
// Installs a presenter and returns the previous one.
InputBoxPresenter setInputBoxPresenter(InputBoxPresenter presenter);

// Asks for a text; nullopt when cancelled (also when no box can be shown).
std::optional<QString> InputBoxEx(const QString &prompt, const QString &title = QString(),
                                  const QString &proposed = QString());

// Asks for a whole number from minimum to maximum, proposing one; asks again while the answer
// is not such a number, and gives nullopt when cancelled.
std::optional<int> InputNumberEx(const QString &prompt, const QString &title, int proposed, int minimum,
                                 int maximum);
