// The ordered lists behind the officials and schedule-lines editors, on a small meet: positions
// kept 1..n, moves and deletes whole or not at all with the persons of a post following it, a
// row parked at 0 by an older version kept, and the cleaning of typed texts.
#include "books/officials.h"
#include "books/orderedlist.h"
#include "books/schedulelines.h"

#include "staffmeet.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

namespace {

class OrderedListTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        addStaffTables(meet);
        // Four posts of the referees, each with two persons named after it.
        for (int r = 1; r <= 4; ++r)
            meet.exec({QStringLiteral("INSERT INTO tb_job (cID, R, job) VALUES (3, %1, '职务%1')").arg(r),
                       QStringLiteral("INSERT INTO tb_per (cID, R, P, name) VALUES (3, %1, 1, '甲%1'), (3, %1, 2, '乙%1')").arg(r)});
    }
    QStringList jobs() { return storedJobs(meet, 3); }
    QStringList persons() { return storedPersons(meet, 3); }

    FixtureMeet meet;
    Officials officials{meet.da()};
};

TEST_F(OrderedListTest, LoadingClosesGapsAndPutsARowLeftAtZeroLast)
{
    // An older version renumbered by hand and left post 3 parked at 0 in the middle of a move.
    meet.exec({QStringLiteral("UPDATE tb_job SET R = 9 WHERE cID = 3 AND R = 4"), QStringLiteral("UPDATE tb_job SET R = 0 WHERE cID = 3 AND R = 3"),
               QStringLiteral("UPDATE tb_job SET R = 5 WHERE cID = 3 AND R = 2")});
    OrderedList list = officials.jobs(3);
    const auto rows = list.load({QStringLiteral("job")});
    ASSERT_TRUE(rows) << list.error().toStdString();
    QStringList shown;
    for (const QVariantList &row : *rows)
        shown << row[0].toString();
    EXPECT_EQ(shown, QStringList({"职务1", "职务2", "职务4", "职务3"}));
    EXPECT_EQ(jobs(), QStringList({"1:/职务1", "2:/职务2", "3:/职务4", "4:/职务3"}));
    EXPECT_EQ(persons(), QStringList({"1.1:甲1", "1.2:乙1", "2.1:甲2", "2.2:乙2", "3.1:甲4", "3.2:乙4", "4.1:甲3", "4.2:乙3"}))
        << "every person follows their post, the parked one's too";
}

TEST_F(OrderedListTest, MovesPassThroughZeroAndThePersonsFollowTheirPost)
{
    OrderedList list = officials.jobs(3);
    ASSERT_TRUE(list.move(2, 1)) << list.error().toStdString();
    EXPECT_EQ(jobs(), QStringList({"1:/职务1", "2:/职务3", "3:/职务2", "4:/职务4"}));
    EXPECT_EQ(persons(), QStringList({"1.1:甲1", "1.2:乙1", "2.1:甲3", "2.2:乙3", "3.1:甲2", "3.2:乙2", "4.1:甲4", "4.2:乙4"}));
    ASSERT_TRUE(list.move(3, -1));
    ASSERT_TRUE(officials.persons(3, 4).move(2, -1));
    EXPECT_EQ(persons(), QStringList({"1.1:甲1", "1.2:乙1", "2.1:甲2", "2.2:乙2", "3.1:甲3", "3.2:乙3", "4.1:乙4", "4.2:甲4"}));
    // Past either end there is nothing to exchange with.
    EXPECT_FALSE(list.move(4, 1));
    EXPECT_FALSE(list.move(1, -1));
    EXPECT_EQ(jobs(), QStringList({"1:/职务1", "2:/职务2", "3:/职务3", "4:/职务4"}));
}

TEST_F(OrderedListTest, RemovingRenumbersTheRestAndTakesThePostsPersons)
{
    ASSERT_TRUE(officials.jobs(3).remove(2));
    EXPECT_EQ(jobs(), QStringList({"1:/职务1", "2:/职务3", "3:/职务4"}));
    EXPECT_EQ(persons(), QStringList({"1.1:甲1", "1.2:乙1", "2.1:甲3", "2.2:乙3", "3.1:甲4", "3.2:乙4"}));
    ASSERT_TRUE(officials.persons(3, 3).remove(1));
    EXPECT_EQ(storedPersons(meet, 3).mid(4), QStringList({"3.1:乙4"}));
}

// A statement refused in the middle of a change undoes the whole change: no post stays at 0,
// none is lost, every person keeps their post.
TEST_F(OrderedListTest, AFailureInsideAChangeLeavesEveryPositionAndPerson)
{
    const QStringList jobsBefore = jobs(), personsBefore = persons();
    const struct {
        const char *trigger;
        std::function<bool(OrderedList &)> change;
    } cases[] = {
        // The last step of a move: the post parked at 0 goes to its new place.
        {"OLD.R = 0", [](OrderedList &l) { return l.move(2, 1); }},
        // The renumbering after a delete, at its second post.
        {"OLD.R = 4", [](OrderedList &l) { return l.remove(2); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trigger);
        meet.exec({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF R ON tb_job WHEN %1 BEGIN SELECT RAISE(ABORT, 'injected'); END")
                       .arg(QLatin1String(c.trigger))});
        OrderedList list = officials.jobs(3);
        EXPECT_FALSE(c.change(list));
        EXPECT_TRUE(list.error().contains(QStringLiteral("injected"))) << list.error().toStdString();
        meet.exec({QStringLiteral("DROP TRIGGER refuse")});
        EXPECT_EQ(jobs(), jobsBefore);
        EXPECT_EQ(persons(), personsBefore);
    }
    // The renumbering when a list with a gap is read.
    meet.exec({QStringLiteral("DELETE FROM tb_job WHERE cID = 3 AND R = 2"),
               QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF R ON tb_job WHEN OLD.R = 4 BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    OrderedList list = officials.jobs(3);
    EXPECT_FALSE(list.load({QStringLiteral("job")}));
    EXPECT_EQ(jobs(), QStringList({"1:/职务1", "3:/职务3", "4:/职务4"}));
    EXPECT_EQ(persons().size(), 6);
}

TEST_F(OrderedListTest, TypedTextsAreBoundAndStoredAsTyped)
{
    const QString typed = QStringLiteral("O'Neil'); DELETE FROM tb_job; --");
    OrderedList list = officials.jobs(2);
    ASSERT_TRUE(list.add(1, {{QStringLiteral("job"), typed}})) << list.error().toStdString();
    ASSERT_TRUE(list.update(1, QStringLiteral("dep"), QStringLiteral("'")));
    EXPECT_EQ(storedJobs(meet, 2), QStringList{QStringLiteral("1:'/") + typed});
    EXPECT_EQ(jobs().size(), 4);
    // A row that is not there is a failure, not a silent nothing.
    EXPECT_FALSE(list.update(2, QStringLiteral("job"), QStringLiteral("x")));
}

TEST_F(OrderedListTest, MovesWaitForTheRelationsThatCarryThePersons)
{
    meet.exec({QStringLiteral("PRAGMA foreign_keys = OFF")});
    OrderedList list = officials.jobs(3);
    EXPECT_FALSE(list.move(1, 1));
    EXPECT_FALSE(list.remove(1));
    EXPECT_TRUE(list.error().contains(QStringLiteral("foreign keys"))) << list.error().toStdString();
    EXPECT_EQ(jobs(), QStringList({"1:/职务1", "2:/职务2", "3:/职务3", "4:/职务4"}));
    EXPECT_EQ(persons().size(), 8);
}

TEST(OfficialsTexts, NamesAndTextsAreCleanedAsTheyAreStored)
{
    const struct {
        const char *typed, *name, *text;
    } cases[] = {
        {"张三", "张  三", "张三"},
        {" 张 三 ", "张  三", "张 三"},
        {"张　三", "张  三", "张　三"},
        {"张  三", "张  三", "张  三"},
        {"王小明", "王小明", "王小明"},
        {"欧阳 小明", "欧阳小明", "欧阳 小明"},
        {"O'Neil", "O'Neil", "O'Neil"},
        {"李|四\t<>", "李  四", "李四"},
        {"𠮷田", "𠮷  田", "𠮷田"},
        {"  ", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(cleanOfficialName(u(c.typed)), u(c.name));
        EXPECT_EQ(cleanOfficialText(u(c.typed)), u(c.text));
    }
    EXPECT_EQ(cleanScheduleText(u(" 8:30\r\n|运动员'入场 ")), u("8:30运动员'入场"));
}

TEST_F(OrderedListTest, TheEditorsReadClassesNamedLevelsAndMeetDays)
{
    EXPECT_EQ(officials.classes(), (QList<OfficialsItem>{{0, "组委会"}, {1, "工作机构"}, {2, "仲裁及评委"}, {3, "裁判名单"}}));
    EXPECT_EQ(officials.levels(),
              (QList<OfficialsItem>{{1, "国际级"}, {2, "国家级"}, {3, "一级"}, {4, "二级"}, {5, "三级"}}))
        << "level 0 has no name";
    ScheduleLines schedule(meet.da());
    EXPECT_EQ(schedule.meetDays(), (QList<ScheduleSet>{{3, "10月14日"}, {4, "10月15日"}, {5, "10月16日"}}));
    EXPECT_EQ(schedule.setExists(4), true);
    EXPECT_EQ(schedule.setExists(9), false);
}

} // namespace
