/*
 * Builds the groups' blank entry forms as Word files and then shows the operator their folder.
 * OutWordTable drives it: the worker empties the folder, builds the forms in memory, writes them
 * one by one and hands back the first failure as a text, which the driver puts into its message.
 * The path helpers are shared, so writing and opening use the same folder.
 */
#include "services/blankwordforms.h"

#include "core/appcontext.h"
#include "core/fileutil.h"
#include "core/msgbox.h"
#include "documents/markuproutines.h"
#include "entries/buildsigngrid.h"
#include "meetdb/archives.h"
#include "platform/gridmodel.h"
#include "platform/processes.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

QString blankWordFormTitle(const QString &groupName)
{
    return groupName + QStringLiteral("报名表（草稿用）");
}

// Empties the folder and writes every form into it; false (and why) at the first failure.
bool writeBlankWordForms(AppContext &ctx, DocBridge &bridge, DataAccess &da, QString *why)
{
    // With D:/meet/out as export folder the parent is D:/meet and the folder to make is out/ plus
    // the forms' folder. A trailing slash would leave fileName() empty.
    const QFileInfo out(ctx.OutPath);
    if (!makeFolderWithin(out.path(), out.fileName() + QLatin1Char('/') + BlankWordFormsFolderName, why))
        return false;
    QStringList failures;
    // Old files go before the new forms are built, so a later failure leaves only the forms
    // written up to then.
    if (!RemoveMatchingWithin(ctx.OutPath, BlankWordFormsFolderName, {QStringLiteral("*")}, false, &failures)) {
        *why = QStringLiteral("旧文件不能删除：") + failures.join(QStringLiteral("；"));
        return false;
    }
    std::vector<BlankSignForm> forms;
    if (!buildBlankSignForms(da, forms, why))
        return false;
    QSet<QString> targets;
    for (const BlankSignForm &form : forms) {
        const QString target = blankWordFormPath(ctx, form.groupName);
        // Two group names may become one file name ("a/b", "a_b"): the second would replace the first.
        if (targets.contains(target)) {
            *why = QStringLiteral("组别“%1”的报名表文件名与另一组别的相同").arg(form.groupName);
            return false;
        }
        targets.insert(target);
        if (!MakeJxtjDocx(ctx, bridge, blankWordFormTitle(form.groupName), target, *form.grid, 0, false, 0, form.landscape)) {
            *why = QStringLiteral("“%1”未能生成").arg(QFileInfo(target).fileName());
            return false;
        }
    }
    return true;
}

} // namespace

QString blankWordFormsFolder(const AppContext &ctx)
{
    return ctx.OutPath + QLatin1Char('/') + BlankWordFormsFolderName;
}

QString blankWordFormPath(const AppContext &ctx, const QString &groupName)
{
    // An empty group leaves just the title's fixed ending, so file name and document heading keep
    // the same wording.
    return blankWordFormsFolder(ctx) + QLatin1Char('/') + captionFileName(QString(), groupName, blankWordFormTitle(QString()) + QStringLiteral(".Docx"));
}

bool OutWordTable(AppContext &ctx, DocBridge &bridge, DataAccess &da, const BlankWordFormsHooks &hooks)
{
    if (hooks.busy)
        hooks.busy(QStringLiteral("正导出Word空白报名表（用于报名草稿），请稍候...."));
    QString why;
    const bool written = writeBlankWordForms(ctx, bridge, da, &why);
    // Runs after success and failure alike, and before the message boxes, so the window isn't busy
    // behind a dialog.
    if (hooks.busy)
        hooks.busy(QString());
    if (!written) {
        MsgBoxEx(why.isEmpty() ? QStringLiteral("OutWordTableErr") : QStringLiteral("OutWordTableErr") + MsgBr2 + why, MsgCritical,
                 QStringLiteral("错误"));
        return false;
    }
    const QString folder = blankWordFormsFolder(ctx);
    if (hooks.openFolder)
        hooks.openFolder(folder);
    else
        OpenDocument(folder);
    MsgBoxEx(QStringLiteral("Word空白报名表已导出到文件夹：\r\n") + QDir::toNativeSeparators(folder) + MsgBr2
                 + QStringLiteral("仅用于各参赛单位作为报名草稿表用\r\n正式报名表已网上报名表为准！"),
             MsgInformation, MsgTitleNote);
    return true;
}
