-- An event outside the per-athlete limit (re = 1) sorts after all others and is marked so.
-- group: 1
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1);
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (155, '男子', '跳高', '田赛', 0), (102, '男子', '200米', '径赛', 0),
  (401, '男子', '五项全能', '全能', 0);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1155, 1, 155, 1), (1102, 1, 102, 1), (1401, 1, 401, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1101, 1, 0, ''), (1, 1155, 1, 1, ''), (1, 1102, 1, 0, ''),
  (1, 1401, 1, 0, '');
