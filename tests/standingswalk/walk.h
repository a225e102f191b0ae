// The generated walk of late changes: a seeded generator picks steps an operator may take on the
// meet of walkmeet.h (results typed, edited and cleared in finished and open heats, ranking,
// finishing, 退回未完成, the next round drawn, test and special-recruit marks, no-shows,
// withdrawals and placings, the groups' rules and points, an event's own rule and multiplier,
// the rounds window's places, the qualifying standard, the combined scoring, sub-event weights,
// custom scoring table rows, a record mark, height plans, a unit's table imported again …),
// each through the logic its window calls, answering 是 to every question. After every step
// the auditor (walkaudit.h) checks every view, the team totals and that every view can still be
// finished; some steps check what they promise besides (walkStepPromise).
//
// A failure names the seed and the steps that lead to it, cut down to those that still make it
// fail, one a line, so that it can be read and replayed.
#pragma once
#include "meetdb/rules/roundkey.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct WalkStep {
    QString kind;
    RoundKey round;
    int sgID = 0;
    qint64 athID = 0;
    QString value;
    int number = 0;
    // One line: the kind and what it works on.
    QString text() const;
};

struct WalkOptions {
    int steps = 40;
    // Step kinds left out (by their names in walkStepKinds()).
    QSet<QString> off;
    // The views' finishing is checked after every step (else only after the last).
    bool finishEveryStep = true;
    // Cut a failing walk down to the steps that still make it fail.
    bool shrink = true;
    // The walk runs on the meet whose sub-events are scored by their custom tables (runWalk takes
    // that meet for every even seed besides).
    bool byTables = false;
};

struct WalkOutcome {
    bool ok = true;
    quint32 seed = 0;
    bool byTables = false;
    int stepsRun = 0;
    // What failed, and the steps that lead to it (cut down when asked); every step of a walk
    // that passed.
    QString failure;
    QList<WalkStep> steps;
    // The kinds of step that changed the meet at least once in the walk, or were refused as the
    // rules say.
    QSet<QString> effective;
    // The whole report: seed, steps, failure.
    QString report() const;
};

// Every kind of step the walk knows, by name.
QStringList walkStepKinds();
// Runs one walk on a fresh meet: an even seed's on the meet scored by the tables.
WalkOutcome runWalk(quint32 seed, const WalkOptions &options);
// Runs the steps given on a fresh meet, as they were generated; the failure, or "".
QString replayWalk(const QList<WalkStep> &steps, const WalkOptions &options, int *failedAt = nullptr);
