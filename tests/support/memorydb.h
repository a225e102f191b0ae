// An SQLite meet database in memory for data-access tests: its own connection, closed and
// removed when the test ends, with small helpers to set tables up and read them back
// without going through the code under test.
#pragma once
#include "support/sqlrows.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

class MemoryDb {
public:
    MemoryDb() : m_name(QStringLiteral("memorydb-%1").arg(++counter()))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            ADD_FAILURE() << db.lastError().text().toStdString();
    }
    ~MemoryDb()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    MemoryDb(const MemoryDb &) = delete;
    MemoryDb &operator=(const MemoryDb &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Runs setup statements; a failure fails the test.
    void exec(std::initializer_list<const char *> statements) const
    {
        for (const char *s : statements) {
            QSqlQuery q(db());
            if (!q.exec(QString::fromUtf8(s)))
                ADD_FAILURE() << s << ": " << q.lastError().text().toStdString();
        }
    }

    // The rows of a query, each as its values joined by "|" (Null as "<null>").
    QStringList rows(const QString &sql) const { return sqlRows(db(), sql); }

private:
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    QString m_name;
};
