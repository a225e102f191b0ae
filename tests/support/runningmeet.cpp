/*
 * Builds a small meet row by row in a fixture database and reads parts of it back as lists of
 * text. The constructor works from the bottom up: group, units and events first, then rounds,
 * heats, results and entries, and last the counts and the timetable, which are derived from or
 * placed on those rows. The event ids it keeps feed the round keys, which both the timetable and
 * the tests use. The reading methods give a fixed order, so a list taken before a step can be
 * compared with one taken after it.
 */
#include "support/runningmeet.h"

#include "meetdb/competitionunits.h"

#include <gtest/gtest.h>

#include <algorithm>

RunningMeet::RunningMeet()
{
    meet.addGroup(1, QStringLiteral("初中男子组"));
    unit1 = meet.addTeam(1, 1, QStringLiteral("一  中"));
    unit2 = meet.addTeam(1, 2, QStringLiteral("二  中"));
    unit3 = meet.addTeam(1, 3, QStringLiteral("三  中"));
    e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    e200 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("200米"));
    e400 = meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("400米"));
    eLong = meet.addCatalogueEvent(151, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
    for (const int e : {e100, e200, e400, eLong})
        meet.addGroupEvent(1, e);
    // Neither statement has a WHERE, so they set the rows present now; the event that
    // addCombined() brings later gets nothing from here.
    meet.exec({QStringLiteral("UPDATE tb_evID SET NpG = 8, mltperson = 0"), QStringLiteral("UPDATE tb_Event SET re = 0, eaLRS = ''")});
    const QStringList names{QStringLiteral("李明亮"), QStringLiteral("王建国"), QStringLiteral("张伟华"), QStringLiteral("赵一鸣"),
                            QStringLiteral("刘海洋"), QStringLiteral("陈志刚"), QStringLiteral("孙志强"), QStringLiteral("周子杰"),
                            QStringLiteral("吴天磊"), QStringLiteral("郑文凯"), QStringLiteral("冯晓涛"), QStringLiteral("何建平")};
    const int units[] = {unit1, unit2, unit3};
    // The tens digit of an athID is the unit and the last digit the athlete within it: u = 1, i =
    // 2 gives 23, with the name at index 6.
    for (int u = 0; u < 3; ++u)
        for (int i = 0; i < 4; ++i)
            meet.addAthlete((u + 1) * 10 + i + 1, units[u], names.at(u * 4 + i));

    meet.addRound(1, e100, 0, 3, 0, QStringLiteral("Y"));
    meet.addRound(1, e100, 6, 1);
    meet.addRound(1, e200, 0, 1, 0, QStringLiteral("Y"));
    meet.addRound(1, e400, 0, 1, 0, QStringLiteral("Y"));
    meet.addRound(1, eLong, 0, 0);
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛' WHERE roundID = 0"),
               QStringLiteral("UPDATE tb_ER SET roundName = '决赛' WHERE roundID = 6")});
    // No result row below uses sgID 100; results stand under the real heats 1 to 3.
    for (int h : {1, 2, 3, 100})
        meet.addHeat(1, e100, 0, h);
    meet.addHeat(1, e100, 6, 1);
    meet.addHeat(1, e200, 0, 1);
    meet.addHeat(1, e400, 0, 1);
    // The condition names the round, not the heat, so sgID 100 is marked finished along with 1, 2
    // and 3, while the final's heat in round 6 is left alone.
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ', WH = '+1.2' WHERE eventID = %1 AND roundID = 0").arg(e100)});

    // athID, event, heat, lane, result, remark, place
    struct Row {
        int athID, eventID, sgID, LO;
        const char *result, *remark;
        int pos;
    };
    // A place of 0 means none: it stands with the DNS, with the lanes still empty, and with the
    // two 200米 results, which are typed but not yet placed.
    const Row rows[] = {
        {11, e100, 1, 4, "12.20", "", 1},  {21, e100, 1, 5, "12.90", "", 2}, {31, e100, 1, 3, "13.40", "", 3},
        {12, e100, 2, 4, "13.00", "", 1},  {22, e100, 2, 5, "13.10", "", 2}, {32, e100, 2, 3, "", "DNS", 0},
        {13, e100, 3, 4, "12.50", "", 1},  {33, e100, 3, 3, "13.90", "", 2}, {23, e100, 3, 5, "15.20", "", 3},
        {14, e200, 1, 3, "26.00", "", 0},  {24, e200, 1, 4, "25.40", "", 0}, {11, e200, 1, 5, "", "", 0},
        {33, e200, 1, 6, "", "", 0},       {13, e400, 1, 3, "", "", 0},      {21, e400, 1, 4, "", "", 0},
        {32, e400, 1, 5, "", "", 0},       {22, e400, 1, 6, "", "", 0},
    };
    for (const Row &r : rows) {
        meet.exec({QStringLiteral("INSERT INTO tb_Result (athID, gID, eventID, roundID, sgID, LO, result, remark, pos)"
                                  " VALUES (%1, 1, %2, 0, %3, %4, '%5', '%6', %7)")
                       .arg(r.athID)
                       .arg(r.eventID)
                       .arg(r.sgID)
                       .arg(r.LO)
                       .arg(QString::fromUtf8(r.result), QString::fromUtf8(r.remark))
                       .arg(r.pos)});
        // Entries are taken from the result rows themselves, so no athlete stands in a lane
        // without one.
        meet.exec({QStringLiteral("INSERT OR IGNORE INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (%1, 1, %2, '')")
                       .arg(r.athID)
                       .arg(r.eventID)});
    }
    for (const int athID : {11, 22, 31, 34})
        meet.addEntry(athID, 1, eLong);
    // Has to follow all the entries above, since it counts them: the 100米 gets 9, the 200米, 400米
    // and 跳远 4 each. Only the first rounds receive athN.
    meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = (SELECT count(*) FROM tb_Sign S WHERE S.gID = tb_Event.gID"
                              " AND S.eventID = tb_Event.eventID)"),
               QStringLiteral("UPDATE tb_ER SET athN = (SELECT count(*) FROM tb_Sign S WHERE S.gID = tb_ER.gID"
                              " AND S.eventID = tb_ER.eventID) WHERE roundID = 0")});

    // The timetable: three days from 2027-05-01, five minutes a heat.
    EXPECT_TRUE(writeCompetitionUnits(meet.da(), competitionUnitsOf(firstDay, firstDay.addDays(2))));
    // These dates repeat firstDay and firstDay.addDays(2) as text; a change of firstDay must be
    // made here too.
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('日期', 'dateS', '2027-05-01'), ('日期', 'dateE', '2027-05-03')"),
               QStringLiteral("UPDATE tb_evID SET MpG = 5")});
    struct Placed {
        RoundKey round;
        int gcID, timeID;
        const char *start;
    };
    // The keys read the event ids when the table is built, so it must come after the events are
    // added. The 100米 heats and the 跳远 share gcID 1 and timeID 1 because field events stand in a
    // grid of their own.
    const Placed placed[] = {{heats100(), 1, 1, "08:30"}, {heats400(), 1, 2, "08:45"}, {longJump(), 1, 1, "09:00"},
                             {heats200(), 3, 1, "08:30"}, {final100(), 6, 1, "15:00"}};
    // An UPDATE places only a round that already exists; for a missing one it would change nothing
    // and report no error.
    for (const Placed &p : placed)
        meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = %1, timeID = %2, bsTime = '%3' WHERE gID = %4 AND eventID = %5 AND roundID = %6")
                       .arg(p.gcID)
                       .arg(p.timeID)
                       .arg(QString::fromUtf8(p.start))
                       .arg(p.round.gID)
                       .arg(p.round.eventID)
                       .arg(p.round.roundID)});
    meet.addGroup(2, QStringLiteral("初中女子组"));
}

// Call it after taking no snapshot you still want to compare, as it adds rows to the same meet.
// eCombined is 0 until then.
void RunningMeet::addCombined()
{
    eCombined = meet.addCatalogueEvent(412, QStringLiteral("男子"), QStringLiteral("五项全能"), QStringLiteral("全能"));
    // The remainder keeps the last three digits of the ids, the same form as the 412 beside them.
    meet.addSubEvent(412, e100 % 1000, 1);
    meet.addSubEvent(412, eLong % 1000, 2);
    meet.addGroupEvent(1, eCombined);
    meet.addRound(1, e100, 12, 1, 0, QStringLiteral("Y"));
    meet.addHeat(1, e100, 12, 1);
    // The results are stored under the 100米 itself, and roundID 12 alone keeps them apart from its
    // ordinary heats. remark and pos are not given and take the table's defaults.
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '1/2' WHERE roundID = 12"),
               QStringLiteral("INSERT INTO tb_Result (athID, gID, eventID, roundID, sgID, LO, result) VALUES"
                              " (12, 1, %1, 12, 1, 3, '12.80'), (22, 1, %1, 12, 1, 4, '13.30'), (31, 1, %1, 12, 1, 5, '')")
                   .arg(e100)});
    for (const int athID : {12, 22, 31})
        meet.addEntry(athID, 1, eCombined);
}

QStringList RunningMeet::dump()
{
    QStringList out;
    for (const QString &table : meet.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        QStringList rows = meet.rows(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        // Sorted within its table, so rows rewritten in another order still compare equal;
        // duplicates stay and count.
        std::sort(rows.begin(), rows.end());
        for (const QString &row : rows)
            out << table + QLatin1Char(':') + row;
    }
    return out;
}

// Either text is enough, so the DNS with its empty result is included: 11 rows after construction,
// 13 once addCombined() has run.
QStringList RunningMeet::typedRows()
{
    return meet.rows(QStringLiteral("SELECT athID, gID, eventID, roundID, sgID, LO, IFNULL(result, ''), IFNULL(remark, '') FROM tb_Result"
                                    " WHERE IFNULL(result, '') <> '' OR IFNULL(remark, '') <> ''"
                                    " ORDER BY gID, eventID, roundID, sgID, LO, athID"));
}

QStringList RunningMeet::finishedHeats()
{
    return meet.rows(QStringLiteral("SELECT gID, eventID, roundID, sgID FROM tb_SG WHERE state = 'CJ' ORDER BY gID, eventID, roundID, sgID"));
}

// Results come first and the heats after them in one list, so a changed lane, heat state or wind
// shows in a single comparison.
QStringList RunningMeet::roundRows(const RoundKey &round)
{
    const QString where = QStringLiteral(" WHERE gID = %1 AND eventID = %2 AND roundID = %3").arg(round.gID).arg(round.eventID).arg(round.roundID);
    return meet.rows(QStringLiteral("SELECT sgID, LO, athID, IFNULL(result, ''), IFNULL(remark, ''), pos FROM tb_Result") + where
                     + QStringLiteral(" ORDER BY sgID, LO, athID"))
           + meet.rows(QStringLiteral("SELECT sgID, IFNULL(state, ''), IFNULL(WH, '') FROM tb_SG") + where + QStringLiteral(" ORDER BY sgID"));
}
