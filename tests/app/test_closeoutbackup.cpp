// The close-out window's online backup on the close-out meet, against the fake service on
// loopback: the meet prepared for the next one goes up in parts and comes back through the login
// window; the meet stays open as the session saved it; a failure or a forced close leaves it
// unmarked.
#include "app/exitflow.h"
#include "app/ui/closeoutbackup.h"
#include "app/ui/frmlogin.h"
#include "app/ui/loginrestore.h"
#include "fakes/fakeservice.h"
#include "meetdb/archives.h"
#include "meetdb/closeoutmaster.h"
#include "meetdb/lifecycle.h"
#include "meetdb/ui/frmfinish.h"
#include "online/zevxmlhttp.h"
#include "platform/ui/combopro.h"
#include "support/msgboxhook.h"
#include "support/utf8.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kNextMeet = u("第六届区中小学生田径运动会");

// Runs a real close-out window over the master's session and looks at three places afterwards:
// what the fake service received, which message boxes appeared and what the master file holds. The
// backup runs within the click on cmdUp, so a test can check the outcome as soon as click returns.
class CloseOutBackupTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.listening());
        fake.pointAt(ctx);
        ctx.OnlineUser = u("会员01");
        ctx.OnlinePwd = u("pw9");
        // The service knows the same user and password the context logs in with, so a refused
        // login cannot be what a test runs into.
        fake.addAccount(ctx.OnlineUser, ctx.OnlinePwd);
        ctx.TheMeetDb = master.session(ctx);
        ASSERT_TRUE(ctx.TheMeetDb->ABC(QString()));
        // Not backed up yet, and a change of this session that its save must keep.
        ASSERT_EQ(FinishBackUpFlag(ctx.TheMeetDb->data(), ctx.OnlineUser, u("0")), u("0"));
        ASSERT_TRUE(ctx.TheMeetDb->RunSql(u("INSERT INTO tb_sys (Type, Name, vval) VALUES ('测试', '改动', '1')")));
        // The backup carries a meet without athletes, so this count later shows whether the
        // current meet was left whole.
        athletes = master.masterRows(u("SELECT COUNT(*) FROM tb_Ath")).value(0).toInt();
    }
    void TearDown() override
    {
        // The window works on ctx and its meet, so it goes before the session is ended. The
        // session may already be gone, since one test releases it itself.
        window.reset();
        if (ctx.TheMeetDb)
            ctx.TheMeetDb->ClassTerminate();
    }

    HttpClientSettings clientSettings() const
    {
        HttpClientSettings http;
        http.hostMap = fake.hostMap();
        // One attempt means that a part is not sent again after a failure, which keeps the list of
        // sent numbers exact.
        http.attempts = 1;
        return http;
    }
    void openWindow()
    {
        ctx.FinishMode = FinishModeCloseOut;
        CloseOutBackupHooks backup;
        backup.makeSession = master.factory();
        // Records the openings and closings of the sub-event names in order; expectMeetGoesOn
        // needs the last to be an opening.
        backup.openSubEventNames = [this](bool open) { subEventNames << open; };
        backup.createHttpClient = [this](QObject *owner) { return new ZEVxmlHttp(ctx, owner, clientSettings()); };
        backup.endProgram = [this] { ++ended; };
        FinishWindowHooks hooks;
        hooks.makeSession = master.factory();
        hooks.openSubEventNames = backup.openSubEventNames;
        // A fixed day keeps the tests independent of the date they run on.
        hooks.today = [] { return QDate(2025, 11, 20); };
        // The hooks are copied into the lambda because the local backup is gone by the time the
        // button is clicked.
        hooks.onlineBackup = [this, backup](frmFinish *w) { BackUpFromCloseOut(w, ctx, backup); };
        window = std::make_unique<frmFinish>(ctx, hooks);
        // The unique_ptr owns the window. If closing deleted it too, the checks after close would
        // touch a dead object and reset would delete it twice.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        window->txtGameNameJC()->setText(u("五届区运会"));
        window->txtGameName()->setText(kNextMeet);
    }
    QString flag() { return FinishBackUpFlag(ctx.TheMeetDb->data(), ctx.OnlineUser); }
    QStringList numbersSent() const
    {
        QStringList numbers;
        // Takes everything after the third ↑ of the credential, where the part number stands:
        // a↑b↑c↑01 gives 01.
        for (const FakeService::Request &request : fake.log(u("s/DB_UpFile.asp")))
            numbers << request.credential.section(u("↑"), 3);
        return numbers;
    }
    // The meet as the program goes on with it: open, saved over the master with this session's change.
    void expectMeetGoesOn()
    {
        ASSERT_TRUE(ctx.TheMeetDb && ctx.TheMeetDb->isOpen());
        EXPECT_EQ(ctx.CurGameName, CloseOutMaster::MeetName);
        EXPECT_EQ(master.masterRows(u("SELECT vval FROM tb_sys WHERE Type = '测试'")), QStringList{u("1")});
        EXPECT_EQ(master.masterRows(u("SELECT COUNT(*) FROM tb_Ath")), QStringList{QString::number(athletes)});
        // The default false makes an empty record fail the check, as the index is then -1.
        EXPECT_EQ(subEventNames.value(subEventNames.size() - 1, false), true);
        EXPECT_TRUE(window->frame()->isEnabled());
        EXPECT_TRUE(window->PB()->isHidden());
        EXPECT_EQ(ended, 0);
    }

    FakeService fake;
    CloseOutMaster master;
    AppContext &ctx = master.ctx;
    std::unique_ptr<frmFinish> window;
    QList<bool> subEventNames;
    int athletes = 0;
    int ended = 0;
    MsgBoxHook boxes;
};

} // namespace

TEST_F(CloseOutBackupTest, TheNextMeetGoesUpAndComesBackThroughTheLoginWindow)
{
    openWindow();
    QStringList progress;
    // Notes the bar's text at each change of value; the count is compared below with the parts
    // sent. A picture is saved at the third step, if the environment names a folder for it.
    QObject::connect(window->PB(), &QProgressBar::valueChanged, [this, &progress](int) {
        progress << window->PB()->format();
        const QString shots = qEnvironmentVariable("MEET_SCREENSHOT_DIR");
        if (!shots.isEmpty() && progress.size() == 3)
            EXPECT_TRUE(window->grab().save(shots + u("/frmFinish-backup.png")));
    });
    window->cmdUp()->click();

    ASSERT_EQ(boxes.shown().size(), 1) << boxes.shown().value(0).prompt.toStdString();
    EXPECT_EQ(boxes.shown()[0].title, u("提示"));
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(u("您已成功在澄川服务器上备份运动会数据库成功！")));
    const QStringList numbers = numbersSent();
    // At least one numbered part and the closing 99, so that the loop below has something to
    // check.
    ASSERT_GE(numbers.size(), 2);
    // Parts count from 1 in two digits: index 0 must be 01 and index 9 must be 10. The last entry
    // is left out because it carries 99 instead.
    for (int i = 0; i + 1 < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(numbers.last(), u("99"));
    ASSERT_EQ(progress.size(), numbers.size()) << shown(progress);
    EXPECT_EQ(progress.first(), u("准备备份数据..."));
    EXPECT_TRUE(progress.last().endsWith(u("%"))) << shown(progress);
    expectMeetGoesOn();
    EXPECT_EQ(flag(), u("1"));
    EXPECT_EQ(listArchives(gameArchiveFolder(ctx.AppPath, CloseOutMaster::MeetName)).size(), 1);
    // Working files such as cbDB1.tmp or 123.tmp must be gone once the backup is over.
    EXPECT_TRUE(master.tempFiles().filter(QRegularExpression(u("^(cbDB\\d|\\d+)\\.tmp$"))).isEmpty())
        << shown(master.tempFiles());

    // The next exit goes straight on.
    ExitHooks exitHooks;
    exitHooks.openCloseOut = [] {};
    EXPECT_FALSE(ExitFlow(ctx, theMeetSession(ctx, ctx), exitHooks).closeOutDue(ctx.TheMeetDb->data(), ExitFlow::Reason::User));

    // Next year: the backup comes down again in place of the master.
    window.reset();
    // The session is ended and released before the login window puts another file in the master's
    // place. Clearing the boxes lets the next count start from zero.
    ctx.TheMeetDb->ClassTerminate();
    ctx.TheMeetDb.reset();
    boxes.clear();
    LoginHooks loginHooks;
    loginHooks.createHttpClient = [this](QObject *owner) { return new ZEVxmlHttp(ctx, owner, clientSettings()); };
    loginHooks.cloudRestore = [this](frmLogin *login) { RestoreFromCloud(login, ctx); };
    loginHooks.endProgram = [this] { ++ended; };
    frmLogin login(ctx, *master.settings, programGameNameReader(ctx), loginHooks);
    // Picks the last entry of the meet list; the download message below shows that entering with
    // it led to the cloud restore.
    login.cpG->setListIndex(login.cpG->ListCount() - 1);
    login.txtUser->setText(u("会员01"));
    login.txtPwd->setText(u("pw9"));
    login.cmdEnter->click();

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, u("数据库文件下载完毕！"));
    EXPECT_EQ(login.cpG->List(0), kNextMeet);
    EXPECT_EQ(login.cpG->List(1), CloseOutMaster::MeetName);
    // No athletes and the new name prove that the prepared copy came back, not the old meet. The
    // test row further down proves that the copy was made with this session's change in it.
    EXPECT_EQ(master.masterRows(u("SELECT COUNT(*) FROM tb_Ath")), QStringList{u("0")});
    EXPECT_EQ(master.masterRows(u("SELECT vval FROM tb_sys WHERE Type = '规程' AND Name = 'GameName'")),
              QStringList{kNextMeet});
    EXPECT_EQ(master.masterRows(u("SELECT vval FROM tb_sys WHERE Type = '测试'")), QStringList{u("1")});
    EXPECT_EQ(ended, 0);
}

TEST_F(CloseOutBackupTest, AFailureMidwayShowsItsCodeAndTheMeetStaysUnmarked)
{
    // A reply is a code and a text parted by <br>. The first part is accepted with 1, the second
    // refused with 40, and code and text must reappear as the box's title and prompt.
    FakeService::Reply accepted;
    accepted.text = u("1<br>收到");
    FakeService::Reply refused;
    refused.text = u("40<br>空间不足");
    fake.script(u("s/DB_UpFile.asp"), {accepted, refused});
    openWindow();
    window->cmdUp()->click();

    // Nothing follows the refused second part, not even the closing 99.
    EXPECT_EQ(numbersSent(), (QStringList{u("01"), u("02")}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, u("错误U:40"));
    EXPECT_EQ(boxes.shown()[0].prompt, u("空间不足"));
    expectMeetGoesOn();
    EXPECT_EQ(flag(), u("0"));
}

TEST_F(CloseOutBackupTest, ClosingTheWindowWhilePartsAreSentAsksAndThenStopsTheBackup)
{
    FakeService::Reply slow;
    slow.text = u("1<br>收到");
    // The first reply is held back for three seconds, so the window is closed while the backup
    // still waits for it.
    slow.delayMs = 3000;
    fake.script(u("s/DB_UpFile.asp"), {slow});
    openWindow();
    bool closed = false;
    // The user closes the window once the first part is with the service: No, then Yes.
    QTimer watch;
    // The click below does not return until the backup ends, so closing has to come from a timer
    // that fires meanwhile. It waits for the first request and then stops itself, so that the
    // closing is done once.
    QObject::connect(&watch, &QTimer::timeout, window.get(), [this, &closed, &watch] {
        if (fake.log(u("s/DB_UpFile.asp")).isEmpty())
            return;
        watch.stop();
        boxes.answer(MsgNo);
        window->close();
        EXPECT_TRUE(window->isVisible());
        boxes.answer(MsgYes);
        closed = window->close();
    });
    watch.start(20);
    window->cmdUp()->click();

    EXPECT_TRUE(closed);
    EXPECT_FALSE(window->isVisible());
    // One question for each attempt to close, and no message of success or failure from the
    // stopped backup.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(u("操作未完成！强行退出吗？")));
    EXPECT_EQ(numbersSent(), QStringList{u("01")});
    // A forced close still counts as the close-out having been offered, while the flag below stays
    // at not backed up.
    EXPECT_TRUE(ctx.FinishOffered);
    ASSERT_TRUE(ctx.TheMeetDb && ctx.TheMeetDb->isOpen());
    EXPECT_EQ(flag(), u("0"));
}
