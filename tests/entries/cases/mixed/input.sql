-- Mixed events: the mixed block keeps its team row and has no athlete rows; its individual
-- event and its relay (with a member limit) get columns headed "(混)" and are entered on the
-- men's and women's rows. No men's or women's team event: no team rows there.
-- group: 1
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1);
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (201, '女子', '100米', '径赛', 0),
  (301, '混合', '趣味跑', '径赛', 0), (311, '混合', '4×100米', '径赛', 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1201, 1, 201, 1), (1301, 1, 301, 1), (1311, 1, 311, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1101, 1, 0, ''), (1, 1201, 1, 0, ''), (1, 1301, 1, 0, ''),
  (1, 1311, 1, 0, '4,2,2');
