// The program's windows wired together: from the splash through the login window into the
// meet, and out again through the exit.
#include "core/dataaccess.h"
#include "core/fileutil.h"
#include "meetdb/meetdb.h"
#include "support/meetdbtestfiles.h"
#include "support/startenvironment.h"
#include "app/ui/frmflash.h"
#include "app/ui/mainwindow.h"
#include "app/ui/programshell.h"
#include "meetdb/archives.h"
#include "app/ui/frmlogin.h"
#include "app/ui/frmsoftasyc.h"
#include "meetdb/ui/frmwx.h"
#include "platform/settingsstore.h"
#include "setup/subevents.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace meetdbtest;

namespace {

const QString kShellMeet = QString::fromUtf8("某市中学生田径运动会（示例）");

// The program started in a temporary program folder with the sample meet, up to its login
// window.
class ShellAtLogin : public testing::Test {
protected:
    void SetUp() override
    {
        makeMaster(ctx.MasterDbFile, QStringLiteral("pw1"), QStringLiteral("k"), kShellMeet, QString());
        ASSERT_TRUE(SetFileDate(ctx.MasterDbFile, QDateTime::currentDateTime().addSecs(-3600)));
        ASSERT_TRUE(StartUp(machine.environment(app.path())).run(ctx));
        options.playSound = [](const QString &) {};
        options.endProgram = [this] { ++ended; };
        options.listUsbDrives = [] { return QStringList(); };
        options.localRoots = [] { return QStringList(); };
        options.openFile = [](const QString &) { return true; };
        shell = std::make_unique<ProgramShell>(ctx, settings, options);
        shell->start();
        shell->splash()->tmLoadTick();
        shell->splash()->tm3SecTick();
        ASSERT_NE(shell->login(), nullptr);
        EXPECT_TRUE(shell->login()->isVisible());
    }

    TestMachine machine;
    TempAppFolder app;
    AppContext ctx = app.context();
    SettingsStore settings{machine.file(QStringLiteral("settings.ini"))};
    MsgBoxHook boxes;
    int ended = 0;
    ProgramShell::Options options;
    std::unique_ptr<ProgramShell> shell;
};

} // namespace

TEST_F(ShellAtLogin, StartEnterAndExitKeepTheMeetsChanges)
{
    const QString meet = kShellMeet;
    ProgramShell &shell = *this->shell;

    // Entering the meet opens the main window with its dispatcher.
    QTest::mouseClick(shell.login()->cmdEnter, Qt::LeftButton);
    ASSERT_NE(shell.mainWindow(), nullptr);
    EXPECT_TRUE(shell.mainWindow()->isVisible());
    EXPECT_NE(shell.dispatcher(), nullptr);
    EXPECT_EQ(ctx.CurGameName, meet);
    // The shared list of sub-event names is open while the main window is.
    EXPECT_TRUE(SubEventNamesOpen());
    ASSERT_TRUE(ctx.TheMeetDb);
    ASSERT_TRUE(ctx.TheMeetDb->data().RunSql(
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('测试', '改动', '1')")));

    // The user's exit saves the meet over the master, archives it and ends in the
    // synchronisation window, which ends the program when it is left.
    shell.mainWindow()->close();
    ASSERT_NE(shell.syncWindow(), nullptr);
    EXPECT_EQ(shell.syncWindow()->qdType, QStringLiteral("End"));
    EXPECT_EQ(ended, 0);
    shell.syncWindow()->close();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(SubEventNamesOpen());
    EXPECT_FALSE(QFile::exists(ctx.OpenFlagFile));
    EXPECT_EQ(listArchives(gameArchiveFolder(ctx.AppPath, meet)).size(), 1);
    AppContext again = app.context();
    SettingsStore settingsAgain(machine.file(QStringLiteral("settings.ini")));
    MeetDb reopened(again, settingsAgain, again);
    ASSERT_TRUE(reopened.ABC(QString()));
    auto rs = reopened.GetRs(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = '测试'"));
    ASSERT_TRUE(rs);
    EXPECT_FALSE(rs->Eof());
    reopened.ClassTerminate();
    for (const ShownBox &b : boxes.shown())
        ADD_FAILURE() << "unexpected box: " << b.title.toStdString() << " " << b.prompt.toStdString();
}

TEST_F(ShellAtLogin, TheWeChatPictureOpensTheBindingWindowWhileTheLoginWindowHides)
{
    // The binding window holds the desktop's web page, whose sandbox cannot run as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    frmLogin *login = shell->login();
    QString title;
    bool loginHidden = false;
    QTimer::singleShot(0, login, [&] {
        loginHidden = !login->isVisible();
        if (frmWX *binding = login->findChild<frmWX *>()) {
            title = binding->windowTitle();
            binding->close();
        }
    });
    QTest::mouseClick(login->imgWxBinding, Qt::LeftButton);
    EXPECT_EQ(title, QString::fromUtf8("绑定微信"));
    EXPECT_TRUE(loginHidden);
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(login->findChild<frmWX *>(), nullptr);
    EXPECT_TRUE(boxes.shown().isEmpty());
}
