/*
 * Replays the drawing operations of finished pages on a painter, be it a printer's, a PDF writer's
 * or an image's. Every route ends in paintPrintPage, and the routes differ in the scale they hand
 * it, since operations are stored in twips. The printer and PDF routes set paper and layout before
 * the painter begins, then go through paintPrintPages, which counts pages from 1 where
 * paintPrintPage counts from 0.
 */
#include "platform/printrender.h"

#include "platform/printdoc.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <cmath>

QPageSize printPageSize(int paper)
{
    switch (paper) {
    case PaperA3: return QPageSize(QPageSize::A3);
    case PaperA5: return QPageSize(QPageSize::A5);
    case PaperB4: return QPageSize(QPageSize::JisB4);
    case PaperB5: return QPageSize(QPageSize::JisB5);
    default: return QPageSize(QPageSize::A4);
    }
}

// The margins are zero because the operations' coordinates start at the paper's corner and already
// include the document's own margins.
QPageLayout printPageLayout(const PrintDoc &doc)
{
    return QPageLayout(printPageSize(doc.PaperSize()),
                       doc.Orientation() == OrientLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

namespace {

// The width is in twips, as the painter is scaled when the pen is used. It is held at 1 or more
// because Qt draws a zero-width pen one device pixel wide at any scale. Flat caps end a line
// exactly at its end points.
QPen printOpPen(const PrintOp &op)
{
    QPen pen(op.color.isValid() ? op.color : QColor(Qt::black));
    pen.setWidthF(std::max(1.0, op.penWidth));
    pen.setStyle(op.penStyle == PrintPenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

} // namespace

void paintPrintPage(QPainter &painter, const PrintDoc &doc, int page, double unitsPerTwip)
{
    if (page < 0 || page >= doc.pages().size())
        return;
    // Without save and restore the scale would pile up over pages sharing one painter: at 600 dpi
    // page one gets 0.417, page two would get 0.174.
    painter.save();
    painter.scale(unitsPerTwip, unitsPerTwip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PrintOp &op : doc.pages().at(page).ops) {
        switch (op.kind) {
        case PrintOp::Text:
            painter.setFont(printFontTwips(op.fontName, op.fontSize, op.bold, op.italic));
            painter.setPen(op.color);
            // The line was already broken by the layout, so it must not wrap again here, and
            // glyphs slightly wider than measured run past the box instead of being cut.
            painter.drawText(op.rect, int(printAlignToQt(op.align)) | Qt::TextDontClip | Qt::TextSingleLine, op.text);
            break;
        case PrintOp::Line:
            painter.setPen(printOpPen(op));
            painter.drawLine(op.line);
            break;
        case PrintOp::Rect:
            painter.setPen(printOpPen(op));
            painter.setBrush(op.fillStyle == PrintFillStyle::Solid ? QBrush(op.fillColor) : QBrush(Qt::NoBrush));
            painter.drawRect(op.rect);
            painter.setBrush(Qt::NoBrush);
            break;
        case PrintOp::Picture:
            if (!op.picture.isNull())
                painter.drawImage(op.rect, op.picture);
            break;
        }
    }
    painter.restore();
}

bool paintPrintPages(QPainter &painter, QPagedPaintDevice &device, const PrintDoc &doc, int first, int last,
                     double unitsPerTwip)
{
    for (int p = first; p <= last; ++p) {
        // A begun device already stands on its first page; asking for a new one there would put
        // out a blank sheet.
        if (p > first && !device.newPage())
            return false;
        paintPrintPage(painter, doc, p - 1, unitsPerTwip);
    }
    return true;
}

bool printDocToPrinter(const PrintDoc &doc, QPrinter &printer, int fromPage, int toPage)
{
    const int count = int(doc.pages().size());
    // With 5 pages, 2 to 0 prints 2..5 and 4 to 9 prints 4..5; 6 to 0, or an empty document,
    // returns false before the printer is touched.
    const int first = std::max(1, fromPage);
    const int last = toPage <= 0 ? count : std::min(count, toPage);
    if (first > last)
        return false;
    printer.setFullPage(true);
    printer.setPageLayout(printPageLayout(doc));
    if (!doc.DocName.isEmpty())
        printer.setDocName(doc.DocName);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const bool painted = paintPrintPages(painter, printer, doc, first, last, printer.resolution() / 1440.0);
    // end() stands first so that the job is closed even when a page failed.
    return painter.end() && painted;
}

bool printDocToPdf(const PrintDoc &doc, const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (doc.pages().isEmpty())
        return fail(QStringLiteral("文档没有页"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The block destroys painter and writer before the file is closed, as they still write to it
    // while finishing.
    bool painted = false;
    {
        QPdfWriter writer(&file);
        // At 1440 dots per inch one painter unit is one twip, hence the scale of 1.0 below.
        writer.setResolution(1440);
        writer.setPageLayout(printPageLayout(doc));
        writer.setTitle(doc.DocName);
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("无法写入 PDF"));
        painted = paintPrintPages(painter, writer, doc, 1, int(doc.pages().size()), 1.0);
        if (!painter.end() || !painted)
            return fail(QStringLiteral("无法写入 PDF"));
    }
    file.close();
    // Buffered data may reach the disk only on closing, so a full disk can show up as late as
    // here.
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return true;
}

QImage printPageImage(const PrintDoc &doc, int page, double dpi)
{
    const double unitsPerTwip = dpi / 1440.0;
    // Rounded up so that a fraction of a pixel at the edge is kept: 11906 twips at 96 dpi are
    // 793.7, giving 794.
    const QSize size(int(std::ceil(doc.PageWidth() * unitsPerTwip)), int(std::ceil(doc.PageHeight() * unitsPerTwip)));
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and a page number out of range paints nothing, so this
    // fill is then the whole result.
    image.fill(Qt::white);
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    QPainter painter(&image);
    paintPrintPage(painter, doc, page, unitsPerTwip);
    painter.end();
    return image;
}
