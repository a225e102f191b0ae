// A small meet for tests of logic that reads and writes the meet database: a database
// created from the schema in a temporary folder (foreign keys on, relations cascading as in
// a real meet), the DataAccess on it, builders for the rows most tests need, and readers
// that go around the code under test.
//
//     FixtureMeet meet;
//     meet.addGroup(1, "甲组");                  // a main group
//     meet.addGroup(2, "甲组A", 1);              // its sub-group
//     const int e = meet.addCatalogueEvent(102, "男子", "100米");
//     meet.addGroupEvent(1, e);
//     meet.addRound(1, e, 0, 2);                 // heats, two of them
//     EXPECT_EQ(meet.rows("SELECT sgID FROM tb_SG"), ...);
#pragma once
#include "core/dataaccess.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

class FixtureMeet {
public:
    // Creates the database; a failure fails the current test (isOpen() is then false).
    FixtureMeet();
    ~FixtureMeet();
    FixtureMeet(const FixtureMeet &) = delete;
    FixtureMeet &operator=(const FixtureMeet &) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase db() const { return m_db; }
    DataAccess &da() { return m_da; }
    QString folder() const { return m_dir.path(); }

    // ---- Builders; a statement that fails fails the test. ----
    // A group; GgID -1 makes it a main group (GgID = gID).
    void addGroup(int gID, const QString &gName, int GgID = -1);
    // A catalogue event (tb_evID) with its tb_JBevent row; returns its eventID (1000 + evID).
    int addCatalogueEvent(int evID, const QString &sex, const QString &event,
                          const QString &TF = QStringLiteral("径赛"));
    // A combined event's sub-event (tb_comsubevent), both catalogue events present.
    void addSubEvent(int combinedEvID, int subEvID, int pos = 1);
    // A group event (tb_Event), selected or not.
    void addGroupEvent(int gID, int eventID, bool sel = true);
    // A round (tb_ER); the group event must exist.
    void addRound(int gID, int eventID, int roundID, int gN = 1, int gcID = 0,
                  const QString &isFZ = QStringLiteral("N"));
    void addHeat(int gID, int eventID, int roundID, int sgID);
    // A unit row; returns its tID (gID × 1000 + number).
    int addTeam(int gID, int number, const QString &tName, const QString &tAName = QString());
    void addAthlete(qint64 athID, int tID, const QString &name, const QString &sex = QStringLiteral("男"));
    void addEntry(qint64 athID, int gID, int eventID);

    // ---- Readers ----
    // Runs statements; a failing one fails the test with the driver's message.
    void exec(const QStringList &statements);
    // Runs the statements of a script: each ends with ";" at the end of a line; blank lines and
    // lines starting with "--" are left out.
    void execScript(const QString &sql);
    // The first column of the first row (invalid when there is none).
    QVariant value(const QString &sql);
    // Every row of a query as "a|b|c" (Null as "<null>").
    QStringList rows(const QString &sql);
    int count(const QString &table, const QString &where = QString());

private:
    void run(const QString &sql, const QVariantList &binds);

    QTemporaryDir m_dir;
    QString m_connection;
    QSqlDatabase m_db;
    DataAccess m_da;
};
