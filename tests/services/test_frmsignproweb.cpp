// The window of the online sign-up's creation on the small meet of signupmeet.h, against the
// fake service's sign-up site: menu code 22 through the registry, what it shows when it loads,
// the creation with the notice and the dialog of teams the site knows, the deadline sent to the
// service, and what it stores when it closes (also while a request waits).
#include "services/ui/frmsignproweb.h"

#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "entries/ui/frmsignproinfo.h"
#include "meetdb/meetdb.h"
#include "platform/settingsstore.h"
#include "platform/ui/datefield.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "services/signupcreation.h"
#include "services/signupmeet.h"
#include "services/ui/frmsignwebed.h"
#include "services/ui/signupoptionspane.h"
#include "setup/regulations.h"
#include "support/modalpoll.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the sign-up creation window through its own buttons against a fake site, each test
// starting from a window just built on the small meet. Requests and dialogs block inside a click,
// so the answers to message boxes, the handlers of modal dialogs and the timers are set up before
// it. Results are then checked in three places: the window's grid and controls, the rows of tb_sys
// and what the site received. This constant is one team already registered at the site: group,
// team and a quoted record whose second value, 654321, is the team's password.
const QString kSignProWebRegistered = QStringLiteral("甲组↑三中↑'x','654321','1','第三中学','王','139','','2025-03-20'↓");

class FrmSignProWebTest : public testing::Test {
protected:
    // The window is built last because its constructor already reads the meet and fills the list.
    // GameCode is emptied before that, so the AB12 found afterwards can only come from tb_sys.
    void SetUp() override
    {
        ASSERT_TRUE(fake.listening());
        fillSignupMeet(meet);
        meet.exec({QStringLiteral("UPDATE tb_sys SET vval = 'AB12' WHERE Name = 'gCode'"),
                   QStringLiteral("INSERT INTO tb_Team (tID, gID, tName) VALUES (3002, 3, '第一百零一中学')")});
        useSignupSite(context, ctx, fake, site);
        ctx.GameCode.clear();
        ctx.CurGameName = QStringLiteral("市运会");
        window = std::make_unique<frmSignProWeb>(ctx, meet.da(), context);
    }
    QString cell(int row, int col) const { return window->fgU()->model().text(row, col); }
    // Reads the meet's table and not the window, so a test can tell what was really stored from
    // what is only shown.
    QString stored(const char *name)
    {
        return meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = '%1'").arg(QString::fromUtf8(name))).toString();
    }
    // What the site of the current account has received; the list is empty when that account has
    // no site, so counting it needs no check first.
    QList<FakeSignupSite::Upload> uploads() const
    {
        const auto kept = site.site(ctx.OnlineUser);
        return kept ? kept->uploads : QList<FakeSignupSite::Upload>();
    }
    // Idle again: the controls on, no status, the usual pointer.
    void expectIdle() const
    {
        EXPECT_FALSE(window->busy());
        EXPECT_TRUE(window->cmdCreate()->isEnabled());
        EXPECT_TRUE(window->fgU()->isEnabled());
        EXPECT_TRUE(window->lbS()->text().isEmpty());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    FakeService fake;
    FakeSignupSite site{fake};
    FixtureMeet meet;
    AppContext ctx;
    ServicesWindowContext context;
    MsgBoxHook boxes;
    // Declared last and so destroyed first, while the fakes, the meet and the context it uses
    // still exist.
    std::unique_ptr<frmSignProWeb> window;
};

TEST_F(FrmSignProWebTest, LoadingListsTheMainGroupsTeamsAndShowsTheOptions)
{
    EXPECT_EQ(window->windowTitle(), ctx.SoftTitle + QStringLiteral("__创建网络报名系统"));
    EXPECT_EQ(ctx.GameCode, QStringLiteral("AB12"));
    const GridModel &g = window->fgU()->model();
    // Four rows are the heading and three teams, the third being the one SetUp added.
    ASSERT_EQ(g.rows(), 4) << "甲组A's rows are not listed";
    EXPECT_EQ(cell(1, frmSignProWeb::ColGroup) + cell(1, frmSignProWeb::ColTeam) + cell(1, frmSignProWeb::ColPassword),
              QStringLiteral("甲组一中123456"));
    // The cell shows the short group name while its data carries the team's full name.
    EXPECT_EQ(g.cellData(1, frmSignProWeb::ColGroup).toString(), QStringLiteral("第一中学"));
    EXPECT_EQ(cell(3, frmSignProWeb::ColTeam), QStringLiteral("第一百零一中学"));
    // Seven Chinese characters take 14 bytes in GBK and 21 in UTF-8, over the limit in both, so
    // the name gets the smaller font.
    EXPECT_EQ(g.fontSize(3, frmSignProWeb::ColTeam), 9.0) << "over 8 bytes";
    EXPECT_NE(g.fontSize(2, frmSignProWeb::ColTeam), 9.0);
    EXPECT_TRUE(g.rowHeight(0) > g.rowHeightMin());
    for (const int c : {frmSignProWeb::ColUser, frmSignProWeb::ColGID, frmSignProWeb::ColTID, frmSignProWeb::ColWebSign})
        EXPECT_TRUE(g.colHidden(c)) << c;
    EXPECT_EQ(window->DateBM()->date(), kSignupDeadline);
    EXPECT_TRUE(window->lbS()->text().isEmpty());
    EXPECT_TRUE(window->chkEWM()->isChecked());

    // The uniform password hides the column; random passwords show it.
    EXPECT_TRUE(window->OptPWD(frmSignProWeb::OptUniform)->isChecked());
    // The column is only hidden: its cells already hold the passwords, as the 123456 read above
    // shows.
    EXPECT_TRUE(g.colHidden(frmSignProWeb::ColPassword));
    window->OptPWD(frmSignProWeb::OptRandom)->click();
    EXPECT_FALSE(g.colHidden(frmSignProWeb::ColPassword));

    // The school meet's word captions the team column and the password frame.
    EXPECT_EQ(cell(0, frmSignProWeb::ColTeam), QStringLiteral("参赛单位"));
    EXPECT_EQ(window->fraPWD()->title(), QStringLiteral("参赛单位 密码"));
    // The caption of the column and the title of the frame must change together, since both take
    // the same word from this option.
    window->pane()->chkMidPri()->click();
    EXPECT_EQ(cell(0, frmSignProWeb::ColTeam), QStringLiteral("班级"));
    EXPECT_EQ(window->fraPWD()->title(), QStringLiteral("班级 密码"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmSignProWebTest, CreatingAsksForTheNoticeAndOffersTheTeamsTheSiteKnows)
{
    // The site already exists under this account with the meet's own code and holds one registered
    // team that the meet lacks.
    site.setSite(ctx.OnlineUser, {QStringLiteral("AB12"), QStringLiteral("市运会"), {}, kSignProWebRegistered, {}, {}});
    // Armed before the click, because cmdCreate's click does not return until the dialogs it opens
    // are done. The notice comes first, then the dialog of registered teams.
    whenModalShown<frmSignProInfo>([](frmSignProInfo *notice) {
        notice->txtSignInfo()->setPlainText(QStringLiteral("须知"));
        notice->cmdSub()->click();
    });
    bool offered = false;
    whenModalShown<frmSignWebed>([this, &offered](frmSignWebed *d) {
        // The handler runs while the dialog is open, the one time at which the hidden main window
        // can be seen; the flag carries the finding out and also proves that the dialog appeared.
        offered = !window->isVisible();
        EXPECT_EQ(d->teams().size(), 1);
        // Cancelling raises a question about the registered teams, so its Yes has to be ready
        // before cmdCancel_Click.
        boxes.answer(MsgYes);
        d->cmdCancel_Click();
    });
    window->cmdCreate()->click();
    EXPECT_TRUE(offered) << "the window waits hidden";
    EXPECT_TRUE(boxes.anyContains(registeredTeamsText(1)));
    // Giving up at the dialog must leave no trace: nothing at the site, no creation time in the
    // meet and the controls usable again.
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_EQ(stored("cTime"), QString());
    expectIdle();

    // Kept: the team joins the list and goes to the site with its password and record.
    boxes.clear();
    // This time the notice is confirmed without typing anything.
    whenModalShown<frmSignProInfo>([](frmSignProInfo *notice) { notice->cmdSub()->click(); });
    whenModalShown<frmSignWebed>([](frmSignWebed *d) { d->cmdSub_Click(); });
    window->cmdCreate()->click();
    ASSERT_EQ(uploads().size(), 5);
    // The team goes up with 654321, the password it had at the site, and not with the 123456 of
    // the meet's own teams; its old record follows unchanged.
    EXPECT_TRUE(uploads()[0].text.contains(QStringLiteral("三中↑654321↑'x','654321','1','第三中学','王','139','','2025-03-20'↓")))
        << uploads()[0].text.toStdString();
    // Row 0 is the heading, so only a row above 0 means that the team was found.
    EXPECT_EQ(window->fgU()->model().findRow(QStringLiteral("三中"), frmSignProWeb::ColTeam) > 0, true);
    EXPECT_EQ(stored("cTime"), QStringLiteral("2025-04-01 09:00:00"));
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("【网络报名系统】创建成功！")));
    EXPECT_TRUE(window->cmdWordPWDs()->isEnabled());
    expectIdle();
}

// Renewed passwords are stored with the mode they were made in: a program that ends before the
// window closes (the window goes without its close) opens it again in the random mode.
TEST_F(FrmSignProWebTest, RenewedPasswordsKeepTheirModeWithoutClosing)
{
    window->OptPWD(frmSignProWeb::OptRandom)->click();
    // Renewing asks first; without this Yes ready the passwords would not be expected to change.
    boxes.answer(MsgYes);
    window->cmdPWS_DblClick();
    EXPECT_NE(cell(1, frmSignProWeb::ColPassword), QStringLiteral("123456"));
    const QString renewed = cell(1, frmSignProWeb::ColPassword);
    // Destroying the window without close() leaves out the storing done on closing, so whatever
    // the next window shows was stored at the moment of renewal.
    window.reset();

    window = std::make_unique<frmSignProWeb>(ctx, meet.da(), context);
    EXPECT_TRUE(window->OptPWD(frmSignProWeb::OptRandom)->isChecked());
    EXPECT_FALSE(window->fgU()->model().colHidden(frmSignProWeb::ColPassword));
    // Mode and passwords have to be stored together: the same renewed password must return,
    // neither the old one nor a newly drawn one.
    EXPECT_EQ(cell(1, frmSignProWeb::ColPassword), renewed);
    EXPECT_EQ(ctx.GameCode, QStringLiteral("AB12"));
}

TEST_F(FrmSignProWebTest, TheDeadlineGoesToTheServiceAndTheMinutesLeftAreTold)
{
    site.setSite(ctx.OnlineUser, {QStringLiteral("AB12"), QStringLiteral("市运会"), {}, {}, {}, {}});
    // The deadline day counts to its end: from 1 April 09:00 to midnight after 1 May is 30 days
    // and 15 hours, or 44100 minutes. A date before today closes the sign-up instead, and the box
    // says so without a time left.
    const struct {
        QDate date;
        QString box;
    } moved[] = {{kSignupDeadline, entryDeadlineReplyText(30 * 1440 + 15 * 60)},
                 {kSignupNow.date().addDays(-1), QStringLiteral("关闭报名系统 成功！")}};
    for (const auto &c : moved) {
        boxes.clear();
        window->DateBM()->setDate(c.date);
        window->cmdModifySeDate()->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, c.box);
        EXPECT_EQ(boxes.shown()[0].title, MsgTitleNote);
        // The site receives the date with padded month and day, while the meet's own row is
        // written without padding, as 2025-5-1.
        EXPECT_EQ(site.site(ctx.OnlineUser)->deadline, c.date.toString(QStringLiteral("yyyy-MM-dd")));
        expectIdle();
    }
    EXPECT_EQ(entryDeadlineReplyText(30 * 1440 + 15 * 60), QStringLiteral("修改报名截止日期 成功！\r\n\r\n离报名截止还有：30天15小时"));

    // An account without a site: the service's refusal in the network error box.
    boxes.clear();
    ctx.OnlineUser = QStringLiteral("会员02");
    // The account itself is known to the service, so the refusal is about the sign-up that was not
    // created and not about the login.
    fake.addAccount(ctx.OnlineUser, ctx.OnlinePwd);
    window->cmdModifySeDate()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, netErrorText(SignUpCreateStep, QStringLiteral("网络报名未创建")));
    EXPECT_EQ(boxes.shown()[0].title, netErrorTitle(QStringLiteral("A"), 84));
    expectIdle();
    // The field stands on the day before the test's today by now, so the old date in the table
    // shows that sending a deadline does not store it.
    EXPECT_EQ(stored("DateBM"), QStringLiteral("2025-5-1")) << "the row is written when the window closes";
}

TEST_F(FrmSignProWebTest, ClosingStoresTheSettingsUnlessTheOperatorKeepsABusyWindow)
{
    window->OptPWD(frmSignProWeb::OptRandom)->click();
    window->DateBM()->setDate(QDate(2025, 6, 1));
    // Sets the busy state directly, with no request behind it, so only the question and the
    // storing are tested here.
    window->SetBusy(QStringLiteral("正忙"));
    boxes.answer(MsgNo);
    // No keeps everything: the window stays open and busy, and the changed date is not yet
    // written.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->busy());
    EXPECT_EQ(boxes.shown().value(0).prompt, QStringLiteral("软件正忙，操作未完成！强行退出该窗口吗？"));
    EXPECT_EQ(stored("DateBM"), QStringLiteral("2025-5-1"));

    boxes.answer(MsgYes);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->busy());
    EXPECT_EQ(window->http(), nullptr);
    EXPECT_EQ(stored("gCode"), QStringLiteral("AB12"));
    // Only the beginning of the row is compared; the options after it are not this test's concern.
    EXPECT_TRUE(stored("Opt").startsWith(QStringLiteral("1|0|0|")));
    EXPECT_EQ(stored("BmLimit"), QStringLiteral("1,1,1,0,0,1,8"));
    EXPECT_EQ(stored("DateBM"), QStringLiteral("2025-6-1"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FrmSignProWebTest, ClosingWhileARequestWaitsEndsItAndStoresTheSettings)
{
    FakeService::Reply slow = fakeAnswer(QStringLiteral("2<br>100"));
    // The reply is held back for 20 seconds and the test allows 10, so it passes only if closing
    // ends the request and does not wait for the reply.
    slow.delayMs = 20000;
    fake.script(SignUpAuthScript, {slow});
    // cmdModifySeDate_Click blocks while the request waits, so the close has to come from a timer
    // fired within that wait. With the window as its context object, the timer cannot fire once
    // the window is gone.
    QTimer::singleShot(100, window.get(), [this] {
        boxes.answer(MsgYes);
        window->close();
    });
    QElapsedTimer clock;
    clock.start();
    window->cmdModifySeDate_Click();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(window->http(), nullptr);
    EXPECT_FALSE(window->isVisible());
    // The request cut short by closing must not bring up a network error box as well.
    ASSERT_EQ(boxes.shown().size(), 1) << "the busy question only";
    EXPECT_EQ(stored("gCode"), QStringLiteral("AB12"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FrmSignProWebTest, MenuCode22OpensTheWindowThroughTheRegistry)
{
    // The fixture's window goes first, so that the one opened through the menu is the only one.
    window.reset();
    EXPECT_EQ(WorkWindows::menuTarget(22).window, Win::frmSignProWeb);
    openThroughRegistry(meet, 22, context.createHttpClient, [](QWidget *opened) {
        auto *creation = qobject_cast<frmSignProWeb *>(opened);
        // Leaves the lambda when the opened widget is of another class, before the pointer is
        // used.
        ASSERT_NE(creation, nullptr);
        EXPECT_EQ(creation->fgU()->model().rows(), 4);
        EXPECT_NE(creation->http(), nullptr);
    });
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
