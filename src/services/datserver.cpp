#include "services/datserver.h"

#include "core/codepage.h"
#include "core/msgbox.h"
#include "core/sealed.h"
#include "platform/settingsstore.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <exception>

namespace {

const QString kPairingSetting = QStringLiteral("DatPairingCode");

// An address as one peer, whether it came as IPv4 or mapped into IPv6.
QString lanPeerKey(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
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
        if (!address.isEmpty() && parsed.setAddress(address))
            options.listenAddress = parsed;
        else if (!settings->SaveAppSetting(QStringLiteral("DatListenAddress"), QStringLiteral("0.0.0.0")))
            qWarning("could not store the data service's listening address");
    }
    options.port = quint16(lanNumberSetting(settings, QStringLiteral("DatListenPort"), options.port, 0, 65535));
    options.maxConnections = lanNumberSetting(settings, QStringLiteral("DatMaxConnections"), options.maxConnections, 1, 4096);
    options.maxPeerConnections =
        lanNumberSetting(settings, QStringLiteral("DatMaxPeerConnections"), options.maxPeerConnections, 1, 4096);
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
    quint64 serial = 0;
    Bucket rate;
    QString peer;
    int failures = 0;
};

DATServer::DATServer(const DATServerOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_listen(new QTcpServer(this))
{
    m_clock.start();
    connect(m_listen, &QTcpServer::newConnection, this, &DATServer::acceptConnections);
}

DATServer::~DATServer()
{
    for (const std::unique_ptr<Slot> &slot : m_slots)
        closeSlot(slot.get());
}

void DATServer::setPairingCode(const QString &code)
{
    m_texts = lanCheckTexts(code);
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
    if (m_listen->isListening())
        return true;
    if (m_listen->listen(m_options.listenAddress, m_options.port))
        return true;
    if (error)
        *error = m_listen->errorString();
    return false;
}

void DATServer::StopSever()
{
    m_listen->close();
}

bool DATServer::isListening() const
{
    return m_listen->isListening();
}

quint16 DATServer::serverPort() const
{
    return m_listen->serverPort();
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
    return slotConnected(Index) ? m_slots[size_t(Index)]->socket->bytesToWrite() : 0;
}

int DATServer::indexOf(const Slot *slot) const
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].get() == slot)
            return int(i);
    return -1;
}

bool DATServer::makeRoomFor(const QString &peer)
{
    const int held = m_peers.value(peer).connections;
    if (held >= m_options.maxPeerConnections)
        return false;
    if (connectionCount() < m_options.maxConnections)
        return true;
    // Every slot is taken. A connection that never sent a checked request keeps its place only
    // while nobody else needs it: the one that has waited the longest gives way, whatever its
    // address holds, so idle connections from many addresses cannot keep a terminal out.
    Slot *waiting = nullptr;
    for (const std::unique_ptr<Slot> &slot : m_slots)
        if (slot->socket && slot->lastCounter == 0 && (!waiting || slot->lastHeard < waiting->lastHeard))
            waiting = slot.get();
    if (waiting) {
        closeSlot(waiting);
        return true;
    }
    // Only terminals that sent checked requests: the newcomer may take the place of the busiest
    // address's connection silent the longest, when its own address then still holds fewer
    // than that one (so two addresses never take each other's places in turn).
    QString busiest;
    int most = 0;
    for (auto it = m_peers.cbegin(); it != m_peers.cend(); ++it)
        if (it->connections > most) {
            most = it->connections;
            busiest = it.key();
        }
    if (held + 1 >= most)
        return false;
    Slot *quietest = nullptr;
    for (const std::unique_ptr<Slot> &slot : m_slots)
        if (slot->socket && slot->peer == busiest && (!quietest || slot->lastHeard < quietest->lastHeard))
            quietest = slot.get();
    if (!quietest)
        return false;
    closeSlot(quietest);
    return true;
}

void DATServer::acceptConnections()
{
    while (QTcpSocket *socket = m_listen->nextPendingConnection()) {
        const QString peer = lanPeerKey(socket->peerAddress());
        if (!makeRoomFor(peer)) {
            socket->abort();
            socket->deleteLater();
            continue;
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
        slot->socket = socket;
        slot->peer = peer;
        slot->challenge = drawLanChallenge();
        slot->lastCounter = 0;
        slot->lastHeard = ++m_heard;
        slot->serial = ++m_serials;
        slot->reader.reset();
        slot->rate = Bucket{};
        slot->failures = 0;
        // Forget peers that have been gone long enough to have their whole rate back, so the
        // table stays small whatever addresses come and go; a peer that reconnects sooner finds
        // its rate as it left it.
        if (m_peers.size() > 2 * m_options.maxConnections)
            m_peers.removeIf([this](QHash<QString, Bucket>::iterator it) {
                return it->connections == 0 && refill(*it, m_options.peerRate) >= m_options.peerRate;
            });
        ++m_peers[slot->peer].connections;
        socket->setParent(this);
        // The kernel's keep-alive finds a terminal whose network went away without a word.
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        socket->setReadBufferSize(64 * 1024);
        connect(socket, &QTcpSocket::readyRead, this, [this, slot, socket] {
            if (slot->socket == socket)
                readSlot(slot);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, slot, socket] {
            if (slot->socket == socket)
                closeSlot(slot);
        });
        slot->silenceTimer.start(m_options.unpairedTimeoutMs);
        // The challenge goes out first; without a pairing code nobody is answered, so nobody
        // learns one either.
        if (!m_texts[0].isEmpty())
            socket->write(buildLanChallenge(slot->challenge, m_texts, int(QRandomGenerator::system()->bounded(9))));
        if (socket->bytesAvailable() > 0)
            readSlot(slot);
    }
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
                && takeToken(m_peers[slot->peer], m_options.peerRate);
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
    slot->lastCounter = request.counter;
    slot->failures = 0;
    slot->lastHeard = ++m_heard;
    slot->silenceTimer.start(m_options.idleTimeoutMs);
    const int index = indexOf(slot);
    const QString CD = QString::fromLatin1(request.cd);
    const QString cmd = QString::fromLatin1(request.cmd);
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

double DATServer::refill(Bucket &bucket, int perMinute)
{
    const qint64 now = m_clock.elapsed();
    if (bucket.tokens < 0)
        bucket.tokens = perMinute;
    else
        bucket.tokens = std::min<double>(perMinute, bucket.tokens + double(now - bucket.lastMs) * perMinute / 60000.0);
    bucket.lastMs = now;
    return bucket.tokens;
}

bool DATServer::takeToken(Bucket &bucket, int perMinute)
{
    if (refill(bucket, perMinute) < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

bool DATServer::SendData(int Index, const QString &CD, const QString &cmd, const QString &DAT)
{
    if (!slotConnected(Index) || m_texts[0].isEmpty())
        return false;
    QTcpSocket *socket = m_slots[size_t(Index)]->socket;
    if (socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const int j = int(QRandomGenerator::system()->bounded(9));
    return socket->write(buildLanAnswer(CD.toLatin1(), cmd.toLatin1(), toCp936(DAT), m_texts, j)) >= 0;
}

void DATServer::closeSlot(Slot *slot)
{
    QTcpSocket *socket = slot->socket;
    if (!socket)
        return;
    slot->socket = nullptr;
    slot->frameTimer.stop();
    slot->silenceTimer.stop();
    slot->reader.reset();
    disconnect(socket, nullptr, this, nullptr);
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
