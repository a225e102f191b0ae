// Result entry with the team-total hooks the services fill: "总分 微信发布" opens the publishing
// window below it and closing that window hands the setting back; a heat published with the
// setting on uploads its main group's page through the main window's client.
#include "fakes/fakeclients.h"
#include "fakes/fakecloudresults.h"
#include "meetdb/meetdb.h"
#include "platform/settingsstore.h"
#include "platform/ui/combopro.h"
#include "results/resultentrymeet.h"
#include "results/ui/frmcjlr.h"
#include "results/ui/resultswindows.h"
#include "services/ui/frmzfup.h"
#include "services/ui/serviceswindows.h"
#include "setup/subevents.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a meet with two scored results and the setting switched on, a session over that same
// database, and a fake service that every client talks to. bindTeamTotalsHooks then fills the
// hooks in context, which open() hands to each result entry window, so SetUp must bind them before
// a test opens one.
class ResultEntryTeamTotalsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ResultEntryMeet::build(meet);
        meet.exec({QStringLiteral("UPDATE tb_Result SET result = '10.85', pos = 1, mpos = 1, score = 9 WHERE athID = 101"),
                   QStringLiteral("UPDATE tb_Result SET result = '11.02', pos = 2, mpos = 2, score = 7 WHERE athID = 102"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('ZFUp', 'Rsyn', '1')")});
        // This state lives outside the fixture and points at its meet, so TearDown clears it
        // before the meet is destroyed.
        OpenSubEventNames(&meet.da(), true);
        ASSERT_TRUE(fake.listening());
        ctx = app.context();
        settings = std::make_unique<SettingsStore>(app.file(QStringLiteral("settings.ini")));
        session = std::make_unique<MeetDb>(ctx, *settings, ctx);
        session->data().setDatabase(meet.db());
        // The deleter does nothing because session already owns the MeetDb; a normal shared_ptr
        // would delete it a second time.
        ctx.TheMeetDb = std::shared_ptr<MeetDb>(session.get(), [](MeetDb *) {});
        const auto clients = fakeServiceClients(fake, ctx);
        mainClient.reset(clients(nullptr));
        context.ctx = &ctx;
        // A fixed clock, so the times in the upload and in tb_Group can be compared exactly.
        context.now = [] { return QDateTime(QDate(2026, 5, 1), QTime(10, 0)); };
        context.createHttpClient = clients;
        ServicesWindowContext services;
        services.ctx = &ctx;
        services.now = context.now;
        // The lambda asks for the client at each call instead of keeping a pointer, so a test that
        // resets mainClient is seen by the next upload.
        bindTeamTotalsHooks(context, services, [this] { return mainClient.get(); });
    }
    void TearDown() override
    {
        OpenSubEventNames(nullptr, false);
        ctx.TheMeetDb.reset();
    }
    std::unique_ptr<frmCJLR> open()
    {
        auto w = std::make_unique<frmCJLR>(ctx, meet.da(), context);
        w->show();
        return w;
    }

    // Members are destroyed in reverse order: the client goes before the fake service, and the
    // session before the settings, context and meet it was built on.
    FixtureMeet meet;
    TempAppFolder app;
    AppContext ctx;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<MeetDb> session;
    MsgBoxHook boxes;
    FakeService fake;
    FakeCloudResults cloud{fake};
    std::unique_ptr<ZEVxmlHttp> mainClient;
    ResultsWindowContext context;
};

TEST_F(ResultEntryTeamTotalsTest, TheButtonOpensThePublishingWindowBelowItAndClosingHandsTheSettingBack)
{
    auto w = open();
    ASSERT_TRUE(w->cmdZFUp()->isVisible()) << "a meet with a web code";
    w->cmdZFUp()->click();
    auto *page = qobject_cast<frmZFUp *>(w->frmZFUp());
    ASSERT_NE(page, nullptr);
    // A QPointer turns null when its object is deleted, which lets the test see the deletion
    // without touching a dangling pointer.
    const QPointer<frmZFUp> alive(page);
    EXPECT_TRUE(page->isVisible());
    // Without a parent the page is a window of its own, so its geometry is in screen coordinates
    // and can be compared with mapToGlobal below.
    EXPECT_EQ(page->parentWidget(), nullptr);
    EXPECT_GE(page->geometry().top(), w->cmdZFUp()->mapToGlobal(QPoint(0, w->cmdZFUp()->height())).y());
    // Result entry is disabled while the page is open and enabled again on either way out.
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(page->GgID, 1);
    EXPECT_TRUE(page->chkRsyn()->isChecked());

    page->chkRsyn()->click();
    EXPECT_EQ(w->zfRsyn, 0) << "the box's tag hands the value over at once";
    page->close();
    // No event loop runs here, so the deferred deletion has to be delivered by hand before alive
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->bfrmZFUp);
    EXPECT_EQ(w->zfRsyn, 0);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'ZFUp' AND Name = 'Rsyn'")).toString(),
              QStringLiteral("0"));

    // Opened again it shows the setting as result entry has it; "确定" hides it and hands back.
    w->cmdZFUp()->click();
    // The first page is gone, so the pointer must be fetched again.
    page = qobject_cast<frmZFUp *>(w->frmZFUp());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->chkRsyn()->isChecked());
    page->chkRsyn()->click();
    page->cmdZFOk()->click();
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->zfRsyn, 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ResultEntryTeamTotalsTest, AHeatPublishedWithTheSettingUploadsItsMainGroupsPage)
{
    // Answers the upload of the heat's own results; the team-total page is recorded separately in
    // cloud.
    fake.script(QStringLiteral("s/App_UpInfo.asp"), {fakeAnswer(QStringLiteral("2<br>成绩已发布"))});
    auto w = open();
    // The '1' that SetUp stored in tb_sys applies although the publishing window was never opened.
    ASSERT_EQ(w->effectiveZfRsyn(), 1);
    w->cmdRsUp()->click();
    ASSERT_EQ(cloud.pages().size(), 1);
    // Group, time and file name joined by ↑; the stored ZFUpTime below drops the year.
    EXPECT_EQ(cloud.pages().first().upa, QStringLiteral("1↑2026-05-01 10:00↑1.html"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().prompt.startsWith(QStringLiteral("当前成绩 和 甲组总分表 都发布成功！")));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT ZFUpTime FROM tb_Group WHERE gID = 1")).toString(),
              QStringLiteral("05-01 10:00"));

    // Before the main window has its client nothing goes out, and the box says so.
    mainClient.reset();
    // Forgets the first box, so that the count below is of the second publication alone.
    boxes.clear();
    w->cmdRsUp()->click();
    EXPECT_EQ(cloud.pages().size(), 1);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().prompt.contains(QStringLiteral("甲组总分表 发布失败！")))
        << boxes.shown().first().prompt.toStdString();
}

} // namespace
