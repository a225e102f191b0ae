-- A4, three-digit bibs. The high jump's final with a plan of 15 heights: a block with heights 1
-- to 12, then a second block with 13 to 15 and nine to fill in. The heptathlon's high jump (its
-- fourth sub-event) in the high jump's form under the sub-event's name: two planned heights,
-- then a block of heights to fill in. The heptathlon's total as a track sheet, in a portrait
-- section of its own.
INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, gcID, timeID, bsTime, isFZ) VALUES
    (1, 1153, 6, '决赛', 1, 1, 3, '10:00', 'Y'),
    (1, 1153, 11, '4/7', 1, 2, 2, '14:30', 'Y'),
    (1, 1411, 9, '9', 1, 2, 5, '17:00', 'Y');
INSERT INTO tb_SG (gID, eventID, roundID, sgID, PS, WH) VALUES
    (1, 1153, 6, 1, 1, '1.50|1.55|1.60|1.65|1.70|1.75|1.80|1.85|1.90|1.95|2.00|2.05|2.10|2.15|2.20'),
    (1, 1153, 11, 1, 2, '1.40|1.45'),
    (1, 1411, 9, 1, 3, '');
INSERT INTO tb_Ath (athID, tID, name, sex) VALUES
    (301, 1001, '高一', '男'), (302, 1002, '高二', '男'), (311, 1001, '全能甲', '男'), (312, 1003, '全能乙', '男');
INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES
    (1, 1153, 6, 1, 1, 301), (1, 1153, 6, 1, 2, 302), (1, 1153, 11, 1, 1, 311), (1, 1153, 11, 1, 2, 312),
    (1, 1411, 9, 1, 1, 311), (1, 1411, 9, 1, 2, 312);
