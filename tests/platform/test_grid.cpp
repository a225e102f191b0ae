#include "platform/gridmodel.h"
#include "platform/twips.h"
#include "platform/ui/gridview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>
#include <functional>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// A shown editable grid of 2 fixed rows and 1 fixed column with a log of its signals.
class GridTest : public testing::Test {
protected:
    void SetUp() override
    {
        GridModel &m = grid.model();
        m.setCols(5);
        m.setRows(12);
        m.setFixedRows(2);
        m.setFixedCols(1);
        for (int r = 2; r < m.rows(); ++r)
            for (int c = 1; c < m.cols(); ++c)
                m.setText(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        grid.setEditable(true);
        grid.resize(500, 200);
        grid.show();
        connectLog();
        grid.select(2, 1);
        log.clear();
    }

    void connectLog()
    {
        auto add = [this](const QString &s) { log.append(s); };
        QObject::connect(&grid, &GridView::keyDown, [add](int *, Qt::KeyboardModifiers) { add("keyDown"); });
        QObject::connect(&grid, &GridView::keyPress, [add](int *k) { add(QStringLiteral("keyPress %1").arg(*k)); });
        QObject::connect(&grid, &GridView::beforeEdit, [add](int r, int c, bool *) { add(QStringLiteral("beforeEdit %1,%2").arg(r).arg(c)); });
        QObject::connect(&grid, &GridView::startEditing, [add](int, int, bool *) { add("startEdit"); });
        QObject::connect(&grid, &GridView::keyPressEdit, [add](int, int, int *k) { add(QStringLiteral("keyPressEdit %1").arg(*k)); });
        QObject::connect(&grid, &GridView::validateEdit, [this, add](int r, int c, bool *cancel) {
            add(QStringLiteral("validateEdit %1,%2 %3").arg(r).arg(c).arg(grid.editText()));
            *cancel = refuse;
        });
        QObject::connect(&grid, &GridView::afterEdit, [add](int r, int c) { add(QStringLiteral("afterEdit %1,%2").arg(r).arg(c)); });
        QObject::connect(&grid, &GridView::comboDropDown, [add](int, int) { add("comboDropDown"); });
        QObject::connect(&grid, &GridView::comboCloseUp, [this, add](int, int, bool *finish) {
            add(QStringLiteral("comboCloseUp %1").arg(grid.comboData().toString()));
            *finish = finishCombo;
        });
        QObject::connect(&grid, &GridView::beforeRowColChange, [this, add](int, int, int r, int c, bool *cancel) {
            add(QStringLiteral("beforeRowColChange %1,%2").arg(r).arg(c));
            *cancel = refuseMove;
        });
        QObject::connect(&grid, &GridView::leaveCell, [add] { add("leaveCell"); });
        QObject::connect(&grid, &GridView::enterCell, [add] { add("enterCell"); });
        QObject::connect(&grid, &GridView::rowColChange, [add] { add("rowColChange"); });
        QObject::connect(&grid, &GridView::afterRowColChange, [add](int or_, int oc, int r, int c) {
            add(QStringLiteral("afterRowColChange %1,%2>%3,%4").arg(or_).arg(oc).arg(r).arg(c));
        });
        QObject::connect(&grid, &GridView::afterScroll, [add](int ot, int, int nt, int) { add(QStringLiteral("afterScroll %1>%2").arg(ot).arg(nt)); });
        QObject::connect(&grid, &GridView::dragDrop, [add](int fr, int fc, int tr, int tc) {
            add(QStringLiteral("dragDrop %1,%2>%3,%4").arg(fr).arg(fc).arg(tr).arg(tc));
        });
        QObject::connect(&grid, &GridView::dragCancel, [add] { add("dragCancel"); });
    }

    QPoint centre(int row, int col) const { return grid.cellRect(row, col).center(); }

    GridView grid;
    QStringList log;
    bool refuse = false;
    bool refuseMove = false;
    bool finishCombo = true;
};

// The fixture's grid in an active window after a line edit; the fixture owns the grid, so it
// leaves the window before the window goes.
struct GridBesideAnEdit {
    explicit GridBesideAnEdit(GridView &grid) : grid(grid)
    {
        grid.setParent(&window);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    ~GridBesideAnEdit() { grid.setParent(nullptr); }
    bool active() { return QTest::qWaitForWindowActive(&window); }

    GridView &grid;
    QWidget window;
    QLineEdit outside{&window};
};

} // namespace

TEST_F(GridTest, TypedEditFiresEventsInOrder)
{
    QTest::keyClick(&grid, Qt::Key_A);
    ASSERT_TRUE(grid.isEditing());
    QTest::keyClicks(grid.lineEditor(), "b");
    QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.model().text(2, 1), "ab");
    const QStringList expected{"keyDown", "keyPress 97", "beforeEdit 2,1", "startEdit", "keyPressEdit 97",
                               "keyPressEdit 98", "keyPressEdit 13", "validateEdit 2,1 ab", "afterEdit 2,1"};
    EXPECT_EQ(log, expected);
}

TEST_F(GridTest, RefusedValidationKeepsOldValueAndEditor)
{
    refuse = true;
    QTest::keyClicks(&grid, "new");
    QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
    EXPECT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.lineEditor()->text(), "new");
    EXPECT_EQ(grid.model().text(2, 1), "r2c1");
    EXPECT_FALSE(log.contains("afterEdit 2,1"));

    // A refused edit also stops the cursor from leaving the cell.
    EXPECT_FALSE(grid.select(3, 1));
    EXPECT_EQ(grid.row(), 2);

    QTest::keyClick(grid.lineEditor(), Qt::Key_Escape);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.model().text(2, 1), "r2c1");
}

TEST_F(GridTest, ValidationMayRewriteTheEditText)
{
    QObject::connect(&grid, &GridView::validateEdit, [this](int, int, bool *) { grid.setEditText(grid.editText().trimmed().toUpper()); });
    ASSERT_TRUE(grid.startEdit());
    grid.lineEditor()->setText("  abc ");
    EXPECT_TRUE(grid.finishEdit(true));
    EXPECT_EQ(grid.model().text(2, 1), "ABC");
}

TEST_F(GridTest, KeyPressEditMaySwallowOrReplaceKeys)
{
    QObject::connect(&grid, &GridView::keyPressEdit, [](int, int, int *key) {
        if (*key == 22)
            *key = 0; // no paste
        else if (*key == '*')
            *key = 0x00D7; // "×"
    });
    QGuiApplication::clipboard()->setText("pasted");
    ASSERT_TRUE(grid.startEdit());
    grid.lineEditor()->clear();
    QTest::keyClicks(grid.lineEditor(), "4*1");
    QTest::keyClick(grid.lineEditor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.lineEditor()->text(), QStringLiteral("4×1"));
    EXPECT_TRUE(log.contains("keyPressEdit 22"));
}

TEST_F(GridTest, CheckCellTogglesAndReports)
{
    grid.model().setCheck(3, 2, GridCheck::Unchecked);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(3, 2));
    EXPECT_EQ(grid.model().check(3, 2), GridCheck::Checked);
    const qsizetype start = log.indexOf("beforeEdit 3,2");
    ASSERT_GE(start, 0);
    EXPECT_EQ(log.mid(start), (QStringList{"beforeEdit 3,2", "validateEdit 3,2 1", "afterEdit 3,2"}));

    // Space toggles back; a refusal leaves the box as it is.
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.model().check(3, 2), GridCheck::Unchecked);
    refuse = true;
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.model().check(3, 2), GridCheck::Unchecked);
}

TEST_F(GridTest, CellsThatMayNotBeEditedRefuseEdits)
{
    struct Case {
        const char *name;
        int row, col;
        std::function<void(GridView &)> setup;
    };
    const Case cases[] = {
        {"locked cell", 4, 2, [](GridView &g) { g.model().setCellLocked(4, 2, true); }},
        {"locked column", 4, 3, [](GridView &g) { g.model().setColLocked(3, true); }},
        {"fixed column", 4, 0, [](GridView &) {}},
        {"grid not editable", 5, 1, [](GridView &g) { g.setEditable(false); }},
    };
    for (const Case &c : cases) {
        c.setup(grid);
        grid.select(c.row, c.col);
        log.clear();
        const QString before = grid.model().text(c.row, c.col);
        EXPECT_FALSE(grid.isCellEditable(c.row, c.col)) << c.name;
        EXPECT_FALSE(grid.startEdit()) << c.name;
        QTest::keyClicks(&grid, "x");
        EXPECT_FALSE(grid.isEditing()) << c.name;
        EXPECT_EQ(grid.model().text(c.row, c.col), before) << c.name;
        EXPECT_FALSE(log.join(' ').contains("beforeEdit")) << c.name;
    }
    // A locked cell also takes no paste.
    grid.setEditable(true);
    grid.setAutoPaste(true);
    grid.select(4, 2);
    grid.pasteText("p");
    EXPECT_EQ(grid.model().text(4, 2), "r4c2");
}

TEST_F(GridTest, EditMaskRefusesWrongCharacters)
{
    grid.model().setColEditMask(2, "##.##");
    grid.model().setCellEditMask(3, 2, "####-##-##");
    grid.model().setText(2, 2, "");
    grid.select(2, 2);
    QTest::keyClicks(&grid, "1a2");
    ASSERT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.editText(), "12.  ");
    QTest::keyClicks(grid.lineEditor(), "x34");
    QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
    EXPECT_EQ(grid.model().text(2, 2), "12.34");

    // The cell's own mask wins over the column's.
    grid.select(3, 2);
    grid.model().setText(3, 2, "");
    QTest::keyClicks(&grid, "20250102");
    QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
    EXPECT_EQ(grid.model().text(3, 2), "2025-01-02");
}

TEST_F(GridTest, EveryWayIntoAMaskedEditorTakesTypedDigitsFromTheFirstPlace)
{
    grid.model().setColEditMask(2, "##.##");
    // The editor opened over cell (2, 2), each way an operator opens it.
    const QList<std::pair<const char *, std::function<void()>>> ways{
        {"a key", [&] { grid.select(2, 2); }},
        {"F2", [&] { grid.select(2, 2); QTest::keyClick(&grid, Qt::Key_F2); }},
        {"a click on the current cell", [&] {
             grid.select(2, 2);
             QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(2, 2));
         }},
        {"a double-click on another cell", [&] {
             grid.select(1, 1);
             QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, centre(2, 2));
         }},
        // The first click opens the editor; the second lands in it, on the digits at the right.
        {"a double-click on the current cell", [&] {
             grid.select(2, 2);
             QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(2, 2));
             ASSERT_NE(grid.lineEditor(), nullptr);
             QLineEdit *line = grid.lineEditor();
             QTest::mouseDClick(line, Qt::LeftButton, {}, QPoint(line->width() - 4, line->height() / 2));
         }},
    };
    for (const auto &[way, open] : ways) {
        grid.model().setText(2, 2, "");
        open();
        QTest::keyClicks(&grid, "1050");
        ASSERT_TRUE(grid.isEditing()) << way;
        QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
        EXPECT_EQ(grid.model().text(2, 2), "10.50") << way;
    }
}

TEST_F(GridTest, DropDownCommitsItemTextAndData)
{
    grid.model().setColComboList(3, {{QStringLiteral("决赛"), -1, {}},
                                     {QStringLiteral("预赛＋决赛"), 0, {}},
                                     {QStringLiteral("规则甲"), 7, QStringLiteral("说明")}});
    grid.select(4, 3);
    log.clear();
    ASSERT_TRUE(grid.startEdit());
    QComboBox *combo = grid.comboEditor();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), QStringLiteral("规则甲  说明"));
    combo->showPopup();
    combo->view()->setCurrentIndex(combo->model()->index(2, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.model().text(4, 3), QStringLiteral("规则甲"));
    EXPECT_EQ(grid.model().cellData(4, 3).toInt(), 7);
    const QStringList expected{"beforeEdit 4,3", "startEdit", "comboDropDown", "comboCloseUp 7",
                               QStringLiteral("validateEdit 4,3 规则甲"), "afterEdit 4,3"};
    EXPECT_EQ(log, expected);
}

TEST_F(GridTest, DropDownListOpensOverTheCellWithTallItems)
{
    grid.model().setColComboList(2, {{"a", 1, {}}, {"b", 2, {}}});
    grid.model().setColComboList(3, {{"a", 1, {}}, {"b", 2, {}}});
    grid.setComboListToRightEdge(3);
    for (const int col : {2, 3}) {
        grid.select(4, col);
        ASSERT_TRUE(grid.startEdit());
        QComboBox *combo = grid.comboEditor();
        combo->showPopup();
        const QRect cell = grid.cellRect(4, col);
        const QRect list = combo->view()->window()->geometry();
        const int width = col == 2 ? cell.width() : grid.viewport()->width() - cell.left();
        EXPECT_EQ(list.width(), width) << col;
        EXPECT_EQ(list.height(), std::min(600, grid.screen()->availableGeometry().height())) << col;
        EXPECT_EQ(combo->view()->visualRect(combo->model()->index(1, 0)).height(), 30) << col;
        combo->hidePopup();
        grid.finishEdit(false);
    }
}

TEST_F(GridTest, ComboCloseUpMayKeepTheEditOpen)
{
    finishCombo = false;
    grid.model().setColComboList(3, {{"a", 1, {}}, {"b", 2, {}}});
    grid.select(4, 3);
    ASSERT_TRUE(grid.startEdit());
    grid.comboEditor()->showPopup();
    grid.comboEditor()->view()->setCurrentIndex(grid.comboEditor()->model()->index(1, 0));
    QTest::keyClick(grid.comboEditor()->view(), Qt::Key_Return);
    EXPECT_TRUE(grid.isEditing());
    EXPECT_EQ(grid.comboIndex(), 1);
    EXPECT_EQ(grid.model().text(4, 3), "r4c3");
}

TEST_F(GridTest, PasteFiresEditEventsPerEditableCell)
{
    grid.setAutoPaste(true);
    grid.model().setCellLocked(2, 2, true);
    QGuiApplication::clipboard()->setText("x\ty\r\nz\r\n");
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    const QStringList expected{"keyPress 22", "beforeEdit 2,1", "validateEdit 2,1 x", "afterEdit 2,1",
                               "beforeEdit 3,1", "validateEdit 3,1 z", "afterEdit 3,1"};
    EXPECT_EQ(log.mid(log.indexOf("keyPress 22")), expected);
    EXPECT_EQ(grid.model().text(2, 1), "x");
    EXPECT_EQ(grid.model().text(2, 2), "r2c2");
    EXPECT_EQ(grid.model().text(3, 1), "z");

    // A refused cell keeps its text; the handler may also swallow the paste key.
    refuse = true;
    grid.pasteText("w");
    EXPECT_EQ(grid.model().text(2, 1), "x");
    QObject::connect(&grid, &GridView::keyPress, [](int *k) { *k = 0; });
    refuse = false;
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.model().text(2, 1), "x");
}

TEST_F(GridTest, CursorMovesFireEventsAndMayBeRefused)
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(3, 2));
    EXPECT_EQ(log.mid(0, 5), (QStringList{"beforeRowColChange 3,2", "leaveCell", "enterCell", "rowColChange",
                                          "afterRowColChange 2,1>3,2"}));
    refuseMove = true;
    log.clear();
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.row(), 3);
    EXPECT_EQ(log, (QStringList{"keyDown", "beforeRowColChange 4,2"}));

    // Clicking a fixed cell never moves the cursor.
    refuseMove = false;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(0, 3));
    EXPECT_EQ(grid.row(), 3);
}

TEST_F(GridTest, MovingAwayCommitsTheOpenEdit)
{
    QTest::keyClicks(&grid, "q");
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(3, 1));
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.model().text(2, 1), "q");
    EXPECT_LT(log.indexOf("afterEdit 2,1"), log.indexOf("beforeRowColChange 3,1"));
}

TEST_F(GridTest, KeyboardSkipsHiddenRowsAndScrollingIsReported)
{
    grid.model().setRows(40);
    grid.model().setRowHidden(3, true);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.row(), 4);

    log.clear();
    grid.setTopRow(6);
    EXPECT_EQ(log, QStringList{"afterScroll 2>6"});
    EXPECT_FALSE(grid.rowIsVisible(4));
    // A user move to a row out of view scrolls it in.
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_TRUE(grid.rowIsVisible(grid.row()));
}

TEST_F(GridTest, AGridAtItsStartStaysThereWhenItsFixedPartChanges)
{
    grid.model().setFixedCols(0);
    grid.model().setFixedRows(1);
    EXPECT_EQ(grid.leftCol(), 0);
    EXPECT_EQ(grid.topRow(), 1);
    grid.model().setFixedCols(2);
    EXPECT_EQ(grid.leftCol(), 2);
    // A grid scrolled away keeps its place.
    grid.model().setRows(40);
    grid.setTopRow(6);
    grid.select(8, 2);
    grid.model().setFixedRows(0);
    EXPECT_EQ(grid.topRow(), 6);
}

// Frozen columns stay in view when the grid scrolls to its last column, and stay cells to
// click and type into.
TEST_F(GridTest, FrozenColumnsStayInViewAndTakeTyping)
{
    GridModel &m = grid.model();
    m.setCols(30);
    for (int c = 0; c < m.cols(); ++c)
        m.setColWidth(c, 1200);
    grid.setFrozenCols(3);
    EXPECT_EQ(grid.frozenCols(), 3);
    grid.select(4, 29);
    EXPECT_GT(grid.leftCol(), 3);
    for (const int c : {0, 1, 2, 29})
        EXPECT_TRUE(grid.colIsVisible(c)) << c;
    EXPECT_FALSE(grid.colIsVisible(3));
    // A click on the frozen column 2 makes its cell current; typing edits it.
    const QRect cell = grid.cellRect(4, 2);
    EXPECT_TRUE(grid.viewport()->rect().contains(cell.center()));
    const int left = grid.leftCol();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(grid.row(), 4);
    EXPECT_EQ(grid.col(), 2);
    EXPECT_EQ(grid.leftCol(), left); // the view did not scroll back for it
    QTest::keyClicks(&grid, QStringLiteral("x"));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(m.text(4, 2), QStringLiteral("x"));
    // Frozen columns never include fewer than the fixed ones.
    grid.setFrozenCols(0);
    EXPECT_EQ(grid.frozenCols(), 1);
}

// What is drawn, where the scroll bar stands and where the cursor is stay one picture when
// rows go, the cursor is moved by code and the grid is refilled.
TEST_F(GridTest, TheViewTheScrollBarAndTheCurrentRowAgree)
{
    GridModel &m = grid.model();
    m.setRows(60);
    auto agree = [this](const char *step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(grid.verticalScrollBar()->value(), grid.topRow());
        EXPECT_LE(grid.topRow(), grid.verticalScrollBar()->maximum());
        const QRect cell = grid.cellRect(grid.row(), grid.col());
        EXPECT_GE(cell.top(), grid.cellRect(1, 1).bottom());
        EXPECT_LE(cell.bottom(), grid.viewport()->height());
    };
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.row(), 59);
    agree("at the end");

    // The last rows go: the view does not run past the end, the current row comes back.
    m.removeRow(59);
    m.removeRow(58);
    EXPECT_EQ(grid.row(), 57);
    agree("rows removed at the end");
    // No room for a whole row is left empty under the last one.
    EXPECT_GT(grid.rowTop(57) + 2 * grid.rowHeightPx(57), grid.viewport()->height());

    // A cursor put by code onto a row out of view brings it in.
    grid.select(3, 2);
    agree("code move up");
    grid.select(40, 2);
    agree("code move down");

    // Refilled with the redraw off: shown from the current row once drawn again.
    grid.setRedraw(false);
    m.setRows(2);
    m.setRows(60);
    grid.select(50, 1);
    grid.setTopRow(2);
    grid.setRedraw(true);
    EXPECT_EQ(grid.row(), 50);
    agree("refilled");

    // A taller grid shows more rows from the same end.
    grid.select(59, 1);
    grid.resize(grid.width(), 400);
    agree("grown");
}

// Rows start where the heights of the rows above put them, and a point finds its row, however
// the rows changed since the last look: heights set with the redraw off, rows hidden, removed and
// sorted, fixed rows changed, the grid scrolled.
TEST_F(GridTest, RowsStartWhereTheRowsAboveEndAfterEveryChange)
{
    GridModel &m = grid.model();
    m.setRows(400);
    for (int r = 2; r < m.rows(); ++r) {
        m.setText(r, 1, QString::number(1000 - r));
        m.setRowHeight(r, 285 + (r % 4) * 120);
    }
    grid.resize(500, 2000);
    auto agree = [this, &m](const char *step) {
        SCOPED_TRACE(step);
        // Counted row by row from the first fixed row, the scrolled rows from the top row.
        int fixed = 0;
        for (int r = 0; r < m.fixedRows(); ++r)
            fixed += grid.rowHeightPx(r);
        int y = fixed;
        for (int r = grid.topRow(); r < m.rows() && y < grid.viewport()->height(); ++r) {
            ASSERT_EQ(grid.rowTop(r), y) << r;
            if (grid.rowHeightPx(r) > 0)
                EXPECT_EQ(grid.cellAt(QPoint(grid.cellRect(r, 2).center().x(), y)).first, r) << r;
            y += grid.rowHeightPx(r);
        }
    };
    agree("filled");
    grid.setTopRow(250);
    agree("scrolled");
    grid.setRedraw(false);
    m.setRowHeight(260, 2000);
    m.setRowHidden(255, true);
    agree("taller and hidden rows, redraw off");
    grid.setRedraw(true);
    m.removeRow(251);
    agree("a row removed");
    m.sortRows(1, GridSort::NumberAscending);
    agree("sorted");
    m.setFixedRows(3);
    agree("another fixed row");
}

// Columns sized to their widest text: each line of a text measured in the cell's own font,
// hidden rows left out.
TEST_F(GridTest, ColumnsSizeToTheirWidestLineInTheCellsFont)
{
    GridModel &m = grid.model();
    m.setRows(300);
    for (int r = 2; r < m.rows(); ++r)
        m.setText(r, 2, r % 2 ? QStringLiteral("一二三") : QStringLiteral("甲乙"));
    m.setText(40, 2, QStringLiteral("短\r\n一二三四五六"));
    m.setText(41, 2, QStringLiteral("一二三四五六七八九十一二三四五六七八九十"));
    m.setRowHidden(41, true);
    m.setText(42, 3, QStringLiteral("一二三四"));
    m.setText(43, 3, QStringLiteral("一二三四"));
    m.setBold(43, 3, true);
    grid.autoSizeCols(2, 3, 0);
    const auto width = [this](int r, int c, const QString &text) {
        return pixelsToTwips(QFontMetrics(grid.cellFont(r, c)).horizontalAdvance(text));
    };
    EXPECT_EQ(m.colWidth(2), width(40, 2, QStringLiteral("一二三四五六")));
    EXPECT_EQ(m.colWidth(3), std::max(width(42, 3, QStringLiteral("一二三四")), width(43, 3, QStringLiteral("一二三四"))));
}

// Fitted to the view, a column that does not stretch grows to its widest line (hidden rows left
// out), the stretching one takes the room left.
TEST_F(GridTest, FittedColumnsGrowToTheirWidestLine)
{
    GridModel &m = grid.model();
    m.setColWidth(3, 60);
    m.setText(4, 3, QStringLiteral("短\r\n一二三四五六"));
    m.setText(5, 3, QStringLiteral("一二三四五六七八九十一二三四五六七八九十"));
    m.setRowHidden(5, true);
    grid.setStretchColumns({1});
    grid.fitColumns();
    const QFontMetrics fm(grid.cellFont(4, 3));
    const int line = fm.horizontalAdvance(QStringLiteral("一二三四五六"));
    EXPECT_GE(m.colWidth(3), pixelsToTwips(line));
    EXPECT_LT(m.colWidth(3), pixelsToTwips(line + fm.horizontalAdvance(QStringLiteral("短"))));
}

// The focus returning from the grid's own editor is no new arrival: a window that starts an
// edit when the grid gets the focus does not reopen the editor after Escape or Enter.
TEST_F(GridTest, TheFocusBackFromTheEditorIsNoNewArrival)
{
    GridBesideAnEdit beside(grid);
    ASSERT_TRUE(beside.active());
    int arrivals = 0;
    QObject::connect(&grid, &GridView::gotFocus, [&arrivals] { ++arrivals; });
    beside.outside.setFocus();
    grid.setFocus();
    EXPECT_EQ(arrivals, 1);

    QTest::keyClicks(&grid, "a");
    ASSERT_TRUE(grid.isEditing());
    QTest::keyClick(grid.lineEditor(), Qt::Key_Escape);
    EXPECT_TRUE(grid.hasFocus());
    QTest::keyClicks(&grid, "b");
    QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
    EXPECT_TRUE(grid.hasFocus());
    QTest::keyClicks(&grid, "c");
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre(4, 2));
    EXPECT_EQ(grid.model().text(2, 1), "c");
    EXPECT_EQ(arrivals, 1);

    // A jump key in an open editor keeps the edit and moves the cursor.
    grid.model().setRows(40);
    QTest::keyClicks(&grid, "d");
    ASSERT_TRUE(grid.isEditing());
    QTest::keyClick(grid.lineEditor(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_FALSE(grid.isEditing());
    EXPECT_EQ(grid.model().text(4, 2), "d");
    EXPECT_EQ(grid.row(), 39);
    EXPECT_TRUE(grid.rowIsVisible(39));
}

// The dotted mark of the current cell is drawn while the grid has the focus: the cell is
// redrawn when the focus comes by Tab and again when it leaves, so that no window shows a grid
// with the focus unmarked or a mark left behind.
TEST_F(GridTest, TheCurrentCellIsRedrawnWhenTheFocusComesAndGoes)
{
    GridBesideAnEdit beside(grid);
    ASSERT_TRUE(beside.active());
    beside.outside.setFocus();
    QApplication::processEvents();

    struct Paints : QObject {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } paints;
    grid.viewport()->installEventFilter(&paints);
    const QRect current = grid.cellRect(2, 1);
    const auto redrawnAfter = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        paints.painted = QRegion();
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QApplication::processEvents();
        return paints.painted.contains(current);
    };
    EXPECT_TRUE(redrawnAfter(Qt::Key_Tab, {}));
    ASSERT_TRUE(grid.hasFocus());
    EXPECT_TRUE(redrawnAfter(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_FALSE(grid.hasFocus());
    grid.viewport()->removeEventFilter(&paints);
}

// A cell's note shows where the pointer rests on it, goes with its row and is gone with the
// cell's content; a cell without one shows none.
TEST_F(GridTest, ACellsTipShowsWhereThePointerRestsOnIt)
{
    GridModel &m = grid.model();
    m.setToolTip(3, 2, QStringLiteral("报名表未能下载"));
    // The text a reader sees for a rest on the cell; "" when the grid lets the rest pass.
    const auto tipAt = [&](int row, int col) {
        const QPoint at = grid.cellRect(row, col).center();
        QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &help);
        if (!help.isAccepted() || !QToolTip::isVisible())
            return QString();
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        return shown.toPlainText();
    };
    EXPECT_EQ(tipAt(3, 2), QStringLiteral("报名表未能下载"));
    // A note that quotes markup is shown as written.
    m.setToolTip(4, 3, QStringLiteral("根元素是 <html>，不是 <r>"));
    EXPECT_EQ(tipAt(4, 3), QStringLiteral("根元素是 <html>，不是 <r>"));
    EXPECT_EQ(tipAt(3, 3), QString());
    EXPECT_EQ(tipAt(4, 2), QString());
    m.moveRow(3, 5);
    EXPECT_EQ(m.toolTip(5, 2), QStringLiteral("报名表未能下载"));
    EXPECT_EQ(tipAt(5, 2), QStringLiteral("报名表未能下载"));
    m.clearCells();
    EXPECT_EQ(m.toolTip(5, 2), QString());
    QToolTip::hideText();
}

TEST_F(GridTest, DragOfCellsReportsSourceAndTarget)
{
    grid.setDragButton(Qt::RightButton);
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, centre(2, 1));
    EXPECT_TRUE(grid.isDragging());
    QTest::mouseMove(grid.viewport(), centre(4, 3));
    QTest::mouseRelease(grid.viewport(), Qt::RightButton, {}, centre(4, 3));
    EXPECT_TRUE(log.contains("dragDrop 2,1>4,3"));

    // Released outside every cell: nothing dropped.
    grid.model().setRows(3);
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, centre(2, 1));
    QTest::mouseRelease(grid.viewport(), Qt::RightButton, {}, QPoint(5, grid.viewport()->height() - 2));
    EXPECT_EQ(log.last(), "dragCancel");
}

TEST(GridModelTest, MergedFixedRowsSpanAsSet)
{
    GridModel m;
    m.setCols(6);
    m.setRows(5);
    m.setFixedRows(2);
    m.setFixedCols(1);
    m.setMergeMode(GridMergeMode::FixedOnly);
    m.setBlockText(0, 0, "\t名称\t选用\t选用\t选用\t备注\n\t名称\t男\t女\t混\t备注\n\t跳远\tx\tx\t\t\n\t跳远\ty\t\t\t");
    m.setMergeRow(0, true);
    m.setMergeCol(1, true);
    m.setMergeCol(5, true);
    EXPECT_EQ(m.mergedRange(0, 3), QRect(QPoint(2, 0), QPoint(4, 0)));
    EXPECT_EQ(m.mergedRange(1, 1), QRect(QPoint(1, 0), QPoint(1, 1)));
    EXPECT_EQ(m.mergedRange(1, 5), QRect(QPoint(5, 0), QPoint(5, 1)));
    EXPECT_EQ(m.mergedRange(1, 3), QRect(3, 1, 1, 1));
    // Equal data cells stay apart while only fixed cells merge, and join in the free mode.
    EXPECT_EQ(m.mergedRange(2, 1), QRect(1, 2, 1, 1));
    m.setMergeMode(GridMergeMode::Free);
    EXPECT_EQ(m.mergedRange(3, 1), QRect(QPoint(1, 2), QPoint(1, 3)));
    // A fixed row never merges with a data row, and empty cells never merge.
    EXPECT_EQ(m.mergedRange(4, 4), QRect(4, 4, 1, 1));

    GridView view;
    view.model().setCols(4);
    view.model().setRows(3);
    view.model().setMergeMode(GridMergeMode::FixedOnly);
    view.model().setMergeRow(0, true);
    for (int c = 1; c < 4; ++c) {
        view.model().setText(0, c, QStringLiteral("选用"));
        view.model().setColWidth(c, 600);
    }
    view.resize(400, 200);
    EXPECT_EQ(view.cellRect(0, 2).width(), 3 * twipsToPixels(600));
    EXPECT_EQ(view.cellRect(0, 1), view.cellRect(0, 3));
}

TEST(GridModelTest, EqualTextsAcrossTheFixedBorderMergeOnlyOnTheirOwnSide)
{
    // The last fixed column and the first scrolling one hold the same text; each side merges
    // with its own neighbours only, so a scrolled grid never shows a cell half fixed.
    GridModel m;
    m.setCols(5);
    m.setRows(2);
    m.setFixedRows(1);
    m.setFixedCols(2);
    m.setMergeMode(GridMergeMode::Free);
    m.setMergeRow(1, true);
    m.setBlockText(1, 0, QStringLiteral("甲\t甲\t甲\t甲\t乙"));
    EXPECT_EQ(m.mergedRange(1, 0), QRect(QPoint(0, 1), QPoint(1, 1)));
    EXPECT_EQ(m.mergedRange(1, 1), QRect(QPoint(0, 1), QPoint(1, 1)));
    EXPECT_EQ(m.mergedRange(1, 2), QRect(QPoint(2, 1), QPoint(3, 1)));
    EXPECT_EQ(m.mergedRange(1, 3), QRect(QPoint(2, 1), QPoint(3, 1)));
}

TEST(GridModelTest, RestrictedMergeNeedsEqualColumnsToTheLeft)
{
    GridModel m;
    m.setCols(2);
    m.setRows(5);
    m.setFixedRows(1);
    m.setFixedCols(0);
    m.setMergeMode(GridMergeMode::Restrict);
    m.setMergeCol(0, true);
    m.setMergeCol(1, true);
    m.setBlockText(1, 0, "甲\tA\n甲\tA\n乙\tA\n乙\tB");
    EXPECT_EQ(m.mergedRange(1, 1), QRect(QPoint(1, 1), QPoint(1, 2)));
    EXPECT_EQ(m.mergedRange(3, 1), QRect(1, 3, 1, 1)); // same text, other team on the left
    EXPECT_EQ(m.mergedRange(4, 0), QRect(QPoint(0, 3), QPoint(0, 4)));
}

TEST(GridModelTest, StableSortsCombineKeysAndKeepRowContent)
{
    GridModel m;
    m.setCols(3);
    m.setRows(6);
    m.setFixedRows(1);
    m.setBlockText(1, 0, "a\t10\t1\nb\t9\t0\nc\t10\t0\nd\t2\t1\ne\t9\t1");
    for (int r = 1; r < 6; ++r)
        m.setRowData(r, r);
    // By number, then by class: class first in the end, numbers ordered inside each class.
    m.sortRows(1, GridSort::NumberAscending);
    m.sortRows(2, GridSort::TextAscending);
    EXPECT_EQ(m.blockText(1, 0, 5, 0, "", ","), "b,c,d,e,a");
    EXPECT_EQ(m.rowData(1).toInt(), 2);
    EXPECT_EQ(m.text(0, 0), ""); // the fixed row stays in place
    m.sortRows(0, GridSort::TextDescending, 2, 4);
    EXPECT_EQ(m.blockText(1, 0, 5, 0, "", ","), "b,e,d,c,a");
    EXPECT_EQ(m.findRowByData(5), 2);
    EXPECT_EQ(m.findRow("c", 0), 4);
}

TEST(GridModelTest, TextInAndOutWithSeparators)
{
    GridModel m;
    m.setCols(3);
    m.setRows(3);
    m.setBlockText(0, 0, "a|b|c|d↓e|f", "|", "↓");
    EXPECT_EQ(m.blockText(0, 0, 2, 2, "|", "↓"), "a|b|c↓e|f|↓||");
    const int row = m.addItem("x\ty\tz\tw");
    EXPECT_EQ(row, 3);
    EXPECT_EQ(m.cols(), 4);
    EXPECT_EQ(m.text(3, 3), "w");
    m.moveRow(3, 0);
    EXPECT_EQ(m.text(0, 0), "x");
    m.swapCells(0, 0, 1, 1);
    EXPECT_EQ(m.text(0, 0), "b");
    EXPECT_EQ(m.text(1, 1), "x");
}

TEST(GridModelTest, RedrawOffAnnouncesOnceWhenBackOn)
{
    GridModel m;
    int changes = 0;
    QObject::connect(&m, &GridModel::changed, [&] { ++changes; });
    m.setRedraw(false);
    m.setCols(3);
    m.setRows(4);
    m.setText(1, 1, "a");
    EXPECT_EQ(changes, 0);
    m.setRedraw(true);
    EXPECT_EQ(changes, 1);
}

TEST(GridModelTest, ColoursAndStrikeThroughBelongToOneCellAndGoWithTheCells)
{
    GridView view;
    GridModel &m = view.model();
    m.setCols(3);
    m.setRows(3);
    m.setFixedRows(1);
    m.setFixedCols(0);
    m.setBlockText(1, 0, "跳远\t12\tx\n跳高\t3\ty");
    m.setForeColor(1, 0, QColor(255, 0, 0));
    m.setForeColor(1, 1, QColor(255, 0, 255));
    m.setBackColor(2, 1, QColor(0xF0, 0xF0, 0xF0));
    m.setStrikeOut(1, 0, true);
    m.setStrikeOut(1, 1, true);
    m.setBold(1, 1, true);
    m.setStrikeOut(7, 7, true); // outside the grid: nothing happens

    EXPECT_EQ(m.foreColor(1, 0), QColor(255, 0, 0));
    EXPECT_EQ(m.foreColor(1, 2), std::nullopt);
    EXPECT_EQ(m.backColor(2, 1), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(m.backColor(1, 1), std::nullopt);
    EXPECT_TRUE(m.strikeOut(1, 0));
    EXPECT_FALSE(m.strikeOut(1, 2));
    EXPECT_FALSE(m.strikeOut(2, 0));
    EXPECT_FALSE(m.strikeOut(7, 7));

    // The view draws a struck cell in a struck font that keeps the cell's other looks.
    EXPECT_TRUE(view.cellFont(1, 0).strikeOut());
    EXPECT_FALSE(view.cellFont(1, 0).bold());
    EXPECT_TRUE(view.cellFont(1, 1).strikeOut());
    EXPECT_TRUE(view.cellFont(1, 1).bold());
    EXPECT_FALSE(view.cellFont(2, 0).strikeOut());

    // A row moved takes its looks along; emptied cells lose them.
    m.moveRow(1, 2);
    EXPECT_TRUE(m.strikeOut(2, 0));
    EXPECT_EQ(m.foreColor(2, 1), QColor(255, 0, 255));
    m.setStrikeOut(2, 0, false);
    EXPECT_FALSE(view.cellFont(2, 0).strikeOut());
    m.clearCells();
    EXPECT_FALSE(m.strikeOut(2, 1));
    EXPECT_EQ(m.foreColor(2, 1), std::nullopt);
}

TEST(GridDragGroupTest, ADragEndsOnAnotherGridOfTheGroupWithItsCell)
{
    QWidget window;
    window.resize(700, 300);
    GridView left(&window), right(&window), outside(&window);
    for (GridView *g : {&left, &right, &outside}) {
        g->model().setCols(3);
        g->model().setRows(6);
        g->model().setFixedRows(1);
        g->model().setFixedCols(0);
        g->setDragButton(Qt::RightButton);
    }
    left.setGeometry(0, 0, 220, 300);
    right.setGeometry(230, 0, 220, 300);
    outside.setGeometry(460, 0, 220, 300);
    GridDragGroup group;
    group.add(&left);
    group.add(&right);
    window.show();
    QStringList seen;
    QObject::connect(&group, &GridDragGroup::dragOver, [&](GridDrag *d) {
        // Only row 3 of the right grid takes a drop.
        d->accept = d->target == &right && d->row == 3;
        seen << QStringLiteral("over %1 %2").arg(d->target == &right ? "right" : d->target ? "left" : "none").arg(d->row);
    });
    QObject::connect(&group, &GridDragGroup::dragDrop, [&](const GridDrag &d) {
        seen << QStringLiteral("drop %1,%2>%3 %4,%5")
                    .arg(d.fromRow).arg(d.fromCol).arg(d.target == &right ? "right" : "left").arg(d.row).arg(d.col);
    });
    QObject::connect(&group, &GridDragGroup::dragCancel, [&](GridView *source) {
        seen << QStringLiteral("cancel %1").arg(source == &left ? "left" : "right");
    });
    auto centre = [](GridView &g, int r, int c) { return g.cellRect(r, c).center(); };
    // The grid that took the press keeps the pointer while the button is down, as on screen.
    auto moveTo = [&](GridView &g, const QPoint &p) {
        QMouseEvent move(QEvent::MouseMove, left.viewport()->mapFromGlobal(g.viewport()->mapToGlobal(p)),
                         g.viewport()->mapToGlobal(p), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(left.viewport(), &move);
    };
    auto releaseAt = [&](GridView &g, const QPoint &p) {
        QMouseEvent up(QEvent::MouseButtonRelease, left.viewport()->mapFromGlobal(g.viewport()->mapToGlobal(p)),
                       g.viewport()->mapToGlobal(p), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(left.viewport(), &up);
    };

    QTest::mousePress(left.viewport(), Qt::RightButton, {}, centre(left, 2, 1));
    ASSERT_TRUE(left.isDragging());
    moveTo(right, centre(right, 4, 1));
    EXPECT_EQ(seen.last(), QStringLiteral("over right 4"));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    moveTo(right, centre(right, 3, 2));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
    releaseAt(right, centre(right, 3, 2));
    EXPECT_EQ(seen.last(), QStringLiteral("drop 2,1>right 3,2"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(left.isDragging());

    // Over a grid outside the group there is no target, and a release there drops nothing.
    QTest::mousePress(left.viewport(), Qt::RightButton, {}, centre(left, 2, 1));
    moveTo(outside, centre(outside, 3, 1));
    EXPECT_EQ(seen.last(), QStringLiteral("over none -1"));
    releaseAt(outside, centre(outside, 3, 1));
    EXPECT_EQ(seen.last(), QStringLiteral("cancel left"));

    // A grid hidden behind its clipping parent is no target either.
    right.move(230, 400);
    EXPECT_EQ(group.gridAt(right.viewport()->mapToGlobal(QPoint(5, 5))), nullptr);
}
