// The standings stay right after late changes. A small meet is run through result entry's own
// logic as an operator runs it: the 100 m heats typed and finished, the round ranked as a
// whole, its qualifiers handed over and the final drawn from them, the final and the long jump
// typed, ranked and finished; the 400 m heat typed, its qualifiers handed over and its final
// drawn (not run); the high jump delivered by the terminals with its attempts and finished; the
// four sub-events of nothing but two, the 四项全能's 100 m and long jump, scored by place count,
// and its total finished. Then one late change per case, through the logic its window calls:
// the place points of the group or of every group, an admission rule, the places a round admits
// or scores in the rounds window and the qualifying standard, a test mark on a scored athlete,
// the rounds window's heat counts, a finished heat edited after the draw, the final drawn
// again, a sub-event edited under its finished total, a height plan under the attempts, results
// from a terminal and from the online service, heats sent back by a withdrawal and by a
// returned table; an event's own rule and multiplier, the special recruits' placing and
// scoring place, the records window's double points, the entry form's marks, the combined
// scoring options, and a finished round opened or finished in result entry. Each case says what
// the operator is told (the question or the refusal), and afterwards either nothing changed or
// the stored places, marks and points (and the team totals from them) are what result entry's
// own ranking of every view that stood finished before the step gives.
#include "results/roundstandings.h"

#include "core/failwith.h"
#include "entries/signbookimport.h"
#include "entries/signsheet.h"
#include "results/heightplans.h"
#include "results/noshows.h"
#include "results/resultentry.h"
#include "results/teamtotals.h"
#include "scheduling/groupingstore.h"
#include "scheduling/heatgrid.h"
#include "scheduling/lateentries.h"
#include "scheduling/qualifyingmarks.h"
#include "scheduling/roundsgrid.h"
#include "scheduling/roundsstore.h"
#include "scheduling/seeding.h"
#include "services/cloudresultspoll.h"
#include "services/terminalstatements.h"
#include "setup/groupevents.h"
#include "setup/groupstore.h"
#include "setup/records.h"
#include "setup/regulations.h"
#include "setup/subevents.h"
#include "support/qstringprinter.h"
#include "openheat.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

constexpr int kStE100 = 1101;
constexpr int kStJump = 1152;
constexpr int kSt400 = 1103;
constexpr int kStHigh = 1153;
constexpr int kStCombined = 1413;
constexpr int kStSub100 = 1105; // the 四项全能's 100 m
constexpr int kStSubJump = 1156; // and its long jump
const RoundKey kStHeats{1, kStE100, 0};
const RoundKey kStFinal{1, kStE100, 6};
const RoundKey kStJumpFinal{1, kStJump, 6};
const RoundKey kSt400Heats{1, kSt400, 0};
const RoundKey kSt400Final{1, kSt400, 6};
const RoundKey kStHighFinal{1, kStHigh, 6};
const RoundKey kStSub100Round{1, kStSub100, 13};
const RoundKey kStSubJumpRound{1, kStSubJump, 13};
const RoundKey kStTotal{1, kStCombined, 9};

enum class StandingsAfter { Unchanged, Fresh };

// Results typed into the heat shown, as the operator types them; a refusal fails the test.
void typeResults(ResultEntry &entry, const QList<std::pair<qint64, QString>> &results)
{
    for (const auto &[athID, result] : results) {
        const ResultEntry::EditOutcome out = entry.editResult(athID, result);
        ASSERT_TRUE(out.ok && !out.cancelled) << athID << " " << out.error.toStdString();
    }
}

// The heat shown finished, as its 【完成】 does; anything else fails the test.
void finishShownHeat(ResultEntry &entry, const MsgBoxHook &boxes)
{
    const ResultEntry::FinishOutcome done = entry.finishHeat({});
    ASSERT_EQ(done.kind, ResultEntry::FinishOutcome::Kind::Finished)
        << done.error.toStdString() << boxes.shown().value(0).prompt.toStdString();
}

// The qualifiers of the round shown handed over and its next round drawn from them, as the heat
// window's wizard saves it.
void drawNextRound(FixtureMeet &meet, ResultEntry &entry, const RoundKey &next, int previousRoundID, QString *handed = nullptr)
{
    const std::optional<HandOver> handOver = entry.handOver();
    ASSERT_TRUE(handOver);
    if (handed)
        *handed = handOver->NextRoundAths;
    HeatGrid grid;
    int heats = 1;
    ASSERT_TRUE(SnakeSeedHeats(grid, parseNextRoundAths(handOver->NextRoundAths), heats, QStringLiteral("决赛"), 0));
    GroupingSaveOptions options;
    options.nextRound = true;
    options.previousRoundID = previousRoundID;
    QString error;
    ASSERT_TRUE(SaveGrouping(meet.da(), next, grid, options, &error)) << error.toStdString();
}

class StandingsTest;
struct StandingsCase {
    const char *name;
    // What the operator did before (null: nothing), then the step; the step gives the text a
    // refusing or asking routine returned (the boxes shown are added to it).
    void (*prepare)(StandingsTest &t);
    QString (*step)(StandingsTest &t);
    QList<int> answers;
    QStringList said;
    StandingsAfter after;
    // A value the step must have stored (null: none), checked after it.
    const char *storedSql = nullptr;
    const char *storedValue = nullptr;
    // What the operator must not be told (a step the program would refuse).
    QStringList unsaid = {};
    // The statement a terminal sends in the step (null: none).
    const char *terminalSql = nullptr;
};

// Rows that differ between two lists, one a line: "- " only in the first, "+ " only in the second.
std::string standingsDiff(const QStringList &a, const QStringList &b)
{
    std::string out;
    for (const QString &row : a)
        if (!b.contains(row))
            out += "- " + row.toStdString() + "\n";
    for (const QString &row : b)
        if (!a.contains(row))
            out += "+ " + row.toStdString() + "\n";
    return out;
}

void PrintTo(const StandingsCase &c, std::ostream *os)
{
    *os << c.name;
}

std::string standingsCaseName(const testing::TestParamInfo<StandingsCase> &info)
{
    return info.param.name;
}

class StandingsTest : public testing::TestWithParam<StandingsCase> {
public:
    FixtureMeet meet;
    MsgBoxHook boxes;
    ResultEntry entry{meet.da(), meet.folder()};
    QString handedOver; // the qualifiers the final was drawn from
    StandingsChangeOutcome outcome = StandingsChangeOutcome::Failed;

    // The changer the program binds into the setup and scheduling windows.
    StandingsChanger changer()
    {
        return [this](const StandingsChange &change, QString *error) { return changeStandings(meet.da(), change, error); };
    }
    QString change(const StandingsChange &c)
    {
        QString error;
        outcome = makeStandingsChange(meet.da(), changer(), c, &error);
        return error;
    }
    // Opens a view as the window does; a failure fails the case.
    void open(const RoundKey &round, int sgID, ListFilter filter) { openView(entry, round, sgID, filter); }
    void openView(ResultEntry &e, const RoundKey &round, int sgID, ListFilter filter)
    {
        const RoundKind kind = roundKindOf(round.eventID);
        const int gcID = kind == RoundKind::Combined
                             ? CombinedUnitID
                             : meet.value(QStringLiteral("SELECT gcID FROM tb_ER WHERE gID = %1 AND eventID = %2 AND roundID = %3")
                                              .arg(round.gID).arg(round.eventID).arg(round.roundID)).toInt();
        openHeat(e, gcID, kind, round.gerID(), sgID, filter);
    }
    // The views standing finished: "gID|eventID|roundID|sgID".
    QStringList finishedViews()
    {
        return meet.rows(QStringLiteral("SELECT S.gID, S.eventID, S.roundID, S.sgID FROM tb_SG AS S WHERE S.state = 'CJ'"
                                        " AND EXISTS (SELECT 1 FROM tb_Result AS R WHERE R.gID = S.gID AND R.eventID = S.eventID"
                                        " AND R.roundID = S.roundID) ORDER BY S.gID, S.eventID, S.roundID, S.sgID"));
    }

    // The rows every case may touch, whole.
    QStringList everything()
    {
        return meet.rows(QStringLiteral("SELECT gID, eventID, roundID, sgID, LO, athID, result, pos, mpos, pp, isQq, score, point,"
                                        " isDJ, isJL, remark, Aff FROM tb_Result ORDER BY gID, eventID, roundID, athID"))
               + meet.rows(QStringLiteral("SELECT gID, eventID, roundID, sgID, state, JZ, XG, WH FROM tb_SG"
                                          " ORDER BY gID, eventID, roundID, sgID"))
               + meet.rows(QStringLiteral("SELECT gID, eventID, roundID, gN, MC, CJ, isFZ, roundName, gcID, timeID FROM tb_ER"
                                          " ORDER BY gID, eventID, roundID"))
               + meet.rows(QStringLiteral("SELECT gID, FDC, pScore FROM tb_Group ORDER BY gID"))
               + meet.rows(QStringLiteral("SELECT Type, Name, vval FROM tb_sys WHERE Type IN ('QNF', '号码', 'BmLimit') ORDER BY Type"))
               + meet.rows(QStringLiteral("SELECT athID, name, tID FROM tb_Ath ORDER BY athID"));
    }
    // Places, marks and points of every round, and the team totals worked out from them.
    QStringList standings()
    {
        QStringList rows = meet.rows(QStringLiteral("SELECT gID, eventID, roundID, athID, pos, mpos, pp, IFNULL(isQq, ''), score"
                                                    " FROM tb_Result ORDER BY gID, eventID, roundID, athID"));
        SqlBatch trial(meet.da(), SqlBatch::OwnFailure{});
        QString error;
        EXPECT_TRUE(CalcTeamPlaces(meet.da(), QStringLiteral(" "), 0, &error)) << error.toStdString();
        EXPECT_TRUE(CalcTeamScore(meet.da(), QString(), true, 0, &error)) << error.toStdString();
        rows += meet.rows(QStringLiteral("SELECT tID, allScore, pos FROM tb_Team ORDER BY tID"));
        trial.rollback();
        return rows;
    }
    // What result entry's own ranking of the views gives (each heat, then the round as a whole;
    // sub-events before their totals), each opened in the list it stands in now, worked out in
    // a transaction that is undone. The views: those standing finished, or those given.
    QStringList freshStandings(QStringList views = {})
    {
        if (views.isEmpty())
            views = finishedViews();
        std::stable_sort(views.begin(), views.end(), [](const QString &a, const QString &b) {
            return (a.section(QLatin1Char('|'), 2, 2) == QLatin1String("9")) < (b.section(QLatin1Char('|'), 2, 2) == QLatin1String("9"));
        });
        SqlBatch trial(meet.da(), SqlBatch::OwnFailure{});
        ResultEntry again(meet.da(), meet.folder());
        EXPECT_TRUE(again.loadSettings());
        for (const QString &v : views) {
            const QStringList f = v.split(QLatin1Char('|'));
            const RoundKey round{f[0].toInt(), f[1].toInt(), f[2].toInt()};
            const int sgID = f[3].toInt();
            // A heat that lost every row is listed no more.
            if (meet.count(QStringLiteral("tb_Result"), QStringLiteral("gID = %1 AND eventID = %2 AND roundID = %3%4")
                                                            .arg(round.gID).arg(round.eventID).arg(round.roundID)
                                                            .arg(sgID == 100 ? QString() : QStringLiteral(" AND sgID = %1").arg(sgID)))
                == 0)
                continue;
            const QString state = meet.value(QStringLiteral("SELECT IFNULL(state, '') FROM tb_SG WHERE gID = %1 AND eventID = %2"
                                                            " AND roundID = %3 AND sgID = %4")
                                                 .arg(round.gID).arg(round.eventID).arg(round.roundID).arg(sgID)).toString();
            const ListFilter filter = state == QLatin1String("CJ")   ? ListFilter::Finished
                                      : state.isEmpty() ? ListFilter::Unfinished
                                                        : ListFilter::Delivered;
            openView(again, round, sgID, filter);
            const ResultEntry::EditOutcome ranked = again.rank();
            EXPECT_TRUE(ranked.ok && !ranked.cancelled) << v.toStdString() << " " << ranked.error.toStdString();
        }
        const QStringList fresh = standings();
        trial.rollback();
        return fresh;
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        buildMeet();
        OpenSubEventNames(&meet.da(), true);
        ASSERT_TRUE(entry.loadSettings());
        runDay();
    }
    void TearDown() override { OpenSubEventNames(nullptr, false); }

private:
    void buildMeet()
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、1、3、9', pScore = '9、7、6、5、4、3、2、1' WHERE gID = 1"),
                   QStringLiteral("DELETE FROM tb_GC"),
                   QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ) VALUES"
                                  " (1, '5月1日星期五上午', '2026-05-01', '上午', ''), (2, '5月1日星期五下午', '2026-05-01', '下午', '')")});
        const int t1 = meet.addTeam(1, 1, QStringLiteral("一中"));
        const int t2 = meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.addGroupEvent(1, kStE100);
        meet.addGroupEvent(1, kStJump);
        // The 100 m: two heats (the winner of each and the next two fastest go on), a final that
        // scores eight places, so the heats score the four places after those who went on.
        meet.addRound(1, kStE100, 0, 2, 1, QStringLiteral("Y"));
        meet.addRound(1, kStE100, 6, 1, 2, QStringLiteral("N"));
        meet.addRound(1, kStJump, 6, 1, 1, QStringLiteral("Y"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛', MC = 1, CJ = 2, timeID = 1, bsTime = '09:00' WHERE roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', CJ = 8, timeID = 1, bsTime = '15:00' WHERE roundID = 6")});
        for (const int h : {1, 2, 100})
            meet.addHeat(1, kStE100, 0, h);
        meet.addHeat(1, kStE100, 6, 1);
        meet.addHeat(1, kStJump, 6, 1);
        const QStringList sprinters{QStringLiteral("百米甲"), QStringLiteral("百米乙"), QStringLiteral("百米丙"), QStringLiteral("百米丁"),
                                    QStringLiteral("百米戊"), QStringLiteral("百米己"), QStringLiteral("百米庚"), QStringLiteral("百米辛")};
        for (int i = 0; i < sprinters.size(); ++i) {
            meet.addAthlete(101 + i, i % 2 ? t2 : t1, sprinters[i]);
            meet.addEntry(101 + i, 1, kStE100);
            ResultEntryMeet::result(meet, kStE100, 0, i / 4 + 1, i % 4 + 1, 101 + i);
        }
        for (int i = 0; i < 5; ++i) {
            meet.addAthlete(201 + i, i % 2 ? t1 : t2, QStringLiteral("跳远%1").arg(QStringLiteral("一二三四五").at(i)));
            meet.addEntry(201 + i, 1, kStJump);
            ResultEntryMeet::result(meet, kStJump, 6, 1, i + 1, 201 + i);
        }
        // The 400 m: one heat whose first two and the next fastest go on, a final that scores
        // eight places (the heat scores the five after those who went on).
        meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("400米"));
        meet.addGroupEvent(1, kSt400);
        meet.addRound(1, kSt400, 0, 1, 1, QStringLiteral("Y"));
        meet.addRound(1, kSt400, 6, 1, 2, QStringLiteral("N"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛', MC = 2, CJ = 1, timeID = 2, bsTime = '09:30'"
                                  " WHERE eventID = 1103 AND roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', CJ = 8, timeID = 2, bsTime = '15:30'"
                                  " WHERE eventID = 1103 AND roundID = 6")});
        meet.addHeat(1, kSt400, 0, 1);
        meet.addHeat(1, kSt400, 6, 1);
        for (int i = 0; i < 5; ++i) {
            meet.addAthlete(301 + i, i % 2 ? t2 : t1, QStringLiteral("四百%1").arg(QStringLiteral("甲乙丙丁戊").at(i)));
            meet.addEntry(301 + i, 1, kSt400);
            ResultEntryMeet::result(meet, kSt400, 0, 1, i + 1, 301 + i);
        }
        // The high jump: a final, its plan 1.50|1.55|1.60; the attempts come from the terminals.
        meet.addCatalogueEvent(153, QStringLiteral("男子"), QStringLiteral("跳高"), QStringLiteral("田赛"));
        meet.addGroupEvent(1, kStHigh);
        meet.addRound(1, kStHigh, 6, 1, 1, QStringLiteral("Y"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛', CJ = 8, timeID = 2, bsTime = '10:00'"
                                  " WHERE eventID = 1153 AND roundID = 6")});
        meet.addHeat(1, kStHigh, 6, 1);
        for (int i = 0; i < 3; ++i) {
            meet.addAthlete(401 + i, i % 2 ? t2 : t1, QStringLiteral("跳高%1").arg(QStringLiteral("一二三").at(i)));
            meet.addEntry(401 + i, 1, kStHigh);
            ResultEntryMeet::result(meet, kStHigh, 6, 1, i + 1, 401 + i);
        }
        // The 四项全能 (of two sub-events here): its 100 m and long jump, one heat each in the
        // morning, scored by place count, and its total scoring the places the rule gives five
        // entrants: 8、1、3、9 admits 5 − 1 = 4.
        meet.addCatalogueEvent(413, QStringLiteral("男子"), QStringLiteral("四项全能"), QStringLiteral("全能"));
        meet.addCatalogueEvent(105, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(156, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET NpG = 8 WHERE evID IN (105, 156)")});
        meet.addSubEvent(413, 105, 1);
        meet.addSubEvent(413, 156, 2);
        meet.exec({QStringLiteral("UPDATE tb_comsubevent SET DfXs = 1, roundname = pos || '/2'"),
                   QStringLiteral("UPDATE tb_comsubevent SET ERname = '四项全能_100米' WHERE subevID = 105"),
                   QStringLiteral("UPDATE tb_comsubevent SET ERname = '四项全能_跳远' WHERE subevID = 156")});
        meet.addGroupEvent(1, kStCombined);
        meet.addGroupEvent(1, kStSub100, false);
        meet.addGroupEvent(1, kStSubJump, false);
        meet.addRound(1, kStCombined, 9, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, kStSub100, 13, 1, 1, QStringLiteral("Y"));
        meet.addRound(1, kStSubJump, 13, 1, 1, QStringLiteral("Y"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '9', CJ = 4 WHERE roundID = 9"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '1/2', timeID = 3, bsTime = '10:30' WHERE eventID = 1105"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '2/2', timeID = 3, bsTime = '10:30' WHERE eventID = 1156"),
                   QStringLiteral("DELETE FROM tb_sys WHERE Type = 'QNF'"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('QNF', 'QNF', '2,0')")});
        meet.addHeat(1, kStCombined, 9, 1);
        meet.addHeat(1, kStSub100, 13, 1);
        meet.addHeat(1, kStSubJump, 13, 1);
        for (int i = 0; i < 5; ++i) {
            meet.addAthlete(501 + i, i % 2 ? t2 : t1, QStringLiteral("全能%1").arg(QStringLiteral("一二三四五").at(i)));
            meet.addEntry(501 + i, 1, kStCombined);
            ResultEntryMeet::result(meet, kStSub100, 13, 1, i + 1, 501 + i);
            ResultEntryMeet::result(meet, kStSubJump, 13, 1, i + 1, 501 + i);
        }
        // The entries as the rounds window stored its scheme for them.
        meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = (SELECT COUNT(*) FROM tb_Sign AS S WHERE S.gID = tb_Event.gID"
                                  " AND S.eventID = tb_Event.eventID)")});
    }

    void type(const QList<std::pair<qint64, QString>> &results) { typeResults(entry, results); }
    void finish() { finishShownHeat(entry, boxes); }

    void runDay()
    {
        open(kStHeats, 1, ListFilter::Unfinished);
        type({{101, QStringLiteral("10.50")}, {102, QStringLiteral("10.80")}, {103, QStringLiteral("11.00")}, {104, QStringLiteral("11.40")}});
        finish();
        open(kStHeats, 2, ListFilter::Unfinished);
        type({{105, QStringLiteral("10.60")}, {106, QStringLiteral("10.70")}, {107, QStringLiteral("11.20")}, {108, QStringLiteral("11.30")}});
        finish();
        // The round as a whole: ranked as it opens, its qualifiers handed over, the final drawn.
        open(kStHeats, HeatView::AllHeats, ListFilter::Unfinished);
        drawFrom(kStFinal, 0, &handedOver);
        finish();
        open(kStFinal, 1, ListFilter::Unfinished);
        type({{101, QStringLiteral("10.40")}, {105, QStringLiteral("10.55")}, {106, QStringLiteral("10.65")}, {102, QStringLiteral("10.75")}});
        ASSERT_TRUE(entry.rank().ok);
        finish();
        open(kStJumpFinal, 1, ListFilter::Unfinished);
        type({{201, QStringLiteral("07.10")}, {202, QStringLiteral("06.90")}, {203, QStringLiteral("06.80")}, {204, QStringLiteral("06.50")},
              {205, QStringLiteral("06.20")}});
        ASSERT_TRUE(entry.rank().ok);
        finish();
        // The 400 m: typed, ranked, its qualifiers handed over and the final drawn, not run.
        open(kSt400Heats, 1, ListFilter::Unfinished);
        type({{301, QStringLiteral("50.10")}, {302, QStringLiteral("50.50")}, {303, QStringLiteral("51.00")}, {304, QStringLiteral("52.00")},
              {305, QStringLiteral("53.00")}});
        ASSERT_TRUE(entry.rank().ok);
        drawFrom(kSt400Final, 0);
        finish();
        // The high jump as the terminals deliver it: results with their attempts.
        meet.exec({QStringLiteral("UPDATE tb_SG SET WH = '1.50|1.55|1.60', state = 'BJ' WHERE eventID = 1153"),
                   QStringLiteral("UPDATE tb_Result SET result = '01.60', Aff = '3$O^O^XO' WHERE athID = 401"),
                   QStringLiteral("UPDATE tb_Result SET result = '01.55', Aff = '3$O^XO^XXX' WHERE athID = 402"),
                   QStringLiteral("UPDATE tb_Result SET result = '01.55', Aff = '3$XO^XXO^XXX' WHERE athID = 403")});
        open(kStHighFinal, 1, ListFilter::Delivered);
        finish();
        // The 四项全能's sub-events, then its total.
        open(kStSub100Round, 1, ListFilter::Unfinished);
        type({{501, QStringLiteral("11.00")}, {502, QStringLiteral("11.10")}, {503, QStringLiteral("11.20")}, {504, QStringLiteral("11.30")},
              {505, QStringLiteral("11.40")}});
        ASSERT_TRUE(entry.rank().ok);
        finish();
        open(kStSubJumpRound, 1, ListFilter::Unfinished);
        type({{503, QStringLiteral("07.00")}, {501, QStringLiteral("06.90")}, {505, QStringLiteral("06.80")}, {502, QStringLiteral("06.70")},
              {504, QStringLiteral("06.60")}});
        ASSERT_TRUE(entry.rank().ok);
        finish();
        // The window ranks a total as it shows it outside the finished list.
        open(kStTotal, 1, ListFilter::Unfinished);
        ASSERT_TRUE(entry.rank().ok);
        finish();
        boxes.clear();
    }

public:
    // The round's qualifiers handed over and its next round drawn from them, as the heat
    // window's wizard saves it.
    void drawFrom(const RoundKey &next, int previousRoundID, QString *handed = nullptr)
    {
        drawNextRound(meet, entry, next, previousRoundID, handed);
    }
};

// ---- The steps --------------------------------------------------------------------------

QString groupPointsChanged(StandingsTest &t)
{
    GroupStore store(t.meet.da());
    EXPECT_TRUE(store.load());
    StandingsChange c;
    c.action = QStringLiteral("修改 甲组 的名次记分");
    c.groups = {1};
    c.change = [&](bool, QString *error) {
        return store.setPoints(1, QStringLiteral("11、9、8、7、6、5、4、3")) || failWith(error, store.lastError().text());
    };
    return t.change(c);
}

// Every change the regulations window makes as it closes, as it makes them.
QString regulationsClosed(StandingsTest &t, const std::function<void(RegulationSettings &)> &edit, int expectedChanges)
{
    Regulations regulations(t.meet.da());
    RegulationSettings s = regulations.load(QDate(2026, 5, 1));
    edit(s);
    const QList<StandingsChange> changes = regulations.standingsChanges(s);
    EXPECT_EQ(changes.size(), expectedChanges);
    QString told;
    for (const StandingsChange &c : changes)
        told += t.change(c);
    return told;
}

QString allGroupsPointsChanged(StandingsTest &t)
{
    return regulationsClosed(
        t,
        [](RegulationSettings &s) {
            s.rule.allGroups = true;
            s.rule.rule = AdmissionRule{8, 1, 3, 9, {10, 8, 6, 5, 4, 3, 2, 1}};
        },
        1);
}

// The events window: the 100 m's own rule with other points, or its multiplier.
QString eventRuleSet(StandingsTest &t)
{
    GroupEvents events(t.meet.da());
    return t.change(events.ruleChange(1, kStE100, AdmissionRule{8, 1, 3, 9, {12, 10, 8, 7, 6, 5, 4, 3}}.eventText()));
}

QString eventMultiplierSet(StandingsTest &t)
{
    GroupEvents events(t.meet.da());
    return t.change(events.multiplierChange(1, kStJump, QStringLiteral("2")));
}

// Before: the long jump's second a special recruit, placed as an ordinary athlete.
void specialRecruitAsOrdinary(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_Ath SET name = name || '★' WHERE athID = 202"),
                 QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '||2', '')")});
}

QString specialRecruitsPlacedApart(StandingsTest &t)
{
    return regulationsClosed(t, [](RegulationSettings &s) { s.specialMode = SpecialRecruitMode::OneRoundNoMedalTable; }, 1);
}

// Before: the long jump's winner holds a record, and record breakers score no double points.
void recordBrokenWithoutDoublePoints(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_Result SET isJL = 'J1' WHERE eventID = 1152 AND athID = 201")});
    RecordStore records(t.meet.da());
    EXPECT_TRUE(records.writeMode(1));
}

QString doublePointsForRecords(StandingsTest &t)
{
    RecordStore records(t.meet.da());
    const std::optional<StandingsChange> c = records.modeChange(0);
    EXPECT_FALSE(records.modeChange(1)) << "the mode stored changes nothing";
    return c ? t.change(*c) : QStringLiteral("no change");
}

// Before: record breakers score double; no record broken yet.
void recordsScoreDouble(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("INSERT INTO tb_record (reID, name, code, jbID) VALUES (1, '运动会纪录', 'MR', 1)"),
                 QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 1)")});
    RecordStore records(t.meet.da());
    EXPECT_TRUE(records.writeMode(0));
}

// Result entry's record column on the finished heat 2 of the 100 m: 百米戊 (second in the
// final) marked as breaking the meet record, in one heat of the round's finished all-heats view.
QString heatRecordMarked(StandingsTest &t)
{
    t.open(kStHeats, 2, ListFilter::Finished);
    const ResultEntry::EditOutcome out = t.entry.chooseMark(105, ResultEntry::EntryColumn::Record, QStringLiteral("MR"));
    return out.cancelled ? QStringLiteral("cancelled") : out.error;
}

// Before: record breakers score double, and the long jump's winner broke the meet record.
void recordBrokenWithDoublePoints(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("INSERT INTO tb_record (reID, name, code, jbID) VALUES (1, '运动会纪录', 'MR', 1)"),
                 QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 1)"),
                 QStringLiteral("UPDATE tb_Result SET isJL = 'MR', score = 2 * score WHERE eventID = 1152 AND athID = 201")});
    RecordStore records(t.meet.da());
    EXPECT_TRUE(records.writeMode(0));
}

// The groups window's record pane: the group may no longer break the meet record, its marks
// cleared.
QString recordCategoryDisallowed(StandingsTest &t)
{
    RecordStore records(t.meet.da());
    return t.change(records.disallowChange(1, 1, QStringLiteral("清除 甲组 的 运动会纪录 破纪录标记")));
}

// The entry form's test tick on the long jump's winner, as it stores the name.
QString entryFormTestMark(StandingsTest &t)
{
    EntryStore store(t.meet.da());
    return t.change(athleteMarkChange(store, 201, QStringLiteral("跳远一"), QStringLiteral("跳远一◆")));
}

// A terminal's command, answered as it is sent.
QString terminalCommand(StandingsTest &t, const QString &CD, const QString &DAT)
{
    TerminalStatements terminals;
    QString why;
    if (!terminals.open(t.meet.db().databaseName(), &why))
        return why;
    const TerminalReply reply = CD == QLatin1String("UJL")   ? terminals.SaveClientCheckIn(DAT)
                                : CD == QLatin1String("URS") ? terminals.ReplaceRsRows(DAT)
                                                             : terminals.RunClientSql(DAT);
    return reply.answer.value_or(QStringLiteral("no answer: ") + reply.problem);
}

// A test mark set in the heat window's panel on an athlete, as its double-click does.
QString testMarkOn(StandingsTest &t, qint64 athID)
{
    const QString name = t.meet.value(QStringLiteral("SELECT name FROM tb_Ath WHERE athID = %1").arg(athID)).toString();
    StandingsChange c;
    c.kind = StandingsChange::Kind::Ranking;
    c.action = markChangeAction(name, QStringLiteral("◆"), true);
    c.change = [&](bool, QString *error) { return renamePanelAthlete(t.meet.da(), athID, name + QStringLiteral("◆"), error); };
    c.athletes = [athID] { return QList<qint64>{athID}; };
    return t.change(c);
}

// The rounds window: the 100 m's first round taken away (its cell set to nothing), as checked
// while typing and as removed at once; then closing with the first round's heats handed to
// a final of as many heats.
QString firstRoundTakenAway(StandingsTest &t)
{
    RoundsGrid grid(t.meet.da());
    EXPECT_TRUE(grid.fill(loadRoundsSettings(t.meet.da()).schemeOptions(), false));
    int row = -1;
    for (int i = 0; i < grid.rowCount(); ++i)
        if (grid.row(i).eventID == kStE100)
            row = i;
    if (row < 0)
        return QStringLiteral("no row");
    const EditVerdict verdict = grid.checkEdit(row, ColFirstHeats, 0, false);
    const FirstRoundRemoval removal = grid.removeFirstRound(row, false);
    return QStringLiteral("%1 %2\n%3 %4").arg(int(verdict.kind)).arg(verdict.text).arg(removal.removed).arg(removal.message);
}

QString firstRoundMergedAtClosing(StandingsTest &t)
{
    RoundsGrid grid(t.meet.da());
    EXPECT_TRUE(grid.fill(loadRoundsSettings(t.meet.da()).schemeOptions(), false));
    QList<RoundsRow> rows = grid.rows();
    for (RoundsRow &r : rows)
        if (r.eventID == kStE100) {
            r.setCell(ColFirstHeats, 0);
            r.setCell(ColFirstByPlace, 0);
            r.setCell(ColFirstHeats + 2, 0);
            r.setCell(ColFinalHeats, 2);
        }
    const SaveRoundsOutcome out = SaveRounds(t.meet.da(), rows, FieldRoundNames{});
    return QStringLiteral("%1 %2").arg(int(out.kind)).arg(out.message);
}

// A result of the round's 106 made slower in a finished view after the final was drawn.
QString finishedViewEdited(StandingsTest &t, int sgID)
{
    t.open(kStHeats, sgID, ListFilter::Finished);
    const ResultEntry::EditOutcome out = t.entry.editResult(106, QStringLiteral("11.35"));
    return out.cancelled ? QStringLiteral("cancelled") : out.error;
}

// The qualifiers handed over less one (102), and the wizard's check of drawing the final again
// from them; nullopt and *error when the check could not be made.
std::optional<NextRoundRedraw> finalRedrawChecked(StandingsTest &t, QList<Qualifier> *qualifiers, QString *error)
{
    *qualifiers = parseNextRoundAths(t.handedOver);
    qualifiers->removeIf([](const Qualifier &q) { return q.athID == 102; });
    QList<qint64> ids;
    for (const Qualifier &q : std::as_const(*qualifiers))
        ids << q.athID;
    return checkNextRoundRedraw(t.meet.da(), kStFinal, roundCaption(t.meet.da(), kStFinal), ids, error);
}

// The final drawn again from the qualifiers handed over (less one), as the heat window's
// next-round wizard checks it and as it saves.
QString finalDrawnAgain(StandingsTest &t)
{
    QList<Qualifier> qualifiers;
    QString error;
    const std::optional<NextRoundRedraw> redraw = finalRedrawChecked(t, &qualifiers, &error);
    if (!redraw)
        return error;
    HeatGrid grid;
    int heats = 1;
    SnakeSeedHeats(grid, qualifiers, heats, QStringLiteral("决赛"), 0);
    GroupingSaveOptions options;
    options.nextRound = true;
    const bool saved = SaveGrouping(t.meet.da(), kStFinal, grid, options, &error);
    return QStringLiteral("%1\n%2\nsaved %3 %4").arg(redraw->refusal, redraw->question).arg(saved).arg(error);
}

QString terminalResultsForFinishedHeat(StandingsTest &t)
{
    TerminalStatements terminals;
    QString why;
    if (!terminals.open(t.meet.db().databaseName(), &why))
        return why;
    const TerminalReply reply = terminals.SaveClientResults(QStringLiteral("1110100|1￥;1|1|10.99|1|1|"));
    return reply.answer.value_or(QStringLiteral("no answer"));
}

QString cloudResultsForFinishedHeat(StandingsTest &t)
{
    CloudResultHeat heat;
    heat.gID = 1;
    heat.eventID = kStE100;
    heat.roundID = 0;
    heat.sgID = 2;
    heat.wind = QStringLiteral("+0.5");
    heat.rows << CloudResultRow{2, 1, QStringLiteral("10.01"), QString(), QString()};
    const CloudHeatImport done = importCloudHeat(t.meet.da(), heat);
    return QStringLiteral("%1 %2 ").arg(done.written).arg(done.error) + cloudResultsFinishedText(done.finished);
}

// Before: a mark set outside the program's ranking (an older program's), and the round's
// overall view back in the unfinished list; then result entry opens it there.
void markedWithoutRanking(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_Ath SET name = name || '◆' WHERE athID = 102"),
                 QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID = 1101 AND roundID = 0 AND sgID = 100")});
}

QString allHeatsOpenedUnfinished(StandingsTest &t)
{
    t.open(kStHeats, HeatView::AllHeats, ListFilter::Unfinished);
    return QString();
}

// Before: the final not run yet (drawn, nothing typed in it).
void finalNotRunYet(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_Result SET result = '', pos = 401000 + LO, mpos = 401000 + LO, pp = 401000 + LO, score = 0"
                                " WHERE eventID = 1101 AND roundID = 6"),
                 QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID = 1101 AND roundID = 6")});
}

// Before: the jump final's second and third places typed the other way round by hand.
void jumpPlacesByHand(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_Result SET pos = 5 - pos, mpos = 5 - mpos, pp = 5 - pp, score = 13 - score"
                                " WHERE eventID = 1152 AND athID IN (202, 203)")});
}

void finalBackToUnfinished(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID = 1101 AND roundID = 6")});
}

// Before: the 100 m's second heat and the round's all-heats view back to unfinished, the first
// heat still finished: a write may now land in the round without touching a finished heat.
void secondHeatReopened(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID = 1101 AND roundID = 0 AND sgID IN (2, 100)")});
}

// A terminal's statement, refused for the 100 m's finished first heat (named as the other
// refusals name it) with the meet as it was.
StandingsCase terminalStatementIntoTheFirstHeat(const char *name, const char *sql)
{
    return {name, secondHeatReopened,
            [](StandingsTest &t) { return terminalCommand(t, QStringLiteral("SQL"), QString::fromUtf8(t.GetParam().terminalSql)); },
            {}, {QStringLiteral("RsE成绩未保存，已完成：甲组 男子100米 预赛 第1组")}, StandingsAfter::Unchanged, nullptr, nullptr, {}, sql};
}

// Closing the rounds window with one cell of an event's row changed, as the window closes.
QString roundsClosedWith(StandingsTest &t, int eventID, int column, int value)
{
    RoundsGrid grid(t.meet.da());
    EXPECT_TRUE(grid.fill(loadRoundsSettings(t.meet.da()).schemeOptions(), false));
    QList<RoundsRow> rows = grid.rows();
    bool found = false;
    for (RoundsRow &r : rows)
        if (r.eventID == eventID && r.kind != RoundsRowKind::SubEvent) {
            r.setCell(column, value);
            found = true;
        }
    EXPECT_TRUE(found) << eventID;
    const RoundsClosing closing = closeRounds(t.meet.da(), t.changer(), rows, FieldRoundNames{});
    t.outcome = closing.standings;
    return QStringLiteral("%1 %2 %3").arg(int(closing.outcome.kind)).arg(closing.outcome.message, closing.error);
}

// The 400 m final drawn again from the heat's qualifiers as they stand, as the wizard checks it.
QString redraw400Final(StandingsTest &t)
{
    const QStringList marked = t.meet.rows(QStringLiteral("SELECT athID FROM tb_Result WHERE eventID = 1103 AND roundID = 0"
                                                          " AND isQq IN ('Q', 'q') ORDER BY athID"));
    QList<qint64> ids;
    for (const QString &id : marked)
        ids << id.toLongLong();
    QString error;
    const std::optional<NextRoundRedraw> redraw =
        checkNextRoundRedraw(t.meet.da(), kSt400Final, roundCaption(t.meet.da(), kSt400Final), ids, &error);
    return redraw ? redraw->refusal : error;
}

// The groups window's admission rule of 甲组 with "则递减" 2: five entrants are admitted three.
QString groupRuleReduced(StandingsTest &t)
{
    GroupStore store(t.meet.da());
    EXPECT_TRUE(store.load());
    return t.change(store.ruleChange(1, QStringLiteral("8、2、3、9")));
}

// The height-plan window closing with the high jump's plan as given.
QString heightPlanStored(StandingsTest &t, const QString &plan)
{
    QString error;
    const HeightPlansStore stored =
        storeHeightPlansGuarded(t.meet.da(), {StoredHeightPlan{QStringLiteral("1|1153|6|1"), plan}}, &error);
    const std::optional<QString> locked = heightPlanLocked(t.meet.da(), QStringLiteral("1|1153|6|1"));
    return QStringLiteral("%1 %2 locked: %3").arg(int(stored.outcome)).arg(error, locked.value_or(QStringLiteral("?")));
}

// Before: the high jump back in the open list (the operator's "退回未完成").
void highJumpOpen(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID = 1153")});
}

QString cloudResultsForTheHighJump(StandingsTest &t)
{
    CloudResultHeat heat;
    heat.gID = 1;
    heat.eventID = kStHigh;
    heat.roundID = 6;
    heat.sgID = 1;
    heat.wind = QStringLiteral("+0.3");
    heat.rows << CloudResultRow{3, 0, QStringLiteral("01.55"), QString(), QStringLiteral("3$O^XO^XXX")};
    const CloudHeatImport done = importCloudHeat(t.meet.da(), heat);
    return QStringLiteral("%1 %2").arg(done.written).arg(done.error);
}

// A sub-event result made slower in the finished list, under its finished total.
QString subEventEdited(StandingsTest &t)
{
    t.open(kStSub100Round, 1, ListFilter::Finished);
    const ResultEntry::EditOutcome out = t.entry.editResult(501, QStringLiteral("11.35"));
    return out.cancelled ? QStringLiteral("cancelled") : out.error;
}

// The heat window's 取消参赛 of the 100 m heats' winner (his heat finished, the final run).
QString heatThirdWithdrawn(StandingsTest &t)
{
    QString error;
    // The third of heat 1: the winner ran in the final and leaves the heats only after it.
    const bool done = withdrawLateEntry(t.meet.da(), kStHeats, 103, QStringLiteral("男"), &error, t.changer());
    return QStringLiteral("%1 %2").arg(done).arg(error);
}

// 二中's returned table imported again without its athletes: their results go, as the import
// writes a file it asked about.
QString unitReimported(StandingsTest &t)
{
    QString error;
    const std::optional<SignBookFamily> family = readSignBookFamily(t.meet.da(), 1, &error);
    if (!family)
        return error;
    const std::optional<SignBookLosses> losses = readSignBookLosses(t.meet.da(), *family, QStringLiteral("二中"), &error);
    if (!losses)
        return error;
    if (!losses->none() && !confirmSignBookLosses(*losses))
        return QStringLiteral("declined");
    SignBookIds ids{1000000, -1, false};
    const bool written = writeSignBookPlan(t.meet.da(), *family, QStringLiteral("二中"), SignBookPlan{}, QStringLiteral("XLS"), ids,
                                           &error, {}, t.changer());
    return QStringLiteral("%1 %2").arg(written).arg(error);
}

// The heat window's wizard drawing the final again from the qualifiers handed over (less one),
// over the results typed in it, answered Yes: "完成" saves it, then the record sheets' export
// saves again, and so does the closing; each save after the first stands as done.
QString finalRedrawnAndSavedAgain(StandingsTest &t)
{
    QList<Qualifier> qualifiers;
    QString error;
    const std::optional<NextRoundRedraw> redraw = finalRedrawChecked(t, &qualifiers, &error);
    if (!redraw)
        return error;
    NextRoundSave save;
    save.start(redraw->held);
    HeatGrid grid;
    int heats = 1;
    SnakeSeedHeats(grid, qualifiers, heats, QStringLiteral("决赛"), 0);
    GroupingSaveOptions options;
    options.nextRound = true;
    options.previousRoundID = 0;
    QStringList told{redraw->question};
    for (const char *step : {"完成", "导出记录表", "关闭"})
        if (!save.save(t.meet.da(), kStFinal, grid, options, &error))
            told << QString::fromUtf8(step) + QStringLiteral(": ") + error;
    // A heat added and left empty is taken out before the upload: the grid saved again.
    grid.setHeats(2);
    grid.removeHeat(2);
    if (!save.save(t.meet.da(), kStFinal, grid, options, &error))
        told << QStringLiteral("上传: ") + error;
    return told.join(QLatin1Char('\n'));
}

// The no-show rule marking 百米己 (106) DNC in the final he ran, as result entry's dialog hands
// the marks over from the heats.
QString noShowMarkedInTheFinal(StandingsTest &t)
{
    QString error;
    const bool marked = markNoShows(t.meet.da(), {NoShowMark{106, kStFinal.gerID()}}, kStHeats.gerID(), &error);
    return QStringLiteral("%1 %2").arg(marked).arg(error);
}

// The combined scoring options saved in result entry with the total shown.
QString totalBorrowed(StandingsTest &t)
{
    t.open(kStTotal, 1, ListFilter::Finished);
    const ResultEntry::EditOutcome out = t.entry.saveQnf(QnfOptions{SubEventMode::PlaceCount, 1});
    return out.cancelled ? QStringLiteral("cancelled") : out.error;
}

QString subEventModeChanged(StandingsTest &t)
{
    t.open(kStSub100Round, 1, ListFilter::Finished);
    const ResultEntry::EditOutcome out = t.entry.saveQnf(QnfOptions{SubEventMode::PlacePoints, 0});
    return out.cancelled ? QStringLiteral("cancelled") : out.error;
}

// Before: the 100 m round's all-heats view back in the open list without its overall places
// (as an older program left it); then opened there, ranked as it loads and finished: what the
// load worked out is what finishing writes.
void allHeatsBackWithoutMarks(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_Result SET mpos = 0, pp = 0 WHERE eventID = 1101 AND roundID = 0"),
                 QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID = 1101 AND roundID = 0 AND sgID = 100")});
}

QString allHeatsFinishedAsLoaded(StandingsTest &t)
{
    t.open(kStHeats, HeatView::AllHeats, ListFilter::Unfinished);
    const ResultEntry::FinishOutcome done = t.entry.finishHeat({});
    return done.kind == ResultEntry::FinishOutcome::Kind::Finished ? QString() : QStringLiteral("not finished: ") + done.error;
}

// Before: the long jump's third a special recruit, placed apart and scored as result entry
// scores him then (the N-th ordinary athlete's result his limit).
void specialRecruitApart(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_Ath SET name = name || '★' WHERE athID = 203"),
                 QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '||0', '')")});
    ASSERT_TRUE(t.entry.loadSettings());
    t.open(kStJumpFinal, 1, ListFilter::Finished);
    ASSERT_TRUE(t.entry.rank().ok);
    ASSERT_EQ(t.entry.finishHeat({}).kind, ResultEntry::FinishOutcome::Kind::Finished);
}

// The regulations' special recruits' scoring place alone (BmLimit's seventh field) changed.
QString specialScoringPlaceChanged(StandingsTest &t)
{
    return regulationsClosed(t, [](RegulationSettings &s) { s.entry.specialPlace = 1; }, 1);
}

// Before: the long jump's final back in the open list (the operator's "退回未完成"), its places
// and points standing.
void jumpFinalSentBack(StandingsTest &t)
{
    t.meet.exec({QStringLiteral("UPDATE tb_SG SET state = '', JZ = 0, XG = 0 WHERE eventID = 1152")});
}

// The 400 m final's results typed as the list shows it, by lanes, nobody pressing 【排名】.
QString finalTypedByLanes(StandingsTest &t)
{
    t.open(kSt400Final, 1, ListFilter::Unfinished);
    for (const auto &[athID, result] : QList<std::pair<qint64, QString>>{
             {301, QStringLiteral("49.50")}, {302, QStringLiteral("50.00")}, {303, QStringLiteral("49.00")}}) {
        const ResultEntry::EditOutcome out = t.entry.editResult(athID, result);
        if (!out.ok || out.cancelled)
            return QStringLiteral("not typed: ") + out.error;
    }
    return QString();
}

const StandingsCase kStandingsCases[] = {
    {"GroupPointsScoredAgain", nullptr, groupPointsChanged, {MsgYes},
     {QStringLiteral("修改 甲组 的名次记分 将改变 6 个已完成赛次的名次、得分或录取"), QStringLiteral("甲组 男子100米 预赛"),
      QStringLiteral("甲组 男子100米 决赛"), QStringLiteral("甲组 男子跳远 决赛")},
     StandingsAfter::Fresh, "SELECT score FROM tb_Result WHERE eventID = 1101 AND roundID = 0 AND athID = 103", "6"},
    {"GroupPointsKept", nullptr, groupPointsChanged, {MsgNo},
     {QStringLiteral("修改 甲组 的名次记分 将改变 6 个已完成赛次")}, StandingsAfter::Unchanged},
    {"AllGroupsPointsScoredAgain", nullptr, allGroupsPointsChanged, {MsgYes},
     {QStringLiteral("所有组别按新的名次记分 将改变 4 个已完成赛次")}, StandingsAfter::Fresh,
     "SELECT score FROM tb_Result WHERE eventID = 1101 AND roundID = 6 AND athID = 105", "8"},
    {"EventRuleScoredAgain", nullptr, eventRuleSet, {MsgYes},
     {QStringLiteral("修改 甲组 男子 100米 的特殊记分规则 将改变 2 个已完成赛次"), QStringLiteral("甲组 男子100米 决赛")},
     StandingsAfter::Fresh, "SELECT score FROM tb_Result WHERE eventID = 1101 AND roundID = 6 AND athID = 101", "12"},
    {"EventRuleKept", nullptr, eventRuleSet, {MsgNo}, {QStringLiteral("修改 甲组 男子 100米 的特殊记分规则 将改变")},
     StandingsAfter::Unchanged},
    {"EventMultiplierScoredAgain", nullptr, eventMultiplierSet, {MsgYes},
     {QStringLiteral("修改 甲组 男子 跳远 的记分倍数 将改变 1 个已完成赛次"), QStringLiteral("甲组 男子跳远 决赛")},
     StandingsAfter::Fresh, "SELECT score FROM tb_Result WHERE eventID = 1152 AND athID = 201", "18"},
    {"SpecialRecruitsPlacedApartRankAgain", specialRecruitAsOrdinary, specialRecruitsPlacedApart, {MsgYes},
     {QStringLiteral("特招运动员改为单独排名 将改变 1 个已完成赛次"), QStringLiteral("甲组 男子跳远 决赛")},
     StandingsAfter::Fresh, "SELECT pos FROM tb_Result WHERE eventID = 1152 AND athID = 203", "2"},
    {"SpecialRecruitsKeptAsOrdinary", specialRecruitAsOrdinary, specialRecruitsPlacedApart, {MsgNo},
     {QStringLiteral("特招运动员改为单独排名 将改变 1 个已完成赛次")}, StandingsAfter::Unchanged},
    {"DoublePointsForRecordsScoredAgain", recordBrokenWithoutDoublePoints, doublePointsForRecords, {MsgYes},
     {QStringLiteral("设为“破纪录双倍计名次分” 将改变 1 个已完成赛次"), QStringLiteral("甲组 男子跳远 决赛")},
     StandingsAfter::Fresh, "SELECT score FROM tb_Result WHERE eventID = 1152 AND athID = 201", "18"},
    {"DoublePointsForRecordsKept", recordBrokenWithoutDoublePoints, doublePointsForRecords, {MsgNo},
     {QStringLiteral("设为“破纪录双倍计名次分”")}, StandingsAfter::Unchanged},
    {"RecordMarksClearedScoreAgain", recordBrokenWithDoublePoints, recordCategoryDisallowed, {MsgYes},
     {QStringLiteral("清除 甲组 的 运动会纪录 破纪录标记 将改变 1 个已完成赛次")}, StandingsAfter::Fresh,
     "SELECT score FROM tb_Result WHERE eventID = 1152 AND athID = 201", "9"},
    {"RecordMarksKept", recordBrokenWithDoublePoints, recordCategoryDisallowed, {MsgNo},
     {QStringLiteral("清除 甲组 的 运动会纪录 破纪录标记 将改变 1 个已完成赛次")}, StandingsAfter::Unchanged},
    // A record marked in one heat of several: the final scores the breaker double, and the
    // round's finished all-heats view stands ranked with the heat.
    {"RecordMarkedInAHeatDoublesTheFinalsPoints", recordsScoreDouble, heatRecordMarked, {MsgYes},
     {QStringLiteral("修改破纪录标记 将改变 1 个已完成赛次"), QStringLiteral("甲组 男子100米 决赛")}, StandingsAfter::Fresh,
     "SELECT score FROM tb_Result WHERE roundID = 6 AND athID = 105", "14"},
    {"RecordMarkedInAHeatKept", recordsScoreDouble, heatRecordMarked, {MsgNo},
     {QStringLiteral("修改破纪录标记 将改变 1 个已完成赛次"), QStringLiteral("cancelled")}, StandingsAfter::Unchanged},
    {"TestMarkRanksTheFinalAgain", nullptr, [](StandingsTest &t) { return testMarkOn(t, 201); }, {MsgYes},
     {QStringLiteral("将 跳远一 设为测验运动员（◆） 将改变 1 个已完成赛次"), QStringLiteral("甲组 男子跳远 决赛")},
     StandingsAfter::Fresh, "SELECT score FROM tb_Result WHERE eventID = 1152 AND athID = 202", "9"},
    {"TestMarkNamesPlacesTypedByHand", jumpPlacesByHand, [](StandingsTest &t) { return testMarkOn(t, 201); }, {MsgYes},
     {QStringLiteral("以下赛次现有的名次与按成绩排名不同（可能曾手动修改名次），重新排名后请再次核对：\r\n甲组 男子跳远 决赛")},
     StandingsAfter::Fresh, "SELECT pos FROM tb_Result WHERE eventID = 1152 AND athID = 203", "2"},
    // A view not finished holds its figures as a ranking of its rows gives them too: the winner
    // of the final sent back marked as a test entrant leaves first place and its points.
    {"TestMarkOnTheWinnerOfAHeatSentBack", jumpFinalSentBack, [](StandingsTest &t) { return testMarkOn(t, 201); }, {}, {},
     StandingsAfter::Fresh,
     "SELECT GROUP_CONCAT(pos || '|' || CAST(score AS INTEGER), ' ') FROM (SELECT pos, score FROM tb_Result WHERE eventID = 1152"
     " AND athID IN (201, 202) ORDER BY athID)",
     "200005|0 1|9"},
    // A row's points follow its place whenever the place is written, whatever order it is shown in.
    {"ResultsTypedByLanesScoreTheirPlaces", nullptr, finalTypedByLanes, {}, {}, StandingsAfter::Fresh,
     "SELECT GROUP_CONCAT(pos || ':' || CAST(score AS INTEGER), ' ') FROM (SELECT pos, score FROM tb_Result WHERE eventID = 1103 AND roundID = 6"
     " ORDER BY pos)",
     "1:9 2:7 3:6"},
    {"TestMarkKept", nullptr, [](StandingsTest &t) { return testMarkOn(t, 201); }, {MsgNo},
     {QStringLiteral("将 跳远一 设为测验运动员（◆）")}, StandingsAfter::Unchanged},
    {"EntryFormTestMarkRanksTheFinalAgain", nullptr, entryFormTestMark, {MsgYes},
     {QStringLiteral("将 跳远一 设为测验运动员（◆） 将改变 1 个已完成赛次")}, StandingsAfter::Fresh,
     "SELECT name FROM tb_Ath WHERE athID = 201", "跳远一◆"},
    {"EntryFormTestMarkKept", nullptr, entryFormTestMark, {MsgNo}, {QStringLiteral("将 跳远一 设为测验运动员（◆）")},
     StandingsAfter::Unchanged},
    // A qualifier of a final that has run: the marks say who ran there and stay; the question
    // says so and promises no drawing of the final again.
    {"TestMarkOnAQualifierWhoseFinalRanKeepsTheMarks", nullptr, [](StandingsTest &t) { return testMarkOn(t, 102); }, {MsgYes},
     {QStringLiteral("将 百米乙 设为测验运动员（◆） 将改变 2 个已完成赛次"),
      QStringLiteral("甲组 男子100米 决赛 已比赛，甲组 男子100米 预赛 的录取标记（Q/q）保持不变。")},
     StandingsAfter::Fresh, "SELECT isQq FROM tb_Result WHERE roundID = 0 AND athID = 103", "",
     {QStringLiteral("录取分组"), QStringLiteral("新录取")}},
    // A qualifier of a final drawn and not run: the question names who goes on instead, and the
    // final may be drawn again.
    {"TestMarkOnAQualifierNamesTheDrawnFinal", nullptr,
     [](StandingsTest &t) { return testMarkOn(t, 302) + QStringLiteral("\nredraw: ") + redraw400Final(t); }, {MsgYes},
     {QStringLiteral("将 四百乙 设为测验运动员（◆） 将改变 1 个已完成赛次"),
      QStringLiteral("甲组 男子400米 决赛 已分组，其录取将改变，须重新【录取分组】：\r\n不再录取：四百乙◆\r\n新录取：四百丁"),
      QStringLiteral("redraw: \n")},
     StandingsAfter::Fresh, "SELECT isQq FROM tb_Result WHERE roundID = 0 AND athID = 304", "q",
     {QStringLiteral("不能重新【录取分组】")}},
    {"FirstRoundNeverBecomesTheFinal", finalNotRunYet, firstRoundTakenAway, {},
     {QStringLiteral("1 甲组男100米 之 预赛 已有成绩！\r\n\r\n不能取消 预赛：它的成绩不能改作 决赛 的成绩。"),
      QStringLiteral("0 甲组男100米 之 预赛 已有成绩！")},
     StandingsAfter::Unchanged},
    {"FirstRoundNeverMergedIntoTheFinal", nullptr, firstRoundMergedAtClosing, {},
     {QStringLiteral("1 甲组 男100米 预赛 已有成绩，不能并入 决赛！")}, StandingsAfter::Unchanged},
    {"AllHeatsEditedAfterTheDrawKept", finalNotRunYet, [](StandingsTest &t) { return finishedViewEdited(t, HeatView::AllHeats); },
     {MsgNo},
     {QStringLiteral("修改后，甲组 男子100米 决赛 的录取将改变：\r\n\r\n不再录取：百米己\r\n新录取：百米丙"), QStringLiteral("cancelled")},
     StandingsAfter::Unchanged},
    {"AllHeatsEditedAfterTheDrawAgreed", finalNotRunYet, [](StandingsTest &t) { return finishedViewEdited(t, HeatView::AllHeats); },
     {MsgYes}, {QStringLiteral("不再录取：百米己\r\n新录取：百米丙")}, StandingsAfter::Fresh,
     "SELECT isQq FROM tb_Result WHERE roundID = 0 AND athID = 103", "q"},
    {"OneHeatEditedAfterTheDrawKept", finalNotRunYet, [](StandingsTest &t) { return finishedViewEdited(t, 2); }, {MsgNo},
     {QStringLiteral("修改后，甲组 男子100米 决赛 的录取将改变：\r\n\r\n不再录取：百米己\r\n新录取：百米丙")},
     StandingsAfter::Unchanged},
    // After the final ran the edit asks nothing of its qualifiers: 百米己 ran it and stays q.
    {"AllHeatsEditedAfterTheFinalRanKeepsTheMarks", nullptr, [](StandingsTest &t) { return finishedViewEdited(t, HeatView::AllHeats); },
     {}, {}, StandingsAfter::Fresh, "SELECT isQq FROM tb_Result WHERE roundID = 0 AND athID = 106", "q"},
    {"OneHeatEditedAfterTheFinalRanKeepsTheMarks", nullptr, [](StandingsTest &t) { return finishedViewEdited(t, 2); }, {}, {},
     StandingsAfter::Fresh, "SELECT isQq FROM tb_Result WHERE roundID = 0 AND athID = 106", "q"},

    // ---- The places a round admits or scores ----
    {"FinalScoringPlacesLoweredInTheRoundsWindow", nullptr,
     [](StandingsTest &t) { return roundsClosedWith(t, kStJump, ColFinalScoring, 3); }, {MsgYes},
     {QStringLiteral("修改赛次设置的录取名次 将改变 1 个已完成赛次"), QStringLiteral("甲组 男子跳远 决赛")}, StandingsAfter::Fresh,
     "SELECT score FROM tb_Result WHERE eventID = 1152 AND athID = 204", "0"},
    {"FinalScoringPlacesKeptInTheRoundsWindow", nullptr,
     [](StandingsTest &t) { return roundsClosedWith(t, kStJump, ColFinalScoring, 3); }, {MsgNo},
     {QStringLiteral("修改赛次设置的录取名次 将改变 1 个已完成赛次")}, StandingsAfter::Unchanged},
    {"HeatPlacesRaisedAfterTheFinalRanKeepsTheMarks", nullptr,
     [](StandingsTest &t) { return roundsClosedWith(t, kStE100, ColFirstByPlace, 3); }, {MsgYes},
     {QStringLiteral("甲组 男子100米 决赛 已比赛，甲组 男子100米 预赛 的录取标记（Q/q）保持不变。")}, StandingsAfter::Fresh,
     "SELECT IFNULL(isQq, '') || '|' || CAST(score AS INTEGER) FROM tb_Result WHERE roundID = 0 AND athID = 103", "|0", {QStringLiteral("录取分组")}},
    {"HeatPlacesLoweredBeforeTheDrawnFinalRan", nullptr,
     [](StandingsTest &t) { return roundsClosedWith(t, kSt400, ColFirstByPlace, 1) + QStringLiteral("\nredraw: ") + redraw400Final(t); },
     {MsgYes},
     {QStringLiteral("甲组 男子400米 决赛 已分组，其录取将改变，须重新【录取分组】"), QStringLiteral("redraw: \n")},
     StandingsAfter::Fresh, "SELECT isQq FROM tb_Result WHERE roundID = 0 AND athID = 302", "q"},
    {"CombinedScoringPlacesTypedInTheRoundsWindow", nullptr,
     [](StandingsTest &t) { return roundsClosedWith(t, kStCombined, ColFinalScoring, 2); }, {MsgYes},
     {QStringLiteral("甲组 男子四项全能")}, StandingsAfter::Fresh, "SELECT CJ FROM tb_ER WHERE roundID = 9", "2"},
    {"AdmissionRuleReducedScoresTheTotalAgain", nullptr, groupRuleReduced, {MsgYes},
     {QStringLiteral("修改 甲组 的录取名次和记分 将改变 1 个已完成赛次"), QStringLiteral("甲组 男子四项全能")}, StandingsAfter::Fresh,
     "SELECT CJ FROM tb_ER WHERE roundID = 9", "3"},
    {"AdmissionRuleReducedKept", nullptr, groupRuleReduced, {MsgNo}, {QStringLiteral("修改 甲组 的录取名次和记分 将改变")},
     StandingsAfter::Unchanged},
    {"SpecialRecruitsScoringPlaceScoredAgain", specialRecruitApart, specialScoringPlaceChanged, {MsgYes},
     {QStringLiteral("修改特招运动员的记分名次 将改变 1 个已完成赛次"), QStringLiteral("甲组 男子跳远 决赛")}, StandingsAfter::Fresh,
     "SELECT score FROM tb_Result WHERE eventID = 1152 AND athID = 203", "0"},

    // ---- Height plans under attempts ----
    {"HeightPlanOfAFinishedHeatClearedIsRefused", nullptr, [](StandingsTest &t) { return heightPlanStored(t, QString()); }, {},
     {QStringLiteral("其小组已完成，不能修改该组的升高计划"), QStringLiteral("跳高二"),
      QStringLiteral("如确需修改，请先在【成绩录入】中将该组退回【未完成】。"), QStringLiteral("locked: ")},
     StandingsAfter::Unchanged},
    {"HeightDeletedUnderAttemptsOfAnOpenHeatAsked", highJumpOpen,
     [](StandingsTest &t) { return heightPlanStored(t, QStringLiteral("1.50|1.60")); }, {MsgYes},
     {QStringLiteral("以下 3 名运动员已录入试跳成绩，修改升高计划后，其各次试跳将对应新的高度"), QStringLiteral("跳高三")},
     StandingsAfter::Fresh, "SELECT WH FROM tb_SG WHERE eventID = 1153", "1.50|1.60"},
    {"HeightDeletedUnderAttemptsOfAnOpenHeatKept", highJumpOpen,
     [](StandingsTest &t) { return heightPlanStored(t, QStringLiteral("1.50|1.60")); }, {MsgNo},
     {QStringLiteral("修改升高计划后")}, StandingsAfter::Unchanged},
    {"CloudWindOfAVerticalJumpKeepsItsPlan", highJumpOpen, cloudResultsForTheHighJump, {}, {QStringLiteral("1 ")}, StandingsAfter::Fresh,
     "SELECT WH FROM tb_SG WHERE eventID = 1153", "1.50|1.55|1.60"},

    // ---- A combined total follows its sub-events ----
    {"SubEventEditedUnderItsFinishedTotalAgreed", nullptr, subEventEdited, {MsgYes},
     {QStringLiteral("修改全能子项的成绩 将改变 1 个已完成赛次"), QStringLiteral("甲组 男子四项全能")}, StandingsAfter::Fresh,
     "SELECT result FROM tb_Result WHERE roundID = 9 AND athID = 501", "6.00"},
    {"SubEventEditedUnderItsFinishedTotalKept", nullptr, subEventEdited, {MsgNo},
     {QStringLiteral("修改全能子项的成绩 将改变 1 个已完成赛次"), QStringLiteral("cancelled")}, StandingsAfter::Unchanged},
    {"TotalsBorrowedForEveryTotal", nullptr, totalBorrowed, {MsgYes},
     {QStringLiteral("修改“全能项目名次得分” 将改变 1 个已完成赛次")}, StandingsAfter::Fresh,
     "SELECT score FROM tb_Result WHERE roundID = 9 AND athID = 501", "9"},
    {"SubEventScoringOfFinishedSubEventsKept", nullptr, subEventModeChanged, {},
     {QStringLiteral("不能修改“子项目记分”"), QStringLiteral("cancelled")}, StandingsAfter::Unchanged},

    // ---- Heats sent back to unfinished ----
    {"HeatsReopenedByAWithdrawalAreRankedAfresh", nullptr, heatThirdWithdrawn, {MsgYes},
     {QStringLiteral("取消参赛，将删除或改动以下 1 项已录入的成绩"), QStringLiteral("1 ")}, StandingsAfter::Fresh,
     "SELECT pos FROM tb_Result WHERE eventID = 1101 AND roundID = 0 AND athID = 104", "3"},
    {"HeatsReopenedByAnImportAreRankedAfresh", nullptr, unitReimported, {MsgYes},
     {QStringLiteral("导入【甲组＿二中】的报名表"), QStringLiteral("1 ")}, StandingsAfter::Fresh,
     "SELECT pos FROM tb_Result WHERE eventID = 1152 AND athID = 202", "1"},
    {"AllHeatsFinishedAsLoaded", allHeatsBackWithoutMarks, allHeatsFinishedAsLoaded, {}, {}, StandingsAfter::Fresh,
     "SELECT mpos FROM tb_Result WHERE roundID = 0 AND athID = 106", "3"},
    {"FinishedFinalNeverDrawnAgain", nullptr, finalDrawnAgain, {},
     {QStringLiteral("甲组 男子100米 决赛 第1组 已完成比赛，不能重新【录取分组】！"), QStringLiteral("saved 0 第1组 已完成比赛，分组未保存。")},
     StandingsAfter::Unchanged},
    {"FinalWithResultsNamedBeforeDrawnAgain", finalBackToUnfinished, finalDrawnAgain, {},
     {QStringLiteral("甲组 男子100米 决赛 已有 4 个成绩。\r\n\r\n不再录取，成绩将删除：\r\n    百米乙 10.75\r\n\r\n"
                     "仍录取，成绩随其进入新的组次和道次：\r\n    百米甲 10.40、百米戊 10.55、百米己 10.65"),
      QStringLiteral("saved 0 该赛次的成绩已有变化，分组未保存；请重新【录取分组】。")},
     StandingsAfter::Unchanged},
    {"NoShowMarkedInAFinishedFinalRanksItAgain", nullptr, noShowMarkedInTheFinal, {MsgYes},
     {QStringLiteral("标记无故弃权（DNC） 将改变 1 个已完成赛次"), QStringLiteral("甲组 男子100米 决赛")}, StandingsAfter::Fresh,
     "SELECT pos FROM tb_Result WHERE roundID = 6 AND athID = 102", "3"},
    {"NoShowMarkKept", nullptr, noShowMarkedInTheFinal, {MsgNo}, {QStringLiteral("标记无故弃权（DNC） 将改变")},
     StandingsAfter::Unchanged},
    {"FinalRedrawnOverItsResultsSavedOnce", finalBackToUnfinished, finalRedrawnAndSavedAgain, {},
     {QStringLiteral("不再录取，成绩将删除：\r\n    百米乙 10.75")}, StandingsAfter::Fresh,
     "SELECT COUNT(*) FROM tb_Result WHERE eventID = 1101 AND roundID = 6 AND result <> ''", "3",
     {QStringLiteral("未保存")}},
    {"TerminalResultsRefusedForAFinishedHeat", nullptr, terminalResultsForFinishedHeat, {},
     {QStringLiteral("RsE成绩未保存，已完成：甲组 男子100米 预赛 第1组、甲组 男子100米 预赛 综合")}, StandingsAfter::Unchanged},
    {"TerminalCheckInRefusedForAFinishedHeat", nullptr,
     [](StandingsTest &t) { return terminalCommand(t, QStringLiteral("UJL"), QStringLiteral("1110100|1￥;103|弃权")); }, {},
     {QStringLiteral("RsE检录未保存，已完成：甲组 男子100米 预赛 第1组、甲组 男子100米 预赛 综合")}, StandingsAfter::Unchanged},
    {"TerminalStatementRefusedForAFinishedHeat", nullptr,
     [](StandingsTest &t) {
         return terminalCommand(t, QStringLiteral("SQL"), QStringLiteral("UPDATE tb_Result SET result = '10.01' WHERE athID = 203"));
     },
     {}, {QStringLiteral("RsE成绩未保存，已完成：甲组 男子跳远 决赛 第1组")}, StandingsAfter::Unchanged},
    {"TerminalStatementReopeningAFinishedHeatRefused", nullptr,
     [](StandingsTest &t) {
         return terminalCommand(t, QStringLiteral("SQL"), QStringLiteral("UPDATE tb_SG SET state = 'BJ' WHERE roundID = 6"));
     },
     {}, {QStringLiteral("RsE成绩未保存，已完成：甲组 男子100米 决赛 第1组、甲组 男子跳远 决赛 第1组")}, StandingsAfter::Unchanged},
    {"TerminalRowsReplacedInAFinishedHeatRefused", nullptr,
     [](StandingsTest &t) {
         return terminalCommand(t, QStringLiteral("URS"),
                                QStringLiteral("SELECT gID, eventID, roundID, athID, sgID, LO FROM tb_Result WHERE roundID = 0 AND sgID = 2"
                                               "￥1↑1101↑0↑105↑2↑1↓"));
     },
     {}, {QStringLiteral("RsE成绩未保存，已完成：甲组 男子100米 预赛 第2组、甲组 男子100米 预赛 综合")}, StandingsAfter::Unchanged},
    {"TerminalHeightPlanOfAFinishedHeatRefused", nullptr,
     [](StandingsTest &t) {
         return terminalCommand(t, QStringLiteral("SQL"), QStringLiteral("UPDATE tb_SG SET WH = '' WHERE eventID = 1153"));
     },
     {}, {QStringLiteral("RsE成绩未保存，已完成：甲组 男子跳高 决赛 第1组")}, StandingsAfter::Unchanged},
    // Every other column of a finished heat stays as well: its check-in (set by one of empty
    // remarks alone), its times, whether its results were sent, its print flag.
    {"TerminalCheckInOfEmptyRemarksRefusedForAFinishedHeat", secondHeatReopened,
     [](StandingsTest &t) { return terminalCommand(t, QStringLiteral("UJL"), QStringLiteral("1110100|1￥;103|")); }, {},
     {QStringLiteral("RsE检录未保存，已完成：甲组 男子100米 预赛 第1组")}, StandingsAfter::Unchanged},
    terminalStatementIntoTheFirstHeat("TerminalStartTimeOfAFinishedHeatRefused",
                                      "UPDATE tb_SG SET bTime = '09:30' WHERE eventID = 1101 AND roundID = 0"),
    terminalStatementIntoTheFirstHeat("TerminalFinishTimeOfAFinishedHeatRefused",
                                      "UPDATE tb_SG SET cTime = '2026-05-03 09:41:07' WHERE eventID = 1101 AND roundID = 0"),
    terminalStatementIntoTheFirstHeat("TerminalSentMarkOfAFinishedHeatRefused",
                                      "UPDATE tb_SG SET isCJ = 1 - isCJ WHERE eventID = 1101 AND roundID = 0"),
    terminalStatementIntoTheFirstHeat("TerminalPrintFlagOfAFinishedHeatRefused",
                                      "UPDATE tb_SG SET PS = COALESCE(PS, 0) + 1 WHERE eventID = 1101 AND roundID = 0"),
    // Rows a conflict replaces are taken out of their heat as a delete would take them: a row of
    // the finished heat replaced by a row of the open one, the finished heat's own row replaced.
    terminalStatementIntoTheFirstHeat("TerminalInsertOrReplaceOutOfAFinishedHeatRefused",
                                      "INSERT OR REPLACE INTO tb_Result (gID, eventID, roundID, athID, sgID, LO)"
                                      " VALUES (1, 1101, 0, 101, 2, 5)"),
    terminalStatementIntoTheFirstHeat("TerminalReplaceIntoOutOfAFinishedHeatRefused",
                                      "REPLACE INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES (1, 1101, 0, 102, 2, 6)"),
    terminalStatementIntoTheFirstHeat("TerminalUpdateOrReplaceOverAFinishedHeatsRowRefused",
                                      "UPDATE OR REPLACE tb_Result SET athID = 101 WHERE roundID = 0 AND athID = 105"),
    terminalStatementIntoTheFirstHeat("TerminalUpsertMovingARowOutOfAFinishedHeatRefused",
                                      "INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES (1, 1101, 0, 103, 2, 7)"
                                      " ON CONFLICT DO UPDATE SET sgID = excluded.sgID, LO = excluded.LO"),
    terminalStatementIntoTheFirstHeat("TerminalInsertOrReplaceOfAFinishedHeatRefused",
                                      "INSERT OR REPLACE INTO tb_SG (gID, eventID, roundID, sgID, state) VALUES (1, 1101, 0, 1, 'BJ')"),
    terminalStatementIntoTheFirstHeat("TerminalUpdateOrReplaceOverAFinishedHeatRefused",
                                      "UPDATE OR REPLACE tb_SG SET sgID = 1 WHERE eventID = 1101 AND roundID = 0 AND sgID = 2"),
    terminalStatementIntoTheFirstHeat("TerminalUpsertReopeningAFinishedHeatRefused",
                                      "INSERT INTO tb_SG (gID, eventID, roundID, sgID) VALUES (1, 1101, 0, 1)"
                                      " ON CONFLICT DO UPDATE SET state = 'BJ'"),
    // Rows sent in place of an open heat's that would take a finished heat's row's place are not
    // stored: the replacement inserts and never replaces, so the insert fails and nothing stands.
    {"TerminalRowsTakingAFinishedHeatsRowsPlaceNotStored", secondHeatReopened,
     [](StandingsTest &t) {
         return terminalCommand(t, QStringLiteral("URS"),
                                QStringLiteral("SELECT gID, eventID, roundID, athID, sgID, LO FROM tb_Result WHERE roundID = 0 AND sgID = 2"
                                               "￥1↑1101↑0↑101↑2↑1↓"));
     },
     {}, {}, StandingsAfter::Unchanged},
    {"CloudResultsNamedForAFinishedHeat", nullptr, cloudResultsForFinishedHeat, {},
     {QStringLiteral("0  以下云端成绩所在的小组已完成，未写入"), QStringLiteral("甲组 男子100米 预赛 第2组 第2道（序）：成绩 10.01，名次 1")},
     StandingsAfter::Unchanged},
    {"FinishedRoundOpenedWritesNothing", markedWithoutRanking, allHeatsOpenedUnfinished, {}, {}, StandingsAfter::Unchanged},
};

TEST_P(StandingsTest, TheStepAsksOrRefusesAndLeavesTheStandingsAsAFreshRankingGivesThem)
{
    const StandingsCase &c = GetParam();
    // The day left every finished view as result entry's own ranking gives it.
    {
        const QStringList stored = standings();
        const QStringList fresh = freshStandings();
        ASSERT_TRUE(stored == fresh) << standingsDiff(stored, fresh);
    }
    if (c.prepare)
        c.prepare(*this);
    const QStringList before = everything();
    const QStringList viewsBefore = finishedViews();
    boxes.clear();
    for (const int answer : c.answers)
        boxes.answer(answer);
    QString told = c.step(*this);
    for (const ShownBox &box : boxes.shown())
        told += QLatin1Char('\n') + box.prompt;
    for (const QString &said : c.said)
        EXPECT_TRUE(told.contains(said)) << "expected: " << said.toStdString() << "\ntold: " << told.toStdString();
    if (c.said.isEmpty())
        EXPECT_TRUE(boxes.shown().isEmpty()) << told.toStdString();
    for (const QString &unsaid : c.unsaid)
        EXPECT_FALSE(told.contains(unsaid)) << "not to be told: " << unsaid.toStdString() << "\ntold: " << told.toStdString();
    if (c.after == StandingsAfter::Unchanged) {
        const QStringList after = everything();
        EXPECT_TRUE(after == before) << standingsDiff(before, after);
    } else {
        EXPECT_NE(everything(), before);
        // Every view that stood finished before, sent back or not, stands as ranked afresh.
        const QStringList stored = standings();
        // (and those finished by the step, in the order of the rounds and heats)
        QStringList views = viewsBefore;
        for (const QString &v : finishedViews())
            if (!views.contains(v))
                views << v;
        std::sort(views.begin(), views.end(), [](const QString &a, const QString &b) {
            const QStringList x = a.split(QLatin1Char('|')), y = b.split(QLatin1Char('|'));
            for (int i = 0; i < 4; ++i)
                if (x[i].toInt() != y[i].toInt())
                    return x[i].toInt() < y[i].toInt();
            return false;
        });
        const QStringList fresh = freshStandings(views);
        EXPECT_TRUE(stored == fresh) << "stored (-) and ranked afresh (+):\n" << standingsDiff(stored, fresh);
    }
    if (c.storedSql)
        EXPECT_EQ(meet.value(QString::fromUtf8(c.storedSql)).toString(), QString::fromUtf8(c.storedValue));
}

// A change that reaches many rounds names a bounded number of them in each list, so the question
// stays on a small screen and says how many more there are.
TEST(StandingsQuestion, ALongChangeNamesABoundedPartOfEachListAndCountsTheRest)
{
    QList<RoundRestanding> changes;
    for (int i = 1; i <= 24; ++i) {
        RoundRestanding c;
        c.caption = QStringLiteral("甲组 男子项目%1 决赛").arg(i);
        c.finished = true;
        c.placedOtherwise = i % 2 == 0;
        if (i <= 6) {
            c.nextRound = QStringLiteral("甲组 男子项目%1 复赛").arg(i);
            c.qualifiersOut = {QStringLiteral("甲%1").arg(i)};
            c.qualifiersIn = {QStringLiteral("乙%1").arg(i)};
        }
        changes << c;
    }
    const QString question = standingsQuestion(QStringLiteral("修改名次分"), changes);
    EXPECT_TRUE(question.contains(QStringLiteral("将改变 24 个已完成赛次")));
    EXPECT_TRUE(question.contains(QStringLiteral("……等 24 个赛次")));
    EXPECT_EQ(question.count(QStringLiteral("已分组，其录取将改变")), 3);
    EXPECT_TRUE(question.contains(QStringLiteral("……另有 3 个已分组的赛次录取将改变")));
    EXPECT_TRUE(question.contains(QStringLiteral("……等 12 个赛次")));
    EXPECT_TRUE(question.contains(QStringLiteral("选【否】：不作修改")));
    EXPECT_LE(question.count(QStringLiteral("\n")), 40);
}

// A relay team that ran the heat and stands in the final: a test mark set on it from the heat
// window's panel takes the team under its marked letter in every round of the event, and the
// standings keeper ranks both rounds again with the mark (asked first, as they are finished).
class RelayMarkStandingsTest : public testing::Test {
protected:
    static constexpr int kRelay = 1131;
    const RoundKey heats{1, kRelay, 0};
    const RoundKey final{1, kRelay, 6};

    FixtureMeet meet;
    MsgBoxHook boxes;
    ResultEntry entry{meet.da(), meet.folder()};

    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、1、3、9', pScore = '9、7、6、5、4、3、2、1' WHERE gID = 1"),
                   QStringLiteral("DELETE FROM tb_GC"),
                   QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ) VALUES"
                                  " (1, '5月1日星期五上午', '2026-05-01', '上午', ''), (2, '5月1日星期五下午', '2026-05-01', '下午', '')")});
        meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4×100米"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 131")});
        meet.addGroupEvent(1, kRelay);
        // One heat whose first two and the next fastest go on, and a final scoring eight places.
        meet.addRound(1, kRelay, 0, 1, 1, QStringLiteral("Y"));
        meet.addRound(1, kRelay, 6, 1, 2, QStringLiteral("N"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛', MC = 2, CJ = 1, timeID = 1, bsTime = '09:00' WHERE roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', CJ = 8, timeID = 1, bsTime = '15:00' WHERE roundID = 6")});
        meet.addHeat(1, kRelay, 0, 1);
        meet.addHeat(1, kRelay, 6, 1);
        // Four units' A teams, each held by its placeholder athlete -1 … -4.
        for (int i = 1; i <= 4; ++i) {
            const int tID = meet.addTeam(1, i, QStringLiteral("%1中").arg(QStringLiteral("一二三四").at(i - 1)));
            meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (%1, %2, '', '男', 'A队')").arg(-i).arg(tID)});
            meet.addEntry(-i, 1, kRelay);
            meet.exec({QStringLiteral("UPDATE tb_Sign SET eTeam = 'A队' WHERE athID = %1").arg(-i)});
            ResultEntryMeet::result(meet, kRelay, 0, 1, i + 2, -i);
        }
        OpenSubEventNames(&meet.da(), true);
        ASSERT_TRUE(entry.loadSettings());
        // The heat typed, ranked and finished with the final drawn from it; the final run.
        open(heats);
        typeResults(entry, {{-1, QStringLiteral("42.10")}, {-2, QStringLiteral("42.50")}, {-3, QStringLiteral("43.00")},
                            {-4, QStringLiteral("44.00")}});
        ASSERT_TRUE(entry.rank().ok);
        drawNextRound(meet, entry, final, 0);
        finishShownHeat(entry, boxes);
        open(final);
        typeResults(entry, {{-1, QStringLiteral("41.90")}, {-2, QStringLiteral("42.20")}, {-3, QStringLiteral("42.40")}});
        ASSERT_TRUE(entry.rank().ok);
        finishShownHeat(entry, boxes);
        boxes.clear();
    }
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    void open(const RoundKey &round, ListFilter filter = ListFilter::Unfinished)
    {
        openHeat(entry, round.roundID == 0 ? 1 : 2, RoundKind::Track, round.gerID(), 1, filter);
    }
    // "athID|roundID|pos|isQq|score" of the event's rows.
    QStringList figures()
    {
        return meet.rows(QStringLiteral("SELECT athID, roundID, pos, IFNULL(isQq, ''), CAST(score AS INTEGER) FROM tb_Result"
                                        " ORDER BY roundID, athID"));
    }
    // Each round ranked again by result entry, as its window's 【排名】 does, in a batch undone.
    QStringList freshFigures()
    {
        SqlBatch trial(meet.da(), SqlBatch::OwnFailure{});
        ResultEntry again(meet.da(), meet.folder());
        EXPECT_TRUE(again.loadSettings());
        for (const RoundKey &round : {heats, final}) {
            openHeat(again, round.roundID == 0 ? 1 : 2, RoundKind::Track, round.gerID(), 1, ListFilter::Finished);
            EXPECT_TRUE(again.rank().ok);
        }
        const QStringList fresh = figures();
        trial.rollback();
        return fresh;
    }
    // The heat window's double-click on the team's ◆ cell, shown with the heat, through the
    // standings keeper the program binds.
    QString testMarkOnTeam(qint64 holder, int tID, QList<PlaceholderAthlete> &placeholders, qint64 &nextTmp,
                           std::optional<qint64> &newHolder)
    {
        RelayMarkChange mark{heats, holder, tID, QStringLiteral("男"), QStringLiteral("A队◆")};
        StandingsChange c;
        c.kind = StandingsChange::Kind::Ranking;
        c.action = markChangeAction(QStringLiteral("一中A队"), QStringLiteral("◆"), true);
        c.change = [&](bool forGood, QString *why) {
            QList<PlaceholderAthlete> trial = placeholders;
            qint64 trialNext = nextTmp;
            newHolder = moveRelayToLetter(meet.da(), mark, forGood ? placeholders : trial, forGood ? nextTmp : trialNext, why);
            return newHolder.has_value();
        };
        c.athletes = [&] { return newHolder ? QList<qint64>{*newHolder} : QList<qint64>(); };
        QString error;
        const StandingsChangeOutcome outcome = makeStandingsChange(
            meet.da(), [this](const StandingsChange &change, QString *e) { return changeStandings(meet.da(), change, e); }, c, &error);
        return outcome == StandingsChangeOutcome::Done ? QString() : QStringLiteral("not done: ") + error;
    }
};

TEST_F(RelayMarkStandingsTest, ATestMarkOnATeamInTheFinalRanksItsHeatAndItsFinalAgainUnderOneHolder)
{
    ASSERT_EQ(figures(), freshFigures());
    ASSERT_EQ(meet.value(QStringLiteral("SELECT CAST(score AS INTEGER) FROM tb_Result WHERE roundID = 6 AND athID = -1")).toInt(), 9);
    QList<PlaceholderAthlete> placeholders;
    for (int i = 1; i <= 4; ++i)
        placeholders << PlaceholderAthlete{-i, 1000 + i, QStringLiteral("男"), QString(), QStringLiteral("A队")};
    qint64 nextTmp = -5;
    std::optional<qint64> holder;
    boxes.answer(MsgYes);
    ASSERT_EQ(testMarkOnTeam(-1, 1001, placeholders, nextTmp, holder), QString());
    ASSERT_EQ(holder, std::optional<qint64>(-5));
    ASSERT_EQ(boxes.shown().size(), 1);
    const QString question = boxes.shown().at(0).prompt;
    // Both rounds are named; the final has run, so the heat's qualifiers stay as they went on.
    EXPECT_TRUE(question.contains(QStringLiteral("将改变 2 个已完成赛次的名次、得分或录取：\r\n\r\n甲组 男子4×100米 预赛\r\n甲组 男子4×100米 决赛")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("甲组 男子4×100米 预赛 的录取标记（Q/q）保持不变"))) << question.toStdString();
    // The team stands under its marked letter in both rounds, and nowhere under the old one.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID FROM tb_Result WHERE athID = -5 ORDER BY roundID")),
              (QStringList{QStringLiteral("0"), QStringLiteral("6")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = -1")), 0);
    // A test entrant scores nothing: the final's points go to the teams behind it.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT CAST(score AS INTEGER) FROM tb_Result WHERE roundID = 6 AND athID = -5")).toInt(), 0);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT CAST(score AS INTEGER) FROM tb_Result WHERE roundID = 6 AND athID = -2")).toInt(), 9);
    EXPECT_EQ(figures(), freshFigures());
}

INSTANTIATE_TEST_SUITE_P(LateChanges, StandingsTest, testing::ValuesIn(kStandingsCases), standingsCaseName);

} // namespace
