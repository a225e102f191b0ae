/*
 * Creates a meet database in a temporary folder and fills it through small builders. The builders,
 * exec and execScript all end in run, which turns a failed statement into a failure of the current
 * test and lets the test go on. Rows that refer to others need those in place first, since foreign
 * keys are on. The readers query the database directly, without the DataAccess that the code under
 * test uses.
 */
#include "support/fixturemeet.h"

#include "meetdb/connection.h"
#include "meetdb/schemacreate.h"
#include "support/sqlrows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

FixtureMeet::FixtureMeet()
{
    if (!m_dir.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return;
    }
    // Qt keeps connections in a list by name, so a fresh name lets several meets live in one
    // process.
    m_connection = QStringLiteral("fixturemeet-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    m_db = openMeetConnection(m_dir.filePath(QStringLiteral("meet.db")), m_connection, &error);
    if (!m_db.isOpen()) {
        ADD_FAILURE() << error.toStdString();
        return;
    }
    // Tests need no protection against power loss; waiting for the disk costs time.
    exec({QStringLiteral("PRAGMA synchronous=OFF")});
    if (!createMeetSchema(m_db, &error))
        ADD_FAILURE() << error.toStdString();
    m_da.setDatabase(m_db);
}

FixtureMeet::~FixtureMeet()
{
    // Qt wants no handle in use when a named connection is removed, so the DataAccess and this
    // object let go of theirs before the close. The folder goes last, as a member destroyed after
    // this body.
    m_da.setDatabase(QSqlDatabase());
    m_db = QSqlDatabase();
    if (!m_connection.isEmpty())
        closeMeetConnection(m_connection);
}

void FixtureMeet::run(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(m_db);
    bool ok = q.prepare(sql);
    if (ok) {
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        ok = q.exec();
    }
    if (!ok)
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

void FixtureMeet::addGroup(int gID, const QString &gName, int GgID)
{
    run(QStringLiteral("INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (?, ?, ?, 1)"),
        {gID, gName, GgID < 0 ? gID : GgID});
}

int FixtureMeet::addCatalogueEvent(int evID, const QString &sex, const QString &event, const QString &TF)
{
    run(QStringLiteral("INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (?, ?, ?, ?, ?, 1)"),
        {evID, sex, event, TF, TF == QStringLiteral("全能") ? QStringLiteral("####") : QStringLiteral("##.##")});
    // evID 102 gets eventID 1102. The builders for group events, rounds, heats and entries take
    // this eventID, while addSubEvent takes evIDs.
    run(QStringLiteral("INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (?, 1, ?, 1)"), {1000 + evID, evID});
    return 1000 + evID;
}

void FixtureMeet::addSubEvent(int combinedEvID, int subEvID, int pos)
{
    run(QStringLiteral("INSERT INTO tb_comsubevent (evID, subevID, pos, SSevID) VALUES (?, ?, ?, ?)"),
        {combinedEvID, subEvID, pos, subEvID});
}

void FixtureMeet::addGroupEvent(int gID, int eventID, bool sel)
{
    run(QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (?, ?, ?, 1)"),
        {gID, eventID, sel ? 1 : 0});
}

void FixtureMeet::addRound(int gID, int eventID, int roundID, int gN, int gcID, const QString &isFZ)
{
    run(QStringLiteral("INSERT INTO tb_ER (gID, eventID, roundID, gN, gcID, isFZ) VALUES (?, ?, ?, ?, ?, ?)"),
        {gID, eventID, roundID, gN, gcID, isFZ});
}

void FixtureMeet::addHeat(int gID, int eventID, int roundID, int sgID)
{
    run(QStringLiteral("INSERT INTO tb_SG (gID, eventID, roundID, sgID) VALUES (?, ?, ?, ?)"),
        {gID, eventID, roundID, sgID});
}

int FixtureMeet::addTeam(int gID, int number, const QString &tName, const QString &tAName)
{
    // Group 2, number 3 gives 2003. Numbers must stay below 1000, or they reach the next group's
    // ids: group 1, number 1003 gives 2003 as well.
    const int tID = gID * 1000 + number;
    // A tAName left out is a null QString, bound as NULL, which IFNULL stores as an empty text.
    run(QStringLiteral("INSERT INTO tb_Team (tID, gID, tName, tAName) VALUES (?, ?, ?, IFNULL(?, ''))"),
        {tID, gID, tName, tAName});
    return tID;
}

void FixtureMeet::addAthlete(qint64 athID, int tID, const QString &name, const QString &sex)
{
    run(QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (?, ?, ?, ?)"), {athID, tID, name, sex});
}

void FixtureMeet::addEntry(qint64 athID, int gID, int eventID)
{
    run(QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID) VALUES (?, ?, ?)"), {athID, gID, eventID});
}

void FixtureMeet::exec(const QStringList &statements)
{
    for (const QString &sql : statements)
        run(sql, {});
}

void FixtureMeet::execScript(const QString &sql)
{
    QStringList statements;
    QString current;
    for (const QString &line : sql.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")) || trimmed.isEmpty())
            continue;
        current += line + QLatin1Char('\n');
        // Only a ';' that ends a line closes a statement; one inside a line stays in the text.
        // Lines gathered after the last such ';' are not run.
        if (trimmed.endsWith(QLatin1Char(';'))) {
            statements << current.trimmed().chopped(1);
            current.clear();
        }
    }
    exec(statements);
}

QVariant FixtureMeet::value(const QString &sql)
{
    return sqlValue(m_db, sql);
}

QStringList FixtureMeet::rows(const QString &sql)
{
    return sqlRows(m_db, sql);
}

int FixtureMeet::count(const QString &table, const QString &where)
{
    return sqlCount(m_db, table, where);
}
