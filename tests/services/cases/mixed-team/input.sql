-- Mixed team events "K-N,M,W" in a family with a sub-group: the main group's two teams of four
-- (two men, two women) count for the family (et), the sub-group's one team of six (four men,
-- women not limited) for itself (eg).
-- group: 1
-- opt: 0|0|0|0|0|0|不\r\n不\r\n不|\t\r\n1\t\r\n2\t\r\n\t\r\n\t\r\n3\t
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, Athinfo) VALUES
  (1, '甲组', 1, 1, 0, 0, 0, 0, 0, 0, 0, NULL, ',0,0,0,0,0,0,0,0,0'),
  (2, '甲组A', 1, 1, 6, 2, 2, 6, 2, 2, 10, NULL, '');
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES (331, '混合', '4×100米', '径赛', 1),
  (332, '混合', '迎面接力', '径赛', 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1331, 1, 331, 1), (1332, 1, 332, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1331, 1, 0, '2-4,2,2'), (2, 1332, 1, 1, '1-6,4,0');
