-- A4, four-digit bibs. The 100 m heats: heat 1 with three athletes (a unit and a name shrunk to
-- their widths, a mark of the meet flagged as the meet's record), heat 2 with two, heat 3
-- without start list (title, header and footer only); all three on one page, a cut line
-- before the second and the third. The heats' "综合" row is not marked.
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, gcID, timeID, bsTime, isFZ) VALUES
    (1, 1101, 0, '预赛', 3, 1, 2, '09:00', 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, PS) VALUES
    (1, 1101, 0, 1, 1), (1, 1101, 0, 2, 2), (1, 1101, 0, 3, 3), (1, 1101, 0, 100, 0);
INSERT INTO tb_Ath (athID, tID, name, sex) VALUES
    (101, 1001, '李  四', '男'), (102, 1003, '买买提江·阿不都热合曼', '男'), (103, 1002, '王五', '男'),
    (104, 1001, '赵六', '男'), (105, 1002, '钱七', '男');
INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, result, isJL) VALUES
    (1, 1101, 0, 1, 3, 101, '10.61', 'Y'), (1, 1101, 0, 1, 4, 102, '', ''), (1, 1101, 0, 1, 5, 103, '', ''),
    (1, 1101, 0, 2, 2, 104, '', ''), (1, 1101, 0, 2, 6, 105, '', '');
