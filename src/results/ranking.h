// Ranking a heat sheet: places in the heat and over the heats shown, special recruits placed
// beside the others without displacing them, test entrants never placed, rows without result
// given their status codes, and the sort field pp that lists all of them in that order. Then
// the grid's three orders, and the look at tied places before anything leaves the heat.
//
// Everything works on the sheet in memory; the heat store writes the rows that changed.
#pragma once
#include "results/heatsheet.h"

#include <QList>
#include <QString>

// Ranks the rows: the rows of heat get their heat places (0: no heat is ranked), and when
// the sheet computes overall places every row its overall place; pos, mpos and pp follow.
// Afterwards the rows stand in the sheet's current order again, and no tie counts as seen.
void RankResults(HeatSheet &sheet, int heat);

// Puts the rows in one of the grid's orders (stable: rows that compare equal keep their
// order) and remembers it. In the overall order the caller goes on with the advancement
// marks and the place points.
void RestoreGridView(HeatSheet &sheet, SortOrder order);
// The sort value of the heat-place order: heat, class and heat place (999 when none) as one
// number.
qint64 heatPlaceOrderKey(const HeatRow &row);

// Tied places among the places that matter (the advancing or scoring places).
struct TieGroup {
    int place = 0;
    QList<qint64> athIDs;
    bool specialRecruits = false;
    bool closesBlock = false;  // the tie ends its block
};

struct TieBlock {
    bool specialRecruits = false;
    QList<qint64> athIDs;      // in place order
};

struct TieVerdict {
    int placesThatMatter = 0;
    QList<TieBlock> blocks;    // the ordinary rows placed up to it, then the special recruits
    QList<TieGroup> groups;    // the tie groups to report (not all seen before)
    QString texts;             // "有 2 名运动员名次并列第 3 名；…"

    bool any() const { return !groups.isEmpty(); }
    // The question the operator is asked.
    QString question() const;
    // The first tied row, to select.
    qint64 firstTied() const { return groups.isEmpty() ? 0 : groups.first().athIDs.first(); }
};

// The ties of the sheet, the rows taken in the order of pp (the overall order); place cells
// are those of the hand place column.
TieVerdict CheckTies(const HeatSheet &sheet);
// The operator let the ties stand: they are not reported again until the next ranking.
void acknowledgeTies(HeatSheet &sheet, const TieVerdict &verdict);
