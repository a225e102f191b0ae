-- A girls' group of two schools: one whose full name is its short name (seven athletes: one
-- line of names with the last cell empty), one without a full name (nine athletes: two lines;
-- a five-character name shrinks in the narrow columns of B5). Written as layout 3 (names) and as
-- layout 2 with four-digit bibs (five pairs to a line on B5).
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (4, '高中女子组', 4, 1);
INSERT INTO tb_Team (tID, gID, tName, tAName, TZ, Leader, Doctor, coacher) VALUES
    (4001, 4, '二中', '二中', '', '', '', ''),
    (4002, 4, '城南中学', '', '', '', '', '');
INSERT INTO tb_Ath (athID, tID, name, sex, s, events) VALUES
    (4001, 4001, '谭子轩', '女', '', '100米'), (4002, 4001, '薛语嫣', '女', '', '100米'),
    (4003, 4001, '叶冠霖', '女', '', '跳高'), (4004, 4001, '石明哲', '女', '', '跳高'),
    (4005, 4001, '龙家乐', '女', '', '铅球'), (4006, 4001, '黎子琪', '女', '', '铅球'),
    (4007, 4001, '郭浩然', '女', '', '800米'),
    (4101, 4002, '崔睿泽', '女', '', ''), (4102, 4002, '廖艺涵', '女', '', ''), (4103, 4002, '余俊杰', '女', '', ''),
    (4104, 4002, '王梦洁', '女', '', ''), (4105, 4002, '韦天佑', '女', '', ''), (4106, 4002, '陶逸凡', '女', '', ''),
    (4107, 4002, '龚紫萱', '女', '', ''), (4108, 4002, '万梦瑶', '女', '', ''), (4109, 4002, '阿依努尔江', '女', '', '');
