// Saving heats on small meets, the rows checked after each: empty heats dropped and the rest
// renumbered, the heats of a round kept at 1..H and 100, the place codes of new rows, a
// regrouping that keeps the results of those who stay, the leg orders and attempts carried
// into a next round, heats emptied by hand taken out, and a combined event's total round.
// Every writer either writes all of it or nothing.
#include "scheduling/groupingstore.h"

#include "support/fixturemeet.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// Heats of athlete ids by position, 0 for an empty position.
HeatGrid storeGrid(const QList<QList<qint64>> &heats)
{
    HeatGrid grid(int(heats.size()), 0);
    // The lists count from 0 and the grid from 1, hence the +1 on both. An id of 0 sets no cell
    // but still uses up its position: {0, 0, 101} puts 101 at position 3.
    for (int h = 0; h < heats.size(); ++h)
        for (int p = 0; p < heats.at(h).size(); ++p)
            if (heats.at(h).at(p) != 0)
                grid.setCell(h + 1, p + 1, HeatCell{QStringLiteral("运动员%1").arg(heats.at(h).at(p)), heats.at(h).at(p)});
    return grid;
}

// Group 甲组 with one unit; the 100 m (1101) in a first round of three heats (tb_SG 1, 2, 3
// and 100); athletes 101 … 120 of the unit entered.
class GroupingStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // meet that did not open.
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        team = meet.addTeam(1, 1, QStringLiteral("一中"));
        e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e100);
        meet.addRound(1, e100, 0, 3);
        // These rows get no state, so heats() shows them as "1|", "2|" and so on. A heat with text
        // after the bar in a later test had its state set by that test.
        for (const int h : {1, 2, 3, 100})
            meet.addHeat(1, e100, 0, h);
        for (qint64 a = 101; a <= 120; ++a) {
            meet.addAthlete(a, team, QStringLiteral("运动员%1").arg(a));
            meet.addEntry(a, 1, e100);
        }
    }

    QStringList heats(int eventID, int roundID)
    {
        // One "sgID|state" string per heat, in heat order. IFNULL prints a missing state as empty
        // text, so the expected values do not tell NULL from ''.
        return meet.rows(QStringLiteral("SELECT sgID, IFNULL(state, '') FROM tb_SG WHERE gID = 1 AND eventID = %1"
                                        " AND roundID = %2 ORDER BY sgID")
                             .arg(eventID)
                             .arg(roundID));
    }
    // Each row "athID:heat/position mpos pp".
    QStringList startList(int eventID, int roundID)
    {
        // Sorted by athlete id and not by place, so an athlete who changes heats keeps the same
        // index in the expected list. A NULL code shows as "-".
        return meet.rows(QStringLiteral("SELECT athID || ':' || sgID || '/' || LO || ' ' || IFNULL(mpos, '-') || ' '"
                                        " || IFNULL(pp, '-') FROM tb_Result WHERE gID = 1 AND eventID = %1"
                                        " AND roundID = %2 ORDER BY athID")
                             .arg(eventID)
                             .arg(roundID));
    }
    // Gives "gN|athN|isFZ", for example "2|4|Y" for two heats, four filled cells and a grouped
    // round. A round with no row gives an empty string, because value(0) tolerates an empty list.
    QString roundRow(int eventID, int roundID)
    {
        return meet.rows(QStringLiteral("SELECT gN, athN, isFZ FROM tb_ER WHERE gID = 1 AND eventID = %1 AND roundID = %2")
                             .arg(eventID)
                             .arg(roundID))
            .value(0);
    }
    // Everything the writers touch, to compare before and after a failure.
    QStringList everything()
    {
        QStringList all;
        // The table name goes in before its rows, so that two snapshots differ even when
        // equal-looking rows sit in another table. The sort on the first five columns keeps the
        // order independent of the order in which rows were written.
        for (const QString table : {QStringLiteral("tb_ER"), QStringLiteral("tb_SG"), QStringLiteral("tb_Result"),
                                    QStringLiteral("tb_BC")})
            all << table << meet.rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4, 5").arg(table));
        return all;
    }
    // Stores a row that was there before the save under test. One number fills mpos, pp and pos,
    // since %8 stands three times in the statement. An omitted Aff is stored as an empty string,
    // not as NULL, which matters to the tests on carried attempts.
    void addResultRow(int eventID, int roundID, qint64 athID, int sgID, int LO, const QString &result,
                      const QString &Aff = QString(), int mpos = 400000)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, Aff, mpos, pp,"
                                  " pos) VALUES (1, %1, %2, %3, %4, %5, '%6', '%7', %8, %8, %8)")
                       .arg(eventID)
                       .arg(roundID)
                       .arg(athID)
                       .arg(sgID)
                       .arg(LO)
                       .arg(result, Aff)
                       .arg(mpos)});
    }
    // The grid is taken by reference because a successful save rewrites it to what was stored. The
    // result is returned as well as checked here, so that ASSERT_TRUE in the caller can stop a
    // test whose later checks would mean nothing.
    bool save(HeatGrid &grid, int eventID, int roundID, const GroupingSaveOptions &options = {})
    {
        QString error;
        const bool ok = SaveGrouping(meet.da(), RoundKey{1, eventID, roundID}, grid, options, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    // GoogleTest builds a new fixture object for every test, so each one starts with its own meet
    // and nothing carries over between tests.
    FixtureMeet meet;
    int team = 0;
    int e100 = 0;
};

// Heat 2 is empty, so the grid's heat 3 is stored as heat 2. The codes are built from the new
// number: 103 gets 400000 + 2 * 1000 + 1 = 402001, not 403001.
TEST_F(GroupingStoreTest, AnEmptiedMiddleHeatIsDroppedAndTheHeatsAfterItMoveUp)
{
    HeatGrid grid = storeGrid({{101, 102}, {}, {103, 104}});
    ASSERT_TRUE(save(grid, e100, 0));

    EXPECT_EQ(roundRow(e100, 0), QStringLiteral("2|4|Y"));
    EXPECT_EQ(heats(e100, 0), (QStringList{"1|", "2|", "100|"}));
    EXPECT_EQ(startList(e100, 0),
              (QStringList{"101:1/1 401001 401001", "102:1/2 401002 401002", "103:2/1 402001 402001",
                           "104:2/2 402002 402002"}));
    // The grid is what was saved: two heats, numbered.
    ASSERT_EQ(grid.heats(), 2);
    // Callers go on using the grid after a save, so its numbering has to agree with the tables:
    // 103 was put into heat 3 and is now read from heat 2.
    EXPECT_EQ(grid.cell(2, 1).athID, 103);
    EXPECT_EQ(grid.caption(2), QStringLiteral("2组"));
}

TEST_F(GroupingStoreTest, HeatsFollowTheCountAndHeat100OnlyWithMoreThanOneHeat)
{
    struct Case {
        QList<QList<qint64>> heats;
        QStringList sg;
    };
    // The cases run one after the other on the same round, so each starts from the heats the one
    // before left. The second finds heat 1 alone and has to add 2, 3, 4 and 100; the third then
    // has to remove 3 and 4. Changing their order changes what is tested.
    const QList<Case> cases = {
        {{{101, 102, 103}}, {"1|"}},                              // one heat: heat 100 goes
        {{{101}, {102}, {103}, {104}}, {"1|", "2|", "3|", "4|", "100|"}}, // heat 4 added
        {{{101, 102}, {103}}, {"1|", "2|", "100|"}},               // heat 3 goes, 100 stays
    };
    for (const Case &c : cases) {
        HeatGrid grid = storeGrid(c.heats);
        ASSERT_TRUE(save(grid, e100, 0));
        EXPECT_EQ(heats(e100, 0), c.sg) << c.sg.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(meet.value(QStringLiteral("SELECT gN FROM tb_ER WHERE eventID = %1").arg(e100)).toInt(), c.heats.size());
    }
    // The all-heats row comes back when a round that had one heat gets three.
    HeatGrid three = storeGrid({{101}, {102}, {103}});
    ASSERT_TRUE(save(three, e100, 0));
    EXPECT_EQ(heats(e100, 0), (QStringList{"1|", "2|", "3|", "100|"}));
}

// The all-heats row goes with one heat left, also when no other heat goes with it.
TEST_F(GroupingStoreTest, TheAllHeatsRowAloneBesideHeatOneGoesWithOneHeatLeft)
{
    // Heats 1 and 100 remain, which makes 100 the single row the save has to delete.
    meet.exec({QStringLiteral("DELETE FROM tb_SG WHERE sgID IN (2, 3)")});
    HeatGrid one = storeGrid({{101, 102}});
    ASSERT_TRUE(save(one, e100, 0));
    EXPECT_EQ(heats(e100, 0), (QStringList{"1|"}));
}

// Athlete 103 stands alone at position 7 of heat 3 and gets 403007: the empty positions before it
// are kept and not closed up, unlike empty heats.
TEST_F(GroupingStoreTest, ANewRowTakesThePlaceCodeOfItsCell)
{
    HeatGrid grid = storeGrid({{101}, {102}, {0, 0, 0, 0, 0, 0, 103}});
    ASSERT_TRUE(save(grid, e100, 0));
    EXPECT_EQ(startList(e100, 0), (QStringList{"101:1/1 401001 401001", "102:2/1 402001 402001", "103:3/7 403007 403007"}));
    EXPECT_EQ(unplacedCode(2, 5), 402005);
}

// New rows go several to a statement, at most 64: one more than that, a row already stored
// among them and an athlete in a second cell, and every row stands where its cell says.
TEST_F(GroupingStoreTest, SixtyFiveNewRowsAStoredOneAndASecondCellAllStandInTheirCells)
{
    // The stored row has code 2 instead of one in the 400000 range, so the check below can tell a
    // row that was moved from one that was written anew.
    addResultRow(e100, 0, 101, 1, 4, QStringLiteral("10.85"), QString(), 2);
    QList<QList<qint64>> cells(9);
    for (qint64 a = 201; a <= 265; ++a) {
        meet.addAthlete(a, team, QStringLiteral("运动员%1").arg(a));
        // Eight athletes to a heat: 201 to 208 fill heat 1, 257 to 264 fill heat 8, and 265 is
        // left to open heat 9.
        cells[(a - 201) / 8] << a;
    }
    // Heat 9 becomes 265, 101, 230. Athlete 230 already stands in heat 4 at position 6, so this is
    // the second cell for the same athlete.
    cells[8] << 101 << 230;
    HeatGrid grid = storeGrid(cells);
    ASSERT_TRUE(save(grid, e100, 0));

    // 65 new rows and the stored one of 101 make 66. The second cell of 230 adds no row, as an
    // athlete has one row in a round.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1 AND roundID = 0").arg(e100)), 66);
    // For 230 the last cell decides heat and position, 9/3, while the code stays that of the first
    // cell, 404006. Athlete 101 likewise moves to 9/2 and keeps code 2.
    const QStringList rows = startList(e100, 0);
    for (const QString &row : {QStringLiteral("201:1/1 401001 401001"), QStringLiteral("264:8/8 408008 408008"),
                               QStringLiteral("265:9/1 409001 409001"), QStringLiteral("101:9/2 2 2"),
                               QStringLiteral("230:9/3 404006 404006")})
        EXPECT_TRUE(rows.contains(row)) << row.toStdString();
    // The athlete count is of filled cells, not of rows: 65 + 2 = 67, with 230 counted twice.
    EXPECT_EQ(roundRow(e100, 0), QStringLiteral("9|67|Y"));
}

// Covers the three fates of a row in one save: 101 and 103 are moved, 104 is added, and 102 is
// deleted together with its result.
TEST_F(GroupingStoreTest, RegroupingKeepsTheResultsOfThoseWhoStayAndRemovesThoseWhoLeft)
{
    addResultRow(e100, 0, 101, 1, 4, QStringLiteral("10.85"), QStringLiteral("10.847"), 2);
    addResultRow(e100, 0, 102, 1, 5, QStringLiteral("11.02"), QString(), 3);
    addResultRow(e100, 0, 103, 2, 3, QString());

    HeatGrid grid = storeGrid({{103, 104}, {0, 0, 101}});
    ASSERT_TRUE(save(grid, e100, 0));

    // Those who stay change heat and position but not their codes: 101 keeps 2 and 103 keeps
    // 400000. Only 104, who is new, gets a code made from its cell, 401002.
    EXPECT_EQ(startList(e100, 0), (QStringList{"101:2/3 2 2", "103:1/1 400000 400000", "104:1/2 401002 401002"}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT result, Aff, pos, rState FROM tb_Result WHERE athID = 101")),
              QStringList{"10.85|10.847|2|1"});
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("athID = 102")), 0);
    EXPECT_EQ(roundRow(e100, 0), QStringLiteral("2|3|Y"));
}

// A grid with no heats counts as success and does nothing. Were it taken as a round with nobody in
// it, the stored result of 101 would be deleted.
TEST_F(GroupingStoreTest, AGridWithoutHeatsChangesNothing)
{
    addResultRow(e100, 0, 101, 1, 1, QStringLiteral("10.85"));
    const QStringList before = everything();
    HeatGrid none;
    ASSERT_TRUE(save(none, e100, 0));
    EXPECT_EQ(everything(), before);
}

TEST_F(GroupingStoreTest, AFailureHalfwayLeavesEveryRowAsItWas)
{
    addResultRow(e100, 0, 101, 1, 4, QStringLiteral("10.85"), QStringLiteral("10.847"), 2);
    addResultRow(e100, 0, 102, 1, 5, QStringLiteral("11.02"), QString(), 3);
    // The third new row cannot be written: the rows before it are written by then, and the
    // rows of 102 (who leaves) would go right after.
    meet.exec({QStringLiteral("CREATE TRIGGER no_row_107 BEFORE INSERT ON tb_Result WHEN NEW.athID = 107"
                              " BEGIN SELECT RAISE(ABORT, 'disk full'); END")});
    const QStringList before = everything();

    // New rows come in grid order, 105, 106, 107, so the trigger strikes at the third. The empty
    // heat 2 is there so that a success would also have changed the grid.
    HeatGrid grid = storeGrid({{105, 106}, {}, {101, 107}});
    const HeatGrid shown = grid;
    QString error;
    EXPECT_FALSE(SaveGrouping(meet.da(), RoundKey{1, e100, 0}, grid, {}, &error));
    EXPECT_NE(error.indexOf(QStringLiteral("disk full")), -1) << error.toStdString();
    EXPECT_EQ(everything(), before);
    // Still three heats: the grid may be renumbered only when the save succeeds, or it would no
    // longer match the tables that were rolled back.
    EXPECT_EQ(grid.heats(), shown.heats());
    EXPECT_EQ(meet.da().RunSqlNu, 0);
}

TEST_F(GroupingStoreTest, NothingIsWrittenWhenTheBatchCannotBegin)
{
    // A transaction of someone else's is open on the connection: the batch cannot begin.
    meet.exec({QStringLiteral("BEGIN")});
    // Read on the same connection, inside the open transaction. SQLite does not nest BEGIN, which
    // is why neither writer below can start its own batch.
    const QStringList before = everything();
    HeatGrid grid = storeGrid({{101, 102}, {}, {103}});
    QString error;
    EXPECT_FALSE(SaveGrouping(meet.da(), RoundKey{1, e100, 0}, grid, {}, &error));
    EXPECT_FALSE(DropEmptyHeats(meet.da(), RoundKey{1, e100, 0}, grid, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(everything(), before);
    meet.exec({QStringLiteral("ROLLBACK")});
}

// Event 100 has round 0 but no round 6. The save must report this and must not leave heats or
// start rows behind that belong to no round.
TEST_F(GroupingStoreTest, ARoundThatDoesNotExistIsRefused)
{
    HeatGrid grid = storeGrid({{101}});
    QString error;
    EXPECT_FALSE(SaveGrouping(meet.da(), RoundKey{1, e100, 6}, grid, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("roundID = 6")), 0);
}

// A relay: teams 1, 2 and 3 run as placeholder athletes -1, -2, -3 with four runners each;
// the semi-final (4) holds every team's leg order, the final (6) one stale row.
class RelayHandOverTest : public GroupingStoreTest {
protected:
    void SetUp() override
    {
        // The derived SetUp replaces the base one, so it has to call it, and first: the code below
        // needs the open meet, group 1 and the id in team.
        GroupingStoreTest::SetUp();
        relay = meet.addCatalogueEvent(121, QStringLiteral("男子"), QStringLiteral("4×100米"));
        meet.addGroupEvent(1, relay);
        meet.addRound(1, relay, 4, 2);
        meet.addRound(1, relay, 6, 1);
        for (int t = 1; t <= 3; ++t) {
            // Team 1 is the unit the base fixture already made; only teams 2 and 3 are added here.
            const int tID = t == 1 ? team : meet.addTeam(1, t, QStringLiteral("%1中").arg(t));
            meet.addAthlete(-t, tID, QString());
            meet.exec({QStringLiteral("UPDATE tb_Ath SET eTeam = 'A队' WHERE athID = %1").arg(-t)});
            for (int leg = 1; leg <= 4; ++leg) {
                // The id spells out team and leg, so expected values can be read directly: 1031 is
                // team 3, leg 1, and 1024 is team 2, leg 4.
                const qint64 runner = 1000 + t * 10 + leg;
                meet.addAthlete(runner, tID, QStringLiteral("队员%1").arg(runner));
                meet.exec({QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID)"
                                          " VALUES (1, %1, 4, %2, %3, %4, %5)")
                               .arg(relay)
                               .arg(tID)
                               .arg(runner)
                               .arg(leg)
                               .arg(-t)});
            }
        }
        // The stale row has runner 1024 on leg 1, while the semi-final has 1021 there. A row
        // copied from round 4 can therefore not be mistaken for the one left over.
        meet.exec({QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID)"
                                  " VALUES (1, %1, 6, %2, 1024, 1, -2)")
                       .arg(relay)
                       .arg(1002)});
    }

    QStringList legs(int roundID)
    {
        // The descending sort puts team -1 before -3, the reverse of startList, which sorts the
        // same negative ids upwards.
        return meet.rows(QStringLiteral("SELECT TathID || ':' || bc || '=' || athID FROM tb_BC WHERE eventID = %1"
                                        " AND roundID = %2 ORDER BY TathID DESC, bc")
                             .arg(relay)
                             .arg(roundID));
    }

    int relay = 0;
};

// Teams 1 and 3 qualify and team 2 does not, so the hand-over has to do two things: copy four legs
// for each qualified team and remove the stale row of -2.
TEST_F(RelayHandOverTest, AFinalCarriesTheLegOrdersOfExactlyTheQualifiedTeams)
{
    HeatGrid grid = storeGrid({{0, 0, -3, -1}});
    GroupingSaveOptions options;
    options.nextRound = true;
    options.teamHandOver = true;
    options.previousRoundID = 4;
    ASSERT_TRUE(save(grid, relay, 6, options));
    EXPECT_EQ(legs(6), (QStringList{"-1:1=1011", "-1:2=1012", "-1:3=1013", "-1:4=1014", "-3:1=1031", "-3:2=1032",
                                    "-3:3=1033", "-3:4=1034"}));
    // 3 teams of 4 legs: the orders are copied, and the semi-final keeps its own.
    EXPECT_EQ(meet.count(QStringLiteral("tb_BC"), QStringLiteral("roundID = 4")), 12);
    EXPECT_EQ(startList(relay, 6), (QStringList{"-3:1/3 401003 401003", "-1:1/4 401004 401004"}));
}

TEST_F(RelayHandOverTest, LegOrdersStayWhereTheyAreWithoutATeamHandOver)
{
    HeatGrid grid = storeGrid({{-3, -1}});
    GroupingSaveOptions options;
    options.previousRoundID = 4;
    options.teamHandOver = true; // not a next round: nothing is handed over
    ASSERT_TRUE(save(grid, relay, 6, options));
    // The stale row of -2 is still there and nothing was copied, so without the hand-over the
    // table of leg orders is not touched, not even to tidy it.
    EXPECT_EQ(legs(6), QStringList{"-2:1=1024"});
}

// A long jump with a qualifying round (0) and a final (6).
class CarriedAttemptsTest : public GroupingStoreTest {
protected:
    void SetUp() override
    {
        GroupingStoreTest::SetUp();
        jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.addGroupEvent(1, jump);
        meet.addRound(1, jump, 0, 1);
        meet.addRound(1, jump, 6, 1);
        // Three kinds of stored attempts: 101 has real ones, 102 has separators only, and 103 has
        // an empty string. The full layout is six fields parted by ^, then $, then six more.
        // Athlete 104 gets no row at all in this round.
        addResultRow(jump, 0, 101, 1, 1, QStringLiteral("07.25"), QStringLiteral("07.10^07.25^X^^^$+1.2^+0.4^^^^"));
        addResultRow(jump, 0, 102, 1, 2, QStringLiteral("07.05"), QStringLiteral("^^^^^$^^^^^"));
        addResultRow(jump, 0, 103, 1, 3, QStringLiteral("06.98"));
    }

    QStringList finalAttempts()
    {
        // A NULL is printed as <null> so that it differs from an empty string, which would show as
        // nothing after the equals sign.
        return meet.rows(QStringLiteral("SELECT athID || '=' || IFNULL(Aff, '<null>') FROM tb_Result WHERE eventID = %1"
                                        " AND roundID = 6 ORDER BY athID")
                             .arg(jump));
    }

    int jump = 0;
};

TEST_F(CarriedAttemptsTest, TheFinalStartsWithTheQualifyingAttemptsOrTheQualifyingResult)
{
    // 103 already has a row in the final, with old attempts in it. The carried value must replace
    // them, not just fill rows that are new.
    addResultRow(jump, 6, 103, 1, 1, QString(), QStringLiteral("old"));
    HeatGrid grid = storeGrid({{103, 102, 101, 104}});
    GroupingSaveOptions options;
    options.nextRound = true;
    // Round 0 is a real round, the qualifying one, so a previousRoundID of 0 must not be read as
    // "no previous round".
    options.previousRoundID = 0;
    options.chkJG2JS = true;
    ASSERT_TRUE(save(grid, jump, 6, options));
    // 101 brings its attempts over unchanged. 102 and 103 have none worth keeping, so their result
    // becomes the first attempt. 104 has no row to carry from and stays NULL.
    EXPECT_EQ(finalAttempts(), (QStringList{"101=07.10^07.25^X^^^$+1.2^+0.4^^^^", "102=07.05^^^^^$^^^^^",
                                            "103=06.98^^^^^$^^^^^", "104=<null>"}));
}

// The rounds are linked just as in the test before, and only chkJG2JS is left unset. Even the real
// attempts of 101 then stay behind.
TEST_F(CarriedAttemptsTest, WithoutTheOptionTheFinalStartsEmpty)
{
    HeatGrid grid = storeGrid({{102, 101}});
    GroupingSaveOptions options;
    options.nextRound = true;
    options.previousRoundID = 0;
    ASSERT_TRUE(save(grid, jump, 6, options));
    EXPECT_EQ(finalAttempts(), (QStringList{"101=<null>", "102=<null>"}));
}

TEST(CarriedAttempts, OnlyMarksCountAsNothingStored)
{
    // Text made up only of separators, or none at all, is replaced by the result followed by the
    // full layout, even if it had fewer separators, as in "^^^$^^". A single mark such as X is
    // enough for the stored text to be kept as it is.
    EXPECT_EQ(carriedAttempts("07.05", ""), QStringLiteral("07.05^^^^^$^^^^^"));
    EXPECT_EQ(carriedAttempts("07.05", "^^^$^^"), QStringLiteral("07.05^^^^^$^^^^^"));
    EXPECT_EQ(carriedAttempts("07.05", "X^07.05^^^^$^^^^^"), QStringLiteral("X^07.05^^^^$^^^^^"));
}

// Four heats with nobody in heat 2. The states S1 to S4 label the rows themselves, so after a
// renumbering "2|S3" shows that the row of heat 3 was renumbered, not rewritten.
class DropEmptyHeatsTest : public GroupingStoreTest {
protected:
    void SetUp() override
    {
        GroupingStoreTest::SetUp();
        meet.addHeat(1, e100, 0, 4);
        meet.exec({QStringLiteral("UPDATE tb_ER SET gN = 4"),
                   QStringLiteral("UPDATE tb_SG SET state = 'S' || sgID WHERE sgID < 100")});
        addResultRow(e100, 0, 101, 1, 1, QStringLiteral("10.85"));
        addResultRow(e100, 0, 103, 3, 1, QString());
        addResultRow(e100, 0, 104, 3, 2, QString());
        addResultRow(e100, 0, 105, 4, 1, QString());
    }
    // Unlike save, this takes the grid as const: the writer uses it to find the empty heats and
    // leaves its numbering to the caller.
    bool drop(const HeatGrid &grid)
    {
        QString error;
        const bool ok = DropEmptyHeats(meet.da(), RoundKey{1, e100, 0}, grid, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    QStringList heatsOfRows()
    {
        return meet.rows(QStringLiteral("SELECT athID || ':' || sgID FROM tb_Result ORDER BY athID"));
    }
};

TEST_F(DropEmptyHeatsTest, AGapInTheMiddleClosesInTheHeatsAndTheStartList)
{
    const HeatGrid grid = storeGrid({{101}, {}, {103, 104}, {105}});
    ASSERT_TRUE(drop(grid));
    // Each heat keeps its own row (its state) under its new number.
    EXPECT_EQ(heats(e100, 0), (QStringList{"1|S1", "2|S3", "3|S4", "100|"}));
    // The start list has to move with the heats: 103 and 104 go from 3 to 2, and 105 from 4 to 3.
    // If the two tables moved differently, athletes would turn up in another heat.
    EXPECT_EQ(heatsOfRows(), (QStringList{"101:1", "103:2", "104:2", "105:3"}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT gN FROM tb_ER")).toInt(), 3);
    // The grid still has its four heats, the empty one included, although the tables now have
    // three.
    EXPECT_EQ(grid.heats(), 4);
}

TEST_F(DropEmptyHeatsTest, TwoGapsAndTheLastHeat)
{
    // Moves 103 and 104 into heat 4 and removes 105, which leaves heats 2 and 3 empty. Heat 4 then
    // has to move by two places, not by one.
    meet.exec({QStringLiteral("UPDATE tb_Result SET sgID = 4 WHERE athID IN (103, 104)"),
               QStringLiteral("DELETE FROM tb_Result WHERE athID = 105")});
    ASSERT_TRUE(drop(storeGrid({{101}, {}, {}, {103, 104}})));
    EXPECT_EQ(heats(e100, 0), (QStringList{"1|S1", "2|S4", "100|"}));
    EXPECT_EQ(heatsOfRows(), (QStringList{"101:1", "103:2", "104:2"}));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT gN FROM tb_ER")).toInt(), 2);
}

// Heat 4 becomes heat 1 after three empty ones, and still carries its state S4. With a single heat
// left, row 100 is removed as well.
TEST_F(DropEmptyHeatsTest, OneHeatLeftLosesHeat100AndMoreGetItBack)
{
    meet.exec({QStringLiteral("DELETE FROM tb_Result WHERE athID <> 105")});
    ASSERT_TRUE(drop(storeGrid({{}, {}, {}, {105}})));
    EXPECT_EQ(heats(e100, 0), QStringList{"1|S4"});
    EXPECT_EQ(heatsOfRows(), QStringList{"105:1"});

    meet.addHeat(1, e100, 0, 2);
    // No heat is empty here, yet row 100 has to be put back. Athlete 106 is in the grid but has no
    // row in tb_Result, and heat 2 still stays: the grid decides which heats are empty, not the
    // start list.
    ASSERT_TRUE(drop(storeGrid({{105}, {106}})));
    EXPECT_EQ(heats(e100, 0), (QStringList{"1|S4", "2|", "100|"}));
}

TEST_F(DropEmptyHeatsTest, AGridWithoutAnyEntryOrAFailureChangesNothing)
{
    const QStringList before = everything();
    // A grid with no entry at all is left alone and reported as success, although the tables do
    // hold athletes. Dropping every empty heat would leave the round with none.
    ASSERT_TRUE(drop(storeGrid({{}, {}, {}, {}})));
    EXPECT_EQ(everything(), before);

    // The trigger refuses the move of the start list, so any change made to the heats or to gN in
    // the same call has to be undone with it.
    meet.exec({QStringLiteral("CREATE TRIGGER no_move BEFORE UPDATE OF sgID ON tb_Result"
                              " BEGIN SELECT RAISE(ABORT, 'locked'); END")});
    QString error;
    EXPECT_FALSE(DropEmptyHeats(meet.da(), RoundKey{1, e100, 0}, storeGrid({{101}, {}, {103, 104}, {105}}), &error));
    EXPECT_NE(error.indexOf(QStringLiteral("locked")), -1) << error.toStdString();
    EXPECT_EQ(everything(), before);
}

// 十项全能 (1410) with its total round (9) and two sub-events, 100米 (1101) and 跳远 (1152),
// each a round 10 of its own; athletes 101 … 104 entered in the combined event.
class SubEventTotalTest : public GroupingStoreTest {
protected:
    void SetUp() override
    {
        GroupingStoreTest::SetUp();
        decathlon = meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
        jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        // Sub-events are linked by catalogue numbers (410, 101, 152), while groups and rounds take
        // the ids that addCatalogueEvent returned.
        meet.addSubEvent(410, 101, 1);
        meet.addSubEvent(410, 152, 2);
        meet.addGroupEvent(1, decathlon);
        meet.addGroupEvent(1, jump);
        meet.addRound(1, decathlon, 9, 1);
        meet.addRound(1, e100, 10, 1);
        meet.addRound(1, jump, 10, 1);
    }
    bool total(int eventID, const HeatGrid &grid)
    {
        QString error;
        // The round passed in is the sub-event's round 10. The function finds the combined event
        // and its round 9 by itself, so a test names just the sub-event.
        const bool ok = MakeCombinedTotal(meet.da(), RoundKey{1, eventID, 10}, grid, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    QStringList totalRows()
    {
        return meet.rows(QStringLiteral("SELECT athID || ':' || sgID || '/' || LO || '=' || IFNULL(Aff, '<null>')"
                                        " FROM tb_Result WHERE eventID = %1 AND roundID = 9 ORDER BY LO")
                             .arg(decathlon));
    }

    int decathlon = 0;
    int jump = 0;
};

// The sub-event has two heats but the total has one. Its orders run on through the heats: 103 and
// 101 from heat 1 get 1 and 2, and 102 from heat 2 gets 3.
TEST_F(SubEventTotalTest, ASecondSubEventRoundAddsNoSecondTotalRow)
{
    HeatGrid first = storeGrid({{103, 101}, {102}});
    ASSERT_TRUE(save(first, e100, 10));
    ASSERT_TRUE(total(e100, first));
    EXPECT_EQ(heats(decathlon, 9), QStringList{"1|"});
    EXPECT_EQ(totalRows(), (QStringList{"103:1/1=", "101:1/2=", "102:1/3="}));

    // Marks the total's heat so that the last check can tell: an empty state afterwards means the
    // row was replaced and not kept.
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE eventID = %1").arg(decathlon)});
    HeatGrid second = storeGrid({{101, 102, 103}});
    ASSERT_TRUE(save(second, jump, 10));
    ASSERT_TRUE(total(jump, second));
    // The second sub-event lists 101 first, but the three keep the orders they got from the first
    // one.
    EXPECT_EQ(totalRows(), (QStringList{"103:1/1=", "101:1/2=", "102:1/3="}));
    // Heat 1 of the total is made anew.
    EXPECT_EQ(heats(decathlon, 9), QStringList{"1|"});
}

TEST_F(SubEventTotalTest, RoundsSavedInOneTransactionGetTheRowsOfTheirOwnBatches)
{
    // A regrouping with a result that stays and an athlete who leaves, and two sub-event rounds.
    addResultRow(e100, 0, 101, 1, 4, QStringLiteral("10.85"), QStringLiteral("10.847"), 2);
    addResultRow(e100, 0, 102, 1, 5, QStringLiteral("11.02"), QString(), 3);
    const QList<std::pair<RoundKey, HeatGrid>> rounds = {
        {RoundKey{1, e100, 0}, storeGrid({{105, 106}, {}, {101, 107}})},
        {RoundKey{1, e100, 10}, storeGrid({{103, 101}, {102}})},
        {RoundKey{1, jump, 10}, storeGrid({{104, 102, 101}})},
    };
    const QStringList before = everything();
    QStringList together;
    {
        // One transaction around all three rounds. The calls inside are the ...Rows variants,
        // because SaveGrouping begins a batch of its own and fails when a transaction is already
        // open.
        SqlBatch run(meet.da());
        // The binding copies the pair, so the save renumbers a copy. The list keeps its unsaved
        // grids, empty heat included, for the second run below.
        for (auto [round, grid] : rounds) {
            QString error;
            ASSERT_TRUE(SaveGroupingRows(meet.da(), round, grid, &error)) << error.toStdString();
            // Round 0 is the one with an empty heat, so it has to come back with two heats instead
            // of three.
            EXPECT_EQ(grid.heats(), round.roundID == 0 ? 2 : grid.heats()) << "the grid is the saved one";
            if (round.isSubEventRound())
                ASSERT_TRUE(MakeCombinedTotalRows(meet.da(), round, grid, &error)) << error.toStdString();
        }
        // Taken before the rollback: the same connection sees its own uncommitted rows.
        together = everything();
        run.rollback();
    }
    // The comparison at the end is worth something only if both runs start from the same rows, so
    // the test stops here if the rollback left anything behind.
    ASSERT_EQ(everything(), before);
    for (auto [round, grid] : rounds) {
        ASSERT_TRUE(save(grid, round.eventID, round.roundID));
        if (round.isSubEventRound())
            ASSERT_TRUE(total(round.eventID, grid));
    }
    EXPECT_EQ(everything(), together);
}

// 104 comes first in the second grid but gets order 3, the next one free after 101 and 102. No
// round is saved beforehand, so the athletes are taken from the grid passed in.
TEST_F(SubEventTotalTest, ALateAthleteFollowsTheOrdersAlreadyGiven)
{
    ASSERT_TRUE(total(e100, storeGrid({{101, 102}})));
    ASSERT_TRUE(total(jump, storeGrid({{104, 102, 101}})));
    EXPECT_EQ(totalRows(), (QStringList{"101:1/1=", "102:1/2=", "104:1/3="}));
}

TEST_F(SubEventTotalTest, AnOrdinaryRoundOrAMissingTotalRoundWritesNothing)
{
    QString error;
    EXPECT_FALSE(MakeCombinedTotal(meet.da(), RoundKey{1, e100, 0}, storeGrid({{101}}), &error));
    EXPECT_FALSE(error.isEmpty());

    meet.exec({QStringLiteral("DELETE FROM tb_ER WHERE roundID = 9")});
    const QStringList before = everything();
    // Without this the message of the first refusal would still be there and would satisfy the
    // check on the second.
    error.clear();
    EXPECT_FALSE(MakeCombinedTotal(meet.da(), RoundKey{1, e100, 10}, storeGrid({{101}}), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(everything(), before);
}

} // namespace
