// The small result-entry meet with one no-show: 百米0 (101) is "DNC" in heat 1 of the 100 m heats
// (morning, 09:00) and has three more rows: the long jump final before it (morning, 08:30, with
// a result), the heptathlon's 100 m after it (morning, 10:00, no result) and the 100 m final
// (afternoon, 15:00, with a result, a Q, a grade and place points).
#pragma once
#include "resultentrymeet.h"

struct NoShowMeet {
    static constexpr qint64 athID = 101;
    static qint64 heats() { return ResultEntryMeet::gerID(ResultEntryMeet::e100, 0); }
    static qint64 jump() { return ResultEntryMeet::gerID(ResultEntryMeet::jump, 6); }
    static qint64 heptSprint() { return ResultEntryMeet::gerID(ResultEntryMeet::heptSprint, 11); }
    static qint64 final100() { return ResultEntryMeet::gerID(ResultEntryMeet::e100, 6); }

    static void build(FixtureMeet &meet)
    {
        ResultEntryMeet::result(meet, ResultEntryMeet::jump, 6, 1, 4, athID, QStringLiteral("06.95"));
        ResultEntryMeet::result(meet, ResultEntryMeet::heptSprint, 11, 1, 3, athID);
        ResultEntryMeet::result(meet, ResultEntryMeet::e100, 6, 1, 3, athID, QStringLiteral("10.90"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET bsTime = '08:30' WHERE eventID = 1152 AND roundID = 6"),
                   QStringLiteral("UPDATE tb_Result SET remark = 'DNC', pos = 801001, mpos = 801001, pp = 801001"
                                  " WHERE athID = 101 AND eventID = 1101 AND roundID = 0"),
                   QStringLiteral("UPDATE tb_Result SET pos = 1, mpos = 1, pp = 1, isQq = 'Q', isDJ = '一级',"
                                  " isJL = '破省', score = 9, point = 812, Aff = '10.893'"
                                  " WHERE athID = 101 AND eventID = 1101 AND roundID = 6")});
    }

    static void setDeduct(FixtureMeet &meet, const QString &vval)
    {
        meet.exec({QStringLiteral("DELETE FROM tb_sys WHERE Type = '扣分' AND Name = 'Deduct'"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('扣分', 'Deduct', '%1')").arg(vval)});
    }

    // result, remark, pos, mpos, pp, isQq, isDJ, isJL, score, point, Aff of the athlete's row.
    static QStringList row(FixtureMeet &meet, qint64 gerID)
    {
        const RoundKey key = RoundKey::fromGerID(gerID);
        return meet.rows(QStringLiteral("SELECT IFNULL(result, '') || '|' || IFNULL(remark, '') || '|' || pos || '|' || mpos"
                                        " || '|' || pp || '|' || IFNULL(isQq, '') || '|' || IFNULL(isDJ, '') || '|'"
                                        " || IFNULL(isJL, '') || '|' || score || '|' || point || '|' || IFNULL(Aff, '')"
                                        " FROM tb_Result WHERE athID = %1 AND gID = %2 AND eventID = %3 AND roundID = %4")
                             .arg(athID).arg(key.gID).arg(key.eventID).arg(key.roundID));
    }
};
