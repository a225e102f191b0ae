// Meet-wide checks and repairs: plain functions on the open meet (its DataAccess) that the
// menu dispatcher runs before a work window starts, and that windows of several subsystems
// call to bring derived rows up to date.
//
// The checks tell the user what is missing through MsgBoxEx and answer with a truth value;
// each has a verdict function beside it for callers that only need the facts. A check that
// cannot read the meet says so in a box and answers False. The repairs show nothing: they
// run as one transaction, answer whether it was saved, and leave the meet unchanged when
// it was not (the failure is in da.lastError() and the log).
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;
class QRandomGenerator;

// ---- Checks -----------------------------------------------------------------------------

// The box of a check that could not read the meet ("无法读取比赛数据库！" with the reason
// from da.lastError()), titled with the check's name.
void showMeetUnreadable(DataAccess &da, const QString &routine);

// Names of the main groups (gID = GgID, gID > 0) whose family (the group and its
// sub-groups) holds no selected event (tb_Event.sel = 1), in gID order. nullopt when the
// meet cannot be read.
std::optional<QStringList> familiesWithoutEvents(DataAccess &da);
// True when every main group family has a selected event; else a box names the families.
bool CheckGroupEvents(DataAccess &da);

// Selected group events that have an earlier round (roundID < 6) but no final (roundID 6),
// as "gName sex event", in gID and eventID order.
std::optional<QStringList> eventsWithoutFinal(DataAccess &da);
// True when every event with earlier rounds has a final; else a box lists the events.
bool CheckFinals(DataAccess &da);

// Rounds without a competition unit (gcID 0 or Null); combined-event totals (roundID 9)
// need none and are not counted.
std::optional<int> unscheduledRoundCount(DataAccess &da);
// True when every round has a competition unit; else a box gives the count.
bool CheckAllScheduled(DataAccess &da);

// The meet name as typed, ready for CheckGameName: tabs and line breaks gone, blanks at both
// ends trimmed. A forbidden character stays, so that the check names it rather than the name
// losing it unseen.
QString typedGameName(const QString &text);
// The characters of a name that no meet name may hold, each once, in the order they first
// appear: the forbidden characters of every user text, those no file name takes, controls,
// and characters that code page 936 cannot write.
QStringList gameNameForbiddenCharacters(const QString &name);

// Why a meet name cannot be used. The name becomes file and folder names (the meet's
// archives, documents, temporary files), so it may hold nothing a file name cannot hold nor
// a forbidden character, no "..", and no "." at either end (the name without it would give
// the same folder). Untrimmed: a name a meet database holds with blanks at its ends, which no
// window stores (the folder it gives is the one of the name without them).
enum class GameNameFault { None, Empty, TooLong, Forbidden, Untrimmed };
GameNameFault gameNameFault(const QString &name);
// True when the name is usable; else a box says why, naming the forbidden characters it
// holds. At most 32 characters.
bool CheckGameName(const QString &name);

// A meet's name as the program stores it, and whether a meet may have it. Every path that gives
// a meet its name goes through storedMeetName: the new meet, the regulations, an archive
// restored at login and a downloaded meet, so that they take or refuse a name alike and store
// the same one.
struct MeetName {
    QString name;
    GameNameFault fault = GameNameFault::None;
    bool usable() const { return fault == GameNameFault::None; }
};
// From a name as typed (typedGameName: tabs and line breaks out, blanks at both ends trimmed;
// blanks inside stay as typed).
MeetName storedMeetName(const QString &text);
// A name as a meet database holds it (its settings row, an archive's, a download's): the meet
// goes on under exactly this name, so it is usable only when it is what storedMeetName makes of
// it; nothing is trimmed or taken out of it unseen.
MeetName heldMeetName(const QString &held);
// A meet name as a message quotes it: at most 32 characters, a longer one cut with "…".
QString shownMeetName(const QString &name);
// What is wrong with the name, as a part of a sentence that quotes it ("运动会名“a/b”包含了禁用符号
// “/”"); "" for None.
QString gameNameProblem(const QString &name, GameNameFault fault);

// True when no earlier round of the group event exists. roundID = -1: groupOrPacked is a
// packed round id gID × 100000 + eventID × 10 + r (callers pack sub-event rounds as r = 8),
// and a packed r above 6 counts as a first round; given separately, a round above 6 is
// never a first round. False as well when the rounds cannot be read (logged).
bool IsFirstRound(DataAccess &da, int groupOrPacked, int eventID, int roundID);

// Before a table read and accepted is imported: groupList holds group names each followed by
// "|", the whole list beginning with "|". When the families of these groups hold grouped rounds
// (isFZ "Y"), asks whether to go on, naming each round that is to be grouped again with the
// window that draws it ("【赛前分组】" a round drawn from the entries, "【成绩录入】→【录取分组】"
// one drawn from qualifiers) and the rounds that have run, which keep their heats: Yes answers
// True, No False. Nothing grouped: True. Nothing is marked yet: each table the import then
// writes marks its own rounds (markRegroupIn), so that a table refused leaves the grouping as
// it was. *regroups (when given) tells whether the question named a round to be grouped again.
bool ConfirmRegroup(DataAccess &da, const QString &groupList, bool *regroups = nullptr);
// Marks the rounds grouped before the meet (isFZ "Y") of the groups whose parent is gID "A"
// (to be regrouped), in the caller's batch; false when the statement failed.
bool markRegroupIn(DataAccess &da, qint64 gID);

// ---- Repairs ----------------------------------------------------------------------------

// Deletes the ordinary rounds (roundID < 7) of unselected group events, and the sub-event
// rounds of the older form (roundID 8 on eventID 1000 + sub-event) that only unselected
// combined events of the group still hold. Heats and results follow their rounds. Never what
// was typed: an event with a round that has run (roundHasRunCondition) keeps its rounds, and
// an older sub-event round that has run stays.
bool PurgeUnselectedRounds(DataAccess &da);
// Its statements, in the caller's batch (failures counted in RunSqlNu).
void purgeUnselectedRoundsIn(DataAccess &da);

// Adds the missing heat rows of every round with gN > 0: heats 1..gN, and heat 100 (all
// heats together) when gN > 1. Surplus heats stay.
bool FillHeatRows(DataAccess &da);
// Its statement for the rounds with a roundID below roundIDBelow, in the caller's batch.
void fillHeatRowsIn(DataAccess &da, int roundIDBelow);

// Adds the work column tb_Team.ctID when it is missing, then numbers the units (gID > 0)
// that have an athlete (athID > 0) 1, 2, 3 ... in a random order drawn from rng; the
// others get 0. Every call draws a new order.
bool AddTeamDrawNo(DataAccess &da, QRandomGenerator &rng);
// Drops the work column tb_Team.ctID again; True when it is gone (or was never there).
bool DropTeamDrawNo(DataAccess &da);

// Replaces a table (whereText empty) or a view (whereText not empty) of the program's own:
// drops it when "select * from <name> <whereText>" can be opened, then runs createSql; both
// in one transaction, so a failed create keeps the old object. name must be a plain name.
bool ReplaceDbObject(DataAccess &da, const QString &name, const QString &createSql,
                     const QString &whereText);
