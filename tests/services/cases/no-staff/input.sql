-- No staff counts and nothing asked of the athletes: one blank line after the header, the staff
-- section with sr='0' and no roles. A short Athinfo reads as nothing ticked.
-- group: 1
-- opt: 0|0|0|0|0|0|不\r\n不\r\n不|\t\r\n\t\r\n\t\r\n\t\r\n\t\r\n\t
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, Athinfo) VALUES
  (1, '甲组', 1, 1, 8, 2, 3, 8, 2, 3, 16, NULL, ',-1,0');
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES (201, '女子', '100米', '径赛', 0);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1201, 1, 201, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1201, 1, 0, '');
