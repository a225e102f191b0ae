// Files of a test tree with a chosen last-write time, for the rules that compare file times.
#pragma once
#include "core/fileutil.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Writes the bytes (making the folders on the way) and sets the file's time.
inline bool writeDatedFile(const QString &path, const QByteArray &bytes, const QDateTime &time)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return SetFileDate(path, time);
}

// The bytes of a file; empty when it cannot be read.
inline QByteArray datedFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
