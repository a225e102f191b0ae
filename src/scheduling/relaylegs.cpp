/*
 * Turns the stored leg rows of relay teams into lists where the index gives the leg. Both readers
 * share one query and one placing rule, so a team looks the same whether it is read alone or with
 * its whole round. Rows are sorted by entry, leg number and rowid, and the placing relies on that
 * order to settle duplicates.
 */
#include "scheduling/relaylegs.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/preparedrows.h"

#include <QSqlError>

namespace {

// The legs of a round's teams with their runners, in each entry's leg order; a leg whose
// runner is gone keeps its place.
std::optional<QList<QVariantList>> relayLegRows(DataAccess &da, const RoundKey &round, const QString &team, QVariantMap binds,
                                                QString *error)
{
    binds.insert(QStringLiteral("g"), round.gID);
    binds.insert(QStringLiteral("e"), round.eventID);
    binds.insert(QStringLiteral("r"), round.roundID);
    QSqlError failure;
    // The text in team is pasted into the WHERE clause, so it must be empty or begin with " AND";
    // its values travel in binds. The rowid at the end of the sort gives rows with equal leg
    // numbers a fixed order.
    const auto rows = queryRows(da,
                                QStringLiteral("SELECT B.TathID, IFNULL(B.bc, 0), B.rowid, IFNULL(B.athID, 0), IFNULL(A.name, ''),"
                                               " IFNULL(A.sex, ''), IFNULL(G.gName, '') FROM tb_BC AS B"
                                               " LEFT JOIN tb_Ath AS A ON A.athID = B.athID LEFT JOIN tb_Team AS T ON T.tID = A.tID"
                                               " LEFT JOIN tb_Group AS G ON G.gID = T.gID"
                                               " WHERE B.gID = :g AND B.eventID = :e AND B.roundID = :r")
                                    + team + QStringLiteral(" ORDER BY B.TathID, IFNULL(B.bc, 0), B.rowid"),
                                SqlBinds(binds), &failure);
    if (!rows)
        failWith(error, QStringLiteral("读取接力棒次失败：") + (failure.isValid() ? failure : da.lastError()).text());
    return rows;
}

StoredRelayLeg storedRelayLeg(const QVariantList &row)
{
    // Column 0, the entry, is left out here because readRelayLegs uses it as the key of its hash.
    return {row.value(1).toInt(),
            RelayLeg{row.value(2).toLongLong(), row.value(3).toLongLong(), row.value(4).toString(), row.value(5).toString(),
                     row.value(6).toString()}};
}

} // namespace

QList<RelayLeg> placeRelayLegs(const QList<StoredRelayLeg> &stored)
{
    QList<RelayLeg> legs;
    QList<RelayLeg> after;
    for (const StoredRelayLeg &s : stored) {
        // The range is tested before the index is used, and a number beyond the current size is
        // free by definition. Stored numbers 0, 1, 4, 4 give legs 1 and 4 with 2 and 3 empty, then
        // the row with 0 and the second 4 at places 5 and 6.
        if (s.bc < 1 || s.bc > RelayLegMost || (s.bc <= legs.size() && !legs.at(s.bc - 1).empty())) {
            after << s.leg;
            continue;
        }
        if (s.bc > legs.size())
            legs.resize(s.bc);
        legs[s.bc - 1] = s.leg;
    }
    return legs + after;
}

std::optional<QHash<qint64, QList<RelayLeg>>> readRelayLegs(DataAccess &da, const RoundKey &round, QString *error)
{
    const auto rows = relayLegRows(da, round, QString(), {}, error);
    if (!rows)
        return std::nullopt;
    QHash<qint64, QList<StoredRelayLeg>> stored;
    // Appending keeps the query's order within each entry, so of two rows with the same leg number
    // the lower rowid gets the place.
    for (const QVariantList &row : *rows)
        stored[row.value(0).toLongLong()] << storedRelayLeg(row);
    QHash<qint64, QList<RelayLeg>> legs;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        legs.insert(it.key(), placeRelayLegs(it.value()));
    return legs;
}

std::optional<QList<RelayLeg>> readTeamRelayLegs(DataAccess &da, const RoundKey &round, int tID, qint64 entry, QString *error)
{
    const auto rows = relayLegRows(da, round, QStringLiteral(" AND B.tID = :t AND B.TathID = :a"),
                                   {{QStringLiteral("t"), tID}, {QStringLiteral("a"), entry}}, error);
    if (!rows)
        return std::nullopt;
    QList<StoredRelayLeg> stored;
    for (const QVariantList &row : *rows)
        stored << storedRelayLeg(row);
    // A team without rows gives an empty list, which differs from the nullopt of a failed read.
    return placeRelayLegs(stored);
}
