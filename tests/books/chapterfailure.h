// What a chapter writer must leave when the meet cannot be read: the document as it was, no
// element left open, and why, naming the table.
#pragma once
#include "core/dataaccess.h"
#include "documents/markupwriter.h"
#include "support/fixturemeet.h"

#include <QFile>
#include <gtest/gtest.h>
#include <functional>

using ChapterWriter = std::function<bool(MarkupWriter &, DataAccess &, const QString &, QString *)>;

// Runs the writer on a meet whose table was dropped.
inline void expectFailedReadWritesNothing(FixtureMeet &broken, const QString &table, const ChapterWriter &writer)
{
    broken.exec({QStringLiteral("DROP TABLE %1").arg(table)});
    QFile file(broken.folder() + QStringLiteral("/broken.xml"));
    MarkupWriter out(file);
    out.beginDocument({});
    const QString before = out.text();
    QString error;
    EXPECT_FALSE(writer(out, broken.da(), QStringLiteral("A4"), &error));
    EXPECT_TRUE(error.contains(table)) << error.toStdString();
    EXPECT_EQ(out.text(), before);
    EXPECT_EQ(out.depth(), 1);
    out.discard();
}
