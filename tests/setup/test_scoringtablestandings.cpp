// A custom points table is an input of the standings: the sub-events it scores and their
// combined totals follow every change of its rows and of its use, asked first when a finished
// round would change, and No leaves the table and the standings as they were; the ranking
// direction of an event that has run stays. A meet scores its 四项全能 by table: the long jump
// by the custom table of 跳远 (04.50 600, 04.00 550, 03.50 500, 03.00 450, 02.50 400), the 100 m
// by the standard table of 100米 (11.00 800, 12.00 700, 13.00 600); both sub-events and the
// total are finished, the total scoring two places 9 and 7:
//   501 一中  04.60 → 600, 12.50 → 600, total 1200, 1st, 9 points
//   502 二中  02.60 → 400, 11.50 → 700, total 1100, 2nd, 7 points
//   503 一中  02.20 →   0, 12.10 → 600, total  600, 3rd
// (跳远 has a standard table too: 05.00 700, 04.00 600, 03.00 500, 02.00 300.) Each case is one
// step through the logic the scoring-table page calls, with the keeper the program binds in.
#include "results/roundstandings.h"

#include "results/resultentry.h"
#include "setup/catalogueedits.h"
#include "setup/scoringtables.h"
#include "setup/scoringtablestore.h"
#include "setup/subevents.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/qstringprinter.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

constexpr int kTsCombined = 1413;
constexpr int kTsSub100 = 1105;
constexpr int kTsSubJump = 1156;
const RoundKey kTsJumpRound{1, kTsSubJump, 13};
const RoundKey kTsSprintRound{1, kTsSub100, 13};
const RoundKey kTsTotal{1, kTsCombined, 9};

class TableStandingsTest;
struct TableCase {
    const char *name;
    void (*prepare)(TableStandingsTest &t); // before the step (null: nothing)
    void (*step)(TableStandingsTest &t);
    QList<int> answers;                      // the boxes' answers, in order
    QStringList said;                        // what the boxes say, in order of the boxes
    // After it: the long jump's points, the totals and their places and points, by athlete
    // ("athID|point", "athID|result|mpos|score"); empty: the meet as it was.
    QStringList jumpPoints;
    QStringList totals;
};

void PrintTo(const TableCase &c, std::ostream *os)
{
    *os << c.name;
}

class TableStandingsTest : public testing::TestWithParam<TableCase> {
public:
    FixtureMeet meet;
    MsgBoxHook boxes;
    QString dat;

    StandingsChanger keeper()
    {
        return [this](const StandingsChange &change, QString *error) { return changeStandings(meet.da(), change, error); };
    }
    // The custom table of 跳远 as the page holds it when the event is chosen.
    CustomScoreTable table()
    {
        ScoreEvent jump;
        for (const ScoreEvent &e : ScoringTables::ListScoreEvents(meet.da()))
            if (e.evID == 156)
                jump = e;
        CustomScoreTable t(meet.da(), jump);
        t.setStandingsKeeper(keeper(), dat);
        EXPECT_TRUE(t.load());
        return t;
    }
    int rowOf(const CustomScoreTable &t, const QString &result)
    {
        for (int i = 0; i < t.count(); ++i)
            if (t.rows()[i].result == result)
                return i;
        ADD_FAILURE() << "no row " << result.toStdString();
        return -1;
    }
    QStringList everything()
    {
        return meet.rows(QStringLiteral("SELECT gID, eventID, roundID, sgID, athID, result, pos, mpos, pp, isQq, score, point"
                                        " FROM tb_Result ORDER BY gID, eventID, roundID, athID"))
               + meet.rows(QStringLiteral("SELECT evID, sCJ, lCJ, cDF FROM tb_comCF ORDER BY evID, sCJ"))
               + meet.rows(QStringLiteral("SELECT evID, subevID, SSevID, zdBZ FROM tb_comsubevent ORDER BY evID, subevID"))
               + meet.rows(QStringLiteral("SELECT evID, zdCS, bm FROM tb_evID ORDER BY evID"))
               + meet.rows(QStringLiteral("SELECT gID, eventID, roundID, sgID, state FROM tb_SG ORDER BY gID, eventID, roundID, sgID"));
    }
    QStringList jumpPoints()
    {
        return meet.rows(QStringLiteral("SELECT athID, printf('%g', point) FROM tb_Result WHERE eventID = %1 ORDER BY athID")
                             .arg(kTsSubJump));
    }
    QStringList totals()
    {
        return meet.rows(QStringLiteral("SELECT athID, result, mpos, printf('%g', score) FROM tb_Result WHERE eventID = %1"
                                        " AND roundID = 9 ORDER BY athID")
                             .arg(kTsCombined));
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        dat = QDir(meet.folder()).filePath(QStringLiteral("DAT"));
        ASSERT_TRUE(QDir().mkpath(dat));
        QString error;
        const ScoringTableStore store(dat);
        ASSERT_TRUE(ScoringTableFile::write(store.path(105, 0), {{1100, 800}, {1200, 700}, {1300, 600}}, &error));
        ASSERT_TRUE(ScoringTableFile::write(store.path(156, 0), {{500, 700}, {400, 600}, {300, 500}, {200, 300}}, &error));
        buildMeet();
        OpenSubEventNames(&meet.da(), true);
        runSubEvents();
        boxes.clear();
    }
    void TearDown() override { OpenSubEventNames(nullptr, false); }

public:
    // Chooses the round in its list as the window does and loads its one heat.
    void open(ResultEntry &entry, const RoundKey &round, ListFilter list = ListFilter::Unfinished)
    {
        // A sub-event round is listed in its unit under its own kind, a total under the
        // combined events.
        const RoundKind kind = roundKindOf(round.eventID);
        entry.setFilter(list);
        entry.chooseUnit(UnitItem{QString(), kind == RoundKind::Combined ? CombinedUnitID : 1});
        entry.chooseKind(kind);
        const auto items = entry.listRounds();
        ASSERT_TRUE(items);
        bool found = false;
        for (const RoundListItem &i : *items)
            if (i.gerID == round.gerID()) {
                QString error;
                ASSERT_TRUE(entry.chooseRound(i, &error)) << error.toStdString();
                found = true;
            }
        ASSERT_TRUE(found) << round.gerID();
        ASSERT_TRUE(entry.loadHeat(1).ok);
    }

private:
    void buildMeet()
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、1、3、9', pScore = '9、7、6、5、4、3、2、1' WHERE gID = 1"),
                   QStringLiteral("DELETE FROM tb_sys WHERE Type = 'QNF'"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('QNF', 'QNF', '0,0')")});
        const int t1 = meet.addTeam(1, 1, QStringLiteral("一中"));
        const int t2 = meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addCatalogueEvent(413, QStringLiteral("男子"), QStringLiteral("四项全能"), QStringLiteral("全能"));
        meet.addCatalogueEvent(105, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(156, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.addSubEvent(413, 105, 1);
        meet.addSubEvent(413, 156, 2);
        meet.exec({QStringLiteral("UPDATE tb_evID SET CSE = 1 WHERE evID IN (105, 156)"),
                   QStringLiteral("UPDATE tb_evID SET zdCS = 1 WHERE evID = 156"),
                   QStringLiteral("UPDATE tb_comsubevent SET DfXs = 1, zdBZ = 0, roundname = pos || '/2'"),
                   QStringLiteral("UPDATE tb_comsubevent SET zdBZ = 1 WHERE subevID = 156"),
                   QStringLiteral("UPDATE tb_comsubevent SET ERname = '四项全能_100米' WHERE subevID = 105"),
                   QStringLiteral("UPDATE tb_comsubevent SET ERname = '四项全能_跳远' WHERE subevID = 156"),
                   QStringLiteral("INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (156, '04.50', 450, 600),"
                                  " (156, '04.00', 400, 550), (156, '03.50', 350, 500), (156, '03.00', 300, 450),"
                                  " (156, '02.50', 250, 400)")});
        meet.addGroupEvent(1, kTsCombined);
        meet.addGroupEvent(1, kTsSub100, false);
        meet.addGroupEvent(1, kTsSubJump, false);
        meet.addRound(1, kTsCombined, 9, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, kTsSub100, 13, 1, 1, QStringLiteral("Y"));
        meet.addRound(1, kTsSubJump, 13, 1, 1, QStringLiteral("Y"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '9', CJ = 2 WHERE roundID = 9"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '1/2', timeID = 1 WHERE eventID = 1105"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '2/2', timeID = 2 WHERE eventID = 1156")});
        for (const RoundKey &r : {kTsTotal, kTsSprintRound, kTsJumpRound})
            meet.addHeat(r.gID, r.eventID, r.roundID, 1);
        for (int i = 0; i < 3; ++i) {
            meet.addAthlete(501 + i, i == 1 ? t2 : t1, QStringLiteral("全能%1").arg(QStringLiteral("一二三").at(i)));
            meet.addEntry(501 + i, 1, kTsCombined);
            for (const RoundKey &r : {kTsSprintRound, kTsJumpRound})
                meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, pos, mpos, pp)"
                                          " VALUES (1, %1, 13, 1, %2, %3, %4, %4, %4)")
                               .arg(r.eventID).arg(i + 1).arg(501 + i).arg(401000 + i + 1)});
        }
    }

    void typeAndFinish(ResultEntry &entry, const RoundKey &round, const QList<std::pair<qint64, QString>> &results)
    {
        open(entry, round);
        for (const auto &[athID, result] : results)
            ASSERT_TRUE(entry.editResult(athID, result).ok);
        ASSERT_TRUE(entry.rank().ok);
        ASSERT_EQ(entry.finishHeat({}).kind, ResultEntry::FinishOutcome::Kind::Finished);
    }
    void runSubEvents()
    {
        ResultEntry entry(meet.da(), dat);
        ASSERT_TRUE(entry.loadSettings());
        typeAndFinish(entry, kTsSprintRound, {{501, QStringLiteral("12.50")}, {502, QStringLiteral("11.50")}, {503, QStringLiteral("12.10")}});
        typeAndFinish(entry, kTsJumpRound, {{501, QStringLiteral("04.60")}, {502, QStringLiteral("02.60")}, {503, QStringLiteral("02.20")}});
        typeAndFinish(entry, kTsTotal, {});
    }
};


// The keeper's question, as it names the finished rounds a change of the table alters.
QString tsQuestion(const QString &action, const QStringList &rounds)
{
    return action + QStringLiteral(" 将改变 %1 个已完成赛次的名次、得分或录取：").arg(rounds.size());
}
const QString kTsJumpCaption = QStringLiteral("甲组 四项全能_跳远");
const QString kTsTotalCaption = QStringLiteral("甲组 男子四项全能");

void editPoints(TableStandingsTest &t)
{
    CustomScoreTable table = t.table();
    table.editPoints(t.rowOf(table, QStringLiteral("02.50")), QStringLiteral("580"));
}
void editResult(TableStandingsTest &t)
{
    CustomScoreTable table = t.table();
    table.editResult(t.rowOf(table, QStringLiteral("02.50")), QStringLiteral("02.65"));
}
void addRow(TableStandingsTest &t)
{
    CustomScoreTable table = t.table();
    table.editResult(table.count(), QStringLiteral("02.00"));
}
void deleteRow(TableStandingsTest &t)
{
    CustomScoreTable table = t.table();
    table.deleteRow(t.rowOf(table, QStringLiteral("04.50")));
}
void stopTable(TableStandingsTest &t)
{
    CustomScoreTable table = t.table();
    table.stop();
}
void deleteAllRows(TableStandingsTest &t)
{
    CustomScoreTable table = t.table();
    table.deleteAll();
}
void pasteAndUse(TableStandingsTest &t)
{
    CustomScoreTable table = t.table();
    ASSERT_EQ(table.paste(QStringLiteral("02.20 380"), true), 1);
    table.use();
}
void subEventsSentBack(TableStandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID IN (%1, %2)").arg(kTsSubJump).arg(kTsCombined)});
}
// The meet scoring its sub-events by place count: the mode switched and the sub-events and the
// total scored anew by it, as result entry's save of the scoring does for rounds not finished.
void placeCountScoring(TableStandingsTest &t)
{
    StandingsChange change;
    change.kind = StandingsChange::Kind::Points;
    change.action = QStringLiteral("修改“子项目记分”");
    change.rounds = {kTsSprintRound, kTsJumpRound, kTsTotal};
    change.change = [&t](bool, QString *) {
        t.meet.exec({QStringLiteral("UPDATE tb_sys SET vval = '2,0' WHERE Type = 'QNF'")});
        return true;
    };
    change.tablesFolder = t.dat;
    t.boxes.answer(MsgYes);
    QString error;
    ASSERT_EQ(changeStandings(t.meet.da(), change, &error), StandingsChangeOutcome::Done) << error.toStdString();
    EXPECT_EQ(t.jumpPoints(), (QStringList{"501|3", "502|2", "503|1"}));
    t.boxes.clear();
}
void jumpReversed(TableStandingsTest &t)
{
    EventCatalogue::setDefinition(t.meet.da(), EventKind::field(), 56,
                                  EventCatalogue::DefinitionField::Reversed, 1);
}

const QString kTsPointsAction = QStringLiteral("将 男子跳远 自定义查分表中成绩 02.50 的得分由 400 改为 580");
const QString kTsUsersStop = QStringLiteral("该“自定义查分表”已被以下全能项目使用：");

const TableCase kTableCases[] = {
    // 502's 02.60 now scores 580: 1280 puts him first, the places and their points follow.
    {"PointsOfARowRescoreTheFinishedSubEventAndReRankTheTotal", nullptr, editPoints, {MsgYes},
     {tsQuestion(kTsPointsAction, {kTsJumpCaption, kTsTotalCaption})},
     {"501|600", "502|580", "503|0"}, {"501|1200.00|2|7", "502|1280.00|1|9", "503|600.00|3|0"}},
    {"PointsOfARowDeclinedKeepTheTableAndTheStandings", nullptr, editPoints, {MsgNo},
     {tsQuestion(kTsPointsAction, {kTsJumpCaption, kTsTotalCaption})}, {}, {}},
    // Nothing reaches 02.65 that reached 02.50: 502 scores 0.
    {"AResultOfARowEdited", nullptr, editResult, {MsgYes},
     {tsQuestion(QStringLiteral("将 男子跳远 自定义查分表中的成绩 02.50 改为 02.65"), {kTsJumpCaption, kTsTotalCaption})},
     {"501|600", "502|0", "503|0"}, {"501|1200.00|1|9", "502|700.00|2|7", "503|600.00|3|0"}},
    // A row below the last takes its points less one: 503's 02.20 reaches 02.00 (399).
    {"ARowAddedOnTheAddLine", nullptr, addRow, {MsgYes},
     {tsQuestion(QStringLiteral("在 男子跳远 的自定义查分表中增加 成绩 02.00（399 分）"), {kTsJumpCaption, kTsTotalCaption})},
     {"501|600", "502|400", "503|399"}, {"501|1200.00|1|9", "502|1100.00|2|7", "503|999.00|3|0"}},
    // Four rows are too few to look up (as result entry finds): the places count, 3, 2, 1, and
    // 502 goes first.
    {"ARowDeletedLeavingTooFewRowsScoresByPlaceCount", nullptr, deleteRow, {MsgYes, MsgYes},
     {QStringLiteral("确定删除“自定义”查分表的当前行吗？"),
      tsQuestion(QStringLiteral("删除 男子跳远 自定义查分表中的成绩 04.50"), {kTsJumpCaption, kTsTotalCaption})},
     {"501|3", "502|2", "503|1"}, {"501|603.00|2|7", "502|702.00|1|9", "503|601.00|3|0"}},
    // Stopped, the sub-event falls back to the standard table of 跳远.
    {"TheTableStoppedScoresByTheStandardTable", nullptr, stopTable, {MsgYes, MsgYes},
     {kTsUsersStop, tsQuestion(QStringLiteral("停用 男子跳远 的自定义查分表"), {kTsJumpCaption, kTsTotalCaption})},
     {"501|600", "502|300", "503|300"}, {"501|1200.00|1|9", "502|1000.00|2|7", "503|900.00|3|0"}},
    {"TheTableStoppedDeclinedAtTheStandings", nullptr, stopTable, {MsgYes, MsgNo},
     {kTsUsersStop, tsQuestion(QStringLiteral("停用 男子跳远 的自定义查分表"), {kTsJumpCaption, kTsTotalCaption})}, {}, {}},
    {"EveryRowDeleted", nullptr, deleteAllRows, {MsgYes, MsgYes, MsgYes},
     {QStringLiteral("确定删除“自定义”查分表的所有行吗？"), kTsUsersStop,
      tsQuestion(QStringLiteral("删除 男子跳远 自定义查分表的所有行"), {kTsJumpCaption, kTsTotalCaption})},
     {"501|600", "502|300", "503|300"}, {"501|1200.00|1|9", "502|1000.00|2|7", "503|900.00|3|0"}},
    {"PastedRowsPutIntoUse", nullptr, pasteAndUse, {MsgYes},
     {tsQuestion(QStringLiteral("启用 男子跳远 的自定义查分表"), {kTsJumpCaption, kTsTotalCaption})},
     {"501|600", "502|400", "503|380"}, {"501|1200.00|1|9", "502|1100.00|2|7", "503|980.00|3|0"}},
    // Rounds that are not finished follow with no question; a total whose sub-event is not
    // finished holds no points.
    {"SubEventAndTotalNotFinishedFollowUnasked", subEventsSentBack, editPoints, {}, {},
     {"501|600", "502|580", "503|0"}, {"501|1200.00|2|0", "502|1280.00|1|0", "503|600.00|3|0"}},
    // Sub-events scored by place count take no points from a table.
    {"PlaceCountScoringTakesNothingFromTheTable", placeCountScoring, editPoints, {}, {}, {"501|3", "502|2", "503|1"},
     {"501|4.00|2|7", "502|5.00|1|9", "503|3.00|3|0"}},
    // The ranking direction of an event that has run is refused, naming what was typed.
    {"TheDirectionOfAnEventThatHasRunIsRefused", nullptr, jumpReversed, {MsgOK},
     {QStringLiteral("项目：跳远 已有成绩录入，不能修改“比小”！")}, {}, {}},
};

TEST_P(TableStandingsTest, AChangeOfAScoringTableIsAskedAndTheSubEventsAndTotalsFollowIt)
{
    const TableCase &c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    const QStringList before = everything();
    for (const int a : c.answers)
        boxes.answer(a);
    c.step(*this);
    ASSERT_EQ(boxes.shown().size(), c.said.size());
    for (qsizetype i = 0; i < c.said.size(); ++i)
        EXPECT_TRUE(boxes.shown()[i].prompt.startsWith(c.said[i])) << boxes.shown()[i].prompt.toStdString();
    // A question about the standings names the finished rounds it changes and has No as default.
    for (const ShownBox &box : boxes.shown())
        if (box.prompt.contains(QStringLiteral("已完成赛次"))) {
            EXPECT_TRUE(box.prompt.contains(kTsJumpCaption + QStringLiteral("\r\n") + kTsTotalCaption)) << box.prompt.toStdString();
            EXPECT_TRUE(box.style & MsgDefaultButton2);
        }
    if (c.jumpPoints.isEmpty()) {
        EXPECT_EQ(everything(), before);
        return;
    }
    EXPECT_EQ(jumpPoints(), c.jumpPoints);
    EXPECT_EQ(totals(), c.totals);
}

INSTANTIATE_TEST_SUITE_P(ScoringTables, TableStandingsTest, testing::ValuesIn(kTableCases),
                         [](const testing::TestParamInfo<TableCase> &info) { return std::string(info.param.name); });

// A total shown while one of its sub-events is not finished is summed and placed as it stands,
// and holds no points: not those its earlier ranking gave.
TEST_F(TableStandingsTest, ATotalOpenedWhileASubEventIsNotFinishedHoldsNoPoints)
{
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID IN (%1, %2)").arg(kTsSubJump).arg(kTsCombined)});
    ResultEntry entry(meet.da(), dat);
    ASSERT_TRUE(entry.loadSettings());
    open(entry, kTsTotal);
    // The window ranks a total as soon as it shows it outside the finished list.
    ASSERT_TRUE(entry.rank().ok);
    EXPECT_EQ(totals(), (QStringList{"501|1200.00|1|0", "502|1100.00|2|0", "503|600.00|3|0"}));
}

// A sub-event sent back to unfinished leaves its total waiting for it: the total is sent back
// too and holds no points (the team totals mark it unfinished), its sums and places standing.
TEST_F(TableStandingsTest, ASubEventSentBackSendsItsTotalBackWithNoPoints)
{
    ResultEntry entry(meet.da(), dat);
    ASSERT_TRUE(entry.loadSettings());
    open(entry, kTsJumpRound, ListFilter::Finished);
    QString error;
    ASSERT_TRUE(entry.backToUnfinished(&error)) << error.toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, IFNULL(state, '') FROM tb_SG ORDER BY eventID")),
              (QStringList{"1105|CJ", "1156|", "1413|"}));
    EXPECT_EQ(jumpPoints(), (QStringList{"501|600", "502|400", "503|0"}));
    EXPECT_EQ(totals(), (QStringList{"501|1200.00|1|0", "502|1100.00|2|0", "503|600.00|3|0"}));
}

// The total shown while waiting for a sub-event, its team points switched to the total itself
// ("借用成绩") and back: it holds none either way.
TEST_F(TableStandingsTest, ATotalWaitingForASubEventHoldsNoPointsWhicheverWayItScores)
{
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID IN (%1, %2)").arg(kTsSubJump).arg(kTsCombined)});
    ResultEntry entry(meet.da(), dat);
    ASSERT_TRUE(entry.loadSettings());
    open(entry, kTsTotal);
    for (const int df : {1, 0}) {
        QnfOptions options;
        options.df = df;
        boxes.answer(MsgYes);
        ASSERT_TRUE(entry.saveQnf(options).ok) << df;
        EXPECT_EQ(totals(), (QStringList{"501|1200.00|1|0", "502|1100.00|2|0", "503|600.00|3|0"})) << df;
    }
}

TEST_F(TableStandingsTest, TheDirectionOfAnEventNotRunChangesWithNoBox)
{
    meet.addCatalogueEvent(157, QStringLiteral("男子"), QStringLiteral("铅球"), QStringLiteral("田赛"));
    ASSERT_TRUE(EventCatalogue::setDefinition(meet.da(), EventKind::field(), 57,
                                              EventCatalogue::DefinitionField::Reversed, 1));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.value(QStringLiteral("SELECT bm FROM tb_evID WHERE evID = 157")).toInt(), 1);
}

} // namespace
