// The meet's groups as the groups window keeps them (tb_Group): names and order, the entry
// limits, which main group a sub-group belongs to, and the admission rule and points of each
// group. Every change that touches more than one row runs in one transaction, so a failure
// leaves the meet as it was. Only numbers the store computed go into its SQL text; names and
// other typed values are bound.
//
// Group ids run 1..n without gaps (at most 99), in list order. A main group has GgID = gID; a
// sub-group names a main group listed above it and shares its list of teams: every unit of
// the family exists once in each member group under the same team number (tID = gID × 1000
// + number).
#pragma once
#include "meetdb/standingschange.h"

#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class DataAccess;
class TypedReach;
struct TypedStep;

// The eight numbers of a group's row in grid order (columns 2..9 of the groups grid).
enum class GroupLimit { LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN };
inline constexpr int GroupLimitCount = 8;

struct GroupRow {
    int gID = 0;
    QString gName;
    int GgID = 0;
    std::array<int, GroupLimitCount> limits{};
    QString FDC;
    QString pScore;

    bool isMain() const { return GgID == gID; }
    int limit(GroupLimit which) const { return limits[static_cast<size_t>(which)]; }
};

// What choosing a main group for a group did or needs.
enum class MainGroupChoice {
    Unchanged,      // the choice equals the stored main group: nothing to do
    MadeMain,       // the group is a main group now
    Joined,         // the team lists were equal: full names copied, the group joined
    NeedsTeamSync,  // the team lists differ: joining rewrites them (ask first, then syncTeams)
    Refused,        // not a possible main group (not above, not a main group, or a family)
    Failed,         // a write failed (lastError)
};

// Why a group cannot move one place.
struct MoveRefusal {
    QString subGroup;   // S: the sub-group that must stay below
    QString mainGroup;  // M: its main group
};

class GroupStore {
public:
    static constexpr int MaxGroups = 99;
    // The longest name tb_Group.gName holds.
    static constexpr int MaxNameLength = 20;

    explicit GroupStore(DataAccess &da);

    // Reads the groups, first repairing what an interrupted or damaged file leaves: a GgID that
    // names no group makes its group a main group; ids that are not 1..n in list order are
    // renumbered (entries and record statistics move with them, every other table follows
    // tb_Group.gID). The team ids are renumbered only after that, so that they carry the
    // group's present id. False when the groups cannot be read or a repair failed.
    bool load();
    // Reads the groups again, without repairs.
    bool reload();

    const QList<GroupRow> &groups() const { return m_groups; }
    int count() const { return int(m_groups.size()); }
    // The group of an id, nullptr when there is none.
    const GroupRow *group(int gID) const;
    const GroupRow *groupNamed(const QString &name) const;
    // The name of the group's main group, "" for a main group.
    QString mainGroupName(int gID) const;
    // Whether another group names this one as its main group.
    bool hasSubGroups(int gID) const;
    int subGroupCount(int gID) const;

    // ---- Names ----
    // A typed name as it is stored: forbidden characters, "_", tabs and line breaks removed,
    // blanks trimmed.
    static QString cleanName(const QString &typed);
    // The box that refuses a cleaned name for group gID (0: the new group), "" when it stands.
    QString nameRefusal(int gID, const QString &name) const;
    bool canCreate() const { return count() < MaxGroups; }
    // Adds group n + 1 named name: the limits of the group above (none for the first), no
    // combined-event allowance, the given rule and points, and a copy of the grade settings
    // of the group above (for the first group the meet's own, gID 0).
    bool createGroup(const QString &name, const QString &FDC, const QString &pScore);
    bool renameGroup(int gID, const QString &name);

    // ---- Limits, rule and points ----
    // The number a typed limit stands for: its leading number rounded, 0 without one, never
    // below 0.
    static int limitValue(const QString &typed);
    // The cell text of a stored limit: "" for 0.
    static QString limitText(int value);
    bool setLimit(int gID, GroupLimit which, int value);
    bool setRule(int gID, const QString &FDC);
    bool setPoints(int gID, const QString &pScore);
    // The rule with its points (a new N1 brings new points): one write, both or neither.
    bool setRuleAndPoints(int gID, const QString &FDC, const QString &pScore);
    // The group's admission rule (with pScore, when not null, its points) as a change of the
    // standings: the places of the group's combined totals follow the rule, and its rounds are
    // scored again (StandingsChange::Kind::Rule), asked when a finished round changes.
    StandingsChange ruleChange(int gID, const QString &FDC, const QString &pScore = QString());
    // The group's points as a change of the standings: its rounds scored again (Points).
    StandingsChange pointsChange(int gID, const QString &pScore);

    // ---- Main groups ----
    // The names a group may choose as its main group, in list order: none for a group that
    // has sub-groups, else every main group above it.
    QStringList mainGroupChoices(int gID) const;
    // Makes gID a main group (mainGID == gID or 0) or joins it to mainGID. Equal team lists
    // (the same short names in the same order) only take the main group's full names.
    MainGroupChoice chooseMainGroup(int gID, int mainGID);
    // Joins gID to mainGID after the operator agreed that its teams be rewritten: its teams
    // take the main group's numbers and names (matched by short name without blanks), missing
    // ones are added, and its other teams are numbered after the main group's last and added
    // to every other member of the family. One transaction.
    bool syncTeams(int gID, int mainGID);

    // ---- Order ----
    // Why the group cannot move up (or down) one place; nullopt when it can.
    std::optional<MoveRefusal> moveRefusal(int gID, bool up) const;
    // Exchanges the ids of neighbouring groups x and x + 1 everywhere, team numbers kept.
    // Refused while either holds a typed row or a finished heat (the typed-rows guard names
    // them): false with lastError() not valid, as when it is declined.
    bool SwapGroupIDs(int x, int y);

    // ---- Deleting ----
    // The box that refuses deleting the group, "" when it may be deleted.
    QString deleteRefusal(int gID) const;
    // Deletes the group with its entries, teams and everything that hangs on it, and closes
    // the gap: every group below moves up one id with its teams, entries and record
    // statistics, and main-group ids follow. Refused while the group or one below it holds a
    // typed row or a finished heat (the typed-rows guard names them); else asked "确信要删除
    // 组别：<name> 吗？" (No the default). False with lastError() not valid when refused or
    // declined.
    bool deleteGroup(int gID);

    // Gives the teams of every group the ids gID × 1000 + 1, 2, … in their present order.
    bool RenumberTeamIDs();

    // ---- Closing ----
    // The names of the groups that may break no record category and are nobody's main group,
    // ordered by name; empty when the meet has no record categories.
    std::optional<QStringList> groupsWithoutRecords() const;

    // The failure of the last write.
    QSqlError lastError() const { return m_error; }

private:
    bool readGroups();
    bool repairIds();
    // A step on groups through the typed-rows guard: work as one batch once it goes ahead,
    // then the groups read again.
    bool groupsGuarded(const TypedReach &reach, const TypedStep &step, const std::function<bool()> &work);
    bool swapIn(int x, int y);
    bool deleteIn(int gID);
    bool fail(const QSqlError &error);
    bool failText(const QString &text);

    DataAccess &m_da;
    QList<GroupRow> m_groups;
    QSqlError m_error;
};
