-- The jury and judges: each post a heading over its names, a post without persons left out.
INSERT INTO tb_job (cID, R, dep, job) VALUES (2, 1, '', '仲裁委员会主任'), (2, 2, '', '仲裁委员会委员'), (2, 3, '', '技术代表');
INSERT INTO tb_per (cID, R, P, name, sex, jlID) VALUES
    (2, 1, 1, '方婉清', 1, 2),
    (2, 2, 1, '毛宇航', 0, 3), (2, 2, 2, '余  玥', 1, 3), (2, 2, 3, '苏明哲', 0, 2), (2, 2, 4, '诸葛明亮', 0, 1),
    (2, 2, 5, '李  四', 0, 0), (2, 2, 6, '周  五', 0, 0);
