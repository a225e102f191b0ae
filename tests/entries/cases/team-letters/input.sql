-- Team letters: "3-4" gives three columns whose headers end in A队, B队 and C队 (the letter is
-- the header's data); "4" and "1-4" give one column. The men's members are entered under the
-- letters on the athlete rows. The women's relay of the same number has no letters: its
-- column is another one, and neither sex's team row is open under the other's.
-- group: 1
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1);
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (111, '男子', '4×100米', '径赛', 1), (112, '男子', '4×400米', '径赛', 1),
  (211, '女子', '4×100米', '径赛', 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1111, 1, 111, 1), (1112, 1, 112, 1), (1211, 1, 211, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1101, 1, 0, ''), (1, 1111, 1, 0, '3-4'), (1, 1112, 1, 0, '4'),
  (1, 1211, 1, 0, '1-4');
