-- One school of a boys' group with three athletes: written as layout 0 (bib + name + events) and
-- as layout 2 (bib + name) in a meet without bib numbers, which prints them as layout 1 (name +
-- events, two to a line, the last line filled up) and layout 3 (names, eight to a line).
INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '初中男子组', 1, 1);
INSERT INTO tb_Team (tID, gID, tName, tAName, TZ, Leader, Doctor, coacher) VALUES
    (1001, 1, '一中', '某某区第一中学', '万睿泽', '梁佳琪', '', '曾舒畅、龙婉清');
INSERT INTO tb_Ath (athID, tID, name, sex, s, events) VALUES
    (1001, 1001, '杜皓轩', '男', '', '100米、跳远'),
    (1002, 1001, '肖冠霖', '男', '', '200米、400米、4×100米接力A队'),
    (1003, 1001, '董佳豪', '男', '', '铅球');
