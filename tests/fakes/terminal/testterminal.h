// An officials' terminal for the tests, the benchmark and a person at the command line: it pairs
// with the code the data service shows, takes the challenge the server sends as a connection
// opens, numbers its requests on the connection from 1, sends any command framed as terminals
// frame it, and checks every answer's digest and echo. It keeps its own small copy of the
// framing rules, so a fault in the server's is not mirrored here.
//
// Waiting runs the calling thread's event loop, so a server in the same thread keeps working
// meanwhile.
#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;

class TestTerminal {
public:
    explicit TestTerminal(const QString &pairingCode);
    ~TestTerminal();
    TestTerminal(const TestTerminal &) = delete;
    TestTerminal &operator=(const TestTerminal &) = delete;

    // Connects (from the address from, when given: 127.0.0.2 is another loopback address) and
    // waits for the server's challenge; false when either does not come in time or the
    // challenge is not one of this terminal's code.
    bool connectTo(const QHostAddress &host, quint16 port, int timeoutMs = 5000, const QHostAddress &from = {});
    bool isConnected() const;
    // This end of the connection (0 and "" when none).
    quint16 localPort() const;
    QString localAddress() const;
    void close();
    // The most the system holds of what comes in unread (SO_RCVBUF), for the next connection
    // made from an address: small, a server's answers wait with the server.
    void setReceiveWindow(int bytes) { m_receiveWindow = bytes; }
    // Reads nothing more: what the server sends waits with the system and then with the server.
    void stopReading();
    // Once it reads nothing more: takes up to bytes of what waits with the system and drops
    // them, as a terminal that reads slowly; how many it took.
    qint64 readRawly(int bytes);
    // The challenge of the connection (32 hex digits), or the one set for frames made offline.
    QByteArray challenge() const { return m_challenge; }
    void setChallenge(const QByteArray &challenge) { m_challenge = challenge; }
    // The number the last request made carried (0 before the first).
    qint64 counter() const { return m_counter; }

    // CD, N, DAT in code page 936, the digest over the challenge, N, CD and DAT keyed with text
    // k mod 9, and k; N is the next number unless one is given (which the next ones then follow).
    QByteArray payload(const QString &cd, const QString &dat, int k, std::optional<qint64> counter = std::nullopt);
    // "$BEG$" + the payload, copies times joined by "$SP$", + "$END$".
    static QByteArray frame(const QByteArray &payload, int copies = 1);
    void sendRaw(const QByteArray &bytes);
    // Sends one request (k drawn at random when -1) and gives its last 33 bytes, which the
    // answer echoes.
    QByteArray send(const QString &cd, const QString &dat, int k = -1);

    struct Answer {
        QByteArray cd;
        QByteArray cmd;
        QString dat;
        int j = -1;
        bool digestOk = false; // the digest matches text j and j is 0..8
    };
    // The next answer received, waiting up to the time-out; none on time-out or when closed.
    std::optional<Answer> nextAnswer(int timeoutMs = 5000);
    // Sends a request and waits for an answer that echoes it and checks; none otherwise.
    std::optional<Answer> request(const QString &cd, const QString &dat, int k = -1, int timeoutMs = 5000);
    int answersWaiting() const { return int(m_answers.size()); }
    // Frames received so far, checked or not.
    int framesReceived() const { return m_frames; }
    // Waits until the server has closed the connection.
    bool waitClosed(int timeoutMs = 5000);

private:
    void readAnswers();

    std::array<QByteArray, 10> m_texts;
    QByteArray m_challenge;
    qint64 m_counter = 0;
    std::unique_ptr<QTcpSocket> m_socket;
    int m_receiveWindow = 0;
    QByteArray m_buffer;
    QList<Answer> m_answers;
    int m_frames = 0;
};

// Runs the thread's events until done() holds or the time is out; done() at the end.
bool terminalWait(const std::function<bool()> &done, int timeoutMs);

// Opens n plain connections (no request sent), from the address from when given; those that
// connected within the time.
std::vector<std::unique_ptr<QTcpSocket>> openTerminalConnections(const QHostAddress &host, quint16 port, int n,
                                                                 int timeoutMs = 5000, const QHostAddress &from = {});

// Bare connections to a server on 127.0.0.1 from each of some loopback addresses in turn, opened
// a burst at a time when the test asks, from its own thread: each stays open until the server
// closes it (or, past a few thousand, the oldest goes), and sends nothing. A test opens a burst
// and waits until the server has decided on each connection of it, so that a flood meets the
// server in an order the test sets, however busy the machine is.
class ConnectionFlood {
public:
    // from: IPv4 loopback addresses.
    ConnectionFlood(quint16 port, const QList<QHostAddress> &from);
    ~ConnectionFlood();
    ConnectionFlood(const ConnectionFlood &) = delete;
    ConnectionFlood &operator=(const ConnectionFlood &) = delete;
    // Opens n connections more, from the next addresses in turn; those the server closed
    // meanwhile are let go first. How many were begun (a failed connect is not).
    int open(int n);
    // Connections begun so far.
    qint64 opened() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The text of the first announcement datagram heard on the port of the address; none on time-out.
std::optional<QString> hearServerAnnouncement(const QHostAddress &address, quint16 port, int timeoutMs = 5000);
