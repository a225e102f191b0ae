/*
 * Loads the clash statistics once, in the constructor, into one grid; a change of group afterwards
 * only hides and shows rows and the group column. Each cell with a positive count also carries the
 * ids of its pair as cell data, which showPairAthletes() reads back to open the athlete list. The
 * current cell decides whether the button works, so a group change selects a cell and refreshes
 * the button. The Word export hands over this same grid, with its fixed columns changed for the
 * length of the call.
 */
#include "scheduling/ui/frmjxtj.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "documents/markuproutines.h"
#include "documents/ui/bridgeui.h"
#include "meetdb/archives.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The window is never lower than this (twips).
constexpr int kJxtjLeastHeight = 8000;
// The grid's left margin (pixels); twice that on the right.
constexpr int kJxtjMargin = 8;

} // namespace

// The window is made without a parent, so the caller owns it. It keeps references to the
// AppContext and to the meet's data, and both must outlive it.
QWidget *newFrmJXTJ(const SchedulingWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmJXTJ(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

frmJXTJ::frmJXTJ(AppContext &ctx, DataAccess &da, const SchedulingWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_da(da), m_context(context)
{
    setWindowTitle(QStringLiteral("田径运动会信息管理系统___兼项统计"));

    m_lbZB = new QLabel(QStringLiteral("组别选择："), this);
    m_cpZB = new QComboBox(this);
    m_cpZB->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_lbZB->setBuddy(m_cpZB);
    m_cmdEventSign = new QPushButton(QStringLiteral("查看兼项运动员"), this);
    m_cmdEventSign->setEnabled(false);
    m_imgWordJX = new QToolButton(this);
    m_imgWordJX->setText(QStringLiteral("Word"));
    m_imgWordJX->setToolTip(QStringLiteral("导出 Word格式的 兼项统计表"));
    m_fgJX = new GridView(this);
    m_lbl = new QLabel(QStringLiteral("无兼项信息！"), this);
    m_lbl->setAlignment(Qt::AlignCenter);
    m_lbl->setStyleSheet(QStringLiteral("color: red; font-size: 16pt; font-weight: bold"));
    m_lbl->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(m_lbZB);
    top->addWidget(m_cpZB);
    top->addStretch(1);
    top->addWidget(m_cmdEventSign);
    top->addWidget(m_imgWordJX);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kJxtjMargin, kJxtjMargin, 2 * kJxtjMargin, kJxtjMargin);
    layout->addLayout(top);
    layout->addWidget(m_fgJX, 1);
    layout->addWidget(m_lbl, 1);

    // Connected before load() fills the combo box, because it is the first item added there that
    // brings the first group on screen.
    connect(m_cpZB, &QComboBox::currentTextChanged, this, &frmJXTJ::showGroup);
    connect(m_cmdEventSign, &QPushButton::clicked, this, &frmJXTJ::showPairAthletes);
    connect(m_imgWordJX, &QToolButton::clicked, this, &frmJXTJ::exportWord);
    connect(m_fgJX, &GridView::afterRowColChange, this, [this](int, int, int, int) { updateEventSignButton(); });
    connect(m_fgJX, &GridView::afterScroll, this,
            [this](int oldTopRow, int, int, int) { GridKeepRow(*m_fgJX, oldTopRow); });
    // A double click is a shortcut for the button and follows its state, so a cell without a pair
    // opens nothing.
    connect(m_fgJX, &GridView::doubleClicked, this, [this] {
        if (m_cmdEventSign->isEnabled() && m_cmdEventSign->isVisible())
            showPairAthletes();
    });

    if (m_context.services)
        m_context.services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    load();
    QGuiApplication::restoreOverrideCursor();
}

// Defined here, where ProgramDocBridge is a complete type; the unique_ptr member needs that to
// delete it, and the header only declares the class.
frmJXTJ::~frmJXTJ() = default;

// ---- loading ---------------------------------------------------------------------------------

void frmJXTJ::load()
{
    // Both buttons start hidden and return only once there is a table, so a failed read and an
    // empty result leave the same bare window.
    m_cmdEventSign->hide();
    m_imgWordJX->hide();
    QString error;
    const std::optional<ClashStats> stats = readClashStats(m_da, &error);
    if (!stats)
        MsgBoxEx(msgLines({QStringLiteral("兼项信息读取失败！"), error}), MsgCritical, QStringLiteral("错误"));
    // No columns and no result end alike: the note stands in for the grid, and 9000 by 8000 twips
    // becomes both the first and the least size.
    if (!stats || stats->columns.isEmpty()) {
        m_lbZB->hide();
        m_cpZB->hide();
        showNoClashes();
        resize(twipsToPixels(9000), twipsToPixels(kJxtjLeastHeight));
        setMinimumSize(size());
        return;
    }
    fillGrid(*stats);
    // Taken after fillGrid() has sized the columns to their texts; showGroup() hides this column
    // and later restores its width from here.
    m_groupColWidth = m_fgJX->model().colWidth(ClashCol::Group);
    m_imgWordJX->setVisible(true);
    // The entrant list is another subsystem's window; without it the button has nothing to open.
    m_cmdEventSign->setVisible(bool(m_context.showClashSign));

    // As wide and high as the grid, within the screen; never smaller than that afterwards.
    const GridModel &g = m_fgJX->model();
    int gridWidth = 0;
    for (int c = 0; c < g.cols(); ++c)
        gridWidth += g.colHidden(c) ? 0 : g.colWidth(c);
    int gridHeight = 0;
    for (int r = 0; r < g.rows(); ++r)
        gridHeight += g.rowHeight(r);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Nine tenths of the free screen area: 1920 by 1040 pixels leave 1728 by 936. Without a
    // screen, 1000 by 700 is assumed.
    const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(1000, 700);
    // The three margins are the one at the left and the double one at the right; the scroll bar
    // gets room whether or not it shows.
    const int width = std::min(room.width(), twipsToPixels(gridWidth) + scrollBar + 3 * kJxtjMargin + 4);
    const int height = std::min(room.height(), std::max(twipsToPixels(kJxtjLeastHeight),
                                                        twipsToPixels(gridHeight) + scrollBar + 60));
    // The layout's own minimum beats the screen limit here, or the controls of the top row would
    // not fit.
    const int least = std::max(width, layout()->minimumSize().width());
    setMinimumSize(least, std::min(room.height(), twipsToPixels(kJxtjLeastHeight)));
    resize(least, height);

    if (stats->groups.isEmpty()) {
        m_lbZB->hide();
        m_cpZB->hide();
        // With the combo box left empty no change signal comes, so the whole table is shown by a
        // direct call.
        showGroup(AllGroups);
        return;
    }
    QStringList items = stats->groups;
    // The item for all groups is added from two groups up, and last, so that the window opens on a
    // single group.
    if (items.size() > 1)
        items << AllGroups;
    m_cpZB->addItems(items); // chooses the first item, which shows it
}

void frmJXTJ::fillGrid(const ClashStats &stats)
{
    GridModel &g = m_fgJX->model();
    m_fgJX->setRedraw(false);
    // One header row and one row per ClashRow: row i of the statistics is grid row i + 1. The
    // counts are set before any text, since the cells must exist first.
    g.setCols(ClashCol::FirstEvent + int(stats.columns.size()));
    g.setRows(1 + int(stats.rows.size()));
    g.setFixedRows(1);
    g.setFixedCols(ClashCol::FirstEvent);
    g.setRowHeightMin(330);
    g.setText(0, ClashCol::Event, QStringLiteral("项目"));
    g.setText(0, ClashCol::Sex, QStringLiteral("性\r\n别"));
    g.setText(0, ClashCol::Group, QStringLiteral("组别"));
    g.setText(0, ClashCol::Entries, QStringLiteral("报名\r\n人数"));
    for (int i = 0; i < stats.columns.size(); ++i) {
        // A copy, because SplitNumText() changes the title in place and the statistics must stay
        // as read.
        QString title = stats.columns[i];
        SplitNumText(title);
        g.setText(0, ClashCol::FirstEvent + i, title);
    }
    for (int c = 0; c < g.cols(); ++c) {
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setColAlignment(c, c == ClashCol::Event || c == ClashCol::Group ? GridAlign::LeftCenter : GridAlign::CenterCenter);
    }
    for (int i = 0; i < stats.rows.size(); ++i) {
        const ClashRow &row = stats.rows[i];
        const int r = i + 1;
        g.setText(r, ClashCol::Event, row.event);
        g.setText(r, ClashCol::Sex, row.sex);
        g.setText(r, ClashCol::Group, row.gName);
        g.setText(r, ClashCol::Entries, QString::number(row.csRS));
        g.setRowData(r, row.gID);
        // The cells of a row follow the order of stats.columns: cell k belongs under title k, in
        // column FirstEvent + k.
        for (int k = 0; k < row.cells.size(); ++k) {
            const ClashCell &cell = row.cells[k];
            // A pair without athletes stays blank and carries no data; updateEventSignButton()
            // reads the blank as 0 and keeps the button off.
            if (cell.count <= 0)
                continue;
            g.setText(r, ClashCol::FirstEvent + k, QString::number(cell.count));
            g.setCellData(r, ClashCol::FirstEvent + k, clashCellData(row.gID, row.eventID(), cell.otherEventID));
        }
    }
    g.setMergeMode(GridMergeMode::Restrict);
    for (const int c : {ClashCol::Event, ClashCol::Sex, ClashCol::Group})
        g.setMergeCol(c, true);
    // Sizing waits until every text is in place, since it measures the contents.
    m_fgJX->autoSizeCols(0, g.cols() - 1);
    m_fgJX->autoSizeRows(0, g.rows() - 1);
    m_fgJX->setRedraw(true);
}

void frmJXTJ::showNoClashes()
{
    m_fgJX->hide();
    m_lbl->show();
    m_cmdEventSign->setEnabled(false);
}

// ---- the group choice and the cells -----------------------------------------------------------

void frmJXTJ::showGroup(const QString &group)
{
    // A repeated choice ends here. The starting value "--" keeps the first choice from being taken
    // for a repeat.
    if (group == m_shownGroup)
        return;
    m_shownGroup = group;
    GridModel &g = m_fgJX->model();
    const bool all = group == AllGroups;
    m_fgJX->setRedraw(false);
    g.setColHidden(ClashCol::Group, !all);
    if (all)
        g.setColWidth(ClashCol::Group, m_groupColWidth);
    int firstShown = -1;
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        const bool shown = all || g.text(r, ClashCol::Group) == group;
        g.setRowHidden(r, !shown);
        if (shown && firstShown < 0)
            firstShown = r;
    }
    m_fgJX->setRedraw(true);
    // A group without rows swaps the grid for the note; the next group that has rows swaps it back
    // below.
    if (firstShown < 0) {
        showNoClashes();
        return;
    }
    m_lbl->hide();
    m_fgJX->show();
    // The old current cell may lie in a row that is now hidden, so the first visible row is
    // chosen. The button is then refreshed directly, without relying on a signal from the
    // selection.
    m_fgJX->select(firstShown, ClashCol::FirstEvent);
    updateEventSignButton();
}

void frmJXTJ::updateEventSignButton()
{
    const int r = m_fgJX->row();
    const int c = m_fgJX->col();
    const GridModel &g = m_fgJX->model();
    // isVisibleTo(this) is used because the window itself is not shown yet when the constructor
    // gets here, and isVisible() would be false. The limits are tested before the cell is read.
    const bool pair = m_fgJX->isVisibleTo(this) && r >= g.fixedRows() && c >= ClashCol::FirstEvent && r < g.rows()
                      && c < g.cols() && !g.rowHidden(r) && g.text(r, c).toInt() > 0;
    m_cmdEventSign->setEnabled(pair);
}

void frmJXTJ::showPairAthletes()
{
    const GridModel &g = m_fgJX->model();
    const int r = m_fgJX->row();
    const int c = m_fgJX->col();
    int gID = 0, eventID = 0, otherEventID = 0;
    // This method is public and can be called without the button, so it tests the cell again; data
    // that does not parse opens nothing.
    if (!m_context.showClashSign || r < g.fixedRows() || c < ClashCol::FirstEvent
        || !parseClashCellData(g.cellData(r, c).toString(), gID, eventID, otherEventID))
        return;
    QString columnTitle = g.text(0, c);
    // The column title may be broken over lines, while the caption needs it on one.
    columnTitle.remove(QStringLiteral("\r\n"));
    const QString caption = QStringLiteral("兼项表 ") + g.text(r, ClashCol::Group) + QLatin1Char(' ') + g.text(r, ClashCol::Sex)
                            + QLatin1Char(' ') + g.text(r, ClashCol::Event) + QStringLiteral("＋") + columnTitle;
    m_context.showClashSign(this, caption, gID, eventID, otherEventID);
}

// ---- the document -------------------------------------------------------------------------------

DocBridge &frmJXTJ::bridge()
{
    // A bridge from the context has priority; the window's own is made at first need and lives as
    // long as the window.
    if (m_context.bridge)
        return *m_context.bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

void frmJXTJ::exportWord()
{
    GridModel &g = m_fgJX->model();
    // Disabled for the whole export, so that no group change or second export reaches the grid
    // while its fixed columns differ from the screen's.
    setEnabled(false);
    m_fgJX->setRedraw(false);
    // The leading columns that merge in the document: event and sex when every group is shown,
    // the event alone otherwise.
    g.setFixedCols(m_shownGroup == AllGroups ? 2 : 1);
    const QString title = QStringLiteral("兼项统计表(") + m_cpZB->currentText() + QLatin1Char(')');
    // The group's name comes from the meet database; it must make one plain file name.
    const QString target = m_ctx.OutPath + QLatin1Char('/') + captionFileName(QString(), title, QStringLiteral(".Docx"));
    QDir().mkpath(m_ctx.OutPath);
    MakeJxtjDocx(m_ctx, bridge(), title, target, g, 0, true, 1);
    // Back to the value fillGrid() set; the columns before the events stay in place again when the
    // grid scrolls.
    g.setFixedCols(ClashCol::FirstEvent);
    m_fgJX->setRedraw(true);
    setEnabled(true);
}

void frmJXTJ::closeEvent(QCloseEvent *event)
{
    if (m_context.services)
        m_context.services->CloseHelpViews();
    event->accept();
}
