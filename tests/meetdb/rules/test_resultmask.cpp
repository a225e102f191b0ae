/*
 * Checks how result texts follow a mask of # places and separators. Typed input is normalised or
 * fitted to the mask, plain numbers are laid into it and read back, and two results are compared
 * in a direction that depends on the kind of event. Reshaping carries a value from one mask to
 * another and refuses when a digit other than 0 would be lost. Masks are built afresh for each
 * row, so no state passes between rows.
 */
#include "meetdb/rules/resultmask.h"

#include <gtest/gtest.h>

namespace {

// Failing cases print as readable text rather than bytes.
std::string maskCaseText(const std::optional<QString> &value)
{
    // Keeps a refusal apart from an empty result, which is a valid outcome when an empty value is
    // reshaped.
    return value ? value->toStdString() : std::string("<refused>");
}

struct MaskTextCase {
    const char *mask;
    const char *input;
    const char *expected;
};

// Blanks count by position, so a 9 in the second place of ##.## gives 09.50. A text whose digits
// are all zero or blank means no result and becomes empty, so a typed 00.00 is not kept.
TEST(ResultMask, TypedTextHasBlanksAsZerosAndABareMaskIsEmpty)
{
    const MaskTextCase cases[] = {
        {"##.##", " 9.5 ", "09.50"},     // first and last places left blank
        {"##.##", "  .  ", ""},          // nothing typed
        {"##.##", "00.00", ""},          // the mask with "#" as "0"
        {"#:##.##", " :  .  ", ""},
        {"#:##.##", "1:05.3 ", "1:05.30"},
        {"####", "  12", "0012"},
        {"##.##", "", ""},
    };
    for (const MaskTextCase &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " typed '" + c.input + "'");
        const ResultMask mask(QString::fromUtf8(c.mask));
        EXPECT_EQ(mask.normalise(QString::fromUtf8(c.input)).toStdString(), c.expected);
    }
}

// Text is aligned at the right end and the mask supplies what is missing in front, separators
// included: 9.87 in #:##.## becomes 0:09.87. Surplus on the left is cut without a refusal, so
// 123.45 in ##.## loses its 1; reshape would refuse such a loss.
TEST(ResultMask, FittingKeepsTheRightEndAndFillsFromTheMask)
{
    const MaskTextCase cases[] = {
        {"##.##", "9.87", "09.87"},
        {"#:##.##", "9.87", "0:09.87"},
        {"#:##.##", "12.34", "0:12.34"},
        {"##.##", "12.34", "12.34"},
        {"##.##", "123.45", "23.45"},
        {"####", "5", "0005"},
    };
    for (const MaskTextCase &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " fit '" + c.input + "'");
        EXPECT_EQ(ResultMask(QString::fromUtf8(c.mask)).fit(QString::fromUtf8(c.input)).toStdString(), c.expected);
    }
}

struct MaskPlainCase {
    const char *mask;
    quint64 plain;
    const char *shaped;
};

// Places fill from the right: 10534 in #:##.## puts 34 behind the point, 05 in front of it and 1
// before the colon. Places left over become 0.
TEST(ResultMask, PlainNumbersAreTheDigitsLaidIntoTheMaskFromTheRight)
{
    const MaskPlainCase cases[] = {
        {"##.##", 987, "09.87"},
        {"#:##.##", 987, "0:09.87"},
        {"#:##.##", 10534, "1:05.34"},
        {"##.##", 0, "00.00"},
        {"####", 1234, "1234"},
        // Digits the mask has no place for stay in front: a javelin table beyond 99.99 m.
        {"##.##", 10000, "100.00"},
        {"#:##:##", 1234567, "123:45:67"},
    };
    for (const MaskPlainCase &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.plain));
        const ResultMask mask(QString::fromUtf8(c.mask));
        const QString shaped = mask.fromPlainNumber(c.plain);
        EXPECT_EQ(shaped.toStdString(), c.shaped);
        // The way back needs no mask, as the digits alone make the number, and it must hold for
        // results longer than the mask too: 100.00 reads as 10000.
        EXPECT_EQ(ResultMask::plainNumber(shaped), static_cast<qint64>(c.plain));
    }
    EXPECT_EQ(ResultMask::plainNumber(QStringLiteral("abc")), 0);
    EXPECT_EQ(ResultMask::plainNumber(QString()), 0);
}

struct MaskDirectionCase {
    const char *kind;
    bool reversed;
    ResultMask::Better better;
};

// Of these kinds only 径赛 ranks the smaller value first; the flag inverts all three.
TEST(ResultMask, TheTrackRanksSmallerFirstAndReversalTurnsEveryKind)
{
    const MaskDirectionCase cases[] = {
        {"径赛", false, ResultMask::Better::Smaller},
        {"径赛", true, ResultMask::Better::Larger},
        {"田赛", false, ResultMask::Better::Larger},
        {"田赛", true, ResultMask::Better::Smaller},
        {"全能", false, ResultMask::Better::Larger},
        {"全能", true, ResultMask::Better::Smaller},
    };
    for (const MaskDirectionCase &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.reversed ? " bm 1" : " bm 0"));
        EXPECT_EQ(ResultMask::direction(QString::fromUtf8(c.kind), c.reversed), c.better);
    }
}

struct MaskCompareCase {
    const char *name;
    const char *mask;
    ResultMask::Better better;
    const char *a;
    const char *b;
    int sign; // of compare(a, b)
};

// An empty text and a bare mask both stand for no result and lose in either direction. This needs
// a rule of its own, since a value of 0 would otherwise win when smaller is better. Minutes weigh
// in through their digits: 1:05.34 is 10534 against 5999 for 0:59.99, so it ranks behind.
TEST(ResultMask, ComparisonFollowsTheDirectionAndAnEmptyResultNeverWins)
{
    using B = ResultMask::Better;
    const MaskCompareCase cases[] = {
        {"faster time first", "##.##", B::Smaller, "10.53", "10.60", -1},
        {"slower time first when reversed", "##.##", B::Larger, "10.53", "10.60", 1},
        {"longer jump first", "#.##", B::Larger, "7.20", "7.05", -1},
        {"level", "#:##.##", B::Smaller, "1:05.34", "1:05.34", 0},
        {"minutes count", "#:##.##", B::Smaller, "1:05.34", "0:59.99", 1},
        {"empty after a time", "##.##", B::Smaller, "", "99.99", 1},
        {"bare mask after a time", "##.##", B::Smaller, "00.00", "99.99", 1},
        {"empty after a distance", "##.##", B::Larger, "12.00", "00.00", -1},
        {"empty after the smallest field result", "##.##", B::Smaller, "", "00.01", 1},
        {"two empties level", "##.##", B::Larger, "", "00.00", 0},
        {"leftover digits count", "##.##", B::Larger, "100.00", "99.50", -1},
    };
    for (const MaskCompareCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int result = ResultMask(QString::fromUtf8(c.mask)).compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.better);
        // Only the sign matters, so any positive or negative result is reduced to 1 or -1 before
        // the check.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

struct MaskReshapeCase {
    const char *from;
    const char *to;
    const char *value;
    const char *expected; // nullptr: refused
};

TEST(ResultMask, ReshapingKeepsTheValueOfEveryDigit)
{
    const MaskReshapeCase cases[] = {
        {"##.##", "##:##.##", "12.34", "00:12.34"},
        {"#:##", "##:##", "1:23", "01:23"},
        {"##:##.##", "##.##", "00:12.34", "12.34"},
        {"##.##", "#:##.##", "09.87", "0:09.87"},
        {"#:##.##", "##.##", "0:09.87", "09.87"},
        {"##.##", "#:##.##", "", ""},
        // A longer fraction adds places behind the digits, not in front of them.
        {"##.#", "##.##", "12.3", "12.30"},
        {"#.##", "##.#", "9.80", "09.8"},
        {"####", "##.##", "0012", "12.00"},
        {"#:##.##", "##.###", "0:09.87", "09.870"},
        {"##.##", "##.##", "09.87", "09.87"},
        // Digits other than 0 are never dropped.
        {"#.##", "##.#", "9.87", nullptr},
        {"##:##.##", "##.##", "01:12.34", nullptr},
        {"#:##", "##.##", "1:23", nullptr},
        {"###", "##", "123", nullptr},
        // A value that is not of the old format cannot be read.
        {"##.##", "#:##.##", "12:34", nullptr},
        {"##.##", "#:##.##", "1a.34", nullptr},
    };
    for (const MaskReshapeCase &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " '" + c.value + "'");
        QString error;
        const std::optional<QString> shaped = ResultMask::reshape(ResultMask(QString::fromUtf8(c.from)),
                                                                  ResultMask(QString::fromUtf8(c.to)),
                                                                  QString::fromUtf8(c.value), &error);
        EXPECT_EQ(maskCaseText(shaped), c.expected ? c.expected : "<refused>");
        // Testing shaped as well guards the dereference below when a row that expects a value is
        // refused.
        if (c.expected && shaped) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_TRUE(shaped->isEmpty() || ResultMask(QString::fromUtf8(c.to)).fits(*shaped));
        } else if (!c.expected) {
            // A refusal has to quote the value, so the message shows which result could not be
            // carried over.
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.value))) << error.toStdString();
        }
    }
}

// Length, separators and digits must all match. A blank does not pass for a digit here, although
// normalise accepts one.
TEST(ResultMask, FitsOnlyTheExactShape)
{
    const ResultMask mask(QStringLiteral("#:##.##"));
    EXPECT_TRUE(mask.fits(QStringLiteral("1:05.34")));
    EXPECT_FALSE(mask.fits(QStringLiteral("1:05.3")));
    EXPECT_FALSE(mask.fits(QStringLiteral("1.05.34")));
    EXPECT_FALSE(mask.fits(QStringLiteral("1:0 .34")));
    EXPECT_FALSE(mask.fits(QStringLiteral("11:05.34")));
}

} // namespace
