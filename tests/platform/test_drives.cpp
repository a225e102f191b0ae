/*
 * Checks the lookup of drives and the search for folders against trees built in temporary folders,
 * so the results do not depend on the disks of the machine running the tests. One fixture lays out
 * the parts of sysfs, /dev and the mount table under a root that is handed to Drives in place of
 * "/". The other lays out two search roots with files, hidden entries and link cycles for
 * FolderScan and the control that shows its progress. SetUp builds a new tree for each test, and
 * the expected paths are put together from the same temporary root.
 */
#include "platform/drives.h"
#include "platform/ui/ctlscanfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// QFile does not create missing folders, so they are made first. A failed ASSERT here leaves only
// this helper: the test is marked failed, but SetUp runs on with the file missing.
void writeFile(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(content), content.size());
}

// The target goes into the link as given, so a relative one is resolved from the link's own
// folder, not from the working directory.
void link(const QString &target, const QString &linkPath)
{
    QDir().mkpath(QFileInfo(linkPath).absolutePath());
    ASSERT_TRUE(QFile::link(target, linkPath)) << qPrintable(linkPath);
}

// A machine with an internal SATA disk and NVMe disk, a USB stick, a USB hard disk that calls
// itself fixed, a card reader, an optical drive, a snap image, and network and pseudo mounts.
class FakeMachine : public testing::Test {
protected:
    void SetUp() override
    {
        const QString pci = QStringLiteral("sys/devices/pci0000:00/");
        disk("sda", pci + "0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "0", {"sda1", "sda2"});
        disk("nvme0n1", pci + "0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", "0", {"nvme0n1p1"});
        disk("sdb", pci + "0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "1", {"sdb1"});
        // The flag says 0 as for the internal disks; only the usb2 step in the path tells this one
        // apart, and the tests expect it among the USB drives.
        disk("sdc", pci + "0000:00:14.0/usb2/2-2/2-2:1.0/host7/target7:0:0/7:0:0:0/block/sdc", "0", {"sdc1"});
        disk("sdd", pci + "0000:00:14.0/usb1/1-3/1-3:1.0/host8/target8:0:0/8:0:0:0/block/sdd", "1", {"sdd1"});
        // Its flag is 1 like the stick's, yet the tests expect it to be left out of the USB
        // drives.
        disk("sr0", pci + "0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", "1", {});
        writeFile(path(pci + "0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0/device/type"), "5\n");
        disk("loop0", QStringLiteral("sys/devices/virtual/block/loop0"), "0", {});
        link(QStringLiteral("../../sdd1"), path("dev/disk/by-label/CARD"));
        // The mount table writes a space as the octal escape \040, so the stick's mount point must
        // come out as "U 盘". The card is mounted by its label, and its device name sdd1 is found
        // only through the link made above.
        writeFile(path("proc/self/mounts"),
                  "/dev/sda2 / ext4 rw,relatime 0 0\n"
                  "proc /proc proc rw 0 0\n"
                  "sysfs /sys sysfs rw 0 0\n"
                  "tmpfs /tmp tmpfs rw 0 0\n"
                  "/dev/nvme0n1p1 /data ext4 rw 0 0\n"
                  "/dev/sdb1 /media/user/U\\040\xE7\x9B\x98 vfat rw 0 0\n"
                  "/dev/sdc1 /media/user/HDD ntfs3 rw 0 0\n"
                  "server:/share /mnt/nfs nfs4 rw 0 0\n"
                  "/dev/sr0 /media/user/CDROM iso9660 ro 0 0\n"
                  "/dev/loop0 /snap/core/1 squashfs ro 0 0\n"
                  "/dev/disk/by-label/CARD /media/user/CARD exfat rw 0 0\n");
    }

    QString path(const QString &relative) const { return m_root.path() + QLatin1Char('/') + relative; }

    // Mirrors sysfs: a partition is a folder inside its disk's folder, while sys/class/block links
    // to both side by side. The removable flag is written for the disk alone, so for sdb1 it has
    // to be looked up at sdb.
    void disk(const char *name, const QString &devicePath, const char *removable, const QList<const char *> &parts)
    {
        writeFile(path(devicePath + "/removable"), QByteArray(removable) + "\n");
        link(path(devicePath), path(QStringLiteral("sys/class/block/") + name));
        for (const char *part : parts) {
            writeFile(path(devicePath + "/" + part + "/partition"), "1\n");
            link(path(devicePath + "/" + part), path(QStringLiteral("sys/class/block/") + part));
        }
    }

    QTemporaryDir m_root;
};

} // namespace

TEST_F(FakeMachine, RemovableDrivesAreSticksCardsAndUsbDisks)
{
    const Drives drives(m_root.path());
    // The drives are expected in the order of the mount table.
    EXPECT_EQ(drives.ListUsbDrives(),
              QStringList({QStringLiteral("/media/user/U 盘"), "/media/user/HDD", "/media/user/CARD"}));
    EXPECT_TRUE(Drives(path("nowhere")).ListUsbDrives().isEmpty());
}

TEST_F(FakeMachine, BusTypesFollowTheDevicePath)
{
    const Drives drives(m_root.path());
    // Names count with or without /dev/, and a partition has the bus of its disk. The NVMe disk
    // and a device that does not exist give an empty text, unlike the loop device, which is there
    // but gets "未知".
    struct Case { const char *device, *bus; } cases[] = {
        {"sda", "Ata"},  {"/dev/sda2", "Ata"}, {"sdb1", "Usb"},   {"/dev/sdc1", "Usb"},
        {"nvme0n1p1", ""}, {"loop0", "未知"},   {"sdz", ""},       {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(drives.GetBusType(QString::fromUtf8(c.device)), QString::fromUtf8(c.bus)) << c.device;
}

TEST_F(FakeMachine, SearchRootsAndTheDriveOfAPath)
{
    const Drives drives(m_root.path());
    // The network share, the pseudo file systems and the snap image are left out; the optical
    // drive stays in, though it is no USB drive.
    EXPECT_EQ(drives.localRoots(), QStringList({"/", "/data", QStringLiteral("/media/user/U 盘"), "/media/user/HDD",
                                                "/media/user/CDROM", "/media/user/CARD"}));
    // A mount point must match whole folder names: /media/user/HDDX begins with the text
    // /media/user/HDD but belongs to "/". The path of a mount point itself counts as on that
    // drive.
    struct Case { const char *path, *mount; bool usb; } cases[] = {
        {"/media/user/HDD/澄川/app", "/media/user/HDD", true},
        {"/media/user/HDD", "/media/user/HDD", true},
        {"/media/user/HDDX/app", "/", false},
        {"/data/app", "/data", false},
        {"/media/user/CDROM/app", "/media/user/CDROM", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(drives.mountPointOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.mount)) << c.path;
        EXPECT_EQ(drives.isOnUsbDrive(QString::fromUtf8(c.path)), c.usb) << c.path;
    }
}

namespace {

// Two drives; the first has a folder holding both names, a deeper one, a hidden folder and
// symbolic links that lead back up the tree.
class ScanTree : public testing::Test {
protected:
    void SetUp() override
    {
        writeFile(path("r1/a/澄川田径运动会编排.exe"));
        writeFile(path("r1/a/ZAZOzovTFDB.ZD"));
        writeFile(path("r1/b/c/ZAZOzovTFDB.ZD"));
        writeFile(path("r1/b/other.txt"));
        writeFile(path("r1/.hidden/ZAZOzovTFDB.ZD"));
        writeFile(path("r1/d/.ZAZOzovTFDB.ZD"));
        link(path("r1"), path("r1/loop"));
        // From r1/b/c this leads back to r1, so a scan that followed it would go round without
        // end.
        link(QStringLiteral("../.."), path("r1/b/c/up"));
        writeFile(path("r2/x/zazozovtfdb.zd"));
        // One root ends in a slash and one does not exist; the results must show neither a doubled
        // slash nor an entry for the missing root.
        roots = {path("r1"), path("r2/"), path("no medium")};
    }

    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    QTemporaryDir m_dir;
    QStringList roots;
};

} // namespace

TEST_F(ScanTree, FindsEachFolderOnceAndNeverLoops)
{
    FolderScan scan(roots);
    QList<double> shares;
    int pumps = 0;
    scan.setProgress([&](double share) { shares.append(share); });
    scan.setPump([&] { ++pumps; });
    // The bar separates two names, and case is ignored: ".Exe" finds ".exe", and the lower-case
    // file in r2/x matches too. r1/a holds both names but is listed once.
    const QStringList found = scan.scan(QStringLiteral("澄川田径运动会编排.Exe|ZAZOzovTFDB.ZD"));
    EXPECT_EQ(found, QStringList({path("r1/a/"), path("r1/b/c/"), path("r2/x/")}));
    EXPECT_EQ(FolderScan::folderListText(found),
              "|" + path("r1/a/") + "|" + path("r1/b/c/") + "|" + path("r2/x/") + "|");
    ASSERT_FALSE(shares.isEmpty());
    EXPECT_EQ(shares.first(), 0.0);
    for (double s : shares) {
        EXPECT_GE(s, 0.0);
        EXPECT_LE(s, 1.0);
    }
    EXPECT_GE(pumps, 6);

    EXPECT_TRUE(scan.scan(QStringLiteral("nothing.here")).isEmpty());
    EXPECT_EQ(FolderScan::folderListText({}), QStringLiteral("|"));
}

TEST_F(ScanTree, ControlReturnsTheListAndFillsItsBar)
{
    ctlScanFile control(roots);
    control.resize(200, 40);
    control.show();   // sized as on screen: a hidden top-level may be resized by the platform
    // The control keeps its own height whatever it is given: 40 was asked for above.
    EXPECT_EQ(control.height(), 17);
    EXPECT_EQ(control.bar()->width(), 0);
    const QString list = control.ScanFileInPath(QStringLiteral("*.exe"));
    EXPECT_EQ(list, "|" + path("r1/a/") + "|");
    EXPECT_EQ(control.track()->width(), 200);
    EXPECT_EQ(control.bar()->width(), 200); // the last sub-folder of a root is done
    EXPECT_EQ(control.ScanFileInPath(QStringLiteral("none")), QStringLiteral("|"));
}
