// Whose request the terminals' one worker runs next: turns go by address, each address charged
// with the time its requests took, so that an address looping expensive requests gets no more
// of the worker than any other that waits, and a terminal's wait is bounded whatever the others
// send.
//
// Each address waiting has a turn mark: where its next request stands on the worker's clock of
// turns, which is the mark of the request run last. An address that comes to wait takes the
// clock's mark, or the end of its own last request when that lies further on (time it used
// lately is remembered until the clock passes it, and then forgotten: waiting in silence earns
// nothing). The request to run is the one whose address's mark, with the time its last request
// took, comes first (the first to come among equals), and its address's next one waits from
// the end of it. So a terminal asking quick requests now and then waits for the request under
// way at most, and one asking much waits for about one request of each other address waiting,
// a quarter of a second each (what one request may take).
#pragma once
#include <QHash>
#include <QQueue>
#include <QString>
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
    };
    void forget();

    QHash<QString, Address> m_addresses;
    double m_clock = 0;
    QString m_running;
};
