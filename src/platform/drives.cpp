/*
 * Reads the mount table and sysfs to tell removable drives from fixed ones, and walks folder trees
 * for folders that hold files with matching names. To judge a drive, control goes from the device
 * of a mount entry to the sysfs folder of its disk, and from there to the flags kept in it and the
 * bus shown by its path. Nothing is cached: a question that needs the mount table reads it anew,
 * so two calls can see different drives. The search gets its roots from its caller and keeps no
 * results between scans; its callbacks have to be set before a scan that is to use them.
 */
#include "platform/drives.h"

#include "core/fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

namespace {

// Undoes the octal escapes of the mount table ("\040" for a blank).
QString unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three more bytes must follow the backslash; a sequence that is cut short or not octal is
        // copied as it stands. "\040" gives code 32, a blank, and i then moves past the three
        // digits.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    // Decoded only now, because the bytes of one multi-byte character may have come from several
    // escapes.
    return QFile::decodeName(out);
}

QString readTrimmed(const QString &path)
{
    // An unreadable file gives an empty string, so a flag compared with "1" counts as not set when
    // its file is missing.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
}

bool hasComponent(const QString &path, const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(path).hasMatch();
}

struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool ok = false;
};

// Inode numbers repeat from one filesystem to the next, so only device and inode together identify
// a folder. lstat describes a link itself, not its target.
FileId fileId(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), true};
}

} // namespace

Drives::Drives(const QString &root) : m_root(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'))
{
}

QList<MountEntry> Drives::mounts() const
{
    QFile f(m_root + QStringLiteral("proc/self/mounts"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<MountEntry> entries;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // Split before the escapes are undone: a blank inside a mount point is still "\040" here
        // and cannot cut the field in two. The empty piece after the last newline has one field
        // and is dropped below.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        entries.append({unescapeMountField(fields.at(0)), unescapeMountField(fields.at(1)),
                        QString::fromLatin1(fields.at(2))});
    }
    return entries;
}

QString Drives::sysBlockDir(const QString &device) const
{
    QString name = FileNameOf(device);
    // m_root ends in a slash, so the device's own leading slash is removed: below "/tmp/t/",
    // "/dev/sdb1" becomes "/tmp/t/dev/sdb1".
    const QFileInfo node(m_root + QString(device).remove(0, device.startsWith(QLatin1Char('/')) ? 1 : 0));
    if (device.startsWith(QLatin1Char('/')) && node.isSymLink())
        name = FileNameOf(node.symLinkTarget()); // /dev/disk/by-label/... names the real node
    if (name.isEmpty())
        return {};
    // The entries of sys/class/block are links; resolved, they give the real device path, in which
    // both the bus and the parent disk can be seen. For sdb1 that path ends in "block/sdb/sdb1",
    // and the result below is the folder ending in "block/sdb".
    const QString dir = QFileInfo(m_root + QStringLiteral("sys/class/block/") + name).canonicalFilePath();
    if (dir.isEmpty())
        return {};
    // A partition's disk is the folder above it.
    if (QFileInfo::exists(dir + QStringLiteral("/partition")))
        return QFileInfo(dir).absolutePath();
    return dir;
}

QString Drives::GetBusType(const QString &device) const
{
    const QString disk = sysBlockDir(device);
    if (disk.isEmpty())
        return {};
    // The part up to sys/devices is cut off so that a folder name in the root's own path cannot be
    // taken for a bus.
    const QString devices = QFileInfo(m_root + QStringLiteral("sys/devices")).canonicalFilePath();
    const QString path = disk.startsWith(devices) ? disk.mid(devices.size()) : disk;
    // The order of the tests matters: a USB disk has "/usb2" in its path and further on
    // "/host6/target6:0:0" too, and an ATA disk likewise has both. The SCSI test must therefore
    // come after them.
    if (hasComponent(path, "/usb\\d"))
        return QStringLiteral("Usb");
    if (hasComponent(path, "/(firewire|fw\\d|ieee1394)"))
        return QStringLiteral("1394");
    if (hasComponent(path, "/ata\\d"))
        return QStringLiteral("Ata");
    if (hasComponent(path, "/(nvme|mmc|virtio)"))
        return {}; // buses the drive table has no name for
    if (hasComponent(path, "/host\\d+/target"))
        return QStringLiteral("Scsi");
    return QStringLiteral("未知");
}

bool Drives::isRemovable(const MountEntry &mount) const
{
    if (!mount.device.startsWith(QStringLiteral("/dev/")))
        return false;
    const QString disk = sysBlockDir(mount.device);
    if (disk.isEmpty())
        return false;
    // Optical drives report themselves removable too; they are passed over.
    if (FileNameOf(disk).startsWith(QStringLiteral("sr")) || readTrimmed(disk + QStringLiteral("/device/type")) == QLatin1String("5"))
        return false;
    // The flag is read from the disk's folder, since sysBlockDir has already gone from the
    // partition to its disk.
    if (readTrimmed(disk + QStringLiteral("/removable")) == QLatin1String("1"))
        return true;
    // A USB hard disk usually reports itself as fixed, so its bus decides.
    return GetBusType(mount.device) == QLatin1String("Usb");
}

QStringList Drives::ListUsbDrives() const
{
    QStringList drives;
    for (const MountEntry &m : mounts())
        if (!drives.contains(m.mountPoint) && isRemovable(m))
            drives.append(m.mountPoint);
    return drives;
}

QString Drives::mountPointOf(const QString &path) const
{
    // canonicalFilePath is empty for a path that does not exist; the path is then compared as
    // given, only cleaned.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString clean = QDir::cleanPath(canonical.isEmpty() ? path : canonical);
    QString best;
    for (const MountEntry &m : mounts()) {
        // The longest mount point that contains the path wins: for "/media/a/x", "/media/a" beats
        // "/". The slash added for the prefix test keeps "/media/ab" from counting as inside
        // "/media/a"; "/" needs its own test because "//" would match nothing.
        const QString point = QDir::cleanPath(m.mountPoint);
        const bool inside = clean == point || point == QLatin1String("/")
                            || clean.startsWith(point + QLatin1Char('/'));
        if (inside && point.size() > best.size())
            best = point;
    }
    return best;
}

bool Drives::isOnUsbDrive(const QString &path) const
{
    const QString point = mountPointOf(path);
    return !point.isEmpty() && ListUsbDrives().contains(point);
}

QStringList Drives::localRoots() const
{
    QStringList roots;
    for (const MountEntry &m : mounts()) {
        if (!m.device.startsWith(QStringLiteral("/dev/")) || m.device.startsWith(QStringLiteral("/dev/loop"))
            || m.fsType == QLatin1String("squashfs") || roots.contains(m.mountPoint))
            continue;
        roots.append(m.mountPoint);
    }
    return roots;
}

FolderScan::FolderScan(const QStringList &roots) : m_roots(roots) {}

QString FolderScan::folderListText(const QStringList &folders)
{
    // Without folders the text is a single "|"; for "/a/" and "/b/" it is "|/a/|/b/|".
    QString text = QStringLiteral("|");
    for (const QString &folder : folders)
        text += folder + QLatin1Char('|');
    return text;
}

// One walk of one root for one mask.
struct FolderScan::WalkState {
    QString mask;
    quint64 device = 0;
    QSet<QPair<quint64, quint64>> visited; // a bind mount can show a folder inside itself
    QStringList *found = nullptr;
};

QStringList FolderScan::scan(const QString &fileMask) const
{
    QStringList found;
    if (m_progress)
        m_progress(0.0);
    // Each mask walks all the roots again, so the result is ordered by mask first and by root
    // second.
    for (const QString &mask : fileMask.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        for (const QString &root : m_roots) {
            const FileId id = fileId(root);
            if (!id.ok || !QFileInfo(root).isDir())
                continue; // a drive without a medium
            // The visited set starts empty for each walk, while the found list is shared, so a
            // folder matching two masks is still listed once.
            WalkState state{mask, id.device, {}, &found};
            walk(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'), state);
        }
    }
    return found;
}

void FolderScan::walk(const QString &folder, WalkState &state) const
{
    // Marking the folder before its sub-folders are entered is what ends the recursion when a
    // folder shows up again inside itself.
    const FileId self = fileId(folder);
    if (!self.ok || state.visited.contains({self.device, self.inode}))
        return;
    state.visited.insert({self.device, self.inode});
    if (m_pump)
        m_pump();
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList subFolders;
    bool matches = false;
    for (const QFileInfo &fi : entries) {
        const QString name = fi.fileName();
        if (name.startsWith(QLatin1Char('.')))
            continue;
        if (fi.isSymLink()) {
            // A link to a file counts as the file; a link to a folder is never entered.
            if (!fi.isDir() && fi.exists() && wildcardMatches(name, state.mask, Qt::CaseInsensitive))
                matches = true;
            continue;
        }
        if (fi.isDir()) {
            // Another filesystem is a search root of its own, or a pseudo one.
            const FileId id = fileId(fi.absoluteFilePath());
            if (id.ok && id.device == state.device)
                subFolders.append(name);
        } else if (wildcardMatches(name, state.mask, Qt::CaseInsensitive)) {
            matches = true;
        }
    }
    // The folder is listed before its sub-folders are walked, so parents come before children.
    if (matches && !state.found->contains(folder)) {
        state.found->append(folder);
        if (m_pump)
            m_pump();
    }
    for (qsizetype i = 0; i < subFolders.size(); ++i) {
        walk(folder + subFolders.at(i) + QLatin1Char('/'), state);
        // Each level of the recursion reports its own share, so the value can fall again; a folder
        // with a single sub-folder reports nothing.
        if (subFolders.size() > 1 && m_progress)
            m_progress(double(i + 1) / double(subFolders.size()));
    }
}
