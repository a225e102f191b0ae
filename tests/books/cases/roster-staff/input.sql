-- The staff paragraphs, written on A4 (a text of more than 36 bytes is long) and on B5 (more than
-- 30). No athletes but one, so each unit prints its heading and staff only.
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1);
INSERT INTO tb_Team (tID, gID, tName, TZ, Leader, Doctor, coacher) VALUES
-- all four short: one paragraph
    (1001, 1, '一中', '王大明', '李小红', '赵医生', '张三、李四'),
-- a team leader and leaders of 46 bytes: the leaders start a paragraph, the coaches another
    (1002, 1, '二中', '王大明', '张三丰、李四光、王五常、赵六顺、钱七宝、孙八戒', '', '刘教练'),
-- team leader and leaders: the coaches after both on their own, whatever their length
    (1003, 1, '三中', '王大明', '李小红', '', '张三丰、李四光、王五常、赵六顺(兼)'),
-- a team leader alone, then coaches of 34 bytes: long on B5 only
    (1004, 1, '四中', '王大明', '', '', '张三丰、李四光、王五常、赵六顺(女)'),
-- leaders and doctor, then the coaches on their own
    (1005, 1, '五中', '', '李小红', '赵医生', '刘教练'),
-- no staff at all
    (1006, 1, '六中', '', '', '', '');
INSERT INTO tb_Ath (athID, tID, name, sex, s, events) VALUES (101, 1006, '杜皓轩', '男', '', '');
