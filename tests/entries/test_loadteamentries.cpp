// Showing a unit in the entry grid (SignSheet::LoadTeamEntries): athletes in their blocks,
// team entries on the team rows, each entry in the column of its event and team letter; what
// no block or column takes is deleted in one transaction, athletes with start lists or results
// only after a question; nothing of the previous unit stays.
#include "signmeet.h"

#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// 一  中: two men and a woman in 甲组A with their entries, and its relay teams in 甲组.
void signAddUnitEntries(SignMeet &f)
{
    f.meet.exec({
        QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, birth, aNo, Remark, eTeam) VALUES "
                       "(1000001, %1, '张  三', '男', '10-05-03', 'A01', '队长', ''), "
                       "(1000002, %1, '李四◆', '男', '', '', '', ''), "
                       "(1000004, %1, '欧阳东方明日之星★', '男', '', '', '', ''), "
                       "(1000003, %2, '王五', '女', '', '', '', ''), "
                       "(-1, %3, '', '男', '', '', '接力', 'A队'), (-2, %3, '', '男', '', '', '', 'B队◆'), "
                       "(-3, %3, '', '女', '', '', '', '')")
            .arg(f.unit1Sub)
            .arg(f.unit1Sub)
            .arg(f.unit1Main),
        QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES "
                       "(1000001, 2, 1101, ''), (1000001, 2, 1151, ''), (1000001, 1, 1111, 'A队'), "
                       "(1000003, 2, 1201, ''), (-1, 1, 1111, 'A队'), (-2, 1, 1111, 'B队◆'), (-3, 1, 1211, '')"),
    });
}

TEST(LoadTeamEntries, PlacesAthletesTeamsAndEveryEntryInItsColumn)
{
    SignMeet f;
    signAddUnitEntries(f);
    MsgBoxHook boxes;
    QString error;
    ASSERT_TRUE(f.sheet.LoadTeamEntries(QStringLiteral("一  中"), &error)) << error.toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty());
    GridModel &g = f.grid();
    const int m100 = f.colOf(QStringLiteral("100米"));
    const int relayA = f.colOf(QStringLiteral("4×100米/A队"));
    const int relayB = f.colOf(QStringLiteral("4×100米/B队"));
    const int wRelay = f.colOf(QStringLiteral("4×100米"));
    const int jump = f.colOf(QStringLiteral("跳远"));
    const int remark = f.signGrid().remarkCol();

    // Team rows: each team's mark under its letter, the last team placed (in id order) as the
    // row's data.
    const int menTeams = f.rowOf(SignMenTeams, SignRowKind::Team);
    EXPECT_EQ(g.text(menTeams, relayA), SignText::Tick);
    EXPECT_EQ(g.text(menTeams, relayB), SignText::TestMark);
    EXPECT_EQ(g.rowData(menTeams).toLongLong(), -1);
    EXPECT_EQ(g.text(menTeams, remark), QStringLiteral("接力"));
    EXPECT_EQ(g.text(f.rowOf(SignWomenTeams, SignRowKind::Team), wRelay), SignText::Tick);

    // Athletes above their block's new-athlete row, in id order, numbered.
    const int zhang = f.rowNamed(QStringLiteral("张  三"));
    const int li = f.rowNamed(QStringLiteral("李四◆"));
    const int star = f.rowNamed(QStringLiteral("欧阳东方明日之星★"));
    const int newMen = f.rowOf(SignMenA, SignRowKind::NewAthlete);
    ASSERT_GT(zhang, 0);
    EXPECT_EQ(li, zhang + 1);
    EXPECT_EQ(star, zhang + 2);
    EXPECT_EQ(newMen, zhang + 3);
    EXPECT_EQ(g.text(zhang, SignCol::Number), QStringLiteral("1"));
    EXPECT_EQ(g.text(newMen, SignCol::Number), QStringLiteral("4"));
    EXPECT_EQ(g.rowData(zhang).toLongLong(), 1000001);
    EXPECT_EQ(g.text(zhang, SignCol::Birth), QStringLiteral("10-05-03"));
    EXPECT_EQ(g.text(zhang, SignCol::RegNo), QStringLiteral("A01"));
    EXPECT_EQ(g.text(zhang, remark), QStringLiteral("队长"));
    EXPECT_EQ(g.text(zhang, m100), SignText::Tick);
    EXPECT_EQ(g.text(zhang, jump), SignText::Tick);
    EXPECT_EQ(g.text(zhang, relayA), SignText::Tick); // a member of team A
    EXPECT_EQ(g.text(zhang, relayB), QString());
    // The athlete rows take the new-athlete row's cells.
    EXPECT_EQ(g.cellData(zhang, m100), g.cellData(newMen, m100));
    EXPECT_TRUE(f.signGrid().isOpen(li, jump));
    // Marks of the name as ticks, long names in smaller type.
    EXPECT_EQ(g.text(li, SignCol::Test), SignText::Tick);
    EXPECT_EQ(g.text(star, SignCol::Special), SignText::Tick);
    EXPECT_EQ(g.fontSize(star, SignCol::Name), 9);
    EXPECT_EQ(g.fontSize(zhang, SignCol::Name), g.gridFontSize());

    const int wang = f.rowNamed(QStringLiteral("王五"));
    EXPECT_EQ(f.signGrid().blockLabel(wang), SignWomenA);
    EXPECT_EQ(g.text(wang, f.colOf(QStringLiteral("100米"))), SignText::Tick);
    EXPECT_EQ(g.text(f.rowOf(SignWomenA, SignRowKind::NewAthlete), SignCol::Number), QStringLiteral("2"));

    // The unit's rows and officials of the main group.
    EXPECT_EQ(f.sheet.unitTeamId(QStringLiteral("甲组A")), f.unit1Sub);
    EXPECT_EQ(f.sheet.unitTeamId(QStringLiteral("甲组")), f.unit1Main);
    // Nothing was deleted.
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath")), 7);
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign")), 7);
}

// The setup gives up 甲组A's women's 100 m: its women's block goes, and with it 一  中's women
// there.
void signDropWomensBlock(SignMeet &f)
{
    f.meet.exec({QStringLiteral("UPDATE tb_Event SET sel = 0 WHERE gID = 2 AND eventID = 1201")});
    ASSERT_TRUE(f.sheet.chooseGroup(1));
    ASSERT_EQ(f.rowOf(SignWomenA, SignRowKind::NewAthlete), -1);
}

TEST(LoadTeamEntries, DeletesAthletesWithoutEventsAndEntriesWithoutAColumn)
{
    SignMeet f;
    signAddUnitEntries(f);
    signDropWomensBlock(f);
    f.meet.exec({
        // A man in the main group's row (an older workbook put him there): in a family with
        // sub-groups the main group takes athletes in no block, but its men's events are open;
        // he is shown at its men's block with his entry. A team of the sub-group: no team row,
        // kept unshown.
        QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1000009, %1, '赵六', '男'), (-4, %2, '', '男')")
            .arg(f.unit1Main)
            .arg(f.unit1Sub),
        QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (1000009, 1, 1111, 'A队'), (-4, 2, 1101, '')"),
        // An event no longer held, an event of another group, a team letter without a column.
        QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (1000001, 2, 1102, ''), (1000001, 1, 1151, ''), "
                       "(1000002, 1, 1111, 'C队')"),
    });
    MsgBoxHook boxes;
    ASSERT_TRUE(f.sheet.LoadTeamEntries(QStringLiteral("一  中")));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // 王五 and her entry are gone.
    EXPECT_EQ(f.rowNamed(QStringLiteral("王五")), -1);
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 1000003")), 0);
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 1000003")), 0);
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT athID, gID, eventID, eTeam FROM tb_Sign WHERE athID IN (1000001, 1000002) "
                                         "ORDER BY athID, gID, eventID")),
              (QStringList{QStringLiteral("1000001|1|1111|A队"), QStringLiteral("1000001|2|1101|"),
                           QStringLiteral("1000001|2|1151|")}));
    const int zhao = f.rowNamed(QStringLiteral("赵六"));
    ASSERT_GT(zhao, 0);
    EXPECT_EQ(f.signGrid().blockLabel(zhao), SignMenTeams);
    EXPECT_EQ(f.signGrid().rowKind(zhao), SignRowKind::Athlete);
    EXPECT_EQ(f.grid().text(zhao, f.colOf(QStringLiteral("4×100米/A队"))), QStringLiteral("√"));
    EXPECT_FALSE(f.signGrid().isOpen(zhao, f.colOf(QStringLiteral("4×100米/B队"))));
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 1000009")), 1);
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = -4")), 1);
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath"), QStringLiteral("athID IN (1000009, -4)")), 2);
    // He can be withdrawn there, and deleted.
    EXPECT_TRUE(f.sheet.withdrawAt(zhao, f.colOf(QStringLiteral("4×100米/A队"))));
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 1000009")), 0);
    boxes.answer(MsgYes);
    EXPECT_TRUE(f.sheet.deleteAthleteAt(zhao));
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("确定要删除队员：赵六 吗？"));
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 1000009")), 0);
    EXPECT_EQ(f.rowNamed(QStringLiteral("赵六")), -1);
}

// An athlete without events who has start-list or result rows is listed and deleted only on
// Yes; No keeps the athlete, the entries and the results, unshown.
TEST(LoadTeamEntries, AsksBeforeDeletingAthletesWithResults)
{
    for (const int answer : {int(MsgNo), int(MsgYes)}) {
        SCOPED_TRACE(answer);
        SignMeet f;
        signAddUnitEntries(f);
        signDropWomensBlock(f);
        f.meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1000010, %1, '钱七', '女')").arg(f.unit1Sub)});
        f.meet.addRound(2, 1201, 0);
        f.meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES (2, 1201, 0, 1000003, 1, 3)")});
        MsgBoxHook boxes;
        boxes.answer(answer);
        ASSERT_TRUE(f.sheet.LoadTeamEntries(QStringLiteral("一  中")));
        ASSERT_EQ(boxes.shown().size(), 1);
        const ShownBox &box = boxes.shown().first();
        EXPECT_EQ(box.style, MsgYesNo + MsgQuestion + MsgDefaultButton2);
        EXPECT_EQ(box.title, QStringLiteral("提示"));
        EXPECT_TRUE(box.prompt.contains(QStringLiteral("王五（甲组A女子）")));
        EXPECT_FALSE(box.prompt.contains(QStringLiteral("钱七")));
        // The one without results goes either way; neither is shown.
        EXPECT_EQ(f.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 1000010")), 0);
        EXPECT_EQ(f.rowNamed(QStringLiteral("王五")), -1);
        const int kept = answer == MsgNo ? 1 : 0;
        EXPECT_EQ(f.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 1000003")), kept);
        EXPECT_EQ(f.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 1000003")), kept);
        EXPECT_EQ(f.count(QStringLiteral("tb_Result"), QStringLiteral("athID = 1000003")), kept);
    }
}

TEST(LoadTeamEntries, TheDeletionsStandOrFallTogether)
{
    SignMeet f;
    signAddUnitEntries(f);
    signDropWomensBlock(f);
    f.meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1000010, %1, '钱七', '女')").arg(f.unit1Sub),
                 QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID) VALUES (1000001, 2, 1102)"),
                 QStringLiteral("CREATE TRIGGER keep_qian BEFORE DELETE ON tb_Ath WHEN old.athID = 1000010 "
                                "BEGIN SELECT RAISE(ABORT, 'kept by the test'); END")});
    MsgBoxHook boxes;
    ASSERT_TRUE(f.sheet.LoadTeamEntries(QStringLiteral("一  中")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().prompt.contains(QStringLiteral("kept by the test")));
    EXPECT_EQ(boxes.shown().first().title, QStringLiteral("错误"));
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath"), QStringLiteral("athID IN (1000003, 1000010)")), 2);
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 1000003")), 1);
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = 1000001 AND eventID = 1102")), 1);
    // The unit is shown all the same.
    EXPECT_GT(f.rowNamed(QStringLiteral("张  三")), 0);
}

TEST(LoadTeamEntries, NoRowOrMarkOfThePreviousUnitStays)
{
    SignMeet f;
    signAddUnitEntries(f);
    ASSERT_TRUE(f.sheet.LoadTeamEntries(QStringLiteral("一  中")));
    const int relayB = f.colOf(QStringLiteral("4×100米/B队"));
    const int menTeams = f.rowOf(SignMenTeams, SignRowKind::Team);
    f.grid().setText(menTeams, f.signGrid().remarkCol(), QStringLiteral("接力"));
    f.grid().setText(f.rowOf(SignWomenA, SignRowKind::NewAthlete), SignCol::Test, SignText::Tick);
    ASSERT_EQ(f.grid().text(menTeams, relayB), SignText::TestMark);

    ASSERT_TRUE(f.sheet.LoadTeamEntries(QStringLiteral("二  中")));
    GridModel &g = f.grid();
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        EXPECT_NE(f.signGrid().rowKind(r), SignRowKind::Athlete) << r;
        EXPECT_EQ(g.rowData(r).toLongLong(), 0) << r;
        for (int c = SignCol::Test; c < g.cols(); ++c)
            EXPECT_EQ(g.text(r, c), QString()) << r << "," << c;
        if (f.signGrid().rowKind(r) == SignRowKind::NewAthlete)
            EXPECT_EQ(g.text(r, SignCol::Number), QStringLiteral("1"));
    }
    EXPECT_EQ(f.sheet.unitTeamId(QStringLiteral("甲组A")), f.unit2Sub);

    // The new-unit item only clears the grid.
    ASSERT_TRUE(f.sheet.LoadTeamEntries(QStringLiteral("一  中")));
    ASSERT_TRUE(f.sheet.LoadTeamEntries(NewUnitItem));
    EXPECT_EQ(f.rowNamed(QStringLiteral("张  三")), -1);
    EXPECT_EQ(f.grid().text(f.rowOf(SignMenTeams, SignRowKind::Team), relayB), QString());
    EXPECT_EQ(f.sheet.unitTeamId(QStringLiteral("甲组A")), 0);
}

} // namespace
