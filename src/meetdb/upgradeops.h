// The small operations the upgrade steps are made of. Each probes the live schema or the rows
// before it changes anything, so a step built from them can run again on a database it already
// changed; a change that cannot be made is counted in RunSqlNu (countStepFailure) and the step
// goes on, as a failed statement would.
#pragma once
#include "meetdb/upgradesteps.h"

#include <QVariantList>

// Adds a column of the description when the table lacks it, typed as described unless oldType
// gives the narrower type that layout had (a later step widens it), and sets valueSql in every
// row when given. True when it added the column.
bool stepAddColumn(UpgradeContext &ctx, const QString &table, const QString &column,
                   const QString &valueSql = {}, const QString &oldType = {});
// Drops a column where the table has it (with the relations that use it).
void stepDropColumn(UpgradeContext &ctx, const QString &table, const QString &column);
// The declared width of a text column; -1 when the column is missing.
int stepColumnWidth(UpgradeContext &ctx, const QString &table, const QString &column);
// Creates a table of the description with its relations when it is missing.
void stepCreateTable(UpgradeContext &ctx, const QString &table);

// Every row of a query, each as its values in select order ("?" bound in order); a failed read
// is counted and gives no rows.
QList<QVariantList> stepRows(UpgradeContext &ctx, const QString &sql, const QVariantList &binds = {});
// Runs a statement with "?" bound in order; a failure is counted.
bool stepExec(UpgradeContext &ctx, const QString &sql, const QVariantList &binds = {});
// Whether a query gives any row.
bool stepAny(UpgradeContext &ctx, const QString &sql, const QVariantList &binds = {});
// Moves a key by `by` (up or down) in every row whose key lies in [lo, hi], one row at a time,
// starting with the row that moves furthest into free keys (the highest when moving up, the
// lowest when moving down), so that no key meets one of the range that has not moved yet.
// Relations carry the new key to the rows that refer to it. False when the keys could not be
// read or a row could not move (its new key is taken by a row outside the range): the shift
// stops there with the failure counted, and the step must fail rather than go on with rows
// misnumbered.
[[nodiscard]] bool stepShiftKeys(UpgradeContext &ctx, const QString &table, const QString &column, int lo, int hi,
                                 int by);

// The form a column must have: the given type and default, or with no type given, the type,
// default and collation of the description.
struct ColumnForm {
    QString column;
    QString jetType;    // "TEXT(12)", ...; empty: as described
    QString defaultSql; // with jetType: the default ("''", "0"; empty: none)
};
// Gives the columns of one table their forms, in one rebuild when any differs. A missing column
// or a failed change is counted; false when the table is not as asked afterwards.
bool ensureColumnForms(UpgradeContext &ctx, const QString &table, const QList<ColumnForm> &forms);
// The same for columns that take the form of the description.
bool ensureDescribedColumns(UpgradeContext &ctx, const QString &table, const QStringList &columns);
