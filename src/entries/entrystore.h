// What the entry form writes to the meet: athletes (tb_Ath) created by typing and their
// fields, entries (tb_Sign), the team-entry athletes that carry a unit's team entries, and the
// deletions. Each call is one write, or one transaction where it makes several; every value is
// bound. A failed call returns false and leaves the reason in error().
//
// Identifiers: an athlete created here gets the greater of 1000000 and the highest athID + 1
// (bib numbers, given later, are below 1000000); a team-entry athlete (empty name, negative
// athID) takes the next temporary id (NextTmpAthID), which then falls by 1.
#pragma once
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class DataAccess;

// The athlete fields the entry form stores, with their column.
enum class AthleteField { Name, Birth, RegNo, Remark };

// One entry row's key, with its team letter.
struct EntryRow {
    qint64 athID = 0;
    int gID = 0;
    int eventID = 0;
    QString eTeam;
    bool operator==(const EntryRow &) const = default;
};

class EntryStore {
public:
    explicit EntryStore(DataAccess &da) : m_da(da) {}

    // Why the last call failed.
    QString error() const { return m_error; }

    // ---- Athletes ----
    // The id the next athlete created by typing gets.
    std::optional<qint64> nextAthleteId();
    // A new athlete of the unit row tID: the name and sex; birth, number and remark empty.
    bool createAthlete(qint64 athID, int tID, const QString &name, const QString &sex);
    bool storeField(qint64 athID, AthleteField field, const QString &value);
    // An athlete and all its entries; its start-list and result rows go with it, and the counts
    // of his entries with them (lowerEntryCounts).
    bool deleteAthlete(qint64 athID);
    // Before the entries of an athlete (or of a team-entry athlete) go, with his start-list rows:
    // what they count goes down, as the rounds window would count it afresh. The entry's event's
    // csRS (an event counts its athletes, a team event its teams), the athN of every round of the
    // event he stands in the start list of and of its first round while it is not grouped; a
    // combined event's entry, of its sub-event rounds for his sex. Every entry, or the one of
    // only (gID, eventID). In the caller's batch; false (and error()) when they cannot be read.
    bool lowerEntryCounts(qint64 athID, std::optional<std::pair<int, int>> only = std::nullopt);

    // ---- Entries ----
    // Adds the entry unless the same row (with the same team letter) exists.
    bool addEntry(const EntryRow &entry);
    // Deletes every entry of the athlete in the group's event.
    bool withdrawEntry(qint64 athID, int gID, int eventID);

    // ---- Team entries ----
    // The team-entry athlete of a unit row, sex and team letter (with its mark, if any):
    // *athID 0 when there is none.
    bool findTeamEntryAthlete(int tID, const QString &sex, const QString &eTeam, qint64 *athID);
    // Adds a team entry: the team-entry athlete found, or created with the id nextTmpAthID
    // (lowered below every existing id when it is not), which then falls by 1; then its entry.
    // One transaction. *athID is the team-entry athlete.
    bool addTeamEntry(int tID, const QString &sex, const QString &eTeam, int gID, int eventID, qint64 &nextTmpAthID,
                      qint64 *athID = nullptr);
    // Deletes the team's entries in the event; nothing when the unit has no such team. The
    // team-entry athlete stays.
    bool withdrawTeamEntry(int tID, const QString &sex, const QString &eTeam, int gID, int eventID);
    // Stores the next temporary id in the settings row TMaID.
    bool storeNextTmpAthID(qint64 nextTmpAthID);

    // ---- Loading a unit ----
    // Of the athletes given, those that hold start-list or result rows (tb_Result).
    std::optional<QList<qint64>> athletesWithResults(const QList<qint64> &athIDs);
    // Deletes the athletes (their entries and results go with them, their counts lowered) and
    // the entries, in one transaction.
    bool purge(const QList<qint64> &athletes, const QList<EntryRow> &entries);

private:
    bool fail(const QString &what);

    DataAccess &m_da;
    QString m_error;
};
