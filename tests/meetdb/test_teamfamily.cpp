/*
 * Checks how one unit (a tb_Team row) is kept in step across a group family, meaning a main group
 * and its sub-groups. A row's tID is its group id times 1000 plus a number that the whole family
 * shares, so number 2 in groups 1 to 3 is 1002, 2002 and 3002. Most tests seed rows through the
 * fixture meet, make one AddModfiyTeam call, then compare table contents, the failure record and
 * the message boxes caught by the hook. The later tests cover the column/value text that carries
 * extra fields and the renumbering that closes gaps. A refused call must leave the tables as they
 * were and no transaction open.
 */
#include "meetdb/teamfamily.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// Main group 1 (甲组) with sub-groups 2 (甲组A) and 3 (甲组B); main group 4 (乙组) alone;
// group 0 holds the meet-wide rows.
class TeamFamilyTest : public testing::Test {
protected:
    // The third argument of addGroup is the main group's id, which is what makes 1, 2 and 3 one
    // family. A fatal failure here makes gtest skip the test body, so no test runs on a meet that
    // did not open.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(0, QStringLiteral("无效组"));
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("甲组B"), 1);
        meet.addGroup(4, QStringLiteral("乙组"));
    }

    // Every unit row as "tID|gID|tName|tAName|TZ|Leader".
    QStringList teams()
    {
        // IFNULL lets a column that was never written and one written empty read alike, so a row
        // with neither TZ nor Leader ends in "||".
        return meet.rows(QStringLiteral("SELECT tID, gID, tName, tAName, IFNULL(TZ, ''), IFNULL(Leader, '')"
                                        " FROM tb_Team ORDER BY tID"));
    }
    // Makes writes of one group fail, as a full disk or a broken row would.
    void refuseWritesInGroup3(bool refuse)
    {
        // Dropping with IF EXISTS first lets the helper be called in any state and any number of
        // times; creating a trigger that already exists would fail.
        meet.exec({QStringLiteral("DROP TRIGGER IF EXISTS refuse_ins"), QStringLiteral("DROP TRIGGER IF EXISTS refuse_upd"),
                   QStringLiteral("DROP TRIGGER IF EXISTS refuse_del")});
        if (!refuse)
            return;
        // In SQLite, RAISE(ABORT) undoes just the statement that fired it and leaves the
        // transaction open with its earlier writes. Rows already written for groups 1 and 2
        // therefore vanish only if the tested call rolls back itself. The delete trigger watches
        // tID 3001, the group 3 row of unit number 1, so tests that rely on it must seed the unit
        // under that number.
        meet.exec({QStringLiteral("CREATE TRIGGER refuse_ins BEFORE INSERT ON tb_Team WHEN NEW.gID = 3"
                                  " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                   QStringLiteral("CREATE TRIGGER refuse_upd BEFORE UPDATE ON tb_Team WHEN NEW.gID = 3"
                                  " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                   QStringLiteral("CREATE TRIGGER refuse_del BEFORE DELETE ON tb_Ath WHEN OLD.tID = 3001"
                                  " BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    }
    // No transaction may be left open after a call.
    void expectNoOpenTransaction()
    {
        // SQLite does not nest plain transactions, so a BEGIN that succeeds proves none was open
        // on this connection. The rollback ends the probe itself, leaving the connection as it was
        // found.
        QSqlDatabase db = meet.db();
        ASSERT_TRUE(db.transaction());
        EXPECT_TRUE(db.rollback());
    }

    // Each test gets its own fixture object, but a test that loops over cases shares one meet and
    // one box list, so it must clear the rows and boxes between cases itself.
    FixtureMeet meet;
    MsgBoxHook boxes;
};

// Naming a sub-group is enough to reach the whole family: 甲组A is group 2, yet rows appear in 1, 2
// and 3 under the same number.
TEST_F(TeamFamilyTest, NewUnitGetsOneRowPerGroupOfTheFamily)
{
    TeamFamilyFailure failure;
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("甲组A"), .tName = QStringLiteral("一中"),
                                          .tAName = QStringLiteral("第一中学")}, &failure));
    EXPECT_EQ(teams(), QStringList({"1001|1|一中|第一中学||", "2001|2|一中|第一中学||", "3001|3|一中|第一中学||"}));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The next unit takes the next number in every group.
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("二中")}));
    // Number 1 is taken, so this unit gets 2 everywhere. The group was given as the id text "1"
    // this time, not as a name.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE tName = '二中' ORDER BY tID")),
              QStringList({"1002", "2002", "3002"}));
    expectNoOpenTransaction();
}

// One starting state of group 4 and the number the next unit must get from it.
struct NumberCase {
    const char *name;
    QStringList existing;   // "tID|gID|tName"
    int expected;           // the new unit's tID in group 4
};

// The next number is the highest in use plus one; gaps are not filled. With 4003 and 4007 present
// the new unit is 4008, not 4004.
TEST_F(TeamFamilyTest, NewUnitNumberFollowsTheHighestOfTheFamily)
{
    const NumberCase cases[] = {
        {"no unit yet", {}, 4001},
        {"highest 4007", {"4003|4|甲", "4007|4|乙"}, 4008},
        {"the last number is still given", {"4998|4|甲"}, 4999},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the 新队 of the previous case would still be there, and the call would meet
        // an existing unit instead of adding one.
        meet.exec({QStringLiteral("DELETE FROM tb_Team WHERE gID = 4")});
        for (const QString &row : c.existing) {
            // The tID is split back into the number that addTeam expects: "4003|4|甲" becomes
            // addTeam(4, 3, "甲").
            const QStringList f = row.split(QLatin1Char('|'));
            meet.addTeam(f[1].toInt(), f[0].toInt() % 1000, f[2]);
        }
        EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("4"), .tName = QStringLiteral("新队")}));
        EXPECT_EQ(meet.value(QStringLiteral("SELECT tID FROM tb_Team WHERE tName = '新队'")).toInt(), c.expected);
    }
}

// The highest number has to be taken over all groups of the family. Group 1 alone stops at 1001
// and would suggest number 2, but 2005 exists, so the new unit gets 5 + 1 = 6 in every group.
TEST_F(TeamFamilyTest, NewUnitNeverTakesANumberASubGroupStillHolds)
{
    // A sub-group row left over under number 5 belongs to another unit.
    meet.addTeam(1, 1, QStringLiteral("一中"));
    meet.addTeam(2, 1, QStringLiteral("一中"));
    // addTeam returns the tID, here 2005, so the athlete can be tied to that row.
    const int leftover = meet.addTeam(2, 5, QStringLiteral("旧队"));
    meet.addAthlete(1, leftover, QStringLiteral("张三"));
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("三中")}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE tName = '三中' ORDER BY tID")),
              QStringList({"1006", "2006", "3006"}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT tName FROM tb_Team WHERE tID = 2005")).toString(), QStringLiteral("旧队"));
}

// After 4999 the sum would give 5000, which falls in the range of group 5. The call must refuse
// with step 2, write nothing and show one box.
TEST_F(TeamFamilyTest, NoNumberBeyond999)
{
    meet.addTeam(4, 999, QStringLiteral("末队"));
    TeamFamilyFailure failure;
    EXPECT_FALSE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("4"), .tName = QStringLiteral("新队")}, &failure));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team")), 1);
    EXPECT_EQ(failure.step, 2);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("AddModfiyTeam ErrNo:2"));
}

// One group text as a caller may pass it, and the main group whose family must receive the unit.
struct GroupCase {
    const char *group;
    int expectedGroup;      // 0: not found
};

TEST_F(TeamFamilyTest, GroupIsFoundByIdTextElseByName)
{
    // These two names look like ids. They show that the text is tried as an id first and as a name
    // only when no usable group has that id.
    meet.addGroup(5, QStringLiteral("9"));
    meet.addGroup(6, QStringLiteral("0"));
    const GroupCase cases[] = {
        {"3", 1},          // a sub-group's id: its main group's family
        {"甲组B", 1},
        {"4", 4},
        {"9", 5},          // no group 9: the group named "9"
        {"0", 6},          // group 0 holds no units: the group named "0"
        {"99", 0},
        {"无此组", 0},
    };
    for (const GroupCase &c : cases) {
        SCOPED_TRACE(c.group);
        meet.exec({QStringLiteral("DELETE FROM tb_Team")});
        boxes.clear();
        TeamFamilyFailure failure;
        const bool ok = AddModfiyTeam(meet.da(), {.group = QString::fromUtf8(c.group), .tName = QStringLiteral("一中")},
                                      &failure);
        EXPECT_EQ(ok, c.expectedGroup != 0);
        EXPECT_EQ(failure.groupMissing, c.expectedGroup == 0);
        EXPECT_TRUE(boxes.shown().isEmpty());   // a missing group is answered without a box
        // A family's main group has its lowest id in this fixture, so min(gID) tells which family
        // was written: "3" fills groups 1, 2 and 3 and gives 1.
        if (c.expectedGroup)
            EXPECT_EQ(meet.value(QStringLiteral("SELECT min(gID) FROM tb_Team")).toInt(), c.expectedGroup);
        else
            EXPECT_EQ(meet.count(QStringLiteral("tb_Team")), 0);
    }
}

TEST_F(TeamFamilyTest, FullNameIsCutTo36Characters)
{
    // 36 copies of one character plus 4 more make 40. The character takes a single QChar, so
    // left(36) cuts on a character boundary and drops just the suffix.
    const QString longName = QString(36, QChar(0x4E2D)) + QStringLiteral("学校名称");
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("4"), .tName = QStringLiteral("一中"), .tAName = longName}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT tAName FROM tb_Team")).toString(), longName.left(36));
}

TEST_F(TeamFamilyTest, ExistingUnitWithNothingToChangeRollsBackWithStep4)
{
    // Groups 2 and 3 lack the unit, so the call has rows to add there, but the row in group 1 gets
    // no new value. That alone fails the call, and the additions must be undone with it.
    meet.addTeam(1, 1, QStringLiteral("一中"), QStringLiteral("旧名"));
    TeamFamilyFailure failure;
    EXPECT_FALSE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("一中")}, &failure));
    EXPECT_EQ(teams(), QStringList({"1001|1|一中|旧名||"}));   // the sub-group rows were not kept either
    ASSERT_EQ(boxes.shown().size(), 1);
    // The prompt ends in 0 with no text after it, unlike a refused write, where the database's own
    // message follows.
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("添加/修改 单位 发生未知错误！\r\n\r\n0："));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("AddModfiyTeam ErrNo:4"));
    EXPECT_EQ(boxes.shown()[0].style, 16);
    EXPECT_EQ(failure.step, 4);
    expectNoOpenTransaction();
}

// Here the extra fields give the existing rows something to change, so the call passes. The added
// row takes number 2 from its siblings, not a fresh one, and carries the same fields.
TEST_F(TeamFamilyTest, MissingSubGroupRowIsAddedAndTheOthersUpdatedInOneCall)
{
    meet.addTeam(1, 2, QStringLiteral("一中"));
    meet.addTeam(2, 2, QStringLiteral("一中"));
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("一中"),
                                          .fields = teamFieldText({"TZ", "Leader"}, {"王团长", "李领队"})}));
    EXPECT_EQ(teams(), QStringList({"1002|1|一中||王团长|李领队", "2002|2|一中||王团长|李领队",
                                    "3002|3|一中||王团长|李领队"}));
}

// The name finds 1001 in group 1, and its number then identifies 2001 as the same unit although
// the name there differs. Both are renamed, and no second row is added in group 2.
TEST_F(TeamFamilyTest, SubGroupRowUnderAnotherNameIsTheFamilysRow)
{
    meet.addTeam(1, 1, QStringLiteral("一中"));
    meet.addTeam(2, 1, QStringLiteral("一中学"));   // same number, name drifted
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("一中"),
                                          .newTName = QStringLiteral("市一中")}));
    // The group that lacked the unit gets it under the name the others now carry.
    EXPECT_EQ(teams(), QStringList({"1001|1|市一中|||", "2001|2|市一中|||", "3001|3|市一中|||"}));
}

// The name points to number 1 in group 1 and to number 2 in group 2, so no single number stands
// for the unit. The call must stop with step 3 before it deletes or writes, and the description
// must name the unit.
TEST_F(TeamFamilyTest, FamilyWhoseNumbersDisagreeIsRefused)
{
    // 甲组A holds 一中 under number 2; its row 1 is another unit, whose athletes must not go.
    meet.addTeam(1, 1, QStringLiteral("一中"));
    const int other = meet.addTeam(2, 1, QStringLiteral("二中"));
    meet.addTeam(2, 2, QStringLiteral("一中"));
    meet.addAthlete(7, other, QStringLiteral("李四"));
    const QStringList before = teams();
    TeamFamilyFailure failure;
    EXPECT_FALSE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("一中"),
                                           .deleteAthletes = true}, &failure));
    EXPECT_EQ(teams(), before);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath")), 1);
    EXPECT_EQ(failure.step, 3);
    EXPECT_TRUE(failure.description.contains(QStringLiteral("一中")));
    ASSERT_EQ(boxes.shown().size(), 1);
}

// Athletes 1 to 3 belong to number 1 in each group, while athlete 20 belongs to 2002 in the same
// group and event as athlete 2. Only the unit may separate them: a delete by group or by event
// would also take athlete 20. The entries in tb_Sign must go along with their athletes.
TEST_F(TeamFamilyTest, DeleteAthletesClearsEveryGroupOfTheUnitOnly)
{
    const int e = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
    meet.addGroupEvent(2, e);
    for (int g = 1; g <= 3; ++g)
        meet.addAthlete(g, meet.addTeam(g, 1, QStringLiteral("一中")), QStringLiteral("甲%1").arg(g));
    meet.addAthlete(20, meet.addTeam(2, 2, QStringLiteral("二中")), QStringLiteral("乙"));
    meet.addEntry(2, 2, e);
    meet.addEntry(20, 2, e);
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("甲组"), .tName = QStringLiteral("一中"),
                                          .tAName = QStringLiteral("第一中学"), .deleteAthletes = true}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID FROM tb_Ath")), QStringList({"20"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID FROM tb_Sign")), QStringList({"20"}));
    // Exactly three means every row of the unit got the full name and 2002 did not.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team"), QStringLiteral("tAName = '第一中学'")), 3);
}

// With just the new full name given, the short name must stay as it is, which the count's
// condition checks together with the change.
TEST_F(TeamFamilyTest, NewNamesRenameEveryRow)
{
    for (int g = 1; g <= 3; ++g)
        meet.addTeam(g, 1, QStringLiteral("一中"), QStringLiteral("第一中学"));
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("一中"),
                                          .newTAName = QStringLiteral("市第一中学")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team"), QStringLiteral("tName = '一中' AND tAName = '市第一中学'")), 3);
}

// One kind of write that the triggers of refuseWritesInGroup3 must stop, with the starting state
// it needs.
struct FailCase {
    const char *name;
    bool existing;          // the unit is in every group already
    TeamChange change;
};

// A failure in the last group of the family leaves none of the family's rows written.
TEST_F(TeamFamilyTest, FailureInOneSubGroupLeavesNoRowBehind)
{
    const FailCase cases[] = {
        {"adding", false, {.group = QStringLiteral("1"), .tName = QStringLiteral("一中")}},
        {"updating", true,
         {.group = QStringLiteral("1"), .tName = QStringLiteral("一中"), .fields = teamFieldText({"TZ"}, {"王"})}},
        {"renaming", true, {.group = QStringLiteral("1"), .tName = QStringLiteral("一中"), .newTName = QStringLiteral("二中")}},
        {"deleting athletes", true, {.group = QStringLiteral("1"), .tName = QStringLiteral("一中"), .deleteAthletes = true}},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The triggers of the previous case must be lifted before seeding, since they would refuse
        // the fixture's own inserts into group 3. They go back on once the rows are in place and
        // before the tested call.
        refuseWritesInGroup3(false);
        meet.exec({QStringLiteral("DELETE FROM tb_Team")});
        if (c.existing)
            for (int g = 1; g <= 3; ++g)
                meet.addAthlete(g, meet.addTeam(g, 1, QStringLiteral("一中")), QStringLiteral("甲"));
        refuseWritesInGroup3(true);
        // Taken after seeding, so the comparison holds for both kinds of case: no rows at all when
        // adding, three rows otherwise.
        const QStringList before = teams();
        const int athletes = meet.count(QStringLiteral("tb_Ath"));
        boxes.clear();
        TeamFamilyFailure failure;
        EXPECT_FALSE(AddModfiyTeam(meet.da(), c.change, &failure));
        EXPECT_EQ(teams(), before);
        EXPECT_EQ(meet.count(QStringLiteral("tb_Ath")), athletes);
        EXPECT_EQ(meet.da().RunSqlNu, 0);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("添加/修改 单位 发生未知错误！\r\n\r\n")));
        // The text raised by the trigger must reach the user, which also proves the call failed
        // for the intended reason and not earlier.
        EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("refused")));
        EXPECT_EQ(boxes.shown()[0].style, 16);
        expectNoOpenTransaction();
    }
}

// One field text and, where it must be refused, the part of it that the description has to quote.
struct FieldCase {
    const char *name;
    QString fields;
    const char *reason;     // part of the failure's description; nullptr: accepted
};

TEST_F(TeamFamilyTest, CallerColumnsMustBeTheTablesOwnAndValuesFit)
{
    // Column names cannot be bound as parameters, so they must match the table's own, in any case
    // of letters. Key columns such as gID are refused too, because writing them would break the
    // tie between tID and group. The accepted cases hold four columns at once and a value full of
    // SQL punctuation.
    const FieldCase cases[] = {
        {"known columns in any case", teamFieldText({"tz", "LEADER", "coacher", "Doctor"}, {"a", "b", "c", "d"}), nullptr},
        {"values are bound, never spliced", teamFieldText({"TZ"}, {"O'Brien\"); DROP TABLE tb_Ath; --"}), nullptr},
        {"unknown column", teamFieldText({"TZ", "Nope"}, {"a", "b"}), "Nope"},
        {"a statement for a column", teamFieldText({"TZ=1 WHERE 1=1; --"}, {"a"}), "TZ=1"},
        {"a key column", teamFieldText({"gID"}, {"2"}), "gID"},
        {"fewer values than columns", QStringLiteral("TZ,Leader↓a"), "TZ,Leader"},
        {"no value list", QStringLiteral("TZ"), "TZ"},
        {"value too long for its column", teamFieldText({"Doctor"}, {QString(13, QLatin1Char('d'))}), "Doctor"},
    };
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.name);
        meet.exec({QStringLiteral("DELETE FROM tb_Team")});
        boxes.clear();
        TeamFamilyFailure failure;
        const bool ok = AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("一中"),
                                                  .fields = c.fields}, &failure);
        EXPECT_EQ(ok, c.reason == nullptr);
        // A refused text must be caught without leaving a row in any group, so the count is either
        // the full family of three or nothing.
        EXPECT_EQ(meet.count(QStringLiteral("tb_Team")), ok ? 3 : 0);
        if (c.reason) {
            EXPECT_TRUE(failure.description.contains(QString::fromUtf8(c.reason))) << failure.description.toStdString();
            EXPECT_EQ(boxes.shown().size(), 1);
        }
    }
    // The table named in the DROP TABLE value must still exist, which shows that the value was
    // stored as text and not run.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath")), 0);
    EXPECT_TRUE(meet.db().tables().contains(QStringLiteral("tb_Ath")));
}

// The single quote sits in the name and both kinds of quote in the field, so the name and the
// extra values are each checked for coming back unchanged.
TEST_F(TeamFamilyTest, QuotesInValuesAreStoredAsGiven)
{
    const QString tz = QStringLiteral("O'Brien \"团长\"");
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("4"), .tName = QStringLiteral("It's"),
                                          .fields = teamFieldText({"TZ"}, {tz})}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tName, TZ FROM tb_Team")), QStringList({"It's|" + tz}));
}

// A field text and the two lists it must yield; nullopt in both means the text is refused.
struct ParseCase {
    QString text;
    std::optional<QStringList> columns, values;
};

TEST(TeamFieldText, ParsesColumnsAndValues)
{
    // "↓" parts the columns from the values and "↑" parts the values from each other, so "↓↑"
    // after two columns gives two empty values. Surplus values are dropped, but a missing one
    // refuses the whole text. Empty text is valid and means no columns, while "TZ" without "↓" is
    // not.
    const ParseCase cases[] = {
        {QString(), QStringList(), QStringList()},
        {QStringLiteral("TZ,Leader↓a↑b"), QStringList({"TZ", "Leader"}), QStringList({"a", "b"})},
        {QStringLiteral("TZ↓a↑b↑c"), QStringList({"TZ"}), QStringList({"a"})},   // surplus values unused
        {QStringLiteral("sPassword,WebSign↓↑"), QStringList({"sPassword", "WebSign"}), QStringList({"", ""})},
        {QStringLiteral("↓"), QStringList(), QStringList()},
        {QStringLiteral("TZ,Leader↓a"), std::nullopt, std::nullopt},
        {QStringLiteral("TZ"), std::nullopt, std::nullopt},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto parsed = parseTeamFields(c.text);
        // Must be fatal: past this point the expected lists are dereferenced whenever parsing
        // succeeded, and an empty optional may not be.
        ASSERT_EQ(parsed.has_value(), c.columns.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->columns, *c.columns);
            EXPECT_EQ(parsed->values, *c.values);
        }
    }
    // The builder is the inverse of the parser, and empty lists give the empty text that the first
    // case above accepts.
    EXPECT_EQ(teamFieldText({"TZ", "Leader"}, {"a", "b"}), QStringLiteral("TZ,Leader↓a↑b"));
    EXPECT_EQ(teamFieldText({}, {}), QString());
}

} // namespace

// The name 一中 matches numbers 1 and 2 in each group, which a lookup by name cannot settle. With
// number = 2 only 1002, 2002 and 3002 may change. The second call has to use the new name, since
// the first has already renamed those rows.
TEST_F(TeamFamilyTest, AUnitNamedByItsNumberIsRenamedAndItsFullNameEmptiedEverywhere)
{
    // Two units of the family share a name (an older import): the number says which one.
    for (const int g : {1, 2, 3}) {
        meet.addTeam(g, 1, QStringLiteral("一中"), QStringLiteral("第一中学"));
        meet.addTeam(g, 2, QStringLiteral("一中"), QStringLiteral("第一中学"));
    }
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("一中"),
                                          .newTName = QStringLiteral("二中"), .number = 2}));
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("二中"),
                                          .clearTAName = true, .number = 2}));
    EXPECT_EQ(teams(), QStringList({"1001|1|一中|第一中学||", "1002|1|二中|||", "2001|2|一中|第一中学||",
                                    "2002|2|二中|||", "3001|3|一中|第一中学||", "3002|3|二中|||"}));
    // A group that lacked the unit gets it under its new name.
    meet.addTeam(1, 3, QStringLiteral("三中"));
    meet.addTeam(2, 3, QStringLiteral("三中"));
    EXPECT_TRUE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("三中"),
                                          .newTName = QStringLiteral("实验中学"), .number = 3}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, tName FROM tb_Team WHERE tID % 1000 = 3 ORDER BY tID")),
              QStringList({"1003|实验中学", "2003|实验中学", "3003|实验中学"}));
    // Leaves the two units of three rows each, so the count of six at the end shows that the
    // refused call added nothing.
    meet.exec({QStringLiteral("DELETE FROM tb_Team WHERE tID % 1000 = 3")});
    // A number beyond the last a family may hold is refused.
    TeamFamilyFailure failure;
    // In group 1, number 1000 would give tID 2000, which lies in the range of group 2.
    EXPECT_FALSE(AddModfiyTeam(meet.da(), {.group = QStringLiteral("1"), .tName = QStringLiteral("二中"),
                                           .newTName = QStringLiteral("三中"), .number = 1000}, &failure));
    EXPECT_EQ(teams().size(), 6);
    expectNoOpenTransaction();
}

// Numbers are closed up over the family as a whole, not group by group. The family uses 2, 3 and
// 5, which become 1, 2 and 3. Groups 1 and 2 therefore still skip number 2, because 三中 in group 3
// holds it, and 五中 keeps one number everywhere.
TEST_F(TeamFamilyTest, RenumberingClosesTheGapsOfOneFamilyOrOfAll)
{
    for (const int g : {1, 2, 3}) {
        meet.addTeam(g, 2, QStringLiteral("二中"));
        meet.addTeam(g, 5, QStringLiteral("五中"));
    }
    meet.addTeam(3, 3, QStringLiteral("三中")); // only in 甲组B
    meet.addTeam(4, 4, QStringLiteral("四中"));
    meet.addAthlete(1, 2005, QStringLiteral("张三"));
    // Given group 1, the call must leave 4004 alone; without a group, further down, it reaches
    // that family as well.
    ASSERT_TRUE(renumberTeamFamilies(meet.da(), 1));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, tName FROM tb_Team ORDER BY tID")),
              QStringList({"1001|二中", "1003|五中", "2001|二中", "2003|五中", "3001|二中", "3002|三中", "3003|五中",
                           "4004|四中"}));
    // The athlete's link has to follow its unit from 2005 to 2003, or he would be left pointing at
    // a row that is gone.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Ath")), QStringList{"2003"});
    ASSERT_TRUE(renumberTeamFamilies(meet.da()));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE gID = 4")), QStringList{"4001"});

    // Inside a batch of the caller it is one step of that batch.
    meet.addTeam(4, 3, QStringLiteral("六中"));
    {
        // Deleting 4001 leaves 六中 at 4003, which renumbering moves to 4001 inside the batch. The
        // rollback must bring back both the deleted row and the old number, so renumbering may not
        // commit by itself while a caller's batch is open.
        SqlBatch batch(meet.da());
        meet.da().ExecSql(QStringLiteral("DELETE FROM tb_Team WHERE tID = 4001"));
        ASSERT_TRUE(renumberTeamFamilies(meet.da(), 4));
        EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE gID = 4")), QStringList{"4001"});
        batch.rollback();
    }
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, tName FROM tb_Team WHERE gID = 4 ORDER BY tID")),
              QStringList({"4001|四中", "4003|六中"}));
    expectNoOpenTransaction();
}
