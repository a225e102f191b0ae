// The key of a round as every subsystem addresses it: group, event and round, packed as
// gerID = gID × 1000000 + eventID × 100 + roundID. Result entry, the grouping and the
// documents all hand rounds over this way.
#pragma once
#include <QtGlobal>

struct RoundKey {
    int gID = 0;
    int eventID = 0;
    int roundID = 0;

    qint64 gerID() const { return qint64(gID) * 1000000 + qint64(eventID) * 100 + roundID; }
    static RoundKey fromGerID(qint64 gerID);
    // Sub-event rounds of a combined event are numbered from 10; 9 is the combined total.
    bool isSubEventRound() const { return roundID > 9; }
    bool isFinal() const { return roundID == 6; }
    // The event's number (evID mod 100): below 50 a track event, 50 and above a field event.
    int eventCode() const { return eventID % 100; }
    bool operator==(const RoundKey &) const = default;
};
