/*
 * Stores the design, reads it back and prints the copy read, so a preview has the side effect of
 * saving. Each step must succeed before the next: save, read, check for texts, create the folder,
 * make the document.
 */
#include "books/awardpreview.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "documents/markuproutines.h"

#include <QDir>

QString awardPreviewTarget(const AppContext &ctx)
{
    return QDir(ctx.OutPath).filePath(QStringLiteral("奖状-效果预览.DOCX"));
}

bool PreviewAwardDesign(AppContext &ctx, DocBridge &bridge, DataAccess &da, AwardKind kind, const AwardDesign &design,
                        bool handTime, bool chineseUnits)
{
    auto failed = [](const QString &why) {
        MsgBoxEx(msgLines({QStringLiteral("奖状效果预览失败！"), why}), MsgCritical, QStringLiteral("错误"));
        return false;
    };
    QString error;
    if (!SaveAwardDesign(da, kind, design, handTime, chineseUnits, &error))
        return failed(error);
    // The preview shows what certificates will be printed from: the design as stored.
    const std::optional<AwardDesign> stored = ReadAwardKind(da, kind, &error);
    if (!stored)
        return failed(error);
    if (stored->items.isEmpty()) {
        MsgBoxEx(QStringLiteral("请先设计奖状模板！"), MsgInformation, QStringLiteral("提示"));
        return false;
    }
    const QString target = awardPreviewTarget(ctx);
    if (!QDir().mkpath(ctx.OutPath))
        return failed(QStringLiteral("无法创建文件夹：") + ctx.OutPath);
    const bool made = MakeMarkupDocument(ctx, bridge, QStringLiteral("奖状"), target, 1,
                                         [&stored](MarkupWriter &out, QString *) {
                                             // One empty placeholder map makes one certificate
                                             // with nothing to fill in, so the placeholders stay
                                             // visible.
                                             WriteAwardMarkup(out, *stored, {AwardPlaceholders()});
                                             return true;
                                         },
                                         &error);
    // An empty error after a failure means the bridge has already told the operator; a second box
    // would repeat it.
    if (!made && !error.isEmpty())
        return failed(error);
    return made;
}
