/*
 * Opens, closes and checks named SQLite connections in Qt's connection registry. Opening registers
 * the name, opens the file and switches foreign keys on, and hands the connection out only when
 * all of that worked; otherwise the name is taken out of the registry again. Opening and closing
 * share nothing but that name.
 */
#include "meetdb/connection.h"
#include "core/failwith.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Switches foreign keys on and checks that SQLite took it (it ignores the pragma inside a
// transaction and in builds without foreign keys).
bool enableForeignKeys(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys=ON")))
        return failWith(error, q.lastError().text());
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys")) || !q.next() || q.value(0).toInt() != 1)
        return failWith(error, QStringLiteral("foreign keys could not be switched on"));
    return true;
}

} // namespace

QSqlDatabase openMeetConnection(const QString &path, const QString &connectionName, QString *error)
{
    if (QSqlDatabase::contains(connectionName)) {
        failWith(error, QStringLiteral("connection name already in use: %1").arg(connectionName));
        return {};
    }
    // Declared outside the block so that the reason outlives db, which must be destroyed before
    // removeDatabase() or Qt warns that the connection is still in use.
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        if (!db.open())
            why = db.lastError().text();
        else if (enableForeignKeys(db, &why))
            return db;
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    failWith(error, QStringLiteral("cannot open %1: %2").arg(path, why));
    return {};
}

void closeMeetConnection(const QString &connectionName)
{
    {
        // The false keeps database() from opening a closed connection just to close it.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

std::optional<bool> foreignKeysOn(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys")) || !q.next()) {
        failWith(error, q.lastError().text());
        return std::nullopt;
    }
    return q.value(0).toInt() == 1;
}
