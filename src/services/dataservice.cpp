/*
 * Reads the competition units and the meet's end date, picks the unit for the current half-day and
 * writes weather texts back. Nothing is kept between calls: chooseServiceUnit's index holds only
 * for the list it was given, and splitUnitWeather undoes ServiceUnit::weather().
 */
#include "services/dataservice.h"

#include "core/dataaccess.h"
#include "core/recordset.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"

QString serviceGameEndDate(DataAccess &da)
{
    const QString text = SettingsRows(da).read(SysRowKey::byNameOnly(QStringLiteral("dateE")));
    const std::optional<QDateTime> date = dateFromText(text);
    return date ? FormatDateStr(*date) : QString();
}

QList<ServiceUnit> readServiceUnits(DataAccess &da)
{
    QList<ServiceUnit> units;
    std::unique_ptr<Recordset> rs =
        da.GetRs(QStringLiteral("SELECT gcID, GameCell, gday, gCell, TP, HM FROM tb_GC WHERE gcID > 0 ORDER BY gcID"));
    if (!rs)
        return units;
    for (; !rs->Eof(); rs->MoveNext()) {
        ServiceUnit unit;
        // Values are read by position, so these indexes must follow the SELECT's column order.
        unit.gcID = rs->value(0).toInt();
        unit.GameCell = rs->text(1);
        unit.gday = rs->text(2);
        unit.gCell = rs->text(3);
        unit.TP = rs->text(4);
        unit.HM = rs->text(5);
        units << unit;
    }
    return units;
}

int chooseServiceUnit(const QList<ServiceUnit> &units, const QDateTime &now)
{
    if (units.isEmpty())
        return -1;
    const QString today = FormatDateStr(now);
    const QString half = now.time() < QTime(13, 0) ? QStringLiteral("上午") : QStringLiteral("下午");
    for (qsizetype i = 0; i < units.size(); ++i) {
        // Both dates are compared as FormatDateStr writes them, so gday's stored notation need not
        // match; an unreadable gday is skipped.
        const std::optional<QDateTime> day = dateFromText(units[i].gday);
        if (day && FormatDateStr(*day) == today && units[i].gCell.trimmed() == half)
            return int(i);
    }
    // Index 0 can therefore also mean that no unit matched.
    return 0;
}

std::pair<QString, QString> splitUnitWeather(const QString &itemString)
{
    // "25\C60" gives "25" and "60"; anything after a second "\C" is dropped.
    const QStringList pieces = itemString.split(QStringLiteral("\\C"));
    return {pieces.value(0), pieces.value(1)};
}

bool storeUnitWeather(DataAccess &da, int gcID, const QString &TP, const QString &HM)
{
    // An unknown gcID updates no row, yet still counts as success.
    return da.ExecSql(QStringLiteral("UPDATE tb_GC SET TP = :tp, HM = :hm WHERE gcID = :gcID"), {}, {},
                      SqlBinds{{QStringLiteral("tp"), TP}, {QStringLiteral("hm"), HM}, {QStringLiteral("gcID"), gcID}});
}
