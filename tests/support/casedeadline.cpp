/*
 * A detached thread measures the running case against the limit and ends the process once the
 * case's own time reaches it. The test listener and the pauses change one shared watch under its
 * mutex; the thread reads it under the same mutex and sleeps on the condition variable in between.
 * The start and end of a case and the end of a pause wake it to work out its wait anew.
 */
#include "support/casedeadline.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct CaseWatch {
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::seconds limit{0};
    std::string name;           // the running case; empty between cases
    Clock::time_point started;
    Clock::duration paused{0};  // of the running case, ended pauses
    int pauses = 0;             // pauses under way
    Clock::time_point pausedSince;
};

// Never destroyed: the watching thread may still wait on it as the process ends.
CaseWatch &caseWatch()
{
    static CaseWatch *watch = new CaseWatch;
    return *watch;
}

// The running case's own time so far; under the watch's mutex.
Clock::duration ownTime(const CaseWatch &w, Clock::time_point now)
{
    Clock::duration paused = w.paused;
    if (w.pauses > 0)
        paused += now - w.pausedSince;
    // With the case started at 0 s, 10 s of ended pauses and one open since 45 s, at 50 s this
    // gives 50 - 15 = 35 s.
    return now - w.started - paused;
}

[[noreturn]] void endOverdue(const std::string &name, std::chrono::seconds limit)
{
    const std::string line = "\n[  TIMEOUT ] " + name + " ran past its time-out of " + std::to_string(limit.count())
                             + " s\n";
    // Straight to both outputs: the case's own output may be half-written, and the process ends
    // without its usual exit.
    [[maybe_unused]] ssize_t a = ::write(STDOUT_FILENO, line.data(), line.size());
    [[maybe_unused]] ssize_t b = ::write(STDERR_FILENO, line.data(), line.size());
    // Skips destructors and atexit handlers, which could block on what the hung case still holds.
    std::_Exit(124);
}

void watchCases()
{
    CaseWatch &w = caseWatch();
    std::unique_lock lock(w.mutex);
    for (;;) {
        if (w.name.empty() || w.pauses > 0) {
            w.changed.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        const Clock::duration own = ownTime(w, now);
        if (own >= w.limit)
            endOverdue(w.name, w.limit);
        // With a limit of 60 s and 35 s used it sleeps 25 s. A pause that begins meanwhile wakes
        // nobody: when the time is up the loop finds it and waits without a limit.
        w.changed.wait_for(lock, w.limit - own);
    }
}

class CaseDeadlineListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &info) override
    {
        CaseWatch &w = caseWatch();
        {
            const std::lock_guard lock(w.mutex);
            w.name = std::string(info.test_suite_name()) + "." + info.name();
            w.started = Clock::now();
            w.paused = Clock::duration(0);
            w.pauses = 0;
        }
        w.changed.notify_all();
    }
    void OnTestEnd(const testing::TestInfo &) override
    {
        CaseWatch &w = caseWatch();
        {
            const std::lock_guard lock(w.mutex);
            w.name.clear();
        }
        w.changed.notify_all();
    }
};

} // namespace

void installCaseDeadline(testing::TestEventListeners &listeners)
{
    const char *value = std::getenv("MEET_TEST_CASE_TIMEOUT");
    const long seconds = value ? std::strtol(value, nullptr, 10) : 0;
    if (seconds <= 0)
        return;
    // Written without the mutex, so it must come before the thread starts.
    caseWatch().limit = std::chrono::seconds(seconds);
    listeners.Append(new CaseDeadlineListener);
    std::thread(watchCases).detach();
}

CaseClockPause::CaseClockPause()
{
    CaseWatch &w = caseWatch();
    const std::lock_guard lock(w.mutex);
    // Overlapping pauses count once: the first to begin stamps the time and the last to end adds
    // the stretch.
    if (w.pauses++ == 0)
        w.pausedSince = Clock::now();
}

CaseClockPause::~CaseClockPause()
{
    CaseWatch &w = caseWatch();
    {
        const std::lock_guard lock(w.mutex);
        if (--w.pauses == 0)
            w.paused += Clock::now() - w.pausedSince;
    }
    w.changed.notify_all();
}
