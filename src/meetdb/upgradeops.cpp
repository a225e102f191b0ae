/*
 * Builds schema and row changes for the upgrade steps out of probe, describe and rebuild helpers.
 * Column and table operations look at the live database first and return early when there is
 * nothing to do; new columns and tables take their form from the shared description. Dropping or
 * reshaping columns edits an in-memory copy of the live table and hands it to one rebuild, so the
 * database is untouched until that call. Row operations go through stepRows for reading and
 * stepExec for writing. Failures collect in the context's data access object, whose counter
 * stepShiftKeys also reads back.
 */
#include "meetdb/upgradeops.h"

#include "core/dataaccess.h"
#include "meetdb/schemacreate.h"
#include "meetdb/schemaprobe.h"
#include "meetdb/tablerebuild.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// False covers both a column that was already there and one that could not be added; only the
// failure counter tells them apart.
bool stepAddColumn(UpgradeContext &ctx, const QString &table, const QString &column, const QString &valueSql,
                   const QString &oldType)
{
    if (liveColumn(ctx.db, table, column))
        return false;
    const SchemaTable *described = meetSchema().table(table);
    const SchemaColumn *describedColumn = described ? described->column(column) : nullptr;
    // Work columns are looked up second, so an ordinary described column wins over a work column
    // of the same name.
    if (!describedColumn)
        describedColumn = described ? described->workColumn(column) : nullptr;
    if (!describedColumn) {
        countStepFailure(ctx.da, QStringLiteral("%1.%2 is not described").arg(table, column));
        return false;
    }
    // A copy, because the type and default may be altered below and the shared description must
    // keep its own.
    SchemaColumn c = *describedColumn;
    if (!oldType.isEmpty()) {
        const std::optional<ColumnType> type = parseJetType(oldType);
        if (!type) {
            countStepFailure(ctx.da, QStringLiteral("unknown column type %1").arg(oldType));
            return false;
        }
        c.type = *type;
        // An empty-string default fits only text, so it is dropped when the old type is not text;
        // other defaults stay.
        if (!c.isText() && c.defaultSql == QLatin1String("''"))
            c.defaultSql.clear();
    }
    QString error;
    if (!addSchemaColumn(ctx.db, table, c, &error)) {
        countStepFailure(ctx.da, error);
        return false;
    }
    // The result stays true even if this update fails, since the column itself was added.
    if (!valueSql.isEmpty())
        ctx.da.ExecSql(QStringLiteral("UPDATE %1 SET %2 = %3").arg(sqlName(table), sqlName(c.name), valueSql));
    return true;
}

void stepDropColumn(UpgradeContext &ctx, const QString &table, const QString &column)
{
    if (!liveColumn(ctx.db, table, column))
        return;
    QString error;
    std::optional<LiveTable> live = readLiveTable(ctx.db, table, &error);
    if (!live) {
        countStepFailure(ctx.da, error);
        return;
    }
    live->table.columns.removeIf([&](const SchemaColumn &c) { return sameSqlName(c.name, column); });
    // A relation goes whole when the column is among its child columns, even if it spans others;
    // left in, it would name a column the rebuilt table lacks.
    live->relations.removeIf([&](const SchemaRelation &r) {
        return r.childColumns.contains(column, Qt::CaseInsensitive);
    });
    if (!rebuildTable(ctx.db, *live, &error))
        countStepFailure(ctx.da, error);
}

int stepColumnWidth(UpgradeContext &ctx, const QString &table, const QString &column)
{
    const std::optional<SchemaColumn> c = liveColumn(ctx.db, table, column);
    return c ? c->type.width : -1;
}

void stepCreateTable(UpgradeContext &ctx, const QString &table)
{
    if (tableExists(ctx.db, table))
        return;
    QString error;
    if (!createSchemaTable(ctx.db, table, &error))
        countStepFailure(ctx.da, error);
}

QList<QVariantList> stepRows(UpgradeContext &ctx, const QString &sql, const QVariantList &binds)
{
    QList<QVariantList> out;
    QSqlQuery q(ctx.db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    // A statement that failed to prepare is not executed, so the error reported below is the one
    // from prepare.
    if (ok)
        ok = q.exec();
    if (!ok) {
        countStepFailure(ctx.da, q.lastError().text());
        return out;
    }
    const int n = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

bool stepExec(UpgradeContext &ctx, const QString &sql, const QVariantList &binds)
{
    return ctx.da.ExecSql(sql, {}, {}, SqlBinds::positional(binds));
}

// A failed query also gives false, so a caller that must tell "no rows" from "not read" has to
// compare the failure counter.
bool stepAny(UpgradeContext &ctx, const QString &sql, const QVariantList &binds)
{
    return !stepRows(ctx, sql, binds).isEmpty();
}

// With keys 1, 2, 3 and by = 1 the order is 3 to 4, 2 to 3, 1 to 2; ascending order would move 1
// onto the 2 still in place.
bool stepShiftKeys(UpgradeContext &ctx, const QString &table, const QString &column, int lo, int hi, int by)
{
    if (by == 0)
        return true;
    const QString key = sqlName(column);
    // An empty list can mean an empty range or a failed read; a changed counter marks the failure.
    const long failedBefore = ctx.da.RunSqlNu;
    const QList<QVariantList> keys =
        stepRows(ctx, QStringLiteral("SELECT %1 FROM %2 WHERE %1 BETWEEN ? AND ? ORDER BY %1 %3")
                          .arg(key, sqlName(table), by > 0 ? QStringLiteral("DESC") : QStringLiteral("ASC")),
                 {lo, hi});
    if (ctx.da.RunSqlNu != failedBefore)
        return false;
    // The rows after one that cannot move would only meet it: the first failure is the reason.
    for (const QVariantList &row : keys)
        if (!stepExec(ctx, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(sqlName(table), key),
                      {row.at(0).toInt() + by, row.at(0)}))
            return false;
    return true;
}

// Every form is checked and applied to the in-memory copy before the single rebuild, so one bad
// form returns early and none of the others reaches the database.
bool ensureColumnForms(UpgradeContext &ctx, const QString &table, const QList<ColumnForm> &forms)
{
    const SchemaTable *described = meetSchema().table(table);
    QString error;
    std::optional<LiveTable> live = readLiveTable(ctx.db, table, &error);
    if (!live) {
        countStepFailure(ctx.da, error);
        return false;
    }
    bool differs = false;
    for (const ColumnForm &form : forms) {
        SchemaColumn wanted;
        if (form.jetType.isEmpty()) {
            const SchemaColumn *d = described ? described->column(form.column) : nullptr;
            if (!d) {
                countStepFailure(ctx.da, QStringLiteral("%1.%2 is not described").arg(table, form.column));
                return false;
            }
            wanted = *d;
        } else {
            const std::optional<ColumnType> type = parseJetType(form.jetType);
            if (!type) {
                countStepFailure(ctx.da, QStringLiteral("unknown column type %1").arg(form.jetType));
                return false;
            }
            wanted.type = *type;
            wanted.defaultSql = form.defaultSql;
        }
        // Points into the live copy, so the assignments below are what the rebuild receives.
        SchemaColumn *current = nullptr;
        for (SchemaColumn &c : live->table.columns)
            if (sameSqlName(c.name, form.column))
                current = &c;
        if (!current) {
            countStepFailure(ctx.da, QStringLiteral("%1.%2 does not exist").arg(table, form.column));
            return false;
        }
        // With an explicit type, collation is neither compared nor changed, because the form
        // carries none.
        if (current->type == wanted.type && current->defaultSql == wanted.defaultSql
            && (!form.jetType.isEmpty() || current->caseSensitive == wanted.caseSensitive))
            continue;
        differs = true;
        current->type = wanted.type;
        current->defaultSql = wanted.defaultSql;
        if (form.jetType.isEmpty())
            current->caseSensitive = wanted.caseSensitive;
    }
    if (!differs)
        return true;
    if (!rebuildTable(ctx.db, *live, &error)) {
        countStepFailure(ctx.da, error);
        return false;
    }
    return true;
}

bool ensureDescribedColumns(UpgradeContext &ctx, const QString &table, const QStringList &columns)
{
    QList<ColumnForm> forms;
    // The empty type makes ensureColumnForms take type, default and collation from the
    // description.
    for (const QString &c : columns)
        forms << ColumnForm{c, {}, {}};
    return ensureColumnForms(ctx, table, forms);
}
