// frmMsgBox: the program's own message box window. MsgBoxEx (core/msgbox.h) reaches it
// through the presenter that installMsgBoxDialog() sets at start.
#pragma once
#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QFrame;

class MsgBoxDialog : public QDialog {
    Q_OBJECT
public:
    MsgBoxDialog(const QString &prompt, long style, const QString &title, QWidget *parent = nullptr);

    // Index of the button that has the focus (DefButton).
    int DefButton() const { return m_defButton; }
    QPushButton *button(int index) const { return m_buttons.at(static_cast<size_t>(index)); }
    QLabel *messageLabel() const { return m_message; }
    // Where the text stands: the label, or the scroll area holding a text taller than the screen.
    QWidget *textArea() const { return m_text; }
    QLabel *picture() const { return m_picture; }
    // Answer of the box once closed: the pressed button's code, else the default's.
    int answer() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void layoutBox();

    QLabel *m_picture = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_text = nullptr;
    QFrame *m_frame = nullptr;
    std::array<QPushButton *, 3> m_buttons{};
    int m_defButton = -1;
    int m_fallback = 0;
};

// Runs one box modally over the active window and returns its answer.
int runMsgBoxDialog(const QString &prompt, long style, const QString &title);
// Makes MsgBoxEx show MsgBoxDialog.
void installMsgBoxDialog();
