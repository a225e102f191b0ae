// The upgrade steps of the 2009 to 2018 layouts: each brings the layout before it to its own,
// changes nothing when run again, and does its work on the rows of a small meet.
#include "support/layoutdb.h"
#include "support/meetdbtest.h"
#include "support/msgboxhook.h"
#include "support/sqlrows.h"

#include "meetdb/upgrade.h"
#include "meetdb/upgrade2009.h"
#include "setup/subevents.h"

#include <QRegularExpression>

namespace {

// The catalogue's routines as the program hands them to the driver.
SubEventRoutines catalogueRoutines2009()
{
    // Only the renumbering is filled in. The other routines stay empty, as the steps tested here
    // need none of them.
    SubEventRoutines routines;
    routines.RenumberSubEvents = [](DataAccess &da) { return RenumberSubEvents(da); };
    return routines;
}

// The parts of one step, as the program's table holds them.
QList<UpgradeStep> stepParts2009(qint64 stamp)
{
    // Keeps the order of the program's table, so a schema part comes before the data part that
    // relies on it. A stamp the table does not know gives an empty list, and then nothing would
    // run.
    QList<UpgradeStep> parts;
    for (const UpgradeStep &step : upgradeSteps())
        if (step.stamp == stamp)
            parts << step;
    return parts;
}

// Every table's rows and the schema, to see that a second run changes nothing.
QStringList wholeDatabase2009(const QSqlDatabase &db)
{
    // Schema lines come first, then each row as "table:row". The prefix keeps equal rows of
    // different tables apart, and the test of the refused step uses it to pick out single tables.
    // SQLite's own tables are skipped.
    QStringList out = sortedLayoutLines(db);
    for (const QString &table : sqlRows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                                           " AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        for (const QString &row : tableRows(db, table))
            out << table + QLatin1Char(':') + row;
    return out;
}

// Runs the step's parts again, straight, and expects no change and no failed statement.
void expectSecondRunChangesNothing(LayoutDb &meet, qint64 stamp)
{
    const QStringList before = wholeDatabase2009(meet.db());
    // The parts are called directly because the driver would skip them: their stamp is already
    // stored. This checks that each part can stand a repeat by itself, without the protection of
    // the stamp.
    UpgradeContext ctx{meet.da, meet.db(), stamp, {}, catalogueRoutines2009().RenumberSubEvents};
    // Set to zero just before the run, so the check after it counts only what the repeated parts
    // did and not statements from the first run or the test's own set-up.
    meet.da.RunSqlNu = 0;
    for (const UpgradeStep &part : stepParts2009(stamp))
        EXPECT_EQ(part.run(ctx).kind, StepResult::Done) << part.name.toStdString();
    EXPECT_EQ(meet.da.RunSqlNu, 0) << meet.da.lastError().text().toStdString();
    EXPECT_EQ(wholeDatabase2009(meet.db()), before);
}

// Lines of one listing missing from the other, for a readable failure.
QStringList linesNotIn(const QStringList &lines, const QStringList &other)
{
    // Compares without regard to case, since SQLite treats table and column names that way. Only
    // the presence of a line counts, not how often it occurs, so the caller asks in both
    // directions.
    QStringList out;
    for (const QString &line : lines)
        if (!other.contains(line, Qt::CaseInsensitive))
            out << line;
    return out;
}

// One link in the chain of layouts: the database is built at the first stamp, and after the step
// it must match one built directly at the second.
struct StepLayoutCase {
    const char *label;
    qint64 previous; // the stamp of the layout the step starts from
    qint64 stamp;
};

std::string stepLayoutLabel(const testing::TestParamInfo<StepLayoutCase> &info)
{
    return info.param.label;
}

} // namespace

class StepLayoutTest : public testing::TestWithParam<StepLayoutCase> {
protected:
    MsgBoxHook m_boxes;
};

TEST_P(StepLayoutTest, BringsTheLayoutBeforeItToItsOwnAndChangesNothingTheSecondTime)
{
    const StepLayoutCase c = GetParam();
    // Starts from the layout just before the step, so that every difference found later is the
    // work of this one step and of the repairs of every open.
    LayoutDb meet(c.previous);
    const UpgradeOutcome outcome = meet.upgrade(stepParts2009(c.stamp), catalogueRoutines2009());
    ASSERT_FALSE(outcome.failed) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.stepsRefused.isEmpty());
    // Stamps are stored with at least six digits: 90414 is padded to "090414", while 100423
    // already has six and stays as it is.
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"),
              QStringList{QString::number(c.stamp).rightJustified(6, QLatin1Char('0'))});
    EXPECT_EQ(meet.rows("PRAGMA foreign_key_check"), QStringList{});
    // The next open makes the repairs of every open, which the layout at the stamp has had too.
    meet.upgrade({});

    // The reference layout gets the repairs of every open as well. Without them, each change those
    // repairs make would look like a difference made by the step.
    LayoutDb target(c.stamp);
    target.upgrade({});
    const QStringList got = sortedLayoutLines(meet.db());
    const QStringList wanted = sortedLayoutLines(target.db());
    // One direction finds what the step made too much of, the other what it left out. Two separate
    // checks put the offending lines straight into the failure message.
    EXPECT_EQ(linesNotIn(got, wanted), QStringList{}) << "made by the step but not in its layout";
    EXPECT_EQ(linesNotIn(wanted, got), QStringList{}) << "in the step's layout but not made";

    expectSecondRunChangesNothing(meet, c.stamp);
}

// Each case starts at the stamp where the one before it ended, so together they cover the way from
// 90323 to 180901 without a gap.
INSTANTIATE_TEST_SUITE_P(Steps, StepLayoutTest,
                         testing::Values(StepLayoutCase{"Widths090414", 90323, 90414},
                                         StepLayoutCase{"Chapters090901", 90414, 90901},
                                         StepLayoutCase{"CombinedEvents100423", 90901, 100423},
                                         StepLayoutCase{"Identity101018", 100423, 101018},
                                         StepLayoutCase{"Layouts140224", 101018, 140224},
                                         StepLayoutCase{"Grades140228", 140224, 140228},
                                         StepLayoutCase{"Results180901", 140228, 180901}),
                         stepLayoutLabel);

TEST(Upgrade090901Test, AddsOnlyTheChaptersTheBookLacks)
{
    LayoutDb meet(90414);
    // Book 1 already has chapters 3 and 13, the latter with a name, page and parameter of the
    // user's own. Book 2 holds nothing but a chapter 13.
    meet.exec({"INSERT INTO tb_book (bID, ID, chName, chSel, chP, Parameter, chPN) VALUES"
               " (1, 3, '竞赛规程', 1, 3, 0, 5), (1, 13, '日程（本会）', 1, 7, 2, 9), (2, 13, '别册', 1, 13, 0, 1)"});
    ASSERT_FALSE(meet.upgrade(stepParts2009(90901)).failed);
    // Chapters 12, 14 and 15 are added unselected, while 3 and 13 keep every value the user gave
    // them. Adding 13 regardless would have doubled or overwritten it. Book 2 stays at its single
    // row, as checked next.
    EXPECT_EQ(meet.rows("SELECT ID, chName, chSel, chP, Parameter FROM tb_book WHERE bID = 1 ORDER BY ID"),
              (QStringList{"3|竞赛规程|1|3|0", "12|开闭幕式|0|<null>|0", "13|日程（本会）|1|7|2",
                           "14|大会活动日程|0|<null>|0", "15|裁判员、教练员、运动员守则|0|15|0"}));
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_book WHERE bID = 2"), QStringList{"1"});
    EXPECT_FALSE(liveColumn(meet.db(), "tb_book", "chPN").has_value());
    expectSecondRunChangesNothing(meet, 90901);
}

namespace {

// Group 1 holds two men's combined events (the old 190 and 192) and a women's one it does not
// select; group 2 holds none. Each group has a legacy sub-event round (8) with a heat and a
// result, and an athlete is entered in the first combined event.
void fillCombinedEventsMeet(LayoutDb &meet)
{
    // The statements run from parent to child, as the relations require. The sub-events are untidy
    // on purpose: both of 190's stand at position 1 with 152 put in before 101, and 290's only one
    // is at position 3, so renumbering has something to correct.
    meet.exec({
        "INSERT INTO tb_Group (gID, gName, agID) VALUES (1, '甲组', 1), (2, '乙组', 1)",
        "INSERT INTO tb_evID (evID, sex, event, TF, sel) VALUES (101, '男子', '100米', '径赛', 1),"
        " (152, '男子', '跳远', '田赛', 1), (201, '女子', '100米', '径赛', 1), (190, '男子', '十项全能', '全能', 1),"
        " (192, '男子', '五项全能', '全能', 1), (290, '女子', '七项全能', '全能', 1)",
        "INSERT INTO tb_comsubevent (evID, subevID, pos, roundname, SSevID) VALUES (190, 152, 1, 'A', 152),"
        " (190, 101, 1, 'A', 101), (192, 101, 1, 'A', 101), (290, 201, 3, 'A', 201)",
        "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1152, 1, 152, 1),"
        " (1201, 1, 201, 1), (1190, 1, 190, 1), (1192, 1, 192, 1), (1290, 1, 290, 1)",
        "INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1101, 1), (1, 1152, 1), (1, 1201, 1), (1, 1190, 1),"
        " (1, 1192, 1), (1, 1290, 0), (2, 1101, 1)",
        "INSERT INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中'), (2001, 2, '一中')",
        "INSERT INTO tb_Ath (athID, tID, name, sex, DfXs) VALUES (10, 1001, '张三', '男', 0.5), (20, 2001, '李四', '男', 1)",
        "INSERT INTO tb_Sign (athID, gID, eventID) VALUES (10, 1, 1190)",
        "INSERT INTO tb_ER (gID, eventID, roundID, roundName) VALUES (1, 1101, 8, '1/2'), (1, 1201, 8, '1/1'),"
        " (2, 1101, 8, '1/2'), (1, 1190, 9, '总分')",
        "INSERT INTO tb_SG (gID, eventID, roundID, sgID) VALUES (1, 1101, 8, 1)",
        "INSERT INTO tb_Result (gID, eventID, roundID, athID, result) VALUES (1, 1101, 8, 10, '11.50'),"
        " (2, 1101, 8, 20, '12.00')",
    });
}

} // namespace

TEST(Upgrade100423Test, CombinedEventsMoveAndLegacyRoundsTakeTheFirstCombinedEventsNumber)
{
    LayoutDb meet(90901);
    fillCombinedEventsMeet(meet);
    const UpgradeOutcome outcome = meet.upgrade(stepParts2009(100423), catalogueRoutines2009());
    ASSERT_FALSE(outcome.failed) << outcome.error.toStdString();
    EXPECT_EQ(meet.rows("PRAGMA foreign_key_check"), QStringList{});

    // Each combined event moves up by 220: 190 to 410, 192 to 412 and 290 to 510. Group events
    // move with it, from 1190 to 1410 for instance, and so does the athlete's entry, all without
    // leaving a broken reference.
    EXPECT_EQ(meet.rows("SELECT evID FROM tb_evID WHERE TF = '全能' ORDER BY evID"),
              (QStringList{"410", "412", "510"}));
    EXPECT_EQ(meet.rows("SELECT eventID, evID FROM tb_JBevent WHERE evID >= 400 ORDER BY eventID"),
              (QStringList{"1410|410", "1412|412", "1510|510"}));
    EXPECT_EQ(meet.rows("SELECT gID, eventID, sel FROM tb_Event WHERE eventID > 1400 ORDER BY eventID"),
              (QStringList{"1|1410|1", "1|1412|1", "1|1510|0"}));
    EXPECT_EQ(meet.rows("SELECT athID, eventID FROM tb_Sign"), QStringList{"10|1410"});

    // Group 1's men's rounds take 10 (410 is found before 412), the women's take 10 from the
    // event the group holds without selecting it; group 2 has no combined event.
    EXPECT_EQ(meet.rows("SELECT gID, eventID, roundID FROM tb_ER ORDER BY gID, eventID, roundID"),
              (QStringList{"1|1101|10", "1|1201|10", "1|1410|9", "2|1101|8"}));
    // Heats and results must follow their round from 8 to 10, or they would point at a round that
    // no longer exists. Group 2's round stays at 8, and so does its result.
    EXPECT_EQ(meet.rows("SELECT gID, eventID, roundID, sgID FROM tb_SG"), QStringList{"1|1101|10|1"});
    EXPECT_EQ(meet.rows("SELECT gID, roundID, athID, result FROM tb_Result ORDER BY gID"),
              (QStringList{"1|10|10|11.50", "2|8|20|12.00"}));

    // Sub-events follow their combined event, numbered and named, with coefficient 1.
    EXPECT_EQ(meet.rows("SELECT evID, subevID, pos, roundname, ERname, DfXs FROM tb_comsubevent"
                        " ORDER BY evID, pos"),
              (QStringList{"410|101|1|1/2|十项全能_100米|1", "410|152|2|2/2|十项全能_跳远|1",
                           "412|101|1|1/1|五项全能_100米|1", "510|201|1|1/1|七项全能_100米|1"}));
    // The athletes' column is dropped, and the 0.5 of athlete 10 is not carried over: the
    // coefficient now stands with the sub-events and is 1 throughout. The athletes themselves
    // remain.
    EXPECT_FALSE(liveColumn(meet.db(), "tb_Ath", "DfXs").has_value());
    EXPECT_EQ(meet.rows("SELECT athID, name FROM tb_Ath ORDER BY athID"), (QStringList{"10|张三", "20|李四"}));

    expectSecondRunChangesNothing(meet, 100423);
}

TEST(Upgrade140224Test, BuiltInCardAndCertificateLayoutsReplaceTheUsersOwn)
{
    LayoutDb meet(101018);
    // Two of the user's rows bear names the built-in layouts use as well, and 'mine' does not. All
    // three must go, while the row of type 'Other' shows that further settings are left alone.
    meet.exec({"INSERT INTO tb_sys (Type, Name, vval) VALUES ('Card', 'C-T-P', '1|2|3'), ('Card', 'mine', 'x'),"
               " ('Award', 'lb0', '我的奖状'), ('Other', 'keep', 'y')"});
    ASSERT_FALSE(meet.upgrade(stepParts2009(140224)).failed);

    // In the order the windows read them.
    EXPECT_EQ(meet.rows("SELECT Name FROM tb_sys WHERE Type = 'Card' ORDER BY rowid"),
              (QStringList{"C-T-P", "tLTcW", "tR0", "tR1", "tR2", "tR3", "tR4", "tR5", "pTable", "lb", "lb"}));
    // Three names give four rows because 'lb' occurs twice. Rows that share a name are told apart
    // only by the order in which they were written, hence the sorting by rowid.
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'Card' AND Name IN ('C-T-P', 'tR0', 'lb') ORDER BY rowid"),
              (QStringList{"95|66|0|0|1|1|1|1|124|124|99|99|0|1|1",
                           "姓 名:|宋体|12|0|0|0|<姓名>(<性别>)|宋体|12|0|0|0|450",
                           "1560|630|运动员证|隶书|27.75|1|0|255",
                           "1065|225|×××学校第×届田径运动会|宋体|14.25|1|1|16711680"}));
    const QStringList award = meet.rows("SELECT Name FROM tb_sys WHERE Type = 'Award' ORDER BY rowid");
    EXPECT_EQ(award, (QStringList{"Paper1", "lb1", "lb1", "lb1", "lb1", "lb1", "lb1", "Paper0", "lb0", "lb0", "lb0",
                                  "lb0", "lb0", "lb0"}));
    // Takes the second of the six 'lb0' rows. Its text contains line breaks and placeholders in
    // angle brackets, which must arrive in the table unchanged.
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'Award' AND Name = 'lb0' ORDER BY rowid LIMIT 1 OFFSET 1"),
              QStringList{"435|2640|9555|1530|  您在<运动会名>中\r\n参加 <组别> <性别> <项目>，\r\n以 <成绩> 荣获：|宋体|21|0|0|0|0"});
    // Searches by value and not by name, since C-T-P and lb0 exist again with new contents.
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_sys WHERE vval IN ('1|2|3', 'x', '我的奖状')"), QStringList{"0"});
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'Other'"), QStringList{"y"});
    expectSecondRunChangesNothing(meet, 140224);
}

namespace {

// A catalogue of the old layout (the men's steeplechase at 122) with group events, entries and
// grade standards. 122 and 126 lie closer together than the shift that moves them.
void fillOldTrackLayout(LayoutDb &meet)
{
    // In this catalogue 122 has to become 126, 126 has to become 130 and 130 has to become 134.
    // Moved from the lowest number upwards, an event would run into a number that is still taken,
    // so the data tests the order of the moves as well as their size.
    meet.exec({
        "INSERT INTO tb_Group (gID, gName, agID) VALUES (1, '甲组', 1)",
        "INSERT INTO tb_evID (evID, sex, event, TF, sel) VALUES (101, '男子', '100米', '径赛', 1),"
        " (113, '男子', '110米栏', '径赛', 0), (117, '男子', '100米栏', '径赛', 1), (119, '男子', '200米栏', '径赛', 1),"
        " (120, '男子', '400米栏', '径赛', 1), (122, '男子', '3000米障碍', '径赛', 1), (126, '男子', '5000米', '径赛', 1),"
        " (130, '男子', '马拉松', '径赛', 1),"
        " (141, '男子', '趣味接力', '径赛', 1), (153, '男子', '三级跳远', '田赛', 1), (217, '女子', '100米栏', '径赛', 1),"
        " (220, '女子', '400米栏', '径赛', 1), (222, '女子', '3000米障碍', '径赛', 1)",
        "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1120, 1, 120, 1), (1122, 1, 122, 1),"
        " (1220, 1, 220, 1)",
        "INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1120, 1), (1, 1122, 1), (1, 1220, 1)",
        "INSERT INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')",
        "INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (10, 1001, '张三', '男'), (11, 1001, '李梅', '女')",
        "INSERT INTO tb_Sign (athID, gID, eventID) VALUES (10, 1, 1120), (11, 1, 1220)",
        "INSERT INTO tb_evDJ (evID, Mode, WJ, DJ, J1, J2, J3, SJ) VALUES (119, '电计', '', '', '25.00', '', '', ''),"
        " (120, '电计', '', '', '55.00', '', '', ''), (153, '', '16.00', '15.00', '14.00', '13.00', '12.00', '11.00'),"
        " (101, '手计', '', NULL, '', '', '', '12.00')",
    });
}

} // namespace

TEST(Upgrade140228Test, OldLayoutShiftsGainsTheNewEventsAndTheStandards)
{
    LayoutDb meet(140224);
    fillOldTrackLayout(meet);
    MsgBoxHook boxes;
    const UpgradeOutcome outcome = meet.upgrade(stepParts2009(140228));
    ASSERT_FALSE(outcome.failed) << outcome.error.toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.rows("PRAGMA foreign_key_check"), QStringList{});

    // 113 is deleted; the new events take 117, 121, 125, 221 and 225; the rest moved up.
    EXPECT_EQ(meet.rows("SELECT evID, event FROM tb_evID WHERE TF = '径赛' ORDER BY evID"),
              (QStringList{"101|100米", "117|110米栏", "118|100米栏", "120|200米栏", "121|300米栏", "122|400米栏",
                           "125|2000米障碍", "126|3000米障碍", "130|5000米", "134|马拉松", "145|趣味接力", "218|100米栏",
                           "221|300米栏", "224|400米栏", "225|2000米障碍", "226|3000米障碍"}));
    // A new event comes with its result mask and round set but with sel 0, so the meet does not
    // offer it until someone selects it.
    EXPECT_EQ(meet.rows("SELECT RF, MpG, NpG, rounds, sel, BZ, CSE FROM tb_evID WHERE evID = 125"),
              QStringList{"#:##.##|10|15|决赛|0|1|0"});
    // Group events keep eventID = 1000 + evID, and the entries follow them.
    EXPECT_EQ(meet.rows("SELECT eventID, evID FROM tb_JBevent ORDER BY eventID"),
              (QStringList{"1122|122", "1126|126", "1224|224"}));
    // The number 1122 is old and new at once: the old 1122 becomes 1126, and the old 1120 becomes
    // 1122. Athlete 10 was entered in 1120, so 1122 is right only if the entry moved exactly once.
    EXPECT_EQ(meet.rows("SELECT athID, eventID FROM tb_Sign ORDER BY athID"), (QStringList{"10|1122", "11|1224"}));

    // Remarks go by the new numbers, so they must be written after the shift. The hurdles at 117
    // to 122 show this: before the shift 120 was the 400 m hurdles, now it is the 200 m hurdles.
    EXPECT_EQ(meet.rows("SELECT evID, remark FROM tb_evID WHERE remark IS NOT NULL ORDER BY evID"),
              (QStringList{"117|栏高0.990米", "118|栏高0.914米,栏距9.14米", "120|栏高0.762米,栏距19米",
                           "121|栏高0.762米", "122|栏高0.914米,栏距35米", "221|栏高0.762米",
                           "224|栏高0.762米,栏距35米"}));

    // Standards: new rows for the new events, "-" keeps J1..J3 and SJ is never written; the
    // old 119 (now 120) loses its standards, rows left empty go.
    EXPECT_EQ(meet.rows("SELECT evID, Mode, WJ, DJ, J1, J2, J3, SJ FROM tb_evDJ WHERE evID IN (101, 117, 120, 122, 153)"
                        " ORDER BY evID, Mode"),
              (QStringList{"117|手计|||13.99|15.40|17.40|<null>", "117|电计|||14.23|15.64|16.64|<null>",
                           "122|电计|||55.00|||", "153||16.85|16.40|14.00|13.00|12.00|11.00"}));
    EXPECT_EQ(meet.rows("SELECT J3 FROM tb_evDJ WHERE evID = 224 AND Mode = '电计'"), QStringList{"1:16.00"});
    // The catalogue of this meet has no event 410, so no standards may be written for it.
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_evDJ WHERE evID = 410"), QStringList{"0"});

    expectSecondRunChangesNothing(meet, 140228);
}

struct NewLayoutCase {
    const char *label;
    // Whether another event already holds 224, the number the women's 400 m hurdles should move to
    // from 222. If so, the hurdles stay at 222 and the step must still complete.
    bool has224;
};

class Upgrade140228NewLayoutTest : public testing::TestWithParam<NewLayoutCase> {};

TEST_P(Upgrade140228NewLayoutTest, NoShiftButTheWomensHurdlesRemarksStandardsAndDeletions)
{
    LayoutDb meet(140224);
    // Here 122 is already the men's 400 m hurdles and not the steeplechase, which marks the newer
    // numbering. Shifting again would move correct events away, so only single corrections are
    // due. The group events 1222 and 1113 show what happens to dependants of a moved and of a
    // deleted event.
    meet.exec({
        "INSERT INTO tb_Group (gID, gName, agID) VALUES (1, '甲组', 1)",
        "INSERT INTO tb_evID (evID, sex, event, TF, sel) VALUES (113, '男子', '110米栏', '径赛', 1),"
        " (115, '男子', '110米栏', '径赛', 1), (122, '男子', '400米栏', '径赛', 1), (222, '女子', '400米栏', '径赛', 1),"
        " (223, '女子', '400米栏', '径赛', 1), (231, '女子', '马拉松', '径赛', 1)",
        "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1222, 1, 222, 1), (1113, 1, 113, 1)",
        "INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1222, 1), (1, 1113, 1)",
    });
    if (GetParam().has224)
        meet.exec({"INSERT INTO tb_evID (evID, sex, event, TF, sel) VALUES (224, '女子', '趣味跑', '径赛', 1)"});
    const UpgradeOutcome outcome = meet.upgrade(stepParts2009(140228));
    ASSERT_FALSE(outcome.failed) << outcome.error.toStdString();
    EXPECT_EQ(outcome.stepsRun, (QStringList{"UpDB140228Schema", "UpDB140228"}));
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"), QStringList{"140228"});

    // No shift and no new event; 113, 115 and 223 are gone, with their group events.
    const QStringList hurdles = GetParam().has224 ? QStringList{"122|400米栏", "222|400米栏", "224|趣味跑", "231|马拉松"}
                                                  : QStringList{"122|400米栏", "224|400米栏", "231|马拉松"};
    EXPECT_EQ(meet.rows("SELECT evID, event FROM tb_evID ORDER BY evID"), hurdles);
    // A free 224 takes the hurdles and their group event becomes 1224. With 224 occupied the group
    // event stays at 1222. The one for 113 disappears with its event either way.
    EXPECT_EQ(meet.rows("SELECT eventID, evID FROM tb_JBevent"),
              QStringList{GetParam().has224 ? "1222|222" : "1224|224"});
    EXPECT_EQ(meet.rows("SELECT eventID FROM tb_Event"), QStringList{GetParam().has224 ? "1222" : "1224"});
    // The remark is given by event number, so row 224 carries it in both cases, whichever event
    // holds that number.
    EXPECT_EQ(meet.rows("SELECT remark FROM tb_evID WHERE evID IN (122, 224) ORDER BY evID"),
              (QStringList{"栏高0.914米,栏距35米", "栏高0.762米,栏距35米"}));
    // The marathon's standards in the event's own mask.
    EXPECT_EQ(meet.rows("SELECT Mode, WJ, DJ, J1 FROM tb_evDJ WHERE evID = 231"), QStringList{"|2:34:00|2:40:00|<null>"});
}

INSTANTIATE_TEST_SUITE_P(Catalogues, Upgrade140228NewLayoutTest,
                         testing::Values(NewLayoutCase{"WomensHurdlesMove", false},
                                         NewLayoutCase{"NumberTakenStaysAndTheStepCompletes", true}),
                         [](const testing::TestParamInfo<NewLayoutCase> &info) { return info.param.label; });

TEST(Upgrade140228Test, TooManyTrackEventsBringTheMessageNoChangeAndTheLaterStepsRun)
{
    LayoutDb meet(140224);
    fillOldTrackLayout(meet);
    // Under the shift of 4 that takes 141 to 145, this event would land on 250. The step refuses
    // such a catalogue as a whole instead of moving part of it.
    meet.exec({"INSERT INTO tb_evID (evID, sex, event, TF, sel) VALUES (246, '女子', '趣味跑', '径赛', 1)"});
    const QStringList before = wholeDatabase2009(meet.db());
    MsgBoxHook boxes;
    QList<UpgradeStep> steps = stepParts2009(140228);
    // A later step is added to show that a refusal does not end the run: 180901 still runs and
    // records its stamp.
    steps << stepParts2009(180901);

    const UpgradeOutcome outcome = meet.upgrade(steps);

    EXPECT_FALSE(outcome.failed);
    // Both parts must refuse. If the schema part went through alone, the remark column would
    // change although the data that needs it never arrived. The user still sees a single box, as
    // checked below.
    EXPECT_EQ(outcome.stepsRefused, (QStringList{"UpDB140228Schema", "UpDB140228"}));
    EXPECT_EQ(outcome.stepsRun, QStringList{"UpDB180901"});
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().title, "提示");
    EXPECT_EQ(boxes.shown().first().style, MsgInformation);
    EXPECT_EQ(boxes.shown().first().prompt,
              "运动会项目定义了太多径赛类趣味项目！\r\n\r\n进入主界面后，请务必进入 基本设置—>项目定义，删除不必要的"
              "径赛类趣味项目\r\n\r\n然后马上退出软件，再重新打开软件\r\n\r\n这样才可以完成“2014年最新等级标准数据更新”！");
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"), QStringList{"180901"});
    // Nothing of the refused step: the catalogue, its remarks' width and the standards stand.
    for (const char *table : {"tb_evID", "tb_JBevent", "tb_Sign", "tb_evDJ"}) {
        const QString prefix = QString::fromLatin1(table);
        // Step 180901 alters other tables, so the whole database cannot be compared. The pattern
        // keeps the lines of one table, rows as well as schema, and the character required after
        // the name shuts out tables whose names merely begin the same way.
        const auto ofTable = [&](const QStringList &lines) {
            return lines.filter(QRegularExpression(QStringLiteral("^%1[:. ]").arg(prefix)));
        };
        EXPECT_EQ(ofTable(wholeDatabase2009(meet.db())), ofTable(before)) << table;
    }
}

namespace {

struct UnmovableEventCase {
    const char *label;
    qint64 previous;                 // the layout the step starts from
    qint64 stamp;                    // the step
    // Puts the meet's rows in before the trigger is created, so the trigger hinders the step and
    // not the set-up.
    void (*fill)(LayoutDb &meet);
    int refused;                     // the catalogue event whose number cannot change
};

std::string unmovableEventLabel(const testing::TestParamInfo<UnmovableEventCase> &info)
{
    return info.param.label;
}

} // namespace

class UnmovableEventTest : public testing::TestWithParam<UnmovableEventCase> {};

// A catalogue event that cannot take its new number (a broken row, a full disk) must not leave
// the step half done with that event under its old number: the step fails, keeps nothing and
// says so, and its stamp stays unwritten so that the next open runs it again.
TEST_P(UnmovableEventTest, FailsTheStepAndKeepsNothingOfIt)
{
    const UnmovableEventCase &c = GetParam();
    LayoutDb meet(c.previous);
    c.fill(meet);
    // The trigger stands in for any reason a number cannot change, and it refuses one event only.
    // ABORT takes back just the statement that failed, so moves made by earlier statements of the
    // step have to be undone by rolling back its transaction.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_move BEFORE UPDATE OF evID ON tb_evID WHEN OLD.evID = %1"
                              " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                   .arg(c.refused)});
    // The catalogue, what refers to it, and the stamp (the step's schema part, which has its
    // own transaction, may change other columns of these tables).
    const auto catalogue = [&] {
        QStringList out;
        for (const char *table : {"tb_evID", "tb_JBevent", "tb_Event", "tb_Sign", "tb_evDJ", "tb_ER"})
            for (const QString &row : tableRows(meet.db(), QString::fromLatin1(table)))
                out << QString::fromLatin1(table) + QLatin1Char(':') + row;
        // Sub-events are compared by their two ids only, because the schema part may already have
        // changed other columns. The stamp row is included, which proves that the step will be due
        // again at the next open.
        return out + meet.rows("SELECT evID, subevID FROM tb_comsubevent ORDER BY evID, subevID")
               + meet.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB'");
    };
    const QStringList before = catalogue();
    MsgBoxHook boxes;

    const UpgradeOutcome outcome = meet.upgrade(stepParts2009(c.stamp), catalogueRoutines2009());

    EXPECT_TRUE(outcome.failed);
    // The database's own message must reach the outcome, so that the box names the real cause.
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("refused"))) << outcome.error.toStdString();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().title, upgradeErrorTitle());
    // Filtering by "Schema" must leave the list as it is, so whatever completed was a schema part.
    // An empty list passes too, which covers a step without such a part.
    EXPECT_EQ(outcome.stepsRun.filter(QStringLiteral("Schema")), outcome.stepsRun); // the data part did not complete
    EXPECT_EQ(catalogue(), before);
}

// Both chosen events would move if nothing stopped them, 192 to 412 and 130 to 134, so the trigger
// is sure to be hit.
INSTANTIATE_TEST_SUITE_P(
    Steps, UnmovableEventTest,
    testing::Values(UnmovableEventCase{"CombinedEvents100423", 90901, 100423, fillCombinedEventsMeet, 192},
                    UnmovableEventCase{"OldTrackLayout140228", 140224, 140228, fillOldTrackLayout, 130}),
    unmovableEventLabel);

TEST(Upgrade180901Test, LegOrdersWithoutTheirColumnGoAndResultsGetTheirDefaults)
{
    LayoutDb meet(140228);
    // Result 10 has NULL in all four columns that get defaults and result 11 has values in all of
    // them, so filling gaps can be told from overwriting. The leg order is written while its table
    // still has no TathID.
    meet.exec({
        "INSERT INTO tb_Group (gID, gName, agID) VALUES (1, '甲组', 1)",
        "INSERT INTO tb_evID (evID, sex, event, TF, sel) VALUES (120, '男子', '4×100米', '径赛', 1)",
        "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1120, 1, 120, 1)",
        "INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1120, 1)",
        "INSERT INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')",
        "INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (10, 1001, '张三', '男'), (11, 1001, '李四', '男')",
        "INSERT INTO tb_ER (gID, eventID, roundID, roundName) VALUES (1, 1120, 6, '决赛')",
        "INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc) VALUES (1, 1120, 6, 1001, 10, 1)",
        "INSERT INTO tb_Result (gID, eventID, roundID, athID, result, pos, mpos, score, point) VALUES"
        " (1, 1120, 6, 10, '45.00', NULL, NULL, NULL, NULL), (1, 1120, 6, 11, '46.00', 2, 2, 5, 7)",
    });
    ASSERT_FALSE(meet.upgrade(stepParts2009(180901)).failed);

    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_BC"), QStringList{"0"});
    EXPECT_TRUE(liveColumn(meet.db(), "tb_BC", "TathID").has_value());
    // Athlete 10's gaps become 0, except mpos, which becomes 400000. Athlete 11 keeps 2, 2, 5 and
    // 7. The columns DJsc and JLsc are 0 in both rows.
    EXPECT_EQ(meet.rows("SELECT athID, pos, mpos, score, point, DJsc, JLsc FROM tb_Result ORDER BY athID"),
              (QStringList{"10|0|400000|0|0|0|0", "11|2|2|5|7|0|0"}));
    // Existing rows could have been filled by a plain update. This insert names none of those
    // columns, so it shows that the defaults are part of the table itself and hold for later
    // results too.
    meet.exec({"INSERT INTO tb_ER (gID, eventID, roundID, roundName) VALUES (1, 1120, 0, '预赛')",
               "INSERT INTO tb_Result (gID, eventID, roundID, athID) VALUES (1, 1120, 0, 10)"});
    EXPECT_EQ(meet.rows("SELECT pos, mpos, score, point, DJsc, JLsc FROM tb_Result WHERE roundID = 0"),
              QStringList{"0|400000|0|0|0|0"});

    // Leg orders made since keep their rows when the step runs again.
    meet.exec({"INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES (1, 1120, 6, 1001, 10, 1, -1)"});
    // The step clears the leg orders only when their table lacks TathID. Now the column exists, so
    // the row just added must survive the repeat.
    expectSecondRunChangesNothing(meet, 180901);
}
