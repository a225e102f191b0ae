/*
 * Shows an ordered list in a grid whose row numbers equal the list's positions, and carries the
 * buttons' changes to it. A fill runs beginFill, appendRow for every record, then endFill; follow
 * places the pointer afterwards. The row data of row 0 remembers which row carries the pointer
 * picture. Deleting and moving write to the list first and leave the redrawing to the caller's
 * callbacks.
 */
#include "books/ui/orderedgrid.h"

#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"

#include <QComboBox>
#include <QPushButton>

void OrderedGrid::build(QWidget *parent, const QStringList &titles, const QList<int> &widths)
{
    grid = new GridView(parent);
    GridModel &g = grid->model();
    g.setCols(int(titles.size()));
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    // Rows a little higher than the grid's least, so that Chinese text stands clear of the lines.
    g.setRowHeightMin(330);
    for (int c = 0; c < titles.size(); ++c) {
        g.setText(0, c, titles[c]);
        // A column without a given width gets 1000 twips.
        g.setColWidth(c, widths.value(c, 1000));
        g.setAlignment(0, c, GridAlign::CenterCenter);
    }
    grid->setEditable(true);
    up = orderedListButton(QStringLiteral("∧"), QStringLiteral("上移"), parent);
    down = orderedListButton(QStringLiteral("∨"), QStringLiteral("下移"), parent);
    del = orderedListButton(QStringLiteral("×"), QStringLiteral("删除"), parent);
}

int OrderedGrid::count() const
{
    // The titles and the add line do not count: 5 grid rows mean 3 filled ones. The lower bound
    // keeps a grid of titles alone at 0 instead of -1.
    return std::max(0, grid->model().rows() - 2);
}

int OrderedGrid::addLine() const
{
    return grid->model().rows() - 1;
}

bool OrderedGrid::isFilled(int row) const
{
    return row >= 1 && row <= count();
}

int OrderedGrid::currentRow() const
{
    return grid->row();
}

void OrderedGrid::beginFill()
{
    grid->finishEdit(false);
    grid->setRedraw(false);
    GridModel &g = grid->model();
    g.setRows(1);
    // The remembered pointer row belonged to the dropped rows; follow() reads the invalid value as
    // -1.
    g.setRowData(0, QVariant());
}

int OrderedGrid::appendRow()
{
    GridModel &g = grid->model();
    const int r = g.rows();
    g.insertRow(r);
    return r;
}

void OrderedGrid::endFill()
{
    GridModel &g = grid->model();
    const int r = g.rows();
    g.insertRow(r);
    g.setPicture(r, 0, markers.add);
    g.setPictureAlignment(r, 0, GridAlign::CenterCenter);
    grid->setRedraw(true);
    grid->setEnabled(true);
}

void OrderedGrid::appendAddLine()
{
    GridModel &g = grid->model();
    const int r = g.rows();
    // With 5 grid rows, row 4 loses the add picture and counts as filled, and the new add line is
    // row 5.
    g.setPicture(r - 1, 0, QPixmap());
    g.insertRow(r);
    g.setPicture(r, 0, markers.add);
    g.setPictureAlignment(r, 0, GridAlign::CenterCenter);
}

void OrderedGrid::follow()
{
    GridModel &g = grid->model();
    const int row = currentRow();
    const int marked = g.rowData(0).isValid() ? g.rowData(0).toInt() : -1;
    // If the remembered row has become the add line it is left alone, or its add picture would
    // vanish.
    if (marked != row && isFilled(marked))
        g.setPicture(marked, 0, QPixmap());
    if (isFilled(row)) {
        g.setPicture(row, 0, markers.row);
        g.setPictureAlignment(row, 0, GridAlign::CenterCenter);
    }
    g.setRowData(0, row);
    up->setEnabled(isFilled(row) && row > 1);
    down->setEnabled(isFilled(row) && row < count());
    del->setEnabled(isFilled(row));
}

void OrderedGrid::disable()
{
    beginFill();
    // beginFill() switched drawing off and no endFill() follows here, so it is switched on again;
    // without an add line count() is 0.
    grid->setRedraw(true);
    grid->setEnabled(false);
    for (QPushButton *b : {up, down, del})
        b->setEnabled(false);
}

void OrderedGrid::deleteCurrent(OrderedList list, const QString &question, const Failed &failed, const Reload &reload)
{
    const int row = currentRow();
    if (!isFilled(row))
        return;
    if (MsgBoxEx(question, MsgYesNo | MsgQuestion, MsgTitleNote) != MsgYes)
        return;
    if (!list.remove(row)) {
        failed(list.error());
        return;
    }
    // The number stays the same, so the record after the deleted one becomes current; after
    // deleting the last of 3, row 3 is the add line.
    reload(row);
    grid->setFocus();
}

void OrderedGrid::moveCurrent(OrderedList list, int direction, const Failed &failed, const Reload &reload)
{
    const int row = currentRow();
    const int target = row + direction;
    // Rejects moving row 1 up, onto the titles, and the last filled row down, onto the add line.
    if (!isFilled(row) || !isFilled(target))
        return;
    const int col = grid->col();
    if (!list.move(row, direction)) {
        failed(list.error());
        return;
    }
    reload(target);
    grid->select(target, col);
    grid->setFocus();
}

GridMarkers listMarkers(const SetupWindowContext &context)
{
    if (!context.PicFlx)
        return {};
    return {context.PicFlx(10, 1), context.PicFlx(10, 3)};
}

void fitListToItems(ComboPro &list)
{
    QComboBox *combo = list.Combo();
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The hint measures the items present now, so the list has to be filled before this call.
    const QSize size = combo->sizeHint();
    list.setMinimumWidth(std::max(list.minimumWidth(), size.width()));
    list.setFixedHeight(size.height());
}

QPushButton *orderedListButton(const QString &caption, const QString &tip, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    // Enter in a grid must never press a button of the window.
    button->setAutoDefault(false);
    button->setToolTip(tip);
    button->setFixedSize(twipsToPixels(420), twipsToPixels(420));
    return button;
}
