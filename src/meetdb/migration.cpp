/*
 * Carries the masters, archives and order and results books of older program folders into this
 * one, and words the closing report. Migration::run works in two passes: it first takes the
 * archives and books of each folder and gathers the masters that pass isMeetDatabaseFile, then
 * tries those masters from newest to oldest until one is copied. Archives and masters both go
 * through admitMeetFile. The folders an installation's archives filled are passed on as ownFolders
 * when its master is judged, so the archives have to come first. Outcomes gather in one
 * MigrationResult, which migrationReportText turns into the text of the box.
 */
#include "meetdb/migration.h"

#include "core/aes.h"
#include "core/fileutil.h"
#include "core/msgbox.h"
#include "meetdb/admission.h"
#include "meetdb/archives.h"
#include "meetdb/meetchecks.h"
#include "meetdb/drivesync.h"
#include "meetdb/meetdbfiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The data-time stamp an archive's name carries, without its extension.
QString migrationArchiveStamp(const QString &fileName)
{
    // ".ZD" and ".ZB" are both three characters long, so "24年05月12日09时30分.ZD" gives
    // "24年05月12日09时30分" and the two extensions of one minute give the same stamp. An extension of
    // another length would break this.
    return fileName.left(fileName.size() - 3);
}

} // namespace

QString migrationScanMask(const QString &programFileName)
{
    return programFileName + QLatin1Char('|') + MasterDbName;
}

QStringList migrationFolders(const QString &scanResult)
{
    // The separators at both ends of "|a/|b/|" would otherwise give empty names, and run would
    // turn an empty name into "/".
    return scanResult.split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

bool isSampleMeetName(const QString &folderName)
{
    return folderName.startsWith(QStringLiteral("某")) && folderName.endsWith(QStringLiteral("（示例）"));
}

bool isSampleMeetFolder(const QString &folderName)
{
    // Stricter than isSampleMeetName: "某大学附中田径运动会（示例）" has four characters between "某" and "田径",
    // so it passes there but not here, and its archives are migrated.
    static const QRegularExpression pattern(QStringLiteral("^某.{0,2}田径运动会（示例）$"));
    return pattern.match(folderName).hasMatch();
}

bool isMigratableArchiveName(const QString &fileName)
{
    if (isArchiveName(fileName))
        return true;
    // Five fields of two digits and a unit make 15 characters, and ".ZD" makes 18. Checking the
    // length first also keeps every at() below within the string.
    if (fileName.size() != 18 || !fileName.endsWith(QStringLiteral(".ZD")))
        return false;
    static const QString units = QStringLiteral("年月日时分");
    for (int field = 0; field < 5; ++field) {
        // Field 1 starts at 3: digits at 3 and 4, "月" at 5. Only the shape is checked, so a month
        // of 99 passes.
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
    // A trailer that cannot be read gives an empty optional and counts the same as one without a
    // meet name: the file is passed over.
    const std::optional<DbTrailer> trailer = readDbTrailer(aES(), path);
    return trailer && !trailer->gameName.isEmpty();
}

Migration::Migration(QString appPath, QString masterDbFile)
    : m_appPath(std::move(appPath)), m_masterDbFile(std::move(masterDbFile))
{
}

bool Migration::isOwnFolder(const QString &folder) const
{
    // Canonical paths resolve links and drop a final "/", so different spellings of one folder
    // compare equal. A path that does not exist gives an empty string; without the isEmpty test,
    // two missing folders would count as the same one.
    const QString own = QFileInfo(m_appPath).canonicalFilePath();
    return !own.isEmpty() && QFileInfo(folder).canonicalFilePath() == own;
}

MigrationResult Migration::run(const QStringList &oldFolders)
{
    MigrationResult result;
    // Every meet database among the old masters, with the folders here its installation's
    // archives went to (they are its history, taken in this same run).
    struct OldMaster {
        QString path;
        QDateTime time;
        QStringList folders;
    };
    QList<OldMaster> masters;
    for (const QString &listed : oldFolders) {
        if (m_pump)
            m_pump();
        // Everything below is built by appending names directly to folder, so it must end in "/".
        const QString folder = listed.endsWith(QLatin1Char('/')) ? listed : listed + QLatin1Char('/');
        // Our own folder holds the program too; its archives copied onto themselves would be lost.
        if (isOwnFolder(folder))
            continue;
        // Set only after the own folder was passed over, so a search that found nothing but this
        // installation still reports that no older one exists.
        result.foundOld = true;
        QStringList filled;
        if (QFileInfo(folder + GamesBackUpName).isDir())
            filled = takeArchives(folder + GamesBackUpName + QLatin1Char('/'), result);
        const QString master = folder + MasterDbName;
        if (QFileInfo(master).isFile()) {
            // A master that is absent goes unreported; one that exists but is no meet database is
            // listed as skipped.
            if (!isMeetDatabaseFile(master))
                result.skipped << master;
            else
                masters.append({master, GetFileDate(master), filled});
        }

        NewerFileCopy books;
        books.setWarn(false);
        books.setCopyEverything(true);
        books.setPump(m_pump);
        for (const QString &book : {QStringLiteral("秩序册"), QStringLiteral("成绩册")}) {
            if (QFileInfo(folder + book).isDir())
                result.failed << books.run(folder + book, m_appPath + QLatin1Char('/') + book);
        }
        result.books += books.copied();
    }
    // The newest master that may go on under its name here becomes this installation's.
    std::stable_sort(masters.begin(), masters.end(), [](const OldMaster &a, const OldMaster &b) { return a.time > b.time; });
    // Masters of equal time keep the order in which their folders were listed. With masters of
    // 2024, 2023 and 2022, a refusal or failed copy of the first leads on to 2023, and 2022 is not
    // looked at once 2023 is copied.
    for (const OldMaster &old : std::as_const(masters)) {
        MeetFileArrival arrival{m_appPath, old.path, MeetFileWay::Migration};
        arrival.ownFolders = old.folders;
        const MeetFileAdmission admission = admitMeetFile(arrival);
        if (!admission.entered()) {
            result.refused.append(meetFileRefusal(old.path, QStringLiteral("当前运动会数据库"), admission));
            continue;
        }
        // A failed copy does not end the search, so the result can name a failed master and still
        // carry an older one.
        if (!CopyFileSafe(old.path, m_masterDbFile, false, false)) {
            result.failed << old.path;
            continue;
        }
        result.master = old.path;
        result.masterName = admission.name;
        break;
    }
    return result;
}

QStringList Migration::takeArchives(const QString &gamesBackUp, MigrationResult &result)
{
    // Names of the folders here that received archives, collected over all meets of this old
    // installation without duplicates.
    QStringList filled;
    const QStringList meets = dirMatches(gamesBackUp, DirFolder);
    for (const QString &meet : meets) {
        // Links are passed over here and again for each file below, so nothing is read from
        // outside the old folder through them.
        if (!QFileInfo(gamesBackUp + meet).isDir() || isSymLinkPath(gamesBackUp + meet) || isSampleMeetFolder(meet))
            continue;
        const QString from = gamesBackUp + meet + QLatin1Char('/');
        QStringList names;
        for (const QString &name : dirMatches(from + QStringLiteral("*"), DirNormal)) {
            if (isMigratableArchiveName(name) && QFileInfo(from + name).isFile() && !isSymLinkPath(from + name))
                names << name;
        }
        // Newest first: the stamp runs from year to minute with fixed widths.
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return migrationArchiveStamp(a) > migrationArchiveStamp(b);
        });
        // The folders here this old folder's archives went to are their history for the next.
        QStringList ownHere;
        // One stamp counts once, even when the folder holds it with both extensions.
        QStringList stampsTaken;
        for (const QString &name : names) {
            if (stampsTaken.size() >= ArchivesPerMeet)
                break;
            const QString stamp = migrationArchiveStamp(name);
            if (stampsTaken.contains(stamp))
                continue;
            // Tested before the stamp is noted, so a file that is no database uses up none of the
            // three places: the next older archive moves up, and a file with the same stamp but
            // the other extension still gets its turn.
            if (!isMeetDatabaseFile(from + name)) {
                result.skipped << from + name;
                continue;
            }
            // From here the place is used, whatever follows. If the second of the three newest
            // databases is refused, two archives are carried and the fourth is not fetched in its
            // stead.
            stampsTaken << stamp;
            MeetFileArrival arrival{m_appPath, from + name, MeetFileWay::Migration};
            arrival.ownFolders = ownHere;
            const MeetFileAdmission admission = admitMeetFile(arrival);
            if (!admission.entered()) {
                result.refused.append(meetFileRefusal(from + name, QStringLiteral("存档（%1）").arg(stamp), admission));
                continue;
            }
            // Filed under the name it holds; the login window lists archives by this program's
            // extension; nothing goes through a link in this program's folder, and an archive
            // already here of that name stays (this one takes the next free name).
            BackUpReport report;
            // The stamp is kept and only the extension changes, so an old ".ZD" archive still
            // shows the minute it was made.
            const QString target = writeGameArchive(m_appPath, admission.name, from + name, stamp + ArchiveExtension, &report);
            // An empty target is the sign of failure. The reason goes to the log only; the result
            // keeps just the path.
            if (target.isEmpty()) {
                qWarning("%s not taken over: %s", qPrintable(from + name), qPrintable(report.error));
                result.failed << from + name;
                continue;
            }
            result.archives << target;
            // Archives of one old folder can hold different meet names and so end in several
            // folders here, which is why this is a list.
            if (!ownHere.contains(admission.folder))
                ownHere << admission.folder;
        }
        for (const QString &folder : std::as_const(ownHere))
            if (!filled.contains(folder))
                filled << folder;
    }
    return filled;
}

QString migrationReportText(const MigrationResult &result)
{
    QStringList lines;
    // Decides the headline only. Finding an old folder without carrying anything gets its own
    // sentence, apart from finding no old folder at all.
    const bool carried = !result.master.isEmpty() || !result.archives.isEmpty() || result.books > 0;
    if (!result.foundOld)
        lines << QStringLiteral("本机上没有找到往届运动会数据，没有迁移任何文件。");
    else if (!carried)
        lines << QStringLiteral("找到了往届软件的文件夹，但没有迁移任何运动会数据。");
    else
        lines << QStringLiteral("往届运动会数据 自动迁移 完成！");
    QStringList done;
    if (!result.master.isEmpty())
        done << QStringLiteral("当前运动会数据库（运动会“%1”）").arg(shownMeetName(result.masterName));
    if (!result.archives.isEmpty())
        done << QStringLiteral("%1 个运动会存档").arg(result.archives.size());
    if (result.books > 0)
        done << QStringLiteral("%1 个秩序册、成绩册文件").arg(result.books);
    if (!done.isEmpty())
        lines << QStringLiteral("已迁移：") + done.join(QStringLiteral("、")) + QStringLiteral("。");

    // What was not carried, with the reason.
    QStringList further;
    // Failed files are named one by one, while skipped files are only counted.
    for (const QString &file : result.failed)
        further << QFileInfo(file).fileName() + QStringLiteral("：未能复制（磁盘空间不足或没有写入权限）");
    if (!result.skipped.isEmpty())
        further << QStringLiteral("%1 个文件不是本软件能打开的运动会数据库").arg(result.skipped.size());
    if (!result.refused.isEmpty() || !further.isEmpty()) {
        lines << meetFileRefusalList(QStringLiteral("未迁移："), result.refused, further);
        lines << meetFileRefusalSteps(result.refused);
    }
    // These two lines close the text in every case, also when nothing was found.
    lines << QStringLiteral("会员帐号没有迁移：登录时请输入原来的会员帐号和密码。");
    lines << QStringLiteral("软件将自动退出，请重新打开软件。");
    return msgLines(lines);
}
