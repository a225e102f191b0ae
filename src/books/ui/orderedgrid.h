// What the editors of ordered lists (the officials' posts and persons, the schedule lines)
// share on screen: a grid whose row 0 holds the titles, rows 1..n the list's rows at their
// positions and the last row the add line; the marker column 0 with the current row's pointer
// and the add line's picture; and the move-up, move-down and delete buttons beside it, which
// follow the current row.
#pragma once
#include "books/orderedlist.h"
#include "setup/ui/setupwindows.h"

#include <QString>
#include <QStringList>
#include <functional>

class ComboPro;
class GridView;
class QPushButton;
class QWidget;

struct OrderedGrid {
    GridView *grid = nullptr;
    QPushButton *up = nullptr;
    QPushButton *down = nullptr;
    QPushButton *del = nullptr;
    GridMarkers markers;

    // Builds the grid (titles and widths in twips, column 0 the markers) and the buttons
    // ∧ ∨ ×, all children of parent.
    void build(QWidget *parent, const QStringList &titles, const QList<int> &widths);

    // Filled rows (the list's rows), the add line, and whether a row is a filled one.
    int count() const;
    int addLine() const;
    bool isFilled(int row) const;
    bool onFilled() const { return isFilled(currentRow()); }
    int currentRow() const;

    // Drops every row below the titles (and an edit in progress); drawing stays off until
    // endFill().
    void beginFill();
    // Appends a filled row; returns it.
    int appendRow();
    // Ends a fill: the add line goes below the rows, drawing comes back and the grid takes
    // input.
    void endFill();
    // The add line became a filled row: a new add line below it.
    void appendAddLine();

    // Moves the pointer to the current row and sets the buttons for it: up on a filled row
    // other than the first, down on one other than the last, delete on any filled row.
    void follow();
    // Everything off (the list belongs to nothing: no post chosen, no meet day).
    void disable();

    // Shows a failed write (and the list again, as the table holds it).
    using Failed = std::function<void(const QString &error)>;
    // Shows the list again with the given row current.
    using Reload = std::function<void(int row)>;
    // The delete button: after Yes to the question the current row's record goes and the list
    // is shown again from that row.
    void deleteCurrent(OrderedList list, const QString &question, const Failed &failed, const Reload &reload);
    // The move buttons: the current row changes places with its neighbour above (-1) or below
    // (+1) and stays current, in the same column.
    void moveCurrent(OrderedList list, int direction, const Failed &failed, const Reload &reload);
};

// The main window's pictures of the current row and the add line; none without them.
GridMarkers listMarkers(const SetupWindowContext &context);

// Sizes a drop-down list to hold its longest item and its arrow, at the height its list has.
void fitListToItems(ComboPro &list);

// A button of the editors' button columns.
QPushButton *orderedListButton(const QString &caption, const QString &tip, QWidget *parent);
