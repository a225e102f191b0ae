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
    options.maxFrameBytes = lanNumberSetting(settings, QStringLiteral("DatMaxFrameBytes"), options.maxFrameBytes, 64, 1 << 28);
    options.frameTimeoutMs = lanNumberSetting(settings, QStringLiteral("DatFrameTimeoutMs"), options.frameTimeoutMs, 1, 3600000);
    options.connectionRate = lanNumberSetting(settings, QStringLiteral("DatConnectionRate"), options.connectionRate, 1, 1000000);
    options.peerRate = lanNumberSetting(settings, QStringLiteral("DatPeerRate"), options.peerRate, 1, 1000000);
    options.failureLimit = lanNumberSetting(settings, QStringLiteral("DatFailureLimit"), options.failureLimit, 1, 1000000);
    options.unpairedTimeoutMs =
        lanNumberSetting(settings, QStringLiteral("DatUnpairedTimeoutMs"), options.unpairedTimeoutMs, 1, 86400000);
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
// with, the frame being collected and what the limits count.
struct DATServer::Slot {
    explicit Slot(int maxFrameBytes)
        : reader(maxFrameBytes)
    {
        frameTimer.setSingleShot(true);
        unpairedTimer.setSingleShot(true);
    }
    QTcpSocket *socket = nullptr;
    QString user;
    LanFrameReader reader;
    QTimer frameTimer;
    QTimer unpairedTimer;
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

int DATServer::indexOf(const Slot *slot) const
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].get() == slot)
            return int(i);
    return -1;
}

void DATServer::acceptConnections()
{
    while (QTcpSocket *socket = m_listen->nextPendingConnection()) {
        if (connectionCount() >= m_options.maxConnections) {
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
            connect(&slot->unpairedTimer, &QTimer::timeout, this, [this, slot] { closeSlot(slot); });
        }
        slot->socket = socket;
        slot->peer = socket->peerAddress().toString();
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
        slot->unpairedTimer.start(m_options.unpairedTimeoutMs);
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
    if (checkLanFrame(body, m_texts, &request) != LanRefusal::None) {
        countFailure(slot);
        return;
    }
    slot->failures = 0;
    slot->unpairedTimer.stop();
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
    slot->unpairedTimer.stop();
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
