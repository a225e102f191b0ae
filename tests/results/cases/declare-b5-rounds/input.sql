-- A long jump qualification on B5 paper: the narrower widths, three attempts each with its
-- wind in the cell, "录取" with the q marks and the admission by performance.
-- key: 1115400|1
-- paper: B5
INSERT INTO tb_evID (evID, sex, event, TF, RF, BZ, sel) VALUES (154, '男子', '跳远', '田赛', '#.##', 1, 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1154, 1, 154, 1);
INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1154, 1, 1);
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, MC, CJ, gcID, isFZ) VALUES (1, 1154, 0, '及格赛', 1, 0, 12, 1, 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, WH) VALUES (1, 1154, 0, 1, 'CJ', '');
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, pp, isQq, score, isDJ, isJL, remark, Aff) VALUES
  (1, 1154, 0, 101, 1, 2, '7.25', 1, 1, 1, 'q', 0, '', '', '', '7.10^X^7.25$+1.2^+0.8^-0.3'),
  (1, 1154, 0, 102, 1, 1, '6.90', 2, 2, 2, 'q', 0, '', '', '', '6.90^6.85^X$+0.4^^+1.1'),
  (1, 1154, 0, 103, 1, 3, '', 901003, 901003, 901003, '', 0, '', '', 'CL', '');
