// Drives: which mounted drives count as removable (a USB stick, a USB hard disk, a card in a
// reader), read from the mount table and sysfs, and the search of every local drive for the
// folders that hold files of given names. Everything is read below a root folder ("/" in the
// program), so tests can lay out a fake /proc and /sys.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct MountEntry {
    QString device;     // "/dev/sdb1"
    QString mountPoint; // "/media/user/U盘"
    QString fsType;     // "vfat"
};

class Drives {
public:
    explicit Drives(const QString &root = QStringLiteral("/"));

    // The mount table, in the order the system gives it; empty when it cannot be read.
    QList<MountEntry> mounts() const;

    // Mount points of the removable drives: a block device marked removable (but no optical
    // drive), or a fixed disk on the USB bus. In mount-table order; empty when there is none.
    QStringList ListUsbDrives() const;

    // Bus of a block device ("sdb1", "/dev/sdb1" or "sdb"): "Usb", "Ata", "Scsi", "1394",
    // "未知" for a device on another bus, "" when the device is unknown.
    QString GetBusType(const QString &device) const;

    // The mount point of the filesystem that holds path ("" when none is known).
    QString mountPointOf(const QString &path) const;
    // Whether path lies on one of the removable drives.
    bool isOnUsbDrive(const QString &path) const;

    // Mount points of the local filesystems on block devices, the roots of a search of every
    // drive; pseudo and network filesystems and loop images are left out.
    QStringList localRoots() const;

private:
    QString sysBlockDir(const QString &device) const;
    bool isRemovable(const MountEntry &mount) const;

    QString m_root;
};

// The folder search of ctlScanFile as plain logic: walks each root's folder tree, never into
// folders whose name begins with ".", never through symbolic links and never onto another
// filesystem, and lists the folders that hold a file matching one of the names.
class FolderScan {
public:
    explicit FolderScan(const QStringList &roots);

    // Called with the share (0..1) of the current folder's sub-folders walked so far.
    void setProgress(std::function<void(double)> progress) { m_progress = std::move(progress); }
    // Called at every folder and match, so that a window can let pending events run.
    void setPump(std::function<void()> pump) { m_pump = std::move(pump); }

    // fileMask: file names or wildcard patterns joined by "|" (compared without regard to case).
    // Each folder found (ending in "/") is listed once, in the order found.
    QStringList scan(const QString &fileMask) const;

    // The folder list as ctlScanFile hands it out: "|" then each folder followed by "|".
    static QString folderListText(const QStringList &folders);

private:
    struct WalkState;
    void walk(const QString &folder, WalkState &state) const;

    QStringList m_roots;
    std::function<void(double)> m_progress;
    std::function<void()> m_pump;
};
