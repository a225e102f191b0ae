#include "app/entermeet.h"

#include "core/appcontext.h"
#include "core/fileutil.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "meetdb/archives.h"
#include "meetdb/meetkey.h"
#include "meetdb/upgrade.h"
#include "setup/subevents.h"
#include "core/msgbox.h"

namespace {

// More day boundaries than this between the first day and today offer a new meet.
constexpr qint64 NewMeetAfterDays = 30;

// Ends the program through the damaged-session exit.
MeetEntry damagedExit(const AppContext &ctx, MeetEntryHost &host)
{
    ExitOnDamagedDb(ctx, [&host] { host.hideLoginWindow(); }, [&host] { host.endProgram(); });
    return MeetEntry::ProgramEnded;
}

} // namespace

QDate meetStartDate(const QString &dateS)
{
    if (const std::optional<QDateTime> date = dateFromText(dateS))
        return date->date();
    return QDate(2008, 1, 1);
}

bool startDateLongPast(const QDate &start, const QDate &today)
{
    return start.daysTo(today) > NewMeetAfterDays;
}

SchemaUpgradeResult upgradeMeetSchema(DataAccess &da, const AppContext &ctx)
{
    UpgradeOptions options;
    options.SoftVer = ctx.SoftVer;
    options.AppPath = ctx.AppPath;
    options.subEvents.UpgradeSubEvents = [](DataAccess &meet) {
        // One write: a failure half-way leaves the older layout to be upgraded next time.
        QSqlError error;
        if (!runAsOneBatch(meet, [&meet] { return UpgradeSubEvents(meet); }, &error))
            qWarning("the sub-events could not be upgraded: %s", qPrintable(error.text()));
    };
    options.subEvents.PurgeSubEventRounds = [](DataAccess &meet) {
        if (!PurgeSubEventRounds(meet))
            qWarning("orphaned sub-event rounds could not be purged: %s", qPrintable(meet.lastError().text()));
    };
    options.subEvents.RenumberSubEvents = [](DataAccess &meet) { return RenumberSubEvents(meet); };
    const UpgradeOutcome outcome = LiveUpDateDB(da, options);
    return {outcome.damagedDb, outcome.BibClothDigits, outcome.NextTmpAthID};
}

MeetEntry EnterMeet(AppContext &ctx, const ChosenMeet &meet, const QDate &today, MeetEntryHost &host)
{
    ctx.CurGameName = meet.name;
    if (!host.openSession()) {
        host.endProgram();
        return MeetEntry::ProgramEnded;
    }
    // The meet goes on under the name that was checked, not under what the session read again
    // (the main window's load writes it into the settings where they differ).
    ctx.CurGameName = meet.name;
    DataAccess &da = host.meetData();
    const SchemaUpgradeResult upgraded = host.upgradeSchema(da);
    if (upgraded.damagedDb)
        return damagedExit(ctx, host);
    if (upgraded.BibClothDigits)
        ctx.BibClothDigits = *upgraded.BibClothDigits;
    if (upgraded.NextTmpAthID)
        ctx.NextTmpAthID = *upgraded.NextTmpAthID;
    // Event lists built for another meet say nothing of this one.
    ctx.AthEventsBuilt = false;

    const bool programFolderMeet = meet.itemData == 0 || meet.itemData == 1;
    // The key tells the meet's own archive folders from other meets' (a meet of an older
    // program takes that of the folder it was chosen from).
    const QString folder = !meet.folder.isEmpty() ? meet.folder : meet.itemData == 0 ? meet.name : archiveFolderName(meet.name);
    if (programFolderMeet && !ensureMeetKey(da, ctx.AppPath, folder, meet.name))
        qWarning("the meet has no key: %s", qPrintable(da.lastError().text()));
    // The meet entered, not the list it was chosen from: the sample restored from the list of a
    // meet made of it is still the sample.
    if (programFolderMeet && !isSampleMeetName(meet.name)) {
        const SettingsRows::Lookup dateS = SettingsRows(da).find(SysRowKey::byNameOnly(QStringLiteral("dateS")));
        if (dateS.outcome == SettingsRows::Outcome::Failed)
            return damagedExit(ctx, host);
        if (startDateLongPast(meetStartDate(dateS.row.vval), today)) {
            host.setBusy(false);
            if (host.askNewOrOld() == NewMeetAnswer)
                host.prepareNewMeet();
            host.setBusy(true);
        }
    }
    host.showMainForm();
    return MeetEntry::Entered;
}

void ExitOnDamagedDb(const AppContext &ctx, const std::function<void()> &hideLoginWindow,
                     const std::function<void()> &endProgram)
{
    if (hideLoginWindow)
        hideLoginWindow();
    MsgBoxEx(msgLines({QStringLiteral("故障很可能是因如下错误操作引起的："),
                       QStringLiteral("上次运行软件，在未退出软件就关闭电脑、或拔出U盘"),
                       QStringLiteral("引起的后果：上次运行软件的操作将无效！"),
                       QStringLiteral("提醒：每次运行完软件，务必先退出软件后，再关机或拔出U盘。"),
                       QStringLiteral("软件将自动退出，请再重新打开软件。")}),
             MsgCritical, QStringLiteral("软件无法正常运行！"));
    // The working copies are of no use any more; the next start copies the master afresh.
    // A copy that cannot be deleted is left to the next start's own recovery.
    QStringList failures;
    if (!RemoveMatchingWithin(ctx.AppPath, QStringLiteral("Temp"), {QStringLiteral("*.swf")}, false, &failures))
        MsgBoxEx(msgLines(QStringList{QStringLiteral("无法删除临时文件：")} + failures), MsgCritical,
                 QStringLiteral("软件无法正常运行！"));
    if (endProgram)
        endProgram();
}
