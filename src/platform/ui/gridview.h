// The grid widget every list and editor grid of the program uses. It draws a GridModel
// (platform/gridmodel.h: cells, rows, columns, merging, sorting, text in and out) with its
// fixed rows and columns frozen at the top and left, scrolls by whole rows and columns, keeps
// a current cell and a selection, edits cells and reports what happens as signals.
//
// Editing: a cell is editable when the grid is editable, the cell is not fixed, hidden or
// locked (cell or column). Its editor is a check toggle (cells with a check box), a drop-down
// (columns with a list) or a text box (with the cell's or column's edit mask: "#" a digit,
// anything else stands as it is).
//
// Order of the signals, with a `bool *cancel` or `int *key` the handler may set:
//  typed edit:   keyDown, keyPress(key), beforeEdit, startEdit, keyPressEdit(key) for each
//                key typed in the editor (Enter 13, Ctrl+V 22 too), validateEdit(cancel:
//                the editor stays open with its text), the cell takes the text, afterEdit;
//  drop-down:    beforeEdit, startEdit, comboDropDown, comboCloseUp(finishEdit) when an item
//                is chosen, then validateEdit and afterEdit (the cell takes the item's text
//                and its data);
//  check cell:   beforeEdit, validateEdit (pendingCheck() is the new state), the check
//                changes, afterEdit;
//  paste (Ctrl+V on the grid, autoPaste on): keyPress(22), then per target cell that is
//                editable beforeEdit, validateEdit (editText() is the pasted text), afterEdit;
//  cursor move:  an open edit is committed first (a refused one stops the move),
//                beforeRowColChange(cancel), leaveCell, the new cell scrolls into view,
//                enterCell, rowColChange, afterRowColChange(old, new), selChange;
//  scrolling:    afterScroll(old top, old left, new top, new left) for every change of the
//                top row or left column;
//  focus:        gotFocus when the focus comes from another control; none when it comes
//                back from the grid's own editor (Escape, Enter, a click on the grid);
//  dragging with dragButton(): beforeDrag(cancel), dragOver(accept), dragDrop or dragCancel.
//
// What the view and the scroll bar show is always the same: the top row never lies past the
// last one from which the rest of the rows fills the view, and after rows came or went the
// current row is brought back into view.
#pragma once
#include "platform/gridmodel.h"
#include <QAbstractScrollArea>
#include <QCursor>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <optional>

class QComboBox;
class QLineEdit;
class GridView;

// A drag that may end on another grid: what the grids of a GridDragGroup report while the
// pointer moves and when the button is let go.
struct GridDrag {
    GridView *source = nullptr;
    int fromRow = -1, fromCol = -1;
    GridView *target = nullptr;  // the grid of the group under the pointer; nullptr over none
    int row = -1, col = -1;      // the target's cell there; -1 past its rows or columns
    QPoint pos;                  // the pointer in the target's viewport
    bool accept = false;         // a handler of dragOver says whether a drop here is taken
    // A handler may give the pointer's picture; else a move arrow or the no-entry sign.
    std::optional<QCursor> cursor;
};

// Grids between which a drag goes: a drag started in one member (its dragButton) follows the
// pointer over every member and ends on the one under it. The members' own dragOver/dragDrop
// signals are not sent for such a drag; the group's are.
class GridDragGroup : public QObject {
    Q_OBJECT
public:
    explicit GridDragGroup(QObject *parent = nullptr) : QObject(parent) {}
    void add(GridView *grid);
    void clear() { m_grids.clear(); }
    // The member whose visible viewport holds the global point, nullptr for none.
    GridView *gridAt(const QPoint &global) const;

signals:
    // While the pointer moves; set drag->accept (and drag->cursor).
    void dragOver(GridDrag *drag);
    // The button was let go where the last dragOver accepted.
    void dragDrop(const GridDrag &drag);
    // The button was let go where no drop is taken.
    void dragCancel(GridView *source);

private:
    QList<QPointer<GridView>> m_grids;
};

class GridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    GridModel &model() { return *m_model; }
    const GridModel &model() const { return *m_model; }

    // Current cell and selection.
    int row() const { return m_row; }
    int col() const { return m_col; }
    // Moves the cursor with the move signals; false when refused. Every move, by code or by
    // the user, brings the new current cell into view.
    bool select(int row, int col);
    QRect selection() const; // columns as x, rows as y
    void setSelection(int r1, int c1, int r2, int c2);

    // Scrolling by whole rows and columns.
    int topRow() const { return m_topRow; }
    void setTopRow(int row);
    int leftCol() const { return m_leftCol; }
    void setLeftCol(int col);
    int bottomRow() const; // last row wholly in view
    bool rowIsVisible(int row) const;
    bool colIsVisible(int col) const;
    void showCell(int row, int col);
    // Geometry in pixels of the viewport; a merged cell gives its whole block.
    QRect cellRect(int row, int col) const;
    int rowTop(int row) const;
    int rowHeightPx(int row) const;
    int clientHeight() const;
    // The cell under a viewport point, {-1, -1} outside.
    QPair<int, int> cellAt(const QPoint &pos) const;

    // Columns that stay in view when the grid scrolls sideways, counted from the left (the
    // fixed columns always do). Unlike fixed columns they are cells like any other: current,
    // edited, painted as the rest.
    int frozenCols() const;
    void setFrozenCols(int count);

    // Editing.
    bool editable() const { return m_editable; }
    void setEditable(bool on) { m_editable = on; }
    bool isCellEditable(int row, int col) const;
    // Starts editing the current cell (or the given one, moving there first).
    bool startEdit(int row = -1, int col = -1);
    bool isEditing() const;
    int editRow() const;
    int editCol() const;
    QString editText() const;
    void setEditText(const QString &text);
    GridCheck pendingCheck() const;
    // Commits (validateEdit may refuse: false) or drops the open edit.
    bool finishEdit(bool commit = true);
    QLineEdit *lineEditor() const;
    QComboBox *comboEditor() const;
    // The drop-down list of the column reaches from the cell to the grid's right edge rather
    // than the column's width.
    void setComboListToRightEdge(int col, bool on = true);
    // The item chosen in the open or last drop-down, -1 for none, and its data.
    int comboIndex() const { return m_comboIndex; }
    QVariant comboData() const;
    // Ctrl+V on the grid writes the clipboard's text into the cells from the cursor on.
    bool autoPaste() const { return m_autoPaste; }
    void setAutoPaste(bool on) { m_autoPaste = on; }
    void pasteText(const QString &text);

    // Dragging of cells with the given mouse button (none by default).
    void setDragButton(Qt::MouseButton button) { m_dragButton = button; }
    bool isDragging() const { return m_drag.active; }
    // The group whose grids a drag of this one may end on (GridDragGroup::add sets it).
    GridDragGroup *dragGroup() const { return m_group; }

    // The font a cell's text is drawn in: the grid's, with the cell's size, bold and
    // strike-through.
    QFont cellFont(int row, int col) const;
    // Sizes columns c1..c2 to their widest text (twips kept in the model).
    void autoSizeCols(int c1, int c2, int extraTwips = 150);
    // Makes rows r1..r2 as tall as the lines of their cells need, each text wrapped at its
    // column's width, never lower than the grid's least row height (twips kept in the model).
    void autoSizeRows(int r1, int r2);
    // Columns sized to the view: whatever width the view has beyond what the other columns
    // take goes to them (the last of them takes what is spare). Each is as wide as its width
    // now (its design) or its longest line; when they do not all fit, each gives up its share
    // down to leastTwips and its texts wrap, the rows growing to hold them. Done again at
    // every resize, and by fitColumns() after the grid is filled.
    void setStretchColumns(const QList<int> &cols, int leastTwips = 900);
    // Whether it fitted them, the rows then sized to their texts (autoSizeRows); a grid not
    // shown, or without such columns, is left as it is.
    bool fitColumns();
    // Suspends drawing while a window fills the grid.
    void setRedraw(bool on);

signals:
    void keyDown(int *key, Qt::KeyboardModifiers modifiers);
    void keyPress(int *key);
    void beforeEdit(int row, int col, bool *cancel);
    void startEditing(int row, int col, bool *cancel);
    void keyPressEdit(int row, int col, int *key);
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);
    void comboDropDown(int row, int col);
    void comboCloseUp(int row, int col, bool *finishEdit);
    void beforeRowColChange(int oldRow, int oldCol, int newRow, int newCol, bool *cancel);
    void leaveCell();
    void enterCell();
    void rowColChange();
    void afterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void selChange();
    void afterScroll(int oldTopRow, int oldLeftCol, int newTopRow, int newLeftCol);
    // The grid got the focus from another control (not back from its own editor).
    void gotFocus();
    void clicked();
    void doubleClicked();
    void beforeMouseDown(Qt::MouseButton button, int row, int col, bool *cancel);
    void beforeDrag(int row, int col, bool *cancel);
    void dragOver(int row, int col, bool *accept);
    void dragDrop(int fromRow, int fromCol, int toRow, int toCol);
    void dragCancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class EditKind { None, Text, Combo, Check, Paste };
    struct Edit {
        EditKind kind = EditKind::None;
        int row = -1, col = -1;
        QString text;
        GridCheck check = GridCheck::None;
    };
    struct Drag {
        bool active = false;
        int row = -1, col = -1;
        bool accept = false;
    };

    int colWidthPx(int col) const;
    int lineHeightPx() const;
    class CellTextHeights;
    int neededRowHeightPx(int row, CellTextHeights &heights) const;
    int colLeft(int col) const;
    int fixedHeight() const;
    int fixedWidth() const;
    int firstScrollRow() const;
    int firstScrollCol() const;
    int maxTopRow() const;
    int maxLeftCol() const;
    void updateScrollBars();
    void setScroll(int topRow, int leftCol);
    void onModelChanged();
    void onLayoutChanged();
    bool moveTo(int row, int col, bool extend = false);
    bool moveBy(int dRow, int dCol, bool extend);
    int nextVisibleRow(int from, int step) const;
    int nextVisibleCol(int from, int step) const;
    bool openEditor(int row, int col, bool byMouse);
    bool toggleCheck(int row, int col);
    bool commitValue(const Edit &edit);
    void closeEditor();
    void takeFocusBack();
    void bringCurrentIntoView();
    void showPendingCurrent();
    bool editorKey(QKeyEvent *event);
    void paintCell(QPainter &p, const QRect &range, const QRect &rect);

    GridModel *m_model;
    int m_row = -1, m_col = -1;
    int m_selRow = -1, m_selCol = -1; // the other corner of the selection
    int m_topRow = 0, m_leftCol = 0;
    // Where scrolling started at the last change of the grid's layout.
    int m_scrollStartRow = 0, m_scrollStartCol = 0;
    int m_frozenCols = 0;
    bool m_editable = false;
    bool m_autoPaste = false;
    bool m_redraw = true;
    bool m_committing = false;
    bool m_syncingScroll = false;
    bool m_forwarding = false;
    // The current cell is brought into view once the grid is drawn again (rows came or went).
    bool m_showCurrentPending = false;
    // The focus passes from the grid's editor to the grid.
    bool m_focusFromEditor = false;
    // Columns sized to the view, with their design widths.
    QHash<int, int> m_stretchCols;
    int m_stretchLeast = 900;
    bool m_fitting = false;
    // One line of the grid's font (pixels), kept for the font size it was measured at.
    mutable int m_lineHeight = -1;
    mutable double m_lineHeightFor = 0;
    // Where each row starts when the grid is not scrolled (pixels, one more entry than rows: the
    // last is the height of all of them), kept while the model's row layout and the line height
    // stay the same: a click or a paint far down a long grid costs what one at the top does.
    const QList<int> &rowStarts() const;
    mutable QList<int> m_rowStarts;
    mutable quint64 m_rowStartsStamp = 0;
    mutable int m_rowStartsLine = -1;
    Edit m_edit;
    QLineEdit *m_line = nullptr;
    QComboBox *m_combo = nullptr;
    int m_comboIndex = -1;
    QList<GridComboItem> m_comboItems;
    QSet<int> m_comboListsToRightEdge;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    Drag m_drag;
    GridDragGroup *m_group = nullptr;
    friend class GridDragGroup;
    // A drag within the group: the report for the pointer at a global point.
    GridDrag groupDrag(const QPoint &global) const;
};
