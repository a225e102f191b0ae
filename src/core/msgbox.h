// The program's message box. Logic calls MsgBoxEx; the window that draws it lives in
// platform/ui and installs itself as the presenter at start. Tests install their own
// presenter (see tests/support/msgboxhook.h) to read and answer boxes without a screen.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Answer codes of the system message-box layout.
enum MsgAnswer { MsgNone = 0, MsgOK = 1, MsgCancel = 2, MsgAbort = 3, MsgRetry = 4, MsgIgnore = 5, MsgYes = 6, MsgNo = 7 };

// Common style numbers.
enum MsgStyle {
    MsgOkOnly = 0, MsgOkCancel = 1, MsgAbortRetryIgnore = 2, MsgYesNoCancel = 3, MsgYesNo = 4, MsgRetryCancel = 5,
    MsgCritical = 16, MsgQuestion = 32, MsgExclamation = 48, MsgInformation = 64,
    MsgDefaultButton2 = 256, MsgDefaultButton3 = 512,
};

// The fields of a style number: button set, icon (0..7), default button (0..2).
struct MsgBoxFields {
    int buttons = 0;
    int icon = 0;
    int defaultButton = 0;
};
MsgBoxFields msgBoxFields(long style);

// One button of a box: its caption and the answer code it gives.
struct MsgButton {
    QString caption;
    int code = 0;
};
// The three button slots of a set, an empty caption for a hidden slot.
QList<MsgButton> msgBoxButtons(int buttonSet);
// Index (0..2) of the button that takes the focus, -1 when the set shows none.
int msgBoxDefaultIndex(const MsgBoxFields &fields);
// Answer given when the box is closed without pressing a button.
int msgBoxFallbackAnswer(long style);

// A presenter shows the box and returns the answer (0 for sets that show no button).
using MsgBoxPresenter = std::function<int(const QString &prompt, long style, const QString &title)>;
// Installs a presenter and returns the previous one.
MsgBoxPresenter setMsgBoxPresenter(MsgBoxPresenter presenter);

// The code of the button pressed in the last box, -1 while none was pressed.
int msgResult();
void setMsgResult(int code);

// Pieces of message texts: a line break and an empty line between the parts of a message, and
// the title of a note.
inline const QString MsgBr2 = QStringLiteral("\r\n\r\n");
inline const QString MsgTitleNote = QStringLiteral("提示");

// Shows a modal message box and returns the answer code 1..7 (or 0).
int MsgBoxEx(const QString &prompt, long style = 0, const QString &title = QString());

// Lines of a message joined by a blank line (two line breaks), as most boxes show them.
QString msgLines(const QStringList &lines);
