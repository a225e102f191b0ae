// The heat window's hand edits with the mouse and the keys, as the operator makes them: cells
// and heats dragged with the right button (onto an empty lane, onto an entrant, onto the
// headers, out of the grid), a heat moved over a finished one, cells marked with S and swapped
// with D (also on the numeric pad and by double-clicks, also in the wrapped display), a
// position added, and the video button during the meet.
#include "scheduling/ui/frmfz.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The men's 100 m first round during the meet, in four heats of two: athlete 100 + 10·heat +
// lane, of 一中 in odd lanes and 二中 in even ones; eight lanes.
class FrmFzEditByHandTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        const int t1 = meet.addTeam(1, 1, QStringLiteral("一中"));
        const int t2 = meet.addTeam(1, 2, QStringLiteral("二中"));
        e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET NpG = 8, Lines = 8")});
        meet.addGroupEvent(1, e100);
        meet.addRound(1, e100, 0, 4, 0, QStringLiteral("Y"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛'")});
        for (int h = 1; h <= 4; ++h) {
            meet.addHeat(1, e100, 0, h);
            for (int lane = 1; lane <= 2; ++lane) {
                const int id = 100 + 10 * h + lane;
                meet.addAthlete(id, lane == 1 ? t1 : t2, QStringLiteral("百米%1").arg(id));
                meet.addEntry(id, 1, e100);
                meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID)"
                                          " VALUES (1, %1, 0, %2, %3, %4)")
                               .arg(e100).arg(h).arg(lane).arg(id)});
            }
        }
        meet.addHeat(1, e100, 0, 100);
    }

    std::unique_ptr<frmFZ> openInMeet(QSize size = QSize(1400, 900))
    {
        ctx.GameBegun = true;
        HeatWindowHandOver h;
        h.FZGerID = QString::number(1000000 + e100 * 100);
        auto w = std::make_unique<frmFZ>(ctx, meet.da(), context, h);
        w->tmLoad()->stop();
        w->resize(size);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    QString placeOf(int athID)
    {
        return meet.value(QStringLiteral("SELECT sgID || ':' || LO FROM tb_Result WHERE roundID = 0 AND athID = %1").arg(athID))
            .toString();
    }
    QString heatRows()
    {
        return meet.value(QStringLiteral("SELECT group_concat(sgID, ' ') FROM (SELECT sgID FROM tb_SG ORDER BY sgID)"))
            .toString();
    }
    static QWidget *viewportOf(frmFZ &w) { return w.fgFZ()->viewport(); }
    static QPoint at(frmFZ &w, int row, int col) { return w.fgFZ()->cellRect(row, col).center(); }
    // A right-button drag from one cell to another, moving over the way.
    static void drag(frmFZ &w, int fromRow, int fromCol, int toRow, int toCol)
    {
        QWidget *v = viewportOf(w);
        QTest::mousePress(v, Qt::RightButton, {}, at(w, fromRow, fromCol));
        QTest::mouseMove(v, (at(w, fromRow, fromCol) + at(w, toRow, toCol)) / 2);
        QTest::mouseMove(v, at(w, toRow, toCol));
        QTest::mouseRelease(v, Qt::RightButton, {}, at(w, toRow, toCol));
    }
    // A double-click as the operator makes it: press, release, the double-click, release.
    static void doubleClick(frmFZ &w, int row, int col)
    {
        QWidget *v = viewportOf(w);
        QTest::mouseClick(v, Qt::LeftButton, {}, at(w, row, col));
        QTest::mouseDClick(v, Qt::LeftButton, {}, at(w, row, col));
        QTest::mouseRelease(v, Qt::LeftButton, {}, at(w, row, col));
    }
    static qint64 idAt(frmFZ &w, int row, int col) { return w.fgFZ()->model().cellData(row, col).toLongLong(); }

    AppContext ctx;
    SchedulingWindowContext context{&ctx, nullptr, {}, {}};
    FixtureMeet meet;
    MsgBoxHook boxes;
    int e100 = 0;
};

TEST_F(FrmFzEditByHandTest, ACellDraggedOntoAnEmptyLaneOrAnEntrantIsWrittenAndTheHeadersTakeNothing)
{
    auto w = openInMeet();
    ASSERT_FALSE(w->MLpG);
    ASSERT_GE(w->heats().positions(), 5);
    // onto the empty lane 5 of heat 3
    drag(*w, 1, 1, 3, 5);
    EXPECT_EQ(placeOf(111), QStringLiteral("3:5"));
    EXPECT_TRUE(w->heats().isFree(1, 1));
    EXPECT_EQ(idAt(*w, 3, 5), 111);
    EXPECT_EQ(w->fgFZ()->row(), 3) << "the entrant is selected where it went";
    EXPECT_EQ(w->fgFZ()->col(), 5);
    EXPECT_TRUE(w->dragTag().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the drag's pointer is given back";
    // onto another entrant: both exchange heat and lane
    drag(*w, 2, 2, 4, 1);
    EXPECT_EQ(placeOf(122), QStringLiteral("4:1"));
    EXPECT_EQ(placeOf(141), QStringLiteral("2:2"));
    // onto the position header and onto a caption: nothing moves
    drag(*w, 2, 1, 0, 3);
    drag(*w, 2, 1, 3, 0);
    EXPECT_EQ(placeOf(121), QStringLiteral("2:1"));
    EXPECT_EQ(idAt(*w, 2, 1), 121);
    // an empty cell is not dragged
    drag(*w, 1, 1, 2, 1);
    EXPECT_EQ(placeOf(121), QStringLiteral("2:1"));
}

TEST_F(FrmFzEditByHandTest, TheDragShowsItsOwnPicturesAndEndsWhenThePointerLeavesTheGrid)
{
    auto w = openInMeet();
    QWidget *v = viewportOf(*w);
    QTest::mousePress(v, Qt::RightButton, {}, at(*w, 1, 1));
    EXPECT_EQ(w->dragTag(), QStringLiteral("|M"));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    const QPixmap cell = QGuiApplication::overrideCursor()->pixmap();
    EXPECT_FALSE(cell.isNull()) << "a picture of our own";
    QTest::mouseMove(v, at(*w, 0, 3));
    EXPECT_NE(QGuiApplication::overrideCursor()->pixmap().toImage(), cell.toImage()) << "no drop on the header";
    QTest::mouseMove(v, at(*w, 2, 4));
    EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().toImage(), cell.toImage());
    // out of the grid and back: the drag has ended
    QTest::mouseMove(v, QPoint(v->width() + 40, v->height() / 2));
    EXPECT_TRUE(w->dragTag().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QTest::mouseMove(v, at(*w, 2, 4));
    QTest::mouseRelease(v, Qt::RightButton, {}, at(*w, 2, 4));
    EXPECT_EQ(placeOf(111), QStringLiteral("1:1"));
    EXPECT_TRUE(w->heats().isFree(2, 4));
}

TEST_F(FrmFzEditByHandTest, HeatThreeOfFourDraggedOntoHeatOneMovesItsAthletesAndKeepsTheHeatRows)
{
    auto w = openInMeet();
    const QString rows = heatRows();
    // A caption ending in "测试" keeps it where it stands.
    w->fgFZ()->model().setText(4, 0, QStringLiteral("4组测试"));
    QWidget *v = viewportOf(*w);
    QTest::mousePress(v, Qt::RightButton, {}, at(*w, 3, 0));
    EXPECT_EQ(w->dragTag(), QStringLiteral("3|R"));
    QTest::mouseMove(v, at(*w, 1, 0));
    QTest::mouseRelease(v, Qt::RightButton, {}, at(*w, 1, 2));
    EXPECT_EQ(placeOf(131), QStringLiteral("1:1"));
    EXPECT_EQ(placeOf(132), QStringLiteral("1:2"));
    EXPECT_EQ(placeOf(111), QStringLiteral("2:1"));
    EXPECT_EQ(placeOf(122), QStringLiteral("3:2"));
    EXPECT_EQ(placeOf(141), QStringLiteral("4:1"));
    EXPECT_EQ(heatRows(), rows) << "no heat row added or lost";
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("sgID = 255")), 0);
    const GridModel &g = w->fgFZ()->model();
    EXPECT_EQ(idAt(*w, 1, 1), 131);
    EXPECT_EQ(idAt(*w, 2, 1), 111);
    EXPECT_EQ(g.text(1, 0), QStringLiteral("1组"));
    EXPECT_EQ(g.text(3, 0), QStringLiteral("3组"));
    EXPECT_EQ(g.text(4, 0), QStringLiteral("4组测试"));
    EXPECT_TRUE(w->dragTag().isEmpty());
}

TEST_F(FrmFzEditByHandTest, AHeatIsNotMovedOverAFinishedOne)
{
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE sgID = 2")});
    auto w = openInMeet();
    drag(*w, 3, 0, 1, 0);
    EXPECT_EQ(placeOf(131), QStringLiteral("3:1"));
    EXPECT_EQ(idAt(*w, 3, 1), 131) << "the grid stands as the rows do";
    EXPECT_FALSE(boxes.shown().isEmpty());
    // heat 4 onto heat 3 passes no finished heat
    drag(*w, 4, 0, 3, 0);
    EXPECT_EQ(placeOf(141), QStringLiteral("3:1"));
    EXPECT_EQ(placeOf(131), QStringLiteral("4:1"));
}

TEST_F(FrmFzEditByHandTest, MarkedWithSMovedAndSwappedWithDThenDAgainDoesNothing)
{
    auto w = openInMeet();
    GridView *g = w->fgFZ();
    g->setFocus();
    ASSERT_TRUE(g->select(1, 2));
    QTest::keyClick(g, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->markedCell(), (QPair<int, int>{-1, -1})) << "a shortcut marks nothing";
    QTest::keyClick(g, Qt::Key_S);
    EXPECT_EQ(w->markedCell(), (QPair<int, int>{1, 2}));
    EXPECT_EQ(g->model().backColor(1, 2), QColor(Qt::white));
    EXPECT_EQ(g->model().foreColor(1, 2), QColor(Qt::blue));
    QTest::keyClick(g, Qt::Key_Down);
    QTest::keyClick(g, Qt::Key_Down);
    ASSERT_EQ(g->row(), 3);
    EXPECT_EQ(g->model().backColor(1, 2), QColor(Qt::white)) << "the mark stays in sight";
    QTest::keyClick(g, Qt::Key_D);
    EXPECT_EQ(placeOf(112), QStringLiteral("3:2"));
    EXPECT_EQ(placeOf(132), QStringLiteral("1:2"));
    EXPECT_EQ(w->markedCell(), (QPair<int, int>{-1, -1}));
    EXPECT_NE(g->model().backColor(1, 2), QColor(Qt::white));
    EXPECT_FALSE(g->model().bold(1, 2));
    QTest::keyClick(g, Qt::Key_Up);
    QTest::keyClick(g, Qt::Key_D);
    EXPECT_EQ(placeOf(112), QStringLiteral("3:2"));
    EXPECT_EQ(placeOf(122), QStringLiteral("2:2"));
    // the numeric pad's 0 and 1
    ASSERT_TRUE(g->select(4, 1));
    QTest::keyClick(g, Qt::Key_0, Qt::KeypadModifier);
    ASSERT_TRUE(g->select(4, 6));
    QTest::keyClick(g, Qt::Key_1, Qt::KeypadModifier);
    EXPECT_EQ(placeOf(141), QStringLiteral("4:6"));
    // the top row's digits too
    QTest::keyClick(g, Qt::Key_0);
    ASSERT_TRUE(g->select(4, 1));
    QTest::keyClick(g, Qt::Key_1);
    EXPECT_EQ(placeOf(141), QStringLiteral("4:1"));
}

TEST_F(FrmFzEditByHandTest, TheFirstDoubleClickSwapsTheNextMarks)
{
    auto w = openInMeet();
    EXPECT_FALSE(w->dblClickMarks());
    doubleClick(*w, 1, 1);
    EXPECT_TRUE(w->dblClickMarks()) << "a swap with nothing marked";
    EXPECT_EQ(w->markedCell(), (QPair<int, int>{-1, -1}));
    doubleClick(*w, 1, 1);
    EXPECT_EQ(w->markedCell(), (QPair<int, int>{1, 1}));
    // the position header toggles nothing
    doubleClick(*w, 0, 4);
    EXPECT_FALSE(w->dblClickMarks());
    EXPECT_EQ(w->markedCell(), (QPair<int, int>{1, 1}));
    doubleClick(*w, 2, 4);
    EXPECT_EQ(placeOf(111), QStringLiteral("2:4"));
    EXPECT_TRUE(w->dblClickMarks());
}

TEST_F(FrmFzEditByHandTest, InTheWrappedDisplayAKeySwapReadsCaptionsAndHeaderLines)
{
    meet.exec({QStringLiteral("UPDATE tb_Result SET LO = LO + 9 WHERE sgID = 1")});
    auto w = openInMeet(QSize(1, 1)); // at its least size
    w->resize(w->minimumSize());
    QCoreApplication::processEvents();
    w->cpXM_Change();
    ASSERT_TRUE(w->MLpG) << "eleven positions do not fit across";
    GridView *g = w->fgFZ();
    const GridModel &m = g->model();
    int from = -1, fromCol = -1, to = -1, toCol = -1;
    for (int r = 1; r < m.rows(); r += 2)
        for (int c = 1; c < m.cols(); ++c) {
            if (m.cellData(r, c).toLongLong() == 111)
                from = r, fromCol = c;
            if (m.cellData(r, c).toLongLong() == 142)
                to = r, toCol = c;
        }
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    ASSERT_NE(from, to) << "on different lines";
    g->setFocus();
    ASSERT_TRUE(g->select(from, fromCol));
    QTest::keyClick(g, Qt::Key_S);
    ASSERT_TRUE(g->select(to, toCol));
    QTest::keyClick(g, Qt::Key_D);
    EXPECT_EQ(placeOf(111), QStringLiteral("4:2"));
    EXPECT_EQ(placeOf(142), QStringLiteral("1:10"));
    // neither a header line nor a heat's caption is dragged here
    drag(*w, from - 1, fromCol, to, toCol);
    EXPECT_EQ(placeOf(142), QStringLiteral("1:10"));
    QTest::mousePress(viewportOf(*w), Qt::RightButton, {}, at(*w, to, 0));
    EXPECT_TRUE(w->dragTag().isEmpty());
    QTest::mouseRelease(viewportOf(*w), Qt::RightButton, {}, at(*w, from, 0));
    EXPECT_EQ(placeOf(111), QStringLiteral("4:2"));
}

TEST_F(FrmFzEditByHandTest, AnAddedPositionIsSelectedAndWritesNothing)
{
    auto w = openInMeet();
    const int before = w->heats().positions();
    const int rows = meet.count(QStringLiteral("tb_Result"));
    ASSERT_TRUE(w->cmdAddCol()->isVisible());
    w->cmdAddCol()->click();
    EXPECT_EQ(w->heats().positions(), before + 1);
    const GridModel &g = w->fgFZ()->model();
    EXPECT_EQ(g.cols(), before + 2);
    EXPECT_EQ(g.text(0, before + 1), QString::number(before + 1));
    EXPECT_EQ(w->fgFZ()->row(), 1);
    EXPECT_EQ(w->fgFZ()->col(), before + 1);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), rows);
    // the new lane takes an entrant by a drag
    drag(*w, 2, 1, 1, before + 1);
    EXPECT_EQ(placeOf(121), QStringLiteral("1:%1").arg(before + 1));
    // and an added heat is selected at its first position
    boxes.answer(MsgYes);
    w->cmdAddRow()->click();
    EXPECT_EQ(w->fgFZ()->row(), 5);
    EXPECT_EQ(w->fgFZ()->col(), 1);
}

TEST_F(FrmFzEditByHandTest, DuringTheMeetTheVideoButtonOffersThePanelsVideos)
{
    auto w = openInMeet();
    ASSERT_TRUE(w->windowTitle().endsWith(QStringLiteral("赛中修改")));
    EXPECT_TRUE(w->imgV()->isVisible());
    w->imgV()->click();
    EXPECT_TRUE(w->muSZXG()->isVisible());
    w->muSZXG()->hide();
}

TEST_F(FrmFzEditByHandTest, BeforeTheMeetTheVideoButtonOpensNoMenu)
{
    auto w = std::make_unique<frmFZ>(ctx, meet.da(), context, HeatWindowHandOver{});
    w->tmLoad()->stop();
    w->show();
    ASSERT_TRUE(w->windowTitle().endsWith(QStringLiteral("赛前分组")));
    w->imgV_Click();
    EXPECT_FALSE(w->muSZXG()->isVisible());
}

TEST_F(FrmFzEditByHandTest, TheCopiesLabelShowsTheSpinnersValue)
{
    auto w = openInMeet();
    w->UpDownN()->setValue(3);
    EXPECT_EQ(w->lbN()->text(), QStringLiteral("3"));
}

} // namespace
