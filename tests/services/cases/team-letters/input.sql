-- Team events of a group without sub-groups: "2-4" gives the teams A and B of four, "1-4" one
-- team, "0-4" none; events entered as a team without named members ("") are listed in their
-- own block with which group and sex hold them.
-- group: 1
-- opt: 0|0|0|0|0|0|不\r\n不\r\n不|\t\r\n1\t\r\n2\t\r\n\t\r\n\t\r\n3\t
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, Athinfo) VALUES
  (1, '甲组', 1, 1, 8, 2, 3, 8, 2, 3, 16, NULL, ',0,0,0,0,0,0,0,0,0');
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (131, '男子', '4×100米', '径赛', 1), (132, '男子', '4×400米', '径赛', 1),
  (231, '女子', '4×100米', '径赛', 1), (141, '男子', '拔河', '田赛', 1), (142, '男子', '跳长绳', '田赛', 1),
  (241, '女子', '拔河', '田赛', 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1131, 1, 131, 1), (1132, 1, 132, 1),
  (1231, 1, 231, 1), (1141, 1, 141, 1), (1142, 1, 142, 1), (1241, 1, 241, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1101, 1, 0, ''), (1, 1131, 1, 0, '2-4'),
  (1, 1132, 1, 0, '0-4'), (1, 1231, 1, 1, '1-4'), (1, 1141, 1, 0, ''), (1, 1142, 1, 0, ''), (1, 1241, 1, 0, '');
