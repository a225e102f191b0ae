// The edits of the event catalogue on a small fixture meet, with the boxes answered.
#include "setup/catalogueedits.h"

#include "meetdb/typedguard.h"

#include "core/msgbox.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// Runs checkName over a table of typed names. The cleaned name is compared even when it is
// refused, because cleaning comes before the checks and the duplicate check works on its result:
// 100 米 is caught as 100米.
TEST(CatalogueEdits, TypedNamesAreCleanedAndCheckedInOrder)
{
    struct Case {
        const char *what;
        EventKind kind;
        QString typed;
        bool onAddLine;
        bool accepted;
        QString name;
        QStringList boxes; // the start of each box shown
    };
    // The flag tells whether the row is hidden. Both rows are visible here, so a duplicate on the
    // add line is refused outright instead of being offered for showing.
    const QList<EventCatalogue::ShownName> rows = {{QStringLiteral("100米"), false}, {QStringLiteral("跳高"), false}};
    // The order of the boxes matters: 一二三四五六七八全能 is 20 bytes long and also has an ending the track
    // tab forbids, so the length box comes first and the ending box still follows. A blank name is
    // accepted on the add line, where it means nothing to add, but refused for an existing event.
    const Case cases[] = {
        {"x for times", EventKind::track(), "4x100米", true, true, "4×100米", {}},
        {"star for times", EventKind::track(), "4*100米", true, true, "4×100米", {}},
        {"blanks go", EventKind::field(), " 跳 远 ", false, true, "跳远", {}},
        {"twenty bytes", EventKind::track(), "一二三四五六七八九十", false, false, "一二三四五六七八九十",
         {"项目名最多9个汉字（18个英文字符）"}},
        {"twenty bytes and a wrong ending", EventKind::track(), "一二三四五六七八全能", false, false, "一二三四五六七八全能",
         {"项目名最多9个汉字", "径赛、田赛项目的名称不能以“全能/项群/专项”结尾！"}},
        {"empty add line adds nothing", EventKind::track(), "  ", true, true, "", {}},
        {"empty name of an event", EventKind::track(), "", false, false, "", {"项目名称不能为空！"}},
        {"a shown duplicate", EventKind::track(), "100 米", true, false, "100米", {"项目：100米 已经存在！不能添加该项目！"}},
        {"renaming to another name is not checked", EventKind::track(), "100米", false, true, "100米", {}},
        {"combined name on the combined tab", EventKind::combined(), "七项全能", true, true, "七项全能", {}},
        {"combined name on the track tab", EventKind::track(), "七项全能", true, false, "七项全能",
         {"径赛、田赛项目的名称不能以“全能/项群/专项”结尾！"}},
        {"combined name on the field tab", EventKind::field(), "七项全能", true, false, "七项全能",
         {"径赛、田赛项目的名称不能以“全能/项群/专项”结尾！"}},
        {"no ending on the combined tab", EventKind::combined(), "七项", true, false, "七项",
         {"全能 项目的名称必须以“全能/项群/专项”二字结尾！"}},
        {"a group of events", EventKind::combined(), "投掷项群", false, true, "投掷项群", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh hook for each case keeps the boxes of one name from being counted for the next.
        MsgBoxHook boxes;
        const EventCatalogue::NameCheck check = EventCatalogue::checkName(c.kind, c.typed, c.onAddLine, rows);
        EXPECT_EQ(check.accepted, c.accepted);
        EXPECT_EQ(check.name, c.name);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(boxes.shown().size(), c.boxes.size());
        for (int i = 0; i < c.boxes.size(); ++i) {
            EXPECT_TRUE(boxes.shown()[i].prompt.startsWith(c.boxes[i])) << qPrintable(boxes.shown()[i].prompt);
            EXPECT_EQ(boxes.shown()[i].style, 64);
        }
    }
}

TEST(CatalogueEdits, AHiddenDuplicateIsOfferedToBeShown)
{
    // The hidden name stands at positions 0 and 2 with a visible row between them, so the check
    // has to collect every match and not stop at the first.
    const QList<EventCatalogue::ShownName> rows = {{QStringLiteral("800米"), true}, {QStringLiteral("跳高"), false},
                                   {QStringLiteral("800米"), true}};
    for (const int answer : {MsgYes, MsgNo}) {
        MsgBoxHook boxes;
        boxes.answer(answer);
        const EventCatalogue::NameCheck check = EventCatalogue::checkName(EventKind::track(), QStringLiteral("800米"), true, rows);
        // Even Yes does not accept the name: no second event is to be added. The caller gets the
        // positions of the rows to show instead, and No gives an empty list.
        EXPECT_FALSE(check.accepted);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].style, 36);
        EXPECT_TRUE(boxes.shown()[0].prompt.endsWith(QStringLiteral("只是该项目隐藏而已，是否显示该项目？")));
        EXPECT_EQ(check.rowsToShow, answer == MsgYes ? QList<int>({0, 2}) : QList<int>());
    }
}

TEST(CatalogueEdits, ZeroMinutesAndHeatSizesAreRefused)
{
    MsgBoxHook boxes;
    EXPECT_TRUE(EventCatalogue::checkNonZero(QStringLiteral("每小组\n耗时分钟"), QStringLiteral("7")));
    EXPECT_FALSE(EventCatalogue::checkNonZero(QStringLiteral("每小组\n耗时分钟"), QStringLiteral("0")));
    // An empty cell counts as 0 and is refused in the same way.
    EXPECT_FALSE(EventCatalogue::checkNonZero(QStringLiteral("每小组最多\n人（队）数"), QString()));
    ASSERT_EQ(boxes.shown().size(), 2);
    // The column heading is quoted in the box without its line break, so the two-line 每小组\n耗时分钟
    // reads as one phrase.
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("【每小组耗时分钟】 不能设置为 0 ！"));
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("【每小组最多人（队）数】 不能设置为 0 ！"));
    // Outer blanks and the colon at the end are dropped, and the line break inside becomes a
    // comma.
    EXPECT_EQ(EventCatalogue::cleanRemark(QStringLiteral(" 弯道\n起跑: ")), QStringLiteral("弯道,起跑"));
}

TEST(CatalogueEdits, NewEventsAndDefinitionCellsAreWrittenForEveryVariant)
{
    FixtureMeet meet;
    MsgBoxHook boxes;
    // The number is added to the base of the 男子 variant: 3 gives 103, 52 gives 152, and combined
    // 11 gives 411. The apostrophe in the name would break an insert that did not quote it.
    ASSERT_TRUE(EventCatalogue::addEvent(meet.da(), EventKind::track(), 3, QStringLiteral("O'Brien跑")));
    ASSERT_TRUE(EventCatalogue::addEvent(meet.da(), EventKind::field(), 52, QStringLiteral("掷实心球")));
    ASSERT_TRUE(EventCatalogue::addEvent(meet.da(), EventKind::combined(), 11, QStringLiteral("七项全能")));
    // Only the 男子 variant is created, already offered and with 决赛 as its scheme. The defaults
    // differ by kind: a track event gets 8 for NpG and the others 100, and a combined event gets
    // the mask #### instead of ##.##.
    EXPECT_EQ(meet.rows("SELECT evID, sex, TF, event, RF, MpG, NpG, rounds, sel, BZ, mltperson, bm, zdCS FROM tb_evID"
                        " ORDER BY evID"),
              (QStringList{"103|男子|径赛|O'Brien跑|##.##|5|8|决赛|1|0|0|0|0",
                           "152|男子|田赛|掷实心球|##.##|5|100|决赛|1|0|0|0|0",
                           "411|男子|全能|七项全能|####|5|100|决赛|1|0|0|0|0"}));

    // Adds the 女子 variant of the same event and a stored round scheme with number 4, so the
    // following edits have two rows to reach and a scheme to refer to.
    meet.exec({"INSERT INTO tb_evID (evID, sex, event, TF, RF, sel, rdGID) VALUES (203, '女子', 'O''Brien跑', '径赛', '##.##', 1, 4)",
               "INSERT INTO tb_rdG (rdGID, rdGname, remark) VALUES (4, '预赛＋决赛(8道)', '')"});
    const EventKind track = EventKind::track();
    // Definition cells belong to the event and not to one sex, so each edit must write 103 and 203
    // alike. The name again carries an apostrophe to exercise the quoting in the update.
    EXPECT_TRUE(EventCatalogue::setDefinition(meet.da(), track, 3, EventCatalogue::DefinitionField::Name, QStringLiteral("越野'跑")));
    EXPECT_TRUE(EventCatalogue::setDefinition(meet.da(), track, 3, EventCatalogue::DefinitionField::Minutes, 12));
    EXPECT_TRUE(EventCatalogue::setDefinition(meet.da(), track, 3, EventCatalogue::DefinitionField::Remark, QStringLiteral("a,b")));
    // A scheme with a positive number stores both its text and that number in each variant.
    EXPECT_TRUE(EventCatalogue::setRoundScheme(meet.da(), track, 3, {4, QStringLiteral("预赛＋决赛(8道)"), {}}));
    EXPECT_EQ(meet.rows("SELECT evID, event, MpG, remark, rounds, rdGID FROM tb_evID WHERE evID % 100 = 3 ORDER BY evID"),
              (QStringList{"103|越野'跑|12|a,b|预赛＋决赛(8道)|4", "203|越野'跑|12|a,b|预赛＋决赛(8道)|4"}));
    // A plain scheme comes with number 0 and is stored as -1, which replaces the 4 so that no link
    // to the former stored scheme remains.
    EXPECT_TRUE(EventCatalogue::setRoundScheme(meet.da(), track, 3, {0, QStringLiteral("预赛＋决赛"), {}}));
    // This entry is a heading in the list of schemes, not a scheme. It is refused without a box,
    // and the choice made before it stays.
    EXPECT_FALSE(EventCatalogue::setRoundScheme(meet.da(), track, 3, {-2, QStringLiteral("-以下选择按规则进行设置-"), {}}));
    EXPECT_EQ(meet.rows("SELECT DISTINCT rounds, rdGID FROM tb_evID WHERE evID % 100 = 3"), (QStringList{"预赛＋决赛|-1"}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A meet with one group holding the men's and women's 100米 (track 00), one athlete entered
// in each; the women's event is a sub-event of a combined event when asked.
class CatalogueVariantTest : public testing::Test {
protected:
    void SetUp() override
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        const int tID = meet.addTeam(1, 1, QStringLiteral("一中"));
        // The athlete's number equals the evID of the event entered, so a row left in tb_Sign
        // tells directly which variant kept its entry.
        for (int evID : {100, 200}) {
            meet.addCatalogueEvent(evID, evID == 100 ? QStringLiteral("男子") : QStringLiteral("女子"), QStringLiteral("100米"));
            meet.addGroupEvent(1, 1000 + evID);
            meet.addAthlete(evID, tID, QStringLiteral("运动员%1").arg(evID));
            meet.addEntry(evID, 1, 1000 + evID);
        }
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(CatalogueVariantTest, AVariantInUseIsWithdrawnOnlyAfterTwoYes)
{
    const EventKind track = EventKind::track();
    // Covers the catalogue's own choice and the group's choice, since a withdrawal writes both.
    const QStringList before = meet.rows("SELECT evID, sel FROM tb_evID ORDER BY evID")
                               + meet.rows("SELECT eventID, sel FROM tb_Event ORDER BY eventID");
    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    // The number 0 and the variant index together name the row: index 0 is 男子 (100), 1 is 女子 (200)
    // and 2 is 混合 (300). Yes to the first question and No to the second must still stop
    // everything.
    EXPECT_FALSE(EventCatalogue::withdrawVariant(meet.da(), track, 0, 1, QStringLiteral("100米")));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].style, 292);
    EXPECT_EQ(boxes.shown()[0].title, "特别提示");
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith("项目：女子 100米 已被使用，建议不要取消！"));
    EXPECT_EQ(boxes.shown()[1].style, 291);
    EXPECT_EQ(boxes.shown()[1].title, "再次特别提示");
    EXPECT_EQ(meet.rows("SELECT evID, sel FROM tb_evID ORDER BY evID") + meet.rows("SELECT eventID, sel FROM tb_Event ORDER BY eventID"),
              before);
    EXPECT_EQ(meet.count("tb_Sign"), 2);

    boxes.clear();
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    EXPECT_TRUE(EventCatalogue::withdrawVariant(meet.da(), track, 0, 1, QStringLiteral("100米")));
    EXPECT_EQ(meet.rows("SELECT evID, sel FROM tb_evID ORDER BY evID"), (QStringList{"100|1", "200|0"}));
    // 200 is no sub-event here, so its group event row goes together with its entry, while
    // everything about 100 stays.
    EXPECT_EQ(meet.rows("SELECT evID FROM tb_JBevent ORDER BY evID"), (QStringList{"100"}));
    EXPECT_EQ(meet.rows("SELECT athID FROM tb_Sign"), (QStringList{"100"}));

    // Turned on again: the row takes the event's definition and is offered.
    CatalogueEvent definition;
    definition.name = QStringLiteral("100米");
    definition.RF = QStringLiteral("#.##");
    definition.MpG = QStringLiteral("6");
    definition.NpG = QStringLiteral("8");
    definition.rounds = QStringLiteral("决赛");
    // Ends up as bm = 1 in the stored row.
    definition.reversed = true;
    // No row 300 exists yet, so offering the variant has to create it from the definition rather
    // than just switch sel on.
    EXPECT_TRUE(EventCatalogue::offerVariant(meet.da(), track, 0, 2, definition));
    EXPECT_EQ(meet.rows("SELECT sex, event, RF, MpG, NpG, rounds, bm, sel FROM tb_evID WHERE evID = 300"),
              (QStringList{"混合|100米|#.##|6|8|决赛|1|1"}));
}

// An event the catalogue offers but no group holds is not in use: unchecking asks nothing and
// deleting asks the plain question.
TEST_F(CatalogueVariantTest, AnOfferedEventNoGroupHoldsIsFreeToWithdrawAndDelete)
{
    const EventKind track = EventKind::track();
    meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("200米"));
    meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("200米"));
    // Checks the premise of the test: the group event row is there and selected, yet no group has
    // taken it up in tb_Event, and that alone must not count as use.
    ASSERT_EQ(meet.value("SELECT sel FROM tb_JBevent WHERE evID = 101").toInt(), 1);
    EXPECT_TRUE(EventCatalogue::withdrawVariant(meet.da(), track, 1, 1, QStringLiteral("200米")));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.value("SELECT sel FROM tb_evID WHERE evID = 201").toInt(), 0);

    boxes.answer(MsgYes);
    EXPECT_TRUE(EventCatalogue::deleteEvent(meet.da(), track, 1));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("确定要删除该项目吗？"));
    // Both variants are gone, the withdrawn 201 included. No track event stands above number 1 in
    // this fixture, so nothing moves down to fill the number.
    EXPECT_EQ(meet.count("tb_evID", "evID % 100 = 1"), 0);
}

TEST_F(CatalogueVariantTest, AWithdrawnSubEventKeepsItsGroupEventRow)
{
    meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
    // Makes 100 a sub-event of 410, which is what protects its group event row from the withdrawal
    // below.
    meet.addSubEvent(410, 100);
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    EXPECT_TRUE(EventCatalogue::withdrawVariant(meet.da(), EventKind::track(), 0, 0, QStringLiteral("100米")));
    // The combined event still needs the key 1100, so the row in tb_JBevent survives and the
    // group's row is only deselected. Without the sub-event link the first of these would be
    // removed, as in the test with two Yes.
    EXPECT_EQ(meet.rows("SELECT evID FROM tb_JBevent WHERE evID = 100"), (QStringList{"100"}));
    EXPECT_EQ(meet.rows("SELECT sel FROM tb_Event WHERE eventID = 1100"), (QStringList{"0"}));
    EXPECT_EQ(meet.value("SELECT sel FROM tb_evID WHERE evID = 100").toInt(), 0);
}

TEST_F(CatalogueVariantTest, TheTeamSwitchCountsTheEntriesThatCannotStay)
{
    const int tID = 1001;
    meet.addAthlete(101, tID, QStringLiteral("乙"));
    meet.addAthlete(102, tID, QStringLiteral("丙"));
    // With the two entries from SetUp this makes four individual entries, spread over both
    // variants. The switch applies to the event as a whole, so it has to count them together.
    meet.addEntry(101, 1, 1100);
    meet.addEntry(102, 1, 1200);
    const EventKind track = EventKind::track();

    boxes.answer(MsgNo);
    EXPECT_FALSE(EventCatalogue::setTeamEvent(meet.da(), track, 0, true));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("已有 4 名运动员报名参赛该项目！")));
    EXPECT_EQ(boxes.shown()[0].style, 36);
    EXPECT_EQ(meet.count("tb_Sign"), 4);
    EXPECT_EQ(meet.value("SELECT max(mltperson) FROM tb_evID").toInt(), 0);

    boxes.clear();
    boxes.answer(MsgYes);
    // Takes one entry away before the second try, so the box must say 3: the number is counted
    // afresh each time.
    meet.exec({"DELETE FROM tb_Sign WHERE athID = 100"});
    EXPECT_TRUE(EventCatalogue::setTeamEvent(meet.da(), track, 0, true));
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("已有 3 名运动员报名参赛该项目！")));
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("若设置为【团体】项目")));
    // Individuals cannot be entered in a team event, so Yes deletes the entries that were counted
    // and then sets the team flag on both variants.
    EXPECT_EQ(meet.count("tb_Sign"), 0);
    EXPECT_EQ(meet.rows("SELECT DISTINCT mltperson FROM tb_evID"), (QStringList{"1"}));

    // Back to individual: team entries (placeholder athletes) are what cannot stay.
    meet.addAthlete(-1, tID, QString());
    meet.addEntry(-1, 1, 1100);
    boxes.clear();
    boxes.answer(MsgYes);
    EXPECT_TRUE(EventCatalogue::setTeamEvent(meet.da(), track, 0, false));
    // In this direction the count is of teams and the wording changes to match, since individual
    // entries could have stayed.
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("已有 1 个运动队报名参赛该项目！")));
    EXPECT_EQ(meet.count("tb_Sign"), 0);
    EXPECT_EQ(meet.rows("SELECT DISTINCT mltperson FROM tb_evID"), (QStringList{"0"}));
}

// Results, records, meet records, a custom grade row and custom scoring rows of track 00.
class CatalogueFormatTest : public testing::Test {
protected:
    // Fills each table that keeps a result as text in the shape of the event's mask. The result of
    // 1101 and the 电计 row are controls that a change on 100 must not touch, and the empty result
    // and the bare 00.00 are the edge cases.
    void SetUp() override
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addCatalogueEvent(100, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("200米"));
        meet.addGroupEvent(1, 1100);
        meet.addGroupEvent(1, 1101);
        meet.addRound(1, 1100, 6);
        meet.addRound(1, 1101, 6);
        const int tID = meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addAthlete(1, tID, QStringLiteral("甲"));
        meet.addAthlete(2, tID, QStringLiteral("乙"));
        meet.exec({
            "INSERT INTO tb_Result (gID, eventID, roundID, athID, result) VALUES (1, 1100, 6, 1, '09.87')",
            "INSERT INTO tb_Result (gID, eventID, roundID, athID, result) VALUES (1, 1100, 6, 2, '')",
            "INSERT INTO tb_Result (gID, eventID, roundID, athID, result) VALUES (1, 1101, 6, 1, '19.87')",
            "INSERT INTO tb_record (reID, name) VALUES (1, '全国纪录')",
            "INSERT INTO tb_recordlist (reID, evID, result, tmp_JL) VALUES (1, 100, '09.58', '09.69')",
            "INSERT INTO tb_recordTJ (reID, athID, gID, eventID, roundID, result, tmp_JL) VALUES (1, 1, 1, 1100, 6, '09.87', '')",
            "INSERT INTO tb_evDJ (evID, Mode, WJ, DJ, J1) VALUES (100, '自定', '10.50', '', '00.00')",
            "INSERT INTO tb_evDJ (evID, Mode, WJ) VALUES (100, '电计', '10.28')",
            "INSERT INTO tb_comCF (evID, sCJ, cDF, lCJ) VALUES (100, '10.00', 1000, 1000)",
            "INSERT INTO tb_comCF (evID, sCJ, cDF, lCJ) VALUES (100, '10.01', 999, 1001)",
        });
    }

    // Lists the result columns in a fixed order together with the masks, so one comparison covers
    // both what should change and what should not.
    QStringList everything()
    {
        return meet.rows("SELECT eventID, athID, result FROM tb_Result ORDER BY eventID, athID")
               + meet.rows("SELECT result, tmp_JL FROM tb_recordlist") + meet.rows("SELECT result, tmp_JL FROM tb_recordTJ")
               + meet.rows("SELECT Mode, WJ, DJ, J1 FROM tb_evDJ ORDER BY Mode")
               + meet.rows("SELECT sCJ, lCJ, cDF FROM tb_comCF ORDER BY cDF")
               + meet.rows("SELECT evID, RF FROM tb_evID ORDER BY evID");
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(CatalogueFormatTest, ResultsRecordsThresholdsAndScoringRowsFollowANewMask)
{
    ASSERT_TRUE(EventCatalogue::changeResultFormat(meet.da(), EventKind::track(), 0, QStringLiteral("##.##"), QStringLiteral("#:##.##")));
    // Each filled text gains a minutes place, 09.87 becoming 0:09.87, while empty texts stay
    // empty. In the scoring rows lCJ keeps 1000 and 1001, because only the way the time is written
    // changes.
    EXPECT_EQ(everything(), (QStringList{
                                "1100|1|0:09.87", "1100|2|", "1101|1|19.87",       // the other event keeps its shape
                                "0:09.58|0:09.69", "0:09.87|",
                                "电计|10.28|<null>|<null>", "自定|0:10.50||0:00.00", // reference rows stay; a bare mask stays bare
                                "0:10.01|1001|999", "0:10.00|1000|1000",
                                "100|#:##.##", "101|##.##"}));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The way back loses nothing here because the minutes are 0 in every converted text, so the
    // original shapes return.
    ASSERT_TRUE(EventCatalogue::changeResultFormat(meet.da(), EventKind::track(), 0, QStringLiteral("#:##.##"), QStringLiteral("##.##")));
    EXPECT_EQ(meet.rows("SELECT result FROM tb_Result WHERE eventID = 1100 ORDER BY athID"), (QStringList{"09.87", ""}));
    EXPECT_EQ(meet.rows("SELECT result, tmp_JL FROM tb_recordlist"), (QStringList{"09.58|09.69"}));
}

TEST_F(CatalogueFormatTest, ALossyChangeIsRefusedAndChangesNothing)
{
    // Brings the stored texts into the longer shape by hand and gives athlete 2 a time over one
    // minute. That is the only value whose minutes would be lost in ##.##; the others could all be
    // converted.
    meet.exec({"UPDATE tb_evID SET RF = '#:##.##' WHERE evID = 100",
               "UPDATE tb_Result SET result = '1:02.34' WHERE athID = 2 AND eventID = 1100",
               "UPDATE tb_Result SET result = '0:09.87' WHERE athID = 1 AND eventID = 1100",
               "UPDATE tb_recordlist SET result = '0:09.58', tmp_JL = '0:09.69'",
               "UPDATE tb_recordTJ SET result = '0:09.87'",
               "UPDATE tb_evDJ SET WJ = '0:10.50' WHERE Mode = '自定'",
               "UPDATE tb_comCF SET sCJ = '0:' || sCJ"});
    const QStringList before = everything();
    EXPECT_FALSE(EventCatalogue::changeResultFormat(meet.da(), EventKind::track(), 0, QStringLiteral("#:##.##"), QStringLiteral("##.##")));
    ASSERT_EQ(boxes.shown().size(), 1);
    // The box quotes the value that does not fit, so the user can find it.
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("1:02.34"))) << qPrintable(boxes.shown()[0].prompt);
    // One unfit value stops the whole change: the texts that could be converted and the mask
    // itself stay as they were.
    EXPECT_EQ(everything(), before);
}

// Track events 00 to 04 in two sexes, with groups, entries, rounds and results on 03 and 04,
// a combined event whose sub-event is 04 scored by the table of 03, and a meet record on 04.
class CatalogueDeleteTest : public testing::Test {
protected:
    void SetUp() override
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        const int tID = meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addAthlete(7, tID, QStringLiteral("甲"));
        for (int n = 0; n <= 4; ++n) {
            meet.addCatalogueEvent(100 + n, QStringLiteral("男子"), QStringLiteral("项目%1").arg(n));
            meet.addCatalogueEvent(200 + n, QStringLiteral("女子"), QStringLiteral("项目%1").arg(n));
        }
        // Only 1103 and 1104 are taken up by the group. Numbers 0 to 2 stay unused, so number 2
        // can be deleted after the plain question while events in use above it have to move.
        for (int e : {1103, 1104}) {
            meet.addGroupEvent(1, e);
            meet.addEntry(7, 1, e);
            meet.addRound(1, e, 6);
        }
        meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("五项全能"), QStringLiteral("全能"));
        meet.addCatalogueEvent(411, QStringLiteral("男子"), QStringLiteral("七项全能"), QStringLiteral("全能"));
        meet.addCatalogueEvent(412, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
        meet.addSubEvent(412, 104);
        // Only the groups' own choice counts as use here.
        meet.exec({"UPDATE tb_JBevent SET sel = 0", "UPDATE tb_comsubevent SET SSevID = 103",
                   "INSERT INTO tb_record (reID, name) VALUES (1, '运动会纪录')",
                   "INSERT INTO tb_recordTJ (reID, athID, gID, eventID, roundID, result) VALUES (1, 7, 1, 1104, 6, '10.01')",
                   "INSERT INTO tb_Result (gID, eventID, roundID, athID, result) VALUES (1, 1104, 6, 7, '')"});
        // The combined event 12 in the group, with its sub-event round on 04 (round 12). Both
        // start lists are drawn and nothing is typed yet: a round that has run is never moved.
        meet.addGroupEvent(1, 1412);
        // Round 12 on 1104 is the sub-event round of combined event 412, its number being 412 -
        // 400. Renumbering the combined event therefore has to change round numbers too.
        meet.addRound(1, 1104, 12);
        meet.exec({"INSERT INTO tb_Result (gID, eventID, roundID, athID, result) VALUES (1, 1104, 12, 7, '')"});
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(CatalogueDeleteTest, DeletingTrackEventTwoClosesTheGapAndBringsEverythingAlong)
{
    boxes.answer(MsgYes);
    // Deletes 102 and 202 and moves the events above down by one in both sexes. The moves must not
    // collide: 104 can become 103 only when the old 103 has become 102.
    ASSERT_TRUE(EventCatalogue::deleteEvent(meet.da(), EventKind::track(), 2));
    EXPECT_EQ(boxes.shown().value(0).prompt, QStringLiteral("确定要删除该项目吗？"));
    EXPECT_EQ(meet.rows("SELECT evID, event FROM tb_evID WHERE evID < 400 ORDER BY evID"),
              (QStringList{"100|项目0", "101|项目1", "102|项目3", "103|项目4", "200|项目0", "201|项目1", "202|项目3", "203|项目4"}));
    // Group events, entries, rounds and results follow at once, with keys that match their evID.
    EXPECT_EQ(meet.rows("SELECT eventID, evID FROM tb_JBevent WHERE eventID <> 1000 + evID"), QStringList());
    // 1103 and 1104 become 1102 and 1103. 1412 stays, since combined events are numbered in a
    // range of their own.
    EXPECT_EQ(meet.rows("SELECT gID, eventID FROM tb_Event ORDER BY eventID"), (QStringList{"1|1102", "1|1103", "1|1412"}));
    EXPECT_EQ(meet.rows("SELECT eventID FROM tb_Sign ORDER BY eventID"), (QStringList{"1102", "1103"}));
    // Both results of the former 1104 follow it to 1103, but round 12 keeps its number because the
    // combined event was not renumbered.
    EXPECT_EQ(meet.rows("SELECT eventID, roundID, athID FROM tb_Result ORDER BY roundID"),
              (QStringList{"1103|6|7", "1103|12|7"}));
    // The sub-event and its scoring standard, and the meet record.
    EXPECT_EQ(meet.rows("SELECT evID, subevID, SSevID FROM tb_comsubevent"), (QStringList{"412|103|102"}));
    EXPECT_EQ(meet.rows("SELECT eventID FROM tb_recordTJ"), (QStringList{"1103"}));
}

TEST_F(CatalogueDeleteTest, DeletingACombinedEventCarriesTheSubEventRoundsOfTheOnesAbove)
{
    boxes.answer(MsgYes);
    ASSERT_TRUE(EventCatalogue::deleteEvent(meet.da(), EventKind::combined(), 11));
    EXPECT_EQ(boxes.shown().value(0).prompt, QStringLiteral("确定要删除该项目吗？"));
    EXPECT_EQ(meet.rows("SELECT evID, event FROM tb_evID WHERE evID >= 400 ORDER BY evID"),
              (QStringList{"410|五项全能", "411|十项全能"}));
    // 412 takes the freed number 411 and its link to 104 follows.
    EXPECT_EQ(meet.rows("SELECT evID, subevID FROM tb_comsubevent"), (QStringList{"411|104"}));
    EXPECT_EQ(meet.rows("SELECT eventID FROM tb_Event WHERE eventID > 1400"), (QStringList{"1411"}));
    // The sub-event result stays on event 1104 and moves from round 12 to round 11. The result in
    // round 6 is not concerned and is left out by the filter.
    EXPECT_EQ(meet.rows("SELECT eventID, roundID, athID FROM tb_Result WHERE roundID > 6"), (QStringList{"1104|11|7"}));
}

// During the meet an event keeps its number while it, or an event above it that would take a new
// one, has run: the refusal names the results and nothing is asked or changed.
TEST_F(CatalogueDeleteTest, NoEventIsDeletedOrRenumberedOnceItHasRun)
{
    // In both cases the event to be deleted has no result itself; the obstacle lies above it.
    // Deleting track 2 would turn 1104 into 1103, and deleting combined 11 would turn round 12
    // into round 11.
    const struct {
        const char *name;
        const char *typed;  // the round given a result
        EventKind kind;
        int number;
    } cases[] = {
        {"an event above has run", "eventID = 1104 AND roundID = 6", EventKind::track(), 2},
        {"a sub-event round of a combined event above has run", "roundID = 12", EventKind::combined(), 11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears all results first, so a result typed for one case cannot cause the refusal in the
        // next.
        meet.exec({QStringLiteral("UPDATE tb_Result SET result = ''"),
                   QStringLiteral("UPDATE tb_Result SET result = '10.22' WHERE %1").arg(QString::fromUtf8(c.typed))});
        const QStringList before = meet.rows("SELECT * FROM tb_evID ORDER BY evID") + meet.rows("SELECT * FROM tb_Result");
        boxes.clear();
        // The queued Yes would let the deletion through if the question were asked. A single box
        // with the refusal title shows that the check for results comes before any question.
        boxes.answer(MsgYes);
        EXPECT_FALSE(EventCatalogue::deleteEvent(meet.da(), c.kind, c.number));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].title, TypedRefusalTitle);
        EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("甲（7）"))) << boxes.shown()[0].prompt.toStdString();
        EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("10.22")));
        EXPECT_EQ(meet.rows("SELECT * FROM tb_evID ORDER BY evID") + meet.rows("SELECT * FROM tb_Result"), before);
    }
}

TEST_F(CatalogueDeleteTest, ASubEventOrScoringStandardCannotBeDeleted)
{
    // Number 3 is used only as a scoring standard and number 4 as the sub-event itself. Either use
    // blocks the deletion, with no question that could override it.
    for (int number : {3, 4}) {
        boxes.clear();
        EXPECT_FALSE(EventCatalogue::deleteEvent(meet.da(), EventKind::track(), number));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("该项目已被全能项目使用，不能删除！")));
        EXPECT_EQ(boxes.shown()[0].style, 16);
    }
    // Five track numbers in two sexes and three combined events make 13 rows.
    EXPECT_EQ(meet.count("tb_evID"), 13);
}

TEST_F(CatalogueDeleteTest, AnEventInUseAsksTheGraveQuestionAndNoKeepsIt)
{
    boxes.answer(MsgNo);
    // The group takes up event 1, which is what turns the plain question into the grave one.
    meet.addGroupEvent(1, 1101);
    EXPECT_FALSE(EventCatalogue::deleteEvent(meet.da(), EventKind::track(), 1));
    EXPECT_EQ(boxes.shown().value(0).style, 292);
    EXPECT_TRUE(boxes.shown().value(0).prompt.startsWith(QStringLiteral("该项目已被使用，建议不要删除！")));
    EXPECT_EQ(meet.count("tb_evID"), 13);
}

TEST_F(CatalogueDeleteTest, AFailureInsideTheDeleteChangesNothing)
{
    // Covers the tables that a renumbering reaches, sorted by three columns because entries,
    // rounds and results share their leading keys.
    const auto snapshot = [this] {
        QStringList all;
        for (const char *table : {"tb_evID", "tb_JBevent", "tb_Event", "tb_Sign", "tb_ER", "tb_Result", "tb_comsubevent",
                                  "tb_recordTJ"})
            all += meet.rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(QString::fromLatin1(table)));
        return all;
    };
    // The last step, the group events' new keys, fails.
    meet.exec({"CREATE TRIGGER fail_rekey BEFORE UPDATE ON tb_JBevent WHEN NEW.eventID < 0"
               " BEGIN SELECT RAISE(ABORT, 'injected'); END"});
    const QStringList before = snapshot();
    boxes.answer(MsgYes);
    EXPECT_FALSE(EventCatalogue::deleteEvent(meet.da(), EventKind::track(), 2));
    // The first box is the plain question answered with Yes, the second the error carrying the
    // database's own text. The steps that had already succeeded by then must be undone.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].style, 16);
    EXPECT_TRUE(boxes.shown()[1].prompt.contains(QStringLiteral("injected")));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(meet.da().RunSqlNu, 0);
}

} // namespace
