-- Coaches chosen in two groups: one unit's two coaches stored out of their list order (printed
-- by Pos), another unit's six coaches on two rows, a coach of a long name shrunk; a unit of the
-- girls' group without a choice is left out, and no athlete or unit was awarded.
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '初中男子组', 1, 1), (2, '初中女子组', 2, 1);
INSERT INTO tb_Team (tID, gID, tName, sel, coacher) VALUES
    (1001, 1, '一中', 0, '张三、李四、王五'), (1002, 1, '二中', 0, ''), (2001, 2, '一中', 0, '赵六'), (2002, 2, '三中', 0, '');
INSERT INTO tb_ExCoach (tID, Coach, Pos) VALUES
    (1001, '王五', 2), (1001, '张三', 0),
    (1002, '甲', 0), (1002, '乙', 1), (1002, '丙', 2), (1002, '丁', 3), (1002, '戊', 4), (1002, '欧阳娜娜娜娜娜娜', 5);
