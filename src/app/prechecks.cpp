/*
 * Checks the state of the meet before a step of the work goes ahead, tells the user what stands in
 * the way and in some cases repairs it. Mind the direction of the answers: ChkSignDeadline,
 * ChkTestTeams and ChkSignChanged return true to stop, while ChkWebSignNames, ChkSignEnded,
 * ChkGameDate and ChkGroupEvents return true to go on. ChkBeforeoBook chains several checks and
 * names the window where the missing work is done. The query helpers return nullopt when the
 * database cannot be read, and the checks then report that and do not let the step pass.
 */
#include "app/prechecks.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "entries/signworkbook.h"
#include "meetdb/bmlimit.h"
#include "meetdb/meetchecks.h"
#include "meetdb/teamfamily.h"
#include "meetdb/typedguard.h"
#include "scheduling/heatshift.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "core/msgbox.h"

#include <QList>
#include <QRegularExpression>
#include <QtDebug>

namespace {

const QString kBr = QStringLiteral("\r\n");
const QString kSpecialTitle = QStringLiteral("特别提示");

// The import time that counts when none was recorded.
const QString kNoImport = QStringLiteral("2008-01-01 00:00:00");

// A repair that could not be saved: the meet is unchanged and the work window waits.
void tellUnsaved(const QString &what, const QString &why, const QString &check)
{
    // The name of the check serves as the title of the message box.
    MsgBoxEx(what + MsgBr2 + why, MsgCritical, check);
}

// Minutes since the epoch: the deadline rule compares whole minutes.
qint64 minuteOf(const QDateTime &t)
{
    return t.toSecsSinceEpoch() / 60;
}

// Line breaks and tabs as the online sign-up forms cannot hold them.
QString withoutBreaks(const QString &name)
{
    // The text on both sides is joined without a space: "A\r\nB" becomes "AB".
    QString out = name;
    out.remove(QStringLiteral("\r\n"));
    out.remove(QLatin1Char('\t'));
    return out;
}

// Leading and trailing blanks (spaces only, as the names were typed).
QString trimBlanks(QString text)
{
    // One pattern covers both ends, since remove() takes out every match; blanks inside the name
    // stay.
    static const QRegularExpression blanks(QStringLiteral("^ +| +$"));
    return text.remove(blanks);
}

} // namespace

QString testTeamName()
{
    return TestTeamName;
}

// ---- Sign-up deadline ----------------------------------------------------------------------

std::optional<QDate> signUpDeadline(DataAccess &da)
{
    // The row the blank workbooks' window keeps.
    return readSignBookDeadline(da);
}

// Lists units nobody has signed up for. The same unit name may stand in several groups of one main
// group; MAX over the EXISTS test gives 1 as soon as one of those rows has an athlete that counts,
// and HAVING keeps the names left at 0. The test unit is excluded.
std::optional<UnsignedTeams> unsignedTeams(DataAccess &da)
{
    // One line per main group and unit name; the unit counts as signed up when any of its
    // family rows has an athlete with a number or an entry.
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT M.gName, T.tName, MIN(T.tID) AS firstT, MAX(EXISTS (SELECT 1 FROM tb_Ath A"
        " WHERE A.tID = T.tID AND (A.athID > 0 OR EXISTS (SELECT 1 FROM tb_Sign S WHERE S.athID = A.athID))))"
        " AS signedUp FROM tb_Team T INNER JOIN tb_Group G ON G.gID = T.gID"
        " LEFT JOIN tb_Group M ON M.gID = G.GgID"
        " WHERE T.tName <> :test GROUP BY G.GgID, T.tName HAVING signedUp = 0"
        " ORDER BY G.GgID, firstT"), {}, {}, {{QStringLiteral("test"), testTeamName()}});
    if (!rs)
        return std::nullopt;
    UnsignedTeams out;
    for (; !rs->Eof(); rs->MoveNext()) {
        // The count runs over all units but only the first five are kept as lines, so 8 units give
        // a count of 8 with 5 lines. ChkSignDeadline relies on this to show its dots.
        if (++out.count <= 5)
            out.lines << rs->text(0) + QLatin1Char('\t') + rs->text(1);
    }
    return out;
}

namespace {

// When the entries were last imported (BMLoad/LoadDate). A row that holds no date is
// rewritten with the stand-in time, which then counts.
QDateTime lastImport(DataAccess &da)
{
    SettingsRows rows(da);
    const SysRowKey key = signUpImportKey();
    const auto found = rows.find(key);
    if (found.ok()) {
        if (const auto date = dateFromText(found.row.vval))
            return *date;
        if (!rows.write(key, kNoImport))
            qWarning() << "ChkSignDeadline: import time not rewritten:" << da.lastError().text();
    }
    // The dereference relies on dateFromText() reading kNoImport, so that constant must keep a
    // form the function accepts.
    return *dateFromText(kNoImport);
}

} // namespace

// True means a message was shown and the item stays closed. The tests run in order: meet already
// running, deadline not over, entries not imported since the deadline, units without entries. Only
// the first message found is shown.
bool ChkSignDeadline(DataAccess &da, const QString &item, const QDateTime &now)
{
    // A meet in progress is past this gate: its rounds are running, whatever a sign-up made
    // again (for the second day's relays, say) gives as its deadline, and the heat window and
    // the order book are its daily work.
    const std::optional<qint64> run = queryNumber(
        da, QStringLiteral("SELECT EXISTS (SELECT 1 FROM tb_ER AS E WHERE ") + roundHasRunCondition(QStringLiteral("E"))
                + QStringLiteral(")"));
    // An unreadable meet keeps the item closed instead of passing as one that has not started.
    if (!run) {
        showMeetUnreadable(da, QStringLiteral("ChkSignDeadline"));
        return true;
    }
    if (*run != 0)
        return false;
    QString message;
    if (const auto deadline = signUpDeadline(da)) {
        // The deadline day itself still belongs to sign-up. With a deadline of 10 May, end is 11
        // May 00:00: at 10 May 23:59 the item is refused, at 11 May 00:00 this test passes.
        const QDateTime end = deadline->addDays(1).startOfDay();
        if (minuteOf(now) < minuteOf(end)) {
            message = QStringLiteral("【报名截止日期】还没过") + MsgBr2 + QStringLiteral("不能进入【") + item
                      + QStringLiteral("】") + MsgBr2 + QStringLiteral("请先导入报名表并关闭报名系统");
        } else if (now.date() <= deadline->addDays(15) && lastImport(da) < end) {
            // Both ways of bringing the entries in record the time: either one opens the items.
            message = QStringLiteral("【报名截止日期】过了后") + MsgBr2 + QStringLiteral("须再导入一下报名表") + MsgBr2
                      + QStringLiteral("确保系统里面各队是最终报名表") + MsgBr2
                      + QStringLiteral("网络报名：在【网络报名管理】窗口中导入报名表；") + QStringLiteral("\r\n")
                      + QStringLiteral("Excel报名表：在【关于系统】窗口中点击【导入Excel报名表】导入。");
        }
    }
    // Reached with no message when there is no deadline, when an import at or after end is
    // recorded, or when more than 15 days have passed since the deadline. With a deadline of 10
    // May, a missing import still blocks on 25 May but no longer on 26 May.
    if (message.isEmpty()) {
        const auto teams = unsignedTeams(da);
        if (!teams) {
            showMeetUnreadable(da, QStringLiteral("ChkSignDeadline"));
            return true;
        }
        if (teams->count == 0)
            return false;
        message = QStringLiteral("以下单位未报名：") + kBr;
        for (const QString &line : teams->lines)
            message += kBr + line;
        if (teams->count > 5)
            message += kBr + QStringLiteral("......");
        message += MsgBr2 + QStringLiteral("共 %1 个单位未完成报名").arg(teams->count) + MsgBr2
                   + QStringLiteral("【报名管理】窗口中，导入/检查报名表，删除确实不参赛单位");
    }
    MsgBoxEx(message, MsgInformation, MsgTitleNote);
    return true;
}

// ---- Test units ----------------------------------------------------------------------------

std::optional<QStringList> groupsWithTestTeams(DataAccess &da)
{
    // Only main groups are looked at (gID equal to GgID), one line per unit row, so a group
    // holding two such rows is named twice.
    return queryTexts(da, QStringLiteral(
        "SELECT G.gName FROM tb_Team T INNER JOIN tb_Group G ON G.gID = T.gID"
        " WHERE G.gID = G.GgID AND T.tName = :test ORDER BY G.gID, T.tID"),
        {{QStringLiteral("test"), testTeamName()}});
}

bool removeTestTeams(DataAccess &da)
{
    // The delete and the renumbering share one batch, and the answer depends on finish() alone; a
    // renumbering error is just logged on the way.
    SqlBatch batch(da);
    // Athletes, entries and the unit's other rows follow by relation.
    da.ExecSql(QStringLiteral("DELETE FROM tb_Team WHERE tName = :test"), {}, {},
               {{QStringLiteral("test"), testTeamName()}});
    QSqlError why;
    if (!renumberTeamFamilies(da, 0, &why))
        qWarning() << "removeTestTeams: units not renumbered:" << why.text();
    if (!batch.finish()) {
        qWarning() << "removeTestTeams:" << batch.error().text();
        return false;
    }
    return true;
}

// True stops the caller. It returns false only when no test unit was found or the user agreed and
// the removal succeeded.
bool ChkTestTeams(DataAccess &da)
{
    const auto groups = groupsWithTestTeams(da);
    if (!groups) {
        showMeetUnreadable(da, QStringLiteral("ChkTestTeams"));
        return true;
    }
    if (groups->isEmpty())
        return false;
    QString prompt = QStringLiteral("以下组别内有【测试专用单】位：") + MsgBr2;
    for (const QString &name : *groups)
        prompt += name + kBr;
    prompt += kBr + QStringLiteral("必须把这些【测试专用】单位全部删除了，才能继续！") + MsgBr2
              + QStringLiteral("点击【是】软件将自动删除，点击【否】进入【参赛单位】窗口手动删除。");
    // Any answer but Yes leaves the units in place and stops, so that they can be deleted by hand.
    if (MsgBoxEx(prompt, MsgYesNo | MsgQuestion, MsgTitleNote) != MsgYes)
        return true;
    if (removeTestTeams(da))
        return false;
    // Still there: the units window lets the user delete them by hand.
    tellUnsaved(QStringLiteral("无法删除【测试专用】单位！"), da.lastError().text(), QStringLiteral("ChkTestTeams"));
    return true;
}

// ---- Names fit for the online sign-up ------------------------------------------------------

bool ChkWebSignNames(DataAccess &da)
{
    const QString check = QStringLiteral("ChkWebSignNames");
    // Both lists are read before the batch starts, so if either fails no name has been changed
    // yet.
    auto groups = da.OpenRs(QStringLiteral("SELECT gID, gName FROM tb_Group WHERE gID > 0 ORDER BY gID"));
    auto teams = da.OpenRs(QStringLiteral(
        "SELECT T.tID, T.tName, G.gName FROM tb_Team T LEFT JOIN tb_Group G ON G.gID = T.gID"
        " ORDER BY T.gID, T.tID"));
    if (!groups || !teams) {
        showMeetUnreadable(da, check);
        return false;
    }

    QStringList longGroups;
    QStringList longTeams;
    {
        SqlBatch batch(da);
        // The team rows were read with the old group names; this map lets the message below show
        // the cleaned ones.
        QHash<int, QString> cleanGroupNames;
        for (; !groups->Eof(); groups->MoveNext()) {
            const QString name = groups->text(1);
            const QString clean = withoutBreaks(name);
            cleanGroupNames.insert(groups->value(0).toInt(), clean);
            if (clean != name)
                da.ExecSql(QStringLiteral("UPDATE tb_Group SET gName = :n WHERE gID = :g"), {}, {},
                           {{QStringLiteral("n"), clean}, {QStringLiteral("g"), groups->value(0)}});
            // Length is counted in code page 936, where a Chinese character takes two bytes: five
            // of them make 10 and still pass, a further letter makes 11 and does not.
            if (cp936Length(clean) > 10)
                longGroups << clean;
        }
        for (; !teams->Eof(); teams->MoveNext()) {
            const QString name = teams->text(1);
            // Tabs and breaks go first, since they could hide a blank from the trim: "Name \t"
            // becomes "Name " and then "Name".
            const QString clean = trimBlanks(withoutBreaks(name));
            if (clean != name)
                da.ExecSql(QStringLiteral("UPDATE tb_Team SET tName = :n WHERE tID = :t"), {}, {},
                           {{QStringLiteral("n"), clean}, {QStringLiteral("t"), teams->value(0)}});
            if (cp936Length(clean) > 16) {
                // The group number is the unit number without its last three digits: tID 3012
                // belongs to group 3. If the map lacks that group, the name from the join is used.
                const int gID = static_cast<int>(teams->value(0).toLongLong() / 1000);
                longTeams << clean + QStringLiteral("（") + cleanGroupNames.value(gID, teams->text(2))
                                 + QStringLiteral("）");
            }
        }
        // The cleaned names are saved here, before the verdict, so they stay cleaned even when the
        // function goes on to return false.
        if (!batch.finish()) {
            tellUnsaved(QStringLiteral("无法整理组别和参赛单位名称！"), batch.error().text(), check);
            return false;
        }
    }

    // This has to run after the batch, because cleaning can make two names equal: "Team A" and
    // "Team A " only become duplicates once trimmed. The same name in two different groups is no
    // duplicate.
    auto twice = da.OpenRs(QStringLiteral(
        "SELECT T.tName, G.gName FROM tb_Team T INNER JOIN tb_Group G ON G.gID = T.gID"
        " WHERE T.gID > 0 GROUP BY T.gID, T.tName HAVING count(*) > 1 ORDER BY T.gID, MIN(T.tID)"));
    if (!twice) {
        showMeetUnreadable(da, check);
        return false;
    }
    QStringList duplicates;
    for (; !twice->Eof(); twice->MoveNext())
        duplicates << twice->text(0) + QStringLiteral("（") + twice->text(1) + QStringLiteral("）");

    QStringList reasons;
    // Adds a reason only if there are lines to show, so an empty reasons list below means that
    // every name passed.
    const auto block = [&reasons](const QString &head, const QStringList &lines, const QString &tail) {
        if (lines.isEmpty())
            return;
        QString text = head + MsgBr2;
        for (const QString &line : lines)
            text += line + kBr;
        reasons << text + kBr + tail;
    };
    block(QStringLiteral("以下组别名称太长（不能超过10个字符或5个汉字）："), longGroups,
          QStringLiteral("请进入【组别设置】”窗口修改"));
    block(QStringLiteral("以下参赛单位名称太长（不能超过16个字符或8个汉字）："), longTeams,
          QStringLiteral("请进入【参赛单位】窗口修改"));
    block(QStringLiteral("以下参赛单位多次重复："), duplicates, QStringLiteral("请进入【参赛单位】窗口修改"));
    if (reasons.isEmpty())
        return true;
    MsgBoxEx(QStringLiteral("不能创建报名系统，原因如下：") + MsgBr2 + reasons.join(MsgBr2) + MsgBr2
                 + QStringLiteral("以上提示操作后，再创建报名系统！"),
             MsgCritical, MsgTitleNote);
    return false;
}

// ---- Rounds --------------------------------------------------------------------------------

bool ChkSignEnded(DataAccess &da)
{
    // Rounds without their group or event belong to nothing the rounds window can show.
    if (!da.ExecSql(QStringLiteral("DELETE FROM tb_ER WHERE gID IS NULL OR eventID IS NULL")))
        qWarning() << "ChkSignEnded: rounds without group or event not deleted:" << da.lastError().text();
    // One row per group and event: the largest athN among its rounds below 7, with a missing one
    // taken as 0, beside the number of entries it has now.
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT MAX(IFNULL(R.athN, 0)), (SELECT count(*) FROM tb_Sign S"
        " WHERE S.gID = R.gID AND S.eventID = R.eventID)"
        " FROM tb_ER R WHERE R.roundID < 7 GROUP BY R.gID, R.eventID"));
    if (!rs) {
        showMeetUnreadable(da, QStringLiteral("ChkSignEnded"));
        return false;
    }
    const int A = rs->RecordCount();
    // With seven events or fewer no estimate is made and the user is not asked.
    if (A <= 7)
        return true;
    // B starts at all events and loses each one whose entries exceed 70 percent of athN. With athN
    // 25 the limit is 17.5, so 18 entries take the event off and 17 leave it in. An event with 0
    // for both stays in.
    int B = A;
    for (; !rs->Eof(); rs->MoveNext()) {
        // athN may still hold the previous meet's numbers when its rounds were kept.
        if (rs->value(1).toDouble() > 0.7 * rs->value(0).toDouble())
            --B;
    }
    // The question comes only when more than 80 percent of the events look short of entries: of 12
    // events, 9 pass silently and 10 lead to the question.
    if (B <= 0.8 * A)
        return true;
    const QString prompt = QStringLiteral("软件系统估计本届运动会报名未结束。") + MsgBr2
                           + QStringLiteral("建议暂不要进入【赛次设置】窗口，等运动会报名结束后，再进入；") + MsgBr2
                           + QStringLiteral("这样软件会自动借用上届运动会的日程安排，轻松不少。") + MsgBr2
                           + QStringLiteral("确认运动会报名结束了，且马上进行【赛次设置】吗？");
    // The second button, No, is the default, so pressing Enter does not go on. The same question
    // is put twice, and No to either one stops.
    const long style = MsgYesNo | MsgQuestion | MsgDefaultButton2;
    if (MsgBoxEx(prompt, style, MsgTitleNote) == MsgNo)
        return false;
    return MsgBoxEx(prompt, style, QStringLiteral("再次确认")) != MsgNo;
}

// Names the selected events whose stored count csRS differs from the entries present now; a
// missing csRS counts as 0. Where mltperson is 1 the rows with a negative athID are counted,
// otherwise those with a positive one. An event stored with 12 and now holding 13 is listed.
std::optional<QStringList> changedEntryCount(DataAccess &da)
{
    return queryTexts(da, QStringLiteral(
        "SELECT name FROM (SELECT G.gName || ' ' || V.sex || ' ' || V.event AS name, E.gID, E.eventID,"
        " IFNULL(E.csRS, 0) AS stored, (SELECT count(*) FROM tb_Sign S WHERE S.gID = E.gID"
        " AND S.eventID = E.eventID AND CASE WHEN IFNULL(V.mltperson, 0) = 1 THEN S.athID < 0"
        " ELSE S.athID > 0 END) AS present"
        " FROM tb_Event E INNER JOIN tb_JBevent J ON J.eventID = E.eventID"
        " INNER JOIN tb_evID V ON V.evID = J.evID LEFT JOIN tb_Group G ON G.gID = E.gID"
        " WHERE E.sel = 1) WHERE stored <> present ORDER BY gID, eventID"));
}

// True stops the caller, both when a count changed and when the counts could not be read.
bool ChkSignChanged(DataAccess &da)
{
    const auto changed = changedEntryCount(da);
    if (!changed) {
        showMeetUnreadable(da, QStringLiteral("ChkSignChanged"));
        return true;
    }
    if (changed->isEmpty())
        return false;
    MsgBoxEx(QStringLiteral("某些项目报名人数发生变化，必须先完成【赛次设置】！"), MsgInformation, MsgTitleNote);
    return true;
}

bool ChkGameDate(DataAccess &da)
{
    const auto units = queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_GC WHERE gcID > 0"));
    if (!units) {
        showMeetUnreadable(da, QStringLiteral("ChkGameDate"));
        return false;
    }
    if (*units > 0)
        return true;
    MsgBoxEx(QStringLiteral("可能：比赛日期设置不妥当！") + MsgBr2 + QStringLiteral("请在 规程设置->基本规程 窗口设置比赛日期。"),
             MsgCritical, QStringLiteral("比赛日期错误"));
    return false;
}

// Looks for a group without a selected event. A main group that has sub-groups is passed over, as
// its sub-groups are tested themselves; one without any is tested directly. LIMIT 1 means the user
// is told of one group at a time.
bool ChkGroupEvents(DataAccess &da, const QString &item)
{
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT G.gName FROM tb_Group G WHERE G.gID > 0 AND (G.gID <> G.GgID OR NOT EXISTS"
        " (SELECT 1 FROM tb_Group S WHERE S.GgID = G.gID AND S.gID <> G.gID))"
        " AND NOT EXISTS (SELECT 1 FROM tb_Event E WHERE E.gID = G.gID AND E.sel = 1)"
        " ORDER BY G.gID LIMIT 1"));
    if (!rs) {
        showMeetUnreadable(da, QStringLiteral("ChkGroupEvents"));
        return false;
    }
    if (rs->Eof())
        return true;
    MsgBoxEx(rs->text(0) + QStringLiteral(" 无比赛项目！不能继续“") + item + QStringLiteral("”。") + MsgBr2
                 + QStringLiteral("请先进入“项目设置”中设置各组别的比赛项目。 "),
             MsgInformation, MsgTitleNote);
    return false;
}

// ---- Order book ----------------------------------------------------------------------------

std::optional<int> athletesWithoutBib(DataAccess &da)
{
    const auto n = queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID >= 1000000"));
    // An athID of 1000000 or more marks an athlete who has no number yet.
    return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}

// Runs the checks in the order of the work: numbers, entry counts, timetable, changed heats,
// grouping. The first that fails ends the run, and the verdict then carries the name of the window
// to complete; after a read or save error it carries none.
OrderBookVerdict ChkBeforeoBook(DataAccess &da, int BibClothDigits)
{
    const QString check = QStringLiteral("ChkBeforeoBook");
    const auto unreadable = [&] {
        showMeetUnreadable(da, check);
        return OrderBookVerdict{};
    };
    const auto firstComplete = [](const QString &window) { return OrderBookVerdict{false, window}; };

    // With BibClothDigits at 0 the meet uses no numbers, so athletes without one do not hold up
    // the book.
    if (BibClothDigits > 0) {
        const auto n = athletesWithoutBib(da);
        if (!n)
            return unreadable();
        if (*n > 0) {
            MsgBoxEx(QStringLiteral("还有 %1 名运动员未编排号码，不能生成秩序册！").arg(*n) + MsgBr2
                         + QStringLiteral("请先编排运动员的号码再生成秩序册，") + MsgBr2
                         + QStringLiteral("或者在【号码编排】中设置“运动会不使用号码”。"),
                     MsgInformation, kSpecialTitle);
            return firstComplete(QStringLiteral("frmHM"));
        }
    }
    // ChkSignChanged() has already shown its message, so none is added here.
    if (ChkSignChanged(da))
        return firstComplete(QStringLiteral("frmSC"));

    // A gcID that is missing or 0 means the round has no place in the timetable yet.
    const auto unscheduled = queryNumber(da, QStringLiteral(
        "SELECT count(*) FROM tb_ER WHERE roundID < 9 AND IFNULL(gcID, 0) = 0"));
    if (!unscheduled)
        return unreadable();
    if (*unscheduled > 0) {
        MsgBoxEx(QStringLiteral("还有 %1 个项目未安排日程").arg(*unscheduled) + MsgBr2
                     + QStringLiteral("不能继续生成《秩序册》！"),
                 MsgInformation, kSpecialTitle);
        return firstComplete(QStringLiteral("frmRC"));
    }

    const auto changedHeats = roundsWithChangedHeatCount(da, ShiftedRounds::All);
    if (!changedHeats)
        return unreadable();
    // The user is informed, not asked: the start times are moved as soon as the message is closed.
    if (*changedHeats > 0) {
        MsgBoxEx(QStringLiteral("赛次设置修改了部分项目赛次的小组数；") + MsgBr2
                     + QStringLiteral("且这些项目的赛次已经完成了日程安排！") + MsgBr2
                     + QStringLiteral("这些修改将影响到比赛时间，系统将自动调整受影响项目的比赛时间。"),
                 MsgInformation, kSpecialTitle);
        SqlBatch batch(da);
        const HeatShiftOutcome shift = shiftChangedHeatStarts(da, ShiftedRounds::All);
        if (!shift.pastDay.isEmpty()) {
            // Nothing moved: the operator makes room in the timetable first.
            batch.rollback();
            MsgBoxEx(pastDayText(shift.pastDay) + MsgBr2 + QStringLiteral("请先在【日程安排】中调整该单元的比赛时间。"),
                     MsgInformation, kSpecialTitle);
            return firstComplete(QStringLiteral("frmRC"));
        }
        // finish() is reached only when the shift reported success, so a failed shift is not saved
        // as if it were complete.
        if (!shift.ok || !batch.finish()) {
            tellUnsaved(QStringLiteral("无法调整比赛时间！"), da.lastError().text(), check);
            return {};
        }
    }

    const auto regroup = queryNumber(da, QStringLiteral(
        "SELECT count(*) FROM tb_ER WHERE isFZ = 'A' AND IFNULL(gcID, 0) > 0"));
    if (!regroup)
        return unreadable();
    // Rounds marked 'A' are set to 'N' before the count below, which looks for 'N' only; in the
    // other order they would pass as grouped.
    if (*regroup > 0 && !da.ExecSql(QStringLiteral("UPDATE tb_ER SET isFZ = 'N' WHERE isFZ = 'A'"))) {
        tellUnsaved(QStringLiteral("无法标记需重新分组的项目！"), da.lastError().text(), check);
        return {};
    }

    // For rounds below 7 only the first round of each event counts: with rounds 1 and 6 both at
    // 'N' the event adds one, and with round 1 grouped it adds none, whatever round 6 holds.
    // Rounds above 9 are each counted on their own.
    const auto ungrouped = queryNumber(da, QStringLiteral(
        "SELECT (SELECT count(*) FROM tb_ER R WHERE R.roundID < 7 AND R.isFZ = 'N' AND R.roundID ="
        " (SELECT MIN(X.roundID) FROM tb_ER X WHERE X.gID = R.gID AND X.eventID = R.eventID AND X.roundID < 7))"
        " + (SELECT count(*) FROM tb_ER WHERE roundID > 9 AND isFZ = 'N')"));
    if (!ungrouped)
        return unreadable();
    if (*ungrouped > 0) {
        MsgBoxEx(QStringLiteral("还有 %1 个项目的第一赛次没分组").arg(*ungrouped) + MsgBr2
                     + QStringLiteral("不能继续生成《秩序册》！"),
                 MsgInformation, kSpecialTitle);
        return firstComplete(QStringLiteral("frmFZ"));
    }
    return {true, QString()};
}
