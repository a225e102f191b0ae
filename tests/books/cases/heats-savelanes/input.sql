-- A4, the name and unit rows, 省纸(道序行). The 100 m heats use lanes 2 to 7 and 3 to 6: one
-- lane header over both, no lane row in either. The long jump's final has fourteen in its one
-- heat: orders 1-8 on one line, 9-14 on a second, no label. The 100 m final in the afternoon.
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, athN, MC, CJ, gcID, timeID, bsTime, isFZ) VALUES
    (1, 1101, 0, '预赛', 2, 10, 3, 2, 1, 1, '09:00', 'Y'),
    (1, 1101, 6, '决赛', 1, 8, 0, 8, 2, 1, '15:00', 'Y'),
    (1, 1152, 6, '决赛', 1, 14, 0, 8, 1, 1, '09:30', 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID) VALUES
    (1, 1101, 0, 1), (1, 1101, 0, 2), (1, 1101, 0, 100), (1, 1101, 6, 1), (1, 1152, 6, 1);
-- A name of five characters is wider than the column; so is the long unit's name.
INSERT INTO tb_Ath (athID, tID, name, sex) VALUES
    (101, 1001, '赵一', '男'), (102, 1002, '钱二', '男'), (103, 1003, '孙三', '男'), (104, 1001, '欧阳晓明辉', '男'),
    (105, 1002, '周五', '男'), (106, 1003, '吴六', '男'),
    (107, 1001, '郑七', '男'), (108, 1002, '王八', '男'), (109, 1003, '冯九', '男'), (110, 1001, '陈十', '男');
INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES
    (1, 1101, 0, 1, 2, 101), (1, 1101, 0, 1, 3, 102), (1, 1101, 0, 1, 4, 103), (1, 1101, 0, 1, 5, 104),
    (1, 1101, 0, 1, 6, 105), (1, 1101, 0, 1, 7, 106),
    (1, 1101, 0, 2, 3, 107), (1, 1101, 0, 2, 4, 108), (1, 1101, 0, 2, 5, 109), (1, 1101, 0, 2, 6, 110);
INSERT INTO tb_Ath (athID, tID, name, sex) VALUES
    (201, 1001, '跳一', '男'), (202, 1002, '跳二', '男'), (203, 1003, '跳三', '男'), (204, 1001, '跳四', '男'),
    (205, 1002, '跳五', '男'), (206, 1003, '跳六', '男'), (207, 1001, '跳七', '男'), (208, 1002, '跳八', '男'),
    (209, 1003, '跳九', '男'), (210, 1001, '跳十', '男'), (211, 1002, '跳十一', '男'), (212, 1003, '跳十二', '男'),
    (213, 1001, '跳十三', '男'), (214, 1002, '跳十四', '男');
INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES
    (1, 1152, 6, 1, 1, 201), (1, 1152, 6, 1, 2, 202), (1, 1152, 6, 1, 3, 203), (1, 1152, 6, 1, 4, 204),
    (1, 1152, 6, 1, 5, 205), (1, 1152, 6, 1, 6, 206), (1, 1152, 6, 1, 7, 207), (1, 1152, 6, 1, 8, 208),
    (1, 1152, 6, 1, 9, 209), (1, 1152, 6, 1, 10, 210), (1, 1152, 6, 1, 11, 211), (1, 1152, 6, 1, 12, 212),
    (1, 1152, 6, 1, 13, 213), (1, 1152, 6, 1, 14, 214);
