// The athletes' event lists: the naming rules of one entry, the lists of a small meet (order,
// placeholders, athletes without entries, a list longer than the column's nominal size), the
// build done once until the mark is cleared, and failures that leave the lists as they were.
#include "documents/athevents.h"

#include "core/appcontext.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

TEST(AthEventName, TheNamingRulesOfOneEntry)
{
    struct Case {
        const char *event, *sex, *eTeam;
        qint64 athID;
        const char *name;
    };
    const Case cases[] = {
        {"100米", "男子", "", 101, "100米"},
        {"跳远A", "男子", "", 101, "跳远"},           // a trailing "A" goes
        {"AA", "女子", "", 101, "A"},                 // only one of them
        {"4×100米接力", "男子", "A队", -1, "4×100米接力A队"},
        {"4×100米接力A", "女子", "B队", 102, "4×100米接力B队"},
        {"4×400米接力", "混合", "", 101, "混4×400米接力"}, // a real athlete's mixed event
        {"4×400米接力", "混合", "A队", -3, "4×400米接力A队"}, // the placeholder's: the label says it
        {"4×400米接力", "混合", "", 0, "4×400米接力"},
        {"双打", "混合", "", 101, "混双"},
        {"双打A", "混合", "B队", -2, "混双B队"},
        {"双打", "男子", "", 101, "双打"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(athEventName(QString::fromUtf8(c.event), QString::fromUtf8(c.sex), QString::fromUtf8(c.eTeam), c.athID),
                  QString::fromUtf8(c.name))
            << c.event << ' ' << c.sex << ' ' << c.athID;
}

// One group: a man in two individual events, a relay and a mixed relay; a woman without entries
// whose list is stale; a team's placeholder with the mixed relay.
class AthEventsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        const int team = meet.addTeam(1, 1, QStringLiteral("一中"));
        const int relay = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("4×100米接力"));
        const int mixed = meet.addCatalogueEvent(103, QStringLiteral("混合"), QStringLiteral("4×400米接力"));
        const int jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远A"), QStringLiteral("田赛"));
        const int sprint = meet.addCatalogueEvent(202, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID IN (101, 103)")});
        for (const int e : {relay, mixed, jump, sprint})
            meet.addGroupEvent(1, e);
        meet.addAthlete(101, team, QStringLiteral("张三"));
        meet.addAthlete(102, team, QStringLiteral("李四"), QStringLiteral("女"));
        meet.addAthlete(-1, team, QString(), QStringLiteral("混"));
        meet.exec({QStringLiteral("UPDATE tb_Ath SET events = '旧的' WHERE athID = 102")});
        for (const int e : {sprint, relay, jump, mixed})
            meet.addEntry(101, 1, e);
        meet.addEntry(-1, 1, mixed);
        meet.exec({QStringLiteral("UPDATE tb_Sign SET eTeam = 'A队' WHERE eventID = %1").arg(relay)});
    }
    QStringList lists() { return meet.rows(QStringLiteral("SELECT athID, events FROM tb_Ath ORDER BY athID")); }

    FixtureMeet meet;
    AppContext ctx;
};

TEST_F(AthEventsTest, EveryAthleteGetsTheListOfItsEntries)
{
    QString error;
    ASSERT_TRUE(BuildAthEvents(ctx, meet.da(), true, &error)) << error.toStdString();
    EXPECT_TRUE(ctx.AthEventsBuilt);
    // Individual events first, each kind in catalogue order.
    EXPECT_EQ(lists(), (QStringList{"-1|4×400米接力", "101|跳远、100米、4×100米接力A队、混4×400米接力", "102|"}));
}

// A reader that reads the athletes anyway (the rosters) rebuilds the lists in its own pass, in
// whatever order it reads them: it shows and stores what the build would, once until the mark
// is cleared, and after that shows what is stored.
TEST_F(AthEventsTest, AReadersOwnPassShowsAndStoresTheListsOfTheBuild)
{
    QString error;
    AthEventLists lists;
    ASSERT_TRUE(lists.begin(ctx, meet.da(), &error)) << error.toStdString();
    EXPECT_TRUE(lists.rebuilding());
    EXPECT_EQ(lists.list(102, QStringLiteral("旧的")), QStringLiteral(""));
    EXPECT_EQ(lists.list(101, QString()), QStringLiteral("跳远、100米、4×100米接力A队、混4×400米接力"));
    EXPECT_EQ(lists.list(-1, QString()), QStringLiteral("4×400米接力"));
    ASSERT_TRUE(lists.finish(ctx, meet.da(), &error)) << error.toStdString();
    EXPECT_TRUE(ctx.AthEventsBuilt);
    EXPECT_EQ(this->lists(), (QStringList{"-1|4×400米接力", "101|跳远、100米、4×100米接力A队、混4×400米接力", "102|"}));

    // Built: the stored lists stand, a Null one as an empty text, and nothing is written.
    meet.exec({QStringLiteral("UPDATE tb_Ath SET events = NULL WHERE athID = 102")});
    AthEventLists again;
    ASSERT_TRUE(again.begin(ctx, meet.da(), &error)) << error.toStdString();
    EXPECT_FALSE(again.rebuilding());
    EXPECT_EQ(again.list(101, QStringLiteral("留着")), QStringLiteral("留着"));
    const QString none = again.list(102, QString());
    EXPECT_TRUE(none.isEmpty() && !none.isNull());
    ASSERT_TRUE(again.finish(ctx, meet.da(), &error)) << error.toStdString();
    EXPECT_EQ(this->lists(), (QStringList{"-1|4×400米接力", "101|跳远、100米、4×100米接力A队、混4×400米接力", "102|<null>"}));
}

TEST_F(AthEventsTest, AListLongerThanTheColumnIsStoredWhole)
{
    QStringList expected;
    for (int i = 1; i <= 10; ++i) {
        const QString event = QStringLiteral("第%1个名称很长的田径比赛项目").arg(i);
        const int e = meet.addCatalogueEvent(300 + i, QStringLiteral("女子"), event);
        meet.addGroupEvent(1, e);
        meet.addEntry(102, 1, e);
        expected << event;
    }
    ASSERT_TRUE(BuildAthEvents(ctx, meet.da(), true));
    const QString list = meet.value(QStringLiteral("SELECT events FROM tb_Ath WHERE athID = 102")).toString();
    EXPECT_GT(list.size(), 120);
    EXPECT_EQ(list, expected.join(QStringLiteral("、")));
}

TEST_F(AthEventsTest, TheListsAreBuiltOnceUntilTheMarkIsCleared)
{
    ASSERT_TRUE(BuildAthEvents(ctx, meet.da(), true));
    meet.exec({QStringLiteral("DELETE FROM tb_Sign WHERE athID = 101 AND eventID = 1202")});
    // Built already: the second call leaves the lists.
    ASSERT_TRUE(BuildAthEvents(ctx, meet.da(), true));
    EXPECT_EQ(lists().value(1), QStringLiteral("101|跳远、100米、4×100米接力A队、混4×400米接力"));
    // The window closes: the mark goes, and the next use rebuilds.
    ASSERT_TRUE(BuildAthEvents(ctx, meet.da(), false));
    EXPECT_FALSE(ctx.AthEventsBuilt);
    EXPECT_EQ(lists().value(1), QStringLiteral("101|跳远、100米、4×100米接力A队、混4×400米接力"));
    ASSERT_TRUE(BuildAthEvents(ctx, meet.da(), true));
    EXPECT_EQ(lists().value(1), QStringLiteral("101|跳远、4×100米接力A队、混4×400米接力"));
}

// A read that fails and a write that fails both leave every list as it was and the mark clear.
TEST_F(AthEventsTest, AFailureLeavesTheListsAsTheyWere)
{
    const QStringList before = lists();
    meet.exec({QStringLiteral("CREATE TRIGGER events_fail BEFORE UPDATE OF events ON tb_Ath WHEN NEW.athID = 102"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    QString error;
    EXPECT_FALSE(BuildAthEvents(ctx, meet.da(), true, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("injected"))) << error.toStdString();
    EXPECT_EQ(lists(), before);
    EXPECT_FALSE(ctx.AthEventsBuilt);

    meet.exec({QStringLiteral("DROP TRIGGER events_fail"), QStringLiteral("ALTER TABLE tb_evID RENAME COLUMN mltperson TO members")});
    EXPECT_FALSE(BuildAthEvents(ctx, meet.da(), true, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("mltperson"))) << error.toStdString();
    EXPECT_EQ(lists(), before);
    EXPECT_FALSE(ctx.AthEventsBuilt);
}

} // namespace
