// Reading rows through the statements a batch keeps prepared.
//
// While a batch (SqlBatch) is open, RunSql/ExecSql prepare each statement text once and run it
// again from there, so that a batch writing a row at a time parses its statements once, not
// once a row; the statements are let go when the outermost batch ends. queryRows reads through
// the same statements: for a read repeated many times in one piece of work.
#pragma once
#include "core/dataaccess.h"

#include <QList>
#include <QVariant>
#include <optional>

// Every row's fields, read forward once without a recordset (Null as an invalid QVariant, as a
// recordset gives it). nullopt (and *error) when the statement fails.
std::optional<QList<QVariantList>> queryRows(DataAccess &da, const QString &sql, const SqlBinds &binds = {},
                                             QSqlError *error = nullptr);
