// Seeding a later round from the qualifiers handed over, the question for a missing heat
// count, and the two random orders of the heats.
#include "scheduling/seeding.h"

#include "heatgridtext.h"
#include "support/inputboxhook.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Qualifiers 1..n, best first, with their rank as athlete id.
QList<Qualifier> ranked(int n)
{
    QList<Qualifier> q;
    for (int i = 1; i <= n; ++i)
        q << Qualifier{i, QStringLiteral("选手%1").arg(i), QStringLiteral("一中")};
    return q;
}

// One string in rows stands for one heat: the athlete ids by position, with "-" for an empty one.
// As ranked() uses the rank as id, the strings read directly as ranks.
struct SnakeCase {
    const char *name;
    int heats;
    int qualifiers;
    QStringList rows;
};

// With 3 heats, ranks 1 to 3 go to heats 1, 2, 3, ranks 4 to 6 back through 3, 2, 1, and 7 to 9
// forward again, so heat 1 holds 1, 6 and 7. A shorter heat is filled up with "-", and a heat
// without any qualifier still keeps its row.
const SnakeCase kSnakeCases[] = {
    {"TwoHeatsFiveQualifiers", 2, 5, {"1 4 5", "2 3 -"}},
    {"ThreeHeatsTurnAtEachEnd", 3, 9, {"1 6 7", "2 5 8", "3 4 9"}},
    {"OneHeatInRankingOrder", 1, 3, {"1 2 3"}},
    {"TwelveInOneHeatGoBeyondEightPositions", 1, 12, {"1 2 3 4 5 6 7 8 9 10 11 12"}},
    {"MoreHeatsThanQualifiers", 3, 2, {"1", "2", "-"}},
};

// googletest finds this overload through the type's namespace and prints the case's name in
// messages instead of the raw bytes of the struct.
void PrintTo(const SnakeCase &c, std::ostream *os) { *os << c.name; }

class SnakeTest : public testing::TestWithParam<SnakeCase> {};

TEST_P(SnakeTest, SeedsInSerpentineOrder)
{
    const SnakeCase &c = GetParam();
    HeatGrid grid(1, 3);
    // A leftover cell in a grid of the wrong size: seeding has to replace both, or 999 would show
    // up in the rows.
    grid.setCell(1, 1, HeatCell{QStringLiteral("旧\r\n\r\n队"), 999});
    // A copy, because the count is passed by reference and can be written back, while the case is
    // const.
    int heats = c.heats;
    ASSERT_TRUE(SnakeSeedHeats(grid, ranked(c.qualifiers), heats, QStringLiteral("初中组 男子 100米 决赛"), 3));
    EXPECT_EQ(rowsText(heatRows(grid)), rowsText(c.rows));
    // A freshly seeded grid has letters as captions; numbers such as "2组" come with
    // ShuffleHeatRows.
    EXPECT_FALSE(grid.numbered());
    EXPECT_EQ(grid.caption(1), QStringLiteral("A组"));
}

// googletest accepts letters, digits and underscores in these names and wants each one unique, so
// a new case needs such a name too.
INSTANTIATE_TEST_SUITE_P(Cases, SnakeTest, testing::ValuesIn(kSnakeCases),
                         [](const testing::TestParamInfo<SnakeCase> &info) { return info.param.name; });

TEST(Snake, CellsHoldTheBibNameAndTeam)
{
    // Items are separated by "↑" and their fields by "|": id, name, team. The empty item and the
    // one with the id "x" are dropped, so 3 of the 5 remain.
    const QList<Qualifier> q = parseNextRoundAths(QStringLiteral("7|张  三|一中↑-3|A队|二中↑↑x|无号|三中↑1000005|李四|四中"));
    ASSERT_EQ(q.size(), 3) << "an item without an athlete id is left out";
    HeatGrid grid;
    int heats = 3;
    ASSERT_TRUE(SnakeSeedHeats(grid, q, heats, QStringLiteral("男子 4×100米 决赛"), 4));
    // Three qualifiers in three heats put one at position 1 of each heat. A cell has three lines;
    // without a bib number the name moves up to the first and the second stays empty, so the team
    // is on the third line in both forms.
    EXPECT_EQ(grid.cell(1, 1), (HeatCell{QStringLiteral("0007\r\n张  三\r\n一中"), 7}));
    // A relay team: no bib number, its team letter on the first line.
    EXPECT_EQ(grid.cell(2, 1), (HeatCell{QStringLiteral("A队\r\n\r\n二中"), -3}));
    // An athlete not yet numbered has no bib number text either.
    EXPECT_EQ(grid.cell(3, 1), (HeatCell{QStringLiteral("李四\r\n\r\n四中"), 1000005}));
    EXPECT_EQ(grid.cell(3, 1).team(), QStringLiteral("四中"));
}

TEST(Snake, AsksForAMissingHeatCount)
{
    InputBoxHook hook;
    // The answer is queued beforehand, because the question is asked and answered inside the
    // SnakeSeedHeats call.
    hook.answer(QStringLiteral("2"));
    HeatGrid grid;
    int heats = 0;
    ASSERT_TRUE(SnakeSeedHeats(grid, ranked(5), heats, QStringLiteral("初中组 男子 100米 决赛"), 3));
    // The count typed by the operator comes back through the reference, so the caller has it as
    // well.
    EXPECT_EQ(heats, 2);
    EXPECT_EQ(rowsText(heatRows(grid)), "1 4 5 / 2 3 -");
    ASSERT_EQ(hook.asked().size(), 1);
    const InputBoxQuestion &q = hook.asked().first();
    // The blanks of the round's title are taken out for the prompt.
    EXPECT_EQ(q.prompt, QStringLiteral("请输入“初中组男子100米决赛”的小组数："));
    EXPECT_EQ(q.title, QStringLiteral("提示"));
    EXPECT_EQ(q.proposed, QStringLiteral("1"));
    EXPECT_EQ(q.minimum, 1);
    EXPECT_EQ(q.maximum, 5) << "no more heats than qualifiers";
}

TEST(Snake, CancellingTheHeatCountStopsTheSeeding)
{
    InputBoxHook hook;
    hook.cancel();
    HeatGrid grid(2, 8);
    grid.setCell(1, 1, HeatCell{QStringLiteral("旧\r\n\r\n队"), 999});
    int heats = 0;
    EXPECT_FALSE(SnakeSeedHeats(grid, ranked(5), heats, QStringLiteral("男子 100米 决赛"), 3));
    EXPECT_EQ(heats, 0);
    // Cancelling does not bring the old content back: the grid is empty afterwards and the count
    // is still 0, so a caller has to go by the returned false.
    EXPECT_EQ(grid.total(), 0);
    EXPECT_EQ(hook.asked().size(), 1);
}

TEST(HeatCount, RefusesCountsOutsideOneToTheEntries)
{
    // 0, a number above the entries and 100 (which stands for all heats) are asked again.
    InputBoxHook hook;
    // With 4 entries the range is 1 to 4. The first five answers are refused, "2.5" and "三" for
    // not being whole numbers in digits, and "3" ends the loop, which makes six questions.
    for (const char *typed : {"0", "5", "100", "2.5", "三", "3"})
        hook.answer(QString::fromUtf8(typed));
    // The leading "√" and all blanks of the list line are left out of the prompt.
    const QString prompt = heatCountPrompt(QStringLiteral("√ 初中组      男子 100米               预赛"), 4);
    EXPECT_EQ(prompt, QStringLiteral("初中组男子100米预赛 参赛人(队)数为：4 ！\r\n\r\n请输入“初中组男子100米预赛”的小组数："));
    EXPECT_EQ(askHeatCount(prompt, proposedHeatCount(4, 8), 4), 3);
    ASSERT_EQ(hook.asked().size(), 6);
    EXPECT_EQ(hook.asked().first().proposed, QStringLiteral("1"));
}

TEST(HeatCount, StaysBelowTheNumbersThatMeanOtherHeats)
{
    InputBoxHook hook;
    hook.answer(QStringLiteral("100"));
    hook.answer(QStringLiteral("99"));
    // 300 entries at 2 a heat propose 150, more than the 99 allowed. The proposal is cut to 99,
    // and typing 100 leads to a second question.
    EXPECT_EQ(askHeatCount(QStringLiteral("?"), proposedHeatCount(300, 2), 300), 99);
    ASSERT_EQ(hook.asked().size(), 2);
    EXPECT_EQ(hook.asked().first().maximum, MostHeats);
    EXPECT_EQ(hook.asked().first().proposed, QStringLiteral("99")) << "150 proposed, kept within the range";
    // Rounded up: 17 entries at 8 a heat need a third heat for the last one.
    EXPECT_EQ(proposedHeatCount(17, 8), 3);
}

TEST(HeatCount, CancelGivesNoCount)
{
    InputBoxHook hook;
    hook.answer(QStringLiteral("0"));
    hook.cancel();
    // Cancelling after a refused answer gives nullopt, not the 0 typed before.
    EXPECT_EQ(askHeatCount(QStringLiteral("?"), 2, 10), std::nullopt);
    EXPECT_EQ(hook.asked().size(), 2);
}

// Each heat holds one athlete whose id is the heat's number, so a row still tells which heat it
// was after a reordering. Numbering is switched off to let the tests see whether a function
// switches it on.
HeatGrid threeHeats()
{
    HeatGrid grid(3, 2);
    for (int h = 1; h <= 3; ++h)
        grid.setCell(h, 1, HeatCell{QStringLiteral("%1\r\n\r\n队").arg(h), h});
    grid.setNumbered(false);
    return grid;
}

TEST(HeatOrder, ShuffleHeatRowsMovesWholeHeatsAndNumbersThem)
{
    QSet<QString> orders;
    for (quint32 seed = 1; seed <= 60; ++seed) {
        HeatGrid grid = threeHeats();
        QRandomGenerator random(seed);
        ShuffleHeatRows(grid, true, 8, random);
        const QStringList rows = heatRows(grid);
        // Compared as sets, since the order differs from seed to seed while the content of each
        // heat must stay together.
        EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()), QSet<QString>({"1 - - - - - - -", "2 - - - - - - -", "3 - - - - - - -"}))
            << "a track event is widened to its lanes";
        EXPECT_TRUE(grid.numbered());
        EXPECT_EQ(grid.caption(2), QStringLiteral("2组"));
        orders.insert(rows.join(QLatin1Char('/')));
    }
    // Three heats have 3 * 2 * 1 = 6 orders, and all must turn up. The seeds are fixed, so the
    // outcome is the same on every run.
    EXPECT_EQ(orders.size(), 6);

    // The same seed draws the same order; the field event keeps its positions.
    HeatGrid a = threeHeats();
    HeatGrid b = threeHeats();
    // Two generators with one seed, because drawing advances the state: a shared one would give b
    // other draws than a.
    QRandomGenerator r1(42), r2(42);
    ShuffleHeatRows(a, false, 8, r1);
    ShuffleHeatRows(b, false, 8, r2);
    EXPECT_EQ(rowsText(heatRows(a)), rowsText(heatRows(b)));
    EXPECT_EQ(a.positions(), 2);
}

TEST(HeatOrder, ShuffleHeatRowsLeavesOneHeat)
{
    HeatGrid grid(1, 3);
    grid.setCell(1, 2, HeatCell{QStringLiteral("x\r\n\r\n队"), 5});
    QRandomGenerator random(1);
    ShuffleHeatRows(grid, false, 8, random);
    // The athlete stays at position 2; the empty positions around him are not closed up.
    EXPECT_EQ(rowsText(heatRows(grid)), "- 5 -");
}

TEST(HeatOrder, PermuteHeatRowsDrawsEveryOrderAndLeavesTheCaptions)
{
    QSet<QString> orders;
    for (quint32 seed = 1; seed <= 80; ++seed) {
        HeatGrid grid = threeHeats();
        QRandomGenerator random(seed);
        PermuteHeatRows(grid, random);
        const QStringList rows = heatRows(grid);
        // Unlike ShuffleHeatRows this neither widens the rows to the lanes nor turns the numbering
        // on: they keep their 2 positions.
        EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()), QSet<QString>({"1 -", "2 -", "3 -"}));
        EXPECT_FALSE(grid.numbered());
        orders.insert(rows.join(QLatin1Char('/')));
    }
    EXPECT_EQ(orders.size(), 6);
}

} // namespace
