-- The committee: every person on a row of their own, the unit beside the name; a unit ending in
-- "：" stands alone as a heading.
INSERT INTO tb_job (cID, R, dep, job) VALUES (0, 1, '', '主任'), (0, 2, '', '副主任');
INSERT INTO tb_per (cID, R, P, name, sex, jlID, depbus) VALUES
    (0, 1, 1, '刘宏伟', 0, 0, '某某区教育局局长'),
    (0, 2, 1, '白  玥', 1, 0, '某某区体育局副局长'),
    (0, 2, 2, '邵云翔', 0, 0, '各学校校长：');

-- The working bodies: two posts of one department print it once, then another department.
INSERT INTO tb_job (cID, R, dep, job) VALUES (1, 1, '竞赛处', '处长'), (1, 2, '竞赛处', '副处长'), (1, 3, '宣传处', '处长');
INSERT INTO tb_per (cID, R, P, name, sex, jlID) VALUES
    (1, 1, 1, '付梓豪', 0, 0), (1, 2, 1, '汤奕辰', 0, 0), (1, 2, 2, '向艺涵', 1, 0), (1, 3, 1, '万俊杰', 0, 0);

-- The referees.
INSERT INTO tb_job (cID, R, dep, job) VALUES (3, 1, '', '总裁判长'), (3, 2, '', '终点裁判员'), (3, 3, '', '计时员');
-- Names of 5 characters (10 bytes: one cell), of 5 and "(女)" (14 bytes: two cells), of 3 with
-- a level's mark (8 bytes), of 2 stored with two blanks (6 bytes).
INSERT INTO tb_per (cID, R, P, name, sex, jlID) VALUES
    (3, 1, 1, '欧阳晓明辉', 0, 3), (3, 1, 2, '欧阳晓红梅', 1, 3), (3, 1, 3, '张建国', 0, 1), (3, 1, 4, '王  五', 0, 0);
-- Six names: five on the first row, the sixth on a second one without the post.
INSERT INTO tb_per (cID, R, P, name, sex, jlID) VALUES
    (3, 2, 1, '付紫萱', 1, 0), (3, 2, 2, '汤诗涵', 0, 0), (3, 2, 3, '徐晨曦', 0, 0), (3, 2, 4, '董浩然', 0, 0),
    (3, 2, 5, '杜梓豪', 0, 0), (3, 2, 6, '向建华', 0, 0);
-- A name of two cells with only the fifth left goes on a further row, the next name after it.
INSERT INTO tb_per (cID, R, P, name, sex, jlID) VALUES
    (3, 3, 1, '李  一', 0, 0), (3, 3, 2, '李  二', 0, 0), (3, 3, 3, '李  三', 0, 0), (3, 3, 4, '李  四', 0, 0),
    (3, 3, 5, '司马相如', 1, 2), (3, 3, 6, '李  六', 0, 0);
-- A person whose level is no longer a level (a meet from before the levels were kept whole).
PRAGMA foreign_keys = OFF;
INSERT INTO tb_per (cID, R, P, name, sex, jlID) VALUES (3, 3, 7, '赵无级', 0, 9);
PRAGMA foreign_keys = ON;
