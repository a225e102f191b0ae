// Reading a test database back without going through the code under test: one value, every
// row as text, a row count. A query that fails fails the current test with the driver's
// message and gives an empty answer.
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The first column of the first row (invalid when there is none).
QVariant sqlValue(const QSqlDatabase &db, const QString &sql);
// Every row of a query as "a|b|c" (Null as "<null>").
QStringList sqlRows(const QSqlDatabase &db, const QString &sql);
// The rows of a table, all or those matching where (an SQL condition).
int sqlCount(const QSqlDatabase &db, const QString &table, const QString &where = {});
