/*
 * Draws the award choices of a generated meet from g.random and stores them through growthRun.
 * Teams and athletes are read before anything is written, tb_ExCoach is emptied, then units, their
 * coaches, athletes and the book's chapters are marked in turn. The first query that fails ends
 * the run with false.
 */
#include "awardsgrowth.h"

#include "books/fairplayawards.h"

namespace largemeet {

bool growAwards(GrowthContext &g, QString *error)
{
    const auto teams = growthRows(g.da, QStringLiteral("SELECT t.tID, g.GgID = g.gID, IFNULL(t.coacher, '') FROM tb_Team t"
                                                       " JOIN tb_Group g ON g.gID = t.gID ORDER BY t.tID"),
                                  {}, error);
    // Both lists come ordered by id, so the draws below meet the rows in a fixed order.
    const auto athletes = teams ? growthRows(g.da, QStringLiteral("SELECT athID FROM tb_Ath WHERE athID > 0 ORDER BY athID"), {}, error)
                                : std::nullopt;
    // The choices are this step's alone.
    if (!athletes || !growthRun(g.da, QStringLiteral("DELETE FROM tb_ExCoach"), {}, error))
        return false;
    for (const QVariantList &team : *teams) {
        const qint64 tID = team.at(0).toLongLong();
        if (g.random.bounded(5) == 0 && !growthRun(g.da, QStringLiteral("UPDATE tb_Team SET sel = 1 WHERE tID = ?"), {tID}, error))
            return false;
        const QStringList coaches = splitCoachList(team.at(2).toString());
        // The last draw happens only for a unit that passes the first two tests, so the data
        // decides how many numbers are drawn.
        if (!team.at(1).toBool() || coaches.isEmpty() || g.random.bounded(4) != 0)
            continue;
        // One coach, or two when the unit lists more; each at its place in the list.
        QList<int> chosen{int(g.random.bounded(int(coaches.size())))};
        // Stepping on by one and wrapping gives a different second coach: of three, place 2 is
        // joined by (2 + 1) % 3 = 0.
        if (coaches.size() > 1 && g.random.bounded(2) == 0)
            chosen << (chosen.first() + 1) % int(coaches.size());
        for (const int pos : chosen)
            if (!growthRun(g.da, QStringLiteral("INSERT INTO tb_ExCoach (tID, Coach, Pos) VALUES (?, ?, ?)"),
                           {tID, coaches.at(pos), pos}, error))
                return false;
    }
    for (const QVariantList &athlete : *athletes)
        if (g.random.bounded(25) == 0
            && !growthRun(g.da, QStringLiteral("UPDATE tb_Ath SET sel = 1 WHERE athID = ?"), {athlete.at(0)}, error))
            return false;
    return growthRun(g.da, QStringLiteral("UPDATE tb_book SET chSel = 1 WHERE bID = 2"), {}, error);
}

} // namespace largemeet
