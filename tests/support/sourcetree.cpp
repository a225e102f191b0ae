#include "support/sourcetree.h"

QString sourceTreePath(const QString &relative)
{
    return QStringLiteral(MEET_SOURCE_DIR "/") + relative;
}
