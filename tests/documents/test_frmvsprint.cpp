/*
 * Opens frmVsPrint on small documents built in a VsPrint and reads page number, zoom, size and PDF
 * output back through the window's own methods. The first two tests own their preview and show the
 * window without blocking. The third goes through PrintC1FlexGrid, which shows the window from
 * inside the call and works on the shared printPreview(), so a queued timer has to inspect and
 * close the window before the call can return. The presenter is shared state too, and that test
 * puts the old one back.
 */
#include "core/appcontext.h"
#include "documents/gridprint.h"
#include "documents/ui/frmvsprint.h"
#include "documents/vsprint.h"
#include "meetdb/meetdb.h"
#include "platform/gridmodel.h"
#include "platform/settingsstore.h"
#include "support/tempappfolder.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <gtest/gtest.h>

namespace {

// A document of `pages` pages, each with one line naming it.
void buildPages(VsPrint &preview, int pages)
{
    preview.vp.Tag.clear();
    preview.vp.StartDoc();
    for (int p = 1; p <= pages; ++p) {
        // StartDoc already supplies the first page, so three pages need only two breaks.
        if (p > 1)
            preview.vp.NewPage();
        preview.vp.Paragraph(QStringLiteral("第%1页").arg(p));
    }
    preview.vp.EndDoc();
}

} // namespace

TEST(FrmVsPrint, PagesZoomsKeepsItsMinimumSizeAndPrintsToPdf)
{
    VsPrint preview;
    buildPages(preview, 3);
    preview.vp.Zoom = 100;
    frmVsPrint window(preview);
    window.show();
    window.refresh();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("澄川田径运动会管理系统__打印预览"));
    EXPECT_TRUE(window.isModal());

    ASSERT_EQ(window.pageCount(), 3);
    EXPECT_EQ(window.currentPage(), 1);
    window.setCurrentPage(2);
    EXPECT_EQ(window.currentPage(), 2);
    // Page 9 lies past the end of the three pages; the window goes to the last one instead of
    // staying on 2.
    window.setCurrentPage(9);
    EXPECT_EQ(window.currentPage(), 3);

    EXPECT_EQ(window.zoomPercent(), 100);
    window.zoomIn();
    EXPECT_GT(window.zoomPercent(), 100);
    window.zoomOut();
    window.zoomOut();
    EXPECT_LT(window.zoomPercent(), 100);

    // At 15 twips to a pixel, 8000 gives 533.3 and 7600 gives 506.7, each rounded to the nearest
    // pixel.
    EXPECT_EQ(frmVsPrint::minimumWindowSize(), QSize(533, 507)); // 8000 × 7600 twips
    window.resize(200, 150);
    EXPECT_GE(window.width(), frmVsPrint::minimumWindowSize().width());
    EXPECT_GE(window.height(), frmVsPrint::minimumWindowSize().height());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The range includes both ends: pages 2 and 3 make the two page objects counted below.
    ASSERT_TRUE(window.printTo(printer, 2, 3));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    // The [^s] keeps the page tree's own /Type /Pages entry out of the count.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 2);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("/MediaBox\\s*\\[0 0 59[56](\\.\\d+)? 84[12](\\.\\d+)?\\]"))));
}

// On a small screen the preview opens with the whole page in view; where the page fits at the
// document's zoom, that zoom stands.
TEST(FrmVsPrint, OpensShowingTheWholePageWhereTheWindowIsSmall)
{
    VsPrint preview;
    buildPages(preview, 2);
    preview.vp.Zoom = 100;
    frmVsPrint window(preview);
    window.resize(1024, 700);
    window.show();
    // The pending show and resize events must be handled first, so that the fit works with the
    // viewport's real size.
    QApplication::processEvents();
    window.fitPageIfCut();
    EXPECT_LT(window.zoomPercent(), 100);
    auto *view = window.findChild<QGraphicsView *>();
    ASSERT_NE(view, nullptr);
    QRectF page;
    // Picks the topmost item without a parent, which is page one; the null rectangle lets the
    // first candidate in.
    for (const QGraphicsItem *item : view->scene()->items())
        if (!item->parentItem() && (page.isNull() || item->sceneBoundingRect().top() < page.top()))
            page = item->sceneBoundingRect();
    const QRect shown = view->mapFromScene(page).boundingRect();
    EXPECT_LE(shown.height(), view->viewport()->height());
    EXPECT_LE(shown.width(), view->viewport()->width());

    window.resize(2600, 2600);
    QApplication::processEvents();
    window.refresh();
    window.fitPageIfCut();
    EXPECT_EQ(window.zoomPercent(), 100);
}

TEST(FrmVsPrint, GridPrintoutOfTheSessionShowsMaximisedAndModal)
{
    TempAppFolder app;
    AppContext context = app.context();
    SettingsStore settings(app.file(QStringLiteral("settings.ini")));
    MeetDb db(context, settings, context);
    context.CurGameName = QStringLiteral("第八届中学生田径运动会");

    GridModel grid;
    grid.setCols(3);
    grid.setFixedRows(1);
    grid.setRows(120);
    for (int r = 0; r < 120; ++r)
        for (int c = 0; c < 3; ++c)
            grid.setText(r, c, r == 0 ? QStringLiteral("表头%1").arg(c) : QStringLiteral("格%1-%2").arg(r).arg(c));

    db.C1Flex = &grid;
    // The presenter outlives this test, so the old one is kept and restored after the print call.
    const PrintPreviewPresenter before = setPrintPreviewPresenter({});
    installPrintPreviewWindow();
    int shownPages = 0;
    bool maximised = false, modal = false;
    // Queued before the blocking call: the timer fires inside the window's modal loop, and
    // reject() ends that loop. The captured locals are still alive then, because the call has not
    // returned.
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<frmVsPrint *>(QApplication::activeModalWidget());
        ASSERT_TRUE(window);
        shownPages = window->pageCount();
        maximised = window->isMaximized();
        modal = window->isModal();
        window->reject();
    });
    PrintC1FlexGrid(db, context, QStringLiteral("田赛项目(全部)"), {}, QStringLiteral("A4"), 15, {});
    setPrintPreviewPresenter(before);

    EXPECT_EQ(shownPages, printPreview().vp.CurrentPage());
    EXPECT_GT(shownPages, 1);
    EXPECT_TRUE(maximised);
    EXPECT_TRUE(modal);
    EXPECT_EQ(printPreview().pdNameA, QStringLiteral("田赛项目(全部)"));
    EXPECT_EQ(printPreview().C1Flex.data(), &grid);

    // Without a grid in the session nothing is printed.
    db.C1Flex = nullptr;
    // Cleared so that a layout started without a grid would show up as a name of "x".
    printPreview().pdNameA.clear();
    PrintC1FlexGrid(db, context, QStringLiteral("x"), {}, QStringLiteral("A4"), 15, {});
    EXPECT_TRUE(printPreview().pdNameA.isEmpty());
}
