/*
 * Turns the rounds stored in tb_ER into timetable rows for the competition units of tb_GC, and
 * writes back unit starts, meet days and the running order. One SELECT feeds a row reader that
 * derives key, label, duration and order key; the loaders sort its rows into units or unscheduled
 * lists, track and field apart. Captions, finals counts and unit starts are then worked out from
 * those loaded rows without another query. Loaders return nullopt for a failed read, so an empty
 * list means there was nothing to show. Rebuilding the units and renumbering the rounds each run
 * inside a SqlBatch.
 */
#include "scheduling/timetable.h"

#include "core/dataaccess.h"
#include "core/preparedrows.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "meetdb/competitionunits.h"
#include "scheduling/clocktime.h"
#include "setup/subevents.h"

#include <algorithm>
#include <functional>

// The cell text up to and including the day character, so "5月1日上午" gives "5月1日"; a cell without
// that character comes back whole.
QString TimetableUnit::day() const
{
    const qsizetype at = GameCell.indexOf(QStringLiteral("日"));
    return at < 0 ? GameCell : GameCell.left(at + 1);
}

std::optional<QList<TimetableUnit>> readTimetableUnits(DataAccess &da)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT gcID, GameCell, gcTime, gcTimeF FROM tb_GC WHERE gcID >= 1 ORDER BY gcID"));
    if (!rs)
        return std::nullopt;
    QList<TimetableUnit> units;
    for (; !rs->Eof(); rs->MoveNext())
        units.append({rs->value(0).toInt(), rs->text(1), rs->text(2), rs->text(3)});
    return units;
}

std::optional<bool> meetHasRounds(DataAccess &da)
{
    const std::optional<qint64> n = queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_ER"));
    if (!n)
        return std::nullopt;
    return *n > 0;
}

// The event's last two digits weigh most, then the round, then sex plus group: group 3, 女, event
// 205, round 2 gives 3 + 20 + 200 + 5000 = 5223. In a list, rounds from 10 up count as 8, which
// keeps them below the thousands that separate events; elsewhere round 12 adds its full 1200.
qint64 timetableOrderKey(int gID, const QString &sex, int eventID, int roundID, bool inList)
{
    const int s = sex.startsWith(QStringLiteral("男")) ? 10 : sex.startsWith(QStringLiteral("女")) ? 20 : 30;
    const int r = inList && roundID >= 10 ? 8 : roundID;
    return qint64(gID) + s + 100LL * r + 1000LL * (eventID % 100);
}

// The sort is stable, so rounds with equal keys stay in the order they arrived in; callers rely on
// that to settle ties.
void sortUnscheduled(QList<TimetableRound> &rounds, bool byOrderKey)
{
    std::stable_sort(rounds.begin(), rounds.end(), [byOrderKey](const TimetableRound &a, const TimetableRound &b) {
        return byOrderKey ? a.orderKey < b.orderKey : a.gerID < b.gerID;
    });
}

QString timetableRoundLabel(const QString &roundName, int roundID, const QString &subEventName)
{
    if (roundID >= 10)
        return subEventName;
    // Round 6 keeps two characters so that "预决赛" becomes "预决", which isTimetableFinal counts as a
    // final; cut to "预" it would pass for a heat round.
    if (roundID == 6 && roundName.startsWith(QStringLiteral("预")))
        return roundName.left(2);
    return roundName.left(1);
}

bool isTimetableFinal(const TimetableRound &round)
{
    if (round.isSubEvent()) {
        // "k/n": the last sub-event of its combined event when k equals n.
        const QStringList parts = round.roundName.split(QLatin1Char('/'));
        // The halves are compared as text after trimming: "10/10" is a final, "3/10" is not, and
        // neither is a name with an empty half.
        return parts.size() == 2 && !parts[0].trimmed().isEmpty() && parts[0].trimmed() == parts[1].trimmed();
    }
    return round.label == QStringLiteral("决") || round.label == QStringLiteral("预决");
}

int timetableFinalsCount(const QList<TimetableRound> &rounds)
{
    return int(std::count_if(rounds.begin(), rounds.end(), isTimetableFinal));
}

QString timetableCaption(const TimetableUnit &unit, TimetableKind kind, int finals)
{
    QString cell = unit.GameCell;
    // Drops just the word for weekday and leaves the day's own character, so "5月1日星期五上午" shows as
    // "5月1日五上午".
    cell.remove(QStringLiteral("星期"));
    return cell + (kind == TimetableKind::Track ? QStringLiteral("（径赛）") : QStringLiteral("（田赛）"))
           + QStringLiteral(" %1项决").arg(finals);
}

namespace {

// A start as the grids show it: "8:30" becomes "08:30".
QString paddedStart(const QString &start)
{
    // Goes by length alone: a four-character text gets the zero, an empty or longer one passes
    // unchanged.
    return start.size() == 4 ? QStringLiteral("0") + start : start;
}

// readTimetableRounds picks these columns by position, 0 to 14, so a column added or moved here
// must be matched there. The inner joins leave out a round whose group or event has no row, and
// IFNULL turns a round without a unit into unit 0.
const QString kTimetableSelect = QStringLiteral(
    "SELECT tb_Group.gName, vw_XM.sex, vw_XM.event, tb_ER.roundName, tb_ER.gN, vw_XM.MpG, tb_ER.bsTime,"
    " tb_ER.gID, tb_ER.eventID, tb_ER.roundID, tb_ER.timeID, tb_ER.athN, tb_ER.sgbTimes, IFNULL(tb_ER.gcID, 0), vw_XM.TF"
    " FROM (tb_Group INNER JOIN tb_ER ON tb_Group.gID = tb_ER.gID)"
    " INNER JOIN vw_XM ON tb_ER.gID = vw_XM.gID AND tb_ER.eventID = vw_XM.eventID");
const QString kTimetableListOrder = QStringLiteral(" ORDER BY tb_ER.gID, tb_ER.eventID, tb_ER.roundID");
// Position in the unit comes first, so the first row of a unit is its opening round;
// timetableUnitStart depends on this.
const QString kTimetableUnitOrder = QStringLiteral(" ORDER BY tb_ER.timeID, tb_ER.gID, tb_ER.eventID, tb_ER.roundID");

// Reads the rounds of a statement built on kTimetableSelect and hands each to take with its unit
// and kind; a round of no unit is a list row (its order key as the lists count it).
bool readTimetableRounds(DataAccess &da, const QString &sql, const SqlBinds &binds,
                         const std::function<void(int gcID, TimetableKind kind, TimetableRound &&round)> &take)
{
    // Read forward once, each field straight into the row: the window and the placing of
    // every round read the whole meet's rounds at each load.
    QSqlError why;
    const bool read = forEachQueryRow(da, sql, binds, [&take](const QueryRow &q) {
        TimetableRound r;
        r.gName = q.text(0);
        r.sex = q.text(1).left(1);
        r.roundName = q.text(3);
        r.gN = int(q.number(4));
        r.MpG = int(q.number(5));
        r.bsTime = paddedStart(q.text(6));
        r.gID = int(q.number(7));
        r.eventID = int(q.number(8));
        r.roundID = int(q.number(9));
        r.timeID = int(q.number(10));
        r.athN = int(q.number(11));
        r.sgbTimes = q.text(12);
        const int gcID = int(q.number(13));
        const TimetableKind kind = q.text(14) == QStringLiteral("田赛") ? TimetableKind::Field : TimetableKind::Track;
        // Packs the three keys into one number that sorts by group, event, round: 3, 205, 2 gives
        // 3020502. Rounds below 100 and events below 10000 keep the fields from overlapping, and
        // the casts make the products 64-bit before they can overflow.
        r.gerID = qint64(r.gID) * 1000000 + qint64(r.eventID) * 100 + r.roundID;
        if (r.isSubEvent()) {
            r.event = SubEventName(r.eventID, r.roundID);
            if (r.event.isEmpty())
                r.event = q.text(2);
        } else {
            r.event = q.text(2);
        }
        // Needs r.event filled in first, because a round from 10 up takes the event name as its
        // label.
        r.label = timetableRoundLabel(r.roundName, r.roundID, r.event);
        // Track time grows with gN, field time with athN: an MpG of 4 gives 24 for a track round
        // with gN 6, however many athletes it has.
        r.duration = r.MpG * (kind == TimetableKind::Track ? r.gN : r.athN);
        r.orderKey = timetableOrderKey(r.gID, r.sex, r.eventID, r.roundID, gcID == 0);
        take(gcID, kind, std::move(r));
    }, &why);
    // Rows may already have gone to take when the read breaks off, so callers must drop what they
    // collected on false; the reason is kept in da.
    if (!read)
        da.noteReadFailure(why);
    return read;
}

std::optional<QList<TimetableRound>> loadTimetableRounds(DataAccess &da, int gcID, TimetableKind kind, bool inList)
{
    QList<TimetableRound> rounds;
    const bool read = readTimetableRounds(
        da, kTimetableSelect + QStringLiteral(" WHERE IFNULL(tb_ER.gcID, 0) = :gcID AND vw_XM.TF = :TF")
                + (inList ? kTimetableListOrder : kTimetableUnitOrder),
        {{QStringLiteral("gcID"), gcID},
         {QStringLiteral("TF"), kind == TimetableKind::Track ? QStringLiteral("径赛") : QStringLiteral("田赛")}},
        [&rounds](int, TimetableKind, TimetableRound &&r) { rounds.append(std::move(r)); });
    if (!read)
        return std::nullopt;
    return rounds;
}

} // namespace

std::optional<QList<TimetableRound>> LoadUnitRounds(DataAccess &da, int gcID, TimetableKind kind)
{
    return loadTimetableRounds(da, gcID, kind, false);
}

// Gets every unit and both unscheduled lists from one statement instead of one query per unit and
// kind.
std::optional<TimetableRows> loadTimetableRows(DataAccess &da, bool byOrderKey)
{
    TimetableRows rows;
    const bool read = readTimetableRounds(
        da, kTimetableSelect + QStringLiteral(" WHERE vw_XM.TF IN ('径赛', '田赛')") + kTimetableUnitOrder, {},
        [&rows](int gcID, TimetableKind kind, TimetableRound &&r) {
            if (gcID == 0)
                rows.unscheduled[kind == TimetableKind::Track ? 0 : 1].append(std::move(r));
            else
                rows.units[TimetableRows::key(gcID, kind)].append(std::move(r));
        });
    if (!read)
        return std::nullopt;
    for (QList<TimetableRound> &list : rows.unscheduled) {
        // The lists read in group, event and round order before the chosen order is applied.
        sortUnscheduled(list, false);
        // Sub-events 11 and 12 of one event share an order key, since both count as round 8 in a
        // list. The stable second sort leaves them in the key order just set, the same result
        // LoadUnscheduled gets from its SQL order.
        if (byOrderKey)
            sortUnscheduled(list, true);
    }
    return rows;
}

std::optional<QList<TimetableRound>> LoadUnscheduled(DataAccess &da, TimetableKind kind, bool byOrderKey)
{
    std::optional<QList<TimetableRound>> rounds = loadTimetableRounds(da, 0, kind, true);
    if (rounds)
        sortUnscheduled(*rounds, byOrderKey);
    return rounds;
}

// Tries the first round's start, then the unit's stored start for this kind, then a default for
// morning or afternoon. A text that clockMinutes cannot read falls through to the next source. The
// rounds must be in unit order.
QString timetableUnitStart(const TimetableUnit &unit, TimetableKind kind, const QList<TimetableRound> &rounds)
{
    if (!rounds.isEmpty() && clockMinutes(rounds.first().bsTime))
        return *clockText(*clockMinutes(rounds.first().bsTime));
    const QString stored = kind == TimetableKind::Track ? unit.gcTime : unit.gcTimeF;
    if (const std::optional<int> m = clockMinutes(stored))
        return *clockText(*m);
    return unit.isMorning() ? QStringLiteral("08:30") : QStringLiteral("14:30");
}

bool storeUnitStart(DataAccess &da, int gcID, TimetableKind kind, const QString &start)
{
    // A column name cannot be bound as a parameter, so it is inserted from two fixed names; the
    // start and the unit are bound, and the start is stored as given.
    return da.RunSql(QStringLiteral("UPDATE tb_GC SET %1 = :start WHERE gcID = :gcID")
                         .arg(kind == TimetableKind::Track ? QStringLiteral("gcTime") : QStringLiteral("gcTimeF")),
                     {}, {}, {{QStringLiteral("start"), start}, {QStringLiteral("gcID"), gcID}});
}

QString invalidMeetEndText() { return QStringLiteral("无效的比赛结束日期！"); }

// Keeps the length of the meet: 1 to 3 May moved to 10 May ends on 12 May. An invalid old date, or
// an end before its start, counts as length 0 and gives a one-day meet.
QDate meetEndForNewStart(const QDate &oldStart, const QDate &oldEnd, const QDate &newStart)
{
    const qint64 length = oldStart.isValid() && oldEnd.isValid() ? std::max<qint64>(0, oldStart.daysTo(oldEnd)) : 0;
    return newStart.addDays(length);
}

// Both end days count, so a limit of 10 days allows a difference of 9; for a longer meet the last
// allowed day is returned. An end before the start has a negative difference and yields nullopt
// here.
std::optional<QDate> refusedMeetEnd(const QDate &start, const QDate &end)
{
    if (start.daysTo(end) >= kMaxMeetDays)
        return start.addDays(kMaxMeetDays - 1);
    return std::nullopt;
}

QDate meetDateSetting(DataAccess &da, const QString &name)
{
    const QString text = SettingsRows(da).read(SysRowKey::byNameOnly(name));
    const std::optional<QDateTime> date = dateFromText(text);
    return date ? date->date() : QDate();
}

bool rebuildTimetableUnits(DataAccess &da, const QDate &start, const QDate &end, QString *error)
{
    // The dates are checked before the guard is asked and before the batch opens, so a refused
    // range leaves the database untouched.
    const QList<CompetitionUnit> units = competitionUnitsOf(start, end);
    if (units.isEmpty() || start.daysTo(end) >= kMaxMeetDays) {
        if (error)
            *error = invalidMeetEndText();
        return false;
    }
    // A round that has run never loses its unit with its day: asked before anything is written.
    TypedRoundsGuard guard = meetDaysGuard(da, start, end);
    if (!guard.goesAhead(error))
        return false;
    SqlBatch batch(da);
    SettingsRows rows(da);
    // Each step runs only while the ones before it succeeded, so the reason kept is the first.
    QString changed;
    const bool written = guard.applyIn(&changed)
                         && rows.write(SysRowKey::byNameOnly(QStringLiteral("dateS")), start.toString(QStringLiteral("yyyy-MM-dd")))
                         && rows.write(SysRowKey::byNameOnly(QStringLiteral("dateE")), end.toString(QStringLiteral("yyyy-MM-dd")))
                         && writeCompetitionUnits(da, units) && dropUnitsBeyond(da, units);
    if (!written && da.RunSqlNu == 0)
        da.RunSqlNu = 1; // a settings write that failed without counting still fails the batch
    if (batch.finish())
        return true;
    // The guard's own message goes first, then the batch's error, and da's last error when the
    // batch has no text.
    if (error)
        *error = !changed.isEmpty()                   ? changed
                 : batch.error().text().isEmpty() ? da.lastError().text()
                                                  : batch.error().text();
    return false;
}

bool RenumberTimeID(DataAccess &da, QString *error)
{
    // For every unit, track (eventID mod 100 below 50) and field apart, the rounds in timeID
    // order take 1, 2, …; the combined-event totals (eventID mod 1000 from 400) keep theirs.
    // Equal positions keep the order of their keys, so the numbering is the same every time.
    SqlBatch batch(da);
    // Positions 2, 5, 5 become 1, 2, 3. Rounds without a unit fail the IN test and keep their
    // timeID. IS NOT also compares NULL, so a round with no position yet gets one, while rows that
    // already hold their number are not written.
    da.ExecSql(QStringLiteral(
        "UPDATE tb_ER SET timeID = r.n FROM ("
        " SELECT gID AS g, eventID AS e, roundID AS d, ROW_NUMBER() OVER ("
        "  PARTITION BY gcID, (eventID % 100) < 50 ORDER BY timeID, gID, eventID, roundID) AS n"
        " FROM tb_ER WHERE eventID % 1000 < 400 AND gcID IN (SELECT gcID FROM tb_GC WHERE gcID >= 1)) AS r"
        " WHERE tb_ER.gID = r.g AND tb_ER.eventID = r.e AND tb_ER.roundID = r.d"
        " AND tb_ER.timeID IS NOT r.n"));
    if (batch.finish())
        return true;
    if (error)
        *error = batch.error().text().isEmpty() ? da.lastError().text() : batch.error().text();
    return false;
}

// Both limits are inclusive; on a strip shorter than the two minimums together, no position is
// allowed.
bool splitterPositionAllowed(int y, int stripHeight)
{
    return y >= kSplitterTopMin && stripHeight - y >= kFieldHalfMin;
}

// Scroll steps are one unit wide: a strip of 1000 with 600 visible and units of 150 hides 400,
// giving 400 / 150 + 1 = 3 steps, enough to reach the end. The result is -1 when the strip fits,
// or when the unit width is not positive, which also keeps the division from a zero divisor.
int unitStripScrollMaximum(int stripWidth, int visibleWidth, int unitWidth)
{
    if (stripWidth <= visibleWidth || unitWidth <= 0)
        return -1;
    return (stripWidth - visibleWidth) / unitWidth + 1;
}
