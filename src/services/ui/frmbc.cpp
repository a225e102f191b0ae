/*
 * Lets the operator decide which athlete runs which leg for each team of a relay round. Choosing a
 * round builds a LegOrder in m_order and lists its teams; choosing a team fills the left grid with
 * its athletes and the right one with its legs. Buttons and drags change m_order first, then the
 * grids are brought into line with it, so the grids are a view and m_order decides. In both grids
 * row 0 holds the titles and the row data holds the athlete's id, with 0 for an empty leg. Leg
 * orders can also be downloaded, after which the round is loaded afresh.
 */
#include "services/ui/frmbc.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "meetdb/meetdb.h"
#include "platform/gridtitles.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "online/zevxmlhttp.h"
#include "services/ui/frmbcserver.h"
#include "services/ui/serviceswindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <iterator>
#include <vector>

namespace {

// The athletes' columns; the legs' grid has the leg number in front of them.
enum BcColumn { BcSex, BcBib, BcName, BcGroup, BcColumns };
// In twips and in the order of BcColumn; setUpRunnerGrid puts the leg number's width in front for
// the right grid.
const int kBcWidths[BcColumns] = {600, 900, 1300, 1300};

void setUpRunnerGrid(GridView *grid, bool legs, bool bibs)
{
    GridModel &g = grid->model();
    QStringList titles{QStringLiteral("性别"), QStringLiteral("号码"), QStringLiteral("姓  名"), QStringLiteral("组  别")};
    std::vector<int> widths(std::begin(kBcWidths), std::end(kBcWidths));
    if (legs) {
        titles.prepend(QStringLiteral("棒次"));
        widths.insert(widths.begin(), 600);
    }
    const int first = legs ? 1 : 0;
    // The bib column is given no width instead of being left out, so the column numbers putRunner
    // writes to hold with and without bibs.
    if (!bibs)
        widths[first + BcBib] = 0;
    startTitledGrid(g, titles, widths);
    for (int c = 0; c < g.cols(); ++c)
        g.setColAlignment(c, GridAlign::CenterCenter);
    // Frame, scroll bar and a little slack come on top of the columns, so that they all fit
    // without scrolling sideways. With bibs the columns add up to 4100 twips for the athletes and
    // 4700 for the legs.
    int width = 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width() + 4;
    for (const int w : widths)
        width += twipsToPixels(w);
    grid->setMinimumWidth(width);
    grid->setDragButton(Qt::RightButton);
}

// firstCol is 0 in the athletes' grid and 1 in the legs', past the leg number. The id kept as row
// data is what the rest of the window reads back to learn who stands in a row.
void putRunner(GridModel &g, int row, int firstCol, const RelayRunner &runner, int bibDigits)
{
    g.setText(row, firstCol + BcSex, runner.sex);
    g.setText(row, firstCol + BcBib, FormatAthNo(runner.athID, bibDigits));
    g.setText(row, firstCol + BcName, runner.name);
    g.setText(row, firstCol + BcGroup, runner.group);
    g.setRowData(row, runner.athID);
}

// A leg's row: its number, then its runner, or nothing for a leg nobody was given.
void putLeg(GridModel &g, int row, const RelayLeg &leg, int bibDigits)
{
    // With the titles in row 0, a leg's row is its number.
    g.setText(row, 0, QString::number(row));
    if (!leg.empty()) {
        putRunner(g, row, 1, RelayRunner{leg.athID, leg.sex, leg.name, leg.group}, bibDigits);
        return;
    }
    // Rows are used again when the legs are shown anew, so the former runner's texts must be
    // blanked. The four runner columns stand at 1 to 4 here, hence the <=.
    for (int c = 1; c <= BcColumns; ++c)
        g.setText(row, c, QString());
    // The former runner's id must go as well, or removeLeg would read it for a leg that nobody
    // runs.
    g.setRowData(row, qint64(0));
}

QPushButton *bcButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setToolTip(tip);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedWidth(48);
    return button;
}

} // namespace

// Gives null when no meet is open, so the caller must test the result. The window is made without
// a parent, so no parent deletes it.
QWidget *newFrmBC(const ServicesWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmBC(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

frmBC::frmBC(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__接力棒次申请"));
    // The lists are padded by bytes, so they read in columns only in a fixed-pitch font.
    QFont listFont(QStringLiteral("Noto Sans Mono CJK SC"));
    listFont.setStyleHint(QFont::Monospace);
    listFont.setPointSize(11);
    const int charWidth = QFontMetrics(listFont).horizontalAdvance(QLatin1Char('x'));
    m_cpE = new ComboPro(this);
    m_cpE->Combo()->setFont(listFont);
    m_cpE->setMinimumWidth(charWidth * 50 + 40);
    m_cpT = new ComboPro(this);
    m_cpT->Combo()->setFont(listFont);
    m_cpT->setMinimumWidth(charWidth * 34 + 40);
    // The lists are as tall as their font needs; the row below must not run into them.
    for (ComboPro *list : {m_cpE, m_cpT})
        list->setFixedHeight(list->Combo()->sizeHint().height() + 2);

    m_lbRpT = new QLabel(QStringLiteral("每队"), this);
    m_txtRpT = new QLineEdit(this);
    m_txtRpT->setMaxLength(2);
    m_txtRpT->setValidator(new QIntValidator(1, 99, m_txtRpT));
    m_txtRpT->setFixedWidth(charWidth * 4 + 8);
    m_txtRpT->setAlignment(Qt::AlignCenter);
    m_lbRpT2 = new QLabel(QStringLiteral("人"), this);
    m_lbA = new QLabel(this);
    m_lbA->setStyleSheet(QStringLiteral("color: #C00000"));
    m_lbbcTimes = new QLabel(this);
    m_imgDownBC = new QPushButton(QStringLiteral("下载本项目云端棒次表"), this);
    m_imgDownBC->setAutoDefault(false);
    m_imgDownBC->setCursor(Qt::PointingHandCursor);
    m_imgDownBC->hide();
    m_ImgBCServer = new QPushButton(QStringLiteral("棒次云服务管理"), this);
    m_ImgBCServer->setAutoDefault(false);
    m_ImgBCServer->setCursor(Qt::PointingHandCursor);
    m_ImgBCServer->setVisible(!ctx.GameCode.isEmpty());

    const bool bibs = ctx.BibClothDigits != 0;
    m_fgBCW = new GridView(this);
    setUpRunnerGrid(m_fgBCW, false, bibs);
    m_fgBCA = new GridView(this);
    setUpRunnerGrid(m_fgBCA, true, bibs);
    connect(m_fgBCW, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgBCW, oldTop); });
    connect(m_fgBCA, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgBCA, oldTop); });
    connect(m_fgBCA, &GridView::rowColChange, this, &frmBC::enableUpDown);

    m_cmdLRAll = bcButton(QStringLiteral(">>"), QStringLiteral("左表（全部）->右表"), this);
    m_cmdLR = bcButton(QStringLiteral("->"), QStringLiteral("左表（当前行）->右表"), this);
    m_cmdRL = bcButton(QStringLiteral("<-"), QStringLiteral("左表<-右表（当前行）"), this);
    m_cmdRLAll = bcButton(QStringLiteral("<<"), QStringLiteral("左表<-右表（全部）"), this);
    m_cmdUpDown[0] = bcButton(QStringLiteral("↑"), QStringLiteral("上移"), this);
    m_cmdUpDown[1] = bcButton(QStringLiteral("↓"), QStringLiteral("下移"), this);

    m_optA[0] = new QRadioButton(QStringLiteral("全部"), this);
    m_optA[1] = new QRadioButton(QStringLiteral("只列出报名运动员"), this);
    m_optA[0]->setChecked(true);
    m_lbTip = new QLabel(QStringLiteral("操作提示：按下鼠标右键拖动运动员，完成后再打印接力项目的检录、成绩记录表"), this);
    m_lbTip->setStyleSheet(QStringLiteral("color: #0000C0"));
    m_lbMS = new QLabel(QStringLiteral("暂无数据！"), this);
    m_lbMS->setAlignment(Qt::AlignCenter);
    QFont big = m_lbMS->font();
    big.setPointSize(18);
    m_lbMS->setFont(big);
    m_lbMS->hide();
    m_lbJT = new QLabel(QStringLiteral(">"), this);
    m_lbJT->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // The marker is in no layout: it has to be sized here, and dragOverGrid places it by that
    // size.
    m_lbJT->adjustSize();
    m_lbJT->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(m_cpE, 3);
    top->addWidget(m_cpT, 2);
    auto *second = new QHBoxLayout;
    second->addWidget(m_lbRpT);
    second->addWidget(m_txtRpT);
    second->addWidget(m_lbRpT2);
    second->addSpacing(16);
    second->addWidget(m_lbA);
    second->addStretch(1);
    second->addWidget(m_lbbcTimes);
    second->addWidget(m_imgDownBC);
    second->addWidget(m_ImgBCServer);

    auto *buttons = new QVBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_cmdLRAll, m_cmdLR, m_cmdRL, m_cmdRLAll})
        buttons->addWidget(b);
    buttons->addSpacing(24);
    buttons->addWidget(m_cmdUpDown[0]);
    buttons->addWidget(m_cmdUpDown[1]);
    buttons->addStretch(1);

    auto *grids = new QHBoxLayout;
    grids->addWidget(m_fgBCW, 1);
    grids->addSpacing(14);   // room for the drop marker left of the legs
    grids->addLayout(buttons);
    grids->addSpacing(14);
    grids->addWidget(m_fgBCA, 1);
    // Kept because ShowBCNoData changes the stretch of this row when the message takes its place.
    m_grids = grids;

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_optA[0]);
    bottom->addWidget(m_optA[1]);
    bottom->addSpacing(20);
    bottom->addWidget(m_lbTip, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(second);
    layout->addLayout(grids, 1);
    layout->addLayout(bottom);
    layout->addWidget(m_lbMS, 1);

    m_dragGroup = new GridDragGroup(this);
    m_dragGroup->add(m_fgBCW);
    m_dragGroup->add(m_fgBCA);
    connect(m_dragGroup, &GridDragGroup::dragOver, this, &frmBC::dragOverGrid);
    connect(m_dragGroup, &GridDragGroup::dragDrop, this, &frmBC::dropOnGrid);
    connect(m_dragGroup, &GridDragGroup::dragCancel, this, [this] { m_lbJT->hide(); });

    connect(m_cpE, &ComboPro::Change, this, &frmBC::cpE_Change);
    connect(m_cpT, &ComboPro::Change, this, &frmBC::cpT_Change);
    connect(m_cmdLR, &QPushButton::clicked, this, &frmBC::cmdLR_Click);
    connect(m_cmdRL, &QPushButton::clicked, this, &frmBC::cmdRL_Click);
    connect(m_cmdLRAll, &QPushButton::clicked, this, &frmBC::cmdLRAll_Click);
    connect(m_cmdRLAll, &QPushButton::clicked, this, &frmBC::cmdRLAll_Click);
    connect(m_cmdUpDown[0], &QPushButton::clicked, this, [this] { cmdUpDown_Click(0); });
    connect(m_cmdUpDown[1], &QPushButton::clicked, this, [this] { cmdUpDown_Click(1); });
    for (QRadioButton *option : m_optA)
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            // A change of option toggles both buttons, one off and one on; acting on the one
            // turned on filters the list once.
            if (on)
                applyListOption();
        });
    connect(m_txtRpT, &QLineEdit::editingFinished, this, &frmBC::runnersPerTeamLeft);
    connect(m_imgDownBC, &QPushButton::clicked, this, &frmBC::imgDownBC_Click);
    connect(m_ImgBCServer, &QPushButton::clicked, this, &frmBC::ImgBCServer_Click);

    setTabOrder(m_cpE, m_cpT);
    setTabOrder(m_cpT, m_txtRpT);
    setTabOrder(m_txtRpT, m_fgBCW);
    setTabOrder(m_fgBCW, m_cmdLRAll);
    setTabOrder(m_cmdLRAll, m_cmdLR);
    setTabOrder(m_cmdLR, m_cmdRL);
    setTabOrder(m_cmdRL, m_cmdRLAll);
    setTabOrder(m_cmdRLAll, m_cmdUpDown[0]);
    setTabOrder(m_cmdUpDown[0], m_cmdUpDown[1]);
    setTabOrder(m_cmdUpDown[1], m_fgBCA);
    setTabOrder(m_fgBCA, m_optA[0]);
    setTabOrder(m_optA[0], m_optA[1]);
    setTabOrder(m_optA[1], m_imgDownBC);
    setTabOrder(m_imgDownBC, m_ImgBCServer);

    const QRect room = servicesScreenRoom(this);
    const QSize least = minimumSizeHint();
    // Wants at least 1000 by 640, but the screen's limit wins: room 1024 wide gives 984.
    resize(std::min(room.width() - 40, std::max(least.width(), 1000)), std::min(room.height() - 80, std::max(least.height(), 640)));
    move(room.center() - rect().center());

    m_context = context;
    m_http = makeServicesHttpClient(context, this);
    m_rounds = readRelayRounds(m_da);
    // m_order stays null on this path, which is why the handlers test it before they use it.
    if (m_rounds.isEmpty()) {
        ShowBCNoData(true);
        return;
    }
    {
        // Holds back any Change while the list is half filled; the first round is loaded by the
        // direct call below.
        const QSignalBlocker quiet(m_cpE);
        for (const RelayRound &round : m_rounds)
            m_cpE->AddItem(round.text);
    }
    m_cpE->setListIndex(0);
    cpE_Change();
}

frmBC::~frmBC() = default;

// The list of rounds stays in view as long as it has entries, even when the chosen round is empty,
// so that the operator can go on to another round.
void frmBC::ShowBCNoData(bool empty)
{
    m_lbMS->setVisible(empty);
    m_cpE->setVisible(m_cpE->ListCount() > 0);
    m_cpT->setVisible(m_cpT->ListCount() > 0 && !empty);
    for (QWidget *w : std::initializer_list<QWidget *>{m_fgBCW, m_fgBCA, m_optA[0], m_optA[1], m_lbTip, m_lbA, m_cmdLRAll,
                                                       m_cmdLR, m_cmdRL, m_cmdRLAll, m_cmdUpDown[0], m_cmdUpDown[1],
                                                       m_txtRpT, m_lbRpT, m_lbRpT2})
        w->setVisible(!empty);
    // The message takes the room the lists leave.
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->setStretchFactor(m_grids, empty ? 0 : 1);
}

void frmBC::cpE_Change()
{
    const int index = m_cpE->ListIndex();
    if (index < 0 || index >= m_rounds.size())
        return;
    // The former LegOrder goes here together with its chosen team, so the team list and both grids
    // have to be filled again from the new one.
    m_order = std::make_unique<LegOrder>(m_da, m_rounds.at(index));
    // The web deadline and the download only for a meet on the relay web site.
    const QString deadline = m_ctx.GameCode.isEmpty() ? QString() : relayRoundDeadline(m_da, m_order->round().key);
    m_lbbcTimes->setText(deadline.isEmpty() ? QString() : QStringLiteral("云端填报截止时间\n") + deadline);
    m_imgDownBC->setVisible(!deadline.isEmpty());
    // Quiet until the method ends, so choosing the first team below is silent too, and cpT_Change
    // runs once, by the direct call, when the list is complete.
    const QSignalBlocker quiet(m_cpT);
    m_cpT->Clear();
    // One row leaves just the titles, so no runner of the former round stays on view.
    if (!m_order->load() || m_order->teams().isEmpty()) {
        m_fgBCW->model().setRows(1);
        m_fgBCA->model().setRows(1);
        ShowBCNoData(true);
        return;
    }
    m_txtRpT->setText(QString::number(m_order->RunnersPerTeam()));
    for (int i = 0; i < m_order->teams().size(); ++i) {
        const RelayTeam &team = m_order->teams().at(i);
        const QString head = QString(team.mark) + QLatin1Char(' ') + team.name;
        // Counted in code page 936 bytes, where a Chinese character takes two, as it takes two
        // columns on screen. A name of four characters is 8 bytes and gets 13 spaces, so the heat
        // and lane start 21 columns after the name does. A name of 20 bytes gets one space; a
        // longer one also gets one and pushes them to the right.
        const int bytes = cp936Length(team.name);
        m_cpT->AddItem(bytes > 20 ? head + QLatin1Char(' ') + team.heatLane
                                  : head + QString(21 - bytes, QLatin1Char(' ')) + team.heatLane);
        m_cpT->setItemData(i, int(team.entryID));
    }
    m_cpT->setListIndex(0);
    showOpenTeams();
    ShowBCNoData(false);
    cpT_Change();
}

void frmBC::showOpenTeams()
{
    m_lbA->setText(m_order ? m_order->openTeamsText() : QString());
}

// Relies on cpE_Change having put the mark in the entry's first character: that one is replaced
// and the padding stays as it was. Signals are held back so that renewing the text does not choose
// the team again and refill the grids.
void frmBC::markChosenTeam()
{
    const int i = m_order->chosenTeam();
    if (i < 0)
        return;
    QString text = m_cpT->List(i);
    text[0] = m_order->teams().at(i).mark;
    const QSignalBlocker quiet(m_cpT);
    m_cpT->setList(i, text);
    if (m_cpT->ListIndex() == i)
        m_cpT->setText(text);
    showOpenTeams();
}

void frmBC::cpT_Change()
{
    if (!m_order)
        return;
    // Must come before the grids are filled, as they read the athletes and legs of the team chosen
    // here.
    m_order->chooseTeam(m_cpT->ListIndex());
    fillGrids();
}

// Finds hidden rows too, which removeLeg needs: the athlete of a leg is hidden on the left until
// the leg is given up. Gives -1 when the athlete is not listed.
int frmBC::athleteRowOf(qint64 athID) const
{
    const GridModel &g = m_fgBCW->model();
    for (int r = 1; r < g.rows(); ++r)
        if (g.rowData(r).toLongLong() == athID)
            return r;
    return -1;
}

void frmBC::fillGrids()
{
    GridModel &w = m_fgBCW->model();
    GridModel &a = m_fgBCA->model();
    w.setRedraw(false);
    a.setRedraw(false);
    const QList<RelayRunner> &athletes = m_order->athletes();
    w.setRows(1 + int(athletes.size()));
    for (int i = 0; i < athletes.size(); ++i) {
        putRunner(w, i + 1, 0, athletes.at(i), m_ctx.BibClothDigits);
        // The row may still be hidden from the team shown before; applyListOption below then hides
        // those that should be, once the ids are in place.
        w.setRowHidden(i + 1, false);
    }
    w.setRedraw(true);
    a.setRedraw(true);
    applyListOption();
    if (w.rows() > 1)
        m_fgBCW->select(1, 0);
    showLegs(1);
}

void frmBC::showLegs(int select)
{
    GridModel &a = m_fgBCA->model();
    a.setRedraw(false);
    const QList<RelayLeg> &legs = m_order->legs();
    a.setRows(1 + int(legs.size()));
    for (int i = 0; i < legs.size(); ++i)
        putLeg(a, i + 1, legs.at(i), m_ctx.BibClothDigits);
    a.setRedraw(true);
    // The clamp keeps the choice on a leg when the row asked for is no longer there: row 5 of a
    // list now 4 long becomes row 4. The test on the rows matters, since with titles alone the
    // upper bound would fall below the lower.
    if (a.rows() > 1)
        m_fgBCA->select(std::clamp(select, 1, a.rows() - 1), 0);
    // Called directly because the number of legs may have changed while the chosen row stayed the
    // same.
    enableUpDown();
}

// A runner at index 2 is in row 3. One not found gives 0, which showLegs turns into row 1.
int frmBC::legRowOf(qint64 athID) const
{
    return int(m_order->legRunners().indexOf(athID)) + 1;
}

// Takes any row: the title row and rows past the legs count as not empty, so callers need no range
// test of their own.
bool frmBC::emptyLegRow(int row) const
{
    return row >= 1 && row <= m_order->legs().size() && m_order->legs().at(row - 1).empty();
}

void frmBC::applyListOption()
{
    if (!m_order)
        return;
    GridModel &w = m_fgBCW->model();
    const bool enteredOnly = m_optA[1]->isChecked();
    for (int r = 1; r < w.rows(); ++r) {
        const qint64 id = w.rowData(r).toLongLong();
        const bool running = m_order->legRunners().contains(id);
        // An athlete who already runs a leg is hidden under both options, the others only when the
        // second option is on and they are not entered. Rows are hidden and not removed, so row
        // numbers hold while runners come and go.
        w.setRowHidden(r, running || (enteredOnly && !m_order->EnteredAths().contains(id)));
    }
}

void frmBC::enableUpDown()
{
    const int rows = m_fgBCA->model().rows();
    const int row = m_fgBCA->row();
    // With four legs there are five rows: row 1 can only go down, row 4 only up, and the title row
    // neither way.
    m_cmdUpDown[0]->setEnabled(row > 1 && row < rows);
    m_cmdUpDown[1]->setEnabled(row >= 1 && row < rows - 1);
}

void frmBC::addAthlete(int athleteRow, int dropAfter)
{
    GridModel &w = m_fgBCW->model();
    const qint64 id = w.rowData(athleteRow).toLongLong();
    // dropAfter is the leg the runner goes behind, 0 for the front. The grids are touched only
    // after LegOrder has answered, so a refused runner stays listed on the left.
    const LegOrder::AddResult added = m_order->insertAfter(dropAfter, id);
    if (added == LegOrder::AddResult::Full) {
        const QString n = QString::number(m_order->RunnersPerTeam());
        MsgBoxEx(QStringLiteral("已经有 ") + n + QStringLiteral(" 名运动员，不能再添加运动员\r\n\r\n若需调换运动员请先取消运动员的榜次"
                                                                "\r\n\r\n或者修改每队人数"),
                 MsgInformation, MsgTitleNote);
        return;
    }
    if (added == LegOrder::AddResult::Running) {
        // The meet holds a leg of this runner that the lists did not show: show them as they are.
        MsgBoxEx(QStringLiteral("该运动员已在本队的棒次表中，一名运动员只能跑一棒！"), MsgInformation, MsgTitleNote);
        cpT_Change();
        return;
    }
    if (added != LegOrder::AddResult::Added)
        return;
    w.setRowHidden(athleteRow, true);
    // The legs are drawn anew as a whole, since those behind the new one may have moved, and the
    // new leg is left chosen. cmdLRAll_Click counts on that choice.
    showLegs(legRowOf(id));
    markChosenTeam();
}

void frmBC::removeLeg(int legRow)
{
    GridModel &a = m_fgBCA->model();
    if (legRow < 1 || legRow >= a.rows())
        return;
    // Read before the removal and the redraw, after which the row may hold another runner or none.
    const qint64 id = a.rowData(legRow).toLongLong();
    if (!m_order->remove(legRow))
        return;
    // Listed again unless the runner still has another leg (an older meet may hold two).
    const int athleteRow = athleteRowOf(id);
    if (athleteRow > 0 && !m_order->legRunners().contains(id))
        m_fgBCW->model().setRowHidden(athleteRow, false);
    showLegs(legRow);
    markChosenTeam();
}

void frmBC::cmdLR_Click()
{
    if (!m_order)
        return;
    GridModel &w = m_fgBCW->model();
    const int row = m_fgBCW->row();
    if (row < 1 || row >= w.rows() || w.rowHidden(row)) {
        MsgBoxEx(QStringLiteral("请先在左表中选运动员！"), MsgInformation, MsgTitleNote);
        return;
    }
    // With no leg chosen the runner goes to the front.
    int legRow = m_fgBCA->model().rows() > 1 ? std::max(m_fgBCA->row(), 0) : 0;
    // An empty leg chosen takes the runner; a runner's leg has the new one after it.
    if (emptyLegRow(legRow))
        --legRow;
    // With row 3 chosen, an empty leg there sends 2 and the runner becomes leg 3; a leg already
    // taken sends 3 and the runner becomes leg 4.
    addAthlete(row, legRow);
    // On to the next athlete still listed below, else the nearest above.
    int next = -1;
    for (int r = row + 1; r < w.rows() && next < 0; ++r)
        if (!w.rowHidden(r))
            next = r;
    for (int r = row - 1; r >= 1 && next < 0; --r)
        if (!w.rowHidden(r))
            next = r;
    if (next > 0)
        m_fgBCW->select(next, 0);
}

void frmBC::cmdRL_Click()
{
    if (!m_order)
        return;
    const int row = m_fgBCA->row();
    if (row < 1 || row >= m_fgBCA->model().rows() || emptyLegRow(row)) {
        MsgBoxEx(QStringLiteral("请先在右表中选运动员！"), MsgInformation, MsgTitleNote);
        return;
    }
    removeLeg(row);
}

void frmBC::cmdLRAll_Click()
{
    if (!m_order)
        return;
    GridModel &w = m_fgBCW->model();
    // The rows are gathered first, because each cmdLR_Click below hides a row and moves the
    // choice.
    QList<int> shown;
    for (int r = 1; r < w.rows(); ++r)
        if (!w.rowHidden(r))
            shown << r;
    const int n = m_order->RunnersPerTeam();
    // Tested for the whole list before anything moves, so it is all or none: with 4 a team, 3
    // athletes shown and 2 already running, 5 is too many and nobody is added.
    if (shown.size() + m_order->runners() > n) {
        QString text = QStringLiteral("每队 %1 人\r\n\r\n左表全到右表后，右表人数超过 %1 人！\r\n\r\n").arg(n);
        if (m_optA[0]->isChecked())
            text += QStringLiteral("请点击“只列出报名运动员”后，再试试。");
        MsgBoxEx(text, MsgInformation, MsgTitleNote);
        return;
    }
    // Each athlete added leaves the new leg chosen, so the next one goes behind it and the order
    // of the left list is kept.
    for (const int r : shown) {
        m_fgBCW->select(r, 0);
        cmdLR_Click();
    }
}

void frmBC::cmdRLAll_Click()
{
    if (!m_order || m_order->legs().isEmpty())
        return;
    m_order->removeAll();
    // Must follow removeAll, as it lists athletes by who still runs a leg.
    applyListOption();
    showLegs(1);
    markChosenTeam();
}

void frmBC::cmdUpDown_Click(int index)
{
    if (!m_order)
        return;
    GridModel &a = m_fgBCA->model();
    const int row = m_fgBCA->row();
    if (row < 1 || row >= a.rows()) {
        MsgBoxEx(QStringLiteral("请在右表格选择中运动员"), MsgInformation, MsgTitleNote);
        return;
    }
    // Row 3 going up ends in row 2 and is moved behind row 1; going down it ends in row 4 and is
    // moved behind row 4. Row 1 going up would give 0 and stops below.
    const int to = index == 0 ? row - 1 : row + 1;
    if (to < 1 || to >= a.rows())
        return;
    // Up: after the row two above; down: after the row below.
    if (!m_order->move(row, index == 0 ? row - 2 : row + 1))
        return;
    showLegs(to);
}

// Runs while the drag goes on and leaves its result in DropAfter, which dropOnGrid uses when the
// button is let go.
void frmBC::dragOverGrid(GridDrag *drag)
{
    drag->accept = false;
    // An empty leg holds nobody to drag.
    if (!m_order || drag->fromRow < 1 || drag->fromRow >= drag->source->model().rows()
        || (drag->source == m_fgBCA && emptyLegRow(drag->fromRow))) {
        m_lbJT->hide();
        return;
    }
    if (drag->target == m_fgBCW) {
        // A leg dragged back leaves the legs; athletes stay where they are.
        drag->accept = drag->source == m_fgBCA;
        m_lbJT->hide();
        return;
    }
    if (drag->target != m_fgBCA) {
        m_lbJT->hide();
        return;
    }
    const int legs = m_fgBCA->model().rows() - 1;
    // Past the last row means the end and the titles mean the front. Within a row the half
    // decides: for row 3 with its top at 60 and 20 high, y 65 gives 2 and y 75 gives 3.
    if (drag->row < 0)
        DropAfter = legs;
    else if (drag->row == 0)
        DropAfter = 0;
    else
        DropAfter = drag->pos.y() < m_fgBCA->rowTop(drag->row) + m_fgBCA->rowHeightPx(drag->row) / 2 ? drag->row - 1
                                                                                                      : drag->row;
    DropAfter = std::clamp(DropAfter, 0, legs);
    // 0 stands for an athlete from the left grid, who has no place among the legs yet.
    DragRow = drag->source == m_fgBCA ? drag->fromRow : 0;
    drag->accept = true;
    // Both gaps beside the dragged leg leave it where it is: for leg 3, behind 2 or behind 3. The
    // drag stays accepted but no marker shows.
    if (DragRow > 0 && (DropAfter == DragRow || DropAfter == DragRow - 1)) {
        m_lbJT->hide();
        return;
    }
    // The marker points at the gap below row DropAfter.
    const int lower = m_fgBCA->rowTop(DropAfter) + m_fgBCA->rowHeightPx(DropAfter);
    // The marker is a child of the window, not of the grid, so the gap's place in the viewport has
    // to be turned into the window's coordinates.
    const QPoint at = m_fgBCA->viewport()->mapTo(this, QPoint(0, lower));
    m_lbJT->move(at.x() - m_lbJT->width() - 2, at.y() - m_lbJT->height() / 2);
    m_lbJT->show();
    m_lbJT->raise();
}

void frmBC::dropOnGrid(const GridDrag &drag)
{
    m_lbJT->hide();
    if (!m_order)
        return;
    if (drag.source == m_fgBCW && drag.target == m_fgBCA) {
        m_fgBCW->select(drag.fromRow, 0);
        addAthlete(drag.fromRow, DropAfter);
    } else if (drag.source == m_fgBCA && drag.target == m_fgBCA) {
        // The row where the leg ends up differs from DropAfter when it moves up: leg 1 dropped
        // behind 3 becomes leg 3, but leg 4 dropped behind 1 becomes leg 2. With 0 there is
        // nothing to move.
        const int target = LegOrder::moveTarget(drag.fromRow, DropAfter);
        if (target == 0 || !m_order->move(drag.fromRow, DropAfter))
            return;
        showLegs(target);
    } else if (drag.source == m_fgBCA && drag.target == m_fgBCW) {
        removeLeg(drag.fromRow);
    }
}

void frmBC::runnersPerTeamLeft()
{
    if (!m_order)
        return;
    // An empty box reads as 0, and the number in force is put back.
    const int runners = m_txtRpT->text().toInt();
    if (runners < 1) {
        m_txtRpT->setText(QString::number(m_order->RunnersPerTeam()));
        return;
    }
    m_order->setRunnersPerTeam(runners);
}

void frmBC::imgDownBC_Click()
{
    if (!m_order || !m_http)
        return;
    const RoundKey key = m_order->round().key;
    LastWebTime = lastWebLegTime(m_da, key);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QPointer<frmBC> alive(this);
    const HttpOutcome outcome = m_http->Auth(QStringLiteral("bc/bc_Auth.asp"), 4, webLegOrdersBody(key, LastWebTime), nullptr,
                                             nullptr, false, 30000);
    // Restored before the window is tested: the cursor belongs to the application and would stay a
    // waiting one if the window had gone during the request.
    QApplication::restoreOverrideCursor();
    if (!alive || outcome.kind == HttpOutcome::Released)
        return;
    if (outcome.kind != HttpOutcome::End || outcome.code != 4) {
        // The service already showed its own text for a server error.
        if (outcome.kind != HttpOutcome::ServerError)
            ShowNetError(QStringLiteral("下载云端棒次表"), outcome.code, outcome.msg,
                         outcome.kind == HttpOutcome::NotSent ? QStringLiteral("AClient") : QStringLiteral("A"));
        return;
    }
    const WebLegOrdersOutcome taken = applyWebLegOrders(m_da, key, outcome.msg);
    // Legs taken, with a fill-in time or without one, change the lists.
    if (taken.written > 0) {
        // cpE_Change goes back to the first team, so the team on view is noted before and chosen
        // again after, if the new list still reaches that far.
        const int team = m_cpT->ListIndex();
        cpE_Change();
        if (team >= 0 && team < m_cpT->ListCount()) {
            m_cpT->setListIndex(team);
            cpT_Change();
        }
    }
    MsgBoxEx(webLegOrdersText(taken), MsgInformation, MsgTitleNote);
}

void frmBC::ImgBCServer_Click()
{
    if (m_bcServer)
        return;
    auto *server = new frmBCServer(m_ctx, m_da, m_context);
    server->setAttribute(Qt::WA_DeleteOnClose);
    m_bcServer = server;
    // The round is loaded again on return, so that changes made in the other window show here; the
    // choice goes back to its first team.
    connect(server, &frmBCServer::closed, this, [this] {
        show();
        cpE_Change();
    });
    hide();
    server->show();
}

void frmBC::closeEvent(QCloseEvent *event)
{
    // The other window is closed first, so that its closing work comes before the clean-up of the
    // leg orders. A clean-up that fails is reported, and the window closes all the same.
    if (m_bcServer)
        m_bcServer->close();
    if (!cleanLegOrders(m_da))
        MsgBoxEx(QStringLiteral("清理棒次表失败：") + m_da.lastError().text(), MsgCritical, QStringLiteral("错误"));
    QWidget::closeEvent(event);
}
