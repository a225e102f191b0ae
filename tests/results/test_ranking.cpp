// Places of a heat and over the heats shown, special recruits beside the others, test
// entrants and rows without result, the grid's three orders, and tied places before the
// heat's results leave it.
#include "heatrows.h"
#include "results/ranking.h"

#include <gtest/gtest.h>

namespace {

const QString kRecruit = QStringLiteral("李四★");
const QString kRecruit2 = QStringLiteral("王五★");
// The diamond marks a test entrant, who takes no place from anyone. The code is 200000 plus the
// position behind the placed rows: 9.9 beside two others gives 200003 although it is the fastest
// time.
const QString kTester = QStringLiteral("赵六◆");

// The table fills this struct by position, so a new field belongs where each row of the table can
// follow it.
struct RankCase {
    const char *what;
    TestRound round;
    QList<TestRow> rows;
    int heat;                 // the heat ranked
    int sgID = 1;             // the heat shown (100: all heats)
    ListFilter filter = ListFilter::Unfinished;
    bool specialHandling = true;
    QStringList places;       // "athID:pos/mpos/pp" in overall order
};

// GoogleTest finds this through the argument's namespace, so it has to stay next to RankCase. A
// failing case then shows its description instead of the raw bytes.
void PrintTo(const RankCase &c, std::ostream *os)
{
    *os << c.what;
}

class RankResultsTest : public testing::TestWithParam<RankCase> {};

TEST_P(RankResultsTest, PlacesAndSortField)
{
    const RankCase &c = GetParam();
    // The order is set to Overall before ranking because placesOf lists the rows in the sheet's
    // current order, and the expected strings are written in overall order.
    HeatSheet sheet = testSheet(c.round, c.rows, c.sgID, c.filter, c.specialHandling);
    sheet.setOrder(SortOrder::Overall);
    RankResults(sheet, c.heat);
    EXPECT_EQ(placesOf(sheet), c.places);
    EXPECT_EQ(sheet.order(), SortOrder::Overall);

    // Ranking again changes nothing.
    sheet.markStored();
    RankResults(sheet, c.heat);
    EXPECT_TRUE(sheet.changedRows().isEmpty());
}

// One decimal means there are no finer times to separate equal results, so two at 10.8 share first
// place and the next row is third.
const TestRound kHandTimed{.RF = QStringLiteral("##.#")};
// Three heats, with two going through from each by place and two more by performance. Shown alone,
// one heat cannot give overall places, so mpos holds 400000 and pp takes the heat place; in the
// review list the overall places are filled in as well.
const TestRound kThreeHeats{.gN = 3, .MC = 2, .CJ = 2, .roundID = 0};
// Ranking one of these heats while all are shown gives every row an overall place, but heat places
// go to the ranked heat alone; the other heat's placed rows keep pos 0.
const TestRound kTwoHeats{.gN = 2, .MC = 0, .CJ = 8};
const TestRound kLongJumpFinal{.eventID = 1150, .RF = QStringLiteral("#.##"), .event = QStringLiteral("跳远")};
// Totals count upwards, so 7001.50 beats 6543.00, and a row without a total goes to the end as
// 901003.
const TestRound kDecathlonTotal{.eventID = 1401, .RF = QStringLiteral("####"), .event = QStringLiteral("十项全能"),
                                .roundID = 9};

// Rows without a result get a code built as status × 100000 + heat × 1000 + lane, which sorts them
// behind every placed row: NM is 4, DQ 5, DNS 7, and an empty remark 9. A DNS in heat 2, lane 3 is
// 702003. The time "00.00" counts as no result. In the first case the precise times 10.105 and
// 10.11 separate two results of 10.11.
const RankCase kRankCases[] = {
    {"precise times break the tie", {},
     {{1, 1, 4, "10.12", "10.114"}, {2, 1, 5, "10.11", "10.11"}, {3, 1, 6, "10.11", "10.105"}}, 1,
     1, ListFilter::Unfinished, true, {"3:1/1/1", "2:2/2/2", "1:3/3/3"}},
    {"a shared place, then 3", {},
     {{1, 1, 1, "10.50"}, {2, 1, 2, "10.50"}, {3, 1, 3, "10.60"}}, 1,
     1, ListFilter::Unfinished, true, {"1:1/1/1", "2:1/1/1", "3:3/3/3"}},
    {"hand times share", kHandTimed,
     {{1, 1, 1, "10.9"}, {2, 1, 2, "10.8"}, {3, 1, 3, "10.8"}}, 1,
     1, ListFilter::Unfinished, true, {"2:1/1/1", "3:1/1/1", "1:3/3/3"}},
    {"special recruits beside the others", kHandTimed,
     {{1, 1, 1, "10.0"}, {2, 1, 2, "10.5"}, {3, 1, 3, "11.0"}, {4, 1, 4, "10.2", {}, kRecruit},
      {5, 1, 5, "10.8", {}, kRecruit2}}, 1,
     1, ListFilter::Unfinished, true, {"1:1/1/1", "2:2/2/2", "3:3/3/3", "4:2/2/100002", "5:4/4/100004"}},
    {"special recruits level with each other", kHandTimed,
     {{1, 1, 1, "10.0"}, {2, 1, 2, "10.5"}, {3, 1, 3, "10.2", {}, kRecruit}, {4, 1, 4, "10.2", {}, kRecruit2},
      {5, 1, 5, "10.8", {}, kRecruit}}, 1,
     1, ListFilter::Unfinished, true, {"1:1/1/1", "2:2/2/2", "3:2/2/100002", "4:2/2/100002", "5:5/5/100005"}},
    {"special recruits ranked like the others", kHandTimed,
     {{1, 1, 1, "10.0"}, {2, 1, 2, "10.2", {}, kRecruit}, {3, 1, 3, "10.5"}}, 1,
     1, ListFilter::Unfinished, false, {"1:1/1/1", "2:2/2/2", "3:3/3/3"}},
    {"a test entrant is never placed", kHandTimed,
     {{1, 1, 1, "9.9", {}, kTester}, {2, 1, 2, "10.0"}, {3, 1, 3, "10.1"}}, 1,
     1, ListFilter::Unfinished, true, {"2:1/1/1", "3:2/2/2", "1:200003/200003/200003"}},
    {"rows without result by status, heat and lane", {},
     {{1, 1, 1, "", {}, "甲", "DNS"}, {2, 1, 2, "", {}, "甲", "NM"}, {3, 1, 3, "10.50"}, {4, 1, 4, "", {}, "甲", "DQ"},
      {5, 1, 5, "00.00"}, {6, 1, 6, "10.40"}, {7, 1, 7, "", {}, "甲", "dnf"}}, 1,
     1, ListFilter::Unfinished, true,
     {"6:1/1/1", "3:2/2/2", "2:401002/401002/401002", "4:501004/501004/501004", "1:701001/701001/701001",
      "5:901005/901005/901005", "7:901007/901007/901007"}},
    {"all heats: one heat's places, every row's overall place", kTwoHeats,
     {{1, 1, 1, "10.50"}, {2, 1, 2, "10.70"}, {6, 1, 3, "", {}, "甲", "NM"}, {3, 2, 1, "10.60"}, {4, 2, 2, "10.40"},
      {5, 2, 3, "", {}, "甲", "DNS"}}, 1,
     HeatView::AllHeats, ListFilter::Unfinished, true,
     {"4:0/1/1", "1:1/2/2", "3:0/3/3", "2:2/4/4", "6:401003/401003/401003", "5:702003/702003/702003"}},
    {"one heat of three: heat places only", kThreeHeats,
     {{1, 2, 1, "10.50"}, {2, 2, 2, "10.40"}}, 2,
     2, ListFilter::Unfinished, true, {"2:1/400000/1", "1:2/400000/2"}},
    {"one heat of three in the review list: overall places too", kThreeHeats,
     {{1, 2, 1, "10.50"}, {2, 2, 2, "10.40"}}, 2,
     2, ListFilter::Delivered, true, {"2:1/1/1", "1:2/2/2"}},
    {"no heat ranked", kTwoHeats,
     {{1, 1, 1, "10.50"}, {2, 2, 1, "10.40"}}, 0,
     HeatView::AllHeats, ListFilter::Unfinished, true, {"2:0/1/1", "1:0/2/2"}},
    {"jumps decided by the next best attempt", kLongJumpFinal,
     {{1, 1, 1, "7.35", "7.35^7.10$^^^^^"}, {2, 1, 2, "7.50"}, {3, 1, 3, "7.35", "X^7.20^7.35$^^^^^"}}, 1,
     1, ListFilter::Unfinished, true, {"2:1/1/1", "3:2/2/2", "1:3/3/3"}},
    {"combined totals, the larger first", kDecathlonTotal,
     {{1, 1, 1, "6543.00"}, {2, 1, 2, "7001.50"}, {3, 1, 3, ""}}, 1,
     1, ListFilter::Unfinished, true, {"2:1/1/1", "1:2/2/2", "3:901003/901003/901003"}},
};

// GoogleTest allows only letters, digits and underscores in these names and wants them unique, so
// the index is used; the descriptions contain spaces and commas.
INSTANTIATE_TEST_SUITE_P(Heats, RankResultsTest, testing::ValuesIn(kRankCases),
                         [](const testing::TestParamInfo<RankCase> &info) { return "case" + std::to_string(info.index); });

TEST(RankResults, ASecondRankingChangesNothingWhateverTheGridShows)
{
    // Test entrants level with each other in two heats, listed heat 2 first: their codes
    // follow heat and lane, so the heat-place order the review list shows moves nothing.
    HeatSheet sheet = testSheet(kTwoHeats,
                                {{1, 2, 1, "10.00", {}, kTester}, {2, 1, 1, "10.00", {}, kTester}, {3, 1, 2, "10.50"},
                                 {4, 2, 2, "10.50"}},
                                HeatView::AllHeats, ListFilter::Delivered);
    // The review list opens in heat-place order, the one order in which equal rows could be
    // swapped by a ranking that relied on the grid.
    EXPECT_EQ(sheet.order(), SortOrder::HeatPlace);
    RankResults(sheet, 1);
    // Two athletes are placed, so the test entrants follow as 3 and 4: heat 1 gets 200003 and heat
    // 2 gets 200004, against the order in which they were listed.
    EXPECT_EQ(sheet.row(2)->pp, 200003);
    EXPECT_EQ(sheet.row(1)->pp, 200004);
    sheet.markStored();
    RankResults(sheet, 1);
    EXPECT_TRUE(sheet.changedRows().isEmpty());
}

QList<qint64> athleteOrder(const HeatSheet &sheet)
{
    QList<qint64> out;
    for (const HeatRow &r : sheet.rows())
        out << r.athID;
    return out;
}

TEST(RestoreGridView, TheThreeOrdersOfTheGrid)
{
    HeatSheet sheet = testSheet(kTwoHeats,
                                {{1, 1, 1, "10.50"}, {2, 1, 2, "10.70"}, {6, 1, 3, "", {}, "甲", "NM"},
                                 {3, 2, 1, "10.60"}, {4, 2, 2, "10.40"}, {5, 2, 3, "", {}, "甲", "DNS"}},
                                HeatView::AllHeats);
    sheet.setOrder(SortOrder::Overall);
    // Ranks heat 1 alone, leaving heat 2 with pos 0, yet the overall order covers both: 10.40,
    // 10.50, 10.60, 10.70, then NM before DNS.
    RankResults(sheet, 1);
    EXPECT_EQ(athleteOrder(sheet), (QList<qint64>{4, 1, 3, 2, 6, 5}));

    RestoreGridView(sheet, SortOrder::HeatAndLane);
    EXPECT_EQ(sheet.order(), SortOrder::HeatAndLane);
    EXPECT_EQ(athleteOrder(sheet), (QList<qint64>{1, 2, 6, 3, 4, 5}));

    // Heat, then class, then heat place; heat 2 was not ranked, so its rows keep their order.
    RestoreGridView(sheet, SortOrder::HeatPlace);
    EXPECT_EQ(athleteOrder(sheet), (QList<qint64>{1, 2, 6, 3, 4, 5}));
    // The key is heat × 10000 plus the place, so heat 1's winner has 10001. The row without a mark
    // has 15999, behind its own heat but still ahead of heat 2. A row whose heat was not ranked
    // takes 999 for its place, giving 20999.
    EXPECT_EQ(heatPlaceOrderKey(*sheet.row(1)), 10001);
    EXPECT_EQ(heatPlaceOrderKey(*sheet.row(6)), 15999);
    EXPECT_EQ(heatPlaceOrderKey(*sheet.row(4)), 20999);

    RestoreGridView(sheet, SortOrder::Overall);
    EXPECT_EQ(athleteOrder(sheet), (QList<qint64>{4, 1, 3, 2, 6, 5}));

    // A ranking keeps the order the grid shows.
    RestoreGridView(sheet, SortOrder::HeatAndLane);
    // Ranking needs the rows sorted by performance while it works, so it has to put them back; the
    // places of heat 2 change here and the visible order does not.
    RankResults(sheet, 2);
    EXPECT_EQ(sheet.order(), SortOrder::HeatAndLane);
    EXPECT_EQ(athleteOrder(sheet), (QList<qint64>{1, 2, 6, 3, 4, 5}));
    EXPECT_EQ(sheet.row(4)->pos, 1);
    EXPECT_EQ(sheet.row(3)->pos, 2);
}

// ---- Tied places -------------------------------------------------------------------------

// A final of n rows whose results give the places listed (equal places, equal results).
HeatSheet finalWithPlaces(const QList<int> &places, const TestRound &round = {})
{
    QList<TestRow> rows;
    // Each place becomes the hundredths of a time, so place 2 runs 10.02 and equal places run
    // equal times. The ranking then works the places out again, so the list has to skip after a
    // tie, as in 1, 2, 2, 4.
    for (int i = 0; i < places.size(); ++i)
        rows << TestRow{i + 1, 1, i + 1, QStringLiteral("10.%1").arg(places[i], 2, 10, QLatin1Char('0'))};
    HeatSheet sheet = testSheet(round, rows);
    sheet.setOrder(SortOrder::Overall);
    RankResults(sheet, 1);
    return sheet;
}

TEST(CheckTies, TiesInsideThePlacesThatMatter)
{
    // Eight places matter in this final. The pair on 8 is reported because it reaches into them,
    // the pair on 9 is not. Several ties are joined in one text, separated by a semicolon and a
    // blank line.
    const struct {
        const char *what;
        QList<int> places;
        QString texts;
    } cases[] = {
        {"tie at the last scoring place", {1, 2, 3, 4, 5, 6, 7, 8, 8, 10}, "有 2 名运动员名次并列第 8 名"},
        {"tie just outside", {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}, ""},
        {"two ties", {1, 2, 2, 4, 5, 5, 7, 8, 9}, "有 2 名运动员名次并列第 2 名；\r\n\r\n有 2 名运动员名次并列第 5 名"},
        {"three at first", {1, 1, 1, 4}, "有 3 名运动员名次并列第 1 名"},
        {"no tie", {1, 2, 3}, ""},
    };
    for (const auto &c : cases) {
        const HeatSheet sheet = finalWithPlaces(c.places);
        const TieVerdict verdict = CheckTies(sheet);
        EXPECT_EQ(verdict.placesThatMatter, 8);
        EXPECT_EQ(verdict.texts, c.texts) << c.what;
        EXPECT_EQ(verdict.any(), !c.texts.isEmpty()) << c.what;
    }

    const TieVerdict atEight = CheckTies(finalWithPlaces({1, 2, 3, 4, 5, 6, 7, 8, 8, 10}));
    ASSERT_EQ(atEight.groups.size(), 1);
    EXPECT_EQ(atEight.groups[0].athIDs, (QList<qint64>{8, 9}));
    // The tie lies on the last place that matters, so it closes the block. The block holds nine
    // athletes, not eight: seven clear places and the two who share the eighth.
    EXPECT_TRUE(atEight.groups[0].closesBlock);
    EXPECT_EQ(atEight.firstTied(), 8);
    ASSERT_EQ(atEight.blocks.size(), 1);
    EXPECT_EQ(atEight.blocks[0].athIDs.size(), 9);
    EXPECT_EQ(atEight.question(), QStringLiteral("有 2 名运动员名次并列第 8 名\r\n\r\n成绩相同名次不同时，可以手动修改【名次】"
                                                 "\r\n\r\n是否手动修改【名次】？"));
}

TEST(CheckTies, TeamsAndThePlacesOfATrackRound)
{
    // A team round counts its rows as teams, which changes the wording but not the search for
    // ties.
    TestRound relay;
    relay.team = true;
    EXPECT_EQ(CheckTies(finalWithPlaces({1, 1, 3}, relay)).texts, QStringLiteral("有 2 个队名次并列第 1 名"));

    // Three heats, two from each by place and two more by performance: eight places matter.
    TestRound heats;
    heats.gN = 3;
    heats.MC = 2;
    heats.CJ = 2;
    heats.roundID = 0;
    // The number comes from the rule for going through, 3 × 2 + 2, and not from the rows present,
    // of which there are just two.
    EXPECT_EQ(CheckTies(finalWithPlaces({1, 2}, heats)).placesThatMatter, 8);
}

TEST(CheckTies, SpecialRecruitsWhoScoredAfterTheOthers)
{
    // Both recruits ran 10.05 behind one faster athlete and share place 2, the same number as the
    // pair at 10.10. The two ties must nevertheless stay separate groups.
    HeatSheet sheet = testSheet(TestRound{.CJ = 3},
                                {{1, 1, 1, "10.00"}, {2, 1, 2, "10.10"}, {3, 1, 3, "10.10"},
                                 {4, 1, 4, "10.05", {}, kRecruit}, {5, 1, 5, "10.05", {}, kRecruit2},
                                 {6, 1, 6, "10.20"}});
    sheet.setOrder(SortOrder::Overall);
    RankResults(sheet, 1);
    // Points are the place points' business; here no special recruit scored.
    EXPECT_EQ(CheckTies(sheet).texts, QStringLiteral("有 2 名运动员名次并列第 2 名"));

    // Scores are set by hand because ranking does not give points. Once the recruits have scored,
    // their tie counts too and follows the others' as its own group.
    sheet.row(4)->score = 6;
    sheet.row(5)->score = 6;
    const TieVerdict verdict = CheckTies(sheet);
    EXPECT_EQ(verdict.texts, QStringLiteral("有 2 名运动员名次并列第 2 名\r\n\r\n有 2 名运动员名次并列第 2 名"));
    ASSERT_EQ(verdict.groups.size(), 2);
    EXPECT_TRUE(verdict.groups[1].specialRecruits);
    EXPECT_EQ(verdict.groups[1].athIDs, (QList<qint64>{4, 5}));
}

TEST(CheckTies, TiesLetStandAreNotReportedUntilTheNextRanking)
{
    HeatSheet sheet = finalWithPlaces({1, 2, 2, 4});
    const TieVerdict first = CheckTies(sheet);
    ASSERT_TRUE(first.any());
    // Remembers these ties as accepted, so asking again about the same athletes on the same place
    // stays quiet.
    acknowledgeTies(sheet, first);
    EXPECT_FALSE(CheckTies(sheet).any());

    // A place typed by hand that joins the tie makes it a new one.
    sheet.row(4)->pos = sheet.row(4)->mpos = sheet.row(4)->pp = 2;
    RestoreGridView(sheet, SortOrder::Overall);
    EXPECT_EQ(CheckTies(sheet).texts, QStringLiteral("有 3 名运动员名次并列第 2 名"));

    // Ranking works from the results, so it overwrites the typed place and the tie is back to two
    // athletes. It also drops what was accepted before, which is why the same tie is reported
    // again after the last ranking.
    RankResults(sheet, 1);
    acknowledgeTies(sheet, CheckTies(sheet));
    EXPECT_FALSE(CheckTies(sheet).any());
    RankResults(sheet, 1);
    EXPECT_EQ(CheckTies(sheet).texts, QStringLiteral("有 2 名运动员名次并列第 2 名"));
}

TEST(CheckTies, TiesAreFoundWhateverOrderTheGridShows)
{
    // Lanes 1 and 3 share second place; in lane order they do not stand together.
    HeatSheet sheet = testSheet({}, {{1, 1, 1, "10.20"}, {2, 1, 2, "10.10"}, {3, 1, 3, "10.20"}, {4, 1, 4, "10.30"}});
    // The order is left at heat and lane on purpose. Comparing neighbouring rows of the grid would
    // miss this tie, as lane 2 stands between the two athletes.
    RankResults(sheet, 1);
    EXPECT_EQ(sheet.order(), SortOrder::HeatAndLane);
    const TieVerdict verdict = CheckTies(sheet);
    EXPECT_EQ(verdict.texts, QStringLiteral("有 2 名运动员名次并列第 2 名"));
    ASSERT_EQ(verdict.groups.size(), 1);
    EXPECT_EQ(verdict.groups[0].athIDs, (QList<qint64>{1, 3}));
}

} // namespace
