// The auditor of the walk: what the stored places, overall places, qualifier marks, place
// points, sub-event points and combined totals of every view should be, worked out here from
// the stored rows and rules alone, by the rules of the meet as an official would apply them
// with pencil and paper, never through the program's own ranking, so that a fault shared by
// the program's ranking and a test built on it cannot hide.
//
//  - A view holds figures when a row of it holds a place, a mark or points (a combined total:
//    also its sum). Such a view must hold exactly what ranking its rows afresh gives; a view
//    that holds none is one nobody ranked yet.
//  - The team totals and the place counts (medal table) must equal their sums over the rows.
#pragma once
#include <QSqlDatabase>
#include <QStringList>

class DataAccess;

// The places, marks and points of every view against a fresh ranking of its rows; one line per
// figure that differs ("甲组 男子100米 预赛 第1组：百米甲(101) 名次 2，应为 1"). Empty: it holds.
QStringList auditStandings(const QSqlDatabase &db);

// The team totals and place counts as the program works them out (in a transaction that is
// undone) against the sums over the stored rows; one line per difference.
QStringList auditTeamTotals(DataAccess &da);
