// Who advances: Q by heat place on the track and by the standard in the field, q up to the
// number admitted, the rows level at the last admission place admitted too and pointed out;
// the hand-over text, the count question, and the next round grouped from exactly the marks.
#include "heatrows.h"
#include "results/advancement.h"
#include "results/ranking.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// The sheet ranked heat by heat, in overall order, as result entry has it before it marks.
HeatSheet advRankedSheet(const TestRound &round, const QList<TestRow> &rows, int sgID = HeatView::AllHeats)
{
    // Each heat is ranked on its own first, because Q on the track depends on the place within the
    // heat. Only then are the rows put in overall order, which the marking and the hand-over text
    // are tested on.
    HeatSheet sheet = testSheet(round, rows, sgID);
    for (int h = 1; h <= round.gN; ++h)
        RankResults(sheet, h);
    RestoreGridView(sheet, SortOrder::Overall);
    return sheet;
}

// "athID+mark" for every marked row, in athlete order.
QString advMarksOf(const HeatSheet &sheet)
{
    // Pointers are sorted instead of the rows, so the sheet keeps its ranking order for the checks
    // that follow. Sorting by ID makes the text independent of that order.
    QList<const HeatRow *> rows;
    for (const HeatRow &r : sheet.rows())
        if (!r.isQq.isEmpty())
            rows << &r;
    std::sort(rows.begin(), rows.end(), [](const HeatRow *a, const HeatRow *b) { return a->athID < b->athID; });
    QStringList out;
    for (const HeatRow *r : rows)
        out << QStringLiteral("%1%2").arg(r->athID).arg(r->isQq);
    return out.join(QLatin1Char(' '));
}

struct QualifierCase {
    const char *what;
    TestRound round;
    QList<TestRow> rows;
    // Written the way advMarksOf returns it, for example "1Q 2q 3Q 4q"; an athlete left out of the
    // text must have no mark.
    const char *marks;
    // Q and q are the numbers of marks actually given, ties included, not the numbers planned.
    int Q;
    int q;
    QList<qint64> boundary; // the red group when ties admitted more
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of QualifierCase. A
// failing case is then printed by its description.
void PrintTo(const QualifierCase &c, std::ostream *os)
{
    *os << c.what;
}

class QualifierTest : public testing::TestWithParam<QualifierCase> {};

TEST_P(QualifierTest, Marks)
{
    const QualifierCase &c = GetParam();
    HeatSheet sheet = advRankedSheet(c.round, c.rows);
    // Marks of an earlier ranking never survive.
    for (HeatRow &r : sheet.rows())
        r.isQq = QStringLiteral("q");
    // The sheet goes in with a q on each row, so a row that should not advance passes only if
    // MarkQualifiers clears it.
    const QualifierOutcome out = MarkQualifiers(sheet);
    EXPECT_EQ(advMarksOf(sheet), QString::fromUtf8(c.marks));
    EXPECT_EQ(out.Q, c.Q);
    EXPECT_EQ(out.q, c.q);
    // The boundary lists the athletes level at the last admission place, and is empty unless their
    // tie took the number over the plan. With {2, 4} the row to select is athlete 4.
    EXPECT_EQ(out.boundary, c.boundary);
    EXPECT_EQ(out.tiesAdmittedMore(), !c.boundary.isEmpty());
    if (!c.boundary.isEmpty())
        EXPECT_EQ(out.rowToSelect(), c.boundary.last());
}

// On the track MC is the number of Q from each heat and CJ the number of further places: 3 × 2 + 2
// = 8 advance here, and 2 × 1 + 1 = 3 in the round below.
const TestRound kAdvThreeHeats{.gN = 3, .MC = 2, .CJ = 2, .roundID = 0};
const TestRound kAdvTwoHeats{.gN = 2, .MC = 1, .CJ = 1, .roundID = 0};
// In the field CJ is the whole number to admit and RQ the standard that earns a Q. Reaching it
// exactly counts: from 8.25 down in steps of 0.05, 14 jumps reach 7.60 and five reach 8.05.
const TestRound kAdvLongJump{.eventID = 1152, .RF = QStringLiteral("#.##"), .event = QStringLiteral("跳远"),
                          .RQ = QStringLiteral("7.60"), .CJ = 12, .roundID = 0};
const TestRound kAdvHighStandard{.eventID = 1152, .RF = QStringLiteral("#.##"), .event = QStringLiteral("跳远"),
                                      .RQ = QStringLiteral("8.05"), .CJ = 12, .roundID = 0};
// Without a standard nobody gets a Q, and all 12 places are filled with q.
const TestRound kAdvNoStandard{.eventID = 1152, .RF = QStringLiteral("#.##"), .event = QStringLiteral("跳远"),
                                    .CJ = 12, .roundID = 0};
// A field event where the smaller result wins (BM "1"): it still admits by its standard.
const TestRound kAdvSmallerWins{.eventID = 1190, .RF = QStringLiteral("##.##"), .event = QStringLiteral("投准"),
                                  .RQ = QStringLiteral("10.00"), .CJ = 4, .roundID = 0, .BM = QStringLiteral("1")};

// Long jumps from 8.25 down by 5 cm, athletes 1, 2, … in that order.
QList<TestRow> advJumps(int count)
{
    // Two fixed decimals hide the rounding error of the subtraction, so the fifth jump reads 8.05
    // exactly and meets that standard.
    QList<TestRow> rows;
    for (int k = 0; k < count; ++k)
        rows.append({k + 1, 1, k + 1, QString::number(8.25 - 0.05 * k, 'f', 2)});
    return rows;
}

// Eleven jumps 8.00 … 7.00, then two at 6.90 (places 12 and 12), then 6.80.
QList<TestRow> advTiedAtTwelfth()
{
    QList<TestRow> rows;
    for (int k = 0; k < 11; ++k)
        rows.append({k + 1, 1, k + 1, QString::number(8.00 - 0.10 * k, 'f', 2)});
    // With 12 places the tie takes in both 12 and 13, while athlete 14 stays out; this gives 13
    // marks.
    rows.append({12, 1, 12, QStringLiteral("6.90")});
    rows.append({13, 1, 13, QStringLiteral("6.90")});
    rows.append({14, 1, 14, QStringLiteral("6.80")});
    return rows;
}

// In the first case the tie in heat 1 makes three Q, so 7 of the 8 places are gone and the last
// goes to athlete 10, whose 10.35 beats 10.40 and 10.50. In the second, heat 3 gives one Q, so 8 −
// 5 = 3 places go to the times 10.60, 10.70 and 10.80. Fourteen Q exceed the planned 12 with an
// empty boundary, because the standard admitted them and not a tie. In the last case the marked
// names are skipped although their results are better.
const QualifierCase kAdvQualifierCases[] = {
    {"a tie for second gives 7 Q, so one q", kAdvThreeHeats,
     {{1, 1, 1, "10.10"}, {2, 1, 2, "10.20"}, {3, 1, 3, "10.20"}, {4, 1, 4, "10.50"},
      {5, 2, 1, "10.15"}, {6, 2, 2, "10.25"}, {7, 2, 3, "10.40"},
      {8, 3, 1, "10.12"}, {9, 3, 2, "10.30"}, {10, 3, 3, "10.35"}},
     "1Q 2Q 3Q 5Q 6Q 8Q 9Q 10q", 7, 1, {}},
    {"a heat with one finisher gives 5 Q, so three q", kAdvThreeHeats,
     {{1, 1, 1, "10.10"}, {2, 1, 2, "10.20"}, {3, 1, 3, "10.60"}, {4, 1, 4, "10.70"},
      {5, 2, 1, "10.15"}, {6, 2, 2, "10.25"}, {7, 2, 3, "10.80"},
      {8, 3, 1, "10.12"}, {9, 3, 2, "", {}, "甲", "DNS"}},
     "1Q 2Q 3q 4q 5Q 6Q 7q 8Q", 5, 3, {}},
    {"a track tie at the last q admits both", kAdvTwoHeats,
     {{1, 1, 1, "10.00"}, {2, 1, 2, "10.50"}, {3, 2, 1, "10.10"}, {4, 2, 2, "10.50"}, {5, 2, 3, "10.60"}},
     "1Q 2q 3Q 4q", 2, 2, {2, 4}},
    {"fourteen reach the standard: 14 Q and no q", kAdvLongJump, advJumps(16),
     "1Q 2Q 3Q 4Q 5Q 6Q 7Q 8Q 9Q 10Q 11Q 12Q 13Q 14Q", 14, 0, {}},
    {"five reach the standard: 5 Q and 7 q", kAdvHighStandard, advJumps(16),
     "1Q 2Q 3Q 4Q 5Q 6q 7q 8q 9q 10q 11q 12q", 5, 7, {}},
    {"the 12th and 13th level: both q", kAdvNoStandard, advTiedAtTwelfth(),
     "1q 2q 3q 4q 5q 6q 7q 8q 9q 10q 11q 12q 13q", 0, 13, {12, 13}},
    {"a field event where the smaller wins takes Q from its standard", kAdvSmallerWins,
     {{1, 1, 1, "10.50"}, {2, 1, 2, "09.50"}, {3, 1, 3, "10.00"}, {4, 1, 4, "10.20"}, {5, 1, 5, "09.80"}},
     "2Q 3Q 4q 5Q", 3, 1, {}},
    {"special recruits and test entrants never advance", kAdvNoStandard,
     {{1, 1, 1, "7.00", {}, QStringLiteral("甲★")}, {2, 1, 2, "6.00"}, {3, 1, 3, "8.00", {}, QStringLiteral("乙◆")}},
     "2q", 0, 1, {}},
};

// A row added to the array becomes a test of its own without further changes.
INSTANTIATE_TEST_SUITE_P(Rounds, QualifierTest, testing::ValuesIn(kAdvQualifierCases));

TEST(Advancement, TiesAdmittingMoreAskBeforeTheHandOver)
{
    // This sheet shows heat 1 instead of all heats, so the count is also tried on a single-heat
    // view.
    HeatSheet sheet = advRankedSheet(kAdvNoStandard, advTiedAtTwelfth(), 1);
    MarkQualifiers(sheet);
    const AdmittedCount count = countAdmitted(sheet);
    EXPECT_EQ(count.marked, 13);
    EXPECT_EQ(count.wanted, 12);
    EXPECT_TRUE(count.tooMany());
    // The question carries both numbers, 13 marked and 12 wanted, and its line breaks are compared
    // as well.
    EXPECT_EQ(count.question(), QStringLiteral("有 13 人作了录取标志(Q/q)，而要求录取 12 人\r\n\r\n建议先检查，录取标志无误，"
                                               "再继续录取分组\r\n\r\n是否继续录取分组？"));
    EXPECT_TRUE(QualifierOutcome::note().startsWith(QStringLiteral("因名次相同，出现录取人数多于规定录取人数")));

    // Relays count teams; the planned number counts the Q of every heat.
    TestRound relays = kAdvThreeHeats;
    // The team flag is what changes the wording from 人 to 队 in the question checked below.
    relays.team = true;
    HeatSheet teams = advRankedSheet(relays, {{1, 1, 1, "40.10"}, {2, 2, 1, "40.20"}, {3, 3, 1, "40.30"}});
    MarkQualifiers(teams);
    const AdmittedCount few = countAdmitted(teams);
    // Three heats with two Q each and two further places make 8. Only three teams ran, so too few
    // are marked, which does not count as too many.
    EXPECT_EQ(few.wanted, 8);
    EXPECT_FALSE(few.tooMany());
    EXPECT_TRUE(few.question().contains(QStringLiteral("有 3 队作了录取标志")));
}

TEST(Advancement, TheHandOverListsTheAdmittedInRankingOrder)
{
    TestRound round = kAdvThreeHeats;
    round.gN = 1;
    // The rows are listed by time, while IDs and lanes run in other orders, so a text sorted by ID
    // or by lane would fail.
    HeatSheet sheet = advRankedSheet(round, {{12, 1, 3, "10.10"}, {7, 1, 1, "10.20"}, {31, 1, 2, "10.30"}, {40, 1, 4, "10.40"}},
                                  1);
    const QStringList names{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")};
    const QStringList teams{QStringLiteral("一队"), QStringLiteral("二队"), QStringLiteral("三队"), QStringLiteral("四队")};
    for (int i = 0; i < 4; ++i) {
        // Index i is the i-th in the ranking, because the sheet is already in overall order: row 0
        // is athlete 12 with 10.10.
        sheet.rows()[i].name = names[i];
        sheet.rows()[i].tName = teams[i];
    }
    // The marks are set by hand as Q, q, Q, so the expected text also shows that a q keeps its
    // ranking position and is not moved behind the Q. Athlete 40 has no mark and must be missing.
    sheet.rows()[0].isQq = QStringLiteral("Q");
    sheet.rows()[1].isQq = QStringLiteral("q");
    sheet.rows()[2].isQq = QStringLiteral("Q");
    // Fields are parted by | and athletes by ↑, in the order ID, name, team.
    EXPECT_EQ(NextRoundAths(sheet), QStringLiteral("12|甲|一队↑7|乙|二队↑31|丙|三队"));

    // A separator inside a name or team never splits an athlete.
    sheet.rows()[1].name = QStringLiteral("乙|");
    sheet.rows()[2].tName = QStringLiteral("三↑队");
    // The text is the same as before, because the separators are dropped from the name and the
    // team instead of being passed on.
    EXPECT_EQ(NextRoundAths(sheet), QStringLiteral("12|甲|一队↑7|乙|二队↑31|丙|三队"));

    const HandOver h = handOverOf(sheet);
    EXPECT_EQ(h.FZMode, QStringLiteral("1110100"));
    // The hand-over must carry the very text checked above, with the separators already removed.
    EXPECT_EQ(h.NextRoundAths, NextRoundAths(sheet));
    EXPECT_EQ(h.NextRoundTF, QStringLiteral("径赛"));
    EXPECT_FALSE(h.NextRoundTeam);
}

TEST(Advancement, TheQualifierColumnBelongsToRoundsBeforeTheFinalShownWhole)
{
    const TestRound threeHeats = kAdvThreeHeats;
    EXPECT_TRUE(qualifierColumnShown(testSheet(threeHeats, {}, HeatView::AllHeats)));
    // One heat out of three is not the whole round, so the column is hidden; below, heat 1 of a
    // one-heat round is the whole and shows it.
    EXPECT_FALSE(qualifierColumnShown(testSheet(threeHeats, {}, 2)));
    TestRound oneHeat = kAdvThreeHeats;
    oneHeat.gN = 1;
    EXPECT_TRUE(qualifierColumnShown(testSheet(oneHeat, {}, 1)));
    EXPECT_FALSE(qualifierColumnShown(testSheet(TestRound{}, {}, 1))); // a final
}

// A meet with one event in three rounds: heats (0), semi-final (4) and final (6). No round has
// entrants until a test calls startList.
class NextRoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running on a meet that did not open.
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        const int tID = meet.addTeam(1, 1, QStringLiteral("一中"));
        e = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e);
        meet.addRound(1, e, 0, 2);
        meet.addRound(1, e, 4, 1);
        meet.addRound(1, e, 6, 1);
        // The round number alone is enough to find the row, since the meet has a single event. The
        // semi-final gets no numbers of its own.
        meet.exec({QStringLiteral("UPDATE tb_ER SET MC = 3, CJ = 2 WHERE roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET CJ = 10 WHERE roundID = 6")});
        for (int a = 1; a <= 6; ++a)
            meet.addAthlete(a, tID, QStringLiteral("运动员%1").arg(a));
    }

    // Adds to the round's entrants and does not replace them, so a second call for the same round
    // extends the list. All go into heat 1, with the athlete's ID also used as the lane.
    void startList(int roundID, const QList<int> &athletes)
    {
        for (const int a : athletes)
            meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO)"
                                      " VALUES (1, %1, %2, %3, 1, %3)")
                           .arg(e)
                           .arg(roundID)
                           .arg(a)});
    }

    FixtureMeet meet;
    int e = 0;
};

TEST_F(NextRoundTest, TheNextRoundAndTheFinalsExtraPlaces)
{
    // Two levels of optional: the outer one is empty when the reading failed, the inner one when
    // no round follows. Both are asserted before they are used.
    const std::optional<NextRoundInfo> info = readNextRound(meet.da(), RoundKey{1, e, 0});
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->next);
    EXPECT_EQ(info->next->roundID, 4);
    // 1000000 + 1101 × 100 + 4, the packed key of the semi-final.
    EXPECT_EQ(info->next->gerID(), 1110104);
    // The 10 is stored on round 6, so it is read from the final even though the next round is the
    // semi-final.
    EXPECT_EQ(info->finalCJ, 10);
    // Repeats the numbers stored for round 0 in SetUp; the two must agree for the example to
    // describe the same round.
    TestRound heats{.eventID = e, .gN = 2, .MC = 3, .CJ = 2, .roundID = 0};
    EXPECT_EQ(info->extraScoringPlaces(testRoundSettings(heats)), 2);   // 10 − (2 × 3 + 2)

    // From the semi-final the next round is the final; the final has none.
    EXPECT_EQ(readNextRound(meet.da(), RoundKey{1, e, 4})->next->roundID, 6);
    const std::optional<NextRoundInfo> last = readNextRound(meet.da(), RoundKey{1, e, 6});
    // The reading succeeds for the final too: having no next round is an answer, not an error, and
    // leaves no extra places.
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->next);
    EXPECT_EQ(last->extraScoringPlaces(testRoundSettings(TestRound{.eventID = e})), 0);
}

TEST_F(NextRoundTest, TheNextRoundMustHoldExactlyTheMarked)
{
    // Two Q by place and one q from a single heat, so exactly athletes 1, 2 and 3 are marked. The
    // assertion on the marks guards the comparisons that follow.
    TestRound round{.eventID = e, .MC = 2, .CJ = 1, .roundID = 0};
    HeatSheet sheet = advRankedSheet(round, {{1, 1, 1, "10.10"}, {2, 1, 2, "10.20"}, {3, 1, 3, "10.30"}, {4, 1, 4, "10.40"}},
                                  1);
    MarkQualifiers(sheet);
    ASSERT_EQ(advMarksOf(sheet), QStringLiteral("1Q 2Q 3q"));

    // Entered as 3, 1, 2 but expected back as 1, 2, 3, so the list read is in ID order whatever
    // the order of entry.
    startList(4, {3, 1, 2});
    std::optional<QList<qint64>> next = readRoundAthletes(meet.da(), RoundKey{1, e, 4});
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(nextRoundGroupedFromMarks(sheet, *next));

    // One athlete too many in the next round: not grouped from these marks.
    startList(4, {5});
    // Round 4 now holds 1, 2, 3 and 5, because startList added to the three already there.
    EXPECT_FALSE(nextRoundGroupedFromMarks(sheet, *readRoundAthletes(meet.da(), RoundKey{1, e, 4})));
    // One too few, or no mark at all, neither.
    EXPECT_FALSE(nextRoundGroupedFromMarks(sheet, {1, 2}));
    // With the marks cleared, the sheet and the list are both empty and would match as sets; the
    // answer must still be no, since nothing was grouped.
    for (HeatRow &r : sheet.rows())
        r.isQq.clear();
    EXPECT_FALSE(nextRoundGroupedFromMarks(sheet, {}));
}

} // namespace
