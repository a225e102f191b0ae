// Grades and records of results: the grades a group judges with the event's standards, the
// first grade reached and the wind of a sprint heat; the records of the event and group with
// their bars raised by earlier heats, and the records a result is offered.
#include "heatrows.h"
#include "results/gradecheck.h"
#include "results/recordcheck.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// ---- Grades ----

QStringList gradeCodes(const QList<GradeEntry> &grades)
{
    QStringList out;
    for (const GradeEntry &g : grades)
        out << g.code + QLatin1Char('=') + g.threshold;
    return out;
}

TEST(Grades, LoadedFromTheGroupsGradesAndTheEventsStandards)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    meet.addGroup(1, QStringLiteral("甲组"));
    meet.addGroup(2, QStringLiteral("乙组"));
    meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
    meet.exec({
        // The group's mode row, a judged grade without its standard (DJ), an unjudged one.
        QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) VALUES"
                       " (1, 0, '', '', 1, 1), (1, 1, 'WJ', '国际级健将', 10, 1), (1, 2, 'DJ', '健将', 8, 1),"
                       " (1, 3, 'J1', '一级', 6, 1), (1, 4, 'J2', '二级', 4, 0), (1, 11, 'X1', '校一级', 2, 1),"
                       " (2, 5, 'J3', '三级', 1, 1)"),
        QStringLiteral("INSERT INTO tb_evDJ (evID, Mode, WJ, DJ, J1, J2, J3, SJ) VALUES"
                       " (102, '感应', '10.00', '10.20', '10.50', '', '', ''),"
                       " (102, '电计', '10.10', '', '10.60', '11.00', '11.50', '12.00'),"
                       " (102, '手计', '09.90', '10.10', '10.40', '', '', ''),"
                       " (102, '自定', '11.50', '', '', '', '', '')"),
    });
    std::optional<QList<GradeEntry>> grades = LoadGrades(meet.da(), 1, 102);
    ASSERT_TRUE(grades);
    // The electronic standards, never the photocell or hand ones; the custom grade from "自定".
    EXPECT_EQ(gradeCodes(*grades), (QStringList{"WJ=10.10", "J1=10.60", "X1=11.50"}));
    EXPECT_EQ(grades->first().remark, QStringLiteral("国际级健将"));
    EXPECT_EQ(grades->first().adds, 10);
    EXPECT_EQ(gradeDropDown(*grades), QStringLiteral("\t 取消达等级|WJ\t 国际级健将|J1\t 一级|X1\t 校一级"));
    EXPECT_EQ(gradeViewerLines(*grades), (QStringList{QStringLiteral("--等级--"), QStringLiteral("10.10    国际级健将(WJ)"),
                                                       QStringLiteral("10.60    一级(J1)"), QStringLiteral("11.50    校一级(X1)")}));

    // Without the electronic row the photocell one serves.
    meet.exec({QStringLiteral("DELETE FROM tb_evDJ WHERE Mode = '电计'")});
    EXPECT_EQ(gradeCodes(*LoadGrades(meet.da(), 1, 102)), (QStringList{"WJ=10.00", "DJ=10.20", "J1=10.50", "X1=11.50"}));
    // An event without standards has no grades.
    EXPECT_TRUE(LoadGrades(meet.da(), 1, 103)->isEmpty());

    // The book of every group's grades, read at once, gives the same.
    const std::optional<GradeBook> book = GradeBook::read(meet.da());
    ASSERT_TRUE(book);
    EXPECT_EQ(gradeCodes(book->grades(1, 102)), (QStringList{"WJ=10.00", "DJ=10.20", "J1=10.50", "X1=11.50"}));
    EXPECT_EQ(gradeCodes(book->grades(2, 102)), gradeCodes(*LoadGrades(meet.da(), 2, 102)));
    EXPECT_TRUE(book->grades(1, 103).isEmpty());
    EXPECT_EQ(book->grades(1, 102).first().remark, QStringLiteral("国际级健将"));
}

QList<GradeEntry> gradeList(const QStringList &codesAndThresholds)
{
    QList<GradeEntry> out;
    for (const QString &s : codesAndThresholds)
        out.append({int(out.size()) + 1, s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1), 0, {}});
    return out;
}

QString gradesOf(const HeatSheet &sheet)
{
    QStringList out;
    for (const HeatRow &r : sheet.rows())
        out << QStringLiteral("%1%2").arg(r.athID).arg(r.isDJ.isEmpty() ? QStringLiteral("-") : r.isDJ);
    return out.join(QLatin1Char(' '));
}

struct GradeCase {
    const char *what;
    TestRound round;
    QString roundText;
    QStringList grades;
    QList<TestRow> rows;
    QStringList winds;   // WH of heats 1, 2, …
    const char *expected;
};

void PrintTo(const GradeCase &c, std::ostream *os)
{
    *os << c.what;
}

class GradeTest : public testing::TestWithParam<GradeCase> {};

TEST_P(GradeTest, FirstGradeReached)
{
    const GradeCase &c = GetParam();
    HeatSheet sheet = testSheet(c.round, c.rows, HeatView::AllHeats);
    for (int h = 0; h < c.winds.size(); ++h)
        sheet.setHeightPlan(h + 1, c.winds[h]);
    const bool windRule = windRuleApplies(sheet.round(), c.roundText);
    CheckGrade(sheet, gradeList(c.grades), windRule, RowPick::all());
    EXPECT_EQ(gradesOf(sheet), QString::fromUtf8(c.expected));
}

const TestRound kGradeSprint{.gN = 2};
const TestRound kGradeRelay{.team = true};
const TestRound kGradeJump{.eventID = 1152, .RF = QStringLiteral("#.##"), .event = QStringLiteral("跳远")};
const TestRound kGradeTotal{.eventID = 1410, .RF = QStringLiteral("####"), .event = QStringLiteral("十项全能"),
                            .roundID = 9};
const QStringList kSprintGrades{"WJ=10.10", "J1=10.60"};

const GradeCase kGradeCases[] = {
    {"the first grade reached", {}, QStringLiteral("100米 决赛"), kSprintGrades,
     {{1, 1, 1, "10.05"}, {2, 1, 2, "10.10"}, {3, 1, 3, "10.40"}, {4, 1, 4, "10.61"}, {5, 1, 5, "", {}, "甲", "DNS"}},
     {}, "1WJ 2WJ 3J1 4- 5-"},
    {"a heat at +2.1 reaches none, one at +2.0 does", kGradeSprint, QStringLiteral("100米 预赛"), kSprintGrades,
     {{1, 1, 1, "10.05"}, {2, 1, 2, "10.40"}, {3, 2, 1, "10.05"}, {4, 2, 2, "10.40"}},
     {QStringLiteral("+2.1"), QStringLiteral("+2.0")}, "1- 2- 3WJ 4J1"},
    {"the 110 m hurdles and the 200 m go by the wind too", {}, QStringLiteral("110米栏 决赛"), kSprintGrades,
     {{1, 1, 1, "10.05"}}, {QStringLiteral("+3.5")}, "1-"},
    {"no wind rule beyond the sprints", {}, QStringLiteral("400米 决赛"), kSprintGrades,
     {{1, 1, 1, "10.05"}}, {QStringLiteral("+3.5")}, "1WJ"},
    {"a relay at +2.1 keeps its grade", kGradeRelay, QStringLiteral("4×100米 决赛"), kSprintGrades,
     {{1, 1, 1, "10.05"}}, {QStringLiteral("+2.1")}, "1WJ"},
    {"a heat without a wind reaches grades", {}, QStringLiteral("100米 决赛"), kSprintGrades,
     {{1, 1, 1, "10.05"}}, {QString()}, "1WJ"},
    {"the larger result reaches in the field", kGradeJump, QStringLiteral("跳远 决赛"), {"WJ=8.00", "J1=7.20"},
     {{1, 1, 1, "8.00"}, {2, 1, 2, "7.50"}, {3, 1, 3, "7.19"}}, {}, "1WJ 2J1 3-"},
    {"a total reaches by its number", kGradeTotal, QStringLiteral("十项全能"), {"J1=800", "J2=0650.5"},
     {{1, 1, 1, "1200.00"}, {2, 1, 2, "650.50"}, {3, 1, 3, "650.49"}}, {}, "1J1 2J2 3-"},
};

INSTANTIATE_TEST_SUITE_P(Rounds, GradeTest, testing::ValuesIn(kGradeCases));

TEST(Grades, AWindChangeChecksThatHeatOnly)
{
    HeatSheet sheet = testSheet(kGradeSprint, {{1, 1, 1, "10.05"}, {2, 2, 1, "10.05"}}, HeatView::AllHeats);
    CheckGrade(sheet, gradeList(kSprintGrades), true, RowPick::all());
    ASSERT_EQ(gradesOf(sheet), QStringLiteral("1WJ 2WJ"));
    sheet.setHeightPlan(1, QStringLiteral("+2.4"));
    sheet.setHeightPlan(2, QStringLiteral("+2.4"));
    EXPECT_EQ(CheckGrade(sheet, gradeList(kSprintGrades), true, RowPick::heat(2)), (QList<qint64>{2}));
    EXPECT_EQ(gradesOf(sheet), QStringLiteral("1WJ 2-"));
    // No grades loaded: every grade goes.
    EXPECT_EQ(CheckGrade(sheet, {}, true, RowPick::athlete(1)), (QList<qint64>{1}));
    EXPECT_EQ(gradesOf(sheet), QStringLiteral("1- 2-"));
}

// ---- Records ----

class RecordTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("乙组"));
        tID = meet.addTeam(1, 1, QStringLiteral("一中"));
        tID2 = meet.addTeam(2, 1, QStringLiteral("一中"));
        e = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e);
        meet.addGroupEvent(2, e);
        // Group 1: heats (unit 1, first), the final (unit 2); group 2: heats (unit 1, second).
        addRound(1, 0, 2, 1, 1);
        addRound(1, 6, 1, 2, 1);
        addRound(2, 0, 1, 1, 2);
        // Lowest level first: the meet record, the provincial record (moves with the meet),
        // the national record (never moved by this meet).
        meet.exec({
            QStringLiteral("INSERT INTO tb_record (reID, agID, name, code, jsRef) VALUES"
                           " (1, 1, '运动会纪录', 'GR', NULL), (2, 1, '省纪录', 'SR', 1), (3, 1, '全国纪录', 'NR', 0)"),
            QStringLiteral("INSERT INTO tb_recordlist (reID, evID, result) VALUES"
                           " (1, 102, '10.60'), (2, 102, '10.30'), (3, 102, '10.00')"),
            QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 1), (1, 2), (1, 3), (2, 1)"),
        });
    }

    void addRound(int g, int roundID, int gN, int gcID, int timeID)
    {
        meet.addRound(g, e, roundID, gN, gcID);
        meet.exec({QStringLiteral("UPDATE tb_ER SET timeID = %1 WHERE gID = %2 AND roundID = %3").arg(timeID).arg(g).arg(roundID)});
        for (int h = 1; h <= gN; ++h)
            meet.addHeat(g, e, roundID, h);
    }

    void addMarked(int g, int roundID, int sgID, qint64 athID, const QString &result, const QString &isJL)
    {
        meet.addAthlete(athID, g == 1 ? tID : tID2, QStringLiteral("运动员%1").arg(athID));
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, isJL)"
                                  " VALUES (%1, %2, %3, %4, %5, 1, '%6', '%7')")
                       .arg(g)
                       .arg(e)
                       .arg(roundID)
                       .arg(athID)
                       .arg(sgID)
                       .arg(result, isJL)});
    }

    QStringList bars(int roundID, int sgID)
    {
        QString error;
        const std::optional<QList<RecordBar>> records =
            LoadRecords(meet.da(), testRoundSettings(TestRound{.eventID = e, .roundID = roundID}), sgID, &error);
        EXPECT_TRUE(records) << error.toStdString();
        QStringList out;
        for (const RecordBar &r : records.value_or(QList<RecordBar>()))
            out << r.code + QLatin1Char('=') + r.result;
        return out;
    }

    FixtureMeet meet;
    int tID = 0;
    int tID2 = 0;
    int e = 0;
};

TEST_F(RecordTest, EarlierHeatsRaiseTheBar)
{
    // Heat 1: 10.50 breaks the meet record.
    addMarked(1, 0, 1, 1, QStringLiteral("10.50"), QStringLiteral("GR"));
    EXPECT_EQ(bars(0, 1), (QStringList{"GR=10.60", "SR=10.30", "NR=10.00"}));   // not before itself
    EXPECT_EQ(bars(0, 2), (QStringList{"GR=10.50", "SR=10.30", "NR=10.00"}));

    // 10.55 in heat 2 breaks nothing any more; 10.45 the raised meet record.
    const RoundSettings heats = testRoundSettings(TestRound{.eventID = e, .gN = 2, .roundID = 0});
    HeatSheet sheet = testSheet(TestRound{.eventID = e, .gN = 2, .roundID = 0},
                                {{10, 2, 1, "10.55"}, {11, 2, 2, "10.45"}, {12, 2, 3, "10.25"}, {13, 2, 4, "10.30"}}, 2);
    const std::optional<QList<RecordBar>> records = LoadRecords(meet.da(), heats, 2);
    ASSERT_TRUE(records);
    EXPECT_TRUE(recordCandidates(*records, sheet.rows()[0], heats).isEmpty());
    EXPECT_EQ(recordCandidates(*records, sheet.rows()[1], heats), (QList<int>{0}));
    // The highest record first; an equal result breaks no record.
    EXPECT_EQ(recordCandidates(*records, sheet.rows()[2], heats), (QList<int>{1, 0}));
    EXPECT_EQ(recordCandidates(*records, sheet.rows()[3], heats), (QList<int>{0}));

    // Later in the meet: a provincial record raises the meet record too; another group's
    // meet record counts where the record applies to that group; the national record does
    // not move with this meet.
    addMarked(1, 0, 2, 2, QStringLiteral("10.20"), QStringLiteral("SR"));
    addMarked(2, 0, 1, 3, QStringLiteral("10.10"), QStringLiteral("GR"));
    addMarked(2, 0, 1, 4, QStringLiteral("09.90"), QStringLiteral("sr"));
    EXPECT_EQ(bars(6, 1), (QStringList{"GR=09.90", "SR=10.20", "NR=10.00"}));
    // Group 2 breaks only the meet record: only that one is its record.
    RoundSettings secondGroup = testRoundSettings(TestRound{.eventID = e, .roundID = 0});
    secondGroup.round.gID = 2;
    const std::optional<QList<RecordBar>> second = LoadRecords(meet.da(), secondGroup, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(recordDropDown(*second).count(QLatin1Char('|')), 1);
}

// The book of a whole-meet pass reads the records and the marked results once: its bars are
// those of the database, and they follow the rows the pass stores before it writes them.
TEST_F(RecordTest, TheBookGivesTheBarsOfTheDatabaseAndFollowsTheStoredRows)
{
    addMarked(1, 0, 1, 1, QStringLiteral("10.50"), QStringLiteral("GR"));
    addMarked(1, 0, 2, 2, QStringLiteral("10.40"), QString());
    addMarked(2, 0, 1, 3, QStringLiteral("10.10"), QStringLiteral("gr"));
    std::optional<RecordBook> book = RecordBook::read(meet.da());
    ASSERT_TRUE(book);
    const auto bookBars = [&](int g, int roundID, int sgID) {
        RoundSettings round = testRoundSettings(TestRound{.eventID = e, .roundID = roundID});
        round.round.gID = g;
        QStringList out;
        for (const RecordBar &r : book->bars(round, sgID))
            out << r.code + QLatin1Char('=') + r.result;
        return out;
    };
    for (const auto &[roundID, sgID] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{0, 0}, std::pair{6, 1}})
        EXPECT_EQ(bookBars(1, roundID, sgID), bars(roundID, sgID)) << roundID << " " << sgID;
    EXPECT_EQ(bookBars(1, 6, 1), (QStringList{"GR=10.10", "SR=10.30", "NR=10.00"}));
    EXPECT_EQ(bookBars(2, 0, 1), (QStringList{"GR=10.50"}));

    // Heat 2 of the first round marks a provincial record: the final's bars rise at once.
    const RoundKey heats{1, e, 0};
    HeatRow row;
    row.athID = 2;
    row.sgID = 2;
    row.result = QStringLiteral("10.40");
    row.stored = static_cast<const ResultColumns &>(row);
    row.result = QStringLiteral("10.20");
    row.isJL = QStringLiteral("SR");
    book->noteStored(heats, {row});
    EXPECT_EQ(bookBars(1, 6, 1), (QStringList{"GR=10.10", "SR=10.20", "NR=10.00"}));
    EXPECT_EQ(bookBars(1, 0, 2), (QStringList{"GR=10.50", "SR=10.30", "NR=10.00"}));   // not before itself
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '10.20', isJL = 'SR' WHERE athID = 2")});
    EXPECT_EQ(bookBars(1, 6, 1), bars(6, 1));

    // Stored back as it was first read: the bar falls back.
    static_cast<ResultColumns &>(row) = row.stored;
    book->noteStored(heats, {row});
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '10.40', isJL = '' WHERE athID = 2")});
    EXPECT_EQ(bookBars(1, 6, 1), bars(6, 1));
    EXPECT_EQ(bookBars(1, 6, 1), (QStringList{"GR=10.10", "SR=10.30", "NR=10.00"}));
}

TEST_F(RecordTest, TheListsOfTheColumnAndTheViewer)
{
    const std::optional<QList<RecordBar>> records =
        LoadRecords(meet.da(), testRoundSettings(TestRound{.eventID = e, .roundID = 6}), 1);
    ASSERT_TRUE(records);
    EXPECT_EQ(recordDropDown(*records), QStringLiteral("\t 取消破纪录|GR\t 运动会纪录|SR\t 省纪录|NR\t 全国纪录"));
    EXPECT_EQ(recordViewerLines(*records),
              (QStringList{QStringLiteral("--纪录--"), QStringLiteral("10.60  运动会纪录(GR)"), QStringLiteral("10.30  省纪录(SR)"),
                           QStringLiteral("10.00  全国纪录(NR)")}));
    EXPECT_EQ(recordQuestion(records->at(1)), QStringLiteral("该运动员成绩破【省纪录(SR)】\r\n\r\n确定破该纪录吗？"));

    // No record for the event: none at all.
    EXPECT_TRUE(LoadRecords(meet.da(), testRoundSettings(TestRound{.eventID = 1103}), 1)->isEmpty());
}

TEST(Records, CheckRecordAsksTheHighestFirstAndTakesTheFirstYes)
{
    const TestRound round{};
    const QList<RecordBar> records{{1, QStringLiteral("10.60"), QStringLiteral("GR"), QStringLiteral("运动会纪录"), true},
                                   {2, QStringLiteral("10.30"), QStringLiteral("SR"), QStringLiteral("省纪录"), true}};
    HeatSheet sheet = testSheet(round, {{1, 1, 1, "10.20"}, {2, 1, 2, "10.20"}, {3, 1, 3, "10.00", {}, QStringLiteral("甲◆")},
                                        {4, 1, 4, "", {}, "乙", "DNS"}, {5, 1, 5, "10.70"}});
    sheet.row(3)->isJL = QStringLiteral("GR");
    sheet.row(4)->isJL = QStringLiteral("GR");
    sheet.row(5)->isJL = QStringLiteral("GR");

    QStringList asked;
    // Athlete 1 declines the provincial record and takes the meet record; athlete 2 takes the
    // provincial one at once.
    const auto confirm = [&asked](const HeatRow &row, const RecordBar &record) {
        asked << QStringLiteral("%1:%2").arg(row.athID).arg(record.code);
        return !(row.athID == 1 && record.code == QLatin1String("SR"));
    };
    const QList<qint64> changed = CheckRecord(sheet, records, RowPick::all(), confirm);
    EXPECT_EQ(asked, (QStringList{"1:SR", "1:GR", "2:SR"}));
    EXPECT_EQ(sheet.row(1)->isJL, QStringLiteral("GR"));
    EXPECT_EQ(sheet.row(2)->isJL, QStringLiteral("SR"));
    EXPECT_EQ(sheet.row(3)->isJL, QString());       // a test entrant breaks none
    EXPECT_EQ(sheet.row(4)->isJL, QStringLiteral("GR")); // without result: left as it is
    EXPECT_EQ(sheet.row(5)->isJL, QString());       // no longer beats anything
    EXPECT_EQ(changed, (QList<qint64>{1, 2, 3, 5}));

    // Without records nothing is checked.
    sheet.row(1)->isJL = QStringLiteral("X");
    EXPECT_TRUE(CheckRecord(sheet, {}, RowPick::all(), confirm).isEmpty());
    EXPECT_EQ(sheet.row(1)->isJL, QStringLiteral("X"));
}

TEST(Records, ATotalBeatsARecordByItsNumber)
{
    const RoundSettings total = testRoundSettings(
        TestRound{.eventID = 1410, .RF = QStringLiteral("####"), .event = QStringLiteral("十项全能"), .roundID = 9});
    const QList<RecordBar> records{{1, QStringLiteral("980"), QStringLiteral("GR"), QStringLiteral("运动会纪录"), true}};
    HeatSheet sheet(total, HeatView{1, ListFilter::Unfinished}, true);
    HeatRow r;
    r.athID = 1;
    r.result = QStringLiteral("1200.00");
    sheet.addStoredRow(r);
    EXPECT_EQ(recordCandidates(records, sheet.rows()[0], total), (QList<int>{0}));
    sheet.rows()[0].result = QStringLiteral("980.00");
    EXPECT_TRUE(recordCandidates(records, sheet.rows()[0], total).isEmpty());
}

} // namespace
