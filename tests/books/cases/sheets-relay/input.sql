-- 16K, three-digit bibs, two copies, each block on a page of its own. The relay's final: 一中
-- A with its four legs (a row of 2.25 cm, the unit over the team's letter), 二中 without a leg
-- order (its letter in the name column), the long unit's team B with two legs (its unit and a
-- long name shrunk as their widest line needs).
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, gcID, timeID, bsTime, isFZ) VALUES
    (1, 1121, 6, '决赛', 1, 2, 4, '16:00', 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, PS) VALUES (1, 1121, 6, 1, 1);
INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES
    (-1, 1001, '', '男', 'A'), (-2, 1002, '', '男', 'A'), (-3, 1003, '', '男', 'B'),
    (401, 1001, '甲一', '男', ''), (402, 1001, '甲二', '男', ''), (403, 1001, '甲三', '男', ''), (404, 1001, '甲四', '男', ''),
    (405, 1003, '实一', '男', ''), (406, 1003, '买买提江·阿不都热合曼', '男', '');
INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES
    (1, 1121, 6, 1, 3, -1), (1, 1121, 6, 1, 4, -2), (1, 1121, 6, 1, 5, -3);
INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES
    (1, 1121, 6, 1001, 403, 3, -1), (1, 1121, 6, 1001, 401, 1, -1), (1, 1121, 6, 1001, 402, 2, -1), (1, 1121, 6, 1001, 404, 4, -1),
    (1, 1121, 6, 1003, 406, 2, -3), (1, 1121, 6, 1003, 405, 1, -3);
