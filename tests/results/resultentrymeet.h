// A small meet as result entry sees it during the meet: two units of one day, group 甲组 with
// the men's 100 m (heats: three heats and "综合" in the morning, final in the afternoon), the
// long jump (a final in the morning) and the heptathlon (its 100 m sub-event round and its
// total).
#pragma once
#include "support/fixturemeet.h"

#include <QList>
#include <QString>
#include <tuple>

// Everything here is static and writes through the FixtureMeet passed in. Call build first:
// addTypingRounds adds to its group 1 and to its 100 m final, and setState only finds heats that
// were already added.
struct ResultEntryMeet {
    // An event ID is 1000 plus the number given to addCatalogueEvent, so 101 becomes 1101. The SQL
    // texts below spell these IDs out, so a changed constant has to be changed there too.
    static constexpr int e100 = 1101;
    static constexpr int jump = 1152;
    static constexpr int hept = 1411;
    static constexpr int heptSprint = 1102;   // the heptathlon's 100 m
    // Group, event and round packed into one number, for group 1 only: the 100 m final is 1000000
    // + 1101 × 100 + 6 = 1110106. The round has two digits, so it must stay below 100.
    static qint64 gerID(int eventID, int roundID) { return 1000000 + qint64(eventID) * 100 + roundID; }

    // heats: 3 heats of the 100 m, with two athletes each in heats 1 and 2, none in heat 3.
    static void build(FixtureMeet &meet)
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        // The old units go first, so that exactly these two remain with the fixed IDs 1 (morning)
        // and 2 (afternoon) that the addRound calls below refer to.
        meet.exec({QStringLiteral("UPDATE tb_Group SET pScore = '9、7、6、5、4、3、2、1' WHERE gID = 1"),
                   QStringLiteral("DELETE FROM tb_GC"),
                   QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ) VALUES"
                                  " (1, '5月1日星期五上午', '2026-05-01', '上午', ''),"
                                  " (2, '5月1日星期五下午', '2026-05-01', '下午', '')")});
        const int t1 = meet.addTeam(1, 1, QStringLiteral("一中"));
        const int t2 = meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.addCatalogueEvent(411, QStringLiteral("男子"), QStringLiteral("七项全能"), QStringLiteral("全能"));
        meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        // Links the sprint to the heptathlon. The sub-event's round number is the last two digits
        // of the combined event, 411 giving 11, which is why heptSprint has round 11.
        meet.addSubEvent(411, 102, 1);
        meet.exec({QStringLiteral("UPDATE tb_comsubevent SET ERname = '七项全能_100米' WHERE evID = 411")});
        for (const int e : {e100, jump, hept, heptSprint})
            meet.addGroupEvent(1, e);
        // The fourth argument is the number of heats and the fifth the unit. The heptathlon total
        // gets unit 0, so it belongs to neither half-day.
        meet.addRound(1, e100, 0, 3, 1, QStringLiteral("Y"));
        meet.addRound(1, e100, 6, 1, 2, QStringLiteral("Y"));
        meet.addRound(1, jump, 6, 1, 1, QStringLiteral("Y"));
        meet.addRound(1, hept, 9, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, heptSprint, 11, 1, 1, QStringLiteral("Y"));
        // These updates need the rounds above to exist. The one for roundID 6 names no event, so
        // it sets the long jump final as well as the 100 m final; rounds added later are not
        // touched by it.
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛', MC = 2, CJ = 2, timeID = 1, bsTime = '09:00'"
                                  " WHERE eventID = 1101 AND roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', CJ = 8, timeID = 1, bsTime = '15:00' WHERE roundID = 6"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', CJ = 8 WHERE roundID = 9"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '1/7', timeID = 2, bsTime = '10:00' WHERE roundID = 11"),
                   QStringLiteral("UPDATE tb_Event SET RQ = '7.00' WHERE eventID = 1152")});
        // Heat 100 is the "综合" entry, an extra row beside the three heats that addRound was told
        // of.
        for (const int h : {1, 2, 3, 100})
            meet.addHeat(1, e100, 0, h);
        meet.addHeat(1, e100, 6, 1);
        meet.addHeat(1, jump, 6, 1);
        meet.addHeat(1, hept, 9, 1);
        meet.addHeat(1, heptSprint, 11, 1);
        // The ID runs on through the three loops: 101 to 104 sprint, 105 to 107 jump, 108 and 109
        // do the heptathlon. Another athlete in an early loop would shift all later IDs.
        qint64 id = 101;
        for (int i = 0; i < 4; ++i, ++id) {
            meet.addAthlete(id, i % 2 ? t2 : t1, QStringLiteral("百米%1").arg(i));
            // Two athletes fill a heat before the next begins: i = 2 is athlete 103 in heat 2,
            // lane 1.
            result(meet, e100, 0, i / 2 + 1, i % 2 + 1, id);
        }
        for (int i = 0; i < 3; ++i, ++id) {
            meet.addAthlete(id, i % 2 ? t2 : t1, QStringLiteral("跳远%1").arg(i));
            result(meet, jump, 6, 1, i + 1, id);
        }
        for (int i = 0; i < 2; ++i, ++id) {
            meet.addAthlete(id, t1, QStringLiteral("全能%1").arg(i));
            // Only the sub-event round gets rows; the total, round 9, has a heat but no entrants
            // yet.
            result(meet, heptSprint, 11, 1, i + 1, id);
        }
    }

    static void result(FixtureMeet &meet, int eventID, int roundID, int sgID, int LO, qint64 athID,
                       const QString &result = QString())
    {
        // One value fills all three place columns: heat 2, lane 1 gives 402001, so unranked rows
        // stay distinct and in heat and lane order. Without a result the column holds an empty
        // text, not NULL.
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result, pos, mpos, pp)"
                                  " VALUES (1, %1, %2, %3, %4, %5, '%6', %7, %7, %7)")
                       .arg(eventID).arg(roundID).arg(sgID).arg(LO).arg(athID).arg(result)
                       .arg(400000 + sgID * 1000 + LO)});
    }

    // For typing results: nine finalists in the 100 m final (201 … 209, team 一队), and the
    // 200 m, whose one heat (morning) admits its first three to the final (afternoon): 12 甲 of
    // 一队, 7 乙 of 二队, 31 丙 of 三队 and 40 丁 of 一队, in lanes 1 to 4.
    static constexpr int e200 = 1103;
    static void addTypingRounds(FixtureMeet &meet)
    {
        const int t3 = meet.addTeam(1, 3, QStringLiteral("一队"));
        const int t4 = meet.addTeam(1, 4, QStringLiteral("二队"));
        const int t5 = meet.addTeam(1, 5, QStringLiteral("三队"));
        for (int i = 0; i < 9; ++i) {
            meet.addAthlete(201 + i, t3, QStringLiteral("决赛%1").arg(i));
            ResultEntryMeet::result(meet, ResultEntryMeet::e100, 6, 1, i + 1, 201 + i);
        }
        meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("200米"));
        meet.addGroupEvent(1, ResultEntryMeet::e200);
        meet.addRound(1, ResultEntryMeet::e200, 0, 1, 1, QStringLiteral("Y"));
        meet.addRound(1, ResultEntryMeet::e200, 6, 1, 2, QStringLiteral("Y"));
        meet.addHeat(1, ResultEntryMeet::e200, 0, 1);
        meet.addHeat(1, ResultEntryMeet::e200, 6, 1);
        // Both updates name the event, because the 100 m uses rounds 0 and 6 as well.
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛', MC = 3, CJ = 0, timeID = 3 WHERE eventID = 1103 AND roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', CJ = 8, timeID = 3 WHERE eventID = 1103 AND roundID = 6")});
        // The IDs are deliberately out of order against the lanes, so sorting by ID gives another
        // order than sorting by lane.
        const QList<std::tuple<int, const char *, int>> admitted{{12, "甲", t3}, {7, "乙", t4}, {31, "丙", t5}, {40, "丁", t3}};
        int lane = 1;
        for (const auto &[id, name, team] : admitted) {
            meet.addAthlete(id, team, QString::fromUtf8(name));
            ResultEntryMeet::result(meet, ResultEntryMeet::e200, 0, 1, lane++, id);
        }
    }

    static void setState(FixtureMeet &meet, int eventID, int roundID, int sgID, const QString &state)
    {
        // The heat is found without its group, which is enough while the meet has group 1 only. A
        // heat that was never added is passed over silently.
        meet.exec({QStringLiteral("UPDATE tb_SG SET state = '%1' WHERE eventID = %2 AND roundID = %3 AND sgID = %4")
                       .arg(state).arg(eventID).arg(roundID).arg(sgID)});
    }
};
