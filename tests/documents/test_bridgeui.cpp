/*
 * Runs messages and the after-conversion hook through one frmABC, calling its timer handlers
 * directly instead of waiting for the timers.
 */
#include "documents/ui/bridgeui.h"
#include "platform/ui/formui.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

TEST(BridgeUi, MessagesAreWordedAndShownByTheUtilityWindow)
{
    int cleanUps = 0;
    frmABC abc(bridgeMessageText, [&cleanUps] { ++cleanUps; });
    AbcBridgeMessages messages(abc);
    MsgBoxHook boxes;
    // The bars separate path, cause and converter output, which the worded message puts on lines
    // of their own.
    messages.show(MsgConvertFailed, QStringLiteral("/m/表.docx|ErrNo:3|line 2: bad"), false);
    EXPECT_TRUE(abc.tmSec.isActive());
    abc.tmSecTick();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("文件生成失败：\r\n/m/表.docx\r\n\r\n原因：ErrNo:3\r\nline 2: bad"));
    EXPECT_EQ(boxes.shown()[0].style, 64);

    // The clean-up after a conversion runs when the window's one-second timer fires.
    programBridgeHooks(abc).afterConversion();
    EXPECT_TRUE(abc.tm1Sec.isActive());
    abc.tm1SecTick();
    EXPECT_EQ(cleanUps, 1);
}
