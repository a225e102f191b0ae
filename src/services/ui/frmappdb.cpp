/*
 * Uploads a meet's basic data to the cloud service from a small fixed window, after fetching a
 * guide file if the publishing folder lacks it. The button's handler gives BasicUpload a set of
 * hooks, through which the upload moves the bar, locks the controls, waits before a retry and
 * closes the window. Events may run while a request or a pause waits, so the window can be closed,
 * or even deleted, under a method still at work. The flags and guarded pointers exist for that,
 * and code after such a wait tests them before touching a member.
 */
#include "services/ui/frmappdb.h"

#include "core/appcontext.h"
#include "core/fileutil.h"
#include "core/msgbox.h"
#include "documents/athevents.h"
#include "documents/ui/bridgeui.h"
#include "online/zevxmlhttp.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmApp_DB::frmApp_DB(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_context(context)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__【$】 基础数据上传").replace(QLatin1Char('$'), QStringLiteral("微信发布系统")));
    m_lbGameName = new QLabel(ctx.CurGameName, this);
    QFont nameFont = m_lbGameName->font();
    nameFont.setPointSize(nameFont.pointSize() + 4);
    nameFont.setBold(true);
    m_lbGameName->setFont(nameFont);
    m_lbGameName->setAlignment(Qt::AlignCenter);
    m_lbGameName->setWordWrap(true);
    m_lbInfo = new QLabel(QStringLiteral("把本运动会的组别、项目、赛程、参赛单位、运动员、分组和成绩等基础数据上传到云服务，"
                                         "供微信发布成绩和云裁判使用。\r\n赛前编排有变动、或换用另一台电脑录入成绩后，请重新上传一次。"),
                          this);
    m_lbInfo->setWordWrap(true);
    m_chkSG = new QCheckBox(QStringLiteral("保留网上已发布信息"), this);
    m_cmdAppDBUp = new QPushButton(QStringLiteral("基础数据上传"), this);
    m_cmdAppDBUp->setCursor(Qt::PointingHandCursor);
    m_cmdAppDBUp->setAutoDefault(true);
    m_cmdAppDBUp->setDefault(true);
    m_cmdAppDBUp->setMinimumSize(m_cmdAppDBUp->sizeHint().width() + 24, m_cmdAppDBUp->sizeHint().height() * 5 / 4);
    m_PB = new QProgressBar(this);
    m_PB->setRange(0, 100);
    m_PB->setValue(0);
    m_lbPB = new QLabel(this);
    m_lbPB->setWordWrap(true);
    m_lbPB->setAlignment(Qt::AlignCenter);
    m_lbPB->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_chkSG);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdAppDBUp);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(m_lbGameName);
    layout->addWidget(m_lbInfo);
    layout->addLayout(buttons);
    layout->addWidget(m_PB);
    layout->addWidget(m_lbPB);
    setTabOrder(m_chkSG, m_cmdAppDBUp);
    connect(m_cmdAppDBUp, &QPushButton::clicked, this, [this] { cmdAppDBUp_Click(); });

    m_http = makeServicesHttpClient(context, this);
    m_chkSG->setChecked(keepPublishedByDefault(m_da, servicesNow(context).date()));

    // The tool window of an earlier version is gone; a link in its place is removed as a link.
    QStringList failures;
    if (!RemoveTreeWithin(ctx.AppPath, QStringLiteral("特殊功能"), &failures))
        qWarning("frmApp_DB: %s", qPrintable(failures.join(QStringLiteral("; "))));
    QDir().mkpath(publishingFolder(ctx));

    const QRect room = servicesScreenRoom(this);
    // A fixed window as tall as its wrapped texts need at its width (the last caption may take
    // two lines).
    m_lbPB->setMinimumHeight(m_lbPB->fontMetrics().lineSpacing() * 2 + 4);
    // The screen's limit wins over the wanted 680: room 1000 wide gives 680, room 700 wide gives
    // 660.
    const int width = std::min(room.width() - 40, std::max(minimumSizeHint().width(), 680));
    setFixedSize(width, std::max(minimumSizeHint().height(), layout->totalHeightForWidth(width)));
    move(room.center() - rect().center());

    // The controls stay off until fetchGuide turns them on again. The fetch is queued, not called,
    // so that the constructor returns before the download starts.
    if (!QFileInfo::exists(publishingFolder(ctx) + QLatin1Char('/') + PublishingGuideName)) {
        setControlsEnabled(false);
        showProgress(0, QStringLiteral("正下载必要文件，请稍候..."));
        QTimer::singleShot(0, this, &frmApp_DB::fetchGuide);
    }
}

frmApp_DB::~frmApp_DB() = default;

void frmApp_DB::fetchGuide()
{
    // Once per window: the timer's call may come while a direct call is still fetching.
    if (m_guideAsked)
        return;
    m_guideAsked = true;
    const QString guide = publishingFolder(m_ctx) + QLatin1Char('/') + PublishingGuideName;
    // The controls come back on here too, since the constructor may have turned them off while the
    // guide was still missing.
    if (QFileInfo::exists(guide) || !m_http) {
        setControlsEnabled(true);
        return;
    }
    const HttpOutcome outcome = m_http->DownFile(PublishingGuideUrl, guide, kPublishingGuideTimeoutMs,
                                                 DownloadBounds{kPublishingGuideMaxBytes, kPublishingGuideTotalMs});
    // Leaves without touching a member: closeEvent deletes the client even while its request
    // waits, and the window may be gone with it.
    if (outcome.kind == HttpOutcome::Released)
        return;
    setControlsEnabled(true);
    // Without the guide the upload still works: the operator is told and may go on.
    showProgress(0, outcome.kind == HttpOutcome::End ? QStringLiteral("获取必要文件成功！")
                                                     : QStringLiteral("获取必要文件失败！仍可上传基础数据，使用说明可稍后再取。"));
}

void frmApp_DB::setControlsEnabled(bool on)
{
    m_chkSG->setEnabled(on);
    m_cmdAppDBUp->setEnabled(on);
}

void frmApp_DB::showProgress(int value, const QString &caption)
{
    m_PB->setValue(value);
    m_lbPB->setText(caption);
}

// The caller's bridge goes first. The window's own is built at the first need and kept, so later
// uploads use the same one.
DocBridge &frmApp_DB::bridge()
{
    if (m_context.bridge)
        return *m_context.bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

bool frmApp_DB::pauseForRetry(int ms)
{
    if (retryPause)
        return retryPause(ms) && !m_closing;
    // The window may be closed, and deleted, during the pause.
    const QPointer<frmApp_DB> self(this);
    // The loop lives on the stack, and m_pause lets closeEvent end it early. The timer has the
    // loop as its context, so it cannot fire into a loop that is gone. After the wait, self is
    // tested before m_pause is reset, as m_pause belongs to the window.
    QEventLoop loop;
    m_pause = &loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    if (!self)
        return false;
    m_pause = nullptr;
    return !m_closing;
}

BasicUpload::Outcome frmApp_DB::cmdAppDBUp_Click()
{
    // Stops a second upload from starting inside the first one's waits, also when the method is
    // called directly and not by the button. Once the window has closed, m_http is null and
    // nothing starts.
    if (m_uploading || !m_http)
        return BasicUpload::Stopped;
    m_uploading = true;
    BasicUploadHooks hooks;
    hooks.progress = [this](int value, const QString &caption) { showProgress(value, caption); };
    hooks.busy = [this](bool on) { setControlsEnabled(!on); };
    hooks.pause = [this](int ms) { return pauseForRetry(ms); };
    // Queued, so that the window does not close inside the upload's own call of this hook.
    hooks.close = [this] { QTimer::singleShot(0, this, &QWidget::close); };
    hooks.meetName = m_lbGameName->text();
    hooks.bridge = &bridge();
    BasicUpload upload(m_ctx, m_da, *m_http, hooks);
    // Closing the window during a request or a pause ends the upload, and may delete the window.
    const QPointer<frmApp_DB> self(this);
    const BasicUpload::Outcome outcome = upload.run(m_chkSG->isChecked());
    if (self)
        m_uploading = false;
    return outcome;
}

void frmApp_DB::closeEvent(QCloseEvent *event)
{
    // Set before the pause is ended, so that pauseForRetry wakes to find it and returns false,
    // which tells the upload not to retry.
    m_closing = true;
    if (m_pause)
        m_pause->quit();
    // A request still waiting ends at once and does nothing more.
    delete m_http;
    QString error;
    // A failure here is logged and does not keep the window open.
    if (!BuildAthEvents(m_ctx, m_da, false, &error))
        qWarning("frmApp_DB: %s", qPrintable(error));
    event->accept();
    emit closed();
}
