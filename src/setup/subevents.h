// The sub-events of the combined events (tb_comsubevent) and the routines every subsystem uses
// on them: the program-wide list of sub-event round names, the key of the combined event a
// sub-event round belongs to, the purge of orphaned sub-event rounds, the renumbering and the
// upgrade of the table's older layout. Plus the edits of the sub-event grid, each one verb
// that asks what it must (through MsgBoxEx) and says whether the change stands.
//
// A sub-event round is stored on the sub-event's own eventID (1000 + subevID) with the
// combined event's number (10..48) as its roundID.
#pragma once
#include "meetdb/standingschange.h"

#include <QList>
#include <QString>

class DataAccess;
class QSqlError;

// ---- The shared list of sub-event round names ------------------------------------------------

// One row of the list: the combined evID, the sub-event round's eventID, the first character of
// the combined event's sex and the round's name ("七项全能_100米栏").
struct SubEventNameRow {
    int combinedEvID = 0;
    int eventID = 0;
    QString sex;
    QString ERname;
};

// open: (re)reads the list from da; false: forgets it. The program shell opens it with the main
// window and closes it at the exit; RenumberSubEvents reads it again. A failed read leaves the
// list empty and says so.
bool OpenSubEventNames(DataAccess *da, bool open);
// The ERname of a sub-event round (eventID 1000 + subevID, index its roundID); "" when the round
// has no sub-event or the list is closed.
QString SubEventName(int eventID, int index);
bool SubEventNamesOpen();

// "1" & (the second digit of eventID + 3) & roundID: the eventID of the combined event of a
// sub-event round ("1105", "12" gives "1412"); "" when eventID is not four digits.
QString SubEventKey(const QString &eventID, const QString &roundID);

// Deletes the sub-event rounds (roundID ≥ 10) whose sub-event or combined event is gone, or whose
// group no longer holds the combined event selected; a round that has run stays (what was
// typed is never purged). False when a statement failed.
bool PurgeSubEventRounds(DataAccess &da);

// Deletes sub-events without a scoring standard, numbers the rest 1..n per combined event,
// writes roundname "pos/n" and ERname, then reads the shared list again (when it is open).
bool RenumberSubEvents(DataAccess &da);

// The older layout without SSevID: the column is added and filled with subevID. Then a hurdles
// or throwing sub-event of an offered combined event is linked to the one event of its name
// that a group holding the combined event runs (its rounds there follow; SSevID keeps the old
// event as the standard), unless another group's rounds of the old event would lose their
// sub-event by it. False at the first statement that failed: the caller runs it as one batch
// (runAsOneBatch), so that nothing of it stays.
bool UpgradeSubEvents(DataAccess &da);

// The sub-events as the event catalogue opens: a table of an older layout upgraded, then every
// combined event's sub-events renumbered; each of the two is one write that stands or falls
// whole. False with the reason when one of them failed.
bool openCatalogueSubEvents(DataAccess &da, QSqlError *error);

// Whether the sub-event rows can be read with every column of the current layout.
bool subEventTableComplete(DataAccess &da);

// ---- The sub-event grid ------------------------------------------------------------------

// A scoring standard of the picker: the event, and whether it is its custom table.
struct ScoreStandard {
    int evID = 0;
    bool custom = false;
    QString name;      // the event name (ItemSt)
    QString text;      // name, "（remark）", "_自定义" or "_标准"
    int itemData() const { return evID * 10 + (custom ? 1 : 0); }
};

// A candidate sub-event of the picker.
struct SubEventCandidate {
    int evID = 0;
    QString name;
    QString text;      // name and "（remark）"
    QString RF;
};

// One shown sub-event.
struct SubEventRow {
    int pos = 0;
    int subevID = 0;
    QString name;         // with its remark
    QString standardText; // "" when the standard is missing
    int SSevID = 0;
    bool standardMissing = false; // its standard is no individual event any more: re-choose or remove
    double DfXs = 1;
    QString RF;
};

namespace SubEvents {

// sexIndex 0 men, 1 women. The standards of that sex, custom before standard per event.
QList<ScoreStandard> ListScoreStandards(DataAccess &da, int sexIndex);
// The individual events of that sex offered as sub-events: those with a standard of their name,
// or every one when there is no standard at all.
QList<SubEventCandidate> ListCandidates(DataAccess &da, int sexIndex, const QList<ScoreStandard> &standards);

// The title row: "男子 七项全能 子项目".
QString titleText(int combinedEvID, const QString &combinedName);

// The sub-events of a combined event in pos order. Never deletes: a sub-event whose standard is
// no longer an individual event comes back marked standardMissing.
QList<SubEventRow> LoadSubEvents(DataAccess &da, int combinedEvID);

// Adds a sub-event at the end with its default standard. Refused with a box when another row has
// the same name or when no standard of its name exists. False when refused or failed.
bool addSubEvent(DataAccess &da, int combinedEvID, const SubEventCandidate &candidate,
                 const QList<ScoreStandard> &standards);

// A new scoring standard for the sub-event at pos; refused (style 16) when its kind, mask or
// direction differ from the sub-event's, and refused naming them while its rounds hold typed
// rows or a finished heat (their points were looked up in the standard's table as it stood).
bool chooseStandard(DataAccess &da, int combinedEvID, int pos, const ScoreStandard &standard);

// A typed coefficient: refused unless a number above 0.
bool setCoefficient(DataAccess &da, int combinedEvID, int pos, const QString &typed);
// The same as a change of the standings (meetdb/standingschange.h): the combined event's
// totals in every group worked out again and their finished views ranked again, asked first
// where a finished one changes. nullopt when the typed value is refused (the box shown).
std::optional<StandingsChange> coefficientChange(DataAccess &da, int combinedEvID, int pos, const QString &typed);

// Removes the sub-event at pos after the question, then renumbers the rest; its rounds go at the
// next purge. Refused while one of its rounds has a typed row or a finished heat, the rows named.
// False when refused, declined or failed.
bool removeSubEvent(DataAccess &da, int combinedEvID, int pos);

// Swaps the sub-event at pos with its neighbour above (up) or below, parked at pos 100/101 on
// the way, all in one transaction.
bool moveSubEvent(DataAccess &da, int combinedEvID, int pos, bool up);

} // namespace SubEvents
