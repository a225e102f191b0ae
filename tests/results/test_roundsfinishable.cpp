// Every round can still be finished, whatever steps came before: a round whose next round was
// drawn from it holds the marks the draw used, and nobody leaves a round while he stands in a
// later round of the event that has run. A small meet: the 100 m heats (two heats of four, the
// winner of each and the next two fastest go on) typed and finished, the round opened as a
// whole where its marks are worked out on loading, then each case one step through the logic
// its window calls:
//   heat 1: 101 10.50, 102 10.80, 103 11.00, 104 11.40
//   heat 2: 105 10.60, 106 10.70, 107 11.20, 108 11.30
// who go on: 101 Q, 105 Q, 106 q, 102 q.
#include "results/resultentry.h"

#include "results/advancement.h"
#include "results/roundstandings.h"
#include "scheduling/groupingstore.h"
#include "scheduling/heatgrid.h"
#include "scheduling/lateentries.h"
#include "scheduling/seeding.h"
#include "support/qstringprinter.h"
#include "openheat.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRfE100 = 1101;
const RoundKey kRfHeats{1, kRfE100, 0};
const RoundKey kRfFinal{1, kRfE100, 6};

class RoundsFinishableTest : public testing::Test {
protected:
    FixtureMeet meet;
    MsgBoxHook boxes;
    ResultEntry entry{meet.da(), meet.folder()};

    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、1、3、9', pScore = '9、7、6、5、4、3、2、1' WHERE gID = 1")});
        const int t1 = meet.addTeam(1, 1, QStringLiteral("一中"));
        const int t2 = meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, kRfE100);
        meet.addRound(1, kRfE100, 0, 2, 1, QStringLiteral("Y"));
        meet.addRound(1, kRfE100, 6, 1, 2, QStringLiteral("N"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛', MC = 1, CJ = 2, timeID = 1 WHERE roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', CJ = 8, timeID = 1 WHERE roundID = 6")});
        for (const int h : {1, 2, 100})
            meet.addHeat(1, kRfE100, 0, h);
        meet.addHeat(1, kRfE100, 6, 1);
        for (int i = 0; i < 8; ++i) {
            meet.addAthlete(101 + i, i % 2 ? t2 : t1, QStringLiteral("百米%1").arg(i + 1));
            meet.addEntry(101 + i, 1, kRfE100);
            ResultEntryMeet::result(meet, kRfE100, 0, i / 4 + 1, i % 4 + 1, 101 + i);
        }
        ASSERT_TRUE(entry.loadSettings());
        typeAndFinish(1, {{101, "10.50"}, {102, "10.80"}, {103, "11.00"}, {104, "11.40"}});
        typeAndFinish(2, {{105, "10.60"}, {106, "10.70"}, {107, "11.20"}, {108, "11.30"}});
        boxes.clear();
    }

    void open(const RoundKey &round, int sgID, ListFilter filter = ListFilter::Unfinished)
    {
        openHeat(entry, round.roundID == 0 ? 1 : 2, RoundKind::Track, round.gerID(), sgID, filter);
    }
    void typeAndFinish(int heat, const QList<std::pair<qint64, const char *>> &results)
    {
        open(kRfHeats, heat);
        for (const auto &[athID, result] : results)
            ASSERT_TRUE(entry.editResult(athID, QString::fromUtf8(result)).ok);
        ASSERT_TRUE(entry.rank().ok);
        ASSERT_EQ(entry.finishHeat({}).kind, ResultEntry::FinishOutcome::Kind::Finished);
    }
    // The round as a whole, as its heats stand finished: ranked as it opens, written only by
    // the operator's own step.
    void openAllHeats() { open(kRfHeats, HeatView::AllHeats); }
    // The qualifiers handed over and the final drawn from them, as the wizard saves it.
    void drawFinal()
    {
        QString error;
        const std::optional<HandOver> h = entry.handOver(nullptr, &error);
        ASSERT_TRUE(h) << error.toStdString();
        HeatGrid grid;
        int heats = 1;
        ASSERT_TRUE(SnakeSeedHeats(grid, parseNextRoundAths(h->NextRoundAths), heats, QStringLiteral("决赛"), 0));
        GroupingSaveOptions options;
        options.nextRound = true;
        ASSERT_TRUE(SaveGrouping(meet.da(), kRfFinal, grid, options, &error)) << error.toStdString();
    }
    // The final run: a result typed in it.
    void runFinal()
    {
        ResultEntry final(meet.da(), meet.folder());
        ASSERT_TRUE(final.loadSettings());
        openHeat(final, 2, RoundKind::Track, kRfFinal.gerID(), 1);
        ASSERT_TRUE(final.editResult(102, QStringLiteral("10.75")).ok);
    }
    QStringList marks()
    {
        return meet.rows(QStringLiteral("SELECT athID, isQq FROM tb_Result WHERE roundID = 0 AND isQq IN ('Q', 'q') ORDER BY athID"));
    }
    QStringList everything()
    {
        return meet.rows(QStringLiteral("SELECT gID, eventID, roundID, sgID, LO, athID, result, pos, mpos, isQq, score"
                                        " FROM tb_Result ORDER BY roundID, athID"))
               + meet.rows(QStringLiteral("SELECT athID, gID, eventID FROM tb_Sign ORDER BY athID"))
               + meet.rows(QStringLiteral("SELECT roundID, sgID, state FROM tb_SG ORDER BY roundID, sgID"));
    }
};

const QStringList kRfMarks{"101|Q", "102|q", "105|Q", "106|q"};

// The marks the round shows as it opens, worked out but not yet held, are the marks the draw
// uses: they are stored as the qualifiers are handed over, and the round is finished after the
// final ran.
TEST_F(RoundsFinishableTest, TheMarksADrawUsesAreStoredAndTheRoundFinishesAfterTheFinalRan)
{
    openAllHeats();
    EXPECT_TRUE(marks().isEmpty()) << "the loading of a view of finished heats writes nothing";
    drawFinal();
    EXPECT_EQ(marks(), kRfMarks);
    runFinal();
    openAllHeats();
    ASSERT_TRUE(entry.rank().ok);
    EXPECT_EQ(marks(), kRfMarks);
    EXPECT_EQ(entry.finishHeat({}).kind, ResultEntry::FinishOutcome::Kind::Finished) << boxes.shown().value(0).prompt.toStdString();
    EXPECT_FALSE(boxes.anyContains(NeedGroupedNote));
}

// A meet left by an older program: its final drawn from marks never stored, and run. No draw
// can change a final that has run, so finishing the round no longer sends the operator to one.
TEST_F(RoundsFinishableTest, ARoundWhoseMarksWereNeverStoredStillFinishesOnceItsNextRoundRan)
{
    openAllHeats();
    drawFinal();
    runFinal();
    meet.exec({QStringLiteral("UPDATE tb_Result SET isQq = '' WHERE roundID = 0")});
    openAllHeats();
    ASSERT_TRUE(entry.rank().ok);
    EXPECT_EQ(entry.finishHeat({}).kind, ResultEntry::FinishOutcome::Kind::Finished) << boxes.shown().value(0).prompt.toStdString();
    EXPECT_FALSE(boxes.anyContains(NeedGroupedNote));
}

// Nobody leaves the heats while he stands in a final that has run: the withdrawal and the
// replacement are refused naming the final; a final drawn but not run lets them go as before.
TEST_F(RoundsFinishableTest, AnAthleteWhoRanInTheFinalCannotLeaveTheHeats)
{
    openAllHeats();
    drawFinal();
    struct Case {
        const char *name;
        bool finalRan;
        bool replace;
        bool refused;
    };
    const Case cases[] = {
        {"withdrawn after the final ran", true, false, true},
        {"replaced after the final ran", true, true, true},
        {"withdrawn while the final has not run", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SqlBatch trial(meet.da(), SqlBatch::OwnFailure{});
        if (c.finalRan)
            runFinal();
        const QStringList before = everything();
        boxes.clear();
        boxes.answer(MsgYes);
        QString error;
        bool done = false;
        if (c.replace) {
            LateEntry late;
            late.round = kRfHeats;
            late.candidate = 0;
            late.heat = 1;
            late.position = 2;
            late.replaced = 102;
            meet.addAthlete(109, 1001, QStringLiteral("替补"));
            qint64 next = -1;
            late.candidate = 109;
            done = placeLateEntry(meet.da(), late, {}, next, &error).has_value();
        } else {
            done = withdrawLateEntry(meet.da(), kRfHeats, 102, QStringLiteral("男"), &error);
        }
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(done, !c.refused);
        if (c.refused) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("甲组 男子100米 决赛"))) << boxes.shown()[0].prompt.toStdString();
            EXPECT_EQ(everything(), before);
        }
        trial.rollback();
    }
}

// Leaving the final first, then the heats: no circle between the two.
TEST_F(RoundsFinishableTest, AnAthleteLeavesTheFinalFirstAndThenTheHeats)
{
    openAllHeats();
    drawFinal();
    runFinal();
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    QString error;
    ASSERT_TRUE(withdrawLateEntry(meet.da(), kRfFinal, 102, QStringLiteral("男"), &error)) << error.toStdString();
    ASSERT_TRUE(withdrawLateEntry(meet.da(), kRfHeats, 102, QStringLiteral("男"), &error)) << error.toStdString();
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = 102")), 0);
}

// A round drawn again from the round before may not leave out one who ran in the round after
// it: heats, a semi-final and a final, the semi-final typed but open, the final run.
TEST_F(RoundsFinishableTest, ARoundIsNotDrawnAgainWithoutOneWhoRanInTheRoundAfterIt)
{
    const RoundKey semi{1, kRfE100, 4};
    meet.addRound(1, kRfE100, 4, 1, 1, QStringLiteral("N"));
    meet.addHeat(1, kRfE100, 4, 1);
    for (const int a : {101, 102, 105, 106})
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result, pos, mpos, pp)"
                                  " VALUES (1, 1101, 4, 1, %1, %1, '10.90', 400000, 400000, 400000)").arg(a),
                   QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, pos, mpos, pp)"
                                  " VALUES (1, 1101, 6, 1, %1, %1, 400000, 400000, 400000)").arg(a)});
    QString error;
    // 102 handed over again: the draw may go on (asked about the results it moves).
    std::optional<NextRoundRedraw> redraw = checkNextRoundRedraw(meet.da(), semi, QStringLiteral("半决赛"), {101, 102, 105, 106}, &error);
    ASSERT_TRUE(redraw) << error.toStdString();
    EXPECT_TRUE(redraw->refusal.isEmpty());
    EXPECT_FALSE(redraw->question.isEmpty());
    // Without him, while the final has not run: asked as before.
    redraw = checkNextRoundRedraw(meet.da(), semi, QStringLiteral("半决赛"), {101, 103, 105, 106}, &error);
    ASSERT_TRUE(redraw);
    EXPECT_TRUE(redraw->refusal.isEmpty());
    // Without him, after he ran in the final: refused, naming the final.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '10.70' WHERE roundID = 6 AND athID = 102")});
    redraw = checkNextRoundRedraw(meet.da(), semi, QStringLiteral("半决赛"), {101, 103, 105, 106}, &error);
    ASSERT_TRUE(redraw);
    EXPECT_TRUE(redraw->refusal.contains(QStringLiteral("甲组 男子100米 决赛"))) << redraw->refusal.toStdString();
}

} // namespace
