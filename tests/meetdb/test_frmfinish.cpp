// The close-out window on the close-out meet: what each mode shows, the dates it offers and how
// they follow each other, the new-meet preparation from its button with the program's session
// around it, and what closing it changes.
#include "meetdb/ui/frmfinish.h"

#include "closeoutmaster.h"
#include "meetdb/archives.h"
#include "platform/ui/datefield.h"
#include "support/msgboxhook.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Opens a session on the close-out meet for each test and puts it into ctx, where the window finds
// it and may replace it. The tests drive the real window through its fields and buttons, then look
// at ctx, the recorded boxes and the master.
class FinishWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ctx.OnlineUser = QStringLiteral("member");
        ctx.TheMeetDb = master.session(ctx);
        ASSERT_TRUE(ctx.TheMeetDb->ABC(QString()));
    }
    void TearDown() override
    {
        // A test may have ended and released the session itself, so the pointer can be null here.
        if (ctx.TheMeetDb)
            ctx.TheMeetDb->ClassTerminate();
    }
    std::unique_ptr<frmFinish> window(const QString &mode)
    {
        // The window takes its mode from ctx and not from an argument, so this has to be set
        // before it is built.
        ctx.FinishMode = mode;
        FinishWindowHooks hooks;
        hooks.makeSession = makeSession ? makeSession : master.factory();
        // Records each call, so a test can check both that the hook was called and with what
        // value.
        hooks.openSubEventNames = [this](bool open) { subEventNames << open; };
        // A fixed day keeps the offered dates the same whenever the tests run.
        hooks.today = [] { return QDate(2025, 11, 20); };
        auto w = std::make_unique<frmFinish>(ctx, hooks);
        // The unique_ptr owns the window. If closing also deleted it, the tests could not look at
        // it afterwards and it would be deleted twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    QStringList dates(const frmFinish &w) const
    {
        return {w.dateS()->date().toString(Qt::ISODate), w.dateE()->date().toString(Qt::ISODate)};
    }
    // The master as the program's session last saved it, read through a session of its own.
    QStringList masterRows(const QString &sql)
    {
        return master.masterRows(sql);
    }

    // master has to stay declared before ctx, because members are initialised in this order and
    // ctx refers into it.
    CloseOutMaster master;
    AppContext &ctx = master.ctx;
    MeetSessionFactory makeSession;
    QList<bool> subEventNames;
    MsgBoxHook boxes;
};

} // namespace

TEST_F(FinishWindowTest, CloseOutModeDescribesTheNextMeetAYearOnAndAsksForTheShortName)
{
    // The records come from the results' marks, whatever the last rebuild left.
    ASSERT_TRUE(ctx.TheMeetDb->RunSql(QStringLiteral("DELETE FROM tb_recordTJ")));
    auto w = window(FinishModeCloseOut);
    EXPECT_EQ(shown(w->windowTitle()), shown(QStringLiteral("澄川田径运动会管理系统__赛后处理（网络备份基本设置，以备下届使用）")));
    EXPECT_EQ(shown(w->frOld()->title()), shown(QStringLiteral("本届运动会")));
    EXPECT_EQ(shown(w->frNew()->title()), shown(QStringLiteral("下届运动会")));
    EXPECT_TRUE(w->cmdNewGame()->isHidden());
    EXPECT_FALSE(w->cmdUp()->isHidden());
    EXPECT_FALSE(w->lbl(6)->isHidden());
    EXPECT_EQ(shown(w->txtOGameName()->text()), shown(CloseOutMaster::MeetName));
    EXPECT_TRUE(w->txtOGameName()->isReadOnly());
    // A year after the old meet's dates. The fixed today is 20 November 2025, so these days in May
    // cannot come from it.
    EXPECT_EQ(shown(dates(*w)), shown(QStringList({"2026-05-12", "2026-05-14"})));
    EXPECT_EQ(shown(w->venue()), shown(QStringLiteral("体育场")));
    // True although tb_recordTJ was emptied above, and this is why the short name is asked for.
    EXPECT_TRUE(w->recordsExist());
    EXPECT_EQ(w->vsFlx().rows(), 8);
    EXPECT_FALSE(w->txtGameNameJC()->isHidden());
    EXPECT_FALSE(w->lblJCNote()->isHidden());

    w->close();
    // Closing in this mode notes that the close-out was offered and keeps the mode, whereas the
    // new-meet mode clears it.
    EXPECT_TRUE(ctx.FinishOffered);
    EXPECT_EQ(ctx.FinishMode, FinishModeCloseOut);
}

TEST_F(FinishWindowTest, NewMeetModeOffersAMonthAheadAndHidesTheShortNameWithoutRecords)
{
    // Takes the record mark from every result, so the meet has no records and needs no short name
    // to credit them to.
    ASSERT_TRUE(ctx.TheMeetDb->RunSql(QStringLiteral("UPDATE tb_Result SET isJL = NULL")));
    auto w = window(FinishModeNewMeet);
    EXPECT_EQ(shown(w->windowTitle()), shown(QStringLiteral("澄川田径运动会管理系统__提取上届基本设置为本届用")));
    EXPECT_EQ(shown(w->frOld()->title()), shown(QStringLiteral("上届运动会")));
    EXPECT_EQ(shown(w->frNew()->title()), shown(QStringLiteral("本届运动会")));
    EXPECT_FALSE(w->cmdNewGame()->isHidden());
    EXPECT_TRUE(w->cmdUp()->isHidden());
    EXPECT_TRUE(w->lbl(7)->isHidden());
    // A month from the fixed 20 November 2025 gives 20 December, and the end is two days after the
    // start.
    EXPECT_EQ(shown(dates(*w)), shown(QStringList({"2025-12-20", "2025-12-22"})));
    EXPECT_FALSE(w->recordsExist());
    EXPECT_TRUE(w->txtGameNameJC()->isHidden());
    EXPECT_TRUE(w->lblGameNameJC()->isHidden());
}

TEST_F(FinishWindowTest, TheEndFollowsTheStartAndAnEndTooFarIsPulledBack)
{
    auto w = window(FinishModeNewMeet);
    // Moving the start takes the end along, two days later: 1 March gives 3 March. The start also
    // becomes the earliest end that can be picked, and no box appears.
    w->dateS()->setDate(QDate(2026, 3, 1));
    EXPECT_EQ(shown(dates(*w)), shown(QStringList({"2026-03-01", "2026-03-03"})));
    EXPECT_EQ(w->dateE()->leastDate(), QDate(2026, 3, 1));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // 12 March is eleven days after the start, which brings up the box. The end then goes to the
    // day after the start, 2 March, and not back to the 3 March it had.
    w->dateE()->setDate(QDate(2026, 3, 12));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(shown(boxes.shown().at(0).prompt), shown(QStringLiteral("可能无效的比赛时间！")));
    EXPECT_EQ(boxes.shown().at(0).style, MsgOkOnly);
    EXPECT_EQ(shown(dates(*w)), shown(QStringList({"2026-03-01", "2026-03-02"})));
}

// Follows a successful preparation from the button to the session the program continues with.
TEST_F(FinishWindowTest, ThePreparedMasterIsTheMeetTheProgramGoesOnWith)
{
    auto w = window(FinishModeNewMeet);
    // The short name belongs to the old meet and is required because its results hold records.
    w->txtGameNameJC()->setText(QStringLiteral("五届区运会"));
    w->txtGameName()->setText(QStringLiteral("第六届区中小学生田径运动会"));
    // The window has to be visible first, or the later check that it closed would pass without it.
    w->show();
    // click() runs the handler before it returns, so the results can be checked at once.
    w->cmdNewGame()->click();

    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(shown(ctx.FinishMode), shown(QString()));
    ASSERT_TRUE(ctx.TheMeetDb);
    EXPECT_TRUE(ctx.TheMeetDb->isOpen());
    EXPECT_EQ(shown(ctx.CurGameName), shown(QStringLiteral("第六届区中小学生田径运动会")));
    EXPECT_EQ(ctx.NextTmpAthID, -1);
    // Called once, with true, after success; a failed preparation does not call it.
    EXPECT_EQ(subEventNames, QList<bool>{true});
    // Taken from ctx after the click, because the session from SetUp has been replaced.
    DataAccess &da = ctx.TheMeetDb->data();
    // The old meet's five athletes are gone.
    EXPECT_EQ(queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_Ath")), 0);
    EXPECT_EQ(shown(queryTexts(da, QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'BackUp'")).value_or(QStringList())), shown(QStringList{"0"}));
    // The short name typed above is stored with the record as the meet where it was set.
    EXPECT_EQ(shown(queryTexts(da, QStringLiteral("SELECT cougam FROM tb_recordlist WHERE reID = 1 AND evID = 102")).value_or(QStringList())), shown(QStringList{QStringLiteral("五届区运会")}));
}

TEST_F(FinishWindowTest, RefusedChecksLeaveTheSessionAndTheMasterAlone)
{
    auto w = window(FinishModeNewMeet);
    w->txtGameName()->setText(QStringLiteral("第六届区中小学生田径运动会"));
    // Kept for comparing addresses: the same pointer afterwards means that the session was not
    // ended and reopened.
    MeetDb *before = ctx.TheMeetDb.get();
    w->cmdNewGame()->click();   // the short name is missing
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(shown(boxes.shown().at(0).prompt), shown(QStringLiteral("请输入 上届运动会 的简称！")));
    EXPECT_EQ(ctx.TheMeetDb.get(), before);

    w->txtGameNameJC()->setText(QStringLiteral("区运会"));
    // With the short name filled in, the next check is reached: the new name equals the old one.
    w->txtGameName()->setText(CloseOutMaster::MeetName);
    w->cmdNewGame()->click();
    // The list still holds the box from the first click, so the newest is read with last().
    EXPECT_TRUE(boxes.shown().last().prompt.startsWith(QStringLiteral("两届运动会名，不能相同！")));
    EXPECT_EQ(ctx.TheMeetDb.get(), before);
}

TEST_F(FinishWindowTest, AFailedPreparationReopensTheSessionOnTheUntouchedMeet)
{
    // Makes every update of tb_SG fail, so the preparation passes the checks on the fields and
    // breaks off while it is changing the data.
    ASSERT_TRUE(ctx.TheMeetDb->RunSql("CREATE TRIGGER refuse_heats BEFORE UPDATE ON tb_SG "
                                      "BEGIN SELECT RAISE(ABORT, 'heats are kept'); END"));
    auto w = window(FinishModeNewMeet);
    w->txtGameNameJC()->setText(QStringLiteral("区运会"));
    w->txtGameName()->setText(QStringLiteral("第六届区中小学生田径运动会"));
    w->show();
    w->cmdNewGame()->click();

    ASSERT_EQ(boxes.shown().size(), 1);
    // The database's own message reaches the user.
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("heats are kept")));
    // The window stays open with its fields, so the user can try again or close it.
    EXPECT_TRUE(w->isVisible());
    ASSERT_TRUE(ctx.TheMeetDb);
    EXPECT_TRUE(ctx.TheMeetDb->isOpen());
    // The session was opened anew from the master and did not pick up a working copy left by the
    // failed attempt.
    EXPECT_FALSE(ctx.TheMeetDb->resumedWorkCopy());
    EXPECT_EQ(shown(ctx.CurGameName), shown(CloseOutMaster::MeetName));
    EXPECT_EQ(queryNumber(ctx.TheMeetDb->data(), QStringLiteral("SELECT COUNT(*) FROM tb_Ath")), 5);
    // Read from the saved master and not from the open session, which shows that the file itself
    // still holds the old meet.
    EXPECT_EQ(shown(masterRows("SELECT vval FROM tb_sys WHERE Name = 'GameName'")), shown(QStringList{CloseOutMaster::MeetName}));
    EXPECT_TRUE(subEventNames.isEmpty());
}

TEST_F(FinishWindowTest, ClosingTheNewMeetModeWithoutTheButtonChangesNothing)
{
    // The whole file is compared, so any write to the master would be noticed, whatever table it
    // touched.
    const QByteArray before = master.masterBytes();
    MeetDb *session = ctx.TheMeetDb.get();
    auto w = window(FinishModeNewMeet);
    // A typed name has no effect until the button is pressed.
    w->txtGameName()->setText(QStringLiteral("第六届区中小学生田径运动会"));
    w->show();
    w->close();
    EXPECT_EQ(shown(ctx.FinishMode), shown(QString()));
    // FinishOffered belongs to the close-out mode; closing this one leaves it unset.
    EXPECT_FALSE(ctx.FinishOffered);
    EXPECT_EQ(ctx.TheMeetDb.get(), session);
    EXPECT_EQ(master.masterBytes(), before);
    EXPECT_EQ(queryNumber(ctx.TheMeetDb->data(), QStringLiteral("SELECT COUNT(*) FROM tb_Ath")), 5);
}

// ---- The new meet's archive folder -------------------------------------------------------------

namespace {

const QString kNextMeet = QStringLiteral("第六届区中小学生田径运动会");

// n archives a day apart of a meet, the oldest on 1 January 2024, each holding its meet's name.
void archiveMeet(const AppContext &ctx, const QString &meet, int n)
{
    // The ASSERT macros return from the function they are in, so this helper has to return void.
    const QString folder = gameArchiveFolder(ctx.AppPath, meet);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < n; ++i) {
        // One archive for each day at 08:00, so no two labels are the same. With n = 32 they run
        // from 1 January to 1 February 2024.
        QFile file(folder + "/" + archiveLabel(QDateTime(QDate(2024, 1, 1).addDays(i), QTime(8, 0))) + ArchiveExtension);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(meet.toUtf8()) > 0);
    }
}

// Every archive under GamesBackUp as "folder:name:content".
QStringList allArchives(const AppContext &ctx)
{
    QStringList found;
    const QDir root(ctx.AppPath + "/" + GamesBackUpName);
    // Folders are taken in name order, so that two lists from different moments can be compared
    // directly.
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString &name : listArchives(root.filePath(folder))) {
            QFile file(root.filePath(folder) + "/" + name);
            // The content is the name of the meet, so an archive that was overwritten or landed in
            // another meet's folder shows in the list.
            found << folder + ":" + name + ":" + (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
        }
    return found;
}

} // namespace

// A new meet never takes the name of a meet whose archives are in the program folder: the login
// would offer that meet's archives as the new meet's history, and the exits' pruning would
// delete them once the folder holds 32. Refused before the session ends; every archive stays,
// and the meet prepared under a free name archives into a folder of its own.
TEST_F(FinishWindowTest, ANewMeetNeverTakesAnotherMeetsArchives)
{
    // Both folders are filled to the limit, so one more archive in either would make the pruning
    // delete an old one.
    archiveMeet(ctx, CloseOutMaster::MeetName, ArchiveLimit);
    archiveMeet(ctx, kNextMeet, ArchiveLimit);
    const QStringList before = allArchives(ctx);
    // This local hides the fixture's member of the same name, which is why this->master is used
    // from here on.
    const QByteArray master = this->master.masterBytes();
    MeetDb *session = ctx.TheMeetDb.get();
    auto w = window(FinishModeNewMeet);
    w->txtGameNameJC()->setText(QStringLiteral("区运会"));
    w->show();

    w->txtGameName()->setText(kNextMeet);
    // The meet is not open and is known only by its archive folder, which is enough to refuse its
    // name.
    w->cmdNewGame()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(shown(boxes.shown().at(0).prompt),
              shown(QStringLiteral("已有同名运动会“第六届区中小学生田径运动会”的存档！\r\n\r\n请重新设置 本届运动会 名。")));
    EXPECT_EQ(boxes.shown().at(0).style, MsgInformation);
    // A name that gives the same folder by a dot at its end is refused as a name.
    w->txtGameName()->setText(kNextMeet + ".");
    w->cmdNewGame()->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown().at(1).prompt.contains(QStringLiteral("不能以“.”开头或结尾，也不能含“..”")));
    // Neither refusal ended the session, wrote to the master or touched an archive.
    EXPECT_EQ(ctx.TheMeetDb.get(), session);
    EXPECT_EQ(this->master.masterBytes(), master);
    EXPECT_EQ(shown(allArchives(ctx)), shown(before));
    EXPECT_TRUE(w->isVisible());

    // A free name: the next exits archive the new meet beside the others, never among them.
    w->txtGameName()->setText(QStringLiteral("第七届区中小学生田径运动会"));
    w->cmdNewGame()->click();
    // Still the two boxes from before, so the free name went through without a message.
    ASSERT_EQ(boxes.shown().size(), 2);
    ASSERT_EQ(shown(ctx.CurGameName), shown(QStringLiteral("第七届区中小学生田径运动会")));
    // The session has to be ended before the archive is made, as at a program exit.
    ctx.TheMeetDb->ClassTerminate();
    ctx.TheMeetDb.reset();
    // Two exits without a change between them: both calls return a name, yet the folder holds one
    // archive afterwards.
    for (int exit = 0; exit < 2; ++exit)
        ASSERT_FALSE(BackUpGameDB(ctx, ctx.CurGameName).isEmpty());
    QStringList after = allArchives(ctx);
    // removeIf() returns how many it took out, which counts the new meet's archives. What is left
    // in the list has to equal the list from before.
    const qsizetype own = after.removeIf([](const QString &a) { return a.startsWith(QStringLiteral("第七届区中小学生田径运动会:")); });
    EXPECT_EQ(own, 1);
    EXPECT_EQ(shown(after), shown(before));
}

// An archive folder of the new name that is a link to a folder outside is refused: nothing is
// ever written there.
TEST_F(FinishWindowTest, ANewMeetWhoseArchiveFolderIsALinkIsRefused)
{
    QTemporaryDir outside;
    // The link stands exactly where the new meet's archives would go, so accepting the name would
    // send later archives to the outside folder.
    ASSERT_TRUE(QFile::link(outside.path(), gameArchiveFolder(ctx.AppPath, kNextMeet)));
    const QByteArray master = this->master.masterBytes();
    auto w = window(FinishModeNewMeet);
    w->txtGameNameJC()->setText(QStringLiteral("区运会"));
    w->txtGameName()->setText(kNextMeet);
    w->show();
    w->cmdNewGame()->click();
    // The refusal comes from the checks before the preparation, so there is one box and the master
    // keeps its bytes.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(shown(boxes.shown().at(0).prompt),
              shown(QStringLiteral("运动会“第六届区中小学生田径运动会”的存档文件夹是符号链接！\r\n\r\n请重新设置 本届运动会 名。")));
    EXPECT_EQ(this->master.masterBytes(), master);
    // Hidden entries are included in the filter, so a hidden file written through the link would
    // be noticed too.
    EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}
