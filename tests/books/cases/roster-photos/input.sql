-- Layout 4 with five photos to a line and four-digit bibs: seven boys (two lines, a thin row
-- between them; an athlete without a photo gets an empty picture cell, the line's end empty
-- ones), the girls' relay as a team events line, and no label line for a sex without team
-- events.
INSERT INTO tb_sys (Type, Name, vval) VALUES ('oBook', 'RosterPhotosPerLine', '5');
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (3, '高中组', 3, 1);
INSERT INTO tb_Team (tID, gID, tName, tAName, TZ, Leader, Doctor, coacher) VALUES
    (3001, 3, '育英中学', '某某区育英中学', '马泽宇', '张振宇', '', '向晨曦、陆晨阳');
INSERT INTO tb_Ath (athID, tID, name, sex, s, p, events) VALUES
    (-1, 3001, '', '女', '', '', '4×100米接力、4×400米接力'),
    (3001, 3001, '吴浩然', '男', '110101200801011234', 'iVBORw0KGgo=', '100米、200米'),
    (3002, 3001, '徐博文', '男', '110101200802021234', '', '跳远'),
    (3003, 3001, '史景行', '男', '110101200803031234', 'iVBORw0KGgo=', '三级跳远、跳远、100米'),
    (3004, 3001, '孔雨桐', '男', '', '', '铅球'),
    (3005, 3001, '欧阳明月光', '男', '', '', '标枪、铅球、铁饼、链球'),
    (3006, 3001, '叶冠霖', '男', '', '', '400米'),
    (3007, 3001, '石明哲', '男', '', '', '800米');
