/*
 * Shows the team-event entries of the open meet as rows with a tick box and writes a change to the
 * meet the moment its box is toggled, with no separate save step. The constructor builds the grid,
 * then load() fills it and sizeToGrid() fits the window around it. A toggled box goes through the
 * grid's validateEdit signal to changeEntry(), which can refuse it. Grid row r stands for m_rows[r
 * - 1], so the two must keep the same order.
 */
#include "services/ui/frmsignprowebtxmbm.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "meetdb/meetdb.h"
#include "platform/gridtitles.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "services/ui/serviceswindows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The least height of the window, in twips.
constexpr int kTeamEventLeastHeight = 8000;

} // namespace

frmSignProWebTxmBM *newFrmSignProWebTxmBM(AppContext &ctx, QWidget *parent)
{
    if (!ctx.TheMeetDb)
        return nullptr;
    auto *window = new frmSignProWebTxmBM(ctx, ctx.TheMeetDb->data(), parent);
    // The rows are read inside the constructor, so loaded() is settled as soon as new returns. A
    // failed window is deleted here and the caller needs only a null test.
    if (window->loaded())
        return window;
    delete window;
    return nullptr;
}

frmSignProWebTxmBM::frmSignProWebTxmBM(AppContext &ctx, DataAccess &da, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da)
{
    setWindowTitle(QStringLiteral("查看团体项目报名、补报团体项目"));

    m_chkShow = new QCheckBox(QStringLiteral("仅显示未报名的"), this);
    connect(m_chkShow, &QCheckBox::clicked, this, &frmSignProWebTxmBM::chkShow_Click);
    m_lbNote = new QLabel(QStringLiteral("报名截止日期过了\n导入完报名表后\n再补报团体项目"), this);
    QPalette notePalette = m_lbNote->palette();
    notePalette.setColor(QPalette::WindowText, Qt::red);
    m_lbNote->setPalette(notePalette);

    m_fgTB = new GridView(this);
    GridModel &g = m_fgTB->model();
    const int widths[Columns] = {1995, 1875, 3300, 600, 600};
    startTitledGrid(g,
                    {QStringLiteral("组别_单位"), QStringLiteral("报名简要"), QStringLiteral("项目"), QStringLiteral("队伍"),
                     QStringLiteral("报名")},
                    widths);
    g.setRowHeight(0, g.rowHeightMin() * 6 / 5);
    g.setMergeMode(GridMergeMode::Restrict);
    // Merging stops at the event column: the letter and the box belong to one row each, even where
    // neighbouring rows hold the same value.
    for (int c = ColTeam; c <= ColEvent; ++c)
        g.setMergeCol(c, true);
    for (int c = 0; c < Columns; ++c)
        g.setColLocked(c, c != ColEntered);
    g.setColAlignment(ColLetter, GridAlign::CenterCenter);
    g.setColAlignment(ColEntered, GridAlign::CenterCenter);
    m_fgTB->setEditable(true);
    // pendingCheck() gives the state being asked for, while the cell still holds the old one. The
    // meet is written inside this handler, so a failed write or a No to the question cancels the
    // edit and leaves the box as it was.
    connect(m_fgTB, &GridView::validateEdit, this, [this](int row, int col, bool *cancel) {
        if (col == ColEntered && !changeEntry(row, m_fgTB->pendingCheck() == GridCheck::Checked))
            *cancel = true;
    });

    auto *top = new QHBoxLayout;
    top->addWidget(m_chkShow, 0, Qt::AlignBottom);
    top->addStretch(1);
    top->addWidget(m_lbNote);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addLayout(top);
    layout->addWidget(m_fgTB, 1);
    setTabOrder(m_fgTB, m_chkShow);

    // sizeToGrid() needs the column widths and the hidden letter column that load() settles, so it
    // has to come second.
    m_loaded = load();
    sizeToGrid();
    m_fgTB->setFocus();
}

bool frmSignProWebTxmBM::load()
{
    QString error;
    const auto rows = readTeamEventRows(m_da, &error);
    if (!rows) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("frmSignProWebTxmBM_LoadErr"));
        return false;
    }
    // A failed read has returned before this point, with redraw still on and the grid holding its
    // titles only.
    m_rows = *rows;
    GridModel &g = m_fgTB->model();
    g.setRedraw(false);
    g.setRows(1 + int(m_rows.size()));
    bool letters = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        const TeamEventRow &row = m_rows[i];
        // Row 0 holds the titles, so m_rows[0] goes to row 1; changeEntry() undoes this shift.
        const int r = i + 1;
        g.setText(r, ColTeam, row.teamKey);
        g.setCellData(r, ColTeam, row.gID);
        g.setText(r, ColCounts, row.counts);
        g.setCellData(r, ColCounts, row.tID);
        g.setText(r, ColEvent, row.eventText);
        g.setCellData(r, ColEvent, row.eventID);
        g.setText(r, ColLetter, row.letter);
        g.setCellData(r, ColLetter, row.sex);
        g.setCheck(r, ColEntered, row.entered ? GridCheck::Checked : GridCheck::Unchecked);
        letters = letters || !row.letter.isEmpty();
    }
    // Without a single letter the column is hidden, and sizeToGrid() then leaves its 600 twips out
    // of the width.
    g.setColHidden(ColLetter, !letters);
    g.setRedraw(true);
    m_fgTB->autoSizeCols(ColTeam, ColEvent);
    if (g.rows() > 1)
        m_fgTB->select(1, ColEntered);
    // setChecked() does not emit clicked, so the filter is applied by hand for the window to open
    // on the rows not yet entered.
    m_chkShow->setChecked(true);
    chkShow_Click();
    return true;
}

void frmSignProWebTxmBM::sizeToGrid()
{
    const GridModel &g = m_fgTB->model();
    int sum = 0;
    for (int c = 0; c < Columns; ++c)
        if (!g.colHidden(c))
            sum += g.colWidth(c);
    // The 360 twips are slack on top of the visible columns. Columns of 4000, 2000, 3000 and 600
    // give 9960 twips, which is 664 pixels at 15 twips to the pixel, before the frame and the
    // scroll bar are added.
    const int gridPx = twipsToPixels(sum + 360) + 2 * m_fgTB->frameWidth() + m_fgTB->verticalScrollBar()->sizeHint().width();
    m_fgTB->setMinimumWidth(gridPx);
    const QMargins margins = layout()->contentsMargins();
    const int widthPx = std::max(gridPx + margins.left() + margins.right(), minimumSizeHint().width());
    m_formWidth = pixelsToTwips(widthPx);
    // Within the screen; the grid scrolls beyond.
    const QRect room = servicesScreenRoom(this);
    // At 15 twips to the pixel the least height is 533. In a room 1040 pixels high the window
    // opens at 832, four fifths of it; in one 500 high the 533 is cut to 460.
    const int heightPx = std::min(std::max(twipsToPixels(kTeamEventLeastHeight), room.height() * 4 / 5), room.height() - 40);
    setMinimumSize(std::min(widthPx, room.width()), std::min(twipsToPixels(kTeamEventLeastHeight), room.height() - 40));
    resize(std::min(widthPx, room.width()), heightPx);
    centreOnOwner(this);
}

void frmSignProWebTxmBM::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The resize() below brings a nested resizeEvent, which m_resizing turns away. Until
    // sizeToGrid() sets m_formWidth it is 0 and forces no width.
    if (m_resizing || isMinimized())
        return;
    m_resizing = true;
    // Never narrower than the grid's columns allow.
    const int least = std::min(twipsToPixels(m_formWidth), servicesScreenRoom(this).width());
    if (width() < least)
        resize(least, height());
    m_resizing = false;
}

// Runs on loading and on a click of the box, not after an edit: a row ticked while the filter is
// on stays in view until the filter is applied again.
void frmSignProWebTxmBM::chkShow_Click()
{
    GridModel &g = m_fgTB->model();
    const bool onlyOpen = m_chkShow->isChecked();
    for (int r = 1; r < g.rows(); ++r)
        g.setRowHidden(r, onlyOpen && g.check(r, ColEntered) == GridCheck::Checked);
}

// The meet is changed first and entry.entered follows only on success, so m_rows keeps the old
// state when a write fails.
bool frmSignProWebTxmBM::changeEntry(int row, bool on)
{
    if (row < 1 || row > m_rows.size())
        return false;
    TeamEventRow &entry = m_rows[row - 1];
    QString error;
    if (on) {
        // The number is worked on as a copy and handed back after success, so a failed entry
        // leaves NextTmpAthID where it was.
        qint64 next = m_ctx.NextTmpAthID;
        if (!enterTeamEvent(m_da, entry, next, &error)) {
            MsgBoxEx(msgLines({QStringLiteral("团体项目报名失败！"), error}), MsgCritical, MsgTitleNote);
            return false;
        }
        m_ctx.NextTmpAthID = next;
        entry.entered = true;
        return true;
    }
    // Asks the meet again instead of relying on entry.entered. An empty result is a failed read;
    // false means the entry is already gone, and the box then clears without a question.
    const auto held = teamEventEntered(m_da, entry, &error);
    if (!held) {
        MsgBoxEx(msgLines({QStringLiteral("取消报名失败！"), error}), MsgCritical, MsgTitleNote);
        return false;
    }
    if (!*held) {
        entry.entered = false;
        return true;
    }
    if (MsgBoxEx(QStringLiteral("确定取消报名吗？"), MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("取消报名确认"))
        != MsgYes)
        return false;
    if (!withdrawTeamEvent(m_da, entry, &error)) {
        MsgBoxEx(msgLines({QStringLiteral("取消报名失败！"), error}), MsgCritical, MsgTitleNote);
        return false;
    }
    entry.entered = false;
    return true;
}
