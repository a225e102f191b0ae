-- A relay final: a team with its four legs, a team with two, a team without leg orders (its
-- row keeps the team entry's empty name); a unit's second team shows its letter.
-- key: 1111106|1
INSERT INTO tb_evID (evID, sex, event, TF, RF, BZ, mltperson, sel) VALUES (111, '男子', '4×100米', '径赛', '##.##', 1, 1, 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1111, 1, 111, 1);
INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1111, 1, 1);
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, MC, CJ, gcID, isFZ) VALUES (1, 1111, 6, '决赛', 1, 0, 8, 2, 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, WH) VALUES (1, 1111, 6, 1, 'CJ', '+0.3');
INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID) VALUES
  (1, 1111, 6, 1001, 107, 4, -1), (1, 1111, 6, 1001, 101, 1, -1), (1, 1111, 6, 1001, 104, 2, -1),
  (1, 1111, 6, 1001, 106, 3, -1), (1, 1111, 6, 1002, 105, 2, -3), (1, 1111, 6, 1002, 102, 1, -3);
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, pp, isQq, score, isDJ, isJL, remark, Aff) VALUES
  (1, 1111, 6, -1, 1, 4, '43.20', 1, 1, 1, '', 18, '', '', '', ''),
  (1, 1111, 6, -3, 1, 5, '44.10', 2, 2, 2, '', 14, '', '', '', ''),
  (1, 1111, 6, -2, 1, 3, '45.00', 3, 3, 3, '', 12, '', '', '', '');
