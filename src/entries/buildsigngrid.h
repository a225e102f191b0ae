// Laying out the entry grid of one main group (BuildSignGrid): the columns of the family's
// selected events, and per group of the family and sex a block of a team row and a
// new-athlete row, each event cell open for the event it enters or shaded. Which rows and
// columns there are follows the events alone; a unit's athletes are placed afterwards
// (SignSheet::LoadTeamEntries).
//
// In export mode the grid becomes a blank entry form for the online sign-up's Word forms:
// shaded cells show "—", and each athlete block is as many numbered blank rows as a unit may
// enter of that sex (20 where no limit of 2 or more is set).
#pragma once
#include "entries/signgridsource.h"

#include <QString>
#include <memory>
#include <vector>

class DataAccess;
class GridModel;

enum class SignGridMode { Entry, Export };

// Rebuilds grid (rows, columns and looks) for the family in source.
void BuildSignGrid(GridModel &grid, const SignGridSource &source, SignGridMode mode = SignGridMode::Entry);

// A block of the entry grid as the form lays it out: what its team row and its athletes may
// enter. The blank workbooks are laid out after these and the import reads them through them,
// so that a workbook offers what the form offers.
struct SignGridBlock {
    int gID = 0;
    QString gName;
    bool subGroup = false;
    QString sex;              // "男", "女" or "混"
    QString label;            // as the grid shows it
    bool teamRow = false;     // the block has its team row
    bool athleteRows = false; // athletes are entered in it (never in a mixed block, nor in the
                              // main group's own blocks of a family with sub-groups)
    QList<int> teamEvents;    // what the team row's open cells enter: indexes into source.events,
                              // in column order
    QList<int> athleteEvents; // ... and an athlete's (mixed events on the men's and women's rows,
                              // the main group's on a sub-group's, team events for their members)
};
// The blocks of the grid BuildSignGrid lays out for the family, in grid order.
QList<SignGridBlock> signGridBlocks(const SignGridSource &source);

// The blank entry form of one main group, ready for the grid-to-Word writer (MakeJxtjDocx):
// the export-mode grid with the marker column hidden, the label column headed "组别" and the
// optional columns the meet's switches hide (ApplySignColumns) left out. Its headings fit as the
// entry workbooks' titles do: each event column holds its event's name on one line of the
// header's type, the rest of its heading wrapping under it, and the form is set across the page
// (landscape) when its columns are wider than an upright A4 page holds.
struct BlankSignForm {
    int GgID = 0;
    QString groupName;
    std::unique_ptr<GridModel> grid;
    bool landscape = false;
};
// One blank form per main group, in gID order; false (and why) when the meet cannot be read.
bool buildBlankSignForms(DataAccess &da, std::vector<BlankSignForm> &forms, QString *error = nullptr);
