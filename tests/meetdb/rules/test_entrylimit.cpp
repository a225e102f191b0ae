/*
 * Follows entry limits from the text typed in a cell to the text stored and the numbers read back.
 * Typed limits are judged or normalised, the three cells of a mixed event are joined into one
 * comma-separated text, and that text is checked for its shape and read as optional numbers. The
 * tests share only the caption, so their order does not matter, and a trace names the table row
 * that fails.
 */
#include "meetdb/rules/entrylimit.h"

#include "core/msgbox.h"

#include <gtest/gtest.h>

namespace {

// The expected messages spell this caption out again after 团体项目：, so a change here needs the same
// change in those literals.
const QString kLimitCaption = QStringLiteral("男子 4×100米");

struct TeamLimitCase {
    const char *typed;
    // What the cell held before the edit; input that normalises to it, as 03-4 does to 3-4, counts
    // as Unchanged.
    const char *old;
    TeamLimitVerdict::Kind kind;
    const char *text;   // the cell's text
    const char *title;  // of the box, "" for none
    long style;
};

// A missing half reads as 0 and leading zeros go: 3 becomes 3-0 and is refused for its members, -3
// becomes 0-3 and is refused for its teams. When both halves are 0 or absent nothing is refused;
// the cell turns empty and the kind is OneTeam.
TEST(EntryLimit, TeamLimitsNeedTeamsAndMembersOrNothing)
{
    using K = TeamLimitVerdict;
    const TeamLimitCase cases[] = {
        {"2-0", "", K::NoMembers, "2-0", "限报队员数不对！", MsgCritical},
        {"3", "", K::NoMembers, "3-0", "限报队员数不对！", MsgCritical},
        {"0-3", "", K::NoTeams, "0-3", "限报队数不对！", MsgCritical},
        {"-3", "2-3", K::NoTeams, "0-3", "限报队数不对！", MsgCritical},
        {"0-0", "2-3", K::OneTeam, "", "提示", MsgInformation},
        {"", "", K::OneTeam, "", "提示", MsgInformation},
        {"3-4", "", K::Confirm, "3-4", "提示", MsgOkCancel | MsgInformation},
        {"03-4", "3-4", K::Unchanged, "3-4", "", 0},
    };
    for (const TeamLimitCase &c : cases) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "' over '" + c.old + "'");
        const TeamLimitVerdict verdict =
            EntryLimit::judgeTeam(QString::fromUtf8(c.typed), QString::fromUtf8(c.old), kLimitCaption);
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_EQ(verdict.text.toStdString(), c.text);
        EXPECT_EQ(verdict.title.toStdString(), c.title);
        EXPECT_EQ(verdict.style, c.style);
        EXPECT_EQ(verdict.refused(), c.kind == K::NoTeams || c.kind == K::NoMembers);
        if (c.kind != K::Unchanged) {
            EXPECT_TRUE(verdict.message.startsWith(QStringLiteral("团体项目：男子 4×100米\r\n\r\n")))
                << verdict.message.toStdString();
        }
    }
    // The loop checks only how a message starts, so one is compared whole: 3 goes into the teams
    // line, 4 into the members line.
    const TeamLimitVerdict confirm = EntryLimit::judgeTeam(QStringLiteral("3-4"), QString(), kLimitCaption);
    EXPECT_EQ(confirm.message, msgLines({QStringLiteral("团体项目：男子 4×100米"),
                                         QStringLiteral("每个报名单位，最多报 3 个参赛队（比如1队、2队...）"),
                                         QStringLiteral("且每个参赛队（1队/2队...）限报 4 名队员参加该项")}));
}

TEST(EntryLimit, CellsStoreZeroAsEmpty)
{
    // The number counts, not its spelling: 05 is stored as 5, and 0000 becomes empty just as 0
    // does.
    const std::pair<const char *, const char *> individual[] = {{"0", ""}, {"", ""}, {"5", "5"}, {"05", "5"}, {"0000", ""}};
    for (const auto &[typed, stored] : individual) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(EntryLimit::individualText(QString::fromUtf8(typed)).toStdString(), stored);
    }
}

struct MixedLimitCase {
    const char *total;
    const char *men;
    const char *women;
    // The whole joined text in the first test that uses this struct, but only the resulting total
    // in the second.
    const char *stored;
};

// Both commas stay when a part is empty, so each value is found by its position. An empty total
// beside a filled part is written as a dash, while three empty cells give an empty text and no
// bare separators.
TEST(EntryLimit, MixedLimitsJoinTheirThreeCells)
{
    const MixedLimitCase cases[] = {
        {"2-8", "4", "", "2-8,4,"},
        {"10", "", "", "10,,"},
        {"", "4", "", "-,4,"},
        {"", "", "3", "-,,3"},
        {"", "", "", ""},
    };
    for (const MixedLimitCase &c : cases) {
        SCOPED_TRACE(std::string(c.total) + "," + c.men + "," + c.women);
        EXPECT_EQ(EntryLimit::mixedText(QString::fromUtf8(c.total), QString::fromUtf8(c.men), QString::fromUtf8(c.women))
                      .toStdString(),
                  c.stored);
    }
}

// With no total, 4 men and 3 women give one team of 7, written 1-7. A total already there wins
// over the parts, and a sum of 0 leaves the total empty.
TEST(EntryLimit, APartTypedUnderAnEmptyTotalMakesOneTeamOfTheirSum)
{
    const MixedLimitCase cases[] = {
        {"", "4", "3", "1-7"},
        {"", "4", "", "1-4"},
        {"2-8", "4", "", "2-8"},
        {"", "", "", ""},
        {"", "0", "", ""},
    };
    for (const MixedLimitCase &c : cases) {
        SCOPED_TRACE(std::string(c.total) + "," + c.men + "," + c.women);
        EXPECT_EQ(EntryLimit::mixedTotalAfterPart(QString::fromUtf8(c.total), QString::fromUtf8(c.men),
                                                  QString::fromUtf8(c.women))
                      .toStdString(),
                  c.stored);
    }
}

TEST(EntryLimit, MixedTeamPartsAreSummedUp)
{
    EXPECT_EQ(EntryLimit::mixedTeamPartsMessage(QStringLiteral("2-8"), QStringLiteral("4"), QString(), kLimitCaption),
              msgLines({QStringLiteral("团体项目：男子 4×100米"),
                        QStringLiteral("每个报名单位，最多报 2 个参赛队（比如1队、2队...）"),
                        QStringLiteral("且每个参赛队（1队/2队...）限报 8 名队员参加该项"),
                        QStringLiteral("其中，男运动员：限报 4名；  女运动员：不限报")}));
    // Without members the second line is left out; a 0 part is no limit.
    EXPECT_EQ(EntryLimit::mixedTeamPartsMessage(QStringLiteral("2-0"), QStringLiteral("0"), QStringLiteral("3"),
                                                kLimitCaption),
              msgLines({QStringLiteral("团体项目：男子 4×100米"),
                        QStringLiteral("每个报名单位，最多报 2 个参赛队（比如1队、2队...）"),
                        QStringLiteral("其中，男运动员：不限报；  女运动员：限报 3名")}));
}

// The comparison is by number, so 03 equals 3, and an empty side does not match a filled one.
TEST(EntryLimit, AnIndividualLimitEqualToTheGroupsIsNotAnOwnLimit)
{
    EXPECT_TRUE(EntryLimit::sameAsGroupLimit(QStringLiteral("3"), QStringLiteral("3")));
    EXPECT_TRUE(EntryLimit::sameAsGroupLimit(QStringLiteral("3"), QStringLiteral("03")));
    EXPECT_FALSE(EntryLimit::sameAsGroupLimit(QStringLiteral("3"), QStringLiteral("4")));
    EXPECT_FALSE(EntryLimit::sameAsGroupLimit(QString(), QStringLiteral("3")));
    EXPECT_FALSE(EntryLimit::sameAsGroupLimit(QStringLiteral("3"), QString()));
    EXPECT_TRUE(EntryLimit::sameAsGroupMessage().startsWith(QStringLiteral("限报人数和“组别设置”窗口设置的一样！\r\n\r\n")));
}

struct TeamLimitFormCase {
    const char *stored;
    bool mixed;
    bool wellFormed;
};

// A plain event accepts an empty text or exactly two numbers, so 3 and 1-2-3 fail. A mixed event
// needs all three comma-separated parts, with a pair or the dash as its total: 3,4,5 fails because
// its total has no members.
TEST(EntryLimit, ClosingRefusesTeamLimitsWithoutTeamsAndMembers)
{
    const TeamLimitFormCase cases[] = {
        {"", false, true},     {"2-8", false, true},     {"3", false, false},   {"1-2-3", false, false},
        {"2-8,4,", true, true}, {"-,4,5", true, true},   {"2-8", true, false},  {"2-8,4", true, false},
        {"3,4,5", true, false},
    };
    for (const TeamLimitFormCase &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.mixed ? " mixed" : ""));
        EXPECT_EQ(EntryLimit::teamLimitWellFormed(QString::fromUtf8(c.stored), c.mixed), c.wellFormed);
    }
}

struct LimitReadCase {
    const char *stored;
    EntryLimits limits;
};

// An empty part falls back to the total, so 2-8,4, gives women 8. In -,4, there is no total to
// fall back on and women stays unset. A total without a dash carries no team count, as 10,6,4
// shows.
TEST(EntryLimit, StoredLimitsReadAsNumbersWithEmptyPartsEqualToTheTotal)
{
    const std::nullopt_t none = std::nullopt;
    const LimitReadCase cases[] = {
        {"2-8,4,", {2, 8, 4, 8}},
        {"2-8", {2, 8, 8, 8}},
        {"5", {none, 5, 5, 5}},
        {"10,6,4", {none, 10, 6, 4}},
        {"-,4,", {none, none, 4, none}},
        {"1-7,4,3", {1, 7, 4, 3}},
        {"", {none, none, none, none}},
    };
    for (const LimitReadCase &c : cases) {
        SCOPED_TRACE(c.stored);
        const EntryLimits limits = EntryLimit::read(QString::fromUtf8(c.stored));
        EXPECT_EQ(limits.teams, c.limits.teams);
        EXPECT_EQ(limits.total, c.limits.total);
        EXPECT_EQ(limits.men, c.limits.men);
        EXPECT_EQ(limits.women, c.limits.women);
    }
}

} // namespace
