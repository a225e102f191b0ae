// Flags of a meet's life: whether its basic settings were backed up online after the meet
// (settings row Finish/BackUp), whether the meet has begun, and two small tidy-ups of the event
// catalogue that several windows share. Program-wide flags are returned to the caller, which
// keeps them.
#pragma once
#include <QDateTime>
#include <QString>

class DataAccess;

// The online-backup flag: "0" not backed up since the last order book or new-meet preparation,
// "1" backed up. Without a signed-in member account (onlineUser empty) gives "2" and touches
// nothing. Otherwise reads the row (found whatever the case of Type and Name), creating it with
// "0" when it is missing, and stores value first when value is not empty; gives the stored
// value, or "" when the row could not be read or the value not stored.
QString FinishBackUpFlag(DataAccess &da, const QString &onlineUser, const QString &value = QString());

// Whether the meet has begun: now lies after the start (00:00) of the day of competition unit 1.
// A unit or day that cannot be read counts as a day long past, so the meet counts as begun.
// The caller keeps the answer as GameBegun (false until the first call).
bool CheckGameBegun(DataAccess &da, const QDateTime &now);

// Deletes the catalogue-group rows of events that are not selected, except sub-events of a
// selected combined event and events with a round that has run (their group events, entries and
// rounds follow by relation, and what was typed never goes so). False when the statement failed
// (counted in RunSqlNu).
bool PurgeJBevent(DataAccess &da);

// Relay placeholders are made where teams enter relays; callers that once made them here still
// call this, and it changes nothing.
void MakeRelayAths();
