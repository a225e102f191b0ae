#include "core/inputbox.h"

namespace {
InputBoxPresenter &inputPresenter()
{
    static InputBoxPresenter p;
    return p;
}

std::optional<QString> askInputBox(const InputBoxQuestion &question)
{
    if (!inputPresenter())
        return std::nullopt;   // no screen: the box closes at once, as if cancelled
    return inputPresenter()(question);
}

// The whole number a text holds (blanks around it allowed), nullopt for anything else.
std::optional<int> wholeNumberOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

bool InputBoxQuestion::accepts(const QString &text) const
{
    if (!wholeNumber)
        return true;
    const std::optional<int> value = wholeNumberOf(text);
    return value && *value >= minimum && *value <= maximum;
}

QString InputBoxQuestion::rangeHint() const
{
    return QStringLiteral("请输入 %1～%2 的整数").arg(minimum).arg(maximum);
}

InputBoxPresenter setInputBoxPresenter(InputBoxPresenter presenter)
{
    InputBoxPresenter old = std::move(inputPresenter());
    inputPresenter() = std::move(presenter);
    return old;
}

std::optional<QString> InputBoxEx(const QString &prompt, const QString &title, const QString &proposed)
{
    return askInputBox(InputBoxQuestion{prompt, title, proposed});
}

std::optional<int> InputNumberEx(const QString &prompt, const QString &title, int proposed, int minimum,
                                 int maximum)
{
    InputBoxQuestion question{prompt, title, QString::number(proposed), true, minimum, maximum};
    // The box itself refuses a text out of range; a presenter that hands one back anyway is
    // asked again, and only its cancel leaves the question.
    for (;;) {
        const std::optional<QString> answer = askInputBox(question);
        if (!answer)
            return std::nullopt;
        if (question.accepts(*answer))
            return wholeNumberOf(*answer);
    }
}
