// The terminals' commands on a small meet: queries and their formats, check-ins, results with
// the heat states, row replacement, what is refused with the meet left as it was (every other
// table, every password column, every function but the plain ones, every number out of its
// range), requests sent again, queries without end or of huge values, result entry's reload,
// and many paired terminals on 127.0.0.1 at once.
#include "services/terminalcommands.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/sealed.h"
#include "fakes/terminal/testterminal.h"
#include "meetdb/meetdb.h"
#include "platform/settingsstore.h"
#include "services/datserver.h"
#include "support/countingentrylink.h"
#include "support/fixturemeet.h"
#include "support/meetdbtestfiles.h"
#include "support/qstringprinter.h"
#include "support/tempappfolder.h"
#include "support/testchild.h"
#include "support/windowwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/prctl.h>

#include <algorithm>
#include <csignal>

namespace {

const QString kTerminalsCode = QStringLiteral("TERMINALS234");
// The answers as terminals read them, written out here rather than taken from the program.
const QString kReadFailed = QStringLiteral("RsE读取记录错误");
const QString kCheckInStored = QStringLiteral("更新检录成功！");
const QString kResultsStored = QStringLiteral("成绩提交成功！");
const QString kRowsReplaced = QStringLiteral("更新记录集成功！");
const QString kStatementRun = QStringLiteral("SQL语句执行成功！");
const QString kAnswerTooLong = QStringLiteral("RsE读取记录错误：结果超过1MB，请分批读取");
// The steps SQLite takes in TerminalWorkLimit's time on a busy two-core machine, about: a bound
// of work that no machine's load changes, for what must run well inside the limit.
constexpr qint64 kStepsInTheWorkLimit = 1'000'000;
// The terminals' work bounded by its steps alone, for tests of what honest requests are
// answered (the largest answer, many terminals' results at once): a loaded machine may keep the
// terminals' thread from a processor for longer than the limit's time.
constexpr SqliteWorkLimit kStepsAlone{TerminalWorkLimit.steps, 60'000, TerminalWorkLimit.stepsPerLook};
// Steps past the reading of the round's rows by the results of wholeRoundOfTheMostRows() and
// well short of their end: the reading takes about 7,000, the whole about 60,000, or 190,000
// once the watch of finished heats is set up.
constexpr qint64 kStepsInAWholeRoundRead = 40'000;

DATServerOptions terminalsServerOptions()
{
    DATServerOptions options;
    options.listenAddress = QHostAddress::LocalHost;
    options.port = 0;
    return options;
}
// Four rows of chars characters each: with chars 262142 the largest answer a terminal is sent
// (1 MiB in code page 936 with the rows' ends).
QString largestAnswerQuery(int chars)
{
    return QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 4) "
                          "SELECT substr(hex(zeroblob(131071)) || '00', 1, %1) FROM r")
        .arg(chars);
}

// What terminals looping the most expensive requests a terminal may send send, in turn: a query
// and a statement that run until their time is spent, a row replacement whose query does, and a
// check-in and results of as many rows as one request may carry (of rows the meet does not
// have: each is looked for, nothing is stored).
QList<std::pair<QString, QString>> mostExpensiveRequests()
{
    const QString endless = QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT COUNT(*) FROM n");
    QString results = QStringLiteral("1110100|1￥");
    QString checkIns = QStringLiteral("1110100|1￥");
    for (int i = 1; i <= 1000; ++i) {
        results += QStringLiteral(";1|%1|10.90|1|1|").arg(i + 10);
        checkIns += QStringLiteral(";%1|弃权").arg(i + 10);
    }
    return {
        {QStringLiteral("GRS"), endless},
        {QStringLiteral("SQL"), QStringLiteral("UPDATE tb_SG SET PS = (%1)").arg(endless)},
        {QStringLiteral("URS"), QStringLiteral("SELECT remark FROM tb_Result WHERE remark = (SELECT COUNT(*) FROM tb_Result a, tb_Result b, "
                                               "tb_Result c, tb_Result d, tb_Result e, tb_Result f, tb_Result g, tb_Result h)￥")},
        {QStringLiteral("UCJ"), results},
        {QStringLiteral("UJL"), checkIns},
    };
}

// A child of this test binary: terminals that load the data service at MEET_LOAD_PORT (pairing
// code MEET_LOAD_CODE) until they are killed. MEET_LOAD_KIND "answers": 8 terminals looping the
// largest answer, and 64 that ask for it once and read nothing; "requests": 8 terminals looping
// the most expensive requests. A terminal not answered soon (a write over its bounds gets no
// answer) sends its next request.
int loadTheDataService()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const quint16 port = quint16(qEnvironmentVariableIntValue("MEET_LOAD_PORT"));
    const QString code = qEnvironmentVariable("MEET_LOAD_CODE");
    const bool answers = qEnvironmentVariable("MEET_LOAD_KIND") == QLatin1String("answers");
    const QList<std::pair<QString, QString>> requests =
        answers ? QList<std::pair<QString, QString>>{{QStringLiteral("GRS"), largestAnswerQuery(262142)}} : mostExpensiveRequests();
    std::vector<std::unique_ptr<TestTerminal>> unread;
    if (answers) {
        for (int i = 0; i < 64; ++i) {
            auto t = std::make_unique<TestTerminal>(code);
            t->setReceiveWindow(4096);
            if (t->connectTo(QHostAddress::LocalHost, port, 5000, QHostAddress(QStringLiteral("127.0.5.%1").arg(i + 1)))) {
                t->send(QStringLiteral("GRS"), largestAnswerQuery(262142));
                t->stopReading();
            }
            unread.push_back(std::move(t));
        }
    }
    struct Looping {
        std::unique_ptr<TestTerminal> terminal;
        QHostAddress from;
        QElapsedTimer since;
        int next = 0;
    };
    std::vector<Looping> looping;
    // Each begins with another kind of request, so that every kind comes round at once.
    for (int i = 0; i < 8; ++i)
        looping.push_back({std::make_unique<TestTerminal>(code), QHostAddress(QStringLiteral("127.0.4.%1").arg(i + 1)), {}, i});
    for (;;) {
        for (Looping &l : looping) {
            if (!l.terminal->isConnected() && !l.terminal->connectTo(QHostAddress::LocalHost, port, 5000, l.from))
                continue;
            const bool answered = l.terminal->nextAnswer(0).has_value();
            if (!answered && l.since.isValid() && l.since.elapsed() < 300)
                continue;
            const auto &[CD, DAT] = requests[size_t(l.next++ % requests.size())];
            l.terminal->send(CD, DAT);
            l.since.start();
        }
        terminalWait(
            [&looping] {
                for (const Looping &l : looping)
                    if (l.terminal->answersWaiting() > 0)
                        return true;
                return false;
            },
            50);
    }
}
const TestChild kLoadTheDataService("terminals-loading-the-data-service", loadTheDataService);

// What the system holds of what was sent and not yet taken by the peer on the server's side of
// the connections of the terminals given (127.0.0.1 and the server's port to each terminal's
// end), by the terminal's address, as /proc lists the sockets (other programs' among them, and
// those closed earlier that still send). Connected sockets only, unless closed too.
QHash<QString, qint64> systemQueuedFor(quint16 port, const std::vector<const TestTerminal *> &terminals, bool closed = false)
{
    QHash<QString, qint64> queued;
    QFile file(QStringLiteral("/proc/net/tcp"));
    if (!file.open(QIODevice::ReadOnly))
        return queued;
    QHash<quint16, QString> ends;
    for (const TestTerminal *t : terminals)
        ends.insert(t->localPort(), t->localAddress());
    const QList<QByteArray> lines = file.readAll().split('\n');
    // "sl local_address rem_address st tx_queue:rx_queue ...", an address as "0100007F:D903"
    // (the IPv4 address as its bytes in memory read as a number, the port).
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const auto address = [](const QByteArray &field) {
            return QHostAddress(qFromBigEndian(field.left(field.indexOf(':')).toUInt(nullptr, 16)));
        };
        const auto portOf = [](const QByteArray &field) { return quint16(field.mid(field.indexOf(':') + 1).toUInt(nullptr, 16)); };
        if (portOf(fields[1]) != port || address(fields[1]) != QHostAddress(QHostAddress::LocalHost)
            || ends.value(portOf(fields[2])) != address(fields[2]).toString() || (!closed && fields[3] != "01"))
            continue;
        queued[address(fields[2]).toString()] += fields[4].left(fields[4].indexOf(':')).toLongLong(nullptr, 16);
    }
    return queued;
}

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
    void boundByStepsAlone() { commands->setWorkLimit(kStepsAlone); }

    // The server listening on 127.0.0.1, and a terminal paired with it.
    void listen()
    {
        server.setPairingCode(kTerminalsCode);
        QString error;
        ASSERT_TRUE(server.StartudpSever(&error)) << qPrintable(error);
    }
    std::unique_ptr<TestTerminal> terminal(DATServer &to)
    {
        auto t = std::make_unique<TestTerminal>(kTerminalsCode);
        EXPECT_TRUE(t->connectTo(QHostAddress::LocalHost, to.serverPort()));
        return t;
    }
    // Sends bytes that the server is to drop, waits until it has, and then sends a good query:
    // the first answer to come back is the query's, so the bytes got none.
    void expectNoAnswerTo(DATServer &on, TestTerminal &t, const QByteArray &bytes)
    {
        if (!bytes.isEmpty()) {
            QSignalSpy refused(&on, &DATServer::FrameRefused);
            t.sendRaw(bytes);
            ASSERT_TRUE(terminalWait([&refused] { return !refused.isEmpty(); }, 5000));
        }
        const QByteArray cmd = t.send(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_SG"));
        const std::optional<TestTerminal::Answer> answer = t.nextAnswer();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->cmd, cmd);
        EXPECT_EQ(answer->dat, QStringLiteral("5↓"));
    }

    // What a terminal was answered to the request cmd (the inner none: no answer), once the
    // commands have dealt with requests of them (their answered signal in done): a request sent
    // next on the same connection is answered after it, so no answer is known without waiting
    // for a time-out. None when the terminal's next request gets no answer either.
    std::optional<std::optional<QString>> answerOrNone(TestTerminal &t, const QByteArray &cmd, QSignalSpy &done, int requests)
    {
        if (!terminalWait([&] { return done.size() >= requests && server.unsentBytes() == 0; }, 30000))
            return std::nullopt;
        const QByteArray next = t.send(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_SG"));
        std::optional<QString> own;
        for (;;) {
            const std::optional<TestTerminal::Answer> answer = t.nextAnswer();
            if (!answer || (answer->cmd != cmd && answer->cmd != next))
                return std::nullopt;
            if (answer->cmd == next)
                return own;
            own = answer->dat;
        }
    }

    // Every heat changed since its check-in and with a state of its own, and result entry showing
    // the heat sgID of round 0 for review: what the meet then holds, which a request that stores
    // nothing leaves as it is.
    QStringList showForReview(int sgID)
    {
        meet.exec({QStringLiteral("UPDATE tb_SG SET XG = 1, isJL = 'N', state = 'WH'")});
        entry.shownGerID = QString::number(kHeatsRound);
        entry.shownSgID = sgID;
        entry.list = QStringLiteral("未编");
        return everything();
    }

    // Round 2 of the 100 m with as many rows as one request may carry, 50 heats of 20 without a
    // result: the results of the whole round, each row's result its athID and its places its lane.
    QString wholeRoundOfTheMostRows()
    {
        constexpr int kRows = TerminalMaxRows;
        constexpr int kPerHeat = 20;
        meet.addRound(1, 1101, 2, kRows / kPerHeat);
        const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) ");
        meet.exec({numbers.arg(kRows / kPerHeat) + QStringLiteral("INSERT INTO tb_SG (gID, eventID, roundID, sgID) SELECT 1, 1101, 2, i + 1 FROM n"),
                   numbers.arg(kRows) + QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) SELECT 1000 + i, 1001, 'a' || i, '男' FROM n"),
                   numbers.arg(kRows)
                       + QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos) "
                                        "SELECT 1, 1101, 2, 1000 + i, i / %1 + 1, i % %1 + 1, '', 0, 400000 FROM n")
                             .arg(kPerHeat)});
        QString round = QStringLiteral("1110102￥");
        for (int i = 0; i < kRows; ++i)
            round += QStringLiteral(";%1|%2|%3|%2|%2|").arg(i / kPerHeat + 1).arg(i % kPerHeat + 1).arg(1000 + i);
        return round;
    }

    // Every table of the meet, as SQLite lists it.
    QStringList tables() { return meet.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name")); }
    // Every row of every table.
    QStringList wholeMeet()
    {
        QStringList all;
        for (const QString &table : tables())
            all += table + QStringLiteral(": ") + meet.rows(QStringLiteral("SELECT * FROM \"%1\"").arg(table)).join(QLatin1Char('/'));
        return all;
    }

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
    DATServer server{terminalsServerOptions()};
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
    EXPECT_EQ(ask(QStringLiteral("UJL"), QStringLiteral("1110100|1￥;1|;2|弃权")), kCheckInStored);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, remark FROM tb_Result WHERE roundID = 0 AND athID IN (1, 2, 4) ORDER BY athID")),
              (QStringList{QStringLiteral("1|原备注"), QStringLiteral("2|弃权"), QStringLiteral("4|<null>")}))
        << "an empty remark keeps the one stored";
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, isJL, XG FROM tb_SG WHERE roundID = 0 ORDER BY sgID")),
              (QStringList{QStringLiteral("1|Y|0"), QStringLiteral("2|N|1"), QStringLiteral("3|N|1"), QStringLiteral("100|N|1")}));
}

TEST_F(TerminalCommandsTest, ResultsAreStoredByHeatAndLaneAndSetTheHeatStates)
{
    // A whole round with heat 100: heats 1 to 3 awaiting, heat 100 for review.
    EXPECT_EQ(ask(QStringLiteral("UCJ"), QStringLiteral("1110100￥;1|1|10.90|1|1|;1|2|11.00|2|2||新附加;3|1|11.50|5|5|DQ;100|1|12.00|6|6|")),
              kResultsStored);
    EXPECT_EQ(results(0), (QStringList{QStringLiteral("1|1|10.90|1|1||原附加"), QStringLiteral("1|2|11.00|2|2||新附加"),
                                       QStringLiteral("1|3||0|400000|<null>|<null>"), QStringLiteral("2|1||0|400000|<null>|<null>"),
                                       QStringLiteral("2|2||0|400000|<null>|<null>"), QStringLiteral("3|1|11.50|5|5|DQ|<null>"),
                                       QStringLiteral("100|1|12.00|6|6||<null>")}))
        << "six fields keep Aff, seven replace it; an empty remark is stored";
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, state FROM tb_SG WHERE roundID = 0 ORDER BY sgID")),
              (QStringList{QStringLiteral("1|CJ"), QStringLiteral("2|CJ"), QStringLiteral("3|CJ"), QStringLiteral("100|BJ")}));
    EXPECT_EQ(sounds, QStringList{QStringLiteral("info.wav")});

    // A one-heat round without heat 100: heat 1 for review.
    EXPECT_EQ(ask(QStringLiteral("UCJ"), QStringLiteral("1110106￥;1|2|10.80|1|1|")), kResultsStored);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT state FROM tb_SG WHERE roundID = 6")).toString(), QStringLiteral("BJ"));

    // A heat named: its rows and its state.
    EXPECT_EQ(ask(QStringLiteral("UCJ"), QStringLiteral("1110100|2￥;2|1|11.10|1|1|")), kResultsStored);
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
    EXPECT_EQ(ask(QStringLiteral("UCJ"), QStringLiteral("1110100|2￥;2|1|11.10|1|1|")), kResultsStored)
        << "no result entry open";
}

// A round sent in parts, its results standing in its heats (no row at heat 100): results of the
// whole round change the state of the heats their rows are in, never of a heat the operator has
// finished meanwhile nor of the others; result entry reloads the heat it shows when it is one of
// them, whichever.
TEST_F(TerminalCommandsTest, AWholeRoundsResultsChangeTheStateOfTheirOwnHeatsAlone)
{
    meet.addHeat(1, 1101, 0, 4);
    meet.exec({QStringLiteral("DELETE FROM tb_Result WHERE roundID = 0 AND sgID = 100"),
               QStringLiteral("UPDATE tb_SG SET state = CASE sgID WHEN 1 THEN 'CJ' ELSE '' END WHERE roundID = 0")});
    entry.shownGerID = QString::number(kHeatsRound);
    entry.shownSgID = 3;
    entry.list = QStringLiteral("未编");
    EXPECT_EQ(ask(QStringLiteral("UCJ"), QStringLiteral("1110100￥;3|1|11.50|2|2|;2|1|11.10|1|1|")), kResultsStored);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, state FROM tb_SG WHERE roundID = 0 ORDER BY sgID")),
              (QStringList{QStringLiteral("1|CJ"), QStringLiteral("2|BJ"), QStringLiteral("3|BJ"), QStringLiteral("4|"), QStringLiteral("100|")}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, result FROM tb_Result WHERE roundID = 0 AND result <> '' ORDER BY athID")),
              (QStringList{QStringLiteral("4|11.10"), QStringLiteral("6|11.50")}));
    EXPECT_EQ(entry.reloads, 1);
}

TEST_F(TerminalCommandsTest, ReplacingRowsPutsTheRowsSentInPlaceOfThoseQueried)
{
    meet.addAthlete(8, 1001, QStringLiteral("选手8"));
    // Heat 2's two rows give way to three rows (three "↓"); the text after the last is no row.
    EXPECT_EQ(ask(QStringLiteral("URS"), QStringLiteral("SELECT gID, eventID, roundID, athID, sgID, LO FROM tb_Result WHERE roundID = 0 "
                                                        "AND sgID = 2￥1↑1101↑0↑4↑2↑3↓1↑1101↑0↑5↑2↑4↓1↑1101↑0↑8↑2↑5↓rest")),
              kRowsReplaced);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, sgID, LO FROM tb_Result WHERE roundID = 0 AND sgID = 2 ORDER BY LO")),
              (QStringList{QStringLiteral("4|2|3"), QStringLiteral("5|2|4"), QStringLiteral("8|2|5")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("roundID = 0")), 8);
    // A row may fill fewer fields than the query has: the others take their defaults.
    EXPECT_EQ(ask(QStringLiteral("URS"), QStringLiteral("SELECT athID, gID, eventID, roundID, sgID, LO, result FROM tb_Result "
                                                        "WHERE roundID = 6 AND athID = 2￥2↑1↑1101↑6↑1↑2↓")),
              kRowsReplaced);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, LO, result, mpos FROM tb_Result WHERE roundID = 6 ORDER BY athID")),
              (QStringList{QStringLiteral("1|1||400000"), QStringLiteral("2|2|<null>|400000")}));
    EXPECT_EQ(ask(QStringLiteral("SQL"), QStringLiteral("UPDATE tb_SG SET state = 'BJ' WHERE roundID = 6")), kStatementRun);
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
            EXPECT_EQ(answer, kReadFailed) << c.what;
        else
            EXPECT_EQ(answer, std::nullopt) << c.what;
        EXPECT_FALSE(commands->lastProblem().isEmpty()) << c.what;
        EXPECT_EQ(everything(), before) << c.what;
    }
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_EQ(entry.reloads, 0);
}

TEST_F(TerminalCommandsTest, NoWriteLandsInsideAChangeTheProgramHasUnderWay)
{
    // The program's own change is open (a box of it runs the event loop) when terminals write:
    // each is refused, and the program's change neither carries them nor is spoiled by them.
    const QStringList resultsBefore = results(0);
    const QStringList statesBefore = states();
    const struct {
        const char *CD;
        const char *DAT;
    } writes[] = {
        {"UCJ", "1110100|1￥;1|1|10.1|1|1|"},
        {"UJL", "1110100|1￥;1|弃权"},
        {"URS", "SELECT athID, gID, eventID, roundID, result FROM tb_Result WHERE roundID = 6￥1↑1↑1101↑6↑X4↓"},
        {"SQL", "UPDATE tb_Result SET result = 'X4' WHERE roundID = 0"},
        {"SQL", "UPDATE tb_Result SET result = '9.9' WHERE roundID = 0"},
    };
    {
        SqlBatch programs(meet.da());
        ASSERT_TRUE(meet.da().ExecSql(QStringLiteral("UPDATE tb_GC SET gCell = '晚上' WHERE gcID = 1")));
        for (const auto &w : writes) {
            EXPECT_EQ(ask(QString::fromLatin1(w.CD), QString::fromUtf8(w.DAT)), std::nullopt) << w.CD;
            EXPECT_TRUE(commands->lastProblem().contains(QLatin1String("send again"))) << w.CD;
        }
        // Reads are answered meanwhile.
        EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_SG")), QStringLiteral("5↓"));
        EXPECT_TRUE(programs.finish()) << qPrintable(programs.error().text());
    }
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gCell FROM tb_GC WHERE gcID = 1")), QStringList{QStringLiteral("晚上")});
    EXPECT_EQ(results(0), resultsBefore);
    EXPECT_EQ(states(), statesBefore);
    EXPECT_TRUE(sounds.isEmpty());

    // Sent again once the change is stored, a write is taken.
    EXPECT_EQ(ask(QStringLiteral("UCJ"), QStringLiteral("1110100|1￥;1|1|10.1|1|1|")), kResultsStored);
    EXPECT_NE(results(0), resultsBefore);
}

TEST_F(TerminalCommandsTest, AQueryWithoutEndFailsAndTheNextIsAnswered)
{
    commands->setWorkLimit({2'000'000, 60'000});
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                                        "SELECT COUNT(*) FROM n")),
              kReadFailed);
    EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("more work"))) << qPrintable(commands->lastProblem());
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_Result")), QStringLiteral("9↓"));
    // Statements are held to the same bound.
    EXPECT_EQ(ask(QStringLiteral("SQL"), QStringLiteral("UPDATE tb_SG SET PS = (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                                        "SELECT x + 1 FROM n) SELECT COUNT(*) FROM n)")),
              std::nullopt);
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("PS IS NOT NULL")), 0);
}

// A referee's correction stands against every way of sending a captured request again: on its
// connection, on a new one, with its command changed, and to the service started anew.
TEST_F(TerminalCommandsTest, ACapturedRequestSentAgainChangesNothing)
{
    listen();
    auto t = terminal(server);
    const QString first = QStringLiteral("1110100|1￥;1|1|10.90|1|1|");
    const QByteArray captured = t->payload(QStringLiteral("UCJ"), first, 3);
    t->sendRaw(TestTerminal::frame(captured));
    std::optional<TestTerminal::Answer> answer = t->nextAnswer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, kResultsStored);
    // A query whose text is a change: refused as a query, and its frame captured too.
    const QByteArray query =
        t->payload(QStringLiteral("GRS"), QStringLiteral("UPDATE tb_Result SET result = '10.90' WHERE athID = 1"), 5);
    t->sendRaw(TestTerminal::frame(query));
    answer = t->nextAnswer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, kReadFailed);
    // The referee's correction.
    answer = t->request(QStringLiteral("UCJ"), QStringLiteral("1110100|1￥;1|1|10.95|1|1|修正"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, kResultsStored);
    const QStringList corrected = wholeMeet();
    const QString stored = QStringLiteral("SELECT result || '|' || remark FROM tb_Result WHERE roundID = 0 AND athID = 1");
    ASSERT_EQ(meet.value(stored).toString(), QStringLiteral("10.95|修正"));

    expectNoAnswerTo(server, *t, TestTerminal::frame(captured));
    expectNoAnswerTo(server, *t, TestTerminal::frame("SQL" + query.mid(3)));
    expectNoAnswerTo(server, *terminal(server), TestTerminal::frame(captured));
    DATServer restarted(terminalsServerOptions());
    restarted.setPairingCode(kTerminalsCode);
    TerminalCommands again(restarted, meet.da(), ctx, &links);
    ASSERT_TRUE(restarted.StartudpSever());
    auto afterRestart = terminal(restarted);
    expectNoAnswerTo(restarted, *afterRestart, TestTerminal::frame(captured));
    expectNoAnswerTo(restarted, *afterRestart, TestTerminal::frame("SQL" + query.mid(3)));
    EXPECT_EQ(wholeMeet(), corrected);
    // A fresh request is taken.
    answer = afterRestart->request(QStringLiteral("UCJ"), QStringLiteral("1110100|1￥;1|1|10.96|1|1|再次修正"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, kResultsStored);
    EXPECT_EQ(meet.value(stored).toString(), QStringLiteral("10.96|再次修正"));
}

// For every table but the results and the heats, as the schema lists them, a terminal's change
// and row replacement are refused for that reason, and nothing of the meet changes.
TEST_F(TerminalCommandsTest, EveryOtherTableIsRefusedToTerminalsAndStaysAsItWas)
{
    // A row in every table that takes one made of its defaults, so that a change would show.
    for (const QString &table : tables()) {
        QSqlQuery q(meet.db());
        if (meet.count(table) == 0 && !q.exec(QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(table)))
            continue;
    }
    const QStringList before = wholeMeet();
    int refused = 0;
    // The results and the heats, and nothing else, are the terminals' to change.
    const QStringList theirs{QStringLiteral("tb_Result"), QStringLiteral("tb_SG")};
    for (const QString &table : tables()) {
        if (theirs.contains(table, Qt::CaseInsensitive))
            continue;
        SCOPED_TRACE(qPrintable(table));
        const QString column = meet.value(QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(table)).toString();
        const QString readRefusal = table == QLatin1String("tb_DbLogin") ? QStringLiteral("reads the database password")
                                    : table == QLatin1String("tb_sys") ? QStringLiteral("the lock's row")
                                                                       : QStringLiteral("reads a table it may not change");
        struct Change {
            const char *CD;
            QString DAT;
            QString why;
        };
        const QList<Change> changes{
            {"SQL", QStringLiteral("DELETE FROM %1").arg(table), QStringLiteral("writes a table it may not change")},
            {"SQL", QStringLiteral("UPDATE %1 SET \"%2\" = NULL").arg(table, column), QStringLiteral("writes a table it may not change")},
            {"SQL", QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table), QStringLiteral("writes a table it may not change")},
            {"URS", QStringLiteral("SELECT \"%1\" FROM %2￥").arg(column, table), readRefusal},
        };
        for (const Change &change : changes) {
            EXPECT_EQ(ask(QString::fromLatin1(change.CD), change.DAT), std::nullopt) << qPrintable(change.DAT);
            EXPECT_TRUE(commands->lastProblem().contains(change.why)) << qPrintable(change.DAT + QStringLiteral(": ") + commands->lastProblem());
        }
        ++refused;
    }
    EXPECT_GE(refused, 30) << "the schema's tables were not all found";
    EXPECT_EQ(wholeMeet(), before);
}

// Every column that holds a password or key, each on its own: the teams' four, and columns a
// later schema adds; in a query, in a statement's reading and in the query of a replacement.
TEST_F(TerminalCommandsTest, NoPasswordOrKeyColumnIsReadByAnyCommand)
{
    meet.exec({QStringLiteral("UPDATE tb_Team SET bcPWS = '246810', sUser = 'yz01'"),
               QStringLiteral("ALTER TABLE tb_Ath ADD COLUMN wxLoginKey TEXT"),
               QStringLiteral("ALTER TABLE tb_GC ADD COLUMN appToken TEXT"),
               QStringLiteral("UPDATE tb_Ath SET wxLoginKey = 'k-' || athID"),
               QStringLiteral("UPDATE tb_GC SET appToken = 't-' || gcID")});
    const QList<std::pair<QString, QString>> secrets{
        {QStringLiteral("tb_Team"), QStringLiteral("sPassword")}, {QStringLiteral("tb_Team"), QStringLiteral("oPassword")},
        {QStringLiteral("tb_Team"), QStringLiteral("bcPWS")},     {QStringLiteral("tb_Team"), QStringLiteral("WebSign")},
        {QStringLiteral("tb_Ath"), QStringLiteral("wxLoginKey")}, {QStringLiteral("tb_GC"), QStringLiteral("appToken")},
    };
    const QStringList before = wholeMeet();
    for (const auto &[table, column] : secrets) {
        SCOPED_TRACE(qPrintable(table + QLatin1Char('.') + column));
        const QStringList refusedQueries{
            QStringLiteral("SELECT %1 FROM %2").arg(column, table),
            QStringLiteral("SELECT COUNT(*) FROM %2 WHERE %1 LIKE '1%'").arg(column, table),
        };
        for (const QString &query : refusedQueries) {
            EXPECT_EQ(ask(QStringLiteral("GRS"), query), kReadFailed) << qPrintable(query);
            EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("reads a password or key (%1.%2)").arg(table, column)))
                << qPrintable(commands->lastProblem());
        }
        const QList<std::pair<QString, QString>> refusedChanges{
            {QStringLiteral("SQL"), QStringLiteral("UPDATE tb_Result SET remark = (SELECT %1 FROM %2 LIMIT 1)").arg(column, table)},
            {QStringLiteral("URS"), QStringLiteral("SELECT remark FROM tb_Result WHERE remark IN (SELECT %1 FROM %2)￥").arg(column, table)},
        };
        for (const auto &[CD, DAT] : refusedChanges) {
            EXPECT_EQ(ask(CD, DAT), std::nullopt) << qPrintable(DAT);
            EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("reads a password or key (%1.%2)").arg(table, column)))
                << qPrintable(commands->lastProblem());
        }
    }
    EXPECT_EQ(wholeMeet(), before);
    // The team's other columns are read as ever.
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT tName, sUser FROM tb_Team")), QStringLiteral("一中↑yz01↓"));
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT tID, tName, sUser, bcPWS FROM tb_Team")), kReadFailed);

    // The rule on names: what it takes for a password or key, and what not.
    for (const char *secret : {"sPassword", "OPASSWORD", "bcPWS", "WebSign", "websign", "loginPwd", "passwd", "apiKey", "sessionToken", "salt",
                               "pwdDigest", "secretText"})
        EXPECT_TRUE(isTerminalSecretColumn(QString::fromLatin1(secret))) << secret;
    for (const char *plain : {"tName", "sUser", "WebSigned", "ostMD5", "athID", "result", "remark", "vval"})
        EXPECT_FALSE(isTerminalSecretColumn(QString::fromLatin1(plain))) << plain;
}

// An index that holds a password opened by a query gives away the passwords' order (the rows come
// in it) though no column of them is read: it is refused, as a query and inside a statement, and
// the other columns are read as ever.
TEST_F(TerminalCommandsTest, NoCommandOpensAnIndexOnAPasswordOrKey)
{
    const int second = meet.addTeam(1, 2, QStringLiteral("二中"));
    meet.exec({QStringLiteral("UPDATE tb_Team SET sPassword = '000001' WHERE tID = %1").arg(second),
               QStringLiteral("CREATE INDEX ix_tb_Team_sPassword ON tb_Team (sPassword)")});
    const QString byPassword = QStringLiteral("SELECT tName FROM tb_Team INDEXED BY ix_tb_Team_sPassword");
    ASSERT_EQ(meet.rows(byPassword), (QStringList{QStringLiteral("二中"), QStringLiteral("一中")}))
        << "run bare, the rows come in the passwords' order";
    const QString refusal = QStringLiteral("reads a password or key (tb_Team.sPassword)");
    const QStringList before = wholeMeet();
    EXPECT_EQ(ask(QStringLiteral("GRS"), byPassword), kReadFailed);
    EXPECT_TRUE(commands->lastProblem().contains(refusal)) << qPrintable(commands->lastProblem());
    const QString change = QStringLiteral("UPDATE tb_Result SET remark = (%1 LIMIT 1)").arg(byPassword);
    EXPECT_EQ(ask(QStringLiteral("SQL"), change), std::nullopt);
    EXPECT_TRUE(commands->lastProblem().contains(refusal)) << qPrintable(commands->lastProblem());
    EXPECT_EQ(wholeMeet(), before);
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT tName FROM tb_Team ORDER BY tID")), QStringLiteral("一中↓二中↓"));
}

// A copy of whole rows from a table with a password or key into one terminals may change (SQLite
// copies them so when the tables match, without reading any column by name) is refused; from a
// table without one it is not.
TEST(TerminalStatementsTest, AWholeRowCopyOfATableWithAPasswordOrKeyIsRefused)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closing(db, sqlite3_close);
    for (const char *sql : {"CREATE TABLE tb_Result (athID INTEGER PRIMARY KEY, result TEXT, remark TEXT)",
                            "CREATE TABLE tb_Logins (id INTEGER PRIMARY KEY, name TEXT, apiKey TEXT)",
                            "CREATE TABLE tb_Notes (id INTEGER PRIMARY KEY, name TEXT, note TEXT)",
                            "INSERT INTO tb_Logins VALUES (1, 'yz01', 'k-765432')"})
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    QString why;
    EXPECT_FALSE(checkTerminalStatement(db, QStringLiteral("INSERT INTO tb_Result SELECT * FROM tb_Logins"), TerminalStatementKind::Change, &why));
    EXPECT_EQ(why, QStringLiteral("reads a password or key (tb_Logins.apiKey)"));
    EXPECT_TRUE(checkTerminalStatement(db, QStringLiteral("INSERT INTO tb_Result SELECT * FROM tb_Notes"), TerminalStatementKind::Change, &why))
        << qPrintable(why);
}

// Each number a terminal sends is taken up to the ends of its range and refused one past them
// (an athlete number out of range names no athlete).
TEST(TerminalRequestsTest, EachNumberIsTakenToTheEndsOfItsRangeAndRefusedPastThem)
{
    struct Field {
        const char *what;
        const char *request; // %1 is the number
        qint64 low;
        qint64 high;
    };
    const qint64 maxGerID = qint64(2147483647) * 1000000;
    const Field checkIns[] = {
        {"check-in round", "%1|1￥;1|弃权", 0, maxGerID},
        {"check-in heat", "1110100|%1￥;1|弃权", 0, 255},
    };
    const Field results[] = {
        {"results round of a heat", "%1|1￥;1|1|10.1|1|1|", 0, maxGerID},
        {"results round", "%1￥;1|1|10.1|1|1|", 0, maxGerID},
        {"results heat", "1110100|%1￥;1|1|10.1|1|1|", 0, 255},
        {"row heat", "1110100￥;%1|1|10.1|1|1|", 0, 255},
        {"row lane", "1110100￥;1|%1|10.1|1|1|", -32768, 32767},
        {"row place", "1110100￥;1|1|10.1|%1|1|", -2147483647, 2147483647},
        {"row place mark", "1110100￥;1|1|10.1|1|%1|", -2147483647, 2147483647},
    };
    auto at = [](const Field &f, qint64 n) { return QString::fromUtf8(f.request).arg(n); };
    for (const Field &f : checkIns) {
        EXPECT_TRUE(readTerminalCheckIn(at(f, f.low)).has_value()) << f.what;
        EXPECT_TRUE(readTerminalCheckIn(at(f, f.high)).has_value()) << f.what;
        EXPECT_FALSE(readTerminalCheckIn(at(f, f.low - 1)).has_value()) << f.what;
        EXPECT_FALSE(readTerminalCheckIn(at(f, f.high + 1)).has_value()) << f.what;
    }
    for (const Field &f : results) {
        EXPECT_TRUE(readTerminalResults(at(f, f.low)).has_value()) << f.what;
        EXPECT_TRUE(readTerminalResults(at(f, f.high)).has_value()) << f.what;
        EXPECT_FALSE(readTerminalResults(at(f, f.low - 1)).has_value()) << f.what;
        EXPECT_FALSE(readTerminalResults(at(f, f.high + 1)).has_value()) << f.what;
    }
    const qint64 maxAthID = 999999999999;
    for (const qint64 athID : {-maxAthID, maxAthID}) {
        const auto read = readTerminalCheckIn(QStringLiteral("1110100|1￥;%1|弃权").arg(athID));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->items.value(0).first, athID);
    }
    for (const qint64 athID : {-maxAthID - 1, maxAthID + 1}) {
        const auto read = readTerminalCheckIn(QStringLiteral("1110100|1￥;%1|弃权").arg(athID));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->items.value(0).first, std::nullopt) << athID;
    }
}

// A command is over its time however late that is seen: one that ends after its time without
// its clock being looked at on the way is answered as one stopped midway (a query fails, a change
// gets no answer and stores nothing), on a quiet machine or a busy one alike.
TEST_F(TerminalCommandsTest, ACommandPastItsTimeIsOverItHoweverLateThatIsSeen)
{
    // No time at all, and the clock looked at far later than these statements' steps.
    commands->setWorkLimit({4'000'000'000, 0, 100'000'000});
    const QString counted =
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200000) SELECT COUNT(*) FROM n");
    EXPECT_EQ(ask(QStringLiteral("GRS"), counted), kReadFailed);
    EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("more work"))) << qPrintable(commands->lastProblem());
    EXPECT_EQ(ask(QStringLiteral("SQL"), QStringLiteral("UPDATE tb_SG SET PS = (%1)").arg(counted)), std::nullopt);
    EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("more work"))) << qPrintable(commands->lastProblem());
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("PS IS NOT NULL")), 0);
    // With its time, the same is answered.
    commands->setWorkLimit({4'000'000'000, 60'000, 100});
    EXPECT_EQ(ask(QStringLiteral("GRS"), counted), QStringLiteral("200000↓"));
}

// Only the plain functions: every other function the SQLite at hand offers is refused by name,
// in a query and in a statement, before anything runs.
TEST_F(TerminalCommandsTest, EveryFunctionButThePlainOnesIsRefusedByName)
{
    const QStringList offered = meet.rows(QStringLiteral("SELECT name || '|' || MAX(narg) FROM pragma_function_list GROUP BY name ORDER BY name"));
    QStringList refusedNames;
    const QStringList before = wholeMeet();
    for (const QString &row : offered) {
        const QString name = row.section(QLatin1Char('|'), 0, 0);
        // As many arguments as it takes; one for a function that takes any number.
        const int narg = row.section(QLatin1Char('|'), 1, 1).toInt();
        const int args = narg < 0 ? 1 : narg;
        const bool operatorForm = !name.at(0).isLetter();
        QStringList nulls;
        for (int i = 0; i < args; ++i)
            nulls << QStringLiteral("NULL");
        const QString call = operatorForm ? QStringLiteral("NULL %1 NULL").arg(name) : QStringLiteral("%1(%2)").arg(name, nulls.join(QLatin1Char(',')));
        const bool allowed = terminalFunctions().contains(name, Qt::CaseInsensitive);
        const QString why = QStringLiteral("calls a function terminals may not call (%1)").arg(name);
        SCOPED_TRACE(qPrintable(call));
        ask(QStringLiteral("GRS"), QStringLiteral("SELECT %1").arg(call));
        if (allowed) {
            EXPECT_FALSE(commands->lastProblem().contains(QStringLiteral("may not call"))) << qPrintable(commands->lastProblem());
            continue;
        }
        refusedNames << name.toLower();
        EXPECT_TRUE(commands->lastProblem().contains(why, Qt::CaseInsensitive)) << qPrintable(commands->lastProblem());
        EXPECT_EQ(ask(QStringLiteral("SQL"), QStringLiteral("UPDATE tb_Result SET remark = %1").arg(call)), std::nullopt);
        EXPECT_TRUE(commands->lastProblem().contains(why, Qt::CaseInsensitive)) << qPrintable(commands->lastProblem());
    }
    EXPECT_EQ(wholeMeet(), before);
    EXPECT_TRUE(refusedNames.contains(QStringLiteral("load_extension")));
    // One of each kind that is not for terminals, where the meet's SQLite offers it: the
    // program's inside, loaded code and the connection's state, full-text search (its tokenizer
    // function above all), spatial indexes, JSON, mathematics, window functions, printf.
    for (const char *name : {"sqlite_version", "sqlite_compileoption_get", "sqlite_log", "changes", "last_insert_rowid",
                             "fts3_tokenizer", "bm25", "rtreenode", "json_extract", "sqrt", "rank", "printf"}) {
        if (!offered.filter(QRegularExpression(QStringLiteral("^%1\\|").arg(QLatin1String(name)))).isEmpty())
            EXPECT_TRUE(refusedNames.contains(QLatin1String(name))) << name;
    }
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT fts3_tokenizer('simple')")), kReadFailed);
    // The plain ones work.
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT upper('a'), COUNT(*), date('2026-05-01', '+1 day'), Mid('运动会', 2), "
                                                        "Format(2.5, '0.00') FROM tb_SG")),
              QStringLiteral("A↑5↑2026-05-02↑动会↑2.50↓"));
}

// One statement that would make a huge value or run without end is refused at once or stopped
// within its time, and the other terminal's query behind it is answered within a second.
TEST_F(TerminalCommandsTest, AHugeOrEndlessStatementIsStoppedAndTheNextTerminalAnswered)
{
    listen();
    auto greedy = terminal(server);
    auto other = terminal(server);
    const QString endless = QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT COUNT(*) FROM n");
    // Each row copies a value near the longest a statement may make: the statement's clock must be
    // looked at every few rows.
    const QString copying = QStringLiteral("WITH RECURSIVE r(n, v) AS (SELECT 1, hex(zeroblob(131000)) UNION ALL "
                                           "SELECT n + 1, v || '' FROM r) SELECT COUNT(*) FROM r");
    struct Heavy {
        const char *CD;
        QString DAT;
        std::optional<QString> answer;
    };
    const QList<Heavy> heavy{
        {"GRS", QStringLiteral("SELECT randomblob(900000000)"), kReadFailed},
        {"GRS", QStringLiteral("SELECT zeroblob(999999999)"), kReadFailed},
        {"GRS", QStringLiteral("SELECT printf('%.*c', 900000000, 'x')"), kReadFailed},
        {"GRS", QStringLiteral("SELECT format('%.*c', 900000000, 'x')"), kReadFailed},
        {"SQL", QStringLiteral("UPDATE tb_Result SET remark = format('%.*c', 900000000, 'x')"), std::nullopt},
        {"GRS", QStringLiteral("SELECT length(group_concat(randomblob(1000000))) FROM tb_Result"), kReadFailed},
        {"GRS", endless, kReadFailed},
        {"GRS", copying, kReadFailed},
        {"SQL", QStringLiteral("UPDATE tb_Result SET remark = randomblob(900000000)"), std::nullopt},
        {"SQL", QStringLiteral("UPDATE tb_SG SET PS = (%1)").arg(endless), std::nullopt},
        {"URS", QStringLiteral("SELECT remark FROM tb_Result WHERE remark = hex(zeroblob(900000000))￥"), std::nullopt},
    };
    const QStringList before = wholeMeet();
    for (const Heavy &h : heavy) {
        SCOPED_TRACE(qPrintable(h.DAT));
        MachineWatch machine;
        QElapsedTimer clock;
        clock.start();
        const QByteArray greedyCmd = greedy->send(QString::fromLatin1(h.CD), h.DAT);
        const QByteArray otherCmd = other->send(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_Result"));
        const std::optional<TestTerminal::Answer> answered = other->nextAnswer(1000);
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(answered->cmd, otherCmd);
        EXPECT_EQ(answered->dat, QStringLiteral("9↓"));
        if (h.answer) {
            const std::optional<TestTerminal::Answer> refused = greedy->nextAnswer(1000);
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->cmd, greedyCmd);
            EXPECT_EQ(refused->dat, *h.answer);
        }
        EXPECT_LT(clock.elapsed(), 1000 + machine.lateMs());
        if (!h.answer)
            expectNoAnswerTo(server, *greedy, QByteArray());
    }
    EXPECT_EQ(wholeMeet(), before);
    // Why, as the log tells it.
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT randomblob(900000000)")), kReadFailed);
    EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("too big"))) << qPrintable(commands->lastProblem());
    EXPECT_EQ(ask(QStringLiteral("GRS"), endless), kReadFailed);
    EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("more work"))) << qPrintable(commands->lastProblem());
    EXPECT_EQ(ask(QStringLiteral("GRS"), copying), kReadFailed);
    EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("more work"))) << qPrintable(commands->lastProblem());
}

// A check-in or results that name a heat, a lane or an athlete the meet does not have (a start
// list older than the operator's last change, a round that is gone) store nothing, leave the
// heat's state, reload nothing and are answered with a failure that names what is missing, as
// the terminal receives it.
TEST_F(TerminalCommandsTest, ACheckInOrResultsNamingWhatIsNotThereStoreNothingAndSaySo)
{
    struct Missing {
        const char *what;
        const char *CD;
        const char *DAT;
        const char *named;
    };
    const Missing cases[] = {
        {"a lane not in the round", "UCJ", "1110100￥;1|1|10.90|1|1|;1|9|9.99|1|1|", "第1组第9道次"},
        {"a row of another heat than the one named", "UCJ", "1110100|2￥;2|1|11.10|1|1|;1|1|99.99|9|9|", "第1组第1道次"},
        {"a lane the operator moved", "UCJ", "1110106|1￥;1|1|10.1|1|1|;1|3|10.3|2|2|", "第1组第3道次"},
        {"a heat not in the round", "UCJ", "1110100|7￥;7|1|10.0|1|1|", "甲组 男子100米 第7组"},
        {"a round not in the meet", "UCJ", "1110199￥;1|1|10.0|1|1|", "该赛次"},
        {"a heat of a round not in the meet", "UCJ", "1110199|1￥;1|1|10.0|1|1|", "该赛次"},
        {"a heat of a round not in the meet", "UJL", "1110199|1￥;1|弃权", "该赛次"},
        {"athletes not in the heat", "UJL", "1110100|1￥;1|;2|弃权;4|不在此组;99|无此人", "运动员4、运动员99"},
        {"a heat not in the round", "UJL", "1110100|9￥;1|弃权", "甲组 男子100米 第9组"},
        {"an athlete number that is no number", "UJL", "1110100|1￥;1|弃权;x|弃权", "编号有误的运动员"},
        {"more than ten rows missing", "UCJ",
         "1110100￥;1|11|1|1|1|;1|12|1|1|1|;1|13|1|1|1|;1|14|1|1|1|;1|15|1|1|1|;1|16|1|1|1|;1|17|1|1|1|;1|18|1|1|1|;1|19|1|1|1|;"
         "1|20|1|1|1|;1|21|1|1|1|;1|22|1|1|1|",
         "第1组第11道次、第1组第12道次、第1组第13道次、第1组第14道次、第1组第15道次、第1组第16道次、第1组第17道次、第1组第18道次、"
         "第1组第19道次、第1组第20道次等12项"},
    };
    const QStringList before = showForReview(100);
    for (const Missing &c : cases) {
        SCOPED_TRACE(c.what);
        const QString refused = QLatin1String(c.CD) == QLatin1String("UJL") ? QStringLiteral("RsE检录未保存，比赛中没有：")
                                                                            : QStringLiteral("RsE成绩未保存，比赛中没有：");
        EXPECT_EQ(ask(QString::fromLatin1(c.CD), QString::fromUtf8(c.DAT)), refused + QString::fromUtf8(c.named));
        EXPECT_EQ(everything(), before);
    }
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_EQ(entry.reloads, 0);

    // As the terminal receives it.
    listen();
    auto t = terminal(server);
    const std::optional<TestTerminal::Answer> answer =
        t->request(QStringLiteral("UCJ"), QStringLiteral("1110100|1￥;1|1|10.90|1|1|;1|4|10.95|2|2|"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, QStringLiteral("RsE成绩未保存，比赛中没有：第1组第4道次"));
    EXPECT_EQ(everything(), before);
}

// A check-in or results beyond their bounds (more rows than one request may carry, a value
// longer than its column is used for, a separator of the answers in a value) or results without a
// row store nothing, leave the heats' states, reload nothing and are answered with the failure
// that says why, as the terminal receives it. A request at each bound is stored.
TEST_F(TerminalCommandsTest, ACheckInOrResultsBeyondTheirBoundsOrWithoutRowsStoreNothingAndSaySo)
{
    auto times = [](const QString &item, int n) {
        QString all;
        for (int i = 0; i < n; ++i)
            all += item;
        return all;
    };
    const QString row = QStringLiteral(";1|1|10.90|1|1|");
    auto results = [](const QString &result, const QString &remark, const QString &rest = QString()) {
        return QStringLiteral("1110100|1￥;1|1|%1|1|1|%2%3").arg(result, remark, rest);
    };
    struct Beyond {
        const char *what;
        const char *CD;
        QString DAT;
        QString answer;
    };
    const QList<Beyond> cases{
        {"results of a heat without a row", "UCJ", QStringLiteral("1110100|2￥"), QStringLiteral("RsE成绩未保存，没有成绩")},
        {"results of a round without a row", "UCJ", QStringLiteral("1110100￥"), QStringLiteral("RsE成绩未保存，没有成绩")},
        {"1001 rows", "UCJ", QStringLiteral("1110100|1￥") + times(row, 1001), QStringLiteral("RsE成绩未保存，一次最多1000行")},
        {"a result of 13 characters", "UCJ", results(QString(13, QLatin1Char('1')), QString()),
         QStringLiteral("RsE成绩未保存，第1组第1道次的成绩超过12个字")},
        {"a remark of 51 characters", "UCJ", results(QStringLiteral("10.90"), QString(51, QChar(0x6CE8))),
         QStringLiteral("RsE成绩未保存，第1组第1道次的备注超过50个字")},
        {"details of 1001 characters", "UCJ", results(QStringLiteral("10.90"), QString(), QLatin1Char('|') + QString(1001, QLatin1Char('O'))),
         QStringLiteral("RsE成绩未保存，第1组第1道次的详细信息超过1000个字")},
        {"a remark that would make rows of its own", "UCJ", results(QStringLiteral("10.90"), QStringLiteral("a↑FAKE↓9↑INJECTED")),
         QStringLiteral("RsE成绩未保存，第1组第1道次的备注含有分隔符")},
        {"a result with a row's end", "UCJ", results(QStringLiteral("10.9↓"), QString()),
         QStringLiteral("RsE成绩未保存，第1组第1道次的成绩含有分隔符")},
        {"details with the head's mark", "UCJ", results(QStringLiteral("10.90"), QString(), QStringLiteral("|1^2￥3")),
         QStringLiteral("RsE成绩未保存，第1组第1道次的详细信息含有分隔符")},
        {"a bad row after a good one", "UCJ", results(QStringLiteral("10.90"), QString(), QStringLiteral(";1|2|10.9↑1|2|2|")),
         QStringLiteral("RsE成绩未保存，第1组第2道次的成绩含有分隔符")},
        {"1001 check-ins", "UJL", QStringLiteral("1110100|1￥") + times(QStringLiteral(";1|弃权"), 1001),
         QStringLiteral("RsE检录未保存，一次最多1000人")},
        {"a check-in remark of 51 characters", "UJL", QStringLiteral("1110100|1￥;1|") + QString(51, QChar(0x6CE8)),
         QStringLiteral("RsE检录未保存，运动员1的备注超过50个字")},
        {"a check-in remark with a column's mark", "UJL", QStringLiteral("1110100|1￥;1|;2|弃权↑2"),
         QStringLiteral("RsE检录未保存，运动员2的备注含有分隔符")},
    };
    const QStringList before = showForReview(1);
    for (const Beyond &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ask(QString::fromLatin1(c.CD), c.DAT), c.answer);
        EXPECT_EQ(everything(), before);
    }
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_EQ(entry.reloads, 0);

    // As the terminal receives it.
    listen();
    auto t = terminal(server);
    const std::optional<TestTerminal::Answer> answer = t->request(QStringLiteral("UCJ"), results(QStringLiteral("10.90"), QStringLiteral("a↑FAKE↓9↑INJECTED")));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, QStringLiteral("RsE成绩未保存，第1组第1道次的备注含有分隔符"));
    EXPECT_EQ(everything(), before);

    // At each bound: stored (the bounds of work are not what is shown here).
    commands->setWorkLimit({200'000'000, 60'000});
    const QString result(12, QLatin1Char('1'));
    const QString remark(50, QChar(0x6CE8));
    const QString details(1000, QLatin1Char('O'));
    EXPECT_EQ(ask(QStringLiteral("UCJ"), QStringLiteral("1110100|1￥") + times(QStringLiteral(";1|1|%1|1|1|%2|%3").arg(result, remark, details), 1000)),
              kResultsStored);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT result, remark, Aff FROM tb_Result WHERE roundID = 0 AND sgID = 1 AND LO = 1")),
              QStringList{result + QLatin1Char('|') + remark + QLatin1Char('|') + details});
    EXPECT_EQ(ask(QStringLiteral("UJL"), QStringLiteral("1110100|1￥") + times(QStringLiteral(";2|") + remark, 1000)), kCheckInStored);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT remark FROM tb_Result WHERE roundID = 0 AND athID = 2")).toString(), remark);
}

// A check-in, then the results of a whole round of as many rows as one request may carry are
// answered and stored within half the work the limit's time allows, also once the check-in has
// set up the watch of finished heats on the terminals' connection: each row is written by its
// key, where looking for it among the round's rows again would take ten times as much. The work
// is counted in SQLite's steps, which no machine's load changes: a busy machine running an
// instrumented build may take longer than the limit's time for as many.
TEST_F(TerminalCommandsTest, ACheckInThenAWholeRoundOfTheMostRowsAreStoredWellWithinTheWorkLimit)
{
    const QString round = wholeRoundOfTheMostRows();
    commands->setWorkLimit({kStepsInTheWorkLimit / 2, 60'000, TerminalWorkLimit.stepsPerLook});
    EXPECT_EQ(ask(QStringLiteral("UJL"), QStringLiteral("1110102|1￥;1000|检录")), kCheckInStored);
    EXPECT_EQ(ask(QStringLiteral("UCJ"), round), kResultsStored) << qPrintable(commands->lastProblem());
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("roundID = 2 AND result = CAST(athID AS TEXT) AND mpos = LO")),
              TerminalMaxRows);
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("roundID = 2 AND state = 'BJ'")), 50);
}

// A check-in or results that their work limit cuts, at the first step or among the rows, store
// nothing and say so, so that the terminal sends them in parts (one stopped because the program
// needs the meet is sent again as it is: TheProgramNeverWaitsForATerminalsStatement). Within
// the limit, the same are stored.
TEST_F(TerminalCommandsTest, ACheckInOrResultsCutByTheWorkLimitStoreNothingAndSaySo)
{
    const QString round = wholeRoundOfTheMostRows();
    struct Case {
        const char *what;
        SqliteWorkLimit limit;
        const char *CD;
        QString DAT;
        QString cut;
        QString stored;
    };
    const QString resultsCut = QStringLiteral("RsE成绩未保存，用时过长，请分批提交");
    const QList<Case> cases{
        {"a check-in at its first step", {1, 60'000, 1}, "UJL", QStringLiteral("1110100|1￥;1|弃权;2|弃权"),
         QStringLiteral("RsE检录未保存，用时过长，请分批提交"), kCheckInStored},
        {"results at their first step", {1, 60'000, 1}, "UCJ", QStringLiteral("1110100|1￥;1|1|10.90|1|1|"), resultsCut, kResultsStored},
        {"results among their rows", {kStepsInAWholeRoundRead, 60'000, 100}, "UCJ", round, resultsCut, kResultsStored},
    };
    const QStringList before = wholeMeet();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        commands->setWorkLimit(c.limit);
        EXPECT_EQ(ask(QString::fromLatin1(c.CD), c.DAT), c.cut);
        EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("more work"))) << qPrintable(commands->lastProblem());
        EXPECT_EQ(wholeMeet(), before);
    }
    commands->setWorkLimit({4'000'000'000, 60'000, 100});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ask(QString::fromLatin1(c.CD), c.DAT), c.stored) << qPrintable(commands->lastProblem());
    }
}

// Only a write answered as stored makes its connection one that stores (which keeps its place
// while a code-holder pairs connection after connection): a query, a refused write and a write
// that gets no answer do not.
TEST_F(TerminalCommandsTest, OnlyAWriteAnsweredAsStoredCountsItsConnectionAsOneThatStores)
{
    listen();
    struct Case {
        const char *what;
        const char *CD;
        QString DAT;
        std::optional<QString> answer; // none: no answer
        bool stores;
    };
    const QList<Case> cases{
        {"results stored", "UCJ", QStringLiteral("1110100|1￥;1|1|10.90|1|1|"), kResultsStored, true},
        {"a check-in stored", "UJL", QStringLiteral("1110100|2￥;4|检录"), kCheckInStored, true},
        {"a statement run", "SQL", QStringLiteral("UPDATE tb_Result SET remark = '到' WHERE athID = 5"), kStatementRun, true},
        {"a query", "GRS", QStringLiteral("SELECT COUNT(*) FROM tb_SG"), QStringLiteral("5↓"), false},
        {"results of a heat the meet does not have", "UCJ", QStringLiteral("1110100|9￥;1|1|10.90|1|1|"),
         QStringLiteral("RsE成绩未保存，比赛中没有：甲组 男子100米 第9组"), false},
        {"a statement refused", "SQL", QStringLiteral("UPDATE tb_Team SET tName = 'x'"), std::nullopt, false},
    };
    std::vector<std::unique_ptr<TestTerminal>> terminals;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QHostAddress from(QStringLiteral("127.0.40.%1").arg(terminals.size() + 1));
        terminals.push_back(std::make_unique<TestTerminal>(kTerminalsCode));
        TestTerminal &t = *terminals.back();
        ASSERT_TRUE(t.connectTo(QHostAddress::LocalHost, server.serverPort(), 5000, from));
        QSignalSpy done(commands.get(), &TerminalCommands::answered);
        const QByteArray cmd = t.send(QString::fromLatin1(c.CD), c.DAT);
        const std::optional<std::optional<QString>> answer = answerOrNone(t, cmd, done, 1);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.answer);
        int stored = -1;
        for (const LanAddressView &view : server.addressesNow())
            if (view.address == from.toString())
                stored = view.stored;
        EXPECT_EQ(stored, c.stores ? 1 : 0);
    }
}

// No value a terminal stores, nor the meet's name, changes what another terminal reads: a
// separator of the answers in it is answered as "?", a frame's marker too, and the value stays
// one field of one row.
TEST_F(TerminalCommandsTest, AStoredValueStaysOneFieldInAnotherTerminalsAnswer)
{
    listen();
    auto writer = terminal(server);
    TestTerminal reader(kTerminalsCode);
    ASSERT_TRUE(reader.connectTo(QHostAddress::LocalHost, server.serverPort(), 5000, QHostAddress(QStringLiteral("127.0.0.2"))));
    // A frame's markers cannot be sent in a request: they are made by the statements.
    for (const char *statement : {"UPDATE tb_Result SET remark = 'a↑FAKE↓9↑INJECTED' WHERE roundID = 0 AND athID = 1",
                                  "UPDATE tb_Result SET remark = 'x$EN' || 'D$y$BE' || 'G$' WHERE roundID = 0 AND athID = 2",
                                  "UPDATE tb_Result SET remark = 'p$S' || 'P$q' || char(8595) WHERE roundID = 0 AND athID = 3"}) {
        const std::optional<TestTerminal::Answer> stored = writer->request(QStringLiteral("SQL"), QString::fromUtf8(statement));
        ASSERT_TRUE(stored.has_value()) << statement;
        EXPECT_EQ(stored->dat, kStatementRun);
    }
    const std::optional<TestTerminal::Answer> rows =
        reader.request(QStringLiteral("GRS"), QStringLiteral("SELECT athID, remark FROM tb_Result WHERE roundID = 0 AND sgID = 1 ORDER BY LO"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_TRUE(rows->digestOk);
    EXPECT_EQ(rows->dat, QStringLiteral("1↑a?FAKE?9?INJECTED↓2↑x?END?y?BEG?↓3↑p?SP?q?↓"));
    ctx.CurGameName = QStringLiteral("第十届↑运动会");
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("select vval from tb_sys where Name='GameName'")), QStringLiteral("第十届?运动会↓"));
}

// Each bound of a terminal's query holds up to its end and no further: the length of the
// statement, the values of one call, a LIKE pattern, a value made, and the answer.
TEST_F(TerminalCommandsTest, EachBoundOfATerminalsQueryHoldsToItsEnd)
{
    boundByStepsAlone();
    auto statementOf = [](int bytes) {
        const QString head = QStringLiteral("SELECT length('");
        const QString tail = QStringLiteral("')");
        return head + QString(bytes - head.size() - tail.size(), QLatin1Char('x')) + tail;
    };
    auto maxOf = [](int values) {
        QStringList numbers;
        for (int i = 1; i <= values; ++i)
            numbers << QString::number(i);
        return QStringLiteral("SELECT max(%1)").arg(numbers.join(QLatin1Char(',')));
    };
    auto likeOf = [](int bytes) { return QStringLiteral("SELECT 'a' LIKE '%1a'").arg(QString(bytes - 1, QLatin1Char('%'))); };
    auto blobOf = [](int bytes) { return QStringLiteral("SELECT length(zeroblob(%1))").arg(bytes); };
    struct Bound {
        const char *what;
        QString at;
        QString atAnswer;
        QString past;
        QString pastProblem;
    };
    const QList<Bound> bounds{
        {"a statement of 16 KiB", statementOf(16384), QStringLiteral("16367↓"), statementOf(16385),
         QStringLiteral("the statement is longer than 16384 bytes")},
        {"32 values of a call", maxOf(32), QStringLiteral("32↓"), maxOf(33), QStringLiteral("too many arguments on function max")},
        {"a LIKE pattern of 1000 bytes", likeOf(1000), QStringLiteral("1↓"), likeOf(1001), QStringLiteral("LIKE or GLOB pattern too complex")},
        {"a value of 256 KiB", blobOf(262144), QStringLiteral("262144↓"), blobOf(262145), QStringLiteral("string or blob too big")},
    };
    for (const Bound &b : bounds) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(ask(QStringLiteral("GRS"), b.at), b.atAnswer) << qPrintable(commands->lastProblem());
        EXPECT_EQ(ask(QStringLiteral("GRS"), b.past), kReadFailed);
        EXPECT_TRUE(commands->lastProblem().contains(b.pastProblem)) << qPrintable(commands->lastProblem());
    }
    // An answer of 1 MiB in code page 936 (four rows and their ends) is answered whole; one
    // character more is answered with the failure that says so.
    const std::optional<QString> whole = ask(QStringLiteral("GRS"), largestAnswerQuery(262142));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->size(), 4 * 262142 + 4);
    EXPECT_TRUE(whole->endsWith(QStringLiteral("0↓")));
    EXPECT_EQ(ask(QStringLiteral("GRS"), largestAnswerQuery(262143)), kAnswerTooLong);
    // As the terminal receives them.
    listen();
    auto t = terminal(server);
    const std::optional<TestTerminal::Answer> received = t->request(QStringLiteral("GRS"), largestAnswerQuery(262142));
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->dat, *whole);
    const std::optional<TestTerminal::Answer> refused = t->request(QStringLiteral("GRS"), largestAnswerQuery(262143));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->dat, kAnswerTooLong);
}

// An answer goes to the connection that asked, never to one that took its slot while the
// request ran.
TEST_F(TerminalCommandsTest, AnAnswerGoesOnlyToTheConnectionThatAsked)
{
    // Endless, reading the meet all the while; it ends when the program needs the meet.
    commands->setWorkLimit({4'000'000'000, 60'000, 100});
    listen();
    auto asking = terminal(server);
    QSignalSpy arrived(&server, &DATServer::DataArrival);
    QSignalSpy done(commands.get(), &TerminalCommands::answered);
    asking->send(QStringLiteral("GRS"),
                 QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT COUNT(*) FROM n, tb_SG"));
    ASSERT_TRUE(terminalWait([&] { return !arrived.isEmpty(); }, 5000));
    const int slot = arrived.at(0).at(0).toInt();
    asking->close();
    ASSERT_TRUE(terminalWait([&] { return !server.slotConnected(slot); }, 5000));
    auto taking = terminal(server);
    ASSERT_TRUE(server.slotConnected(slot)) << "the new connection takes the slot freed";
    ASSERT_TRUE(done.isEmpty()) << "the request still runs";
    // The program's writes end the request: the first that finds it reading the meet takes the
    // file from it (one that comes while it is still being checked may just pass before it).
    QTimer again;
    again.start(10);
    ASSERT_TRUE(terminalWait(
        [&] {
            EXPECT_TRUE(meet.da().RunSql(QStringLiteral("UPDATE tb_GC SET TP = '30' WHERE gcID = 1")));
            return !done.isEmpty();
        },
        20000));
    expectNoAnswerTo(server, *taking, QByteArray());
}

// Every way of reaching a password or key column, the database password's table or the lock's
// settings row without naming the column where SQLite's authorizer sees it: USING, NATURAL, a
// CTE named like the column, IN and EXISTS subqueries, LIKE. Each query, run bare, finds what it
// looks for; sent by a paired terminal it is refused, as a query, inside a statement and as the
// query of a row replacement, and nothing of the meet changes.
TEST_F(TerminalCommandsTest, NoSyntaxReadsOrComparesAPasswordOrTheLock)
{
    meet.exec({QStringLiteral("UPDATE tb_Team SET bcPWS = '246810', WebSign = 'yz01,765432,一中'"),
               QStringLiteral("ALTER TABLE tb_GC ADD COLUMN appToken TEXT"), QStringLiteral("UPDATE tb_GC SET appToken = 't-' || gcID")});
    struct Secret {
        const char *table;
        const char *column;
        const char *value;
        const char *refusal;
    };
    const Secret secrets[] = {
        {"tb_Team", "sPassword", "123456", "reads a password or key (tb_Team.sPassword)"},
        {"tb_Team", "oPassword", "654321", "reads a password or key (tb_Team.oPassword)"},
        {"tb_Team", "bcPWS", "246810", "reads a password or key (tb_Team.bcPWS)"},
        {"tb_Team", "WebSign", "yz01,765432,一中", "reads a password or key (tb_Team.WebSign)"},
        {"tb_GC", "appToken", "t-1", "reads a password or key (tb_GC.appToken)"},
        {"tb_DbLogin", "account", "account", "reads the database password"},
        {"main.tb_sys", "Type", "锁定前期", "the lock's row"},
    };
    // %1 the table, %2 the column, %3 the value sought; each gives 1 when the value is there.
    const char *const syntaxes[] = {
        "SELECT COUNT(*) FROM %1 JOIN (SELECT '%3' AS %2) USING (%2)",
        "SELECT COUNT(*) FROM %1 NATURAL JOIN (SELECT '%3' AS %2)",
        // The recovered password: candidates in a CTE named like the column, joined USING, the
        // set halved query by query; and the candidate that matched.
        "WITH %2(%2) AS (VALUES ('000000'), ('%3'), ('999999')) SELECT COUNT(*) FROM %1 JOIN %2 USING (%2)",
        "WITH %2(%2) AS (VALUES ('000000'), ('%3'), ('999999')) SELECT %2.%2 FROM %1 JOIN %2 USING (%2)",
        "SELECT COUNT(*) FROM (SELECT '%3' AS x) WHERE x IN (SELECT %2 FROM %1)",
        "SELECT EXISTS (SELECT 1 FROM %1 NATURAL JOIN (SELECT '%3' AS %2))",
        "SELECT COUNT(*) FROM %1 WHERE %2 LIKE '%3'",
        "SELECT COUNT(*) FROM (SELECT * FROM %1) AS t JOIN (SELECT '%3' AS %2) USING (%2)",
    };
    listen();
    auto t = terminal(server);
    const QStringList before = wholeMeet();
    for (const Secret &secret : secrets) {
        for (const char *syntax : syntaxes) {
            const QString query = QString::fromUtf8(syntax).arg(QString::fromLatin1(secret.table), QString::fromLatin1(secret.column),
                                                                 QString::fromUtf8(secret.value));
            SCOPED_TRACE(qPrintable(query));
            const bool candidates = QString::fromUtf8(syntax).contains(QStringLiteral("SELECT %2.%2"));
            // A query of every column of the teams is refused for the first secret one.
            const QString refusal = QString::fromUtf8(syntax).contains(QStringLiteral("SELECT *")) && QLatin1String(secret.table) == QLatin1String("tb_Team")
                                        ? QStringLiteral("reads a password or key (tb_Team.")
                                        : QString::fromLatin1(secret.refusal);
            ASSERT_EQ(meet.value(query).toString(), candidates ? QString::fromUtf8(secret.value) : QStringLiteral("1"))
                << "run bare, the query finds what it looks for";
            const std::optional<TestTerminal::Answer> answer = t->request(QStringLiteral("GRS"), query);
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->dat, kReadFailed);
            EXPECT_EQ(ask(QStringLiteral("GRS"), query), kReadFailed);
            EXPECT_TRUE(commands->lastProblem().contains(refusal)) << qPrintable(commands->lastProblem());
            const QList<std::pair<QString, QString>> changes{
                {QStringLiteral("SQL"), QStringLiteral("UPDATE tb_Result SET remark = (%1)").arg(query)},
                {QStringLiteral("URS"), QStringLiteral("SELECT remark FROM tb_Result WHERE remark IN (%1)￥").arg(query)},
            };
            for (const auto &[CD, DAT] : changes) {
                EXPECT_EQ(ask(CD, DAT), std::nullopt) << qPrintable(DAT);
                // A replacement names no table but its own (else it is refused for that).
                const bool named = CD == QLatin1String("URS") && commands->lastProblem().contains(QStringLiteral("reads a table it may not change"));
                EXPECT_TRUE(commands->lastProblem().contains(refusal) || named)
                    << qPrintable(DAT + QStringLiteral(": ") + commands->lastProblem());
            }
        }
    }
    EXPECT_EQ(wholeMeet(), before);
    // Joins USING and NATURAL of what terminals may read are answered as ever.
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT tName FROM tb_Team JOIN (SELECT '一中' AS tName) USING (tName)")),
              QStringLiteral("一中↓"));
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_Result NATURAL JOIN (SELECT 6 AS roundID)")),
              QStringLiteral("2↓"));
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_Result JOIN tb_SG USING (gID, eventID, roundID, sgID) "
                                                        "WHERE roundID = 6")),
              QStringLiteral("2↓"));
    EXPECT_EQ(ask(QStringLiteral("GRS"), QStringLiteral("SELECT vval FROM tb_sys JOIN (SELECT 'GameName' AS Name) USING (Name)")),
              QStringLiteral("设置里的名称↓"));
}

// While a terminal runs what once held the program for seconds (a trim of two texts near the
// length limit, alone and in a change, forty replace calls, a row of thousands of long columns, a
// query during a large change of the program's own), the window thread's timer is never late by
// more than a quarter of a second, a terminal of another address is answered within a second
// (less what the machine kept the program's threads on its way waiting for a processor),
// and the program grows by less than 64 MiB. The statements' bounds are the program's own, the
// same on a slow machine, so each statement may be answered as it is on a quiet machine or, where
// its work may meet its bound first, as one over its bound: a query then fails, a change gets no
// answer and stores nothing.
TEST_F(TerminalCommandsTest, NoTerminalStatementHoldsTheProgram)
{
    listen();
    auto greedy = terminal(server);
    TestTerminal other(kTerminalsCode);
    ASSERT_TRUE(other.connectTo(QHostAddress::LocalHost, server.serverPort(), 5000, QHostAddress(QStringLiteral("127.0.0.2"))));
    // Texts of 262,000 characters: a trim set whose one match comes last, a sought text that
    // nearly matches everywhere.
    const QString trim = QStringLiteral("WITH v(x, y) AS (SELECT hex(zeroblob(131000)), replace(hex(zeroblob(130999)), '0', '1') || '0') "
                                        "SELECT %1 FROM v");
    QStringList replaces;
    for (int i = 0; i < 40; ++i)
        replaces << QStringLiteral("length(replace(x, p, ''))");
    auto columns = [](int n) {
        QStringList copies;
        for (int i = 0; i < n; ++i)
            copies << QStringLiteral("x || ''");
        return QStringLiteral("WITH v(x) AS (SELECT hex(zeroblob(131000))) SELECT %1 FROM v").arg(copies.join(QStringLiteral(", ")));
    };
    // answers: what the terminal may be answered (none: no answer).
    struct Heavy {
        const char *what;
        const char *CD;
        QString DAT;
        QList<std::optional<QString>> answers;
        bool programChange;
    };
    const std::optional<QString> noAnswer;
    const QList<Heavy> heavy{
        {"a trim of two long texts", "GRS", trim.arg(QStringLiteral("length(trim(x, y))")), {QStringLiteral("0↓"), kReadFailed}, false},
        {"the same trim in a change", "SQL",
         QStringLiteral("UPDATE tb_Result SET remark = (%1) WHERE athID = 1").arg(trim.arg(QStringLiteral("trim(x, y)"))),
         {kStatementRun, noAnswer}, false},
        {"forty replace calls", "GRS",
         QStringLiteral("WITH v(x, p) AS (SELECT hex(zeroblob(131000)), hex(zeroblob(65000)) || '1') SELECT %1 FROM v")
             .arg(replaces.join(QStringLiteral(" + "))),
         {QStringLiteral("10480000↓"), kReadFailed}, false},
        {"two thousand columns of a long value", "GRS", columns(2000), {kReadFailed}, false},
        {"eighteen hundred columns of a long value", "GRS", columns(1800), {kReadFailed}, false},
        {"sixty-four columns of a long value", "GRS", columns(64), {kAnswerTooLong, kReadFailed}, false},
        {"a query during a large change of the program's own", "GRS", QStringLiteral("SELECT COUNT(*) FROM tb_Result"),
         {kReadFailed}, true},
    };
    bool trimStored = false;
    for (const Heavy &h : heavy) {
        SCOPED_TRACE(h.what);
        std::unique_ptr<SqlBatch> programs;
        if (h.programChange) {
            programs = std::make_unique<SqlBatch>(meet.da());
            // A change larger than SQLite's cache: its pages go to the file, under a lock that
            // keeps every other reader out until it ends.
            ASSERT_TRUE(meet.da().RunSql(QStringLiteral("PRAGMA cache_size = 4")));
            ASSERT_TRUE(meet.da().RunSql(QStringLiteral("UPDATE tb_Result SET remark = hex(randomblob(200000))")));
            sqlite3 *bare = nullptr;
            ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(meet.db().databaseName()).constData(), &bare, SQLITE_OPEN_READONLY, nullptr),
                      SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(bare, "SELECT COUNT(*) FROM tb_Result", nullptr, nullptr, nullptr), SQLITE_BUSY)
                << "the change holds the file";
            sqlite3_close(bare);
        }
        WindowWatch watch;
        QSignalSpy done(commands.get(), &TerminalCommands::answered);
        // What the machine kept the ordinary query's path waiting for a processor: the terminals'
        // thread (which runs the heavy statement and then the query, nothing else), and the
        // window's once the heavy statement was dealt with (before that it only waited beside).
        double windowWaitedAfterHeavy = 0;
        const QMetaObject::Connection heavyDone =
            QObject::connect(commands.get(), &TerminalCommands::answered, commands.get(), [&](int, const QString &) {
                if (windowWaitedAfterHeavy == 0)
                    windowWaitedAfterHeavy = -threadReadyWaitMs();
            });
        const double terminalsWaited = threadsReadyWaitMs("terminals");
        const QByteArray greedyCmd = greedy->send(QString::fromLatin1(h.CD), h.DAT);
        QElapsedTimer clock;
        clock.start();
        const QByteArray otherCmd = other.send(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_SG"));
        const std::optional<TestTerminal::Answer> answered = other.nextAnswer(30000);
        const qint64 elapsed = clock.elapsed();
        QObject::disconnect(heavyDone);
        const double machineTook = threadsReadyWaitMs("terminals") - terminalsWaited
                                   + (windowWaitedAfterHeavy < 0 ? threadReadyWaitMs() + windowWaitedAfterHeavy : 0);
        ASSERT_TRUE(answered.has_value());
        EXPECT_LT(elapsed - qint64(machineTook), 1000 + watch.machineLateMs());
        EXPECT_EQ(answered->cmd, otherCmd);
        EXPECT_EQ(answered->dat, h.programChange ? kReadFailed : QStringLiteral("5↓"));
        const std::optional<std::optional<QString>> own = answerOrNone(*greedy, greedyCmd, done, 2);
        ASSERT_TRUE(own.has_value());
        EXPECT_TRUE(h.answers.contains(*own)) << qPrintable(own->value_or(QStringLiteral("(no answer)")));
        trimStored = trimStored || *own == kStatementRun;
        EXPECT_LT(watch.lateMs(), 250 + watch.machineLateMs());
        if (kMemoryMeasured)
            EXPECT_LT(watch.grownKiB(), 64 * 1024);
        if (programs) {
            programs->rollback();
            ASSERT_TRUE(meet.da().RunSql(QStringLiteral("PRAGMA cache_size = -2000")));
        }
    }
    // The change stood whole, or left the rows as they were.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT DISTINCT remark FROM tb_Result WHERE athID = 1")),
              QStringList{trimStored ? QString() : QStringLiteral("原备注")});
}

// A data service on the meet of the fixture with room for all the terminals of a load, a paired
// terminal of another address, and the load in a child process (its terminals' memory is not the
// program's).
class TerminalCommandsUnderLoad : public TerminalCommandsTest {
protected:
    void startLoad(const char *kind)
    {
        DATServerOptions options = terminalsServerOptions();
        options.maxConnections = 128;
        loaded = std::make_unique<DATServer>(options);
        loaded->setPairingCode(kTerminalsCode);
        served = std::make_unique<TerminalCommands>(*loaded, meet.da(), ctx, nullptr);
        done = std::make_unique<QSignalSpy>(served.get(), &TerminalCommands::answered);
        ASSERT_TRUE(loaded->StartudpSever());
        ASSERT_TRUE(ordinary.connectTo(QHostAddress::LocalHost, loaded->serverPort(), 5000, QHostAddress(QStringLiteral("127.0.0.2"))));
        ASSERT_TRUE(ordinary.request(QStringLiteral("AUT"), QString()).has_value());
        QProcessEnvironment env;
        env.insert(QStringLiteral("MEET_LOAD_PORT"), QString::number(loaded->serverPort()));
        env.insert(QStringLiteral("MEET_LOAD_CODE"), kTerminalsCode);
        env.insert(QStringLiteral("MEET_LOAD_KIND"), QString::fromLatin1(kind));
        startTestChild(load, QStringLiteral("terminals-loading-the-data-service"), env);
    }
    void TearDown() override
    {
        load.kill();
        load.waitForFinished(30000);
    }
    // Another terminal's ordinary query, ten times: each answered within a second, with its rows.
    void expectOrdinaryQueriesAnsweredWithinASecond()
    {
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            MachineWatch machine;
            // Less what the machine kept the terminals' thread waiting for a processor meanwhile:
            // it runs the request under way when the query came and then the query (and after
            // it, while the answer goes out, at most one more).
            const double waitedBefore = threadsReadyWaitMs("terminals");
            QElapsedTimer clock;
            clock.start();
            const std::optional<TestTerminal::Answer> answer =
                ordinary.request(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_SG"), -1, 30000);
            const qint64 elapsed = clock.elapsed();
            const double waited = threadsReadyWaitMs("terminals") - waitedBefore;
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->dat, QStringLiteral("5↓"));
            EXPECT_LT(elapsed - qint64(waited), 1000 + machine.lateMs());
        }
    }

    std::unique_ptr<DATServer> loaded;
    std::unique_ptr<TerminalCommands> served;
    std::unique_ptr<QSignalSpy> done;
    TestTerminal ordinary{kTerminalsCode};
    QProcess load;
};

// With 8 terminals looping the largest answer and 64 that asked for it once and read nothing, the
// window's timer stays within a quarter of a second, the program grows by less than 64 MiB, and
// another terminal's ordinary query is answered within a second, beside what a busy machine alone took.
TEST_F(TerminalCommandsUnderLoad, LargeAndUnreadAnswersTakeNeitherTheWindowsTimeNorTheProgramsMemory)
{
    WindowWatch watch;
    startLoad("answers");
    // Every terminal of the load has asked (and the looping ones again) and been answered.
    ASSERT_TRUE(terminalWait([&] { return done->size() >= 64 + 2 * 8; }, 60000)) << done->size() << " requests";
    expectOrdinaryQueriesAnsweredWithinASecond();
    EXPECT_LT(watch.lateMs(), 250 + watch.machineLateMs());
    if (kMemoryMeasured)
        EXPECT_LT(watch.grownKiB(), 64 * 1024);
}

// Answers not read by their terminals fill what the program keeps for them (here the service's
// own, sent to a terminal that reads nothing): a large answer that finds no room is answered that
// the server is busy, and an answer of a few rows is sent as ever.
TEST_F(TerminalCommandsTest, ALargeAnswerFindingNoRoomAmongTheUnreadIsAnsweredBusy)
{
    boundByStepsAlone();
    listen();
    TestTerminal unread(kTerminalsCode);
    unread.setReceiveWindow(4096);
    ASSERT_TRUE(unread.connectTo(QHostAddress::LocalHost, server.serverPort(), 5000, QHostAddress(QStringLiteral("127.0.0.3"))));
    const QByteArray cmd = unread.send(QStringLiteral("AUT"), QString());
    ASSERT_TRUE(unread.nextAnswer().has_value());
    unread.stopReading();
    ASSERT_EQ(server.peerAddress(0), QStringLiteral("127.0.0.3"));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(server.SendData(0, QStringLiteral("AUT"), QString::fromLatin1(cmd), QString(8 * 1024 * 1024, QLatin1Char('x'))));
    ASSERT_TRUE(terminalWait([&] { return server.unsentBytes() > 12 * 1024 * 1024; }, 10000)) << server.unsentBytes();
    TestTerminal reader(kTerminalsCode);
    ASSERT_TRUE(reader.connectTo(QHostAddress::LocalHost, server.serverPort(), 5000, QHostAddress(QStringLiteral("127.0.0.2"))));
    std::optional<TestTerminal::Answer> answer = reader.request(QStringLiteral("GRS"), largestAnswerQuery(262142));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, QStringLiteral("RsE服务器繁忙，请稍后再读取"));
    answer = reader.request(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_SG"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, QStringLiteral("5↓"));
}

// 64 terminals of 64 addresses each ask for a large answer and read nothing: what waits for them,
// with the server and with the system, stays within the 12 MiB answers not read may hold, all the
// while; once the server closed them, nothing of them stays with the system.
TEST_F(TerminalCommandsTest, AnswersNotReadStayWithinTheirRoomWithWhatTheSystemHolds)
{
    boundByStepsAlone();
    listen();
    QSignalSpy done(commands.get(), &TerminalCommands::answered);
    std::vector<std::unique_ptr<TestTerminal>> unread;
    for (int i = 0; i < 64; ++i) {
        auto t = std::make_unique<TestTerminal>(kTerminalsCode);
        t->setReceiveWindow(4096);
        ASSERT_TRUE(t->connectTo(QHostAddress::LocalHost, server.serverPort(), 5000, QHostAddress(QStringLiteral("127.0.6.%1").arg(i + 1))));
        // 100 KB, which the system may take whole, and 600 KB, which it may not; 22 MiB in all.
        t->send(QStringLiteral("GRS"), largestAnswerQuery(i % 2 == 0 ? 25000 : 150000));
        t->stopReading();
        unread.push_back(std::move(t));
    }
    std::vector<const TestTerminal *> terminals;
    for (const std::unique_ptr<TestTerminal> &t : unread)
        terminals.push_back(t.get());
    qint64 most = 0;
    qint64 mostWithSystem = 0;
    const auto look = [&] {
        qint64 systemAll = 0;
        for (const qint64 bytes : systemQueuedFor(server.serverPort(), terminals))
            systemAll += bytes;
        most = std::max(most, server.unsentBytes());
        mostWithSystem = std::max(mostWithSystem, systemAll);
    };
    ASSERT_TRUE(terminalWait([&] { look(); return done.size() >= 64; }, 60000)) << done.size();
    // What was framed last goes out to the system.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        look();
    }
    EXPECT_GT(mostWithSystem, 0);
    EXPECT_LE(most, 12 * 1024 * 1024);
    EXPECT_LE(mostWithSystem, 12 * 1024 * 1024);

    // A new code closes them all: nothing of their answers stays with the system.
    server.setPairingCode(QStringLiteral("OTHERCODE234"));
    QStringList left;
    const QHash<QString, qint64> system = systemQueuedFor(server.serverPort(), terminals, true);
    for (auto it = system.cbegin(); it != system.cend(); ++it)
        if (*it > 0)
            left << QStringLiteral("%1: %2").arg(it.key()).arg(*it);
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(QStringLiteral(", ")));
}

// Large answers take what the answers not read yet may hold only short of the room kept for the
// few rows of other terminals: once they have taken all they may, a large answer that would
// still fit the whole is answered busy, and the small answers of sixteen other terminals then go
// out within what the program keeps for all of them.
TEST_F(TerminalCommandsTest, LargeAnswersLeaveRoomForOtherTerminalsSmallAnswers)
{
    constexpr qint64 kAllUnread = 12 * 1024 * 1024;
    // Unread before: room for one more answer of 1 MiB within the whole, not beside the room.
    constexpr qint64 kUnreadBefore = 11'100'000;
    constexpr int kSmall = 16;
    boundByStepsAlone();
    listen();
    QSignalSpy done(commands.get(), &TerminalCommands::answered);
    const auto unreadTerminal = [&](const QString &address) {
        auto t = std::make_unique<TestTerminal>(kTerminalsCode);
        t->setReceiveWindow(4096);
        EXPECT_TRUE(t->connectTo(QHostAddress::LocalHost, server.serverPort(), 5000, QHostAddress(address)));
        return t;
    };
    const std::unique_ptr<TestTerminal> before = unreadTerminal(QStringLiteral("127.0.8.1"));
    const QByteArray cmd = before->send(QStringLiteral("AUT"), QString());
    ASSERT_TRUE(before->nextAnswer().has_value());
    before->stopReading();
    ASSERT_EQ(server.peerAddress(0), QStringLiteral("127.0.8.1"));
    ASSERT_TRUE(server.SendData(0, QStringLiteral("AUT"), QString::fromLatin1(cmd), QString(kUnreadBefore, QLatin1Char('x'))));
    ASSERT_GT(server.unsentBytes(), kUnreadBefore - 64 * 1024);

    const std::unique_ptr<TestTerminal> large = unreadTerminal(QStringLiteral("127.0.8.2"));
    large->send(QStringLiteral("GRS"), largestAnswerQuery(262142));
    large->stopReading();
    ASSERT_TRUE(terminalWait([&] { return done.size() >= 1; }, 10000));
    std::vector<std::unique_ptr<TestTerminal>> small;
    for (int i = 0; i < kSmall; ++i) {
        small.push_back(unreadTerminal(QStringLiteral("127.0.8.%1").arg(i + 3)));
        // 60 KB.
        small.back()->send(QStringLiteral("GRS"), largestAnswerQuery(15000));
        small.back()->stopReading();
    }
    ASSERT_TRUE(terminalWait([&] { return done.size() >= 1 + kSmall; }, 30000)) << done.size();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Every small answer went out (but for what their terminals' windows took), and all stays
    // within the whole.
    EXPECT_GT(server.unsentBytes(), kUnreadBefore - 64 * 1024 + kSmall * 50'000);
    EXPECT_LE(server.unsentBytes(), kAllUnread);
}

// A connection asks one thing at a time: what it sends while its request is under way, or while
// its answer waits unread (with the server or only with the system), is not run, and what waits
// for it does not grow.
TEST_F(TerminalCommandsTest, AConnectionsRequestWhileItsLastIsUnderWayOrUnreadIsNotRun)
{
    // A second and a half, where the statement stops its time.
    commands->setWorkLimit({4'000'000'000, 1500, 100});
    listen();
    const QString endless = QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT COUNT(*) FROM n");
    struct Case {
        const char *what;
        QString first;
        bool reads;
    };
    const QList<Case> cases{
        {"under way", endless, true},
        // 20,000 characters: all of it goes to the system at once, none waits with the server.
        {"unread", QStringLiteral("SELECT substr(hex(zeroblob(10000)), 1, 20000)"), false},
    };
    int written = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestTerminal t(kTerminalsCode);
        t.setReceiveWindow(4096);
        ASSERT_TRUE(t.connectTo(QHostAddress::LocalHost, server.serverPort(), 5000,
                                QHostAddress(QStringLiteral("127.0.7.%1").arg(++written))));
        QSignalSpy arrived(&server, &DATServer::DataArrival);
        QSignalSpy answered(commands.get(), &TerminalCommands::answered);
        const QString change = QStringLiteral("UPDATE tb_GC SET TP = 'twice%1' WHERE gcID = 1").arg(written);
        t.send(QStringLiteral("GRS"), c.first);
        if (c.reads) {
            // Sent as soon as the first is taken, so that it comes while the first runs (two
            // requests sent together would be dropped as one).
            ASSERT_TRUE(terminalWait([&] { return !arrived.isEmpty(); }, 5000));
            t.send(QStringLiteral("SQL"), change);
        } else {
            t.stopReading();
            const QString from = QStringLiteral("127.0.7.%1").arg(written);
            ASSERT_TRUE(terminalWait([&] { return !answered.isEmpty() && systemQueuedFor(server.serverPort(), {&t}).value(from) > 10000; }, 10000));
            t.send(QStringLiteral("SQL"), change);
        }
        ASSERT_TRUE(terminalWait([&] { return arrived.size() >= 2 && !answered.isEmpty(); }, 10000)) << arrived.size() << " " << answered.size();
        const qint64 waiting = server.unsentBytes();
        // Whatever the commands took runs before this, and its end is heard after it.
        EXPECT_EQ(commands->answer(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_GC WHERE TP LIKE 'twice%'")),
                  QStringLiteral("0↓"));
        QCoreApplication::processEvents();
        EXPECT_EQ(answered.size(), 1);
        EXPECT_EQ(meet.count(QStringLiteral("tb_GC"), QStringLiteral("TP LIKE 'twice%'")), 0);
        if (c.reads) {
            const std::optional<TestTerminal::Answer> first = t.nextAnswer();
            ASSERT_TRUE(first.has_value());
            EXPECT_EQ(first->dat, kReadFailed);
            EXPECT_FALSE(t.nextAnswer(0).has_value());
        } else {
            EXPECT_LE(server.unsentBytes(), waiting);
        }
    }
}

// A statement or row replacement that changes more than 2 MiB of the meet's rows (the rows
// inserted, updated before and after, deleted) stores nothing and tells the terminal why; one
// within it is stored.
TEST_F(TerminalCommandsTest, AWriteChangingMoreThanItsBoundStoresNothingAndSaysWhy)
{
    boundByStepsAlone();
    const QString tooLarge = QStringLiteral("RsE未保存：写入的数据超过2MB，请分批写入");
    // 262,000 characters.
    const QString large = QStringLiteral("UPDATE tb_Result SET remark = hex(zeroblob(131000))");
    struct Step {
        const char *what;
        const char *CD;
        QString DAT;
        std::optional<QString> answer;
        int largeRemarks; // rows with the large remark afterwards
    };
    const QList<Step> steps{
        {"every row: 2.4 MB", "SQL", large, tooLarge, 0},
        {"four rows: 1 MB", "SQL", large + QStringLiteral(" WHERE athID <= 2"), kStatementRun, 4},
        {"five more rows: 1.3 MB", "SQL", large + QStringLiteral(" WHERE athID > 2"), kStatementRun, 9},
        {"replacing every row, each 262,000 bytes", "URS", QStringLiteral("SELECT remark FROM tb_Result￥"), tooLarge, 9},
        {"emptying the remarks: 2.4 MB before", "SQL", QStringLiteral("UPDATE tb_Result SET remark = ''"), tooLarge, 9},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const QStringList before = everything();
        EXPECT_EQ(ask(QString::fromLatin1(step.CD), step.DAT), step.answer);
        if (step.answer == tooLarge) {
            EXPECT_EQ(everything(), before);
            EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("more than"))) << qPrintable(commands->lastProblem());
        }
        EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("length(remark) = 262000")), step.largeRemarks);
    }
}

// With 8 terminals looping the most expensive requests they may send (queries, statements and
// row replacements until their time is spent, check-ins and results of a thousand rows), another
// terminal's ordinary query is answered within a second.
TEST_F(TerminalCommandsUnderLoad, TerminalsLoopingTheMostExpensiveRequestsHoldNoOtherUp)
{
    WindowWatch watch;
    startLoad("requests");
    // Each terminal of the load has been dealt with once: every kind of request has come round.
    ASSERT_TRUE(terminalWait([&] { return done->size() >= 8; }, 60000)) << done->size() << " requests";
    expectOrdinaryQueriesAnsweredWithinASecond();
    EXPECT_LT(watch.lateMs(), 250 + watch.machineLateMs());
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("PS IS NOT NULL")), 0);
}

// While a terminal's statement holds a lock the program needs (a query reading on, a change
// under way), the program's own write takes a moment, not the statement's time: the terminal's
// statement gives way, the query answers that it failed and the change is undone unanswered.
TEST_F(TerminalCommandsTest, TheProgramNeverWaitsForATerminalsStatement)
{
    // Endless, and reading the meet all the while (a query of no table holds no lock).
    const QString endless =
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT COUNT(*) FROM n, tb_SG");
    commands->setWorkLimit({4'000'000'000, 10'000, 100});
    listen();
    auto t = terminal(server);
    struct Holding {
        const char *what;
        const char *CD;
        QString DAT;
        std::optional<QString> answer;
    };
    const QList<Holding> holding{
        {"a query that reads on", "GRS", endless, kReadFailed},
        {"a change under way", "SQL",
         QStringLiteral("UPDATE tb_SG SET PS = CASE WHEN rowid = (SELECT MIN(rowid) FROM tb_SG) THEN 1 ELSE (%1) END").arg(endless),
         std::nullopt},
        // Its first row written, the results go on in the meet's own trigger: stopped for the
        // program, not by their limit, they are sent again as they are.
        {"results under way", "UCJ", QStringLiteral("1110100|1￥;1|1|10.90|1|1|"), std::nullopt},
    };
    QStringList tables;
    for (int i = 0; i < 12; ++i)
        tables << QStringLiteral("tb_Result AS r%1").arg(i);
    const QStringList resultsBefore = results(0);
    int written = 0;
    for (const Holding &h : holding) {
        SCOPED_TRACE(h.what);
        if (qstrcmp(h.CD, "UCJ") == 0)
            meet.exec({QStringLiteral("CREATE TRIGGER results_reread AFTER UPDATE ON tb_Result BEGIN SELECT COUNT(*) FROM %1; END")
                           .arg(tables.join(QStringLiteral(", ")))});
        QSignalSpy answered(commands.get(), &TerminalCommands::answered);
        t->send(QString::fromLatin1(h.CD), h.DAT);
        // The statement is under way; its own bound is ten seconds off.
        terminalWait([] { return false; }, 300);
        ASSERT_TRUE(answered.isEmpty());
        MachineWatch machine;
        QElapsedTimer clock;
        clock.start();
        const double waitedBefore = threadReadyWaitMs();
        ASSERT_TRUE(meet.da().RunSql(QStringLiteral("UPDATE tb_GC SET TP = '%1' WHERE gcID = 1").arg(++written)));
        // Less what the machine kept this thread waiting for a processor meanwhile.
        EXPECT_LT(clock.elapsed() - qint64(threadReadyWaitMs() - waitedBefore), 250 + machine.lateMs());
        ASSERT_TRUE(terminalWait([&] { return !answered.isEmpty(); }, 5000));
        EXPECT_TRUE(commands->lastProblem().contains(QStringLiteral("stopped"))) << qPrintable(commands->lastProblem());
        if (h.answer) {
            const std::optional<TestTerminal::Answer> answer = t->nextAnswer(1000);
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->dat, *h.answer);
            EXPECT_EQ(t->answersWaiting(), 0);
        } else {
            expectNoAnswerTo(server, *t, {});
        }
    }
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("PS IS NOT NULL")), 0);
    EXPECT_EQ(results(0), resultsBefore);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT TP FROM tb_GC WHERE gcID = 1")).toString(), QStringLiteral("3"));
}

// How many of the program's open files are the file at path (or what is left of it once deleted).
int openFilesOn(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath().isEmpty() ? path : QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString link = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd);
        count += link == target || link == target + QStringLiteral(" (deleted)") ? 1 : 0;
    }
    return count;
}

// The terminals' connections follow the meet's session: open while it is, they let go of the
// working copy before the session saves it back and deletes it, and afterwards a query answers
// that it failed and a write gets no answer.
TEST(TerminalCommandsSession, TheTerminalsLetGoOfTheWorkingCopyBeforeTheSessionClosesIt)
{
    TempAppFolder app;
    AppContext ctx = app.context();
    QTemporaryDir settingsDir;
    SettingsStore settings(settingsDir.filePath(QStringLiteral("settings.ini")));
    ASSERT_TRUE(settings.SaveAppSetting(QStringLiteral("RegConn"), SealStr(QStringLiteral("<zevinfo>") + ctx.MasterDbFile)));
    meetdbtest::makeMaster(ctx.MasterDbFile, QStringLiteral("Seed§Pass1234"), QStringLiteral("older"), QStringLiteral("第五届运动会"),
                           QStringLiteral("QXYD"));
    MeetValues values;
    MeetDb session(ctx, settings, values);
    ASSERT_TRUE(session.ABC(QString()));
    const QString work = QFileInfo(session.workCopyPath()).canonicalFilePath();
    DATServer server(terminalsServerOptions());
    TerminalCommands commands(server, session.data(), ctx, nullptr);
    EXPECT_EQ(commands.answer(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_Result")), QStringLiteral("0↓"));
    EXPECT_GE(openFilesOn(work), 3) << "the session's connection and the terminals' two";

    session.ClassTerminate();
    EXPECT_TRUE(values.DbSaved);
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_EQ(openFilesOn(work), 0);
    EXPECT_EQ(commands.answer(QStringLiteral("GRS"), QStringLiteral("SELECT 1")), kReadFailed);
    EXPECT_EQ(commands.answer(QStringLiteral("UCJ"), QStringLiteral("1110100|1￥;1|1|10.1|1|1|")), std::nullopt);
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

    DATServerOptions options = terminalsServerOptions();
    // All of them from 127.0.0.1.
    options.maxPeerConnections = terminals;
    DATServer server(options);
    server.setPairingCode(kTerminalsCode);
    TempAppFolder app;
    const AppContext ctx = app.context();
    TerminalCommands commands(server, meet.da(), ctx, nullptr);
    commands.setWorkLimit(kStepsAlone);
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
            EXPECT_EQ(answer->dat, results ? kResultsStored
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
