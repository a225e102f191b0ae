// The baseline step on a meet of the oldest layout: the schema it brings, the catalogue shift,
// the merge of age categories, old team ids and the clean-up of entries and placeholders.
#include "support/layoutdb.h"
#include "support/meetdbtest.h"
#include "support/msgboxhook.h"
#include "support/olderlayout.h"
#include "support/sqlrows.h"

#include "core/dataaccess.h"
#include "meetdb/connection.h"
#include "meetdb/schemacreate.h"
#include "meetdb/upgrade.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The baseline's parts as the program's table holds them.
const QList<UpgradeStep> &baselineTestSteps()
{
    static const QList<UpgradeStep> steps = [] {
        QList<UpgradeStep> out;
        for (const UpgradeStep &step : upgradeSteps())
            if (step.stamp == 90323)
                out << step;
        return out;
    }();
    return steps;
}

// Column listings of every table, one line per column, sorted, so column order does not count.
QStringList sortedColumns(const QSqlDatabase &db)
{
    QStringList out;
    for (const QString &table : sqlRows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                                          " AND name NOT LIKE 'sqlite_%'"))) {
        const std::optional<LiveTable> live = readLiveTable(db, table);
        if (!live) {
            out << table + QStringLiteral(" unreadable");
            continue;
        }
        for (const SchemaColumn &c : live->table.columns)
            out << QStringLiteral("%1.%2 %3").arg(table, c.name, jetTypeText(c.type));
        out << QStringLiteral("%1 key %2").arg(table, live->table.primaryKey.join(','));
        for (const SchemaRelation &r : live->relations)
            out << QStringLiteral("%1 -> %2 (%3)").arg(table, r.parentTable, r.childColumns.join(','));
    }
    out.sort(Qt::CaseInsensitive);
    return out;
}

} // namespace

TEST(OldestLayoutTest, OldestLayoutHasTheOldTablesAndColumns)
{
    LayoutDb old(kOldestLayoutStamp);
    EXPECT_FALSE(tableExists(old.db(), "tb_GR"));
    EXPECT_FALSE(tableExists(old.db(), "tb_ComGroup"));
    EXPECT_TRUE(liveColumn(old.db(), "tb_Team", "Mleader").has_value());
    EXPECT_FALSE(liveColumn(old.db(), "tb_DJscore", "gID").has_value());
    EXPECT_FALSE(liveColumn(old.db(), "tb_Team", "sHM").has_value());
    EXPECT_EQ(liveColumn(old.db(), "tb_recordlist", "JLRefresh")->type.width, 50);
    const std::optional<LiveTable> dj = readLiveTable(old.db(), "tb_DJscore");
    ASSERT_TRUE(dj);
    EXPECT_EQ(dj->table.primaryKey, QStringList{"djID"});
    EXPECT_TRUE(dj->relations.isEmpty());
    EXPECT_EQ(sqlRows(old.db(), "PRAGMA foreign_key_check"), QStringList{});
}

TEST(OldestLayoutTest, TheBaselineStepBringsTheOldestLayoutToItsOwn)
{
    LayoutDb old(kOldestLayoutStamp);
    const UpgradeOutcome outcome = old.upgrade(baselineTestSteps());
    EXPECT_FALSE(outcome.failed) << outcome.error.toStdString();
    EXPECT_EQ(old.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"), QStringList{"090323"});
    EXPECT_EQ(old.rows("PRAGMA foreign_key_check"), QStringList{});
    // Group 0, which the grade bonuses need before the group rows are made, carries the default
    // rule and points all the same.
    EXPECT_EQ(old.rows("SELECT gID, gName, GgID, FDC, pScore, LRS FROM tb_Group WHERE gID IN (0, 1) ORDER BY gID"),
              (QStringList{"0|无效组|0|8、0、1|9、7、6、5、4、3、2、1|0", "1|甲组|1|8、0、1|9、7、6、5、4、3、2、1|0"}));

    LayoutDb target(90323);
    target.upgrade({});
    // tb_BC.bd is dropped by a later step only where a meet has it; the table this step makes
    // new never had it, so the layouts may differ there alone.
    QStringList expected = sortedColumns(target.db());
    expected.removeIf([](const QString &line) {
        return line.startsWith(QStringLiteral("tb_BC.bd "), Qt::CaseInsensitive);
    });
    EXPECT_EQ(sortedColumns(old.db()).join('\n').toLower().toStdString(),
              expected.join('\n').toLower().toStdString());

    // Running the step's body again changes nothing.
    const QStringList schemaBefore = sortedColumns(old.db());
    const QStringList teamsBefore = tableRows(old.db(), "tb_Team");
    const QStringList sysBefore = tableRows(old.db(), "tb_sys");
    UpgradeContext ctx{old.da, old.db(), 90323, {}};
    EXPECT_EQ(UpDB090323Schema(ctx).kind, StepResult::Done);
    EXPECT_EQ(UpDB090323Data(ctx).kind, StepResult::Done);
    EXPECT_EQ(old.da.RunSqlNu, 0);
    // Except that the bib range and birth columns it found narrow now take the next step's
    // width, as the step itself asks.
    const auto widenedLater = [](QStringList lines) {
        lines.removeIf([](const QString &l) {
            return l.startsWith(QStringLiteral("tb_Team.sHM ")) || l.startsWith(QStringLiteral("tb_Team.eHM "))
                || l.startsWith(QStringLiteral("tb_Ath.birth "));
        });
        return lines;
    };
    EXPECT_EQ(widenedLater(sortedColumns(old.db())), widenedLater(schemaBefore));
    EXPECT_EQ(tableRows(old.db(), "tb_Team"), teamsBefore);
    EXPECT_EQ(tableRows(old.db(), "tb_sys"), sysBefore);
}

namespace {

// A legacy meet: two age categories, the old catalogue (106 is the 1500 m), an old team id,
// duplicate placeholders with entries and results, entries on deselected events and on events
// of the wrong kind.
void fillLegacyMeet(LayoutDb &meet, const char *event106)
{
    meet.exec({
        "INSERT INTO tb_AgeG (agID, agName) VALUES (1, '甲'), (2, '乙')",
        "INSERT INTO tb_Group (gID, gName, agID) VALUES (1, '甲组', 1), (3, '丙组', 2)",
        "INSERT INTO tb_evID (evID, sex, event, TF, sel) VALUES (101, '男子', '100米', '径赛', 1),"
        " (103, '男子', '100米', '径赛', 1), (107, '男子', '5000米', '径赛', 1),"
        " (120, '男子', '4×100米', '径赛', 1), (201, '女子', '100米', '径赛', 1), (301, '男子', '跳高', '田赛', 1)",
        QStringLiteral("INSERT INTO tb_evID (evID, sex, event, TF, sel) VALUES (106, '男子', '%1', '径赛', 1)")
            .arg(QString::fromUtf8(event106)),
        "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1103, 1, 103, 1),"
        " (1106, 1, 106, 1), (1107, 1, 107, 1), (1120, 1, 120, 1), (1201, 1, 201, 1), (2101, 2, 101, 1)",
        "INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1101, 0), (1, 1103, 1), (1, 1106, 1), (1, 1107, 1),"
        " (1, 1120, 1), (1, 1201, 1), (3, 2101, 0)",
        "INSERT INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中'), (305, 3, '五中')",
        "INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (10, 1001, '张三', '男'), (11, 1001, '李四', '男'),"
        " (30, 305, '王五', '男'), (-1, 1001, '一中', '男'), (-2, 1001, '一中', '男'), (-3, 1001, '一中', '女')",
        "INSERT INTO tb_Sign (athID, gID, eventID) VALUES (10, 1, 1101), (11, 1, 1101), (11, 1, 1103),"
        " (10, 1, 1106), (30, 3, 2101), (-1, 1, 1120), (-2, 1, 1120), (-1, 1, 1101), (10, 1, 1120)",
        "INSERT INTO tb_ER (gID, eventID, roundID, roundName) VALUES (1, 1120, 1, '决赛')",
        "INSERT INTO tb_Result (gID, eventID, roundID, athID, result) VALUES (1, 1120, 1, -1, '45.00'),"
        " (1, 1120, 1, -2, '46.00')",
    });
}

UpgradeOutcome upgradeLegacyMeet(LayoutDb &meet)
{
    return meet.upgrade(baselineTestSteps());
}

} // namespace

TEST(BaselineStepTest, OldCatalogueShiftsAndEntriesAthletesAndTeamsAreCleanedUp)
{
    LayoutDb meet(kOldestLayoutStamp);
    fillLegacyMeet(meet, "1500米");
    const UpgradeOutcome outcome = upgradeLegacyMeet(meet);
    ASSERT_FALSE(outcome.failed) << outcome.error.toStdString();
    EXPECT_EQ(meet.rows("PRAGMA foreign_key_check"), QStringList{});

    // The 1000 m takes number 6; the 1500 m and 5000 m move up, with their group events.
    EXPECT_EQ(meet.rows("SELECT evID, event FROM tb_evID WHERE evID BETWEEN 101 AND 199 ORDER BY evID"),
              (QStringList{"101|100米", "103|100米", "106|1000米", "107|1500米", "108|5000米", "121|4×100米"}));
    EXPECT_EQ(meet.rows("SELECT eventID, evID FROM tb_JBevent WHERE evID IN (107, 108, 121) ORDER BY eventID"),
              (QStringList{"1107|107", "1108|108", "1121|121"}));
    EXPECT_EQ(meet.rows("SELECT athID FROM tb_Sign WHERE eventID = 1107"), QStringList{"10"});

    // One age category; team 305 of group 3 becomes 3005 and its athlete follows.
    EXPECT_EQ(meet.rows("SELECT agID FROM tb_AgeG"), QStringList{"1"});
    EXPECT_EQ(meet.rows("SELECT gID, agID FROM tb_Group WHERE gID = 3"), QStringList{"3|1"});
    EXPECT_EQ(meet.rows("SELECT tID FROM tb_Team ORDER BY tID"), (QStringList{"1001", "3005"}));
    EXPECT_EQ(meet.rows("SELECT tID FROM tb_Ath WHERE athID = 30"), QStringList{"3005"});

    // Entries of the deselected 100 m move to the selected one (or go where the athlete is
    // already there); group 3 has no selected 100 m, so its entry is deleted. Athletes in the
    // relay and placeholders in the 100 m are the wrong kind and go.
    EXPECT_EQ(meet.rows("SELECT athID, gID, eventID FROM tb_Sign WHERE eventID IN (1101, 1103) ORDER BY athID"),
              (QStringList{"10|1|1103", "11|1|1103"}));
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_Sign WHERE gID = 3"), QStringList{"0"});

    // The two men's placeholders end as the older one, with one relay entry and its own result;
    // the women's placeholder had nothing and is gone.
    EXPECT_EQ(meet.rows("SELECT athID FROM tb_Ath WHERE athID < 0"), QStringList{"-1"});
    EXPECT_EQ(meet.rows("SELECT athID, eventID FROM tb_Sign WHERE eventID = 1121"), QStringList{"-1|1121"});
    EXPECT_EQ(meet.rows("SELECT athID, result FROM tb_Result"), QStringList{"-1|45.00"});

    // Defaults of the baseline: groups 0 and 1, per-group grade rows, notices and the bib digits row.
    EXPECT_EQ(meet.rows("SELECT gID FROM tb_Group ORDER BY gID"), (QStringList{"0", "1", "3"}));
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_DJscore WHERE gID = 3 AND djID BETWEEN 11 AND 16"),
              QStringList{"6"});
    EXPECT_EQ(meet.rows("SELECT DJcode, sel, DJadds FROM tb_DJscore WHERE gID = 1 AND djID = 0"),
              QStringList{"A|0|1"});
    EXPECT_EQ(meet.rows("SELECT Name FROM tb_sys WHERE Type = 'WebSign' ORDER BY Name"),
              (QStringList{"1", "2", "3"}));
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"), QStringList{"090323"});
}

TEST(BaselineStepTest, ACatalogueThatHasThe1000mKeepsItsIds)
{
    LayoutDb meet(kOldestLayoutStamp);
    fillLegacyMeet(meet, "1000米");
    const UpgradeOutcome outcome = upgradeLegacyMeet(meet);
    ASSERT_FALSE(outcome.failed) << outcome.error.toStdString();
    EXPECT_EQ(meet.rows("SELECT evID, event FROM tb_evID WHERE evID IN (106, 107, 120) ORDER BY evID"),
              (QStringList{"106|1000米", "107|5000米", "120|4×100米"}));
    EXPECT_EQ(meet.rows("SELECT athID FROM tb_Sign WHERE eventID = 1106"), QStringList{"10"});
}

TEST(BaselineStepTest, AMeetThatHasGroupRecordsSkipsTheMergeButKeepsOneAgeCategory)
{
    LayoutDb meet(kOldestLayoutStamp);
    QString error;
    ASSERT_TRUE(createSchemaTable(meet.db(), "tb_GR", &error)) << error.toStdString();
    meet.exec({
        "INSERT INTO tb_AgeG (agID, agName) VALUES (2, '乙'), (3, '丙')",
        "INSERT INTO tb_evID (evID, sex, event, TF, sel) VALUES (101, '男子', '100米', '径赛', 1)",
        "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (3101, 3, 101, 1)",
    });
    const UpgradeOutcome outcome = upgradeLegacyMeet(meet);
    ASSERT_FALSE(outcome.failed) << outcome.error.toStdString();
    EXPECT_EQ(meet.rows("SELECT agID, agName FROM tb_AgeG"), QStringList{"1|乙"});
    EXPECT_EQ(meet.rows("SELECT eventID, agID FROM tb_JBevent"), QStringList{"3101|3"});
}
