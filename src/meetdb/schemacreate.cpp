/*
 * Turns the schema description into SQL text and runs it on a database. The builders return a
 * statement or clause with its names quoted and touch no database. Creating the whole schema or
 * one table collects the statements first and runs them inside one savepoint, so either all of
 * them take effect or none does. A single view or column needs just one statement, which runs
 * directly.
 */
#include "meetdb/schemacreate.h"
#include "core/failwith.h"

#include "meetdb/schemaprobe.h"

namespace {

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << sqlName(n);
    return quoted.join(QLatin1Char(','));
}

bool inList(const QStringList &list, const QString &name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

// A relation without a name gets no CONSTRAINT part. A cascade flag that is false writes nothing,
// which leaves SQLite's default, NO ACTION, for that event.
QString relationSql(const SchemaRelation &r)
{
    QString sql;
    if (!r.name.isEmpty())
        sql += QStringLiteral("CONSTRAINT %1 ").arg(sqlName(r.name));
    sql += QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)")
               .arg(quotedList(r.childColumns), sqlName(r.parentTable), quotedList(r.parentColumns));
    if (r.cascadeUpdate)
        sql += QStringLiteral(" ON UPDATE CASCADE");
    if (r.cascadeDelete)
        sql += QStringLiteral(" ON DELETE CASCADE");
    return sql;
}

// A table of the description with its relations and indexes, as statements.
QStringList tableStatements(const MeetSchema &schema, const SchemaTable &table)
{
    // Relations go inside CREATE TABLE because SQLite cannot add a table-level foreign key to an
    // existing table. This statement stays first, since CREATE INDEX needs its table.
    QStringList out{createTableSql(table, schema.relationsFrom(table.name))};
    for (const SchemaIndex &ix : schema.indexesOf(table.name))
        out << createIndexSql(ix);
    return out;
}

bool runInSavepoint(const QSqlDatabase &db, const QString &savepoint, const QStringList &statements,
                    QString *error)
{
    SchemaSavepoint sp(db, savepoint);
    if (!sp.begin(error))
        return false;
    // An early return leaves sp open, so its destructor rolls back the statements that already
    // ran.
    for (const QString &sql : statements)
        if (!execSchemaSql(db, sql, error))
            return false;
    return sp.release(error);
}

} // namespace

QString columnDefinitionSql(const SchemaColumn &column, bool keyColumn)
{
    QString sql = sqlName(column.name) + QLatin1Char(' ') + sqliteDeclaredType(column.type);
    // SQLite lets most primary key columns hold Null unless NOT NULL is spelled out, so key
    // columns get it here.
    if (keyColumn || column.notNull)
        sql += QStringLiteral(" NOT NULL");
    // Text compares without regard to case throughout the meet database, as the meets' first
    // engine did; the few columns where case carries meaning keep SQLite's binary comparison.
    if (column.isText() && !column.caseSensitive)
        sql += QStringLiteral(" COLLATE NOCASE");
    // The default is already SQL and goes in as it stands, so a text default brings its own
    // quotes; an empty defaultSql writes no clause.
    if (!column.defaultSql.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + column.defaultSql;
    return sql;
}

QString createTableSql(const SchemaTable &table, const QList<SchemaRelation> &relations,
                       const QList<QStringList> &uniqueColumns, const QString &nameOverride)
{
    // Column definitions must come first: SQLite's grammar takes table constraints only after the
    // last column.
    QStringList parts;
    for (const SchemaColumn &c : table.columns)
        parts << columnDefinitionSql(c, inList(table.primaryKey, c.name));
    if (!table.primaryKey.isEmpty()) {
        QString key;
        if (!table.primaryKeyName.isEmpty())
            key = QStringLiteral("CONSTRAINT %1 ").arg(sqlName(table.primaryKeyName));
        parts << key + QStringLiteral("PRIMARY KEY (%1)").arg(quotedList(table.primaryKey));
    }
    for (const QStringList &unique : uniqueColumns)
        parts << QStringLiteral("UNIQUE (%1)").arg(quotedList(unique));
    for (const SchemaRelation &r : relations)
        parts << relationSql(r);
    // The override changes only the table's own name; key and relation names stay as described.
    const QString name = nameOverride.isEmpty() ? table.name : nameOverride;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(sqlName(name), parts.join(QStringLiteral(", ")));
}

QString createIndexSql(const SchemaIndex &index)
{
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), sqlName(index.name), sqlName(index.table),
             quotedList(index.columns));
}

QString createViewSql(const SchemaView &view, const QString &nameOverride)
{
    // Both values go into one arg() call, so a percent sign followed by a digit inside the select
    // is not taken for a place marker.
    return QStringLiteral("CREATE VIEW %1 AS %2").arg(sqlName(nameOverride.isEmpty() ? view.name : nameOverride),
                                                      view.select);
}

bool createMeetSchema(const QSqlDatabase &db, QString *error)
{
    const MeetSchema &schema = meetSchema();
    QStringList statements;
    for (const SchemaTable &t : schema.tables)
        statements << tableStatements(schema, t);
    for (const SchemaView &v : schema.views)
        statements << createViewSql(v);
    return runInSavepoint(db, QStringLiteral("create_meet_schema"), statements, error);
}

bool createSchemaTable(const QSqlDatabase &db, const QString &tableName, QString *error)
{
    const MeetSchema &schema = meetSchema();
    const SchemaTable *table = schema.table(tableName);
    if (!table)
        return failWith(error, QStringLiteral("no table %1 in the meet schema").arg(tableName));
    return runInSavepoint(db, QStringLiteral("create_schema_table"), tableStatements(schema, *table), error);
}

bool createSchemaView(const QSqlDatabase &db, const QString &viewName, QString *error, const QString &asName)
{
    const SchemaView *view = meetSchema().view(viewName);
    if (!view)
        return failWith(error, QStringLiteral("no view %1 in the meet schema").arg(viewName));
    return execSchemaSql(db, createViewSql(*view, asName), error);
}

bool addSchemaColumn(const QSqlDatabase &db, const QString &tableName, const SchemaColumn &column, QString *error)
{
    // No key flag is passed, so NOT NULL comes from column.notNull alone; SQLite then accepts the
    // column only with a default other than Null.
    return execSchemaSql(db,
                         QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                             .arg(sqlName(tableName), columnDefinitionSql(column)),
                         error);
}
