/*
 * Checks what becomes of a second database file, named like the master with a "1" appended, that
 * an interrupted save left behind. Each parameter row describes the files, SetUp creates them with
 * fixed dates and remembers their bytes, and expectOutcome compares the folder with the row's
 * expectation. The same rows run twice, once through RestoreInterruptedSave directly and once
 * through a whole StartUp, so both paths must leave the same files.
 */
#include "meetdb/interruptedsave.h"
#include "meetdb/archives.h"
#include "app/startup.h"
#include "support/meetdbtestfiles.h"
#include "support/startenvironment.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace meetdbtest;

namespace {

// A fixed time on a whole minute: offsets of 60 and -60 seconds give 14:06 and 14:04, so the
// archive label changes with them.
const QDateTime kMasterDate(QDate(2025, 3, 18), QTime(14, 5));

enum class Copy { Complete, Damaged };

// A positive copySecondsAfterMaster makes the copy newer. Without a master it still sets the
// copy's own date.
struct ZD1Case {
    const char *name;
    bool master;
    Copy copy;
    int copySecondsAfterMaster;
    bool replaces;
};

class InterruptedSaveTest : public testing::TestWithParam<ZD1Case> {
protected:
    void SetUp() override
    {
        ctx = app.context();
        const ZD1Case &c = GetParam();
        if (c.master) {
            makeMaster(ctx.MasterDbFile, QStringLiteral("pw1"), QStringLiteral("k"), QStringLiteral("旧"), QString());
            ASSERT_TRUE(SetFileDate(ctx.MasterDbFile, kMasterDate));
            m_master = readAll(ctx.MasterDbFile);
        }
        const QString copy = ctx.MasterDbFile + QLatin1Char('1');
        if (c.copy == Copy::Complete) {
            makeMaster(copy, QStringLiteral("pw2"), QStringLiteral("pw1"), QStringLiteral("新"), QString());
        } else {
            // 4096 equal bytes are no database. The file closes at the end of this block, before
            // its date is set, so a late write cannot change that date.
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(QByteArray(4096, 'z')), 4096);
        }
        ASSERT_TRUE(SetFileDate(copy, kMasterDate.addSecs(c.copySecondsAfterMaster)));
        m_copy = readAll(copy);
        QFile marker(ctx.OpenFlagFile);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        ASSERT_EQ(marker.write("marker"), 6);
    }

    // Three endings are told apart: the copy replaces the master, is archived, or stays in place.
    // "Older" is archived under 14:04 and "SameDate" under 14:05, both in the folder of the copy's
    // meet 新, not the master's 旧; only "NewerButDamaged" leaves the file with the "1".
    void expectOutcome()
    {
        const ZD1Case &c = GetParam();
        EXPECT_EQ(readAll(ctx.MasterDbFile), c.replaces ? m_copy : m_master);
        // A complete copy that the times call older is kept as an archive of its meet, where the
        // login offers it; only a damaged one stays where it is.
        const bool archived = !c.replaces && c.copy == Copy::Complete;
        EXPECT_EQ(QFile::exists(ctx.MasterDbFile + QLatin1Char('1')), !c.replaces && !archived);
        const QString archive = gameArchiveFolder(ctx.AppPath, QStringLiteral("新")) + QLatin1Char('/')
                                + archiveLabel(kMasterDate.addSecs(GetParam().copySecondsAfterMaster)) + ArchiveExtension;
        // A missing file reads as empty here, so this also proves that no archive was made in the
        // other cases.
        EXPECT_EQ(readAll(archive), archived ? m_copy : QByteArray());
        // The marker belonged to the session whose save the copy finished.
        EXPECT_EQ(QFile::exists(ctx.OpenFlagFile), !c.replaces);
    }

    TempAppFolder app;
    AppContext ctx;

private:
    // Stays empty when the row has no master, which does no harm because that row expects the
    // copy's bytes.
    QByteArray m_master;
    QByteArray m_copy;
};

} // namespace

TEST_P(InterruptedSaveTest, NewerCompleteCopyReplacesTheMaster)
{
    EXPECT_EQ(RestoreInterruptedSave(ctx).replaced, GetParam().replaces);
    expectOutcome();
}

TEST_P(InterruptedSaveTest, TheStartMakesTheRepair)
{
    const TestMachine machine;
    MsgBoxHook boxes;
    AppContext started;
    ASSERT_TRUE(StartUp(machine.environment(app.path())).run(started));
    // The repair has to happen without a message, whether the copy was used, archived or left.
    EXPECT_TRUE(boxes.shown().isEmpty());
    expectOutcome();
}

// The name in each row becomes the test's suffix, so it must be unique and hold only characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedSaveTest,
    testing::Values(ZD1Case{"Newer", true, Copy::Complete, 60, true},
                    ZD1Case{"Older", true, Copy::Complete, -60, false},
                    ZD1Case{"SameDate", true, Copy::Complete, 0, false},
                    ZD1Case{"NewerButDamaged", true, Copy::Damaged, 60, false},
                    ZD1Case{"NoMaster", false, Copy::Complete, 0, true}),
    [](const testing::TestParamInfo<ZD1Case> &info) { return std::string(info.param.name); });

TEST(InterruptedSave, AReadOnlyMasterIsMadeWritable)
{
    TempAppFolder app;
    const AppContext ctx = app.context();
    makeMaster(ctx.MasterDbFile, QStringLiteral("pw1"), QStringLiteral("k"), QStringLiteral("旧"), QString());
    ASSERT_TRUE(QFile::setPermissions(ctx.MasterDbFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // No copy exists here, so nothing is replaced, yet the call must still give the owner write
    // permission.
    EXPECT_FALSE(RestoreInterruptedSave(ctx).replaced);
    EXPECT_TRUE(QFile::permissions(ctx.MasterDbFile) & QFile::WriteOwner);
}
