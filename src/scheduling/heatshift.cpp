/*
 * Turns changed heat counts into moved start times and then takes the marks away. One query reads
 * the affected rounds, sorted by unit and time, into a list that is walked twice. The first walk
 * works out every new start in memory and can still refuse the whole shift. The second walk writes
 * the starts and strips the marks, so a refusal leaves the table as it was.
 */
#include "scheduling/heatshift.h"

#include "core/dataaccess.h"
#include "scheduling/clocktime.h"

#include <QList>
#include <QVariant>

namespace {

// The condition of the rounds a scope walks (a fragment of our own).
QString shiftScope(ShiftedRounds scope)
{
    // The fragment stands directly beside an AND, so the unrestricted scope still needs a
    // condition, one that holds for every row. The column carries the prefix "R." because the
    // shift query swaps it for "M." in its subquery.
    return scope == ShiftedRounds::Track ? QStringLiteral("R.eventID % 100 < 50") : QStringLiteral("1 = 1");
}

// A mark ends the field: "…<n>".
bool endsInHeatMark(const QString &HJF)
{
    // Accepts the same texts as the SQL pattern '%<%>', so the walks and the queries agree on
    // which rounds are marked.
    return HJF.contains(QLatin1Char('<')) && HJF.endsWith(QLatin1Char('>'));
}

} // namespace

std::optional<int> markedHeatCount(const QString &HJF)
{
    const qsizetype open = HJF.indexOf(QLatin1Char('<'));
    // The search begins behind the "<", so a ">" standing earlier in the text cannot close the
    // mark: "a>b<8>" gives 8.
    const qsizetype close = open < 0 ? -1 : HJF.indexOf(QLatin1Char('>'), open + 1);
    if (close < 0)
        return std::nullopt;
    // Blanks around the number are allowed; an empty mark "<>" or one with letters gives nullopt,
    // not 0.
    bool ok = false;
    const int n = HJF.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<int> roundsWithChangedHeatCount(DataAccess &da, ShiftedRounds scope)
{
    const auto n = queryNumber(
        da, QStringLiteral("SELECT count(*) FROM tb_ER R WHERE R.HJF LIKE '%<%>' AND ") + shiftScope(scope));
    return n ? std::optional<int>(int(*n)) : std::nullopt;
}

HeatShiftOutcome shiftChangedHeatStarts(DataAccess &da, ShiftedRounds scope)
{
    HeatShiftOutcome out;
    struct Round {
        QVariant gID, eventID, roundID;
        int gcID = 0, gN = 0, MpG = 0;
        QString HJF, bsTime, caption;
        QString movedTo; // the new start, when it moves
    };
    // Every round of the scope in a unit that holds a marked round of the scope, and the marked
    // rounds of no unit.
    auto rs = da.OpenRs(
        QStringLiteral(
            "SELECT R.gID, R.eventID, R.roundID, IFNULL(R.gcID, 0), IFNULL(R.gN, 0),"
            " CASE WHEN IFNULL(R.MpG, 0) > 0 THEN R.MpG ELSE IFNULL(V.MpG, 100) END, IFNULL(R.HJF, ''),"
            " IFNULL(R.bsTime, ''), IFNULL(G.gName, ''), IFNULL(V.sex, ''), IFNULL(V.event, ''), IFNULL(R.roundName, '')"
            " FROM ((tb_ER AS R LEFT JOIN tb_Group AS G ON G.gID = R.gID)"
            " LEFT JOIN tb_JBevent AS J ON J.eventID = R.eventID) LEFT JOIN tb_evID AS V ON V.evID = J.evID"
            " WHERE <scope> AND ((IFNULL(R.gcID, 0) > 0 AND EXISTS (SELECT 1 FROM tb_ER AS M WHERE M.HJF LIKE '%<%>'"
            " AND M.gcID = R.gcID AND <markScope>)) OR (IFNULL(R.gcID, 0) = 0 AND R.HJF LIKE '%<%>'))"
            " ORDER BY IFNULL(R.gcID, 0), R.timeID, R.gID, R.eventID, R.roundID"),
        QStringLiteral("scope|markScope"),
        shiftScope(scope) + QLatin1Char('|') + QString(shiftScope(scope)).replace(QStringLiteral("R."), QStringLiteral("M.")));
    if (!rs) {
        out.ok = false;
        return out;
    }
    QList<Round> rounds;
    for (; !rs->Eof(); rs->MoveNext())
        rounds.append({rs->value(0), rs->value(1), rs->value(2), rs->value(3).toInt(), rs->value(4).toInt(),
                       rs->value(5).toInt(), rs->text(6), rs->text(7),
                       (rs->text(8) + QLatin1Char(' ') + rs->text(9) + rs->text(10) + QLatin1Char(' ') + rs->text(11))
                           .trimmed(),
                       QString()});
    // The list holds all that is needed, so the reader is released before the updates to the same
    // table.
    rs.reset();

    // Every new start first: a start that would leave its day stops the whole shift.
    int unit = -1;
    // Minutes gathered so far in the current unit; they start again at 0 with each new gcID, which
    // works because the query sorts by it.
    int shift = 0;
    for (Round &r : rounds) {
        if (r.gcID != unit) {
            unit = r.gcID;
            shift = 0;
        }
        // A round moves by the changes before it, its own being added further down. With MpG 5, gN
        // 8 and the mark "<6>" the shift grows by 5 × (8 − 6) = 10, so a following 09:00 becomes
        // 09:10 while the marked round keeps its start.
        if (shift != 0 && unit > 0 && clockMinutes(r.bsTime)) {
            const std::optional<QString> moved = movedClock(r.bsTime, shift);
            // Returns before the first write. ok stays true here, so the caller has to look at
            // pastDay as well.
            if (!moved) {
                out.pastDay = r.caption;
                return out;
            }
            r.movedTo = *moved;
        }
        if (!endsInHeatMark(r.HJF) || unit <= 0)
            continue;
        ++out.marked;
        // A mark without a readable number is counted and later stripped, but moves nothing.
        if (const auto old = markedHeatCount(r.HJF))
            shift += r.MpG * (r.gN - *old);
    }

    // A column name cannot be bound as a value, so it goes in through the placeholder while the
    // rest is bound.
    const auto setColumn = [&da](const Round &r, const QString &column, const QString &value) {
        da.ExecSql(QStringLiteral("UPDATE tb_ER SET <column> = :v WHERE gID = :g AND eventID = :e AND roundID = :r"),
                   QStringLiteral("column"), column,
                   {{QStringLiteral("v"), value}, {QStringLiteral("g"), r.gID}, {QStringLiteral("e"), r.eventID},
                    {QStringLiteral("r"), r.roundID}});
    };
    for (const Round &r : rounds) {
        if (!r.movedTo.isEmpty())
            setColumn(r, QStringLiteral("bsTime"), r.movedTo);
        // Cutting at the first "<" takes several marks off at once: "A<6><8>" becomes "A".
        if (endsInHeatMark(r.HJF))
            setColumn(r, QStringLiteral("HJF"), r.HJF.left(r.HJF.indexOf(QLatin1Char('<'))));
    }
    return out;
}

QString pastDayText(const QString &round)
{
    return round + QStringLiteral(" 的比赛时间调整后将超出当天（00:00～23:59）！");
}
