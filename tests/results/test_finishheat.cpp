// Finishing a heat ("编排 完成") on the small result-entry meet, checked in tb_SG: the snapshot
// comparison, re-finishing in the finished list, the round's overall heat, a combined total and
// its sub-events, the checks before it, the online publishing rule, the no-show handling, and a
// failure in the middle of the finish.
#include "results/resultentry.h"

#include "setup/subevents.h"
#include "support/msgboxhook.h"
#include "openheat.h"
#include "resultentrymeet.h"

#include <gtest/gtest.h>

namespace {

using Kind = ResultEntry::FinishOutcome::Kind;
// The SQL literals in these tests write the same event as 1101, so a change of this constant has
// to be followed there too.
constexpr int kE100 = ResultEntryMeet::e100;

// Shared ground for the finish tests: a helper brings a heat to a known point, finishHeat runs on
// the open entry, and heat() reads tb_SG back, so the checks see what was stored and not only what
// the outcome object claims.
class FinishHeatTest : public TypingMeetTest {
protected:
    // The 100 m final typed (no ties) and ranked, in the unfinished list.
    void openRankedFinal(ListFilter filter = ListFilter::Unfinished)
    {
        open(2, RoundKind::Track, ResultEntryMeet::gerID(kE100, 6), 1, filter);
        // Under any other filter the heat is only opened. Its rows must stay as the earlier finish
        // stored them, because typing again would blur what the re-finish tests compare.
        if (filter != ListFilter::Unfinished)
            return;
        // Athletes 201 to 209 get 10.10 to 10.18, for example 204 gets 10.13, so no two are equal
        // and ranking has no tie to settle.
        for (int i = 0; i < 9; ++i)
            ASSERT_TRUE(entry.editResult(201 + i, QStringLiteral("10.1%1").arg(i)).ok);
        // A final that was not ranked is refused by finishHeat, so the ranking belongs to the
        // setup.
        ASSERT_TRUE(entry.rank().ok);
    }
    // state|JZ|XG of a heat.
    QString heat(int eventID, int roundID, int sgID)
    {
        // IFNULL makes a null state read like an empty one, so an unfinished heat gives "|0|0"
        // either way.
        return meet.rows(QStringLiteral("SELECT IFNULL(state, ''), JZ, XG FROM tb_SG WHERE eventID = %1 AND roundID = %2"
                                        " AND sgID = %3")
                             .arg(eventID).arg(roundID).arg(sgID)).value(0);
    }
    // The 100 m heats 1 and 2 with results, placed.
    void typeHeats()
    {
        // Written straight to the table, so call it before open(). Athlete 101 gets 10.51, pos 1
        // and mpos 1; 102 gets 10.52, pos 2 and mpos 2; 103 gets 10.53, pos 1 and mpos 3. Odd
        // numbers thus come first and even ones second.
        meet.exec({QStringLiteral("UPDATE tb_Result SET result = '10.5' || (athID % 10), pos = 1 + (athID + 1) % 2,"
                                  " mpos = athID - 100, pp = 1 + (athID + 1) % 2 WHERE eventID = 1101 AND roundID = 0")});
    }
    std::function<int(const QString &)> noShows(int answer)
    {
        return [this, answer](const QString &action) {
            noShowCalls << action;
            return answer;
        };
    }

    // Stays empty when the handling was never called, which the answer alone could not show.
    QStringList noShowCalls;
};

// Works on the sheet in memory only: each step makes one difference against the snapshot, and
// takes it back where the next step needs a clean start.
TEST_F(FinishHeatTest, RowsArePairedByAthleteAndAReplacedAthleteIsAChange)
{
    openRankedFinal();
    entry.SnapResults();
    EXPECT_FALSE(entry.ResultsChanged());
    // A reference to the live rows, so the edits below are what ResultsChanged compares without
    // any further call.
    QList<HeatRow> &rows = entry.sheet()->rows();
    // The same rows in another order are no change.
    std::reverse(rows.begin(), rows.end());
    EXPECT_FALSE(entry.ResultsChanged());
    // One field asked for: only that field counts.
    rows[0].score += 1;
    EXPECT_TRUE(entry.ResultsChanged());
    EXPECT_TRUE(entry.ResultsChanged({QStringLiteral("score")}));
    EXPECT_FALSE(entry.ResultsChanged({QStringLiteral("point")}));
    // Put back, so that the remark alone is responsible for the next change.
    rows[0].score -= 1;
    rows[1].remark = QStringLiteral("DQ");
    EXPECT_TRUE(entry.ResultsChanged());
    rows[1].remark.clear();
    // An athlete on one side only.
    rows[2].athID = 999;
    EXPECT_TRUE(entry.ResultsChanged());
    // The row count is unchanged and every row names an athlete the snapshot knows, so neither a
    // count nor a search for unknown athletes would be enough here.
    rows[2].athID = rows[3].athID;
    EXPECT_TRUE(entry.ResultsChanged()) << "one athlete twice, another missing";
    // The duplicated athlete becomes part of the new baseline, leaving the removed row as the only
    // difference.
    entry.SnapResults();
    rows.removeLast();
    EXPECT_TRUE(entry.ResultsChanged());
}

// Goes through the finish twice, first from the unfinished list, where the heat drops out, then
// from the finished list, where it stays.
TEST_F(FinishHeatTest, AFinalFinishedLeavesTheListWithItsCertificatesAndChangedMark)
{
    openRankedFinal();
    const ResultEntry::FinishOutcome out = entry.finishHeat({});
    ASSERT_EQ(out.kind, Kind::Finished) << out.error.toStdString();
    EXPECT_FALSE(out.stays);
    EXPECT_EQ(heat(kE100, 6, 1), QStringLiteral("CJ|1|1"));
    EXPECT_TRUE(entry.heatItems().isEmpty()) << "the heat left the list";
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Finished again with a place changed: XG and JZ set without asking.
    meet.exec({QStringLiteral("UPDATE tb_SG SET XG = 0 WHERE eventID = 1101 AND roundID = 6")});
    // XG was just set back to 0, so the 1 found afterwards can only come from the second finish.
    openRankedFinal(ListFilter::Finished);
    // New points for athlete 201 make the rows differ from the snapshot; without a difference the
    // outcome would be Unchanged.
    ASSERT_TRUE(entry.editPoints(201, QStringLiteral("5")).ok);
    const ResultEntry::FinishOutcome again = entry.finishHeat({});
    ASSERT_EQ(again.kind, Kind::Finished) << again.error.toStdString();
    EXPECT_TRUE(again.stays);
    EXPECT_EQ(heat(kE100, 6, 1), QStringLiteral("CJ|1|1"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(entry.ResultsChanged()) << "a new snapshot";
}

TEST_F(FinishHeatTest, AReplacedAthleteMarksTheHeatChanged)
{
    openRankedFinal();
    ASSERT_EQ(entry.finishHeat({}).kind, Kind::Finished);
    meet.exec({QStringLiteral("UPDATE tb_SG SET XG = 0 WHERE eventID = 1101 AND roundID = 6")});
    openRankedFinal(ListFilter::Finished);
    // Every field as it was, another athlete in the row.
    entry.sheet()->rows()[3].athID = 299;
    // Pairing rows by position would find nothing changed here, and XG would stay at the 0 set
    // above.
    const ResultEntry::FinishOutcome out = entry.finishHeat({});
    ASSERT_EQ(out.kind, Kind::Finished) << out.error.toStdString();
    EXPECT_EQ(heat(kE100, 6, 1), QStringLiteral("CJ|1|1"));
}

// One re-finish of an unchanged final. The question about certificates comes up only when the
// stored JZ is 0.
struct RefinishCase {
    const char *name;
    int storedJZ;
    int answer;            // MsgNone: no question expected
    const char *expected;  // state|JZ|XG afterwards
};

// WithParamInterface adds only the parameter, since the fixture already brings testing::Test;
// TestWithParam would bring in a second one.
class RefinishUnchanged : public FinishHeatTest, public testing::WithParamInterface<RefinishCase> {};

TEST_P(RefinishUnchanged, WritesNothingButTheCertificateMarkWhenAsked)
{
    const RefinishCase &c = GetParam();
    openRankedFinal();
    ASSERT_EQ(entry.finishHeat({}).kind, Kind::Finished);
    // The first finish left JZ and XG at 1. Both are overwritten, so the final check shows what
    // the second finish wrote: XG stays 0 in every case, and JZ goes from 0 to 1 only on Yes.
    meet.exec({QStringLiteral("UPDATE tb_SG SET JZ = %1, XG = 0 WHERE eventID = 1101 AND roundID = 6").arg(c.storedJZ)});
    boxes.clear();
    openRankedFinal(ListFilter::Finished);
    // The answer has to be queued before finishHeat, which asks while it runs.
    if (c.answer != MsgNone)
        boxes.answer(c.answer);
    const ResultEntry::FinishOutcome out = entry.finishHeat({});
    EXPECT_EQ(out.kind, Kind::Unchanged);
    EXPECT_TRUE(out.stays);
    EXPECT_EQ(heat(kE100, 6, 1), QString::fromUtf8(c.expected));
    if (c.answer == MsgNone) {
        EXPECT_TRUE(boxes.shown().isEmpty());
    } else {
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("是否需要奖状打印终端重新打印奖状？"));
        // The second button, No, is the default, so a hasty Enter does not ask for a reprint.
        EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgDefaultButton2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefinishUnchanged,
                         testing::Values(RefinishCase{"Yes", 0, MsgYes, "CJ|1|0"}, RefinishCase{"No", 0, MsgNo, "CJ|0|0"},
                                         RefinishCase{"AlreadyMarked", 1, MsgNone, "CJ|1|0"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A change in one heat makes the round's overall heat, number 100, out of date: it must lose its
// finished state while the other heat keeps its own.
TEST_F(FinishHeatTest, AChangedHeatOfTwoInTheFinishedListReopensTheOverallHeat)
{
    typeHeats();
    for (const int h : {1, 2, 3, 100})
        ResultEntryMeet::setState(meet, kE100, 0, h, QStringLiteral("CJ"));
    // Both marks start at 1, so the zeros expected later prove that reopening clears them along
    // with the state.
    meet.exec({QStringLiteral("UPDATE tb_SG SET JZ = 1, XG = 1 WHERE eventID = 1101 AND roundID = 0 AND sgID = 100")});
    open(1, RoundKind::Track, ResultEntryMeet::gerID(kE100, 0), 1, ListFilter::Finished);
    ASSERT_EQ(entry.heatItems().size(), 3) << "1组, 2组 and 综合";
    // Athlete 101 goes from 10.51 to 10.40, which is the change that finishHeat has to notice.
    ASSERT_TRUE(entry.editResult(101, QStringLiteral("10.40")).ok);
    const ResultEntry::FinishOutcome out = entry.finishHeat({});
    ASSERT_EQ(out.kind, Kind::Finished) << out.error.toStdString();
    EXPECT_TRUE(out.stays);
    EXPECT_TRUE(out.allHeatsReopened);
    // JZ stays 0 for this heat, unlike the final above, where finishing sets it to 1.
    EXPECT_EQ(heat(kE100, 0, 1), QStringLiteral("CJ|0|1"));
    EXPECT_EQ(heat(kE100, 0, 100), QStringLiteral("|0|0"));
    EXPECT_EQ(heat(kE100, 0, 2), QStringLiteral("CJ|0|0"));
    QStringList items;
    for (const HeatItem &i : entry.heatItems())
        items << i.text;
    // With its state emptied, the overall heat no longer belongs in the finished list.
    EXPECT_EQ(items, (QStringList{QStringLiteral("1组"), QStringLiteral("2组")}));
}

// The third heat's state is the only thing that varies between these cases, so it alone decides
// what becomes of heat 100.
struct ReviewCase {
    const char *name;
    const char *heat3;       // the state of the third heat
    const char *overall;     // heat 100 afterwards
};

class LastReviewedHeat : public FinishHeatTest, public testing::WithParamInterface<ReviewCase> {};

// Heat 2 goes from BJ to CJ. Heat 100 then becomes BJ if no heat of the round has an empty state;
// another heat still at BJ does not hold it back.
TEST_P(LastReviewedHeat, PutsTheOverallHeatUpForReviewOnlyWhenNoHeatIsLeft)
{
    const ReviewCase &c = GetParam();
    typeHeats();
    ResultEntryMeet::setState(meet, kE100, 0, 1, QStringLiteral("CJ"));
    ResultEntryMeet::setState(meet, kE100, 0, 2, QStringLiteral("BJ"));
    ResultEntryMeet::setState(meet, kE100, 0, 3, QString::fromUtf8(c.heat3));
    open(1, RoundKind::Track, ResultEntryMeet::gerID(kE100, 0), 2, ListFilter::Delivered);
    // 10.53 becomes 10.45, which accounts for the XG of 1 expected below.
    ASSERT_TRUE(entry.editResult(103, QStringLiteral("10.45")).ok);
    const ResultEntry::FinishOutcome out = entry.finishHeat({});
    ASSERT_EQ(out.kind, Kind::Finished) << out.error.toStdString();
    // The list shows delivered heats, and a heat that has moved on to CJ is no longer one of them.
    EXPECT_FALSE(out.stays);
    EXPECT_EQ(heat(kE100, 0, 2), QStringLiteral("CJ|0|1"));
    EXPECT_EQ(heat(kE100, 0, 100), QString::fromUtf8(c.overall));
}

INSTANTIATE_TEST_SUITE_P(Cases, LastReviewedHeat,
                         testing::Values(ReviewCase{"NoneLeft", "CJ", "BJ|0|0"}, ReviewCase{"OneAwaitsReview", "BJ", "BJ|0|0"},
                                         ReviewCase{"OneUnfinished", "", "|0|0"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Covers both directions of the link: an open sub-event blocks the total, and a sub-event finished
// with other points empties the state of a total already finished.
TEST_F(FinishHeatTest, ACombinedTotalWaitsForItsSubEventsAndAChangedSubEventReopensIt)
{
    const int hept = ResultEntryMeet::hept;
    const int sprint = ResultEntryMeet::heptSprint;
    open(CombinedUnitID, RoundKind::Combined, ResultEntryMeet::gerID(hept, 9));
    boxes.clear();
    EXPECT_EQ(entry.finishHeat({}).kind, Kind::Refused);
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("剩 1 个子项目没完成"));
    EXPECT_EQ(heat(hept, 9, 1), QStringLiteral("|0|0"));

    // The sub-event round finished with its points changed: the total is to be finished again.
    ResultEntryMeet::setState(meet, hept, 9, 1, QStringLiteral("CJ"));
    // Set to 1 so that the later "|0|0" shows the marks being cleared, not merely left alone.
    meet.exec({QStringLiteral("UPDATE tb_SG SET JZ = 1, XG = 1 WHERE eventID = %1 AND roundID = 9").arg(hept)});
    // LO is appended to the text, so a row with LO 3 gets 11.03.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '11.0' || LO WHERE eventID = %1").arg(sprint)});
    open(1, RoundKind::Track, ResultEntryMeet::gerID(sprint, 11));
    // The finished total follows its sub-event's points: asked, and worked out again on Yes.
    boxes.clear();
    boxes.answer(MsgYes);
    const ResultEntry::EditOutcome ranked = entry.rank();
    ASSERT_TRUE(ranked.ok && !ranked.cancelled) << ranked.error.toStdString();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().prompt.contains(QStringLiteral("修改全能子项的成绩 将改变 1 个已完成赛次")))
        << boxes.shown().first().prompt.toStdString();
    // Changed after ranking and directly in the sheet, so the points differ from the snapshot when
    // finishHeat compares them.
    entry.sheet()->rows()[0].point += 10;
    // The total is first marked as accepted; otherwise NotSent at the end would prove nothing
    // about the finish.
    entry.publishing().accepted(RoundKey{1, hept, 9}, 1);
    const ResultEntry::FinishOutcome out = entry.finishHeat({});
    ASSERT_EQ(out.kind, Kind::Finished) << out.error.toStdString();
    EXPECT_EQ(heat(sprint, 11, 1).left(2), QStringLiteral("CJ"));
    EXPECT_EQ(heat(hept, 9, 1), QStringLiteral("|0|0"));
    EXPECT_EQ(entry.publishing().state(RoundKey{1, hept, 9}, 1), PublishState::NotSent)
        << "the reopened total is published again";
}

TEST_F(FinishHeatTest, AFailureInTheMiddleLeavesTheHeatAsItWas)
{
    // The trigger stops only an update that sets XG to 1. In SQLite, ABORT undoes just the failing
    // statement and leaves the transaction open, so the earlier writes vanish only if finishHeat
    // rolls them back itself.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_xg BEFORE UPDATE OF XG ON tb_SG WHEN NEW.XG = 1"
                              " BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    openRankedFinal();
    const ResultEntry::FinishOutcome out = entry.finishHeat({});
    EXPECT_EQ(out.kind, Kind::Failed);
    EXPECT_TRUE(out.error.contains(QStringLiteral("refused"))) << out.error.toStdString();
    EXPECT_EQ(heat(kE100, 6, 1), QStringLiteral("|0|0")) << "state and JZ rolled back with XG";
    EXPECT_EQ(entry.heatItems().size(), 1) << "the heat stays listed";
}

TEST_F(FinishHeatTest, AnUnrankedFinalIsRefused)
{
    open(2, RoundKind::Track, ResultEntryMeet::gerID(kE100, 6));
    // One result is typed and rank() is left out on purpose; the refusal must name that step and
    // leave tb_SG untouched.
    ASSERT_TRUE(entry.editResult(201, QStringLiteral("10.10")).ok);
    boxes.clear();
    EXPECT_EQ(entry.finishHeat({}).kind, Kind::Refused);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("请先点击 【排名】 按钮"));
    EXPECT_EQ(heat(kE100, 6, 1), QStringLiteral("|0|0"));
}

// With a web code: the heat's own upload decides.
struct WebCase {
    const char *name;
    // With nullopt nothing is recorded for the shown heat, as when its upload was never started.
    std::optional<PublishState> shown;  // the shown heat's state (nullopt: none)
    bool otherHeatAccepted;
    int answer;
    const char *box;                    // "" none
    bool finished;
};

class WebCodeRule : public FinishHeatTest, public testing::WithParamInterface<WebCase> {};

TEST_P(WebCodeRule, FinishesOnlyAHeatWhoseUploadWasAcceptedOrLetGo)
{
    const WebCase &c = GetParam();
    typeHeats();
    open(1, RoundKind::Track, ResultEntryMeet::gerID(kE100, 0), 1);
    const RoundKey round{1, kE100, 0};
    // An accepted upload of heat 2 must not count for heat 1, although both share the round key.
    if (c.otherHeatAccepted)
        entry.publishing().accepted(round, 2);
    if (c.shown == PublishState::Sent)
        entry.publishing().sent(round, 1);
    if (c.shown == PublishState::Accepted)
        entry.publishing().accepted(round, 1);
    // -1 turns on the barring rule, under which the handling would run without a web code. Its
    // answer of -1 would also stop the finish, so a wrong call shows up twice.
    entry.settings.deduct = -1;
    boxes.clear();
    if (c.answer != MsgNone)
        boxes.answer(c.answer);
    const ResultEntry::FinishOutcome out = entry.finishHeat({true, noShows(-1)});
    EXPECT_EQ(out.kind, c.finished ? Kind::Finished : Kind::Refused) << out.error.toStdString();
    // Two characters are enough to tell a finished heat, "CJ", from an untouched one, whose empty
    // state gives "|0".
    EXPECT_EQ(heat(kE100, 0, 1).left(2), c.finished ? QStringLiteral("CJ") : QStringLiteral("|0"));
    EXPECT_TRUE(noShowCalls.isEmpty()) << "publishing marks the no-shows with a web code";
    if (*c.box) {
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, QString::fromUtf8(c.box));
    } else {
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
}

const char *const kFinishNotSent = "请先完成【微信上传】";
const char *const kFinishSentAsk = "已点击过【微信上传】，可能未成功\r\n\r\n是否继续等待或重新【微信上传】？";

// For an upload sent but not accepted, Yes means going on waiting, so the finish is refused; No
// lets the upload go and finishes the heat.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebCodeRule,
    testing::Values(WebCase{"NotPublished", std::nullopt, false, MsgNone, kFinishNotSent, false},
                    WebCase{"AnotherHeatAccepted", std::nullopt, true, MsgNone, kFinishNotSent, false},
                    WebCase{"SentAndWaiting", PublishState::Sent, false, MsgYes, kFinishSentAsk, false},
                    WebCase{"SentAndLetGo", PublishState::Sent, false, MsgNo, kFinishSentAsk, true},
                    WebCase{"Accepted", PublishState::Accepted, false, MsgNone, "", true}),
    [](const auto &info) { return std::string(info.param.name); });

// Without a web code: the no-show handling of the barring rule, for individual events only.
struct NoShowCase {
    const char *name;
    // Of the values tried, 0 and 2 leave the handling uncalled and -1 calls it.
    double deduct;
    // An answer of 0 lets the finish go on, while -1 stops it with the heat left unfinished.
    int answer;      // what the handling returns
    bool called;
    bool finished;
};

class NoShowRule : public FinishHeatTest, public testing::WithParamInterface<NoShowCase> {};

TEST_P(NoShowRule, RunsOnlyUnderTheBarringRuleAndMayStopTheFinish)
{
    const NoShowCase &c = GetParam();
    typeHeats();
    open(1, RoundKind::Track, ResultEntryMeet::gerID(kE100, 0), 1);
    entry.settings.deduct = c.deduct;
    const ResultEntry::FinishOutcome out = entry.finishHeat({false, noShows(c.answer)});
    // Comparing the whole list also catches a second call or another action name.
    EXPECT_EQ(noShowCalls, c.called ? QStringList{QStringLiteral("完成")} : QStringList());
    EXPECT_EQ(out.kind, c.finished ? Kind::Finished : Kind::Refused);
    EXPECT_EQ(heat(kE100, 0, 1).left(2), c.finished ? QStringLiteral("CJ") : QStringLiteral("|0"));
}

// The two cases without a call still carry the answer -1, so a handling run by mistake would
// refuse the finish as well as appear in the list.
INSTANTIATE_TEST_SUITE_P(Cases, NoShowRule,
                         testing::Values(NoShowCase{"NoRule", 0, -1, false, true},
                                         NoShowCase{"PointsDeducted", 2, -1, false, true},
                                         NoShowCase{"BarredAndHandled", -1, 0, true, true},
                                         NoShowCase{"BarredAndUndecided", -1, -1, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
