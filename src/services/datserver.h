// The data service's transport for the officials' terminals: listens on the local network,
// gives each connection a slot, collects and checks every frame (services/lanframe.h), answers
// the identification command AUT itself and hands every other checked command to its host,
// which answers through SendData (or sendFrame, with an answer framed beside the window).
// A frame that fails anything gets no answer at all.
//
// Every connection gets a challenge of its own as it opens, and takes only requests made for
// that challenge with a number above the last one it took (services/lanframe.h): a captured
// request is worth nothing on any connection, now or after a restart.
//
// Nothing an outside peer does can stop it: connections (in all and per address), the rate at
// which one address opens them, frame size, frame time, the rate of frames per connection and
// per address, and the rate at which an answer must be read are bounded (over any
// frameTimeoutMs while something waits to go out, the peer takes minSendBytesPerSecond at
// least: one that reads steadily above it reads an answer of any size whole, one that stops or
// trickles is closed a period later, what its system took without its reading counted only at
// the moment it took it, and every period starting again when the server's own thread was held
// and sent nothing); a connection
// that sends only failures, never a checked request, or no checked request for a while is
// closed, and a gone peer frees its slot. Connections are taken on a thread of their own, where
// an address opening more than its rate is closed at once: a flood costs the window nothing and
// the flooder its connections. When every slot is taken, a newcomer takes the place of a
// connection that has sent no checked request: one that sent nothing, when its address has
// opened no less lately than the newcomer's or the newcomer's holds a paired one, one that
// began a frame, when the newcomer's address has opened less lately, and any one that has not
// paired within a short time after it opened. The address that opened the most lately gives way
// first (opening more connections lately; of as many, an address none of whose terminals ever
// paired before one that did; else having opened one before the last the most lately), and
// among its own the connection that waited the longest; a terminal's first request thus reaches
// the server before connections from addresses that keep opening can push it out, and a
// terminal coming back or trying again is not ranked behind addresses never seen. An opening is
// counted against its address when it is given a place or the address holds places already.
// A newcomer that finds no place so, while connections that sent nothing hold places, is
// closed; else a few newcomers more are let in to pair. One that sends a checked request takes
// the place of a connection without one when there is any, else of a connection of the address
// holding the most when its own then still holds fewer, among those that were quiet a while or
// asked nothing but who they are, the one quiet the longest; else of the connection quiet the
// longest once that one has been quiet a while, one that stores nothing first; else of the
// connection that stores nothing and has held its place the longest: readers asking all the
// while rotate, so that no number of connections that read keeps a terminal with the code out.
// Where every place is held by connections that store, a terminal of an address whose
// terminals stored before takes the place of the one quiet the longest; any other newcomer is
// closed unanswered. Quiet counts from the last request for anything but who the meet is:
// asking that again and again keeps no place. A connection stores once the host tells that
// what it sent was stored (noteStored: check-ins, results, rows, statements answered as
// stored; a request refused or left unanswered earns nothing). Connections that store give way
// only while those that store nothing hold fewer than half the places, so that a code-holder
// pairing connection after connection cannot push out the terminals that write results; a
// terminal behind an address whose terminals store waits less for a quiet place. A new
// pairing code ends every connection made under the old one.
#pragma once
#include "services/lanframe.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;
class QTimer;
class SettingsStore;

struct DATServerOptions {
    QHostAddress listenAddress = QHostAddress::Any;
    quint16 port = 55556;         // sckListen; 0 lets the system choose
    int maxConnections = 64;      // one more is closed at once (or takes the place of one, see above)
    int maxPeerConnections = 8;   // connections one address may hold at once; one more is closed at once
    // Connections one address may open a minute (as many as maxPeerConnections at once); one
    // more is closed as it comes.
    int acceptRate = 60;
    int maxFrameBytes = 1 << 20;  // a frame growing past it closes its connection
    int frameTimeoutMs = 15000;   // a frame unfinished this long after its start is dropped
    // While something waits to go out to a connection, its peer takes this much a second at
    // least over any frameTimeoutMs; a peer that reads slower is closed. No honest link is this
    // slow: a terminal on a poor wireless link reads a few kilobytes a second.
    int minSendBytesPerSecond = 512;
    int connectionRate = 240;     // frames a minute per connection; more are dropped unanswered
    int peerRate = 2400;          // frames a minute per peer address, over all its connections
    int failureLimit = 5;         // failures in a row that close a connection
    int unpairedTimeoutMs = 5000;  // a connection without a checked request this long from its start is closed
    int idleTimeoutMs = 300000;    // a connection without a checked request this long since its last is closed
    // A paired connection silent this long gives way to a newcomer that pairs when every slot is
    // taken.
    int pairedGiveWayMs = 5000;
    // A connection that has not paired this long after it opened gives way to any newcomer, as
    // one that sent nothing does.
    int newcomerGraceMs = 2000;
    // Addresses remembered at most: past it those that hold no connection and have their whole
    // rates back are forgotten, those that never paired first.
    int mostRememberedAddresses = 65536;
    // What the rates, the grace and the silences are counted on, in milliseconds, read on the
    // server's threads (empty: a steady clock started with the server). A test sets a clock of
    // its own, so that the server decides by the order of events alone.
    std::function<qint64()> clockMs;
};

// What the system may hold of the answers waiting to go out on one connection (its send buffer):
// the rest waits with the server, where it is counted.
inline constexpr int LanSocketSendBuffer = 64 * 1024;

// One address as the operator sees it: its connections, how many of them paired (sent a
// checked request) and stored, and the last checked request of any of them (time and command).
struct LanAddressView {
    QString address;
    int connections = 0;
    int paired = 0;
    int stored = 0;          // of them, how many had what they sent stored
    QDateTime lastRequestAt; // null: none yet
    QString lastRequest;     // its command, "AUT", "GRS", ...
};

// What a server did with the connections that came since it was made, by its own count: how a
// flood was met, in decisions rather than in time (the tests count them so).
struct DATServerCounts {
    quint64 refusedAtDoor = 0; // closed as they came: past their address's rate, or while the window's thread was behind
    quint64 arrived = 0;       // reached the window's thread, which gave them a place (taken) or none
    quint64 taken = 0;
    quint64 madeRoom = 0;      // closed to make room for another
    quint64 paired = 0;        // sent a first checked request and kept their place
    quint64 slowReaders = 0;   // closed for taking what waits to go out below the floor
    // Looks at what waits to go out to the connections (a few a second while anything waits).
    quint64 sendLooks = 0;
    // Every connection that came has been let in or refused.
    quint64 decided() const { return refusedAtDoor + arrived; }
};

// Newcomers let in over maxConnections to pair while every slot is held by connections that
// have begun a frame or paired.
inline constexpr int LanNewcomerRoom = 8;

// The address a connection counts under: IPv4 also when mapped into IPv6, and an IPv6 address
// by its network (the first 64 bits, "prefix/64"), which one host may fill on its own.
QString lanPeerKey(const QHostAddress &address);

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

// An answer frame (buildLanAnswer) of DAT in code page 936 signed with texts and a check text
// drawn at random; callable from any thread.
QByteArray lanAnswerFrame(const LanCheckTexts &texts, const QString &CD, const QString &cmd, const QByteArray &DAT);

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

    // Only terminals given this code are answered; "" answers nobody. Another code than the one
    // set closes every connection: those paired under the old code at once.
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
    // What answers are signed with now (empty texts: no pairing code), to frame an answer on
    // another thread with lanAnswerFrame.
    LanCheckTexts answerTexts() const { return m_texts; }
    // Sends an answer framed beforehand to the connection serial (connectionSerial), only while
    // it still holds the slot; false otherwise.
    bool sendFrame(int Index, quint64 serial, const QByteArray &frame);
    // What the connection serial on slot Index sent was stored (it was answered as stored): the
    // connection counts as one that stores, and its address as one whose terminals stored.
    void noteStored(int Index, quint64 serial);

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
    // Bytes of answers still waiting to go out on a slot (its peer may not be reading), and on
    // all slots together.
    // What waits with the system (its send buffer) counts too.
    qint64 unsentBytes(int Index) const;
    qint64 unsentBytes() const;
    // Every address with a connection now, the most connections first (then by address).
    QList<LanAddressView> addressesNow() const;
    DATServerCounts counts() const;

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
    class Acceptor;
    struct Bucket {
        double tokens = -1;
        qint64 lastMs = 0;
    };
    // An address: its connections now, its frames' rate, the rate at which it opened them and
    // when it opened its last two (-1: never), counting the openings that were given a place,
    // and whether a connection of it ever paired, and ever stored.
    struct Peer {
        Bucket frames;
        Bucket openings;
        int connections = 0;
        qint64 lastOpeningMs = -1;
        qint64 earlierOpeningMs = -1;
        bool paired = false;
        bool stored = false;
    };
    // How lately an address opened connections: whether a terminal of it paired before, the
    // openings it has left of its rate, whole, and when it opened the one before its last.
    struct Opened {
        bool known = false;
        double left = 0;
        qint64 earlierMs = -1;
        // The address holds a connection that paired.
        bool holdsPaired = false;
        // Opened more lately than other: fewer openings left; of as many, an address that never
        // paired before one that did (so that addresses never seen cannot push a terminal coming
        // back out), then the one that opened its one before last more lately.
        bool lessIdleThan(const Opened &other) const
        {
            if (left != other.left)
                return left < other.left;
            if (known != other.known)
                return !known;
            return earlierMs > other.earlierMs;
        }
    };

    // Takes the connections the acceptor let through.
    void takeConnections();
    void takeConnection(qintptr descriptor, const QString &peer);
    // Counts an opening of the address that was given a place.
    void countOpening(const QString &peer);
    // How lately the address opened; with one more opening counted when opening.
    Opened opened(const QString &peer, bool opening = false);
    // Forgets addresses that hold no connection, those that never paired and not heard of for
    // the longest first, once there are many.
    void forgetPeers();
    bool makeRoomFor(const QString &peer);
    // A newcomer over the limit has paired: room is made for it, or it is closed (false).
    bool makeRoomForPaired(Slot *slot);
    // The connection without a checked request to give way, of the address that opened the most
    // lately first, the one that waited the longest among its own: to a newcomer from an address
    // that opened as newcomer says (none: to one that paired); nullptr when none may.
    Slot *idlestNewcomer(const Slot *besides = nullptr, const Opened *newcomer = nullptr);
    void readSlot(Slot *slot);
    void CheckCmd(Slot *slot, const QByteArray &body);
    void countFailure(Slot *slot);
    // A rate's bucket: perMinute tokens a minute, holding capacity at most (a new one is full).
    static double refill(Bucket &bucket, qint64 nowMs, int perMinute, int capacity);
    bool takeToken(Bucket &bucket, int perMinute);
    void closeSlot(Slot *slot);
    // Closes a connection in favour of another.
    void makeRoom(Slot *slot);
    int indexOf(const Slot *slot) const;
    // Something was written to a slot: what waits to go out on it is watched from now on.
    void watchSending(Slot *slot);
    // Looks at what waits to go out on every slot: a peer taking it below the floor is closed.
    void lookAtSending();

    DATServerOptions m_options;
    LanCheckTexts m_texts;
    std::function<QString()> m_identity;
    Dispatch m_dispatch;
    std::unique_ptr<Acceptor> m_acceptor;
    std::unique_ptr<QThread> m_acceptThread;
    std::vector<std::unique_ptr<Slot>> m_slots;
    QHash<QString, Peer> m_peers;
    struct EndPoint {
        QString address;
        long port = 0;
        long third = 0;
    };
    QList<EndPoint> m_endPoints;
    QElapsedTimer m_clock;
    // Runs while anything waits to go out (lookAtSending); when it last looked, in real time.
    QTimer *m_sendLook = nullptr;
    qint64 m_lastSendLook = 0;
    qint64 nowMs() const { return m_options.clockMs ? m_options.clockMs() : m_clock.elapsed(); }
    // Connections the acceptor let through, waiting for this thread to take them.
    QMutex m_arrivalsLock;
    QList<std::pair<qintptr, QString>> m_arrivals;
    bool m_listening = false;
    quint16 m_port = 0;
    // Counts openings and checked requests, to tell which connection was silent the longest.
    quint64 m_heard = 0;
    DATServerCounts m_counts;
    // Refused by the acceptor, on its thread.
    std::atomic<quint64> m_refusedAtDoor{0};
    quint64 m_serials = 0;
};
