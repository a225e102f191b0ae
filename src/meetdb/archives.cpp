#include "meetdb/archives.h"

#include "core/appcontext.h"
#include "core/fileutil.h"
#include "core/texthelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString fail(BackUpReport *report, const QString &why)
{
    if (report)
        report->error = why;
    return QString();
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

QString gameArchiveFolder(const QString &appPath, const QString &gameName)
{
    return appPath + QLatin1Char('/') + GamesBackUpName + QLatin1Char('/') + archiveFolderName(gameName);
}

ArchiveFolderMove moveGameArchiveFolder(const QString &appPath, const QString &oldName, const QString &newName,
                                        QString *error)
{
    const QString from = gameArchiveFolder(appPath, oldName);
    const QString to = gameArchiveFolder(appPath, newName);
    if (from == to)
        return ArchiveFolderMove::Nothing;
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return ArchiveFolderMove::Refused;
    };
    for (const QString &folder : {from, to})
        if (const QString link = symbolicLinkOnPath(appPath, folder); !link.isEmpty())
            return refuse(QStringLiteral("%1 是符号链接").arg(link));
    const QFileInfo taken(to);
    const QDir::Filters anything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    if (taken.exists() && (!taken.isDir() || !QDir(to).isEmpty(anything)))
        return refuse(QStringLiteral("已有同名运动会的存档：%1").arg(to));
    if (!QFileInfo(from).isDir())
        return ArchiveFolderMove::Nothing;
    // An empty folder of the new name is taken over in the same step.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return refuse(QStringLiteral("%1 → %2：%3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
    if (!syncFolderOf(to))
        qWarning("could not flush the folder of %s", qPrintable(to));
    return ArchiveFolderMove::Moved;
}

QString archiveLabel(const QDateTime &time)
{
    return time.toString(QStringLiteral("yy年MM月dd日HH时mm分"));
}

bool isArchiveName(const QString &fileName)
{
    return wildcardMatches(fileName, ArchivePattern, Qt::CaseInsensitive);
}

QStringList listArchives(const QString &folder)
{
    QStringList names;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : entries)
        if (isArchiveName(name))
            names << name;
    std::sort(names.begin(), names.end(), std::greater<QString>());
    return names;
}

QList<ArchivedMeet> listArchivedMeets(const QString &appPath)
{
    QList<ArchivedMeet> meets;
    const QDir root(appPath + QLatin1Char('/') + GamesBackUpName);
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QStringList archives = listArchives(root.filePath(folder));
        if (!archives.isEmpty())
            meets << ArchivedMeet{folder, archives.first()};
    }
    std::stable_sort(meets.begin(), meets.end(), [](const ArchivedMeet &a, const ArchivedMeet &b) {
        return a.newestArchive > b.newestArchive;
    });
    return meets;
}

QString BackUpGameDB(const AppContext &app, const QString &gameName, int limit, BackUpReport *report)
{
    const QFileInfo master(app.MasterDbFile);
    if (!master.isFile())
        return fail(report, QStringLiteral("no master database at %1").arg(app.MasterDbFile));
    const QString folder = gameArchiveFolder(app.AppPath, gameName);
    if (!QDir().mkpath(folder))
        return fail(report, QStringLiteral("cannot create the archive folder %1").arg(folder));
    const QString name = archiveLabel(GetFileDate(app.MasterDbFile)) + ArchiveExtension;
    const QString target = folder + QLatin1Char('/') + name;
    // The copy comes first: a copy that fails must not cost an older archive.
    if (!CopyFileSafe(app.MasterDbFile, target, false, false))
        return fail(report, QStringLiteral("cannot copy the master to %1").arg(target));

    if (limit > 0) {
        QStringList older = listArchives(folder);
        older.removeAll(name);
        for (qsizetype i = limit - 1; i < older.size(); ++i)
            // Removed by exact name: an archive name may hold the wildcard characters.
            if (!QFile::remove(folder + QLatin1Char('/') + older.at(i)) && report)
                report->notPruned << older.at(i);
    }
    return target;
}
