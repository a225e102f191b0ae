-- A main group without sub-groups: test athletes that take places, a photo, an ID number and a
-- birthday from every athlete; 团长 (with a remark), 领队, 教练 and 队医, their phones; an event
-- that does not count towards the events per athlete, one with its own limit, a combined event.
-- Another main group's events stay out.
-- group: 1
-- opt: 0|0|0|0|1|0|必\r\n可\r\n不|1\t校 长\r\n1\t\r\n3\t\r\n1\t\r\n\t\r\n5\t
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, Athinfo) VALUES
  (1, '初中组', 1, 1, 8, 2, 3, 6, 2, 2, 12, NULL, ',-1,-1,0,0,-1,-1,0,-1,0'),
  (2, '高中组', 2, 1, 8, 2, 3, 8, 2, 3, 14, 1, ',0,0,0,0,0,0,0,0,0');
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (152, '男子', '跳远', '田赛', 0), (201, '女子', '100米', '径赛', 0),
  (203, '女子', '800米', '径赛', 0), (401, '男子', '五项全能', '全能', 0);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1152, 1, 152, 1), (1201, 1, 201, 1),
  (1203, 1, 203, 1), (1401, 1, 401, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1101, 1, 0, ''), (1, 1152, 1, 1, '3'), (1, 1401, 1, 0, ''),
  (1, 1201, 1, 0, ''), (1, 1203, 0, 0, ''), (2, 1101, 1, 0, '');
