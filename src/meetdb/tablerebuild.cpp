/*
 * Table definitions are changed by copying the rows into a newly made table that then takes the
 * old name. The public changes read the live definition, edit a copy of it and pass it to
 * rebuildTable, which reads the old definition again to map the columns. rebuildTable handles the
 * foreign key switch and the savepoint, and rebuildSteps does the work inside them. The order is
 * fixed: keys off, savepoint, copy, swap, relation check, release, keys on.
 */
#include "meetdb/tablerebuild.h"
#include "core/failwith.h"

#include "meetdb/connection.h"
#include "meetdb/schemacreate.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <functional>
#include <sqlite3.h>

namespace {

// The name serves to drop the object, the stored statement to make it again unchanged.
struct SchemaObject {
    QString name;
    QString sql;
};

// Schema objects of one type, in the order they were made (views may build on earlier views).
QList<SchemaObject> objects(const QSqlDatabase &db, const QString &type, const QString &table = {})
{
    QSqlQuery q(db);
    // Indexes that SQLite makes itself for a key or a unique constraint have no statement in
    // sqlite_master; they come with the new table and could not be made by hand.
    QString sql = QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = ? AND sql IS NOT NULL");
    if (!table.isEmpty())
        sql += QStringLiteral(" AND tbl_name = ? COLLATE NOCASE");
    q.prepare(sql + QStringLiteral(" ORDER BY rowid"));
    q.addBindValue(type);
    if (!table.isEmpty())
        q.addBindValue(table);
    QList<SchemaObject> out;
    if (q.exec())
        while (q.next())
            out << SchemaObject{q.value(0).toString(), q.value(1).toString()};
    return out;
}

std::optional<qint64> rowCount(const QSqlDatabase &db, const QString &table, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(sqlName(table))) || !q.next()) {
        failWith(error, q.lastError().text());
        return std::nullopt;
    }
    return q.value(0).toLongLong();
}


// PRAGMA foreign_key_check over the given child tables; false with the first problems in *error.
bool relationsHold(const QSqlDatabase &db, const QStringList &childTables, QString *error)
{
    // The list is shared by the tables, so the limit of five holds for the whole check. Eight
    // different broken rows give five texts and three "..." entries, which removeDuplicates then
    // folds into one.
    QStringList problems;
    for (const QString &table : childTables) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA foreign_key_check(%1)").arg(sqlName(table))))
            return failWith(error, QStringLiteral("foreign key check of %1: %2").arg(table, q.lastError().text()));
        while (q.next())
            if (problems.size() < 5)
                problems << QStringLiteral("%1 row %2 has no parent in %3")
                                .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
            else
                problems << QStringLiteral("...");
    }
    if (problems.isEmpty())
        return true;
    problems.removeDuplicates();
    return failWith(error, QStringLiteral("relations broken: %1").arg(problems.join(QStringLiteral("; "))));
}

// The steps of a rebuild, inside the caller's savepoint.
bool rebuildSteps(const QSqlDatabase &db, const LiveTable &old, const LiveTable &target,
                  const QMap<QString, QString> &copyFrom, const QStringList &referencingTables, QString *error)
{
    const QString name = old.table.name;
    const QString scratchName = name + QStringLiteral("_rebuild");
    // The statements are read before anything is dropped, since dropping the table removes its
    // indexes and triggers, and their rows in sqlite_master, along with it.
    const QList<SchemaObject> views = objects(db, QStringLiteral("view"));
    const QList<SchemaObject> indexes = objects(db, QStringLiteral("index"), name);
    const QList<SchemaObject> triggers = objects(db, QStringLiteral("trigger"), name);

    QStringList into, from;
    for (const SchemaColumn &c : target.table.columns) {
        // An expression in copyFrom wins over an old column of the same name. Without one the old
        // column is used in its old spelling, and a column with neither source stays out of the
        // INSERT so that its default applies. For example, old columns a and b with the target a,
        // b, c and copyFrom {b: "a+1"} give into a, b and from a, a+1.
        QString expression;
        for (auto it = copyFrom.begin(); it != copyFrom.end(); ++it)
            if (sameSqlName(it.key(), c.name))
                expression = it.value();
        if (expression.isEmpty() && old.table.column(c.name))
            expression = sqlName(old.table.column(c.name)->name);
        if (expression.isEmpty())
            continue;
        into << sqlName(c.name);
        from << expression;
    }

    const std::optional<qint64> before = rowCount(db, name, error);
    if (!before)
        return false;
    if (into.isEmpty())
        return failWith(error, QStringLiteral("rebuilding %1 would keep none of its columns").arg(name));
    if (!execSchemaSql(db, createTableSql(target.table, target.relations, target.uniqueColumns, scratchName), error)
        || !execSchemaSql(db,
                          QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                              .arg(sqlName(scratchName), into.join(QLatin1Char(',')), from.join(QLatin1Char(',')),
                                   sqlName(name)),
                          error))
        return false;
    const std::optional<qint64> after = rowCount(db, scratchName, error);
    if (!after)
        return false;
    // The copy has no WHERE, so the counts must agree; this is the last test before the old rows
    // are dropped.
    if (*after != *before)
        return failWith(error, QStringLiteral("rebuilding %1 copied %2 of %3 rows").arg(name).arg(*after).arg(*before));

    // A rename checks every view, so the views go first and come back last.
    for (auto it = views.crbegin(); it != views.crend(); ++it)
        if (!execSchemaSql(db, QStringLiteral("DROP VIEW %1").arg(sqlName(it->name)), error))
            return false;
    if (!execSchemaSql(db, QStringLiteral("DROP TABLE %1").arg(sqlName(name)), error)
        || !execSchemaSql(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(sqlName(scratchName), sqlName(name)),
                          error))
        return false;
    // Index and trigger names are unique in the database, so these can be made only now that the
    // old table has given its names up. Each list keeps its order of creation, which lets a view
    // find the earlier views it reads.
    for (const QList<SchemaObject> &list : {indexes, triggers, views})
        for (const SchemaObject &o : list)
            if (!execSchemaSql(db, o.sql, error))
                return false;
    // The steps ran without enforcement where keys were switched off, so broken references show up
    // only here. A false result makes the caller leave the savepoint unreleased.
    return relationsHold(db, QStringList{name} + referencingTables, error);
}

} // namespace

bool rebuildTable(const QSqlDatabase &db, const LiveTable &target, QString *error,
                  const QMap<QString, QString> &copyFrom)
{
    sqlite3 *handle = sqliteHandleOf(db);
    if (!handle)
        return failWith(error, QStringLiteral("no open meet database"));
    const std::optional<LiveTable> old = readLiveTable(db, target.table.name, error);
    if (!old)
        return false;
    // The setting is remembered because a connection that had foreign keys off must still have
    // them off afterwards.
    const std::optional<bool> keysOn = foreignKeysOn(db, error);
    if (!keysOn)
        return false;

    // A child table with several relations to this one is listed once, so that it is checked and
    // named once.
    QStringList referencingTables;
    for (const SchemaRelation &r : liveRelationsTo(db, old->table.name))
        if (!referencingTables.contains(r.childTable, Qt::CaseInsensitive))
            referencingTables << r.childTable;

    const bool inTransaction = sqlite3_get_autocommit(handle) == 0;
    if (inTransaction && *keysOn && !referencingTables.isEmpty())
        return failWith(error, QStringLiteral("cannot rebuild %1 inside an open transaction while foreign keys are "
                                          "on: %2 refer to it")
                               .arg(old->table.name, referencingTables.join(QStringLiteral(", "))));

    const bool switchKeys = !inTransaction && *keysOn;
    if (switchKeys && !execSchemaSql(db, QStringLiteral("PRAGMA foreign_keys=OFF"), error))
        return false;
    bool ok = false;
    {
        SchemaSavepoint savepoint(db, QStringLiteral("rebuild_table"));
        ok = savepoint.begin(error) && rebuildSteps(db, *old, target, copyFrom, referencingTables, error)
            && savepoint.release(error);
    }
    if (switchKeys) {
        QString why;
        if (!execSchemaSql(db, QStringLiteral("PRAGMA foreign_keys=ON"), &why) || !foreignKeysOn(db, &why).value_or(false))
            return failWith(error, QStringLiteral("foreign keys could not be switched on again after rebuilding %1: %2")
                                   .arg(old->table.name, why));
    }
    return ok;
}

namespace {

// Reads a table, lets edit change its definition, and rebuilds it.
bool rebuildWith(const QSqlDatabase &db, const QString &tableName, QString *error,
                 const std::function<bool(LiveTable &)> &edit)
{
    // The edit works on a copy in memory, so refusing it costs nothing in the database. An edit
    // that returns false has to fill *error itself, as nothing is added here.
    std::optional<LiveTable> live = readLiveTable(db, tableName, error);
    if (!live)
        return false;
    if (!edit(*live))
        return false;
    return rebuildTable(db, *live, error);
}

// The pointer leads into live's own column list and holds only while that list is neither resized
// nor replaced.
SchemaColumn *findColumn(LiveTable &live, const QString &columnName)
{
    for (SchemaColumn &c : live.table.columns)
        if (sameSqlName(c.name, columnName))
            return &c;
    return nullptr;
}

// Column order counts: (a, b) and (b, a) are different relations, while upper and lower case are
// not told apart. The child table is not compared, because addRelation passes only relations of
// the same one.
bool sameRelation(const SchemaRelation &a, const SchemaRelation &b)
{
    auto sameList = [](const QStringList &x, const QStringList &y) {
        return x.join(QLatin1Char(',')).compare(y.join(QLatin1Char(',')), Qt::CaseInsensitive) == 0;
    };
    return sameSqlName(a.parentTable, b.parentTable) && sameList(a.childColumns, b.childColumns)
        && sameList(a.parentColumns, b.parentColumns);
}

// True when the table's key or one of its indexes starts with these columns.
bool indexedBy(const QSqlDatabase &db, const QString &table, const QStringList &columns)
{
    // The key is taken from the definition as well as from index_list, because an INTEGER PRIMARY
    // KEY is the rowid itself and has no index to list.
    QList<QStringList> keys;
    if (const std::optional<LiveTable> live = readLiveTable(db, table))
        keys << live->table.primaryKey << live->uniqueColumns;
    QSqlQuery list(db);
    if (list.exec(QStringLiteral("PRAGMA index_list(%1)").arg(sqlName(table))))
        while (list.next()) {
            QSqlQuery info(db);
            QStringList cols;
            if (info.exec(QStringLiteral("PRAGMA index_info(%1)").arg(sqlName(list.value(1).toString()))))
                while (info.next())
                    cols << info.value(2).toString();
            keys << cols;
        }
    // Only leading columns help a lookup: an index on (a, b) serves a relation on a, but not one
    // on b.
    for (const QStringList &key : std::as_const(keys))
        if (columnsStartWith(key, columns))
            return true;
    return false;
}

} // namespace

bool changeColumnType(const QSqlDatabase &db, const QString &tableName, const QString &columnName,
                      const QString &jetType, QString *error)
{
    // The type is parsed before the table is touched, so an unknown one fails without a rebuild.
    const std::optional<ColumnType> type = parseJetType(jetType);
    if (!type)
        return failWith(error, QStringLiteral("unknown column type %1").arg(jetType));
    return rebuildWith(db, tableName, error, [&](LiveTable &live) {
        SchemaColumn *c = findColumn(live, columnName);
        if (!c)
            return failWith(error, QStringLiteral("no column %1.%2").arg(tableName, columnName));
        c->type = *type;
        return true;
    });
}

bool changeColumnDefault(const QSqlDatabase &db, const QString &tableName, const QString &columnName,
                         const QString &defaultSql, QString *error)
{
    return rebuildWith(db, tableName, error, [&](LiveTable &live) {
        SchemaColumn *c = findColumn(live, columnName);
        if (!c)
            return failWith(error, QStringLiteral("no column %1.%2").arg(tableName, columnName));
        // Rows already stored keep their values, since the column is copied by name; the new
        // default serves later inserts.
        c->defaultSql = defaultSql;
        return true;
    });
}

bool addRelation(const QSqlDatabase &db, const SchemaRelation &relation, QString *error)
{
    const std::optional<LiveTable> live = readLiveTable(db, relation.childTable, error);
    if (!live)
        return false;
    bool present = false;
    for (const SchemaRelation &r : live->relations)
        present = present || sameRelation(r, relation);
    // A relation already present spares the rebuild but not the index check below.
    if (!present) {
        LiveTable target = *live;
        target.relations << relation;
        if (!rebuildTable(db, target, error))
            return false;
    }
    // The index is made after the rebuild has ended, outside its savepoint. If that fails, the
    // relation stays, and a repeated call finds it present and tries only the index again.
    if (indexedBy(db, live->table.name, relation.childColumns))
        return true;
    return execSchemaSql(db, createIndexSql(relationIndex(relation)), error);
}

bool replacePrimaryKey(const QSqlDatabase &db, const QString &tableName, const QStringList &columns,
                       QString *error, const QString &keyName)
{
    return rebuildWith(db, tableName, error, [&](LiveTable &live) {
        // The key takes each column's spelling from the table, not from the caller. Rows that are
        // not unique under the new key make the copy fail, and the table stays as it was.
        QStringList key;
        for (const QString &name : columns) {
            const SchemaColumn *c = live.table.column(name);
            if (!c)
                return failWith(error, QStringLiteral("no column %1.%2").arg(tableName, name));
            key << c->name;
        }
        live.table.primaryKey = key;
        if (!keyName.isEmpty())
            live.table.primaryKeyName = keyName;
        return true;
    });
}
