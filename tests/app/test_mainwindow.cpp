/*
 * Drives the main menu window and the small start dialog through real widget events and checks
 * what they show, report and store. Most window tests go through one fixture, which sets up a meet
 * database, a temporary program folder and a shared context, then builds the window with a
 * settable clock and a sound recorder in place of the real services. Anything the load reads, such
 * as rows, files or context values, has to be in place before the window is opened. After that,
 * tests move or click the mouse, or call a handler directly, and read back labels, pictures,
 * signals and database values.
 */
#include "core/dataaccess.h"
#include "app/ui/frmstart.h"
#include "app/ui/mainwindow.h"
#include "online/zevxmlhttp.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QLabel>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The point (-1, -1) stands for the centre of the widget, so it cannot be used as a real target.
// QTest also takes a null point as the centre, so (0, 0) ends up there too; a corner needs
// something like (2, 2).
void moveOver(QWidget *w, QPoint at = QPoint(-1, -1))
{
    QTest::mouseMove(w, at == QPoint(-1, -1) ? w->rect().center() : at);
}

// Members are built in the order declared: the context comes from the folder, so the folder must
// stay above it. The window keeps callbacks that point into this object, so a test has to let its
// window go before the fixture ends, which a local variable does.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ctx.CurGameName = QStringLiteral("第五届运动会");
    }

    // Loads first, shows second, then waits until the window is exposed, because visibility checks
    // and mouse events depend on a shown window. The load result goes into a member instead of
    // stopping here, so a test of a failing load still gets its window.
    std::unique_ptr<frmMain> openWindow()
    {
        MainWindowServices services;
        // Reads the member at each call, so a test that changes it later moves the window's clock.
        services.now = [this] { return now; };
        // Keeps the bare file name, since the path of the temporary folder is of no use in a
        // comparison.
        services.playSound = [this](const QString &file) { played << QFileInfo(file).fileName(); };
        auto w = std::make_unique<frmMain>(ctx, meet.da(), services);
        loaded = w->Form_Load();
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Creates missing folders on the way. The ASSERT macros need a void function and leave only
    // this helper when they fail; the test itself runs on.
    void writeFile(const QString &relative, const QByteArray &bytes = QByteArray())
    {
        QDir().mkpath(QFileInfo(folder.file(relative)).path());
        QFile f(folder.file(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A point of the window where only the background lies.
    static QPoint background() { return QPoint(380, 175); }

    FixtureMeet meet;
    TempAppFolder folder;
    AppContext ctx = folder.context();
    MsgBoxHook boxes;
    QDateTime now = QDateTime(QDate(2024, 6, 1), QTime(9, 30));
    QStringList played;
    bool loaded = false;
};

// Item numbers start at 1. A child counts as visible only while its parents are shown, so the
// result is 0 for a hidden window whatever the menu state.
int visibleItems(const frmMain &w)
{
    int n = 0;
    for (int k = 1; k <= MaxMenuItems; ++k)
        n += w.ImgS(k)->isVisible() ? 1 : 0;
    return n;
}

} // namespace

TEST_F(MainWindowTest, HoverOpensTheSubMenuAndAClickChoosesTheItemUnderTheMouse)
{
    auto w = openWindow();
    ASSERT_TRUE(loaded);
    QSignalSpy chosen(w.get(), &frmMain::menuItemChosen);
    // In these rows the expected code is button * 10 + item: button 3 with item 2 gives 32, and
    // button 0 with item 1 gives just 1.
    struct Case {
        int button;
        int items;
        int item;
        int code;
        const char *tip;
    } cases[] = {
        {3, 6, 2, 32, "根据各项目的报名人/队数，设置其赛次、及赛次的录取"},
        {0, 2, 1, 1, "选择比赛项目、添加趣味项目、设置项目基本参数，自定义查分表、自定定义等级"},
        {3, 6, 6, 36, "制作《运动员证》"},
        {6, 3, 3, 63, "总分统计、奖牌统计、破纪录统计、达等级统计、成绩查询等"},
        {8, 4, 4, 84, "运动会基本设置网络备份，以备下一届运动会使用"},
        {5, 5, 1, 51, "录入接力项目的棒次申请表"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // Leaves the previous button first, so that the picture taken next is the one without
        // hover.
        moveOver(w.get(), background());
        const QPixmap normal = w->cmdImg(c.button)->picture();
        moveOver(w->cmdImg(c.button));
        EXPECT_EQ(w->CurButton(), c.button);
        EXPECT_TRUE(w->img()->isVisible());
        EXPECT_EQ(visibleItems(*w), c.items);
        // Cache keys compare the identity of the pixmap data, not its pixels: a different key
        // means another picture was set, and the same key at the end of the round means the first
        // one came back.
        EXPECT_NE(w->cmdImg(c.button)->picture().cacheKey(), normal.cacheKey());
        EXPECT_EQ(w->lbTip()->text(), defaultMenuTip());

        moveOver(w->ImgS(c.item));
        EXPECT_EQ(w->CurItem(), c.item);
        EXPECT_EQ(w->lbTip()->text(), QString::fromUtf8(c.tip));
        EXPECT_FALSE(w->ImgS(c.item)->picture().isNull());

        // Drops the signals of earlier rounds, so the count of one belongs to this click. The
        // ASSERT guards the access to the first entry.
        chosen.clear();
        QTest::mouseClick(w->ImgS(c.item), Qt::LeftButton);
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(chosen.first().first().toInt(), c.code);

        // The panel between the items takes the highlight away; the background closes it all.
        moveOver(w->img(), QPoint(2, 2));
        EXPECT_EQ(w->CurItem(), -1);
        EXPECT_TRUE(w->ImgS(c.item)->picture().isNull());
        moveOver(w.get(), background());
        EXPECT_EQ(w->CurButton(), -1);
        EXPECT_FALSE(w->img()->isVisible());
        EXPECT_EQ(visibleItems(*w), 0);
        EXPECT_EQ(w->cmdImg(c.button)->picture().cacheKey(), normal.cacheKey());
    }
}

TEST_F(MainWindowTest, ButtonsWithoutSubMenuShowTheirTipAndReportTheirClick)
{
    auto w = openWindow();
    QSignalSpy items(w.get(), &frmMain::menuItemChosen);
    QSignalSpy buttons(w.get(), &frmMain::buttonChosen);
    for (int b : {7, 9, 10}) {
        SCOPED_TRACE(b);
        moveOver(w.get(), background());
        moveOver(w->cmdImg(b));
        EXPECT_EQ(w->CurButton(), b);
        EXPECT_FALSE(w->img()->isVisible());
        const QString tip = w->lbTip()->text();
        EXPECT_NE(tip, defaultMenuTip());
        // Moving on over the same button keeps its tip.
        w->cmdImgMouseMove(b);
        // Calls the handler a second time with the button already current, the case in which a
        // repeated move could reset the tip.
        EXPECT_EQ(w->lbTip()->text(), tip);
        QTest::mouseClick(w->cmdImg(b), Qt::LeftButton);
    }
    // The loop ended on button 10, so this is its tip.
    EXPECT_EQ(w->lbTip()->text(), QStringLiteral("特殊功能：1、微信发布；2、云服务；3、导出电计时数据+成绩自动采集软件准备"));
    w->cmdImgMouseMove(9);
    EXPECT_EQ(w->lbTip()->text(), aboutButtonTip());
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons.at(2).first().toInt(), 10);
    // A button with a sub-menu reports nothing when clicked itself.
    QTest::mouseClick(w->cmdImg(2), Qt::LeftButton);
    EXPECT_EQ(buttons.size(), 3);
    EXPECT_TRUE(items.isEmpty());
}

TEST_F(MainWindowTest, TheScheduleLockClosesOnlyTheLeftColumn)
{
    meet.exec({"INSERT INTO tb_sys VALUES ('锁定前期', '', 'pwd')"});
    // Starts from the opposite value, so that true afterwards can only come from loading the row
    // inserted above.
    ctx.SchedLocked = false;
    auto w = openWindow();
    EXPECT_TRUE(ctx.SchedLocked);
    EXPECT_TRUE(w->SP()->isVisible());
    EXPECT_FALSE(w->imgLock()->isVisible());
    moveOver(w.get(), background());
    for (int b = 0; b <= 4; ++b) {
        // Calls the handler directly, because a real mouse move in this column would land on the
        // marker and never test the refusal by the button itself.
        w->cmdImgMouseMove(b);
        EXPECT_EQ(w->CurButton(), -1) << b;
    }
    // The mouse over the left column reaches the unlock marker instead.
    moveOver(w.get(), w->cmdImg(1)->geometry().center());
    EXPECT_EQ(w->lbTip()->text(), QStringLiteral("双击取消前期编排锁定"));
    moveOver(w->cmdImg(6));
    EXPECT_EQ(w->CurButton(), 6);
    EXPECT_EQ(visibleItems(*w), 3);
}

TEST_F(MainWindowTest, SoundsFollowTheSwitchAndTheSwitchIsStored)
{
    // Empty files are enough, as the recorder notes names and plays nothing.
    writeFile(QStringLiteral("DAT/Sound/film.wav"));
    writeFile(QStringLiteral("DAT/Sound/film2.wav"));
    auto w = openWindow();
    EXPECT_TRUE(w->SoundOn());
    EXPECT_TRUE(w->imgSound(1)->isVisible());
    moveOver(w.get(), background());
    // Clears what opening the window and the move to the background may have recorded; the list
    // then holds one sound for the button and one for the item, in that order.
    played.clear();
    moveOver(w->cmdImg(4));
    moveOver(w->ImgS(5));
    EXPECT_EQ(played, QStringList({"film.wav", "film2.wav"})) << played.join(QLatin1Char(' ')).toStdString();

    QTest::mouseClick(w->imgSound(1), Qt::LeftButton);
    EXPECT_FALSE(w->SoundOn());
    EXPECT_TRUE(w->imgSound(0)->isVisible());
    EXPECT_FALSE(w->imgSound(1)->isVisible());
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'Sound'")).toString(), QStringLiteral("0"));
    played.clear();
    moveOver(w.get(), background());
    moveOver(w->cmdImg(5));
    EXPECT_TRUE(played.isEmpty());

    QTest::mouseClick(w->imgSound(0), Qt::LeftButton);
    EXPECT_TRUE(w->SoundOn());
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'Sound'")).toString(), QStringLiteral("1"));
}

TEST_F(MainWindowTest, ClockShowsTimeAndShortDate)
{
    auto w = openWindow();
    EXPECT_EQ(w->lbTime()->text(), QStringLiteral("09:30"));
    EXPECT_EQ(w->lbDate()->text(), QStringLiteral("24-06-01"));
    EXPECT_EQ(w->TM.interval(), 5000);
    EXPECT_TRUE(w->TM.isActive());
    EXPECT_EQ(w->tmPCStop.interval(), 60000);
    EXPECT_TRUE(w->tmPCStop.isActive());
    // Ticks by hand after moving the clock, which spares the test the 5000 ms interval.
    now = QDateTime(QDate(2024, 12, 31), QTime(17, 5));
    w->tickClock();
    EXPECT_EQ(w->lbTime()->text(), QStringLiteral("17:05"));
    EXPECT_EQ(w->lbDate()->text(), QStringLiteral("24-12-31"));
}

TEST_F(MainWindowTest, HidesWhileAWorkWindowIsOpenAndShowsTheNewNameAfter)
{
    auto w = openWindow();
    EXPECT_EQ(w->windowTitle(), ctx.SoftTitle + QStringLiteral("（") + ctx.SoftVer + QStringLiteral("）"));
    EXPECT_EQ(w->lbGameName()->text(), QStringLiteral("第五届运动会"));
    QWidget work;
    w->hideForWorkWindow(&work);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->WorkForm(), &work);
    EXPECT_TRUE(w->tmPCStop.isActive());   // the idle check goes on behind the work window
    // Changed while the window is hidden, so the label can only be right if showing again reads
    // the context anew.
    ctx.CurGameName = QStringLiteral("第六届运动会");
    w->showAgain();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->WorkForm(), nullptr);
    EXPECT_EQ(w->lbGameName()->text(), QStringLiteral("第六届运动会"));
}

TEST_F(MainWindowTest, PictureStoreHoldsOwnPicturesAndThoseOfTheProgramFolder)
{
    // The uneven size of 10 by 12 lets the store's picture be recognised as this one and catches
    // swapped sides.
    QImage image(10, 12, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    writeFile(QStringLiteral("DAT/A31.dat"), png);
    auto w = openWindow();
    const PictureStore &store = w->PicFlx();
    EXPECT_EQ(store.picture(3, 1).size(), QSize(10, 12));
    // Row 10 holds the markers checked below, so the hover picture of button 10 sits in row 11
    // instead.
    EXPECT_FALSE(store.picture(11, 0).isNull());     // button 10's hover picture
    EXPECT_FALSE(store.picture(10, 1).isNull());     // markers for the grids of other windows
    EXPECT_FALSE(store.picture(10, 3).isNull());
    // Column 0 of the hover row holds the button's picture, while item k lies in column k + 1 of
    // the button's own row: item 6 of button 3 is at (3, 7).
    for (const MenuButtonDef &b : mainMenuButtons()) {
        EXPECT_FALSE(store.picture(hoverPictureRow(b.index), 0).isNull()) << b.index;
        for (qsizetype k = 1; k <= b.itemCaptions.size(); ++k)
            EXPECT_FALSE(store.picture(b.index, int(k) + 1).isNull()) << b.index << " " << k;
    }
}

TEST_F(MainWindowTest, AMeetWhoseSettingsCannotBeReadEndsTheLoadWithABox)
{
    // Has to happen before the window opens, since the load is what reads the table.
    meet.exec({"DROP TABLE tb_sys"});
    auto w = openWindow();
    EXPECT_FALSE(loaded);
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().last().title, QStringLiteral("FrmMain_Load"));
    EXPECT_EQ(boxes.shown().last().style, 16);
    EXPECT_FALSE(w->tmLoad.isActive());
}

TEST_F(MainWindowTest, TheLoadTickMakesTheWindowsOwnClient)
{
    MainWindowServices services;
    int made = 0;
    services.createHttpClient = [this, &made](QObject *owner) {
        ++made;
        return new ZEVxmlHttp(ctx, owner);
    };
    // Neither loaded nor shown: the constructor alone must have connected the timer. Declared
    // after the counter and the services, so it is destroyed before them.
    frmMain w(ctx, meet.da(), services);
    EXPECT_TRUE(w.Http.isNull());
    // The timeout signal of QTimer is private and cannot be emitted from outside, so it is invoked
    // by name; the direct connection runs the handler before the call returns.
    QMetaObject::invokeMethod(&w.tmLoad, "timeout", Qt::DirectConnection);
    ASSERT_FALSE(w.Http.isNull());
    EXPECT_EQ(w.Http->parent(), &w);
    QMetaObject::invokeMethod(&w.tmLoad, "timeout", Qt::DirectConnection);
    EXPECT_EQ(made, 1);
}

// The hidden third option is checked at the start and stands for no choice yet, so submitting then
// brings a box and leaves the dialog open, although the value already reads "Old".
TEST(FrmStart, AsksUntilAVisibleChoiceIsMadeAndKeepsTheLastOneClicked)
{
    MsgBoxHook boxes;
    frmStart w;
    w.show();
    EXPECT_TRUE(w.opt(2)->isChecked());
    EXPECT_FALSE(w.opt(2)->isVisible());
    EXPECT_EQ(w.NewOrOld(), QStringLiteral("Old"));
    QTest::mouseClick(w.cmdSub(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().prompt, QStringLiteral("请选择：查询、或借用新建！"));
    EXPECT_TRUE(w.isVisible());

    QTest::mouseClick(w.opt(1), Qt::LeftButton);
    EXPECT_EQ(w.NewOrOld(), QStringLiteral("New"));
    // The close box keeps the choice.
    w.reject();
    EXPECT_EQ(w.NewOrOld(), QStringLiteral("New"));

    frmStart again;
    again.show();
    // "Old" is also the starting value, so the other option is clicked first; only then does the
    // final "Old" prove that the second click changed something.
    QTest::mouseClick(again.opt(1), Qt::LeftButton);
    QTest::mouseClick(again.opt(0), Qt::LeftButton);
    QTest::mouseClick(again.cmdSub(), Qt::LeftButton);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(again.NewOrOld(), QStringLiteral("Old"));
}
