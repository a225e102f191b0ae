/*
 * Keeps two settings rows: the comma list of entry switches and the time of the last import. A
 * change to the list means read, setField, then write, because write stores all fields at once.
 */
#include "meetdb/bmlimit.h"

#include "core/settingsrows.h"

const QString BmLimit::Default = QStringLiteral("1,1,1,0,0");

namespace {

SysRowKey bmLimitKey()
{
    return SysRowKey::byNameOnly(QStringLiteral("BmLimit"));
}

} // namespace

BmLimit::BmLimit(const QString &value)
{
    // A blank value leaves the list empty, so all five defaults are added below; "1,0" becomes
    // "1,0,1,0,0".
    if (!value.trimmed().isEmpty())
        m_fields = value.split(QLatin1Char(','));
    const QStringList defaults = Default.split(QLatin1Char(','));
    for (qsizetype i = m_fields.size(); i < defaults.size(); ++i)
        m_fields.append(defaults.at(i));
}

void BmLimit::setField(int index, const QString &value)
{
    if (index < 0)
        return;
    // Makes the index valid for the assignment: setting field 6 of a five-field value also adds an
    // empty field 5.
    padTo(index + 1);
    m_fields[index] = value;
}

void BmLimit::padTo(int count)
{
    while (m_fields.size() < count)
        m_fields.append(QString());
}

BmLimit BmLimit::read(DataAccess &da)
{
    return BmLimit(SettingsRows(da).read(bmLimitKey(), Default));
}

bool BmLimit::write(DataAccess &da, const BmLimit &limit)
{
    const QString name = QStringLiteral("BmLimit");
    return SettingsRows(da).writeRow(bmLimitKey(), {name, name, limit.value()});
}

SysRowKey signUpImportKey()
{
    return SysRowKey::of(QStringLiteral("BMLoad"), QStringLiteral("LoadDate"));
}

bool storeSignUpImportTime(DataAccess &da, const QDateTime &when)
{
    return SettingsRows(da).write(signUpImportKey(), when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}
