// Watches the window's thread while outside peers work the program: how late a timer of 10 ms
// came at worst, less the time the window's thread meanwhile waited for a processor (what a busy
// machine took from it, however slow an instrumented build makes its own work), beside how late
// a thread of the test's own came (what a busy machine took from every thread), and how much the
// process grew at its peak. For the tests that the window never
// waits on a terminal and that what terminals send or leave unread is held to a memory budget.
#pragma once
#include "support/machinewatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>

// Whether the program's memory is its own to measure: under the address sanitizer it keeps what
// is freed for a while and pads what is taken.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMemoryMeasured = false;
#else
inline constexpr bool kMemoryMeasured = true;
#endif
#else
inline constexpr bool kMemoryMeasured = true;
#endif

// A figure of the program's own process from /proc/self/status, in KiB (0 when not there).
inline qint64 processStatusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray wanted = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// How late the timer came at worst, and how much the process grew at its peak (the kernel's
// peak, started anew, or else the timer's samples).
class WindowWatch {
public:
    WindowWatch()
    {
        m_before = processStatusKiB("VmRSS");
        m_peak = m_before;
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        m_peakRestarted = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush();
        m_clock.start();
        m_lastWaited = threadReadyWaitMs();
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.elapsed();
            const double waited = threadReadyWaitMs();
            m_late = std::max(m_late, ownLate(now, waited));
            m_last = now;
            m_lastWaited = waited;
            m_peak = std::max(m_peak, processStatusKiB("VmRSS"));
        });
        m_timer.start(kTickMs);
    }
    // On the window's thread.
    qint64 lateMs() const { return std::max(m_late, ownLate(m_clock.elapsed(), threadReadyWaitMs())); }
    // What the machine alone made late meanwhile: a bound on the window's lateness adds it.
    qint64 machineLateMs() const { return m_machine.lateMs(); }
    qint64 grownKiB() const { return std::max(m_peak, m_peakRestarted ? processStatusKiB("VmHWM") : 0) - m_before; }

private:
    // How late the timer is at now, less what the thread waited for a processor since its last
    // tick.
    qint64 ownLate(qint64 now, double waited) const { return now - m_last - kTickMs - qint64(waited - m_lastWaited); }

    static constexpr int kTickMs = 10;
    MachineWatch m_machine;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_lastWaited = 0;
    qint64 m_late = 0;
    qint64 m_before = 0;
    qint64 m_peak = 0;
    bool m_peakRestarted = false;
};

