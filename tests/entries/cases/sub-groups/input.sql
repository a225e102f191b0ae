-- A family with sub-groups: the main group's own blocks keep their team rows but take no
-- athletes; athletes are entered in the sub-group blocks, where the main group's individual
-- events of their sex are open too. 甲组B has no women's event of its own: its women's block
-- exists for the main group's women's shot put alone. The relay has no member limit, so no
-- member is entered on an athlete row. An unselected event gives no column.
-- group: 1
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1), (2, '甲组A', 1, 1), (3, '甲组B', 1, 1);
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (201, '女子', '100米', '径赛', 0),
  (161, '男子', '铅球', '田赛', 0), (261, '女子', '铅球', '田赛', 0),
  (111, '男子', '4×100米', '径赛', 1), (102, '男子', '200米', '径赛', 0);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1201, 1, 201, 1), (1161, 1, 161, 1),
  (1261, 1, 261, 1), (1111, 1, 111, 1), (1102, 1, 102, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES
  (1, 1111, 1, 0, ''), (1, 1161, 1, 0, ''), (1, 1261, 1, 0, ''),
  (2, 1101, 1, 0, ''), (2, 1201, 1, 0, ''), (2, 1102, 0, 0, ''),
  (3, 1101, 1, 0, '');
