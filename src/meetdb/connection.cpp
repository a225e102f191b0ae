#include "meetdb/connection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Switches foreign keys on and checks that SQLite took it (it ignores the pragma inside a
// transaction and in builds without foreign keys).
bool enableForeignKeys(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys=ON")))
        return fail(error, q.lastError().text());
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys")) || !q.next() || q.value(0).toInt() != 1)
        return fail(error, QStringLiteral("foreign keys could not be switched on"));
    return true;
}

} // namespace

QSqlDatabase openMeetConnection(const QString &path, const QString &connectionName, QString *error)
{
    if (QSqlDatabase::contains(connectionName)) {
        fail(error, QStringLiteral("connection name already in use: %1").arg(connectionName));
        return {};
    }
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
    fail(error, QStringLiteral("cannot open %1: %2").arg(path, why));
    return {};
}

void closeMeetConnection(const QString &connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

