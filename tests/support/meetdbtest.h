// Test helpers of the meet database: a fixture with a new meet database in a temporary folder,
// a small meet to fill it with, and readable listings of schema and rows to compare.
#pragma once
#include "meetdb/schemaprobe.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A meet database file in a temporary folder, created from the schema, with foreign keys on.
class MeetDbTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QSqlDatabase db() const { return m_db; }
    // Runs statements; a failing one fails the test with the driver's message.
    void exec(const QStringList &statements);
    // Runs a statement and tells whether it succeeded.
    bool tryExec(const QString &sql);
    // The first column of the first row (invalid when there is none).
    QVariant value(const QString &sql);
    // Every row of a query as "a|b|c" (Null as "<null>").
    QStringList rows(const QString &sql);
    int count(const QString &table, const QString &where = {});

    // Groups 1 and 2 with teams, athletes, entries, events, rounds, heats, results, a relay leg
    // order, grade and record rows and team officials; see meetdbtest.cpp.
    void fillSmallMeet();

private:
    QTemporaryDir m_dir;
    QString m_connection;
    QSqlDatabase m_db;
};

// One table as text: columns with type, collation, default; key; relations; indexes.
QString tableListing(const QSqlDatabase &db, const QString &table);
// The whole schema as text: every table (in the order made), then every view with its columns.
QString schemaListing(const QSqlDatabase &db);
// Every row of a table as text lines, sorted.
QStringList tableRows(const QSqlDatabase &db, const QString &table);
