/*
 * Stores athletes, their details, their entries and team entries in tb_Ath and tb_Sign, and lowers
 * the counters in tb_Event and tb_ER when an athlete is deleted. Athletes and teams share both
 * tables: a team is a nameless tb_Ath row with a negative id, which its entries refer to. Work on
 * several rows runs inside an SqlBatch, where the results of the single writes are not looked at
 * and finish decides the outcome. A failure leaves its text in m_error and gives false or nullopt.
 */
#include "entries/entrystore.h"

#include "core/dataaccess.h"
#include "core/preparedrows.h"
#include "core/settingsrows.h"

#include <QStringList>
#include <algorithm>

namespace {

// Athletes typed into the entry form are numbered from here until bib numbers are given.
constexpr qint64 kFirstTypedAthleteId = 1000000;

// A column name cannot be bound as a value, so storeField puts it into the SQL text. Taking it
// from this fixed list keeps outside text out of the statement.
QString entryStoreColumn(AthleteField field)
{
    switch (field) {
    case AthleteField::Name: return QStringLiteral("name");
    case AthleteField::Birth: return QStringLiteral("birth");
    case AthleteField::RegNo: return QStringLiteral("aNo");
    case AthleteField::Remark: return QStringLiteral("Remark");
    }
    return QStringLiteral("name");
}

// One entry row added unless the same row (with the same team letter) exists, and an athlete's
// entries of one group event deleted.
const QString kAddEntrySql = QStringLiteral(
    "INSERT INTO tb_Sign (athID, gID, eventID, eTeam) SELECT :athID, :gID, :eventID, :eTeam WHERE NOT EXISTS "
    "(SELECT 1 FROM tb_Sign WHERE athID = :athID AND gID = :gID AND eventID = :eventID AND eTeam = :eTeam)");
// There is no condition on eTeam, so the athlete's entries under every team letter of the event go
// together.
const QString kWithdrawEntrySql = QStringLiteral("DELETE FROM tb_Sign WHERE athID = :athID AND gID = :gID AND eventID = :eventID");

// The keys must match the placeholder names in the two statements above.
QVariantMap entryStoreKey(qint64 athID, int gID, int eventID)
{
    return {{QStringLiteral("athID"), athID}, {QStringLiteral("gID"), gID}, {QStringLiteral("eventID"), eventID}};
}

SqlBinds entryStoreBinds(qint64 athID, int gID, int eventID)
{
    return SqlBinds(entryStoreKey(athID, gID, eventID));
}

// For kAddEntrySql, which also needs :eTeam; kWithdrawEntrySql has no such placeholder and takes
// the shorter form.
SqlBinds entryStoreBinds(qint64 athID, int gID, int eventID, const QString &eTeam)
{
    QVariantMap binds = entryStoreKey(athID, gID, eventID);
    binds.insert(QStringLiteral("eTeam"), eTeam);
    return SqlBinds(binds);
}

// "?, ?, ?" for n values.
QString entryStorePlaceholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

// Gives false so that callers can return it directly. Call it right after the failing statement,
// while lastError still describes that one.
bool EntryStore::fail(const QString &what)
{
    const QString reason = m_da.lastError().text();
    m_error = reason.isEmpty() ? what : what + QStringLiteral("：") + reason;
    return false;
}

// A highest id of 1234 gives 1000000, and 1000005 gives 1000006. Nothing is reserved: two calls
// without an insert between them give the same number.
std::optional<qint64> EntryStore::nextAthleteId()
{
    const auto highest = queryNumber(m_da, QStringLiteral("SELECT IFNULL(Max(athID), 0) FROM tb_Ath"));
    if (!highest) {
        fail(QStringLiteral("读取运动员编号失败"));
        return std::nullopt;
    }
    return std::max(kFirstTypedAthleteId, *highest + 1);
}

bool EntryStore::createAthlete(qint64 athID, int tID, const QString &name, const QString &sex)
{
    if (m_da.ExecSql(QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, birth, aNo, Remark) "
                                    "VALUES (:athID, :tID, :name, :sex, '', '', '')"),
                     {}, {},
                     {{QStringLiteral("athID"), athID}, {QStringLiteral("tID"), tID}, {QStringLiteral("name"), name},
                      {QStringLiteral("sex"), sex}}))
        return true;
    return fail(QStringLiteral("添加运动员失败"));
}

bool EntryStore::storeField(qint64 athID, AthleteField field, const QString &value)
{
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Ath SET %1 = :value WHERE athID = :athID").arg(entryStoreColumn(field)), {}, {},
                      {{QStringLiteral("value"), value}, {QStringLiteral("athID"), athID}}))
        return fail(QStringLiteral("保存运动员信息失败"));
    // An UPDATE that matches no row is not an SQL error, so only the affected count shows that the
    // athlete does not exist.
    if (m_da.lastRowsAffected() != 1) {
        m_error = QStringLiteral("保存运动员信息失败：找不到该运动员（%1）").arg(athID);
        return false;
    }
    return true;
}

// Lowers the counters for all of the athlete's entries, or with only for the one group event given
// as gID and eventID. False means the entries could not be read. The updates themselves are not
// checked here, so the caller needs a batch around the call to learn whether they worked.
bool EntryStore::lowerEntryCounts(qint64 athID, std::optional<std::pair<int, int>> only)
{
    struct Entry {
        int gID = 0, eventID = 0;
        bool combined = false, team = false;
    };
    QList<Entry> entries;
    QSqlError why;
    // The entries are collected first and the updates run afterwards, not inside the open query.
    // The event's kind is found by the last three digits: 1205 and 2205 both use evID 205.
    const bool read = forEachRow(m_da,
                                 QStringLiteral("SELECT S.gID, S.eventID, IFNULL(X.TF, ''), IFNULL(X.mltperson, 0) FROM tb_Sign AS S"
                                                " INNER JOIN tb_evID AS X ON X.evID = S.eventID % 1000 WHERE S.athID = :a")
                                     + (only ? QStringLiteral(" AND S.gID = :g AND S.eventID = :e") : QString()),
                                 only ? SqlBinds{{QStringLiteral("a"), athID}, {QStringLiteral("g"), only->first},
                                                 {QStringLiteral("e"), only->second}}
                                      : SqlBinds{{QStringLiteral("a"), athID}},
                                 [&entries](const SqlRowView &r) {
                                     entries << Entry{r.toInt(0), r.toInt(1), r.text(2) == QStringLiteral("全能"), r.toInt(3) != 0};
                                 },
                                 &why);
    if (!read) {
        m_error = QStringLiteral("读取运动员的报项失败：") + why.text();
        return false;
    }
    // A round's athN counts its start list once it is grouped, else its entries: it goes down
    // in every round where the athlete stands in the start list, and in a first round not
    // grouped yet. An event's own rounds lie below 9; its sub-event rounds (10 and above)
    // belong to the combined event's entry, for the athlete's sex.
    const QString counted = QStringLiteral(" AND (EXISTS (SELECT 1 FROM tb_Result AS R WHERE R.gID = tb_ER.gID AND R.eventID = tb_ER.eventID"
                                           " AND R.roundID = tb_ER.roundID AND R.athID = :a) OR (<first> AND NOT EXISTS (SELECT 1"
                                           " FROM tb_Result AS R WHERE R.gID = tb_ER.gID AND R.eventID = tb_ER.eventID"
                                           " AND R.roundID = tb_ER.roundID)))");
    // replace changes the string in place, so each variant works on a copy and the template keeps
    // its <first> mark for the other. Here only the event's smallest roundID counts as first.
    const QString countedFirst = QString(counted).replace(
        QStringLiteral("<first>"), QStringLiteral("tb_ER.roundID = (SELECT MIN(F.roundID) FROM tb_ER AS F WHERE F.gID = tb_ER.gID"
                                                  " AND F.eventID = tb_ER.eventID)"));
    // For sub-events the round is already fixed by the statement, so any round without a start
    // list counts as not grouped.
    const QString countedSubEvent = QString(counted).replace(QStringLiteral("<first>"), QStringLiteral("1 = 1"));
    // For athID 1000005 a team-event entry is skipped and a single-event entry goes on; for athID
    // -3 it is the other way round. Combined events go on in both cases.
    for (const Entry &e : std::as_const(entries)) {
        // An event counts its athletes, a team event its teams (the team-entry athletes).
        if (!e.combined && e.team != (athID < 0))
            continue;
        const SqlBinds ge{{QStringLiteral("g"), e.gID}, {QStringLiteral("e"), e.eventID}, {QStringLiteral("a"), athID}};
        // csRS goes down once per entry whether or not heats are grouped; only athN depends on the
        // start lists. ge is not used because it also carries :a, which this statement lacks.
        m_da.ExecSql(QStringLiteral("UPDATE tb_Event SET csRS = csRS - 1 WHERE gID = :g AND eventID = :e"), {}, {},
                     {{QStringLiteral("g"), e.gID}, {QStringLiteral("e"), e.eventID}});
        // The two branches find their rounds differently: an ordinary event by its own eventID, a
        // combined one by round and sex. A man's 1412 lowers round 12 of the group's events with 1
        // as second digit, such as 1105.
        if (!e.combined)
            m_da.ExecSql(QStringLiteral("UPDATE tb_ER SET athN = athN - 1 WHERE gID = :g AND eventID = :e AND roundID < 9") + countedFirst,
                         {}, {}, ge);
        else
            // Every sub-event round of the combined event for the athlete's sex (the event id's
            // second digit: 1 men, 2 otherwise).
            m_da.ExecSql(QStringLiteral("UPDATE tb_ER SET athN = athN - 1 WHERE gID = :g AND roundID = :r"
                                        " AND substr(CAST(eventID AS TEXT), 2, 1) = (SELECT CASE WHEN sex = '男' THEN '1' ELSE '2' END"
                                        " FROM tb_Ath WHERE athID = :a)")
                             + countedSubEvent,
                         {}, {}, {{QStringLiteral("g"), e.gID}, {QStringLiteral("r"), e.eventID % 100}, {QStringLiteral("a"), athID}});
    }
    return true;
}

bool EntryStore::deleteAthlete(qint64 athID)
{
    SqlBatch batch(m_da);
    const SqlBinds binds{{QStringLiteral("athID"), athID}};
    // This has to come before the deletions: it reads the entries from tb_Sign and the sex from
    // tb_Ath, and would find nothing to lower afterwards.
    if (!lowerEntryCounts(athID)) {
        batch.rollback();
        return false;
    }
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_Sign WHERE athID = :athID"), {}, {}, binds);
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_Ath WHERE athID = :athID"), {}, {}, binds);
    if (batch.finish())
        return true;
    m_error = QStringLiteral("删除运动员失败：") + batch.error().text();
    return false;
}

bool EntryStore::addEntry(const EntryRow &entry)
{
    // An entry that already exists adds no row and still counts as success. The same event under
    // another team letter is a different row and is added.
    if (m_da.ExecSql(kAddEntrySql, {}, {}, entryStoreBinds(entry.athID, entry.gID, entry.eventID, entry.eTeam)))
        return true;
    return fail(QStringLiteral("报名失败"));
}

bool EntryStore::withdrawEntry(qint64 athID, int gID, int eventID)
{
    // Withdrawing an entry that does not exist succeeds as well, since the number of deleted rows
    // is not checked.
    if (m_da.ExecSql(kWithdrawEntrySql, {}, {}, entryStoreBinds(athID, gID, eventID)))
        return true;
    return fail(QStringLiteral("取消报名失败"));
}

// False means only that the read failed. A team without a row gives true and an id of 0, which
// cannot be mistaken for a team because team ids are negative. If several rows match, Max picks
// the one nearest zero: of -2 and -5, -2.
bool EntryStore::findTeamEntryAthlete(int tID, const QString &sex, const QString &eTeam, qint64 *athID)
{
    *athID = 0;
    const auto found = queryNumber(m_da,
                                   QStringLiteral("SELECT IFNULL(Max(athID), 0) FROM tb_Ath WHERE athID < 0 AND IFNULL(name, '') = '' "
                                                  "AND tID = :tID AND sex = :sex AND IFNULL(eTeam, '') = :eTeam"),
                                   {{QStringLiteral("tID"), tID}, {QStringLiteral("sex"), sex}, {QStringLiteral("eTeam"), eTeam}});
    if (!found)
        return fail(QStringLiteral("读取团体报名失败"));
    *athID = *found;
    return true;
}

// One row per unit row, sex and team letter serves all of that team's events, so an existing row
// is reused and the counter stays as it is. nextTmpAthID moves only after the batch has finished,
// so a failure leaves the caller's value unchanged. The new value is in memory only until
// storeNextTmpAthID writes it.
bool EntryStore::addTeamEntry(int tID, const QString &sex, const QString &eTeam, int gID, int eventID, qint64 &nextTmpAthID,
                              qint64 *athID)
{
    qint64 id = 0;
    if (!findTeamEntryAthlete(tID, sex, eTeam, &id))
        return false;
    qint64 next = nextTmpAthID;
    SqlBatch batch(m_da);
    if (id == 0) {
        // The counter stays below every id in the meet, whatever wrote ids since it was read.
        const auto lowest = queryNumber(m_da, QStringLiteral("SELECT IFNULL(Min(athID), 0) FROM tb_Ath"));
        if (!lowest)
            return fail(QStringLiteral("读取运动员编号失败"));
        // With next at -4 and a lowest id of -7, the result is the least of -4, -8 and -1, so -8,
        // and the counter moves on to -9. The -1 keeps the id negative when the table is empty or
        // holds only positive ids.
        id = std::min({next, *lowest - 1, qint64(-1)});
        m_da.ExecSql(QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (:athID, :tID, '', :sex, :eTeam)"),
                     {}, {},
                     {{QStringLiteral("athID"), id}, {QStringLiteral("tID"), tID}, {QStringLiteral("sex"), sex},
                      {QStringLiteral("eTeam"), eTeam}});
        next = id - 1;
    }
    // In the same batch as the new team row, so that a failed entry does not leave a team without
    // one.
    m_da.ExecSql(kAddEntrySql, {}, {}, entryStoreBinds(id, gID, eventID, eTeam));
    if (!batch.finish()) {
        m_error = QStringLiteral("团体报名失败：") + batch.error().text();
        return false;
    }
    nextTmpAthID = next;
    if (athID)
        *athID = id;
    return true;
}

bool EntryStore::withdrawTeamEntry(int tID, const QString &sex, const QString &eTeam, int gID, int eventID)
{
    qint64 id = 0;
    if (!findTeamEntryAthlete(tID, sex, eTeam, &id))
        return false;
    // A team without a row has no entry to withdraw, which counts as success. An existing row
    // stays in tb_Ath after its last entry goes, and addTeamEntry finds it again.
    return id == 0 || withdrawEntry(id, gID, eventID);
}

bool EntryStore::storeNextTmpAthID(qint64 nextTmpAthID)
{
    if (SettingsRows(m_da).write(SysRowKey::of(QStringLiteral("TMaID"), QStringLiteral("TMaID")), QString::number(nextTmpAthID)))
        return true;
    return fail(QStringLiteral("保存团体报名编号失败"));
}

std::optional<QList<qint64>> EntryStore::athletesWithResults(const QList<qint64> &athIDs)
{
    QList<qint64> holding;
    // In slices, so that a large unit stays within the engine's limit of bound values.
    constexpr qsizetype slice = 500;
    // 1200 ids are read as 500, 500 and 200. An empty list runs no query and gives an empty
    // result. The ids come back ascending within each slice, not over the whole list.
    for (qsizetype from = 0; from < athIDs.size(); from += slice) {
        const QList<qint64> part = athIDs.mid(from, slice);
        QVariantList values;
        for (const qint64 id : part)
            values << id;
        const auto ids = queryTexts(m_da,
                                    QStringLiteral("SELECT DISTINCT athID FROM tb_Result WHERE athID IN (%1) ORDER BY athID")
                                        .arg(entryStorePlaceholders(part.size())),
                                    SqlBinds::positional(values));
        // One failed slice discards what earlier ones found, since a partial list would pass
        // athletes with results off as having none. Callers must keep nullopt apart from an empty
        // list.
        if (!ids) {
            fail(QStringLiteral("读取成绩失败"));
            return std::nullopt;
        }
        for (const QString &id : *ids)
            holding << id.toLongLong();
    }
    return holding;
}

bool EntryStore::purge(const QList<qint64> &athletes, const QList<EntryRow> &entries)
{
    if (athletes.isEmpty() && entries.isEmpty())
        return true;
    SqlBatch batch(m_da);
    for (const EntryRow &e : entries)
        m_da.ExecSql(kWithdrawEntrySql, {}, {}, entryStoreBinds(e.athID, e.gID, e.eventID));
    // The steps of deleteAthlete are repeated here because that method finishes a batch of its own
    // for each athlete. In one shared batch, a failed read for a later athlete also takes back the
    // entries and athletes removed before it.
    for (const qint64 athID : athletes) {
        const SqlBinds binds{{QStringLiteral("athID"), athID}};
        if (!lowerEntryCounts(athID)) {
            batch.rollback();
            return false;
        }
        m_da.ExecSql(QStringLiteral("DELETE FROM tb_Sign WHERE athID = :athID"), {}, {}, binds);
        m_da.ExecSql(QStringLiteral("DELETE FROM tb_Ath WHERE athID = :athID"), {}, {}, binds);
    }
    if (batch.finish())
        return true;
    m_error = QStringLiteral("清理报名表失败：") + batch.error().text();
    return false;
}
