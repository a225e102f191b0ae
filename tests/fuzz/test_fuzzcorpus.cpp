// The fuzz targets' corpora replayed in every test run: each file of fuzz/corpus/<target> (the
// seeds a target starts from, and the inputs that once found a fault) goes through the target's
// own entry function, so that a reader's fault shows here and not only when scripts/fuzz runs.
// The targets' sources are built into this binary with their entry functions renamed after the
// target (CMakeLists.txt); under scripts/sanitize they run with the sanitizers, as in fuzzing.
#include "support/sourcetree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>

extern "C" {
int fuzz_cloudresults_replay(const std::uint8_t *data, std::size_t size);
int fuzz_jetsql_init(int *argc, char ***argv);
int fuzz_jetsql_replay(const std::uint8_t *data, std::size_t size);
int fuzz_lanframe_replay(const std::uint8_t *data, std::size_t size);
int fuzz_publishing_replay(const std::uint8_t *data, std::size_t size);
int fuzz_relaysite_replay(const std::uint8_t *data, std::size_t size);
int fuzz_marker_replay(const std::uint8_t *data, std::size_t size);
int fuzz_markup_replay(const std::uint8_t *data, std::size_t size);
int fuzz_meetfile_replay(const std::uint8_t *data, std::size_t size);
int fuzz_resultdetail_replay(const std::uint8_t *data, std::size_t size);
int fuzz_sealed_replay(const std::uint8_t *data, std::size_t size);
int fuzz_sheetreader_replay(const std::uint8_t *data, std::size_t size);
int fuzz_signbookimport_replay(const std::uint8_t *data, std::size_t size);
int fuzz_signteamlist_replay(const std::uint8_t *data, std::size_t size);
int fuzz_signxml_replay(const std::uint8_t *data, std::size_t size);
int fuzz_terminaldata_replay(const std::uint8_t *data, std::size_t size);
int fuzz_terminalfunctions_init(int *argc, char ***argv);
int fuzz_terminalfunctions_replay(const std::uint8_t *data, std::size_t size);
int fuzz_trailer_replay(const std::uint8_t *data, std::size_t size);
int fuzz_updatemanifest_replay(const std::uint8_t *data, std::size_t size);
}

namespace {

struct FuzzTarget {
    const char *name;
    int (*replay)(const std::uint8_t *, std::size_t);
    int (*init)(int *, char ***); // the target's own set-up, when it has one
};

const FuzzTarget fuzzTargets[] = {
    {"fuzz_cloudresults", fuzz_cloudresults_replay, nullptr},
    {"fuzz_jetsql", fuzz_jetsql_replay, fuzz_jetsql_init},
    {"fuzz_lanframe", fuzz_lanframe_replay, nullptr},
    {"fuzz_marker", fuzz_marker_replay, nullptr},
    {"fuzz_markup", fuzz_markup_replay, nullptr},
    {"fuzz_meetfile", fuzz_meetfile_replay, nullptr},
    {"fuzz_publishing", fuzz_publishing_replay, nullptr},
    {"fuzz_relaysite", fuzz_relaysite_replay, nullptr},
    {"fuzz_resultdetail", fuzz_resultdetail_replay, nullptr},
    {"fuzz_sealed", fuzz_sealed_replay, nullptr},
    {"fuzz_sheetreader", fuzz_sheetreader_replay, nullptr},
    {"fuzz_signbookimport", fuzz_signbookimport_replay, nullptr},
    {"fuzz_signteamlist", fuzz_signteamlist_replay, nullptr},
    {"fuzz_signxml", fuzz_signxml_replay, nullptr},
    {"fuzz_terminaldata", fuzz_terminaldata_replay, nullptr},
    {"fuzz_terminalfunctions", fuzz_terminalfunctions_replay, fuzz_terminalfunctions_init},
    {"fuzz_trailer", fuzz_trailer_replay, nullptr},
    {"fuzz_updatemanifest", fuzz_updatemanifest_replay, nullptr},
};

// The target's name in the test's name, not its bytes.
void PrintTo(const FuzzTarget &target, std::ostream *out)
{
    *out << target.name;
}

QFileInfoList corpusFiles(const QString &target)
{
    return QDir(sourceTreePath(QStringLiteral("fuzz/corpus/") + target)).entryInfoList(QDir::Files, QDir::Name);
}

class FuzzCorpus : public testing::TestWithParam<FuzzTarget> {};

} // namespace

TEST_P(FuzzCorpus, EveryFileRunsThroughTheTarget)
{
    const FuzzTarget &target = GetParam();
    if (target.init) {
        static char program[] = "test_fuzz";
        static char *args[] = {program, nullptr};
        int argc = 1;
        char **argv = args;
        ASSERT_EQ(target.init(&argc, &argv), 0);
    }
    const QFileInfoList files = corpusFiles(QString::fromLatin1(target.name));
    ASSERT_FALSE(files.isEmpty()) << target.name << " has no corpus";
    for (const QFileInfo &info : files) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(info.filePath());
        const QByteArray bytes = file.readAll();
        // A copy of just the input's size, as the fuzzer hands it: a read past its end is a
        // finding of the address sanitizer, not a read of the next bytes.
        const std::size_t size = std::size_t(bytes.size());
        const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size]);
        if (size > 0)
            std::memcpy(data.get(), bytes.constData(), size);
        // A failed check aborts the process: the last line printed names the input.
        std::fprintf(stderr, "%s: %s\n", target.name, qPrintable(info.fileName()));
        EXPECT_EQ(target.replay(data.get(), size), 0) << qPrintable(info.fileName());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(fuzzTargets),
                         [](const testing::TestParamInfo<FuzzTarget> &info) { return std::string(info.param.name); });

TEST(FuzzCorpusList, EveryTargetIsReplayedAndHasAFewKilobytesOfCorpus)
{
    QStringList replayed;
    for (const FuzzTarget &target : fuzzTargets)
        replayed << QString::fromLatin1(target.name);
    QStringList sources;
    for (const QFileInfo &info : QDir(sourceTreePath(QStringLiteral("fuzz"))).entryInfoList({QStringLiteral("fuzz_*.cpp")}, QDir::Files))
        sources << info.completeBaseName();
    sources.sort();
    EXPECT_EQ(replayed, sources);
    const QStringList corpora = QDir(sourceTreePath(QStringLiteral("fuzz/corpus"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(corpora, sources);
    for (const QString &target : corpora) {
        qint64 bytes = 0;
        for (const QFileInfo &info : corpusFiles(target))
            bytes += info.size();
        EXPECT_GT(bytes, 0) << qPrintable(target);
        // Kept small, so that the replay stays quick.
        EXPECT_LE(bytes, 32 * 1024) << qPrintable(target);
    }
}
