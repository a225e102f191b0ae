// The synchronisation and migration windows, driven through their controls on temporary
// program folders; the drives they see are made up, and nothing is started or opened.
#include "core/fileutil.h"
#include "meetdb/archives.h"
#include "support/datedfile.h"
#include "support/meetdbtestfiles.h"
#include "support/msgboxhook.h"
#include "support/startenvironment.h"
#include "support/tempappfolder.h"
#include "app/startup.h"
#include "app/ui/frmdbtransfer.h"
#include "app/ui/frmflash.h"
#include "app/ui/frmlogin.h"
#include "app/ui/frmsoftasyc.h"
#include "app/ui/programshell.h"
#include "platform/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Shared by the program and the master on the drive; a test that needs a later file adds to it.
const QDateTime kWindowTime(QDate(2025, 5, 12), QTime(17, 40, 5));

// What the window asked of the machine.
struct SyncCalls {
    QStringList opened;
    QStringList started;
    int loginShown = 0;
    int ended = 0;
};

// The hooks hold a reference to calls, so it has to outlive the window they are given to. In the
// fixture it is a member, while the windows are locals of the tests.
SoftSyncHooks recordingHooks(SyncCalls &calls)
{
    SoftSyncHooks hooks;
    hooks.meetOpen = [] { return false; };
    hooks.openFolder = [&calls](const QString &folder) { calls.opened << folder; return true; };
    hooks.startProgram = [&calls](const QString &program, const QString &) { calls.started << program; return true; };
    hooks.showLogin = [&calls] { ++calls.loginShown; };
    hooks.endProgram = [&calls] { ++calls.ended; };
    return hooks;
}

} // namespace

// The program runs from a removable drive; the hard disk is another folder of the machine.
class SyncWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(drive() + "澄川田径运动会管理系统"));
        ASSERT_TRUE(QDir().mkpath(disk()));
        m_ctx.setAppPath(drive() + "澄川田径运动会管理系统");
        m_ctx.OnFixedDrive = false;
        m_layout.usbDrives = {m_dir.path() + "/usb"};
        // The usb folder is listed here as well, so only usbDrives tells that it is removable.
        m_layout.localRoots = {m_dir.path() + "/usb", m_dir.path() + "/disk"};
        ASSERT_TRUE(writeDatedFile(program(), "this program", kWindowTime));
        meetdbtest::makeKeyedMaster(m_ctx.AppPath + "/ZAZOzovTFDB.ZD", "甲运动会", "0123456789abcdef0123456789abcdef");
        // Dated once the database is finished, since making it would set the current time. The
        // bytes are read afterwards and serve as the reference for the copy on the disk.
        ASSERT_TRUE(SetFileDate(m_ctx.AppPath + "/ZAZOzovTFDB.ZD", kWindowTime));
        m_master = datedFileBytes(m_ctx.AppPath + "/ZAZOzovTFDB.ZD");
    }
    QString drive() const { return m_dir.path() + "/usb/"; }
    QString disk() const { return m_dir.path() + "/disk/"; }
    // Built from the context's path, so it is valid only after setAppPath has been called in
    // SetUp.
    QString program() const { return m_ctx.AppPath + "/meetmanager"; }
    // Where the copy is expected: the picked folder plus the name of the program folder. The tests
    // also use its absence as proof that nothing was copied.
    QString onDisk() const { return disk() + "澄川田径运动会管理系统/"; }

    std::unique_ptr<frmSoftAsyc> window(const QString &qdType)
    {
        SoftSyncHooks hooks = recordingHooks(m_calls);
        // Reads m_layout at the time of the call, so a test may change the drives after the window
        // has been made.
        hooks.drives = [this] { return m_layout; };
        hooks.pickFolder = [this] { return disk(); };
        hooks.runningProgram = program();
        return std::make_unique<frmSoftAsyc>(m_ctx, qdType, hooks);
    }

    // Declared first and removed last, after the other members are gone.
    QTemporaryDir m_dir;
    AppContext m_ctx;
    QByteArray m_master;
    DriveLayout m_layout;
    SyncCalls m_calls;
    MsgBoxHook m_boxes;
};

TEST_F(SyncWindowTest, FromTheDriveTheSameProgramIsStartedOnTheDisk)
{
    auto w = window("Move");
    EXPECT_FALSE(w->cmdAsyc->isEnabled());
    QTest::mouseClick(w->cmdD, Qt::LeftButton);
    EXPECT_EQ(w->lbD->text(), onDisk());
    ASSERT_TRUE(w->cmdAsyc->isEnabled());

    // Queued before the click, because the question about starting the copied program is asked
    // inside the click handler.
    m_boxes.answer(MsgYes);
    QTest::mouseClick(w->cmdAsyc, Qt::LeftButton);
    EXPECT_EQ(datedFileBytes(onDisk() + "ZAZOzovTFDB.ZD"), m_master);
    EXPECT_TRUE(m_boxes.anyContains("是否自动运行硬盘上相应文件夹下的软件？"));
    EXPECT_EQ(m_calls.opened, QStringList{disk() + "澄川田径运动会管理系统"});
    EXPECT_EQ(m_calls.started, QStringList{onDisk() + "meetmanager"});
    // "Move" ends the program once the window closes.
    EXPECT_EQ(m_calls.ended, 1);
    EXPECT_EQ(m_calls.loginShown, 0);
}

TEST_F(SyncWindowTest, AnotherProgramOnTheDiskIsNeitherReplacedNorStarted)
{
    // The disk holds a different, newer program file of the same name.
    ASSERT_TRUE(writeDatedFile(onDisk() + "meetmanager", "something else", kWindowTime.addDays(1)));
    auto w = window("Login");
    QTest::mouseClick(w->cmdD, Qt::LeftButton);
    m_boxes.answer(MsgYes);
    QTest::mouseClick(w->cmdAsyc, Qt::LeftButton);
    // The file on the disk is a day newer, yet the program on the drive keeps its content: the
    // newer date alone must not bring the other file over.
    EXPECT_EQ(datedFileBytes(program()), "this program");
    EXPECT_TRUE(m_calls.started.isEmpty());
    EXPECT_TRUE(m_boxes.anyContains("未自动运行"));
    // "Login" returns to the login even though no program was started, where "Move" would have
    // ended the program.
    EXPECT_EQ(m_calls.loginShown, 1);
    EXPECT_EQ(m_calls.ended, 0);
}

TEST_F(SyncWindowTest, ALinkOnTheDriveIsNamedAndTheWindowStaysForAnotherTry)
{
    // The program runs from the drive, whose Temp leads elsewhere.
    const QString outside = m_dir.path() + "/outside/";
    ASSERT_TRUE(writeDatedFile(outside + "precious.swf", "precious", kWindowTime));
    ASSERT_TRUE(writeDatedFile(m_ctx.AppPath + "/TFDB.ZL", "marker", kWindowTime));
    // The link leads to a folder holding a file that must survive; its content is compared after
    // the attempt.
    ASSERT_TRUE(QFile::link(outside, m_ctx.AppPath + "/Temp"));
    auto w = window("Move");
    w->show();
    QTest::mouseClick(w->cmdD, Qt::LeftButton);
    QTest::mouseClick(w->cmdAsyc, Qt::LeftButton);
    ASSERT_EQ(m_boxes.shown().size(), 1);
    EXPECT_TRUE(m_boxes.shown()[0].prompt.contains(m_ctx.AppPath + "/Temp"));
    EXPECT_EQ(datedFileBytes(outside + "precious.swf"), "precious");
    // The target folder does not even exist, so the link is noticed before the first copy.
    EXPECT_FALSE(QFileInfo::exists(onDisk()));
    // Nothing was done: the window waits, ready for another start once the link is gone.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Frame->isEnabled());
    EXPECT_FALSE(w->picPB->isVisible());
    EXPECT_EQ(m_calls.ended, 0);
}

TEST_F(SyncWindowTest, RunningOnTheDriveNeedsTwoConfirmations)
{
    struct Case {
        QList<int> answers;
        bool goesToLogin;
    };
    const Case cases[] = {{{MsgCancel}, false}, {{MsgOK, MsgCancel}, false}, {{MsgOK, MsgOK}, true}};
    for (const Case &c : cases) {
        // The recorders belong to the fixture and live through all turns of the loop, so calls and
        // boxes are reset for each case.
        m_calls = SyncCalls{};
        m_boxes.clear();
        for (int answer : c.answers)
            m_boxes.answer(answer);
        auto w = window("Move");
        w->show();
        EXPECT_TRUE(w->cmdRunOnU->isVisible());
        QTest::mouseClick(w->cmdRunOnU, Qt::LeftButton);
        // As many boxes as answers: a Cancel at the first question must not be followed by the
        // second one.
        EXPECT_EQ(m_boxes.shown().size(), c.answers.size());
        EXPECT_EQ(w->isVisible(), !c.goesToLogin);
        EXPECT_EQ(m_calls.loginShown, c.goesToLogin ? 1 : 0);
        // Closing a "Move" window normally ends the program; going on to the login from here must
        // not.
        EXPECT_EQ(m_calls.ended, 0);
    }
    EXPECT_EQ(m_boxes.shown().last().title, "再次确认");
    auto login = window("Login");
    login->show();
    EXPECT_FALSE(login->cmdRunOnU->isVisible());
}

TEST_F(SyncWindowTest, ChoosingNothingLeavesTheStartDisabled)
{
    auto w = window("End");
    EXPECT_EQ(w->lbl[0]->text(), "移动盘位置：");
    EXPECT_EQ(w->lbD->text(), "请点击右边“选择”按钮选择 【硬盘位置】");
    // Changed after the window was made, which works because the drives are asked for again when a
    // folder is picked.
    m_layout.localRoots.clear();
    // The disk folder now counts as the drive's own kind.
    m_layout.usbDrives << m_dir.path() + "/disk";
    QTest::mouseClick(w->cmdD, Qt::LeftButton);
    EXPECT_FALSE(w->cmdAsyc->isEnabled());
    EXPECT_EQ(w->lbD->text(), "请点击右边“选择”按钮选择硬盘位置");
    w->close();
    EXPECT_EQ(m_calls.ended, 1);
}

TEST_F(SyncWindowTest, ClosingWhileCopyingAsksAndStopsOnlyWhenTold)
{
    // Gives the copy several files to go through, numbered 0 to 4. The presence of 成绩4.docx later
    // serves as the sign that it ran to the end.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(writeDatedFile(m_ctx.AppPath + QString("/成绩%1.docx").arg(i), "book", kWindowTime));
    struct Case {
        int answer;
        bool copiedAll;
    };
    for (const Case &c : {Case{MsgNo, true}, Case{MsgYes, false}}) {
        SCOPED_TRACE(c.answer);
        // Clears the previous turn's copy; otherwise 成绩4.docx from the No case would still be
        // there in the Yes case.
        QDir(onDisk()).removeRecursively();
        m_calls = SyncCalls{};
        m_boxes.clear();
        auto w = window("End");
        w->show();
        QTest::mouseClick(w->cmdD, Qt::LeftButton);
        // The close arrives while the copy lets pending events run.
        QTimer::singleShot(0, w.get(), [&w] { w->close(); });
        // Meant for the question whether to break off. After No the copying goes on and the window
        // closes when it is done; after Yes the rest is left out.
        m_boxes.answer(c.answer);
        QTest::mouseClick(w->cmdAsyc, Qt::LeftButton);
        EXPECT_EQ(m_boxes.shown().first().prompt, "系统正在同步软件、数据文件！\r\n\r\n是否强行退出？");
        EXPECT_EQ(QFileInfo::exists(onDisk() + "成绩4.docx"), c.copiedAll);
        EXPECT_EQ(m_boxes.anyContains("成功备份到【硬盘】"), c.copiedAll);
        // Either way the window ends the program once, when it finally closes.
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(m_calls.ended, 1);
    }
}

TEST_F(SyncWindowTest, OnlyTheRunningProgramsOwnFilesStayPut)
{
    auto w = window("Login");
    const QString here = m_ctx.AppPath + "/";
    struct Case {
        QString path;
        bool own;
    };
    // Both name and place count. meetdocconv is the program's own beside the executable but not
    // under Temp, and a library counts in the program folder itself but not under DAT.
    const Case cases[] = {
        {program(), true},
        {here + "meetdocconv", true},
        {here + "libmeet.so.1", true},
        {here + "ZAZOzovTFDB.ZD", false},
        {here + "DAT/libother.so", false},
        {here + "Temp/meetdocconv", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(w->isOwnFile(c.path), c.own) << c.path.toStdString();
}

class SyncShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_ctx = m_app.context();
        m_options.playSound = [](const QString &) {};
        m_options.endProgram = [this] { ++m_ended; };
        m_options.listUsbDrives = [] { return QStringList(); };
        // The only local root is the m_old folder, so a migration can find nothing but what the
        // test has put there.
        m_options.localRoots = [this] { return QStringList{m_old.path()}; };
        m_options.openFile = [](const QString &) { return true; };
        m_options.runningProgram = m_ctx.AppPath + "/meetmanager";
    }
    // Takes the place of the program's main path: start-up checks, settings, shell, then both
    // splash ticks by hand, which brings up the first window before it returns. Files that
    // influence the choice of window have to be written before this call.
    void startShell()
    {
        ASSERT_TRUE(StartUp(m_machine.environment(m_app.path())).run(m_ctx));
        m_settings = std::make_unique<SettingsStore>(m_machine.file("settings.ini"));
        m_shell = std::make_unique<ProgramShell>(m_ctx, *m_settings, m_options);
        m_shell->start();
        m_shell->splash()->tmLoadTick();
        m_shell->splash()->tm3SecTick();
    }

    TestMachine m_machine;
    TempAppFolder m_app;
    QTemporaryDir m_old;
    AppContext m_ctx;
    ProgramShell::Options m_options;
    int m_ended = 0;
    MsgBoxHook m_boxes;
    std::unique_ptr<SettingsStore> m_settings;
    // Declared after the settings and context it was built on, so it is destroyed before them.
    std::unique_ptr<ProgramShell> m_shell;
};

TEST_F(SyncShellTest, WithoutAMasterLeavingTheMigrationOpensTheLogin)
{
    startShell();
    ASSERT_NE(m_shell->migrationWindow(), nullptr);
    EXPECT_EQ(m_shell->login(), nullptr);
    QTest::mouseClick(m_shell->migrationWindow()->cmdExit, Qt::LeftButton);
    // No event loop runs here, so windows marked with deleteLater are deleted only when these
    // events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_shell->migrationWindow(), nullptr);
    ASSERT_NE(m_shell->login(), nullptr);
    EXPECT_EQ(m_ended, 0);
}

TEST_F(SyncShellTest, MigrationTakesTheOldMeetAndEndsTheProgram)
{
    const QString old = m_old.path() + "/旧版/";
    ASSERT_TRUE(QDir().mkpath(old + "GamesBackUp/2024年运动会"));
    meetdbtest::makeMaster(old + "ZAZOzovTFDB.ZD", "pw", "k", "2024年运动会", QString());
    // The old archive goes in with the suffix .ZD and is expected in the new folder under the same
    // date with .ZB.
    ASSERT_TRUE(QFile::copy(old + "ZAZOzovTFDB.ZD", old + "GamesBackUp/2024年运动会/24年05月12日09时30分.ZD"));
    startShell();
    ASSERT_NE(m_shell->migrationWindow(), nullptr);
    QTest::mouseClick(m_shell->migrationWindow()->cmdDBTranfer, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(m_ctx.MasterDbFile));
    EXPECT_EQ(listArchives(m_ctx.AppPath + "/GamesBackUp/2024年运动会"), QStringList{"24年05月12日09时30分.ZB"});
    EXPECT_TRUE(m_boxes.anyContains("自动迁移 成功！"));
    EXPECT_EQ(m_ended, 1);
    // After a migration the program ends instead of going on, so no login may have been made.
    EXPECT_EQ(m_shell->login(), nullptr);
}

TEST_F(SyncShellTest, TheLoginsSynchronisationBringsAFreshLoginBack)
{
    // The context already knows its path from SetUp, so the master can be written before the shell
    // starts. Its presence makes the login the first window instead of the migration.
    meetdbtest::makeMaster(m_ctx.MasterDbFile, "pw", "k", "2025年运动会", QString());
    startShell();
    // A QPointer turns null when its object is deleted, so the later check proves that the first
    // login was destroyed and not just hidden.
    QPointer<frmLogin> first = m_shell->login();
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first->cmdSoftMove, Qt::LeftButton);
    ASSERT_NE(m_shell->syncWindow(), nullptr);
    EXPECT_EQ(m_shell->syncWindow()->qdType, "Login");
    EXPECT_FALSE(first->isVisible());
    m_shell->syncWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(first, nullptr);
    ASSERT_NE(m_shell->login(), nullptr);
    EXPECT_TRUE(m_shell->login()->isVisible());
    EXPECT_EQ(m_ended, 0);
}
