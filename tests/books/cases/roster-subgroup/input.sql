-- A primary-school family: the main group holds the schools' relays, its boys' and girls'
-- sub-groups the athletes. The school's heading and staff stand once; its own row has only
-- team entries (a mixed relay, the boys' and the girls' relays: lines without a table), its rows
-- in the sub-groups carry the sub-group's name before each sex. Layout 0 with three-digit bibs.
-- A second school has a row in the main group only, without anyone: its heading alone.
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '小学组', 1, 1), (2, '小学男子组', 1, 1), (3, '小学女子组', 1, 1);
INSERT INTO tb_Team (tID, gID, tName, tAName, TZ, Leader, Doctor, coacher) VALUES
    (1001, 1, '实验小学', '某某区实验小学', '', '邵天佑', '', ''),
    (2001, 2, '实验小学', '某某区实验小学', '', '邵天佑', '', ''),
    (3001, 3, '实验小学', '某某区实验小学', '', '邵天佑', '', ''),
    (1002, 1, '育才小学', '某某区育才小学', '', '', '', '');
INSERT INTO tb_Ath (athID, tID, name, sex, s, events) VALUES
    (-1, 1001, '', '男', '', '4×100米接力'),
    (-2, 1001, '', '女', '', '4×100米接力'),
    (-3, 1001, '', '混', '', '4×400米接力'),
    (201, 2001, '郭雅琪', '男', '', '60米、立定跳远'),
    (202, 2001, '秦依依', '男', '', '60米'),
    (203, 2001, '廖天佑', '男', '', '垒球'),
    (301, 3001, '曹思彤', '女', '', '60米、跳绳');
