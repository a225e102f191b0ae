// Rebuilding a table for the schema changes ALTER TABLE cannot make: rows, indexes, views and
// relations survive, and a change that would break a relation or a key changes nothing.
#include "support/meetdbtest.h"

#include "meetdb/schemacreate.h"
#include "meetdb/tablerebuild.h"

#include <QSqlQuery>

namespace {

// The listing of a table with one line replaced, to say what a change may alter.
QString withLine(QString listing, const QString &from, const QString &to)
{
    EXPECT_TRUE(listing.contains(from)) << from.toStdString();
    return listing.replace(from, to);
}

QStringList allViews(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec("SELECT name, sql FROM sqlite_master WHERE type = 'view' ORDER BY name");
    while (q.next())
        out << q.value(0).toString() + ": " + q.value(1).toString();
    return out;
}

} // namespace

class TableRebuildTest : public MeetDbTest {
protected:
    void SetUp() override
    {
        MeetDbTest::SetUp();
        fillSmallMeet();
    }

    // Everything a rebuild of table must keep apart from the change it makes.
    struct Snapshot {
        QString listing;
        QStringList rows;
        QStringList views;
        QString schemaElsewhere;
    };
    Snapshot snapshot(const QString &table)
    {
        QString others = schemaListing(db());
        others.remove(tableListing(db(), table));
        return {tableListing(db(), table), tableRows(db(), table), allViews(db()), others};
    }
    void expectKept(const Snapshot &before, const QString &table, const QString &expectedListing)
    {
        EXPECT_EQ(tableListing(db(), table).toStdString(), expectedListing.toStdString());
        EXPECT_EQ(tableRows(db(), table), before.rows);
        EXPECT_EQ(allViews(db()), before.views);
        QString others = schemaListing(db());
        others.remove(tableListing(db(), table));
        EXPECT_EQ(others.toStdString(), before.schemaElsewhere.toStdString());
        EXPECT_EQ(value("PRAGMA foreign_keys").toInt(), 1);
        EXPECT_TRUE(rows("PRAGMA foreign_key_check").isEmpty());
    }
};

// ---- Column types and widths ----------------------------------------------------------------

namespace {

struct TypeChange {
    const char *table;
    const char *column;
    const char *newType;  // as an upgrade statement writes it
    const char *before;   // the column's line in the table listing, before and after
    const char *after;
};

void PrintTo(const TypeChange &c, std::ostream *os)
{
    *os << c.table << "." << c.column << " -> " << c.newType;
}

} // namespace

class ColumnTypeChangeTest : public TableRebuildTest, public testing::WithParamInterface<TypeChange> {};

TEST_P(ColumnTypeChangeTest, ChangesOnlyTheColumnAndKeepsEverythingElse)
{
    const TypeChange &c = GetParam();
    const Snapshot before = snapshot(c.table);
    QString error;
    ASSERT_TRUE(changeColumnType(db(), c.table, c.column, c.newType, &error)) << error.toStdString();
    expectKept(before, c.table, withLine(before.listing, c.before, c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnTypeChangeTest,
    testing::Values(
        // Athletes are the parent of entries, results and leg orders and the child of teams.
        TypeChange{"tb_Ath", "s", "TEXT(18)", "  s TEXT(20) nocase\n", "  s TEXT(18) nocase\n"},
        TypeChange{"tb_Ath", "name", "text(30)", "  name TEXT(26) nocase\n", "  name TEXT(30) nocase\n"},
        // A key column that relations use, with its type word from an upgrade statement.
        TypeChange{"tb_comsubevent", "subevID", "Short", "  subevID SMALLINT\n", "  subevID SMALLINT\n"},
        TypeChange{"tb_Result", "LO", "LONG", "  LO SMALLINT\n", "  LO INTEGER\n"},
        TypeChange{"tb_Result", "isDJ", "SMALLINT", "  isDJ TEXT(3) nocase\n", "  isDJ SMALLINT\n"},
        // A long text becomes fixed width, keeping its default and its comparison rule.
        TypeChange{"tb_Group", "pScore", "TEXT(100)", "  pScore MEMO nocase default '9、7、6、5、4、3、2、1'\n",
                   "  pScore TEXT(100) nocase default '9、7、6、5、4、3、2、1'\n"},
        TypeChange{"tb_Result", "isQq", "TEXT(2)", "  isQq TEXT(1) binary\n", "  isQq TEXT(2) binary\n"}),
    [](const testing::TestParamInfo<TypeChange> &info) {
        return std::string(info.param.table) + "_" + info.param.column;
    });

TEST_F(TableRebuildTest, RelationsStillCascadeAfterARebuild)
{
    QString error;
    ASSERT_TRUE(changeColumnType(db(), "tb_Ath", "s", "TEXT(18)", &error)) << error.toStdString();
    // As parent: a new bib number reaches entries, results and leg orders.
    exec({"UPDATE tb_Ath SET athID = 121 WHERE athID = 21"});
    for (const char *table : {"tb_Sign", "tb_Result", "tb_BC"})
        EXPECT_EQ(count(table, "athID = 21"), 0) << table;
    EXPECT_EQ(count("tb_Sign", "athID = 121"), 2);
    // As child: renumbered teams carry their athletes, deleted teams take them along.
    exec({"UPDATE tb_Team SET tID = 2005 WHERE tID = 2001"});
    EXPECT_EQ(count("tb_Ath", "tID = 2005"), 2);
    exec({"DELETE FROM tb_Team WHERE tID = 2005"});
    EXPECT_EQ(count("tb_Ath"), 1);
    EXPECT_EQ(count("tb_Sign", "athID = 121"), 0);
    // The clash views read the rebuilt table.
    EXPECT_EQ(rows("SELECT athID FROM vw_JDX"), QStringList{"11"});
}

TEST_F(TableRebuildTest, ChangesADefault)
{
    const Snapshot before = snapshot("tb_Team");
    QString error;
    ASSERT_TRUE(changeColumnDefault(db(), "tb_Team", "deScore", "", &error)) << error.toStdString();
    ASSERT_TRUE(changeColumnDefault(db(), "tb_Team", "Math", "0", &error)) << error.toStdString();
    QString expected = withLine(before.listing, "  deScore FLOAT default 0\n", "  deScore FLOAT\n");
    expectKept(before, "tb_Team", withLine(expected, "  Math SMALLINT\n", "  Math SMALLINT default 0\n"));
    exec({"INSERT INTO tb_Team (tID, gID) VALUES (1002, 1)"});
    EXPECT_EQ(rows("SELECT deScore, Math FROM tb_Team WHERE tID = 1002"), QStringList{"<null>|0"});
}

TEST_F(TableRebuildTest, CopiesColumnsThroughExpressions)
{
    std::optional<LiveTable> live = readLiveTable(db(), "tb_Team");
    ASSERT_TRUE(live);
    QString error;
    ASSERT_TRUE(rebuildTable(db(), *live, &error, {{"tAName", "tName || '代表队'"}})) << error.toStdString();
    EXPECT_EQ(rows("SELECT tAName FROM tb_Team ORDER BY tID"), (QStringList{"一中代表队", "一中代表队"}));
}

// ---- Relations ---------------------------------------------------------------------------------

class AddRelationTest : public TableRebuildTest {
protected:
    // The record statistics as older databases hold them: reID a 32-bit number, no relation.
    void SetUp() override
    {
        TableRebuildTest::SetUp();
        std::optional<LiveTable> old = readLiveTable(db(), "tb_recordTJ");
        ASSERT_TRUE(old);
        old->relations.clear();
        old->table.columns[0].type = ColumnType{JetType::Integer};
        QString error;
        ASSERT_TRUE(rebuildTable(db(), *old, &error)) << error.toStdString();
        exec({"DROP INDEX ix_tb_recordTJ_reID",
              "INSERT INTO tb_recordTJ (reID, athID, gID, eventID, roundID, sgID, result) VALUES"
              " (1, 11, 1, 1102, 0, 1, '10.75')"});
        ASSERT_TRUE(liveColumn(db(), "tb_recordTJ", "reID")->type == ColumnType{JetType::Integer});
    }

    SchemaRelation recordRelation() const { return meetSchema().relationsFrom("tb_recordTJ").value(0); }
};

TEST_F(AddRelationTest, AddsARelationToAFilledTable)
{
    const QStringList rowsBefore = tableRows(db(), "tb_recordTJ");
    QString error;
    ASSERT_TRUE(changeColumnType(db(), "tb_recordTJ", "reID", "BYTE", &error)) << error.toStdString();
    ASSERT_TRUE(addRelation(db(), recordRelation(), &error)) << error.toStdString();

    // The table is now as a new database makes it, with every row.
    EXPECT_TRUE(tableListing(db(), "tb_recordTJ").contains("  reID BYTE\n"));
    EXPECT_EQ(tableRows(db(), "tb_recordTJ"), rowsBefore);
    EXPECT_TRUE(tableListing(db(), "tb_recordTJ").contains("relation FKrecordTJ_reID: (reID) -> tb_record (reID), "
                                                           "update cascade, delete cascade"));
    EXPECT_TRUE(indexExists(db(), "ix_tb_recordTJ_reID"));
    exec({"UPDATE tb_record SET reID = 3 WHERE reID = 1"});
    EXPECT_EQ(count("tb_recordTJ", "reID = 3"), 2);
    exec({"DELETE FROM tb_record"});
    EXPECT_EQ(count("tb_recordTJ"), 0);
}

TEST_F(AddRelationTest, ARelationThatRowsWouldBreakChangesNothing)
{
    exec({"INSERT INTO tb_recordTJ (reID, athID, gID, eventID, roundID, sgID) VALUES (77, 11, 1, 1102, 0, 1)"});
    const Snapshot before = snapshot("tb_recordTJ");
    QString error;
    EXPECT_FALSE(addRelation(db(), recordRelation(), &error));
    EXPECT_TRUE(error.contains("tb_recordTJ")) << error.toStdString();
    EXPECT_EQ(tableListing(db(), "tb_recordTJ"), before.listing);
    EXPECT_EQ(tableRows(db(), "tb_recordTJ"), before.rows);
    EXPECT_EQ(allViews(db()), before.views);
    EXPECT_EQ(value("PRAGMA foreign_keys").toInt(), 1);
}

TEST_F(AddRelationTest, ARelationAlreadyThereIsLeftAsItIs)
{
    QString error;
    ASSERT_TRUE(addRelation(db(), recordRelation(), &error)) << error.toStdString();
    const Snapshot before = snapshot("tb_recordTJ");
    ASSERT_TRUE(addRelation(db(), recordRelation(), &error)) << error.toStdString();
    expectKept(before, "tb_recordTJ", before.listing);
}

// ---- Keys ----------------------------------------------------------------------------------------

class ReplaceKeyTest : public TableRebuildTest {
protected:
    // Grade codes as older databases hold them: one meet-wide row per code, keyed by djID.
    void SetUp() override
    {
        TableRebuildTest::SetUp();
        exec({"DROP TABLE tb_DJscore",
              "CREATE TABLE tb_DJscore (djID BYTE NOT NULL, DJcode TEXT(3) COLLATE NOCASE, "
              "djRemark TEXT(20) COLLATE NOCASE, DJadds FLOAT, sel BYTE, PRIMARY KEY (djID))",
              "INSERT INTO tb_DJscore (djID, DJcode, DJadds, sel) VALUES (1, 'WJ', 5, 1), (2, 'DJ', 3, 1)"});
    }
};

TEST_F(ReplaceKeyTest, GradeCodesGetTheirGroupKey)
{
    QString error;
    const SchemaColumn *gID = meetSchema().table("tb_DJscore")->column("gID");
    SchemaColumn column = *gID;
    column.defaultSql = "0";
    ASSERT_TRUE(addSchemaColumn(db(), "tb_DJscore", column, &error)) << error.toStdString();
    ASSERT_TRUE(replacePrimaryKey(db(), "tb_DJscore", {"gID", "djID"}, &error)) << error.toStdString();
    ASSERT_TRUE(addRelation(db(), meetSchema().relationsFrom("tb_DJscore").value(0), &error)) << error.toStdString();

    EXPECT_TRUE(tableListing(db(), "tb_DJscore").contains("  key (gID, djID)\n"));
    EXPECT_EQ(rows("SELECT gID, djID, DJcode FROM tb_DJscore ORDER BY djID"), (QStringList{"0|1|WJ", "0|2|DJ"}));
    // Each group now holds its own copy of a code, and a deleted group takes its copies along.
    exec({"INSERT INTO tb_DJscore (gID, djID, DJcode) SELECT 2, djID, DJcode FROM tb_DJscore WHERE gID = 0"});
    EXPECT_EQ(count("tb_DJscore"), 4);
    EXPECT_FALSE(tryExec("INSERT INTO tb_DJscore (gID, djID) VALUES (2, 1)"));
    exec({"DELETE FROM tb_Group WHERE gID = 2"});
    EXPECT_EQ(count("tb_DJscore"), 2);
}

TEST_F(ReplaceKeyTest, AKeyThatRowsWouldBreakChangesNothing)
{
    exec({"INSERT INTO tb_DJscore (djID, DJcode) VALUES (3, 'WJ')"});
    const Snapshot before = snapshot("tb_DJscore");
    QString error;
    EXPECT_FALSE(replacePrimaryKey(db(), "tb_DJscore", {"DJcode"}, &error)); // 'WJ' twice
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(replacePrimaryKey(db(), "tb_DJscore", {"gID"}, &error)); // no such column yet
    expectKept(before, "tb_DJscore", before.listing);
}

TEST_F(TableRebuildTest, AKeyOtherTablesNeedCannotGo)
{
    // Heats and results refer to the rounds' (gID, eventID, roundID).
    const Snapshot before = snapshot("tb_ER");
    QString error;
    EXPECT_FALSE(replacePrimaryKey(db(), "tb_ER", {"gID", "eventID", "roundID", "gcID"}, &error));
    EXPECT_FALSE(error.isEmpty());
    expectKept(before, "tb_ER", before.listing);
}

// ---- Transactions and failures -------------------------------------------------------------------

TEST_F(TableRebuildTest, InsideATransactionRefusesATableOthersReferTo)
{
    const Snapshot before = snapshot("tb_Ath");
    exec({"BEGIN"});
    QString error;
    EXPECT_FALSE(changeColumnType(db(), "tb_Ath", "s", "TEXT(18)", &error));
    EXPECT_TRUE(error.contains("tb_Sign")) << error.toStdString();
    exec({"ROLLBACK"});
    expectKept(before, "tb_Ath", before.listing);
}

TEST_F(TableRebuildTest, InsideATransactionRebuildsATableNothingReferTo)
{
    const QString before = tableListing(db(), "tb_recordTJ");
    exec({"BEGIN"});
    QString error;
    ASSERT_TRUE(changeColumnType(db(), "tb_recordTJ", "result", "TEXT(20)", &error)) << error.toStdString();
    EXPECT_TRUE(tableListing(db(), "tb_recordTJ").contains("result TEXT(20)"));
    exec({"ROLLBACK"}); // the caller's transaction decides
    EXPECT_EQ(tableListing(db(), "tb_recordTJ"), before);
    EXPECT_EQ(count("tb_recordTJ"), 1);
}

TEST_F(TableRebuildTest, InsideATransactionWithForeignKeysOffTheCallerDecides)
{
    // A caller that switched foreign keys off itself may rebuild any table in its transaction;
    // the relations are still checked before the rebuild counts as done.
    exec({"PRAGMA foreign_keys=OFF", "BEGIN"});
    QString error;
    ASSERT_TRUE(changeColumnType(db(), "tb_Ath", "s", "TEXT(18)", &error)) << error.toStdString();
    EXPECT_EQ(value("PRAGMA foreign_keys").toInt(), 0);
    exec({"INSERT INTO tb_Ath (athID, tID) VALUES (99, 9999)"}); // an orphan, allowed while keys are off
    EXPECT_FALSE(changeColumnType(db(), "tb_Ath", "s", "TEXT(20)", &error));
    EXPECT_TRUE(error.contains("tb_Ath")) << error.toStdString();
    exec({"COMMIT", "PRAGMA foreign_keys=ON"});
    EXPECT_TRUE(tableListing(db(), "tb_Ath").contains("  s TEXT(18) nocase\n"));
    EXPECT_EQ(count("tb_Sign"), 4);
}

TEST_F(TableRebuildTest, RefusesWhatItCannotDoAndSaysWhy)
{
    const Snapshot before = snapshot("tb_Ath");
    struct Case {
        const char *table;
        const char *column;
        const char *type;
    } cases[] = {
        {"tb_Ath", "s", "VARCHAR2(20)"}, // no such type
        {"tb_Ath", "nothing", "TEXT(20)"},
        {"tb_Nothing", "s", "TEXT(20)"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(changeColumnType(db(), c.table, c.column, c.type, &error)) << c.type;
        EXPECT_FALSE(error.isEmpty()) << c.type;
    }
    expectKept(before, "tb_Ath", before.listing);
}

TEST_F(TableRebuildTest, ARebuildThatFailsHalfwayChangesNothing)
{
    // The new definition makes birth a key; two athletes share an empty birth date.
    exec({"UPDATE tb_Ath SET birth = ''"});
    const Snapshot before = snapshot("tb_Ath");
    std::optional<LiveTable> live = readLiveTable(db(), "tb_Ath");
    ASSERT_TRUE(live);
    live->uniqueColumns << QStringList{"birth"};
    QString error;
    EXPECT_FALSE(rebuildTable(db(), *live, &error));
    EXPECT_TRUE(error.contains("UNIQUE")) << error.toStdString();
    expectKept(before, "tb_Ath", before.listing);
    EXPECT_FALSE(tableExists(db(), "tb_Ath_rebuild"));
}
