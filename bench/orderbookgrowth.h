// The order book's chapter list of the large meet as the operator leaves it in the order-book
// window before the meet: for the books' benchmark.
#pragma once
#include "largemeet.h"

namespace largemeet {

// Every chapter ticked in the list's order; the layout check of the window's start run (an older
// heats number becomes its code) and the fullest layouts confirmed: the rosters with bibs, names
// and events, the heats with bibs, names and units; the paper A4.
bool growOrderBook(GrowthContext &g, QString *error);

} // namespace largemeet
