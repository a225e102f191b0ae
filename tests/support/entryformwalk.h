// The entry form paged through as an operator does: every unit of every main group shown in
// turn (SignSheet: BuildSignGrid, then LoadTeamEntries), each compared with the meet's rows
// read around the form. A meet the form shows whole gives no misses.
//
//     MsgBoxHook boxes;
//     const EntryFormWalk walk = walkEntryForm(db);
//     EXPECT_TRUE(walk.misses.isEmpty());
//     EXPECT_TRUE(boxes.shown().isEmpty());
#pragma once
#include <QSqlDatabase>
#include <QStringList>

struct EntryFormWalk {
    // "<main group> <unit>: …" for each unit the form shows otherwise than the meet holds it,
    // and for a main group or unit that cannot be read.
    QStringList misses;
    int units = 0;    // units shown
    int athletes = 0; // athlete rows over all units
};

// Per unit: its athletes (athID > 0) in the groups of the main group's family against the
// grid's athlete rows; its team-entry athletes against the team rows' teams (one team to a
// team row: lettered teams are not compared); its entries against the ticks. What the form
// tidies away while it loads a unit (rows it deletes, questions it asks) the caller checks.
EntryFormWalk walkEntryForm(const QSqlDatabase &db);
