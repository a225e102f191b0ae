-- Four days: the second with three lines, the fourth with one, the others without any; and the
-- daily timetable.
INSERT INTO tb_wr (ID, NameDate) VALUES (3, '5月9日'), (4, '5月10日'), (5, '5月11日'), (6, '5月12日');
INSERT INTO tb_wrd (ID, p, sTime, sDet, sPot) VALUES
    (4, 1, '9:00-17:00', '各代表队报到', '体育馆'), (4, 2, '15:00', '领队会', '会议室'), (4, 3, '19:00', '裁判员会议', '会议室'),
    (6, 1, '16:30', '闭幕式', '田径场'),
    (2, 1, '6:30', '起床', ''), (2, 2, '7:00', '早餐', '食堂');
