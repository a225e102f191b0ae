-- A school meet: nothing asked of the athletes, no staff data boxes even where the row still
-- ticks them, no 团长, 队医 or 工作人员; the team list carries no full names.
-- group: 1
-- opt: 1|1|0|1|1|1|必\r\n必\r\n必|2\t校长\r\n1\t\r\n3\t\r\n1\t\r\n1\t\r\n8\t
INSERT INTO tb_sys (Type, Name, vval) VALUES ('CreTeam', 'MidPri', '1');
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, Athinfo) VALUES
  (1, '五年级', 1, 1, 4, 2, 2, 4, 2, 2, 8, NULL, ',0,0,0,0,0,0,0,0,0');
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES (101, '男子', '60米', '径赛', 0), (201, '女子', '60米', '径赛', 0);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1201, 1, 201, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES (1, 1101, 1, 0, ''), (1, 1201, 1, 0, '');
INSERT INTO tb_Team (tID, gID, tName, tAName, sPassword, WebSign) VALUES
  (1001, 1, '五(1)班', '实验小学五年级一班', '201234', ''), (1002, 1, '五(2)班', '', '', '');
