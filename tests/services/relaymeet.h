// A small meet with one relay final for the leg-order tests: 甲组 with its sub-group 甲组A; a
// men's 4×100米 final on 2 January with two teams: 一中 (entry -1, six athletes of whom 11–14
// entered and 16 a woman) and 二中 (entry -2, no entry of its own in the final's group; 31
// entered in the sub-group's relay). 21 runs for 一中 of the sub-group.
#pragma once
#include "support/fixturemeet.h"

inline void fillRelayMeet(FixtureMeet &meet)
{
    meet.execScript(QStringLiteral(R"(
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1), (2, '甲组A', 1, 1);
INSERT INTO tb_evID (evID, sex, event, TF, mltperson, RpT) VALUES (131, '男子', '4×100米', '径赛', 1, 0);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1131, 1, 131, 1);
INSERT INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中'), (1002, 1, '二中'), (2001, 2, '一中');
INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES
  (-1, 1001, '一中', '男', ''), (-2, 1002, '二中', '男', ''),
  (11, 1001, '甲', '男', ''), (12, 1001, '乙', '男', ''), (13, 1001, '丙', '男', ''), (14, 1001, '丁', '男', ''),
  (15, 1001, '戊', '男', ''), (16, 1001, '己', '女', ''), (21, 2001, '庚', '男', ''),
  (31, 1002, '辛', '男', ''), (32, 1002, '壬', '男', '');
INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES
  (11, 1, 1131, ''), (12, 1, 1131, ''), (13, 1, 1131, ''), (14, 1, 1131, ''), (31, 2, 1131, '');
INSERT INTO tb_Event (gID, eventID, sel) VALUES (1, 1131, 1), (2, 1131, 1);
INSERT INTO tb_GC (gcID, gday, gCell) VALUES (1, '2026-01-02', '上午');
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gcID, timeID) VALUES (1, 1131, 6, '决赛', 1, 1);
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES (1, 1131, 6, -1, 1, 3), (1, 1131, 6, -2, 1, 4);
)"));
}
