/*
 * Exports one round's results to a workbook, readying the target file first and reporting a
 * failure once the busy state is over.
 */
#include "books/ui/resultxlsxhook.h"

#include "books/resultworkbook.h"
#include "books/ui/hooktools.h"
#include "core/msgbox.h"
#include "documents/docbridge.h"
#include "results/resultdocs.h"

#include <memory>

std::function<bool(QWidget *parent, const ResultXlsxJob &job)> resultXlsxHook(const BooksWindowContext &books,
                                                                               DataAccess *meet)
{
    // Shared because a std::function must be copyable and the tools own a unique_ptr; copies of
    // the hook use one bridge.
    auto tools = std::make_shared<BooksHookTools>(books, meet);
    return [tools](QWidget *parent, const ResultXlsxJob &job) {
        DataAccess *da = tools->meet();
        if (!tools->books().ctx || !da)
            return false;
        DocBridge &bridge = tools->bridge();
        // Done before the busy block, so a refusal is not shown under the wait cursor.
        if (bridge.PrepDocFile(job.target, 0) != 0)
            return false;
        QString error;
        bool done = false;
        runBusyOver(parent, [&] {
            done = ExportResultXlsx(bridge, *tools->books().ctx, *da, job.target, job.title,
                                    ResultXlsxSelection::ofRound(job.gerID, job.sgID), &error);
        });
        if (!done && !error.isEmpty())
            MsgBoxEx(msgLines({QStringLiteral("成绩信息导出失败！"), error}), MsgCritical, QStringLiteral("错误"));
        return done;
    };
}
