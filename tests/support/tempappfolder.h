// A program folder in a temporary directory, with the fixed sub-folders the start expects.
#pragma once
#include "core/appcontext.h"
#include <QTemporaryDir>

class TempAppFolder {
public:
    // withFixedFolders: create DAT, GamesBackUp, Help and 手工表格、常用文件.
    explicit TempAppFolder(bool withFixedFolders = true);
    QString path() const { return m_dir.path() + QStringLiteral("/app"); }
    QString file(const QString &relative) const { return path() + QLatin1Char('/') + relative; }
    // A context whose paths point into this folder (CachePath = AppPath/DAT/).
    AppContext context() const;

private:
    QTemporaryDir m_dir;
};
