/*
 * Finds which schedule sets tb_wr holds and hands out a set's tb_wrd lines as a list ordered by p.
 * When a read fails, the caller gets nullopt and m_error takes the database's message; a later
 * success does not clear it, so error() is meaningful only right after a nullopt.
 */
#include "books/schedulelines.h"

#include "core/dataaccess.h"
#include "core/recordset.h"
#include "core/texthelpers.h"

QStringList scheduleFields(ScheduleMode mode)
{
    if (mode == ScheduleMode::Ceremonies)
        return {QStringLiteral("sDet"), QStringLiteral("sTime")};
    return {QStringLiteral("sTime"), QStringLiteral("sDet"), QStringLiteral("sPot")};
}

std::optional<QList<ScheduleSet>> ScheduleLines::meetDays()
{
    // The bound 3 keeps the fixed sets 0 to 2 out of the days.
    auto rs = m_da.OpenRs(QStringLiteral("SELECT ID, NameDate FROM tb_wr WHERE ID >= :first ORDER BY ID"), {}, {},
                          {{QStringLiteral("first"), ScheduleFirstDay}});
    if (!rs) {
        m_error = m_da.lastError().text();
        return std::nullopt;
    }
    QList<ScheduleSet> days;
    for (; !rs->Eof(); rs->MoveNext())
        days.append({rs->value(0).toInt(), rs->text(1)});
    return days;
}

std::optional<bool> ScheduleLines::setExists(int ID)
{
    // COUNT(*) gives 0 for a missing set, so that case returns false, not nullopt.
    const auto n = queryNumber(m_da, QStringLiteral("SELECT COUNT(*) FROM tb_wr WHERE ID = :id"), {{QStringLiteral("id"), ID}});
    if (!n) {
        m_error = m_da.lastError().text();
        return std::nullopt;
    }
    return *n > 0;
}

OrderedList ScheduleLines::lines(int ID) const
{
    return OrderedList(m_da, QStringLiteral("tb_wrd"), QStringLiteral("p"), {{QStringLiteral("ID"), ID}});
}

QString cleanScheduleText(const QString &typed)
{
    return CleanText(typed, QString(), true, 1, QStringLiteral(":'")).trimmed();
}
