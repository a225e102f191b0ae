-- A high jump final of nine heights: two header rows, and two rows for each athlete whose
-- marks run past the sixth height.
-- key: 1115306|1
INSERT INTO tb_evID (evID, sex, event, TF, RF, BZ, sel) VALUES (153, '男子', '跳高', '田赛', '#.##', 1, 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1153, 1, 153, 1);
INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1153, 1, 1);
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, MC, CJ, gcID, isFZ) VALUES (1, 1153, 6, '决赛', 1, 0, 8, 1, 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, WH) VALUES
  (1, 1153, 6, 1, 'CJ', '1.60|1.65|1.70|1.75|1.80|1.85|1.90|1.95|2.00');
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, pp, isQq, score, isDJ, isJL, remark, Aff) VALUES
  (1, 1153, 6, 101, 1, 2, '1.95', 1, 1, 1, '', 9, 'J2', '', '', '1.95$O^O^XO^O^O^XXO^O^O^XXX'),
  (1, 1153, 6, 102, 1, 1, '1.85', 2, 2, 2, '', 7, '', '', '', '1.85$-^O^O^O^XO^O^XXX'),
  (1, 1153, 6, 103, 1, 3, '', 701003, 701003, 701003, '', 0, '', '', 'DNS', '');
