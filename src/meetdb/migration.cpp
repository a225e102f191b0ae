#include "meetdb/migration.h"

#include "core/aes.h"
#include "core/fileutil.h"
#include "meetdb/archives.h"
#include "meetdb/drivesync.h"
#include "meetdb/meetdbfiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The data-time stamp an archive's name carries, without its extension.
QString migrationArchiveStamp(const QString &fileName)
{
    return fileName.left(fileName.size() - 3);
}

} // namespace

QString migrationScanMask(const QString &programFileName)
{
    return programFileName + QLatin1Char('|') + MasterDbName;
}

QStringList migrationFolders(const QString &scanResult)
{
    return scanResult.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

bool isSampleMeetName(const QString &folderName)
{
    return folderName.startsWith(QStringLiteral("某")) && folderName.endsWith(QStringLiteral("（示例）"));
}

bool isSampleMeetFolder(const QString &folderName)
{
    static const QRegularExpression pattern(QStringLiteral("^某.{0,2}田径运动会（示例）$"));
    return pattern.match(folderName).hasMatch();
}

bool isMigratableArchiveName(const QString &fileName)
{
    if (isArchiveName(fileName))
        return true;
    if (fileName.size() != 18 || !fileName.endsWith(QStringLiteral(".ZD")))
        return false;
    static const QString units = QStringLiteral("年月日时分");
    for (int field = 0; field < 5; ++field) {
        const int at = field * 3;
        if (!fileName.at(at).isDigit() || !fileName.at(at + 1).isDigit() || fileName.at(at + 2) != units.at(field))
            return false;
    }
    return true;
}

bool isMeetDatabaseFile(const QString &path)
{
    // A file of another installation: its settings must read within the bound too.
    if (!isCompleteDatabase(path) || checkMeetSettings(path) != DbFileCheck::Complete)
        return false;
    const std::optional<DbTrailer> trailer = readDbTrailer(aES(), path);
    return trailer && !trailer->gameName.isEmpty();
}

Migration::Migration(QString appPath, QString masterDbFile)
    : m_appPath(std::move(appPath)), m_masterDbFile(std::move(masterDbFile))
{
}

bool Migration::isOwnFolder(const QString &folder) const
{
    const QString own = QFileInfo(m_appPath).canonicalFilePath();
    return !own.isEmpty() && QFileInfo(folder).canonicalFilePath() == own;
}

MigrationResult Migration::run(const QStringList &oldFolders)
{
    MigrationResult result;
    QDateTime newestTime;
    for (const QString &listed : oldFolders) {
        if (m_pump)
            m_pump();
        const QString folder = listed.endsWith(QLatin1Char('/')) ? listed : listed + QLatin1Char('/');
        // Our own folder holds the program too; its archives copied onto themselves would be lost.
        if (isOwnFolder(folder))
            continue;
        const QString master = folder + MasterDbName;
        if (QFileInfo(master).isFile()) {
            if (!isMeetDatabaseFile(master)) {
                result.skipped << master;
            } else if (result.master.isEmpty() || GetFileDate(master) > newestTime) {
                result.master = master;
                newestTime = GetFileDate(master);
            }
        }
        if (QFileInfo(folder + GamesBackUpName).isDir())
            takeArchives(folder + GamesBackUpName + QLatin1Char('/'), result);

        NewerFileCopy books;
        books.setWarn(false);
        books.setCopyEverything(true);
        books.setPump(m_pump);
        for (const QString &book : {QStringLiteral("秩序册"), QStringLiteral("成绩册")}) {
            if (QFileInfo(folder + book).isDir())
                result.failed << books.run(folder + book, m_appPath + QLatin1Char('/') + book);
        }
    }
    if (!result.master.isEmpty() && !CopyFileSafe(result.master, m_masterDbFile, false, false)) {
        result.failed << result.master;
        result.master.clear();
    }
    return result;
}

void Migration::takeArchives(const QString &gamesBackUp, MigrationResult &result)
{
    const QStringList meets = dirMatches(gamesBackUp, DirFolder);
    for (const QString &meet : meets) {
        if (!QFileInfo(gamesBackUp + meet).isDir() || isSymLinkPath(gamesBackUp + meet) || isSampleMeetFolder(meet))
            continue;
        const QString from = gamesBackUp + meet + QLatin1Char('/');
        QStringList names;
        for (const QString &name : dirMatches(from + QStringLiteral("*"), DirNormal)) {
            if (isMigratableArchiveName(name) && QFileInfo(from + name).isFile())
                names << name;
        }
        // Newest first: the stamp runs from year to minute with fixed widths.
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return migrationArchiveStamp(a) > migrationArchiveStamp(b);
        });
        QStringList stampsTaken;
        for (const QString &name : names) {
            if (stampsTaken.size() >= ArchivesPerMeet)
                break;
            const QString stamp = migrationArchiveStamp(name);
            if (stampsTaken.contains(stamp))
                continue;
            if (!isMeetDatabaseFile(from + name)) {
                result.skipped << from + name;
                continue;
            }
            stampsTaken << stamp;
            // The login window lists archives by this program's extension; nothing goes through
            // a link in this program's folder.
            BackUpReport report;
            const QString target = writeGameArchive(m_appPath, meet, from + name, stamp + ArchiveExtension, &report);
            if (target.isEmpty()) {
                qWarning("%s not taken over: %s", qPrintable(from + name), qPrintable(report.error));
                result.failed << from + name;
            } else {
                result.archives << target;
            }
        }
    }
}
