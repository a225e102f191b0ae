/*
 * Reads and edits the groups, combined teams and unit memberships behind special totals through
 * one DataAccess, and keeps the text of the last failure. Changes that move or delete ids first
 * make sure foreign keys are on, then open a SqlBatch, run their statements and let finish()
 * decide between success and undoing. Any step that goes wrong inside a batch has to be noted on
 * the DataAccess, because that is how finish() learns of it. Additions, renames and membership
 * changes are single statements without a batch. Positions and ids are treated as the same number,
 * so renumber() has to have run before the moving, deleting and appending calls are used.
 */
#include "setup/combinedteams.h"

#include "core/dataaccess.h"
#include "core/texthelpers.h"

#include <QSqlError>
#include <algorithm>

namespace {

// Runs a statement that must change exactly one row: a row that is not there (the list and
// the table no longer agree) counts as a failure of the batch like a failed statement.
bool execComOneRow(DataAccess &da, const QString &sql, const SqlBinds &binds)
{
    if (!da.ExecSql(sql, {}, {}, binds))
        return false;
    // SQLite leaves rows changed by foreign key actions out of this count, so moving or deleting a
    // group that has teams still gives 1. An update to the value already stored counts as 1 too.
    if (da.lastRowsAffected() == 1)
        return true;
    // The statement itself succeeded, so without this note the batch would finish as a success
    // although the expected row was not changed.
    da.noteFailure(QSqlError(QString(), QStringLiteral("expected one row, %1 changed").arg(da.lastRowsAffected()),
                             QSqlError::StatementError));
    return false;
}

} // namespace

// Only a reference is kept, so the DataAccess must outlive this object.
CombinedTeams::CombinedTeams(DataAccess &da) : m_da(da) {}

bool CombinedTeams::fail()
{
    return fail(m_da.lastError().text());
}

// Always returns false, so a caller can record the reason and leave in one statement. Successful
// calls do not clear m_error, so the text means something only right after a call that failed.
bool CombinedTeams::fail(const QString &reason)
{
    m_error = reason.isEmpty() ? QStringLiteral("unknown database failure") : reason;
    return false;
}

// Records the reason itself, both when the query fails and when the setting is off, so callers
// just return false. They ask before opening their batch, which leaves nothing to undo on refusal.
bool CombinedTeams::foreignKeysOn()
{
    const std::optional<qint64> on = queryNumber(m_da, QStringLiteral("PRAGMA foreign_keys"));
    if (!on)
        return fail();
    if (*on != 1)
        return fail(QStringLiteral("foreign keys are off: the relations would not carry the teams along"));
    return true;
}

// ---- Reading --------------------------------------------------------------------------------

std::optional<QList<ComEntry>> CombinedTeams::entries(const QString &sql, const SqlBinds &binds)
{
    auto rs = m_da.OpenRs(sql, {}, {}, binds);
    if (!rs) {
        fail();
        return std::nullopt;
    }
    QList<ComEntry> list;
    for (; !rs->Eof(); rs->MoveNext())
        list.append({rs->value(0).toInt(), rs->text(1)});
    return list;
}

std::optional<QList<ComEntry>> CombinedTeams::groups()
{
    return entries(QStringLiteral("SELECT cgID, cgName FROM tb_ComGroup ORDER BY cgID"), {});
}

std::optional<QList<ComEntry>> CombinedTeams::teams(int cgID)
{
    return entries(QStringLiteral("SELECT ctID, ctName FROM tb_ComGTeam WHERE cgID = :cg ORDER BY ctID"),
                   {{QStringLiteral("cg"), cgID}});
}

std::optional<QSet<int>> CombinedTeams::members(int cgID, int ctID)
{
    auto rs = m_da.OpenRs(QStringLiteral("SELECT tID FROM tb_ComGTeams WHERE cgID = :cg AND ctID = :ct"), {}, {},
                          {{QStringLiteral("cg"), cgID}, {QStringLiteral("ct"), ctID}});
    if (!rs) {
        fail();
        return std::nullopt;
    }
    QSet<int> ids;
    for (; !rs->Eof(); rs->MoveNext())
        ids.insert(rs->value(0).toInt());
    return ids;
}

std::optional<QList<ComUnit>> CombinedTeams::units()
{
    // The inner join leaves out a team whose gID has no row in tb_Group. The column order here
    // matches the field order of ComUnit.
    auto rs = m_da.OpenRs(QStringLiteral("SELECT tb_Group.gName, tb_Team.tName, tb_Team.tID FROM tb_Group"
                                         " INNER JOIN tb_Team ON tb_Group.gID = tb_Team.gID ORDER BY tb_Team.tID"));
    if (!rs) {
        fail();
        return std::nullopt;
    }
    QList<ComUnit> list;
    for (; !rs->Eof(); rs->MoveNext())
        list.append({rs->text(0), rs->text(1), rs->value(2).toInt()});
    return list;
}

std::optional<QList<ComEntry>> CombinedTeams::mainGroups()
{
    // A main group is a row whose GgID is its own gID; rows that point to another group are left
    // out.
    return entries(QStringLiteral("SELECT gID, gName FROM tb_Group WHERE gID = GgID AND gID > 0 ORDER BY gID"), {});
}

std::optional<QStringList> CombinedTeams::unitNames(int gID)
{
    auto names = queryTexts(m_da, QStringLiteral("SELECT tName FROM tb_Team WHERE gID = :g ORDER BY tID"),
                            {{QStringLiteral("g"), gID}});
    if (!names)
        fail();
    return names;
}

// ---- Names ----------------------------------------------------------------------------------

bool CombinedTeams::sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first verdict that fits wins: empty, then too long, then duplicate. Length is taken after
// cleaning, so a name of 10 characters passes and one of 11 does not. Leaving out ownId lets an
// entry keep its name or change only its case; 0 matches no entry because ids start at 1.
ComNameCheck CombinedTeams::checkName(const QString &typed, const QList<ComEntry> &list, int ownId)
{
    ComNameCheck check;
    check.cleaned = CleanText(typed, QString(), true, 1).trimmed();
    if (check.cleaned.isEmpty())
        check.verdict = ComNameVerdict::Empty;
    else if (check.cleaned.size() > NameLimit)
        check.verdict = ComNameVerdict::TooLong;
    else if (std::any_of(list.cbegin(), list.cend(), [&](const ComEntry &e) {
                 return e.id != ownId && sameName(e.name, check.cleaned);
             }))
        check.verdict = ComNameVerdict::Duplicate;
    return check;
}

// ---- Changes --------------------------------------------------------------------------------

bool CombinedTeams::renumberIds(const QList<int> &ids, const QString &sql, QVariantMap binds)
{
    // Ids that are off their row are parked above every id first, then set: a row never
    // lands on an id that another row still holds.
    const int parkBase = ids.isEmpty() ? 0 : std::max(int(ids.size()), *std::max_element(ids.cbegin(), ids.cend()));
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < ids.size(); ++i) {
            const int row = i + 1;
            // Tests the original id in both passes, so a row that was already right is neither
            // parked nor looked for at a parked id. With ids 1 and 3, only 3 moves: to 5, then to
            // 2.
            if (ids[i] == row)
                continue;
            binds.insert(QStringLiteral("from"), pass == 0 ? ids[i] : parkBase + row);
            binds.insert(QStringLiteral("to"), pass == 0 ? parkBase + row : row);
            if (!execComOneRow(m_da, sql, binds))
                return false;
        }
    }
    return true;
}

namespace {

QList<int> comEntryIds(const QList<ComEntry> &list)
{
    QList<int> ids;
    for (const ComEntry &e : list)
        ids << e.id;
    return ids;
}

} // namespace

bool CombinedTeams::renumber()
{
    if (!foreignKeysOn())
        return false;
    SqlBatch batch(m_da);
    const auto list = groups();
    bool ok = list && renumberIds(comEntryIds(*list), QStringLiteral("UPDATE tb_ComGroup SET cgID = :to WHERE cgID = :from"), {});
    // The groups have their final ids by now and their teams have followed, so counting from 1 to
    // the list size reaches each group. The test of ok comes first and keeps an empty optional
    // from being read.
    for (int cg = 1; ok && cg <= list->size(); ++cg) {
        const auto teamList = teams(cg);
        ok = teamList && renumberIds(comEntryIds(*teamList),
                                     QStringLiteral("UPDATE tb_ComGTeam SET ctID = :to WHERE cgID = :cg AND ctID = :from"),
                                     {{QStringLiteral("cg"), cg}});
    }
    // When a statement has failed, the counter is already above 0 and its error is kept. At 0 the
    // cause was a read, which must be noted or finish() would keep a half-done renumbering.
    if (!ok && m_da.RunSqlNu == 0)
        m_da.noteFailure(m_da.lastError()); // a failed read counts as much as a failed write
    if (!batch.finish())
        return fail(batch.error().text());
    return true;
}

bool CombinedTeams::addGroup(int cgID, const QString &name)
{
    if (!m_da.ExecSql(QStringLiteral("INSERT INTO tb_ComGroup (cgID, cgName) VALUES (:cg, :name)"), {}, {},
                      {{QStringLiteral("cg"), cgID}, {QStringLiteral("name"), name}}))
        return fail();
    return true;
}

bool CombinedTeams::renameGroup(int cgID, const QString &name)
{
    if (!execComOneRow(m_da, QStringLiteral("UPDATE tb_ComGroup SET cgName = :name WHERE cgID = :cg"),
                    {{QStringLiteral("cg"), cgID}, {QStringLiteral("name"), name}}))
        return fail();
    return true;
}

// Moving group 3 up with 5 groups parks it on 103, sets 2 to 3, then 103 to 2. At the end of the
// list the neighbour's update finds no row, which counts as a failure and undoes the parking.
bool CombinedTeams::moveGroup(int cgID, int step)
{
    if (!foreignKeysOn())
        return false;
    const int other = cgID + step;
    const std::optional<qint64> highest = queryNumber(m_da, QStringLiteral("SELECT IFNULL(MAX(cgID), 0) FROM tb_ComGroup"));
    if (!highest)
        return fail();
    // A free id to park the group on while its neighbour takes its place.
    const int parked = std::max<int>(cgID + 100, int(*highest) + 1);
    const QString sql = QStringLiteral("UPDATE tb_ComGroup SET cgID = :to WHERE cgID = :from");
    SqlBatch batch(m_da);
    for (const auto &[from, to] : {std::pair{cgID, parked}, std::pair{other, cgID}, std::pair{parked, other}})
        if (!execComOneRow(m_da, sql, {{QStringLiteral("to"), to}, {QStringLiteral("from"), from}}))
            break;
    if (!batch.finish())
        return fail(batch.error().text());
    return true;
}

bool CombinedTeams::deleteGroup(int cgID)
{
    if (!foreignKeysOn())
        return false;
    SqlBatch batch(m_da);
    if (execComOneRow(m_da, QStringLiteral("DELETE FROM tb_ComGroup WHERE cgID = :cg"), {{QStringLiteral("cg"), cgID}})) {
        // Lowered in ascending order, so each lands on the id just freed.
        const auto later = queryTexts(m_da, QStringLiteral("SELECT cgID FROM tb_ComGroup WHERE cgID > :cg ORDER BY cgID"),
                                      {{QStringLiteral("cg"), cgID}});
        if (!later)
            m_da.noteFailure(m_da.lastError());
        // After a failed read the list is empty and the loop does nothing; the failure noted above
        // makes finish() undo the deletion.
        for (const QString &id : later.value_or(QStringList()))
            if (!execComOneRow(m_da, QStringLiteral("UPDATE tb_ComGroup SET cgID = :to WHERE cgID = :from"),
                            {{QStringLiteral("to"), id.toInt() - 1}, {QStringLiteral("from"), id.toInt()}}))
                break;
    }
    if (!batch.finish())
        return fail(batch.error().text());
    return true;
}

bool CombinedTeams::addTeam(int cgID, int ctID, const QString &name)
{
    if (!m_da.ExecSql(QStringLiteral("INSERT INTO tb_ComGTeam (cgID, ctID, ctName) VALUES (:cg, :ct, :name)"), {}, {},
                      {{QStringLiteral("cg"), cgID}, {QStringLiteral("ct"), ctID}, {QStringLiteral("name"), name}}))
        return fail();
    return true;
}

bool CombinedTeams::renameTeam(int cgID, int ctID, const QString &name)
{
    if (!execComOneRow(m_da, QStringLiteral("UPDATE tb_ComGTeam SET ctName = :name WHERE cgID = :cg AND ctID = :ct"),
                    {{QStringLiteral("cg"), cgID}, {QStringLiteral("ct"), ctID}, {QStringLiteral("name"), name}}))
        return fail();
    return true;
}

// Moving team 3 down goes 3 to -3, 4 to 3, -3 to 4, all within the one group. A step past either
// end finds no neighbour row and fails as a whole.
bool CombinedTeams::moveTeam(int cgID, int ctID, int step)
{
    if (!foreignKeysOn())
        return false;
    const int other = ctID + step;
    // Combined teams are numbered from 1, so the negative id is free.
    const int parked = -ctID;
    const QString sql = QStringLiteral("UPDATE tb_ComGTeam SET ctID = :to WHERE cgID = :cg AND ctID = :from");
    SqlBatch batch(m_da);
    for (const auto &[from, to] : {std::pair{ctID, parked}, std::pair{other, ctID}, std::pair{parked, other}})
        if (!execComOneRow(m_da, sql, {{QStringLiteral("to"), to}, {QStringLiteral("from"), from}, {QStringLiteral("cg"), cgID}}))
            break;
    if (!batch.finish())
        return fail(batch.error().text());
    return true;
}

bool CombinedTeams::deleteTeam(int cgID, int ctID)
{
    if (!foreignKeysOn())
        return false;
    SqlBatch batch(m_da);
    const SqlBinds key{{QStringLiteral("cg"), cgID}, {QStringLiteral("ct"), ctID}};
    if (execComOneRow(m_da, QStringLiteral("DELETE FROM tb_ComGTeam WHERE cgID = :cg AND ctID = :ct"), key)) {
        // Only later teams of the same group are lowered, since ctID starts again at 1 in each
        // group.
        const auto later = queryTexts(m_da, QStringLiteral("SELECT ctID FROM tb_ComGTeam WHERE cgID = :cg AND ctID > :ct"
                                                           " ORDER BY ctID"),
                                      key);
        if (!later)
            m_da.noteFailure(m_da.lastError());
        for (const QString &id : later.value_or(QStringList()))
            if (!execComOneRow(m_da, QStringLiteral("UPDATE tb_ComGTeam SET ctID = :to WHERE cgID = :cg AND ctID = :from"),
                            {{QStringLiteral("to"), id.toInt() - 1}, {QStringLiteral("from"), id.toInt()},
                             {QStringLiteral("cg"), cgID}}))
                break;
    }
    if (!batch.finish())
        return fail(batch.error().text());
    return true;
}

// Repeating a call does no harm: adding a present member or removing an absent one changes no row
// and still succeeds. That is why the one-row check is not used here.
bool CombinedTeams::setMember(int cgID, int ctID, int tID, bool member)
{
    const SqlBinds key{{QStringLiteral("cg"), cgID}, {QStringLiteral("ct"), ctID}, {QStringLiteral("t"), tID}};
    const bool ok = member
        ? m_da.ExecSql(QStringLiteral("INSERT INTO tb_ComGTeams (cgID, ctID, tID) SELECT :cg, :ct, :t WHERE NOT EXISTS"
                                      " (SELECT 1 FROM tb_ComGTeams WHERE cgID = :cg AND ctID = :ct AND tID = :t)"),
                       {}, {}, key)
        : m_da.ExecSql(QStringLiteral("DELETE FROM tb_ComGTeams WHERE cgID = :cg AND ctID = :ct AND tID = :t"), {}, {},
                       key);
    return ok || fail();
}

std::optional<ComCopyOutcome> CombinedTeams::copyUnits(int cgID, const QStringList &names, bool keepExisting)
{
    if (!foreignKeysOn())
        return std::nullopt;
    ComCopyOutcome outcome;
    SqlBatch batch(m_da);
    QList<ComEntry> present;
    if (keepExisting) {
        if (const auto list = teams(cgID))
            present = *list;
        else
            m_da.noteFailure(m_da.lastError());
    } else {
        m_da.ExecSql(QStringLiteral("DELETE FROM tb_ComGTeam WHERE cgID = :cg"), {}, {}, {{QStringLiteral("cg"), cgID}});
    }
    for (const QString &unit : names) {
        // Stops after a failed read, deletion or insert, since the batch is going to be undone
        // anyway.
        if (m_da.RunSqlNu > 0)
            break;
        QString name = unit;
        // Cutting comes before the duplicate test, so two units that share their first 10
        // characters count as one name and the second is skipped. A name that is cut and then
        // skipped adds to both counters.
        if (name.size() > NameLimit) {
            name.truncate(NameLimit);
            ++outcome.shortened;
        }
        if (std::any_of(present.cbegin(), present.cend(), [&](const ComEntry &e) { return sameName(e.name, name); })) {
            ++outcome.skipped;
            continue;
        }
        // The next id comes from the number of teams, which relies on the existing ids being 1 to
        // n without gaps: after three kept teams the first new one gets 4. In replace mode the
        // list starts empty and numbering begins at 1.
        const ComEntry added{int(present.size()) + 1, name};
        if (m_da.ExecSql(QStringLiteral("INSERT INTO tb_ComGTeam (cgID, ctID, ctName) VALUES (:cg, :ct, :name)"), {}, {},
                         {{QStringLiteral("cg"), cgID}, {QStringLiteral("ct"), added.id}, {QStringLiteral("name"), name}})) {
            // Added teams join the list, so a name repeated within names is caught too and the
            // next id moves on.
            present.append(added);
            ++outcome.added;
        }
    }
    // The counts are handed out only once the batch stands, so they never describe teams that were
    // undone.
    if (!batch.finish()) {
        fail(batch.error().text());
        return std::nullopt;
    }
    return outcome;
}
