-- A 200 m final with grades, a record and remarks: "DQ" gets its legend item, "DQ 抢跑" and
-- a free remark none; four items to a legend row. The heat's wind in the footer.
-- key: 1110206|1
INSERT INTO tb_evID (evID, sex, event, TF, RF, BZ, sel) VALUES (102, '男子', '200米', '径赛', '##.##', 1, 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1102, 1, 102, 1);
INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1102, 1, 1);
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, MC, CJ, gcID, isFZ) VALUES (1, 1102, 6, '决赛', 1, 0, 8, 2, 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, WH) VALUES (1, 1102, 6, 1, 'CJ', '+0.5');
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, pp, isQq, score, isDJ, isJL, remark, Aff) VALUES
  (1, 1102, 6, 101, 1, 4, '22.10', 1, 1, 1, '', 9, 'J1', 'XJ', '', ''),
  (1, 1102, 6, 102, 1, 5, '22.80', 2, 2, 2, '', 7, 'J2', '', '', ''),
  (1, 1102, 6, 103, 1, 3, '23.40', 3, 3, 3, '', 6, 'J2', '', '手计', ''),
  (1, 1102, 6, 104, 1, 6, '', 501004, 501004, 501004, '', 0, '', '', 'DQ', ''),
  (1, 1102, 6, 105, 1, 7, '', 501005, 501005, 501005, '', 0, '', '', 'DQ 抢跑', ''),
  (1, 1102, 6, 106, 1, 8, '', 601006, 601006, 601006, '', 0, '', '', 'DNF', '');
