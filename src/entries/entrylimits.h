// The entry limits of the meet's regulations: how many athletes a unit may enter (per group and
// sex, and over a family with sub-groups), how many of them per event, in how many events one
// athlete may start, and the rule of combined events, event groups and specialties. These are
// plain functions over a unit's rows and the limit records of its family; the entry form
// (SignSheet), the workbook import and the in-meet entry changes feed them what they show.
//
// Every check shows exactly one box when it refuses and changes nothing itself. Test entrants
// (a name ending in "◆") count for no limit and are never refused by a quota; special-recruit
// athletes ("★") count like the others. A limit of 0 or less is no limit.
//
//     LimitsInForce limits;
//     LoadGroupLimits(limits, family, QStringLiteral("甲组A"), QStringLiteral("男"));
//     ParseEventLimits(limits, cellData);                     // "geID↑eaLRS↑mltperson"
//     if (!CheckEntryRules(unit, limits, athlete, column, true, EntryEndingAdd)) return;
#pragma once
#include "entries/signgrid.h"
#include "entries/signgridsource.h"
#include "meetdb/rules/namemarks.h"

#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// The limits in force for the cell being worked on: those of its block's group and sex, and
// those of the event its cell enters.
struct LimitsInForce {
    QString groupName;         // the block's group
    QString sex;               // "男", "女", or "混" (team rows of a mixed block)
    int teamSexLimit = 0;      // LRS0 / LRS1: athletes of the sex a unit may enter in the group
    int eventSexLimit = 0;     // eLRS0 / eLRS1, or the event's own part for the sex
    int athleteEventLimit = 0; // aLES0 / aLES1: events per athlete
    int teamTotal = 0;         // LRS: athletes of both sexes a unit may enter in the group
    int combinedExtra = 0;     // qndxN: events besides a combined event, event group or specialty
    // The event of the cell (ParseEventLimits).
    int gID = 0;
    int eventID = 0;
    bool teamEvent = false;
    int eventTotal = 0; // athletes of both sexes a unit may enter in the event (per team letter)
};

// The events-per-athlete limit on the team rows of a mixed block.
inline constexpr int MixedBlockEventLimit = 10;

// Sets the limits of the block whose group is groupName and whose sex is sex from the family's
// records. A mixed block ("混", team rows only) has the events-per-athlete limit 10 and keeps
// the team-sex and event-sex limits that were in force. A group the family does not hold
// leaves the limits as they were.
void LoadGroupLimits(LimitsInForce &limits, const FamilyLimits &family, const QString &groupName, const QString &sex);
// Sets the event of a cell from its data "geID↑eaLRS↑mltperson": the group, event, team flag
// and total of the event, and the event's own part for the block's sex in place of the
// event-sex limit where that part is above 0. Data of another form changes nothing.
void ParseEventLimits(LimitsInForce &limits, const QString &cellData);
void ParseEventLimits(LimitsInForce &limits, const SignCellEvent &event);

// ---- The unit's rows ---------------------------------------------------------------------

// An athlete of the unit (athID above 0).
struct UnitAthlete {
    qint64 athID = 0;
    int tID = 0; // its unit row (the group it is entered in)
    QString sex;
    QString name;
    bool testEntrant() const { return name.endsWith(TestEntrantMark); }
};

// An entry of one of the unit's athletes.
struct UnitEntry {
    qint64 athID = 0;
    int gID = 0;
    int eventID = 0;
    QString eTeam; // the team letter ("A队"), or ""
    QString sex;   // the athlete's
    int tID = 0;   // the athlete's unit row
    bool testEntrant = false;
};

// What the checks of one unit count: its athletes in every group row of the family, and their
// entries.
struct UnitLimitRows {
    QList<UnitAthlete> athletes;
    QList<UnitEntry> entries;
};

// The rows of the unit whose rows in the family are tIDs; nullopt (and why) when they cannot
// be read.
std::optional<UnitLimitRows> readUnitLimitRows(DataAccess &da, const QList<int> &tIDs, QString *error = nullptr);

// Athletes that count for a limit (no test entrants): of one sex ("" both), in one unit row
// (0: all of the unit's rows).
int countMembers(const UnitLimitRows &rows, const QString &sex, int tID = 0);
// Entries that count for an event's quota (no test entrants): of the event in the group, under
// one team letter, of one sex ("" both).
int countEventEntries(const UnitLimitRows &rows, int gID, int eventID, const QString &eTeam, const QString &sex);

// Everything the checks of one unit read besides the cell: the family's limits (with the
// unit-wide ones), the unit's rows, and whether the meet takes test entrants (BmLimit field 2).
struct UnitLimits {
    FamilyLimits family;
    UnitLimitRows rows;
    bool testEntrantsAllowed = false;
};

// ---- The size of a unit's team ---------------------------------------------------------

// Adding: a new athlete is being typed or pasted. Changing: a test entrant becomes a normal or
// special-recruit athlete.
enum class TeamSizeMode { Adding, Changing };
// Passed; passed on the operator's word that the new athlete is a test entrant (the caller
// ticks the test column); refused.
enum class TeamSizeVerdict { Passed, AsTestEntrant, Refused };

// A full team: who is full ("甲组A 男 ", "甲组 男女 "), its limit and how many it holds.
struct TeamSizeExcess {
    QString subject;
    int limit = 0;
    int count = 0;
};

// Whether the unit's row tID in the block's group, or the unit over its family, is full for
// one more athlete of the block's sex: first the group's team-sex limit and total, then the
// family-wide ones. nullopt when there is room (always for a block that is not "男" or "女").
std::optional<TeamSizeExcess> teamSizeExcess(const UnitLimits &unit, const LimitsInForce &limits, int tID);
// Checks a new athlete, or a test entrant made a normal athlete (kind "普通") or a
// special-recruit athlete ("特长"), against the team's size. With test entrants allowed the
// operator may add the athlete as a test entrant instead (asked Yes/No).
TeamSizeVerdict CheckTeamSize(const UnitLimits &unit, const LimitsInForce &limits, int tID, TeamSizeMode mode,
                              const QString &kind = QString());

// ---- Entering an event -------------------------------------------------------------------

// An event column as the checks see it.
struct EntryColumn {
    SignCellEvent event;       // what its cell on the athlete's row enters
    QString caption;           // its header in one line
    QString eventName;         // the first line of its header: the event's name
    QString teamLetter;        // "A队", or ""
    bool outsideLimit = false; // tb_Event.re = 1: not counted in the events per athlete
};

// The athlete being entered.
struct EntryAthlete {
    qint64 athID = 0;
    QString sex;
    bool testEntrant = false;
    QList<EntryColumn> ticked; // the event columns the athlete is already ticked in
};

// The ending of a quota message when an athlete is ticked in an event.
inline const QString EntryEndingAdd = QStringLiteral("，故不能增报该项！");

// A combined event, event group or specialty: its name ends in "全能", "项群" or "专项". These
// allow qndxN other events besides them.
bool isCombinedKind(const QString &eventName);

// Why the athlete may not be entered in the column, nullopt when it may. limits hold the
// column's event (ParseEventLimits of its cell). current: the column being entered (false: a
// recheck of a ticked column, which checks only the quotas). ending closes a quota message.
std::optional<QString> entryRefusal(const UnitLimits &unit, const LimitsInForce &limits, const EntryAthlete &athlete,
                                    const EntryColumn &column, bool current, const QString &ending);
// The same, showing the refusal ("提示"); true when the athlete may be entered.
bool CheckEntryRules(const UnitLimits &unit, const LimitsInForce &limits, const EntryAthlete &athlete,
                     const EntryColumn &column, bool current, const QString &ending);

// A test entrant becomes a normal athlete (kind "普通") or a special-recruit athlete ("特长"):
// the team's size, then every event the athlete is ticked in, each with its own limits, are
// checked again. blockLimits are the block's (LoadGroupLimits); tID the unit's row there.
bool RecheckAthleteLimits(const UnitLimits &unit, const LimitsInForce &blockLimits, int tID, const EntryAthlete &athlete,
                          const QString &kind);
