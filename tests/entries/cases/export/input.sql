-- Export mode: shaded cells from the birth column on show "—"; each athlete block is as many
-- numbered rows as a unit may enter of that sex: 8 men (LRS0 = 8); 20 women, where no limit of
-- two or more is set (LRS1 = 1).
-- group: 1
-- mode: export
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, LRS1) VALUES (1, '甲组', 1, 1, 8, 1);
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (201, '女子', '100米', '径赛', 0), (111, '男子', '4×100米', '径赛', 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1201, 1, 201, 1), (1111, 1, 111, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1101, 1, 0, ''), (1, 1201, 1, 0, ''), (1, 1111, 1, 0, '');
