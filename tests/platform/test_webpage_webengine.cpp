// The desktop's web engine behind an embedded page, against the fake service on loopback (the
// engine reaches every host through the fake as its proxy): a page of the service may load its
// own frames, but never take the window to another site or open windows of its own.
#include "fakes/fakeservice.h"
#include "platform/ui/webpage.h"
#include "support/eventwait.h"
#include "support/webengineproxy.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(WebEnginePage, APageStaysOnTheServiceAndOpensNoWindows)
{
    FakeService fake;
    ASSERT_TRUE(fake.listening());
    routeWebEngineThrough(fake.port());
    const QString host = QStringLiteral("www.") + fake.domain();
    fake.addPage(QStringLiteral("www/wx/page.htm"),
                 QStringLiteral("<html><head><meta charset=\"utf-8\"><title>start</title></head><body>"
                                "<iframe src=\"/wx/frame.htm\"></iframe>"
                                "<iframe src=\"http://elsewhere.test/frame.htm\"></iframe>"
                                "<script>"
                                "var w = window.open('http://%1/wx/popup.htm');"
                                "document.title = 'opened:' + (w ? 'yes' : 'no');"
                                "setTimeout(function () { location.href = 'http://elsewhere.test/away.htm'; }, 200);"
                                "setTimeout(function () { location.href = 'file:///etc/hostname'; }, 400);"
                                "setTimeout(function () { document.title = 'still here'; }, 1200);"
                                "</script></body></html>")
                     .arg(host));
    fake.addPage(QStringLiteral("www/wx/frame.htm"), QStringLiteral("<html><body>frame</body></html>"));
    fake.addPage(QStringLiteral("www/wx/popup.htm"), QStringLiteral("<html><head><title>popup</title></head></html>"));
    fake.addPage(QStringLiteral("elsewhere.test/away.htm"), QStringLiteral("<html><head><title>away</title></head></html>"));
    fake.addPage(QStringLiteral("elsewhere.test/frame.htm"), QStringLiteral("<html><body>elsewhere</body></html>"));

    QWidget window;
    WebPage *page = createWebEnginePage(&window);
    QStringList titles;
    QObject::connect(page, &WebPage::titleChanged, [&titles](const QString &title) { titles << title; });
    window.resize(400, 300);
    window.show();
    page->open(QStringLiteral("http://%1/wx/page.htm").arg(host));
    ASSERT_TRUE(waitWithEvents([&] { return titles.contains(QStringLiteral("still here")) || titles.contains(QStringLiteral("away")); },
                               60000))
        << titles.join(QStringLiteral(" / ")).toStdString();

    EXPECT_TRUE(titles.contains(QStringLiteral("opened:no"))) << titles.join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(titles.contains(QStringLiteral("away")));
    EXPECT_FALSE(titles.contains(QStringLiteral("popup")));
    // The page's own frame came; nothing of the other host was asked for, nor the pop-up.
    EXPECT_EQ(fake.log(QStringLiteral("www/wx/frame.htm")).size(), 1);
    EXPECT_TRUE(fake.log(QStringLiteral("www/wx/popup.htm")).isEmpty());
    for (const FakeService::Request &request : fake.log())
        EXPECT_FALSE(request.host.contains(QStringLiteral("elsewhere"))) << request.target.toStdString();
}
