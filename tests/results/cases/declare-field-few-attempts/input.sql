-- A shot put final in which one row of seven carries its attempts: the table layout. Two
-- share third place and its points (5.5 each); NM and DNS come last without a place.
-- key: 1115206|1
INSERT INTO tb_evID (evID, sex, event, TF, RF, BZ, sel) VALUES (152, '男子', '铅球', '田赛', '##.##', 1, 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1152, 1, 152, 1);
INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1152, 1, 1);
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, MC, CJ, gcID, isFZ) VALUES (1, 1152, 6, '决赛', 1, 0, 8, 2, 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, WH) VALUES (1, 1152, 6, 1, 'CJ', '');
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, pp, isQq, score, isDJ, isJL, remark, Aff) VALUES
  (1, 1152, 6, 101, 1, 3, '14.20', 1, 1, 1, '', 9, '', '', '', '13.50^14.20^X'),
  (1, 1152, 6, 102, 1, 1, '13.80', 2, 2, 2, '', 7, '', '', '', ''),
  (1, 1152, 6, 103, 1, 5, '12.90', 3, 3, 3, '', 5.5, '', '', '', ''),
  (1, 1152, 6, 104, 1, 2, '12.90', 3, 3, 4, '', 5.5, '', '', '', ''),
  (1, 1152, 6, 105, 1, 4, '12.10', 5, 5, 5, '', 4, '', '', '', ''),
  (1, 1152, 6, 106, 1, 6, '', 401006, 401006, 401006, '', 0, '', '', 'NM', ''),
  (1, 1152, 6, 107, 1, 7, '', 701007, 701007, 701007, '', 0, '', '', 'DNS', '');
