-- Export mode in a family: each sub-group block has its own number of rows (甲组A: LRS0 = 3,
-- LRS1 = 0 gives 20; 甲组B: LRS0 = 2); the main group's own block is its team row alone.
-- group: 1
-- mode: export
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, LRS1) VALUES (1, '甲组', 1, 1, 10, 10), (2, '甲组A', 1, 1, 3, 0), (3, '甲组B', 1, 1, 2, 2);
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (201, '女子', '100米', '径赛', 0), (111, '男子', '4×100米', '径赛', 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1201, 1, 201, 1), (1111, 1, 111, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1111, 1, 0, ''), (2, 1101, 1, 0, ''), (2, 1201, 1, 0, ''),
  (3, 1101, 1, 0, '');
