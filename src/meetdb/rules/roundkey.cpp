/*
 * Unpacks gerID by its decimal digits: 3120506 gives group 3, event 1205, round 6.
 */
#include "meetdb/rules/roundkey.h"

RoundKey RoundKey::fromGerID(qint64 gerID)
{
    RoundKey key;
    key.gID = static_cast<int>(gerID / 1000000);
    key.eventID = static_cast<int>((gerID / 100) % 10000);
    key.roundID = static_cast<int>(gerID % 100);
    return key;
}
