/*
 * Checks the MD5 class against fixed digests for text, bytes and files. Text is turned into GBK
 * bytes before it is digested. The file methods follow a rule of their own: content that is a
 * non-empty multiple of 64 bytes is digested without its last 64, so they differ from the plain
 * byte digest at those sizes. The last test covers the temp folder that an instance clears of
 * leftovers.
 */
#include "core/md5.h"
#include "core/codepage.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct DigestCase {
    QByteArray message;
    const char *digest; // as published, lower case
};

QByteArray repeated(char c, int n)
{
    return QByteArray(n, c);
}

// The RFC 1321 test suite, then lengths around the 56-byte fill boundary of a block.
const DigestCase kDigestCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {repeated('a', 55), "ef1772b6dff9a122358552954ad0df65"},
    {repeated('a', 56), "3b0c8ac703f828b04c6c197006d17218"},
    {repeated('a', 57), "652b906d60af96844ebd21b674f35e93"},
    {repeated('a', 63), "b06521f39153d618550606be297466d5"},
    {repeated('a', 64), "014842d480b571495a4a0363793f7367"},
    {repeated('a', 65), "c743a45e0d2e6a95cb859adae0248435"},
};

QString upper(const char *digest)
{
    return QString::fromLatin1(digest).toUpper();
}

// Deterministic file content that no simple repetition explains.
QByteArray pattern(int size)
{
    // The values repeat only after 251 bytes, out of step with the 64-byte blocks, so neighbouring
    // blocks differ and a lost or swapped one changes the digest. Byte 36 is 252 % 251, that is 1.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7) % 251);
    return bytes;
}

class Md5Files : public testing::Test {
protected:
    QString write(const QByteArray &bytes)
    {
        // The counter gives each call a new name, f0.bin, f1.bin and so on. The file is closed
        // when the function returns, so its bytes are on disk before they are digested.
        const QString path = m_dir.filePath(QStringLiteral("f%1.bin").arg(m_count++));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
    QTemporaryDir m_dir;
    int m_count = 0;
    MD5 m_md5;
};

} // namespace

TEST(Md5, TextsAndBytesGiveThePublishedDigestsInUpperCase)
{
    MD5 md5;
    for (const DigestCase &c : kDigestCases) {
        EXPECT_EQ(md5.DigestStrToHexStr(QString::fromLatin1(c.message)), upper(c.digest)) << c.message.size();
        EXPECT_EQ(md5.DigestByteToHexStr(c.message), upper(c.digest)) << c.message.size();
    }
    // Every call starts afresh.
    EXPECT_EQ(md5.DigestStrToHexStr(QStringLiteral("abc")), md5.DigestStrToHexStr(QStringLiteral("abc")));
}

TEST(Md5, ChineseTextIsDigestedAsItsGbkBytes)
{
    MD5 md5;
    EXPECT_EQ(md5.DigestStrToHexStr(QStringLiteral("中")), QStringLiteral("5301DA37E5FFCA1823A5CEF67488D4BF"));
    // D6 D0 are the two GBK bytes of 中. The emoji below takes two UTF-16 units but must yield a
    // single ?, not two.
    EXPECT_EQ(md5.DigestStrToHexStr(QStringLiteral("中")), md5.DigestByteToHexStr(QByteArray("\xD6\xD0")));
    // A character without a GBK form counts as '?'.
    EXPECT_EQ(md5.DigestStrToHexStr(QString::fromUtf8("a😀")), md5.DigestByteToHexStr("a?"));
}

TEST_F(Md5Files, FileDigestEqualsTheDigestOfItsBytes)
{
    for (const DigestCase &c : kDigestCases) {
        // Skips the 64-byte message, whose file digest would leave out its only block. The empty
        // message also has remainder 0 but loses nothing, hence the first condition.
        if (!c.message.isEmpty() && c.message.size() % 64 == 0)
            continue;
        EXPECT_EQ(m_md5.FileMD5(write(c.message)), upper(c.digest)) << c.message.size();
    }
    const QString text = QStringLiteral("第一届田径运动会 4×100米");
    EXPECT_EQ(m_md5.FileMD5(write(toCp936(text))), m_md5.DigestStrToHexStr(text));
}

TEST_F(Md5Files, FileOfWholeBlocksLeavesOutItsLastBlock)
{
    // The digests stored by earlier versions were made this way; they must keep matching.
    const QByteArray data = pattern(196673);
    // The size alone decides: 128 bytes give the digest of the first 64, while 65 count in full. 3
    // * 65536 + 64 is 196672, a multiple of 64, so one byte more, 196673, is again digested whole.
    struct Case { int size; const char *digest; } cases[] = {
        {64, "d41d8cd98f00b204e9800998ecf8427e"},      // nothing left: the empty message
        {65, "8ce7034cd47c2e5766f920d9f6cd25b2"},      // all 65 bytes
        {128, "c1e181645d10867b9810b9ab454f39fd"},     // the first 64 bytes
        // Half blocks are whole: 32, 96 and 160 bytes enter the digest in full.
        {32, "9c000654315c65163549d015d42279e8"},
        {96, "8322b847ee3783c22fad74648a3a7cb5"},
        {160, "8b7977fbd9addade6fadb5a5833d23ac"},
        {3 * 65536 + 64, "575af0314c5425b5f7d85c94b91b1613"}, // block held back across read pieces
        {196673, "3a13987cc9b99a1246fcf262fc121734"},  // a large file, whole
    };
    for (const Case &c : cases) {
        EXPECT_EQ(m_md5.FileMD5(write(data.left(c.size))), upper(c.digest)) << c.size;
        // The same digest from the bytes held in memory.
        EXPECT_EQ(m_md5.FileBytesMD5(data.left(c.size)), upper(c.digest)) << c.size;
    }
    EXPECT_EQ(m_md5.FileBytesMD5(QByteArray()), m_md5.FileMD5(write(QByteArray())));
}

TEST_F(Md5Files, MissingFileGivesNoDigestAndSaysWhy)
{
    // The error text is optional; the other tests call FileMD5 without it. A missing file gives no
    // value at all, which keeps it apart from an empty file, whose digest is a real one.
    QString error;
    EXPECT_EQ(m_md5.FileMD5(m_dir.filePath(QStringLiteral("none.xls")), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
}

TEST(Md5, ReleasingTheSharedInstanceTidiesTheTempFolder)
{
    TempAppFolder app;
    const QString temp = app.file(QStringLiteral("Temp"));
    ASSERT_TRUE(QDir().mkpath(temp + QStringLiteral("/sub")));
    // Names are chosen by their ending, whatever its case, so F.TXT goes. The ending must match in
    // full: .html goes but .htm stays. Subfolders are not entered, so sub/g.txt survives although
    // it is a .txt.
    const QStringList leftovers = {"a.txt", "b.rar", "c.exe", "d.~dat", "e.html", "F.TXT"};
    const QStringList kept = {"Kq3xZ9.swf", "Kq3xZ9.swf1", "note.htm", "sub/g.txt"};
    for (const QString &name : leftovers + kept) {
        QFile file(temp + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    {
        MD5 plain; // an instance without a folder to tidy touches nothing
    }
    for (const QString &name : leftovers)
        EXPECT_TRUE(QFile::exists(temp + QLatin1Char('/') + name)) << name.toStdString();
    {
        // The braces end the object's life before the checks, so whatever it clears on release is
        // already gone when they run.
        MD5 shared(temp);
    }
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFile::exists(temp + QLatin1Char('/') + name)) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFile::exists(temp + QLatin1Char('/') + name)) << name.toStdString();
}
