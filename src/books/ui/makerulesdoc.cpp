#include "books/ui/makerulesdoc.h"

#include "books/rulesdocument.h"
#include "books/ui/bookswindows.h"
#include "core/msgbox.h"
#include "documents/ui/bridgeui.h"

#include <memory>

MenuAction makeRulesDocAction(const BooksWindowContext &context)
{
    // The program's bridge shows a failed conversion a moment later, through a window it owns:
    // it has to outlive the action.
    auto own = std::make_shared<std::unique_ptr<ProgramDocBridge>>();
    return [context, own] {
        DataAccess *da = context.meetData();
        if (!da)
            return;
        DocBridge *bridge = context.bridge;
        if (!bridge) {
            if (!*own)
                *own = std::make_unique<ProgramDocBridge>(*context.ctx);
            bridge = &(*own)->bridge();
        }
        QString error;
        if (!MakeRulesDocument(*context.ctx, *bridge, *da, context.currentTime().date(), &error) && !error.isEmpty())
            MsgBoxEx(msgLines({QStringLiteral("竞赛规程生成失败！"), error}), MsgCritical, QStringLiteral("错误"));
    };
}
