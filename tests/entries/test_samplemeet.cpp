// The sample meet the program folder starts with, shown in the entry form: every unit of every
// main group, as an operator pages through them. Each athlete of a unit is on a row of its
// main group's grid, each team on a team row, each entry ticked in its column, and showing
// them deletes nothing and asks nothing.
#include "meetdb/connection.h"
#include "support/entryformwalk.h"
#include "support/msgboxhook.h"
#include "support/samplemeetdb.h"
#include "support/sqlrows.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SampleMeetEntries, EveryUnitShowsAllItsAthletesTeamsAndEntries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sample.db"));
    QString error;
    ASSERT_TRUE(buildSampleMeetDatabase(path, &error)) << error.toStdString();

    const QString connection = QStringLiteral("entries-sample-meet");
    {
        QSqlDatabase db = openMeetConnection(path, connection, &error);
        ASSERT_TRUE(db.isOpen()) << error.toStdString();
        const QString counts = QStringLiteral("SELECT (SELECT count(*) FROM tb_Ath), (SELECT count(*) FROM tb_Sign)");
        const QStringList before = sqlRows(db, counts);
        MsgBoxHook boxes;
        const EntryFormWalk walk = walkEntryForm(db);
        EXPECT_TRUE(walk.misses.isEmpty()) << walk.misses.join(QLatin1Char('\n')).toStdString();
        // Every school of every group, and every athlete of the meet in some main group's grid.
        EXPECT_EQ(walk.units, sqlValue(db, QStringLiteral("SELECT count(*) FROM tb_Team WHERE gID > 0")).toInt());
        EXPECT_EQ(walk.athletes, sqlValue(db, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID > 0")).toInt());
        // Nothing tidied away, nothing asked.
        EXPECT_EQ(sqlRows(db, counts), before);
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    closeMeetConnection(connection);
}

} // namespace
