// The terminals' commands on a small meet: queries and their formats, check-ins, results with
// the heat states, row replacement, what is refused with the meet left as it was, a query
// without end, result entry's reload, and many paired terminals on 127.0.0.1 at once.
#include "services/terminalcommands.h"

#include "core/appcontext.h"
#include "fakes/terminal/testterminal.h"
#include "services/datserver.h"
#include "support/countingentrylink.h"
#include "support/fixturemeet.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QString kTerminalsCode = QStringLiteral("TERMINALS234");
constexpr qint64 kHeatsRound = 1110100;  // group 1, event 1101, round 0: heats 1 to 3 and 100
constexpr qint64 kFinalRound = 1110106;  // round 6: heat 1 alone

// Round 0 of the 100 m: heat 1 with athletes 1 to 3 (LO 1 to 3), heat 2 with 4 and 5, heat 3
// with 6, heat 100 with 7; the final (round 6) with athletes 1 and 2 in heat 1. Two units, a
// team with passwords, the database password, the meet name and the lock's settings rows.
class TerminalCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        const int event = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, event);
        meet.addRound(1, event, 0, 3);
        meet.addRound(1, event, 6, 1);
        for (int sg : {1, 2, 3, 100})
            meet.addHeat(1, event, 0, sg);
        meet.addHeat(1, event, 6, 1);
        const int team = meet.addTeam(1, 1, QStringLiteral("一中"));
        const int heatOf[] = {0, 1, 1, 1, 2, 2, 3, 100};
        const int loOf[] = {0, 1, 2, 3, 1, 2, 1, 1};
        for (int a = 1; a <= 7; ++a) {
            meet.addAthlete(a, team, QStringLiteral("选手%1").arg(a));
            addResult(0, a, heatOf[a], loOf[a]);
        }
        addResult(6, 1, 1, 1);
        addResult(6, 2, 1, 2);
        meet.exec({QStringLiteral("UPDATE tb_Result SET remark = '原备注', Aff = '原附加' WHERE athID = 1"),
                   QStringLiteral("UPDATE tb_Team SET sPassword = '123456', oPassword = '654321'"),
                   QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell, TP) VALUES (1, '第一天上午', '2026-05-01', '上午', NULL), "
                                  "(2, '第一天下午', '2026-05-01', '下午', '28')"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('规程', 'GameName', '设置里的名称'), "
                                  "('锁定前期', '', 'digest-of-the-lock')")});
        ASSERT_TRUE(setDbPassword(meet.db(), QStringLiteral("account"), QStringLiteral("secret")));

        ctx = app.context();
        ctx.CurGameName = QStringLiteral("第十届运动会");
        QDir().mkpath(app.file(QStringLiteral("DAT/Sound")));
        QFile sound(app.file(QStringLiteral("DAT/Sound/info.wav")));
        ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
        sound.close();
        links.attach(&entry);
        commands = std::make_unique<TerminalCommands>(server, meet.da(), ctx, &links,
                                                      [this](const QString &file) { sounds << QFileInfo(file).fileName(); });
        commands->setRbgcID(1);
    }

    void addResult(int roundID, int athID, int sgID, int LO)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos) "
                                  "VALUES (1, 1101, %1, %2, %3, %4, '', 0, 400000)")
                       .arg(roundID)
                       .arg(athID)
                       .arg(sgID)
                       .arg(LO)});
    }

    std::optional<QString> ask(const QString &CD, const QString &DAT) { return commands->answer(CD, DAT); }

    QStringList results(int roundID)
    {
        return meet.rows(QStringLiteral("SELECT sgID, LO, result, pos, mpos, remark, Aff FROM tb_Result WHERE roundID = %1 "
                                        "ORDER BY sgID, LO")
                             .arg(roundID));
    }
    QStringList states() { return meet.rows(QStringLiteral("SELECT roundID, sgID, state, isJL, XG FROM tb_SG ORDER BY roundID, sgID")); }
    // Everything a terminal could change or must not read.
    QStringList everything()
    {
        QStringList all = results(0) + results(6) + states();
        for (const char *table : {"tb_Team", "tb_sys", "tb_GC", "tb_DbLogin"})
            all += meet.rows(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        return all;
    }

    FixtureMeet meet;
    TempAppFolder app;
    AppContext ctx;
    DATServer server;
    CountingEntryLink entry;
    ResultEntryLinks links;
    QStringList sounds;
    std::unique_ptr<TerminalCommands> commands;
};

TEST_F(TerminalCommandsTest, QueriesAnswerRowsOfTheChosenUnitAndTheMeetName)
{
    // The meet name is the program's, not the settings row's, and no query runs.
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("select vval from tb_sys where Name='GameName'")),
              QStringLiteral("第十届运动会↓"));
    const QString unit = QStringLiteral("SELECT gcID, GameCell, TP FROM tb_GC WHERE gcID = <gcID>");
    EXPECT_EQ(ask(QStringLiteral("GRS"), unit), QStringLiteral("1↑第一天上午↑↓")) << "a null is written empty";
    commands->setRbgcID(2);
    EXPECT_EQ(ask(QStringLiteral("GRS"), unit), QStringLiteral("2↑第一天下午↑28↓"));
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT athID, LO FROM tb_Result WHERE roundID = 6 ORDER BY LO")),
              QStringLiteral("1↑1↓2↑2↓"));
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT athID FROM tb_Result WHERE sgID = 99")), QString(""));
    // The Jet functions work, and a whole number held as a float is written as one.
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT Mid(GameCell, 4), 2.0 * 3, 0.5 FROM tb_GC WHERE gcID = 1")),
              QStringLiteral("上午↑6↑0.5↓"));
    // The settings are read without the lock's row.
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_sys WHERE Type = '锁定前期'")), QStringLiteral("0↓"));
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'GameName' ORDER BY 1")),
              QStringLiteral("设置里的名称↓"));
    EXPECT_EQ(ask(QStringLiteral("XYZ"), QStringLiteral("SELECT 1")), std::nullopt) << "an unknown command";
}

TEST_F(TerminalCommandsTest, CheckInStoresRemarksAndMarksTheHeatCheckedIn)
{
    meet.exec({QStringLiteral("UPDATE tb_SG SET XG = 1, isJL = 'N'")});
    EXPECT_EQ(ask(QStringLiteral("UJL"), QStringLiteral("1110100|1￥;1|;2|弃权;4|不在此组;99|无此人")), TerminalCommands::CheckInStored);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, remark FROM tb_Result WHERE roundID = 0 AND athID IN (1, 2, 4) ORDER BY athID")),
              (QStringList{QStringLiteral("1|原备注"), QStringLiteral("2|弃权"), QStringLiteral("4|<null>")}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, isJL, XG FROM tb_SG WHERE roundID = 0 ORDER BY sgID")),
              (QStringList{QStringLiteral("1|Y|0"), QStringLiteral("2|N|1"), QStringLiteral("3|N|1"), QStringLiteral("100|N|1")}));
}

TEST_F(TerminalCommandsTest, ResultsAreStoredByHeatAndLaneAndSetTheHeatStates)
{
    // A whole round with heat 100: heats 1 to 3 awaiting, heat 100 for review.
    EXPECT_EQ(ask(QStringLiteral("UCJ"),
                  QStringLiteral("1110100￥;1|1|10.90|1|1|;1|2|11.00|2|2||新附加;3|1|11.50|5|5|DQ;100|1|12.00|6|6|;1|9|9.99|1|1|")),
              TerminalCommands::ResultsStored);
    EXPECT_EQ(results(0), (QStringList{QStringLiteral("1|1|10.90|1|1||原附加"), QStringLiteral("1|2|11.00|2|2||新附加"),
                                       QStringLiteral("1|3||0|400000|<null>|<null>"), QStringLiteral("2|1||0|400000|<null>|<null>"),
                                       QStringLiteral("2|2||0|400000|<null>|<null>"), QStringLiteral("3|1|11.50|5|5|DQ|<null>"),
                                       QStringLiteral("100|1|12.00|6|6||<null>")}))
        << "six fields keep Aff, seven replace it; an empty remark is stored; LO 9 is skipped";
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, state FROM tb_SG WHERE roundID = 0 ORDER BY sgID")),
              (QStringList{QStringLiteral("1|CJ"), QStringLiteral("2|CJ"), QStringLiteral("3|CJ"), QStringLiteral("100|BJ")}));
    EXPECT_EQ(sounds, QStringList{QStringLiteral("info.wav")});

    // A one-heat round without heat 100: heat 1 for review.
    EXPECT_EQ(ask(QStringLiteral("UCJ"), QStringLiteral("1110106￥;1|2|10.80|1|1|")), TerminalCommands::ResultsStored);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT state FROM tb_SG WHERE roundID = 6")).toString(), QStringLiteral("BJ"));

    // A heat named: only its rows and its state; a row of another heat is skipped.
    EXPECT_EQ(ask(QStringLiteral("UCJ"), QStringLiteral("1110100|2￥;2|1|11.10|1|1|;1|1|99.99|9|9|")), TerminalCommands::ResultsStored);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT result FROM tb_Result WHERE roundID = 0 AND athID = 4")).toString(),
              QStringLiteral("11.10"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT result FROM tb_Result WHERE roundID = 0 AND athID = 1")).toString(),
              QStringLiteral("10.90"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, state FROM tb_SG WHERE roundID = 0 AND sgID < 3 ORDER BY sgID")),
              (QStringList{QStringLiteral("1|CJ"), QStringLiteral("2|BJ")}));
}

TEST_F(TerminalCommandsTest, ResultEntryReloadsOnlyTheHeatItShowsForReview)
{
    struct Shown {
        const char *what;
        qint64 gerID;
        int sgID;
        const char *list;
        const char *request;
        int reloads;
    };
    const Shown cases[] = {
        {"the heat named, under review", kHeatsRound, 2, "未编", "1110100|2￥;2|1|11.10|1|1|", 1},
        {"another heat of the round", kHeatsRound, 1, "未编", "1110100|2￥;2|1|11.10|1|1|", 0},
        {"the heat, under another list", kHeatsRound, 2, "已编", "1110100|2￥;2|1|11.10|1|1|", 0},
        {"another round", kFinalRound, 2, "未编", "1110100|2￥;2|1|11.10|1|1|", 0},
        {"a whole round with heat 100 shows heat 100", kHeatsRound, 100, "未编", "1110100￥;100|1|12.00|1|1|", 1},
        {"a whole round without it shows heat 1", kFinalRound, 1, "未编", "1110106￥;1|1|10.00|1|1|", 1},
        {"a refused request reloads nothing", kHeatsRound, 2, "未编", "1110100|2￥;2|1|11.10|1|1", 0},
    };
    for (const Shown &c : cases) {
        entry.shownGerID = QString::number(c.gerID);
        entry.shownSgID = c.sgID;
        entry.list = QString::fromUtf8(c.list);
        entry.reloads = 0;
        ask(QStringLiteral("UCJ"), QString::fromUtf8(c.request));
        EXPECT_EQ(entry.reloads, c.reloads) << c.what;
    }
    links.detach(&entry);
    EXPECT_EQ(ask(QStringLiteral("UCJ"), QStringLiteral("1110100|2￥;2|1|11.10|1|1|")), TerminalCommands::ResultsStored)
        << "no result entry open";
}

TEST_F(TerminalCommandsTest, ReplacingRowsPutsTheRowsSentInPlaceOfThoseQueried)
{
    meet.addAthlete(8, 1001, QStringLiteral("选手8"));
    // Heat 2's two rows give way to three rows (three "↓"); the text after the last is no row.
    EXPECT_EQ(ask(QStringLiteral("URS"), QStringLiteral("SELECT gID, eventID, roundID, athID, sgID, LO FROM tb_Result WHERE roundID = 0 "
                                                        "AND sgID = 2￥1↑1101↑0↑4↑2↑3↓1↑1101↑0↑5↑2↑4↓1↑1101↑0↑8↑2↑5↓rest")),
              TerminalCommands::RowsReplaced);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, sgID, LO FROM tb_Result WHERE roundID = 0 AND sgID = 2 ORDER BY LO")),
              (QStringList{QStringLiteral("4|2|3"), QStringLiteral("5|2|4"), QStringLiteral("8|2|5")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("roundID = 0")), 8);
    // A row may fill fewer fields than the query has: the others take their defaults.
    EXPECT_EQ(ask(QStringLiteral("URS"), QStringLiteral("SELECT athID, gID, eventID, roundID, sgID, LO, result FROM tb_Result "
                                                        "WHERE roundID = 6 AND athID = 2￥2↑1↑1101↑6↑1↑2↓")),
              TerminalCommands::RowsReplaced);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, LO, result, mpos FROM tb_Result WHERE roundID = 6 ORDER BY athID")),
              (QStringList{QStringLiteral("1|1||400000"), QStringLiteral("2|2|<null>|400000")}));
    EXPECT_EQ(ask(QStringLiteral("SQL"), QStringLiteral("UPDATE tb_SG SET state = 'BJ' WHERE roundID = 6")), TerminalCommands::StatementRun);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT state FROM tb_SG WHERE roundID = 6")).toString(), QStringLiteral("BJ"));
}

TEST_F(TerminalCommandsTest, RefusedRequestsChangeNothing)
{
    // Result 'X4' fails as a write the meet refuses would.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_x4 BEFORE UPDATE ON tb_Result WHEN NEW.result = 'X4' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
               QStringLiteral("CREATE TRIGGER refuse_new_x4 BEFORE INSERT ON tb_Result WHEN NEW.result = 'X4' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    struct RefusedRequest {
        const char *what;
        const char *CD;
        const char *DAT;
    };
    const RefusedRequest cases[] = {
        {"a query that writes", "GRS", "UPDATE tb_Result SET result = '1'"},
        {"a query that deletes", "GRS", "DELETE FROM tb_SG"},
        {"two queries", "GRS", "SELECT 1; SELECT 2"},
        {"the database password", "GRS", "SELECT * FROM tb_DbLogin"},
        {"the database password counted", "GRS", "SELECT COUNT(*) FROM tb_DbLogin"},
        {"a team password", "GRS", "SELECT tName, sPassword FROM tb_Team"},
        {"every team column", "GRS", "SELECT * FROM tb_Team"},
        {"the lock's row around the view", "GRS", "SELECT vval FROM main.tb_sys WHERE Type = '锁定前期'"},
        {"a pragma as a query", "GRS", "PRAGMA table_info(tb_Team)"},
        {"code loaded by a query", "GRS", "SELECT load_extension('/tmp/nothing')"},
        {"a query that fails", "GRS", "SELECT noSuchColumn FROM tb_Result"},
        {"a query sent as rows (no ￥)", "URS", "SELECT result FROM tb_Result"},
        {"rows of a table terminals may not change", "URS", "SELECT tName FROM tb_Team￥x↓"},
        {"rows of a join", "URS", "SELECT tb_Result.result FROM tb_Result JOIN tb_Ath ON tb_Ath.athID = tb_Result.athID￥x↓"},
        {"rows that write", "URS", "DELETE FROM tb_Result￥"},
        {"more values than fields", "URS", "SELECT result FROM tb_Result WHERE athID = 1￥a↑b↓"},
        {"a row the meet refuses", "URS", "SELECT athID, gID, eventID, roundID, result FROM tb_Result WHERE roundID = 0￥1↑1↑1101↑0↑X4↓"},
        {"a statement on teams", "SQL", "UPDATE tb_Team SET tName = 'x'"},
        {"a statement reading a password", "SQL", "UPDATE tb_Result SET remark = (SELECT sPassword FROM tb_Team)"},
        {"a statement reading the lock", "SQL", "UPDATE tb_Result SET remark = (SELECT vval FROM tb_sys WHERE Type = '锁定前期')"},
        {"DROP", "SQL", "DROP TABLE tb_Result"},
        {"ATTACH", "SQL", "ATTACH DATABASE ':memory:' AS other"},
        {"PRAGMA", "SQL", "PRAGMA foreign_keys = OFF"},
        {"a transaction", "SQL", "BEGIN"},
        {"two statements", "SQL", "UPDATE tb_SG SET state = 'BJ'; DELETE FROM tb_Team"},
        {"a query as a statement", "SQL", "SELECT 1"},
        {"a failing statement", "SQL", "UPDATE tb_Result SET result = 'X4' WHERE athID = 1"},
        {"SQL in a check-in head", "UJL", "1110100 OR 1=1|1￥;1|弃权"},
        {"SQL in a results head", "UCJ", "1110100|1 OR 1=1￥;1|1|10.1|1|1|"},
        {"a head of three fields", "UCJ", "1110100|1|2￥;1|1|10.1|1|1|"},
        {"a results item of five fields", "UCJ", "1110100|1￥;1|1|10.1|1|1|;1|2|10.2|2|2"},
        {"a place that is no number", "UCJ", "1110100|1￥;1|1|10.1|一|1|"},
        {"a check-in item of three fields", "UJL", "1110100|1￥;1|弃权;2|弃权|x"},
        {"the fourth row fails", "UCJ", "1110100￥;1|1|10.1|1|1|;1|2|10.2|2|2|;1|3|10.3|3|3|;2|1|X4|4|4|;2|2|10.5|5|5|"},
    };
    const QStringList before = everything();
    for (const RefusedRequest &c : cases) {
        const std::optional<QString> answer = ask(QString::fromLatin1(c.CD), QString::fromUtf8(c.DAT));
        if (QLatin1String(c.CD) == QLatin1String("GRS"))
            EXPECT_EQ(answer, TerminalCommands::ReadFailed) << c.what;
        else
            EXPECT_EQ(answer, std::nullopt) << c.what;
        EXPECT_FALSE(commands->lastProblem().isEmpty()) << c.what;
        EXPECT_EQ(everything(), before) << c.what;
    }
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_EQ(entry.reloads, 0);
}

TEST_F(TerminalCommandsTest, AQueryWithoutEndFailsAndTheNextIsAnswered)
{
    commands->setWorkLimit({2'000'000, 60'000});
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                                        "SELECT COUNT(*) FROM n")),
              TerminalCommands::ReadFailed);
    EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("more work"))) << qPrintable(commands->lastProblem());
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_Result")), QStringLiteral("9↓"));
    // Statements are held to the same bound.
    EXPECT_EQ(ask(QStringLiteral("SQL"), QStringLiteral("UPDATE tb_SG SET PS = (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                                        "SELECT x + 1 FROM n) SELECT COUNT(*) FROM n)")),
              std::nullopt);
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("PS IS NOT NULL")), 0);
}

// Many terminals at once over the data server: each of 32 sends the results of 20 heats of its
// own round, asking for each heat's rows back in between; every request waits for the one before
// it on the same terminal, all terminals at the same time. Counted, never timed.
TEST(TerminalCommandsOverTheNetwork, ManyTerminalsEachGetTheirOwnAnswersAndRows)
{
    constexpr int terminals = 32;
    constexpr int heats = 20;
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    meet.addGroup(1, QStringLiteral("甲组"));
    const int event = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    meet.addGroupEvent(1, event);
    const int team = meet.addTeam(1, 1, QStringLiteral("一中"));
    meet.exec({QStringLiteral("BEGIN"),
               QStringLiteral("WITH RECURSIVE r(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM r WHERE x < %1) "
                              "INSERT INTO tb_ER (gID, eventID, roundID, gN, gcID, isFZ) SELECT 1, 1101, x, %2, 0, 'N' FROM r")
                   .arg(terminals - 1)
                   .arg(heats),
               QStringLiteral("WITH RECURSIVE h(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM h WHERE x < %1) "
                              "INSERT INTO tb_SG (gID, eventID, roundID, sgID) SELECT 1, 1101, roundID, x FROM tb_ER, h")
                   .arg(heats),
               QStringLiteral("WITH RECURSIVE a(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM a WHERE x < %1) "
                              "INSERT INTO tb_Ath (athID, tID, name, sex) SELECT x, %2, '选手' || x, '男' FROM a")
                   .arg(2 * heats)
                   .arg(team),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos) "
                              "SELECT 1, 1101, roundID, athID, (athID + 1) / 2, 2 - athID % 2, '', 0, 400000 FROM tb_ER, tb_Ath"),
               QStringLiteral("COMMIT")});

    DATServerOptions options;
    options.listenAddress = QHostAddress::LocalHost;
    options.port = 0;
    DATServer server(options);
    server.setPairingCode(kTerminalsCode);
    TempAppFolder app;
    const AppContext ctx = app.context();
    TerminalCommands commands(server, meet.da(), ctx, nullptr);
    QString error;
    ASSERT_TRUE(server.StartudpSever(&error)) << qPrintable(error);

    std::vector<std::unique_ptr<TestTerminal>> crowd;
    for (int t = 0; t < terminals; ++t) {
        crowd.push_back(std::make_unique<TestTerminal>(kTerminalsCode));
        ASSERT_TRUE(crowd.back()->connectTo(QHostAddress::LocalHost, server.serverPort()));
    }
    auto resultOf = [](int t, int heat, int lo) { return QStringLiteral("%1.%2%3").arg(t + 10).arg(heat, 2, 10, QLatin1Char('0')).arg(lo); };
    for (int step = 0; step < 2 * heats; ++step) {
        const int heat = step / 2 + 1;
        const bool results = step % 2 == 0;
        QList<QByteArray> sent;
        for (int t = 0; t < terminals; ++t) {
            const QString request =
                results ? QStringLiteral("%1|%2￥;%2|1|%3|1|1|;%2|2|%4|2|2|")
                              .arg(1110100 + t)
                              .arg(heat)
                              .arg(resultOf(t, heat, 1), resultOf(t, heat, 2))
                        : QStringLiteral("SELECT result, pos FROM tb_Result WHERE roundID = %1 AND sgID = %2 ORDER BY LO").arg(t).arg(heat);
            sent << crowd[t]->send(results ? QStringLiteral("UCJ") : QStringLiteral("GRS"), request);
        }
        for (int t = 0; t < terminals; ++t) {
            const std::optional<TestTerminal::Answer> answer = crowd[t]->nextAnswer(30000);
            ASSERT_TRUE(answer.has_value()) << "terminal " << t << " step " << step;
            EXPECT_TRUE(answer->digestOk);
            EXPECT_EQ(answer->cmd, sent[t]);
            EXPECT_EQ(answer->dat, results ? TerminalCommands::ResultsStored
                                           : resultOf(t, heat, 1) + QStringLiteral("↑1↓") + resultOf(t, heat, 2) + QStringLiteral("↑2↓"))
                << "terminal " << t << " step " << step;
        }
    }
    QStringList expected;
    for (int t = 0; t < terminals; ++t)
        for (int heat = 1; heat <= heats; ++heat)
            for (int lo = 1; lo <= 2; ++lo)
                expected << QStringLiteral("%1|%2|%3|%4|%5").arg(t).arg(heat).arg(lo).arg(resultOf(t, heat, lo)).arg(lo);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID, sgID, LO, result, pos FROM tb_Result ORDER BY roundID, sgID, LO")), expected);
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("state = 'BJ'")), terminals * heats);
}

} // namespace
