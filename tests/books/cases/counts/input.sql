-- A primary-school family: the main group 小学组 with its boys' and girls' sub-groups, and a
-- junior group without any school (it prints nothing, not even its name). Bib numbers of three
-- digits.
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '小学组', 1, 1), (2, '小学男子组', 1, 1), (3, '小学女子组', 1, 1),
    (4, '初中组', 4, 1);
-- 实验小学 in all three groups, its staff on the main group's row: a man and a woman among the
-- leaders, the coaches a man, a woman and one who holds another post. 育才小学附属实验学校 (a
-- name of 20 bytes, shrunk into 14) in the main group only, its coach marked in full-width
-- parentheses (a man), with nobody entered.
INSERT INTO tb_Team (tID, gID, tName, TZ, Leader, coacher) VALUES
    (1001, 1, '实验小学', '王大明', '李小红(女)，刘强', '张三、李四(女)、王五(兼)'),
    (2001, 2, '实验小学', '', '', ''),
    (3001, 3, '实验小学', '', '', ''),
    (1002, 1, '育才小学附属实验学校', '', '', '赵六（女）');
-- The main group's row: a named boy and the relay team (not counted); the boys' sub-group: two
-- named boys and one without a name (not counted); the girls' sub-group: a girl. The main
-- group's row counts them all and spans their numbers.
INSERT INTO tb_Ath (athID, tID, name, sex) VALUES
    (150, 1001, '杜皓轩', '男'), (-1, 1001, '', '男'),
    (201, 2001, '郭雅琪', '男'), (202, 2001, '秦依依', '男'), (209, 2001, '', '男'),
    (301, 3001, '曹思彤', '女');
