-- A main group with two sub-groups and limits over the family: the main group's events may be
-- entered by every sub-group (its per-event limit, else the family's, else 9999), its relay by
-- teams of four; each sub-group has its own events. Teams of the main groups go into the list
-- with random passwords, web records and full names; the sub-groups' rows do not.
-- group: 1
-- opt: 1|0|0|0|0|0|必\r\n必\r\n必|\t\r\n1\t\r\n2\t\r\n\t\r\n\t\r\n3\t
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, Athinfo) VALUES
  (1, '甲组', 1, 1, 6, 2, 3, 6, 0, 3, 10, NULL, ',0,0,0,0,0,0,0,0,0'),
  (2, '甲组A', 1, 1, 4, 2, 2, 4, 2, 2, 6, 0, ''),
  (3, '甲组B', 1, 1, NULL, NULL, NULL, 3, 1, 2, 5, 2, ''),
  (4, '乙组', 4, 1, 5, 2, 2, 5, 2, 2, 8, NULL, '');
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (201, '女子', '100米', '径赛', 0), (162, '男子', '跳高', '田赛', 0),
  (172, '男子', '铅球', '田赛', 0), (272, '女子', '铅球', '田赛', 0), (131, '男子', '4×100米', '径赛', 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1201, 1, 201, 1), (1162, 1, 162, 1),
  (1172, 1, 172, 1), (1272, 1, 272, 1), (1131, 1, 131, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES
  (1, 1162, 1, 0, '4'), (1, 1172, 1, 0, ''), (1, 1272, 1, 1, ''), (1, 1131, 1, 0, '1-4'),
  (2, 1101, 1, 0, ''), (2, 1201, 1, 0, '2'), (3, 1101, 1, 0, ''), (4, 1101, 1, 0, '');
INSERT INTO tb_Team (tID, gID, tName, tAName, sPassword, WebSign) VALUES
  (1001, 1, '一中', '第一中学', '123456', ''), (1002, 1, '二中', '第二中学', '654321', '李四↑13900000000↑2025-03-01'),
  (1003, 1, '三中', '', '', ''), (2001, 2, '一中', '', '123456', ''), (4001, 4, '四中', '第四中学', '111111', '');
