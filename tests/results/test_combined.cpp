// Combined events: the QNF row, sub-event points from the standard tables the program folder
// gets (published scores to the point), from custom tables and by place count, and the total
// of round 9 rebuilt from the sub-event entrants and summed with the sub-events' weights; a
// weight changed once the total is finished works it out and ranks it again when agreed.
#include "heatrows.h"
#include "results/combinedscoring.h"
#include "results/heatstore.h"
#include "results/ranking.h"
#include "results/roundstandings.h"
#include "setup/subevents.h"
#include "standardscoring.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/sourcetree.h"
#include "tsvtable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class CombinedScoringTest : public testing::Test {
protected:
    // The standard tables, written once as the build writes them into the program folder.
    static void SetUpTestSuite()
    {
        s_tables = std::make_unique<QTemporaryDir>();
        QStringList written;
        QString error;
        ASSERT_TRUE(masterdb::writeStandardTables(QStringLiteral(MASTERDB_DATA_DIR), s_tables->path(), &written, &error))
            << error.toStdString();
    }
    static void TearDownTestSuite() { s_tables.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        men = meet.addTeam(1, 1, QStringLiteral("一中"));
        // The men's decathlon (code 10) with the 100 m and the discus; the women's
        // heptathlon (code 11) with the 100 m hurdles, the long jump and the javelin.
        addCombined(410, QStringLiteral("男子"), QStringLiteral("十项全能"), {102, 159});
        addCombined(511, QStringLiteral("女子"), QStringLiteral("七项全能"), {213, 252, 270});
        meet.exec({QStringLiteral("UPDATE tb_evID SET RF = '#.##' WHERE evID = 252")});
    }

    void addCombined(int evID, const QString &sex, const QString &name, const QList<int> &subEvents)
    {
        const int combined = meet.addCatalogueEvent(evID, sex, name, QStringLiteral("全能"));
        meet.addGroupEvent(1, combined);
        meet.addRound(1, combined, 9);
        meet.addHeat(1, combined, 9, 1);
        int pos = 0;
        for (const int sub : subEvents) {
            if (meet.count(QStringLiteral("tb_evID"), QStringLiteral("evID = %1").arg(sub)) == 0) {
                const int e = meet.addCatalogueEvent(sub, sex, QStringLiteral("子项%1").arg(sub),
                                                     sub % 100 > 49 ? QStringLiteral("田赛") : QStringLiteral("径赛"));
                meet.addGroupEvent(1, e);
            }
            meet.addSubEvent(evID, sub, ++pos);
            meet.addRound(1, 1000 + sub, evID % 100);
            meet.addHeat(1, 1000 + sub, evID % 100, 1);
        }
    }

    // A sub-event round's sheet with the given results, athletes 1, 2, … in heat 1.
    HeatSheet subEventSheet(int subEvID, int code, const QStringList &results, const QStringList &names = {})
    {
        TestRound round{.eventID = 1000 + subEvID,
                        .RF = subEvID == 252 ? QStringLiteral("#.##") : QStringLiteral("##.##"),
                        .event = QStringLiteral("子项"),
                        .roundID = code};
        QList<TestRow> rows;
        for (int i = 0; i < results.size(); ++i)
            rows.append({i + 1, 1, i + 1, results[i], {}, i < names.size() ? names[i] : QStringLiteral("甲")});
        HeatSheet sheet = testSheet(round, rows);
        RankResults(sheet, 1);
        RestoreGridView(sheet, SortOrder::Overall);
        return sheet;
    }

    QStringList pointsOf(const HeatSheet &sheet)
    {
        QStringList out;
        for (const HeatRow &r : sheet.rows())
            out << QStringLiteral("%1=%2").arg(r.athID).arg(r.point);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Scores every row by the table of the sub-event; the note of the opening, if any.
    std::optional<ResultNote> scoreByTable(HeatSheet &sheet, const ScoringTableStore &tables,
                                           SubEventMode *modeAfter = nullptr)
    {
        SubEventScoring scoring(meet.da(), tables, SubEventMode::Table);
        std::optional<ResultNote> note = scoring.OpenScoreTable(sheet.round().round);
        const std::optional<ResultNote> later = scoring.ScoreSubEvent(sheet, RowPick::all(), PlacePointsSetup{});
        EXPECT_FALSE(later);   // the table is opened once only
        if (modeAfter)
            *modeAfter = scoring.mode();
        return note;
    }

    void addCustomRows(int evID, const QList<QPair<int, int>> &limitsAndPoints)
    {
        for (const auto &row : limitsAndPoints)
            meet.exec({QStringLiteral("INSERT INTO tb_comCF (evID, sCJ, cDF, lCJ) VALUES (%1, '%2', %3, %2)")
                           .arg(evID)
                           .arg(row.first)
                           .arg(row.second)});
    }

    static std::unique_ptr<QTemporaryDir> s_tables;
    FixtureMeet meet;
    int men = 0;
};

std::unique_ptr<QTemporaryDir> CombinedScoringTest::s_tables;

TEST_F(CombinedScoringTest, PublishedScoresToThePoint)
{
    // Published scores (tests/masterdb/data/combined_checks.tsv, gathered from public sources):
    // the 100 m, the discus, and the javelin throw that lies a hair under a whole point.
    TsvTable checks;
    QString error;
    ASSERT_TRUE(checks.load(sourceTreePath(QStringLiteral("tests/masterdb/data/combined_checks.tsv")), &error))
        << error.toStdString();
    struct Check {
        const char *id;
        const char *code;
        int subEvID;
        int combinedCode;
    };
    const Check wanted[] = {{"SWI_100_1051", "100m", 102, 10}, {"SWI_DT_5255", "DT", 159, 10},
                            {"WR_DEC_W_SKUJYTE_2005", "JT", 270, 11}};
    const ScoringTableStore tables(s_tables->path());
    for (const Check &w : wanted) {
        int row = -1;
        for (int r = 0; r < checks.rowCount(); ++r)
            if (checks.cell(r, QStringLiteral("check_id")).toString() == QLatin1String(w.id)
                && checks.cell(r, QStringLiteral("event_code")).toString() == QLatin1String(w.code))
                row = r;
        ASSERT_GE(row, 0) << w.id;
        const QString performance = checks.cell(row, QStringLiteral("performance_as_written")).toString();
        const double expected = checks.cell(row, QStringLiteral("expected_points")).toString().toDouble();
        SCOPED_TRACE(performance.toStdString());
        HeatSheet sheet = subEventSheet(w.subEvID, w.combinedCode, {performance});
        EXPECT_FALSE(scoreByTable(sheet, tables));
        EXPECT_EQ(sheet.rows()[0].point, expected);
    }
}

TEST_F(CombinedScoringTest, CustomTablesTakeTheFirstRowReached)
{
    meet.exec({QStringLiteral("UPDATE tb_comsubevent SET zdBZ = 1")});
    addCustomRows(102, {{1140, 870}, {1145, 860}, {1150, 850}, {1155, 840}, {1160, 830}});
    addCustomRows(252, {{640, 660}, {645, 670}, {650, 680}, {655, 690}, {660, 700}});
    const ScoringTableStore tables(s_tables->path());

    // A time scores the row whose limit it is within; one hundredth slower the next row.
    HeatSheet sprint = subEventSheet(102, 10, {QStringLiteral("11.50"), QStringLiteral("11.51"), QStringLiteral("11.70")});
    EXPECT_FALSE(scoreByTable(sprint, tables));
    EXPECT_EQ(pointsOf(sprint), (QStringList{"1=850", "2=840", "3=0"}));

    // A jump of 6.45 scores the row of 645, not that of 650.
    HeatSheet jump = subEventSheet(252, 11, {QStringLiteral("6.45"), QStringLiteral("6.49"), QStringLiteral("6.44")});
    EXPECT_FALSE(scoreByTable(jump, tables));
    EXPECT_EQ(pointsOf(jump), (QStringList{"1=670", "2=670", "3=660"}));

    // Four rows are too few: the round is scored by place count, with a note.
    meet.exec({QStringLiteral("DELETE FROM tb_comCF WHERE evID = 102 AND lCJ = 1160")});
    HeatSheet few = subEventSheet(102, 10, {QStringLiteral("11.50"), QStringLiteral("11.51")});
    SubEventMode mode = SubEventMode::Table;
    const std::optional<ResultNote> note = scoreByTable(few, tables, &mode);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->prompt, QStringLiteral("自定义查分表中查分条数太少\r\n软件将自动采用名次记分模式\r\n\r\n"
                                           "或者进入【基本设置->项目设置】窗口重新设置自定义查分表"));
    EXPECT_EQ(note->title, QStringLiteral("提示"));
    EXPECT_EQ(note->style, 64);
    EXPECT_EQ(mode, SubEventMode::PlaceCount);
    EXPECT_EQ(pointsOf(few), (QStringList{"1=2", "2=1"}));
}

TEST_F(CombinedScoringTest, TheHandTimingTableServesWhenItIsTheOnlyOne)
{
    QTemporaryDir handOnly;
    ASSERT_TRUE(QFile::copy(ScoringTableStore(s_tables->path()).path(102, 1), ScoringTableStore(handOnly.path()).path(102, 1)));
    const ScoringTableStore tables(handOnly.path());
    ASSERT_FALSE(tables.exists(102, 0));
    // A hand time earns what the electronic time 0.24 s slower earns.
    HeatSheet sheet = subEventSheet(102, 10, {QStringLiteral("10.27")});
    EXPECT_FALSE(scoreByTable(sheet, tables));
    EXPECT_EQ(sheet.rows()[0].point, 973);

    // Neither table: place count, with the note that the file is lost.
    QTemporaryDir none;
    HeatSheet lost = subEventSheet(102, 10, {QStringLiteral("10.27"), QStringLiteral("10.30")});
    SubEventMode mode = SubEventMode::Table;
    const std::optional<ResultNote> note = scoreByTable(lost, ScoringTableStore(none.path()), &mode);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->prompt, QStringLiteral("全能查分文件丢失\r\n\r\n需手动查分并输入【记分】"));
    EXPECT_EQ(note->style, 16);
    EXPECT_EQ(mode, SubEventMode::PlaceCount);
    EXPECT_EQ(pointsOf(lost), (QStringList{"1=2", "2=1"}));

    // A table key that names no event is as good as a lost file.
    meet.exec({QStringLiteral("UPDATE tb_comsubevent SET SSevID = NULL WHERE subevID = 102")});
    HeatSheet keyless = subEventSheet(102, 10, {QStringLiteral("10.27")});
    EXPECT_TRUE(scoreByTable(keyless, ScoringTableStore(s_tables->path())));
}

TEST_F(CombinedScoringTest, NoResultScoresNothingWithoutALookUp)
{
    const ScoringTableStore tables(s_tables->path());
    HeatSheet sheet = subEventSheet(102, 10, {QStringLiteral("10.51"), QString(), QStringLiteral("NM"), QStringLiteral("00.00")});
    EXPECT_FALSE(scoreByTable(sheet, tables));
    // A time table's every row is reached by the digits 0: looked up, these would score 1500.
    EXPECT_EQ(pointsOf(sheet), (QStringList{"1=973", "2=0", "3=0", "4=0"}));
    // One row at a time touches no other.
    sheet.row(1)->result = QStringLiteral("10.55");
    sheet.rebuildKey(sheet.indexOf(1));
    sheet.row(2)->point = 7;
    LookupScoreTable(sheet, tables.rows(102, 0), RowPick::athlete(1));
    EXPECT_EQ(pointsOf(sheet), (QStringList{"1=963", "2=7", "3=0", "4=0"}));
}

TEST_F(CombinedScoringTest, PlaceCountCountsTheOrdinaryEntrants)
{
    const QStringList names{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙★"), QStringLiteral("丁"),
                            QStringLiteral("戊◆")};
    HeatSheet sheet = subEventSheet(102, 10, {QStringLiteral("10.50"), QStringLiteral("10.60"), QStringLiteral("10.55"),
                                              QString(), QStringLiteral("10.00")},
                                    names);
    ScoreByPlaceCount(sheet);
    // Two ordinary entrants with a result and one without: N = 3; the special recruit placed
    // 2nd scores as 2nd; the test entrant never.
    EXPECT_EQ(pointsOf(sheet), (QStringList{"1=3", "2=2", "3=2", "4=0", "5=0"}));

    // Special recruits ranked like everybody: N = 4.
    HeatSheet plain(sheet.round(), sheet.view(), false);
    const QStringList results{QStringLiteral("10.50"), QStringLiteral("10.60"), QStringLiteral("10.55"), QString(),
                              QStringLiteral("10.00")};
    for (int i = 0; i < 5; ++i)
        plain.addStoredRow(testHeatRow({i + 1, 1, i + 1, results[i], {}, names[i]}));
    RankResults(plain, 1);
    ScoreByPlaceCount(plain);
    EXPECT_EQ(pointsOf(plain), (QStringList{"1=4", "2=2", "3=3", "4=0", "5=0"}));
}

TEST_F(CombinedScoringTest, TheQnfRowIsOneRow)
{
    // Missing: written as "0,0".
    std::optional<QnfOptions> qnf = readQnf(meet.da());
    ASSERT_TRUE(qnf);
    EXPECT_EQ(*qnf, QnfOptions{});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'QNF'")), QStringList{"0,0"});

    ASSERT_TRUE(writeQnf(meet.da(), {SubEventMode::PlaceCount, 1}));
    qnf = readQnf(meet.da());
    EXPECT_EQ(qnf->mode, SubEventMode::PlaceCount);
    EXPECT_EQ(qnf->df, 1);

    // Two rows: both go, one "0,0" stays.
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('QNF', 'QNF', '1,0')")});
    EXPECT_EQ(*readQnf(meet.da()), QnfOptions{});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'QNF'")), QStringList{"0,0"});

    EXPECT_EQ(QnfOptions::fromText(QStringLiteral("1,0")).mode, SubEventMode::PlacePoints);
    EXPECT_EQ(QnfOptions::fromText(QStringLiteral("7,3")), QnfOptions{});
    EXPECT_EQ((QnfOptions{SubEventMode::PlacePoints, 1}).text(), QStringLiteral("1,1"));
}

TEST_F(CombinedScoringTest, ScoringByThePlacePoints)
{
    HeatSheet sheet = subEventSheet(102, 10, {QStringLiteral("10.50"), QStringLiteral("10.60")});
    const ScoringTableStore tables(s_tables->path());
    SubEventScoring scoring(meet.da(), tables, SubEventMode::PlacePoints);
    EXPECT_FALSE(scoring.ScoreSubEvent(sheet, RowPick::all(), PlacePointsSetup{}));
    EXPECT_EQ(pointsOf(sheet), (QStringList{"1=9", "2=7"}));
    EXPECT_EQ(subEventOf(RoundKey{1, 1102, 10}).combinedEvID, 410);
    EXPECT_EQ(subEventOf(RoundKey{1, 1270, 11}).combinedEvID, 511);
    EXPECT_EQ(subEventOf(RoundKey{1, 1270, 11}).subevID, 270);
}

// ---- The total ----

class CombinedTotalTest : public CombinedScoringTest {
protected:
    void SetUp() override
    {
        CombinedScoringTest::SetUp();
        women = meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.exec({QStringLiteral("UPDATE tb_comsubevent SET DfXs = 2 WHERE evID = 511 AND subevID = 270")});
    }

    void enter(qint64 athID, int sub, int code, double point)
    {
        if (meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = %1").arg(athID)) == 0)
            meet.addAthlete(athID, sub / 100 == 2 ? women : men, QStringLiteral("运动员%1").arg(athID),
                            sub / 100 == 2 ? QStringLiteral("女") : QStringLiteral("男"));
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, point)"
                                  " VALUES (1, %1, %2, %3, 1, 1, %4)")
                       .arg(1000 + sub)
                       .arg(code)
                       .arg(athID)
                       .arg(point)});
    }

    RoundSettings totalSettings(int evID)
    {
        const std::optional<RoundSettings> s = HeatStore(meet.da()).readRoundSettings(RoundKey{1, 1000 + evID, 9});
        EXPECT_TRUE(s);
        return s.value_or(RoundSettings());
    }

    HeatSheet loadTotal(int evID, ListFilter filter = ListFilter::Unfinished)
    {
        QString error;
        std::optional<HeatSheet> sheet =
            CombinedTotalStore(meet.da()).load(totalSettings(evID), HeatView{1, filter}, true, &error);
        EXPECT_TRUE(sheet) << error.toStdString();
        return sheet.value_or(HeatSheet(RoundSettings(), HeatView{}, true));
    }

    QStringList totalsOf(const HeatSheet &sheet)
    {
        QStringList out;
        for (const HeatRow &r : sheet.rows())
            out << QStringLiteral("%1=%2").arg(r.athID).arg(r.result);
        std::sort(out.begin(), out.end());
        return out;
    }

    QStringList storedRows(int evID)
    {
        return meet.rows(QStringLiteral("SELECT athID, sgID, LO, IFNULL(remark, ''), mpos FROM tb_Result"
                                        " WHERE eventID = %1 AND roundID = 9 ORDER BY athID")
                             .arg(1000 + evID));
    }

    int women = 0;
};

TEST_F(CombinedTotalTest, TheTotalIsTheWeightedSumOfTheSubEventPoints)
{
    // Heptathlon: the javelin weighs 2.
    enter(21, 213, 11, 1000);
    enter(21, 252, 11, 900.5);
    enter(21, 270, 11, 836);
    enter(22, 213, 11, 950);
    enter(22, 270, 11, 0);
    enter(23, 252, 11, 0);
    HeatSheet sheet = loadTotal(511);
    EXPECT_EQ(totalsOf(sheet), (QStringList{"21=3572.50", "22=950.00", "23=0.00"}));
    EXPECT_EQ(storedRows(511), (QStringList{"21|1|1||400000", "22|1|2||400000", "23|1|3||400000"}));
    // The total ranks like a result; none is no result.
    EXPECT_EQ(sheet.row(21)->key.text, QStringLiteral("03572.50"));
    EXPECT_TRUE(sheet.row(21)->hasResult());
    EXPECT_FALSE(sheet.row(23)->hasResult());

    // Written once; read again in the finished list, nothing has changed.
    ASSERT_TRUE(HeatStore(meet.da()).write(sheet));
    HeatSheet again = loadTotal(511, ListFilter::Finished);
    EXPECT_TRUE(again.changedRows().isEmpty());
    EXPECT_EQ(totalsOf(again), totalsOf(sheet));
}

TEST_F(CombinedTotalTest, AWeightChangedAfterTheTotalIsFinishedWorksItOutAndRanksItAgainWhenAgreed)
{
    // Javelin weighing 2: 22 leads with 2700 to 2600; weighing 1, 21 leads with 1800 to 1700.
    enter(21, 213, 11, 1000);
    enter(21, 270, 11, 800);
    enter(22, 213, 11, 700);
    enter(22, 270, 11, 1000);
    const RoundKey total{1, 1511, 9};
    QString error;
    // The total as result entry's finishing leaves it: summed, ranked, finished.
    ASSERT_TRUE(restandRounds(meet.da(), {total}, StandingsChange::Kind::Totals, true, &error)) << error.toStdString();
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE eventID = 1511 AND roundID = 9")});
    ASSERT_TRUE(restandRounds(meet.da(), {total}, StandingsChange::Kind::Totals, true, &error)) << error.toStdString();
    const QString standings = QStringLiteral("SELECT athID, result, pos FROM tb_Result WHERE eventID = 1511 AND roundID = 9 ORDER BY athID");
    ASSERT_EQ(meet.rows(standings), (QStringList{"21|2600.00|2", "22|2700.00|1"}));
    const int javelin = meet.value(QStringLiteral("SELECT pos FROM tb_comsubevent WHERE evID = 511 AND subevID = 270")).toInt();

    struct Case {
        int answer;
        QStringList after;
        QString weight;
    };
    for (const Case &c : {Case{MsgNo, {"21|2600.00|2", "22|2700.00|1"}, QStringLiteral("2")},
                          Case{MsgYes, {"21|1800.00|1", "22|1700.00|2"}, QStringLiteral("1")}}) {
        MsgBoxHook boxes;
        boxes.answer(c.answer);
        const std::optional<StandingsChange> change = SubEvents::coefficientChange(meet.da(), 511, javelin, QStringLiteral("1"));
        ASSERT_TRUE(change);
        const StandingsChangeOutcome outcome = changeStandings(meet.da(), *change, &error);
        EXPECT_EQ(outcome, c.answer == MsgYes ? StandingsChangeOutcome::Done : StandingsChangeOutcome::Declined);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown().first().prompt.contains(QStringLiteral("修改 女子七项全能 子项目的系数 将改变 1 个已完成赛次")))
            << boxes.shown().first().prompt.toStdString();
        EXPECT_EQ(meet.rows(standings), c.after);
        EXPECT_EQ(meet.value(QStringLiteral("SELECT DfXs FROM tb_comsubevent WHERE evID = 511 AND subevID = 270")).toString(), c.weight);
    }
    // A weight that is no number is refused before anything is asked.
    MsgBoxHook boxes;
    EXPECT_FALSE(SubEvents::coefficientChange(meet.da(), 511, javelin, QStringLiteral("x")));
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(CombinedTotalTest, MenAndWomenOfOneCodeStayApart)
{
    // The men's U18 heptathlon shares code 11 with the women's heptathlon.
    const int u18 = meet.addCatalogueEvent(411, QStringLiteral("男子"), QStringLiteral("七项全能"), QStringLiteral("全能"));
    meet.addGroupEvent(1, u18);
    meet.addRound(1, u18, 9);
    meet.addSubEvent(411, 102, 1);
    meet.addRound(1, 1102, 11);
    enter(1, 102, 11, 800);
    enter(21, 213, 11, 1000);
    EXPECT_EQ(totalsOf(loadTotal(411)), QStringList{"1=800.00"});
    EXPECT_EQ(totalsOf(loadTotal(511)), QStringList{"21=1000.00"});
}

TEST_F(CombinedTotalTest, AMixedTotalTakesItsMenAndWomen)
{
    // A mixed combined event's sub-events are mixed events; its athletes are men and women.
    const int mixed = meet.addCatalogueEvent(611, QStringLiteral("混合"), QStringLiteral("混合全能"), QStringLiteral("全能"));
    meet.addGroupEvent(1, mixed);
    meet.addRound(1, mixed, 9);
    const int mixedSprint = meet.addCatalogueEvent(302, QStringLiteral("混合"), QStringLiteral("100米"));
    meet.addGroupEvent(1, mixedSprint);
    meet.addSubEvent(611, 302, 1);
    meet.addRound(1, 1302, 11);
    meet.addAthlete(1, men, QStringLiteral("男甲"), QStringLiteral("男"));
    meet.addAthlete(2, women, QStringLiteral("女乙"), QStringLiteral("女"));
    enter(1, 302, 11, 700);
    enter(2, 302, 11, 650);
    // A woman of the women's heptathlon (the same code) is no entrant of it.
    enter(21, 213, 11, 1000);
    EXPECT_EQ(totalsOf(loadTotal(611)), (QStringList{"1=700.00", "2=650.00"}));
}

TEST_F(CombinedTotalTest, ARebuildKeepsTheAthletesStillEntered)
{
    enter(21, 213, 11, 1000);
    enter(23, 213, 11, 900);
    enter(25, 213, 11, 800);
    loadTotal(511);
    // The operator's remark and hand place on athlete 23.
    meet.exec({QStringLiteral("UPDATE tb_Result SET remark = '伤退', mpos = 2 WHERE roundID = 9 AND athID = 23")});
    meet.exec({QStringLiteral("CREATE TABLE total_log (athID INTEGER, what TEXT)"),
               QStringLiteral("CREATE TRIGGER total_upd AFTER UPDATE ON tb_Result BEGIN"
                              " INSERT INTO total_log VALUES (NEW.athID, 'u'); END"),
               QStringLiteral("CREATE TRIGGER total_ins AFTER INSERT ON tb_Result WHEN NEW.roundID = 9 BEGIN"
                              " INSERT INTO total_log VALUES (NEW.athID, 'i'); END"),
               QStringLiteral("CREATE TRIGGER total_del AFTER DELETE ON tb_Result BEGIN"
                              " INSERT INTO total_log VALUES (OLD.athID, 'd'); END")});

    // Nothing changed in the sub-events: nothing is written.
    ASSERT_TRUE(CombinedTotalStore(meet.da()).rebuild(RoundKey{1, 1511, 9}, false));
    EXPECT_TRUE(meet.rows(QStringLiteral("SELECT * FROM total_log")).isEmpty());

    // Athlete 21 withdraws from the sub-events, 26 joins.
    meet.exec({QStringLiteral("DELETE FROM tb_Result WHERE athID = 21 AND roundID = 11")});
    enter(26, 252, 11, 700);
    meet.exec({QStringLiteral("DELETE FROM total_log")});
    HeatSheet sheet = loadTotal(511);
    EXPECT_EQ(storedRows(511), (QStringList{"23|1|1|伤退|2", "25|1|2||400000", "26|1|3||400000"}));
    EXPECT_EQ(totalsOf(sheet), (QStringList{"23=900.00", "25=800.00", "26=700.00"}));
    // Each row written once at most: 21 removed, 26 added, 23 and 25 moved up one place.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, what FROM total_log ORDER BY athID")),
              (QStringList{"21|d", "23|u", "25|u", "26|i"}));

    // In the finished list a round that has rows is not rebuilt.
    enter(24, 252, 11, 600);
    loadTotal(511, ListFilter::Finished);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("roundID = 9 AND eventID = 1511")), 3);
}

TEST_F(CombinedTotalTest, AFailedRebuildChangesNothing)
{
    enter(21, 213, 11, 1000);
    loadTotal(511);
    enter(22, 213, 11, 900);
    meet.exec({QStringLiteral("CREATE TRIGGER total_refuse BEFORE INSERT ON tb_Result WHEN NEW.roundID = 9 BEGIN"
                              " SELECT RAISE(ABORT, 'refused'); END"),
               QStringLiteral("DELETE FROM tb_Result WHERE athID = 21 AND roundID = 11")});
    QString error;
    EXPECT_FALSE(CombinedTotalStore(meet.da()).rebuild(RoundKey{1, 1511, 9}, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("refused"))) << error.toStdString();
    EXPECT_EQ(storedRows(511), QStringList{"21|1|1||400000"});
    EXPECT_EQ(meet.da().RunSqlNu, 0);
}

} // namespace
