/*
 * Turns a chosen menu code into an opened window, a run action or a refusal. dispatch() passes the
 * code through guards in a fixed order, then, with the host marked busy, lets route() run the
 * checks against the meet's data and hands the answer to open(). route() only chooses: each case
 * gives the item's own window, the window to be completed first, or an empty one, and the checks
 * may show boxes on the way. open() then tests the chosen window again, because it can differ from
 * the one the guards saw. dispatchButton() goes from button to window without touching the meet.
 */
#include "app/dispatcher.h"

#include "app/schedulelock.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "meetdb/meetchecks.h"
#include "app/prechecks.h"
#include "core/settingsrows.h"
#include "core/versions.h"
#include "core/msgbox.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtDebug>

namespace {


// The route is not direct, so when it names frmSC, open() still asks ChkSignEnded before opening
// it.
MenuDispatcher::Route to(const QString &window, QVariantMap values = {})
{
    return {WindowRequest{window, std::move(values)}, false};
}

// An empty window name is the sign for open() to end with NoWindow and show nothing more.
MenuDispatcher::Route nowhere()
{
    return {};
}

// The count of a query, nullopt (after a box) when the meet cannot be read.
std::optional<qint64> countOrTell(DataAccess &da, const QString &sql)
{
    auto rs = da.OpenRs(sql);
    // A count query gives one row even for an empty table, so a result without a row is treated as
    // a failed read, not as zero.
    if (!rs || rs->Eof()) {
        MsgBoxEx(QStringLiteral("无法读取比赛数据库！") + MsgBr2 + da.lastError().text(), MsgCritical,
                 QStringLiteral("菜单"));
        return std::nullopt;
    }
    return rs->value(0).toLongLong();
}

} // namespace

QString unavailableItemText()
{
    return QStringLiteral("此功能暂未提供！");
}

PlaySound commandLineSoundPlayer()
{
    // findExecutable gives an empty string when the program is not found. The -q option belongs to
    // aplay, so it is dropped when paplay takes its place.
    QString program = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    QStringList options{QStringLiteral("-q")};
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("paplay"));
        options.clear();
    }
    if (program.isEmpty())
        return {};
    // Program and options are captured by value because the player outlives this function. The
    // sound runs detached, so a failed start is only logged and the dispatch goes on.
    return [program, options](const QString &file) {
        if (!QProcess::startDetached(program, options + QStringList{file}))
            qWarning() << "sound not played:" << program << file;
    };
}

MenuDispatcher::MenuDispatcher(const AppContext &context, const WorkWindows &windows, DispatchHost &host,
                               PlaySound playSound, std::function<DataAccess *()> meet,
                               std::function<QDateTime()> now)
    : m_context(context), m_windows(windows), m_host(host), m_playSound(std::move(playSound)), m_meet(std::move(meet)),
      m_now(std::move(now))
{
}

// Only a stored version strictly above SoftVer refuses: with SoftVer 10.0.0, a stored 10.0.1 is
// refused, while 10.0.0 and 9.9.9 pass. A lookup that gives no usable row passes too.
bool MenuDispatcher::refusedByVersion(DataAccess &da) const
{
    const SettingsRows rows(da);
    const auto stored = rows.find(SysRowKey::byTypeOnly(QStringLiteral("zevVer")));
    // Compared as numbers: a text comparison would take "9.9.9" for newer than "10.0.0".
    if (!stored.ok() || compareVersions(stored.row.vval, m_context.SoftVer) <= 0)
        return false;
    MsgBoxEx(QStringLiteral("您使用的软件版本较低！") + MsgBr2 + QStringLiteral("请务必升级软件！"), MsgInformation, MsgTitleNote);
    return true;
}

// Shows the box itself, so callers just stop on false and must not add a message of their own.
bool MenuDispatcher::available(const QString &target) const
{
    if (m_windows.has(target))
        return true;
    MsgBoxEx(unavailableItemText(), MsgInformation, MsgTitleNote);
    return false;
}

DispatchOutcome MenuDispatcher::dispatch(int code)
{
    const DispatchOutcome refused{DispatchOutcome::Kind::Refused, {}};
    // Fetched afresh for each dispatch and used for all of its checks, so every check of one item
    // reads through the same data access.
    DataAccess *da = m_meet ? m_meet() : nullptr;
    if (!da)
        return refused;
    if (refusedByVersion(*da))
        return refused;
    // The schedule lock closes the pre-meet buttons 0 to 4; the main window does not even open
    // their sub-menus, and an item reached some other way is refused the same, silently.
    if (m_context.SchedLocked && !menuItemOpenWhenLocked(code))
        return refused;
    // A code without a target ends as NoWindow, before the tick and before the host is marked
    // busy.
    const WindowRequest target = WorkWindows::menuTarget(code);
    if (target.window.isEmpty())
        return {DispatchOutcome::Kind::NoWindow, {}};
    if (!available(target.window))
        return refused;

    const QString tick = m_context.AppPath + QStringLiteral("/DAT/Sound/tick.wav");
    if (m_playSound && m_host.soundOn() && QFileInfo::exists(tick))
        m_playSound(tick);

    // Busy covers the checks, their boxes and the opening of the window. There must be no return
    // between here and setBusy(false), or the main window would stay disabled.
    m_host.setBusy(true);
    DispatchOutcome outcome;
    // Item 14 has no window: its target names an action, which goes to the host without passing
    // route() or open().
    if (code == 14) {
        m_host.runAction(target.window);
        outcome = {DispatchOutcome::Kind::Action, target};
    } else {
        outcome = open(route(code, *da), *da);
    }
    m_host.setBusy(false);
    return outcome;
}

// The tests run from cheap to costly, and whichever fails first gives NoWindow. By now the item
// itself has passed the guards, so Refused no longer applies, even when the window to be completed
// first is not available.
DispatchOutcome MenuDispatcher::open(const Route &chosen, DataAccess &da)
{
    const DispatchOutcome none{DispatchOutcome::Kind::NoWindow, {}};
    const QString &window = chosen.request.window;
    if (window.isEmpty())
        return none;
    if (!available(window))
        return none;
    if (window == Win::frmSC && !chosen.direct && !ChkSignEnded(da))
        return none;
    if (!m_host.openWindow(chosen.request))
        return none;
    return {DispatchOutcome::Kind::Window, chosen.request};
}

// A button without a target is refused silently; one whose window is not available is refused
// after the box.
DispatchOutcome MenuDispatcher::dispatchButton(int button)
{
    const QString window = WorkWindows::buttonTarget(button);
    if (window.isEmpty() || !available(window))
        return {DispatchOutcome::Kind::Refused, {}};
    const WindowRequest request{window, {}};
    if (!m_host.openWindow(request))
        return {DispatchOutcome::Kind::NoWindow, {}};
    return {DispatchOutcome::Kind::Window, request};
}

// Shared by items 34 and 62. The order matters: the game date is settled first, then changed
// sign-ups, and only when neither needs work does frmRC open.
MenuDispatcher::Route MenuDispatcher::sequenceA(DataAccess &da)
{
    if (!ChkGameDate(da))
        return to(Win::frmGCSZ);
    if (ChkSignChanged(da))
        return to(Win::frmSC);
    return to(Win::frmRC);
}

// Shared by items 35 and 61; the code only picks the item name shown in the box. With
// BibClothDigits 0 the bib check is skipped. With 1 or more, three athletes without a bib bring
// the box with the number 3 and lead to frmHM, before changed sign-ups are looked at.
MenuDispatcher::Route MenuDispatcher::sequenceB(int code, DataAccess &da)
{
    if (m_context.BibClothDigits >= 1) {
        const auto n = athletesWithoutBib(da);
        if (!n)
            return nowhere();
        if (*n > 0) {
            const QString item = QStringLiteral("【") + (code == 35 ? QStringLiteral("赛前分组") : QStringLiteral("赛中修改"))
                                 + QStringLiteral("】");
            MsgBoxEx(QStringLiteral("还有 %1 名运动员未编排号码，不能进行").arg(*n) + item + QStringLiteral("！") + MsgBr2
                         + QStringLiteral("请先编排运动员的号码再进行") + item + QStringLiteral("；") + MsgBr2
                         + QStringLiteral("或者在【号码编排】中设置“运动会不使用号码”。"),
                     MsgInformation, QStringLiteral("特别提示"));
            return to(Win::frmHM);
        }
    }
    if (ChkSignChanged(da))
        return to(Win::frmSC);
    return to(Win::frmFZ, {{QStringLiteral("FZMode"), QStringLiteral("")}});
}

// Before the pre-meet items 31 to 35: the sign-up must be over and the test units gone.
// nullopt when the gate passed.
std::optional<MenuDispatcher::Route> MenuDispatcher::preMeetGate(DataAccess &da)
{
    if (ChkSignDeadline(da, QStringLiteral("赛前编排"), m_now()))
        return to(Win::frmSignProWebGL);
    // Goes through item 21's own checks, so the answer may also be frmZBSZ or frmXMXZ. Case 21
    // never calls this gate, so the call cannot loop.
    if (ChkTestTeams(da))
        return route(21, da);
    return std::nullopt;
}

MenuDispatcher::Route MenuDispatcher::route(int code, DataAccess &da)
{
    const WindowRequest target = WorkWindows::menuTarget(code);
    // The item's own window, given when no check sends the user elsewhere.
    const Route all{target, false};
    // Three answers: nullopt when the count could not be read, false for no rows, true otherwise.
    // Callers must test for nullopt first, since a failed read must not send the user to a setup
    // window. The box for no rows is shown here.
    const auto ageGroupsSet = [&da]() -> std::optional<bool> {
        const auto n = countOrTell(da, QStringLiteral("SELECT count(*) FROM tb_AgeG"));
        if (n && *n == 0)
            MsgBoxEx(QStringLiteral("请先设置基本项目！"), MsgInformation, MsgTitleNote);
        return n ? std::optional<bool>(*n > 0) : std::nullopt;
    };
    // Unlike ageGroupsSet, this stays silent on zero, because items 13 and 21 show a different
    // message from item 63.
    const auto groupsSet = [&da](const QString &where) -> std::optional<bool> {
        const auto n = countOrTell(da, QStringLiteral("SELECT count(*) FROM tb_Group") + where);
        return n ? std::optional<bool>(*n > 0) : std::nullopt;
    };
    const auto noGroupsYet = [] { MsgBoxEx(QStringLiteral("请先进行组别设置！"), MsgInformation, MsgTitleNote); };

    switch (code) {
    case 2:
    case 12: {
        const auto ages = ageGroupsSet();
        if (!ages)
            return nowhere();
        return *ages ? all : to(Win::frmJBevent);
    }
    case 13: {
        const auto ages = ageGroupsSet();
        if (!ages)
            return nowhere();
        if (!*ages)
            return to(Win::frmJBevent);
        // Counts all rows, while items 21 and 63 count only gID above 0. With a single row of gID
        // 0, item 13 opens its own window but item 21 leads to frmZBSZ.
        const auto groups = groupsSet(QString());
        if (!groups)
            return nowhere();
        if (!*groups) {
            noGroupsYet();
            return to(Win::frmZBSZ);
        }
        return all;
    }
    case 21: {
        const auto groups = groupsSet(QStringLiteral(" WHERE gID > 0"));
        if (!groups)
            return nowhere();
        if (!*groups) {
            noGroupsYet();
            return to(Win::frmZBSZ);
        }
        return CheckGroupEvents(da) ? all : to(Win::frmXMXZ);
    }
    case 22:
        // A failed name check opens nothing at all, whereas missing group events lead to frmXMXZ.
        if (!ChkWebSignNames(da))
            return nowhere();
        return CheckGroupEvents(da) ? all : to(Win::frmXMXZ);
    case 23:
        return CheckGroupEvents(da) ? all : to(Win::frmXMXZ);
    case 31:
    case 32:
    case 33:
    case 34:
    case 35: {
        // The gate comes first for all five items; 31 and 32 need nothing more.
        if (const auto gate = preMeetGate(da))
            return *gate;
        if (code == 33)
            return ChkSignChanged(da) ? to(Win::frmSC) : all;
        if (code == 34)
            return sequenceA(da);
        if (code == 35)
            return sequenceB(code, da);
        return all;
    }
    case 45: {
        if (ChkSignDeadline(da, QStringLiteral("秩序册"), m_now()))
            return to(Win::frmSignProWebGL);
        const OrderBookVerdict verdict = ChkBeforeoBook(da, m_context.BibClothDigits);
        // The window comes from the verdict, and direct is set so that open() does not ask
        // ChkSignEnded if it is frmSC.
        if (!verdict.proceed)
            return {WindowRequest{verdict.window, {}}, true};
        return all;
    }
    case 51:
    case 52:
    case 53:
        return ChkGameDate(da) ? all : to(Win::frmGCSZ);
    case 61:
        // Takes the same sequence as item 35 but without preMeetGate.
        return sequenceB(code, da);
    case 62:
        // The finals are checked before the schedule, so when both fail the user is led to frmSC
        // first.
        if (!CheckFinals(da))
            return to(Win::frmSC);
        if (!CheckAllScheduled(da))
            return sequenceA(da);
        return all;
    case 63: {
        const auto groups = groupsSet(QStringLiteral(" WHERE gID > 0"));
        if (!groups)
            return nowhere();
        if (!*groups) {
            MsgBoxEx(QStringLiteral("无信息可查询！"), MsgInformation, MsgTitleNote);
            return nowhere();
        }
        return all;
    }
    default:
        // Items without checks; a code no item has gives no window.
        return all;
    }
}
