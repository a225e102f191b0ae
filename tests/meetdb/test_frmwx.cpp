/*
 * Drives a frmWX window through its binding frames with a fake page in place of a web engine. The
 * window gets its page from a factory passed to the constructor; the fixture keeps a pointer to
 * that page, reads from opened the addresses the window asked for, and plays the service's answer
 * by calling show with a title and a body. Message boxes go to MsgBoxHook, so tests can check
 * their number, text and style. Answers are played only after cmdBinding is clicked, since that
 * click opens the page.
 */
#include "core/appcontext.h"
#include "fakes/fakewebpage.h"
#include "meetdb/ui/frmwx.h"
#include "support/msgboxhook.h"
#include "support/utf8.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using FakeWxPage = FakeWebPage;

// Under the title Wx_App this body makes the window reveal frWxIn, while std::nullopt under the
// same title counts as a failed load.
const QString kWxQrPageBody = QStringLiteral("<img src=qr><script>var m = 'Wx_UNID';</script>");

// window is declared last and so destroyed first, while the owner, the box hook and the counter
// its callback increments still exist. page is a plain pointer that the fixture never deletes.
class WxWindowTest : public testing::Test {
protected:
    WxWindowTest()
    {
        ctx.ServiceDomain = QStringLiteral("svc.test");
        ctx.OnlineUser = u("579");
        ctx.OnlinePwd = u("pw579");
        WxCaller caller;
        caller.window = &owner;
        caller.unbindSecondary = [this] { ++unbindings; };
        window = std::make_unique<frmWX>(ctx, 1, caller, [this](QWidget *parent) {
            page = new FakeWxPage(parent);
            return page;
        });
        window->show();
    }

    AppContext ctx;
    QWidget owner;
    MsgBoxHook boxes;
    FakeWxPage *page = nullptr;
    int unbindings = 0;
    std::unique_ptr<frmWX> window;
};

TEST_F(WxWindowTest, OpensOnTheChoiceWithItsExplanation)
{
    EXPECT_EQ(window->windowTitle(), u("绑定微信"));
    EXPECT_TRUE(window->frBinding->isVisible());
    EXPECT_FALSE(window->frWX->isVisible());
    EXPECT_FALSE(window->frGZH->isVisible());
    // At 15 twips to the pixel, 5370 / 15 = 358; the same scale turns 150 twips into x = 10 for
    // frGZH after a success.
    EXPECT_EQ(window->width(), 358) << "5370 twips";
    // This list and the next cover indexes 0 to 10 once each, so a label that changes its
    // visibility fails one of them.
    for (int i : {0, 5, 6, 7, 8})
        EXPECT_TRUE(window->lbfWX[i]->isVisible()) << i;
    for (int i : {1, 2, 3, 4, 9, 10})
        EXPECT_FALSE(window->lbfWX[i]->isVisible()) << i;
    EXPECT_FALSE(window->imgWX->pixmap().isNull()) << "the code of the program's web site";

    // A picture of the window, when asked for (looked at by eye under a real display).
    const QString shots = qEnvironmentVariable("MEET_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        EXPECT_TRUE(window->grab().save(shots + QStringLiteral("/frmWX.png")));
}

TEST_F(WxWindowTest, ConfirmingWithoutAChoiceAsksAndOpensNoPage)
{
    window->cmdBinding->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, u("请选择绑定主微信，还是绑定副微信！"));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_TRUE(page->opened.isEmpty());
    EXPECT_TRUE(window->frBinding->isVisible());
    EXPECT_FALSE(window->frWX->isVisible());
}

TEST_F(WxWindowTest, EachChoiceBindsItsWeChatOnceAndShowsTheOfficialAccount)
{
    struct Case {
        int option;
        const char *op;
        const char *success;
    };
    // Option index 0 must send op=1 and index 1 op=2, which is why WxOp is compared with option +
    // 1. The account and password in the prefix come from ctx.
    for (const Case &c : {Case{0, "op=1,579,pw579&r=", "主微信绑定成功！"}, Case{1, "op=2,579,pw579&r=", "副微信绑定成功！"}}) {
        // The hook outlives each window, so without clearing, the second pass would count the
        // first pass's box too.
        boxes.clear();
        page = nullptr;
        // The new window is built before the assignment destroys the old one. Its empty WxCaller
        // shows that binding needs neither an owner window nor a callback.
        window = std::make_unique<frmWX>(ctx, 1, WxCaller{}, [this](QWidget *parent) {
            page = new FakeWxPage(parent);
            return page;
        });
        window->show();
        window->optBinding[c.option]->setChecked(true);
        window->cmdBinding->click();
        ASSERT_EQ(page->opened.size(), 1);
        // Only the start of the address is compared; whatever follows "r=" is left open.
        EXPECT_TRUE(page->opened[0].startsWith(QStringLiteral("https://www.svc.test/wx/wx.asp?") + QString::fromUtf8(c.op)))
            << page->opened[0].toStdString();
        EXPECT_EQ(window->WxOp(), c.option + 1);
        EXPECT_TRUE(window->frWX->isVisible());
        EXPECT_FALSE(window->frWxIn->isVisible()) << "the page shows once it is the QR page";

        page->show(QStringLiteral("Wx_App"), kWxQrPageBody);
        EXPECT_TRUE(window->frWxIn->isVisible());
        EXPECT_FALSE(window->frBinding->isVisible());

        page->show(QStringLiteral("Wx_UNID"), QStringLiteral("UNID=x1z<br>"));
        // The same result is reported twice on purpose: the window must act on the first only, so
        // exactly one box is expected.
        page->show(QStringLiteral("Wx_UNID"), QStringLiteral("UNID=x1z<br>"));
        ASSERT_EQ(boxes.shown().size(), 1) << c.success;
        EXPECT_EQ(boxes.shown()[0].prompt, u(c.success) + MsgBr2 + u("建议：马上关注公众号。"));
        EXPECT_FALSE(window->frWX->isVisible());
        EXPECT_TRUE(window->frGZH->isVisible());
        EXPECT_EQ(window->frGZH->x(), 10) << "150 twips";
        EXPECT_TRUE(window->isVisible()) << "open until OK";
        window->cmdOK->click();
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(WxWindowTest, AWrongAccountSaysSoClosesAndForgetsTheCaller)
{
    window->optBinding[0]->setChecked(true);
    window->cmdBinding->click();
    page->show(QStringLiteral("Wx_UNID"), QStringLiteral("NoUser<br>"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, u("无效帐号，或密码错误！") + MsgBr2 + u("请重新输入正确帐号、密码，再绑定。"));
    EXPECT_EQ(boxes.shown()[0].style, 16);
    EXPECT_EQ(boxes.shown()[0].title, u("错误"));
    EXPECT_FALSE(window->isVisible());
    // The fixture did set both the window and the callback, so finding them empty proves that
    // closing cleared them.
    EXPECT_TRUE(window->caller().window.isNull());
    EXPECT_FALSE(window->caller().unbindSecondary);
    // The page's late titles reach a window that has unloaded: nothing more happens.
    page->show(QStringLiteral("Wx_UNID"), QStringLiteral("UNID=abc"));
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(WxWindowTest, AnUnreadablePageIsOpenedAgainUntilTheThirtiethFailureClosesSilently)
{
    window->optBinding[1]->setChecked(true);
    window->cmdBinding->click();
    const QString address = page->opened.value(0);
    // The click opens the page once and each of these 29 failures opens it again, giving 1 + 29 =
    // 30. The thirtieth failure, played after the loop, closes the window and leaves the count at
    // 30.
    for (int failure = 1; failure < 30; ++failure)
        page->show(QStringLiteral("Wx_App"), std::nullopt);
    EXPECT_EQ(page->opened.size(), 30);
    EXPECT_EQ(page->opened.count(address), 30) << "the same address again";
    EXPECT_TRUE(window->isVisible());
    page->show(QStringLiteral("Wx_App"), std::nullopt);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(page->opened.size(), 30);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(WxWindowTest, RefreshOpensTheLastPageAgainAndUnbindingGoesThroughTheCaller)
{
    window->optBinding[0]->setChecked(true);
    window->cmdBinding->click();
    page->show(QStringLiteral("Wx_App"), kWxQrPageBody);
    window->lbWxRefresh_Click();
    ASSERT_EQ(page->opened.size(), 2);
    // The whole address is compared here, including the part after "r=", so a refresh must reuse
    // the stored address and not build a new one.
    EXPECT_EQ(page->opened[1], page->opened[0]);
    EXPECT_FALSE(window->frWxIn->isVisible()) << "hidden until the QR page is back";

    window->cmdfWxCancel->click();
    EXPECT_EQ(unbindings, 1);
}

} // namespace
