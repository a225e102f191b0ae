/*
 * Resolves paths against the source folder compiled in as MEET_SOURCE_DIR, and reads whole files
 * as UTF-8 text.
 */
#include "support/sourcetree.h"

#include <QFile>
#include <gtest/gtest.h>

QString sourceTreePath(const QString &relative)
{
    return QStringLiteral(MEET_SOURCE_DIR "/") + relative;
}

QString readTestFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return QString::fromUtf8(f.readAll());
}
