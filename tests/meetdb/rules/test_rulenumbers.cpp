/*
 * Exercises the linked numbers of an admission rule and its list of points. A rule is loaded as it
 * stands, without any link running; a later set clamps the number to its range, moves the numbers
 * that depend on it and, for N1, rebuilds the points. The ranges of N2 and N3 are wide after a
 * load and narrow once N1 or N2 changes. The order of calls therefore matters, between load and
 * set and among the sets themselves.
 */
#include "meetdb/rules/rulenumbers.h"

#include <gtest/gtest.h>

namespace {

struct RuleNumberStep {
    RuleNumber number;
    int value;
};

struct RuleLinkCase {
    const char *name;
    N2Overflow overflow;
    const char *fdc;           // the group's rule loaded first, with default points
    QList<RuleNumberStep> steps;
    const char *expectedFdc;
    const char *expectedPoints;
};

std::string ruleNumbersText(const RuleNumbers &numbers)
{
    return (numbers.rule().fdcText() + QStringLiteral(" | ") + numbers.rule().pointsText()).toStdString();
}

RuleNumbers loadedRuleNumbers(N2Overflow overflow, const char *fdc)
{
    std::optional<AdmissionRule> rule = AdmissionRule::fromGroup(QString::fromUtf8(fdc), QString());
    // This is EXPECT because a failing ASSERT returns without a value, which a function with a
    // result cannot do; value_or then lets the test go on with a default rule.
    EXPECT_TRUE(rule) << fdc;
    if (rule)
        rule->points = AdmissionRule::defaultPoints(rule->n1);
    RuleNumbers numbers(overflow);
    numbers.load(rule.value_or(AdmissionRule{}));
    return numbers;
}

// N1 drives the rest: N5 becomes N1 + 1, the points start at N1 + 1 and go on from N1 - 1 down to
// 1, and N3 is capped at twice N1. Lowering N1 from 8 to 5 thus turns an N3 of 12 into 10 and
// gives the points 6、4、3、2、1.
TEST(RuleNumbers, ChangingOneNumberMovesTheLinkedOnes)
{
    using N = RuleNumber;
    const RuleLinkCase cases[] = {
        {"N1 8 to 10: N5 11, default points, N2 and N3 kept", N2Overflow::ToOne, "8、1、3、9", {{N::N1, 10}},
         "10、1、3、11", "11、9、8、7、6、5、4、3、2、1"},
        {"N1 to 0: no points", N2Overflow::ToOne, "8、1、3、9", {{N::N1, 0}}, "0、0、0、1", ""},
        {"N2 3: N3 4", N2Overflow::ToOne, "8、1、3、9", {{N::N2, 3}}, "8、3、4、9", "9、7、6、5、4、3、2、1"},
        {"N2 above a lower N1 becomes 1, and N3 stays", N2Overflow::ToOne, "8、5、6、9", {{N::N1, 4}},
         "4、1、6、5", "5、3、2、1"},
        {"in an event's panel it becomes N1", N2Overflow::ToN1, "8、5、6、9", {{N::N1, 4}}, "4、4、6、5",
         "5、3、2、1"},
        // Only a reduction that reaches the cancellation threshold moves it.
        {"N2 up and down again leaves N3", N2Overflow::ToOne, "8、1、3、9", {{N::N2, 2}, {N::N2, 1}}, "8、1、3、9",
         "9、7、6、5、4、3、2、1"},
        {"N2 onto N3 raises it", N2Overflow::ToOne, "8、1、5、9", {{N::N2, 5}, {N::N2, 2}}, "8、2、6、9",
         "9、7、6、5、4、3、2、1"},
        {"N3 above twice a lower N1 is lowered", N2Overflow::ToOne, "8、1、12、9", {{N::N1, 5}}, "5、1、10、6",
         "6、4、3、2、1"},
        {"N3 and N5 move nothing else", N2Overflow::ToOne, "8、1、3、9", {{N::N3, 7}, {N::N5, 20}}, "8、1、7、20",
         "9、7、6、5、4、3、2、1"},
        // Before N1 changes, N2 and N3 range over 0..999 as the pane opened.
        {"N2 above N1 before N1 changes", N2Overflow::ToOne, "8、1、3、9", {{N::N2, 20}}, "8、20、21、9",
         "9、7、6、5、4、3、2、1"},
        {"N3 never below N2", N2Overflow::ToOne, "8、1、3、9", {{N::N2, 4}, {N::N3, 2}}, "8、4、4、9",
         "9、7、6、5、4、3、2、1"},
        // A three-number rule shows N5 = N1; its first change writes four numbers.
        {"three-number rule", N2Overflow::ToOne, "8、1、3", {{N::N3, 5}}, "8、1、5、8", "9、7、6、5、4、3、2、1"},
    };
    for (const RuleLinkCase &c : cases) {
        SCOPED_TRACE(c.name);
        RuleNumbers numbers = loadedRuleNumbers(c.overflow, c.fdc);
        // The steps act on one object, so a later one sees what an earlier one moved: N2 set to 5
        // lifts N3 from 5 to 6, and N2 set back to 2 leaves it at 6.
        for (const RuleNumberStep &step : c.steps)
            numbers.set(step.number, step.value);
        EXPECT_EQ(ruleNumbersText(numbers), std::string(c.expectedFdc) + " | " + c.expectedPoints);
    }
}

TEST(RuleNumbers, RangesFollowN1AndN2AndStartAfreshForEveryRuleShown)
{
    using N = RuleNumber;
    RuleNumbers numbers = loadedRuleNumbers(N2Overflow::ToOne, "8、1、3、9");
    EXPECT_EQ(numbers.range(N::N1), (SpinRange{0, 200}));
    EXPECT_EQ(numbers.range(N::N5), (SpinRange{0, 999}));
    EXPECT_EQ(numbers.range(N::N2), (SpinRange{0, 999}));
    EXPECT_EQ(numbers.range(N::N3), (SpinRange{0, 999}));

    numbers.set(N::N1, 10);
    EXPECT_EQ(numbers.range(N::N2), (SpinRange{0, 10}));
    EXPECT_EQ(numbers.range(N::N3), (SpinRange{0, 20}));

    numbers.set(N::N2, 3);
    EXPECT_EQ(numbers.range(N::N3), (SpinRange{3, 20}));
    // The lower bound of N3 is N2 itself, yet N3 moves to N2 + 1 here because N2 has reached its
    // old value of 3.
    EXPECT_EQ(numbers.value(N::N3), 4);

    // Another group's rule is not bounded by this one's N1.
    numbers.load(*AdmissionRule::fromGroup(QStringLiteral("16、2、3、17"), QString()));
    EXPECT_EQ(numbers.range(N::N2), (SpinRange{0, 999}));
    EXPECT_EQ(numbers.range(N::N3), (SpinRange{0, 999}));
    EXPECT_EQ(numbers.value(N::N2), 2);

    // A number set beyond its range stops at the range's end.
    numbers.set(N::N1, 300);
    // N5 has to be set after N1, since setting N1 replaces it with N1 + 1, here 201.
    numbers.set(N::N5, 1500);
    EXPECT_EQ(numbers.rule().fdcText(), QStringLiteral("200、2、3、999"));
    EXPECT_EQ(numbers.rule().points.size(), 200);
}

TEST(RuleNumbers, LoadingRunsNoRuleAndAnUnchangedNumberAsksForNoStore)
{
    RuleNumbers numbers(N2Overflow::ToN1);
    // A stored rule whose numbers break the links is shown as it is.
    AdmissionRule stored = *AdmissionRule::fromGroup(QStringLiteral("4、6、1、2"), QStringLiteral("5、3、2、1"));
    numbers.load(stored);
    EXPECT_EQ(numbers.rule(), stored);
    // Setting N1 to the value it already has returns false and repairs nothing, although N2 at 6
    // exceeds N1 at 4.
    EXPECT_FALSE(numbers.set(RuleNumber::N1, 4));
    EXPECT_EQ(numbers.rule(), stored);
    EXPECT_TRUE(numbers.set(RuleNumber::N5, 3));
}

TEST(RuleNumbers, RefusedPointsLeaveTheListAsItWas)
{
    RuleNumbers numbers = loadedRuleNumbers(N2Overflow::ToOne, "3、0、0、4");
    ASSERT_EQ(numbers.rule().pointsText().toStdString(), "4、2、1");
    // Positions count from 1, so 2 is the middle value, with 4 before it and 1 behind it. Zero has
    // its own verdict, which takes precedence although 0 also lies below the next value.
    EXPECT_EQ(numbers.setPoints(2, 0), PointsVerdict::Zero);
    EXPECT_EQ(numbers.setPoints(2, 5), PointsVerdict::AbovePrevious);
    EXPECT_EQ(numbers.setPoints(2, 0.5), PointsVerdict::BelowNext);
    EXPECT_EQ(numbers.rule().pointsText().toStdString(), "4、2、1");
    EXPECT_EQ(numbers.setPoints(2, 3.5), PointsVerdict::Ok);
    EXPECT_EQ(numbers.rule().pointsText().toStdString(), "4、3.5、1");
}

} // namespace
