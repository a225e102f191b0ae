-- Mixed individual events of a group without sub-groups: a limit of 12 in all stands for each
-- sex too; "10,6,4" gives each sex its part; "8,,3" leaves the men's part empty, which falls
-- back to the total.
-- group: 1
-- opt: 0|0|0|0|0|0|不\r\n不\r\n不|\t\r\n1\t\r\n2\t\r\n\t\r\n\t\r\n3\t
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, Athinfo) VALUES
  (1, '公开组', 1, 1, 10, 3, 3, 10, 3, 3, 20, NULL, ',0,0,0,0,0,0,0,0,0');
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (381, '混合', '定向越野', '径赛', 0), (382, '混合', '趣味跳绳', '田赛', 0),
  (383, '混合', '踢毽子', '田赛', 0);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1381, 1, 381, 1), (1382, 1, 382, 1),
  (1383, 1, 383, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1101, 1, 0, ''), (1, 1381, 1, 0, '12'),
  (1, 1382, 1, 1, '10,6,4'), (1, 1383, 1, 0, '8,,3');
