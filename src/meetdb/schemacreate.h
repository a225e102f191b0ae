// Creating a meet database, and single tables, views and columns, from the schema description.
// The SQL text of every schema object comes from here, so columns keep one declared type,
// collation and default wherever they are made.
#pragma once
#include "meetdb/schema.h"

#include <QSqlDatabase>

// The column as CREATE TABLE and ALTER TABLE ... ADD COLUMN write it, for example
// "gName" TEXT(20) COLLATE NOCASE. Key columns get NOT NULL.
QString columnDefinitionSql(const SchemaColumn &column, bool keyColumn = false);
// CREATE TABLE for a table with its key and the relations in which it is the child
// (plus unique rules written inside the table, which only tables read back from a database
// have). nameOverride creates it under another name.
QString createTableSql(const SchemaTable &table, const QList<SchemaRelation> &relations,
                       const QList<QStringList> &uniqueColumns = {}, const QString &nameOverride = {});
QString createIndexSql(const SchemaIndex &index);
QString createViewSql(const SchemaView &view, const QString &nameOverride = {});

// Creates every table, index, relation and view of the meet schema in an empty database, all or
// nothing.
bool createMeetSchema(const QSqlDatabase &db, QString *error);

// Creates one table of the description with its relations and indexes (scratch tables are made
// this way by their writers).
bool createSchemaTable(const QSqlDatabase &db, const QString &tableName, QString *error);
// Creates one view of the description, under asName when given (the timetable's "vw_JDX_1").
bool createSchemaView(const QSqlDatabase &db, const QString &viewName, QString *error,
                      const QString &asName = {});
// Adds a column to an existing table with ALTER TABLE, typed, collated and defaulted as the
// description says (work columns: meetSchema().table("tb_Team")->workColumn("ctID")).
bool addSchemaColumn(const QSqlDatabase &db, const QString &tableName, const SchemaColumn &column,
                     QString *error);
