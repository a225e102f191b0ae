-- Seven units awarded in the boys' group (six to a row, the second row padded), one in the
-- girls' group and one in its sub-group; a unit whose name is wider than its column shrinks.
-- Eleven athletes of one unit give three rows after its name; two of another unit one row (by
-- sex, then name); athletes and units not ticked are left out.
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '初中男子组', 1, 1), (2, '初中女子组', 2, 1), (3, '初中女子乙组', 2, 1);
INSERT INTO tb_Team (tID, gID, tName, sel) VALUES
    (1001, 1, '一中', 1), (1002, 1, '二中', 1), (1003, 1, '三中', 1), (1004, 1, '四中', 0),
    (1005, 1, '五中', 1), (1006, 1, '六中', 1), (1007, 1, '城南实验学校', 1), (1008, 1, '八中', 1),
    (2001, 2, '一中', 1), (2002, 2, '二中', 0), (3001, 3, '某某区第一中学附属', 1);
INSERT INTO tb_Ath (athID, tID, name, sex, sel) VALUES
    (1, 1001, '甲一', '男', 1), (2, 1001, '甲二', '男', 1), (3, 1001, '甲三', '男', 1), (4, 1001, '甲四', '男', 1),
    (5, 1001, '甲五', '男', 1), (6, 1001, '甲六', '男', 1), (7, 1001, '甲七', '男', 1), (8, 1001, '甲八', '男', 1),
    (9, 1001, '甲九', '男', 1), (10, 1001, '乙一', '男', 1), (11, 1001, '乙二', '男', 1), (12, 1001, '乙三', '男', 0),
    (21, 1002, '丙一', '男', 0),
    (31, 2001, '丁二', '女', 1), (32, 2001, '丁一', '男', 1), (33, 2001, '丁三', '女', 0);
