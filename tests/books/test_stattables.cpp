// The event placings, the records broken and the grades achieved, filled from a small meet,
// and the placings and grades written as Word documents.
#include "books/statfillers.h"
#include "books/statgrid.h"
#include "statdocument.h"
#include "statsmeet.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// A result with the columns these tables read.
struct TableResult {
    int gID;
    int eventID;
    int roundID;
    qint64 athID;
    int sgID;
    int mpos;
    double score;
    QString result;
    QString isDJ = {};
    QString isJL = {};
    QString Aff = {};
};

void addResults(StatsMeet &m, const QList<TableResult> &results)
{
    for (const TableResult &r : results) {
        QSqlQuery q(m.meet.db());
        q.prepare(QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, pos, mpos, score, result, isDJ, isJL, Aff)"
                                 " VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)"));
        for (const QVariant &v : QVariantList{r.gID, r.eventID, r.roundID, r.athID, r.sgID, r.mpos, r.mpos, r.score, r.result,
                                              r.isDJ, r.isJL, r.Aff})
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
}

// 甲组 (1) with its sub-group 甲组A (2), and 乙组 (3). In 甲组: 男子 100米 (a tie for third, a
// fourth place without points; graded runners, heat 2 with a wind reading), 女子 100米, 男子
// 跳远 (two graded jumps, one of them without winds) and the mixed relay 混合 4×100米 of
// 东城's team A; in 甲组A the men's 100 m; in 乙组 a result without points and a grade its group
// does not count.
void placingsMeet(StatsMeet &m)
{
    // The meet-wide grade list hangs on group 0, as in every meet.
    m.group(0, QStringLiteral("全部"));
    m.group(1, QStringLiteral("甲组"));
    m.group(2, QStringLiteral("甲组A"), 1);
    m.group(3, QStringLiteral("乙组"));
    const int men100 = m.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int women100 = m.event(201, QStringLiteral("女子"), QStringLiteral("100米"));
    const int jump = m.event(152, QStringLiteral("男子"), QStringLiteral("跳远"));
    const int relay = m.event(301, QStringLiteral("混合"), QStringLiteral("4×100米"));
    m.meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 301")});
    for (const int e : {men100, women100, jump, relay})
        m.holds(1, e);
    m.holds(2, men100);
    m.holds(3, men100);
    m.meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛'")});
    for (const int g : {1, 3})
        for (const int sg : {1, 2})
            m.meet.addHeat(g, men100, 1, sg);
    m.meet.addHeat(1, jump, 1, 1);
    m.meet.exec({QStringLiteral("UPDATE tb_SG SET WH = '-0.5' WHERE gID = 1 AND sgID = 2")});

    const int east = m.team(1, 1, QStringLiteral("东城"));
    const int west = m.team(1, 2, QStringLiteral("西城"));
    const int eastA = m.team(2, 1, QStringLiteral("东城"));
    const int eastB = m.team(3, 1, QStringLiteral("东城"));
    for (const int a : {101, 103, 111, 121, 122, 123, 124, 131})
        m.athlete(a, east, a >= 111 && a <= 124 && a % 2 == 0 ? QStringLiteral("女") : QStringLiteral("男"));
    m.meet.exec({QStringLiteral("UPDATE tb_Ath SET sex = '女' WHERE athID = 111")});
    for (const int a : {102, 104, 105, 132})
        m.athlete(a, west, QStringLiteral("男"));
    m.athlete(201, eastA, QStringLiteral("男"));
    m.athlete(301, eastB, QStringLiteral("男"));
    m.meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-1, %1, '', '混', 'A队')").arg(east)});
    for (int leg = 1; leg <= 4; ++leg)
        m.meet.exec({QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES (1, %1, 1, %2, %3, %4, -1)")
                         .arg(relay).arg(east).arg(120 + leg).arg(leg)});
    m.meet.exec({QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, sel) VALUES"
                                " (0, 1, 'J1', '一级', 1), (0, 2, 'J2', '二级', 1),"
                                " (1, 1, 'J1', '一级', 1), (1, 2, 'J2', '二级', 1), (3, 1, 'J1', '一级', 0)")});
    addResults(m, {
                      {1, men100, 1, 101, 1, 1, 9, QStringLiteral("10.90"), QStringLiteral("J2")},
                      {1, men100, 1, 102, 2, 2, 7, QStringLiteral("11.00"), QStringLiteral("J2")},
                      {1, men100, 1, 103, 1, 3, 5.5, QStringLiteral("11.10")},
                      {1, men100, 1, 104, 2, 3, 5.5, QStringLiteral("11.10")},
                      {1, men100, 1, 105, 2, 4, 0, QStringLiteral("11.30")},
                      {1, women100, 1, 111, 1, 1, 9, QStringLiteral("12.50")},
                      {1, jump, 1, 131, 1, 400131, 0, QStringLiteral("6.80"), QStringLiteral("J1"), {},
                       QStringLiteral("6.50^6.80^6.72$+1.2^+2.1^-0.3")},
                      {1, jump, 1, 132, 1, 400132, 0, QStringLiteral("6.40"), QStringLiteral("J2"), {}, QStringLiteral("6.40^6.20")},
                      {1, relay, 1, -1, 1, 1, 18, QStringLiteral("48.00")},
                      {2, men100, 1, 201, 1, 1, 9, QStringLiteral("11.50")},
                      {3, men100, 1, 301, 1, 1, 0, QStringLiteral("11.40"), QStringLiteral("J1")},
                  });
    // Every round finished.
    m.meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ'")});
}

struct PlaceCase {
    const char *what;
    int gID;
    int maxPlaces;
    QStringList lines;
};

class StatPlaceTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(StatPlaceTest, TheScoringPlacesOfEachEvent)
{
    const PlaceCase &c = GetParam();
    StatsMeet m;
    placingsMeet(m);
    ASSERT_TRUE(m.run());
    GridModel grid;
    QString error;
    const StatFill filled = FillPlaceGrid(m.engine, m.listed(c.gID), c.maxPlaces, grid, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(filled, c.lines.isEmpty() ? StatFill::NoInfo : StatFill::Shown) << c.what;
    EXPECT_EQ(gridLines(grid), c.lines.isEmpty() ? QStringList{StatNoInfoText} : c.lines) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Statistics, StatPlaceTest,
    testing::Values(
        // The tie for third in one cell after a blank line; the fourth place has no points;
        // the sub-group's row under its name; the relay's runners each with their own sex,
        // then the team letter.
        PlaceCase{"a main group", 1, 32,
                  {QStringLiteral("项  目|项  目|第一名|第二名|第三名"),
                   QStringLiteral("100米|男|10.90/选手101/东城|11.00/选手102/西城|11.10/选手103/东城//11.10/选手104/西城"),
                   QStringLiteral("100米|女|12.50/选手111/东城||"), QStringLiteral("100米|甲组A/男|11.50/选手201/东城||"),
                   QStringLiteral("4×100米|混|48.00/选手121(男)/选手122(女)/选手123(男)/选手124(女)/A队/东城||")}},
        PlaceCase{"at most two places", 1, 2,
                  {QStringLiteral("项  目|项  目|第一名|第二名"),
                   QStringLiteral("100米|男|10.90/选手101/东城|11.00/选手102/西城"), QStringLiteral("100米|女|12.50/选手111/东城|"),
                   QStringLiteral("100米|甲组A/男|11.50/选手201/东城|"),
                   QStringLiteral("4×100米|混|48.00/选手121(男)/选手122(女)/选手123(男)/选手124(女)/A队/东城|")}},
        PlaceCase{"the sub-group alone", 2, 32,
                  {QStringLiteral("项  目|项  目|第一名"), QStringLiteral("100米|男|11.50/选手201/东城")}},
        PlaceCase{"a group without scoring results", 3, 32, {}}));

// A round sent back to unfinished (its places worked out afresh, its points counted in the
// totals) is no final result: its row says so.
TEST(StatPlaces, ARoundNotFinishedIsNamedSo)
{
    StatsMeet m;
    placingsMeet(m);
    m.meet.exec({QStringLiteral("UPDATE tb_SG SET state = '' WHERE gID = 1 AND eventID = 1101 AND sgID = 1")});
    ASSERT_TRUE(m.run());
    GridModel grid;
    ASSERT_EQ(FillPlaceGrid(m.engine, m.listed(1), 32, grid), StatFill::Shown);
    const QStringList lines = gridLines(grid);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("100米|男/（未完成）|10.90/选手101/东城"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("100米|女|12.50"))) << lines.at(2).toStdString();
}

TEST(StatPlaces, TheEventMergesAndTheTitlesAreOne)
{
    StatsMeet m;
    placingsMeet(m);
    ASSERT_TRUE(m.run());
    GridModel grid;
    ASSERT_EQ(FillPlaceGrid(m.engine, m.listed(1), 32, grid), StatFill::Shown);
    EXPECT_EQ(grid.fixedCols(), 2);
    EXPECT_EQ(grid.mergedRange(2, 0), QRect(QPoint(0, 1), QPoint(0, 3)));
    EXPECT_EQ(grid.mergedRange(0, 1), QRect(QPoint(0, 0), QPoint(1, 0)));
    EXPECT_EQ(grid.colAlignment(3), GridAlign::CenterCenter);
    // The row of the tie is as high as its seven lines, more than twice a row of three.
    EXPECT_GT(grid.rowHeight(1), 2 * grid.rowHeight(2));
    // Past eight places the titles are numbered.
    StatsMeet wide;
    wide.group(5, QStringLiteral("丁组"));
    const int run = wide.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int team = wide.team(5, 1, QStringLiteral("T"));
    for (int place = 1; place <= 10; ++place) {
        wide.athlete(500 + place, team, QStringLiteral("男"));
        wide.result(5, run, 500 + place, 11 - place, place);
    }
    ASSERT_TRUE(wide.run());
    ASSERT_EQ(FillPlaceGrid(wide.engine, wide.listed(5), 32, grid), StatFill::Shown);
    EXPECT_EQ(grid.text(0, 9), QStringLiteral("第八名"));
    EXPECT_EQ(grid.text(0, 10), QStringLiteral("第9名"));
    EXPECT_EQ(grid.text(0, 11), QStringLiteral("第10名"));
}

TEST(StatGrades, ByGradeWithTheWindOfSprintsAndJumps)
{
    StatsMeet m;
    placingsMeet(m);
    ASSERT_TRUE(m.run());
    GridModel grid;
    QList<StatGradeRow> rows;
    ASSERT_EQ(FillGradeGrid(m.engine, grid, &rows), StatFill::Shown);
    // Grades in the meet's order; the jump's wind is the matching attempt's, none without
    // winds; a sprint heat without a reading counts as "+0.0"; 乙组 does not count its grade.
    EXPECT_EQ(gridLines(grid), (QStringList{QStringLiteral("等级|组别|项  目|赛次|小组|运动员|代表队|成绩|风速"),
                                            QStringLiteral("一级|甲组|男子跳远|决赛|1|选手131|东城|6.80|+2.1"),
                                            QStringLiteral("二级|甲组|男子100米|决赛|1|选手101|东城|10.90|+0.0"),
                                            QStringLiteral("二级|甲组|男子100米|决赛|2|选手102|西城|11.00|-0.5"),
                                            QStringLiteral("二级|甲组|男子跳远|决赛|1|选手132|西城|6.40|")}));
    EXPECT_EQ(grid.fixedCols(), 0);
    // Grade, group, event and round over the rows of the 100 m; a heat within its round.
    EXPECT_EQ(grid.mergedRange(2, 3), QRect(QPoint(3, 2), QPoint(3, 3)));
    EXPECT_EQ(grid.mergedRange(2, 4), QRect(4, 2, 1, 1));
    EXPECT_EQ(grid.mergedRange(4, 1), QRect(QPoint(1, 2), QPoint(1, 4)));
    // What the certificates take.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].grade, QStringLiteral("一级"));
    EXPECT_EQ(rows[0].sexName, QStringLiteral("男子"));
    EXPECT_EQ(rows[0].event, QStringLiteral("跳远"));
    EXPECT_EQ(rows[0].wind, QStringLiteral("+2.1"));
    EXPECT_EQ(rows[2].tName, QStringLiteral("西城"));

    // Nobody graded: the empty state (and no certificates).
    m.meet.exec({QStringLiteral("UPDATE tb_Result SET isDJ = ''")});
    EXPECT_EQ(FillGradeGrid(m.engine, grid, &rows), StatFill::NoInfo);
    EXPECT_TRUE(showsNoInfo(grid));
    EXPECT_TRUE(rows.isEmpty());
}

TEST(StatRecords, ByKindWithTheRecordEachResultBeat)
{
    // 赛会纪录 moves during the meet, 区纪录 does not; 甲组 may break both, 乙组 only 赛会纪录.
    StatsMeet m;
    m.group(1, QStringLiteral("甲组"));
    m.group(3, QStringLiteral("乙组"));
    const int run = m.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int decathlon = m.event(410, QStringLiteral("男子"), QStringLiteral("十项全能"));
    m.meet.exec({QStringLiteral("UPDATE tb_evID SET TF = '全能', RF = '####' WHERE evID = 410")});
    m.holds(1, run);
    m.holds(3, run);
    m.meet.addGroupEvent(1, decathlon);
    m.meet.addRound(1, decathlon, 9);
    m.meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛'"), QStringLiteral("UPDATE tb_ER SET roundName = '9' WHERE roundID = 9"),
                 QStringLiteral("INSERT INTO tb_record (reID, name, code, jsRef) VALUES (1, '赛会纪录', 'SH', 1), (2, '区纪录', 'QJ', 0)"),
                 QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result) VALUES (1, 101, '11.00'), (2, 101, '10.95'), (1, 410, '6500')"),
                 QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 1), (1, 2), (3, 1)")});
    const int east = m.team(1, 1, QStringLiteral("东城"));
    const int west = m.team(1, 2, QStringLiteral("西城"));
    const int eastB = m.team(3, 1, QStringLiteral("东城"));
    m.athlete(101, east, QStringLiteral("男"));
    m.athlete(102, west, QStringLiteral("男"));
    m.athlete(141, east, QStringLiteral("男"));
    m.athlete(301, eastB, QStringLiteral("男"));
    addResults(m, {
                      {1, run, 1, 101, 1, 1, 0, QStringLiteral("10.90"), {}, QStringLiteral("QJ")},
                      {1, run, 1, 102, 2, 1, 0, QStringLiteral("10.70"), {}, QStringLiteral("QJ")},
                      {1, decathlon, 9, 141, 1, 1, 0, QStringLiteral("7000"), {}, QStringLiteral("SH")},
                      {3, run, 1, 301, 1, 1, 0, QStringLiteral("11.20"), {}, QStringLiteral("QJ")},
                  });
    ASSERT_TRUE(m.run());
    GridModel grid;
    ASSERT_EQ(FillRecordGrid(m.engine, grid), StatFill::Shown);
    // The moving record: each break against the record standing then; the decathlon's total
    // without round and heat, against the listed record. The fixed record: the listed one.
    // 乙组 may not break 区纪录, and its mark beat no 赛会纪录.
    EXPECT_EQ(gridLines(grid), (QStringList{QStringLiteral("纪  录|组别|项  目|赛次|小组|运动员|代表队|原纪录|成绩"),
                                            QStringLiteral("赛会纪录|甲组|男子100米|决赛|1|选手101|东城|11.00|10.90"),
                                            QStringLiteral("赛会纪录|甲组|男子100米|决赛|2|选手102|西城|10.90|10.70"),
                                            QStringLiteral("赛会纪录|甲组|男子十项全能|||选手141|东城|6500|7000"),
                                            QStringLiteral("区纪录|甲组|男子100米|决赛|1|选手101|东城|10.95|10.90"),
                                            QStringLiteral("区纪录|甲组|男子100米|决赛|2|选手102|西城|10.95|10.70")}));
    EXPECT_EQ(grid.fixedCols(), 5);
    EXPECT_EQ(grid.mergedRange(1, 0), QRect(QPoint(0, 1), QPoint(0, 3)));

    m.meet.exec({QStringLiteral("UPDATE tb_Result SET isJL = ''")});
    ASSERT_TRUE(m.run());
    EXPECT_EQ(FillRecordGrid(m.engine, grid), StatFill::NoInfo);
    EXPECT_TRUE(showsNoInfo(grid));
}

TEST(StatPlaces, ThePlacingsAndTheGradesAsWordDocuments)
{
    StatsMeet m;
    placingsMeet(m);
    ASSERT_TRUE(m.run());
    GridModel grid;
    ASSERT_EQ(FillPlaceGrid(m.engine, m.listed(1), 12, grid), StatFill::Shown);
    // As the results book writes it: the event alone repeats as a merged cell.
    grid.setFixedCols(1);
    const OfficeOpened placings = statGridDocument(grid, QStringLiteral("甲组项目名次统计表"));
    ASSERT_TRUE(placings.reason.isEmpty()) << placings.reason.toStdString();
    const QList<QStringList> rows = statDocumentRows(placings.documentXml);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1].value(0), QStringLiteral("^100米"));
    EXPECT_EQ(rows[2].value(0), QStringLiteral("@"));
    EXPECT_EQ(rows[3].value(0), QStringLiteral("@"));
    EXPECT_EQ(rows[4].value(0), QStringLiteral("^4×100米"));
    // The tie's two entries in one cell, a blank line between them.
    EXPECT_EQ(rows[1].value(4), QStringLiteral("11.10/选手103/东城//11.10/选手104/西城"));
    EXPECT_EQ(rows[3].value(1), QStringLiteral("甲组A/男"));

    ASSERT_EQ(FillGradeGrid(m.engine, grid), StatFill::Shown);
    const OfficeOpened grades = statGridDocument(grid, QStringLiteral("达等级统计表"));
    ASSERT_TRUE(grades.reason.isEmpty()) << grades.reason.toStdString();
    const QList<QStringList> gradeRows = statDocumentRows(grades.documentXml);
    ASSERT_EQ(gradeRows.size(), 5);
    EXPECT_EQ(gradeRows[1].value(8), QStringLiteral("+2.1"));
    if (!placings.officeInstalled)
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the pages are not counted";
    EXPECT_EQ(placings.pages, 1);
    EXPECT_EQ(grades.pages, 1);
}

// The records broken and the team totals as the results book prints them: a name of three
// characters, the record's name, an event after its sex, a unit of five characters and an
// event's number each stand on one line of their cells, and one event's two points on two
// lines of their own.
TEST(StatTables, TheRecordsAndTotalsStandWholeOnPaper)
{
    StatsMeet m;
    m.group(1, QStringLiteral("初中男子组"));
    const int run = m.event(105, QStringLiteral("男子"), QStringLiteral("1500米"));
    m.holds(1, run);
    m.meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛'"),
                 QStringLiteral("INSERT INTO tb_record (reID, name, code, jsRef) VALUES (1, '运动会纪录', 'Y', 0)"),
                 QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result) VALUES (1, 105, '4:30.00')"),
                 QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 1)")});
    const int school = m.team(1, 1, QStringLiteral("外国语学校"));
    m.athlete(101, school, QStringLiteral("男"));
    m.athlete(102, school, QStringLiteral("男"));
    m.meet.exec({QStringLiteral("UPDATE tb_Ath SET name = '欧阳锋' WHERE athID = 101"), QStringLiteral("UPDATE tb_Ath SET name = '郭靖' WHERE athID = 102")});
    addResults(m, {{1, run, 1, 101, 1, 1, 9, QStringLiteral("4:20.00"), {}, QStringLiteral("Y")},
                   {1, run, 1, 102, 1, 7, 3, QStringLiteral("4:40.00")}});
    ASSERT_TRUE(m.run());

    GridModel records;
    ASSERT_EQ(FillRecordGrid(m.engine, records), StatFill::Shown);
    GridModel totals;
    ASSERT_EQ(FillTotalGrid(m.engine, m.listed(1), StatSexView::Team, totals), StatFill::Shown);
    // As the results book writes it: place, team and total repeat over a team's rows.
    totals.setFixedCols(3);
    QString why;
    const QList<PdfPageText> recordPages = statGridPages(records, QStringLiteral("破纪录统计表"), &why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QList<PdfPageText> totalPages = statGridPages(totals, QStringLiteral("初中男子组团体总分统计表"), &why);
    ASSERT_EQ(recordPages.size(), 1);
    ASSERT_EQ(totalPages.size(), 1);
    for (const QString &whole : {QStringLiteral("运动会纪录"), QStringLiteral("初中男子组"), QStringLiteral("男子1500米"), QStringLiteral("欧阳锋"),
                                 QStringLiteral("外国语学校"), QStringLiteral("运动员"), QStringLiteral("代表队")})
        EXPECT_TRUE(recordPages[0].hasLineHolding(whole)) << whole.toStdString() << ": " << recordPages[0].lines().join(QLatin1Char('\n')).toStdString();
    // The event's heading stands upright, its number on a line of its own; the unit whole; the
    // two points one above the other.
    const QStringList &runs = totalPages[0].runs;
    EXPECT_TRUE(totalPages[0].hasRunStartingWith(QStringLiteral("1500"))) << runs.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(totalPages[0].hasRunStartingWith(QStringLiteral("外国语学校"))) << runs.join(QLatin1Char('|')).toStdString();
    const qsizetype nine = runs.lastIndexOf(QStringLiteral("9"));
    ASSERT_GE(nine, 0) << runs.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(runs.value(nine + 1), QStringLiteral("3")) << runs.join(QLatin1Char('|')).toStdString();
}

} // namespace
