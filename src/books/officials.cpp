/*
 * Reads the classes and referee levels of the officials and cleans the texts typed for them. Both
 * lists pass through one helper, while posts and persons are handed out as ordered lists narrowed
 * to their class or post.
 */
#include "books/officials.h"

#include "core/dataaccess.h"
#include "core/recordset.h"
#include "core/texthelpers.h"

std::optional<QList<OfficialsItem>> Officials::items(const QString &sql)
{
    // The query must give the number first and the name second. The error text is set only on
    // failure, so it has a meaning only after nullopt.
    auto rs = m_da.OpenRs(sql);
    if (!rs) {
        m_error = m_da.lastError().text();
        return std::nullopt;
    }
    QList<OfficialsItem> list;
    for (; !rs->Eof(); rs->MoveNext())
        list.append({rs->value(0).toInt(), rs->text(1)});
    return list;
}

std::optional<QList<OfficialsItem>> Officials::classes()
{
    return items(QStringLiteral("SELECT cID, cName FROM tb_class ORDER BY cID"));
}

std::optional<QList<OfficialsItem>> Officials::levels()
{
    return items(QStringLiteral("SELECT jlID, jlname FROM tb_JL WHERE jlname <> '' ORDER BY jlID"));
}

OrderedList Officials::jobs(int cID) const
{
    return OrderedList(m_da, QStringLiteral("tb_job"), QStringLiteral("R"), {{QStringLiteral("cID"), cID}});
}

OrderedList Officials::persons(int cID, int R) const
{
    return OrderedList(m_da, QStringLiteral("tb_per"), QStringLiteral("P"),
                       {{QStringLiteral("cID"), cID}, {QStringLiteral("R"), R}});
}

QString cleanOfficialText(const QString &typed)
{
    return CleanText(typed, QString(), true, 1, QStringLiteral("'")).trimmed();
}

QString cleanOfficialName(const QString &typed)
{
    QString name = cleanOfficialText(typed);
    name.remove(QLatin1Char(' '));
    name.remove(QChar(0x3000));
    // Counted in code points, so a rare character that takes two UTF-16 units counts as one and is
    // not split by the padding.
    const QList<uint> chars = name.toUcs4();
    if (chars.size() == 2)
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(&chars[0]), 1) + QStringLiteral("  ")
               + QString::fromUcs4(reinterpret_cast<const char32_t *>(&chars[1]), 1);
    return name;
}
