// The edits of the event catalogue: names, definition cells, sex variants, team events, result
// formats and deletion. Each is one verb that asks what it must ask (through MsgBoxEx), writes
// every sex variant of the event number at once and says whether the change stands; the window
// puts a cell back when it does not. Typed values are bound; changes that touch more than the
// catalogue run in one batch, so a failure leaves the meet as it was and is shown.
#pragma once
#include "setup/eventcatalogue.h"

#include <QList>
#include <QSet>
#include <QString>

class DataAccess;

namespace EventCatalogue {

// A typed name as stored: "*", "x" and "X" become "×", the forbidden characters and line
// breaks go, and so does every blank ("4x100米" gives "4×100米", "跳 远" gives "跳远").
QString cleanEventName(const QString &typed);
// A typed remark as stored: line breaks become ",", then the text is cleaned.
QString cleanRemark(const QString &typed);
inline constexpr int kNameStoredBytes = 18;

// A data row of the grid for the duplicate test of the add line.
struct ShownName {
    QString name;
    bool hidden = false;
};

struct NameCheck {
    bool accepted = false;
    QString name;          // the cleaned name
    QList<int> rowsToShow; // indexes into the rows: hidden duplicates the user asked to see
};

// The checks of a typed name, in order, each refusal with its box: the stored length; on the
// add line an empty name (accepted, nothing is added) and a duplicate (offering to show a
// hidden one); the ending the kind asks for; an empty name on an event row.
NameCheck checkName(const EventKind &kind, const QString &typed, bool onAddLine, const QList<ShownName> &rows);

// The refusal of a zero minutes or heat size ("" counts as 0); true when the value may stay.
bool checkNonZero(const QString &columnTitle, const QString &typed);

// A new event on the add line: the men's row of number with the defaults of a new event.
bool addEvent(DataAccess &da, const EventKind &kind, int number, const QString &name);

// Definition columns written for every sex variant of a number.
enum class DefinitionField { Name, Minutes, HeatSize, Remark, Members, Reversed };
bool setDefinition(DataAccess &da, const EventKind &kind, int number, DefinitionField field, const QVariant &value);

// The round scheme: the fixed ones (-1, 0) store their text with rdGID -1, a rule its name
// and id; the separator (-2) writes nothing and gives false.
bool setRoundScheme(DataAccess &da, const EventKind &kind, int number, const RoundSchemeChoice &choice);

// A sex variant (0 men, 1 women, 2 mixed) turned on: its row is added when missing and takes
// the whole definition of the event, offered.
bool offerVariant(DataAccess &da, const EventKind &kind, int number, int sexIndex, const CatalogueEvent &definition);
// A sex variant turned off. When groups use it, asks twice and then takes it out of the groups
// (with their entries). False when declined or when writing failed: the check goes back.
bool withdrawVariant(DataAccess &da, const EventKind &kind, int number, int sexIndex, const QString &name);

// Team event on or off. Entries that do not fit the new kind (individuals for a team event,
// teams for an individual one) are counted and, after a Yes, deleted. False when declined or
// failed.
bool setTeamEvent(DataAccess &da, const EventKind &kind, int number, bool team);

// A new result format: every stored result, standing and meet record, custom grade threshold
// and custom scoring row of the event is brought to the new mask. A change that would lose a
// digit is refused with the value named, and nothing changes. False when refused or failed.
bool changeResultFormat(DataAccess &da, const EventKind &kind, int number, const QString &oldMask,
                        const QString &newMask);

// Whether an event may be deleted: not while a combined event scores one of its variants.
// False after the box that says so.
bool canDeleteEvent(DataAccess &da, const EventKind &kind, int number);
// Deletes every variant of an event after the question, closes the gap in the numbers above
// it and brings the group tables, sub-events and their rounds along. False when refused,
// declined or failed.
bool deleteEvent(DataAccess &da, const EventKind &kind, int number);

// tb_JBevent.eventID recomputed from evID (agID × 1000 + evID) for every row, through free
// keys first so that no step meets a key still in use; the group tables follow by their
// relations. The catalogue's closing and the events-of-the-groups window use it too.
bool rekeyGroupEvents(DataAccess &da);

} // namespace EventCatalogue
