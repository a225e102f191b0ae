// Reading the schema of a meet database back: whether a table, view or column exists and how a
// column is declared (type, width, collation, default), the way the upgrade steps probe a
// database before they change it.
#pragma once
#include "meetdb/schema.h"

#include <QSqlDatabase>
#include <optional>

// A table as it stands in the database.
struct LiveTable {
    SchemaTable table;                  // columns, key and key name (scratch/work kinds unknown)
    QList<SchemaRelation> relations;    // relations in which this table is the child
    QList<QStringList> uniqueColumns;   // unique rules written inside the table definition
};

bool tableExists(const QSqlDatabase &db, const QString &name);
bool viewExists(const QSqlDatabase &db, const QString &name);
bool indexExists(const QSqlDatabase &db, const QString &name);

// Reads a table's definition; nullopt (and *error) when the table is missing or a column's
// declared type is not a meet database type.
std::optional<LiveTable> readLiveTable(const QSqlDatabase &db, const QString &tableName,
                                       QString *error = nullptr);
// A table's columns as it declares them (name, type, Null rule, default; with primaryKey, its
// key's columns in order), without the collations readLiveTable reads as well: for a writer
// that only checks what it may write. nullopt (and *error) as readLiveTable.
std::optional<QList<SchemaColumn>> readLiveColumns(const QSqlDatabase &db, const QString &tableName,
                                                   QString *error = nullptr, QStringList *primaryKey = nullptr);
// One column of a table; nullopt when the table or the column is missing.
std::optional<SchemaColumn> liveColumn(const QSqlDatabase &db, const QString &tableName,
                                       const QString &columnName);
// Relations (from every table) whose parent is this table.
QList<SchemaRelation> liveRelationsTo(const QSqlDatabase &db, const QString &parentTable);

// Runs one statement of schema work; false with the driver's message in *error.
bool execSchemaSql(const QSqlDatabase &db, const QString &sql, QString *error);

// A savepoint around schema work: it works inside and outside an open transaction. Unless
// release() succeeded, the destructor rolls every change back.
class SchemaSavepoint {
public:
    SchemaSavepoint(const QSqlDatabase &db, const QString &name);
    ~SchemaSavepoint();
    SchemaSavepoint(const SchemaSavepoint &) = delete;
    SchemaSavepoint &operator=(const SchemaSavepoint &) = delete;

    bool begin(QString *error);
    bool release(QString *error);

private:
    QSqlDatabase m_db;
    QString m_name;
    bool m_open = false;
};
