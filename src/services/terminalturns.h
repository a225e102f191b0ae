// Whose request the terminals' one worker runs next: turns go by address, each address charged
// with the time its requests took, so that an address looping expensive requests gets no more
// of the worker than any other that waits, and a terminal's wait is bounded whatever the others
// send.
//
// Each address waiting has a turn mark: where its next request stands on the worker's clock of
// turns. The clock goes on by the time each request took, shared among the addresses waiting
// while it ran. An address that comes to wait takes the clock's mark, or the end of its own last
// request when that lies further on (time it used lately is held against it until the clock
// passes it: waiting in silence earns nothing). The request to run is the one whose address's
// mark, with the time its last request took, comes first (the first to come among equals), and
// its address's next one waits from the end of it. What an address's last request took is
// remembered for the addresses seen most lately, so that one coming back long after is taken to
// cost what it did; an address never seen is taken to cost what newcomers' requests took lately
// (next to nothing once a few requests of addresses seen before have run). So a terminal asking quick requests now and
// then waits for the request under way at most, however many addresses never seen or seen long
// ago ask heavy requests; one asking much waits for about one request of each other address
// waiting, a quarter of a second each (what one request may take).
#pragma once
#include <QHash>
#include <QQueue>
#include <QString>
#include <map>
#include <optional>
#include <utility>

class TerminalTurns {
public:
    // A request (id, given in the order the requests came) of the address waits.
    void add(const QString &address, quint64 id);
    // The request to run now, taken out of its queue: its address and id; none while one runs or
    // none waits.
    std::optional<std::pair<QString, quint64>> next();
    // The request taken last has ended after ms of the worker's time (0: it was not run).
    void done(double ms);

    bool running() const { return !m_running.isNull(); }
    bool empty() const;
    // Addresses remembered (waiting, or with time used that the clock has not passed).
    qsizetype remembered() const { return m_addresses.size(); }

private:
    struct Address {
        QQueue<quint64> waiting;
        double mark = 0; // where its first waiting request stands
        double end = 0;  // where its last request run ended
        double last = 0; // what its last request run took
        bool newcomer = false; // never seen before its first request ends
    };
    void forget();
    void rememberCost(const QString &address, double ms);

    // What the last request of each of the addresses seen most lately took, and when it was
    // (a count of the requests run), the address asking the least lately forgotten first past
    // the most: a terminal asking now and then stays known however many addresses come once.
    static constexpr qsizetype kMostCostsRemembered = 65536;
    struct Cost {
        double ms = 0;
        quint64 seen = 0;
    };
    QHash<QString, Cost> m_costs;
    std::map<quint64, QString> m_costOrder; // by when seen
    quint64 m_seen = 0;
    QHash<QString, Address> m_addresses;
    double m_clock = 0;
    QString m_running;
    // What a request of an address never seen is taken to cost while it waits: the most a
    // newcomer's took lately, halved by every request of an address seen before.
    double m_newcomerCost = 0;
};
