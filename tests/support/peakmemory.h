// The peak resident size of this process, for the tests that a reader of outside input holds
// its memory to a bound: begin a new peak, do the work, read how high it went.
#pragma once
#include <QFile>
#include <QtGlobal>

// VmHWM of /proc/self/status in bytes; -1 when it cannot be read.
inline qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Makes the peak start again from the present resident size (Linux: "5" to clear_refs).
inline bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}
