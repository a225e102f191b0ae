// The start's repair of an interrupted save: a save that wrote its new master completely but
// could not give it the master's name leaves it as the ".ZD1" copy; when that copy is a
// complete database and newer than the master, it becomes the master (and the session marker
// goes with the old master). Whatever happened, the master is left readable and writable.
#pragma once

struct AppContext;

// True when the ".ZD1" copy replaced the master.
bool RestoreInterruptedSave(const AppContext &ctx);
