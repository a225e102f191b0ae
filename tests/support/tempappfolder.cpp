/*
 * Builds a program folder inside a temporary directory and a context pointing into it. The folder
 * goes with its TempAppFolder, which must outlive the context's use.
 */
#include "support/tempappfolder.h"
#include <QDir>

TempAppFolder::TempAppFolder(bool withFixedFolders)
{
    QDir().mkpath(path());
    if (withFixedFolders)
        for (const char *sub : {"DAT", "GamesBackUp", "Help", "手工表格、常用文件", "Temp"})
            QDir().mkpath(file(QString::fromUtf8(sub)));
}

AppContext TempAppFolder::context() const
{
    AppContext ctx;
    ctx.setAppPath(path());
    ctx.SoftVer = QStringLiteral(MEET_SOFT_VERSION);
    ctx.CachePath = path() + QStringLiteral("/DAT/");
    return ctx;
}
