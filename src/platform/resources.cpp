/*
 * Registers the compiled-in resource collection so its files can be opened.
 */
#include "platform/resources.h"
#include <QtGlobal>
#include <QDir>

void initMeetResources()
{
    Q_INIT_RESOURCE(resources);
}
