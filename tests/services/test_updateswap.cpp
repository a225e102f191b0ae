// The update program end to end, as a child process of this test binary, in a program folder of
// its own: small shell programs stand in for the old and the new program. The new one, started
// once the old one's lock is free, drops the kept copy as the program's first window does; a
// new one that ends at once gives way to the kept old one, which starts again; a staged program
// that differs from what the manifest said is never swapped in.
#include "services/updateswap.h"

#include "support/tempappfolder.h"
#include "support/testchild.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kSwapProgram = QStringLiteral("meetmanager");

const TestChild kUpdateProgram("update-program", [] {
    const QStringList arguments = qEnvironmentVariable("SWAP_ARGUMENTS").split(QLatin1Char('\n'));
    std::optional<UpdateSwapRequest> request = parseUpdateSwapArguments(arguments);
    if (!request)
        return 1;
    request->lockWaitMs = 20000;
    request->watchMs = 20000;
    return int(runUpdateSwap(*request));
});

QByteArray swapScript(const QString &body)
{
    return "#!/bin/sh\n" + body.toUtf8() + "\n";
}

void writeProgram(const QString &path, const QByteArray &script)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(script);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UpdateSwapTest : public testing::Test {
protected:
    QString program() const { return app.file(kSwapProgram); }
    QString marker() const { return app.file(QStringLiteral("started")); }

    // The old program (which says "old" when it starts) and a staged new one.
    void prepare(const QByteArray &newProgram)
    {
        writeProgram(program(), swapScript(QStringLiteral("echo old > started")));
        writeProgram(stagedProgramPath(app.path(), kSwapProgram), newProgram);
        request.appPath = app.path();
        request.programName = kSwapProgram;
        request.size = newProgram.size();
        request.sha256 = QCryptographicHash::hash(newProgram, QCryptographicHash::Sha256);
    }

    int runUpdateProgram()
    {
        QProcess child;
        QProcessEnvironment env;
        env.insert(QStringLiteral("SWAP_ARGUMENTS"), updateSwapArguments(request).join(QLatin1Char('\n')));
        startTestChild(child, QStringLiteral("update-program"), env);
        // The old program has ended: its lock is free.
        oldLock.unlock();
        EXPECT_TRUE(child.waitForFinished(30000));
        return child.exitCode();
    }

    QByteArray startedBy()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return QFileInfo(marker()).size() > 0; }, 20000));
        return contentOf(marker()).trimmed();
    }

    TempAppFolder app;
    UpdateSwapRequest request;
    QLockFile oldLock{instanceLockPath(app.path())};
};

} // namespace

TEST_F(UpdateSwapTest, TheNewProgramIsSwappedInStartedAndDropsTheKeptCopy)
{
    const QByteArray newProgram = swapScript(QStringLiteral("rm -f DAT/meetmanager.old\necho new > started"));
    prepare(newProgram);
    ASSERT_TRUE(oldLock.tryLock(0));

    EXPECT_EQ(runUpdateProgram(), int(UpdateSwapResult::Started));
    EXPECT_EQ(startedBy(), "new");
    EXPECT_EQ(contentOf(program()), newProgram);
    EXPECT_FALSE(QFileInfo::exists(keptProgramPath(app.path(), kSwapProgram)));
    EXPECT_FALSE(QFileInfo::exists(stagedProgramPath(app.path(), kSwapProgram)));
}

TEST_F(UpdateSwapTest, ANewProgramThatEndsAtOnceGivesWayToTheKeptOne)
{
    prepare(swapScript(QStringLiteral("exit 3")));
    ASSERT_TRUE(oldLock.tryLock(0));
    const QByteArray oldProgram = contentOf(program());

    EXPECT_EQ(runUpdateProgram(), int(UpdateSwapResult::GaveWay));
    EXPECT_EQ(startedBy(), "old");
    EXPECT_EQ(contentOf(program()), oldProgram);
    EXPECT_FALSE(QFileInfo::exists(keptProgramPath(app.path(), kSwapProgram)));
}

TEST_F(UpdateSwapTest, AStagedProgramThatDiffersFromTheManifestIsNeverSwappedIn)
{
    prepare(swapScript(QStringLiteral("echo new > started")));
    writeProgram(stagedProgramPath(app.path(), kSwapProgram), swapScript(QStringLiteral("echo bad > started")));
    ASSERT_TRUE(oldLock.tryLock(0));
    const QByteArray oldProgram = contentOf(program());

    EXPECT_EQ(runUpdateProgram(), int(UpdateSwapResult::Refused));
    EXPECT_EQ(startedBy(), "old");
    EXPECT_EQ(contentOf(program()), oldProgram);
}

TEST(UpdateSwapArguments, OnlyAPlainProgramNameWithASizeAndADigestIsTaken)
{
    UpdateSwapRequest request;
    request.appPath = QStringLiteral("/opt/meet");
    request.programName = kSwapProgram;
    request.size = 10;
    request.sha256 = QByteArray(32, '\x01');
    const std::optional<UpdateSwapRequest> read = parseUpdateSwapArguments(updateSwapArguments(request));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->programName, kSwapProgram);
    EXPECT_EQ(read->sha256, request.sha256);
    for (const QString &name : {QStringLiteral("../x"), QStringLiteral(".."), QString()}) {
        request.programName = name;
        EXPECT_FALSE(parseUpdateSwapArguments(updateSwapArguments(request))) << name.toStdString();
    }
    request.programName = kSwapProgram;
    request.sha256 = QByteArray(31, '\x01');
    EXPECT_FALSE(parseUpdateSwapArguments(updateSwapArguments(request)));
}
