/*
 * Splits a numeric box style into fields and derives the buttons, the focus and a fallback answer
 * from them. The drawing is left to a callable held in presenter(). MsgBoxEx hands the box to that
 * callable, or gives the fallback answer when none is installed.
 */
#include "core/msgbox.h"

#include "core/texthelpers.h"

#include <QStringList>

namespace {
MsgBoxPresenter &presenter()
{
    static MsgBoxPresenter p;
    return p;
}
int g_msgResult = -1;
} // namespace

// The style packs three fields: bits 0-3 the button set, bits 4-6 the icon, bits 8-9 the default
// button. 292 (4 + 32 + 256) gives buttons 4, icon 2, defaultButton 1.
MsgBoxFields msgBoxFields(long style)
{
    MsgBoxFields f;
    if (style <= 0)
        return f;
    f.buttons = static_cast<int>(style & 0xF);
    f.icon = static_cast<int>((style >> 4) & 0x7);
    f.defaultButton = static_cast<int>((style >> 8) & 0x3);
    if (f.defaultButton == 3)
        f.defaultButton = 0;
    return f;
}

QList<MsgButton> msgBoxButtons(int buttonSet)
{
    const MsgButton none;
    auto b = [](const char *caption, int code) { return MsgButton{QString::fromUtf8(caption), code}; };
    switch (buttonSet) {
    case 0: return {none, b("确定", MsgOK), none};
    case 1: return {none, b("确定", MsgOK), b("取消", MsgCancel)};
    case 2: return {b("中止", MsgAbort), b("重试", MsgRetry), b("忽略", MsgIgnore)};
    case 3: return {b("是", MsgYes), b("否", MsgNo), b("取消", MsgCancel)};
    case 4: return {none, b("是", MsgYes), b("否", MsgNo)};
    case 5: return {none, b("重试", MsgRetry), b("取消", MsgCancel)};
    default: return {none, none, none};
    }
}

int msgBoxDefaultIndex(const MsgBoxFields &fields)
{
    switch (fields.buttons) {
    case 0: return 1;
    // Slot 0 is hidden in these sets, so the first visible button has index 1; a default of 1 or 2
    // lands on index 2.
    case 1: case 4: case 5: return fields.defaultButton == 0 ? 1 : 2;
    case 2: case 3: return fields.defaultButton;
    default: return -1;
    }
}

int msgBoxFallbackAnswer(long style)
{
    const MsgBoxFields f = msgBoxFields(style);
    const int index = msgBoxDefaultIndex(f);
    if (index < 0)
        return 0;
    return msgBoxButtons(f.buttons).at(index).code;
}

MsgBoxPresenter setMsgBoxPresenter(MsgBoxPresenter p)
{
    MsgBoxPresenter old = std::move(presenter());
    presenter() = std::move(p);
    return old;
}

int msgResult() { return g_msgResult; }
void setMsgResult(int code) { g_msgResult = code; }

int MsgBoxEx(const QString &prompt, long style, const QString &title)
{
    // The returned answer is not stored here: msgResult() stays -1 until setMsgResult is called.
    g_msgResult = -1;
    if (!presenter())
        return msgBoxFallbackAnswer(style);   // no screen: the box closes at once
    // A message quotes names typed or read from files: a direction mark among them would print
    // the rest of the box backwards.
    return presenter()(withVisibleControls(prompt), style, withVisibleControls(title));
}

QString msgLines(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n\r\n"));
}
