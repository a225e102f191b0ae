// Closing the event catalogue: the names are checked, then the group-event table (tb_JBevent)
// is brought into line with the catalogue in one batch, so that a failure leaves the meet as it
// was and is shown.
#pragma once
#include <QStringList>

class DataAccess;

namespace EventCatalogue {

// The distinct catalogue names longer than 18 bytes in code page 936, by their first evID.
QStringList namesTooLong(DataAccess &da);
// Refuses the close with the box that lists those names; true when there is none.
bool checkNameLengths(DataAccess &da);

// The tidy-up of the close: group-event keys, rows of deselected events, the view setting, rows
// of offered events and of the sub-events of offered combined events, legacy round schemes, the
// sub-event numbering and (when the combined tab was current) the purge of sub-event rounds.
// All or nothing; false after the box that shows the failure.
bool closeCatalogue(DataAccess &da, bool onlyOffered, bool onCombinedTab);

} // namespace EventCatalogue
