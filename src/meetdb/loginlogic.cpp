#include "meetdb/loginlogic.h"

#include "core/appcontext.h"
#include "core/aes.h"
#include "core/failwith.h"
#include "core/fileutil.h"
#include "meetdb/meetdbfiles.h"
#include "core/sealed.h"
#include "meetdb/admission.h"
#include "meetdb/archives.h"
#include "meetdb/meetchecks.h"
#include "meetdb/meetkey.h"
#include "platform/settingsstore.h"

#include <QFileInfo>

namespace {

// The program's first member account; the settings hold it from the first start on.
const QString kFirstAccount = QStringLiteral("579");
constexpr int kLabelLength = 15;

QString dataTimeText(const QString &label, const QString &kind, qint64 bytes)
{
    return label + QStringLiteral("（") + kind + QStringLiteral("，文件大小 ") + fileSizeMiB(bytes)
           + QStringLiteral(" M）");
}

} // namespace

QString meetItemFolder(const MeetItem &meet)
{
    return meet.itemData == MeetArchived ? meet.name : archiveFolderName(meet.name);
}

QString DataTimeItem::label() const
{
    return text == UnclosedSessionItem ? QString() : text.left(kLabelLength);
}

QString fileSizeMiB(qint64 bytes)
{
    // A leading zero below 1 MiB: ".312 M" reads as a typing slip.
    return QString::number(double(bytes) / 1048576.0, 'f', 3);
}

QString currentDataText(const QDateTime &fileDate, qint64 bytes)
{
    return dataTimeText(archiveLabel(fileDate), QStringLiteral("当前数据"), bytes);
}

QString archiveDataText(const QString &label, qint64 bytes)
{
    return dataTimeText(label, QStringLiteral("历史数据"), bytes);
}

MeetChoice::MeetChoice(const AppContext &ctx, GameNameReader readGameName, std::function<QDateTime()> now)
    : m_ctx(ctx), m_readGameName(std::move(readGameName)), m_now(std::move(now))
{
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTime(); };
}

MeetFileAdmission MeetChoice::admit(const QString &file, MeetFileWay way, MeetFileTrouble *trouble,
                                    const QString &fromFolder) const
{
    MeetFileArrival arrival{m_ctx.AppPath, file, way};
    arrival.readName = [this, trouble](const QString &path) {
        MeetFileTrouble ignored;
        return m_readGameName ? m_readGameName(path, trouble ? trouble : &ignored) : QString();
    };
    if (!fromFolder.isEmpty())
        arrival.ownFolders << fromFolder;
    if (way != MeetFileWay::Master) {
        arrival.replacedMaster = m_ctx.MasterDbFile;
        arrival.replacedMasterName = m_currentMeet;
    }
    return admitMeetFile(arrival);
}

bool MeetChoice::listMeets(QList<MeetItem> *meets, QString *error)
{
    meets->clear();
    m_masterTrouble = MeetFileTrouble{};
    m_masterNote.clear();
    m_currentMeet.clear();
    if (QFileInfo(m_ctx.MasterDbFile).isFile()) {
        // The master is a meet of this program folder only under a name it may go on under:
        // one that is another meet's, or that the rule refuses, is filed apart before anything
        // could archive it.
        const MeetFileAdmission master = admit(m_ctx.MasterDbFile, MeetFileWay::Master, &m_masterTrouble);
        if (master.verdict == MeetFileVerdict::FiledApart) {
            QString why;
            const QString aside = fileMeetFileApart(m_ctx.MasterDbFile, m_now(), &why);
            if (aside.isEmpty()) {
                qWarning("the master could not be filed apart: %s", qPrintable(why));
                m_masterNote = refusedInPlaceText(meetFileWhat(MeetFileWay::Master), master);
                m_currentMeet = master.name;
            } else {
                m_masterNote = filedApartText(MeetFileWay::Master, master, m_ctx.AppPath, aside);
            }
        } else {
            m_currentMeet = master.name;
        }
    }
    if (!m_currentMeet.isEmpty())
        meets->append({m_currentMeet, MeetOfMaster});

    const QString root = m_ctx.AppPath + QLatin1Char('/') + GamesBackUpName;
    const QFileInfo rootInfo(root);
    if (rootInfo.exists() && (!rootInfo.isDir() || !rootInfo.isReadable() || !rootInfo.isExecutable())) {
        qWarning("cannot read the folder %s", qPrintable(root));
        if (error)
            *error = QStringLiteral("不能读取软件文件夹中的存档文件夹“%1”").arg(GamesBackUpName);
        return false;
    }
    // The master's meet keeps its archives in the folder its name gives.
    const QString currentFolder = m_currentMeet.isEmpty() ? QString() : archiveFolderName(m_currentMeet);
    for (const ArchivedMeet &archived : listArchivedMeets(m_ctx.AppPath)) {
        if (archived.folderName == currentFolder)
            continue;
        meets->append({archived.folderName, MeetArchived});
    }
    meets->append({OnlineMeetItem, MeetOnline});
    return true;
}

DataTimes MeetChoice::dataTimes(const MeetItem &meet) const
{
    DataTimes times;
    if (meet.itemData == MeetOnline)
        return times;
    if (meet.itemData == MeetOfMaster) {
        // The last session did not end and its recovery did not complete: only the master,
        // as that session left it, may be opened.
        if (QFileInfo(m_ctx.OpenFlagFile).isFile()) {
            times.items.append({UnclosedSessionItem, DataTimeCurrent});
            times.locked = true;
            return times;
        }
        const QFileInfo master(m_ctx.MasterDbFile);
        const QString text = currentDataText(GetFileDate(m_ctx.MasterDbFile), master.size());
        times.items.append({text, DataTimeCurrent});
    }
    // Each folder lists its own archives, as it is named there: two folders whose names give one
    // folder for a meet name (one with a blank at its end, say) are two lists.
    const QString folderName = meetItemFolder(meet);
    const QString folder = m_ctx.AppPath + QLatin1Char('/') + GamesBackUpName + QLatin1Char('/') + folderName;
    for (const QString &name : listArchiveFolder(m_ctx.AppPath, folderName)) {
        const QString path = folder + QLatin1Char('/') + name;
        // The master's own copy (an exit archived it) is the current data already; another state
        // of the same minute (an earlier exit's) is offered like any other.
        if (meet.itemData == MeetOfMaster && sameArchivedState(path, m_ctx.MasterDbFile))
            continue;
        times.items.append({archiveDataText(name.left(kLabelLength), QFileInfo(path).size()), DataTimeArchive});
    }
    return times;
}

bool MeetChoice::masterAsListed(QString *error, QString *nextStep)
{
    m_masterReplaced = false;
    const MeetFileAdmission master = admit(m_ctx.MasterDbFile, MeetFileWay::Master);
    if (!master.entered()) {
        if (nextStep)
            *nextStep = meetFileNextStep(master);
        // Replaced by one that is to be filed apart: the list made anew does that and says so.
        m_masterReplaced = master.name != m_currentMeet || master.verdict == MeetFileVerdict::FiledApart;
        return failWith(error, master.reason);
    }
    // Replaced while the list was shown: it goes on under no name but its own, which the user
    // has not chosen yet.
    if (master.name != m_currentMeet) {
        m_masterReplaced = true;
        qWarning("the master holds \"%s\" now, listed as \"%s\"", qPrintable(master.name), qPrintable(m_currentMeet));
        if (nextStep)
            *nextStep = QStringLiteral("运动会列表已更新，请重新选择。");
        return failWith(error, QStringLiteral("当前运动会数据库在列出运动会之后已被替换（现在是运动会“%1”）").arg(shownMeetName(master.name)));
    }
    return true;
}

bool MeetChoice::BackUpCurDB(QString *error, QString *archive, QString *nextStep)
{
    if (archive)
        archive->clear();
    const QFileInfo master(m_ctx.MasterDbFile);
    if (!master.isFile())
        return true;
    // Archived under the name it was listed by, and only as that meet.
    if (!masterAsListed(error, nextStep))
        return false;
    BackUpReport report;
    const auto failed = [&report, error] {
        qWarning("the master was not archived: %s", qPrintable(report.error));
        if (error)
            *error = report.reason;
        return false;
    };
    // Made first, so that nothing is looked at through a link either.
    const QString folder = makeGameArchiveFolder(m_ctx.AppPath, m_currentMeet, &report);
    if (folder.isEmpty())
        return failed();
    // This very state is archived already (an exit wrote it).
    if (const QString same = archiveOfState(folder, m_ctx.MasterDbFile); !same.isEmpty()) {
        if (archive)
            *archive = folder + QLatin1Char('/') + same;
        return true;
    }
    QString name = archiveLabel(GetFileDate(m_ctx.MasterDbFile)) + ArchiveExtension;
    const QFileInfo existing(folder + QLatin1Char('/') + name);
    // Another state of the same minute stays; this one is named after now, or the first free
    // minute after it.
    if (existing.isFile() && !existing.isSymLink())
        name = freeArchiveName(folder, m_now());
    const QString target = writeGameArchive(m_ctx.AppPath, m_currentMeet, m_ctx.MasterDbFile, name, &report);
    if (target.isEmpty())
        return failed();
    if (archive)
        *archive = target;
    return true;
}

bool MeetChoice::mayBecomeMaster(const QString &dbFile, const QString &fromFolder, QString *refusal, QString *meetName,
                                 QString *nextStep) const
{
    // The name is read once, as a session of it would take it (the reader's), and checked with
    // the folder it gives, against the master archived there first.
    const MeetFileAdmission admission =
        admit(dbFile, fromFolder.isEmpty() ? MeetFileWay::Download : MeetFileWay::Restore, nullptr, fromFolder);
    if (!admission.entered()) {
        if (nextStep)
            *nextStep = meetFileNextStep(admission);
        return failWith(refusal, admission.reason);
    }
    if (meetName)
        *meetName = admission.name;
    return true;
}

bool MeetChoice::prepareDataTime(const MeetItem &meet, const DataTimeItem &time, QString *error, ChosenMeet *entered,
                                 QString *nextStep)
{
    m_masterReplaced = false;
    const QString folderName = meetItemFolder(meet);
    if (time.itemData == DataTimeCurrent) {
        // The master goes on under the name it was listed by, admitted again as it is now: one a
        // meet may have, whose folder is its own and no link.
        if (!masterAsListed(error, nextStep))
            return false;
        if (entered)
            *entered = {m_currentMeet, meet.itemData, folderName};
        return true;
    }
    const QString relative = GamesBackUpName + QLatin1Char('/') + folderName + QLatin1Char('/') + time.label() + ArchiveExtension;
    const QString archive = m_ctx.AppPath + QLatin1Char('/') + relative;
    if (!symbolicLinkOnPath(m_ctx.AppPath, archive).isEmpty()) {
        if (nextStep)
            *nextStep = meetFileNextStep({MeetFileVerdict::Refused, MeetFileFault::FolderLinked});
        return failWith(error, archiveFolderRefusal(ArchiveFolderClaim::Linked, meet.name));
    }
    if (!QFileInfo(archive).isFile()) {
        qWarning("the archive %s is missing", qPrintable(archive));
        return failWith(error, QStringLiteral("所选的存档（%1）已不在运动会“%2”的存档文件夹中").arg(time.label(), meet.name));
    }
    QString checkedName;
    if (!mayBecomeMaster(archive, folderName, error, &checkedName, nextStep))
        return false;
    if (!BackUpCurDB(error, nullptr, nextStep))
        return false;
    // The copy takes the master's name only once it is complete, so a failed copy leaves the
    // master as it was (archived above); it reads nothing through a link.
    const QFileInfo master(m_ctx.MasterDbFile);
    QString why;
    if (!copyFileWithin(m_ctx.AppPath, relative, master.absolutePath(), master.fileName(), true, &why)) {
        qWarning("%s was not copied over the master: %s", qPrintable(archive), qPrintable(why));
        return failWith(error, QStringLiteral("所选的存档未能复制为当前运动会数据库（磁盘空间不足或没有写入权限）"));
    }
    if (entered)
        *entered = {checkedName, meet.itemData, folderName};
    return true;
}

MeetChoice::GameNameReader programGameNameReader(AppContext &ctx)
{
    return [&ctx](const QString &dbFile, MeetFileTrouble *trouble) {
        const aES ownCipher;
        return meetNameOfFile(ctx.AesObj ? *ctx.AesObj : ownCipher, dbFile, &ctx.GameCode, trouble);
    };
}

InitialAccount initialAccount(SettingsStore &settings)
{
    InitialAccount account;
    account.user = settings.appSetting(InitUserSetting);
    if (account.user.isEmpty()) {
        account.user = kFirstAccount;
        if (!settings.SaveAppSetting(InitUserSetting, account.user))
            qWarning("could not store the first member account in %s", qPrintable(settings.path()));
    }
    const std::optional<QString> password = UnsealStr(settings.appSetting(InitPwdSetting));
    if (password && !password->isEmpty()) {
        account.password = *password;
    } else {
        account.password = kFirstAccount;
        if (!settings.SaveAppSetting(InitPwdSetting, SealStr(account.password)))
            qWarning("could not store the first member password in %s", qPrintable(settings.path()));
    }
    return account;
}

QString initialAccountHint(const InitialAccount &account)
{
    const QString tail = QStringLiteral("，保证数据安全请尽快注册会员帐号！");
    // A password that differs from the account is never shown.
    if (account.user == account.password)
        return QStringLiteral("初始帐号和密码都是") + account.user + tail;
    return QStringLiteral("初始帐号是") + account.user + tail;
}
