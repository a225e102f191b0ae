/*
 * Checks small text helpers: cleaning typed text, formatting and reading dates, splitting and
 * padding numbers, reporting a network error and opening a report file. Many tests run a table of
 * inputs and expected outputs, in which the rows at the limits carry the rules. The message box
 * test catches the message through a hook, and the file test works in a temporary folder.
 */
#include "core/texthelpers.h"
#include "support/utf8.h"
#include "support/msgboxhook.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
}

TEST(TextHelpers, CleanText)
{
    // The trim value 0 leaves blanks alone, 1 takes them off both ends and 2 also removes those
    // inside. Line breaks stay unless lineBreaks is set, while a tab goes either way.
    struct Case { const char *in; const char *extra; bool lineBreaks; int trim; const char *out; } cases[] = {
        {"a|b↑c", "", false, 0, "abc"},
        {"x\r\ny\rz\nw", "", true, 0, "xyzw"},
        {"x\r\ny", "", false, 0, "x\r\ny"},
        {"a\tb", "", false, 0, "ab"},
        {"a *", "", false, 1, "a "},            // trimming runs before the removal
        {"  张 三  ", "", false, 2, "张三"},
        {"  张 三  ", "", false, 1, "张 三"},
        {"一中（示例）", "（）", false, 0, "一中示例"},
        {"\"'<>&/\\*?|:+=%#↑↓→□◇", "", false, 0, ""},
        {"   ", "", false, 1, ""},
        // NUL (a workbook's "_x0000_"), other controls and direction marks go before the trim.
        {"\x01 张\u202E三\u202C ", "", false, 1, "张三"},
        {"a\u2066b\u2069\u200Fc\u061C\x7F\u0085d", "", false, 0, "abcd"},
        {"x\r\ny\tz", "", false, 0, "x\r\nyz"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanText(u(c.in), u(c.extra), c.lineBreaks, c.trim), u(c.out)) << c.in;
    // The NUL is added as a QChar because a C string in the table above would end there.
    EXPECT_EQ(CleanText(QStringLiteral("王") + QChar(u'\0') + QStringLiteral("五")), QStringLiteral("王五"));
    // Allowed characters stay, forbidden or extra as they may be.
    EXPECT_EQ(CleanText(u("8:30 O'Neil|（甲）"), u("（）"), false, 0, u(":'）")), u("8:30 O'Neil甲）"));
}

TEST(TextHelpers, FilterKey)
{
    const int bar = '|', letter = 'a', arrow = 0x2191;
    // 0 means that the key is swallowed; a permitted key comes back unchanged.
    EXPECT_EQ(FilterKey(bar), 0);
    EXPECT_EQ(FilterKey(bar, QString(), u("|")), bar);   // allowed wins over forbidden
    EXPECT_EQ(FilterKey(letter), letter);
    EXPECT_EQ(FilterKey(letter, u("a")), 0);
    EXPECT_EQ(FilterKey(arrow), 0);
    EXPECT_EQ(FilterKey(0x4E2D), 0x4E2D);                // 中
}

TEST(TextHelpers, FormatDateStr)
{
    const QDateTime t(QDate(2024, 5, 6), QTime(8, 30, 5));
    EXPECT_EQ(FormatDateStr(t), u("2024-05-06"));
    EXPECT_EQ(FormatDateStr(t, true), u("2024-05-06 08:30"));
    EXPECT_EQ(FormatDateStr(t, true, u("-"), true), u("2024-05-06 08:30:05"));
    // Seconds are a part of the time, so asking for them without the time adds nothing.
    EXPECT_EQ(FormatDateStr(t, false, u("/"), true), u("2024/05/06"));
    EXPECT_EQ(FormatDateStr(QDateTime()), QString());
}

TEST(TextHelpers, DateFromText)
{
    EXPECT_EQ(dateFromText(u("2024-05-06"))->date(), QDate(2024, 5, 6));
    EXPECT_EQ(dateFromText(u("2024-05-06 08:30"))->time(), QTime(8, 30));
    // Month and day may have a single digit, and a word after the date is ignored.
    EXPECT_EQ(dateFromText(u("2024-5-6 上午"))->date(), QDate(2024, 5, 6));
    EXPECT_FALSE(dateFromText(u("明天")).has_value());
    // February 2024 has 29 days; the 30th is refused and not carried over into March.
    EXPECT_FALSE(dateFromText(u("2024-02-30")).has_value());
}

TEST(TextHelpers, SplitNumText)
{
    // The text is broken where digits and other characters meet, and the result is the width of
    // the widest piece. A Chinese character counts as two: "第1名" gives 2 although its pieces are
    // one character long, while in "4×100米" the 100 gives 3.
    struct Case { const char *in; const char *out; int width; } cases[] = {
        {"4×100米", "4\r\n×\r\n100\r\n米", 3},
        {"第1名", "第\r\n1\r\n名", 2},
        {"", "", 0},
        {"0米", "0\r\n米", 2},
    };
    for (const auto &c : cases) {
        // The function rewrites its argument, so each case needs a text of its own.
        QString s = u(c.in);
        EXPECT_EQ(SplitNumText(s), c.width) << c.in;
        EXPECT_EQ(s, u(c.out)) << c.in;
    }
}

TEST(TextHelpers, FormatAthNo)
{
    // Without plain the number is padded to the width or cut to its last digits: 7 gives 0007 at
    // width 4, and 1234 gives 234 at width 3. Width 0, a negative number and 1000000 give an empty
    // text instead. With plain the number is written as it is.
    struct Case { qint64 id; int width; bool plain; const char *out; } cases[] = {
        {7, 4, false, "0007"}, {7, 0, false, ""}, {7, 0, true, "7"}, {-3, 4, true, "-3"},
        {-3, 4, false, ""}, {1234, 3, false, "234"}, {999999, 6, false, "999999"},
        {1000000, 6, false, ""}, {1000000, 6, true, "1000000"}, {0, 4, true, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatAthNo(c.id, c.width, c.plain), u(c.out)) << c.id << " " << c.width;
}

TEST(TextHelpers, BinaryDigits)
{
    // Zero and negative numbers have no digits here. As an empty text reads back as 0, zero still
    // survives the way there and back.
    EXPECT_EQ(ToBinStr(0), QString());
    EXPECT_EQ(ToBinStr(-5), QString());
    EXPECT_EQ(ToBinStr(6), u("110"));
    EXPECT_EQ(BinStrToLong(u("110")), 6);
    EXPECT_EQ(BinStrToLong(QString()), 0);
    EXPECT_EQ(BinStrToLong(ToBinStr(292)), 292);
}

TEST(TextHelpers, TickGrows)
{
    const qint64 a = TickMs();
    EXPECT_GE(a, 0);
    // Two calls may fall within the same millisecond, so equal values are accepted.
    EXPECT_GE(TickMs(), a);
}

TEST(TextHelpers, ShowNetError)
{
    MsgBoxHook hook;
    ShowNetError(u("修改网络报名截止日期"), 3, u("可能未创建过网络报名系统"), u("A"));
    ASSERT_EQ(hook.shown().size(), 1);
    EXPECT_EQ(hook.shown()[0].style, 16);
    // The title joins the last argument, A, with the error number, 3.
    EXPECT_EQ(hook.shown()[0].title, u("错误:A3"));
    EXPECT_TRUE(hook.shown()[0].prompt.startsWith(u("修改网络报名截止日期错误！\r\n\r\n关闭软件")));
    EXPECT_TRUE(hook.shown()[0].prompt.endsWith(u("\r\n\r\nMsg:可能未创建过网络报名系统")));
}

TEST(TextHelpers, OpenReportFile)
{
    QTemporaryDir dir;
    QString path;
    QFile file;
    // With path empty the function makes up a file name in the given folder and stores the full
    // path in path.
    ASSERT_TRUE(OpenReportFile(dir.path() + "/", path, file));
    const QString name = QFileInfo(path).fileName();
    // The made-up name starts with a full-width space. The rest of it varies, so just its length
    // is bounded.
    EXPECT_EQ(name.at(0), QChar(0x3000));
    EXPECT_GE(name.size(), 6);
    EXPECT_LE(name.size(), 17);
    ASSERT_GT(file.write("<a/>"), 0);
    file.close();

    // An existing path is emptied and opened again.
    QFile again;
    // The folder is given without its final "/" this time. As path is already set, that very file
    // is used and its four bytes are dropped.
    ASSERT_TRUE(OpenReportFile(dir.path(), path, again));
    again.close();
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // The parent folder does not exist and is not created, so opening fails and the reason is put
    // into error.
    QString bad = dir.path() + "/missing/x.xml";
    QString error;
    EXPECT_FALSE(OpenReportFile(QString(), bad, again, &error));
    EXPECT_FALSE(error.isEmpty());
}
