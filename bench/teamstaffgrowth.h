// The staff of the large meet's units: leaders, coaches and a doctor, as the entry form and the
// sign-up import leave them, for the order book's rosters and counts.
#pragma once
#include "largemeet.h"

namespace largemeet {

// Gives every team row without staff of its own (the grown units; the sample's keep theirs)
// leaders, coaches and now and then a doctor, the same on each of a unit's rows in its family. A
// woman's name carries "(女)"; a leader who also coaches stands among the coaches with "(兼)".
// The team leaders (TZ) come with the units themselves.
bool growTeamStaff(GrowthContext &g, QString *error);

} // namespace largemeet
