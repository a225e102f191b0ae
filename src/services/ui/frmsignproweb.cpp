/*
 * Builds the window that prepares a meet's online sign-up and starts its steps. The constructor
 * creates and arranges the controls, then load() fills them from the meet database; from there the
 * operator sets the deadline, password mode and options. The step buttons gather that state into a
 * request, add callbacks to this window and hand both to the services that create the site and the
 * documents. m_teams mirrors the grid's rows and feeds the password work, so LoadTeam has to
 * follow a change to the teams. SetBusy and EndBusy bracket the long calls; a call that comes back
 * as Released must leave the window's members alone. The settings shown are written on closing.
 */
#include "services/ui/frmsignproweb.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/msgbox.h"
#include "documents/ui/bridgeui.h"
#include "entries/signworkbook.h"
#include "entries/ui/frmsignproinfo.h"
#include "meetdb/meetdb.h"
#include "online/zevxmlhttp.h"
#include "platform/gridtitles.h"
#include "platform/twips.h"
#include "platform/ui/datefield.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "services/blankwordforms.h"
#include "services/passworddocs.h"
#include "services/signupcreation.h"
#include "services/teampasswords.h"
#include "services/ui/frmsignwebed.h"
#include "services/ui/signupoptionspane.h"
#include "setup/regulations.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSignProWebVideo = QStringLiteral("032 报名_报名系统");
// Team names wider than this (code-page-936 bytes) are drawn smaller to fit the column.
constexpr int kSignProWebNameBytes = 8;
constexpr double kSignProWebSmallPoints = 9;
// The hints under the steps.
constexpr double kSignProWebHintPoints = 9;

// An invalid colour or a points value of 0 leaves that part of the label's inherited look alone,
// so callers pass only what differs.
QLabel *signProWebLabel(const QString &text, QWidget *parent, const QColor &colour = QColor(), double points = 0)
{
    // The hint texts carry CR LF pairs; two of them in a row become two line feeds, which show as
    // one blank line between the sentences.
    auto *label = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), parent);
    if (points > 0) {
        QFont font = label->font();
        font.setPointSizeF(points);
        label->setFont(font);
    }
    if (colour.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    return label;
}

QLabel *signProWebArrow(QWidget *parent)
{
    auto *arrow = new QLabel(QStringLiteral("→"), parent);
    QFont font = arrow->font();
    // Scaled from the label's own font, so the arrow keeps its proportion to the text when the
    // application font changes.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    arrow->setFont(font);
    arrow->setAlignment(Qt::AlignCenter);
    return arrow;
}

} // namespace

// The window is made without a parent and keeps references to the context and the meet's data, so
// both have to outlive it.
QWidget *newFrmSignProWeb(const ServicesWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmSignProWeb(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

// The order of the calls matters: layOut() itself creates the password group and the step buttons,
// InitFormUI takes m_imgV, and load() writes into nearly all of these controls, so it comes after
// them.
frmSignProWeb::frmSignProWeb(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_context(context)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__创建网络报名系统"));
    buildControls();
    layOut();
    if (m_context.services)
        m_context.services->InitFormUI(this, kSignProWebVideo, QString(), m_imgV, nullptr);
    m_http = makeServicesHttpClient(m_context, this);
    load();

    // As large as the contents (with the requirement grid its timer shows in a moment), within
    // the screen, over its middle.
    const QRect room = servicesScreenRoom(this);
    QSize want = sizeHint().expandedTo(minimumSizeHint());
    // While the pane's timer is still running, the size hint leaves out the requirement grid and
    // its label. Their heights and two layout spacings are added by hand, or the window would be
    // too short once they appear.
    if (m_pane->tmLoad.isActive())
        want.rheight() += m_pane->fgA()->minimumHeight() + m_pane->lbA()->sizeHint().height() + 2 * layout()->spacing();
    // The height is at least nine tenths of the room and stops 30 pixels short of it. With a room
    // 1000 high, a wish of 700 gives 900 and a wish of 1200 gives 970.
    resize(std::min(want.width(), room.width()), std::min(std::max(want.height(), room.height() * 9 / 10), room.height() - 30));
    centreOnOwner(this);
}

// The override cursor belongs to the whole application. closeEvent already ends the busy state, so
// this takes effect when the window is destroyed without being closed, where the hourglass would
// otherwise stay on.
frmSignProWeb::~frmSignProWeb()
{
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

// ---- Building -------------------------------------------------------------------------------

void frmSignProWeb::buildControls()
{
    m_frame = new QWidget(this);

    m_fgU = new GridView(m_frame);
    GridModel &g = m_fgU->model();
    g.setRedraw(false);
    // Widths are in twips and follow the order of TeamColumn. The zero entries belong to the
    // columns hidden just below, which still carry their texts.
    const int widths[TeamColumns] = {1100, 1900, 0, 900, 0, 0, 0};
    startTitledGrid(g,
                    {QStringLiteral("组别"), unitWord(false), QStringLiteral("用户名"), QStringLiteral("密码"), QStringLiteral("gID"),
                     QStringLiteral("tID"), QStringLiteral("WebSign")},
                    widths);
    for (const int c : {ColUser, ColGID, ColTID, ColWebSign})
        g.setColHidden(c, true);
    g.setRowHeight(0, g.rowHeightMin() * 6 / 5);
    g.setMergeMode(GridMergeMode::Free);
    g.setMergeCol(ColGroup, true);
    g.setMergeCol(ColTeam, true);
    g.setColAlignment(ColGroup, GridAlign::CenterCenter);
    g.setColAlignment(ColPassword, GridAlign::CenterCenter);
    g.setRedraw(true);
    // The scroll bar's width is reserved even while no bar is showing, so that its appearance does
    // not cover part of the last column.
    int gridWidth = 2 * m_fgU->frameWidth() + m_fgU->verticalScrollBar()->sizeHint().width() + 2;
    // The password column counts although the uniform mode hides it (1100 + 1900 + 900 twips), so
    // switching the mode back needs no wider grid.
    for (const int c : {ColGroup, ColTeam, ColPassword})
        gridWidth += twipsToPixels(widths[c]);
    m_fgU->setMinimumWidth(gridWidth);
    connect(m_fgU, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgU, oldTop); });

    m_lbDate = signProWebLabel(QStringLiteral("报名截止日期："), m_frame);
    m_DateBM = new DateField(m_frame);
    m_cmdModifySeDate = new QPushButton(QStringLiteral("修改报名\n截止日期"), m_frame);
    m_cmdModifySeDate->setToolTip(QStringLiteral("延长网络报名截止日期，或提前关闭网络报名"));
    connect(m_cmdModifySeDate, &QPushButton::clicked, this, &frmSignProWeb::cmdModifySeDate_Click);

    m_pane = new SignupOptionsPane(m_da, m_ctx, m_frame);
    // Two groups under the headers before the grid scrolls, so that the window fits a small screen.
    GridView *fgA = m_pane->fgA();
    fgA->setMinimumHeight(4 * fgA->rowHeightPx(0) + 2 * fgA->frameWidth() + 2);
    connect(m_pane, &SignupOptionsPane::schoolMeetChanged, this, &frmSignProWeb::schoolMeetChanged);

    // Parented to the window and not to m_frame: SetBusy disables the frame, and the status text
    // has to stay readable just then.
    m_lbS = signProWebLabel(QString(), this, Qt::blue);
    m_imgV = new QToolButton(this);
    m_imgV->setText(QStringLiteral("视频"));
    // Starts hidden. This class never shows the button itself; it only passes it to InitFormUI.
    m_imgV->setVisible(false);
}

// Called from layOut(), so the radio buttons and m_cmdPWS do not exist until then. m_frame must
// already be there as their parent.
QWidget *frmSignProWeb::buildPasswordFrame()
{
    m_fraPWD = new QGroupBox(unitWord(false) + QStringLiteral(" 密码"), m_frame);
    m_optUniform = new QRadioButton(QStringLiteral("1、统一用初始密码"), m_fraPWD);
    m_optRandom = new QRadioButton(QStringLiteral("2、随机密码（6位数字）"), m_fraPWD);
    // Shows the actual initial password from the settings, the same value the creation and the
    // password documents are given later.
    QLabel *initial = signProWebLabel(signUpInitialPassword(m_context.settings), m_fraPWD, Qt::red);
    QFont bold = initial->font();
    bold.setBold(true);
    initial->setFont(bold);
    m_cmdPWS = new QPushButton(QStringLiteral("重置密码"), m_fraPWD);
    m_cmdPWS->setToolTip(QStringLiteral("双击重新生成参赛队随机密码"));
    // No clicked signal is connected for this button. The event filter is its only way to act,
    // which is why a single click does nothing.
    m_cmdPWS->installEventFilter(this);

    auto *grid = new QGridLayout(m_fraPWD);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    grid->addWidget(m_optUniform, 0, 0);
    grid->addWidget(initial, 0, 1);
    grid->addWidget(signProWebLabel(QStringLiteral("（不推荐用）"), m_fraPWD), 0, 2);
    grid->addWidget(signProWebLabel(QStringLiteral("首次登录后，需修改“初始密码”才可报名"), m_fraPWD, Qt::darkGray), 1, 0, 1, 3);
    grid->addWidget(m_optRandom, 2, 0);
    grid->addWidget(signProWebLabel(QStringLiteral("（推荐用）"), m_fraPWD), 2, 1, 1, 2);
    grid->addWidget(signProWebLabel(QStringLiteral("无需修改密码即可报名"), m_fraPWD, Qt::darkGray), 3, 0, 1, 3);
    grid->addWidget(m_cmdPWS, 0, 3, 4, 1, Qt::AlignVCenter);
    grid->setColumnStretch(2, 1);
    // A change of mode makes both buttons emit toggled, one going off and one going on. Acting
    // only on the one going on runs passwordModeChanged once for each change.
    for (QRadioButton *option : {m_optUniform, m_optRandom})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                passwordModeChanged();
        });
    return m_fraPWD;
}

// Creates the three step buttons and the QR code box along with their layout. Like
// buildPasswordFrame it runs inside layOut(), before the tab order that names these controls.
QLayout *frmSignProWeb::buildSteps()
{
    m_cmdCreate = new QPushButton(QStringLiteral("创建网络报名"), m_frame);
    m_chkEWM = new QCheckBox(QStringLiteral("二维码报名"), m_frame);
    m_chkEWM->setChecked(true);
    m_cmdWordPWDs = new QPushButton(QStringLiteral("生成密码表"), m_frame);
    m_cmdOutWordTable = new QPushButton(QStringLiteral("空白报名表(草稿)"), m_frame);
    for (QPushButton *b : {m_cmdCreate, m_cmdWordPWDs, m_cmdOutWordTable}) {
        b->setMinimumHeight(twipsToPixels(500));
        b->setMinimumWidth(b->sizeHint().width() + 16);
        b->setAutoDefault(false);
    }
    connect(m_cmdCreate, &QPushButton::clicked, this, &frmSignProWeb::cmdCreate_Click);
    connect(m_cmdWordPWDs, &QPushButton::clicked, this, &frmSignProWeb::cmdWordPWDs_Click);
    connect(m_cmdOutWordTable, &QPushButton::clicked, this, &frmSignProWeb::cmdOutWordTable_Click);

    auto *passwords = new QVBoxLayout;
    passwords->setSpacing(2);
    passwords->addWidget(m_chkEWM, 0, Qt::AlignHCenter);
    passwords->addWidget(m_cmdWordPWDs);
    passwords->addWidget(signProWebLabel(QStringLiteral("打印《密码表》裁剪分发\r\n\r\n或者截图单独分发"), m_frame, Qt::darkBlue,
                                         kSignProWebHintPoints), 0,
                         Qt::AlignHCenter);
    passwords->addStretch(1);

    auto *row = new QHBoxLayout;
    row->addWidget(m_cmdCreate, 0, Qt::AlignTop);
    row->addWidget(signProWebArrow(m_frame), 0, Qt::AlignTop);
    row->addLayout(passwords);
    row->addWidget(signProWebArrow(m_frame), 0, Qt::AlignTop);
    row->addWidget(m_cmdOutWordTable, 0, Qt::AlignTop);
    row->addSpacing(16);
    row->addWidget(signProWebLabel(QStringLiteral("根据生成的《密码表》文件\r\n\r\n登录各组别【测试专用】队\r\n\r\n测试/熟悉 网络报名\r\n\r\n"
                                                  "检查各组别项目是否齐全、报名限制是否正确"),
                                   m_frame, Qt::darkBlue, kSignProWebHintPoints),
                   0, Qt::AlignTop);
    row->addStretch(1);

    auto *steps = new QVBoxLayout;
    steps->setSpacing(4);
    steps->addWidget(signProWebLabel(QStringLiteral("完成设置，按下面步骤操作："), m_frame));
    steps->addLayout(row);
    return steps;
}

// Finishes the building as well as arranging: the password group and the steps are created on the
// way. The tab order therefore has to come last, when every widget it lists exists.
void frmSignProWeb::layOut()
{
    auto *top = new QHBoxLayout;
    top->addWidget(m_lbDate);
    top->addWidget(m_DateBM);
    top->addWidget(m_cmdModifySeDate);
    top->addSpacing(16);
    top->addWidget(buildPasswordFrame());
    top->addStretch(1);

    auto *right = new QVBoxLayout;
    right->addLayout(top);
    right->addWidget(m_pane, 1);
    right->addLayout(buildSteps());

    auto *frame = new QHBoxLayout(m_frame);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_fgU);
    frame->addSpacing(8);
    frame->addLayout(right, 1);

    auto *status = new QHBoxLayout;
    status->addWidget(m_lbS, 1);
    status->addWidget(m_imgV);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_frame, 1);
    layout->addLayout(status);
    // Keeps one line of text plus 4 pixels free, so the contents above do not move when a status
    // text comes or goes.
    m_lbS->setMinimumHeight(m_lbS->fontMetrics().height() + 4);

    // The keyboard goes as the eye does: the teams, the deadline, the passwords, the options,
    // then the steps.
    const QList<QWidget *> order = {m_fgU, m_DateBM, m_cmdModifySeDate, m_optUniform, m_optRandom, m_cmdPWS,
                                    m_pane->chkMidPri(), m_pane->chkNewTeam(), m_pane->fgP(), m_pane->chkPTS(0),
                                    m_pane->chkPTS(1), m_pane->chkPTS(2), m_pane->fgT(), m_pane->fgA(), m_cmdCreate,
                                    m_chkEWM, m_cmdWordPWDs, m_cmdOutWordTable};
    // setTabOrder links just two widgets, so the chain is made pair by pair: the teams to the
    // deadline, the deadline to its button, and so on down the list.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// ---- Loading ----------------------------------------------------------------------------------

void frmSignProWeb::load()
{
    m_lbS->clear();
    // Written into the shared context, so code elsewhere that reads GameCode from it sees this
    // meet's stored code from now on.
    m_ctx.GameCode = storedWebCode(m_da);
    // The options, the staff summary and the school-meet handling (which loads fgA).
    m_pane->load();
    (m_pane->options().randomPasswords ? m_optRandom : m_optUniform)->setChecked(true);
    // toggled comes only with a change. When the right button is already checked, setChecked emits
    // nothing, so the password column is brought into line by a direct call.
    passwordModeChanged();
    LoadTeam();
    // Without a stored deadline the picker starts at today's date as the context gives it.
    m_DateBM->setDate(readSignBookDeadline(m_da).value_or(servicesNow(m_context).date()));
}

// Replaces m_teams and the grid's rows together, so list entry i is always grid row i + 1 below
// the header. When the read fails, both keep their former contents.
void frmSignProWeb::LoadTeam()
{
    QString error;
    const auto teams = readSignTeams(m_da, &error);
    if (!teams) {
        MsgBoxEx(msgLines({QStringLiteral("参赛单位不能读取！"), error}), MsgCritical, MsgTitleNote);
        return;
    }
    m_teams = *teams;
    GridModel &g = m_fgU->model();
    g.setRedraw(false);
    g.setRows(1 + int(m_teams.size()));
    for (int i = 0; i < m_teams.size(); ++i) {
        const SignTeamRow &t = m_teams.at(i);
        const int r = i + 1;
        // The order must match TeamColumn, because the loop uses the column number as the index
        // into this array.
        const QString texts[TeamColumns] = {t.gName, t.tName, t.sUser, t.sPassword, QString::number(t.gID),
                                            QString::number(t.tID), t.WebSign};
        for (int c = 0; c < TeamColumns; ++c)
            g.setText(r, c, texts[c]);
        // The group cell also carries tAName, which has no column of its own here.
        g.setCellData(r, ColGroup, t.tAName);
        // Four Chinese characters take 8 bytes in code page 936 and keep the grid's font size;
        // five take 10 bytes and are drawn at 9 points.
        g.setFontSize(r, ColTeam, cp936Length(t.tName) > kSignProWebNameBytes ? kSignProWebSmallPoints : g.gridFontSize());
    }
    g.setRedraw(true);
}

// Only the column's visibility changes. The teams' own passwords stay in the grid and in m_teams,
// and show again when the random mode is chosen.
void frmSignProWeb::passwordModeChanged()
{
    m_fgU->model().setColHidden(ColPassword, m_optUniform->isChecked());
}

// The radio buttons lie outside the pane, so the pane's value of randomPasswords does not follow
// them and is replaced here. Code that stores or sends options should take them from this method
// and not from the pane.
SignupOptions frmSignProWeb::shownOptions() const
{
    SignupOptions options = m_pane->options();
    options.randomPasswords = m_optRandom->isChecked();
    return options;
}

// Rewrites a header cell and the title of m_fraPWD, which layOut() creates. The pane is connected
// earlier, in buildControls(), so it may signal only once the layout is done; load() comes after
// that.
void frmSignProWeb::schoolMeetChanged(bool schoolMeet)
{
    m_fgU->model().setText(0, ColTeam, unitWord(schoolMeet));
    m_fraPWD->setTitle(unitWord(schoolMeet) + QStringLiteral(" 密码"));
}

// ---- The busy state ---------------------------------------------------------------------------

void frmSignProWeb::SetBusy(const QString &text)
{
    // A lone "-" means busy without a new text, so whatever status is showing stays.
    if (text != QStringLiteral("-"))
        m_lbS->setText(text);
    m_frame->setEnabled(false);
    // Long work calls SetBusy again for each new status text. The cursor is pushed only the first
    // time, because EndBusy pops it once.
    if (!m_busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busy = true;
}

void frmSignProWeb::EndBusy()
{
    // May be called when nothing is busy: the text is cleared and the frame enabled, but the
    // cursor is popped only if SetBusy pushed one.
    m_lbS->clear();
    m_frame->setEnabled(true);
    if (m_busy)
        QApplication::restoreOverrideCursor();
    m_busy = false;
}

// ---- The steps --------------------------------------------------------------------------------

void frmSignProWeb::cmdCreate_Click()
{
    // The guard is needed although the frame is disabled while busy, since the password document's
    // recreate callback also calls this method. m_http turns null once closing has deleted the
    // client.
    if (m_busy || !m_http)
        return;
    SignupCreationHooks hooks;
    hooks.setBusy = [this](const QString &text) { SetBusy(text); };
    hooks.endBusy = [this] { EndBusy(); };
    hooks.LoadTeam = [this] { LoadTeam(); };
    hooks.focusDeadline = [this] { m_DateBM->setFocus(); };
    hooks.storeRequirements = [this] { return m_pane->storeRequirements(); };
    hooks.askNotice = [this] {
        return frmSignProInfo::ask(m_da, SignNoticeMode::WebSign, m_ctx.SoftTitle, m_context.services, this);
    };
    hooks.keepRegisteredTeams = [this](const QString &registered) {
        // The creation waits, hidden, while the operator chooses; the pointer is the usual one
        // over the choices.
        hide();
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        // The dialog runs between a matching push and pop of the cursor, so the hourglass
        // underneath is back afterwards and EndBusy still finds exactly its own entry.
        frmSignWebed dialog(m_da, registered, servicesNow(m_context).date(), this);
        const bool goOn = dialog.exec() == QDialog::Accepted;
        QApplication::restoreOverrideCursor();
        show();
        return goOn;
    };
    hooks.created = [this] { m_cmdWordPWDs->setEnabled(true); };

    // Takes the values as the window shows them at this moment, not the stored ones, which may be
    // older because this window writes its settings on closing.
    SignupCreationInput input;
    input.options = shownOptions();
    input.deadline = m_DateBM->date();
    input.now = servicesNow(m_context);
    input.initialPassword = signUpInitialPassword(m_context.settings);
    SignupCreation(m_ctx, m_da, *m_http, hooks).run(input);
}

void frmSignProWeb::cmdModifySeDate_Click()
{
    if (m_busy || !m_http)
        return;
    SetBusy(QStringLiteral("-"));
    const EntryDeadlineReply reply = sendEntryDeadline(*m_http, m_DateBM->date());
    // The client was deleted while the request waited, which means the window is closing.
    // closeEvent has already ended the busy state, so nothing is touched here.
    if (reply.outcome.kind == HttpOutcome::Released)
        return;
    EndBusy();
    if (reply.moved())
        MsgBoxEx(reply.text, MsgInformation, MsgTitleNote);
    else
        reportSignUpRequestFailure(reply.outcome, EntryDeadlineCode, QStringLiteral("A"));
}

void frmSignProWeb::cmdPWS_DblClick()
{
    if (m_busy)
        return;
    QString error;
    // The passwords are kept with the mode they were made in: a program that ends before the
    // window closes opens it again in that mode.
    const SignupOptions options = shownOptions();
    if (!ResetPws(m_da, m_teams, true, &error, [this, &options] { storeSignUpCodeAndOptions(m_da, m_ctx, options); }))
        MsgBoxEx(msgLines({QStringLiteral("参赛单位的密码未能保存！"), error}), MsgCritical, MsgTitleNote);
    // Reloaded whether or not the reset went through, so that the grid and m_teams show what the
    // database now holds.
    LoadTeam();
}

void frmSignProWeb::cmdWordPWDs_Click()
{
    if (m_busy)
        return;
    SignPasswordRequest request;
    // The teams as last read by LoadTeam. The mode, QR choice and deadline below come straight
    // from the controls, stored or not.
    request.teams = m_teams;
    request.uniform = m_optUniform->isChecked();
    request.qrCards = m_chkEWM->isChecked();
    request.deadline = m_DateBM->date();
    request.initialPassword = signUpInitialPassword(m_context.settings);
    request.now = servicesNow(m_context);
    // cmdCreate_Click returns at once while m_busy is set, so this callback has an effect only
    // after the busy callback has been called with false.
    request.recreate = [this] { cmdCreate_Click(); };
    request.busy = [this](bool busy) { busy ? SetBusy(QStringLiteral("-")) : EndBusy(); };
    MakeSignPasswordDocument(m_ctx, bridge(), m_da, request);
}

void frmSignProWeb::cmdOutWordTable_Click()
{
    if (m_busy)
        return;
    BlankWordFormsHooks hooks;
    // An empty text is the signal for the end of the work; any other text sets or replaces the
    // status.
    hooks.busy = [this](const QString &text) { text.isEmpty() ? EndBusy() : SetBusy(text); };
    OutWordTable(m_ctx, bridge(), m_da, hooks);
}

// The context's bridge goes first. Otherwise one is created at the first document and kept in
// m_ownBridge, so later documents of this window use the same one.
DocBridge &frmSignProWeb::bridge()
{
    if (m_context.bridge)
        return *m_context.bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

// ---- Closing ----------------------------------------------------------------------------------

bool frmSignProWeb::eventFilter(QObject *watched, QEvent *event)
{
    // 重置密码 renews passwords only on purpose: a double click, or Space or Enter on it.
    if (watched == m_cmdPWS && m_cmdPWS->isEnabled()) {
        // Returning true keeps the event from the button, so neither its own double-click handling
        // nor its own key handling runs in addition to the reset.
        if (event->type() == QEvent::MouseButtonDblClick) {
            cmdPWS_DblClick();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                cmdPWS_DblClick();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmSignProWeb::closeEvent(QCloseEvent *event)
{
    // Taken before the question box below, so the options stored are those shown when closing
    // began.
    const SignupOptions options = shownOptions();
    if (m_busy) {
        if (MsgBoxEx(QStringLiteral("软件正忙，操作未完成！强行退出该窗口吗？"), MsgYesNo | MsgQuestion | MsgDefaultButton2,
                     MsgTitleNote)
            != MsgYes) {
            event->ignore();
            return;
        }
        // Has to happen here: a request cut off by deleting the client returns without calling
        // EndBusy, and the hourglass would remain.
        EndBusy();
    }
    // A request still waiting ends at once and does nothing more.
    delete m_http;
    QString error;
    // A failed save is reported but does not keep the window open. By now the client is gone, so
    // staying open would leave the online buttons without effect.
    if (!storeSignUpWindowSettings(m_da, m_ctx, options, m_DateBM->date(), &error))
        MsgBoxEx(msgLines({QStringLiteral("网络报名的设置未能保存！"), error}), MsgCritical, MsgTitleNote);
    m_pane->storeRequirements();
    if (m_context.services)
        m_context.services->CloseHelpViews();
    event->accept();
}
