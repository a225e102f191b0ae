// The timetable of the meet: its half-day competition units (tb_GC), the rounds each unit holds
// in start order, track and field apart, and the rounds that have no unit yet. The timetable
// window (frmRC) shows what these read and calls the verbs that write: a unit's start, the
// rebuild of the units when the meet's dates change, and the renumbering of the positions as
// the window closes.
#pragma once
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// Track rounds run one after another in a unit, field rounds side by side.
enum class TimetableKind { Track, Field };

// One round as a timetable row.
struct TimetableRound {
    qint64 gerID = 0;      // gID × 1000000 + eventID × 100 + roundID
    int gID = 0, eventID = 0, roundID = 0;
    int timeID = 0;
    QString gName;         // the group's name
    QString sex;           // first character of the event's sex
    QString event;         // the event, or the sub-event's name for a sub-event round
    QString roundName;     // tb_ER.roundName as stored
    QString label;         // "决", "预决", "预", … or the sub-event's name again
    int athN = 0, gN = 0;
    int MpG = 0;           // minutes per heat (catalogue)
    int duration = 0;      // minutes: MpG × gN for track, MpG × athN for field
    qint64 orderKey = 0;   // the order of the unscheduled lists
    QString bsTime;        // "HH:MM" (a four-character start gets its leading "0")
    QString sgbTimes;      // per-heat start times; the row shows bold when not empty

    bool isSubEvent() const { return roundID >= 10; }
};

// One competition unit as the timetable reads it.
struct TimetableUnit {
    int gcID = 0;
    QString GameCell;
    QString gcTime;
    QString gcTimeF;

    bool isMorning() const { return GameCell.endsWith(QStringLiteral("上午")); }
    // The part of GameCell up to and including "日": units of one day share it.
    QString day() const;
};

// The units (gcID ≥ 1) in time order; nullopt when tb_GC cannot be read (da.lastError()).
std::optional<QList<TimetableUnit>> readTimetableUnits(DataAccess &da);
// Whether the meet has any round at all (a meet without rounds shows only a message).
std::optional<bool> meetHasRounds(DataAccess &da);

// The rounds of one unit and kind in timeID order; nullopt when they cannot be read.
std::optional<QList<TimetableRound>> LoadUnitRounds(DataAccess &da, int gcID, TimetableKind kind);
// The rounds of no unit of one kind, in the order the check box asks for (sortUnscheduled).
std::optional<QList<TimetableRound>> LoadUnscheduled(DataAccess &da, TimetableKind kind, bool byOrderKey);

// Every unit's rows and both lists read in one pass, as the window loads them all: the same rows
// and order LoadUnitRounds and LoadUnscheduled give one grid.
struct TimetableRows {
    QHash<int, QList<TimetableRound>> units; // by key(gcID, kind)
    QList<TimetableRound> unscheduled[2];     // 0 track, 1 field
    static int key(int gcID, TimetableKind kind) { return gcID * 2 + (kind == TimetableKind::Field ? 1 : 0); }
    QList<TimetableRound> unit(int gcID, TimetableKind kind) const { return units.value(key(gcID, kind)); }
};
std::optional<TimetableRows> loadTimetableRows(DataAccess &da, bool byOrderKey);

// gID + s + 100 × r + 1000 × (eventID mod 100): s is 10 for men, 20 for women, 30 otherwise; r is
// the round id, or 8 for a sub-event round in the unscheduled lists so that such rounds stand
// after the ordinary rounds of their event number.
qint64 timetableOrderKey(int gID, const QString &sex, int eventID, int roundID, bool inList);
// byOrderKey: the rounds of one event number stand together (men, women, mixed; by round); else
// by group, event and round (gerID). Stable, so equal keys keep the reading order.
void sortUnscheduled(QList<TimetableRound> &rounds, bool byOrderKey);

// The round's label: "预决" for roundID 6 named "预…", else the name's first character; the
// sub-event's name for a sub-event round.
QString timetableRoundLabel(const QString &roundName, int roundID, const QString &subEventName);
// A final: labelled "决" or "预决", or the last sub-event of its combined event (roundName k/n
// with k = n).
bool isTimetableFinal(const TimetableRound &round);
int timetableFinalsCount(const QList<TimetableRound> &rounds);
// "5月1日（六）上午（径赛） 3项决".
QString timetableCaption(const TimetableUnit &unit, TimetableKind kind, int finals);

// A unit's start for a kind: its first round's start, else gcTime (track) or gcTimeF (field),
// else 08:30 for a morning and 14:30 for an afternoon unit.
QString timetableUnitStart(const TimetableUnit &unit, TimetableKind kind, const QList<TimetableRound> &rounds);
// Writes a unit's start (gcTime or gcTimeF); false when the statement failed (RunSqlNu).
bool storeUnitStart(DataAccess &da, int gcID, TimetableKind kind, const QString &start);

// ---- The meet's dates -------------------------------------------------------------------

// A meet lasts at most this many days.
constexpr int kMaxMeetDays = 14;
// The message of an end too far after the start.
QString invalidMeetEndText();
// The end kept at its distance from the start when the start moves.
QDate meetEndForNewStart(const QDate &oldStart, const QDate &oldEnd, const QDate &newStart);
// An end 14 or more days after the start falls back to start + 13 (nullopt: the end stands).
std::optional<QDate> refusedMeetEnd(const QDate &start, const QDate &end);
// The meet's dates as the settings rows dateS and dateE give them (invalid when unreadable).
QDate meetDateSetting(DataAccess &da, const QString &name);

// Writes the dates (settings rows dateS/dateE), the units of those days (existing rows keep
// their starts), moves the rounds of units that no longer exist to no unit (their positions
// and starts stay), and deletes those units: all in one batch. A round that has run in such a
// unit refuses the change, named (meetDaysGuard): false with *error empty, the box was the
// answer. False with the reason in *error when it failed; either way nothing has changed.
bool rebuildTimetableUnits(DataAccess &da, const QDate &start, const QDate &end, QString *error);

// Numbers the rounds of every unit again, 1, 2, … by their timeID, track and field apart,
// combined-event totals left out: in one batch. False with the reason in *error.
bool RenumberTimeID(DataAccess &da, QString *error);

// ---- The unit strip's splitter and scrolling ----------------------------------------------

// The splitter between the track and the field grids stands at least this far from the strip's
// top and leaves the field half at least this high (twips); a wheel notch moves it this far.
constexpr int kSplitterTopMin = 3450;
constexpr int kFieldHalfMin = 3200;
constexpr int kSplitterWheelStep = 100;
// Whether the splitter may stand at y (twips from the strip's top) in a strip this high.
bool splitterPositionAllowed(int y, int stripHeight);
// The maximum of the strip's scroll bar in whole units, -1 when the strip fits (no scroll bar).
int unitStripScrollMaximum(int stripWidth, int visibleWidth, int unitWidth);
