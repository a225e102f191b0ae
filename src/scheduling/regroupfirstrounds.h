// Building the heats of first rounds again after the rounds window changed the heat count of a
// first round that was already grouped. The rounds window stores its rounds first (those rounds
// are then ungrouped, isFZ 'N'), and once the store has committed it calls this once, then
// completes the heat rows of every round. The automatic grouping (GroupingService) stands behind
// it; tests put a recorder of their own in its place.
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
