/*
 * Runs the main window's load against a meet fixture and a temporary program folder, and checks
 * what it returns, what it changes in the context and what it leaves in tb_sys. A test puts its
 * rows into the table, calls either the whole run or a single step, and reads the result back
 * through the fixture. The context is both input and output of the load, so tests preset its
 * fields to values that the load must then replace or keep.
 */
#include "app/mainwindowload.h"
#include "support/fixturemeet.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class MainWindowLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so no test queries a meet
        // that did not open.
        ASSERT_TRUE(meet.isOpen());
        ctx.CurGameName = QStringLiteral("第五届运动会");
    }
    // tb_sys rows as "Type|Name|vval", sorted.
    QStringList sysRows() { return meet.rows(QStringLiteral("SELECT Type, Name, vval FROM tb_sys ORDER BY Type, Name")); }
    QString vval(const QString &type) { return meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = '%1'").arg(type)).toString(); }
    // The callback answers yes and notes the time it was given, so a test can tell that the load
    // asked it, and with the same fixed time that the run received.
    MainLoadOutcome run()
    {
        return MainWindowLoad(ctx, meet.da()).run(now, [this](DataAccess &, const QDateTime &at) {
            begunAskedAt = at;
            return true;
        });
    }

    FixtureMeet meet;
    // Must stay above ctx: members are initialised in order of declaration, and ctx is made from
    // this folder.
    TempAppFolder folder;
    AppContext ctx = folder.context();
    const QDateTime now = QDateTime(QDate(2024, 6, 1), QTime(9, 30));
    QDateTime begunAskedAt;
};

} // namespace

TEST_F(MainWindowLoadTest, AFreshMeetGetsTheRowsTheWindowOwns)
{
    ctx.GameBegun = false;
    const MainLoadOutcome out = run();
    EXPECT_TRUE(out.error.isEmpty());
    EXPECT_TRUE(out.writeFailures.isEmpty());
    // The default minutes are reported but not stored: the exact row list below has no PCStop row.
    EXPECT_EQ(out.PCStopMin, DefaultIdleMinutes);
    EXPECT_TRUE(out.SoundOn);
    EXPECT_FALSE(out.scheduleLocked);
    EXPECT_EQ(out.AthNoDigits, 0);
    EXPECT_TRUE(ctx.GameBegun);
    EXPECT_EQ(begunAskedAt, now);
    EXPECT_EQ(sysRows(), QStringList({"Sound|Sound|1", "规程|GameName|第五届运动会", "锁定前期||"}));
    // The lock row has an empty (not a missing) name and password.
    EXPECT_EQ(meet.count(QStringLiteral("tb_sys"), QStringLiteral("Type = '锁定前期' AND Name = '' AND vval = ''")), 1);
}

TEST_F(MainWindowLoadTest, ReadsTheStoredSettings)
{
    // The digits sit in different columns: BibClothDigits comes from the Name of the uHMWS row
    // ('4' gives 4), AthNoDigits from the first number in the vval of the 号码 row ('5,1,0' gives
    // 5). A lock row with a password locks the schedule, while the empty one of a fresh meet does
    // not.
    meet.exec({"INSERT INTO tb_sys VALUES ('PCStop', 'Min', '12')",
               "INSERT INTO tb_sys VALUES ('Sound', 'Sound', '0')",
               "INSERT INTO tb_sys VALUES ('WebBM', 'gCode', 'A1B2')",
               "INSERT INTO tb_sys VALUES ('uHMWS', '4', '')",
               "INSERT INTO tb_sys VALUES ('号码', '1|0|2', '5,1,0')",
               "INSERT INTO tb_sys VALUES ('锁定前期', '', 'secret')"});
    // Has to be empty for the stored code to be taken, because a code already in the context wins.
    ctx.GameCode.clear();
    ctx.BibClothDigits = 0;
    ctx.NextRoundTeam = true; // left from a hand-over in the meet before
    const MainLoadOutcome out = run();
    EXPECT_TRUE(out.error.isEmpty());
    EXPECT_EQ(out.PCStopMin, 12);
    EXPECT_FALSE(out.SoundOn);
    EXPECT_TRUE(out.scheduleLocked);
    EXPECT_EQ(out.AthNoDigits, 5);
    EXPECT_EQ(ctx.BibClothDigits, 4);
    EXPECT_FALSE(ctx.NextRoundTeam);
    EXPECT_EQ(ctx.GameCode, QStringLiteral("A1B2"));
    // Nothing it read was created again or changed.
    EXPECT_EQ(meet.count(QStringLiteral("tb_sys"), QStringLiteral("Type IN ('Sound', '锁定前期')")), 2);
    EXPECT_EQ(vval(QStringLiteral("锁定前期")), QStringLiteral("secret"));
}

TEST_F(MainWindowLoadTest, AKnownWebCodeIsKept)
{
    meet.exec({"INSERT INTO tb_sys VALUES ('WebBM', 'gCode', 'A1B2')"});
    ctx.GameCode = QStringLiteral("ZZ99");
    run();
    EXPECT_EQ(ctx.GameCode, QStringLiteral("ZZ99"));
}

TEST_F(MainWindowLoadTest, IdleMinutesFallBackToNineWhenUnusable)
{
    // Text after the leading number is ignored, so "15分钟" gives 15. Zero, a negative number, an
    // empty value and a missing row all give 9.
    struct Case {
        const char *vval;   // nullptr: no row
        int minutes;
    } cases[] = {{"3", 3}, {"30", 30}, {"15分钟", 15}, {"0", 9}, {"", 9}, {"-4", 9}, {nullptr, 9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vval ? c.vval : "no row");
        // The table is emptied for each case, so a row of the case before cannot answer for this
        // one.
        meet.exec({"DELETE FROM tb_sys"});
        if (c.vval)
            meet.exec({QStringLiteral("INSERT INTO tb_sys VALUES ('PCStop', 'Min', '%1')").arg(QString::fromUtf8(c.vval))});
        EXPECT_EQ(MainWindowLoad(ctx, meet.da()).readIdleMinutes(), c.minutes);
    }
}

TEST_F(MainWindowLoadTest, AUniversityMeetStopsMiddleSchoolPriority)
{
    struct Case {
        const char *name;
        bool university;
    } cases[] = {
        {"某某大学第十届田径运动会", true},
        {"体育学院运动会", true},
        {"某某师范专科学校运动会", true},
        {"某某大学附属中学运动会", false},   // "大学" with "附"
        {"师范学院附小运动会", false},
        {"某某中学运动会", false},
        {"某某小学运动会", false},
        {"第五届运动会", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUniversityMeet(QString::fromUtf8(c.name)), c.university);
        meet.exec({"DELETE FROM tb_sys"});
        ctx.CurGameName = QString::fromUtf8(c.name);
        EXPECT_TRUE(MainWindowLoad(ctx, meet.da()).markUniversityMeet());
        // Only a university meet gets the row, with 0. For the others the step writes none and
        // still returns true.
        EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'CreTeam' AND Name = 'MidPri'")),
                  c.university ? QStringList({"0"}) : QStringList());
    }
}

TEST_F(MainWindowLoadTest, TheMeetNameFollowsTheProgramUnlessItHasNone)
{
    // A real name in the program replaces the stored one, or creates the row if there is none. An
    // empty name or "新建运动会" counts as no name: there the stored name is taken into the context and
    // the row stays as it was.
    struct Case {
        const char *current;
        const char *stored;   // nullptr: no row
        const char *nameAfter;
        const char *storedAfter;
    } cases[] = {
        {"第六届运动会", "第五届运动会", "第六届运动会", "第六届运动会"},
        {"第六届运动会", nullptr, "第六届运动会", "第六届运动会"},
        {"", "第五届运动会", "第五届运动会", "第五届运动会"},
        {"新建运动会", "第五届运动会", "第五届运动会", "第五届运动会"},
        {"第五届运动会", "第五届运动会", "第五届运动会", "第五届运动会"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.current) + " / " + (c.stored ? c.stored : "-"));
        meet.exec({"DELETE FROM tb_sys"});
        if (c.stored)
            meet.exec({QStringLiteral("INSERT INTO tb_sys VALUES ('规程', 'GameName', '%1')").arg(QString::fromUtf8(c.stored))});
        ctx.CurGameName = QString::fromUtf8(c.current);
        EXPECT_TRUE(MainWindowLoad(ctx, meet.da()).syncGameName());
        EXPECT_EQ(ctx.CurGameName, QString::fromUtf8(c.nameAfter));
        EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'GameName'")),
                  QStringList({QString::fromUtf8(c.storedAfter)}));
    }
}

TEST_F(MainWindowLoadTest, TheSoundSwitchIsStored)
{
    MainWindowLoad load(ctx, meet.da());
    // With no Sound row in the table the switch reads as on.
    EXPECT_TRUE(load.readSound());
    EXPECT_TRUE(load.writeSound(false));
    EXPECT_FALSE(load.readSound());
    EXPECT_TRUE(load.writeSound(true));
    EXPECT_TRUE(load.readSound());
    // Two writes must end in a single row, the second taking the place of the first.
    EXPECT_EQ(meet.count(QStringLiteral("tb_sys"), QStringLiteral("Type = 'Sound'")), 1);
}

TEST_F(MainWindowLoadTest, LeftUpdateKitsAreRemoved)
{
    const QString kit = folder.file(QStringLiteral("ZEVMEETKIT_sp3.exe"));
    const QString other = folder.file(QStringLiteral("ZEVMEETKIT.exe"));
    for (const QString &path : {kit, other}) {
        // The file is closed when f goes out of scope at the end of each pass, so neither is still
        // open when the load tries to remove the kit.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    run();
    EXPECT_FALSE(QFile::exists(kit));
    EXPECT_TRUE(QFile::exists(other));
}

TEST_F(MainWindowLoadTest, AnUnreadableMeetStopsAtTheLockRow)
{
    meet.exec({"DROP TABLE tb_sys"});
    // A university name is needed here: for another meet the priority step has nothing to write,
    // and so no write could fail.
    ctx.CurGameName = QStringLiteral("某某大学运动会");
    const MainLoadOutcome out = run();
    EXPECT_FALSE(out.error.isEmpty());
    EXPECT_EQ(out.writeFailures.size(), 1);   // the university row
    EXPECT_EQ(out.PCStopMin, DefaultIdleMinutes);
    EXPECT_EQ(ctx.CurGameName, QStringLiteral("某某大学运动会"));
}

TEST_F(MainWindowLoadTest, MenuSoundsPlayOnlyWhenOnAndPresent)
{
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("DAT/Sound"))));
    QFile f(folder.file(QStringLiteral("DAT/Sound/film.wav")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The file was created without any bytes, so its presence alone decides. Sound switched off
    // and a missing file both give an empty string.
    EXPECT_EQ(menuSoundFile(ctx, true, FilmSound), folder.file(QStringLiteral("DAT/Sound/film.wav")));
    EXPECT_EQ(menuSoundFile(ctx, false, FilmSound), QString());
    EXPECT_EQ(menuSoundFile(ctx, true, Film2Sound), QString());
}
