// The scoring tables: the store's file and look-up, the custom table's typed and pasted rows,
// its checks, and the verbs of the tab's buttons on a small fixture meet.
#include "setup/scoringtables.h"
#include "setup/scoringtablestore.h"
#include "scoreevents.h"
#include "support/msgboxhook.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ---- the store ----

TEST(ScoringTableStore, FilesRoundTripAndForeignFilesAreRefused)
{
    QTemporaryDir dir;
    const ScoringTableStore store(dir.path());
    EXPECT_FALSE(store.exists(102, 0));
    QString error;
    // A missing file gives an empty list and a message in error, so a caller can tell it from a
    // table that was read.
    EXPECT_TRUE(store.rows(102, 0, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // Written in any order, read from the highest points down.
    const QList<ScoringRow> rows{{1150, 850}, {1100, 900}, {1200, 800.5}};
    ASSERT_TRUE(ScoringTableFile::write(store.path(102, 0), rows, &error)) << qPrintable(error);
    EXPECT_TRUE(store.exists(102, 0));
    EXPECT_EQ(QFileInfo(store.path(102, 0)).fileName(), QStringLiteral("1020.Dat"));
    EXPECT_EQ(store.rows(102, 0), (QList<ScoringRow>{{1100, 900}, {1150, 850}, {1200, 800.5}}));

    // The first text lacks the header line, the second has the header but a space where a tab
    // separates the columns, and the third holds a negative result. Each refuses the whole file:
    // no rows are returned and error is set.
    const struct {
        const char *text;
    } foreign[] = {{"ID\tPoint\n1100\t900\n"}, {"meet-scoring-table 1\n1100 900\n"}, {"meet-scoring-table 1\n-5\t900\n"}};
    for (const auto &f : foreign) {
        QFile file(store.path(103, 0));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.write(f.text) > 0);
        // Closing flushes the buffered text to disk; without it the store could read an empty
        // file.
        file.close();
        // Cleared for each text, or the message left by the one before would satisfy the check
        // below.
        error.clear();
        EXPECT_TRUE(store.rows(103, 0, &error).isEmpty()) << f.text;
        EXPECT_FALSE(error.isEmpty()) << f.text;
    }
}

TEST(ScoringTableStore, LookupTakesTheHighestPointsTheResultReaches)
{
    // Both tables run from the highest points down, the order rows() returns. In the sprint the
    // limits grow on the way down, in the jump they shrink.
    const QList<ScoringRow> sprint{{1140, 870}, {1150, 850}, {1160, 830}};
    const QList<ScoringRow> jump{{650, 700}, {645, 690}, {640, 680}};
    struct Case {
        const QList<ScoringRow> *rows;
        qint64 result;
        bool smallerWins;
        double points;
    };
    // A result reaches a limit when it is equal or better, and the first row reached gives the
    // points. 1151 misses 1140 and 1150 but reaches 1160, so it scores 830; a jump of 649 misses
    // 650 and reaches 645 for 690. A result that reaches no row scores 0.
    const Case cases[] = {
        {&sprint, 1150, true, 850}, // on the limit
        {&sprint, 1151, true, 830}, // a hundredth slower: the next row down
        {&sprint, 1000, true, 870},
        {&sprint, 1161, true, 0},   // slower than every limit
        {&jump, 645, false, 690},
        {&jump, 649, false, 690},
        {&jump, 639, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScoringTableStore::pointsFor(*c.rows, c.result, c.smallerWins), c.points) << c.result;
}

// ---- plain checks ----

TEST(ScoringTables, PointsMustLieInRange)
{
    // Points are rounded to two decimals before the range is checked: 849.999 becomes 850, while
    // 0.0004 becomes 0 and is refused. The upper end 1500 is included, 0.5 is accepted, and a
    // full-width stop is read as a decimal point, so "12。5" is 12.5.
    const struct {
        const char *typed;
        std::optional<double> points;
    } cases[] = {
        {"0", std::nullopt}, {"1501", std::nullopt}, {"0.0004", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"0.5", 0.5},        {"1500", 1500.0},       {"849.999", 850.0},       {"12。5", 12.5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScoringTables::pointsOf(QString::fromUtf8(c.typed)), c.points) << c.typed;
}

TEST(ScoringTables, CheckNamesTheFirstRowThatDoesNotFall)
{
    // Rows count from 0 and the row named is the lower one of the offending pair; -1 with an empty
    // reason means that the points fall throughout, which an empty table also satisfies. The
    // comparison works on rounded points: 900.0005 equals the 900 above it, but 899.99 is a real
    // fall.
    const struct {
        QList<double> points;
        int row;
        const char *reason;
    } cases[] = {
        {{900, 900}, 1, "与上一行相同"},
        {{900, 910}, 1, "比上一行高"},
        {{950, 900, 900.0005}, 2, "与上一行相同"},
        {{900, 899.99, 1, 0.5}, -1, ""},
        {{}, -1, ""},
    };
    for (const auto &c : cases) {
        const ScoringTables::TableCheck check = ScoringTables::checkPoints(c.points);
        EXPECT_EQ(check.row, c.row);
        EXPECT_EQ(check.reason, QString::fromUtf8(c.reason));
    }
}

TEST(ScoringTables, PasteReadsResultAndPointsPerLine)
{
    const QList<ScoringTables::PastedLine> lines =
        ScoringTables::parsePaste(QStringLiteral("12.50 900\r\n12.60：880\nabc 5\n\n   0.00\t7\n1：05.34\t\t850  \n9.87"));
    // Of seven lines four are kept: "abc 5", the blank line and the zero result 0.00 are dropped.
    // Both line endings are accepted, and two tabs in a row separate like one.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].result, "12.50");
    EXPECT_EQ(lines[0].points, "900");
    // The full-width colon is read as a time's colon: the line is one result without points.
    EXPECT_EQ(lines[1].result, "12.60:880");
    EXPECT_EQ(lines[1].points, "");
    EXPECT_EQ(lines[2].result, "1:05.34");
    EXPECT_EQ(lines[2].points, "850");
    EXPECT_EQ(lines[3].result, "9.87");
}

// ---- the custom table on a meet ----

class CustomTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        // The relay 111 and the combined events 413 and 410 are there to be left out of the list;
        // the combined events also serve as users of the table of event 102.
        addScoreEvents(meet, {
            {102, "男子", "100米", "径赛", "##.##", 1},
            {104, "男子", "400米", "径赛", "#:##.##"},
            {111, "男子", "4×100米", "径赛", "##.##", 0, "", 1},
            {152, "男子", "跳远", "田赛", "#.##", 1, "少年"},
            {413, "男子", "七项全能", "全能", "####"},
            {410, "男子", "十项全能", "全能", "####"},
        });
    }

    // Looks the event up through the list itself, so an id the list leaves out fails the test.
    // ADD_FAILURE is used because a function that returns a value cannot contain a fatal ASSERT.
    ScoreEvent event(int evID)
    {
        for (const ScoreEvent &e : ScoringTables::ListScoreEvents(meet.da()))
            if (e.evID == evID)
                return e;
        ADD_FAILURE() << "no event " << evID;
        return {};
    }
    QStringList stored(int evID)
    {
        return meet.rows(QStringLiteral("SELECT sCJ, lCJ, printf('%g', cDF) FROM tb_comCF WHERE evID = %1 ORDER BY sCJ").arg(evID));
    }
    // The rows held in memory, without the grid's add line. Pasted rows appear here before
    // stored() finds them.
    QStringList shown(const CustomScoreTable &table)
    {
        QStringList rows;
        for (const CustomScoreTable::Row &r : table.rows())
            rows.append(r.result + QLatin1Char('|') + r.points);
        return rows;
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(CustomTableTest, ListHoldsTheIndividualEventsByKind)
{
    const QList<ScoreEvent> events = ScoringTables::ListScoreEvents(meet.da());
    QStringList seen;
    for (const ScoreEvent &e : events)
        seen.append(QString::number(e.evID) + QLatin1Char(' ') + e.listName());
    EXPECT_EQ(seen, (QStringList{"102 100米", "104 400米", "152 跳远(少年)"}));
    EXPECT_TRUE(events[0].smallerWins());
    EXPECT_FALSE(events[2].smallerWins());
}

TEST_F(CustomTableTest, TypedRowsAreStoredAtOnceWithFallingDefaultPoints)
{
    CustomScoreTable table(meet.da(), event(102));
    ASSERT_TRUE(table.load());
    // Blank places of the mask read as 0; the first row starts at 0 points.
    EXPECT_EQ(table.editResult(0, QStringLiteral(" 9.87")), CustomScoreTable::Edit::Added);
    EXPECT_EQ(table.editPoints(0, QStringLiteral("850")), CustomScoreTable::Edit::Saved);
    // Under 850 points the new row gets 849.
    EXPECT_EQ(table.editResult(1, QStringLiteral("10.00")), CustomScoreTable::Edit::Added);
    EXPECT_EQ(shown(table), (QStringList{"09.87|850", "10.00|849"}));
    // Under a row of 1 point the new row gets 0.
    EXPECT_EQ(table.editPoints(1, QStringLiteral("1")), CustomScoreTable::Edit::Saved);
    // The default is the points of the row above less one, here 1 - 1 = 0. A default of 0 is
    // stored, although 0 typed as points is refused.
    EXPECT_EQ(table.editResult(2, QStringLiteral("10.50")), CustomScoreTable::Edit::Added);
    EXPECT_EQ(table.rows()[2].points, "0");
    EXPECT_EQ(stored(102), (QStringList{"09.87|987|850", "10.00|1000|1", "10.50|1050|0"}));

    // A bare mask, an unchanged text and a repeated result change nothing.
    EXPECT_EQ(table.editResult(0, QStringLiteral("  .  ")), CustomScoreTable::Edit::Refused);
    EXPECT_EQ(table.editResult(0, QStringLiteral("00.00")), CustomScoreTable::Edit::Refused);
    EXPECT_EQ(table.editResult(3, QStringLiteral("  .  ")), CustomScoreTable::Edit::Unchanged);
    EXPECT_EQ(table.editResult(1, QStringLiteral("10.00")), CustomScoreTable::Edit::Unchanged);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(table.editResult(1, QStringLiteral("09.87")), CustomScoreTable::Edit::Refused);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("成绩：09.87 已在查分表里面存在！\r\n\r\n请重新输入。"));

    // A stored row's result is changed in place.
    EXPECT_EQ(table.editResult(1, QStringLiteral("10.01")), CustomScoreTable::Edit::Saved);
    EXPECT_EQ(stored(102), (QStringList{"09.87|987|850", "10.01|1001|1", "10.50|1050|0"}));
}

TEST_F(CustomTableTest, PointsOutOfRangeOrRepeatedAreRefused)
{
    meet.exec({"INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (102, '10.00', 1000, 900)",
               "INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (102, '10.10', 1010, 890)"});
    CustomScoreTable table(meet.da(), event(102));
    ASSERT_TRUE(table.load());
    const struct {
        const char *typed;
        CustomScoreTable::Edit edit;
        const char *box;
    } cases[] = {
        {"0", CustomScoreTable::Edit::Refused, "得分范围：1～1500，请重新输入！"},
        {"1501", CustomScoreTable::Edit::Refused, "得分范围：1～1500，请重新输入！"},
        {"900", CustomScoreTable::Edit::Refused, "得分：900 已在查分表里，请重新输入！"},
        {"0.5", CustomScoreTable::Edit::Saved, ""},
        {"0.504", CustomScoreTable::Edit::Unchanged, ""},
    };
    // The cases run in order on one table and build on each other: "0.5" is saved first, so
    // "0.504", which rounds to 0.50, then changes nothing. The edited row is 10.10, and 900 is
    // refused because row 10.00 already holds it.
    for (const auto &c : cases) {
        boxes.clear();
        EXPECT_EQ(table.editPoints(1, QString::fromUtf8(c.typed)), c.edit) << c.typed;
        EXPECT_EQ(boxes.shown().isEmpty() ? QString() : boxes.shown()[0].prompt, QString::fromUtf8(c.box)) << c.typed;
    }
    EXPECT_EQ(stored(102), (QStringList{"10.00|1000|900", "10.10|1010|0.5"}));
}

TEST_F(CustomTableTest, PastedRowsAreFittedSortedAndPutIntoUse)
{
    // Event 102 has no standard table (CSE 0), and the heptathlon's zdBZ of 2 marks it as waiting
    // for the custom one.
    meet.exec({"UPDATE tb_evID SET CSE = 0 WHERE evID = 102",
               "INSERT INTO tb_comsubevent (evID, subevID, pos, SSevID, zdBZ) VALUES (413, 102, 1, 102, 2)"});
    CustomScoreTable table(meet.da(), event(102));
    ASSERT_TRUE(table.load());
    EXPECT_EQ(table.paste(QStringLiteral("10.10 880\n9.87 900\nabc 5"), true), 2);
    EXPECT_TRUE(table.pastePending());
    EXPECT_TRUE(stored(102).isEmpty()); // pasted rows wait for 启用

    // use() pads 9.87 to the mask, stores the rows and sets zdCS. The table then lists 09.87
    // before 10.10, though they were pasted the other way round.
    const CustomScoreTable::UseOutcome outcome = table.use();
    EXPECT_TRUE(outcome.stored);
    EXPECT_TRUE(outcome.inUse);
    EXPECT_FALSE(table.pastePending());
    EXPECT_EQ(stored(102), (QStringList{"09.87|987|900", "10.10|1010|880"}));
    EXPECT_EQ(shown(table), (QStringList{"09.87|900", "10.10|880"}));
    EXPECT_EQ(meet.value("SELECT zdCS FROM tb_evID WHERE evID = 102").toInt(), 1);
    // The heptathlon waiting for this table gets it back.
    EXPECT_EQ(meet.value("SELECT zdBZ FROM tb_comsubevent WHERE evID = 413").toInt(), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(CustomTableTest, RepeatsAnywhereInAPasteRefuseItAndKeepTheStoredTable)
{
    // The table is already in use, so a refusal has two things to preserve: the stored rows and
    // the zdCS flag.
    meet.exec({"INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (102, '10.00', 1000, 900)",
               "INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (102, '10.10', 1010, 890)",
               "UPDATE tb_evID SET zdCS = 1 WHERE evID = 102"});
    const QStringList before = stored(102);
    const struct {
        const char *paste;
        const char *box;
        // Counted from 0 over the stored and pasted rows together. The stored rows are 0 and 1, so
        // in the first case 11.00, 11.10 and the second 11.00 are rows 2, 3 and 4.
        int cursorRow;
    } cases[] = {
        // 11.00 comes back two rows apart once the rows are sorted by points.
        {"11.00 800\n11.10 790\n11.00 780", "成绩查分表中，成绩：11.00 多次出现！", 4},
        {"11.00 800\n11.10 800", "成绩查分表中，得分：800 多次出现！", 3},
        {"11.00 800\n1:11.10 790", "成绩查分表中，成绩：1:11.10 不符合成绩格式 ##.##！", 3},
        {"11.00 800\n11.10 0", "成绩查分表中，成绩：11.10 的得分范围：1～1500，请重新输入！", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.paste);
        boxes.clear();
        // A new table for each case reads the stored rows again, so the refused paste of the case
        // before is not carried over.
        CustomScoreTable table(meet.da(), event(102));
        ASSERT_TRUE(table.load());
        // If nothing were pasted, use() would be judging just the stored rows, which are in order.
        ASSERT_GT(table.paste(QString::fromUtf8(c.paste), true), 0);
        const CustomScoreTable::UseOutcome outcome = table.use();
        EXPECT_FALSE(outcome.stored);
        EXPECT_EQ(outcome.cursorRow, c.cursorRow);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, QString::fromUtf8(c.box));
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("不能启用"));
        EXPECT_EQ(stored(102), before);
        EXPECT_EQ(meet.value("SELECT zdCS FROM tb_evID WHERE evID = 102").toInt(), 1);
    }
}

TEST_F(CustomTableTest, ATableWhosePointsDoNotFallIsStoredButNotUsed)
{
    meet.exec({"UPDATE tb_evID SET zdCS = 1 WHERE evID = 102"});
    CustomScoreTable table(meet.da(), event(102));
    ASSERT_TRUE(table.load());
    // Here 12.60 is slower than 12.50 but gets more points. Nothing is repeated or out of range,
    // so the rows are stored; then row 1 with 910 under 900 fails the check for falling points.
    table.paste(QStringLiteral("12.50 900\n12.60 910"), true);
    const CustomScoreTable::UseOutcome outcome = table.use();
    EXPECT_TRUE(outcome.stored);
    EXPECT_FALSE(outcome.inUse);
    EXPECT_EQ(outcome.cursorRow, 1);
    EXPECT_EQ(stored(102).size(), 2);
    // The flag was 1 before: a table that fails this check is also taken out of use, unlike one
    // refused for a repeat, which leaves the flag alone.
    EXPECT_EQ(meet.value("SELECT zdCS FROM tb_evID WHERE evID = 102").toInt(), 0);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("该行分数比上一行高，不合理！\r\n\r\n请重新设置。"));
}

TEST_F(CustomTableTest, FieldTablesListTheLongestMarkFirst)
{
    // Inserted with the shorter mark first. Loading puts 6.50 on top because the larger mark wins
    // here, and only in that order do the points fall, 700 then 690, as CheckScoreTable()
    // requires.
    meet.exec({"INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (152, '6.45', 645, 690)",
               "INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (152, '6.50', 650, 700)"});
    CustomScoreTable table(meet.da(), event(152));
    ASSERT_TRUE(table.load());
    EXPECT_EQ(shown(table), (QStringList{"6.50|700", "6.45|690"}));
    EXPECT_TRUE(table.CheckScoreTable());
}

TEST_F(CustomTableTest, StoppingATableInUseAsksItsCombinedEventsFirst)
{
    const struct {
        int CSE;
        int answer;
        int zdBZ;
        int zdCS;
    } cases[] = {
        {1, MsgYes, 0, 0}, // back to the standard table
        {0, MsgYes, 2, 0}, // no standard table: waits for the custom one
        {1, MsgNo, 1, 1},  // nothing changes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.CSE * 10 + c.answer);
        // stop() changes these tables, so each case sets them up again. Event 413 scores by the
        // custom table (zdBZ 1) and event 410 by the standard one (zdBZ 0), which is why the
        // question names only the heptathlon and 410 keeps its 0.
        meet.exec({QStringLiteral("UPDATE tb_evID SET zdCS = 1, CSE = %1 WHERE evID = 102").arg(c.CSE),
                   "DELETE FROM tb_comsubevent",
                   "INSERT INTO tb_comsubevent (evID, subevID, pos, SSevID, zdBZ) VALUES (413, 102, 1, 102, 1)",
                   "INSERT INTO tb_comsubevent (evID, subevID, pos, SSevID, zdBZ) VALUES (410, 102, 1, 102, 0)"});
        boxes.clear();
        boxes.answer(c.answer);
        CustomScoreTable table(meet.da(), event(102));
        // stop() is called without load(): it needs the event but not the rows in memory. It
        // returns false when the question is answered No.
        EXPECT_EQ(table.stop(), c.answer == MsgYes);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt,
                  QStringLiteral("该“自定义查分表”已被以下全能项目使用：\r\n\r\n\t男子 七项全能\r\n\r\n停用该“自定义查分表”，"
                                 "将影响到这些全能项目！\r\n\r\n确定 停用该“自定义查分表” 吗？"));
        EXPECT_EQ(boxes.shown()[0].style, 292);
        EXPECT_EQ(meet.value("SELECT zdBZ FROM tb_comsubevent WHERE evID = 413").toInt(), c.zdBZ);
        EXPECT_EQ(meet.value("SELECT zdBZ FROM tb_comsubevent WHERE evID = 410").toInt(), 0);
        EXPECT_EQ(meet.value("SELECT zdCS FROM tb_evID WHERE evID = 102").toInt(), c.zdCS);
    }
}

TEST_F(CustomTableTest, DeletingRowsAsksAndRemovesThem)
{
    meet.exec({"INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (102, '10.00', 1000, 900)",
               "INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (102, '10.10', 1010, 890)",
               "UPDATE tb_evID SET zdCS = 1 WHERE evID = 102"});
    CustomScoreTable table(meet.da(), event(102));
    ASSERT_TRUE(table.load());
    // No keeps the row in the table; Yes removes it from memory and from the database at once,
    // with no need for use().
    boxes.answer(MsgNo);
    EXPECT_FALSE(table.deleteRow(0));
    EXPECT_EQ(table.count(), 2);
    boxes.answer(MsgYes);
    EXPECT_TRUE(table.deleteRow(0));
    EXPECT_EQ(stored(102), (QStringList{"10.10|1010|890"}));

    // No combined event uses the table: one question, then everything goes.
    boxes.clear();
    boxes.answer(MsgYes);
    EXPECT_TRUE(table.deleteAll());
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(stored(102).isEmpty());
    // Deleting the last rows also ends the use of the table, so the event is not left pointing at
    // an empty one.
    EXPECT_EQ(meet.value("SELECT zdCS FROM tb_evID WHERE evID = 102").toInt(), 0);
}

} // namespace
