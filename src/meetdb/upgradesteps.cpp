#include "meetdb/upgradesteps.h"

#include "meetdb/upgrade2019.h"

#include "core/dataaccess.h"
#include "core/settingsrows.h"
#include "meetdb/schemacreate.h"
#include "meetdb/schemaprobe.h"
#include "meetdb/shippedawards.h"
#include "meetdb/tablerebuild.h"
#include "meetdb/upgrade2009.h"

#include <QSqlError>

void countStepFailure(DataAccess &da, const QString &why)
{
    da.noteFailure(QSqlError(QString(), why, QSqlError::StatementError));
}

const QList<UpgradeStep> &upgradeSteps()
{
    // In stamp order, the last one (which records no stamp) at the end. A step that rebuilds
    // tables others refer to and also moves rows that relations must carry along runs in two
    // parts of one stamp: the schema with relations suspended, then the data, which records it.
    static const QList<UpgradeStep> steps = {
        {90323, QStringLiteral("090323"), QStringLiteral("UpDB090323Schema"), false, StepKeys::Suspended,
         UpDB090323Schema},
        {90323, QStringLiteral("090323"), QStringLiteral("UpDB090323"), true, StepKeys::Enforced, UpDB090323Data},
        {90414, QStringLiteral("090414"), QStringLiteral("UpDB090414"), true, StepKeys::Suspended, UpDB090414},
        {90901, QStringLiteral("090901"), QStringLiteral("UpDB090901"), true, StepKeys::Enforced, UpDB090901},
        {100423, QStringLiteral("100423"), QStringLiteral("UpDB100423Schema"), false, StepKeys::Suspended,
         UpDB100423Schema},
        {100423, QStringLiteral("100423"), QStringLiteral("UpDB100423"), true, StepKeys::Enforced, UpDB100423},
        {101018, QStringLiteral("101018"), QStringLiteral("UpDB101018"), true, StepKeys::Enforced, UpDB101018},
        {140224, QStringLiteral("140224"), QStringLiteral("UpDB140224"), true, StepKeys::Enforced, UpDB140224},
        {140228, QStringLiteral("140228"), QStringLiteral("UpDB140228Schema"), false, StepKeys::Suspended,
         UpDB140228Schema},
        {140228, QStringLiteral("140228"), QStringLiteral("UpDB140228"), true, StepKeys::Enforced, UpDB140228},
        {180901, QStringLiteral("180901"), QStringLiteral("UpDB180901"), true, StepKeys::Enforced, UpDB180901},
        {190102, QStringLiteral("190102"), QStringLiteral("UpDB190102"), true, StepKeys::Enforced, UpDB190102},
        {20201016, QStringLiteral("20201016"), QStringLiteral("UpDB20201016"), true, StepKeys::Suspended, UpDB20201016},
        {20210201, QStringLiteral("20210201"), QStringLiteral("UpDB20210201Schema"), false, StepKeys::Suspended,
         UpDB20210201Schema, UpDB20210201Schema},
        {20210201, QStringLiteral("20210201"), QStringLiteral("UpDB20210201"), true, StepKeys::Enforced, UpDB20210201,
         UpDB20210201},
        {20210302, QStringLiteral("20210302"), QStringLiteral("UpDB20210302"), true, StepKeys::Suspended, UpDB20210302},
        {20210303, QStringLiteral("20210303"), QStringLiteral("UpDB20210303"), true, StepKeys::Enforced, UpDB20210303},
        {20220109, QStringLiteral("20220109"), QStringLiteral("UpDB20220109"), true, StepKeys::Suspended, UpDB20220109},
        {20230910, QStringLiteral("20230910"), QStringLiteral("UpDB20230910"), true, StepKeys::Suspended, UpDB20230910},
        {20250219, QStringLiteral("20250219"), QStringLiteral("UpDB20250219Schema"), false, StepKeys::Suspended,
         UpDB20250219Schema},
        {20250219, QStringLiteral("20250219"), QStringLiteral("UpDB20250219"), true, StepKeys::Enforced, UpDB20250219,
         UpDB20250219Standards},
        {20250325, QStringLiteral("20250325"), QStringLiteral("UpDB20250325"), false, StepKeys::Suspended,
         UpDB20250325},
    };
    return steps;
}

bool ensureColumnType(UpgradeContext &ctx, const QString &table, const QString &column, const QString &jetType)
{
    const std::optional<ColumnType> wanted = parseJetType(jetType);
    if (!wanted) {
        countStepFailure(ctx.da, QStringLiteral("unknown column type %1").arg(jetType));
        return false;
    }
    const std::optional<SchemaColumn> live = liveColumn(ctx.db, table, column);
    if (!live) {
        countStepFailure(ctx.da, QStringLiteral("%1.%2 does not exist").arg(table, column));
        return false;
    }
    if (live->type == *wanted)
        return true;
    QString error;
    if (!changeColumnType(ctx.db, table, column, jetType, &error)) {
        countStepFailure(ctx.da, error);
        return false;
    }
    return true;
}

StepResult UpDB20250325(UpgradeContext &ctx)
{
    // Every change stands alone: one that fails is counted and the next one still runs.
    ensureColumnType(ctx, QStringLiteral("tb_ComGTeam"), QStringLiteral("Poss"), QStringLiteral("TEXT(180)"));
    ensureColumnType(ctx, QStringLiteral("tb_recordlist"), QStringLiteral("athletic"), QStringLiteral("TEXT(26)"));
    ensureColumnType(ctx, QStringLiteral("tb_Team"), QStringLiteral("PossJL"), QStringLiteral("TEXT(100)"));
    ensureColumnType(ctx, QStringLiteral("tb_ComGTeam"), QStringLiteral("PossJL"), QStringLiteral("TEXT(100)"));

    const QString group = QStringLiteral("tb_Group");
    const QString column = QStringLiteral("ZFUpTime");
    if (!liveColumn(ctx.db, group, column)) {
        QString error;
        if (!addSchemaColumn(ctx.db, group, *meetSchema().table(group)->column(column), &error)) {
            countStepFailure(ctx.da, error);
        } else {
            ctx.da.ExecSql(QStringLiteral("UPDATE tb_Group SET ZFUpTime = ''"));
            // Team totals are published together with results unless the meet says otherwise.
            SettingsRows(ctx.da).getOrCreate(SysRowKey::of(QStringLiteral("ZFUp"), QStringLiteral("Rsyn")),
                                            QStringLiteral("1"));
        }
    }
    // The starting certificate designs as earlier programs left them (their sentence on one line
    // with "\r\n" in it, their texts cut at the foot of their frames), and the starting athlete
    // card's (a sample school's title, a title into the photo); the operator's own stay.
    mendShippedAwardTexts(ctx.da);
    mendShippedCardLabels(ctx.da);
    return StepResult::done();
}

bool SetER9gcID(DataAccess &da)
{
    // A total's sub-event rounds: same group, the sub-events' sex digit (the combined event's
    // digit 4, 5 or 6 less 3) and round id = the combined event's number. gcID numbers the
    // units in time order, so the largest is the unit of the last sub-event.
    const QString subRounds = QStringLiteral(
        "FROM tb_ER AS s WHERE s.roundID > 9 AND s.gID = tb_ER.gID"
        " AND (s.eventID % 1000) / 100 = (tb_ER.eventID % 1000) / 100 - 3"
        " AND s.roundID = tb_ER.eventID % 100");
    return da.ExecSql(QStringLiteral("UPDATE tb_ER SET gcID = (SELECT MAX(s.gcID) %1)"
                                     " WHERE roundID = 9 AND athN > 0 AND EXISTS (SELECT 1 %1)")
                          .arg(subRounds));
}
