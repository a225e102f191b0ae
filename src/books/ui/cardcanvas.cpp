/*
 * Shows a card design as a view and lets the user edit it with mouse and keys. Scene coordinates
 * are the design's own twips, so a mouse point mapped to the scene compares directly with the
 * design's fields. A press asks hitAt and edgeAt what lies under it and sets the drag state;
 * moving resizes live or shifts a ghost outline, and the release commits a move. Changes go
 * straight into the shared CardDesign, followed by refresh and designEdited. One scene item paints
 * the whole card, using the same rectangles as the hit tests.
 */
#include "books/ui/cardcanvas.h"

#include "platform/printdoc.h"
#include "platform/twips.h"

#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// The table's box stands this far outside its cells on every side (the printed frame).
constexpr double kCanvasTableFrame = 30;
// A press this close to a border resizes (twips: three pixels).
constexpr double kCanvasEdgeReach = 45;
// The minimum sizes, in twips, keep a dragged border from closing a column, row or photo box; 100
// twips are just under seven pixels.
constexpr double kCanvasMinColumn = 100;
constexpr double kCanvasMinRow = 100;
constexpr double kCanvasMinBox = 200;
// Arrow keys move the selected item by one pixel.
constexpr double kCanvasNudge = TwipsPerPixel;
// A size is lowered by half a unit at a time and not below the floor: 6 can go to 5.5 and 5, while
// 5.4 stays, since the next step would be 4.9.
constexpr double kCanvasShrinkStep = 0.5;
constexpr double kCanvasShrinkFloor = 5;
const QString kCanvasPhotoWord = QStringLiteral("照片");
const QColor kCanvasSelection(0, 120, 215);

// The size is a parameter of its own so that the shrinking loop can try sizes without touching the
// design's font.
QFont canvasFont(const CardFont &f, double size)
{
    return printFontTwips(f.name, size, f.bold, f.italic);
}

// The text of a cell in its font, shrunk while it is wider than the cell as the printed card
// shrinks it, centred.
void paintCanvasCell(QPainter &p, const QRectF &box, const CardCell &cell)
{
    double size = cell.font.size;
    QFont font = canvasFont(cell.font, size);
    // Only the local size shrinks, so the design keeps the size the user chose and a widened cell
    // shows it again. At the floor the loop ends even if the text is still too wide.
    while (QFontMetricsF(font).horizontalAdvance(cell.text) > box.width() && size - kCanvasShrinkStep >= kCanvasShrinkFloor) {
        size -= kCanvasShrinkStep;
        font = canvasFont(cell.font, size);
    }
    p.setFont(font);
    p.setPen(cell.font.color);
    p.drawText(box, Qt::AlignCenter, cell.text);
}

// The whole card in one item: the scene has nothing else to keep in step with the design.
class CardItem : public QGraphicsItem {
public:
    explicit CardItem(const CardCanvas &canvas, const CardDesign &design) : m_canvas(canvas), m_design(design) {}

    QRectF boundingRect() const override
    {
        // A fixed area far larger than the card: the item's bounds do not change with the design,
        // so no geometry change has to be announced before an edit. The visible area comes from
        // the scene rectangle that refresh sets.
        return QRectF(-20000, -20000, 60000, 60000);
    }

    // Painted from back to front: paper and background, table, photo box, badge, labels. hitAt
    // searches in the opposite order, so a press finds what is seen on top; a change to one order
    // needs the same change in the other.
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const CardDesign &d = m_design;
        const QRectF card(0, 0, d.cardWidthTwips(), d.cardHeightTwips());
        p->fillRect(card, Qt::white);
        if (!d.background.image.isNull())
            p->drawImage(card, d.background.image);
        p->setPen(QPen(Qt::black, 15));
        p->setBrush(Qt::NoBrush);
        p->drawRect(card);

        paintTable(*p);
        if (d.photoOption == CardPhotoBox) {
            const QRectF box(d.photoBox.left, d.photoBox.top, d.photoBox.width, d.photoBox.height);
            if (d.photo.shown && !d.photo.image.isNull())
                p->drawImage(box, d.photo.image);
            p->setPen(QPen(Qt::black, 15, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(box);
            p->setFont(canvasFont(CardFont(), CardFont().size));
            p->drawText(box, Qt::AlignCenter, kCanvasPhotoWord);
        }
        if (d.badge.shown && !d.badge.image.isNull())
            p->drawImage(QRectF(d.badge.box.left, d.badge.box.top, d.badge.box.width, d.badge.box.height), d.badge.image);
        for (int i = 0; i < d.labels.size(); ++i) {
            const CardLabel &label = d.labels.at(i);
            p->setFont(canvasFont(label.font, label.font.size));
            p->setPen(label.font.color);
            const QRectF box = m_canvas.labelBox(i);
            p->drawText(box, Qt::AlignLeft | Qt::AlignTop, label.text);
            if (i == m_canvas.selectedLabel()) {
                p->setPen(QPen(kCanvasSelection, 15, Qt::DashLine));
                p->setBrush(Qt::NoBrush);
                // The selection frame stands one pixel (15 twips) outside the text's box.
                p->drawRect(box.adjusted(-15, -15, 15, 15));
            }
        }
    }

private:
    void paintTable(QPainter &p) const
    {
        const CardDesign &d = m_design;
        const QRectF cells = m_canvas.tableCells();
        // An empty rectangle contains no cell, so nothing is highlighted while the table is not
        // selected.
        const QRect sel = m_canvas.tableSelected() ? m_canvas.selectedCells() : QRect();
        for (int r = 0; r < CardDesign::TableRows; ++r) {
            if (!d.rowShown(r))
                continue;
            // Only the caption and value columns have a cell per row; the photo column is drawn
            // after the loop as one cell over all shown rows.
            for (int c = 0; c < 2; ++c) {
                const QRectF box = m_canvas.cellRect(r, c);
                // The selection holds columns as x and rows as y, hence the swapped order.
                if (sel.contains(c, r))
                    p.fillRect(box, QColor(204, 228, 247));
                p.setPen(QPen(Qt::black, 15));
                p.setBrush(Qt::NoBrush);
                p.drawRect(box);
                paintCanvasCell(p, box, c == 0 ? d.rows[r].caption : d.rows[r].value);
            }
        }
        if (d.photoColumnShown()) {
            // The row is ignored for column 2, so -1 serves as well as any other.
            const QRectF column = m_canvas.cellRect(-1, 2);
            p.setPen(QPen(Qt::black, 15));
            p.drawRect(column);
            p.setFont(canvasFont(CardFont(), CardFont().size));
            p.drawText(column, Qt::AlignCenter, kCanvasPhotoWord);
        }
        p.setPen(QPen(m_canvas.tableSelected() ? kCanvasSelection : Qt::black, 15));
        p.drawRect(cells.adjusted(-kCanvasTableFrame, -kCanvasTableFrame, kCanvasTableFrame, kCanvasTableFrame));
    }

    const CardCanvas &m_canvas;
    const CardDesign &m_design;
};

} // namespace

CardCanvas::CardCanvas(CardDesign &design, QWidget *parent) : QGraphicsView(parent), m_design(design)
{
    m_scene = new QGraphicsScene(this);
    // The scene takes ownership of the item, which reads the canvas and the design by reference at
    // each repaint and keeps no copy.
    m_scene->addItem(new CardItem(*this, m_design));
    m_ghost = m_scene->addRect(QRectF(), QPen(Qt::darkGray, 15, Qt::DashLine));
    // The card item stays at the default height of 0, so the ghost is drawn above it.
    m_ghost->setZValue(10);
    m_ghost->hide();
    setScene(m_scene);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(palette().window());
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and the cursor could not
    // change over a border.
    setMouseTracking(true);
    // Maps twips to pixels: 15 twips of the design take one pixel on screen.
    scale(1.0 / TwipsPerPixel, 1.0 / TwipsPerPixel);
    refresh();
}

CardCanvas::~CardCanvas() = default;

// Has to run after each change to the design, including changes made outside the canvas. It fits
// the widget to the card's size and repaints, but emits no signal; the callers do that.
void CardCanvas::refresh()
{
    // The card and a pixel of room around its outline.
    const QRectF card(-TwipsPerPixel, -TwipsPerPixel, m_design.cardWidthTwips() + 2 * TwipsPerPixel,
                      m_design.cardHeightTwips() + 2 * TwipsPerPixel);
    m_scene->setSceneRect(card);
    setFixedSize(twipsToPixels(card.width()) + 1, twipsToPixels(card.height()) + 1);
    centerOn(card.center());
    // Labels may have been removed since the last call; an index past the end would break the
    // painting and the key moves.
    if (m_label >= m_design.labels.size())
        m_label = -1;
    m_scene->update();
    viewport()->update();
}

void CardCanvas::setInsertArmed(bool armed)
{
    m_insertArmed = armed;
    viewport()->setCursor(armed ? Qt::CrossCursor : Qt::ArrowCursor);
}

// An index outside the list, such as -1, leaves no label selected. Label and table selection
// exclude each other, so the table's is dropped either way.
void CardCanvas::selectLabel(int index)
{
    m_label = index >= 0 && index < m_design.labels.size() ? index : -1;
    m_tableSelected = false;
    refresh();
    emit selectionChanged();
}

void CardCanvas::selectCell(int row, int col)
{
    m_label = -1;
    m_tableSelected = true;
    // Out-of-range values are pulled to the nearest cell. The row and column kept here are the
    // anchor from which a later Shift press extends the block.
    m_row = std::clamp(row, 0, CardDesign::TableRows - 1);
    m_col = std::clamp(col, 0, CardDesign::TableCols - 1);
    m_cells = QRect(m_col, m_row, 1, 1);
    refresh();
    emit selectionChanged();
}

void CardCanvas::clearSelection()
{
    // The anchor cell is left as it was, so a press on the table's frame can select that cell
    // again.
    m_label = -1;
    m_tableSelected = false;
    refresh();
    emit selectionChanged();
}

double CardCanvas::shownRowsHeight() const
{
    double h = 0;
    // Hidden rows keep their height in the design but take no room on the card.
    for (int r = 0; r < CardDesign::TableRows; ++r)
        if (m_design.rowShown(r))
            h += m_design.rows[r].height;
    return h;
}

double CardCanvas::shownColsWidth() const
{
    return m_design.colWidths[0] + m_design.colWidths[1] + (m_design.photoColumnShown() ? m_design.colWidths[2] : 0);
}

QRectF CardCanvas::tableCells() const
{
    return QRectF(m_design.tableLeft, m_design.tableTop, shownColsWidth(), shownRowsHeight());
}

// A cell's place follows from the columns to its left and the shown rows above it. With rows of
// 300 and row 1 hidden, row 2 starts 300 below the table's top, not 600. A hidden row gives a null
// rectangle, which contains no point, so the hit loop can ask for every row.
QRectF CardCanvas::cellRect(int row, int col) const
{
    const double left = m_design.tableLeft + (col >= 1 ? m_design.colWidths[0] : 0) + (col >= 2 ? m_design.colWidths[1] : 0);
    if (col == 2)
        return QRectF(left, m_design.tableTop, m_design.colWidths[2], shownRowsHeight());
    if (!m_design.rowShown(row))
        return QRectF();
    double top = m_design.tableTop;
    for (int r = 0; r < row; ++r)
        if (m_design.rowShown(r))
            top += m_design.rows[r].height;
    return QRectF(left, top, m_design.colWidths[col], m_design.rows[row].height);
}

QRectF CardCanvas::labelBox(int index) const
{
    const CardLabel &label = m_design.labels.at(index);
    const QFontMetricsF fm(canvasFont(label.font, label.font.size));
    // At least 60 twips (four pixels) wide, so a label with little or no text can still be hit.
    const double w = std::max(fm.horizontalAdvance(label.text), 60.0);
    return QRectF(label.left, label.top, w, fm.height());
}

// The topmost thing at a point wins; among labels that is the last one, as it is painted last. The
// index is written only for a label hit, so callers preset it.
CardHit CardCanvas::hitAt(QPointF card, int *label) const
{
    const CardDesign &d = m_design;
    for (int i = int(d.labels.size()) - 1; i >= 0; --i) {
        if (labelBox(i).contains(card)) {
            if (label)
                *label = i;
            return CardHit::Label;
        }
    }
    if (d.badge.shown && QRectF(d.badge.box.left, d.badge.box.top, d.badge.box.width, d.badge.box.height).contains(card))
        return CardHit::Badge;
    // Reaches 22.5 twips past the right and bottom sides, so that a press just outside the border
    // still counts as the photo box and can resize it.
    if (d.photoOption == CardPhotoBox && QRectF(d.photoBox.left, d.photoBox.top, d.photoBox.width, d.photoBox.height)
                                             .adjusted(0, 0, kCanvasEdgeReach / 2, kCanvasEdgeReach / 2)
                                             .contains(card))
        return CardHit::PhotoBox;
    if (tableCells().adjusted(-kCanvasTableFrame, -kCanvasTableFrame, kCanvasTableFrame, kCanvasTableFrame).contains(card))
        return CardHit::Table;
    if (QRectF(0, 0, d.cardWidthTwips(), d.cardHeightTwips()).contains(card))
        return CardHit::Background;
    return CardHit::Outside;
}

QPoint CardCanvas::viewPointOf(QPointF card) const
{
    return mapFromScene(card);
}

// Finds the border within reach of a point. The photo box is tried before the table, and vertical
// borders before horizontal ones, so near a corner the width is resized. The index is set for
// columns and rows alone.
CardCanvas::Drag CardCanvas::edgeAt(QPointF card, int *index) const
{
    const CardDesign &d = m_design;
    if (d.photoOption == CardPhotoBox) {
        const QRectF box(d.photoBox.left, d.photoBox.top, d.photoBox.width, d.photoBox.height);
        if (box.adjusted(0, 0, kCanvasEdgeReach, kCanvasEdgeReach).contains(card)) {
            if (std::abs(card.x() - box.right()) <= kCanvasEdgeReach)
                return Drag::BoxWidth;
            if (std::abs(card.y() - box.bottom()) <= kCanvasEdgeReach)
                return Drag::BoxHeight;
        }
    }
    const QRectF cells = tableCells();
    if (!cells.adjusted(-kCanvasEdgeReach, -kCanvasEdgeReach, kCanvasEdgeReach, kCanvasEdgeReach).contains(card))
        return Drag::None;
    // The right border of each column, and the bottom border of each shown row.
    double x = d.tableLeft;
    const int cols = d.photoColumnShown() ? 3 : 2;
    for (int c = 0; c < cols; ++c) {
        // With the table at 500 and widths of 1000 and 2000, the borders lie at 1500 and 3500; a
        // point at 3530 is 30 away and gives column 1. The table's left and top sides cannot be
        // dragged.
        x += d.colWidths[c];
        if (std::abs(card.x() - x) <= kCanvasEdgeReach) {
            *index = c;
            return Drag::ColumnEdge;
        }
    }
    double y = d.tableTop;
    for (int r = 0; r < CardDesign::TableRows; ++r) {
        if (!d.rowShown(r))
            continue;
        y += d.rows[r].height;
        // The photo column has no lines between rows, so row borders end where that column begins.
        if (std::abs(card.y() - y) <= kCanvasEdgeReach && card.x() < d.tableLeft + d.colWidths[0] + d.colWidths[1]) {
            *index = r;
            return Drag::RowEdge;
        }
    }
    return Drag::None;
}

// Reads the position of whatever m_dragged names; for a label, m_draggedLabel must be a valid
// index. moveDragged writes the same fields, and the two must cover the same cases.
QPointF CardCanvas::dragOrigin() const
{
    const CardDesign &d = m_design;
    switch (m_dragged) {
    case CardHit::Table: return {d.tableLeft, d.tableTop};
    case CardHit::PhotoBox: return {d.photoBox.left, d.photoBox.top};
    case CardHit::Badge: return {d.badge.box.left, d.badge.box.top};
    case CardHit::Label: return {d.labels.at(m_draggedLabel).left, d.labels.at(m_draggedLabel).top};
    default: return {};
    }
}

void CardCanvas::moveDragged(QPointF to)
{
    CardDesign &d = m_design;
    switch (m_dragged) {
    case CardHit::Table: d.tableLeft = to.x(); d.tableTop = to.y(); break;
    case CardHit::PhotoBox: d.photoBox.left = to.x(); d.photoBox.top = to.y(); break;
    case CardHit::Badge: d.badge.box.left = to.x(); d.badge.box.top = to.y(); break;
    case CardHit::Label: d.labels[m_draggedLabel].left = to.x(); d.labels[m_draggedLabel].top = to.y(); break;
    default: return;
    }
    refresh();
    emit designEdited();
}

void CardCanvas::showGhost(QPointF card)
{
    // Subtracting the grab offset keeps the outline under the pointer at the spot where it was
    // taken hold of.
    m_ghost->setRect(QRectF(card - m_grab, m_ghostSize));
    m_ghost->show();
}

// Decides in a fixed order: a pending insertion first, then a border to resize, then selection and
// the start of a move.
void CardCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF card = mapToScene(event->position().toPoint());
    m_press = card;
    int label = -1;
    const CardHit hit = hitAt(card, &label);
    // A press on the table or photo box cancels the insertion and then goes on as an ordinary
    // press; one on the free background uses it up and ends here.
    if ((hit == CardHit::Table || hit == CardHit::PhotoBox) && m_insertArmed) {
        m_insertArmed = false;
        emit insertDisarmed();
    }
    if (hit == CardHit::Background && m_insertArmed) {
        m_insertArmed = false;
        emit insertRequested(card);
        return;
    }
    int edge = -1;
    const Drag resize = edgeAt(card, &edge);
    // The hit must be the table or the photo box itself, so a label or badge lying over a border
    // is moved and the border stays.
    if (resize != Drag::None && (hit == CardHit::Table || hit == CardHit::PhotoBox)) {
        m_drag = resize;
        m_edge = edge;
        return;
    }
    m_dragged = hit;
    m_draggedLabel = label;
    switch (hit) {
    case CardHit::Table: {
        int row = -1, col = -1;
        // A press in the photo column matches at row 0, because cellRect gives that column the
        // same rectangle for every row.
        for (int r = 0; r < CardDesign::TableRows && row < 0; ++r)
            for (int c = 0; c < 3; ++c)
                if (cellRect(r, c).contains(card)) {
                    row = r;
                    col = c;
                    break;
                }
        if (row >= 0) {
            if (event->modifiers() & Qt::ShiftModifier && m_tableSelected) {
                // Minimum and maximum let the block grow in any direction: from an anchor at row
                // 4, column 1, a Shift press on row 2, column 0 selects rows 2 to 4 in both
                // columns. The anchor itself does not move.
                m_cells = QRect(QPoint(std::min(m_col, col), std::min(m_row, row)), QPoint(std::max(m_col, col), std::max(m_row, row)));
                refresh();
                emit selectionChanged();
            } else {
                selectCell(row, col);
            }
        } else if (!m_tableSelected) {
            // The press was on the table's frame, outside the cells: the last anchor cell is
            // selected so that the table is.
            selectCell(m_row, m_col);
        }
        m_ghostSize = tableCells().size();
        break;
    }
    case CardHit::Label:
        selectLabel(label);
        m_ghostSize = labelBox(label).size();
        break;
    case CardHit::PhotoBox: m_ghostSize = QSizeF(m_design.photoBox.width, m_design.photoBox.height); break;
    case CardHit::Badge: m_ghostSize = QSizeF(m_design.badge.box.width, m_design.badge.box.height); break;
    // The background and the space outside cannot be dragged; the selection stays as it was.
    default: m_dragged = CardHit::Outside; return;
    }
    // The offset from the item's corner to the pointer; the ghost and the final drop both subtract
    // it.
    m_grab = card - dragOrigin();
    m_drag = Drag::Move;
}

// A move leaves the design alone until the button is released and shows just the ghost, while a
// resize changes the design at every step.
void CardCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF card = mapToScene(event->position().toPoint());
    switch (m_drag) {
    case Drag::None: {
        int edge = -1;
        const Drag d = edgeAt(card, &edge);
        viewport()->setCursor(d == Drag::ColumnEdge || d == Drag::BoxWidth ? Qt::SplitHCursor
                              : d == Drag::RowEdge || d == Drag::BoxHeight ? Qt::SplitVCursor
                                                                            : Qt::ArrowCursor);
        break;
    }
    case Drag::Move:
        if ((card - m_press).manhattanLength() >= TwipsPerPixel)
            showGhost(card);
        break;
    default: resizeTo(card); break;
    }
}

void CardCanvas::resizeTo(QPointF card)
{
    CardDesign &d = m_design;
    switch (m_drag) {
    case Drag::ColumnEdge: {
        double left = d.tableLeft;
        for (int c = 0; c < m_edge; ++c)
            left += d.colWidths[c];
        // Width is the pointer's distance from the column's left side, held at the minimum: with
        // the left side at 1500, a pointer at 1550 or further left gives 100.
        d.colWidths[m_edge] = std::max(kCanvasMinColumn, card.x() - left);
        break;
    }
    case Drag::RowEdge: {
        const QRectF row = cellRect(m_edge, 0);
        const double h = std::max(kCanvasMinRow, card.y() - row.top());
        d.rows[m_edge].height = h;
        // Equal heights: every row follows the one the user resized.
        if (d.equalRowHeights)
            for (CardTableRow &r : d.rows)
                r.height = h;
        break;
    }
    case Drag::BoxWidth: d.photoBox.width = std::max(kCanvasMinBox, card.x() - d.photoBox.left); break;
    case Drag::BoxHeight: d.photoBox.height = std::max(kCanvasMinBox, card.y() - d.photoBox.top); break;
    default: return;
    }
    refresh();
    emit designEdited();
}

void CardCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    // The state is reset before anything else, so each way out of this function leaves no drag
    // behind.
    const Drag drag = std::exchange(m_drag, Drag::None);
    m_ghost->hide();
    if (drag != Drag::Move) {
        // Takes the release point as well, as it may differ from that of the last move event.
        if (drag != Drag::None)
            resizeTo(mapToScene(event->position().toPoint()));
        return;
    }
    const QPointF card = mapToScene(event->position().toPoint());
    if ((card - m_press).manhattanLength() < TwipsPerPixel)
        return; // a click, not a drag
    int label = -1;
    const CardHit target = hitAt(card, &label);
    // Dropping an item within its own outline is a short move and is allowed; for labels the index
    // must match too, since another label is a different target. The pointer decides the target,
    // not the item's rectangle.
    const bool onItself = target == m_dragged && (target != CardHit::Label || label == m_draggedLabel);
    // The table and the photo box take no drop of anything else; nothing lands off the card.
    if (!onItself && (target == CardHit::Table || target == CardHit::PhotoBox || target == CardHit::Outside))
        return;
    moveDragged(card - m_grab);
}

void CardCanvas::keyPressEvent(QKeyEvent *event)
{
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left: step = {-kCanvasNudge, 0}; break;
    case Qt::Key_Right: step = {kCanvasNudge, 0}; break;
    case Qt::Key_Up: step = {0, -kCanvasNudge}; break;
    case Qt::Key_Down: step = {0, kCanvasNudge}; break;
    default: QGraphicsView::keyPressEvent(event); return;
    }
    // The arrow keys borrow the drag fields, so dragOrigin and moveDragged serve them too. Only a
    // selected label or the table can be moved this way; with neither, the key does nothing.
    if (m_label >= 0) {
        m_dragged = CardHit::Label;
        m_draggedLabel = m_label;
    } else if (m_tableSelected) {
        m_dragged = CardHit::Table;
    } else {
        return;
    }
    // One pixel a press, or ten (150 twips) with Shift.
    moveDragged(dragOrigin() + step * ((event->modifiers() & Qt::ShiftModifier) ? 10 : 1));
}
