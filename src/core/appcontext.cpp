#include "core/appcontext.h"

void AppContext::setAppPath(const QString &appPath)
{
    AppPath = appPath;
    while (AppPath.size() > 1 && AppPath.endsWith(QLatin1Char('/')))
        AppPath.chop(1);
    OutPath = AppPath + QStringLiteral("/导出的文件");
    TempPath = AppPath + QStringLiteral("/Temp");
    MasterDbFile = AppPath + QStringLiteral("/ZAZOzovTFDB.ZD");
    OpenFlagFile = AppPath + QStringLiteral("/TFDB.ZL");
}
