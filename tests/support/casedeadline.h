// A time-out for each test case, kept by the test binary itself: ctest runs the cases of a suite
// in one process and holds that process to the sum of its cases' time-outs, so a case that
// hangs would otherwise be caught only after its suite's whole allowance. The build hands the
// limit of a case's own work in MEET_TEST_CASE_TIMEOUT (seconds; unset or 0: no limit, as when
// a developer runs a binary by hand). A case past its limit ends the process with a line that
// names it.
//
// Waiting for the shared office program (its start, the documents of other processes before
// this one's) is not a case's own work: it is bounded by the office's own waits, and the case's
// clock stops meanwhile (CaseClockPause).
#pragma once

namespace testing {
class TestEventListeners;
}

// Watches the cases of this run when the build set a limit.
void installCaseDeadline(testing::TestEventListeners &listeners);

// While one lives, the running case's clock stands still.
class CaseClockPause {
public:
    CaseClockPause();
    ~CaseClockPause();
    CaseClockPause(const CaseClockPause &) = delete;
    CaseClockPause &operator=(const CaseClockPause &) = delete;
};
