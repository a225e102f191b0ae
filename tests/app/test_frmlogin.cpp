/*
 * Tests the login window inside a temporary program folder that holds a master database of a
 * sample meet. Each test opens the window through openLogin, or through the whole start sequence
 * in startProgram, then works its controls and compares the lists, the files on disk and the
 * message boxes. The fixture shares one context between the start checks, the window and the
 * sessions, so a change made by one shows up in the others. A test sets its hooks and prepares its
 * files before opening the window, because openLogin passes the hooks on and the lists are filled
 * from what is there.
 */
#include "core/fileutil.h"
#include "support/utf8.h"
#include "meetdb/meetdb.h"
#include "support/meetdbtestfiles.h"
#include "core/sealed.h"
#include "app/splashloader.h"
#include "support/startenvironment.h"
#include "app/ui/frmflash.h"
#include "meetdb/archives.h"
#include "app/ui/frmlogin.h"
#include "fakes/fakeservice.h"
#include "fakes/fakewebpage.h"
#include "meetdb/ui/frmwx.h"
#include "online/zevxmlhttp.h"
#include "platform/settingsstore.h"
#include "platform/ui/combopro.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace meetdbtest;

namespace {

const QString kSampleMeet = u("某市中学生田径运动会（示例）");

// Writes each entry as its number, a blank and its text, so one comparison covers numbers, texts
// and order: data 1 with text 丙运动会 gives "1 丙运动会". The text goes in last, so a percent marker
// inside a meet name would not be replaced.
QStringList listOf(const ComboPro *combo)
{
    QStringList items;
    for (int i = 0; i < combo->ListCount(); ++i)
        items << QStringLiteral("%1 %2").arg(combo->ItemData(i)).arg(combo->List(i));
    return items;
}

// A program folder with a master of the sample meet, its settings file, and the program's
// own services; the windows the test opens are kept here.
class LoginWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ctx = app.context();
        makeMaster(ctx.MasterDbFile, QStringLiteral("pw1"), QStringLiteral("k"), kSampleMeet, QString());
        // The master is dated one hour (3600 seconds) back. Archive labels are built from the file
        // date, so a label made from the time of the test run would differ from the master's own.
        ASSERT_TRUE(SetFileDate(ctx.MasterDbFile, QDateTime::currentDateTime().addSecs(-3600)));
        // Ending the program only raises a counter here, so a test can go on and check whether,
        // and how often, it was asked for.
        loginHooks.endProgram = [this] { ++ended; };
    }
    // Runs before the fixture's members are destroyed, also after a failed assertion, so the
    // window goes while the context, settings and hooks it was given still exist.
    void TearDown() override { delete login; }

    // The start as the program runs it: start checks, splash, loader, first window.
    void startProgram()
    {
        // A failed ASSERT here leaves this helper but not the test that called it, which is why
        // the callers check login for null before using it.
        ASSERT_TRUE(StartUp(machine.environment(app.path())).run(ctx));
        FirstWindowHooks hooks;
        useProgramServices(hooks, ctx, settings, values);
        // An empty list keeps drives plugged into the test machine from influencing the result.
        hooks.listUsbDrives = [] { return QStringList(); };
        hooks.showLogin = [this] { openLogin(); };
        SplashLoader loader(ctx, settings, hooks);
        frmFlash splash(loader, ctx.AppPath, [this] { ++ended; });
        splash.show();
        // The two timer steps are called by hand and in order, so the test does not wait for real
        // timers. Once both have run the splash must be hidden.
        splash.tmLoadTick();
        splash.tm3SecTick();
        EXPECT_FALSE(splash.isVisible());
    }
    void openLogin()
    {
        // A window from an earlier call goes first, so one at most is open. On the first call the
        // pointer is null and delete does nothing.
        delete login;
        login = new frmLogin(ctx, settings, programGameNameReader(ctx), loginHooks);
        login->show();
    }

    // Must stay above settings, whose initializer asks machine for a file path; members are built
    // in the order they are declared.
    TestMachine machine;
    TempAppFolder app;
    AppContext ctx;
    SettingsStore settings{machine.file(QStringLiteral("settings.ini"))};
    MeetValues values;
    LoginHooks loginHooks;
    // Owned by the fixture. A test that deletes the window itself must set this back to null, or
    // TearDown would delete it a second time.
    frmLogin *login = nullptr;
    int ended = 0;
    MsgBoxHook boxes;
};

} // namespace

TEST_F(LoginWindowTest, AFreshProgramFolderReachesTheLoginWindowWithTheSampleMeet)
{
    startProgram();
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->isVisible());
    EXPECT_TRUE(ctx.TheMeetDb != nullptr);
    // The master's meet comes first with number 1, and the online entry closes the list with -1.
    EXPECT_EQ(listOf(login->cpG), (QStringList{u("1 ") + kSampleMeet, u("-1 ") + OnlineMeetItem}));
    ASSERT_EQ(login->cpT->ListCount(), 1);
    EXPECT_TRUE(login->cpT->List(0).contains(u("（当前数据，文件大小 ")));
    EXPECT_EQ(login->cmdEnter->text(), u("进入系统"));
    EXPECT_EQ(ctx.OnlineUser, u("579"));
    EXPECT_EQ(ctx.OnlinePwd, u("579"));
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(boxes.shown().isEmpty());

    // A picture of the window, when asked for (looked at by eye under a real display).
    const QString shots = qEnvironmentVariable("MEET_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        EXPECT_TRUE(login->grab().save(shots + QStringLiteral("/frmLogin.png")));
}

TEST_F(LoginWindowTest, ChoosingAnArchiveArchivesTheMasterFirstAndEntersTheChosenState)
{
    // An earlier state of the meet, archived.
    const QString folder = gameArchiveFolder(ctx.AppPath, kSampleMeet);
    const QString earlier = folder + u("/24年12月31日23时59分.ZB");
    ASSERT_TRUE(QDir().mkpath(folder));
    makeMaster(earlier, QStringLiteral("pw0"), QStringLiteral("k"), kSampleMeet, QString());
    // The file date agrees with the label in the file name: 2024-12-31 23:59 is written
    // 24年12月31日23时59分.
    ASSERT_TRUE(SetFileDate(earlier, QDateTime(QDate(2024, 12, 31), QTime(23, 59))));
    const QByteArray earlierBytes = readAll(earlier);
    const QByteArray currentBytes = readAll(ctx.MasterDbFile);
    // Worked out before entering, because entering puts another file in the master's place and the
    // label needs the date of the present one.
    const QString currentArchive = folder + QLatin1Char('/') + archiveLabel(GetFileDate(ctx.MasterDbFile)) + ArchiveExtension;

    QList<ChosenMeet> entered;
    // Runs inside the click on cmdEnter, so its checks see the files as they are at the moment of
    // entering, not afterwards.
    loginHooks.enterMeet = [&](frmLogin *window, const ChosenMeet &meet) {
        entered << meet;
        // What entering finds: the chosen state is the master, the earlier current one archived.
        EXPECT_EQ(readAll(ctx.MasterDbFile), earlierBytes);
        EXPECT_EQ(readAll(currentArchive), currentBytes);
        EXPECT_EQ(window->cpG->Text(), kSampleMeet);
        window->close();
    };
    openLogin();
    ASSERT_EQ(login->cpT->ListCount(), 2);
    EXPECT_TRUE(login->cpT->List(1).startsWith(u("24年12月31日23时59分（历史数据")));
    // Entry 0 is the current state and entry 1 the archived one, so this picks the state of 2024.
    login->cpT->setListIndex(1);
    login->cmdEnter->click();

    ASSERT_EQ(entered.size(), 1);
    EXPECT_EQ(entered.first().name, kSampleMeet);
    // An older state was picked, but it belongs to the master's own meet, so the entry still
    // reports MeetOfMaster.
    EXPECT_EQ(entered.first().itemData, int(MeetOfMaster));
    EXPECT_EQ(ctx.CurGameName, kSampleMeet);
    EXPECT_TRUE(login->entering());
    EXPECT_EQ(ended, 0) << "the window closed after entering, so the program goes on";
}

// The master replaced while the window is open (copied in from another program folder) is not
// entered under the name the list showed: the box says what happened and what to do, and the
// list shows what is there now.
TEST_F(LoginWindowTest, AMasterReplacedWhileTheWindowIsOpenIsListedAnewNotEntered)
{
    QList<ChosenMeet> entered;
    loginHooks.enterMeet = [&](frmLogin *, const ChosenMeet &meet) { entered << meet; };
    openLogin();
    // The replacement comes after openLogin has filled the list, so the list still shows the
    // sample meet when the button is clicked.
    makeKeyedMaster(ctx.MasterDbFile, u("丙运动会"), u("66666666666666666666666666666666"));
    login->cmdEnter->click();
    EXPECT_TRUE(entered.isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, u("不能进入该运动会，当前数据未改变！\r\n\r\n"
                                         "当前运动会数据库在列出运动会之后已被替换（现在是运动会“丙运动会”）。\r\n\r\n"
                                         "运动会列表已更新，请重新选择。"));
    EXPECT_EQ(listOf(login->cpG).first(), u("1 丙运动会"));
    EXPECT_FALSE(login->entering());

    // Nothing is picked in between: the refreshed list already stands on the new meet, so a second
    // click is enough to enter it.
    login->cmdEnter->click();
    ASSERT_EQ(entered.size(), 1);
    EXPECT_EQ(entered.first().name, u("丙运动会"));
}

// The meet's own archive folder is a link: entering is refused, and the box says what to do.
TEST_F(LoginWindowTest, AnOwnArchiveFolderThatIsALinkIsRefusedWithWhatToDo)
{
    QTemporaryDir outside;
    // The first argument is the target and the second the link, so the meet's archive folder now
    // leads to the outside folder.
    ASSERT_TRUE(QFile::link(outside.path(), gameArchiveFolder(ctx.AppPath, kSampleMeet)));
    int entered = 0;
    loginHooks.enterMeet = [&entered](frmLogin *, const ChosenMeet &) { ++entered; };
    openLogin();
    login->cmdEnter->click();
    EXPECT_EQ(entered, 0);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, u("不能进入该运动会，当前数据未改变！\r\n\r\n"
                                         "运动会“") + kSampleMeet + u("”的存档文件夹是符号链接。\r\n\r\n"
                                         "请删除软件文件夹“GamesBackUp”中的链接（快捷方式），或删除“GamesBackUp”本身的链接后，再重新操作。"));
    // The target is still empty, so nothing was written through the link before the refusal.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

TEST_F(LoginWindowTest, AKilledSessionIsRecoveredByTheNextStart)
{
    ASSERT_TRUE(settings.SaveAppSetting(RegConnName, SealStr(RegConnPrefix + ctx.MasterDbFile)));
    QString workCopy;
    {
        // The session is killed after a change: nothing saves it.
        MeetValues killed;
        // The session gets its own MeetValues, so nothing it holds there can reach the values
        // startProgram uses later.
        MeetDb session(ctx, settings, killed);
        ASSERT_TRUE(session.ABC(QString()));
        ASSERT_TRUE(session.RunSql(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('test', 'kept', '1')")));
        workCopy = session.workCopyPath();
    }
    // The open flag and the work copy must both outlive the session. They are what the next start
    // finds of it, and without them the rest of the test would prove nothing about recovery.
    ASSERT_TRUE(QFile::exists(ctx.OpenFlagFile));
    ASSERT_TRUE(QFile::exists(workCopy));

    startProgram();
    EXPECT_TRUE(ctx.DbSaved);
    EXPECT_FALSE(QFile::exists(ctx.OpenFlagFile));
    // The row is looked up in the master file, so a change left behind in the work copy alone
    // would fail here.
    EXPECT_EQ(masterRows(ctx.MasterDbFile, QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'test' AND Name = 'kept'")),
              QStringList{u("1")});
    const QStringList archives = listArchives(gameArchiveFolder(ctx.AppPath, kSampleMeet));
    ASSERT_EQ(archives.size(), 1);
    // The date is read after the recovery, so the single archive must carry the label of the
    // recovered master.
    EXPECT_EQ(archives.first(), archiveLabel(GetFileDate(ctx.MasterDbFile)) + ArchiveExtension);
    // The login window then offers the recovered meet normally.
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->cpG->isEnabled());
    EXPECT_TRUE(login->cpT->List(0).contains(u("当前数据")));
}

TEST_F(LoginWindowTest, AnUnrecoveredSessionLeavesOnlyTheMasterToEnter)
{
    // The flag file is written by hand and startProgram is not run, so the window opens with the
    // session still marked as unclosed.
    QFile marker(ctx.OpenFlagFile);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    ASSERT_EQ(marker.write("marker"), 6);
    marker.close();
    openLogin();
    EXPECT_EQ(listOf(login->cpT), QStringList{u("1 ") + UnclosedSessionItem});
    EXPECT_FALSE(login->cpG->isEnabled());
    EXPECT_FALSE(login->cpT->isEnabled());
    EXPECT_FALSE(login->cmdSoftMove->isEnabled());
    EXPECT_TRUE(login->cmdEnter->isEnabled());
}

TEST_F(LoginWindowTest, TheOnlineItemTurnsTheButtonIntoTheDownload)
{
    int restores = 0;
    loginHooks.cloudRestore = [&](frmLogin *) { ++restores; };
    openLogin();
    // The online entry is the last one, hence count minus one: with one meet and the online entry
    // that is 2 - 1 = 1.
    login->cpG->setListIndex(login->cpG->ListCount() - 1);
    EXPECT_EQ(login->cmdEnter->text(), u("下载网络数据"));
    // A widget counts as visible only while its window is shown, so this check has meaning because
    // openLogin has shown the window.
    EXPECT_FALSE(login->cpT->isVisible());
    EXPECT_FALSE(login->lbl[0]->isVisible());
    login->cmdEnter->click();
    EXPECT_EQ(restores, 1);
    EXPECT_FALSE(login->entering());

    login->cpG->setListIndex(0);
    EXPECT_EQ(login->cmdEnter->text(), u("进入系统"));
    EXPECT_TRUE(login->cpT->isVisible());
}

TEST_F(LoginWindowTest, DoorsWithoutTheirWindowSaySoAndChangeNothing)
{
    const QByteArray master = readAll(ctx.MasterDbFile);
    openLogin();
    login->cmdEnter->click();           // no meet entry plugged in
    login->cmdSoftMove->click();
    login->imgWxBinding->click();
    // No hook is set for any of the three buttons, and each click answers with one box: 1 + 1 + 1
    // = 3.
    EXPECT_EQ(boxes.shown().size(), 3);
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(login->entering());
    EXPECT_EQ(readAll(ctx.MasterDbFile), master);
}

TEST_F(LoginWindowTest, AccountFieldsAreTheProgramsMemberAccount)
{
    openLogin();
    EXPECT_EQ(login->lbS->text(), u("初始帐号和密码都是579，保证数据安全请尽快注册会员帐号！"));
    EXPECT_EQ(login->txtPwd->echoMode(), QLineEdit::Password);
    login->txtUser->setText(u("club7"));
    login->txtPwd->setText(u("s3cret"));
    // Setting the text is enough to update the context; no button has to be clicked first.
    EXPECT_EQ(ctx.OnlineUser, u("club7"));
    EXPECT_EQ(ctx.OnlinePwd, u("s3cret"));
    login->chkPwdVis->click();
    EXPECT_EQ(login->txtPwd->echoMode(), QLineEdit::Normal);
    login->chkPwdVis->click();
    EXPECT_EQ(login->txtPwd->echoMode(), QLineEdit::Password);
    // The displayed text is the mask, one sign for each of the six characters typed. Qt otherwise
    // leaves the sign to the style, so this also pins it to an asterisk.
    EXPECT_EQ(login->txtPwd->displayText(), u("******"));
    // The typed password never reaches the settings file.
    QFile ini(settings.path());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("s3cret"));
}

TEST_F(LoginWindowTest, AuthenticationErrorsAreShownAndTheThirdEndsTheProgram)
{
    openLogin();
    login->LoginBusy(u("正在下载"));
    EXPECT_FALSE(login->Frame->isEnabled());
    // Code 0 frees the window without a box but still counts as an error. With the two calls of
    // code 3 below, the count goes 1, 2, 3 and reaches the limit at the last.
    login->AuthErr(0, u("silent"));
    EXPECT_TRUE(login->Frame->isEnabled());
    EXPECT_TRUE(boxes.shown().isEmpty());
    login->AuthErr(3, u("帐号或密码错误"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().title, u("提示"));
    EXPECT_EQ(login->lbS->text(), u("帐号或密码错误"));
    EXPECT_EQ(ended, 0);
    login->AuthErr(3, u("帐号或密码错误"));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(boxes.shown().size(), 1) << "the third error ends the program without its box";

    login->AuthEnd(6, u("已解除绑定"));
    EXPECT_TRUE(boxes.anyContains(u("已解除绑定")));
}

TEST_F(LoginWindowTest, TheWindowsClientReportsToItsHandlersAndGoesWithTheWindow)
{
    openLogin();
    ASSERT_NE(login->Http, nullptr);
    // A QPointer turns null when its object is destroyed, which lets the last line see that the
    // client went with the window.
    QPointer<ZEVxmlHttp> client = login->Http;
    // The signal is emitted straight from the client, so the connection to the window's handlers
    // is tested without any service.
    emit login->Http->AuthErr(3, u("帐号已过期"));
    EXPECT_EQ(login->authErrors(), 1);
    EXPECT_EQ(login->lbS->text(), u("帐号已过期"));
    emit login->Http->AuthEnd(6, u("已解除绑定"));
    EXPECT_TRUE(boxes.anyContains(u("已解除绑定")));
    delete login;
    login = nullptr;
    EXPECT_TRUE(client.isNull());
}

TEST_F(LoginWindowTest, ClosingWithoutEnteringEndsTheProgram)
{
    openLogin();
    login->close();
    // The counterpart of closing after a meet was entered, where the counter stays at 0.
    EXPECT_EQ(ended, 1);
}

TEST_F(LoginWindowTest, ADamagedMasterIsKeptAsideAndNamedInABox)
{
    QByteArray bytes = readAll(ctx.MasterDbFile);
    // Keeps the first third of the file, rounded down, so 30000 bytes would become 10000.
    bytes.truncate(bytes.size() / 3);
    {
        // The inner scope closes the file, so the shortened content is on disk before the window
        // reads it.
        QFile f(ctx.MasterDbFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    openLogin();
    EXPECT_EQ(listOf(login->cpG), QStringList{u("-1 ") + OnlineMeetItem});
    ASSERT_EQ(boxes.shown().size(), 1);
    const QString prompt = boxes.shown()[0].prompt;
    EXPECT_TRUE(prompt.contains(ctx.MasterDbFile));
    const QStringList aside = QDir(ctx.AppPath).entryList({QStringLiteral("ZAZOzovTFDB.ZD.损坏-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(prompt.contains(ctx.AppPath + QLatin1Char('/') + aside[0]));
    // The file set aside holds exactly the damaged bytes, so nothing more was lost by moving it.
    EXPECT_EQ(readAll(ctx.AppPath + QLatin1Char('/') + aside[0]), bytes);
    EXPECT_EQ(ended, 0);
}

TEST_F(LoginWindowTest, TheWeChatBindingUnbindsThroughTheLoginWindowsClientWhichShowsTheReply)
{
    FakeService fake;
    ASSERT_TRUE(fake.listening());
    fake.addAccount(u("579"), u("579"));
    FakeService::Reply reply;
    // The part before the break is the reply's code and the part after it the message; the box
    // below shows the message alone.
    reply.text = u("6<br>副微信已解除绑定！");
    fake.script(u("s/User_Auth.asp"), {reply});
    ctx.ServiceDomain = fake.domain();
    ctx.ServiceScheme = QStringLiteral("http");
    loginHooks.createHttpClient = [this, &fake](QObject *owner) {
        HttpClientSettings net;
        net.hostMap = fake.hostMap();
        return new ZEVxmlHttp(ctx, owner, net);
    };
    bool loginHidden = false;
    loginHooks.weChatBinding = [this, &loginHidden](frmLogin *window) {
        // The binding window is modal: the test works in it from the event loop it runs.
        QTimer::singleShot(0, window, [window, &loginHidden] {
            // Noted while the binding window is open, because the login window is visible again
            // once it has closed.
            loginHidden = !window->isVisible();
            frmWX *binding = window->findChild<frmWX *>();
            ASSERT_NE(binding, nullptr);
            EXPECT_EQ(binding->windowTitle(), u("绑定微信"));
            binding->cmdfWxCancel->click();
            // Ends the modal loop; without it showWeChatBinding would not return and the test
            // would hang.
            binding->close();
        });
        showWeChatBinding(ctx, window, [](QWidget *parent) { return new FakeWebPage(parent); }, nullptr);
    };
    openLogin();
    login->imgWxBinding->click();

    EXPECT_TRUE(loginHidden);
    EXPECT_TRUE(login->isVisible());
    const QList<FakeService::Request> sent = fake.log(u("s/User_Auth.asp"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].code, 6);
    // The request carries the account and password from the context, joined by an arrow.
    EXPECT_TRUE(sent[0].credential.startsWith(u("579↑579")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, u("副微信已解除绑定！"));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_EQ(login->findChild<frmWX *>(), nullptr) << "the window goes when it closes";
}
