/*
 * Takes a chosen meet through EnterMeet: open the session, upgrade the schema, ask about a new
 * meet if the first day is long past, then show the main window or end the program. The first
 * tests use FakeHost, which plays back prepared results and logs the calls, over a database that
 * holds only tb_sys. The on-screen tests use MeetEntryWindows with a meet file in a temporary
 * folder and click the question window through a timer. The last tests call upgradeMeetSchema
 * directly, on a current meet and on an old one.
 */
#include "core/aes.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "app/entermeet.h"
#include "meetdb/meetdb.h"
#include "core/sealed.h"
#include "app/ui/frmstart.h"
#include "meetdb/upgradesteps.h"
#include "support/fixturemeet.h"
#include "support/layoutdb.h"
#include "support/meetdbtestfiles.h"
#include "support/memorydb.h"
#include "platform/settingsstore.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Records what the entry asks of the session and the windows, in order.
class FakeHost : public MeetEntryHost {
public:
    // Keeps a reference only, so the DataAccess must outlive the host.
    explicit FakeHost(DataAccess &da) : m_da(da) {}

    bool openSession() override
    {
        calls << "open";
        // onOpen is optional, and calling an empty std::function would throw.
        if (onOpen)
            onOpen();
        return openOk;
    }
    DataAccess &meetData() override { return m_da; }
    SchemaUpgradeResult upgradeSchema(DataAccess &) override { calls << "upgrade"; return upgrade; }
    QString askNewOrOld() override { calls << "ask"; return answer; }
    void prepareNewMeet() override { calls << "newMeet"; }
    void showMainForm() override
    {
        calls << "main";
        // Copies the name at this moment, because a later look at the context could not tell what
        // the main window found when it was shown. Both pointers stay null in tests that don't
        // need the name.
        if (nameAtMain)
            *nameAtMain = meetName ? *meetName : QString();
    }
    void setBusy(bool busy) override { calls << (busy ? "busy" : "idle"); }
    void hideLoginWindow() override { calls << "hideLogin"; }
    void endProgram() override { calls << "end"; }

    QStringList calls;
    // What opening the session does besides (it reads the meet's settings again).
    std::function<void()> onOpen;
    // The meet's name as the main window finds it.
    const QString *meetName = nullptr;
    QString *nameAtMain = nullptr;
    bool openOk = true;
    // Handed out unchanged by upgradeSchema; tests fill in the damage flag or the meet values
    // before they call EnterMeet.
    SchemaUpgradeResult upgrade;
    QString answer = OldMeetAnswer;

private:
    DataAccess &m_da;
};

class EnterMeetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The entry needs no other table here, because the upgrade, which would work on the rest,
        // is answered by FakeHost.
        mem.exec({"CREATE TABLE tb_sys (Type TEXT, Name TEXT, vval TEXT)"});
        da.setDatabase(mem.db());
    }
    void setStartDate(const QString &dateS)
    {
        QSqlQuery q(mem.db());
        q.prepare(QStringLiteral("INSERT INTO tb_sys VALUES ('日期', 'dateS', ?)"));
        q.addBindValue(dateS);
        ASSERT_TRUE(q.exec());
    }

    TempAppFolder folder;
    AppContext ctx = folder.context();
    MemoryDb mem;
    DataAccess da;
    // Initialised with da, so it has to be declared after it: members are constructed in the order
    // of their declaration.
    FakeHost host{da};
    MsgBoxHook boxes;
};

struct DayCase {
    const char *meet;
    // 1 and 0 both stand for meets that can be asked about, 0 being an archived one; with -1 the
    // question is not put however old the date is.
    int itemData;
    const char *dateS;   // nullptr: no dateS row
    QDate today;
    bool asks;
};

// The limit is strict: from 2024-05-01, 31 May is 30 days on and stays silent, while 1 June is 31
// days on and asks. A date that can't be read counts as 2008-01-01, so its limit lies between 31
// January and 1 February 2008. Sample meets are exempt by name, which needs both the leading
// character and the full-width brackets, as the last but one and the two rows before it show.
const DayCase kDayCases[] = {
    {"第五届运动会", 1, "2024-05-01", QDate(2024, 5, 31), false},   // 30 days back
    {"第五届运动会", 1, "2024-05-01", QDate(2024, 6, 1), true},     // 31 days back
    {"第五届运动会", 0, "2024-05-01", QDate(2024, 6, 1), true},     // an archived meet's data
    {"第五届运动会", 1, "2024-05-01 08:30", QDate(2024, 6, 1), true},
    {"第五届运动会", 1, "2024-07-01", QDate(2024, 6, 1), false},    // still to come
    {"第五届运动会", 1, "明年五月", QDate(2008, 1, 31), false},     // no date counts as 2008-01-01
    {"第五届运动会", 1, "明年五月", QDate(2008, 2, 1), true},
    {"第五届运动会", 1, nullptr, QDate(2024, 6, 1), true},          // no row: no date either
    {"某某市中学生运动会（示例）", 1, "2001-05-01", QDate(2024, 6, 1), false},
    {"某区运动会（示例）", 1, nullptr, QDate(2024, 6, 1), false},
    {"某某市中学生运动会(示例)", 1, "2001-05-01", QDate(2024, 6, 1), true}, // ASCII brackets
    {"市中学生运动会（示例）", 1, "2001-05-01", QDate(2024, 6, 1), true},   // not "某…"
    {"第五届运动会", -1, "2001-05-01", QDate(2024, 6, 1), false},   // not a meet of the folder
};

} // namespace

TEST_F(EnterMeetTest, AsksForANewMeetOnlyMoreThanThirtyDaysAfterTheFirstDay)
{
    for (const DayCase &c : kDayCases) {
        SCOPED_TRACE(std::string(c.meet) + " " + (c.dateS ? c.dateS : "-") + " " +
                     c.today.toString(Qt::ISODate).toStdString());
        // Empties the whole table, since entering a meet can store rows of its own besides the
        // start date of the previous case.
        mem.exec({"DELETE FROM tb_sys"});
        if (c.dateS)
            setStartDate(QString::fromUtf8(c.dateS));
        host.calls.clear();
        EXPECT_EQ(EnterMeet(ctx, {QString::fromUtf8(c.meet), c.itemData}, c.today, host), MeetEntry::Entered);
        EXPECT_EQ(host.calls.contains("ask"), c.asks);
        EXPECT_EQ(host.calls.last(), "main");
        EXPECT_EQ(ctx.CurGameName, QString::fromUtf8(c.meet));
    }
}

// The login checked the name the meet goes on under; the session that opens it reads its
// settings again and may find another (the file changed in between, or a reader took another
// row). The meet goes on under the checked name, and its key comes from that name's folder.
TEST_F(EnterMeetTest, TheMeetGoesOnUnderTheCheckedNameNotTheOneTheSessionReadAgain)
{
    setStartDate(QStringLiteral("2024-05-01"));
    const QString checked = QStringLiteral("第五届运动会");
    const QString other = QStringLiteral("../../外/x");
    // Overwrites the name in the middle of the entry, as a session that reads the settings again
    // could. The name contains "../", so using it for a folder would lead outside the backup
    // folder.
    host.onOpen = [this, other] { ctx.CurGameName = other; };
    QString atMain;
    // Points at the context's own name, so FakeHost copies whatever it holds when the main window
    // is shown.
    host.meetName = &ctx.CurGameName;
    host.nameAtMain = &atMain;
    ASSERT_EQ(EnterMeet(ctx, {checked, 1}, QDate(2024, 5, 2), host), MeetEntry::Entered);
    EXPECT_EQ(atMain, checked);
    EXPECT_EQ(ctx.CurGameName, checked);
    // The meet drew a key of its own; nothing was made for the other name.
    EXPECT_EQ(mem.rows(QStringLiteral("SELECT count(*) FROM tb_sys WHERE Name = 'MeetKey'")), QStringList{QStringLiteral("1")});
    // No backup folder may have been created while looking for the key, for either name.
    EXPECT_EQ(QDir(ctx.AppPath + QStringLiteral("/GamesBackUp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// The question is asked between idle and busy, so the windows are usable while it waits for an
// answer. The two runs differ only in "newMeet", which must come before busy is set again and
// before the main window.
TEST_F(EnterMeetTest, ANewMeetIsPreparedBeforeTheMainWindowOnlyWhenChosen)
{
    setStartDate(QStringLiteral("2024-01-01"));
    host.answer = NewMeetAnswer;
    EnterMeet(ctx, {QStringLiteral("第五届运动会"), 1}, QDate(2024, 6, 1), host);
    EXPECT_EQ(host.calls, QStringList({"open", "upgrade", "idle", "ask", "newMeet", "busy", "main"}));

    host.calls.clear();
    host.answer = OldMeetAnswer;
    EnterMeet(ctx, {QStringLiteral("第五届运动会"), 1}, QDate(2024, 6, 1), host);
    EXPECT_EQ(host.calls, QStringList({"open", "upgrade", "idle", "ask", "busy", "main"}));
}

// Starts from 0 for both values, so 4 and -12 can only come from the upgrade's result. The sample
// meet's name keeps the question out of the way.
TEST_F(EnterMeetTest, TakesTheUpgradesMeetValues)
{
    ctx.BibClothDigits = 0;
    ctx.NextTmpAthID = 0;
    host.upgrade.BibClothDigits = 4;
    host.upgrade.NextTmpAthID = -12;
    EnterMeet(ctx, {QStringLiteral("某区运动会（示例）"), 1}, QDate(2024, 6, 1), host);
    EXPECT_EQ(ctx.BibClothDigits, 4);
    EXPECT_EQ(ctx.NextTmpAthID, -12);
}

TEST_F(EnterMeetTest, ADamagedMeetEndsTheProgramAndDropsTheWorkingCopies)
{
    const QString workCopy = folder.file(QStringLiteral("Temp/abc.swf"));
    const QString other = folder.file(QStringLiteral("Temp/keep.txt"));
    // Damage shows up in two ways, as a flag from the upgrade or as settings that can't be read.
    // The second case drops tb_sys for good, so it has to stay last.
    struct Case {
        const char *what;
        bool upgradeDamaged;
        bool settingsReadable;
    } cases[] = {{"upgrade found the damage", true, true}, {"start date unreadable", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The files are written again for each case, because the entry of the case before has
        // deleted the working copy. Each QFile closes at the end of its scope, before EnterMeet
        // tries to remove the file.
        for (const QString &path : {workCopy, other}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write("x"), 1);
        }
        host.calls.clear();
        boxes.clear();
        host.upgrade.damagedDb = c.upgradeDamaged;
        if (!c.settingsReadable)
            mem.exec({"DROP TABLE tb_sys"});
        EXPECT_EQ(EnterMeet(ctx, {QStringLiteral("第五届运动会"), 1}, QDate(2024, 6, 1), host),
                  MeetEntry::ProgramEnded);
        // Only the last two calls are compared, since the two cases may get there by different
        // steps. The login window is hidden before the program ends.
        EXPECT_EQ(host.calls.mid(host.calls.size() - 2), QStringList({"hideLogin", "end"}));
        EXPECT_FALSE(host.calls.contains("main"));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().title, QStringLiteral("软件无法正常运行！"));
        EXPECT_EQ(boxes.shown().first().style, 16);
        EXPECT_TRUE(boxes.anyContains(QStringLiteral("上次运行软件，在未退出软件就关闭电脑、或拔出U盘")));
        // Of the two files in Temp only the .swf working copy is dropped; the text file beside it
        // must survive.
        EXPECT_FALSE(QFile::exists(workCopy));
        EXPECT_TRUE(QFile::exists(other));
    }
}

// Here the entry stops after the first call: no upgrade, no damage message and no hiding of the
// login window.
TEST_F(EnterMeetTest, ASessionThatCannotOpenEndsTheProgramAtOnce)
{
    host.openOk = false;
    EXPECT_EQ(EnterMeet(ctx, {QStringLiteral("第五届运动会"), 1}, QDate(2024, 6, 1), host), MeetEntry::ProgramEnded);
    EXPECT_EQ(host.calls, QStringList({"open", "end"}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// ---- Entering a meet of a program folder with the program's own session and windows ----

namespace {

// Sets up a program folder with a meet file, settings and a login window, and passes them to the
// real MeetEntryWindows. Only the close-out window, the main window and the end of the program are
// replaced, by hooks that add to calls. A test calls makeMeet first, then answerQuestionWith, and
// EnterMeet last.
class EnterMeetOnScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        ctx = app.context();
        settings = std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(settings->SaveAppSetting(QStringLiteral("RegConn"),
                                             SealStr(QStringLiteral("<zevinfo>") + ctx.MasterDbFile)));
    }
    // A master at the current schema level whose first day is the given one.
    void makeMeet(const QString &name, const QString &dateS)
    {
        using namespace meetdbtest;
        createMeetFile(ctx.MasterDbFile, QStringLiteral("Pass1234"), name);
        withDatabase(ctx.MasterDbFile, [&](const QSqlDatabase &db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('LUDB', 'Ver', ?), ('日期', 'dateS', ?)"));
            // Stamps the meet with the last upgrade step, so the entry finds no step left to carry
            // out and the test is about the windows alone.
            q.addBindValue(upgradeSteps().last().stampText);
            q.addBindValue(dateS);
            if (!q.exec())
                ADD_FAILURE() << q.lastError().text().toStdString();
        });
        // Appended after the database work is finished and with the same password and name the
        // file was created with. The MeetDb below is made last, when the file is complete.
        ASSERT_TRUE(AppendDbTrailer(aES(), ctx.MasterDbFile, QStringLiteral("Pass1234"), QStringLiteral("key"), name,
                                    QString()));
        ctx.TheMeetDb = std::make_shared<MeetDb>(ctx, *settings, values);
    }
    MeetEntryWindows::Hooks hooks()
    {
        MeetEntryWindows::Hooks h;
        // Looks at the login window at the moment of the call, because it is shown again before
        // EnterMeet returns and a later check would miss that it had been hidden.
        h.prepareNewMeet = [this] { calls << (login.isVisible() ? "newMeet, login shown" : "newMeet"); };
        h.showMainForm = [this] { calls << "main"; };
        h.endProgram = [this] { calls << "end"; };
        return h;
    }
    // Answers the question window with a click on one of its choices.
    static void answerQuestionWith(int option)
    {
        // Has to be called before EnterMeet, which blocks in the question window. The timer then
        // fires inside that window's event loop, where the question is the active modal widget.
        // Option 1 chooses a new meet and option 0 keeps the old one.
        QTimer::singleShot(0, [option] {
            auto *question = qobject_cast<frmStart *>(QApplication::activeModalWidget());
            ASSERT_NE(question, nullptr);
            question->opt(option)->click();
            question->cmdSub()->click();
        });
    }

    TempAppFolder app;
    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsStore> settings;
    AppContext ctx;
    MeetValues values;
    QWidget login;
    QStringList calls;
    MsgBoxHook boxes;
};

} // namespace

// The first day is 61 days back, so the question comes up and the timer answers it. The entry
// "newMeet" without the addition shows that the login window was hidden during the preparation,
// and it is visible again at the end.
TEST_F(EnterMeetOnScreenTest, AnOldMeetAsksAndPreparesANewOneWithTheLoginWindowHidden)
{
    makeMeet(QStringLiteral("第五届运动会"), QStringLiteral("2024-04-01"));
    login.show();
    MeetEntryWindows windows(ctx, &login, nullptr, hooks());
    answerQuestionWith(1);
    EXPECT_EQ(EnterMeet(ctx, {QStringLiteral("第五届运动会"), 1}, QDate(2024, 6, 1), windows), MeetEntry::Entered);
    EXPECT_EQ(calls, QStringList({"newMeet", "main"}));
    EXPECT_TRUE(login.isVisible());
    EXPECT_TRUE(ctx.TheMeetDb->isOpen());
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Ends the session explicitly while the folder and the settings it was made with still exist.
    ctx.TheMeetDb->ClassTerminate();
}

TEST_F(EnterMeetOnScreenTest, KeepingTheOldMeetGoesStraightToTheMainWindow)
{
    makeMeet(QStringLiteral("第五届运动会"), QStringLiteral("2024-04-01"));
    MeetEntryWindows windows(ctx, &login, nullptr, hooks());
    answerQuestionWith(0);
    EXPECT_EQ(EnterMeet(ctx, {QStringLiteral("第五届运动会"), 1}, QDate(2024, 6, 1), windows), MeetEntry::Entered);
    EXPECT_EQ(calls, QStringList({"main"}));
    ctx.TheMeetDb->ClassTerminate();
}

TEST_F(EnterMeetOnScreenTest, WithoutTheCloseOutWindowANewMeetIsRefusedInABox)
{
    makeMeet(QStringLiteral("第五届运动会"), QStringLiteral("2024-04-01"));
    MeetEntryWindows::Hooks h = hooks();
    // An empty hook means that there is no window to prepare a new meet with. The choice is then
    // answered with a box and the entry still goes on to the main window with the old meet.
    h.prepareNewMeet = nullptr;
    MeetEntryWindows windows(ctx, &login, nullptr, h);
    answerQuestionWith(1);
    EnterMeet(ctx, {QStringLiteral("第五届运动会"), 1}, QDate(2024, 6, 1), windows);
    EXPECT_EQ(calls, QStringList({"main"}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().title, QStringLiteral("提示"));
    ctx.TheMeetDb->ClassTerminate();
}

namespace {

// The real schema upgrade of the entry, on a meet whose steps are all done: only the repairs of
// every open run, the purge of orphaned sub-event rounds among them.
TEST(EnterMeetSubEventsTest, EnteringAMeetPurgesRoundsOfSubEventsThatAreGone)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    // A stamp later than any real step makes the upgrade treat them all as done, leaving only the
    // repairs that run every time.
    meet.exec({"INSERT INTO tb_sys (Type, Name, vval) VALUES ('LUDB', 'Ver', '99991231')"});
    meet.addGroup(2, QStringLiteral("甲组"));
    meet.addCatalogueEvent(410, QStringLiteral("男"), QStringLiteral("七项全能"), QStringLiteral("全能"));
    meet.addCatalogueEvent(101, QStringLiteral("男"), QStringLiteral("100米"));
    meet.addCatalogueEvent(102, QStringLiteral("男"), QStringLiteral("200米"));
    meet.addSubEvent(410, 101);
    meet.addGroupEvent(2, 1410);
    meet.addGroupEvent(2, 1101, false);
    meet.addGroupEvent(2, 1102, false);
    // Both rounds carry roundID 10 and differ only in their event. 101 is linked to the combined
    // event 410, so its round stays; 102 has no such link, so its round is purged and one row
    // remains.
    meet.addRound(2, 1101, 10);
    meet.addRound(2, 1102, 10);  // 200米 is no sub-event of 410
    MsgBoxHook boxes;
    AppContext ctx;
    EXPECT_FALSE(upgradeMeetSchema(meet.da(), ctx).damagedDb);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, roundID FROM tb_ER")), QStringList{"1101|10"});
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// An old meet entered through the real upgrade: the step that moves the combined events
// renumbers their sub-events with the catalogue's own routine.
TEST(EnterMeetSubEventsTest, EnteringAnOldMeetRenumbersItsSubEventsThroughTheCatalogue)
{
    LayoutDb meet(90901);
    // The stamp is that of the old layout, so the later steps really run. The combined event still
    // has its old number 190, and its sub-event has values (position 5, round name A) that the
    // renumbering must replace.
    meet.exec({"INSERT INTO tb_sys (Type, Name, vval) VALUES ('LUDB', 'Ver', '090901')",
               "INSERT INTO tb_evID (evID, sex, event, TF, sel) VALUES (101, '男子', '100米', '径赛', 1),"
               " (190, '男子', '十项全能', '全能', 1)",
               "INSERT INTO tb_comsubevent (evID, subevID, pos, roundname, SSevID) VALUES (190, 101, 5, 'A', 101)"});
    MsgBoxHook boxes;
    AppContext ctx;
    EXPECT_FALSE(upgradeMeetSchema(meet.da, ctx).damagedDb);
    // Event 190 has become 410, the single sub-event moves from position 5 to 1, its round name
    // turns into 1/1, and ERname is put together from the names of the combined event and the
    // sub-event.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT evID, subevID, pos, roundname, ERname FROM tb_comsubevent")),
              QStringList{"410|101|1|1/1|十项全能_100米"});
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
