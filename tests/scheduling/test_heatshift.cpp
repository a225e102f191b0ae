// The start times that move where a scheduled round's heat count changed: the minutes per heat,
// the rounds each caller's shift walks, and a start that would leave its day.
#include "scheduling/heatshift.h"

#include "core/dataaccess.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// Group 甲组 with 100米 (marked, 09:00) and 200米 (09:30, later in the same unit), and 跳远 at
// 09:30 beside them.
class HeatShiftTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        x = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        y = meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("200米"));
        f = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        // Each event gets a single round with one heat, which is why the updates in this class can
        // pick a round by its event alone.
        for (const int e : {x, y, f}) {
            meet.addGroupEvent(1, e);
            meet.addRound(1, e, 0, 1, 1);
        }
        meet.exec({QStringLiteral("UPDATE tb_ER SET timeID = 1, bsTime = '09:00' WHERE eventID = %1").arg(x),
                   QStringLiteral("UPDATE tb_ER SET timeID = 2, bsTime = '09:30' WHERE eventID = %1").arg(y),
                   QStringLiteral("UPDATE tb_ER SET timeID = 1, bsTime = '09:30' WHERE eventID = %1").arg(f)});
    }
    // Writes the new heat count to gN and the old one, as a mark, to HJF, both for 100米. A null
    // QVariant becomes SQL NULL, so a case can leave out the round's or the catalogue's minutes.
    void mark(int gN, const QString &HJF, const QVariant &MpG, const QVariant &catalogueMpG = 20)
    {
        // The rounds are found through the event id kept in x, but the catalogue row through its
        // own number 102 from SetUp. The two must be changed together.
        meet.exec({QStringLiteral("UPDATE tb_ER SET gN = %1, HJF = '%2', MpG = %3 WHERE eventID = %4")
                       .arg(gN)
                       .arg(HJF)
                       .arg(MpG.isNull() ? QStringLiteral("NULL") : MpG.toString())
                       .arg(x),
                   QStringLiteral("UPDATE tb_evID SET MpG = %1 WHERE evID = 102")
                       .arg(catalogueMpG.isNull() ? QStringLiteral("NULL") : catalogueMpG.toString())});
    }
    // The shift in a batch of its own, as the callers run it.
    HeatShiftOutcome shift(ShiftedRounds scope)
    {
        SqlBatch batch(meet.da());
        const HeatShiftOutcome out = shiftChangedHeatStarts(meet.da(), scope);
        // The batch is expected to finish even when the shift stops at a round that would leave
        // its day. The unchanged rows in that test are therefore the shift's own doing and not a
        // rollback of the batch.
        EXPECT_TRUE(batch.finish());
        return out;
    }
    QString start(int eventID) { return meet.value(QStringLiteral("SELECT bsTime FROM tb_ER WHERE eventID = %1").arg(eventID)).toString(); }

    FixtureMeet meet;
    int x = 0, y = 0, f = 0;
};

} // namespace

TEST_F(HeatShiftTest, TheLaterRoundsMoveByTheMinutesPerHeatOfTheChange)
{
    struct Case {
        const char *name;
        int gN;
        const char *HJF;
        QVariant MpG;
        QVariant catalogueMpG;
        const char *later;
    };
    // The move is new count minus old count, times the minutes. From 09:30, (3 - 2) × 20 gives
    // 09:50, (2 - 3) × 20 gives 09:10, and (4 - 2) × 20 gives 10:10. The catalogue's 5 differs
    // from the round's 20, so taking the wrong one would show. With both empty, 100 minutes lead
    // to 11:10.
    const Case cases[] = {
        {"2 -> 3 heats, 20 minutes each", 3, "<2>", 20, 5, "09:50"},
        {"3 -> 2 heats", 2, "<3>", 20, 5, "09:10"},
        {"changed twice: the first old count holds", 4, "<2><3>", 20, 5, "10:10"},
        {"three more heats", 4, "<1>", 20, 5, "10:30"},
        {"an empty MpG of the round takes the catalogue's", 3, "<2>", QVariant(), 15, "09:45"},
        {"so does a round's MpG of 0", 3, "<2>", 0, 15, "09:45"},
        {"an empty MpG in the catalogue counts 100", 3, "<2>", QVariant(), QVariant(), "11:10"},
        {"no number in the mark moves nothing", 3, "<x>", 20, 5, "09:30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one meet, so 200米 is put back to 09:30 before each of them. The other
        // two starts need no reset because no case may move them.
        meet.exec({QStringLiteral("UPDATE tb_ER SET bsTime = '09:30' WHERE eventID = %1").arg(y)});
        mark(c.gN, QString::fromLatin1(c.HJF), c.MpG, c.catalogueMpG);
        // A mark without a number is counted as well: the last case also gives 1 here and in
        // out.marked, though it moves nothing.
        EXPECT_EQ(roundsWithChangedHeatCount(meet.da(), ShiftedRounds::Track), 1);
        const HeatShiftOutcome out = shift(ShiftedRounds::Track);
        EXPECT_TRUE(out.ok);
        EXPECT_TRUE(out.pastDay.isEmpty());
        EXPECT_EQ(out.marked, 1);
        EXPECT_EQ(start(y), QString::fromLatin1(c.later));
        EXPECT_EQ(start(x), "09:00") << "a marked round does not move itself";
        EXPECT_EQ(start(f), "09:30") << "field rounds keep their own start";
        // Asking with the wider scope shows that no mark is left on any round, so a second shift
        // would not move the starts again.
        EXPECT_EQ(roundsWithChangedHeatCount(meet.da(), ShiftedRounds::All), 0) << "the mark was taken";
    }
}

TEST_F(HeatShiftTest, ThePreChecksShiftMovesEveryRoundOfTheUnitAndKeepsTextBeforeTheMark)
{
    // Only the bracketed part is the mark. The Y in front of it must still be there after the
    // shift.
    mark(3, QStringLiteral("Y<2>"), 20);
    // A track shift leaves marked field rounds to the pre-check.
    meet.exec({QStringLiteral("UPDATE tb_ER SET HJF = '<1>' WHERE eventID = %1").arg(f)});
    EXPECT_EQ(roundsWithChangedHeatCount(meet.da(), ShiftedRounds::Track), 1);
    EXPECT_EQ(roundsWithChangedHeatCount(meet.da(), ShiftedRounds::All), 2);
    const HeatShiftOutcome out = shift(ShiftedRounds::All);
    EXPECT_EQ(out.marked, 2);
    // Every later round of the unit moves, the field round after 100米 too (its own mark, an
    // unchanged count of one heat, adds nothing).
    EXPECT_EQ(start(f), "09:50");
    // Both moved by (3 - 2) × 20 = 20 minutes from 09:30. The long jump's own mark gives (1 - 1) =
    // 0 and is cleared all the same.
    EXPECT_EQ(start(y), "09:50");
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT HJF FROM tb_ER WHERE eventID IN (%1, %2) ORDER BY eventID").arg(x).arg(f)),
              (QStringList{"Y", ""}));
}

TEST_F(HeatShiftTest, AStartThatWouldLeaveItsDayStopsTheShiftAndNamesTheRound)
{
    // One more heat of 20 minutes would take this start to 24:10, past the end of the day.
    meet.exec({QStringLiteral("UPDATE tb_ER SET bsTime = '23:50' WHERE eventID = %1").arg(y)});
    mark(3, QStringLiteral("<2>"), 20);
    const HeatShiftOutcome out = shift(ShiftedRounds::Track);
    // The name is that of the round that would leave the day, not of 100米, whose heat count
    // changed.
    EXPECT_EQ(out.pastDay, "甲组 男子200米");
    EXPECT_EQ(pastDayText(out.pastDay), "甲组 男子200米 的比赛时间调整后将超出当天（00:00～23:59）！");
    EXPECT_EQ(start(y), "23:50");
    // Nothing was moved, so the mark stays and the change of heat count can still be applied
    // later.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT HJF FROM tb_ER WHERE eventID = %1").arg(x)).toString(), "<2>");

    // Earlier than 00:00 neither.
    meet.exec({QStringLiteral("UPDATE tb_ER SET bsTime = '00:10' WHERE eventID = %1").arg(y)});
    // Two heats fewer mean (1 - 3) × 20 = -40 minutes, which would put 00:10 before midnight. 200米
    // still counts as a later round than 100米, although its clock time is now the earlier one.
    mark(1, QStringLiteral("<3>"), 20);
    EXPECT_EQ(shift(ShiftedRounds::All).pastDay, "甲组 男子200米");
    EXPECT_EQ(start(y), "00:10");
}

TEST_F(HeatShiftTest, AMarkedRoundOfNoUnitOnlyLosesItsMark)
{
    // With gcID 0 the round belongs to no unit, so there are no later rounds to move.
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 0 WHERE eventID = %1").arg(x)});
    mark(3, QStringLiteral("<2>"), 20);
    const HeatShiftOutcome out = shift(ShiftedRounds::Track);
    // Such a round is left out of the count, yet its mark is removed, as the last check shows.
    EXPECT_EQ(out.marked, 0);
    EXPECT_EQ(start(y), "09:30");
    EXPECT_EQ(roundsWithChangedHeatCount(meet.da(), ShiftedRounds::All), 0);
}

// A text without a closed, numeric mark gives no value at all, which keeps it apart from a real
// count. Blanks inside the brackets are ignored, and of two marks the first is used.
TEST(HeatMarks, TheOldCountIsTheFirstMarksNumber)
{
    EXPECT_EQ(markedHeatCount("<3>"), 3);
    EXPECT_EQ(markedHeatCount("Y<2><3>"), 2);
    EXPECT_EQ(markedHeatCount("< 4 >"), 4);
    EXPECT_EQ(markedHeatCount("<x>"), std::nullopt);
    EXPECT_EQ(markedHeatCount("<3"), std::nullopt);
    EXPECT_EQ(markedHeatCount(""), std::nullopt);
}
