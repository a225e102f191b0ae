// The content of one grid: every cell, row and column of it, fixed rows and columns included,
// addressed by index the way the windows count them (row 0 is the first fixed row). The grid
// widget (platform/ui/gridview.h) draws and edits it; printing and the report writers read it
// directly, so they never need the window.
//
// What it holds:
//  - rows()/cols(), fixedRows()/fixedCols(); insertRow, removeRow, moveRow, removeCol, addItem (a
//    row from tab-separated text), swapCells;
//  - per cell: text, data, back and fore colour, alignment, bold, strike-through, font size,
//    picture (with its alignment), check state (GridCheck), lock, edit mask, tool tip;
//  - per row: data, hidden, height (twips); per column: data, hidden, width (twips),
//    alignment, lock, edit mask, drop-down list (GridComboItem: text, data, note);
//  - merging of equal neighbouring texts (mergeMode, mergeRow, mergeCol) and mergedRange();
//  - stable sorting of a block of rows by a column or by a comparison of the caller;
//  - reading and writing a block as text with column and row separators;
//  - finding rows by text or data.
// Every change emits changed() (once per call; none while the redraw is off).
#pragma once
#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// Cell alignment codes, in the order the report writers and the printout map them.
enum class GridAlign {
    LeftTop = 0, LeftCenter, LeftBottom, CenterTop, CenterCenter, CenterBottom,
    RightTop, RightCenter, RightBottom, General,
};
Qt::Alignment toQtAlignment(GridAlign align, bool numeric = false);
bool isLeftAlign(GridAlign align);
bool isRightAlign(GridAlign align);

// Check box of a cell: none, checked (1) or unchecked (2).
enum class GridCheck { None = 0, Checked = 1, Unchecked = 2 };

// Which equal neighbours merge: never; anywhere the row or column asks for it; only inside the
// fixed rows and columns; or a vertical run only where the columns to its left are equal too.
enum class GridMergeMode { Never, Free, FixedOnly, Restrict };

enum class GridSort { TextAscending, TextDescending, NumberAscending, NumberDescending };

// One entry of a drop-down list: the text put into the cell, its data, and a note shown
// beside it in the open list.
struct GridComboItem {
    QString text;
    QVariant data;
    QString note;
};

class GridModel : public QObject {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);

    // Size. Growing keeps the content; shrinking drops the rows or columns at the end.
    int rows() const { return int(m_rows.size()); }
    int cols() const { return int(m_cols.size()); }
    void setRows(int n);
    void setCols(int n);
    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }
    void setFixedRows(int n);
    void setFixedCols(int n);
    bool isFixed(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }
    bool isValid(int row, int col) const { return row >= 0 && col >= 0 && row < rows() && col < cols(); }

    // Rows: insert an empty row before `at` (at == rows() appends); remove; move (the row
    // leaves `from` and lands at index `to`).
    void insertRow(int at);
    void removeRow(int row);
    void moveRow(int from, int to);
    // Removes a column with its cells; a fixed one leaves one fixed column fewer.
    void removeCol(int col);
    // Adds a row whose cells take the parts of `text` split at tabs; -1 appends. Returns its index.
    int addItem(const QString &text, int at = -1);
    // Exchanges text and data of two cells (the rest of their look stays in place).
    void swapCells(int r1, int c1, int r2, int c2);
    // Empties every cell below the fixed rows (texts, data, looks) and keeps the row count.
    void clearCells();

    // Cells.
    QString text(int row, int col) const;
    void setText(int row, int col, const QString &text);
    QVariant cellData(int row, int col) const;
    void setCellData(int row, int col, const QVariant &data);
    std::optional<QColor> backColor(int row, int col) const;
    void setBackColor(int row, int col, const std::optional<QColor> &color);
    std::optional<QColor> foreColor(int row, int col) const;
    void setForeColor(int row, int col, const std::optional<QColor> &color);
    GridAlign alignment(int row, int col) const; // the cell's own, else the column's
    void setAlignment(int row, int col, GridAlign align);
    bool bold(int row, int col) const;
    void setBold(int row, int col, bool bold);
    // A text drawn struck through (a row that stands for nothing, say).
    bool strikeOut(int row, int col) const;
    void setStrikeOut(int row, int col, bool strikeOut);
    double fontSize(int row, int col) const; // the cell's own, else the grid's
    void setFontSize(int row, int col, double points);
    QPixmap picture(int row, int col) const;
    void setPicture(int row, int col, const QPixmap &picture);
    GridAlign pictureAlignment(int row, int col) const;
    void setPictureAlignment(int row, int col, GridAlign align);
    GridCheck check(int row, int col) const;
    void setCheck(int row, int col, GridCheck check);
    bool cellLocked(int row, int col) const;
    void setCellLocked(int row, int col, bool locked);
    QString editMask(int row, int col) const; // the cell's own, else the column's
    void setCellEditMask(int row, int col, const QString &mask);
    // The note the view shows when the pointer rests on the cell ("" none).
    QString toolTip(int row, int col) const;
    void setToolTip(int row, int col, const QString &tip);

    // Rows and columns.
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant &data);
    bool rowHidden(int row) const;
    void setRowHidden(int row, bool hidden);
    int rowHeight(int row) const; // twips; the minimum height when none was set
    void setRowHeight(int row, int twips);
    int rowHeightMin() const { return m_rowHeightMin; }
    void setRowHeightMin(int twips);
    QVariant colData(int col) const;
    void setColData(int col, const QVariant &data);
    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden);
    int colWidth(int col) const; // twips
    void setColWidth(int col, int twips);
    GridAlign colAlignment(int col) const;
    void setColAlignment(int col, GridAlign align);
    bool colLocked(int col) const;
    void setColLocked(int col, bool locked);
    QString colEditMask(int col) const;
    void setColEditMask(int col, const QString &mask);
    QList<GridComboItem> colComboList(int col) const;
    void setColComboList(int col, const QList<GridComboItem> &items);
    // A drop-down column that also takes typed text.
    bool colComboEditable(int col) const;
    void setColComboEditable(int col, bool editable);

    // Grid-wide look.
    double gridFontSize() const { return m_fontSize; }
    void setGridFontSize(double points);
    QColor gridBackColor() const { return m_backColor; }
    void setGridBackColor(const QColor &color);
    QColor gridForeColor() const { return m_foreColor; }
    void setGridForeColor(const QColor &color);
    QColor fixedBackColor() const { return m_fixedBackColor; }
    void setFixedBackColor(const QColor &color);

    // Merging of equal neighbouring texts.
    GridMergeMode mergeMode() const { return m_mergeMode; }
    void setMergeMode(GridMergeMode mode);
    bool mergeRow(int row) const;
    void setMergeRow(int row, bool merge);
    bool mergeCol(int col) const;
    void setMergeCol(int col, bool merge);
    // The block the cell is drawn in: the cell alone, or its run of equal texts.
    QRect mergedRange(int row, int col) const;

    // Sorting of rows first..last (by default every row below the fixed rows); equal keys
    // keep their order, so sorting twice sorts by two keys.
    void sortRows(int col, GridSort kind, int first = -1, int last = -1);
    void sortRows(const std::function<bool(int rowA, int rowB)> &less, int first = -1, int last = -1);

    // Text of a block, cells joined by colSep and rows by rowSep.
    QString blockText(int r1, int c1, int r2, int c2, const QString &colSep = QStringLiteral("\t"),
                      const QString &rowSep = QStringLiteral("\n")) const;
    // Writes text (split at rowSep and colSep) from (row, col) on, inside the grid.
    void setBlockText(int row, int col, const QString &text, const QString &colSep = QStringLiteral("\t"),
                      const QString &rowSep = QStringLiteral("\n"));

    // First row from `from` whose cell text (or row data when col < 0) equals the value; -1 if none.
    int findRow(const QString &text, int col, int from = -1) const;
    int findRowByData(const QVariant &data, int from = -1) const;

    // While the redraw is off changes are collected and announced once it is back on.
    void setRedraw(bool on);
    bool redraw() const { return m_redraw; }
    // Changes whenever a row's height or visibility, the row count or the row order may have
    // changed, redraw or not: a view keeps the rows' offsets as long as it stays the same.
    quint64 rowLayoutStamp() const { return m_rowLayoutStamp; }

signals:
    void changed();
    // The row count, fixed counts or row order changed (the view then checks its cursor).
    void layoutChanged();

private:
    struct Cell {
        QString text;
        QVariant data;
        std::optional<QColor> back, fore;
        std::optional<GridAlign> align;
        std::optional<double> fontSize;
        bool bold = false;
        bool strikeOut = false;
        QPixmap picture;
        GridAlign pictureAlign = GridAlign::CenterCenter;
        GridCheck check = GridCheck::None;
        bool locked = false;
        QString mask;
        QString tip;
    };
    struct Row {
        QList<Cell> cells;
        QVariant data;
        bool hidden = false;
        int height = -1;
        bool merge = false;
    };
    struct Col {
        QVariant data;
        bool hidden = false;
        int width = 1000;
        GridAlign align = GridAlign::General;
        bool locked = false;
        QString mask;
        QList<GridComboItem> combo;
        bool comboEditable = false;
        bool merge = false;
    };

    const Cell *cell(int row, int col) const;
    Cell *cellForWrite(int row, int col);
    void touch(bool layout = false);
    QPair<int, int> rowBlock(int first, int last) const;
    bool mergesAt(int row, int col, bool vertical) const;
    QPair<int, int> horizontalRun(int row, int col) const;

    QList<Row> m_rows;
    QList<Col> m_cols;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_rowHeightMin = 285;
    double m_fontSize = 10.5;
    QColor m_backColor = Qt::white;
    QColor m_foreColor = Qt::black;
    QColor m_fixedBackColor = QColor(0xF0, 0xF0, 0xF0);
    GridMergeMode m_mergeMode = GridMergeMode::Never;
    bool m_redraw = true;
    bool m_pending = false;
    bool m_pendingLayout = false;
    quint64 m_rowLayoutStamp = 0;
};
