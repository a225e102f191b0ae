/*
 * Runs SQL text on a test's database through one shared helper, which turns a failed query into a
 * failure of the current test. The count goes through the single-value read, so a failed count
 * comes out as 0.
 */
#include "support/sqlrows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

bool run(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return true;
    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return false;
}

} // namespace

QVariant sqlValue(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!run(q, sql))
        return {};
    return q.next() ? q.value(0) : QVariant();
}

QStringList sqlRows(const QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    if (!run(q, sql))
        return out;
    while (q.next()) {
        // A NULL gets a marker of its own, since toString() would make it look like an empty text.
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

int sqlCount(const QSqlDatabase &db, const QString &table, const QString &where)
{
    QString sql = QStringLiteral("SELECT count(*) FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return sqlValue(db, sql).toInt();
}
