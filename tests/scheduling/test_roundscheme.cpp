// The round scheme proposed for an event: every way through it (round rules, the catalogue's
// round setting, heats and final, qualification and final, the scoring places), the
// combined events, and the inputs that have no defined scheme. The round rules are bands of
// the tests' own, not the master's.
#include "scheduling/roundscheme.h"

#include "support/fixturemeet.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Options as bits, so a case names them in one number.
enum SchemeOptionBits { FirstByPlace = 1, FinalOneHeat = 2, FinalTakesScorers = 4 };

RoundRuleBand band(int rdGID, int minN, int maxN, std::array<RoundLevel, RoundLevelCount> levels)
{
    return RoundRuleBand{rdGID, minN, maxN, levels};
}

// Rule 7 for heats of 8 with a gap between 32 and 40 entries; rule 8 for heats of 15 admits
// by place only; rule 9 was made for heats of 12; rule 10 starts at 5 entries; rule 11 has
// no bands.
QList<RoundRuleBand> testBands()
{
    // Rule 7's bands are not in ascending order: 17 to 32 stands before 1 to 8, so the schemes
    // expected below must come out without a sorted list.
    return {
        band(8, 1, 15, {RoundLevel{}, {}, {}, {1, 0, 0}}),
        band(8, 16, 30, {RoundLevel{2, 6, 0}, {}, {}, {1, 0, 0}}),
        band(7, 17, 32, {RoundLevel{4, 2, 2}, {}, {2, 4, 0}, {1, 0, 0}}),
        band(7, 1, 8, {RoundLevel{}, {}, {}, {1, 0, 0}}),
        band(7, 9, 16, {RoundLevel{2, 3, 2}, {}, {}, {1, 0, 0}}),
        band(7, 40, 48, {RoundLevel{6, 3, 6}, {}, {3, 2, 2}, {1, 0, 0}}),
        band(9, 1, 12, {RoundLevel{}, {}, {}, {1, 0, 0}}),
        band(9, 13, 24, {RoundLevel{2, 4, 4}, {}, {}, {1, 0, 0}}),
        band(10, 5, 8, {RoundLevel{}, {}, {}, {1, 0, 0}}),
        band(10, 9, 16, {RoundLevel{2, 3, 2}, {}, {}, {1, 0, 0}}),
    };
}

// "cancelled", or the four levels "heats,by place,by performance" joined by "|" (0 as
// nothing), then " subs " and the sub-events' heats for a combined event.
QString schemeText(const RoundScheme &s)
{
    // A cancelled event hides its levels, which keeps it apart from an event that is held but gets
    // no rounds (kNoRounds).
    if (!s.held)
        return QStringLiteral("cancelled");
    QStringList levels;
    for (const RoundLevel &l : s.levels) {
        QStringList numbers;
        // A level of {3, 0, 8} becomes "3,,8": the commas stay, so each number keeps its place.
        for (const int v : {l.heats, l.byPlace, l.byPerformance})
            numbers << (v ? QString::number(v) : QString());
        levels << numbers.join(QLatin1Char(','));
    }
    QString text = levels.join(QLatin1Char('|'));
    if (!s.subEventHeats.isEmpty()) {
        QStringList subs;
        // Unlike in the levels, a 0 is written out here, so a sub-event without heats still counts
        // in the list: "3,0".
        for (const int heats : s.subEventHeats)
            subs << QString::number(heats);
        text += QStringLiteral(" subs ") + subs.join(QLatin1Char(','));
    }
    return text;
}

constexpr const char *kNoRounds = ",,|,,|,,|,,";

// The cases fill these fields by position, so a new field belongs at the end with a default; put
// anywhere else it shifts the values of the existing rows. fdc is the group's scoring rule and
// epScore the event's own, tried first. NpG is the heat size, and rounds the catalogue's round
// setting.
struct SchemeCase {
    const char *name;
    int entries;
    const char *fdc;
    const char *TF;
    const char *rounds;
    int NpG;
    int rdGID = 0;
    int options = 0;
    const char *expected = "";
    const char *epScore = "";
    bool noCatalogue = false;
    // One heat size for each sub-event, in the order in which their heats are expected.
    QList<int> subEventNpG = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SchemeCase. The suites below pass no name generator and number their cases, so this is what puts
// the case's name into a failure message instead of raw bytes.
void PrintTo(const SchemeCase &c, std::ostream *os) { *os << c.name; }

class DefaultRoundSchemeTest : public testing::TestWithParam<SchemeCase> {};

TEST_P(DefaultRoundSchemeTest, ProposesTheScheme)
{
    const SchemeCase &c = GetParam();
    RoundSchemeInput input;
    input.entries = c.entries;
    input.rule = roundSchemeRule(QString::fromUtf8(c.epScore), QString::fromUtf8(c.fdc));
    // Without a catalogue row the optional stays empty, and the case's NpG, rdGID, rounds and TF
    // are not used at all.
    if (!c.noCatalogue)
        input.catalogue = CatalogueRounds{c.NpG, c.rdGID, QString::fromUtf8(c.rounds), QString::fromUtf8(c.TF)};
    input.bands = testBands();
    input.options = {.firstRoundByPlace = bool(c.options & FirstByPlace),
                     .finalOneHeat = bool(c.options & FinalOneHeat),
                     .finalTakesScorers = bool(c.options & FinalTakesScorers)};
    input.subEventNpG = c.subEventNpG;
    // The left side is a std::string, so the characters are compared and not the pointers.
    EXPECT_EQ(schemeText(DefaultRoundScheme(input)).toStdString(), c.expected);
}

const char *const kTrack = "径赛";
const char *const kField = "田赛";
const char *const kCombined = "全能";
const char *const kHeatsFinal = "预赛＋决赛";
const char *const kQualFinal = "及格赛＋决赛";

// Heats are the entries divided by the heat size, rounded up: 20 entries in heats of 8 give 3. The
// final's heats come from the scoring places in the same way: 12 places need 2 heats, which take 2
// × 8 = 16 from the first round, hence "3,,16|,,|,,|2,,12". FinalOneHeat lets 8 go on to one heat,
// and FinalTakesScorers lets exactly the 12 scorers go on. The last number of the final is the
// count of scoring places, not of qualifiers.
const SchemeCase kHeatsAndFinalCases[] = {
    // Eight to score, heats of 8.
    {"N1 8, 8 entries", 8, "8、0、1", kTrack, kHeatsFinal, 8, 0, 0, ",,|,,|,,|1,,8"},
    {"N1 8, 8 entries, final one heat", 8, "8、0、1", kTrack, kHeatsFinal, 8, 0, FinalOneHeat, ",,|,,|,,|1,,8"},
    {"N1 8, 8 entries, final takes scorers", 8, "8、0、1", kTrack, kHeatsFinal, 8, 0, FinalTakesScorers, ",,|,,|,,|1,,8"},
    {"N1 8, 20 entries", 20, "8、0、1", kTrack, kHeatsFinal, 8, 0, 0, "3,,8|,,|,,|1,,8"},
    {"N1 8, 20 entries, final one heat", 20, "8、0、1", kTrack, kHeatsFinal, 8, 0, FinalOneHeat, "3,,8|,,|,,|1,,8"},
    {"N1 8, 20 entries, final takes scorers", 20, "8、0、1", kTrack, kHeatsFinal, 8, 0, FinalTakesScorers, "3,,8|,,|,,|1,,8"},
    {"N1 8, 20 entries, first round by place changes nothing", 20, "8、0、1", kTrack, kHeatsFinal, 8, 0, FirstByPlace,
     "3,,8|,,|,,|1,,8"},
    // Twelve to score: the final needs two heats of 8.
    {"N1 12, 20 entries", 20, "12、0、1", kTrack, kHeatsFinal, 8, 0, 0, "3,,16|,,|,,|2,,12"},
    {"N1 12, 20 entries, final one heat", 20, "12、0、1", kTrack, kHeatsFinal, 8, 0, FinalOneHeat, "3,,8|,,|,,|1,,12"},
    {"N1 12, 20 entries, final takes scorers", 20, "12、0、1", kTrack, kHeatsFinal, 8, 0, FinalTakesScorers,
     "3,,12|,,|,,|2,,12"},
    // As many heats as the final: a final only, unless an option asks for heats.
    {"N1 12, 12 entries", 12, "12、0、1", kTrack, kHeatsFinal, 8, 0, 0, ",,|,,|,,|2,,12"},
    {"N1 12, 12 entries, final one heat", 12, "12、0、1", kTrack, kHeatsFinal, 8, 0, FinalOneHeat, "2,,8|,,|,,|1,,12"},
    {"N1 12, 12 entries, final takes scorers", 12, "12、0、1", kTrack, kHeatsFinal, 8, 0, FinalTakesScorers,
     "2,,12|,,|,,|2,,12"},
    {"no entries", 0, "8、0、0", kTrack, kHeatsFinal, 8, 0, 0, kNoRounds},
    {"a heat size below 1 counts as 100", 20, "8、0、1", kTrack, kHeatsFinal, 0, 0, 0, ",,|,,|,,|1,,8"},
};
INSTANTIATE_TEST_SUITE_P(HeatsAndFinal, DefaultRoundSchemeTest, testing::ValuesIn(kHeatsAndFinalCases));

// 20 entries in groups of 15 make 2 groups. From a qualification 12 go on for 8 scoring places,
// where heats and final with the same numbers would send on a full heat of 15. 12 entries fit into
// one group and go straight to the final.
const SchemeCase kQualificationCases[] = {
    {"field, 20 entries", 20, "8、0、1", kField, kQualFinal, 15, 0, 0, "2,,12|,,|,,|1,,8"},
    {"field, 12 entries", 12, "8、0、1", kField, kQualFinal, 15, 0, 0, ",,|,,|,,|1,,8"},
    {"field, options do not apply", 20, "8、0、1", kField, kQualFinal, 15, 0, FinalOneHeat | FirstByPlace,
     "2,,12|,,|,,|1,,8"},
};
INSTANTIATE_TEST_SUITE_P(QualificationAndFinal, DefaultRoundSchemeTest, testing::ValuesIn(kQualificationCases));

// Only "0" leaves the form of the rounds to track or field; a named form holds on either. A text
// that is not recognised, or no catalogue row, still yields the 8 scoring places in the final's
// last number but no heats, so the scheme has no rounds.
const SchemeCase kRoundsTextCases[] = {
    {"决赛: the entries' heats in the final", 20, "8、0、1", kTrack, "决赛", 8, 0, 0, ",,|,,|,,|3,,8"},
    {"-1 as 决赛", 20, "8、0、1", kField, "-1", 15, 0, 0, ",,|,,|,,|2,,8"},
    {"0 on the track: heats and final", 20, "8、0、1", kTrack, "0", 8, 0, 0, "3,,8|,,|,,|1,,8"},
    {"0 in the field: qualification and final", 20, "8、0、1", kField, "0", 15, 0, 0, "2,,12|,,|,,|1,,8"},
    {"预赛＋决赛 in the field", 20, "8、0、1", kField, kHeatsFinal, 15, 0, 0, "2,,15|,,|,,|1,,8"},
    {"及格赛＋决赛 on the track", 20, "8、0、1", kTrack, kQualFinal, 8, 0, 0, "3,,12|,,|,,|1,,8"},
    {"another text: scoring places only", 20, "8、0、1", kTrack, "分道跑（8道）", 8, 0, 0, ",,|,,|,,|,,8"},
    {"an empty text: scoring places only", 20, "8、0、1", kTrack, "", 8, 0, 0, ",,|,,|,,|,,8"},
    {"no catalogue row", 20, "8、0、1", kTrack, kHeatsFinal, 8, 0, 0, ",,|,,|,,|,,8", "", true},
};
INSTANTIATE_TEST_SUITE_P(RoundsText, DefaultRoundSchemeTest, testing::ValuesIn(kRoundsTextCases));

// Converting a band turns its places into one number by performance: {4, 2, 2} lets 4 × 2 + 2 = 10
// go on, written "4,,10". FirstByPlace keeps the band as it stands. 35 entries fall into rule 7's
// gap: the band below still sends on 10, but from 5 heats (35 in heats of 8), and converted even
// with FirstByPlace. A rule that cannot be used does not bring back the catalogue's text: track or
// field decides, so 及格赛＋决赛 gives "3,,8" here and not "3,,12".
const SchemeCase kRuleCases[] = {
    {"one race", 8, "8、0、1", kTrack, "", 8, 7, 0, ",,|,,|,,|1,,8"},
    {"band of 9..16 converted", 12, "8、0、1", kTrack, "", 8, 7, 0, "2,,8|,,|,,|1,,8"},
    {"band of 9..16 by place", 12, "8、0、1", kTrack, "", 8, 7, FirstByPlace, "2,3,2|,,|,,|1,,8"},
    {"converted band: 4 heats, 2 by place and 2", 20, "8、0、1", kTrack, "", 8, 7, 0, "4,,10|,,|2,4,|1,,8"},
    {"the same band by place", 20, "8、0、1", kTrack, "", 8, 7, FirstByPlace, "4,2,2|,,|2,4,|1,,8"},
    {"beyond the band: heats for all, converted", 35, "8、0、1", kTrack, "", 8, 7, FirstByPlace, "5,,10|,,|2,4,|1,,8"},
    {"the rule's last three digits", 20, "8、0、1", kTrack, "", 8, 1007, 0, "4,,10|,,|2,4,|1,,8"},
    {"final options leave a rule alone", 20, "8、0、1", kTrack, "", 8, 7, FinalOneHeat, "4,,10|,,|2,4,|1,,8"},
    {"a by-place-only band converted", 20, "8、0、1", kTrack, "", 15, 8, 0, "2,,12|,,|,,|1,,8"},
    {"a by-place-only band by place", 20, "8、0、1", kTrack, "", 15, 8, FirstByPlace, "2,6,|,,|,,|1,,8"},
    {"a rule for another heat size is ignored", 20, "8、0、1", kTrack, kQualFinal, 8, 9, 0, "3,,8|,,|,,|1,,8"},
    {"a rule without bands, track", 20, "8、0、1", kTrack, "决赛", 8, 11, 0, "3,,8|,,|,,|1,,8"},
    {"a rule without bands, field", 20, "8、0、1", kField, "决赛", 15, 11, 0, "2,,12|,,|,,|1,,8"},
    {"fewer entries than the rule's first band", 3, "8、0、1", kTrack, "", 8, 10, 0, kNoRounds},
};
INSTANTIATE_TEST_SUITE_P(RoundRules, DefaultRoundSchemeTest, testing::ValuesIn(kRuleCases));

// In "6、1、3、7" the numbers are 6 places, 1 taken off, at least 3 entries, and all places from 7
// entries on. So 5 entries score 5 - 1 = 4 places, 7 score all 6, and 2 cancel the event. With the
// event's own rule of 8, 2, 1 and 10, 9 entries score 9 - 2 = 7.
const SchemeCase kPlacesCases[] = {
    {"6、1、3、7 and 5 entries: places reduced", 5, "6、1、3、7", kTrack, "决赛", 8, 0, 0, ",,|,,|,,|1,,4"},
    {"6、1、0、7 and 1 entry: no places, no rounds", 1, "6、1、0、7", kTrack, "决赛", 8, 0, 0, kNoRounds},
    {"6、1、3、7 and 2 entries: cancelled", 2, "6、1、3、7", kTrack, "决赛", 8, 0, 0, "cancelled"},
    {"at the threshold all places", 7, "6、1、3、7", kTrack, "决赛", 8, 0, 0, ",,|,,|,,|1,,6"},
    {"the event's own rule", 20, "8、0、1", kTrack, kHeatsFinal, 8, 0, 0, "3,,8|,,|,,|1,,6", "6、0、1、7,5,4,3,2,1"},
    {"the event's threshold", 9, "8、0、1", kTrack, "决赛", 8, 0, 0, ",,|,,|,,|2,,7", "8、2、1、10、9,7,6,5,4,3,2,1"},
    {"a refused event rule: the group's", 20, "8、0、1", kTrack, kHeatsFinal, 8, 0, 0, "3,,8|,,|,,|1,,8", "6、0、1、7,5"},
    {"cancelled by the event's rule", 20, "8、0、1", kTrack, kHeatsFinal, 8, 0, 0, "cancelled", "6、0、21、7,5,4,3,2,1"},
};
INSTANTIATE_TEST_SUITE_P(ScoringPlaces, DefaultRoundSchemeTest, testing::ValuesIn(kPlacesCases));

// Each sub-event gets its own heats from the shared entries: 20 in heats of 8, 20 and 15 make 3, 1
// and 2. The final keeps only the scoring places, even with 决赛 in the catalogue. A sub-event's
// heat size of 0 gives 0 heats, whereas the catalogue's own size below 1 counts as 100.
const SchemeCase kCombinedCases[] = {
    {"held", 20, "8、0、1", kCombined, "决赛", 100, 0, 0, ",,|,,|,,|,,8 subs 3,1,2", "", false, {8, 20, 15}},
    {"held, places reduced", 5, "6、1、3、7", kCombined, "决赛", 100, 0, 0, ",,|,,|,,|,,4 subs 1", "", false, {8}},
    {"cancelled", 20, "8、0、21", kCombined, "决赛", 100, 0, 0, "cancelled", "", false, {8, 20}},
    {"a sub-event without a heat size", 20, "8、0、1", kCombined, "决赛", 100, 0, 0, ",,|,,|,,|,,8 subs 3,0", "", false,
     {8, 0}},
};
INSTANTIATE_TEST_SUITE_P(CombinedEvents, DefaultRoundSchemeTest, testing::ValuesIn(kCombinedCases));

TEST(RoundScheme, HasRoundsWhenALevelOrASubEventHasHeats)
{
    RoundScheme scheme{.held = true};
    scheme.levels[FinalRound].byPerformance = 8;
    EXPECT_FALSE(scheme.hasRounds()) << "scoring places alone make no round";
    scheme.subEventHeats = {0, 0};
    EXPECT_FALSE(scheme.hasRounds());
    scheme.subEventHeats = {0, 2};
    EXPECT_TRUE(scheme.hasRounds());
    // Emptied first, so that the semi-final's heats alone decide the next check.
    scheme.subEventHeats.clear();
    scheme.levels[SemiFinal].heats = 2;
    EXPECT_TRUE(scheme.hasRounds());
}

struct RuleCase {
    const char *epScore;
    const char *fdc;
    const char *expected; // "N1、N2、N3、N5"
};

TEST(RoundSchemeRule, TheEventsOwnRuleWhenItReadsElseTheGroups)
{
    // The fourth number is N1 when the rule leaves it out: "8、0、1" reads as 8、0、1、8. An event's
    // rule ends with its points, one for each scoring place, so six points fit N1 = 6 and "7,5"
    // does not. A refused rule is dropped whole and the group's is used in its place.
    const RuleCase cases[] = {
        {"", "8、0、1", "8、0、1、8"},
        {"", "8、0、1、9", "8、0、1、9"},
        {"6、0、1、7,5,4,3,2,1", "8、0、1", "6、0、1、6"},
        {"6、1、2、9、7,5,4,3,2,1", "8、0、1", "6、1、2、9"},
        // Points that do not match N1, a part that is no number, too many parts.
        {"6、0、1、7,5", "8、0、1", "8、0、1、8"},
        {"6、x、1、7,5,4,3,2,1", "8、0、1", "8、0、1、8"},
        {"6、0、1、9、9、7,5,4,3,2,1", "8、0、1", "8、0、1、8"},
        // Neither reads: no places.
        {"", "8、0", "0、0、0、0"},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(std::string(c.epScore) + " / " + c.fdc);
        EXPECT_EQ(roundSchemeRule(QString::fromUtf8(c.epScore), QString::fromUtf8(c.fdc)).fdcText().toStdString(),
                  c.expected);
    }
}

TEST(RoundRuleBands, AreReadByPositionInRuleAndBandOrder)
{
    FixtureMeet meet;
    // The values go in by column position: rule, smallest and largest number of entries, a text
    // that is not read into the band, then three numbers for each of the four levels. The rows are
    // inserted out of order, and the comparison below expects them by rule and then by smallest
    // entry count.
    meet.exec({"INSERT INTO tb_rdRF VALUES (2, 9, 16, 'note', 2, 3, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0)",
               "INSERT INTO tb_rdRF VALUES (1, 25, 32, '', 4, 3, 4, 0, 0, 0, 2, 4, 0, 1, 0, 0)",
               "INSERT INTO tb_rdRF VALUES (1, 1, 8, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0)"});
    const auto bands = loadRoundRuleBands(meet.da());
    // The next line dereferences the optional, so the test has to stop here if the read failed.
    ASSERT_TRUE(bands);
    EXPECT_EQ(*bands, (QList<RoundRuleBand>{
                          band(1, 1, 8, {RoundLevel{}, {}, {}, {1, 0, 0}}),
                          band(1, 25, 32, {RoundLevel{4, 3, 4}, {}, {2, 4, 0}, {1, 0, 0}}),
                          band(2, 9, 16, {RoundLevel{2, 3, 2}, {}, {}, {1, 0, 0}}),
                      }));
    meet.exec({"DROP TABLE tb_rdRF"});
    // A failed read gives no value, which a caller can tell from a table without bands.
    EXPECT_FALSE(loadRoundRuleBands(meet.da()));
}

} // namespace
