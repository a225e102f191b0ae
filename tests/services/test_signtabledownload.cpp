// Fetching the marked entry tables one by one and importing each, on the small sign-up meet of
// signupmeet.h: the run over the rows (states, progress, the question after failures in a row,
// hidden rows, closing mid-run, a table failing among others) with tables handed out by a
// scripted fetcher; and the chain of fallbacks against the fake sign-up site through the HTTP
// client (the table, the service script, the copy, the size cap, a key naming a path).
#include "core/appcontext.h"
#include "core/msgbox.h"
#include "entries/signbookimport.h"
#include "online/zevxmlhttp.h"
#include "services/signtabledownload.h"
#include "services/signupmanage.h"
#include "services/signupmeet.h"
#include "services/signxmlimport.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QHash>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// An entry file with one athlete in the men's 100 m of a group.
QByteArray entryTable(const QString &athlete, const QString &group = QStringLiteral("甲组"))
{
    return (u("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r><g v='") + group + u("'><s v='男子'><a v='") + athlete
            + u("'><e>100米</e></a></s></g></r>"))
        .toUtf8();
}

// The grid as the run sees it, with what the run did to it.
class RecordingGrid : public SignTableGrid {
public:
    struct Row {
        SignTableRow values;
        QString state = SignState::NewTable;
        QString reason;
    };
    QList<Row> rows{Row{}}; // row 0: the titles
    QList<int> progress;
    QStringList calls;
    std::function<void(int row)> onShow;

    void add(const QString &key, qint64 serviceId = 0, bool marked = true, bool hidden = false)
    {
        Row row;
        row.values.key = key;
        row.values.fileKey = QString(key).replace(u("＿"), u("_"));
        row.values.serviceId = serviceId;
        row.values.tableTime = u("25-04-02 08:00:00");
        row.values.marked = marked;
        row.values.hidden = hidden;
        if (!marked)
            row.state.clear();
        rows.append(row);
    }
    QStringList states() const
    {
        QStringList all;
        for (int r = 1; r < rows.size(); ++r)
            all << rows[r].state;
        return all;
    }

    int tableRows() const override { return int(rows.size()); }
    SignTableRow tableRow(int row) const override { return rows.at(row).values; }
    void showTableRow(int row) override
    {
        calls << u("show %1").arg(row);
        if (onShow)
            onShow(row);
    }
    void setTableState(int row, const QString &state) override { rows[row].state = state; }
    void setTableReason(int row, const QString &reason) override { rows[row].reason = reason; }
    void tableImported(int row, int gID, const QString &team) override { calls << u("imported %1 %2 %3").arg(row).arg(gID).arg(team); }
    void setTableProgress(int percent) override { progress << percent; }
    void CountStates() override { calls << u("CountStates"); }
    void RefreshRN() override { calls << u("RefreshRN"); }
    void setTablesWorking(bool working) override { calls << (working ? u("working") : u("idle")); }
    void setTablesHourglass(bool on) override { calls << (on ? u("hourglass") : u("pointer")); }
};

// Hands out what each address is given (the last answer repeats), and logs the addresses.
class ScriptedFetcher : public SignTableFetcher {
public:
    QHash<QString, QList<SignTableFetch>> answers;
    QStringList asked;
    std::function<void()> onFetch;

    void table(const QString &fileKey, const QByteArray &bytes)
    {
        answers[SignTableDownload::tableUrl(u("AB12"), fileKey)] = {SignTableFetch{SignTableFetch::Got, bytes, {}}};
    }
    SignTableFetch fetch(const QString &url, const DownloadBounds &bounds) override
    {
        asked << url;
        EXPECT_GT(bounds.maxBytes, 0);
        EXPECT_GT(bounds.totalMs, 0);
        if (onFetch)
            onFetch();
        const QList<SignTableFetch> list = answers.value(url);
        if (list.isEmpty())
            return SignTableFetch{SignTableFetch::Failed, {}, u("unreachable")};
        const int used = uses[url]++;
        return list.at(std::min<qsizetype>(used, list.size() - 1));
    }

private:
    QHash<QString, int> uses;
};

class SignTableDownloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        fillSignupMeet(meet);
        ctx.GameCode = u("AB12");
        ctx.NextTmpAthID = -1;
    }
    void run(SignTableFetcher &fetcher, int secondMs = 1000)
    {
        download = std::make_unique<SignTableDownload>(meet.da(), ctx, grid, fetcher, SignXmlCaps{});
        download->setSecondMs(secondMs);
        download->DownSignTables();
    }
    QStringList athletes() { return meet.rows(u("SELECT T.gID, T.tName, A.name FROM tb_Ath A JOIN tb_Team T ON T.tID = A.tID ORDER BY A.name")); }

    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
    RecordingGrid grid;
    std::unique_ptr<SignTableDownload> download;
};

// ---- The run over the rows -----------------------------------------------------------------

struct RunCase {
    const char *name;
    const char *outcomes;   // per row: o imported, x failed, h hidden and marked, - not marked
    QList<int> answers;     // to the questions, in order
    QStringList states;
    int questions;          // "连续 k 个…" boxes
    bool finished;          // "导入完毕！" shown, the counts refreshed
    int lastProgress;       // before the bar is hidden
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

class SignTableRuns : public SignTableDownloadTest, public testing::WithParamInterface<RunCase> {};

const QString kOk = SignState::JustImported;
const QString kBad = SignState::ImportFailed;
const QString kNew = SignState::NewTable;

const RunCase kRunCases[] = {
    {"the_question_comes_after_three_failures_in_a_row", "xxoxxx", {MsgYes}, {kBad, kBad, kOk, kBad, kBad, kBad}, 1, true, 17},
    {"no_ends_the_run_without_its_notice", "xxxoo", {MsgNo}, {kBad, kBad, kBad, kNew, kNew}, 1, false, 0},
    {"progress_counts_successes", "ooxo", {}, {kOk, kOk, kBad, kOk}, 0, true, 75},
    {"hidden_and_unmarked_rows_are_left_alone", "oh-o", {}, {kOk, kNew, QString(), kOk}, 0, true, 67},
};

TEST_P(SignTableRuns, RowsStatesProgressAndQuestions)
{
    const RunCase &c = GetParam();
    ScriptedFetcher fetcher;
    const QString outcomes = QString::fromLatin1(c.outcomes);
    QStringList fetchedKeys;
    for (int i = 0; i < outcomes.size(); ++i) {
        const QString team = u("队%1").arg(i + 1);
        grid.add(u("甲组＿") + team, 0, outcomes[i] != QLatin1Char('-'), outcomes[i] == QLatin1Char('h'));
        if (outcomes[i] == QLatin1Char('o'))
            fetcher.table(u("甲组_") + team, entryTable(u("选手%1").arg(i + 1)));
        if (outcomes[i] == QLatin1Char('o') || outcomes[i] == QLatin1Char('x'))
            fetchedKeys << SignTableDownload::tableUrl(u("AB12"), u("甲组_") + team);
    }
    for (const int answer : c.answers)
        boxes.answer(answer);
    run(fetcher);

    EXPECT_EQ(grid.states(), c.states);
    fetcher.asked.removeDuplicates();
    EXPECT_EQ(fetcher.asked.mid(0, fetchedKeys.size()), fetchedKeys.mid(0, fetcher.asked.size()))
        << "marked, shown rows in grid order";
    int questions = 0;
    for (const ShownBox &box : boxes.shown())
        if (box.prompt.startsWith(u("连续 "))) {
            ++questions;
            EXPECT_EQ(box.prompt, u("连续 3 个报名表下载导入不成功！\r\n\r\n是否继续下载导入报名表？"));
            EXPECT_EQ(box.style, MsgYesNo | MsgQuestion | MsgDefaultButton2);
        }
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(boxes.anyContains(u("导入完毕！")), c.finished);
    EXPECT_EQ(grid.calls.contains(u("RefreshRN")), c.finished);
    // Each failed row says why, and the run's last box names every such team.
    QStringList refused;
    for (int r = 1; r < grid.rows.size(); ++r) {
        const RecordingGrid::Row &row = grid.rows[r];
        EXPECT_EQ(row.reason.isEmpty(), row.state != kBad) << r;
        if (row.state == kBad) {
            EXPECT_EQ(row.reason, u("报名表未能下载：unreachable"));
            refused << row.values.key + u("：") + row.reason;
        }
    }
    ASSERT_FALSE(boxes.shown().isEmpty());
    const ShownBox &last = boxes.shown().last();
    if (refused.isEmpty()) {
        EXPECT_EQ(last.prompt, u("导入完毕！"));
    } else {
        EXPECT_EQ(last.prompt, (c.finished ? u("导入完毕！\r\n\r\n") : QString())
                                   + u("以下 %1 个单位的报名表未导入（队伍未作改动）：\r\n").arg(refused.size())
                                   + refused.join(u("\r\n")));
        EXPECT_EQ(last.style, MsgExclamation);
    }
    ASSERT_FALSE(grid.progress.isEmpty());
    QList<int> shownProgress = grid.progress;
    shownProgress.removeAll(-1);
    EXPECT_EQ(shownProgress.last(), c.lastProgress);
    EXPECT_EQ(grid.calls.first(), u("working"));
    EXPECT_EQ(grid.calls.last(), u("idle"));
    EXPECT_FALSE(download->running());
    // What was imported stands in the meet.
    int imported = 0;
    for (const QString &state : grid.states())
        imported += state == kOk;
    EXPECT_EQ(athletes().size(), imported);
}

INSTANTIATE_TEST_SUITE_P(Rows, SignTableRuns, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

TEST_F(SignTableDownloadTest, ATableFailingAmongOthersLeavesItsTeamAsItWas)
{
    meet.exec({u("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (7, 3001, '老队员', '男')"),
               u("CREATE TRIGGER refuse AFTER INSERT ON tb_Ath WHEN NEW.name = '坏人' BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    ScriptedFetcher fetcher;
    grid.add(u("甲组＿一中"));
    grid.add(u("乙组＿二中"));
    grid.add(u("甲组＿三中"));
    fetcher.table(u("甲组_一中"), entryTable(u("张一")));
    fetcher.table(u("乙组_二中"), entryTable(u("坏人"), u("乙组")));
    fetcher.table(u("甲组_三中"), entryTable(u("张三")));
    run(fetcher);
    EXPECT_EQ(grid.states(), (QStringList{kOk, kBad, kOk}));
    EXPECT_EQ(athletes(), (QStringList{u("1|一中|张一"), u("1|三中|张三"), u("3|二中|老队员")}));
    EXPECT_TRUE(grid.calls.contains(u("imported 1 1 一中")));
    EXPECT_EQ(meet.value(u("SELECT ostMD5 FROM tb_Team WHERE tID = 3001")).toString(), QString());
    EXPECT_EQ(meet.value(u("SELECT ostMD5 FROM tb_Team WHERE tID = 1001")).toString(), u("25-04-02 08:00:00"));
    QSqlDatabase db = meet.db();
    EXPECT_TRUE(db.transaction()) << "no transaction is left open";
    db.rollback();
}

// Grouped before the meet: no heat has run yet (a round that has run is never regrouped). The
// question comes once a family's table is read and accepted, once for the family in the run: No
// keeps that table and every later one of the family out, each staying new, and says why.
TEST_F(SignTableDownloadTest, GroupsGroupedBeforeTheMeetAreAskedOnceAFamilyAfterItsTableIsRead)
{
    meet.exec({u("INSERT INTO tb_ER (gID, eventID, roundID, gN, roundName) VALUES (3, 1101, 0, 1, '预赛')"),
               u("UPDATE tb_ER SET isFZ = 'Y'"), u("UPDATE tb_SG SET state = ''")});
    ScriptedFetcher fetcher;
    grid.add(u("甲组＿一中"));
    grid.add(u("乙组＿二中"));
    grid.add(u("甲组＿三中"));
    fetcher.table(u("甲组_一中"), entryTable(u("张一")));
    fetcher.table(u("乙组_二中"), entryTable(u("李二"), u("乙组")));
    fetcher.table(u("甲组_三中"), entryTable(u("张三")));
    const QStringList before = athletes();
    boxes.answer(MsgNo);
    boxes.answer(MsgYes);
    run(fetcher);
    ASSERT_EQ(boxes.shown().size(), 3);
    for (const int i : {0, 1})
        EXPECT_TRUE(boxes.shown().at(i).prompt.startsWith(u("以下赛次已完成分组，若继续导入报名表，需重新分组："))) << i;
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(u("\r\n甲组 男子100米：在【赛前分组】中重新分组\r\n"))) << boxes.shown().at(0).prompt.toStdString();
    EXPECT_TRUE(boxes.shown().at(1).prompt.contains(u("\r\n乙组 男子100米 预赛：在【赛前分组】中重新分组\r\n")));
    EXPECT_EQ(grid.states(), (QStringList{kNew, kOk, kNew}));
    EXPECT_EQ(grid.rows.value(1).reason, SignBookRegroupDeclinedReason);
    EXPECT_EQ(grid.rows.value(3).reason, SignBookRegroupDeclinedReason);
    EXPECT_EQ(athletes(), (QStringList{u("3|二中|李二")}) + before);
    EXPECT_EQ(meet.rows(u("SELECT gID, isFZ FROM tb_ER ORDER BY gID")), (QStringList{u("1|Y"), u("3|A")}));
}

// ---- A meet in progress --------------------------------------------------------------------

// 一中 of 甲组 is competing: 旧人 has a time in heat 1 of the men's 100 m heats (finished), 王五
// stands in that heat without one, and 李四 of its row in 甲组A is DNS in the women's 100 m
// (finished); 三中 of 甲组 runs in heats 1 and 2. The heats' round has heat 100 finished too. The
// meet prints three-digit bibs.
class SignTableMeetInProgress : public SignTableDownloadTest {
protected:
    void SetUp() override
    {
        SignTableDownloadTest::SetUp();
        meet.execScript(u(R"(
INSERT INTO tb_sys (Type, Name, vval) VALUES ('uHMWS', '3', '');
INSERT INTO tb_Team (tID, gID, tName) VALUES (1002, 1, '三中'), (2002, 2, '三中');
INSERT INTO tb_Ath (athID, tID, name, sex) VALUES
  (5, 1001, '旧人', '男'), (6, 2001, '李四', '女'), (8, 1001, '王五', '男'), (10, 1002, '赵六', '男'), (11, 1002, '钱七', '男');
UPDATE tb_ER SET gN = 2, roundName = '预赛' WHERE gID = 1 AND eventID = 1101;
INSERT INTO tb_ER (gID, eventID, roundID, gN, roundName) VALUES (2, 1201, 0, 1, '预赛');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state) VALUES (1, 1101, 0, 2, 'CJ'), (1, 1101, 0, 100, 'CJ'), (2, 1201, 0, 1, 'CJ');
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, remark) VALUES
  (1, 1101, 0, 10, 1, 1, '12.10', 1, ''), (1, 1101, 0, 5, 1, 2, '12.34', 2, ''), (1, 1101, 0, 8, 1, 3, '', 0, ''),
  (1, 1101, 0, 11, 2, 1, '12.80', 1, ''), (2, 1201, 0, 6, 1, 1, '', 0, 'DNS');
)"));
        grid.add(u("甲组＿一中"));
        fetcher.table(u("甲组_一中"), entryTable(u("张一")));
    }
    QStringList results() { return meet.rows(u("SELECT athID, result, pos FROM tb_Result ORDER BY athID")); }
    QStringList heats() { return meet.rows(u("SELECT gID, sgID, state FROM tb_SG ORDER BY gID, eventID, sgID")); }

    // What becomes of 一中's athletes and their bibs, as every question about its table says it.
    const QString fate = u("该单位现有 3 名运动员。\r\n3 名不再列入报名表，将被删除：\r\n"
                           "005 旧人 → 删除\r\n006 李四 → 删除\r\n008 王五 → 删除\r\n"
                           "1 名新运动员：张一。\r\n新运动员导入后未编号，请在【号码编排】中“只为未编号的运动员编号”。");
    const QString question = u("导入【甲组＿一中】的报名表：\r\n") + fate
                             + u("\r\n\r\n该单位运动员的报名按报名表重新写入，以下运动员已录入的 2 个成绩将被删除：\r\n"
                                 "旧人（005）：男子100米 预赛 12.34\r\n"
                                 "李四（006）：女子100米 预赛 DNS\r\n\r\n"
                                 "这些成绩所在的 2 个已完成的组将退回【未完成】，并按余下的成绩重新排名。\r\n\r\n"
                                 "是否仍然导入该单位的报名表？\r\n（选“否”：该单位的运动员、号码、报名和成绩都不作改动）");
    ScriptedFetcher fetcher;
};

// Every run asks again, No the default; No deletes nothing and the table stays new.
TEST_F(SignTableMeetInProgress, ATableThatWouldDeleteResultsAsksEachTimeAndNoKeepsEverything)
{
    const QStringList athletesBefore = athletes();
    const QStringList resultsBefore = results();
    const QStringList heatsBefore = heats();
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        boxes.clear();
        boxes.answer(MsgNo);
        run(fetcher);
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown()[0].prompt, question);
        EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgExclamation | MsgDefaultButton2);
        EXPECT_EQ(boxes.shown()[0].title, u("特别提示"));
        EXPECT_EQ(boxes.shown()[1].prompt,
                  u("导入完毕！\r\n\r\n以下 1 个单位的报名表未导入（队伍未作改动）：\r\n甲组＿一中：该单位已有成绩，未同意删除"));
        EXPECT_EQ(grid.states(), QStringList{kNew});
        EXPECT_EQ(grid.rows[1].reason, u("该单位已有成绩，未同意删除"));
        EXPECT_EQ(athletes(), athletesBefore);
        EXPECT_EQ(results(), resultsBefore);
        EXPECT_EQ(heats(), heatsBefore);
        EXPECT_EQ(meet.value(u("SELECT ostMD5 FROM tb_Team WHERE tID = 1001")).toString(), u("abc"));
    }
}

// Yes: the team's athletes go with their results, and no heat they stood in stays finished with
// its old places; the other team's heat stays as it was.
TEST_F(SignTableMeetInProgress, YesReplacesTheTeamAndTheHeatsItLeftAreNoLongerFinished)
{
    boxes.answer(MsgYes);
    run(fetcher);
    EXPECT_EQ(boxes.shown().value(0).prompt, question);
    EXPECT_EQ(grid.states(), QStringList{kOk});
    EXPECT_EQ(meet.rows(u("SELECT tID, name FROM tb_Ath WHERE tID % 1000 = 1 ORDER BY name")), QStringList{u("1001|张一")});
    EXPECT_EQ(results(), (QStringList{u("10|12.10|1"), u("11|12.80|1")}));
    EXPECT_EQ(heats(), (QStringList{u("1|1|"), u("1|2|CJ"), u("1|100|"), u("2|1|")}));
}

// A team without results is asked only about the bibs its athletes wear, which go with them.
TEST_F(SignTableMeetInProgress, ATeamWithoutResultsIsAskedOnlyAboutTheBibsThatGo)
{
    meet.execScript(u("DELETE FROM tb_Result WHERE athID IN (5, 6);"));
    boxes.answer(MsgYes);
    run(fetcher);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, u("导入【甲组＿一中】的报名表：\r\n") + fate
                                           + u("\r\n\r\n各项目已经分组，这些号码已用于分组名单、秩序册和号码布。\r\n\r\n"
                                               "是否继续导入该单位的报名表？\r\n（选“否”：该单位的运动员、号码和报名都不作改动）"));
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgExclamation | MsgDefaultButton2);
    EXPECT_EQ(boxes.shown()[1].prompt, u("导入完毕！"));
    EXPECT_EQ(grid.states(), QStringList{kOk});
    // 王五 stood in heat 1 without a time: the heat lost a row all the same.
    EXPECT_EQ(heats(), (QStringList{u("1|1|"), u("1|2|CJ"), u("1|100|"), u("2|1|CJ")}));
}

// A run reads what every team would lose once, and each question still names what the team
// loses when it is asked: after a table imported in the run (the heat 一中 left is no longer
// finished), and after a result typed between two tables.
class SignTableRunQuestions : public SignTableMeetInProgress {
protected:
    void runBoth(bool typedMeanwhile)
    {
        grid.add(u("甲组＿三中"));
        fetcher.table(u("甲组_三中"), entryTable(u("张三")));
        int fetches = 0;
        fetcher.onFetch = [&] {
            if (++fetches == 2 && typedMeanwhile)
                meet.execScript(u("UPDATE tb_Result SET remark = 'DQ' WHERE athID = 11;"));
        };
        boxes.answer(MsgYes);
        boxes.answer(MsgNo);
        run(fetcher);
        fetcher.onFetch = nullptr;
        ASSERT_EQ(boxes.shown().size(), 3);
        EXPECT_EQ(boxes.shown()[0].prompt, question);
        // The second team as it stands now, read alone.
        QString why;
        const auto family = readSignBookFamily(meet.da(), 1, &why);
        ASSERT_TRUE(family) << why.toStdString();
        const auto losses = readSignBookLosses(meet.da(), *family, u("三中"), &why);
        ASSERT_TRUE(losses) << why.toStdString();
        const auto plan = planSignXml(readSignXml(entryTable(u("张三")), SignXmlCaps{}).value_or(SignXmlFile{}), *family);
        ASSERT_TRUE(plan);
        const auto fate = readSignBookBibFate(meet.da(), *family, u("三中"), *plan, &why);
        ASSERT_TRUE(fate) << why.toStdString();
        EXPECT_TRUE(fate->lines.contains(u("010 赵六 → 删除\r\n011 钱七 → 删除"))) << fate->lines.toStdString();
        EXPECT_EQ(boxes.shown()[1].prompt, signBookLossesText(*losses, fate->lines));
        EXPECT_TRUE(boxes.shown()[1].prompt.contains(u("这些成绩所在的 1 个已完成的组将退回【未完成】")))
            << boxes.shown()[1].prompt.toStdString();
        EXPECT_EQ(boxes.shown()[1].prompt.contains(u("12.80 DQ")), typedMeanwhile);
        EXPECT_EQ(grid.states(), (QStringList{kOk, kNew}));
    }
};

TEST_F(SignTableRunQuestions, AfterATableOfTheRunTheNextQuestionCountsTheHeatsStillFinished)
{
    runBoth(false);
}

TEST_F(SignTableRunQuestions, AResultTypedBetweenTwoTablesIsNamed)
{
    runBoth(true);
}

// Both teams replaced in one run: every heat either stood in goes back to unfinished, the one
// they shared too, and so does the round's all-heats view delivered for review, as a table
// imported alone leaves them.
TEST_F(SignTableRunQuestions, TwoTablesOfARunReopenEveryHeatTheirTeamsLeft)
{
    meet.execScript(u("UPDATE tb_SG SET state = 'BJ' WHERE sgID = 100;"));
    grid.add(u("甲组＿三中"));
    fetcher.table(u("甲组_三中"), entryTable(u("张三")));
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    run(fetcher);
    EXPECT_EQ(grid.states(), (QStringList{kOk, kOk}));
    EXPECT_EQ(heats(), (QStringList{u("1|1|"), u("1|2|"), u("1|100|"), u("2|1|")}));
    EXPECT_EQ(results(), QStringList{});
}

// Closing the window while a table is fetched, or while a row waits out its minute, ends the
// run there: nothing further is fetched, written, shown or counted.
TEST_F(SignTableDownloadTest, ClosingMidRunTouchesNothingMore)
{
    for (const bool duringWait : {false, true}) {
        SCOPED_TRACE(duringWait ? "during the minute's wait" : "during a fetch");
        grid.rows = {RecordingGrid::Row{}};
        grid.progress.clear();
        grid.calls.clear();
        boxes.clear();
        ScriptedFetcher fetcher;
        grid.add(u("甲组＿一中"));
        grid.add(u("甲组＿三中"));
        grid.add(u("甲组＿五中"));
        fetcher.table(u("甲组_一中"), entryTable(u("张一")));
        const QString second = SignTableDownload::tableUrl(u("AB12"), u("甲组_三中"));
        fetcher.onFetch = [&] {
            if (fetcher.asked.last() != second)
                return;
            if (duringWait)
                QTimer::singleShot(0, download.get(), [&] { download->Unload(); });
            else
                download->Unload();
        };
        fetcher.answers[second] = {SignTableFetch{duringWait ? SignTableFetch::NotFound : SignTableFetch::Released, {}, {}}};
        run(fetcher, duringWait ? 60000 : 1000);
        EXPECT_EQ(grid.states(), (QStringList{kOk, SignState::Importing, kNew}));
        EXPECT_EQ(fetcher.asked.size(), 2);
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_FALSE(grid.calls.contains(u("idle")));
        EXPECT_FALSE(grid.calls.contains(u("RefreshRN")));
        EXPECT_EQ(grid.progress, QList<int>{33});
        EXPECT_FALSE(download->tmSec().isActive());
    }
}

// ---- The chain against the site ------------------------------------------------------------

struct ChainCase {
    const char *name;
    const char *key;
    qint64 serviceId;
    std::function<void(FakeSignupSite &)> site;
    QStringList paths;   // the requests, in order (host word and path)
    QString state;
    int athletes;
};

void PrintTo(const ChainCase &c, std::ostream *os)
{
    *os << c.name;
}

const QByteArray kTable = entryTable(QStringLiteral("张一"));

const ChainCase kChainCases[] = {
    {"the_table_is_there", "甲组_一中", 17, [](FakeSignupSite &s) { s.setTable(u("AB12"), u("甲组_一中"), kTable); },
     {u("s/bmFiles/AB12/Tables/甲组_一中.xml")}, SignState::JustImported, 1},
    {"missing_with_an_id_takes_the_script", "甲组_一中", 17, [](FakeSignupSite &s) { s.setScriptTable(17, kTable); },
     {u("s/bmFiles/AB12/Tables/甲组_一中.xml"), u("s/LoadXml.asp")}, SignState::JustImported, 1},
    {"missing_here_and_at_the_script", "甲组_一中", 17, [](FakeSignupSite &) {},
     {u("s/bmFiles/AB12/Tables/甲组_一中.xml"), u("s/LoadXml.asp")}, SignState::ImportFailed, 0},
    {"missing_without_an_id_waits_out_its_minute", "甲组_一中", 0, [](FakeSignupSite &s) { s.setScriptTable(0, kTable); },
     {u("s/bmFiles/AB12/Tables/甲组_一中.xml")}, SignState::ImportFailed, 0},
    {"a_broken_table_is_fetched_again_as_the_copy", "甲组_一中", 17,
     [](FakeSignupSite &s) { s.setTable(u("AB12"), u("甲组_一中"), kTable, true); },
     {u("s/bmFiles/AB12/Tables/甲组_一中.xml"), u("s/bmFiles/AB12/Tables/甲组_一中.xml")}, SignState::JustImported, 1},
    {"a_table_above_the_cap_is_not_written", "甲组_一中", 17,
     [](FakeSignupSite &s) { s.setTable(u("AB12"), u("甲组_一中"), kTable + QByteArray(5000, ' ')); },
     {u("s/bmFiles/AB12/Tables/甲组_一中.xml"), u("s/bmFiles/AB12/Tables/甲组_一中.xml")}, SignState::ImportFailed, 0},
    {"a_key_naming_a_path_stays_an_address", "../../甲组_一中", 17,
     [](FakeSignupSite &s) { s.setTable(u("AB12"), u("../../甲组_一中"), kTable); },
     {u("s/bmFiles/AB12/Tables/../../甲组_一中.xml")}, SignState::JustImported, 1},
};

class SignTableChain : public SignTableDownloadTest, public testing::WithParamInterface<ChainCase> {};

TEST_P(SignTableChain, FallbacksAgainstTheSite)
{
    const ChainCase &c = GetParam();
    FakeService fake;
    ASSERT_TRUE(fake.listening());
    FakeSignupSite site(fake);
    c.site(site);
    TempAppFolder app;
    const AppContext folders = app.context();
    ctx.TempPath = folders.TempPath;
    fake.pointAt(ctx);
    HttpClientSettings settings;
    settings.hostMap = fake.hostMap();
    settings.attempts = 3;   // a 404 is still asked for once
    ZEVxmlHttp http(ctx, nullptr, settings);
    SignTableHttpFetcher fetcher(&http, ctx.TempPath);

    grid.add(u("甲组＿一中"), c.serviceId);
    grid.rows[1].values.fileKey = u(c.key);
    download = std::make_unique<SignTableDownload>(meet.da(), ctx, grid, fetcher, SignXmlCaps{kTable.size() + 100, 1000, 1000});
    download->setSecondMs(c.serviceId > 0 ? 1000 : 1);
    download->DownSignTables();

    QStringList paths;
    for (const FakeService::Request &request : fake.log())
        paths << request.url;
    EXPECT_EQ(paths, c.paths);
    if (paths.contains(u("s/LoadXml.asp")))
        EXPECT_TRUE(fake.log(u("s/LoadXml.asp")).first().target.contains(u("LoadXml.asp?tID=17&r=")));
    EXPECT_EQ(grid.states(), QStringList{c.state});
    EXPECT_EQ(athletes().size(), c.athletes);
    EXPECT_TRUE(boxes.anyContains(u("导入完毕！")));
    // Nothing of a download stays, inside Temp or beside it.
    QStringList left;
    QDirIterator files(QFileInfo(app.path()).path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(u(".xml")) || path.contains(u("SignTable")))
            left << path;
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(u(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Site, SignTableChain, testing::ValuesIn(kChainCases),
                         [](const testing::TestParamInfo<ChainCase> &info) { return std::string(info.param.name); });

// ---- What the site (or a network in its place) answers -------------------------------------

struct AnswerCase {
    const char *name;
    QByteArray answer;   // served for the team's table; empty: the site has none
    const char *reason;  // what the row and the box say; "" when the table went in
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

const AnswerCase kAnswerCases[] = {
    {"a_login_page",
     QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                       "<title>Hotel Wi-Fi</title></head><body><form method=\"post\" action=\"/login\"><input name=\"room\"/>"
                       "</form></body></html>"),
     "不是报名表（根元素是 <html>，报名表的根元素是 <r>）"},
    {"an_error_page", QByteArrayLiteral("<html><head><title>502 Bad Gateway</title></head><body><h1>502</h1></body></html>"),
     "不是报名表（根元素是 <html>，报名表的根元素是 <r>）"},
    {"an_empty_r", QByteArrayLiteral("<r/>"), "不是报名表（根元素 <r> 中没有报名表的内容）"},
    {"another_teams_table", entryTable(QStringLiteral("李四"), QStringLiteral("乙组")),
     "报名表中的组别【乙组】不属于【甲组】，这是其他单位的报名表"},
    {"a_truncated_table", kTable.left(kTable.size() / 2), "报名表文件不是有效的 XML（第 2 行："},
    // Read as GBK it would name the group "鐢茬粍" and blame a renamed group.
    {"a_utf8_table_declared_gbk", QByteArray(kTable).replace("encoding=\"utf-8\"", "encoding=\"GBK\""),
     "报名表的文字不是它声明的编码（声明为 GBK，文字却是 UTF-8）"},
    {"no_table_on_the_site", QByteArray(), "报名网站上没有该单位的报名表"},
    {"the_table", kTable, ""},
};

class SignTableAnswers : public SignTableDownloadTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(SignTableAnswers, OnlyAnEntryTableOfTheTeamChangesItAndEveryRefusalSaysWhy)
{
    const AnswerCase &c = GetParam();
    meet.exec({u("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (5, 1001, '旧人', '男')"),
               u("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (5, 1, 1101, '')"),
               u("UPDATE tb_Team SET TZ = '老团长', Leader = '老领队', coacher = '老教练' WHERE tID = 1001"),
               u("INSERT INTO tb_TeamLD (tID, pID, pName, pJob) VALUES (1001, 0, '老随员', '领队')"),
               // 甲组 was grouped before the meet (no heat has run yet), and the operator goes on
               // with the import.
               u("INSERT INTO tb_ER (gID, eventID, roundID, gN, isFZ) VALUES (2, 1201, 0, 1, 'Y')"),
               u("UPDATE tb_ER SET isFZ = 'Y'"), u("UPDATE tb_SG SET state = ''")});
    boxes.answer(MsgYes);
    const auto grouping = [&] { return meet.rows(u("SELECT gID, isFZ FROM tb_ER ORDER BY gID")); };
    const auto team = [&] {
        QStringList all;
        for (const char *sql : {"SELECT athID, name FROM tb_Ath WHERE tID = 1001 ORDER BY athID",
                                "SELECT S.athID, S.eventID FROM tb_Sign S JOIN tb_Ath A ON A.athID = S.athID WHERE A.tID = 1001",
                                "SELECT TZ, Leader, coacher, ostMD5 FROM tb_Team WHERE tID = 1001",
                                "SELECT pName, pJob FROM tb_TeamLD WHERE tID = 1001"})
            all += meet.rows(u(sql));
        return all;
    };
    const QStringList before = team();
    FakeService fake;
    ASSERT_TRUE(fake.listening());
    FakeSignupSite site(fake);
    if (!c.answer.isEmpty())
        site.setTable(u("AB12"), u("甲组_一中"), c.answer);
    TempAppFolder app;
    ctx.TempPath = app.context().TempPath;
    fake.pointAt(ctx);
    HttpClientSettings settings;
    settings.hostMap = fake.hostMap();
    settings.attempts = 3;
    ZEVxmlHttp http(ctx, nullptr, settings);
    SignTableHttpFetcher fetcher(&http, ctx.TempPath);
    grid.add(u("甲组＿一中"));
    run(fetcher, c.answer.isEmpty() ? 1 : 1000);   // without a table the row waits out its minute

    const QString reason = grid.rows.value(1).reason;
    ASSERT_EQ(grid.rows.size(), 2);
    EXPECT_EQ(reason.isEmpty(), !*c.reason);
    if (*c.reason)
        EXPECT_TRUE(reason.startsWith(u(c.reason))) << reason.toStdString();
    ASSERT_FALSE(boxes.shown().isEmpty());
    if (reason.isEmpty()) {
        // Asked about the grouping once the table is read and accepted, and only then.
        EXPECT_TRUE(boxes.shown().first().prompt.startsWith(u("以下赛次已完成分组，若继续导入报名表，需重新分组：")));
        EXPECT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(grid.states(), QStringList{SignState::JustImported});
        EXPECT_EQ(boxes.shown().last().prompt, u("导入完毕！"));
        EXPECT_EQ(meet.rows(u("SELECT name FROM tb_Ath WHERE tID = 1001")), QStringList{u("张一")});
        EXPECT_EQ(grouping(), (QStringList{u("1|A"), u("2|A")})) << "the imported table's family is to be grouped again";
        return;
    }
    EXPECT_EQ(grid.states(), QStringList{SignState::ImportFailed});
    EXPECT_EQ(team(), before) << "athletes, entries, officials and staff as they were";
    EXPECT_EQ(grouping(), (QStringList{u("1|Y"), u("2|Y")})) << "a refused table leaves the grouping as it was";
    EXPECT_EQ(boxes.shown().last().prompt,
              u("导入完毕！\r\n\r\n以下 1 个单位的报名表未导入（队伍未作改动）：\r\n甲组＿一中：") + reason);
    EXPECT_EQ(boxes.shown().size(), 1) << "a table refused asks nothing about the grouping: the box at the end alone";
}

INSTANTIATE_TEST_SUITE_P(Site, SignTableAnswers, testing::ValuesIn(kAnswerCases),
                         [](const testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });

} // namespace
