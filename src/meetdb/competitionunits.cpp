/*
 * Derives the numbered half-day units and the schedule's day rows from a meet's first and last
 * date, and brings the stored tables in line with them. Ids follow position, not date, so moving
 * the start keeps the ids and gives them other days. meetDaysGuard belongs before dropUnitsBeyond,
 * which takes rounds off the units that go. The writers open no transaction of their own and stop
 * at the first failed statement.
 */
#include "meetdb/competitionunits.h"

#include "core/dataaccess.h"

#include <QStringList>

namespace {

// The first day row of the daily schedule; rows 0 to 2 are its fixed pages.
constexpr int kFirstScheduleDayRow = 3;

} // namespace

QList<CompetitionUnit> competitionUnitsOf(const QDate &start, const QDate &end)
{
    static const QString weekdays = QStringLiteral("一二三四五六日");
    QList<CompetitionUnit> units;
    if (!start.isValid() || !end.isValid())
        return units;
    int d = 1;
    // An end before the start gives no units.
    for (QDate day = start; day <= end; day = day.addDays(1), ++d) {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the minus 1 into the weekday
        // string.
        const QString dayName = QStringLiteral("%1月%2日（星期").arg(day.month()).arg(day.day())
                                + weekdays.at(day.dayOfWeek() - 1) + QStringLiteral("）");
        const QString longDay = QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
        // Day d gets id 2d - 1 for the morning and 2d for the afternoon, so day 3 has 5 and 6. The
        // ids run from 1 without gaps, which lets the number of units serve as the last valid id
        // elsewhere.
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
        // SQLite counts a matched row even when its values stay the same, so 0 means that the id
        // does not exist yet. The count must be read before another statement runs.
        if (da.lastRowsAffected() == 0
            && !da.RunSql(QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ) "
                                         "VALUES (:id, :cell, :day, :half, :rq)"),
                          {}, {}, binds))
            return false;
    }
    return true;
}

TypedRoundsGuard meetDaysGuard(DataAccess &da, const QDate &start, const QDate &end)
{
    TypedRoundsStep step;
    step.what = QStringLiteral("修改比赛日期");
    step.refuse = true;
    step.why = QStringLiteral("新的比赛日期不再包含这些赛次所在的比赛单元。\r\n已比赛的赛次须留在日程中：请保留它们的比赛日，"
                              "\r\n或先在【日程安排】中把它们移到保留的比赛单元。");
    // The limit is the last id of the new dates: three days give 6, so rounds in units from 7 on
    // are the ones affected. Invalid dates give 0, which puts all numbered units beyond it.
    return TypedRoundsGuard(da, QStringLiteral("X.gcID > :last"), {{QStringLiteral(":last"), int(competitionUnitsOf(start, end).size())}},
                            step);
}

bool dropUnitsBeyond(DataAccess &da, const QList<CompetitionUnit> &units)
{
    const SqlBinds last{{QStringLiteral("last"), int(units.size())}};
    // The rounds are set to unit 0 before their units are deleted, so none points to a missing
    // unit; if that update fails, the units stay.
    return da.ExecSql(QStringLiteral("UPDATE tb_ER SET gcID = 0 WHERE gcID > :last"), {}, {}, last)
           && da.ExecSql(QStringLiteral("DELETE FROM tb_GC WHERE gcID > :last"), {}, {}, last);
}

QList<ScheduleDayRow> scheduleDayRowsOf(const QDate &start, const QDate &end)
{
    QList<ScheduleDayRow> rows;
    if (!start.isValid() || !end.isValid())
        return rows;
    int id = kFirstScheduleDayRow;
    // The rows reach from two days before the start to one day after the end: 18 to 20 March gives
    // 16 to 21 March, with ids 3 to 8.
    for (QDate day = start.addDays(-2); day <= end.addDays(1); day = day.addDays(1))
        rows.append({id++, QStringLiteral("%1月%2日").arg(day.month()).arg(day.day())});
    return rows;
}

bool rebuildScheduleDayRows(DataAccess &da, const QDate &start, const QDate &end)
{
    const QList<ScheduleDayRow> days = scheduleDayRowsOf(start, end);
    for (const ScheduleDayRow &d : days) {
        const SqlBinds binds{{QStringLiteral("id"), d.ID}, {QStringLiteral("name"), d.NameDate}};
        if (!da.RunSql(QStringLiteral("UPDATE tb_wr SET NameDate = :name WHERE ID = :id"), {}, {}, binds))
            return false;
        if (da.lastRowsAffected() == 0
            && !da.RunSql(QStringLiteral("INSERT INTO tb_wr (ID, NameDate) VALUES (:id, :name)"), {}, {}, binds))
            return false;
    }
    // Without days the limit is 2, so the fixed pages 0 to 2 survive the deletes below.
    const int lastID = days.isEmpty() ? kFirstScheduleDayRow - 1 : days.last().ID;
    const SqlBinds last{{QStringLiteral("last"), lastID}};
    // The tb_wrd rows of a dropped day go before its tb_wr row, and a failure here keeps the
    // latter.
    return da.RunSql(QStringLiteral("DELETE FROM tb_wrd WHERE ID > :last"), {}, {}, last)
           && da.RunSql(QStringLiteral("DELETE FROM tb_wr WHERE ID > :last"), {}, {}, last);
}
