// Late team entries: every team of every main group against every team event its family holds
// (relays and other events of several athletes), once per team letter, with whether the team
// is entered. Ticking enters the team through its team-entry athlete (EntryStore), clearing
// withdraws it; either way the event's stored entry count is cleared in the same batch, so the
// rounds are planned from the entries as they are now.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// A row of the team-event grid.
struct TeamEventRow {
    QString teamKey;   // group name, "＿", team name (the main group's)
    int gID = 0;       // the event's group
    QString counts;    // the team's athlete counts ("男12名、女10名")
    int tID = 0;       // the team's row in the event's group
    QString eventText; // the sub-group's name and a blank, the sex word, a blank, the event
    int eventID = 0;
    QString letter;    // "A队", "B队"…, or empty
    QString sex;       // the first character of the event's sex word
    bool entered = false;
    bool operator==(const TeamEventRow &) const = default;
};

// The team letters of an event from the whole number its entry limit starts with: 2 or more
// gives that many ("A队", "B队"…, at most 26), fewer one row without a letter ({""}).
QStringList teamEventLetters(const QString &eaLRS);

// Every row: main-group teams in tID order, then the family's selected team events in event
// order, then the letters.
std::optional<QList<TeamEventRow>> readTeamEventRows(DataAccess &da, QString *error = nullptr);

// Enters the row's team: its team-entry athlete found or made from nextTmpAthID (lowered as
// used and stored as TMaID), the entry, and the event's count cleared; one batch.
bool enterTeamEvent(DataAccess &da, const TeamEventRow &row, qint64 &nextTmpAthID, QString *error = nullptr);

// Whether the row's team holds its entry now; nullopt when it could not be read.
std::optional<bool> teamEventEntered(DataAccess &da, const TeamEventRow &row, QString *error = nullptr);

// Withdraws the row's team from the event (the team-entry athlete stays for a later tick) and
// clears the event's count; one batch.
bool withdrawTeamEvent(DataAccess &da, const TeamEventRow &row, QString *error = nullptr);
