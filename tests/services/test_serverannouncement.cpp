// The server's address announcement: the broadcast arithmetic, the choice of adapters, and the
// ticks heard by a listener on 127.0.0.1 (every datagram is sent there, never to a real
// broadcast address, so nothing leaves the machine).
#include "services/serverannouncement.h"

#include "fakes/terminal/testterminal.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace {

TEST(ServerAnnouncementTest, BroadcastAddressOfAddressAndMask)
{
    struct Case {
        const char *address;
        const char *mask;
        const char *broadcast;
    };
    const Case cases[] = {
        {"192.168.1.5", "255.255.255.0", "192.168.1.255"},
        {"192.168.1.5", "255.255.252.0", "192.168.3.255"},
        {"10.0.0.7", "255.0.0.0", "10.255.255.255"},
        {"192.168.1.5", "255.255.255.255", "192.168.1.5"},
        {"192.168.1.5", "0.0.0.0", ""},          // no bit set in the mask
        {"192.168.1.5", "", ""},                 // the adapter reported none
        {"192.168.1", "255.255.255.0", ""},      // not four octets
        {"192.168.1.256", "255.255.255.0", ""},  // an octet out of range
        {"192.168.1.5", "255.255.x.0", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetBroadcastIP(QString::fromLatin1(c.address), QString::fromLatin1(c.mask)),
                  QString::fromLatin1(c.broadcast))
            << c.address << " / " << c.mask;
}

TEST(ServerAnnouncementTest, DefaultRouteInterfacesFromTheRoutingTable)
{
    const QString table = QStringLiteral(
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "wlan0\t0000000A\t00000000\t0001\t0\t0\t600\t000000FF\t0\t0\t0\n"
        "tun0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n"   // no gateway flag
        "wwan0\t00000000\t0100000A\t0003\t0\t0\t700\t00000000\t0\t0\t0\n");
    EXPECT_EQ(defaultRouteInterfaces(table), (QStringList{QStringLiteral("eth0"), QStringLiteral("wwan0")}));
    EXPECT_TRUE(defaultRouteInterfaces(QString()).isEmpty());
}

// Listens on 127.0.0.1 on five announcement ports of its own and keeps what each one heard.
// The ports are bound exclusively: tests running at the same time each get a block of their own
// and never hear each other's announcements.
class AnnouncementListener {
public:
    AnnouncementListener()
    {
        // A block of five free ports, looked for from a start that differs between processes.
        const int blocks = 8000;
        const int first = int(QCoreApplication::applicationPid() % blocks);
        for (int tried = 0; tried < blocks && m_sockets.empty(); ++tried) {
            const quint16 base = quint16(20000 + ((first + tried) % blocks) * 5);
            std::vector<std::unique_ptr<QUdpSocket>> sockets;
            for (int i = 0; i < 5; ++i) {
                auto socket = std::make_unique<QUdpSocket>();
                if (!socket->bind(QHostAddress::LocalHost, quint16(base + i), QUdpSocket::DontShareAddress))
                    break;
                sockets.push_back(std::move(socket));
            }
            if (sockets.size() == 5) {
                m_sockets = std::move(sockets);
                m_base = base;
            }
        }
        bound = !m_sockets.empty();
    }

    // The first of the five ports; the announcement's base port.
    quint16 base() const { return m_base; }
    // The port offset from the base.
    quint16 port(int offset) const { return quint16(m_base + offset); }

    // Waits for n datagrams in all and gives what each port heard, in order.
    std::map<quint16, QStringList> hear(int n)
    {
        std::map<quint16, QStringList> heard;
        int count = 0;
        terminalWait(
            [&] {
                for (const auto &socket : m_sockets) {
                    while (socket->hasPendingDatagrams()) {
                        QByteArray datagram(int(socket->pendingDatagramSize()), '\0');
                        socket->readDatagram(datagram.data(), datagram.size());
                        heard[socket->localPort()] << QString::fromLatin1(datagram);
                        ++count;
                    }
                }
                return count >= n;
            },
            5000);
        return heard;
    }

    bool bound = true;

private:
    std::vector<std::unique_ptr<QUdpSocket>> m_sockets;
    quint16 m_base = 0;
};

ServerAnnouncementOptions loopbackAnnouncement(quint16 basePort)
{
    ServerAnnouncementOptions options;
    options.basePort = basePort;
    options.target = QHostAddress::LocalHost;
    options.bindAddress = QHostAddress::LocalHost;
    return options;
}

AnnouncedAdapter adapter(const char *name, const char *address, const char *mask, bool gateway)
{
    return {QString::fromLatin1(name), QString::fromLatin1(address), QString::fromLatin1(mask), gateway};
}

// An announcement over fixed adapters on loopback, counting how often they are read.
std::unique_ptr<ServerAnnouncement> countingAnnouncement(int &reads, const QList<AnnouncedAdapter> &adapters, quint16 basePort)
{
    return std::make_unique<ServerAnnouncement>(
        [&reads, adapters] {
            ++reads;
            return adapters;
        },
        loopbackAnnouncement(basePort));
}

TEST(ServerAnnouncementTest, AdaptersWithGatewaysAnnounceOnEachPortInTurn)
{
    AnnouncementListener listener;
    ASSERT_TRUE(listener.bound);
    int reads = 0;
    const auto owned = countingAnnouncement(reads, {adapter("eth0", "192.168.1.5", "255.255.255.0", true),
                                                    adapter("eth1", "172.16.4.2", "255.255.0.0", false),
                                                    adapter("wlan0", "10.0.0.7", "255.0.0.0", true)},
                                      listener.base());
    ServerAnnouncement &announcement = *owned;
    announcement.SetBroadSockets();
    ASSERT_EQ(announcement.socketCount(), 2);
    EXPECT_EQ(announcement.socketTag(0), QStringLiteral("192.168.1.255"));
    EXPECT_EQ(announcement.socketTag(1), QStringLiteral("10.255.255.255"));
    EXPECT_EQ(reads, 1);

    // The first after the base, round to the base, and on again.
    const quint16 ports[] = {listener.port(1), listener.port(2), listener.port(3), listener.port(4), listener.port(0), listener.port(1)};
    const int readsAfter[] = {1, 1, 1, 1, 2, 2};
    for (int i = 0; i < 6; ++i) {
        announcement.tick();
        EXPECT_EQ(announcement.lastPort(), ports[i]);
        EXPECT_EQ(reads, readsAfter[i]) << "tick " << i + 1;
        const std::map<quint16, QStringList> heard = listener.hear(2);
        ASSERT_EQ(heard.size(), 1u) << "tick " << i + 1;
        EXPECT_EQ(heard.begin()->first, ports[i]);
        QStringList texts = heard.begin()->second;
        texts.sort();
        EXPECT_EQ(texts, (QStringList{QStringLiteral("10.0.0.7"), QStringLiteral("192.168.1.5")}));
    }
    EXPECT_FALSE(announcement.isRunning()); // ticking by hand does not start the timer
}

TEST(ServerAnnouncementTest, FailingSocketDoesNotSilenceTheOthersAndIsRebuilt)
{
    AnnouncementListener listener;
    ASSERT_TRUE(listener.bound);
    int reads = 0;
    // The first adapter reports no usable mask: its socket has nowhere to send.
    const auto owned = countingAnnouncement(reads, {adapter("eth0", "172.16.0.9", "0.0.0.0", true),
                                                    adapter("eth1", "192.168.1.5", "255.255.255.0", true)},
                                      listener.base());
    ServerAnnouncement &announcement = *owned;
    QSignalSpy spy(&announcement, &ServerAnnouncement::announced);
    announcement.SetBroadSockets();
    ASSERT_EQ(announcement.socketCount(), 2);

    announcement.tick();
    const std::map<quint16, QStringList> heard = listener.hear(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.begin()->first, listener.port(1));
    EXPECT_EQ(heard.begin()->second, QStringList{QStringLiteral("192.168.1.5")});
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][1].toInt(), 1);
    EXPECT_EQ(spy[0][2].toInt(), 1);

    announcement.tick(); // the failure rebuilds the sockets before the next sends
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(listener.hear(1).begin()->second, QStringList{QStringLiteral("192.168.1.5")});
}

TEST(ServerAnnouncementTest, TimerTicksOnceStartedAndStopsWhenStopped)
{
    AnnouncementListener listener;
    ASSERT_TRUE(listener.bound);
    ServerAnnouncementOptions options = loopbackAnnouncement(listener.base());
    options.intervalMs = 100;
    ServerAnnouncement announcement([] { return QList<AnnouncedAdapter>{adapter("eth0", "192.168.1.5", "255.255.255.0", true)}; },
                                    options);
    announcement.SetBroadSockets();
    announcement.start();
    EXPECT_TRUE(announcement.isRunning());
    const std::map<quint16, QStringList> heard = listener.hear(2);
    EXPECT_EQ(heard.at(listener.port(1)), QStringList{QStringLiteral("192.168.1.5")});
    EXPECT_EQ(heard.at(listener.port(2)), QStringList{QStringLiteral("192.168.1.5")});
    announcement.stop();
    EXPECT_FALSE(announcement.isRunning());
}

} // namespace
