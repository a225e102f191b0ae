// The heat window's logic on small meets: the mode it opens in, the names it tidies, the list
// of event-rounds, the heats of a grouped round it finds finished or left over, the round that
// follows a ranked one, its print rows, and where a cell of the wrapped display stands.
#include "scheduling/heatwindow.h"

#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// The two texts are the hand-overs to the window, begun and locked describe the meet, and mode is
// the expected answer.
struct ModeCase {
    const char *name;
    const char *FZMode;
    const char *FZGerID;
    bool begun;
    bool locked;
    HeatWindowMode mode;
};

class HeatWindowModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(HeatWindowModeTest, TheHandOversDecideTheMode)
{
    const ModeCase &c = GetParam();
    EXPECT_EQ(heatWindowMode(QString::fromUtf8(c.FZMode), QString::fromUtf8(c.FZGerID), c.begun, c.locked), c.mode);
}

// The cases fix an order of precedence. A round in FZGerID gives InMeet even beside a filled
// FZMode; a round in FZMode gives NextRound even when the meet has begun and is locked. With both
// texts empty, either flag is enough for InMeet.
INSTANTIATE_TEST_SUITE_P(Modes, HeatWindowModeTest,
                         testing::Values(ModeCase{"Menu", "", "", false, false, HeatWindowMode::PreMeet},
                                         ModeCase{"Begun", "", "", true, false, HeatWindowMode::InMeet},
                                         ModeCase{"Locked", "", "", false, true, HeatWindowMode::InMeet},
                                         ModeCase{"OneRound", "", "1110100", false, false, HeatWindowMode::InMeet},
                                         ModeCase{"HandOver", "1110100", "", true, true, HeatWindowMode::NextRound},
                                         // result entry's one round wins over a hand-over left behind
                                         ModeCase{"RoundWins", "1110100", "1110100", false, false, HeatWindowMode::InMeet},
                                         ModeCase{"Regroup", "RFZ", "", false, false, HeatWindowMode::Regroup}),
                         [](const testing::TestParamInfo<ModeCase> &info) { return std::string(info.param.name); });

TEST(HeatWindowNames, TwoCharactersGetTwoBlanksAndLongerNamesAreOnlyStripped)
{
    // The line break is removed first, and the two characters that remain are then set apart by
    // two blanks.
    EXPECT_EQ(tidyAthleteName(QStringLiteral("张三\r\n")), QStringLiteral("张  三"));
    EXPECT_EQ(tidyAthleteName(QStringLiteral(" 张\r\n三 ")), QStringLiteral("张  三"));
    // Three characters are left after the break is taken out, so no blanks are added.
    EXPECT_EQ(tidyAthleteName(QStringLiteral("欧阳\r\n修")), QStringLiteral("欧阳修"));
}

TEST(HeatWindowNames, TheMeetsNamesAreTidiedAndOthersLeftAlone)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    meet.addGroup(1, QStringLiteral("甲组"));
    const int t = meet.addTeam(1, 1, QStringLiteral("一中"));
    // The line breaks are built with char(13) and char(10) inside the SQL, so they reach the table
    // as real control characters.
    meet.exec({QStringLiteral("UPDATE tb_Team SET tName = ' 二中' || char(13) || char(10) WHERE tID = %1").arg(t)});
    meet.addAthlete(101, t, QStringLiteral("x"));
    meet.addAthlete(102, t, QStringLiteral("x"));
    meet.addAthlete(103, t, QStringLiteral("张三")); // no line break: stays as it is
    meet.exec({QStringLiteral("UPDATE tb_Ath SET name = '张三' || char(13) || char(10) WHERE athID = 101"),
               QStringLiteral("UPDATE tb_Ath SET name = '欧阳' || char(13) || char(10) || '修' WHERE athID = 102")});
    QString error;
    ASSERT_TRUE(TidyEntryNames(meet.da(), &error)) << error.toStdString();
    // The third name has two characters but no line break, so it does not get the blanks that the
    // first one gets.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT name FROM tb_Ath ORDER BY athID")),
              (QStringList{QStringLiteral("张  三"), QStringLiteral("欧阳修"), QStringLiteral("张三")}));
    // A team name is stripped but not widened: 二中 has two characters and stays without blanks
    // between them.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT tName FROM tb_Team WHERE tID = %1").arg(t)).toString(), QStringLiteral("二中"));
}

TEST(HeatWindowList, ItemTextsArePaddedInCodePageBytes)
{
    const QString text = heatListItemText(false, QStringLiteral("甲组"), QStringLiteral("男子"), QStringLiteral("100米"),
                                          QStringLiteral("预赛"), RoundKey{1, 1101, 0});
    // three blanks, "甲组" (4 bytes) and 8 blanks, "男子 ", "100米" (5 bytes) and 15 blanks
    EXPECT_EQ(text, QStringLiteral("   甲组        男子 100米               预赛"));
    // The tick takes two bytes in code page 936, so with its blank it is as wide as the three
    // blanks of an ungrouped round and the columns stay aligned.
    EXPECT_TRUE(heatListItemText(true, QStringLiteral("甲组"), QStringLiteral("男子"), QStringLiteral("100米"),
                                 QStringLiteral("决赛"), RoundKey{1, 1101, 6})
                    .startsWith(QStringLiteral("√ 甲组")));
    // Nine characters make 18 bytes, more than the 12 asked for. Padding never cuts, so the name
    // comes back whole.
    EXPECT_EQ(padCp936(QStringLiteral("很长很长的组别名称"), 12), QStringLiteral("很长很长的组别名称"));
    // A part with a count of 0 is dropped together with the comma.
    EXPECT_EQ(groupStatusText(3, 2), QStringLiteral("3个项目未分组，2个项目已分组"));
    EXPECT_EQ(groupStatusText(0, 2), QStringLiteral("2个项目已分组"));
    EXPECT_EQ(groupStatusText(3, 0), QStringLiteral("3个项目未分组"));
    EXPECT_EQ(autoGroupTooltip(0), QStringLiteral("对【所有项目】自动分组"));
    EXPECT_EQ(autoGroupTooltip(1), QStringLiteral("对所有【未分组】项目自动分组"));
    EXPECT_EQ(EventSex(QStringLiteral("甲组 女子 100米")), QStringLiteral("女"));
    EXPECT_EQ(EventSex(QStringLiteral("甲组 男子 100米")), QStringLiteral("男"));
    EXPECT_EQ(EventSex(QStringLiteral("甲组 混合 4×100米")), QStringLiteral("混"));
}

// Group 甲组: the 100 m in two rounds (heats grouped, final not), the long jump in one round
// (not grouped), the 200 m in one round (grouped) and a decathlon whose 100 m is a sub-event
// round (10, not grouped).
class HeatWindowListTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        e200 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("200米"));
        jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        for (const int e : {e100, e200, jump})
            meet.addGroupEvent(1, e);
        // The "Y" marks a round as already grouped. The rounds added without it count as ungrouped
        // until a test changes isFZ.
        meet.addRound(1, e100, 0, 2, 0, QStringLiteral("Y"));
        meet.addRound(1, e100, 6, 1);
        meet.addRound(1, e100, 10, 1);
        meet.addRound(1, e200, 0, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, jump, 0, 1);
        // Names are set by round number across all events, so the single rounds of 200米 and the
        // long jump are called 预赛 too.
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛' WHERE roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛' WHERE roundID = 6"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '十项/100米' WHERE roundID = 10")});
    }
    QList<qint64> gerIDs(const HeatList &list)
    {
        QList<qint64> ids;
        for (const HeatListItem &i : list.items)
            ids << i.gerID;
        return ids;
    }

    FixtureMeet meet;
    int e100 = 0, e200 = 0, jump = 0;
};

TEST_F(HeatWindowListTest, BeforeTheMeetFirstAndSubEventRoundsAreListedUngroupedFirst)
{
    // An empty id means that no round was handed over, which lists the rounds as before the meet.
    const std::optional<HeatList> list = readHeatList(meet.da(), QString());
    ASSERT_TRUE(list);
    // A round's id is group × 1000000 + event × 100 + round. Group 1, event 1101 and round 0 give
    // 1110100, the form used by the mode cases above.
    const qint64 g = 1000000;
    // The sub-event round and the long jump are ungrouped and come first, followed by the two
    // grouped first rounds. The 100米 final is missing because it is no first round.
    EXPECT_EQ(gerIDs(*list), (QList<qint64>{g + e100 * 100 + 10, g + jump * 100, g + e100 * 100, g + e200 * 100}));
    EXPECT_EQ(list->ungrouped, 2);
    EXPECT_EQ(list->grouped, 2);
    EXPECT_EQ(list->preselect, 0);
    EXPECT_TRUE(list->items.at(2).text.startsWith(QStringLiteral("√ ")));
    EXPECT_TRUE(list->items.at(1).text.startsWith(QStringLiteral("   甲组")));
    EXPECT_EQ(list->items.at(2).textData(), QStringLiteral("2|0"));
}

TEST_F(HeatWindowListTest, DuringTheMeetEveryGroupedRoundIsListedAndTheHandedOneChosen)
{
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'Y' WHERE roundID = 6")});
    // Round 6 is the final, so this is the id a caller would hand over for it.
    const qint64 final100 = 1000000 + e100 * 100 + 6;
    const std::optional<HeatList> list = readHeatList(meet.da(), QString::number(final100));
    ASSERT_TRUE(list);
    // Two ungrouped and three grouped rounds make five. The final has joined the list because it
    // is now grouped.
    ASSERT_EQ(list->items.size(), 5);
    EXPECT_EQ(list->grouped, 3);
    // preselect is an index into items, not a round id.
    EXPECT_EQ(list->items.at(list->preselect).gerID, final100);
    // before the meet the grouped final is no first round and stays out of the list
    EXPECT_EQ(readHeatList(meet.da(), QString())->grouped, 2);
}

TEST_F(HeatWindowListTest, AMeetWithoutRoundsListsNothing)
{
    meet.exec({QStringLiteral("DELETE FROM tb_ER")});
    const std::optional<HeatList> list = readHeatList(meet.da(), QString());
    // A meet without rounds still gives a list, just an empty one, so a caller can tell it from a
    // failed read, which gives no value.
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->items.isEmpty());
}

TEST_F(HeatWindowListTest, AFirstRoundLosesHeatsBeyondTheGridALaterRoundKeepsThem)
{
    // Heat 3 lies beyond the two heats asked for below. Heat 100 is there to show that it is
    // spared from the clean-up.
    for (const int h : {1, 2, 3, 100})
        meet.addHeat(1, e100, 0, h);
    for (const int h : {1, 2})
        meet.addHeat(1, e100, 6, h);
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE roundID = 0 AND sgID = 2")});
    // The call both reads and tidies. It returns one flag per heat of the grid, with heat 1 at
    // index 0, and in a first round it also deletes the surplus heat 3.
    const std::optional<QList<bool>> first = finishedHeats(meet.da(), RoundKey{1, e100, 0}, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (QList<bool>{false, true}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID FROM tb_SG WHERE roundID = 0 ORDER BY sgID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("100")}));
    // The final has two heat rows but is asked about one. It returns a single flag and both rows
    // stay.
    const std::optional<QList<bool>> later = finishedHeats(meet.da(), RoundKey{1, e100, 6}, 1);
    ASSERT_TRUE(later);
    EXPECT_EQ(*later, QList<bool>{false});
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("roundID = 6")), 2);
}

TEST_F(HeatWindowListTest, TheCatalogueGivesHeatSizeAndLanesAndAMissingEventEight)
{
    // The row is changed by its catalogue number 101, while the lookup below uses the event id
    // that the fixture returned for it.
    meet.exec({QStringLiteral("UPDATE tb_evID SET NpG = 6, Lines = '3,4|2,5' WHERE evID = 101")});
    HeatCatalogue catalogue;
    ASSERT_TRUE(catalogue.read(meet.da()));
    EXPECT_EQ(catalogue.of(e100).NpG, 6);
    EXPECT_EQ(catalogue.of(e100).Lines, QStringLiteral("3,4|2,5"));
    // Event 1199 is not in this catalogue. It gets a heat size of 8 and no lanes, so a caller
    // needs no special case for it.
    EXPECT_EQ(catalogue.of(1199).NpG, 8);
    EXPECT_TRUE(catalogue.of(1199).Lines.isEmpty());
}

TEST_F(HeatWindowListTest, TheFollowingRoundIsTheNextOrdinaryRoundOfTheEvent)
{
    // Rounds 6 and 10 both come after round 0, and the ordinary round 6 is taken.
    const std::optional<FollowingRound> next = followingRound(meet.da(), RoundKey{1, e100, 0});
    ASSERT_TRUE(next);
    EXPECT_EQ(next->round, (RoundKey{1, e100, 6}));
    EXPECT_EQ(next->caption, QStringLiteral("甲组 男子 100米 决赛"));
    EXPECT_FALSE(next->grouped);
    QString error;
    // The sub-event round 10 has a higher number than the final but does not count as its
    // successor. The missing round is reported through the error text.
    EXPECT_FALSE(followingRound(meet.da(), RoundKey{1, e100, 6}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(HeatWindowListTest, ClosingRepairsTheHeatRowsOfEveryRound)
{
    // The round is set up for two heats but has one heat row, so the repair has to add heat 2 and
    // heat 100.
    meet.addHeat(1, e100, 0, 1);
    ASSERT_TRUE(repairHeatRows(meet.da()));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID FROM tb_SG WHERE eventID = %1 AND roundID = 0 ORDER BY sgID").arg(e100)),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("100")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("roundID = 10")), 0); // sub-event rounds are not repaired
    ASSERT_TRUE(recreateFZTable(meet.da()));
    EXPECT_EQ(meet.count(QStringLiteral("tb_FZ")), 0);
    // The table exists by now, so this call must replace it instead of failing on the name.
    ASSERT_TRUE(recreateFZTable(meet.da())); // made anew over an old one
    EXPECT_TRUE(dropFZTable(meet.da()));
}

TEST_F(HeatWindowListTest, ThePrintRowsKeepTheirDefaultsAndSQTableIsOnlyUpdated)
{
    // No print rows are stored yet, so these values are the built-in defaults.
    NextRoundPrint p = readNextRoundPrint(meet.da());
    EXPECT_EQ(p.paper, 0);
    EXPECT_EQ(p.copies, 2);
    EXPECT_EQ(p.sqField2, 1);
    EXPECT_TRUE(p.chkJG2JS);
    p.paper = 2;
    p.copies = 3;
    p.chkJG2JS = false;
    ASSERT_TRUE(writeNextRoundPrint(meet.da(), p, true));
    // Paper and copies are the first and third fields. The 8 between them was not set by the test
    // and comes from the rest of the record.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'Print' AND Name = 'FZNext'")).toString(),
              QStringLiteral("2,8,3"));
    // No SQTable row existed, so the changed chkJG2JS was not stored anywhere. Writing updates
    // that row but does not create it.
    EXPECT_EQ(meet.count(QStringLiteral("tb_sys"), QStringLiteral("Name = 'SQTable'")), 0);

    // Fewer than four fields count as the default; the row then gets fields 2 and 3.
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('Print', 'SQTable', '1,0')")});
    p = readNextRoundPrint(meet.da());
    EXPECT_EQ(p.sqField2, 1);
    EXPECT_TRUE(p.chkJG2JS);
    // Four fields are enough to be read. Counting from 0, field 2 is not a number and gives 0, and
    // the empty field 3 gives false.
    meet.exec({QStringLiteral("UPDATE tb_sys SET vval = '1,0,x,' WHERE Name = 'SQTable'")});
    p = readNextRoundPrint(meet.da());
    EXPECT_EQ(p.sqField2, 0);
    EXPECT_FALSE(p.chkJG2JS);
    p.chkJG2JS = true;
    ASSERT_TRUE(writeNextRoundPrint(meet.da(), p, false));
    // Fields 0 and 1 are kept as they were stored, and the unreadable x is replaced by the 0 it
    // was read as.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'SQTable'")).toString(), QStringLiteral("1,0,0,1"));
}

// A column fits when its right edge plus 200 twips stays within the width. For 3500 the third
// column needs 3200 and fits, while the fourth would need 4200.
TEST(HeatWindowWrap, TheFittingCountLeavesAMarginAfterTheLastColumn)
{
    // columns of 1000 twips each
    const QList<int> rights{1000, 2000, 3000, 4000, 5000};
    EXPECT_EQ(fittingPositions(rights, 6000), 5);  // all in view
    EXPECT_EQ(fittingPositions(rights, 3500), 3);  // 3000 + 200 still inside
    EXPECT_EQ(fittingPositions(rights, 3100), 2);  // 3000 + 200 beyond the width
    EXPECT_EQ(fittingPositions(rights, 500), 1);   // at least one
}

TEST(HeatWindowWrap, EveryCellOfTheWrappedDisplayNamesItsHeatAndPosition)
{
    // two heats of 8 positions, 3 to a line: three line pairs per heat
    const WrappedLayout layout{2, 8, 3};
    // Eight positions at three to a line need 3 line pairs. Each pair has a header row and an
    // entry row, so two heats take 2 × 3 × 2 = 12 rows. The caption column makes four columns.
    EXPECT_EQ(layout.linesPerHeat(), 3);
    EXPECT_EQ(layout.rows(), 12);
    EXPECT_EQ(layout.cols(), 4);
    const WrappedCell head = wrappedCellAt(layout, 0, 2);
    EXPECT_EQ(head.heat, 1);
    EXPECT_EQ(head.position, 2);
    EXPECT_TRUE(head.header);
    // Each heat takes 6 rows, so row 7 is the second row of heat 2. Column 0 is the caption, which
    // has position 0.
    const WrappedCell caption = wrappedCellAt(layout, 7, 0);
    EXPECT_EQ(caption.heat, 2);
    EXPECT_EQ(caption.position, 0);
    // Row 11 is the entry row of heat 2's third pair, so column 3 is position 2 × 3 + 3 = 9. A
    // caller must compare the position with the 8 of the layout before it looks for an entry.
    const WrappedCell tail = wrappedCellAt(layout, 11, 3);
    EXPECT_EQ(tail.heat, 2);
    EXPECT_EQ(tail.position, 9); // beyond the positions: the numbering goes on, no entry
    EXPECT_FALSE(tail.header);
    // Rows run from 0 to 11. One past the end gives heat 0, which stands for no cell.
    EXPECT_EQ(wrappedCellAt(layout, 12, 1).heat, 0);
    // The two functions must undo each other. Heat 2, position 5 lies in the second pair, at row 6
    // + 2 + 1 = 9 and column 2, and that cell must lead back to heat 2, position 5, on an entry
    // row.
    for (int h = 1; h <= 2; ++h)
        for (int p = 1; p <= 8; ++p) {
            const auto [row, col] = wrappedCellOf(layout, h, p);
            const WrappedCell c = wrappedCellAt(layout, row, col);
            EXPECT_EQ(c.heat, h);
            EXPECT_EQ(c.position, p);
            EXPECT_FALSE(c.header);
        }
}

} // namespace
