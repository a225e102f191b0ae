// The data service's transport for the officials' terminals: listens on the local network,
// gives each connection a slot, collects and checks every frame (services/lanframe.h), answers
// the identification command AUT itself and hands every other checked command to its host,
// which answers through SendData. A frame that fails anything gets no answer at all.
//
// Every connection gets a challenge of its own as it opens, and takes only requests made for
// that challenge with a number above the last one it took (services/lanframe.h): a captured
// request is worth nothing on any connection, now or after a restart.
//
// Nothing an outside peer does can stop it: connections (in all and per address), frame size,
// frame time, the rate of frames per connection and per address are bounded; a connection that
// sends only failures, never a checked request, or no checked request for a while is closed,
// and a gone peer frees its slot. When every slot is taken, a newcomer takes the place of the
// connection that has waited the longest without a checked request, whatever its address holds,
// so idle connections from any number of addresses never shut a terminal out; among connections
// that all sent checked requests, a newcomer from an address that would then still hold fewer
// than the busiest one takes the place of that address's connection silent the longest.
#pragma once
#include "services/lanframe.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class SettingsStore;

struct DATServerOptions {
    QHostAddress listenAddress = QHostAddress::Any;
    quint16 port = 55556;         // sckListen; 0 lets the system choose
    int maxConnections = 64;      // one more is closed at once (or takes the place of one, see above)
    int maxPeerConnections = 8;   // connections one address may hold at once; one more is closed at once
    int maxFrameBytes = 1 << 20;  // a frame growing past it closes its connection
    int frameTimeoutMs = 15000;   // a frame unfinished this long after its start is dropped
    int connectionRate = 240;     // frames a minute per connection; more are dropped unanswered
    int peerRate = 2400;          // frames a minute per peer address, over all its connections
    int failureLimit = 5;         // failures in a row that close a connection
    int unpairedTimeoutMs = 5000;  // a connection without a checked request this long from its start is closed
    int idleTimeoutMs = 300000;    // a connection without a checked request this long since its last is closed
};

// One number setting of the data service: the stored value when it is a whole number within
// [low, high], else the fallback, which is then stored so that the operator finds every knob in
// the file (null settings: the fallback).
int lanNumberSetting(SettingsStore *settings, const QString &name, int fallback, int low, int high);

// The options from the machine's settings, each missing or unusable one written with its
// default (null settings: the defaults).
DATServerOptions readDATServerOptions(SettingsStore *settings);

// The pairing code terminals need, kept sealed in the settings; a first one is drawn and kept
// when none is stored (null settings: a fresh one each call).
QString lanPairingCode(SettingsStore *settings);
// Draws a new code and keeps it: terminals paired with the old one get no answer any more.
// "" when it cannot be stored.
QString newLanPairingCode(SettingsStore *settings);

// The identity AUT answers: meet name, web code, digits on the bib cloths and last meet day,
// joined by "↑".
QString lanMeetIdentity(const QString &CurGameName, const QString &GameCode, int BibClothDigits,
                        const QDate &GameEndDate);

class DATServer : public QObject {
    Q_OBJECT
public:
    // The host's hook for every checked command but AUT, called before DataArrival is raised.
    using Dispatch = std::function<void(int Index, const QString &CD, const QString &cmd, const QString &DAT)>;

    explicit DATServer(const DATServerOptions &options = {}, QObject *parent = nullptr);
    ~DATServer() override;

    // Only terminals given this code are answered; "" answers nobody.
    void setPairingCode(const QString &code);
    // AUT's answer data, read at each AUT (see lanMeetIdentity).
    void setMeetIdentity(std::function<QString()> identity);
    void setDispatch(Dispatch dispatch);

    // Starts listening on the options' address and port; false (and *error) when it cannot.
    bool StartudpSever(QString *error = nullptr);
    // Stops listening; connections already accepted stay open.
    void StopSever();
    bool isListening() const;
    quint16 serverPort() const;

    // Answers on a slot: false when the slot has no connection (the caller may ignore it).
    bool SendData(int Index, const QString &CD, const QString &cmd, const QString &DAT);

    int slotCount() const;
    bool slotConnected(int Index) const;
    QString userName(int Index) const;
    int connectionCount() const;
    // Bytes of an unfinished frame the slot holds.
    qsizetype pendingBytes(int Index) const;
    // The connection on a slot, told apart from those the slot held before or holds later
    // (0: none); an answer computed meanwhile goes only to the connection that asked.
    quint64 connectionSerial(int Index) const;
    // The address of the connection on a slot ("" when none), IPv4 also when mapped into IPv6.
    QString peerAddress(int Index) const;
    // Bytes of answers still waiting to go out on a slot (its peer may not be reading).
    qint64 unsentBytes(int Index) const;

    // The endpoint table, used from index 1 (nothing in the message flow reads it).
    bool AddIpPt(const QString &address, long port, bool add);
    bool DeleteIpPt(const QString &address, long port);

signals:
    // A checked request other than AUT; User is always "User". Answer with SendData.
    void DataArrival(int Index, const QString &User, const QString &CD, const QString &cmd, const QString &DAT);
    // Something a slot sent was dropped unanswered (junk, a failed check, over a limit).
    void FrameRefused(int Index);

private:
    struct Slot;
    struct Bucket {
        double tokens = -1;
        qint64 lastMs = 0;
        int connections = 0;
    };

    void acceptConnections();
    bool makeRoomFor(const QString &peer);
    void readSlot(Slot *slot);
    void CheckCmd(Slot *slot, const QByteArray &body);
    void countFailure(Slot *slot);
    double refill(Bucket &bucket, int perMinute);
    bool takeToken(Bucket &bucket, int perMinute);
    void closeSlot(Slot *slot);
    int indexOf(const Slot *slot) const;

    DATServerOptions m_options;
    LanCheckTexts m_texts;
    std::function<QString()> m_identity;
    Dispatch m_dispatch;
    QTcpServer *m_listen;
    std::vector<std::unique_ptr<Slot>> m_slots;
    QHash<QString, Bucket> m_peers;
    struct EndPoint {
        QString address;
        long port = 0;
        long third = 0;
    };
    QList<EndPoint> m_endPoints;
    QElapsedTimer m_clock;
    // Counts openings and checked requests, to tell which connection was silent the longest.
    quint64 m_heard = 0;
    quint64 m_serials = 0;
};
