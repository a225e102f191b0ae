// Data access on the open meet database: statements and recordsets with "<name>"
// placeholders, the failure counter RunSqlNu and batches that stand or fall together.
//
// Two ways to put values into a statement:
//  - "<name>" placeholders, replaced from two "|"-separated lists (names, values) before the
//    statement runs. They are for fragments the program builds itself: numbers it computed,
//    conditions chosen from fixed texts, table and column names.
//  - bound values (SqlBinds), ":name" or "?" in the statement. Everything that comes from
//    outside the program (typed text, imported files, the network) goes this way, so that
//    no value can change a statement. Both can be used in one statement:
//        da.ExecSql("UPDATE tb_Team SET tName=:name WHERE tID=<tID>", "tID", QString::number(t),
//                   {{"name", typedName}});
//
// Failures never raise: a recordset that cannot be opened is nullptr, a failed statement
// adds 1 to RunSqlNu (callers reset it), and lastError() keeps the reason for a report.
// The meet session object owns one DataAccess on its connection and hands it out.
#pragma once
#include "core/recordset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class QSqlQuery;

// Values bound to a statement: by name (":name" in the statement; the key may be written
// with or without the colon) or by position ("?").
class SqlBinds {
public:
    SqlBinds() = default;
    SqlBinds(std::initializer_list<std::pair<QString, QVariant>> named);
    SqlBinds(const QVariantMap &named) : m_named(named) {}
    static SqlBinds positional(const QVariantList &values);

    bool isEmpty() const { return m_named.isEmpty() && m_positional.isEmpty(); }
    void applyTo(QSqlQuery &query) const;

private:
    QVariantMap m_named;
    QVariantList m_positional;
};

class DataAccess {
public:
    DataAccess() = default;
    // The connection (open or not). When it is open the query functions are registered on it.
    explicit DataAccess(const QSqlDatabase &db);
    void setDatabase(const QSqlDatabase &db);
    QSqlDatabase database() const { return m_db; }
    // How GetRs and RunSql open the connection when it is closed (the session's connection
    // text lives with the session). Without it they use QSqlDatabase::open().
    void setOpener(std::function<bool(QSqlDatabase &)> opener) { m_opener = std::move(opener); }

    // Failed statements of RunSql/ExecSql (and failed recordset writes) since a caller last
    // set it to 0.
    long RunSqlNu = 0;

    // Replaces "<name>" by the value at the same position, all occurrences, exact case, in
    // one pass: a value is put in as it is and never searched for a later name. Either list
    // empty: the text unchanged. nullopt when there are fewer values than names.
    static std::optional<QString> fillPlaceholders(const QString &sql, const QString &names,
                                                   const QString &values);

    // A recordset for a query (or a bare table name) on the open connection; nullptr on any
    // failure, which is not counted. Does not open the connection. An action statement runs
    // and gives a closed recordset.
    std::unique_ptr<Recordset> OpenRs(const QString &sql, const QString &names = {},
                                      const QString &values = {}, const SqlBinds &binds = {});
    // As OpenRs, opening the connection first when it is closed.
    std::unique_ptr<Recordset> GetRs(const QString &sql, const QString &names = {},
                                     const QString &values = {}, const SqlBinds &binds = {});
    // Runs one statement, opening the connection when it is closed. A failure adds 1 to
    // RunSqlNu and gives false; nothing else happens.
    bool RunSql(const QString &sql, const QString &names = {}, const QString &values = {},
                const SqlBinds &binds = {});
    // The same as RunSql.
    bool ExecSql(const QString &sql, const QString &names = {}, const QString &values = {},
                 const SqlBinds &binds = {});

    // The last failure (of any operation), its row count and new rowid of the last success.
    QSqlError lastError() const { return m_lastError; }
    int lastRowsAffected() const { return m_rowsAffected; }
    QVariant lastInsertId() const { return m_insertId; }

    // Counts a failure of a write made on the caller's behalf (recordset Update/Delete).
    void noteFailure(const QSqlError &error);
    // Keeps the reason a read failed (forEachQueryRow), not counted, as OpenRs keeps it.
    void noteReadFailure(const QSqlError &error) { m_lastError = error; }

    // A batch is begun and not yet ended on this connection (its statements are not stored
    // until the outermost one ends).
    bool inBatch() const { return m_batchDepth > 0; }

    // Whoever keeps connections of its own to this database's file (the officials' terminals do)
    // is told before the session closes this connection, so that none of them is left on a
    // file the session then saves, replaces or deletes. The number given back removes it.
    int addCloseListener(std::function<void()> listener);
    void removeCloseListener(int id);
    // The session is about to close the connection: every listener is told, in the order added.
    void closing();

private:
    friend class SqlBatch;

    bool ensureOpen();
    std::unique_ptr<Recordset> openRecordset(const QString &sql, const QString &names,
                                             const QString &values, const SqlBinds &binds);

    QSqlDatabase m_db;
    std::function<bool(QSqlDatabase &)> m_opener;
    QSqlError m_lastError;
    int m_rowsAffected = 0;
    QVariant m_insertId;
    // Batches begun and not yet ended; the first is the transaction, the others savepoints.
    int m_batchDepth = 0;
    // An inner batch failed: the outermost one may no longer commit (and why).
    bool m_batchSpoiled = false;
    QSqlError m_spoiledBy;
    QList<std::pair<int, std::function<void()>>> m_closeListeners;
    int m_nextListener = 0;
};

// Reading a query's answer in one step, on the open connection (as OpenRs). nullopt when the
// statement fails; the reason is in da.lastError().
// The first field of every row as text.
std::optional<QStringList> queryTexts(DataAccess &da, const QString &sql, const SqlBinds &binds = {});
// The first field of the first row as a number; nullopt as well when there is no row.
std::optional<qint64> queryNumber(DataAccess &da, const QString &sql, const SqlBinds &binds = {});

// A batch of changes that must succeed together: RunSqlNu is reset and a transaction
// begun; finish() commits when no statement of the batch failed, else rolls back and sets
// RunSqlNu back to 0, so the caller reports the failure (error()). A batch left without
// finish() (an early return) is rolled back.
//
// Batches nest: a batch begun while another is open on the same DataAccess is a savepoint
// inside it, so a routine that keeps its own work whole (a unit added to every group of its
// family, say) can also run as one step of a larger batch. The inner batch counts its own
// failures; when it ends, RunSqlNu holds the outer batch's count again. An inner batch that
// fails (or is left without finish()) undoes its own statements and spoils the outer one:
// RunSqlNu goes up by one and the outermost batch rolls back whatever it is told, so nothing
// of the whole stays half-done. Inner batches end before their outer one.
class SqlBatch {
public:
    explicit SqlBatch(DataAccess &da);
    ~SqlBatch();
    SqlBatch(const SqlBatch &) = delete;
    SqlBatch &operator=(const SqlBatch &) = delete;

    bool finish();
    void rollback();
    QSqlError error() const { return m_error; }

    // A nested batch that may fail on its own: when it fails (or is left without finish()) its
    // statements are undone, RunSqlNu holds the outer batch's count again and the outer batch
    // goes on as if this one had never begun, so pieces of work that stand or fall each by
    // itself (one file of an import, say) can share one transaction. Batches nested inside it
    // spoil it as usual. Outside any batch it is an ordinary batch.
    struct OwnFailure {};
    SqlBatch(DataAccess &da, OwnFailure);

private:
    bool inner() const { return m_level > 0; }
    // Runs a savepoint statement of this batch; false (and m_error) when it failed.
    bool savepoint(const QString &verb);
    // An inner batch ends: RunSqlNu back to the outer batch's count, one more when it did
    // not commit (which also keeps the outermost batch from committing).
    void leaveInner(bool committed);

    DataAccess &m_da;
    bool m_active = false;
    int m_level = 0;            // 0 the transaction, 1.. the savepoints inside it
    long m_outerRunSqlNu = 0;   // RunSqlNu of the outer batch when this inner one began
    bool m_pending = false;     // an inner batch whose end is still to be told to the outer
    QSqlError m_error;

    // Begun with OwnFailure inside another batch: the outer batch's state when it began,
    // given back when this batch is undone.
    bool m_ownFailure = false;
    bool m_outerSpoiled = false;
    QSqlError m_outerSpoiledBy;
};

// Runs work as one batch: it stands when work reports success and none of its statements
// failed; else everything it wrote is rolled back and error (when given) says why.
bool runAsOneBatch(DataAccess &da, const std::function<bool()> &work, QSqlError *error = nullptr);
