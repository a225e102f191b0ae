/*
 * Feeds WxTitleLogic sequences of page titles with the bodies read under them and checks the
 * action each event leads to, then checks the address the page is opened at. Each scenario gets a
 * logic object of its own, so what it remembers, such as a result already handled, reaches no
 * further than that scenario. Failed reads are counted across titles until the limit closes the
 * page. The address is built purely from the AppContext and the time passed in, so no page or
 * network is needed.
 */
#include "core/appcontext.h"
#include "meetdb/wxbinding.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

namespace {

using WxAct = WxTitleLogic::Action;

// One title event with the body it read (nothing: the read failed) and what it must lead to.
struct WxStep {
    const char *title;
    // An empty string is not the same as no value: it stands for a page that was read and held
    // nothing.
    std::optional<const char *> body;
    WxAct expected;
};

struct WxScenario {
    const char *name;
    std::vector<WxStep> steps;
};

// With the title Wx_App this body leads to ShowQr, while "<p>loading</p>" under the same title
// leads to Nothing.
const char *const kWxQrBody = "<img src=x><script>var m = 'Wx_UNID';</script>";

TEST(WxTitleLogic, FollowsThePageThroughItsTitles)
{
    // Only the first item before a <br> decides, and "UNID=" binds with exactly three characters
    // after it. "UNID=a\nbc<BR>next" becomes "UNID=abc<br>next", whose first item has the three
    // characters "abc"; "Busy<br>UNID=abc" closes because its first item is "Busy".
    const std::vector<WxScenario> scenarios = {
        {"the same result page twice is one success",
         {{"Wx_App", kWxQrBody, WxAct::ShowQr},
          {"Wx_UNID", "UNID=abc<br>ok", WxAct::Bound},
          {"Wx_UNID", "UNID=abc<br>ok", WxAct::Nothing}}},
        {"the QR page again clears the result handled",
         {{"Wx_UNID", "UNID=abc<br>", WxAct::Bound},
          {"www.svc.test/wx/wx.asp?op=1,u,p&r=5", kWxQrBody, WxAct::ShowQr},
          {"Wx_UNID", "UNID=abc<br>", WxAct::Bound}}},
        {"any other title clears it too",
         {{"Wx_UNID", "UNID=abc", WxAct::Bound}, {"about:blank", "", WxAct::Nothing}, {"Wx_UNID", "UNID=abc", WxAct::Bound}}},
        {"the blank page's title reads nothing and counts nothing",
         {{"http:///", std::nullopt, WxAct::Nothing}}},
        {"a QR page without the marker is not shown yet", {{"Wx_App", "<p>loading</p>", WxAct::Nothing}}},
        {"four characters after UNID= close without success", {{"Wx_UNID", "UNID=abcd<br>", WxAct::Close}}},
        {"two characters too", {{"Wx_UNID", "UNID=ab", WxAct::Close}}},
        {"line feeds go before the split, <BR> counts as <br>",
         {{"Wx_UNID", "UNID=a\nbc<BR>next", WxAct::Bound}}},
        {"a wrong account", {{"Wx_UNID", "NoUser<br>", WxAct::NoUser}}},
        {"a wrong account in capitals", {{"Wx_UNID", "NoUser<BR>\n", WxAct::NoUser}}},
        {"any other first item closes", {{"Wx_UNID", "Busy<br>UNID=abc", WxAct::Close}}},
        {"a body of line feeds only has no item and closes", {{"Wx_UNID", "\n\n", WxAct::Close}}},
    };
    for (const WxScenario &scenario : scenarios) {
        WxTitleLogic logic;
        for (size_t i = 0; i < scenario.steps.size(); ++i) {
            const WxStep &step = scenario.steps[i];
            // A failed read goes in as nullopt, so it is not mistaken for a page read empty.
            const std::optional<QString> body =
                step.body ? std::optional<QString>(QString::fromUtf8(*step.body)) : std::nullopt;
            EXPECT_EQ(logic.titleChanged(QString::fromUtf8(step.title), body), step.expected)
                << scenario.name << ", step " << i + 1;
        }
    }
}

TEST(WxTitleLogic, TheThirtiethFailedReadClosesAndStartsTheCountAgain)
{
    WxTitleLogic logic;
    // Runs MaxReadErrors - 1 times, one failure short of the limit.
    for (int i = 1; i < WxTitleLogic::MaxReadErrors; ++i)
        ASSERT_EQ(logic.titleChanged(QStringLiteral("Wx_App"), std::nullopt), WxAct::Reload) << "read " << i;
    // A page read between the failures does not start the count again.
    EXPECT_EQ(logic.titleChanged(QStringLiteral("Wx_App"), QString::fromUtf8(kWxQrBody)), WxAct::ShowQr);
    // This failure reaches the limit under another title than the earlier ones, so the count
    // belongs to the logic and not to a title.
    EXPECT_EQ(logic.titleChanged(QStringLiteral("Wx_UNID"), std::nullopt), WxAct::Close);
    EXPECT_EQ(logic.readErrors(), 0);
    EXPECT_EQ(logic.titleChanged(QStringLiteral("Wx_UNID"), std::nullopt), WxAct::Reload);
}

TEST(WxPageAddress, CarriesTheChoiceTheAccountAndTheSecondsSinceTheServicesStart)
{
    AppContext ctx;
    ctx.ServiceDomain = QStringLiteral("svc.test");
    ctx.OnlineUser = u("579");
    ctx.OnlinePwd = u("a&b#c,1");
    // The seconds count from midnight of 27 August 2020: one day is 86400, and 00:01:05 adds 65,
    // which makes 86465.
    const QDateTime now(QDate(2020, 8, 28), QTime(0, 1, 5));
    EXPECT_EQ(wxStampSeconds(now), 86465);
    EXPECT_EQ(wxStampSeconds(QDateTime(QDate(2020, 8, 27), QTime(0, 0))), 0);
    // The password's "&" and "#" would cut the query short: they go in encoded.
    EXPECT_EQ(wxPageAddress(ctx, 2, now),
              QStringLiteral("https://www.svc.test/wx/wx.asp?op=2,579,a%26b%23c%2C1&r=86465"));

    ctx.ServiceScheme = QStringLiteral("http");
    EXPECT_TRUE(wxPageAddress(ctx, 1, now).startsWith(QStringLiteral("http://www.svc.test/wx/wx.asp?op=1,579,")));
    ctx.ServiceDomain.clear();
    EXPECT_TRUE(wxPageAddress(ctx, 1, now).isEmpty()) << "no page while the service domain is not set";
}

} // namespace
