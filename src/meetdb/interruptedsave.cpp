#include "meetdb/interruptedsave.h"

#include "core/aes.h"
#include "core/appcontext.h"
#include "core/fileutil.h"
#include "meetdb/archives.h"
#include "meetdb/meetdb.h"
#include "meetdb/meetdbfiles.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool sameFileContent(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 Chunk = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray pa = fa.read(Chunk);
        if (pa.isEmpty() || pa != fb.read(Chunk))
            return false;
    }
    return true;
}

// A complete ".ZD1" copy that the times call older than the master: kept as an archive of its
// meet (or dropped when it is the master byte for byte).
void keepOlderSaveCopy(const AppContext &ctx)
{
    const QString copy = ctx.MasterDbFile + QLatin1Char('1');
    if (!QFileInfo(copy).isFile() || isSymLinkPath(copy) || !isCompleteDatabase(copy))
        return;
    if (sameFileContent(copy, ctx.MasterDbFile)) {
        if (!RemoveTreeWithin(ctx.AppPath, QFileInfo(copy).fileName()))
            qWarning("could not remove %s, a copy of the master", qPrintable(copy));
        return;
    }
    const aES ownCipher;
    const QString gameName = GetGameName(ctx.AesObj ? *ctx.AesObj : ownCipher, copy);
    BackUpReport report;
    const QString folder = makeGameArchiveFolder(ctx.AppPath, gameName, &report);
    if (folder.isEmpty()) {
        qWarning("no archive folder (%s); %s stays", qPrintable(report.error), qPrintable(copy));
        return;
    }
    for (const QDateTime &time : {GetFileDate(copy), QDateTime::currentDateTime()}) {
        const QString archive = folder + QLatin1Char('/') + archiveLabel(time) + ArchiveExtension;
        if (QFileInfo::exists(archive) || isSymLinkPath(archive))
            continue;
        if (RenameFile(copy, archive, false))
            qWarning("the unfinished save %s is kept as %s", qPrintable(copy), qPrintable(archive));
        else
            qWarning("could not keep %s as %s", qPrintable(copy), qPrintable(archive));
        return;
    }
    qWarning("no free archive name for %s; it stays", qPrintable(copy));
}

} // namespace

bool RestoreInterruptedSave(const AppContext &ctx)
{
    const bool replaced = PromoteInterruptedSave(ctx.MasterDbFile, ctx.OpenFlagFile);
    if (!replaced)
        keepOlderSaveCopy(ctx);
    // A master copied from a read-only medium keeps its read-only mode; the session must be
    // able to hold it open for writing.
    const QFileInfo master(ctx.MasterDbFile);
    if (master.isFile()) {
        const QFile::Permissions normal = master.permissions() | QFile::ReadOwner | QFile::WriteOwner
                                          | QFile::ReadUser | QFile::WriteUser;
        if (master.permissions() != normal && !QFile::setPermissions(ctx.MasterDbFile, normal))
            qWarning("could not make the master %s writable", qPrintable(ctx.MasterDbFile));
    }
    return replaced;
}

LeftSessionServices programLeftSessionServices(const AppContext &ctx, SettingsStore &settings,
                                               std::function<void(MeetDb &)> configure)
{
    LeftSessionServices services;
    services.saveLeftSession = [&ctx, &settings, configure] {
        // A session of its own, so that the run's session stays unopened for the login.
        MeetValues left;
        RecoveredSession outcome;
        {
            MeetDb session(ctx, settings, left);
            if (configure)
                configure(session);
            session.ABC(QString());
            left.DbSaved = false;
            session.ClassTerminate();
            outcome.resumed = session.resumedWorkCopy();
            outcome.swfDate = session.swfDate;
        }
        outcome.saved = left.DbSaved;
        outcome.gameName = left.CurGameName;
        return outcome;
    };
    services.archiveMaster = [&ctx](const QString &gameName) {
        BackUpReport report;
        const QString path = BackUpGameDB(ctx, gameName, ArchiveLimit, &report);
        if (path.isEmpty())
            qWarning("the recovered meet was not archived: %s", qPrintable(report.error));
        return path;
    };
    return services;
}

Recovery RecoverLeftSession(AppContext &ctx, const LeftSessionServices &services)
{
    const QString marker = ctx.OpenFlagFile;
    const QString master = ctx.MasterDbFile;
    if (!QFileInfo(marker).isFile())
        return Recovery::NothingLeft;
    // The times alone may say "older" because the master was saved under a clock that ran
    // ahead; the working copy the marker names still holds the work then.
    const QString workName = readMarkerWorkName(marker);
    const bool workLeft = !workName.isEmpty() && QFileInfo(ctx.TempPath + QLatin1Char('/') + workName + WorkCopyExtension).isFile();
    if (!QFileInfo(master).isFile() || (GetFileDate(marker) <= GetFileDate(master) && !workLeft)) {
        if (!RemoveTreeWithin(ctx.AppPath, QFileInfo(marker).fileName()))
            qWarning("could not delete the session marker %s", qPrintable(marker));
        return Recovery::MarkerDropped;
    }
    if (!services.saveLeftSession)
        return Recovery::NotSaved;
    ctx.DbSaved = false;
    const RecoveredSession session = services.saveLeftSession();
    ctx.DbSaved = session.saved;
    if (!session.saved)
        return Recovery::NotSaved;
    // The archive is named after the time of the last change, which is the working copy's.
    if (session.resumed && session.swfDate.isValid() && !SetFileDate(master, session.swfDate))
        qWarning("could not date the recovered master %s", qPrintable(master));
    if (!services.archiveMaster || services.archiveMaster(session.gameName).isEmpty())
        return Recovery::SavedNotArchived;
    return Recovery::SavedAndArchived;
}
