// The tables of the statistics, each filled into a grid model from the statistics pass's copies
// (statsengine.h): the statistics window shows the model, the results book writes it as a
// chapter, the award information reads it. A filler only reads: what it shows is what the last
// pass found, plus the few rows of the meet it reads itself (athlete points).
#pragma once
#include "books/statsengine.h"

class GridModel;

// What a filler left in the grid: a table, the empty state, or the empty state after a read
// that failed (why in *error).
enum class StatFill { Shown, NoInfo, Failed };

// Team totals of a group (团体 or one sex): per team its place, name, total and base score, and
// below them a row per sex (team view) and per group of the family (a main group shows its
// sub-groups' rows too) with that row's subtotal, record and grade points, deduction and the
// points of each scoring result by event, highest first. Columns without anything are dropped.
// Each row carries the team's full id as its row data. A combined group is handed to
// FillComGroupTotalGrid.
StatFill FillTotalGrid(const StatsEngine &engine, const StatGroup &group, StatSexView view, GridModel &grid,
                       QString *error = nullptr);

// Totals of the combined teams of a statistics group: place, name, total, largest first.
StatFill FillComGroupTotalGrid(const StatsEngine &engine, const StatGroup &group, StatSexView view, GridModel &grid);

// The medal table of a group or a statistics group: place, name, gold, silver, bronze, their
// sum and the places 4 … 20 counted; zero counts blank, columns left without any count dropped.
StatFill FillMedalGrid(const StatsEngine &engine, const StatGroup &group, StatSexView view, GridModel &grid);

// The event placings of a group: a row per event, group of the family and sex (男, 女, 混) with
// scoring results, the sex word (another group's name above it) beside the event, and per place
// the result, the runners of a relay entry (each with their own sex in a mixed event), the name
// or team letter and the team; a tie or a second scoring round at the same place follows after
// a blank line. Places shown: up to the best scoring place found in the group (else the first
// number of its scoring rule), at most maxPlaces; places nobody took are dropped. Each place
// column carries its place as column data.
StatFill FillPlaceGrid(const StatsEngine &engine, const StatGroup &group, int maxPlaces, GridModel &grid,
                       QString *error = nullptr);

// The records broken or equalled at the meet, by record kind: group, event, round and heat (none
// for a combined event's total), athlete, team, the record it beat and the result.
StatFill FillRecordGrid(const StatsEngine &engine, GridModel &grid, QString *error = nullptr);

// A row of the grades table, as the result certificates take it.
struct StatGradeRow {
    QString grade;       // the grade's remark (一级, 健将 …)
    QString gName;
    QString sexName;     // the catalogue's sex name: 男子, 女子, 混合
    QString event;
    QString roundName;
    QString heat;
    QString name;
    QString tName;
    QString result;
    QString wind;        // may be empty
    bool total = false;  // a combined event's total (no round, no heat)
};

// The grades achieved at the meet, in the order of the meet-wide grade list: grade, group,
// event, round, heat, athlete, team, result and the wind of the sprints and horizontal jumps.
// Only grades selected for the result's own group count. Shown (some row) enables the result
// certificates; their rows land in *rows when given.
StatFill FillGradeGrid(const StatsEngine &engine, GridModel &grid, QList<StatGradeRow> *rows = nullptr,
                       QString *error = nullptr);
