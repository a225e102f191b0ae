/*
 * Opens recordsets over a small SQL database and checks moving, editing, adding, deleting,
 * filtering, sorting and reading again. The fixture fills two tables and hands the database to a
 * DataAccess; a test works on a recordset from OpenRs and then queries the tables through the
 * MemoryDb, so an edit counts as saved when the table shows it, not merely the recordset. RunSqlNu
 * is a running count of refused edits and failed writes, so a test that compares it depends on the
 * order of its steps.
 */
#include "core/dataaccess.h"
#include "core/recordset.h"
#include "support/memorydb.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so the row ids and counts expected below
// start from the three groups and four teams of SetUp.
class RecordsetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // tb_Team declares no key, so nothing in the table tells two equal teams apart. Team 1002
        // gets an explicit Null score, which the column's default of 0 does not replace. The CHECK
        // on gName gives a later test a write that the table itself refuses.
        mem.exec({"CREATE TABLE tb_Group (gID INTEGER PRIMARY KEY, gName TEXT CHECK (gName <> ''), "
                  "GgID INTEGER)",
                  "CREATE TABLE tb_Team (tID INTEGER, gID INTEGER, tName TEXT, "
                  "score REAL DEFAULT 0)",
                  "INSERT INTO tb_Group VALUES (1, '男子甲组', 1), (2, '女子甲组', 2), "
                  "(3, '男子乙组', 1)",
                  "INSERT INTO tb_Team VALUES (1001, 1, '一中', 5), (1002, 1, '二中', NULL), "
                  "(2001, 2, '一中', 7.5), (3001, 3, '三中', 2)"});
        da.setDatabase(mem.db());
    }

    // Walks from the first row to the end under the filter and sort in force. It leaves the
    // recordset at Eof, so a caller must move before reading a value. A Null would come out as 0,
    // which does not arise for the tID values read here.
    QList<qlonglong> column(Recordset &rs, const QString &field)
    {
        QList<qlonglong> out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            out << rs.value(field).toLongLong();
        return out;
    }

    // Members are destroyed in reverse order, so da goes before the database it was given.
    MemoryDb mem;
    DataAccess da;
};

} // namespace

TEST_F(RecordsetTest, ReadsFieldsByNameAndPositionAndMoves)
{
    // The ORDER BY fixes the walk as 1001, 1002, 2001, 3001, on which the position checks below
    // rely.
    auto rs = da.OpenRs("SELECT T.tID, T.tName, G.gName, G.gID FROM tb_Team T "
                        "INNER JOIN tb_Group G ON T.gID=G.gID ORDER BY T.tID");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->fieldCount(), 4);
    EXPECT_EQ(rs->fieldName(2), "gName");
    // Field names match without regard to case, may be qualified by the real table name though the
    // query uses the alias G, and may stand in brackets. An unknown name gives -1.
    EXPECT_EQ(rs->fieldIndex("TNAME"), 1);
    EXPECT_EQ(rs->fieldIndex("tb_Group.gID"), 3);
    EXPECT_EQ(rs->fieldIndex("[gName]"), 2);
    EXPECT_EQ(rs->fieldIndex("nope"), -1);
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(rs->value(0).toInt(), 1001);
    EXPECT_EQ(rs->text("gName"), "男子甲组");
    rs->MoveLast();
    EXPECT_EQ(rs->value("tID").toInt(), 3001);
    // Positions count from 1, so the last of four rows is 4.
    EXPECT_EQ(rs->AbsolutePosition(), 4);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_FALSE(rs->value(0).isValid());
    // From Eof the first step back lands on the last row, 3001, and the second on 2001.
    rs->MovePrevious();
    rs->MovePrevious();
    EXPECT_EQ(rs->value(0).toInt(), 2001);
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());

    auto empty = da.OpenRs("SELECT * FROM tb_Team WHERE tID < 0");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->Bof());
    EXPECT_EQ(empty->fieldCount(), 4);   // the fields are known without rows
}

TEST_F(RecordsetTest, NullReadsAsInvalidAndAsEmptyText)
{
    // A Null score must differ from a stored 0: the value is an invalid QVariant, while text()
    // turns it into an empty string.
    auto rs = da.OpenRs("SELECT score FROM tb_Team WHERE tID=1002");
    ASSERT_TRUE(rs);
    EXPECT_FALSE(rs->value("score").isValid());
    EXPECT_EQ(rs->text("score"), "");
}

TEST_F(RecordsetTest, EditsAreWrittenToTheirRow)
{
    // Two rows alike in every column read: the edit must reach only the current one.
    mem.exec({"CREATE TABLE tb_sys (Type TEXT, Name TEXT, vval TEXT)",
              "INSERT INTO tb_sys VALUES ('A', 'x', '0'), ('A', 'y', '0')"});
    // Name is used for sorting but is not among the columns read, so the recordset needs some
    // other hold on the row it stands on. MoveNext then goes from x to y.
    auto rs = da.OpenRs("Select vval From tb_sys Where Type='A' Order By Name");
    ASSERT_TRUE(rs);
    rs->MoveNext();
    // The quotes would end an SQL literal if the value were pasted into a statement unescaped. The
    // bar is also the separator in the output of mem.rows, hence the third part in the row
    // expected for y.
    ASSERT_TRUE(rs->setValue("vval", QStringLiteral("it's \"1\"|2")));
    EXPECT_TRUE(rs->EditPending());
    EXPECT_TRUE(rs->Update());
    EXPECT_FALSE(rs->EditPending());
    EXPECT_EQ(mem.rows("SELECT Name, vval FROM tb_sys ORDER BY Name"),
              (QStringList{"x|0", "y|it's \"1\"|2"}));

    // Leaving an edited row saves it; so does closing the recordset.
    rs->MoveFirst();
    rs->setValue(0, QStringLiteral("a"));
    rs->MoveNext();
    rs->setValue(0, QStringLiteral("b"));
    // No further move follows the edit of y, so Close is the step that has to write "b".
    rs->Close();
    EXPECT_EQ(mem.rows("SELECT vval FROM tb_sys ORDER BY Name"), (QStringList{"a", "b"}));
    // The saves made by MoveNext and Close are not checked through a return value here; a failure
    // would show in this count.
    EXPECT_EQ(da.RunSqlNu, 0);
}

TEST_F(RecordsetTest, EditsOfAJoinGoToTheColumnsTable)
{
    // One row of a join changes a team's name (written first) and its group's name.
    auto editThroughJoin = [&](int tID, const QString &tName, const QString &gName) {
        // The <t> in the text takes its value from the name and value that follow it: 2001 gives
        // the row where T.tID is 2001.
        auto rs = da.OpenRs("SELECT T.tName, G.gName, T.score FROM tb_Team T "
                            "INNER JOIN tb_Group G ON T.gID=G.gID WHERE T.tID=<t>",
                            "t", QString::number(tID));
        EXPECT_TRUE(rs);
        // EXPECT_TRUE does not leave the lambda, so rs is tested again before use. A refused
        // setValue stops the chain before Update.
        return rs && rs->setValue("tName", tName) && rs->setValue("gName", gName)
               && rs->Update();
    };
    EXPECT_TRUE(editThroughJoin(2001, QStringLiteral("一中附中"), QStringLiteral("女子A组")));
    EXPECT_EQ(mem.rows("SELECT tName FROM tb_Team WHERE gID=2"), QStringList{"一中附中"});
    // Team 1001 bore the same name as 2001 before the edit, so a write that looked for the row by
    // its old name would have changed it too.
    EXPECT_EQ(mem.rows("SELECT tName FROM tb_Team WHERE tID=1001"), QStringList{"一中"});
    EXPECT_EQ(mem.rows("SELECT gName FROM tb_Group ORDER BY gID"),
              (QStringList{"男子甲组", "女子A组", "男子乙组"}));

    // The group's table refuses the empty name: the team's change goes back as well.
    EXPECT_FALSE(editThroughJoin(3001, QStringLiteral("三中附中"), QString("")));
    // One failed Update counts once, although it concerned two tables.
    EXPECT_EQ(da.RunSqlNu, 1);
    EXPECT_EQ(mem.rows("SELECT T.tName, G.gName FROM tb_Team T, tb_Group G "
                       "WHERE T.tID=3001 AND G.gID=3"),
              QStringList{"三中|男子乙组"});
}

TEST_F(RecordsetTest, AddNewWritesTheRowAndReadsBackItsDefaults)
{
    // No group matches, so the recordset starts empty but still knows its fields. The added row
    // gets gID 4, which the WHERE would exclude, and yet it stays in the recordset as its current
    // row.
    auto rs = da.OpenRs("SELECT * FROM tb_Group WHERE gID > 100");
    ASSERT_TRUE(rs);
    rs->AddNew();
    rs->setValue("gName", QStringLiteral("女子'乙'组"));
    // gID is left unset on purpose: SQLite numbers an INTEGER PRIMARY KEY itself, here one above
    // the largest, 3 + 1 = 4.
    rs->setValue("GgID", 2);
    ASSERT_TRUE(rs->Update());
    EXPECT_EQ(rs->value("gID").toInt(), 4);   // numbered by the table
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->setValue("GgID", 4);                  // the new row can be edited again
    ASSERT_TRUE(rs->Update());
    EXPECT_EQ(mem.rows("SELECT * FROM tb_Group WHERE gID=4"), QStringList{"4|女子'乙'组|4"});

    auto teams = da.OpenRs("SELECT tID, tName, score FROM tb_Team WHERE 1=0");
    ASSERT_TRUE(teams);
    teams->AddNew();
    // With tID alone set, tName stays Null and score takes the column's default. The recordset
    // must read the row back to know that 0.
    teams->setValue("tID", 4001);
    ASSERT_TRUE(teams->Update());
    EXPECT_EQ(teams->value("score").toDouble(), 0.0);
    EXPECT_EQ(mem.rows("SELECT tID, tName, score FROM tb_Team WHERE tID=4001"),
              QStringList{"4001|<null>|0"});

    teams->AddNew();
    teams->setValue("tID", 4002);
    // Cancelling drops the pending row from the recordset as well: the count stays at 1, which is
    // team 4001.
    teams->CancelUpdate();
    EXPECT_EQ(teams->RecordCount(), 1);
    EXPECT_EQ(mem.rows("SELECT count(*) FROM tb_Team WHERE tID=4002"), QStringList{"0"});
}

TEST_F(RecordsetTest, RefusedEditsAreCountedAndUndone)
{
    auto rs = da.OpenRs("SELECT tID, tName, score * 2 AS twice FROM tb_Team WHERE tID=1001");
    ASSERT_TRUE(rs);
    EXPECT_FALSE(rs->setValue("twice", 3));     // computed: cannot be written
    EXPECT_FALSE(rs->setValue("nope", 3));
    // Each refused setValue adds one to the count, even though no statement reached the table.
    EXPECT_EQ(da.RunSqlNu, 2);

    // Changed underneath since it was read: the optimistic write fails.
    rs->setValue("tName", QStringLiteral("新名"));
    // This goes past the recordset, which still holds 一中 as the value it read. The coming Update
    // therefore no longer finds the row as it knew it.
    mem.exec({"UPDATE tb_Team SET tName='别名' WHERE tID=1001"});
    EXPECT_FALSE(rs->Update());
    EXPECT_EQ(da.RunSqlNu, 3);
    EXPECT_EQ(rs->text("tName"), "一中");       // shows what was read again, not the lost edit
    EXPECT_EQ(mem.rows("SELECT tName FROM tb_Team WHERE tID=1001"), QStringList{"别名"});
}

// One set of edits made through a recordset whose row was changed by another after it was read,
// with the outcome expected for them.
struct RivalEditCase {
    const char *name;
    QStringList second;     // "field=value" edits of the second recordset
    bool secondWritten;
    const char *row;        // tName|score of row 1001 afterwards
};

// The check for a rival change covers the fields being written, not the whole row. Writing score=9
// alone succeeds because score is still 5, although tName has become 二中. Writing score and tName
// together fails on tName and must leave score at 5, so an Update is written whole or not at all.
TEST_F(RecordsetTest, SecondEditOfARowAnotherRecordsetChangedFailsAndChangesNothing)
{
    // Both read row 1001 of one table; the first changes its name and saves.
    const RivalEditCase cases[] = {
        {"same field", {"tName=三中"}, false, "二中|5"},
        {"same field and another", {"score=9", "tName=三中"}, false, "二中|5"},
        {"another field only", {"score=9"}, true, "二中|9"},
    };
    for (const RivalEditCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has left 二中 and perhaps score 9 behind, and the count may be 1; both go
        // back to their start.
        mem.exec({"UPDATE tb_Team SET tName='一中', score=5 WHERE tID=1001"});
        da.RunSqlNu = 0;
        // Both recordsets must be open before the first one saves, otherwise the second would read
        // 二中 and there would be no conflict.
        auto first = da.OpenRs("SELECT * FROM tb_Team WHERE tID=1001");
        auto second = da.OpenRs("SELECT * FROM tb_Team WHERE tID=1001");
        ASSERT_TRUE(first && second);
        ASSERT_TRUE(first->setValue("tName", QStringLiteral("二中")));
        ASSERT_TRUE(first->Update());
        // An edit is split at its first "=": "score=9" gives the field score and the text 9.
        for (const QString &edit : c.second)
            ASSERT_TRUE(second->setValue(edit.section(QLatin1Char('='), 0, 0), edit.section(QLatin1Char('='), 1)));
        EXPECT_EQ(second->Update(), c.secondWritten);
        EXPECT_EQ(da.RunSqlNu, c.secondWritten ? 0 : 1);
        EXPECT_EQ(mem.rows("SELECT tName, score FROM tb_Team WHERE tID=1001"), QStringList{c.row});
        if (!c.secondWritten)
            EXPECT_EQ(second->text("tName"), "一中");   // its own reading, not the lost edit
    }
}

TEST_F(RecordsetTest, DeleteRemovesRowsWhileWalking)
{
    auto rs = da.OpenRs("SELECT tID FROM tb_Team ORDER BY tID");
    ASSERT_TRUE(rs);
    // After Delete, MoveNext must go to the row behind the deleted one. If Delete itself moved on,
    // this MoveNext would skip 1002 once 1001 was gone.
    while (!rs->Eof()) {
        if (rs->value("tID").toInt() < 3000)
            EXPECT_TRUE(rs->Delete());
        rs->MoveNext();
    }
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(column(*rs, "tID"), QList<qlonglong>{3001});
    EXPECT_EQ(mem.rows("SELECT tID FROM tb_Team"), QStringList{"3001"});
}

TEST_F(RecordsetTest, FilterSelectsRows)
{
    auto rs = da.OpenRs("SELECT T.tID, T.gID, T.tName, T.score, G.gName FROM tb_Team T "
                        "INNER JOIN tb_Group G ON G.gID=T.gID ORDER BY T.tID");
    ASSERT_TRUE(rs);
    // Here "= Null" finds the Null row and "<> NULL" the others, whereas in SQL neither comparison
    // is ever true. An ordering test such as "score >= 5" leaves the Null row out. Like takes both
    // * and % as wildcards, keywords may be in either case, and an empty text lifts the filter.
    struct Case { const char *filter; QList<qlonglong> ids; } cases[] = {
        {"gID = 1", {1001, 1002}},
        {"gID = 1 And tName = '二中'", {1002}},
        {"tName='一中' or gID=3", {1001, 2001, 3001}},
        {"(gID = 1 Or gID = 2) And score > 6", {2001}},
        {"score = Null", {1002}},
        {"score <> NULL", {1001, 2001, 3001}},
        {"score >= 5", {1001, 2001}},
        {"gName Like '男子*'", {1001, 1002, 3001}},
        {"gName LIKE '%甲组'", {1001, 1002, 2001}},
        {"tName <> '一中'", {1002, 3001}},
        {"NOT gID = 1", {2001, 3001}},
        {"tID > 9999", {}},
        {"", {1001, 1002, 2001, 3001}},
    };
    for (const Case &c : cases) {
        // A new filter replaces the one before and does not narrow it: "gID = 1" would otherwise
        // leave no 2001 for the third case to find.
        ASSERT_TRUE(rs->setFilter(QString::fromUtf8(c.filter))) << c.filter;
        EXPECT_EQ(column(*rs, "tID"), c.ids) << c.filter;
        EXPECT_EQ(rs->RecordCount(), c.ids.size()) << c.filter;
    }
    // The rejected texts lack an operand, name an unknown field, or leave a parenthesis or a quote
    // open.
    rs->setFilter("gID = 2");
    for (const char *bad : {"gID =", "nope = 1", "gID = 1 And", "(gID = 1", "gName = 'x"})
        EXPECT_FALSE(rs->setFilter(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(rs->filter(), "gID = 2");        // a bad text leaves the filter as it was
    EXPECT_EQ(column(*rs, "tID"), QList<qlonglong>{2001});
}

TEST_F(RecordsetTest, SortFindAndRequery)
{
    auto rs = da.OpenRs("SELECT tID, gID, score FROM tb_Team");
    ASSERT_TRUE(rs);
    // The later key decides among equals: 1001 and 1002 share gID 1 and follow each other by tID.
    ASSERT_TRUE(rs->setSort("gID DESC, tID"));
    EXPECT_EQ(column(*rs, "tID"), (QList<qlonglong>{3001, 2001, 1001, 1002}));
    ASSERT_TRUE(rs->setSort("score"));           // Null first, then by value
    EXPECT_EQ(column(*rs, "tID"), (QList<qlonglong>{1002, 3001, 1001, 2001}));
    // The refused sort leaves the order by score in force; the searches below rely on 1002, 3001,
    // 1001, 2001.
    EXPECT_FALSE(rs->setSort("nope"));

    rs->MoveFirst();
    // Find starts with the current row itself, so it stops at 1002 without moving. Repeating a
    // search therefore needs a MoveNext first, or it would find the same row again.
    EXPECT_TRUE(rs->Find("gID = 1"));
    EXPECT_EQ(rs->value("tID").toInt(), 1002);
    rs->MoveNext();
    EXPECT_TRUE(rs->Find("gID = 1"));
    EXPECT_EQ(rs->value("tID").toInt(), 1001);
    rs->MoveNext();
    EXPECT_FALSE(rs->Find("gID = 1"));
    EXPECT_TRUE(rs->Eof());
    rs->MoveLast();
    // With false the search runs backwards, from 2001 over 1001 to 3001.
    EXPECT_TRUE(rs->Find("gID = 3", false));
    EXPECT_EQ(rs->value("tID").toInt(), 3001);

    mem.exec({"INSERT INTO tb_Team VALUES (1003, 1, '四中', 1)"});
    rs->setFilter("gID = 1");
    // Requery fetches the new row and applies filter and sort again: of group 1, the scores Null,
    // 1 and 5 give 1002, 1003, 1001.
    ASSERT_TRUE(rs->Requery());
    EXPECT_EQ(column(*rs, "tID"), (QList<qlonglong>{1002, 1003, 1001})); // sort kept too
}

TEST_F(RecordsetTest, ATextOpenedAgainReadsItsTablesAsTheyAreNow)
{
    const QString text = QStringLiteral("SELECT * FROM tb_Team WHERE tID = 1001");
    // Returns the number of fields, or -1 if opening, finding, editing or saving fails, so one
    // comparison covers the whole round.
    const auto writeName = [&](const QString &name) {
        auto rs = da.OpenRs(text);
        if (!rs || rs->Eof() || !rs->setValue(QStringLiteral("tName"), name) || !rs->Update())
            return -1;
        return rs->fieldCount();
    };
    EXPECT_EQ(writeName(QStringLiteral("一中甲")), 4);
    // A column added since: read, and the row still written back.
    mem.exec({"ALTER TABLE tb_Team ADD COLUMN remark TEXT DEFAULT '新'"});
    // The same text now has to yield five fields; column details kept from the first opening would
    // give 4 or spoil the write.
    EXPECT_EQ(writeName(QStringLiteral("一中乙")), 5);
    EXPECT_EQ(mem.rows("SELECT tName, remark FROM tb_Team WHERE tID = 1001"), QStringList{"一中乙|新"});
    auto rs = da.OpenRs(text);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->text(QStringLiteral("remark")), "新");

    // The table become a view of another: its rows are read all the same.
    mem.exec({"ALTER TABLE tb_Team RENAME TO tb_TeamOld", "CREATE VIEW tb_Team AS SELECT * FROM tb_TeamOld"});
    rs = da.OpenRs(text);
    ASSERT_TRUE(rs);
    // The view passes on the columns of the renamed table, the added remark among them.
    EXPECT_EQ(rs->fieldCount(), 5);
    EXPECT_EQ(rs->text(QStringLiteral("tName")), "一中乙");
}
