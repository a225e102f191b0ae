#include "core/dataaccess.h"

#include "core/jetfunctions.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcSql, "meet.sql", QtWarningMsg)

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
    for (int i = 0; i < m_positional.size(); ++i)
        query.bindValue(i, m_positional[i]);
    for (auto it = m_named.cbegin(); it != m_named.cend(); ++it)
        query.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key()
                                                              : QLatin1Char(':') + it.key(),
                        it.value());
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
    QSqlQuery q(m_db);
    if (!q.prepare(jetToSqlite(*filled))) {
        noteFailure(q.lastError());
        return false;
    }
    binds.applyTo(q);
    if (!q.exec()) {
        noteFailure(q.lastError());
        return false;
    }
    m_rowsAffected = q.numRowsAffected();
    m_insertId = q.lastInsertId();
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
}

SqlBatch::~SqlBatch()
{
    if (m_active || m_pending)
        rollback();
}

bool SqlBatch::savepoint(const QString &verb)
{
    QSqlQuery q(m_da.database());
    if (q.exec(verb + QStringLiteral(" meet_batch_%1").arg(m_level)))
        return true;
    m_error = q.lastError();
    return false;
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
            if (!savepoint(QStringLiteral("ROLLBACK TO")) || !savepoint(QStringLiteral("RELEASE")))
                qCWarning(lcSql).noquote() << "inner rollback failed:" << m_error.text();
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
    QSqlDatabase db = m_da.database();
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
