/*
 * A standings change goes to the bound changer or, without one, runs here for good in its own
 * batch; a helper words the question about test and special-recruit marks.
 */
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
    // Statements the change made before it failed are undone with the batch.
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

QString markChangeAction(const QString &name, const QString &mark, bool set)
{
    // A mark other than ◆ is worded as special-recruit.
    const bool test = mark == QStringLiteral("◆");
    const QString who = name.trimmed();
    if (set)
        return QStringLiteral("将 %1 设为%2（%3）").arg(who, test ? QStringLiteral("测验运动员") : QStringLiteral("特招运动员"), mark);
    return QStringLiteral("取消 %1 的%2（%3）").arg(who, test ? QStringLiteral("测验标记") : QStringLiteral("特招标记"), mark);
}
