-- B5, no bibs, the winds on a second line, the trials carried into the final. The long jump's
-- qualifying heat (portrait, two lines each); its final in a landscape section of its own
-- though the page has room, the first three trials and winds of the qualifying round in its
-- first columns; then the shot put's final (no earlier round: nothing carried, one line each)
-- after a cut line.
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, gcID, timeID, bsTime, isFZ) VALUES
    (1, 1152, 0, '及格赛', 1, 1, 1, '09:00', 'Y'),
    (1, 1152, 6, '决赛', 1, 2, 1, '15:00', 'Y'),
    (1, 1171, 6, '决赛', 1, 2, 2, '15:30', 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, PS) VALUES
    (1, 1152, 0, 1, 1), (1, 1152, 6, 1, 2), (1, 1171, 6, 1, 3);
INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (201, 1001, '跳一', '男'), (202, 1002, '跳二', '男'), (203, 1003, '掷一', '男');
INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, Aff) VALUES
    (1, 1152, 0, 1, 1, 201, ''), (1, 1152, 0, 1, 2, 202, ''),
    (1, 1152, 6, 1, 1, 202, '6.50^X^6.72^6.80$+1.2^^-0.3^+0.5'), (1, 1152, 6, 1, 2, 201, '6.31^6.40^-$^^'),
    (1, 1171, 6, 1, 1, 203, '12.30^12.55^X');
