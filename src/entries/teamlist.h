// The team list's logic (the window frmTeam): the participating units ("units"; classes in a
// school meet) of one main group. A unit is a family of tb_Team rows, one in every group of
// the main group's family, all with the same number (tID = gID × 1000 + number); every
// change here acts on all of them together, in one batch, and athletes follow by relation.
//
// The actions ask what the user must confirm and show what failed (MsgBoxEx), as the window
// would; the window only maps its grid and buttons to them.
#pragma once
#include "meetdb/teamfamily.h"
#include "meetdb/typedguard.h"

#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataAccess;
struct AppContext;

// A main group of the group list.
struct TeamListGroup {
    int gID = 0;
    QString gName;
};

// A unit as the list shows it: its row in the main group.
struct TeamListRow {
    qint64 tID = 0;
    QString tName;
    QString tAName;
    int number() const { return int(tID % 1000); }
};

// What a paste did: units added, and the lines that were not (as they were pasted).
struct PastedTeams {
    int added = 0;
    QStringList leftOver;
};

// What clearing all entries did.
struct ClearedEntries {
    bool entriesCleared = false;
    bool unitsDeleted = false;
};

class TeamList {
public:
    static constexpr int MaxUnits = 999;
    // Characters the editors take; a paste cuts at the same number of code-page-936 bytes.
    static constexpr int ShortNameLength = 16;
    static constexpr int FullNameLength = 36;

    TeamList(DataAccess &da, AppContext &ctx);

    // Called with true before a change is written and with false after it (the window shows
    // the hourglass and disables itself meanwhile).
    void setBusyHook(std::function<void(bool busy)> hook) { m_busy = std::move(hook); }

    // The main groups (without group 0), in gID order. Group 0 ("分组"), which holds the meet-
    // wide rows, is created first when it is missing. nullopt when the groups cannot be read.
    std::optional<QList<TeamListGroup>> mainGroups();

    // Makes main group G current: closes the gaps in its family's unit numbers (the whole
    // family, so that a unit keeps one number in every group) and reads G's own rows. False
    // when either failed (lastError()); the rows are read even when the renumbering failed.
    bool load(int G);
    // Reads G's rows again.
    bool reload();
    int group() const { return m_group; }
    const QList<TeamListRow> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    // The text an editor leaves: "+" as "＋", then cleaned of the forbidden characters, "_"
    // and line breaks, and trimmed. A short name of two characters, one of them double-byte,
    // gets blanks between them: one after a single-byte first character, two otherwise.
    static QString cleanName(const QString &typed);
    static QString shortNameOf(const QString &typed);
    // Why a short name may not be given to unit index (-1: the new unit); empty when it may.
    QString shortNameRefusal(int index, const QString &name) const;
    // A 1000th unit cannot be added.
    bool canAdd() const { return count() < MaxUnits; }
    // The box of a refused 1000th unit.
    static void tellFull();

    // Adding, renaming and the full name go through AddModfiyTeam (which tells its failures).
    bool addUnit(const QString &tName);
    // Adds a unit with further columns (teamFieldText) and shows no box on failure: *failure
    // says why, for the caller's own box.
    bool addUnit(const QString &tName, const QString &fields, TeamFamilyFailure *failure);
    bool renameUnit(int index, const QString &tName);
    bool setFullName(int index, const QString &tAName);

    // Swaps unit index with the one above (up) or below, in every group of the family.
    bool moveUnit(int index, bool up);
    // Deletes unit index (asked first; refused while its athletes, in any group of the family,
    // stand in drawn heats or hold results, the rows named: TypedRule::RefuseDrawn) and closes
    // the gap in the numbers.
    bool deleteUnit(int index);
    // Whether unit index may be deleted: not while its athletes stand in drawn heats or hold
    // results (the box says so and names the rows, as it says when they cannot be read).
    bool mayDeleteUnit(int index);
    // Deletes unit index without asking, in one batch, and closes the gap in the numbers;
    // false (lastError()) when it could not be written. A unit that may not be deleted (since
    // the caller asked) is refused as mayDeleteUnit refuses it.
    bool removeUnit(int index);
    // A failed write as the boxes show it: "Number：…", a line break, "Description：…".
    static QString errorText(const QSqlError &error);
    // Replaces every unit of G's family by the units of another main group (asked first, and
    // asked again when athletes would go; refused while they stand in drawn heats or hold
    // results).
    bool copyFrom(const TeamListGroup &source);
    // Adds a unit per pasted line (a short name, or a short and a full name split by a tab).
    PastedTeams pasteTeams(const QString &text);
    static void tellPasted(const PastedTeams &pasted);
    // Deletes every athlete and entry of the meet (asked twice), then, when asked for, every
    // unit (asked twice).
    ClearedEntries clearAllEntries();

    // School-meet mode (settings row CreTeam/MidPri).
    bool schoolMode() const;
    bool setSchoolMode(bool on);

    QSqlError lastError() const { return m_error; }

private:
    bool fail(const QSqlError &error);
    // A change of unit index, and a change written to G's family (then G's rows read again).
    TeamChange unitChange(int index) const;
    bool writeUnit(TeamChange change);
    void busy(bool on) const;
    // The athletes of unit number (0: of every unit) in every group of the family; nullopt
    // (lastError()) when unreadable.
    std::optional<TypedReach> athletesReach(int number);
    // The guard of deleting unit number (0: every unit of the family), refused in the given
    // words; nullopt (lastError()) when unreadable.
    std::optional<TypedGuard> unitGuard(int number, const QString &refusal, const QString &plainQuestion = QString());
    bool unitGoesAhead(std::optional<TypedGuard> &guard);
    bool removeGuarded(TypedGuard &guard, int index);
    bool swapNumbers(int a, int b);
    bool deleteNumber(int number);
    bool replaceUnits(int sourceG);
    bool clearEntries();

    DataAccess &m_da;
    AppContext &m_ctx;
    std::function<void(bool)> m_busy;
    int m_group = -1;
    QList<TeamListRow> m_rows;
    QSqlError m_error;
};
