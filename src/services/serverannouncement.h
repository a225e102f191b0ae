// Terminals find the data server without being told its address: once a second the server's
// IPv4 address goes out as a UDP datagram (the dotted text, nothing else) to the directed
// broadcast address of every network adapter that has a default gateway, on ports 65433,
// 65434, 65435, 65436, 65432 and round again, so a terminal listening on any one of them hears
// it every five seconds. The adapters are read again every fifth second, just before the
// datagram to 65432.
//
// A socket that cannot send (its adapter has no usable mask, its address went away) does not
// stop the others in that second; the sockets are rebuilt from the adapters at the next one.
#pragma once
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QUdpSocket;
class SettingsStore;

// One network adapter as the announcement sees it: its first IPv4 address and that address's
// netmask (dotted texts; the mask "" when the adapter reports none) and whether the system's
// default route goes through it.
struct AnnouncedAdapter {
    QString name;
    QString address;
    QString netmask;
    bool hasGateway = false;
};
using AnnouncedAdapterSource = std::function<QList<AnnouncedAdapter>()>;

// The machine's adapters that are up, with the default routes of /proc/net/route.
QList<AnnouncedAdapter> systemAnnouncedAdapters();
// The interfaces that carry a default route in a routing table in the form of /proc/net/route.
QStringList defaultRouteInterfaces(const QString &routeTable);

// The directed broadcast address of address within mask ("a.b.c.d" texts): the network part of
// the address with every bit after the mask's last set bit set. "" when either text is not four
// octets or the mask has no bit set.
QString GetBroadcastIP(const QString &address, const QString &mask);

struct ServerAnnouncementOptions {
    quint16 basePort = 65432; // the ports are basePort .. basePort + 4
    int intervalMs = 1000;
    // Where every datagram goes; null: each adapter's directed broadcast address.
    QHostAddress target;
    // The local address every socket is bound to; null: each adapter's own address.
    QHostAddress bindAddress;
};
// The options from the machine's settings, each missing or unusable one written with its
// default (null settings: the defaults).
ServerAnnouncementOptions readServerAnnouncementOptions(SettingsStore *settings);

class ServerAnnouncement : public QObject {
    Q_OBJECT
public:
    explicit ServerAnnouncement(AnnouncedAdapterSource adapters = systemAnnouncedAdapters,
                                const ServerAnnouncementOptions &options = {}, QObject *parent = nullptr);
    ~ServerAnnouncement() override;

    // Rebuilds the sockets (sckBroadServerIP) from the adapters as they are now: one for each
    // adapter with a default gateway, bound to its address, aimed at its broadcast address.
    void SetBroadSockets();
    // The timer (tmBroadServerIP): starting does not send at once, the first tick comes after
    // one interval. The counters keep counting across stops and starts.
    void start();
    void stop();
    bool isRunning() const { return m_running; }
    // One tick, as the timer runs it.
    void tick();

    int socketCount() const { return int(m_sockets.size()); }
    // The broadcast address socket i aims at ("" when its adapter has no usable mask).
    QString socketTag(int i) const;
    // The port the last tick sent to (0 before the first).
    quint16 lastPort() const { return m_lastPort; }

signals:
    // The datagrams of a tick went out; failed counts the sockets that could not send.
    void announced(quint16 port, int sent, int failed);

private:
    struct Announcer;

    AnnouncedAdapterSource m_adapters;
    ServerAnnouncementOptions m_options;
    std::vector<std::unique_ptr<Announcer>> m_sockets;
    QTimer m_timer;
    bool m_running = false;
    bool m_rebuild = false; // a socket failed: rebuild before the next sends
    int m_r = 0;            // refresh counter, 0..4
    int m_p = 0;            // port counter, 0..4
    quint16 m_lastPort = 0;
};
