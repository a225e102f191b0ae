#include "support/layoutdb.h"

#include "meetdb/connection.h"
#include "support/olderlayout.h"
#include "support/sqlrows.h"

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
    exec({"DELETE FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"});
    if (stamp.isEmpty())
        return;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('LUDB', 'Ver', ?)"));
    q.addBindValue(stamp);
    if (!q.exec())
        ADD_FAILURE() << q.lastError().text().toStdString();
}

UpgradeOutcome LayoutDb::upgrade(const QList<UpgradeStep> &steps)
{
    UpgradeOptions options;
    options.SoftVer = QStringLiteral("2025.3.25");
    options.AppPath = folder();
    options.steps = steps;
    return LiveUpDateDB(da, options);
}
