// Pre-checks of the menu items: what the menu dispatcher asks of the meet before it opens a
// pre-meet or in-meet work window. Each check reads the meet, may repair a small
// inconsistency on the way, tells the user what is missing through MsgBoxEx and answers with
// a truth value that decides which window the dispatcher opens. None keeps state between
// calls; time comes in as an argument so that the deadline rules can be tested on their
// day edges.
//
// A check that cannot read the meet says so in a box and answers the way that keeps the
// work window closed (the dispatcher then opens nothing or the window to be completed
// first). Repairs run in one transaction and are reported when they cannot be saved.
#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// The name of the team that the online sign-up creates in every main group for its tests.
QString testTeamName();

// ---- Sign-up deadline ----------------------------------------------------------------------

// The sign-up deadline (settings row DateBM, a date "yyyy-mm-dd"); nullopt when the row is
// missing or holds no date: the meet then has no online sign-up deadline.
std::optional<QDate> signUpDeadline(DataAccess &da);

// Units that have not signed up: per main group and unit name, those whose family rows hold
// neither an entry nor an athlete with a number above 0 (the test unit is never listed).
struct UnsignedTeams {
    QStringList lines;   // the first five, "main group name<TAB>unit name"
    int count = 0;       // all of them
};
std::optional<UnsignedTeams> unsignedTeams(DataAccess &da);

// True when the sign-up is not over, so the online sign-up management window opens instead
// of item (the item name, "赛前编排" or "秩序册"): the deadline day is not past yet; or it
// ended less than 15 days ago and the entries were not imported after it (BMLoad/LoadDate);
// or some units have not signed up. A box says which. Without a deadline only the units
// are looked at. A meet in progress (a round has run: a result typed or a heat with a state)
// is past the gate.
bool ChkSignDeadline(DataAccess &da, const QString &item, const QDateTime &now);

// ---- Test units ----------------------------------------------------------------------------

// Names of the main groups that hold a test unit, one per test unit, in gID and tID order.
std::optional<QStringList> groupsWithTestTeams(DataAccess &da);

// Deletes every test unit (with its athletes and their entries) and closes the gaps in the
// unit numbers, family by family: every unit number of a family becomes its rank among the
// family's numbers, in every group of the family, so the rows of one unit keep one number
// (a sub-group lacking a row of the family would otherwise shift its own units away from
// their family). All in one transaction; false (meet unchanged) when it could not be saved.
bool removeTestTeams(DataAccess &da);

// True when test units are still there, so the participating-units window opens instead.
// Asks whether to remove them: Yes removes them (False, or True with an error box when the
// removal could not be saved), No leaves them (True).
bool ChkTestTeams(DataAccess &da);

// ---- Names fit for the online sign-up ------------------------------------------------------

// Cleans line breaks and tabs out of group and unit names (units are trimmed as well), writes
// the changed ones back, and answers True when the names fit the online sign-up: group names
// of at most 10 code-page-936 bytes, unit names of at most 16, no unit name twice in a group.
// Otherwise a box lists what to change, and False.
bool ChkWebSignNames(DataAccess &da);

// ---- Rounds --------------------------------------------------------------------------------

// Whether the entries look complete enough to set the rounds. With more than seven group
// events with rounds, when more than 80 % of them have at most 70 % of the entries their
// rounds were built for, asks twice whether the sign-up is really over. True: go on to the
// rounds window.
bool ChkSignEnded(DataAccess &da);

// Selected group events ("gName sex event", in gID and eventID order) whose entry count
// differs from the count their rounds were set for (tb_Event.csRS, an unset count being 0):
// team events count team placeholders (athID < 0), others athletes (athID > 0). nullopt
// when the meet cannot be read.
std::optional<QStringList> changedEntryCount(DataAccess &da);
// True when entry counts changed since the rounds were set (a box says so, or that the meet
// could not be read): the rounds window opens instead.
bool ChkSignChanged(DataAccess &da);

// True when the timetable has at least one competition unit (gcID > 0); else a box.
bool ChkGameDate(DataAccess &da);

// True when every group that is a sub-group, or a main group without sub-groups, has a
// selected event; else a box names the first group without one and what item waits for it.
bool ChkGroupEvents(DataAccess &da, const QString &item);

// ---- Order book ----------------------------------------------------------------------------

// Athletes still without a bib number (athID from 1000000 up); nullopt when unreadable.
std::optional<int> athletesWithoutBib(DataAccess &da);

// What the order-book check decided: go on (window empty), or the window to be completed
// first ("frmHM", "frmSC", "frmRC", "frmFZ"), which it opens itself without further checks.
struct OrderBookVerdict {
    bool proceed = false;
    QString window;
};

// Before the order book: bib numbers given (when the meet uses them), entry counts unchanged,
// every round scheduled, start times moved where the rounds window changed the heat count of
// a scheduled round (the later rounds of its unit, scheduling/heatshift.h; a start that would
// leave its day moves nothing and sends the operator to the timetable), regrouping marks of
// scheduled rounds settled, and every first round grouped. The first that fails shows its box
// and names the window to open.
OrderBookVerdict ChkBeforeoBook(DataAccess &da, int BibClothDigits);
