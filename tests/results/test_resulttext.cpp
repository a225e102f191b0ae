// The stored shapes of results: typed results under the mask, status words and place codes,
// typed places, points and winds, the certificate texts, and the readers of the details and
// heat fields the terminals write, malformed ones included.
#include "meetdb/rules/resultmask.h"
#include "results/resulttext.h"

#include <gtest/gtest.h>

namespace {

// Typed text must match its mask character for character, blanks counted. " 9.87" has five
// characters like "##.##", so its blank becomes a zero, while "9.87" has four and gives an empty
// string. All zeros also store an empty string, so the stored text alone can't tell a rejected
// entry from one left blank.
TEST(ResultText, TypedResultsKeepTheMasksShapeOrBecomeNoResult)
{
    const struct {
        const char *mask;
        const char *typed;
        const char *stored;
    } cases[] = {
        {"##.##", "12.34", "12.34"},
        {"##.##", " 9.87", "09.87"},   // a blank left in front is a zero
        {"##.##", "  .  ", ""},        // nothing typed: 00.00 is no result
        {"##.##", "00.00", ""},
        {"##.##", "9.87", ""},         // shorter than the mask
        {"##.##", "123.45", ""},       // longer than the mask
        {"##.##", "12:34", ""},        // another separator
        {"#:##.##", "1:02.35", "1:02.35"},
        {"#.##", "7.25", "7.25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(typedResult(ResultMask(QString::fromUtf8(c.mask)), QString::fromUtf8(c.typed)),
                  QString::fromUtf8(c.stored))
            << c.mask << " " << c.typed;
}

TEST(ResultText, StatusWordsGiveTheirPlaceCodesInCapitalsOnly)
{
    // The expected codes rise in the same order as the search (NM, DQ, DNF, DNS, DNC), and remarks
    // without a status word come last at 901003.
    const struct {
        const char *remark;
        int code;
    } cases[] = {
        {"DNF", 601003},
        {"dnf", 901003},            // lower case is no status word
        {"NM", 401003},
        {"DQ", 501003},
        {"DNS 迟到", 701003},
        {"DNC", 801003},
        {"DQ DNS", 501003},         // the first found in the order NM, DQ, DNF, DNS, DNC
        {"已申诉 NM", 401003},      // anywhere in the remark
        {"CL", 901003},
        {"", 901003},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StatusPos(QString::fromUtf8(c.remark), 1, 3), c.code) << c.remark;
        // This ties hasStatusWord to the codes: StatusOther has to lie above 801003 and no higher
        // than 901003, or the two functions would disagree about some remark in the table.
        EXPECT_EQ(hasStatusWord(QString::fromUtf8(c.remark)), c.code < StatusOther) << c.remark;
    }
    // With larger arguments the layout shows: 700000 for DNS, plus 12 × 1000, plus 8.
    EXPECT_EQ(StatusPos(QStringLiteral("DNS"), 12, 8), 712008);
}

TEST(ResultText, ATypedResultTakesTheStatusWordsOutOfTheRemark)
{
    EXPECT_EQ(stripStatusWords(QStringLiteral("DNS 迟到")), QStringLiteral("迟到"));
    EXPECT_EQ(stripStatusWords(QStringLiteral("DQ")), QString());
    // Both words go, not just the first found, and the spaces they leave at the ends go with them.
    EXPECT_EQ(stripStatusWords(QStringLiteral("NM 第二跳 DNF")), QStringLiteral("第二跳"));
    EXPECT_EQ(stripStatusWords(QStringLiteral("CL")), QStringLiteral("CL"));
    EXPECT_EQ(stripStatusWords(QStringLiteral("迟到 dns")), QStringLiteral("迟到 dns"));
}

TEST(ResultText, TheRemarkListFollowsTheRowsHints)
{
    // The row's own hint brings its leading "|" and is put in front of the fixed choices. In each
    // choice a tab parts the value from its label; the last has nothing before the tab, so
    // choosing it clears the remark.
    EXPECT_EQ(remarkList(QStringLiteral("|10.105\t千分之一秒成绩")),
              QStringLiteral("|10.105\t千分之一秒成绩|DQ\t 犯规|DNS\t 弃权|DNF\t 中退|DNC\t 无故弃权"
                             "|NM\t 参赛但无成绩|CL\t兼项请假|\t 清除"));
}

TEST(ResultText, PlacesPointsAndWindsAsTyped)
{
    EXPECT_EQ(typedPlace(QStringLiteral(" 3 ")), 3);
    // Blanks are dropped inside the number as well as around it, so this is place 12, not 1.
    EXPECT_EQ(typedPlace(QStringLiteral("1 2")), 12);
    EXPECT_EQ(typedPlace(QString()), 0);
    // Text that is no number gives 0, the same as an empty entry, and placeInRange refuses 0.
    EXPECT_EQ(typedPlace(QStringLiteral("第一")), 0);
    EXPECT_TRUE(placeInRange(8, 8));
    EXPECT_FALSE(placeInRange(0, 8));
    EXPECT_FALSE(placeInRange(9, 8));

    EXPECT_EQ(typedPoints(QStringLiteral("5.50")), 5.5);
    EXPECT_EQ(placePointsText(5.5, false), QStringLiteral("5.5"));
    EXPECT_EQ(placePointsText(36, false), QStringLiteral("36"));
    // Shared points can be fractions: 2/3 is rounded to two decimals, while 5.5 and 36 show no
    // trailing zeros.
    EXPECT_EQ(placePointsText(1.0 / 3.0 * 2, false), QStringLiteral("0.67"));
    EXPECT_EQ(placePointsText(0, false), QStringLiteral("0"));
    EXPECT_EQ(placePointsText(0, true), QString());

    // Winds are stored with a sign and one decimal, zero as "+0.0". A blank entry stays empty, so
    // an unmeasured wind is not turned into a calm one.
    const struct {
        const char *typed;
        const char *stored;
    } winds[] = {{"2", "+2.0"}, {"1.2", "+1.2"}, {"-0.4", "-0.4"}, {"+0.5", "+0.5"}, {"0", "+0.0"}, {"  ", ""}};
    for (const auto &w : winds)
        EXPECT_EQ(formatWind(QString::fromUtf8(w.typed)), QString::fromUtf8(w.stored)) << w.typed;
}

TEST(ResultText, ResultsWithTheirUnits)
{
    // The number of colons decides whether hours or minutes lead a track time, and the hundredths
    // follow 秒 with no unit of their own. An empty result gets no unit either.
    const struct {
        const char *result;
        RoundKind kind;
        const char *text;
    } cases[] = {
        {"1:02.35", RoundKind::Track, "1分02秒35"},
        {"1:02:03.45", RoundKind::Track, "1时02分03秒45"},
        {"12.34", RoundKind::Track, "12秒34"},
        {"7.35", RoundKind::Field, "7.35米"},
        {"6543", RoundKind::Combined, "6543分"},
        {"", RoundKind::Field, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AddResultUnit(QString::fromUtf8(c.result), c.kind), QString::fromUtf8(c.text)) << c.result;
}

TEST(ResultText, HandTimesRoundUpToTheTenthAndCarry)
{
    // Any hundredth raises the tenth, so 12.34 becomes 12.40 rather than the nearer 12.30. The
    // carry runs through the fields present: 59.91 seconds become 60.0, which turns 1:59:59 into
    // 2:00:00. The short form drops the final zero and a leading one, so 09.81 goes through 09.90
    // to "9.9".
    const struct {
        const char *result;
        const char *mask;
        bool keep;
        bool shortForm;
        const char *hand;
    } cases[] = {
        {"12.34", "##.##", false, false, "12.40"},
        {"12.30", "##.##", false, false, "12.30"},     // no hundredths: nothing to raise
        {"12.96", "##.##", false, false, "13.00"},
        {"59.95", "##.##", false, false, "60.00"},     // seconds alone do not roll over
        {"09.81", "##.##", false, true, "9.9"},
        {"1:59.95", "#:##.##", false, false, "2:00.00"},
        {"1:59.95", "#:##.##", false, true, "2:00.0"},
        {"1:59:59.91", "#:##:##.##", false, false, "2:00:00.00"},
        {"9.95", "#.##", false, false, "10.00"},       // the carry is never cut off
        {"12.34", "##.##", true, false, "12.34"},      // kept as electronic
        {"12.3", "##.#", false, false, "12.3"},        // not a mask of hundredths
        {"12", "##.##", false, false, ""},
        {"DNS", "##.##", false, false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToHandTime(QString::fromUtf8(c.result), QString::fromUtf8(c.mask), c.keep, c.shortForm),
                  QString::fromUtf8(c.hand))
            << c.result << " " << c.mask;
}

TEST(ResultText, PreciseTimesCountMissingThousandthsAsTheSlowest)
{
    // Missing decimals are filled with nines: 12.34 counts as 12349 and 12.3 as 12399, so a
    // coarser reading never beats a finer one that starts with the same digits. The decimals field
    // keeps how many were really given. Minutes are folded in, 1:02.345 being 62 × 1000 + 345, and
    // seconds of 60 or more, as in 1:75.000, are refused.
    const struct {
        const char *aff;
        bool read;
        int decimals;
        qint64 thousandths;
    } cases[] = {
        {"12.345", true, 3, 12345}, {"12.34", true, 2, 12349},   {"12.3", true, 1, 12399},
        {" 10.105 ", true, 3, 10105}, {"1:02.345", true, 3, 62345}, {"12", true, 0, 12999},
        {"12.3456", false, 0, 0},    {"1:75.000", false, 0, 0},    {"abc", false, 0, 0},
        {"", false, 0, 0},           {"１２.３４５", false, 0, 0},  {"7.20^X$^^", false, 0, 0},
    };
    for (const auto &c : cases) {
        const std::optional<PreciseTime> t = readPreciseTime(QString::fromUtf8(c.aff));
        ASSERT_EQ(t.has_value(), c.read) << c.aff;
        // Rows that expect no reading end here, since there is no value behind the optional to
        // compare.
        if (!t)
            continue;
        EXPECT_EQ(t->decimals, c.decimals) << c.aff;
        EXPECT_EQ(t->thousandths, c.thousandths) << c.aff;
    }
}

QString repeated(const QString &item, int n, QChar separator)
{
    return QStringList(n, item).join(separator);
}

TEST(ResultText, AttemptsAreReadOrMalformedAsAWhole)
{
    // "$" parts the marks from the winds and "^" parts the attempts. Empty winds keep their
    // position, so the third wind, +0.3, still belongs to the third mark, 7.35.
    const std::optional<AttemptDetail> jump =
        readAttempts(QStringLiteral("7.20^X^7.35^-^7.10^7.35$+1.2^^+0.3^^-0.5^+0.1"), FieldKind::HorizontalJump);
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->marks, QStringList({"7.20", "X", "7.35", "-", "7.10", "7.35"}));
    EXPECT_EQ(jump->winds, QStringList({"+1.2", "", "+0.3", "", "-0.5", "+0.1"}));

    // "^^^^^" says the terminal measured no wind, whatever the number of attempts.
    const std::optional<AttemptDetail> noWinds = readAttempts(QStringLiteral("7.20^X^7.35$^^^^^"), FieldKind::HorizontalJump);
    // Split like ordinary winds, the five separators would give six entries against three marks, a
    // mismatch that is otherwise refused. This text therefore has to be recognised before the
    // counts are compared.
    ASSERT_TRUE(noWinds);
    EXPECT_EQ(noWinds->marks.size(), 3);
    EXPECT_TRUE(noWinds->winds.isEmpty());

    const std::optional<AttemptDetail> throwing = readAttempts(QStringLiteral("45.20^X^46.10"), FieldKind::Throw);
    ASSERT_TRUE(throwing);
    EXPECT_EQ(throwing->marks, QStringList({"45.20", "X", "46.10"}));

    // One bad part discards the whole detail, so a caller never gets a partial list of attempts.
    // Too many attempts or an overlong mark are refused even where the separators are right, and
    // vertical jumps are refused because their marks are read by readHeightMarks.
    const struct {
        QString aff;
        FieldKind kind;
    } malformed[] = {
        {QStringLiteral("$$^"), FieldKind::HorizontalJump},
        {QStringLiteral("7.20^7.35"), FieldKind::HorizontalJump},          // no winds part
        {QStringLiteral("$7.20"), FieldKind::HorizontalJump},              // "$" first
        {QStringLiteral("7.20^7.35$+1.0"), FieldKind::HorizontalJump},      // winds of other attempts
        {repeated(QStringLiteral("7.20"), 40, QLatin1Char('^')) + QStringLiteral("$^^^^^"), FieldKind::HorizontalJump},
        {repeated(QStringLiteral("45.20"), 40, QLatin1Char('^')), FieldKind::Throw},
        {QStringLiteral("45.20^") + QString(40, QLatin1Char('9')), FieldKind::Throw},
        {QStringLiteral("7.20"), FieldKind::VerticalJump},
    };
    for (const auto &m : malformed)
        EXPECT_FALSE(readAttempts(m.aff, m.kind)) << m.aff.toStdString();
}

TEST(ResultText, HeightMarksAndHeatFields)
{
    EXPECT_EQ(readHeightMarks(QStringLiteral("张三$O^XO^XXO^XXX")), QStringList({"O", "XO", "XXO", "XXX"}));
    // The text before "$" is not returned, but it must be there: an empty one is refused, just
    // like a missing "$".
    EXPECT_FALSE(readHeightMarks(QStringLiteral("$O^XO")));
    EXPECT_FALSE(readHeightMarks(QStringLiteral("O^XO")));
    EXPECT_FALSE(readHeightMarks(QStringLiteral("h$") + repeated(QStringLiteral("O"), 61, QLatin1Char('^'))));
    EXPECT_FALSE(readHeightMarks(QStringLiteral("h$O^XXXXXXXXXO")));

    EXPECT_EQ(readWind(QStringLiteral("+1.2")), 1.2);
    EXPECT_EQ(readWind(QStringLiteral("-0.5")), -0.5);
    EXPECT_EQ(readWind(QStringLiteral("2")), 2.0);
    // An empty field gives no value rather than 0.0, so a missing wind stays distinct from a
    // measured calm.
    EXPECT_FALSE(readWind(QString()));
    EXPECT_FALSE(readWind(QStringLiteral("1.50|1.55")));
    EXPECT_FALSE(readWind(QStringLiteral("风")));

    EXPECT_EQ(readHeightPlan(QStringLiteral("1.50|1.55|1.60")), QStringList({"1.50", "1.55", "1.60"}));
    // A closing "|" adds no empty height, but a single unreadable height, as in "1.50|高", empties
    // the whole plan.
    EXPECT_EQ(readHeightPlan(QStringLiteral("1.50|1.55|")), QStringList({"1.50", "1.55"}));
    EXPECT_TRUE(readHeightPlan(QString()).isEmpty());
    EXPECT_TRUE(readHeightPlan(QStringLiteral("+1.2")).isEmpty());
    EXPECT_TRUE(readHeightPlan(QStringLiteral("1.50|高")).isEmpty());
}

} // namespace
