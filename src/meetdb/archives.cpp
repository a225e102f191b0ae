#include "meetdb/archives.h"

#include "core/appcontext.h"
#include "core/failwith.h"
#include "core/fileutil.h"
#include "core/texthelpers.h"
#include "meetdb/drivesync.h"
#include "meetdb/meetkey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A folder name longer than this many bytes is refused by common file systems.
constexpr qsizetype kMaxFolderBytes = 240;
// The longest name of one file or folder common file systems take, in bytes (UTF-8 on disk).
constexpr qsizetype kMaxNameBytes = 255;
// Room a document's name keeps for the converter's working name beside it (".DAT").
constexpr qsizetype kConverterSuffixBytes = 4;

bool unsafeInFolderName(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c);
}

bool trimmedAtEnds(QChar c)
{
    return c == QLatin1Char('.') || c.isSpace();
}

QString fail(BackUpReport *report, const QString &why, const QString &reason)
{
    if (report) {
        report->error = why;
        report->reason = reason;
    }
    return QString();
}

// What most likely kept a file of this many bytes from being written at path (a folder, or
// where one should be), in the user's words; "" when nothing tells.
QString writeTrouble(const QString &path, qint64 bytes)
{
    QFileInfo there(path);
    while (!there.exists() && there.absolutePath() != there.absoluteFilePath())
        there = QFileInfo(there.absolutePath());
    const QStorageInfo storage(there.absoluteFilePath());
    if (!there.isWritable() || (storage.isValid() && storage.isReadOnly()))
        return QStringLiteral("（没有写入权限）");
    if (storage.isValid() && storage.bytesAvailable() < bytes)
        return QStringLiteral("（磁盘空间不足）");
    return QString();
}

// The system's reason for a failed rename, in the user's words.
QString renameTrouble(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("（没有写入权限）");
    case EBUSY:
        return QStringLiteral("（文件夹正在使用）");
    case ENOSPC:
        return QStringLiteral("（磁盘空间不足）");
    default:
        return QString();
    }
}

// True when anything, a link included, has the path.
bool entryExists(const QString &path)
{
    return QFileInfo::exists(path) || isSymLinkPath(path);
}

// True when an archive in the folder carries the meet's key: the folder holds its history.
bool folderHoldsMeetKey(const QString &folder, const QString &meetKey)
{
    if (meetKey.isEmpty())
        return false;
    for (const QString &archive : listArchives(folder))
        if (meetKeyOfFile(folder + QLatin1Char('/') + archive) == meetKey)
            return true;
    return false;
}

// True when something (a file, a folder, a link) is in the folder.
bool holdsAnything(const QString &folder)
{
    return !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// The folders under GamesBackUp (never links) whose names look like folderName without being it.
QStringList lookAlikeFolders(const QString &appPath, const QString &folderName)
{
    const QDir root(appPath + QLatin1Char('/') + GamesBackUpName);
    const QString form = lookAlikeForm(folderName);
    QStringList twins;
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        if (folder != folderName && lookAlikeForm(folder) == form)
            twins << folder;
    return twins;
}

bool renamePath(const QString &from, const QString &to, int *failure)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *failure = errno;
    return false;
}

} // namespace

QString archiveFolderName(const QString &gameName, qsizetype otherBytes)
{
    QString name;
    for (const QChar c : gameName)
        name += unsafeInFolderName(c) || isHiddenControl(c) ? QChar(u'_') : c;
    while (!name.isEmpty() && trimmedAtEnds(name.front()))
        name.remove(0, 1);
    const qsizetype most = std::max<qsizetype>(1, std::min(kMaxFolderBytes, kMaxNameBytes - otherBytes));
    // Cut by whole characters: half of a surrogate pair is no character any file system takes.
    while (name.toUtf8().size() > most)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    while (!name.isEmpty() && trimmedAtEnds(name.back()))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("_") : name;
}

QString captionFileName(const QString &prefix, const QString &caption, const QString &extension)
{
    const qsizetype fixed = (prefix + extension).toUtf8().size() + kConverterSuffixBytes;
    return prefix + archiveFolderName(caption, fixed) + extension;
}

QString gameArchiveRelative(const QString &gameName)
{
    return GamesBackUpName + QLatin1Char('/') + archiveFolderName(gameName);
}

QString gameArchiveFolder(const QString &appPath, const QString &gameName)
{
    return appPath + QLatin1Char('/') + gameArchiveRelative(gameName);
}

QString lookAlikeForm(const QString &name)
{
    return name.normalized(QString::NormalizationForm_KC);
}

ArchiveFolderClaim claimArchiveFolder(const QString &appPath, const QString &gameName, const QStringList &ownFolders,
                                      const QString &meetKey)
{
    const QString folderName = archiveFolderName(gameName);
    const QString folder = gameArchiveFolder(appPath, gameName);
    if (!symbolicLinkOnPath(appPath, folder).isEmpty())
        return ArchiveFolderClaim::Linked;
    if (ownFolders.contains(folderName))
        return ArchiveFolderClaim::Own;
    const QFileInfo there(folder);
    if (there.exists() && !there.isDir())
        return ArchiveFolderClaim::Blocked;
    if (there.exists() && holdsAnything(folder))
        return folderHoldsMeetKey(folder, meetKey) ? ArchiveFolderClaim::Own : ArchiveFolderClaim::Taken;
    // A folder whose name only looks the same is another meet's as well, unless it is this one's.
    const QString root = appPath + QLatin1Char('/') + GamesBackUpName + QLatin1Char('/');
    for (const QString &twin : lookAlikeFolders(appPath, folderName))
        if (!ownFolders.contains(twin) && holdsAnything(root + twin) && !folderHoldsMeetKey(root + twin, meetKey))
            return ArchiveFolderClaim::Taken;
    return ArchiveFolderClaim::Free;
}

QString archiveFolderRefusal(ArchiveFolderClaim claim, const QString &gameName)
{
    switch (claim) {
    case ArchiveFolderClaim::Linked:
        return QStringLiteral("运动会“%1”的存档文件夹是符号链接").arg(gameName);
    case ArchiveFolderClaim::Taken:
        return QStringLiteral("已有同名运动会“%1”的存档").arg(gameName);
    case ArchiveFolderClaim::Blocked:
        return QStringLiteral("运动会“%1”的存档文件夹被同名的文件占用").arg(gameName);
    case ArchiveFolderClaim::Free:
    case ArchiveFolderClaim::Own:
        break;
    }
    return QString();
}

QString archiveFolderRenameRefusal(const QString &appPath, const QString &oldName, const QString &newName,
                                   const QString &meetKey)
{
    const QString from = gameArchiveFolder(appPath, oldName);
    if (from == gameArchiveFolder(appPath, newName))
        return QString();
    if (!symbolicLinkOnPath(appPath, from).isEmpty())
        return archiveFolderRefusal(ArchiveFolderClaim::Linked, oldName);
    // The old name's folder goes with the meet: a look-alike of the new name, it is no other
    // meet's.
    return archiveFolderRefusal(claimArchiveFolder(appPath, newName, {archiveFolderName(oldName)}, meetKey), newName);
}

ArchiveFolderMove moveGameArchiveFolder(const QString &appPath, const QString &oldName, const QString &newName,
                                        QString *error, const QString &meetKey, QList<JoinedArchive> *joined)
{
    if (joined)
        joined->clear();
    const QString from = gameArchiveFolder(appPath, oldName);
    const QString to = gameArchiveFolder(appPath, newName);
    if (from == to)
        return ArchiveFolderMove::Nothing;
    const auto refuse = [error](const QString &why, const QString &detail) {
        qWarning("the archive folder does not follow the meet's new name: %s", qPrintable(detail));
        if (error)
            *error = why;
        return ArchiveFolderMove::Refused;
    };
    if (const QString why = archiveFolderRenameRefusal(appPath, oldName, newName, meetKey); !why.isEmpty())
        return refuse(why, from + QStringLiteral(" → ") + to);
    if (!QFileInfo(from).isDir())
        return ArchiveFolderMove::Nothing;
    const auto cannotMove = [&](int failure, const QString &source, const QString &target) {
        return refuse(QStringLiteral("运动会“%1”的存档文件夹无法改名").arg(oldName) + renameTrouble(failure),
                      QStringLiteral("%1 → %2: %3").arg(source, target, QString::fromLocal8Bit(std::strerror(failure))));
    };
    int failure = 0;
    if (claimArchiveFolder(appPath, newName, {archiveFolderName(oldName)}) == ArchiveFolderClaim::Free) {
        // An empty folder of the new name is taken over in the same step.
        if (!renamePath(from, to, &failure))
            return cannotMove(failure, from, to);
    } else {
        // The new name's folder holds the meet's own earlier archives: these join them, none
        // written over another.
        QList<JoinedArchive> moved;
        for (const QString &archive : listArchives(from)) {
            const QString name = freeArchiveName(to, archiveNameTime(archive));
            if (!renamePath(from + QLatin1Char('/') + archive, to + QLatin1Char('/') + name, &failure)) {
                QString back;
                if (!moveGameArchiveFolderBack(appPath, oldName, newName, moved, &back))
                    qWarning("archives joined to %s stay there: %s", qPrintable(to), qPrintable(back));
                return cannotMove(failure, from + QLatin1Char('/') + archive, to + QLatin1Char('/') + name);
            }
            moved.append({name, archive});
        }
        // What else the old folder holds stays in it; an empty one goes.
        if (!holdsAnything(from) && !QDir().rmdir(from))
            qWarning("the emptied archive folder %s stays", qPrintable(from));
        // No archive to join: nothing moved that a failed save would have to take back.
        if (moved.isEmpty())
            return ArchiveFolderMove::Nothing;
        if (joined)
            *joined = moved;
    }
    if (!syncFolderOf(to))
        qWarning("could not flush the folder of %s", qPrintable(to));
    return ArchiveFolderMove::Moved;
}

bool moveGameArchiveFolderBack(const QString &appPath, const QString &oldName, const QString &newName,
                               const QList<JoinedArchive> &joined, QString *error)
{
    if (joined.isEmpty())
        return moveGameArchiveFolder(appPath, newName, oldName, error) != ArchiveFolderMove::Refused;
    const QString from = gameArchiveFolder(appPath, oldName);
    const QString to = gameArchiveFolder(appPath, newName);
    QString why;
    if (!makeFolderWithin(appPath, gameArchiveRelative(oldName), &why)) {
        qWarning("the archives joined to %s cannot go back: %s", qPrintable(to), qPrintable(why));
        return failWith(error, QStringLiteral("无法建立运动会“%1”的存档文件夹").arg(oldName));
    }
    bool all = true;
    for (const JoinedArchive &archive : joined) {
        int failure = 0;
        const QString back = from + QLatin1Char('/') + archive.formerName;
        if (entryExists(back) || !renamePath(to + QLatin1Char('/') + archive.name, back, &failure)) {
            qWarning("%s/%s stays in %s", qPrintable(to), qPrintable(archive.name), qPrintable(to));
            all = false;
        }
    }
    if (!all)
        return failWith(error, QStringLiteral("运动会“%1”的部分存档未能移回原存档文件夹").arg(oldName));
    return true;
}

QString archiveLabel(const QDateTime &time)
{
    return time.toString(QStringLiteral("yy年MM月dd日HH时mm分"));
}

bool isArchiveName(const QString &fileName)
{
    return wildcardMatches(fileName, ArchivePattern, Qt::CaseInsensitive);
}

QDateTime archiveNameTime(const QString &fileName)
{
    if (!isArchiveName(fileName))
        return {};
    // Two-digit years are of this century: the names sort in time order only within one.
    const auto field = [&fileName](int at) { return fileName.mid(at, 2).toInt(); };
    const QDateTime time(QDate(2000 + field(0), field(3), field(6)), QTime(field(9), field(12)));
    return time.isValid() ? time : QDateTime();
}

bool sameArchivedState(const QString &archive, const QString &file)
{
    const QFileInfo there(archive);
    if (!there.isFile() || there.isSymLink() || GetFileDate(archive) != GetFileDate(file)
        || there.size() != QFileInfo(file).size())
        return false;
    // Written in the same second with the same size (two quick exits): only the bytes tell.
    QFile a(archive);
    QFile b(file);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 20;
    for (;;) {
        const QByteArray left = a.read(chunk);
        if (left != b.read(chunk))
            return false;
        if (left.isEmpty())
            return a.error() == QFileDevice::NoError && b.error() == QFileDevice::NoError;
    }
}

QString archiveOfState(const QString &folder, const QString &file)
{
    // The file's minute and after: a copy is never named before the time it was written.
    const QString from = archiveLabel(GetFileDate(file));
    for (const QString &name : listArchives(folder)) {
        if (name < from)
            break;
        if (sameArchivedState(folder + QLatin1Char('/') + name, file))
            return name;
    }
    return QString();
}

QString freeArchiveName(const QString &folder, const QDateTime &from)
{
    QDateTime time = from.isValid() ? from : QDateTime::currentDateTime();
    // A folder holds a few dozen entries: one of the next minutes is free.
    for (int step = 0; step < 100000; ++step, time = time.addSecs(60)) {
        const QString name = archiveLabel(time) + ArchiveExtension;
        if (!entryExists(folder + QLatin1Char('/') + name))
            return name;
    }
    return archiveLabel(time) + ArchiveExtension;
}

QStringList listArchives(const QString &folder)
{
    QStringList names;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : entries)
        if (isArchiveName(name))
            names << name;
    std::sort(names.begin(), names.end(), std::greater<QString>());
    return names;
}

QStringList listArchiveFolder(const QString &appPath, const QString &folderName)
{
    const QString folder = appPath + QLatin1Char('/') + GamesBackUpName + QLatin1Char('/') + folderName;
    if (folderName.isEmpty() || folderName.contains(QLatin1Char('/')) || folderName == QLatin1String("..")
        || !symbolicLinkOnPath(appPath, folder).isEmpty())
        return {};
    return listArchives(folder);
}

QStringList listGameArchives(const QString &appPath, const QString &gameName)
{
    return listArchiveFolder(appPath, archiveFolderName(gameName));
}

QList<ArchivedMeet> listArchivedMeets(const QString &appPath)
{
    QList<ArchivedMeet> meets;
    const QDir root(appPath + QLatin1Char('/') + GamesBackUpName);
    // Meets behind a link are no meets of this program folder.
    if (isSymLinkPath(root.path()))
        return meets;
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        const QStringList archives = listArchives(root.filePath(folder));
        if (!archives.isEmpty())
            meets << ArchivedMeet{folder, archives.first()};
    }
    std::stable_sort(meets.begin(), meets.end(), [](const ArchivedMeet &a, const ArchivedMeet &b) {
        return a.newestArchive > b.newestArchive;
    });
    return meets;
}

QString makeGameArchiveFolder(const QString &appPath, const QString &gameName, BackUpReport *report)
{
    const QString folder = gameArchiveFolder(appPath, gameName);
    if (const QString link = symbolicLinkOnPath(appPath, folder); !link.isEmpty())
        return fail(report, QStringLiteral("%1 is a symbolic link").arg(link),
                    archiveFolderRefusal(ArchiveFolderClaim::Linked, gameName));
    QString why;
    if (makeFolderWithin(appPath, gameArchiveRelative(gameName), &why))
        return folder;
    const QFileInfo there(folder);
    if (there.exists() && !there.isDir())
        return fail(report, why, QStringLiteral("运动会“%1”的存档文件夹被同名的文件占用").arg(gameName));
    return fail(report, why, QStringLiteral("无法建立运动会“%1”的存档文件夹").arg(gameName) + writeTrouble(folder, 0));
}

QString writeGameArchive(const QString &appPath, const QString &gameName, const QString &source,
                         const QString &archiveName, BackUpReport *report)
{
    const QString folder = makeGameArchiveFolder(appPath, gameName, report);
    if (folder.isEmpty())
        return QString();
    const QFileInfo from(source);
    QString name = archiveName;
    // An archive is a state once written: the same state is there already, another one stays
    // and this one takes the next free name.
    const QFileInfo there(folder + QLatin1Char('/') + name);
    if (there.isFile() && !there.isSymLink()) {
        if (sameFileBytes(there.filePath(), source))
            return there.filePath();
        name = freeArchiveName(folder, archiveNameTime(name));
    }
    QString why;
    if (!copyFileWithin(from.absolutePath(), from.fileName(), appPath, gameArchiveRelative(gameName) + QLatin1Char('/') + name,
                        true, &why))
        return fail(report, why, QStringLiteral("无法写入运动会“%1”的存档").arg(gameName) + writeTrouble(folder, from.size()));
    return folder + QLatin1Char('/') + name;
}

QString BackUpGameDB(const AppContext &app, const QString &gameName, int limit, BackUpReport *report)
{
    if (!QFileInfo(app.MasterDbFile).isFile())
        return fail(report, QStringLiteral("no master database at %1").arg(app.MasterDbFile),
                    QStringLiteral("找不到运动会数据库文件"));
    const QString folder = makeGameArchiveFolder(app.AppPath, gameName, report);
    if (folder.isEmpty())
        return QString();
    const QDateTime time = GetFileDate(app.MasterDbFile);
    // The copy of this very state is kept as it is. An archive of the same minute that holds another
    // state (an earlier exit's) is kept: this state takes the next free name. What is no archive
    // of ours (a link, a folder) stays in the way, and the copy is refused.
    QString name = archiveOfState(folder, app.MasterDbFile);
    if (name.isEmpty()) {
        name = archiveLabel(time) + ArchiveExtension;
        const QFileInfo there(folder + QLatin1Char('/') + name);
        if (there.isFile() && !there.isSymLink())
            name = freeArchiveName(folder, time);
    }
    const QString key = meetKeyOfFile(app.MasterDbFile);
    // The copy comes first: a copy that fails must not cost an older archive.
    const QString target = writeGameArchive(app.AppPath, gameName, app.MasterDbFile, name, report);
    if (target.isEmpty())
        return QString();

    if (limit > 0) {
        // Only the meet's own states count and go: another meet's archives in the folder (the
        // states before a rename, an older program's) are never pruned by this one's exits.
        QStringList older = listGameArchives(app.AppPath, gameName);
        older.removeAll(QFileInfo(target).fileName());
        // Fewer than the limit: nothing to prune, and no archive needs to be read.
        if (older.size() >= limit)
            older.removeIf([&](const QString &archive) { return meetKeyOfFile(folder + QLatin1Char('/') + archive) != key; });
        for (qsizetype i = limit - 1; i < older.size(); ++i)
            // Removed by exact name and never through a link: an archive name may hold the
            // wildcard characters.
            if (!RemoveTreeWithin(app.AppPath, gameArchiveRelative(gameName) + QLatin1Char('/') + older.at(i)) && report)
                report->notPruned << older.at(i);
    }
    return target;
}
