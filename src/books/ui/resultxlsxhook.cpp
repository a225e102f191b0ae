#include "books/ui/resultxlsxhook.h"

#include "books/resultworkbook.h"
#include "books/ui/bookswindows.h"
#include "core/msgbox.h"
#include "documents/ui/bridgeui.h"
#include "results/resultdocs.h"

#include <QGuiApplication>
#include <QWidget>
#include <memory>

std::function<bool(QWidget *parent, const ResultXlsxJob &job)> resultXlsxHook(const BooksWindowContext &books,
                                                                               DataAccess *meet)
{
    // The program's own bridge, made on the first export, lives as long as the hook: its
    // messages are shown a moment after the export returns.
    auto ownBridge = std::make_shared<std::unique_ptr<ProgramDocBridge>>();
    return [books, meet, ownBridge](QWidget *parent, const ResultXlsxJob &job) {
        DataAccess *da = meet ? meet : books.meetData();
        if (!books.ctx || !da)
            return false;
        DocBridge *bridge = books.bridge;
        if (!bridge) {
            if (!*ownBridge)
                *ownBridge = std::make_unique<ProgramDocBridge>(*books.ctx);
            bridge = &(*ownBridge)->bridge();
        }
        if (bridge->PrepDocFile(job.target, 0) != 0)
            return false;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        if (parent)
            parent->setEnabled(false);
        QString error;
        const bool done = ExportResultXlsx(*bridge, *books.ctx, *da, job.target, job.title,
                                           ResultXlsxSelection::ofRound(job.gerID, job.sgID), &error);
        if (parent)
            parent->setEnabled(true);
        QGuiApplication::restoreOverrideCursor();
        if (!done && !error.isEmpty())
            MsgBoxEx(msgLines({QStringLiteral("成绩信息导出失败！"), error}), MsgCritical, QStringLiteral("错误"));
        return done;
    };
}
