#include "app/exitflow.h"

#include <memory>

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "meetdb/meetchecks.h"
#include "meetdb/meetdb.h"
#include "core/settingsrows.h"
#include "meetdb/archives.h"
#include "meetdb/lifecycle.h"
#include "core/msgbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QThread>

namespace {

Q_LOGGING_CATEGORY(lcExit, "meet.exit")

constexpr int kIdleTickMs = 60000;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Idle close ---------------------------------------------------------------------------

namespace {
SysRowKey idleRowKey()
{
    return SysRowKey::of(QStringLiteral("PCStop"), QStringLiteral("Min"));
}
} // namespace

int idleMinutesSetting(DataAccess &da)
{
    const int minutes = static_cast<int>(SettingsRows(da).readNumber(idleRowKey(), DefaultPCStopMin));
    return minutes > 0 ? minutes : DefaultPCStopMin;
}

bool storeIdleMinutes(DataAccess &da, int minutes)
{
    return SettingsRows(da).write(idleRowKey(), QString::number(minutes));
}

AppInputClock::AppInputClock()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

AppInputClock::~AppInputClock()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool AppInputClock::eventFilter(QObject *watched, QEvent *event)
{
    if (isUserInput(event->type()))
        ++m_stamp;
    return QObject::eventFilter(watched, event);
}

InputClock sessionInputClock(SystemIdleSource system, InputClock own, std::function<qint64()> nowMs)
{
    // The moment of the last input, moved only when the server's count starts again: the two
    // clocks are read a little apart, and a jitter of a second is no input.
    constexpr qint64 kJitterMs = 2000;
    auto lastInputAt = std::make_shared<std::optional<qint64>>();
    return [system = std::move(system), own = std::move(own), nowMs = std::move(nowMs), lastInputAt]() -> qint64 {
        const std::optional<qint64> idle = system ? system() : std::nullopt;
        if (!idle)
            return own ? own() : 0;
        const qint64 inputAt = nowMs() - *idle;
        if (!*lastInputAt || inputAt > **lastInputAt + kJitterMs)
            *lastInputAt = inputAt;
        return **lastInputAt;
    };
}

bool programAtTopLevel(const BusyFlag *busy)
{
    if (busy && busy->busy())
        return false;
    if (QGuiApplication::modalWindow())
        return false;
    // The application's own loop is level 1; a modal box or any wait runs a loop inside it.
    return QThread::currentThread()->loopLevel() <= 1;
}

IdleCheck::IdleCheck(InputClock lastInput, std::function<bool()> atTopLevel)
    : m_lastInput(std::move(lastInput)), m_atTopLevel(std::move(atTopLevel))
{
    restart();
}

void IdleCheck::restart()
{
    m_lastInputTick = m_lastInput ? m_lastInput() : 0;
    PCStopmCount = 0;
    PCStop = false;
}

IdleCheck::Tick IdleCheck::tick()
{
    const qint64 stamp = m_lastInput ? m_lastInput() : 0;
    if (stamp != m_lastInputTick) {
        m_lastInputTick = stamp;
        PCStopmCount = 0;
        return Tick::Active;
    }
    if (PCStopmCount < PCStopMin)
        ++PCStopmCount;
    if (PCStopmCount < PCStopMin)
        return Tick::Counting;
    // A modal box or a long operation is running: closing now would end the session under
    // it. Wait for a tick at which the program is back at its top level.
    if (m_atTopLevel && !m_atTopLevel())
        return Tick::Waiting;
    PCStop = true;
    return Tick::Close;
}

IdleCloser::IdleCloser(IdleCheck &check, std::function<void()> closeMainWindow, QObject *parent)
    : QObject(parent), m_check(check), m_closeMainWindow(std::move(closeMainWindow))
{
    m_timer.setInterval(kIdleTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { onTick(); });
}

void IdleCloser::start()
{
    m_check.restart();
    m_timer.start();
}

void IdleCloser::stop()
{
    m_timer.stop();
}

IdleCheck::Tick IdleCloser::onTick()
{
    m_timer.stop();
    const IdleCheck::Tick result = m_check.tick();
    if (result == IdleCheck::Tick::Close) {
        if (m_closeMainWindow)
            m_closeMainWindow();
        return result;
    }
    m_timer.start();
    return result;
}

// ---- Exit -----------------------------------------------------------------------------------

ExitSession theMeetSession(AppContext &ctx, MeetValues &values)
{
    ExitSession session;
    session.data = [&ctx]() -> DataAccess * { return ctx.TheMeetDb ? &ctx.TheMeetDb->data() : nullptr; };
    session.end = [&ctx, &values] {
        values.DbSaved = false;
        ctx.TheMeetDb->ClassTerminate();
        ctx.TheMeetDb.reset();
        return values.DbSaved;
    };
    return session;
}

bool meetFinished(DataAccess &da)
{
    const std::optional<int> unscheduled = unscheduledRoundCount(da);
    if (!unscheduled || *unscheduled > 0)
        return false;
    auto rs = da.OpenRs(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN state = 'CJ' THEN 1 ELSE 0 END) "
                                       "FROM tb_SG WHERE roundID IN (6, 9)"));
    if (!rs || rs->Eof())
        return false;
    const int heats = rs->value(0).toInt();
    return heats > 0 && rs->value(1).toInt() == heats;
}

QString closeOutOfferText()
{
    return msgLines({QStringLiteral("运动会已经结束！"), QStringLiteral("建议：备份运动会的基本设置到服务器"),
                     QStringLiteral("      这样下届轻松很多，且防止运动会基本设置信息丢失"),
                     QStringLiteral("注意：一个会员账号只能备份一个运动会的基本设置"),
                     QStringLiteral("是否马上备份运动会的基本设置数据？")});
}

ExitFlow::ExitFlow(AppContext &ctx, ExitSession session, ExitHooks hooks)
    : m_ctx(ctx), m_session(std::move(session)), m_hooks(std::move(hooks))
{
}

void ExitFlow::call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

bool ExitFlow::closeOutDue(DataAccess &da, Reason reason) const
{
    if (reason == Reason::Idle || !m_hooks.openCloseOut || m_ctx.FinishOffered)
        return false;
    if (m_hooks.updateRunning && m_hooks.updateRunning())
        return false;
    if (FinishBackUpFlag(da, m_ctx.OnlineUser) != QStringLiteral("0"))
        return false;
    return meetFinished(da);
}

ExitFlow::Outcome ExitFlow::run(Reason reason)
{
    if (m_running)
        return Outcome::AlreadyRunning;
    m_running = true;
    m_lastArchive.clear();
    const bool idle = reason == Reason::Idle;

    // 1. Nothing else may start the exit again; the windows on top go first.
    if (m_idle)
        m_idle->stop();
    call(m_hooks.closeVideo);
    call(m_hooks.unloadWorkWindow);

    DataAccess *da = m_session.data ? m_session.data() : nullptr;
    if (da) {
        // 2. The next temporary athlete id lives in the meet.
        if (!SettingsRows(*da).write(SysRowKey::of(QStringLiteral("TMaID"), QStringLiteral("TMaID")),
                                     QString::number(m_ctx.NextTmpAthID)))
            qCWarning(lcExit) << "TMaID not stored:" << da->lastError().text();

        // 3. The close-out offer; on Yes the close-out window takes over the open session.
        if (closeOutDue(*da, reason)
            && MsgBoxEx(closeOutOfferText(), MsgYesNo | MsgQuestion, QStringLiteral("提示")) == MsgYes) {
            m_ctx.FinishOffered = false;
            m_hooks.openCloseOut();
            m_running = false;
            return Outcome::CloseOut;
        }
    }

    // 4. Save the session back over the master.
    call(m_hooks.disableMainWindow);
    m_ctx.DbSaved = false;
    if (da)
        m_ctx.DbSaved = m_session.end && m_session.end();
    // The shared digest goes now: releasing it tidies its files out of Temp.
    m_ctx.Md5Obj.reset();
    m_ctx.AesObj.reset();

    // 5. Archive what was saved. A failure does not stop the exit: the master is saved. The user
    // at the screen is told that this time no archive was made, and why; an idle close has no
    // one to tell and must not wait for a box, so it goes to the log only.
    if (m_ctx.DbSaved) {
        BackUpReport report;
        m_lastArchive = BackUpGameDB(m_ctx, m_ctx.CurGameName, ArchiveLimit, &report);
        if (m_lastArchive.isEmpty()) {
            qCWarning(lcExit) << "meet not archived:" << report.error;
            if (!idle)
                MsgBoxEx(msgLines({QStringLiteral("运动会数据已保存，但本次退出未能存档！"),
                                   QStringLiteral("原因：") + report.reason + QStringLiteral("。")}),
                         MsgExclamation, QStringLiteral("提示"));
        }
        for (const QString &left : report.notPruned)
            qCWarning(lcExit) << "old archive not deleted:" << left;
    }
    call(m_hooks.closeSubEventNames);
    // Whatever the windows still had queued (a repaint, a deferred delete) runs before the next
    // window or the end.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // 6. A normal exit ends in the synchronisation window, which ends the program.
    if (!m_ctx.SoftUpdated && !idle && m_hooks.openSync) {
        m_hooks.openSync();
        return Outcome::Synchronise;
    }
    // 7. Idle close or program update: end now, after starting the updater when it is there.
    if (m_ctx.SoftUpdated)
        call(m_hooks.startUpdater);
    call(m_hooks.endProgram);
    return Outcome::Ended;
}
