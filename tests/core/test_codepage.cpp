#include "core/codepage.h"
#include <gtest/gtest.h>

TEST(Codepage, RoundTripsChineseAndCountsWidths)
{
    EXPECT_TRUE(cp936Works());
    struct Case { const char *text; int width; } cases[] = {
        {"", 0}, {"abc", 3}, {"4×100米", 8}, {"第1名", 5}, {"◆★↑↓→", 10},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(cp936Length(text), c.width) << c.text;
        EXPECT_EQ(fromCp936(toCp936(text)), text) << c.text;
    }
}

TEST(Codepage, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(toCp936(QString::fromUtf8("a😀b")), QByteArray("a?b"));
    EXPECT_EQ(fromCp936(QByteArray("a\xFF")), QString::fromUtf8("a\uFFFD"));
}
