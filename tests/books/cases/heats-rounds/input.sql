-- 16K, the name row in small type, the sub-group start times on. In the morning the 100 m heat
-- with its start times under the header, the heptathlon's 110 m hurdles (a sub-event title
-- over two cells) and the 100 m final without start lists (its header alone), each header
-- after the first with its spacer. In the afternoon the long jump's two heats, labelled, the
-- second after a spacer. The relay has a start list but no position in its unit: not printed.
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, athN, MC, CJ, gcID, timeID, bsTime, isFZ, sgbTimes) VALUES
    (1, 1101, 0, '预赛', 1, 2, 2, 0, 1, 1, '09:00', 'Y', '第1组 09:00|第2组 09:10<br />第3组 09:20'),
    (1, 1110, 11, '1/7', 1, 2, 0, 0, 1, 2, '09:30', 'Y', ''),
    (1, 1101, 6, '决赛', 1, 8, 0, 8, 1, 3, '11:00', 'Y', ''),
    (1, 1152, 0, '预赛', 2, 5, 0, 3, 2, 1, '15:00', 'Y', ''),
    (1, 1121, 6, '决赛', 1, 1, 0, 8, 1, 0, '', 'Y', '');
INSERT INTO tb_SG (gID, eventID, roundID, sgID) VALUES
    (1, 1101, 0, 1), (1, 1110, 11, 1), (1, 1101, 6, 1), (1, 1152, 0, 1), (1, 1152, 0, 2), (1, 1152, 0, 100), (1, 1121, 6, 1);
INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES
    (101, 1001, '赵一', '男', ''), (102, 1002, '钱二', '男', ''), (111, 1001, '全能甲', '男', ''), (112, 1003, '全能乙', '男', ''),
    (201, 1001, '跳一', '男', ''), (202, 1002, '跳二', '男', ''), (203, 1003, '跳三', '男', ''), (204, 1001, '跳四', '男', ''),
    (205, 1002, '跳五', '男', ''), (-1, 1001, '', '男', 'A');
INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES
    (1, 1101, 0, 1, 4, 101), (1, 1101, 0, 1, 5, 102), (1, 1110, 11, 1, 3, 111), (1, 1110, 11, 1, 4, 112),
    (1, 1152, 0, 1, 1, 201), (1, 1152, 0, 1, 2, 202), (1, 1152, 0, 1, 3, 203), (1, 1152, 0, 2, 1, 204),
    (1, 1152, 0, 2, 2, 205), (1, 1121, 6, 1, 3, -1);
