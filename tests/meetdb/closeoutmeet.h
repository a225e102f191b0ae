// A small meet at its end, for the close-out tests: two groups (only 甲组 may break the
// records), 100 m, high jump and a relay with rounds in a three-day timetable, athletes with
// entries, results marked with the records they broke, a relay leg order and team officials,
// two record categories (市纪录 fixed, 校纪录 moving during the meet) and the record
// statistics as the rebuild leaves them from the marks:
//   市纪录 男子100米   10.95 张三 (heat 1 of the first round, marked 校纪录, which it beats as
//                     well), 10.88 李四★ (heat 2), 10.88 王五◆ (final)
//   市纪录 男子4×100米 42.50 by the relay team 一中
//   市纪录 男子跳高    2.10 李四★, then 2.12 张三
//   校纪录 男子100米   10.95 张三
//   乙组's 10.50 is not listed: 乙组 may not break 市纪录.
#pragma once
#include <QStringList>
#include <string>

// Texts and lists as gtest prints them readably.
inline std::string shown(const QString &text)
{
    return text.toStdString();
}
inline std::string shown(const QStringList &rows)
{
    return rows.join(QStringLiteral("\n")).toStdString();
}

inline QStringList closeOutMeetStatements()
{
    return {
        "INSERT INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1), (2, '乙组', 2)",
        "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel, bm) VALUES (102, '男子', '100米', '径赛', '##.##', 1, 0), "
        "(131, '男子', '4×100米', '径赛', '##.##', 1, 0), (156, '男子', '跳高', '田赛', '#.##', 1, 0)",
        "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1102, 1, 102, 1), (1131, 1, 131, 1), (1156, 1, 156, 1)",
        "INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1102, 1), (1, 1131, 1), (1, 1156, 1), (2, 1102, 1)",
        "INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ, gcTime) VALUES "
        "(1, '5月12日（星期一）上午', '2025-05-12', '上午', '2025年5月12日上午', '08:00'), "
        "(2, '5月12日（星期一）下午', '2025-05-12', '下午', '2025年5月12日下午', '14:00'), "
        "(3, '5月13日（星期二）上午', '2025-05-13', '上午', '2025年5月13日上午', '08:00'), "
        "(4, '5月13日（星期二）下午', '2025-05-13', '下午', '2025年5月13日下午', '14:00'), "
        "(5, '5月14日（星期三）上午', '2025-05-14', '上午', '2025年5月14日上午', '08:00'), "
        "(6, '5月14日（星期三）下午', '2025-05-14', '下午', '2025年5月14日下午', '14:00')",
        "INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, gcID, timeID, isFZ) VALUES "
        "(1, 1102, 0, '预赛', 2, 1, 1, 'Y'), (1, 1102, 6, '决赛', 1, 4, 1, 'Y'), (1, 1131, 6, '决赛', 1, 6, 1, 'Y'), "
        "(1, 1156, 6, '决赛', 1, 3, 2, 'Y'), (2, 1102, 6, '决赛', 1, 2, 1, 'Y')",
        "INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, isCJ, cTime) VALUES "
        "(1, 1102, 0, 1, 'CJ', 1, '09:00'), (1, 1102, 0, 2, 'CJ', 1, '09:10'), (1, 1102, 6, 1, 'CJ', 1, '15:00'), "
        "(1, 1131, 6, 1, 'CJ', 1, '16:00'), (1, 1156, 6, 1, 'CJ', 1, '10:00'), (2, 1102, 6, 1, 'CJ', 1, '14:30')",
        "INSERT INTO tb_Team (tID, gID, tName, TZ, Leader, coacher, ostMD5, bcPWS, deScore, mdeScore, wdeScore) VALUES "
        "(1001, 1, '一中', '张队', '李领队', '王教练', 'ABCDEF', 'pw12', 5, 2, 3), "
        "(2001, 2, '二中', '赵队', '钱领队', '孙教练', '123456', 'pw34', 1, 1, 0)",
        "INSERT INTO tb_TeamLD (tID, pID, pName) VALUES (1001, 1, '李领队'), (2001, 1, '钱领队')",
        "INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1001, 1001, '张三', '男'), (1002, 1001, '李四★', '男'), "
        "(1003, 1001, '王五◆', '男'), (-1, 1001, '', '男'), (2001, 2001, '赵六', '男')",
        "INSERT INTO tb_Sign (athID, gID, eventID) VALUES (1001, 1, 1102), (1002, 1, 1102), (1003, 1, 1102), "
        "(-1, 1, 1131), (1001, 1, 1156), (1002, 1, 1156), (2001, 2, 1102)",
        "INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, result, pos, isJL) VALUES "
        "(1, 1102, 0, 1001, 1, '10.95', 1, 'X'), (1, 1102, 0, 1002, 2, '10.88', 1, 'S'), "
        "(1, 1102, 6, 1003, 1, '10.88', 1, 'S'), (1, 1131, 6, -1, 1, '42.50', 1, 'S'), "
        "(1, 1156, 6, 1001, 1, '2.12', 1, 'S'), (1, 1156, 6, 1002, 1, '2.10', 2, 'S'), "
        "(2, 1102, 6, 2001, 1, '10.50', 1, 'S')",
        "INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc) VALUES (1, 1131, 6, 1001, 1001, 1)",
        "INSERT INTO tb_record (reID, name, code, addp, jbID, jsRef, sel) VALUES (1, '市纪录', 'S', 5, 1, 0, 1), "
        "(2, '校纪录', 'X', 2, 2, 1, 1)",
        "INSERT INTO tb_recordlist (reID, evID, result, tmp_JL, athletic, datetime, spot, cougam) VALUES "
        "(1, 102, '11.00', '11.00', '旧人甲', '20年05月', '旧场', '旧会'), "
        "(1, 131, '43.00', '43.00', '旧队', '20年05月', '旧场', '旧会'), "
        "(1, 156, '2.05', '2.05', '旧人乙', '20年05月', '旧场', '旧会'), "
        "(2, 102, '11.20', '11.10', '旧人丙', '21年05月', '旧校', '校会')",
        "INSERT INTO tb_GR (gID, reID) VALUES (1, 1), (1, 2)",
        "INSERT INTO tb_recordTJ (reID, athID, gID, eventID, roundID, sgID, result, tmp_JL) VALUES "
        "(1, 1001, 1, 1102, 0, 1, '10.95', '11.00'), (1, 1002, 1, 1102, 0, 2, '10.88', 'A'), "
        "(1, 1003, 1, 1102, 6, 1, '10.88', 'A'), (1, -1, 1, 1131, 6, 1, '42.50', 'A'), "
        "(1, 1002, 1, 1156, 6, 1, '2.10', 'A'), (1, 1001, 1, 1156, 6, 1, '2.12', 'A'), "
        "(2, 1001, 1, 1102, 0, 1, '10.95', 'A'), (1, 2001, 2, 1102, 6, 1, '10.50', 'A')",
    };
}
