// What a busy machine takes from a test, so that a bound on the program's time is not broken by
// the machine alone: how late a plain thread of the test's own, which waits on nothing of the
// program, woke at worst while watched (MachineWatch), the time a thread spent working rather
// than waiting for a processor (threadCpuMs), and the time it was ready to run and waited for a
// processor (threadReadyWaitMs).
#pragma once
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

class MachineWatch {
public:
    MachineWatch()
        : m_thread([this] {
            using Clock = std::chrono::steady_clock;
            constexpr auto kTick = std::chrono::milliseconds(10);
            while (!m_stop.load(std::memory_order_relaxed)) {
                const Clock::time_point before = Clock::now();
                std::this_thread::sleep_for(kTick);
                const qint64 late = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before - kTick).count();
                m_late.store(std::max(m_late.load(std::memory_order_relaxed), late), std::memory_order_relaxed);
            }
        })
    {
    }
    ~MachineWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    MachineWatch(const MachineWatch &) = delete;
    MachineWatch &operator=(const MachineWatch &) = delete;

    // The longest the machine kept the watching thread from running, so far.
    qint64 lateMs() const { return m_late.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_late{0};
    std::thread m_thread;
};

// The processor time the calling thread has used, in milliseconds.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// The time the calling thread has been ready to run and waited for a processor, in milliseconds,
// as the kernel's scheduler counts it (0 where it keeps no such count): what the machine alone
// took from that thread, however busy its own work made it.
inline double threadReadyWaitMs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "<ns on a processor> <ns waiting for one> <time slices>"
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() >= 2 ? double(fields[1].toLongLong()) / 1e6 : 0;
}

// The same, of every thread of the program the kernel knows by the name given (a QThread's
// objectName, cut to 15 bytes), together: what the machine took from threads of the program's
// own, read from any thread.
inline double threadsReadyWaitMs(const QByteArray &name)
{
    double ms = 0;
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + task + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name.left(15))
            continue;
        QFile stat(tasks + task + QStringLiteral("/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        ms += fields.size() >= 2 ? double(fields[1].toLongLong()) / 1e6 : 0;
    }
    return ms;
}
