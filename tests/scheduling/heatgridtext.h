// Heat grids and round entries written short for the scheduling tests: a heat as its athlete
// ids by position ("101 401 - 1001", "-" for an empty position), and entries of teams "T1",
// "T2", … whose athlete ids are the team number × 100 + the entry's number in its team.
#pragma once
#include "scheduling/heatgrid.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <string>

inline QStringList heatRows(const HeatGrid &grid)
{
    QStringList rows;
    for (int h = 1; h <= grid.heats(); ++h) {
        QStringList cells;
        for (const qint64 id : grid.athIDs(h))
            cells << (id == 0 ? QStringLiteral("-") : QString::number(id));
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

// Rows joined by " / ", for comparisons that print readably when they fail.
inline std::string rowsText(const QStringList &rows)
{
    return rows.join(QStringLiteral(" / ")).toStdString();
}

inline QString teamName(int team) { return QStringLiteral("T%1").arg(team); }

// Entries of teams 1, 2, … with the given counts, by team and in id order; the last `tests`
// entries of a team (from a list of the same length, 0 where none) are test entrants.
inline QList<RoundEntry> teamEntries(const QList<int> &counts, const QList<int> &tests = {})
{
    QList<RoundEntry> entries;
    for (int t = 0; t < counts.size(); ++t) {
        for (int k = 1; k <= counts.at(t); ++k) {
            const qint64 id = (t + 1) * 100 + k;
            const bool test = k > counts.at(t) - tests.value(t);
            QString name = QStringLiteral("选手%1").arg(id);
            if (test)
                name += TestEntrantMark;
            entries << makeRoundEntry(id, name, QString(), teamName(t + 1), 3);
        }
    }
    return entries;
}

// Every athlete id in the grid, with how often it stands there.
inline QMap<qint64, int> placedIds(const HeatGrid &grid)
{
    QMap<qint64, int> ids;
    for (int h = 1; h <= grid.heats(); ++h)
        for (const qint64 id : grid.athIDs(h))
            if (id != 0)
                ++ids[id];
    return ids;
}

// Whether two entries of one team stand side by side in a heat.
inline bool teammatesSideBySide(const HeatGrid &grid, int heat)
{
    for (int p = 2; p <= grid.positions(); ++p)
        if (!grid.isFree(heat, p) && !grid.isFree(heat, p - 1) && grid.cell(heat, p).team() == grid.cell(heat, p - 1).team())
            return true;
    return false;
}
