// The days of a meet as the meet database lays them out: the half-day competition units (tb_GC)
// and the day rows of the daily schedule (tb_wr), their texts for a run of days, and their
// writing. The regulations and the next meet's preparation both lay out the days this way.
#pragma once
#include "meetdb/typedguard.h"

#include <QDate>
#include <QList>
#include <QString>

class DataAccess;

// One half-day competition unit: gcID 2d - 1 the morning and 2d the afternoon of day d.
struct CompetitionUnit {
    int gcID = 0;
    QString GameCell; // 5月12日（星期三）上午
    QString gday;     // 2027-05-12
    QString gCell;    // 上午 / 下午
    QString rQ;       // 2027年5月12日上午
    bool operator==(const CompetitionUnit &) const = default;
};

// The units of the days from start to end (none when end is before start).
QList<CompetitionUnit> competitionUnitsOf(const QDate &start, const QDate &end);

// Writes the units: an existing row takes the unit's texts and day, a missing one is added;
// the row's other columns and the units beyond the list stay as they are. False at the first
// statement that failed (counted in RunSqlNu).
bool writeCompetitionUnits(DataAccess &da, const QList<CompetitionUnit> &units);

// The guard of new days for the meet: the rounds placed in units that the days from start to end
// no longer hold lose their unit, so one of them that has run refuses the change, named.
TypedRoundsGuard meetDaysGuard(DataAccess &da, const QDate &start, const QDate &end);
// The units after the last of units go; their rounds lose their unit (their position and start
// stay for a later return). False at the first statement that failed (counted in RunSqlNu).
bool dropUnitsBeyond(DataAccess &da, const QList<CompetitionUnit> &units);

// One day row of the daily schedule (ID 3 on; rows 0 to 2 are the fixed pages).
struct ScheduleDayRow {
    int ID = 0;
    QString NameDate; // 5月10日
    bool operator==(const ScheduleDayRow &) const = default;
};

// The day rows from two days before start to one day after end.
QList<ScheduleDayRow> scheduleDayRowsOf(const QDate &start, const QDate &end);
// Writes those day rows into tb_wr and deletes the rows after the last day with their lines.
// False at the first statement that fails (da.lastError()).
bool rebuildScheduleDayRows(DataAccess &da, const QDate &start, const QDate &end);
