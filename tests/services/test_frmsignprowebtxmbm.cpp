// The team-event entries window on the small meet of signupmeet.h with two more team events:
// 甲组's 女子 4×400米 of two teams per unit ("2") and its sub-group 甲组A's 男子 4×100米
// ("T-4"); 一中 is entered in 甲组's 男子 4×100米 already.
#include "services/ui/frmsignprowebtxmbm.h"

#include "core/msgbox.h"
#include "platform/ui/gridview.h"
#include "services/signupmeet.h"
#include "services/ui/frmsignprowebgl.h"
#include "support/msgboxhook.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using T = frmSignProWebTxmBM;

class TeamEventEntriesTest : public testing::Test {
protected:
    void SetUp() override
    {
        fillSignupMeet(meet);
        // The new events start with csRS 7 and 5, figures that no entries back, so a recount shows
        // at once. Team athletes have negative numbers: -1 is taken, so the stored counter and the
        // context both go on at -2.
        meet.exec({QStringLiteral("INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES (132, '女子', '4×400米', '径赛', 1)"),
                   QStringLiteral("INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1132, 1, 132, 1)"),
                   QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS, csRS) VALUES "
                                  "(1, 1132, 1, 0, '2', 7), (2, 1131, 1, 0, 'T-4', 5)"),
                   QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-1, 1001, '', '男', '')"),
                   QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (-1, 1, 1131, '')"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('TMaID', 'TMaID', '-2')")});
        ctx.NextTmpAthID = -2;
    }
    QString cell(int row, int col) const { return window->fgTB()->model().text(row, col); }
    bool ticked(int row) const { return window->fgTB()->model().check(row, T::ColEntered) == GridCheck::Checked; }
    // Starts an edit on the tick cell as a user would. The result is true when the tick changed
    // and false when it was kept, as after a No.
    bool toggle(int row) { return window->fgTB()->startEdit(row, T::ColEntered); }
    // Gives each team athlete as athID:tID:sex:letter:entry, for example -2:1001:女:B队:1/1132/B队.
    // The LEFT JOIN keeps athletes without an entry, and IFNULL writes a dash for them, since
    // joining text with NULL would make the whole line NULL. The descending order puts -1 first
    // and the newest last.
    QStringList teamEntries()
    {
        return meet.rows(QStringLiteral("SELECT A.athID || ':' || A.tID || ':' || A.sex || ':' || A.eTeam || ':' || "
                                        "IFNULL(S.gID || '/' || S.eventID || '/' || S.eTeam, '-') FROM tb_Ath A "
                                        "LEFT JOIN tb_Sign S ON S.athID = A.athID WHERE A.athID < 0 ORDER BY A.athID DESC, S.eventID"));
    }
    QString count(int gID, int eventID)
    {
        return meet.value(QStringLiteral("SELECT csRS FROM tb_Event WHERE gID = %1 AND eventID = %2").arg(gID).arg(eventID)).toString();
    }

    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
    std::unique_ptr<T> window;
};

TEST_F(TeamEventEntriesTest, EachTeamGetsARowPerTeamEventOfItsFamilyAndLetter)
{
    window = std::make_unique<T>(ctx, meet.da());
    ASSERT_TRUE(window->loaded());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("查看团体项目报名、补报团体项目"));
    const GridModel &g = window->fgTB()->model();
    // The header, one row for 男子 4×100米, two for the event with "2" teams and one for the
    // sub-group's event make five.
    ASSERT_EQ(g.rows(), 5) << "乙组's family holds no team event";
    const QStringList events = {QStringLiteral("男子 4×100米"), QStringLiteral("女子 4×400米"), QStringLiteral("女子 4×400米"),
                                QStringLiteral("甲组A 男子 4×100米")};
    const QStringList letters = {QString(), QStringLiteral("A队"), QStringLiteral("B队"), QString()};
    const QList<int> teams = {1001, 1001, 1001, 2001};
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(cell(r, T::ColTeam), QStringLiteral("甲组＿一中"));
        EXPECT_EQ(cell(r, T::ColEvent), events[r - 1]);
        EXPECT_EQ(cell(r, T::ColLetter), letters[r - 1]);
        // The counts cell carries the tID that an entry is written for. The sub-group's row shows
        // the main team's name but must enter 2001, not 1001.
        EXPECT_EQ(g.cellData(r, T::ColCounts).toInt(), teams[r - 1]);
    }
    EXPECT_FALSE(g.colHidden(T::ColLetter));
    EXPECT_TRUE(ticked(1));
    EXPECT_TRUE(window->chkShow()->isChecked());
    EXPECT_TRUE(g.rowHidden(1)) << "entered rows hide while only the open ones show";
    EXPECT_FALSE(g.rowHidden(2));
    EXPECT_GE(window->width(), 300);

    // Without letters anywhere the letter column goes.
    window.reset();
    meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '1' WHERE eventID = 1132")});
    window = std::make_unique<T>(ctx, meet.da());
    EXPECT_EQ(window->fgTB()->model().rows(), 4);
    EXPECT_TRUE(window->fgTB()->model().colHidden(T::ColLetter));

    // The leading number decides: "3-5" gives three letters. A text that does not begin with a
    // number, such as "x2" or the fixture's "T-4", gives a single team without a letter.
    EXPECT_EQ(teamEventLetters(QStringLiteral("3-5")), (QStringList{"A队", "B队", "C队"}));
    EXPECT_EQ(teamEventLetters(QStringLiteral("x2")), QStringList{QString()});
    // Qt binds a null QString as SQL NULL, which equals nothing in a comparison, so the single
    // team's letter must be empty but not null.
    EXPECT_FALSE(teamEventLetters(QStringLiteral("1")).first().isNull()) << "stored as an empty letter";
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(TeamEventEntriesTest, TickingAndClearingTwiceLeavesOneTeamAthleteAndNoEntry)
{
    window = std::make_unique<T>(ctx, meet.da());
    const int b = 3; // 女子 4×400米, B队

    ASSERT_TRUE(toggle(b));
    EXPECT_TRUE(ticked(b));
    EXPECT_FALSE(window->fgTB()->model().rowHidden(b)) << "hidden only when the box is clicked";
    EXPECT_EQ(teamEntries(), (QStringList{"-1:1001:男::1/1131/", "-2:1001:女:B队:1/1132/B队"}));
    // The count falls from 7 to 0 although an entry has just been made, so team entries are not
    // part of it.
    EXPECT_EQ(count(1, 1132), "0");
    // The entry used up -2. The next number is written to tb_sys at once, not only when the window
    // closes.
    EXPECT_EQ(ctx.NextTmpAthID, -3);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'TMaID'")).toString(), "-3");

    // No keeps the entry and the tick.
    boxes.answer(MsgNo);
    EXPECT_FALSE(toggle(b));
    EXPECT_TRUE(ticked(b));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("确定取消报名吗？"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("取消报名确认"));

    // Sets both events to a wrong figure, so that the recount of one and the untouched 6 of the
    // other can be told apart.
    meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = 6")});
    boxes.answer(MsgYes);
    ASSERT_TRUE(toggle(b));
    EXPECT_FALSE(ticked(b));
    EXPECT_EQ(count(1, 1132), "0");
    EXPECT_EQ(count(2, 1131), "6") << "only the changed event";

    // Again: the same team athlete is used, and left without an entry.
    ASSERT_TRUE(toggle(b));
    boxes.answer(MsgYes);
    ASSERT_TRUE(toggle(b));
    EXPECT_EQ(teamEntries(), (QStringList{"-1:1001:男::1/1131/", "-2:1001:女:B队:-"}));
    EXPECT_EQ(ctx.NextTmpAthID, -3);

    // The sub-group's event is entered with the sub-group's team row.
    ASSERT_TRUE(toggle(4));
    // The new athlete takes -3, belongs to team 2001 and is entered under group 2, not under the
    // main group.
    EXPECT_EQ(teamEntries().last(), "-3:2001:男::2/1131/");

    // The box shows the entered rows hidden only once it is clicked.
    window->chkShow()->click();
    EXPECT_FALSE(window->fgTB()->model().rowHidden(1));
    window->chkShow()->click();
    EXPECT_TRUE(window->fgTB()->model().rowHidden(1));
    EXPECT_TRUE(window->fgTB()->model().rowHidden(4));
    EXPECT_FALSE(window->fgTB()->model().rowHidden(b));
}

TEST_F(TeamEventEntriesTest, TheManagementWindowHidesWhileItsTeamEventWindowIsOpen)
{
    ServicesWindowContext context;
    context.ctx = &ctx;
    // The management window must load without an HTTP client too, as nothing here goes to the
    // service.
    context.createHttpClient = [](QObject *) -> ZEVxmlHttp * { return nullptr; };
    frmSignProWebGL manage(ctx, meet.da(), context);
    ASSERT_TRUE(manage.loaded());
    manage.show();
    manage.move(40, 30);
    // The position is read back rather than taken as 40, 30, because the window manager may adjust
    // it. Hiding and showing must bring the window back to this place.
    const QPoint at = manage.pos();
    manage.cmdTeamEvents()->click();
    ASSERT_NE(manage.teamEvents(), nullptr);
    EXPECT_TRUE(manage.teamEvents()->isVisible());
    EXPECT_FALSE(manage.isVisible());
    EXPECT_FALSE(manage.teamEvents()->isModal());

    manage.teamEvents()->close();
    EXPECT_TRUE(manage.isVisible());
    EXPECT_EQ(manage.pos(), at);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
