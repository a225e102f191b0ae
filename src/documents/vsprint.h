// The print-preview window's document and handlers, without the window: the printing routines
// build their document on `vp`, and the handlers below decide what every page and every table
// cell gets besides (the header of grid printouts, the rules of announcement and start-list
// tables). The window (documents/ui/frmvsprint.h) only shows, pages, zooms and prints it.
//
// The program keeps one (printPreview()); the window is shown through a presenter that the
// window installs, so the printing routines never know a widget and tests see no screen.
#pragma once
#include "platform/gridmodel.h"
#include "platform/printdoc.h"

#include <QPointer>
#include <QString>
#include <functional>

class VsPrint {
public:
    VsPrint();
    VsPrint(const VsPrint &) = delete;
    VsPrint &operator=(const VsPrint &) = delete;

    PrintDoc vp;

    // Set by the grid printout and kept until the next one.
    QPointer<GridModel> C1Flex; // the grid being printed (its fixed rows head every page)
    QString pdName;             // print-job name
    QString pdNameA;            // title on the first page
    QString tBefore;            // note under the title, none when empty
    QString sColsWidth;         // column widths in twips joined by "|"
    double sFontSize = 10.5;    // the grid's font size

    // At the start of every page of a grid printout: the title and note on page 1, then the
    // grid's fixed rows as a merged, centred table.
    void PrintGridTable();

private:
    void vp_NewPage();
    bool vp_AfterTableCell(const PrintCellEvent &cell);
};

// The one preview of the program, made at first use and reused for every printout.
VsPrint &printPreview();

// Shows the preview modally; without a presenter (tests, no screen) nothing is shown.
using PrintPreviewPresenter = std::function<void(VsPrint &preview)>;
PrintPreviewPresenter setPrintPreviewPresenter(PrintPreviewPresenter presenter);
void showPrintPreview(VsPrint &preview);

// Which cells of a block of texts merge. A span is anchored at (row, col), from 0.
struct PrintCellSpan {
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    bool operator==(const PrintCellSpan &) const = default;
};
// Header rows: with more than one row, equal texts merge down each column; then equal
// neighbours of the same height merge along each row. Runs of two or more.
QList<PrintCellSpan> headerCellSpans(const QList<QStringList> &rows);
// Body rows: equal texts merge down a column only where every column to the left is equal over
// the same rows (the first column merges on its own text).
QList<PrintCellSpan> restrictedCellSpans(const QList<QStringList> &rows);
