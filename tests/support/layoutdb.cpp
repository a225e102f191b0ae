/*
 * Builds a database with the layout of a given version stamp, runs the upgrade on it and describes
 * a layout as text. The object holds the connection and its folder, and da works on the same
 * database as the direct queries. sortedLayoutLines writes tables, keys, relations, indexes and
 * views as sorted lines, so two databases can be compared as string lists whatever order their
 * parts were made in.
 */
#include "support/layoutdb.h"

#include "support/olderlayout.h"
#include "support/sqlrows.h"

#include "meetdb/connection.h"
#include "meetdb/schemaprobe.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

LayoutDb::LayoutDb(qint64 stamp)
    : m_name(QStringLiteral("layoutdb-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QString error;
    m_db = openMeetConnection(m_dir.filePath(QStringLiteral("meet.db")), m_name, &error);
    if (!m_db.isOpen() || !createLayoutAt(m_db, stamp, &error))
        ADD_FAILURE() << error.toStdString();
    da.setDatabase(m_db);
}

LayoutDb::~LayoutDb()
{
    // Both handles are let go before the close, since Qt wants none in use when a named connection
    // is removed.
    da.setDatabase(QSqlDatabase());
    m_db = QSqlDatabase();
    closeMeetConnection(m_name);
}

void LayoutDb::exec(const QStringList &statements)
{
    for (const QString &sql : statements) {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
}

QStringList LayoutDb::rows(const QString &sql) const
{
    return sqlRows(m_db, sql);
}

void LayoutDb::setStamp(const QString &stamp)
{
    // The old stamp goes first so that one such row at most remains; an empty stamp leaves the
    // database without any.
    exec({"DELETE FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"});
    if (stamp.isEmpty())
        return;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('LUDB', 'Ver', ?)"));
    q.addBindValue(stamp);
    if (!q.exec())
        ADD_FAILURE() << q.lastError().text().toStdString();
}

UpgradeOutcome LayoutDb::upgrade(const QList<UpgradeStep> &steps, const SubEventRoutines &subEvents)
{
    UpgradeOptions options;
    options.SoftVer = QStringLiteral("2025.3.25");
    options.AppPath = folder();
    options.steps = steps;
    options.subEvents = subEvents;
    return LiveUpDateDB(da, options);
}

QStringList sortedLayoutLines(const QSqlDatabase &db)
{
    QStringList out;
    const QStringList tables = sqlRows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                                          " AND name NOT LIKE 'sqlite_%'"));
    for (const QString &table : tables) {
        const std::optional<LiveTable> live = readLiveTable(db, table);
        // A line of its own makes an unreadable table show in a comparison instead of dropping
        // out.
        if (!live) {
            out << table + QStringLiteral(" unreadable");
            continue;
        }
        for (const SchemaColumn &c : live->table.columns)
            out << QStringLiteral("%1.%2 %3%4")
                       .arg(table, c.name, jetTypeText(c.type),
                            c.defaultSql.isEmpty() ? QString() : QStringLiteral(" default ") + c.defaultSql);
        out << QStringLiteral("%1 key (%2)").arg(table, live->table.primaryKey.join(QLatin1Char(',')));
        for (const SchemaRelation &r : live->relations)
            out << QStringLiteral("%1 -> %2 (%3)").arg(table, r.parentTable, r.childColumns.join(QLatin1Char(',')));
    }
    // SQLite keeps no SQL text for the indexes it makes itself for key and unique constraints, so
    // this condition leaves them out.
    const QStringList others = sqlRows(db, QStringLiteral("SELECT type || ' ' || name FROM sqlite_master"
                                                          " WHERE type IN ('index', 'view') AND sql IS NOT NULL"));
    for (const QString &other : others) {
        // Takes all after the first space, so a name with spaces stays whole.
        const QString name = other.section(QLatin1Char(' '), 1);
        const QString pragma = other.startsWith(QLatin1String("index")) ? QStringLiteral("index_info")
                                                                        : QStringLiteral("table_info");
        // index_info gives seqno, cid, name, while table_info starts with cid, name, so the name
        // stands at 2 or at 1.
        const int nameColumn = pragma == QLatin1String("index_info") ? 2 : 1;
        QStringList columns;
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("PRAGMA %1(%2)").arg(pragma, sqlName(name))))
            while (q.next())
                columns << q.value(nameColumn).toString();
        // A view's column order is set aside, while an index keeps its own, because (a,b) and
        // (b,a) are different indexes.
        if (pragma == QLatin1String("table_info"))
            columns.sort(Qt::CaseInsensitive);
        out << QStringLiteral("%1 (%2)").arg(other, columns.join(QLatin1Char(',')));
    }
    out.sort(Qt::CaseInsensitive);
    return out;
}
