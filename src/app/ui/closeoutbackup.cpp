/*
 * Runs the online backup started from the close-out window. The first call hangs one state object
 * on the window, and later calls find it again by its name. That object holds the client and the
 * CloudBackup, which gets its work on the meet as one set of functions and its display as another.
 * Hiding the window deletes the client, after which run() does nothing.
 */
#include "app/ui/closeoutbackup.h"

#include "core/appcontext.h"
#include "meetdb/archives.h"
#include "meetdb/lifecycle.h"
#include "meetdb/meetdb.h"
#include "meetdb/ui/frmfinish.h"
#include "online/cloudbackup.h"
#include "online/zevxmlhttp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressBar>

namespace {

const QString kCloseOutBackupName = QStringLiteral("closeOutBackup");

// Lives with the window: its client and the backup. Closing the window releases the client,
// which ends a backup in the middle of a request.
class CloseOutBackupState : public QObject {
public:
    CloseOutBackupState(frmFinish *window, AppContext &ctx, const CloseOutBackupHooks &hooks)
        : QObject(window), m_window(window),
          m_http(hooks.createHttpClient ? hooks.createHttpClient(this) : new ZEVxmlHttp(ctx, this)),
          m_backup(ctx, steps(window, ctx, hooks), view(window))
    {
        setObjectName(kCloseOutBackupName);
        window->installEventFilter(this);
    }
    ~CloseOutBackupState() override { setBusy(false); }

    void run()
    {
        if (m_http && !m_backup.sending())
            m_backup.cmdUp(*m_http);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide && m_http) {
            delete m_http.data();
            setBusy(false);
        }
        return false;
    }

private:
    CloudBackupSteps steps(frmFinish *window, AppContext &ctx, const CloseOutBackupHooks &hooks)
    {
        CloudBackupSteps s;
        // With no open meet there is nothing to end, which counts as success. Otherwise DbSaved is
        // asked after ClassTerminate but before the reset drops this reference, and the names are
        // closed even when the answer is false.
        s.endSession = [&ctx, hooks] {
            if (!ctx.TheMeetDb)
                return true;
            ctx.TheMeetDb->ClassTerminate();
            const bool saved = ctx.TheMeetDb->DbSaved();
            ctx.TheMeetDb.reset();
            if (hooks.openSubEventNames)
                hooks.openSubEventNames(false);
            return saved;
        };
        s.archiveMaster = [&ctx] { return BackUpGameDB(ctx, ctx.CurGameName, ArchiveLimit); };
        // The plan is read from the window when the step runs, not when the state is made.
        s.prepareNewMeet = [&ctx, hooks, window](const QString &target, QString *error) {
            return PrepareNewMeet(ctx, hooks.makeSession, target, window->plan(), error);
        };
        s.reopenSession = [&ctx, hooks](QString *error) {
            // The session is in the context before ABC is tried and stays there when that fails;
            // the sub-event names open only after success.
            ctx.TheMeetDb = std::shared_ptr<MeetDb>(hooks.makeSession(ctx));
            if (!ctx.TheMeetDb->ABC(QString())) {
                *error = QStringLiteral("the meet could not be opened again");
                return false;
            }
            if (hooks.openSubEventNames)
                hooks.openSubEventNames(true);
            return true;
        };
        s.markBackedUp = [&ctx] {
            return ctx.TheMeetDb && FinishBackUpFlag(ctx.TheMeetDb->data(), ctx.OnlineUser, QStringLiteral("1")) == QStringLiteral("1");
        };
        s.endProgram = hooks.endProgram;
        return s;
    }

    CloudBackupView view(frmFinish *window)
    {
        CloudBackupView v;
        v.showProgress = [window](int percent, const QString &caption) {
            window->PB()->setFormat(caption);
            window->PB()->setValue(percent);
            window->PB()->show();
            window->PB()->repaint();
        };
        v.hideProgress = [window] {
            window->PB()->hide();
            window->PB()->setFormat(QString());
        };
        v.enableFrame = [window](bool enabled) { window->frame()->setEnabled(enabled); };
        v.busyPointer = [this](bool busy) { setBusy(busy); };
        return v;
    }

    // Override cursors stack in Qt, so each one set needs one restore. Setting busy twice pushes
    // one cursor, and a single false takes it off again.
    void setBusy(bool busy)
    {
        if (busy == m_busy)
            return;
        m_busy = busy;
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    }

    frmFinish *m_window;
    QPointer<ZEVxmlHttp> m_http;
    CloudBackup m_backup;
    bool m_busy = false;
};

} // namespace

void BackUpFromCloseOut(frmFinish *window, AppContext &ctx, const CloseOutBackupHooks &hooks)
{
    // The class has no Q_OBJECT, so findChild cannot search for its type; the name set in the
    // constructor is what the cast relies on. The context and hooks passed in count only on the
    // first call, as an existing state keeps its own.
    auto *state = static_cast<CloseOutBackupState *>(
        window->findChild<QObject *>(kCloseOutBackupName, Qt::FindDirectChildrenOnly));
    if (!state)
        state = new CloseOutBackupState(window, ctx, hooks);
    state->run();
}
