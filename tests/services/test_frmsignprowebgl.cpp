// The management window of the online sign-up on the small meet of signupmeet.h against the
// fake service's sign-up site: menu code 23, the team list merged after loading with its
// captions and filter, the deadline and a team's password changed on the service, a team's
// entry form, an unreachable service, and what closing stores.
#include "services/ui/frmsignprowebgl.h"

#include "core/msgbox.h"
#include "entries/ui/frmsignup.h"
#include "meetdb/meetdb.h"
#include "platform/settingsstore.h"
#include "platform/ui/combopro.h"
#include "platform/ui/datefield.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "services/signupmeet.h"
#include "support/copyingconverter.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using W = frmSignProWebGL;

// The site's records: a newer table, a workbook's team with a table, a self-registration, an
// unknown team, the test team and the team whose name quotes (the site keeps names without
// blanks).
const QString kManageTeams = QStringLiteral(
    "甲组↑一中↑654321↑2025-04-02 08:00:00↑2025-03-01 09:00:00↑1↑王↑139↑第一中学↑17↓"
    "甲组↑三中↑111111↑2025-03-05 08:00:00↑2025-03-01 09:00:00↑1↑↑↑↑18↓"
    "乙组↑二中↑222222↑↑2025-03-20 10:00:00↑2↑李↑↑↑19↓"
    "乙组↑五中↑333333↑2025-03-06 08:00:00↑2025-03-06 08:00:00↑1↑↑↑↑20↓"
    "甲组↑测试专用↑804179↑↑2025-03-01 09:00:00↑1↑↑↑↑21↓"
    "甲组↑x'OR'1'='1↑444444↑2025-03-06 08:00:00↑2025-03-06 08:00:00↑1↑↑↑↑22↓");

// Declares its members so that the window comes last: C++ destroys members in reverse order, so
// the window goes while the message hook, contexts, meet and fake service are still alive. A fatal
// failure in SetUp makes gtest skip the test body.
class FrmSignProWebGLTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.listening());
        fillSignupMeet(meet);
        // 一中 holds a table of 2025-03-01 10:00, older than the site's, while 三中 and 四中 hold marker
        // texts instead of a time. Team 2004 repeats the name of 1004 in the sub-group, so that a
        // change by name alone would show. Athlete -1 is a team entry, which the athlete counts
        // must leave out. TMaID and LoadDate are the two rows the closing test finds rewritten.
        meet.exec({QStringLiteral("UPDATE tb_sys SET vval = 'AB12' WHERE Name = 'gCode'"),
                   QStringLiteral("UPDATE tb_Team SET ostMD5 = '2025-03-01 10:00:00', oPassword = '123456' WHERE tName = '一中'"),
                   QStringLiteral("INSERT INTO tb_Team (tID, gID, tName, ostMD5, sPassword) VALUES "
                                  "(1002, 1, '三中', 'XLS2025', '1'), (1003, 1, '四中', '强行导入的报名表', '2'), "
                                  "(1004, 1, 'x''OR''1''=''1', '', '3'), (2004, 2, 'x''OR''1''=''1', '', '3')"),
                   QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (1, 1001, '甲', '男'), (2, 2001, '乙', '男'), "
                                  "(3, 1001, '丙', '女'), (-1, 1001, '', '男')"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('TMaID', 'TMaID', '-1'), ('BMLoad', 'LoadDate', '')")});
        useSignupSite(context, ctx, fake, site);
        setRunningSignupSite(site, ctx, kManageTeams);
        // The import test later lists this folder and expects no downloaded file left in it.
        ctx.TempPath = app.context().TempPath;
    }
    // A failing ASSERT leaves only this helper, not the calling test. The window is assigned
    // before the check, so the lines after the call still have an object to work on.
    void open()
    {
        window = std::make_unique<W>(ctx, meet.da(), context);
        ASSERT_TRUE(window->loaded());
    }
    // Opens the window and lets its timer ask for the team list.
    void openMerged()
    {
        // The timer is only checked to be running; the request is made directly, so no test has to
        // wait for it. busy() is read straight after the call, so the merge, the downloads and the
        // closing notice must be over when requestTeamList returns.
        open();
        ASSERT_TRUE(window->tmLoad().isActive());
        window->requestTeamList();
        ASSERT_FALSE(window->busy());
    }
    QString cell(int row, int col) const { return window->fgT()->model().text(row, col); }
    // The search starts at row 1 because row 0 is the header. The key is the main group and the
    // team name joined by the full-width ＿.
    int rowOf(const QString &key) const { return window->fgT()->model().findRow(key, W::ColKey, 1); }
    QString stored(const QString &name)
    {
        return meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = '%1'").arg(name)).toString();
    }
    // The index order is 全部, 未导入, 已导入, 刚导入, 无效; the tests that click optVis(n) rely on it.
    QStringList captions() const
    {
        QStringList texts;
        for (int i = 0; i < 5; ++i)
            texts << window->optVis(i)->text();
        return texts;
    }
    void expectUsable() const
    {
        EXPECT_FALSE(window->busy());
        EXPECT_TRUE(window->fraT()->isEnabled());
        EXPECT_FALSE(window->dPB()->isVisible());
        // Qt stacks override cursors, so a null pointer means that each one set has been restored
        // as well.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    TempAppFolder app;
    FakeService fake;
    FakeSignupSite site{fake};
    FixtureMeet meet;
    AppContext ctx;
    ServicesWindowContext context;
    MsgBoxHook boxes;
    std::unique_ptr<W> window;
};

TEST_F(FrmSignProWebGLTest, LoadingShowsTheTeamsTheirMarkersAndCounts)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("网络报名管理、导入网络报名表、查看修改报名表"));
    const GridModel &g = window->fgT()->model();
    // The header and five teams make six rows. The sub-group's teams 2001 and 2004 get no row of
    // their own.
    ASSERT_EQ(g.rows(), 6) << "the main groups' teams only";
    const int first = rowOf(QStringLiteral("甲组＿一中"));
    ASSERT_EQ(first, 1);
    // The stored 2025-03-01 10:00:00 is shown without its century. A marker starting with XLS
    // becomes a fixed caption, as for 三中 below, while the other marker text is shown as it is
    // stored.
    EXPECT_EQ(cell(first, W::ColTime), QStringLiteral("25-03-01 10:00:00"));
    EXPECT_EQ(cell(first, W::ColState), QStringLiteral("已导入"));
    // 甲 and 丙 belong to team 1001 and 乙 to the sub-group's 2001, which gives two men and one
    // woman. Counting athlete -1 as well would give 男3名.
    EXPECT_EQ(cell(first, W::ColCounts), QStringLiteral("男2名、女1名")) << "the family together, team entries apart";
    EXPECT_EQ(g.foreColor(first, W::ColPassword), std::nullopt);
    EXPECT_EQ(cell(rowOf(QStringLiteral("甲组＿三中")), W::ColTime), QStringLiteral("XLS 报名表"));
    EXPECT_EQ(cell(rowOf(QStringLiteral("甲组＿四中")), W::ColTime), QStringLiteral("强行导入的报名表"));
    EXPECT_EQ(g.foreColor(rowOf(QStringLiteral("甲组＿三中")), W::ColPassword), QColor(255, 0, 0)) << "never handed out";
    // The contact column stays hidden until a merge brings the site's contacts; the merge test
    // finds it shown.
    EXPECT_TRUE(g.colHidden(W::ColContact));
    EXPECT_TRUE(g.colHidden(W::ColMark));
    EXPECT_FALSE(g.colHidden(W::ColFullName));
    // Only 一中 has a real table time, so it alone is 已导入. The two marker texts do not count as
    // imported: 4 + 1 makes the 5 of 全部.
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("全部(5)"), QStringLiteral("未导入(4)"), QStringLiteral("已导入(1)"),
                                       QStringLiteral("刚导入(0)"), QStringLiteral("无效(0)")}));
    EXPECT_EQ(window->DateBM()->date(), kSignupDeadline);
    // The window is not shown in this test, so isVisible() would be false for any child.
    // isVisibleTo asks whether the widget would appear once the window does.
    EXPECT_TRUE(window->cmdTeamEvents()->isVisibleTo(window.get()));
    EXPECT_TRUE(window->cmdExport()->isVisibleTo(window.get()));
    EXPECT_TRUE(window->actAddTeam()->isVisible());
    EXPECT_TRUE(window->actDelete()->isVisible());
    for (QAction *a : {window->actPwsTable(), window->actWordTable(), window->actWordAll(), window->actEntryInfo(),
                       window->actTeamStaff(), window->actTeamList()})
        EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    EXPECT_FALSE(window->fraNT()->isVisibleTo(window.get()));
    EXPECT_TRUE(window->actPassword()->isEnabled());
    EXPECT_FALSE(window->bWebSign());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmSignProWebGLTest, TheTeamListIsMergedWithItsCaptionsAndTheFilterFollows)
{
    openMerged();
    EXPECT_TRUE(window->bWebSign());
    // The site holds neither new table: both are marked failed after the download.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("网上有 2 个新报名表！\r\n\r\n马上下载导入这些报名表"));
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("导入完毕！\r\n\r\n以下 2 个单位的报名表未导入（队伍未作改动）：\r\n"
                                                      "甲组＿一中：报名网站上没有该单位的报名表\r\n"
                                                      "甲组＿三中：报名网站上没有该单位的报名表"));
    const GridModel &g = window->fgT()->model();
    ASSERT_EQ(g.rows(), 7) << "五中 appended, the test team not";
    const int one = rowOf(QStringLiteral("甲组＿一中"));
    EXPECT_EQ(cell(one, W::ColState), QStringLiteral("导入错误"));
    EXPECT_EQ(g.foreColor(one, W::ColState), QColor(255, 0, 0));
    // The state cell carries the team's name with a plain underscore, unlike the full-width one in
    // the key column. That is the form under which the site files its tables, as the setTable
    // calls of the import test show.
    EXPECT_EQ(g.cellData(one, W::ColState).toString(), QStringLiteral("甲组_一中"));
    // The site's 654321 replaces the local 123456 in the grid and is painted red. The database
    // still holds the old password, as checked further down.
    EXPECT_EQ(cell(one, W::ColPassword), QStringLiteral("654321"));
    EXPECT_EQ(g.foreColor(one, W::ColPassword), QColor(255, 0, 0));
    // Two fields of the site's record, 王 and 139, share this cell on separate lines. The record's
    // last field, 17, is kept as the cell's data.
    EXPECT_EQ(cell(one, W::ColContact), QStringLiteral("王\r\n139"));
    EXPECT_EQ(g.cellData(one, W::ColContact).toLongLong(), 17);
    EXPECT_EQ(cell(rowOf(QStringLiteral("甲组＿三中")), W::ColState), QStringLiteral("导入错误"));
    EXPECT_EQ(cell(rowOf(QStringLiteral("乙组＿二中")), W::ColState), QStringLiteral("新注册"));
    // A team known only to the site goes below the local ones. It has no row in tb_Team, so its
    // grid row carries no row data, and code that reads the row data must allow for that.
    EXPECT_EQ(cell(6, W::ColKey), QStringLiteral("乙组＿五中"));
    EXPECT_FALSE(g.rowData(6).isValid());
    EXPECT_FALSE(g.colHidden(W::ColContact));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT sPassword FROM tb_Team WHERE tID = 1001")).toString(), QStringLiteral("123456"))
        << "the merge changes only the grid";
    // 全部 counts the six rows it lists, the self-registration too.
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("全部(6)"), QStringLiteral("未导入(3)"), QStringLiteral("已导入(0)"),
                                       QStringLiteral("刚导入(0)"), QStringLiteral("无效(2)")}));
    expectUsable();

    // 未导入 shows the rows without a table time; the hidden current row gives way downwards.
    window->fgT()->select(one, W::ColPassword);
    window->optVis(1)->click();
    QList<int> shown;
    for (int r = 1; r < g.rows(); ++r)
        if (!g.rowHidden(r))
            shown << r;
    EXPECT_EQ(shown, (QList<int>{rowOf(QStringLiteral("甲组＿x'OR'1'='1")), 6}));
    EXPECT_EQ(window->fgT()->row(), shown[0]);
    EXPECT_TRUE(window->actSign()->isEnabled());

    // The last row hidden, with none visible below: the nearest above.
    window->optVis(0)->click();
    window->fgT()->select(6, W::ColPassword);
    // Writing a time straight into the model makes row 6 fail the 未导入 condition at the next click.
    // Only the quoting team's row is then left, and it lies above the current one, so the search
    // downwards finds nothing.
    window->fgT()->model().setText(6, W::ColTime, QStringLiteral("25-03-06 08:00:00"));
    window->optVis(1)->click();
    EXPECT_EQ(window->fgT()->row(), shown[0]);

    // Nothing visible: the current team's entries are off.
    window->optVis(3)->click();
    EXPECT_FALSE(window->actSign()->isEnabled());
    EXPECT_FALSE(window->actPassword()->isEnabled());
    EXPECT_FALSE(window->cmdPassword()->isEnabled());
}

// Three new tables after the merge: two on the site, imported and blue; one it does not hold
// (nor its script), red; then the closing notice, the captions and the athlete counts.
TEST_F(FrmSignProWebGLTest, NewTablesAreFetchedAndImportedAfterTheMerge)
{
    // Replaces the list that SetUp gave the site, so it has to come before the window asks. 二中 now
    // has a table time, and 五中 and the quoting team are missing, so no row is appended and five
    // teams remain.
    setRunningSignupSite(site, ctx,
                         QStringLiteral("甲组↑一中↑654321↑2025-04-02 08:00:00↑2025-03-01 09:00:00↑1↑↑↑第一中学↑17↓"
                                        "甲组↑三中↑111111↑2025-03-05 08:00:00↑2025-03-01 09:00:00↑1↑↑↑↑18↓"
                                        "乙组↑二中↑222222↑2025-03-20 10:00:00↑2025-03-01 10:00:00↑1↑↑↑↑19↓"));
    // Builds a sign-up table with one group and one 男子 section. The texts are spliced in
    // unescaped, so the athletes must be passed as well-formed elements with single-quoted
    // attributes.
    const auto table = [](const QString &group, const QString &athletes) {
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r><g v='") + group
                + QStringLiteral("'><s v='男子'>") + athletes + QStringLiteral("</s></g></r>"))
            .toUtf8();
    };
    // AB12 is the gCode that SetUp wrote into the meet; a table filed under another code would not
    // be found. 张二 has no event but is still counted as an athlete below.
    site.setTable(QStringLiteral("AB12"), QStringLiteral("甲组_一中"),
                  table(QStringLiteral("甲组"), QStringLiteral("<a v='张一'><e>100米</e></a><a v='张二'/>")));
    site.setTable(QStringLiteral("AB12"), QStringLiteral("乙组_二中"),
                  table(QStringLiteral("乙组"), QStringLiteral("<a v='李一'><e>100米</e></a>")));
    openMerged();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("网上有 3 个新报名表！\r\n\r\n马上下载导入这些报名表"));
    // The missing table of 三中 does not keep the other two from being imported; only the failed
    // team is named, with its reason.
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("导入完毕！\r\n\r\n以下 1 个单位的报名表未导入（队伍未作改动）：\r\n"
                                                      "甲组＿三中：报名网站上没有该单位的报名表"));
    const GridModel &g = window->fgT()->model();
    const int one = rowOf(QStringLiteral("甲组＿一中"));
    const int three = rowOf(QStringLiteral("甲组＿三中"));
    const int two = rowOf(QStringLiteral("乙组＿二中"));
    EXPECT_EQ(cell(one, W::ColState), QStringLiteral("刚导入"));
    EXPECT_EQ(g.foreColor(one, W::ColState), QColor(0, 0, 255));
    EXPECT_EQ(cell(two, W::ColState), QStringLiteral("刚导入"));
    EXPECT_EQ(cell(three, W::ColState), QStringLiteral("导入错误"));
    EXPECT_EQ(g.foreColor(three, W::ColState), QColor(255, 0, 0));
    // The reason rests on the state cell, and only on the failed row's.
    EXPECT_EQ(g.toolTip(three, W::ColState), QStringLiteral("报名网站上没有该单位的报名表"));
    EXPECT_EQ(g.toolTip(one, W::ColState), QString());
    // Before the import the cell read 男2名、女1名. Adding the two men would give 男4名、女1名, so the table
    // replaces the athletes of the whole family, 丙 and the sub-group's 乙 included.
    EXPECT_EQ(cell(one, W::ColCounts), QStringLiteral("男2名")) << "the athletes counted again";
    EXPECT_EQ(cell(two, W::ColCounts), QStringLiteral("男1名"));
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("全部(5)"), QStringLiteral("未导入(2)"), QStringLiteral("已导入(0)"),
                                       QStringLiteral("刚导入(2)"), QStringLiteral("无效(1)")}));
    // The import stores the time with a two-digit year, whereas SetUp wrote one with four digits.
    // Code that reads ostMD5 therefore meets both forms, besides the marker texts.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT ostMD5 FROM tb_Team WHERE tID = 1001")).toString(),
              QStringLiteral("25-04-02 08:00:00"));
    // 2 × 100 / 3 is 66.7 and is rounded; cutting off the fraction would give 66. The failed table
    // adds nothing to the bar.
    EXPECT_EQ(window->dPB()->value(), 67) << "two of the three";
    EXPECT_EQ(window->fgT()->row(), 1);
    expectUsable();
    EXPECT_TRUE(QDir(ctx.TempPath).entryList(QDir::Files).isEmpty());
}

TEST_F(FrmSignProWebGLTest, TheDeadlineGoesToTheServiceOnceItAnsweredElseIsStoredHere)
{
    FakeSignupSite::Site none;
    site.setSite(QStringLiteral("nobody"), none);
    open();
    // Before any answer the change stays on this machine.
    window->DateBM()->setDate(QDate(2025, 5, 9));
    window->cmdModifySeDate()->click();
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("软件本地报名截止日期修改成功！")));
    EXPECT_EQ(stored(QStringLiteral("DateBM")), QStringLiteral("2025-5-9"));
    EXPECT_EQ(site.site(ctx.OnlineUser)->deadline, QStringLiteral("2025-05-01"));

    // The answer overrides the local change: 9 May gives way to the site's 1 May, both in tb_sys
    // and in the date field.
    window->requestTeamList();
    EXPECT_EQ(stored(QStringLiteral("DateBM")), QStringLiteral("2025-5-1")) << "the site's deadline";
    EXPECT_EQ(window->DateBM()->date(), kSignupDeadline);
    boxes.clear();
    // The deadline day counts in full. From 1 April 23:00 to the end of 2 April is 25 hours, hence
    // one day and one hour; counting to the start of 2 April would leave a single hour.
    site.setNow(QDateTime(QDate(2025, 4, 1), QTime(23, 0)));
    window->DateBM()->setDate(QDate(2025, 4, 2));
    window->cmdModifySeDate()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.endsWith(QStringLiteral("离报名截止还有：1天1小时")));
    EXPECT_EQ(stored(QStringLiteral("DateBM")), QStringLiteral("2025-4-2"));
    EXPECT_EQ(site.site(ctx.OnlineUser)->deadline, QStringLiteral("2025-04-02"));

    // A deadline before the site's present day, 1 April, closes the sign-up. It gets its own
    // message but is stored like any other date.
    window->DateBM()->setDate(QDate(2025, 3, 31));
    window->cmdModifySeDate()->click();
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("关闭报名系统 成功！")));
    EXPECT_EQ(stored(QStringLiteral("DateBM")), QStringLiteral("2025-3-31"));
    expectUsable();
}

TEST_F(FrmSignProWebGLTest, APasswordIsCheckedSentAndKeptOnlyWhenTheServiceTookIt)
{
    openMerged();
    // The merge has already shown its notices; without clearing them anyContains would search
    // those too.
    boxes.clear();
    GridView *grid = window->fgT();
    const int quoting = rowOf(QStringLiteral("甲组＿x'OR'1'='1"));

    // Too short: refused, the editor stays open.
    grid->select(quoting, W::ColPassword);
    window->actPassword()->trigger();
    ASSERT_TRUE(grid->isEditing());
    EXPECT_EQ(grid->lineEditor()->maxLength(), 9);
    // Typed keys: only letters and digits reach the editor.
    grid->setEditText(QString());
    // The underscore, the quote and the blank are dropped as they are typed, and the rest stays in
    // order.
    QTest::keyClicks(grid->lineEditor(), QStringLiteral("a_b'1 2"));
    EXPECT_EQ(grid->editText(), QStringLiteral("ab12"));
    grid->setEditText(QStringLiteral("ab12c"));
    // Five characters are one too few. A refused finishEdit returns false and leaves the editor
    // open, so the user can correct the text instead of losing it.
    EXPECT_FALSE(grid->finishEdit(true));
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("密码不能少于6个字符！")));
    EXPECT_TRUE(grid->isEditing());

    // Seven with an inner blank: the blank goes, the site and the team's own rows take it.
    grid->setEditText(QStringLiteral("abc 1234"));
    EXPECT_TRUE(grid->finishEdit(true));
    EXPECT_EQ(cell(quoting, W::ColPassword), QStringLiteral("abc1234"));
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("密码修改成功！")));
    // The separators on both sides are part of the search text, so the whole password field has to
    // match and not just its beginning.
    EXPECT_TRUE(site.site(ctx.OnlineUser)->teams.contains(QStringLiteral("甲组↑x'OR'1'='1↑abc1234↑")));
    // Spliced into a condition without doubling its quotes, this name would read tName =
    // 'x'OR'1'='1', which is true for each team. Listing all the rows shows that 1004 alone
    // changed and that its namesake 2004 kept its password.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID || ':' || sPassword FROM tb_Team ORDER BY tID")),
              (QStringList{"1001:123456", "1002:1", "1003:2", "1004:abc1234", "2001:123456", "2004:3", "3001:"}))
        << "only the team's main-group row";
    EXPECT_FALSE(grid->isEditing());

    // A team the site does not hold: refused, the old password comes back.
    boxes.clear();
    // 四中 is in the meet but not in the site's list. The service is asked first and the database
    // written only on success, so after the refusal the grid and tb_Team agree on the old
    // password.
    const int four = rowOf(QStringLiteral("甲组＿四中"));
    grid->select(four, W::ColPassword);
    window->startPasswordEdit();
    grid->setEditText(QStringLiteral("zz9999"));
    grid->finishEdit(true);
    EXPECT_EQ(cell(four, W::ColPassword), QStringLiteral("2"));
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("密码修改不成功！")));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT sPassword FROM tb_Team WHERE tID = 1003")).toString(), QStringLiteral("2"));
    EXPECT_EQ(window->LastReplyCode(), -4);
    expectUsable();

    // Cells open only through 修改密码.
    EXPECT_FALSE(grid->startEdit(four, W::ColPassword));
}

TEST_F(FrmSignProWebGLTest, AnUnreachableOrMissingSiteLeavesTheWindowUsable)
{
    // The dropped reply has to be scripted before the window opens and asks. The failure leaves
    // the six local rows as they were loaded, and openMerged also checks that the busy state has
    // ended.
    FakeService::Reply dropped;
    dropped.drop = true;
    fake.script(QStringLiteral("s/SignPro_Auth.asp"), QList<FakeService::Reply>{dropped});
    openMerged();
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("可能因电脑不能上网，无法获取网报信息")));
    EXPECT_FALSE(window->bWebSign());
    EXPECT_EQ(window->fgT()->model().rows(), 6);
    expectUsable();
}

TEST_F(FrmSignProWebGLTest, WithoutAWebCodeOrADeadlineNothingIsAsked)
{
    // Each half spoils one condition and keeps the other valid: first a deadline that is no date,
    // then, with the deadline restored, the gCode. Either alone must stop the request without any
    // message.
    meet.exec({QStringLiteral("UPDATE tb_sys SET vval = 'x' WHERE Name = 'DateBM'")});
    open();
    window->requestTeamList();
    meet.exec({QStringLiteral("UPDATE tb_sys SET vval = '2025-5-1' WHERE Name = 'DateBM'"),
               QStringLiteral("UPDATE tb_sys SET vval = '' WHERE Name = 'gCode'")});
    // Closes the first window before the second is built. Assigning in open() alone would
    // construct the new window while the old one still existed.
    window.reset();
    open();
    window->requestTeamList();
    EXPECT_FALSE(window->bWebSign());
    EXPECT_TRUE(boxes.shown().isEmpty());
    expectUsable();
}

TEST_F(FrmSignProWebGLTest, ARowsEntryFormOpensOnItsUnitAndTheGridFollowsWhenItCloses)
{
    open();
    // The window must really be shown here, since the checks below use isVisible() to follow it
    // being hidden and shown again.
    window->show();
    const int one = rowOf(QStringLiteral("甲组＿一中"));
    window->fgT()->select(one, W::ColPassword);
    window->cmdSign()->click();
    // A QPointer becomes null if the form is deleted, so it never points at a dead object.
    QPointer<frmSignUp> form = window->signUp();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(form->cpT()->Text(), QStringLiteral("一中"));

    // A unit added meanwhile appears; an athlete added counts when the form closes.
    meet.exec({QStringLiteral("INSERT INTO tb_Team (tID, gID, tName) VALUES (1005, 1, '七中')"),
               QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (4, 1005, '丁', '女')")});
    // Called here in place of the entry form. The grid takes in the new unit with its count and
    // keeps the selection; comparing by row number works only because 七中 is listed below 一中.
    window->signUpUnitsChanged();
    EXPECT_GT(rowOf(QStringLiteral("甲组＿七中")), 0);
    EXPECT_EQ(window->fgT()->row(), one);
    EXPECT_EQ(cell(rowOf(QStringLiteral("甲组＿七中")), W::ColCounts), QStringLiteral("女1名"));
    // This athlete is added without any notice to the window, so only the recount on closing the
    // form can turn 女1名 into 男1名、女1名.
    meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (5, 1005, '戊', '男')")});
    form->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(cell(rowOf(QStringLiteral("甲组＿七中")), W::ColCounts), QStringLiteral("男1名、女1名"));
}

TEST_F(FrmSignProWebGLTest, ClosingStoresTheCounterAndTheTimeAndAsksWhileBusy)
{
    open();
    ctx.NextTmpAthID = -7;
    // Puts the window into the busy state without a request, which brings up the question on
    // closing. No must refuse the close and leave the window open.
    window->SetBusy(QStringLiteral("获取网报信息..."));
    boxes.answer(MsgNo);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("软件正忙，操作未完成！强行退出该窗口吗？")));
    boxes.answer(MsgYes);
    // The unique_ptr still owns the window after close(), so the window must not delete itself on
    // closing. Leaving while busy must also release the HTTP client and the override cursor that
    // SetBusy may have left.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(window->http(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The counter comes from the context's NextTmpAthID and replaces the -1 of SetUp, so later
    // team entries go on from -7.
    EXPECT_EQ(stored(QStringLiteral("TMaID")), QStringLiteral("-7"));
    EXPECT_EQ(stored(QStringLiteral("LoadDate")), QStringLiteral("2025-04-01 09:00:00"));
}

TEST_F(FrmSignProWebGLTest, EachExportEntryWritesItsFileIntoTheExportFolder)
{
    // This local folder hides the fixture's member of the same name for the rest of the test. The
    // paths and the bridge are set before openMerged, because the window receives both contexts
    // when it is constructed.
    TempAppFolder app;
    ctx.setAppPath(app.path());
    ctx.CachePath = app.context().CachePath;
    ctx.CurGameName = QStringLiteral("春季运动会");
    ASSERT_TRUE(QDir().mkpath(ctx.OutPath));
    CopyingBridge converter(ctx, app.file(QStringLiteral("fakeconv")));
    context.bridge = &converter.bridge;
    meet.exec({QStringLiteral("INSERT INTO tb_TeamLD (tID, pID, pJob, pName, Tel) VALUES (1001, 1, '领队', '张', '139')")});
    openMerged();
    boxes.clear();   // the merge's note of new tables
    // The list of opened files is emptied before each action, so the comparison proves that this
    // action opened exactly one file, under that path.
    const auto written = [&](QAction *action, const QString &file) {
        converter.opened.clear();
        action->trigger();
        expectUsable();
        EXPECT_EQ(converter.opened, QStringList{ctx.OutPath + QLatin1Char('/') + file}) << action->text().toStdString();
    };
    // The first two exports work on the current team and carry its key in their file names; the
    // other four cover the whole meet.
    window->fgT()->select(rowOf(QStringLiteral("甲组＿一中")), 0);
    written(window->actWordTable(), QStringLiteral("参赛确认表—甲组＿一中.DOCX"));
    written(window->actPwsTable(), QStringLiteral("密码表(网络报名)-甲组＿一中.DOCX"));
    written(window->actWordAll(), QStringLiteral("参赛确认表.DOCX"));
    written(window->actTeamList(), QStringLiteral("网络报名-参赛队一览表.XLSX"));
    written(window->actTeamStaff(), QStringLiteral("网络报名-参赛队之随队人员一览表.XLSX"));
    written(window->actEntryInfo(), QStringLiteral("报名信息—春季运动会.XLSX"));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The registered teams as the grid lists them, the rows the filter hides too.
    window->optVis(2)->setChecked(true);
    written(window->actTeamList(), QStringLiteral("网络报名-参赛队一览表.XLSX"));
    QFile list(converter.opened.value(0));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The list holds one <L> for each team row. The grid has seven rows with the header, so six
    // are expected although the 已导入 filter is chosen.
    EXPECT_EQ(QString::fromUtf8(list.readAll()).count(QStringLiteral("<L>")), window->fgT()->model().rows() - 1);

    // A team that only the site knows has no entries here; a name that quotes is looked up as it is.
    window->optVis(0)->setChecked(true);
    window->fgT()->select(rowOf(QStringLiteral("乙组＿五中")), 0);
    converter.opened.clear();
    window->actWordTable()->trigger();
    EXPECT_TRUE(converter.opened.isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("本队无报名信息，可能未报名"));
    // The quoting team has had no athlete so far. Without this row its export would have nothing
    // to show, as with 五中 just before.
    meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (9, 1004, '钱', '男')")});
    window->fgT()->select(rowOf(QStringLiteral("甲组＿x'OR'1'='1")), 0);
    written(window->actWordTable(), QStringLiteral("参赛确认表—甲组＿x'OR'1'='1.DOCX"));
}

TEST_F(FrmSignProWebGLTest, MenuCode23OpensTheWindowThroughTheRegistry)
{
    EXPECT_EQ(WorkWindows::menuTarget(23).window, Win::frmSignProWebGL);
    // The checks run inside the callback on the window that the registry made; the fixture's own
    // pointer stays null. Six rows and a running timer show the state after loading, before the
    // site is asked.
    openThroughRegistry(meet, 23, context.createHttpClient, [](QWidget *opened) {
        auto *manage = qobject_cast<W *>(opened);
        ASSERT_NE(manage, nullptr);
        EXPECT_EQ(manage->fgT()->model().rows(), 6);
        EXPECT_NE(manage->http(), nullptr);
        EXPECT_TRUE(manage->tmLoad().isActive());
    });
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// The window stands as tall as the screen holds it: its frame (the window manager's caption and
// borders with it) within the usable screen, the caption at the screen's top, centred across.
TEST_F(FrmSignProWebGLTest, TheWholeFrameStandsOnTheScreenFromItsTop)
{
    open();
    window->show();
    // The frame's size is known only once the window manager has decorated the window, so the
    // geometry is read after the window is exposed and pending events are handled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(frame.top(), area.top());
    // Centred by the frame expected before the window manager drew its own.
    EXPECT_LE(std::abs((frame.left() - area.left()) - (area.right() - frame.right())), 8);
    // In whole numbers: with 1040 usable pixels the frame must be taller than 936.
    EXPECT_GT(frame.height(), area.height() * 9 / 10) << "as tall as the screen, less nothing but the frame";
}

} // namespace
