/*
 * Turns the choice of a main group and a team into SQL on tb_Group, tb_Team and tb_Ath. A count
 * first asks for the family's groups, then derives the team ids from them by arithmetic, without
 * looking the teams up, and joins one condition per group with OR. The lists share one row reader,
 * which keeps the reason when a query fails.
 */
#include "books/cardrange.h"

#include "core/dataaccess.h"
#include "core/preparedrows.h"
#include "meetdb/teamfamily.h"

namespace {

// A team id is its group's id times 1000 plus the team's number, so numbers run to 999.
constexpr int kCardRangeTeamsPerGroup = 1000;

} // namespace

std::optional<QList<CardRangeItem>> CardRange::items(const QString &sql, const SqlBinds &binds)
{
    QSqlError err;
    const auto rows = queryRows(m_da, sql, binds, &err);
    if (!rows) {
        m_error = err.text();
        return std::nullopt;
    }
    QList<CardRangeItem> out;
    for (const QVariantList &row : *rows)
        out.append({row.value(0).toInt(), row.value(1).toString()});
    return out;
}

std::optional<QList<CardRangeItem>> CardRange::mainGroups()
{
    return items(QStringLiteral("SELECT gID, gName FROM tb_Group WHERE gID > 0 AND gID = GgID ORDER BY gID"), SqlBinds());
}

std::optional<QList<CardRangeItem>> CardRange::teams(int gID)
{
    // The sign-up's test unit is no team of the meet.
    return items(QStringLiteral("SELECT tID, tName FROM tb_Team WHERE gID = :g AND IFNULL(tName, '') <> :test ORDER BY tID"),
                 {{QStringLiteral("g"), gID}, {QStringLiteral("test"), TestTeamName}});
}

std::optional<QList<int>> CardRange::subGroups(int mainGroup)
{
    const auto groups = items(QStringLiteral("SELECT gID, gName FROM tb_Group WHERE GgID = :g AND gID > 0 ORDER BY gID"),
                              {{QStringLiteral("g"), mainGroup}});
    if (!groups)
        return std::nullopt;
    QList<int> out;
    for (const CardRangeItem &g : *groups)
        out.append(g.id);
    return out;
}

QList<int> CardRange::familyTeamIds(const QList<int> &groups, int teamId)
{
    QList<int> out;
    if (teamId < 0)
        return out;
    // Team 3012 over groups 3 and 7 gives 3012 and 7012; the ids are computed, so a group may have
    // no such team.
    for (const int g : groups)
        out.append(g * kCardRangeTeamsPerGroup + teamId % kCardRangeTeamsPerGroup);
    return out;
}

std::optional<qint64> CardRange::athleteCount(int mainGroup, int teamId)
{
    const auto groups = subGroups(mainGroup);
    if (!groups)
        return std::nullopt;
    // Without groups the condition below would be an empty pair of brackets, which is no valid
    // SQL.
    if (groups->isEmpty())
        return 0;
    // Team ids are computed numbers: the conditions are built here, nothing typed goes in.
    QStringList terms;
    if (teamId < 0) {
        // Group 3 covers the ids 3001 to 3999; number 0 is left out.
        for (const int g : *groups)
            terms << QStringLiteral("(tID > %1 AND tID <= %2)").arg(g * kCardRangeTeamsPerGroup).arg(g * kCardRangeTeamsPerGroup + 999);
    } else {
        for (const int t : familyTeamIds(*groups, teamId))
            terms << QStringLiteral("tID = %1").arg(t);
    }
    const auto n = queryNumber(m_da, QStringLiteral("SELECT COUNT(*) FROM tb_Ath WHERE (athID > 0 OR name <> '') AND (%1)")
                                         .arg(terms.join(QStringLiteral(" OR "))));
    if (!n)
        m_error = m_da.lastError().text();
    return n;
}
