// Changes of a round's entries during the meet, made from the heat window's entry panel:
// placing a candidate in a heat cell, putting one in place of an entrant, withdrawing an
// entrant, and the three limit checks that warn before. Each action is one function over the
// round, the panel (entrypanel.h) and the selected cell; the window only asks and shows.
//
// The limit checks here differ from the entry form's on purpose (they warn where the form
// refuses, and the operator may go on after two Yes answers): an empty part of eaLRS is no
// limit, the men and women parts apply only to mixed rounds, the group's eLRS0/eLRS1 only when
// eaLRS sets nothing, test entrants and relays are never checked, and a main group's per-sex
// member limits count the athlete's own group row only.
#pragma once
#include "meetdb/standingschange.h"
#include "meetdb/rules/roundkey.h"
#include "scheduling/entrypanel.h"

#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// ---- The three checks, as data: counts in, the question's text out (nullopt: no question) ----

// Events per athlete. limit: aLES0/aLES1 of the athlete's group; combinedExtra its qndxN;
// entries the athlete's entries inside the limits (re = 0), combined those of them whose
// catalogue kind is "全能".
struct AthleteEventCounts {
    int entries = 0;
    int combined = 0;
};
std::optional<QString> athleteEventLimitQuestion(bool outsideLimits, int limit, int combinedExtra,
                                                 const AthleteEventCounts &counts, int roundID);

// The unit's entries in the event (test entrants not counted): all of them, and those of the
// candidate's sex. groupLimit: eLRS0/eLRS1 of the round's group for the round's sex.
struct EventTeamCounts {
    int all = 0;
    int ofSex = 0;
};
QStringList eventTeamLimitParts(const PanelEventLimits &limits, const QString &roundSex, const QString &candidateSex,
                                int groupLimit, const EventTeamCounts &counts);

// Members of a unit (test entrants not counted): of the row's unit row (tID), of that row and
// the row's sex, and of the whole unit across the family.
struct MemberCounts {
    int ofRow = 0;
    int ofRowSex = 0;
    int ofUnit = 0;
};
QStringList teamMemberLimitParts(const PanelGroup &rowGroup, const PanelGroup &roundGroup, const QString &sex,
                                 const MemberCounts &counts);
// The questions the parts make.
QString eventTeamLimitQuestion(const QStringList &parts);
QString teamMemberLimitQuestion(const QStringList &parts, const QString &prompt);

// ---- Counting for the checks ----
// An athlete already entered in the round's event adds no entry by standing in the round, so
// his entry in it is not counted against its limits again: the athlete's entries but the one in
// the round's event (a sub-event round: its combined event).
std::optional<AthleteEventCounts> countAthleteEvents(DataAccess &da, qint64 athID, const RoundKey &round, QString *error = nullptr);
// The unit's entries of the round's event (a sub-event round: of its combined event), the
// candidate left out, of the panel's sex condition and unit filter.
std::optional<EventTeamCounts> countUnitEntries(DataAccess &da, const EntryPanelSetup &panel, const QString &unitFilter,
                                                qint64 candidate, const QString &candidateSex, QString *error = nullptr);
std::optional<MemberCounts> countMembers(DataAccess &da, const EntryPanelSetup &panel, int tID, const QString &sex,
                                         QString *error = nullptr);

// ---- The actions ----

// What placing or replacing works on.
struct LateEntry {
    RoundKey round;
    bool teamEvent = false;
    qint64 candidate = 0;   // 0 for a relay team without an entry yet
    int tID = 0;            // the relay team's unit row (team events)
    QString letter;         // the relay team's letter (team events)
    QString sex;            // the round's sex, for a new placeholder
    int heat = 0;           // the selected cell's heat and position
    int position = 0;
    qint64 replaced = 0;    // the entrant of the selected cell ("替换参赛"), 0 for a free cell
};
// Places (replaced 0) or puts the candidate in place of the entrant, in one batch. A relay team
// without a placeholder gets one with nextTmpAthID (then lowered). Returns the candidate's id
// (the placeholder's for a relay); nullopt and *error when the batch failed (nothing changed)
// or the action is refused (the message in *error).
// The guard of typed rows (meetdb/typedguard.h) asks first when the entrant replaced holds a
// result or stands in a finished heat, or when the heat is finished: on Yes what the entrant
// typed goes (the candidate gets a row of his own in that heat and place) and the finished heat
// goes back to unfinished; on No nullopt with *error empty (nothing changed).
// The heats it sends back are ranked afresh by keeper (meetdb/standingschange.h) in the same
// batch.
std::optional<qint64> placeLateEntry(DataAccess &da, const LateEntry &entry, const QList<PlaceholderAthlete> &placeholders,
                                     qint64 &nextTmpAthID, QString *error = nullptr, const StandingsChanger &keeper = {});
// Withdraws the candidate from the round in one batch; for a sub-event round from every
// sub-event round of the combined event for the candidate's sex ("男" or not) and from its
// total. A row holding a result or standing in a finished heat is asked about first, naming it
// (No: false with *error empty); on Yes it goes, its finished heat goes back to unfinished and
// is ranked afresh by keeper in the same batch.
bool withdrawLateEntry(DataAccess &da, const RoundKey &round, qint64 candidate, const QString &candidateSex,
                       QString *error = nullptr, const StandingsChanger &keeper = {});
// The box of a failed batch: "操作不成功！" and the error's text.
QString lateEntryFailureText(const QString &error);

// ---- New athletes, names, deleting and the marks ----

// The number typed for a new athlete, blanks removed: a whole number above 0, and below
// 1000000 where the meet prints bib numbers (the bib cloth has six digits at most). nullopt
// with *refusal for anything else; an empty text is nullopt with an empty refusal.
std::optional<qint64> panelNumberFromText(const QString &typed, bool bibNumbers, QString *refusal);
// A number where the panel offers or takes one, and in its boxes: zero-padded to the bib-cloth
// digits as the lists print a bib ("000322"), but never cut, so that panelNumberFromText reads it
// back as the same number.
QString panelNumberText(qint64 number, int bibClothDigits);
// The name typed into the panel as it is stored: blanks and line breaks out, the forbidden
// characters removed, the test ("◆") or special-recruit ("★") mark added when the row carries
// it, and a two-character name spaced ("张三" becomes "张  三").
QString panelNameFromText(const QString &typed, bool test, bool special);
// Whether an athlete holds the id; nullopt when the meet cannot be read.
std::optional<bool> athleteIdInUse(DataAccess &da, qint64 athID, QString *error = nullptr);
// A new athlete typed into the panel, saved at once.
bool addPanelAthlete(DataAccess &da, qint64 athID, int tID, const QString &name, const QString &sex, QString *error = nullptr);
// An athlete's name (or mark) changed in the panel, saved at once.
bool renamePanelAthlete(DataAccess &da, qint64 athID, const QString &name, QString *error = nullptr);

// Before deleting an athlete: the start-list rows in finished heats ("CJ") and the entries.
struct AthleteDeleteCounts {
    int finished = 0;
    int entries = 0;
};
std::optional<AthleteDeleteCounts> countAthleteForDelete(DataAccess &da, qint64 athID, QString *error = nullptr);
// The refusal and the question of deleting (the question only for an athlete with entries).
QString athleteFinishedRefusal(int finished);
QString athleteDeleteQuestion(int entries);
// Deletes the athlete in one batch, as the entry form does (EntryStore::deleteAthlete): each
// entry's counts go down (an individual event's csRS and the athN of the rounds he stands in, a
// combined event's csRS and the athN of its sub-event rounds for the athlete's sex; a relay's
// none), then the athlete's row, its entries, start-list rows and leg orders following by the
// relations. Asked first (athleteDeleteGuard): refused while he stands in a finished heat
// (athleteFinishedRefusal and his results), asked naming his results otherwise, else
// athleteDeleteQuestion when he has entries; refused or declined: false with *error empty.
bool deletePanelAthlete(DataAccess &da, qint64 athID, QString *error = nullptr);

// A relay team's test or special-recruit mark changed to newLetter. holder: the placeholder
// holding its entry (0 for a team not entered). The placeholder of the unit, sex and new
// letter is taken or created (nextTmpAthID, then lowered), and the entry with the team's rows
// of every round of the event (start lists, results, leg orders) move to it, all in one batch.
// Returns the new holder's id; the created placeholder is added to placeholders. The rounds
// the new holder stands in are those the standings keeper ranks again (Kind::Ranking).
struct RelayMarkChange {
    RoundKey round;
    qint64 holder = 0;
    int tID = 0;
    QString sex;
    QString newLetter;
};
std::optional<qint64> moveRelayToLetter(DataAccess &da, const RelayMarkChange &change, QList<PlaceholderAthlete> &placeholders,
                                        qint64 &nextTmpAthID, QString *error = nullptr);
