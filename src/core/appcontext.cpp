/*
 * Derives the program's file locations from one folder, and the addresses of online resources from
 * a scheme, a domain and a host word with its path.
 */
#include "core/appcontext.h"

void AppContext::setAppPath(const QString &appPath)
{
    AppPath = appPath;
    // Stops at one character, so a lone "/" is not emptied.
    while (AppPath.size() > 1 && AppPath.endsWith(QLatin1Char('/')))
        AppPath.chop(1);
    OutPath = AppPath + QStringLiteral("/导出的文件");
    TempPath = AppPath + QStringLiteral("/Temp");
    MasterDbFile = AppPath + QStringLiteral("/ZAZOzovTFDB.ZD");
    OpenFlagFile = AppPath + QStringLiteral("/TFDB.ZL");
}

QString ServiceAddress(const QString &scheme, const QString &domain, const QString &url)
{
    if (domain.isEmpty())
        return QString();
    // "www/LV" splits into "www" and "/LV"; without a slash the whole text is the host word.
    const qsizetype slash = url.indexOf(QLatin1Char('/'));
    const QString hostWord = slash < 0 ? url : url.left(slash);
    const QString rest = slash < 0 ? QString() : url.mid(slash);
    return scheme + QStringLiteral("://") + hostWord + QLatin1Char('.') + domain + rest;
}

QString ServiceAddress(const AppContext &ctx, const QString &url)
{
    return ServiceAddress(ctx.ServiceScheme, ctx.ServiceDomain, url);
}
