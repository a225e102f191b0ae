// Building the heats of first rounds again after the rounds window changed the heat count of a
// first round that was already grouped. The rounds window stores its rounds first (those rounds
// are then ungrouped, isFZ 'N'), and once the store has committed it calls this once, then
// completes the heat rows of every round. Automatic grouping will stand behind it; until then
// RegroupFirstRoundsLater leaves the rounds ungrouped, for the grouping window to build.
#pragma once
#include <QList>
#include <QString>

class DataAccess;

class RegroupFirstRounds {
public:
    virtual ~RegroupFirstRounds() = default;
    // Groups every ungrouped first round; rounds holds the keys (gID × 1000000 + eventID × 100 +
    // roundID) of those the rounds window marked. False, with the reason in *error, when the
    // grouping could not be saved.
    virtual bool regroup(DataAccess &da, const QList<qint64> &rounds, QString *error) = 0;
};

// Leaves the rounds as they are: their heats wait for the grouping window.
class RegroupFirstRoundsLater : public RegroupFirstRounds {
public:
    bool regroup(DataAccess &, const QList<qint64> &, QString *) override { return true; }
};
