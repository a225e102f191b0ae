// Lets the application's events run until done() or ms have passed; false on the time-out. For
// tests that wait on something that answers through events (a web page, a peer).
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

inline bool waitWithEvents(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}
