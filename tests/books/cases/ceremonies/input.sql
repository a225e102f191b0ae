-- The opening ceremony: a line with a time, one without, one with neither (left out), one with
-- a time alone; the closing ceremony typed out of order.
INSERT INTO tb_wrd (ID, p, sTime, sDet, sPot) VALUES
    (0, 1, '7:30', '运动员入场', ''), (0, 2, '', '奏国歌', ''), (0, 3, '', '', ''), (0, 4, '8:10', '', ''),
    (1, 2, '', '颁奖', ''), (1, 1, '16:30', '宣布成绩', '');
