/*
 * Builds one UDP socket per adapter that has a gateway and sends the adapter's address through it
 * on every tick of a repeating timer. SetBroadSockets() asks the adapter source, works out each
 * broadcast address and binds the sockets; tick() steps two counters, rebuilds the sockets when
 * that is due, sends, and reports the result through announced(). A failed send sets m_rebuild,
 * which the following tick acts on. Neither the constructor nor start() builds sockets: without a
 * call of SetBroadSockets() nothing is sent before the fifth tick.
 */
#include "services/serverannouncement.h"

#include "services/datserver.h"
#include "platform/settingsstore.h"

#include <QFile>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QUdpSocket>
#include <optional>

namespace {

// "a.b.c.d" with four decimal octets as one 32-bit number, most significant octet first.
std::optional<quint32> dottedToNumber(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        if (!ok || octet > 255 || part.isEmpty())
            return std::nullopt;
        value = (value << 8) | octet;
    }
    return value;
}

QString numberToDotted(quint32 value)
{
    // Each arg() fills the lowest marker still open, so the octets have to follow from the most
    // significant down.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg((value >> 16) & 0xff)
        .arg((value >> 8) & 0xff)
        .arg(value & 0xff);
}

// A null address means that nothing is overridden; no settings store, an empty text and a text
// that is no address all give it.
QHostAddress addressSetting(SettingsStore *settings, const QString &name)
{
    if (!settings)
        return {};
    const QString text = settings->appSetting(name).trimmed();
    QHostAddress parsed;
    if (!text.isEmpty() && parsed.setAddress(text))
        return parsed;
    // Empty (the adapters' own addresses) is the default, written so the knob shows in the file.
    if (text.isEmpty() && !settings->SaveAppSetting(name, QString()))
        qWarning("could not store the announcement setting %s", qPrintable(name));
    return {};
}

} // namespace

// A QUdpSocket can be neither copied nor moved, so the announcers are held through unique_ptr and
// the vector moves just the pointers.
struct ServerAnnouncement::Announcer {
    QString address; // the adapter's, which is what is announced
    QString tag;     // its broadcast address
    QUdpSocket socket;
    bool bound = false;
};

QStringList defaultRouteInterfaces(const QString &routeTable)
{
    QStringList names;
    const QStringList lines = routeTable.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Starts at 1 because the first line of the table holds the column headings.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The mask is the eighth column, read as fields[7] below.
        if (fields.size() < 8)
            continue;
        bool flagsOk = false;
        // The flags are hexadecimal: 0003 passes the test below, while 0001, up but without a
        // gateway, does not.
        const uint flags = fields[3].toUInt(&flagsOk, 16);
        // The default route: destination and mask 0, up (1) and through a gateway (2).
        if (fields[1] == QLatin1String("00000000") && fields[7] == QLatin1String("00000000") && flagsOk
            && (flags & 3u) == 3u && !names.contains(fields[0]))
            names << fields[0];
    }
    return names;
}

QList<AnnouncedAdapter> systemAnnouncedAdapters()
{
    QString routes;
    QFile file(QStringLiteral("/proc/net/route"));
    if (file.open(QIODevice::ReadOnly))
        routes = QString::fromLatin1(file.readAll());
    // When the route file cannot be opened the text is empty, no adapter counts as having a
    // gateway, and SetBroadSockets() builds no socket.
    const QStringList gateways = defaultRouteInterfaces(routes);

    QList<AnnouncedAdapter> adapters;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            AnnouncedAdapter adapter;
            adapter.name = iface.name();
            adapter.address = entry.ip().toString();
            adapter.netmask = entry.netmask().isNull() ? QString() : entry.netmask().toString();
            adapter.hasGateway = gateways.contains(iface.name());
            adapters << adapter;
            // Only the first IPv4 address of an interface is taken, so it is announced once
            // however many addresses it has.
            break;
        }
    }
    return adapters;
}

QString GetBroadcastIP(const QString &address, const QString &mask)
{
    const std::optional<quint32> a = dottedToNumber(address);
    const std::optional<quint32> m = dottedToNumber(mask);
    // A mask of 0 has no lowest set bit; the subtraction below would wrap and make the whole
    // address host part.
    if (!a || !m || *m == 0)
        return QString();
    // Every bit after the mask's last set bit belongs to the host part.
    const quint32 lowest = *m & (~*m + 1u);
    const quint32 host = lowest - 1u;
    return numberToDotted((*a & *m) | host);
}

ServerAnnouncementOptions readServerAnnouncementOptions(SettingsStore *settings)
{
    ServerAnnouncementOptions options;
    // The limit of 65531 leaves room for the four ports above the base: 65531 + 4 is 65535, the
    // highest there is.
    options.basePort = quint16(lanNumberSetting(settings, QStringLiteral("DatAnnouncePort"), options.basePort, 1, 65531));
    options.intervalMs =
        lanNumberSetting(settings, QStringLiteral("DatAnnounceIntervalMs"), options.intervalMs, 100, 3600000);
    options.target = addressSetting(settings, QStringLiteral("DatAnnounceTarget"));
    options.bindAddress = addressSetting(settings, QStringLiteral("DatAnnounceBindAddress"));
    return options;
}

ServerAnnouncement::ServerAnnouncement(AnnouncedAdapterSource adapters, const ServerAnnouncementOptions &options,
                                       QObject *parent)
    : QObject(parent), m_adapters(std::move(adapters)), m_options(options)
{
    m_timer.setSingleShot(false);
    m_timer.setInterval(m_options.intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ServerAnnouncement::tick);
}

// Defined here because destroying m_sockets needs Announcer as a complete type, which the header
// only declares.
ServerAnnouncement::~ServerAnnouncement() = default;

void ServerAnnouncement::SetBroadSockets()
{
    // tick() has already stopped the timer when it calls this, so the timer stays stopped until
    // tick() restarts it; a call from elsewhere restarts it here.
    const bool wasActive = m_timer.isActive();
    m_timer.stop();
    m_sockets.clear();
    m_rebuild = false;
    const QList<AnnouncedAdapter> adapters = m_adapters ? m_adapters() : QList<AnnouncedAdapter>();
    for (const AnnouncedAdapter &adapter : adapters) {
        if (!adapter.hasGateway || adapter.address.isEmpty())
            continue;
        auto announcer = std::make_unique<Announcer>();
        announcer->address = adapter.address;
        announcer->tag = GetBroadcastIP(adapter.address, adapter.netmask);
        const QHostAddress local =
            m_options.bindAddress.isNull() ? QHostAddress(adapter.address) : m_options.bindAddress;
        // Port 0 lets the system choose the sending port. An announcer whose bind failed is kept,
        // so that tick() counts it as failed and asks for a rebuild.
        announcer->bound = !local.isNull() && announcer->socket.bind(local, 0);
        m_sockets.push_back(std::move(announcer));
    }
    if (wasActive)
        m_timer.start();
}

void ServerAnnouncement::start()
{
    // A flag apart from the timer's own state is needed because tick() stops the timer while it
    // works.
    m_running = true;
    m_timer.start();
}

void ServerAnnouncement::stop()
{
    m_running = false;
    m_timer.stop();
}

QString ServerAnnouncement::socketTag(int i) const
{
    return i >= 0 && i < socketCount() ? m_sockets[size_t(i)]->tag : QString();
}

void ServerAnnouncement::tick()
{
    m_timer.stop();
    m_r = (m_r + 1) % 5;
    if (m_r == 0 || m_rebuild)
        SetBroadSockets();
    // Both counters start at 0 and step only here, so the refresh falls on the tick that sends to
    // the base port. Stepping comes before use, so the first tick sends to basePort + 1.
    m_p = (m_p + 1) % 5;
    m_lastPort = quint16(m_options.basePort + m_p);

    int sent = 0;
    int failed = 0;
    for (const std::unique_ptr<Announcer> &announcer : m_sockets) {
        // A socket that cannot send is counted and passed over: the others still announce.
        if (announcer->tag.isEmpty() || !announcer->bound) {
            ++failed;
            continue;
        }
        const QHostAddress target = m_options.target.isNull() ? QHostAddress(announcer->tag) : m_options.target;
        const QByteArray payload = announcer->address.toLatin1();
        // writeDatagram() gives the number of bytes sent or -1, so anything but the full length
        // counts as a failure.
        if (announcer->socket.writeDatagram(payload, target, m_lastPort) == payload.size())
            ++sent;
        else
            ++failed;
    }
    m_rebuild = failed > 0;
    emit announced(m_lastPort, sent, failed);
    // Read after the signal, so a directly connected slot that calls stop() is not overruled by a
    // restart.
    if (m_running)
        m_timer.start();
}
