/*
 * Prepares the database for the schedule document and then has the bridge build it.
 * ExportTimetableDoc renumbers the rounds first, because the chapter is written from what the
 * database holds afterwards, then deletes the tb_Team rows of group 0 and readies the folder. Each
 * step ends the export when it fails, and no later failure here takes back the earlier database
 * changes.
 */
#include "scheduling/timetabledoc.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "documents/schedulechapter.h"
#include "meetdb/archives.h"
#include "scheduling/timetable.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

QString timetableDocTarget(const AppContext &ctx)
{
    // The path depends on the meet name alone, so a second export of the same meet goes to the
    // same file.
    return ctx.AppPath + QStringLiteral("/秩序册/") + captionFileName(QString(), ctx.CurGameName, QStringLiteral("-日程表.DOCX"));
}

bool ExportTimetableDoc(AppContext &ctx, DocBridge &bridge, DataAccess &da, bool subGroupTimesLine, QString *error)
{
    QString reason;
    // The document numbers the rounds of a unit as the window shows them.
    if (!RenumberTimeID(da, &reason))
        return failWith(error, reason);
    // Team rows of group 0 are left-overs that no document may list.
    if (!da.ExecSql(QStringLiteral("DELETE FROM tb_Team WHERE gID = 0")))
        return failWith(error, da.lastError().text());
    const QString target = timetableDocTarget(ctx);
    // mkpath also succeeds when the folder is already there and creates missing parent folders.
    if (!QDir().mkpath(QFileInfo(target).path()))
        return failWith(error, QStringLiteral("无法创建文件夹：") + QFileInfo(target).path());
    bridge.ExportStart = QDateTime::currentDateTime();
    return MakeMarkupDocument(ctx, bridge, QStringLiteral("日程表"), target, 1, [&](MarkupWriter &out, QString *why) {
        out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("秩序册")}}.append(
            PaperAttr(QStringLiteral("A4"), ctx.CurGameName)));
        return WriteScheduleChapter(out, da, QStringLiteral("A4"), {{QStringLiteral("br"), QStringLiteral("0")}},
                                    subGroupTimesLine, why);
    }, error);
}
