// The markup a writer makes, read back as text: the writer runs on a file in a temporary folder
// and finishes its document, which the test then reads as the converter would.
#pragma once
#include "core/codepage.h"
#include "documents/markupwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

inline QString writtenMarkup(const std::function<void(MarkupWriter &)> &write)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.xml")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    {
        MarkupWriter out(file);
        write(out);
        QString error;
        EXPECT_TRUE(out.finish(&error)) << error.toStdString();
    }
    QFile written(file.fileName());
    EXPECT_TRUE(written.open(QIODevice::ReadOnly));
    return fromGb18030(written.readAll());
}
