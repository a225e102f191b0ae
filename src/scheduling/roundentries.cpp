#include "scheduling/roundentries.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/preparedrows.h"
#include "scheduling/seeding.h"
#include "scheduling/teamseparation.h"
#include "setup/subevents.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

QString roundReadFailure(const QString &what, const QString &why)
{
    return what + QStringLiteral("：") + why;
}

} // namespace

int entryEventID(const RoundKey &round)
{
    if (!round.isSubEventRound())
        return round.eventID;
    return SubEventKey(QString::number(round.eventID), QString::number(round.roundID)).toInt();
}

std::optional<QHash<qint64, RoundEntryUnits>> readEntryUnits(DataAccess &da, const QList<EntryRead> &rounds, int bibDigits,
                                                             QString *error)
{
    QHash<qint64, RoundEntryUnits> out;
    if (rounds.isEmpty())
        return out;
    // The events whose entries are wanted, each once: sub-event rounds share their combined
    // event's entries. The pairs are numbers of the program's own rounds, written into the
    // statement: as bound values a whole meet's pairs (some 1,500 values) took SQLite longer to
    // look up by name while preparing than to read the rows.
    QSet<QPair<int, int>> events;
    QStringList pairs;
    for (const EntryRead &r : rounds) {
        const QPair<int, int> key{r.round.gID, entryEventID(r.round)};
        if (events.contains(key))
            continue;
        events.insert(key);
        pairs << QStringLiteral("(%1, %2)").arg(key.first).arg(key.second);
    }
    // Relay teams enter through their placeholder athletes (negative ids), athletes with their
    // own; which of them a round takes is chosen below, by the round. The rows are put in order
    // here, not by the database: its sort would carry every name along. Each row goes straight
    // into its fields: automatic grouping reads a whole meet's entries.
    struct EntryRow {
        qint64 gID, eventID, tID, athID;
        QString name, eTeam, tName;
    };
    QList<EntryRow> rows;
    QSqlError why;
    const bool read = forEachRow(
        da,
        QStringLiteral("SELECT S.gID, S.eventID, A.athID, A.name, A.eTeam, T.tName, T.tID FROM (VALUES ") + pairs.join(QStringLiteral(", "))
            + QStringLiteral(") AS W INNER JOIN tb_Sign AS S ON S.gID = W.column1 AND S.eventID = W.column2"
                             " INNER JOIN tb_Ath AS A ON A.athID = S.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"),
        {}, [&rows](const SqlRowView &row) {
            rows.append({row.toLongLong(0), row.toLongLong(1), row.toLongLong(6), row.toLongLong(2), row.text(3), row.text(4),
                         row.text(5)});
        },
        &why);
    if (!read) {
        failWith(error, roundReadFailure(QStringLiteral("读取报名"), why.text()));
        return std::nullopt;
    }
    // By event, then by team (tID) and athlete; rows of the same key stay as read.
    QList<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&rows](qsizetype a, qsizetype b) {
        const EntryRow &x = rows.at(a), &y = rows.at(b);
        return std::tie(x.gID, x.eventID, x.tID, x.athID, a) < std::tie(y.gID, y.eventID, y.tID, y.athID, b);
    });
    // The rows of each event, in that order.
    QHash<QPair<int, int>, QPair<qsizetype, qsizetype>> spans;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const EntryRow &row = rows.at(order.at(i));
        const QPair<int, int> key{int(row.gID), int(row.eventID)};
        auto it = spans.find(key);
        if (it == spans.end())
            spans.insert(key, {i, i + 1});
        else
            it->second = i + 1;
    }
    for (const EntryRead &r : rounds) {
        RoundEntryUnits &units = out[r.round.gerID()];
        units.clear();
        const QPair<qsizetype, qsizetype> span = spans.value({r.round.gID, entryEventID(r.round)}, {0, 0});
        // One unit at a time: two units of the same name stay apart, each in its tID place.
        std::optional<qint64> unitID;
        for (qsizetype i = span.first; i < span.second; ++i) {
            const EntryRow &row = rows.at(order.at(i));
            if (r.teamEvent ? row.athID >= 0 : row.athID <= 0)
                continue;
            if (units.isEmpty() || row.tID != unitID)
                units << QList<RoundEntry>();
            unitID = row.tID;
            units.last() << makeRoundEntry(row.athID, row.name, row.eTeam, row.tName, bibDigits);
        }
    }
    return out;
}

QList<RoundEntry> drawRoundEntries(const RoundEntryUnits &units, QRandomGenerator &random)
{
    QList<RoundEntry> entries;
    for (QList<RoundEntry> unit : units) {
        orderRoundEntries(unit, random);
        entries << unit;
    }
    return entries;
}

std::optional<QList<RoundEntry>> readRoundEntries(DataAccess &da, const RoundKey &round, bool teamEvent, int bibDigits,
                                                  QRandomGenerator &random, QString *error)
{
    // The order inside a team is drawn, not left to the database, so that one generator
    // decides every draw of a grouping.
    const std::optional<QHash<qint64, RoundEntryUnits>> read = readEntryUnits(da, {EntryRead{round, teamEvent}}, bibDigits, error);
    if (!read)
        return std::nullopt;
    return drawRoundEntries(read->value(round.gerID()), random);
}

HeatGrid buildRoundHeats(QList<RoundEntry> &entries, int heatCount, LaneDrawState &lanes, bool teamEvent,
                         QRandomGenerator &random)
{
    if (heatCount < 1)
        return HeatGrid();
    const int perHeat = int((entries.size() + heatCount - 1) / heatCount);
    lanes.heatSize = std::max(lanes.heatSize, perHeat);
    HeatGrid grid(heatCount, lanes.heatSize);
    if (lanes.heatSize <= 10 && lanes.eventCode < 50)
        SeparateTeams(grid, entries, teamEvent, lanes, random);
    else
        SpreadTeammates(grid, entries, random);
    grid.setNumbered(true);
    return grid;
}

std::optional<HeatGrid> readGrouping(DataAccess &da, const RoundKey &round, int laneCount, int bibDigits,
                                     QString *error)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT R.athID, A.name, A.eTeam, T.tName, R.sgID, R.LO"
                                       " FROM tb_Team AS T INNER JOIN (tb_Ath AS A INNER JOIN tb_Result AS R"
                                       " ON A.athID = R.athID) ON T.tID = A.tID"
                                       " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r"
                                       " ORDER BY R.sgID, R.LO, R.athID"),
                        {}, {},
                        {{QStringLiteral("g"), round.gID},
                         {QStringLiteral("e"), round.eventID},
                         {QStringLiteral("r"), round.roundID}});
    if (!rs) {
        failWith(error, roundReadFailure(QStringLiteral("读取分组"), da.lastError().text()));
        return std::nullopt;
    }
    struct StoredCell {
        int heat;
        HeatCell cell;
    };
    QList<StoredCell> misplaced;
    HeatGrid grid;
    for (; !rs->Eof(); rs->MoveNext()) {
        const int heat = rs->value(4).toInt();
        if (heat < 1 || heat > MostHeats)
            continue;
        const qint64 athID = rs->value(0).toLongLong();
        const RoundEntry e = makeRoundEntry(athID, rs->text(1), rs->text(2), rs->text(3), bibDigits);
        const int position = rs->value(5).toInt();
        if (heat > grid.heats())
            grid.setHeats(heat);
        if (position < 1 || !grid.isFree(heat, position)) {
            misplaced << StoredCell{heat, HeatCell{e.text, athID}};
            continue;
        }
        grid.setCell(heat, position, HeatCell{e.text, athID});
    }
    // Only after every row stands where it was stored: a row put aside cannot take the place
    // of a later one.
    for (const StoredCell &m : std::as_const(misplaced)) {
        int after = 0;
        for (int p = grid.positions(); p >= 1 && after == 0; --p)
            if (!grid.isFree(m.heat, p))
                after = p;
        grid.setCell(m.heat, after + 1, m.cell);
    }
    if (round.eventCode() < 50)
        grid.ensurePositions(laneCount);
    grid.setNumbered(true);
    return grid;
}
