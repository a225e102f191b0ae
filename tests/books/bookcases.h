// The kept cases of the books' writers: tests/books/cases/<case>/ holds a case's input.sql and
// the markup expected of it (expected.xml).
#pragma once
#include "support/sourcetree.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

// A file of a case, read as UTF-8; a missing file fails the test.
inline QString bookCaseFile(const QString &caseName, const QString &file)
{
    QFile f(sourceTreePath(QStringLiteral("tests/books/cases/%1/%2").arg(caseName, file)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return QString::fromUtf8(f.readAll());
}
