/*
 * Checks how admission rules are read from text, written back and applied to a number of entries,
 * and how the points for places are typed, judged and defaulted. Nearly all tests walk a table of
 * cases: the texts go through one of the parsers, and the resulting rule is compared as text or
 * asked for its places. The last test covers the settings row, which puts a flag in front of the
 * same numbers. No state is shared between the tests.
 */
#include "meetdb/rules/admissionrule.h"

#include <gtest/gtest.h>

namespace {

// A rule as one readable line, for comparing and for failure messages.
std::string admissionCaseText(const std::optional<AdmissionRule> &rule)
{
    // An empty optional becomes the marker the tables list as expected, so one comparison covers
    // both refused and accepted texts.
    if (!rule)
        return "<unusable>";
    return (rule->fdcText() + QStringLiteral(" | ") + rule->pointsText()).toStdString();
}

struct GroupRuleFormCase {
    const char *fdc;
    const char *pScore;
    const char *expected; // "N1、N2、N3、N5 | points", or "<unusable>"
};

TEST(AdmissionRule, GroupRuleReadsThreeOrFourNumbersAndItsPoints)
{
    const GroupRuleFormCase cases[] = {
        {"8、1、3、9", "9、7、6、5、4、3、2、1", "8、1、3、9 | 9、7、6、5、4、3、2、1"},
        // Three numbers: N5 is N1, and the rule is written back with four.
        {"8、1、3", "9、7、6、5、4、3、2、1", "8、1、3、8 | 9、7、6、5、4、3、2、1"},
        {"0、0、0、0", "", "0、0、0、0 | "},
        {"3、0、0、4", "7.50、5、2", "3、0、0、4 | 7.5、5、2"},
        {"8、1", "9", "<unusable>"},
        {"8、1、3、9、9", "9", "<unusable>"},
        {"8、x、3、9", "9", "<unusable>"},
        {"8、-1、3、9", "9", "<unusable>"},
        {"2、0、0、3", "3、a", "<unusable>"},
    };
    for (const GroupRuleFormCase &c : cases) {
        SCOPED_TRACE(std::string(c.fdc) + " / " + c.pScore);
        // The separator 、 takes several bytes in UTF-8, so the literals are decoded before
        // parsing. The left side is a std::string, so the comparison is by content, not by
        // pointer.
        EXPECT_EQ(admissionCaseText(AdmissionRule::fromGroup(QString::fromUtf8(c.fdc), QString::fromUtf8(c.pScore))),
                  c.expected);
    }
}

struct EventRuleTextCase {
    const char *name;
    const char *text;
    const char *expected;
};

TEST(AdmissionRule, EventRuleIsUsableOnlyWithFourPartsAndExactlyN1Points)
{
    // The text is cut at 、 and its last part holds the comma-separated points. In
    // "8、1、3、9,7,6,5,4,3,2,1" the fourth part is therefore the points list and not N5, which falls
    // back to N1 = 8. The trailing 、 in "0、0、0、0、" supplies an empty fifth part: no points,
    // matching N1 = 0.
    const EventRuleTextCase cases[] = {
        {"five parts", "8、1、3、9、9,7,6,5,4,3,2,1", "8、1、3、9 | 9、7、6、5、4、3、2、1"},
        {"four parts: N5 is N1", "8、1、3、9,7,6,5,4,3,2,1", "8、1、3、8 | 9、7、6、5、4、3、2、1"},
        {"no places, no points", "0、0、0、0、", "0、0、0、0 | "},
        {"decimal points", "2、0、0、3、7.5,6", "2、0、0、3 | 7.5、6"},
        {"fewer points than places", "8、1、3、9、9,7,6", "<unusable>"},
        {"more points than places", "3、1、3、4、4,2,1,0.5", "<unusable>"},
        {"points where none are due", "0、0、0、0、5", "<unusable>"},
        {"three parts", "8、1、3", "<unusable>"},
        {"empty", "", "<unusable>"},
        {"unreadable number", "8、a、3、9、9,7,6,5,4,3,2,1", "<unusable>"},
        {"a place without points", "2、0、0、3、3,0", "<unusable>"},
        {"unreadable points", "2、0、0、3、3,x", "<unusable>"},
    };
    for (const EventRuleTextCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(admissionCaseText(AdmissionRule::fromEventText(QString::fromUtf8(c.text))), c.expected);
    }
}

struct EventRuleEqualityCase {
    const char *name;
    const char *fdc;      // the group's
    const char *pScore;   // the group's
    const char *panel;    // the rule the panel holds, as an event text
    // Empty when the event simply follows its group, otherwise the whole rule.
    const char *stored;   // what epScore gets
};

TEST(AdmissionRule, AnEventRuleEqualToItsGroupsIsStoredEmpty)
{
    // Changing a single number or point is enough to store the full text, as with N3 going from 3
    // to 4.
    const EventRuleEqualityCase cases[] = {
        {"unchanged", "8、1、3、9", "9、7、6、5、4、3、2、1", "8、1、3、9、9,7,6,5,4,3,2,1", ""},
        {"other points", "8、1、3、9", "9、7、6、5、4、3、2、1", "8、1、3、9、10,7,6,5,4,3,2,1", "8、1、3、9、10,7,6,5,4,3,2,1"},
        {"other threshold", "8、1、3、9", "9、7、6、5、4、3、2、1", "8、1、4、9、9,7,6,5,4,3,2,1", "8、1、4、9、9,7,6,5,4,3,2,1"},
        // A group text of three numbers never equals what the panel writes.
        {"three-number group", "8、1、3", "9、7、6、5、4、3、2、1", "8、1、3、8、9,7,6,5,4,3,2,1", "8、1、3、8、9,7,6,5,4,3,2,1"},
        {"no places", "0、0、0、0", "", "0、0、0、0、", ""},
    };
    for (const EventRuleEqualityCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString groupText = AdmissionRule::groupRuleText(QString::fromUtf8(c.fdc), QString::fromUtf8(c.pScore));
        const std::optional<AdmissionRule> panel = AdmissionRule::fromEventText(QString::fromUtf8(c.panel));
        // Ends the test here if the text is refused, because dereferencing an empty optional below
        // would be undefined.
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->eventTextAgainst(groupText).toStdString(), c.stored);
    }
    // The panel's rule shown from the three-number group text is the group's rule.
    const std::optional<AdmissionRule> shown = AdmissionRule::fromEventText(
        AdmissionRule::groupRuleText(QStringLiteral("8、1、3"), QStringLiteral("9、7、6、5、4、3、2、1")));
    EXPECT_EQ(admissionCaseText(shown), "8、1、3、8 | 9、7、6、5、4、3、2、1");
}

struct AdmissionPlacesCase {
    const char *fdc;
    int entries;
    Admission expected;
};

TEST(AdmissionRule, FewEntriesReduceThePlacesOrCancelTheEvent)
{
    // With N1 = 8, N2 = 1, N3 = 3, N5 = 9: 9 entries reach N5 and give all 8 places, 8 entries
    // give 8 - 1 = 7, 3 entries still give 2, and 2 entries are below N3 and cancel the event.
    // With N3 = 0 even no entries do not cancel, and the places stop at 0 instead of going
    // negative.
    const AdmissionPlacesCase cases[] = {
        {"8、1、3、9", 9, {false, 8}},
        {"8、1、3、9", 30, {false, 8}},
        {"8、1、3、9", 8, {false, 7}},
        {"8、1、3、9", 5, {false, 4}},
        {"8、1、3、9", 3, {false, 2}},
        {"8、1、3、9", 2, {true, 0}},
        {"8、1、3、9", 0, {true, 0}},
        {"8、1、0、9", 1, {false, 0}},
        {"8、1、0、9", 0, {false, 0}},
        {"8、2、0、12", 11, {false, 8}}, // entries less N2, at most N1
        {"6、1、2", 5, {false, 4}},      // three numbers: the reduction starts below N1
        {"6、1、2", 6, {false, 6}},
        {"0、0、0、0", 10, {false, 0}},
    };
    for (const AdmissionPlacesCase &c : cases) {
        SCOPED_TRACE(std::string(c.fdc) + " with " + std::to_string(c.entries) + " entries");
        // No points are passed although N1 may be 8: unlike the event text, the group form does
        // not require one point value per place.
        const std::optional<AdmissionRule> rule = AdmissionRule::fromGroup(QString::fromUtf8(c.fdc), QString());
        ASSERT_TRUE(rule);
        const Admission admission = rule->places(c.entries);
        EXPECT_EQ(admission.cancelled, c.expected.cancelled);
        EXPECT_EQ(admission.places, c.expected.places);
    }
}

TEST(AdmissionRule, DefaultPointsGiveTheWinnerOneExtra)
{
    // The winner gets N1 + 1 and the others count down from N1 - 1 to 1, so N1 itself is skipped:
    // for 8 places 9, then 7 to 1 would be one short, hence the listed 9、8 down to 2、1 must be
    // read from the table.
    const std::pair<int, const char *> cases[] = {
        {8, "9、7、6、5、4、3、2、1"}, {10, "11、9、8、7、6、5、4、3、2、1"}, {1, "2"}, {2, "3、1"}, {0, ""}};
    for (const auto &[n1, expected] : cases) {
        SCOPED_TRACE(n1);
        // Serves only to join the points through pointsText; its other fields play no part.
        AdmissionRule rule;
        rule.points = AdmissionRule::defaultPoints(n1);
        EXPECT_EQ(rule.pointsText().toStdString(), expected);
    }
}

TEST(AdmissionRule, TypedPointsAreKeptInTheirShortestForm)
{
    // Text is parsed to a number and printed again, which drops trailing zeros and adds a missing
    // leading one. "1000" has to stay in plain digits, without an exponent.
    const std::pair<const char *, const char *> cases[] = {
        {"6.50", "6.5"}, {"07", "7"}, {"7.", "7"}, {"0.25", "0.25"}, {"12", "12"}, {"1000", "1000"}, {".5", "0.5"},
        {"abc", "<none>"}, {"", "<none>"}, {"1.2.3", "<none>"}};
    for (const auto &[typed, expected] : cases) {
        SCOPED_TRACE(typed);
        const std::optional<double> value = AdmissionRule::readPoints(QString::fromUtf8(typed));
        EXPECT_EQ(value ? AdmissionRule::shortestForm(*value).toStdString() : std::string("<none>"), expected);
    }
}

struct PointsVerdictCase {
    const char *name;
    QList<double> points;
    // Counted from 1; the value is judged as a replacement for the points at this place.
    int place;
    double value;
    PointsVerdict expected;
};

TEST(AdmissionRule, PlacePointsAreNeverZeroAndNeverRise)
{
    // Only the neighbours matter: at place 2 of 9, 7, 6 the value 5.5 is refused for being under
    // 6, while equal neighbours are accepted. The first place has no upper bound and the last only
    // has to stay above zero. Floats near 7.1 lie about 0.0000005 apart, so 7.1000001 rounds to
    // the same one.
    const PointsVerdictCase cases[] = {
        {"zero", {9, 7, 6}, 2, 0, PointsVerdict::Zero},
        {"above the place before", {7, 6}, 2, 8, PointsVerdict::AbovePrevious},
        {"below the place after", {9, 7, 6}, 2, 5.5, PointsVerdict::BelowNext},
        {"equal to both neighbours", {7, 7, 7}, 2, 7, PointsVerdict::Ok},
        {"first place may rise", {9, 7}, 1, 12, PointsVerdict::Ok},
        {"last place may fall", {9, 7}, 2, 0.5, PointsVerdict::Ok},
        // Single precision: a typed value that differs only beyond it counts as equal.
        {"single precision", {7.1, 6}, 2, 7.1000001, PointsVerdict::Ok},
    };
    for (const PointsVerdictCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AdmissionRule::judgePoints(c.points, c.place, c.value), c.expected);
    }
    // The default wording and the Regulations wording of this message differ in one character, so
    // both are pinned.
    EXPECT_EQ(AdmissionRule::pointsVerdictText(PointsVerdict::Zero), QStringLiteral("名次记分不为0！"));
    EXPECT_EQ(AdmissionRule::pointsVerdictText(PointsVerdict::Zero, PointsWording::Regulations),
              QStringLiteral("名次计分不为0！"));
    EXPECT_EQ(AdmissionRule::pointsVerdictText(PointsVerdict::AbovePrevious, PointsWording::Regulations),
              QStringLiteral("该名次得分应不高于前一名次得分！"));
    EXPECT_TRUE(AdmissionRule::pointsVerdictText(PointsVerdict::Ok).isEmpty());
}

struct MeetRuleRowCase {
    const char *name;
    const char *vval;
    const char *expectedName;  // written back; "<unusable>" when not read
    const char *expectedValue;
    bool allGroups;
};

TEST(MeetRule, TheSettingsRowCarriesTheFlagTheNumbersAndThePoints)
{
    // The first number is the flag, 1 for all groups, and the rest is read like a group's rule.
    // "1、8、1" is refused because only two numbers remain after the flag.
    const MeetRuleRowCase cases[] = {
        {"1、8、1、3、9", "9、7、6、5、4、3、2、1", "1、8、1、3、9", "9、7、6、5、4、3、2、1", true},
        {"0、6、1、3、7", "7、5、4、3、2、1", "0、6、1、3、7", "7、5、4、3、2、1", false},
        // Without N5 it is N1.
        {"0、8、1、3", "9、7、6、5、4、3、2、1", "0、8、1、3、8", "9、7、6、5、4、3、2、1", false},
        {"1、0、0、0、0", "", "1、0、0、0、0", "", true},
        {"1、8、1", "9", "<unusable>", "", false},
        {"1、8、1、3、9", "9、x", "<unusable>", "", false},
    };
    for (const MeetRuleRowCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<MeetRule> row = MeetRule::fromRow(QString::fromUtf8(c.name), QString::fromUtf8(c.vval));
        // Wrapped in std::string because comparing two char pointers would compare addresses.
        if (std::string(c.expectedName) == "<unusable>") {
            EXPECT_FALSE(row);
            continue;
        }
        ASSERT_TRUE(row);
        EXPECT_EQ(row->allGroups, c.allGroups);
        EXPECT_EQ(row->rowName().toStdString(), c.expectedName);
        EXPECT_EQ(row->rowValue().toStdString(), c.expectedValue);
    }
    // Dropping the leading flag leaves the form that fromGroup reads.
    EXPECT_EQ(MeetRule::groupFdcOf(QStringLiteral("1、8、1、3、9")), QStringLiteral("8、1、3、9"));
}

} // namespace
