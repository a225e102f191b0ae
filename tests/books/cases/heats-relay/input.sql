-- B5, the bib and name rows (no unit row), four-digit bibs. The relay's two heats print the
-- team letters as names and the units though the unit row is not chosen, and no bibs; the
-- second heat's line follows a spacer. The 100 m prints bibs and names, lane 3 left empty.
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, athN, MC, CJ, gcID, timeID, bsTime, isFZ) VALUES
    (1, 1121, 6, '决赛', 2, 5, 0, 8, 1, 1, '10:00', 'Y'),
    (1, 1101, 0, '预赛', 1, 3, 0, 0, 1, 2, '10:30', 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID) VALUES
    (1, 1121, 6, 1), (1, 1121, 6, 2), (1, 1121, 6, 100), (1, 1101, 0, 1);
-- The teams of the relay: a unit's second team is "B"; a team without a letter prints none.
INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES
    (-1, 1001, '', '男', 'A'), (-2, 1002, '', '男', 'A'), (-3, 1001, '', '男', 'B'), (-4, 1003, '', '男', ''),
    (-5, 1002, '', '男', 'B');
INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES
    (1, 1121, 6, 1, 3, -1), (1, 1121, 6, 1, 4, -2), (1, 1121, 6, 1, 5, -3), (1, 1121, 6, 2, 4, -4), (1, 1121, 6, 2, 5, -5);
INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (12, 1001, '李  四', '男'), (305, 1002, '王  五', '男'), (1234, 1003, '赵六', '男');
INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES
    (1, 1101, 0, 1, 1, 12), (1, 1101, 0, 1, 2, 305), (1, 1101, 0, 1, 4, 1234);
