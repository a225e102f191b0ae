/*
 * Exercises the helpers that prepare and guard the program's windows: help and video buttons,
 * delayed messages, clean-up ticks, the grid's current row, the busy guard and the on-screen
 * frame. The fixture replaces the program that opens files with a lambda that logs each path,
 * while MsgBoxHook collects message boxes so that none has to be answered. Timer handlers are
 * called directly instead of waiting for the interval. The focus and frame tests need a real shown
 * window and wait for it before they check anything.
 */
#include "platform/ui/formui.h"
#include "platform/windowhelp.h"
#include "platform/ui/gridview.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Writes one byte so the file exists and is not empty. A failed assertion leaves only this helper,
// not the test that called it.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write("x"), 1);
}

// A window with a video and a help button, set up against a temporary program folder whose
// Help folder holds "011 视频.mp4" and "RC.htm".
class FormUITest : public testing::Test {
protected:
    void SetUp() override
    {
        touch(folder.file(QStringLiteral("Help/011 视频.mp4")));
        touch(folder.file(QStringLiteral("Help/RC.htm")));
        imgV = new QToolButton(&window);
        imgH = new QToolButton(&window);
        other = new QPushButton(&window);
        tipLabel = new QLabel(&window);
        tipLabel->setToolTip(QStringLiteral("双击锁定"));
        // isVisible() is true only when the parent is shown as well, so without this the
        // visibility checks could not tell a shown button from a hidden one.
        window.show();
    }

    // Members are built in this order and destroyed in reverse: the context comes from the folder
    // and the services take the context, so both must stay above services. The controls are
    // children of window and are deleted with it.
    TempAppFolder folder;
    AppContext ctx = folder.context();
    QStringList opened;
    bool openWorks = true;
    // Takes the place of the associated program: logs the path and reports openWorks, so a test
    // can make opening fail by clearing that flag.
    WindowServices services{ctx, [this](const QString &path) {
                                opened.append(path);
                                return openWorks;
                            }};
    QWidget window;
    QToolButton *imgV = nullptr;
    QToolButton *imgH = nullptr;
    QPushButton *other = nullptr;
    QLabel *tipLabel = nullptr;
};

} // namespace

TEST_F(FormUITest, HelpAndVideoButtonsShowOnlyWhenTheirFilesExist)
{
    struct Case {
        const char *video, *help;
        bool videoShown, helpShown;
    } cases[] = {
        {"011 视频", "RC", true, true},
        {"011 视频", "", true, false},
        {"", "RC", false, true},
        {"002 主界面", "071 常见问答", false, false},
        {"", "", false, false}, // no file named ".mp4"
    };
    // With this file present, an empty video name plus the extension would match a real file. The
    // blank cases thus show that an empty name hides the button by itself, not through a failed
    // lookup.
    touch(folder.file(QStringLiteral("Help/.mp4")));
    for (const Case &c : cases) {
        services.InitFormUI(&window, QString::fromUtf8(c.video), QString::fromUtf8(c.help), imgV, imgH);
        EXPECT_EQ(imgV->isVisible(), c.videoShown) << c.video;
        EXPECT_EQ(imgH->isVisible(), c.helpShown) << c.help;
        EXPECT_EQ(services.CurForm(), &window);
    }
}

TEST_F(FormUITest, ButtonsOpenTheirFilesWithTheAssociatedProgram)
{
    MsgBoxHook boxes;
    services.InitFormUI(&window, QStringLiteral("011 视频"), QStringLiteral("RC"), imgV, imgH);
    // Set up twice: one click still opens one file.
    services.InitFormUI(&window, QStringLiteral("011 视频"), QStringLiteral("RC"), imgV, imgH);
    EXPECT_EQ(imgV->toolTip(), QStringLiteral("观看视频讲解"));
    QTest::mouseClick(imgV, Qt::LeftButton);
    QTest::mouseClick(imgH, Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{folder.file(QStringLiteral("Help/011 视频.mp4")), folder.file(QStringLiteral("Help/RC.htm"))}));
    EXPECT_TRUE(boxes.shown().isEmpty());

    openWorks = false;
    QTest::mouseClick(imgV, Qt::LeftButton);
    // The list was empty after the two successful clicks, so this one box comes from the failed
    // open. The assertion stops the test before an empty list is indexed.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
}

TEST_F(FormUITest, HandCursorOnClickableControlsAndTearDown)
{
    services.InitFormUI(&window, {}, {}, imgV, imgH);
    EXPECT_EQ(other->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(tipLabel->cursor().shape(), Qt::PointingHandCursor);
    services.CloseHelpViews();
    EXPECT_EQ(services.CurForm(), nullptr);
}

TEST(WindowHelp, DeferredMessageFillsParametersAndLines)
{
    // The bar splits both inputs: "a.docx|3" gives value 0 "a.docx" and value 1 "3" for $0$ and
    // $1$, while the bar in the message becomes a line break.
    EXPECT_EQ(fillDeferredMessage(QStringLiteral("文件 $0$ 已生成|共 $1$ 页"), QStringLiteral("a.docx|3")),
              QStringLiteral("文件 a.docx 已生成\r\n共 3 页"));
    EXPECT_EQ(fillDeferredMessage(QStringLiteral("无参数"), {}), QStringLiteral("无参数"));
    // With no message text the parameters themselves become the message, one per line.
    EXPECT_EQ(fillDeferredMessage({}, QStringLiteral("x|y")), QStringLiteral("x\r\ny"));
}

TEST(FrmABC, DeferredMessageShowsOnceAndClearsItsState)
{
    MsgBoxHook boxes;
    frmABC abc([](int entry) { return entry == 105 ? QStringLiteral("第 $0$ 组|完成") : QString(); }, {});
    abc.startDeferredMessage(105, QStringLiteral("3"));
    EXPECT_TRUE(abc.tmSec.isActive());
    EXPECT_EQ(abc.tmSec.interval(), 1000);
    // Calling the handler directly saves the one-second wait. One tick must stop the timer, show
    // the box and reset both parameters and entry, or the message would come up again.
    abc.tmSecTick();
    EXPECT_FALSE(abc.tmSec.isActive());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("第 3 组\r\n完成"));
    EXPECT_EQ(boxes.shown()[0].style, 64);
    EXPECT_TRUE(abc.msgParams().isEmpty());
    EXPECT_EQ(abc.msgEntry(), 0);
}

TEST(FrmABC, CleanUpRunsOnlyForItsTagAndMeasuresTheScreen)
{
    int cleanUps = 0;
    frmABC abc({}, [&] { ++cleanUps; });
    abc.startCleanUp(QStringLiteral("A(1)"));
    abc.tm1SecTick();
    EXPECT_FALSE(abc.tm1Sec.isActive());
    abc.startCleanUp(QStringLiteral("other"));
    abc.tm1SecTick();
    // Counted after both ticks: two tags were started, but the callback ran for one of them only.
    EXPECT_EQ(cleanUps, 1);

    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // Sizes are kept at 15 units per pixel, with 120 units, or 8 pixels, taken off the height. A
    // work area of 1920 by 1040 pixels gives 28800 and 15480.
    EXPECT_EQ(abc.metrics().WorkW, work.width() * 15);
    EXPECT_EQ(abc.metrics().WorkH, work.height() * 15 - 120);
}

TEST(GridKeepRowTest, CurrentRowFollowsTheScrolledView)
{
    GridView grid;
    grid.model().setCols(2);
    grid.model().setRows(40);
    grid.resize(200, 200);
    grid.show();
    // GridKeepRow needs the top row from before the scroll, which the signal passes as its first
    // argument. It runs within setTopRow, so the row can be checked straight after.
    QObject::connect(&grid, &GridView::afterScroll, [&grid](int oldTop, int, int, int) { GridKeepRow(grid, oldTop); });

    grid.select(3, 1);
    grid.setTopRow(10); // current row above the view: it becomes the top row
    EXPECT_EQ(grid.row(), 10);

    grid.select(grid.bottomRow(), 1);
    const int visible = grid.bottomRow() - grid.topRow();
    grid.setTopRow(30); // still in view: stays
    grid.select(35, 1);
    // Row 35 is now fifteen rows below the top, past the end of this 200-pixel grid, so the cursor
    // is pulled up to the bottom row.
    grid.setTopRow(20); // below the view: the last wholly visible row
    EXPECT_EQ(grid.row(), grid.bottomRow());
    EXPECT_EQ(grid.bottomRow() - grid.topRow(), visible);
    EXPECT_TRUE(grid.rowIsVisible(grid.row()));
}

// A window disabled while it works gives the focus back to the control that had it, through a
// busy spell nested in another; a control hidden meanwhile is left without it, and a window
// that was disabled already stays so.
TEST(DisabledWhileBusyTest, TheFocusGoesBackToTheControlThatHadIt)
{
    QWidget window;
    auto *first = new QLineEdit(&window);
    auto *second = new QLineEdit(&window);
    second->move(0, first->sizeHint().height());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The second edit is used because a guard that merely focused the window's first control would
    // then fail the check below.
    second->setFocus();
    {
        // The guard works through its lifetime: construction disables the window, and the closing
        // brace restores the state and the focus.
        const DisabledWhileBusy busy(&window);
        EXPECT_FALSE(window.isEnabled());
        {
            const DisabledWhileBusy inner(&window);
        }
        EXPECT_FALSE(window.isEnabled()) << "the inner spell ends inside the outer one";
    }
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), second);

    {
        const DisabledWhileBusy busy(&window);
        second->hide();
    }
    EXPECT_NE(QApplication::focusWidget(), second);

    second->show();
    first->setFocus();
    window.setEnabled(false);
    {
        const DisabledWhileBusy busy(&window);
    }
    EXPECT_FALSE(window.isEnabled());
    // A null window is accepted; the check is simply that building and destroying the guard gets
    // through.
    const DisabledWhileBusy noWindow(nullptr);
}

// A window's frame, the window manager's caption and borders with it, stays on the screen: when
// it is first shown, when the program grows it past the screen and when its caption went above
// the screen's top; a window the user moved partly off the screen's side stays where it is.
TEST(KeepFrameOnScreen, TheWholeFrameStaysWithinTheUsableScreen)
{
    struct Case {
        const char *name;
        std::function<void(QWidget &, const QRect &area)> step; // after the first show
        // False means the frame must still stick out after the step, which proves that the user's
        // sideways move was not undone.
        bool inside;
    };
    const QList<Case> cases = {
        {"first shown beyond the bottom right", nullptr, true},
        {"caption above the top", [](QWidget &w, const QRect &area) { w.move(w.x(), area.top() - 12); }, true},
        {"grown taller and wider than the screen",
         [](QWidget &w, const QRect &area) { w.resize(area.width() + 50, area.height() + 80); }, true},
        {"moved partly off the right side by the user", [](QWidget &w, const QRect &area) { w.move(area.right() - 100, w.y()); },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setWindowTitle(QStringLiteral("成绩录入"));
        window.setMinimumSize(120, 90);
        const QRect area = window.screen()->availableGeometry();
        window.resize(300, 200);
        // Leaves about 50 pixels of the 300 by 200 window on the screen, so every case starts with
        // a frame that has to be brought back.
        window.move(area.right() - 50, area.bottom() - 50);
        keepFrameOnScreen(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(window.frameGeometry()));
        if (c.step) {
            c.step(window, area);
            QApplication::processEvents();
            // A second round delivers events that were posted while the first was being handled,
            // before the frame is measured.
            QApplication::processEvents();
            EXPECT_EQ(area.contains(window.frameGeometry()), c.inside);
        }
        // Fitting the frame must not squeeze the window below its minimum width, even after it was
        // grown past the screen.
        EXPECT_GE(window.width(), 120);
    }
}
