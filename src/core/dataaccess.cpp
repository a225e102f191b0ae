#include "core/dataaccess.h"

#include "core/jetfunctions.h"
#include "core/preparedrows.h"

#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVarLengthArray>
#include <memory>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcSql, "meet.sql", QtWarningMsg)

// ---- values bound straight onto SQLite ------------------------------------------------------
//
// A kept statement of a batch (RunSql) and a read of queryRows take their values onto the SQLite
// statement itself. Qt's bindValue makes a placeholder name for every value and looks it up
// again on every run: a batch writing thousands of rows spent more there than on the rows.
// SqlBinds::applyTo binds them, as the one place that sees the values; applyStraight names the
// statement for that one call.

namespace {

// Set around one applyTo call: the query whose SQLite statement takes the values itself, and
// whether it took them.
struct StraightBinding {
    const QSqlQuery *query = nullptr;
    sqlite3_stmt *stmt = nullptr;
    bool bound = false;
};

thread_local StraightBinding *tlStraightBinding = nullptr;

// One value bound as Qt's SQLite driver binds it: Null (also null text or bytes) as Null, text,
// bytes as a blob, int and bool as int, uint and int64 as int64, double. nullopt for any other
// type (Qt converts those itself, a date to text, say); else SQLite's answer.
std::optional<int> bindStraightValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (v.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (v.userType()) {
    case QMetaType::QString: {
        // The text stays in the caller's values until the run is over and the values cleared.
        const QString *text = static_cast<const QString *>(v.constData());
        return text->isNull() ? sqlite3_bind_null(stmt, index)
                              : sqlite3_bind_text16(stmt, index, text->unicode(), int(text->size() * sizeof(QChar)), SQLITE_STATIC);
    }
    case QMetaType::QByteArray: {
        const QByteArray *bytes = static_cast<const QByteArray *>(v.constData());
        return bytes->isNull() ? sqlite3_bind_null(stmt, index)
                               : sqlite3_bind_blob(stmt, index, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, v.toInt());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, v.toDouble());
    default:
        return std::nullopt;
    }
}

// Positional values by place, named ones by name (a name the statement does not hold is passed
// over, as Qt passes it over). false, and nothing left bound, when the values must go through Qt
// after all, so that Qt treats and reports them as it always did: both kinds at once, a count
// of positional values that differs from the statement's, a parameter left without a value, a
// value of another type, a value SQLite refused.
bool bindStraight(sqlite3_stmt *stmt, const QVariantList &positional, const QVariantMap &named)
{
    const int count = sqlite3_bind_parameter_count(stmt);
    bool ok = positional.isEmpty() || named.isEmpty();
    if (ok && !positional.isEmpty()) {
        ok = positional.size() == count;
        for (int i = 0; ok && i < count; ++i)
            ok = bindStraightValue(stmt, i + 1, positional.at(i)) == SQLITE_OK;
    } else if (ok) {
        QVarLengthArray<bool, 16> given(count + 1, false);
        int distinct = 0;
        for (auto it = named.cbegin(); ok && it != named.cend(); ++it) {
            const QString &key = it.key();
            const QByteArray name = key.startsWith(QLatin1Char(':')) ? key.toUtf8() : ':' + key.toUtf8();
            const int index = sqlite3_bind_parameter_index(stmt, name.constData());
            if (index == 0)
                continue;
            ok = bindStraightValue(stmt, index, it.value()) == SQLITE_OK;
            if (!given[index]) {
                given[index] = true;
                ++distinct;
            }
        }
        ok = ok && distinct == count;
    }
    if (!ok)
        sqlite3_clear_bindings(stmt);
    return ok;
}

// Binds the values of binds straight onto stmt, the SQLite statement under query. false, with
// nothing bound, when there is no such statement or the values must go through Qt.
bool applyStraight(const SqlBinds &binds, QSqlQuery &query, sqlite3_stmt *stmt)
{
    if (!stmt)
        return false;
    // A statement left stepped takes no values.
    sqlite3_reset(stmt);
    StraightBinding straight{&query, stmt, false};
    tlStraightBinding = &straight;
    binds.applyTo(query);
    tlStraightBinding = nullptr;
    return straight.bound;
}

} // namespace

// ---- SqlBinds ----------------------------------------------------------------------------

SqlBinds::SqlBinds(std::initializer_list<std::pair<QString, QVariant>> named)
{
    for (const auto &[name, value] : named)
        m_named.insert(name, value);
}

SqlBinds SqlBinds::positional(const QVariantList &values)
{
    SqlBinds b;
    b.m_positional = values;
    return b;
}

void SqlBinds::applyTo(QSqlQuery &query) const
{
    // Straight onto SQLite when applyStraight asks for it, or not at all.
    if (tlStraightBinding && tlStraightBinding->query == &query) {
        tlStraightBinding->bound = bindStraight(tlStraightBinding->stmt, m_positional, m_named);
        return;
    }
    for (int i = 0; i < m_positional.size(); ++i)
        query.bindValue(i, m_positional[i]);
    for (auto it = m_named.cbegin(); it != m_named.cend(); ++it)
        query.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key()
                                                              : QLatin1Char(':') + it.key(),
                        it.value());
}

// ---- statements kept for a batch ------------------------------------------------------------

namespace {

// The statements an open batch has prepared, by their text before translation. More than this
// many different texts in one batch are texts built with their values in them, which do not
// come again: the store then starts afresh.
constexpr int kMostKeptStatements = 256;

struct KeptStatements {
    QHash<QString, std::shared_ptr<QSqlQuery>> queries;
};

// The open outermost batches of this thread, by their data access. An entry lives exactly as
// long as its batch's transaction: no kept statement outlives it or its connection.
QHash<const DataAccess *, KeptStatements> &openBatches()
{
    thread_local QHash<const DataAccess *, KeptStatements> batches;
    return batches;
}

// The statement for sql prepared on db: the batch's kept one when a batch of da is open (made
// and kept on its first run), else one made for this run alone. nullptr (and *error) when it
// cannot be prepared.
std::shared_ptr<QSqlQuery> keptStatement(const DataAccess &da, const QSqlDatabase &db, const QString &sql, QSqlError *error)
{
    auto batch = openBatches().find(&da);
    if (batch != openBatches().end()) {
        const auto kept = batch->queries.constFind(sql);
        // A text binds the same names on every run: each run sets all of its values.
        if (kept != batch->queries.cend())
            return *kept;
    }
    auto q = std::make_shared<QSqlQuery>(db);
    if (!q->prepare(jetToSqlite(sql))) {
        *error = q->lastError();
        return nullptr;
    }
    if (batch != openBatches().end()) {
        if (batch->queries.size() >= kMostKeptStatements)
            batch->queries.clear();
        batch->queries.insert(sql, q);
    }
    return q;
}

// A kept statement that gives no rows, its values bound straight (applyStraight), run on SQLite
// itself. QSqlQuery::exec copies the values, resets and sets up a row cache and a record on
// every run; a batch that writes thousands of rows spent most of its time there. Whether it ran;
// a failure is described as QSqlQuery describes it.
bool runKeptAction(sqlite3_stmt *stmt, QSqlError *error, int *changes, QVariant *insertId)
{
    sqlite3 *db = sqlite3_db_handle(stmt);
    const int res = sqlite3_step(stmt);
    const bool ran = res == SQLITE_DONE;
    if (ran) {
        *changes = sqlite3_changes(db);
        const qint64 id = sqlite3_last_insert_rowid(db);
        *insertId = id ? QVariant(id) : QVariant();
    } else {
        *error = QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::ConnectionError,
                           QString::number(res));
    }
    // No text of this run's values stays bound to the statement once the values are gone.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ran;
}

// A row of a statement whose values are bound straight (applyStraight), read on SQLite itself
// field by field as Qt's SQLite driver reads them: an integer as int64, a real as double, a blob
// as bytes, text as text; Null as an invalid QVariant (as queryRows gives it). Text and numbers
// asked for as such come straight from SQLite, without a QVariant in between.
class StraightRow final : public QueryRow {
public:
    explicit StraightRow(sqlite3_stmt *stmt) : m_stmt(stmt), m_fields(sqlite3_column_count(stmt)) {}
    int count() const override { return m_fields; }
    QVariant value(int i) const override
    {
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, i));
        case SQLITE_NULL: return QVariant();
        case SQLITE_BLOB: {
            const char *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
            return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_stmt, i)));
        }
        default: return QVariant(storedText(i));
        }
    }
    QString text(int i) const override
    {
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_TEXT: return storedText(i);
        case SQLITE_NULL: return QString();
        default: return QueryRow::text(i);
        }
    }
    bool storedAsText(int i) const override { return sqlite3_column_type(m_stmt, i) == SQLITE_TEXT; }
    qint64 number(int i) const override
    {
        if (sqlite3_column_type(m_stmt, i) == SQLITE_INTEGER)
            return sqlite3_column_int64(m_stmt, i);
        return QueryRow::number(i);
    }

private:
    // The meet's files hold their text as UTF-8: asked for as UTF-8, SQLite hands it over as it
    // lies, without converting it into a buffer of its own first.
    QString storedText(int i) const
    {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i));
    }

    sqlite3_stmt *m_stmt;
    int m_fields;
};

// Every row of a statement whose values are bound straight, handed to row as it is read. False
// (and *error, as QSqlQuery describes it) when a step fails. Left reset and without values.
bool stepStraightRows(sqlite3_stmt *stmt, const std::function<void(const QueryRow &)> &row, QSqlError *error)
{
    const StraightRow current(stmt);
    int res = SQLITE_OK;
    while ((res = sqlite3_step(stmt)) == SQLITE_ROW)
        row(current);
    const bool done = res == SQLITE_DONE;
    if (!done)
        *error = QSqlError(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))),
                           QSqlError::ConnectionError, QString::number(res));
    // Left without its rows and values, so that it holds no lock and no text until its next run.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return done;
}

// A row read through Qt: its values as QSqlQuery gives them, Null as an invalid QVariant.
class QtRow final : public QueryRow {
public:
    QtRow(const QSqlQuery &q, int fields) : m_q(q), m_fields(fields) {}
    int count() const override { return m_fields; }
    QVariant value(int i) const override
    {
        const QVariant v = m_q.value(i);
        return v.isNull() ? QVariant() : v;
    }

private:
    const QSqlQuery &m_q;
    int m_fields;
};

// The statement whose values Qt binds for this run: q itself, or, when q is kept by an open batch
// of da, the same text prepared for this run alone. Qt keeps the values of a statement's last
// run, so a value this run does not give would be an earlier run's on a kept statement;
// outside a batch it is Null or refused. nullptr (and *error) when it cannot be prepared.
std::shared_ptr<QSqlQuery> qtStatement(const DataAccess &da, const QSqlDatabase &db, const QString &sql,
                                       const std::shared_ptr<QSqlQuery> &q, QSqlError *error)
{
    if (!openBatches().contains(&da))
        return q;
    auto own = std::make_shared<QSqlQuery>(db);
    if (!own->prepare(jetToSqlite(sql))) {
        *error = own->lastError();
        return nullptr;
    }
    return own;
}

} // namespace

QString QueryRow::text(int i) const
{
    return value(i).toString();
}

bool QueryRow::storedAsText(int i) const
{
    return value(i).typeId() == QMetaType::QString;
}

qint64 QueryRow::number(int i) const
{
    return value(i).toLongLong();
}

QVariantList QueryRow::values() const
{
    QVariantList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out << value(i);
    return out;
}

bool forEachQueryRow(DataAccess &da, const QString &sql, const SqlBinds &binds, const std::function<void(const QueryRow &)> &row,
                     QSqlError *error)
{
    QSqlError why;
    const auto fail = [&] {
        qCWarning(lcSql).noquote() << "rows not read:" << why.text();
        if (error)
            *error = why;
        return false;
    };
    if (!da.database().isOpen()) {
        why = QSqlError(QStringLiteral("connection"), QStringLiteral("the meet database is not open"), QSqlError::ConnectionError);
        return fail();
    }
    const std::shared_ptr<QSqlQuery> kept = keptStatement(da, da.database(), sql, &why);
    if (!kept)
        return fail();
    // Read on SQLite itself when the values could be bound there.
    if (applyStraight(binds, *kept, sqliteStatementOf(*kept)))
        return stepStraightRows(sqliteStatementOf(*kept), row, &why) || fail();
    const std::shared_ptr<QSqlQuery> q = qtStatement(da, da.database(), sql, kept, &why);
    if (!q)
        return fail();
    binds.applyTo(*q);
    if (!q->exec()) {
        why = q->lastError();
        return fail();
    }
    const QtRow current(*q, q->record().count());
    while (q->next())
        row(current);
    const QSqlError late = q->lastError();
    // Left without its rows, so that it holds no lock until its next run.
    q->finish();
    if (late.isValid()) {
        why = late;
        return fail();
    }
    return true;
}

std::optional<QList<QVariantList>> queryRows(DataAccess &da, const QString &sql, const SqlBinds &binds, QSqlError *error)
{
    QList<QVariantList> rows;
    if (!forEachQueryRow(da, sql, binds, [&](const QueryRow &r) { rows << r.values(); }, error))
        return std::nullopt;
    return rows;
}

QString SqlRowView::text(int i) const
{
    return m_row.storedAsText(i) ? m_row.text(i) : jetCStr(m_row.value(i));
}

bool forEachRow(DataAccess &da, const QString &sql, const SqlBinds &binds,
                const std::function<void(const SqlRowView &)> &each, QSqlError *error)
{
    return forEachQueryRow(da, sql, binds, [&](const QueryRow &row) { each(SqlRowView(row)); }, error);
}

// ---- DataAccess --------------------------------------------------------------------------

DataAccess::DataAccess(const QSqlDatabase &db)
{
    setDatabase(db);
}

void DataAccess::setDatabase(const QSqlDatabase &db)
{
    m_db = db;
    if (m_db.isOpen())
        registerJetFunctions(m_db);
}

int DataAccess::addCloseListener(std::function<void()> listener)
{
    m_closeListeners.append({++m_nextListener, std::move(listener)});
    return m_nextListener;
}

void DataAccess::removeCloseListener(int id)
{
    m_closeListeners.removeIf([id](const auto &entry) { return entry.first == id; });
}

void DataAccess::closing()
{
    // A listener may remove itself meanwhile: the list is walked as it stood.
    const auto listeners = m_closeListeners;
    for (const auto &entry : listeners)
        entry.second();
}

std::optional<QString> DataAccess::fillPlaceholders(const QString &sql, const QString &names,
                                                    const QString &values)
{
    if (names.isEmpty() || values.isEmpty())
        return sql;
    const QStringList n = names.split(QLatin1Char('|'));
    const QStringList v = values.split(QLatin1Char('|'));
    if (v.size() < n.size())
        return std::nullopt;
    // One pass over the statement: a value is never read again, so a value that holds
    // "<name>" stays as it is instead of being filled by a later name. At one place the first
    // name of the list wins, as when each name replaced all its places in list order. An empty
    // name would stand for "<>", the comparison, and is no placeholder.
    QString out;
    out.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype open = sql.indexOf(QLatin1Char('<'), i);
        if (open < 0)
            break;
        out += QStringView(sql).mid(i, open - i);
        qsizetype matched = -1;
        for (qsizetype k = 0; k < n.size() && matched < 0; ++k) {
            const QString &name = n[k];
            const qsizetype close = open + 1 + name.size();
            if (!name.isEmpty() && close < sql.size() && sql.at(close) == QLatin1Char('>')
                && QStringView(sql).mid(open + 1, name.size()) == name)
                matched = k;
        }
        if (matched < 0) {
            out += QLatin1Char('<');
            i = open + 1;
            continue;
        }
        out += v[matched];
        i = open + n[matched].size() + 2;
    }
    out += QStringView(sql).mid(i);
    return out;
}

bool DataAccess::ensureOpen()
{
    if (m_db.isOpen())
        return true;
    const bool opened = m_opener ? m_opener(m_db) : m_db.open();
    if (!opened || !m_db.isOpen()) {
        m_lastError = m_db.lastError().isValid()
                          ? m_db.lastError()
                          : QSqlError(QStringLiteral("connection"),
                                      QStringLiteral("the meet database is not open"),
                                      QSqlError::ConnectionError);
        return false;
    }
    registerJetFunctions(m_db);
    return true;
}

void DataAccess::noteFailure(const QSqlError &error)
{
    ++RunSqlNu;
    m_lastError = error;
    qCWarning(lcSql).noquote() << "statement failed:" << error.text();
}

std::unique_ptr<Recordset> DataAccess::openRecordset(const QString &sql, const QString &names,
                                                     const QString &values,
                                                     const SqlBinds &binds)
{
    const auto filled = fillPlaceholders(sql, names, values);
    if (!filled) {
        m_lastError = QSqlError(QString(), QStringLiteral("fewer values than placeholder names"),
                                QSqlError::StatementError);
        return nullptr;
    }
    QString text = jetToSqlite(*filled).trimmed();
    static const QRegularExpression kBareName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (kBareName.match(text).hasMatch())
        text = QStringLiteral("SELECT * FROM ") + text;
    QSqlError error;
    auto rs = Recordset::open(*this, text, binds, &error);
    if (!rs) {
        m_lastError = error;
        qCWarning(lcSql).noquote() << "recordset not opened:" << error.text();
    }
    return rs;
}

std::unique_ptr<Recordset> DataAccess::OpenRs(const QString &sql, const QString &names,
                                              const QString &values, const SqlBinds &binds)
{
    if (!m_db.isOpen()) {
        m_lastError = QSqlError(QStringLiteral("connection"),
                                QStringLiteral("the meet database is not open"),
                                QSqlError::ConnectionError);
        return nullptr;
    }
    return openRecordset(sql, names, values, binds);
}

std::unique_ptr<Recordset> DataAccess::GetRs(const QString &sql, const QString &names,
                                             const QString &values, const SqlBinds &binds)
{
    if (!ensureOpen())
        return nullptr;
    return openRecordset(sql, names, values, binds);
}

bool DataAccess::RunSql(const QString &sql, const QString &names, const QString &values,
                        const SqlBinds &binds)
{
    if (!ensureOpen()) {
        noteFailure(m_lastError);
        return false;
    }
    const auto filled = fillPlaceholders(sql, names, values);
    if (!filled) {
        noteFailure(QSqlError(QString(), QStringLiteral("fewer values than placeholder names"),
                              QSqlError::StatementError));
        return false;
    }
    // Inside a batch the statement is kept for its next run (keptStatement).
    QSqlError error;
    const std::shared_ptr<QSqlQuery> kept = keptStatement(*this, m_db, *filled, &error);
    if (!kept) {
        noteFailure(error);
        return false;
    }
    // Inside a batch a statement that gives no rows takes its values and runs on SQLite itself.
    sqlite3_stmt *straight = m_batchDepth > 0 ? sqliteStatementOf(*kept) : nullptr;
    if (straight && sqlite3_column_count(straight) != 0)
        straight = nullptr;
    if (applyStraight(binds, *kept, straight)) {
        QSqlError failure;
        const bool ran = runKeptAction(straight, &failure, &m_rowsAffected, &m_insertId);
        if (!ran)
            noteFailure(failure);
        return ran;
    }
    const std::shared_ptr<QSqlQuery> own = qtStatement(*this, m_db, *filled, kept, &error);
    if (!own) {
        noteFailure(error);
        return false;
    }
    QSqlQuery &q = *own;
    binds.applyTo(q);
    if (!q.exec()) {
        noteFailure(q.lastError());
        q.finish();
        return false;
    }
    m_rowsAffected = q.numRowsAffected();
    m_insertId = q.lastInsertId();
    q.finish();
    return true;
}

bool DataAccess::ExecSql(const QString &sql, const QString &names, const QString &values,
                         const SqlBinds &binds)
{
    return RunSql(sql, names, values, binds);
}

// ---- SqlBatch ----------------------------------------------------------------------------

std::optional<QStringList> queryTexts(DataAccess &da, const QString &sql, const SqlBinds &binds)
{
    const auto rs = da.OpenRs(sql, {}, {}, binds);
    if (!rs)
        return std::nullopt;
    QStringList out;
    for (; !rs->Eof(); rs->MoveNext())
        out << rs->text(0);
    return out;
}

std::optional<qint64> queryNumber(DataAccess &da, const QString &sql, const SqlBinds &binds)
{
    const auto rs = da.OpenRs(sql, {}, {}, binds);
    if (!rs || rs->Eof())
        return std::nullopt;
    return rs->value(0).toLongLong();
}

SqlBatch::SqlBatch(DataAccess &da) : m_da(da)
{
    if (m_da.m_batchDepth > 0) {
        // Inside another batch: a savepoint that counts its own failures.
        m_level = m_da.m_batchDepth;
        m_outerRunSqlNu = m_da.RunSqlNu;
        m_da.RunSqlNu = 0;
        m_pending = true;
        m_active = savepoint(QStringLiteral("SAVEPOINT"));
        if (m_active) {
            ++m_da.m_batchDepth;
        } else {
            // Its statements would land in the outer batch unguarded: that one may not commit.
            m_da.m_batchSpoiled = true;
            m_da.m_spoiledBy = m_error;
            qCWarning(lcSql).noquote() << "inner batch not begun:" << m_error.text();
        }
        return;
    }
    m_da.RunSqlNu = 0;
    QSqlDatabase db = m_da.database();
    m_active = db.transaction();
    if (!m_active) {
        m_error = db.lastError().isValid()
                      ? db.lastError()
                      : QSqlError(QString(), QStringLiteral("no transaction could be begun"),
                                  QSqlError::TransactionError);
        qCWarning(lcSql).noquote() << "batch not begun:" << m_error.text();
        return;
    }
    m_da.m_batchDepth = 1;
    m_da.m_batchSpoiled = false;
    m_da.m_spoiledBy = QSqlError();
    openBatches().insert(&m_da, KeptStatements());
}

SqlBatch::SqlBatch(DataAccess &da, OwnFailure) : SqlBatch(da)
{
    // A savepoint that could not be begun cannot be undone alone: it spoils the outer batch
    // as an ordinary inner batch does.
    if (!inner() || !m_active)
        return;
    m_ownFailure = true;
    m_outerSpoiled = m_da.m_batchSpoiled;
    m_outerSpoiledBy = m_da.m_spoiledBy;
}

SqlBatch::~SqlBatch()
{
    if (m_active || m_pending)
        rollback();
}

bool SqlBatch::savepoint(const QString &verb)
{
    // Kept like the batch's own statements: a run of many inner batches parses them once.
    const std::shared_ptr<QSqlQuery> q = keptStatement(m_da, m_da.database(), verb + QStringLiteral(" meet_batch_%1").arg(m_level), &m_error);
    if (!q)
        return false;
    const bool ran = q->exec();
    if (!ran)
        m_error = q->lastError();
    q->finish();
    return ran;
}

void SqlBatch::leaveInner(bool committed)
{
    if (!m_pending)
        return;
    m_pending = false;
    if (committed) {
        m_da.RunSqlNu = m_outerRunSqlNu;
        return;
    }
    if (m_ownFailure) {
        // Undone whole: the outer batch is as it was before this one began.
        m_da.RunSqlNu = m_outerRunSqlNu;
        m_da.m_batchSpoiled = m_outerSpoiled;
        m_da.m_spoiledBy = m_outerSpoiledBy;
        return;
    }
    // The outer batch sees one more failure, and its outermost batch will not commit.
    if (!m_da.m_batchSpoiled) {
        m_da.m_batchSpoiled = true;
        if (m_error.isValid())
            m_da.m_spoiledBy = m_error;
        else if (m_da.RunSqlNu > 0)
            m_da.m_spoiledBy = m_da.lastError();
        else
            m_da.m_spoiledBy = QSqlError(QString(), QStringLiteral("an inner batch was given up"),
                                         QSqlError::TransactionError);
    }
    m_da.RunSqlNu = m_outerRunSqlNu + 1;
}

bool SqlBatch::finish()
{
    if (!m_active) {
        // Never begun (or already ended): nothing of it may count as saved.
        if (!m_error.isValid())
            m_error = QSqlError(QString(), QStringLiteral("the batch was already ended"),
                                QSqlError::TransactionError);
        if (inner())
            leaveInner(false);
        else
            m_da.RunSqlNu = 0;
        return false;
    }
    if (inner()) {
        if (m_da.RunSqlNu > 0) {
            m_error = m_da.lastError();
            rollback();
            return false;
        }
        if (m_ownFailure && m_da.m_batchSpoiled && !m_outerSpoiled) {
            // A batch nested in this one failed and its count was cleared: still a failure.
            m_error = m_da.m_spoiledBy;
            rollback();
            return false;
        }
        if (!savepoint(QStringLiteral("RELEASE"))) {
            qCWarning(lcSql).noquote() << "inner batch not released:" << m_error.text();
            rollback();
            return false;
        }
        m_active = false;
        --m_da.m_batchDepth;
        leaveInner(true);
        return true;
    }
    if (m_da.RunSqlNu > 0 || m_da.m_batchSpoiled) {
        m_error = m_da.m_batchSpoiled ? m_da.m_spoiledBy : m_da.lastError();
        rollback();
        return false;
    }
    QSqlDatabase db = m_da.database();
    m_active = false;
    m_da.m_batchDepth = 0;
    openBatches().remove(&m_da);
    if (!db.commit()) {
        m_error = db.lastError();
        qCWarning(lcSql).noquote() << "batch not committed:" << m_error.text();
        if (!db.rollback())
            qCWarning(lcSql).noquote() << "rollback failed:" << db.lastError().text();
        return false;
    }
    return true;
}

void SqlBatch::rollback()
{
    if (inner()) {
        if (m_active) {
            m_active = false;
            --m_da.m_batchDepth;
            const QSqlError cause = m_error;
            // ROLLBACK TO keeps the savepoint open; RELEASE then ends it.
            if (!savepoint(QStringLiteral("ROLLBACK TO")) || !savepoint(QStringLiteral("RELEASE"))) {
                qCWarning(lcSql).noquote() << "inner rollback failed:" << m_error.text();
                // Its statements may still be in the outer batch: that one may not commit.
                m_ownFailure = false;
            }
            if (cause.isValid())
                m_error = cause;
        }
        leaveInner(false);
        return;
    }
    m_da.RunSqlNu = 0;
    if (!m_active)
        return;
    m_active = false;
    m_da.m_batchDepth = 0;
    m_da.m_batchSpoiled = false;
    openBatches().remove(&m_da);
    QSqlDatabase db = m_da.database();
    // A statement that was interrupted (or failed for want of memory or room) has made SQLite
    // undo the whole transaction itself: there is nothing left to roll back.
    sqlite3 *handle = sqliteHandleOf(db);
    if (handle && sqlite3_get_autocommit(handle))
        return;
    if (!db.rollback()) {
        m_error = db.lastError();
        qCWarning(lcSql).noquote() << "rollback failed:" << m_error.text();
    }
}

bool runAsOneBatch(DataAccess &da, const std::function<bool()> &work, QSqlError *error)
{
    SqlBatch batch(da);
    if (!work()) {
        const QSqlError why = da.lastError();
        batch.rollback();
        if (error)
            *error = why;
        return false;
    }
    if (!batch.finish()) {
        if (error)
            *error = batch.error();
        return false;
    }
    return true;
}
