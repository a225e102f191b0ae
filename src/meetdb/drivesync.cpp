/*
 * Synchronises a program folder between a removable drive and a hard disk. DriveLayout decides
 * which kind of drive a path lies on, and the choice of the target and the link check both rest on
 * it. RunDriveSync() then works in a fixed order: look for links, create the target if needed, set
 * interrupted sessions aside, tidy, copy out and, when the target already existed, copy back. One
 * NewerFileCopy serves both directions and gathers the refused meet files that syncReport() later
 * puts into words.
 */
#include "meetdb/drivesync.h"

#include "core/fileutil.h"
#include "core/msgbox.h"
#include "core/startuptidy.h"
#include "meetdb/archives.h"
#include "meetdb/meetdbfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kSyncLockedText = QStringLiteral("可能该文件被打开的状态，导致不能同步！");
const QString kSyncLinkText = QStringLiteral("该文件是一个链接（快捷方式），不能同步！");

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Both paths are compared with a final "/", so /media/usb does not hold /media/usb2/x, while a
// mount point given without its slash still holds itself.
bool pathIsUnder(const QString &path, const QString &mountPoint)
{
    const QString root = withSlash(mountPoint);
    return withSlash(path).startsWith(root);
}

// The last part of a folder path, the final "/" ignored.
QString syncFolderOwnName(const QString &folder)
{
    QString trimmed = folder;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return FileNameOf(trimmed);
}

} // namespace

// The longest match wins because mount points nest: for /media/usb/x both "/" and /media/usb
// match, and the second is taken. The length test is strict, so a mount found in both lists
// changes nothing the second time.
QString DriveLayout::mountPointOf(const QString &path) const
{
    QString best = QStringLiteral("/");
    for (const QStringList *list : {&usbDrives, &localRoots}) {
        for (const QString &mount : *list) {
            if (pathIsUnder(path, mount) && withSlash(mount).size() > withSlash(best).size())
                best = mount;
        }
    }
    return best;
}

// Asks for the nearest mount first instead of testing the removable drives as prefixes, so a fixed
// drive mounted below a removable one is not counted as removable.
bool DriveLayout::isRemovable(const QString &path) const
{
    const QString mount = withSlash(mountPointOf(path));
    for (const QString &usb : usbDrives) {
        if (withSlash(usb) == mount)
            return true;
    }
    return false;
}

// "/" is a mount point even when no list names it, since mountPointOf() falls back to it.
bool DriveLayout::isMountPoint(const QString &folder) const
{
    return withSlash(mountPointOf(folder)) == withSlash(QDir::cleanPath(folder));
}

bool DriveLayout::isSystemDrive(const QString &path) const
{
    // With only "/" and removable drives listed the loop finds no other choice and the answer is
    // false, so the operator is not warned off the one disk there is.
    if (mountPointOf(path) != QStringLiteral("/"))
        return false;
    for (const QString &root : localRoots) {
        if (withSlash(root) != QStringLiteral("/") && !isRemovable(root))
            return true;
    }
    return false;
}

QString syncLocationName(bool fixedDrive)
{
    return fixedDrive ? QStringLiteral("硬盘位置") : QStringLiteral("移动盘位置");
}

SyncWindowTexts syncWindowTexts(bool onFixedDrive, const QString &qdType)
{
    const QString here = syncLocationName(onFixedDrive);
    const QString there = syncLocationName(!onFixedDrive);
    SyncWindowTexts texts;
    // The labels depend only on the side the program runs from. qdType matters for the last words
    // of lbT: from a removable drive the advice is to run the software on the other side, unless
    // qdType is "End", when it is a backup as from the hard disk.
    texts.lbl0 = here + QStringLiteral("：");
    texts.lbl1 = there + QStringLiteral("：");
    texts.lbDPrompt = QStringLiteral("请点击右边“选择”按钮选择 【") + there + QStringLiteral("】");
    texts.lbT = QStringLiteral("建议：【") + here + QStringLiteral("】的软件及运动会数据文件 同步 到【") + there
                + QStringLiteral("】")
                + (onFixedDrive || qdType == QStringLiteral("End") ? QStringLiteral("备份")
                                                                    : QStringLiteral("再运行软件"));
    texts.cmdDTip = QStringLiteral("点击 选择 ") + there;
    return texts;
}

QString syncNoTargetText(bool onFixedDrive)
{
    return QStringLiteral("请点击右边“选择”按钮选择") + syncLocationName(!onFixedDrive);
}

bool folderIsWritable(const QString &folder)
{
    const QString probe = withSlash(folder) + QStringLiteral("~ZEV");
    // A leftover entry would make mkdir() fail in a writable folder. The separate link test is
    // needed because exists() follows links and reports a dangling one as missing.
    if (QFileInfo(probe).exists() || isSymLinkPath(probe)) {
        if (!RemoveTreeWithin(folder, QStringLiteral("~ZEV")))
            return false;
    }
    QDir dir(folder);
    // rmdir() must succeed too, so a folder that takes entries but does not let them go counts as
    // not writable.
    return dir.mkdir(QStringLiteral("~ZEV")) && dir.rmdir(QStringLiteral("~ZEV"));
}

QString chooseSyncTarget(const QString &programFolder, const QString &softTitle, bool onFixedDrive,
                         const DriveLayout &drives, const std::function<QString()> &pickFolder)
{
    const QString there = syncLocationName(!onFixedDrive);
    // Only an unwritable folder answered with OK goes round again; the other refusals end the
    // choice with an empty string, as cancelling does.
    for (;;) {
        QString chosen = pickFolder ? pickFolder() : QString();
        if (chosen.isEmpty())
            return {};
        if (!onFixedDrive && drives.isSystemDrive(chosen)) {
            if (MsgBoxEx(QStringLiteral("【硬盘位置】最好不要选择C盘上。") + MsgBr2 + QStringLiteral("是否重新选择？"),
                         MsgYesNo | MsgQuestion, MsgTitleNote)
                == MsgYes)
                return {};
        }
        // The target lies on the other kind of drive than the program.
        const bool chosenRemovable = drives.isRemovable(chosen);
        // Equal values mean the same kind of drive on both sides. With the program on the hard
        // disk, onFixedDrive is true and a fixed choice gives false == false: refused. From a
        // removable drive a removable choice gives true == true: refused.
        if (chosenRemovable == !onFixedDrive) {
            MsgBoxEx(QStringLiteral("您选择同步目标磁盘是【") + (chosenRemovable ? QStringLiteral("移动盘") : QStringLiteral("硬盘"))
                         + QStringLiteral("】") + MsgBr2 + QStringLiteral("请重新选择【") + there + QStringLiteral("】"),
                     MsgInformation, MsgTitleNote);
            return {};
        }
        chosen = withSlash(chosen);
        // Even the test of writing must not go where a link on the drive points.
        if (const QString link = symbolicLinkOnPath(drives.mountPointOf(chosen), chosen); !link.isEmpty()) {
            showSyncLinks({link});
            return {};
        }
        if (!folderIsWritable(chosen)) {
            if (MsgBoxEx(QStringLiteral("您选择的 ") + there + QStringLiteral(" 不可写！") + MsgBr2
                             + QStringLiteral("请重新选择。"),
                         MsgOkCancel | MsgCritical, MsgTitleNote)
                == MsgOK)
                continue;
            return {};
        }
        // The program's folder is kept as a folder of its own on the other side, and never
        // poured into the root of a drive.
        const QString ownName = syncFolderOwnName(programFolder);
        // For a program folder Meet7 and the title Meet, choosing /media/usb/docs/ gives
        // /media/usb/docs/Meet7/, while /media/usb/Meet7/ is kept as it is, so choosing the same
        // target again does not nest a second folder. A program folder whose name does not begin
        // with the title is added only at a mount point; elsewhere the chosen folder itself
        // becomes the target.
        if (ownName.startsWith(softTitle) && syncFolderOwnName(chosen) != ownName)
            chosen += ownName + QLatin1Char('/');
        else if (drives.isMountPoint(chosen))
            chosen += ownName + QLatin1Char('/');
        return chosen;
    }
}

bool isConverterLockName(const QString &name)
{
    QString compact = name;
    compact.remove(QLatin1Char(' '));
    return compact.toUpper() == QStringLiteral("WPS.EXE");
}

// Only the list of failures starts afresh with each run; the copied count and the refusals go on
// adding up over the runs of one object.
QStringList NewerFileCopy::run(const QString &source, const QString &target)
{
    QStringList failed;
    m_source = withSlash(source);
    m_target = withSlash(target);
    copyTree(QString(), failed);
    return failed;
}

void NewerFileCopy::warn(const QString &path, const QString &text) const
{
    if (m_warn)
        MsgBoxEx(msgLines({path, text}), MsgInformation, MsgTitleNote);
}

// Answers the cheap questions first and asks for admission last, so a meet file that would not be
// copied anyway never shows up among the refusals. *targetRelative differs from relative only for
// an archive that has to take another name.
bool NewerFileCopy::takesMeetFile(const QString &relative, QString *targetRelative)
{
    *targetRelative = relative;
    const QString from = m_source + relative;
    const QString to = m_target + relative;
    const QStringList parts = relative.split(QLatin1Char('/'));
    const bool master = relative == MasterDbName;
    // An archive lies exactly two folders deep: GamesBackUpName, the meet's folder, the archive. A
    // file at another depth, or with a name isArchiveName() rejects, is copied by the plain rule
    // of the newer file.
    const bool archive = parts.size() == 3 && parts.first() == GamesBackUpName && isArchiveName(parts.last());
    if (!m_meetFiles || (!master && !archive)) {
        const QFileInfo there(to);
        return !there.exists() || IsNewer30s(from, to);
    }
    QString targetRoot = m_target;
    targetRoot.chop(1);
    MeetFileArrival arrival{targetRoot, from, MeetFileWay::DriveSync};
    if (master) {
        // The newer master wins, once it may go on under its name there.
        const QFileInfo there(to);
        if (there.exists() && !IsNewer30s(from, to))
            return false;
    } else {
        // An archive is a state: the same state there already (under any name) is left, and
        // another one is never written over.
        const QString folder = m_target + parts.at(0) + QLatin1Char('/') + parts.at(1);
        const QFileInfo source(from);
        const QFileInfo there(to);
        // Equal size and equal file date are taken as the same state without reading; the bytes
        // are compared only when the dates differ.
        if (there.isFile() && there.size() == source.size()
            && (GetFileDate(to) == GetFileDate(from) || sameFileBytes(from, to)))
            return false;
        // The same state may lie there under another name, such as one an earlier synchronisation
        // gave it below. Sizes are compared first so that only likely matches are read.
        for (const QString &name : listArchives(folder)) {
            const QString path = folder + QLatin1Char('/') + name;
            if (QFileInfo(path).size() == source.size() && sameFileBytes(from, path))
                return false;
        }
        arrival.intoFolder = parts.at(1);
        // The name is taken by a different state, so this one gets a free name derived from the
        // time in its own name, and both remain.
        if (QFileInfo::exists(to))
            *targetRelative = parts.at(0) + QLatin1Char('/') + parts.at(1) + QLatin1Char('/')
                              + freeArchiveName(folder, archiveNameTime(parts.last()));
    }
    const MeetFileAdmission admission = admitMeetFile(arrival);
    if (!admission.entered()) {
        m_refusals << meetFileRefusal(from, master ? QStringLiteral("当前运动会数据库")
                                                   : QStringLiteral("存档“%1”").arg(parts.at(1) + QLatin1Char('/') + parts.last()),
                                      admission);
        return false;
    }
    return true;
}

// Walks one folder and calls itself for those inside it. relative is empty at the root and
// otherwise ends in "/", as in "a/b/", so that names can be appended to it directly.
void NewerFileCopy::copyTree(const QString &relative, QStringList &failed)
{
    const QString source = m_source + relative;
    const QString target = m_target + relative;
    // A meet's archive folder is made only for an archive that is taken: none for a meet whose
    // every archive was kept out.
    const bool meetFolder = m_meetFiles && relative.startsWith(GamesBackUpName + QLatin1Char('/'))
                            && relative.count(QLatin1Char('/')) == 2;
    // Below the two roots every folder is made and entered without following a link, so that
    // nothing is ever written outside them.
    QString why;
    // Makes the target folder or records the source folder as failed. One entry then stands for
    // everything below it, since the callers give up on the folder.
    const auto makeTarget = [&] {
        if (relative.isEmpty() ? QDir().mkpath(target) : makeFolderWithin(m_target, relative, &why))
            return true;
        // A file of the same name is in the way: said like a file that cannot be copied.
        qWarning("cannot make %s: %s", qPrintable(target), qPrintable(why));
        warn(source, kSyncLockedText);
        failed << source;
        return false;
    };
    // For a meet's archive folder this only looks whether a real folder is there already; making
    // it waits until the first file is accepted. Other folders are made at once, so empty ones are
    // carried over too.
    bool made = meetFolder ? QFileInfo(target).isDir() && !isSymLinkPath(target) : makeTarget();
    if (!made && !meetFolder)
        return;
    // Listed in full first: copying into this same tree must not change what is walked.
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (m_everything)
        filters |= QDir::Hidden;
    const QFileInfoList entries = QDir(source).entryInfoList(filters, QDir::Name);
    const int count = static_cast<int>(entries.size());
    int index = 0;
    for (const QFileInfo &entry : entries) {
        ++index;
        if (m_progress)
            m_progress(index, count);
        if (m_pump)
            m_pump();
        // This leaves only the current folder. The folders above ask again before their next
        // entry, so the callback must keep answering true for the whole copy to end.
        if (m_stop && m_stop())
            return;
        if (entry.isSymLink() || (!m_everything && isConverterLockName(entry.fileName())))
            continue;
        const QString name = entry.fileName();
        if (entry.isDir()) {
            copyTree(relative + name + QLatin1Char('/'), failed);
            continue;
        }
        if (!entry.isFile())
            continue;
        const QString from = source + name;
        const QString to = target + name;
        // Asked with the path on the target side and before any comparison, so a kept file stays
        // even when the source is newer.
        if (m_keep && m_keep(to))
            continue;
        if (isSymLinkPath(to)) {
            // Written through, it would change whatever the link points to.
            warn(to, kSyncLinkText);
            failed << from;
            continue;
        }
        QString into;
        if (!takesMeetFile(relative + name, &into))
            continue;
        // Reached with made still false only in a meet's archive folder, at its first accepted
        // file. If the folder cannot be made, the rest of its entries are skipped.
        if (!made) {
            if (!makeTarget())
                return;
            made = true;
        }
        // Written to the name in into, which for an archive may differ from the source name.
        if (!copyFileWithin(m_source, relative + name, m_target, into, true, &why)) {
            qWarning("copy of %s to %s failed: %s", qPrintable(from), qPrintable(m_target + into), qPrintable(why));
            warn(from, kSyncLockedText);
            failed << from;
        } else {
            ++m_copied;
        }
    }
}

QString driveFolderName(const QString &mountPoint)
{
    QString trimmed = QDir::cleanPath(mountPoint);
    while (trimmed.startsWith(QLatin1Char('/')))
        trimmed.remove(0, 1);
    if (trimmed.isEmpty())
        return QStringLiteral("根目录");
    trimmed.replace(QLatin1Char('/'), QLatin1Char('_'));
    return archiveFolderName(trimmed);
}

// The early exits go from harmless to decisive: a link stops everything, no marker means nothing
// to do, and a marker without working copies is just removed. *setAside is written only after
// these, and before the copying, so it can be filled although the result is false.
bool SecureSessionFiles(const QString &folder, const QString &driveName, bool move, QString *setAside)
{
    const QString base = withSlash(folder);
    const QString marker = base + OpenFlagName;
    const QString temp = QStringLiteral("Temp");
    // Linked session files would be listed, copied and moved where the link points.
    if (isSymLinkPath(marker) || isSymLinkPath(base + temp))
        return false;
    if (!QFileInfo(marker).isFile())
        return true;
    const QStringList copies = dirMatches(base + temp + QStringLiteral("/*") + WorkCopyExtension, DirNormal | DirHidden);
    if (copies.isEmpty())
        return RemoveTreeWithin(base, OpenFlagName);

    // The folder is named after the marker's own time, so a marker left in place leads to the same
    // folder next time. Dots replace the colons of the time, which FAT and NTFS names under
    // Windows do not allow.
    const QString stamp = GetFileDate(marker).toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString intoRelative = QStringLiteral("DAT/") + archiveFolderName(driveName) + QLatin1Char('/') + stamp + QLatin1Char('/');
    if (setAside)
        *setAside = base + intoRelative;
    QString why;
    // Making the inner Temp folder also makes the folder that takes the marker.
    if (!makeFolderWithin(base, intoRelative + temp, &why)) {
        qWarning("cannot set the session files aside: %s", qPrintable(why));
        return false;
    }
    const auto carry = [&base, move](const QString &from, const QString &to) {
        QString error;
        const bool copied = copyFileWithin(base, from, base, to, true, &error);
        if (!copied)
            qWarning("cannot set %s aside: %s", qPrintable(from), qPrintable(error));
        // When moving, the original is removed only after its copy succeeded; a failed removal
        // counts as a failure as well.
        return copied && (!move || RemoveTreeWithin(base, from));
    };
    bool ok = carry(OpenFlagName, intoRelative + OpenFlagName);
    for (const QString &name : copies)
        ok = carry(temp + QLatin1Char('/') + name, intoRelative + temp + QLatin1Char('/') + name) && ok;
    return ok;
}

bool sameFileBytes(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    // Equal sizes are required up front, so reading to the end of the first file covers the second
    // as well. Two empty files count as the same.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        // Compared in pieces of 1 MiB, so large databases are not held in memory whole.
        const QByteArray chunkA = fa.read(1 << 20);
        if (chunkA != fb.read(1 << 20))
            return false;
    }
    return true;
}

DriveSyncResult RunDriveSync(const DriveSyncJob &job)
{
    DriveSyncResult result;
    const QString here = withSlash(job.programFolder);
    const QString there = withSlash(job.target);
    // Nothing is copied, moved or tidied while the drive holds a link anywhere in the folders
    // that take part: through it the copy would reach files outside them.
    result.links = driveSideLinks(job);
    if (!result.links.isEmpty()) {
        showSyncLinks(result.links);
        return result;
    }
    // Must be determined before mkpath(), after which the folder would exist in either case and a
    // new target would look like a two-way one.
    result.twoWay = QFileInfo(there).isDir();
    if (!result.twoWay && !QDir().mkpath(there)) {
        result.failed << there;
        return result;
    }

    const QString hereDrive = driveFolderName(job.drives.mountPointOf(here));
    // The session files here are copied and stay in place; those on the other side are moved away.
    // Both steps come before tidying and copying, and a failure in them is only noted in trouble
    // and does not stop the synchronisation.
    if (!SecureSessionFiles(here, hereDrive, false))
        result.trouble << here + OpenFlagName;
    if (result.twoWay && !SecureSessionFiles(there, driveFolderName(job.drives.mountPointOf(there)), true))
        result.trouble << there + OpenFlagName;

    result.trouble << TidyAppFolder(here, job.now);
    if (result.twoWay)
        result.trouble << TidyAppFolder(there, job.now);

    NewerFileCopy copy;
    copy.setProgress(job.progress);
    copy.setPump(job.pump);
    copy.setStop(job.stop);
    copy.setMeetFiles(true);
    result.failed << copy.run(here, there);
    // stop is asked once more because run() does not tell whether it was cut short; without this a
    // stopped copy would go on to the way back.
    if (result.twoWay && !(job.stop && job.stop())) {
        // The running program is never replaced from the other side.
        copy.setKeep(job.ownFile);
        result.failed << copy.run(there, here);
    }
    result.refused = copy.refusals();
    return result;
}

// Program on the hard disk and target on a removable drive: the target is checked. The reverse:
// the program folder. Both removable: both of them. Neither: the target.
QStringList driveSideLinks(const DriveSyncJob &job)
{
    QStringList links;
    const QString here = withSlash(job.programFolder);
    const QString there = withSlash(job.target);
    const bool hereRemovable = job.drives.isRemovable(here);
    QStringList sides;
    if (job.drives.isRemovable(there) || !hereRemovable)
        sides << there;
    if (hereRemovable)
        sides << here;
    for (const QString &side : std::as_const(sides)) {
        const QString onPath = symbolicLinkOnPath(job.drives.mountPointOf(side), side);
        // When the way down already holds a link, the folder itself is not searched, as that
        // search would run through the link.
        if (!onPath.isEmpty())
            links << onPath;
        else
            links << symbolicLinksWithin(side);
    }
    return links;
}

void showSyncLinks(const QStringList &links)
{
    QStringList lines{QStringLiteral("同步的文件夹中有链接（快捷方式）：")};
    // The box names at most five links; a sixth and later ones are replaced by a line of dots,
    // which keeps the box small.
    constexpr int shown = 5;
    lines << links.mid(0, shown);
    if (links.size() > shown)
        lines << QStringLiteral("……");
    lines << QStringLiteral("为保护链接所指向的文件，没有同步任何文件。") << QStringLiteral("请删除链接后，再同步。");
    MsgBoxEx(msgLines(lines), MsgCritical, MsgTitleNote);
}

SyncReport syncReport(bool onFixedDrive, const QString &qdType, const QList<MeetFileRefusal> &refused)
{
    // The meet files kept out, named with their reasons, before the question.
    QString kept;
    // kept brings its own leading blank lines and stays empty when nothing was refused, so the
    // reports can append it without a test.
    if (!refused.isEmpty())
        kept = MsgBr2 + msgLines(QStringList{meetFileRefusalList(QStringLiteral("以下运动会数据没有同步（其他文件已同步）："), refused)}
                                 + meetFileRefusalSteps(refused));
    // Decided before qdType is looked at, so the offer to run the other copy is made only from a
    // removable drive and when qdType is not "End".
    if (onFixedDrive)
        return {QStringLiteral("软件和运动会数据成功备份到【移动盘】！") + kept, false};
    if (qdType == QStringLiteral("End"))
        return {QStringLiteral("软件和运动会数据成功备份到【硬盘】！") + kept, false};
    return {QStringLiteral("软件和运动会数据成功同步到【硬盘】") + kept + MsgBr2 + QStringLiteral("打开硬盘上相应文件夹，再运行软件！")
                + MsgBr2 + QStringLiteral("是否自动运行硬盘上相应文件夹下的软件？"),
            true};
}
