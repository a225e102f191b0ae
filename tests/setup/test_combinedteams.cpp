// Combined teams for special totals: the ids stay equal to the list rows through loading,
// moves, deletes and copies, the children follow their parents, and a failure half-way
// leaves everything as it was.
#include "setup/combinedteams.h"
#include "comgroupmeet.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh meet and a CombinedTeams working on the same data. The helpers write rows
// with plain SQL, so a test can start from gaps or ids the class itself would close. The row
// readers return each row as one string with its columns joined by "|", which lets a whole table
// be compared in one line.
class CombinedTeamsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a meet that
        // did not open.
        ASSERT_TRUE(meet.isOpen());
        addComGroupUnits(meet);
    }
    void group(int cgID, const QString &name, const QStringList &teamNames = {})
    {
        addComGroup(meet, cgID, name, teamNames);
    }
    void team(int cgID, int ctID, const QString &name) { addComTeam(meet, cgID, ctID, name); }
    // Writes the membership directly instead of through setMember. The row repeats both parent
    // ids, so renumbering a group or a team has to rewrite it too.
    void member(int cgID, int ctID, int tID)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_ComGTeams (cgID, ctID, tID) VALUES (%1, %2, %3)")
                       .arg(cgID).arg(ctID).arg(tID)});
    }
    QStringList groupRows() { return meet.rows("SELECT cgID, cgName FROM tb_ComGroup ORDER BY cgID"); }
    QStringList teamRows()
    {
        // Sorted by ids but showing the group's name, so a wrong order of groups or teams changes
        // the result. The inner join drops a team whose group is gone; orphans() counts those.
        return meet.rows("SELECT G.cgName, T.ctID, T.ctName FROM tb_ComGTeam T"
                         " JOIN tb_ComGroup G ON G.cgID = T.cgID ORDER BY T.cgID, T.ctID");
    }
    // Memberships by names, so they read the same whatever the ids became.
    QStringList memberRows()
    {
        // The order follows the text of the names, not the ids: 南七 comes before 南三 even where 南三
        // has the lower ctID.
        return meet.rows("SELECT G.cgName, T.ctName, M.tID FROM tb_ComGTeams M"
                         " JOIN tb_ComGTeam T ON T.cgID = M.cgID AND T.ctID = M.ctID"
                         " JOIN tb_ComGroup G ON G.cgID = M.cgID ORDER BY G.cgName, T.ctName, M.tID");
    }
    // Adds the teams without a group to the memberships without a team. Both are invisible to the
    // joins above, so a delete that forgets the children would otherwise look complete.
    int orphans()
    {
        return meet.value("SELECT (SELECT count(*) FROM tb_ComGTeam WHERE cgID NOT IN (SELECT cgID FROM tb_ComGroup))"
                          " + (SELECT count(*) FROM tb_ComGTeams M WHERE NOT EXISTS (SELECT 1 FROM tb_ComGTeam T"
                          " WHERE T.cgID = M.cgID AND T.ctID = M.ctID))").toInt();
    }

    FixtureMeet meet;
    // Built from meet.da(), so meet must stay declared above it: members are constructed in the
    // order of declaration and destroyed in reverse.
    CombinedTeams teams{meet.da()};
};

TEST_F(CombinedTeamsTest, RenumberingKeepsTeamsAndMembershipsWithTheirGroups)
{
    group(2, "东区", {"东一", "东二"});
    group(5, "西区");
    group(9, "南区");
    team(9, 3, "南三");
    team(9, 7, "南七");
    // The pairs to follow: 2/2 becomes 1/2, 9/7 becomes 3/2 and 9/3 becomes 3/1, as groups 2, 5, 9
    // close up to 1, 2, 3 and teams 3, 7 to 1, 2.
    member(2, 2, 1002);
    member(9, 7, 3001);
    member(9, 3, 1001);

    ASSERT_TRUE(teams.renumber()) << teams.error().toStdString();
    EXPECT_EQ(groupRows(), QStringList({"1|东区", "2|西区", "3|南区"}));
    EXPECT_EQ(teamRows(), QStringList({"东区|1|东一", "东区|2|东二", "南区|1|南三", "南区|2|南七"}));
    EXPECT_EQ(memberRows(), QStringList({"东区|东二|1002", "南区|南七|3001", "南区|南三|1001"}));
    // Reads the stored ids without a join, so it also pins the numbers that memberRows hides.
    EXPECT_EQ(meet.rows("SELECT cgID, ctID, tID FROM tb_ComGTeams ORDER BY tID"),
              QStringList({"3|1|1001", "1|2|1002", "3|2|3001"}));

    // Ids that start at 0 or sit on a later row's id move without colliding.
    meet.exec({"DELETE FROM tb_ComGroup", "INSERT INTO tb_ComGroup VALUES (0, 'A')", "INSERT INTO tb_ComGroup VALUES (1, 'B')",
               "INSERT INTO tb_ComGroup VALUES (3, 'C')"});
    // A has to go from 0 to 1 while B still holds 1, and B from 1 to 2; C already sits on 3.
    // Updating row after row in ascending order would run A into B.
    ASSERT_TRUE(teams.renumber()) << teams.error().toStdString();
    EXPECT_EQ(groupRows(), QStringList({"1|A", "2|B", "3|C"}));
}

TEST_F(CombinedTeamsTest, DeletesCloseTheGap)
{
    group(1, "东区", {"东一"});
    group(2, "西区", {"西一", "西二"});
    group(3, "南区", {"南一"});
    member(1, 1, 1001);
    member(2, 2, 1002);
    member(3, 1, 3001);

    // 西区 drops from 2 to 1 and 南区 from 3 to 2. Their memberships 2/2 and 3/1 must become 1/2 and
    // 2/1, while 1/1 disappears with 东区.
    ASSERT_TRUE(teams.deleteGroup(1)) << teams.error().toStdString();
    EXPECT_EQ(groupRows(), QStringList({"1|西区", "2|南区"}));
    EXPECT_EQ(teamRows(), QStringList({"西区|1|西一", "西区|2|西二", "南区|1|南一"}));
    EXPECT_EQ(memberRows(), QStringList({"南区|南一|3001", "西区|西二|1002"}));
    EXPECT_EQ(orphans(), 0);

    // Group 1 is now 西区, which already has teams 1 and 2.
    team(1, 3, "西三");
    team(1, 4, "西四");
    member(1, 3, 1001);
    // 西三 drops from 3 to 2 and takes 1001 along; 西四 drops from 4 to 3.
    ASSERT_TRUE(teams.deleteTeam(1, 2)) << teams.error().toStdString();
    EXPECT_EQ(teamRows(), QStringList({"西区|1|西一", "西区|2|西三", "西区|3|西四", "南区|1|南一"}));
    EXPECT_EQ(memberRows(), QStringList({"南区|南一|3001", "西区|西三|1001"}));
    // 西三 now has the deleted team's id, so a membership left at 1/2 would make 1002 a unit of 西三.
    EXPECT_EQ(meet.count("tb_ComGTeams", "tID = 1002"), 0) << "the deleted team's unit goes with it";
}

TEST_F(CombinedTeamsTest, MovesExchangeNeighboursWithTheirChildren)
{
    group(1, "东区", {"东一", "东二", "东三"});
    group(2, "西区", {"西一"});
    group(3, "南区");
    member(1, 3, 1001);
    member(2, 1, 3001);

    // The arguments are the id and the direction: -1 is towards the top of the list, 1 towards the
    // end.
    ASSERT_TRUE(teams.moveGroup(2, -1));
    EXPECT_EQ(groupRows(), QStringList({"1|西区", "2|东区", "3|南区"}));
    // After the first move id 2 means 东区, so the same group travels from 1 over 2 to 3.
    ASSERT_TRUE(teams.moveGroup(2, 1));
    EXPECT_EQ(groupRows(), QStringList({"1|西区", "2|南区", "3|东区"}));
    EXPECT_EQ(memberRows(), QStringList({"东区|东三|1001", "西区|西一|3001"}));

    // Group 3 is 东区 by now. The first move gives 东一, 东三, 东二; the second swaps the first two and
    // gives 东三, 东一, 东二.
    ASSERT_TRUE(teams.moveTeam(3, 3, -1));
    ASSERT_TRUE(teams.moveTeam(3, 1, 1));
    EXPECT_EQ(meet.rows("SELECT ctID, ctName FROM tb_ComGTeam WHERE cgID = 3 ORDER BY ctID"),
              QStringList({"1|东三", "2|东一", "3|东二"}));
    // 1001 began at 1/3 and 3001 at 2/1; both changed ids through group and team moves without
    // leaving their team.
    EXPECT_EQ(meet.rows("SELECT cgID, ctID, tID FROM tb_ComGTeams ORDER BY tID"), QStringList({"3|1|1001", "1|1|3001"}));

    // Past either end there is no neighbour: nothing moves.
    EXPECT_FALSE(teams.moveGroup(1, -1));
    EXPECT_FALSE(teams.moveTeam(3, 3, 1));
    EXPECT_FALSE(teams.error().isEmpty());
    EXPECT_EQ(groupRows(), QStringList({"1|西区", "2|南区", "3|东区"}));
}

TEST_F(CombinedTeamsTest, AFailureHalfWayLeavesEveryIdOnItsRow)
{
    group(1, "东区", {"东一", "东二"});
    group(2, "西区", {"西一"});
    member(1, 2, 1001);
    // The second statement of each exchange fails (the neighbour cannot take the place), and
    // so does lowering the group after a deleted one.
    meet.exec({"CREATE TRIGGER refuse_group BEFORE UPDATE ON tb_ComGroup WHEN NEW.cgID = 1 AND OLD.cgID = 2"
               " BEGIN SELECT RAISE(ABORT, 'group move refused'); END",
               "CREATE TRIGGER refuse_team BEFORE UPDATE ON tb_ComGTeam WHEN NEW.ctID = 2 AND OLD.ctID = 1"
               " BEGIN SELECT RAISE(ABORT, 'team move refused'); END"});

    // Group 1 can only reach 2 if group 2 takes 1, which the trigger refuses. RAISE(ABORT) undoes
    // just the failing statement, so the steps before it have to be rolled back by the class.
    EXPECT_FALSE(teams.moveGroup(1, 1));
    EXPECT_TRUE(teams.error().contains("group move refused")) << teams.error().toStdString();
    // Here team 2 moves up, so the refused step is team 1 taking place 2.
    EXPECT_FALSE(teams.moveTeam(1, 2, -1));
    EXPECT_TRUE(teams.error().contains("team move refused")) << teams.error().toStdString();
    // 西区 would have to drop from 2 to 1. The refusal must also bring back 东区, its two teams and
    // the membership of 1001.
    EXPECT_FALSE(teams.deleteGroup(1));
    EXPECT_EQ(groupRows(), QStringList({"1|东区", "2|西区"}));
    EXPECT_EQ(teamRows(), QStringList({"东区|1|东一", "东区|2|东二", "西区|1|西一"}));
    EXPECT_EQ(memberRows(), QStringList({"东区|东二|1001"}));
    // With two groups, an id outside 1 to 2 would be a row stuck between two steps of an exchange.
    EXPECT_EQ(meet.value("SELECT count(*) FROM tb_ComGroup WHERE cgID > 2 OR cgID < 1").toInt(), 0);
    EXPECT_EQ(meet.value("SELECT count(*) FROM tb_ComGTeam WHERE ctID < 1").toInt(), 0);
}

TEST_F(CombinedTeamsTest, NamesAreCleanedAndJudged)
{
    const QList<ComEntry> list{{1, "东区"}, {2, "West"}};
    struct Case {
        const char *typed;
        // The id of the entry being renamed, or 0 for a new one, which matches no id in the list.
        int ownId;
        const char *cleaned;
        ComNameVerdict verdict;
    };
    // Outer blanks, "|" and the tab are removed before judging. Ten characters pass and eleven do
    // not, and the cleaned text comes back uncut even when it is refused. "west" clashes with
    // entry 2 for ownId 1, but not for ownId 2.
    const Case cases[] = {
        {"  北区 ", 0, "北区", ComNameVerdict::Accepted},
        {"北|区\t", 0, "北区", ComNameVerdict::Accepted},
        {"   ", 1, "", ComNameVerdict::Empty},
        {"东区", 0, "东区", ComNameVerdict::Duplicate},
        {"west", 1, "west", ComNameVerdict::Duplicate},
        {"west", 2, "west", ComNameVerdict::Accepted}, // its own name in another case
        {"一二三四五六七八九十", 0, "一二三四五六七八九十", ComNameVerdict::Accepted},
        {"一二三四五六七八九十一", 0, "一二三四五六七八九十一", ComNameVerdict::TooLong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const ComNameCheck check = CombinedTeams::checkName(QString::fromUtf8(c.typed), list, c.ownId);
        EXPECT_EQ(check.cleaned, QString::fromUtf8(c.cleaned));
        EXPECT_EQ(check.verdict, c.verdict);
    }
}

TEST_F(CombinedTeamsTest, CopyingTwiceSkipsWhatIsThereAndCutsLongNames)
{
    group(1, "东区");
    // Eleven characters, one more than a team name may have; the copy drops the last one.
    meet.addTeam(1, 3, "第一实验中学附属小学一");
    meet.addTeam(1, 4, "第一实验中学附属小学二"); // the same as the one above once cut
    const auto names = teams.unitNames(1);
    ASSERT_TRUE(names);

    const auto first = teams.copyUnits(1, *names, true);
    ASSERT_TRUE(first) << teams.error().toStdString();
    // Four names arrive: 一中, 二中 and the first long one go in, and the second long one is skipped
    // as its cut form is already there. It still counts as shortened, hence 3, 1 and 2.
    EXPECT_EQ(first->added, 3);
    EXPECT_EQ(first->skipped, 1);
    EXPECT_EQ(first->shortened, 2);
    EXPECT_EQ(teamRows(), QStringList({"东区|1|一中", "东区|2|二中", "东区|3|第一实验中学附属小学"}));

    member(1, 2, 1002);
    const auto second = teams.copyUnits(1, *names, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->added, 0);
    // The long names are compared in their cut form; uncut they would match nothing and be added
    // again.
    EXPECT_EQ(second->skipped, 4);
    EXPECT_EQ(meet.count("tb_ComGTeam"), 3);
    EXPECT_EQ(meet.count("tb_ComGTeams"), 1);

    // Not kept: the old teams and their memberships go, the copy starts from 1.
    const auto replaced = teams.copyUnits(1, {"三中", "一中"}, false);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(teamRows(), QStringList({"东区|1|三中", "东区|2|一中"}));
    EXPECT_EQ(meet.count("tb_ComGTeams"), 0);

    // A copy that fails half-way adds nothing and deletes nothing.
    meet.exec({"CREATE TRIGGER refuse_copy BEFORE INSERT ON tb_ComGTeam WHEN NEW.ctName = '二中'"
               " BEGIN SELECT RAISE(ABORT, 'copy refused'); END"});
    // 四中 passes the trigger and 二中 does not, so the failure comes after the copy has begun.
    EXPECT_FALSE(teams.copyUnits(1, {"四中", "二中"}, false));
    EXPECT_TRUE(teams.error().contains("copy refused"));
    EXPECT_EQ(teamRows(), QStringList({"东区|1|三中", "东区|2|一中"}));
}

TEST_F(CombinedTeamsTest, MembershipsAndTheListsOfUnits)
{
    group(1, "东区", {"东一"});
    ASSERT_TRUE(teams.setMember(1, 1, 1001, true));
    ASSERT_TRUE(teams.setMember(1, 1, 1001, true)) << "present already: added once";
    ASSERT_TRUE(teams.setMember(1, 1, 2001, true));
    EXPECT_EQ(teams.members(1, 1), QSet<int>({1001, 2001}));
    // Clearing one unit must leave the team's other unit in place.
    ASSERT_TRUE(teams.setMember(1, 1, 1001, false));
    EXPECT_EQ(teams.members(1, 1), QSet<int>({2001}));

    // A unit of two sub-groups is listed once per sub-group.
    const auto units = teams.units();
    ASSERT_TRUE(units);
    QStringList listed;
    for (const ComUnit &unit : *units)
        listed << QStringLiteral("%1 %2 %3").arg(unit.gName, unit.tName).arg(unit.tID);
    // 一中 appears as 1001 in 甲组 and as 2001 in 甲组A: the rows are told apart by tID, not by name.
    EXPECT_EQ(listed, QStringList({"甲组 一中 1001", "甲组 二中 1002", "甲组A 一中 2001", "乙组 三中 3001"}));

    const auto mains = teams.mainGroups();
    ASSERT_TRUE(mains);
    ASSERT_EQ(mains->size(), 2);
    // The second main group has id 3, so these ids, unlike those of the combined groups, are not
    // list positions.
    EXPECT_EQ((*mains)[1].id, 3);
    EXPECT_EQ((*mains)[1].name, "乙组");
}

} // namespace
