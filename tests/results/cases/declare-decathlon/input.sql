-- A decathlon total: its block holds the title row only.
-- key: 1141209|1
INSERT INTO tb_evID (evID, sex, event, TF, RF, BZ, sel) VALUES (412, '男子', '十项全能', '全能', '####', 1, 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1412, 1, 412, 1);
INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1412, 1, 1);
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, MC, CJ, gcID, isFZ) VALUES (1, 1412, 9, '9', 1, 0, 8, 2, 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, WH) VALUES (1, 1412, 9, 1, 'CJ', '');
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, pp, isQq, score, isDJ, isJL, remark, Aff) VALUES
  (1, 1412, 9, 101, 1, 1, '7012', 1, 1, 1, '', 9, '', '', '', ''),
  (1, 1412, 9, 102, 1, 2, '6540', 2, 2, 2, '', 7, '', '', '', '');
