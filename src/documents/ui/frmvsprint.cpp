/*
 * Shows a finished VsPrint document in a modal dialog and prints it on request. The preview widget
 * asks for its pages through paintPreview, which draws the whole document on m_previewPrinter's
 * scale, while printing goes through a separate printer set up in printAsked. Page moves and zoom
 * changes pass through setCurrentPage and setZoomPercent, which keep them in range. The window
 * holds only a reference to the document, so the document must outlive it.
 */
#include "documents/ui/frmvsprint.h"

#include "core/msgbox.h"
#include "documents/vsprint.h"
#include "platform/printrender.h"
#include "platform/twips.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QScrollBar>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// In per cent. Steps are cut at the limits: zooming out from 30 asks for 5 and gives 10, and
// zooming in again gives 35, not 30.
constexpr int kVsPrintZoomStep = 25;
constexpr int kVsPrintZoomMin = 10;
constexpr int kVsPrintZoomMax = 400;
} // namespace

frmVsPrint::frmVsPrint(VsPrint &preview, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_preview(preview), m_previewPrinter(QPrinter::HighResolution)
{
    setWindowTitle(QStringLiteral("澄川田径运动会管理系统__打印预览"));
    setModal(true);
    setMinimumSize(minimumWindowSize());

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *print = bar->addAction(QStringLiteral("打印"), this, &frmVsPrint::printAsked);
    print->setObjectName(QStringLiteral("cmdPrint"));
    bar->addSeparator();
    m_first = bar->addAction(QStringLiteral("首页"), this, [this] { setCurrentPage(1); });
    m_prev = bar->addAction(QStringLiteral("上一页"), this, [this] { setCurrentPage(currentPage() - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    m_next = bar->addAction(QStringLiteral("下一页"), this, [this] { setCurrentPage(currentPage() + 1); });
    m_last = bar->addAction(QStringLiteral("末页"), this, [this] { setCurrentPage(pageCount()); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("缩小"), this, &frmVsPrint::zoomOut);
    bar->addAction(QStringLiteral("放大"), this, &frmVsPrint::zoomIn);
    bar->addAction(QStringLiteral("整页"), this, [this] { vp->fitInView(); });
    bar->addAction(QStringLiteral("页宽"), this, [this] { vp->fitToWidth(); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("关闭"), this, &QDialog::reject);

    vp = new QPrintPreviewWidget(&m_previewPrinter, this);
    vp->setViewMode(QPrintPreviewWidget::SinglePageView);
    // Connected before refresh() below, because updating the preview is what asks for the pages to
    // be painted.
    connect(vp, &QPrintPreviewWidget::paintRequested, this, &frmVsPrint::paintPreview);
    connect(vp, &QPrintPreviewWidget::previewChanged, this, &frmVsPrint::updatePageLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    layout->addWidget(bar);
    layout->addWidget(vp, 1);
    // Comes last, since it uses the preview widget, the page label and the four paging actions.
    refresh();
}

QSize frmVsPrint::minimumWindowSize()
{
    return {twipsToPixels(8000), twipsToPixels(7600)};
}

void frmVsPrint::refresh()
{
    m_previewPrinter.setFullPage(true);
    m_previewPrinter.setPageLayout(printPageLayout(m_preview.vp));
    m_previewPrinter.setDocName(m_preview.vp.DocName);
    // Repaints the pages first, so that the page count used by setCurrentPage below is that of the
    // present document.
    vp->updatePreview();
    setZoomPercent(m_preview.vp.Zoom > 0 ? m_preview.vp.Zoom : 100);
    setCurrentPage(1);
}

void frmVsPrint::paintPreview(QPrinter *printer)
{
    const PrintDoc &doc = m_preview.vp;
    QPainter painter;
    if (doc.pages().isEmpty() || !painter.begin(printer))
        return; // an empty document shows an empty preview
    // The document measures in twips, 1440 to the inch, so the last argument is printer dots per
    // twip: at 600 dpi it is 600 / 1440, about 0.417.
    paintPrintPages(painter, *printer, doc, 1, int(doc.pages().size()), printer->resolution() / 1440.0);
    painter.end();
}

int frmVsPrint::pageCount() const { return vp->pageCount(); }

int frmVsPrint::currentPage() const { return vp->currentPage(); }

void frmVsPrint::setCurrentPage(int page)
{
    // The buttons may ask for page 0 or one past the end, and the clamp absorbs that. It needs an
    // upper bound of at least 1, hence the test for pages first.
    if (pageCount() > 0) {
        page = std::clamp(page, 1, pageCount());
        vp->setCurrentPage(page);
        showPageTop(page);
    }
    updatePageLabel();
}

void frmVsPrint::showPageTop(int page)
{
    // The preview centres a page it turns to, which hides the title of a page taller than the
    // window: show its top edge instead.
    auto *view = vp->findChild<QGraphicsView *>();
    // The view is an inner child of the preview widget, found by its type; without it the page
    // simply stays where the widget put it.
    if (!view || !view->scene())
        return;
    // The scene's items without a parent are taken as the pages. They come in stacking order, so
    // sorting by their top edge is what makes index page - 1 the wanted page.
    QList<QRectF> pages;
    for (const QGraphicsItem *item : view->scene()->items())
        if (!item->parentItem())
            pages.append(item->sceneBoundingRect());
    std::sort(pages.begin(), pages.end(), [](const QRectF &a, const QRectF &b) { return a.top() < b.top(); });
    if (page < 1 || page > pages.size())
        return;
    QScrollBar *bar = view->verticalScrollBar();
    // The mapped y is the distance of the page's top from the top of the viewport, and 8 pixels
    // stay free above it. With the bar at 500 and the page top at -120, the new value is 500 - 120
    // - 8 = 372.
    bar->setValue(bar->value() + view->mapFromScene(pages.at(page - 1).topLeft()).y() - 8);
}

void frmVsPrint::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once the window has its size (a maximised one gets it after being shown).
    QTimer::singleShot(0, this, &frmVsPrint::fitPageIfCut);
}

void frmVsPrint::fitPageIfCut()
{
    // Fits the page to learn the largest zoom that shows it whole. If the wanted 1.0 compares with
    // a fitted 1.3, the page was not cut and 100 per cent is restored; with a fitted 0.6 the fit
    // mode stays on.
    const double wanted = vp->zoomFactor();
    vp->fitInView();
    if (vp->zoomFactor() >= wanted)
        setZoomPercent(int(std::lround(wanted * 100)));
    // Both the fit and the restored zoom can move the view, so the page's top is brought back.
    showPageTop(currentPage());
}

// Rounded, not cut off: a factor such as 1.15 times 100 can come out just below 115 and would
// otherwise lose one per cent.
int frmVsPrint::zoomPercent() const { return int(std::lround(vp->zoomFactor() * 100)); }

void frmVsPrint::setZoomPercent(int percent)
{
    // Leaves the fit modes, so a later change of the window's size no longer alters the zoom.
    vp->setZoomMode(QPrintPreviewWidget::CustomZoom);
    vp->setZoomFactor(std::clamp(percent, kVsPrintZoomMin, kVsPrintZoomMax) / 100.0);
}

void frmVsPrint::zoomIn() { setZoomPercent(zoomPercent() + kVsPrintZoomStep); }

void frmVsPrint::zoomOut() { setZoomPercent(zoomPercent() - kVsPrintZoomStep); }

void frmVsPrint::updatePageLabel()
{
    // Without pages the label reads 0 of 0. On page 1 of 1 all four paging buttons are off.
    const int n = pageCount(), p = currentPage();
    m_pageLabel->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(n > 0 ? p : 0).arg(n));
    m_first->setEnabled(p > 1);
    m_prev->setEnabled(p > 1);
    m_next->setEnabled(p < n);
    m_last->setEnabled(p < n);
}

bool frmVsPrint::printTo(QPrinter &printer, int fromPage, int toPage)
{
    return printDocToPrinter(m_preview.vp, printer, fromPage, toPage);
}

void frmVsPrint::printAsked()
{
    // A printer of its own, so that what the operator picks in the dialog does not alter the
    // preview's printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(printPageLayout(m_preview.vp));
    printer.setDocName(m_preview.vp.DocName);
    // The lower limit of 1 keeps the range valid for a document without pages.
    printer.setFromTo(1, std::max(1, pageCount()));
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Typed page numbers count only when the operator chose a page range; any other choice prints
    // from page 1 to the end.
    const bool range = printer.printRange() == QPrinter::PageRange;
    if (!printTo(printer, range ? printer.fromPage() : 1, range ? printer.toPage() : 0))
        MsgBoxEx(QStringLiteral("打印没有完成，请检查打印机。"), 16, QStringLiteral("错误"));
}

void installPrintPreviewWindow()
{
    setPrintPreviewPresenter([](VsPrint &preview) {
        // The window lives on the stack, and exec() returns only once it is closed, so the
        // reference to the preview is not kept beyond this call.
        frmVsPrint window(preview, QApplication::activeWindow());
        window.setWindowState(Qt::WindowMaximized);
        window.exec();
    });
}
