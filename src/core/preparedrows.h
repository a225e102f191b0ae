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
#include <functional>
#include <optional>

// Every row's fields, read forward once without a recordset (Null as an invalid QVariant, as a
// recordset gives it). nullopt (and *error) when the statement fails.
std::optional<QList<QVariantList>> queryRows(DataAccess &da, const QString &sql, const SqlBinds &binds = {},
                                             QSqlError *error = nullptr);

// One row while it is read (forEachQueryRow); it stands only for the call it is handed to.
class QueryRow {
public:
    virtual ~QueryRow() = default;
    virtual int count() const = 0;
    // The field as queryRows gives it.
    virtual QVariant value(int i) const = 0;
    // value(i).toString() and value(i).toLongLong(), read without a QVariant where the field allows.
    virtual QString text(int i) const;
    virtual qint64 number(int i) const;
    // Whether the field holds text (not a number, Null or bytes).
    virtual bool storedAsText(int i) const;
    QVariantList values() const;
};

// Every row handed to row as it is read, none kept: for a long read turned into something else
// at once. False (and *error) when the statement fails; row may have seen some rows by then.
bool forEachQueryRow(DataAccess &da, const QString &sql, const SqlBinds &binds, const std::function<void(const QueryRow &)> &row,
                     QSqlError *error = nullptr);

// One row as forEachRow hands it over: a QueryRow whose text is read as jetCStr reads it.
// Good only during the call it is handed to.
class SqlRowView
{
public:
    explicit SqlRowView(const QueryRow &row) : m_row(row) {}
    // The field as queryRows gives it (Null as an invalid QVariant).
    QVariant value(int i) const { return m_row.value(i); }
    qint64 toLongLong(int i) const { return m_row.number(i); }
    int toInt(int i) const { return int(toLongLong(i)); }
    // The field as jetCStr gives it: Null as a null text, a real as the program writes numbers.
    QString text(int i) const;

private:
    const QueryRow &m_row;
};

// Every row of the statement handed to each in turn, read forward once as queryRows reads them
// but without keeping them (forEachQueryRow, with jetCStr's text): for the large reads whose rows
// go straight into the caller's own values. False (and *error) when the statement fails; each
// may have seen rows by then.
bool forEachRow(DataAccess &da, const QString &sql, const SqlBinds &binds,
                const std::function<void(const SqlRowView &)> &each, QSqlError *error = nullptr);
