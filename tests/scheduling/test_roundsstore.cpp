// What closing the rounds window stores, on small meets, checked row by row: an unchanged close,
// heat counts of grouped and scheduled rounds, new rounds in front of grouped ones, a level that
// goes and hands its heats on, combined events, the heat rows, the field round names, and what
// refuses the whole store.
#include "scheduling/roundsstore.h"

#include "scheduling/roundsgrid.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// Group 甲组 (8 score), one unit, and these events, every entry count as stored at the last
// closing:
//  100米  track, heats and final, 8 a heat, 10 minutes a heat, 20 entries;
//  200米  the same, 20 entries;
//  跳远   field, qualification and final, 15 a group, 20 entries;
//  跳高   field, a final only, 6 entries;
//  十项全能 a combined event of 100米 (8 a heat) and 跳远 (15), 10 entries.
class RoundsStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、0、1' WHERE gID = 1")});
        team = meet.addTeam(1, 1, QStringLiteral("一中"));
        e100 = event(102, "100米", "径赛", "预赛＋决赛", 8, 20);
        e200 = event(103, "200米", "径赛", "预赛＋决赛", 8, 20);
        eLong = event(152, "跳远", "田赛", "及格赛＋决赛", 15, 20);
        eHigh = event(153, "跳高", "田赛", "决赛", 15, 6);
        eTen = meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
        meet.addSubEvent(410, 102, 1);
        meet.addSubEvent(410, 152, 2);
        meet.exec({QStringLiteral("UPDATE tb_comsubevent SET roundname = pos || '/2'"),
                   QStringLiteral("UPDATE tb_evID SET NpG = 8 WHERE evID = 410")});
        meet.addGroupEvent(1, eTen);
        entries(eTen, 10);
        meet.exec({QStringLiteral("UPDATE tb_evID SET MpG = 10 WHERE evID IN (102, 103)")});
        storeCounts();
    }

    int event(int evID, const char *name, const char *TF, const char *rounds, int NpG, int count)
    {
        const int e = meet.addCatalogueEvent(evID, QStringLiteral("男子"), QString::fromUtf8(name), QString::fromUtf8(TF));
        meet.exec({QStringLiteral("UPDATE tb_evID SET rounds = '%1', NpG = %2 WHERE evID = %3")
                       .arg(QString::fromUtf8(rounds))
                       .arg(NpG)
                       .arg(evID)});
        meet.addGroupEvent(1, e);
        entries(e, count);
        return e;
    }
    void entries(int eventID, int count)
    {
        for (int i = 0; i < count; ++i) {
            meet.addAthlete(++nextAthlete, team, QStringLiteral("选手%1").arg(nextAthlete));
            meet.addEntry(nextAthlete, 1, eventID);
        }
    }
    void storeCounts()
    {
        meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = (SELECT count(*) FROM tb_Sign S WHERE S.gID = tb_Event.gID"
                                  " AND S.eventID = tb_Event.eventID)")});
    }
    // A round as a stored scheme has it.
    void round(int eventID, int roundID, const char *name, int gN, int athN, int MC, int CJ, const char *isFZ,
               QList<int> heats = {})
    {
        meet.exec({QStringLiteral("INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, athN, MC, CJ, isFZ, gcID, HJF)"
                                  " VALUES (1, %1, %2, '%3', %4, %5, %6, %7, '%8', 0, '')")
                       .arg(eventID)
                       .arg(roundID)
                       .arg(QString::fromUtf8(name))
                       .arg(gN)
                       .arg(athN)
                       .arg(MC)
                       .arg(CJ)
                       .arg(QString::fromUtf8(isFZ))});
        for (const int heat : heats)
            meet.addHeat(1, eventID, roundID, heat);
    }
    // A start list of the round: the event's first count entrants spread over heats heats.
    void startList(int eventID, int roundID, int count, int heats)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO)"
                                  " SELECT 1, %1, %2, athID, 1 + athID % %3, athID FROM tb_Sign WHERE eventID = %1"
                                  " ORDER BY athID LIMIT %4")
                       .arg(eventID)
                       .arg(roundID)
                       .arg(heats)
                       .arg(count)});
    }
    void schedule(int eventID, int roundID, int gcID, int timeID, const char *start)
    {
        meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = %1, timeID = %2, bsTime = '%3' WHERE eventID = %4 AND roundID = %5")
                       .arg(gcID)
                       .arg(timeID)
                       .arg(QString::fromUtf8(start))
                       .arg(eventID)
                       .arg(roundID)});
    }

    // The rows as the window fills them.
    void fill()
    {
        ASSERT_TRUE(grid.fill(RoundSchemeOptions{}, false)) << grid.lastError().text().toStdString();
    }
    int rowOf(int eventID, int code = 0) const
    {
        for (int i = 0; i < grid.rowCount(); ++i)
            if (grid.row(i).eventID == eventID && grid.row(i).code == code)
                return i;
        ADD_FAILURE() << "no row for " << eventID;
        return 0;
    }
    void type(int eventID, int col, int value) { grid.setCell(rowOf(eventID), col, value); }
    SaveRoundsOutcome save(const FieldRoundNames &names = {}) { return SaveRounds(meet.da(), grid.rows(), names); }

    // The event's rounds and heats; an event that is a sub-event of the combined event as well
    // has its sub-event round (roundID 10) under the same eventID, listed with subEvent only.
    QStringList rounds(int eventID, bool subEvent = false)
    {
        return meet.rows(QStringLiteral("SELECT roundID, roundName, gN, athN, MC, CJ, isFZ, gcID, HJF FROM tb_ER"
                                        " WHERE eventID = %1 AND (roundID < 10) <> %2 ORDER BY roundID")
                             .arg(eventID)
                             .arg(subEvent ? 1 : 0));
    }
    QStringList heats(int eventID, bool subEvent = false)
    {
        return meet.rows(QStringLiteral("SELECT roundID, sgID FROM tb_SG WHERE eventID = %1 AND (roundID < 10) <> %2"
                                        " ORDER BY roundID, sgID")
                             .arg(eventID)
                             .arg(subEvent ? 1 : 0));
    }
    int startListOf(int eventID, int roundID)
    {
        return meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1 AND roundID = %2").arg(eventID).arg(roundID));
    }
    // Everything the store may touch, but the settings rows.
    QStringList wholeMeet()
    {
        QStringList all;
        for (const char *sql : {"SELECT * FROM tb_ER ORDER BY gID, eventID, roundID",
                                "SELECT * FROM tb_SG ORDER BY gID, eventID, roundID, sgID",
                                "SELECT * FROM tb_Result ORDER BY gID, eventID, roundID, athID",
                                "SELECT * FROM tb_Event ORDER BY gID, eventID", "SELECT * FROM tb_JBevent ORDER BY eventID"})
            all << meet.rows(QString::fromLatin1(sql));
        return all;
    }

    FixtureMeet meet;
    RoundsGrid grid{meet.da()};
    int team = 0;
    qint64 nextAthlete = 0;
    int e100 = 0, e200 = 0, eLong = 0, eHigh = 0, eTen = 0;
};

qint64 gerID(int gID, int eventID, int roundID)
{
    return qint64(gID) * 1000000 + qint64(eventID) * 100 + roundID;
}

} // namespace

TEST_F(RoundsStoreTest, ClosingWithoutChangesKeepsEveryRoundHeatAndStartList)
{
    round(e100, 0, "预赛", 3, 20, 0, 8, "Y", {1, 2, 3, 100});
    startList(e100, 0, 20, 3);
    round(e100, 6, "决赛", 1, 8, 0, 8, "N", {1});
    round(eLong, 0, "及格赛", 2, 20, 0, 12, "N", {1, 2, 100});
    round(eLong, 6, "决赛", 1, 12, 0, 8, "N", {1});
    round(eHigh, 6, "决赛", 1, 6, 0, 8, "N", {1});
    round(eTen, 9, "9", 1, 10, 0, 8, "N");
    round(1102, 10, "1/2", 2, 10, 0, 0, "N");
    round(1152, 10, "2/2", 1, 10, 0, 0, "N");
    const QStringList before = wholeMeet();
    fill();
    ASSERT_EQ(grid.row(rowOf(e100)).heats(FirstRound), 3);

    const SaveRoundsOutcome out = save();
    ASSERT_TRUE(out.stored()) << out.message.toStdString();
    EXPECT_FALSE(out.timesShifted);
    EXPECT_TRUE(out.regroup.isEmpty());
    EXPECT_EQ(wholeMeet(), before);
    EXPECT_EQ(meet.value("SELECT vval FROM tb_sys WHERE Type = 'TSRName' AND Name = 'TSRName'").toString(), "0,0");
}

TEST_F(RoundsStoreTest, NewCountsWriteTheRoundsChainedAndTheCombinedEventsRelations)
{
    meet.exec({"UPDATE tb_Event SET csRS = NULL"});
    fill();
    // 100米: 3 heats of which 8 go on by performance, a final of one heat scoring 8.
    ASSERT_TRUE(save().stored());
    EXPECT_EQ(rounds(e100), (QStringList{"0|预赛|3|20|0|8|N|0|", "6|决赛|1|8|0|8|N|0|"}));
    EXPECT_EQ(heats(e100), (QStringList{"0|1", "0|2", "0|3", "0|100", "6|1"}));
    // A field event's first round is named as the option says.
    EXPECT_EQ(rounds(eLong), (QStringList{"0|及格赛|2|20|0|12|N|0|", "6|决赛|1|12|0|8|N|0|"}));
    EXPECT_EQ(rounds(eHigh), (QStringList{"6|决赛|1|6|0|6|N|0|"})) << "6 entries: 6 score";
    // The combined event's total, and a round per sub-event with the links the relations need.
    EXPECT_EQ(rounds(eTen), (QStringList{"9|9|1|10|0|8|N|0|"}));
    EXPECT_EQ(rounds(e100, true), (QStringList{"10|1/2|2|10|0|0|N|0|"}));
    EXPECT_EQ(rounds(eLong, true), (QStringList{"10|2/2|1|10|0|0|N|0|"}));
    EXPECT_EQ(meet.rows("SELECT gID, eventID, sel, csRS, jfBS FROM tb_Event WHERE eventID > 1100 AND eventID < 1200"
                        " ORDER BY eventID"),
              (QStringList{"1|1102|1|20|1", "1|1103|1|20|1", "1|1152|1|20|1", "1|1153|1|6|1"}))
        << "the sub-events are events of the group already";
    EXPECT_EQ(meet.rows("SELECT eventID, csRS FROM tb_Event WHERE eventID = 1410"), QStringList{"1410|10"});
    EXPECT_EQ(heats(eTen), QStringList()) << "no heat of a total while its sub-events have none";
}

TEST_F(RoundsStoreTest, ASubEventOfNoGroupEventGetsItsLinksFirst)
{
    // A combined event whose sub-events are in no group and have no catalogue link of their own.
    const int e = meet.addCatalogueEvent(520, QStringLiteral("女子"), QStringLiteral("七项全能"), QStringLiteral("全能"));
    meet.exec({"INSERT INTO tb_evID (evID, sex, event, TF, RF, NpG, sel) VALUES (201, '女子', '100米栏', '径赛', '##.##', 8, 1)",
               "INSERT INTO tb_comsubevent (evID, subevID, pos, roundname, SSevID) VALUES (520, 201, 1, '1/1', 201)"});
    meet.addGroupEvent(1, e);
    entries(e, 3);
    fill();
    ASSERT_TRUE(save().stored());
    EXPECT_EQ(meet.rows("SELECT eventID, agID, evID, sel FROM tb_JBevent WHERE evID = 201"), QStringList{"1201|1|201|0"});
    EXPECT_EQ(meet.rows("SELECT gID, eventID, sel, csRS, RQ, jfBS FROM tb_Event WHERE eventID = 1201"),
              QStringList{"1|1201|0|0||1"});
    EXPECT_EQ(rounds(1201, true), QStringList{"20|1/1|1|3|0|0|N|0|"});
}

TEST_F(RoundsStoreTest, MoreHeatsOfAGroupedScheduledFirstRoundRegroupItAndMoveTheUnitsTrackRounds)
{
    round(e100, 0, "预赛", 3, 20, 0, 8, "Y", {1, 2, 3, 100});
    startList(e100, 0, 20, 3);
    round(e100, 6, "决赛", 1, 8, 0, 8, "N", {1});
    round(e200, 6, "决赛", 1, 20, 0, 8, "N", {1});
    round(eLong, 6, "决赛", 1, 20, 0, 8, "N", {1});
    // Unit 1: 100米 first round 09:00, 200米 09:30, 100米 final 10:00; 跳远 at 09:30 beside them.
    // The round's own minutes per heat are empty: the catalogue's 10 count.
    schedule(e100, 0, 1, 1, "09:00");
    schedule(e200, 6, 1, 2, "09:30");
    schedule(e100, 6, 1, 3, "10:00");
    schedule(eLong, 6, 1, 1, "09:30");
    fill();
    type(e100, ColFirstHeats, 4);

    const SaveRoundsOutcome out = save();
    ASSERT_TRUE(out.stored()) << out.message.toStdString();
    EXPECT_TRUE(out.timesShifted);
    EXPECT_EQ(out.regroup, QList<qint64>{gerID(1, e100, 0)});
    // The heats it was grouped in are gone; its mark "<3>" was taken by the shift.
    EXPECT_EQ(rounds(e100), (QStringList{"0|预赛|4|20|0|8|N|1|", "6|决赛|1|8|0|8|N|1|"}));
    EXPECT_EQ(heats(e100), QStringList{"6|1"});
    EXPECT_EQ(startListOf(e100, 0), 20) << "the grouping keeps what its athletes have";
    EXPECT_EQ(meet.rows("SELECT eventID, roundID, bsTime FROM tb_ER WHERE gcID = 1 ORDER BY eventID, roundID"),
              (QStringList{QStringLiteral("%1|0|09:00").arg(e100), QStringLiteral("%1|6|10:10").arg(e100),
                           QStringLiteral("%1|6|09:40").arg(e200), QStringLiteral("%1|6|09:30").arg(eLong)}));

    // The heat rows follow once the rounds are grouped again.
    QString error;
    ASSERT_TRUE(CompleteRounds(meet.da(), {}, &error)) << error.toStdString();
    EXPECT_EQ(heats(e100), (QStringList{"0|1", "0|2", "0|3", "0|4", "0|100", "6|1"}));
}

TEST_F(RoundsStoreTest, AShiftPastTheDayRefusesTheStoreAndChangesNothing)
{
    round(e100, 0, "预赛", 3, 20, 0, 8, "Y", {1, 2, 3, 100});
    round(e100, 6, "决赛", 1, 8, 0, 8, "N", {1});
    round(e200, 6, "决赛", 1, 20, 0, 8, "N", {1});
    schedule(e100, 0, 1, 1, "23:00");
    schedule(e200, 6, 1, 2, "23:55");
    const QStringList before = wholeMeet();
    fill();
    type(e100, ColFirstHeats, 4);

    const SaveRoundsOutcome out = save();
    EXPECT_EQ(out.kind, SaveRoundsOutcome::Kind::Refused);
    EXPECT_TRUE(out.message.startsWith("甲组 男子200米 决赛 的比赛时间调整后将超出当天（00:00～23:59）！\r\n\r\n"))
        << out.message.toStdString();
    EXPECT_EQ(wholeMeet(), before);
}

TEST_F(RoundsStoreTest, ANewSecondRoundIsAddedWithItsChainedEntries)
{
    round(e100, 0, "预赛", 3, 20, 0, 16, "Y", {1, 2, 3, 100});
    startList(e100, 0, 20, 3);
    round(e100, 6, "决赛", 1, 8, 0, 8, "N", {1});
    fill();
    type(e100, ColSecondHeats, 2);
    type(e100, ColSecondHeats + 2, 8);
    ASSERT_TRUE(save().stored());
    EXPECT_EQ(rounds(e100), (QStringList{"0|预赛|3|20|0|16|Y|0|", "2|次赛|2|16|0|8|N|0|", "6|决赛|1|8|0|8|N|0|"}));
    EXPECT_EQ(heats(e100), (QStringList{"0|1", "0|2", "0|3", "0|100", "2|1", "2|2", "2|100", "6|1"}));
    EXPECT_EQ(startListOf(e100, 0), 20);
}

TEST_F(RoundsStoreTest, AGroupedFinalHandsItsHeatsToANewFirstRoundOfAsManyHeats)
{
    // 200米 was a final of one grouped heat.
    round(e200, 6, "决赛", 1, 20, 0, 8, "Y", {1});
    startList(e200, 6, 20, 1);
    meet.exec({QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc) VALUES (1, %1, 6, %2, 21, 1)")
                   .arg(e200)
                   .arg(team)});
    fill();
    type(e200, ColFirstHeats, 1);
    type(e200, ColFirstHeats + 2, 8);
    const SaveRoundsOutcome out = save();
    ASSERT_TRUE(out.stored());
    EXPECT_TRUE(out.regroup.isEmpty());
    // The new first round is grouped in the final's heat; the final waits for its qualifiers.
    EXPECT_EQ(rounds(e200), (QStringList{"0|预赛|1|20|0|8|Y|0|", "6|决赛|1|8|0|8||0|"}));
    EXPECT_EQ(heats(e200), (QStringList{"0|1", "6|1"}));
    EXPECT_EQ(startListOf(e200, 0), 20);
    EXPECT_EQ(startListOf(e200, 6), 0);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID FROM tb_BC WHERE eventID = %1").arg(e200)), QStringList{"0"});
}

TEST_F(RoundsStoreTest, ANewFirstRoundOfOtherHeatsIsGroupedAnewAndTheFinalLosesItsStartList)
{
    round(e200, 6, "决赛", 1, 20, 0, 8, "Y", {1});
    startList(e200, 6, 20, 1);
    fill();
    type(e200, ColFirstHeats, 2);
    type(e200, ColFirstHeats + 2, 8);
    const SaveRoundsOutcome out = save();
    ASSERT_TRUE(out.stored());
    EXPECT_EQ(out.regroup, QList<qint64>{gerID(1, e200, 0)});
    EXPECT_EQ(rounds(e200), (QStringList{"0|预赛|2|20|0|8|N|0|", "6|决赛|1|8|0|8||0|"}));
    EXPECT_EQ(startListOf(e200, 6), 0);
    EXPECT_EQ(heats(e200), QStringList{"6|1"}) << "completed after the regrouping";
    QString error;
    ASSERT_TRUE(CompleteRounds(meet.da(), {}, &error));
    EXPECT_EQ(heats(e200), (QStringList{"0|1", "0|2", "0|100", "6|1"}));
}

TEST_F(RoundsStoreTest, AGroupedLevelThatGoesHandsItsHeatsToTheNextLevelWithAsMany)
{
    // 100米: a grouped first round of 3 heats, an ungrouped second round of 2, a final. The
    // operator drops the first round and gives the second its 3 heats.
    round(e100, 0, "预赛", 3, 20, 0, 16, "Y", {1, 2, 3, 100});
    startList(e100, 0, 20, 3);
    round(e100, 2, "次赛", 2, 16, 0, 8, "N", {1, 2, 100});
    startList(e100, 2, 4, 2);
    round(e100, 6, "决赛", 1, 8, 0, 8, "N", {1});
    schedule(e100, 2, 1, 1, "09:00");
    round(e100, 3, "旧", 1, 1, 0, 0, "N");
    fill();
    type(e100, ColFirstHeats, 0);
    type(e100, ColFirstHeats + 2, 0);
    type(e100, ColSecondHeats, 3);
    ASSERT_TRUE(save().stored());
    // The second round now holds the first round's heats and start list; its count changed
    // after it was scheduled: "<2>" marked, then taken by the shift (nothing after it in the unit).
    // The round of the older numbering is gone.
    EXPECT_EQ(rounds(e100), (QStringList{"2|次赛|3|20|0|8|Y|1|", "6|决赛|1|8|0|8|N|0|"}));
    EXPECT_EQ(heats(e100), (QStringList{"2|1", "2|2", "2|3", "2|100", "6|1"}));
    EXPECT_EQ(startListOf(e100, 2), 20);
}

TEST_F(RoundsStoreTest, ALevelThatGoesWithOtherHeatsMarksTheNextForRegrouping)
{
    round(e100, 0, "预赛", 3, 20, 0, 16, "Y", {1, 2, 3, 100});
    round(e100, 2, "次赛", 2, 16, 0, 8, "N", {1, 2, 100});
    round(e100, 6, "决赛", 1, 8, 0, 8, "N", {1});
    fill();
    type(e100, ColFirstHeats, 0);
    type(e100, ColFirstHeats + 2, 0);
    const SaveRoundsOutcome out = save();
    ASSERT_TRUE(out.stored());
    EXPECT_EQ(out.regroup, QList<qint64>{gerID(1, e100, 2)});
    EXPECT_EQ(rounds(e100), (QStringList{"2|次赛|2|20|0|8|N|0|", "6|决赛|1|8|0|8|N|0|"}));
}

TEST_F(RoundsStoreTest, ARoundWhoseStartListHoldsResultsIsNeverDeleted)
{
    struct Case {
        const char *name;
        const char *change;
    };
    const Case cases[] = {{"a result", "result = '11.02'"}, {"a status", "remark = 'DNS'"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FixtureMeet &m = meet;
        m.exec({QStringLiteral("DELETE FROM tb_ER WHERE eventID = %1").arg(e100)});
        round(e100, 0, "预赛", 3, 20, 0, 16, "N", {1, 2, 3, 100});
        round(e100, 2, "次赛", 2, 16, 0, 8, "Y", {1, 2, 100});
        startList(e100, 2, 16, 2);
        round(e100, 6, "决赛", 1, 8, 0, 8, "N", {1});
        m.exec({QStringLiteral("UPDATE tb_Result SET %1 WHERE eventID = %2 AND roundID = 2 AND athID = 3")
                    .arg(QString::fromUtf8(c.change))
                    .arg(e100)});
        const QStringList before = wholeMeet();
        fill();
        type(e100, ColSecondHeats, 0);
        const SaveRoundsOutcome out = save();
        EXPECT_EQ(out.kind, SaveRoundsOutcome::Kind::Refused);
        EXPECT_TRUE(out.message.startsWith("甲组 男100米 次赛 已有成绩，不能删除它的分组！")) << out.message.toStdString();
        EXPECT_EQ(wholeMeet(), before);
        // The same round given up while its start list holds nothing goes.
        m.exec({QStringLiteral("UPDATE tb_Result SET result = '00.00', remark = NULL WHERE eventID = %1").arg(e100)});
        ASSERT_TRUE(save().stored());
        EXPECT_EQ(rounds(e100), (QStringList{"0|预赛|3|20|0|16|N|0|", "6|决赛|1|16|0|8|N|0|"}));
    }
}

TEST_F(RoundsStoreTest, EveryRoundKeepsExactlyItsHeatsAndAllHeatsTogether)
{
    round(e100, 0, "预赛", 1, 20, 0, 8, "N", {1, 2, 100});
    round(e100, 6, "决赛", 3, 8, 0, 8, "N", {1, 4});
    round(eTen, 9, "9", 1, 10, 0, 8, "N", {1});
    round(1102, 10, "1/2", 2, 10, 0, 0, "N");
    round(1152, 10, "2/2", 1, 10, 0, 0, "N");
    // A women's combined event of the same code, its sub-event round with a heat: not the
    // men's total's.
    meet.addCatalogueEvent(510, QStringLiteral("女子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
    meet.exec({"INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (202, '女子', '100米', '径赛', '##.##', 1)",
               "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1202, 1, 202, 0)",
               "INSERT INTO tb_Event (gID, eventID, sel, csRS, RQ, jfBS) VALUES (1, 1202, 0, 0, '', 1)"});
    round(1202, 10, "1/1", 1, 1, 0, 0, "N", {1});
    fill();
    ASSERT_TRUE(save().stored());
    EXPECT_EQ(heats(e100), (QStringList{"0|1", "6|1", "6|2", "6|3", "6|100"}));
    EXPECT_EQ(heats(eTen), QStringList()) << "its own sub-events have no heat";
    EXPECT_EQ(heats(e100, true), QStringList()) << "sub-event rounds get their heats when they are grouped";

    // Once a sub-event round of its own has a heat, the total keeps its heat.
    meet.addHeat(1, eTen, 9, 1);
    meet.addHeat(1, 1102, 10, 1);
    ASSERT_TRUE(save().stored());
    EXPECT_EQ(heats(eTen), QStringList{"9|1"});
}

TEST_F(RoundsStoreTest, FieldRoundsAreNamedByTheOptions)
{
    struct Case {
        FieldRoundNames names;
        const char *first;
        const char *single;
    };
    const Case cases[] = {
        {{0, 0}, "及格赛", "决赛"},
        {{1, 0}, "预赛", "决赛"},
        {{0, 1}, "及格赛", "预决赛"},
        {{1, 1}, "预赛", "预决赛"},
    };
    round(eLong, 0, "及格赛", 2, 20, 0, 12, "N", {1, 2, 100});
    round(eLong, 6, "决赛", 1, 12, 0, 8, "N", {1});
    round(eHigh, 6, "决赛", 1, 6, 0, 8, "N", {1});
    round(e200, 6, "决赛", 1, 20, 0, 8, "N", {1});
    fill();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.TSRName().toStdString());
        ASSERT_TRUE(save(c.names).stored());
        EXPECT_EQ(meet.value(QStringLiteral("SELECT roundName FROM tb_ER WHERE eventID = %1 AND roundID = 0").arg(eLong)).toString(),
                  QString::fromUtf8(c.first));
        EXPECT_EQ(meet.value(QStringLiteral("SELECT roundName FROM tb_ER WHERE eventID = %1 AND roundID = 6").arg(eLong)).toString(),
                  "决赛")
            << "the final of two rounds keeps its name";
        EXPECT_EQ(meet.value(QStringLiteral("SELECT roundName FROM tb_ER WHERE eventID = %1").arg(eHigh)).toString(),
                  QString::fromUtf8(c.single));
        EXPECT_EQ(meet.value(QStringLiteral("SELECT roundName FROM tb_ER WHERE eventID = %1").arg(e200)).toString(), "决赛")
            << "track rounds keep theirs";
        EXPECT_EQ(meet.value("SELECT vval FROM tb_sys WHERE Type = 'TSRName'").toString(), c.names.TSRName());
    }
}

TEST_F(RoundsStoreTest, EmptyScheduleAndGroupingMarksReadAsNone)
{
    round(e100, 6, "决赛", 1, 20, 0, 8, "N", {1});
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = NULL, isFZ = NULL WHERE eventID = %1").arg(e100)});
    fill();
    ASSERT_TRUE(save().stored());
    EXPECT_EQ(rounds(e100), QStringList{"6|决赛|1|20|0|8|N|0|"});
}

TEST_F(RoundsStoreTest, RoundsOfEventsNoLongerChosenGo)
{
    round(e100, 6, "决赛", 1, 20, 0, 8, "N", {1});
    meet.exec({QStringLiteral("UPDATE tb_Event SET sel = 0 WHERE eventID = %1").arg(e100)});
    fill();
    ASSERT_TRUE(save().stored());
    EXPECT_EQ(rounds(e100), QStringList());
}

TEST_F(RoundsStoreTest, AFailedStatementRollsTheWholeStoreBack)
{
    round(e100, 0, "预赛", 3, 20, 0, 8, "Y", {1, 2, 3, 100});
    round(e100, 6, "决赛", 1, 8, 0, 8, "N", {1});
    meet.exec({"UPDATE tb_Event SET csRS = NULL WHERE eventID = 1410",
               "CREATE TRIGGER refuse BEFORE UPDATE OF csRS ON tb_Event BEGIN SELECT RAISE(ABORT, 'injected'); END"});
    const QStringList before = wholeMeet();
    fill();
    type(e100, ColFirstHeats, 4);
    const SaveRoundsOutcome out = save();
    EXPECT_EQ(out.kind, SaveRoundsOutcome::Kind::Failed);
    EXPECT_TRUE(out.message.contains("injected")) << out.message.toStdString();
    EXPECT_EQ(wholeMeet(), before);
}
