/*
 * Once results of a heat have been stored, reloads result entry through the attached link, but
 * only when its review list shows that very heat.
 */
#include "results/resultentrylink.h"

bool deliveryShownBy(const ResultEntryLink &link, qint64 gerID, int sgID)
{
    return link.optCJt() == QStringLiteral("未编") && link.gerID() == QString::number(gerID) && link.sgID() == sgID;
}

bool ResultEntryLinks::delivered(qint64 gerID, int sgID)
{
    if (!m_current || !deliveryShownBy(*m_current, gerID, sgID))
        return false;
    m_current->cpXZ_Change();
    return true;
}
