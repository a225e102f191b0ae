// The events each group holds, on a small meet: the grid's rows, the family rule, selecting and
// unselecting, the settings written to every sex variant, the copy for a group never set up
// and the closing check of team limits.
#include "setup/groupevents.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// 甲组 with its sub-groups 甲组A and 甲组B, and 乙组 on its own.
struct EventsFamilyMeet {
    FixtureMeet meet;
    GroupEvents events{meet.da()};
    // These are event keys as addCatalogueEvent returns them, not catalogue numbers: 101 comes
    // back as 1101 and 201 as 1201. The eventID columns hold the long form, while tb_evID and the
    // evID columns use the short one.
    int m100 = 0;
    int w100 = 0;
    int m200 = 0;
    int mHigh = 0;

    EventsFamilyMeet()
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("甲组B"), 1);
        meet.addGroup(4, QStringLiteral("乙组"));
        m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        w100 = meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
        m200 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("200米"));
        mHigh = meet.addCatalogueEvent(111, QStringLiteral("男子"), QStringLiteral("跳高"), QStringLiteral("田赛"));
    }

    // Gives one string per row with the columns joined by a bar, where an empty text prints as
    // nothing and a null has a marker of its own. A row made by select can read 1101|1|||1|3|1, so
    // a test can tell a setting written as empty from one that was never set.
    QStringList stored(int gID)
    {
        return meet.rows(QStringLiteral("SELECT eventID, sel, eaLRS, epScore, jfBS, jpXS, rE FROM tb_Event"
                                        " WHERE gID = %1 ORDER BY eventID")
                             .arg(gID));
    }
};

// The last two digits are the event number and the hundreds digit picks the block: 1, 2, 3 for
// men, women, mixed, and 4, 5, 6 for the same three with 300 added to the row key. So 1502 is
// women's row 302, and row 302 with the women's block must give 1502 back.
TEST(GroupEventsKeys, SexBlocksAndRowKeysFollowTheEventNumber)
{
    struct Case {
        int eventID;
        SexBlock block;
        int rowKey;
    };
    const Case cases[] = {
        {1101, SexBlock::Men, 1},   {1199, SexBlock::Men, 99},   {1205, SexBlock::Women, 5},
        {1330, SexBlock::Mixed, 30}, {1401, SexBlock::Men, 301}, {1502, SexBlock::Women, 302},
        {1603, SexBlock::Mixed, 303},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.eventID);
        EXPECT_EQ(GroupEvents::blockOf(c.eventID), c.block);
        EXPECT_EQ(GroupEvents::rowKeyOf(c.eventID), c.rowKey);
        EXPECT_EQ(GroupEvents::eventIdOf(c.rowKey, c.block), c.eventID);
    }
}

// Rows merge the sex variants: 101, 201 and 301 become one 100米 row whose flags read 111, for men,
// women and mixed in that order. The number printed is the row key, so 跳高 shows 11 and 十项全能,
// catalogue number 401, shows 301.
TEST(GroupEventsRows, OneRowPerEventNameInKindTeamAndNumberOrder)
{
    EventsFamilyMeet f;
    f.meet.addCatalogueEvent(301, QStringLiteral("混合"), QStringLiteral("100米"));
    f.meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("4×100米"));
    f.meet.addCatalogueEvent(401, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
    f.meet.addCatalogueEvent(105, QStringLiteral("男子"), QStringLiteral("800米"));
    // The expected list turns on these three flags: mltperson makes 103 a team event, the remark
    // is added to the name in full-width brackets, and sel 0 takes away the 102 that the meet's
    // constructor added.
    f.meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 103"),
                 QStringLiteral("UPDATE tb_evID SET remark = '少年' WHERE evID = 105"),
                 QStringLiteral("UPDATE tb_evID SET sel = 0 WHERE evID = 102")});

    const auto rows = f.events.rows();
    ASSERT_TRUE(rows.has_value());
    QStringList seen;
    for (const GroupEventRow &r : *rows)
        seen << QStringLiteral("%1 %2 %3 %4 %5%6%7")
                    .arg(r.kind, r.form, r.name)
                    .arg(r.eID)
                    .arg(int(r.has[0]))
                    .arg(int(r.has[1]))
                    .arg(int(r.has[2]));
    // The relay (number 3) follows every individual track event, 800米 (number 5) too; an
    // unheld catalogue event (200米) has no row.
    EXPECT_EQ(seen, (QStringList{
                        QStringLiteral("径赛 单项 100米 1 111"),
                        QStringLiteral("径赛 单项 800米（少年） 5 100"),
                        QStringLiteral("径赛 团体 4×100米 3 100"),
                        QStringLiteral("田赛 单项 跳高 11 100"),
                        QStringLiteral("全能 全能 十项全能 301 100"),
                    }));
}

// familyHolder gives the name of the group that blocks the choice, or an empty text when none
// does. The check runs both ways between a main group and its sub-groups, but two sub-groups may
// share an event: with 甲组A holding 100米, 甲组B may still choose it.
TEST(GroupEventsFamily, AMainGroupAndItsSubGroupsNeverHoldTheSameEvent)
{
    struct Case {
        const char *what;
        int holder;     // group holding the men's 100米 (0: none)
        bool held;      // its row is held (sel 1)
        int chooser;
        const char *refusedBy; // "" when the choice stands
    };
    const Case cases[] = {
        {"sub-group after its main group", 1, true, 2, "甲组"},
        {"main group after its sub-group", 3, true, 1, "甲组B"},
        {"two sub-groups of one main group", 2, true, 3, ""},
        {"another main group", 1, true, 4, ""},
        {"an unheld row keeps nobody out", 1, false, 2, ""},
        {"nobody holds it", 0, true, 2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EventsFamilyMeet f;
        if (c.holder)
            f.meet.addGroupEvent(c.holder, f.m100, c.held);
        const auto holder = f.events.familyHolder(c.chooser, f.m100);
        ASSERT_TRUE(holder.has_value());
        EXPECT_EQ(*holder, QString::fromUtf8(c.refusedBy));
    }
    EXPECT_EQ(GroupEvents::familyRefusal(QStringLiteral("男子 100米"), QStringLiteral("甲组")),
              QStringLiteral("男子 100米 已被 甲组 选用！\n\n大组别、小组别 不能同时选用相同项目。"));
}

// select has two paths. Without a row it inserts one from its last two arguments, here jpXS 3 and
// rE 1, with jfBS at 1 and both texts empty. With a row already there it sets sel back to 1 and
// leaves the settings, so the second call's 1 and false are ignored: jpXS stays 3 and rE stays
// true.
TEST(GroupEventsSelect, ANewRowTakesTheCoefficientAndAnOldRowKeepsItsSettings)
{
    EventsFamilyMeet f;
    ASSERT_TRUE(f.events.select(4, f.m100, 3, true));
    EXPECT_EQ(f.stored(4), QStringList{QStringLiteral("1101|1|||1|3|1")});

    f.meet.exec({QStringLiteral("UPDATE tb_Event SET sel = 0, eaLRS = '2', epScore = '3、0、0、3、5,3,1', jfBS = 2"
                                " WHERE gID = 4 AND eventID = 1101")});
    ASSERT_TRUE(f.events.select(4, f.m100, 1, false));
    const auto back = f.events.settingsOf(4, f.m100);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->sel);
    EXPECT_EQ(back->eaLRS, QStringLiteral("2"));
    EXPECT_EQ(back->epScore, QStringLiteral("3、0、0、3、5,3,1"));
    EXPECT_EQ(back->jfBS, 2.0);
    EXPECT_EQ(back->jpXS, 3.0);
    EXPECT_TRUE(back->rE);
}

// Selecting 1401 has three results: the combined event itself is held, 1111 is inserted with sel 0
// because it had no row, and 1101 keeps its sel 1 and eaLRS 3. Inserting without looking for
// existing rows would duplicate 1101 or wipe its limit.
TEST(GroupEventsSelect, ACombinedEventAddsItsMissingSubEventsUnheld)
{
    EventsFamilyMeet f;
    const int decathlon = f.meet.addCatalogueEvent(401, QStringLiteral("男子"), QStringLiteral("十项全能"),
                                                   QStringLiteral("全能"));
    f.meet.addSubEvent(401, 101, 1);
    f.meet.addSubEvent(401, 111, 2);
    f.meet.addGroupEvent(4, f.m100, true); // held already: left alone
    f.meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '3' WHERE gID = 4")});

    ASSERT_TRUE(f.events.select(4, decathlon, 1, false));
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT eventID, sel, eaLRS FROM tb_Event WHERE gID = 4 ORDER BY eventID")),
              (QStringList{QStringLiteral("1101|1|3"), QStringLiteral("1111|0|"), QStringLiteral("1401|1|")}));
}

// With entries present unselect asks first, and on a yes it deletes the event's tb_Sign rows and
// sets sel to 0 instead of deleting the tb_Event row. Keeping that row is what lets a later select
// bring back eaLRS 2 and jfBS 1.5.
TEST(GroupEventsUnselect, EntriesGoWithTheEventAndTheRowKeepsItsSettings)
{
    EventsFamilyMeet f;
    f.meet.addGroupEvent(4, f.m100);
    f.meet.addGroupEvent(4, f.m200);
    f.meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '2', jfBS = 1.5 WHERE gID = 4 AND eventID = 1101")});
    const int t = f.meet.addTeam(4, 1, QStringLiteral("一中"));
    for (int i = 1; i <= 3; ++i) {
        f.meet.addAthlete(4000000 + i, t, QStringLiteral("甲%1").arg(i));
        f.meet.addEntry(4000000 + i, 4, f.m100);
    }
    // This athlete is in both events, so the entry shows that the delete goes by event and not by
    // athlete: it must be the one row left under 1102.
    f.meet.addEntry(4000001, 4, f.m200);

    EXPECT_EQ(f.events.entryCount(4, f.m100), 3);
    EXPECT_EQ(GroupEvents::unselectQuestion(3, false), QStringLiteral("已经有 3 运动员报该项目！\n\n确认要取消该项目吗？"));
    EXPECT_EQ(GroupEvents::unselectQuestion(2, true), QStringLiteral("已经有 2 运动队报该项目！\n\n确认要取消该项目吗？"));

    MsgBoxHook boxes;
    boxes.answer(MsgYes);
    ASSERT_TRUE(f.events.unselect(4, f.m100, false));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, GroupEvents::unselectQuestion(3, false));
    EXPECT_EQ(f.meet.count(QStringLiteral("tb_Sign"), QStringLiteral("eventID = 1101")), 0);
    EXPECT_EQ(f.meet.count(QStringLiteral("tb_Sign"), QStringLiteral("eventID = 1102")), 1);
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT sel, eaLRS, jfBS FROM tb_Event WHERE gID = 4 AND eventID = 1101")),
              QStringList{QStringLiteral("0|2|1.5")});
}

// An empty or unusable multiplier is stored as 1, not as null or 0. The cases write to the same
// row in turn, which makes the lone dot a real check: the row holds 1.5 from the case before and
// must go back to 1.
TEST(GroupEventsSettings, EmptyCellsStoreTheNormalValues)
{
    EventsFamilyMeet f;
    f.meet.addGroupEvent(4, f.m100);
    struct Case {
        QString typed;
        QString jfBS;
    };
    const Case cases[] = {{QString(), QStringLiteral("1")}, {QStringLiteral("1.5"), QStringLiteral("1.5")},
                          {QStringLiteral("."), QStringLiteral("1")}, {QStringLiteral("2"), QStringLiteral("2")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ASSERT_TRUE(f.events.setMultiplier(4, f.m100, c.typed));
        EXPECT_EQ(f.meet.value(QStringLiteral("SELECT jfBS FROM tb_Event WHERE gID = 4")).toString(), c.jfBS);
    }
    ASSERT_TRUE(f.events.setLimit(4, f.m100, QStringLiteral("2-8,4,")));
    ASSERT_TRUE(f.events.setRule(4, f.m100, QStringLiteral("3、0、0、3、5,3,1")));
    EXPECT_EQ(f.stored(4), QStringList{QStringLiteral("1101|1|2-8,4,|3、0、0、3、5,3,1|2|<null>|1")});
}

// Both setters take one event but write to the group's men's and women's rows of it alike. Set
// through 1201, the coefficient 2.6 is rounded to 3 and lands on 1101 too, while 200米 and group
// 1's 100米 keep their nulls. 1201 is written although its sel is 0.
TEST(GroupEventsSettings, CoefficientAndConcurrentGoToEverySexVariantOfTheGroup)
{
    EventsFamilyMeet f;
    f.meet.addGroupEvent(4, f.m100);
    f.meet.addGroupEvent(4, f.w100, false);
    f.meet.addGroupEvent(4, f.m200);
    f.meet.addGroupEvent(1, f.m100);

    ASSERT_TRUE(f.events.setMedalCoefficient(4, f.w100, QStringLiteral("2.6")));
    ASSERT_TRUE(f.events.setConcurrent(4, f.m100, false));
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT gID, eventID, jpXS, rE FROM tb_Event ORDER BY gID, eventID")),
              (QStringList{QStringLiteral("1|1101|<null>|1"), QStringLiteral("4|1101|3|0"),
                           QStringLiteral("4|1102|<null>|1"), QStringLiteral("4|1201|3|0")}));
    ASSERT_TRUE(f.events.setMedalCoefficient(4, f.m100, QString()));
    EXPECT_EQ(f.meet.value(QStringLiteral("SELECT jpXS FROM tb_Event WHERE gID = 4 AND eventID = 1201")).toDouble(), 1.0);
}

// copyFrom takes the source first and the target second. It copies held rows with their settings
// and returns the names of those the family rule refused. Of 乙组's three rows 跳高 arrives in full,
// 100米 is reported because 甲组 holds it, and 200米 is neither copied nor reported because its sel is
// 0.
TEST(GroupEventsCopy, TheCopyForANewSubGroupKeepsTheFamilyRule)
{
    EventsFamilyMeet f;
    // 乙组 was shown before; 甲组 holds 100米, so its new sub-group may not.
    f.meet.addGroupEvent(1, f.m100);
    f.meet.addGroupEvent(4, f.m100);
    f.meet.addGroupEvent(4, f.mHigh);
    f.meet.addGroupEvent(4, f.m200, false);
    f.meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '2', jfBS = 2, rE = 0 WHERE gID = 4 AND eventID = 1111")});

    EXPECT_EQ(f.events.hasRows(2), false);
    const auto skipped = f.events.copyFrom(4, 2);
    ASSERT_TRUE(skipped.has_value());
    EXPECT_EQ(*skipped, QStringList{QStringLiteral("男子 100米")});
    EXPECT_EQ(f.stored(2), QStringList{QStringLiteral("1111|1|2|<null>|2|<null>|0")});
    // Nowhere in the database does a main group share an event with one of its sub-groups.
    EXPECT_EQ(f.meet.count(QStringLiteral("tb_Event E"),
                           QStringLiteral("E.sel = 1 AND EXISTS (SELECT 1 FROM tb_Event O INNER JOIN tb_Group G"
                                          " ON G.gID = O.gID WHERE O.sel = 1 AND O.eventID = E.eventID"
                                          " AND G.GgID = E.gID AND G.gID <> E.gID)")),
              0);
    EXPECT_TRUE(GroupEvents::copySkippedMessage(*skipped).contains(QStringLiteral("\n男子 100米\n")));

    // Copying the main group itself into its sub-group copies nothing.
    const auto fromMain = f.events.copyFrom(1, 3);
    ASSERT_TRUE(fromMain.has_value());
    EXPECT_EQ(*fromMain, QStringList{QStringLiteral("男子 100米")});
    EXPECT_EQ(f.events.hasRows(3), false);
}

// hasRows counts a row whether it is held or not, so a single one with sel 0 is enough to mark the
// group as set up without giving it an event. The row stored is 1101, although 1102 was added to
// 乙组 first.
TEST(GroupEventsCopy, NoStoresOneUnheldRowSoTheQuestionIsNotAskedAgain)
{
    EventsFamilyMeet f;
    f.meet.addGroupEvent(4, f.m200);
    f.meet.addGroupEvent(4, f.m100);
    EXPECT_EQ(GroupEvents::copyQuestion(QStringLiteral("甲组A"), QStringLiteral("乙组")),
              QStringLiteral("甲组A 未做过项目设置！\n\n是否参考“乙组”的项目设置？"));

    ASSERT_TRUE(f.events.markSetUp(4, 2));
    EXPECT_EQ(f.events.hasRows(2), true);
    EXPECT_EQ(f.stored(2), QStringList{QStringLiteral("1101|0||<null>|1|<null>|1")});
}

// The check is on team events, and the accepted form depends on the sex: a men's 2-4 passes while
// a bare 3 fails, and a mixed limit needs the parts after the commas, so 2-8 fails but 2-8,4,
// passes with its last part empty. A limit left empty passes too.
TEST(GroupEventsClosing, MalformedTeamLimitsNameGroupSexAndEvent)
{
    EventsFamilyMeet f;
    const int relay = f.meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4×100米"));
    const int mixedRelay = f.meet.addCatalogueEvent(331, QStringLiteral("混合"), QStringLiteral("4×400米"));
    f.meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID IN (131, 331)")});
    f.meet.addGroupEvent(1, relay);
    // This row is not held, yet the third case expects its 1-2-3 to be reported: the check reads
    // the limit whatever sel is.
    f.meet.addGroupEvent(4, relay, false);
    f.meet.addGroupEvent(4, mixedRelay);
    f.meet.addGroupEvent(4, f.m100);

    struct Case {
        QString relay1, relay4, mixed4;
        QStringList failures;
    };
    const QString men1 = QStringLiteral("甲组\t男子\t4×100米");
    const QString men4 = QStringLiteral("乙组\t男子\t4×100米");
    const QString mixed4 = QStringLiteral("乙组\t混合\t4×400米");
    const Case cases[] = {
        {QStringLiteral("2-4"), QString(), QStringLiteral("2-8,4,"), {}},
        {QStringLiteral("3"), QString(), QString(), {men1}},
        {QStringLiteral("2-4"), QStringLiteral("1-2-3"), QStringLiteral("2-8"), {men4, mixed4}},
        // A mixed limit without a total keeps its "-".
        {QStringLiteral("2-4"), QString(), QStringLiteral("-,4,4"), {}},
    };
    // An individual event's bare number is no team limit.
    f.meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '3' WHERE eventID = 1101")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failures.join(QLatin1Char('|')).toStdString());
        ASSERT_TRUE(f.events.setLimit(1, relay, c.relay1));
        ASSERT_TRUE(f.events.setLimit(4, relay, c.relay4));
        ASSERT_TRUE(f.events.setLimit(4, mixedRelay, c.mixed4));
        EXPECT_EQ(f.events.malformedTeamLimits(), c.failures);
    }
    EXPECT_EQ(GroupEvents::malformedMessage({men1}),
              QStringLiteral("以下团体项目：\n\n甲组\t男子\t4×100米\n已设置限报队员数，但设置不符合规范\n\n请重新设置"));
}

// rekeyAndPurge rebuilds the key from the catalogue number, turning 1901 back into 1101, and
// removes an event that is no longer held from both tb_JBevent and the groups' tb_Event, so 1102
// disappears while group 4's 100米 row stays as it was. fillAgeGroups then writes agID 1 into the
// two groups set to null.
TEST(GroupEventsOpening, CatalogueRekeyedUnheldEventsPurgedAndEveryGroupGivenAnAgeGroup)
{
    EventsFamilyMeet f;
    f.meet.addGroupEvent(4, f.m100);
    f.meet.addGroupEvent(4, f.m200);
    // 200米 left the catalogue's held events; 100米 stands under a stale key.
    f.meet.exec({QStringLiteral("UPDATE tb_evID SET sel = 0 WHERE evID = 102"),
                 QStringLiteral("UPDATE tb_JBevent SET eventID = 1901 WHERE evID = 101"),
                 QStringLiteral("UPDATE tb_Group SET agID = NULL WHERE gID IN (2, 4)")});

    ASSERT_TRUE(f.events.rekeyAndPurge());
    ASSERT_TRUE(f.events.fillAgeGroups());
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT eventID, evID FROM tb_JBevent WHERE evID IN (101, 102)")),
              QStringList{QStringLiteral("1101|101")});
    EXPECT_EQ(f.stored(4), QStringList{QStringLiteral("1101|1||<null>|1|<null>|1")});
    EXPECT_EQ(f.meet.count(QStringLiteral("tb_Group"), QStringLiteral("agID IS NULL OR agID <> 1")), 0);
    EXPECT_EQ(f.events.caption(1101), QStringLiteral("男子 100米"));
}

// The re-key at opening is one write: a failure between its statements (or in the purge after
// them) leaves every key and row as it was, never parked on a negative key.
TEST(GroupEventsOpening, AFailureInsideTheRekeyChangesNothing)
{
    // The triggers fail at different depths. The first lets rows move to negative keys and aborts
    // on the way back; the second lets the re-key finish and aborts the purge. RAISE(ABORT) undoes
    // only the statement it hits, so the statements before it are undone only if the whole is
    // rolled back as a unit.
    const char *const triggers[] = {
        "CREATE TRIGGER fail_back BEFORE UPDATE ON tb_JBevent WHEN OLD.eventID < 0"
        " BEGIN SELECT RAISE(ABORT, 'injected'); END",
        "CREATE TRIGGER fail_purge BEFORE DELETE ON tb_JBevent BEGIN SELECT RAISE(ABORT, 'injected'); END",
    };
    for (const char *trigger : triggers) {
        EventsFamilyMeet f;
        f.meet.addGroupEvent(4, f.m100);
        f.meet.exec({QStringLiteral("UPDATE tb_evID SET sel = 0 WHERE evID = 102"),
                     QStringLiteral("UPDATE tb_JBevent SET eventID = 1901 WHERE evID = 101"),
                     QString::fromLatin1(trigger)});
        const auto snapshot = [&f] {
            return f.meet.rows(QStringLiteral("SELECT eventID, evID, sel FROM tb_JBevent ORDER BY evID"))
                   + f.meet.rows(QStringLiteral("SELECT gID, eventID FROM tb_Event ORDER BY eventID"));
        };
        const QStringList before = snapshot();
        EXPECT_FALSE(f.events.rekeyAndPurge()) << trigger;
        EXPECT_TRUE(f.events.lastError().text().contains(QStringLiteral("injected"))) << trigger;
        EXPECT_EQ(snapshot(), before) << trigger;
        EXPECT_EQ(f.meet.count(QStringLiteral("tb_JBevent"), QStringLiteral("eventID < 0")), 0) << trigger;
        EXPECT_EQ(f.meet.da().RunSqlNu, 0) << trigger;
    }
}

} // namespace
