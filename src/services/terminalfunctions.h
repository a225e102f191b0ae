// SQLite's own functions whose work grows with the product of their arguments' lengths (trim,
// ltrim, rtrim, replace, instr, like, glob) and the program's InStr with a start and JetLike, as
// the officials' terminals' connections run them: the same results, found in time that grows
// with the lengths themselves where the text allows it, and given up as soon as the statement's
// time is spent. One call of a function is one step of SQLite's machine, and SQLite looks at
// its clock only between steps: without this, one trim of two long texts ran for many seconds.
// SQLite's function names ignore case, so instr and InStr of two values are one function: on
// these connections it is SQLite's own instr, in which case counts; the program's case-blind
// InStr is there in its form with a start, InStr(start, text, sought).
#pragma once
#include <QElapsedTimer>

#include <atomic>

struct sqlite3;

// The time one terminal's statement may take on a connection, for the functions above to look
// at: armed while the statement runs, stopped from any thread (the program needs the lock, or
// the meet is being closed).
class TerminalBudget {
public:
    void arm(qint64 ms)
    {
        m_ms = ms;
        m_spent = false;
        m_clock.start();
        m_armed = true;
    }
    void disarm() { m_armed = false; }
    // From any thread: the statement running now ends at its next look.
    void stop() { m_stop.store(true, std::memory_order_relaxed); }
    void clearStop() { m_stop.store(false, std::memory_order_relaxed); }
    bool stopped() const { return m_stop.load(std::memory_order_relaxed); }
    // Whether the statement must end now (remembered for spentBefore()).
    bool spent()
    {
        const bool now = m_stop.load(std::memory_order_relaxed) || (m_armed && m_clock.elapsed() > m_ms);
        m_spent = m_spent || now;
        return now;
    }
    // Whether spent() said so since the statement began.
    bool spentBefore() const { return m_spent; }
    qint64 elapsed() const { return m_armed ? m_clock.elapsed() : 0; }

private:
    QElapsedTimer m_clock;
    qint64 m_ms = 0;
    bool m_armed = false;
    bool m_spent = false;
    std::atomic<bool> m_stop{false};
};

// Puts the functions above in place of SQLite's and the program's on the connection (after the
// program's own are registered), each looking at budget, which outlives the connection.
bool registerTerminalFunctions(sqlite3 *db, TerminalBudget *budget);
