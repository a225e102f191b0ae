// Placing rounds in the timetable's units without a window: the start arithmetic of track and
// field units, the order limits of an event's rounds, block moves, the start editors' keys and
// ranges, the unit-start question, the refusal of a start past midnight and what SaveUnit writes.
#include "scheduling/unitschedule.h"

#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// A round without a start argument has an empty bsTime, like those waiting in the lists. Only
// roundID 6 gets the label 决; other values, 12 included, get 预.
TimetableRound schedRound(int gID, int eventID, int roundID, const QString &event, int duration, const QString &start = {})
{
    TimetableRound r;
    r.gID = gID;
    r.eventID = eventID;
    r.roundID = roundID;
    // Packs the three keys into one number: group 1, event 104, round 6 gives 1010406. The event
    // must stay below 10000 and the round below 100, or they would run into the next key's digits.
    // The qint64 casts keep a large group number from overflowing int.
    r.gerID = qint64(gID) * 1000000 + qint64(eventID) * 100 + roundID;
    r.gName = QStringLiteral("甲组");
    r.sex = QStringLiteral("男");
    r.event = event;
    r.label = roundID == 6 ? QStringLiteral("决") : QStringLiteral("预");
    r.duration = duration;
    r.bsTime = start;
    return r;
}

// Afternoon units must pass false for morning, because the default is a morning unit.
ScheduleGrid schedGrid(int gcID, TimetableKind kind, const QString &start, const QList<TimetableRound> &rows, bool morning = true)
{
    ScheduleGrid g;
    g.gcID = gcID;
    g.kind = kind;
    g.start = start;
    g.rows = rows;
    g.morning = morning;
    return g;
}

// Gives event and start in row order, so one comparison checks both the sequence and the times.
QStringList schedStarts(const ScheduleGrid &g)
{
    QStringList out;
    for (const TimetableRound &r : g.rows)
        out << r.event + QLatin1Char(' ') + r.bsTime;
    return out;
}

// Track unit 1 at 08:30 with 100米 (15 minutes) and 400米 (16); field unit 1 with 跳远 at 09:00
// and 铅球 at 09:30; unit 2's grids empty; 200米 (10) and 铁饼 in the lists.
class UnitScheduleTest : public testing::Test {
protected:
    // The tests address grids by the order of these addGrid calls: 0 is unit 1 track, 1 is unit 1
    // field, 2 is unit 2 track, 3 is unit 2 field. Reordering them would redirect every index used
    // below.
    void SetUp() override
    {
        s.addGrid(schedGrid(1, TimetableKind::Track, QStringLiteral("08:30"),
                            {schedRound(1, 101, 6, QStringLiteral("100米"), 15, QStringLiteral("08:30")),
                             schedRound(1, 104, 6, QStringLiteral("400米"), 16, QStringLiteral("08:45"))}));
        s.addGrid(schedGrid(1, TimetableKind::Field, QStringLiteral("09:00"),
                            {schedRound(1, 151, 6, QStringLiteral("跳远"), 60, QStringLiteral("09:00")),
                             schedRound(1, 155, 6, QStringLiteral("铅球"), 60, QStringLiteral("09:30"))}));
        s.addGrid(schedGrid(2, TimetableKind::Track, QStringLiteral("14:30"), {}, false));
        s.addGrid(schedGrid(2, TimetableKind::Field, QStringLiteral("14:30"), {}, false));
        s.setList(TimetableKind::Track, {schedRound(1, 102, 6, QStringLiteral("200米"), 10)});
        s.setList(TimetableKind::Field, {schedRound(1, 156, 6, QStringLiteral("铁饼"), 60)});
    }
    UnitSchedule s;
    QString error;
};

} // namespace

TEST_F(UnitScheduleTest, TrackRoundsRunOneAfterAnotherAndCloseTheGapWhenTakenOut)
{
    // The arguments are the row in the list (from 0), the grid, and how many rows stay above the
    // new one. With one row above, 200米 starts at 08:30 plus 15 minutes, 08:45, and its own 10
    // minutes push 400米 to 08:55.
    ASSERT_TRUE(s.InsertRoundInUnit(0, 0, 1, &error));
    EXPECT_EQ(schedStarts(s.grid(0)),
              (QStringList{QStringLiteral("100米 08:30"), QStringLiteral("200米 08:45"), QStringLiteral("400米 08:55")}));
    // Only the row just inserted is marked.
    EXPECT_EQ(s.grid(0).marks, (QList<bool>{false, true, false}));
    EXPECT_TRUE(s.list(TimetableKind::Track).isEmpty());

    // Here the row counts from 1, so 2 is 200米. 400米 moves up by the 10 minutes that fall free.
    ASSERT_TRUE(s.RemoveRoundFromUnit(0, 2, &error));
    EXPECT_EQ(schedStarts(s.grid(0)), (QStringList{QStringLiteral("100米 08:30"), QStringLiteral("400米 08:45")}));
    ASSERT_EQ(s.list(TimetableKind::Track).size(), 1);
    // Back in the list the round keeps the start it had, for a later return.
    EXPECT_EQ(s.list(TimetableKind::Track)[0].bsTime, QStringLiteral("08:45"));

    // After the last row: the last round's start plus its length.
    ASSERT_TRUE(s.InsertRoundInUnit(0, 0, 2, &error));
    // 400米 starts at 08:45 and lasts 16 minutes, which gives 09:01. The 08:45 that 200米 kept in
    // the list is replaced.
    EXPECT_EQ(s.grid(0).rows.last().bsTime, QStringLiteral("09:01"));
}

TEST_F(UnitScheduleTest, FieldRoundsTakeTheirNeighboursStartAndMoveNothing)
{
    const QStringList before = schedStarts(s.grid(1));
    // The second argument is the number of rows above the gap. The start comes from the round just
    // below it, here 铅球 at 09:30. At the end of the grid there is none below, so the last round's
    // start is used, and at the top it is the first round's 09:00.
    EXPECT_EQ(*s.startAfter(1, 1), QStringLiteral("09:30"));
    EXPECT_EQ(*s.startAfter(1, 2), QStringLiteral("09:30"));
    EXPECT_EQ(*s.startAfter(1, 0), QStringLiteral("09:00"));
    // List row 0 now means 铁饼, because the grid's kind decides which list is used. The same index
    // took 200米 for a track grid. 铅球 keeps its 09:30, so two field rounds may share a start.
    ASSERT_TRUE(s.InsertRoundInUnit(0, 1, 1, &error));
    EXPECT_EQ(schedStarts(s.grid(1)),
              (QStringList{QStringLiteral("跳远 09:00"), QStringLiteral("铁饼 09:30"), QStringLiteral("铅球 09:30")}));
    // An empty grid gives the unit's start.
    EXPECT_EQ(*s.startAfter(3, 0), QStringLiteral("14:30"));
    EXPECT_EQ(*s.startAfter(2, 0), QStringLiteral("14:30"));
}

TEST_F(UnitScheduleTest, MovingToAnotherUnitClosesTheSourceAndPushesTheTarget)
{
    // The arguments are the source grid, its row from 1, the target grid and the rows above the
    // drop. 400米 becomes the first row of the source and takes over the 08:30 start.
    ASSERT_TRUE(s.MoveRoundToUnit(0, 1, 2, 0, &error));
    EXPECT_EQ(schedStarts(s.grid(0)), QStringList{QStringLiteral("400米 08:30")});
    EXPECT_EQ(schedStarts(s.grid(2)), QStringList{QStringLiteral("100米 14:30")});
    // The same call now moves 400米, which has become row 1. It goes in above 100米 and lasts 16
    // minutes, so 100米 is pushed from 14:30 to 14:46.
    ASSERT_TRUE(s.MoveRoundToUnit(0, 1, 2, 0, &error));
    EXPECT_EQ(schedStarts(s.grid(2)), (QStringList{QStringLiteral("400米 14:30"), QStringLiteral("100米 14:46")}));
    EXPECT_TRUE(s.grid(0).rows.isEmpty());
}

TEST_F(UnitScheduleTest, ABlockOfThreeMovedToTheEndKeepsItsOrderAndTheUnitsSpan)
{
    s.setList(TimetableKind::Track, {schedRound(1, 102, 6, QStringLiteral("200米"), 10),
                                 schedRound(1, 103, 6, QStringLiteral("800米"), 20)});
    // One mark for each list row, so the marks are set after setList has replaced the rows.
    s.listMarks(TimetableKind::Track) = {true, true};
    ASSERT_TRUE(s.ScheduleMarked(0, 2, &error));
    // 100米 08:30, 400米 08:45, 200米 09:01, 800米 09:11: ends at 09:31.
    EXPECT_EQ(schedStarts(s.grid(0)).last(), QStringLiteral("800米 09:11"));
    // The block is given by its first and last row, both counted from 1 and included. The drop
    // place counts the rows above it with the block still in its old position. A call that would
    // change nothing returns false, so false is not always an error.
    EXPECT_FALSE(s.moveBlock(0, 1, 3, 0, &error)) << "just before the block: nothing moves";
    // Place 4 is behind the last row. 800米 comes first at 08:30 and lasts 20 minutes, then 100米
    // follows at 08:50, 400米 at 09:05 and 200米 at 09:21, whose 10 minutes end at 09:31 as before.
    ASSERT_TRUE(s.moveBlock(0, 1, 3, 4, &error)) << error.toStdString();
    EXPECT_EQ(schedStarts(s.grid(0)), (QStringList{QStringLiteral("800米 08:30"), QStringLiteral("100米 08:50"),
                                                   QStringLiteral("400米 09:05"), QStringLiteral("200米 09:21")}));
    // And back to the top.
    ASSERT_TRUE(s.moveBlock(0, 2, 4, 0, &error));
    EXPECT_EQ(schedStarts(s.grid(0)), (QStringList{QStringLiteral("100米 08:30"), QStringLiteral("400米 08:45"),
                                                   QStringLiteral("200米 09:01"), QStringLiteral("800米 09:11")}));
}

TEST_F(UnitScheduleTest, ScheduledMarksKeepTheListsOrderAndMarkTheNewRows)
{
    s.setList(TimetableKind::Track, {schedRound(1, 102, 6, QStringLiteral("200米"), 10),
                                 schedRound(1, 103, 6, QStringLiteral("800米"), 20),
                                 schedRound(1, 105, 6, QStringLiteral("1500米"), 30)});
    s.listMarks(TimetableKind::Track) = {true, false, true};
    // Place 5 lies beyond the end of the empty grid, and the rounds still go in from its first
    // row. 200米 takes the unit's 14:30 and 1500米 follows 10 minutes later. The unmarked 800米
    // between them stays in the list.
    ASSERT_TRUE(s.ScheduleMarked(2, 5, &error));
    EXPECT_EQ(schedStarts(s.grid(2)), (QStringList{QStringLiteral("200米 14:30"), QStringLiteral("1500米 14:40")}));
    EXPECT_EQ(s.grid(2).marks, (QList<bool>{true, true}));
    ASSERT_EQ(s.list(TimetableKind::Track).size(), 1);
    EXPECT_EQ(s.list(TimetableKind::Track)[0].event, QStringLiteral("800米"));
}

TEST_F(UnitScheduleTest, AStartPastMidnightRefusesTheWholeChange)
{
    s.grid(2).start = QStringLiteral("23:50");
    s.setList(TimetableKind::Track, {schedRound(1, 102, 6, QStringLiteral("200米"), 10),
                                 schedRound(1, 103, 6, QStringLiteral("800米"), 20)});
    s.listMarks(TimetableKind::Track) = {true, true};
    // A full copy, so that grid 0 can be compared after the refused changes below.
    const UnitSchedule before = s;
    // 200米 at 23:50, then 800米 would start at 00:00 of the next day.
    EXPECT_FALSE(s.ScheduleMarked(2, 0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("800米"))) << error.toStdString();
    // 200米 would have fitted at 23:50, but it is not placed either. The change is made whole or
    // not at all, and both rounds stay in the list.
    EXPECT_TRUE(s.grid(2).rows.isEmpty());
    EXPECT_EQ(s.list(TimetableKind::Track).size(), 2);
    // A new start or a shift that would pass midnight is refused as well.
    EXPECT_FALSE(s.setRoundStart(0, 1, QStringLiteral("23:50"), &error));
    // The shift is in minutes. 960 of them would take 08:30 to 00:30 of the next day.
    EXPECT_FALSE(s.shiftGrid(0, 16 * 60, &error));
    EXPECT_EQ(schedStarts(s.grid(0)), schedStarts(before.grid(0)));
}

namespace {

// One place to drop the semi-final: target is the grid index and p the number of rows above the
// drop.
struct LimitCase {
    const char *name;
    int target, p;
    bool allowed;
};

} // namespace

// The heats of 100米 (roundID 1) in unit 1's track grid (grid 0) at row 1, its final (roundID 6)
// in unit 2's track grid (grid 2) at row 2. Dragging the semi-final (roundID 3) must land after
// the heats and before the final.
class OrderLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(OrderLimitTest, TheRoundGoesBetweenItsEarlierAndLaterRounds)
{
    UnitSchedule s;
    s.addGrid(schedGrid(1, TimetableKind::Track, QStringLiteral("08:30"),
                        {schedRound(1, 101, 1, QStringLiteral("100米"), 15, QStringLiteral("08:30")),
                         schedRound(1, 104, 6, QStringLiteral("400米"), 16, QStringLiteral("08:45"))}));
    s.addGrid(schedGrid(1, TimetableKind::Field, QStringLiteral("08:30"), {}));
    s.addGrid(schedGrid(2, TimetableKind::Track, QStringLiteral("14:30"),
                        {schedRound(1, 104, 1, QStringLiteral("400米"), 16, QStringLiteral("14:30")),
                         schedRound(1, 101, 6, QStringLiteral("100米"), 15, QStringLiteral("14:46"))}, false));
    s.addGrid(schedGrid(2, TimetableKind::Field, QStringLiteral("14:30"), {}, false));
    // The dragged round is in no grid or list here, as the search needs only its keys. Positions
    // in the result are the grid index and the row from 1. The 400米 rows belong to another event
    // and stay out.
    const SiblingMarks m = s.HighlightSiblingRounds({schedRound(1, 101, 3, QStringLiteral("100米"), 15)}, TimetableKind::Track);
    EXPECT_EQ(m.red, (QList<GridPos>{{0, 1}, {2, 2}}));
    EXPECT_EQ(m.limits.earlier, (GridPos{0, 1}));
    EXPECT_EQ(m.limits.later, (GridPos{2, 2}));
    // Depends only on the limits and the place. With the heats at row 1 of grid 0, p must be at
    // least 1 there. With the final at row 2 of grid 2, p may be at most 1, since p 2 would be
    // below it. Grids in between are open.
    EXPECT_EQ(UnitSchedule::dropAllowed(m.limits, GetParam().target, GetParam().p), GetParam().allowed);
}

// The name becomes part of the test's name, so gtest needs it unique and made of letters and
// digits. Target 4 is past the four grids set up above, which works because the check compares
// positions and does not look into a grid.
INSTANTIATE_TEST_SUITE_P(
    HeatsAndFinal, OrderLimitTest,
    testing::Values(LimitCase{"AboveTheHeatsInTheirUnit", 0, 0, false}, LimitCase{"BelowTheHeats", 0, 1, true},
                    LimitCase{"EndOfTheHeatsUnit", 0, 2, true}, LimitCase{"TopOfTheFinalsUnit", 2, 0, true},
                    LimitCase{"JustAboveTheFinal", 2, 1, true}, LimitCase{"BelowTheFinal", 2, 2, false},
                    LimitCase{"AUnitAfterTheFinal", 4, 0, false}),
    [](const testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

TEST(UnitScheduleSiblings, AFinalCannotGoBeforeItsHeatsAndSubEventsGoAnywhere)
{
    UnitSchedule s;
    s.addGrid(schedGrid(1, TimetableKind::Track, QStringLiteral("08:30"), {}));
    s.addGrid(schedGrid(1, TimetableKind::Field, QStringLiteral("08:30"),
                        {schedRound(1, 1105, 12, QStringLiteral("跳远"), 60, QStringLiteral("09:00"))}));
    s.addGrid(schedGrid(2, TimetableKind::Track, QStringLiteral("14:30"),
                        {schedRound(1, 101, 1, QStringLiteral("100米"), 15, QStringLiteral("14:30")),
                         schedRound(1, 1101, 12, QStringLiteral("100米"), 15, QStringLiteral("14:45"))}, false));
    // The final: its heats are in unit 2, so unit 1 and the top of unit 2 are refused.
    const SiblingMarks fin = s.HighlightSiblingRounds({schedRound(1, 101, 6, QStringLiteral("100米"), 15)}, TimetableKind::Track);
    EXPECT_FALSE(UnitSchedule::dropAllowed(fin.limits, 0, 0));
    EXPECT_FALSE(UnitSchedule::dropAllowed(fin.limits, 2, 0));
    EXPECT_TRUE(UnitSchedule::dropAllowed(fin.limits, 2, 1));
    // A sub-event round: its combined event's other sub-events of the same sex turn red, in
    // track and field grids alike, and set no limit.
    const SiblingMarks sub = s.HighlightSiblingRounds({schedRound(1, 1103, 12, QStringLiteral("铅球"), 60)}, TimetableKind::Field);
    // Events 1105 and 1101 turn red for 1103. The heats at row 1 of grid 2 are also called 100米
    // but belong to event 101, so they are matched by event number and not by name.
    EXPECT_EQ(sub.red, (QList<GridPos>{{1, 1}, {2, 2}}));
    // Grid 1 already holds one of the red rounds and grid 3 comes after both, yet the top of
    // either is allowed.
    for (const int target : {1, 3})
        EXPECT_TRUE(UnitSchedule::dropAllowed(sub.limits, target, 0));
}

TEST_F(UnitScheduleTest, ANewStartMovesTheTrackRowsBelowAndNeverGoesBeforeTheRoundAbove)
{
    // The first row may move away from the unit's 08:30. 400米 follows at 08:40 plus 15 minutes,
    // 08:55.
    ASSERT_TRUE(s.setRoundStart(0, 1, QStringLiteral("08:40"), &error));
    EXPECT_EQ(schedStarts(s.grid(0)), (QStringList{QStringLiteral("100米 08:40"), QStringLiteral("400米 08:55")}));
    // From the second round on (the choice left open), before the round above is refused.
    EXPECT_FALSE(s.setRoundStart(0, 2, QStringLiteral("08:35"), &error));
    EXPECT_EQ(error, QStringLiteral("设置的比赛时间 小于 上一个项目的比赛时间"));
    // In a field grid no other round moves, and order is no rule.
    ASSERT_TRUE(s.setRoundStart(1, 2, QStringLiteral("08:00"), &error));
    EXPECT_EQ(schedStarts(s.grid(1)), (QStringList{QStringLiteral("跳远 09:00"), QStringLiteral("铅球 08:00")}));
    // A negative shift moves the rows earlier: 08:40 and 08:55 become 08:30 and 08:45. These
    // results also show that the refused 08:35 left no trace.
    ASSERT_TRUE(s.shiftGrid(0, -10, &error));
    EXPECT_EQ(schedStarts(s.grid(0)), (QStringList{QStringLiteral("100米 08:30"), QStringLiteral("400米 08:45")}));
}

TEST(UnitScheduleSave, SaveUnitWritesEveryRowAndTakesTheRemovedOutOfTheirUnit)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    meet.addGroup(1, QStringLiteral("甲组"));
    const int m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int m400 = meet.addCatalogueEvent(104, QStringLiteral("男子"), QStringLiteral("400米"));
    for (const int e : {m100, m400}) {
        meet.addGroupEvent(1, e);
        meet.addRound(1, e, 6, 1);
    }
    // 400米 starts out in unit 3, not in the unit being saved, with a position and start of its own
    // so that it shows which of them survive.
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 3, timeID = 7, bsTime = '10:00' WHERE eventID = %1").arg(m400)});
    UnitSchedule s;
    s.addGrid(schedGrid(2, TimetableKind::Track, QStringLiteral("14:30"),
                        {schedRound(1, m100, 6, QStringLiteral("100米"), 15, QStringLiteral("14:30"))}, false));
    QString error;
    // The last argument holds the keys of the rounds taken out, packed as in schedRound. Their
    // rows are found by key, whichever unit they were in.
    ASSERT_TRUE(s.SaveUnit(meet.da(), 0, &error, {qint64(1) * 1000000 + m400 * 100 + 6})) << error.toStdString();
    // 100米 gets unit 2, and position 1 from its place in the grid. 400米 only loses its unit:
    // position 7 and the start 10:00 stay in the table.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID % 1000, gcID, timeID, bsTime FROM tb_ER ORDER BY eventID")),
              (QStringList{QStringLiteral("101|2|1|14:30"), QStringLiteral("104|0|7|10:00")}));

    // A failing write changes nothing and says why.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON tb_ER BEGIN SELECT RAISE(ABORT, 'locked'); END")});
    // Changes the grid in memory only, so the 14:30 read back below proves that nothing was
    // written.
    s.grid(0).rows[0].bsTime = QStringLiteral("15:00");
    EXPECT_FALSE(s.SaveUnit(meet.da(), 0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("locked"))) << error.toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT bsTime FROM tb_ER WHERE eventID = %1").arg(m100)), QStringList{QStringLiteral("14:30")});
}

namespace {

// morning picks the half-day. unitStart tells the editor of a unit's start from that of a single
// round, which has different limits.
struct KeyCase {
    const char *typed;
    bool morning, unitStart;
    const char *expect; // the text the editor holds after the keys, "" where a key was refused
};

// Keeps the test names stable from run to run (the default prints the struct's bytes, pointers
// included).
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.typed << (c.morning ? " am" : " pm") << (c.unitStart ? " unit" : "");
}

// Types the keys one by one at caret 0, 1, 3, 4; a refused key stops the case.
QString typeStart(const QString &keys, bool morning, bool unitStart)
{
    // The editor's empty text, five characters with the colon fixed at index 2. That is why the
    // carets below skip 2. There are four of them, so keys may hold four characters at most.
    QString text = QStringLiteral("  :  ");
    const int caret[] = {0, 1, 3, 4};
    for (int i = 0; i < keys.size(); ++i) {
        // Checked against the text typed so far, so a second digit can depend on the first. In a
        // morning round 4 is refused after 1 but would be fine as a minute digit.
        if (!startKeyAllowed(text, caret[i], keys[i], morning, unitStart))
            return {};
        text[caret[i]] = keys[i];
    }
    return text;
}

} // namespace

class StartKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(StartKeyTest, DigitsFitTheCaretAndTheHalfDay)
{
    const KeyCase &c = GetParam();
    // A refused case returns a null QString, which Qt compares as equal to the empty expected
    // text.
    EXPECT_EQ(typeStart(QString::fromLatin1(c.typed), c.morning, c.unitStart), QString::fromLatin1(c.expect)) << c.typed;
}

// A morning round takes the hours 07 to 13, so 2 fails as the first key and 06 at the second. 0760
// fails at the 6, which cannot begin the minutes. 2305 passes key by key although it is after
// 23:00, and the check on commit catches it. Unit starts are narrower: 12 is refused in the
// morning and 22 in the afternoon.
INSTANTIATE_TEST_SUITE_P(
    Keys, StartKeyTest,
    testing::Values(KeyCase{"0700", true, false, "07:00"}, KeyCase{"1359", true, false, "13:59"},
                    KeyCase{"14", true, false, ""}, KeyCase{"06", true, false, ""}, KeyCase{"2", true, false, ""},
                    KeyCase{"0760", true, false, ""}, KeyCase{"2300", false, false, "23:00"},
                    KeyCase{"2305", false, false, "23:05"}, KeyCase{"11", false, false, ""},
                    KeyCase{"24", false, false, ""}, KeyCase{"1159", true, true, "11:59"}, KeyCase{"12", true, true, ""},
                    KeyCase{"1200", false, true, "12:00"}, KeyCase{"2159", false, true, "21:59"},
                    KeyCase{"22", false, true, ""}, KeyCase{"0700", true, true, "07:00"}));

TEST(UnitScheduleStarts, RangesOnCommitAndTheQuestionWhenAUnitStartMoves)
{
    QString title;
    // An empty result means accepted, and the bounds belong to the range: 14:00 passes and 14:01
    // does not.
    EXPECT_EQ(roundStartRefusal(QStringLiteral("14:00"), true, &title), QString());
    EXPECT_EQ(roundStartRefusal(QStringLiteral("14:01"), true, &title), QStringLiteral("上午项目比赛时间须在 07:00～14:00 范围内"));
    EXPECT_EQ(title, QStringLiteral("项目比赛时间不合理！"));
    EXPECT_EQ(roundStartRefusal(QStringLiteral("23:00"), false, &title), QString());
    // The same 23:05 that the keys let through is refused here.
    EXPECT_EQ(roundStartRefusal(typedStart(QStringLiteral("23:05")), false, &title),
              QStringLiteral("下午项目比赛时间须在 12:00～23:00 范围内"));
    // A half-filled editor gets the same range message as a start that is too late or too early.
    EXPECT_EQ(roundStartRefusal(typedStart(QStringLiteral("1_:  ")), false, &title),
              QStringLiteral("下午项目比赛时间须在 12:00～23:00 范围内"));
    EXPECT_EQ(unitStartRefusal(QStringLiteral("22:01"), false, &title), QStringLiteral("下午开始时间须在 12:00～22:00 范围内"));
    EXPECT_EQ(title, QStringLiteral("开赛时间不合理！"));
    EXPECT_EQ(unitStartRefusal(QStringLiteral("07:00"), true, &title), QString());

    // The question takes only the part before the space, so the count of rounds at the end does
    // not appear in it.
    const QString caption = QStringLiteral("5月1日（六）上午（径赛） 3项决");
    // The sign chooses 推迟 or 提前 and the amount is shown without it. 75 minutes become 1小时15分,
    // exactly 60 stay 60分, and 120 become 2小时 with no minutes part.
    EXPECT_EQ(unitShiftQuestion(caption, 75),
              QStringLiteral("5月1日（六）上午（径赛）\r\n\r\n各项目都 推迟 1小时15分 开始吗？\r\n\r\n若不是，手动修改各项开始时间"));
    EXPECT_TRUE(unitShiftQuestion(caption, 60).contains(QStringLiteral("各项目都 推迟 60分 开始吗？")));
    EXPECT_TRUE(unitShiftQuestion(caption, -30).contains(QStringLiteral("各项目都 提前 30分 开始吗？")));
    EXPECT_TRUE(unitShiftQuestion(caption, 120).contains(QStringLiteral("各项目都 推迟 2小时 开始吗？")));
}
