// The program's windows wired together: from the splash through the login window into the
// meet, and out again through the exit.
#include "core/dataaccess.h"
#include "core/fileutil.h"
#include "fakes/fakewebpage.h"
#include "meetdb/meetdb.h"
#include "support/meetdbtestfiles.h"
#include "support/startenvironment.h"
#include "app/ui/frmflash.h"
#include "app/ui/mainwindow.h"
#include "app/exitflow.h"
#include "app/ui/dispatcherui.h"
#include "app/ui/programshell.h"
#include "services/ui/frmlv.h"
#include "books/rulesdocument.h"
#include "books/ui/bookswindows.h"
#include "books/ui/frmathcardold.h"
#include "books/ui/frmaward.h"
#include "books/ui/frmbook.h"
#include "books/ui/frmfsj.h"
#include "books/ui/frminfo.h"
#include "books/ui/frmobook.h"
#include "platform/workwindows.h"
#include "meetdb/archives.h"
#include "app/ui/frmlogin.h"
#include "app/ui/frmsoftasyc.h"
#include "app/ui/frmstart.h"
#include "entries/eventsign.h"
#include "entries/ui/frmeventsign.h"
#include "meetdb/ui/frmfinish.h"
#include "meetdb/ui/frmwx.h"
#include "meetdb/upgradesteps.h"
#include "platform/settingsstore.h"
#include "platform/ui/gridview.h"
#include "scheduling/ui/frmfz.h"
#include "scheduling/ui/frmjxtj.h"
#include "scheduling/ui/frmqu.h"
#include "scheduling/ui/frmrc.h"
#include "entries/ui/frmhm.h"
#include "entries/ui/frmteam.h"
#include "entries/ui/frmsignproexcel.h"
#include "entries/ui/frmsignproexcelload.h"
#include "app/ui/frmabout.h"
#include "platform/ui/datefield.h"
#include "core/recordset.h"
#include "entries/ui/frmsignup.h"
#include "platform/ui/combopro.h"
#include "scheduling/ui/frmsc.h"
#include "services/ui/frmsignprowebtxmbm.h"
#include "results/ui/frmcjlr.h"
#include "platform/ui/netstategif.h"
#include "setup/subevents.h"
#include "support/copyingconverter.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"
#include "fakes/fakeclients.h"
#include "services/ui/frmzfup.h"
#include "services/ui/frmserver.h"
#include "services/terminalcommands.h"
#include "fakes/terminal/testterminal.h"
#include "services/ui/serviceswindows.h"
#include "setup/ui/frmgcsz.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QDir>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace meetdbtest;

namespace {

// A shell that plays no sound, finds no drives and opens no file.
ProgramShell::Options testShellOptions(std::function<void()> endProgram)
{
    ProgramShell::Options options;
    options.playSound = [](const QString &) {};
    options.endProgram = std::move(endProgram);
    options.listUsbDrives = [] { return QStringList(); };
    options.localRoots = [] { return QStringList(); };
    options.openFile = [](const QString &) { return true; };
    return options;
}

// The master made an hour ago (so it is no interrupted save) and the program's start run.
testing::AssertionResult startWithMaster(TestMachine &machine, TempAppFolder &app, AppContext &ctx)
{
    if (!SetFileDate(ctx.MasterDbFile, QDateTime::currentDateTime().addSecs(-3600)))
        return testing::AssertionFailure() << "the master's date could not be set";
    if (!StartUp(machine.environment(app.path())).run(ctx))
        return testing::AssertionFailure() << "the start failed";
    return testing::AssertionSuccess();
}

// From the splash window to the login window without waiting for their timers.
void startToLogin(ProgramShell &shell)
{
    shell.start();
    shell.splash()->tmLoadTick();
    shell.splash()->tm3SecTick();
}

} // namespace

TEST(ProgramShell, StartEnterAndExitKeepTheMeetsChanges)
{
    const QString meet = QString::fromUtf8("某市中学生田径运动会（示例）");
    TestMachine machine;
    TempAppFolder app;
    AppContext ctx = app.context();
    makeMaster(ctx.MasterDbFile, QStringLiteral("pw1"), QStringLiteral("k"), meet, QString());
    ASSERT_TRUE(startWithMaster(machine, app, ctx));

    SettingsStore settings(machine.file(QStringLiteral("settings.ini")));
    MsgBoxHook boxes;
    int ended = 0;
    ProgramShell shell(ctx, settings, testShellOptions([&ended] { ++ended; }));
    startToLogin(shell);
    ASSERT_NE(shell.login(), nullptr);
    EXPECT_TRUE(shell.login()->isVisible());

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

    // The close-out item opens the close-out window over the hidden main window; closing it
    // brings the main window back, and the exit offers the close-out no more in this run.
    shell.dispatcher()->menuItemChosen(84);
    auto *finish = qobject_cast<frmFinish *>(shell.dispatcher()->workForm());
    ASSERT_NE(finish, nullptr);
    EXPECT_TRUE(finish->closeOutMode());
    EXPECT_FALSE(shell.mainWindow()->isVisible());
    finish->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell.dispatcher()->workForm(), nullptr);
    EXPECT_TRUE(shell.mainWindow()->isVisible());
    EXPECT_TRUE(ctx.FinishOffered);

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

namespace {

// Answers the modal windows of entering a meet long past as they come: "new meet" in the
// question, then the new meet's name in the close-out window and its button.
class NewMeetAnswers : public QObject {
public:
    explicit NewMeetAnswers(const QString &newName) : m_newName(newName)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start(5);
    }
    QStringList answered;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *question = qobject_cast<frmStart *>(modal); question && !answered.contains("question")) {
            answered << "question";
            question->opt(1)->click();
            question->cmdSub()->click();
        } else if (auto *finish = qobject_cast<frmFinish *>(modal); finish && !answered.contains("finish")) {
            answered << "finish";
            finish->txtGameName()->setText(m_newName);
            finish->cmdNewGame()->click();
        }
    }

    QString m_newName;
    QTimer m_timer;
};

} // namespace

// The shell registers the services' windows with its own clock, sound player, clients and
// settings, which the windows reach through the context's helpers.
TEST(ProgramShell, TheServicesWindowsGetTheShellsClockSoundClientsAndSettings)
{
    TestMachine machine;
    TempAppFolder app;
    AppContext ctx = app.context();
    SettingsStore settings(machine.file(QStringLiteral("settings.ini")));
    FakeService fake;
    QStringList played;
    ProgramShell::Options options = testShellOptions([] {});
    options.playSound = [&played](const QString &file) { played << file; };
    const QDateTime morning(QDate(2025, 5, 12), QTime(9, 30));
    options.now = [morning] { return morning; };
    options.createHttpClient = fakeServiceClients(fake, ctx);
    ProgramShell shell(ctx, settings, options);

    const ServicesWindowContext &services = shell.servicesContext();
    EXPECT_EQ(services.ctx, &ctx);
    EXPECT_NE(services.services, nullptr);
    EXPECT_EQ(services.settings, &settings);
    EXPECT_EQ(servicesNow(services), morning);

    // A sound of the program folder plays through the shell's player; a missing one does not.
    ASSERT_TRUE(QDir().mkpath(app.file(QStringLiteral("DAT/Sound"))));
    QFile sound(app.file(ServicesInfoSound));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly) && sound.write("RIFF") == 4);
    sound.close();
    playServicesSound(services, ServicesInfoSound);
    playServicesSound(services, QStringLiteral("DAT/Sound/none.wav"));
    EXPECT_EQ(played, QStringList{app.file(ServicesInfoSound)});

    QObject owner;
    ZEVxmlHttp *client = makeServicesHttpClient(services, &owner);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Auth(QStringLiteral("s/SignPro_Auth.asp"), 2, QStringLiteral("2025-06-01")).kind, HttpOutcome::End);
    EXPECT_EQ(fake.log(QStringLiteral("s/SignPro_Auth.asp")).size(), 1);
}

TEST(ProgramShell, AMeetLongPastIsPreparedAsANewMeetAndEnteringGoesOnWithIt)
{
    const QString meet = QString::fromUtf8("第五届区运动会");
    const QString next = QString::fromUtf8("第六届区运动会");
    TestMachine machine;
    TempAppFolder app;
    AppContext ctx = app.context();
    createMeetFile(ctx.MasterDbFile, QStringLiteral("pw1"), meet);
    withDatabase(ctx.MasterDbFile, [](const QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('LUDB', 'Ver', ?), "
                                 "('日期', 'dateS', '2020-05-12'), ('日期', 'dateE', '2020-05-13')"));
        q.addBindValue(upgradeSteps().last().stampText);
        if (!q.exec())
            ADD_FAILURE() << q.lastError().text().toStdString();
        exec(db, QStringLiteral("INSERT INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)"));
        exec(db, QStringLiteral("INSERT INTO tb_Team (tID, gID, tName, Leader) VALUES (1001, 1, '一中', '李')"));
        exec(db, QStringLiteral("INSERT INTO tb_Ath (athID, tID, name) VALUES (1001, 1001, '张三')"));
    });
    ASSERT_TRUE(AppendDbTrailer(aES(), ctx.MasterDbFile, QStringLiteral("pw1"), QStringLiteral("k"), meet, QString()));
    ASSERT_TRUE(startWithMaster(machine, app, ctx));

    SettingsStore settings(machine.file(QStringLiteral("settings.ini")));
    MsgBoxHook boxes;
    ProgramShell shell(ctx, settings, testShellOptions([] {}));
    startToLogin(shell);
    ASSERT_NE(shell.login(), nullptr);

    NewMeetAnswers answers(next);
    QTest::mouseClick(shell.login()->cmdEnter, Qt::LeftButton);
    EXPECT_EQ(answers.answered, QStringList({"question", "finish"}));
    ASSERT_NE(shell.mainWindow(), nullptr);
    EXPECT_TRUE(shell.mainWindow()->isVisible());
    EXPECT_EQ(ctx.CurGameName.toStdString(), next.toStdString());
    EXPECT_TRUE(ctx.FinishMode.isEmpty());
    ASSERT_TRUE(ctx.TheMeetDb && ctx.TheMeetDb->isOpen());
    EXPECT_EQ(queryNumber(ctx.TheMeetDb->data(), QStringLiteral("SELECT COUNT(*) FROM tb_Ath")), 0);
    EXPECT_EQ(queryNumber(ctx.TheMeetDb->data(), QStringLiteral("SELECT COUNT(*) FROM tb_Team")), 1);
    // The master already is the new meet, before the program's session saves anything.
    EXPECT_EQ(masterRows(ctx.MasterDbFile, QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'GameName'")).join(""),
              next);
    for (const ShownBox &b : boxes.shown())
        ADD_FAILURE() << "unexpected box: " << b.title.toStdString() << " " << b.prompt.toStdString();
    ctx.TheMeetDb->ClassTerminate();
}

TEST(ProgramShell, TheWeChatPictureOpensTheBindingWindowWhileTheLoginWindowHides)
{
    TestMachine machine;
    TempAppFolder app;
    AppContext ctx = app.context();
    makeMaster(ctx.MasterDbFile, QStringLiteral("pw1"), QStringLiteral("k"),
               QString::fromUtf8("某市中学生田径运动会（示例）"), QString());
    ASSERT_TRUE(startWithMaster(machine, app, ctx));
    SettingsStore settings(machine.file(QStringLiteral("settings.ini")));
    MsgBoxHook boxes;
    // The binding window shows the page the shell is handed (the program hands it the
    // desktop's web engine, tests/platform shows that one on its own).
    ProgramShell::Options options = testShellOptions([] {});
    options.webPages = [](QWidget *parent) { return new FakeWebPage(parent); };
    ProgramShell shell(ctx, settings, options);
    startToLogin(shell);
    frmLogin *login = shell.login();
    ASSERT_NE(login, nullptr);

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

namespace {

// The program started on a sample master and entered into its meet; the test adds the rows it
// needs and ends the program through the main window.
class ShellInMeetTest : public testing::Test {
protected:
    void SetUp() override
    {
        ctx = app.context();
        makeMaster(ctx.MasterDbFile, QStringLiteral("pw1"), QStringLiteral("k"),
                   QString::fromUtf8("某市中学生田径运动会（示例）"), QString());
        ASSERT_TRUE(startWithMaster(machine, app, ctx));
        settings = std::make_unique<SettingsStore>(machine.file(QStringLiteral("settings.ini")));
        ProgramShell::Options options = testShellOptions([this] { ++ended; });
        // The books' registration, watched on its way.
        options.booksRegistration = [this](WorkWindows &windows, const BooksWindowContext &context) {
            booksRegistry.append(&windows);
            books = context;
            BooksWindowContext given = context;
            if (booksBridge)
                given.bridge = booksBridge; // a test's converter in place of the program's
            registerBooksWindows(windows, given);
        };
        shell = std::make_unique<ProgramShell>(ctx, *settings, options);
        startToLogin(*shell);
        QTest::mouseClick(shell->login()->cmdEnter, Qt::LeftButton);
        ASSERT_NE(shell->mainWindow(), nullptr);
    }
    void run(const QList<const char *> &statements)
    {
        for (const char *sql : statements)
            ASSERT_TRUE(ctx.TheMeetDb->RunSql(QString::fromUtf8(sql))) << sql;
    }
    // A long jump final placed in the meet's one unit, ready for result entry.
    void longJumpFinalInOneUnit()
    {
        run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
             "INSERT OR IGNORE INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (152, '男子', '跳远', '田赛', '#.##', 1)",
             "INSERT OR IGNORE INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1152, 1, 152, 1)",
             "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel) VALUES (1, 1152, 1)",
             "DELETE FROM tb_GC WHERE gcID > 0",
             "INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ) VALUES (1, '5月1日（星期六）上午', '2027-05-01', '上午', '2027年5月1日上午')",
             "INSERT INTO tb_ER (gID, eventID, roundID, gN, isFZ, roundName, gcID, timeID) VALUES (1, 1152, 6, 1, 'Y', '决赛', 1, 1)"});
    }
    // One event whose final has its results: the meet is over and was never backed up.
    void finishOneFinal()
    {
        run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
             "INSERT OR IGNORE INTO tb_evID (evID, sex, event, TF, RF, sel, bm) VALUES (102, '男子', '100米', '径赛', '##.##', 1, 0)",
             "INSERT OR IGNORE INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1102, 1, 102, 1)",
             "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel) VALUES (1, 1102, 1)",
             "INSERT OR IGNORE INTO tb_GC (gcID, GameCell, gday, gCell, rQ, gcTime) VALUES "
             "(1, '5月12日（星期一）上午', '2025-05-12', '上午', '2025年5月12日上午', '08:00')",
             "INSERT INTO tb_ER (gID, eventID, roundID, gN, gcID, isFZ) VALUES (1, 1102, 6, 1, 1, 'N')",
             "INSERT INTO tb_SG (gID, eventID, roundID, sgID, state) VALUES (1, 1102, 6, 1, 'CJ')"});
    }
    // Closes the work window the menu opened, which brings the main window back, and ends the
    // program; no box may have been shown on the way.
    void closeAndExit(QWidget *workWindow)
    {
        workWindow->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(shell->dispatcher()->workForm(), nullptr);
        EXPECT_TRUE(shell->mainWindow()->isVisible());
        exitProgram();
        for (const ShownBox &b : boxes.shown())
            ADD_FAILURE() << "unexpected box: " << b.title.toStdString() << " " << b.prompt.toStdString();
    }
    // The user's exit: the main window closes, and the synchronisation window ends the program.
    void exitProgram()
    {
        shell->mainWindow()->close();
        ASSERT_NE(shell->syncWindow(), nullptr);
        shell->syncWindow()->close();
        EXPECT_EQ(ended, 1);
    }

    TestMachine machine;
    TempAppFolder app;
    AppContext ctx;
    MsgBoxHook boxes;
    int ended = 0;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<ProgramShell> shell;
    QList<WorkWindows *> booksRegistry;
    BooksWindowContext books;
    DocBridge *booksBridge = nullptr;
};

// The shell in its meet, the books converting through a converter that copies the markup.
class ShellBooksDocumentTest : public ShellInMeetTest {
protected:
    void SetUp() override
    {
        converter = std::make_unique<CopyingBridge>(ctx, app.file(QStringLiteral("fakeconv")));
        booksBridge = &converter->bridge;
        ShellInMeetTest::SetUp();
    }
    std::unique_ptr<CopyingBridge> converter;
};

} // namespace

// The shell registers the books' windows once, with its own registry, and gives them the
// program's meet, window services and main window, the program's own bridge and clock.
TEST_F(ShellInMeetTest, TheBooksRegisterTheirWindowsWithTheShellsRegistryAndMeet)
{
    EXPECT_EQ(booksRegistry, QList<WorkWindows *>{&shell->workWindows()});
    EXPECT_EQ(books.ctx, &ctx);
    EXPECT_NE(books.services, nullptr);
    EXPECT_EQ(books.bridge, nullptr);
    EXPECT_EQ(books.meetData(), &ctx.TheMeetDb->data());
    ASSERT_TRUE(books.PCStop && books.PicFlx);
    EXPECT_FALSE(books.PCStop());
    EXPECT_FALSE(books.PicFlx(10, 1).isNull());
    EXPECT_LE(qAbs(books.currentTime().secsTo(QDateTime::currentDateTime())), 60);
    exitProgram();
}

// Menu item 14 writes the competition rules into the book folder and opens them; the main
// window stays.
TEST_F(ShellBooksDocumentTest, MenuItem14WritesTheRulesDocumentAndOpensIt)
{
    ASSERT_TRUE(shell->workWindows().menuItemAvailable(14));
    shell->dispatcher()->menuItemChosen(14);
    EXPECT_EQ(converter->opened, QStringList{rulesDocTarget(ctx)});
    EXPECT_TRUE(rulesDocTarget(ctx).startsWith(app.file(QStringLiteral("秩序册/"))));
    EXPECT_TRUE(QFile::exists(rulesDocTarget(ctx)));
    EXPECT_TRUE(converter->messages.shown.isEmpty());
    EXPECT_EQ(shell->dispatcher()->workForm(), nullptr);
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    exitProgram();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// The sample meet renamed in the regulations window: the main window shows the new name as
// soon as the window closes, the exit archives under it, and the next start lists it alone;
// the sample's earlier archive went along, so no folder of the sample is left to hold the
// renamed meet.
TEST_F(ShellInMeetTest, ARenamedMeetIsTheNewNameInTheTitleAndAtTheNextStart)
{
    const QString sample = ctx.CurGameName;
    const QString renamed = QString::fromUtf8("第一届区中学生田径运动会");
    const QString earlier = gameArchiveFolder(ctx.AppPath, sample) + QStringLiteral("/24年10月16日09时00分.ZB");
    ASSERT_TRUE(QDir().mkpath(gameArchiveFolder(ctx.AppPath, sample)));
    ASSERT_TRUE(QFile::copy(ctx.MasterDbFile, earlier));

    shell->dispatcher()->menuItemChosen(11);
    auto *regulations = qobject_cast<frmGCSZ *>(shell->dispatcher()->workForm());
    ASSERT_NE(regulations, nullptr);
    regulations->txtGameName()->setText(renamed);
    regulations->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(shell->mainWindow()->isVisible());
    EXPECT_EQ(shell->mainWindow()->lbGameName()->text().toStdString(), renamed.toStdString());
    exitProgram();
    for (const ShownBox &b : boxes.shown())
        ADD_FAILURE() << "unexpected box: " << b.title.toStdString() << " " << b.prompt.toStdString();

    AppContext again = app.context();
    ASSERT_TRUE(StartUp(machine.environment(app.path())).run(again));
    ProgramShell next(again, *settings, testShellOptions([] {}));
    startToLogin(next);
    ASSERT_NE(next.login(), nullptr);
    QStringList meets;
    for (int i = 0; i < next.login()->cpG->ListCount(); ++i)
        meets << next.login()->cpG->List(i);
    EXPECT_EQ(meets.join(QLatin1Char('|')).toStdString(), (renamed + QLatin1Char('|') + OnlineMeetItem).toStdString());
    EXPECT_FALSE(QFileInfo::exists(gameArchiveFolder(ctx.AppPath, sample)));
    EXPECT_EQ(listArchives(gameArchiveFolder(ctx.AppPath, renamed)).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(gameArchiveFolder(ctx.AppPath, renamed) + QStringLiteral("/24年10月16日09时00分.ZB")));
}

// The README's first meet, taken on: the renamed meet restored from the sample's earlier archive
// goes on under the sample's name and archives into that name's folder. The sample is every
// meet's starting point, not the renamed meet's own history: it may not take that meet's name
// (a box says so and the way on keeps its own). A meet of the users' own renamed again and
// restored from before that rename may take its later name back, since that name's folder holds
// its own history, and its archives join the earlier ones there, none written over another.
TEST_F(ShellInMeetTest, AMeetRestoredFromBeforeItsRenameTakesItsLaterNameBack)
{
    const QString sample = ctx.CurGameName;
    const QString renamed = QString::fromUtf8("第一届区中学生田径运动会");
    const QString later = QString::fromUtf8("第一届区中学生运动会");
    ASSERT_TRUE(QDir().mkpath(gameArchiveFolder(ctx.AppPath, sample)));
    ASSERT_TRUE(QFile::copy(ctx.MasterDbFile, gameArchiveFolder(ctx.AppPath, sample) + QStringLiteral("/24年10月16日09时00分.ZB")));
    // 竞赛规程 closed with a new name: taken, or refused in a box after which the way on (closing
    // again) keeps the meet's own name.
    const auto rename = [this](ProgramShell &program, const QString &name, bool taken) {
        program.dispatcher()->menuItemChosen(11);
        auto *regulations = qobject_cast<frmGCSZ *>(program.dispatcher()->workForm());
        ASSERT_NE(regulations, nullptr);
        const QString before = regulations->txtGameName()->text();
        const qsizetype shownBefore = boxes.shown().size();
        regulations->txtGameName()->setText(name);
        EXPECT_EQ(regulations->close(), taken);
        if (!taken) {
            ASSERT_EQ(boxes.shown().size(), shownBefore + 1);
            EXPECT_EQ(boxes.shown().last().prompt.section(QStringLiteral("\r\n\r\n"), 1, 1).toStdString(),
                      QStringLiteral("已有同名运动会“%1”的存档。").arg(name).toStdString());
            boxes.clear();
            EXPECT_TRUE(regulations->close());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(program.mainWindow()->lbGameName()->text().toStdString(), (taken ? name : before).toStdString());
    };
    rename(*shell, renamed, true);
    exitProgram();

    // The sample's days lie long past: the question of a new meet is answered "go on with it".
    QTimer goOn;
    QObject::connect(&goOn, &QTimer::timeout, [] {
        if (auto *question = qobject_cast<frmStart *>(QApplication::activeModalWidget())) {
            question->opt(0)->click();
            question->cmdSub()->click();
        }
    });
    goOn.start(5);
    // A start: the login's meets, then the chosen meet and data time entered, the meet renamed
    // when asked, and the exit.
    const auto start = [&](int meet, int dataTime, const QString &newName, bool taken = true) {
        AppContext again = app.context();
        EXPECT_TRUE(StartUp(machine.environment(app.path())).run(again));
        ProgramShell program(again, *settings, testShellOptions([] {}));
        startToLogin(program);
        QStringList meets;
        for (int i = 0; i < program.login()->cpG->ListCount() - 1; ++i)
            meets << program.login()->cpG->List(i);
        if (meet >= 0) {
            program.login()->cpG->setListIndex(meet);
            program.login()->cpG_Change();
            program.login()->cpT->setListIndex(dataTime);
            QTest::mouseClick(program.login()->cmdEnter, Qt::LeftButton);
            EXPECT_NE(program.mainWindow(), nullptr);
            if (program.mainWindow()) {
                if (!newName.isEmpty())
                    rename(program, newName, taken);
                program.mainWindow()->close();
                if (program.syncWindow())
                    program.syncWindow()->close();
            }
        }
        return meets;
    };
    // The sample's earlier archive, now among the renamed meet's: the meet goes on as the sample.
    EXPECT_EQ(start(0, 1, QString()), QStringList{renamed});
    EXPECT_EQ(listArchives(gameArchiveFolder(ctx.AppPath, sample)).size(), 1);
    // Both names are listed; the sample may not take the renamed meet's name.
    EXPECT_EQ(start(0, 0, renamed, false), (QStringList{sample, renamed}));
    EXPECT_EQ(listArchives(gameArchiveFolder(ctx.AppPath, sample)).size(), 2);
    EXPECT_EQ(listArchives(gameArchiveFolder(ctx.AppPath, renamed)).size(), 2);

    // The renamed meet, a meet of its own, renamed again; its state from before, restored, goes
    // on under its first name and takes the later one back.
    EXPECT_EQ(start(1, 0, later), (QStringList{sample, renamed}));
    EXPECT_EQ(start(0, 1, QString()), (QStringList{later, sample}));
    // (The two archived meets' newest archives may be of one minute: either may come first.)
    QStringList three = start(0, 0, later);
    std::sort(three.begin() + 1, three.end());
    QStringList archived{later, sample};
    archived.sort();
    EXPECT_EQ(three, QStringList{renamed} + archived);
    EXPECT_EQ(start(-1, 0, QString()), (QStringList{later, sample}));
    EXPECT_FALSE(QFileInfo::exists(gameArchiveFolder(ctx.AppPath, renamed)));
    // Its two states as 第一届…田径运动会, the exit after the rename, the one of the restored
    // state and the exit that took the name back; the sample's first state is among them.
    const QStringList archives = listArchives(gameArchiveFolder(ctx.AppPath, later));
    EXPECT_EQ(archives.size(), 5) << archives.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(archives.contains(QStringLiteral("24年10月16日09时00分.ZB")));
    EXPECT_EQ(listArchives(gameArchiveFolder(ctx.AppPath, sample)).size(), 2);
    for (const ShownBox &b : boxes.shown())
        ADD_FAILURE() << "unexpected box: " << b.title.toStdString() << " " << b.prompt.toStdString();
}

TEST_F(ShellInMeetTest, TheExitOfAFinishedMeetOffersTheCloseOutWindowOverTheHiddenMainWindow)
{
    finishOneFinal();

    boxes.answer(MsgYes);
    shell->mainWindow()->close();
    auto *finish = qobject_cast<frmFinish *>(shell->dispatcher()->workForm());
    ASSERT_NE(finish, nullptr);
    EXPECT_TRUE(finish->closeOutMode());
    EXPECT_TRUE(finish->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    ASSERT_TRUE(ctx.TheMeetDb && ctx.TheMeetDb->isOpen());
    EXPECT_EQ(shell->syncWindow(), nullptr);

    // Closing it brings the main window back; the next exit goes straight on.
    finish->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    exitProgram();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, closeOutOfferText());
}

TEST_F(ShellInMeetTest, MenuItem32OpensTheRoundsOverTheHiddenMainWindow)
{
    // A 100 m of one group with two entries.
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID, FDC) VALUES (1, '甲组', 1, '8、0、1')",
         "INSERT OR IGNORE INTO tb_evID (evID, sex, event, TF, RF, sel, NpG, rounds) VALUES"
         " (102, '男子', '100米', '径赛', '##.##', 1, 8, '预赛＋决赛')",
         "INSERT OR IGNORE INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1102, 1, 102, 1)",
         "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel) VALUES (1, 1102, 1)",
         "INSERT OR IGNORE INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')",
         "INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1, 1001, '甲', '男'), (2, 1001, '乙', '男')",
         "INSERT INTO tb_Sign (athID, gID, eventID) VALUES (1, 1, 1102), (2, 1, 1102)"});

    shell->dispatcher()->menuItemChosen(32);
    auto *rounds = qobject_cast<frmSC *>(shell->dispatcher()->workForm());
    ASSERT_NE(rounds, nullptr);
    EXPECT_TRUE(rounds->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    const int row = rounds->fgSC()->model().findRow(QString::fromUtf8("100米"), ColEvent);
    ASSERT_GE(row, frmSC::FirstRow);
    EXPECT_EQ(rounds->fgSC()->model().text(row, ColEntries), "2");

    // Its "查看项目报名表" shows the event's entrants modally over it.
    ASSERT_TRUE(rounds->cmdEventSign()->isVisible());
    rounds->fgSC()->select(row, ColEvent);
    QString caption;
    QStringList names;
    QTimer::singleShot(0, rounds, [&] {
        auto *list = qobject_cast<frmEventSign *>(QApplication::activeModalWidget());
        if (!list)
            return;
        caption = list->windowTitle();
        const GridModel &g = list->fgES()->model();
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            names << g.text(r, EventSignCol::Name);
        list->close();
    });
    rounds->cmdEventSign()->click();
    EXPECT_EQ(caption, QString::fromUtf8("报名表 甲组 男 100米"));
    EXPECT_EQ(names, (QStringList{QString::fromUtf8("甲"), QString::fromUtf8("乙")}));

    closeAndExit(rounds);
}

// The rounds window's "团体项目报名" shows the online sign-up's team-event entries modally
// beside it, and the rounds show the new entry once it closes.
TEST_F(ShellInMeetTest, TheRoundsWindowsTeamEventButtonOpensTheTeamEntriesAndRefillsAfter)
{
    // A relay beside a 100 m its team has entered.
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID, FDC) VALUES (1, '甲组', 1, '8、0、1')",
         "INSERT OR IGNORE INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')",
         "INSERT OR IGNORE INTO tb_evID (evID, sex, event, TF, RF, sel, NpG, rounds) VALUES"
         " (102, '男子', '100米', '径赛', '##.##', 1, 8, '预赛＋决赛')",
         "INSERT OR IGNORE INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1102, 1, 102, 1)",
         "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel) VALUES (1, 1102, 1)",
         "INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1, 1001, '甲', '男')",
         "INSERT INTO tb_Sign (athID, gID, eventID) VALUES (1, 1, 1102)",
         "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel, NpG, rounds, mltperson) VALUES"
         " (931, '男子', '4×100米', '径赛', '##.##', 1, 8, '决赛', 1)",
         "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1931, 1, 931, 1)",
         "INSERT INTO tb_Event (gID, eventID, sel, eaLRS) VALUES (1, 1931, 1, '1')"});

    shell->dispatcher()->menuItemChosen(32);
    auto *rounds = qobject_cast<frmSC *>(shell->dispatcher()->workForm());
    for (const ShownBox &b : boxes.shown())
        ADD_FAILURE() << b.title.toStdString() << " " << b.prompt.toStdString();
    ASSERT_NE(rounds, nullptr);
    ASSERT_TRUE(rounds->cmdAutoMultEventSign()->isVisible());
    const int row = rounds->fgSC()->model().findRow(QString::fromUtf8("4×100米"), ColEvent);
    ASSERT_GE(row, frmSC::FirstRow);
    EXPECT_NE(rounds->fgSC()->model().text(row, ColEntries), "1");

    bool modal = false;
    QTimer::singleShot(0, rounds, [&] {
        auto *entries = qobject_cast<frmSignProWebTxmBM *>(QApplication::activeModalWidget());
        if (!entries)
            return;
        modal = true;
        entries->fgTB()->startEdit(1, frmSignProWebTxmBM::ColEntered);
        entries->close();
    });
    rounds->cmdAutoMultEventSign()->click();
    EXPECT_TRUE(modal);
    EXPECT_EQ(rounds->fgSC()->model().text(row, ColEntries), "1");

    closeAndExit(rounds);
}

TEST_F(ShellInMeetTest, MenuItem33OpensTheClashStatisticsOverTheHiddenMainWindow)
{
    // One athlete in the 100 m and the long jump of one group.
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
         "INSERT OR IGNORE INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (102, '男子', '100米', '径赛', '##.##', 1),"
         " (152, '男子', '跳远', '田赛', '#.##', 1)",
         "INSERT OR IGNORE INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1102, 1, 102, 1), (1152, 1, 152, 1)",
         "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel, csRS) VALUES (1, 1102, 1, 1), (1, 1152, 1, 1)",
         "INSERT OR IGNORE INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')",
         "INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1, 1001, '甲', '男')",
         "INSERT INTO tb_Sign (athID, gID, eventID) VALUES (1, 1, 1102), (1, 1, 1152)"});

    shell->dispatcher()->menuItemChosen(33);
    auto *clashes = qobject_cast<frmJXTJ *>(shell->dispatcher()->workForm());
    ASSERT_NE(clashes, nullptr) << (boxes.shown().isEmpty() ? std::string() : boxes.shown().last().prompt.toStdString());
    EXPECT_TRUE(clashes->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());

    // The pair's athletes open modally over it through the entries' list.
    const GridModel &g = clashes->fgJX()->model();
    ASSERT_EQ(g.text(1, ClashCol::Event), QString::fromUtf8("100米"));
    ASSERT_EQ(g.text(0, ClashCol::FirstEvent + 1), QString::fromUtf8("跳\r\n远"));
    ASSERT_TRUE(clashes->fgJX()->select(1, ClashCol::FirstEvent + 1));
    ASSERT_TRUE(clashes->cmdEventSign()->isVisible());
    ASSERT_TRUE(clashes->cmdEventSign()->isEnabled());
    QString caption;
    QStringList names;
    QTimer::singleShot(0, clashes, [&] {
        auto *list = qobject_cast<frmEventSign *>(QApplication::activeModalWidget());
        if (!list)
            return;
        caption = list->windowTitle();
        const GridModel &shown = list->fgES()->model();
        for (int r = shown.fixedRows(); r < shown.rows(); ++r)
            names << shown.text(r, EventSignCol::Name);
        list->close();
    });
    clashes->cmdEventSign()->click();
    EXPECT_EQ(caption, QString::fromUtf8("兼项表 甲组 男 100米＋跳远"));
    EXPECT_EQ(names, QStringList{QString::fromUtf8("甲")});

    closeAndExit(clashes);
}

TEST_F(ShellInMeetTest, MenuItem34OpensTheTimetableOverTheHiddenMainWindow)
{
    // A long jump of one round, no entries, and a meet day.
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
         "INSERT OR IGNORE INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (152, '男子', '跳远', '田赛', '#.##', 1)",
         "INSERT OR IGNORE INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1152, 1, 152, 1)",
         "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel) VALUES (1, 1152, 1)",
         "INSERT INTO tb_ER (gID, eventID, roundID, gN, isFZ, roundName) VALUES (1, 1152, 6, 1, 'N', '决赛')",
         "DELETE FROM tb_GC WHERE gcID > 0",
         "INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ) VALUES (1, '5月1日（星期六）上午', '2027-05-01', '上午', '2027年5月1日上午'),"
         " (2, '5月1日（星期六）下午', '2027-05-01', '下午', '2027年5月1日下午')"});

    shell->dispatcher()->menuItemChosen(34);
    auto *timetable = qobject_cast<frmRC *>(shell->dispatcher()->workForm());
    ASSERT_NE(timetable, nullptr) << (boxes.shown().isEmpty() ? std::string() : boxes.shown().last().prompt.toStdString());
    EXPECT_TRUE(timetable->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    ASSERT_EQ(timetable->unitGridCount(), 4);
    EXPECT_EQ(timetable->fgW(1)->model().text(1, RcEvent), QString::fromUtf8("跳远"));

    closeAndExit(timetable);
}

// Menu item 36 opens the card design over the hidden main window; closing it keeps the design
// in the meet.
TEST_F(ShellInMeetTest, MenuItem36OpensTheCardDesignOverTheHiddenMainWindow)
{
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)"});
    shell->dispatcher()->menuItemChosen(36);
    auto *cards = qobject_cast<frmAthCardOld *>(shell->dispatcher()->workForm());
    ASSERT_NE(cards, nullptr);
    EXPECT_TRUE(cards->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    EXPECT_EQ(cards->cpGroup()->Text(), QString::fromUtf8("甲组"));
    cards->udCardW()->setValue(88);

    cards->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->dispatcher()->workForm(), nullptr);
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    CardDesign stored;
    ASSERT_TRUE(loadCardDesign(ctx.TheMeetDb->data(), stored));
    EXPECT_EQ(stored.cardWidthMm, 88);
    exitProgram();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ShellInMeetTest, MenuItem62OpensResultEntryOnlyOnceEveryRoundIsScheduled)
{
    // A long jump final, not placed in a unit yet, on a meet day of two units.
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
         "INSERT OR IGNORE INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (152, '男子', '跳远', '田赛', '#.##', 1)",
         "INSERT OR IGNORE INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1152, 1, 152, 1)",
         "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel) VALUES (1, 1152, 1)",
         "INSERT INTO tb_ER (gID, eventID, roundID, gN, isFZ, roundName, gcID, timeID) VALUES (1, 1152, 6, 1, 'Y', '决赛', 0, 0)",
         "DELETE FROM tb_GC WHERE gcID > 0",
         "INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ) VALUES (1, '5月1日（星期六）上午', '2027-05-01', '上午', '2027年5月1日上午'),"
         " (2, '5月1日（星期六）下午', '2027-05-01', '下午', '2027年5月1日下午')"});

    // The dispatcher's check sends an unscheduled round to the timetable instead.
    shell->dispatcher()->menuItemChosen(62);
    QWidget *first = shell->dispatcher()->workForm();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qobject_cast<frmCJLR *>(first), nullptr);
    EXPECT_NE(qobject_cast<frmRC *>(first), nullptr);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    boxes.clear();

    run({"UPDATE tb_ER SET gcID = 1, timeID = 1 WHERE eventID = 1152"});
    boxes.answer(MsgNo);
    shell->dispatcher()->menuItemChosen(62);
    auto *entry = qobject_cast<frmCJLR *>(shell->dispatcher()->workForm());
    ASSERT_NE(entry, nullptr) << (boxes.shown().isEmpty() ? std::string() : boxes.shown().last().prompt.toStdString());
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    EXPECT_EQ(entry->cpRQ()->ListCount(), 3);
    // The indicator opens the data service, offered once at the opening and declined here.
    EXPECT_TRUE(entry->NetState()->isEnabled());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("是否马上启动〖服务器(接收、发送数据)〗服务！")));
    EXPECT_EQ(shell->dataServerWindow(), nullptr);
    EXPECT_FALSE(ctx.ServerOn);
    boxes.clear();

    closeAndExit(entry);
}

// Result entry gets the team-total hooks from the services: with a web code its "总分 微信发布"
// opens the publishing window, and closing that window enables result entry again.
TEST_F(ShellInMeetTest, MenuItem62WithAWebCodeOpensTheTeamTotalsWindowFromResultEntry)
{
    longJumpFinalInOneUnit();
    ctx.GameCode = QStringLiteral("ABCD");
    boxes.answer(MsgNo);
    shell->dispatcher()->menuItemChosen(62);
    auto *entry = qobject_cast<frmCJLR *>(shell->dispatcher()->workForm());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(shell->dataServerWindow(), nullptr);
    boxes.clear(); // the data service's offer, declined
    ASSERT_TRUE(entry->cmdZFUp()->isVisible());
    entry->cmdZFUp()->click();
    auto *page = qobject_cast<frmZFUp *>(entry->frmZFUp());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(entry->isEnabled());
    EXPECT_EQ(page->GgID, 1);
    page->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_FALSE(entry->bfrmZFUp);

    closeAndExit(entry);
}

// The data service through the shell, all on 127.0.0.1: started from result entry's offer, a
// paired terminal's results land in the meet and in result entry, the service outlives result
// entry, a new pairing code shuts the old terminal out, and closing it ends it.
TEST_F(ShellInMeetTest, ResultEntryStartsTheDataServiceWhoseTerminalsResultsReachTheMeet)
{
    for (const auto &[name, value] : {std::pair{"DatListenAddress", "127.0.0.1"}, std::pair{"DatListenPort", "0"},
                                      std::pair{"DatAnnounceTarget", "127.0.0.1"},
                                      std::pair{"DatAnnounceBindAddress", "127.0.0.1"},
                                      // no tick within the test: the announcement tests listen on loopback too
                                      std::pair{"DatAnnounceIntervalMs", "3600000"}})
        ASSERT_TRUE(settings->SaveAppSetting(QString::fromLatin1(name), QString::fromLatin1(value)));
    longJumpFinalInOneUnit();
    // The final not finished yet: a finished heat takes no results from a terminal.
    run({"INSERT INTO tb_SG (gID, eventID, roundID, sgID, state) VALUES (1, 1152, 6, 1, '')",
         "INSERT OR IGNORE INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')",
         "INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (11, 1001, '甲', '男')",
         "INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result, pos, mpos) VALUES (1, 1152, 6, 1, 1, 11, '', 0, 0)"});

    boxes.answer(MsgYes);
    shell->dispatcher()->menuItemChosen(62);
    auto *entry = qobject_cast<frmCJLR *>(shell->dispatcher()->workForm());
    ASSERT_NE(entry, nullptr);
    QPointer<frmServer> server = shell->dataServerWindow();
    ASSERT_NE(server, nullptr) << "the offer answered Yes starts the service";
    EXPECT_TRUE(server->isVisible());
    EXPECT_TRUE(ctx.ServerOn);
    EXPECT_TRUE(entry->NetState()->OnLine());
    EXPECT_EQ(server->http(), nullptr) << "no web code: no client";
    EXPECT_EQ(server->poll(), nullptr);
    server->cmdHide_Click();
    EXPECT_TRUE(server->announcement()->isRunning());

    const quint16 port = server->server()->serverPort();
    TestTerminal terminal(server->pairingCode());
    ASSERT_TRUE(terminal.connectTo(QHostAddress::LocalHost, port));
    const auto stored = terminal.request(QStringLiteral("UCJ"), QStringLiteral("1115206|1￥;1|1|6.50|1|650|"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->dat, TerminalCommands::ResultsStored);
    const auto rows = queryTexts(ctx.TheMeetDb->data(), QStringLiteral("SELECT result || '|' || pos FROM tb_Result WHERE athID = 11"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, QStringList{QStringLiteral("6.50|1")});

    // Result entry closed and opened again finds the service running and asks nothing.
    entry->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(server.isNull());
    EXPECT_TRUE(server->server()->isListening());
    boxes.clear();
    shell->dispatcher()->menuItemChosen(62);
    entry = qobject_cast<frmCJLR *>(shell->dispatcher()->workForm());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(entry->NetState()->OnLine());

    // A new code: the connection of the terminal paired with the old one ends at once, and the
    // old code is answered no more.
    server->cmdNewCode_Click();
    EXPECT_TRUE(terminal.waitClosed());
    EXPECT_EQ(server->server()->connectionCount(), 0);
    EXPECT_FALSE(terminal.connectTo(QHostAddress::LocalHost, port, 1000)) << "no challenge of the old code";
    QSignalSpy refused(server->server(), &DATServer::FrameRefused);
    terminal.send(QStringLiteral("AUT"), QString());
    EXPECT_TRUE(terminalWait([&refused] { return !refused.isEmpty(); }, 5000));
    EXPECT_EQ(terminal.answersWaiting(), 0);

    boxes.answer(MsgYes);
    EXPECT_TRUE(server->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(server.isNull());
    EXPECT_EQ(shell->dataServerWindow(), nullptr);
    EXPECT_FALSE(ctx.ServerOn);
    EXPECT_FALSE(entry->NetState()->isEnabled());
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port)) << "the port is free again";
    boxes.clear();

    closeAndExit(entry);
}

TEST_F(ShellInMeetTest, MenuItem55OpensTheQualifyingMarksOverTheHiddenMainWindow)
{
    // A long jump that opens with a qualification round.
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
         "INSERT OR IGNORE INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (152, '男子', '跳远', '田赛', '#.##', 1)",
         "INSERT OR IGNORE INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1152, 1, 152, 1)",
         "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel) VALUES (1, 1152, 1)",
         "INSERT INTO tb_ER (gID, eventID, roundID, gN, isFZ) VALUES (1, 1152, 0, 2, 'N')"});

    shell->dispatcher()->menuItemChosen(55);
    auto *marks = qobject_cast<frmQu *>(shell->dispatcher()->workForm());
    ASSERT_NE(marks, nullptr);
    EXPECT_TRUE(marks->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    ASSERT_EQ(marks->fgQ()->model().rows(), 2);
    EXPECT_EQ(marks->fgQ()->model().text(1, frmQu::ColEvent), QString::fromUtf8("跳远"));

    closeAndExit(marks);
}

// Menu item 45 opens the order-book window on the meet once its checks pass; it lists the meet's
// chapters, and closing it stores their order and brings the main window back.
TEST_F(ShellInMeetTest, MenuItem45OpensTheOrderBookOverTheHiddenMainWindow)
{
    ASSERT_TRUE(shell->workWindows().menuItemAvailable(45));
    shell->dispatcher()->menuItemChosen(45);
    auto *book = qobject_cast<frmoBook *>(shell->dispatcher()->workForm());
    ASSERT_NE(book, nullptr) << (boxes.shown().isEmpty() ? std::string() : boxes.shown().last().prompt.toStdString());
    EXPECT_TRUE(book->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    EXPECT_EQ(book->fgBK()->model().rows() - 1, book->chapters().size());
    EXPECT_FALSE(book->chapters().isEmpty());
    EXPECT_TRUE(QDir(ctx.AppPath + QStringLiteral("/秩序册")).exists());

    closeAndExit(book);
}

// Menu item 82 opens the sportsmanship and best-coach window on the meet; its ticks reach the
// meet, and closing it stores the chosen coaches and brings the main window back.
TEST_F(ShellInMeetTest, MenuItem82OpensTheSportsmanshipAwardsOverTheHiddenMainWindow)
{
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
         "INSERT INTO tb_Team (tID, gID, tName, coacher) VALUES (1901, 1, '风尚中学', '张三、李四')"});

    ASSERT_TRUE(shell->workWindows().menuItemAvailable(82));
    shell->dispatcher()->menuItemChosen(82);
    auto *awards = qobject_cast<frmFSJ *>(shell->dispatcher()->workForm());
    ASSERT_NE(awards, nullptr);
    EXPECT_TRUE(awards->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    GridModel &coaches = awards->fgCoach()->model();
    const int row = coaches.findRow(QString::fromUtf8("李四"), frmFSJ::CoachName);
    ASSERT_GT(row, 0);
    ASSERT_TRUE(awards->fgCoach()->startEdit(row, frmFSJ::CoachTick));

    awards->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->dispatcher()->workForm(), nullptr);
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    {
        QSqlQuery stored(ctx.TheMeetDb->data().database());
        ASSERT_TRUE(stored.exec(QStringLiteral("SELECT Coach || ':' || Pos FROM tb_ExCoach WHERE tID = 1901")));
        ASSERT_TRUE(stored.next());
        EXPECT_EQ(stored.value(0).toString(), QString::fromUtf8("李四:1"));
    }
    exitProgram();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ShellInMeetTest, MenuItem83OpensTheResultsBookOverTheHiddenMainWindow)
{
    ASSERT_TRUE(shell->workWindows().menuItemAvailable(83));
    shell->dispatcher()->menuItemChosen(83);
    auto *book = qobject_cast<frmBook *>(shell->dispatcher()->workForm());
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    ASSERT_GT(book->fgBK()->model().rows(), 2);
    book->fgBK()->select(2, frmBook::ColName);
    book->moveChapter(-1);

    book->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->dispatcher()->workForm(), nullptr);
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    {
        QSqlQuery stored(ctx.TheMeetDb->data().database());
        ASSERT_TRUE(stored.exec(QStringLiteral("SELECT chSel FROM tb_book WHERE bID = 2 AND chP = 1")));
        ASSERT_TRUE(stored.next());
        EXPECT_EQ(stored.value(0).toInt(), 1);
    }
    exitProgram();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Menu item 63 opens the statistics over the hidden main window; its pass, run from its load
// timer, lists the groups and fills the totals of the first; closing stores the base-score
// choice and brings the main window back.
TEST_F(ShellInMeetTest, MenuItem63OpensTheStatisticsOverTheHiddenMainWindow)
{
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
         "INSERT INTO tb_Team (tID, gID, tName, deScore) VALUES (1901, 1, '统计中学', 5)"});

    ASSERT_TRUE(shell->workWindows().menuItemAvailable(63));
    shell->dispatcher()->menuItemChosen(63);
    auto *info = qobject_cast<frmInfo *>(shell->dispatcher()->workForm());
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    EXPECT_TRUE(info->tmLoad()->isActive());
    EXPECT_EQ(info->tmLoad()->interval(), 300);
    // The timer's tick, without waiting for it.
    info->tmLoad_Timer();
    ASSERT_TRUE(info->engine().hasRun());
    EXPECT_EQ(info->cpZB()->Text(), QString::fromUtf8("甲组"));
    EXPECT_EQ(info->TabCode(), "ZF");
    EXPECT_TRUE(info->chkJCF()->isVisible());
    info->chkJCF()->click();

    info->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->dispatcher()->workForm(), nullptr);
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    {
        QSqlQuery stored(ctx.TheMeetDb->data().database());
        ASSERT_TRUE(stored.exec(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'JCF'")));
        ASSERT_TRUE(stored.next());
        EXPECT_EQ(stored.value(0).toString(), "0");
    }
    exitProgram();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ShellInMeetTest, MenuItem21OpensTheUnitsOverTheHiddenMainWindow)
{
    // A group with an event and one unit.
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
         "INSERT OR IGNORE INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (102, '男子', '100米', '径赛', '##.##', 1)",
         "INSERT OR IGNORE INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1102, 1, 102, 1)",
         "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel) VALUES (1, 1102, 1)",
         "INSERT OR IGNORE INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')"});

    shell->dispatcher()->menuItemChosen(21);
    auto *units = qobject_cast<frmTeam *>(shell->dispatcher()->workForm());
    ASSERT_NE(units, nullptr);
    EXPECT_TRUE(units->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    EXPECT_EQ(units->fgT()->model().findRow(QString::fromUtf8("一中"), frmTeam::ColShort), 1);
    // The markers come from the main window's picture store.
    EXPECT_FALSE(units->fgT()->model().picture(1, frmTeam::ColMarker).isNull());

    closeAndExit(units);
}

TEST_F(ShellInMeetTest, MenuItems35And61OpenTheHeatWindowOverTheHiddenMainWindow)
{
    // A 100 m of one group, its first round grouped (no offer to group automatically) and its
    // two entries counted; the athletes are numbered.
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
         "INSERT OR IGNORE INTO tb_evID (evID, sex, event, TF, RF, sel, NpG) VALUES (102, '男子', '100米', '径赛', '##.##', 1, 8)",
         "INSERT OR IGNORE INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1102, 1, 102, 1)",
         "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel, csRS) VALUES (1, 1102, 1, 2)",
         "INSERT OR IGNORE INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')",
         "INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1, 1001, '甲', '男'), (2, 1001, '乙', '男')",
         "INSERT INTO tb_Sign (athID, gID, eventID) VALUES (1, 1, 1102), (2, 1, 1102)",
         "INSERT INTO tb_ER (gID, eventID, roundID, gN, athN, isFZ, roundName) VALUES (1, 1102, 6, 1, 2, 'Y', '决赛')",
         "INSERT INTO tb_SG (gID, eventID, roundID, sgID, state) VALUES (1, 1102, 6, 1, '')"});

    for (const int code : {35, 61}) {
        SCOPED_TRACE(code);
        shell->dispatcher()->menuItemChosen(code);
        auto *heats = qobject_cast<frmFZ *>(shell->dispatcher()->workForm());
        ASSERT_NE(heats, nullptr) << (boxes.shown().isEmpty() ? std::string() : boxes.shown().last().prompt.toStdString());
        EXPECT_TRUE(heats->isVisible());
        EXPECT_FALSE(shell->mainWindow()->isVisible());
        ASSERT_EQ(heats->list().items.size(), 1);
        EXPECT_TRUE(heats->list().items.first().grouped);
        EXPECT_TRUE(heats->roundLoaded());
        if (code == 61)
            closeAndExit(heats);
        else {
            heats->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(shell->dispatcher()->workForm(), nullptr);
            EXPECT_TRUE(shell->mainWindow()->isVisible());
        }
    }
}

TEST_F(ShellInMeetTest, MenuItem31OpensTheBibNumbersAndClosingKeepsTheBibClothDigits)
{
    // One unit with an athlete not numbered yet.
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
         "INSERT OR IGNORE INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')",
         "INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1000000, 1001, '赵', '男')"});

    shell->dispatcher()->menuItemChosen(31);
    auto *bib = qobject_cast<frmHM *>(shell->dispatcher()->workForm());
    ASSERT_NE(bib, nullptr) << (boxes.shown().isEmpty() ? std::string() : boxes.shown().last().prompt.toStdString());
    EXPECT_TRUE(bib->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    EXPECT_EQ(bib->rows().size(), 1);

    bib->chkUnUseHM()->setChecked(false);
    bib->upUHM()->setValue(5);
    closeAndExit(bib);
    EXPECT_EQ(ctx.BibClothDigits, 5);
}

// Picture button 7 opens certificate printing on the meet; closing it stores the number of
// places it ticks and brings the main window back.
TEST_F(ShellInMeetTest, PictureButton7OpensCertificatePrintingWhichStoresItsPlacesWhenItCloses)
{
    ASSERT_TRUE(shell->workWindows().buttonAvailable(7));
    shell->dispatcher()->buttonChosen(7);
    auto *awards = qobject_cast<frmAward *>(shell->dispatcher()->workForm());
    ASSERT_NE(awards, nullptr);
    EXPECT_TRUE(awards->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    EXPECT_TRUE(awards->lbNoData()->isVisible()) << "no round is finished yet";
    EXPECT_FALSE(awards->cmdExport()->isEnabled());

    awards->udN()->setValue(5);
    awards->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->dispatcher()->workForm(), nullptr);
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    const auto stored = queryTexts(ctx.TheMeetDb->data(), QStringLiteral("SELECT val FROM tb_Award WHERE Name = 'McSJCh'"));
    ASSERT_EQ(stored.value_or(QStringList()).size(), 1);
    EXPECT_TRUE(stored->at(0).startsWith(QStringLiteral("5|"))) << stored->at(0).toStdString();
    exitProgram();
    for (const ShownBox &b : boxes.shown())
        ADD_FAILURE() << "unexpected box: " << b.title.toStdString() << " " << b.prompt.toStdString();
}

TEST_F(ShellInMeetTest, AboutOpensTheBlankWorkbooksWindowWhichStoresTheDeadlineWhenItCloses)
{
    shell->dispatcher()->buttonChosen(9);
    auto *about = qobject_cast<frmAbout *>(shell->dispatcher()->workForm());
    ASSERT_NE(about, nullptr);
    ASSERT_FALSE(about->cmdXlsCreat()->isHidden());
    about->cmdXlsCreat()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *books = qobject_cast<frmSignProExcel *>(shell->dispatcher()->workForm());
    ASSERT_NE(books, nullptr);
    EXPECT_TRUE(books->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());

    books->DateBM()->setDate(QDate(2025, 4, 9));
    books->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->dispatcher()->workForm(), nullptr);
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    const auto stored = queryTexts(ctx.TheMeetDb->data(), QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'DateBM'"));
    EXPECT_EQ(stored.value_or(QStringList()), QStringList{QStringLiteral("2025-4-9")});
    exitProgram();
    for (const ShownBox &b : boxes.shown())
        ADD_FAILURE() << "unexpected box: " << b.title.toStdString() << " " << b.prompt.toStdString();
}

// About's update button opens the updater on a file check. While a check or its downloads run,
// closing the window only hides it, and the exit of a finished meet offers no close-out.
TEST_F(ShellInMeetTest, AboutOpensTheUpdaterWhichOnlyHidesWhileItWorksAndTheExitOffersNoCloseOutMeanwhile)
{
    finishOneFinal();
    shell->dispatcher()->buttonChosen(9);
    auto *about = qobject_cast<frmAbout *>(shell->dispatcher()->workForm());
    ASSERT_NE(about, nullptr);
    ASSERT_FALSE(about->cmdLv()->isHidden());
    EXPECT_EQ(about->cmdLv()->text(), QStringLiteral("软件、文件 更新"));
    about->cmdLv()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmLV *window = shell->updaterWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->updater().LvCode(), 2);
    EXPECT_TRUE(window->updater().tmLV().isActive());

    // No service is set up here: the request cannot go, the error is shown and not retried,
    // and the check stays under way.
    boxes.answer(MsgOK);
    boxes.answer(MsgNo);
    window->updater().sendCheck();
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("是否重新升级更新？")));
    EXPECT_EQ(window->updater().LvCode(), 2);
    window->updater().setLvRunning(true);   // as while its queue downloads
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(shell->mainWindow()->isVisible());

    exitProgram();
    EXPECT_FALSE(boxes.anyContains(closeOutOfferText()));
}

TEST_F(ShellInMeetTest, AboutOpensTheWorkbookImportWhichStoresTheTeamEntryCounterWhenItCloses)
{
    shell->dispatcher()->buttonChosen(9);
    auto *about = qobject_cast<frmAbout *>(shell->dispatcher()->workForm());
    ASSERT_NE(about, nullptr);
    ASSERT_FALSE(about->cmdXlsLoad()->isHidden());
    about->cmdXlsLoad()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *import = qobject_cast<frmSignProExcelLoad *>(shell->dispatcher()->workForm());
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->isVisible());
    EXPECT_FALSE(shell->mainWindow()->isVisible());
    EXPECT_TRUE(QFileInfo(import->folder()).isDir());

    ctx.NextTmpAthID = -12;
    import->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->dispatcher()->workForm(), nullptr);
    EXPECT_TRUE(shell->mainWindow()->isVisible());
    const auto stored = queryTexts(ctx.TheMeetDb->data(), QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'TMaID' AND Name = 'TMaID'"));
    EXPECT_EQ(stored.value_or(QStringList()), QStringList{QStringLiteral("-12")});
    exitProgram();
    for (const ShownBox &b : boxes.shown())
        ADD_FAILURE() << "unexpected box: " << b.title.toStdString() << " " << b.prompt.toStdString();
}

TEST_F(ShellInMeetTest, TheUnitsEntryFormOpensOnTheCurrentUnitAndGivesTheListBack)
{
    run({"INSERT OR IGNORE INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
         "INSERT OR IGNORE INTO tb_evID (evID, sex, event, TF, RF, sel, mltperson) VALUES (102, '男子', '100米', '径赛', '##.##', 1, 0)",
         "INSERT OR IGNORE INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1102, 1, 102, 1)",
         "INSERT OR IGNORE INTO tb_Event (gID, eventID, sel) VALUES (1, 1102, 1)",
         "INSERT OR IGNORE INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一  中'), (1002, 1, '二  中')"});

    shell->dispatcher()->menuItemChosen(21);
    auto *units = qobject_cast<frmTeam *>(shell->dispatcher()->workForm());
    ASSERT_NE(units, nullptr);
    ASSERT_TRUE(units->fgT()->select(2, frmTeam::ColShort));
    const QPoint place = units->pos();
    units->cmdSignTable()->click();
    frmSignUp *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<frmSignUp *>(w); f && f->isVisible())
            form = f;
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(units->isVisible());
    EXPECT_EQ(form->cpG()->Text(), QString::fromUtf8("甲组"));
    EXPECT_EQ(form->cpT()->Text(), QString::fromUtf8("二  中"));

    // A unit added in the form.
    form->cpT()->setListIndex(form->cpT()->ListCount() - 1);
    form->txtNT()->setText(QString::fromUtf8("三中"));
    form->cmdNewTeam()->click();
    EXPECT_EQ(form->cpT()->Text(), QString::fromUtf8("三  中"));
    ctx.NextTmpAthID = -7;
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The list is back at its place, read again, on the same row; TMaID was written.
    EXPECT_TRUE(units->isVisible());
    EXPECT_EQ(units->pos(), place);
    EXPECT_EQ(units->fgT()->model().text(3, frmTeam::ColShort), QString::fromUtf8("三  中"));
    EXPECT_EQ(units->fgT()->row(), 2);
    auto rs = ctx.TheMeetDb->data().OpenRs(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'TMaID' AND Name = 'TMaID'"));
    ASSERT_TRUE(rs && !rs->Eof());
    EXPECT_EQ(rs->text(0), QStringLiteral("-7"));
    rs.reset();

    closeAndExit(units);
}
