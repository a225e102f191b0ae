// The groups' logic on a small meet: creating, naming, limits, main groups and their team
// lists, moves, deletes, the renumbering of teams, the repairs at load and the closing list.
#include "setup/groupstore.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// ARuleChangeNamesWhatMovesWithTheNumberChanged quotes this text as the old rule in its expected
// questions, so changing it here means changing those strings too.
const QString kRule = QStringLiteral("8、1、3、9");
// Eight values, as many as the first number of kRule. The other pairs used below keep the same
// match: 6、0、2、7 comes with six points and 9、1、3、10 with nine.
const QString kPoints = QStringLiteral("9、7、6、5、4、3、2、1");

// Groups added without a GgID come out as their own main group, as in "1|甲组|1"; a sub-group is
// given the gID of its main group.
void addRuledGroup(FixtureMeet &meet, int gID, const QString &name, int GgID = -1)
{
    meet.addGroup(gID, name, GgID);
    // The two-string arg() fills %1 and %2 in one pass, and the second call then fills %3, the
    // only marker left.
    meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '%1', pScore = '%2' WHERE gID = %3").arg(kRule, kPoints).arg(gID)});
}

// Four groups: 甲组; 乙组 with its sub-group 乙组A; 丙组. Each has teams, an athlete with an entry
// and a group event; 乙组A's athlete holds a record statistics row.
void fillFamilyMeet(FixtureMeet &meet)
{
    addRuledGroup(meet, 1, QStringLiteral("甲组"));
    addRuledGroup(meet, 2, QStringLiteral("乙组"));
    addRuledGroup(meet, 3, QStringLiteral("乙组A"), 2);
    addRuledGroup(meet, 4, QStringLiteral("丙组"));
    // A team's id is its group's id times 1000 plus its number, so (3, 2) becomes 3002. Athletes
    // refer to teams by that id, which is why a change of a group's id has to reach both tables.
    meet.addTeam(1, 1, QStringLiteral("一中"));
    meet.addTeam(1, 2, QStringLiteral("二中"));
    // 乙组 and 乙组A get the same teams in the same order with the same full names. The tests of equal
    // lists and of moves rely on it.
    meet.addTeam(2, 1, QStringLiteral("三中"), QStringLiteral("第三中学"));
    meet.addTeam(2, 2, QStringLiteral("四中"), QStringLiteral("第四中学"));
    meet.addTeam(3, 1, QStringLiteral("三中"), QStringLiteral("第三中学"));
    meet.addTeam(3, 2, QStringLiteral("四中"), QStringLiteral("第四中学"));
    meet.addTeam(4, 1, QStringLiteral("五中"));
    const int e = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    for (int g = 1; g <= 4; ++g)
        meet.addGroupEvent(g, e);
    meet.addAthlete(1000001, 1001, QStringLiteral("甲一"));
    meet.addAthlete(1000002, 2001, QStringLiteral("乙一"));
    // This athlete is in the second team of the group, so a move shows whether the team number
    // survives: 3002 must become 2002, not 2001.
    meet.addAthlete(1000003, 3002, QStringLiteral("乙A二"));
    meet.addAthlete(1000004, 4001, QStringLiteral("丙一"));
    meet.addEntry(1000001, 1, e);
    meet.addEntry(1000002, 2, e);
    meet.addEntry(1000003, 3, e);
    meet.addEntry(1000004, 4, e);
    // SQLite fires a row trigger only for rows a statement touches. Without this statistics row in
    // group 3 the "swap" failure case would meet no refusal and the swap would succeed.
    meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name) VALUES (1, 1, '市纪录')"),
               QStringLiteral("INSERT INTO tb_recordTJ (reID, athID, gID, eventID, result)"
                              " VALUES (1, 1000003, 3, 1101, '00012.34')")});
}

// Everything a group operation may touch, to compare before and after a failure.
QStringList meetSnapshot(FixtureMeet &meet)
{
    QStringList all;
    // SELECT * also catches a change in a column that no test names, and the fixed order keeps the
    // comparison independent of how the rows are stored.
    for (const char *sql : {"SELECT * FROM tb_Group ORDER BY gID", "SELECT * FROM tb_Team ORDER BY tID",
                            "SELECT * FROM tb_Ath ORDER BY athID", "SELECT * FROM tb_Sign ORDER BY athID, gID",
                            "SELECT * FROM tb_recordTJ ORDER BY athID", "SELECT * FROM tb_Event ORDER BY gID",
                            "SELECT * FROM tb_DJscore ORDER BY gID, djID"})
        all << meet.rows(QString::fromLatin1(sql));
    return all;
}

// Every test gets a new object and so a new meet. The helpers forward to the free functions above,
// which the failure test needs as well because it builds one meet per case and cannot use this
// fixture.
class GroupStoreTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a meet that
    // did not open.
    void SetUp() override { ASSERT_TRUE(meet.isOpen()); }

    void group(int gID, const QString &name, int GgID = -1) { addRuledGroup(meet, gID, name, GgID); }
    void familyMeet() { fillFamilyMeet(meet); }
    QStringList snapshot() { return meetSnapshot(meet); }

    // FixtureMeet::rows gives one string per row with the columns joined by "|" and a null shown
    // as "<null>"; the expected lists are written in that form.
    QStringList groupRows() { return meet.rows(QStringLiteral("SELECT gID, gName, GgID FROM tb_Group ORDER BY gID")); }
    QStringList teamRows() { return meet.rows(QStringLiteral("SELECT tID, gID, tName FROM tb_Team ORDER BY tID")); }
    QStringList athleteRows() { return meet.rows(QStringLiteral("SELECT athID, tID FROM tb_Ath ORDER BY athID")); }
    QStringList entryRows() { return meet.rows(QStringLiteral("SELECT athID, gID FROM tb_Sign ORDER BY athID")); }

    // Being a member, the meet outlives the GroupStore that each test creates locally on
    // meet.da().
    FixtureMeet meet;
};

// Groups 3, 4 and 5 become 2, 3 and 4. The team ids are built from the group ids, so they can only
// be settled afterwards: team 3004 belongs to the new group 2 and is its second team, hence 2002,
// and its athlete follows.
TEST_F(GroupStoreTest, LoadRepairsIdsBeforeItRenumbersTeams)
{
    // Ids 1, 3, 4 as an interrupted move leaves them; 4 is a sub-group of 3, and 5's main
    // group does not exist.
    group(1, QStringLiteral("甲组"));
    group(3, QStringLiteral("乙组"));
    group(4, QStringLiteral("乙组A"), 3);
    // With no group 7 to belong to, 丁组 has to become its own main group, under its new id:
    // "4|丁组|4".
    group(5, QStringLiteral("丁组"), 7);
    meet.addTeam(1, 1, QStringLiteral("一中"));
    meet.addTeam(3, 1, QStringLiteral("三中"));
    // Number 4 directly after number 1 leaves a gap inside the group, on top of the gap in the
    // group ids.
    meet.addTeam(3, 4, QStringLiteral("四中"));
    meet.addTeam(4, 1, QStringLiteral("三中"));
    const int e = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    meet.addGroupEvent(3, e);
    meet.addAthlete(1000001, 3004, QStringLiteral("乙二"));
    meet.addEntry(1000001, 3, e);

    GroupStore store(meet.da());
    ASSERT_TRUE(store.load()) << store.lastError().text().toStdString();
    EXPECT_EQ(groupRows(), QStringList({"1|甲组|1", "2|乙组|2", "3|乙组A|2", "4|丁组|4"}));
    EXPECT_EQ(teamRows(), QStringList({"1001|1|一中", "2001|2|三中", "2002|2|四中", "3001|3|三中"}));
    EXPECT_EQ(athleteRows(), QStringList({"1000001|2002"}));
    EXPECT_EQ(entryRows(), QStringList({"1000001|2"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, eventID FROM tb_Event")), QStringList({"2|1101"}));
    ASSERT_EQ(store.count(), 4);
    // Asked with the new id 3, which shows that the groups held in memory were also brought up to
    // date and not only the tables.
    EXPECT_EQ(store.mainGroupName(3), QStringLiteral("乙组"));
}

// Team 1005 must become 1002 while 二中 still holds that id, and 二中 must become 2001. If the first
// change were written straight away, the athletes of both teams would carry 1002 and could no
// longer be told apart.
TEST_F(GroupStoreTest, RenumberingTeamsClosesGapsWithoutMeetingAnotherTeamsId)
{
    group(1, QStringLiteral("甲组"));
    group(2, QStringLiteral("乙组"));
    meet.addTeam(1, 1, QStringLiteral("一中"));
    meet.addTeam(1, 5, QStringLiteral("五中"));
    // A team of group 2 stored under group 1's prefix, where group 1's second team belongs.
    meet.exec({QStringLiteral("INSERT INTO tb_Team (tID, gID, tName) VALUES (1002, 2, '二中')")});
    meet.addTeam(2, 7, QStringLiteral("七中"));
    meet.addAthlete(1000001, 1005, QStringLiteral("五一"));
    meet.addAthlete(1000002, 1002, QStringLiteral("二一"));

    GroupStore store(meet.da());
    ASSERT_TRUE(store.RenumberTeamIDs()) << store.lastError().text().toStdString();
    // Inside a group the old ids decide the order: in group 2 the stray 1002 comes before 2007, so
    // they become 2001 and 2002.
    EXPECT_EQ(teamRows(), QStringList({"1001|1|一中", "1002|1|五中", "2001|2|二中", "2002|2|七中"}));
    EXPECT_EQ(athleteRows(), QStringList({"1000001|1002", "1000002|2001"}));
}

// Two groups are created in turn. The first has only the row with gID 0 above it and takes its
// grades from there with all limits at 0; the second takes limits and grades from group 1.
TEST_F(GroupStoreTest, NewGroupCopiesLimitsAndGradesOfTheGroupAbove)
{
    // The row with gID 0 does not count as a group, since the first group created still gets id 1.
    // Its grade row is the source for that group.
    meet.exec({QStringLiteral("INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (0, '无效组', 0, 1)"),
               QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) VALUES (0, 1, 'WJ', '国际健将', 0, 1)")});
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    ASSERT_TRUE(store.createGroup(QStringLiteral("甲组"), kRule, kPoints));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, GgID, agID, LRS0, LRS, qndxN, FDC, pScore FROM tb_Group WHERE gID = 1")),
              QStringList({"1|1|1|0|0|0|8、1、3、9|9、7、6、5、4、3、2、1"}));
    // The values differ from each other and from the defaults, so a column copied from the wrong
    // place shows. DJadds 3 tells group 1's grades from those under gID 0.
    meet.exec({QStringLiteral("UPDATE tb_Group SET LRS0 = 6, eLRS0 = 2, aLES0 = 3, LRS1 = 5, eLRS1 = 1, aLES1 = 2, LRS = 11,"
                              " qndxN = 2 WHERE gID = 1"),
               QStringLiteral("UPDATE tb_DJscore SET DJadds = 3 WHERE gID = 1")});
    // The rows were changed past the store, so its groups in memory are read again before the next
    // one is created from them.
    ASSERT_TRUE(store.reload());
    ASSERT_TRUE(store.createGroup(QStringLiteral("乙组"), QStringLiteral("6、0、2、7"), QStringLiteral("7、5、4、3、2、1")));
    // The seven limits are copied, but qndxN starts again at 0 although group 1 has 2, and the
    // rule and points are those passed in, not the ones of the group above.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, GgID, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, FDC, pScore"
                                       " FROM tb_Group WHERE gID = 2")),
              QStringList({"2|2|6|2|3|5|1|2|11|0|6、0、2、7|7、5、4、3、2、1"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, djID, DJcode, DJadds FROM tb_DJscore ORDER BY gID")),
              QStringList({"0|1|WJ|0", "1|1|WJ|3", "2|1|WJ|3"}));
}

TEST_F(GroupStoreTest, NinetyNineGroupsAtMost)
{
    QStringList inserts;
    // A single arg() replaces every %1, so g = 7 gives (7, '组7', 7, 1): each group is its own main
    // group.
    for (int g = 1; g <= 98; ++g)
        inserts << QStringLiteral("INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (%1, '组%1', %1, 1)").arg(g);
    meet.exec(inserts);
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    EXPECT_TRUE(store.canCreate());
    // With 98 groups stored, the 99th is the last to be accepted. After it both canCreate and
    // createGroup itself refuse, and the count stays at 99.
    ASSERT_TRUE(store.createGroup(QStringLiteral("第99组"), kRule, kPoints));
    EXPECT_FALSE(store.canCreate());
    EXPECT_FALSE(store.createGroup(QStringLiteral("第100组"), kRule, kPoints));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Group")), 99);
    // The limit holds for creating only; a full meet can still rename its groups.
    EXPECT_TRUE(store.renameGroup(99, QStringLiteral("最后一组")));
    EXPECT_EQ(store.group(99)->gName, QStringLiteral("最后一组"));
}

TEST_F(GroupStoreTest, NamesAreCleanedAndMustBeNewAndNotEmpty)
{
    EXPECT_EQ(GroupStore::cleanName(QStringLiteral("  初中_男子\t组\r\n ")), QStringLiteral("初中男子组"));
    group(1, QStringLiteral("Open组"));
    group(2, QStringLiteral("乙组"));
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    // A gID of 0 stands for a group not yet created, so it is compared with all names. Any other
    // gID leaves that group's own name out, which lets 1 change from "Open组" to "open组".
    struct Case {
        int gID;
        const char *name;
        const char *refusal;
    } cases[] = {
        {1, "", "组别名不能为空！"},
        {0, "OPEN组", "组别：OPEN组 已经存在，不能创建同名组别！"},
        {2, "Open组", "组别：Open组 已经存在，不能创建同名组别！"},
        {1, "open组", ""}, // its own name in another case
        {0, "丙组", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Names are compared without regard to case, but the refusal repeats the name as typed:
        // "OPEN组" is refused because of the stored "Open组".
        EXPECT_EQ(store.nameRefusal(c.gID, QString::fromUtf8(c.name)), QString::fromUtf8(c.refusal));
    }
}

TEST_F(GroupStoreTest, LimitsTakeTheLeadingNumberAndNeverGoBelowZero)
{
    // Text after the number is dropped and fractions are rounded, so "3.6" gives 4. Negative or
    // unreadable input gives 0, and 0 is shown as an empty field, not as "0".
    struct Case {
        const char *typed;
        int value;
        const char *shown;
    } cases[] = {{"12人", 12, "12"}, {"3.6", 4, "4"}, {"-5", 0, ""}, {"abc", 0, ""}, {"", 0, ""}, {" 7 ", 7, "7"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(GroupStore::limitValue(QString::fromUtf8(c.typed)), c.value);
        EXPECT_EQ(GroupStore::limitText(c.value), QString::fromUtf8(c.shown));
    }

    group(1, QStringLiteral("甲组"));
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    ASSERT_TRUE(store.setLimit(1, GroupLimit::eLRS1, 3));
    ASSERT_TRUE(store.setLimit(1, GroupLimit::qndxN, 2));
    // Each call writes just its own column: LRS0 was never set and is still null afterwards.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eLRS1, qndxN, LRS0 FROM tb_Group")), QStringList({"3|2|<null>"}));
    EXPECT_EQ(store.group(1)->limit(GroupLimit::eLRS1), 3);
    // 300 is above 255, the largest value a byte holds, so the store refuses it.
    EXPECT_FALSE(store.setLimit(1, GroupLimit::LRS, 300)) << "a byte column";

    // Created only now, after the two updates that had to succeed; from here on the database
    // refuses every update of a group.
    meet.exec({QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON tb_Group BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    EXPECT_FALSE(store.setLimit(1, GroupLimit::eLRS1, 5));
    EXPECT_TRUE(store.lastError().text().contains(QStringLiteral("refused")));
    // The value in memory may change only once the database has accepted it. Otherwise the store
    // would report 5 while 3 is stored.
    EXPECT_EQ(store.group(1)->limit(GroupLimit::eLRS1), 3);
}

TEST_F(GroupStoreTest, MainGroupChoicesAreMainGroupsAboveAndNoneForAFamily)
{
    familyMeet();
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.mainGroupChoices(1), QStringList());
    EXPECT_EQ(store.mainGroupChoices(2), QStringList()) << "乙组 has a sub-group";
    EXPECT_EQ(store.mainGroupChoices(3), QStringList({"甲组", "乙组"}));
    EXPECT_EQ(store.mainGroupChoices(4), QStringList({"甲组", "乙组"})) << "乙组A is no main group";
    // 乙组 has a sub-group, so putting it under 甲组 would make a family of three levels.
    // chooseMainGroup refuses this itself and does not rely on the caller having asked
    // mainGroupChoices.
    EXPECT_EQ(store.chooseMainGroup(2, 1), MainGroupChoice::Refused);
    EXPECT_EQ(store.chooseMainGroup(3, 2), MainGroupChoice::Unchanged);
}

TEST_F(GroupStoreTest, EqualTeamListsOnlyTakeTheFullNames)
{
    familyMeet();
    // 乙组A starts as its own main group with outdated full names, while its short names still equal
    // those of 乙组 in the same order.
    meet.exec({QStringLiteral("UPDATE tb_Group SET GgID = 3 WHERE gID = 3"),
               QStringLiteral("UPDATE tb_Team SET tAName = '旧名' WHERE gID = 3")});
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    // Equal short names need no matching and no question, so the group joins at once. Only tAName
    // is taken from the main group; team ids stay, and so do the athletes' references to them.
    ASSERT_EQ(store.chooseMainGroup(3, 2), MainGroupChoice::Joined);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, tName, tAName FROM tb_Team WHERE gID = 3 ORDER BY tID")),
              QStringList({"3001|三中|第三中学", "3002|四中|第四中学"}));
    EXPECT_EQ(store.group(3)->GgID, 2);
    EXPECT_EQ(athleteRows().at(2), QStringLiteral("1000003|3002"));

    // Choosing 0 means no main group: GgID goes back to the group's own id, and the group keeps
    // its teams.
    ASSERT_EQ(store.chooseMainGroup(3, 0), MainGroupChoice::MadeMain);
    EXPECT_TRUE(store.group(3)->isMain());
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team"), QStringLiteral("gID = 3")), 2);
}

TEST_F(GroupStoreTest, DifferentTeamListsAreMatchedToTheMainGroupsAndExtrasJoinTheFamily)
{
    familyMeet();
    // 丙组 joins 乙组: its 五中 is new to the family, " 四 中" is 四中 with blanks, 三中 is missing.
    meet.addTeam(4, 2, QStringLiteral(" 四 中"));
    meet.addAthlete(1000005, 4002, QStringLiteral("丙二"));
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    // The lists differ, so chooseMainGroup only reports that; syncTeams does the storing,
    // including the new GgID.
    ASSERT_EQ(store.chooseMainGroup(4, 2), MainGroupChoice::NeedsTeamSync);
    EXPECT_EQ(store.group(4)->GgID, 4) << "nothing is stored before the operator agrees";

    ASSERT_TRUE(store.syncTeams(4, 2)) << store.lastError().text().toStdString();
    // All three groups of the family end with the same teams under the same numbers. That is why
    // 五中 is also added to 乙组A, which took no part in the call, and why 五中 moves from 4001 to 4003
    // behind the main group's teams.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, tName, tAName FROM tb_Team WHERE gID > 1 ORDER BY gID, tID")),
              QStringList({"2001|三中|第三中学", "2002|四中|第四中学", "2003|五中|",
                           "3001|三中|第三中学", "3002|四中|第四中学", "3003|五中|",
                           "4001|三中|第三中学", "4002|四中|第四中学", "4003|五中|"}));
    // The athletes went with their teams.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, tID FROM tb_Ath WHERE athID >= 1000004 ORDER BY athID")),
              QStringList({"1000004|4003", "1000005|4002"}));
    EXPECT_EQ(store.group(4)->GgID, 2);
}

TEST_F(GroupStoreTest, SubGroupsStayBelowTheirMainGroup)
{
    familyMeet();
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    // Moving 乙组 down or 乙组A up would exchange the same two neighbours, so both refusals name the
    // same pair.
    struct Case {
        int gID;
        bool up;
        const char *sub;
        const char *main;
    } refused[] = {{2, false, "乙组A", "乙组"}, {3, true, "乙组A", "乙组"}};
    for (const Case &c : refused) {
        const std::optional<MoveRefusal> refusal = store.moveRefusal(c.gID, c.up);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->subGroup, QString::fromUtf8(c.sub));
        EXPECT_EQ(refusal->mainGroup, QString::fromUtf8(c.main));
    }
    // These moves pass 甲组 and 丙组, which are not related to the group moved; an empty optional
    // means the move is allowed.
    EXPECT_FALSE(store.moveRefusal(2, true).has_value());
    EXPECT_FALSE(store.moveRefusal(3, false).has_value());

    // 乙组 up past 甲组: 乙组A stays below it and names it by its new id.
    ASSERT_TRUE(store.SwapGroupIDs(1, 2));
    EXPECT_EQ(groupRows(), QStringList({"1|乙组|1", "2|甲组|2", "3|乙组A|1", "4|丙组|4"}));
}

TEST_F(GroupStoreTest, MovingGroupThreeUpExchangesIdsEverywhere)
{
    familyMeet();
    meet.exec({QStringLiteral("UPDATE tb_Group SET GgID = 3 WHERE gID = 3")}); // 乙组A alone
    meet.exec({QStringLiteral("UPDATE tb_Group SET GgID = 3 WHERE gID = 4")}); // 丙组 under it
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    // Both ids are in use, so neither can be written over the other directly: rows of old group 2
    // would mix with those of old group 3. The failure test below shows that the swap passes
    // through 255 for GgID.
    ASSERT_TRUE(store.SwapGroupIDs(2, 3)) << store.lastError().text().toStdString();
    EXPECT_EQ(groupRows(), QStringList({"1|甲组|1", "2|乙组A|2", "3|乙组|3", "4|丙组|2"}));
    // This list reads the same as before the swap because both groups have equal teams. The
    // athletes prove the exchange: 2001 became 3001 and 3002 became 2002.
    EXPECT_EQ(teamRows(), QStringList({"1001|1|一中", "1002|1|二中", "2001|2|三中", "2002|2|四中", "3001|3|三中",
                                       "3002|3|四中", "4001|4|五中"}));
    // The athletes and entries of old group 2 (now 3) and old group 3 (now 2).
    EXPECT_EQ(athleteRows(), QStringList({"1000001|1001", "1000002|3001", "1000003|2002", "1000004|4001"}));
    EXPECT_EQ(entryRows(), QStringList({"1000001|1", "1000002|3", "1000003|2", "1000004|4"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, gID FROM tb_recordTJ")), QStringList({"1000003|2"}));
    // All four groups have the same event, so the rows cannot be told apart by event; the count
    // shows that none was lost or doubled on the way.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Event")), 4);
}

TEST_F(GroupStoreTest, DeletingGroupTwoOfFourClosesTheGap)
{
    familyMeet();
    // 丙组 is a sub-group of 乙组A's family in this meet: its main-group id must follow too.
    meet.exec({QStringLiteral("UPDATE tb_Group SET GgID = 3 WHERE gID IN (3, 4)")});
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    // 乙组A is its own main group here, so 乙组 has no sub-group left and may be deleted.
    EXPECT_EQ(store.deleteRefusal(2), QString());
    // The hook has to be in place before deleteGroup, which asks the operator itself; the prepared
    // Yes lets it go on.
    MsgBoxHook boxes;
    boxes.answer(MsgYes);
    ASSERT_TRUE(store.deleteGroup(2)) << store.lastError().text().toStdString();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("确信要删除组别：乙组 吗？"));
    // The second button of a Yes/No box is No, so pressing Enter without reading does not delete
    // the group.
    EXPECT_EQ(boxes.shown().at(0).style, MsgYesNo | MsgQuestion | MsgDefaultButton2);
    EXPECT_EQ(groupRows(), QStringList({"1|甲组|1", "2|乙组A|2", "3|丙组|2"}));
    EXPECT_EQ(teamRows(), QStringList({"1001|1|一中", "1002|1|二中", "2001|2|三中", "2002|2|四中", "3001|3|五中"}));
    // Athlete 1000002 of 乙组 is gone along with the team and the entry. The others keep their team
    // numbers under the new group ids: 3002 becomes 2002 and 4001 becomes 3001.
    EXPECT_EQ(athleteRows(), QStringList({"1000001|1001", "1000003|2002", "1000004|3001"}));
    EXPECT_EQ(entryRows(), QStringList({"1000001|1", "1000003|2", "1000004|3"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, gID FROM tb_recordTJ")), QStringList({"1000003|2"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID FROM tb_Event ORDER BY gID")), QStringList({"1", "2", "3"}));
}

TEST_F(GroupStoreTest, DeletingIsRefusedForTheLastGroupAndForAFamily)
{
    group(1, QStringLiteral("甲组"));
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    EXPECT_TRUE(store.deleteRefusal(1).startsWith(QStringLiteral("必须有一个组别！")));
    // deleteGroup checks the refusal itself, so a caller that skips deleteRefusal cannot remove
    // the last group.
    EXPECT_FALSE(store.deleteGroup(1));

    // With a second group the "last group" reason no longer applies, so the next refusal can only
    // come from the sub-group. The row was added past the store, hence the reload.
    group(2, QStringLiteral("甲组A"), 1);
    ASSERT_TRUE(store.reload());
    EXPECT_TRUE(store.deleteRefusal(1).startsWith(QStringLiteral("该组别还有子组别，不能删除！")));
    EXPECT_EQ(store.deleteRefusal(2), QString());
    EXPECT_FALSE(store.deleteGroup(1));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Group")), 2);
}

// A failure inside any of the transactions leaves the meet as it was.
TEST(GroupStoreFailure, AFailedTransactionChangesNothing)
{
    // RAISE(ABORT) undoes only the statement that fired the trigger and leaves SQLite's
    // transaction open. Whatever was written before it is taken back only if the store rolls back.
    struct Case {
        const char *name;
        const char *trigger; // refuses the transaction's last kind of statement
        std::function<bool(GroupStore &)> run;
    };
    // Some conditions let early statements through so that there is something to undo. "NEW.tID >
    // 0" passes updates that write zero or negative ids, and "NEW.gID = 3" waits until group 4's
    // teams move down after group 1 is deleted.
    const Case cases[] = {
        {"swap", "BEFORE UPDATE ON tb_recordTJ", [](GroupStore &s) { return s.SwapGroupIDs(2, 3); }},
        {"swap main-group ids", "BEFORE UPDATE OF GgID ON tb_Group WHEN NEW.GgID = 255",
         [](GroupStore &s) { return s.SwapGroupIDs(2, 3); }},
        {"delete", "BEFORE UPDATE ON tb_Team WHEN NEW.gID = 3", [](GroupStore &s) { return s.deleteGroup(1); }},
        {"team sync", "BEFORE UPDATE OF GgID ON tb_Group", [](GroupStore &s) { return s.syncTeams(4, 2); }},
        {"team sync extras", "BEFORE INSERT ON tb_Team WHEN NEW.gID = 3",
         [](GroupStore &s) { return s.syncTeams(4, 2); }},
        {"equal lists", "BEFORE UPDATE OF GgID ON tb_Group",
         [](GroupStore &s) { return s.chooseMainGroup(4, 1) == MainGroupChoice::Joined; }},
        {"renumber", "BEFORE UPDATE ON tb_Team WHEN NEW.tID > 0", [](GroupStore &s) { return s.RenumberTeamIDs(); }},
        {"create", "BEFORE INSERT ON tb_DJscore",
         [](GroupStore &s) { return s.createGroup(QStringLiteral("戊组"), kRule, kPoints); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MsgBoxHook boxes;
        boxes.answer(MsgYes); // deleting asks first
        // A new meet for each case, since the trigger and the added rows must not reach the next
        // one. It is declared before the store and so outlives it.
        FixtureMeet meet;
        fillFamilyMeet(meet);
        // 丙组's list equals 甲组's for the equal-lists case; a gap for the renumbering; a grade row to copy.
        meet.exec({QStringLiteral("UPDATE tb_Team SET tName = '一中' WHERE tID = 4001"),
                   QStringLiteral("INSERT INTO tb_Team (tID, gID, tName) VALUES (4005, 4, '二中')"),
                   QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode) VALUES (4, 1, 'WJ')")});
        GroupStore store(meet.da());
        // load() would already renumber 4005 to 4002 and leave the renumbering case without its
        // gap.
        ASSERT_TRUE(store.reload());
        // The trigger comes after the meet is filled and read, so it can refuse only statements of
        // the operation under test. The snapshot is taken after it for the same reason.
        meet.exec({QStringLiteral("CREATE TRIGGER refuse_it %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                       .arg(QString::fromLatin1(c.trigger))});
        const QStringList before = meetSnapshot(meet);
        EXPECT_FALSE(c.run(store));
        // Checks that the trigger caused the failure and that the rollback did not replace the
        // error; a refusal by the store's own rules would fail here.
        EXPECT_TRUE(store.lastError().text().contains(QStringLiteral("refused")))
            << store.lastError().text().toStdString();
        EXPECT_EQ(meetSnapshot(meet), before);
        EXPECT_EQ(meet.da().RunSqlNu, 0);
    }
}

TEST_F(GroupStoreTest, AFailedRepairAtLoadChangesNothing)
{
    familyMeet();
    // Moving group 4 to 6 leaves a gap that load must close. Its entry moves too, so the repair
    // has to update tb_Sign, where the trigger stops it.
    meet.exec({QStringLiteral("UPDATE tb_Group SET gID = 6 WHERE gID = 4"),
               QStringLiteral("UPDATE tb_Sign SET gID = 6 WHERE gID = 4"),
               QStringLiteral("CREATE TRIGGER refuse_it BEFORE UPDATE ON tb_Sign BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    const QStringList before = snapshot();
    GroupStore store(meet.da());
    // A failed repair is reported, yet the groups are still read, with the gap in their ids.
    EXPECT_FALSE(store.load());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(store.count(), 4) << "the groups are shown as they are";
}

TEST_F(GroupStoreTest, ClosingListsGroupsThatMayBreakNoRecord)
{
    familyMeet();
    meet.exec({QStringLiteral("DELETE FROM tb_recordTJ"), QStringLiteral("DELETE FROM tb_record")});
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    // The comparison also fails for an empty optional, so this expects an answer holding no names,
    // not a query that failed.
    EXPECT_EQ(store.groupsWithoutRecords(), QStringList()) << "no record categories: no question";

    meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name) VALUES (1, 1, '市纪录')"),
               QStringLiteral("INSERT INTO tb_GR (gID, reID) VALUES (1, 1)")});
    // 甲组 may break one; 乙组 is 乙组A's main group; 丙组 and 乙组A are listed, by name.
    const std::optional<QStringList> lacking = store.groupsWithoutRecords();
    ASSERT_TRUE(lacking.has_value());
    // Sorted by name and not by id: 丙 comes before 乙 in character order, although 乙组A is group 3
    // and 丙组 group 4.
    EXPECT_EQ(*lacking, QStringList({"丙组", "乙组A"}));
}

} // namespace

namespace {

// The pane changes one number at a time; where the rule moves more with it (a new N1 its
// threshold and its points), the keeper's question names the whole rule and the points, as
// they were and as they will be.
TEST_F(GroupStoreTest, ARuleChangeNamesWhatMovesWithTheNumberChanged)
{
    group(1, QStringLiteral("甲组"));
    GroupStore store(meet.da());
    ASSERT_TRUE(store.load());
    // Each rule is compared with the stored 8、1、3、9. When one number differs the question stays
    // short; 8、3、4、9 changes two numbers and so both rules are spelled out.
    const struct {
        const char *fdc;
        const char *points; // null: the points stay
        const char *action;
    } cases[] = {
        {"8、2、3、9", nullptr, "修改 甲组 的录取名次和记分"},
        {"8、1、3、12", nullptr, "修改 甲组 的录取名次和记分"},
        {"8、3、4、9", nullptr, "修改 甲组 的录取名次和记分（录取办法 8、1、3、9 → 8、3、4、9）"},
        {"9、1、3、10", "10、8、7、6、5、4、3、2、1",
         "修改 甲组 的录取名次和记分（录取办法 8、1、3、9 → 9、1、3、10；名次记分 9、7、6、5、4、3、2、1 → 10、8、7、6、5、4、3、2、1）"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fdc);
        // Without a points argument the points count as unchanged and are left out of the
        // question. ruleChange stores nothing: the old rule is still 8、1、3、9 in the later cases.
        const StandingsChange change = c.points ? store.ruleChange(1, QString::fromUtf8(c.fdc), QString::fromUtf8(c.points))
                                                : store.ruleChange(1, QString::fromUtf8(c.fdc));
        EXPECT_EQ(change.action, QString::fromUtf8(c.action));
    }
}

} // namespace
