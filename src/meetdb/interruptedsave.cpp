#include "meetdb/interruptedsave.h"

#include "core/aes.h"
#include "core/appcontext.h"
#include "core/fileutil.h"
#include "meetdb/archives.h"
#include "meetdb/drivesync.h"
#include "meetdb/meetdb.h"
#include "meetdb/meetdbfiles.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A ".ZD1" copy that may not be used as it is: filed apart (its box says where it went) or left.
InterruptedSaveRepair keepSaveCopyOut(const AppContext &ctx, const MeetFileAdmission &admission, const QString &copy)
{
    InterruptedSaveRepair repair;
    const QString what = meetFileWhat(MeetFileWay::NewerSave);
    if (admission.verdict == MeetFileVerdict::FiledApart) {
        QString why;
        const QString aside = fileMeetFileApart(copy, QDateTime::currentDateTime(), &why);
        if (!aside.isEmpty()) {
            repair.note = filedApartText(MeetFileWay::NewerSave, admission, ctx.AppPath, aside);
            return repair;
        }
        qWarning("%s could not be filed apart: %s", qPrintable(copy), qPrintable(why));
    }
    repair.note = refusedInPlaceText(what, admission);
    return repair;
}

// A complete ".ZD1" copy that the times call older than the master: kept as an archive of its
// meet (or dropped when it is the master byte for byte).
InterruptedSaveRepair keepOlderSaveCopy(const AppContext &ctx)
{
    const QString copy = ctx.MasterDbFile + QLatin1Char('1');
    if (!QFileInfo(copy).isFile() || isSymLinkPath(copy) || !isCompleteDatabase(copy))
        return {};
    if (sameFileBytes(copy, ctx.MasterDbFile)) {
        if (!RemoveTreeWithin(ctx.AppPath, QFileInfo(copy).fileName()))
            qWarning("could not remove %s, a copy of the master", qPrintable(copy));
        return {};
    }
    // Filed under the name a session of it would take, and only where that name may go.
    const MeetFileAdmission admission = admitMeetFile({ctx.AppPath, copy, MeetFileWay::OlderSave});
    if (!admission.entered())
        return keepSaveCopyOut(ctx, admission, copy);
    BackUpReport report;
    const QString archive = writeGameArchive(ctx.AppPath, admission.name, copy,
                                             freeArchiveName(gameArchiveFolder(ctx.AppPath, admission.name), GetFileDate(copy)),
                                             &report);
    if (archive.isEmpty()) {
        qWarning("%s stays: %s", qPrintable(copy), qPrintable(report.error));
        return {};
    }
    qWarning("the unfinished save %s is kept as %s", qPrintable(copy), qPrintable(archive));
    if (!RemoveTreeWithin(ctx.AppPath, QFileInfo(copy).fileName()))
        qWarning("could not remove %s, archived as %s", qPrintable(copy), qPrintable(archive));
    return {};
}

} // namespace

InterruptedSaveRepair RestoreInterruptedSave(const AppContext &ctx)
{
    InterruptedSaveRepair repair;
    const QString copy = ctx.MasterDbFile + QLatin1Char('1');
    const bool newer = QFileInfo(copy).isFile() && !isSymLinkPath(copy) && GetFileDate(copy) > GetFileDate(ctx.MasterDbFile);
    if (newer && isCompleteDatabase(copy)) {
        // It takes the master's place only as a meet that may go on under the name it holds.
        const MeetFileAdmission admission = admitMeetFile({ctx.AppPath, copy, MeetFileWay::NewerSave});
        if (admission.entered())
            repair.replaced = PromoteInterruptedSave(ctx.MasterDbFile, ctx.OpenFlagFile);
        else
            repair = keepSaveCopyOut(ctx, admission, copy);
    } else if (!newer) {
        repair = keepOlderSaveCopy(ctx);
    }
    // A master copied from a read-only medium keeps its read-only mode; the session must be
    // able to hold it open for writing.
    const QFileInfo master(ctx.MasterDbFile);
    if (master.isFile()) {
        const QFile::Permissions normal = master.permissions() | QFile::ReadOwner | QFile::WriteOwner
                                          | QFile::ReadUser | QFile::WriteUser;
        if (master.permissions() != normal && !QFile::setPermissions(ctx.MasterDbFile, normal))
            qWarning("could not make the master %s writable", qPrintable(ctx.MasterDbFile));
    }
    return repair;
}

LeftSessionServices programLeftSessionServices(const AppContext &ctx, SettingsStore &settings,
                                               std::function<void(MeetDb &)> configure)
{
    LeftSessionServices services;
    services.admit = [&ctx](const QString &file, MeetFileWay way) { return admitMeetFile({ctx.AppPath, file, way}); };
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

Recovery RecoverLeftSession(AppContext &ctx, const LeftSessionServices &services, QString *note)
{
    if (note)
        note->clear();
    const QString marker = ctx.OpenFlagFile;
    const QString master = ctx.MasterDbFile;
    if (!QFileInfo(marker).isFile())
        return Recovery::NothingLeft;
    // The times alone may say "older" because the master was saved under a clock that ran
    // ahead; the working copy the marker names still holds the work then.
    const QString workName = readMarkerWorkName(marker);
    const QString workCopy = workName.isEmpty() ? QString() : ctx.TempPath + QLatin1Char('/') + workName + WorkCopyExtension;
    const bool workLeft = !workCopy.isEmpty() && QFileInfo(workCopy).isFile() && !isSymLinkPath(workCopy);
    const auto dropMarker = [&] {
        if (!RemoveTreeWithin(ctx.AppPath, QFileInfo(marker).fileName()))
            qWarning("could not delete the session marker %s", qPrintable(marker));
    };
    if (!QFileInfo(master).isFile() || (GetFileDate(marker) <= GetFileDate(master) && !workLeft)) {
        dropMarker();
        return Recovery::MarkerDropped;
    }
    if (!services.admit || !services.saveLeftSession)
        return Recovery::NotSaved;
    // The meet the recovery would save over the master and archive: the working copy, or a
    // fresh copy of the master when that is gone. It must be one that may go on under its name.
    const QString left = workLeft ? workCopy : master;
    const MeetFileWay way = workLeft ? MeetFileWay::LeftSession : MeetFileWay::Master;
    const MeetFileAdmission admission = services.admit(left, way);
    if (!admission.entered()) {
        const QString what = meetFileWhat(way);
        if (admission.verdict == MeetFileVerdict::FiledApart) {
            QString why;
            const QString aside = fileMeetFileApart(left, QDateTime::currentDateTime(), &why);
            if (!aside.isEmpty()) {
                // Its session is over: nothing is left for a marker to name.
                dropMarker();
                if (note)
                    *note = filedApartText(way, admission, ctx.AppPath, aside);
                return Recovery::FiledApart;
            }
            qWarning("%s could not be filed apart: %s", qPrintable(left), qPrintable(why));
        }
        if (note)
            *note = refusedInPlaceText(what, admission);
        return Recovery::Refused;
    }
    ctx.DbSaved = false;
    const RecoveredSession session = services.saveLeftSession();
    ctx.DbSaved = session.saved;
    if (!session.saved)
        return Recovery::NotSaved;
    // The archive is named after the time of the last change, which is the working copy's.
    if (session.resumed && session.swfDate.isValid() && !SetFileDate(master, session.swfDate))
        qWarning("could not date the recovered master %s", qPrintable(master));
    // Under the name that was admitted, which is the one the session read.
    if (session.gameName != admission.name)
        qWarning("the recovered session read \"%s\", admitted as \"%s\"", qPrintable(session.gameName),
                 qPrintable(admission.name));
    if (!services.archiveMaster || services.archiveMaster(admission.name).isEmpty())
        return Recovery::SavedNotArchived;
    return Recovery::SavedAndArchived;
}
