/*
 * Reads and writes the award ticks through one DataAccess. Teams and athletes carry the tick in
 * their own row, so ticking is an update; a coach is only a name inside a unit's text, so the tick
 * is a stored row, matched by unit id and name. Listing the coaches therefore also writes: it
 * splits the texts, matches the stored rows and removes those left without a name. Failures leave
 * their reason in one shared text, which a later success does not clear.
 */
#include "books/fairplayawards.h"

#include "core/dataaccess.h"
#include "core/recordset.h"

#include <QHash>
#include <QSet>

// The first mention of a name decides its place: "张三、李四、张三" gives 张三 at 0 and 李四 at 1.
QStringList splitCoachList(const QString &coacher)
{
    QStringList names;
    const QString list = coacher.trimmed();
    if (list.isEmpty())
        return names;
    for (const QString &piece : list.split(QStringLiteral("、"))) {
        const QString name = piece.trimmed();
        // "张三、、李四" or a name typed twice names no further coach.
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

// Returns false so that a caller can report and leave in one statement. It reads the database's
// last error, so call it before another statement runs.
bool FairPlayAwards::fail(const QString &what)
{
    m_error = what + m_da.lastError().text();
    return false;
}

std::optional<QList<CoachChoice>> FairPlayAwards::coaches()
{
    const auto teams = m_da.OpenRs(QStringLiteral("SELECT g.gName, t.tName, t.coacher, t.tID FROM tb_Group g"
                                                  " INNER JOIN tb_Team t ON g.gID = t.gID WHERE g.gID = g.GgID ORDER BY t.tID"));
    if (!teams) {
        fail(QStringLiteral("教练名单读取失败："));
        return std::nullopt;
    }
    const auto stored = m_da.OpenRs(QStringLiteral("SELECT tID, Coach FROM tb_ExCoach"));
    if (!stored) {
        fail(QStringLiteral("优秀教练读取失败："));
        return std::nullopt;
    }
    // Keyed by unit and name together, since two units may have coaches of the same name. The
    // stored place is not read: the current list decides it.
    QSet<QPair<int, QString>> chosen;
    for (; !stored->Eof(); stored->MoveNext())
        chosen.insert({stored->value(0).toInt(), stored->text(1)});

    QList<CoachChoice> list;
    // Units with an empty coach list add nothing to the choices, so their ids are kept apart for
    // the clean-up.
    QList<int> listed;
    for (; !teams->Eof(); teams->MoveNext()) {
        const int tID = teams->value(QStringLiteral("tID")).toInt();
        listed.append(tID);
        const QStringList names = splitCoachList(teams->text(QStringLiteral("coacher")));
        for (int i = 0; i < names.size(); ++i)
            list.append({tID, teams->text(QStringLiteral("gName")), teams->text(QStringLiteral("tName")), names.at(i), i,
                         chosen.contains({tID, names.at(i)})});
    }
    // The ticks are already set here: a stale row matches no name in the list, so deleting it
    // changes none.
    if (!deleteStaleCoaches(list, listed))
        return std::nullopt;
    return list;
}

bool FairPlayAwards::deleteStaleCoaches(const QList<CoachChoice> &list, const QList<int> &teams)
{
    // A choice stays only while its coach is still in the unit's list; a unit whose list is
    // now empty keeps none.
    QHash<int, QStringList> names;
    for (const CoachChoice &c : list)
        names[c.tID].append(c.coach);
    QSqlError why;
    const bool ok = runAsOneBatch(
        m_da,
        [&] {
            for (const int tID : teams) {
                // For a unit with two coaches the statement ends in NOT IN (:c0, :c1); with none
                // the name condition is dropped and every row of the unit goes.
                const QStringList kept = names.value(tID);
                QStringList marks;
                QVariantMap binds{{QStringLiteral("t"), tID}};
                for (int i = 0; i < kept.size(); ++i) {
                    marks << QStringLiteral(":c%1").arg(i);
                    binds.insert(QStringLiteral("c%1").arg(i), kept.at(i));
                }
                QString sql = QStringLiteral("DELETE FROM tb_ExCoach WHERE tID = :t");
                // A NULL name would make NOT IN yield NULL and the row would survive; as an empty
                // text it matches no kept name and is deleted.
                if (!marks.isEmpty())
                    sql += QStringLiteral(" AND IFNULL(Coach, '') NOT IN (%1)").arg(marks.join(QStringLiteral(", ")));
                if (!m_da.ExecSql(sql, {}, {}, SqlBinds(binds)))
                    return false;
            }
            return true;
        },
        &why);
    if (!ok)
        m_error = QStringLiteral("已不在教练名单中的优秀教练未能删除：") + why.text();
    return ok;
}

std::optional<QList<FairPlayTeam>> FairPlayAwards::teams()
{
    // The count is a subquery per unit, so a unit without chosen athletes still appears, with 0.
    // Fields are read by position below, so the column order matters.
    const auto rs = m_da.OpenRs(QStringLiteral("SELECT t.tID, g.gName, t.tName, t.sel,"
                                               " (SELECT COUNT(a.athID) FROM tb_Ath a WHERE a.tID = t.tID AND a.sel = 1) AS FSRS"
                                               " FROM tb_Group g INNER JOIN tb_Team t ON g.gID = t.gID ORDER BY t.gID, t.tID"));
    if (!rs) {
        fail(QStringLiteral("代表队读取失败："));
        return std::nullopt;
    }
    QList<FairPlayTeam> list;
    for (; !rs->Eof(); rs->MoveNext())
        list.append({rs->value(0).toInt(), rs->text(1), rs->text(2), rs->value(3).toInt() == 1, rs->value(4).toInt()});
    return list;
}

std::optional<QList<FairPlayAthlete>> FairPlayAwards::athletes(int tID)
{
    const auto rs = m_da.OpenRs(
        QStringLiteral("SELECT athID, name, sex, sel FROM tb_Ath WHERE athID >= 0 AND tID = :t ORDER BY sex, name"), {}, {},
        SqlBinds{{QStringLiteral("t"), tID}});
    if (!rs) {
        fail(QStringLiteral("运动员读取失败："));
        return std::nullopt;
    }
    QList<FairPlayAthlete> list;
    for (; !rs->Eof(); rs->MoveNext())
        list.append({rs->value(0).toLongLong(), rs->text(1), rs->text(2), rs->value(3).toInt() == 1});
    return list;
}

bool FairPlayAwards::setAwarded(const QString &table, const QString &key, qint64 id, bool awarded, const QString &what)
{
    // Table and column come from this file; the values are bound.
    if (!m_da.ExecSql(QStringLiteral("UPDATE %1 SET sel = :s WHERE %2 = :id").arg(table, key), {}, {},
                      SqlBinds{{QStringLiteral("s"), awarded ? 1 : 0}, {QStringLiteral("id"), id}}))
        return fail(what + QStringLiteral("的评选未能保存："));
    // An update that matches no row is no SQL error, so only the count tells that the team or
    // athlete has gone. It must be read before another statement runs.
    if (m_da.lastRowsAffected() != 1) {
        m_error = what + QStringLiteral("已不存在！");
        return false;
    }
    return true;
}

bool FairPlayAwards::awardTeam(int tID, bool awarded)
{
    return setAwarded(QStringLiteral("tb_Team"), QStringLiteral("tID"), tID, awarded, QStringLiteral("代表队"));
}

bool FairPlayAwards::awardAthlete(qint64 athID, bool awarded)
{
    return setAwarded(QStringLiteral("tb_Ath"), QStringLiteral("athID"), athID, awarded, QStringLiteral("运动员"));
}

bool FairPlayAwards::chooseCoach(const CoachChoice &coach, bool chosen)
{
    const SqlBinds key{{QStringLiteral("t"), coach.tID}, {QStringLiteral("c"), coach.coach}, {QStringLiteral("p"), coach.pos}};
    QSqlError why;
    // One row per coach, however often the tick goes on and off.
    const bool ok = runAsOneBatch(
        m_da,
        [&] {
            // Deleting first also clears a row stored with an older place. Unticking ends there
            // and succeeds even when no row was stored; a failed delete skips the insert.
            return m_da.ExecSql(QStringLiteral("DELETE FROM tb_ExCoach WHERE tID = :t AND Coach = :c"), {}, {},
                                SqlBinds{{QStringLiteral("t"), coach.tID}, {QStringLiteral("c"), coach.coach}})
                   && (!chosen
                       || m_da.ExecSql(QStringLiteral("INSERT INTO tb_ExCoach (tID, Coach, Pos) VALUES (:t, :c, :p)"), {}, {}, key));
        },
        &why);
    if (!ok)
        m_error = QStringLiteral("优秀教练的评选未能保存：") + why.text();
    return ok;
}

bool FairPlayAwards::storeCoaches(const QList<CoachChoice> &list)
{
    // Only units that occur in the list are rewritten; rows of other units stay, and an empty list
    // changes nothing.
    QList<int> teams;
    for (const CoachChoice &c : list)
        if (!teams.contains(c.tID))
            teams.append(c.tID);
    QSqlError why;
    const bool ok = runAsOneBatch(
        m_da,
        [&] {
            for (const int tID : teams)
                if (!m_da.ExecSql(QStringLiteral("DELETE FROM tb_ExCoach WHERE tID = :t"), {}, {},
                                  SqlBinds{{QStringLiteral("t"), tID}}))
                    return false;
            // Places count the whole coach list, not the ticked names: with the first and third of
            // three ticked, Pos holds 0 and 2.
            for (const CoachChoice &c : list)
                if (c.ticked
                    && !m_da.ExecSql(QStringLiteral("INSERT INTO tb_ExCoach (tID, Coach, Pos) VALUES (:t, :c, :p)"), {}, {},
                                     SqlBinds{{QStringLiteral("t"), c.tID}, {QStringLiteral("c"), c.coach},
                                              {QStringLiteral("p"), c.pos}}))
                    return false;
            return true;
        },
        &why);
    if (!ok)
        m_error = QStringLiteral("优秀教练的顺序未能保存：") + why.text();
    return ok;
}
