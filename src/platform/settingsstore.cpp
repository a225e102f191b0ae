#include "platform/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

SettingsStore::SettingsStore(const QString &iniPath)
    : m_path(iniPath), m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.ini");
}

QString SettingsStore::GetRegValue(const QString &key, const QString &name) const
{
    // Another program instance (or the updater) may have written meanwhile.
    m_settings->sync();
    const QVariant value = m_settings->value(key + QLatin1Char('/') + name);
    if (!value.isValid())
        return {};
    // An INI file has no types: a list comes back when a stored text held a comma.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool SettingsStore::SetRegValue(const QString &key, const QString &name, const QVariant &value)
{
    if (key.isEmpty() || name.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    m_settings->setValue(key + QLatin1Char('/') + name, value);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
