#include "services/datserver.h"

#include "core/codepage.h"
#include "core/msgbox.h"
#include "core/sealed.h"
#include "platform/settingsstore.h"

#include <QMutexLocker>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kPairingSetting = QStringLiteral("DatPairingCode");

} // namespace

QString lanPeerKey(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (ok)
        return QHostAddress(v4).toString();
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address.toString();
    Q_IPV6ADDR network = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        network[i] = 0;
    return QHostAddress(network).toString() + QStringLiteral("/64");
}

namespace {

// What waits to go out on a socket: Qt's buffer and what the system holds, sent or not, until
// the peer has it.
qint64 lanUnsentBytes(const QTcpSocket *socket)
{
    qint64 bytes = socket->bytesToWrite();
    int queued = 0;
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor >= 0 && ioctl(int(descriptor), SIOCOUTQ, &queued) == 0 && queued > 0)
        bytes += queued;
    return bytes;
}

} // namespace

int lanNumberSetting(SettingsStore *settings, const QString &name, int fallback, int low, int high)
{
    if (!settings)
        return fallback;
    bool ok = false;
    const int value = settings->appSetting(name).toInt(&ok);
    if (ok && value >= low && value <= high)
        return value;
    if (!settings->SaveAppSetting(name, QString::number(fallback)))
        qWarning("could not store the data service setting %s", qPrintable(name));
    return fallback;
}

DATServerOptions readDATServerOptions(SettingsStore *settings)
{
    DATServerOptions options;
    if (settings) {
        const QString address = settings->appSetting(QStringLiteral("DatListenAddress"));
        QHostAddress parsed;
        if (!address.isEmpty() && parsed.setAddress(address)) {
            options.listenAddress = parsed;
        } else {
            // What is stored is what is listened on, from the first start on.
            options.listenAddress = QHostAddress::AnyIPv4;
            if (!settings->SaveAppSetting(QStringLiteral("DatListenAddress"), QStringLiteral("0.0.0.0")))
                qWarning("could not store the data service's listening address");
        }
    }
    options.port = quint16(lanNumberSetting(settings, QStringLiteral("DatListenPort"), options.port, 0, 65535));
    options.maxConnections = lanNumberSetting(settings, QStringLiteral("DatMaxConnections"), options.maxConnections, 1, 4096);
    options.maxPeerConnections =
        lanNumberSetting(settings, QStringLiteral("DatMaxPeerConnections"), options.maxPeerConnections, 1, 4096);
    options.acceptRate = lanNumberSetting(settings, QStringLiteral("DatAcceptRate"), options.acceptRate, 1, 1000000);
    options.maxFrameBytes = lanNumberSetting(settings, QStringLiteral("DatMaxFrameBytes"), options.maxFrameBytes, 64, 1 << 28);
    options.frameTimeoutMs = lanNumberSetting(settings, QStringLiteral("DatFrameTimeoutMs"), options.frameTimeoutMs, 1, 3600000);
    options.connectionRate = lanNumberSetting(settings, QStringLiteral("DatConnectionRate"), options.connectionRate, 1, 1000000);
    options.peerRate = lanNumberSetting(settings, QStringLiteral("DatPeerRate"), options.peerRate, 1, 1000000);
    options.failureLimit = lanNumberSetting(settings, QStringLiteral("DatFailureLimit"), options.failureLimit, 1, 1000000);
    // A few seconds at most: a terminal sends its first request as soon as it is connected,
    // and a connection that sends none holds a place meanwhile (a longer time kept from an
    // earlier version is replaced by the default).
    options.unpairedTimeoutMs =
        lanNumberSetting(settings, QStringLiteral("DatUnpairedTimeoutMs"), options.unpairedTimeoutMs, 1, 30000);
    options.idleTimeoutMs = lanNumberSetting(settings, QStringLiteral("DatIdleTimeoutMs"), options.idleTimeoutMs, 1, 86400000);
    options.pairedGiveWayMs =
        lanNumberSetting(settings, QStringLiteral("DatPairedGiveWayMs"), options.pairedGiveWayMs, 0, 86400000);
    options.newcomerGraceMs =
        lanNumberSetting(settings, QStringLiteral("DatNewcomerGraceMs"), options.newcomerGraceMs, 1, 30000);
    return options;
}

QString newLanPairingCode(SettingsStore *settings)
{
    const QString code = drawLanPairingCode();
    if (settings && !settings->SaveAppSetting(kPairingSetting, SealStr(code)))
        return QString();
    return code;
}

QString lanPairingCode(SettingsStore *settings)
{
    if (settings) {
        const std::optional<QString> stored = UnsealStr(settings->appSetting(kPairingSetting));
        if (stored && isLanPairingCode(*stored))
            return *stored;
    }
    return newLanPairingCode(settings);
}

QString lanMeetIdentity(const QString &CurGameName, const QString &GameCode, int BibClothDigits,
                        const QDate &GameEndDate)
{
    const QString up = QStringLiteral("↑");
    return CurGameName + up + GameCode + up + QString::number(BibClothDigits) + up
        + GameEndDate.toString(QStringLiteral("yyyy-MM-dd"));
}

QByteArray lanAnswerFrame(const LanCheckTexts &texts, const QString &CD, const QString &cmd, const QByteArray &DAT)
{
    return buildLanAnswer(CD.toLatin1(), cmd.toLatin1(), DAT, texts, int(QRandomGenerator::system()->bounded(9)));
}

namespace {

// Closes a connection the server does not take at once, with a reset: nothing of it lingers
// on either side.
void refuseLanDescriptor(qintptr descriptor)
{
    const linger reset{1, 0};
    setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(int(descriptor));
}

// Past the addresses remembered at most (a /16 network, by default) those that have their whole
// rate back are forgotten, and if that is not enough, those not heard of for the longest, down
// to three quarters, so that forgetting is rare and never forgets an address that is opening now.
int rememberedAfterForgetting(int most)
{
    return most / 4 * 3;
}

// Forgets entries of table that forgettable allows, and if too many are left, those whose
// lastMs is the oldest (-1: kept), down to rememberedAfterForgetting(most).
template<typename Table, typename Forgettable, typename LastMs>
void forgetOldest(Table &table, int most, Forgettable forgettable, LastMs lastMs)
{
    table.removeIf([&](typename Table::iterator it) { return forgettable(it.value()); });
    const qsizetype kept = rememberedAfterForgetting(most);
    if (table.size() <= kept)
        return;
    std::vector<qint64> times;
    times.reserve(size_t(table.size()));
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (lastMs(it.value()) >= 0)
            times.push_back(lastMs(it.value()));
    const size_t excess = size_t(table.size() - kept);
    if (times.empty())
        return;
    const size_t cut = std::min(excess, times.size()) - 1;
    std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(cut), times.end());
    const qint64 oldest = times[cut];
    table.removeIf([&](typename Table::iterator it) { return lastMs(it.value()) >= 0 && lastMs(it.value()) <= oldest; });
}
// Connections waiting in the kernel to be taken: a burst is taken whole rather than refused by
// the system before anything can look at it.
constexpr int kListenBacklog = 1024;
// How often what waits to go out is looked at while anything does, in real time: the floor's
// period is counted on the server's clock, in looks this far apart at most.
constexpr int kSendLookMs = 100;
// A look this much later than the last, in real time, finds the server's own thread was held
// (a busy machine, a long step of the program's): nothing went out meanwhile, whatever the
// peers read, so every period starts again.
constexpr int kSendLookHeldMs = 1000;

} // namespace

// Takes connections on a thread of its own: an address opening more connections than its rate
// is closed here at once, so a flood never reaches the window's thread; the others wait in the
// server's arrivals, which the server's thread takes.
class DATServer::Acceptor : public QTcpServer {
public:
    Acceptor(DATServer *server, const DATServerOptions &options)
        : m_server(server), m_clockMs(options.clockMs), m_mostRemembered(options.mostRememberedAddresses),
          m_rate(options.acceptRate), m_burst(options.maxPeerConnections),
          m_mostWaiting(options.maxConnections + LanNewcomerRoom)
    {
        m_clock.start();
        setListenBacklogSize(kListenBacklog);
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            refuse(descriptor);
            return;
        }
        const QString peer = lanPeerKey(QHostAddress(reinterpret_cast<const sockaddr *>(&address)));
        if (m_openings.size() > m_mostRemembered) {
            const qint64 now = nowMs();
            forgetOldest(
                m_openings, m_mostRemembered, [&](Bucket &bucket) { return refill(bucket, now, m_rate, m_burst) >= m_burst; },
                [](const Bucket &bucket) { return bucket.lastMs; });
        }
        Bucket &openings = m_openings[peer];
        if (refill(openings, nowMs(), m_rate, m_burst) < 1) {
            refuse(descriptor);
            return;
        }
        bool wake = false;
        {
            QMutexLocker lock(&m_server->m_arrivalsLock);
            // The server's thread is behind: a connection more waits in nobody's interest.
            if (m_server->m_arrivals.size() >= m_mostWaiting) {
                lock.unlock();
                refuse(descriptor);
                return;
            }
            openings.tokens -= 1;
            wake = m_server->m_arrivals.isEmpty();
            m_server->m_arrivals.append({descriptor, peer});
        }
        if (wake)
            QMetaObject::invokeMethod(m_server, [server = m_server] { server->takeConnections(); }, Qt::QueuedConnection);
    }

private:
    void refuse(qintptr descriptor)
    {
        refuseLanDescriptor(descriptor);
        m_server->m_refusedAtDoor.fetch_add(1, std::memory_order_relaxed);
    }

    qint64 nowMs() const { return m_clockMs ? m_clockMs() : m_clock.elapsed(); }

    DATServer *m_server;
    std::function<qint64()> m_clockMs;
    int m_mostRemembered;
    int m_rate;
    int m_burst;
    int m_mostWaiting;
    QElapsedTimer m_clock;
    QHash<QString, Bucket> m_openings;
};

// One connection's place: its socket (none while closed), the user name the slot was made
// with, the connection's challenge and last request number, the frame being collected and what
// the limits count.
struct DATServer::Slot {
    explicit Slot(int maxFrameBytes)
        : reader(maxFrameBytes)
    {
        frameTimer.setSingleShot(true);
        silenceTimer.setSingleShot(true);
    }
    QTcpSocket *socket = nullptr;
    QString user;
    QByteArray challenge;
    qint64 lastCounter = 0;
    LanFrameReader reader;
    QTimer frameTimer;
    // Closes a connection that sent no checked request for a while (first: since it opened).
    QTimer silenceTimer;
    quint64 lastHeard = 0; // the server's count of openings and checked requests when it opened or took its last
    qint64 lastHeardMs = 0;
    quint64 serial = 0;
    Bucket rate;
    QString peer;
    int failures = 0;
    // Has asked for more than who the meet is (a checked request other than AUT).
    bool asked = false;
    // Since when it is quiet: its last request for anything but who the meet is, or its
    // pairing (on the server's clock, and in the server's count of what it heard, for order).
    qint64 quietSinceMs = 0;
    quint64 quietSince = 0;
    // What it sent was stored (noteStored): a terminal that writes.
    bool stored = false;
    // The last checked request, for the operator's view.
    QDateTime lastRequestAt;
    QString lastRequest;
    // Bytes written to it since it opened, and while something waits to go out, what its peer
    // had taken of them by then at moments of the server's clock (ms, bytes), the oldest first:
    // one at or before the floor's period back, and those since.
    qint64 written = 0;
    QList<std::pair<qint64, qint64>> taken;
};

DATServer::DATServer(const DATServerOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_acceptor(std::make_unique<Acceptor>(this, options))
    , m_acceptThread(std::make_unique<QThread>())
{
    m_clock.start();
    m_sendLook = new QTimer(this);
    m_sendLook->setInterval(kSendLookMs);
    connect(m_sendLook, &QTimer::timeout, this, &DATServer::lookAtSending);
    m_acceptThread->setObjectName(QStringLiteral("terminal connections"));
    m_acceptor->moveToThread(m_acceptThread.get());
    m_acceptThread->start();
}

DATServer::~DATServer()
{
    // The acceptor goes first (deleted on its own thread as that ends), then whatever it let
    // through and nobody took.
    QMetaObject::invokeMethod(m_acceptor.get(), [this] { m_acceptor->close(); }, Qt::BlockingQueuedConnection);
    m_acceptor.release()->deleteLater();
    m_acceptThread->quit();
    m_acceptThread->wait();
    {
        QMutexLocker lock(&m_arrivalsLock);
        for (const auto &[descriptor, peer] : std::as_const(m_arrivals))
            refuseLanDescriptor(descriptor);
        m_arrivals.clear();
    }
    for (const std::unique_ptr<Slot> &slot : m_slots)
        closeSlot(slot.get());
}

void DATServer::setPairingCode(const QString &code)
{
    const LanCheckTexts texts = lanCheckTexts(code);
    if (texts == m_texts)
        return;
    m_texts = texts;
    // Changing the code is how a lost terminal is shut out: nothing made under the old code
    // stays, and whoever holds the new one connects again.
    for (const std::unique_ptr<Slot> &slot : m_slots)
        closeSlot(slot.get());
}

void DATServer::setMeetIdentity(std::function<QString()> identity)
{
    m_identity = std::move(identity);
}

void DATServer::setDispatch(Dispatch dispatch)
{
    m_dispatch = std::move(dispatch);
}

bool DATServer::StartudpSever(QString *error)
{
    if (m_listening)
        return true;
    QString why;
    QMetaObject::invokeMethod(
        m_acceptor.get(),
        [&] {
            if (m_acceptor->listen(m_options.listenAddress, m_options.port))
                m_port = m_acceptor->serverPort();
            else
                why = m_acceptor->errorString();
        },
        Qt::BlockingQueuedConnection);
    m_listening = why.isEmpty();
    if (!m_listening && error)
        *error = why;
    return m_listening;
}

void DATServer::StopSever()
{
    QMetaObject::invokeMethod(m_acceptor.get(), [this] { m_acceptor->close(); }, Qt::BlockingQueuedConnection);
    m_listening = false;
}

bool DATServer::isListening() const
{
    return m_listening;
}

quint16 DATServer::serverPort() const
{
    return m_listening ? m_port : 0;
}

int DATServer::slotCount() const
{
    return int(m_slots.size());
}

bool DATServer::slotConnected(int Index) const
{
    return Index >= 0 && Index < slotCount() && m_slots[size_t(Index)]->socket;
}

QString DATServer::userName(int Index) const
{
    return Index >= 0 && Index < slotCount() ? m_slots[size_t(Index)]->user : QString();
}

int DATServer::connectionCount() const
{
    int count = 0;
    for (const std::unique_ptr<Slot> &slot : m_slots)
        count += slot->socket ? 1 : 0;
    return count;
}

qsizetype DATServer::pendingBytes(int Index) const
{
    return slotConnected(Index) ? m_slots[size_t(Index)]->reader.buffered() : 0;
}

quint64 DATServer::connectionSerial(int Index) const
{
    return slotConnected(Index) ? m_slots[size_t(Index)]->serial : 0;
}

QString DATServer::peerAddress(int Index) const
{
    return slotConnected(Index) ? m_slots[size_t(Index)]->peer : QString();
}

qint64 DATServer::unsentBytes(int Index) const
{
    return slotConnected(Index) ? lanUnsentBytes(m_slots[size_t(Index)]->socket) : 0;
}

qint64 DATServer::unsentBytes() const
{
    qint64 bytes = 0;
    for (const std::unique_ptr<Slot> &slot : m_slots)
        bytes += slot->socket ? lanUnsentBytes(slot->socket) : 0;
    return bytes;
}

QList<LanAddressView> DATServer::addressesNow() const
{
    QHash<QString, LanAddressView> byAddress;
    for (const std::unique_ptr<Slot> &slot : m_slots) {
        if (!slot->socket)
            continue;
        LanAddressView &view = byAddress[slot->peer];
        view.address = slot->peer;
        ++view.connections;
        view.paired += slot->lastCounter > 0 ? 1 : 0;
        view.stored += slot->stored ? 1 : 0;
        if (slot->lastRequestAt.isValid() && (!view.lastRequestAt.isValid() || slot->lastRequestAt > view.lastRequestAt)) {
            view.lastRequestAt = slot->lastRequestAt;
            view.lastRequest = slot->lastRequest;
        }
    }
    QList<LanAddressView> views = byAddress.values();
    std::sort(views.begin(), views.end(), [](const LanAddressView &a, const LanAddressView &b) {
        return a.connections != b.connections ? a.connections > b.connections : a.address < b.address;
    });
    return views;
}

DATServerCounts DATServer::counts() const
{
    DATServerCounts counts = m_counts;
    counts.refusedAtDoor = m_refusedAtDoor.load(std::memory_order_relaxed);
    return counts;
}

int DATServer::indexOf(const Slot *slot) const
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].get() == slot)
            return int(i);
    return -1;
}

DATServer::Opened DATServer::opened(const QString &peer, bool opening)
{
    Peer &address = m_peers[peer];
    const double tokens = refill(address.openings, nowMs(), m_options.acceptRate, m_options.maxPeerConnections);
    // Whole openings only: a part regained meanwhile does not put an older connection behind a
    // newer.
    return Opened{address.paired, std::floor(opening ? std::max(0.0, tokens - 1) : tokens),
                  opening ? address.lastOpeningMs : address.earlierOpeningMs};
}

void DATServer::countOpening(const QString &peer)
{
    const qint64 now = nowMs();
    Peer &address = m_peers[peer];
    address.openings.tokens =
        std::max(0.0, refill(address.openings, now, m_options.acceptRate, m_options.maxPeerConnections) - 1);
    address.earlierOpeningMs = address.lastOpeningMs;
    address.lastOpeningMs = now;
}

void DATServer::forgetPeers()
{
    // An address is remembered while it holds a connection, and beyond while there is room, so
    // that one that opens again finds its rates as it left them and how lately it opened. A
    // terminal's address (one that paired) is forgotten only when those that never paired are
    // not enough: a flood of new addresses does not make a terminal coming back a stranger.
    if (m_peers.size() <= m_options.mostRememberedAddresses)
        return;
    const qint64 now = nowMs();
    const auto rested = [&](Peer &peer) {
        return peer.connections == 0 && refill(peer.frames, now, m_options.peerRate, m_options.peerRate) >= m_options.peerRate
               && refill(peer.openings, now, m_options.acceptRate, m_options.maxPeerConnections) >= m_options.maxPeerConnections
               && (peer.lastOpeningMs < 0 || now - peer.lastOpeningMs >= 600000);
    };
    forgetOldest(
        m_peers, m_options.mostRememberedAddresses, [&](Peer &peer) { return !peer.paired && rested(peer); },
        [](const Peer &peer) { return peer.connections > 0 || peer.paired ? -1 : peer.lastOpeningMs; });
    if (m_peers.size() > m_options.mostRememberedAddresses)
        forgetOldest(
            m_peers, m_options.mostRememberedAddresses, rested,
            [](const Peer &peer) { return peer.connections > 0 ? -1 : peer.lastOpeningMs; });
}

DATServer::Slot *DATServer::idlestNewcomer(const Slot *besides, const Opened *newcomer)
{
    const qint64 now = nowMs();
    Slot *idlest = nullptr;
    Opened idlestOpened;
    for (const std::unique_ptr<Slot> &slot : m_slots) {
        if (!slot->socket || slot.get() == besides || slot->lastCounter != 0)
            continue;
        const Opened own = opened(slot->peer);
        if (newcomer) {
            // One that sent nothing gives way to a newcomer from an address that opened no less
            // lately, or whose terminals have paired; one that began a frame to a
            // newcomer from an address that opened less lately; either once it had the time to
            // pair and did not.
            const bool late = now - slot->lastHeardMs >= m_options.newcomerGraceMs;
            const bool givesWay = slot->reader.pending()
                ? own.lessIdleThan(*newcomer)
                : !newcomer->lessIdleThan(own) || newcomer->holdsPaired;
            if (!late && !givesWay)
                continue;
        }
        if (!idlest || own.lessIdleThan(idlestOpened)
            || (!idlestOpened.lessIdleThan(own) && slot->lastHeard < idlest->lastHeard)) {
            idlest = slot.get();
            idlestOpened = own;
        }
    }
    return idlest;
}

bool DATServer::makeRoomFor(const QString &peer)
{
    Opened newcomer = opened(peer, true);
    for (const std::unique_ptr<Slot> &slot : m_slots)
        newcomer.holdsPaired = newcomer.holdsPaired || (slot->socket && slot->lastCounter != 0 && slot->peer == peer);
    if (m_peers.value(peer).connections >= m_options.maxPeerConnections)
        return false;
    const int count = connectionCount();
    if (count < m_options.maxConnections)
        return true;
    // Every slot is taken. A connection that has sent nothing keeps its place only while nobody
    // else needs it, so idle connections from any number of addresses cannot keep a terminal
    // out; the flooder's own give way first, and a terminal's first request is not pushed out by
    // addresses that keep opening.
    if (Slot *idle = idlestNewcomer(nullptr, &newcomer)) {
        makeRoom(idle);
        return true;
    }
    // A place is held by a connection that sent nothing and gives way to none but a newcomer
    // from an address that opened less lately: this one waits its turn outside.
    for (const std::unique_ptr<Slot> &slot : m_slots)
        if (slot->socket && slot->lastCounter == 0 && !slot->reader.pending())
            return false;
    // Every place is held by a connection that has begun a request or paired: a few newcomers
    // more may try to pair (makeRoomForPaired).
    return count < m_options.maxConnections + LanNewcomerRoom;
}

bool DATServer::makeRoomForPaired(Slot *slot)
{
    // A newcomer that proved the code always gets the place of one that has not.
    if (Slot *idle = idlestNewcomer(slot)) {
        makeRoom(idle);
        return true;
    }
    const qint64 now = nowMs();
    // Asking who the meet is, again and again, keeps no place: quiet is counted from the last
    // request for anything else, or from the pairing.
    const auto quiet = [&](const Slot &other) { return now - other.quietSinceMs >= m_options.pairedGiveWayMs; };
    // A connection that stores (a terminal's check-ins and results) gives way only while those
    // that store nothing hold fewer than half the places: connections that pair and ask a little,
    // however many, cannot push out the terminals that write the meet's results.
    int storingNothing = 0;
    // And whether the newcomer's address holds one that stores (for the quietest, below).
    bool siteStores = false;
    for (const std::unique_ptr<Slot> &other : m_slots) {
        if (!other->socket || other.get() == slot)
            continue;
        storingNothing += other->stored ? 0 : 1;
        siteStores = siteStores || (other->stored && other->peer == slot->peer);
    }
    const bool writersGiveWay = storingNothing < m_options.maxConnections / 2;
    // The address holding the most gives way to one that then still holds fewer, with a
    // connection that has been quiet a while or asked nothing but who the meet is: an address
    // holds places for what it asks, and a terminal that asks goes after those.
    const int own = m_peers.value(slot->peer).connections;
    Slot *busiest = nullptr;
    int most = 0;
    for (const std::unique_ptr<Slot> &other : m_slots) {
        if (!other->socket || other.get() == slot || other->peer == slot->peer || (other->asked && !quiet(*other))
            || (other->stored && !writersGiveWay))
            continue;
        const int held = m_peers.value(other->peer).connections;
        if (held > own && (held > most || (held == most && other->quietSince < busiest->quietSince))) {
            busiest = other.get();
            most = held;
        }
    }
    if (busiest) {
        makeRoom(busiest);
        return true;
    }
    // Else the connection quiet the longest, once it has been quiet a while: terminals that
    // paired and went quiet cannot keep one with the code out; one that stores nothing first.
    // A terminal of an address whose terminals store (several behind one router) waits less for
    // one that stores nothing: a code-holder pairing connection after connection, each taking
    // the first place that falls quiet, does not keep it out.
    Slot *quietest = nullptr;
    Slot *quietestWriter = nullptr;
    for (const std::unique_ptr<Slot> &other : m_slots) {
        if (!other->socket || other.get() == slot)
            continue;
        Slot *&first = other->stored ? quietestWriter : quietest;
        if (!first || other->quietSince < first->quietSince)
            first = other.get();
    }
    if (quietest && (quiet(*quietest) || (siteStores && now - quietest->quietSinceMs >= m_options.pairedGiveWayMs / 4))) {
        makeRoom(quietest);
        return true;
    }
    if (quietestWriter && quiet(*quietestWriter) && writersGiveWay) {
        makeRoom(quietestWriter);
        return true;
    }
    // Else the connection that stores nothing and has held its place the longest: readers
    // asking all the while (a code-holder's connections asking every few seconds) rotate, and
    // keep no terminal with the code out for long.
    Slot *longest = nullptr;
    for (const std::unique_ptr<Slot> &other : m_slots)
        if (other->socket && other.get() != slot && !other->stored && (!longest || other->serial < longest->serial))
            longest = other.get();
    if (longest) {
        makeRoom(longest);
        return true;
    }
    // Every other place stores: a terminal of an address whose terminals stored before (one
    // coming back to deliver what it has) gets the place of the one quiet the longest.
    if (quietestWriter && m_peers.value(slot->peer).stored) {
        makeRoom(quietestWriter);
        return true;
    }
    return false;
}

void DATServer::takeConnections()
{
    QList<std::pair<qintptr, QString>> arrivals;
    {
        QMutexLocker lock(&m_arrivalsLock);
        arrivals.swap(m_arrivals);
    }
    for (const auto &[descriptor, peer] : std::as_const(arrivals))
        takeConnection(descriptor, peer);
}

void DATServer::takeConnection(qintptr descriptor, const QString &peer)
{
    ++m_counts.arrived;
    forgetPeers();
    const bool placed = makeRoomFor(peer);
    // An opening counts against its address when it is given a place, or when the address
    // holds places already; a terminal sent away that tries again from an address holding
    // none stands where it stood, and is not taken for an address that keeps opening.
    if (placed || m_peers.value(peer).connections > 0)
        countOpening(peer);
    if (!placed) {
        refuseLanDescriptor(descriptor);
        return;
    }
    // What the system holds for a peer that reads nothing stays small; the rest waits with the
    // server, where the answers' budget counts it.
    const int sendBuffer = LanSocketSendBuffer;
    if (setsockopt(int(descriptor), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) != 0)
        qWarning("could not bound a terminal connection's send buffer");
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        refuseLanDescriptor(descriptor);
        return;
    }
    Slot *slot = nullptr;
    for (const std::unique_ptr<Slot> &candidate : m_slots)
        if (!candidate->socket) {
            slot = candidate.get();
            break;
        }
    if (!slot) {
        m_slots.push_back(std::make_unique<Slot>(m_options.maxFrameBytes));
        slot = m_slots.back().get();
        connect(&slot->frameTimer, &QTimer::timeout, this, [this, slot] {
            slot->reader.reset();
            countFailure(slot);
        });
        connect(&slot->silenceTimer, &QTimer::timeout, this, [this, slot] { closeSlot(slot); });
    }
    const qint64 now = nowMs();
    slot->socket = socket;
    slot->peer = peer;
    slot->challenge = drawLanChallenge();
    slot->lastCounter = 0;
    slot->lastHeard = ++m_heard;
    slot->lastHeardMs = now;
    slot->serial = ++m_serials;
    slot->reader.reset();
    slot->rate = Bucket{};
    slot->failures = 0;
    slot->asked = false;
    slot->stored = false;
    slot->quietSinceMs = now;
    slot->quietSince = slot->lastHeard;
    slot->written = 0;
    slot->taken.clear();
    slot->lastRequestAt = QDateTime();
    slot->lastRequest.clear();
    ++m_peers[peer].connections;
    // The kernel's keep-alive finds a terminal whose network went away without a word.
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket->setReadBufferSize(64 * 1024);
    connect(socket, &QTcpSocket::readyRead, this, [this, slot, socket] {
        if (slot->socket == socket)
            readSlot(slot);
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, slot, socket] {
        if (slot->socket != socket)
            return;
        // All gone out: nothing waits, and nothing is held against the peer.
        if (lanUnsentBytes(socket) == 0)
            slot->taken.clear();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, slot, socket] {
        if (slot->socket == socket)
            closeSlot(slot);
    });
    slot->silenceTimer.start(m_options.unpairedTimeoutMs);
    ++m_counts.taken;
    // The challenge goes out first; without a pairing code nobody is answered, so nobody
    // learns one either.
    if (!m_texts[0].isEmpty()) {
        const QByteArray challenge = buildLanChallenge(slot->challenge, m_texts, int(QRandomGenerator::system()->bounded(9)));
        if (socket->write(challenge) == challenge.size())
            slot->written += challenge.size();
        watchSending(slot);
    }
    if (socket->bytesAvailable() > 0)
        readSlot(slot);
}

void DATServer::readSlot(Slot *slot)
{
    QTcpSocket *socket = slot->socket;
    while (slot->socket == socket && socket->bytesAvailable() > 0) {
        const LanFrameReader::Result result = slot->reader.feed(socket->readAll());
        if (result.overflow) {
            closeSlot(slot);
            return;
        }
        if (result.junkBytes > 0)
            countFailure(slot);
        if (slot->socket == socket && result.droppedFrames > 0)
            countFailure(slot);
        for (const QByteArray &body : result.frames) {
            if (slot->socket != socket)
                return;
            const bool withinRate = takeToken(slot->rate, m_options.connectionRate)
                && takeToken(m_peers[slot->peer].frames, m_options.peerRate);
            if (withinRate)
                CheckCmd(slot, body);
            else
                countFailure(slot);
        }
        if (slot->socket != socket)
            return;
        if (!slot->reader.pending())
            slot->frameTimer.stop();
        else if (!slot->frameTimer.isActive())
            slot->frameTimer.start(m_options.frameTimeoutMs);
    }
}

void DATServer::CheckCmd(Slot *slot, const QByteArray &body)
{
    LanRequest request;
    if (checkLanFrame(body, m_texts, LanFreshness{slot->challenge, slot->lastCounter}, &request) != LanRefusal::None) {
        countFailure(slot);
        return;
    }
    const bool newcomer = slot->lastCounter == 0;
    slot->lastCounter = request.counter;
    slot->failures = 0;
    slot->lastHeard = ++m_heard;
    slot->lastHeardMs = nowMs();
    slot->silenceTimer.start(m_options.idleTimeoutMs);
    // A newcomer let in over the limit pairs: it takes a place, or goes unanswered.
    if (newcomer && connectionCount() > m_options.maxConnections && !makeRoomForPaired(slot)) {
        closeSlot(slot);
        return;
    }
    m_counts.paired += newcomer ? 1 : 0;
    const int index = indexOf(slot);
    const QString CD = QString::fromLatin1(request.cd);
    const QString cmd = QString::fromLatin1(request.cmd);
    const bool identity = CD == QLatin1String("AUT");
    if (newcomer)
        m_peers[slot->peer].paired = true;
    if (newcomer || !identity) {
        slot->quietSinceMs = slot->lastHeardMs;
        slot->quietSince = slot->lastHeard;
    }
    slot->asked = slot->asked || !identity;
    slot->lastRequestAt = QDateTime::currentDateTime();
    slot->lastRequest = CD;
    if (CD == QLatin1String("AUT")) {
        SendData(index, CD, cmd, m_identity ? m_identity() : QString());
        return;
    }
    const QString DAT = fromCp936(request.dat);
    if (m_dispatch)
        m_dispatch(index, CD, cmd, DAT);
    emit DataArrival(index, QStringLiteral("User"), CD, cmd, DAT);
}

void DATServer::countFailure(Slot *slot)
{
    emit FrameRefused(indexOf(slot));
    if (slot->socket && ++slot->failures >= m_options.failureLimit)
        closeSlot(slot);
}

double DATServer::refill(Bucket &bucket, qint64 nowMs, int perMinute, int capacity)
{
    if (bucket.tokens < 0)
        bucket.tokens = capacity;
    else
        bucket.tokens = std::min<double>(capacity, bucket.tokens + double(nowMs - bucket.lastMs) * perMinute / 60000.0);
    bucket.lastMs = nowMs;
    return bucket.tokens;
}

bool DATServer::takeToken(Bucket &bucket, int perMinute)
{
    if (refill(bucket, nowMs(), perMinute, perMinute) < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

bool DATServer::SendData(int Index, const QString &CD, const QString &cmd, const QString &DAT)
{
    if (!slotConnected(Index) || m_texts[0].isEmpty())
        return false;
    return sendFrame(Index, m_slots[size_t(Index)]->serial, lanAnswerFrame(m_texts, CD, cmd, toCp936(DAT)));
}

bool DATServer::sendFrame(int Index, quint64 serial, const QByteArray &frame)
{
    if (!slotConnected(Index) || m_slots[size_t(Index)]->serial != serial)
        return false;
    Slot *slot = m_slots[size_t(Index)].get();
    if (slot->socket->state() != QAbstractSocket::ConnectedState || slot->socket->write(frame) < 0)
        return false;
    slot->written += frame.size();
    watchSending(slot);
    return true;
}

void DATServer::noteStored(int Index, quint64 serial)
{
    if (!slotConnected(Index) || m_slots[size_t(Index)]->serial != serial)
        return;
    Slot *slot = m_slots[size_t(Index)].get();
    slot->stored = true;
    m_peers[slot->peer].stored = true;
}

void DATServer::watchSending(Slot *slot)
{
    // What the peer had taken as something began to wait: the start of its first period.
    if (slot->taken.isEmpty()) {
        const qint64 unsent = lanUnsentBytes(slot->socket);
        if (unsent == 0)
            return;
        slot->taken.append({nowMs(), slot->written - unsent});
    }
    if (!m_sendLook->isActive()) {
        m_lastSendLook = m_clock.elapsed();
        m_sendLook->start();
    }
}

void DATServer::lookAtSending()
{
    ++m_counts.sendLooks;
    const qint64 now = nowMs();
    const qint64 looked = m_clock.elapsed();
    const bool held = looked - m_lastSendLook > kSendLookHeldMs;
    m_lastSendLook = looked;
    const qint64 period = m_options.frameTimeoutMs;
    const qint64 floor = qint64(m_options.minSendBytesPerSecond) * period / 1000;
    bool waiting = false;
    for (const std::unique_ptr<Slot> &owned : m_slots) {
        Slot *slot = owned.get();
        if (!slot->socket)
            continue;
        const qint64 unsent = lanUnsentBytes(slot->socket);
        if (unsent == 0) {
            slot->taken.clear();
            continue;
        }
        // Over every period, counted back from each look, the peer takes the floor's bytes at
        // least: one that reads steadily above it is never closed, however long the answer;
        // one that stops is closed a period later. What its system took without its reading
        // (a receive buffer filling as the answer began) counts only in the period that holds
        // that moment: a peer reading nothing is not carried over a second period by it.
        QList<std::pair<qint64, qint64>> &taken = slot->taken;
        const qint64 peerTook = slot->written - unsent;
        if (held)
            taken.clear();
        if (taken.isEmpty() || taken.last().first < now)
            taken.append({now, peerTook});
        else
            taken.last().second = peerTook;
        while (taken.size() > 1 && taken[1].first <= now - period)
            taken.removeFirst();
        if (taken.first().first <= now - period && peerTook - taken.first().second < floor) {
            ++m_counts.slowReaders;
            closeSlot(slot);
            continue;
        }
        waiting = true;
    }
    if (!waiting)
        m_sendLook->stop();
}

void DATServer::makeRoom(Slot *slot)
{
    ++m_counts.madeRoom;
    closeSlot(slot);
}

void DATServer::closeSlot(Slot *slot)
{
    QTcpSocket *socket = slot->socket;
    if (!socket)
        return;
    slot->socket = nullptr;
    slot->frameTimer.stop();
    slot->silenceTimer.stop();
    slot->taken.clear();
    slot->reader.reset();
    disconnect(socket, nullptr, this, nullptr);
    // With a reset: what the system still held for the peer goes with the connection, instead
    // of waiting on for a peer that reads nothing.
    if (const qintptr descriptor = socket->socketDescriptor(); descriptor >= 0) {
        const linger reset{1, 0};
        setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    socket->abort();
    socket->deleteLater();
    const auto peer = m_peers.find(slot->peer);
    if (peer != m_peers.end())
        --peer->connections;
}

bool DATServer::AddIpPt(const QString &address, long port, bool add)
{
    for (const EndPoint &point : m_endPoints)
        if (point.address == address && point.port == port)
            return true;
    if (add)
        m_endPoints.append(EndPoint{address, port, 0});
    return false;
}

bool DATServer::DeleteIpPt(const QString &address, long port)
{
    try {
        for (qsizetype i = 0; i < m_endPoints.size(); ++i)
            if (m_endPoints[i].address == address && m_endPoints[i].port == port) {
                m_endPoints.removeAt(i);
                return true;
            }
    } catch (const std::exception &) {
        MsgBoxEx(QStringLiteral("DeleteIpPt！"), MsgCritical, QStringLiteral("Err"));
    }
    return false;
}
