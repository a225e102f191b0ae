#include "services/terminalstatements.h"
#include "services/terminalfinishedheats.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/preparedrows.h"
#include "core/recordset.h"
#include "services/terminalfunctions.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <functional>
#include <tuple>

// SQLite's hook before every row a statement changes (the system's library is built with it; its
// header declares it only where asked to).
extern "C" {
void *sqlite3_preupdate_hook(sqlite3 *db,
                             void (*xPreUpdate)(void *pCtx, sqlite3 *db, int op, char const *zDb, char const *zName,
                                                sqlite3_int64 iKey1, sqlite3_int64 iKey2),
                             void *);
int sqlite3_preupdate_old(sqlite3 *, int, sqlite3_value **);
int sqlite3_preupdate_count(sqlite3 *);
int sqlite3_preupdate_new(sqlite3 *, int, sqlite3_value **);
}

// What each b-tree of a connection's databases holds for the terminals, by its root page: the
// table it belongs to, whether nothing of it is for terminals, and which of its columns hold
// passwords or keys. Rebuilt whenever the schema changed.
struct TerminalStatements::Schema {
    struct Tree {
        QString table;
        bool index = false;
        bool refused = false;              // the database password's table, the settings with the lock's row
        QHash<int, QString> secretColumns; // a table: its stored column number; an index: its column position
        // A table whose stored columns do not follow its list (generated columns, no rowid): any
        // column read from it may be a secret one.
        bool columnsUnknown = false;
        QString firstSecret;               // "" when it holds none
    };
    qint64 version = -1;
    QHash<int, Tree> trees[2]; // main, temp
    int widest = 0;            // the most columns of a table
};

namespace {

const QString kTerminalHeadMark = QStringLiteral("￥");
const QString kTerminalRowEnd = QStringLiteral("↓");
const QString kTerminalColumn = QStringLiteral("↑");
// A lock the program holds (its own change is under way, or it is writing this moment) is not
// waited for: a write then gets no answer, so the terminal sends it again.
const QString kTerminalProgramBusy = QStringLiteral("the program holds the meet (a change of its own): send again");
// The settings table, and the type of its row of the schedule lock: that row holds the lock's
// digest, which no terminal reads.
const QString kTerminalSettings = QStringLiteral("tb_sys");
const QString kTerminalLockRowType = QStringLiteral("锁定前期");
const QString kTerminalPasswordRefusal = QStringLiteral("reads the database password");
const QString kTerminalLockRefusal = QStringLiteral("reads the settings with the lock's row");
// Heat 100 holds the athletes of a round run as one final over several heats.
constexpr int kTerminalWholeHeat = 100;
// The largest athID a terminal may name (team entries count down from -1).
constexpr qint64 kTerminalMaxAthID = 999999999999;
// Heats are numbered within a byte.
constexpr qint64 kTerminalMaxHeat = 255;
// The largest round key: a group number that still fits an int.
constexpr qint64 kTerminalMaxGerID = qint64(2147483647) * 1000000;
// How many of the things a refused check-in or results name; the others are counted.
constexpr int kTerminalMostNamed = 10;

QString terminalSecretRefusal(const QString &table, const QString &column)
{
    return QStringLiteral("reads a password or key (%1.%2)").arg(table, column);
}

// A whole number, written with digits and an optional sign (blanks around allowed), within
// [low, high]; nothing else.
std::optional<qint64> terminalNumber(const QString &text, qint64 low, qint64 high)
{
    static const QRegularExpression kDigits(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    const QString t = text.trimmed();
    if (!kDigits.match(t).hasMatch())
        return std::nullopt;
    const qint64 value = t.toLongLong();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<RoundKey> terminalRound(const QString &text)
{
    const auto gerID = terminalNumber(text, 0, kTerminalMaxGerID);
    if (!gerID)
        return std::nullopt;
    const RoundKey key = RoundKey::fromGerID(*gerID);
    if (key.gerID() != *gerID)
        return std::nullopt;
    return key;
}

// "head￥;item;item…" as the head's fields and the items (what comes before the first ";" is
// no item); false without "￥".
bool splitTerminalRequest(const QString &DAT, QStringList *head, QStringList *items)
{
    const qsizetype mark = DAT.indexOf(kTerminalHeadMark);
    if (mark < 0)
        return false;
    *head = DAT.left(mark).split(QLatin1Char('|'));
    *items = DAT.mid(mark + 1).split(QLatin1Char(';'));
    items->removeFirst();
    return true;
}

QVariantMap terminalRoundBinds(const RoundKey &key)
{
    return {{QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID}, {QStringLiteral("r"), key.roundID}};
}

const QString kTerminalRoundWhere = QStringLiteral(" WHERE gID = :g AND eventID = :e AND roundID = :r");

bool terminalSameName(const char *name, const QString &wanted)
{
    return name && QString::fromUtf8(name).compare(wanted, Qt::CaseInsensitive) == 0;
}

bool terminalWritable(const char *name)
{
    for (const QString &table : terminalWritableTables())
        if (terminalSameName(name, table))
            return true;
    return false;
}

// What the authorizer saw of one statement.
struct TerminalAuthorizer {
    TerminalStatementKind kind;
    QString refused;
    QStringList tablesRead;
    bool writes = false;

    int deny(const QString &why)
    {
        if (refused.isEmpty())
            refused = why;
        return SQLITE_DENY;
    }

    int read(const char *table, const char *column, const char *database)
    {
        if (terminalSameName(table, DbPasswordTable))
            return deny(kTerminalPasswordRefusal);
        if (column && isTerminalSecretColumn(QString::fromUtf8(column)))
            return deny(terminalSecretRefusal(QString::fromUtf8(table ? table : ""), QString::fromUtf8(column)));
        // The settings table holds the lock's row: queries read a copy without it.
        if (terminalSameName(table, kTerminalSettings) && terminalSameName(database, QStringLiteral("main")))
            return deny(kTerminalLockRefusal);
        if (kind == TerminalStatementKind::WritableQuery && !terminalWritable(table))
            return deny(QStringLiteral("reads a table it may not change"));
        const QString name = QString::fromUtf8(table ? table : "");
        if (!tablesRead.contains(name, Qt::CaseInsensitive))
            tablesRead << name;
        return SQLITE_OK;
    }

    int write(const char *table, const char *database, const char *inner)
    {
        // The schema's own triggers may write where they write.
        if (inner)
            return SQLITE_OK;
        if (kind != TerminalStatementKind::Change)
            return deny(QStringLiteral("writes"));
        if (!terminalWritable(table) || !terminalSameName(database, QStringLiteral("main")))
            return deny(QStringLiteral("writes a table it may not change"));
        writes = true;
        return SQLITE_OK;
    }

    int call(const char *function, const char *inner)
    {
        // The schema's own views and triggers call what they call; the terminal's text only
        // the plain functions.
        if (inner)
            return SQLITE_OK;
        for (const QString &allowed : terminalFunctions())
            if (terminalSameName(function, allowed))
                return SQLITE_OK;
        return deny(QStringLiteral("calls a function terminals may not call (%1)").arg(QString::fromUtf8(function ? function : "")));
    }

    static int callback(void *self, int action, const char *a, const char *b, const char *database, const char *inner)
    {
        auto *auth = static_cast<TerminalAuthorizer *>(self);
        switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            return auth->call(b, inner);
        case SQLITE_READ:
            return auth->read(a, b, database);
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            return auth->write(a, database, inner);
        default:
            return auth->deny(QStringLiteral("not a plain query or change (action %1)").arg(action));
        }
    }
};

// The authorizer is on the connection while the guard lives.
class TerminalAuthorizerGuard {
public:
    TerminalAuthorizerGuard(sqlite3 *db, TerminalAuthorizer *auth) : m_db(db)
    {
        sqlite3_set_authorizer(m_db, &TerminalAuthorizer::callback, auth);
    }
    ~TerminalAuthorizerGuard() { sqlite3_set_authorizer(m_db, nullptr, nullptr); }
    TerminalAuthorizerGuard(const TerminalAuthorizerGuard &) = delete;
    TerminalAuthorizerGuard &operator=(const TerminalAuthorizerGuard &) = delete;

private:
    sqlite3 *m_db;
};

// SQLite's limits on a connection while a terminal's statement is compiled and run (see the
// header); the connection's own afterwards, for the program's own statements on it.
class TerminalLimits {
public:
    TerminalLimits(sqlite3 *db, int columns) : m_db(db)
    {
        const std::pair<int, int> limits[] = {
            {SQLITE_LIMIT_LENGTH, TerminalMaxValueBytes},
            {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, TerminalMaxPatternBytes},
            // EXPLAIN in front of the text, and room for its translation.
            {SQLITE_LIMIT_SQL_LENGTH, TerminalMaxStatementBytes + 64},
            {SQLITE_LIMIT_FUNCTION_ARG, TerminalMaxArguments},
            {SQLITE_LIMIT_COLUMN, columns},
        };
        for (const auto &[id, value] : limits)
            m_kept.append({id, sqlite3_limit(db, id, value)});
    }
    ~TerminalLimits()
    {
        for (const auto &[id, value] : m_kept)
            sqlite3_limit(m_db, id, value);
    }
    TerminalLimits(const TerminalLimits &) = delete;
    TerminalLimits &operator=(const TerminalLimits &) = delete;

private:
    sqlite3 *m_db;
    QList<std::pair<int, int>> m_kept;
};

// The work of one terminal's command: SQLite's progress handler counts its steps and looks at
// the budget every limit.stepsPerLook steps; the bounded functions look at the same budget. Past
// the limit's steps or time, or when stopped, the statement ends as interrupted. Whether a
// command was over its time does not hang on when the clock was looked at: one that ended after
// its time is over it as well (exceeded()), and gets the same answer as one stopped midway.
class TerminalWork {
public:
    TerminalWork(sqlite3 *db, TerminalBudget &budget, SqliteWorkLimit limit) : m_db(db), m_budget(budget), m_limit(limit)
    {
        m_budget.arm(limit.ms);
        sqlite3_progress_handler(m_db, std::max(1, m_limit.stepsPerLook), &TerminalWork::onProgress, this);
    }
    ~TerminalWork() { end(); }
    TerminalWork(const TerminalWork &) = delete;
    TerminalWork &operator=(const TerminalWork &) = delete;
    // The work is over: the connection's own statements (a commit) are not bound any more.
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_elapsed = m_budget.elapsed();
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        m_budget.disarm();
    }
    // Stopped from outside (the program needs the meet), not by its own time or steps.
    bool stopped() const { return m_budget.stopped(); }
    bool exceeded() const
    {
        return m_exceeded || m_budget.spentBefore() || m_budget.stopped() || elapsed() > m_limit.ms;
    }
    QString why() const
    {
        return m_budget.stopped() ? QStringLiteral("stopped: the program needs the meet")
                                  : QStringLiteral("more work than allowed (%1 steps, %2 ms)").arg(m_steps).arg(elapsed());
    }

private:
    qint64 elapsed() const { return m_ended ? m_elapsed : m_budget.elapsed(); }

    static int onProgress(void *self)
    {
        auto *work = static_cast<TerminalWork *>(self);
        work->m_steps += std::max(1, work->m_limit.stepsPerLook);
        if (work->m_steps > work->m_limit.steps || work->m_budget.spent())
            work->m_exceeded = true;
        return work->m_exceeded ? 1 : 0;
    }

    sqlite3 *m_db;
    TerminalBudget &m_budget;
    SqliteWorkLimit m_limit;
    qint64 m_steps = 0;
    bool m_exceeded = false;
    bool m_ended = false;
    qint64 m_elapsed = 0;
};

// What one terminal's write changes, counted row by row as SQLite changes them: an inserted row
// whole, an updated row before and after, a deleted row whole (every such row's pages stay in
// memory until the write ends). Past TerminalMaxWriteBytes the write is stopped at once.
class TerminalWriteTally {
public:
    explicit TerminalWriteTally(sqlite3 *db) : m_db(db) { sqlite3_preupdate_hook(m_db, &TerminalWriteTally::onChange, this); }
    ~TerminalWriteTally() { sqlite3_preupdate_hook(m_db, nullptr, nullptr); }
    TerminalWriteTally(const TerminalWriteTally &) = delete;
    TerminalWriteTally &operator=(const TerminalWriteTally &) = delete;
    bool over() const { return m_bytes > TerminalMaxWriteBytes; }

private:
    static qint64 rowBytes(sqlite3 *db, int (*value)(sqlite3 *, int, sqlite3_value **))
    {
        qint64 bytes = 0;
        const int columns = sqlite3_preupdate_count(db);
        for (int i = 0; i < columns; ++i) {
            sqlite3_value *v = nullptr;
            if (value(db, i, &v) != SQLITE_OK || !v)
                continue;
            const int type = sqlite3_value_type(v);
            bytes += type == SQLITE_TEXT || type == SQLITE_BLOB ? sqlite3_value_bytes(v) : type == SQLITE_NULL ? 1 : 8;
        }
        return bytes;
    }
    static void onChange(void *self, sqlite3 *db, int op, const char *, const char *, sqlite3_int64, sqlite3_int64)
    {
        auto *tally = static_cast<TerminalWriteTally *>(self);
        if (tally->over())
            return;
        if (op != SQLITE_INSERT)
            tally->m_bytes += rowBytes(db, &sqlite3_preupdate_old);
        if (op != SQLITE_DELETE)
            tally->m_bytes += rowBytes(db, &sqlite3_preupdate_new);
        if (tally->over())
            sqlite3_interrupt(db);
    }

    sqlite3 *m_db;
    qint64 m_bytes = 0;
};

// A write past TerminalMaxWriteBytes: nothing of it is stored, and the terminal hears why.
TerminalReply terminalWriteTooLarge()
{
    return {TerminalAnswers::WriteTooLarge,
            QStringLiteral("the write changes more than %1 bytes of rows").arg(TerminalMaxWriteBytes), std::nullopt};
}

using TerminalSchema = TerminalStatements::Schema;
using TerminalTree = TerminalStatements::Schema::Tree;

// Builds what the connection's schema holds (main and temp).
bool buildTerminalSchema(sqlite3 *db, TerminalSchema *schema, QString *why)
{
    auto failed = [&] { return failWith(why, QString::fromUtf8(sqlite3_errmsg(db))); };
    auto each = [&](const QByteArray &sql, const std::function<void(sqlite3_stmt *)> &row, const QByteArray &arg = {}) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return false;
        if (!arg.isNull())
            sqlite3_bind_text(stmt, 1, arg.constData(), int(arg.size()), SQLITE_TRANSIENT);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            row(stmt);
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE;
    };
    auto text = [](sqlite3_stmt *stmt, int i) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
    };
    schema->widest = 0;
    for (int db_ = 0; db_ < 2; ++db_) {
        const QByteArray name = db_ == 0 ? "main" : "temp";
        QHash<int, TerminalTree> &trees = schema->trees[db_];
        trees.clear();
        // The schema table itself, which names every object.
        trees.insert(1, TerminalTree{db_ == 0 ? QStringLiteral("sqlite_schema") : QStringLiteral("sqlite_temp_schema")});
        QSet<QString> withoutRowid;
        if (!each("SELECT name, wr FROM pragma_table_list WHERE schema = '" + name + "'", [&](sqlite3_stmt *s) {
                if (sqlite3_column_int(s, 1))
                    withoutRowid.insert(text(s, 0).toLower());
            }))
            return failed();
        struct Object {
            QString type, name, table;
            int root;
        };
        QList<Object> objects;
        if (!each("SELECT type, name, tbl_name, rootpage FROM " + name + ".sqlite_schema WHERE type IN ('table', 'index') "
                  "AND rootpage > 0",
                  [&](sqlite3_stmt *s) { objects.append({text(s, 0), text(s, 1), text(s, 2), sqlite3_column_int(s, 3)}); }))
            return failed();
        QHash<QString, TerminalTree> tables;
        for (const Object &o : objects) {
            if (o.type != QLatin1String("table"))
                continue;
            TerminalTree tree{o.name};
            tree.refused = db_ == 0
                           && (o.name.compare(DbPasswordTable, Qt::CaseInsensitive) == 0
                               || o.name.compare(kTerminalSettings, Qt::CaseInsensitive) == 0);
            tree.columnsUnknown = withoutRowid.contains(o.name.toLower());
            int columns = 0;
            if (!each("SELECT cid, name, hidden FROM pragma_table_xinfo(?1, '" + name + "')",
                      [&](sqlite3_stmt *s) {
                          ++columns;
                          const QString column = text(s, 1);
                          if (sqlite3_column_int(s, 2) != 0)
                              tree.columnsUnknown = true;
                          if (isTerminalSecretColumn(column)) {
                              tree.secretColumns.insert(sqlite3_column_int(s, 0), column);
                              if (tree.firstSecret.isEmpty())
                                  tree.firstSecret = column;
                          }
                      },
                      o.name.toUtf8()))
                return failed();
            schema->widest = std::max(schema->widest, columns);
            tables.insert(o.name.toLower(), tree);
            trees.insert(o.root, tree);
        }
        for (const Object &o : objects) {
            if (o.type != QLatin1String("index"))
                continue;
            const TerminalTree owner = tables.value(o.table.toLower(), TerminalTree{o.table});
            TerminalTree tree{owner.table, true, owner.refused};
            // An index that holds a secret column (or an expression over a table that has one)
            // reads it whenever it is opened: its keys are compared without any column read.
            if (!each("SELECT seqno, cid FROM pragma_index_xinfo(?1, '" + name + "')",
                      [&](sqlite3_stmt *s) {
                          const int cid = sqlite3_column_int(s, 1);
                          QString secret;
                          if (cid == -2 || owner.columnsUnknown)
                              secret = owner.firstSecret;
                          else if (cid >= 0)
                              secret = owner.secretColumns.value(cid);
                          if (!secret.isEmpty() && tree.firstSecret.isEmpty())
                              tree.firstSecret = secret;
                      },
                      o.name.toUtf8()))
                return failed();
            trees.insert(o.root, tree);
        }
    }
    return true;
}

// The schema's version on both databases: any change of either gives another number.
qint64 terminalSchemaVersion(sqlite3 *db)
{
    qint64 version = 0;
    for (const char *sql : {"PRAGMA main.schema_version", "PRAGMA temp.schema_version"}) {
        sqlite3_stmt *stmt = nullptr;
        qint64 value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        if (value < 0)
            return -1;
        version = version * 1000003 + value;
    }
    return version;
}

// What the program SQLite compiled a statement into reads that no terminal may: every table and
// index it opens, every column it takes from them and every whole row it copies, as EXPLAIN
// lists its steps, and SQLite's printf among what it calls (by that name, or as format() with
// more than two arguments, which is SQLite's printf; with one or two it is the program's Format):
// printf repeats a character as often as it is asked in one step. A join USING or NATURAL
// compares columns that SQLite's authorizer is never told of, so the words of the statement
// are not enough. "" when nothing is refused; *settingsCopy tells whether it reads the copy of
// the settings.
QString terminalProgramRefusal(sqlite3 *db, sqlite3_stmt *stmt, const TerminalSchema &schema, bool *settingsCopy)
{
    const QByteArray explain = QByteArrayLiteral("EXPLAIN ") + sqlite3_sql(stmt);
    sqlite3_stmt *program = nullptr;
    if (sqlite3_prepare_v2(db, explain.constData(), int(explain.size()), &program, nullptr) != SQLITE_OK || !program) {
        sqlite3_finalize(program);
        return QStringLiteral("what it reads cannot be told"); // what cannot be looked at is not run
    }
    struct Step {
        QByteArray opcode;
        int p1, p2, p3, p5;
        QByteArray p4;
    };
    QList<Step> steps;
    while (sqlite3_step(program) == SQLITE_ROW) {
        auto bytes = [program](int i) { return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(program, i))); };
        // addr, opcode, p1, p2, p3, p4, p5, comment
        steps.append({bytes(1), sqlite3_column_int(program, 2), sqlite3_column_int(program, 3), sqlite3_column_int(program, 4),
                      sqlite3_column_int(program, 6), bytes(5)});
    }
    sqlite3_finalize(program);

    constexpr int kRootInRegister = 0x10; // OPFLAG_P2ISREG: the root page is in a register
    QHash<int, QList<const TerminalTree *>> cursors;
    for (const Step &s : steps) {
        if (s.p4 == "printf(-1)" || s.p4 == "format(-1)")
            return QStringLiteral("calls a function terminals may not call (printf, or format with more than two arguments)");
        if (s.opcode == "VOpen")
            return QStringLiteral("reads a virtual table");
        if (s.opcode == "OpenDup") {
            cursors[s.p1] += cursors.value(s.p2);
            continue;
        }
        if (s.opcode != "OpenRead" && s.opcode != "OpenWrite" && s.opcode != "ReopenIdx")
            continue;
        if ((s.p5 & kRootInRegister) || s.p3 < 0 || s.p3 > 1)
            return QStringLiteral("reads what cannot be told");
        const auto tree = schema.trees[s.p3].constFind(s.p2);
        if (tree == schema.trees[s.p3].cend())
            return QStringLiteral("reads what cannot be told");
        if (tree->refused)
            return tree->table.compare(DbPasswordTable, Qt::CaseInsensitive) == 0 ? kTerminalPasswordRefusal
                                                                                  : kTerminalLockRefusal;
        if (tree->index && !tree->firstSecret.isEmpty())
            return terminalSecretRefusal(tree->table, tree->firstSecret);
        if (s.p3 == 1 && tree->table.compare(kTerminalSettings, Qt::CaseInsensitive) == 0)
            *settingsCopy = true;
        cursors[s.p1].append(&*tree);
    }
    for (const Step &s : steps) {
        const bool column = s.opcode == "Column";
        if (!column && s.opcode != "RowData" && s.opcode != "RowCell")
            continue;
        for (const TerminalTree *tree : cursors.value(s.p1)) {
            if (tree->index || tree->firstSecret.isEmpty())
                continue;
            if (!column || tree->columnsUnknown)
                return terminalSecretRefusal(tree->table, tree->firstSecret);
            if (tree->secretColumns.contains(s.p2))
                return terminalSecretRefusal(tree->table, tree->secretColumns.value(s.p2));
        }
    }
    return {};
}

// Compiles the one statement of sql under the authorizer and judges its program: the statement,
// or nullptr with *why.
sqlite3_stmt *prepareTerminalStatement(sqlite3 *db, const QByteArray &sql, TerminalAuthorizer &auth,
                                       const TerminalSchema &schema, QString *why, bool *settingsCopy = nullptr)
{
    auto refused = [&](sqlite3_stmt *stmt, const QString &text) {
        sqlite3_finalize(stmt);
        if (why)
            *why = text;
        return nullptr;
    };
    if (sql.size() > TerminalMaxStatementBytes)
        return refused(nullptr, QStringLiteral("the statement is longer than %1 bytes").arg(TerminalMaxStatementBytes));
    TerminalAuthorizerGuard guard(db, &auth);
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        return refused(stmt, auth.refused.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : auth.refused);
    if (!stmt)
        return refused(stmt, QStringLiteral("no statement"));
    // Whatever follows must be blanks or comments: a second statement is refused unrun.
    if (tail && *tail) {
        sqlite3_stmt *second = nullptr;
        const int more = sqlite3_prepare_v2(db, tail, -1, &second, nullptr);
        const bool another = more != SQLITE_OK || second;
        sqlite3_finalize(second);
        if (another)
            return refused(stmt, QStringLiteral("more than one statement"));
    }
    const bool readOnly = sqlite3_stmt_readonly(stmt) != 0;
    if (auth.kind == TerminalStatementKind::Change ? (readOnly || !auth.writes) : !readOnly)
        return refused(stmt, auth.kind == TerminalStatementKind::Change ? QStringLiteral("changes nothing")
                                                                        : QStringLiteral("not a query"));
    if (auth.kind == TerminalStatementKind::WritableQuery && auth.tablesRead.size() != 1)
        return refused(stmt, QStringLiteral("not a query of one table"));
    bool copy = false;
    const QString program = terminalProgramRefusal(db, stmt, schema, &copy);
    if (!program.isEmpty())
        return refused(stmt, program);
    if (settingsCopy)
        *settingsCopy = copy;
    return stmt;
}

QVariant terminalColumn(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
    }
}

QAtomicInt gTerminalConnections;

// Whether a failure is a lock another connection holds (the program's).
bool terminalBusy(int code)
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

bool terminalBusy(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && terminalBusy(code);
}

// A refusal: a query answers that it failed, anything else gets no answer.
TerminalReply terminalRefusal(const QString &CD, const QString &why)
{
    return {CD == QLatin1String("GRS") ? std::optional(TerminalAnswers::ReadFailed) : std::nullopt, why, std::nullopt};
}

// A write that failed: no answer (the terminal sends it again), and why.
TerminalReply terminalWriteFailed(const QSqlError &error, const TerminalWork *work = nullptr)
{
    if (work && work->exceeded())
        return {std::nullopt, work->why(), std::nullopt};
    return {std::nullopt, terminalBusy(error) ? kTerminalProgramBusy : error.text(), std::nullopt};
}

// A write whose work went past its time: no answer, whatever it found on the way (none: it did not).
std::optional<TerminalReply> terminalOverTime(const TerminalWork &work)
{
    if (!work.exceeded())
        return std::nullopt;
    return terminalWriteFailed(QSqlError(), &work);
}

// A check-in or results that failed. One past its own time or steps stored nothing and is told
// so: sent again whole it would be stopped again. One stopped for the program, or that failed
// otherwise, is as terminalWriteFailed has it.
TerminalReply terminalBatchFailed(const QSqlError &error, const TerminalWork &work, const QString &notStored)
{
    TerminalReply reply = terminalWriteFailed(error, &work);
    if (work.exceeded() && !work.stopped())
        reply.answer = notStored + TerminalAnswers::TookTooLong;
    return reply;
}

// A check-in or results whose work went past its time (none: it did not).
std::optional<TerminalReply> terminalBatchOverTime(const TerminalWork &work, const QString &notStored)
{
    if (!work.exceeded())
        return std::nullopt;
    return terminalBatchFailed(QSqlError(), work, notStored);
}

// A check-in or results that name what the meet does not have: stored nothing, and say what.
TerminalReply terminalMissing(const QString &answer, const QStringList &missing)
{
    QStringList named = missing.mid(0, kTerminalMostNamed);
    QString text = named.join(QStringLiteral("、"));
    if (missing.size() > kTerminalMostNamed)
        text += QStringLiteral("等%1项").arg(missing.size());
    return {answer + text, QStringLiteral("not in the meet: ") + text, std::nullopt};
}

// A heat of a check-in or results that the meet does not have, as the refusal names it: with
// its round, or "该赛次" when the round is not in the meet either. nullopt when it cannot be read.
std::optional<QString> terminalMissingHeat(DataAccess &da, const RoundKey &round, int sgID)
{
    const std::optional<qint64> rounds =
        queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_ER") + kTerminalRoundWhere, SqlBinds(terminalRoundBinds(round)));
    if (!rounds)
        return std::nullopt;
    return *rounds > 0 ? terminalHeatCaption(da, round, sgID) : QStringLiteral("该赛次");
}

// A query's answer that would be longer than terminals are sent.
TerminalReply terminalAnswerTooLong()
{
    return {TerminalAnswers::AnswerTooLong,
            QStringLiteral("the answer is longer than %1 bytes").arg(TerminalAnswers::MaxAnswerBytes), std::nullopt};
}

} // namespace

const QStringList &terminalWritableTables()
{
    static const QStringList tables{QStringLiteral("tb_Result"), QStringLiteral("tb_SG")};
    return tables;
}

const QStringList &terminalFunctions()
{
    static const QStringList functions{
        // SQLite's core scalar functions.
        QStringLiteral("abs"), QStringLiteral("char"), QStringLiteral("coalesce"), QStringLiteral("concat"),
        QStringLiteral("concat_ws"), QStringLiteral("format"), QStringLiteral("glob"), QStringLiteral("hex"),
        QStringLiteral("ifnull"), QStringLiteral("iif"), QStringLiteral("instr"), QStringLiteral("length"),
        QStringLiteral("like"), QStringLiteral("likelihood"), QStringLiteral("likely"), QStringLiteral("lower"),
        QStringLiteral("ltrim"), QStringLiteral("max"), QStringLiteral("min"), QStringLiteral("nullif"),
        QStringLiteral("octet_length"), QStringLiteral("quote"), QStringLiteral("random"),
        QStringLiteral("randomblob"), QStringLiteral("replace"), QStringLiteral("round"), QStringLiteral("rtrim"),
        QStringLiteral("sign"), QStringLiteral("soundex"), QStringLiteral("substr"), QStringLiteral("substring"),
        QStringLiteral("trim"), QStringLiteral("typeof"), QStringLiteral("unicode"), QStringLiteral("unlikely"),
        QStringLiteral("upper"), QStringLiteral("zeroblob"),
        // Its date and time functions.
        QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("datetime"), QStringLiteral("julianday"),
        QStringLiteral("unixepoch"), QStringLiteral("strftime"), QStringLiteral("timediff"), QStringLiteral("current_date"),
        QStringLiteral("current_time"), QStringLiteral("current_timestamp"),
        // Its aggregate functions (max and min above).
        QStringLiteral("avg"), QStringLiteral("count"), QStringLiteral("group_concat"), QStringLiteral("string_agg"),
        QStringLiteral("sum"), QStringLiteral("total"),
        // The program's own, in which the terminals' queries are written (its Format takes the
        // place of SQLite's, listed above).
        QStringLiteral("Val"), QStringLiteral("Mid"), QStringLiteral("InStr"), QStringLiteral("JetLeft"),
        QStringLiteral("JetRight"), QStringLiteral("Len"), QStringLiteral("Nz"), QStringLiteral("CStr"), QStringLiteral("Cat"), QStringLiteral("Rnd"), QStringLiteral("IntDiv"),
        QStringLiteral("Mod"), QStringLiteral("JetLike"), QStringLiteral("First"), QStringLiteral("Last"),
    };
    return functions;
}

QString terminalAnswerField(QString value)
{
    value.replace(kTerminalColumn, QStringLiteral("?")).replace(kTerminalRowEnd, QStringLiteral("?"));
    for (const char *marker : {"$BEG$", "$END$", "$SP$"})
        if (value.contains(QLatin1String(marker))) {
            value.replace(QLatin1Char('$'), QLatin1Char('?'));
            break;
        }
    return value;
}

bool isTerminalSecretColumn(const QString &column)
{
    static const QStringList kSecretWords{QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("pwd"),
                                          QStringLiteral("pws"),      QStringLiteral("secret"), QStringLiteral("key"),
                                          QStringLiteral("token"),    QStringLiteral("salt"),   QStringLiteral("digest")};
    // Columns that carry a password under a name that does not say so.
    static const QStringList kSecretColumns{QStringLiteral("WebSign")};
    for (const QString &word : kSecretWords)
        if (column.contains(word, Qt::CaseInsensitive))
            return true;
    return kSecretColumns.contains(column, Qt::CaseInsensitive);
}

bool checkTerminalStatement(sqlite3 *db, const QString &sql, TerminalStatementKind kind, QString *why, QString *table)
{
    TerminalSchema schema;
    if (!buildTerminalSchema(db, &schema, why))
        return false;
    TerminalAuthorizer auth{kind};
    sqlite3_stmt *stmt = prepareTerminalStatement(db, sql.toUtf8(), auth, schema, why);
    if (!stmt)
        return false;
    sqlite3_finalize(stmt);
    if (table)
        *table = auth.tablesRead.value(0);
    return true;
}

namespace {

// A value of a check-in or results that cannot be stored as sent: longer than its column is used
// for, or holding a separator of the answers, which would split it in another terminal's answer.
// "" when it may be stored; else the reason as the terminal is told it ("<what>超过12个字").
QString terminalValueRefusal(const QString &what, const QString &value, int mostChars)
{
    static const QString kSeparators[] = {kTerminalColumn, kTerminalRowEnd, kTerminalHeadMark};
    for (const QString &separator : kSeparators)
        if (value.contains(separator))
            return what + QStringLiteral("含有分隔符");
    if (value.size() > mostChars)
        return what + QStringLiteral("超过%1个字").arg(mostChars);
    return {};
}

// A request refused with the answer given (the failure the terminal shows) and why, for the log.
template<typename T>
std::optional<T> terminalRefusedRequest(const QString &answer, QString *why, QString *answered)
{
    failWith(why, QStringLiteral("beyond its bounds: ") + answer);
    if (answered)
        *answered = answer;
    return std::nullopt;
}

} // namespace

std::optional<TerminalCheckIn> readTerminalCheckIn(const QString &DAT, QString *why, QString *answer)
{
    QStringList head;
    QStringList list;
    if (!splitTerminalRequest(DAT, &head, &list))
        return failWith(why, QStringLiteral("no head")), std::nullopt;
    const std::optional<RoundKey> round = terminalRound(head.value(0));
    const auto sgID = terminalNumber(head.value(1), 0, kTerminalMaxHeat);
    if (head.size() != 2 || !round || !sgID)
        return failWith(why, QStringLiteral("the head is not a round and a heat")), std::nullopt;
    if (list.size() > TerminalMaxRows)
        return terminalRefusedRequest<TerminalCheckIn>(
            TerminalAnswers::CheckInNotStored + QStringLiteral("一次最多%1人").arg(TerminalMaxRows), why, answer);
    TerminalCheckIn checkIn{*round, int(*sgID), {}};
    for (const QString &item : list) {
        const QStringList fields = item.split(QLatin1Char('|'));
        if (fields.size() != 2)
            return failWith(why, QStringLiteral("an item is not an athlete and a remark")), std::nullopt;
        const std::optional<qint64> athID = terminalNumber(fields[0], -kTerminalMaxAthID, kTerminalMaxAthID);
        const QString athlete = athID ? QStringLiteral("运动员%1").arg(*athID) : QStringLiteral("编号有误的运动员");
        const QString refused = terminalValueRefusal(athlete + QStringLiteral("的备注"), fields[1], TerminalMaxRemarkChars);
        if (!refused.isEmpty())
            return terminalRefusedRequest<TerminalCheckIn>(TerminalAnswers::CheckInNotStored + refused, why, answer);
        checkIn.items.append({athID, fields[1]});
    }
    return checkIn;
}

std::optional<TerminalResults> readTerminalResults(const QString &DAT, QString *why, QString *answer)
{
    QStringList head;
    QStringList list;
    if (!splitTerminalRequest(DAT, &head, &list))
        return failWith(why, QStringLiteral("no head")), std::nullopt;
    const std::optional<RoundKey> round = terminalRound(head.value(0));
    const auto sgID = head.size() == 2 ? terminalNumber(head[1], 0, kTerminalMaxHeat) : std::optional<qint64>(0);
    if (head.size() > 2 || !round || !sgID)
        return failWith(why, QStringLiteral("the head is not a round, or a round and a heat")), std::nullopt;
    const auto refused = [&](const QString &reason) {
        return terminalRefusedRequest<TerminalResults>(TerminalAnswers::ResultsNotStored + reason, why, answer);
    };
    // Results without a row would set the heat's state though nothing was stored.
    if (list.isEmpty())
        return refused(QStringLiteral("没有成绩"));
    if (list.size() > TerminalMaxRows)
        return refused(QStringLiteral("一次最多%1行").arg(TerminalMaxRows));
    TerminalResults results{*round, int(*sgID), head.size() == 2, {}};
    for (const QString &item : list) {
        const QStringList f = item.split(QLatin1Char('|'));
        if (f.size() != 6 && f.size() != 7)
            return failWith(why, QStringLiteral("an item has neither six nor seven fields")), std::nullopt;
        const auto itemSg = terminalNumber(f[0], 0, kTerminalMaxHeat);
        const auto LO = terminalNumber(f[1], -32768, 32767);
        const auto pos = terminalNumber(f[3], -2147483647, 2147483647);
        const auto mpos = terminalNumber(f[4], -2147483647, 2147483647);
        if (!itemSg || !LO || !pos || !mpos)
            return failWith(why, QStringLiteral("an item's heat, lane or places are not whole numbers")), std::nullopt;
        const QString row = QStringLiteral("第%1组第%2道次").arg(*itemSg).arg(*LO);
        for (const auto &[what, value, most] : {std::tuple(QStringLiteral("的成绩"), f[2], TerminalMaxResultChars),
                                                std::tuple(QStringLiteral("的备注"), f[5], TerminalMaxRemarkChars),
                                                std::tuple(QStringLiteral("的详细信息"), f.value(6), TerminalMaxDetailChars)}) {
            const QString reason = terminalValueRefusal(row + what, value, most);
            if (!reason.isEmpty())
                return refused(reason);
        }
        results.rows.append({int(*itemSg), int(*LO), f[2], *pos, *mpos, f[5], f.size() == 7 ? std::optional(f[6]) : std::nullopt});
    }
    return results;
}

std::optional<TerminalRows> readTerminalRows(const QString &DAT, QString *why)
{
    const qsizetype mark = DAT.indexOf(kTerminalHeadMark);
    if (mark < 0)
        return failWith(why, QStringLiteral("no rows")), std::nullopt;
    TerminalRows rows{DAT.left(mark), {}};
    QStringList pieces = DAT.mid(mark + 1).split(kTerminalRowEnd);
    pieces.removeLast();
    for (const QString &piece : pieces)
        rows.rows.append(piece.split(kTerminalColumn));
    return rows;
}

// One connection of the terminals to the working copy: its name among Qt's, its handle (under
// TerminalStatements::m_handles), the budget its bounded functions look at, what its schema
// holds, and for writes the data access on it.
struct TerminalStatements::Connection {
    QString name;
    sqlite3 *handle = nullptr;
    TerminalBudget budget;
    TerminalSchema schema;
    DataAccess da;
    bool write = false;
};

TerminalStatements::TerminalStatements() = default;

TerminalStatements::~TerminalStatements()
{
    close();
}

TerminalStatements::Connection *TerminalStatements::connection(bool write) const
{
    return write ? m_write.get() : m_read.get();
}

bool TerminalStatements::open(const QString &path, QString *why)
{
    close();
    if (path.isEmpty() || path == QLatin1String(":memory:") || !QFileInfo(path).isFile())
        return failWith(why, QStringLiteral("no working copy to read"));
    for (const bool write : {false, true}) {
        auto c = std::make_unique<Connection>();
        c->write = write;
        c->name = QStringLiteral("terminal-%1-%2").arg(write ? QStringLiteral("writes") : QStringLiteral("reads"))
                      .arg(gTerminalConnections.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->name);
        db.setDatabaseName(path);
        // A lock the program holds is never waited for.
        db.setConnectOptions(write ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=0")
                                   : QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0"));
        bool ready = db.open() && registerJetFunctions(db);
        sqlite3 *handle = ready ? sqliteHandleOf(db) : nullptr;
        ready = handle && registerTerminalFunctions(handle, &c->budget);
        if (ready && write) {
            // As the program's own connection; and the pages a terminal's change makes stay in
            // memory until it ends, so that the program's reads never wait for them meanwhile.
            QSqlQuery q(db);
            ready = q.exec(QStringLiteral("PRAGMA foreign_keys = ON")) && q.exec(QStringLiteral("PRAGMA cache_spill = OFF"))
                    && q.exec(QStringLiteral("PRAGMA synchronous = %1").arg(m_synchronous));
        }
        if (ready && write)
            c->da.setDatabase(db);
        if (!ready) {
            const QString error = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(c->name);
            close();
            return failWith(why, QStringLiteral("the working copy cannot be opened: ") + error);
        }
        QMutexLocker lock(&m_handles);
        c->handle = handle;
        (write ? m_write : m_read) = std::move(c);
    }
    m_path = path;
    return true;
}

void TerminalStatements::close()
{
    for (std::unique_ptr<Connection> *slot : {&m_read, &m_write}) {
        std::unique_ptr<Connection> c;
        {
            // Out of reach of interrupt() before it goes.
            QMutexLocker lock(&m_handles);
            c = std::move(*slot);
        }
        if (!c)
            continue;
        const QString name = c->name;
        c->da.setDatabase(QSqlDatabase());
        c.reset();
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    m_path.clear();
}

void TerminalStatements::interrupt()
{
    QMutexLocker lock(&m_handles);
    for (Connection *c : {m_read.get(), m_write.get()}) {
        if (!c || !c->handle)
            continue;
        c->budget.stop();
        sqlite3_interrupt(c->handle);
    }
}

TerminalReply TerminalStatements::run(const QString &path, const QString &CD, const QString &DAT, int gcID,
                                      SqliteWorkLimit limit)
{
    m_limit = limit;
    for (Connection *c : {m_read.get(), m_write.get()})
        if (c)
            c->budget.clearStop();
    QString why;
    TerminalReply reply;
    if (path != m_path && !open(path, &why))
        reply = terminalRefusal(CD, why);
    else if (CD == QLatin1String("GRS"))
        reply = GetRs(DAT, gcID);
    else if (CD == QLatin1String("UJL"))
        reply = SaveClientCheckIn(DAT);
    else if (CD == QLatin1String("UCJ"))
        reply = SaveClientResults(DAT);
    else if (CD == QLatin1String("URS"))
        reply = ReplaceRsRows(DAT);
    else if (CD == QLatin1String("SQL"))
        reply = RunClientSql(DAT);
    else
        reply = terminalRefusal(CD, QStringLiteral("unknown command"));
    if (reply.answer) {
        reply.encoded = toCp936(*reply.answer);
        if (reply.encoded.size() > TerminalAnswers::MaxAnswerBytes) {
            reply = terminalAnswerTooLong();
            reply.encoded = toCp936(*reply.answer);
        }
    }
    return reply;
}

namespace {

// The schema of a connection as it is now; the copy of the settings that queries read is made
// again with it (its columns follow the settings table's).
bool terminalSchemaNow(sqlite3 *db, TerminalSchema *schema, bool settingsCopy, QString *why)
{
    const qint64 version = terminalSchemaVersion(db);
    if (version < 0)
        return failWith(why, terminalBusy(sqlite3_errcode(db)) ? kTerminalProgramBusy : QString::fromUtf8(sqlite3_errmsg(db)));
    if (version == schema->version)
        return true;
    if (settingsCopy) {
        QByteArray create;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT sql FROM main.sqlite_schema WHERE type = 'table' AND name = 'tb_sys' COLLATE NOCASE", -1,
                               &stmt, nullptr)
                == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            create = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        static const QRegularExpression kCreateTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+"),
                                                     QRegularExpression::CaseInsensitiveOption);
        QString copy = QString::fromUtf8(create);
        if (!copy.contains(kCreateTable))
            return failWith(why, QStringLiteral("the settings table cannot be read"));
        copy.replace(kCreateTable, QStringLiteral("CREATE TEMP TABLE "));
        if (sqlite3_exec(db, "DROP TABLE IF EXISTS temp.tb_sys", nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_exec(db, copy.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return failWith(why, QString::fromUtf8(sqlite3_errmsg(db)));
    }
    if (!buildTerminalSchema(db, schema, why))
        return false;
    schema->version = terminalSchemaVersion(db);
    return true;
}

// Fills the copy of the settings with every row but the lock's, as they stand now.
bool refreshTerminalSettings(sqlite3 *db, QString *why)
{
    const QByteArray sql = "DELETE FROM temp.tb_sys; INSERT INTO temp.tb_sys SELECT * FROM main.tb_sys WHERE Type IS NOT '"
                           + kTerminalLockRowType.toUtf8() + "'";
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    return failWith(why, QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

TerminalReply TerminalStatements::GetRs(const QString &DAT, int gcID)
{
    const auto refused = [](const QString &why) { return terminalRefusal(QStringLiteral("GRS"), why); };
    Connection *c = connection(false);
    if (!c)
        return refused(QStringLiteral("no working copy to read"));
    const std::optional<QString> filled = DataAccess::fillPlaceholders(DAT, QStringLiteral("gcID"), QString::number(gcID));
    if (!filled)
        return refused(QStringLiteral("a placeholder without a value"));
    sqlite3 *db = c->handle;
    QString why;
    if (!terminalSchemaNow(db, &c->schema, true, &why))
        return refused(why);
    sqlite3_stmt *stmt = nullptr;
    QString rows;
    int rc = SQLITE_ROW;
    {
        TerminalLimits limits(db, std::max(TerminalMaxColumns, 2 * c->schema.widest));
        TerminalAuthorizer auth{TerminalStatementKind::Query};
        bool settings = false;
        stmt = prepareTerminalStatement(db, jetToSqlite(*filled).toUtf8(), auth, c->schema, &why, &settings);
        if (!stmt)
            return refused(why);
        if (settings && !refreshTerminalSettings(db, &why)) {
            sqlite3_finalize(stmt);
            return refused(why);
        }
        TerminalWork work(db, c->budget, m_limit);
        const int columns = sqlite3_column_count(stmt);
        bool tooLong = false;
        while (!tooLong && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                if (i > 0)
                    rows += kTerminalColumn;
                rows += terminalAnswerField(jetCStr(terminalColumn(stmt, i)));
                // Every character takes a byte at least in code page 936 (but for a pair of
                // surrogates, which becomes one "?"): past this the answer is too long.
                if (rows.size() > 2 * TerminalAnswers::MaxAnswerBytes) {
                    tooLong = true;
                    break;
                }
            }
            rows += kTerminalRowEnd;
        }
        if (tooLong) {
            sqlite3_finalize(stmt);
            return terminalAnswerTooLong();
        }
        if (rc == SQLITE_DONE && work.exceeded())
            rc = SQLITE_INTERRUPT;
        if (rc != SQLITE_DONE)
            why = work.exceeded()      ? work.why()
                  : terminalBusy(rc) ? QStringLiteral("the program holds the meet (a change of its own)")
                                     : QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return refused(why);
    return {rows, QString(), std::nullopt};
}

TerminalReply TerminalStatements::SaveClientCheckIn(const QString &DAT)
{
    QString why;
    QString refusal;
    const std::optional<TerminalCheckIn> checkIn = readTerminalCheckIn(DAT, &why, &refusal);
    if (!checkIn)
        return {refusal.isEmpty() ? std::nullopt : std::optional(refusal), why, std::nullopt};
    Connection *c = connection(true);
    if (!c)
        return {std::nullopt, QStringLiteral("the meet is not open"), std::nullopt};
    DataAccess &da = c->da;
    QVariantMap heat = terminalRoundBinds(checkIn->round);
    heat.insert(QStringLiteral("sg"), checkIn->sgID);
    const QString inHeat = kTerminalRoundWhere + QStringLiteral(" AND sgID = :sg");
    QString watching;
    if (!watchFinishedHeats(c->handle, &watching))
        return {std::nullopt, watching, std::nullopt};
    SqlBatch batch(da);
    TerminalWork work(c->handle, c->budget, m_limit);
    const auto failed = [&](const QSqlError &error) { return terminalBatchFailed(error, work, TerminalAnswers::CheckInNotStored); };
    const std::optional<qint64> heats = queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_SG") + inHeat, SqlBinds(heat));
    if (!heats)
        return failed(da.lastError());
    if (*heats == 0) {
        const std::optional<QString> named = terminalMissingHeat(da, checkIn->round, checkIn->sgID);
        return named ? terminalMissing(TerminalAnswers::CheckInRefused, {*named}) : failed(da.lastError());
    }
    // The heat's athletes, read once: a check-in of a whole heat looks each up here.
    QSet<qint64> inTheHeat;
    QSqlError error;
    if (!forEachRow(da, QStringLiteral("SELECT athID FROM tb_Result") + inHeat, SqlBinds(heat),
                    [&](const SqlRowView &row) { inTheHeat.insert(row.toLongLong(0)); }, &error))
        return failed(error);
    QStringList missing;
    for (const auto &[athID, remark] : checkIn->items) {
        if (!athID) {
            missing << QStringLiteral("编号有误的运动员");
            continue;
        }
        if (!inTheHeat.contains(*athID)) {
            missing << QStringLiteral("运动员%1").arg(*athID);
            continue;
        }
        // An empty remark keeps the one stored.
        if (remark.isEmpty() || !missing.isEmpty())
            continue;
        QVariantMap binds = heat;
        binds.insert(QStringLiteral("ath"), *athID);
        binds.insert(QStringLiteral("remark"), remark);
        if (!da.ExecSql(QStringLiteral("UPDATE tb_Result SET remark = :remark") + inHeat + QStringLiteral(" AND athID = :ath"), {}, {},
                        SqlBinds(binds)))
            return failed(da.lastError());
    }
    if (!missing.isEmpty())
        return terminalBatchOverTime(work, TerminalAnswers::CheckInNotStored)
            .value_or(terminalMissing(TerminalAnswers::CheckInRefused, missing));
    if (!da.ExecSql(QStringLiteral("UPDATE tb_SG SET isJL = 'Y', XG = 0") + inHeat, {}, {}, SqlBinds(heat)))
        return failed(da.lastError());
    if (std::optional<TerminalReply> finished = finishedHeatsRefusal(da, TerminalAnswers::CheckInNotStored))
        return *finished;
    if (const std::optional<TerminalReply> over = terminalBatchOverTime(work, TerminalAnswers::CheckInNotStored))
        return *over;
    work.end();
    if (!batch.finish())
        return terminalWriteFailed(batch.error());
    return {TerminalAnswers::CheckInStored, QString(), std::nullopt};
}

TerminalReply TerminalStatements::SaveClientResults(const QString &DAT)
{
    QString why;
    QString refusal;
    const std::optional<TerminalResults> sent = readTerminalResults(DAT, &why, &refusal);
    if (!sent)
        return {refusal.isEmpty() ? std::nullopt : std::optional(refusal), why, std::nullopt};
    Connection *c = connection(true);
    if (!c)
        return {std::nullopt, QStringLiteral("the meet is not open"), std::nullopt};
    DataAccess &da = c->da;
    const int sgID = sent->sgID;
    const QVariantMap keys = terminalRoundBinds(sent->round);
    SqlBatch batch(da);
    TerminalWork work(c->handle, c->budget, m_limit);
    const auto failed = [&](const QSqlError &error) { return terminalBatchFailed(error, work, TerminalAnswers::ResultsNotStored); };
    // The heat named, or the round, must be in the meet before any of its rows is.
    QVariantMap heatBinds = keys;
    heatBinds.insert(QStringLiteral("sg"), sgID);
    const std::optional<qint64> heats =
        queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_SG") + kTerminalRoundWhere + (sent->oneHeat ? QStringLiteral(" AND sgID = :sg") : QString()),
                    SqlBinds(sent->oneHeat ? heatBinds : keys));
    if (!heats)
        return failed(da.lastError());
    if (*heats == 0) {
        const std::optional<QString> named =
            sent->oneHeat ? terminalMissingHeat(da, sent->round, sgID) : std::optional(QStringLiteral("该赛次"));
        return named ? terminalMissing(TerminalAnswers::ResultsRefused, {*named}) : failed(da.lastError());
    }
    // The round's rows by heat and lane or order, read once: each row sent is written by its
    // key, never looked for among the round's rows again.
    QHash<std::pair<int, int>, QList<qint64>> athletesAt;
    QSqlError error;
    if (!forEachRow(da, QStringLiteral("SELECT sgID, LO, athID FROM tb_Result") + kTerminalRoundWhere, SqlBinds(keys),
                    [&](const SqlRowView &row) { athletesAt[{row.toInt(0), row.toInt(1)}] << row.toLongLong(2); }, &error))
        return failed(error);
    // A round whose results stand at heat 100 is reviewed there alone: its other heats are marked
    // finished by the terminals' own whole-round results. Otherwise the results are delivered in
    // the heats their rows are in, and only those change their state.
    bool wholeRows = false;
    for (auto it = athletesAt.cbegin(); it != athletesAt.cend() && !wholeRows; ++it)
        wholeRows = it.key().first == kTerminalWholeHeat;
    QList<int> delivered;
    if (sent->oneHeat) {
        delivered << sgID;
    } else if (wholeRows) {
        delivered << kTerminalWholeHeat;
    } else {
        for (const TerminalResultRow &item : sent->rows)
            if (!delivered.contains(item.sgID))
                delivered << item.sgID;
        std::sort(delivered.begin(), delivered.end());
    }
    // A heat the operator finished (or the round's overall view, once finished) takes nothing
    // more from a terminal: the terminal is told, and result entry stays the only way to change it.
    // Where the round stands at heat 100, that is the heat the operator finishes.
    {
        QStringList asked{QString::number(kTerminalWholeHeat)};
        if (!wholeRows)
            for (const int h : delivered)
                asked << QString::number(h);
        const std::optional<QStringList> finished =
            queryTexts(da, QStringLiteral("SELECT sgID FROM tb_SG") + kTerminalRoundWhere
                               + QStringLiteral(" AND state = 'CJ' AND sgID IN (%1) ORDER BY sgID").arg(asked.join(QLatin1Char(','))),
                       SqlBinds(keys));
        if (!finished)
            return failed(da.lastError());
        if (!finished->isEmpty()) {
            QStringList names;
            for (const QString &h : *finished)
                names << terminalHeatCaption(da, sent->round, h.toInt());
            return {TerminalAnswers::ResultsFinished + names.join(QStringLiteral("、")),
                    QStringLiteral("finished: ") + names.join(QStringLiteral("、")), std::nullopt};
        }
    }
    QStringList missing;
    for (const TerminalResultRow &item : sent->rows) {
        // Only rows of the heat named, when one is; a heat and lane may hold several rows.
        const QList<qint64> athletes = sent->oneHeat && item.sgID != sgID ? QList<qint64>() : athletesAt.value({item.sgID, item.LO});
        if (athletes.isEmpty()) {
            missing << QStringLiteral("第%1组第%2道次").arg(item.sgID).arg(item.LO);
            continue;
        }
        if (!missing.isEmpty())
            continue;
        QVariantMap binds = keys;
        binds.insert(QStringLiteral("result"), item.result);
        binds.insert(QStringLiteral("pos"), item.pos);
        binds.insert(QStringLiteral("mpos"), item.mpos);
        binds.insert(QStringLiteral("remark"), item.remark);
        QString set = QStringLiteral("UPDATE tb_Result SET result = :result, pos = :pos, mpos = :mpos, remark = :remark");
        if (item.Aff) {
            set += QStringLiteral(", Aff = :aff");
            binds.insert(QStringLiteral("aff"), *item.Aff);
        }
        for (const qint64 athID : athletes) {
            binds.insert(QStringLiteral("ath"), athID);
            if (!da.ExecSql(set + kTerminalRoundWhere + QStringLiteral(" AND athID = :ath"), {}, {}, SqlBinds(binds)))
                return failed(da.lastError());
        }
    }
    if (!missing.isEmpty())
        return terminalBatchOverTime(work, TerminalAnswers::ResultsNotStored)
            .value_or(terminalMissing(TerminalAnswers::ResultsRefused, missing));
    const QString states = QStringLiteral("UPDATE tb_SG SET state = :state") + kTerminalRoundWhere;
    auto setState = [&](const QString &state, const QString &heatsOf, std::optional<int> heat) {
        QVariantMap binds = keys;
        binds.insert(QStringLiteral("state"), state);
        if (heat)
            binds.insert(QStringLiteral("sg"), *heat);
        return da.ExecSql(states + heatsOf, {}, {}, SqlBinds(binds));
    };
    bool stated = !wholeRows || sent->oneHeat
                  || setState(QStringLiteral("CJ"), QStringLiteral(" AND sgID < %1").arg(kTerminalWholeHeat), std::nullopt);
    for (const int h : delivered)
        stated = stated && setState(QStringLiteral("BJ"), QStringLiteral(" AND sgID = :sg"), h);
    if (!stated)
        return failed(da.lastError());
    if (const std::optional<TerminalReply> over = terminalBatchOverTime(work, TerminalAnswers::ResultsNotStored))
        return *over;
    work.end();
    if (!batch.finish())
        return terminalWriteFailed(batch.error());
    return {TerminalAnswers::ResultsStored, QString(), TerminalDelivery{sent->round.gerID(), delivered}};
}

TerminalReply TerminalStatements::ReplaceRsRows(const QString &DAT)
{
    QString why;
    const std::optional<TerminalRows> sent = readTerminalRows(DAT, &why);
    if (!sent)
        return {std::nullopt, why, std::nullopt};
    Connection *c = connection(true);
    if (!c)
        return {std::nullopt, QStringLiteral("the meet is not open"), std::nullopt};
    sqlite3 *db = c->handle;
    DataAccess &da = c->da;
    if (!terminalSchemaNow(db, &c->schema, false, &why))
        return {std::nullopt, why, std::nullopt};
    TerminalLimits limits(db, std::max(TerminalMaxColumns, 2 * c->schema.widest));
    TerminalAuthorizer auth{TerminalStatementKind::WritableQuery};
    sqlite3_stmt *checked = prepareTerminalStatement(db, jetToSqlite(sent->query).trimmed().toUtf8(), auth, c->schema, &why);
    if (!checked)
        return {std::nullopt, why, std::nullopt};
    sqlite3_finalize(checked);
    if (!watchFinishedHeats(db, &why))
        return {std::nullopt, why, std::nullopt};
    SqlBatch batch(da);
    // The bound ends before the batch does: its end must not be cut short.
    {
        TerminalWork work(db, c->budget, m_limit);
        TerminalWriteTally tally(db);
        const auto failed = [&] { return tally.over() ? terminalWriteTooLarge() : terminalWriteFailed(da.lastError(), &work); };
        std::unique_ptr<Recordset> rs = da.OpenRs(sent->query);
        if (!rs || !rs->isOpen())
            return terminalWriteFailed(da.lastError(), &work);
        while (rs->RecordCount() > 0) {
            rs->MoveFirst();
            if (!rs->Delete())
                return failed();
        }
        for (const QStringList &values : sent->rows) {
            if (values.size() > rs->fieldCount())
                return {std::nullopt, QStringLiteral("a row has more values than the query has fields"), std::nullopt};
            rs->AddNew();
            for (int i = 0; i < values.size(); ++i) {
                if (!rs->setValue(i, values[i])) {
                    rs->CancelUpdate();
                    return {std::nullopt, QStringLiteral("field %1 cannot be set").arg(i), std::nullopt};
                }
            }
            if (!rs->Update())
                return failed();
        }
        if (tally.over())
            return terminalWriteTooLarge();
        if (const std::optional<TerminalReply> over = terminalOverTime(work))
            return *over;
    }
    if (std::optional<TerminalReply> finished = finishedHeatsRefusal(da, TerminalAnswers::ResultsNotStored))
        return *finished;
    if (!batch.finish())
        return terminalWriteFailed(batch.error());
    return {TerminalAnswers::RowsReplaced, QString(), std::nullopt};
}

TerminalReply TerminalStatements::RunClientSql(const QString &DAT)
{
    Connection *c = connection(true);
    if (!c)
        return {std::nullopt, QStringLiteral("the meet is not open"), std::nullopt};
    sqlite3 *db = c->handle;
    DataAccess &da = c->da;
    QString why;
    if (!terminalSchemaNow(db, &c->schema, false, &why))
        return {std::nullopt, why, std::nullopt};
    TerminalLimits limits(db, std::max(TerminalMaxColumns, 2 * c->schema.widest));
    TerminalAuthorizer auth{TerminalStatementKind::Change};
    sqlite3_stmt *checked = prepareTerminalStatement(db, jetToSqlite(DAT).trimmed().toUtf8(), auth, c->schema, &why);
    if (!checked)
        return {std::nullopt, why, std::nullopt};
    sqlite3_finalize(checked);
    if (!watchFinishedHeats(db, &why))
        return {std::nullopt, why, std::nullopt};
    SqlBatch batch(da);
    {
        TerminalWork work(db, c->budget, m_limit);
        TerminalWriteTally tally(db);
        const bool ran = da.ExecSql(DAT);
        if (tally.over())
            return terminalWriteTooLarge();
        if (!ran)
            return terminalWriteFailed(da.lastError(), &work);
        if (const std::optional<TerminalReply> over = terminalOverTime(work))
            return *over;
    }
    if (std::optional<TerminalReply> finished = finishedHeatsRefusal(da, TerminalAnswers::ResultsNotStored))
        return *finished;
    if (!batch.finish())
        return terminalWriteFailed(batch.error());
    return {TerminalAnswers::StatementRun, QString(), std::nullopt};
}
