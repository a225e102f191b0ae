/*
 * Shows the meet's timetable: two lists of unscheduled rounds at the left and, on a scrolling
 * strip, a track grid above a field grid for each unit. BuildUnitGrids() reads the units and
 * rounds, makes the grids and loads m_schedule, from which they are then drawn. placeEverything()
 * works out the geometry from the window's size, the splitter and the font. Grid n belongs to unit
 * n / 2 and is track when n is even; grids, captions and time cells share this numbering. Widths
 * are kept in twips and become pixels at placement. Closing stores the order.
 */
#include "scheduling/ui/frmrc.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "meetdb/meetdb.h"
#include "meetdb/upgradesteps.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "platform/ui/mwheel.h"
#include "scheduling/ui/timetabledocbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Column widths in twips at 10.5 pt and at 9 pt, with the least row height and the time cell's.
constexpr int kRcWidthsLarge[RcColumnCount] = {0, 1050, 300, 1890, 300, 405, 315, 0, 420, 0, 690};
// A 0 stands for a column that applyWidths() keeps hidden. The group and start widths are least
// values, which longer texts can raise.
constexpr int kRcWidthsSmall[RcColumnCount] = {0, 930, 255, 1695, 255, 375, 270, 0, 360, 0, 615};
constexpr int kRcRowLarge = 380, kRcRowSmall = 330;
constexpr int kRcTimeCellLarge = 295, kRcTimeCellSmall = 255;
constexpr double kRcFontLarge = 10.5, kRcFontSmall = 9;
// The window's least size when not maximised, and the spaces of the layout (twips).
constexpr int kRcMinWidth = 15480, kRcMinHeight = 10470;
constexpr int kRcGap = 60, kRcCaption = 330, kRcSplitHeight = 90, kRcDayLine = 60, kRcGridBorder = 60;

const char *const kRcTitles[RcColumnCount] = {"", "组别", "性\n别", "项目", "赛\n次", "人\n数", "组\n数", "", "耗\n时", "", "时间"};

// Bold rows: the per-heat start times are set.
void rcFillRow(GridModel &g, int r, const TimetableRound &round, bool unitGrid)
{
    g.setText(r, RcGroup, round.gName);
    g.setText(r, RcSex, round.sex);
    g.setText(r, RcEvent, round.event);
    // The per-heat times travel as data of the event cell; on screen only the bold type tells that
    // they exist.
    g.setCellData(r, RcEvent, round.sgbTimes);
    g.setBold(r, RcEvent, !round.sgbTimes.isEmpty());
    g.setText(r, RcRound, round.label);
    g.setText(r, RcAthletes, QString::number(round.athN));
    g.setText(r, RcHeats, QString::number(round.gN));
    g.setText(r, RcMpG, QString::number(round.MpG));
    g.setText(r, RcDuration, QString::number(round.duration));
    g.setText(r, RcOrder, QString::number(round.orderKey));
    // The lists of unscheduled rounds hide the start column, so they get no text there.
    if (unitGrid)
        g.setText(r, RcStart, round.bsTime);
    g.setRowData(r, round.gerID);
    g.setMergeRow(r, round.isSubEvent());
}

} // namespace

QWidget *newFrmRC(const SchedulingWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmRC(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

frmRC::frmRC(AppContext &ctx, DataAccess &da, const SchedulingWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_da(da), m_context(context)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__日程安排"));
    // The design's least size, but never more than the screen holds.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize work = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    setMinimumSize(std::min(twipsToPixels(kRcMinWidth), work.width()), std::min(twipsToPixels(kRcMinHeight), work.height()));
    // The controls come first: the lines below pass m_imgV on and set dates in the panel's
    // pickers.
    buildControls();
    buildDatePanel();
    if (m_context.services)
        m_context.services->InitFormUI(this, QStringLiteral("043 赛前编排_日程安排"), QStringLiteral("RC"), m_imgV, nullptr);
    m_dateS->setDate(meetDateSetting(m_da, QStringLiteral("dateS")));
    // The start becomes the end picker's minimum before the end is set, since a date picker pushes
    // an earlier date up to its minimum. The panel is still hidden, so startChanged() and
    // endChanged() ignore these settings.
    m_dateE->setMinimumDate(m_dateS->date());
    m_dateE->setDate(meetDateSetting(m_da, QStringLiteral("dateE")));
    m_clashThresholds = readClashThresholds(m_da);
    showClashLegend();
    // Set before BuildUnitGrids(), which calls it as one of its last steps.
    FindClashes = [](frmRC &w) { w.findClashesNow(); };
    BuildUnitGrids();
    // The window opens over the whole screen: where that cannot hold the lists and two whole
    // units in the larger type, it opens in the smaller one (the button offers the larger).
    if (!m_small && m_hasRounds) {
        // The width methods read m_small, so the flag is switched to measure the other size. It
        // must be switched back before toggleFont(), which flips it itself.
        const int large = listWidthTwips() + 2 * unitWidthTwips() + 3 * kRcGap;
        m_small = true;
        const int small = listWidthTwips() + 2 * unitWidthTwips() + 3 * kRcGap;
        m_small = false;
        if (twipsToPixels(large) > work.width() && twipsToPixels(small) <= work.width())
            toggleFont();
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

frmRC::~frmRC() = default;

// ---- set-up -------------------------------------------------------------------------------

void frmRC::buildControls()
{
    m_top = new QWidget(this);
    auto *bar = new QHBoxLayout(m_top);
    bar->setContentsMargins(0, 0, 0, 0);
    m_chkSort = new QCheckBox(QStringLiteral("按项目赛次排序"), m_top);
    // Checked before its signal is connected further down; otherwise this would load lists that do
    // not exist yet.
    m_chkSort->setChecked(true);
    m_cmdW = new QPushButton(QStringLiteral("隐藏未安排"), m_top);
    m_cmdFont = new QPushButton(QStringLiteral("小"), m_top);
    m_cmdFont->setToolTip(QStringLiteral("表格字号"));
    m_cmdRQ = new QPushButton(QStringLiteral("比赛日期"), m_top);
    m_imgV = new QToolButton(m_top);
    m_imgV->setText(QStringLiteral("视频"));
    bar->addWidget(m_chkSort);
    bar->addWidget(m_cmdW);
    bar->addWidget(m_cmdFont);
    buildClashControls(bar);
    bar->addStretch(1);
    bar->addWidget(m_cmdRQ);
    m_imgWordRC = new TimetableDocButton(this, m_ctx, m_da, m_context.bridge, m_top);
    bar->addWidget(m_imgWordRC);
    bar->addWidget(m_imgV);

    // Index 0 is track and 1 is field in m_lbW and m_fgW, and in the number LoadUnscheduled()
    // takes.
    for (int k = 0; k < 2; ++k) {
        m_lbW[k] = new QLabel(k == 0 ? QStringLiteral("未安排（径赛）") : QStringLiteral("未安排（田赛）"), this);
        m_lbW[k]->setAlignment(Qt::AlignCenter);
        m_fgW[k] = newRoundGrid(this, false, k == 0 ? TimetableKind::Track : TimetableKind::Field);
    }

    m_viewport = new QWidget(this);
    m_strip = new QWidget(m_viewport);
    m_cmdSplit = new QFrame(m_viewport);
    m_cmdSplit->setFrameShape(QFrame::HLine);
    m_cmdSplit->setCursor(Qt::SizeVerCursor);
    m_cmdSplit->setStyleSheet(QStringLiteral("background: #8090a0"));
    // A QFrame has no signals for mouse moves, so eventFilter() does the dragging of the splitter.
    m_cmdSplit->installEventFilter(this);
    m_lbJT = new QLabel(QStringLiteral(">"), m_strip);
    m_lbJT->hide();
    buildClashDetailsPanel();

    m_HS = new QScrollBar(Qt::Horizontal, this);
    m_lbLeft = new QToolButton(this);
    m_lbLeft->setText(QStringLiteral("<<"));
    m_lbRight = new QToolButton(this);
    m_lbRight->setText(QStringLiteral(">>"));
    m_tmpicHS = new QTimer(this);
    // Single shot, so one start() gives one step of the strip or one return of the focus.
    m_tmpicHS->setSingleShot(true);
    m_tmpicHS->setInterval(50);

    m_dragGroup = new GridDragGroup(this);
    connect(m_dragGroup, &GridDragGroup::dragOver, this, &frmRC::dragOverGrid);
    connect(m_dragGroup, &GridDragGroup::dragDrop, this, &frmRC::dropOnGrid);
    // No drop follows a cancelled drag, so the pending flag and the arrow must be cleared here.
    connect(m_dragGroup, &GridDragGroup::dragCancel, this, [this] {
        m_dragPending = false;
        m_lbJT->hide();
    });
    m_imgR = rcDragCursor(0);
    m_imgL = rcDragCursor(1);
    m_imgNO = rcDragCursor(2);
    for (int k = 0; k < 2; ++k) {
        m_dragGroup->add(m_fgW[k]);
        wireList(k);
    }

    m_lbMS = new QLabel(QStringLiteral("无项目赛次数据！所有报名表都进入软件后，再操作！"), this);
    m_lbMS->setAlignment(Qt::AlignCenter);
    m_lbMS->hide();

    m_wheel = new MWheel(this);
    connect(m_wheel, &MWheel::WheelScroll, this, [this](int *, int *zDelta, float *, float *) {
        // A positive delta, the wheel turned away from the user, moves the splitter up. A place
        // beyond the limits is refused and the splitter stays.
        moveSplitter(m_splitY + (*zDelta > 0 ? -kSplitterWheelStep : kSplitterWheelStep));
    });

    // The order affects only the lists of unscheduled rounds, so the unit grids are not reloaded.
    connect(m_chkSort, &QCheckBox::toggled, this, [this] {
        LoadUnscheduled(0);
        LoadUnscheduled(1);
    });
    connect(m_cmdW, &QPushButton::clicked, this, &frmRC::toggleLists);
    connect(m_cmdFont, &QPushButton::clicked, this, &frmRC::toggleFont);
    connect(m_cmdRQ, &QPushButton::clicked, this, &frmRC::openDatePanel);
    connect(m_HS, &QScrollBar::valueChanged, this, &frmRC::scrollStripTo);
    // The arrows go through the scroll bar: setValue() keeps the range, and its signal moves the
    // strip.
    connect(m_lbLeft, &QToolButton::clicked, this, [this] { m_HS->setValue(m_HS->value() - 1); });
    connect(m_lbRight, &QToolButton::clicked, this, [this] { m_HS->setValue(m_HS->value() + 1); });
    connect(m_tmpicHS, &QTimer::timeout, this, [this] {
        // After a unit's start was edited the focus goes back to its grid; else the strip steps.
        if (m_tmpicTag == QStringLiteral("fgBT")) {
            // Cleared at once, so that the next timeout steps the strip again.
            m_tmpicTag.clear();
            if (GridView *grid = m_fgA.value(m_current))
                grid->setFocus();
            return;
        }
        m_HS->setValue(m_HS->value() + 1);
    });
}

void frmRC::buildDatePanel()
{
    m_c1RQ = new QFrame(this);
    m_c1RQ->setFrameShape(QFrame::Panel);
    m_c1RQ->setFrameShadow(QFrame::Raised);
    m_c1RQ->setAutoFillBackground(true);
    auto *grid = new QGridLayout(m_c1RQ);
    m_dateS = new QDateEdit(m_c1RQ);
    m_dateE = new QDateEdit(m_c1RQ);
    for (QDateEdit *d : {m_dateS, m_dateE}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_cmdRQOK = new QPushButton(QStringLiteral("确定"), m_c1RQ);
    m_cmdRQCancel = new QPushButton(QStringLiteral("取消"), m_c1RQ);
    grid->addWidget(new QLabel(QStringLiteral("开始："), m_c1RQ), 0, 0);
    grid->addWidget(m_dateS, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("结束："), m_c1RQ), 1, 0);
    grid->addWidget(m_dateE, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdRQOK);
    buttons->addWidget(m_cmdRQCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    m_c1RQ->hide();
    // These handlers also hear dates set by the code, and tell them apart by whether the panel is
    // visible.
    connect(m_dateS, &QDateEdit::dateChanged, this, &frmRC::startChanged);
    connect(m_dateE, &QDateEdit::dateChanged, this, &frmRC::endChanged);
    connect(m_cmdRQOK, &QPushButton::clicked, this, &frmRC::confirmDates);
    connect(m_cmdRQCancel, &QPushButton::clicked, this, &frmRC::cancelDates);
}

// Lists and unit grids get the same full set of columns, and applyWidths() hides what each does
// not show. Column numbers therefore mean the same in both, and rcFillRow() can serve both.
GridView *frmRC::newRoundGrid(QWidget *parent, bool unitGrid, TimetableKind kind)
{
    auto *grid = new GridView(parent);
    GridModel &g = grid->model();
    g.setRedraw(false);
    g.setCols(RcColumnCount);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    g.setMergeMode(GridMergeMode::Free);
    for (int c = 0; c < RcColumnCount; ++c)
        g.setText(0, c, QString::fromUtf8(kRcTitles[c]));
    g.setAlignment(0, RcStart, GridAlign::CenterBottom);
    // The time keeps to the right, clear of the clash icon at the left.
    g.setColAlignment(RcStart, GridAlign::RightCenter);
    grid->setEditable(false);
    applyWidths(grid, unitGrid, kind);
    g.setRedraw(true);
    return grid;
}

void frmRC::applyWidths(GridView *grid, bool unitGrid, TimetableKind kind)
{
    GridModel &g = grid->model();
    const int *widths = m_small ? kRcWidthsSmall : kRcWidthsLarge;
    g.setGridFontSize(m_small ? kRcFontSmall : kRcFontLarge);
    g.setRowHeightMin(m_small ? kRcRowSmall : kRcRowLarge);
    // 1.6 rows high, 608 twips for 380 and 528 for 330: titles on two lines need it, and the time
    // cell lies over this row in a unit grid.
    g.setRowHeight(0, int((m_small ? kRcRowSmall : kRcRowLarge) * 1.6));
    for (int c = 0; c < RcColumnCount; ++c) {
        // Group to heats show everywhere; a unit grid adds the start time and the track list the
        // duration. The field list shows neither.
        const bool shown = (c >= RcGroup && c <= RcHeats) || (unitGrid && c == RcStart)
                           || (!unitGrid && kind == TimetableKind::Track && c == RcDuration);
        g.setColWidth(c, c == RcGroup ? groupColumnTwips() : c == RcStart ? startColumnTwips() : widths[c]);
        g.setColHidden(c, !shown);
    }
}

// Must follow the columns that applyWidths() shows. A list counts the duration even for field, so
// both lists are equally wide. In the larger type, with no long group name, a list takes 60 + 1050
// + 300 + 1890 + 300 + 405 + 315 + 420 = 4740 twips.
int frmRC::gridWidthTwips(bool unitGrid) const
{
    const int *widths = m_small ? kRcWidthsSmall : kRcWidthsLarge;
    int w = kRcGridBorder + groupColumnTwips();
    for (int c = RcSex; c <= RcHeats; ++c)
        w += widths[c];
    return w + (unitGrid ? startColumnTwips() : widths[RcDuration]);
}

int frmRC::startColumnTwips() const
{
    // A clash icon stands at the left of a start cell and the time at its right: the column
    // holds both whole in either font size.
    QFont f = font();
    f.setPointSizeF(m_small ? kRcFontSmall : kRcFontLarge);
    // Measured in pixels, with 12 to spare, and converted before the comparison because the table
    // is in twips.
    const int needed = rcClashIcon(0).width() + QFontMetrics(f).horizontalAdvance(QStringLiteral("00:00")) + 12;
    return std::max((m_small ? kRcWidthsSmall : kRcWidthsLarge)[RcStart], pixelsToTwips(needed));
}

int frmRC::groupColumnTwips() const
{
    // Group names longer than the column's design width widen it in every grid alike, so that
    // no name is cut and the grids keep one width.
    QFont f = font();
    f.setPointSizeF(m_small ? kRcFontSmall : kRcFontLarge);
    const QFontMetrics metrics(f);
    int widest = 0;
    // fillRows() collects these names, so a width measured before the rows are loaded is
    // provisional. BuildUnitGrids() calls relayoutWidths() after filling to catch up.
    for (const QString &name : m_groupNames)
        widest = std::max(widest, metrics.horizontalAdvance(name));
    return std::max((m_small ? kRcWidthsSmall : kRcWidthsLarge)[RcGroup], pixelsToTwips(widest + 8));
}

int frmRC::listWidthTwips() const { return gridWidthTwips(false) + 300; } // room for the scroll bar
// The gap to the next unit is included, while placeStripContents() gives the grid the same sum
// without it. A grid of 5010 twips thus gets 5310 and its unit 5370.
int frmRC::unitWidthTwips() const { return gridWidthTwips(true) + 300 + kRcGap; }

int frmRC::stripHeightTwips() const { return pixelsToTwips(m_viewport->height()); }

// ---- filling ------------------------------------------------------------------------------

void frmRC::clearUnitGrids()
{
    // The grids leave the lists first, so nothing reaches a grid half torn down.
    const QList<GridView *> grids = m_fgA;
    m_fgA.clear();
    for (GridView *g : grids) {
        // The filter goes before the grid, since deleting a widget can still send events through
        // it.
        g->viewport()->removeEventFilter(this);
        // The time grids in m_fgBT are children of these grids and are deleted with them, so that
        // list is only cleared below.
        delete g;
    }
    for (QWidget *w : m_lbA)
        delete w;
    for (QWidget *w : m_dayLines)
        delete w;
    m_fgA.clear();
    m_fgBT.clear();
    // The two lists outlive a rebuild, so they go back into the emptied drag group.
    m_dragGroup->clear();
    m_dragGroup->add(m_fgW[0]);
    m_dragGroup->add(m_fgW[1]);
    m_lbJT->hide();
    m_red.clear();
    forgetClashes();
    m_lbA.clear();
    m_dayLines.clear();
    m_unitLeft.clear();
    // No grid has index -1: m_fgA.value(m_current) gives nullptr until one is chosen.
    m_current = -1;
}

void frmRC::showOnlyMessage(bool on)
{
    // Turning the message off shows the lists too, so BuildUnitGrids() has to hide them again when
    // m_listsShown is false.
    for (QWidget *w : {static_cast<QWidget *>(m_top), static_cast<QWidget *>(m_lbW[0]), static_cast<QWidget *>(m_lbW[1]),
                       static_cast<QWidget *>(m_fgW[0]), static_cast<QWidget *>(m_fgW[1]), m_viewport,
                       static_cast<QWidget *>(m_HS), static_cast<QWidget *>(m_lbLeft), static_cast<QWidget *>(m_lbRight)})
        w->setVisible(!on);
    m_lbMS->setVisible(on);
}

void frmRC::BuildUnitGrids()
{
    // Stays up while the grids are replaced; both ways out of the method must clear it.
    m_busy = true;
    clearUnitGrids();
    m_groupNames.clear();
    const std::optional<bool> has = meetHasRounds(m_da);
    // A failed read counts as a meet without rounds and leaves the message alone on screen.
    m_hasRounds = has.value_or(false);
    if (!m_hasRounds) {
        showOnlyMessage(true);
        placeEverything();
        m_busy = false;
        return;
    }
    showOnlyMessage(false);
    if (!m_listsShown) {
        for (QWidget *w : {static_cast<QWidget *>(m_lbW[0]), static_cast<QWidget *>(m_lbW[1]),
                           static_cast<QWidget *>(m_fgW[0]), static_cast<QWidget *>(m_fgW[1])})
            w->hide();
    }
    // Every grid's rows in one pass over the rounds.
    const std::optional<QList<TimetableUnit>> units = readTimetableUnits(m_da);
    // The rows are not read when the units failed, so one box covers both cases, and empty rows
    // stand in for what is missing.
    const std::optional<TimetableRows> all = units ? loadTimetableRows(m_da, m_chkSort->isChecked()) : std::nullopt;
    if (!all)
        MsgBoxEx(msgLines({QStringLiteral("赛次读取失败！"), m_da.lastError().text()}), MsgCritical, QStringLiteral("错误"));
    const TimetableRows rows = all.value_or(TimetableRows());
    fillRows(m_fgW[0], rows.unscheduled[0], false);
    fillRows(m_fgW[1], rows.unscheduled[1], false);
    m_units = units.value_or(QList<TimetableUnit>());
    int left = 0;
    QString lastDay;
    for (int u = 0; u < m_units.size(); ++u) {
        const TimetableUnit &unit = m_units[u];
        // A new day adds 120 twips for the line and its gap before the unit. relayoutWidths()
        // repeats this sum, and the two must stay in step.
        if (u > 0 && unit.day() != lastDay) {
            auto *line = new QFrame(m_strip);
            line->setFrameShape(QFrame::VLine);
            line->setStyleSheet(QStringLiteral("background: #c04040"));
            m_dayLines.append(line);
            left += kRcDayLine + kRcGap;
        }
        lastDay = unit.day();
        m_unitLeft.append(left);
        left += unitWidthTwips();
        // Adding track and then field for each unit is what makes the numbering hold: the unit at
        // index 3 has its track grid at 6 and its field grid at 7.
        for (const TimetableKind kind : {TimetableKind::Track, TimetableKind::Field}) {
            auto *caption = new QLabel(m_strip);
            caption->setAlignment(Qt::AlignCenter);
            m_lbA.append(caption);
            GridView *grid = newRoundGrid(m_strip, true, kind);
            // The first column is hidden, so its header cell can carry the unit's gcID unseen.
            grid->model().setCellData(0, 0, unit.gcID);
            m_fgA.append(grid);
            // A grid of one cell laid over the unit grid's header; as a child it moves and hides
            // with that grid.
            auto *time = new GridView(grid);
            time->model().setCols(1);
            time->model().setRows(1);
            time->model().setFixedRows(0);
            time->model().setFixedCols(0);
            time->setToolTip(QStringLiteral("按数字键修改"));
            time->setEditable(false);
            m_fgBT.append(time);
            showUnitRounds(int(m_fgA.size()) - 1, unit, kind, rows.unit(unit.gcID, kind));
        }
    }
    // Wiring and drawing wait until every grid exists and m_schedule holds the rows, since
    // showScheduleGrid() works by grid number.
    m_schedule.load(m_units, rows);
    for (int n = 0; n < m_fgA.size(); ++n) {
        wireUnitGrid(n);
        showScheduleGrid(n);
    }
    m_stripWidth = left;
    // All group names are known by now, so the widths and positions taken in the loop above are
    // worked out again.
    relayoutWidths();
    // A meet of one day needs no line between its days.
    for (QFrame *line : m_dayLines)
        line->setVisible(m_units.size() > 2);
    // 0 stands for no position yet; placeEverything() then chooses the middle.
    m_splitY = 0;
    placeEverything();
    m_busy = false;
    // The clash search starts after m_busy is cleared and the grids have their places.
    if (FindClashes)
        FindClashes(*this);
    m_wheel->sethWndCapture(this);
    m_wheel->EnableWheel();
}

void frmRC::fillRows(GridView *grid, const QList<TimetableRound> &rounds, bool unitGrid)
{
    GridModel &g = grid->model();
    g.setRedraw(false);
    g.setRows(1 + int(rounds.size()));
    for (int i = 0; i < rounds.size(); ++i) {
        rcFillRow(g, i + 1, rounds[i], unitGrid);
        // Each name is kept once, whichever grid it comes from; groupColumnTwips() takes the
        // widest of them for all grids.
        if (!m_groupNames.contains(rounds[i].gName))
            m_groupNames.append(rounds[i].gName);
    }
    g.setRedraw(true);
}

// Reads one unit grid afresh. After a failed read the grid keeps the rows it had.
void frmRC::LoadUnitRounds(int n, const TimetableUnit &unit, TimetableKind kind)
{
    // The leading :: calls the free function that reads the database; without it the name would
    // mean this member.
    const std::optional<QList<TimetableRound>> rounds = ::LoadUnitRounds(m_da, unit.gcID, kind);
    if (!rounds) {
        MsgBoxEx(msgLines({QStringLiteral("赛次读取失败！"), m_da.lastError().text()}), MsgCritical, QStringLiteral("错误"));
        return;
    }
    showUnitRounds(n, unit, kind, *rounds);
}

void frmRC::showUnitRounds(int n, const TimetableUnit &unit, TimetableKind kind, const QList<TimetableRound> &rounds)
{
    fillRows(m_fgA[n], rounds, true);
    m_lbA[n]->setText(timetableCaption(unit, kind, timetableFinalsCount(rounds)));
    const QString start = timetableUnitStart(unit, kind, rounds);
    // The start is written back only when it differs from the stored one, gcTime for track or
    // gcTimeF for field, so showing an unchanged unit writes nothing.
    if (start != (kind == TimetableKind::Track ? unit.gcTime : unit.gcTimeF) && !storeUnitStart(m_da, unit.gcID, kind, start))
        MsgBoxEx(msgLines({QStringLiteral("单元开始时间未能保存！"), m_da.lastError().text()}), MsgCritical, QStringLiteral("错误"));
    m_fgBT[n]->model().setText(0, 0, start);
}

void frmRC::LoadUnscheduled(int kind)
{
    const std::optional<QList<TimetableRound>> rounds =
        ::LoadUnscheduled(m_da, kind == 0 ? TimetableKind::Track : TimetableKind::Field, m_chkSort->isChecked());
    if (!rounds) {
        MsgBoxEx(msgLines({QStringLiteral("赛次读取失败！"), m_da.lastError().text()}), MsgCritical, QStringLiteral("错误"));
        return;
    }
    // The rounds go into m_schedule first and are drawn from there, so the list on screen and the
    // one that the drag code works on stay the same.
    m_schedule.setList(kind == 0 ? TimetableKind::Track : TimetableKind::Field, *rounds);
    showScheduleList(kind);
}

// ---- layout -------------------------------------------------------------------------------

void frmRC::placeEverything()
{
    // Works from the top bar down to the strip, whose contents read the viewport's new height. It
    // derives the places afresh each time, so it can be called after each change of size, font,
    // splitter or panel.
    const int margin = twipsToPixels(kRcGap);
    const int topH = m_top->sizeHint().height();
    m_top->setGeometry(margin, margin, width() - 2 * margin, topH);
    m_lbMS->setGeometry(0, 0, width(), height());
    // A hidden panel is passed over, so a panel must be shown before this call if it is to be
    // centred.
    for (QFrame *panel : {m_c1RQ, m_c1JXm})
        if (panel->isVisible()) {
            panel->adjustSize();
            panel->move((width() - panel->width()) / 2, (height() - panel->height()) / 2);
        }
    if (!m_hasRounds)
        return;
    const int top = margin + topH + margin;
    const int hsH = m_HS->sizeHint().height();
    const int bottom = height() - margin / 2 - hsH;
    int left = margin;
    if (m_listsShown) {
        const int listW = twipsToPixels(listWidthTwips());
        const int capH = twipsToPixels(kRcCaption);
        const int fullH = bottom - top;
        // The splitter is measured in twips from the top of the lists. Lists and viewport are both
        // bottom - top high, so one position divides both at the same level.
        if (m_splitY == 0 || !splitterPositionAllowed(m_splitY, pixelsToTwips(fullH)))
            m_splitY = pixelsToTwips(fullH / 2);
        const int split = twipsToPixels(m_splitY);
        m_lbW[0]->setGeometry(left, top, listW, capH);
        m_fgW[0]->setGeometry(left, top + capH, listW, split - capH);
        const int fieldTop = top + split + twipsToPixels(kRcSplitHeight);
        m_lbW[1]->setGeometry(left, fieldTop, listW, capH);
        m_fgW[1]->setGeometry(left, fieldTop + capH, listW, bottom - fieldTop - capH);
        left += listW + margin;
    }
    m_viewport->setGeometry(left, top, width() - left - margin, bottom - top);
    // Needed when the lists are hidden, because the check above is then skipped.
    if (m_splitY == 0 || !splitterPositionAllowed(m_splitY, stripHeightTwips()))
        m_splitY = stripHeightTwips() / 2;
    const int arrowW = m_lbLeft->sizeHint().width();
    m_lbLeft->setGeometry(left, bottom, arrowW, hsH);
    // The scroll bar gives up one arrow's width at each end.
    m_HS->setGeometry(left + arrowW, bottom, m_viewport->width() - 2 * arrowW, hsH);
    m_lbRight->setGeometry(left + m_viewport->width() - arrowW, bottom, arrowW, hsH);
    // The order matters: the grids get their places, then the strip its scroll position, and the
    // details panel is placed last against both.
    placeStripContents();
    LayoutUnitStrip();
    placeClashDetails();
}

void frmRC::placeStripContents()
{
    const int h = m_viewport->height();
    const int split = twipsToPixels(m_splitY);
    const int capH = twipsToPixels(kRcCaption);
    const int splitH = twipsToPixels(kRcSplitHeight);
    const int gridW = twipsToPixels(gridWidthTwips(true) + 300);
    const int timeW = twipsToPixels(startColumnTwips());
    const int timeH = twipsToPixels(m_small ? kRcTimeCellSmall : kRcTimeCellLarge);
    // Keeps the scrolled x, so a new layout does not jump back to the first unit. The strip is at
    // least as wide as the viewport.
    m_strip->setGeometry(m_strip->x(), 0, std::max(twipsToPixels(m_stripWidth), m_viewport->width()), h);
    for (int n = 0; n < m_fgA.size(); ++n) {
        const int x = twipsToPixels(m_unitLeft[n / 2]);
        const bool track = n % 2 == 0;
        // With the splitter at 300, a bar of 6 and a height of 600 pixels, the track part covers 0
        // to 300 and the field part 306 to 600.
        const int capTop = track ? 0 : split + splitH;
        const int gridBottom = track ? split : h;
        m_lbA[n]->setGeometry(x, capTop, gridW, capH);
        m_fgA[n]->setGeometry(x, capTop + capH, gridW, gridBottom - capTop - capH);
        // The time cell stands at the right end of the header, above the start column's title.
        int startLeft = 0;
        for (int c = 0; c < RcStart; ++c)
            if (!m_fgA[n]->model().colHidden(c))
                startLeft += twipsToPixels(m_fgA[n]->model().colWidth(c));
        m_fgBT[n]->setGeometry(startLeft + 1, 1, timeW, timeH);
        m_fgBT[n]->model().setColWidth(0, startColumnTwips());
        m_fgBT[n]->model().setRowHeightMin(m_small ? kRcTimeCellSmall : kRcTimeCellLarge);
        m_fgBT[n]->model().setGridFontSize(m_small ? kRcFontSmall : kRcFontLarge);
    }
    int line = 0;
    // Lines are matched to changes of day by their order, not by unit: for days A, A, B, C the
    // first line stands before unit 2 and the second before unit 3.
    for (int u = 1; u < m_unitLeft.size() && line < m_dayLines.size(); ++u)
        if (m_units[u].day() != m_units[u - 1].day())
            m_dayLines[line++]->setGeometry(twipsToPixels(m_unitLeft[u] - kRcDayLine - kRcGap / 2), 0,
                                            twipsToPixels(kRcDayLine), h);
    m_cmdSplit->setGeometry(0, split, m_viewport->width(), splitH);
    // The strip is its sibling and covers the same area, so the bar must be on top to be seen and
    // dragged.
    m_cmdSplit->raise();
}

void frmRC::LayoutUnitStrip()
{
    // A negative maximum means there is nothing to scroll; the bar is then hidden and the strip
    // goes back to its start.
    const int max = unitStripScrollMaximum(m_stripWidth, pixelsToTwips(m_viewport->width()), unitWidthTwips());
    m_HS->setVisible(max >= 0 && m_hasRounds);
    // Setting the range may pull the bar's value down, so the value is read afterwards.
    // scrollStripTo() is called directly because an unchanged value sends no signal.
    m_HS->setRange(0, std::max(0, max));
    m_HS->setPageStep(1);
    if (max < 0)
        scrollStripTo(0);
    else
        scrollStripTo(m_HS->value());
}

void frmRC::scrollStripTo(int value)
{
    // The value counts units, not pixels: 2 brings the third unit to the left edge. It is held to
    // the last unit, and to 0 when there are none.
    const int v = std::clamp(value, 0, std::max(0, int(m_unitLeft.size()) - 1));
    const int x = m_unitLeft.isEmpty() ? 0 : twipsToPixels(m_unitLeft[v]);
    m_strip->move(-x, 0);
    showWholeUnits();
    placeClashDetails();
    // isHidden() tells whether the bar itself was hidden; isVisible() would also be false while
    // the window is not shown yet.
    m_lbLeft->setEnabled(!m_HS->isHidden() && m_HS->value() > m_HS->minimum());
    m_lbRight->setEnabled(!m_HS->isHidden() && m_HS->value() < m_HS->maximum());
}

void frmRC::showWholeUnits()
{
    // A unit that does not fit whole at the right edge is left out rather than shown cut; the
    // strip scrolls to it. The unit at the left edge always shows.
    const int offset = -m_strip->x();
    // offset to right is the visible span in the strip's own coordinates: a strip at x = -400 in a
    // viewport 1000 wide shows 400 to 1400.
    const int right = offset + m_viewport->width();
    const int gridW = twipsToPixels(gridWidthTwips(true) + 300);
    for (int n = 0; n < m_fgA.size(); ++n) {
        const int x = twipsToPixels(m_unitLeft.value(n / 2));
        // In that span a grid 300 wide shows at x = 1100, where it ends at 1400, but not at 1101.
        // Units already scrolled past count as shown too, but lie outside the viewport.
        const bool shown = x <= offset || x + gridW <= right;
        m_fgA[n]->setVisible(shown);
        m_lbA[n]->setVisible(shown);
    }
}

void frmRC::SelectUnitGrid(int n)
{
    // value() gives nullptr for a number outside the list, -1 included, so such a call does
    // nothing.
    GridView *grid = m_fgA.value(n);
    if (!grid)
        return;
    // Choosing the current grid again leaves its row and the insertion marker as they are.
    if (m_current != n) {
        // The previous unit grid gives up its current row.
        clearCurrentRow(m_fgA.value(m_current));
        m_current = n;
        placeInsertionMarker(n, 0);
    }
    // The strip's x is 0 or negative, so the sum is the grid's right edge within the viewport: 900
    // + 400 - 200 = 1100 runs over a width of 1000 and starts one step.
    if (grid->x() + grid->width() + m_strip->x() > m_viewport->width())
        m_tmpicHS->start();
}

void frmRC::ShowGridRow(GridView *grid)
{
    // A grid with nothing but its header has no row to show and does not take the focus.
    if (!grid || grid->model().rows() <= grid->model().fixedRows())
        return;
    // A current row in the header, or none at all, becomes the first round row.
    const int row = std::max(grid->row(), grid->model().fixedRows());
    grid->showCell(row, RcGroup);
    grid->setFocus();
}

// Returns false and leaves everything in place when the limits refuse y; the drag code ends its
// drag on that answer.
bool frmRC::moveSplitter(int y)
{
    if (!splitterPositionAllowed(y, stripHeightTwips()))
        return false;
    m_splitY = y;
    placeEverything();
    return true;
}

// Watches both the splitter bar and the grids. Returning true swallows an event; a press on a grid
// is passed on, so that the grid still selects and drags as usual.
bool frmRC::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_cmdSplit) {
        const bool isMouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
                             || event->type() == QEvent::MouseButtonRelease;
        if (!isMouse)
            return QWidget::eventFilter(watched, event);
        // Negative for anything that is not part of a unit grid, such as the lists.
        const int n = unitGridOf(watched);
        const auto *mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
                                    || event->type() == QEvent::MouseButtonRelease
                                ? static_cast<QMouseEvent *>(event)
                                : nullptr;
        if (mouse && m_draggingSplit && event->type() == QEvent::MouseMove) {
            // The splitter's drag passes over the unit grids; over a list it ends.
            if (n >= 0) {
                // The event's own position is relative to the grid under the mouse, so the global
                // one is mapped to the viewport, where the splitter is measured.
                if (!moveSplitter(pixelsToTwips(m_viewport->mapFromGlobal(mouse->globalPosition().toPoint()).y())))
                    m_draggingSplit = false;
            } else {
                m_draggingSplit = false;
            }
            return true;
        }
        // A button let go before a drag began must not leave one pending.
        if (mouse && event->type() == QEvent::MouseButtonRelease)
            m_dragPending = false;
        if (mouse && n >= 0 && event->type() == QEvent::MouseButtonPress) {
            // A click chooses the unit grid; on a round row it puts the insertion marker above
            // the row (upper half) or below it.
            SelectUnitGrid(n);
            // Comes after SelectUnitGrid(), which puts the marker at 0 when the grid changes; the
            // other way round the clicked place would be lost. Row 0 is the header, hence the test
            // for 1 or more.
            if (mouse->button() == Qt::LeftButton && !m_schedule.grid(n).rows.isEmpty()
                && m_fgA[n]->cellAt(mouse->position().toPoint()).first >= 1)
                placeInsertionMarker(n, insertionPointAt(n, mouse->position().toPoint()));
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_cmdSplit) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_draggingSplit = true;
            return true;
        case QEvent::MouseMove:
            if (m_draggingSplit) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                const int y = pixelsToTwips(m_viewport->mapFromGlobal(mouse->globalPosition().toPoint()).y());
                // A place the limits refuse ends the drag.
                if (!moveSplitter(y))
                    m_draggingSplit = false;
            }
            return true;
        case QEvent::MouseButtonRelease:
            m_draggingSplit = false;
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmRC::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new size puts the splitter at half the strip's height again.
    m_splitY = 0;
    placeEverything();
}

// ---- top bar ------------------------------------------------------------------------------

void frmRC::toggleLists()
{
    m_listsShown = !m_listsShown;
    // The sorting box goes with the lists, as it orders nothing else.
    for (QWidget *w : {static_cast<QWidget *>(m_lbW[0]), static_cast<QWidget *>(m_lbW[1]),
                       static_cast<QWidget *>(m_fgW[0]), static_cast<QWidget *>(m_fgW[1]),
                       static_cast<QWidget *>(m_chkSort)})
        w->setVisible(m_listsShown);
    m_cmdW->setText(m_listsShown ? QStringLiteral("隐藏未安排") : QStringLiteral("显示未安排"));
    placeEverything();
}

void frmRC::toggleFont()
{
    m_small = !m_small;
    // The caption names the size the next click gives, in that size.
    m_cmdFont->setText(m_small ? QStringLiteral("大") : QStringLiteral("小"));
    QFont f = m_cmdFont->font();
    f.setPointSizeF(m_small ? kRcFontLarge : kRcFontSmall);
    m_cmdFont->setFont(f);
    // Must come before placeEverything(), which reads the unit positions and the strip width
    // worked out here.
    relayoutWidths();
    // An open details panel takes the new size and stands beside the current round again.
    if (m_c1JX->isVisible())
        fitClashDetails();
    placeEverything();
}

// Brings widths and unit positions up to date with the font size and the group names. It moves no
// widget, so placeEverything() has to follow.
void frmRC::relayoutWidths()
{
    for (int n = 0; n < m_fgA.size(); ++n)
        applyWidths(m_fgA[n], true, n % 2 == 0 ? TimetableKind::Track : TimetableKind::Field);
    applyWidths(m_fgW[0], false, TimetableKind::Track);
    applyWidths(m_fgW[1], false, TimetableKind::Field);
    // The unit positions follow the narrower or wider grids.
    int left = 0;
    for (int u = 0; u < m_unitLeft.size(); ++u) {
        // With units of 5370 twips on days A, A, B the positions are 0, 5370 and 10740 + 120 =
        // 10860, and the strip is 16230 wide.
        if (u > 0 && m_units[u].day() != m_units[u - 1].day())
            left += kRcDayLine + kRcGap;
        m_unitLeft[u] = left;
        left += unitWidthTwips();
    }
    m_stripWidth = left;
}

// ---- the meet's dates ---------------------------------------------------------------------

void frmRC::openDatePanel()
{
    // Kept for cancelDates() to put back, and as the length of the meet that startChanged()
    // carries over to a new start.
    m_oldStart = m_dateS->date();
    m_oldEnd = m_dateE->date();
    // Makes the panel act like a modal dialog; cancelDates() enables the rest of the window again.
    enableAllBut(m_c1RQ, false);
    m_c1RQ->show();
    m_c1RQ->raise();
    placeEverything();
    m_dateS->setFocus();
}

void frmRC::startChanged(const QDate &start)
{
    // Only changes made in the open panel count; the constructor and cancelDates() set their dates
    // while it is hidden.
    if (!m_c1RQ->isVisible())
        return;
    // The end keeps the length; it moves first when the start passes it, so the end picker
    // never holds a date before its earliest one.
    const QDate end = meetEndForNewStart(m_oldStart, m_oldEnd, start);
    // For a meet from the 10th to the 12th, a start on the 15th gives the 17th, which the old
    // minimum allows, so the end moves first. A start on the 5th gives the 7th, below the old
    // minimum, so the minimum has to drop first.
    if (end >= m_dateE->minimumDate()) {
        m_dateE->setDate(end);
        m_dateE->setMinimumDate(start);
    } else {
        m_dateE->setMinimumDate(start);
        m_dateE->setDate(end);
    }
}

void frmRC::endChanged(const QDate &end)
{
    if (!m_c1RQ->isVisible())
        return;
    // Setting the fallback can enter this method again through dateChanged, so the fallback must
    // itself be an accepted end, or the box would return.
    if (const std::optional<QDate> fallback = refusedMeetEnd(m_dateS->date(), end)) {
        MsgBoxEx(invalidMeetEndText(), MsgOkOnly, MsgTitleNote);
        m_dateE->setDate(*fallback);
    }
}

void frmRC::cancelDates()
{
    // Hidden before the dates are touched, so that both change handlers ignore what follows.
    m_c1RQ->hide();
    m_dateE->setMinimumDate(QDate(1900, 1, 1));
    m_dateS->setDate(m_oldStart);
    m_dateE->setMinimumDate(m_oldStart);
    m_dateE->setDate(m_oldEnd);
    enableAllBut(m_c1RQ, true);
}

void frmRC::enableAllBut(QWidget *panel, bool enabled)
{
    // Direct children are enough, because a disabled parent disables its contents; a deeper search
    // would also reach the panel's own controls.
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w != panel)
            w->setEnabled(enabled);
}

void frmRC::confirmDates()
{
    const QDate start = m_dateS->date(), end = m_dateE->date();
    // Unchanged dates need no rebuilding of the units, so confirming them is the same as
    // cancelling.
    if (start == m_oldStart && end == m_oldEnd) {
        cancelDates();
        return;
    }
    // The question about rounds that have run comes first, outside the hourglass.
    QString error;
    // There are three results: true, false with an empty text when the change was refused, and
    // false with a text when it failed.
    const bool rebuilt = rebuildTimetableUnits(m_da, start, end, &error);
    if (!rebuilt && error.isEmpty())
        return; // refused: its box named the rounds; the panel stays open for other dates
    if (rebuilt) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        BuildUnitGrids();
        QApplication::restoreOverrideCursor();
    }
    if (!rebuilt) {
        // The meet and the layout stay as they were, and so do the dates shown.
        MsgBoxEx(msgLines({QStringLiteral("比赛日期未能保存！"), error}), MsgCritical, QStringLiteral("错误"));
        cancelDates();
        return;
    }
    // The new dates become the ones that cancelDates() puts back, so it can close the panel
    // without undoing them.
    m_oldStart = start;
    m_oldEnd = end;
    cancelDates();
}

// ---- closing ------------------------------------------------------------------------------

void frmRC::closeEvent(QCloseEvent *event)
{
    // The counterpart of EnableWheel() in BuildUnitGrids(); it runs before anything is stored.
    m_wheel->DisableWheel();
    if (m_hasRounds) {
        // The totals go with their last sub-event's unit, and the positions follow the order shown.
        QString error;
        m_da.RunSqlNu = 0;
        if (!SetER9gcID(m_da))
            error = m_da.lastError().text();
        // The renumbering runs only while there is no error, after the totals have their unit. A
        // failure is reported, but the window closes all the same.
        if (error.isEmpty())
            RenumberTimeID(m_da, &error);
        if (!error.isEmpty())
            MsgBoxEx(msgLines({QStringLiteral("日程安排的顺序未能保存！"), error}), MsgCritical, QStringLiteral("错误"));
    }
    if (m_context.services)
        m_context.services->CloseHelpViews();
    event->accept();
}
