// The entry limits at the cells of the entry form (SignSheet): the limits a cell puts in
// force, an entry toggled at a cell (refused with its box and nothing changed), relay members
// on the athlete rows, the team-size check of a pasted name, the recheck of a test entrant,
// the drawn-heat warning before a tick, and the optional columns the meet's switches hide.
#include "signmeet.h"

#include "core/msgbox.h"
#include "meetdb/bmlimit.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// The unit 一  中 shown with two men in 甲组A: 张  三 entered in 100 m and in the men's relay
// as a member of team A, and 李  四 without entries.
struct SignLimitsMeet : SignMeet {
    SignLimitsMeet()
    {
        meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1000001, %1, '张  三', '男'), "
                                  "(1000002, %1, '李  四', '男')")
                       .arg(unit1Sub),
                   QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (1000001, 2, 1101, ''), "
                                  "(1000001, 1, 1111, 'A队')")});
    }
    // The group chosen again (the form reads the limits with the group) and the unit shown.
    void load()
    {
        ASSERT_TRUE(sheet.chooseGroup(1));
        ASSERT_TRUE(sheet.LoadTeamEntries(QStringLiteral("一  中")));
    }
    int zhang() { return rowNamed(QStringLiteral("张  三")); }
    int li() { return rowNamed(QStringLiteral("李  四")); }
    int newMen() { return rowOf(SignMenA, SignRowKind::NewAthlete); }
    int entries(qint64 athID) { return count(QStringLiteral("tb_Sign"), QStringLiteral("athID = %1").arg(athID)); }
};

TEST(SignLimits, ACellPutsItsBlocksAndItsEventsLimitsInForce)
{
    SignLimitsMeet f;
    f.meet.exec({QStringLiteral("UPDATE tb_Group SET LRS0 = 6, eLRS0 = 2, aLES0 = 3 WHERE gID = 2"),
                 QStringLiteral("UPDATE tb_Event SET eaLRS = '5' WHERE gID = 2 AND eventID = 1151")});
    f.load();
    const LimitsInForce name = f.sheet.limitsAt(f.zhang(), SignCol::Name);
    EXPECT_EQ(name.groupName, QStringLiteral("甲组A"));
    EXPECT_EQ(name.sex, QStringLiteral("男"));
    EXPECT_EQ(name.teamSexLimit, 6);
    EXPECT_EQ(name.eventSexLimit, 2);
    EXPECT_EQ(name.eventID, 0);
    const LimitsInForce jump = f.sheet.limitsAt(f.zhang(), f.colOf(QStringLiteral("跳远")));
    EXPECT_EQ(jump.gID, 2);
    EXPECT_EQ(jump.eventID, 1151);
    EXPECT_EQ(jump.eventSexLimit, 5);
    EXPECT_EQ(jump.athleteEventLimit, 3);

    const EntryAthlete zhang = f.sheet.entryAthleteAt(f.zhang());
    EXPECT_EQ(zhang.athID, 1000001);
    EXPECT_FALSE(zhang.testEntrant);
    ASSERT_EQ(zhang.ticked.size(), 2);
    EXPECT_EQ(zhang.ticked.at(0).caption, QStringLiteral("100米"));
    EXPECT_EQ(zhang.ticked.at(1).caption, QStringLiteral("4×100米A队"));
    EXPECT_EQ(zhang.ticked.at(1).eventName, QStringLiteral("4×100米"));
    EXPECT_EQ(zhang.ticked.at(1).teamLetter, QStringLiteral("A队"));
}

// A refused tick shows one box and changes neither the cell nor the entries; a tick that
// passes is stored; a tick withdrawn makes room.
TEST(SignLimits, ATickPassesTheEntryRulesOrChangesNothing)
{
    SignLimitsMeet f;
    f.meet.exec({QStringLiteral("UPDATE tb_Group SET eLRS0 = 1 WHERE gID = 2")});
    f.load();
    const int sprint = f.colOf(QStringLiteral("100米"));
    MsgBoxHook boxes;
    EXPECT_FALSE(f.sheet.toggleEntry(f.li(), sprint));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().prompt,
              QStringLiteral("规程规定：100米 限报 男 队员 1 名！\r\n\r\n该项已报 1 名 男 队员，故不能增报该项！"));
    EXPECT_EQ(f.grid().text(f.li(), sprint), QString());
    EXPECT_EQ(f.entries(1000002), 0);

    boxes.clear();
    EXPECT_TRUE(f.sheet.toggleEntry(f.zhang(), sprint)); // withdrawn: no check
    EXPECT_TRUE(f.sheet.toggleEntry(f.li(), sprint));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(f.grid().text(f.li(), sprint), SignText::Tick);
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT athID, gID, eventID FROM tb_Sign WHERE eventID = 1101")),
              QStringList{QStringLiteral("1000002|2|1101")});
}

// Members of a relay's teams are ticked on the athlete rows: one team per athlete; the team
// rows themselves are never checked.
TEST(SignLimits, RelayMembersStayInOneTeamAndTeamRowsAreNotChecked)
{
    SignLimitsMeet f;
    f.meet.exec({QStringLiteral("UPDATE tb_Group SET aLES0 = 1, LRS0 = 1 WHERE gID IN (1, 2)")});
    f.load();
    const int teamB = f.colOf(QStringLiteral("4×100米/B队"));
    MsgBoxHook boxes;
    EXPECT_FALSE(f.sheet.toggleEntry(f.zhang(), teamB));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().prompt,
              QStringLiteral("规定：运动员不能同时报同一团体项目的2个队。\r\n\r\n该队员已报同一项目的 A队 ，不能再报 B队 ！"));
    EXPECT_EQ(f.entries(1000001), 2);

    boxes.clear();
    const int teams = f.rowOf(SignMenTeams, SignRowKind::Team);
    EXPECT_TRUE(f.sheet.toggleEntry(teams, teamB));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT A.athID, A.eTeam FROM tb_Sign AS S INNER JOIN tb_Ath AS A "
                                         "ON A.athID = S.athID WHERE S.athID < 0")),
              QStringList{QStringLiteral("-1|B队")});
}

// A pasted name runs the team-size check: with test entrants allowed a Yes adds the athlete
// as a test entrant, a No adds nobody; without them the box only refuses.
TEST(SignLimits, APastedNameBeyondTheTeamsSizeMayComeInAsATestEntrant)
{
    struct Case {
        const char *name;
        const char *bmLimit;
        int answer;
        const char *stored; // "" when nobody is added
        const char *prompt;
    } cases[] = {
        {"test entrant", "1,1,1,0,0", MsgYes, "王  五◆",
         "规程规定：甲组A 男 队员最多可报 2 名（不含测验队员）\r\n\r\n甲组A 男 队员已共报 2 名（不含测验队员）\r\n\r\n"
         "故：不能再增报非测验 男 队员！\r\n\r\n是否需要增报测验队员吗？"},
        {"declined", "1,1,1,0,0", MsgNo, "", ""},
        {"no test entrants", "1,1,0,0,0", 0, "",
         "规程规定：甲组A 男 队员最多可报 2 名\r\n\r\n甲组A 男 队员已共报 2 名\r\n\r\n故不能再增报 男 队员！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SignLimitsMeet f;
        f.meet.exec({QStringLiteral("UPDATE tb_Group SET LRS0 = 2 WHERE gID = 2"),
                     QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('BmLimit', 'BmLimit', '%1')").arg(c.bmLimit)});
        f.load();
        MsgBoxHook boxes;
        if (c.answer)
            boxes.answer(c.answer);
        const FieldOutcome out = f.sheet.SaveAthleteField(f.newMen(), SignCol::Name, QStringLiteral("王五"), FieldSource::Paste);
        ASSERT_EQ(boxes.shown().size(), 1);
        if (*c.prompt)
            EXPECT_EQ(boxes.shown().first().prompt, QString::fromUtf8(c.prompt));
        EXPECT_EQ(out.accepted, *c.stored != 0);
        EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT name FROM tb_Ath WHERE athID > 1000002")),
                  *c.stored ? QStringList{QString::fromUtf8(c.stored)} : QStringList());
    }
}

// A test entrant made a normal athlete is checked again with its name shown unmarked, and the
// name comes back afterwards.
TEST(SignLimits, ATestEntrantMadeNormalIsCheckedAgain)
{
    SignLimitsMeet f;
    f.meet.exec({QStringLiteral("UPDATE tb_Group SET eLRS0 = 1 WHERE gID = 2"),
                 QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1000003, %1, '赵  六◆', '男')").arg(f.unit1Sub),
                 QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (1000003, 2, 1101, '')")});
    f.load();
    int zhao = f.rowNamed(QStringLiteral("赵  六◆"));
    ASSERT_GT(zhao, 0);
    QString nameDuringBox;
    const MsgBoxPresenter old = setMsgBoxPresenter([&](const QString &, long, const QString &) {
        nameDuringBox = f.grid().text(zhao, SignCol::Name);
        return int(MsgOK);
    });
    EXPECT_FALSE(f.sheet.RecheckAthleteLimits(zhao, SignCol::Test));
    setMsgBoxPresenter(old);
    EXPECT_EQ(nameDuringBox, QStringLiteral("赵  六"));
    EXPECT_EQ(f.grid().text(zhao, SignCol::Name), QStringLiteral("赵  六◆"));

    MsgBoxHook boxes;
    f.meet.exec({QStringLiteral("UPDATE tb_Group SET eLRS0 = 2 WHERE gID = 2")});
    f.load();
    zhao = f.rowNamed(QStringLiteral("赵  六◆"));
    EXPECT_TRUE(f.sheet.RecheckAthleteLimits(zhao, SignCol::Special));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // A test entrant is ticked in no relay.
    EXPECT_FALSE(f.sheet.toggleEntry(zhao, f.colOf(QStringLiteral("4×100米/A队"))));
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("测验队员不能报团体项目！")));
}

// The drawn-heat warning comes before a tick: No leaves everything; two Yes take the draw
// back and make the entry.
TEST(SignLimits, ADrawnEventWarnsBeforeItsEntriesChange)
{
    SignLimitsMeet f;
    f.meet.addRound(2, 1101, 0, 1, 0, QStringLiteral("Y"));
    f.meet.addHeat(2, 1101, 0, 1);
    f.meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES (2, 1101, 0, 1000001, 1, 3)")});
    f.load();
    const int sprint = f.colOf(QStringLiteral("100米"));
    MsgBoxHook boxes;
    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    EXPECT_FALSE(f.sheet.toggleEntry(f.li(), sprint));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown().first().prompt.startsWith(QStringLiteral("【甲组 甲组A\r\n男子 100米】已经完成赛前分组分道！")));
    EXPECT_EQ(f.grid().text(f.li(), sprint), QString());
    EXPECT_EQ(f.meet.value(QStringLiteral("SELECT isFZ FROM tb_ER")).toString(), QStringLiteral("Y"));

    boxes.clear();
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    EXPECT_TRUE(f.sheet.toggleEntry(f.li(), sprint));
    EXPECT_EQ(f.grid().text(f.li(), sprint), SignText::Tick);
    EXPECT_EQ(f.meet.value(QStringLiteral("SELECT isFZ FROM tb_ER")).toString(), QStringLiteral("N"));
    // The draw is gone: the next change asks nothing.
    boxes.clear();
    EXPECT_TRUE(f.sheet.toggleEntry(f.li(), sprint));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// The grid shows the optional columns the meet's switches ask for, on the form and on the
// blank forms.
TEST(SignLimits, TheMeetsSwitchesShowTheOptionalColumns)
{
    SignLimitsMeet f;
    GridModel &g = f.grid();
    const auto widths = [&g] {
        return QList<int>{g.colWidth(SignCol::Birth), g.colWidth(SignCol::RegNo), g.colWidth(SignCol::Test),
                          g.colWidth(SignCol::Special), g.colWidth(g.cols() - 1)};
    };
    EXPECT_EQ(widths(), (QList<int>{930, 2205, 345, 0, 0})) << "no row: the default 1,1,1,0,0";
    ASSERT_TRUE(BmLimit::write(f.meet.da(), BmLimit(QStringLiteral("0,0,0,1,1,1,8"))));
    ASSERT_TRUE(f.sheet.chooseGroup(1));
    EXPECT_EQ(widths(), (QList<int>{0, 0, 0, 345, 1200}));
    EXPECT_TRUE(g.colHidden(SignCol::Birth));

    std::vector<BlankSignForm> forms;
    ASSERT_TRUE(buildBlankSignForms(f.meet.da(), forms));
    ASSERT_EQ(forms.size(), 1U);
    EXPECT_TRUE(forms.front().grid->colHidden(SignCol::RegNo));
    EXPECT_FALSE(forms.front().grid->colHidden(SignCol::Special));
    EXPECT_EQ(forms.front().grid->text(0, SignCol::Special), QStringLiteral("特长")) << "whole on paper, stacked in the window";
}

} // namespace
