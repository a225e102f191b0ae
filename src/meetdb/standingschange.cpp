#include "meetdb/standingschange.h"

#include "core/dataaccess.h"
#include "core/failwith.h"

StandingsChangeOutcome makeStandingsChange(DataAccess &da, const StandingsChanger &changer, const StandingsChange &change,
                                           QString *error)
{
    if (changer)
        return changer(change, error);
    QString why;
    SqlBatch batch(da);
    if (!change.change(true, &why)) {
        batch.rollback();
        failWith(error, why);
        return StandingsChangeOutcome::Failed;
    }
    if (!batch.finish()) {
        failWith(error, batch.error().text());
        return StandingsChangeOutcome::Failed;
    }
    return StandingsChangeOutcome::Done;
}
