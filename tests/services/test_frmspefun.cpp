// The special-functions window: button 10 opens it through the registry, its upload button
// hides it behind the upload window until that closes, and the cloud referees' cards: twelve
// cards for seven logins, six for six, an empty validity for a login without date, nothing
// written for "NoAuth", the service's failure in a box.
#include "services/ui/frmspefun.h"

#include "core/codepage.h"
#include "core/msgbox.h"
#include "documents/markupwriter.h"
#include "meetdb/meetdb.h"
#include "platform/settingsstore.h"
#include "platform/workwindows.h"
#include "publishmeet.h"
#include "services/ui/frmappdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes the cards into a temporary directory and reads them back decoded from GB18030, so the
// tests compare text and not bytes. It returns a value, so it can use only the EXPECT_ checks; a
// failed open is recorded and the run goes on.
QString cloudCardsMarkup(const QList<CloudRefereeLogin> &logins)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("cards.xml")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    {
        // The writer lives only in this block: it is finished, checked and destroyed before a
        // second QFile reads the same path.
        MarkupWriter out(file);
        writeCloudRefereeCards(out, QStringLiteral("市运会"), QStringLiteral("AB12"), QStringLiteral("https://r.example.test"), logins);
        EXPECT_TRUE(out.finish());
    }
    QFile written(file.fileName());
    EXPECT_TRUE(written.open(QIODevice::ReadOnly));
    return fromGb18030(written.readAll());
}

TEST(CloudRefereeCardsTest, TheLastPageIsFilledToSixCards)
{
    // A login is five fields parted by ↑ and closed by ↓. The third field, here x, has no place in
    // the parsed login, and the second login's date field is present but empty.
    const QString reply = QStringLiteral("径赛1↑111111↑x↑径赛裁判组↑2025-06-01↓田赛1↑222222↑x↑田赛裁判组↑↓");
    // The text after the last ↓ is closed by nothing and must not become a third login.
    const QList<CloudRefereeLogin> two = parseCloudRefereeLogins(reply + QStringLiteral("trailing"));
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two.at(1), (CloudRefereeLogin{QStringLiteral("田赛1"), QStringLiteral("222222"), QStringLiteral("田赛裁判组"), QString()}));
    const QString markup = cloudCardsMarkup(two);
    EXPECT_TRUE(markup.contains(QStringLiteral("<r v='参赛卡' tb='1'>"))) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<t gn='' dt=''/>"))) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<a x='市运会 云裁判' n='https://r.example.test' d='AB12' t='径赛1' s='111111' "
                                               "g='径赛裁判组' b='权限截止日期：2025-06-01'>")))
        << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("t='田赛1' s='222222' g='田赛裁判组' b=''>"))) << "no date, no validity";
    EXPECT_TRUE(markup.contains(QStringLiteral("<p pw='2.5' ph='2.5' u='https://r.example.test'></p>")));

    // The logins put in, the cards expected in all, and how many of those are blank.
    struct Case {
        int logins;
        int cards;
        int empty;
    };
    // Cards come in pages of six: 7 logins need two pages, so 12 cards with 12 - 7 = 5 blank.
    // Exactly 6 logins fill one page and must not bring a blank page after it.
    for (const Case c : {Case{7, 12, 5}, Case{6, 6, 0}, Case{1, 6, 5}}) {
        QList<CloudRefereeLogin> logins;
        for (int i = 0; i < c.logins; ++i)
            logins << CloudRefereeLogin{QStringLiteral("组%1").arg(i), QStringLiteral("pw"), QStringLiteral("g"), QString()};
        const QString cards = cloudCardsMarkup(logins);
        // Filled and blank cards both open with this text, so it counts them together. A blank
        // card has d before n, where a filled one has n before d, so the next check matches blank
        // cards alone.
        EXPECT_EQ(cards.count(QStringLiteral("<a ")), c.cards) << c.logins;
        EXPECT_EQ(cards.count(QStringLiteral("<a x='' d='' n='' t='' s='' g='' b=''>")), c.empty) << c.logins;
    }
}

class FrmSpeFunTest : public PublishingWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before ctx.OutPath is used. A fatal failure here keeps the
        // test body from running, since the cards are written into this folder.
        PublishingWindowTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(ctx.OutPath));
    }
    // The name ends in DOCX, but the test reads the content as GB18030 markup.
    QString cardsFile() const { return ctx.OutPath + QStringLiteral("/云裁判-春季运动会.DOCX"); }
};

// One window is taken through three results in turn: no logins, cards written, account refused.
// The boxes are cleared before the second and third click, so a count of one always means the
// latest click.
TEST_F(FrmSpeFunTest, TheCloudRefereesCardsAreWrittenFromTheServicesLogins)
{
    frmSpeFun w(ctx, meet.da(), context);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("澄川田径运动会管理系统__特殊功能"));
    EXPECT_EQ(w.cmdAppDBUp()->toolTip(), QStringLiteral("微信发布、或云服务 基础数据上传"));

    // No logins have been set on the site yet, so the click must end with a box, no file, and the
    // window enabled again.
    EXPECT_EQ(w.cmdCloudTable_Click(), CloudCardsOutcome::NoLogins);
    EXPECT_FALSE(QFile::exists(cardsFile()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("无有效裁判组帐号！"));
    EXPECT_TRUE(w.isEnabled());

    QString logins;
    // Seven logins, one more than a page holds, so the second page is tested through the window
    // too. Only the seventh has an empty date.
    for (int i = 1; i <= 7; ++i)
        logins += QStringLiteral("组%1↑pw%1↑-↑第%1组↑%2↓").arg(i).arg(i == 7 ? QString() : QStringLiteral("2025-06-01"));
    site.setCloudLogins(logins);
    boxes.clear();
    EXPECT_EQ(w.cmdCloudTable_Click(), CloudCardsOutcome::Written);
    QFile file(cardsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString markup = fromGb18030(file.readAll());
    EXPECT_EQ(markup.count(QStringLiteral("<a ")), 12);
    // The seventh login opens the second page; its card also shows that an empty date leaves b
    // empty.
    EXPECT_TRUE(markup.contains(QStringLiteral("n='http://r.svc.test' d='ABCD' t='组7' s='pw7' g='第7组' b=''>"))) << markup.toStdString();
    // Exactly one path: the click without logins opened nothing.
    EXPECT_EQ(converter.opened, QStringList{cardsFile()});
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("云裁判密码表 创建成功！\r\n\r\n文件在 ") + ctx.OutPath + QStringLiteral(" 文件夹内！"));

    // The account refused: the service's code and message.
    fake.script(QStringLiteral("s/Cloud_Auth.asp"), {fakeAnswer(QStringLiteral("88<br>帐号无权限"))});
    boxes.clear();
    // The file of the click before still lies in the folder, so this step judges by the result and
    // the box alone.
    EXPECT_EQ(w.cmdCloudTable_Click(), CloudCardsOutcome::Failed);
    ASSERT_EQ(boxes.shown().size(), 1);
    // The answer is split at its <br>: 88 becomes the code, the rest the message.
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("Code:88\r\n\r\nMsg:帐号无权限"));
    EXPECT_EQ(boxes.shown().at(0).style, MsgCritical);
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(FrmSpeFunTest, TheUploadWindowHidesThisOneUntilItCloses)
{
    frmSpeFun w(ctx, meet.da(), context);
    w.show();
    frmApp_DB *upload = w.cmdAppDBUp_Click();
    ASSERT_NE(upload, nullptr);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(upload->isVisible());
    upload->close();
    // No event loop runs in the test, so the deferred deletion has to be delivered by hand. After
    // this line the upload pointer must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.appDB(), nullptr);
    w.close();
    // Closing the window also releases its HTTP object.
    EXPECT_EQ(w.http(), nullptr);
}

TEST_F(FrmSpeFunTest, Button10OpensTheWindowThroughTheRegistry)
{
    EXPECT_EQ(WorkWindows::buttonTarget(10), Win::frmSpeFun);
    SettingsStore settings(folder.file(QStringLiteral("settings.ini")));
    MeetDb session(ctx, settings, ctx);
    // Points the session at the fixture's database, so the window opened below works on the test
    // meet.
    session.data().setDatabase(meet.db());
    WorkWindows windows;
    registerServicesWindows(windows, context);
    EXPECT_TRUE(windows.buttonAvailable(10));
    // The button is available as soon as the window is registered, but creating the window also
    // needs an open meet.
    EXPECT_EQ(windows.create(WindowRequest{Win::frmSpeFun, {}}), nullptr) << "no meet is open";
    // The session lives on the stack, so the shared pointer gets a deleter that does nothing; a
    // normal one would destroy it a second time.
    ctx.TheMeetDb = std::shared_ptr<MeetDb>(&session, [](MeetDb *) {});
    std::unique_ptr<QWidget> opened(windows.create(WindowRequest{Win::frmSpeFun, {}}));
    auto *special = qobject_cast<frmSpeFun *>(opened.get());
    ASSERT_NE(special, nullptr);
    EXPECT_NE(special->http(), nullptr);
    // The window goes first, while the meet it was created with is still set and the session still
    // exists.
    opened.reset();
    ctx.TheMeetDb.reset();
}

} // namespace
