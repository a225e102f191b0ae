// A meet database file of an older layout (olderlayout.h) in a temporary folder, with relations
// on, for tests of the upgrade steps: statements to fill it, rows to read back, and the upgrade
// driver run on it with a chosen table of steps.
#pragma once
#include "core/dataaccess.h"
#include "meetdb/upgrade.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

class LayoutDb {
public:
    explicit LayoutDb(qint64 stamp);
    ~LayoutDb();
    LayoutDb(const LayoutDb &) = delete;
    LayoutDb &operator=(const LayoutDb &) = delete;

    QSqlDatabase db() const { return m_db; }
    // The temporary folder, which also serves as the program folder of upgrade().
    QString folder() const { return m_dir.path(); }
    // Writes the stored stamp (none for an empty text).
    void setStamp(const QString &stamp);
    // Runs statements; a failing one fails the test with the driver's message.
    void exec(const QStringList &statements);
    // Every row of a query as "a|b|c" (Null as "<null>").
    QStringList rows(const QString &sql) const;
    // One open of the meet: the driver with these steps (and these catalogue routines).
    UpgradeOutcome upgrade(const QList<UpgradeStep> &steps, const SubEventRoutines &subEvents = {});

    DataAccess da;

private:
    QTemporaryDir m_dir;
    QString m_name;
    QSqlDatabase m_db;
};

// The schema as sorted lines, so that column order does not count: "table.column TYPE" with
// " default X" where there is one, "table key (a,b)", "table -> parent (columns)", and every
// index and view with its sorted columns.
QStringList sortedLayoutLines(const QSqlDatabase &db);
