/*
 * Follows new meet records from the result statistics to the stored record list, and checks the
 * short-name rules for meets. ListMeetRecords fills a grid from the database, MarkRecordGroups
 * ticks the best row of each record and event, setMeetRecordTick changes that choice, and
 * SaveNewRecords writes the ticked rows back. The grid carries the state between these steps, so a
 * list must be filled before it is marked, and marked or ticked before saving changes anything.
 */
#include "meetdb/meetrecords.h"

#include "closeoutmeet.h"
#include "platform/gridmodel.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own meet and an empty grid, so changes made through SQL in one test do not
// reach another.
class MeetRecordsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.exec(closeOutMeetStatements());
    }
    // The visible columns and the hidden ones of a row, joined by "|".
    QString rowText(int row) const
    {
        QStringList cells;
        // The tick column holds a check state, not text, so it is printed as a number. In a
        // freshly filled list the unticked state appears as 2.
        for (int c = 0; c < MeetRecordColumns; ++c)
            cells << (c == RecordTickCol ? QString::number(int(list.check(row, c))) : list.text(row, c));
        return cells.join(QLatin1Char('|'));
    }
    QStringList ticked() const
    {
        QStringList rows;
        // Row 0 is the heading. A relay has no athlete name, so its line ends in a blank.
        for (int r = 1; r < list.rows(); ++r)
            if (list.check(r, RecordTickCol) == GridCheck::Checked)
                rows << list.text(r, RecordNameCol) + list.text(r, RecordEventCol) + QLatin1Char(' ')
                            + list.text(r, RecordNewMarkCol) + QLatin1Char(' ') + list.text(r, RecordAthleteCol);
        return rows;
    }

    FixtureMeet meet;
    GridModel list;
};

} // namespace

TEST_F(MeetRecordsTest, ListsTheRecordsOfGroupsThatMayBreakThemInRecordEventAndTimeOrder)
{
    ASSERT_EQ(ListMeetRecords(meet.da(), list), 7);
    EXPECT_EQ(list.cols(), 13);
    EXPECT_EQ(shown(list.text(0, RecordHeatCol)), shown(QStringLiteral("小\n组")));
    EXPECT_TRUE(list.colHidden(RecordReIdCol) && list.colHidden(RecordMonthCol));
    // The cells run from record, group, event, round and heat to athlete, team, old mark, new mark
    // and tick, then record number, event number and month. 10.95 stands before 10.88, so rows
    // within an event are not sorted by mark.
    EXPECT_EQ(shown(rowText(1)), shown(QStringLiteral("市纪录|甲组|男子100米|预赛|1|张三|一中|11.00|10.95|2|1|102|25年05月")));
    EXPECT_EQ(shown(rowText(2)), shown(QStringLiteral("市纪录|甲组|男子100米|预赛|2|李四★|一中|11.00|10.88|2|1|102|25年05月")));
    EXPECT_EQ(shown(rowText(3)), shown(QStringLiteral("市纪录|甲组|男子100米|决赛|1|王五◆|一中|11.00|10.88|2|1|102|25年05月")));
    // A relay is entered by the team's placeholder athlete, who has no name.
    EXPECT_EQ(shown(rowText(4)), shown(QStringLiteral("市纪录|甲组|男子4×100米|决赛|1||一中|43.00|42.50|2|1|131|25年05月")));
    EXPECT_EQ(shown(list.text(5, RecordEventCol)), shown(QStringLiteral("男子跳高")));
    // A category that moves during the meet shows the statistics' own column: "A" for the
    // category the result was marked with.
    EXPECT_EQ(shown(rowText(7)), shown(QStringLiteral("校纪录|甲组|男子100米|预赛|1|张三|一中|A|10.95|2|2|102|25年05月")));
    // Only the tick may be edited; the other columns are locked.
    for (int c = 0; c < MeetRecordColumns; ++c)
        EXPECT_EQ(list.colLocked(c), c != RecordTickCol) << c;
}

TEST_F(MeetRecordsTest, WithoutStatisticsTheListIsEmpty)
{
    meet.exec({"DELETE FROM tb_recordTJ"});
    EXPECT_EQ(ListMeetRecords(meet.da(), list), 0);
    // The one row left is the heading.
    EXPECT_EQ(list.rows(), 1);
}

TEST_F(MeetRecordsTest, ACombinedEventTotalHasNoRoundOrHeat)
{
    // Adds a combined event with a single result and removes the other statistics, so exactly one
    // row is expected. Its old mark is the standing 6000, not the 'A' of the statistics, because
    // this category does not move during the meet.
    meet.exec({"INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (410, '男子', '十项全能', '全能', '####', 1)",
               "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1410, 1, 410, 1)",
               "INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1410, 1)",
               "INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, gcID) VALUES (1, 1410, 9, '9', 1, 0)",
               "INSERT INTO tb_recordlist (reID, evID, result) VALUES (1, 410, '6000')",
               "DELETE FROM tb_recordTJ",
               "INSERT INTO tb_recordTJ (reID, athID, gID, eventID, roundID, sgID, result, tmp_JL) "
               "VALUES (1, 1001, 1, 1410, 9, 1, '6100', 'A')"});
    ASSERT_EQ(ListMeetRecords(meet.da(), list), 1);
    EXPECT_EQ(shown(rowText(1)), shown(QStringLiteral("市纪录|甲组|男子十项全能|||张三|一中|6000|6100|2|1|410|")));
}

TEST_F(MeetRecordsTest, TheBestMarkOfEachRecordAndEventIsTickedAndTheFirstOfEqualMarks)
{
    ListMeetRecords(meet.da(), list);
    MarkRecordGroups(list);
    // Rows 2 and 3 both show 10.88 for the same record and event, and the earlier one gets the
    // tick. The 100 metres is ticked twice because it counts separately for each record.
    EXPECT_EQ(shown(ticked()), shown(QStringList({QStringLiteral("市纪录男子100米 10.88 李四★"), QStringLiteral("市纪录男子4×100米 42.50 "),
                                     QStringLiteral("市纪录男子跳高 2.12 张三"), QStringLiteral("校纪录男子100米 10.95 张三")})));
}

namespace {

// The last field tells whether the mark should replace the best one so far; the marks are compared
// as text from the grid.
struct MarkOrderCase {
    int evID;
    bool reversed;
    const char *mark;
    const char *best;
    bool better;
};

// For combined events the reversed flag has no effect: 6100 beats 6000 without it, and 6000 still
// loses to 6100 with it.
const MarkOrderCase kMarkOrderCases[] = {
    {102, false, "10.88", "10.95", true},   // track: less time wins
    {102, false, "10.88", "10.88", false},  // equal: the first stays
    {102, true, "10.95", "10.88", true},    // reversed track: more wins
    {156, false, "2.12", "2.10", true},     // field: farther wins
    {156, true, "2.10", "2.12", true},      // reversed field: less wins
    {410, false, "6100", "6000", true},     // combined events: points
    {410, true, "6000", "6100", false},
};

} // namespace

TEST(MeetRecordMarkTest, SmallerWinsForTrackAndReversedFieldBelowTheCombinedEvents)
{
    for (const MarkOrderCase &c : kMarkOrderCases)
        EXPECT_EQ(newRecordMarkBetter(c.evID, c.reversed, QString::fromUtf8(c.mark), QString::fromUtf8(c.best)), c.better)
            << c.evID << " " << c.reversed << " " << c.mark << " vs " << c.best;
}

TEST_F(MeetRecordsTest, ATickClearsTheOtherRowsOfItsRecordAndEventOnly)
{
    ListMeetRecords(meet.da(), list);
    MarkRecordGroups(list);
    // Row 3 shares record and event with rows 1 and 2, so both lose their ticks. Row 4 is another
    // event and row 7 another record, so they keep theirs. The heading row cannot be ticked.
    ASSERT_TRUE(setMeetRecordTick(list, 3, true));
    EXPECT_EQ(list.check(1, RecordTickCol), GridCheck::Unchecked);
    EXPECT_EQ(list.check(2, RecordTickCol), GridCheck::Unchecked);
    EXPECT_EQ(list.check(3, RecordTickCol), GridCheck::Checked);
    EXPECT_EQ(list.check(4, RecordTickCol), GridCheck::Checked);
    EXPECT_EQ(list.check(7, RecordTickCol), GridCheck::Checked);
    EXPECT_FALSE(setMeetRecordTick(list, 0, true));
}

TEST_F(MeetRecordsTest, SavingWritesTheTickedMarksWithHolderVenueMeetAndMonth)
{
    ListMeetRecords(meet.da(), list);
    MarkRecordGroups(list);
    setMeetRecordTick(list, 3, true);   // the final's 10.88 of the test entrant
    // Taken before saving, to show that only the record list changes and the categories stay as
    // they were.
    const QStringList categories = meet.rows("SELECT * FROM tb_record ORDER BY reID");
    ASSERT_TRUE(SaveNewRecords(meet.da(), list, QStringLiteral("体育场"), QStringLiteral("区运会")));
    // The previous mark moves to tmp_JL. For the school record it is 11.10 although the list shows
    // "A", so it does not come from that column. The relay is held by the team, as its athlete has
    // no name, and 王五 is stored without the "◆".
    EXPECT_EQ(shown(meet.rows("SELECT reID, evID, result, tmp_JL, athletic, datetime, spot, cougam FROM tb_recordlist "
                        "ORDER BY reID, evID")), shown(QStringList({QStringLiteral("1|102|10.88|11.00|王五|25年05月|体育场|区运会"),
                           QStringLiteral("1|131|42.50|43.00|一中|25年05月|体育场|区运会"),
                           QStringLiteral("1|156|2.12|2.05|张三|25年05月|体育场|区运会"),
                           QStringLiteral("2|102|10.95|11.10|张三|25年05月|体育场|区运会")})));
    EXPECT_EQ(meet.rows("SELECT * FROM tb_record ORDER BY reID"), categories);
}

TEST_F(MeetRecordsTest, ASpecialRecruitLosesHisStarAndAnUntickedListWritesNothing)
{
    ListMeetRecords(meet.da(), list);
    MarkRecordGroups(list);
    ASSERT_TRUE(SaveNewRecords(meet.da(), list, QStringLiteral("体育场"), QStringLiteral("区运会")));
    EXPECT_EQ(shown(meet.value("SELECT athletic FROM tb_recordlist WHERE reID = 1 AND evID = 102").toString()), shown(QStringLiteral("李四")));

    GridModel empty;
    ListMeetRecords(meet.da(), empty);   // nothing ticked yet
    // The placeholder makes any write visible: if saving touched a row, its result would no longer
    // be 'x'. Saving with nothing ticked still counts as success.
    meet.exec({"UPDATE tb_recordlist SET result = 'x'"});
    ASSERT_TRUE(SaveNewRecords(meet.da(), empty, QStringLiteral("体育场"), QStringLiteral("区运会")));
    EXPECT_EQ(meet.count("tb_recordlist", "result <> 'x'"), 0);
}

TEST_F(MeetRecordsTest, ARecordWithoutAStandingRowIsPassedOver)
{
    ListMeetRecords(meet.da(), list);
    MarkRecordGroups(list);
    // No standing row has event 199, so the ticked relay has nothing to update. Saving neither
    // fails nor adds a row, and the relay's old 43.00 stays.
    list.setText(4, RecordEvIdCol, QStringLiteral("199"));
    EXPECT_TRUE(SaveNewRecords(meet.da(), list, QStringLiteral("体育场"), QStringLiteral("区运会")));
    EXPECT_EQ(meet.count("tb_recordlist"), 4);
    EXPECT_EQ(shown(meet.value("SELECT result FROM tb_recordlist WHERE evID = 131").toString()), shown(QStringLiteral("43.00")));
}

namespace {

struct ShortNameCase {
    const char *name;
    ShortNameFault fault;
};

// A Han character takes two bytes in the code page and a Latin letter one. Nine Han characters
// make 18 bytes and pass, ten make 20 and fail; 18 letters pass and 19 fail.
const ShortNameCase kShortNameCases[] = {
    {"", ShortNameFault::Empty},
    {"区中小学田径运动会", ShortNameFault::None},      // 9 Han characters
    {"区中小学生田径运动会", ShortNameFault::TooLong}, // 10
    {"ABCDEFGHIJKLMNOPQR", ShortNameFault::None},       // 18 Latin letters
    {"ABCDEFGHIJKLMNOPQRS", ShortNameFault::TooLong},
};

} // namespace

TEST(MeetRecordShortNameTest, AtMostEighteenBytesInTheChineseCodePage)
{
    for (const ShortNameCase &c : kShortNameCases)
        EXPECT_EQ(shortNameFault(QString::fromUtf8(c.name)), c.fault) << c.name;
}

TEST(MeetRecordShortNameTest, TheCheckTrimsAndNamesTheMeetItBelongsTo)
{
    MsgBoxHook boxes;
    // The name is passed by reference and comes back trimmed, even when it is refused. Three
    // blanks become an empty name, which brings up the request to enter one.
    QString name = QStringLiteral("   ");
    EXPECT_FALSE(CheckShortName(name, QStringLiteral("上届运动会")));
    EXPECT_TRUE(name.isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(shown(boxes.shown().at(0).prompt), shown(QStringLiteral("请输入 上届运动会 的简称！")));
    EXPECT_EQ(shown(boxes.shown().at(0).title), shown(QStringLiteral("提示")));

    name = QStringLiteral("区中小学生田径运动会");
    // Ten Han characters exceed the limit, and this second box states the limit without naming the
    // meet.
    EXPECT_FALSE(CheckShortName(name, QStringLiteral("本届运动会")));
    EXPECT_EQ(shown(boxes.shown().at(1).prompt), shown(QStringLiteral("运动会的简称最多9个汉字（18个字符）！")));

    name = QStringLiteral(" 区运会 ");
    EXPECT_TRUE(CheckShortName(name, QStringLiteral("本届运动会")));
    EXPECT_EQ(shown(name), shown(QStringLiteral("区运会")));
    // The accepted name raised no further box, so the count stays at two.
    EXPECT_EQ(boxes.shown().size(), 2);
}
