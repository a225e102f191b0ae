/*
 * Shows a relay cloud service's teams with their passwords and its rounds with their entry
 * deadlines, lets both be edited and exports password cards. Both grids are filled from the meet's
 * data first; a one-shot timer then announces the rounds to the service and takes in the passwords
 * it answers with. A typed password or deadline goes through request() while its cell is being
 * validated, and what the cell then shows is the value stored from the reply, or the old text.
 * Grid row r stands for element r - 1 of m_teams or m_rounds, so rows and lists must keep the same
 * order. OldCellText, FocusCtl and the enabled state of m_frame are shared by these steps.
 */
#include "services/ui/frmbcserver.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "documents/markuproutines.h"
#include "documents/ui/bridgeui.h"
#include "online/zevxmlhttp.h"
#include "platform/gridtitles.h"
#include "platform/twips.h"
#include "platform/ui/gridview.h"
#include "services/legorder.h"
#include "services/signupoptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The values are grid column numbers, and the last one in each enum is the column count that sizes
// the width arrays. Titles and widths are passed by position, so a new column needs its place in
// all three.
enum BcTeamColumn { BcTeamGroup, BcTeamName, BcTeamPassword, BcTeamColumns };
enum BcRoundColumn { BcRoundUnit, BcRoundEvent, BcRoundStart, BcRoundDeadline, BcRoundColumns };
constexpr int kBcLoadMs = 100;
// What the mask ##-## ##:## leaves when no digit is filled in: two blanks, a dash, five blanks, a
// colon, two blanks. It has to change together with the mask.
const QString kBcEmptyDeadline = QStringLiteral("  -     :  ");

// Sets a minimum width that holds all columns plus both frame edges, the vertical scroll bar and 4
// spare pixels. The widths are in twips and must repeat those given to startTitledGrid.
void fitRelayGridWidth(GridView *grid, std::initializer_list<int> widths)
{
    int width = 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width() + 4;
    for (const int w : widths)
        width += twipsToPixels(w);
    grid->setMinimumWidth(width);
}

} // namespace

frmBCServer::frmBCServer(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx), m_da(da),
      m_context(context)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("—接力棒次云服务管理"));
    m_frame = new QFrame(this);

    m_fgT = new GridView(m_frame);
    {
        GridModel &g = m_fgT->model();
        const int widths[BcTeamColumns] = {1200, 3700, 1100};
        startTitledGrid(g, {QStringLiteral("组别"), QStringLiteral("单位"), QStringLiteral("密码")}, widths);
        g.setMergeMode(GridMergeMode::Free);
        g.setMergeCol(BcTeamGroup, true);
        g.setColEditMask(BcTeamPassword, QStringLiteral("######"));
        g.setColLocked(BcTeamGroup, true);
        g.setColLocked(BcTeamName, true);
        g.setColAlignment(BcTeamPassword, GridAlign::CenterCenter);
        fitRelayGridWidth(m_fgT, {1200, 3700, 1100});
    }
    m_fgT->setEditable(true);

    m_fgE = new GridView(m_frame);
    {
        GridModel &g = m_fgE->model();
        const int widths[BcRoundColumns] = {1300, 3900, 800, 1500};
        startTitledGrid(g,
                        {QStringLiteral("单元"), QStringLiteral("项目"), QStringLiteral("比赛\r\n时间"),
                         QStringLiteral("棒次填报\r\n截止时间")},
                        widths);
        // Two of the titles contain a line break, so the header row gets twice the minimum height.
        g.setRowHeight(0, g.rowHeightMin() * 2);
        g.setMergeMode(GridMergeMode::Free);
        g.setMergeCol(BcRoundUnit, true);
        g.setColEditMask(BcRoundDeadline, QStringLiteral("##-## ##:##"));
        for (const int c : {BcRoundUnit, BcRoundEvent, BcRoundStart})
            g.setColLocked(c, true);
        g.setColAlignment(BcRoundStart, GridAlign::CenterCenter);
        g.setColAlignment(BcRoundDeadline, GridAlign::CenterCenter);
        fitRelayGridWidth(m_fgE, {1300, 3900, 800, 1500});
    }
    m_fgE->setEditable(true);
    // The event column holds names padded by bytes: they line up only in a fixed-pitch font.
    QFont fixed(QStringLiteral("Noto Sans Mono CJK SC"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSize(m_fgE->font().pointSize() > 0 ? m_fgE->font().pointSize() : 10);
    m_fgE->setFont(fixed);

    m_lbNote = new QLabel(QStringLiteral("若【后继赛次】不填写棒次表的参赛队，以【前赛次】棒次表为准！"), m_frame);
    m_lbNote->setStyleSheet(QStringLiteral("color: #C00000"));
    // Index 1 exports the current team and index 0 all teams; OutBCPWSTable picks the caption for
    // its success message by the same indexes.
    m_cmdBCPws[1] = new QPushButton(QStringLiteral("导出当前单位密码表"), m_frame);
    m_cmdBCPws[0] = new QPushButton(QStringLiteral("导出全部单位密码表"), m_frame);
    for (QPushButton *b : m_cmdBCPws) {
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdBCPws[1]);
    buttons->addWidget(m_cmdBCPws[0]);
    buttons->addStretch(1);
    auto *left = new QVBoxLayout;
    left->addWidget(m_fgT, 1);
    left->addLayout(buttons);
    auto *right = new QVBoxLayout;
    right->addWidget(m_fgE, 1);
    right->addWidget(m_lbNote);
    auto *inner = new QHBoxLayout(m_frame);
    inner->addLayout(left);
    inner->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);

    connect(m_fgT, &GridView::gotFocus, this, [this] { FocusCtl = m_fgT; });
    connect(m_fgE, &GridView::gotFocus, this, [this] { FocusCtl = m_fgE; });
    // The text from before the edit is kept because the validate handlers put it back when the
    // service or the store does not accept the new one.
    connect(m_fgT, &GridView::startEditing, this, [this](int row, int col, bool *) { OldCellText = m_fgT->model().text(row, col); });
    connect(m_fgE, &GridView::startEditing, this, [this](int row, int col, bool *) { OldCellText = m_fgE->model().text(row, col); });
    // Only deadline cells below the header may be opened, whatever the column locks say.
    connect(m_fgE, &GridView::beforeEdit, this, [this](int row, int col, bool *cancel) {
        if (row < 1 || col != BcRoundDeadline)
            *cancel = true;
    });
    connect(m_fgT, &GridView::validateEdit, this, &frmBCServer::validatePassword);
    connect(m_fgE, &GridView::validateEdit, this, &frmBCServer::validateDeadline);
    connect(m_fgE, &GridView::afterEdit, this, &frmBCServer::deadlineEdited);
    connect(m_cmdBCPws[1], &QPushButton::clicked, this, [this] {
        FocusCtl = m_cmdBCPws[1];
        const int row = m_fgT->row();
        if (row >= 1)
            m_fgT->showCell(row, BcTeamPassword);
        // Without a current team row this passes 0, which exports all teams.
        OutBCPWSTable(row >= 1 ? row : 0);
    });
    connect(m_cmdBCPws[0], &QPushButton::clicked, this, [this] {
        FocusCtl = m_cmdBCPws[0];
        OutBCPWSTable(0);
    });
    setTabOrder(m_fgT, m_cmdBCPws[1]);
    setTabOrder(m_cmdBCPws[1], m_cmdBCPws[0]);
    setTabOrder(m_cmdBCPws[0], m_fgE);

    // Nothing can be edited until the first request has come back, as request() is what enables
    // the frame again.
    m_frame->setEnabled(false);
    fillTeams();
    fillRounds();
    // Set before the timer starts so that refocus() has a control to return to after the first
    // request.
    FocusCtl = m_fgT;
    const QRect room = servicesScreenRoom(this);
    // The size follows the content but stays inside the screen: with 600 pixels of room the height
    // is min(520, 620) = 520, with 1000 it is min(920, 620) = 620.
    resize(std::min(room.width() - 40, sizeHint().width() + 40), std::min(room.height() - 80, 620));
    move(room.center() - rect().center());

    m_tmLoad = new QTimer(this);
    m_tmLoad->setSingleShot(true);
    m_tmLoad->setInterval(kBcLoadMs);
    connect(m_tmLoad, &QTimer::timeout, this, &frmBCServer::tmLoad_Timer);
    // Started last, so the announcement goes out from the event loop, when the grids and lists it
    // uses are filled.
    m_tmLoad->start();
}

frmBCServer::~frmBCServer() = default;

// Row 0 is the header, so team i goes to row i + 1. The team's tID is kept as row data, and later
// replies are matched by it.
void frmBCServer::fillTeams()
{
    m_teams = readRelaySiteTeams(m_da);
    GridModel &g = m_fgT->model();
    g.setRows(1 + int(m_teams.size()));
    for (int i = 0; i < m_teams.size(); ++i) {
        const RelaySiteTeam &t = m_teams.at(i);
        g.setText(i + 1, BcTeamGroup, t.group);
        g.setText(i + 1, BcTeamName, t.team);
        g.setText(i + 1, BcTeamPassword, t.password);
        g.setRowData(i + 1, t.tID);
    }
    if (!m_teams.isEmpty())
        m_fgT->select(1, BcTeamPassword);
}

void frmBCServer::fillRounds()
{
    m_rounds = readRelaySiteRounds(m_da);
    GridModel &g = m_fgE->model();
    g.setRows(1 + int(m_rounds.size()));
    for (int i = 0; i < m_rounds.size(); ++i) {
        const RelaySiteRound &r = m_rounds.at(i);
        g.setText(i + 1, BcRoundUnit, r.unit);
        g.setText(i + 1, BcRoundEvent, r.event);
        g.setText(i + 1, BcRoundStart, r.start);
        g.setText(i + 1, BcRoundDeadline, r.shownDeadline());
        g.setRowData(i + 1, r.key.gerID());
    }
    if (!m_rounds.isEmpty())
        m_fgE->select(1, BcRoundDeadline);
}

// Sends one request with the frame disabled and returns its outcome; callers must check both kind
// and code before using msg. Failures are reported here, so callers only report answers that could
// not be stored.
HttpOutcome frmBCServer::request(int code, const QString &body)
{
    if (!m_http)
        m_http = makeServicesHttpClient(m_context, this);
    // Without a client the default outcome goes back before the frame is touched; on the first
    // load it therefore stays disabled.
    if (!m_http)
        return {};
    m_frame->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BcReqFailed = false;
    // The window may be destroyed while Auth runs. The guard is a local, so it can still be read
    // afterwards, when members no longer can.
    const QPointer<frmBCServer> alive(this);
    const HttpOutcome outcome = m_http->Auth(RelaySiteScript, code, body, nullptr, nullptr, false, 30000);
    // The override cursor belongs to the application and not to this window, so it is restored
    // before the early return for a destroyed window.
    QApplication::restoreOverrideCursor();
    if (!alive || outcome.kind == HttpOutcome::Released)
        return outcome;
    m_frame->setEnabled(true);
    // A finished exchange that carries a different code than the one sent counts as a failure too.
    if (outcome.kind != HttpOutcome::End || outcome.code != code) {
        BcReqFailed = true;
        // The service's own text was shown for a server error.
        if (outcome.kind != HttpOutcome::ServerError)
            ShowNetError(QStringLiteral("接力棒次云服务"), outcome.code ? outcome.code : code, outcome.msg,
                         outcome.kind == HttpOutcome::NotSent ? QStringLiteral("AClient") : QStringLiteral("A"));
    }
    refocus();
    return outcome;
}

// Disabling the frame takes the keyboard focus from its controls; this gives it back to the one
// last used, unless that is hidden.
void frmBCServer::refocus()
{
    if (FocusCtl && FocusCtl->isVisible())
        FocusCtl->setFocus();
}

// Announces the rounds once after opening and merges the passwords from the answer into the grid
// and m_teams.
void frmBCServer::tmLoad_Timer()
{
    if (m_rounds.isEmpty())
        return;   // nothing to announce: the frame stays disabled
    const HttpOutcome outcome = request(RelayAnnounceCode, relayAnnounceBody(m_rounds));
    if (outcome.kind != HttpOutcome::End || outcome.code != RelayAnnounceCode)
        return;
    const auto changed = storeRelayPasswords(m_da, m_teams, parseRelayPasswords(outcome.msg));
    if (!changed)
        return;
    GridModel &g = m_fgT->model();
    for (const RelaySiteTeam &team : *changed) {
        // Teams are found by tID because the changed list need not follow the row order. A match
        // in row 3 updates m_teams[2], which keeps grid and list equal for the export.
        for (int r = 1; r < g.rows(); ++r) {
            if (g.rowData(r).toInt() == team.tID) {
                g.setText(r, BcTeamPassword, team.password);
                m_teams[r - 1].password = team.password;
            }
        }
    }
}

// Sends the password while the cell editor is still open, then replaces the editor's text with the
// stored value or the old one. The edit is never cancelled, so the cell closes in either case.
void frmBCServer::validatePassword(int row, int col, bool *)
{
    if (row < 1 || col != BcTeamPassword)
        return;
    const QString text = relayPasswordText(m_fgT->editText());
    m_fgT->setEditText(text);
    const int tID = m_fgT->model().rowData(row).toInt();
    const HttpOutcome outcome = request(RelayPasswordCode, relayPasswordBody(tID, text));
    const bool answered = outcome.kind == HttpOutcome::End && outcome.code == RelayPasswordCode;
    QString why;
    const std::optional<QString> stored = answered ? storeRelayPasswordReply(m_da, tID, outcome.msg.trimmed(), &why)
                                                   : std::nullopt;
    m_fgT->setEditText(stored ? *stored : OldCellText);
    // The list is updated only after a successful store, since password cards are made from
    // m_teams and not from the grid.
    if (stored)
        m_teams[row - 1].password = *stored;
    else if (answered)
        MsgBoxEx(why, MsgCritical, MsgTitleNote);
}

// Reads the typed deadline against the round's start time and sends it only when it is valid and
// changed. A refused deadline sets cancel; a failed request or store does not, and puts the old
// text back.
void frmBCServer::validateDeadline(int row, int col, bool *cancel)
{
    if (row < 1 || col != BcRoundDeadline || row > m_rounds.size())
        return;
    const QString typed = m_fgE->editText();
    if (!typed.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        return;   // erased: cleared here when the edit ends
    const RelaySiteRound &round = m_rounds.at(row - 1);
    const RelayDeadline read = readRelayDeadline(typed, round.startTime());
    if (read.kind == RelayDeadline::Unchanged) {
        m_fgE->setEditText(OldCellText);
        return;
    }
    // The text as it was read is shown before any refusal, so the message refers to what the user
    // sees in the cell.
    m_fgE->setEditText(read.text);
    if (read.kind != RelayDeadline::Valid) {
        MsgBoxEx(relayDeadlineRefusal(read.kind), read.kind == RelayDeadline::Invalid ? MsgCritical : MsgCritical | 1,
                 MsgTitleNote);
        *cancel = true;
        return;
    }
    const HttpOutcome outcome = request(RelayDeadlineCode, relayDeadlineBody(round.key, read.deadline));
    const bool answered = outcome.kind == HttpOutcome::End && outcome.code == RelayDeadlineCode;
    QString why;
    const std::optional<QString> stored = answered ? storeRelayDeadlineReply(m_da, round.key, outcome.msg.trimmed(), &why)
                                                   : std::nullopt;
    if (!stored) {
        // A failed request was told by request(); an answer that sets nothing is told here.
        m_fgE->setEditText(OldCellText);
        if (answered)
            MsgBoxEx(why, MsgCritical, MsgTitleNote);
        return;
    }
    // The round is updated first because shownDeadline() formats from it, which gives the cell the
    // same form as fillRounds().
    m_rounds[row - 1].deadline = *stored;
    m_fgE->setEditText(m_rounds.at(row - 1).shownDeadline());
}

// Runs after the edit has ended and handles only erased deadlines. A text with any digit has
// already been dealt with by validateDeadline and is left alone.
void frmBCServer::deadlineEdited(int row, int col)
{
    if (row < 1 || col != BcRoundDeadline || row > m_rounds.size())
        return;
    const QString text = m_fgE->model().text(row, col);
    if (!text.isEmpty() && text != kBcEmptyDeadline && text.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        return;
    m_fgE->model().setText(row, col, QString());
    if (clearRelayDeadline(m_da, m_rounds.at(row - 1).key))
        m_rounds[row - 1].deadline.clear();
}

// Writes password cards for the team in the given row, or for all teams when the row is 0 or
// outside the list. With 5 teams, row 2 exports m_teams[1] alone, while rows 0 and 6 export all
// five.
bool frmBCServer::OutBCPWSTable(int row)
{
    const bool one = row >= 1 && row <= m_teams.size();
    const QList<RelaySiteTeam> teams = one ? QList<RelaySiteTeam>{m_teams.at(row - 1)} : m_teams;
    const QString initial = signUpInitialPassword(m_context.settings);
    const QList<RelayPasswordCard> cards = relayPasswordCards(teams, !one, one ? row : 1, initial);
    const QString address = relaySiteAddress(m_ctx);
    // A single team's file is named group_team and the full export after the meet. teams.first()
    // is reached only for a single team, so an empty list is not read.
    const QString target = relayPasswordTarget(m_ctx, one ? teams.first().group + QLatin1Char('_') + teams.first().team
                                                          : m_ctx.CurGameName);
    m_frame->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DocBridge *bridge = m_context.bridge;
    // The caller's bridge is preferred; otherwise one is created at the first export and kept by
    // this window for later ones.
    if (!bridge) {
        if (!m_ownBridge)
            m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
        bridge = &m_ownBridge->bridge();
    }
    QString error;
    const bool written = MakeMarkupDocument(
        m_ctx, *bridge, QStringLiteral("证/卡"), target, 1,
        [&](MarkupWriter &out, QString *) {
            writeRelayPasswordCards(out, m_ctx.CurGameName, address, cards);
            return true;
        },
        &error, m_ctx.AppPath + QStringLiteral("/DAT/J007.DAT"));
    // Undone before the result is checked, so that both message boxes appear with the normal
    // cursor and an enabled frame.
    m_frame->setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (!written) {
        MsgBoxEx(QStringLiteral("OutBCPWSTable_Err！\r\n\r\n") + error, MsgCritical, QStringLiteral("错误"));
        return false;
    }
    MsgBoxEx(m_cmdBCPws[one ? 1 : 0]->text() + QStringLiteral(" 成功！\r\n\r\n文件在 ") + m_ctx.OutPath + QStringLiteral(" 文件夹内！"),
             MsgInformation, MsgTitleNote);
    return true;
}

// The timer is stopped so that a window closed at once sends no announcement. closed() comes last,
// and nothing here uses the window after its listeners have run.
void frmBCServer::closeEvent(QCloseEvent *event)
{
    m_tmLoad->stop();
    QWidget::closeEvent(event);
    emit closed();
}
