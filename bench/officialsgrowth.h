// The officials and the schedule lines of the large meet: what the officials editor and the
// schedule-lines editor leave in a meet, for the order book's chapters.
#pragma once
#include "largemeet.h"

namespace largemeet {

// Tops the officials up to sizes.officials, in every class (the working bodies in several
// departments, the referees most), with levels, units and telephone numbers; brings the day rows
// in line with the meet's dates; and gives the ceremonies, the daily timetable and every meet
// day their lines where they have none.
bool growOfficials(GrowthContext &g, QString *error);

} // namespace largemeet
