-- " re='0'" for an event that does not count towards the events per athlete, and for one whose
-- name ends in "A" (written once where both hold).
-- group: 1
-- opt: 0|0|0|0|0|0|不\r\n不\r\n不|\t\r\n1\t\r\n2\t\r\n\t\r\n\t\r\n3\t
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, Athinfo) VALUES
  (1, '甲组', 1, 1, 8, 2, 3, 8, 2, 3, 16, NULL, ',0,0,0,0,0,0,0,0,0');
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (152, '男子', '跳远A', '田赛', 0), (153, '男子', '三级跳远A', '田赛', 0),
  (202, '女子', '200米', '径赛', 0);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1152, 1, 152, 1), (1153, 1, 153, 1),
  (1202, 1, 202, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1101, 1, 1, ''), (1, 1152, 1, 1, ''), (1, 1153, 1, 0, ''),
  (1, 1202, 1, 0, '');
