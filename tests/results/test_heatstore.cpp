// The heat store on a small meet: a round's settings as the round list gives them, a heat read
// in the order of its list with its wind or height plan, and rankings written back: only the
// rows that changed, each once, all or nothing.
#include "results/gradecheck.h"
#include "results/heatstore.h"
#include "results/placepoints.h"
#include "results/recordcheck.h"
#include "results/ranking.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with a new meet holding group 1 with its points rule and one team, adds events
// and result rows by SQL, and then works through the heat store: settings are read first, a sheet
// is loaded from them, ranked in memory and written. What was stored is read back from tb_Result,
// so the expected strings check the database and not just the sheet. The helpers work on group 1
// throughout. The event id that addEvent returns must be passed to the row, settings and query
// helpers.
class HeatStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on with a meet
        // that did not open.
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        // An event whose own epScore is empty falls back to this pScore list; the settings test
        // and the scored final below both count on these values.
        meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、1、3', pScore = '9、7、6、5、4、3、2、1' WHERE gID = 1")});
        tID = meet.addTeam(1, 1, QStringLiteral("一中"));
    }

    // An event of group 1 with one round of gN heats (rows in tb_SG for each).
    int addEvent(int evID, const QString &name, const QString &TF, const QString &RF, int roundID, int gN)
    {
        // Two ids are in play: evID names the catalogue entry and keys tb_evID, tb_evDJ and
        // tb_recordlist, while the returned e is the eventID used in tb_Event, tb_ER, tb_SG and
        // tb_Result.
        const int e = meet.addCatalogueEvent(evID, QStringLiteral("男子"), name, TF);
        meet.exec({QStringLiteral("UPDATE tb_evID SET RF = '%1' WHERE evID = %2").arg(RF).arg(evID)});
        meet.addGroupEvent(1, e);
        meet.addRound(1, e, roundID, gN);
        // Heats are numbered from 1, as the sgID values given to addRow must be.
        for (int h = 1; h <= gN; ++h)
            meet.addHeat(1, e, roundID, h);
        return e;
    }

    void addRow(int e, int roundID, qint64 athID, int sgID, int LO, const QString &result,
                const QString &remark = {}, const QString &Aff = {}, int pos = 0, int mpos = 400000, int pp = 0)
    {
        // The row's athlete is created along with it, with a name made from athID: athlete 14 is
        // "运动员14", which the loading test looks for.
        meet.addAthlete(athID, tID, QStringLiteral("运动员%1").arg(athID));
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, remark, Aff,"
                                  " pos, mpos, pp) VALUES (1, %1, %2, %3, %4, %5, '%6', '%7', '%8', %9, %10, %11)")
                       .arg(e)
                       .arg(roundID)
                       .arg(athID)
                       .arg(sgID)
                       .arg(LO)
                       .arg(result, remark, Aff)
                       .arg(pos)
                       .arg(mpos)
                       .arg(pp)});
    }

    // Reads the settings from the database at each call, so a change made by SQL shows only after
    // calling it again. A failed read is recorded as a test failure and default settings are
    // returned, because the fatal ASSERT macros cannot be used in a function that returns a value.
    RoundSettings settingsOf(int e, int roundID)
    {
        QString error;
        const std::optional<RoundSettings> s = HeatStore(meet.da()).readRoundSettings(RoundKey{1, e, roundID}, &error);
        EXPECT_TRUE(s) << error.toStdString();
        return s.value_or(RoundSettings());
    }

    HeatSheet load(int e, int roundID, HeatView view)
    {
        QString error;
        // The settings are read anew for each sheet, so updates to the event or round made just
        // before a load take effect.
        std::optional<HeatSheet> sheet = HeatStore(meet.da()).load(settingsOf(e, roundID), view, true, &error);
        EXPECT_TRUE(sheet) << error.toStdString();
        return sheet.value_or(HeatSheet(RoundSettings(), view, true));
    }

    QStringList stored(int e, int roundID)
    {
        // Sorting by athID keeps the expected lists independent of the ranking. Columns are joined
        // with "|", and an empty result shows as nothing between two bars, as in
        // "24||701004|701004|701004".
        return meet.rows(QStringLiteral("SELECT athID, result, pos, mpos, pp FROM tb_Result WHERE eventID = %1"
                                        " AND roundID = %2 ORDER BY athID")
                             .arg(e)
                             .arg(roundID));
    }

    // Every update of a result row from now on, in the order written.
    void logUpdates()
    {
        // The trigger runs for each row an UPDATE touches, even when the new values equal the old
        // ones, so needless and repeated writes both leave an entry. Inserts are not logged.
        meet.exec({QStringLiteral("CREATE TABLE upd_log (athID INTEGER)"),
                   QStringLiteral("CREATE TRIGGER upd_logger AFTER UPDATE ON tb_Result BEGIN"
                                  " INSERT INTO upd_log VALUES (NEW.athID); END")});
    }
    // Sorted by athlete rather than by time of writing; a row written twice would appear as two
    // equal neighbours.
    QStringList updates() { return meet.rows(QStringLiteral("SELECT athID FROM upd_log ORDER BY athID")); }

    FixtureMeet meet;
    int tID = 0;
};

TEST_F(HeatStoreTest, ReadsTheRoundsSettingsAsTheRoundListGivesThem)
{
    const int e = addEvent(101, QStringLiteral("100米"), QStringLiteral("径赛"), QStringLiteral("##.##"), 6, 1);
    meet.exec({QStringLiteral("UPDATE tb_ER SET MC = 0, CJ = 8, gcID = 2, timeID = 3, bsTime = '09:30' WHERE eventID = %1").arg(e),
               QStringLiteral("UPDATE tb_Event SET jfBS = 2, epScore = '8、1、3、9、10,8,6,5,4,3,2,1', eaLRS = 'A1'"
                              " WHERE eventID = %1").arg(e)});
    RoundSettings s = settingsOf(e, 6);
    // The values set above come back in this text: jfBS 2 first, the mask behind "@", MC 0, CJ 8,
    // later gcID 2 and timeID 3, then the points and bsTime last. The points are the tail of
    // epScore behind its last "、", with the commas turned into "、".
    EXPECT_EQ(s.settingsText(), QStringLiteral("2|@##.##|0|8|0|2|3|1|0|10、8、6、5、4、3、2、1|0|09:30"));
    EXPECT_EQ(s.kind, RoundKind::Track);

    // Without its own rule the event takes the group's points.
    meet.exec({QStringLiteral("UPDATE tb_Event SET epScore = '', eaLRS = '3' WHERE eventID = %1").arg(e)});
    s = settingsOf(e, 6);
    // With epScore empty, the list is the group's pScore from SetUp.
    EXPECT_EQ(s.points, QStringLiteral("9、7、6、5、4、3、2、1"));
    EXPECT_EQ(s.eaLRS, 3);

    const int jump = addEvent(152, QStringLiteral("撑竿跳高"), QStringLiteral("田赛"), QStringLiteral("#.##"), 0, 2);
    meet.exec({QStringLiteral("UPDATE tb_Event SET RQ = '4.80' WHERE eventID = %1").arg(jump),
               QStringLiteral("UPDATE tb_ER SET CJ = 12 WHERE eventID = %1").arg(jump)});
    s = settingsOf(jump, 0);
    EXPECT_EQ(s.RQ, QStringLiteral("4.80"));
    EXPECT_EQ(s.fieldKind, FieldKind::VerticalJump);
    // The limit follows the CJ of 12 just stored for this round.
    EXPECT_EQ(s.placesThatMatter(), 12);

    QString error;
    // Round 4 was never added to the event: the read gives no settings and must fill in the error
    // text.
    EXPECT_FALSE(HeatStore(meet.da()).readRoundSettings(RoundKey{1, e, 4}, &error));
    EXPECT_FALSE(error.isEmpty());

    // Only the part behind the last "、" of the rule, "9,7,6,5", is the points list; what stands
    // before it is left out.
    EXPECT_EQ(HeatStore::pointsListOf(QStringLiteral("8、1、3、9,7,6,5"), QStringLiteral("1")), QStringLiteral("9、7、6、5"));
}

// The round list tells the kinds apart by the event's kind word: a track round gives its places
// per heat (and its mask behind "@"), a combined total the fixed values of the combined list.
TEST_F(HeatStoreTest, TrackRoundsAdmitByPlaceAndCombinedTotalsTakeTheirListsValues)
{
    const int e = addEvent(103, QStringLiteral("200米"), QStringLiteral("径赛"), QStringLiteral("##.##"), 0, 3);
    meet.exec({QStringLiteral("UPDATE tb_ER SET MC = 2, CJ = 2, gcID = 1, timeID = 4 WHERE eventID = %1").arg(e)});
    RoundSettings s = settingsOf(e, 0);
    EXPECT_EQ(s.MC, 2);
    // MC 2 in each of the 3 heats and CJ 2 more make 2 × 3 + 2 = 8.
    EXPECT_EQ(s.placesThatMatter(), 8);
    EXPECT_TRUE(s.settingsText().startsWith(QStringLiteral("1|@##.##|2|2|0|1|4|3|"))) << s.settingsText().toStdString();

    const int total = addEvent(410, QStringLiteral("十项全能"), QStringLiteral("全能"), QStringLiteral("####"), 9, 1);
    // These columns get values that differ from the fixed ones expected below, so the test fails
    // if a combined total takes gcID, timeID, mltperson or bm from the database.
    meet.exec({QStringLiteral("UPDATE tb_ER SET CJ = 8, gcID = 3, timeID = 2 WHERE eventID = %1").arg(total),
               QStringLiteral("UPDATE tb_evID SET mltperson = 1, bm = 1 WHERE evID = 410")});
    s = settingsOf(total, 9);
    EXPECT_EQ(s.kind, RoundKind::Combined);
    EXPECT_EQ(s.gcID, 99);
    EXPECT_EQ(s.timeID, 0);
    EXPECT_FALSE(s.mltperson);
    EXPECT_EQ(s.BM, QStringLiteral("0"));
}

TEST_F(HeatStoreTest, TheSpecialRecruitModeComesFromTheSettingsRow)
{
    HeatStore store(meet.da());
    // With no such row in tb_sys the mode is on. After that the third part of Name decides:
    // "1|0|2" turns it off and "1|0|1" on again. The same store object is asked each time, so the
    // answer has to follow the table.
    EXPECT_TRUE(store.readSpecialHandling());
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '1|0|2', '')")});
    EXPECT_FALSE(store.readSpecialHandling());
    meet.exec({QStringLiteral("UPDATE tb_sys SET Name = '1|0|1' WHERE Type = '号码'")});
    EXPECT_TRUE(store.readSpecialHandling());
}

TEST_F(HeatStoreTest, AHeatIsReadInTheOrderOfItsList)
{
    const int e = addEvent(101, QStringLiteral("100米"), QStringLiteral("径赛"), QStringLiteral("##.##"), 0, 2);
    meet.exec({QStringLiteral("UPDATE tb_SG SET WH = '+1.2' WHERE sgID = 1"),
               QStringLiteral("UPDATE tb_SG SET WH = '-0.3' WHERE sgID = 2")});
    // The last three values are pos, mpos and pp. Athlete 11 is second in heat 1 but third
    // overall, because 13 of heat 2 ran 10.45 in between. That difference lets the checks below
    // tell heat order from overall order.
    addRow(e, 0, 11, 1, 2, QStringLiteral("10.50"), {}, {}, 2, 3, 3);
    addRow(e, 0, 12, 1, 1, QStringLiteral("10.40"), {}, {}, 1, 1, 1);
    addRow(e, 0, 13, 2, 1, QStringLiteral("10.45"), {}, {}, 1, 2, 2);
    addRow(e, 0, 14, 2, 2, QString(), QStringLiteral("DNS"), {}, 702002, 702002, 702002);

    const auto order = [](const HeatSheet &sheet) {
        QList<qint64> out;
        for (const HeatRow &r : sheet.rows())
            out << r.athID;
        return out;
    };
    const HeatSheet unfinished = load(e, 0, {1, ListFilter::Unfinished});
    EXPECT_EQ(order(unfinished), (QList<qint64>{12, 11}));
    EXPECT_EQ(unfinished.order(), SortOrder::HeatAndLane);
    EXPECT_EQ(unfinished.heightPlan(1), QStringLiteral("+1.2"));
    // The sheet shows heat 1 only, yet it carries the wind of heat 2 as well.
    EXPECT_EQ(unfinished.heightPlan(2), QStringLiteral("-0.3"));
    // Loading alone must not mark a row as changed, or the next write would store rows nobody
    // touched.
    EXPECT_TRUE(unfinished.changedRows().isEmpty());

    const HeatSheet all = load(e, 0, {HeatView::AllHeats, ListFilter::Unfinished});
    // Heat and lane order gives 12, 11, 13, 14. The delivered and finished lists over all heats go
    // by overall place instead, which moves 13 ahead of 11.
    EXPECT_EQ(order(all), (QList<qint64>{12, 11, 13, 14}));
    EXPECT_EQ(order(load(e, 0, {HeatView::AllHeats, ListFilter::Delivered})), (QList<qint64>{12, 13, 11, 14}));
    EXPECT_EQ(order(load(e, 0, {2, ListFilter::Delivered})), (QList<qint64>{13, 14}));
    const HeatSheet finished = load(e, 0, {HeatView::AllHeats, ListFilter::Finished});
    EXPECT_EQ(order(finished), (QList<qint64>{12, 13, 11, 14}));
    EXPECT_EQ(finished.order(), SortOrder::Overall);

    const HeatRow *dns = all.row(14);
    ASSERT_TRUE(dns);
    EXPECT_EQ(dns->name, QStringLiteral("运动员14"));
    EXPECT_EQ(dns->tName, QStringLiteral("一中"));
    EXPECT_EQ(dns->remark, QStringLiteral("DNS"));
    EXPECT_FALSE(dns->hasResult());
}

TEST_F(HeatStoreTest, ARankingWritesOnlyTheRowsItChangedEachOnce)
{
    const int e = addEvent(101, QStringLiteral("100米"), QStringLiteral("径赛"), QStringLiteral("##.##"), 6, 1);
    // 21 and 22 already hold the places they will get; 23's result was just typed; 24 is a
    // DNS row that grouping left with the code of a new heat.
    addRow(e, 6, 21, 1, 1, QStringLiteral("10.40"), {}, {}, 1, 1, 1);
    addRow(e, 6, 22, 1, 2, QStringLiteral("10.50"), {}, {}, 2, 2, 2);
    addRow(e, 6, 23, 1, 3, QStringLiteral("10.45"));
    addRow(e, 6, 24, 1, 4, QString(), QStringLiteral("DNS"), {}, 401004, 401004, 401004);
    logUpdates();

    HeatSheet sheet = load(e, 6, {1, ListFilter::Unfinished});
    RankResults(sheet, 1);
    HeatStore store(meet.da());
    QString error;
    ASSERT_TRUE(store.write(sheet, &error)) << error.toStdString();
    // Athlete 21 keeps place 1 and is not written. The typed 10.45 puts 23 second and pushes 22
    // from 2 to 3, and the code of 24 changes from 401004 to 701004.
    EXPECT_EQ(updates(), QStringList({"22", "23", "24"}));
    EXPECT_EQ(stored(e, 6), QStringList({"21|10.40|1|1|1", "22|10.50|3|3|3", "23|10.45|2|2|2",
                                          "24||701004|701004|701004"}));
    // A successful write makes the written values the new stored state, which is why ranking again
    // finds nothing to write.
    EXPECT_TRUE(sheet.changedRows().isEmpty());

    // Nothing changed: nothing written.
    RankResults(sheet, 1);
    ASSERT_TRUE(store.write(sheet, &error));
    EXPECT_EQ(updates().size(), 3);
}

TEST_F(HeatStoreTest, AScoredFinalWritesEachRowOnce)
{
    const int e = addEvent(102, QStringLiteral("100米"), QStringLiteral("径赛"), QStringLiteral("##.##"), 6, 1);
    meet.exec({QStringLiteral("UPDATE tb_ER SET CJ = 8, gcID = 1, timeID = 1 WHERE eventID = %1").arg(e),
               QStringLiteral("UPDATE tb_SG SET WH = '+1.0' WHERE eventID = %1").arg(e),
               QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '0|0|1', '')"),
               QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel)"
                              " VALUES (1, 1, 'WJ', '国际级健将', 10, 1)"),
               QStringLiteral("INSERT INTO tb_evDJ (evID, Mode, WJ) VALUES (102, '电计', '10.10')"),
               QStringLiteral("INSERT INTO tb_record (reID, agID, name, code) VALUES (1, 1, '运动会纪录', 'GR')"),
               QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result) VALUES (1, 102, '10.30')"),
               QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 1)")});
    addRow(e, 6, 1, 1, 1, QStringLiteral("10.40"));
    addRow(e, 6, 2, 1, 2, QStringLiteral("10.05"));
    addRow(e, 6, 3, 1, 3, QStringLiteral("10.20"));
    addRow(e, 6, 4, 1, 4, QString(), QStringLiteral("DNS"));
    logUpdates();

    // One pass as result entry makes it: grades and records, ranking, points, one write.
    const auto pass = [&] {
        // Each pass loads a fresh sheet, so the second one starts from what the first stored and
        // not from values left in memory.
        HeatSheet sheet = load(e, 6, {1, ListFilter::Unfinished});
        const RoundSettings &round = sheet.round();
        const std::optional<QList<GradeEntry>> grades = LoadGrades(meet.da(), 1, 102);
        const std::optional<QList<RecordBar>> records = LoadRecords(meet.da(), round, 1);
        const std::optional<PlacePointsSetup> setup = readPlacePointsSetup(meet.da(), round);
        // A failed ASSERT here leaves only the lambda; the test body goes on with its own checks.
        ASSERT_TRUE(grades && records && setup);
        // Grades and records are settled before the points are given, since the scores expected
        // below depend on who holds a record.
        CheckGrade(sheet, *grades, windRuleApplies(round, QStringLiteral("100米 决赛")), RowPick::all());
        CheckRecord(sheet, *records, RowPick::all(), [](const HeatRow &, const RecordBar &) { return true; });
        RankResults(sheet, 1);
        RestoreGridView(sheet, SortOrder::Overall);
        EXPECT_FALSE(GivePlacePoints(sheet, *setup));
        QString error;
        ASSERT_TRUE(HeatStore(meet.da()).write(sheet, &error)) << error.toStdString();
    };
    pass();
    // Grade, record, place and points all changed on the same sheet, yet each row is updated once,
    // because a single write follows all the steps.
    EXPECT_EQ(updates(), QStringList({"1", "2", "3", "4"}));
    // The bar is 10.30, so 10.05 and 10.20 take the record, and only 10.05 reaches the grade at
    // 10.10. Places 1 and 2 are worth 9 and 7 in the group's list and come out doubled, 18 and 14,
    // for the two record holders; place 3 without a record gets the plain 6.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, pos, score, IFNULL(isDJ, ''), IFNULL(isJL, '') FROM tb_Result"
                                       " WHERE eventID = %1 ORDER BY athID")
                            .arg(e)),
              QStringList({"1|3|6||", "2|1|18|WJ|GR", "3|2|14||GR", "4|701004|0||"}));

    // The same pass again finds everything as it is and writes nothing.
    pass();
    EXPECT_EQ(updates().size(), 4);
}

TEST_F(HeatStoreTest, AFailedWriteLeavesEveryRowAsItWasAndSaysWhy)
{
    const int e = addEvent(150, QStringLiteral("跳远"), QStringLiteral("田赛"), QStringLiteral("#.##"), 6, 1);
    addRow(e, 6, 31, 1, 1, QStringLiteral("7.10"));
    // The attempts hold a 7.35, better than the stored 7.20, so loading corrects the result to
    // 7.35 and the row enters the report.
    addRow(e, 6, 32, 1, 2, QStringLiteral("7.20"), {}, QStringLiteral("7.20^X^7.35$^^^^^"));
    addRow(e, 6, 33, 1, 3, QStringLiteral("7.00"));
    // The row whose result is corrected is written by a statement of its own, after the others.
    meet.exec({QStringLiteral("CREATE TRIGGER injected_failure BEFORE UPDATE ON tb_Result WHEN NEW.athID = 32"
                              " BEGIN SELECT RAISE(ABORT, 'injected failure'); END")});
    const QStringList before = stored(e, 6);

    HeatSheet sheet = load(e, 6, {1, ListFilter::Unfinished});
    EXPECT_EQ(correctionReport(sheet.corrections(), sheet.round().RF),
              QStringLiteral("有 1 个【确定成绩】\r\n\r\n因最终【确定成绩】与比赛的【详细过程信息】不符\r\n\r\n"
                             "导致最终【确定成绩】被修改\r\n\r\n请注意：核查颜色为蓝色粗体的【成绩】"));
    RankResults(sheet, 1);
    HeatStore store(meet.da());
    QString error;
    EXPECT_FALSE(store.write(sheet, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("injected failure"))) << error.toStdString();
    // The rows written before the failing statement must be back at their old values too, which
    // holds only if the whole write is undone together.
    EXPECT_EQ(stored(e, 6), before);
    EXPECT_EQ(meet.da().RunSqlNu, 0);
    // All three rows still count as changed after the failure, so the same sheet can be written
    // again without a new ranking.
    EXPECT_EQ(sheet.changedRows().size(), 3);

    // The sheet can go back to what is stored, or be written once the cause is gone.
    meet.exec({QStringLiteral("DROP TRIGGER injected_failure")});
    ASSERT_TRUE(store.write(sheet, &error)) << error.toStdString();
    EXPECT_EQ(stored(e, 6), QStringList({"31|7.10|2|2|2", "32|7.35|1|1|1", "33|7.00|3|3|3"}));
}

TEST_F(HeatStoreTest, CorrectedAndFittedResultsAreStoredWithTheRankingAndReported)
{
    const int e = addEvent(101, QStringLiteral("100米"), QStringLiteral("径赛"), QStringLiteral("##.##"), 6, 1);
    addRow(e, 6, 41, 1, 1, QStringLiteral("9.87"));       // a terminal dropped the leading zero
    addRow(e, 6, 42, 1, 2, QStringLiteral("10.02"));
    addRow(e, 6, 43, 1, 3, QStringLiteral("1:00.02"));    // cannot be read as seconds
    addRow(e, 6, 44, 1, 4, QStringLiteral("10.20"));

    HeatSheet sheet = load(e, 6, {1, ListFilter::Unfinished});
    // Two rows deviate from the mask ##.##: "9.87" is fitted to "09.87", and "1:00.02" cannot be
    // read at all. The corrections come in row order, 41 before 43.
    ASSERT_EQ(sheet.corrections().size(), 2);
    EXPECT_EQ(sheet.corrections()[0].kind, CorrectionKind::Fitted);
    EXPECT_EQ(sheet.corrections()[0].after, QStringLiteral("09.87"));
    EXPECT_EQ(sheet.corrections()[1].kind, CorrectionKind::Unreadable);
    EXPECT_TRUE(sheet.row(41)->corrected);
    EXPECT_FALSE(sheet.row(43)->hasResult());

    EXPECT_EQ(correctionReport(sheet.corrections(), sheet.round().RF),
              QStringLiteral("有 1 个【确定成绩】不符合成绩格式 ##.##\r\n\r\n已按成绩格式补齐\r\n\r\n"
                             "有 1 个【确定成绩】不符合成绩格式 ##.##，无法识别\r\n\r\n按无成绩排名，请重新录入\r\n\r\n"
                             "请注意：核查颜色为蓝色粗体的【成绩】"));

    RankResults(sheet, 1);
    QString error;
    ASSERT_TRUE(HeatStore(meet.da()).write(sheet, &error)) << error.toStdString();
    // The unreadable text stays for the operator to see; the row is ranked as no result.
    EXPECT_EQ(stored(e, 6), QStringList({"41|09.87|1|1|1", "42|10.02|2|2|2", "43|1:00.02|901003|901003|901003",
                                          "44|10.20|3|3|3"}));
}

TEST_F(HeatStoreTest, VerticalJumpsAreKeyedOnTheirHeatsPlan)
{
    const int e = addEvent(152, QStringLiteral("跳高"), QStringLiteral("田赛"), QStringLiteral("#.##"), 6, 1);
    meet.exec({QStringLiteral("UPDATE tb_SG SET WH = '1.70|1.75|1.80|1.85' WHERE eventID = %1").arg(e)});
    addRow(e, 6, 51, 1, 1, QStringLiteral("1.80"), {}, QStringLiteral("甲$O^XO^XXO^XXX"));
    addRow(e, 6, 52, 1, 2, QStringLiteral("1.80"), {}, QStringLiteral("乙$O^O^XXO^XXX"));
    addRow(e, 6, 53, 1, 3, QStringLiteral("1.80"), {}, QStringLiteral("丙$O^O^XO^XXX"));
    addRow(e, 6, 54, 1, 4, QStringLiteral("1.80"), {}, QStringLiteral("丁$O^O^XO^XXX"));

    HeatSheet sheet = load(e, 6, {1, ListFilter::Unfinished});
    // The key joins the height with 9 minus the failures at it and 99 minus all failures up to it,
    // so a larger part is better. For 51, "O^XO^XXO" has 2 failures at 1.80 and 0 + 1 + 2 = 3 in
    // all: 9 − 2 = 7 and 99 − 3 = 96.
    EXPECT_EQ(sheet.row(51)->key.text, QStringLiteral("1.80|7|96"));
    // One failure at 1.80 and one in total: the three misses at 1.85, above the best height, are
    // not counted.
    EXPECT_EQ(sheet.row(53)->hints, QStringLiteral("|RX:1 TX:1\tRX-确定成绩失败次数\r\nTX-总失败次数"));
    RankResults(sheet, 1);
    QString error;
    ASSERT_TRUE(HeatStore(meet.da()).write(sheet, &error)) << error.toStdString();
    // Athletes 53 and 54 have equal series and share place 1, so place 2 stays empty. Athletes 52
    // and 51 both failed twice at 1.80, and 52 comes third with 2 failures in total against 3.
    EXPECT_EQ(stored(e, 6), QStringList({"51|1.80|4|4|4", "52|1.80|3|3|3", "53|1.80|1|1|1", "54|1.80|1|1|1"}));
}

} // namespace
