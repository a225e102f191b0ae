// What the officials' terminals ask of the meet through the data server: queries (GRS),
// check-ins (UJL), results (UCJ), row replacements (URS) and single statements (SQL), held to
// the rules of services/terminalstatements.h. It has no socket: it answers the server's
// DataArrival through SendData, and the data service window hosts it and tells it the
// competition unit chosen there.
//
// The window never waits on a terminal: the statements run on a thread of their own, with
// connections of their own to the meet's working copy, one request at a time, and their answers
// are encoded, signed and framed there too; the window's thread only hands the frame to its
// connection. Turns go by address, each charged with the time its requests took
// (services/terminalturns.h), so terminals looping the most expensive requests they may send
// hold up an ordinary request of another address by one request at most, and any terminal's
// wait is bounded. A connection has one request under way at most, and none while its last
// answer still waits to go out (with the system too); a request of a connection that is gone
// before its turn is not run. What waits to go out to all terminals together, what the system
// holds of it included, is held within a fixed budget: a large answer that finds no room in it
// is answered TerminalAnswers::ServerBusy. A write answered as stored is told to the server
// (DATServer::noteStored), whose places keep the terminals that store. A write that arrives
// while the program has a change of its own under way gets no answer, so the terminal sends it
// again; when the program needs a lock a terminal's statement holds, that statement gives way
// at once (a query then answers that it failed, a write gets no answer). The terminals' connections follow the meet's
// session: opened when the service starts, closed before the session closes its own (to save,
// replace or delete the file).
//
// The host's part:
//     TerminalCommands commands(server, meetDa, ctx, links, context.PlaySound);
//     commands.setRbgcID(chosenGcID);   // at every choice of unit
// and nothing else: the commands live as long as the object. links and PlaySound may be empty.
#pragma once
#include "services/lanframe.h"
#include "services/terminalstatements.h"
#include "services/terminalturns.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

struct AppContext;
class DATServer;
class DataAccess;
class ResultEntryLinks;

class TerminalCommands : public QObject, public TerminalAnswers {
    Q_OBJECT
public:
    // server: whose DataArrival is answered; da: the open meet (its working copy), whose file
    // the terminals' own connections open; ctx: the meet name (CurGameName) and the program
    // folder (AppPath); links: result entry's, told of delivered heats (may be null); PlaySound:
    // the shell's player of a sound file (a full path; empty: no sound).
    TerminalCommands(DATServer &server, DataAccess &da, const AppContext &ctx, ResultEntryLinks *links,
                     std::function<void(const QString &file)> PlaySound = {}, QObject *parent = nullptr);
    ~TerminalCommands() override;

    // The competition unit whose gcID stands for "<gcID>" in queries.
    void setRbgcID(int gcID) { m_rbgcID = gcID; }
    int rbgcID() const { return m_rbgcID; }
    // The work one query or statement may do (default: TerminalWorkLimit).
    void setWorkLimit(SqliteWorkLimit limit) { m_limit = limit; }

    // The answer to a command, or none when it gets none (unknown, refused or failed), waiting
    // until it is known: for tests and tools, never for the server's requests.
    std::optional<QString> answer(const QString &CD, const QString &DAT);

    // Why the last command was refused or failed ("" after a success), for the log and tests.
    QString lastProblem() const { return m_problem; }

signals:
    // A request's answer was made (sent when it has one and the connection is still there).
    void answered(int Index, const QString &CD);

private:
    struct Job {
        int Index = -1;
        quint64 serial = 0;
        QString peer;
        QString CD;
        QString cmd;
        QString DAT;
        LanCheckTexts texts; // what its answer is signed with
        quint64 arrived = 0; // the order in which requests came
    };

    void take(int Index, const QString &CD, const QString &cmd, const QString &DAT);
    // The reply made at once on this thread (a query of the meet name, an unknown command, a
    // write while the program's change is under way), or none when the statements must run.
    std::optional<TerminalReply> replyAtOnce(const QString &CD, const QString &DAT) const;
    void runNext();
    // frame: the answer framed on the worker ("" when there is none to send); stored: the
    // request was a write answered as stored, which its connection is told to the server for.
    void finished(const Job &job, const TerminalReply &reply, const QByteArray &frame, bool stored = false);
    // Takes a reply on this thread: the problem, the sound and result entry's reload.
    std::optional<QString> apply(const QString &CD, const TerminalReply &reply);
    // The meet's file is about to be closed by its session: the terminals let go of it.
    void letGo();
    QString workingCopy() const;

    DATServer &m_server;
    DataAccess &m_da;
    const AppContext &m_ctx;
    ResultEntryLinks *m_links;
    std::function<void(const QString &file)> m_PlaySound;
    int m_rbgcID = 0;
    SqliteWorkLimit m_limit = TerminalWorkLimit;
    QString m_problem;

    QThread m_thread;
    QObject *m_worker = nullptr;                       // lives in m_thread
    std::unique_ptr<TerminalStatements> m_statements; // used in m_thread only (interrupt(): any)
    bool m_running = false;
    TerminalTurns m_turns;
    QHash<quint64, Job> m_jobs; // waiting for their turn, by the order they came
    quint64 m_arrivals = 0;
    QSet<quint64> m_underWay;              // connections with a request waiting or running
    int m_closeListener = 0;
    // The program's own connection: while it waits for a lock, the terminals' statements are
    // stopped (null once the session closed it).
    sqlite3 *m_program = nullptr;
};
