/*
 * Checks the name and days of the next meet and turns a working copy of the master into that
 * meet's database. The small functions give captions, default days and date limits by mode, and
 * CheckMeetNames runs the name checks in order and stops at the first fault. PrepareNewMeet then
 * opens its own session, makes all changes in one SqlBatch, closes the session and asks whether
 * the save succeeded. While this runs ctx.CurGameName holds the new name, and both the success and
 * the failure path put the former one back.
 */
#include "meetdb/newmeet.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "meetdb/archives.h"
#include "meetdb/competitionunits.h"
#include "meetdb/meetchecks.h"
#include "meetdb/meetdb.h"
#include "meetdb/meetkey.h"
#include "meetdb/meetrecords.h"

namespace {

// Stands in for the length of the open meet when either of its dates cannot be read.
constexpr int kNewMeetDefaultSpan = 7;
constexpr int kNewMeetLeadDays = 30;
// The limit itself is still accepted: an end 10 days after the start passes, 11 days is too far.
constexpr int kNewMeetMaxSpan = 10;
// Days between the sign-up deadline and the start: a meet starting on 2025-05-12 gets DateBM
// 2025-05-05.
constexpr int kNewMeetSignUpLead = 7;
const QString kNewMeetDateFormat = QStringLiteral("yyyy-MM-dd");

std::optional<QDate> newMeetDateOf(const QString &text)
{
    // Any time of day in the text is dropped. Empty or unreadable text gives nullopt, and each
    // caller chooses its own fallback.
    const std::optional<QDateTime> value = dateFromText(text);
    if (value && value->date().isValid())
        return value->date();
    return std::nullopt;
}

// The settings rows of the new meet's name and days, found by Name whatever their Type.
bool writeNewMeetSettings(DataAccess &da, const NewMeetPlan &plan)
{
    // Type is written with the row but not used to find it, so a row stored under another Type is
    // still the one addressed. The && chain ends at the first row that fails.
    SettingsRows rows(da);
    auto put = [&rows](const QString &type, const QString &name, const QString &value) {
        return rows.writeRow(SysRowKey::byNameOnly(name), {type, name, value});
    };
    return put(QStringLiteral("规程"), QStringLiteral("GameName"), plan.name)
           && put(QStringLiteral("日期"), QStringLiteral("dateS"), plan.start.toString(kNewMeetDateFormat))
           && put(QStringLiteral("日期"), QStringLiteral("dateE"), plan.end.toString(kNewMeetDateFormat))
           && put(QString(), QStringLiteral("DateBM"), plan.start.addDays(-kNewMeetSignUpLead).toString(kNewMeetDateFormat));
}

// The next team-entry placeholder id starts again, and the schedule lock is released.
bool resetNewMeetCounters(DataAccess &da)
{
    // The lock is released by emptying vval in all rows of that Type, whatever their names; the
    // rows themselves stay.
    return SettingsRows(da).write(SysRowKey::of(QStringLiteral("TMaID"), QStringLiteral("TMaID")), QStringLiteral("-1"))
           && da.RunSql(QStringLiteral("UPDATE tb_sys SET vval = '' WHERE Type = '锁定前期'"));
}

} // namespace

bool isCloseOutMode(const QString &finishMode)
{
    return finishMode == FinishModeCloseOut;
}

QString openMeetCaption(bool closeOut)
{
    return closeOut ? QStringLiteral("本届运动会") : QStringLiteral("上届运动会");
}

QString newMeetCaption(bool closeOut)
{
    return closeOut ? QStringLiteral("下届运动会") : QStringLiteral("本届运动会");
}

QDate defaultNewMeetStart(bool closeOut, const QDate &today, const QString &dateS)
{
    if (!closeOut)
        return today.addDays(kNewMeetLeadDays);
    // Only month and day come from the open meet; the year is counted from today. On 2025-03-10 a
    // meet that began on 2023-05-12 gives 2026-05-12.
    const std::optional<QDate> start = newMeetDateOf(dateS);
    if (!start)
        return today.addYears(1);
    const int year = today.year() + 1;
    // 29 February has no day of its own in the next year; the day before stands in for it.
    const QDate same(year, start->month(), start->day());
    // The start was a valid date, so only 29 February can fail here, and taking one day off always
    // gives the valid 28th.
    return same.isValid() ? same : QDate(year, start->month(), start->day() - 1);
}

int meetSpanDays(const QString &dateS, const QString &dateE)
{
    const std::optional<QDate> start = newMeetDateOf(dateS);
    const std::optional<QDate> end = newMeetDateOf(dateE);
    if (!start || !end)
        return kNewMeetDefaultSpan;
    // This is the distance, not the number of days played: 12 May to 14 May gives 2, and a one-day
    // meet gives 0.
    return int(start->daysTo(*end));
}

bool newMeetEndTooFar(const QDate &start, const QDate &end)
{
    // An end before the start gives a negative distance and passes here; CheckMeetDates is the
    // test that catches it.
    return start.daysTo(end) > kNewMeetMaxSpan;
}

bool CheckMeetDates(const QDate &start, const QDate &end)
{
    // Equal days are allowed, for a meet of one day.
    if (start <= end)
        return true;
    MsgBoxEx(QStringLiteral("运动会比赛日期设置错误！") + MsgBr2 + QStringLiteral("开始日期 不能 大于 结束日期"),
             MsgCritical, QStringLiteral("比赛日期错误"));
    return false;
}

QString cleanMeetNameText(const QString &text)
{
    return CleanText(CleanText(text, QString(), true, 0), QString(), false, 1);
}

MeetNamesFault CheckMeetNames(MeetNamesCheck &check)
{
    if (check.recordsExist && !CheckShortName(check.shortName, openMeetCaption(check.closeOut)))
        return MeetNamesFault::ShortName;
    // Replaced before any test of the new name, so the checks, the archive folder and the caller
    // all work with the form that will be stored. The change stays in check even when a later test
    // fails.
    check.newName = storedMeetName(check.newName).name;
    if (!CheckGameName(check.newName))
        return MeetNamesFault::GameName;
    const QString caption = newMeetCaption(check.closeOut);
    // A name that only looks like the last meet's is the same to everyone who reads the lists.
    if (lookAlikeForm(check.newName) != lookAlikeForm(check.openMeetName)) {
        // A start today is accepted. When the names look alike this test is not reached, and the
        // user is told about the name instead.
        if (check.start < check.today) {
            MsgBoxEx(caption + QStringLiteral(" 的 比赛日期 小于 当前系统日期！") + MsgBr2 + QStringLiteral("请重新设置 比赛日期。"),
                     MsgInformation, MsgTitleNote);
            return MeetNamesFault::StartPast;
        }
        // The new meet's archives go to the folder its name gives, which must be no other
        // meet's (the last meet's included) and no link.
        if (check.appPath.isEmpty())
            return MeetNamesFault::None;
        // Any answer but Free ends the check; the box words the reason from the claim.
        const ArchiveFolderClaim claim = claimArchiveFolder(check.appPath, check.newName);
        if (claim == ArchiveFolderClaim::Free)
            return MeetNamesFault::None;
        MsgBoxEx(archiveFolderRefusal(claim, check.newName) + QStringLiteral("！") + MsgBr2 + QStringLiteral("请重新设置 ") + caption
                     + QStringLiteral(" 名。"),
                 MsgInformation, MsgTitleNote);
        return MeetNamesFault::ArchiveFolder;
    }
    // Reached only when both names have the same look-alike form, whatever the start date is.
    MsgBoxEx(QStringLiteral("两届运动会名，不能相同！") + MsgBr2 + QStringLiteral("请重新设置 ") + caption + QStringLiteral(" 名。"),
             MsgInformation, MsgTitleNote);
    return MeetNamesFault::SameName;
}

// Works statement by statement without a transaction of its own. A failure leaves the earlier
// deletions in place, so the caller must hold a batch and roll it back, as PrepareNewMeet does.
// Teams, heats and events keep their rows; only the fields of the past edition are reset.
bool ClearMeetEdition(DataAccess &da)
{
    // Entries and results go with the athletes through the cascading relations.
    const QStringList statements = {
        QStringLiteral("DELETE FROM tb_Ath"),
        QStringLiteral("DELETE FROM tb_BC"),
        QStringLiteral("DELETE FROM tb_TeamLD"),
        QStringLiteral("UPDATE tb_SG SET state = '', isCJ = 0, cTime = ''"),
        QStringLiteral("UPDATE tb_ER SET isFZ = 'N'"),
        QStringLiteral("UPDATE tb_Team SET TZ = '', Leader = '', coacher = '', ostMD5 = '', bcPWS = ''"),
        QStringLiteral("UPDATE tb_Team SET deScore = 0, mdeScore = 0, wdeScore = 0"),
    };
    for (const QString &sql : statements)
        if (!da.ExecSql(sql))
            return false;
    return true;
}

bool PrepareNewMeet(AppContext &ctx, const MeetSessionFactory &makeSession, const QString &target,
                    const NewMeetPlan &plan, QString *error)
{
    // Taken before the session exists, because the factory gets ctx to write the open meet's
    // values into.
    const QString keptName = ctx.CurGameName;
    std::unique_ptr<MeetDb> session = makeSession(ctx);
    // The common way out of every failure: the working copy is discarded while the session still
    // exists, then the session is destroyed and the name restored. An empty why leaves the step's
    // text without a colon.
    auto fail = [&](const QString &step, const QString &why) {
        if (!session->Discard())
            qWarning("the new meet's working copy could not be removed completely");
        session.reset();
        ctx.CurGameName = keptName;
        return failWith(error, why.isEmpty() ? step : step + QStringLiteral("：") + why);
    };
    if (!session->ABC(target))
        return fail(QStringLiteral("无法打开运动会数据库"), QString());
    // A failed save is found through DbSaved below and returned in error.
    session->setSaveFailureBox(false);
    // Set only after ABC, since opening the master can write the open meet's name into ctx.
    ctx.CurGameName = plan.name;

    DataAccess &da = session->data();
    QString failedStep;
    {
        SqlBatch batch(da);
        // Remembers the first step that failed, which becomes the start of the error text.
        auto step = [&failedStep](bool ok, const QString &name) {
            if (!ok && failedStep.isEmpty())
                failedStep = name;
            return ok;
        };
        // The && chain keeps later steps from running after a failure, as each call is evaluated
        // before step sees its result. A plan without records counts as success for that step.
        const bool done =
            step(writeNewMeetSettings(da, plan), QStringLiteral("写入运动会名称和日期失败"))
            // A meet of its own: none of the last meet's archive folders is the new meet's.
            && step(writeNewMeetKey(da), QStringLiteral("写入设置失败"))
            && step(writeCompetitionUnits(da, competitionUnitsOf(plan.start, plan.end)), QStringLiteral("写入比赛单元失败"))
            // The daily schedule's days are the new meet's too, or its editor offers the old ones.
            && step(rebuildScheduleDayRows(da, plan.start, plan.end), QStringLiteral("写入活动日程的日期失败"))
            && step(!plan.records || SaveNewRecords(da, *plan.records, plan.venue, plan.shortName),
                    QStringLiteral("更新纪录失败"))
            && step(ClearMeetEdition(da), QStringLiteral("清除上届运动会数据失败"))
            && step(resetNewMeetCounters(da), QStringLiteral("写入设置失败"));
        if (!done) {
            // Read before the rollback, so the text belongs to the statement that failed.
            const QString why = da.lastError().text();
            batch.rollback();
            return fail(failedStep, why);
        }
        if (!batch.finish())
            return fail(QStringLiteral("保存修改失败"), batch.error().text());
    }

    // The batch has ended with its block by now. The session has to be terminated before DbSaved
    // is asked, and asked before it is destroyed.
    session->ClassTerminate();
    if (!session->DbSaved())
        return fail(QStringLiteral("运动会数据未能保存（磁盘空间不足或没有写入权限）"), QString());
    session.reset();
    ctx.CurGameName = keptName;
    // An empty target means the master itself was changed, so the running program's counter must
    // follow the TMaID of -1 just written. For a copy it stays as it is.
    if (target.isEmpty())
        ctx.NextTmpAthID = -1;
    return true;
}
