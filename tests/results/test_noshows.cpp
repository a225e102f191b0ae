// The no-show rule without a screen: which actions run it, the hand-over text both ways, the
// event-rounds of a no-show in the order of the meet, the dialog's questions, and the marking of
// the ticked event-rounds (as a chosen "DNC", all or nothing).
#include "results/noshows.h"

#include "core/dataaccess.h"
#include "noshowmeet.h"
#include "resultentrymeettest.h"

#include <gtest/gtest.h>

namespace {

// ---- Which actions run it ----

struct BarsNoShowsCase {
    // Of the values tried, -1 alone bars. An ordinary deduction of 3, none at all and -2 leave the
    // rule off.
    double deduct;
    bool teamEvent;
    bool bars;
};

class BarsNoShowsTest : public testing::TestWithParam<BarsNoShowsCase> {};

TEST_P(BarsNoShowsTest, OnlyTheBarringRuleOnAnIndividualEvent)
{
    RoundSettings round;
    // A team event switches the rule off even with -1; the other round settings keep their
    // defaults.
    round.mltperson = GetParam().teamEvent;
    EXPECT_EQ(barsNoShows(GetParam().deduct, round), GetParam().bars);
}

INSTANTIATE_TEST_SUITE_P(Rules, BarsNoShowsTest,
                         testing::Values(BarsNoShowsCase{0, false, false}, BarsNoShowsCase{3, false, false},
                                         BarsNoShowsCase{-1, false, true}, BarsNoShowsCase{-1, true, false},
                                         BarsNoShowsCase{-2, false, false}));

// ---- The hand-over text ----

TEST(NoShowText, ToTheDialogAndBack)
{
    const QList<NoShow> noShows{{101, QStringLiteral("百米0")}, {-3, QStringLiteral("A队")}};
    // Each entry is the id, "↑", the name and a closing "↓". Negative ids such as -3 pass through
    // unchanged in both directions.
    EXPECT_EQ(noShowsText(noShows), QStringLiteral("101↑百米0↓-3↑A队↓"));
    EXPECT_EQ(parseNoShows(noShowsText(noShows)), noShows);
    // A separator in a name cannot split the text.
    EXPECT_EQ(noShowsText({{7, QStringLiteral("张↓三→↑")}}), QStringLiteral("7↑张三↓"));
    // An entry whose id is no number is skipped by itself, and reading goes on with the next one.
    EXPECT_EQ(parseNoShows(QStringLiteral("x↑坏↓8↑好↓")), (QList<NoShow>{{8, QStringLiteral("好")}}));

    const QList<NoShowMark> marks{{101, 1110106}, {101, 1110211}};
    // The leading "→" tells a reply from the text that was handed to the dialog, which has the
    // same "↑" and "↓" entries but no arrow in front.
    EXPECT_EQ(noShowMarksText(marks), QStringLiteral("→101↑1110106↓101↑1110211↓"));
    // Confirming with nothing ticked still writes the arrow; an empty text would be read back as
    // no decision.
    EXPECT_EQ(noShowMarksText({}), QStringLiteral("→"));
}

struct ReplyCase {
    const char *text;
    // Kept apart from the marks because an empty list has two meanings: the user confirmed without
    // ticking anything, or never decided.
    bool decided;
    QList<NoShowMark> marks;
};

class NoShowReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(NoShowReplyTest, Parses)
{
    const NoShowReply reply = parseNoShowReply(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(reply.decided, GetParam().decided);
    EXPECT_EQ(reply.marks, GetParam().marks);
}

// In the last case "x" is no athlete and "101↑" lacks its round, so both entries are dropped,
// while 103 counts although its closing "↓" is missing. Damaged entries do not turn a confirmed
// reply into an undecided one.
INSTANTIATE_TEST_SUITE_P(
    Replies, NoShowReplyTest,
    testing::Values(ReplyCase{"", false, {}},                        // closed without a decision
                    ReplyCase{"C", false, {}},                       // cancelled
                    ReplyCase{"101↑百米0↓", false, {}},              // the dialog never answered
                    ReplyCase{"→", true, {}},                        // confirmed, nothing ticked
                    ReplyCase{"→101↑1110106↓", true, {{101, 1110106}}},
                    ReplyCase{"→101↑1110106↓102↑1115206↓", true, {{101, 1110106}, {102, 1115206}}},
                    ReplyCase{"→x↑1110106↓101↑↓103↑1110211", true, {{103, 1110211}}}));

// ---- The questions ----

TEST(NoShowTexts, QuestionsSayWhatTheRowHolds)
{
    // The question itself is the same in all four cases. The warnings stand before it, the one
    // about an existing result first, then the one about an event held earlier.
    const QString ask = QStringLiteral("是否要把它设置为【无故弃权】(DNC)?");
    EXPECT_EQ(noShowTickQuestion(false, false), ask);
    EXPECT_EQ(noShowTickQuestion(true, false), QStringLiteral("该项次有比赛成绩！\r\n\r\n") + ask);
    EXPECT_EQ(noShowTickQuestion(false, true), QStringLiteral("该项次可能是当前项目前比赛的！\r\n\r\n") + ask);
    EXPECT_EQ(noShowTickQuestion(true, true),
              QStringLiteral("该项次有比赛成绩！\r\n\r\n该项次可能是当前项目前比赛的！\r\n\r\n") + ask);
    // Zero has a wording of its own instead of the counted sentence.
    EXPECT_EQ(noShowConfirmText(0), QStringLiteral("无项次设置为【无故弃权】(DNC)，请确认！"));
    EXPECT_EQ(noShowConfirmText(2),
              QStringLiteral("有 2 项次的设置为【无故弃权】(DNC)\r\n\r\n这些项次的备注将标记为：DNC\r\n\r\n请确认！"));
    EXPECT_EQ(noShowStopText(QStringLiteral("完成")), QStringLiteral("【完成】不能继续！"));
}

// ---- On the meet ----

class NoShowMeetTest : public ResultEntryMeetTest {
protected:
    // Overriding replaces the base fixture's SetUp, so it is called explicitly before the no-show
    // rows are added to the meet.
    void SetUp() override
    {
        ResultEntryMeetTest::SetUp();
        NoShowMeet::build(meet);
    }
};

TEST_F(NoShowMeetTest, RoundsInTheOrderOfTheMeetAroundTheHeatsOwn)
{
    // The last argument is the round in which the athletes failed to appear; each listed row is
    // classed as earlier, own or later against it.
    const std::optional<QList<NoShowRound>> rows =
        readNoShowRounds(meet.da(), {{NoShowMeet::athID, QStringLiteral("百米0")}, {102, QStringLiteral("百米1")}},
                         NoShowMeet::heats());
    ASSERT_TRUE(rows);
    QStringList shown;
    for (const NoShowRound &r : *rows)
        shown << QStringList{r.name, r.when, r.event, r.roundName, r.heats(), r.result, r.remark,
                             QString::number(int(r.place)), QString::number(r.gerID)}
                     .join(QLatin1Char('|'));
    // Taken from the enum instead of typed as digits, so renumbering its values does not break the
    // expected texts.
    const QString earlier = QString::number(int(NoShowRoundPlace::Earlier));
    const QString own = QString::number(int(NoShowRoundPlace::Own));
    const QString later = QString::number(int(NoShowRoundPlace::Later));
    // Rows stay grouped by athlete in the order passed in, and within an athlete they follow the
    // clock, not the event: the sub-event at 10:00 stands between the heats at 09:00 and the final
    // at 15:00. The final counts as later although it already has the result 10.90.
    EXPECT_EQ(shown, (QStringList{
                         "百米0|5-1 08:30|甲组男 跳远|决赛|1/1|06.95||" + earlier + "|1115206",
                         "百米0|5-1 09:00|甲组男 100米|预赛|1/3||DNC|" + own + "|1110100",
                         "百米0|5-1 10:00|甲组男 七项全能_100米|1/7|1/1|||" + later + "|1110211",
                         "百米0|5-1 15:00|甲组男 100米|决赛|1/1|10.90||" + later + "|1110106",
                         // Another no-show with no other round: its own row alone.
                         "百米1|5-1 09:00|甲组男 100米|预赛|1/3|||" + own + "|1110100",
                     }));
    EXPECT_TRUE(rows->at(0).hasResult());
    // This row's result is empty, unlike the 06.95 of the first row.
    EXPECT_FALSE(rows->at(2).hasResult());
    EXPECT_FALSE(NoShowRound{.result = QStringLiteral("00.00")}.hasResult()) << "an all-zero text is no result";
}

TEST_F(NoShowMeetTest, ALaterRowIsMarkedAsAChosenDncAndTheOwnRoundNever)
{
    // Read before marking, because it is the reference for the check that the own round stays
    // unchanged.
    const QStringList heatRow = NoShowMeet::row(meet, NoShowMeet::heats());
    QString error;
    // The own round is passed in on purpose. The call still succeeds and marks the other two, so
    // such an entry is left out quietly and does not fail the batch.
    ASSERT_TRUE(markNoShows(meet.da(),
                            {{NoShowMeet::athID, NoShowMeet::final100()},
                             {NoShowMeet::athID, NoShowMeet::heptSprint()},
                             {NoShowMeet::athID, NoShowMeet::heats()}},
                            NoShowMeet::heats(), &error))
        << error.toStdString();
    // No result, no marks, no points; the code of its own heat and lane in every place column;
    // the terminal's details stay.
    EXPECT_EQ(NoShowMeet::row(meet, NoShowMeet::final100()),
              QStringList{QStringLiteral("|DNC|801003|801003|801003||||0.0|0.0|10.893")});
    // This round had no result to clear, yet it ends in the same marked state as the final; its
    // last field stays empty because there were no details to keep.
    EXPECT_EQ(NoShowMeet::row(meet, NoShowMeet::heptSprint()),
              QStringList{QStringLiteral("|DNC|801003|801003|801003||||0.0|0.0|")});
    EXPECT_EQ(NoShowMeet::row(meet, NoShowMeet::heats()), heatRow) << "the heat's own round is not touched";
    // The jump was not in the list, so the same athlete's result and place codes there are
    // untouched.
    EXPECT_EQ(NoShowMeet::row(meet, NoShowMeet::jump()), QStringList{QStringLiteral("06.95||401004|401004|401004||||0.0|0.0|")});
}

TEST_F(NoShowMeetTest, AFailedMarkLeavesEveryRowAsItWas)
{
    // The second row of the batch cannot be written.
    meet.exec({QStringLiteral("CREATE TRIGGER no_show_refused BEFORE UPDATE ON tb_Result WHEN OLD.eventID = 1102"
                              " BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    // Both the result 10.90 and the empty remark are in this snapshot, so a DNC left behind by the
    // first mark would show.
    const QStringList before = NoShowMeet::row(meet, NoShowMeet::final100());
    QString error;
    EXPECT_FALSE(markNoShows(meet.da(),
                             {{NoShowMeet::athID, NoShowMeet::final100()}, {NoShowMeet::athID, NoShowMeet::heptSprint()}},
                             NoShowMeet::heats(), &error));
    // The trigger's own message has to reach the caller, which shows that the database stopped the
    // batch and not an earlier check.
    EXPECT_TRUE(error.contains(QStringLiteral("refused"))) << error.toStdString();
    EXPECT_EQ(NoShowMeet::row(meet, NoShowMeet::final100()), before);
}

} // namespace
