-- The daily timetable alone: a meet day without lines adds no activities' table.
INSERT INTO tb_wr (ID, NameDate) VALUES (3, '5月9日');
INSERT INTO tb_wrd (ID, p, sTime, sDet, sPot) VALUES (2, 1, '6:30', '起床', ''), (2, 2, '12:00-14:00', '午休', '宿舍');
