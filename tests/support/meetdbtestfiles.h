// Meet database files for the session tests: a database with the meet schema, a meet name row
// and the password record, and masters made of one with a trailer appended.
#pragma once
#include "core/aes.h"
#include "core/fileutil.h"
#include "meetdb/meetdbfiles.h"
#include "meetdb/connection.h"
#include "meetdb/schemacreate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace meetdbtest {

inline QString nextConnection()
{
    static int counter = 0;
    return QStringLiteral("meetdbtest-%1").arg(++counter);
}

// Runs fn on a connection to the SQLite file (with foreign keys on); the connection is gone
// afterwards, so the file can be copied and renamed.
template <typename Fn>
void withDatabase(const QString &path, Fn fn)
{
    const QString name = nextConnection();
    {
        QString why;
        QSqlDatabase db = openMeetConnection(path, name, &why);
        if (db.isOpen())
            fn(db);
        else
            ADD_FAILURE() << why.toStdString();
    }
    closeMeetConnection(name);
}

inline void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// A database file with the meet schema, the meet name row and the password record.
inline void createMeetFile(const QString &path, const QString &password, const QString &gameName,
                           const QString &account = DefaultDbAccount)
{
    withDatabase(path, [&](const QSqlDatabase &db) {
        QString why;
        if (!createMeetSchema(db, &why))
            ADD_FAILURE() << why.toStdString();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('规程', 'GameName', ?)"));
        q.addBindValue(gameName);
        if (!q.exec())
            ADD_FAILURE() << q.lastError().text().toStdString();
        if (!setDbPassword(db, account, password, &why))
            ADD_FAILURE() << why.toStdString();
    });
}

// A master: the database above followed by a trailer for the password, the key and the meet.
inline void makeMaster(const QString &path, const QString &password, const QString &key, const QString &gameName,
                       const QString &gameCode)
{
    createMeetFile(path, password, gameName);
    ASSERT_TRUE(AppendDbTrailer(aES(), path, password, key, gameName, gameCode));
}

// A master of a meet with a key of its own ("" for none): the meet's settings carry the key, as
// every meet entered by this program does.
inline void makeKeyedMaster(const QString &path, const QString &gameName, const QString &key,
                            const QString &password = QStringLiteral("pw"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    createMeetFile(path, password, gameName);
    if (!key.isEmpty())
        withDatabase(path, [&key](const QSqlDatabase &db) {
            exec(db, QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('存档', 'MeetKey', '%1')").arg(key));
        });
    ASSERT_TRUE(AppendDbTrailer(aES(), path, password, QStringLiteral("k"), gameName, QString()));
}

// A master whose settings "table" is a view that never ends: whatever reads it to its end
// would never stop (a file made to hold the program).
inline void makeEndlessSettingsMaster(const QString &path, const QString &password, const QString &key,
                                      const QString &gameName, const QString &gameCode)
{
    createMeetFile(path, password, gameName);
    withDatabase(path, [](const QSqlDatabase &db) {
        exec(db, QStringLiteral("DROP TABLE tb_sys"));
        exec(db, QStringLiteral("CREATE VIEW tb_sys AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                                "SELECT 'a' AS Type, 'b' AS Name, n AS vval FROM c"));
    });
    ASSERT_TRUE(AppendDbTrailer(aES(), path, password, key, gameName, gameCode));
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows of a query on a master (or any file that starts with a database), read from a copy
// of its database part so that the file itself is never opened for writing.
inline QStringList masterRows(const QString &path, const QString &sql)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("read.db"));
    QString why;
    if (!copyDatabasePart(path, copy, &why)) {
        ADD_FAILURE() << why.toStdString();
        return {};
    }
    QStringList rows;
    withDatabase(copy, [&](const QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next())
            rows << q.value(0).toString();
    });
    return rows;
}

inline DbLogin loginOn(const QString &path, const QString &password, const QString &account = DefaultDbAccount)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("login.db"));
    if (!copyDatabasePart(path, copy))
        return DbLogin::Failed;
    DbLogin result = DbLogin::Failed;
    withDatabase(copy, [&](const QSqlDatabase &db) { result = checkDbPassword(db, account, password); });
    return result;
}

} // namespace meetdbtest
