-- Nothing awarded and no coach chosen, though the units have coaches and athletes (a tick
-- never set is Null).
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '初中男子组', 1, 1);
INSERT INTO tb_Team (tID, gID, tName, sel, coacher) VALUES (1001, 1, '一中', 0, '张  三、李四'), (1002, 1, '二中', NULL, '');
INSERT INTO tb_Ath (athID, tID, name, sex, sel) VALUES (1001, 1001, '王五', '男', 0), (1002, 1001, '赵六', '男', NULL);
