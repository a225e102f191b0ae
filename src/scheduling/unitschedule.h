// The placing of rounds in the timetable's units: the rows of every unit grid and of the two
// lists of rounds without a unit, and the verbs the timetable window calls when rounds are
// dropped, moved, taken out or given a new start. Track rounds of a unit run one after another,
// so a round's start is the end of the one above it and every change pushes or pulls the rounds
// below; field rounds run side by side, so placing one changes no other start.
//
// Every verb either does all it was asked or nothing: a start that would pass midnight (or fall
// before it) refuses the whole change with a reason naming the round.
#pragma once
#include "scheduling/timetable.h"

#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// One unit grid: 2u is unit u's track grid, 2u + 1 its field grid. Row r of the window's grid
// (r ≥ 1) is rows[r - 1]; "after row p" with p = 0 means at the top.
struct ScheduleGrid {
    int gcID = 0;
    TimetableKind kind = TimetableKind::Track;
    bool morning = true;
    QString caption;            // the unit's GameCell, for the questions that name the unit
    QString start;              // the unit's start for this kind (its time cell)
    QList<TimetableRound> rows;
    QList<bool> marks;          // column 0's "1", one per row
};

// A row of a unit grid (grid number, row from 1).
struct GridPos {
    int grid = -1, row = -1;
    bool operator==(const GridPos &) const = default;
};

// The places an event's other rounds already hold: the dragged rounds go after every earlier
// round and before every later one.
struct OrderLimits {
    GridPos later{100, 100};    // the earliest later round; none: (100, 100)
    GridPos earlier{-1, -1};    // the latest earlier round; none: (-1, -1)
};

// What HighlightSiblingRounds finds: the rows painted red and the order limits they set.
struct SiblingMarks {
    QList<GridPos> red;
    OrderLimits limits;
};

class UnitSchedule {
public:
    UnitSchedule() = default;
    // Grids in unit order from the rows one pass read.
    void load(const QList<TimetableUnit> &units, const TimetableRows &rows);
    // One grid built by hand (tests, and a unit read again after a failed write).
    void addGrid(const ScheduleGrid &grid);
    void setList(TimetableKind kind, const QList<TimetableRound> &rounds);

    int gridCount() const { return int(m_grids.size()); }
    const ScheduleGrid &grid(int n) const { return m_grids[n]; }
    ScheduleGrid &grid(int n) { return m_grids[n]; }
    const QList<TimetableRound> &list(TimetableKind kind) const { return m_lists[kind == TimetableKind::Track ? 0 : 1]; }
    QList<TimetableRound> &list(TimetableKind kind) { return m_lists[kind == TimetableKind::Track ? 0 : 1]; }
    QList<bool> &listMarks(TimetableKind kind) { return m_listMarks[kind == TimetableKind::Track ? 0 : 1]; }
    const QList<bool> &listMarks(TimetableKind kind) const { return m_listMarks[kind == TimetableKind::Track ? 0 : 1]; }
    static TimetableKind kindOfGrid(int n) { return n % 2 == 0 ? TimetableKind::Track : TimetableKind::Field; }

    // The start a round takes when placed after row p of grid n (nothing: it would pass midnight).
    std::optional<QString> startAfter(int n, int p) const;

    // The list row i (from 0) of grid n's kind goes into grid n after row p, marked.
    bool InsertRoundInUnit(int i, int n, int p, QString *error);
    // Row r of grid source goes into grid target (same kind) after row p.
    bool MoveRoundToUnit(int source, int r, int target, int p, QString *error);
    // Row r of grid n goes back to the end of its kind's list (the list's order key again).
    bool RemoveRoundFromUnit(int n, int r, QString *error);
    // Row c moves up to position b / row b moves down to position c (b < c), starts following.
    bool MoveRoundUp(int n, int b, int c, QString *error);
    bool MoveRoundDown(int n, int b, int c, QString *error);
    // Every marked list row of grid n's kind goes after row p, keeping the list's order.
    bool ScheduleMarked(int n, int p, QString *error);

    // A drop of the block first..last of grid n at insertion point p in the same grid: nothing
    // moves when p lies inside the block or just before it (false, no error).
    bool moveBlock(int n, int first, int last, int p, QString *error);
    // Every marked row of grid source goes after row p of grid target, keeping their order.
    bool moveMarkedToUnit(int source, int target, int p, QString *error);
    // Every marked row of grid n goes back to its list; their keys, for the writes.
    std::optional<QList<qint64>> removeMarked(int n, QString *error);

    // The related rounds of these rounds and the order limits they set.
    SiblingMarks HighlightSiblingRounds(const QList<TimetableRound> &rounds, TimetableKind kind) const;
    // Whether rounds with these limits may go into grid target after row p.
    static bool dropAllowed(const OrderLimits &limits, int target, int p);

    // A round's new start: in a track grid every row below moves by the same minutes.
    bool setRoundStart(int n, int r, const QString &start, QString *error);
    // Every round of grid n moves by minutes (the unit's start moved).
    bool shiftGrid(int n, int minutes, QString *error);

    // Writes gcID, timeID and bsTime of every row of grid n in one batch, with gcID 0 for the
    // rounds just taken out of it (their timeID and bsTime stay).
    bool SaveUnit(DataAccess &da, int n, QString *error, const QList<qint64> &unscheduled = {}) const;
    // Several grids (a move between units) in one batch.
    bool SaveUnits(DataAccess &da, const QList<int> &grids, QString *error, const QList<qint64> &unscheduled = {}) const;

    // The rounds that stood in a unit before and stand elsewhere now: taken back to a list
    // (unscheduled), or in another unit, row or start (moved).
    struct Moves {
        QList<qint64> unscheduled, moved;
    };
    Moves movesFrom(const UnitSchedule &before) const;
    // What the window writes after a change from before: SaveUnits behind the guard of the
    // rounds that have run among those the change moves. One taken back to a list is refused,
    // one whose unit, row or start changes is asked about (No the default); both by name.
    // False with *error empty when refused or declined: nothing is written (before is what the
    // meet still holds); with the reason when the write failed.
    bool storePlacing(DataAccess &da, const UnitSchedule &before, const QList<int> &grids, QString *error,
                      const QList<qint64> &unscheduled = {}) const;

private:
    // Moves the starts of rows from..to (from 1) of grid n by minutes; false (nothing moved) when
    // one would leave its day.
    bool shiftRows(ScheduleGrid &g, int from, int to, int minutes, QString *error) const;
    bool insertRound(TimetableRound round, int n, int p, QString *error);
    TimetableRound takeRow(int n, int r, QString *error, bool *ok);

    QList<ScheduleGrid> m_grids;
    QList<TimetableRound> m_lists[2];
    QList<bool> m_listMarks[2];
};

// ---- Start editors -----------------------------------------------------------------------

// Whether a digit typed at caret position pos (0, 1 the hour; 2 or 3 the first minute digit; 4
// the last) of "HH:MM" text is taken: a round's start (unitStart false) or a unit's start.
bool startKeyAllowed(const QString &text, int pos, QChar key, bool morning, bool unitStart);
// The typed text with blanks and "_" as "0".
QString typedStart(const QString &text);
// The reason a start is refused (empty: taken), with the box's title in *title.
QString roundStartRefusal(const QString &start, bool morning, QString *title);
QString unitStartRefusal(const QString &start, bool morning, QString *title);
// The message of a track round set before the one above it.
QString startBeforePreviousText();
// The question when a unit's start moves by minutes: "…各项目都 推迟 1小时15分 开始吗？…".
QString unitShiftQuestion(const QString &caption, int minutes);
// The text of a start that would leave its day.
QString startPastMidnightText(const TimetableRound &round);
