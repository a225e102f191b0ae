// The sportsmanship awards and best coaches of the large meet as the operators leave them in
// the awards window after the meet, and the results book's chapter list with every chapter
// ticked: for the results book's benchmark.
#pragma once
#include "largemeet.h"

namespace largemeet {

// About one unit in five and one athlete in twenty-five get the sportsmanship award; about one
// main-group unit in four has one or two of its listed coaches chosen, stored by their place
// in the unit's list. Every chapter of the results book is ticked.
bool growAwards(GrowthContext &g, QString *error);

} // namespace largemeet
