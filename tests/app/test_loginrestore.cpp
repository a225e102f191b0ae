// The login window's download of a meet backed up online, against the fake service on loopback:
// the parts come in order with their progress, the joined meet takes the master's place after
// the master was archived, and every list, part or join that is not right is refused with the
// master untouched. Beside it, the other paths that give a meet its name, held to the same rule.
#include "app/ui/frmlogin.h"
#include "app/ui/loginrestore.h"
#include "core/texthelpers.h"
#include "meetdb/closeoutmaster.h"
#include "meetdb/ui/frmfinish.h"
#include "setup/regulationsmeet.h"
#include "setup/ui/frmgcsz.h"
#include "core/aes.h"
#include "core/fileutil.h"
#include "core/startuptidy.h"
#include "fakes/fakeservice.h"
#include "meetdb/archives.h"
#include "meetdb/backupparts.h"
#include "online/zevxmlhttp.h"
#include "platform/settingsstore.h"
#include "platform/ui/combopro.h"
#include "support/meetdbtestfiles.h"
#include "support/msgboxhook.h"
#include "support/peakmemory.h"
#include "support/testchild.h"
#include "support/tempappfolder.h"
#include "support/utf8.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString kOldMeet = u("2025年春季田径运动会");
const QString kNewMeet = u("2026年春季田径运动会");

// The list of count parts as the service would name them ("p1↑p2↑…").
QString partList(int count)
{
    QString list;
    for (int i = 1; i <= count; ++i)
        list += QStringLiteral("p%1↑").arg(i);
    return list;
}

QStringList restoreMeetList(const ComboPro *combo)
{
    QStringList items;
    for (int i = 0; i < combo->ListCount(); ++i)
        items << QStringLiteral("%1 %2").arg(combo->ItemData(i)).arg(combo->List(i));
    return items;
}

class LoginRestoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.listening());
        ctx = app.context();
        fake.pointAt(ctx);
        fake.addAccount(u("会员01"), u("pw9"));
        meetdbtest::makeMaster(ctx.MasterDbFile, u("pw1"), u("k"), kOldMeet, QString());
        ASSERT_TRUE(SetFileDate(ctx.MasterDbFile, QDateTime::currentDateTime().addSecs(-7200)));
        masterBefore = meetdbtest::readAll(ctx.MasterDbFile);
        hooks.endProgram = [this] { ++ended; };
        hooks.createHttpClient = [this](QObject *owner) {
            HttpClientSettings http;
            http.hostMap = fake.hostMap();
            http.attempts = 1;
            return new ZEVxmlHttp(ctx, owner, http);
        };
        hooks.cloudRestore = [this](frmLogin *window) { RestoreFromCloud(window, ctx); };
    }
    void TearDown() override { delete login; }

    // A master of the next meet in three parts: small pages, and a long note to fill them.
    QByteArray nextMeetMaster()
    {
        const QString file = scratch.filePath(u("next.ZD"));
        meetdbtest::createMeetFile(file, u("pw2"), kNewMeet);
        meetdbtest::withDatabase(file, [](const QSqlDatabase &db) {
            meetdbtest::exec(db, u("PRAGMA page_size = 1024"));
            meetdbtest::exec(db, u("VACUUM"));
            meetdbtest::exec(db, u("INSERT INTO tb_sys (Type, Name, vval) VALUES ('规程', '备注', printf('%.200000c', 'x'))"));
        });
        EXPECT_TRUE(AppendDbTrailer(aES(), file, u("pw2"), u("k"), kNewMeet, u("WXYZ")));
        return meetdbtest::readAll(file);
    }
    // Stores a backup of the bytes under the member account, as the close-out sends it.
    void storeBackup(const QByteArray &bytes)
    {
        const QString copy = scratch.filePath(u("copy.tmp"));
        {
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        QStringList parts;
        ASSERT_TRUE(SplitBackupParts(copy, scratch.path(), &parts, nullptr));
        AppContext sender = ctx;
        sender.OnlineUser = u("会员01");
        sender.OnlinePwd = u("pw9");
        HttpClientSettings http;
        http.hostMap = fake.hostMap();
        ZEVxmlHttp client(sender, nullptr, http);
        for (int i = 0; i < parts.size(); ++i)
            ASSERT_EQ(client.UpFile(u("s/DB_UpFile.asp"), 1, backupPartNumber(i, int(parts.size())), parts[i], {}).kind,
                      HttpOutcome::End);
    }
    void openLogin()
    {
        login = new frmLogin(ctx, settings, programGameNameReader(ctx), hooks);
        login->show();
        login->cpG->setListIndex(login->cpG->ListCount() - 1);
        login->txtUser->setText(u("会员01"));
        login->txtPwd->setText(u("pw9"));
    }
    QStringList tempFiles() const { return QDir(ctx.TempPath).entryList(QDir::Files | QDir::Hidden); }
    bool idle() const { return login->Frame->isEnabled() && !login->PB->isVisible(); }

    FakeService fake;
    TempAppFolder app;
    QTemporaryDir scratch;
    AppContext ctx;
    SettingsStore settings{scratch.filePath(u("settings.ini"))};
    LoginHooks hooks;
    frmLogin *login = nullptr;
    QByteArray masterBefore;
    int ended = 0;
    MsgBoxHook boxes;
};

} // namespace

TEST_F(LoginRestoreTest, TheBackedUpMeetTakesTheMastersPlaceAndTheOldOneIsArchived)
{
    const QByteArray next = nextMeetMaster();
    ASSERT_EQ(backupPartCount(next.size()), 3);
    storeBackup(next);
    ASSERT_EQ(fake.backupParts(u("会员01")).size(), 3);
    // A join left by an earlier attempt must not end up inside the new one.
    ASSERT_TRUE(QDir().mkpath(ctx.TempPath));
    {
        QFile stale(ctx.TempPath + u("/ZEV.tmp"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly) && stale.write("stale") == 5);
    }

    openLogin();
    EXPECT_EQ(login->cmdEnter->text(), u("下载网络数据"));
    QStringList progress;
    QObject::connect(login->PB, &QProgressBar::valueChanged, [this, &progress](int value) {
        progress << QStringLiteral("%1 %2").arg(value).arg(login->PB->format());
        // A picture of the window in the middle of the download, when asked for.
        const QString shots = qEnvironmentVariable("MEET_SCREENSHOT_DIR");
        if (value == 50 && !shots.isEmpty())
            EXPECT_TRUE(login->grab().save(shots + u("/frmLogin-restore.png")));
    });
    login->cmdEnter->click();

    ASSERT_EQ(progress.size(), 4) << progress.join(u(" / ")).toStdString();
    EXPECT_EQ(progress[0], u("0 准备下载数据库，请稍候..."));
    for (int i = 1; i < 4; ++i) {
        const QString expected = QStringLiteral("%1 %2.00%  ").arg(25 * i).arg(25 * i);
        EXPECT_TRUE(progress[i].startsWith(expected)) << progress[i].toStdString();
        EXPECT_TRUE(progress[i].endsWith(u("KB/S"))) << progress[i].toStdString();
    }
    const QList<FakeService::Request> downloads = fake.log(u("s/uFiles/会员01/DBFiles/part01.dat"))
                                                + fake.log(u("s/uFiles/会员01/DBFiles/part02.dat"))
                                                + fake.log(u("s/uFiles/会员01/DBFiles/part03.dat"));
    EXPECT_EQ(downloads.size(), 3);
    EXPECT_EQ(fake.log(u("s/User_Auth.asp")).last().code, 7);

    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), next);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, u("数据库文件下载完毕！"));
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u(",")).toStdString();
    const QStringList archives = listArchives(gameArchiveFolder(ctx.AppPath, kOldMeet));
    ASSERT_EQ(archives.size(), 1);
    EXPECT_EQ(meetdbtest::readAll(gameArchiveFolder(ctx.AppPath, kOldMeet) + QLatin1Char('/') + archives[0]), masterBefore);

    // Loaded again: the restored meet first, the old one among the archived, the account kept.
    EXPECT_EQ(restoreMeetList(login->cpG),
              (QStringList{u("1 ") + kNewMeet, u("0 ") + kOldMeet, u("-1 ") + OnlineMeetItem}));
    EXPECT_EQ(login->txtUser->text(), u("会员01"));
    EXPECT_EQ(ctx.OnlinePwd, u("pw9"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(ended, 0);
}

// A downloaded meet never takes another meet's archives: a meet of its name with archives here
// refuses it, and the master, the archives and Temp stay as they were.
TEST_F(LoginRestoreTest, ADownloadedMeetWhoseNameHasAnotherMeetsArchivesIsRefused)
{
    storeBackup(nextMeetMaster());
    const QString theirs = gameArchiveFolder(ctx.AppPath, kNewMeet) + u("/25年03月18日14时05分.ZB");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(theirs).path()));
    {
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("theirs") == 6);
    }
    openLogin();
    login->cmdEnter->click();

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, u("不能使用下载的运动会数据库：已有同名运动会“2026年春季田径运动会”的存档。\r\n\r\n"
                                         "当前运动会数据库未改变。\r\n\r\n"
                                         "本软件中已有另一个运动会使用这个名称：请先进入已有的运动会“2026年春季田径运动会”，"
                                         "在【竞赛规程】中修改运动会名称，再重新操作。"));
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), masterBefore);
    EXPECT_TRUE(listArchives(gameArchiveFolder(ctx.AppPath, kOldMeet)).isEmpty());
    EXPECT_EQ(listArchives(QFileInfo(theirs).path()), QStringList{QFileInfo(theirs).fileName()});
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u(",")).toStdString();
    EXPECT_TRUE(idle());
}

TEST_F(LoginRestoreTest, AListPartOrJoinThatIsNotRightLeavesTheMasterUntouched)
{
    const QByteArray next = nextMeetMaster();
    const auto reply = [](const QString &text) {
        FakeService::Reply r;
        r.text = text;
        return r;
    };
    const QString folder = u("s/uFiles/会员01/DBFiles/");
    struct Case {
        const char *label;
        QString list;
        QList<QPair<QString, QByteArray>> files;
        bool downloads;   // whether any part is fetched
    };
    const QList<Case> cases = {
        {"no part named", u("7<br>"), {}, false},
        {"a name leaving the Temp folder", u("7<br>p1↑../x↑"), {{u("p1"), next.left(128000)}, {u("../x"), "x"}}, false},
        {"an empty part", u("7<br>p1↑p2↑"), {{u("p1"), next.left(128000)}, {u("p2"), QByteArray()}}, true},
        {"a cut join", u("7<br>p1↑p2↑"), {{u("p1"), next.left(128000)}, {u("p2"), next.mid(128000, 128000)}}, true},
        {"no database", u("7<br>p1↑"), {{u("p1"), QByteArray(5000, 'z')}}, true},
        {"more parts than a backup has", u("7<br>") + partList(500), {}, false},
    };
    openLogin();
    for (const Case &c : cases) {
        boxes.clear();
        fake.script(u("s/User_Auth.asp"), {reply(c.list)});
        for (const auto &[name, bytes] : c.files)
            fake.addFile(folder + name, bytes);
        const qsizetype before = fake.log().size();
        login->cmdEnter->click();

        EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), masterBefore) << c.label;
        ASSERT_EQ(boxes.shown().size(), 1) << c.label;
        EXPECT_EQ(boxes.shown()[0].style, long(MsgCritical)) << c.label;
        EXPECT_TRUE(tempFiles().isEmpty()) << c.label << ": " << tempFiles().join(u(",")).toStdString();
        EXPECT_FALSE(QFileInfo::exists(ctx.AppPath + u("/x"))) << c.label;
        EXPECT_EQ(fake.log().size() > before + 1, c.downloads) << c.label;
        EXPECT_TRUE(listArchives(gameArchiveFolder(ctx.AppPath, kOldMeet)).isEmpty()) << c.label;
        EXPECT_TRUE(idle()) << c.label;
    }
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(login->downloadErrors(), 0);
}

TEST_F(LoginRestoreTest, FailedDownloadsAreShownAndTheThirdEndsTheProgram)
{
    FakeService::Reply list;
    list.text = u("7<br>p1↑missing↑");
    fake.script(u("s/User_Auth.asp"), {list});
    fake.addFile(u("s/uFiles/会员01/DBFiles/p1"), "first part");
    openLogin();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        boxes.clear();
        login->cmdEnter->click();
        EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), masterBefore);
        EXPECT_TRUE(idle());
        if (attempt < 3) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown()[0].prompt, u("下载文件：\r\n\r\n") + ctx.TempPath + u("/D~missing"));
            EXPECT_EQ(boxes.shown()[0].title, u("错误"));
            EXPECT_EQ(ended, 0);
        }
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(ended, 1);
}

TEST_F(LoginRestoreTest, WithoutAnAccountNothingIsAskedAndAnErrorOfTheServiceIsTheWindows)
{
    openLogin();
    login->txtPwd->clear();
    login->cmdEnter->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, u("请输入以前备份运动会基本设置时，登录软件的会员帐号和密码！"));
    EXPECT_TRUE(fake.log().isEmpty());
    EXPECT_TRUE(idle());

    // A wrong password: the service's answer, shown by the window, which is idle again.
    boxes.clear();
    login->txtPwd->setText(u("wrong"));
    login->cmdEnter->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, u("帐号或密码错误！"));
    EXPECT_EQ(login->lbS->text(), u("帐号或密码错误！"));
    EXPECT_EQ(login->authErrors(), 1);
    EXPECT_TRUE(idle());
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), masterBefore);
}

TEST_F(LoginRestoreTest, APartBeyondItsBoundsIsADownloadErrorThatHoldsLittleMemory)
{
    const QString folder = u("s/uFiles/会员01/DBFiles/");
    FakeService::FileSwitches endless;
    endless.endless = true;
    FakeService::FileSwitches announced = endless;
    announced.announcedLength = 1000000000000;
    FakeService::FileSwitches headAnnounced;
    headAnnounced.announcedLength = 1000000000000;
    struct Case {
        const char *label;
        QString part;
        FakeService::FileSwitches switches;
    };
    const QList<Case> cases = {
        {"a part without end", u("endless.dat"), endless},
        {"a part announcing 1 TB", u("huge.dat"), announced},
        {"a ranged part announcing 1 TB", u("huge.ZIP"), headAnnounced},
    };
    openLogin();
    int errors = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        boxes.clear();
        FakeService::Reply list;
        list.text = u("7<br>") + c.part + u("↑");
        fake.script(u("s/User_Auth.asp"), {list});
        fake.addFile(folder + c.part, "x", c.switches);
        ASSERT_TRUE(resetPeakResident());
        const qint64 before = peakResidentBytes();
        QElapsedTimer clock;
        clock.start();
        login->cmdEnter->click();
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_LT(peakResidentBytes() - before, 64 << 20);
        EXPECT_LE(login->Http->largestHeldBytes(), 1 << 20);
        EXPECT_EQ(login->downloadErrors(), ++errors);
        EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), masterBefore);
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u(",")).toStdString();
        EXPECT_TRUE(idle());
        if (errors < 3) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(u("下载文件：")));
        }
    }
    // Not a single range of the ranged part was asked for.
    EXPECT_EQ(fake.log(folder + u("huge.ZIP")).size(), 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(LoginRestoreTest, ARestoredMeetWhoseSettingsNeverEndIsRefusedAndTheWindowGoesOn)
{
    const QString endless = scratch.filePath(u("endless.ZD"));
    meetdbtest::makeEndlessSettingsMaster(endless, u("pw2"), u("k"), kNewMeet, u("WXYZ"));
    storeBackup(meetdbtest::readAll(endless));
    openLogin();
    QElapsedTimer clock;
    clock.start();
    login->cmdEnter->click();
    EXPECT_LT(clock.elapsed(), MeetCheckWorkLimit.ms + 5000);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(u("下载的文件不是完整的运动会数据库！")));
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), masterBefore);
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u(",")).toStdString();
    EXPECT_TRUE(idle());

    // The window is at the user's service again: a good backup now comes down.
    boxes.clear();
    const QByteArray next = nextMeetMaster();
    storeBackup(next);
    login->cmdEnter->click();
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), next);
    EXPECT_TRUE(boxes.anyContains(u("数据库文件下载完毕！")));
}

namespace {

// A login window that restores from its parent's fake service, until its parent kills it.
const TestChild kRestoreUntilKilled("restore-until-killed", [] {
    AppContext ctx;
    ctx.setAppPath(qEnvironmentVariable("MEET_RESTORE_APP"));
    ctx.ServiceDomain = qEnvironmentVariable("MEET_RESTORE_DOMAIN");
    ctx.ServiceScheme = u("http");
    const quint16 port = quint16(qEnvironmentVariableIntValue("MEET_RESTORE_PORT"));
    QTemporaryDir own;
    SettingsStore settings(own.filePath(u("settings.ini")));
    LoginHooks hooks;
    hooks.createHttpClient = [&ctx, port](QObject *owner) {
        HttpClientSettings http;
        http.hostMap = FakeService::hostMapFor(ctx.ServiceDomain, port);
        return new ZEVxmlHttp(ctx, owner, http);
    };
    hooks.cloudRestore = [&ctx](frmLogin *window) { RestoreFromCloud(window, ctx); };
    MsgBoxHook boxes;
    frmLogin login(ctx, settings, programGameNameReader(ctx), hooks);
    login.show();
    login.cpG->setListIndex(login.cpG->ListCount() - 1);
    login.txtUser->setText(u("会员01"));
    login.txtPwd->setText(u("pw9"));
    login.cmdEnter->click();
    return 0;
});

} // namespace

TEST_F(LoginRestoreTest, WhatAProgramKilledMidDownloadLeftIsGoneAfterTheNextStart)
{
    // The first part comes whole; the second never ends, slowly.
    FakeService::Reply list;
    list.text = u("7<br>part01.dat↑part02.dat↑");
    fake.script(u("s/User_Auth.asp"), {list});
    fake.addFile(u("s/uFiles/会员01/DBFiles/part01.dat"), QByteArray(BackupPartBytes, 'a'));
    FakeService::FileSwitches trickle;
    trickle.endless = true;
    trickle.trickleMs = 20;
    fake.addFile(u("s/uFiles/会员01/DBFiles/part02.dat"), "x", trickle);

    QProcess child;
    QProcessEnvironment env;
    env.insert(u("MEET_RESTORE_APP"), ctx.AppPath);
    env.insert(u("MEET_RESTORE_DOMAIN"), fake.domain());
    env.insert(u("MEET_RESTORE_PORT"), QString::number(fake.port()));
    startTestChild(child, u("restore-until-killed"), env);
    ASSERT_TRUE(child.waitForStarted());
    // Killed once the second part is on its way.
    const auto midway = [this] {
        const QStringList files = tempFiles();
        return files.contains(u("D~part01.dat")) && files.filter(u("D~part02.dat.D~")).size() == 1;
    };
    QElapsedTimer clock;
    clock.start();
    while (!midway() && child.state() == QProcess::Running && clock.elapsed() < 60000)
        child.waitForFinished(20);
    ASSERT_TRUE(midway()) << tempFiles().join(u(",")).toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    ASSERT_FALSE(tempFiles().isEmpty());

    // The next start's tidy.
    TidyAppFolder(ctx.AppPath, QDateTime::currentDateTime());
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u(",")).toStdString();
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), masterBefore);
}

// --- One rule names a meet on every path --------------------------------------------------------

namespace {

// What a path stored as the meet's name, or nothing when it refused the name (having said why
// in a box, in Chinese, naming no path, with nothing changed).
using StoredName = std::optional<QString>;

// A box of a refusal: Chinese words, no English reason, no path of the program folder.
void expectPlainRefusal(const MsgBoxHook &boxes, const QString &appPath)
{
    ASSERT_EQ(boxes.shown().size(), 1);
    const QString prompt = boxes.shown()[0].prompt;
    EXPECT_FALSE(prompt.contains(u("ErrInfo"))) << prompt.toStdString();
    EXPECT_FALSE(prompt.contains(appPath)) << prompt.toStdString();
    EXPECT_FALSE(prompt.contains(QRegularExpression(u("[A-Za-z]{4,}")))) << prompt.toStdString();
    EXPECT_FALSE(std::any_of(prompt.cbegin(), prompt.cend(), isHiddenControl));
}

// 新建 运动会 → 为本届运动会作准备 on a meet long past.
StoredName newMeetStores(const QString &name, MsgBoxHook &boxes)
{
    boxes.clear();
    CloseOutMaster master;
    AppContext &ctx = master.ctx;
    ctx.TheMeetDb = master.session(ctx);
    EXPECT_TRUE(ctx.TheMeetDb->ABC(QString()));
    ctx.FinishMode = FinishModeNewMeet;
    FinishWindowHooks hooks;
    hooks.makeSession = master.factory();
    hooks.today = [] { return QDate(2025, 11, 20); };
    StoredName stored;
    {
        frmFinish window(ctx, hooks);
        window.txtGameNameJC()->setText(u("区运会"));
        window.txtGameName()->setText(name);
        window.show();
        window.cmdNewGame()->click();
        if (boxes.shown().isEmpty())
            stored = ctx.CurGameName;
    }
    ctx.TheMeetDb->ClassTerminate();
    if (stored) {
        EXPECT_EQ(master.masterRows(u("SELECT vval FROM tb_sys WHERE Name = 'GameName'")), QStringList{*stored});
    } else {
        expectPlainRefusal(boxes, ctx.AppPath);
        EXPECT_EQ(master.masterRows(u("SELECT vval FROM tb_sys WHERE Name = 'GameName'")), QStringList{CloseOutMaster::MeetName});
        EXPECT_EQ(ctx.CurGameName, CloseOutMaster::MeetName);
    }
    return stored;
}

// The name typed in 竞赛规程 and the window closed.
StoredName regulationsStore(const QString &name, MsgBoxHook &boxes)
{
    boxes.clear();
    FixtureMeet meet;
    buildRegulationsMeet(meet);
    TempAppFolder folder;
    AppContext ctx = folder.context();
    ctx.CurGameName = u("春季运动会");
    frmGCSZ window(ctx, meet.da());
    window.txtGameName()->setText(name);
    if (!window.unloadChecked()) {
        expectPlainRefusal(boxes, ctx.AppPath);
        EXPECT_EQ(meet.value(u("SELECT vval FROM tb_sys WHERE Name = 'GameName'")).toString(), u("春季运动会"));
        EXPECT_EQ(ctx.CurGameName, u("春季运动会"));
        return std::nullopt;
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.value(u("SELECT vval FROM tb_sys WHERE Name = 'GameName'")).toString(), ctx.CurGameName);
    return ctx.CurGameName;
}

// An archive of another meet folder, whose database names the meet so, chosen in the login
// window and entered.
StoredName loginRestoreStores(const QString &name, MsgBoxHook &boxes)
{
    boxes.clear();
    TempAppFolder app;
    AppContext ctx = app.context();
    meetdbtest::makeMaster(ctx.MasterDbFile, u("pw1"), u("k"), kOldMeet, QString());
    const QString archive = gameArchiveFolder(ctx.AppPath, u("乙运动会")) + u("/25年03月01日09时00分.ZB");
    EXPECT_TRUE(QDir().mkpath(QFileInfo(archive).path()));
    meetdbtest::makeMaster(archive, u("pw2"), u("k"), name, QString());
    const QByteArray before = meetdbtest::readAll(ctx.MasterDbFile);
    QTemporaryDir scratch;
    SettingsStore settings(scratch.filePath(u("settings.ini")));
    LoginHooks hooks;
    QStringList entered;
    hooks.enterMeet = [&entered](frmLogin *, const ChosenMeet &meet) { entered << meet.name; };
    frmLogin login(ctx, settings, programGameNameReader(ctx), hooks);
    login.cpG->setListIndex(1);
    login.cpG_Change();
    EXPECT_EQ(login.chosenMeet().name, u("乙运动会"));
    login.cmdEnter->click();
    if (entered.isEmpty()) {
        expectPlainRefusal(boxes, ctx.AppPath);
        EXPECT_TRUE(boxes.shown().value(0).prompt.startsWith(u("不能恢复所选的历史数据，当前数据未改变！")));
        EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), before);
        return std::nullopt;
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
    return GetGameName(aES(), ctx.MasterDbFile);
}

} // namespace

// Every path that gives a meet its name (the new meet, 竞赛规程, an archive restored at login, a
// downloaded meet) takes or refuses each name alike and stores the same name: a blank inside it
// stays as typed; a path, "..", more than 32 characters are refused, and a restored database
// that names its meet so brings no such name in.
TEST_F(LoginRestoreTest, EveryPathTakesOrRefusesAMeetsNameAlike)
{
    const struct {
        const char *label;
        QString name;
        bool taken;
    } cases[] = {
        {"a blank inside", u("澄江区 第二届运动会"), true},
        {"an ideographic blank inside", u("澄江区　第二届运动会"), true},
        {"a slash", u("澄江区/第二届运动会"), false},
        {"two dots", u(".."), false},
        {"33 characters", QString(33, QChar(u'赛')), false},
        {"a way out of the folder", u("../../x"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const StoredName expected = c.taken ? StoredName(c.name) : std::nullopt;
        EXPECT_EQ(newMeetStores(c.name, boxes), expected);
        EXPECT_EQ(regulationsStore(c.name, boxes), expected);
        EXPECT_EQ(loginRestoreStores(c.name, boxes), expected);

        // The download, from a master that is as it was before each case.
        boxes.clear();
        delete login;
        login = nullptr;
        ASSERT_TRUE(QDir(ctx.AppPath + u("/GamesBackUp")).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(ctx.AppPath + u("/GamesBackUp")));
        QFile master(ctx.MasterDbFile);
        ASSERT_TRUE(master.open(QIODevice::WriteOnly) && master.write(masterBefore) == masterBefore.size());
        master.close();
        const QString file = scratch.filePath(u("named.ZD"));
        QFile::remove(file);
        meetdbtest::makeMaster(file, u("pw2"), u("k"), c.name, QString());
        storeBackup(meetdbtest::readAll(file));
        openLogin();
        login->cmdEnter->click();
        if (c.taken) {
            EXPECT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(GetGameName(aES(), ctx.MasterDbFile), c.name);
        } else {
            expectPlainRefusal(boxes, ctx.AppPath);
            EXPECT_TRUE(boxes.shown().value(0).prompt.startsWith(u("不能使用下载的运动会数据库：运动会名“")))
                << boxes.shown().value(0).prompt.toStdString();
            EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), masterBefore);
        }
    }
}

// --- One name, read once: the settings' ------------------------------------------------------

namespace {

const QString kOtherMeet = u("郎溪县运动会");
const QString kHostile = u("../../外/x");

// A meet database file whose settings row and trailer name the meet each their own way (no
// settings name: the row is missing), carrying a meet key.
void writeNamedMeet(const QString &path, const std::optional<QString> &settingsName, const QString &trailerName,
                    const QString &key)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    meetdbtest::createMeetFile(path, u("pw2"), settingsName.value_or(QString()));
    meetdbtest::withDatabase(path, [&](const QSqlDatabase &db) {
        if (!settingsName)
            meetdbtest::exec(db, u("DELETE FROM tb_sys WHERE Name = 'GameName'"));
        meetdbtest::exec(db, u("INSERT INTO tb_sys (Type, Name, vval) VALUES ('存档', 'MeetKey', '%1')").arg(key));
    });
    ASSERT_TRUE(AppendDbTrailer(aES(), path, u("pw2"), u("k"), trailerName, QString()));
}

// Another meet of the program folder, with two archives of its own key.
void writeOtherMeet(const QString &appPath)
{
    const QString folder = gameArchiveFolder(appPath, kOtherMeet);
    for (const char *label : {"25年02月01日09时00分", "25年02月02日09时00分"}) {
        const QString path = folder + QLatin1Char('/') + u(label) + ArchiveExtension;
        writeNamedMeet(path, kOtherMeet, kOtherMeet, u("fedcba9876543210fedcba9876543210"));
        ASSERT_TRUE(SetFileDate(path, QDateTime::fromString(u("20") + u(label), u("yyyy年MM月dd日HH时mm分"))));
    }
}

// Every archive under GamesBackUp with its bytes' digest, to see that a refusal wrote nothing
// and that no meet's archive went into another meet's folder.
QStringList archivesUnder(const QString &appPath)
{
    QStringList found;
    const QDir root(appPath + u("/GamesBackUp"));
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString &archive : listArchives(root.filePath(folder)))
            found << folder + u("/") + archive + u(" ") + QString::number(qHash(meetdbtest::readAll(root.filePath(folder + u("/") + archive))));
    return found;
}

// The name the master goes on under at the next start, as the login enters it ("" when it
// refuses the master, *why then saying why).
QString nameAtTheNextStart(AppContext &ctx, QString *why)
{
    MeetChoice choice(ctx, programGameNameReader(ctx));
    QList<MeetItem> meets;
    if (!choice.listMeets(&meets, why) || meets.first().itemData != MeetOfMaster)
        return QString();
    ChosenMeet entered;
    if (!choice.prepareDataTime(meets.first(), choice.dataTimes(meets.first()).items.first(), why, &entered))
        return QString();
    return entered.name;
}

struct BroughtInCase {
    const char *label;
    std::optional<QString> settingsName;
    QString trailerName;
    QString taken;     // the name the meet goes on under, or
    QString refusal;   // why it is refused
};

const QList<BroughtInCase> &broughtInCases()
{
    static const QList<BroughtInCase> cases = {
        {"settings hostile", kHostile, u("乙运动会"), QString(), u("运动会名“../../外/x”包含了禁用符号“/”")},
        {"trailer hostile", u("乙运动会"), kHostile, u("乙运动会"), QString()},
        {"both hostile", kHostile, u("../外"), QString(), u("运动会名“../../外/x”包含了禁用符号“/”")},
        {"settings another meet's", kOtherMeet, u("乙运动会"), QString(), u("已有同名运动会“郎溪县运动会”的存档")},
        {"trailer another meet's", u("乙运动会"), kOtherMeet, u("乙运动会"), QString()},
        {"both another meet's", kOtherMeet, kOtherMeet, QString(), u("已有同名运动会“郎溪县运动会”的存档")},
        {"settings too long", QString(300, QChar(u'赛')), u("乙运动会"), QString(),
         u("运动会名“") + QString(32, QChar(u'赛')) + u("…”太长（最多32个汉字或字符）")},
        {"trailer too long", u("乙运动会"), QString(300, QChar(u'赛')), u("乙运动会"), QString()},
        {"settings look like another meet's", u("\uF92C溪县运动会"), u("乙运动会"), QString(),
         u("已有同名运动会“\uF92C溪县运动会”的存档")},
        {"settings look like the current meet's", u("２０２５年春季田径运动会"), u("乙运动会"), QString(),
         u("已有同名运动会“２０２５年春季田径运动会”的存档")},
        {"settings with blanks at the ends", u(" 乙运动会 "), u("乙运动会"), QString(), u("运动会名“ 乙运动会 ”的开头或结尾有空白")},
        {"no settings name", std::nullopt, u("乙运动会"), u("乙运动会"), QString()},
        {"no settings name, trailer hostile", std::nullopt, kHostile, QString(), u("运动会名“../../外/x”包含了禁用符号“/”")},
        {"the current meet's own name", kOldMeet, u("乙运动会"), kOldMeet, QString()},
    };
    return cases;
}

} // namespace

// The name a restored or downloaded meet takes is the one its settings hold, read once and
// checked (the trailer's only where the settings have none): a name no meet may have, another
// meet's, or one that only looks like another meet's is refused with the reason and changes
// nothing; a name taken is the one the meet goes on under at every later start, and its exits
// archive into its own folder, never into another meet's.
TEST_F(LoginRestoreTest, AMeetBroughtInGoesOnUnderTheOneNameThatWasChecked)
{
    for (const BroughtInCase &c : broughtInCases()) {
        SCOPED_TRACE(c.label);
        const QString key = u("0123456789abcdef0123456789abcdef");

        // Restored from the list of the folder 乙运动会 at login.
        {
            TempAppFolder own;
            AppContext local = own.context();
            meetdbtest::makeMaster(local.MasterDbFile, u("pw1"), u("k"), kOldMeet, QString());
            writeOtherMeet(local.AppPath);
            const QString archive = gameArchiveFolder(local.AppPath, u("乙运动会")) + u("/25年03月01日09时00分.ZB");
            writeNamedMeet(archive, c.settingsName, c.trailerName, key);
            const QByteArray master = meetdbtest::readAll(local.MasterDbFile);
            const QStringList before = archivesUnder(local.AppPath);

            MeetChoice choice(local, programGameNameReader(local));
            QList<MeetItem> meets;
            QString why;
            ASSERT_TRUE(choice.listMeets(&meets, &why));
            const MeetItem folder{u("乙运动会"), MeetArchived};
            ASSERT_TRUE(std::any_of(meets.cbegin(), meets.cend(), [](const MeetItem &m) { return m.name == u("乙运动会"); }));
            ChosenMeet entered;
            const bool restored = choice.prepareDataTime(folder, choice.dataTimes(folder).items.first(), &why, &entered);
            EXPECT_EQ(restored, c.refusal.isEmpty()) << why.toStdString();
            if (!restored) {
                EXPECT_EQ(why, c.refusal);
                EXPECT_EQ(meetdbtest::readAll(local.MasterDbFile), master);
                EXPECT_EQ(archivesUnder(local.AppPath), before);
            } else {
                EXPECT_EQ(entered.name, c.taken);
                EXPECT_EQ(nameAtTheNextStart(local, &why), c.taken) << why.toStdString();
                // An exit archives it into its own folder.
                const QString exit = BackUpGameDB(local, entered.name);
                EXPECT_EQ(QFileInfo(exit).path(), gameArchiveFolder(local.AppPath, c.taken));
            }
            EXPECT_EQ(archivesUnder(local.AppPath).filter(kOtherMeet + u("/")), before.filter(kOtherMeet + u("/")));
        }

        // Downloaded at login.
        boxes.clear();
        delete login;
        login = nullptr;
        ASSERT_TRUE(QDir(ctx.AppPath + u("/GamesBackUp")).removeRecursively());
        writeOtherMeet(ctx.AppPath);
        QFile::remove(ctx.MasterDbFile);
        {
            QFile master(ctx.MasterDbFile);
            ASSERT_TRUE(master.open(QIODevice::WriteOnly) && master.write(masterBefore) == masterBefore.size());
        }
        const QString file = scratch.filePath(u("named.ZD"));
        writeNamedMeet(file, c.settingsName, c.trailerName, key);
        storeBackup(meetdbtest::readAll(file));
        const QStringList before = archivesUnder(ctx.AppPath);
        openLogin();
        login->cmdEnter->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(boxes.shown()[0].prompt, u("数据库文件下载完毕！"));
            EXPECT_EQ(restoreMeetList(login->cpG).first(), u("1 ") + c.taken);
            QString why;
            EXPECT_EQ(nameAtTheNextStart(ctx, &why), c.taken) << why.toStdString();
            const QString exit = BackUpGameDB(ctx, c.taken);
            EXPECT_EQ(QFileInfo(exit).path(), gameArchiveFolder(ctx.AppPath, c.taken));
        } else {
            // What is wrong, that nothing changed, and what to do next.
            const QStringList lines = boxes.shown()[0].prompt.split(u("\r\n\r\n"));
            ASSERT_EQ(lines.size(), 3) << boxes.shown()[0].prompt.toStdString();
            EXPECT_EQ(lines[0], u("不能使用下载的运动会数据库：") + c.refusal + u("。"));
            EXPECT_EQ(lines[1], u("当前运动会数据库未改变。"));
            EXPECT_TRUE(lines[2].contains(u("【竞赛规程】"))) << lines[2].toStdString();
            EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), masterBefore);
            EXPECT_EQ(archivesUnder(ctx.AppPath), before);
        }
        EXPECT_EQ(archivesUnder(ctx.AppPath).filter(kOtherMeet + u("/")), before.filter(kOtherMeet + u("/")));
    }
}

// A master whose settings name no meet may have (an earlier program let a restored meet in with
// it) is filed apart at the start, before anything could archive it: the box says why, where it
// is now and what to do, and the login offers the other meets to go on with. No folder is made
// for the name.
TEST_F(LoginRestoreTest, AMasterWhoseNameNoMeetMayHaveIsFiledApartAtTheStart)
{
    const struct {
        QString held;
        QString problem;
    } cases[] = {
        {kHostile, u("运动会名“../../外/x”包含了禁用符号“/”")},
        {u(" 甲运动会"), u("运动会名“ 甲运动会”的开头或结尾有空白")},
        {QString(300, QChar(u'赛')), u("运动会名“") + QString(32, QChar(u'赛')) + u("…”太长（最多32个汉字或字符）")},
    };
    for (const auto &[held, problem] : cases) {
        SCOPED_TRACE(held.toStdString());
        boxes.clear();
        delete login;
        login = nullptr;
        for (const QString &aside : QDir(ctx.AppPath).entryList({MasterDbName + u(".*")}, QDir::Files))
            ASSERT_TRUE(QFile::remove(ctx.AppPath + u("/") + aside));
        writeNamedMeet(ctx.MasterDbFile, held, kOldMeet, u("0123456789abcdef0123456789abcdef"));
        const QByteArray master = meetdbtest::readAll(ctx.MasterDbFile);
        const QStringList folders = QDir(ctx.AppPath + u("/GamesBackUp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        int entered = 0;
        hooks.enterMeet = [&entered](frmLogin *, const ChosenMeet &) { ++entered; };
        openLogin();
        EXPECT_EQ(entered, 0);
        ASSERT_EQ(boxes.shown().size(), 1);
        const QString box = boxes.shown()[0].prompt;
        const QStringList aside = QDir(ctx.AppPath).entryList({MasterDbName + u(".另存-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(meetdbtest::readAll(ctx.AppPath + u("/") + aside.first()), master);
        EXPECT_FALSE(QFileInfo::exists(ctx.MasterDbFile));
        EXPECT_TRUE(box.startsWith(u("软件文件夹中的运动会数据库（ZAZOzovTFDB.ZD）没有使用：") + problem + u("。"))) << box.toStdString();
        EXPECT_TRUE(box.contains(u("它已另存为软件文件夹中的“") + aside.first() + u("”，其他运动会的数据没有改变。")))
            << box.toStdString();
        EXPECT_TRUE(box.endsWith(u("请在下面的列表中选择要进入的运动会。"))) << box.toStdString();
        EXPECT_FALSE(box.contains(ctx.AppPath)) << box.toStdString();
        EXPECT_FALSE(std::any_of(box.cbegin(), box.cend(), isHiddenControl));
        for (const QString &item : restoreMeetList(login->cpG))
            EXPECT_FALSE(item.startsWith(u("1 "))) << item.toStdString();
        EXPECT_EQ(QDir(ctx.AppPath + u("/GamesBackUp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), folders);
        EXPECT_FALSE(QFileInfo::exists(ctx.OpenFlagFile));
    }
}
