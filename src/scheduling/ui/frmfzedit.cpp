// The heat window's hand edits of the heats shown (heatedits.h writes them): two cells
// exchanged (dragged with the right button, or marked with S and swapped with D, or by
// double-clicks), a heat dragged to another number, a heat or a position added. The grid
// changes only after the write succeeded; a failed write shows why and the round is read again.
// Also the video button, which during the meet offers the entry panel's videos.
#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/gridmodel.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "scheduling/heatedits.h"
#include "scheduling/ui/frmfz.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <functional>

namespace {

// A marked cell: white back and blue bold text, until it is swapped or marked anew.
const QColor kFzMarkBack(Qt::white);
const QColor kFzMarkText(Qt::blue);
const QString kFzCellDrag = QStringLiteral("|M");
const QString kFzHeatDrag = QStringLiteral("|R");
const QString kFzTestEnding = QStringLiteral("测试");

enum class FzDragPicture { Cell, Heat, NoDrop };

// The pointer's pictures while dragging: a heat cell of three lines, a row of cells (a whole
// heat), and the no-entry sign.
QCursor fzDragCursor(FzDragPicture picture)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The arrow's tip is the hot spot.
    const QPointF arrow[] = {{0, 0}, {0, 13}, {3.5, 10}, {6, 15}, {8, 14}, {5.5, 9}, {10, 9}};
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPolygon(arrow, 7);
    switch (picture) {
    case FzDragPicture::Cell:
        p.setPen(QPen(QColor(49, 106, 197), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(12.5, 14.5, 17, 14));
        p.setPen(QPen(QColor(49, 106, 197), 1.5));
        for (const double y : {18.5, 21.5, 24.5})
            p.drawLine(QPointF(15, y), QPointF(27, y));
        break;
    case FzDragPicture::Heat:
        p.setPen(QPen(QColor(49, 106, 197), 1.5));
        for (int i = 0; i < 4; ++i) {
            p.setBrush(i == 0 ? QColor(49, 106, 197) : QColor(Qt::white));
            p.drawRect(QRectF(4.5 + i * 6.5, 18.5, 6, 9));
        }
        break;
    case FzDragPicture::NoDrop:
        p.setPen(QPen(QColor(200, 30, 30), 2.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 14, 16, 16));
        p.drawLine(QPointF(16.5, 27.5), QPointF(27.5, 16.5));
        break;
    }
    p.end();
    return QCursor(pm, 0, 0);
}

// Watches the heat grid's viewport for what the grid does not report: the pointer leaving it
// during a drag, and where a double-click falls. Holds the pointer's picture while a drag
// lasts, and gives it back when the drag ends or the window goes.
class FzHeatEditWatch : public QObject {
public:
    FzHeatEditWatch(QWidget *viewport, std::function<void()> left, std::function<void(int, int)> doubleClicked,
                    std::function<bool()> dragging, std::function<QPair<int, int>(const QPoint &)> cellAt,
                    QObject *parent)
        : QObject(parent), m_viewport(viewport), m_left(std::move(left)), m_doubleClicked(std::move(doubleClicked)),
          m_dragging(std::move(dragging)), m_cellAt(std::move(cellAt))
    {
        viewport->installEventFilter(this);
    }
    ~FzHeatEditWatch() override { release(); }

    void show(FzDragPicture picture)
    {
        const QCursor cursor = fzDragCursor(picture);
        if (m_held)
            QGuiApplication::changeOverrideCursor(cursor);
        else
            QGuiApplication::setOverrideCursor(cursor);
        m_held = true;
        m_picture = picture;
    }
    void release()
    {
        if (m_held)
            QGuiApplication::restoreOverrideCursor();
        m_held = false;
    }
    bool held() const { return m_held; }
    FzDragPicture picture() const { return m_picture; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_viewport)
            return false;
        if (event->type() == QEvent::MouseMove && m_dragging()) {
            const auto *e = static_cast<QMouseEvent *>(event);
            if (!m_viewport->rect().contains(e->position().toPoint()))
                m_left();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            const auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton) {
                const auto [row, col] = m_cellAt(e->position().toPoint());
                m_doubleClicked(row, col);
            }
        }
        return false;
    }

private:
    QWidget *m_viewport;
    std::function<void()> m_left;
    std::function<void(int, int)> m_doubleClicked;
    std::function<bool()> m_dragging;
    std::function<QPair<int, int>(const QPoint &)> m_cellAt;
    bool m_held = false;
    FzDragPicture m_picture = FzDragPicture::Cell;
};

// A caption keeps its "测试" ending when the heats are written anew.
QString fzCaptionKeepingTest(const QString &caption, const QString &was)
{
    return was.endsWith(kFzTestEnding) && !caption.endsWith(kFzTestEnding) ? caption + kFzTestEnding : caption;
}

} // namespace

bool frmFZ::SwapHeatCells(int r1, int c1, int r2, int c2, bool store)
{
    const WrappedCell w1 = heatCellAt(r1, c1);
    const WrappedCell w2 = heatCellAt(r2, c2);
    // Only between entrant lines of the heats.
    if (w1.heat < 1 || w2.heat < 1 || (w1.heat == w2.heat && w1.position == w2.position))
        return false;
    const HeatCell cell1 = m_grid.cell(w1.heat, w1.position);
    const HeatCell cell2 = m_grid.cell(w2.heat, w2.position);
    if (store) {
        // A heat whose results are being finished is not changed under it.
        int heatRow = -1;
        if (SgResultEnd(heatRow))
            return false;
        QString error;
        if (!storeHeatSwap(m_da, m_round, cell1.athID, {w1.heat, w1.position}, cell2.athID, {w2.heat, w2.position},
                           &error)) {
            // Refused: the guard's box said why and nothing changed.
            if (error.isEmpty())
                return false;
            MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
            reloadRoundAfterFailedEdit();
            return false;
        }
    }
    m_grid.setCell(w1.heat, w1.position, cell2);
    m_grid.setCell(w2.heat, w2.position, cell1);
    GridModel &g = m_fgFZ->model();
    g.setRedraw(false);
    g.setText(r1, c1, cell2.text);
    g.setCellData(r1, c1, cell2.athID == 0 ? QVariant() : QVariant(cell2.athID));
    g.setText(r2, c2, cell1.text);
    g.setCellData(r2, c2, cell1.athID == 0 ? QVariant() : QVariant(cell1.athID));
    // The entrant moved in is selected where it went.
    if (store)
        selectHeatCell(r2, c2);
    g.setRedraw(true);
    return true;
}

bool frmFZ::moveHeatRow(int from, int to)
{
    if (MLpG || from == to || from < 1 || to < 1 || from > m_grid.heats() || to > m_grid.heats())
        return false;
    int heatRow = -1;
    if (SgResultEnd(heatRow))
        return false;
    QString error;
    if (!moveRoundHeat(m_da, m_round, from, to, &error)) {
        if (!error.isEmpty())
            MsgBoxEx(error, MsgCritical, QStringLiteral("提示"));
        return false;
    }
    // The captions are written anew by their rows; one that ended in "测试" keeps it.
    const GridModel &g = m_fgFZ->model();
    QStringList was;
    for (int h = 0; h < g.rows(); ++h)
        was << g.text(h, 0);
    m_grid.moveHeat(from, to);
    gridFromHeats();
    FormatHeatGrid(m_grid.numbered());
    GridModel &shown = m_fgFZ->model();
    for (int h = 1; h < shown.rows() && h < was.size(); ++h)
        shown.setText(h, 0, fzCaptionKeepingTest(shown.text(h, 0), was.at(h)));
    selectHeatCell(to, 1);
    return true;
}

void frmFZ::cmdAddRow_Click()
{
    if (MsgBoxEx(QStringLiteral("确定要增加小组吗？"), MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("提示"))
        != MsgYes)
        return;
    const int heat = m_grid.heats() + 1;
    QString error;
    if (!addRoundHeat(m_da, m_round, heat, &error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    m_grid.setHeats(heat);
    showGridAsBuilt(m_grid.numbered());
    selectAddedCell(heat, 1);
}

void frmFZ::reloadRoundAfterFailedEdit()
{
    if (m_mode == HeatWindowMode::NextRound)
        return; // the wizard's heats are not stored yet: its grid stands as it is
    m_loaded = false;
    cpXM_Change();
}

// ---- drags, keys and double-clicks -------------------------------------------------------------

void frmFZ::connectHeatEdits()
{
    m_fgFZ->setDragButton(Qt::RightButton);
    m_dragCursor = new FzHeatEditWatch(
        m_fgFZ->viewport(), [this] { endHeatDrag(); },
        [this](int row, int col) {
            // Nothing on the position header (nor outside the cells).
            if (row >= m_fgFZ->model().fixedRows() && col >= 0)
                fgFZ_DblClick();
        },
        [this] { return !m_dragTag.isEmpty(); }, [this](const QPoint &pos) { return m_fgFZ->cellAt(pos); }, this);
    connect(m_fgFZ, &GridView::beforeDrag, this, &frmFZ::fgFZ_BeforeDrag);
    connect(m_fgFZ, &GridView::dragOver, this, &frmFZ::fgFZ_DragOver);
    connect(m_fgFZ, &GridView::dragDrop, this, &frmFZ::fgFZ_DragDrop);
    connect(m_fgFZ, &GridView::dragCancel, this, &frmFZ::endHeatDrag);
    connect(m_fgFZ, &GridView::keyDown, this, [this](int *key, Qt::KeyboardModifiers modifiers) {
        // Shortcuts with Ctrl or Alt are not the marking keys.
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            fgFZ_KeyDown(key);
    });
    // The marked cell keeps its look while the selection moves on (connected after the
    // selection's own handling, which colours the cells anew).
    connect(m_fgFZ, &GridView::afterRowColChange, this, [this] { showHeatMark(); });
    connect(m_cmdAddCol, &QPushButton::clicked, this, &frmFZ::cmdAddCol_Click);
    connect(m_imgV, &QToolButton::clicked, this, &frmFZ::imgV_Click);
    // The copies: only the spinner's arrows show, the label between "一式" and "份" holds the number.
    if (auto *edit = m_UpDownN->findChild<QLineEdit *>())
        edit->hide();
    m_UpDownN->setFixedWidth(m_UpDownN->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6);
    m_UpDownN->setToolTip(QStringLiteral("份数"));
    connect(m_UpDownN, &QSpinBox::valueChanged, m_lbN, [this](int n) { m_lbN->setText(QString::number(n)); });
    // The picture of the in-meet video menu; InitFormUI gives the others theirs.
    m_imgV->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_imgV->setToolTip(QStringLiteral("观看视频讲解"));
}

void frmFZ::fgFZ_BeforeDrag(int row, int col, bool *cancel)
{
    *cancel = true;
    auto *watch = static_cast<FzHeatEditWatch *>(m_dragCursor);
    m_dragTag.clear();
    watch->release();
    const GridModel &g = m_fgFZ->model();
    if (m_loading || !g.isValid(row, col))
        return;
    if (col == 0 && row >= 1 && !MLpG && m_grid.heats() >= 2 && row <= m_grid.heats()) {
        // A heat by its caption (not in the wrapped display, whose rows are no heats).
        m_dragTag = QString::number(row) + kFzHeatDrag;
        watch->show(FzDragPicture::Heat);
        *cancel = false;
    } else if (heatCellAt(row, col).heat > 0 && !g.text(row, col).isEmpty()) {
        m_dragTag = kFzCellDrag;
        watch->show(FzDragPicture::Cell);
        *cancel = false;
    }
}

void frmFZ::fgFZ_DragOver(int row, int col, bool *accept)
{
    auto *watch = static_cast<FzHeatEditWatch *>(m_dragCursor);
    const GridModel &g = m_fgFZ->model();
    if (m_dragTag.isEmpty()) {
        *accept = false;
        return;
    }
    if (m_dragTag == kFzCellDrag) {
        // No drop on the position header, the captions or a header line of the wrapped display.
        *accept = row >= g.fixedRows() && col >= g.fixedCols() && heatCellAt(row, col).heat > 0;
        watch->show(*accept ? FzDragPicture::Cell : FzDragPicture::NoDrop);
    } else {
        *accept = row >= 1 && row <= m_grid.heats();
        watch->show(*accept ? FzDragPicture::Heat : FzDragPicture::NoDrop);
    }
}

void frmFZ::fgFZ_DragDrop(int fromRow, int fromCol, int toRow, int toCol)
{
    const QString tag = m_dragTag;
    endHeatDrag();
    if (tag.isEmpty())
        return;
    const GridModel &g = m_fgFZ->model();
    if (tag == kFzCellDrag) {
        if (toRow < g.fixedRows() || toCol < g.fixedCols() || (toRow == fromRow && toCol == fromCol))
            return;
        SwapHeatCells(fromRow, fromCol, toRow, toCol, true);
        return;
    }
    const int heat = tag.chopped(kFzHeatDrag.size()).toInt();
    if (toRow >= 1 && toRow != heat)
        moveHeatRow(heat, toRow);
}

void frmFZ::endHeatDrag()
{
    m_dragTag.clear();
    static_cast<FzHeatEditWatch *>(m_dragCursor)->release();
}

void frmFZ::fgFZ_KeyDown(int *key)
{
    const GridModel &g = m_fgFZ->model();
    const int row = m_fgFZ->row(), col = m_fgFZ->col();
    if (!g.isValid(row, col))
        return;
    // The keys 0 and 1 of the numeric pad come as the digits.
    const bool mark = *key == Qt::Key_0 || *key == Qt::Key_S;
    const bool swap = *key == Qt::Key_1 || *key == Qt::Key_D;
    if (!mark && !swap)
        return;
    *key = 0;
    if (mark) {
        int heatRow = -1;
        if (!SgResultEnd(heatRow))
            markHeatCell(row, col);
        return;
    }
    if (m_markRow < 0) {
        // Nothing to swap with; the hook still hears of the heat.
        int heatRow = -1;
        SgResultEnd(heatRow);
        return;
    }
    // The swap starts with the hook itself.
    const int markRow = m_markRow, markCol = m_markCol;
    clearHeatMark();
    SwapHeatCells(markRow, markCol, row, col, true);
}

void frmFZ::fgFZ_DblClick()
{
    int key = m_dblClick ? Qt::Key_S : Qt::Key_D;
    fgFZ_KeyDown(&key);
    m_dblClick = !m_dblClick;
}

void frmFZ::markHeatCell(int row, int col)
{
    clearHeatMark();
    m_markRow = row;
    m_markCol = col;
    showHeatMark();
}

void frmFZ::clearHeatMark()
{
    GridModel &g = m_fgFZ->model();
    const int row = m_markRow, col = m_markCol;
    m_markRow = m_markCol = -1;
    if (!g.isValid(row, col))
        return;
    g.setBold(row, col, false);
    if (g.backColor(row, col) != kFzMarkBack)
        return;
    g.setBackColor(row, col, std::nullopt);
    g.setForeColor(row, col, std::nullopt);
    // The current cell takes the selected look again.
    if (m_fgFZ->row() == row && m_fgFZ->col() == col)
        selectHeatCell(row, col);
}

void frmFZ::showHeatMark()
{
    GridModel &g = m_fgFZ->model();
    if (m_markRow < 0)
        return;
    if (!g.isValid(m_markRow, m_markCol)) {
        m_markRow = m_markCol = -1; // the grid was laid out anew
        return;
    }
    // Bold as well: on white the mark would hardly stand out from the other cells.
    g.setBackColor(m_markRow, m_markCol, kFzMarkBack);
    g.setForeColor(m_markRow, m_markCol, kFzMarkText);
    g.setBold(m_markRow, m_markCol, true);
}

// ---- added positions, the video button -----------------------------------------------------

void frmFZ::cmdAddCol_Click()
{
    if (m_grid.heats() < 1)
        return;
    const int position = m_grid.positions() + 1;
    m_grid.setPositions(position);
    showGridAsBuilt(m_grid.numbered());
    selectAddedCell(1, position);
}

void frmFZ::selectAddedCell(int heat, int position)
{
    clearHeatMark();
    const auto [row, col] = MLpG ? wrappedCellOf(m_wrap, heat, position) : std::pair<int, int>{heat, position};
    m_fgFZ->showCell(row, col);
    selectHeatCell(row, col);
}

void frmFZ::imgV_Click()
{
    // Before the meet the window's own video plays (InitFormUI links the button to it); during
    // the meet the button offers the videos of the entry panel's changes.
    if (windowTitle().endsWith(QStringLiteral("赛中修改")))
        muSZXG()->popup(m_imgV->mapToGlobal(QPoint(0, m_imgV->height())));
}
