/*
 * Reads and writes rows of tb_sys through bound SQL statements. whereOf turns a key into the
 * condition that both the SELECT and the UPDATE statements use. Reads go through find, whose
 * outcome keeps a failed query apart from a missing row, and the callers substitute their default.
 * Writes update first, and writeRow inserts when no row was touched.
 */
#include "core/settingsrows.h"

#include "core/dataaccess.h"
#include "core/jetfunctions.h"

namespace {

// The condition finding the row; its values are added to the bound values.
QString whereOf(const SysRowKey &key, QVariantMap *binds)
{
    // At least one of byType and byName must be set, because callers append the result directly
    // after WHERE.
    QStringList conds;
    if (key.byType) {
        conds << QStringLiteral("Type = :keyType");
        // The key binds as keyType and keyName, since writeRow puts the new Type and Name into the
        // same map.
        binds->insert(QStringLiteral("keyType"), key.Type);
    }
    if (key.byName) {
        conds << QStringLiteral("Name = :keyName");
        binds->insert(QStringLiteral("keyName"), key.Name);
    }
    return conds.join(key.eitherMatches ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
}

} // namespace

SettingsRows::Lookup SettingsRows::find(const SysRowKey &key) const
{
    Lookup result;
    result.row = {key.Type, key.Name, QString()};
    QVariantMap binds;
    const QString where = whereOf(key, &binds);
    auto rs = m_da.OpenRs(QStringLiteral("SELECT Type, Name, vval FROM tb_sys WHERE ") + where,
                          {}, {}, SqlBinds(binds));
    if (!rs) {
        result.outcome = Outcome::Failed;
        return result;
    }
    if (rs->Eof()) {
        result.outcome = Outcome::Missing;
        return result;
    }
    result.outcome = Outcome::Found;
    // When several rows match, the first one returned is taken; the query sets no order.
    result.row = {rs->text(0), rs->text(1), rs->text(2)};
    return result;
}

SettingsRows::Lookup SettingsRows::getOrCreate(const SysRowKey &key, const QString &def)
{
    Lookup result = find(key);
    // Set before the early return, so that a failed lookup also carries the default; readOrCreate
    // returns this vval without looking at the outcome.
    result.row.vval = result.ok() ? result.row.vval : def;
    // Only a row known to be missing is inserted; after a failed read it might exist, and an
    // insert could duplicate it.
    if (result.outcome != Outcome::Missing)
        return result;
    const bool created = insertRow({key.Type, key.Name, def});
    result.outcome = created ? Outcome::Created : Outcome::Failed;
    return result;
}

QString SettingsRows::read(const SysRowKey &key, const QString &def) const
{
    const Lookup l = find(key);
    return l.ok() ? l.row.vval : def;
}

QString SettingsRows::readOrCreate(const SysRowKey &key, const QString &def)
{
    return getOrCreate(key, def).row.vval;
}

// The default stands in only for a missing or unreadable row; a found row with an empty vval still
// goes through jetVal.
double SettingsRows::readNumber(const SysRowKey &key, double def) const
{
    const Lookup l = find(key);
    return l.ok() ? jetVal(l.row.vval).toDouble() : def;
}

bool SettingsRows::write(const SysRowKey &key, const QString &vval)
{
    return writeRow(key, {key.Type, key.Name, vval});
}

bool SettingsRows::writeRow(const SysRowKey &key, const SysRow &row)
{
    // An update changes vval and the columns the key does not fix; a row found by Name
    // alone keeps its Type when the caller left it empty (and the same for Name).
    QVariantMap values = {{QStringLiteral("vval"), row.vval}};
    QStringList sets = {QStringLiteral("vval = :vval")};
    // With a key by Type "号码" and a row of the same Type named "7", only vval and Name are set,
    // and the condition stays on Type.
    if (key.byType ? row.Type != key.Type : !row.Type.isEmpty()) {
        sets << QStringLiteral("Type = :Type");
        values.insert(QStringLiteral("Type"), row.Type);
    }
    if (key.byName ? row.Name != key.Name : !row.Name.isEmpty()) {
        sets << QStringLiteral("Name = :Name");
        values.insert(QStringLiteral("Name"), row.Name);
    }
    const QString where = whereOf(key, &values);
    if (!m_da.RunSql(QStringLiteral("UPDATE tb_sys SET %1 WHERE %2")
                         .arg(sets.join(QStringLiteral(", ")), where),
                     {}, {}, SqlBinds(values)))
        return false;
    // SQLite counts matched rows even when their values stay the same, so rewriting an equal vval
    // does not lead to an insert.
    if (m_da.lastRowsAffected() > 0)
        return true;
    return insertRow(row);
}

bool SettingsRows::update(const SysRowKey &key, const QString &vval)
{
    QVariantMap values = {{QStringLiteral("vval"), vval}};
    const QString where = whereOf(key, &values);
    return m_da.RunSql(QStringLiteral("UPDATE tb_sys SET vval = :vval WHERE ") + where, {}, {}, SqlBinds(values));
}

// Does not look for an existing row, so callers must first have found none.
bool SettingsRows::insertRow(const SysRow &row)
{
    return m_da.RunSql(
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES (:Type, :Name, :vval)"), {},
        {}, {{QStringLiteral("Type"), row.Type}, {QStringLiteral("Name"), row.Name},
             {QStringLiteral("vval"), row.vval}});
}
