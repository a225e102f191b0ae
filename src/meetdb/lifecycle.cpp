#include "meetdb/lifecycle.h"

#include "core/dataaccess.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "meetdb/typedguard.h"

#include <QTimeZone>

QString FinishBackUpFlag(DataAccess &da, const QString &onlineUser, const QString &value)
{
    if (onlineUser.isEmpty())
        return QStringLiteral("2");
    // Type and Name compare without case in tb_sys, so "Backup" finds "BackUp".
    const SysRowKey key = SysRowKey::of(QStringLiteral("Finish"), QStringLiteral("BackUp"));
    SettingsRows rows(da);
    const SettingsRows::Lookup row = rows.getOrCreate(key, QStringLiteral("0"));
    if (!row.ok())
        return QString();
    if (value.isEmpty())
        return row.row.vval;
    return rows.write(key, value) ? value : QString();
}

bool CheckGameBegun(DataAccess &da, const QDateTime &now)
{
    // The zero date of the old date arithmetic: what an unreadable day counts as.
    QDate day(1899, 12, 30);
    auto rs = da.OpenRs(QStringLiteral("SELECT gday FROM tb_GC WHERE gcID = 1"));
    if (rs && !rs->Eof())
        if (const std::optional<QDateTime> read = dateFromText(rs->text(0)))
            day = read->date();
    return day.startOfDay(now.timeZone()).secsTo(now) > 0;
}

bool PurgeJBevent(DataAccess &da)
{
    // The groups' rows of an event hang on its row here: an event with a round that has run
    // keeps it, so that what the operators typed never goes with it.
    return da.ExecSql(QStringLiteral(
                          "DELETE FROM tb_JBevent WHERE evID IN (SELECT evID FROM tb_evID WHERE sel = 0)"
                          " AND evID NOT IN (SELECT c.subevID FROM tb_comsubevent AS c"
                          " INNER JOIN tb_evID AS e ON e.evID = c.evID WHERE e.sel = 1)"
                          " AND NOT EXISTS (SELECT 1 FROM tb_ER AS K WHERE K.eventID = tb_JBevent.eventID AND ")
                      + roundHasRunCondition(QStringLiteral("K")) + QLatin1Char(')'));
}

void MakeRelayAths()
{
}
