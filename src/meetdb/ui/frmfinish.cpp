/*
 * Describes a new meet in one dialog and then, by the finish mode read once at construction,
 * either prepares the open meet database for it or hands over to an online backup hook. Loading
 * takes the old meet's dates, venue and broken records from the open session. The checks write
 * names back into the boxes and plan() reads those boxes, so the checks run before a plan is made.
 * Preparation swaps the session in the shared context: the old one is ended and dropped, the
 * preparation runs, and a new one is opened. Closing clears the mode or records the close-out as
 * offered.
 */
#include "meetdb/ui/frmfinish.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "meetdb/lifecycle.h"
#include "meetdb/meetchecks.h"
#include "meetdb/meetdb.h"
#include "meetdb/meetrecords.h"
#include "meetdb/recordstats.h"
#include "platform/ui/forbiddenkeys.h"
#include "platform/ui/datefield.h"
#include "platform/ui/formui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *finishRedNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: red"));
    label->setWordWrap(true);
    return label;
}


} // namespace

frmFinish::frmFinish(AppContext &ctx, FinishWindowHooks hooks, WindowServices *services, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_hooks(std::move(hooks)), m_services(services),
      m_closeOut(isCloseOutMode(ctx.FinishMode))
{
    // An empty std::function throws when called, so the default lets load() and the checks call
    // the hook without testing it.
    if (!m_hooks.today)
        m_hooks.today = [] { return QDate::currentDate(); };
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__")
                   + (m_closeOut ? QStringLiteral("赛后处理（网络备份基本设置，以备下届使用）")
                                 : QStringLiteral("提取上届基本设置为本届用")));
    buildControls();
    layOut();
    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    // Loading comes before the connections below, so filling the boxes for the first time runs
    // none of these handlers.
    load();

    // A forbidden character that came in stays in sight: the check names it.
    connect(m_txtGameName, &QLineEdit::editingFinished, this,
            [this] { m_txtGameName->setText(storedMeetName(m_txtGameName->text()).name); });
    // The short name goes through the text cleaning alone, while the full name is replaced by the
    // name storedMeetName() gives. Calling setText() here does not raise editingFinished again.
    connect(m_txtGameNameJC, &QLineEdit::editingFinished, this,
            [this] { m_txtGameNameJC->setText(cleanMeetNameText(m_txtGameNameJC->text())); });
    connect(m_dateS, &DateField::dateChanged, this, &frmFinish::startChanged);
    connect(m_dateE, &DateField::dateChanged, this, &frmFinish::endChanged);
    connect(m_cmdNewGame, &QPushButton::clicked, this, &frmFinish::cmdNewGameClick);
    connect(m_cmdUp, &QPushButton::clicked, this, &frmFinish::cmdUpClick);

    // The size is taken after load(), which may show the short-name row; layouts leave hidden
    // widgets out of the size hint.
    setFixedSize(sizeHint());
    centreOnOwner(this, parentWidget());
}

frmFinish::~frmFinish() = default;

// ---- Building ------------------------------------------------------------------------------

void frmFinish::buildControls()
{
    // All controls sit in this one frame, because closeEvent() reads its disabled state as the
    // sign of a backup still running.
    m_frame = new QWidget(this);
    m_frOld = new QGroupBox(openMeetCaption(m_closeOut), m_frame);
    m_frNew = new QGroupBox(newMeetCaption(m_closeOut), m_frame);
    m_txtOGameName = new QLineEdit(m_frOld);
    m_txtOGameName->setReadOnly(true);
    m_lblGameNameJC = new QLabel(QStringLiteral("简称："), m_frOld);
    m_txtGameNameJC = new QLineEdit(m_frOld);
    m_txtGameNameJC->installEventFilter(new ForbiddenKeyFilter(m_txtGameNameJC));
    m_lblJCNote = finishRedNote(
        QStringLiteral("（有破纪录的，务必填写运动会简称，以便更新纪录。简称最多9个汉字）"), m_frOld);
    // No cut at 32 characters: a longer name pasted in is refused with its reason, never
    // shortened unseen.
    m_txtGameName = new QLineEdit(m_frNew);
    m_txtGameName->installEventFilter(new ForbiddenKeyFilter(m_txtGameName));
    m_dateS = new DateField(m_frNew);
    m_dateE = new DateField(m_frNew);
    m_cmdNewGame = new QPushButton(QStringLiteral("为本届运动会作准备"), m_frame);
    m_cmdUp = new QPushButton(QStringLiteral("网络备份"), m_frame);
    m_lbl6 = new QLabel(QStringLiteral("运动会基本设置（项目定义、纪录设置、组别设置、项目设置等）备份到澄川服务器上"), m_frame);
    m_lbl6->setWordWrap(true);
    m_lbl7 = new QLabel(QStringLiteral("下一届运动会用软件，下载备份的设置，根据新规程做相应的改动即可开始..."), m_frame);
    m_lbl7->setWordWrap(true);
    m_PB = new QProgressBar(m_frame);
    m_PB->hide();

    // These stay hidden until load() finds broken records. The box is still read by the checks and
    // by plan() while hidden.
    m_lblGameNameJC->hide();
    m_txtGameNameJC->hide();
    m_lblJCNote->hide();
    // Each mode shows one of the two buttons, so cmdNewGameClick() belongs to the new-meet mode
    // and cmdUpClick() to the close-out.
    m_cmdNewGame->setVisible(!m_closeOut);
    m_cmdUp->setVisible(m_closeOut);
    m_lbl6->setVisible(m_closeOut);
    m_lbl7->setVisible(m_closeOut);
}

void frmFinish::layOut()
{
    auto *old = new QGridLayout(m_frOld);
    old->addWidget(new QLabel(QStringLiteral("全名："), m_frOld), 0, 0);
    old->addWidget(m_txtOGameName, 0, 1);
    old->addWidget(m_lblGameNameJC, 1, 0);
    old->addWidget(m_txtGameNameJC, 1, 1);
    old->addWidget(m_lblJCNote, 2, 0, 1, 2);
    old->setColumnStretch(1, 1);

    auto *next = new QGridLayout(m_frNew);
    next->addWidget(new QLabel(QStringLiteral("全名："), m_frNew), 0, 0);
    next->addWidget(m_txtGameName, 0, 1, 1, 3);
    next->addWidget(new QLabel(QStringLiteral("比赛日期："), m_frNew), 1, 0);
    auto *days = new QHBoxLayout;
    days->addWidget(m_dateS);
    days->addWidget(new QLabel(QStringLiteral("至"), m_frNew));
    days->addWidget(m_dateE);
    days->addStretch();
    next->addLayout(days, 1, 1, 1, 3);
    next->addWidget(finishRedNote(QStringLiteral("（设置大约的比赛日期，以后可再修改）"), m_frNew), 2, 1, 1, 3);
    next->setColumnStretch(1, 1);

    // The stretches on both sides centre whichever button is visible, since the hidden one takes
    // no room.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdNewGame);
    buttons->addWidget(m_cmdUp);
    buttons->addStretch();

    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_frOld);
    frameLayout->addWidget(m_frNew);
    frameLayout->addWidget(m_lbl6);
    frameLayout->addWidget(m_lbl7);
    frameLayout->addWidget(m_PB);
    frameLayout->addLayout(buttons);

    auto *all = new QVBoxLayout(this);
    all->addWidget(m_frame);
    // Wide enough for the short-name note on one line.
    m_frame->setMinimumWidth(m_lblJCNote->fontMetrics().horizontalAdvance(m_lblJCNote->text()) + 80);
}

// ---- Load ----------------------------------------------------------------------------------

void frmFinish::load()
{
    // This reference belongs to the session now open, so it must not be kept: cmdNewGameClick()
    // replaces that session.
    DataAccess &da = m_ctx.TheMeetDb->data();
    const SettingsRows rows(da);
    const QString dateS = rows.read(SysRowKey::byNameOnly(QStringLiteral("dateS")));
    const QString dateE = rows.read(SysRowKey::byNameOnly(QStringLiteral("dateE")));
    m_venue = rows.read(SysRowKey::byTypeOnly(QStringLiteral("地点")));
    // The length of the old meet becomes the proposed length of the new one. With a span of 2, a
    // start on 10 May gives an end on 12 May.
    m_span = meetSpanDays(dateS, dateE);
    const QDate start = defaultNewMeetStart(m_closeOut, m_hooks.today(), dateS);
    setDates(start, start.addDays(m_span));
    m_txtOGameName->setText(m_ctx.CurGameName);

    // The list reads the records as the results stand now; a rebuild that failed leaves the
    // last one, which the log explains.
    BuildRecordStats(da);
    // The flag is passed to the name checks as well as deciding whether the short-name row
    // appears, so the two agree.
    m_recordsExist = ListMeetRecords(da, m_vsFlx) > 0;
    if (m_recordsExist) {
        MarkRecordGroups(m_vsFlx);
        m_lblGameNameJC->show();
        m_txtGameNameJC->show();
        m_lblJCNote->show();
    }
}

// ---- Dates ---------------------------------------------------------------------------------

void frmFinish::setDates(const QDate &start, const QDate &end)
{
    // Setting either date can raise dateChanged, which would call startChanged() or endChanged()
    // and from there setDates() again. The flag makes both handlers return at once.
    m_settingDates = true;
    m_dateS->setDate(start);
    // The minimum first, so that the end is never held below it on its way.
    m_dateE->setLeastDate(start);
    m_dateE->setDate(end);
    m_settingDates = false;
}

void frmFinish::startChanged()
{
    if (m_settingDates)
        return;
    // Moving the start carries the end along at the old meet's length: a span of 3 and a start on
    // 5 June give 8 June. As endChanged() does not alter the span, an end picked by hand is
    // replaced here.
    const QDate start = m_dateS->date();
    setDates(start, start.addDays(m_span));
}

void frmFinish::endChanged()
{
    if (m_settingDates)
        return;
    const QDate start = m_dateS->date();
    if (!newMeetEndTooFar(start, m_dateE->date()))
        return;
    MsgBoxEx(QStringLiteral("可能无效的比赛时间！"), MsgOkOnly, MsgTitleNote);
    // A refused end falls back to the day after the start, not to the loaded span: for a start on
    // 1 June it becomes 2 June.
    setDates(start, start.addDays(1));
}

// ---- Checks and preparation ----------------------------------------------------------------

bool frmFinish::checkBeforePreparation()
{
    // Dates are checked first, and a fault there leaves the name boxes untouched.
    if (!CheckMeetDates(m_dateS->date(), m_dateE->date()))
        return false;
    // The check gets its input as plain values, including today's date from the hook, so a test
    // can fix the day.
    MeetNamesCheck check;
    check.recordsExist = m_recordsExist;
    check.shortName = m_txtGameNameJC->text();
    check.newName = m_txtGameName->text();
    check.openMeetName = m_ctx.CurGameName;
    check.start = m_dateS->date();
    check.today = m_hooks.today();
    check.closeOut = m_closeOut;
    // The new meet of this program folder archives here; the online backup's copy does not.
    if (!m_closeOut)
        check.appPath = m_ctx.AppPath;
    const MeetNamesFault fault = CheckMeetNames(check);
    // The names are copied back from the check so that the boxes, and with them plan(), hold what
    // was checked. After a short-name fault the new name keeps the text the user typed.
    m_txtGameNameJC->setText(check.shortName);
    if (fault != MeetNamesFault::ShortName)
        m_txtGameName->setText(check.newName);
    // The focus goes to the box that has to be corrected; for other faults it stays where it is.
    if (fault == MeetNamesFault::ShortName)
        m_txtGameNameJC->setFocus();
    else if (fault == MeetNamesFault::GameName || fault == MeetNamesFault::ArchiveFolder)
        m_txtGameName->setFocus();
    return fault == MeetNamesFault::None;
}

NewMeetPlan frmFinish::plan() const
{
    NewMeetPlan p;
    p.name = m_txtGameName->text();
    p.start = m_dateS->date();
    p.end = m_dateE->date();
    // This is a pointer to the window's own grid, not a copy, so a plan must not outlive the
    // window.
    p.records = &m_vsFlx;
    p.venue = m_venue;
    p.shortName = m_txtGameNameJC->text();
    return p;
}

bool frmFinish::reopenSession()
{
    // The context takes ownership of the new session. The factory hook must be set, which
    // cmdNewGameClick() tests before it ends anything.
    m_ctx.TheMeetDb = std::shared_ptr<MeetDb>(m_hooks.makeSession(m_ctx));
    return m_ctx.TheMeetDb->ABC(QString());
}

void frmFinish::cmdNewGameClick()
{
    // Without a factory the old session is left running, because nothing could be opened in its
    // place.
    if (!checkBeforePreparation() || !m_hooks.makeSession)
        return;

    // The open session writes the whole meet back over the master when it ends, so it ends
    // first; the preparation then works in a session of its own, and only after it the
    // program's session opens again. Two sessions never hold the master at once.
    m_ctx.TheMeetDb->ClassTerminate();
    // The result of the save is read after the session has ended but before the pointer is
    // dropped; one line later there is no object to ask.
    const bool saved = m_ctx.TheMeetDb->DbSaved();
    // From here until reopenSession() the context has no session, so nothing in between may use
    // TheMeetDb.
    m_ctx.TheMeetDb.reset();
    if (!saved) {
        // The session has said why; its working copy holds the meet and is resumed.
        reopenSession();
        return;
    }

    // Override cursors are stacked, so this one needs exactly one restore. No path returns in
    // between, and the restore comes before the message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const NewMeetPlan newMeet = plan();
    QString why;
    const bool prepared = PrepareNewMeet(m_ctx, m_hooks.makeSession, QString(), newMeet, &why);
    // The session is opened again even after a failed preparation, so the program is not left with
    // an empty pointer.
    const bool reopened = reopenSession();
    // The program takes on the new name and opens the sub-event names when both steps worked;
    // otherwise the current name stays as it was.
    if (prepared && reopened) {
        m_ctx.CurGameName = newMeet.name;
        if (m_hooks.openSubEventNames)
            m_hooks.openSubEventNames(true);
        // An empty result is logged and nothing more, since the meet itself has been prepared by
        // then.
        if (FinishBackUpFlag(m_ctx.TheMeetDb->data(), m_ctx.OnlineUser, QStringLiteral("0")).isEmpty())
            qWarning("the online-backup flag could not be reset");
    }
    QApplication::restoreOverrideCursor();
    if (!prepared) {
        MsgBoxEx(msgLines({QStringLiteral("为本届运动会作准备失败！"), why, QStringLiteral("运动会数据没有改变。")}),
                 MsgCritical, MsgTitleNote);
        return;
    }
    // Closing goes through closeEvent(), which clears the finish mode.
    close();
}

void frmFinish::cmdUpClick()
{
    if (!m_hooks.onlineBackup) {
        MsgBoxEx(QStringLiteral("“网络备份”功能在本版本中尚未提供。"), MsgInformation, MsgTitleNote);
        return;
    }
    // The backup uses the same date and name checks as the preparation, and the hook receives the
    // window so that it can read the boxes.
    if (checkBeforePreparation())
        m_hooks.onlineBackup(this);
}

// ---- Unload --------------------------------------------------------------------------------

// Escape closes the window the way its close box does, with the unload's checks.
void frmFinish::reject()
{
    close();
}

void frmFinish::closeEvent(QCloseEvent *event)
{
    if (!m_closeOut) {
        // In this mode the finish mode is cleared on every close, whether a meet was prepared or
        // the user just left.
        m_ctx.FinishMode.clear();
    } else {
        // The question is asked while the frame is disabled. The second button, No, is the
        // default, so pressing Enter keeps the window open.
        if (!m_frame->isEnabled()
            && MsgBoxEx(QStringLiteral("正在向澄川服务器备份运动会基本设置...") + MsgBr2 + QStringLiteral("操作未完成！强行退出吗？"),
                        MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote)
                   == MsgNo) {
            event->ignore();
            return;
        }
        m_frame->setEnabled(true);
        QCoreApplication::processEvents();
        // The exit does not offer the close-out again in this run.
        m_ctx.FinishOffered = true;
    }
    // The help views are closed after the question, so a refused close leaves them open.
    if (m_services)
        m_services->CloseHelpViews();
    // Accepted here rather than through QDialog, whose close goes back through reject().
    event->accept();
}
