-- A women's shot put final: six attempts and never a wind row.
-- key: 1125206|1
INSERT INTO tb_evID (evID, sex, event, TF, RF, BZ, sel) VALUES (252, '女子', '铅球', '田赛', '##.##', 1, 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1252, 1, 252, 1);
INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1252, 1, 1);
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, MC, CJ, gcID, isFZ) VALUES (1, 1252, 6, '决赛', 1, 0, 8, 2, 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, WH) VALUES (1, 1252, 6, 1, 'CJ', '');
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, pp, isQq, score, isDJ, isJL, remark, Aff) VALUES
  (1, 1252, 6, 201, 1, 1, '11.80', 1, 1, 1, '', 9, '', 'XJ', '', '11.20^11.50^X^11.80^11.60^11.75'),
  (1, 1252, 6, 202, 1, 2, '10.95', 2, 2, 2, '', 7, '', '', '', '10.20^X^10.95^10.50^X^10.90'),
  (1, 1252, 6, 203, 1, 3, '9.80', 3, 3, 3, '', 6, '', '', '', '9.80^9.50^9.70');
