-- The same event number with a different remark in two groups gives two columns; each block's
-- team row is open only under its own. The sub-group's women's block takes athletes for its
-- 800 m.
-- group: 1
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1), (2, '甲组A', 1, 1);
INSERT INTO tb_evID (evID, sex, event, TF, mltperson, remark) VALUES
  (111, '男子', '4×100米', '径赛', 1, NULL), (211, '女子', '4×100米', '径赛', 1, '少年'),
  (205, '女子', '800米', '径赛', 0, '');
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1111, 1, 111, 1), (1211, 1, 211, 1), (1205, 1, 205, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1111, 1, 0, ''), (2, 1211, 1, 0, ''), (2, 1205, 1, 0, '');
