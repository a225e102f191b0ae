// A meet database file of an older layout (olderlayout.h) in a temporary folder, with relations
// on, for tests of the upgrade steps.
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
    // The temporary folder, which also serves as program folder.
    QString folder() const { return m_dir.path(); }
    // Runs statements; a failing one fails the test.
    void exec(const QStringList &statements);
    // Every row of a query as "a|b|c".
    QStringList rows(const QString &sql) const;
    // Writes the stored stamp (none for an empty text).
    void setStamp(const QString &stamp);
    // Enters the meet: the upgrade with these steps, the folder as program folder.
    UpgradeOutcome upgrade(const QList<UpgradeStep> &steps);

    DataAccess da;

private:
    QTemporaryDir m_dir;
    QString m_name;
    QSqlDatabase m_db;
};
