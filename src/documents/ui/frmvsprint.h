// The print-preview window: shows the program's print document page by page, zooms, and
// prints it. What the pages hold is built before the window opens (documents/vsprint.h).
#pragma once
#include <QDialog>
#include <QPrinter>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class VsPrint;

class frmVsPrint : public QDialog {
    Q_OBJECT
public:
    explicit frmVsPrint(VsPrint &preview, QWidget *parent = nullptr);

    // The smallest the window may become, 8000 × 7600 twips.
    static QSize minimumWindowSize();

    // Takes the document's pages, paper and zoom again and shows page 1.
    void refresh();
    int pageCount() const;
    int currentPage() const;
    void setCurrentPage(int page);
    // Zoom in per cent of the paper's true size.
    int zoomPercent() const;
    void setZoomPercent(int percent);
    void zoomIn();
    void zoomOut();
    // Shows the whole page where the document's zoom would cut it off in the window as it is
    // (a small screen); the page then follows the window's size until the operator zooms.
    void fitPageIfCut();
    // Prints pages from..to (0 = to the end) on a printer the caller has set up.
    bool printTo(QPrinter &printer, int fromPage = 1, int toPage = 0);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void paintPreview(QPrinter *printer);
    void printAsked();
    void updatePageLabel();
    void showPageTop(int page);

    VsPrint &m_preview;
    QPrinter m_previewPrinter;
    QPrintPreviewWidget *vp = nullptr;
    QLabel *m_pageLabel = nullptr;
    QAction *m_first = nullptr;
    QAction *m_prev = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
};

// Makes frmVsPrint the way the printing routines show their preview: modal, maximised, over
// the active window.
void installPrintPreviewWindow();
