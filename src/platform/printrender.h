// Paints the pages of a print document (platform/printdoc.h). One renderer serves the preview
// window, the printer and PDF files, so what the preview shows is what comes out.
#pragma once
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

class PrintDoc;
class QPagedPaintDevice;
class QPainter;
class QPrinter;

// Page size and orientation of the document's paper.
QPageSize printPageSize(int paper);
QPageLayout printPageLayout(const PrintDoc &doc);

// Paints page `page` (from 0) with the painter's origin at the paper's top-left corner;
// `unitsPerTwip` is how many painter units make one twip.
void paintPrintPage(QPainter &painter, const PrintDoc &doc, int page, double unitsPerTwip);

// Paints pages first..last (from 1) on a painter already begun on a paged device, one device
// page each; false when the device refused a new page.
bool paintPrintPages(QPainter &painter, QPagedPaintDevice &device, const PrintDoc &doc, int first, int last,
                     double unitsPerTwip);

// Sets the printer to the document's paper and prints pages from..to (from 1; 0 = to the end).
bool printDocToPrinter(const PrintDoc &doc, QPrinter &printer, int fromPage = 1, int toPage = 0);
// Writes the whole document to a PDF file.
bool printDocToPdf(const PrintDoc &doc, const QString &path, QString *error = nullptr);
// One page as a white image at the given resolution.
QImage printPageImage(const PrintDoc &doc, int page, double dpi);
