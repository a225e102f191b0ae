// Ranking keys per kind of event: their texts, the hint items, the results corrected to the
// best attempt or brought to the mask, and which of two rows ranks first.
#include "heatrows.h"
#include "results/rankkey.h"

#include <gtest/gtest.h>

namespace {

const TestRound kSprint{};
// The shorter mask leaves room for tenths only, so two rows with the hand time 10.8 get equal keys
// and share their place.
const TestRound kHandSprint{.RF = QStringLiteral("##.#")};
const TestRound kLongJump{.eventID = 1150, .RF = QStringLiteral("#.##"), .event = QStringLiteral("跳远")};
const TestRound kShotPut{.eventID = 1160, .RF = QStringLiteral("##.##"), .event = QStringLiteral("铅球")};
const TestRound kHighJump{.eventID = 1152, .RF = QStringLiteral("#.##"), .event = QStringLiteral("跳高")};
const TestRound kDecathlon{.eventID = 1401, .RF = QStringLiteral("####"), .event = QStringLiteral("十项全能"),
                           .roundID = 9};
// Bars of the vertical jumps, matched by position to the attempts in Aff. Every case gets them,
// the sprints and throws too, whose expected keys show no trace of them.
const QString kHeights = QStringLiteral("1.70|1.75|1.80|1.85");

struct KeyCase {
    const char *what;
    const TestRound *round;
    QString result;
    QString Aff;
    QString key;
    // The result used for ranking can differ from both the typed result and the key's text: "9.87"
    // is ranked as "09.87", and "DNS" keeps its text as key while nothing is ranked.
    QString ranked;                          // the result ranked ("" none)
    // nullopt means the result was left as typed, not that it ranks: "00.00" and an empty result
    // have no correction and no ranked result either.
    std::optional<CorrectionKind> correction;
    QString hints;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.what;
}

class RankKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(RankKeyTest, KeyResultAndHints)
{
    const KeyCase &c = GetParam();
    const RankKeyOutcome out = MakeRankKey(c.result, c.Aff, testRoundSettings(*c.round), kHeights);
    EXPECT_EQ(out.key.text, c.key);
    EXPECT_EQ(out.result, c.ranked);
    EXPECT_EQ(out.correction, c.correction);
    EXPECT_EQ(out.hints, c.hints);
    // isEmpty() asks whether the key ranks, not whether its text is blank. For "DNS" the text is
    // still "DNS", yet the key must count as empty because no result was ranked.
    EXPECT_EQ(out.key.isEmpty(), c.ranked.isEmpty());
}

QString fortyAttempts()
{
    // Forty attempts of 7.90, all better than the typed 7.20, followed by a winds part. The table
    // expects the key "7.20" with no correction and no hints, so a detail of this length must not
    // influence the result.
    return QStringList(40, QStringLiteral("7.90")).join(QLatin1Char('^')) + QStringLiteral("$^^^^^");
}

// A sprint key appends the precise time filled with nines to thousandths: 10.11 becomes 10.119 and
// 12.3 becomes 12.399. A distance key lists the valid attempts from best to worst, repeats
// included, so two jumps of 7.35 give "7.35|7.35|7.20|7.10". For the high jump O^XO^XXO^XXX with
// 1.80 cleared, two failures at that bar give 9 - 2 = 7 and three up to it give 99 - 3 = 96, hence
// "1.80|7|96". A larger part then ranks better, as with the height itself.
const KeyCase kKeyCases[] = {
    {"precise thousandths", &kSprint, "10.11", "10.105", "10.11,10.105", "10.11", std::nullopt,
     "|10.105\t千分之一秒成绩"},
    {"precise hundredths", &kSprint, "10.11", "10.11", "10.11,10.119", "10.11", std::nullopt, ""},
    {"precise thousandths of the next", &kSprint, "10.12", "10.114", "10.12,10.114", "10.12", std::nullopt,
     "|10.114\t千分之一秒成绩"},
    {"precise tenths", &kSprint, "12.35", "12.3", "12.35,12.399", "12.35", std::nullopt, ""},
    {"no precise time", &kSprint, "10.11", "", "10.11", "10.11", std::nullopt, ""},
    {"a precise time that is no time", &kSprint, "10.11", "10.1x5", "10.11", "10.11", std::nullopt, ""},
    {"no marks", &kSprint, "00.00", "", "00.00", "", std::nullopt, ""},
    {"empty", &kSprint, "", "10.105", "", "", std::nullopt, ""},
    {"lost its leading zero", &kSprint, "9.87", "", "09.87", "09.87", CorrectionKind::Fitted, ""},
    {"minutes under seconds", &kSprint, "1:02.35", "", "1:02.35", "", CorrectionKind::Unreadable, ""},
    {"a word", &kSprint, "DNS", "", "DNS", "", CorrectionKind::Unreadable, ""},
    {"longer than the mask", &kSprint, "123.45", "", "123.45", "", CorrectionKind::Unreadable, ""},
    {"best attempt", &kLongJump, "7.20", "7.20^X^7.35^-^7.10^7.35$^^^^^", "7.35|7.35|7.20|7.10", "7.35",
     CorrectionKind::BestAttempt, "|R2:7.35\t第2好成绩|R3:7.20\t第3好成绩|R4:7.10\t第4好成绩"},
    {"result already the best", &kLongJump, "7.35", "7.20^X^7.35$+1.0^^+0.2", "7.35|7.20", "7.35", std::nullopt,
     "|R2:7.20\t第2好成绩"},
    {"all attempts fouls", &kLongJump, "7.20", "X^-^X$^^^^^", "7.20", "7.20", std::nullopt, ""},
    {"a detail without winds part", &kLongJump, "7.20", "7.20^7.90", "7.20", "7.20", std::nullopt, ""},
    {"malformed $$^", &kLongJump, "7.20", "$$^", "7.20", "7.20", std::nullopt, ""},
    {"forty attempts", &kLongJump, "7.20", fortyAttempts(), "7.20", "7.20", std::nullopt, ""},
    {"throw", &kShotPut, "45.20", "45.20^X^46.10", "46.10|45.20", "46.10", CorrectionKind::BestAttempt,
     "|R2:45.20\t第2好成绩"},
    {"throw malformed $$^", &kShotPut, "45.20", "$$^", "45.20", "45.20", std::nullopt, ""},
    {"high jump", &kHighJump, "1.80", "张三$O^XO^XXO^XXX", "1.80|7|96", "1.80", std::nullopt,
     "|RX:2 TX:3\tRX-确定成绩失败次数\r\nTX-总失败次数"},
    {"high jump digit zero", &kHighJump, "1.75", "h$0^X0", "1.75|8|98", "1.75", std::nullopt,
     "|RX:1 TX:1\tRX-确定成绩失败次数\r\nTX-总失败次数"},
    {"high jump no clearance", &kHighJump, "1.80", "h$XXX", "1.80", "1.80", std::nullopt, ""},
    {"combined total", &kDecathlon, "6543.50", "", "06543.50", "6543.50", std::nullopt, ""},
    {"combined total none", &kDecathlon, "0.00", "", "0.00", "", std::nullopt, ""},
    {"combined total beyond any table", &kDecathlon, "99999999999999999999", "", "99999999999999999999", "",
     CorrectionKind::Unreadable, ""},
};

// Test names may hold only letters, digits and underscores, so the texts in what cannot serve as
// names. The index is used instead, and PrintTo puts the readable text into a failure message.
INSTANTIATE_TEST_SUITE_P(Kinds, RankKeyTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase> &info) { return "case" + std::to_string(info.index); });

TEST(RankKey, AVerticalJumpNeedsTheHeatsPlan)
{
    const RoundSettings round = testRoundSettings(kHighJump);
    // Without bars the attempts cannot be matched to the cleared height, so the key is the height
    // alone, with no failure counts behind it.
    EXPECT_EQ(MakeRankKey(QStringLiteral("1.80"), QStringLiteral("h$O^XO^XXO"), round, QString()).key.text,
              QStringLiteral("1.80"));
    // A fourth argument that holds something other than a list of bars, here "+1.2", must give the
    // same plain key as an empty one.
    EXPECT_EQ(MakeRankKey(QStringLiteral("1.80"), QStringLiteral("h$O^XO^XXO"), round, QStringLiteral("+1.2")).key.text,
              QStringLiteral("1.80"));
}

// Two rows of one round: a ranks before b (-1), shares b's place (0) or ranks after it (1).
struct OrderCase {
    const char *what;
    const TestRound *round;
    QString resultA, affA, resultB, affB;
    int order;
};

void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.what;
}

class RankOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(RankOrderTest, WhichRanksFirst)
{
    const OrderCase &c = GetParam();
    const RoundSettings round = testRoundSettings(*c.round);
    // Both keys are made with the same round and the same bars. Their parts are comparable only
    // under that condition, since mask and kind of event decide how a key is built.
    const RankKey a = MakeRankKey(c.resultA, c.affA, round, kHeights).key;
    const RankKey b = MakeRankKey(c.resultB, c.affB, round, kHeights).key;
    EXPECT_EQ(compareRankKeys(a, b), c.order) << a.text.toStdString() << " / " << b.text.toStdString();
    // Swapping the rows must turn the sign round, and a shared place must stay 0. A sort by this
    // comparison relies on it.
    EXPECT_EQ(compareRankKeys(b, a), -c.order);
}

// Failures after the cleared bar stay out of the count: at 1.75, XO^O^XXX has one failure and
// XXO^O^- has two, so the first leads although it failed three times at 1.80. In "all equal" both
// rows have no failure at 1.80 and one before it, so names and later attempts must not separate
// them.
const OrderCase kOrderCases[] = {
    {"thousandths decide", &kSprint, "10.11", "10.105", "10.11", "10.11", -1},
    {"a result decides before a precise time", &kSprint, "10.11", "10.119", "10.12", "10.100", -1},
    {"a tenth is not thousandths", &kSprint, "12.35", "12.345", "12.35", "12.3", -1},
    // A missing reading ranks as the slowest thousandth, after any reading of its hundredths.
    {"no precise time counts as the slowest", &kSprint, "10.11", "10.105", "10.11", "", -1},
    {"a reading of 12.911 before 12.91 without one", &kSprint, "12.91", "12.911", "12.91", "", -1},
    {"hundredths only and none share", &kSprint, "10.11", "10.11", "10.11", "", 0},
    {"hand times share", &kHandSprint, "10.8", "", "10.8", "", 0},
    {"next best attempt", &kLongJump, "7.35", "7.35^7.20$^^^^^", "7.35", "7.35^7.10$^^^^^", -1},
    {"a further valid attempt", &kLongJump, "7.35", "7.35^7.00$^^^^^", "7.35", "7.35^X$^^^^^", -1},
    {"the same attempts", &kLongJump, "7.35", "X^7.35^7.20$^^^^^", "7.35", "7.20^7.35^X$^^^^^", 0},
    {"larger throw", &kShotPut, "46.10", "", "45.20", "", -1},
    {"fewer failures at the height", &kHighJump, "1.80", "h$O^O^O", "1.80", "h$O^O^XO", -1},
    {"fewer failures up to the height", &kHighJump, "1.80", "h$O^XO^O", "1.80", "h$XO^XO^O", -1},
    {"failures after the last clearance never count", &kHighJump, "1.75", "h$XO^O^XXX", "1.75", "h$XXO^O^-", -1},
    {"all equal", &kHighJump, "1.80", "a$O^XO^O^XXX", "1.80", "b$XO^O^O^X", 0},
    {"higher bar first", &kHighJump, "1.85", "h$XXO^XXO^XXO^XXO", "1.80", "h$O^O^O", -1},
    {"larger total", &kDecathlon, "7001.50", "", "6543.00", "", -1},
};

INSTANTIATE_TEST_SUITE_P(Pairs, RankOrderTest, testing::ValuesIn(kOrderCases),
                         [](const testing::TestParamInfo<OrderCase> &info) { return "case" + std::to_string(info.index); });

TEST(RankKey, TheLargerResultWinsUnlessTheEventIsReversed)
{
    TestRound reversed = kSprint;
    // With BM "1" the same sprint ranks the larger number first, so 10.12 comes before 10.11. The
    // change is made on a copy, because kSprint is shared by the tables above.
    reversed.BM = QStringLiteral("1");
    const RoundSettings round = testRoundSettings(reversed);
    EXPECT_LT(compareRankKeys(MakeRankKey(QStringLiteral("10.12"), {}, round, {}).key,
                              MakeRankKey(QStringLiteral("10.11"), {}, round, {}).key),
              0);
}

} // namespace
