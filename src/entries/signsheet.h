// The entry form's logic (frmSignUp): the entry grid of one main group, the unit shown in it,
// and everything the form writes. The window shows grid() and maps its events to these calls;
// the entry limits check before an entry or a new athlete is made and are handed in as a
// callable where a call here must run them itself (a pasted name).
//
//     SignSheet sheet(da, ctx);
//     sheet.chooseGroup(GgID);               // BuildSignGrid
//     sheet.LoadTeamEntries(QStringLiteral("一  中"));
//     sheet.SaveAthleteField(row, SignCol::Name, typed, FieldSource::Editor);
//
// Every write goes to the meet at once. A write that fails shows its reason and leaves the grid
// as it was.
#pragma once
#include "entries/buildsigngrid.h"
#include "entries/drawnheats.h"
#include "entries/entrylimits.h"
#include "entries/entrystore.h"
#include "entries/signgrid.h"
#include "entries/signgridsource.h"
#include "meetdb/standingschange.h"
#include "platform/gridmodel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataAccess;
struct AppContext;

// The last item of the unit list: choosing it offers a new unit instead of loading one.
inline const QString NewUnitItem = QStringLiteral("新增单位");

// Where a field's text comes from: the cell editor (which keeps the text when a check refuses
// it), or elsewhere (a paste: the result is put into the cell by SaveAthleteField).
enum class FieldSource { Editor, Paste };

struct FieldOutcome {
    bool accepted = false;
    QString text; // the text as stored (and shown)
};

struct NameCheck {
    bool passed = false;
    QString name; // a two-character name padded
};

// The unit's row in one group of the family.
struct UnitRow {
    int gID = 0;
    QString gName;
    int tID = 0;
    bool subGroup = false;
};

// The team officials of the unit's row in the main group.
struct UnitOfficials {
    QString TZ;      // team leader
    QString Leader;  // manager
    QString Doctor;
    QString coacher; // coaches, "、" between names
};

// A test or special-recruit mark set on or taken off an athlete (before: his name as stored,
// name: with the new mark) as a change of the standings: the rounds he took part in are
// ranked again. The store outlives the change.
StandingsChange athleteMarkChange(EntryStore &store, qint64 athID, const QString &before, const QString &name);

class SignSheet {
public:
    SignSheet(DataAccess &da, AppContext &ctx);
    // On a grid that another owns (the entry form's grid view shows its own model).
    SignSheet(DataAccess &da, AppContext &ctx, GridModel &grid);

    GridModel &grid() { return m_grid; }
    SignGrid signGrid() { return SignGrid(m_grid); }
    EntryStore &store() { return m_store; }

    // Today's date, for the age check of a birth date (tests give their own).
    void setClock(std::function<QDate()> today) { m_today = std::move(today); }
    // The team-size check a typed or pasted name passes before it creates an athlete on a
    // new-athlete row; false refuses. By default the sheet's own CheckTeamSize in its adding mode.
    void setTeamSizeCheck(std::function<bool(int row)> check) { m_teamSizeCheck = std::move(check); }

    // ---- The main group ----
    // Lays the grid out for the main group GgID (BuildSignGrid); no unit is shown afterwards.
    bool chooseGroup(int GgID, SignGridMode mode = SignGridMode::Entry, QString *error = nullptr);
    int GgID() const { return m_limits.GgID; }
    QString mainGroupName() const { return m_limits.mainGroupName; }
    const FamilyLimits &limits() const { return m_limits; }
    // The main group's units in tID order (the unit list, before NewUnitItem).
    std::optional<QStringList> unitNames(QString *error = nullptr);

    // ---- The unit ----
    // Shows a unit (LoadTeamEntries): the previous unit's rows and marks go; the unit's
    // athletes are placed in their blocks and its entries in their columns; the rows are
    // numbered. An athlete whose group has no event of its sex left in the grid, and an entry
    // that no column of its row takes, are deleted, all in one transaction; athletes that hold
    // start-list or result rows are listed and deleted only when the operator agrees. An
    // athlete whose group has events of its sex but no athlete rows (the main group of a family
    // with sub-groups, a mixed block: put there by workbooks of an earlier layout) is shown at
    // its block, its row open where its entries are, so that it can be corrected or withdrawn.
    // NewUnitItem only clears the grid. False (and why) when the unit cannot be read.
    bool LoadTeamEntries(const QString &unitName, QString *error = nullptr);
    QString unitName() const { return m_unitName; }
    const QList<UnitRow> &unitRows() const { return m_unitRows; }
    const UnitOfficials &officials() const { return m_officials; }
    // The unit's tID in the group of that name; 0 when the unit has no row there.
    int unitTeamId(const QString &gName) const;

    // ---- Athlete fields ----
    // Stores text as the field of column col for the row's athlete (name, birth, registration
    // number or remark), with the form's checks and messages; a name typed or pasted on a
    // new-athlete row passes the team-size check and creates the athlete. From a paste the
    // result is put into the cell and a new name turns its new-athlete row into an athlete row.
    FieldOutcome SaveAthleteField(int row, int col, const QString &text, FieldSource source);
    // Refuses "团体", an empty name and a name another athlete row of the block holds (that
    // row's name shown in red and the typed name in the cell while the message is shown).
    NameCheck CheckAthleteName(int row, const QString &text);
    // After a name was saved on a new-athlete row: it becomes an athlete row and a new
    // new-athlete row follows it.
    void promoteNewAthleteRow(int row);

    // ---- Entries ----
    // Makes the entry of an open, empty event cell ("√"): the athlete's, or on a team row the
    // unit's team (its team-entry athlete found or created). The limits were checked before.
    bool enterAt(int row, int col);
    // Withdraws the entry of a ticked event cell: the athlete's entries in that event, or on
    // a team row those of the team whose letter carries the cell's mark. Where he (or the team)
    // holds typed rows in the event, the guard of typed rows asks naming them (No the default);
    // Yes takes those rows and every other start-list row of his in the event with the entry,
    // and the heats that lose one are no longer finished. Otherwise the drawn-heat warning asks
    // as for any change of an entry. False when declined or failed (a failure is shown).
    bool withdrawAt(int row, int col);
    // Rebuilds the row's name from its test and special-recruit ticks, shows and stores it. A
    // mark set or taken off goes through result entry's keeping of the standings: the rounds
    // the athlete took part in are ranked again, asked first when a finished one changes. False
    // when declined or failed (a failure is shown).
    bool storeNameMark(int row);
    // Result entry's keeping of the standings; unset: the mark alone.
    void setStandingsChanger(StandingsChanger changer) { m_changeStandings = std::move(changer); }
    // Deletes the row's athlete and its entries, removes the row and renumbers the block. Asks
    // first through the guard of typed rows (athleteDeleteGuard): refused while he stands in a
    // finished heat, asked naming his results when he has any, else "确定要删除队员：<name> 吗？";
    // a heat that loses his result goes back to unfinished. False when refused, declined or
    // failed (a failure is shown).
    bool deleteAthleteAt(int row);
    // Stores the next temporary athlete id (TMaID), as the form does when it closes.
    bool storeNextTmpAthID();
    // The entry toggle of a double click on an open event cell: the entry withdrawn (a marked
    // cell, withdrawAt), or, after the drawn-heat warning, made (an athlete's only when
    // CheckEntryRules lets it). True when the entry changed.
    bool toggleEntry(int row, int col);

    // ---- Limits (entrylimits.h) ----
    // The limits in force at a cell: those of its block's group and sex, and of the event its
    // cell enters.
    LimitsInForce limitsAt(int row, int col);
    // What the checks of the unit shown count, read afresh: its rows, the family's limits and
    // whether the meet takes test entrants. nullopt (after a box with the reason) when the
    // unit cannot be read.
    std::optional<UnitLimits> unitLimits();
    // An athlete row as the checks see it: its id, sex, test mark (as the row shows it) and
    // ticked event columns.
    EntryAthlete entryAthleteAt(int row);
    EntryColumn entryColumnAt(int row, int col);
    // Before a name is typed or pasted on a new-athlete row: the size of the unit's team. When
    // the operator takes the athlete as a test entrant, the row's test column is ticked.
    TeamSizeVerdict CheckTeamSize(int row);
    // Before an athlete row is ticked in an event column (ending "，故不能增报该项！").
    bool CheckEntryRules(int row, int col);
    // Before the test entrant of an athlete row becomes a normal athlete (col: the test
    // column) or a special-recruit athlete (the special-recruit column). The row's name shows
    // without its "◆" while the limits are checked again.
    bool RecheckAthleteLimits(int row, int col);
    // Before the entry of an event cell changes: the drawn-heat warning (the drawn events are
    // read on first use). True to go on.
    bool DrawnHeatWarning(int row, int col);
    DrawnHeats &drawnHeats() { return m_drawnHeats; }

private:
    void clearUnit();
    bool readUnit(const QString &unitName, QString *error);
    bool placeUnit(QString *error);
    // The first row of the block with that label and of that kind; -1 when there is none.
    int findBlockRow(const QString &label, SignRowKind kind);
    // Where an athlete of a block without athlete rows is shown, and the cells of its entries.
    int heldAthleteRow(const QString &label);
    void openHeldCells(int row, const QList<EntryRow> &entries);
    const UnitRow *unitRowOf(int tID) const;
    // The unit row and sex of a row's block; nullptr when the unit has no row in its group.
    const UnitRow *blockUnitRow(int row, QString *sex) const;
    // Shows why the last write failed and returns false.
    bool failedWrite();
    // The unit's tID in the group of the row's block; -1 when the unit has no row there.
    int blockTeamId(int row) const;

    DataAccess &m_da;
    AppContext &m_ctx;
    EntryStore m_store;
    StandingsChanger m_changeStandings;
    GridModel m_ownGrid;
    GridModel &m_grid;
    FamilyLimits m_limits;
    QString m_unitName;
    QList<UnitRow> m_unitRows;
    UnitOfficials m_officials;
    std::function<QDate()> m_today;
    std::function<bool(int row)> m_teamSizeCheck;
    DrawnHeats m_drawnHeats;
    bool m_drawnHeatsRead = false;
};
