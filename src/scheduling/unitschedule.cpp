/*
 * Edits a meet's timetable in memory and writes it to tb_ER. Rounds stand either in grids, one
 * track and one field grid per loaded unit, or in two lists of unscheduled rounds, with marks kept
 * in parallel. Grid numbers and list indexes count from 0, grid rows from 1, and p means "behind
 * row p", 0 being the top. Track edits also shift neighbouring starts, because track rounds run in
 * sequence; placing or moving a field round leaves the others' starts alone. Edits of several
 * steps run on a copy that replaces the object only on success, and storePlacing compares the
 * result with the earlier state before saving.
 */
#include "scheduling/unitschedule.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "meetdb/typedguard.h"
#include "scheduling/clocktime.h"

#include <QHash>
#include <algorithm>
#include <QRegularExpression>

// Replaces all grids and both lists. Unit u (from 0) gets grid 2u for track and 2u + 1 for field,
// even where it has no rounds, so grid numbers of one kind follow the order of the units; the
// order limits rely on that.
void UnitSchedule::load(const QList<TimetableUnit> &units, const TimetableRows &rows)
{
    m_grids.clear();
    for (const TimetableUnit &unit : units)
        for (const TimetableKind kind : {TimetableKind::Track, TimetableKind::Field}) {
            ScheduleGrid g;
            g.gcID = unit.gcID;
            g.kind = kind;
            g.morning = unit.isMorning();
            g.caption = unit.GameCell;
            g.rows = rows.unit(unit.gcID, kind);
            // Needs g.rows filled first, since the start is worked out from them too.
            g.start = timetableUnitStart(unit, kind, g.rows);
            g.marks = QList<bool>(g.rows.size(), false);
            m_grids.append(g);
        }
    setList(TimetableKind::Track, rows.unscheduled[0]);
    setList(TimetableKind::Field, rows.unscheduled[1]);
}

// Marks that do not match the rows in number are replaced by cleared ones, since the edits index
// both lists with the same row.
void UnitSchedule::addGrid(const ScheduleGrid &grid)
{
    m_grids.append(grid);
    if (m_grids.last().marks.size() != m_grids.last().rows.size())
        m_grids.last().marks = QList<bool>(grid.rows.size(), false);
}

void UnitSchedule::setList(TimetableKind kind, const QList<TimetableRound> &rounds)
{
    list(kind) = rounds;
    listMarks(kind) = QList<bool>(rounds.size(), false);
}

namespace {

int scheduleMinutesOr(const QString &start, int fallback)
{
    return clockMinutes(start).value_or(fallback);
}

// Takes rows counted from 1 and moves the mark along, so a marked round stays marked in its new
// place.
void moveScheduleRow(ScheduleGrid &g, int from, int to)
{
    g.rows.move(from - 1, to - 1);
    g.marks.move(from - 1, to - 1);
}

} // namespace

// Gives the start for a round put behind row p. It takes over the start of the row it pushes down.
// At the end of a track grid it begins when the last round ends, so 09:00 with 20 minutes gives
// 09:20; at the end of a field grid it shares the last row's start. An empty grid gives the unit's
// start, and no value means the time would leave the day.
std::optional<QString> UnitSchedule::startAfter(int n, int p) const
{
    const ScheduleGrid &g = m_grids[n];
    if (g.rows.isEmpty())
        return g.start;
    if (p < g.rows.size())
        return g.rows[p].bsTime;
    const TimetableRound &last = g.rows.last();
    if (g.kind == TimetableKind::Field)
        return last.bsTime;
    if (!clockMinutes(last.bsTime))
        return g.start;
    return movedClock(last.bsTime, last.duration);
}

// Shifts the starts of rows from to to, both included, by minutes, which may be negative. A range
// with from above to is empty and succeeds, which callers use for "nothing below".
bool UnitSchedule::shiftRows(ScheduleGrid &g, int from, int to, int minutes, QString *error) const
{
    // The new starts are collected first and written only when all of them fit in the day, so a
    // failure leaves g unchanged.
    QList<QString> moved;
    for (int r = from; r <= to; ++r) {
        const QString &start = g.rows[r - 1].bsTime;
        if (!clockMinutes(start)) {
            moved.append(start); // a row without a start keeps none
            continue;
        }
        const std::optional<QString> m = movedClock(start, minutes);
        if (!m) {
            if (error)
                *error = startPastMidnightText(g.rows[r - 1]);
            return false;
        }
        moved.append(*m);
    }
    for (int r = from; r <= to; ++r)
        g.rows[r - 1].bsTime = moved[r - from];
    return true;
}

// Puts a round behind row p and marks it. With track rows at 08:30 and 08:50, a 15-minute round at
// p = 1 gets 08:50 and the old second row goes to 09:05. Everything that can fail comes before the
// insertion, so on false the grid is as it was.
bool UnitSchedule::insertRound(TimetableRound round, int n, int p, QString *error)
{
    ScheduleGrid &g = m_grids[n];
    const std::optional<QString> start = startAfter(n, p);
    if (!start) {
        if (error)
            *error = startPastMidnightText(round);
        return false;
    }
    round.bsTime = *start;
    round.orderKey = timetableOrderKey(round.gID, round.sex, round.eventID, round.roundID, false);
    // The rounds below start later by the new one's length: a track unit runs one round at a time.
    if (g.kind == TimetableKind::Track && !shiftRows(g, p + 1, int(g.rows.size()), round.duration, error))
        return false;
    g.rows.insert(p, round);
    g.marks.insert(p, true);
    return true;
}

// Removes row r and returns its round with the start it had. On failure ok is false, the grid is
// unchanged and the returned round is empty.
TimetableRound UnitSchedule::takeRow(int n, int r, QString *error, bool *ok)
{
    ScheduleGrid &g = m_grids[n];
    *ok = true;
    if (g.kind == TimetableKind::Track && r < g.rows.size()) {
        // The rounds below move up into the gap the round leaves.
        const std::optional<int> own = clockMinutes(g.rows[r - 1].bsTime), next = clockMinutes(g.rows[r].bsTime);
        // The shift is the distance between the two starts, not the duration, so a pause after the
        // round goes with it: taking 08:30 out before 08:50 and 09:05 leaves 08:30 and 08:45. If
        // either start is missing, the times stay.
        if (own && next)
            *ok = shiftRows(g, r + 1, int(g.rows.size()), *own - *next, error);
    }
    if (!*ok)
        return {};
    g.marks.removeAt(r - 1);
    return g.rows.takeAt(r - 1);
}

// Moves entry i of the unscheduled list of the grid's kind behind row p. An index outside the list
// returns false without an error text.
bool UnitSchedule::InsertRoundInUnit(int i, int n, int p, QString *error)
{
    QList<TimetableRound> &from = list(kindOfGrid(n));
    if (i < 0 || i >= from.size())
        return false;
    if (!insertRound(from[i], n, p, error))
        return false;
    // Leaves the list only after the insertion succeeded, so a refused round is not lost.
    from.removeAt(i);
    listMarks(kindOfGrid(n)).removeAt(i);
    return true;
}

// p counts the target's rows after the round has been taken out, which matters when source and
// target are the same grid.
bool UnitSchedule::MoveRoundToUnit(int source, int r, int target, int p, QString *error)
{
    // The take may succeed and the insertion then fail; working on a copy keeps the round in its
    // old place in that case.
    UnitSchedule copy = *this;
    bool ok = false;
    const TimetableRound round = copy.takeRow(source, r, error, &ok);
    if (!ok || !copy.insertRound(round, target, p, error))
        return false;
    *this = std::move(copy);
    return true;
}

// Appends the round unmarked to the end of the list of its grid's kind, still carrying its last
// start.
bool UnitSchedule::RemoveRoundFromUnit(int n, int r, QString *error)
{
    UnitSchedule copy = *this;
    bool ok = false;
    TimetableRound round = copy.takeRow(n, r, error, &ok);
    if (!ok)
        return false;
    // Back in the list a sub-event round orders after the ordinary rounds of its event number.
    round.orderKey = timetableOrderKey(round.gID, round.sex, round.eventID, round.roundID, true);
    copy.list(kindOfGrid(n)).append(round);
    copy.listMarks(kindOfGrid(n)).append(false);
    *this = std::move(copy);
    return true;
}

// Moves row c up to row b, where b must be less than c. In a track grid, row c takes b's start and
// the rows it passes go down by its slot, so the rows below c keep their times. With 08:30, 08:50,
// 09:05 and 09:15, moving row 3 to 1 has a slot of 10 minutes and gives 08:30, 08:40, 09:00 and
// 09:15.
bool UnitSchedule::MoveRoundUp(int n, int b, int c, QString *error)
{
    ScheduleGrid &g = m_grids[n];
    if (b >= c)
        return false;
    if (g.kind == TimetableKind::Track) {
        // The slot runs to the start of the row below, pauses included; the last row has none
        // below, so its duration counts.
        const int gap = c < g.rows.size()
                            ? scheduleMinutesOr(g.rows[c].bsTime, 0) - scheduleMinutesOr(g.rows[c - 1].bsTime, 0)
                            : g.rows[c - 1].duration;
        const QString top = g.rows[b - 1].bsTime;
        ScheduleGrid moved = g;
        if (!shiftRows(moved, b, c - 1, gap, error))
            return false;
        moved.rows[c - 1].bsTime = top;
        g = std::move(moved);
    }
    // The starts were set while the rows stood in their old order, so the row moves last.
    moveScheduleRow(g, c, b);
    return true;
}

// Moves row b down to row c, where b must be less than c. With 08:30, 08:50, 09:05 and 09:15,
// moving row 1 to 3 has a slot of 20 minutes: the two rows passed go to 08:30 and 08:45, and the
// moved one starts at 09:15 less 20, 08:55.
bool UnitSchedule::MoveRoundDown(int n, int b, int c, QString *error)
{
    ScheduleGrid &g = m_grids[n];
    if (b >= c)
        return false;
    if (g.kind == TimetableKind::Track) {
        // The end of the stretch that is rearranged: the start of the row below c, or the end of
        // the last round. It stays fixed, so later rows need no change.
        const std::optional<int> end = c < g.rows.size()
                                           ? clockMinutes(g.rows[c].bsTime)
                                           : std::optional<int>(scheduleMinutesOr(g.rows[c - 1].bsTime, 0) + g.rows[c - 1].duration);
        const int gap = scheduleMinutesOr(g.rows[b].bsTime, 0) - scheduleMinutesOr(g.rows[b - 1].bsTime, 0);
        ScheduleGrid moved = g;
        if (!shiftRows(moved, b + 1, c, -gap, error))
            return false;
        const std::optional<QString> start = end ? clockText(*end - gap) : std::nullopt;
        if (!start) {
            if (error)
                *error = startPastMidnightText(g.rows[b - 1]);
            return false;
        }
        moved.rows[b - 1].bsTime = *start;
        g = std::move(moved);
    }
    moveScheduleRow(g, b, c);
    return true;
}

// Places all marked rounds of the list behind row p, or none if one does not fit. An empty list
// returns false without an error text; a list without marks returns true.
bool UnitSchedule::ScheduleMarked(int n, int p, QString *error)
{
    const TimetableKind kind = kindOfGrid(n);
    if (list(kind).isEmpty())
        return false;
    UnitSchedule copy = *this;
    ScheduleGrid &g = copy.m_grids[n];
    // Old marks go first, so that afterwards exactly the rounds just placed are marked.
    g.marks.fill(false);
    if (g.rows.isEmpty())
        p = 0;
    // From the bottom up, each after the same row: the rounds keep the list's order.
    for (int i = int(copy.list(kind).size()) - 1; i >= 0; --i)
        if (copy.listMarks(kind)[i] && !copy.InsertRoundInUnit(i, n, p, error))
            return false;
    *this = std::move(copy);
    return true;
}

// Moves rows first to last of one grid behind row p. A p from first - 1 to last would leave the
// block where it is and returns false without an error text.
bool UnitSchedule::moveBlock(int n, int first, int last, int p, QString *error)
{
    if (p >= first - 1 && p <= last)
        return false;
    UnitSchedule copy = *this;
    const int k = last - first + 1;
    if (p < first - 1) {
        // Each row moved up leaves the rest of the block in place, so source and target both
        // advance: rows 4 and 5 with p = 1 go 4 to 2, then 5 to 3.
        for (int i = 0; i < k; ++i)
            if (!copy.MoveRoundUp(n, p + 1 + i, first + i, error))
                return false;
    } else {
        // The block's first row goes down once for each of its rows, so the block keeps its order.
        for (int i = 0; i < k; ++i)
            if (!copy.MoveRoundDown(n, first, p, error))
                return false;
    }
    *this = std::move(copy);
    return true;
}

// Moves the marked rows of source behind row p of target, in their order, and leaves them marked
// there. The two grids must differ, because clearing the target's marks would otherwise clear the
// selection.
bool UnitSchedule::moveMarkedToUnit(int source, int target, int p, QString *error)
{
    UnitSchedule copy = *this;
    copy.m_grids[target].marks.fill(false);
    // Going upwards keeps the row numbers still to be visited valid, and inserting each round
    // behind the same p restores the order.
    for (int r = int(copy.m_grids[source].rows.size()); r >= 1; --r)
        if (copy.m_grids[source].marks[r - 1] && !copy.MoveRoundToUnit(source, r, target, p, error))
            return false;
    *this = std::move(copy);
    return true;
}

// Returns the gerID of each round moved to the list, from the bottom row up; an empty list means
// nothing was marked, no value that the removal failed and nothing changed.
std::optional<QList<qint64>> UnitSchedule::removeMarked(int n, QString *error)
{
    UnitSchedule copy = *this;
    QList<qint64> keys;
    for (int r = int(copy.m_grids[n].rows.size()); r >= 1; --r) {
        if (!copy.m_grids[n].marks[r - 1])
            continue;
        keys.append(copy.m_grids[n].rows[r - 1].gerID);
        if (!copy.RemoveRoundFromUnit(n, r, error))
            return std::nullopt;
    }
    *this = std::move(copy);
    return keys;
}

// Finds where the sibling rounds of the given ones stand and how far these may be dragged.
// limits.later becomes the first position of a later round of the same event, limits.earlier the
// last position of an earlier one; with several rounds given, the tightest limits remain.
SiblingMarks UnitSchedule::HighlightSiblingRounds(const QList<TimetableRound> &rounds, TimetableKind kind) const
{
    SiblingMarks marks;
    OrderLimits &lim = marks.limits;
    auto before = [](const GridPos &a, const GridPos &b) { return a.grid != b.grid ? a.grid < b.grid : a.row < b.row; };
    for (const TimetableRound &round : rounds) {
        // The second digit of the event number tells the sexes apart here, such as 1 in 2103.
        const QString sexDigit = QString::number(round.eventID).mid(1, 1);
        for (int n = 0; n < m_grids.size(); ++n) {
            const ScheduleGrid &g = m_grids[n];
            for (int r = 1; r <= g.rows.size(); ++r) {
                const TimetableRound &other = g.rows[r - 1];
                if (other.gID != round.gID)
                    continue;
                const GridPos at{n, r};
                if (round.roundID > 8) {
                    // The other sub-events of the same combined event and sex: painted, never a limit.
                    if (other.roundID == round.roundID && other.eventID != round.eventID
                        && QString::number(other.eventID).mid(1, 1) == sexDigit && !marks.red.contains(at))
                        marks.red.append(at);
                    continue;
                }
                // Order limits come only from grids of the kind asked for, since positions are
                // compared by grid number and then row.
                if (g.kind != kind || other.eventID != round.eventID || other.roundID > 6
                    || other.roundID == round.roundID)
                    continue;
                if (!marks.red.contains(at))
                    marks.red.append(at);
                if (other.roundID > round.roundID && before(at, lim.later))
                    lim.later = at;
                if (other.roundID < round.roundID && before(lim.earlier, at))
                    lim.earlier = at;
            }
        }
    }
    return marks;
}

// Tells whether a drop behind row p of target keeps the order of rounds. With a later round at row
// 4 of that grid, p = 3 is allowed and p = 4 is not; with an earlier round at row 2, p = 2 is
// allowed and p = 1 is not.
bool UnitSchedule::dropAllowed(const OrderLimits &limits, int target, int p)
{
    if (limits.later.grid < target || (limits.later.grid == target && limits.later.row <= p))
        return false;
    if (limits.earlier.grid > target || (limits.earlier.grid == target && limits.earlier.row > p))
        return false;
    return true;
}

// Sets the start of row r. In a track grid the rows below move by the same difference, so 09:00
// changed to 09:10 puts them 10 minutes later; a start equal to the one above is accepted. A start
// that cannot be read returns false without an error text.
bool UnitSchedule::setRoundStart(int n, int r, const QString &start, QString *error)
{
    ScheduleGrid g = m_grids[n];
    const std::optional<int> now = clockMinutes(start);
    if (!now)
        return false;
    if (g.kind == TimetableKind::Track) {
        // From the second row on a round cannot start before the one above it.
        const std::optional<int> above = r > 1 ? clockMinutes(g.rows[r - 2].bsTime) : std::nullopt;
        if (above && *now < *above) {
            if (error)
                *error = startBeforePreviousText();
            return false;
        }
        // Without an old start there is no difference to pass on, so the rows below stay.
        if (const std::optional<int> old = clockMinutes(g.rows[r - 1].bsTime))
            if (!shiftRows(g, r + 1, int(g.rows.size()), *now - *old, error))
                return false;
    }
    g.rows[r - 1].bsTime = *clockText(*now);
    m_grids[n] = std::move(g);
    return true;
}

// Moves every start of the grid, track or field, or none if one would leave the day. The grid's
// own start is not changed here.
bool UnitSchedule::shiftGrid(int n, int minutes, QString *error)
{
    ScheduleGrid g = m_grids[n];
    if (!shiftRows(g, 1, int(g.rows.size()), minutes, error))
        return false;
    m_grids[n] = std::move(g);
    return true;
}

// Saves several grids in one enclosing batch and stops at the first that fails. The rounds taken
// out are written with the first grid only, so grids must not be empty when unscheduled has
// entries.
bool UnitSchedule::SaveUnits(DataAccess &da, const QList<int> &grids, QString *error, const QList<qint64> &unscheduled) const
{
    SqlBatch batch(da);
    bool saved = true;
    for (int i = 0; i < grids.size() && saved; ++i)
        saved = SaveUnit(da, grids[i], error, i == 0 ? unscheduled : QList<qint64>());
    // Records the failure on the data access before finish() runs, in case the failed unit left
    // the counter at zero.
    if (!saved && da.RunSqlNu == 0)
        da.RunSqlNu = 1;
    if (batch.finish())
        return true;
    // A text already set by the failed unit is kept, as it is closer to the cause.
    if (error && error->isEmpty())
        *error = batch.error().text();
    return false;
}

// Writes unit, position and start of each round in the grid. The keys in unscheduled are split as
// gID, four digits of eventID and two of roundID: 3110205 is group 3, event 1102, round 5.
bool UnitSchedule::SaveUnit(DataAccess &da, int n, QString *error, const QList<qint64> &unscheduled) const
{
    const ScheduleGrid &g = m_grids[n];
    SqlBatch batch(da);
    const QString update = QStringLiteral(
        "UPDATE tb_ER SET gcID = :gcID, timeID = :timeID, bsTime = :bsTime"
        " WHERE gID = :gID AND eventID = :eventID AND roundID = :roundID");
    // Rounds taken out lose their unit; their position and start stay for a later return.
    for (const qint64 key : unscheduled)
        da.ExecSql(QStringLiteral("UPDATE tb_ER SET gcID = 0 WHERE gID = :gID AND eventID = :eventID AND roundID = :roundID"),
                   {}, {},
                   {{QStringLiteral("gID"), key / 1000000}, {QStringLiteral("eventID"), (key / 100) % 10000},
                    {QStringLiteral("roundID"), key % 100}});
    // Runs after the removals, so a round listed there that stands in this grid still ends up with
    // its unit. The row number is stored as timeID.
    for (int r = 1; r <= g.rows.size(); ++r) {
        const TimetableRound &round = g.rows[r - 1];
        da.ExecSql(update, {}, {},
                   {{QStringLiteral("gcID"), g.gcID}, {QStringLiteral("timeID"), r}, {QStringLiteral("bsTime"), round.bsTime},
                    {QStringLiteral("gID"), round.gID}, {QStringLiteral("eventID"), round.eventID},
                    {QStringLiteral("roundID"), round.roundID}});
    }
    if (batch.finish())
        return true;
    if (error)
        *error = batch.error().text().isEmpty() ? da.lastError().text() : batch.error().text();
    return false;
}

namespace {

// Where a round stands: its unit (0: a list), its row there and its start.
struct SchedulePlace {
    int gcID = 0, row = 0;
    QString start;
    // Compares unit, row and start, so a new time alone already counts as a move.
    bool operator==(const SchedulePlace &) const = default;
};

// Rounds in the lists get the default place whatever start they carry, so their order and times
// there make no difference.
QHash<qint64, SchedulePlace> schedulePlaces(const UnitSchedule &s)
{
    QHash<qint64, SchedulePlace> places;
    for (int n = 0; n < s.gridCount(); ++n) {
        const ScheduleGrid &g = s.grid(n);
        for (int r = 0; r < g.rows.size(); ++r)
            places.insert(g.rows[r].gerID, SchedulePlace{g.gcID, r + 1, g.rows[r].bsTime});
    }
    for (const TimetableKind kind : {TimetableKind::Track, TimetableKind::Field})
        for (const TimetableRound &round : s.list(kind))
            places.insert(round.gerID, SchedulePlace{});
    return places;
}

} // namespace

// Sorts the changed rounds into those taken out to a list and those with another unit, row or
// start. Rows that merely shifted because a neighbour was inserted or removed count as moved too.
UnitSchedule::Moves UnitSchedule::movesFrom(const UnitSchedule &before) const
{
    const QHash<qint64, SchedulePlace> was = schedulePlaces(before), now = schedulePlaces(*this);
    Moves moves;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const SchedulePlace old = was.value(it.key());
        // A round placed from a list had no place to lose.
        if (old.gcID == 0 || old == it.value())
            continue;
        (it.value().gcID == 0 ? moves.unscheduled : moves.moved) << it.key();
    }
    // A hash has no fixed order; sorting makes the result the same each time.
    std::sort(moves.unscheduled.begin(), moves.unscheduled.end());
    std::sort(moves.moved.begin(), moves.moved.end());
    return moves;
}

// Saves the grids after checking what the change means for rounds that have results. Both guards
// are asked before the batch begins, and their own changes then run in the same batch as the
// units.
bool UnitSchedule::storePlacing(DataAccess &da, const UnitSchedule &before, const QList<int> &grids, QString *error,
                                const QList<qint64> &unscheduled) const
{
    const Moves moves = movesFrom(before);
    // A round that has run stays in the timetable: result entry and the results book find it
    // by its unit.
    TypedRoundsGuard out(da, moves.unscheduled,
                         TypedRoundsStep{QStringLiteral("移回【未安排】"), true,
                                         QStringLiteral("已比赛的赛次须留在日程中：成绩录入和成绩册按日程查找它们。"
                                                        "\r\n可以把它们拖到别的比赛单元，或调整它们的顺序和时间。")});
    if (!out.goesAhead(error))
        return false;
    TypedRoundsGuard moved(da, moves.moved,
                           TypedRoundsStep{QStringLiteral("调整日程安排"), false,
                                           QStringLiteral("它们的比赛单元、顺序或开始时间将改变，已录入的成绩不变；"
                                                          "\r\n秩序册、成绩册按新的日程排列。")});
    if (!moved.goesAhead(error))
        return false;
    QString why;
    QSqlError failed;
    // Each step runs only if the one before it succeeded; why keeps the reason, and the batch's
    // error is used when there is none.
    if (runAsOneBatch(
            da, [&] { return out.applyIn(&why) && moved.applyIn(&why) && SaveUnits(da, grids, &why, unscheduled); }, &failed))
        return true;
    if (error)
        *error = why.isEmpty() ? failed.text() : why;
    return false;
}

// ---- start editors ------------------------------------------------------------------------

bool startKeyAllowed(const QString &text, int pos, QChar key, bool morning, bool unitStart)
{
    if (!key.isDigit())
        return false;
    const int d = key.digitValue();
    if (pos == 2)
        pos = 3; // the caret on the colon types the first minute digit
    switch (pos) {
    case 0:
        return morning ? (d == 0 || d == 1) : (d == 1 || d == 2);
    // The second hour digit depends on the first, so it is refused until that is typed. Retyping
    // the first does not check the second again; the finished text still needs the range check.
    case 1: {
        const QChar h = text.isEmpty() ? QChar() : text.at(0);
        if (morning && h == QLatin1Char('0'))
            return d >= 7;
        if (morning && h == QLatin1Char('1'))
            return d <= (unitStart ? 1 : 3);
        if (!morning && h == QLatin1Char('1'))
            return d >= 2;
        if (!morning && h == QLatin1Char('2'))
            return d <= (unitStart ? 1 : 3);
        return false;
    }
    case 3:
        return d <= 5;
    case 4:
        return true;
    default:
        return false;
    }
}

// Places left blank in the edit mask become zeros, so "1_:3_" reads as 10:30.
QString typedStart(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char(' '), QLatin1Char('0'));
    t.replace(QLatin1Char('_'), QLatin1Char('0'));
    return t;
}

namespace {

// Returns an empty string for an accepted start, otherwise the message. Both ends are included:
// 07:00 to 14:00 in the morning, 12:00 to latestAfternoon in the afternoon. A start that cannot be
// read gets the same message.
QString startRangeRefusal(const QString &start, bool morning, int latestAfternoon, const QString &what)
{
    const int from = morning ? 7 * 60 : 12 * 60;
    const int to = morning ? 14 * 60 : latestAfternoon * 60;
    const std::optional<int> m = clockMinutes(start);
    if (m && *m >= from && *m <= to)
        return {};
    return QStringLiteral("%1%2须在 %3～%4 范围内")
        .arg(morning ? QStringLiteral("上午") : QStringLiteral("下午"), what, *clockText(from), *clockText(to));
}

} // namespace

QString roundStartRefusal(const QString &start, bool morning, QString *title)
{
    if (title)
        *title = QStringLiteral("项目比赛时间不合理！");
    return startRangeRefusal(start, morning, 23, QStringLiteral("项目比赛时间"));
}

QString unitStartRefusal(const QString &start, bool morning, QString *title)
{
    if (title)
        *title = QStringLiteral("开赛时间不合理！");
    return startRangeRefusal(start, morning, 22, QStringLiteral("开始时间"));
}

QString startBeforePreviousText() { return QStringLiteral("设置的比赛时间 小于 上一个项目的比赛时间"); }

// Asks whether the whole unit shall move, earlier for negative minutes and later otherwise.
// Exactly 60 is shown as 60分, 90 as 1小时30分 and 120 as 2小时.
QString unitShiftQuestion(const QString &caption, int minutes)
{
    // Cuts a trailing count such as " 5项决" off the caption, so that the question names only the
    // unit.
    static const QRegularExpression finals(QStringLiteral("\\s*\\d+项决$"));
    QString unit = caption;
    unit.remove(finals);
    const int a = std::abs(minutes);
    QString span;
    if (a > 60) {
        span = QStringLiteral("%1小时").arg(a / 60);
        if (a % 60)
            span += QStringLiteral("%1分").arg(a % 60);
    } else {
        span = QStringLiteral("%1分").arg(a);
    }
    return unit + MsgBr2 + QStringLiteral("各项目都 ") + (minutes < 0 ? QStringLiteral("提前") : QStringLiteral("推迟"))
           + QStringLiteral(" ") + span + QStringLiteral(" 开始吗？") + MsgBr2 + QStringLiteral("若不是，手动修改各项开始时间");
}

QString startPastMidnightText(const TimetableRound &round)
{
    // All four texts go into one arg() call, so a percent sign in a name is not taken for a
    // placeholder.
    return QStringLiteral("%1 %2 %3 %4 的比赛时间将超出当天（00:00～23:59），不能这样安排！")
        .arg(round.gName, round.sex, round.event, round.label);
}
