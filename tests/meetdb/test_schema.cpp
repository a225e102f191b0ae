// The meet database schema: the description, a database made from it, its relations, views,
// comparison rules and the connection that enforces the relations.
#include "support/meetdbtest.h"
#include "support/sourcetree.h"

#include "meetdb/connection.h"
#include "meetdb/schemacreate.h"

#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The comparing run and the rewriting run both take the path from here, so they work on the same
// file.
QString goldenPath()
{
    return sourceTreePath(QStringLiteral("tests/meetdb/cases/schema/expected.txt"));
}

} // namespace

// ---- The description ----------------------------------------------------------------------

TEST(SchemaTypes, ParsesTheTypeWordsOfTablesAndUpgradeStatements)
{
    // Case does not matter, and spaces around the width are allowed. A bare TEXT means width 255,
    // while 0 and 256 are outside the allowed widths and BYTE takes none. FLOAT and double are one
    // type, but Single is a type of its own.
    struct Case {
        const char *text;
        std::optional<ColumnType> type;
    } cases[] = {
        {"BYTE", ColumnType{JetType::Byte}},
        {"tinyint", ColumnType{JetType::TinyInt}},
        {"Short", ColumnType{JetType::SmallInt}},
        {"SMALLINT", ColumnType{JetType::SmallInt}},
        {"long", ColumnType{JetType::Integer}},
        {"INTEGER", ColumnType{JetType::Integer}},
        {"Single", ColumnType{JetType::Real}},
        {"FLOAT", ColumnType{JetType::Float}},
        {"double", ColumnType{JetType::Float}},
        {"text(18)", ColumnType{JetType::Text, 18}},
        {"TEXT ( 5 )", ColumnType{JetType::Text, 5}},
        {"TEXT", ColumnType{JetType::Text, 255}},
        {"memo", ColumnType{JetType::Memo}},
        {"LONGTEXT", ColumnType{JetType::Memo}},
        {"timestamp", ColumnType{JetType::Timestamp}},
        {"DATETIME", ColumnType{JetType::Timestamp}},
        {"TEXT(0)", std::nullopt},
        {"TEXT(256)", std::nullopt},
        {"BYTE(3)", std::nullopt},
        {"VARCHAR2", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseJetType(QString::fromLatin1(c.text)), c.type) << c.text;
}

TEST(SchemaTypes, DeclaredTypesReadBackAsTheSameType)
{
    // Writes each type out as SQL and parses it back. If two types shared one declared text, a
    // column read from a live database could come back as the wrong type.
    for (const SchemaTable &t : meetSchema().tables)
        for (const SchemaColumn &c : t.columns)
            EXPECT_EQ(parseJetType(sqliteDeclaredType(c.type)), c.type) << t.name.toStdString() << "." << c.name.toStdString();
}

// A relation pairs its columns by position, so entry i of the child list must fit entry i of the
// parent list and both lists must be equally long.
TEST(SchemaDescription, RelationsJoinKeysOfEqualType)
{
    const MeetSchema &schema = meetSchema();
    for (const SchemaRelation &r : schema.relations) {
        SCOPED_TRACE(r.name.toStdString());
        const SchemaTable *child = schema.table(r.childTable);
        const SchemaTable *parent = schema.table(r.parentTable);
        ASSERT_TRUE(child && parent);
        ASSERT_EQ(r.childColumns.size(), r.parentColumns.size());
        for (int i = 0; i < r.childColumns.size(); ++i) {
            const SchemaColumn *c = child->column(r.childColumns.at(i));
            const SchemaColumn *p = parent->column(r.parentColumns.at(i));
            ASSERT_TRUE(c && p) << r.childColumns.at(i).toStdString();
            EXPECT_TRUE(sameKeyType(c->type, p->type)) << c->name.toStdString();
        }
        // SQLite, like the engine before it, needs the parent side to be a key or unique.
        bool parentUnique = parent->primaryKey.join(',').compare(r.parentColumns.join(','), Qt::CaseInsensitive) == 0;
        // Comparing the joined names makes the number and the order of the columns count as well.
        // A unique index serves a relation that points at something other than the primary key.
        for (const SchemaIndex &ix : schema.indexesOf(r.parentTable))
            parentUnique = parentUnique
                || (ix.unique && ix.columns.join(',').compare(r.parentColumns.join(','), Qt::CaseInsensitive) == 0);
        EXPECT_TRUE(parentUnique);
        // The renumbering and deleting tests below change only the parent and rely on both
        // cascades.
        EXPECT_TRUE(r.cascadeUpdate && r.cascadeDelete);
    }
}

// SQLite keeps tables, views and indexes in one set of names and ignores their case. All of them
// therefore go lowered into one list, and a duplicate makes the set smaller than the list.
TEST(SchemaDescription, NamesAreUniqueAndIndexesNameRealColumns)
{
    const MeetSchema &schema = meetSchema();
    QStringList objects;
    for (const SchemaTable &t : schema.tables) {
        objects << t.name.toLower();
        // Work columns count too, because they join the table's own columns while they are in use
        // and would clash only then.
        QStringList columns;
        for (const SchemaColumn &c : t.columns + t.workColumns)
            columns << c.name.toLower();
        EXPECT_EQ(columns.size(), QSet<QString>(columns.begin(), columns.end()).size()) << t.name.toStdString();
        for (const QString &k : t.primaryKey)
            EXPECT_TRUE(t.column(k)) << t.name.toStdString() << "." << k.toStdString();
    }
    for (const SchemaView &v : schema.views)
        objects << v.name.toLower();
    for (const SchemaIndex &ix : schema.indexes) {
        objects << ix.name.toLower();
        const SchemaTable *t = schema.table(ix.table);
        ASSERT_TRUE(t) << ix.name.toStdString();
        for (const QString &c : ix.columns)
            EXPECT_TRUE(t->column(c)) << ix.name.toStdString() << "." << c.toStdString();
    }
    EXPECT_EQ(objects.size(), QSet<QString>(objects.begin(), objects.end()).size());
}

// ---- A new database --------------------------------------------------------------------------

class SchemaTest : public MeetDbTest {};

// The listing in cases/schema/expected.txt was checked table by table against the schema
// documentation; any change to the schema shows up as a difference to review there.
// MEET_UPDATE_GOLDEN=1 rewrites the file after such a review.
TEST_F(SchemaTest, NewDatabaseHoldsExactlyTheDocumentedSchema)
{
    const QString listing = schemaListing(db());
    QFile golden(goldenPath());
    // Any value turns rewriting on, even 0. Such a run ends without comparing, so its pass says
    // nothing about the schema.
    if (qEnvironmentVariableIsSet("MEET_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(golden.write(listing.toUtf8()), listing.toUtf8().size());
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPath().toStdString();
    const QStringList expected = QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'));
    const QStringList actual = listing.split(QLatin1Char('\n'));
    // Runs to the end of the longer list. value(i) gives an empty string past the end of the
    // shorter one, so an added or missing line of text is reported by its number instead of being
    // read out of range.
    for (int i = 0; i < std::max(expected.size(), actual.size()); ++i)
        ASSERT_EQ(actual.value(i).toStdString(), expected.value(i).toStdString()) << "line " << i + 1;
}

TEST_F(SchemaTest, DeclaredTypesStayVisibleForProbes)
{
    EXPECT_EQ(value("SELECT type FROM pragma_table_info('tb_Group') WHERE name = 'FDC'").toString(), "TEXT(16)");
    // Table and column names are found in any case.
    const std::optional<SchemaColumn> fdc = liveColumn(db(), "TB_GROUP", "fdc");
    ASSERT_TRUE(fdc);
    // The extra parentheses keep the macro from taking the comma inside the braces as the start of
    // another argument.
    EXPECT_EQ(fdc->type, (ColumnType{JetType::Text, 16}));
    EXPECT_EQ(liveColumn(db(), "tb_comsubevent", "subevID")->type.type, JetType::SmallInt);
    EXPECT_EQ(liveColumn(db(), "tb_Team", "wxHMs")->type.type, JetType::Memo);
    EXPECT_FALSE(liveColumn(db(), "tb_Team", "ctID")); // a work column, made only while it is used
    EXPECT_FALSE(liveColumn(db(), "tb_Nothing", "x"));
}

TEST_F(SchemaTest, ValuesKeepTheirKind)
{
    // A long text that looks like a number stays text; a whole number in a BYTE column stays whole.
    exec({"INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '1|0|2', '0123')",
          "INSERT INTO tb_Group (gID, gName, LRS0) VALUES (3, '丙组', '7')"});
    // SQLite chooses how a column stores values from its declared type. The bare word MEMO would
    // count as numeric and turn 0123 into 123, so this result depends on how long text is
    // declared.
    EXPECT_EQ(rows("SELECT typeof(vval), vval FROM tb_sys"), QStringList{"text|0123"});
    // The quoted 7 arrives as text and is converted, since BYTE is a numeric type to SQLite.
    EXPECT_EQ(rows("SELECT typeof(LRS0), LRS0 FROM tb_Group WHERE gID = 3"), QStringList{"integer|7"});
}

TEST_F(SchemaTest, ColumnsGetTheirDefaults)
{
    fillSmallMeet();
    // A result row written without its state columns, as the heat window writes it.
    exec({"INSERT INTO tb_Result (gID, eventID, roundID, athID) VALUES (1, 1102, 0, -1)"});
    // Writers may leave these columns out because the table definition supplies the values. mpos
    // is the one here that does not start at 0.
    EXPECT_EQ(rows("SELECT pos, mpos, score, point, rState, DJsc, JLsc FROM tb_Result WHERE athID = -1"),
              QStringList{"0|400000|0|0|0|0|0"});
    // rows() shows a null as <null>, so the empty field at the end means that Athinfo defaults to
    // an empty text.
    EXPECT_EQ(rows("SELECT LRS, pScore, optHMs, Athinfo FROM tb_Group WHERE gID = 1"),
              QStringList{"0|9、7、6、5、4、3、2、1|0|"});
    exec({"INSERT INTO tb_evDJ (evID) VALUES (102)"});
    EXPECT_EQ(rows("SELECT evID, Mode FROM tb_evDJ"), QStringList{"102|"});
}

TEST_F(SchemaTest, KeysRefuseNullAndDuplicates)
{
    fillSmallMeet();
    // Repeats an entry fillSmallMeet has already written.
    EXPECT_FALSE(tryExec("INSERT INTO tb_Sign (athID, gID, eventID) VALUES (11, 1, 1102)"));
    // An ordinary SQLite table accepts nulls in a composite primary key unless the columns are
    // declared NOT NULL. This insert and the next would otherwise get past the key.
    EXPECT_FALSE(tryExec("INSERT INTO tb_Event (gID, eventID) VALUES (NULL, 1102)"));
    EXPECT_FALSE(tryExec("INSERT INTO tb_HMDef (hmID, nHM) VALUES (2, NULL)"));
    // The key is the pair, so hmID 2 may repeat with another nHM, but (2, 5) may stand only once.
    exec({"INSERT INTO tb_HMDef (hmID, nHM) VALUES (2, 5), (2, 6)"});
    EXPECT_FALSE(tryExec("INSERT INTO tb_HMDef (hmID, nHM) VALUES (2, 5)"));
    EXPECT_FALSE(tryExec("INSERT INTO tb_ComGTeams (cgID, ctID, tID) VALUES (1, 1, 1001)"));
}

TEST_F(SchemaTest, TextComparesWithoutCaseExceptAdvancementMarks)
{
    fillSmallMeet();
    exec({"INSERT INTO tb_sys (Type, Name, vval) VALUES ('Finish', 'BackUp', '1')",
          "UPDATE tb_Result SET isQq = 'Q' WHERE athID = 11", "UPDATE tb_Result SET isQq = 'q' WHERE athID = 21"});
    EXPECT_EQ(value("SELECT vval FROM tb_sys WHERE Type = 'finish' AND Name = 'Backup'").toString(), "1");
    EXPECT_EQ(count("tb_sys", "Name IN ('BACKUP')"), 1);
    // isQq compares binary because Q and q are different marks. Under the rule of the other text
    // columns both counts would be 3.
    EXPECT_EQ(count("tb_Result", "isQq = 'Q'"), 1);
    EXPECT_EQ(count("tb_Result", "isQq = 'q'"), 2); // athlete 21 has two result rows
    // Unique names are unique regardless of case.
    exec({"INSERT INTO tb_Group (gID, gName) VALUES (3, 'U18组')"});
    // The unique index follows the column's comparison rule. SQLite folds only ASCII letters,
    // which is enough for U and u.
    EXPECT_FALSE(tryExec("INSERT INTO tb_Group (gID, gName) VALUES (4, 'u18组')"));
}

// ---- Relations ---------------------------------------------------------------------------------

TEST_F(SchemaTest, RenumberingAGroupReachesEveryRelatedTableButTheEntries)
{
    fillSmallMeet();
    // Only tb_Group is changed. tb_SG and tb_Result are reached through tb_ER, since they refer to
    // its key (gID, eventID, roundID).
    exec({"UPDATE tb_Group SET gID = 5 WHERE gID = 2"});
    struct Case {
        const char *table;
        int moved;  // rows now under group 5
        int stayed; // rows still under group 2
    } cases[] = {{"tb_Team", 1, 0}, {"tb_Event", 3, 0}, {"tb_ER", 3, 0}, {"tb_SG", 2, 0}, {"tb_Result", 2, 0},
                 {"tb_BC", 1, 0},   {"tb_DJscore", 1, 0}, {"tb_GR", 1, 0},
                 // No relation carries gID into these.
                 {"tb_Sign", 0, 3}, {"tb_recordTJ", 0, 1}};
    for (const Case &c : cases) {
        // Checking both numbers tells a moved row from one that was lost or copied.
        EXPECT_EQ(count(c.table, "gID = 5"), c.moved) << c.table;
        EXPECT_EQ(count(c.table, "gID = 2"), c.stayed) << c.table;
    }
    // The team id is a number of its own; renumbering it is the caller's work.
    EXPECT_EQ(value("SELECT tID FROM tb_Team WHERE gID = 5").toInt(), 2001);
}

TEST_F(SchemaTest, DeletingAGroupDeletesItsDependents)
{
    fillSmallMeet();
    // The four entries go down to two. Athlete 21 is deleted with its team and takes two entries
    // along; athlete 11 is in a team of group 1, so nothing its entries refer to is deleted.
    exec({"DELETE FROM tb_Group WHERE gID = 2"});
    struct Case {
        const char *table;
        int left;
    } cases[] = {
        {"tb_Team", 1},     {"tb_Ath", 1},       {"tb_Event", 1},  {"tb_ER", 1},        {"tb_SG", 1},
        {"tb_Result", 1},   {"tb_BC", 0},        {"tb_DJscore", 2}, {"tb_GR", 1},       {"tb_TeamLD", 0},
        {"tb_ExCoach", 0},  {"tb_ComGTeams", 1}, {"tb_recordTJ", 1},
        // Athlete 11 keeps both entries: the one of group 2 goes only when its deleter removes it.
        {"tb_Sign", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(count(c.table), c.left) << c.table;
    EXPECT_EQ(rows("SELECT athID, gID FROM tb_Sign ORDER BY gID"), (QStringList{"11|1", "11|2"}));
}

TEST_F(SchemaTest, RenumberingAnEventReachesEntriesRoundsHeatsAndResults)
{
    fillSmallMeet();
    exec({"UPDATE tb_JBevent SET eventID = 1103 WHERE eventID = 1102"});
    for (const char *table : {"tb_Event", "tb_Sign", "tb_ER", "tb_SG", "tb_Result", "tb_BC"}) {
        // Rows must have left 1102 and also arrived at 1103. The second check keeps a table that
        // lost its rows from passing.
        EXPECT_EQ(count(table, "eventID = 1102"), 0) << table;
        EXPECT_GT(count(table, "eventID = 1103"), 0) << table;
    }
}

TEST_F(SchemaTest, ForeignKeysRefuseOrphans)
{
    fillSmallMeet();
    EXPECT_FALSE(tryExec("INSERT INTO tb_Ath (athID, tID) VALUES (99, 9999)"));
    // Group 1 has event 1102 but no round 2 of it, and the relation needs the whole key of the
    // round to exist.
    EXPECT_FALSE(tryExec("INSERT INTO tb_Result (gID, eventID, roundID, athID) VALUES (1, 1102, 2, 11)"));
    // tb_Sign.gID has no relation: an entry may name a group id that has no row.
    exec({"INSERT INTO tb_Sign (athID, gID, eventID) VALUES (11, 77, 1102)"});
    EXPECT_TRUE(rows("PRAGMA foreign_key_check").isEmpty());
}

// Every relation on its own: the child's row follows a new parent key and goes with its parent.
class RelationCascadeTest : public MeetDbTest, public testing::WithParamInterface<std::string> {};

TEST_P(RelationCascadeTest, ChildFollowsItsParent)
{
    const MeetSchema &schema = meetSchema();
    const SchemaRelation *relation = nullptr;
    for (const SchemaRelation &r : schema.relations)
        if (r.name.toStdString() == GetParam())
            relation = &r;
    ASSERT_TRUE(relation);
    const SchemaTable *parent = schema.table(relation->parentTable);
    const SchemaTable *child = schema.table(relation->childTable);

    // One parent row and one child row whose relation columns hold 7; other key columns get a
    // filler. Other relations of the two rows are not satisfied, so they are written with
    // foreign keys off and checked only at the end of a transaction below.
    auto insertRow = [&](const SchemaTable &t, const QStringList &related) {
        QStringList names, values;
        for (const SchemaColumn &c : t.columns) {
            // Columns outside both the relation and the key are left to their defaults. If a
            // relation covers two columns of a three-column number key, the values are 7, 7 and 1.
            const bool inRelation = related.contains(c.name, Qt::CaseInsensitive);
            if (!inRelation && !t.primaryKey.contains(c.name, Qt::CaseInsensitive))
                continue;
            names << sqlName(c.name);
            values << (inRelation ? QStringLiteral("7") : c.isText() ? QStringLiteral("'k'") : QStringLiteral("1"));
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(sqlName(t.name), names.join(','), values.join(','));
    };
    // where names the child's columns and set the parent's, paired by position: the parent goes
    // from 7 to 8, and the child must then be found under 8.
    QStringList where, set;
    for (int i = 0; i < relation->childColumns.size(); ++i) {
        where << QStringLiteral("%1 = 8").arg(sqlName(relation->childColumns.at(i)));
        set << QStringLiteral("%1 = 8").arg(sqlName(relation->parentColumns.at(i)));
    }
    exec({"PRAGMA foreign_keys=OFF", insertRow(*parent, relation->parentColumns),
          insertRow(*child, relation->childColumns), "PRAGMA foreign_keys=ON", "BEGIN",
          "PRAGMA defer_foreign_keys=ON",
          QStringLiteral("UPDATE %1 SET %2").arg(sqlName(parent->name), set.join(','))});
    EXPECT_EQ(count(sqlName(child->name), where.join(" AND ")), 1);
    // Needs no WHERE, because no meet is filled in here and the table holds only the row written
    // above.
    exec({QStringLiteral("DELETE FROM %1").arg(sqlName(parent->name))});
    EXPECT_EQ(count(sqlName(child->name)), 0);
    // A COMMIT would check the deferred relations and could fail on those the two rows never
    // satisfied. Rolling back skips that check.
    exec({"ROLLBACK"});
}

// Each relation becomes a test of its own, so a failure names it. The relation name serves
// unchanged as the test name and must therefore be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllRelations, RelationCascadeTest, testing::ValuesIn([] {
                             std::vector<std::string> names;
                             for (const SchemaRelation &r : meetSchema().relations)
                                 names.push_back(r.name.toStdString());
                             return names;
                         }()),
                         [](const testing::TestParamInfo<std::string> &info) { return info.param; });

// ---- Views ---------------------------------------------------------------------------------------

TEST_F(SchemaTest, EventViewListsEachGroupsEventsWithTheCatalogue)
{
    fillSmallMeet();
    // Both groups share the catalogue event but keep their own jfBS, 1 and 2. The eventID is made
    // of agID 1 and evID 102: 1 * 1000 + 102 = 1102.
    EXPECT_EQ(rows("SELECT gID, eventID, agID, evID, event, TF, jfBS FROM vw_XM WHERE eventID = 1102 ORDER BY gID"),
              (QStringList{"1|1102|1|102|100米|径赛|1", "2|1102|1|102|100米|径赛|2"}));
}

TEST_F(SchemaTest, ClashViewsListScheduledRoundsOfEveryEntry)
{
    fillSmallMeet();
    // Athlete 21: the 100 m of group 2 (scheduled), and the combined event 410 whose sub-event
    // round (roundID 10 on event 1101) is scheduled. Group 1's round is not scheduled, and the
    // combined total (roundID 9) has no start time.
    EXPECT_EQ(rows("SELECT athID, gcID, bsTime, gerID, aName, tName FROM vw_JDX ORDER BY athID, gerID"),
              (QStringList{"11|1|09:00|2110200|张三|一中", "21|1|09:00|2110200|李四|一中"}));
    // gerID packs group, event and round: 2 * 1000000 + 1101 * 100 + 10 = 2110110. In the rows
    // above it ends in 00 because their round is 0.
    EXPECT_EQ(rows("SELECT athID, gerID FROM vw_JQN"), QStringList{"21|2110110"});
    // For athlete 21 this view holds the rows of both views above.
    EXPECT_EQ(rows("SELECT athID, gerID FROM vw_JAE WHERE athID = 21 ORDER BY gerID"),
              (QStringList{"21|2110110", "21|2110200"}));

    // A round counts as scheduled only with a unit and a start time. Each is taken away alone:
    // first gcID becomes 0, then it is 1 again with an empty bsTime.
    exec({"UPDATE tb_ER SET gcID = 0 WHERE roundID = 10"});
    EXPECT_TRUE(rows("SELECT * FROM vw_JQN").isEmpty());
    exec({"UPDATE tb_ER SET gcID = 1, bsTime = '' WHERE roundID = 10"});
    EXPECT_TRUE(rows("SELECT * FROM vw_JQN").isEmpty());
}

TEST_F(SchemaTest, ViewsAndScratchTablesCanBeMadeAgainByTheirWriters)
{
    QString error;
    exec({"DROP VIEW vw_JAE", "DROP VIEW vw_JDX", "DROP TABLE tb_FZ"});
    // The last argument creates the described view under another name.
    EXPECT_TRUE(createSchemaView(db(), "vw_JDX", &error, "vw_JDX_1")) << error.toStdString();
    EXPECT_TRUE(createSchemaTable(db(), "tb_FZ", &error)) << error.toStdString();
    EXPECT_TRUE(viewExists(db(), "VW_JDX_1"));
    EXPECT_TRUE(tableExists(db(), "tb_fz"));
    // The table exists again by now, so a writer has to drop it before making it anew.
    EXPECT_FALSE(createSchemaTable(db(), "tb_FZ", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(createSchemaView(db(), "vw_Nothing", &error));
}

TEST_F(SchemaTest, WorkColumnsComeFromTheDescription)
{
    fillSmallMeet();
    QString error;
    // A new tb_Team has no ctID, so its type has to come from the list of work columns in the
    // description.
    const SchemaColumn *ctID = meetSchema().table("tb_Team")->workColumn("ctID");
    ASSERT_TRUE(ctID);
    ASSERT_TRUE(addSchemaColumn(db(), "tb_Team", *ctID, &error)) << error.toStdString();
    EXPECT_EQ(liveColumn(db(), "tb_Team", "ctID")->type.type, JetType::SmallInt);
    // Dropping it again works while every view of the meet exists.
    exec({"ALTER TABLE tb_Team DROP COLUMN ctID"});
    EXPECT_FALSE(liveColumn(db(), "tb_Team", "ctID"));
    EXPECT_FALSE(addSchemaColumn(db(), "tb_Nothing", *ctID, &error));
}

TEST_F(SchemaTest, CreatingTwiceFailsAndLeavesTheDatabaseAsItWas)
{
    // The listing taken before and after shows that the refused run neither added nor removed
    // anything in the schema.
    const QString before = schemaListing(db());
    QString error;
    EXPECT_FALSE(createMeetSchema(db(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(schemaListing(db()), before);
}

// ---- Connections -----------------------------------------------------------------------------------

TEST(MeetConnection, EveryConnectionEnforcesRelations)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("meet.db");
    QString error;
    // SQLite keeps foreign key enforcement per connection and does not store it in the file. The
    // second connection to the same file must therefore switch it on again.
    for (const char *name : {"conn-a", "conn-b"}) {
        {
            // The inner block destroys the handle and the query before the connection is closed.
            // Qt expects neither to be in use when a connection is removed.
            QSqlDatabase db = openMeetConnection(path, name, &error);
            ASSERT_TRUE(db.isOpen()) << error.toStdString();
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("PRAGMA foreign_keys") && q.next());
            EXPECT_EQ(q.value(0).toInt(), 1) << name;
        }
        closeMeetConnection(name);
        EXPECT_FALSE(QSqlDatabase::contains(name));
    }
}

TEST(MeetConnection, RefusesAUsedNameAndReportsAFileItCannotOpen)
{
    QTemporaryDir dir;
    QString error;
    {
        QSqlDatabase db = openMeetConnection(dir.filePath("meet.db"), "conn-used", &error);
        ASSERT_TRUE(db.isOpen());
        // Adding a connection to Qt under a used name replaces the old one and would break the
        // code still holding it, so the name has to be refused first.
        QSqlDatabase again = openMeetConnection(dir.filePath("other.db"), "conn-used", &error);
        EXPECT_FALSE(again.isValid());
        EXPECT_TRUE(error.contains("conn-used"));
        EXPECT_TRUE(db.isOpen()); // the first one is untouched
    }
    closeMeetConnection("conn-used");

    // Emptied so that the text of the refusal above cannot pass for the next error.
    error.clear();
    // SQLite creates a missing file but not a missing folder, so this cannot open. The failed
    // connection must also be removed, or its name would stay taken.
    QSqlDatabase bad = openMeetConnection(dir.filePath("missing/folder/meet.db"), "conn-bad", &error);
    EXPECT_FALSE(bad.isValid());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QSqlDatabase::contains("conn-bad"));
}
