// The data server's phases of the services' benchmark: paired test terminals asking AUT all at
// once, and sending results, against the same frames answered by a bare loopback echo (and the
// same rows written bare).
#pragma once
#include "benchkit.h"

namespace bench {

// terminals connections on 127.0.0.1, each sending requests AUTs one after the other, all of
// them at the same time; the limit: the same frames answered with a fixed frame by a server that
// reads up to each end marker and checks nothing. A warm-up run, then runs counted runs.
bool measureLanServer(Phase &phase, int runs, int terminals, int requests, QString *error);

// The terminals' results on the meet file at path: terminals connections, each sending heats
// cycles of AUT, UCJ with the results of one heat of its own (8 rows) and GRS of that heat's
// rows, all at the same time, answered by the commands on the file; the limit: the same frames
// through the bare echo plus the same rows written by bare SQL, one transaction per heat. The
// file is changed: the heats are put back to unfinished first (terminals write into no heat the
// operator has finished), and every run writes results of its own. *rowsPerSecond: the result
// rows the commands stored per second (median run).
bool measureTerminalResults(Phase &phase, const QString &path, int runs, int terminals, int heats, double *rowsPerSecond,
                            QString *error);

} // namespace bench
