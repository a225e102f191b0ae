#include "meetdb/schemaprobe.h"
#include "core/failwith.h"

#include "meetdb/connection.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace {

// Name and CREATE text of a schema object, found without regard to case as the engine does.
struct MasterRow {
    QString name;
    // Null in sqlite_master, and so empty here, for the indexes SQLite makes itself for keys and
    // unique rules.
    QString sql;
};

std::optional<MasterRow> masterRow(const QSqlDatabase &db, const QString &type, const QString &name)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE"));
    q.addBindValue(type);
    q.addBindValue(name);
    // A query that fails and an object that is not there both give nullopt.
    if (!q.exec() || !q.next())
        return std::nullopt;
    return MasterRow{q.value(0).toString(), q.value(1).toString()};
}

// Makes the lookup key that ties a relation's name to its columns: {"GID", "No"} gives "gid,no".
// Column order counts, so both sides must list the columns in the order of the FOREIGN KEY clause.
QString normalisedColumns(const QStringList &columns)
{
    return columns.join(QLatin1Char(',')).toLower();
}

// Names of the constraints written in a CREATE TABLE text, by kind: "CONSTRAINT name PRIMARY KEY"
// and "CONSTRAINT name FOREIGN KEY (cols)". SQLite keeps these names only in that text.
QString primaryKeyName(const QString &createSql)
{
    static const QRegularExpression re(
        QStringLiteral(R"re(CONSTRAINT\s+(?:"([^"]+)"|(\w+))\s+PRIMARY\s+KEY)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(createSql);
    // Only one of the two groups takes part in a match, the quoted or the bare name, and the other
    // is empty, so joining them gives the name.
    return m.hasMatch() ? m.captured(1) + m.captured(2) : QString();
}

QMap<QString, QString> relationNames(const QString &createSql)
{
    static const QRegularExpression re(
        QStringLiteral(R"re(CONSTRAINT\s+(?:"([^"]+)"|(\w+))\s+FOREIGN\s+KEY\s*\(([^)]*)\))re"),
        QRegularExpression::CaseInsensitiveOption);
    QMap<QString, QString> names;
    for (const QRegularExpressionMatch &m : re.globalMatch(createSql)) {
        QStringList cols;
        for (QString c : m.captured(3).split(QLatin1Char(','))) {
            c = c.trimmed();
            if (c.startsWith(QLatin1Char('"')) && c.endsWith(QLatin1Char('"')) && c.size() >= 2)
                c = c.mid(1, c.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
            cols << c;
        }
        names.insert(normalisedColumns(cols), m.captured(1) + m.captured(2));
    }
    return names;
}

QStringList primaryKeyOf(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    QMap<int, QString> key;
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(sqlName(table))))
        while (q.next())
            if (q.value(5).toInt() > 0)
                key.insert(q.value(5).toInt(), q.value(1).toString());
    return key.values();
}

QList<SchemaRelation> relationsOf(const QSqlDatabase &db, const MasterRow &child)
{
    const QMap<QString, QString> names = relationNames(child.sql);
    QMap<int, SchemaRelation> byId;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(sqlName(child.name))))
        return {};
    while (q.next()) {
        SchemaRelation &r = byId[q.value(0).toInt()];
        r.childTable = child.name;
        r.parentTable = q.value(2).toString();
        r.childColumns << q.value(3).toString();
        if (!q.value(4).isNull())
            r.parentColumns << q.value(4).toString();
        // Only CASCADE is told apart; every other action reads as false.
        r.cascadeUpdate = q.value(5).toString().compare(QLatin1String("CASCADE"), Qt::CaseInsensitive) == 0;
        r.cascadeDelete = q.value(6).toString().compare(QLatin1String("CASCADE"), Qt::CaseInsensitive) == 0;
    }
    QList<SchemaRelation> out;
    for (SchemaRelation r : std::as_const(byId)) {
        if (r.parentColumns.isEmpty()) // "REFERENCES parent" names the parent's key
            r.parentColumns = primaryKeyOf(db, r.parentTable);
        // A relation written without a constraint name is not in the map and gets an empty name,
        // for which relationSql() writes no CONSTRAINT part.
        r.name = names.value(normalisedColumns(r.childColumns));
        out << r;
    }
    return out;
}

QList<QStringList> inlineUniqueColumns(const QSqlDatabase &db, const QString &table)
{
    QList<QStringList> out;
    QSqlQuery list(db);
    if (!list.exec(QStringLiteral("PRAGMA index_list(%1)").arg(sqlName(table))))
        return out;
    while (list.next()) {
        // Field 3 is the index's origin: "u" for a UNIQUE rule in the table definition, "c" for
        // CREATE INDEX, "pk" for the key. Only the first kind belongs to the table's own text.
        if (list.value(3).toString() != QLatin1String("u"))
            continue;
        QSqlQuery info(db);
        QStringList cols;
        if (info.exec(QStringLiteral("PRAGMA index_info(%1)").arg(sqlName(list.value(1).toString()))))
            while (info.next())
                cols << info.value(2).toString();
        out.prepend(cols); // index_list gives the newest first
    }
    return out;
}

// Collation of a column ("BINARY", "NOCASE", ...), which only SQLite's C interface reports.
QString collationOf(const QSqlDatabase &db, const QString &table, const QString &column)
{
    sqlite3 *handle = sqliteHandleOf(db);
    if (!handle)
        return {};
    const char *collation = nullptr;
    // The byte arrays must outlive the call below, which takes bare pointers into them.
    const QByteArray t = table.toUtf8();
    const QByteArray c = column.toUtf8();
    if (sqlite3_table_column_metadata(handle, "main", t.constData(), c.constData(), nullptr, &collation, nullptr,
                                      nullptr, nullptr)
        != SQLITE_OK)
        return {};
    // SQLite owns the text behind the pointer, so it is copied into a QString here.
    return QString::fromUtf8(collation);
}

} // namespace

bool tableExists(const QSqlDatabase &db, const QString &name)
{
    return masterRow(db, QStringLiteral("table"), name).has_value();
}

bool viewExists(const QSqlDatabase &db, const QString &name)
{
    return masterRow(db, QStringLiteral("view"), name).has_value();
}

bool indexExists(const QSqlDatabase &db, const QString &name)
{
    return masterRow(db, QStringLiteral("index"), name).has_value();
}

std::optional<QList<SchemaColumn>> readLiveColumns(const QSqlDatabase &db, const QString &tableName, QString *error,
                                                   QStringList *primaryKey)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(sqlName(tableName)))) {
        failWith(error, q.lastError().text());
        return std::nullopt;
    }
    QList<SchemaColumn> columns;
    QMap<int, QString> key;
    while (q.next()) {
        SchemaColumn c;
        c.name = q.value(1).toString();
        const std::optional<ColumnType> type = parseJetType(q.value(2).toString());
        // One unknown type fails the whole read, so a caller never gets a partial column list.
        if (!type) {
            failWith(error, QStringLiteral("column %1.%2 has the unknown type %3")
                            .arg(tableName, c.name, q.value(2).toString()));
            return std::nullopt;
        }
        c.type = *type;
        const int keyPosition = q.value(5).toInt();
        // Key columns report false here even when declared NOT NULL, because columnDefinitionSql()
        // adds NOT NULL to them for being in the key.
        c.notNull = q.value(3).toInt() != 0 && keyPosition == 0;
        // SQLite returns the default as SQL text, quotes included, which is the form defaultSql
        // holds. Null means that no default is declared.
        c.defaultSql = q.value(4).isNull() ? QString() : q.value(4).toString();
        if (keyPosition > 0)
            key.insert(keyPosition, c.name);
        columns << c;
    }
    if (columns.isEmpty()) {
        failWith(error, QStringLiteral("no table %1").arg(tableName));
        return std::nullopt;
    }
    if (primaryKey)
        *primaryKey = key.values();
    return columns;
}

std::optional<LiveTable> readLiveTable(const QSqlDatabase &db, const QString &tableName, QString *error)
{
    const std::optional<MasterRow> row = masterRow(db, QStringLiteral("table"), tableName);
    if (!row) {
        failWith(error, QStringLiteral("no table %1").arg(tableName));
        return std::nullopt;
    }
    LiveTable live;
    live.table.name = row->name;
    live.table.primaryKeyName = primaryKeyName(row->sql);
    // From here on the stored spelling of the name is used, whatever letter case the caller gave.
    std::optional<QList<SchemaColumn>> columns = readLiveColumns(db, row->name, error, &live.table.primaryKey);
    if (!columns)
        return std::nullopt;
    for (SchemaColumn &c : *columns)
        if (c.isText())
            c.caseSensitive = collationOf(db, row->name, c.name).compare(QLatin1String("NOCASE"),
                                                                          Qt::CaseInsensitive) != 0;
    live.table.columns = std::move(*columns);
    live.relations = relationsOf(db, *row);
    live.uniqueColumns = inlineUniqueColumns(db, row->name);
    return live;
}

std::optional<SchemaColumn> liveColumn(const QSqlDatabase &db, const QString &tableName, const QString &columnName)
{
    // Reads the whole table so that the column comes with its collation; an unreadable type in
    // another column therefore gives nullopt too.
    const std::optional<LiveTable> live = readLiveTable(db, tableName);
    if (!live)
        return std::nullopt;
    if (const SchemaColumn *c = live->table.column(columnName))
        return *c;
    return std::nullopt;
}

QList<SchemaRelation> liveRelationsTo(const QSqlDatabase &db, const QString &parentTable)
{
    QList<MasterRow> tables;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'")))
            while (q.next())
                tables << MasterRow{q.value(0).toString(), q.value(1).toString()};
    }
    QList<SchemaRelation> out;
    for (const MasterRow &t : std::as_const(tables))
        for (const SchemaRelation &r : relationsOf(db, t))
            if (r.parentTable.compare(parentTable, Qt::CaseInsensitive) == 0)
                out << r;
    return out;
}

bool execSchemaSql(const QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    return failWith(error, QStringLiteral("%1 [%2]").arg(q.lastError().text(), sql));
}

SchemaSavepoint::SchemaSavepoint(const QSqlDatabase &db, const QString &name)
    : m_db(db), m_name(sqlName(name))
{
}

SchemaSavepoint::~SchemaSavepoint()
{
    // Not open means that begin() was not called or failed, or that release() succeeded; there is
    // nothing to undo then.
    if (!m_open)
        return;
    // Undo and end the savepoint; failures here leave nothing more to undo.
    QString why;
    // ROLLBACK TO undoes the changes but keeps the savepoint on SQLite's stack, so the RELEASE
    // after it is needed to remove it.
    if (!execSchemaSql(m_db, QStringLiteral("ROLLBACK TO ") + m_name, &why))
        qWarning("schema savepoint: rollback failed: %s", qUtf8Printable(why));
    if (!execSchemaSql(m_db, QStringLiteral("RELEASE ") + m_name, &why))
        qWarning("schema savepoint: release failed: %s", qUtf8Printable(why));
}

bool SchemaSavepoint::begin(QString *error)
{
    // Set only on success, so that after a failed begin the destructor does not roll back to an
    // outer savepoint of the same name.
    m_open = execSchemaSql(m_db, QStringLiteral("SAVEPOINT ") + m_name, error);
    return m_open;
}

bool SchemaSavepoint::release(QString *error)
{
    // On failure m_open stays true and the destructor rolls back. Inside an outer transaction, a
    // successful release still leaves the changes to that transaction's commit.
    if (!execSchemaSql(m_db, QStringLiteral("RELEASE ") + m_name, error))
        return false;
    m_open = false;
    return true;
}
