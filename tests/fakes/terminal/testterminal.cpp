/*
 * Speaks the terminal side of the data service's protocol and makes bare connections for load. A
 * TestTerminal derives its key texts from the pairing code, and connectTo() then waits until
 * readAnswers() has accepted a challenge, which payload() mixes into each request's digest. Bytes
 * that come in are cut into frames and queued as answers, which nextAnswer() and request() take
 * from the front. These waits go through terminalWait(), which runs the event loop the sockets
 * need. ConnectionFlood works on raw descriptors and epoll instead, and notices closed connections
 * only when open() is called.
 */
#include "fakes/terminal/testterminal.h"

#include "core/codepage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <unordered_map>

namespace {

// The text is the key and the data the message of an HMAC-SHA256, of which the first 32 of 64
// upper-case hex digits are kept.
QByteArray terminalDigest(const QByteArray &text, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, text, QCryptographicHash::Sha256).toHex().toUpper().left(32);
}

// Pads to eight digits but never cuts: 7 becomes "00000007", while a nine-digit number keeps its
// nine.
QByteArray terminalCounter(qint64 counter)
{
    return QByteArray::number(counter).rightJustified(8, '0');
}

} // namespace

bool terminalWait(const std::function<bool()> &done, int timeoutMs)
{
    // A timer at the deadline wakes the wait even when nothing else happens.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    // done() is asked before each pass over the events and once more at the end, so it must bear
    // being called repeatedly; a condition that already holds returns without waiting.
    while (!done() && deadline.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// Text i is the first 23 upper-case hex digits of the HMAC-SHA256 of the digit i, keyed with the
// pairing code.
TestTerminal::TestTerminal(const QString &pairingCode)
{
    for (int i = 0; i < int(m_texts.size()); ++i)
        m_texts[i] = QMessageAuthenticationCode::hash(QByteArray::number(i), pairingCode.toUtf8(),
                                                      QCryptographicHash::Sha256)
                         .toHex()
                         .toUpper()
                         .left(23);
}

// Defined here, where QTcpSocket is a complete type; the header only declares it, and the
// unique_ptr must be able to delete it.
TestTerminal::~TestTerminal() = default;

bool TestTerminal::connectTo(const QHostAddress &host, quint16 port, int timeoutMs, const QHostAddress &from)
{
    m_socket = std::make_unique<QTcpSocket>();
    // An empty challenge is how readAnswers() knows that the next frame is the challenge, so the
    // last connection's state has to go before any byte comes in. The count of frames runs on
    // across connections.
    m_buffer.clear();
    m_answers.clear();
    m_challenge.clear();
    m_counter = 0;
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, m_socket.get(), [this] { readAnswers(); });
    if (!from.isNull() && !m_socket->bind(from))
        return false;
    if (m_receiveWindow > 0) {
        // Before the connection is made, so that the window it offers is this small.
        const int bytes = m_receiveWindow;
        // Only bind() has given the socket a descriptor by now, so with a window set and no from
        // address this call fails.
        if (setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0)
            return false;
    }
    m_socket->connectToHost(host, port);
    // A frame that fails as a challenge leaves it empty, and the wait goes on until the time is
    // out or the connection ends.
    return terminalWait([this] { return !m_challenge.isEmpty() || m_socket->state() == QAbstractSocket::UnconnectedState; },
                        timeoutMs)
        && !m_challenge.isEmpty();
}

bool TestTerminal::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void TestTerminal::close()
{
    if (m_socket)
        m_socket->abort();
}

quint16 TestTerminal::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

QString TestTerminal::localAddress() const
{
    return m_socket ? m_socket->localAddress().toString() : QString();
}

void TestTerminal::stopReading()
{
    if (!m_socket)
        return;
    // With no handler to empty it, Qt's buffer is full after one byte and the rest stays with the
    // system. The next connectTo() makes a new socket and so reads again.
    QObject::disconnect(m_socket.get(), &QTcpSocket::readyRead, nullptr, nullptr);
    m_socket->setReadBufferSize(1);
}

qint64 TestTerminal::readRawly(int bytes)
{
    if (!m_socket || m_socket->socketDescriptor() < 0)
        return 0;
    QByteArray dropped(bytes, '\0');
    // Goes past Qt's buffer straight to the system and doesn't block; nothing waiting, an ended
    // connection and an error all give 0.
    const ssize_t got = ::recv(int(m_socket->socketDescriptor()), dropped.data(), size_t(bytes), MSG_DONTWAIT);
    return got > 0 ? got : 0;
}

QByteArray TestTerminal::payload(const QString &cd, const QString &dat, int k, std::optional<qint64> counter)
{
    // A counter given is also remembered: after 7 the next request carries 8. The number is used
    // up even if the payload is never sent.
    m_counter = counter ? *counter : m_counter + 1;
    const QByteArray data = toCp936(dat);
    const QByteArray head = cd.toLatin1() + terminalCounter(m_counter);
    // k must be 0..9 here, as a negative one would index outside the texts; 9 takes text 0 but is
    // still written as 9. The challenge goes into the digest only, not into the bytes sent.
    return head + data + terminalDigest(m_texts[size_t(k % 9)], m_challenge + head + data) + QByteArray::number(k);
}

QByteArray TestTerminal::frame(const QByteArray &payload, int copies)
{
    QByteArrayList pieces;
    for (int i = 0; i < copies; ++i)
        pieces << payload;
    return "$BEG$" + pieces.join("$SP$") + "$END$";
}

void TestTerminal::sendRaw(const QByteArray &bytes)
{
    if (m_socket) {
        m_socket->write(bytes);
        m_socket->flush();
    }
}

QByteArray TestTerminal::send(const QString &cd, const QString &dat, int k)
{
    if (k < 0)
        k = int(QRandomGenerator::global()->bounded(10));
    const QByteArray request = payload(cd, dat, k);
    sendRaw(frame(request));
    // The 32 digits of the digest and the one digit of k.
    return request.right(33);
}

void TestTerminal::readAnswers()
{
    m_buffer += m_socket->readAll();
    for (;;) {
        // Both markers are 5 bytes long. With "x$BEG$ab$END$" begin is 1 and end is 8, so the body
        // is the 2 bytes from 6, and 13 bytes are removed, the stray "x" among them. A frame
        // without its end stays in the buffer for the next call.
        const qsizetype begin = m_buffer.indexOf("$BEG$");
        const qsizetype end = begin < 0 ? -1 : m_buffer.indexOf("$END$", begin + 5);
        if (end < 0)
            return;
        const QByteArray body = m_buffer.mid(begin + 5, end - begin - 5);
        m_buffer.remove(0, end + 5);
        // The first frame of a connection is the server's challenge: "CHL", 32 hex digits, the
        // digest over both, j.
        if (m_challenge.isEmpty()) {
            const char j = body.isEmpty() ? 'x' : body.back();
            if (body.size() == 3 + 32 + 33 && body.startsWith("CHL") && j >= '0' && j <= '8'
                && body.mid(35, 32) == terminalDigest(m_texts[size_t(j - '0')], body.left(35)))
                m_challenge = body.mid(3, 32);
            continue;
        }
        ++m_frames;
        Answer answer;
        // The least is 69 bytes: cd, the 33 echoed bytes, and the digest with j. A shorter frame
        // is still queued, with j at -1 and digestOk false, so a waiting request() fails at once
        // instead of timing out.
        if (body.size() >= 3 + 33 + 33) {
            answer.cd = body.left(3);
            answer.cmd = body.mid(3, 33);
            const QByteArray data = body.mid(36, body.size() - 36 - 33);
            answer.dat = fromCp936(data);
            const char j = body.back();
            answer.j = j >= '0' && j <= '9' ? j - '0' : -1;
            // Checked over the bytes as received, not over the decoded text, since decoding and
            // encoding again need not give the same bytes.
            answer.digestOk = answer.j >= 0 && answer.j <= 8
                && body.mid(body.size() - 33, 32) == terminalDigest(m_texts[size_t(answer.j)], body.left(36) + data);
        }
        m_answers << answer;
    }
}

std::optional<TestTerminal::Answer> TestTerminal::nextAnswer(int timeoutMs)
{
    // Answers queued before the connection closed are still handed out.
    if (!terminalWait([this] { return !m_answers.isEmpty() || !isConnected(); }, timeoutMs) || m_answers.isEmpty())
        return std::nullopt;
    return m_answers.takeFirst();
}

std::optional<TestTerminal::Answer> TestTerminal::request(const QString &cd, const QString &dat, int k, int timeoutMs)
{
    // Only the next answer in the queue is compared, and it is taken even when it doesn't match.
    // An answer left over from an earlier send() would therefore make this request fail.
    const QByteArray cmd = send(cd, dat, k);
    const std::optional<Answer> answer = nextAnswer(timeoutMs);
    if (!answer || !answer->digestOk || answer->cmd != cmd || answer->cd != cd.toLatin1())
        return std::nullopt;
    return answer;
}

bool TestTerminal::waitClosed(int timeoutMs)
{
    return terminalWait([this] { return !isConnected(); }, timeoutMs);
}

std::vector<std::unique_ptr<QTcpSocket>> openTerminalConnections(const QHostAddress &host, quint16 port, int n,
                                                                 int timeoutMs, const QHostAddress &from)
{
    // A few at a time, so that the server's backlog never overflows and no handshake waits
    // for the kernel's retry.
    constexpr int kBatch = 16;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    QElapsedTimer clock;
    clock.start();
    while (int(sockets.size()) < n) {
        const size_t first = sockets.size();
        for (int i = 0; i < kBatch && int(sockets.size()) < n; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            if (!from.isNull())
                sockets.back()->bind(from);
            sockets.back()->connectToHost(host, port);
        }
        // A refused connection is no longer connecting, so it doesn't hold up its batch. All
        // batches share one time-out, and once it is used up each further batch still gets 1 ms.
        terminalWait(
            [&sockets, first] {
                for (size_t i = first; i < sockets.size(); ++i)
                    if (sockets[i]->state() == QAbstractSocket::HostLookupState
                        || sockets[i]->state() == QAbstractSocket::ConnectingState)
                        return false;
                return true;
            },
            int(std::max<qint64>(1, timeoutMs - clock.elapsed())));
    }
    return sockets;
}

// The deque keeps the connections by age, while the map says which of them are still open. drop()
// changes only the map, so a pair in the deque may be stale and has to pass isLive() before its
// descriptor is used.
struct ConnectionFlood::State {
    // Open connections wait here until the server closes them: a reset or an end.
    int poll = -1;
    quint16 port = 0;
    std::vector<quint32> sources;
    size_t next = 0;
    qint64 opened = 0;
    // Each connection by its descriptor and a number of its own: a descriptor closed is given
    // again to a later connection.
    std::deque<std::pair<int, quint64>> open;
    std::unordered_map<int, quint64> live;
    quint64 serial = 0;

    // If descriptor 9 was opened as number 5, dropped and given again as number 12, the pair (9,
    // 5) is stale and (9, 12) is live.
    bool isLive(const std::pair<int, quint64> &c) const
    {
        const auto it = live.find(c.first);
        return it != live.end() && it->second == c.second;
    }
    void drop(int fd)
    {
        // A reset: nothing of the connection lingers on either side.
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        epoll_ctl(poll, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        live.erase(fd);
    }
    void letGoClosed()
    {
        constexpr size_t kMostOpen = 4000;
        epoll_event events[256];
        // A full array means that more may be waiting: 600 closed connections come as 256, 256 and
        // 88, and the short round ends the loop. The zero time-out keeps it from blocking.
        for (int ready = int(std::size(events)); ready == int(std::size(events));) {
            ready = epoll_wait(poll, events, int(std::size(events)), 0);
            for (int i = 0; i < ready; ++i)
                if (live.count(events[i].data.fd))
                    drop(events[i].data.fd);
        }
        // Clears the front only: stale pairs further back stay and count towards the limit until
        // they get there.
        while (!open.empty() && (open.size() > kMostOpen || !isLive(open.front()))) {
            if (isLive(open.front()))
                drop(open.front().first);
            open.pop_front();
        }
    }
};

ConnectionFlood::ConnectionFlood(quint16 port, const QList<QHostAddress> &from)
    : m_state(std::make_unique<State>())
{
    m_state->poll = epoll_create1(EPOLL_CLOEXEC);
    m_state->port = port;
    // Kept in host byte order; open() turns them round for the socket call.
    for (const QHostAddress &address : from)
        m_state->sources.push_back(address.toIPv4Address());
}

ConnectionFlood::~ConnectionFlood()
{
    State &state = *m_state;
    // A stale pair's descriptor may by now belong to something else, so it must not be closed
    // again. The epoll descriptor goes last because drop() still uses it.
    for (const auto &c : state.open)
        if (state.isLive(c))
            state.drop(c.first);
    if (state.poll >= 0)
        ::close(state.poll);
}

int ConnectionFlood::open(int n)
{
    State &state = *m_state;
    if (state.poll < 0 || state.sources.empty())
        return 0;
    // Done before the burst, so up to 4000 + n pairs may be held afterwards.
    state.letGoClosed();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(state.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int begun = 0;
    for (int i = 0; i < n; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        const int one = 1;
        // Leaves the choice of the port to connect(), when the destination is known, so that
        // bind() doesn't reserve a local port for each connection by itself.
        setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        // The turn carries on between calls: with three sources, a next of 4 gives index 1.
        source.sin_addr.s_addr = htonl(state.sources[state.next++ % state.sources.size()]);
        epoll_event watch{};
        // Errors and hang-ups are reported by epoll without being asked for, so a reset or a
        // failed connect is noticed too.
        watch.events = EPOLLRDHUP;
        watch.data.fd = fd;
        // The socket doesn't block, so EINPROGRESS is the usual good start, and a connection
        // counts as begun before the server has accepted it. When a step fails the descriptor is
        // closed and nothing is recorded.
        if (bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) == 0
            && (connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 || errno == EINPROGRESS)
            && epoll_ctl(state.poll, EPOLL_CTL_ADD, fd, &watch) == 0) {
            ++state.opened;
            ++begun;
            state.open.emplace_back(fd, ++state.serial);
            state.live[fd] = state.serial;
        } else {
            ::close(fd);
        }
    }
    return begun;
}

qint64 ConnectionFlood::opened() const
{
    return m_state->opened;
}

std::optional<QString> hearServerAnnouncement(const QHostAddress &address, quint16 port, int timeoutMs)
{
    QUdpSocket socket;
    // Sharing lets other listeners that also share hold the same port. Only what arrives after
    // this bind can be heard, so the wait must begin before the announcement is sent.
    if (!socket.bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return std::nullopt;
    if (!terminalWait([&socket] { return socket.hasPendingDatagrams(); }, timeoutMs))
        return std::nullopt;
    QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(datagram.data(), datagram.size());
    return QString::fromLatin1(datagram);
}
