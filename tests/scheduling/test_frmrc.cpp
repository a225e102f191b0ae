// The timetable window on small meets: the unit grids with their numbers, captions, starts and
// day lines, the meet without rounds, the date panel and the rebuild it makes, the splitter and
// its wheel, the two list orders, the font sizes and what closing writes.
#include "scheduling/ui/frmrc.h"

#include "core/appcontext.h"
#include "core/jetfunctions.h"
#include "platform/twips.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// 甲组 with 100米 and 跳远, each a heat round and a final, the 100米 heats in unit 1 at 9:10.
class FrmRcTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        m100 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET MpG = 5")});
        for (const int e : {m100, jump}) {
            meet.addGroupEvent(1, e);
            meet.addRound(1, e, 1, 2);
            meet.addRound(1, e, 6, 1);
        }
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = CASE roundID WHEN 1 THEN '预赛' ELSE '决赛' END, athN = 10"),
                   QStringLiteral("UPDATE tb_ER SET gcID = 1, timeID = 1, bsTime = '9:10' WHERE eventID = %1 AND roundID = 1").arg(m100)});
    }
    void days(int n)
    {
        QString error;
        ASSERT_TRUE(rebuildTimetableUnits(meet.da(), may1, may1.addDays(n - 1), &error)) << error.toStdString();
    }
    std::unique_ptr<frmRC> open()
    {
        auto w = std::make_unique<frmRC>(ctx, meet.da(), context);
        w->setWindowState(Qt::WindowNoState);
        w->resize(1400, 950);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    static QStringList column(GridView *grid, int col)
    {
        QStringList texts;
        for (int r = grid->model().fixedRows(); r < grid->model().rows(); ++r)
            texts << grid->model().text(r, col);
        return texts;
    }
    // A right-button drag from a row of one grid to a point of another: the grid that took the
    // press keeps the pointer while the button is down, as on screen.
    static void rightDrag(GridView *from, int row, GridView *to, const QPoint &at, bool release = true)
    {
        from->showCell(row, RcGroup);
        QTest::mousePress(from->viewport(), Qt::RightButton, {}, from->cellRect(row, RcGroup).center());
        const QPoint global = to->viewport()->mapToGlobal(at);
        QMouseEvent move(QEvent::MouseMove, from->viewport()->mapFromGlobal(global), global, Qt::NoButton,
                         Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(from->viewport(), &move);
        if (!release)
            return;
        QMouseEvent up(QEvent::MouseButtonRelease, from->viewport()->mapFromGlobal(global), global, Qt::RightButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(from->viewport(), &up);
    }
    static QPoint lowerHalf(GridView *grid, int row)
    {
        const QRect r = grid->cellRect(row, RcGroup);
        return QPoint(r.center().x(), r.top() + r.height() * 3 / 4);
    }
    // Types a start into a grid's cell and commits it.
    static void typeStart(GridView *grid, int row, int col, const QString &text)
    {
        ASSERT_TRUE(grid->startEdit(row, col));
        grid->setEditText(text);
        grid->finishEdit(true);
    }
    static int visibleLines(const frmRC &w)
    {
        int n = 0;
        for (QFrame *line : w.dayLines())
            n += line->isVisibleTo(const_cast<frmRC &>(w).lbMS()->parentWidget()) ? 1 : 0;
        return n;
    }

    AppContext ctx;
    SchedulingWindowContext context{&ctx, nullptr, {}, {}};
    FixtureMeet meet;
    MsgBoxHook boxes;
    int m100 = 0, jump = 0;
    const QDate may1{2027, 5, 1};
};

} // namespace

TEST_F(FrmRcTest, OneAndThreeDayMeetsShowTheirUnitsNumberedAndTheirDayLines)
{
    days(1);
    {
        auto w = open();
        ASSERT_EQ(w->unitGridCount(), 4);
        EXPECT_EQ(visibleLines(*w), 0);
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(w->fgA(n)->model().cellData(0, 0).toInt(), n / 2 + 1) << n;
        EXPECT_EQ(w->lbA(0)->text(), QStringLiteral("5月1日（六）上午（径赛） 0项决"));
        EXPECT_EQ(column(w->fgA(0), RcEvent), QStringList{QStringLiteral("100米")});
        EXPECT_EQ(column(w->fgA(0), RcStart), QStringList{QStringLiteral("09:10")});
        EXPECT_EQ(w->fgBT(0)->model().text(0, 0), QStringLiteral("09:10"));
        EXPECT_EQ(w->fgBT(0)->toolTip(), QStringLiteral("按数字键修改"));
        // An empty afternoon field grid starts at 14:30, shown and stored.
        EXPECT_EQ(w->fgBT(3)->model().text(0, 0), QStringLiteral("14:30"));
        EXPECT_EQ(column(w->fgW(0), RcEvent), QStringList{QStringLiteral("100米")});
        EXPECT_EQ(column(w->fgW(1), RcRound), (QStringList{QStringLiteral("预"), QStringLiteral("决")}));
        EXPECT_EQ(w->smallFont(), false);
        EXPECT_TRUE(w->chkSort()->isChecked());
    }
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gcID, gcTime, gcTimeF FROM tb_GC ORDER BY gcID")),
              (QStringList{QStringLiteral("1|09:10|08:30"), QStringLiteral("2|14:30|14:30")}));

    days(3);
    auto w = open();
    ASSERT_EQ(w->unitGridCount(), 12);
    EXPECT_EQ(visibleLines(*w), 2);
    EXPECT_EQ(w->fgA(11)->model().cellData(0, 0).toInt(), 6);
    EXPECT_EQ(w->lbA(11)->text(), QStringLiteral("5月3日（一）下午（田赛） 0项决"));
}

TEST_F(FrmRcTest, AMeetWithoutRoundsShowsOnlyTheMessage)
{
    meet.exec({QStringLiteral("DELETE FROM tb_ER")});
    days(1);
    auto w = open();
    EXPECT_TRUE(w->lbMS()->isVisible());
    EXPECT_EQ(w->lbMS()->text(), QStringLiteral("无项目赛次数据！所有报名表都进入软件后，再操作！"));
    EXPECT_FALSE(w->cmdRQ()->isVisible());
    EXPECT_FALSE(w->fgW(0)->isVisible());
    EXPECT_EQ(w->unitGridCount(), 0);
}

TEST_F(FrmRcTest, TheDatePanelKeepsTheLengthRefusesFourteenDaysAndCancelRestores)
{
    days(3);
    auto w = open();
    w->cmdRQ()->click();
    ASSERT_TRUE(w->c1RQ()->isVisible());
    EXPECT_FALSE(w->cmdW()->isEnabled());
    w->dateS()->setDate(may1.addDays(1));
    EXPECT_EQ(w->dateE()->date(), may1.addDays(3));
    EXPECT_EQ(w->dateE()->minimumDate(), may1.addDays(1));
    // An end before the start cannot be chosen.
    w->dateE()->setDate(may1);
    EXPECT_EQ(w->dateE()->date(), may1.addDays(1));

    w->dateE()->setDate(may1.addDays(14));
    EXPECT_TRUE(boxes.shown().isEmpty()) << "13 days after the start stand";
    w->dateE()->setDate(may1.addDays(15));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("无效的比赛结束日期！"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(w->dateE()->date(), may1.addDays(14));

    w->cmdRQCancel()->click();
    EXPECT_FALSE(w->c1RQ()->isVisible());
    EXPECT_TRUE(w->cmdW()->isEnabled());
    EXPECT_EQ(w->dateS()->date(), may1);
    EXPECT_EQ(w->dateE()->date(), may1.addDays(2));
    EXPECT_EQ(meet.count(QStringLiteral("tb_GC"), QStringLiteral("gcID >= 1")), 6);
}

TEST_F(FrmRcTest, ConfirmedDatesRebuildTheUnitsAndTheGrids)
{
    days(3);
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 6, timeID = 1, bsTime = '15:00' WHERE eventID = %1 AND roundID = 6").arg(jump)});
    auto w = open();
    ASSERT_EQ(column(w->fgA(11), RcEvent), QStringList{QStringLiteral("跳远")});

    // Moved by a day: every round keeps its unit, the captions show the new days.
    w->cmdRQ()->click();
    w->dateS()->setDate(may1.addDays(1));
    w->cmdRQOK()->click();
    EXPECT_FALSE(w->c1RQ()->isVisible());
    ASSERT_EQ(w->unitGridCount(), 12);
    EXPECT_EQ(w->lbA(0)->text(), QStringLiteral("5月2日（日）上午（径赛） 0项决"));
    EXPECT_EQ(column(w->fgA(11), RcEvent), QStringList{QStringLiteral("跳远")});

    // Shortened to two days: the last day's final goes back to the list, its units are gone.
    w->cmdRQ()->click();
    w->dateE()->setDate(may1.addDays(2));
    w->cmdRQOK()->click();
    ASSERT_EQ(w->unitGridCount(), 8);
    EXPECT_EQ(column(w->fgW(1), RcRound), (QStringList{QStringLiteral("预"), QStringLiteral("决")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_GC"), QStringLiteral("gcID >= 1")), 4);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'dateE'")).toString(), QStringLiteral("2027-05-03"));

    // Lengthened again: the new units start at 08:30 and 14:30, shown and stored.
    w->cmdRQ()->click();
    w->dateE()->setDate(may1.addDays(3));
    w->cmdRQOK()->click();
    ASSERT_EQ(w->unitGridCount(), 12);
    EXPECT_EQ(w->fgBT(8)->model().text(0, 0), QStringLiteral("08:30"));
    EXPECT_EQ(w->fgBT(11)->model().text(0, 0), QStringLiteral("14:30"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gcTime, gcTimeF FROM tb_GC WHERE gcID >= 5 ORDER BY gcID")),
              (QStringList{QStringLiteral("08:30|08:30"), QStringLiteral("14:30|14:30")}));
}

TEST_F(FrmRcTest, AFailedRebuildSaysWhyAndKeepsTheLayout)
{
    days(3);
    auto w = open();
    meet.exec({QStringLiteral("CREATE TRIGGER no_unit_delete BEFORE DELETE ON tb_GC BEGIN SELECT RAISE(ABORT, 'units locked'); END")});
    w->cmdRQ()->click();
    w->dateE()->setDate(may1.addDays(1));
    w->cmdRQOK()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("units locked")));
    EXPECT_EQ(w->unitGridCount(), 12);
    EXPECT_EQ(w->dateE()->date(), may1.addDays(2));
    EXPECT_EQ(meet.count(QStringLiteral("tb_GC"), QStringLiteral("gcID >= 1")), 6);
}

TEST_F(FrmRcTest, TheSplitterKeepsItsLimitsAndFollowsTheWheel)
{
    days(1);
    auto w = open();
    const int height = w->stripHeightTwips();
    EXPECT_NEAR(w->splitterTwips(), height / 2, 15);
    EXPECT_FALSE(w->moveSplitter(kSplitterTopMin - 1));
    EXPECT_FALSE(w->moveSplitter(height - kFieldHalfMin + 1));
    ASSERT_TRUE(w->moveSplitter(kSplitterTopMin));
    EXPECT_EQ(w->splitterTwips(), kSplitterTopMin);
    const int trackBottom = w->fgA(0)->geometry().bottom();
    const auto turn = [&](int delta) {
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w.get(), &wheel);
    };
    turn(120); // away from the user: up, past the limit, so it stays
    EXPECT_EQ(w->splitterTwips(), kSplitterTopMin);
    turn(-120);
    EXPECT_EQ(w->splitterTwips(), kSplitterTopMin + kSplitterWheelStep);
    EXPECT_GT(w->fgA(0)->geometry().bottom(), trackBottom);
}

TEST_F(FrmRcTest, TheListsSortByEventNumberOrByGroupAndCanBeHidden)
{
    meet.addGroup(2, QStringLiteral("乙组"));
    meet.addGroupEvent(2, m100);
    meet.addRound(2, m100, 1, 1);
    days(1);
    auto w = open();
    EXPECT_EQ(column(w->fgW(0), RcGroup), (QStringList{QStringLiteral("乙组"), QStringLiteral("甲组")}));
    w->chkSort()->setChecked(false);
    EXPECT_EQ(column(w->fgW(0), RcGroup), (QStringList{QStringLiteral("甲组"), QStringLiteral("乙组")}));

    const int left = w->fgA(0)->mapTo(w.get(), QPoint(0, 0)).x();
    w->cmdW()->click();
    EXPECT_EQ(w->cmdW()->text(), QStringLiteral("显示未安排"));
    EXPECT_FALSE(w->fgW(0)->isVisible());
    EXPECT_FALSE(w->chkSort()->isVisible());
    EXPECT_LT(w->fgA(0)->mapTo(w.get(), QPoint(0, 0)).x(), left);
    w->cmdW()->click();
    EXPECT_EQ(w->cmdW()->text(), QStringLiteral("隐藏未安排"));
    EXPECT_TRUE(w->fgW(0)->isVisible());
}

TEST_F(FrmRcTest, TheFontButtonSwitchesSizesAndWidthsTogether)
{
    days(3);
    auto w = open();
    const int wide = w->fgA(0)->width();
    w->cmdFont()->click();
    EXPECT_TRUE(w->smallFont());
    EXPECT_EQ(w->cmdFont()->text(), QStringLiteral("大"));
    EXPECT_EQ(w->fgA(0)->model().gridFontSize(), 9);
    EXPECT_NEAR(wide - w->fgA(0)->width(), twipsToPixels(555), 2);
    EXPECT_EQ(w->fgA(0)->model().colWidth(RcEvent), 1695);
    w->cmdFont()->click();
    EXPECT_EQ(w->cmdFont()->text(), QStringLiteral("小"));
    EXPECT_EQ(w->fgA(0)->width(), wide);
}

TEST_F(FrmRcTest, TheStripScrollsByWholeUnitsAndTheArrowsFollow)
{
    days(5);
    auto w = open();
    ASSERT_TRUE(w->HS()->isVisible());
    EXPECT_FALSE(w->lbLeft()->isEnabled());
    EXPECT_TRUE(w->lbRight()->isEnabled());
    const QPoint first = w->fgA(0)->mapTo(w.get(), QPoint(0, 0));
    w->lbRight()->click();
    EXPECT_EQ(w->HS()->value(), 1);
    // Unit 1 now stands where unit 0 stood.
    EXPECT_EQ(w->fgA(2)->mapTo(w.get(), QPoint(0, 0)), first);
    EXPECT_TRUE(w->lbLeft()->isEnabled());
    w->HS()->setValue(w->HS()->maximum());
    EXPECT_FALSE(w->lbRight()->isEnabled());
}

TEST_F(FrmRcTest, ClosingGivesTotalsTheirUnitAndNumbersThePositions)
{
    days(1);
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 1, timeID = 7, bsTime = '10:00' WHERE eventID = %1 AND roundID = 6").arg(m100)});
    auto w = open();
    w->close();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID, timeID FROM tb_ER WHERE gcID = 1 ORDER BY timeID")),
              (QStringList{QStringLiteral("1|1"), QStringLiteral("6|2")}));
}

TEST_F(FrmRcTest, AClickChoosesTheUnitGridAndPutsTheInsertionMarkerByTheRow)
{
    days(1);
    auto w = open();
    EXPECT_EQ(w->currentUnitGrid(), -1);
    QTest::mouseClick(w->fgA(2)->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(w->currentUnitGrid(), 2);
    EXPECT_TRUE(w->lbJT()->isVisible());
    EXPECT_EQ(w->insertionPoint(), 0);
    // On the lower half of a round row the marker goes below it: insertion after that row.
    QTest::mouseClick(w->fgA(0)->viewport(), Qt::LeftButton, {}, lowerHalf(w->fgA(0), 1));
    EXPECT_EQ(w->currentUnitGrid(), 0);
    EXPECT_EQ(w->insertionPoint(), 1);
    EXPECT_LT(w->lbJT()->x(), w->fgA(0)->x());
    // The keyboard reaches a unit grid as well: its focus chooses it.
    w->fgA(3)->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->currentUnitGrid(), 3);
    EXPECT_EQ(w->fgA(0)->row(), 0) << "only one grid shows a current row";
}

TEST_F(FrmRcTest, TheSplitterDragPassesOverTheUnitGridsWithinItsLimits)
{
    days(1);
    auto w = open();
    QTest::mousePress(w->cmdSplit(), Qt::LeftButton, {}, QPoint(5, 2));
    auto moveOver = [&](QWidget *over, int stripY) {
        const QPoint global(over->mapToGlobal(QPoint(5, 0)).x(), w->cmdSplit()->parentWidget()->mapToGlobal(QPoint(0, stripY)).y());
        QMouseEvent move(QEvent::MouseMove, over->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(over, &move);
    };
    const int y = twipsToPixels(kSplitterTopMin + 300);
    moveOver(w->fgA(0)->viewport(), y);
    EXPECT_NEAR(w->splitterTwips(), kSplitterTopMin + 300, 20);
    moveOver(w->fgA(3)->viewport(), y + twipsToPixels(200));
    EXPECT_NEAR(w->splitterTwips(), kSplitterTopMin + 500, 20);
    // Above the limit the drag ends, and later moves take nothing.
    moveOver(w->fgA(0)->viewport(), twipsToPixels(kSplitterTopMin - 200));
    EXPECT_NEAR(w->splitterTwips(), kSplitterTopMin + 500, 20);
    moveOver(w->fgA(0)->viewport(), y);
    EXPECT_NEAR(w->splitterTwips(), kSplitterTopMin + 500, 20);
}

TEST_F(FrmRcTest, RoundsAreDraggedFromTheListIntoAUnitAndBack)
{
    days(1);
    auto w = open();
    // The 100米 final from the track list into unit 2's empty track grid.
    ASSERT_EQ(column(w->fgW(0), RcRound), QStringList{QStringLiteral("决")});
    rightDrag(w->fgW(0), 1, w->fgA(2), QPoint(20, 5), false);
    EXPECT_EQ(w->dragPicture(), QStringLiteral("imgR"));
    QMouseEvent up(QEvent::MouseButtonRelease, QPoint(), w->fgA(2)->viewport()->mapToGlobal(QPoint(20, 5)), Qt::RightButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->fgW(0)->viewport(), &up);
    EXPECT_EQ(column(w->fgA(2), RcStart), QStringList{QStringLiteral("14:30")});
    EXPECT_EQ(column(w->fgW(0), RcRound), QStringList());
    EXPECT_EQ(w->lbA(2)->text(), QStringLiteral("5月1日（六）下午（径赛） 1项决"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gcID, timeID, bsTime FROM tb_ER WHERE eventID = %1 AND roundID = 6").arg(m100)),
              QStringList{QStringLiteral("2|1|14:30")});

    // And back: over the list the picture is the left arrow.
    rightDrag(w->fgA(2), 1, w->fgW(0), QPoint(20, 5), false);
    EXPECT_EQ(w->dragPicture(), QStringLiteral("imgL"));
    QMouseEvent back(QEvent::MouseButtonRelease, QPoint(), w->fgW(0)->viewport()->mapToGlobal(QPoint(20, 5)), Qt::RightButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->fgA(2)->viewport(), &back);
    EXPECT_EQ(column(w->fgA(2), RcStart), QStringList());
    EXPECT_EQ(column(w->fgW(0), RcRound), QStringList{QStringLiteral("决")});
    // Out of its unit the round keeps its position and start.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gcID, timeID, bsTime FROM tb_ER WHERE eventID = %1 AND roundID = 6").arg(m100)),
              QStringList{QStringLiteral("0|1|14:30")});
}

TEST_F(FrmRcTest, DropsMoveRoundsBetweenUnitsAndARefusedPlaceChangesNothing)
{
    days(1);
    auto w = open();
    const QStringList before = meet.rows(QStringLiteral("SELECT eventID, roundID, gcID, timeID, bsTime FROM tb_ER ORDER BY 1, 2"));
    // The final above its heats in unit 1 is refused: the no-entry picture, and nothing moves.
    rightDrag(w->fgW(0), 1, w->fgA(0), QPoint(20, 3));
    EXPECT_EQ(w->dragPicture(), QStringLiteral("imgNO"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, roundID, gcID, timeID, bsTime FROM tb_ER ORDER BY 1, 2")), before);
    EXPECT_EQ(column(w->fgW(0), RcRound), QStringList{QStringLiteral("决")});
    // A field round over a track grid shows the no-entry picture too.
    rightDrag(w->fgW(1), 1, w->fgA(2), QPoint(20, 5));
    EXPECT_EQ(w->dragPicture(), QStringLiteral("imgNO"));
    EXPECT_EQ(column(w->fgA(2), RcEvent), QStringList());

    // Below the heats the final is taken: 09:10 plus two heats of 5 minutes.
    rightDrag(w->fgW(0), 1, w->fgA(0), lowerHalf(w->fgA(0), 1));
    EXPECT_EQ(column(w->fgA(0), RcStart), (QStringList{QStringLiteral("09:10"), QStringLiteral("09:20")}));
    // The heats cannot follow into the afternoon: their final stays in the morning.
    rightDrag(w->fgA(0), 1, w->fgA(2), QPoint(20, 5));
    EXPECT_EQ(w->dragPicture(), QStringLiteral("imgNO"));
    EXPECT_EQ(column(w->fgA(2), RcRound), QStringList());
    // Unit to unit: the final goes to the afternoon; the heats stay.
    rightDrag(w->fgA(0), 2, w->fgA(2), QPoint(20, 5));
    EXPECT_EQ(w->dragPicture(), QStringLiteral("imgR"));
    EXPECT_EQ(column(w->fgA(0), RcStart), QStringList{QStringLiteral("09:10")});
    EXPECT_EQ(column(w->fgA(2), RcRound), QStringList{QStringLiteral("决")});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT roundID, gcID, timeID, bsTime FROM tb_ER WHERE eventID = %1 ORDER BY 1").arg(m100)),
              (QStringList{QStringLiteral("1|1|1|09:10"), QStringLiteral("6|2|1|14:30")}));
    EXPECT_EQ(w->currentUnitGrid(), 2);
}

TEST_F(FrmRcTest, StartsAreEditedWithinTheirRangesAndAUnitStartAsksBeforeMovingItsRounds)
{
    days(1);
    auto w = open();
    rightDrag(w->fgW(0), 1, w->fgA(0), lowerHalf(w->fgA(0), 1));
    ASSERT_EQ(column(w->fgA(0), RcStart), (QStringList{QStringLiteral("09:10"), QStringLiteral("09:20")}));
    boxes.clear();
    // A morning round at 14:05 is refused and keeps its start.
    typeStart(w->fgA(0), 1, RcStart, QStringLiteral("14:05"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("项目比赛时间不合理！"));
    EXPECT_EQ(column(w->fgA(0), RcStart), (QStringList{QStringLiteral("09:10"), QStringLiteral("09:20")}));
    // 09:30 moves the round below by the same 20 minutes, and the unit's time cell follows.
    typeStart(w->fgA(0), 1, RcStart, QStringLiteral("09:30"));
    EXPECT_EQ(column(w->fgA(0), RcStart), (QStringList{QStringLiteral("09:30"), QStringLiteral("09:40")}));
    EXPECT_EQ(w->fgBT(0)->model().text(0, 0), QStringLiteral("09:30"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT bsTime FROM tb_ER WHERE eventID = %1 ORDER BY roundID").arg(m100)),
              (QStringList{QStringLiteral("09:30"), QStringLiteral("09:40")}));

    // The unit start to 10:45: "推迟 1小时15分"; No leaves everything.
    boxes.clear();
    boxes.answer(MsgNo);
    typeStart(w->fgBT(0), 0, 0, QStringLiteral("10:45"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("各项目都 推迟 1小时15分 开始吗？")));
    EXPECT_EQ(w->fgBT(0)->model().text(0, 0), QStringLiteral("09:30"));
    EXPECT_EQ(column(w->fgA(0), RcStart), (QStringList{QStringLiteral("09:30"), QStringLiteral("09:40")}));
    // Yes moves every round and stores the unit's start.
    boxes.answer(MsgYes);
    typeStart(w->fgBT(0), 0, 0, QStringLiteral("10:45"));
    EXPECT_EQ(column(w->fgA(0), RcStart), (QStringList{QStringLiteral("10:45"), QStringLiteral("10:55")}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gcTime FROM tb_GC WHERE gcID = 1")), QStringList{QStringLiteral("10:45")});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT bsTime FROM tb_ER WHERE eventID = %1 ORDER BY roundID").arg(m100)),
              (QStringList{QStringLiteral("10:45"), QStringLiteral("10:55")}));
    // An afternoon unit start after 22:00 is refused.
    boxes.clear();
    typeStart(w->fgBT(2), 0, 0, QStringLiteral("22:30"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("下午开始时间须在 12:00～22:00 范围内"));
    EXPECT_EQ(w->fgBT(2)->model().text(0, 0), QStringLiteral("14:30"));
}

TEST_F(FrmRcTest, ARoundThatHasRunStaysInItsUnitAndAsksBeforeItsStartMoves)
{
    days(1);
    meet.addHeat(1, m100, 1, 1);
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE eventID = %1 AND roundID = 1").arg(m100)});
    auto w = open();
    const QString rounds = QStringLiteral("SELECT eventID, roundID, gcID, timeID, bsTime FROM tb_ER ORDER BY 1, 2");
    const QStringList before = meet.rows(rounds);
    // Back to the list: refused by name, and the grids show it where it stands.
    rightDrag(w->fgA(0), 1, w->fgW(0), QPoint(20, 5));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("\r\n甲组 男子100米 预赛\r\n"))) << boxes.shown()[0].prompt.toStdString();
    EXPECT_EQ(column(w->fgA(0), RcEvent), QStringList{QStringLiteral("100米")});
    EXPECT_EQ(column(w->fgW(0), RcRound), QStringList{QStringLiteral("决")});
    EXPECT_EQ(meet.rows(rounds), before);

    // A new start asks, No the default: No keeps the start shown and stored.
    boxes.clear();
    boxes.answer(MsgNo);
    typeStart(w->fgA(0), 1, RcStart, QStringLiteral("09:40"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgExclamation | MsgDefaultButton2);
    EXPECT_EQ(column(w->fgA(0), RcStart), QStringList{QStringLiteral("09:10")});
    EXPECT_EQ(w->fgBT(0)->model().text(0, 0), QStringLiteral("09:10"));
    EXPECT_EQ(meet.rows(rounds), before);
    // Yes moves it.
    boxes.answer(MsgYes);
    typeStart(w->fgA(0), 1, RcStart, QStringLiteral("09:40"));
    EXPECT_EQ(column(w->fgA(0), RcStart), QStringList{QStringLiteral("09:40")});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT bsTime FROM tb_ER WHERE eventID = %1 AND roundID = 1").arg(m100)),
              QStringList{QStringLiteral("09:40")});

    // The date panel: a day that holds it cannot go; the panel stays open with the dates chosen.
    days(2);
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 3 WHERE eventID = %1 AND roundID = 1").arg(m100)});
    auto again = open();
    boxes.clear();
    again->cmdRQ()->click();
    again->dateE()->setDate(may1);
    again->cmdRQOK()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("修改比赛日期不能进行"))) << boxes.shown()[0].prompt.toStdString();
    EXPECT_TRUE(again->c1RQ()->isVisible());
    EXPECT_EQ(meet.count(QStringLiteral("tb_GC"), QStringLiteral("gcID >= 1")), 4);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'dateE'")).toString(), QStringLiteral("2027-05-02"));
}

TEST_F(FrmRcTest, AClashShowsItsLevelIconWithThePartnersInTheStartCells)
{
    days(1);
    const int team = meet.addTeam(1, 1, QStringLiteral("一中"));
    meet.addAthlete(7, team, QStringLiteral("张三"));
    meet.addEntry(7, 1, m100);
    meet.addEntry(7, 1, jump);
    auto w = open();
    EXPECT_TRUE(w->clashes().isEmpty());
    EXPECT_TRUE(w->fgA(0)->model().picture(1, RcStart).isNull());
    // The long jump's heats into unit 1's field grid: 08:30, 40 minutes before the 100米 heats.
    rightDrag(w->fgW(1), 1, w->fgA(1), QPoint(20, 5));
    ASSERT_EQ(column(w->fgA(1), RcStart), QStringList{QStringLiteral("08:30")});
    ASSERT_EQ(w->clashes().size(), 2);
    EXPECT_EQ(w->clashes()[0].level, 1);
    // The placed round is selected, so its partner's icon blinks: hidden first, then shown.
    ASSERT_EQ(w->blinkList(), (QList<ClashBlink>{{0, 1, 1}}));
    EXPECT_TRUE(w->fgA(0)->model().picture(1, RcStart).isNull());
    w->blinkStep();
    EXPECT_FALSE(w->fgA(0)->model().picture(1, RcStart).isNull());
    EXPECT_TRUE(w->fgA(0)->model().cellData(1, RcStart).toString().endsWith(QStringLiteral("|一中|张三|7")));
    EXPECT_EQ(meet.count(QStringLiteral("tb_JX")), 2);
    // Taken out again, the clash is gone.
    rightDrag(w->fgA(1), 1, w->fgW(1), QPoint(20, 5));
    EXPECT_TRUE(w->clashes().isEmpty());
    EXPECT_TRUE(w->fgA(0)->model().picture(1, RcStart).isNull());
}

namespace {

// Unit 1 of a one-day meet: track 100米 heats 09:10 and 200米 heats 09:40, field 跳远 heats 09:00
// and 铅球 heats 10:20. 张三 (7) is entered in all four, 李四 (8) in 100米 and 200米.
class FrmRcClashTest : public FrmRcTest {
protected:
    void SetUp() override
    {
        FrmRcTest::SetUp();
        days(1);
        m200 = meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("200米"));
        shot = meet.addCatalogueEvent(155, QStringLiteral("男子"), QStringLiteral("铅球"), QStringLiteral("田赛"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET MpG = 5")});
        for (const int e : {m200, shot}) {
            meet.addGroupEvent(1, e);
            meet.addRound(1, e, 1, 1);
        }
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛', athN = 10 WHERE roundID = 1"),
                   QStringLiteral("UPDATE tb_ER SET gcID = 1, timeID = 2, bsTime = '09:40' WHERE eventID = %1").arg(m200),
                   QStringLiteral("UPDATE tb_ER SET gcID = 1, timeID = 1, bsTime = '09:00' WHERE eventID = %1 AND roundID = 1").arg(jump),
                   QStringLiteral("UPDATE tb_ER SET gcID = 1, timeID = 2, bsTime = '10:20' WHERE eventID = %1").arg(shot)});
        const int team = meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addAthlete(7, team, QStringLiteral("张三"));
        meet.addAthlete(8, team, QStringLiteral("李四"));
        for (const int e : {m100, jump, m200, shot})
            meet.addEntry(7, 1, e);
        meet.addEntry(8, 1, m100);
        meet.addEntry(8, 1, m200);
    }
    static void clickCell(GridView *grid, int row, int col)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(row, col).center());
    }
    static bool iconShown(GridView *grid, int row) { return !grid->model().picture(row, RcStart).isNull(); }

    int m200 = 0, shot = 0;
};

} // namespace

// The timetable opened again on an unchanged meet shows the clashes of its last search and
// writes nothing; an entry changed since brings the search back.
TEST_F(FrmRcClashTest, AnOpeningWritesNothingWhileNothingChangedAndAChangedEntrySearchesAgain)
{
    const auto clashesOnOpening = [this](int *commits) {
        *commits = 0;
        sqlite3_commit_hook(sqliteHandleOf(meet.db()), [](void *n) { return ++*static_cast<int *>(n), 0; }, commits);
        auto w = open();
        sqlite3_commit_hook(sqliteHandleOf(meet.db()), nullptr, nullptr);
        QStringList found;
        for (const ClashEntry &e : w->clashes())
            found << QStringLiteral("%1:%2").arg(e.gerID % 10000).arg(e.partners.count(QStringLiteral("↓")) + 1);
        found.sort();
        w->close();
        return found;
    };
    int commits = 0;
    const QStringList first = clashesOnOpening(&commits);
    ASSERT_EQ(first.size(), 4);
    EXPECT_GT(commits, 0) << "the first opening searches and stores its search";
    const QList<QStringList> stored{meet.rows(QStringLiteral("SELECT * FROM tb_JX ORDER BY rowid")),
                                    meet.rows(QStringLiteral("SELECT * FROM tb_sys ORDER BY rowid"))};

    EXPECT_EQ(clashesOnOpening(&commits), first);
    EXPECT_EQ(commits, 0);
    EXPECT_EQ((QList<QStringList>{meet.rows(QStringLiteral("SELECT * FROM tb_JX ORDER BY rowid")),
                                  meet.rows(QStringLiteral("SELECT * FROM tb_sys ORDER BY rowid"))}),
              stored);

    // 李四 withdrawn from 200米: 100米 keeps its clashes with 张三 alone.
    meet.exec({QStringLiteral("DELETE FROM tb_Sign WHERE athID = 8 AND eventID = %1").arg(m200)});
    const QStringList after = clashesOnOpening(&commits);
    EXPECT_EQ(commits, 1);
    EXPECT_NE(after, first);
    EXPECT_EQ(meet.count(QStringLiteral("tb_JX"), QStringLiteral("athID = 8")), 0);
}

TEST_F(FrmRcClashTest, TheDetailsListThePartnersNearestFirstWithCountsMergedCellsAndNoSharedColumns)
{
    auto w = open();
    GridView *track = w->fgA(0);
    ASSERT_EQ(column(track, RcEvent), (QStringList{QStringLiteral("100米"), QStringLiteral("200米")}));
    ASSERT_EQ(column(w->fgA(1), RcEvent), (QStringList{QStringLiteral("跳远"), QStringLiteral("铅球")}));
    EXPECT_FALSE(w->c1JX()->isVisible());
    clickCell(track, 1, RcStart);
    ASSERT_TRUE(w->c1JX()->isVisible());
    EXPECT_EQ(w->c1JXCaption()->text(), QStringLiteral("甲组 男 100米 预 兼项详情"));
    GridView *jx = w->fgJX();
    EXPECT_EQ(column(jx, 2), (QStringList{QStringLiteral("跳远"), QStringLiteral("200米"), QStringLiteral("200米"), QStringLiteral("铅球")}));
    EXPECT_EQ(column(jx, 4), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(column(jx, 5), (QStringList{QStringLiteral("-10"), QStringLiteral("30"), QStringLiteral("30"), QStringLiteral("70")}));
    EXPECT_EQ(column(jx, 7), (QStringList{QStringLiteral("张三"), QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("张三")}));
    // 200米's cells stand merged over its two athletes; the names and the partners' own cells do not.
    for (const int col : {2, 4, 5, 6})
        EXPECT_EQ(jx->model().mergedRange(2, col), QRect(col, 2, 1, 2)) << col;
    EXPECT_EQ(jx->model().mergedRange(2, 7).height(), 1);
    EXPECT_EQ(jx->model().mergedRange(1, 6).height(), 1) << "the same unit under another partner";
    // Every partner in 甲组 and 男: neither column shows; the round labels do.
    EXPECT_TRUE(jx->model().colHidden(0));
    EXPECT_TRUE(jx->model().colHidden(1));
    EXPECT_FALSE(jx->model().colHidden(3));
    EXPECT_TRUE(jx->model().colHidden(8));
    EXPECT_TRUE(jx->model().colHidden(9));
    // Beside the grid, at the round's height, inside the strip.
    EXPECT_GT(w->c1JX()->x(), track->geometry().right());
    EXPECT_LE(w->c1JX()->geometry().bottom(), w->c1JX()->parentWidget()->height());

    // A smaller font refits the panel beside the same round.
    w->cmdFont()->click();
    EXPECT_TRUE(w->c1JX()->isVisible());
    EXPECT_EQ(jx->model().gridFontSize(), 9);
    EXPECT_GT(w->c1JX()->x(), w->fgA(0)->geometry().right());

    // Another cell of the grid closes it; the start cell of 200米 opens 200米's.
    clickCell(track, 2, RcEvent);
    EXPECT_FALSE(w->c1JX()->isVisible());
    clickCell(track, 2, RcStart);
    ASSERT_TRUE(w->c1JX()->isVisible());
    EXPECT_EQ(w->c1JXCaption()->text(), QStringLiteral("甲组 男 200米 预 兼项详情"));
    w->c1JXClose()->click();
    EXPECT_FALSE(w->c1JX()->isVisible());
    // A start cell without a partner list shows nothing: 100米's final is not scheduled, and the
    // empty afternoon grids have no rounds at all.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmRcClashTest, APartnerThatDoesNotBlinkShowsItsTrueGap)
{
    auto w = open();
    clickCell(w->fgA(1), 2, RcStart);
    ASSERT_TRUE(w->c1JX()->isVisible());
    // Nothing blinks any more; the details are made again from the clash entries alone.
    w->StopClashBlink();
    ASSERT_TRUE(w->blinkList().isEmpty());
    w->ShowClashDetails(1);
    ASSERT_TRUE(w->c1JX()->isVisible());
    EXPECT_EQ(w->c1JXCaption()->text(), QStringLiteral("甲组 男 铅球 预 兼项详情"));
    EXPECT_EQ(column(w->fgJX(), 2), (QStringList{QStringLiteral("200米"), QStringLiteral("100米"), QStringLiteral("跳远")}));
    EXPECT_EQ(column(w->fgJX(), 5), (QStringList{QStringLiteral("-40"), QStringLiteral("-70"), QStringLiteral("-80")}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmRcClashTest, PartnersBlinkUntilAListOrATimeCellTakesTheFocus)
{
    auto w = open();
    GridView *track = w->fgA(0), *field = w->fgA(1);
    ASSERT_TRUE(iconShown(field, 1) && iconShown(field, 2) && iconShown(track, 2));
    clickCell(track, 1, RcEvent);
    // 100米's partners blink, hidden first; 100米's own icon stays.
    EXPECT_EQ(w->blinkList().size(), 3);
    EXPECT_TRUE(w->tmJX()->isActive());
    EXPECT_EQ(w->tmJX()->interval(), 500);
    EXPECT_FALSE(iconShown(field, 1));
    EXPECT_FALSE(iconShown(field, 2));
    EXPECT_FALSE(iconShown(track, 2));
    EXPECT_TRUE(iconShown(track, 1));
    w->blinkStep();
    EXPECT_TRUE(iconShown(field, 1) && iconShown(field, 2) && iconShown(track, 2));
    w->blinkStep();
    EXPECT_FALSE(iconShown(field, 1));
    EXPECT_TRUE(w->tmJX()->isActive());

    w->fgW(0)->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->blinkList().isEmpty());
    EXPECT_FALSE(w->tmJX()->isActive());
    EXPECT_TRUE(iconShown(field, 1) && iconShown(field, 2) && iconShown(track, 2)) << "stopped with the icons shown";

    // Selecting 200米 and its start cell: its partners blink and its details open; the unit's
    // time cell taking the focus ends both.
    clickCell(track, 2, RcStart);
    EXPECT_EQ(w->blinkList().size(), 3);
    EXPECT_TRUE(w->c1JX()->isVisible());
    w->fgBT(0)->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->blinkList().isEmpty());
    EXPECT_FALSE(w->c1JX()->isVisible());
    EXPECT_TRUE(iconShown(track, 1));
}

TEST_F(FrmRcClashTest, TheThresholdsPanelWritesAndSearchesOnlyWhenTheValueChanged)
{
    meet.exec({QStringLiteral("CREATE TABLE sys_writes (n INTEGER)"),
               QStringLiteral("CREATE TRIGGER sys_upd AFTER UPDATE ON tb_sys BEGIN INSERT INTO sys_writes VALUES (1); END"),
               QStringLiteral("CREATE TRIGGER sys_ins AFTER INSERT ON tb_sys BEGIN INSERT INTO sys_writes VALUES (1); END")});
    auto w = open();
    const int writesAtOpen = meet.count(QStringLiteral("sys_writes"));
    int searches = 0;
    w->FindClashes = [&searches](frmRC &) { ++searches; };
    EXPECT_EQ(w->lbJX()->text(), QStringLiteral("兼项预警(分钟)"));
    EXPECT_EQ(w->lbJXws(1)->text(), QStringLiteral("≤60"));
    EXPECT_EQ(w->imgJXmSet()->toolTip(), QStringLiteral("兼项预警时间设置"));

    w->imgJXmSet()->click();
    ASSERT_TRUE(w->c1JXm()->isVisible());
    EXPECT_FALSE(w->cmdRQ()->isEnabled()) << "the rest of the window waits for the panel";
    EXPECT_FALSE(w->fgA(0)->isEnabled());
    QStringList shown;
    for (int level = 0; level < 4; ++level)
        shown << w->cbJXm(level)->currentText();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("30"), QStringLiteral("60"), QStringLiteral("90"), QStringLiteral("120")}));
    w->cmdJXmOK()->click();
    EXPECT_FALSE(w->c1JXm()->isVisible());
    EXPECT_TRUE(w->cmdRQ()->isEnabled());
    EXPECT_EQ(searches, 0);
    EXPECT_EQ(meet.count(QStringLiteral("sys_writes")), writesAtOpen) << "unchanged thresholds write nothing";

    // Level 2 switched off: written, searched, and its legend hidden.
    w->imgJXmSet()->click();
    w->cbJXm(2)->setCurrentIndex(0);
    w->cmdJXmOK()->click();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'RC' AND Name = 'JXm'")),
              QStringList{QStringLiteral("30|60|0|120")});
    EXPECT_EQ(w->clashThresholds(), (QList<int>{30, 60, 0, 120}));
    EXPECT_TRUE(w->img(2)->isHidden());
    EXPECT_TRUE(w->lbJXws(2)->isHidden());
    EXPECT_FALSE(w->img(3)->isHidden());
    EXPECT_EQ(w->lbJXws(3)->text(), QStringLiteral("≤120"));

    // A window opened on these thresholds hides the level-2 legend from the start, and a stored
    // value the lists do not offer comes back unchanged.
    meet.exec({QStringLiteral("UPDATE tb_sys SET vval = '30|50|0|120' WHERE Type = 'RC' AND Name = 'JXm'")});
    w.reset();
    auto again = open();
    EXPECT_TRUE(again->img(2)->isHidden());
    int more = 0;
    again->FindClashes = [&more](frmRC &) { ++more; };
    again->imgJXmSet()->click();
    EXPECT_EQ(again->cbJXm(1)->currentText(), QStringLiteral("50"));
    EXPECT_EQ(again->cbJXm(2)->currentText(), QString());
    again->cmdJXmOK()->click();
    EXPECT_EQ(more, 0);
}
