#include "scheduling/roundentries.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "scheduling/seeding.h"
#include "scheduling/teamseparation.h"
#include "setup/subevents.h"

#include <QRandomGenerator>
#include <algorithm>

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

std::optional<QList<RoundEntry>> readRoundEntries(DataAccess &da, const RoundKey &round, bool teamEvent, int bibDigits,
                                                  QRandomGenerator &random, QString *error)
{
    // Relay teams enter through their placeholder athletes (negative ids), athletes with their
    // own. The order inside a team is drawn below, not by the database, so that one generator
    // decides every draw of a grouping.
    const QString sql =
        QStringLiteral("SELECT A.athID, A.name, A.eTeam, T.tName, T.tID"
                       " FROM tb_Team AS T INNER JOIN (tb_Ath AS A INNER JOIN tb_Sign AS S ON A.athID = S.athID)"
                       " ON T.tID = A.tID"
                       " WHERE S.gID = :g AND S.eventID = :e AND A.athID <cmp> 0"
                       " ORDER BY T.tID, A.athID");
    auto rs = da.OpenRs(sql, QStringLiteral("cmp"), teamEvent ? QStringLiteral("<") : QStringLiteral(">"),
                        {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), entryEventID(round)}});
    if (!rs) {
        failWith(error, roundReadFailure(QStringLiteral("读取报名"), da.lastError().text()));
        return std::nullopt;
    }
    // One unit at a time: two units of the same name stay apart, each in its tID place.
    QList<RoundEntry> entries;
    QList<RoundEntry> unit;
    QVariant unitID;
    const auto takeUnit = [&] {
        orderRoundEntries(unit, random);
        entries << unit;
        unit.clear();
    };
    for (; !rs->Eof(); rs->MoveNext()) {
        if (!unit.isEmpty() && rs->value(4) != unitID)
            takeUnit();
        unitID = rs->value(4);
        unit << makeRoundEntry(rs->value(0).toLongLong(), rs->text(1), rs->text(2), rs->text(3), bibDigits);
    }
    takeUnit();
    return entries;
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
