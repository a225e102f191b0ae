/*
 * Holds the contents and formatting of a grid and answers questions about them, such as which
 * cells are shown merged, how rows sort and where a text is found. Cells live inside their rows,
 * and every row keeps exactly as many cells as there are column records, which is what lets a
 * checked row and column be indexed directly. Reads outside the grid give a default and writes
 * there are ignored. A change ends in touch(), which emits the signals at once or, while redrawing
 * is off, keeps them until setRedraw(true). Cell settings left unset fall back to those of the
 * column or of the whole grid.
 */
#include "platform/gridmodel.h"
#include <algorithm>

// Only General looks at numeric: its case leaves the switch and reaches the last line, while the
// nine explicit alignments return directly.
Qt::Alignment toQtAlignment(GridAlign align, bool numeric)
{
    switch (align) {
    case GridAlign::LeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case GridAlign::LeftCenter: return Qt::AlignLeft | Qt::AlignVCenter;
    case GridAlign::LeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case GridAlign::CenterTop: return Qt::AlignHCenter | Qt::AlignTop;
    case GridAlign::CenterCenter: return Qt::AlignCenter;
    case GridAlign::CenterBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case GridAlign::RightTop: return Qt::AlignRight | Qt::AlignTop;
    case GridAlign::RightCenter: return Qt::AlignRight | Qt::AlignVCenter;
    case GridAlign::RightBottom: return Qt::AlignRight | Qt::AlignBottom;
    case GridAlign::General: break;
    }
    // General: numbers to the right, texts to the left.
    return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// General counts as neither left nor right here, although toQtAlignment() puts a General text on
// the left.
bool isLeftAlign(GridAlign align)
{
    return align == GridAlign::LeftTop || align == GridAlign::LeftCenter || align == GridAlign::LeftBottom;
}

bool isRightAlign(GridAlign align)
{
    return align == GridAlign::RightTop || align == GridAlign::RightCenter || align == GridAlign::RightBottom;
}

GridModel::GridModel(QObject *parent) : QObject(parent) {}

// Collects what has changed and announces it. The stamp rises at once even when the signals are
// held back, so cached row positions can be recognised as stale before any signal arrives.
void GridModel::touch(bool layout)
{
    if (layout)
        ++m_rowLayoutStamp;
    m_pending = true;
    // A layout change stays remembered through later plain changes: touch(true) followed by
    // touch(false) while redrawing is off still gives layoutChanged() in the end.
    m_pendingLayout = m_pendingLayout || layout;
    if (!m_redraw)
        return;
    // The flags are copied and cleared before emitting, because a slot may change the model and
    // enter touch() again. Clearing them afterwards would wipe out what that inner call had
    // recorded.
    const bool lay = m_pendingLayout;
    m_pending = m_pendingLayout = false;
    if (lay)
        emit layoutChanged();
    emit changed();
}

void GridModel::setRedraw(bool on)
{
    // Any number of changes made while redrawing was off come out as one announcement. Passing
    // false does not lose a held layout change, since m_pendingLayout still carries it, and the
    // stamp is not raised a second time.
    m_redraw = on;
    if (on && m_pending)
        touch(false);
}

void GridModel::setRows(int n)
{
    n = std::max(0, n);
    if (n == rows())
        return;
    while (rows() > n)
        m_rows.removeLast();
    while (rows() < n) {
        // A new row gets its cells before it is appended, so no row is ever shorter than cols().
        Row r;
        r.cells.resize(cols());
        m_rows.append(r);
    }
    touch(true);
}

void GridModel::setCols(int n)
{
    n = std::max(0, n);
    if (n == cols())
        return;
    // The column records and the cells of every row must change together, as a valid column number
    // is used to index both. Shrinking drops the contents of the columns cut off.
    m_cols.resize(n);
    for (Row &r : m_rows)
        r.cells.resize(n);
    touch(true);
}

void GridModel::setFixedRows(int n)
{
    // Not capped at the number of rows. When it is larger, the loops that start at m_fixedRows
    // simply find nothing to do.
    m_fixedRows = std::max(0, n);
    touch(true);
}

void GridModel::setFixedCols(int n)
{
    m_fixedCols = std::max(0, n);
    touch(true);
}

void GridModel::insertRow(int at)
{
    // A position past the end appends and a negative one inserts at the top.
    at = std::clamp(at, 0, rows());
    Row r;
    r.cells.resize(cols());
    m_rows.insert(at, r);
    touch(true);
}

void GridModel::removeRow(int row)
{
    if (row < 0 || row >= rows())
        return;
    m_rows.removeAt(row);
    touch(true);
}

void GridModel::removeCol(int col)
{
    if (col < 0 || col >= cols())
        return;
    m_cols.removeAt(col);
    for (Row &r : m_rows)
        r.cells.removeAt(col);
    // Keeps the border between fixed and scrolling columns at the same place: with two fixed
    // columns, removing column 0 leaves one, so the former column 2 still scrolls.
    if (col < m_fixedCols)
        --m_fixedCols;
    touch(true);
}

void GridModel::moveRow(int from, int to)
{
    if (from < 0 || from >= rows() || to < 0 || to >= rows() || from == to)
        return;
    // The row ends up at index to, counted after it has been taken out: moving 0 to 2 turns A, B,
    // C into B, C, A.
    m_rows.move(from, to);
    touch(true);
}

// Adds a row from tab-separated texts and returns its index; a position outside the grid means the
// end. An empty text still adds a row, because splitting it yields one empty part.
int GridModel::addItem(const QString &text, int at)
{
    if (at < 0 || at > rows())
        at = rows();
    const QStringList parts = text.split(QLatin1Char('\t'));
    // The grid is widened before the texts are written, since the loop below indexes the cells
    // without a check. Three parts in a grid of two columns make it three columns wide.
    if (parts.size() > cols())
        setCols(int(parts.size()));
    insertRow(at);
    for (int c = 0; c < parts.size(); ++c)
        m_rows[at].cells[c].text = parts[c];
    touch();
    return at;
}

void GridModel::swapCells(int r1, int c1, int r2, int c2)
{
    if (!isValid(r1, c1) || !isValid(r2, c2))
        return;
    Cell &a = m_rows[r1].cells[c1];
    Cell &b = m_rows[r2].cells[c2];
    // Only text and data change places; colours, alignment, check state and the other properties
    // stay with their cells.
    std::swap(a.text, b.text);
    std::swap(a.data, b.data);
    touch();
}

void GridModel::clearCells()
{
    // Resets whole cells, formatting included, and in the fixed columns too. Fixed rows are
    // spared, and so are row properties such as height, hidden and data.
    for (int r = m_fixedRows; r < rows(); ++r)
        for (Cell &c : m_rows[r].cells)
            c = Cell();
    touch();
}

// Null outside the grid, which the getters turn into their defaults. The pointer leads into the
// row's own list, so it must not be kept across a change of rows or columns.
const GridModel::Cell *GridModel::cell(int row, int col) const
{
    return isValid(row, col) ? &m_rows[row].cells[col] : nullptr;
}

GridModel::Cell *GridModel::cellForWrite(int row, int col)
{
    return isValid(row, col) ? &m_rows[row].cells[col] : nullptr;
}

// Setters of one cell property: ignore cells outside the grid, announce the change.
#define GRID_SET_CELL(field, value)              \
    if (Cell *c = cellForWrite(row, col)) {      \
        c->field = value;                        \
        touch();                                 \
    }

QString GridModel::text(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c ? c->text : QString();
}

// The macro uses row and col by name, so each setter built on it must call its parameters that.
// The old value is not compared: writing the same text again is announced as well.
void GridModel::setText(int row, int col, const QString &text) { GRID_SET_CELL(text, text) }

QVariant GridModel::cellData(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c ? c->data : QVariant();
}

void GridModel::setCellData(int row, int col, const QVariant &data) { GRID_SET_CELL(data, data) }

std::optional<QColor> GridModel::backColor(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c ? c->back : std::nullopt;
}

void GridModel::setBackColor(int row, int col, const std::optional<QColor> &color) { GRID_SET_CELL(back, color) }

std::optional<QColor> GridModel::foreColor(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c ? c->fore : std::nullopt;
}

void GridModel::setForeColor(int row, int col, const std::optional<QColor> &color) { GRID_SET_CELL(fore, color) }

GridAlign GridModel::alignment(int row, int col) const
{
    const Cell *c = cell(row, col);
    if (c && c->align)
        return *c->align;
    return colAlignment(col);
}

void GridModel::setAlignment(int row, int col, GridAlign align) { GRID_SET_CELL(align, align) }

bool GridModel::bold(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c && c->bold;
}

void GridModel::setBold(int row, int col, bool bold) { GRID_SET_CELL(bold, bold) }

bool GridModel::strikeOut(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c && c->strikeOut;
}

void GridModel::setStrikeOut(int row, int col, bool strikeOut) { GRID_SET_CELL(strikeOut, strikeOut) }

double GridModel::fontSize(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c && c->fontSize ? *c->fontSize : m_fontSize;
}

void GridModel::setFontSize(int row, int col, double points) { GRID_SET_CELL(fontSize, points) }

QPixmap GridModel::picture(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c ? c->picture : QPixmap();
}

void GridModel::setPicture(int row, int col, const QPixmap &picture) { GRID_SET_CELL(picture, picture) }

QString GridModel::toolTip(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c ? c->tip : QString();
}

void GridModel::setToolTip(int row, int col, const QString &tip) { GRID_SET_CELL(tip, tip) }

GridAlign GridModel::pictureAlignment(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c ? c->pictureAlign : GridAlign::CenterCenter;
}

void GridModel::setPictureAlignment(int row, int col, GridAlign align) { GRID_SET_CELL(pictureAlign, align) }

GridCheck GridModel::check(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c ? c->check : GridCheck::None;
}

void GridModel::setCheck(int row, int col, GridCheck check) { GRID_SET_CELL(check, check) }

bool GridModel::cellLocked(int row, int col) const
{
    const Cell *c = cell(row, col);
    return c && c->locked;
}

void GridModel::setCellLocked(int row, int col, bool locked) { GRID_SET_CELL(locked, locked) }

QString GridModel::editMask(int row, int col) const
{
    const Cell *c = cell(row, col);
    // An empty mask means the cell has none of its own, so setting "" on a cell brings the
    // column's mask back rather than switching masks off.
    if (c && !c->mask.isEmpty())
        return c->mask;
    return colEditMask(col);
}

void GridModel::setCellEditMask(int row, int col, const QString &mask) { GRID_SET_CELL(mask, mask) }

#undef GRID_SET_CELL

// Setters of one row or column property.
#define GRID_SET_LINE(list, index, field, value)        \
    if (index >= 0 && index < int(list.size())) {       \
        list[index].field = value;                      \
        touch();                                        \
    }

QVariant GridModel::rowData(int row) const { return row >= 0 && row < rows() ? m_rows[row].data : QVariant(); }
void GridModel::setRowData(int row, const QVariant &data) { GRID_SET_LINE(m_rows, row, data, data) }
bool GridModel::rowHidden(int row) const { return row >= 0 && row < rows() && m_rows[row].hidden; }
void GridModel::setRowHidden(int row, bool hidden)
{
    // Raised before the macro can emit, so a listener that compares stamps already sees the new
    // one. It rises even for a row outside the grid, where nothing is announced.
    ++m_rowLayoutStamp;
    GRID_SET_LINE(m_rows, row, hidden, hidden)
}

int GridModel::rowHeight(int row) const
{
    // A negative stored height means none was set, and the grid's minimum stands in. A height that
    // was set is returned as it is, even if smaller than the minimum.
    if (row < 0 || row >= rows() || m_rows[row].height < 0)
        return m_rowHeightMin;
    return m_rows[row].height;
}

void GridModel::setRowHeight(int row, int twips)
{
    ++m_rowLayoutStamp;
    GRID_SET_LINE(m_rows, row, height, std::max(0, twips))
}

void GridModel::setRowHeightMin(int twips)
{
    ++m_rowLayoutStamp;
    m_rowHeightMin = std::max(15, twips);
    touch();
}

QVariant GridModel::colData(int col) const { return col >= 0 && col < cols() ? m_cols[col].data : QVariant(); }
void GridModel::setColData(int col, const QVariant &data) { GRID_SET_LINE(m_cols, col, data, data) }
bool GridModel::colHidden(int col) const { return col >= 0 && col < cols() && m_cols[col].hidden; }
void GridModel::setColHidden(int col, bool hidden) { GRID_SET_LINE(m_cols, col, hidden, hidden) }
int GridModel::colWidth(int col) const { return col >= 0 && col < cols() ? m_cols[col].width : 0; }
void GridModel::setColWidth(int col, int twips) { GRID_SET_LINE(m_cols, col, width, std::max(0, twips)) }

GridAlign GridModel::colAlignment(int col) const
{
    return col >= 0 && col < cols() ? m_cols[col].align : GridAlign::General;
}

void GridModel::setColAlignment(int col, GridAlign align) { GRID_SET_LINE(m_cols, col, align, align) }
bool GridModel::colLocked(int col) const { return col >= 0 && col < cols() && m_cols[col].locked; }
void GridModel::setColLocked(int col, bool locked) { GRID_SET_LINE(m_cols, col, locked, locked) }
QString GridModel::colEditMask(int col) const { return col >= 0 && col < cols() ? m_cols[col].mask : QString(); }
void GridModel::setColEditMask(int col, const QString &mask) { GRID_SET_LINE(m_cols, col, mask, mask) }

QList<GridComboItem> GridModel::colComboList(int col) const
{
    return col >= 0 && col < cols() ? m_cols[col].combo : QList<GridComboItem>();
}

void GridModel::setColComboList(int col, const QList<GridComboItem> &items) { GRID_SET_LINE(m_cols, col, combo, items) }
bool GridModel::colComboEditable(int col) const { return col >= 0 && col < cols() && m_cols[col].comboEditable; }
void GridModel::setColComboEditable(int col, bool editable) { GRID_SET_LINE(m_cols, col, comboEditable, editable) }
bool GridModel::mergeRow(int row) const { return row >= 0 && row < rows() && m_rows[row].merge; }
void GridModel::setMergeRow(int row, bool merge) { GRID_SET_LINE(m_rows, row, merge, merge) }
bool GridModel::mergeCol(int col) const { return col >= 0 && col < cols() && m_cols[col].merge; }
void GridModel::setMergeCol(int col, bool merge) { GRID_SET_LINE(m_cols, col, merge, merge) }

#undef GRID_SET_LINE

void GridModel::setGridFontSize(double points)
{
    m_fontSize = points;
    touch();
}

void GridModel::setGridBackColor(const QColor &color)
{
    m_backColor = color;
    touch();
}

void GridModel::setGridForeColor(const QColor &color)
{
    m_foreColor = color;
    touch();
}

void GridModel::setFixedBackColor(const QColor &color)
{
    m_fixedBackColor = color;
    touch();
}

void GridModel::setMergeMode(GridMergeMode mode)
{
    m_mergeMode = mode;
    touch();
}

// Whether the cell may join a run along its column (vertical) or its row.
bool GridModel::mergesAt(int row, int col, bool vertical) const
{
    switch (m_mergeMode) {
    case GridMergeMode::Never: return false;
    case GridMergeMode::FixedOnly:
        if (!isFixed(row, col))
            return false;
        break;
    // Both modes depend on the row or column flag alone here; the extra condition of Restrict is
    // tested in mergedRange().
    case GridMergeMode::Free:
    case GridMergeMode::Restrict: break;
    }
    return vertical ? mergeCol(col) : mergeRow(row);
}

// The run of equal, non-empty texts along the row that holds the cell (first, last column).
QPair<int, int> GridModel::horizontalRun(int row, int col) const
{
    const QString t = text(row, col);
    if (t.isEmpty() || !mergesAt(row, col, false))
        return {col, col};
    // Fixed and scrolling cells never merge with each other.
    const bool fixedCol = col < m_fixedCols;
    // Grows both ways from the cell while the text stays equal. With A, A, A and one fixed column,
    // column 2 gives {1, 2}: column 0 lies on the other side of the border.
    int first = col, last = col;
    while (first > 0 && (first - 1 < m_fixedCols) == fixedCol && text(row, first - 1) == t)
        --first;
    while (last + 1 < cols() && (last + 1 < m_fixedCols) == fixedCol && text(row, last + 1) == t)
        ++last;
    return {first, last};
}

QRect GridModel::mergedRange(int row, int col) const
{
    if (!isValid(row, col))
        return {};
    // A run along the row wins over one down the column, so a cell never belongs to both. In the
    // rectangle x is the column and y the row, and both corners are included: columns 1 to 3 of
    // row 5 give a width of 3 and a height of 1.
    const auto [hFirst, hLast] = horizontalRun(row, col);
    if (hLast > hFirst)
        return QRect(QPoint(hFirst, row), QPoint(hLast, row));

    const QString t = text(row, col);
    if (t.isEmpty() || !mergesAt(row, col, true))
        return QRect(col, row, 1, 1);
    // A neighbour joins when its text is equal, it is not part of a run along its own row,
    // it lies on the same side of the fixed rows and, in the restricted mode, the columns to
    // its left hold the same texts as in the row it joins.
    const bool fixedRow = row < m_fixedRows;
    auto joins = [&](int other, int towards) {
        if ((other < m_fixedRows) != fixedRow || text(other, col) != t)
            return false;
        const auto run = horizontalRun(other, col);
        if (run.second > run.first)
            return false;
        // Each row is compared with the neighbour it would join, so equality carries along the
        // whole run. With "x" in column 1 of three scrolling rows and A, A, B in column 0, the
        // first two merge and the third stands alone.
        if (m_mergeMode == GridMergeMode::Restrict)
            for (int c = 0; c < col; ++c)
                if (text(other, c) != text(towards, c))
                    return false;
        return true;
    };
    int first = row, last = row;
    while (first > 0 && joins(first - 1, first))
        --first;
    while (last + 1 < rows() && joins(last + 1, last))
        ++last;
    return QRect(QPoint(col, first), QPoint(col, last));
}

// Fills in an open range: with ten rows, one of them fixed, (-1, -1) becomes {1, 9}. The result
// can have first beyond last, as in an empty grid, so callers must allow for that.
QPair<int, int> GridModel::rowBlock(int first, int last) const
{
    if (first < 0)
        first = m_fixedRows;
    if (last < 0 || last >= rows())
        last = rows() - 1;
    return {first, last};
}

void GridModel::sortRows(int col, GridSort kind, int first, int last)
{
    const bool numeric = kind == GridSort::NumberAscending || kind == GridSort::NumberDescending;
    const bool descending = kind == GridSort::TextDescending || kind == GridSort::NumberDescending;
    sortRows(
        [&](int a, int b) {
            const QString ta = text(a, col), tb = text(b, col);
            if (numeric) {
                const double na = ta.trimmed().toDouble(), nb = tb.trimmed().toDouble();
                // Descending swaps the operands instead of negating the result, so equal rows
                // compare false both ways. The sort needs that, and it keeps their former order.
                return descending ? nb < na : na < nb;
            }
            return descending ? tb < ta : ta < tb;
        },
        first, last);
}

void GridModel::sortRows(const std::function<bool(int, int)> &less, int first, int last)
{
    const auto [from, to] = rowBlock(first, last);
    if (to - from < 1)
        return;
    // Row numbers are sorted first and the rows moved only afterwards, because less reads the
    // model by row number and must find each row in its old place. Texts c, a, b in rows 1 to 3
    // give the order 2, 3, 1. Whole rows move, with their data, height and hidden state.
    QList<int> order;
    for (int r = from; r <= to; ++r)
        order.append(r);
    std::stable_sort(order.begin(), order.end(), less);
    QList<Row> sorted;
    for (int r : order)
        sorted.append(m_rows[r]);
    for (int i = 0; i < sorted.size(); ++i)
        m_rows[from + i] = sorted[i];
    touch(true);
}

QString GridModel::blockText(int r1, int c1, int r2, int c2, const QString &colSep, const QString &rowSep) const
{
    QStringList lines;
    // The block is clipped to the grid, and corners given in reverse order yield no lines or empty
    // ones.
    for (int r = std::max(0, r1); r <= std::min(r2, rows() - 1); ++r) {
        QStringList cells;
        for (int c = std::max(0, c1); c <= std::min(c2, cols() - 1); ++c)
            cells.append(text(r, c));
        lines.append(cells.join(colSep));
    }
    return lines.join(rowSep);
}

// Writes texts only and never enlarges the grid: lines and parts beyond its edge are dropped, and
// cells past the end of a short line keep their text. A text ending in rowSep has one more, empty
// line, which blanks the cell at col in the row after.
void GridModel::setBlockText(int row, int col, const QString &text, const QString &colSep, const QString &rowSep)
{
    const QStringList lines = text.split(rowSep);
    for (int i = 0; i < lines.size() && row + i < rows(); ++i) {
        const QStringList cells = lines[i].split(colSep);
        // Cells are written directly rather than through setText(), so the whole block is
        // announced once.
        for (int j = 0; j < cells.size() && col + j < cols(); ++j)
            if (Cell *c = cellForWrite(row + i, col + j))
                c->text = cells[j];
    }
    touch();
}

// Looks for an exact, case-sensitive match and gives -1 when there is none. A negative from skips
// the fixed rows, while 0 includes them; to go on after a hit, pass its row plus one.
int GridModel::findRow(const QString &text, int col, int from) const
{
    for (int r = from < 0 ? m_fixedRows : from; r < rows(); ++r)
        if (this->text(r, col) == text)
            return r;
    return -1;
}

int GridModel::findRowByData(const QVariant &data, int from) const
{
    for (int r = from < 0 ? m_fixedRows : from; r < rows(); ++r)
        if (m_rows[r].data == data)
            return r;
    return -1;
}
