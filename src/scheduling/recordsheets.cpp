/*
 * Supports the export of a round's record sheets: it flags the heats to print, names the document,
 * and supplies the texts that refuse or remind. The database functions take a RoundKey and report
 * a failed read or write to the caller, while the text functions depend on their arguments alone.
 */
#include "scheduling/recordsheets.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "meetdb/archives.h"

#include <QDir>

bool markRecordSheetHeats(DataAccess &da, const RoundKey &round, QString *error)
{
    SqlBatch batch(da);
    // Clears the flags of all rounds first; in the other order this would wipe the flags just set,
    // and without it an earlier round's heats would stay flagged.
    da.ExecSql(QStringLiteral("UPDATE tb_SG SET PS = 0"));
    // Heat 3 gets PS = 3, while a row with sgID 100 or more keeps 0.
    da.ExecSql(QStringLiteral("UPDATE tb_SG SET PS = sgID WHERE gID = :g AND eventID = :e AND roundID = :r AND sgID < 100"),
               {}, {},
               {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}});
    if (batch.finish())
        return true;
    return failWith(error, QStringLiteral("标记打印小组失败！") + batch.error().text());
}

QString recordSheetTarget(const QString &outPath, const QString &roundCaption)
{
    return QDir(outPath).filePath(captionFileName(QStringLiteral("记录表  "), roundCaption, QStringLiteral(".DOCX")));
}

QString recordSheetRefusal(const QString &cmdFZCaption)
{
    if (cmdFZCaption == QStringLiteral("完成") || cmdFZCaption == QStringLiteral("重新分组"))
        return {};
    return QStringLiteral("请看到右下角“完成”按钮时，\n\n再导出Word格式成绩记录表！");
}

std::optional<bool> nextRoundInSameUnit(DataAccess &da, const RoundKey &ranked, const RoundKey &next)
{
    // A NULL gcID reads as 0, so two rounds without a unit count as being in the same one.
    const QString unitOf = QStringLiteral("SELECT IFNULL(gcID, 0) FROM tb_ER WHERE gID = :g AND eventID = :e AND roundID = :r");
    const auto unit = [&](const RoundKey &round) {
        return queryNumber(da, unitOf,
                           {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}});
    };
    const std::optional<qint64> rankedUnit = unit(ranked);
    const std::optional<qint64> nextUnit = unit(next);
    if (!rankedUnit || !nextUnit)
        return std::nullopt;
    return *rankedUnit == *nextUnit;
}

QString unexportedRecordSheetsNotice(const QString &roundCaption)
{
    QString round = roundCaption;
    // Both the ordinary space and the full-width one (U+3000) are removed, since a caption may be
    // padded with either.
    round.remove(QLatin1Char(' '));
    round.remove(QChar(0x3000));
    return msgLines({QStringLiteral("【") + round + QStringLiteral("】本竞赛单元即将进行"), QStringLiteral("其成绩记录表，还未导出打印"),
                     QStringLiteral("点击顶上的【W】图标导出打印"), QStringLiteral("软件将自动导出打印")});
}
