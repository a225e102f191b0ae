-- Texts of the meet that the XML must escape: a group name with a quote, a remark with
-- brackets, an ampersand and a quote, an event name with angle brackets. The team list keeps a
-- team's name as it is.
-- group: 1
-- opt: 0|0|0|0|0|0|不\r\n不\r\n不|\t\r\n1\t教务&处'<1>\r\n2\t\r\n\t\r\n\t\r\n3\t
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, Athinfo) VALUES
  (1, '甲''组', 1, 1, 8, 2, 3, 8, 2, 3, 16, NULL, ',0,0,0,0,0,0,0,0,0');
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES (101, '男子', '跳绳<1分钟>', '田赛', 0);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1101, 1, 0, '');
INSERT INTO tb_Team (tID, gID, tName, tAName, sPassword, WebSign) VALUES (1001, 1, 'a''b<c', '', '', '');
