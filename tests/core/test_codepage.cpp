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
    // GB18030 holds every character, also those beyond the basic plane, between ASCII runs.
    const QString mixed = QString::fromUtf8("<L LH='.6'>1|张三😀|𠀀李四</L>\r\n");
    EXPECT_EQ(fromGb18030(toGb18030(mixed)), mixed);
    EXPECT_EQ(toGb18030(QStringLiteral("a中b")), QByteArray("a\xD6\xD0" "b"));
}

// A text of ASCII and unified ideographs alone is counted without converting it: each ideograph
// must take two bytes in the code page, the first and the last as every one between.
TEST(Codepage, EveryUnifiedIdeographTakesTwoBytes)
{
    QString ideographs;
    for (char16_t u = 0x4E00; u <= 0x9FA5; ++u)
        ideographs += QChar(u);
    const QByteArray bytes = toCp936(ideographs);
    EXPECT_EQ(bytes.size(), 2 * ideographs.size());
    EXPECT_FALSE(bytes.contains('?'));
    EXPECT_EQ(cp936Length(ideographs + QStringLiteral("a1")), bytes.size() + 2);
    // Just outside the range the code page has no form: one '?'.
    EXPECT_EQ(cp936Length(QString(QChar(0x4DFF))), 1);
    EXPECT_EQ(cp936Length(QString(QChar(0x9FA6))), 1);
}

TEST(Codepage, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(toCp936(QString::fromUtf8("a😀b")), QByteArray("a?b"));
    // Half a surrogate pair is no character: one mark, before ASCII and at the end alike.
    EXPECT_EQ(toCp936(QStringLiteral("中") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDE00)), QByteArray("\xD6\xD0?b?"));
    EXPECT_EQ(fromCp936(QByteArray("a\xFF")), QString::fromUtf8("a\uFFFD"));
}

TEST(Codepage, ACutKeepsWholeCharactersWithinTheBytes)
{
    struct Case { const char *text; int bytes; const char *cut; } cases[] = {
        {"第一中学附属实验学校", 16, "第一中学附属实验"},
        {"第一中学附属实验学校", 15, "第一中学附属实"},   // half a character is no character
        {"ab第一中学附属实验学校", 16, "ab第一中学附属实"},
        {"abc", 16, "abc"},
        {"a😀b", 1, "a"},                                    // a pair is dropped as one
        {"中", 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cp936Left(QString::fromUtf8(c.text), c.bytes), QString::fromUtf8(c.cut)) << c.text << " " << c.bytes;
}
