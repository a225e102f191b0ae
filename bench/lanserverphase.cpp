/*
 * Times crowds of loopback test terminals against a real DATServer, and the same request sequence
 * against a minimal echo that sets the lower limit for the time. Both phases connect two crowds
 * once, drive them with askAll, and hand pairs of server time and limit time to the Phase. The
 * second phase first picks and reopens heats in the meet file, then adds a bare SQLite writer on a
 * copy of that file to its limit. Everything up to the connected crowds happens before timing
 * starts, and the first failing step ends the measurement with its message in *error.
 */
#include "lanserverphase.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "fakes/terminal/testterminal.h"
#include "meetdb/connection.h"
#include "services/datserver.h"
#include "services/terminalcommands.h"

#include <QTcpServer>
#include <QFile>
#include <QSet>
#include <QTcpSocket>

#include <sqlite3.h>

namespace bench {
namespace {

// The servers, the echoes and the terminals must all use this one code, because their frames are
// built from it.
const QString kBenchPairingCode = QStringLiteral("BENCHCODE234");

// Sends a fixed challenge as a connection opens, and answers every frame with the same bytes as
// soon as its end marker is read.
class BareEcho {
public:
    explicit BareEcho(QByteArray answer)
        : m_answer(std::move(answer))
    {
        // Pending connections are drained in a loop, since several terminals may have connected by
        // the time the signal is handled.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->write(m_challenge);
                // Each socket gets a buffer of its own, because a frame may arrive split over
                // several reads. It is freed with the socket.
                auto *buffer = new QByteArray;
                QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    qsizetype end;
                    while ((end = buffer->indexOf("$END$")) >= 0) {
                        // Five is the length of "$END$". Whatever follows the marker stays for the
                        // next pass, so two frames in one read get two answers and half a frame
                        // waits for its rest.
                        buffer->remove(0, end + 5);
                        socket->write(m_answer);
                    }
                });
            }
        });
    }
    // Port 0 lets the system choose a free port, so port() is meaningful only after this has
    // succeeded.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_answer;
    // Built once per echo, so no challenge has to be built while terminals connect.
    QByteArray m_challenge = buildLanChallenge(QByteArray(LanChallengeLength, '0'), lanCheckTexts(kBenchPairingCode), 0);
};

// One request of a terminal: its command and data.
using CrowdRequest = std::function<std::pair<QString, QString>(size_t terminal, int request)>;

// Every terminal sends its requests one after the other, each once the last was answered;
// false when they were not all answered in time.
bool askAll(std::vector<std::unique_ptr<TestTerminal>> &crowd, int requests, QString *error,
            const CrowdRequest &next = [](size_t, int) { return std::pair(QStringLiteral("AUT"), QString()); })
{
    // sent[i] counts the requests of terminal i in this call, and before sending it is also the
    // zero-based number of the next one. requests must be at least 1, because the first request
    // goes out before any count is checked.
    std::vector<int> sent(crowd.size(), 0);
    std::vector<int> base(crowd.size(), 0);
    auto sendNext = [&](size_t i) {
        const auto [cd, dat] = next(i, sent[i]);
        crowd[i]->send(cd, dat);
        ++sent[i];
    };
    for (size_t i = 0; i < crowd.size(); ++i) {
        // A terminal's frame count runs on over all runs, so answers are counted from here. With a
        // base of 7, a count of 8 means one answer.
        base[i] = crowd[i]->framesReceived();
        sendNext(i);
    }
    // The condition does the sending as well: each time terminalWait evaluates it, terminals whose
    // last request was answered get their next one. On a timeout requests may still be open, so
    // the crowd must not be used for another run.
    const bool done = terminalWait(
        [&] {
            bool all = true;
            for (size_t i = 0; i < crowd.size(); ++i) {
                const int answered = crowd[i]->framesReceived() - base[i];
                // Equality means nothing is outstanding. With 2 sent and 1 answered the terminal
                // waits, with 2 and 2 it sends its third.
                if (answered == sent[i] && sent[i] < requests)
                    sendNext(i);
                // Uses the count taken before sendNext, so a terminal that has just been given a
                // request still counts as unfinished.
                all = all && answered == requests;
            }
            return all;
        },
        120000);
    return done || failWith(error, QStringLiteral("not every request was answered within two minutes"));
}

// Replaces the crowd with newly connected terminals, one after the other. After a failure the
// crowd holds only part of them and the caller gives up.
bool connectCrowd(std::vector<std::unique_ptr<TestTerminal>> &crowd, int terminals, quint16 port, QString *error)
{
    crowd.clear();
    for (int i = 0; i < terminals; ++i) {
        crowd.push_back(std::make_unique<TestTerminal>(kBenchPairingCode));
        if (!crowd.back()->connectTo(QHostAddress::LocalHost, port))
            return failWith(error, QStringLiteral("a terminal could not connect"));
    }
    return true;
}

// A heat of the large meet with at least the rows a terminal sends, each LO once.
struct BenchHeat {
    // The four numbers together identify a heat in tb_Result and tb_SG, and every statement below
    // binds or prints them in this order.
    int gID = 0;
    int eventID = 0;
    int roundID = 0;
    int sgID = 0;
    QList<int> LO;
};

// The query in benchHeats repeats this number in its HAVING clause, so both must change together.
constexpr int kBenchRowsPerHeat = 8;

// Heats of 8 rows or more, put back to unfinished (with their round's all-heats view) on the meet
// at path: the large meet's heats are all finished, and terminals write only into heats the
// operator has not finished.
std::optional<QList<BenchHeat>> benchHeats(const QString &path, int wanted, QString *error)
{
    sqlite3 *db = nullptr;
    QList<BenchHeat> heats;
    // Without the create flag a wrong path fails here instead of producing an empty database.
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt *stmt = nullptr;
    // sgID 100 is the all-heats view and is left out. Requiring as many distinct LO values as rows
    // drops heats with a repeated or null LO, so that one LO addresses exactly one row in the
    // updates.
    ok = ok
         && sqlite3_prepare_v2(db,
                               "SELECT gID, eventID, roundID, sgID, group_concat(LO) FROM (SELECT gID, eventID, roundID, sgID, LO "
                               "FROM tb_Result WHERE sgID > 0 AND sgID < 100 ORDER BY gID, eventID, roundID, sgID, LO) "
                               "GROUP BY gID, eventID, roundID, sgID HAVING COUNT(DISTINCT LO) >= 8 AND COUNT(*) = COUNT(DISTINCT LO)",
                               -1, &stmt, nullptr)
                == SQLITE_OK;
    while (ok && heats.size() < wanted && sqlite3_step(stmt) == SQLITE_ROW) {
        BenchHeat heat{sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1), sqlite3_column_int(stmt, 2),
                       sqlite3_column_int(stmt, 3), {}};
        const QStringList lanes =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 4))).split(QLatin1Char(','));
        // A heat may have more rows than this. The extra ones are never written, and the HAVING
        // clause guarantees that at least 8 values are there.
        for (int i = 0; i < kBenchRowsPerHeat; ++i)
            heat.LO << lanes.at(i).toInt();
        heats << heat;
    }
    // The loop may stop with rows left once enough heats are found. Finalizing ends that read
    // before the updates begin, and sqlite3_close needs it too.
    sqlite3_finalize(stmt);
    sqlite3_stmt *reopen = nullptr;
    ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK
         && sqlite3_prepare_v2(db,
                               "UPDATE tb_SG SET state = '' WHERE gID = ? AND eventID = ? AND roundID = ? AND sgID IN (?, 100) "
                               "AND state = 'CJ'",
                               -1, &reopen, nullptr)
                == SQLITE_OK;
    // All heats are reopened in one transaction. If a step fails, COMMIT is skipped and closing
    // the connection rolls everything back.
    for (qsizetype h = 0; ok && h < heats.size(); ++h) {
        const int key[] = {heats[h].gID, heats[h].eventID, heats[h].roundID, heats[h].sgID};
        for (int k = 0; k < 4; ++k)
            sqlite3_bind_int(reopen, k + 1, key[k]);
        ok = sqlite3_step(reopen) == SQLITE_DONE;
        // A statement must be reset before it can be bound again for the next heat.
        sqlite3_reset(reopen);
    }
    sqlite3_finalize(reopen);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok || heats.isEmpty()) {
        failWith(error, QStringLiteral("the meet has no heat of 8 rows"));
        return std::nullopt;
    }
    // A small meet has fewer heats than wanted: they are sent again, by other terminals.
    QList<BenchHeat> sent;
    // With 5 heats found and 12 wanted, the list holds heats 0 to 4, 0 to 4 again, then 0 and 1.
    for (int i = 0; i < wanted; ++i)
        sent << heats[i % heats.size()];
    return sent;
}

// A result of its own for every run, heat and row, so that every run changes the rows.
QString benchResult(int run, int heat, int row)
{
    // The part before the point is always 10 to 99 and marks the run, which measureTerminalResults
    // counts by. Run 3, heat 112, row 5 gives "13.125". Heat numbers wrap at 100 and runs at 90,
    // but neighbouring runs always differ.
    return QStringLiteral("%1.%2%3").arg(run % 90 + 10).arg(heat % 100, 2, 10, QLatin1Char('0')).arg(row);
}

// Builds the UCJ data: one packed number for group, event and round, the heat, then one ";" entry
// per row with its place written twice. index is the heat's position in the list, not its sgID.
QString benchUcj(const BenchHeat &heat, int run, int index)
{
    // gID 12, eventID 34 and roundID 6 pack into 12003406. The factors are widened to 64 bits
    // first, so a large gID does not overflow an int.
    QString dat = QStringLiteral("%1|%2￥").arg(qint64(heat.gID) * 1000000 + qint64(heat.eventID) * 100 + heat.roundID).arg(heat.sgID);
    for (int i = 0; i < kBenchRowsPerHeat; ++i)
        dat += QStringLiteral(";%1|%2|%3|%4|%4|").arg(heat.sgID).arg(heat.LO[i]).arg(benchResult(run, index, i)).arg(i + 1);
    return dat;
}

// The text contains all four key numbers, so measureTerminalResults also uses it to tell different
// heats apart.
QString benchGrs(const BenchHeat &heat)
{
    return QStringLiteral("SELECT LO, result, pos FROM tb_Result WHERE gID = %1 AND eventID = %2 AND roundID = %3 AND sgID = %4 "
                          "ORDER BY LO")
        .arg(heat.gID)
        .arg(heat.eventID)
        .arg(heat.roundID)
        .arg(heat.sgID);
}

// The rows of every heat written as the commands write them, bare: one transaction per heat.
bool bareResults(sqlite3 *db, const QList<BenchHeat> &heats, int run, QString *error)
{
    sqlite3_stmt *row = nullptr;
    sqlite3_stmt *state = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 "UPDATE tb_Result SET result = ?, pos = ?, mpos = ?, remark = '' WHERE gID = ? AND eventID = ? "
                                 "AND roundID = ? AND sgID = ? AND LO = ?",
                                 -1, &row, nullptr)
                  == SQLITE_OK
              && sqlite3_prepare_v2(db, "UPDATE tb_SG SET state = 'BJ' WHERE gID = ? AND eventID = ? AND roundID = ? AND sgID = ?",
                                    -1, &state, nullptr)
                     == SQLITE_OK;
    // h is the same list position that the terminals pass to benchUcj as index, so both sides
    // write the same result texts in a run.
    for (qsizetype h = 0; ok && h < heats.size(); ++h) {
        const BenchHeat &heat = heats[h];
        const int key[] = {heat.gID, heat.eventID, heat.roundID, heat.sgID};
        ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < kBenchRowsPerHeat; ++i) {
            const QByteArray result = benchResult(run, int(h), i).toUtf8();
            // SQLite has to copy the text, because result is gone at the end of the pass while the
            // binding outlives the reset.
            sqlite3_bind_text(row, 1, result.constData(), int(result.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(row, 2, i + 1);
            sqlite3_bind_int(row, 3, i + 1);
            // The key fills parameters 4 to 7, between the three new values and the LO in
            // parameter 8.
            for (int k = 0; k < 4; ++k)
                sqlite3_bind_int(row, 4 + k, key[k]);
            sqlite3_bind_int(row, 8, heat.LO[i]);
            ok = sqlite3_step(row) == SQLITE_DONE;
            sqlite3_reset(row);
        }
        for (int k = 0; k < 4; ++k)
            sqlite3_bind_int(state, k + 1, key[k]);
        ok = ok && sqlite3_step(state) == SQLITE_DONE;
        sqlite3_reset(state);
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The message is read before the statements are finalized, as later calls on the connection
    // may replace it. A transaction left open by a failure is rolled back when the caller closes
    // the database.
    if (!ok)
        failWith(error, QStringLiteral("bare results: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(row);
    sqlite3_finalize(state);
    return ok;
}

// The port is chosen by the system and must be read from the server once it has started. There is
// room for one crowd of the given size.
DATServerOptions benchServerOptions(int terminals)
{
    DATServerOptions options;
    options.listenAddress = QHostAddress::LocalHost;
    options.port = 0;
    options.maxConnections = terminals;
    // Every terminal of the benchmark comes from 127.0.0.1.
    options.maxPeerConnections = terminals;
    options.connectionRate = 1000000;
    options.peerRate = 1000000;
    return options;
}

} // namespace

bool measureLanServer(Phase &phase, int runs, int terminals, int requests, QString *error)
{
    DATServer server(benchServerOptions(terminals));
    server.setPairingCode(kBenchPairingCode);
    const QString identity = lanMeetIdentity(QStringLiteral("第十届全市中学生田径运动会"), QStringLiteral("ABCD"), 4,
                                             QDate(2026, 5, 3));
    server.setMeetIdentity([&identity] { return identity; });
    if (!server.StartudpSever(error))
        return false;
    // The canned answer carries the same identity text the real server is given, converted once
    // before any timing.
    BareEcho echo(buildLanAnswer("AUT", QByteArray(32, '0') + "0", toCp936(identity), lanCheckTexts(kBenchPairingCode), 0));
    if (!echo.listen())
        return failWith(error, QStringLiteral("the bare echo could not listen"));

    // Declared after the server and the echo, so the terminals are destroyed first.
    std::vector<std::unique_ptr<TestTerminal>> toServer;
    std::vector<std::unique_ptr<TestTerminal>> toEcho;
    if (!connectCrowd(toServer, terminals, server.serverPort(), error) || !connectCrowd(toEcho, terminals, echo.port(), error))
        return false;
    // Run 0 is the warm-up: with runs at 5 the loop passes six times and records five. The
    // connections are kept throughout, so connecting is never part of a time.
    for (int run = 0; run <= runs; ++run) {
        const std::optional<double> ms = timeMs([&] { return askAll(toServer, requests, error); });
        // The echo is asked only after the server run succeeded, so an empty limitMs stands for a
        // failure of either and *error holds the first one.
        const std::optional<double> limitMs = ms ? timeMs([&] { return askAll(toEcho, requests, error); }) : std::nullopt;
        if (!limitMs)
            return false;
        if (run > 0)
            phase.record(*ms, *limitMs);
    }
    return true;
}

bool measureTerminalResults(Phase &phase, const QString &path, int runs, int terminals, int heats, double *rowsPerSecond,
                            QString *error)
{
    const std::optional<QList<BenchHeat>> found = benchHeats(path, terminals * heats, error);
    if (!found)
        return false;
    const QList<BenchHeat> &all = *found;
    QSet<QString> heatKeys;
    for (const BenchHeat &heat : all)
        heatKeys.insert(benchGrs(heat));
    // A small meet repeats heats in the list, and a repeated heat stores its rows only once. The
    // check after each run therefore counts distinct heats.
    const qsizetype distinct = heatKeys.size();
    // Each terminal sends heats cycles of three requests: AUT, the results of one heat, its rows.
    const int requests = 3 * heats;
    // With 3 heats per terminal, request 7 of terminal 2 belongs to heat 2 * 3 + 7 / 3 = 8, and 7
    // % 3 = 1 makes it the UCJ.
    auto heatOf = [heats](size_t terminal, int request) { return int(terminal) * heats + request / 3; };

    const QString connection = QStringLiteral("servicesbench-terminals");
    bool ok = true;
    {
        // The database handle and everything using it live in this block, so they are gone before
        // closeMeetConnection is called.
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return false;
        DataAccess da(db);
        AppContext ctx;
        ctx.CurGameName = QStringLiteral("第十届全市中学生田径运动会");
        DATServer server(benchServerOptions(terminals));
        server.setPairingCode(kBenchPairingCode);
        const QString identity = lanMeetIdentity(ctx.CurGameName, QStringLiteral("ABCD"), 4, QDate(2026, 5, 3));
        server.setMeetIdentity([&identity] { return identity; });
        TerminalCommands commands(server, da, ctx, nullptr);
        // This echo gives the stored-results answer to every request, to AUT and GRS as well.
        BareEcho echo(buildLanAnswer("UCJ", QByteArray(32, '0') + "0", toCp936(TerminalCommands::ResultsStored),
                                     lanCheckTexts(kBenchPairingCode), 0));
        sqlite3 *bare = nullptr;
        const QString bareCopy = path + QStringLiteral(".bare");
        // The copy is taken after benchHeats has reopened the heats, so the bare writer starts
        // from the same state. Its own file keeps its rows out of the count below. QFile::copy
        // does not overwrite, so an existing file of that name makes this fail.
        ok = server.StartudpSever(error) && (echo.listen() || failWith(error, QStringLiteral("the bare echo could not listen")))
             && QFile::copy(path, bareCopy)
             && (sqlite3_open_v2(QFile::encodeName(bareCopy).constData(), &bare, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                 || failWith(error, QStringLiteral("cannot open %1").arg(bareCopy)));
        std::vector<std::unique_ptr<TestTerminal>> toServer;
        std::vector<std::unique_ptr<TestTerminal>> toEcho;
        ok = ok && connectCrowd(toServer, terminals, server.serverPort(), error) && connectCrowd(toEcho, terminals, echo.port(), error);
        QList<double> rates;
        for (int run = 0; ok && run <= runs; ++run) {
            const CrowdRequest next = [&](size_t terminal, int request) {
                const BenchHeat &heat = all[heatOf(terminal, request)];
                switch (request % 3) {
                case 0:
                    return std::pair(QStringLiteral("AUT"), QString());
                case 1:
                    return std::pair(QStringLiteral("UCJ"), benchUcj(heat, run, heatOf(terminal, request)));
                default:
                    return std::pair(QStringLiteral("GRS"), benchGrs(heat));
                }
            };
            const std::optional<double> ms = timeMs([&] { return askAll(toServer, requests, error, next); });
            const std::optional<double> echoMs = ms ? timeMs([&] { return askAll(toEcho, requests, error, next); }) : std::nullopt;
            const std::optional<double> sqlMs = echoMs ? timeMs([&] { return bareResults(bare, all, run, error); }) : std::nullopt;
            // Each measurement runs only if the one before it succeeded, so this one test covers
            // all three.
            if (!sqlMs) {
                ok = false;
                break;
            }
            // Every heat's rows hold what this run sent.
            const std::optional<qint64> stored =
                queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_Result WHERE result LIKE '%1.%'").arg(run % 90 + 10));
            // Other rows of the meet may happen to start with the same number, so the count is a
            // lower bound: 5 distinct heats need at least 40 rows. A failed query counts as -1 and
            // always ends the run.
            if (stored.value_or(-1) < qint64(distinct) * kBenchRowsPerHeat) {
                ok = failWith(error, QStringLiteral("run %1 stored %2 rows of %3")
                                         .arg(run)
                                         .arg(stored.value_or(-1))
                                         .arg(distinct * kBenchRowsPerHeat));
                break;
            }
            if (run > 0) {
                phase.record(*ms, *echoMs + *sqlMs);
                // The time covers the AUT and GRS requests too, and repeated heats count each time
                // they are sent. 12 heats in 480 ms are 96 rows, or 200 per second.
                rates << double(all.size() * kBenchRowsPerHeat) * 1000.0 / *ms;
            }
        }
        // Closed before the copy is removed, since some platforms refuse to delete an open file.
        // Closing a null handle does nothing, so this also serves the failed paths.
        sqlite3_close(bare);
        QFile::remove(bareCopy);
        *rowsPerSecond = rates.isEmpty() ? 0 : median(rates);
    }
    closeMeetConnection(connection);
    return ok;
}

} // namespace bench
