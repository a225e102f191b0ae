#include "platform/ui/gridview.h"
#include "platform/twips.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>

namespace {

constexpr int KeyCtrlV = 22;
constexpr QRgb GridLineColor = 0xFFC0C0C0;
// Room between a cell's text and its lines, in pixels: the text never touches the edge.
constexpr int CellPadX = 3;
constexpr int CellPadY = 1;

// The grid's masks know "#" for a digit; every other character stands as it is.
QString qtInputMask(const QString &mask)
{
    static const QString meta = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");
    QString out;
    for (const QChar ch : mask) {
        if (ch == QLatin1Char('#'))
            out += QLatin1Char('0');
        else {
            if (meta.contains(ch))
                out += QLatin1Char('\\');
            out += ch;
        }
    }
    return out + QStringLiteral("; ");
}

// The drop-down of a cell: its list opens over the cell, items 30 pixels high, 600 pixels tall
// (kept on the screen), as wide as the column or, for some columns, as the grid from there.
class GridComboList : public QComboBox {
public:
    GridComboList(QWidget *parent, const QRect &cellOnViewport, int listWidth)
        : QComboBox(parent), m_cell(cellOnViewport), m_listWidth(listWidth)
    {
        view()->setItemDelegate(new GridComboItemHeight(view()));
    }

    void showPopup() override
    {
        QComboBox::showPopup();
        QWidget *popup = view()->window();
        if (!popup || !parentWidget())
            return;
        QRect r(parentWidget()->mapToGlobal(m_cell.topLeft()), QSize(m_listWidth, 600));
        if (const QScreen *screen = parentWidget()->screen()) {
            const QRect avail = screen->availableGeometry();
            r.setHeight(std::min(r.height(), avail.height()));
            if (r.bottom() > avail.bottom())
                r.moveBottom(avail.bottom());
            if (r.right() > avail.right())
                r.moveRight(avail.right());
        }
        popup->setGeometry(r);
    }

private:
    class GridComboItemHeight : public QStyledItemDelegate {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
        {
            return {QStyledItemDelegate::sizeHint(option, index).width(), 30};
        }
    };

    QRect m_cell;
    int m_listWidth;
};

// Key code of a key event in the character codes the handlers test (8, 13, 22, 27, ...).
int keyAscii(const QKeyEvent *e)
{
    if (e->matches(QKeySequence::Paste))
        return KeyCtrlV;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    const QString t = e->text();
    return t.isEmpty() ? 0 : t.at(0).unicode();
}

bool looksNumeric(const QString &text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// A cell's font is the grid's with the cell's size, bold and strike-through: cells alike in
// these share one key.
quint64 cellFontKey(const GridModel &model, int r, int c)
{
    return (quint64(std::llround(model.fontSize(r, c) * 100)) << 2) | (model.bold(r, c) ? 2 : 0) | (model.strikeOut(r, c) ? 1 : 0);
}

// The widest line of cells' texts, each in its cell's font, a line ending at "\r\n" or "\n". A
// grid repeats its texts (groups, units, events) over and over, in few fonts: one metrics object
// per font, and each distinct text of a font measured once.
class CellTextWidths {
public:
    CellTextWidths(const GridView &view, const GridModel &model) : m_view(view), m_model(model) {}

    int widest(int r, int c, const QString &text)
    {
        const quint64 key = cellFontKey(m_model, r, c);
        auto font = m_fonts.find(key);
        if (font == m_fonts.end())
            font = m_fonts.insert(key, Measured{QFontMetrics(m_view.cellFont(r, c)), {}});
        auto known = font->widths.constFind(text);
        if (known != font->widths.cend())
            return *known;
        int widest = 0;
        if (text.contains(QLatin1Char('\n'))) {
            const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QStringView line = i + 1 < lines.size() && lines[i].endsWith(QLatin1Char('\r')) ? lines[i].chopped(1) : lines[i];
                widest = std::max(widest, font->metrics.horizontalAdvance(line.toString()));
            }
        } else {
            widest = font->metrics.horizontalAdvance(text);
        }
        font->widths.insert(text, widest);
        return widest;
    }

private:
    struct Measured {
        QFontMetrics metrics;
        QHash<QString, int> widths;
    };
    const GridView &m_view;
    const GridModel &m_model;
    QHash<quint64, Measured> m_fonts;
};

} // namespace

GridView::GridView(QWidget *parent) : QAbstractScrollArea(parent), m_model(new GridModel(this))
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    connect(m_model, &GridModel::changed, this, &GridView::onModelChanged);
    connect(m_model, &GridModel::layoutChanged, this, &GridView::onLayoutChanged);
}

GridView::~GridView() = default;

// ---- geometry -------------------------------------------------------------------------

int GridView::rowHeightPx(int row) const
{
    if (m_model->rowHidden(row))
        return 0;
    // Never lower than one line of the grid's font: Chinese text is taller than the least
    // height the grids were designed with.
    return std::max(twipsToPixels(m_model->rowHeight(row)), lineHeightPx());
}

int GridView::lineHeightPx() const
{
    if (m_lineHeightFor != m_model->gridFontSize() || m_lineHeight < 0) {
        QFont base = font();
        base.setPointSizeF(m_model->gridFontSize());
        m_lineHeight = QFontMetrics(base).boundingRect(QStringLiteral("国Ag")).height() + 2 * CellPadY + 1;
        m_lineHeightFor = m_model->gridFontSize();
    }
    return m_lineHeight;
}

void GridView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_lineHeight = -1;
    QAbstractScrollArea::changeEvent(event);
}

int GridView::colWidthPx(int col) const
{
    return m_model->colHidden(col) ? 0 : twipsToPixels(m_model->colWidth(col));
}

int GridView::fixedHeight() const
{
    int h = 0;
    for (int r = 0; r < std::min(m_model->fixedRows(), m_model->rows()); ++r)
        h += rowHeightPx(r);
    return h;
}

int GridView::frozenCols() const
{
    return std::min(std::max(m_frozenCols, m_model->fixedCols()), m_model->cols());
}

void GridView::setFrozenCols(int count)
{
    m_frozenCols = std::max(0, count);
    m_leftCol = std::max(m_leftCol, firstScrollCol());
    m_scrollStartCol = firstScrollCol();
    onModelChanged();
}

int GridView::fixedWidth() const
{
    int w = 0;
    for (int c = 0; c < frozenCols(); ++c)
        w += colWidthPx(c);
    return w;
}

int GridView::firstScrollRow() const { return std::min(m_model->fixedRows(), m_model->rows()); }
int GridView::firstScrollCol() const { return frozenCols(); }

// Start of row or column `index` in the viewport: fixed lines from 0, the others from the end
// of the fixed ones counted from the first scrolled line (negative above or left of it).
template <typename Size>
static int lineStart(int index, int fixedCount, int first, Size size)
{
    int pos = 0;
    if (index < fixedCount) {
        for (int i = 0; i < index; ++i)
            pos += size(i);
        return pos;
    }
    for (int i = 0; i < fixedCount; ++i)
        pos += size(i);
    for (int i = first; i < index; ++i)
        pos += size(i);
    for (int i = index; i < first; ++i)
        pos -= size(i);
    return pos;
}

const QList<int> &GridView::rowStarts() const
{
    const int line = lineHeightPx();
    if (m_rowStartsLine != line || m_rowStartsStamp != m_model->rowLayoutStamp() || m_rowStarts.size() != m_model->rows() + 1) {
        m_rowStarts.resize(m_model->rows() + 1);
        int pos = 0;
        for (int r = 0; r < m_model->rows(); ++r) {
            m_rowStarts[r] = pos;
            pos += rowHeightPx(r);
        }
        m_rowStarts[m_model->rows()] = pos;
        m_rowStartsLine = line;
        m_rowStartsStamp = m_model->rowLayoutStamp();
    }
    return m_rowStarts;
}

int GridView::rowTop(int row) const
{
    // As lineStart counts it: fixed rows from 0, the others from the end of the fixed ones,
    // counted from the top row.
    const QList<int> &starts = rowStarts();
    const int fixed = firstScrollRow();
    const int at = std::clamp(row, 0, m_model->rows());
    if (at < fixed)
        return starts[at];
    return starts[fixed] + starts[at] - starts[std::clamp(m_topRow, 0, m_model->rows())];
}

int GridView::colLeft(int col) const
{
    return lineStart(col, firstScrollCol(), m_leftCol, [this](int c) { return colWidthPx(c); });
}

QRect GridView::cellRect(int row, int col) const
{
    if (!m_model->isValid(row, col))
        return {};
    const QRect range = m_model->mergedRange(row, col);
    int w = 0, h = 0;
    for (int c = range.left(); c <= range.right(); ++c)
        w += colWidthPx(c);
    for (int r = range.top(); r <= range.bottom(); ++r)
        h += rowHeightPx(r);
    return QRect(colLeft(range.left()), rowTop(range.top()), w, h);
}

int GridView::clientHeight() const { return viewport()->height(); }

QPair<int, int> GridView::cellAt(const QPoint &pos) const
{
    auto find = [](int coord, int fixedCount, int count, int first, auto size, auto start) {
        for (int i = 0; i < count; ++i) {
            if (i >= fixedCount && i < first)
                continue;
            const int s = start(i), len = size(i);
            if (len > 0 && coord >= s && coord < s + len)
                return i;
        }
        return -1;
    };
    const int fh = fixedHeight(), fw = fixedWidth();
    const int row = find(pos.y(), pos.y() < fh ? m_model->fixedRows() : 0, pos.y() < fh ? m_model->fixedRows() : m_model->rows(),
                         pos.y() < fh ? 0 : m_topRow, [this](int r) { return rowHeightPx(r); },
                         [this](int r) { return rowTop(r); });
    const int col = find(pos.x(), pos.x() < fw ? frozenCols() : 0, pos.x() < fw ? frozenCols() : m_model->cols(),
                         pos.x() < fw ? 0 : m_leftCol, [this](int c) { return colWidthPx(c); },
                         [this](int c) { return colLeft(c); });
    if (row < 0 || col < 0)
        return {-1, -1};
    return {row, col};
}

int GridView::bottomRow() const
{
    int last = -1;
    for (int r = m_topRow; r < m_model->rows(); ++r) {
        if (rowHeightPx(r) == 0)
            continue;
        if (rowTop(r) + rowHeightPx(r) > clientHeight())
            break;
        last = r;
    }
    return last < 0 ? m_topRow : last;
}

bool GridView::rowIsVisible(int row) const
{
    if (row < 0 || row >= m_model->rows() || rowHeightPx(row) == 0)
        return false;
    if (row < m_model->fixedRows())
        return true;
    return row >= m_topRow && rowTop(row) < clientHeight();
}

bool GridView::colIsVisible(int col) const
{
    if (col < 0 || col >= m_model->cols() || colWidthPx(col) == 0)
        return false;
    if (col < frozenCols())
        return true;
    return col >= m_leftCol && colLeft(col) < viewport()->width();
}

// ---- scrolling ------------------------------------------------------------------------

// The last top row is the first from which the rest of the rows fits the view; the same for
// the columns.
template <typename Size>
static int lastScrollStart(int first, int count, int room, Size size)
{
    int used = 0, start = count;
    for (int i = count - 1; i >= first; --i) {
        used += size(i);
        if (used > room)
            break;
        start = i;
    }
    return std::max(first, std::min(start, count - 1));
}

int GridView::maxTopRow() const
{
    return lastScrollStart(firstScrollRow(), m_model->rows(), clientHeight() - fixedHeight(),
                           [this](int r) { return rowHeightPx(r); });
}

int GridView::maxLeftCol() const
{
    return lastScrollStart(firstScrollCol(), m_model->cols(), viewport()->width() - fixedWidth(),
                           [this](int c) { return colWidthPx(c); });
}

void GridView::updateScrollBars()
{
    // The view never starts past the last top row: with rows removed or the grid grown, what
    // it shows and where the scroll bar stands stay one and the same.
    const int maxTop = std::max(firstScrollRow(), maxTopRow());
    const int maxLeft = std::max(firstScrollCol(), maxLeftCol());
    m_topRow = std::clamp(m_topRow, firstScrollRow(), maxTop);
    m_leftCol = std::clamp(m_leftCol, firstScrollCol(), maxLeft);
    m_syncingScroll = true;
    verticalScrollBar()->setRange(firstScrollRow(), maxTop);
    verticalScrollBar()->setPageStep(std::max(1, bottomRow() - m_topRow));
    horizontalScrollBar()->setRange(firstScrollCol(), maxLeft);
    horizontalScrollBar()->setPageStep(1);
    verticalScrollBar()->setValue(m_topRow);
    horizontalScrollBar()->setValue(m_leftCol);
    m_syncingScroll = false;
}

void GridView::setScroll(int topRow, int leftCol)
{
    topRow = std::clamp(topRow, firstScrollRow(), std::max(firstScrollRow(), maxTopRow()));
    leftCol = std::clamp(leftCol, firstScrollCol(), std::max(firstScrollCol(), maxLeftCol()));
    if (topRow == m_topRow && leftCol == m_leftCol)
        return;
    const int oldTop = m_topRow, oldLeft = m_leftCol;
    m_topRow = topRow;
    m_leftCol = leftCol;
    updateScrollBars();
    if (isEditing())
        finishEdit(true);
    viewport()->update();
    emit afterScroll(oldTop, oldLeft, m_topRow, m_leftCol);
}

void GridView::setTopRow(int row) { setScroll(row, m_leftCol); }
void GridView::setLeftCol(int col) { setScroll(m_topRow, col); }

void GridView::scrollContentsBy(int, int)
{
    if (!m_syncingScroll)
        setScroll(verticalScrollBar()->value(), horizontalScrollBar()->value());
}

void GridView::showCell(int row, int col)
{
    if (!m_model->isValid(row, col))
        return;
    int top = m_topRow, left = m_leftCol;
    if (row >= m_model->fixedRows()) {
        if (row < m_topRow)
            top = row;
        else {
            // Move down until the row's bottom is inside the view.
            int bottom = rowTop(row) + rowHeightPx(row);
            for (int r = m_topRow; bottom > clientHeight() && r < row; ++r) {
                bottom -= rowHeightPx(r);
                top = r + 1;
            }
        }
    }
    if (col >= frozenCols()) {
        if (col < m_leftCol)
            left = col;
        else {
            int right = colLeft(col) + colWidthPx(col);
            for (int c = m_leftCol; right > viewport()->width() && c < col; ++c) {
                right -= colWidthPx(c);
                left = c + 1;
            }
        }
    }
    setScroll(top, left);
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (!m_stretchCols.isEmpty())
        fitColumns();
    updateScrollBars();
    showPendingCurrent();
    if (isEditing()) {
        QWidget *editor = m_line ? static_cast<QWidget *>(m_line) : m_combo;
        if (editor)
            editor->setGeometry(cellRect(m_edit.row, m_edit.col));
    }
}

void GridView::onModelChanged()
{
    if (!m_redraw)
        return;
    updateScrollBars();
    viewport()->update();
    // Rows came or went: the current row stays in sight.
    showPendingCurrent();
}

void GridView::bringCurrentIntoView()
{
    if (isVisible())
        showCell(m_row, m_col);
    else
        m_showCurrentPending = true;
}

void GridView::showPendingCurrent()
{
    // Before the grid is shown its view has no size yet: the current cell waits until it has.
    if (!m_showCurrentPending || !isVisible())
        return;
    m_showCurrentPending = false;
    showCell(m_row, m_col);
}

void GridView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (!m_stretchCols.isEmpty())
        fitColumns();
    updateScrollBars();
    showPendingCurrent();
}

void GridView::setStretchColumns(const QList<int> &cols, int leastTwips)
{
    m_stretchCols.clear();
    for (int c : cols)
        m_stretchCols.insert(c, m_model->colWidth(c));
    m_stretchLeast = leastTwips;
    fitColumns();
}

bool GridView::fitColumns()
{
    if (m_stretchCols.isEmpty() || !isVisible() || m_fitting)
        return false;
    m_fitting = true;
    const bool wasOn = m_model->redraw();
    m_model->setRedraw(false);
    // Each column as wide as its design (its width now, for the others) or its longest line,
    // whichever is more; only the stretching ones give up width when there is too little.
    struct Stretch {
        int col, needed, width;
    };
    QList<Stretch> stretch;
    int others = 0;
    // Done at every resize and after every fill: each text measured once.
    CellTextWidths widths(*this, *m_model);
    for (int c = 0; c < m_model->cols(); ++c) {
        if (m_model->colHidden(c) || m_model->colWidth(c) <= 0)
            continue;
        int widest = 0;
        for (int r = m_model->fixedRows(); r < m_model->rows(); ++r) {
            if (m_model->rowHidden(r) || m_model->mergedRange(r, c).width() > 1)
                continue;
            const QString text = m_model->text(r, c);
            if (!text.isEmpty())
                widest = std::max(widest, widths.widest(r, c, text));
        }
        const int needed = pixelsToTwips(widest + 2 * CellPadX + 1);
        if (m_stretchCols.contains(c)) {
            stretch.append({c, needed, std::max(m_stretchCols.value(c), needed)});
        } else {
            if (needed > m_model->colWidth(c))
                m_model->setColWidth(c, needed);
            others += m_model->colWidth(c);
        }
    }
    int total = 0;
    for (const Stretch &s : std::as_const(stretch))
        total += s.width;
    const int room = pixelsToTwips(viewport()->width()) - others;
    // Too little room: first the width a column has beyond its texts goes, then each column
    // gives up its share down to the least width and its texts wrap.
    const auto giveBack = [&stretch, &total, room](const std::function<int(const Stretch &)> &floor) {
        int spare = 0;
        for (const Stretch &s : std::as_const(stretch))
            spare += std::max(0, s.width - floor(s));
        const int take = std::min(total - room, spare);
        if (take <= 0 || spare <= 0)
            return;
        for (Stretch &s : stretch) {
            const int part = int(qint64(take) * std::max(0, s.width - floor(s)) / spare);
            s.width -= part;
            total -= part;
        }
    };
    if (total > room) {
        giveBack([this](const Stretch &s) { return std::max(s.needed, m_stretchLeast); });
        giveBack([this](const Stretch &s) { return std::min(s.width, m_stretchLeast); });
    } else if (!stretch.isEmpty()) {
        // Room to spare: the last of them takes it.
        stretch.last().width += room - total;
        total = room;
    }
    for (const Stretch &s : std::as_const(stretch))
        m_model->setColWidth(s.col, s.width);
    const int lastCol = stretch.isEmpty() ? -1 : stretch.last().col;
    const int naturalTotal = total;
    // Whole pixels may add up past the view: the last column gives the rest back.
    int usedPx = 0;
    for (int c = 0; c < m_model->cols(); ++c)
        usedPx += colWidthPx(c);
    if (lastCol >= 0 && usedPx > viewport()->width() && naturalTotal <= room)
        m_model->setColWidth(lastCol, m_model->colWidth(lastCol) - pixelsToTwips(usedPx - viewport()->width()));
    autoSizeRows(m_model->fixedRows(), m_model->rows() - 1);
    m_model->setRedraw(wasOn);
    m_fitting = false;
    return true;
}


void GridView::onLayoutChanged()
{
    // Rows went away or moved: keep the cursor and the scroll position inside the grid.
    if (isEditing() && !m_model->isValid(m_edit.row, m_edit.col))
        finishEdit(false);
    if (m_row >= m_model->rows() || m_col >= m_model->cols()) {
        m_row = std::min(m_row, m_model->rows() - 1);
        m_col = std::min(m_col, m_model->cols() - 1);
        m_selRow = m_row;
        m_selCol = m_col;
    }
    // A grid scrolled to its start stays there when its fixed rows or columns change.
    if (m_topRow == m_scrollStartRow)
        m_topRow = firstScrollRow();
    if (m_leftCol == m_scrollStartCol)
        m_leftCol = firstScrollCol();
    m_topRow = std::clamp(m_topRow, firstScrollRow(), std::max(firstScrollRow(), m_model->rows() - 1));
    m_leftCol = std::clamp(m_leftCol, firstScrollCol(), std::max(firstScrollCol(), m_model->cols() - 1));
    m_scrollStartRow = firstScrollRow();
    m_scrollStartCol = firstScrollCol();
    m_showCurrentPending = true;
    onModelChanged();
}

void GridView::setRedraw(bool on)
{
    m_redraw = on;
    m_model->setRedraw(on);
    if (on)
        onModelChanged();
}

// ---- cursor and selection ---------------------------------------------------------------

QRect GridView::selection() const
{
    if (m_row < 0 || m_col < 0)
        return {};
    return QRect(QPoint(std::min(m_col, m_selCol), std::min(m_row, m_selRow)),
                 QPoint(std::max(m_col, m_selCol), std::max(m_row, m_selRow)));
}

void GridView::setSelection(int r1, int c1, int r2, int c2)
{
    if (!m_model->isValid(r1, c1) || !m_model->isValid(r2, c2))
        return;
    if ((r1 != m_row || c1 != m_col) && !moveTo(r1, c1))
        return;
    m_selRow = r2;
    m_selCol = c2;
    viewport()->update();
    emit selChange();
}

bool GridView::select(int row, int col) { return moveTo(row, col); }

bool GridView::moveTo(int row, int col, bool extend)
{
    if (!m_model->isValid(row, col))
        return false;
    if (isEditing() && !finishEdit(true))
        return false;
    // A handler of the finished edit may have opened another editor (say on the add line);
    // the move goes where it was asked to, so that editor is dropped.
    if (isEditing())
        finishEdit(false);
    const int oldRow = m_row, oldCol = m_col;
    if (row != oldRow || col != oldCol) {
        bool cancel = false;
        emit beforeRowColChange(oldRow, oldCol, row, col, &cancel);
        if (cancel)
            return false;
        emit leaveCell();
        m_row = row;
        m_col = col;
        // The new cell comes into view before the handlers run, so that an editor they open
        // there is not closed again by the scrolling.
        bringCurrentIntoView();
        emit enterCell();
        emit rowColChange();
        emit afterRowColChange(oldRow, oldCol, m_row, m_col);
    } else {
        bringCurrentIntoView();
    }
    if (!extend) {
        m_selRow = m_row;
        m_selCol = m_col;
    }
    viewport()->update();
    emit selChange();
    return true;
}

int GridView::nextVisibleRow(int from, int step) const
{
    for (int r = from + step; r >= m_model->fixedRows() && r < m_model->rows(); r += step)
        if (!m_model->rowHidden(r))
            return r;
    return -1;
}

int GridView::nextVisibleCol(int from, int step) const
{
    for (int c = from + step; c >= m_model->fixedCols() && c < m_model->cols(); c += step)
        if (!m_model->colHidden(c))
            return c;
    return -1;
}

bool GridView::moveBy(int dRow, int dCol, bool extend)
{
    int row = extend ? m_selRow : m_row, col = extend ? m_selCol : m_col;
    if (dRow) {
        for (int i = 0, n = std::abs(dRow); i < n; ++i) {
            const int r = nextVisibleRow(row, dRow > 0 ? 1 : -1);
            if (r < 0)
                break;
            row = r;
        }
    }
    if (dCol) {
        const int c = nextVisibleCol(col, dCol > 0 ? 1 : -1);
        if (c >= 0)
            col = c;
    }
    if (extend) {
        m_selRow = row;
        m_selCol = col;
        showCell(row, col);
        viewport()->update();
        emit selChange();
        return true;
    }
    return moveTo(row, col);
}

// ---- editing --------------------------------------------------------------------------

bool GridView::isCellEditable(int row, int col) const
{
    return m_editable && m_model->isValid(row, col) && !m_model->isFixed(row, col) && !m_model->rowHidden(row) &&
           !m_model->colHidden(col) && !m_model->cellLocked(row, col) && !m_model->colLocked(col);
}

bool GridView::isEditing() const { return m_edit.kind != EditKind::None; }
int GridView::editRow() const { return m_edit.row; }
int GridView::editCol() const { return m_edit.col; }
QLineEdit *GridView::lineEditor() const { return m_line; }
QComboBox *GridView::comboEditor() const { return m_combo; }

void GridView::setComboListToRightEdge(int col, bool on)
{
    if (on)
        m_comboListsToRightEdge.insert(col);
    else
        m_comboListsToRightEdge.remove(col);
}
GridCheck GridView::pendingCheck() const { return m_edit.kind == EditKind::Check ? m_edit.check : GridCheck::None; }

QVariant GridView::comboData() const
{
    return m_comboIndex >= 0 && m_comboIndex < m_comboItems.size() ? m_comboItems[m_comboIndex].data : QVariant();
}

QString GridView::editText() const
{
    switch (m_edit.kind) {
    case EditKind::Text:
        // A masked editor gives its blanks as blanks, so the text keeps the mask's length.
        return m_line->inputMask().isEmpty() ? m_line->text() : m_line->displayText();
    case EditKind::Combo:
        if (m_combo->isEditable())
            return m_combo->currentText();
        return m_comboIndex >= 0 && m_comboIndex < m_comboItems.size() ? m_comboItems[m_comboIndex].text : m_edit.text;
    case EditKind::Paste:
    case EditKind::Check: return m_edit.text;
    case EditKind::None: break;
    }
    return {};
}

void GridView::setEditText(const QString &text)
{
    switch (m_edit.kind) {
    case EditKind::Text: m_line->setText(text); break;
    case EditKind::Combo:
        if (m_combo->isEditable())
            m_combo->setEditText(text);
        else
            m_edit.text = text;
        break;
    case EditKind::Paste:
    case EditKind::Check: m_edit.text = text; break;
    case EditKind::None: break;
    }
}

bool GridView::startEdit(int row, int col)
{
    if (row >= 0 && col >= 0 && (row != m_row || col != m_col) && !moveTo(row, col))
        return false;
    return openEditor(m_row, m_col, false);
}

bool GridView::openEditor(int row, int col, bool byMouse)
{
    if (isEditing() || !isCellEditable(row, col))
        return false;
    if (m_model->check(row, col) != GridCheck::None)
        return toggleCheck(row, col);
    bool cancel = false;
    emit beforeEdit(row, col, &cancel);
    if (!cancel)
        emit startEditing(row, col, &cancel);
    if (cancel || !isCellEditable(row, col))
        return false;

    m_edit = Edit{EditKind::Text, row, col, m_model->text(row, col), GridCheck::None};
    QWidget *editor = nullptr;
    if (!m_model->colComboList(col).isEmpty() || m_model->colComboEditable(col)) {
        emit comboDropDown(row, col); // the window may rebuild the list here
        m_edit.kind = EditKind::Combo;
        m_comboItems = m_model->colComboList(col);
        m_comboIndex = -1;
        const QRect cell = cellRect(row, col);
        const int listWidth = m_comboListsToRightEdge.contains(col)
                                  ? std::max(cell.width(), viewport()->width() - cell.left())
                                  : cell.width();
        m_combo = new GridComboList(viewport(), cell, listWidth);
        m_combo->setEditable(m_model->colComboEditable(col));
        for (int i = 0; i < m_comboItems.size(); ++i) {
            const GridComboItem &item = m_comboItems[i];
            m_combo->addItem(item.note.isEmpty() ? item.text : item.text + QStringLiteral("  ") + item.note);
            if (item.text == m_edit.text && m_comboIndex < 0)
                m_comboIndex = i;
        }
        m_combo->setCurrentIndex(m_comboIndex);
        if (m_combo->isEditable()) {
            m_combo->setEditText(m_edit.text);
            m_combo->lineEdit()->installEventFilter(this);
        }
        connect(m_combo, &QComboBox::activated, this, [this](int index) {
            if (m_edit.kind != EditKind::Combo)
                return;
            m_comboIndex = index;
            if (m_combo->isEditable() && index >= 0 && index < m_comboItems.size())
                m_combo->setEditText(m_comboItems[index].text);
            bool finish = true;
            emit comboCloseUp(m_edit.row, m_edit.col, &finish);
            if (finish)
                finishEdit(true);
        });
        editor = m_combo;
    } else {
        m_line = new QLineEdit(viewport());
        const QString mask = m_model->editMask(row, col);
        if (!mask.isEmpty())
            m_line->setInputMask(qtInputMask(mask));
        m_line->setText(m_edit.text);
        m_line->setFrame(false);
        if (mask.isEmpty())
            m_line->selectAll();
        else
            m_line->setCursorPosition(0);
        editor = m_line;
    }
    editor->installEventFilter(this);
    editor->setGeometry(cellRect(row, col));
    QFont f = font();
    f.setPointSizeF(m_model->fontSize(row, col));
    editor->setFont(f);
    editor->show();
    editor->setFocus();
    if (byMouse && m_combo && !m_combo->isEditable())
        m_combo->showPopup();
    return true;
}

bool GridView::toggleCheck(int row, int col)
{
    bool cancel = false;
    emit beforeEdit(row, col, &cancel);
    if (cancel)
        return false;
    Edit edit{EditKind::Check, row, col, {}, GridCheck::None};
    edit.check = m_model->check(row, col) == GridCheck::Checked ? GridCheck::Unchecked : GridCheck::Checked;
    edit.text = edit.check == GridCheck::Checked ? QStringLiteral("1") : QStringLiteral("2");
    return commitValue(edit);
}

// Runs validateEdit for a value about to go into a cell and stores it when not refused.
bool GridView::commitValue(const Edit &edit)
{
    const Edit saved = m_edit;
    if (edit.kind == EditKind::Check || edit.kind == EditKind::Paste)
        m_edit = edit;
    bool cancel = false;
    emit validateEdit(m_edit.row, m_edit.col, &cancel);
    const Edit now = m_edit;
    if (cancel) {
        if (edit.kind == EditKind::Check || edit.kind == EditKind::Paste)
            m_edit = saved;
        return false;
    }
    const QString text = editText();
    const QVariant data = now.kind == EditKind::Combo ? comboData() : QVariant();
    const bool hasItem = now.kind == EditKind::Combo && m_comboIndex >= 0 && m_comboIndex < m_comboItems.size();
    if (now.kind == EditKind::Combo || now.kind == EditKind::Text)
        closeEditor();
    m_edit = Edit{};
    if (now.kind == EditKind::Check)
        m_model->setCheck(now.row, now.col, now.check);
    else
        m_model->setText(now.row, now.col, text);
    if (hasItem && text == m_comboItems[m_comboIndex].text)
        m_model->setCellData(now.row, now.col, data);
    emit afterEdit(now.row, now.col);
    return true;
}

bool GridView::finishEdit(bool commit)
{
    if (!isEditing())
        return true;
    if (!commit) {
        closeEditor();
        m_edit = Edit{};
        takeFocusBack();
        return true;
    }
    if (m_committing)
        return false;
    m_committing = true;
    const bool ok = commitValue(m_edit);
    m_committing = false;
    if (ok && hasFocus() == false && isVisible())
        takeFocusBack();
    return ok;
}

// The focus comes back from the grid's own editor: no gotFocus, the grid never lost it.
void GridView::takeFocusBack()
{
    m_focusFromEditor = true;
    setFocus();
    m_focusFromEditor = false;
}

void GridView::closeEditor()
{
    QWidget *editor = m_line ? static_cast<QWidget *>(m_line) : m_combo;
    if (m_line)
        m_line->removeEventFilter(this);
    if (m_combo) {
        m_combo->removeEventFilter(this);
        if (m_combo->lineEdit())
            m_combo->lineEdit()->removeEventFilter(this);
        m_combo->disconnect(this);
    }
    // Hiding the editor would pass the focus on to the next control: it comes back first.
    if (editor && (editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget())))
        takeFocusBack();
    // The editor may be the sender of the signal being handled: delete it later.
    if (m_line) {
        m_line->hide();
        m_line->deleteLater();
        m_line = nullptr;
    }
    if (m_combo) {
        m_combo->hide();
        m_combo->deleteLater();
        m_combo = nullptr;
    }
    viewport()->update();
}

void GridView::pasteText(const QString &text)
{
    if (m_row < 0 || m_col < 0)
        return;
    QString clean = text;
    clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (clean.endsWith(QLatin1Char('\n')))
        clean.chop(1);
    const QStringList lines = clean.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size() && m_row + i < m_model->rows(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        for (int j = 0; j < cells.size() && m_col + j < m_model->cols(); ++j) {
            const int r = m_row + i, c = m_col + j;
            if (!isCellEditable(r, c) || m_model->check(r, c) != GridCheck::None)
                continue;
            bool cancel = false;
            emit beforeEdit(r, c, &cancel);
            if (!cancel)
                commitValue(Edit{EditKind::Paste, r, c, cells[j], GridCheck::None});
        }
    }
}

// Keys typed into the editor: the window sees each one first and may change or drop it.
bool GridView::editorKey(QKeyEvent *e)
{
    const int code = keyAscii(e);
    const bool arrow = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down;
    // Page keys and Ctrl+Home/Ctrl+End leave the cell as they would the grid: the edit is
    // kept and the cursor jumps (an empty editor on an add line would otherwise swallow them).
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool jump = e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown
                      || (ctrl && (e->key() == Qt::Key_Home || e->key() == Qt::Key_End));
    if (jump && !(m_combo && m_combo->view()->isVisible())) {
        if (finishEdit(true)) {
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
            keyPressEvent(&copy);
        }
        return true;
    }
    if (code == 0 && !arrow)
        return false;
    int key = code;
    if (code != 0) {
        emit keyPressEdit(m_edit.row, m_edit.col, &key);
        if (key == 0)
            return true;
    }
    if (key == 27) {
        finishEdit(false);
        return true;
    }
    if (key == 13) {
        finishEdit(true);
        return true;
    }
    if (arrow && !(m_combo && m_combo->view()->isVisible())) {
        if (m_combo && !m_combo->isEditable())
            return false; // the closed list moves its own choice
        if (finishEdit(true))
            moveBy(e->key() == Qt::Key_Up ? -1 : 1, 0, false);
        return true;
    }
    if (key != code && key >= 32) {
        // The handler replaced the character.
        QLineEdit *line = m_line ? m_line : (m_combo ? m_combo->lineEdit() : nullptr);
        if (line)
            line->insert(QString(QChar(key)));
        return true;
    }
    return false;
}

bool GridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The note of the cell under the pointer, if it has one.
        const auto *help = static_cast<QHelpEvent *>(event);
        const auto [row, col] = cellAt(help->pos());
        const QString tip = row >= 0 ? m_model->toolTip(row, col) : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Shown as written: a note may quote "<r>" and the like, which are no markup here.
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal), viewport(),
                               cellRect(row, col));
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool GridView::eventFilter(QObject *watched, QEvent *event)
{
    const bool isEditor = watched == m_line || watched == m_combo || (m_combo && watched == m_combo->lineEdit());
    if (isEditor && isEditing()) {
        if (event->type() == QEvent::KeyPress)
            return editorKey(static_cast<QKeyEvent *>(event));
        // The second click of a double-click that opened a masked editor would select the
        // digits under the pointer, and the digits typed next would land there: they start at
        // the first place, as after a key that opens the editor.
        if (watched == m_line && event->type() == QEvent::MouseButtonDblClick && !m_line->inputMask().isEmpty()) {
            m_line->deselect();
            m_line->setCursorPosition(0);
            return true;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Let Enter, Esc and Ctrl+V reach the editor's key handling.
            event->accept();
            return false;
        }
        if (event->type() == QEvent::FocusOut) {
            // The grid itself takes the focus (a click on it): that is no focus from outside.
            if (QApplication::focusWidget() == this)
                m_focusFromEditor = true;
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            const bool toPopup = reason == Qt::PopupFocusReason || (m_combo && m_combo->view()->isVisible());
            const bool toChild = m_combo && QApplication::focusWidget() && m_combo->isAncestorOf(QApplication::focusWidget());
            if (!toPopup && !toChild && !m_committing && reason != Qt::ActiveWindowFocusReason)
                finishEdit(true);
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---- keyboard and mouse ---------------------------------------------------------------

void GridView::focusInEvent(QFocusEvent *event)
{
    const bool fromEditor = m_focusFromEditor;
    m_focusFromEditor = false;
    QAbstractScrollArea::focusInEvent(event);
    // The current cell's dotted mark shows whether the grid has the focus; the cells are drawn
    // on the viewport, which the scroll area's own repaint leaves as it was.
    viewport()->update();
    if (!fromEditor && !isEditing())
        emit gotFocus();
}

void GridView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    // Keys that reach the grid while its editor is open belong to the editor.
    QWidget *editor = m_line;
    if (!editor && m_combo)
        editor = m_combo->lineEdit() ? static_cast<QWidget *>(m_combo->lineEdit()) : m_combo;
    if (editor) {
        // A key the editor ignores comes back up to the grid: it stops here.
        if (m_forwarding)
            return;
        m_forwarding = true;
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
        QCoreApplication::sendEvent(editor, &copy);
        m_forwarding = false;
        return;
    }
    int key = event->key();
    emit keyDown(&key, event->modifiers());
    if (key == 0)
        return;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int page = std::max(1, bottomRow() - m_topRow);
    switch (event->key()) {
    case Qt::Key_Up: moveBy(-1, 0, shift); return;
    case Qt::Key_Down: moveBy(1, 0, shift); return;
    case Qt::Key_Left: moveBy(0, -1, shift); return;
    case Qt::Key_Right: moveBy(0, 1, shift); return;
    case Qt::Key_PageUp: moveBy(-page, 0, shift); return;
    case Qt::Key_PageDown: moveBy(page, 0, shift); return;
    case Qt::Key_Home: {
        const int r = nextVisibleRow(m_model->fixedRows() - 1, 1);
        if (r >= 0)
            moveTo(r, m_col);
        return;
    }
    case Qt::Key_End: {
        const int r = nextVisibleRow(m_model->rows(), -1);
        if (r >= 0)
            moveTo(r, m_col);
        return;
    }
    case Qt::Key_F2: openEditor(m_row, m_col, false); return;
    default: break;
    }
    int ascii = keyAscii(event);
    if (ascii == 0)
        return;
    emit keyPress(&ascii);
    if (ascii == 0)
        return;
    if (ascii == KeyCtrlV) {
        if (m_autoPaste)
            pasteText(QGuiApplication::clipboard()->text());
        return;
    }
    if (ascii == 32 && m_model->check(m_row, m_col) != GridCheck::None) {
        openEditor(m_row, m_col, false);
        return;
    }
    if (ascii == 13) {
        openEditor(m_row, m_col, false);
        return;
    }
    if (ascii < 32 || !openEditor(m_row, m_col, false))
        return;
    // The key that started the edit is the editor's first key.
    if (m_line || (m_combo && m_combo->lineEdit())) {
        QKeyEvent first(QEvent::KeyPress, event->key(), event->modifiers(), QString(QChar(ascii)));
        QCoreApplication::sendEvent(m_line ? static_cast<QWidget *>(m_line) : m_combo->lineEdit(), &first);
    }
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    // The cell drawn under the pointer, before taking the focus commits an open edit (whose
    // handlers may refill or scroll the grid).
    const auto [row, col] = cellAt(event->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    bool cancel = false;
    emit beforeMouseDown(event->button(), row, col, &cancel);
    if (cancel || row < 0)
        return;
    if (m_dragButton != Qt::NoButton && event->button() == m_dragButton) {
        if (!m_model->isFixed(row, col) && !moveTo(row, col))
            return;
        bool refuse = false;
        emit beforeDrag(row, col, &refuse);
        if (!refuse) {
            m_drag = Drag{true, row, col, false};
            // The pointer's picture follows the drag over every grid of the group.
            if (m_group)
                QGuiApplication::setOverrideCursor(Qt::DragMoveCursor);
        }
        return;
    }
    if (event->button() != Qt::LeftButton || m_model->isFixed(row, col))
        return;
    const bool wasCurrent = row == m_row && col == m_col;
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    if (extend) {
        m_selRow = row;
        m_selCol = col;
        viewport()->update();
        emit selChange();
        return;
    }
    if (!moveTo(row, col))
        return;
    emit clicked();
    if (m_model->check(row, col) != GridCheck::None)
        openEditor(row, col, true);
    else if (wasCurrent || !m_model->colComboList(col).isEmpty())
        openEditor(row, col, true);
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drag.active)
        return;
    if (m_group) {
        GridDrag d = groupDrag(event->globalPosition().toPoint());
        emit m_group->dragOver(&d);
        m_drag.accept = d.accept;
        QGuiApplication::changeOverrideCursor(d.cursor.value_or(QCursor(d.accept ? Qt::DragMoveCursor : Qt::ForbiddenCursor)));
        return;
    }
    const auto [row, col] = cellAt(event->position().toPoint());
    m_drag.accept = row >= 0;
    if (row >= 0)
        emit dragOver(row, col, &m_drag.accept);
    viewport()->setCursor(m_drag.accept ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_drag.active)
        return;
    const Drag drag = m_drag;
    m_drag = Drag{};
    if (m_group) {
        QGuiApplication::restoreOverrideCursor();
        GridDrag d = groupDrag(event->globalPosition().toPoint());
        d.fromRow = drag.row;
        d.fromCol = drag.col;
        if (d.target)
            emit m_group->dragOver(&d);
        if (d.target && d.accept)
            emit m_group->dragDrop(d);
        else
            emit m_group->dragCancel(this);
        return;
    }
    viewport()->unsetCursor();
    const auto [row, col] = cellAt(event->position().toPoint());
    bool accept = row >= 0;
    if (accept)
        emit dragOver(row, col, &accept);
    if (accept)
        emit dragDrop(drag.row, drag.col, row, col);
    else
        emit dragCancel();
}

GridDrag GridView::groupDrag(const QPoint &global) const
{
    GridDrag d;
    d.source = const_cast<GridView *>(this);
    d.fromRow = m_drag.row;
    d.fromCol = m_drag.col;
    d.target = m_group->gridAt(global);
    if (d.target) {
        d.pos = d.target->viewport()->mapFromGlobal(global);
        const auto [row, col] = d.target->cellAt(d.pos);
        d.row = row;
        d.col = col;
        d.accept = true;
    }
    return d;
}

void GridDragGroup::add(GridView *grid)
{
    grid->m_group = this;
    m_grids.append(grid);
}

GridView *GridDragGroup::gridAt(const QPoint &global) const
{
    for (const QPointer<GridView> &g : m_grids) {
        if (!g || !g->isVisible())
            continue;
        // Inside the viewport and inside every parent that clips it (a scrolled strip).
        bool inside = g->viewport()->rect().contains(g->viewport()->mapFromGlobal(global));
        for (const QWidget *w = g; inside && w; w = w->isWindow() ? nullptr : w->parentWidget())
            inside = w->rect().contains(w->mapFromGlobal(global));
        if (inside)
            return g;
    }
    return nullptr;
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const auto [row, col] = cellAt(event->position().toPoint());
    if (row < 0 || event->button() != Qt::LeftButton)
        return;
    emit doubleClicked();
    if (!m_model->isFixed(row, col) && m_model->check(row, col) == GridCheck::None && !isEditing())
        openEditor(row, col, true);
}

void GridView::autoSizeCols(int c1, int c2, int extraTwips)
{
    CellTextWidths widths(*this, *m_model);
    for (int c = std::max(0, c1); c <= std::min(c2, m_model->cols() - 1); ++c) {
        int widest = 0;
        for (int r = 0; r < m_model->rows(); ++r) {
            if (m_model->rowHidden(r))
                continue;
            const QString text = m_model->text(r, c);
            if (!text.isEmpty())
                widest = std::max(widest, widths.widest(r, c, text));
        }
        m_model->setColWidth(c, pixelsToTwips(widest) + extraTwips);
    }
}

// The height each text takes wrapped at a width in a cell's font, measured once in a pass over
// the rows: a grid's rows repeat their short texts (units, numbers, marks) many times over.
class GridView::CellTextHeights {
public:
    CellTextHeights(const GridView &view, const GridModel &model) : m_view(view), m_model(model) {}

    int height(int r, int c, int width, const QString &text)
    {
        const quint64 fontKey = cellFontKey(m_model, r, c);
        auto font = m_fonts.find(fontKey);
        if (font == m_fonts.end())
            font = m_fonts.insert(fontKey, Measured{QFontMetrics(m_view.cellFont(r, c)), {}});
        QHash<QString, int> &known = font->heights[width];
        const auto found = known.constFind(text);
        if (found != known.cend())
            return *found;
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QRect box = font->metrics.boundingRect(QRect(0, 0, width, 1 << 20), int(Qt::AlignLeft | Qt::AlignTop) | Qt::TextWordWrap,
                                                     shown);
        known.insert(text, box.height());
        return box.height();
    }

private:
    struct Measured {
        QFontMetrics metrics;
        QHash<int, QHash<QString, int>> heights;
    };
    const GridView &m_view;
    const GridModel &m_model;
    QHash<quint64, Measured> m_fonts;
};

int GridView::neededRowHeightPx(int row, CellTextHeights &heights) const
{
    // One line of the grid's font, Chinese included: rows of short texts are all as tall.
    int needed = lineHeightPx();
    for (int c = 0; c < m_model->cols(); ++c) {
        const QString text = m_model->text(row, c);
        // A block merged along the row wraps at the block's width; one merged over rows has
        // the height of them all, which is no one row's to fit.
        const QRect block = m_model->mergedRange(row, c);
        if (text.isEmpty() || block.height() > 1 || c != block.left())
            continue;
        int width = -2 * CellPadX;
        for (int b = block.left(); b <= block.right(); ++b)
            width += colWidthPx(b);
        if (width <= 0)
            continue;
        needed = std::max(needed, heights.height(row, c, width, text) + 2 * CellPadY + 1);
    }
    return needed;
}

void GridView::autoSizeRows(int r1, int r2)
{
    const bool wasOn = m_model->redraw();
    m_model->setRedraw(false);
    CellTextHeights heights(*this, *m_model);
    for (int r = std::max(0, r1); r <= std::min(r2, m_model->rows() - 1); ++r) {
        const int twips = std::max(m_model->rowHeightMin(), pixelsToTwips(neededRowHeightPx(r, heights)));
        if (m_model->rowHeight(r) != twips)
            m_model->setRowHeight(r, twips);
    }
    m_model->setRedraw(wasOn);
}

// ---- painting -------------------------------------------------------------------------

QFont GridView::cellFont(int row, int col) const
{
    QFont f = font();
    f.setPointSizeF(m_model->fontSize(row, col));
    f.setBold(m_model->bold(row, col));
    f.setStrikeOut(m_model->strikeOut(row, col));
    return f;
}

void GridView::paintCell(QPainter &p, const QRect &range, const QRect &rect)
{
    const int row = range.top(), col = range.left();
    const bool fixed = m_model->isFixed(row, col);
    const QRect sel = selection();
    const bool selected = !fixed && sel.isValid() && (sel.width() > 1 || sel.height() > 1) && sel.intersects(range);
    QColor back = m_model->backColor(row, col).value_or(fixed ? m_model->fixedBackColor() : m_model->gridBackColor());
    QColor fore = m_model->foreColor(row, col).value_or(m_model->gridForeColor());
    if (selected) {
        back = palette().color(QPalette::Highlight);
        fore = palette().color(QPalette::HighlightedText);
    }
    p.fillRect(rect, back);
    p.setPen(QColor::fromRgba(GridLineColor));
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.drawLine(rect.bottomLeft(), rect.bottomRight());

    const QRect inner = rect.adjusted(CellPadX, CellPadY, -CellPadX, -CellPadY);
    const QPixmap pic = m_model->picture(row, col);
    if (!pic.isNull()) {
        const QRect target = QStyle::alignedRect(Qt::LeftToRight, toQtAlignment(m_model->pictureAlignment(row, col)),
                                                 pic.deviceIndependentSize().toSize().boundedTo(inner.size()), inner);
        p.drawPixmap(target, pic);
    }
    const GridCheck check = m_model->check(row, col);
    if (check != GridCheck::None) {
        QStyleOptionButton opt;
        opt.initFrom(this);
        const int side = std::min({inner.width(), inner.height(), 14});
        // A check box goes where the cell's text would; a general alignment centres it.
        const GridAlign align = m_model->alignment(row, col);
        const Qt::Alignment at = align == GridAlign::General ? Qt::AlignCenter
                                                             : (toQtAlignment(align) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        opt.rect = QStyle::alignedRect(Qt::LeftToRight, at, QSize(side, side), inner);
        opt.state = (check == GridCheck::Checked ? QStyle::State_On : QStyle::State_Off) | QStyle::State_Enabled;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
    }
    const QString text = m_model->text(row, col);
    if (!text.isEmpty()) {
        p.setFont(cellFont(row, col));
        p.setPen(fore);
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const GridAlign align = m_model->alignment(row, col);
        p.drawText(inner, int(toQtAlignment(align, looksNumeric(text))) | Qt::TextWordWrap, shown);
    }
    if (!fixed && row <= m_row && m_row <= range.bottom() && col <= m_col && m_col <= range.right() && hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void GridView::paintEvent(QPaintEvent *)
{
    if (!m_redraw)
        return;
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    const int fh = fixedHeight(), fw = fixedWidth();
    const int w = viewport()->width(), h = viewport()->height();
    // Four areas: scrolling cells, fixed rows, fixed columns, corner; each clipped to its place.
    struct Area {
        bool fixedRow, fixedCol;
        QRect clip;
    };
    const Area areas[] = {{false, false, QRect(fw, fh, w - fw, h - fh)},
                          {true, false, QRect(fw, 0, w - fw, fh)},
                          {false, true, QRect(0, fh, fw, h - fh)},
                          {true, true, QRect(0, 0, fw, fh)}};
    for (const Area &area : areas) {
        if (area.clip.isEmpty())
            continue;
        p.save();
        p.setClipRect(area.clip);
        QSet<quint64> drawn;
        const int r0 = area.fixedRow ? 0 : m_topRow, r1 = area.fixedRow ? firstScrollRow() : m_model->rows();
        const int c0 = area.fixedCol ? 0 : m_leftCol, c1 = area.fixedCol ? firstScrollCol() : m_model->cols();
        for (int r = r0; r < r1; ++r) {
            if (rowHeightPx(r) == 0)
                continue;
            if (rowTop(r) > area.clip.bottom())
                break;
            for (int c = c0; c < c1; ++c) {
                if (colWidthPx(c) == 0)
                    continue;
                if (colLeft(c) > area.clip.right())
                    break;
                const QRect range = m_model->mergedRange(r, c);
                const quint64 key = (quint64(range.top()) << 32) | quint64(range.left());
                if (drawn.contains(key))
                    continue;
                drawn.insert(key);
                paintCell(p, range, cellRect(r, c));
            }
        }
        p.restore();
    }
}
