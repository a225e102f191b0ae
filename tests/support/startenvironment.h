// A machine for the start checks whose folders (cache, desktop, system temp) lie in a
// temporary directory of their own, apart from the program folder under test.
#pragma once
#include "app/startup.h"

#include <QTemporaryDir>

class TestMachine {
public:
    StartEnvironment environment(const QString &appPath) const
    {
        StartEnvironment env;
        env.appPath = appPath;
        env.cacheFolder = m_dir.filePath(QStringLiteral("cache"));
        env.desktopFolder = m_dir.filePath(QStringLiteral("desktop"));
        env.systemTemp = m_dir.filePath(QStringLiteral("systmp"));
        env.now = QDateTime::currentDateTime();
        return env;
    }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
