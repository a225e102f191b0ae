// The data service's transport against the test terminal on 127.0.0.1 (port chosen by the
// system): what is answered and what is not, requests sent again, slots, the limits, room for
// every address, and a flood it survives. Other addresses are other loopback addresses
// (127.0.0.2, 127.0.0.3).
//
// "No answer" is shown without waiting for a time-out: a good request follows on the same
// connection, and the first answer to come back is the good one's.
#include "services/datserver.h"

#include "fakes/terminal/testterminal.h"
#include "platform/settingsstore.h"
#include "support/machinewatch.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

const QString kServerTestCode = QStringLiteral("PQRSTUVWXYZ2");
const QString kServerTestIdentity = QStringLiteral("第十届运动会↑ABCD↑4↑2026-05-03");

// count loopback addresses 127.second.x.y, 250 to each x.
QList<QHostAddress> loopbackRange(int count, int second)
{
    QList<QHostAddress> addresses;
    for (int n = 0; n < count; ++n)
        addresses << QHostAddress(QStringLiteral("127.%1.%2.%3").arg(second).arg(n / 250).arg(n % 250 + 1));
    return addresses;
}

DATServerOptions loopbackOptions()
{
    DATServerOptions options;
    options.listenAddress = QHostAddress::LocalHost;
    options.port = 0;
    return options;
}

class DATServerTest : public testing::Test {
protected:
    void start(const DATServerOptions &options = loopbackOptions())
    {
        server = std::make_unique<DATServer>(options);
        server->setPairingCode(kServerTestCode);
        server->setMeetIdentity([] { return kServerTestIdentity; });
        QString error;
        ASSERT_TRUE(server->StartudpSever(&error)) << qPrintable(error);
    }

    // A server with room for this many connections in all and from one address; two addresses
    // to fill it from.
    void startWithRoom(int connections, int perAddress)
    {
        DATServerOptions options = loopbackOptions();
        options.maxConnections = connections;
        options.maxPeerConnections = perAddress;
        start(options);
    }
    // Options whose clock moves only when the test moves it (advance): the server then decides
    // by the order of events alone, however busy the machine.
    DATServerOptions testClockOptions()
    {
        DATServerOptions options = loopbackOptions();
        options.clockMs = [ms = clockMs] { return ms->load(); };
        return options;
    }
    void advance(qint64 ms) { *clockMs += ms; }
    std::shared_ptr<std::atomic<qint64>> clockMs = std::make_shared<std::atomic<qint64>>(0);

    const QHostAddress busy{QHostAddress::LocalHost};
    const QHostAddress second{QStringLiteral("127.0.0.3")};

    std::unique_ptr<TestTerminal> terminal(const QString &code = kServerTestCode, const QHostAddress &from = {},
                                           int timeoutMs = 5000)
    {
        auto t = std::make_unique<TestTerminal>(code);
        EXPECT_TRUE(t->connectTo(QHostAddress::LocalHost, server->serverPort(), timeoutMs, from));
        return t;
    }

    // Sends a good AUT and expects the next answer to be its own: nothing sent before it on
    // this connection was answered.
    void expectOnlyTheFollowingRequestAnswered(TestTerminal &t)
    {
        const QByteArray cmd = t.send(QStringLiteral("AUT"), QString(), 3);
        const std::optional<TestTerminal::Answer> answer = t.nextAnswer();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->cmd, cmd);
        EXPECT_EQ(t.answersWaiting(), 0);
    }

    // Sends bytes the server is to drop, and waits until it has.
    void sendRefused(TestTerminal &t, const QByteArray &bytes)
    {
        QSignalSpy refused(server.get(), &DATServer::FrameRefused);
        t.sendRaw(bytes);
        ASSERT_TRUE(terminalWait([&refused] { return refused.size() > 0; }, 5000));
    }

    // One request more than a limit allows, with one failure allowed: no answer, and closed.
    void expectDroppedAndClosed(TestTerminal &t)
    {
        t.send(QStringLiteral("AUT"), QString());
        EXPECT_TRUE(t.waitClosed());
        EXPECT_EQ(t.answersWaiting(), 0);
    }

    // One plain connection from an address, taken by the server before this returns, so that
    // the order of openings is known.
    std::unique_ptr<QTcpSocket> openIdle(const QHostAddress &from)
    {
        const int before = server->connectionCount();
        std::vector<std::unique_ptr<QTcpSocket>> one =
            openTerminalConnections(QHostAddress::LocalHost, server->serverPort(), 1, 5000, from);
        EXPECT_TRUE(terminalWait([&] { return server->connectionCount() == before + 1; }, 5000));
        return std::move(one.at(0));
    }

    // The slot a connection was given, learnt from the command it sends.
    int slotOf(TestTerminal &t)
    {
        QSignalSpy spy(server.get(), &DATServer::DataArrival);
        t.send(QStringLiteral("GRS"), QStringLiteral("slot"));
        if (!terminalWait([&spy] { return spy.size() > 0; }, 5000))
            return -1;
        return spy.at(0).at(0).toInt();
    }

    // Waits until done holds, looking again every millisecond: the server counts what its
    // acceptor refuses on a thread of its own, which wakes nobody here.
    static bool pollingWait(const std::function<bool()> &done, int timeoutMs)
    {
        QTimer poll;
        poll.start(1);
        return terminalWait(done, timeoutMs);
    }

    // Opens n connections of a flood, a burst at a time, each burst decided on by the server (let
    // in, refused or turned away) before the next one: the server meets the flood in the same
    // order on a busy machine as on an idle one. A burst stays within what the server lets wait
    // for its thread. False when the server stopped deciding.
    bool flood(ConnectionFlood &connections, int n)
    {
        constexpr int kBurst = 32;
        for (int done = 0; done < n; done += kBurst) {
            const quint64 before = server->counts().decided();
            const int begun = connections.open(std::min(kBurst, n - done));
            if (!pollingWait([&] { return server->counts().decided() >= before + quint64(begun); }, 60000))
                return false;
        }
        return true;
    }

    // Terminals with the code, each from an address of its own, one after the other: each must be
    // let in at its first connection and keep its place while what meanwhile does (a burst of a
    // flood, say) meets the server between its greeting and its first request. How many were
    // answered who the meet is; the terminals are kept in paired when given. Nothing here counts
    // time: the server's decisions alone make the count.
    int pairedDespite(int tries, const std::function<void()> &meanwhile,
                      std::vector<std::unique_ptr<TestTerminal>> *paired = nullptr)
    {
        int answered = 0;
        std::vector<std::unique_ptr<TestTerminal>> own;
        std::vector<std::unique_ptr<TestTerminal>> &terminals = paired ? *paired : own;
        for (int n = 0; n < tries; ++n) {
            terminals.push_back(std::make_unique<TestTerminal>(kServerTestCode));
            TestTerminal &t = *terminals.back();
            if (!t.connectTo(QHostAddress::LocalHost, server->serverPort(), 30000, QHostAddress(QStringLiteral("127.0.1.%1").arg(n + 1))))
                continue;
            meanwhile();
            const std::optional<TestTerminal::Answer> answer = t.request(QStringLiteral("AUT"), QString(), -1, 30000);
            answered += answer && answer->dat == kServerTestIdentity ? 1 : 0;
        }
        return answered;
    }

    // A host that answers every query, stores a write whose data is kStoredWrite (answers it as
    // stored and tells the server so), refuses one whose data is kRefusedWrite (answers that
    // nothing was stored) and answers no other write.
    static inline const QString kStoredWrite = QStringLiteral("1110100|1￥;1|1|10.99|1|1|");
    static inline const QString kRefusedWrite = QStringLiteral("1110100|9￥;1|1|10.99|1|1|");
    void hostThatStores()
    {
        QObject::connect(server.get(), &DATServer::DataArrival, server.get(),
                         [this](int Index, const QString &, const QString &CD, const QString &cmd, const QString &DAT) {
                             if (CD == QLatin1String("GRS")) {
                                 server->SendData(Index, CD, cmd, QStringLiteral("1↓"));
                             } else if (DAT == kStoredWrite) {
                                 server->SendData(Index, CD, cmd, QStringLiteral("成绩提交成功！"));
                                 server->noteStored(Index, server->connectionSerial(Index));
                             } else if (DAT == kRefusedWrite) {
                                 server->SendData(Index, CD, cmd, QStringLiteral("RsE成绩未保存，比赛中没有：第9组"));
                             }
                         });
    }
    // A terminal from the address that pairs, answered.
    std::unique_ptr<TestTerminal> paired(const QHostAddress &from)
    {
        auto t = terminal(kServerTestCode, from);
        EXPECT_TRUE(t->request(QStringLiteral("AUT"), QString()).has_value()) << qPrintable(from.toString());
        return t;
    }
    // Whether a connection of the address holds a place.
    bool holds(const QHostAddress &address) const
    {
        for (const LanAddressView &view : server->addressesNow())
            if (view.address == address.toString())
                return view.connections > 0;
        return false;
    }

    std::unique_ptr<DATServer> server;
};

TEST_F(DATServerTest, AutIsAnsweredWithTheMeetsIdentityAndTheRequestsEcho)
{
    start();
    auto t = terminal();
    for (int k = 0; k <= 9; ++k) {
        const QByteArray request = t->payload(QStringLiteral("AUT"), QString(), k);
        t->sendRaw(TestTerminal::frame(request));
        const std::optional<TestTerminal::Answer> answer = t->nextAnswer();
        ASSERT_TRUE(answer.has_value()) << k;
        EXPECT_TRUE(answer->digestOk);
        EXPECT_GE(answer->j, 0);
        EXPECT_LE(answer->j, 8);
        EXPECT_EQ(answer->cd, "AUT");
        // Characters 4 to 36 of the answer are the request's last 33.
        EXPECT_EQ(answer->cmd, request.right(33));
        EXPECT_EQ(answer->dat, kServerTestIdentity);
    }
    EXPECT_EQ(lanMeetIdentity(QStringLiteral("第十届运动会"), QStringLiteral("ABCD"), 4, QDate(2026, 5, 3)),
              kServerTestIdentity);
}

TEST_F(DATServerTest, OtherCommandsReachTheHostWhichAnswersThroughSendData)
{
    start();
    QList<QStringList> dispatched;
    server->setDispatch([&dispatched](int Index, const QString &CD, const QString &cmd, const QString &DAT) {
        dispatched << QStringList{QString::number(Index), CD, cmd, DAT};
    });
    QObject::connect(server.get(), &DATServer::DataArrival, server.get(),
                     [this](int Index, const QString &User, const QString &CD, const QString &cmd, const QString &DAT) {
                         EXPECT_EQ(User, QStringLiteral("User"));
                         server->SendData(Index, CD, cmd, QStringLiteral("收到：") + DAT);
                     });
    auto t = terminal();
    const std::optional<TestTerminal::Answer> answer = t->request(QStringLiteral("UJL"), QStringLiteral("12|3;100|检录"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, QStringLiteral("收到：12|3;100|检录"));
    ASSERT_EQ(dispatched.size(), 1);
    EXPECT_EQ(dispatched[0][0], QStringLiteral("0"));
    EXPECT_EQ(dispatched[0][1], QStringLiteral("UJL"));
    EXPECT_EQ(dispatched[0][2].toLatin1(), answer->cmd);
    EXPECT_EQ(dispatched[0][3], QStringLiteral("12|3;100|检录"));
    // A slot without a connection takes no answer.
    EXPECT_FALSE(server->SendData(7, QStringLiteral("UJL"), QString(), QString()));
}

TEST_F(DATServerTest, FramesInPiecesAndCopiesAreHandledOnce)
{
    start();
    auto t = terminal();
    const QByteArray request = t->payload(QStringLiteral("AUT"), QString(), 1);
    const QByteArray frame = TestTerminal::frame(request);
    // Three pieces, each read by the server before the next is sent.
    const QList<QByteArray> pieces{frame.left(4), frame.mid(4, 20), frame.mid(24)};
    for (const QByteArray &piece : pieces) {
        const qsizetype before = server->pendingBytes(0);
        t->sendRaw(piece);
        if (piece != pieces.last())
            ASSERT_TRUE(terminalWait([&] { return server->pendingBytes(0) > before; }, 5000));
    }
    std::optional<TestTerminal::Answer> answer = t->nextAnswer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->cmd, request.right(33));
    // Two equal copies: one answer; two that differ: none.
    const QByteArray copied = t->payload(QStringLiteral("AUT"), QString(), 2);
    t->sendRaw(TestTerminal::frame(copied, 2));
    answer = t->nextAnswer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->cmd, copied.right(33));
    const QByteArray differing = t->payload(QStringLiteral("AUT"), QString(), 2);
    QByteArray other = differing;
    other[3] = 'x';
    sendRefused(*t, "$BEG$" + differing + "$SP$" + other + "$END$");
    expectOnlyTheFollowingRequestAnswered(*t);
}

TEST_F(DATServerTest, RequestsFailingAnyCheckGetNoAnswer)
{
    DATServerOptions options = loopbackOptions();
    options.failureLimit = 100;
    start(options);
    auto t = terminal();
    const QByteArray good = t->payload(QStringLiteral("AUT"), QString(), 2);
    QByteArray lowered = good;
    lowered.replace(11, 32, good.mid(11, 32).toLower());
    TestTerminal stranger(QStringLiteral("ABCDEFGHJKMN"));
    stranger.setChallenge(t->challenge());
    const QByteArray captured = t->payload(QStringLiteral("GRS"), QStringLiteral("SELECT 1"), 6);
    const QList<QByteArray> refused{
        TestTerminal::frame(lowered),
        TestTerminal::frame(stranger.payload(QStringLiteral("AUT"), QString(), 2)),
        TestTerminal::frame(captured.left(captured.size() - 33) + " OR 1=1" + captured.right(33)),
        TestTerminal::frame("SQL" + captured.mid(3)),
        TestTerminal::frame(t->payload(QStringLiteral("XYZ"), QString(), 2)),
        TestTerminal::frame(good.left(40)),
        // Two requests sent together are taken as one that fails.
        TestTerminal::frame(good) + TestTerminal::frame(good),
    };
    QSignalSpy arrivals(server.get(), &DATServer::DataArrival);
    for (const QByteArray &frame : refused) {
        sendRefused(*t, frame);
        expectOnlyTheFollowingRequestAnswered(*t);
    }
    EXPECT_EQ(arrivals.size(), 0);
}

// A captured request is worth nothing: not again on its connection, not on another, not after
// the service was started anew, and not with its command changed; a fresh request still works.
TEST_F(DATServerTest, ARequestSentAgainGetsNoAnswerAndReachesNoHost)
{
    DATServerOptions options = loopbackOptions();
    options.failureLimit = 100;
    start(options);
    int arrivals = 0;
    server->setDispatch([&arrivals](int, const QString &, const QString &, const QString &) { ++arrivals; });
    QObject::connect(server.get(), &DATServer::DataArrival, server.get(),
                     [this](int Index, const QString &, const QString &CD, const QString &cmd, const QString &DAT) {
                         server->SendData(Index, CD, cmd, DAT);
                     });
    auto t = terminal();
    const QByteArray captured = t->payload(QStringLiteral("UCJ"), QStringLiteral("1110100|1￥;1|1|10.90|1|1|"), 4);
    t->sendRaw(TestTerminal::frame(captured));
    ASSERT_TRUE(t->nextAnswer().has_value());
    ASSERT_EQ(arrivals, 1);

    // Again on the same connection, alone and as the copies of one frame.
    sendRefused(*t, TestTerminal::frame(captured));
    sendRefused(*t, TestTerminal::frame(captured, 2));
    expectOnlyTheFollowingRequestAnswered(*t);
    // With another command (a UCJ's digest under SQL or GRS).
    sendRefused(*t, TestTerminal::frame("SQL" + captured.mid(3)));
    sendRefused(*t, TestTerminal::frame("GRS" + captured.mid(3)));
    expectOnlyTheFollowingRequestAnswered(*t);
    // On a new connection, from the same address or another.
    for (const QHostAddress &from : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QStringLiteral("127.0.0.2"))}) {
        auto other = terminal(kServerTestCode, from);
        EXPECT_NE(other->challenge(), t->challenge());
        sendRefused(*other, TestTerminal::frame(captured));
        expectOnlyTheFollowingRequestAnswered(*other);
    }
    // On a connection to the service started anew.
    server.reset();
    start(options);
    server->setDispatch([&arrivals](int, const QString &, const QString &, const QString &) { ++arrivals; });
    auto afterRestart = terminal();
    sendRefused(*afterRestart, TestTerminal::frame(captured));
    expectOnlyTheFollowingRequestAnswered(*afterRestart);
    EXPECT_EQ(arrivals, 1);
    // A fresh request of the same terminal still reaches the host.
    afterRestart->send(QStringLiteral("UCJ"), QStringLiteral("1110100|1￥;1|1|10.95|1|1|"));
    EXPECT_TRUE(terminalWait([&arrivals] { return arrivals == 2; }, 5000));
}

// Two hundred connections that send nothing, all from one address, hold only that address's
// share; a terminal on another address is answered within a second.
TEST_F(DATServerTest, IdleConnectionsOfOneAddressLeaveRoomForAnother)
{
    start();
    std::vector<std::unique_ptr<QTcpSocket>> idle = openTerminalConnections(QHostAddress::LocalHost, server->serverPort(), 200);
    ASSERT_EQ(idle.size(), 200u);
    ASSERT_TRUE(terminalWait(
        [&] {
            int closed = 0;
            for (const auto &socket : idle)
                closed += socket->state() == QAbstractSocket::UnconnectedState ? 1 : 0;
            return closed == 192;
        },
        10000));
    EXPECT_EQ(server->connectionCount(), 8);
    MachineWatch machine;
    QElapsedTimer clock;
    clock.start();
    TestTerminal other(kServerTestCode);
    ASSERT_TRUE(other.connectTo(QHostAddress::LocalHost, server->serverPort(), 5000, QHostAddress(QStringLiteral("127.0.0.2"))));
    const std::optional<TestTerminal::Answer> answer = other.request(QStringLiteral("AUT"), QString());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, kServerTestIdentity);
    EXPECT_LT(clock.elapsed(), 1000 + machine.lateMs());
}

// Every slot taken: a newcomer takes the place of the connection that has waited the longest
// without a checked request, whatever its address holds; an address at its own share gets none.
TEST_F(DATServerTest, AFullServerMakesRoomForAnAddressThatHoldsLess)
{
    startWithRoom(6, 4);
    const QHostAddress newcomer(QStringLiteral("127.0.0.2"));
    auto active = terminal(kServerTestCode, busy);
    ASSERT_TRUE(active->request(QStringLiteral("AUT"), QString()).has_value());
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 3; ++i)
        idle.push_back(openIdle(busy));
    std::vector<std::unique_ptr<QTcpSocket>> others;
    for (int i = 0; i < 2; ++i)
        others.push_back(openIdle(second));
    ASSERT_EQ(server->connectionCount(), 6);

    // One more from the busiest address: closed at once.
    std::vector<std::unique_ptr<QTcpSocket>> more = openTerminalConnections(QHostAddress::LocalHost, server->serverPort(), 1);
    ASSERT_TRUE(terminalWait([&] { return more[0]->state() == QAbstractSocket::UnconnectedState; }, 5000));
    // New terminals of one address are answered, each in place of the idle connection opened
    // first, also once their address holds as many as the busiest and more.
    std::vector<std::unique_ptr<TestTerminal>> newcomers;
    const std::vector<QTcpSocket *> victims{idle[0].get(), idle[1].get(), idle[2].get(), others[0].get()};
    for (QTcpSocket *victim : victims) {
        newcomers.push_back(terminal(kServerTestCode, newcomer));
        EXPECT_TRUE(newcomers.back()->request(QStringLiteral("AUT"), QString()).has_value());
        EXPECT_TRUE(terminalWait([&] { return victim->state() == QAbstractSocket::UnconnectedState; }, 5000));
    }
    EXPECT_EQ(server->connectionCount(), 6);
    EXPECT_EQ(others[1]->state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(active->request(QStringLiteral("AUT"), QString()).has_value());
}

// On a clock of the test's, every place held by a terminal that asked a moment ago, each from an
// address of its own: two that stored, opened first, and readers. Newcomers that pair take the
// readers' places in turn, the one that held its place the longest first, the newcomers'
// own in their turn; those that stored keep theirs.
TEST_F(DATServerTest, ReadersHoldingEveryPlaceGiveWayToPairedNewcomersInTurn)
{
    DATServerOptions options = testClockOptions();
    options.maxConnections = 6;
    start(options);
    hostThatStores();
    std::vector<std::unique_ptr<TestTerminal>> writers;
    for (const QHostAddress &from : loopbackRange(2, 31)) {
        writers.push_back(paired(from));
        ASSERT_TRUE(writers.back()->request(QStringLiteral("UCJ"), kStoredWrite).has_value());
    }
    std::vector<std::unique_ptr<TestTerminal>> readers;
    for (const QHostAddress &from : loopbackRange(4, 32)) {
        readers.push_back(paired(from));
        ASSERT_TRUE(readers.back()->request(QStringLiteral("GRS"), QStringLiteral("SELECT 1")).has_value());
    }
    ASSERT_EQ(server->connectionCount(), 6);
    std::vector<std::unique_ptr<TestTerminal>> newcomers;
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        // Those still there go on asking.
        advance(1000);
        for (const auto &t : readers)
            if (t->isConnected())
                ASSERT_TRUE(t->request(QStringLiteral("GRS"), QStringLiteral("SELECT 1")).has_value());
        newcomers.push_back(paired(loopbackRange(6, 33)[n]));
        TestTerminal &gone = n < 4 ? *readers[size_t(n)] : *newcomers[size_t(n - 4)];
        EXPECT_TRUE(gone.waitClosed());
        EXPECT_EQ(server->connectionCount(), 6);
        for (const auto &t : writers)
            EXPECT_TRUE(t->isConnected());
    }
    EXPECT_EQ(server->counts().madeRoom, 6u);
    EXPECT_EQ(server->counts().paired, 12u);
}

// On a clock of the test's, every place held by a code-holder's connection that stored and then
// keeps asking, each from an address of its own: a terminal never seen is closed unanswered, a
// terminal of an address whose terminal stored before gets the place of the one quiet the
// longest.
TEST_F(DATServerTest, ATerminalWhoseAddressStoredBeforeGetsAPlaceAmongConnectionsThatStoreAndAsk)
{
    start(testClockOptions());
    hostThatStores();
    const QHostAddress returning(QStringLiteral("127.0.33.1"));
    {
        auto before = paired(returning);
        ASSERT_TRUE(before->request(QStringLiteral("UCJ"), kStoredWrite).has_value());
    }
    ASSERT_TRUE(terminalWait([&] { return server->connectionCount() == 0; }, 30000));
    std::vector<std::unique_ptr<TestTerminal>> insider;
    for (const QHostAddress &from : loopbackRange(64, 34)) {
        insider.push_back(paired(from));
        ASSERT_TRUE(insider.back()->request(QStringLiteral("UCJ"), kStoredWrite).has_value());
    }
    advance(1000);
    for (const auto &t : insider)
        ASSERT_TRUE(t->request(QStringLiteral("GRS"), QStringLiteral("SELECT 1")).has_value());
    ASSERT_EQ(server->connectionCount(), 64);
    auto stranger = terminal(kServerTestCode, QHostAddress(QStringLiteral("127.0.33.2")));
    expectDroppedAndClosed(*stranger);
    auto back = paired(returning);
    EXPECT_TRUE(insider.front()->waitClosed());
    EXPECT_EQ(server->connectionCount(), 64);
    EXPECT_TRUE(back->request(QStringLiteral("UCJ"), kStoredWrite).has_value());
    EXPECT_EQ(server->counts().madeRoom, 1u);
}

// On a clock of the test's: a terminal whose write was stored, one whose write was refused and
// one whose write got no answer, all quiet a while, among readers that keep asking. Newcomers
// that pair take the places of the refused and the unanswered one, quiet the longest, as of any
// connection that stores nothing; the one that stored keeps its place.
TEST_F(DATServerTest, ARefusedOrUnansweredWriteEarnsNoPlaceAmongThoseThatStore)
{
    DATServerOptions options = testClockOptions();
    options.maxConnections = 8;
    start(options);
    hostThatStores();
    auto stored = paired(QHostAddress(QStringLiteral("127.0.35.1")));
    ASSERT_TRUE(stored->request(QStringLiteral("UCJ"), kStoredWrite).has_value());
    auto refused = paired(QHostAddress(QStringLiteral("127.0.35.2")));
    ASSERT_TRUE(refused->request(QStringLiteral("UCJ"), kRefusedWrite).has_value());
    auto unanswered = paired(QHostAddress(QStringLiteral("127.0.35.3")));
    QSignalSpy arrived(server.get(), &DATServer::DataArrival);
    unanswered->send(QStringLiteral("UJL"), QStringLiteral("1110100|1￥;1|"));
    ASSERT_TRUE(terminalWait([&] { return !arrived.isEmpty(); }, 30000));
    std::vector<std::unique_ptr<TestTerminal>> readers;
    for (const QHostAddress &from : loopbackRange(5, 36))
        readers.push_back(paired(from));
    ASSERT_EQ(server->connectionCount(), 8);
    advance(options.pairedGiveWayMs + 1000);
    std::vector<std::unique_ptr<TestTerminal>> newcomers;
    for (TestTerminal *gone : {refused.get(), unanswered.get(), readers.front().get()}) {
        for (const auto &t : readers)
            if (t->isConnected())
                ASSERT_TRUE(t->request(QStringLiteral("GRS"), QStringLiteral("SELECT 1")).has_value());
        newcomers.push_back(paired(QHostAddress(QStringLiteral("127.0.37.%1").arg(newcomers.size() + 1))));
        EXPECT_TRUE(gone->waitClosed());
        EXPECT_TRUE(stored->isConnected());
    }
    EXPECT_TRUE(stored->request(QStringLiteral("UCJ"), kStoredWrite).has_value());
}
// One idle connection from each of 64 addresses, each opened again as soon as it is closed,
// fills every slot; terminals from other addresses are still answered within a second, one
// after the other, and stay answered.
TEST_F(DATServerTest, IdleConnectionsFromEveryAddressLeaveRoomForTerminals)
{
    start();
    struct Crowd {
        quint16 port = 0;
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        int reopened = 0;
        ~Crowd()
        {
            for (const auto &socket : sockets)
                if (socket)
                    QObject::disconnect(socket.get(), nullptr, nullptr, nullptr);
        }
        void open(size_t i)
        {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = socket.get();
            raw->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(i + 2)));
            QObject::connect(raw, &QTcpSocket::stateChanged, raw, [this, i, raw](QAbstractSocket::SocketState state) {
                if (state != QAbstractSocket::UnconnectedState || sockets[i].get() != raw)
                    return;
                ++reopened;
                QObject::disconnect(raw, nullptr, nullptr, nullptr);
                sockets[i].release()->deleteLater();
                open(i);
            });
            sockets[i] = std::move(socket);
            raw->connectToHost(QHostAddress::LocalHost, port);
        }
    } crowd;
    crowd.port = server->serverPort();
    crowd.sockets.resize(64);
    for (size_t i = 0; i < crowd.sockets.size(); ++i)
        crowd.open(i);
    ASSERT_TRUE(terminalWait([&] { return server->connectionCount() == 64; }, 10000));

    std::vector<std::unique_ptr<TestTerminal>> terminals;
    for (int n = 0; n < 4; ++n) {
        MachineWatch machine;
        QElapsedTimer clock;
        clock.start();
        terminals.push_back(std::make_unique<TestTerminal>(kServerTestCode));
        TestTerminal &t = *terminals.back();
        ASSERT_TRUE(t.connectTo(QHostAddress::LocalHost, server->serverPort(), 5000,
                                QHostAddress(QStringLiteral("127.0.1.%1").arg(n + 1))))
            << n;
        const std::optional<TestTerminal::Answer> answer = t.request(QStringLiteral("AUT"), QString());
        ASSERT_TRUE(answer.has_value()) << n;
        EXPECT_EQ(answer->dat, kServerTestIdentity);
        EXPECT_LT(clock.elapsed(), 1000 + machine.lateMs()) << n;
    }
    EXPECT_GT(crowd.reopened, 0);
    for (const auto &t : terminals)
        EXPECT_TRUE(t->request(QStringLiteral("AUT"), QString()).has_value());
    EXPECT_EQ(server->connectionCount(), 64);
}

// A paired connection that then stays silent is closed after its time, as one that never paired
// is after its own; one that never paired is not held to the shorter time of paired ones.
TEST_F(DATServerTest, ASilentPairedConnectionIsClosed)
{
    DATServerOptions options = loopbackOptions();
    options.unpairedTimeoutMs = 600000;
    options.idleTimeoutMs = 1;
    start(options);
    auto unpaired = terminal();
    auto paired = terminal();
    paired->send(QStringLiteral("AUT"), QString());
    EXPECT_TRUE(paired->waitClosed());
    EXPECT_TRUE(unpaired->isConnected());
    EXPECT_EQ(server->connectionCount(), 1);
}

TEST_F(DATServerTest, ConnectionsTakeTheLowestFreeSlot)
{
    start();
    auto first = terminal();
    auto second = terminal();
    auto third = terminal();
    EXPECT_EQ(slotOf(*first), 0);
    EXPECT_EQ(slotOf(*second), 1);
    EXPECT_EQ(slotOf(*third), 2);
    second->close();
    ASSERT_TRUE(terminalWait([this] { return !server->slotConnected(1); }, 5000));
    auto fourth = terminal();
    EXPECT_EQ(slotOf(*fourth), 1);
    auto fifth = terminal();
    EXPECT_EQ(slotOf(*fifth), 3);
    EXPECT_EQ(server->slotCount(), 4);
    EXPECT_EQ(server->userName(3), QString());
    // Not listening any more, the connections made stay.
    server->StopSever();
    EXPECT_FALSE(server->isListening());
    EXPECT_TRUE(first->request(QStringLiteral("AUT"), QString()).has_value());
}

TEST_F(DATServerTest, AConnectionOverItsRateIsDroppedAndThenClosed)
{
    DATServerOptions options = loopbackOptions();
    options.connectionRate = 3;
    options.failureLimit = 1;
    start(options);
    auto t = terminal();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(t->request(QStringLiteral("AUT"), QString()).has_value()) << i;
    expectDroppedAndClosed(*t);
}

TEST_F(DATServerTest, APeerAddressIsBoundOverAllItsConnections)
{
    DATServerOptions options = loopbackOptions();
    options.peerRate = 4;
    options.failureLimit = 1;
    start(options);
    auto a = terminal();
    auto b = terminal();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(a->request(QStringLiteral("AUT"), QString()).has_value());
        EXPECT_TRUE(b->request(QStringLiteral("AUT"), QString()).has_value());
    }
    expectDroppedAndClosed(*a);
    // A new connection from the same address starts with the rate its address has left.
    expectDroppedAndClosed(*terminal());
}

TEST_F(DATServerTest, JunkOversizedAndUnfinishedFramesEndTheirConnections)
{
    DATServerOptions options = loopbackOptions();
    options.maxFrameBytes = 1000;
    options.failureLimit = 2;
    options.frameTimeoutMs = 1;
    start(options);
    // A frame growing past the cap.
    auto big = terminal();
    big->sendRaw("$BEG$" + QByteArray(2000, 'A'));
    EXPECT_TRUE(big->waitClosed());
    // Frames never finished: each is dropped after its time, two close the connection.
    auto slow = terminal();
    sendRefused(*slow, "$BEG$AUT");
    slow->sendRaw("$BEG$AUT");
    EXPECT_TRUE(slow->waitClosed());
    EXPECT_EQ(slow->answersWaiting(), 0);
    // Junk, read after read.
    auto junk = terminal();
    sendRefused(*junk, "GET / HTTP/1.1\r\n\r\n");
    junk->sendRaw("Host: 127.0.0.1\r\n");
    EXPECT_TRUE(junk->waitClosed());
    // A checked request clears the count of failures.
    auto mixed = terminal();
    for (int i = 0; i < 3; ++i) {
        sendRefused(*mixed, TestTerminal::frame("AUT"));
        EXPECT_TRUE(mixed->request(QStringLiteral("AUT"), QString()).has_value()) << i;
    }
}

TEST_F(DATServerTest, AConnectionThatNeverSendsACheckedRequestIsClosed)
{
    DATServerOptions options = loopbackOptions();
    options.unpairedTimeoutMs = 1;
    start(options);
    auto idle = terminal();
    EXPECT_TRUE(idle->waitClosed());
    EXPECT_EQ(server->connectionCount(), 0);
}

TEST_F(DATServerTest, ANewPairingCodeLeavesTheOldTerminalsUnanswered)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    const QString code = lanPairingCode(&settings);
    EXPECT_TRUE(isLanPairingCode(code));
    EXPECT_EQ(lanPairingCode(&settings), code);
    // Kept sealed, never as it is shown.
    EXPECT_FALSE(settings.appSetting(QStringLiteral("DatPairingCode")).contains(code));

    DATServerOptions options = loopbackOptions();
    options.failureLimit = 1;
    start(options);
    server->setPairingCode(code);
    auto paired = terminal(code);
    EXPECT_TRUE(paired->request(QStringLiteral("AUT"), QString()).has_value());
    const QString next = newLanPairingCode(&settings);
    EXPECT_NE(next, code);
    EXPECT_EQ(lanPairingCode(&settings), next);
    server->setPairingCode(next);
    expectDroppedAndClosed(*paired);
    EXPECT_TRUE(terminal(next)->request(QStringLiteral("AUT"), QString()).has_value());
}

// Sixty-four addresses open connections far past their rate, in bursts, each burst decided on by
// the server before the next, on a clock of the test's. What reaches the window's thread is what
// the addresses' rates let through (the rest is refused as it comes, on the acceptor's thread),
// and no flooding address holds more than its share. Twenty terminals, each met by a second's
// flood between its greeting and its first request, are let in at once, answered, and keep their
// places.
TEST_F(DATServerTest, AConnectionFloodFromEveryAddressKeepsNoTerminalOut)
{
    DATServerOptions options = testClockOptions();
    // The flood's connections stay until others push them out.
    options.unpairedTimeoutMs = 30000;
    start(options);
    QList<QHostAddress> flooders;
    for (int i = 0; i < 64; ++i)
        flooders << QHostAddress(QStringLiteral("127.0.0.%1").arg(i + 2));
    ConnectionFlood connections(server->serverPort(), flooders);
    // Every address forty times: well past what it may open at once.
    ASSERT_TRUE(flood(connections, 64 * 40));
    EXPECT_EQ(server->connectionCount(), 64);
    std::vector<std::unique_ptr<TestTerminal>> paired;
    const int answered = pairedDespite(
        20,
        [&] {
            // A second later every address may open one more, and does, and more besides.
            advance(1000);
            ASSERT_TRUE(flood(connections, 64 * 2));
        },
        &paired);
    EXPECT_EQ(answered, 20);
    // The window's thread saw what the addresses' rates let through, their connections at once
    // and one a second each since, and the terminals.
    const DATServerCounts counts = server->counts();
    EXPECT_EQ(counts.arrived, quint64(64 * options.maxPeerConnections + 64 * 20 + 20));
    EXPECT_EQ(counts.refusedAtDoor, quint64(connections.opened()) - (counts.arrived - 20));
    for (const LanAddressView &address : server->addressesNow())
        EXPECT_LE(address.connections, options.maxPeerConnections) << qPrintable(address.address);
    // The terminals that paired keep their places.
    int stayed = 0;
    for (const auto &t : paired)
        stayed += t->isConnected() && t->request(QStringLiteral("AUT"), QString()).has_value() ? 1 : 0;
    EXPECT_EQ(stayed, answered);
    EXPECT_EQ(counts.paired, quint64(answered));
}

// An address opening connections faster than its rate is refused as they come, though it holds
// none; and when every slot is taken, a newcomer takes the place of a connection of the address
// that opened the most lately, not of the one that waited the longest.
TEST_F(DATServerTest, AnAddressOpeningPastItsRateIsRefusedAndItsConnectionsGiveWayFirst)
{
    DATServerOptions options = loopbackOptions();
    options.maxConnections = 5;
    options.maxPeerConnections = 4;
    options.acceptRate = 1;
    start(options);
    const QHostAddress quiet(QStringLiteral("127.0.0.2"));
    const QHostAddress newcomer(QStringLiteral("127.0.0.4"));
    std::unique_ptr<QTcpSocket> longest = openIdle(quiet);
    std::vector<std::unique_ptr<QTcpSocket>> busyOnes;
    for (int i = 0; i < 4; ++i)
        busyOnes.push_back(openIdle(busy));
    ASSERT_EQ(server->connectionCount(), 5);
    // A newcomer: in place of the busy address's first, not of the quiet address's older one.
    auto t = terminal(kServerTestCode, newcomer);
    EXPECT_TRUE(t->request(QStringLiteral("AUT"), QString()).has_value());
    EXPECT_TRUE(terminalWait([&] { return busyOnes[0]->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(longest->state(), QAbstractSocket::ConnectedState);
    // The busy address lets its connections go and opens one more: past its rate of four at
    // once and one a minute, refused at once though it holds none.
    busyOnes.clear();
    ASSERT_TRUE(terminalWait([&] { return server->connectionCount() == 2; }, 5000));
    std::vector<std::unique_ptr<QTcpSocket>> more = openTerminalConnections(QHostAddress::LocalHost, server->serverPort(), 1, 5000, busy);
    EXPECT_TRUE(terminalWait([&] { return more[0]->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(server->connectionCount(), 2);
    EXPECT_TRUE(terminal(kServerTestCode, second)->request(QStringLiteral("AUT"), QString()).has_value());
}

// A terminal that has begun a frame, and one that has paired, keep their places while any
// number of connections that send nothing come and go; the first finishes its frame and is
// answered.
TEST_F(DATServerTest, ATerminalThatBeganAFrameOrPairedIsNotPushedOutByConnectionsThatSendNothing)
{
    startWithRoom(3, 8);
    auto begun = terminal(kServerTestCode, QHostAddress(QStringLiteral("127.0.0.2")));
    const QByteArray frame = TestTerminal::frame(begun->payload(QStringLiteral("AUT"), QString(), 4));
    begun->sendRaw(frame.left(20));
    ASSERT_TRUE(terminalWait([&] { return server->pendingBytes(0) > 0; }, 5000));
    auto paired = terminal(kServerTestCode, second);
    ASSERT_TRUE(paired->request(QStringLiteral("AUT"), QString()).has_value());
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    idle.push_back(openIdle(QHostAddress(QStringLiteral("127.0.2.1"))));
    // Each in place of the one before it, which the server closes; the last holds the third slot.
    for (int i = 1; i < 12; ++i) {
        std::vector<std::unique_ptr<QTcpSocket>> one = openTerminalConnections(
            QHostAddress::LocalHost, server->serverPort(), 1, 5000, QHostAddress(QStringLiteral("127.0.2.%1").arg(i + 1)));
        EXPECT_TRUE(terminalWait([&] { return idle.back()->state() == QAbstractSocket::UnconnectedState; }, 5000)) << i;
        idle.push_back(std::move(one.at(0)));
    }
    EXPECT_EQ(idle.back()->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(server->connectionCount(), 3);
    begun->sendRaw(frame.mid(20));
    const std::optional<TestTerminal::Answer> answer = begun->nextAnswer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, kServerTestIdentity);
    EXPECT_TRUE(paired->request(QStringLiteral("AUT"), QString()).has_value());
}

// A new pairing code ends at once every connection paired under the old one. Then 64 paired
// connections of the new code that went silent hold every slot: a terminal with the new code
// gets in at once, in place of the one silent the longest.
TEST_F(DATServerTest, ANewPairingCodeEndsTheOldPairingsAndSilentOnesGiveWayToANewcomer)
{
    DATServerOptions options = loopbackOptions();
    // Silent for any time at all: the connections below go silent as soon as they paired.
    options.pairedGiveWayMs = 0;
    start(options);
    const QString next = QStringLiteral("NEWCODE23456");
    auto pairEverySlot = [&](const QString &code) {
        std::vector<std::unique_ptr<TestTerminal>> all;
        for (int i = 0; i < 64; ++i) {
            all.push_back(terminal(code, QHostAddress(QStringLiteral("127.0.2.%1").arg(i + 1))));
            EXPECT_TRUE(all.back()->request(QStringLiteral("AUT"), QString()).has_value()) << i;
        }
        return all;
    };
    const std::vector<std::unique_ptr<TestTerminal>> old = pairEverySlot(kServerTestCode);
    ASSERT_EQ(server->connectionCount(), 64);
    server->setPairingCode(next);
    ASSERT_EQ(server->connectionCount(), 0);
    for (const auto &t : old)
        EXPECT_TRUE(t->waitClosed());

    const std::vector<std::unique_ptr<TestTerminal>> silent = pairEverySlot(next);
    ASSERT_EQ(server->connectionCount(), 64);
    MachineWatch machine;
    QElapsedTimer clock;
    clock.start();
    auto newcomer = terminal(next, QHostAddress(QStringLiteral("127.0.3.1")));
    const std::optional<TestTerminal::Answer> answer = newcomer->request(QStringLiteral("AUT"), QString());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, kServerTestIdentity);
    EXPECT_LT(clock.elapsed(), 1000 + machine.lateMs());
    EXPECT_TRUE(silent[0]->waitClosed());
    EXPECT_TRUE(silent[1]->isConnected());
    EXPECT_EQ(server->connectionCount(), 64);
}

TEST(DATServerOptionsTest, AreSettingsWrittenWithTheirDefaultsWhenMissingOrUnusable)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    settings.SaveAppSetting(QStringLiteral("DatMaxConnections"), QStringLiteral("8"));
    settings.SaveAppSetting(QStringLiteral("DatListenPort"), QStringLiteral("70000"));
    settings.SaveAppSetting(QStringLiteral("DatListenAddress"), QStringLiteral("127.0.0.1"));
    // A minute without a request was the time of an earlier version: now a few seconds at most.
    settings.SaveAppSetting(QStringLiteral("DatUnpairedTimeoutMs"), QStringLiteral("60000"));
    const DATServerOptions options = readDATServerOptions(&settings);
    EXPECT_EQ(options.maxConnections, 8);
    EXPECT_EQ(options.port, 55556);
    EXPECT_EQ(options.listenAddress, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(settings.appSetting(QStringLiteral("DatListenPort")), QStringLiteral("55556"));
    EXPECT_EQ(settings.appSetting(QStringLiteral("DatFailureLimit")), QStringLiteral("5"));
    EXPECT_EQ(settings.appSetting(QStringLiteral("DatMaxPeerConnections")), QStringLiteral("8"));
    EXPECT_EQ(settings.appSetting(QStringLiteral("DatIdleTimeoutMs")), QStringLiteral("300000"));
    EXPECT_EQ(options.unpairedTimeoutMs, 5000);
    EXPECT_EQ(settings.appSetting(QStringLiteral("DatUnpairedTimeoutMs")), QStringLiteral("5000"));
    EXPECT_EQ(readDATServerOptions(nullptr).listenAddress, QHostAddress(QHostAddress::Any));
}

TEST(DATServerEndPoints, AreFoundAddedAndRemoved)
{
    DATServer server;
    EXPECT_FALSE(server.AddIpPt(QStringLiteral("10.0.0.2"), 5000, false));
    EXPECT_FALSE(server.AddIpPt(QStringLiteral("10.0.0.2"), 5000, true));
    EXPECT_FALSE(server.AddIpPt(QStringLiteral("10.0.0.3"), 5000, true));
    EXPECT_TRUE(server.AddIpPt(QStringLiteral("10.0.0.2"), 5000, true));
    EXPECT_FALSE(server.AddIpPt(QStringLiteral("10.0.0.2"), 5001, false));
    EXPECT_TRUE(server.DeleteIpPt(QStringLiteral("10.0.0.2"), 5000));
    EXPECT_FALSE(server.DeleteIpPt(QStringLiteral("10.0.0.2"), 5000));
    EXPECT_TRUE(server.AddIpPt(QStringLiteral("10.0.0.3"), 5000, false));
}

// Two hundred connections, a peer sending junk, one over its rate, an oversized frame and a
// frame that never ends, all at once; the paired terminal is still answered, nothing unchecked
// reaches the host and the server still listens.
TEST_F(DATServerTest, AFloodLeavesThePairedTerminalAnswered)
{
    DATServerOptions options = loopbackOptions();
    options.connectionRate = 5;
    options.peerRate = 1000000;
    options.failureLimit = 3;
    options.maxFrameBytes = 4096;
    // The whole crowd comes from one address here: this is about the total.
    options.maxPeerConnections = options.maxConnections;
    options.acceptRate = 1000000;
    start(options);
    QSignalSpy arrivals(server.get(), &DATServer::DataArrival);
    auto paired = terminal();
    auto overRate = terminal();
    ASSERT_TRUE(paired->request(QStringLiteral("AUT"), QString()).has_value());

    // 198 more: 62 fill the slots, the 65th connection and the rest are closed at once.
    std::vector<std::unique_ptr<QTcpSocket>> crowd =
        openTerminalConnections(QHostAddress::LocalHost, server->serverPort(), 198);
    ASSERT_EQ(crowd.size(), 198u);
    ASSERT_TRUE(terminalWait(
        [&] {
            int closed = 0;
            for (const auto &socket : crowd)
                closed += socket->state() == QAbstractSocket::UnconnectedState ? 1 : 0;
            return closed == 136;
        },
        10000));
    EXPECT_EQ(server->connectionCount(), 64);
    EXPECT_EQ(crowd[62]->state(), QAbstractSocket::UnconnectedState);

    QTcpSocket &junk = *crowd[0];
    QTcpSocket &oversized = *crowd[1];
    QTcpSocket &unending = *crowd[2];
    for (int i = 0; i < 50; ++i)
        junk.write(QByteArray(997, char('a' + i % 26)) + "$B");
    oversized.write("$BEG$" + QByteArray(8192, 'A'));
    unending.write("$BEG$AUT" + QByteArray(60, '0'));
    // Each request once the last was answered or dropped: five answered, three dropped, closed.
    QSignalSpy refused(server.get(), &DATServer::FrameRefused);
    const auto refusedOverRate = [&refused] {
        int count = 0;
        for (const QList<QVariant> &signal : refused)
            count += signal.at(0).toInt() == 1 ? 1 : 0;
        return count;
    };
    int answered = 0;
    for (int i = 0; i < 20 && overRate->isConnected(); ++i) {
        const int before = refusedOverRate();
        overRate->send(QStringLiteral("AUT"), QString());
        terminalWait([&] { return overRate->answersWaiting() > 0 || refusedOverRate() > before; }, 5000);
        if (overRate->nextAnswer(0))
            ++answered;
    }
    EXPECT_EQ(answered, 5);

    const std::optional<TestTerminal::Answer> answer = paired->request(QStringLiteral("AUT"), QString());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, kServerTestIdentity);
    EXPECT_TRUE(overRate->waitClosed());
    ASSERT_TRUE(terminalWait([&] { return oversized.state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(unending.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(arrivals.size(), 0);

    // Slots freed by the closed ones take new terminals.
    EXPECT_TRUE(server->isListening());
    auto late = terminal();
    EXPECT_TRUE(late->request(QStringLiteral("AUT"), QString()).has_value());
}

} // namespace

namespace {

// Connections from each of some addresses, one at a time per address, opened again as soon as
// the server closes one; each sends what it is given (the beginning of a frame, say) once the
// server's challenge came, and then nothing.
class Occupiers {
public:
    Occupiers(quint16 port, const QList<QHostAddress> &from, const QByteArray &first)
        : m_port(port), m_from(from), m_first(first), m_sockets(size_t(from.size()))
    {
        for (qsizetype i = 0; i < from.size(); ++i)
            open(size_t(i));
    }
    ~Occupiers()
    {
        for (const auto &socket : m_sockets)
            if (socket)
                QObject::disconnect(socket.get(), nullptr, nullptr, nullptr);
    }
    int opened() const { return m_opened; }

private:
    void open(size_t i)
    {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket *raw = socket.get();
        raw->bind(m_from[qsizetype(i)]);
        QObject::connect(raw, &QTcpSocket::readyRead, raw, [this, raw] {
            raw->readAll();
            if (!m_first.isEmpty() && raw->property("sent").isNull()) {
                raw->setProperty("sent", true);
                raw->write(m_first);
            }
        });
        QObject::connect(raw, &QTcpSocket::stateChanged, raw, [this, i, raw](QAbstractSocket::SocketState state) {
            if (state != QAbstractSocket::UnconnectedState || m_sockets[i].get() != raw)
                return;
            QObject::disconnect(raw, nullptr, nullptr, nullptr);
            m_sockets[i].release()->deleteLater();
            open(i);
        });
        m_sockets[i] = std::move(socket);
        ++m_opened;
        raw->connectToHost(QHostAddress::LocalHost, m_port);
    }

    quint16 m_port;
    QList<QHostAddress> m_from;
    QByteArray m_first;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    int m_opened = 0;
};

} // namespace

// Eighty addresses each keep one connection that begins a frame and stops, opened again when
// closed: more than every place and every newcomer's place. On a clock of the test's, once the
// frames have stood past the grace, twenty terminals with the code pair at their first
// connection, each met between its greeting and its first request by a second in which every
// address of the crowd may open again, and does: a frame begun and left is no hold on a place
// for long, and a terminal's own first request is not pushed out by addresses that keep opening.
TEST_F(DATServerTest, HalfSentFramesFromEveryAddressKeepNoTerminalOut)
{
    DATServerOptions options = testClockOptions();
    // The crowd's connections go only when others take their places.
    options.unpairedTimeoutMs = 30000;
    start(options);
    Occupiers crowd(server->serverPort(), loopbackRange(80, 4), "$BEG$");
    const auto placesBegun = [&] {
        int begun = 0;
        for (int i = 0; i < server->slotCount(); ++i)
            begun += server->pendingBytes(i) > 0 ? 1 : 0;
        return begun;
    };
    ASSERT_TRUE(pollingWait([&] { return placesBegun() >= 64; }, 30000));
    // A while on, each address of the crowd may open again, and does.
    const auto crowdComesBack = [&](int ms) {
        advance(ms);
        const int before = crowd.opened();
        return terminalWait([&] { return crowd.opened() >= before + 80; }, 30000);
    };
    // Past the grace.
    ASSERT_TRUE(crowdComesBack(options.newcomerGraceMs + 1000));
    ASSERT_TRUE(pollingWait([&] { return placesBegun() >= 64; }, 30000));
    const int answered = pairedDespite(20, [&] { ASSERT_TRUE(crowdComesBack(1000)); });
    EXPECT_EQ(answered, 20);
    EXPECT_EQ(server->counts().paired, 20u);
}

// Every place holds a frame begun and left by an address that opened no more lately than the
// terminals to come, on a clock of the test's. A terminal with the code is let in over the limit
// and, as it pairs, takes the place of one of them; once a few newcomers' room is held too, the
// next terminal is turned away, until the frames have stood past the grace: then it takes the
// place of one at once.
TEST_F(DATServerTest, FramesBegunAndLeftGiveWayToATerminalThatPairsAndAfterTheGraceToAnyNewcomer)
{
    DATServerOptions options = testClockOptions();
    options.maxConnections = 4;
    options.unpairedTimeoutMs = 30000;
    start(options);
    const auto begun = [this] {
        int count = 0;
        for (int i = 0; i < server->slotCount(); ++i)
            count += server->pendingBytes(i) > 0 ? 1 : 0;
        return count;
    };
    std::vector<std::unique_ptr<TestTerminal>> crowd;
    const auto beginFrames = [&](int n, int second) {
        for (const QHostAddress &from : loopbackRange(n, second)) {
            crowd.push_back(terminal(kServerTestCode, from));
            const int before = begun();
            crowd.back()->sendRaw("$BEG$");
            ASSERT_TRUE(terminalWait([&] { return begun() > before; }, 5000));
        }
    };
    ASSERT_NO_FATAL_FAILURE(beginFrames(4, 13));
    auto first = terminal(kServerTestCode, QHostAddress(QStringLiteral("127.0.14.1")));
    ASSERT_TRUE(first->request(QStringLiteral("AUT"), QString()).has_value());
    EXPECT_EQ(server->connectionCount(), 4);
    EXPECT_EQ(begun(), 3);
    ASSERT_NO_FATAL_FAILURE(beginFrames(LanNewcomerRoom, 15));
    ASSERT_EQ(server->connectionCount(), 4 + LanNewcomerRoom);
    TestTerminal turnedAway(kServerTestCode);
    EXPECT_FALSE(turnedAway.connectTo(QHostAddress::LocalHost, server->serverPort(), 5000, QHostAddress(QStringLiteral("127.0.14.2"))));
    advance(options.newcomerGraceMs);
    auto second = terminal(kServerTestCode, QHostAddress(QStringLiteral("127.0.14.2")));
    ASSERT_TRUE(second->request(QStringLiteral("AUT"), QString()).has_value());
    EXPECT_TRUE(first->request(QStringLiteral("AUT"), QString()).has_value());
    EXPECT_EQ(server->counts().paired, 2u);
}

// One bare connection from each of 5,000 addresses in turn, each address twice, a burst at a
// time, on a clock of the test's: the addresses all open within their rate (none is refused at the door, each reaches the
// window's thread), yet twenty terminals with the code pair at their first connection, each met
// by a burst of the flood between its greeting and its first request: a terminal's first
// request is not pushed out by addresses that keep coming back.
TEST_F(DATServerTest, BareConnectionsFromThousandsOfAddressesKeepNoTerminalOut)
{
    DATServerOptions options = testClockOptions();
    // The flood's connections stay until others push them out.
    options.unpairedTimeoutMs = 30000;
    start(options);
    ConnectionFlood connections(server->serverPort(), loopbackRange(5000, 8));
    ASSERT_TRUE(flood(connections, 2 * 5000));
    EXPECT_EQ(server->connectionCount(), 64);
    EXPECT_EQ(server->counts().refusedAtDoor, 0u);
    EXPECT_EQ(server->counts().arrived, 2u * 5000);
    EXPECT_EQ(pairedDespite(20, [&] { ASSERT_TRUE(flood(connections, 128)); }), 20);
    EXPECT_EQ(server->counts().paired, 20u);
}

// Every place paired or holding a frame begun a moment ago: a few newcomers more are let in to
// pair, and no more.
TEST_F(DATServerTest, AFullServerLetsInOnlyAFewNewcomersMore)
{
    startWithRoom(2, 8);
    std::vector<std::unique_ptr<TestTerminal>> paired;
    for (int i = 0; i < 2; ++i) {
        paired.push_back(terminal(kServerTestCode, QHostAddress(QStringLiteral("127.0.9.%1").arg(i + 1))));
        ASSERT_TRUE(paired.back()->request(QStringLiteral("AUT"), QString()).has_value());
    }
    const auto begun = [this] {
        qsizetype bytes = 0;
        for (int i = 0; i < server->slotCount(); ++i)
            bytes += server->pendingBytes(i);
        return bytes;
    };
    std::vector<std::unique_ptr<TestTerminal>> newcomers;
    int placed = 0;
    for (const QHostAddress &from : loopbackRange(LanNewcomerRoom + 4, 12)) {
        newcomers.push_back(std::make_unique<TestTerminal>(kServerTestCode));
        if (!newcomers.back()->connectTo(QHostAddress::LocalHost, server->serverPort(), 5000, from))
            continue;
        ++placed;
        const qsizetype before = begun();
        newcomers.back()->sendRaw("$BEG$");
        ASSERT_TRUE(terminalWait([&] { return begun() > before; }, 5000));
    }
    EXPECT_EQ(placed, LanNewcomerRoom);
    EXPECT_EQ(server->connectionCount(), 2 + LanNewcomerRoom);
    for (const auto &t : paired)
        EXPECT_TRUE(t->request(QStringLiteral("AUT"), QString()).has_value());
}

// One code-holder holds every place but a few honest terminals' with connections that keep
// asking who the meet is, three of them to each of its addresses. Newcomers with the code,
// each from an address of its own, pair one after the other in their place; four terminals
// behind one address that ask for data, and one that asked and is between requests, keep
// theirs — also when that one counts as silent a while.
TEST_F(DATServerTest, ACodeHoldersConnectionsLeaveRoomAndPushNoAskingTerminalOut)
{
    struct Case {
        int pairedGiveWayMs;
        int behindOneAddress;
    };
    for (const Case &c : {Case{5000, 4}, Case{0, 0}}) {
        DATServerOptions options = loopbackOptions();
        options.pairedGiveWayMs = c.pairedGiveWayMs;
        start(options);
        std::vector<std::unique_ptr<TestTerminal>> honest;
        for (int i = 0; i < c.behindOneAddress; ++i)
            honest.push_back(terminal(kServerTestCode, QHostAddress(QStringLiteral("127.0.6.1"))));
        honest.push_back(terminal(kServerTestCode, QHostAddress(QStringLiteral("127.0.6.2"))));
        for (const auto &t : honest)
            ASSERT_GE(slotOf(*t), 0) << c.pairedGiveWayMs;
        std::vector<std::unique_ptr<TestTerminal>> insider;
        for (int i = 0; server->connectionCount() < 64; ++i) {
            insider.push_back(terminal(kServerTestCode, QHostAddress(QStringLiteral("127.0.5.%1").arg(i / 3 + 1))));
            ASSERT_TRUE(insider.back()->request(QStringLiteral("AUT"), QString()).has_value()) << i;
        }
        std::vector<std::unique_ptr<TestTerminal>> newcomers;
        for (int n = 0; n < 16; ++n) {
            // The code-holder keeps asking, as it does every 2 s.
            for (const auto &t : insider)
                if (t->isConnected())
                    t->send(QStringLiteral("AUT"), QString());
            newcomers.push_back(terminal(kServerTestCode, QHostAddress(QStringLiteral("127.0.7.%1").arg(n + 1))));
            EXPECT_TRUE(newcomers.back()->request(QStringLiteral("AUT"), QString()).has_value()) << c.pairedGiveWayMs << " " << n;
        }
        for (const auto &t : honest)
            EXPECT_TRUE(t->isConnected() && slotOf(*t) >= 0) << c.pairedGiveWayMs;
        EXPECT_EQ(server->connectionCount(), 64);
        server.reset();
    }
}

// On a clock of the test's, a server whose every place holds a bare connection of an address
// never seen before: a terminal that paired before and comes back is let in at once and keeps
// its place however many such addresses come between its greeting and its request; one that was
// sent away and tries again is let in at once and ranks with them, not behind them.
TEST_F(DATServerTest, ATerminalComingBackOrTryingAgainIsNotRankedBehindAddressesNeverSeen)
{
    DATServerOptions options = testClockOptions();
    options.maxConnections = 4;
    options.unpairedTimeoutMs = 30000;
    start(options);
    ConnectionFlood strangers(server->serverPort(), loopbackRange(4000, 21));
    // Every place taken by strangers, then the terminal, then more strangers, then its request.
    const auto answeredDespiteStrangers = [&](const QHostAddress &from, int between) {
        const bool filled = flood(strangers, 8);
        if (!filled || server->connectionCount() != 4)
            return false;
        TestTerminal t(kServerTestCode);
        const bool a = t.connectTo(QHostAddress::LocalHost, server->serverPort(), 30000, from) && flood(strangers, between)
                       && t.request(QStringLiteral("AUT"), QString()).has_value();
        // Its place is free again before the strangers come next.
        const int held = server->connectionCount();
        t.close();
        return a && terminalWait([&] { return server->connectionCount() < held; }, 30000);
    };

    // Back a minute later.
    const QHostAddress comingBack(QStringLiteral("127.0.20.1"));
    ASSERT_TRUE(answeredDespiteStrangers(comingBack, 0));
    advance(60000);
    EXPECT_TRUE(answeredDespiteStrangers(comingBack, 16));

    // Every place and every newcomer's place holds a frame begun a moment ago by an address
    // that opened as seldom as the terminal: it is sent away, three times.
    advance(60000);
    const auto placesBegun = [this] {
        int count = 0;
        for (int i = 0; i < server->slotCount(); ++i)
            count += server->pendingBytes(i) > 0 ? 1 : 0;
        return count;
    };
    std::vector<std::unique_ptr<TestTerminal>> begun;
    for (const QHostAddress &from : loopbackRange(4 + LanNewcomerRoom, 22)) {
        begun.push_back(terminal(kServerTestCode, from));
        const int before = placesBegun();
        begun.back()->sendRaw("$BEG$");
        ASSERT_TRUE(terminalWait([&] { return placesBegun() > before; }, 30000));
    }
    ASSERT_EQ(server->connectionCount(), 4 + LanNewcomerRoom);
    const QHostAddress tryingAgain(QStringLiteral("127.0.20.2"));
    for (int i = 0; i < 3; ++i) {
        TestTerminal sentAway(kServerTestCode);
        EXPECT_FALSE(sentAway.connectTo(QHostAddress::LocalHost, server->serverPort(), 30000, tryingAgain)) << i;
    }
    // The frames give up; addresses never seen take every place. Of as many, the one that
    // waited the longest gives way first: the terminal outlasts the strangers that came before.
    begun.clear();
    ASSERT_TRUE(terminalWait([&] { return server->connectionCount() == 0; }, 30000));
    // A second on: the address may open again at the door, however often the system tried for
    // it (a connection reset as it opens may be tried again).
    advance(1000);
    EXPECT_TRUE(answeredDespiteStrangers(tryingAgain, options.maxConnections - 1));
}

// On a clock of the test's, every place held by a connection that paired and then asks who the
// meet is every two seconds, each from an address of its own: asking that keeps no place, and
// once they asked nothing else for a while terminals with the code pair in their places.
TEST_F(DATServerTest, ConnectionsAskingOnlyWhoTheMeetIsGiveWayToTerminalsThatPair)
{
    DATServerOptions options = testClockOptions();
    options.maxConnections = 8;
    start(options);
    std::vector<std::unique_ptr<TestTerminal>> asking;
    for (const QHostAddress &from : loopbackRange(8, 23)) {
        asking.push_back(terminal(kServerTestCode, from));
        ASSERT_TRUE(asking.back()->request(QStringLiteral("AUT"), QString()).has_value());
    }
    const auto askAgain = [&] {
        advance(2000);
        for (const auto &t : asking)
            if (t->isConnected())
                EXPECT_TRUE(t->request(QStringLiteral("AUT"), QString()).has_value());
    };
    for (int i = 0; i < 3; ++i)
        askAgain();
    std::vector<std::unique_ptr<TestTerminal>> terminals;
    for (const QHostAddress &from : loopbackRange(8, 24)) {
        askAgain();
        terminals.push_back(terminal(kServerTestCode, from));
        EXPECT_TRUE(terminals.back()->request(QStringLiteral("AUT"), QString()).has_value()) << qPrintable(from.toString());
    }
    EXPECT_EQ(server->counts().paired, 16u);
    for (const auto &t : terminals)
        EXPECT_TRUE(t->request(QStringLiteral("AUT"), QString()).has_value());
}

// On a clock of the test's: four terminals that write results (three behind one address), quiet
// between their writes, and a code-holder that pairs a connection every fifth of a second, each
// from an address of its own and asking once. The terminals that wrote keep their places all
// the while; a fourth terminal behind their address gets in when the code-holder's connections
// have been quiet a while.
TEST_F(DATServerTest, TerminalsThatWriteKeepTheirPlacesWhileACodeHolderPairsConnectionAfterConnection)
{
    DATServerOptions options = testClockOptions();
    options.maxConnections = 8;
    start(options);
    // The host answers queries and stores what the terminals write.
    hostThatStores();
    // The slot of a terminal, as its query reaches the host.
    const auto placeOf = [this](TestTerminal &t) {
        QSignalSpy spy(server.get(), &DATServer::DataArrival);
        return t.request(QStringLiteral("GRS"), QStringLiteral("SELECT 1")).has_value() && spy.size() == 1 ? spy.at(0).at(0).toInt() : -1;
    };
    const QHostAddress shared(QStringLiteral("127.0.25.1"));
    std::vector<std::unique_ptr<TestTerminal>> writers;
    for (const QHostAddress &from : {shared, shared, shared, QHostAddress(QStringLiteral("127.0.25.2"))}) {
        writers.push_back(terminal(kServerTestCode, from));
        ASSERT_TRUE(writers.back()->request(QStringLiteral("AUT"), QString()).has_value());
    }
    std::vector<int> places;
    for (const auto &t : writers)
        places.push_back(placeOf(*t));
    const auto write = [&] {
        for (const auto &t : writers)
            ASSERT_TRUE(t->request(QStringLiteral("UCJ"), kStoredWrite).has_value());
    };
    ASSERT_NO_FATAL_FAILURE(write());
    std::vector<std::unique_ptr<TestTerminal>> holder;
    int holderPaired = 0;
    const QList<QHostAddress> holderAddresses = loopbackRange(100, 26);
    for (const QHostAddress &from : holderAddresses) {
        advance(200);
        holder.push_back(std::make_unique<TestTerminal>(kServerTestCode));
        if (!holder.back()->connectTo(QHostAddress::LocalHost, server->serverPort(), 30000, from))
            continue;
        if (holder.back()->request(QStringLiteral("AUT"), QString()).has_value()) {
            ++holderPaired;
            EXPECT_TRUE(holder.back()->request(QStringLiteral("GRS"), QStringLiteral("SELECT 1")).has_value());
        }
    }
    // The code-holder did get places: those of its own that had been quiet a while.
    EXPECT_GT(holderPaired, 4);
    for (size_t i = 0; i < writers.size(); ++i) {
        EXPECT_TRUE(writers[i]->isConnected()) << i;
        EXPECT_EQ(placeOf(*writers[i]), places[i]) << i;
    }
    ASSERT_NO_FATAL_FAILURE(write());
    // A fourth behind the shared address, trying once a second among the code-holder's.
    bool fourthIn = false;
    auto fourth = std::make_unique<TestTerminal>(kServerTestCode);
    for (int second = 0; second < 10 && !fourthIn; ++second) {
        for (int i = 0; i < 5; ++i) {
            advance(200);
            auto more = std::make_unique<TestTerminal>(kServerTestCode);
            if (more->connectTo(QHostAddress::LocalHost, server->serverPort(), 30000,
                                QHostAddress(QStringLiteral("127.0.27.%1").arg(second * 5 + i + 1)))
                && more->request(QStringLiteral("AUT"), QString()).has_value())
                holder.push_back(std::move(more));
        }
        fourth = std::make_unique<TestTerminal>(kServerTestCode);
        fourthIn = fourth->connectTo(QHostAddress::LocalHost, server->serverPort(), 30000, shared)
                   && fourth->request(QStringLiteral("AUT"), QString()).has_value();
    }
    EXPECT_TRUE(fourthIn);
    for (size_t i = 0; i < writers.size(); ++i)
        EXPECT_TRUE(writers[i]->isConnected() && placeOf(*writers[i]) == places[i]) << i;
}

// An answer its terminal does not read, or reads a few bytes at a time, holds the server's
// memory only for a while: the connection is closed once what goes out stays below the floor's
// rate (nothing at all, or some each period), while a terminal that reads the same answer gets
// it whole; what waited for the slow one is let go.
TEST_F(DATServerTest, AnAnswerNotReadOrReadTooSlowlyClosesItsConnection)
{
    // Bytes read each tenth of a second: none, or a sixth of the floor's rate.
    for (const int paceBytes : {0, 1000}) {
        DATServerOptions options = loopbackOptions();
        options.frameTimeoutMs = 2000;
        options.minSendBytesPerSecond = 64 * 1024;
        start(options);
        // More than the system takes of it on the server's side.
        const QString large(8 * 1024 * 1024, QLatin1Char('x'));
        QObject::connect(server.get(), &DATServer::DataArrival, server.get(),
                         [this, &large](int Index, const QString &, const QString &CD, const QString &cmd, const QString &) {
                             server->SendData(Index, CD, cmd, large);
                         });
        TestTerminal reader(kServerTestCode);
        TestTerminal slow(kServerTestCode);
        slow.setReceiveWindow(4096);
        ASSERT_TRUE(slow.connectTo(QHostAddress::LocalHost, server->serverPort(), 5000, QHostAddress(QStringLiteral("127.0.0.2"))));
        ASSERT_TRUE(reader.connectTo(QHostAddress::LocalHost, server->serverPort(), 5000, second));
        slow.send(QStringLiteral("GRS"), QStringLiteral("SELECT 1"));
        slow.stopReading();
        ASSERT_TRUE(terminalWait([&] { return server->unsentBytes() > 0; }, 5000));
        qint64 taken = 0;
        QTimer pace;
        QObject::connect(&pace, &QTimer::timeout, [&] { taken += slow.readRawly(paceBytes); });
        if (paceBytes > 0)
            pace.start(100);
        const auto slowHeld = [&] {
            for (const LanAddressView &address : server->addressesNow())
                if (address.address == QLatin1String("127.0.0.2"))
                    return address.connections > 0;
            return false;
        };
        EXPECT_TRUE(terminalWait([&] { return !slowHeld(); }, 60000)) << paceBytes;
        pace.stop();
        EXPECT_EQ(taken > 0, paceBytes > 0) << "the paced terminal did read";
        const std::optional<TestTerminal::Answer> whole = reader.request(QStringLiteral("GRS"), QStringLiteral("SELECT 1"));
        ASSERT_TRUE(whole.has_value()) << paceBytes;
        EXPECT_EQ(whole->dat.size(), large.size());
        EXPECT_TRUE(terminalWait([&] { return server->unsentBytes() == 0; }, 5000));
        EXPECT_TRUE(reader.request(QStringLiteral("AUT"), QString()).has_value());
        server.reset();
    }
}

// On a clock of the test's, with the floor and its period as they are by default: a terminal
// on a slow link reading 2 KB a second reads a 100 KB answer whole; one that reads so and then
// stops is closed a period after it stopped; one that reads nothing is closed a period after the
// answer began, however much its system took at once.
TEST_F(DATServerTest, AReaderAtASteadyRateReadsALargeAnswerWholeAndOneThatStopsIsClosed)
{
    const DATServerOptions options = testClockOptions();
    start(options);
    const int period = options.frameTimeoutMs;
    QByteArray large(8 * 1024 * 1024, 'x');
    QObject::connect(server.get(), &DATServer::DataArrival, server.get(),
                     [this, &large](int Index, const QString &, const QString &CD, const QString &cmd, const QString &) {
                         server->SendData(Index, CD, cmd, QString::fromLatin1(large));
                     });
    // The clock goes on by ms, and the server looks at what waits to go out at the new time.
    const auto lookAfter = [&](int ms) {
        const quint64 looks = server->counts().sendLooks;
        advance(ms);
        return pollingWait([&] { return server->counts().sendLooks > looks || server->unsentBytes() == 0; }, 30000);
    };
    struct Case {
        const char *what;
        int answerBytes;
        bool smallWindow; // the terminal's system takes little without its reading
        int readingMs;    // how long it reads 2 KB a second (-1: to the end)
    };
    const Case cases[] = {
        {"reading to the end", 100 * 1024, true, -1},
        {"reading a while and stopping", 100 * 1024, true, 10000},
        {"reading nothing", 8 * 1024 * 1024, false, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        large = QByteArray(c.answerBytes, 'x');
        const QHostAddress from(QStringLiteral("127.0.38.%1").arg(++n));
        TestTerminal reader(kServerTestCode);
        if (c.smallWindow)
            reader.setReceiveWindow(4096);
        ASSERT_TRUE(reader.connectTo(QHostAddress::LocalHost, server->serverPort(), 5000, from));
        reader.send(QStringLiteral("GRS"), QStringLiteral("SELECT 1"));
        reader.stopReading();
        // The answer has begun to go out, the terminal's system has taken what it takes
        // unread, and the server has looked.
        const quint64 looks = server->counts().sendLooks;
        ASSERT_TRUE(pollingWait(
            [&] {
                const qint64 unsent = server->unsentBytes();
                return unsent > 0 && unsent < c.answerBytes && server->counts().sendLooks >= looks + 2;
            },
            30000));
        qint64 read = 0;
        for (int ms = 1000;; ms += 1000) {
            if (c.readingMs < 0 || ms <= c.readingMs) {
                qint64 now = 0;
                ASSERT_TRUE(pollingWait(
                    [&] {
                        now += reader.readRawly(int(2048 - now));
                        return now == 2048 || server->unsentBytes() == 0;
                    },
                    30000));
                read += now;
            }
            ASSERT_TRUE(lookAfter(1000));
            if (c.readingMs < 0) {
                ASSERT_TRUE(holds(from)) << "closed after " << ms << " ms of reading";
                if (server->unsentBytes() == 0)
                    break;
                continue;
            }
            // Held while it reads and a while after, closed once a period has passed without
            // its reading.
            const int stoppedMs = ms - c.readingMs;
            if (stoppedMs <= period - 5000) {
                ASSERT_TRUE(holds(from)) << ms;
            } else if (!holds(from) || stoppedMs > period) {
                EXPECT_FALSE(holds(from)) << ms;
                break;
            }
        }
        if (c.readingMs < 0) {
            // Nothing waits with the server any more: the rest is the terminal's to read.
            ASSERT_TRUE(pollingWait(
                [&] {
                    read += reader.readRawly(64 * 1024);
                    return read >= c.answerBytes;
                },
                30000));
            EXPECT_TRUE(holds(from));
        }
        EXPECT_EQ(server->counts().slowReaders, quint64(n - 1));
    }
}

// Past the addresses remembered at most, an address that still holds connections keeps its
// count: it opens no more than its share, however many others came meanwhile.
TEST_F(DATServerTest, AnAddressHoldingConnectionsIsRememberedPastTheMostAddresses)
{
    DATServerOptions options = testClockOptions();
    options.mostRememberedAddresses = 16;
    options.acceptRate = 1000000;
    options.unpairedTimeoutMs = 30000;
    start(options);
    const QHostAddress holding(QStringLiteral("127.0.28.1"));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < options.maxPeerConnections; ++i)
        held.push_back(openIdle(holding));
    ConnectionFlood others(server->serverPort(), loopbackRange(40, 29));
    advance(1000);
    ASSERT_TRUE(flood(others, 40));
    const quint64 before = server->counts().taken;
    std::vector<std::unique_ptr<QTcpSocket>> more =
        openTerminalConnections(QHostAddress::LocalHost, server->serverPort(), 1, 5000, holding);
    ASSERT_TRUE(terminalWait([&] { return more[0]->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(server->counts().taken, before);
    int fromHolding = 0;
    for (const LanAddressView &address : server->addressesNow())
        fromHolding += address.address == holding.toString() ? address.connections : 0;
    EXPECT_EQ(fromHolding, options.maxPeerConnections);
}

TEST(DATServerPeers, CountIPv6AddressesByTheirNetwork)
{
    const struct {
        const char *address;
        const char *key;
    } cases[] = {
        {"192.168.1.20", "192.168.1.20"},
        {"::ffff:192.168.1.20", "192.168.1.20"},
        {"2001:db8:1:2:a:b:c:d", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"fe80::1234", "fe80::/64"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lanPeerKey(QHostAddress(QString::fromLatin1(c.address))), QString::fromLatin1(c.key)) << c.address;
}

// The first start listens where every later one does: on IPv4, as the setting then written says.
TEST(DATServerOptionsTest, TheFirstStartListensAsTheLaterOnes)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    const DATServerOptions first = readDATServerOptions(&settings);
    const DATServerOptions later = readDATServerOptions(&settings);
    EXPECT_EQ(first.listenAddress, QHostAddress(QHostAddress::AnyIPv4));
    EXPECT_EQ(later.listenAddress, first.listenAddress);
    EXPECT_EQ(settings.appSetting(QStringLiteral("DatNewcomerGraceMs")), QStringLiteral("2000"));
}
