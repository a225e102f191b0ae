// What every benchmark of the program needs: a clock, medians of several runs, the physical
// limits a phase is compared with (a durable copy of a file, a plain integrity check, a
// compaction) and the table that scripts/bench prints.
//
// A phase is reported as the median of its runs and as the ratio of that median to the median
// of its limit, measured in the same runs on the same files, so the ratio says how much the
// program adds to what the disk and the database engine cannot avoid, whatever the machine.
#pragma once
#include "core/msgbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace bench {

// Milliseconds that fn takes; fn's false stops the benchmark (*error says why).
std::optional<double> timeMs(const std::function<bool()> &fn);
double median(QList<double> values);

// One statement on a new connection to the file, closed again: the first field of its first
// row ("" without a row), or nullopt (and *error).
std::optional<QString> queryOnce(const QString &path, const QByteArray &sql, bool write, QString *error);
// Milliseconds of one statement on a connection to the file opened beforehand.
std::optional<double> timeStatementMs(const QString &path, const QByteArray &sql, QString *error);

// Physical limits. Each gives false (and *error) when the work failed.
// The bytes of source written to target, the file flushed and its folder flushed.
bool durableCopy(const QString &source, const QString &target, QString *error);
// PRAGMA quick_check on the file as the engine reads it by default: no memory mapping.
bool plainQuickCheck(const QString &path, QString *error);
// VACUUM INTO target from a new connection to source (target replaced).
bool vacuumInto(const QString &source, const QString &target, QString *error);

// One phase: its runs and those of its limit.
struct Phase {
    QString name;
    QString limitName;
    std::optional<double> target; // the ratio the phase must stay within, where one is set
    QList<double> runs;
    QList<double> limitRuns;

    // One counted run: the phase's milliseconds and its limit's, measured side by side.
    void record(double ms, double limitMs)
    {
        runs << ms;
        limitRuns << limitMs;
    }
    double medianMs() const { return median(runs); }
    double limitMs() const { return median(limitRuns); }
    double ratio() const;
};

// The table of one meet: a title line, then a line per phase.
QString phaseTable(const QString &title, const QList<Phase> &phases);

// The options every benchmark program takes: --runs N (counted runs, at least 1), --seed S (of
// the large meet), --tiny (a tiny large meet, to try the benchmark out), --keep (the temporary
// folder stays).
struct CommandLine {
    int runs = 7;
    quint32 seed = 1;
    bool tiny = false;
    bool keep = false;
};
CommandLine parseCommandLine(const QCoreApplication &app, const QString &description, int defaultRuns);

// No screen: every box the program would show is answered with its default button, and the first
// one is written to the error output under the program's name. The number of boxes answered.
std::shared_ptr<int> answerBoxesByDefault(const QString &program);

// While it lives, every question (Yes/No) is answered Yes, as the operator who asked for the step
// does; every other box keeps the presenter it had. The presenter is put back at the end.
class AgreeToQuestions
{
public:
    AgreeToQuestions();
    ~AgreeToQuestions();
    AgreeToQuestions(const AgreeToQuestions &) = delete;
    AgreeToQuestions &operator=(const AgreeToQuestions &) = delete;

private:
    MsgBoxPresenter m_others;
};

// The benchmark's temporary folder (<program>-XXXXXX in the temporary directory), removed at the
// end unless kept; nullptr, after a line on the error output, when it cannot be made.
std::unique_ptr<QTemporaryDir> benchFolder(const QString &program, bool keep);

} // namespace bench
