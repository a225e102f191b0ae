// Schema changes that SQLite's ALTER TABLE cannot make: a column's type, width or default, a new
// relation on an existing table, a new key. The table is rebuilt under its own name inside one
// transaction (or savepoint): a new table is made from the wanted definition, the rows are
// copied, the old table is dropped and the new one renamed, the table's indexes and triggers and
// every view are made again, and PRAGMA foreign_key_check must find nothing wrong with the table
// or the tables that refer to it; otherwise nothing changes.
//
// Relations must not fire while the old table is dropped, so foreign keys are switched off for
// the rebuild and on again after it. SQLite cannot switch them inside a transaction: called
// within an open transaction, a rebuild is refused while foreign keys are on and another table
// refers to the one being rebuilt.
#pragma once
#include "meetdb/schemaprobe.h"

#include <QMap>

// Rebuilds the table target.table.name into the definition target (typically one read with
// readLiveTable() and changed). copyFrom maps a column of the new table to an SQL expression
// over the old table's columns; other columns take the old column of the same name, or their
// default when the old table has none.
bool rebuildTable(const QSqlDatabase &db, const LiveTable &target, QString *error,
                  const QMap<QString, QString> &copyFrom = {});

// Changes a column's type or width, for example changeColumnType(db, "tb_Ath", "s", "TEXT(20)").
// The type is written as the upgrade statements write it (see parseJetType()).
bool changeColumnType(const QSqlDatabase &db, const QString &tableName, const QString &columnName,
                      const QString &jetType, QString *error);
// Sets a column's default (an SQL literal such as "0" or "''"; empty removes it).
bool changeColumnDefault(const QSqlDatabase &db, const QString &tableName, const QString &columnName,
                         const QString &defaultSql, QString *error);
// Adds a relation to its child table, which may hold rows already: every row must find its
// parent. Gives the child columns an index when none starts with them. A relation that is
// already there (same columns, same parent) is left as it is.
bool addRelation(const QSqlDatabase &db, const SchemaRelation &relation, QString *error);
// Replaces the table's primary key; keyName names the new key (empty keeps the old name).
bool replacePrimaryKey(const QSqlDatabase &db, const QString &tableName, const QStringList &columns,
                       QString *error, const QString &keyName = {});
