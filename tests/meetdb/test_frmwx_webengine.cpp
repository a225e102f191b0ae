// The WeChat binding window on the desktop's web engine, against the fake service on loopback
// (the engine reaches every host through the fake as its proxy).
#include "core/appcontext.h"
#include "fakes/fakeservice.h"
#include "meetdb/ui/frmwx.h"
#include "support/eventwait.h"
#include "support/webengineproxy.h"
#include "support/msgboxhook.h"
#include "support/utf8.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

// Takes the second option from the click to the success frame with a real engine, so page loading
// and title changes arrive through the event loop and must be waited for.
TEST(WxRealPage, TheFakeServicesPageReachesTheSuccessFrame)
{
    FakeService fake;
    ASSERT_TRUE(fake.listening());
    // The port is known only once the fake listens, and the proxy is set before the window exists,
    // so that no page is created without it.
    routeWebEngineThrough(fake.port());
    AppContext ctx;
    ctx.ServiceDomain = fake.domain();
    ctx.ServiceScheme = QStringLiteral("http");
    ctx.OnlineUser = u("579");
    ctx.OnlinePwd = u("pw579");
    MsgBoxHook boxes;
    frmWX window(ctx, 1, WxCaller{}, createWebEnginePage);
    window.show();
    window.optBinding[1]->setChecked(true);
    window.cmdBinding->click();
    ASSERT_TRUE(waitWithEvents([&] { return window.frWxIn->isVisible(); }, 60000))
        << "the QR page; window open: " << window.isVisible()
        << ", pages served: " << fake.log(QStringLiteral("www/wx/wx.asp")).size();
    ASSERT_FALSE(fake.log(QStringLiteral("www/wx/wx.asp")).isEmpty());
    // optBinding[1] is the choice that sends op=2, and the success text expected below is the one
    // for that choice.
    EXPECT_TRUE(fake.log(QStringLiteral("www/wx/wx.asp"))[0].target.contains(QStringLiteral("op=2,579,pw579&r=")));
    const QString shots = qEnvironmentVariable("MEET_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        EXPECT_TRUE(window.grab().save(shots + QStringLiteral("/frmWX-qr.png")));

    // The outcome is switched only after the QR page has been seen and its request checked; set
    // earlier, it could let the window pass the QR stage before the first wait notices it.
    fake.setWxOutcome(QStringLiteral("UNID=k7q<br>"));
    ASSERT_TRUE(waitWithEvents([&] { return window.frGZH->isVisible(); }, 60000)) << "the success frame";
    EXPECT_TRUE(boxes.anyContains(u("副微信绑定成功！")));
    EXPECT_EQ(boxes.shown().size(), 1);
    if (!shots.isEmpty())
        EXPECT_TRUE(window.grab().save(shots + QStringLiteral("/frmWX-bound.png")));
}
