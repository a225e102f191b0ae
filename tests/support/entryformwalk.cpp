/*
 * Loads each unit of each main group into one entry sheet, gathers the athlete ids, team ids and
 * ticks from its grid, and compares them with what plain queries on the same database return. The
 * sheet is reused, so a group must be chosen before its units are listed and a unit loaded before
 * the grid is read. A failed read goes into the misses and the walk moves on, except that without
 * the main groups it ends at once.
 */
#include "support/entryformwalk.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "entries/signsheet.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

// The ids of a unit's tb_Ath rows on one side of 0 in the family GgID, in id order, read
// around the form.
QList<qint64> walkUnitIds(const QSqlDatabase &db, int GgID, const QString &unit, bool teams, QString *error)
{
    QSqlQuery q(db);
    // The comparison sign cannot be a bound value, so it goes into the text: teams take the ids
    // below 0, athletes those above, and 0 falls on neither side.
    q.prepare(QStringLiteral("SELECT a.athID FROM tb_Ath a JOIN tb_Team t ON t.tID = a.tID JOIN tb_Group g ON g.gID = t.gID "
                             "WHERE g.GgID = ? AND g.gID > 0 AND t.tName = ? AND a.athID %1 0 ORDER BY a.athID")
                  .arg(teams ? QLatin1Char('<') : QLatin1Char('>')));
    q.addBindValue(GgID);
    q.addBindValue(unit);
    QList<qint64> ids;
    // A failed query has no rows to step through, so the list comes back empty and the error text
    // tells that from a unit without rows.
    if (!q.exec())
        *error = q.lastError().text();
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

int walkUnitEntries(const QSqlDatabase &db, int GgID, const QString &unit, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM tb_Sign s JOIN tb_Ath a ON a.athID = s.athID JOIN tb_Team t ON t.tID = a.tID "
                             "JOIN tb_Group g ON g.gID = t.gID WHERE g.GgID = ? AND g.gID > 0 AND t.tName = ?"));
    q.addBindValue(GgID);
    q.addBindValue(unit);
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        // No count of ticks can equal -1, so a failed read also shows as a mismatch.
        return -1;
    }
    return q.value(0).toInt();
}

QString walkIds(const QList<qint64> &ids)
{
    QStringList texts;
    for (const qint64 id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

} // namespace

EntryFormWalk walkEntryForm(const QSqlDatabase &db)
{
    EntryFormWalk walk;
    DataAccess da(db);
    AppContext ctx;
    ctx.NextTmpAthID = -1;
    SignSheet sheet(da, ctx);
    QString error;
    const auto mainGroups = readMainGroups(da, &error);
    if (!mainGroups) {
        walk.misses << QStringLiteral("main groups: ") + error;
        return walk;
    }
    for (const MainGroupItem &group : *mainGroups) {
        const auto units = sheet.chooseGroup(group.GgID, SignGridMode::Entry, &error) ? sheet.unitNames(&error) : std::nullopt;
        if (!units) {
            walk.misses << group.gName + QStringLiteral(": ") + error;
            continue;
        }
        for (const QString &unit : *units) {
            const QString where = group.gName + QLatin1Char(' ') + unit + QStringLiteral(": ");
            if (!sheet.LoadTeamEntries(unit, &error)) {
                walk.misses << where + error;
                continue;
            }
            ++walk.units;
            const SignGrid g = sheet.signGrid();
            GridModel &grid = sheet.grid();
            QList<qint64> athletes;
            QList<qint64> teams;
            int marks = 0;
            for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
                const SignRowKind kind = g.rowKind(r);
                if (kind == SignRowKind::Athlete)
                    athletes << grid.rowData(r).toLongLong();
                else if (kind == SignRowKind::Team && grid.rowData(r).toLongLong() != 0)
                    teams << grid.rowData(r).toLongLong();
                // Ticks are counted in all rows below the fixed ones, team rows too, since
                // walkUnitEntries counts the entries of athletes with ids of either sign.
                for (int c = g.firstEventCol(); c <= g.lastEventCol(); ++c) {
                    const QString text = grid.text(r, c);
                    if (text == SignText::Tick || text == SignText::TestMark || text == SignText::SpecialMark)
                        ++marks;
                }
            }
            // The queries return ids in ascending order, so the grid's must be too. Repeats are
            // kept: rows 7, 5, 5 become 5,5,7 and differ from a held 5,7.
            std::sort(athletes.begin(), athletes.end());
            std::sort(teams.begin(), teams.end());
            walk.athletes += int(athletes.size());
            // Shared by the three reads; a later failure replaces the text of an earlier one. The
            // comparisons run even after a failure, so one unit can add several misses.
            QString readError;
            const QList<qint64> heldAthletes = walkUnitIds(db, group.GgID, unit, false, &readError);
            const QList<qint64> heldTeams = walkUnitIds(db, group.GgID, unit, true, &readError);
            const int entries = walkUnitEntries(db, group.GgID, unit, &readError);
            if (!readError.isEmpty())
                walk.misses << where + readError;
            if (athletes != heldAthletes)
                walk.misses << where + QStringLiteral("athletes %1 shown, %2 held").arg(walkIds(athletes), walkIds(heldAthletes));
            if (teams != heldTeams)
                walk.misses << where + QStringLiteral("teams %1 shown, %2 held").arg(walkIds(teams), walkIds(heldTeams));
            if (marks != entries)
                walk.misses << where + QStringLiteral("%1 entries ticked, %2 held").arg(marks).arg(entries);
        }
    }
    return walk;
}
