/*
 * Runs SQL through a DataAccess on a small SQLite database and looks at the outcome from the side,
 * through the MemoryDb that owns the connection. Statements get their variable parts in two ways:
 * placeholders are replaced in the text, while binds travel apart from it. Failed statements add
 * to the counter RunSqlNu, which a SqlBatch starts at zero, judges in finish and sets back for the
 * batch around it; a batch that ends without finish is rolled back. The later tests run the same
 * work inside and outside a batch, or through plain Qt, and demand equal rows and errors.
 */
#include "core/dataaccess.h"
#include "core/jetfunctions.h"
#include "core/preparedrows.h"
#include "support/memorydb.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSqlRecord>

#include <functional>
#include <limits>
#include <optional>

namespace {

// The database is declared before the DataAccess that uses it. Members are destroyed in reverse
// order, so the connection's owner outlives its user.
class DataAccessTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Two teams with a different letter in each text column, so that a check can tell which
        // row and which column was changed or restored.
        mem.exec({"CREATE TABLE tb_Team (tID INTEGER, tName TEXT, TZ TEXT, leader TEXT, "
                  "coacher TEXT, ostMD5 TEXT)",
                  "INSERT INTO tb_Team VALUES (1001, '一中', 'a', 'b', 'c', 'd')",
                  "INSERT INTO tb_Team VALUES (1002, '二中', 'e', 'f', 'g', 'h')"});
        da.setDatabase(mem.db());
    }

    MemoryDb mem;
    DataAccess da;
};

} // namespace

TEST(Placeholders, ReplaceByListPosition)
{
    // Names and values are lists split at "|" and paired by position. An expected nullopt means
    // the text is refused as a whole, not returned half filled.
    struct Case {
        const char *sql, *names, *values;
        std::optional<const char *> expected;
    } cases[] = {
        {"x=<a> and y=<b> and z=<a>", "a|b", "1|2", "x=1 and y=2 and z=1"},
        {"x=<a>", "a", "", "x=<a>"},                   // empty value list: nothing replaced
        {"x=<a>", "", "1", "x=<a>"},                   // empty name list: nothing replaced
        {"x=<A> and <a>", "a", "1", "x=<A> and 1"},    // exact case
        {" Where G.<GgID> And A.tID MOD 1000 =<tID> <whSex>", "GgID|tID|whSex",
         "GgID=3|12| And A.sex='男'", " Where G.GgID=3 And A.tID MOD 1000 =12  And A.sex='男'"},
        {"<a><b>", "a|b", "<b>|2", "<b>2"},             // a value is never taken for a later name
        {"<a>", "a|a", "1|2", "1"},                    // the first of two equal names wins
        {"x<>1 and y=<a>", "|a", "0|1", "x<>1 and y=1"}, // an empty name is no placeholder
        {"a<b and c>d <b", "b", "1", "a<b and c>d <b"}, // "<" that opens no name stays
        {"<ab><a>", "a|ab", "1|2", "21"},              // a name is matched whole
        {"<a>", "a", "1|2|3", "1"},                    // surplus values are unused
        {"<a><b>", "a|b", "1", std::nullopt},          // too few values
    };
    for (const Case &c : cases) {
        // In the long case <GgID> stands for the value "GgID=3", so "G.<GgID>" becomes "G.GgID=3",
        // and <whSex> brings in a whole condition with its own leading space.
        const auto got = DataAccess::fillPlaceholders(QString::fromUtf8(c.sql),
                                                      QString::fromUtf8(c.names),
                                                      QString::fromUtf8(c.values));
        if (c.expected)
            EXPECT_EQ(got, QString::fromUtf8(*c.expected)) << c.sql;
        else
            EXPECT_FALSE(got.has_value()) << c.sql;
    }
}

TEST_F(DataAccessTest, ConditionFromPlaceholdersSelectsTheEntries)
{
    // Team numbers 3012 and 4012 both leave 12 when divided by 1000, 3013 leaves 13. Athlete 1 has
    // a second entry in event 1102, which the event condition must keep out, or the id 1 would
    // come twice.
    mem.exec({"CREATE TABLE tb_Sign (athID INTEGER, gID INTEGER, eventID INTEGER, eTeam TEXT)",
              "CREATE TABLE tb_Ath (athID INTEGER, tID INTEGER, name TEXT)",
              "INSERT INTO tb_Ath VALUES (1, 3012, '甲'), (2, 3013, '乙'), (3, 4012, '丙')",
              "INSERT INTO tb_Sign VALUES (1, 3, 1101, 'A'), (2, 3, 1101, 'A'), "
              "(3, 3, 1101, 'A'), (1, 3, 1102, 'A')"});
    // MOD is no operator in SQLite, so this opens only if the condition reaches the database in a
    // form SQLite understands.
    auto rs = da.OpenRs(
        "SELECT S.athID FROM tb_Sign S INNER JOIN tb_Ath A ON A.athID=S.athID "
        "WHERE S.athID>0 And S.gID=<gID> AND S.eventID=<eventID> AND S.eTeam='<eTeam>' "
        "AND A.tID MOD 1000=<tID> ORDER BY S.athID",
        "gID|eventID|eTeam|tID", "3|1101|A|12");
    ASSERT_TRUE(rs);
    QList<qlonglong> ids;
    for (; !rs->Eof(); rs->MoveNext())
        ids << rs->value("athID").toLongLong();
    EXPECT_EQ(ids, (QList<qlonglong>{1, 3}));
}

TEST_F(DataAccessTest, FailuresAreCountedOnlyForStatements)
{
    // A missing table: no recordset, no count.
    EXPECT_EQ(da.OpenRs("SELECT * FROM tb_Missing"), nullptr);
    // A recordset that does not open is told by the null pointer and lastError alone. The counter
    // stays, so a failed read does not make a batch roll back.
    EXPECT_EQ(da.RunSqlNu, 0);
    EXPECT_TRUE(da.lastError().isValid());

    // A placeholder left in the text (no values) makes the statement fail: counted.
    EXPECT_FALSE(da.ExecSql("DELETE FROM tb_Team WHERE tID=<tID>", "tID", ""));
    EXPECT_EQ(da.RunSqlNu, 1);
    EXPECT_FALSE(da.RunSql("UPDATE tb_Missing SET x=1"));
    EXPECT_EQ(da.RunSqlNu, 2);
    // Here the replacement itself is refused because "b" has no value. That counts as a failed
    // statement too, otherwise a batch would commit without the update.
    EXPECT_FALSE(da.RunSql("UPDATE tb_Team SET x=<a>", "a|b", "1"));   // too few values
    EXPECT_EQ(da.RunSqlNu, 3);
    EXPECT_EQ(mem.rows("SELECT count(*) FROM tb_Team"), QStringList{"2"});

    EXPECT_TRUE(da.ExecSql("DELETE FROM tb_Team WHERE tID=<tID>", "tID", "1002"));
    // Success does not set the counter back: it goes on counting until a batch or the caller
    // resets it.
    EXPECT_EQ(da.RunSqlNu, 3);
    EXPECT_EQ(da.lastRowsAffected(), 1);
}

TEST_F(DataAccessTest, EmptyTextLiteralsClearColumns)
{
    // SQLite reads '' as the empty text, so the statement needs no rewriting.
    EXPECT_TRUE(da.ExecSql("update tb_Team set TZ='',leader='',coacher='',ostMD5=''"));
    // The rows come back with their fields joined by "|". The joined columns are empty and IS NULL
    // gives 0, hence "|0"; had one column become Null, the whole || expression would be Null.
    EXPECT_EQ(mem.rows("SELECT TZ||leader||coacher||ostMD5, TZ IS NULL FROM tb_Team"),
              (QStringList{"|0", "|0"}));
}

TEST_F(DataAccessTest, TypedTextIsBoundAndCannotChangeTheStatement)
{
    // Quotes, a statement end, the list separator and a placeholder name: each would do harm or be
    // changed if the value were pasted into the statement text.
    const QStringList hostile = {
        QStringLiteral("O'Brien"),
        QStringLiteral("a\"b\"c"),
        QStringLiteral("x'); DROP TABLE tb_Team; --"),
        QStringLiteral("甲|乙|丙"),
        QStringLiteral("<tID>"),
        QStringLiteral("'' OR 1=1 --"),
    };
    for (const QString &name : hostile) {
        // Both ways are mixed on purpose: <tID> in the text becomes 1001, while the bound name
        // "<tID>" from the list has to be stored as it stands.
        ASSERT_TRUE(da.ExecSql("UPDATE tb_Team SET tName=:name WHERE tID=<tID>", "tID", "1001",
                               {{"name", name}}));
        // The bind name carries its colon here and none above; both forms must find the parameter
        // :name.
        auto rs = da.OpenRs("SELECT tID, tName FROM tb_Team WHERE tName=:name", {}, {},
                            {{":name", name}});
        ASSERT_TRUE(rs);
        ASSERT_EQ(rs->RecordCount(), 1) << name.toStdString();
        EXPECT_EQ(rs->text("tName"), name);
        EXPECT_EQ(rs->value("tID").toInt(), 1001);
    }
    // The other row is untouched, so none of the texts widened the WHERE, and the table still
    // exists.
    EXPECT_EQ(mem.rows("SELECT tID, tName FROM tb_Team WHERE tID=1002"), QStringList{"1002|二中"});
    EXPECT_EQ(da.RunSqlNu, 0);
}

TEST_F(DataAccessTest, BindsByPositionAndRepeatedName)
{
    // An invalid QVariant is bound as a database Null, which the check below sees as "<null>".
    EXPECT_TRUE(da.RunSql("INSERT INTO tb_Team (tID, tName, TZ) VALUES (?, ?, ?)", {}, {},
                          SqlBinds::positional({1003, QStringLiteral("三中"), QVariant()})));
    // One value named v has to fill both places of :v; leader and coacher come out alike.
    EXPECT_TRUE(da.RunSql("UPDATE tb_Team SET leader=:v, coacher=:v WHERE tID=:id", {}, {},
                          {{"v", QStringLiteral("张")}, {"id", 1003}}));
    EXPECT_EQ(mem.rows("SELECT tName, TZ, leader, coacher FROM tb_Team WHERE tID=1003"),
              QStringList{"三中|<null>|张|张"});
}

TEST_F(DataAccessTest, BatchRollsBackWhenAStatementFailed)
{
    {
        // A failed statement does not stop the ones after it. The batch only counts, here 2 of 3,
        // and finish turns a count above zero into a rollback with the error at hand.
        SqlBatch batch(da);
        da.ExecSql("DELETE FROM tb_Team WHERE tID=1001");
        da.ExecSql("UPDATE tb_Missing SET x=1");
        da.ExecSql("INSERT INTO tb_Team (nope) VALUES (1)");
        EXPECT_EQ(da.RunSqlNu, 2);
        EXPECT_FALSE(batch.finish());
        EXPECT_TRUE(batch.error().isValid());
        // After finish the counter is back at what it was before the batch, here 0, so the
        // failures are not counted again by later work.
        EXPECT_EQ(da.RunSqlNu, 0);
    }
    // The delete had succeeded, but it was undone with the failures around it.
    EXPECT_EQ(mem.rows("SELECT tID FROM tb_Team ORDER BY tID"), (QStringList{"1001", "1002"}));

    {
        SqlBatch batch(da);
        da.ExecSql("DELETE FROM tb_Team WHERE tID=1001");
        EXPECT_TRUE(batch.finish());
    }
    EXPECT_EQ(mem.rows("SELECT tID FROM tb_Team"), QStringList{"1002"});

    // A batch left without finish (an early return) is rolled back.
    {
        // No statement failed here. Leaving the scope without finish is what undoes the delete.
        SqlBatch batch(da);
        da.ExecSql("DELETE FROM tb_Team");
    }
    EXPECT_EQ(mem.rows("SELECT tID FROM tb_Team"), QStringList{"1002"});
}

TEST_F(DataAccessTest, AnInnerBatchKeepsItsWorkWithTheOuterOne)
{
    {
        SqlBatch outer(da);
        da.ExecSql("UPDATE tb_Team SET tName='甲' WHERE tID=1001");
        {
            // SQLite transactions do not nest by BEGIN, so the inner batch has to live within the
            // transaction of the outer one; its finish reports success but settles nothing for
            // good.
            SqlBatch inner(da);
            da.ExecSql("UPDATE tb_Team SET tName='乙' WHERE tID=1002");
            EXPECT_TRUE(inner.finish());
        }
        EXPECT_EQ(da.RunSqlNu, 0);
        // Not yet written for anyone else: the outer batch still decides.
        EXPECT_TRUE(outer.finish());
    }
    EXPECT_EQ(mem.rows("SELECT tName FROM tb_Team ORDER BY tID"), (QStringList{"甲", "乙"}));

    // The outer batch's own failure still counts after an inner batch that succeeded.
    {
        SqlBatch outer(da);
        da.ExecSql("UPDATE tb_Missing SET x=1");
        {
            SqlBatch inner(da);
            // The inner batch starts from zero although the outer one already has a failure.
            // Without that, its own good work would be judged by a fault that is not its own.
            EXPECT_EQ(da.RunSqlNu, 0);
            da.ExecSql("DELETE FROM tb_Team WHERE tID=1001");
            EXPECT_TRUE(inner.finish());
        }
        // The outer count of 1 returns when the inner batch ends, so finish refuses. The inner
        // delete, though finished with success, goes with it: both teams are there again.
        EXPECT_EQ(da.RunSqlNu, 1);
        EXPECT_FALSE(outer.finish());
    }
    EXPECT_EQ(mem.rows("SELECT count(*) FROM tb_Team"), QStringList{"2"});
}

TEST_F(DataAccessTest, AFailedInnerBatchLeavesNothingOfTheOuterOne)
{
    // How the inner batch ends: a failed statement, an early return, an explicit rollback.
    const std::function<void(DataAccess &)> endings[] = {
        [](DataAccess &d) {
            SqlBatch inner(d);
            d.ExecSql("DELETE FROM tb_Team WHERE tID=1002");
            d.ExecSql("UPDATE tb_Missing SET x=1");
            EXPECT_FALSE(inner.finish());
            // The error must name the table of the statement that failed, not merely say that the
            // batch was rolled back.
            EXPECT_TRUE(inner.error().databaseText().contains("tb_Missing"));
        },
        [](DataAccess &d) {
            SqlBatch inner(d);
            d.ExecSql("DELETE FROM tb_Team WHERE tID=1002");
        },
        [](DataAccess &d) {
            SqlBatch inner(d);
            d.ExecSql("DELETE FROM tb_Team WHERE tID=1002");
            inner.rollback();
        },
    };
    for (const auto &endInner : endings) {
        {
            SqlBatch outer(da);
            da.ExecSql("UPDATE tb_Team SET tName='甲' WHERE tID=1001");
            endInner(da);
            // However many statements failed inside, and even when none did, the outer batch sees
            // exactly one failure.
            EXPECT_EQ(da.RunSqlNu, 1);
            // Its own statements are already undone inside the outer batch.
            EXPECT_EQ(mem.rows("SELECT count(*) FROM tb_Team"), QStringList{"2"});
            // Even a caller that clears the count cannot commit the outer batch.
            da.RunSqlNu = 0;
            // A good statement after the failure changes nothing, as the batch remembers the inner
            // failure apart from the counter.
            da.ExecSql("UPDATE tb_Team SET tName='乙' WHERE tID=1002");
            EXPECT_FALSE(outer.finish());
            EXPECT_TRUE(outer.error().isValid());
        }
        EXPECT_EQ(mem.rows("SELECT tName FROM tb_Team ORDER BY tID"), (QStringList{"一中", "二中"}));
        // The next batch starts afresh.
        {
            // The memory of a failed inner batch belongs to the outer batch that ended. If it
            // stayed in the DataAccess, this finish would fail.
            SqlBatch next(da);
            da.ExecSql("UPDATE tb_Team SET TZ='x' WHERE tID=1001");
            EXPECT_TRUE(next.finish());
        }
        // The batch just finished did commit its 'x', so the old value is put back before the next
        // ending is tried.
        mem.exec({"UPDATE tb_Team SET TZ='a' WHERE tID=1001"});
    }
}

TEST_F(DataAccessTest, BatchesNestDeeperThanTwo)
{
    {
        // Neither a nor b runs a failing statement. The failure of c has to climb one level at a
        // time, through b to a, and undo the updates of both.
        SqlBatch a(da);
        da.ExecSql("UPDATE tb_Team SET TZ='1' WHERE tID=1001");
        {
            SqlBatch b(da);
            da.ExecSql("UPDATE tb_Team SET TZ='2' WHERE tID=1002");
            {
                SqlBatch c(da);
                da.ExecSql("UPDATE tb_Missing SET x=1");
                EXPECT_FALSE(c.finish());
            }
            // b sees the failure of c as its own.
            EXPECT_FALSE(b.finish());
        }
        EXPECT_FALSE(a.finish());
    }
    EXPECT_EQ(mem.rows("SELECT TZ FROM tb_Team ORDER BY tID"), (QStringList{"a", "e"}));
}

TEST_F(DataAccessTest, BatchRollsBackAFailedRecordsetWrite)
{
    // The table has a primary key so that the recordset can address the row it writes, and a NOT
    // NULL column to make that write fail.
    mem.exec({"CREATE TABLE tb_Num (id INTEGER PRIMARY KEY, n INTEGER NOT NULL)",
              "INSERT INTO tb_Num VALUES (1, 10)"});
    SqlBatch batch(da);
    da.ExecSql("DELETE FROM tb_Team");
    auto rs = da.OpenRs("SELECT * FROM tb_Num");
    ASSERT_TRUE(rs);
    rs->setValue("n", QVariant());          // NOT NULL: the write fails
    EXPECT_FALSE(rs->Update());
    // Update adds to the same counter as the statements do. That is how a failed recordset write
    // rolls back the delete before it.
    EXPECT_EQ(da.RunSqlNu, 1);
    EXPECT_FALSE(batch.finish());
    // The batch is still in scope here, so it is finish itself that has restored the rows, not the
    // destructor.
    EXPECT_EQ(mem.rows("SELECT count(*) FROM tb_Team"), QStringList{"2"});
    EXPECT_EQ(mem.rows("SELECT n FROM tb_Num"), QStringList{"10"});
}

TEST_F(DataAccessTest, OnlyTheSessionFormsOpenAClosedConnection)
{
    int opened = 0;
    // The opener counts its calls, which shows not only that a connection came back but also which
    // call asked for it.
    da.setOpener([&](QSqlDatabase &db) {
        ++opened;
        return db.open();
    });
    mem.exec({"CREATE TABLE t (x)"});
    // A QSqlDatabase is a handle to a shared connection: closing this copy closes the connection
    // that the DataAccess uses.
    QSqlDatabase db = da.database();
    db.close();

    // OpenRs takes the connection as it finds it, so a closed one gives null and the opener is not
    // asked.
    EXPECT_EQ(da.OpenRs("SELECT 1"), nullptr);
    EXPECT_EQ(opened, 0);
    // Val is not built into SQLite. Functions are registered per connection and are lost when it
    // closes, so GetRs works only if they are registered again after opening. '12abc' yields the
    // leading number 12.
    auto rs = da.GetRs("SELECT Val('12abc') AS v");   // the query functions came back too
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value("v").toInt(), 12);
    EXPECT_EQ(opened, 1);

    db.close();
    EXPECT_TRUE(da.RunSql("CREATE TABLE t2 (x)"));
    EXPECT_EQ(opened, 2);

    db.close();
    // An opener that returns false leaves the connection closed: RunSql reports and counts a
    // failed statement, GetRs only gives null.
    da.setOpener([](QSqlDatabase &) { return false; });
    EXPECT_FALSE(da.RunSql("CREATE TABLE t3 (x)"));
    EXPECT_EQ(da.RunSqlNu, 1);
    EXPECT_EQ(da.GetRs("SELECT 1"), nullptr);
}

TEST_F(DataAccessTest, TableNamesAndActionStatementsOpenAsRecordsets)
{
    // A bare table name stands for all of its rows.
    auto table = da.OpenRs("tb_Team");
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->isOpen());
    EXPECT_EQ(table->RecordCount(), 2);

    // An action statement runs when the recordset opens; the recordset stays closed.
    auto action = da.OpenRs("Delete * From tb_Team Where tID=<t>", "t", "1001");
    // The pointer says that the statement ran, isOpen that it brought no rows. Eof is true, so a
    // loop over the closed recordset ends before its first step.
    ASSERT_TRUE(action);
    EXPECT_FALSE(action->isOpen());
    EXPECT_TRUE(action->Eof());
    EXPECT_EQ(mem.rows("SELECT tID FROM tb_Team"), QStringList{"1002"});

    // An action statement that fails in OpenRs is told by null and, like a failed SELECT, is not
    // counted.
    EXPECT_EQ(da.OpenRs("DELETE FROM tb_Missing"), nullptr);
    EXPECT_EQ(da.RunSqlNu, 0);
}

TEST_F(DataAccessTest, AStatementRunManyTimesInABatchTakesEachRunsValuesAndIsLetGoWithTheBatch)
{
    {
        SqlBatch batch(da);
        // The same text every time: prepared once, each run with its own values (a Null too).
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(da.ExecSql("INSERT INTO tb_Team (tID, tName) VALUES (:t, :n)", {}, {},
                                   {{"t", 2000 + i}, {"n", i % 2 ? QVariant(QStringLiteral("队%1").arg(i)) : QVariant()}}));
        // Read through the batch's statements, the rows written so far are seen.
        for (const int from : {2048, 2049}) {
            // The ids run from 2000 to 2049, so 2050 - from rows remain: two from 2048, one from
            // 2049. The second round must not keep the value bound in the first. The last row has
            // i = 49, an odd number, thus the name 队49.
            const auto rows = queryRows(da, "SELECT tID, tName FROM tb_Team WHERE tID >= :from ORDER BY tID", {{"from", from}});
            ASSERT_TRUE(rows);
            ASSERT_EQ(rows->size(), 2050 - from);
            EXPECT_EQ(rows->last(), (QVariantList{qint64(2049), QStringLiteral("队49")}));
        }
        // i = 48 is even, so its name was bound as Null and is read back as an invalid QVariant.
        EXPECT_EQ(queryRows(da, "SELECT tName FROM tb_Team WHERE tID = 2048")->value(0), QVariantList{QVariant()});
        // A kept statement that fails is counted like any other.
        EXPECT_FALSE(da.ExecSql("INSERT INTO tb_Missing VALUES (1)"));
        // The same failing text a second time must be counted again, hence 2 and not 1.
        EXPECT_FALSE(da.ExecSql("INSERT INTO tb_Missing VALUES (1)"));
        EXPECT_EQ(da.RunSqlNu, 2);
        // Failures of the batch's own statements are judged by the counter alone, so clearing it
        // lets finish commit. After a failed nested batch this would not help.
        da.RunSqlNu = 0;
        EXPECT_TRUE(batch.finish());
    }
    // Half of the 50 values of i are even, so 25 names are Null.
    EXPECT_EQ(mem.rows("SELECT count(*) FROM tb_Team WHERE tID >= 2000 AND tName IS NULL"), QStringList{"25"});
    QSqlError error;
    // A read reports its failure by nullopt and through the error argument.
    EXPECT_FALSE(queryRows(da, "SELECT nope FROM tb_Team", {}, &error));
    EXPECT_TRUE(error.isValid());
    // Nothing of the batch stays prepared: the table it wrote can be dropped at once.
    EXPECT_TRUE(da.ExecSql("DROP TABLE tb_Team")) << da.lastError().text().toStdString();
}

TEST_F(DataAccessTest, AStatementKeptInABatchStoresEveryKindOfValueAndFailsAsOutsideOne)
{
    mem.exec({"CREATE TABLE kinds (k INTEGER PRIMARY KEY, v)"});
    // Null, a null and an empty string, text with quote and separator, numbers of several widths,
    // a bool, blobs, a date, and an unsigned number above the range of int: each may take its own
    // way into the statement.
    const QVariantList values = {QVariant(),         QString(),           QStringLiteral(""),  QStringLiteral("张三◆'|"),
                                 7,                  true,                qint64(1) << 40,     2.5,
                                 QByteArray("\x01\x02", 2), QByteArray(), QDate(2010, 5, 3), quint32(4000000000u)};
    // Writes one set of rows with keys counted from the given base and returns the text of the
    // last error. Bases 0 and 100 keep the two sets apart in one table.
    const auto write = [&](int from) {
        for (int i = 0; i < values.size(); ++i)
            EXPECT_TRUE(da.ExecSql("INSERT INTO kinds (k, v) VALUES (?, ?)", {}, {}, SqlBinds::positional({from + i, values.at(i)})))
                << i;
        // A value named at two places, and a failure, each through the same text.
        EXPECT_TRUE(da.ExecSql("INSERT INTO kinds (k, v) VALUES (:from + :k, :k)", {}, {}, {{"from", from}, {"k", 50}}));
        // The key equal to the base was taken by the first value of the loop, so this insert
        // breaks the primary key. It comes last, so that lastError belongs to it.
        EXPECT_FALSE(da.ExecSql("INSERT INTO kinds (k, v) VALUES (?, ?)", {}, {}, SqlBinds::positional({from, 1})));
        return da.lastError().text();
    };
    const QString outside = write(0);
    QString inside;
    {
        SqlBatch batch(da);
        inside = write(100);
        // The refused insert was intended; without this reset finish would roll the whole set
        // back.
        da.RunSqlNu = 0;
        // The statement that ran last was refused, yet the number is still that of the insert
        // before it.
        EXPECT_EQ(da.lastRowsAffected(), 1);
        EXPECT_TRUE(batch.finish());
    }
    EXPECT_EQ(inside, outside);
    EXPECT_TRUE(inside.contains(QStringLiteral("UNIQUE constraint failed"))) << inside.toStdString();
    // Taking k modulo 100 lays the second set over the first. typeof and quote show what plain
    // text would hide, such as Null against '' or a blob against a text.
    EXPECT_EQ(mem.rows("SELECT k % 100, typeof(v), quote(v) FROM kinds WHERE k >= 100 ORDER BY k"),
              mem.rows("SELECT k, typeof(v), quote(v) FROM kinds WHERE k < 100 ORDER BY k"));
    // Twelve values and the row with the name used twice make 13 rows a set, 26 in all.
    EXPECT_EQ(mem.rows("SELECT count(*) FROM kinds"), QStringList{QString::number(2 * (values.size() + 1))});
}

TEST_F(DataAccessTest, ABatchThatFailsOnItsOwnIsUndoneAloneAndTheOuterOneCommits)
{
    // How such a batch fails: a statement of its own, a batch nested in it (even when the caller
    // clears the count afterwards), an early return, an explicit rollback.
    const std::function<void(DataAccess &)> failures[] = {
        [](DataAccess &d) {
            SqlBatch own(d, SqlBatch::OwnFailure{});
            d.ExecSql("DELETE FROM tb_Team WHERE tID=1002");
            d.ExecSql("UPDATE tb_Missing SET x=1");
            EXPECT_FALSE(own.finish());
            EXPECT_TRUE(own.error().databaseText().contains("tb_Missing"));
        },
        [](DataAccess &d) {
            SqlBatch own(d, SqlBatch::OwnFailure{});
            d.ExecSql("DELETE FROM tb_Team WHERE tID=1002");
            {
                SqlBatch nested(d);
                d.ExecSql("UPDATE tb_Missing SET x=1");
                EXPECT_FALSE(nested.finish());
            }
            // Clearing the counter does not hide the nested failure: OwnFailure keeps it from the
            // batch outside, not from the one it is nested in.
            d.RunSqlNu = 0;
            EXPECT_FALSE(own.finish());
            EXPECT_TRUE(own.error().isValid());
        },
        [](DataAccess &d) {
            SqlBatch own(d, SqlBatch::OwnFailure{});
            d.ExecSql("DELETE FROM tb_Team WHERE tID=1002");
        },
        [](DataAccess &d) {
            SqlBatch own(d, SqlBatch::OwnFailure{});
            d.ExecSql("DELETE FROM tb_Team WHERE tID=1002");
            own.rollback();
        },
    };
    for (const auto &fail : failures) {
        {
            SqlBatch outer(da);
            da.ExecSql("UPDATE tb_Team SET tName='甲' WHERE tID=1001");
            fail(da);
            // The counter is what the outer batch had before, and the deleted team is back, while
            // the outer batch's own update is still pending.
            EXPECT_EQ(da.RunSqlNu, 0);
            EXPECT_EQ(mem.rows("SELECT count(*) FROM tb_Team"), QStringList{"2"});
            // The work after it, in a batch of its own or not, is kept with the outer batch.
            {
                SqlBatch own(da, SqlBatch::OwnFailure{});
                da.ExecSql("UPDATE tb_Team SET TZ='x' WHERE tID=1002");
                EXPECT_TRUE(own.finish());
            }
            da.ExecSql("UPDATE tb_Team SET leader='y' WHERE tID=1002");
            EXPECT_TRUE(outer.finish());
        }
        // Team 1001 keeps a and b behind its new name, team 1002 has x from the batch after the
        // failure and y from the plain statement: all work but the failed batch was committed.
        EXPECT_EQ(mem.rows("SELECT tName || TZ || leader FROM tb_Team ORDER BY tID"), (QStringList{"甲ab", "二中xy"}));
        // The rows are put back because the outer batch did commit, and the next way of failing is
        // compared with the same texts.
        mem.exec({"UPDATE tb_Team SET tName='一中' WHERE tID=1001", "UPDATE tb_Team SET TZ='e', leader='f' WHERE tID=1002"});
    }

    // It does not clear a failure of the outer batch, before it or inside an ordinary batch.
    {
        SqlBatch outer(da);
        da.ExecSql("UPDATE tb_Missing SET x=1");
        // The count of 1 from before must come back after the failed batch, neither cleared nor
        // raised to 2.
        failures[0](da);
        EXPECT_EQ(da.RunSqlNu, 1);
        EXPECT_FALSE(outer.finish());
    }
    {
        SqlBatch outer(da);
        {
            SqlBatch middle(da);
            da.ExecSql("UPDATE tb_Team SET tName='甲' WHERE tID=1001");
            // The enclosing batch is itself an ordinary inner one. It sees no failure, so its
            // update passes up through both finishes and is committed.
            failures[1](da);
            EXPECT_EQ(da.RunSqlNu, 0);
            EXPECT_TRUE(middle.finish());
        }
        EXPECT_TRUE(outer.finish());
    }
    EXPECT_EQ(mem.rows("SELECT tName FROM tb_Team ORDER BY tID"), (QStringList{"甲", "二中"}));

    // Outside any batch it is an ordinary one.
    {
        // With no batch around it there is nothing to shield: finish commits or rolls back the
        // transaction itself. This one also restores the name changed above.
        SqlBatch own(da, SqlBatch::OwnFailure{});
        da.ExecSql("UPDATE tb_Team SET tName='一中' WHERE tID=1001");
        EXPECT_TRUE(own.finish());
    }
    {
        SqlBatch own(da, SqlBatch::OwnFailure{});
        da.ExecSql("DELETE FROM tb_Team");
        da.ExecSql("UPDATE tb_Missing SET x=1");
        EXPECT_FALSE(own.finish());
    }
    EXPECT_EQ(mem.rows("SELECT tName FROM tb_Team ORDER BY tID"), (QStringList{"一中", "二中"}));
}

// ---- values bound and rows read on SQLite itself ------------------------------------------

namespace {

// The rows a plain QSqlQuery reads for sql with its positional values (Null as an invalid
// QVariant, as queryRows gives it); nullopt and *error when it fails.
std::optional<QList<QVariantList>> readThroughQt(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                                 QSqlError *error)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        *error = q.lastError();
        return std::nullopt;
    }
    // QSqlQuery counts its positional binds from 0, in the order of the "?" in the text.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        *error = q.lastError();
        return std::nullopt;
    }
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << (q.value(i).isNull() ? QVariant() : q.value(i));
        rows << row;
    }
    // next returns false at the end of the rows and on an error alike, so the error has to be
    // asked for afterwards. Rows read before it are dropped, and the caller gets all rows or none.
    if (q.lastError().isValid()) {
        *error = q.lastError();
        return std::nullopt;
    }
    return rows;
}

// Every field of two readings: the same type and the same value.
void expectSameFields(const QList<QVariantList> &got, const QList<QVariantList> &want, const char *where)
{
    // The sizes are asserted first because the loops index both lists by the size of one. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << where;
    for (qsizetype r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].size(), want[r].size()) << where << " row " << r;
        for (qsizetype f = 0; f < got[r].size(); ++f) {
            // The types are compared apart from the values, since QVariant converts between number
            // types when comparing: an int 12 equals a double 12.0.
            EXPECT_EQ(got[r][f].metaType(), want[r][f].metaType()) << where << " row " << r << " field " << f;
            EXPECT_EQ(got[r][f], want[r][f]) << where << " row " << r << " field " << f;
        }
    }
}

} // namespace

TEST_F(DataAccessTest, NamedValuesOfAKeptStatementAreStoredAndRefusedAsOutsideABatch)
{
    mem.exec({"CREATE TABLE kinds (k INTEGER PRIMARY KEY, v, w TEXT NOT NULL DEFAULT '-')"});
    // Sixteen values, with numbers at the edges of 64 bits, a tiny negative real, and a blob with
    // zero bytes at both ends that would be cut if it were taken for a C string.
    const QVariantList values = {QVariant(),      QString(),       QStringLiteral(""),          QStringLiteral("田径运动会·张三'|"),
                                 -7,              false,           qint64(1) << 62,              -(qint64(1) << 62) - 5,
                                 0.1,             -1.5e-300,       QByteArray("\x00\xff\x00", 3), QByteArray(),
                                 QByteArray(""),  QDate(2010, 5, 3), quint32(4000000000u),       std::numeric_limits<qint64>::min()};
    // What one statement left behind: whether it ran, its error text when it did not, and the rows
    // it changed, -1 for a refused one.
    struct Outcome {
        bool ran;
        QString error;
        int rows;
    };
    // Runs the whole series with keys counted from the given base and records each outcome in
    // order, so that two series can be compared statement by statement.
    const auto write = [&](int from) {
        QList<Outcome> out;
        const auto run = [&](const char *sql, const SqlBinds &binds) {
            const bool ran = da.ExecSql(QString::fromUtf8(sql), {}, {}, binds);
            out << Outcome{ran, ran ? QString() : da.lastError().text(), ran ? da.lastRowsAffected() : -1};
        };
        for (int i = 0; i < values.size(); ++i)
            run("INSERT INTO kinds (k, v) VALUES (:k, :v)", {{"k", from + i}, {":v", values.at(i)}});
        // A name used at two places; a name the statement does not hold is passed over.
        run("INSERT INTO kinds (k, v, w) VALUES (:from + :k, :k, :w)", {{"from", from}, {"k", 50}, {"w", QStringLiteral("两次")}, {"unused", 1}});
        // A parameter without a value (Qt leaves it Null); then refused: a value refused by the
        // table, a broken key, and positional values that do not match the statement.
        run("INSERT INTO kinds (k, v) VALUES (:k, :v)", {{"k", from + 60}});
        // The Null is given explicitly, so the default '-' of w does not step in and NOT NULL
        // refuses the row.
        run("INSERT INTO kinds (k, v, w) VALUES (:k, 1, :w)", {{"k", from + 61}, {"w", QVariant()}});
        run("INSERT INTO kinds (k, v) VALUES (:k, :v)", {{"k", from}, {"v", 1}});
        // One value for two places, and in the next statement three for two: both must be refused,
        // not filled up with Null or cut.
        run("INSERT INTO kinds (k, v) VALUES (?, ?)", SqlBinds::positional({from + 62}));
        run("INSERT INTO kinds (k, v) VALUES (?, ?)", SqlBinds::positional({from + 63, 1, 2}));
        // After a refusal the same statement runs again with new values.
        run("INSERT INTO kinds (k, v) VALUES (:k, :v)", {{"k", from + 64}, {"v", QStringLiteral("之后")}});
        // The keys from, from + 1 and from + 2 exist in each series, so three rows change. The
        // upper limit keeps the second series out of the first.
        run("UPDATE kinds SET w = :w WHERE k >= :from AND k < :from + 3", {{"w", QStringLiteral("改")}, {"from", from}});
        return out;
    };
    const QList<Outcome> outside = write(0);
    QList<Outcome> inside;
    {
        SqlBatch batch(da);
        inside = write(100);
        // Four refusals were counted on purpose; they must not keep the good rows from being
        // committed.
        da.RunSqlNu = 0;
        EXPECT_TRUE(batch.finish());
    }
    ASSERT_EQ(inside.size(), outside.size());
    // Equal error texts matter as much as equal results: a caller must not be able to tell whether
    // the statement was kept by a batch.
    for (qsizetype i = 0; i < inside.size(); ++i) {
        EXPECT_EQ(inside[i].ran, outside[i].ran) << "statement " << i;
        EXPECT_EQ(inside[i].error, outside[i].error) << "statement " << i;
        EXPECT_EQ(inside[i].rows, outside[i].rows) << "statement " << i;
    }
    // The refusals are the four statements after the one without a value.
    const qsizetype twice = values.size();
    // The 16 values are statements 0 to 15, so the name used twice is 16 and the parameter without
    // a value 17. The refusals are 18 to 21, with the broken key at 19.
    EXPECT_TRUE(inside[twice].ran);
    EXPECT_TRUE(inside[twice + 1].ran);
    for (qsizetype i = twice + 2; i <= twice + 5; ++i)
        EXPECT_FALSE(inside[i].ran) << "statement " << i;
    EXPECT_TRUE(inside[twice + 3].error.contains(QStringLiteral("UNIQUE constraint failed"))) << inside[twice + 3].error.toStdString();
    EXPECT_TRUE(inside.last().ran);
    EXPECT_EQ(inside.last().rows, 3);
    EXPECT_EQ(mem.rows("SELECT k % 100, typeof(v), quote(v), w FROM kinds WHERE k >= 100 ORDER BY k"),
              mem.rows("SELECT k, typeof(v), quote(v), w FROM kinds WHERE k < 100 ORDER BY k"));
    // Key 103 holds the value at index 3; quote doubles its apostrophe. Key 106 below holds index
    // 6, 1 shifted left by 62, which a detour through a double or a 32-bit number could spoil.
    EXPECT_EQ(mem.rows("SELECT quote(v) FROM kinds WHERE k = 103"), QStringList{"'田径运动会·张三''|'"});
    EXPECT_EQ(mem.rows("SELECT v FROM kinds WHERE k = 106"), QStringList{"4611686018427387904"});
}

TEST_F(DataAccessTest, QueryRowsReadsEveryKindOfFieldAsQtDoesInAndOutsideABatch)
{
    // The column v has no type, so SQLite keeps each value as written: 12.0 stays a real and '12'
    // a text. Row 10 holds a zero character inside the text, which must not end it.
    mem.exec({"CREATE TABLE kinds (k INTEGER PRIMARY KEY, v)",
              "INSERT INTO kinds VALUES (1, NULL), (2, ''), (3, '田径运动会·张三'), (4, 4611686018427387904),"
              " (5, -9223372036854775808), (6, 0.1), (7, -1.5e-300), (8, x'00ff00'), (9, x''), (10, 'a' || char(0) || 'b'),"
              " (11, 12.0), (12, '12')"});
    // The test for Null is needed: NULL <> ? is itself Null, and row 1 would drop out of the
    // twelve.
    const QString sql = QStringLiteral("SELECT k, v, typeof(v), length(v) FROM kinds WHERE k >= ? AND (v IS NULL OR v <> ?) ORDER BY k");
    const QVariantList values = {1, QStringLiteral("不在")};
    QSqlError qtError;
    const auto want = readThroughQt(mem.db(), sql, values, &qtError);
    ASSERT_TRUE(want) << qtError.text().toStdString();
    ASSERT_EQ(want->size(), 12);
    // The expected rows come from a plain QSqlQuery on the same connection, so a difference in
    // type or value can only come from the way queryRows reads them.
    expectSameFields(*queryRows(da, sql, SqlBinds::positional(values)), *want, "outside a batch");
    {
        SqlBatch batch(da);
        // Twice through the batch's kept statement, with named values the second time.
        expectSameFields(*queryRows(da, sql, SqlBinds::positional(values)), *want, "in a batch");
        const auto named = queryRows(da, QStringLiteral("SELECT k, v FROM kinds WHERE v = :v OR k = :k ORDER BY k"),
                                     {{"v", QStringLiteral("田径运动会·张三")}, {"k", 8}});
        ASSERT_TRUE(named);
        // The blob's length is given because its first byte is zero; built from the literal alone
        // it would be empty.
        EXPECT_EQ(*named, (QList<QVariantList>{{qint64(3), QStringLiteral("田径运动会·张三")}, {qint64(8), QByteArray("\x00\xff\x00", 3)}}));
        EXPECT_TRUE(batch.finish());
    }
    // No matching row gives an empty list, not nullopt, which is kept for failures.
    EXPECT_EQ(queryRows(da, QStringLiteral("SELECT v FROM kinds WHERE k = 0"))->size(), 0);
}

TEST_F(DataAccessTest, RowsHandedOverOneByOneHoldWhatQueryRowsReads)
{
    mem.exec({"CREATE TABLE kinds (k INTEGER PRIMARY KEY, v)",
              "INSERT INTO kinds VALUES (1, NULL), (2, ''), (3, '田径运动会·张三'), (4, 4611686018427387904),"
              " (5, -9223372036854775808), (6, 0.1), (7, 2.5), (8, x'3132'), (9, 'a' || char(0) || 'b'), (10, 12.0),"
              " (11, '12'), (12, ' 7x')"});
    // The condition holds for whatever value is bound, so both rounds read all twelve rows and the
    // type of the value changes only the way they are read.
    const QString sql = QStringLiteral("SELECT k, v FROM kinds WHERE ? IS NOT NULL ORDER BY k");
    // A date is bound by Qt, not straight: the rows then come the long way.
    for (const QVariant &from : {QVariant(1), QVariant(QDate(2026, 12, 16))}) {
        const auto want = queryRows(da, sql, SqlBinds::positional({from}));
        ASSERT_TRUE(want);
        QList<QVariantList> got;
        QStringList texts, wantTexts;
        QList<qint64> numbers, wantNumbers;
        // Field 1 is taken in three forms from the same row view: as a value, as text and as a
        // number. Taking one form must not disturb the next.
        EXPECT_TRUE(forEachRow(da, sql, SqlBinds::positional({from}), [&](const SqlRowView &row) {
            got.append({row.value(0), row.value(1)});
            texts << row.text(1);
            numbers << row.toLongLong(1);
        }));
        for (const QVariantList &row : *want) {
            // The expected text and number are derived from what queryRows returned, so the row
            // view has to convert a blob, a real or ' 7x' just as these do.
            wantTexts << jetCStr(row.at(1));
            wantNumbers << row.at(1).toLongLong();
        }
        ASSERT_EQ(want->size(), 12);
        EXPECT_EQ(got, *want) << from.toString().toStdString();
        EXPECT_EQ(texts, wantTexts) << from.toString().toStdString();
        // A null QString equals an empty one, so the list comparison above cannot tell them apart.
        // The first row holds the Null and is checked for it here.
        EXPECT_EQ(texts.first().isNull(), wantTexts.first().isNull());
        EXPECT_EQ(numbers, wantNumbers) << from.toString().toStdString();
    }
    // A failure says what queryRows says, and the statement reads again afterwards.
    SqlBatch batch(da);
    // abs of the smallest 64-bit number overflows and is an error in SQLite. Row 5 holds that
    // number, so from 5 the read fails at its first row.
    const QString failing = QStringLiteral("SELECT k, abs(v) FROM kinds WHERE k >= ? ORDER BY k");
    QSqlError want, got;
    EXPECT_FALSE(queryRows(da, failing, SqlBinds::positional({5}), &want));
    int seen = 0;
    EXPECT_FALSE(forEachRow(da, failing, SqlBinds::positional({5}), [&](const SqlRowView &) { ++seen; }, &got));
    EXPECT_EQ(got.text(), want.text());
    // The failure comes before any row is complete, so the function was not called.
    EXPECT_EQ(seen, 0);
    // From 6 on the same statement meets rows 6 to 12, seven calls. The failed run must not leave
    // the statement unusable.
    EXPECT_TRUE(forEachRow(da, failing, SqlBinds::positional({6}), [&](const SqlRowView &) { ++seen; }));
    EXPECT_EQ(seen, 7);
    EXPECT_FALSE(forEachRow(da, QStringLiteral("SELECT nope FROM kinds"), {}, [&](const SqlRowView &) {}, &got));
    EXPECT_TRUE(got.text().contains(QStringLiteral("nope"))) << got.text().toStdString();
    EXPECT_TRUE(batch.finish());
}

TEST_F(DataAccessTest, AReadThatFailsIsReportedAsQtReportsItAndTheStatementRunsAgain)
{
    mem.exec({"CREATE TABLE kinds (k INTEGER PRIMARY KEY, v)",
              "INSERT INTO kinds VALUES (1, 5), (2, -9223372036854775808), (3, 7)"});
    // The failures strike at different steps: preparing, binding, the first row and a later row.
    // In the second case row 1 has already been read when row 2 fails, and queryRows still has to
    // return nothing.
    struct Case {
        const char *sql;
        QVariantList values;
    } cases[] = {
        {"SELECT abs(?)", {std::numeric_limits<qint64>::min()}}, // fails at the first row
        {"SELECT k, abs(v) FROM kinds WHERE k >= ? ORDER BY k", {1}}, // fails at the second row
        {"SELECT nope FROM kinds WHERE k = ?", {1}},                 // fails to prepare
        {"SELECT k FROM kinds WHERE k = ? AND v = ?", {1}},          // a value is missing
    };
    for (const Case &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        QSqlError want;
        EXPECT_FALSE(readThroughQt(mem.db(), sql, c.values, &want)) << c.sql;
        for (const bool inBatch : {false, true}) {
            // The optional opens a batch only in the second round. It ends there without finish,
            // which loses nothing, as the cases only read.
            std::optional<SqlBatch> batch;
            if (inBatch)
                batch.emplace(da);
            QSqlError got;
            EXPECT_FALSE(queryRows(da, sql, SqlBinds::positional(c.values), &got)) << c.sql;
            // Text, type and native code are compared one by one, so that a caller who looks at
            // any of them gets the same answer as from Qt.
            EXPECT_EQ(got.text(), want.text()) << c.sql << (inBatch ? " in a batch" : "");
            EXPECT_EQ(got.type(), want.type()) << c.sql;
            EXPECT_EQ(got.nativeErrorCode(), want.nativeErrorCode()) << c.sql;
        }
    }
    // The statement that failed reads again, also kept in a batch, and holds nothing afterwards.
    SqlBatch batch(da);
    const QString sql = QStringLiteral("SELECT k, abs(v) FROM kinds WHERE k >= ? ORDER BY k");
    // The read breaks off at row 2 with the statement half run. The next call must start it afresh
    // with its own value: from 3 only one row remains, with abs(7).
    EXPECT_FALSE(queryRows(da, sql, SqlBinds::positional({1})));
    const auto again = queryRows(da, sql, SqlBinds::positional({3}));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, (QList<QVariantList>{{qint64(3), qint64(7)}}));
    EXPECT_TRUE(batch.finish());
    // SQLite refuses to drop a table while a statement is still reading from it, so this succeeds
    // only if the broken-off read was let go.
    EXPECT_TRUE(da.ExecSql("DROP TABLE kinds")) << da.lastError().text().toStdString();
}
