// The data server's phase of the services' benchmark: paired test terminals asking AUT all at
// once, against the same frames answered by a bare loopback echo.
#pragma once
#include "benchkit.h"

namespace bench {

// terminals connections on 127.0.0.1, each sending requests AUTs one after the other, all of
// them at the same time; the limit: the same frames answered with a fixed frame by a server that
// reads up to each end marker and checks nothing. A warm-up run, then runs counted runs.
bool measureLanServer(Phase &phase, int runs, int terminals, int requests, QString *error);

} // namespace bench
