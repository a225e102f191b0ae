#include "meetdb/competitionunits.h"

#include "core/dataaccess.h"

#include <QStringList>

QList<CompetitionUnit> competitionUnitsOf(const QDate &start, const QDate &end)
{
    static const QString weekdays = QStringLiteral("一二三四五六日");
    QList<CompetitionUnit> units;
    if (!start.isValid() || !end.isValid())
        return units;
    int d = 1;
    for (QDate day = start; day <= end; day = day.addDays(1), ++d) {
        const QString dayName = QStringLiteral("%1月%2日（星期").arg(day.month()).arg(day.day())
                                + weekdays.at(day.dayOfWeek() - 1) + QStringLiteral("）");
        const QString longDay = QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
        for (const QString &half : {QStringLiteral("上午"), QStringLiteral("下午")})
            units.append({2 * d - (half == QStringLiteral("上午") ? 1 : 0), dayName + half,
                          day.toString(QStringLiteral("yyyy-MM-dd")), half, longDay + half});
    }
    return units;
}

bool writeCompetitionUnits(DataAccess &da, const QList<CompetitionUnit> &units)
{
    for (const CompetitionUnit &u : units) {
        const SqlBinds binds{{QStringLiteral("id"), u.gcID},     {QStringLiteral("cell"), u.GameCell},
                             {QStringLiteral("day"), u.gday},    {QStringLiteral("half"), u.gCell},
                             {QStringLiteral("rq"), u.rQ}};
        if (!da.RunSql(QStringLiteral("UPDATE tb_GC SET GameCell = :cell, gday = :day, gCell = :half, rQ = :rq "
                                      "WHERE gcID = :id"),
                       {}, {}, binds))
            return false;
        if (da.lastRowsAffected() == 0
            && !da.RunSql(QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ) "
                                         "VALUES (:id, :cell, :day, :half, :rq)"),
                          {}, {}, binds))
            return false;
    }
    return true;
}
