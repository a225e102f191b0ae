/*
 * Checks how the next meet is made from the open one: the dates offered, the refusals for bad
 * dates and names, and the rewriting of the database. The date and name tests call plain
 * functions, and MsgBoxHook records the boxes that refusals show. The preparation tests share a
 * fixture that reads the record list from a session on the master and fills a plan. PrepareNewMeet
 * then either writes the next meet to a target path, leaving the master alone, or, given an empty
 * path, turns the master itself into the next meet. The failure tests compare the master byte for
 * byte and look for leftover files.
 */
#include "meetdb/newmeet.h"

#include "books/schedulelines.h"
#include "closeoutmaster.h"
#include "meetdb/meetrecords.h"
#include "platform/gridmodel.h"
#include "support/msgboxhook.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// ---- Dates -----------------------------------------------------------------------------------

namespace {

// closeOut chooses between the two rules. dateS is text because a stored date may be unreadable.
// When closeOut is false the old date plays no part: with today 2025-11-20 the answer is
// 2025-12-20, one month on, although dateS says 2024-05-12.
struct NextStartCase {
    bool closeOut;
    QDate today;
    const char *dateS;
    QDate expected;
};

// A start on 29 February falls back to the 28th in a common year (2025) and is the 29th again in a
// leap year (2028). Text that is no date leaves today's own day, one year on.
const NextStartCase kNextStartCases[] = {
    {true, QDate(2025, 11, 20), "2025-05-12", QDate(2026, 5, 12)},
    // The year after today, whatever year the meet was in.
    {true, QDate(2026, 1, 10), "2025-05-12", QDate(2027, 5, 12)},
    {true, QDate(2024, 6, 1), "2024-02-29", QDate(2025, 2, 28)},
    {true, QDate(2027, 3, 1), "2024-02-29", QDate(2028, 2, 29)},
    {true, QDate(2025, 11, 20), "no date", QDate(2026, 11, 20)},
    {false, QDate(2025, 11, 20), "2024-05-12", QDate(2025, 12, 20)},
};

} // namespace

TEST(NewMeetDatesTest, TheStartOfferedIsTheSameDayNextYearOrAMonthAhead)
{
    for (const NextStartCase &c : kNextStartCases)
        EXPECT_EQ(defaultNewMeetStart(c.closeOut, c.today, QString::fromUtf8(c.dateS)), c.expected)
            << c.dateS << " on " << c.today.toString(Qt::ISODate).toStdString();
}

TEST(NewMeetDatesTest, TheSpanComesFromTheMeetElseAWeek)
{
    // The span is the distance between the dates, not the number of days played: the 12th to the
    // 14th is 2, though such a meet lasts three days.
    EXPECT_EQ(meetSpanDays(QStringLiteral("2025-05-12"), QStringLiteral("2025-05-14")), 2);
    // A missing end and an unreadable start both give the week, so either date alone is not
    // enough.
    EXPECT_EQ(meetSpanDays(QStringLiteral("2025-05-12"), QString()), 7);
    EXPECT_EQ(meetSpanDays(QStringLiteral("五月"), QStringLiteral("2025-05-14")), 7);
    // The limit lies between ten and eleven days after the start: the 22nd is still accepted, the
    // 23rd is too far.
    EXPECT_FALSE(newMeetEndTooFar(QDate(2026, 5, 12), QDate(2026, 5, 22)));
    EXPECT_TRUE(newMeetEndTooFar(QDate(2026, 5, 12), QDate(2026, 5, 23)));
}

TEST(NewMeetDatesTest, AStartAfterTheEndIsRefused)
{
    MsgBoxHook boxes;
    EXPECT_TRUE(CheckMeetDates(QDate(2026, 5, 12), QDate(2026, 5, 12)));
    EXPECT_FALSE(CheckMeetDates(QDate(2026, 5, 13), QDate(2026, 5, 12)));
    // Two calls but one box: a meet that starts and ends on the same day passes silently, and only
    // the reversed dates are reported.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(shown(boxes.shown().at(0).title), shown(QStringLiteral("比赛日期错误")));
    EXPECT_EQ(boxes.shown().at(0).style, MsgCritical);
}

// ---- Names -----------------------------------------------------------------------------------

namespace {

// Fixes today at 2025-11-20, so the results do not depend on the clock. The fields not set here
// keep their defaults, and each test sets only those its refusal needs.
MeetNamesCheck namesCheck(const QString &newName, const QDate &start)
{
    MeetNamesCheck check;
    check.newName = newName;
    check.openMeetName = QStringLiteral("第五届运动会");
    check.start = start;
    check.today = QDate(2025, 11, 20);
    return check;
}

} // namespace

TEST(NewMeetNamesTest, EachRefusalSaysWhyInTheOrderOfTheChecks)
{
    MsgBoxHook boxes;
    MeetNamesCheck same = namesCheck(QStringLiteral("第五届运动会"), QDate(2026, 5, 12));
    EXPECT_EQ(CheckMeetNames(same), MeetNamesFault::SameName);
    EXPECT_EQ(shown(boxes.shown().last().prompt), shown(QStringLiteral("两届运动会名，不能相同！\r\n\r\n请重新设置 下届运动会 名。")));
    // A name that only looks like the last meet's (full-width digits, a compatibility
    // ideograph) is the same to everyone who reads the lists.
    for (const QString &twin : {QStringLiteral("\uFF12\uFF10\uFF12\uFF15年郎溪县运动会"), QStringLiteral("2025年\uF92C溪县运动会")}) {
        // The escapes spell 2025 in full-width digits and 郎 as its compatibility character. The
        // strings differ code by code, so a plain comparison would let both twins through.
        MeetNamesCheck lookAlike = namesCheck(twin, QDate(2026, 5, 12));
        lookAlike.openMeetName = QStringLiteral("2025年郎溪县运动会");
        EXPECT_EQ(CheckMeetNames(lookAlike), MeetNamesFault::SameName) << shown(twin);
    }

    // One day before the fixed today. The accepted case further down starts on today itself, so
    // the start may be today but not earlier.
    MeetNamesCheck yesterday = namesCheck(QStringLiteral("第六届运动会"), QDate(2025, 11, 19));
    EXPECT_EQ(CheckMeetNames(yesterday), MeetNamesFault::StartPast);
    EXPECT_EQ(shown(boxes.shown().last().prompt), shown(QStringLiteral("下届运动会 的 比赛日期 小于 当前系统日期！\r\n\r\n请重新设置 比赛日期。")));

    // Spaces and a tab alone count as no name.
    MeetNamesCheck noName = namesCheck(QStringLiteral("  \t"), QDate(2026, 5, 12));
    EXPECT_EQ(CheckMeetNames(noName), MeetNamesFault::GameName);

    // Name and start are both good here, so the check gets as far as the short name, which is
    // still empty although there are records to carry over.
    MeetNamesCheck noShortName = namesCheck(QStringLiteral("第六届运动会"), QDate(2026, 5, 12));
    noShortName.recordsExist = true;
    noShortName.closeOut = false;
    EXPECT_EQ(CheckMeetNames(noShortName), MeetNamesFault::ShortName);
    EXPECT_EQ(shown(boxes.shown().last().prompt), shown(QStringLiteral("请输入 上届运动会 的简称！")));
    const qsizetype boxesBefore = boxes.shown().size();

    // The check tidies the names in place: outer spaces and the line break inside the name are
    // gone afterwards. Callers must therefore go on with the fields of the checked struct, not
    // with the text they put in.
    MeetNamesCheck fine = namesCheck(QStringLiteral(" 第六届\n运动会 "), QDate(2025, 11, 20));
    fine.recordsExist = true;
    fine.shortName = QStringLiteral(" 区运会 ");
    EXPECT_EQ(CheckMeetNames(fine), MeetNamesFault::None);
    EXPECT_EQ(shown(fine.newName), shown(QStringLiteral("第六届运动会")));
    EXPECT_EQ(shown(fine.shortName), shown(QStringLiteral("区运会")));
    EXPECT_EQ(boxes.shown().size(), boxesBefore);
}

// ---- Preparing the next meet -----------------------------------------------------------------

namespace {

// The plan holds only a pointer to the record list, so the list must live as long as the plan is
// used; here both are members of the fixture.
class PrepareNewMeetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The records as the close-out window picks them, read from a session on the master.
        std::unique_ptr<MeetDb> db = master.session(values);
        // ABC must succeed before data() is read, and ClassTerminate comes before DbSaved is
        // asked. The session is finished here, so each test starts from a saved master.
        ASSERT_TRUE(db->ABC(QString()));
        ListMeetRecords(db->data(), records);
        MarkRecordGroups(records);
        db->ClassTerminate();
        ASSERT_TRUE(db->DbSaved());
        master.ctx.CurGameName = CloseOutMaster::MeetName;
        // An unusual value, so that a counter left alone (-55) can be told from one started again
        // (-1).
        master.ctx.NextTmpAthID = -55;
        plan.name = QStringLiteral("第六届区中小学生田径运动会");
        plan.start = QDate(2026, 5, 12);
        plan.end = QDate(2026, 5, 13);
        plan.records = &records;
        plan.venue = QStringLiteral("体育场");
        plan.shortName = QStringLiteral("区运会");
        target = targetDir.filePath(QStringLiteral("next.ZD"));
    }

    CloseOutMaster master;
    MeetValues values;
    GridModel records;
    NewMeetPlan plan;
    QTemporaryDir targetDir;
    QString target;
    MsgBoxHook boxes;
};

} // namespace

TEST_F(PrepareNewMeetTest, TheTargetHoldsTheNextMeetAndTheMasterIsUntouched)
{
    const QByteArray before = master.masterBytes();
    QString why;
    ASSERT_TRUE(PrepareNewMeet(master.ctx, master.factory(), target, plan, &why)) << why.toStdString();
    EXPECT_EQ(master.masterBytes(), before);
    EXPECT_FALSE(master.markerLeft());
    EXPECT_TRUE(master.tempFiles().isEmpty()) << master.tempFiles().join(' ').toStdString();
    EXPECT_EQ(shown(master.ctx.CurGameName), shown(CloseOutMaster::MeetName));
    EXPECT_EQ(master.ctx.NextTmpAthID, -55);   // the open meet goes on with its own counter

    auto rows = [this](const QString &sql) { return master.rows(target, sql); };
    for (const char *table : {"tb_Ath", "tb_Sign", "tb_Result", "tb_BC", "tb_TeamLD"})
        EXPECT_EQ(shown(rows(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))), shown(QStringList{"0"})) << table;
    // DISTINCT yields a single N, so no row kept another value, and the count of five shows that
    // the rows were reset rather than deleted.
    EXPECT_EQ(shown(rows("SELECT DISTINCT isFZ FROM tb_ER")), shown(QStringList{"N"}));
    EXPECT_EQ(shown(rows("SELECT COUNT(*) FROM tb_ER")), shown(QStringList{"5"}));
    // One distinct text for the whole table means that each row has an empty state, 0 and an empty
    // time. A NULL would turn the joined text into NULL and fail the comparison.
    EXPECT_EQ(shown(rows("SELECT DISTINCT state || '/' || isCJ || '/' || cTime FROM tb_SG")), shown(QStringList{"/0/"}));
    // The teams stay with their number and name, while their other texts are emptied and their
    // scores set to zero: 1001, 一中, then 0.0 three times.
    EXPECT_EQ(shown(rows("SELECT tID || tName || TZ || Leader || coacher || ostMD5 || bcPWS || deScore || mdeScore || wdeScore "
                   "FROM tb_Team ORDER BY tID")), shown(QStringList({"1001一中0.00.00.0", "2001二中0.00.00.0"})));
    // The next meet is a meet of its own: a key of its own, none of the last meet's folders its history.
    EXPECT_EQ(shown(rows("SELECT length(vval) FROM tb_sys WHERE Type = '存档' AND Name = 'MeetKey'")), shown(QStringList{"32"}));
    // The 存档 rows are left out because the new key is checked only by its length above. DateBM
    // falls seven days before the start: 2026-05-05 for 2026-05-12.
    EXPECT_EQ(shown(rows("SELECT Type || '/' || Name || '=' || vval FROM tb_sys WHERE Type <> '存档' ORDER BY Type, Name")), shown(QStringList({"/DateBM=2026-05-05", "Finish/BackUp=1", "TMaID/TMaID=-1", "地点/Place=体育场",
                           "日期/dateE=2026-05-13", "日期/dateS=2026-05-12", "规程/GameName=第六届区中小学生田径运动会",
                           "锁定前期/="})));
    // Two days rewrite units 1 to 4; the third day's units stay as they were.
    EXPECT_EQ(shown(rows("SELECT gcID || '|' || GameCell || '|' || gday || '|' || gCell || '|' || rQ || '|' || gcTime "
                   "FROM tb_GC ORDER BY gcID")), shown(QStringList({"1|5月12日（星期二）上午|2026-05-12|上午|2026年5月12日上午|08:00",
                           "2|5月12日（星期二）下午|2026-05-12|下午|2026年5月12日下午|14:00",
                           "3|5月13日（星期三）上午|2026-05-13|上午|2026年5月13日上午|08:00",
                           "4|5月13日（星期三）下午|2026-05-13|下午|2026年5月13日下午|14:00",
                           "5|5月14日（星期三）上午|2025-05-14|上午|2025年5月14日上午|08:00",
                           "6|5月14日（星期三）下午|2025-05-14|下午|2025年5月14日下午|14:00"})));
    // The last two columns are the plan's short name and venue. evID 102 stands under both reID 1
    // and reID 2 with different results, so only the pair tells the rows apart.
    EXPECT_EQ(shown(rows("SELECT reID || '|' || evID || '|' || result || '|' || athletic || '|' || cougam || '|' || spot "
                   "FROM tb_recordlist ORDER BY reID, evID")), shown(QStringList({"1|102|10.88|李四|区运会|体育场", "1|131|42.50|一中|区运会|体育场", "1|156|2.12|张三|区运会|体育场",
                           "2|102|10.95|张三|区运会|体育场"})));
}

TEST_F(PrepareNewMeetTest, ThePreparedMasterCarriesTheNewNameAndTheCounterStartsAgain)
{
    // With an empty target the result is saved over the master, and only then does the counter
    // start again. The context still names the old meet, while the file's trailer already holds
    // the new name.
    ASSERT_TRUE(PrepareNewMeet(master.ctx, master.factory(), QString(), plan));
    EXPECT_EQ(master.ctx.NextTmpAthID, -1);
    EXPECT_EQ(shown(master.ctx.CurGameName), shown(CloseOutMaster::MeetName));
    const auto trailer = readDbTrailer(aES(), master.ctx.MasterDbFile);
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->gameName, plan.name);
    EXPECT_EQ(shown(master.masterRows("SELECT COUNT(*) FROM tb_Ath")), shown(QStringList{"0"}));
    EXPECT_FALSE(master.markerLeft());
}

// The daily schedule's editor lists the day rows: after the preparation they are the new
// meet's days, two before its first to one after its last, and a line of a day the new meet no
// longer has goes with it, while the fixed pages keep theirs.
TEST_F(PrepareNewMeetTest, TheDailyScheduleOffersTheNewMeetsDays)
{
    {
        // The block ends this session before PrepareNewMeet opens its own on the same master.
        std::unique_ptr<MeetDb> db = master.session(values);
        ASSERT_TRUE(db->ABC(QString()));
        // Rows 0 to 2 have no date and are the fixed pages; rows 3 to 8 are six days. The three
        // lines cover a fixed page, a day that survives and a day that does not.
        for (const char *sql : {"INSERT INTO tb_wr (ID, NameDate) VALUES (0, ''), (1, ''), (2, ''), (3, '5月10日'), "
                                "(4, '5月11日'), (5, '5月12日'), (6, '5月13日'), (7, '5月14日'), (8, '5月15日')",
                                "INSERT INTO tb_wrd (ID, p, sDet) VALUES (0, 1, '开幕'), (4, 1, '报到'), (8, 1, '离会')"})
            ASSERT_TRUE(db->RunSql(QString::fromUtf8(sql))) << sql;
        db->ClassTerminate();
        ASSERT_TRUE(db->DbSaved());
    }
    // Two days before the 15th to one after the 16th gives 13 to 17 January, five days in rows 3
    // to 7, so row 8 has no day left.
    plan.start = QDate(2027, 1, 15);
    plan.end = QDate(2027, 1, 16);
    QString why;
    ASSERT_TRUE(PrepareNewMeet(master.ctx, master.factory(), QString(), plan, &why)) << why.toStdString();

    std::unique_ptr<MeetDb> db = master.session(values);
    ASSERT_TRUE(db->ABC(QString()));
    const auto days = ScheduleLines(db->data()).meetDays();
    ASSERT_TRUE(days);
    QStringList offered;
    for (const ScheduleSet &day : *days)
        offered << QString::number(day.ID) + QLatin1Char('|') + day.name;
    EXPECT_EQ(shown(offered), shown(QStringList({"3|1月13日", "4|1月14日", "5|1月15日", "6|1月16日", "7|1月17日"})));
    // Lines follow the row number, not the date: the line of row 4 stays although its day has
    // changed from 11 May to 14 January. The line of row 8 is gone with its row.
    EXPECT_EQ(shown(queryTexts(db->data(), QStringLiteral("SELECT ID || '|' || sDet FROM tb_wrd ORDER BY ID")).value_or(QStringList())),
              shown(QStringList({"0|开幕", "4|报到"})));
    db->ClassTerminate();
}

TEST_F(PrepareNewMeetTest, WithoutRecordsTheStandingRecordsStay)
{
    GridModel none;   // the list of a meet without statistics: its heading only
    plan.records = &none;
    const QStringList before = master.masterRows("SELECT result || athletic FROM tb_recordlist ORDER BY reID, evID");
    ASSERT_TRUE(PrepareNewMeet(master.ctx, master.factory(), target, plan));
    EXPECT_EQ(master.rows(target, "SELECT result || athletic FROM tb_recordlist ORDER BY reID, evID"), before);
}

TEST_F(PrepareNewMeetTest, AFailingStatementLeavesNothingForTheNextStart)
{
    // A statement of the clearing that the database refuses.
    {
        std::unique_ptr<MeetDb> db = master.session(values);
        ASSERT_TRUE(db->ABC(QString()));
        // SQLite fires this trigger for each row to be deleted, so it relies on the table having
        // rows. ABORT undoes only the failing statement, so anything cleared earlier has to be
        // discarded by PrepareNewMeet itself.
        ASSERT_TRUE(db->RunSql("CREATE TRIGGER refuse_officials BEFORE DELETE ON tb_TeamLD "
                               "BEGIN SELECT RAISE(ABORT, 'officials are kept'); END"));
        db->ClassTerminate();
        ASSERT_TRUE(db->DbSaved());
    }
    // Taken after the trigger is saved, since that save has changed the master too.
    const QByteArray before = master.masterBytes();
    QString why;
    EXPECT_FALSE(PrepareNewMeet(master.ctx, master.factory(), QString(), plan, &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("清除上届运动会数据失败："))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("officials are kept"))) << why.toStdString();
    EXPECT_EQ(master.masterBytes(), before);
    EXPECT_FALSE(master.markerLeft());
    EXPECT_TRUE(master.tempFiles().isEmpty()) << master.tempFiles().join(' ').toStdString();
    EXPECT_EQ(shown(master.ctx.CurGameName), shown(CloseOutMaster::MeetName));
    EXPECT_EQ(master.ctx.NextTmpAthID, -55);

    // The next session starts afresh from the master.
    std::unique_ptr<MeetDb> next = master.session(values);
    ASSERT_TRUE(next->ABC(QString()));
    // A work copy left by the failed run would be resumed here and bring back a half-cleared meet.
    // The five rows of tb_Ath show that the session reads the untouched master.
    EXPECT_FALSE(next->resumedWorkCopy());
    EXPECT_EQ(queryNumber(next->data(), QStringLiteral("SELECT COUNT(*) FROM tb_Ath")), 5);
    next->ClassTerminate();
}

TEST_F(PrepareNewMeetTest, ASaveThatCannotReplaceTheMasterIsDiscarded)
{
    const QByteArray before = master.masterBytes();
    // PrepareNewMeet gets its sessions from a factory, so the test can hand it one whose save
    // fails at a single stage while the other stages run normally.
    auto failingRename = [this](MeetValues &v) {
        std::unique_ptr<MeetDb> db = master.session(v);
        db->setStageHook([](int stage) { return stage == 24 ? StageFault::Error : StageFault::None; });
        return db;
    };
    QString why;
    EXPECT_FALSE(PrepareNewMeet(master.ctx, failingRename, QString(), plan, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("未能保存"))) << why.toStdString();
    EXPECT_EQ(master.masterBytes(), before);
    EXPECT_FALSE(master.markerLeft());
    EXPECT_FALSE(QFileInfo::exists(master.ctx.MasterDbFile + QStringLiteral("1")));
    EXPECT_TRUE(master.tempFiles().isEmpty()) << master.tempFiles().join(' ').toStdString();
}

TEST_F(PrepareNewMeetTest, AMeetThatCannotBeOpenedIsReported)
{
    // Done only now because the fixture has already needed a working session on this master. The
    // failure comes at opening, so no target file may appear and the reason is the general one.
    ASSERT_TRUE(master.settings->SaveAppSetting(QStringLiteral("RegConn"), QString()));
    QString why;
    EXPECT_FALSE(PrepareNewMeet(master.ctx, master.factory(), target, plan, &why));
    EXPECT_EQ(shown(why), shown(QStringLiteral("无法打开运动会数据库")));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(shown(master.ctx.CurGameName), shown(CloseOutMaster::MeetName));
}
