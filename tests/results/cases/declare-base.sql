-- What every announcement case shares: the venue, one group, two competition units, three
-- units (teams) with their athletes and team entries, and one record category.
INSERT INTO tb_sys (Type, Name, vval) VALUES ('地点', 'Place', '县体育场');
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1);
INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ, gcTime) VALUES
  (1, '第一天上午', '2026-05-06', '上午', '5月6日上午', '08:30'),
  (2, '第一天下午', '2026-05-06', '下午', '5月6日下午', '14:30');
INSERT INTO tb_Team (tID, gID, tName, tAName) VALUES (1001, 1, '一中', ''), (1002, 1, '二中', ''), (1003, 1, '三中', '');
INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES
  (101, 1001, '张  三', '男', ''), (102, 1002, '李  四', '男', ''), (103, 1003, '王小五', '男', ''),
  (104, 1001, '赵  六', '男', ''), (105, 1002, '钱小七', '男', ''), (106, 1003, '孙  八', '男', ''),
  (107, 1001, '周  九', '男', ''), (108, 1002, '吴  十', '男', ''),
  (201, 1001, '陈小红', '女', ''), (202, 1002, '林  芳', '女', ''), (203, 1003, '黄  丽', '女', ''),
  (-1, 1001, '', '男', 'A队'), (-2, 1001, '', '男', 'B队'), (-3, 1002, '', '男', '');
INSERT INTO tb_record (reID, agID, name, code) VALUES (1, 1, '县纪录', 'XJ'), (2, 1, '市纪录', 'SJL');
