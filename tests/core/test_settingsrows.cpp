/*
 * Checks how SettingsRows finds, creates and rewrites rows of tb_sys, which are addressed by Type,
 * by Name or by both. Lookups report an outcome of Found, Missing, Created or Failed, and the
 * shorter read calls put a default in place of a missing row. The fixture shares one DataAccess
 * between the settings and the batch, so writes can be counted in RunSqlNu and rolled back
 * together.
 */
#include "core/dataaccess.h"
#include "core/settingsrows.h"
#include "support/memorydb.h"

#include <gtest/gtest.h>

namespace {

class SettingsRowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The last row keeps its data in Name and has a Null vval, the shape that lookups by Type
        // alone have to cope with.
        mem.exec({"CREATE TABLE tb_sys (Type TEXT, Name TEXT, vval TEXT)",
                  "INSERT INTO tb_sys VALUES ('LUDB', 'Ver', '20250325')",
                  "INSERT INTO tb_sys VALUES ('meet', 'GameName', '第一届运动会')",
                  "INSERT INTO tb_sys VALUES ('号码', '1|0|2', NULL)"});
        da.setDatabase(mem.db());
    }

    MemoryDb mem;
    DataAccess da;
    // Members are built in the order declared, so da must stand before rows. The database reaches
    // da later, in SetUp, so rows has to look for it through da when it is called.
    SettingsRows rows{da};
};

} // namespace

TEST_F(SettingsRowsTest, FindsRowsByTypeNameOrBoth)
{
    // A Null vval comes back as an empty text, as the third case shows.
    struct Case { SysRowKey key; const char *vval; const char *name; } cases[] = {
        {SysRowKey::of("LUDB", "Ver"), "20250325", "Ver"},
        {SysRowKey::byNameOnly("GameName"), "第一届运动会", "GameName"},
        {SysRowKey::byTypeOnly("号码"), "", "1|0|2"},
    };
    for (const Case &c : cases) {
        const auto l = rows.find(c.key);
        EXPECT_EQ(l.outcome, SettingsRows::Outcome::Found);
        EXPECT_EQ(l.row.vval, QString::fromUtf8(c.vval));
        EXPECT_EQ(l.row.Name, QString::fromUtf8(c.name));
    }
    EXPECT_EQ(rows.find(SysRowKey::of("LUDB", "Nope")).outcome, SettingsRows::Outcome::Missing);
    EXPECT_EQ(rows.read(SysRowKey::of("LUDB", "Nope"), "d"), "d");
    // The stored text 20250325 is read as a number; the 0 is the default.
    EXPECT_EQ(rows.readNumber(SysRowKey::of("LUDB", "Ver"), 0), 20250325.0);
    EXPECT_EQ(mem.rows("SELECT count(*) FROM tb_sys"), QStringList{"3"}); // reads create nothing
}

TEST_F(SettingsRowsTest, OwnedRowsAreCreatedWithTheirDefaultOnce)
{
    const auto first = rows.getOrCreate(SysRowKey::of("Finish", "Backup"), "0");
    EXPECT_EQ(first.outcome, SettingsRows::Outcome::Created);
    EXPECT_EQ(first.row.vval, "0");
    // The other default, "1", must have no effect: the row exists by now and keeps its "0".
    const auto again = rows.getOrCreate(SysRowKey::of("Finish", "Backup"), "1");
    EXPECT_EQ(again.outcome, SettingsRows::Outcome::Found);
    EXPECT_EQ(again.row.vval, "0");
    EXPECT_EQ(rows.readOrCreate(SysRowKey::of("PCStop", "Min"), "9"), "9");
    EXPECT_EQ(mem.rows("SELECT Type, Name, vval FROM tb_sys WHERE Type IN ('Finish','PCStop')"),
              (QStringList{"Finish|Backup|0", "PCStop|Min|9"}));
}

TEST_F(SettingsRowsTest, WritesRewriteOrCreateTheRow)
{
    // Quotes, a semicolon and an SQL comment mark must arrive as plain text.
    const QString typed = QStringLiteral("O'Neil \"x\" ; -- 甲|乙");
    EXPECT_TRUE(rows.write(SysRowKey::of("LUDB", "Ver"), "20260101"));
    EXPECT_TRUE(rows.write(SysRowKey::of("WebBM", "gCode"), typed));
    EXPECT_EQ(rows.read(SysRowKey::of("WebBM", "gCode")), typed);
    // A row found by Name alone keeps its Type.
    EXPECT_TRUE(rows.write(SysRowKey::byNameOnly("GameName"), "第二届"));
    // A row found by Type alone whose Name carries the value.
    EXPECT_TRUE(rows.writeRow(SysRowKey::byTypeOnly("号码"), {"号码", "2|0|1", ""}));
    // Sorting by rowid shows that the three old rows were changed in place, with the new one last.
    // The 号码 row, found by Type, had its Name replaced, and its Null vval became an empty text.
    EXPECT_EQ(mem.rows("SELECT Type, Name, vval FROM tb_sys ORDER BY rowid"),
              (QStringList{"LUDB|Ver|20260101", "meet|GameName|第二届", "号码|2|0|1|",
                           QStringLiteral("WebBM|gCode|") + typed}));
    EXPECT_EQ(da.RunSqlNu, 0);
}

TEST_F(SettingsRowsTest, MissingTableGivesDefaultsAndCountsWrites)
{
    mem.exec({"DROP TABLE tb_sys"});
    // A failed read is told apart from a missing row. If it counted as missing, getOrCreate would
    // go on to try an insert.
    EXPECT_EQ(rows.find(SysRowKey::of("LUDB", "Ver")).outcome, SettingsRows::Outcome::Failed);
    EXPECT_EQ(rows.read(SysRowKey::of("LUDB", "Ver"), "x"), "x");
    const auto l = rows.getOrCreate(SysRowKey::of("Finish", "Backup"), "0");
    EXPECT_EQ(l.outcome, SettingsRows::Outcome::Failed);
    // The default is handed back even on failure, so a caller that looks just at the value still
    // has one.
    EXPECT_EQ(l.row.vval, "0");
    EXPECT_EQ(da.RunSqlNu, 0);               // nothing was attempted past the failed read
    EXPECT_FALSE(rows.write(SysRowKey::of("Finish", "Backup"), "1"));
    EXPECT_EQ(da.RunSqlNu, 1);
}

TEST_F(SettingsRowsTest, WritesInAFailedBatchAreRolledBack)
{
    {
        // The inner block ends the batch before the value is read again.
        SqlBatch batch(da);
        rows.write(SysRowKey::of("LUDB", "Ver"), "1");
        // The missing table makes this statement fail, which has to undo the successful write
        // before it and make finish() return false.
        da.ExecSql("UPDATE tb_Missing SET x=1");
        EXPECT_FALSE(batch.finish());
    }
    EXPECT_EQ(rows.read(SysRowKey::of("LUDB", "Ver")), "20250325");
}
