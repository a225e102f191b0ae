-- A main group without sub-groups: per sex a team row (only when it has team events), then the
-- new-athlete row; the label holds the sex alone. Men's and women's 100 m share one column, and
-- the women's rows stay shaded where only the men's event exists. No women's team event: no
-- women's team row.
-- group: 1
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, LRS1) VALUES (1, '甲组', 1, 1, 6, 6);
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (201, '女子', '100米', '径赛', 0),
  (151, '男子', '跳远', '田赛', 0), (111, '男子', '4×100米', '径赛', 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1201, 1, 201, 1), (1151, 1, 151, 1), (1111, 1, 111, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1101, 1, 0, ''), (1, 1201, 1, 0, ''), (1, 1151, 1, 0, ''), (1, 1111, 1, 0, '');
