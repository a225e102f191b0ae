// The timetable's logic: the units of the meet's days and their rebuild when the dates change,
// the unit starts, the rows of the unit grids and of the unscheduled lists in both orders, the
// labels and finals of the captions, and the renumbering of the positions.
#include "scheduling/timetable.h"

#include "core/dataaccess.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// The gerID strings in the order of the list, so comparing two results checks both membership and
// sorting. The expected keys read as group, event and two-digit round: group 1, event 1102, round
// 1 gives 1 × 1000000 + 1102 × 100 + 1 = 1110201.
QStringList timetableKeys(const QList<TimetableRound> &rounds)
{
    QStringList keys;
    for (const TimetableRound &r : rounds)
        keys << QString::number(r.gerID);
    return keys;
}

// Two groups with 100米 (track) and 跳远 (field), each with a heat round and a final.
class TimetableTest : public testing::Test {
protected:
    // Leaves every round without a unit, so a test places just the rounds it needs. The three
    // events in two groups with two rounds each make 12 rounds, 8 of them track and 4 field.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("乙组"));
        // The returned id, not the catalogue number, is what tb_ER stores: catalogue number 102
        // shows up as event 1102 in the expected rows, 202 as 1202 and 152 as 1152.
        m100 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        w100 = meet.addCatalogueEvent(202, QStringLiteral("女子"), QStringLiteral("100米"));
        jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        // Minutes per heat on the track and per athlete in the field; the durations checked later
        // multiply it by 3 heats or by 20 athletes.
        meet.exec({QStringLiteral("UPDATE tb_evID SET MpG = 5")});
        for (const int g : {1, 2})
            for (const int e : {m100, w100, jump}) {
                meet.addGroupEvent(g, e);
                // Round 1 gets three heats and round 6, the final, gets one.
                meet.addRound(g, e, 1, 3);
                meet.addRound(g, e, 6, 1);
            }
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛', athN = 20 WHERE roundID = 1"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', athN = 8 WHERE roundID = 6")});
    }
    // Counts both the first and the last day: days = 1 makes the end equal to the start and still
    // gives two units, days = 3 ends two days after the start and gives six.
    bool rebuild(const QDate &start, int days, QString *error = nullptr)
    {
        return rebuildTimetableUnits(meet.da(), start, start.addDays(days - 1), error);
    }
    // Writes the position straight into tb_ER, past the timetable's own functions, so a test can
    // set up gaps, equal positions or a unit that does not exist. QString::arg fills the lowest
    // numbered marker left, so the calls must stay in the order of %1 to %6.
    void place(int gID, int eventID, int roundID, int gcID, int timeID, const QString &bsTime)
    {
        meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = %1, timeID = %2, bsTime = '%3' "
                                  "WHERE gID = %4 AND eventID = %5 AND roundID = %6")
                       .arg(gcID)
                       .arg(timeID)
                       .arg(bsTime)
                       .arg(gID)
                       .arg(eventID)
                       .arg(roundID)});
    }

    FixtureMeet meet;
    // Filled by SetUp with the ids the meet hands out. GoogleTest builds a new fixture object for
    // each test, so placings do not carry over from one test to the next.
    int m100 = 0, w100 = 0, jump = 0;
    // A Saturday, which the weekday in the expected captions and unit names depends on: 1 May is
    // （六） and 3 May is （一）.
    const QDate may1{2027, 5, 1};
};

} // namespace

TEST_F(TimetableTest, TheUnitsAreTwoADayWithTheirDays)
{
    ASSERT_TRUE(rebuild(may1, 1));
    auto units = readTimetableUnits(meet.da());
    ASSERT_TRUE(units);
    ASSERT_EQ(units->size(), 2);
    EXPECT_EQ(units->at(0).day(), units->at(1).day());
    EXPECT_TRUE(units->at(0).isMorning());
    EXPECT_FALSE(units->at(1).isMorning());

    ASSERT_TRUE(rebuild(may1, 3));
    units = readTimetableUnits(meet.da());
    ASSERT_EQ(units->size(), 6);
    // Collects each day name once, in the order of the units, so three names out of six units show
    // that both halves of a day carry the same name and that the days ascend.
    QStringList days;
    for (const TimetableUnit &u : *units)
        if (!days.contains(u.day()))
            days << u.day();
    EXPECT_EQ(days, (QStringList{QStringLiteral("5月1日"), QStringLiteral("5月2日"), QStringLiteral("5月3日")}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'dateE'")).toString(), QStringLiteral("2027-05-03"));
    // The number of finals is handed in by the caller and only printed, so 3 appears here although
    // no round has been placed.
    EXPECT_EQ(timetableCaption(units->at(0), TimetableKind::Track, 3), QStringLiteral("5月1日（六）上午（径赛） 3项决"));
    EXPECT_EQ(timetableCaption(units->at(5), TimetableKind::Field, 0), QStringLiteral("5月3日（一）下午（田赛） 0项决"));
}

TEST_F(TimetableTest, MovingTheStartKeepsEveryRoundInItsUnitNumber)
{
    ASSERT_TRUE(rebuild(may1, 3));
    place(1, m100, 1, 3, 1, QStringLiteral("09:00"));
    meet.exec({QStringLiteral("UPDATE tb_GC SET gcTime = '09:00' WHERE gcID = 3")});
    // Units 1 and 2 belong to the first day and 3 and 4 to the second, so unit 3 moves from the
    // morning of 2 May to that of 3 May. The round stays tied to the number 3, and only the date
    // under it changes.
    ASSERT_TRUE(rebuild(may1.addDays(1), 3));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gcID, timeID, bsTime FROM tb_ER WHERE gcID > 0")), QStringList{QStringLiteral("3|1|09:00")});
    // The day text is written anew for the shifted date, while the start stored for the unit
    // survives the rebuild.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT GameCell, gcTime FROM tb_GC WHERE gcID = 3")),
              QStringList{QStringLiteral("5月3日（星期一）上午|09:00")});
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'dateS'")).toString(), QStringLiteral("2027-05-02"));
}

TEST_F(TimetableTest, ShorteningTheMeetTakesTheLastUnitsRoundsOutAndLengtheningAddsDefaultStarts)
{
    // Rounds go into units 4, 5 and 6 of a three-day meet. Cutting it to two days leaves units 1
    // to 4, so the round in unit 4 must stay put while the other two fall back to gcID 0.
    ASSERT_TRUE(rebuild(may1, 3));
    place(1, m100, 1, 5, 1, QStringLiteral("09:00"));
    place(1, jump, 1, 6, 2, QStringLiteral("15:00"));
    place(1, m100, 6, 4, 1, QStringLiteral("15:00"));
    // A start that differs from both defaults, 08:30 and 14:30, so that kept units can be told
    // from newly added ones after the meet is lengthened again.
    meet.exec({QStringLiteral("UPDATE tb_GC SET gcTime = '10:00'")});

    ASSERT_TRUE(rebuild(may1, 2));
    EXPECT_EQ(meet.count(QStringLiteral("tb_GC"), QStringLiteral("gcID >= 1")), 4);
    // They lose their unit only; position and start stay for a later placing.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gcID, timeID, bsTime FROM tb_ER WHERE timeID > 0 ORDER BY bsTime, timeID")),
              (QStringList{QStringLiteral("0|1|09:00"), QStringLiteral("4|1|15:00"), QStringLiteral("0|2|15:00")}));
    // A round whose unit was removed has to turn up in the unscheduled list of its own kind, or it
    // could no longer be placed from there.
    const auto track = LoadUnscheduled(meet.da(), TimetableKind::Track, true);
    ASSERT_TRUE(track);
    EXPECT_TRUE(timetableKeys(*track).contains(QStringLiteral("1110201")));
    const auto field = LoadUnscheduled(meet.da(), TimetableKind::Field, true);
    EXPECT_TRUE(timetableKeys(*field).contains(QStringLiteral("1115201")));

    ASSERT_TRUE(rebuild(may1, 3));
    const auto units = readTimetableUnits(meet.da());
    ASSERT_EQ(units->size(), 6);
    // The kept units keep their starts; the new ones start at the defaults.
    EXPECT_EQ(timetableUnitStart(units->at(3), TimetableKind::Track, {}), QStringLiteral("10:00"));
    // Units 5 and 6 were deleted and made again, so their 10:00 is gone: index 4 is a morning and
    // falls back to 08:30, index 5 an afternoon and falls back to 14:30.
    EXPECT_EQ(timetableUnitStart(units->at(4), TimetableKind::Track, {}), QStringLiteral("08:30"));
    EXPECT_EQ(timetableUnitStart(units->at(5), TimetableKind::Field, {}), QStringLiteral("14:30"));
}

TEST_F(TimetableTest, AUnitStartsWithItsFirstRoundElseItsStoredStartElseTheDefault)
{
    ASSERT_TRUE(rebuild(may1, 1));
    // gcTime holds the track start and gcTimeF the field start. Only the morning track start is
    // filled, so the other three combinations have to reach the default. The units are read after
    // this update, since the starts are taken from what was read.
    meet.exec({QStringLiteral("UPDATE tb_GC SET gcTime = '08:00', gcTimeF = '' WHERE gcID = 1"),
               QStringLiteral("UPDATE tb_GC SET gcTime = '', gcTimeF = '' WHERE gcID = 2")});
    place(1, m100, 1, 1, 1, QStringLiteral("9:10"));
    const auto units = readTimetableUnits(meet.da());
    ASSERT_TRUE(units);
    const auto morningTrack = LoadUnitRounds(meet.da(), 1, TimetableKind::Track);
    ASSERT_TRUE(morningTrack);
    ASSERT_EQ(morningTrack->size(), 1);
    EXPECT_EQ(morningTrack->at(0).bsTime, QStringLiteral("09:10")); // the leading 0 a short start lacks

    struct Case {
        const char *name;
        int unit;
        TimetableKind kind;
        QList<TimetableRound> rounds;
        const char *start;
    };
    // The unit here is an index into the list read above, one less than the gcID. The first two
    // cases differ only in the rounds passed in, which shows that the first round wins over the
    // stored start.
    const Case cases[] = {
        {"a first round at 09:10 beats the stored 08:00", 0, TimetableKind::Track, *morningTrack, "09:10"},
        {"no rounds: the stored start", 0, TimetableKind::Track, {}, "08:00"},
        {"empty morning field start", 0, TimetableKind::Field, {}, "08:30"},
        {"empty afternoon field start", 1, TimetableKind::Field, {}, "14:30"},
        {"empty afternoon track start", 1, TimetableKind::Track, {}, "14:30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timetableUnitStart(units->at(c.unit), c.kind, c.rounds), QString::fromLatin1(c.start));
    }
    // Here the unit is given by its gcID. Each call may touch only the column of its kind, so unit
    // 2 keeps an empty gcTime and unit 1 an empty gcTimeF.
    ASSERT_TRUE(storeUnitStart(meet.da(), 2, TimetableKind::Field, QStringLiteral("14:30")));
    ASSERT_TRUE(storeUnitStart(meet.da(), 1, TimetableKind::Track, QStringLiteral("09:10")));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gcID, gcTime, gcTimeF FROM tb_GC ORDER BY gcID")),
              (QStringList{QStringLiteral("1|09:10|"), QStringLiteral("2||14:30")}));
}

TEST_F(TimetableTest, UnitRowsCarryLabelsDurationsAndBoldMarksInPositionOrder)
{
    ASSERT_TRUE(rebuild(may1, 1));
    // The later position is placed first, so the expected order cannot come from the order of
    // these calls. The long jump shares unit, position and time with the women's 100 m and must
    // still appear in the field list alone.
    place(1, m100, 6, 1, 2, QStringLiteral("10:00"));
    place(2, w100, 1, 1, 1, QStringLiteral("09:00"));
    place(1, jump, 1, 1, 1, QStringLiteral("09:00"));
    meet.exec({QStringLiteral("UPDATE tb_ER SET sgbTimes = '09:00|09:05' WHERE gID = 2 AND eventID = %1 AND roundID = 1").arg(w100),
               QStringLiteral("UPDATE tb_ER SET roundName = '预决赛' WHERE gID = 1 AND eventID = %1 AND roundID = 6").arg(m100)});
    const auto track = LoadUnitRounds(meet.da(), 1, TimetableKind::Track);
    ASSERT_TRUE(track);
    ASSERT_EQ(track->size(), 2);
    EXPECT_EQ(track->at(0).gName, QStringLiteral("乙组"));
    EXPECT_EQ(track->at(0).sex, QStringLiteral("女"));
    EXPECT_EQ(track->at(0).label, QStringLiteral("预"));
    EXPECT_EQ(track->at(0).duration, 15); // 5 minutes × 3 heats
    EXPECT_EQ(track->at(0).sgbTimes, QStringLiteral("09:00|09:05"));
    EXPECT_EQ(track->at(1).label, QStringLiteral("预决"));
    // The final renamed to 预决赛 still counts because its round is 6; the heat round beside it does
    // not.
    EXPECT_EQ(timetableFinalsCount(*track), 1);
    const auto field = LoadUnitRounds(meet.da(), 1, TimetableKind::Field);
    ASSERT_EQ(field->size(), 1);
    EXPECT_EQ(field->at(0).duration, 100); // 5 minutes × 20 athletes
}

TEST(TimetableLabels, RoundLabelsAndFinals)
{
    struct Case {
        const char *roundName;
        int roundID;
        const char *label;
        bool final;
    };
    // The same name can go either way: 预决赛 is a final labelled 预决 in round 6, but a plain 预 in
    // round 5. A name like 2/7 takes the event name passed in as its label and is a final only
    // when both numbers are equal, as in 7/7. An empty name gives no label and no final, even in
    // round 6.
    const Case cases[] = {
        {"决赛", 6, "决", true},       {"预决赛", 6, "预决", true}, {"预赛", 1, "预", false},
        {"半决赛", 5, "半", false},    {"及格赛", 1, "及", false},  {"预决赛", 5, "预", false},
        {"2/7", 12, "跳高", false},    {"7/7", 12, "跳高", true},   {"", 6, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.roundName);
        TimetableRound r;
        r.roundID = c.roundID;
        r.roundName = QString::fromUtf8(c.roundName);
        r.label = timetableRoundLabel(r.roundName, r.roundID, QStringLiteral("跳高"));
        EXPECT_EQ(r.label, QString::fromUtf8(c.label));
        EXPECT_EQ(isTimetableFinal(r), c.final);
    }
}

TEST_F(TimetableTest, TheUnscheduledListsSortByEventNumberOrByGroup)
{
    // No round is placed, so all 8 track rounds are listed. The men's 1102 and the women's 1202
    // share their last two digits, which keeps the 100 m of both together in this order.
    const auto byEvent = LoadUnscheduled(meet.da(), TimetableKind::Track, true);
    ASSERT_TRUE(byEvent);
    // The 100 m rounds of every group together: by round, men before women, then by group.
    EXPECT_EQ(timetableKeys(*byEvent),
              (QStringList{QStringLiteral("1110201"), QStringLiteral("2110201"), QStringLiteral("1120201"),
                           QStringLiteral("2120201"), QStringLiteral("1110206"), QStringLiteral("2110206"),
                           QStringLiteral("1120206"), QStringLiteral("2120206")}));
    const auto byGroup = LoadUnscheduled(meet.da(), TimetableKind::Track, false);
    EXPECT_EQ(timetableKeys(*byGroup),
              (QStringList{QStringLiteral("1110201"), QStringLiteral("1110206"), QStringLiteral("1120201"),
                           QStringLiteral("1120206"), QStringLiteral("2110201"), QStringLiteral("2110206"),
                           QStringLiteral("2120201"), QStringLiteral("2120206")}));
    // A sub-event round counts as round 8 in the lists only.
    EXPECT_EQ(timetableOrderKey(1, QStringLiteral("男"), 1105, 12, true), 1 + 10 + 800 + 5000);
    // The key adds the group, a weight for the sex (10 for men, 30 for mixed), the round times 100
    // and the last two digits of the event times 1000. Without the list flag round 12 keeps its
    // own weight of 1200 instead of 800.
    EXPECT_EQ(timetableOrderKey(1, QStringLiteral("男"), 1105, 12, false), 1 + 10 + 1200 + 5000);
    EXPECT_EQ(timetableOrderKey(3, QStringLiteral("混"), 1352, 1, true), 3 + 30 + 100 + 52000);
}

TEST(TimetableDates, TheLengthIsKeptAndAtMostThirteenDaysFollowTheStart)
{
    const QDate s{2027, 5, 1};
    // Old start, old end, new start: the meet ran two days past its start, so a start on day s + 5
    // ends on s + 7.
    EXPECT_EQ(meetEndForNewStart(s, s.addDays(2), s.addDays(5)), s.addDays(7));
    EXPECT_EQ(meetEndForNewStart(s, s, s.addDays(-1)), s.addDays(-1));
    // An accepted end gives an empty result; a refused one gives the latest end allowed, s + 13,
    // however far beyond it the request was.
    EXPECT_FALSE(refusedMeetEnd(s, s.addDays(13)));
    EXPECT_EQ(refusedMeetEnd(s, s.addDays(14)), s.addDays(13));
    EXPECT_EQ(refusedMeetEnd(s, s.addDays(40)), s.addDays(13));
}

TEST_F(TimetableTest, ThirteenDaysAfterTheStartAreStoredFourteenAreNot)
{
    // 14 days end 13 days after the start, the longest meet accepted, and give 28 units. The
    // refused 15 days must leave those 28 in place.
    ASSERT_TRUE(rebuild(may1, 14));
    EXPECT_EQ(meet.count(QStringLiteral("tb_GC"), QStringLiteral("gcID >= 1")), 28);
    QString error;
    EXPECT_FALSE(rebuild(may1, 15, &error));
    EXPECT_EQ(error, invalidMeetEndText());
    EXPECT_EQ(meet.count(QStringLiteral("tb_GC"), QStringLiteral("gcID >= 1")), 28);
}

TEST_F(TimetableTest, AFailedRebuildLeavesUnitsRoundsAndDatesAsTheyWere)
{
    ASSERT_TRUE(rebuild(may1, 3));
    place(1, m100, 1, 6, 1, QStringLiteral("15:00"));
    // Makes SQLite abort any delete from tb_GC. The rebuild below moves the start and drops the
    // third day, so without a complete rollback the units, the round in unit 6 or the stored dates
    // would show a half-done change.
    meet.exec({QStringLiteral("CREATE TRIGGER no_unit_delete BEFORE DELETE ON tb_GC BEGIN SELECT RAISE(ABORT, 'units locked'); END")});
    const QStringList unitsBefore = meet.rows(QStringLiteral("SELECT * FROM tb_GC ORDER BY gcID"));
    const QStringList roundsBefore = meet.rows(QStringLiteral("SELECT gID, eventID, roundID, gcID, timeID, bsTime FROM tb_ER ORDER BY 1, 2, 3"));
    QString error;
    EXPECT_FALSE(rebuild(may1.addDays(1), 2, &error));
    // The database's own message has to reach the caller.
    EXPECT_TRUE(error.contains(QStringLiteral("units locked"))) << error.toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT * FROM tb_GC ORDER BY gcID")), unitsBefore);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, eventID, roundID, gcID, timeID, bsTime FROM tb_ER ORDER BY 1, 2, 3")), roundsBefore);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'dateS'")).toString(), QStringLiteral("2027-05-01"));
    EXPECT_EQ(meet.da().RunSqlNu, 0);
}

TEST_F(TimetableTest, RenumberingClosesTheGapsOfEveryUnitTrackAndFieldApart)
{
    ASSERT_TRUE(rebuild(may1, 1));
    const int decathlon = meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
    meet.addGroupEvent(1, decathlon);
    meet.addRound(1, decathlon, 9, 1);
    // The combined event's round sits among the track rounds at position 7 and is neither
    // renumbered nor counted: positions 2, 5 and 9 become 1, 2 and 3, and this one keeps its 7.
    place(1, decathlon, 9, 1, 7, QString());
    place(1, m100, 1, 1, 5, QStringLiteral("09:00"));
    place(2, m100, 1, 1, 9, QStringLiteral("09:15"));
    place(1, w100, 1, 1, 2, QStringLiteral("08:30"));
    place(1, jump, 1, 1, 4, QStringLiteral("09:00"));
    // Both long jump rounds of unit 2 share position 3. Renumbering must still give them different
    // positions: group 1 gets 1 and group 2 gets 2.
    place(2, jump, 1, 2, 3, QStringLiteral("15:00"));
    place(1, jump, 6, 2, 3, QStringLiteral("15:00"));
    // A unit tb_GC does not hold is left alone.
    place(2, w100, 1, 9, 4, QStringLiteral("09:00"));

    QString error;
    ASSERT_TRUE(RenumberTimeID(meet.da(), &error)) << error.toStdString();
    // An event whose last two digits are 50 or more is a field event, so within a unit the track
    // rounds are listed before the field rounds, each with a numbering that starts at 1.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, eventID, roundID, gcID, timeID FROM tb_ER WHERE gcID > 0 ORDER BY gcID, eventID % 100 >= 50, timeID")),
              (QStringList{QStringLiteral("1|1202|1|1|1"), QStringLiteral("1|1102|1|1|2"), QStringLiteral("2|1102|1|1|3"),
                           QStringLiteral("1|1410|9|1|7"), QStringLiteral("1|1152|1|1|1"),
                           QStringLiteral("1|1152|6|2|1"), QStringLiteral("2|1152|1|2|2"),
                           QStringLiteral("2|1202|1|9|4")}));
}

TEST(TimetableStrip, TheSplitterKeepsBothHalvesAndTheStripScrollsByWholeUnits)
{
    struct Case {
        int y, height;
        bool allowed;
    };
    // The splitter needs at least 3450 above it and 3200 below it: 9000 - 5800 = 3200 is allowed,
    // 9000 - 5801 = 3199 is not, and a height of 6650 leaves exactly one position.
    const Case cases[] = {
        {3450, 6650, true}, {3449, 9000, false}, {5800, 9000, true}, {5801, 9000, false}, {3450, 6649, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitterPositionAllowed(c.y, c.height), c.allowed) << c.y << " in " << c.height;
    // A strip that fits gives -1. Otherwise the overhang is rounded up to whole units: 1 over
    // gives 1, and 20000 - 9000 = 11000 at 5000 a unit gives 3.
    EXPECT_EQ(unitStripScrollMaximum(10000, 10000, 5000), -1);
    EXPECT_EQ(unitStripScrollMaximum(10001, 10000, 5000), 1);
    EXPECT_EQ(unitStripScrollMaximum(20000, 9000, 5000), 3);
}

TEST_F(TimetableTest, OnePassReadsWhatEachGridReads)
{
    ASSERT_TRUE(rebuild(may1, 1));
    place(1, m100, 6, 1, 2, QStringLiteral("10:00"));
    place(2, w100, 1, 1, 1, QStringLiteral("09:00"));
    place(1, jump, 1, 2, 1, QStringLiteral("15:00"));
    // The flag changes the order of the unscheduled lists; the unit lists are compared with the
    // same LoadUnitRounds result in both passes.
    for (const bool byOrderKey : {true, false}) {
        SCOPED_TRACE(byOrderKey);
        const auto all = loadTimetableRows(meet.da(), byOrderKey);
        ASSERT_TRUE(all);
        for (const TimetableKind kind : {TimetableKind::Track, TimetableKind::Field}) {
            // Unit 1 has no field round and unit 2 no track round, so empty lists are compared as
            // well.
            for (const int gcID : {1, 2})
                EXPECT_EQ(timetableKeys(all->unit(gcID, kind)), timetableKeys(*LoadUnitRounds(meet.da(), gcID, kind)));
            EXPECT_EQ(timetableKeys(all->unscheduled[kind == TimetableKind::Track ? 0 : 1]),
                      timetableKeys(*LoadUnscheduled(meet.da(), kind, byOrderKey)));
        }
        // Guards against two empty results agreeing with each other in the comparisons above.
        EXPECT_EQ(all->unit(1, TimetableKind::Track).size(), 2);
    }
}
