-- The all-heats view of a 100 m round of two heats: the heat number in the 小组 column,
-- overall places except heat places for the rows marked "Q", the admission rule and the
-- winds of the heats in the footer.
-- key: 1110100|100
INSERT INTO tb_evID (evID, sex, event, TF, RF, BZ, sel) VALUES (101, '男子', '100米', '径赛', '##.##', 1, 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1);
INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1101, 1, 1);
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, MC, CJ, gcID, isFZ) VALUES (1, 1101, 0, '预赛', 2, 2, 2, 1, 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, WH) VALUES
  (1, 1101, 0, 1, 'CJ', '+1.2'), (1, 1101, 0, 2, 'CJ', '-0.3'), (1, 1101, 0, 100, 'CJ', '');
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, pp, isQq, score, isDJ, isJL, remark, Aff) VALUES
  (1, 1101, 0, 101, 1, 3, '11.20', 1, 1, 1, 'Q', 0, '', '', '', ''),
  (1, 1101, 0, 102, 1, 4, '11.50', 2, 5, 5, 'Q', 0, '', '', '', ''),
  (1, 1101, 0, 103, 1, 5, '11.60', 3, 7, 7, '', 0, '', '', '', ''),
  (1, 1101, 0, 104, 2, 3, '11.30', 1, 2, 2, 'Q', 0, '', '', '', ''),
  (1, 1101, 0, 105, 2, 4, '11.40', 2, 3, 3, 'Q', 0, '', '', '', ''),
  (1, 1101, 0, 106, 2, 5, '11.45', 3, 4, 4, 'q', 0, '', '', '', ''),
  (1, 1101, 0, 107, 2, 6, '11.55', 4, 6, 6, 'q', 0, '', '', '', '');
