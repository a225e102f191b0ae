#include "services/terminalcommands.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/jetfunctions.h"
#include "results/resultentrylink.h"
#include "services/datserver.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace {

Q_LOGGING_CATEGORY(lcTerminals, "meet.terminals")

const QString kTerminalSound = QStringLiteral("/DAT/Sound/info.wav");
// A write that arrives while the program is in the middle of a change of its own (a box or a
// progress bar of that change lets the event loop run) would land inside that change: stored
// only if it is, and able to spoil it. It gets no answer, so the terminal sends it again.
const QString kProgramBatchOpen = QStringLiteral("the program is storing a change of its own: send again");
// What the answers waiting to go out to all terminals together may hold, what the system holds
// of them included. An answer of a few rows is always sent (a connection holds one such at
// most, as it gets nothing more while its last answer waits to go out); a larger one only while
// all of them together leave it room short of kSmallAnswersRoom, which the few rows of the
// other terminals have for theirs.
constexpr qint64 kSmallAnswerBytes = 64 * 1024;
constexpr qint64 kAnswersBudget = 12 * 1024 * 1024;
constexpr qint64 kSmallAnswersRoom = 1024 * 1024;
// A write answered as stored: what earns its connection a place among those that store.
bool answeredAsStored(const std::optional<QString> &answer)
{
    return answer
           && (*answer == TerminalAnswers::CheckInStored || *answer == TerminalAnswers::ResultsStored
               || *answer == TerminalAnswers::RowsReplaced || *answer == TerminalAnswers::StatementRun);
}

// How long the program's connection waits for a lock at most: Qt's own for its SQLite
// connections, which the program's connection keeps.
constexpr int kProgramBusyMs = 5000;

// The program's connections that terminals work beside, each with the terminals' statements on
// its file. When the program waits for a lock, the terminals' statements stop at once and let
// go of theirs: the window thread then waits a moment at most, never for a terminal's work.
class TerminalYield {
public:
    static void add(sqlite3 *program, TerminalStatements *statements)
    {
        QMutexLocker lock(&mutex());
        QList<TerminalStatements *> &beside = table()[program];
        if (beside.isEmpty())
            sqlite3_busy_handler(program, &TerminalYield::onBusy, program);
        beside.append(statements);
    }
    // restore: the program's connection is still open, and waits as before again.
    static void remove(sqlite3 *program, TerminalStatements *statements, bool restore)
    {
        QMutexLocker lock(&mutex());
        const auto found = table().find(program);
        if (found == table().end())
            return;
        found->removeAll(statements);
        if (!found->isEmpty())
            return;
        table().erase(found);
        if (restore)
            sqlite3_busy_timeout(program, kProgramBusyMs);
    }

private:
    // As SQLite's own wait for a lock, after the terminals were stopped.
    static int onBusy(void *program, int count)
    {
        {
            QMutexLocker lock(&mutex());
            for (TerminalStatements *statements : table().value(static_cast<sqlite3 *>(program)))
                statements->interrupt();
        }
        static const int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        static const int kBefore[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
        constexpr int kSteps = int(std::size(kDelays));
        int delay = kDelays[std::min(count, kSteps - 1)];
        const int before = count < kSteps ? kBefore[count] : kBefore[kSteps - 1] + delay * (count - (kSteps - 1));
        if (before + delay > kProgramBusyMs) {
            delay = kProgramBusyMs - before;
            if (delay <= 0)
                return 0;
        }
        QThread::msleep(ulong(delay));
        return 1;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QHash<sqlite3 *, QList<TerminalStatements *>> &table()
    {
        static QHash<sqlite3 *, QList<TerminalStatements *>> t;
        return t;
    }
};

} // namespace

TerminalCommands::TerminalCommands(DATServer &server, DataAccess &da, const AppContext &ctx, ResultEntryLinks *links,
                                   std::function<void(const QString &file)> PlaySound, QObject *parent)
    : QObject(parent), m_server(server), m_da(da), m_ctx(ctx), m_links(links), m_PlaySound(std::move(PlaySound)),
      m_worker(new QObject), m_statements(std::make_unique<TerminalStatements>())
{
    m_thread.setObjectName(QStringLiteral("terminals"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    connect(&server, &DATServer::DataArrival, this,
            [this](int Index, const QString &, const QString &CD, const QString &cmd, const QString &DAT) {
                take(Index, CD, cmd, DAT);
            });
    m_closeListener = m_da.addCloseListener([this] { letGo(); });
    m_program = sqliteHandleOf(m_da.database());
    if (m_program) {
        TerminalYield::add(m_program, m_statements.get());
        // The terminals' writes are flushed as the program's own are.
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_program, "PRAGMA main.synchronous", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            m_statements->setSynchronous(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
    }
    // The terminals' connections open with the service.
    const QString path = workingCopy();
    if (!path.isEmpty())
        QMetaObject::invokeMethod(m_worker, [this, path] {
            QString why;
            if (!m_statements->open(path, &why))
                qCWarning(lcTerminals).noquote() << "the terminals' connections did not open:" << why;
        });
}

TerminalCommands::~TerminalCommands()
{
    m_da.removeCloseListener(m_closeListener);
    if (m_program)
        TerminalYield::remove(m_program, m_statements.get(), sqliteHandleOf(m_da.database()) == m_program);
    m_statements->interrupt();
    QMetaObject::invokeMethod(m_worker, [this] { m_statements->close(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

QString TerminalCommands::workingCopy() const
{
    const QSqlDatabase db = m_da.database();
    const QString path = db.isOpen() ? db.databaseName() : QString();
    return path == QLatin1String(":memory:") ? QString() : path;
}

void TerminalCommands::letGo()
{
    if (m_program) {
        TerminalYield::remove(m_program, m_statements.get(), true);
        m_program = nullptr;
    }
    // What runs is stopped; what was sent to run before this runs first, then the file is let go.
    m_statements->interrupt();
    QMetaObject::invokeMethod(m_worker, [this] { m_statements->close(); }, Qt::BlockingQueuedConnection);
}

std::optional<TerminalReply> TerminalCommands::replyAtOnce(const QString &CD, const QString &DAT) const
{
    static const QStringList kCommands{QStringLiteral("GRS"), QStringLiteral("UJL"), QStringLiteral("UCJ"), QStringLiteral("URS"),
                                       QStringLiteral("SQL")};
    if (!kCommands.contains(CD))
        return TerminalReply{std::nullopt, QStringLiteral("unknown command"), std::nullopt};
    const bool query = CD == QLatin1String("GRS");
    // The meet name is the program's own, whatever the settings row holds.
    if (query && DAT.endsWith(QLatin1String("'GameName'")))
        return TerminalReply{terminalAnswerField(m_ctx.CurGameName) + QStringLiteral("↓"), QString(), std::nullopt};
    if (!query && m_da.inBatch())
        return TerminalReply{std::nullopt, kProgramBatchOpen, std::nullopt};
    if (workingCopy().isEmpty())
        return TerminalReply{query ? std::optional(ReadFailed) : std::nullopt, QStringLiteral("the meet is not open"), std::nullopt};
    return std::nullopt;
}

std::optional<QString> TerminalCommands::apply(const QString &CD, const TerminalReply &reply)
{
    m_problem = reply.problem;
    if (!m_problem.isEmpty())
        qCInfo(lcTerminals).noquote() << CD << "refused:" << m_problem;
    if (reply.delivered) {
        if (m_PlaySound) {
            const QString sound = m_ctx.AppPath + kTerminalSound;
            if (QFileInfo(sound).isFile())
                m_PlaySound(sound);
        }
        // Result entry shows one heat: reloaded when it is one of those delivered.
        if (m_links)
            for (const int sgID : reply.delivered->heats)
                if (m_links->delivered(reply.delivered->gerID, sgID))
                    break;
    }
    return reply.answer;
}

std::optional<QString> TerminalCommands::answer(const QString &CD, const QString &DAT)
{
    if (const std::optional<TerminalReply> now = replyAtOnce(CD, DAT))
        return apply(CD, *now);
    TerminalReply reply;
    const QString path = workingCopy();
    const int gcID = m_rbgcID;
    const SqliteWorkLimit limit = m_limit;
    QMetaObject::invokeMethod(
        m_worker, [&] { reply = m_statements->run(path, CD, DAT, gcID, limit); }, Qt::BlockingQueuedConnection);
    return apply(CD, reply);
}

void TerminalCommands::take(int Index, const QString &CD, const QString &cmd, const QString &DAT)
{
    const quint64 serial = m_server.connectionSerial(Index);
    // A terminal waits for each answer, the whole of it, before it asks again.
    if (m_underWay.contains(serial) || m_server.unsentBytes(Index) > 0) {
        qCInfo(lcTerminals).noquote() << CD << "refused: an earlier request of the connection is not answered yet";
        return;
    }
    const Job job{Index, serial, m_server.peerAddress(Index), CD, cmd, DAT, m_server.answerTexts(), ++m_arrivals};
    if (const std::optional<TerminalReply> now = replyAtOnce(CD, DAT)) {
        finished(job, *now, QByteArray());
        return;
    }
    m_underWay.insert(serial);
    m_jobs.insert(job.arrived, job);
    m_turns.add(job.peer, job.arrived);
    runNext();
}

void TerminalCommands::runNext()
{
    while (!m_running) {
        const std::optional<std::pair<QString, quint64>> turn = m_turns.next();
        if (!turn)
            return;
        const Job job = m_jobs.take(turn->second);
        // A connection gone meanwhile hears no answer: its terminal sends the request again
        // on its next connection, so it is not run for nobody.
        if (m_server.connectionSerial(job.Index) != job.serial) {
            m_underWay.remove(job.serial);
            m_turns.done(0);
            continue;
        }
        // The program may have begun a change of its own while the request waited.
        if (const std::optional<TerminalReply> now = replyAtOnce(job.CD, job.DAT)) {
            m_turns.done(0);
            finished(job, *now, QByteArray());
            continue;
        }
        m_running = true;
        const QString path = workingCopy();
        const int gcID = m_rbgcID;
        const SqliteWorkLimit limit = m_limit;
        QMetaObject::invokeMethod(m_worker, [this, job, path, gcID, limit] {
            QElapsedTimer clock;
            clock.start();
            TerminalReply reply = m_statements->run(path, job.CD, job.DAT, gcID, limit);
            // Encoded, signed and framed here, beside the window; the window only sends it.
            QByteArray frame;
            if (reply.answer && !job.texts[0].isEmpty())
                frame = lanAnswerFrame(job.texts, job.CD, job.cmd, reply.encoded);
            const bool stored = answeredAsStored(reply.answer);
            reply.encoded.clear();
            reply.answer.reset();
            const qint64 spentMs = clock.elapsed();
            QMetaObject::invokeMethod(this, [this, job, reply, frame, stored, spentMs] {
                m_running = false;
                // Every request run costs its address a turn, the quickest too.
                m_turns.done(double(std::max<qint64>(1, spentMs)));
                finished(job, reply, frame, stored);
                runNext();
            });
        });
    }
}

void TerminalCommands::finished(const Job &job, const TerminalReply &reply, const QByteArray &frame, bool stored)
{
    m_underWay.remove(job.serial);
    const std::optional<QString> answer = apply(job.CD, reply);
    QByteArray sent = frame;
    if (sent.isEmpty() && answer && !job.texts[0].isEmpty())
        sent = lanAnswerFrame(job.texts, job.CD, job.cmd, toCp936(*answer));
    // A large answer goes out only while the answers not read yet leave it room, else the
    // terminal hears that the server is busy; an answer of a few rows always goes out.
    if (sent.size() > kSmallAnswerBytes && m_server.unsentBytes() + sent.size() > kAnswersBudget - kSmallAnswersRoom) {
        qCInfo(lcTerminals).noquote() << job.CD << "answered busy: the answers not read yet leave no room for"
                                      << sent.size() << "bytes";
        sent = lanAnswerFrame(job.texts, job.CD, job.cmd, toCp936(TerminalAnswers::ServerBusy));
    }
    // Only to the connection that asked, not to one that took its slot meanwhile.
    if (!sent.isEmpty())
        m_server.sendFrame(job.Index, job.serial, sent);
    if (stored)
        m_server.noteStored(job.Index, job.serial);
    emit answered(job.Index, job.CD);
}
