#include "meetdb/loginlogic.h"

#include "core/appcontext.h"
#include "core/aes.h"
#include "core/fileutil.h"
#include "meetdb/meetdbfiles.h"
#include "core/sealed.h"
#include "meetdb/archives.h"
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

bool MeetChoice::listMeets(QList<MeetItem> *meets, QString *error)
{
    meets->clear();
    m_masterTrouble = MeetFileTrouble{};
    m_currentMeet = m_readGameName ? m_readGameName(m_ctx.MasterDbFile, &m_masterTrouble) : QString();
    if (!m_currentMeet.isEmpty())
        meets->append({m_currentMeet, MeetOfMaster});

    const QString root = m_ctx.AppPath + QLatin1Char('/') + GamesBackUpName;
    const QFileInfo rootInfo(root);
    if (rootInfo.exists() && (!rootInfo.isDir() || !rootInfo.isReadable() || !rootInfo.isExecutable())) {
        if (error)
            *error = QStringLiteral("cannot read the folder %1").arg(root);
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
    QString currentLabel;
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
        currentLabel = text.left(kLabelLength);
    }
    const QString folder = gameArchiveFolder(m_ctx.AppPath, meet.name);
    for (const QString &name : listGameArchives(m_ctx.AppPath, meet.name)) {
        const QString label = name.left(kLabelLength);
        if (label == currentLabel)
            continue;
        times.items.append({archiveDataText(label, QFileInfo(folder + QLatin1Char('/') + name).size()), DataTimeArchive});
    }
    return times;
}

bool MeetChoice::BackUpCurDB(QString *error, QString *archive)
{
    if (archive)
        archive->clear();
    const QFileInfo master(m_ctx.MasterDbFile);
    if (!master.isFile())
        return true;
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
    const QDateTime masterDate = GetFileDate(m_ctx.MasterDbFile);
    QString name = archiveLabel(masterDate) + ArchiveExtension;
    const QFileInfo existing(folder + QLatin1Char('/') + name);
    if (existing.isFile() && !existing.isSymLink()) {
        // This very state is archived already.
        if (GetFileDate(existing.filePath()) == masterDate && existing.size() == master.size()) {
            if (archive)
                *archive = existing.filePath();
            return true;
        }
        name = archiveLabel(m_now()) + ArchiveExtension;
    }
    const QString target = writeGameArchive(m_ctx.AppPath, m_currentMeet, m_ctx.MasterDbFile, name, &report);
    if (target.isEmpty())
        return failed();
    if (archive)
        *archive = target;
    return true;
}

bool MeetChoice::mayBecomeMaster(const QString &dbFile, const QString &fromMeet, QString *refusal) const
{
    MeetFileTrouble trouble;
    const QString name = m_readGameName ? m_readGameName(dbFile, &trouble) : QString();
    // The master's meet is archived into its folder before it is replaced, so a meet of its
    // name goes on with that history; the folder an archive comes from is its own.
    const ArchiveFolderClaim claim = claimArchiveFolder(m_ctx.AppPath, name, {fromMeet, m_currentMeet});
    if (claim == ArchiveFolderClaim::Free || claim == ArchiveFolderClaim::Own)
        return true;
    if (refusal)
        *refusal = archiveFolderRefusal(claim, name);
    return false;
}

bool MeetChoice::prepareDataTime(const MeetItem &meet, const DataTimeItem &time, QString *error)
{
    if (time.itemData == DataTimeCurrent)
        return true;
    const QString relative = gameArchiveRelative(meet.name) + QLatin1Char('/') + time.label() + ArchiveExtension;
    const QString archive = m_ctx.AppPath + QLatin1Char('/') + relative;
    if (!symbolicLinkOnPath(m_ctx.AppPath, archive).isEmpty()) {
        if (error)
            *error = archiveFolderRefusal(ArchiveFolderClaim::Linked, meet.name);
        return false;
    }
    if (!QFileInfo(archive).isFile()) {
        if (error)
            *error = QStringLiteral("the archive %1 is missing").arg(archive);
        return false;
    }
    if (!mayBecomeMaster(archive, meet.name, error))
        return false;
    if (!BackUpCurDB(error))
        return false;
    // The copy takes the master's name only once it is complete, so a failed copy leaves the
    // master as it was (archived above); it reads nothing through a link.
    const QFileInfo master(m_ctx.MasterDbFile);
    QString why;
    if (!copyFileWithin(m_ctx.AppPath, relative, master.absolutePath(), master.fileName(), true, &why)) {
        qWarning("%s was not copied over the master: %s", qPrintable(archive), qPrintable(why));
        if (error)
            *error = QStringLiteral("cannot copy %1 over the master").arg(archive);
        return false;
    }
    return true;
}

MeetChoice::GameNameReader programGameNameReader(AppContext &ctx)
{
    return [&ctx](const QString &dbFile, MeetFileTrouble *trouble) {
        const aES ownCipher;
        return GetGameName(ctx.AesObj ? *ctx.AesObj : ownCipher, dbFile, &ctx.GameCode, trouble);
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
