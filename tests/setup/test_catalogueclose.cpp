// Closing the event catalogue on a small fixture meet: the group-event table brought into line.
#include "setup/catalogueclose.h"
#include "setup/eventcatalogue.h"

#include "core/msgbox.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// Fixture with one group and five offered events. 410 is a combined event made of 101 and 151, so
// a test can tell a row kept because its event is offered from one kept only because a combined
// event needs it.
class CatalogueCloseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(2, QStringLiteral("甲组"));
        meet.addCatalogueEvent(101, QStringLiteral("男"), QStringLiteral("100米"));
        meet.addCatalogueEvent(102, QStringLiteral("男"), QStringLiteral("200米"));
        meet.addCatalogueEvent(201, QStringLiteral("女"), QStringLiteral("100米"));
        meet.addCatalogueEvent(151, QStringLiteral("男"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.addCatalogueEvent(410, QStringLiteral("男"), QStringLiteral("七项全能"), QStringLiteral("全能"));
        meet.addSubEvent(410, 101, 1);
        meet.addSubEvent(410, 151, 2);
        meet.exec({"INSERT INTO tb_sys (Type, Name, vval) VALUES ('项目定义', 'AllEV', '0')"});
    }
    // Gives each row as eventID|evID|sel in evID order, so a whole table can be compared with one
    // list and a missing, extra or wrongly keyed row shows up.
    QStringList groupEvents() { return meet.rows(QStringLiteral("SELECT eventID, evID, sel FROM tb_JBevent ORDER BY evID")); }

    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(CatalogueCloseTest, KeysFollowTheCatalogueAfterADeleteAndRenumbering)
{
    // 102 was deleted and 103 renumbered to 102: its group event still carries the old key.
    meet.addGroupEvent(2, 1102);
    // Replaces the fixture's row for 102 with one keyed 1103, which breaks the rule eventID = 1000
    // + evID. The group's own row in tb_Event carries the same old key, so the close has to move
    // both together.
    meet.exec({"DELETE FROM tb_Event", "DELETE FROM tb_JBevent WHERE evID = 102",
               "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1103, 1, 102, 1)",
               "INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (2, 1103, 1, 1)"});
    // The second argument is the view setting that ends up in the AllEV row as 1 or 0. The third
    // says whether the close comes from the combined tab, which alone purges leftover sub-event
    // rounds.
    ASSERT_TRUE(EventCatalogue::closeCatalogue(meet.da(), false, false));
    EXPECT_EQ(meet.count(QStringLiteral("tb_JBevent"), QStringLiteral("eventID <> 1000 + evID")), 0);
    // The group's choice moves from 1103 to 1102 with the key it refers to. Left behind, it would
    // point at no group event.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, eventID FROM tb_Event")), QStringList{"2|1102"});
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(CatalogueCloseTest, OfferedEventsAndTheSubEventsOfOfferedCombinedEventsKeepTheirRows)
{
    // 跳远 is only a sub-event now; 200米 is deselected and nobody's sub-event; 201 is newly
    // offered without a row.
    meet.exec({"UPDATE tb_evID SET sel = 0 WHERE evID IN (151, 102)", "DELETE FROM tb_JBevent WHERE evID IN (151, 201)"});
    ASSERT_TRUE(EventCatalogue::closeCatalogue(meet.da(), true, false));
    // 151 gets its row back with sel 0 because offered 410 needs it, 201 gets a new row with sel
    // 1, and 102 loses its row because it is neither offered nor a sub-event.
    EXPECT_EQ(groupEvents(), (QStringList{"1101|101|1", "1151|151|0", "1201|201|1", "1410|410|1"}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'AllEV'")).toString(), QStringLiteral("1"));

    // Once the combined event is withdrawn, its deselected sub-event goes too.
    meet.exec({"UPDATE tb_evID SET sel = 0 WHERE evID = 410"});
    ASSERT_TRUE(EventCatalogue::closeCatalogue(meet.da(), false, false));
    // 101 was a sub-event of 410 too, but it stays because it is offered in its own right. Only
    // 151 and 410 itself go.
    EXPECT_EQ(groupEvents(), (QStringList{"1101|101|1", "1201|201|1"}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'AllEV'")).toString(), QStringLiteral("0"));
}

// The view row is updated where its Type or its Name says it is, and never created: a meet
// without it still closes with everything else written.
TEST_F(CatalogueCloseTest, TheViewRowIsUpdatedByTypeOrNameAndAMissingOneStopsNothing)
{
    struct Case {
        const char *label;
        QStringList rows;   // statements that leave the view row as the case has it
        QString expected;   // the rows of Type 项目定义 or Name AllEV afterwards
    };
    const QList<Case> cases = {
        {"no row", {"DELETE FROM tb_sys WHERE Name = 'AllEV'"}, ""},
        {"found by its Type", {"UPDATE tb_sys SET Name = 'ALLEV0' WHERE Name = 'AllEV'"}, "项目定义|ALLEV0|1"},
        {"found by its Name", {"UPDATE tb_sys SET Type = '项目' WHERE Name = 'AllEV'"}, "项目|AllEV|1"},
    };
    for (const Case &c : cases) {
        // Each case starts again from a single view row with value 0. The delete also names Type
        // 项目, which the last case writes, and the case's own statements must run after this reset
        // because they alter the row it inserts.
        meet.exec({"DELETE FROM tb_sys WHERE Type = '项目定义' OR Name = 'AllEV' OR Type = '项目'",
                   "INSERT INTO tb_sys (Type, Name, vval) VALUES ('项目定义', 'AllEV', '0')",
                   "UPDATE tb_evID SET sel = 0 WHERE evID = 102"});
        meet.exec(c.rows);
        EXPECT_TRUE(EventCatalogue::closeCatalogue(meet.da(), true, false)) << c.label;
        EXPECT_TRUE(boxes.shown().isEmpty()) << c.label;
        // Rows are joined with commas, so a missing row reads as an empty text and a second row
        // created by the close would make the comparison fail.
        EXPECT_EQ(meet.rows("SELECT Type, Name, vval FROM tb_sys WHERE Type IN ('项目定义', '项目') OR Name = 'AllEV'")
                      .join(QLatin1Char(',')),
                  c.expected)
            << c.label;
        // The rest of the close stood.
        EXPECT_EQ(meet.value("SELECT sel FROM tb_JBevent WHERE evID = 102").toInt(), 0) << c.label;
        // In the first case no view row is left to hold the setting, and the reading must still
        // give true.
        EXPECT_EQ(EventCatalogue::readOnlyOffered(meet.da()), true) << c.label;
    }
}

TEST_F(CatalogueCloseTest, LegacyRoundSchemesTakeAnotherVariantsOrTheFinal)
{
    // 200米 needs a second variant for this test. With both 102 and 202 on the legacy value -1,
    // neither can lend the other a scheme.
    meet.addCatalogueEvent(202, QStringLiteral("女"), QStringLiteral("200米"));
    meet.exec({"UPDATE tb_evID SET rounds = '决赛'", "UPDATE tb_evID SET rounds = '0' WHERE evID = 101",
               "UPDATE tb_evID SET rounds = '预赛＋决赛' WHERE evID = 201",
               "UPDATE tb_evID SET rounds = '-1' WHERE evID IN (102, 202)"});
    ASSERT_TRUE(EventCatalogue::closeCatalogue(meet.da(), false, false));
    // 101 held 0 and takes 预赛＋决赛 from 201, the other variant of 100米. 102 and 202 find no usable
    // scheme in each other and fall back to 决赛.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT evID, rounds FROM tb_evID WHERE evID IN (101, 102, 201, 202) ORDER BY evID")),
              (QStringList{"101|预赛＋决赛", "102|决赛", "201|预赛＋决赛", "202|决赛"}));
}

TEST_F(CatalogueCloseTest, SubEventsAreRenumberedAndTheirRoundsPurgedOnlyFromTheCombinedTab)
{
    // Leaves positions 1 and 5. The close must shut the gap to 1 and 2 and rebuild the round names
    // as position/total, so 151 becomes 2/2.
    meet.exec({"UPDATE tb_comsubevent SET pos = 5 WHERE subevID = 151"});
    meet.addGroupEvent(2, 1102, false);
    // Round 10 is the sub-event round of combined event 410, so on 1102 it belongs to nothing and
    // is a leftover the purge should find.
    meet.addRound(2, 1102, 10);  // 200米 is no sub-event of 410
    ASSERT_TRUE(EventCatalogue::closeCatalogue(meet.da(), false, false));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT subevID, pos, roundname FROM tb_comsubevent ORDER BY pos")),
              (QStringList{"101|1|1/2", "151|2|2/2"}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER")), 1);
    ASSERT_TRUE(EventCatalogue::closeCatalogue(meet.da(), false, true));
    EXPECT_EQ(meet.count(QStringLiteral("tb_ER")), 0);
}

TEST_F(CatalogueCloseTest, AFailureAfterTheFirstRekeyLeavesEveryKeyAsItWas)
{
    // Gives the close a deselected event and a legacy scheme to work on besides the keys, so an
    // unchanged snapshot shows that these steps were undone as well.
    meet.exec({"UPDATE tb_evID SET sel = 0 WHERE evID = 102", "UPDATE tb_evID SET rounds = '0' WHERE evID = 101"});
    meet.addGroupEvent(2, 1101);
    // Reads whole rows of the tables the close may write. Sorting by the first two columns keeps
    // the comparison independent of storage order.
    const auto snapshot = [this] {
        QStringList all;
        for (const char *table : {"tb_evID", "tb_JBevent", "tb_Event", "tb_comsubevent", "tb_sys"})
            all += meet.rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QString::fromLatin1(table)));
        return all;
    };
    // The second statement, back from the parked keys, fails.
    meet.exec({"CREATE TRIGGER fail_back BEFORE UPDATE ON tb_JBevent WHEN OLD.eventID < 0"
               " BEGIN SELECT RAISE(ABORT, 'injected'); END"});
    const QStringList before = snapshot();
    // Both flags are on, so the view row and the round purge belong to the work that must come to
    // nothing.
    EXPECT_FALSE(EventCatalogue::closeCatalogue(meet.da(), true, true));
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, MsgCritical);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("injected")));
    // A failed close must leave RunSqlNu at 0 as well as the tables as they were.
    EXPECT_EQ(meet.da().RunSqlNu, 0);
}

TEST_F(CatalogueCloseTest, NamesOverEighteenBytesKeepTheWindowOpen)
{
    EXPECT_TRUE(EventCatalogue::checkNameLengths(meet.da()));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Nine characters fit; ten do not, and both variants of one name are listed once.
    meet.exec({"UPDATE tb_evID SET event = '一二三四五六七八九' WHERE evID = 151",
               "UPDATE tb_evID SET event = '一二三四五六七八九十' WHERE evID IN (101, 201)",
               "UPDATE tb_evID SET event = '10000米竞走比赛项目' WHERE evID = 102"});
    // A Chinese character counts as two bytes and a digit as one: ten characters make 20, and
    // 10000米竞走比赛项目 makes 5 + 14 = 19, one too many although nine characters of it would pass. The
    // name shared by 101 and 201 appears once.
    EXPECT_EQ(EventCatalogue::namesTooLong(meet.da()), (QStringList{"一二三四五六七八九十", "10000米竞走比赛项目"}));
    EXPECT_FALSE(EventCatalogue::checkNameLengths(meet.da()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt,
              QStringLiteral("以下项目的名称太长！\r\n\r\n一二三四五六七八九十\r\n10000米竞走比赛项目\r\n\r\n"
                             "项目名最长9个汉字(18个字符)，\r\n请修改这些项目的名称。"));
    EXPECT_EQ(boxes.shown()[0].style, 64);
}

} // namespace
