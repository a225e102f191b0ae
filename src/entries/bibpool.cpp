/*
 * Keeps the meet's number pool in tb_HMDef and works out how many of its numbers can be used.
 * Reading the pool goes through BibNumbering, while setRow and setMissing write its rows. openPool
 * and SavePool call setRow inside one batch, so that the bounds change together. A write that
 * fails returns false or nullopt and leaves its error in m_error.
 */
#include "entries/bibpool.h"

#include "core/dataaccess.h"

QString bibPoolTooSmallText(int athletes, qint64 usable)
{
    return QStringLiteral("运动会共有队员：%1 名").arg(athletes) + QStringLiteral("\r\n\r\n")
           + QStringLiteral("但是只有 %1 个号码可用").arg(usable) + QStringLiteral("\r\n\r\n") + QStringLiteral("请重新设置");
}

qint64 bibPoolUsable(qint64 lowest, qint64 highest, qint64 missingInside)
{
    // Both ends belong to the pool, hence the + 1: 1 to 100 with 3 missing gives 100 - 1 - 3 + 1 =
    // 97.
    return highest - lowest - missingInside + 1;
}

bool BibPoolStore::fail(const QSqlError &error)
{
    m_error = error;
    return false;
}

// Replaces the one row of a bound (−1, 0 or 1).
bool BibPoolStore::setRow(int hmID, qint64 value)
{
    // Deleting first leaves one row per bound whether or not it existed; the caller's batch holds
    // the two statements together.
    return m_da.ExecSql(QStringLiteral("DELETE FROM tb_HMDef WHERE hmID = :h"), {}, {}, {{QStringLiteral("h"), hmID}})
           && m_da.ExecSql(QStringLiteral("INSERT INTO tb_HMDef (hmID, nHM) VALUES (:h, :n)"), {}, {},
                           {{QStringLiteral("h"), hmID}, {QStringLiteral("n"), value}});
}

std::optional<BibPool> BibPoolStore::openPool(int digits)
{
    BibNumbering numbering(m_da);
    auto pool = numbering.readPool();
    if (!pool) {
        fail(numbering.lastError());
        return std::nullopt;
    }
    if (pool->digits && pool->lowest && pool->highest)
        return pool;
    const bool made = runAsOneBatch(
        m_da,
        [&] {
            // A bound that was read is kept: a pool with lowest 5 and no highest keeps the 5 and
            // gains 9999.
            return (pool->digits || setRow(-1, digits)) && (pool->highest || setRow(1, 9999))
                   && (pool->lowest || setRow(0, 1));
        },
        &m_error);
    if (!made)
        return std::nullopt;
    // Read again, because the first result still lacks the rows just written.
    pool = numbering.readPool();
    if (!pool)
        fail(numbering.lastError());
    return pool;
}

bool BibPoolStore::setMissing(qint64 number, bool missing)
{
    const SqlBinds n{{QStringLiteral("n"), number}};
    // Unmarking a number that was not marked deletes nothing and still succeeds.
    const bool ok = missing ? m_da.ExecSql(QStringLiteral("INSERT OR IGNORE INTO tb_HMDef (hmID, nHM) VALUES (2, :n)"), {}, {}, n)
                            : m_da.ExecSql(QStringLiteral("DELETE FROM tb_HMDef WHERE hmID = 2 AND nHM = :n"), {}, {}, n);
    return ok || fail(m_da.lastError());
}

bool BibPoolStore::SavePool(int digits, qint64 lowest, qint64 highest)
{
    return runAsOneBatch(
        m_da,
        [&] {
            // The delete starts above 2, so the missing numbers in the rows 2 survive a save.
            return setRow(-1, digits) && setRow(0, lowest) && setRow(1, highest)
                   && m_da.ExecSql(QStringLiteral("DELETE FROM tb_HMDef WHERE hmID > 2"));
        },
        &m_error);
}

QString BibPoolStore::snapshot()
{
    const auto rows = queryTexts(m_da, QStringLiteral("SELECT hmID || '|' || nHM FROM tb_HMDef ORDER BY hmID, nHM"));
    return rows.value_or(QStringList()).join(QLatin1Char('\n'));
}
