/*
 * Runs EnterMeet against a fake session and window host and compares the host's call log with the
 * expected order. The meet's start date is a tb_sys row in an in-memory database, which the host
 * hands out through meetData(). Today's date is passed in, so no case depends on the clock. A test
 * gets a fresh fixture, but a loop inside a test reuses it and has to reset the call log, the rows
 * and the recorded boxes itself.
 */
#include "core/dataaccess.h"
#include "core/entermeet.h"
#include "memorydb.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Records what the entry asks of the session and the windows, in order.
class FakeHost : public MeetEntryHost {
public:
    explicit FakeHost(DataAccess &da) : m_da(da) {}

    bool openSession() override { calls << "open"; return openOk; }
    // Leaves no word in calls, so the expected lists say nothing about when the data is read.
    DataAccess &meetData() override { return m_da; }
    SchemaUpgradeResult upgradeSchema(DataAccess &) override { calls << "upgrade"; return upgrade; }
    QString askNewOrOld() override { calls << "ask"; return answer; }
    void prepareNewMeet() override { calls << "newMeet"; }
    void showMainForm() override { calls << "main"; }
    void setBusy(bool busy) override { calls << (busy ? "busy" : "idle"); }
    void hideLoginWindow() override { calls << "hideLogin"; }
    void endProgram() override { calls << "end"; }

    QStringList calls;
    // With the defaults the session opens and a question is answered with the old meet, so a test
    // sets just what should differ.
    bool openOk = true;
    SchemaUpgradeResult upgrade;
    QString answer = OldMeetAnswer;

private:
    DataAccess &m_da;
};

class EnterMeetTest : public testing::Test {
protected:
    void SetUp() override
    {
        mem.exec({"CREATE TABLE tb_sys (Type TEXT, Name TEXT, vval TEXT)"});
        da.setDatabase(mem.db());
    }
    // Adds a row and replaces none, so a caller that loops must empty tb_sys first. A failed
    // ASSERT leaves just this helper, and the calling test runs on.
    void setStartDate(const QString &dateS)
    {
        QSqlQuery q(mem.db());
        q.prepare(QStringLiteral("INSERT INTO tb_sys VALUES ('日期', 'dateS', ?)"));
        q.addBindValue(dateS);
        ASSERT_TRUE(q.exec());
    }

    // Members are built from top to bottom: ctx is made from folder and host keeps a reference to
    // da, so both must stay below what they use.
    TempAppFolder folder;
    AppContext ctx = folder.context();
    MemoryDb mem;
    DataAccess da;
    FakeHost host{da};
    MsgBoxHook boxes;
};

struct DayCase {
    const char *meet;
    int itemData;
    const char *dateS;   // nullptr: no dateS row
    QDate today;
    bool asks;
};

// The limit is exclusive: from 2024-05-01, May 31 is 30 days on and asks nothing, June 1 is 31
// days on and asks. The same edge shows for unreadable text, where 2008-01-01 stands in: January
// 31 is quiet, February 1 asks. The example meets are recognised by name whatever their date, and
// the full-width brackets are part of that name.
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
        // Without this the rows of earlier cases would remain, and the nullptr case would still
        // find a start date.
        mem.exec({"DELETE FROM tb_sys"});
        if (c.dateS)
            setStartDate(QString::fromUtf8(c.dateS));
        host.calls.clear();
        EXPECT_EQ(EnterMeet(ctx, {QString::fromUtf8(c.meet), c.itemData}, c.today, host), MeetEntry::Entered);
        EXPECT_EQ(host.calls.contains("ask"), c.asks);
        // Asked or not, the entry ends with the main window, because the default answer is the old
        // meet.
        EXPECT_EQ(host.calls.last(), "main");
        EXPECT_EQ(ctx.CurGameName, QString::fromUtf8(c.meet));
    }
}

TEST_F(EnterMeetTest, ANewMeetIsPreparedBeforeTheMainWindowOnlyWhenChosen)
{
    setStartDate(QStringLiteral("2024-01-01"));
    host.answer = NewMeetAnswer;
    EnterMeet(ctx, {QStringLiteral("第五届运动会"), 1}, QDate(2024, 6, 1), host);
    // From January 1 to June 1, 2024 is 152 days, so the question is due. The busy state is lifted
    // before it and set again only after the new meet is prepared.
    EXPECT_EQ(host.calls, QStringList({"open", "upgrade", "idle", "ask", "newMeet", "busy", "main"}));

    host.calls.clear();
    // The fake newMeet leaves the stored start date as it was, so the second entry asks again and
    // differs only in the answer.
    host.answer = OldMeetAnswer;
    EnterMeet(ctx, {QStringLiteral("第五届运动会"), 1}, QDate(2024, 6, 1), host);
    EXPECT_EQ(host.calls, QStringList({"open", "upgrade", "idle", "ask", "busy", "main"}));
}

TEST_F(EnterMeetTest, TakesTheUpgradesMeetValues)
{
    // Zeroed first, so that 4 and -12 cannot be left over from the context's own start values. The
    // example meet keeps the question out of the way.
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
    struct Case {
        const char *what;
        bool upgradeDamaged;
        bool settingsReadable;
    } cases[] = {{"upgrade found the damage", true, true}, {"start date unreadable", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because the entry before has deleted the working copy.
        for (const QString &path : {workCopy, other}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write("x"), 1);
        }
        host.calls.clear();
        boxes.clear();
        host.upgrade.damagedDb = c.upgradeDamaged;
        // The table is not created again, so this case has to stay last. With damagedDb back to
        // false, the missing table is the sole sign of damage.
        if (!c.settingsReadable)
            mem.exec({"DROP TABLE tb_sys"});
        EXPECT_EQ(EnterMeet(ctx, {QStringLiteral("第五届运动会"), 1}, QDate(2024, 6, 1), host),
                  MeetEntry::ProgramEnded);
        // Only the last two calls are compared, since the two kinds of damage may surface at
        // different points of the entry.
        EXPECT_EQ(host.calls.mid(host.calls.size() - 2), QStringList({"hideLogin", "end"}));
        EXPECT_FALSE(host.calls.contains("main"));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().title, QStringLiteral("软件无法正常运行！"));
        EXPECT_EQ(boxes.shown().first().style, 16);
        EXPECT_TRUE(boxes.anyContains(QStringLiteral("上次运行软件，在未退出软件就关闭电脑、或拔出U盘")));
        EXPECT_FALSE(QFile::exists(workCopy));
        EXPECT_TRUE(QFile::exists(other));
    }
}

TEST_F(EnterMeetTest, ASessionThatCannotOpenEndsTheProgramAtOnce)
{
    host.openOk = false;
    EXPECT_EQ(EnterMeet(ctx, {QStringLiteral("第五届运动会"), 1}, QDate(2024, 6, 1), host), MeetEntry::ProgramEnded);
    // Unlike the damaged meet, a session that fails to open brings no message box and no
    // hideLogin, just the end.
    EXPECT_EQ(host.calls, QStringList({"open", "end"}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}
