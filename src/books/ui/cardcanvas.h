// The athlete card drawn at true scale for the design window: the background, the card table,
// the photo box, the badge and the free labels, each where the printed card has it. The scene
// is measured in twips from the card's top-left corner (as the design is), and the view shows
// it at 15 twips to the pixel, so a card of 95 mm is 95 mm on a 96-dpi screen.
//
// A press selects what it hits (a cell of the table, a label) and starts dragging it; the drop
// puts the grab point under the pointer when the item lands on the card, a picture, a label or
// itself, and leaves it where it was when it lands on the table or the photo box. A press near
// a border of the table's columns or rows, or near the photo box's right or bottom edge,
// resizes them instead.
#pragma once
#include "books/carddesign.h"

#include <QGraphicsView>
#include <QRect>

class QGraphicsScene;
class QGraphicsRectItem;

// What a point of the card holds, topmost first.
enum class CardHit { Outside, Background, Table, PhotoBox, Label, Badge };

class CardCanvas : public QGraphicsView {
    Q_OBJECT
public:
    explicit CardCanvas(CardDesign &design, QWidget *parent = nullptr);
    ~CardCanvas() override;

    // Draws the design again after it changed (size, options, texts, fonts, labels).
    void refresh();

    // Selection: nothing, one label, or the table with its current cell and a range of cells.
    int selectedLabel() const { return m_label; }
    bool tableSelected() const { return m_tableSelected; }
    int currentRow() const { return m_row; }
    int currentCol() const { return m_col; }
    // Rows and columns of the selected cells (the current cell alone unless Shift widened it).
    QRect selectedCells() const { return m_cells; }
    void selectLabel(int index);
    void selectCell(int row, int col);
    void clearSelection();

    // Insertion: the next press on the card's background asks for a new label there.
    bool insertArmed() const { return m_insertArmed; }
    void setInsertArmed(bool armed);

    // What lies at a point of the card (twips) and the point on the widget that shows it.
    CardHit hitAt(QPointF card, int *label = nullptr) const;
    QPoint viewPointOf(QPointF card) const;
    // The printed cells' rectangle of the table (twips), and the table's outer box.
    QRectF tableCells() const;
    // A label's box as drawn (twips).
    QRectF labelBox(int index) const;
    // The rectangle of a cell (twips); empty when its row is hidden.
    QRectF cellRect(int row, int col) const;

signals:
    void selectionChanged();
    // A press on the background while insertion was armed (it is disarmed now).
    void insertRequested(QPointF card);
    // A press on the table or the photo box disarmed insertion.
    void insertDisarmed();
    // An item moved or was resized.
    void designEdited();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Drag { None, Move, ColumnEdge, RowEdge, BoxWidth, BoxHeight };
    // The place of what is dragged (its top-left corner in card twips).
    QPointF dragOrigin() const;
    void moveDragged(QPointF to);
    void showGhost(QPointF card);
    Drag edgeAt(QPointF card, int *index) const;
    void resizeTo(QPointF card);
    double shownRowsHeight() const;
    double shownColsWidth() const;

    CardDesign &m_design;
    QGraphicsScene *m_scene;
    QGraphicsRectItem *m_ghost = nullptr;
    int m_label = -1;
    bool m_tableSelected = false;
    int m_row = 0;
    int m_col = 1;
    QRect m_cells;
    bool m_insertArmed = false;

    Drag m_drag = Drag::None;
    CardHit m_dragged = CardHit::Outside;
    int m_draggedLabel = -1;
    int m_edge = -1;
    QPointF m_grab;   // the grab point less the item's corner
    QPointF m_press;  // where the press was (card twips)
    QSizeF m_ghostSize;
};
