#include "entries/entrystore.h"

#include "core/dataaccess.h"
#include "core/settingsrows.h"

#include <QStringList>
#include <algorithm>

namespace {

// Athletes typed into the entry form are numbered from here until bib numbers are given.
constexpr qint64 kFirstTypedAthleteId = 1000000;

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
const QString kWithdrawEntrySql = QStringLiteral("DELETE FROM tb_Sign WHERE athID = :athID AND gID = :gID AND eventID = :eventID");

QVariantMap entryStoreKey(qint64 athID, int gID, int eventID)
{
    return {{QStringLiteral("athID"), athID}, {QStringLiteral("gID"), gID}, {QStringLiteral("eventID"), eventID}};
}

SqlBinds entryStoreBinds(qint64 athID, int gID, int eventID)
{
    return SqlBinds(entryStoreKey(athID, gID, eventID));
}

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

bool EntryStore::fail(const QString &what)
{
    const QString reason = m_da.lastError().text();
    m_error = reason.isEmpty() ? what : what + QStringLiteral("：") + reason;
    return false;
}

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
    if (m_da.lastRowsAffected() != 1) {
        m_error = QStringLiteral("保存运动员信息失败：找不到该运动员（%1）").arg(athID);
        return false;
    }
    return true;
}

bool EntryStore::deleteAthlete(qint64 athID)
{
    SqlBatch batch(m_da);
    const SqlBinds binds{{QStringLiteral("athID"), athID}};
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_Sign WHERE athID = :athID"), {}, {}, binds);
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_Ath WHERE athID = :athID"), {}, {}, binds);
    if (batch.finish())
        return true;
    m_error = QStringLiteral("删除运动员失败：") + batch.error().text();
    return false;
}

bool EntryStore::addEntry(const EntryRow &entry)
{
    if (m_da.ExecSql(kAddEntrySql, {}, {}, entryStoreBinds(entry.athID, entry.gID, entry.eventID, entry.eTeam)))
        return true;
    return fail(QStringLiteral("报名失败"));
}

bool EntryStore::withdrawEntry(qint64 athID, int gID, int eventID)
{
    if (m_da.ExecSql(kWithdrawEntrySql, {}, {}, entryStoreBinds(athID, gID, eventID)))
        return true;
    return fail(QStringLiteral("取消报名失败"));
}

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
        id = std::min({next, *lowest - 1, qint64(-1)});
        m_da.ExecSql(QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (:athID, :tID, '', :sex, :eTeam)"),
                     {}, {},
                     {{QStringLiteral("athID"), id}, {QStringLiteral("tID"), tID}, {QStringLiteral("sex"), sex},
                      {QStringLiteral("eTeam"), eTeam}});
        next = id - 1;
    }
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
    for (qsizetype from = 0; from < athIDs.size(); from += slice) {
        const QList<qint64> part = athIDs.mid(from, slice);
        QVariantList values;
        for (const qint64 id : part)
            values << id;
        const auto ids = queryTexts(m_da,
                                    QStringLiteral("SELECT DISTINCT athID FROM tb_Result WHERE athID IN (%1) ORDER BY athID")
                                        .arg(entryStorePlaceholders(part.size())),
                                    SqlBinds::positional(values));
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
    for (const qint64 athID : athletes) {
        const SqlBinds binds{{QStringLiteral("athID"), athID}};
        m_da.ExecSql(QStringLiteral("DELETE FROM tb_Sign WHERE athID = :athID"), {}, {}, binds);
        m_da.ExecSql(QStringLiteral("DELETE FROM tb_Ath WHERE athID = :athID"), {}, {}, binds);
    }
    if (batch.finish())
        return true;
    m_error = QStringLiteral("清理报名表失败：") + batch.error().text();
    return false;
}
