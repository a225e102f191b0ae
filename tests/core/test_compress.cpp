/*
 * Packs files into zlib streams and unpacks them again on disk, checking the bytes, the return
 * codes and what is left in the folder. Each test works in a temporary folder of its own: write
 * puts a source there, the functions under test turn it into another file, and read fetches the
 * result for comparison. The damaged streams are made from a good one, so packing has to succeed
 * before they can be built.
 */
#include "core/compress.h"
#include "support/msgboxhook.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// GoogleTest builds a new fixture for each test, so no test sees the files of another, and
// QTemporaryDir removes the folder when the fixture goes.
class CompressTest : public testing::Test {
protected:
    QString path(const char *name) const { return m_dir.path() + QLatin1Char('/') + QString::fromUtf8(name); }

    void write(const char *name, const QByteArray &bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QByteArray read(const char *name) const
    {
        // A file that cannot be opened reads as a marker text, so a missing file does not pass for
        // an empty one in a comparison.
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
};

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator rng(42);
    for (char &c : bytes)
        c = static_cast<char>(rng.bounded(256));
    return bytes;
}

// A zlib stream ends with the Adler-32 of the plain data, highest byte first: i = 0 takes bits 24
// to 31. No data at all gives the sum 1, thus the bytes 00 00 00 01.
QByteArray adlerOf(const QByteArray &data)
{
    const uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()),
                              static_cast<uInt>(data.size()));
    QByteArray be(4, 0);
    for (int i = 0; i < 4; ++i)
        be[i] = static_cast<char>((sum >> (24 - 8 * i)) & 0xFF);
    return be;
}

} // namespace

TEST_F(CompressTest, RoundTripGivesTheSameBytesInOneZlibStream)
{
    struct Case { const char *name; QByteArray data; } cases[] = {
        {"chinese text", QStringLiteral("澄川田径运动会管理系统\r\n100米 第1组 10.53").toUtf8().repeated(20)},
        {"empty", QByteArray()},
        {"long run of zeros", QByteArray(1 << 20, '\0')},
        {"incompressible", randomBytes(300 * 1024)},
    };
    for (const Case &c : cases) {
        write("plain", c.data);
        ASSERT_EQ(CompressFile(path("packed"), path("plain"), 6), 0) << c.name;
        const QByteArray packed = read("packed");
        // Two header bytes and four checksum bytes are the least a stream holds, and at(0) below
        // needs the first.
        ASSERT_GE(packed.size(), 6) << c.name;
        EXPECT_EQ(static_cast<unsigned char>(packed.at(0)), 0x78) << c.name;
        EXPECT_EQ(packed.right(4), adlerOf(c.data)) << c.name;
        ASSERT_EQ(DecompressFile(path("unpacked"), path("packed")), 0) << c.name;
        EXPECT_EQ(read("unpacked"), c.data) << c.name;
    }
}

TEST_F(CompressTest, DamagedStreamIsAnErrorAndLeavesTheTargetAlone)
{
    const QByteArray text = QByteArray("results of heat 1, ").repeated(200);
    write("plain", text);
    ASSERT_EQ(CompFile(path("packed"), path("plain"), 6), 0);
    const QByteArray good = read("packed");
    QByteArray flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped.at(good.size() / 2) ^ 0x55);
    QByteArray badSum = good;
    // Only the stored checksum changes, so the data still unpacks whole and the final comparison
    // alone can refuse it.
    badSum[good.size() - 1] = static_cast<char>(badSum.at(good.size() - 1) ^ 0x01);
    struct Case { const char *name; QByteArray bytes; } cases[] = {
        {"not zlib", QByteArray("PK\x03\x04 this is no zlib stream")},
        {"truncated", good.left(good.size() - 10)},
        {"changed byte", flipped},
        {"wrong checksum", badSum},
        {"bytes after the stream", good + QByteArray("tail")},
        {"empty file", QByteArray()},
    };
    MsgBoxHook boxes;
    for (const Case &c : cases) {
        write("damaged", c.bytes);
        write("target", "earlier content");
        EXPECT_NE(DecompressFile(path("target"), path("damaged")), 0) << c.name;
        EXPECT_EQ(read("target"), QByteArray("earlier content")) << c.name;
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The four are plain, packed, damaged and target; a temporary file left behind, hidden or not,
    // would be a fifth.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4); // no leftovers
}

TEST_F(CompressTest, MissingFilesAndBadLevelsAreReported)
{
    write("plain", "abc");
    EXPECT_EQ(CompFile(path("out"), path("missing"), 6), CompSourceError);
    EXPECT_EQ(CompFile(path("no/folder/out"), path("plain"), 6), CompTargetError);
    EXPECT_EQ(CompFile(path("out"), path("plain"), 10), CompLevelError);
    EXPECT_EQ(DecompFile(path("out"), path("missing")), CompSourceError);
    EXPECT_FALSE(QFile::exists(path("out")));
}

TEST_F(CompressTest, ExtractResFileReplacesALongerOldTarget)
{
    write("plain", "converter bytes");
    ASSERT_EQ(CompFile(path("resource.z"), path("plain"), 9), 0);
    // The new content has 15 bytes: overwriting without cutting the old file would leave 985 of
    // the X.
    write("target", QByteArray(1000, 'X'));
    EXPECT_EQ(ExtractResFile(path("target"), path("resource.z")), 0);
    EXPECT_EQ(read("target"), QByteArray("converter bytes"));
    EXPECT_EQ(ExtractResFile(path("other"), 12345), -1);
    EXPECT_EQ(ExtractResFile(path("other"), path("missing.z")), -1);
    EXPECT_FALSE(QFile::exists(path("other")));
}
