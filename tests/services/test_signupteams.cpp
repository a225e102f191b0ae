// Adding and deleting teams from the management window of the online sign-up, against the
// fake service's site: 甲组 (with its sub-group 甲组A) holds teams 1 to 5 in both groups, some
// with athletes; the site knows teams 1, 3 and 5 and a team 九中 the meet lacks.
#include "services/ui/frmsignprowebgl.h"

#include "core/msgbox.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "services/signupmeet.h"
#include "services/signupoptions.h"
#include "support/msgboxhook.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

using W = frmSignProWebGL;

// Records end with ↓ and fields are split by ↑: the group, the team and its password come first.
// 二队 and 四队 exist in the meet only, and 九中 on the site only, which gives the tests a team missing
// on either side.
const QString kTeamsOnSite = QStringLiteral("甲组↑一中↑123456↑↑2025-03-01 09:00:00↑1↑↑↑↑17↓"
                                            "甲组↑三队↑333333↑↑2025-03-01 09:00:00↑1↑↑↑↑18↓"
                                            "甲组↑五队↑555555↑↑2025-03-01 09:00:00↑1↑↑↑↑19↓"
                                            "甲组↑九中↑999999↑↑2025-03-01 09:00:00↑1↑↑↑↑20↓");

// The window is declared last, so it goes before the meet, the contexts and the fake service it
// works with. The site is built on the service and has to follow it.
class SignupTeamsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.listening());
        fillSignupMeet(meet);
        // A team's number is its group's number times 1000 plus its place, and the place is the
        // same in every group of the family: 1003 and 2003 are both 三队. 测试专用 is in group 1 only.
        // Athlete 11 belongs to the sub-group's 四队, so moving numbers must be followed there too.
        meet.exec({QStringLiteral("UPDATE tb_sys SET vval = 'AB12' WHERE Name = 'gCode'"),
                   QStringLiteral("INSERT INTO tb_Team (tID, gID, tName, sPassword) VALUES "
                                  "(1002, 1, '二队', '1'), (1003, 1, '三队', '1'), (1004, 1, '四队', '1'), (1005, 1, '五队', '1'), "
                                  "(2002, 2, '二队', '1'), (2003, 2, '三队', '1'), (2004, 2, '四队', '1'), (2005, 2, '五队', '1'), "
                                  "(1006, 1, '测试专用', '804179')"),
                   QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (10, 1003, '丙', '男'), "
                                  "(11, 2004, '丁', '女'), (12, 1005, '戊', '男'), (13, 1006, '试', '男')")});
        useSignupSite(context, ctx, fake, site);
        setRunningSignupSite(site, ctx, kTeamsOnSite);
    }
    // Opens the window; online: after the team list came (the service then counts as reached).
    void open(bool online)
    {
        window = std::make_unique<W>(ctx, meet.da(), context);
        ASSERT_TRUE(window->loaded());
        if (online) {
            window->requestTeamList();
            ASSERT_TRUE(window->bWebSign());
        }
        // Drops what was shown while opening, so that a test counts only the boxes of its own
        // steps.
        boxes.clear();
    }
    // Goes through the text boxes and the button, so the clean-up and checks of the entered texts
    // are part of what is tested.
    void add(const QString &name, const QString &password)
    {
        window->txtTName()->setText(name);
        window->txtPWS()->setText(password);
        window->cmdAdd()->click();
    }
    QStringList family()
    {
        return meet.rows(QStringLiteral("SELECT tID || ':' || tName FROM tb_Team WHERE gID IN (1, 2) ORDER BY gID, tID"));
    }
    // Counts the logged requests of one kind; the tests use 6 for adding and 4 for deleting. An
    // unchanged count proves that a refusal happened before anything was sent.
    int requests(int code)
    {
        int n = 0;
        for (const FakeService::Request &r : fake.log(QStringLiteral("s/SignPro_Auth.asp")))
            n += r.code == code;
        return n;
    }
    QString siteTeams() { return site.site(ctx.OnlineUser)->teams; }
    // Searches from row 1, below the header, and gives -1 when no row has the key.
    int rowOf(const QString &key) const { return window->fgT()->model().findRow(key, W::ColKey, 1); }
    QStringList prompts() const
    {
        QStringList texts;
        for (const ShownBox &b : boxes.shown())
            texts << b.prompt;
        return texts;
    }

    FakeService fake;
    FakeSignupSite site{fake};
    FixtureMeet meet;
    AppContext ctx;
    ServicesWindowContext context;
    MsgBoxHook boxes;
    std::unique_ptr<W> window;
};

// One add has to leave three places in agreement: the site's list, the rows of both groups and the
// grid. The refusals that follow must not touch the first of them.
TEST_F(SignupTeamsTest, AnAddedTeamReachesTheServiceEveryGroupOfItsFamilyAndTheGrid)
{
    open(true);
    window->actAddTeam()->trigger();
    ASSERT_TRUE(window->fraNT()->isVisibleTo(window.get()));
    EXPECT_FALSE(window->fraT()->isEnabled());
    EXPECT_EQ(window->cpG()->Text(), QStringLiteral("甲组"));
    // The entry for the main group carries the numbers of its whole family, which is where an
    // added team goes.
    EXPECT_EQ(window->cpG()->ItemSt(0), QStringLiteral("|1|2"));

    // Two characters, typed with blanks: sent, stored and shown spaced.
    boxes.answer(MsgNo);
    add(QStringLiteral(" 七 中"), QStringLiteral("ab c123"));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("新增单位成功\r\n\r\n是否继续新增单位？")});
    EXPECT_TRUE(siteTeams().contains(QStringLiteral("甲组↑七  中↑abc123↑")));
    // The highest place in the family is 6, held by 测试专用 in group 1 alone. The sub-group ends at
    // 2005 but still gets 2007, so that the places stay equal across the family.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID || ':' || sPassword || ':' || oPassword FROM tb_Team WHERE tName = '七  中'")),
              (QStringList{"1007:abc123:abc123", "2007:abc123:abc123"}))
        << "one number above the family's highest, in every group";
    const GridModel &g = window->fgT()->model();
    const int added = rowOf(QStringLiteral("甲组＿七  中"));
    EXPECT_EQ(added, rowOf(QStringLiteral("甲组＿测试专用")) + 1) << "below its group's last row";
    EXPECT_EQ(g.text(added + 1, W::ColKey), QStringLiteral("乙组＿二中"));
    EXPECT_EQ(window->fgT()->row(), added);
    EXPECT_EQ(g.rowData(added).toInt(), 1);
    // The cell shows group and team joined, while its data keeps the bare team name.
    EXPECT_EQ(g.cellData(added, W::ColKey).toString(), QStringLiteral("七  中"));
    EXPECT_FALSE(window->fraNT()->isVisibleTo(window.get())) << "No ends the adding";
    EXPECT_TRUE(window->fraT()->isEnabled());
    EXPECT_TRUE(window->txtTName()->text().isEmpty());
    EXPECT_TRUE(window->txtPWS()->text().isEmpty());

    // Refused here, before anything is sent: the same two characters, an empty name, 18 bytes.
    window->showAddPanel();
    const QString before = siteTeams();
    struct Refusal {
        QString name;
        QString box;
    };
    // The first name equals the stored one only after spacing, so the comparison must use the
    // spaced form. The last has nine characters of two bytes each, 18 against the limit of 16.
    const QList<Refusal> refusals = {
        {QStringLiteral("七中"), QStringLiteral("单位：【甲组_七  中】已存在")},
        {QStringLiteral("  "), QStringLiteral("单位名称不能为空！")},
        {QStringLiteral("一二三四五六七八九"), QStringLiteral("单位名称太长！\r\n\r\n单位名最多8个汉字(16个字符)。")},
    };
    for (const Refusal &r : refusals) {
        boxes.clear();
        add(r.name, QStringLiteral("abc123"));
        EXPECT_EQ(prompts(), QStringList{r.box}) << r.name.toStdString();
        // A refusal leaves the panel open for a corrected entry.
        EXPECT_TRUE(window->fraNT()->isVisibleTo(window.get()));
    }
    // A bad password is the password box's.
    boxes.clear();
    add(QStringLiteral("八中"), QStringLiteral("ab_123"));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("密码只能是字母、数字组成\r\n\r\n请去掉其它字符！")});
    // Only the first team was sent; the four refused entries caused no request.
    EXPECT_EQ(requests(6), 1);
    EXPECT_EQ(siteTeams(), before);

    // Sixteen bytes pass; Yes keeps the panel, and the initial password stays for the next team.
    boxes.clear();
    boxes.answer(MsgYes);
    const QString initial = signUpInitialPassword(nullptr);
    // Eight characters of two bytes make exactly 16, the longest name accepted. Its number is one
    // above the 七  中 added before.
    add(QStringLiteral("一二三四五六七八"), initial);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE tName = '一二三四五六七八'")), (QStringList{"1008", "2008"}));
    EXPECT_TRUE(window->fraNT()->isVisibleTo(window.get()));
    EXPECT_EQ(window->txtPWS()->text(), initial);
}

// Three outcomes: the site refuses, the meet refuses after the site accepted, and the service is
// not in use. In the first two the meet's teams and the grid must stay as they were.
TEST_F(SignupTeamsTest, ARefusedOrFailedAddChangesNothingHereAndWithoutTheServiceTheMeetAloneTakesIt)
{
    open(true);
    window->showAddPanel();
    const QStringList before = family();
    const int rows = window->fgT()->model().rows();

    // The site holds 九中 already: its refusal, then the window's.
    add(QStringLiteral("九中"), QStringLiteral("abc123"));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("参赛队已存在")));
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("服务器上新增单位不成功"));
    EXPECT_EQ(family(), before);
    EXPECT_EQ(window->fgT()->model().rows(), rows);
    // The window has to be released after a failure too, or the next add could not start.
    EXPECT_FALSE(window->busy());

    // The meet refuses the sub-group's row: its own box, the main group's row undone too, and
    // no grid row (the site took it).
    meet.exec({QStringLiteral("CREATE TRIGGER no_team BEFORE INSERT ON tb_Team WHEN NEW.tID = 2007 "
                              "BEGIN SELECT RAISE(ABORT, 'locked'); END")});
    boxes.clear();
    // The trigger lets 1007 in and stops 2007, so the failure comes halfway through the family.
    // The unchanged list below shows that the first row was taken back.
    add(QStringLiteral("十中"), QStringLiteral("abc123"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("添加单位错误"));
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("Number：")));
    EXPECT_EQ(family(), before);
    EXPECT_EQ(window->fgT()->model().rows(), rows);

    // Before the service answered the window, a team is added here only, without a word.
    meet.exec({QStringLiteral("DROP TRIGGER no_team")});
    // A new window has not asked for the team list, so it does not count the service as reached,
    // whatever the window before it did.
    window = std::make_unique<W>(ctx, meet.da(), context);
    boxes.clear();
    window->showAddPanel();
    add(QStringLiteral("十一中"), QStringLiteral("abc123"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The requests for 九中 and 十中; the team added by the new window was not sent.
    EXPECT_EQ(requests(6), 2);
    // Place 7 is free again because the failed add left nothing behind.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE tName = '十一中'")), (QStringList{"1007", "2007"}));
    // No question whether to go on was asked, so the panel simply stays open.
    EXPECT_TRUE(window->fraNT()->isVisibleTo(window.get()));
    EXPECT_GT(rowOf(QStringLiteral("甲组＿十一中")), 0);
}

// Places must stay without gaps, so the teams behind a deleted one move up in each group of the
// family, and their athletes' team numbers have to move with them.
TEST_F(SignupTeamsTest, DeletingATeamClosesTheGapInEveryGroupAndItsAthletesGoWithIt)
{
    open(true);
    GridView *grid = window->fgT();

    // Team 3 has an athlete: asked twice, then the site's answer, then the meet.
    grid->select(rowOf(QStringLiteral("甲组＿三队")), W::ColKey);
    // Two replies, because a team with an athlete is asked about twice in the same words. One
    // reply would leave the second question unanswered.
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    window->actDelete()->trigger();
    const QString question = QStringLiteral("确定删除单位：【甲组＿三队】吗？\r\n\r\n该单位已报：男1名");
    EXPECT_EQ(prompts(), (QStringList{question, question, QStringLiteral("删除单位成功！")}));
    // 四队 moves from 4 to 3, 五队 from 5 to 4, and 测试专用 from 6 to 5 in the one group that has it.
    EXPECT_EQ(family(), (QStringList{"1001:一中", "1002:二队", "1003:四队", "1004:五队", "1005:测试专用", "2001:一中",
                                     "2002:二队", "2003:四队", "2004:五队"}));
    // Athlete 10 is deleted with 三队. The others keep their teams under new numbers: 2004 becomes
    // 2003, 1005 becomes 1004 and 1006 becomes 1005.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID || ':' || tID FROM tb_Ath ORDER BY athID")),
              (QStringList{"11:2003", "12:1004", "13:1005"}))
        << "team 3's athlete gone, the others with their teams";
    EXPECT_FALSE(siteTeams().contains(QStringLiteral("三队")));
    EXPECT_EQ(rowOf(QStringLiteral("甲组＿三队")), -1);
    EXPECT_FALSE(window->busy());

    // Without athletes: asked once; the site never held it (84): deleted here with its message.
    boxes.clear();
    grid->select(rowOf(QStringLiteral("甲组＿二队")), W::ColKey);
    boxes.answer(MsgYes);
    window->actDelete()->trigger();
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("确定删除单位：【甲组＿二队】吗？"), QStringLiteral("删除【甲组＿二队】成功！")}));
    // Moved up a second time, from 5 over 4 to 3.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE tName = '五队'")), (QStringList{"1003", "2003"}));

    // The test team with an athlete: asked once.
    boxes.clear();
    grid->select(rowOf(QStringLiteral("甲组＿测试专用")), W::ColKey);
    boxes.answer(MsgYes);
    window->actDelete()->trigger();
    // One question and the result. The athlete of this team does not bring the second question.
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT count(*) FROM tb_Team WHERE tName = '测试专用'")), QStringList{"0"});

    // No keeps everything.
    boxes.clear();
    const QStringList before = family();
    grid->select(rowOf(QStringLiteral("甲组＿四队")), W::ColKey);
    boxes.answer(MsgNo);
    window->actDelete()->trigger();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(family(), before);
    // One request for each of the three confirmed deletions; the declined one sent nothing.
    EXPECT_EQ(requests(4), 3);
}

// The service deletes first and the meet second, so a failure in the meet leaves the two apart.
// The user has to learn that the site no longer has the team.
TEST_F(SignupTeamsTest, AMeetThatCannotDeleteAfterTheServiceDidSaysSoAndKeepsTheRow)
{
    open(true);
    meet.exec({QStringLiteral("CREATE TRIGGER keep_team BEFORE DELETE ON tb_Team WHEN OLD.tName = '五队' "
                              "BEGIN SELECT RAISE(ABORT, 'locked'); END")});
    const int row = rowOf(QStringLiteral("甲组＿五队"));
    window->fgT()->select(row, W::ColKey);
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    window->actDelete()->trigger();
    // Two questions, because 五队 has an athlete, then the service's success and the meet's error.
    // The lines below index the last two.
    ASSERT_EQ(boxes.shown().size(), 4);
    EXPECT_EQ(boxes.shown()[2].prompt, QStringLiteral("删除单位成功！"));
    EXPECT_EQ(boxes.shown()[3].title, QStringLiteral("删除单位错误"));
    EXPECT_TRUE(boxes.shown()[3].prompt.contains(QStringLiteral("报名服务器上已删除该单位")));
    EXPECT_FALSE(siteTeams().contains(QStringLiteral("五队")));
    // Both rows keep their numbers, so neither a deletion in one group nor a renumbering is left
    // over.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID FROM tb_Team WHERE tName = '五队'")), (QStringList{"1005", "2005"}));
    EXPECT_EQ(rowOf(QStringLiteral("甲组＿五队")), row);
    EXPECT_FALSE(window->busy());
}

} // namespace
