#include "lanserverphase.h"

#include "core/codepage.h"
#include "core/failwith.h"
#include "fakes/terminal/testterminal.h"
#include "services/datserver.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace bench {
namespace {

const QString kBenchPairingCode = QStringLiteral("BENCHCODE234");

// Answers every frame with the same bytes as soon as its end marker is read.
class BareEcho {
public:
    explicit BareEcho(QByteArray answer)
        : m_answer(std::move(answer))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto *buffer = new QByteArray;
                QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    qsizetype end;
                    while ((end = buffer->indexOf("$END$")) >= 0) {
                        buffer->remove(0, end + 5);
                        socket->write(m_answer);
                    }
                });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_answer;
};

// Every terminal sends its requests one after the other, each once the last was answered;
// false when they were not all answered in time.
bool askAll(std::vector<std::unique_ptr<TestTerminal>> &crowd, int requests, QString *error)
{
    std::vector<int> sent(crowd.size(), 0);
    std::vector<int> base(crowd.size(), 0);
    for (size_t i = 0; i < crowd.size(); ++i) {
        base[i] = crowd[i]->framesReceived();
        crowd[i]->send(QStringLiteral("AUT"), QString());
        sent[i] = 1;
    }
    const bool done = terminalWait(
        [&] {
            bool all = true;
            for (size_t i = 0; i < crowd.size(); ++i) {
                const int answered = crowd[i]->framesReceived() - base[i];
                if (answered == sent[i] && sent[i] < requests) {
                    crowd[i]->send(QStringLiteral("AUT"), QString());
                    ++sent[i];
                }
                all = all && answered == requests;
            }
            return all;
        },
        120000);
    return done || failWith(error, QStringLiteral("not every request was answered within two minutes"));
}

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

} // namespace

bool measureLanServer(Phase &phase, int runs, int terminals, int requests, QString *error)
{
    DATServerOptions options;
    options.listenAddress = QHostAddress::LocalHost;
    options.port = 0;
    options.maxConnections = terminals;
    options.connectionRate = 1000000;
    options.peerRate = 1000000;
    DATServer server(options);
    server.setPairingCode(kBenchPairingCode);
    const QString identity = lanMeetIdentity(QStringLiteral("第十届全市中学生田径运动会"), QStringLiteral("ABCD"), 4,
                                             QDate(2026, 5, 3));
    server.setMeetIdentity([&identity] { return identity; });
    if (!server.StartudpSever(error))
        return false;
    BareEcho echo(buildLanAnswer("AUT", QByteArray(32, '0') + "0", toCp936(identity), lanCheckTexts(kBenchPairingCode), 0));
    if (!echo.listen())
        return failWith(error, QStringLiteral("the bare echo could not listen"));

    std::vector<std::unique_ptr<TestTerminal>> toServer;
    std::vector<std::unique_ptr<TestTerminal>> toEcho;
    if (!connectCrowd(toServer, terminals, server.serverPort(), error) || !connectCrowd(toEcho, terminals, echo.port(), error))
        return false;
    for (int run = 0; run <= runs; ++run) {
        const std::optional<double> ms = timeMs([&] { return askAll(toServer, requests, error); });
        const std::optional<double> limitMs = ms ? timeMs([&] { return askAll(toEcho, requests, error); }) : std::nullopt;
        if (!limitMs)
            return false;
        if (run > 0)
            phase.record(*ms, *limitMs);
    }
    return true;
}

} // namespace bench
