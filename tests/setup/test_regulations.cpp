// The regulations' plain logic: the units and day rows built from the days, the entry-limit
// and bib rows, the deadline reply, the checks before saving, the save as one batch on a small
// meet, and the new-meet reset.
#include "setup/regulations.h"

#include "core/msgbox.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "setup/regulationsmeet.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Decodes the UTF-8 bytes of a literal into a QString. With the parenthesis this is a call to the
// helper; dropping the parenthesis would turn u8 into the language's own string prefix.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Googletest builds a new fixture object for each test, so each one starts with a newly filled
// meet and rows changed by one test are not seen by the next.
class RegulationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on with a
        // database that did not open.
        ASSERT_TRUE(meet.isOpen());
        buildRegulationsMeet(meet);
    }
    // Reads the settings again from the database on each call, which lets a test compare what was
    // saved with what comes back. The date passed is fixed rather than taken from the clock.
    RegulationSettings loaded() { return regulations.load(QDate(2027, 1, 1)); }

    // The order of these members matters: regulations is constructed from meet.da(), so meet has
    // to be declared first. Destruction runs in reverse, which lets regulations go before the meet
    // it works on.
    FixtureMeet meet;
    Regulations regulations{meet.da()};
    // Records the message boxes raised during a test, so that a check can compare the wording and
    // the number of them, including that none came up.
    MsgBoxHook boxes;
};

} // namespace

TEST(RegulationsDays, UnitsAndDayRowsFollowTheDays)
{
    // 2027-05-12 is a Wednesday; the meet runs over a month's end and a Sunday.
    const QList<CompetitionUnit> units = competitionUnitsOf(QDate(2027, 5, 12), QDate(2027, 5, 13));
    // Units are numbered from 1, two to a day with the morning first, so the day at zero-based
    // index d has units 2d+1 and 2d+2. 13 May is index 1 and gets 3 and 4.
    const QList<CompetitionUnit> expected = {
        {1, u8("5月12日（星期三）上午"), u8("2027-05-12"), u8("上午"), u8("2027年5月12日上午")},
        {2, u8("5月12日（星期三）下午"), u8("2027-05-12"), u8("下午"), u8("2027年5月12日下午")},
        {3, u8("5月13日（星期四）上午"), u8("2027-05-13"), u8("上午"), u8("2027年5月13日上午")},
        {4, u8("5月13日（星期四）下午"), u8("2027-05-13"), u8("下午"), u8("2027年5月13日下午")},
    };
    EXPECT_EQ(units, expected);
    // The list is indexed from 0 while unit numbers start at 1: sunday[1] is unit 2, the afternoon
    // of the 30th, and sunday[2] is unit 3, the first morning after it.
    const QList<CompetitionUnit> sunday = competitionUnitsOf(QDate(2027, 5, 30), QDate(2027, 5, 31));
    ASSERT_EQ(sunday.size(), 4);
    EXPECT_EQ(sunday[1].GameCell, u8("5月30日（星期日）下午"));
    EXPECT_EQ(sunday[2].GameCell, u8("5月31日（星期一）上午"));

    // The day rows reach from two days before the start to one day after the end, and their
    // numbers begin at 3. For 1 to 2 June that is 30 May to 3 June, five rows numbered 3 to 7.
    const QList<ScheduleDayRow> days = scheduleDayRowsOf(QDate(2027, 6, 1), QDate(2027, 6, 2));
    const QList<ScheduleDayRow> expectedDays = {{3, u8("5月30日")}, {4, u8("5月31日")}, {5, u8("6月1日")},
                                                {6, u8("6月2日")}, {7, u8("6月3日")}};
    EXPECT_EQ(days, expectedDays);
    // An end before the start gives an empty list, not units counted backwards.
    EXPECT_TRUE(competitionUnitsOf(QDate(2027, 5, 12), QDate(2027, 5, 11)).isEmpty());
}

TEST(RegulationsDays, MeetLengthAndLongestMeet)
{
    // From four units up the length is the number of days after the first, units / 2 - 1 in whole
    // numbers: 6 gives 2, 9 gives 4 - 1 = 3 and 28 gives 13. For 0 and 2 units the result is 2
    // instead of that formula's -1 and 0.
    const struct {
        int units;
        int length;
    } lengths[] = {{0, 2}, {2, 2}, {4, 1}, {6, 2}, {8, 3}, {9, 3}, {28, 13}};
    for (const auto &c : lengths)
        EXPECT_EQ(meetLengthOfUnits(c.units), c.length) << c.units;

    // The limit counts days added to the start, not days of the meet: 14 added days make a meet of
    // 15 days and 30 units, and the 15th added day is the first one refused.
    const QDate start(2027, 5, 12);
    EXPECT_FALSE(meetEndTooFar(start, start.addDays(13)));
    EXPECT_FALSE(meetEndTooFar(start, start.addDays(14))); // the longest meet is allowed
    EXPECT_TRUE(meetEndTooFar(start, start.addDays(15)));
    EXPECT_TRUE(meetEndTooFar(start, start.addDays(20)));
}

TEST(RegulationsRows, EntryLimitKeepsOtherFieldsAndPadsToSeven)
{
    // Only three of the comma-separated fields are read here: the third and fourth as the two
    // flags and the seventh as the number. A row with no seventh field reads as 8, 12 is taken as
    // it stands, and 0 and 100 both read as 1.
    const struct {
        const char *stored;
        EntryLimitFlags read;
    } cases[] = {
        {"1,1,1,0,0", {true, false, 8}},
        {"1,1,0,1,0,x,12", {false, true, 12}},
        {"1,1,1,1,0,x,0", {true, true, 1}},
        {"1,1,1,1,0,x,100", {true, true, 1}},
        {"", {true, false, 8}},     // a missing value reads as the default "1,1,1,0,0"
        {"1,0", {true, false, 8}},  // so do its missing first five fields
    };
    for (const auto &c : cases)
        EXPECT_EQ(EntryLimitFlags::fromRow(u8(c.stored)), c.read) << c.stored;

    // Writing replaces the third, fourth and seventh fields and keeps the others, even an eighth
    // one. A short row is filled up first: "0,1" gets 0 in its missing fifth field and an empty
    // sixth, so that the number still lands in the seventh place.
    EXPECT_EQ((EntryLimitFlags{false, true, 5}).toRow(u8("1,1,1,0,0")), u8("1,1,0,1,0,,5"));
    EXPECT_EQ((EntryLimitFlags{true, false, 9}).toRow(u8("2,3,0,1,7,y,4,extra")), u8("2,3,1,0,7,y,9,extra"));
    EXPECT_EQ((EntryLimitFlags{false, false, 8}).toRow(u8("0,1")), u8("0,1,0,0,0,,8"));
}

TEST(RegulationsRows, BibRowChangesOnlyItsOwnFields)
{
    // The mode is read from the last of the three parts: 1 is OneRoundMedalTable here, and the
    // writes below give 2 for AsOrdinary and 0 for OneRoundNoMedalTable. The 7 in the middle does
    // not change the reading.
    const BibRowName row = BibRowName::parse(u8("3|7|1"));
    EXPECT_EQ(row.mode(), SpecialRecruitMode::OneRoundMedalTable);
    // Setting a mode keeps the first part and writes the middle one as 0, so the 7 of the parsed
    // row is gone afterwards.
    EXPECT_EQ(row.withMode(SpecialRecruitMode::AsOrdinary).name(), u8("3|0|2"));
    EXPECT_EQ(row.withMode(SpecialRecruitMode::OneRoundNoMedalTable).name(), u8("3|0|0"));
    // A name with a single part is completed to three parts. On reading, a last part that is no
    // number falls back to AsOrdinary.
    EXPECT_EQ(BibRowName::parse(u8("5")).withMode(SpecialRecruitMode::OneRoundMedalTable).name(), u8("5|0|1"));
    EXPECT_EQ(BibRowName::parse(u8("1|0|x")).mode(), SpecialRecruitMode::AsOrdinary);
}

TEST(RegulationsRows, DeadlineReplyLeavesOutZeroParts)
{
    // Expected head of the reply while entries are still open; the time left follows it. With no
    // minutes left, or fewer than none, the reply is the closing message alone.
    const QString success = u8("修改报名截止日期 成功！") + MsgBr2 + u8("离报名截止还有：");
    // The cases split the minutes by 1440 to a day and 60 to an hour. 1441 is one day, no hours
    // and one minute, so the hours are skipped between two parts that are shown; 3 * 1440 + 61
    // shows all three parts.
    const struct {
        qint64 minutes;
        QString text;
    } cases[] = {
        {1500, success + u8("1天1小时")},
        {1441, success + u8("1天1分钟")},
        {1440, success + u8("1天")},
        {59, success + u8("59分钟")},
        {3 * 1440 + 61, success + u8("3天1小时1分钟")},
        {0, u8("关闭报名系统 成功！")},
        {-30, u8("关闭报名系统 成功！")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(entryDeadlineReplyText(c.minutes), c.text) << c.minutes;
}

TEST_F(RegulationsTest, LoadsTheStoredRows)
{
    // These expected values are what buildRegulationsMeet stores. Other tests build on them as
    // their starting point, so a change to that data has to be carried through their expected rows
    // as well.
    const RegulationSettings s = loaded();
    EXPECT_EQ(s.gameName, u8("春季运动会"));
    EXPECT_EQ(s.place, u8("体育场"));
    EXPECT_EQ(s.dateS, QDate(2027, 5, 12));
    EXPECT_EQ(s.dateE, QDate(2027, 5, 14));
    EXPECT_EQ(s.dateBM, QDate(2027, 5, 1));
    EXPECT_EQ(s.entry, (EntryLimitFlags{true, false, 8}));
    EXPECT_EQ(s.specialMode, SpecialRecruitMode::OneRoundMedalTable);
    EXPECT_EQ(s.deduction, 3);
    EXPECT_FALSE(s.barNoShow);
    EXPECT_EQ(s.rule.rule, (AdmissionRule{6, 1, 3, 7, {7, 5, 4, 3, 2, 1}}));
    EXPECT_FALSE(s.rule.allGroups);
    // Three days from 12 to 14 May with two units each.
    EXPECT_EQ(regulations.unitCount(), 6);
    EXPECT_TRUE(regulations.hasAthletes());

    // Deduct holds two settings in one value: -1 stands for barring those who do not show up, and
    // any deduction is then read as 0. The delete spares rows whose athID is 0 or less, which
    // hasAthletes must not count.
    meet.exec({u8("UPDATE tb_sys SET vval = '-1' WHERE Name = 'Deduct'"), u8("DELETE FROM tb_Ath WHERE athID > 0")});
    const RegulationSettings barred = loaded();
    EXPECT_TRUE(barred.barNoShow);
    EXPECT_EQ(barred.deduction, 0);
    EXPECT_FALSE(regulations.hasAthletes()); // a team-entry placeholder is no athlete
}

TEST_F(RegulationsTest, ChecksRefuseInOrderBeforeAnythingIsWritten)
{
    // The refused cases show the order of the checks by carrying later faults too. The second has
    // the new-meet name, an end before the start and no points, yet only the name is reported; the
    // third drops the name fault and the fourth the date fault.
    const struct {
        const char *name;
        QDate end;
        bool allGroupsWithoutPoints;
        RegulationRefusal refusal;
        const char *box;
    } cases[] = {
        {"  ", QDate(2027, 5, 14), false, RegulationRefusal::GameName, "运动会名不能为空！"},
        {" 新建运动会", QDate(2027, 5, 10), true, RegulationRefusal::NewMeetName, "请务必修改"},
        {"春季运动会", QDate(2027, 5, 11), true, RegulationRefusal::DateOrder, "开始日期 不能 大于 结束日期"},
        {"春季运动会", QDate(2027, 5, 12), true, RegulationRefusal::NoPoints, "请重新设置录取记分名次！"},
        {"  春季 运动会\t", QDate(2027, 5, 12), false, RegulationRefusal::None, nullptr},
    };
    const QStringList before = regulationsSnapshot(meet);
    for (const auto &c : cases) {
        boxes.clear();
        // Settings are loaded afresh for each case because check changes the object it is given:
        // it trims the name in place.
        RegulationSettings s = loaded();
        s.gameName = u8(c.name);
        s.dateE = c.end;
        // The rule is meant for all groups but awards no places and holds no points, which is what
        // the NoPoints refusal answers.
        if (c.allGroupsWithoutPoints)
            s.rule = MeetRule{true, AdmissionRule{0, 0, 0, 0, {}}};
        EXPECT_EQ(Regulations::check(s), c.refusal) << c.name;
        if (c.box) {
            // Exactly one box may appear, so checking has to stop at the first fault. The
            // assertion also guards the index into the list on the next line.
            ASSERT_EQ(boxes.shown().size(), 1) << c.name;
            EXPECT_TRUE(boxes.shown()[0].prompt.contains(u8(c.box))) << boxes.shown()[0].prompt.toStdString();
        } else {
            EXPECT_TRUE(boxes.shown().isEmpty());
            // Blanks and the tab around the name are cut off, while the blank inside it stays.
            EXPECT_EQ(s.gameName, u8("春季 运动会"));
        }
    }
    // Neither the loads nor the refused and accepted checks may write, so the rows still equal the
    // snapshot taken before the loop.
    EXPECT_EQ(regulationsSnapshot(meet), before);
}

TEST_F(RegulationsTest, SaveWritesTheRows)
{
    RegulationSettings s = loaded();
    s.gameName = u8("秋季 运动会");
    s.place = u8("新场馆");
    s.entry = {false, true, 5};
    s.specialMode = SpecialRecruitMode::AsOrdinary;
    // Saved as -1 in the Deduct row, in the place of the deduction itself.
    s.barNoShow = true;
    s.deduction = 0;
    s.dateBM = QDate(2027, 5, 3);
    ASSERT_TRUE(regulations.save(s)) << regulations.error().text().toStdString();
    // The expected order ignores case: dateE and dateS come between DateBM and Deduct. The columns
    // of a row are joined with a bar, so the leading bar before DateBM means that its Type is
    // empty.
    EXPECT_EQ(meet.rows(u8("SELECT Type, Name, vval FROM tb_sys WHERE Name IN ('GameName', 'Place', 'Deduct', 'DateBM',"
                           " 'BmLimit', 'dateS', 'dateE') ORDER BY Name")),
              (QStringList{u8("BmLimit|BmLimit|1,1,0,1,0,,5"), u8("|DateBM|2027-05-03"), u8("日期|dateE|2027-05-14"),
                           u8("日期|dateS|2027-05-12"), u8("扣分|Deduct|-1"), u8("规程|GameName|秋季 运动会"),
                           u8("地点|Place|新场馆")}));
    // The bars inside the name look like column bars here: the name is "3|0|2" and "4,x" is the
    // value, which a change of mode leaves alone.
    EXPECT_EQ(meet.rows(u8("SELECT Name, vval FROM tb_sys WHERE Type = '号码'")), QStringList{u8("3|0|2|4,x")});
    // The first number of the name is the all-groups flag, here 0, and the other four are the
    // rule's numbers. The value holds the points by place.
    EXPECT_EQ(meet.rows(u8("SELECT Name, vval FROM tb_sys WHERE Type = '名次记分'")),
              QStringList{u8("0、6、1、3、7|7、5、4、3、2、1")});
    // Without AG the groups keep their own rules.
    EXPECT_EQ(meet.rows(u8("SELECT DISTINCT FDC, pScore FROM tb_Group")), QStringList{u8("8、1、3、9|9、7、6、5、4、3、2、1")});
    // Loading turns the stored -1 back into the two separate settings, so a save followed by a
    // load gives what was set.
    EXPECT_EQ(loaded().deduction, 0);
    EXPECT_TRUE(loaded().barNoShow);
}

// An unreadable 名次记分 row is reported and kept as it is until a rule is set in its place; a
// missing one takes the usual rule.
TEST_F(RegulationsTest, AnUnreadableRuleIsReportedAndNeverSavedOver)
{
    // The second number is a Chinese numeral instead of a digit, so the name cannot be read as a
    // rule although the points beside it could be.
    meet.exec({u8("UPDATE tb_sys SET Name = '0、六、1', vval = '7、5' WHERE Type = '名次记分'")});
    RegulationSettings s = loaded();
    EXPECT_TRUE(s.ruleUnreadable);
    EXPECT_EQ(s.unreadableRule, u8("0、六、1 / 7、5"));
    // No usual rule is put in for the unreadable one, because a filled-in rule would look like a
    // stored one. The original text is kept apart, as name and value joined by a slash.
    EXPECT_TRUE(s.rule.rule.points.isEmpty());
    s.place = u8("新场馆");
    // The save succeeds in spite of the unreadable rule: the new place is written and the rule row
    // is passed over.
    ASSERT_TRUE(regulations.save(s));
    EXPECT_EQ(meet.rows(u8("SELECT Name, vval FROM tb_sys WHERE Type = '名次记分'")), QStringList{u8("0、六、1|7、5")});
    EXPECT_EQ(meet.value(u8("SELECT vval FROM tb_sys WHERE Name = 'Place'")).toString(), u8("新场馆"));

    // A rule set in its place is saved.
    s.ruleUnreadable = false;
    // Setting a new rule alone is not enough; the flag cleared above is what tells save that the
    // row may be written again.
    s.rule = MeetRule{false, AdmissionRule{3, 1, 2, 4, {5, 3, 1}}};
    ASSERT_TRUE(regulations.save(s));
    EXPECT_EQ(meet.rows(u8("SELECT Name, vval FROM tb_sys WHERE Type = '名次记分'")), QStringList{u8("0、3、1、2、4|5、3、1")});

    meet.exec({u8("DELETE FROM tb_sys WHERE Type = '名次记分'")});
    const RegulationSettings missing = loaded();
    EXPECT_FALSE(missing.ruleUnreadable);
    EXPECT_EQ(missing.rule.rule.n1, 8);
}

TEST_F(RegulationsTest, RulePushedToEveryGroup)
{
    RegulationSettings s = loaded();
    // The true here does two things on saving: the rule is copied into both groups, and the meet's
    // own row starts with 1 instead of 0. The groups' FDC has just the four numbers, without that
    // flag.
    s.rule = MeetRule{true, AdmissionRule{3, 1, 2, 4, {5, 3, 1}}};
    ASSERT_TRUE(regulations.save(s));
    EXPECT_EQ(meet.rows(u8("SELECT gID, FDC, pScore FROM tb_Group ORDER BY gID")),
              (QStringList{u8("1|3、1、2、4|5、3、1"), u8("2|3、1、2、4|5、3、1")}));
    EXPECT_EQ(meet.rows(u8("SELECT Name, vval FROM tb_sys WHERE Type = '名次记分'")), QStringList{u8("1、3、1、2、4|5、3、1")});
}

TEST_F(RegulationsTest, ShorterMeetUnschedulesRoundsOfDroppedUnits)
{
    // The meet goes from six units to four. Units 1 to 4 are renamed for the new days and keep
    // their times, while 5 and 6 are deleted.
    RegulationSettings s = loaded();
    s.dateS = QDate(2027, 6, 1);
    s.dateE = QDate(2027, 6, 2);
    ASSERT_TRUE(regulations.save(s));
    EXPECT_EQ(meet.rows(u8("SELECT gcID, GameCell, gday, gCell, rQ, gcTime, gcTimeF FROM tb_GC ORDER BY gcID")),
              (QStringList{u8("1|6月1日（星期二）上午|2027-06-01|上午|2027年6月1日上午|01:00|01:30"),
                           u8("2|6月1日（星期二）下午|2027-06-01|下午|2027年6月1日下午|02:00|02:30"),
                           u8("3|6月2日（星期三）上午|2027-06-02|上午|2027年6月2日上午|03:00|03:30"),
                           u8("4|6月2日（星期三）下午|2027-06-02|下午|2027年6月2日下午|04:00|04:30")}));
    // The rounds that stood in units 5 and 6 are not deleted with them: they stay in the table
    // with gcID 0. The round in unit 2 keeps its place.
    EXPECT_EQ(meet.rows(u8("SELECT gID, eventID, gcID FROM tb_ER ORDER BY gID, eventID")),
              (QStringList{u8("1|1102|2"), u8("1|1103|0"), u8("2|1102|0")}));
    // Days 30 May to 3 June: rows 3 to 7; the fixed rows and their lines stay, row 8 never existed.
    EXPECT_EQ(meet.rows(u8("SELECT ID, NameDate FROM tb_wr ORDER BY ID")),
              (QStringList{u8("0|day0"), u8("1|day1"), u8("2|day2"), u8("3|5月30日"), u8("4|5月31日"), u8("5|6月1日"),
                           u8("6|6月2日"), u8("7|6月3日")}));
    EXPECT_EQ(meet.count(u8("tb_wrd")), 8);

    // A second save on the same object, now for one day. The day rows run from 30 May to 2 June,
    // numbers 3 to 6, so row 7 goes and its line in tb_wrd goes with it.
    s.dateS = QDate(2027, 6, 1);
    s.dateE = QDate(2027, 6, 1);
    ASSERT_TRUE(regulations.save(s));
    EXPECT_EQ(meet.rows(u8("SELECT gcID FROM tb_GC ORDER BY gcID")), (QStringList{u8("1"), u8("2")}));
    EXPECT_EQ(meet.rows(u8("SELECT ID FROM tb_wr WHERE ID >= 3 ORDER BY ID")),
              (QStringList{u8("3"), u8("4"), u8("5"), u8("6")}));
    EXPECT_EQ(meet.rows(u8("SELECT ID FROM tb_wrd ORDER BY ID")),
              (QStringList{u8("0"), u8("1"), u8("2"), u8("3"), u8("4"), u8("5"), u8("6")}));
}

TEST_F(RegulationsTest, LongerMeetAddsUnitsAndDays)
{
    RegulationSettings s = loaded();
    // The longest meet allowed: 15 days with two units each make 30 units, and 14 days after 12
    // May is the 26th.
    s.dateE = s.dateS.addDays(MeetMaxExtraDays);
    ASSERT_TRUE(regulations.save(s));
    EXPECT_EQ(meet.count(u8("tb_GC")), 30);
    EXPECT_EQ(meet.value(u8("SELECT GameCell FROM tb_GC WHERE gcID = 30")).toString(), u8("5月26日（星期三）下午"));
    // Numbers start at 3, two days come before the meet, 14 follow its first day and one comes
    // after the end: 3 + 2 + 14 + 1 = 20.
    EXPECT_EQ(meet.value(u8("SELECT MAX(ID) FROM tb_wr")).toInt(), 3 + 14 + 3);
    // Units 5 and 6 still exist in the longer meet, so none of the rounds loses its unit.
    EXPECT_EQ(meet.rows(u8("SELECT gcID FROM tb_ER ORDER BY gID, eventID")), (QStringList{u8("2"), u8("5"), u8("6")}));
}

TEST_F(RegulationsTest, FailedSaveChangesNothing)
{
    // A failure in each part of the batch: the rows, the groups, the units, the rounds, the days.
    for (const char *table : {"tb_sys", "tb_Group", "tb_GC", "tb_ER", "tb_wr", "tb_wrd"}) {
        // Each table gets its own meet, so that one refusal acts at a time and what an earlier
        // round set up cannot hide the failure under test.
        FixtureMeet failing;
        buildRegulationsMeet(failing);
        Regulations r(failing.da());
        RegulationSettings s = r.load(QDate(2027, 1, 1));
        s.gameName = u8("秋季运动会");
        s.dateS = QDate(2027, 6, 1);
        // The shorter meet is needed to reach the later tables: it drops units that have rounds
        // and a day row that has lines. Setting allGroups below is what makes the save write to
        // tb_Group.
        s.dateE = QDate(2027, 6, 1);
        s.rule.allGroups = true;
        const QStringList before = regulationsSnapshot(failing);
        refuseRegulationsWrites(failing, u8(table));
        EXPECT_FALSE(r.save(s)) << table;
        // The text shows that the save failed on the refusal set up above and not for some other
        // reason.
        EXPECT_TRUE(r.error().text().contains(u8("refused"))) << table << ": " << r.error().text().toStdString();
        EXPECT_EQ(regulationsSnapshot(failing), before) << table;
        EXPECT_EQ(failing.da().RunSqlNu, 0);
    }
}

// A new name takes the meet's archive folder along in the same save; a folder that cannot
// follow, or rows that cannot be written, leave both the meet and its archives as they were.
TEST_F(RegulationsTest, ANewNameTakesTheArchiveFolderAlongOrNothingIsSaved)
{
    TempAppFolder app;
    const QString oldName = loaded().gameName;
    // The parameter hides the fixture's meet: inside this lambda, and in the loop below, meet is a
    // name and not the database.
    auto archive = [&app](const QString &meet) {
        return app.file(QStringLiteral("GamesBackUp/%1/25年03月18日14时05分.ZB").arg(meet));
    };
    // Two folders are set up, the meet's own and one belonging to another meet, each with a file
    // in it so that a move or a merge can be noticed.
    for (const QString &meet : {oldName, u8("他届运动会")}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(archive(meet)).path()));
        QFile file(archive(meet));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(meet.toUtf8()) > 0);
    }
    // Tells save where the archives lie and under which name. The old name has to be taken before
    // the settings are changed.
    const Regulations::Archives archives{app.path(), oldName};
    RegulationSettings s = loaded();
    const QStringList before = regulationsSnapshot(meet);

    // Another meet's archives are never joined.
    s.gameName = u8("他届运动会");
    // The target folder exists already, so the whole save is refused and not just the move. The
    // reason is found in renameError, and the rows stay as they were.
    EXPECT_FALSE(regulations.save(s, archives));
    EXPECT_EQ(regulations.renameError(), u8("已有同名运动会“他届运动会”的存档"));
    EXPECT_EQ(regulationsSnapshot(meet), before);
    EXPECT_TRUE(QFileInfo::exists(archive(oldName)));

    // Rows that cannot be written keep the folder where it is.
    {
        FixtureMeet failing;
        buildRegulationsMeet(failing);
        Regulations r(failing.da());
        RegulationSettings renamed = r.load(QDate(2027, 1, 1));
        renamed.gameName = u8("秋季运动会");
        refuseRegulationsWrites(failing, u8("tb_wr"));
        // This meet shares the archives above but cannot write its day rows. An empty renameError
        // tells a caller that the rows failed and not the folder.
        EXPECT_FALSE(r.save(renamed, archives));
        EXPECT_TRUE(r.renameError().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(archive(oldName)));
        // The path of the archive file is its folder, so this makes sure that not even an empty
        // folder is left under the new name.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(archive(u8("秋季运动会"))).path()));
    }

    // The name as stored names the folder: as typed, a blank inside it kept.
    s.gameName = u8("秋季 运动会");
    ASSERT_TRUE(regulations.save(s, archives)) << regulations.error().text().toStdString();
    // The same object refused a rename earlier in this test, so its message from then must have
    // been cleared by this save.
    EXPECT_TRUE(regulations.renameError().isEmpty());
    EXPECT_EQ(meet.value(u8("SELECT vval FROM tb_sys WHERE Name = 'GameName'")).toString(), u8("秋季 运动会"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(archive(oldName)).path()));
    EXPECT_TRUE(QFileInfo::exists(archive(u8("秋季 运动会"))));
    EXPECT_TRUE(QFileInfo::exists(archive(u8("他届运动会"))));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A save that fails at its commit, after the archive folder has moved: the folder goes back to
// the name the meet still has, so that its next archive lands beside the earlier ones.
TEST_F(RegulationsTest, ACommitThatFailsAfterTheMoveTakesTheFolderBack)
{
    TempAppFolder app;
    const QString oldName = loaded().gameName;
    const QString archive = app.file(QStringLiteral("GamesBackUp/%1/25年03月18日14时05分.ZB").arg(oldName));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(archive).path()));
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    }
    // Taken before the commit failure is arranged, so the comparison at the end is with the meet
    // as it was first built.
    const QStringList before = regulationsSnapshot(meet);
    failRegulationsCommit(meet);
    RegulationSettings s = loaded();
    s.gameName = u8("秋季运动会");

    EXPECT_FALSE(regulations.save(s, Regulations::Archives{app.path(), oldName}));
    // The error must be the foreign-key failure arranged by failRegulationsCommit. If an earlier
    // statement failed instead, the way back after the move would not be tested.
    EXPECT_TRUE(regulations.error().text().contains(u8("FOREIGN KEY"))) << regulations.error().text().toStdString();
    // Both being empty means that the folder could be moved and could be moved back; the save
    // still reports failure because of the database error alone.
    EXPECT_TRUE(regulations.renameError().isEmpty());
    EXPECT_TRUE(regulations.folderBackError().isEmpty());
    EXPECT_EQ(regulationsSnapshot(meet), before);
    EXPECT_TRUE(QFileInfo(archive).isFile());
    EXPECT_FALSE(QFileInfo::exists(app.file(u8("GamesBackUp/秋季运动会"))));
}

TEST_F(RegulationsTest, ResetClearsEntriesAndKeepsTheSetup)
{
    QSqlError error;
    ASSERT_TRUE(clearEntriesForNewMeet(meet.da(), &error)) << error.text().toStdString();
    for (const char *table : {"tb_Ath", "tb_Sign", "tb_Result", "tb_BC", "tb_TeamLD"})
        EXPECT_EQ(meet.count(u8(table)), 0) << table;
    // The rows stay and only their state is blanked. One distinct blank value proves that rows are
    // left, since an emptied table would give an empty list.
    EXPECT_EQ(meet.rows(u8("SELECT DISTINCT state FROM tb_SG")), QStringList{QString()});
    EXPECT_EQ(meet.rows(u8("SELECT DISTINCT isFZ FROM tb_ER")), QStringList{u8("N")});
    // Teams keep their names and passwords; their people and import marker go.
    EXPECT_EQ(meet.rows(u8("SELECT tName, TZ, Leader, coacher, ostMD5, sUser, sPassword FROM tb_Team ORDER BY tID")),
              (QStringList{u8("东中|||||u|pw"), u8("西中|||||u|pw")}));
    // The TMaID row is set to -1 and not deleted.
    EXPECT_EQ(meet.value(u8("SELECT vval FROM tb_sys WHERE Type = 'TMaID' AND Name = 'TMaID'")).toString(), u8("-1"));
    // The rounds, units, groups and extra coaches keep their number, so the programme can be used
    // again for the next meet.
    EXPECT_EQ(meet.count(u8("tb_ER")), 3);
    EXPECT_EQ(meet.count(u8("tb_GC")), 6);
    EXPECT_EQ(meet.count(u8("tb_Group")), 2);
    EXPECT_EQ(meet.count(u8("tb_ExCoach")), 1);

    // Clearing the teams is a separate step, and it takes the tb_ExCoach rows along that the first
    // step had left.
    ASSERT_TRUE(clearTeamsForNewMeet(meet.da(), &error));
    EXPECT_EQ(meet.count(u8("tb_Team")), 0);
    EXPECT_EQ(meet.count(u8("tb_ExCoach")), 0);
}

TEST_F(RegulationsTest, FailedResetChangesNothing)
{
    // The tables are ones that the reset deletes from or updates, so a refusal at any of them has
    // to undo the writes made to the others.
    for (const char *table : {"tb_Ath", "tb_SG", "tb_Team", "tb_sys"}) {
        FixtureMeet failing;
        buildRegulationsMeet(failing);
        const QStringList before = regulationsSnapshot(failing);
        refuseRegulationsWrites(failing, u8(table));
        QSqlError error;
        EXPECT_FALSE(clearEntriesForNewMeet(failing.da(), &error)) << table;
        EXPECT_TRUE(error.text().contains(u8("refused"))) << table;
        EXPECT_EQ(regulationsSnapshot(failing), before) << table;
    }
    FixtureMeet failing;
    buildRegulationsMeet(failing);
    const QStringList before = regulationsSnapshot(failing);
    // Refusing the extra coaches checks the second step in the same way: the teams must still be
    // there when the rows that go with them cannot be deleted.
    refuseRegulationsWrites(failing, u8("tb_ExCoach"));
    QSqlError error;
    EXPECT_FALSE(clearTeamsForNewMeet(failing.da(), &error));
    EXPECT_EQ(regulationsSnapshot(failing), before);
}
