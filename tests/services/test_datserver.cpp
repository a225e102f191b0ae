// The data service's transport against the test terminal on 127.0.0.1 (port chosen by the
// system): what is answered and what is not, slots, the limits, and a flood it survives.
//
// "No answer" is shown without waiting for a time-out: a good request follows on the same
// connection, and the first answer to come back is the good one's.
#include "services/datserver.h"

#include "fakes/terminal/testterminal.h"
#include "platform/settingsstore.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kServerTestCode = QStringLiteral("PQRSTUVWXYZ2");
const QString kServerTestIdentity = QStringLiteral("第十届运动会↑ABCD↑4↑2026-05-03");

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

    std::unique_ptr<TestTerminal> terminal(const QString &code = kServerTestCode)
    {
        auto t = std::make_unique<TestTerminal>(code);
        EXPECT_TRUE(t->connectTo(QHostAddress::LocalHost, server->serverPort()));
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

    // The slot a connection was given, learnt from the command it sends.
    int slotOf(TestTerminal &t)
    {
        QSignalSpy spy(server.get(), &DATServer::DataArrival);
        t.send(QStringLiteral("GRS"), QStringLiteral("slot"));
        if (!terminalWait([&spy] { return spy.size() > 0; }, 5000))
            return -1;
        return spy.at(0).at(0).toInt();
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
    t->sendRaw(TestTerminal::frame(request, 2));
    answer = t->nextAnswer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->cmd, request.right(33));
    QByteArray other = request;
    other[3] = 'x';
    sendRefused(*t, "$BEG$" + request + "$SP$" + other + "$END$");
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
    lowered.replace(3, 32, good.mid(3, 32).toLower());
    TestTerminal stranger(QStringLiteral("ABCDEFGHJKMN"));
    const QByteArray captured = t->payload(QStringLiteral("GRS"), QStringLiteral("SELECT 1"), 6);
    const QList<QByteArray> refused{
        TestTerminal::frame(lowered),
        TestTerminal::frame(stranger.payload(QStringLiteral("AUT"), QString(), 2)),
        TestTerminal::frame(captured.left(captured.size() - 33) + " OR 1=1" + captured.right(33)),
        TestTerminal::frame(t->payload(QStringLiteral("XYZ"), QString(), 2)),
        TestTerminal::frame(good.left(20)),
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

TEST(DATServerOptionsTest, AreSettingsWrittenWithTheirDefaultsWhenMissingOrUnusable)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    settings.SaveAppSetting(QStringLiteral("DatMaxConnections"), QStringLiteral("8"));
    settings.SaveAppSetting(QStringLiteral("DatListenPort"), QStringLiteral("70000"));
    settings.SaveAppSetting(QStringLiteral("DatListenAddress"), QStringLiteral("127.0.0.1"));
    const DATServerOptions options = readDATServerOptions(&settings);
    EXPECT_EQ(options.maxConnections, 8);
    EXPECT_EQ(options.port, 55556);
    EXPECT_EQ(options.listenAddress, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(settings.appSetting(QStringLiteral("DatListenPort")), QStringLiteral("55556"));
    EXPECT_EQ(settings.appSetting(QStringLiteral("DatFailureLimit")), QStringLiteral("5"));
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
