#include "meetdb/admission.h"

#include "core/aes.h"
#include "core/fileutil.h"
#include "core/msgbox.h"
#include "meetdb/archives.h"
#include "meetdb/meetchecks.h"
#include "meetdb/meetdbfiles.h"
#include "meetdb/meetkey.h"
#include "meetdb/migration.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kFiledApartTag = QStringLiteral("另存");

// A file the program folder holds as its own meet (the master, its save, its session) or mirrors
// from its other side: a folder of archives without a key is that meet's history before keys.
bool presumedOwn(MeetFileWay way)
{
    switch (way) {
    case MeetFileWay::Master:
    case MeetFileWay::NewerSave:
    case MeetFileWay::OlderSave:
    case MeetFileWay::LeftSession:
    case MeetFileWay::DriveSync:
        return true;
    case MeetFileWay::Restore:
    case MeetFileWay::Download:
    case MeetFileWay::Migration:
        break;
    }
    return false;
}

// A file that lies in the program folder already: kept out, it would come up again at every
// start (or be taken as it is), so it is filed apart rather than left.
bool liesInPlace(MeetFileWay way)
{
    return way == MeetFileWay::Master || way == MeetFileWay::NewerSave || way == MeetFileWay::OlderSave
           || way == MeetFileWay::LeftSession;
}

// What the archives of a folder say about whose it is, for a file of the key.
struct FolderHistory {
    bool archives = false;  // any archive at all
    bool holdsKey = false;  // an archive of the file's key
    bool otherKey = false;  // an archive of another key
    bool keyless = false;   // an archive without a key
    bool sameState = false; // the file's very state (its time, size and bytes)

    bool own() const { return holdsKey || sameState; }
};

FolderHistory historyOf(const QString &folder, const QString &key, const QString &file)
{
    FolderHistory history;
    const qint64 size = QFileInfo(file).size();
    for (const QString &name : listArchives(folder)) {
        history.archives = true;
        const QString path = folder + QLatin1Char('/') + name;
        const QString archiveKey = meetKeyOfFile(path);
        if (archiveKey.isEmpty())
            history.keyless = true;
        else if (archiveKey == key)
            history.holdsKey = true;
        else
            history.otherKey = true;
        if (!history.sameState && QFileInfo(path).size() == size && sameArchivedState(path, file))
            history.sameState = true;
        if (history.holdsKey)
            break;
    }
    return history;
}

ArchiveFolderClaim claimOf(MeetFileFault fault)
{
    switch (fault) {
    case MeetFileFault::FolderLinked:
        return ArchiveFolderClaim::Linked;
    case MeetFileFault::FolderBlocked:
        return ArchiveFolderClaim::Blocked;
    default:
        return ArchiveFolderClaim::Taken;
    }
}

// Whose the folder is that the file's archives would go to, for a file of the name and key.
MeetFileFault folderFault(const MeetFileArrival &arrival, const QString &name, const QString &key,
                          const QString &folderName)
{
    const QString root = arrival.appPath + QLatin1Char('/') + GamesBackUpName;
    const QString folder = root + QLatin1Char('/') + folderName;
    if (!symbolicLinkOnPath(arrival.appPath, folder).isEmpty())
        return MeetFileFault::FolderLinked;
    if (arrival.ownFolders.contains(folderName))
        return MeetFileFault::None;
    const QFileInfo there(folder);
    if (there.exists() && !there.isDir())
        return MeetFileFault::FolderBlocked;

    // The master a restore or a download replaces is archived into its folder first.
    QString masterFolder;
    QString masterKey;
    if (!arrival.replacedMaster.isEmpty() && !arrival.replacedMasterName.isEmpty()
        && QFileInfo(arrival.replacedMaster).isFile()) {
        masterFolder = archiveFolderName(arrival.replacedMasterName);
        masterKey = meetKeyOfFile(arrival.replacedMaster);
    }
    // Every copy of the sample is the sample: its folder is theirs alike.
    const bool sampleFolder = isSampleMeetName(name) && folderName == archiveFolderName(name);
    if (!sampleFolder) {
        FolderHistory history = there.isDir() ? historyOf(folder, key, arrival.file) : FolderHistory{};
        // A replaced master without a key is a meet of its name before keys: a file of that name
        // goes on with its history.
        if (masterFolder == folderName && !masterKey.isEmpty()) {
            if (masterKey == key)
                history.holdsKey = true;
            else
                history.otherKey = true;
        }
        if (!history.own()) {
            if (history.otherKey)
                return MeetFileFault::FolderTaken;
            // Archives without a key tell nothing of whose they are: a file the program folder
            // holds goes on with them, one brought in does not join them.
            if (history.keyless && !presumedOwn(arrival.way))
                return MeetFileFault::FolderTaken;
        }
    }

    // A folder whose name only looks the same would be listed as a second meet no one can tell
    // from this one: it is another meet's unless it holds this one's history.
    const QString form = lookAlikeForm(folderName);
    const QDir rootDir(root);
    const QStringList folders =
        rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &twin : folders) {
        if (twin == folderName || arrival.ownFolders.contains(twin) || lookAlikeForm(twin) != form)
            continue;
        const FolderHistory history = historyOf(root + QLatin1Char('/') + twin, key, arrival.file);
        if (history.archives && !history.own())
            return MeetFileFault::FolderTaken;
    }
    if (!masterFolder.isEmpty() && masterFolder != folderName && lookAlikeForm(masterFolder) == form
        && (key.isEmpty() || key != masterKey))
        return MeetFileFault::FolderTaken;
    return MeetFileFault::None;
}

QString reasonFor(MeetFileFault fault, const QString &name)
{
    switch (fault) {
    case MeetFileFault::None:
        return QString();
    case MeetFileFault::NoMeet:
        return QStringLiteral("不是本软件的运动会数据库");
    case MeetFileFault::Name:
        return gameNameProblem(name, heldMeetName(name).fault);
    case MeetFileFault::FolderTaken:
    case MeetFileFault::FolderLinked:
    case MeetFileFault::FolderBlocked:
        return archiveFolderRefusal(claimOf(fault), shownMeetName(name));
    }
    return QString();
}

} // namespace

MeetFileAdmission admitMeetFile(const MeetFileArrival &arrival)
{
    MeetFileAdmission admission;
    const auto keptOut = [&](MeetFileFault fault) {
        admission.fault = fault;
        admission.reason = reasonFor(fault, admission.name);
        const bool apart = liesInPlace(arrival.way) && (fault == MeetFileFault::Name || fault == MeetFileFault::FolderTaken);
        admission.verdict = apart ? MeetFileVerdict::FiledApart : MeetFileVerdict::Refused;
        qWarning("%s is kept out (%s): %s", qPrintable(arrival.file), apart ? "filed apart" : "refused",
                 qPrintable(admission.reason));
        return admission;
    };
    // Nothing is read through a link.
    if (isSymLinkPath(arrival.file) || !QFileInfo(arrival.file).isFile())
        return keptOut(MeetFileFault::NoMeet);
    if (arrival.readName) {
        admission.name = arrival.readName(arrival.file);
    } else {
        const aES cipher;
        admission.name = meetNameHeldInFile(cipher, arrival.file);
    }
    if (admission.name.isEmpty())
        return keptOut(MeetFileFault::NoMeet);
    // The meet goes on under exactly the name it holds, or not at all.
    if (!heldMeetName(admission.name).usable())
        return keptOut(MeetFileFault::Name);
    admission.key = meetKeyOfFile(arrival.file);
    admission.folder = arrival.intoFolder.isEmpty() ? archiveFolderName(admission.name) : arrival.intoFolder;
    if (const MeetFileFault fault = folderFault(arrival, admission.name, admission.key, admission.folder);
        fault != MeetFileFault::None)
        return keptOut(fault);
    admission.fault = MeetFileFault::None;
    admission.verdict = MeetFileVerdict::Entered;
    return admission;
}

MeetFileRefusal meetFileRefusal(const QString &file, const QString &what, const MeetFileAdmission &admission)
{
    // A name the rule refuses is quoted by the reason alone, which shows what it may not hold.
    const bool named = admission.fault != MeetFileFault::Name && !admission.name.isEmpty();
    return {file, named ? what + QStringLiteral("（运动会“%1”）").arg(shownMeetName(admission.name)) : what, admission.reason,
            meetFileNextStep(admission)};
}

QString meetFileRefusalList(const QString &heading, const QList<MeetFileRefusal> &refused, const QStringList &furtherItems)
{
    QStringList items;
    for (const MeetFileRefusal &refusal : refused)
        items << refusal.what + QStringLiteral("：") + refusal.reason;
    items << furtherItems;
    constexpr int shown = 5;
    QStringList lines{heading};
    for (int i = 0; i < items.size() && i < shown; ++i)
        lines << QStringLiteral("  ") + items.at(i);
    if (items.size() > shown)
        lines << QStringLiteral("  ……等共 %1 项").arg(items.size());
    return lines.join(QStringLiteral("\r\n"));
}

QStringList meetFileRefusalSteps(const QList<MeetFileRefusal> &refused)
{
    QStringList steps;
    for (const MeetFileRefusal &refusal : refused)
        if (!refusal.nextStep.isEmpty() && !steps.contains(refusal.nextStep) && steps.size() < 2)
            steps << refusal.nextStep;
    return steps;
}

QString fileMeetFileApart(const QString &file, const QDateTime &now, QString *error)
{
    return moveFileAside(file, kFiledApartTag, now, error);
}

QString meetFileNextStep(const MeetFileAdmission &admission)
{
    switch (admission.fault) {
    case MeetFileFault::None:
    case MeetFileFault::NoMeet:
        break;
    case MeetFileFault::Name:
        return QStringLiteral("这个运动会名称不能使用：请在原来的软件中（【竞赛规程】）把运动会名称改为符合要求的名称后，再复制过来。");
    case MeetFileFault::FolderTaken:
        return QStringLiteral("本软件中已有另一个运动会使用这个名称：请先进入已有的运动会“%1”，在【竞赛规程】中修改运动会名称，再重新操作。")
            .arg(shownMeetName(admission.name));
    case MeetFileFault::FolderLinked:
        return QStringLiteral("请删除软件文件夹“%1”中的链接（快捷方式），或删除“%1”本身的链接后，再重新操作。").arg(GamesBackUpName);
    case MeetFileFault::FolderBlocked:
        return QStringLiteral("请把软件文件夹“%1”中与运动会同名的文件改名或移走后，再重新操作。").arg(GamesBackUpName);
    }
    return QString();
}

QString meetFileWhat(MeetFileWay way)
{
    switch (way) {
    case MeetFileWay::Restore:
        return QStringLiteral("所选的存档");
    case MeetFileWay::Download:
        return QStringLiteral("下载的运动会数据库");
    case MeetFileWay::Master:
        return QStringLiteral("软件文件夹中的运动会数据库（%1）").arg(MasterDbName);
    case MeetFileWay::NewerSave:
    case MeetFileWay::OlderSave:
        return QStringLiteral("上次保存中断时留下的运动会数据库（%1）").arg(MasterDbName + QLatin1Char('1'));
    case MeetFileWay::LeftSession:
        return QStringLiteral("上次未正常关闭软件时的运动会数据");
    case MeetFileWay::Migration:
        return QStringLiteral("往届运动会数据");
    case MeetFileWay::DriveSync:
        return QStringLiteral("同步的运动会数据");
    }
    return QString();
}

QString programFolderRelative(const QString &appPath, const QString &path)
{
    const QString root = QDir::cleanPath(appPath) + QLatin1Char('/');
    const QString clean = QDir::cleanPath(path);
    return clean.startsWith(root) ? clean.mid(root.size()) : QFileInfo(path).fileName();
}

QString filedApartText(MeetFileWay way, const MeetFileAdmission &admission, const QString &appPath, const QString &aside)
{
    const QString relative = programFolderRelative(appPath, aside);
    QStringList lines;
    lines << meetFileWhat(way) + QStringLiteral("没有使用：") + admission.reason + QStringLiteral("。");
    lines << QStringLiteral("它已另存为软件文件夹中的“%1”，其他运动会的数据没有改变。").arg(relative);
    if (way == MeetFileWay::LeftSession) {
        // A working copy is of no use without the session that left it: it is only kept.
        lines << QStringLiteral("软件不再使用它；如需其中的数据，请保留该文件。");
    } else if (admission.fault == MeetFileFault::FolderTaken) {
        const QString original = QFileInfo(relative.left(relative.lastIndexOf(QLatin1Char('.') + kFiledApartTag))).fileName();
        lines << QStringLiteral("如需使用它：请先进入本软件中已有的运动会“%1”，在【竞赛规程】中修改运动会名称，退出软件后把另存的文件改名为“%2”，再打开软件。")
                     .arg(shownMeetName(admission.name), original);
    } else if (const QString next = meetFileNextStep(admission); !next.isEmpty()) {
        lines << next;
    }
    return msgLines(lines);
}

QString refusedInPlaceText(const QString &what, const MeetFileAdmission &admission)
{
    QStringList lines;
    lines << what + QStringLiteral("没有使用：") + admission.reason + QStringLiteral("。");
    lines << QStringLiteral("它留在原处，其他运动会的数据没有改变。");
    if (const QString next = meetFileNextStep(admission); !next.isEmpty())
        lines << next;
    return msgLines(lines);
}
