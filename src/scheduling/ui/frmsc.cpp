/*
 * Shows the rounds of a meet's events in an editable grid and stores them when the window closes.
 * m_rounds holds the rows and judges what is typed, while the grid displays them, logic row 0
 * standing at grid row FirstRow. A typed number passes beforeEdit, validateEdit and afterEdit, and
 * the last writes the row back from m_rounds. m_busy marks changes the code makes itself, so that
 * handlers do not take them for the operator's. Cursor jumps and the closing of a refused editor
 * wait for the event loop, so that the grid finishes its own handling first. closeEvent calls
 * storeRounds and keeps the window open if storing fails, unless the operator gives up the
 * changes.
 */
#include "scheduling/ui/frmsc.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "documents/docbridge.h"
#include "documents/ui/bridgeui.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "scheduling/groupingservice.h"
#include "scheduling/roundsexports.h"
#include "scheduling/roundsstore.h"
#include "setup/ui/setupgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Widths of the design, in twips.
constexpr int kScWidths[RoundsColumnCount] = {930, 345, 525, 2100, 525, 510, 510, 510, 510, 510,
                                              510, 510, 510, 510, 510, 510, 510, 0,   0};
// Set anew wherever the column is shown or hidden, because cellEntered takes a column narrower
// than 50 for one that does not show.
constexpr int kScFirstByPlaceWidth = 510;
// The least height the window keeps; a taller one than this share of the screen stands at its top.
constexpr int kScMinHeight = 8760;
constexpr double kScTopShare = 0.9;
// The rows a row sent back to may lie below the top row.
constexpr int kScJumpRows = 20;
// Character codes as the grid hands them to the key handlers: 13 is the carriage return, 22 the
// control character that Ctrl+V produces.
constexpr int kScKeyEnter = 13;
constexpr int kScKeyCtrlV = 22;
// The marks: red 255, magenta 16711935 and the grey 15790320 of every second event.
const QColor kScCancelled(255, 0, 0);
const QColor kScCountChanged(255, 0, 255);
const QColor kScShade(0xF0, 0xF0, 0xF0);

// One line per fixed row, so FirstRow must not exceed 3. Equal neighbouring texts are meant to run
// together: the merge flags set in buildGrid turn the three 次赛 of the top line into one heading.
const char *const kScHeaders[3][RoundsColumnCount] = {
    {"组别", "男女", "田径", "项目", "报名数", "预(及格)", "预(及格)", "预(及格)", "次赛", "次赛", "次赛", "复赛", "复赛",
     "复赛", "决赛", "决赛", "决赛", "", ""},
    {"组别", "男女", "田径", "项目", "报名数", "组数", "录取", "录取", "组数", "录取", "录取", "组数", "录取", "录取",
     "组数", "录取", "录取", "", ""},
    {"组别", "男女", "田径", "项目", "报名数", "组数", "名次", "成绩", "组数", "名次", "成绩", "组数", "名次", "成绩",
     "组数", "名次", "录取", "", ""},
};

// The usable screen of a window (or of the primary screen).
QRect scWorkArea(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Without a screen a 1024 by 768 area stands in, so that the placing code still has a size to
    // reckon with.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Reads a cell or editor text as a count. Blanks around it are dropped; an empty text, a
// non-number, a negative or a number too big for an int gives 0. So " 12 " is 12 while "-3" and ""
// are both 0, and callers cannot tell an empty cell from a typed zero.
int scNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

} // namespace

// Gives null when there is no application context or no open meet database, so the result has to
// be tested. The database must stay open as long as the window, because closing the window still
// writes to it.
QWidget *newFrmSC(const SchedulingWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmSC(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

SideBySide placeSideBySide(int left, int width, int otherWidth, int workLeft, int workWidth)
{
    // Too wide for both: each window goes to its own edge and they overlap. In a work area from 0
    // to 1000, widths 700 and 500 give the positions 0 and 500.
    if (width + otherWidth > workWidth)
        return {workLeft, workLeft + workWidth - otherWidth};
    // Both fit, but not from here: the pair moves left until the second window ends at the right
    // edge. With left 400, widths 500 and 400 and a work area from 0 to 1000, the first goes to
    // 100 and the second to 600.
    if (left + width + otherWidth > workLeft + workWidth) {
        const int moved = workLeft + workWidth - width - otherWidth;
        return {moved, moved + width};
    }
    return {left, left + width};
}

frmSC::frmSC(AppContext &ctx, DataAccess &da, const SchedulingWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_context(context), m_rounds(da)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__赛次设置"));
    // The grid comes first, because buildControls lays out m_fgSC and m_lbND. InitFormUI needs
    // m_imgV, which buildControls makes.
    buildGrid();
    buildControls();
    if (m_context.services)
        m_context.services->InitFormUI(this, QStringLiteral("042 赛前编排_赛次设置"), QString(), m_imgV, nullptr);

    connect(m_fgSC, &GridView::afterRowColChange, this, [this](int, int, int, int) { cellEntered(); });
    connect(m_fgSC, &GridView::keyPress, this, &frmSC::keyPress);
    connect(m_fgSC, &GridView::keyPressEdit, this, &frmSC::keyPressEdit);
    connect(m_fgSC, &GridView::beforeEdit, this, &frmSC::beforeEdit);
    connect(m_fgSC, &GridView::validateEdit, this, &frmSC::validateEdit);
    connect(m_fgSC, &GridView::afterEdit, this, &frmSC::afterEdit);
    // Scrolling that a refill causes is left alone, as it is no move of the operator's.
    connect(m_fgSC, &GridView::afterScroll, this, [this](int oldTop, int, int, int) {
        if (!m_busy)
            GridKeepRow(*m_fgSC, oldTop);
    });

    // The order matters: FillRoundsGrid reads its options from the boxes that loadSettings ticks,
    // and placeWindow fits the columns to the texts the fill has put in.
    loadSettings();
    FillRoundsGrid();
    placeWindow();
}

frmSC::~frmSC() = default;

// ---- set-up -------------------------------------------------------------------------------

void frmSC::buildGrid()
{
    m_fgSC = new GridView(this);
    GridModel &g = m_fgSC->model();
    g.setRedraw(false);
    g.setCols(RoundsColumnCount);
    g.setRows(FirstRow);
    g.setFixedRows(FirstRow);
    g.setFixedCols(0);
    // Rows a little higher than the grid's least, so that Chinese text stands clear of the lines.
    g.setRowHeightMin(330);
    for (int c = 0; c < RoundsColumnCount; ++c) {
        for (int r = 0; r < FirstRow; ++r) {
            g.setText(r, c, QString::fromUtf8(kScHeaders[r][c]));
            g.setAlignment(r, c, GridAlign::CenterCenter);
        }
        g.setColWidth(c, kScWidths[c]);
        g.setColAlignment(c, GridAlign::CenterCenter);
        g.setMergeCol(c, true);
        g.setColEditMask(c, QStringLiteral("##"));
    }
    for (int r = 0; r < FirstRow; ++r)
        g.setMergeRow(r, true);
    // Merging stays within the header. Body rows often repeat a text, such as the group, and have
    // to remain separate cells for the cursor and the marks.
    g.setMergeMode(GridMergeMode::FixedOnly);
    g.setColAlignment(ColGroup, GridAlign::LeftCenter);
    g.setColAlignment(ColEvent, GridAlign::LeftCenter);
    // Hidden columns still carry data: renderRow writes the key and the code of each row into
    // ColKey and ColCode.
    g.setColHidden(ColFinalPlace, true);
    g.setColHidden(ColKey, true);
    g.setColHidden(ColCode, true);
    // The data slot of this column keeps the grid row the cursor last settled in, read by lastRow
    // and written by setLastRow; -1 means none yet.
    g.setColData(ColGroup, -1);
    g.setRedraw(true);
    m_fgSC->setEditable(true);

    m_lbND = new QLabel(QStringLiteral("无数据！"), this);
    m_lbND->setAlignment(Qt::AlignCenter);
    m_lbND->setWordWrap(true);
    m_lbND->setStyleSheet(QStringLiteral("color: red; font-size: 16pt; font-weight: bold"));
    m_lbND->hide();
}

void frmSC::buildControls()
{
    m_side = new QWidget(this);
    m_imgV = new QToolButton(m_side);
    m_imgV->hide();
    m_imgWordSC = new QToolButton(m_side);
    m_imgWordSC->setText(QStringLiteral("Word"));
    m_imgWordSC->setToolTip(QStringLiteral("导出 Word格式的 赛次设置表"));
    m_chkCA = new QCheckBox(QStringLiteral("只显示：\n报名数<立项数"), m_side);
    m_chk1Rmc = new QCheckBox(QStringLiteral("预(及格)赛\n可按名次录取"), m_side);

    m_fraHaveYS = new QGroupBox(QStringLiteral("有预赛项目"), m_side);
    m_chkHaveYS[0] = new QCheckBox(QStringLiteral("决赛只1小组"), m_fraHaveYS);
    m_chkHaveYS[1] = new QCheckBox(QStringLiteral("按录取记分人数\n参加决赛"), m_fraHaveYS);
    auto *haveYS = new QVBoxLayout(m_fraHaveYS);
    haveYS->addWidget(m_chkHaveYS[0]);
    haveYS->addWidget(m_chkHaveYS[1]);

    // The names of field rounds: the first of two, and a single one.
    m_fraTSRN = new QGroupBox(QStringLiteral("田赛赛次名称"), m_side);
    // Each pair of radio buttons gets a parent widget of its own. Qt makes radio buttons with the
    // same parent exclude each other, so with one parent for all four, choosing a name for the
    // first round would clear the one for a single round.
    auto *firstNames = new QWidget(m_fraTSRN);
    auto *singleNames = new QWidget(m_fraTSRN);
    m_optTSfrName[0] = new QRadioButton(QStringLiteral("及格赛"), firstNames);
    m_optTSfrName[1] = new QRadioButton(QStringLiteral("预赛"), firstNames);
    m_optTSerName[0] = new QRadioButton(QStringLiteral("决赛"), singleNames);
    m_optTSerName[1] = new QRadioButton(QStringLiteral("预决赛"), singleNames);
    auto *firstRow = new QHBoxLayout(firstNames);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->addWidget(m_optTSfrName[0]);
    firstRow->addWidget(m_optTSfrName[1]);
    auto *singleRow = new QHBoxLayout(singleNames);
    singleRow->setContentsMargins(0, 0, 0, 0);
    singleRow->addWidget(m_optTSerName[0]);
    singleRow->addWidget(m_optTSerName[1]);
    auto *names = new QVBoxLayout(m_fraTSRN);
    names->addWidget(new QLabel(QStringLiteral("两个赛次的第一赛次："), m_fraTSRN));
    names->addWidget(firstNames);
    names->addWidget(new QLabel(QStringLiteral("只一个赛次："), m_fraTSRN));
    names->addWidget(singleNames);

    m_cmdRefSC = new QPushButton(QStringLiteral("自动赛次设置"), m_side);
    m_cmdEventSign = new QPushButton(QStringLiteral("查看项目报名表"), m_side);
    m_cmdAutoMultEventSign = new QPushButton(QStringLiteral("团体项目报名"), m_side);
    m_cmdAutoMultEventSign->setToolTip(QStringLiteral("集中 查看/补报 团体项目报名"));
    m_cmdOutXlsxCancel = new QPushButton(QStringLiteral("导出取消名单"), m_side);
    m_cmdOutXlsxCancel->setToolTip(QStringLiteral("导出：因报名参赛人(或队)数少，而取消比赛名单"));
    // Buttons of windows that other parts of the program have not given yet stay hidden.
    m_cmdEventSign->setVisible(bool(m_context.showEventSign));
    m_cmdAutoMultEventSign->setVisible(bool(m_context.makeTeamEventEntries));

    auto *side = new QVBoxLayout(m_side);
    side->setContentsMargins(0, 0, 0, 0);
    auto *pictures = new QHBoxLayout;
    pictures->addStretch(1);
    pictures->addWidget(m_imgWordSC);
    pictures->addWidget(m_imgV);
    side->addLayout(pictures);
    side->addWidget(m_chkCA);
    side->addWidget(m_chk1Rmc);
    side->addWidget(m_fraHaveYS);
    side->addWidget(m_fraTSRN);
    side->addStretch(1);
    side->addWidget(m_cmdRefSC);
    side->addWidget(m_cmdEventSign);
    side->addWidget(m_cmdAutoMultEventSign);
    side->addWidget(m_cmdOutXlsxCancel);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_fgSC);
    layout->addWidget(m_lbND, 1);
    layout->addWidget(m_side);

    connect(m_chk1Rmc, &QCheckBox::toggled, this, [this] { firstRoundByPlaceClicked(); });
    connect(m_chkHaveYS[0], &QCheckBox::toggled, this, [this] { finalOptionClicked(0); });
    connect(m_chkHaveYS[1], &QCheckBox::toggled, this, [this] { finalOptionClicked(1); });
    connect(m_chkCA, &QCheckBox::toggled, this, [this] {
        if (!m_busy)
            applyFilter();
    });
    // The filter goes before the refill, so that the rows of the new schemes all show.
    connect(m_cmdRefSC, &QPushButton::clicked, this, [this] {
        untickFilter();
        refillAutomatically();
    });
    connect(m_cmdEventSign, &QPushButton::clicked, this, &frmSC::showEventSign);
    connect(m_cmdAutoMultEventSign, &QPushButton::clicked, this, &frmSC::showTeamEventEntries);
    connect(m_imgWordSC, &QToolButton::clicked, this, &frmSC::exportWord);
    connect(m_cmdOutXlsxCancel, &QPushButton::clicked, this, &frmSC::exportCancelList);
}

void frmSC::loadSettings()
{
    const RoundsSettings s = loadRoundsSettings(m_da);
    // setChecked emits toggled, and the buttons are connected already. Without m_busy, loading
    // would refill the grid and write the settings straight back to the database.
    m_busy = true;
    m_chk1Rmc->setChecked(s.firstRoundByPlace);
    m_fgSC->model().setColWidth(ColFirstByPlace, kScFirstByPlaceWidth);
    // Set here as well as in firstRoundByPlaceClicked, because toggled is not emitted when the box
    // already has the loaded state.
    m_fgSC->model().setColHidden(ColFirstByPlace, !s.firstRoundByPlace);
    m_optTSfrName[s.fieldFirstName == 1 ? 1 : 0]->setChecked(true);
    m_optTSerName[s.fieldSingleName == 1 ? 1 : 0]->setChecked(true);
    // The counterpart of finalOptionClicked: 1 ticks the first box, 2 the second, and any other
    // value leaves both clear.
    m_chkHaveYS[0]->setChecked(s.finalOption == 1);
    m_chkHaveYS[1]->setChecked(s.finalOption == 2);
    m_busy = false;
}

void frmSC::placeWindow()
{
    for (const int col : {ColGroup, ColKind, ColEvent, ColEntries})
        widenColumnToTexts(*m_fgSC, col);
    // The window keeps its width: the grid has room for the first round's by-place column
    // whether it shows or not.
    GridModel &g = m_fgSC->model();
    const bool byPlaceHidden = g.colHidden(ColFirstByPlace);
    g.setColHidden(ColFirstByPlace, false);
    fitGridWidth(*m_fgSC);
    // Put back only after the width has been fitted, so the setting of the by-place box still
    // decides what shows.
    g.setColHidden(ColFirstByPlace, byPlaceHidden);
    const QRect work = scWorkArea(this);
    // The whole usable height (less the caption and border the system adds), the width of
    // the contents; never below the design's least height.
    const int workH = work.height() - twipsToPixels(120);
    // On a low screen the least height gives way to the usable height; otherwise the window could
    // not fit on it.
    setMinimumHeight(std::min(twipsToPixels(kScMinHeight), workH));
    // Makes the layout take in the grid's new width before sizeHint is asked for the fixed width.
    layout()->activate();
    setFixedWidth(sizeHint().width());
    // With 15 twips to a pixel, a usable height of 1040 makes workH 1032 and the window 1032 - 39
    // = 993 high. At 600 it would be 592 - 39 = 553, so the least height of 584 holds instead.
    resize(width(), std::max(minimumHeight(), workH - twipsToPixels(585)));
    move(work.left() + (work.width() - width()) / 2, work.top());
}

void frmSC::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect work = scWorkArea(this);
    // Resizing before the window shows is left to placeWindow. With 15 twips to a pixel and a
    // usable height of 1040 the limit is 0.9 * 1032 = 928.8, so a frame of 929 pixels moves to the
    // top edge. The last test avoids a move that would change nothing.
    if (isVisible() && frameGeometry().height() > kScTopShare * (work.height() - twipsToPixels(120))
        && frameGeometry().top() != work.top())
        move(x(), work.top());
}

// ---- filling ------------------------------------------------------------------------------

void frmSC::FillRoundsGrid()
{
    // Rebuilds the grid from the database through m_rounds and keeps the cursor where it can. The
    // former m_busy is put back at the end instead of false, so that a caller that was busy stays
    // so.
    const bool wasBusy = m_busy;
    m_busy = true;
    const RoundSchemeOptions options{m_chk1Rmc->isChecked(), m_chkHaveYS[0]->isChecked(), m_chkHaveYS[1]->isChecked()};
    if (!m_rounds.fill(options, m_automatic))
        MsgBoxEx(msgLines({QStringLiteral("赛次读取失败！"), m_rounds.lastError().text()}), MsgCritical,
                 QStringLiteral("错误"));
    // This way out lies before the window is disabled and the wait cursor set, so m_busy is all
    // that has to be restored.
    if (m_rounds.rowCount() == 0) {
        m_fgSC->model().setRows(FirstRow);
        m_fgSC->hide();
        m_lbND->setText(QStringLiteral("无数据！"));
        m_lbND->show();
        m_busy = wasBusy;
        return;
    }

    setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    GridModel &g = m_fgSC->model();
    // Taken before the rows are cut down to the header, after which neither the row count nor the
    // cursor would tell the former state.
    const bool hadRows = g.rows() > FirstRow;
    const int keptRow = m_fgSC->row(), keptCol = m_fgSC->col();
    m_fgSC->setRedraw(false);
    g.setRows(FirstRow);
    g.setRows(FirstRow + m_rounds.rowCount());
    for (int i = 0; i < m_rounds.rowCount(); ++i)
        renderRow(i);
    m_fgSC->setRedraw(true);
    m_lbND->hide();
    m_fgSC->show();
    // The cursor goes back by row number, not by event. Grid row 12 is kept while the grid has at
    // least 13 rows; on a first fill, or with the cursor in a column up to ColEvent, this branch
    // does not apply.
    if (hadRows && keptRow >= FirstRow && keptRow < g.rows() && keptCol > ColEvent)
        m_fgSC->select(keptRow, keptCol);
    else if (m_fgSC->row() < FirstRow)
        m_fgSC->select(FirstRow, ColFirstHeats);

    m_chkCA->setVisible(m_rounds.anyCancelled());
    m_fraHaveYS->setVisible(m_rounds.finalOptionsMatter());
    // The refill is no move of the operator's: the row under the cursor counts as entered.
    setLastRow(m_fgSC->row());
    m_busy = wasBusy;
    // As the last row is now the current one, cellEntered skips the check on leaving a row and
    // just updates the entries button.
    if (!m_busy)
        cellEntered();
    // isVisible is false for a box in a window not yet shown, so the fill in the constructor does
    // not filter.
    if (m_chkCA->isVisible() && m_chkCA->isChecked())
        applyFilter();
    setEnabled(true);
    QGuiApplication::restoreOverrideCursor();
}

void frmSC::refillAutomatically()
{
    // FillRoundsGrid passes this flag on to m_rounds.fill. It is lowered again at once, so that
    // other refills, such as the one after the team entries, do not count as automatic.
    m_automatic = true;
    FillRoundsGrid();
    m_automatic = false;
}

void frmSC::renderRow(int index)
{
    GridModel &g = m_fgSC->model();
    const RoundsRow &row = m_rounds.row(index);
    const int r = FirstRow + index;
    g.setText(r, ColGroup, row.group);
    g.setText(r, ColSex, row.sex);
    g.setText(r, ColKind, row.kindText);
    g.setText(r, ColEvent, row.eventText);
    g.setText(r, ColEntries, QString::number(row.entries));
    for (int c = ColFirstHeats; c <= ColFinalScoring; ++c)
        g.setText(r, c, row.cellText(c));
    g.setText(r, ColKey, QString::number(row.key()));
    g.setText(r, ColCode, QString::number(row.code));
    g.setRowData(r, row.kind == RoundsRowKind::Event ? row.mltperson : 0);
    // The shade follows eventIndex and not the row number, so rows that belong to one event share
    // a tone and the bands change with the event.
    const std::optional<QColor> shade = row.eventIndex % 2 == 1 ? std::optional<QColor>(kScShade) : std::nullopt;
    for (int c = 0; c < RoundsColumnCount; ++c)
        g.setBackColor(r, c, shade);
    const std::optional<QColor> red = row.cancelled ? std::optional<QColor>(kScCancelled) : std::nullopt;
    g.setForeColor(r, ColEvent, red);
    // A changed count outranks the cancelled mark in this cell: the number turns magenta while the
    // event's name stays red.
    g.setForeColor(r, ColEntries, row.countChanged ? std::optional<QColor>(kScCountChanged) : red);
    renderStrike(r);
}

void frmSC::renderStrike(int gridRow)
{
    // Kept apart from renderRow because afterEdit needs it too: a typed number can make an empty
    // row filled or a filled one empty.
    const bool empty = m_rounds.row(logicRow(gridRow)).empty();
    m_fgSC->model().setStrikeOut(gridRow, ColEvent, empty);
    m_fgSC->model().setStrikeOut(gridRow, ColEntries, empty);
}

// ---- the cursor ---------------------------------------------------------------------------

int frmSC::lastRow() const
{
    const QVariant last = m_fgSC->model().colData(ColGroup);
    return last.isValid() ? last.toInt() : -1;
}

void frmSC::setLastRow(int row)
{
    m_fgSC->model().setColData(ColGroup, row);
}

void frmSC::cellEntered()
{
    if (m_busy)
        return;
    const int row = m_fgSC->row();
    const int last = lastRow();
    // Leaving a row is what starts its check; moving sideways is not. The bounds skip the -1 of a
    // first visit and a row number that a shorter refill no longer has.
    if (row != last && last >= FirstRow && last < m_fgSC->model().rows()) {
        const bool byPlaceShown = m_fgSC->model().colWidth(ColFirstByPlace) >= 50
                                  && !m_fgSC->model().colHidden(ColFirstByPlace);
        if (const auto warning = m_rounds.leaveRow(logicRow(last), byPlaceShown)) {
            MsgBoxEx(warning->text, MsgInformation, MsgTitleNote);
            // The last row is deliberately not updated here. The jump leads back to it, where row
            // equals last and no check runs, and the next attempt to leave checks it again.
            jumpLater(last, warning->col);
            return;
        }
    }
    setLastRow(row);
    // The rows of sub-events have no entry list of their own to open; showEventSign applies the
    // same rule.
    const bool eventRow = row >= FirstRow && m_rounds.row(logicRow(row)).kind != RoundsRowKind::SubEvent;
    m_cmdEventSign->setEnabled(eventRow);
}

void frmSC::jumpLater(int row, int col)
{
    // The target is kept as x = column, y = row. A second call before the timer fires replaces the
    // first target; the first timer then does the jump and the second finds y at -1 and does
    // nothing.
    m_pendingJump = QPoint(col, row);
    QTimer::singleShot(0, this, &frmSC::doPendingJump);
}

void frmSC::doPendingJump()
{
    if (m_pendingJump.y() < 0)
        return;
    const int row = m_pendingJump.y(), col = m_pendingJump.x();
    // Cleared before select, because selecting can run cellEntered, which may ask for a new jump.
    // Clearing afterwards would lose that one.
    m_pendingJump = QPoint(-1, -1);
    if (!m_fgSC->model().isValid(row, col) || !m_fgSC->select(row, col))
        return;
    // The row comes into view among the twenty below the top row.
    if (row < m_fgSC->topRow() || row > m_fgSC->topRow() + kScJumpRows)
        m_fgSC->setTopRow(std::max(FirstRow, row - kScJumpRows / 2));
    m_fgSC->showCell(row, col);
    m_fgSC->setFocus();
}

void frmSC::applyFilter()
{
    GridModel &g = m_fgSC->model();
    // A box that is hidden counts as unticked even if its tick remains; otherwise rows would stay
    // hidden with no control in sight to bring them back.
    const bool onlyCancelled = m_chkCA->isVisible() && m_chkCA->isChecked();
    for (int i = 0; i < m_rounds.rowCount(); ++i)
        g.setRowHidden(FirstRow + i, onlyCancelled && !m_rounds.row(i).cancelled);
    const int row = m_fgSC->row();
    // The cursor must not stay in a hidden row, so it goes to the first visible one in the same
    // column. If no row is visible it stays.
    if (row >= FirstRow && g.rowHidden(row)) {
        for (int r = FirstRow; r < g.rows(); ++r)
            if (!g.rowHidden(r)) {
                m_fgSC->select(r, m_fgSC->col());
                break;
            }
    }
}

void frmSC::untickFilter()
{
    if (!m_chkCA->isVisible() || !m_chkCA->isChecked())
        return;
    const bool wasBusy = m_busy;
    // m_busy holds the toggled handler back and applyFilter is called directly below, so the rows
    // come back even when the caller is busy itself.
    m_busy = true;
    m_chkCA->setChecked(false);
    m_busy = wasBusy;
    applyFilter();
}

// ---- typing -------------------------------------------------------------------------------

void frmSC::keyPress(int *key)
{
    if (m_busy || *key != kScKeyEnter)
        return;
    const int row = m_fgSC->row(), col = m_fgSC->col();
    if (row < FirstRow || col <= ColEntries)
        return;
    // m_rounds decides what Enter does in this cell. Nothing leaves the key to the grid; the other
    // two verdicts set it to 0, so that the grid does not act on it as well.
    const EnterVerdict verdict = m_rounds.enterKey(logicRow(row), col);
    switch (verdict.kind) {
    case EnterVerdict::Kind::Nothing: return;
    case EnterVerdict::Kind::Beep:
        QApplication::beep();
        *key = 0;
        return;
    case EnterVerdict::Kind::Box:
        *key = 0;
        if (MsgBoxEx(verdict.text, MsgOkCancel | MsgInformation, MsgTitleNote) == MsgOK)
            jumpLater(row, verdict.targetCol);
        return;
    }
}

void frmSC::keyPressEdit(int, int, int *key)
{
    // Two digits and nothing else: no sign, and nothing pasted.
    if (*key == '+' || *key == '-' || *key == kScKeyCtrlV)
        *key = 0;
}

void frmSC::beforeEdit(int row, int col, bool *cancel)
{
    // Cells that m_rounds does not let the operator change never open an editor, so validateEdit
    // need not sort out the descriptive columns.
    if (m_busy || row < FirstRow || !m_rounds.editable(logicRow(row), col))
        *cancel = true;
}

bool frmSC::fieldFirstPreliminary() const
{
    return m_optTSfrName[1]->isChecked();
}

void frmSC::validateEdit(int row, int col, bool *cancel)
{
    if (m_busy || row < FirstRow)
        return;
    const int index = logicRow(row);
    // The new number is still in the editor at this point; the model holds the old one until the
    // edit is accepted.
    const int value = scNumber(m_fgSC->editText());
    const EditVerdict verdict = m_rounds.checkEdit(index, col, value, fieldFirstPreliminary());
    switch (verdict.kind) {
    case EditVerdict::Kind::Allow: return;
    case EditVerdict::Kind::Refuse:
        MsgBoxEx(verdict.text, verdict.style, verdict.title);
        break;
    case EditVerdict::Kind::Confirm:
        if (MsgBoxEx(verdict.text, verdict.style, verdict.title) == MsgYes)
            return;
        break;
    case EditVerdict::Kind::RemoveFirstRound: {
        if (MsgBoxEx(verdict.text, verdict.style, verdict.title) != MsgYes)
            break;
        // This changes the row in m_rounds before the grid has accepted the edit. If the removal
        // does not take place, the edit is refused below and the cell keeps its number.
        const FirstRoundRemoval removal = m_rounds.removeFirstRound(index, fieldFirstPreliminary());
        if (!removal.message.isEmpty())
            MsgBoxEx(removal.message, removal.style, removal.title);
        if (!removal.removed)
            break;
        // The heats may have passed to the final, so that cell is brought up to date now. The
        // other cells follow in afterEdit.
        if (removal.finalTookHeats)
            m_fgSC->model().setText(row, ColFinalHeats, m_rounds.row(index).cellText(ColFinalHeats));
        return;
    }
    }
    *cancel = true;
    refuseEdit(row, col);
}

// A refused value: the cell keeps its number and the editor closes once the grid is done.
void frmSC::refuseEdit(int row, int col)
{
    m_fgSC->setEditText(m_fgSC->model().text(row, col));
    // By the time the timer fires, the operator may have ended this edit or begun another. The
    // editor is closed without taking its text only if it still stands in the refused cell.
    QTimer::singleShot(0, this, [this, row, col] {
        if (m_fgSC->isEditing() && m_fgSC->editRow() == row && m_fgSC->editCol() == col)
            m_fgSC->finishEdit(false);
    });
}

void frmSC::afterEdit(int row, int col)
{
    if (row < FirstRow)
        return;
    // m_rounds takes the number first, and the whole row is then written from it, because one
    // number can change others in the same row. The cell itself is rewritten too, so it shows what
    // m_rounds kept rather than what was typed.
    const AfterEditEffect effect = m_rounds.afterEdit(logicRow(row), col, scNumber(m_fgSC->model().text(row, col)));
    const RoundsRow &r = m_rounds.row(logicRow(row));
    for (int c = ColFirstHeats; c <= ColFinalScoring; ++c)
        m_fgSC->model().setText(row, c, r.cellText(c));
    renderStrike(row);
    // A negative jumpCol means that the cursor stays where the grid puts it.
    if (effect.jumpCol >= 0)
        jumpLater(row, effect.jumpCol);
}

// ---- the options --------------------------------------------------------------------------

void frmSC::firstRoundByPlaceClicked()
{
    // Done before the m_busy test, so that the column follows the box even when loadSettings ticks
    // it; the refill and the storing are for real clicks.
    m_fgSC->model().setColWidth(ColFirstByPlace, kScFirstByPlaceWidth);
    m_fgSC->model().setColHidden(ColFirstByPlace, !m_chk1Rmc->isChecked());
    if (m_busy)
        return;
    refillAutomatically();
    if (!storeFirstRoundByPlace(m_da, m_chk1Rmc->isChecked()))
        MsgBoxEx(msgLines({QStringLiteral("设置未能保存！"), m_da.lastError().text()}), MsgCritical, QStringLiteral("错误"));
}

void frmSC::finalOptionClicked(int index)
{
    if (m_busy)
        return;
    untickFilter();
    // The two options of the final exclude each other.
    if (m_chkHaveYS[index]->isChecked()) {
        m_busy = true;
        // Unticking the other box emits toggled and would enter this method a second time, with
        // another refill and another write; m_busy ends that call at once.
        m_chkHaveYS[1 - index]->setChecked(false);
        m_busy = false;
    }
    refillAutomatically();
    // The numbers loadSettings reads back: 1 for the first box, 2 for the second, 0 for neither.
    // The grid has been refilled by now, so a failed write leaves the new option in force in this
    // window and is reported.
    const int option = m_chkHaveYS[0]->isChecked() ? 1 : m_chkHaveYS[1]->isChecked() ? 2 : 0;
    if (!storeFinalOption(m_da, option))
        MsgBoxEx(msgLines({QStringLiteral("设置未能保存！"), m_da.lastError().text()}), MsgCritical, QStringLiteral("错误"));
}

// ---- the windows of the entries -------------------------------------------------------------

void frmSC::showEventSign()
{
    const int row = m_fgSC->row();
    if (!m_context.showEventSign || row < FirstRow)
        return;
    const RoundsRow &r = m_rounds.row(logicRow(row));
    if (r.kind == RoundsRowKind::SubEvent)
        return;
    m_context.showEventSign(this, QStringLiteral("报名表 ") + r.group + QLatin1Char(' ') + r.sex + QLatin1Char(' ') + r.eventText,
                            r.gID, r.eventID);
}

void frmSC::showTeamEventEntries()
{
    if (!m_context.makeTeamEventEntries)
        return;
    // The dialog belongs to this method, which deletes it after exec; the function that makes it
    // must not hand out one that is used elsewhere.
    QDialog *entries = m_context.makeTeamEventEntries(this);
    if (!entries)
        return;
    // Beside this window, as tall as it, both inside the screen.
    const QRect work = scWorkArea(this);
    const QRect mine = frameGeometry();
    const int formerLeft = mine.left();
    const int otherWidth = entries->frameGeometry().width();
    const SideBySide place = placeSideBySide(mine.left(), mine.width(), otherWidth, work.left(), work.width());
    move(place.left, y());
    entries->move(place.otherLeft, mine.top());
    entries->resize(entries->width(), height());
    entries->exec();
    delete entries;
    // The left position is restored, since only the placing had changed it, while the current y()
    // keeps a vertical move made in the meantime.
    move(formerLeft, y());

    // Events whose entries changed get fresh schemes; the others keep what was typed.
    m_rounds.takeSnapshot();
    // The snapshot has to be taken before this fill, which replaces the rows it is compared with,
    // and is dropped afterwards so that later refills do not use it.
    FillRoundsGrid();
    m_rounds.clearSnapshot();
}

// ---- busy and closing -----------------------------------------------------------------------

void frmSC::ShowBusy(const QString &text)
{
    m_fgSC->hide();
    m_side->hide();
    m_lbND->setText(text + QStringLiteral("，请稍候..."));
    m_lbND->show();
}

void frmSC::EndBusy()
{
    // Needed on each way out of storeRounds that returns false, because the window may then stay
    // open. After a success the busy text simply remains until the window closes.
    m_lbND->hide();
    m_fgSC->show();
    m_side->show();
}

void frmSC::closeEvent(QCloseEvent *event)
{
    // A second close while the first one still stores (the regrouping lets events run) waits.
    if (m_closing) {
        event->ignore();
        return;
    }
    // The value still in the editor counts as typed.
    m_fgSC->finishEdit(true);
    // Set around storeRounds only, so a close that was turned down can be tried again.
    m_closing = true;
    const bool stored = storeRounds();
    m_closing = false;
    // Nothing was stored: the window stays with everything typed in it, unless its user leaves
    // the changes unsaved (a meet whose rounds cannot take them must not keep the window open
    // for ever); the stored rounds stay as they were either way.
    if (!stored && MsgBoxEx(msgLines({QStringLiteral("赛次设置的修改未能保存。"),
                                      QStringLiteral("是否放弃这些修改、关闭窗口？（已保存的赛次设置不受影响）")}),
                            MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote)
                       != MsgYes) {
        event->ignore();
        return;
    }
    if (m_context.services)
        m_context.services->CloseHelpViews();
    event->accept();
}

bool frmSC::storeRounds()
{
    // The same 0 and 1 that loadSettings reads for the two name choices; 1 stands for the second
    // button of a pair.
    const FieldRoundNames names{m_optTSfrName[1]->isChecked() ? 1 : 0, m_optTSerName[1]->isChecked() ? 1 : 0};
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // While the start times of scheduled track rounds move, the window says so.
    // A change of the places a round that has run admits or scores is asked by the keeper.
    const RoundsClosing closing = closeRounds(m_da, m_context.changeStandings, m_rounds.rows(), names, [this] {
        ShowBusy(QStringLiteral("系统正在自动调整比赛时间"));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QGuiApplication::restoreOverrideCursor();
    // The operator has just said no, so no error box follows; closeEvent still asks whether to
    // give up the changes.
    if (closing.standings == StandingsChangeOutcome::Declined) {
        EndBusy();
        return false;
    }
    if (!closing.error.isEmpty()) {
        EndBusy();
        MsgBoxEx(msgLines({QStringLiteral("赛次设置未能保存！"), closing.error}), MsgCritical, QStringLiteral("错误"));
        return false;
    }
    const SaveRoundsOutcome &outcome = closing.outcome;
    switch (outcome.kind) {
    case SaveRoundsOutcome::Kind::Stored: break;
    case SaveRoundsOutcome::Kind::Refused:
        EndBusy();
        MsgBoxEx(outcome.message, MsgInformation, MsgTitleNote);
        return false;
    case SaveRoundsOutcome::Kind::Failed:
        EndBusy();
        MsgBoxEx(msgLines({QStringLiteral("赛次设置未能保存！"), outcome.message}), MsgCritical, QStringLiteral("错误"));
        return false;
    }
    const QString special = QStringLiteral("特别提示");
    if (outcome.timesShifted)
        MsgBoxEx(msgLines({QStringLiteral("赛次设置修改(也可能是以前修改的)了部分项目赛次的小组数；"),
                           QStringLiteral("且这些项目的赛次已经完成了日程安排！"),
                           QStringLiteral("这些修改将影响到比赛时间，系统将自动调整受影响项目的比赛时间。")}),
                 MsgInformation, special);
    // With no event to regroup the work is done, and the completion of the heat rows further down
    // is not run from here.
    if (outcome.regroup.isEmpty())
        return true;

    MsgBoxEx(msgLines({QStringLiteral("赛次设置修改(也可能是以前修改的)了部分项目的第一赛次的小组数；"),
                       QStringLiteral("且这些项目的第一赛次已经完成赛前分组！"),
                       QStringLiteral("这些修改将影响到这些项目的赛前分组，系统将自动地对这些项目重新分组。")}),
             MsgInformation, special);
    ShowBusy(QStringLiteral("正对某些项目的第一赛次重新分组"));
    // Paints the busy text before the long work starts. User input is let in here, unlike in the
    // callback above, and m_closing is what turns away a second close.
    QCoreApplication::processEvents();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    GroupingService automatic(m_ctx.BibClothDigits);
    // A regrouper given in the context takes precedence; the local one serves when there is none
    // and lives until this method returns.
    RegroupFirstRounds &regroup = m_context.regroup ? *m_context.regroup : automatic;
    QString error;
    const bool regrouped = regroup.regroup(m_da, outcome.regroup, &error);
    // The heat rows of every round follow the heat counts, regrouped or not.
    QString incomplete;
    const bool completed = CompleteRounds(m_da, names, &incomplete);
    QGuiApplication::restoreOverrideCursor();
    // The rounds are stored either way; what could not follow them is said.
    if (!regrouped)
        MsgBoxEx(msgLines({QStringLiteral("重新分组未能完成，请在【分组】窗口中分组！"), error}), MsgCritical, QStringLiteral("错误"));
    if (!completed)
        MsgBoxEx(msgLines({QStringLiteral("小组信息未能完成！"), incomplete}), MsgCritical, QStringLiteral("错误"));
    // True even after the two messages above, because false would make closeEvent say that the
    // changes were not saved.
    return true;
}

// ---- the exports ----------------------------------------------------------------------------

DocBridge &frmSC::bridge()
{
    // A bridge from the context is used first. Otherwise one is made at the first export and kept
    // in m_ownBridge, so later exports share it and the returned reference stays valid after this
    // call.
    if (m_context.bridge)
        return *m_context.bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

void frmSC::exportWord()
{
    // Ends an open edit first, so that its number is in the model the export reads. The window is
    // disabled meanwhile, which keeps the table from changing under the export.
    m_fgSC->finishEdit(true);
    setEnabled(false);
    m_fgSC->setRedraw(false);
    exportRoundsTable(m_ctx, bridge(), m_fgSC->model());
    m_fgSC->setRedraw(true);
    setEnabled(true);
}

void frmSC::exportCancelList()
{
    m_fgSC->finishEdit(true);
    setEnabled(false);
    QString error;
    // The leading :: is needed, since this method hides the free function of the same name. It
    // reads the rows of m_rounds, not the grid. A failure with an empty error text ends without a
    // message.
    if (!::exportCancelList(m_ctx, bridge(), m_da, m_rounds.rows(), &error) && !error.isEmpty())
        MsgBoxEx(msgLines({QStringLiteral("取消名单导出失败！"), error}), MsgCritical, QStringLiteral("cmdOutXlsxCancel"));
    setEnabled(true);
}
