/*
 * Reads the service's domain and scheme from the settings into the context and leaves the
 * context's value standing where a setting does not pass its check.
 */
#include "online/servicesettings.h"

#include "core/appcontext.h"
#include "platform/settingsstore.h"

#include <QRegularExpression>

void loadServiceSettings(AppContext &ctx, const SettingsStore &settings)
{
    const QString section = QStringLiteral("Online");
    // A host name only: anything else would let the setting steer the address elsewhere.
    static const QRegularExpression domainPattern(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,62}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,62}[A-Za-z0-9])?)*$"));
    // A port, a slash or an empty value fails the pattern, so ServiceDomain keeps what it had.
    const QString domain = settings.GetRegValue(section, QStringLiteral("ServiceDomain")).trimmed();
    if (domainPattern.match(domain).hasMatch())
        ctx.ServiceDomain = domain;
    const QString scheme = settings.GetRegValue(section, QStringLiteral("ServiceScheme")).trimmed().toLower();
    if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"))
        ctx.ServiceScheme = scheme;
}
