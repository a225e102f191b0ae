#include "platform/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// The file holds sealed passwords: it is the user's alone. Made before the first write, since
// each write replaces the file with a copy that takes the permissions of the file it replaces;
// a file of an older program that others could read is closed to them.
bool makeSettingsFilePrivate(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning("settings file %s cannot be made: %s", native.constData(), std::strerror(errno));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, st.st_mode & 0700) == 0;
    if (!ok)
        qWarning("settings file %s cannot be closed to others: %s", native.constData(), std::strerror(errno));
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

bool SettingsStore::SetRegValue(const QString &key, const QString &name, const QVariant &value)
{
    if (key.isEmpty() || name.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    if (!makeSettingsFilePrivate(m_path))
        return false;
    m_settings->setValue(key + QLatin1Char('/') + name, value);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
