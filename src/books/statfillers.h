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
