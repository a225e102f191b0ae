// The program's input box window: the prompt on the left, 确定 and 取消 on the right, the edit
// field below. InputBoxEx and InputNumberEx (core/inputbox.h) reach it through the presenter
// that installInputBoxDialog() sets at start. A number box keeps 确定 disabled, and says which
// numbers it takes, while the field holds anything else.
#pragma once
#include "core/inputbox.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class InputBoxDialog : public QDialog {
    Q_OBJECT
public:
    explicit InputBoxDialog(const InputBoxQuestion &question, QWidget *parent = nullptr);

    QLabel *promptLabel() const { return m_prompt; }
    QLineEdit *field() const { return m_field; }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The text typed once the box closed with 确定, else nullopt.
    std::optional<QString> answer() const;

private:
    void checkField();

    InputBoxQuestion m_question;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Runs one box modally over the active window and returns its answer.
std::optional<QString> runInputBoxDialog(const InputBoxQuestion &question);
// Makes InputBoxEx and InputNumberEx show InputBoxDialog.
void installInputBoxDialog();
