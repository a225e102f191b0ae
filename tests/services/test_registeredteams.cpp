// Teams the sign-up site already knows: reading the service's answer, which teams start kept
// (with a fixed today), and the dialog frmSignWebed: its grid, the box about old teams, keep
// all or none, 确定 writing the kept teams into their families, 取消 and the close box.
#include "services/ui/frmsignwebed.h"

#include "core/msgbox.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Handed to initialKeep() and to the dialog in place of the real date, so the ages in the records
// below never shift. Moving it means moving the dates at the 180-day limit too.
const QDate kWebedToday(2026, 4, 1);

TEST(RegisteredTeams, TheAnswersRecordsAndTheirItems)
{
    // ↓ ends a record and ↑ separates group, team and info. The info is a comma list counted from
    // 0: 1 is the password, 2 tells whether the team registered itself, 3 the full name, 4 to 6
    // contact, phone and QQ, 7 the registration time and 10 the time of the last entry.
    const QList<RegisteredTeam> teams = parseRegisteredTeams(
        QStringLiteral("甲组↑一中↑'1','pw01',1,第一中学,张三,139,888,2026-03-01 08:00:00,,,2026-03-20 10:00:00↓"
                       "乙组↑二中↓"
                       "乙组↑三中↑3,pw03,0,,,,,2026-02-01,,,2026-02-01↓"
                       "↓"
                       "丙组↑四中↑4,pw04↑more↓"));
    // Of the five pieces, 二中 lacks the info field and the fourth is empty, so teams[1] below is 三中
    // and teams[2] is 四中.
    ASSERT_EQ(teams.size(), 3) << "a record of two fields and the empty pieces are no teams";
    const RegisteredTeam &one = teams[0];
    EXPECT_EQ(one.key(), QStringLiteral("甲组＿一中"));
    EXPECT_EQ(one.info, QStringLiteral("'1','pw01',1,第一中学,张三,139,888,2026-03-01 08:00:00,,,2026-03-20 10:00:00"))
        << "the record stays whole";
    EXPECT_EQ(one.password(), QStringLiteral("pw01")) << "quotes go for display";
    EXPECT_EQ(one.fullName(), QStringLiteral("第一中学"));
    EXPECT_EQ((QStringList{one.contact(), one.phone(), one.qq()}), (QStringList{"张三", "139", "888"}));
    EXPECT_EQ(one.registeredAt(), QStringLiteral("2026-03-01 08:00:00")) << "it registered itself";
    EXPECT_EQ(one.enteredAt(), QStringLiteral("2026-03-20 10:00:00"));
    // Item 7 holds 2026-02-01, but item 2 is 0, so the date is not shown as a registration by the
    // team.
    EXPECT_EQ(teams[1].registeredAt(), QString()) << "not registered by itself";
    // Items 7 and 10 hold the same date, which means nothing was entered after the registration.
    EXPECT_EQ(teams[1].enteredAt(), QString()) << "entered when registered";
    // The fourth field, "more", is dropped and does not become part of the info.
    EXPECT_EQ(teams[2].info, QStringLiteral("4,pw04"));
    // The info has two items here; asking beyond its end gives an empty string instead of failing.
    EXPECT_EQ(teams[2].item(10), QString());

    EXPECT_TRUE(parseRegisteredTeams(QString()).isEmpty());
    EXPECT_EQ(parseRegisteredTeams(QStringLiteral("甲组↑一中↑1,pw")).size(), 1) << "a last record without its ↓";
    // The number stands in front of two spaces, and the comparison is exact.
    EXPECT_EQ(oldRegisteredTeamsText(2), QStringLiteral("有 2  个参赛单位的报名时间已超过180天\r\n\r\n软件自动识别为上届运动会的报名表，故设置为不保留"
                                                        "\r\n\r\n若需保留，请在其“保留”列作上勾！"));
}

struct KeepCase {
    const char *name;
    const char *info;
    bool keep;
    // Separate from keep, because a team can be left out without being old: a recent registration
    // without a contact gives false for both.
    bool tooOld;
};

// Item 10, the last entry, decides before item 7 does: "changed181" is dropped despite a recent
// registration and a contact, "changed180" is kept without a contact. An entry time that is no
// date still keeps the team. With item 10 empty, the registration must be at most 180 days old and
// one of contact, phone or QQ filled; blanks alone do not count.
class InitialKeepTest : public testing::TestWithParam<KeepCase> {};

TEST_P(InitialKeepTest, FollowsTheAgeAndTheContacts)
{
    const KeepCase &c = GetParam();
    const RegisteredTeamKeep keep = initialKeep({QStringLiteral("甲组"), QStringLiteral("一中"), QString::fromUtf8(c.info)}, kWebedToday);
    EXPECT_EQ(keep.keep, c.keep);
    EXPECT_EQ(keep.tooOld, c.tooOld);
}

// Today 2026-04-01: 2025-10-03 is 180 days back, 2025-10-02 181.
INSTANTIATE_TEST_SUITE_P(
    Records, InitialKeepTest,
    testing::Values(KeepCase{"changed181", "1,p,1,,张三,,,2026-03-01,,,2025-10-02 23:59:59", false, true},
                    KeepCase{"changed180", "1,p,1,,,,,2025-01-01,,,2025-10-03 00:00:00", true, false},
                    KeepCase{"changedNotADate", "1,p,1,,,,,2025-01-01,,,上周", true, false},
                    KeepCase{"registered181", "1,p,1,,张三,139,888,2025-10-02 08:00:00,,,", false, true},
                    KeepCase{"registeredWithContact", "1,p,1,,张三,,,2025-10-03 08:00:00,,,", true, false},
                    KeepCase{"registeredWithPhone", "1,p,1,,,139,,2026-03-01,,,", true, false},
                    KeepCase{"registeredWithQQ", "1,p,1,,,,888,2026-03-01,,,", true, false},
                    KeepCase{"registeredWithoutContact", "1,p,1,, , ,,2026-03-01,,,", false, false},
                    KeepCase{"nothingAtAll", "1,p", false, false}),
    [](const testing::TestParamInfo<KeepCase> &info) { return std::string(info.param.name); });

// ---- The dialog ----

// 甲组 with its sub-group 甲组A, and 乙组; 二中 is already a team of 甲组's family. The site
// knows four teams: 一中 (new, changed recently), 二中 (changed 181 days back), 三中 (registered
// only, no contact) and 四中 (registered 180 days back, with a contact).
class FrmSignWebedTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        // The last argument makes group 1 the parent, so 甲组 and 甲组A form one family and a team
        // kept for 甲组 is written into both.
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        meet.addTeam(1, 1, QStringLiteral("二中"));
        meet.addTeam(2, 1, QStringLiteral("二中"));
    }
    // Shows the dialog without running the event loop, so the box about old teams is still pending
    // when this returns. Tests that count boxes call processEvents() first and then clear the
    // hook.
    std::unique_ptr<frmSignWebed> open()
    {
        auto d = std::make_unique<frmSignWebed>(meet.da(), kSigned, kWebedToday);
        d->show();
        return d;
    }
    static GridCheck kept(frmSignWebed &d, int row) { return d.fgT()->model().check(row, frmSignWebed::ColKeep); }
    // Each row comes back as one string with its columns joined by "|", for example
    // "1001|二中|pw0002|…", ordered by number so that lists can be compared directly.
    QStringList teams() { return meet.rows(QStringLiteral("SELECT tID, tName, sPassword, WebSign FROM tb_Team ORDER BY tID")); }

    // Three of the four records end with distinct reasons for their keep state, so a change to a
    // date, a contact or item 2 here alters the expected boxes, the grid texts and the teams
    // written by 确定.
    const QString kSigned = QStringLiteral("甲组↑一中↑1,'pw0001',1,第一中学,张三,139,888,2026-03-01 08:00:00,,,2026-03-20 10:00:00↓"
                                           "甲组↑二中↑2,pw0002,0,第二中学,,,,2025-09-01 08:00:00,,,2025-10-02 09:00:00↓"
                                           "乙组↑三中↑3,pw0003,1,第三中学,,,,2026-02-01 08:00:00,,,↓"
                                           "乙组↑四中↑4,pw0004,1,,李四,,,2025-10-03 08:00:00,,,↓");
    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(FrmSignWebedTest, ListsTheTeamsWithTheirKeepBoxesAndTellsOnceAboutOldOnes)
{
    auto d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("表中列出服务器上已注册、或已报名、或已修改单位信息的参赛单位"));
    EXPECT_TRUE(d->isModal());
    const GridModel &g = d->fgT()->model();
    // Row 0 is the header, so the four teams are rows 1 to 4, while d->teams() counts them from 0.
    ASSERT_EQ(g.rows(), 5);
    EXPECT_EQ(g.blockText(0, 0, 0, frmSignWebed::ColumnCount - 1, QStringLiteral("|")),
              QStringLiteral("组别_单位|密码|全名|注册时间|报名时间|保留|联系人|联系电话|联系QQ|Info"));
    EXPECT_EQ(g.blockText(1, 0, 1, frmSignWebed::ColumnCount - 1, QStringLiteral("|")),
              QStringLiteral("甲组＿一中|pw0001|第一中学|2026-03-01 08:00:00|2026-03-20 10:00:00||张三|139|888|")
                  + d->teams()[0].info);
    EXPECT_EQ(g.text(2, frmSignWebed::ColRegistered), QString()) << "二中 did not register itself";
    EXPECT_EQ(g.text(3, frmSignWebed::ColEntered), QString()) << "三中 entered nothing since";
    EXPECT_EQ(g.rowHeight(0), g.rowHeightMin() * 3 / 2);
    // The hidden column carries the whole record of the site as its text.
    EXPECT_TRUE(g.colHidden(frmSignWebed::ColInfo));
    EXPECT_GE(g.colWidth(frmSignWebed::ColKeep), 375);
    EXPECT_GT(g.colWidth(frmSignWebed::ColKey), g.colWidth(frmSignWebed::ColQQ)) << "sized to the contents";
    // Only the keep column can be edited; the other cells show what the site sent.
    for (int c = 0; c < frmSignWebed::ColumnCount; ++c)
        EXPECT_EQ(d->fgT()->isCellEditable(1, c), c == frmSignWebed::ColKeep) << c;
    EXPECT_EQ(d->fgT()->row(), 1);
    EXPECT_EQ(d->fgT()->col(), frmSignWebed::ColKeep);
    // 一中 was changed 12 days back and is kept, 二中 181 days back and is not, 三中 has no contact, and
    // 四中 is exactly at 180 days with a contact and is kept.
    EXPECT_EQ((QList<GridCheck>{kept(*d, 1), kept(*d, 2), kept(*d, 3), kept(*d, 4)}),
              (QList<GridCheck>{GridCheck::Checked, GridCheck::Unchecked, GridCheck::Unchecked, GridCheck::Checked}));
    EXPECT_EQ(d->note()->text(), QStringLiteral("说明：报名时间超过180天自动设置为“不保留”，若需保留，请在其“保留”列作上勾！"));

    // Once the dialog is up: the one old team is told about, once.
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("有 1  个参赛单位的报名时间已超过180天")));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
    // Activating again, directly or by hiding and showing the dialog, must not bring the box back;
    // the count stays at one.
    d->Form_Activate();
    d->hide();
    d->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.shown().size(), 1);

    // The space bar ticks the box under the cursor.
    d->fgT()->startEdit(2, frmSignWebed::ColKeep);
    EXPECT_EQ(kept(*d, 2), GridCheck::Checked);
    // 一中, 二中 and 四中 are ticked at this point, so the click has something to clear, and the next
    // one has all four to set.
    d->OptSel()->button(frmSignWebed::OptKeepNone)->click();
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(kept(*d, r), GridCheck::Unchecked) << r;
    d->OptSel()->button(frmSignWebed::OptKeepAll)->click();
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(kept(*d, r), GridCheck::Checked) << r;
}

TEST_F(FrmSignWebedTest, OkWritesTheKeptTeamsIntoTheirFamiliesAndGoesOn)
{
    // 四中's password is too long for the meet: its own box, and the others still go in.
    const QString sSigned = QString(kSigned).replace(QStringLiteral("pw0004"), QString(30, QLatin1Char('9')));
    // Built by hand because open() would pass kSigned with its short password.
    auto d = std::make_unique<frmSignWebed>(meet.da(), sSigned, kWebedToday);
    d->show();
    QCoreApplication::processEvents();
    // Removes the box about the old team, so what is counted after 确定 comes from the writing
    // alone.
    boxes.clear();
    // 二中 starts unticked because of its age; ticking it makes 确定 update a team that exists
    // already. 三中 stays unticked and is passed over without a box.
    d->fgT()->startEdit(2, frmSignWebed::ColKeep);
    d->cmdSub()->click();
    EXPECT_FALSE(d->isVisible());
    // A team that could not be written does not stop the creation.
    EXPECT_TRUE(d->continueCreation());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].title.startsWith(QStringLiteral("AddModfiyTeam ErrNo:"))) << boxes.shown()[0].title.toStdString();

    const QString one = d->teams()[0].info;
    const QString two = d->teams()[1].info;
    // 二中 keeps 1001 and 2001 and gets the password and record of the site; 一中 takes the next free
    // number in each group, 1002 and 2002. The password column holds pw0001 without quotes, while
    // WebSign holds the record with them.
    EXPECT_EQ(teams(), (QStringList{QStringLiteral("1001|二中|pw0002|") + two, QStringLiteral("1002|一中|pw0001|") + one,
                                    QStringLiteral("2001|二中|pw0002|") + two, QStringLiteral("2002|一中|pw0001|") + one}))
        << "一中 is new in both groups of 甲组's family; 二中 keeps its number; 四中 is not written";
    EXPECT_TRUE(one.startsWith(QStringLiteral("1,'pw0001'"))) << "the site's record goes back as the site wrote it";
}

TEST_F(FrmSignWebedTest, KeepingNoneWritesNothingAndGoesOn)
{
    auto d = open();
    QCoreApplication::processEvents();
    // Taken after opening, so the comparison covers what the buttons do.
    const QStringList before = teams();
    d->OptSel()->button(frmSignWebed::OptKeepNone)->click();
    d->cmdSub()->click();
    // Keeping no team is a valid answer, not a cancellation, so the creation continues.
    EXPECT_TRUE(d->continueCreation());
    EXPECT_EQ(teams(), before);
}

TEST_F(FrmSignWebedTest, CancelAndTheCloseBoxAskWhetherTheCreationGoesOn)
{
    auto d = open();
    QCoreApplication::processEvents();
    const QStringList before = teams();
    boxes.clear();
    // Answers are set before the click, because the box is answered while click() is still
    // running.
    boxes.answer(MsgNo);
    d->cmdCancel()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("是否终止【创建网络报名系统】？"));
    // The second button, No, is the default, so pressing Enter by mistake does not end the
    // creation.
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion | MsgDefaultButton2);
    EXPECT_TRUE(d->isVisible()) << "No stays";
    boxes.answer(MsgYes);
    d->cmdCancel()->click();
    EXPECT_FALSE(d->isVisible());
    // This tells the caller to stop; a hidden dialog alone does not, since 确定 hides it too.
    EXPECT_FALSE(d->continueCreation());
    // One box for each click on 取消: the hook was not cleared between them, and the closing after
    // Yes adds no question of its own.
    EXPECT_EQ(boxes.shown().size(), 2) << "closing after 取消 asks nothing more";
    EXPECT_EQ(teams(), before);

    // The close box: No stops without writing, Yes does what 确定 does.
    for (const int answer : {MsgNo, MsgYes}) {
        // No has to come first: Yes writes 一中 into the meet, and the count of 0 expected for No
        // would then fail. Assigning the new dialog destroys the one before it.
        d = open();
        QCoreApplication::processEvents();
        boxes.clear();
        boxes.answer(answer);
        d->close();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("是否继续完成【创建网络报名系统】？"));
        EXPECT_FALSE(d->isVisible()) << "closed either way";
        EXPECT_EQ(d->continueCreation(), answer == MsgYes);
        // The two rows after Yes are 一中 in 甲组 and in 甲组A.
        EXPECT_EQ(meet.count(QStringLiteral("tb_Team"), QStringLiteral("tName = '一中'")), answer == MsgYes ? 2 : 0);
    }
}

} // namespace
