-- A long jump final: six attempts, and a row of the six winds under an athlete who has them;
-- "^^^^^" means no winds were measured, and three winds are not a final's six.
-- key: 1115406|1
INSERT INTO tb_evID (evID, sex, event, TF, RF, BZ, sel) VALUES (154, '男子', '跳远', '田赛', '#.##', 1, 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1154, 1, 154, 1);
INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1154, 1, 1);
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, MC, CJ, gcID, isFZ) VALUES (1, 1154, 6, '决赛', 1, 0, 8, 1, 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, WH) VALUES (1, 1154, 6, 1, 'CJ', '');
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, pp, isQq, score, isDJ, isJL, remark, Aff) VALUES
  (1, 1154, 6, 101, 1, 2, '7.30', 1, 1, 1, '', 9, 'J1', '', '', '7.10^X^7.25^7.30^-^7.05$+1.2^+0.8^-0.3^+1.5^^+0.2'),
  (1, 1154, 6, 102, 1, 1, '7.02', 2, 2, 2, '', 7, '', '', '', '6.90^7.00^X^6.95^6.80^7.02$^^^^^'),
  (1, 1154, 6, 103, 1, 3, '6.70', 3, 3, 3, '', 6, '', '', '', '6.50^X^6.70$+0.5^+0.1^-0.2');
