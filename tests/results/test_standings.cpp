// The standings stay right after late changes. A small meet is run through result entry's own
// logic as an operator runs it: the 100 m heats typed and finished, the round ranked as a
// whole, its qualifiers handed over and the final drawn from them, the final and the long jump
// typed, ranked and finished. Then one late change per case, through the logic its window
// calls: the place points of the group or of every group, a test mark on a scored athlete, the
// rounds window's heat counts, a finished heat edited after the draw, the final drawn again,
// results from a terminal and from the online service for a finished heat, and a finished round
// opened in result entry; an event's own rule and multiplier, the special recruits' placing, the
// records window's double points, the entry form's marks, and the terminals' check-in, rows and
// statements reaching a finished heat. Each case says what the operator is told (the question or the
// refusal), and afterwards either nothing changed or the stored places, marks and points (and
// the team totals from them) are what result entry's own ranking of every finished view gives.
#include "results/roundstandings.h"

#include "core/failwith.h"
#include "entries/signsheet.h"
#include "results/resultentry.h"
#include "results/teamtotals.h"
#include "scheduling/groupingstore.h"
#include "scheduling/heatgrid.h"
#include "scheduling/lateentries.h"
#include "scheduling/roundsgrid.h"
#include "scheduling/roundsstore.h"
#include "scheduling/seeding.h"
#include "services/cloudresultspoll.h"
#include "services/terminalstatements.h"
#include "setup/groupevents.h"
#include "setup/groupstore.h"
#include "setup/records.h"
#include "setup/regulations.h"
#include "openheat.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

constexpr int kStE100 = 1101;
constexpr int kStJump = 1152;
const RoundKey kStHeats{1, kStE100, 0};
const RoundKey kStFinal{1, kStE100, 6};
const RoundKey kStJumpFinal{1, kStJump, 6};

enum class StandingsAfter { Unchanged, Fresh };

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
    // The statement a terminal sends in the step (null: none).
    const char *terminalSql = nullptr;
};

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
    void open(const RoundKey &round, int sgID, ListFilter filter)
    {
        const int gcID = meet.value(QStringLiteral("SELECT gcID FROM tb_ER WHERE gID = %1 AND eventID = %2 AND roundID = %3")
                                        .arg(round.gID).arg(round.eventID).arg(round.roundID)).toInt();
        openHeat(entry, gcID, roundKindOf(round.eventID), round.gerID(), sgID, filter);
    }

    // The rows every case may touch, whole.
    QStringList everything()
    {
        return meet.rows(QStringLiteral("SELECT gID, eventID, roundID, sgID, LO, athID, result, pos, mpos, pp, isQq, score, point,"
                                        " isDJ, isJL, remark, Aff FROM tb_Result ORDER BY gID, eventID, roundID, athID"))
               + meet.rows(QStringLiteral("SELECT gID, eventID, roundID, sgID, state, JZ, XG FROM tb_SG"
                                          " ORDER BY gID, eventID, roundID, sgID"))
               + meet.rows(QStringLiteral("SELECT gID, eventID, roundID, gN, MC, CJ, isFZ, roundName, gcID, timeID FROM tb_ER"
                                          " ORDER BY gID, eventID, roundID"))
               + meet.rows(QStringLiteral("SELECT gID, FDC, pScore FROM tb_Group ORDER BY gID"))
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
    // What result entry's own ranking of every finished view gives (each heat, then the round
    // as a whole), worked out in a transaction that is undone.
    QStringList freshStandings()
    {
        SqlBatch trial(meet.da(), SqlBatch::OwnFailure{});
        ResultEntry again(meet.da(), meet.folder());
        EXPECT_TRUE(again.loadSettings());
        const QStringList views = meet.rows(QStringLiteral("SELECT S.gID, S.eventID, S.roundID, S.sgID, R.gcID FROM tb_SG AS S"
                                                           " JOIN tb_ER AS R ON R.gID = S.gID AND R.eventID = S.eventID"
                                                           " AND R.roundID = S.roundID WHERE S.state = 'CJ'"
                                                           " ORDER BY S.gID, S.eventID, S.roundID, S.sgID"));
        for (const QString &v : views) {
            const QStringList f = v.split(QLatin1Char('|'));
            const RoundKey round{f[0].toInt(), f[1].toInt(), f[2].toInt()};
            openHeat(again, f[4].toInt(), roundKindOf(round.eventID), round.gerID(), f[3].toInt(), ListFilter::Finished);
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
        ASSERT_TRUE(entry.loadSettings());
        runDay();
    }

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
        // The entries as the rounds window stored its scheme for them.
        meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = (SELECT COUNT(*) FROM tb_Sign AS S WHERE S.gID = tb_Event.gID"
                                  " AND S.eventID = tb_Event.eventID)")});
    }

    void type(const QList<std::pair<qint64, QString>> &results)
    {
        for (const auto &[athID, result] : results) {
            const ResultEntry::EditOutcome out = entry.editResult(athID, result);
            ASSERT_TRUE(out.ok && !out.cancelled) << athID << " " << out.error.toStdString();
        }
    }
    void finish()
    {
        const ResultEntry::FinishOutcome done = entry.finishHeat({});
        ASSERT_EQ(done.kind, ResultEntry::FinishOutcome::Kind::Finished)
            << done.error.toStdString() << boxes.shown().value(0).prompt.toStdString();
    }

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
        const std::optional<HandOver> handOver = entry.handOver();
        ASSERT_TRUE(handOver);
        handedOver = handOver->NextRoundAths;
        HeatGrid grid;
        int heats = 1;
        ASSERT_TRUE(SnakeSeedHeats(grid, parseNextRoundAths(handedOver), heats, QStringLiteral("决赛"), 0));
        GroupingSaveOptions options;
        options.nextRound = true;
        options.previousRoundID = 0;
        QString error;
        ASSERT_TRUE(SaveGrouping(meet.da(), kStFinal, grid, options, &error)) << error.toStdString();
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
        boxes.clear();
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

// The final drawn again from the qualifiers handed over (less one), as the heat window's
// next-round wizard checks it and as it saves.
QString finalDrawnAgain(StandingsTest &t)
{
    QList<Qualifier> qualifiers = parseNextRoundAths(t.handedOver);
    qualifiers.removeIf([](const Qualifier &q) { return q.athID == 102; });
    QList<qint64> ids;
    for (const Qualifier &q : qualifiers)
        ids << q.athID;
    QString error;
    const std::optional<NextRoundRedraw> redraw =
        checkNextRoundRedraw(t.meet.da(), kStFinal, roundCaption(t.meet.da(), kStFinal), ids, &error);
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
            {}, {QStringLiteral("RsE成绩未保存，已完成：甲组 男子100米 预赛 第1组")}, StandingsAfter::Unchanged, nullptr, nullptr, sql};
}

const StandingsCase kStandingsCases[] = {
    {"GroupPointsScoredAgain", nullptr, groupPointsChanged, {MsgYes},
     {QStringLiteral("修改 甲组 的名次记分 将改变 3 个已完成赛次的名次、得分或录取"), QStringLiteral("甲组 男子100米 预赛"),
      QStringLiteral("甲组 男子100米 决赛"), QStringLiteral("甲组 男子跳远 决赛")},
     StandingsAfter::Fresh, "SELECT score FROM tb_Result WHERE eventID = 1101 AND roundID = 0 AND athID = 103", "6"},
    {"GroupPointsKept", nullptr, groupPointsChanged, {MsgNo},
     {QStringLiteral("修改 甲组 的名次记分 将改变 3 个已完成赛次")}, StandingsAfter::Unchanged},
    {"AllGroupsPointsScoredAgain", nullptr, allGroupsPointsChanged, {MsgYes},
     {QStringLiteral("所有组别按新的名次记分 将改变 2 个已完成赛次")}, StandingsAfter::Fresh,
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
    {"TestMarkRanksTheFinalAgain", nullptr, [](StandingsTest &t) { return testMarkOn(t, 201); }, {MsgYes},
     {QStringLiteral("将 跳远一 设为测验运动员（◆） 将改变 1 个已完成赛次"), QStringLiteral("甲组 男子跳远 决赛")},
     StandingsAfter::Fresh, "SELECT score FROM tb_Result WHERE eventID = 1152 AND athID = 202", "9"},
    {"TestMarkNamesPlacesTypedByHand", jumpPlacesByHand, [](StandingsTest &t) { return testMarkOn(t, 201); }, {MsgYes},
     {QStringLiteral("以下赛次现有的名次与按成绩排名不同（可能曾手动修改名次），重新排名后请再次核对：\r\n甲组 男子跳远 决赛")},
     StandingsAfter::Fresh, "SELECT pos FROM tb_Result WHERE eventID = 1152 AND athID = 203", "2"},
    {"TestMarkKept", nullptr, [](StandingsTest &t) { return testMarkOn(t, 201); }, {MsgNo},
     {QStringLiteral("将 跳远一 设为测验运动员（◆）")}, StandingsAfter::Unchanged},
    {"EntryFormTestMarkRanksTheFinalAgain", nullptr, entryFormTestMark, {MsgYes},
     {QStringLiteral("将 跳远一 设为测验运动员（◆） 将改变 1 个已完成赛次")}, StandingsAfter::Fresh,
     "SELECT name FROM tb_Ath WHERE athID = 201", "跳远一◆"},
    {"EntryFormTestMarkKept", nullptr, entryFormTestMark, {MsgNo}, {QStringLiteral("将 跳远一 设为测验运动员（◆）")},
     StandingsAfter::Unchanged},
    {"TestMarkOnAQualifierNamesTheDrawnFinal", nullptr, [](StandingsTest &t) { return testMarkOn(t, 102); }, {MsgYes},
     {QStringLiteral("将 百米乙 设为测验运动员（◆） 将改变 2 个已完成赛次"),
      QStringLiteral("甲组 男子100米 决赛 已分组，其录取将改变，须重新【录取分组】：\r\n不再录取：百米乙◆\r\n新录取：百米丙")},
     StandingsAfter::Fresh, "SELECT isQq FROM tb_Result WHERE roundID = 0 AND athID = 103", "q"},
    {"FirstRoundNeverBecomesTheFinal", finalNotRunYet, firstRoundTakenAway, {},
     {QStringLiteral("1 甲组男100米 之 预赛 已有成绩！\r\n\r\n不能取消 预赛：它的成绩不能改作 决赛 的成绩。"),
      QStringLiteral("0 甲组男100米 之 预赛 已有成绩！")},
     StandingsAfter::Unchanged},
    {"FirstRoundNeverMergedIntoTheFinal", nullptr, firstRoundMergedAtClosing, {},
     {QStringLiteral("1 甲组 男100米 预赛 已有成绩，不能并入 决赛！")}, StandingsAfter::Unchanged},
    {"AllHeatsEditedAfterTheDrawKept", nullptr, [](StandingsTest &t) { return finishedViewEdited(t, HeatView::AllHeats); },
     {MsgNo},
     {QStringLiteral("修改后，甲组 男子100米 决赛 的录取将改变：\r\n\r\n不再录取：百米己\r\n新录取：百米丙"), QStringLiteral("cancelled")},
     StandingsAfter::Unchanged},
    {"AllHeatsEditedAfterTheDrawAgreed", nullptr, [](StandingsTest &t) { return finishedViewEdited(t, HeatView::AllHeats); },
     {MsgYes}, {QStringLiteral("不再录取：百米己\r\n新录取：百米丙")}, StandingsAfter::Fresh,
     "SELECT isQq FROM tb_Result WHERE roundID = 0 AND athID = 103", "q"},
    {"OneHeatEditedAfterTheDrawKept", nullptr, [](StandingsTest &t) { return finishedViewEdited(t, 2); }, {MsgNo},
     {QStringLiteral("修改后，甲组 男子100米 决赛 的录取将改变：\r\n\r\n不再录取：百米己\r\n新录取：百米丙")},
     StandingsAfter::Unchanged},
    {"FinishedFinalNeverDrawnAgain", nullptr, finalDrawnAgain, {},
     {QStringLiteral("甲组 男子100米 决赛 第1组 已完成比赛，不能重新【录取分组】！"), QStringLiteral("saved 0 第1组 已完成比赛，分组未保存。")},
     StandingsAfter::Unchanged},
    {"FinalWithResultsNamedBeforeDrawnAgain", finalBackToUnfinished, finalDrawnAgain, {},
     {QStringLiteral("甲组 男子100米 决赛 已有 4 个成绩。\r\n\r\n不再录取，成绩将删除：\r\n    百米乙 10.75\r\n\r\n"
                     "仍录取，成绩随其进入新的组次和道次：\r\n    百米甲 10.40、百米戊 10.55、百米己 10.65"),
      QStringLiteral("saved 0 该赛次的成绩已有变化，分组未保存；请重新【录取分组】。")},
     StandingsAfter::Unchanged},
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
    {"TerminalPrintFlagOfAFinishedHeatStored", nullptr,
     [](StandingsTest &t) { return terminalCommand(t, QStringLiteral("SQL"), QStringLiteral("UPDATE tb_SG SET PS = 1 WHERE roundID = 6")); },
     {}, {QStringLiteral("SQL语句执行成功！")}, StandingsAfter::Unchanged, "SELECT SUM(PS) FROM tb_SG", "2"},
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
    ASSERT_EQ(standings(), freshStandings());
    if (c.prepare)
        c.prepare(*this);
    const QStringList before = everything();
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
    if (c.after == StandingsAfter::Unchanged) {
        EXPECT_EQ(everything(), before);
    } else {
        EXPECT_NE(everything(), before);
        EXPECT_EQ(standings(), freshStandings());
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

INSTANTIATE_TEST_SUITE_P(LateChanges, StandingsTest, testing::ValuesIn(kStandingsCases), standingsCaseName);

} // namespace
