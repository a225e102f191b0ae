// The synchronisation of a program folder with a removable drive, on temporary trees: a folder
// for the hard disk, one for the drive, and a made-up list of drives naming them.
#include "support/datedfile.h"
#include "support/meetdbtestfiles.h"
#include "support/msgboxhook.h"

#include "core/fileutil.h"
#include "meetdb/drivesync.h"
#include "meetdb/meetdbfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kSyncProgramName = QStringLiteral("澄川田径运动会管理系统");
// File times in these tests are offsets from this moment. It also appears in the set-aside folder
// name "2025-05-12 17.40.05".
const QDateTime kSyncBase(QDate(2025, 5, 12), QTime(17, 40, 5));

// Every entry of a tree with its bytes and time, links not followed: two snapshots are equal
// when nothing in the tree was written, moved or deleted.
QStringList syncTreeSnapshot(const QString &root)
{
    // Entries are kept relative to the root. Folder times are not recorded, so a folder whose time
    // alone changed still compares equal.
    QStringList entries;
    // Hidden and system entries are listed too, so a stray file of either kind shows up as a
    // difference. Without FollowSymlinks the iterator does not descend into linked folders.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = entry.filePath().mid(root.size());
        // The link test has to come first: isDir() and the file readers follow a link, so a linked
        // folder would otherwise be recorded as a plain one.
        if (entry.isSymLink())
            entries << name + " -> " + entry.symLinkTarget();
        else if (entry.isDir())
            entries << name + "/";
        else
            entries << name + " " + datedFileBytes(entry.filePath()) + " "
                           + GetFileDate(entry.filePath()).toString(Qt::ISODate);
    }
    // QDirIterator promises no order, so the list is sorted before two snapshots are compared.
    entries.sort();
    return entries;
}

} // namespace

// Gives each test a fresh temporary tree in which disk/ and usb/ are neighbours, with the program
// folder on the disk. The drive list names both folders as roots, so the code under test treats
// plain folders as drives. The message box hook records the boxes shown and supplies the queued
// answers.
class DriveSyncTest : public testing::Test {
protected:
    // onUsb() is not created here. A test that leaves it out gets a first synchronisation, and one
    // that writes a file there first gets a two-way run.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(disk()));
        ASSERT_TRUE(QDir().mkpath(usb()));
        ASSERT_TRUE(QDir().mkpath(program()));
        m_drives.usbDrives = {m_dir.path() + "/usb"};
        // "/" contains the other two roots. The set-aside folders are expected under the name of
        // /disk or /usb, so the closer root has to win over "/".
        m_drives.localRoots = {QStringLiteral("/"), m_dir.path() + "/disk", m_dir.path() + "/usb"};
    }
    QString disk() const { return m_dir.path() + "/disk/"; }
    QString usb() const { return m_dir.path() + "/usb/"; }
    QString program() const { return disk() + kSyncProgramName + "/"; }
    QString onUsb() const { return usb() + kSyncProgramName + "/"; }

    // Runs the job with the program on the hard disk. A test where the program runs from the drive
    // has to build its own job. An empty ownFile names no file as the program's own.
    DriveSyncResult sync(const QString &target, std::function<bool(const QString &)> ownFile = {})
    {
        DriveSyncJob job;
        job.programFolder = program();
        job.target = target;
        job.drives = m_drives;
        // A day after the base, so that a folder or file dated with the current time cannot be
        // mistaken for one dated from the files.
        job.now = kSyncBase.addDays(1);
        job.ownFile = std::move(ownFile);
        return RunDriveSync(job);
    }

    QTemporaryDir m_dir;
    DriveLayout m_drives;
    MsgBoxHook m_boxes;
};

// Pairs of the same name with different content show which side won, since the content tells where
// a file came from.
TEST_F(DriveSyncTest, NewerByMoreThanThirtySecondsWinsInBothDirections)
{
    struct Case {
        const char *name;
        int diskOffset; // seconds after the base
        int usbOffset;
        const char *expectedBoth; // content on both sides afterwards, "" when each keeps its own
    };
    // The limit itself does not count as newer: at 30 seconds apart both files stay, at 31 the
    // newer one replaces the other. The last two cases differ only in the side that is ahead.
    const Case cases[] = {
        {"fifteen_apart.ZD", 0, 15, ""},
        {"thirty_apart.ZD", 0, 30, ""},
        {"drive_newer.ZD", 0, 31, "usb"},
        {"disk_newer.ZD", 31, 0, "disk"},
    };
    // All pairs are laid out before the one run, so a single synchronisation has to copy in both
    // directions.
    for (const Case &c : cases) {
        ASSERT_TRUE(writeDatedFile(program() + c.name, "disk", kSyncBase.addSecs(c.diskOffset)));
        ASSERT_TRUE(writeDatedFile(onUsb() + c.name, "usb", kSyncBase.addSecs(c.usbOffset)));
    }
    const DriveSyncResult result = sync(onUsb());
    // Writing the drive's files created its folder, which makes this a two-way run.
    EXPECT_TRUE(result.twoWay);
    EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(",").toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as QByteArray because expectedBoth is a plain C string, and == on that would
        // compare pointers.
        if (QByteArray(c.expectedBoth).isEmpty()) {
            EXPECT_EQ(datedFileBytes(program() + c.name), "disk");
            EXPECT_EQ(datedFileBytes(onUsb() + c.name), "usb");
        } else {
            EXPECT_EQ(datedFileBytes(program() + c.name), c.expectedBoth);
            EXPECT_EQ(datedFileBytes(onUsb() + c.name), c.expectedBoth);
            // The copy keeps the time, so the next run leaves both alone.
            EXPECT_EQ(GetFileDate(program() + c.name), GetFileDate(onUsb() + c.name));
        }
    }
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

TEST_F(DriveSyncTest, FirstSynchronisationToANewFolderCopiesOneWayWithTimes)
{
    meetdbtest::makeKeyedMaster(program() + "ZAZOzovTFDB.ZD", "甲运动会", "0123456789abcdef0123456789abcdef");
    // The master is written with the present time, so its date is set afterwards.
    ASSERT_TRUE(SetFileDate(program() + "ZAZOzovTFDB.ZD", kSyncBase));
    // Read before the run, so the drive's copy is compared with the master as it was and not with
    // anything the run may have left.
    const QByteArray master = datedFileBytes(program() + "ZAZOzovTFDB.ZD");
    // An hour before the base and in a subfolder: the run has to create the folder on the drive
    // and carry over this older time.
    ASSERT_TRUE(writeDatedFile(program() + "秩序册/第一天.docx", "book", kSyncBase.addSecs(-3600)));
    // A session left on the disk: set aside here by copy, and the copy travels along.
    ASSERT_TRUE(writeDatedFile(program() + OpenFlagName, "marker", kSyncBase));
    ASSERT_TRUE(writeDatedFile(program() + "Temp/AbC1.swf", "work", kSyncBase));

    const DriveSyncResult result = sync(onUsb());
    // The drive had no folder for the program, so there was nothing to bring back.
    EXPECT_FALSE(result.twoWay);
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_EQ(datedFileBytes(onUsb() + "ZAZOzovTFDB.ZD"), master);
    EXPECT_EQ(datedFileBytes(onUsb() + "秩序册/第一天.docx"), "book");
    EXPECT_EQ(GetFileDate(onUsb() + "秩序册/第一天.docx"), kSyncBase.addSecs(-3600));
    // The program folder keeps its session and gains a dated copy of it.
    EXPECT_TRUE(QFileInfo::exists(program() + OpenFlagName));
    EXPECT_TRUE(QFileInfo::exists(program() + "Temp/AbC1.swf"));
    // The path is made of DAT, the drive's folder name and the marker's time with dots for colons.
    // The run's own date would have given 2025-05-13.
    const QString setAside = "DAT/" + driveFolderName(m_dir.path() + "/disk") + "/2025-05-12 17.40.05/";
    EXPECT_EQ(datedFileBytes(program() + setAside + OpenFlagName), "marker");
    EXPECT_EQ(datedFileBytes(program() + setAside + "Temp/AbC1.swf"), "work");
}

// An archive is a state once written: two states of one meet under the same label, one on
// each side, are both kept on both sides (the one that arrives takes the next free label),
// however their times compare, and the next synchronisation finds them there and copies
// nothing.
TEST_F(DriveSyncTest, ArchivesOfTheSameLabelKeepBothStatesOnBothSides)
{
    // Both archives use one key and one meet name, so that they differ in the last argument,
    // "disk" or "usb".
    const QString key = "0123456789abcdef0123456789abcdef";
    const QString label = "GamesBackUp/甲运动会/25年05月12日17时40分.ZB";
    // The next free label is one minute later, 17:41 after 17:40.
    const QString next = "GamesBackUp/甲运动会/25年05月12日17时41分.ZB";
    meetdbtest::makeKeyedMaster(program() + label, "甲运动会", key, "disk");
    ASSERT_TRUE(SetFileDate(program() + label, kSyncBase));
    meetdbtest::makeKeyedMaster(onUsb() + label, "甲运动会", key, "usb");
    // 40 seconds is past the 30-second limit, so under the rule for ordinary files the drive's
    // archive would replace the one on the disk.
    ASSERT_TRUE(SetFileDate(onUsb() + label, kSyncBase.addSecs(40)));
    const QByteArray disk = datedFileBytes(program() + label);
    const QByteArray usb = datedFileBytes(onUsb() + label);
    // The checks below mean nothing if both archives have the same bytes.
    ASSERT_NE(disk, usb);

    DriveSyncResult result = sync(onUsb());
    EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(",").toStdString();
    EXPECT_TRUE(result.refused.isEmpty());
    // Each side keeps its own state at 17:40 and receives the other's at 17:41. The labels
    // therefore end up crossed: what is 17:40 on the disk is 17:41 on the drive.
    EXPECT_EQ(datedFileBytes(program() + label), disk);
    EXPECT_EQ(datedFileBytes(onUsb() + label), usb);
    EXPECT_EQ(datedFileBytes(onUsb() + next), disk);
    EXPECT_EQ(datedFileBytes(program() + next), usb);

    // With crossed labels, both names now hold different content on the two sides. A second run
    // that went by label alone would add more copies, so equal trees show that it recognised the
    // states already there.
    const QStringList here = syncTreeSnapshot(program() + "GamesBackUp");
    const QStringList there = syncTreeSnapshot(onUsb() + "GamesBackUp");
    result = sync(onUsb());
    EXPECT_EQ(syncTreeSnapshot(program() + "GamesBackUp"), here);
    EXPECT_EQ(syncTreeSnapshot(onUsb() + "GamesBackUp"), there);
}

TEST_F(DriveSyncTest, LockCopiesHiddenEntriesAndLinksNeverTravel)
{
    // Three spellings of the lock name and a hidden file have to stay behind. keep.txt is the one
    // that shows the run copied anything.
    for (const char *name : {"wps.exe", "W P S.EXE", "Wps.Exe", ".hidden", "keep.txt"})
        ASSERT_TRUE(writeDatedFile(program() + name, "x", kSyncBase));
    ASSERT_TRUE(writeDatedFile(program() + ".cache/report.xml", "x", kSyncBase));
    // The link points to the folder that holds both the disk and the drive, so following it would
    // lead the copy back into its own source and target.
    ASSERT_TRUE(QFile::link(m_dir.path(), program() + "link"));
    ASSERT_TRUE(QDir().mkpath(onUsb()));

    sync(onUsb());
    // The filter includes hidden and system entries, since the default one would not show a hidden
    // file that was copied by mistake.
    EXPECT_EQ(QDir(onUsb()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{"keep.txt"});

    // Case and spaces are ignored, also around the dot, but what remains has to be the whole name:
    // " wps . exe " counts as wps.exe, while "wps.exe.bak" and "wpsa.exe" do not.
    for (const char *name : {"wps.exe", "WPS.EXE", "W P S.EXE", " wps . exe "})
        EXPECT_TRUE(isConverterLockName(name)) << name;
    for (const char *name : {"wps.exe.bak", "wpsa.exe", "wps"})
        EXPECT_FALSE(isConverterLockName(name)) << name;
}

// A name that is a file on one side and a folder on the other cannot be copied in either
// direction, and neither side may be deleted to make room.
TEST_F(DriveSyncTest, AFailedCopyKeepsItsTargetAndSaysSoOnce)
{
    ASSERT_TRUE(writeDatedFile(program() + "成绩.docx", "new", kSyncBase));
    ASSERT_TRUE(writeDatedFile(program() + "other.txt", "other", kSyncBase));
    // A folder of the same name is in the way on the drive.
    ASSERT_TRUE(writeDatedFile(onUsb() + "成绩.docx/inside.txt", "kept", kSyncBase));

    // failed is compared with its order: the file that could not go out comes before the folder
    // that could not come back. A folder is listed with a slash at its end.
    const DriveSyncResult result = sync(onUsb());
    // Both ways the name is taken: the file cannot go there, nor the folder come back.
    EXPECT_EQ(result.failed, (QStringList{program() + "成绩.docx", onUsb() + "成绩.docx/"}));
    EXPECT_EQ(datedFileBytes(onUsb() + "成绩.docx/inside.txt"), "kept");
    EXPECT_EQ(datedFileBytes(program() + "成绩.docx"), "new");
    // One failure does not stop the run; the other file still arrives.
    EXPECT_EQ(datedFileBytes(onUsb() + "other.txt"), "other");
    // One box for each failed path. This has to be an ASSERT because the loop below indexes the
    // boxes by the position in failed.
    ASSERT_EQ(m_boxes.shown().size(), result.failed.size());
    // The boxes appear in the same order as the entries of failed, and each names its own path.
    for (int i = 0; i < result.failed.size(); ++i) {
        EXPECT_TRUE(m_boxes.shown()[i].prompt.contains("可能该文件被打开的状态，导致不能同步！"));
        EXPECT_TRUE(m_boxes.shown()[i].prompt.contains(result.failed[i]));
    }
}

// The drive holds a whole left session, marker and working files, while the program folder holds a
// marker alone. The two cases are handled differently in one run.
TEST_F(DriveSyncTest, SessionFilesAreMovedAsideInTheTarget)
{
    ASSERT_TRUE(writeDatedFile(onUsb() + OpenFlagName, "marker", kSyncBase));
    ASSERT_TRUE(writeDatedFile(onUsb() + "Temp/One.swf", "1", kSyncBase));
    ASSERT_TRUE(writeDatedFile(onUsb() + "Temp/Two.swf", "2", kSyncBase));
    // A marker without a working copy is stale and goes.
    ASSERT_TRUE(writeDatedFile(program() + OpenFlagName, "stale", kSyncBase));

    sync(onUsb());
    // The folder carries the name of the drive the session was found on, also in the copy that
    // reaches the hard disk. A session found on the disk goes under the disk's name, as in the
    // first synchronisation above.
    const QString setAside = "DAT/" + driveFolderName(m_dir.path() + "/usb") + "/2025-05-12 17.40.05/";
    // The session is set aside on the drive and then travels like other files, so both sides end
    // with the same folder.
    for (const QString &side : {onUsb(), program()}) {
        SCOPED_TRACE(side.toStdString());
        EXPECT_EQ(datedFileBytes(side + setAside + OpenFlagName), "marker");
        EXPECT_EQ(datedFileBytes(side + setAside + "Temp/Two.swf"), "2");
    }
    // Moved on the drive, so that a start there does not take it for its own left session.
    EXPECT_FALSE(QFileInfo::exists(onUsb() + OpenFlagName));
    EXPECT_FALSE(QFileInfo::exists(onUsb() + "Temp/One.swf"));
    // The marker in the set-aside folder reads "marker", so the stale one was dropped and not
    // filed there.
    EXPECT_FALSE(QFileInfo::exists(program() + OpenFlagName));
}

TEST_F(DriveSyncTest, TheInstalledProgramIsNeverReplacedFromTheOtherSide)
{
    ASSERT_TRUE(writeDatedFile(program() + "meetmanager", "installed", kSyncBase));
    // Three days newer, so by time alone the drive's file would replace the installed one.
    ASSERT_TRUE(writeDatedFile(onUsb() + "meetmanager", "from the drive", kSyncBase.addDays(3)));
    // Just as new but not the program's own, so it has to arrive. It shows that the run did copy
    // from the drive.
    ASSERT_TRUE(writeDatedFile(onUsb() + "data.txt", "newer", kSyncBase.addDays(3)));

    // The predicate is given full paths, so it matches the file in the program folder and not the
    // one of the same name on the drive.
    sync(onUsb(), [this](const QString &path) { return path == program() + "meetmanager"; });
    EXPECT_EQ(datedFileBytes(program() + "meetmanager"), "installed");
    EXPECT_EQ(datedFileBytes(program() + "data.txt"), "newer");
}

TEST_F(DriveSyncTest, TheTargetChoiceRefusesTheWrongDriveAndAppendsTheName)
{
    ASSERT_TRUE(QDir().mkpath(disk() + "备份"));
    // onFixedDrive says where the program runs, and answers are queued for the boxes in order. An
    // empty expected means that no target was accepted; an empty boxText means that no box may
    // appear.
    struct Case {
        const char *what;
        bool onFixedDrive;
        QString chosen;
        QList<int> answers;
        QString expected;
        QString boxText;
    };
    // The target has to be on the other kind of drive: disk to disk and drive to drive are
    // refused, drive to disk is allowed. The temporary folder itself lies under neither /disk nor
    // /usb, so its root is "/", which is treated as the system drive: Yes gives up the choice, No
    // keeps it. usb/none/ does not exist, so it cannot be written to.
    const QList<Case> cases = {
        {"drive root gets the program's folder", true, usb(), {}, onUsb(), {}},
        {"own kind of drive is refused", true, disk() + "备份/", {}, {}, "您选择同步目标磁盘是【硬盘】"},
        {"from the drive, the drive is refused", false, usb(), {}, {}, "您选择同步目标磁盘是【移动盘】"},
        {"from the drive, another disk", false, disk() + "备份/", {}, disk() + "备份/" + kSyncProgramName + "/", {}},
        {"system drive: choose again", false, m_dir.path() + "/", {MsgYes}, {}, "最好不要选择C盘上"},
        {"system drive: keep it", false, m_dir.path() + "/", {MsgNo},
         m_dir.path() + "/" + kSyncProgramName + "/", "最好不要选择C盘上"},
        {"unwritable, given up", true, usb() + "none/", {MsgCancel}, {}, "不可写"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The hook is shared by all cases, and a box left from an earlier one would satisfy or
        // break the checks on this one.
        m_boxes.clear();
        for (int answer : c.answers)
            m_boxes.answer(answer);
        // The callback stands in for the folder dialog and returns the same folder whenever it is
        // asked.
        const QString chosen = chooseSyncTarget(program(), kSyncProgramName, c.onFixedDrive, m_drives,
                                                [&] { return c.chosen; });
        EXPECT_EQ(chosen, c.expected);
        if (c.boxText.isEmpty())
            EXPECT_TRUE(m_boxes.shown().isEmpty());
        else
            EXPECT_TRUE(m_boxes.anyContains(c.boxText));
    }
    // This folder was accepted as a target in the fourth case. Choosing a folder must not leave a
    // ~ZEV behind in it.
    EXPECT_FALSE(QFileInfo::exists(disk() + "备份/~ZEV"));
}

TEST_F(DriveSyncTest, AnUnwritableFolderIsAskedForAgain)
{
    // The first folder does not exist, the second is the drive's root. takeFirst() hands out one
    // folder for each question.
    QStringList offered = {usb() + "none/", usb()};
    // OK leads to another question, whereas Cancel in the test above gave up.
    m_boxes.answer(MsgOK);
    const QString chosen = chooseSyncTarget(program(), kSyncProgramName, true, m_drives, [&] { return offered.takeFirst(); });
    EXPECT_EQ(chosen, onUsb());
    // Both folders were used up, so the question was put exactly twice.
    EXPECT_TRUE(offered.isEmpty());
}

TEST(DriveSyncTexts, TheWindowSpeaksOfWhereTheProgramRuns)
{
    // The first argument tells whether the program runs from the hard disk; it decides which place
    // is named first and the direction of the advice.
    const SyncWindowTexts fromDisk = syncWindowTexts(true, "Login");
    EXPECT_EQ(fromDisk.lbl0, "硬盘位置：");
    EXPECT_EQ(fromDisk.lbl1, "移动盘位置：");
    EXPECT_EQ(fromDisk.lbT, "建议：【硬盘位置】的软件及运动会数据文件 同步 到【移动盘位置】备份");
    // From the drive, the mode decides the advice: after End it is to make a backup, with Move it
    // is to synchronise and then run the software.
    EXPECT_TRUE(syncWindowTexts(false, "End").lbT.endsWith("备份"));
    EXPECT_TRUE(syncWindowTexts(false, "Move").lbT.endsWith("再运行软件"));

    // The offer to run the software afterwards is made for a program on the drive at Login, and
    // not for one on the disk with Move.
    EXPECT_FALSE(syncReport(true, "Move").askToRun);
    EXPECT_EQ(syncReport(false, "End").text, "软件和运动会数据成功备份到【硬盘】！");
    EXPECT_TRUE(syncReport(false, "Login").askToRun);

    // The leading slash is dropped and the others become underscores, which makes one valid folder
    // name. "/" would leave nothing, so it has a fixed name of its own.
    EXPECT_EQ(driveFolderName("/media/zhang/U盘"), "media_zhang_U盘");
    EXPECT_EQ(driveFolderName("/"), "根目录");
}

// A drive prepared by someone else: links on it lead out of the folder being synchronised.
TEST_F(DriveSyncTest, LinksOnTheDriveRefuseTheSynchronisationBeforeAnythingIsTouched)
{
    // A neighbour of disk/ and usb/, reachable from the drive only through a link, so a change in
    // here means that a link was followed.
    const QString outside = m_dir.path() + "/outside/";
    ASSERT_TRUE(writeDatedFile(outside + "folder/keep.txt", "keep", kSyncBase));
    ASSERT_TRUE(writeDatedFile(outside + "temp/precious.swf", "precious", kSyncBase));
    ASSERT_TRUE(writeDatedFile(outside + "file.txt", "outside file", kSyncBase));
    // Newer than the base and named like the links planted below, so a run that did not check for
    // links would write these two files through them.
    ASSERT_TRUE(writeDatedFile(program() + "DAT/J000.DAT", "template", kSyncBase.addDays(2)));
    ASSERT_TRUE(writeDatedFile(program() + "ZAZOzovTFDB.ZD", "master", kSyncBase.addDays(2)));
    // The program's own session would normally be set aside by copy. That the program folder stays
    // unchanged shows that the refusal comes even before this step.
    ASSERT_TRUE(writeDatedFile(program() + OpenFlagName, "marker", kSyncBase));
    ASSERT_TRUE(writeDatedFile(program() + "Temp/Mine.swf", "work", kSyncBase));

    struct Case {
        const char *what;
        std::function<void(const QString &drive)> plant; // the drive's folder, made before
        QString target;                                   // "" : onUsb()
        QString named;                                    // the link the box names
    };
    const QString linkedDrive = usb() + "linked/";
    // The links stand for a folder, a file, the session's Temp, a folder further down and a parent
    // of the target. In the last case the link is above the target, so a search inside the target
    // folder would not be enough to find it. Its expected name is cut by one character because the
    // link is named without a slash at its end.
    const QList<Case> cases = {
        {"a linked folder", [&](const QString &d) { QFile::link(outside + "folder", d + "DAT"); }, {}, onUsb() + "DAT"},
        {"a linked file", [&](const QString &d) { QFile::link(outside + "file.txt", d + "ZAZOzovTFDB.ZD"); }, {},
         onUsb() + "ZAZOzovTFDB.ZD"},
        {"a linked Temp with a marker",
         [&](const QString &d) {
             // With the marker present, the linked Temp looks like a left session. Moving that
             // session aside through the link would take precious.swf from the outside folder.
             writeDatedFile(d + OpenFlagName, "their marker", kSyncBase);
             QFile::link(outside + "temp", d + "Temp");
         },
         {}, onUsb() + "Temp"},
        {"a link deep inside", [&](const QString &d) { QFile::link(outside + "folder", d + "成绩册/2025/photos"); }, {},
         onUsb() + "成绩册/2025/photos"},
        {"a link on the way to the folder", [&](const QString &) { QFile::link(outside + "folder", usb() + "linked"); },
         linkedDrive + kSyncProgramName + "/", linkedDrive.chopped(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        // Each case starts from an empty drive, or the previous link would cause the refusal.
        // removeRecursively() deletes a link itself and not what it points to, so the outside
        // folder survives.
        ASSERT_TRUE(QDir(usb()).removeRecursively());
        // The case with the deep link needs this parent folder to exist.
        ASSERT_TRUE(QDir().mkpath(onUsb() + "成绩册/2025"));
        c.plant(onUsb());
        // The snapshots are taken after planting, so the link itself is part of the state that has
        // to stay.
        const QStringList outsideBefore = syncTreeSnapshot(outside);
        const QStringList driveBefore = syncTreeSnapshot(usb());
        const QStringList programBefore = syncTreeSnapshot(program());

        const DriveSyncResult result = sync(c.target.isEmpty() ? onUsb() : c.target);
        EXPECT_TRUE(result.links.contains(c.named)) << result.links.join(",").toStdString();
        EXPECT_EQ(syncTreeSnapshot(outside), outsideBefore);
        EXPECT_EQ(syncTreeSnapshot(usb()), driveBefore);
        EXPECT_EQ(syncTreeSnapshot(program()), programBefore);
        // One box for the whole refusal, not one for each file.
        ASSERT_EQ(m_boxes.shown().size(), 1);
        EXPECT_TRUE(m_boxes.shown()[0].prompt.contains(c.named));
        EXPECT_TRUE(m_boxes.shown()[0].prompt.contains("没有同步任何文件"));
    }
}

TEST_F(DriveSyncTest, FromTheDriveALinkInTheProgramFolderRefusesToo)
{
    // The program runs from the drive; the hard disk is the target.
    ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/outside"));
    // An ordinary file beside the link; it must not be copied either, since the refusal covers the
    // whole run.
    ASSERT_TRUE(writeDatedFile(onUsb() + "data.txt", "data", kSyncBase));
    ASSERT_TRUE(QFile::link(m_dir.path() + "/outside", onUsb() + "秩序册"));
    // sync() always runs from the disk, so the job is built here with source and target exchanged.
    // The drive is searched for links although it is the program's side this time.
    DriveSyncJob job;
    job.programFolder = onUsb();
    job.target = program();
    job.drives = m_drives;
    job.now = kSyncBase.addDays(1);
    const DriveSyncResult result = RunDriveSync(job);
    EXPECT_EQ(result.links, QStringList{onUsb() + "秩序册"});
    EXPECT_FALSE(QFileInfo::exists(program() + "data.txt"));
    EXPECT_TRUE(QDir(m_dir.path() + "/outside").isEmpty());
    EXPECT_TRUE(m_boxes.anyContains(onUsb() + "秩序册"));
}

TEST_F(DriveSyncTest, LinksOnTheHardDiskAreNeverWrittenThrough)
{
    // Links the program folder holds are not the drive's doing: the rest goes on, but nothing
    // of the drive reaches the place they point to.
    const QString outside = m_dir.path() + "/outside/";
    ASSERT_TRUE(writeDatedFile(outside + "notes.txt", "outside notes", kSyncBase));
    ASSERT_TRUE(QDir().mkpath(outside + "books"));
    // One linked file and one linked folder, because writing onto a file and creating a file
    // inside a folder are separate ways through a link.
    ASSERT_TRUE(QFile::link(outside + "notes.txt", program() + "notes.txt"));
    ASSERT_TRUE(QFile::link(outside + "books", program() + "秩序册"));
    // Three days newer than the base, so by time the drive's versions would win and be written to
    // the linked names.
    ASSERT_TRUE(writeDatedFile(onUsb() + "notes.txt", "drive notes", kSyncBase.addDays(3)));
    ASSERT_TRUE(writeDatedFile(onUsb() + "秩序册/book.docx", "drive book", kSyncBase.addDays(3)));
    ASSERT_TRUE(writeDatedFile(onUsb() + "other.txt", "other", kSyncBase.addDays(3)));
    const QStringList outsideBefore = syncTreeSnapshot(outside);

    const DriveSyncResult result = sync(onUsb());
    // links holds what made a run refuse, and links on the hard disk do not.
    EXPECT_TRUE(result.links.isEmpty());
    EXPECT_EQ(syncTreeSnapshot(outside), outsideBefore);
    // The link is still a link: it was neither written through nor replaced by a plain file.
    EXPECT_TRUE(isSymLinkPath(program() + "notes.txt"));
    EXPECT_EQ(datedFileBytes(program() + "other.txt"), "other");
    // What could not be written is reported by its path on the drive, the folder with a slash at
    // its end.
    EXPECT_TRUE(result.failed.contains(onUsb() + "notes.txt")) << result.failed.join(",").toStdString();
    EXPECT_TRUE(result.failed.contains(onUsb() + "秩序册/")) << result.failed.join(",").toStdString();
}
