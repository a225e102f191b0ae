// Combined teams for special totals: statistics groups (tb_ComGroup), in each group its
// combined teams (tb_ComGTeam), and for each combined team the meet's units that belong to it
// (tb_ComGTeams). The setup window keeps the ids equal to the list rows (cgID 1..n, and ctID
// 1..n inside a group), so every change here that moves ids runs in one transaction: a
// failure leaves the ids as they were and the rows still line up. The relations carry a
// group's or team's children along when its id changes or it is deleted.
#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class DataAccess;
class SqlBinds;

// A statistics group or a combined team: its id (cgID or ctID) and its name.
struct ComEntry {
    int id = 0;
    QString name;
    bool operator==(const ComEntry &other) const = default;
};

// A unit of the meet as the membership list shows it: one per tb_Team row, so a unit that
// takes part in several sub-groups appears once per sub-group.
struct ComUnit {
    QString gName;
    QString tName;
    int tID = 0;
};

// The verdict on a typed name.
enum class ComNameVerdict { Accepted, Empty, Duplicate, TooLong };
struct ComNameCheck {
    QString cleaned;
    ComNameVerdict verdict = ComNameVerdict::Accepted;
};

// What a copy of a main group's units did.
struct ComCopyOutcome {
    int added = 0;
    int skipped = 0;   // a combined team of that name was there already
    int shortened = 0; // names cut to the column's length
};

class CombinedTeams {
public:
    // cgName and ctName hold this many characters.
    static constexpr int NameLimit = 10;

    explicit CombinedTeams(DataAccess &da);

    // Why the last failed call failed.
    QString error() const { return m_error; }

    // ---- Reading; nullopt when the query fails. ----
    std::optional<QList<ComEntry>> groups();
    std::optional<QList<ComEntry>> teams(int cgID);
    // The tIDs that belong to a combined team.
    std::optional<QSet<int>> members(int cgID, int ctID);
    std::optional<QList<ComUnit>> units();
    // The main groups of the meet (gID and gName), where units can be copied from.
    std::optional<QList<ComEntry>> mainGroups();
    // The unit names of a main group, in tID order.
    std::optional<QStringList> unitNames(int gID);

    // Cleans a typed name (forbidden characters, tabs and line breaks out, blanks trimmed)
    // and judges it against the other entries of its list (ownId is the entry being renamed,
    // 0 for a new one). Names compare without regard to case, as the database's unique rule
    // does.
    static ComNameCheck checkName(const QString &typed, const QList<ComEntry> &list, int ownId);
    static bool sameName(const QString &a, const QString &b);

    // ---- Changes; false when nothing was changed (error() says why). ----
    // Renumbers the groups to 1..n in their stored order, and the combined teams of each
    // group to 1..n likewise.
    bool renumber();
    bool addGroup(int cgID, const QString &name);
    bool renameGroup(int cgID, const QString &name);
    // Exchanges group cgID with its neighbour (step -1 the one above, +1 the one below).
    bool moveGroup(int cgID, int step);
    // Deletes the group with its combined teams and memberships and closes the gap.
    bool deleteGroup(int cgID);

    bool addTeam(int cgID, int ctID, const QString &name);
    bool renameTeam(int cgID, int ctID, const QString &name);
    bool moveTeam(int cgID, int ctID, int step);
    bool deleteTeam(int cgID, int ctID);

    // Adds (unless present) or removes a unit's membership of a combined team.
    bool setMember(int cgID, int ctID, int tID, bool member);

    // Appends the names as combined teams of the group, after its existing ones (kept) or in
    // their place (deleted first, with their memberships). A name the group has already is
    // skipped; a name longer than the column is cut first. All or nothing.
    std::optional<ComCopyOutcome> copyUnits(int cgID, const QStringList &names, bool keepExisting);

private:
    bool fail();
    bool fail(const QString &reason);
    // The relations only carry children along while foreign keys are on; a change that moves
    // ids refuses to run without them rather than leave orphans behind.
    bool foreignKeysOn();
    std::optional<QList<ComEntry>> entries(const QString &sql, const SqlBinds &binds);
    // Sets the ids to 1..n in list order; sql moves one row from :from to :to (binds give
    // the rest of its key).
    bool renumberIds(const QList<int> &ids, const QString &sql, QVariantMap binds);

    DataAccess &m_da;
    QString m_error;
};
