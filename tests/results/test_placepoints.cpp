// Place points: shares of tied places, the multiplier and the doubling for records, the
// scoring places of a final and of the rounds before it, special recruits among themselves,
// combined totals that lend their points, and the refusal of an empty points list.
#include "heatrows.h"
#include "results/advancement.h"
#include "results/placepoints.h"
#include "results/ranking.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// One complete scoring run: the round's rules, the rows with their results, the setup and the
// points expected for each athlete.
struct PointsCase {
    const char *what;
    TestRound round;
    QList<TestRow> rows;
    PlacePointsSetup setup;
    // Held apart from the rows because the marks are set after ranking, directly on the finished
    // sheet.
    QList<qint64> recordMarked;   // rows with a record mark of their own
    const char *points;           // "athID=points" in athlete order
};

// gtest finds this overload because it shares the namespace of PointsCase; a failing case is then
// reported by its description and not as raw bytes.
void PrintTo(const PointsCase &c, std::ostream *os)
{
    *os << c.what;
}

// The sheet as result entry scores it: ranked, in overall order, marked where the Q/q column
// is shown.
HeatSheet pointsSheet(const TestRound &round, const QList<TestRow> &rows)
{
    // The order of steps matters: ranking supplies the places, the view is then sorted by them,
    // and qualifiers are marked on that sheet. In a round before the final the marks matter for
    // the points, since extra scoring places go to unmarked rows.
    HeatSheet sheet = testSheet(round, rows, 1);
    RankResults(sheet, 1);
    RestoreGridView(sheet, SortOrder::Overall);
    if (qualifierColumnShown(sheet))
        MarkQualifiers(sheet);
    return sheet;
}

QString pointsOf(const HeatSheet &sheet)
{
    // Pointers are sorted instead of the rows, so the sheet keeps its overall order and stays
    // const.
    QList<const HeatRow *> rows;
    for (const HeatRow &r : sheet.rows())
        rows << &r;
    std::sort(rows.begin(), rows.end(), [](const HeatRow *a, const HeatRow *b) { return a->athID < b->athID; });
    QStringList out;
    // A sub-event round keeps its points in another field than the other rounds. Reading the wrong
    // one would show the 99 that the test puts there beforehand.
    const bool subEvent = sheet.round().round.isSubEventRound();
    for (const HeatRow *r : rows)
        out << QStringLiteral("%1=%2").arg(r->athID).arg(subEvent ? r->point : r->score);
    // Numbers are written with up to six significant digits, so 18 has no decimals and a third
    // reads 0.333333; a share cut to 0.33 would not match.
    return out.join(QLatin1Char(' '));
}

class PlacePointsTest : public testing::TestWithParam<PointsCase> {};

TEST_P(PlacePointsTest, Points)
{
    const PointsCase &c = GetParam();
    HeatSheet sheet = pointsSheet(c.round, c.rows);
    // Marked after ranking and before scoring, so a record can influence the points but not the
    // place.
    for (const qint64 athID : c.recordMarked)
        sheet.row(athID)->isJL = QStringLiteral("GR");
    // Points of an earlier scoring never stay behind.
    for (HeatRow &r : sheet.rows())
        r.score = r.point = 99;
    // An empty return means the points were given; a note would mean the scoring was refused.
    EXPECT_FALSE(GivePlacePoints(sheet, c.setup));
    EXPECT_EQ(pointsOf(sheet), QString::fromUtf8(c.points));
}

// Rows 1 … n in heat 1 with the given times.
QList<TestRow> pointsRows(const QStringList &times)
{
    QList<TestRow> rows;
    // Athlete and lane number are both the position in the list, so "3=5.5" in an expected text
    // belongs to the third time given.
    for (int i = 0; i < times.size(); ++i)
        rows.append({i + 1, 1, i + 1, times[i]});
    return rows;
}

// These rounds must stay above kPointsCases: the table copies them, and objects of one file are
// initialised from top to bottom.
const TestRound kPointsFinal{};
const TestRound kPointsDoubleMultiplier{.jfBS = 2};
// In a final CJ limits the scoring places, while in heats it is the number of q admitted by time.
const TestRound kPointsSixPlaces{.CJ = 6};
// Heats of one heat admitting 2 Q and 1 q.
const TestRound kPointsHeats{.MC = 2, .CJ = 1, .roundID = 0};
const TestRound kPointsSubEvent{.roundID = 12};
const TestRound kPointsTotal{.eventID = 1410, .RF = QStringLiteral("####"), .event = QStringLiteral("十项全能"),
                             .roundID = 9};

// The defaults describe the plain case: no extra scoring places and no lending of totals. The
// record holders stay empty and are filled in by the case that needs them.
PlacePointsSetup pointsSetup(bool doubled, int limit = DefaultSpecialLimit, int extra = 0, bool borrow = false)
{
    PlacePointsSetup s;
    s.doubleForRecords = doubled;
    s.specialLimit = limit;
    s.extraScoringPlaces = extra;
    s.borrowTotals = borrow;
    return s;
}

// Tied rows add up the points of the places they cover and divide by their number. With 9, 7, 6,
// 5, 4, 3, 2, 1, two at third get (6+5)/2 = 5.5 and three at seventh (2+1+0)/3 = 1. With six
// scoring places a tie at sixth gives (3+0)/2 = 1.5. Special recruits take nothing from the
// others: two level with the ordinary second share (7+6)/2 = 6.5 while he keeps 7. In the heats
// three rows qualify, so the extra places pay for fourth and fifth, 5 and 4.
const PointsCase kPointsCases[] = {
    {"two tied third share 5.5, the fifth gets 4", kPointsFinal,
     pointsRows({"10.00", "10.10", "10.20", "10.20", "10.30"}), pointsSetup(false), {},
     "1=9 2=7 3=5.5 4=5.5 5=4"},
    {"three tied seventh of eight places get 1", kPointsFinal,
     pointsRows({"10.00", "10.10", "10.20", "10.30", "10.40", "10.50", "10.60", "10.60", "10.60"}), pointsSetup(false), {},
     "1=9 2=7 3=6 4=5 5=4 6=3 7=1 8=1 9=1"},
    {"three tied eighth share one point in thirds, not cut to hundredths", kPointsFinal,
     pointsRows({"10.00", "10.10", "10.20", "10.30", "10.40", "10.50", "10.60", "10.70", "10.70", "10.70"}),
     pointsSetup(false), {}, "1=9 2=7 3=6 4=5 5=4 6=3 7=2 8=0.333333 9=0.333333 10=0.333333"},
    {"multiplier 2: the winner scores 18", kPointsDoubleMultiplier,
     pointsRows({"10.00", "10.10"}), pointsSetup(false), {1}, "1=18 2=14"},
    {"a record mark doubles in record mode 0", kPointsDoubleMultiplier,
     pointsRows({"10.00", "10.10"}), pointsSetup(true), {1}, "1=36 2=14"},
    {"a record of an earlier round doubles too", kPointsDoubleMultiplier,
     pointsRows({"10.00", "10.10"}), [] {
         // Nobody is marked on the sheet here, so the doubling comes from this set alone: 7 for
         // second place, times the multiplier 2, times 2 for the record, makes 28.
         PlacePointsSetup s = pointsSetup(true);
         s.recordHolders = {2};
         return s;
     }(), {}, "1=18 2=28"},
    {"a final with CJ 6 scores six places of eight", kPointsSixPlaces,
     pointsRows({"10.00", "10.10", "10.20", "10.30", "10.40", "10.50", "10.60", "10.70"}), pointsSetup(false), {},
     "1=9 2=7 3=6 4=5 5=4 6=3 7=0 8=0"},
    {"a tie at the last scoring place shares no place beyond it", kPointsSixPlaces,
     pointsRows({"10.00", "10.10", "10.20", "10.30", "10.40", "10.50", "10.50"}), pointsSetup(false), {},
     "1=9 2=7 3=6 4=5 5=4 6=1.5 7=1.5"},
    {"a special recruit level with the N-th scores his place, one beyond scores nothing", kPointsFinal,
     {{1, 1, 1, "10.00"}, {2, 1, 2, "10.10"}, {3, 1, 3, "10.20"}, {4, 1, 4, "10.30"}, {5, 1, 5, "10.40"},
      {6, 1, 6, "10.20", {}, QStringLiteral("甲★")}, {7, 1, 7, "10.25", {}, QStringLiteral("乙★")}},
     pointsSetup(false, 3), {}, "1=9 2=7 3=6 4=5 5=4 6=6 7=0"},
    {"special recruits share only among themselves", kPointsFinal,
     {{1, 1, 1, "10.00"}, {2, 1, 2, "10.10"}, {3, 1, 3, "10.10", {}, QStringLiteral("甲★")},
      {4, 1, 4, "10.10", {}, QStringLiteral("乙★")}},
     pointsSetup(false), {}, "1=9 2=7 3=6.5 4=6.5"},
    {"heats without extra places score no ordinary row", kPointsHeats,
     pointsRows({"10.00", "10.10", "10.20", "10.30", "10.40"}), pointsSetup(false), {}, "1=0 2=0 3=0 4=0 5=0"},
    {"heats with two extra places score the next two unmarked", kPointsHeats,
     pointsRows({"10.00", "10.10", "10.20", "10.30", "10.40", "10.50"}), pointsSetup(false, 9, 2), {},
     "1=0 2=0 3=0 4=5 5=4 6=0"},
    {"a sub-event round scores into point, never doubled", kPointsSubEvent,
     pointsRows({"10.00", "10.10"}), pointsSetup(true), {1}, "1=9 2=7"},
    {"a combined total lends its total", kPointsTotal,
     pointsRows({"7512.00", "6980.50", "0.00"}), pointsSetup(false, 9, 0, true), {}, "1=7512 2=6980.5 3=0"},
    {"a combined total scores places like a final", kPointsTotal,
     pointsRows({"7512.00", "6980.50"}), pointsSetup(false), {}, "1=9 2=7"},
};

// Has to follow the table, since ValuesIn copies the cases while the file's objects are being
// initialised.
INSTANTIATE_TEST_SUITE_P(Rounds, PlacePointsTest, testing::ValuesIn(kPointsCases));

TEST(PlacePoints, EventsWithoutResultsScoreTheTypedPlaces)
{
    // Without results there is nothing to rank, so RankResults is not called and the places are
    // set by hand below.
    HeatSheet sheet = testSheet(kPointsFinal, pointsRows({"", "", "", ""}), 1);
    const int typed[] = {2, 1, 2, 0};
    // The two athletes typed as second share second and third place, (7+6)/2 = 6.5. Place 0 means
    // not placed and scores nothing.
    for (int i = 0; i < 4; ++i)
        sheet.rows()[i].pos = sheet.rows()[i].mpos = typed[i];
    RestoreGridView(sheet, SortOrder::Overall);
    EXPECT_FALSE(GivePlacePoints(sheet, pointsSetup(false)));
    EXPECT_EQ(pointsOf(sheet), QStringLiteral("1=6.5 2=9 3=6.5 4=0"));
}

TEST(PlacePoints, AnEmptyListIsRefusedAndChangesNothing)
{
    // One unreadable part spoils the whole list; scoring with the 9 and the 6 that remain would
    // shift the points of the later places.
    for (const QString &list : {QString(), QStringLiteral("9、x、6")}) {
        TestRound round;
        round.points = list;
        HeatSheet sheet = pointsSheet(round, pointsRows({"10.00", "10.10"}));
        // A value no scoring would give to this row, so finding it again proves that the refusal
        // came before any write.
        sheet.rows()[0].score = 5;
        const std::optional<ResultNote> note = GivePlacePoints(sheet, pointsSetup(false));
        ASSERT_TRUE(note) << list.toStdString();
        EXPECT_EQ(note->prompt, QStringLiteral("可能记分规则设置有误\r\n\r\n请检查记分规则。"));
        EXPECT_EQ(note->title, QStringLiteral("无法自动给名次得分"));
        EXPECT_EQ(note->style, 16);
        EXPECT_EQ(sheet.rows()[0].score, 5);
    }
    // An empty part after the last separator is accepted, unlike the "x" above.
    EXPECT_EQ(pointsOfList(QStringLiteral("9、7、6.5、")), (QList<double>{9, 7, 6.5}));
}

TEST(PlacePoints, TheSpecialRecruitLimitComesFromTheSeventhPart)
{
    // The limit is the seventh part of the comma-separated text. With fewer parts, or a blank
    // seventh, it falls back to 9; the 1 in sixth place is not taken instead.
    EXPECT_EQ(specialLimitOf(QStringLiteral("1,1,1,0,0,0,8")), 8);
    EXPECT_EQ(specialLimitOf(QStringLiteral("1,1,1,0,0")), 9);
    EXPECT_EQ(specialLimitOf(QStringLiteral("1,1,1,0,0,1, ")), 9);
    EXPECT_EQ(specialLimitOf(QString()), 9);
}

TEST(PlacePoints, TheSetupComesFromTheSettingsRowsAndTheEarlierRecords)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    meet.addGroup(1, QStringLiteral("甲组"));
    const int tID = meet.addTeam(1, 1, QStringLiteral("一中"));
    const int e = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    meet.addGroupEvent(1, e);
    meet.addRound(1, e, 0, 1);
    meet.addRound(1, e, 6, 1);
    for (int a = 1; a <= 3; ++a)
        meet.addAthlete(a, tID, QStringLiteral("运动员%1").arg(a));
    // Athlete 1 has a record in round 0 and athlete 3 in round 6, while athlete 2 has an empty
    // mark and must not be counted.
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, isJL) VALUES"
                              " (1, %1, 0, 1, 1, 1, 'GR'), (1, %1, 0, 2, 1, 2, ''), (1, %1, 6, 3, 1, 1, 'GR')")
                   .arg(e)});
    const RoundSettings finalRound = testRoundSettings(TestRound{.eventID = e});

    // No 号码 row and no BmLimit row: records score no double, the limit is 9.
    std::optional<PlacePointsSetup> setup = readPlacePointsSetup(meet.da(), finalRound);
    ASSERT_TRUE(setup);
    EXPECT_FALSE(setup->doubleForRecords);
    // The two records are already in the table, yet no holders are reported as long as doubling is
    // off.
    EXPECT_TRUE(setup->recordHolders.isEmpty());
    EXPECT_EQ(setup->specialLimit, 9);

    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '0|0|1', '')"),
               QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('BmLimit', 'BmLimit', '1,1,1,0,0,0,8')")});
    // The setup is a copy of what the tables held, so it has to be read again after the settings
    // change.
    setup = readPlacePointsSetup(meet.da(), finalRound);
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->doubleForRecords);
    // Athlete 3 set his record in round 6, so holders are collected from that round as well as
    // from round 0.
    EXPECT_EQ(setup->recordHolders, (QSet<qint64>{1, 3}));
    EXPECT_EQ(setup->specialLimit, 8);

    // The athlete with a record in the heats scores double in the final.
    HeatSheet sheet = pointsSheet(TestRound{.eventID = e, .jfBS = 2}, {{1, 1, 1, "10.00"}, {2, 1, 2, "10.10"}});
    EXPECT_FALSE(GivePlacePoints(sheet, *setup));
    // Athlete 1 gets 9 times the multiplier 2 times 2 for the record, 36; athlete 2 has no record
    // and stays at 7 times 2.
    EXPECT_EQ(pointsOf(sheet), QStringLiteral("1=36 2=14"));

    meet.exec({QStringLiteral("UPDATE tb_sys SET Name = '1|0|1' WHERE Type = '号码'")});
    // The first part of the name decides: 0 doubles for records, 1 does not, with the other parts
    // unchanged.
    EXPECT_FALSE(readPlacePointsSetup(meet.da(), finalRound)->doubleForRecords);
}

} // namespace
