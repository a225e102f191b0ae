/*
 * Gives each unit of a main group its own block of bib numbers, typed by hand or laid out
 * automatically, and numbers the meet's athletes from those blocks. m_units is the working copy
 * behind the grid: edits and layouts change it first, then the rows are rewritten, and SaveRanges
 * stores it under m_group. That is why every change of group must save before it loads. Missing
 * numbers of the unit in m_shownUnit are stored as soon as they are toggled. Numbering switches to
 * the widest group choice, checks all blocks together, rewrites the ids and reloads the bib
 * window.
 */
#include "entries/ui/frmhmfw.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "entries/bibnumbers.h"
#include "entries/ui/bibmissinglist.h"
#include "entries/ui/frmhm.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Widths in twips, one for each grid column in order; the two zeros belong to the missing numbers
// and the tID, which are hidden.
constexpr int kRangeColWidths[] = {1200, 1700, 600, 500, 500, 1000, 1000, 0, 0};
constexpr int kRangeMinHeight = 8790;
const QString kRangeTitle = QStringLiteral("提示");

// Zero is shown as an empty cell.
QString rangeCount(int n)
{
    return n == 0 ? QString() : QString::number(n);
}

} // namespace

frmHMFW::frmHMFW(AppContext &ctx, DataAccess &da, frmHM &bib, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx), m_bib(bib), m_ranges(da)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__设置参赛单位号码范围、自动编排号码"));
    setModal(true);
    // Until the end of the constructor cpZB_Change must not save: m_units holds no loaded group
    // yet, or the rows of all groups at once.
    m_loading = true;
    buildControls();
    // The state that closing compares with, taken before the range digits are stored below.
    m_snapshot = m_ranges.snapshot();
    // The hourglass while the ids are rewritten, after the question a drawn meet asks first.
    m_ranges.setBusyHook([](bool on) {
        // Qt stacks override cursors, so every switching on needs exactly one switching off.
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    // The range digits live in group 0; the longest group end widens them.
    int digits = m_ranges.rangeDigitsText().value_or(QString()).toInt();
    // More than 6 falls back to 4 and not to 6. A missing or unreadable text reads as 0, falls
    // below the minimum and also becomes 4, which is stored.
    if (digits > 6)
        digits = 4;
    if (digits < m_udHMWS->minimum() || digits > m_udHMWS->maximum()) {
        digits = 4;
        m_ranges.storeRangeDigits(digits);
    }
    // Example: 4 digits stored and a longest group end of 5 digits give 5; the result never
    // exceeds 6.
    digits = std::clamp(std::max(digits, m_ranges.longestGroupEnd().value_or(0)), m_udHMWS->minimum(), 6);
    m_ranges.storeRangeDigits(digits);
    // Assigned directly because the spinner was built with 5: setting 5 again emits no
    // valueChanged, and its handler would not run.
    m_digits = digits;
    m_udHMWS->setValue(digits);

    if (!m_ranges.CountTeamSexes())
        MsgBoxEx(QStringLiteral("参赛人数统计失败！") + MsgBr2 + m_ranges.lastError().text(), MsgCritical, kRangeTitle);
    const QStringList groups = m_ranges.mainGroups().value_or(QStringList());
    for (const QString &g : groups) {
        // Each entry reads "id|name": all after the first bar is shown, and the id goes into the
        // item data that cpZB_Change reads as m_group.
        m_cpZB->AddItem(g.section(QLatin1Char('|'), 1));
        m_cpZB->setItemData(m_cpZB->ListCount() - 1, g.section(QLatin1Char('|'), 0, 0).toInt());
    }
    // With a single group this entry would only repeat it. It has to stay the last one, since
    // CheckRangesAndNumber selects the last entry to get every unit.
    if (groups.size() >= 2) {
        m_cpZB->AddItem(QStringLiteral("所有组别"));
        m_cpZB->setItemData(m_cpZB->ListCount() - 1, 0);
    }
    // The columns are widened once for the names of every main group, so that choosing a group
    // later never has to widen the window.
    m_units = m_ranges.LoadTeamRanges(0).value_or(QList<BibRangeUnit>());
    fillGrid();
    if (m_cpZB->ListCount() > 0)
        m_cpZB->setListIndex(0);
    // Called directly so that the first group is loaded even if selecting index 0 raised no
    // Change.
    cpZB_Change();

    placeAtScreenTop(this);
    m_loading = false;
}

frmHMFW::~frmHMFW() = default;

GridView *frmHMFW::fgWXHM() const
{
    return m_list->grid();
}

// Creates the widgets with their starting values first and connects the signals last, so that none
// of those values sets off a handler.
void frmHMFW::buildControls()
{
    m_fgHMFW = new GridView(this);
    GridModel &g = m_fgHMFW->model();
    g.setCols(ColumnCount);
    g.setRows(TitleRows);
    g.setFixedRows(TitleRows);
    g.setFixedCols(0);
    g.setRowHeightMin(330);
    const QStringList top{QStringLiteral("组  别"), QStringLiteral("单  位"), QStringLiteral("参赛人数"), QStringLiteral("参赛人数"),
                          QStringLiteral("参赛人数"), QStringLiteral("起始号码"), QStringLiteral("结束号码"),
                          QStringLiteral("无效号码"), QStringLiteral("tID")};
    // Both title rows carry the same text except under the entrants heading. Merging equal
    // neighbours thus gives tall single titles, and one wide title over the total, men and women
    // columns.
    const QStringList second{top[0], top[1], QStringLiteral("总"), QStringLiteral("男"), QStringLiteral("女"), top[5], top[6], top[7], top[8]};
    for (int c = 0; c < ColumnCount; ++c) {
        g.setText(0, c, top[c]);
        g.setText(1, c, second[c]);
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setAlignment(1, c, GridAlign::CenterCenter);
        g.setColWidth(c, kRangeColWidths[c]);
        // Only the start and end of a block can be edited; writeUnitRow locks these too for a unit
        // without entrants.
        g.setColLocked(c, c != ColStart && c != ColEnd);
        g.setMergeCol(c, true);
        if (c >= ColTotal)
            g.setColAlignment(c, GridAlign::CenterCenter);
    }
    g.setMergeMode(GridMergeMode::FixedOnly);
    g.setMergeRow(0, true);
    g.setColHidden(ColMissing, true);
    g.setColHidden(ColTID, true);
    m_fgHMFW->setEditable(true);
    fitRangeColumns();

    m_list = new BibMissingList(this);
    m_list->grid()->setMinimumWidth(twipsToPixels(2200));
    m_udHMWS = new BibSpinBox(this);
    m_udHMWS->setRange(std::max(2, m_bib.upCS(0)->minimum()), 6);
    m_udHMWS->setValue(5);
    m_cpZB = new ComboPro(this);
    m_cpZB->setMinimumWidth(twipsToPixels(1800));
    m_lbStart = new QLabel(QStringLiteral("组别内起始号码："), this);
    m_txtsHM = new QLineEdit(this);
    // Digits only, but an empty box is allowed and reads as 0 when the blocks are laid out.
    m_txtsHM->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_txtsHM));
    m_txtsHM->setMaxLength(m_digits);
    m_txtsHM->setMaximumWidth(twipsToPixels(1200));
    m_optHMs[0] = new QRadioButton(QStringLiteral("每个单位分配"), this);
    m_txtHMs = new QLineEdit(QStringLiteral("20"), this);
    m_txtHMs->setValidator(new QIntValidator(1, 999999, m_txtHMs));
    m_txtHMs->setMaximumWidth(twipsToPixels(700));
    m_optHMs[1] = new QRadioButton(QStringLiteral("各单位按参赛人数分配号码"), this);
    m_optHMs[0]->setChecked(true);
    m_chkBLHM = new QCheckBox(QStringLiteral("未报名单位保留号码范围"), this);
    m_chkBLHM->setChecked(true);
    m_cmdAHMFW = new QPushButton(QStringLiteral("自动设置"), this);
    m_cmdUseHMFW = new QPushButton(QStringLiteral("自动编排号码"), this);
    for (QPushButton *b : {m_cmdAHMFW, m_cmdUseHMFW})
        b->setMinimumHeight(twipsToPixels(450));
    m_lblWXHM = new QLabel(QStringLiteral("其中缺失号码："), this);
    m_lbLarge = new QLabel(QStringLiteral("号码超过 %1 个，只列出缺失号码").arg(BibMissingList::LargeBlock), this);
    m_lbLarge->setWordWrap(true);
    m_lbLarge->setStyleSheet(QStringLiteral("color: #800000"));
    m_lbLarge->hide();
    // The list keeps its room while the allocation by entrants hides it, so that the window
    // neither jumps nor leaves its place.
    for (QWidget *w : {static_cast<QWidget *>(m_list->grid()), static_cast<QWidget *>(m_lblWXHM), static_cast<QWidget *>(m_lbLarge)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    auto *digits = new QHBoxLayout;
    digits->addWidget(new QLabel(QStringLiteral("号码位数："), this));
    digits->addWidget(m_udHMWS);
    digits->addSpacing(twipsToPixels(300));
    digits->addWidget(m_cpZB);
    digits->addSpacing(twipsToPixels(300));
    digits->addWidget(m_lbStart);
    digits->addWidget(m_txtsHM);
    digits->addStretch();
    auto *perUnit = new QHBoxLayout;
    perUnit->addWidget(m_optHMs[0]);
    perUnit->addWidget(m_txtHMs);
    perUnit->addWidget(new QLabel(QStringLiteral("个号码"), this));
    perUnit->addSpacing(twipsToPixels(300));
    perUnit->addWidget(m_optHMs[1]);
    perUnit->addSpacing(twipsToPixels(300));
    perUnit->addWidget(m_chkBLHM);
    perUnit->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdAHMFW);
    buttons->addWidget(m_cmdUseHMFW);
    buttons->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(m_lblWXHM);
    right->addWidget(m_list->grid(), 1);
    right->addWidget(m_lbLarge);
    auto *lists = new QHBoxLayout;
    lists->addWidget(m_fgHMFW, 1);
    lists->addLayout(right);
    auto *all = new QVBoxLayout(this);
    all->addLayout(digits);
    all->addLayout(perUnit);
    all->addLayout(buttons);
    all->addLayout(lists, 1);
    setMinimumHeight(twipsToPixels(kRangeMinHeight));

    connect(m_cpZB, &ComboPro::Change, this, &frmHMFW::cpZB_Change);
    connect(m_cmdAHMFW, &QPushButton::clicked, this, &frmHMFW::cmdAHMFW_Click);
    connect(m_cmdUseHMFW, &QPushButton::clicked, this, &frmHMFW::CheckRangesAndNumber);
    connect(m_txtHMs, &QLineEdit::editingFinished, this, &frmHMFW::txtHMs_Leave);
    // One connection serves both choices: the two buttons exclude each other, so the first one
    // toggles whichever is picked.
    connect(m_optHMs[0], &QRadioButton::toggled, this, &frmHMFW::allocationChosen);
    connect(m_list, &BibMissingList::toggled, this, &frmHMFW::missingToggled);
    // Changes only the widths for later typing and laying out; blocks already in the grid keep
    // their text, and the new digits are stored with the next SaveRanges.
    connect(m_udHMWS, &QSpinBox::valueChanged, this, [this](int d) {
        m_digits = d;
        m_txtsHM->setMaxLength(d);
        m_fgHMFW->model().setColEditMask(ColStart, QString(d, QLatin1Char('#')));
        m_fgHMFW->model().setColEditMask(ColEnd, QString(d, QLatin1Char('#')));
    });
    connect(m_fgHMFW, &GridView::afterRowColChange, this, [this](int, int, int row, int) {
        // Title rows are passed over, and moving along the same unit's row does not list its block
        // again.
        if (row >= TitleRows && row - TitleRows != m_shownUnit)
            showUnit(row - TitleRows);
    });
    connect(m_fgHMFW, &GridView::validateEdit, this, &frmHMFW::validateEdit);
    connect(m_fgHMFW, &GridView::afterEdit, this, &frmHMFW::afterEdit);
    connect(m_fgHMFW, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgHMFW, oldTop); });
}

// ---- Groups and units --------------------------------------------------------------------

void frmHMFW::cpZB_Change()
{
    const int index = m_cpZB->ListIndex();
    if (index < 0)
        return;
    // An open cell edit still belongs to the group being left, so it ends before the save.
    m_fgHMFW->finishEdit(true);
    // Has to come before m_group changes: SaveRanges writes m_units under m_group, and both still
    // describe the old group here.
    if (!m_loading)
        SaveRanges();
    // The earlier value is put back at the end, because this also runs inside the constructor and
    // from CheckRangesAndNumber with the flag already set.
    const bool wasLoading = m_loading;
    // Keeps allocationChosen from raising the new group's number to the largest unit of the old
    // group, which m_units still holds.
    m_loading = true;
    m_group = m_cpZB->ItemData(index);
    m_lbStart->setText(m_group == 0 ? QStringLiteral("起始号码：") : QStringLiteral("组别内起始号码："));
    const auto [start, allocation] = m_ranges.groupRange(m_group);
    m_txtsHM->setText(start.left(m_digits));
    // The reverse of allocationText: "20" means 20 numbers for each unit, while "-1", an empty
    // text or 0 means allocation by entrants.
    const int n = allocation.toInt();
    if (n > 0) {
        m_txtHMs->setText(QString::number(n));
        m_optHMs[0]->setChecked(true);
    } else {
        m_optHMs[1]->setChecked(true);
    }
    // Called by hand, since checking a button that is already checked emits no toggled signal.
    allocationChosen();
    LoadTeamRanges();
    m_loading = wasLoading;
}

void frmHMFW::LoadTeamRanges()
{
    const auto units = m_ranges.LoadTeamRanges(m_group);
    // After a failed read the window goes on with an empty list.
    if (!units)
        MsgBoxEx(QStringLiteral("参赛单位读取失败！") + MsgBr2 + m_ranges.lastError().text(), MsgCritical, kRangeTitle);
    m_units = units.value_or(QList<BibRangeUnit>());
    fillGrid();
    // The first unit's block start, when it has one, takes precedence over the start stored for
    // the group.
    if (!m_units.isEmpty() && !m_units.first().sHM.isEmpty())
        m_txtsHM->setText(m_units.first().sHM);
    // The old index pointed into the replaced list. With -1 the row change below counts as a new
    // unit, and showUnit(0) covers the case where the selection did not move.
    m_shownUnit = -1;
    if (!m_units.isEmpty()) {
        m_fgHMFW->select(rowOfUnit(0), ColStart);
        showUnit(0);
    } else {
        m_list->clear();
        m_lbLarge->hide();
    }
}

void frmHMFW::fillGrid()
{
    GridModel &g = m_fgHMFW->model();
    // Redrawing is held back until all rows are written; the columns are fitted after that, when
    // the final texts are in place.
    g.setRedraw(false);
    g.setRows(TitleRows + int(m_units.size()));
    for (int i = 0; i < m_units.size(); ++i)
        writeUnitRow(i);
    g.setRedraw(true);
    fitRangeColumns();
}

// Group and unit names longer than the designed columns widen them (never narrower), and the
// grid keeps room for every shown column; a window already shown is laid out again when it
// had to grow.
void frmHMFW::fitRangeColumns()
{
    for (const int c : {ColGroup, ColUnit, ColStart, ColEnd})
        widenColumnToTexts(*m_fgHMFW, c);
    int twips = 0;
    // Sums the shown columns only, as the hidden ones begin at ColMissing. The scroll bar and the
    // frame are added below, so that the vertical bar covers no column.
    for (int c = 0; c < ColMissing; ++c)
        twips += m_fgHMFW->model().colWidth(c);
    const int scrollBar = m_fgHMFW->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_fgHMFW->setMinimumWidth(twipsToPixels(twips) + scrollBar + 2 * m_fgHMFW->frameWidth() + 2);
    // False during construction, where the constructor places the window itself.
    if (isVisible() && width() < minimumSizeHint().width())
        placeAtScreenTop(this);
}

// Copies one unit from m_units to its row; the grid is only a view, so a change made to m_units
// must be followed by this call to be seen.
void frmHMFW::writeUnitRow(int index)
{
    GridModel &g = m_fgHMFW->model();
    const BibRangeUnit &u = m_units.at(index);
    const int r = rowOfUnit(index);
    g.setText(r, ColGroup, u.gName);
    g.setText(r, ColUnit, u.tName);
    g.setText(r, ColTotal, rangeCount(u.entrants()));
    g.setText(r, ColMen, rangeCount(u.men));
    g.setText(r, ColWomen, rangeCount(u.women));
    g.setText(r, ColStart, u.sHM);
    g.setText(r, ColEnd, u.eHM);
    g.setText(r, ColMissing, u.wxHMs);
    g.setText(r, ColTID, QString::number(u.tID));
    // A block is set only for a unit with entrants.
    g.setCellLocked(r, ColStart, u.entrants() == 0);
    g.setCellLocked(r, ColEnd, u.entrants() == 0);
}

// The current unit's missing numbers: the block listed, its marks kept, and the marks outside
// the block let go.
void frmHMFW::showUnit(int index)
{
    // Also reached with 0 after a layout of an empty list, hence the range test.
    if (index < 0 || index >= m_units.size())
        return;
    m_shownUnit = index;
    BibRangeUnit &u = m_units[index];
    const bool whole = m_list->fill(u.start(), u.end(), bibMissingNumbers(u.wxHMs), m_digits);
    m_lbLarge->setVisible(!whole && m_optHMs[0]->isChecked());
    QStringList kept;
    for (const qint64 n : m_list->marked())
        kept << QString::number(n);
    // Example: with a block from 1 to 20 and marks "5,30" only 5 is kept, and "5" is stored. A
    // block too large to be listed whole is left alone, since the list cannot vouch for all its
    // marks.
    if (whole && kept.join(QLatin1Char(',')) != u.wxHMs) {
        u.wxHMs = kept.join(QLatin1Char(','));
        m_ranges.saveMissing(u.tID, u.wxHMs);
        m_fgHMFW->model().setText(rowOfUnit(index), ColMissing, u.wxHMs);
    }
}

void frmHMFW::missingToggled()
{
    // m_shownUnit is -1 while no unit is listed.
    if (m_shownUnit < 0 || m_shownUnit >= m_units.size())
        return;
    BibRangeUnit &u = m_units[m_shownUnit];
    QStringList marked;
    for (const qint64 n : m_list->marked())
        marked << QString::number(n);
    // The whole list of marks is rebuilt and stored, not just the toggled number, so the text
    // always matches what the list shows.
    u.wxHMs = marked.join(QLatin1Char(','));
    if (!m_ranges.saveMissing(u.tID, u.wxHMs))
        MsgBoxEx(QStringLiteral("缺失号码保存失败！") + MsgBr2 + m_ranges.lastError().text(), MsgCritical, kRangeTitle);
    m_fgHMFW->model().setText(rowOfUnit(m_shownUnit), ColMissing, u.wxHMs);
}

// ---- Editing a block ---------------------------------------------------------------------

void frmHMFW::validateEdit(int row, int col, bool *)
{
    // The title rows come first in the grid, so row TitleRows is unit 0.
    const int index = row - TitleRows;
    if (index < 0 || index >= m_units.size() || (col != ColStart && col != ColEnd))
        return;
    BibRangeUnit &u = m_units[index];
    // Blanks left inside the mask count as zeros: "1 2" becomes 102.
    const qint64 n = m_fgHMFW->editText().trimmed().replace(QLatin1Char(' '), QLatin1Char('0')).toLongLong();
    // Either edit yields a whole block, worked out from the typed bound, the other bound and the
    // unit's entrants; so both bounds are rewritten, and the edit is corrected instead of
    // cancelled.
    const BibBlock block = col == ColStart ? bibBlockAfterStartEdit(n, u.end(), u.entrants())
                                           : bibBlockAfterEndEdit(u.start(), n, u.entrants());
    // Padded to the current digits: 21 with 4 digits becomes 0021.
    u.sHM = QString::number(block.start).rightJustified(m_digits, QLatin1Char('0'));
    u.eHM = QString::number(block.end).rightJustified(m_digits, QLatin1Char('0'));
    // The corrected number replaces the typed one in the editor, so that the cell ends up with the
    // same text as m_units.
    m_fgHMFW->setEditText(col == ColStart ? u.sHM : u.eHM);
}

void frmHMFW::afterEdit(int row, int col)
{
    const int index = row - TitleRows;
    if (index < 0 || index >= m_units.size() || (col != ColStart && col != ColEnd))
        return;
    // validateEdit has already changed the unit; this shows the other bound too and lists the
    // missing numbers for the new block. The bounds are stored with the next SaveRanges.
    writeUnitRow(index);
    showUnit(index);
}

// ---- The allocation ----------------------------------------------------------------------

int frmHMFW::largestEntrants() const
{
    int most = 0;
    for (const BibRangeUnit &u : m_units)
        most = std::max(most, u.entrants());
    return most;
}

int frmHMFW::N() const
{
    return m_txtHMs->text().toInt();
}

// "-1" stands for allocation by entrants; cpZB_Change turns anything not above 0 back into that
// choice.
QString frmHMFW::allocationText() const
{
    return m_optHMs[0]->isChecked() ? QString::number(N()) : QStringLiteral("-1");
}

void frmHMFW::txtHMs_Leave()
{
    const int most = largestEntrants();
    // Example: with 20 in the box and a largest unit of 25 entrants, the operator is told and the
    // box becomes 25; an equal number passes.
    if (!m_optHMs[0]->isChecked() || most <= N())
        return;
    MsgBoxEx(QStringLiteral("有单位共 %1 人参赛比赛；").arg(most) + MsgBr2
                 + QStringLiteral("您设置的各单位只分配 %1 个号码。").arg(N()) + MsgBr2
                 + QStringLiteral("系统将自动设置各单位分配 %1 个号码！").arg(most),
             MsgInformation, kRangeTitle);
    m_txtHMs->setText(QString::number(most));
}

void frmHMFW::allocationChosen()
{
    const bool perUnit = m_optHMs[0]->isChecked();
    m_list->grid()->setVisible(perUnit);
    m_lblWXHM->setVisible(perUnit);
    // The note on large blocks depends on both the allocation and the listed block, so showUnit
    // sets it as well.
    m_lbLarge->setVisible(perUnit && !m_list->listsWholeBlock());
    m_txtHMs->setEnabled(perUnit);
    // Raises the number without a message, unlike txtHMs_Leave. While a group is loading, the
    // stored number stands.
    if (perUnit && !m_loading && N() < largestEntrants())
        m_txtHMs->setText(QString::number(largestEntrants()));
}

// ---- Laying out, saving, numbering -------------------------------------------------------

void frmHMFW::cmdAHMFW_Click()
{
    m_fgHMFW->finishEdit(true);
    // Works on a copy sorted by tID; units with an equal tID keep their order. If the layout
    // fails, m_units and the grid stay as they were.
    QList<BibRangeUnit> byTeam = m_units;
    std::stable_sort(byTeam.begin(), byTeam.end(), [](const BibRangeUnit &a, const BibRangeUnit &b) { return a.tID < b.tID; });
    const BibAllocation allocation = m_optHMs[0]->isChecked() ? BibAllocation::PerUnit : BibAllocation::ByEntrants;
    const BibRangeLayout layout = layOutBibRanges(byTeam, m_txtsHM->text().toLongLong(), m_digits, allocation, N(),
                                                  m_chkBLHM->isChecked());
    if (layout.kind == BibRangeLayout::UnitTooLarge) {
        MsgBoxEx(bibUnitTooLargeText(byTeam.at(layout.unit).entrants(), N()), MsgInformation, kRangeTitle);
        // layout.unit is an index into the sorted copy and not a grid row, so the unit is looked
        // up by its tID.
        selectUnitAtTop(byTeam.at(layout.unit).tID, ColTotal);
        return;
    }
    if (layout.kind == BibRangeLayout::DigitsShort) {
        MsgBoxEx(bibDigitsShortText(), MsgInformation, kRangeTitle);
        return;
    }
    m_units = layout.units;
    fillGrid();
    SaveRanges();
    // The same position is listed again with its new block, or the first one if none was shown;
    // setting -1 first drops the old listing's index.
    const int shown = std::max(0, m_shownUnit);
    m_shownUnit = -1;
    showUnit(shown);
}

// Stores digits, units and allocation under m_group, so it may run only while m_units still holds
// that group's units. Failures are reported here.
void frmHMFW::SaveRanges()
{
    QStringList lost;
    if (!m_ranges.SaveRanges(m_digits, m_units, m_group, allocationText(), &lost))
        MsgBoxEx(QStringLiteral("号码范围保存失败！") + MsgBr2 + m_ranges.lastError().text(), MsgCritical, kRangeTitle);
    // One box for each entry that came back in the list.
    for (int i = 0; i < lost.size(); ++i)
        MsgBoxEx(QStringLiteral("找不到单位，请联系软件企业微信客服！"), MsgCritical, kRangeTitle);
}

// Searches by tID because callers hold positions in sorted copies; the first match is selected and
// scrolled to the top, and an unknown tID changes nothing.
void frmHMFW::selectUnitAtTop(qint64 tID, int col)
{
    for (int i = 0; i < m_units.size(); ++i) {
        if (m_units.at(i).tID != tID)
            continue;
        m_fgHMFW->select(rowOfUnit(i), col);
        m_fgHMFW->setTopRow(rowOfUnit(i));
        m_fgHMFW->setFocus();
        return;
    }
}

bool frmHMFW::CheckRangesAndNumber()
{
    m_fgHMFW->finishEdit(true);
    // Stores the current group's blocks before the switch below reloads m_units from the meet.
    SaveRanges();
    // Every unit of every main group is checked together.
    if (m_cpZB->ListCount() > 0) {
        // The flag stops a Change raised by setListIndex from saving midway. The direct call
        // afterwards is needed when the last entry was already selected and no Change came.
        const bool wasLoading = m_loading;
        m_loading = true;
        // The last entry is the one for all groups when there are two or more, and otherwise the
        // only group.
        m_cpZB->setListIndex(m_cpZB->ListCount() - 1);
        m_loading = wasLoading;
        cpZB_Change();
    }
    // Checked and numbered in the order of the block starts; equal starts keep their order in the
    // list.
    QList<BibRangeUnit> byStart = m_units;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [](const BibRangeUnit &a, const BibRangeUnit &b) { return a.start() < b.start(); });
    const BibRangeCheck check = checkBibRanges(byStart);
    // A position in byStart, negative when every block passed.
    if (check.unit >= 0) {
        MsgBoxEx(bibRangeFailureText(byStart.at(check.unit), check.failure), MsgCritical, kRangeTitle);
        selectUnitAtTop(byStart.at(check.unit).tID, ColStart);
        // What the check saved the operator has just been told about: closing asks again only
        // after a further change.
        m_snapshot = m_ranges.snapshot();
        return false;
    }

    // The first block with numbers gives the meet's first number.
    QString first;
    for (const BibRangeUnit &u : std::as_const(byStart))
        if (u.entrants() > 0) {
            // A unit without entrants is skipped even if its block lies lower: with 0001 for an
            // empty unit and 0021 for the next one with entrants, the first number is 0021.
            // Without any entrants it stays empty.
            first = u.sHM;
            break;
        }
    BibNumbering numbering(m_bib.dataAccess());
    bool saved = numbering.writeFirstNumberRow(m_digits, first);
    if (auto fields = numbering.readNumberRow(); fields && saved) {
        // Short rows are filled up to 8 fields before fields 0 and 6 are set, as writing past the
        // end would fail: a row of 5 gets two empty fields and then "0". The other fields keep
        // their values.
        while (fields->size() < 8)
            fields->append(fields->size() == 7 ? QStringLiteral("0") : QString());
        (*fields)[0] = QString::number(m_digits);
        (*fields)[6] = first;
        saved = numbering.writeNumberRow(*fields);
    }
    if (!saved)
        MsgBoxEx(QStringLiteral("号码设置保存失败！") + MsgBr2 + numbering.lastError().text(), MsgCritical, kRangeTitle);
    m_ctx.AthNoDigits = m_digits;

    const bool numbered = m_ranges.NumberByRanges(byStart);
    // Declined: every bib stays as it is worn, and the window stays open with its ranges saved.
    if (!numbered && m_ranges.declined()) {
        // The ranges are saved although the numbering was declined, so closing asks again only
        // after a further change.
        m_snapshot = m_ranges.snapshot();
        return false;
    }
    // Success and failure differ only in the message: both go on to reload the bib list and close
    // the window.
    if (numbered)
        MsgBoxEx(QStringLiteral("采用号码范围方案编号成功！"), MsgInformation, kRangeTitle);
    else
        MsgBoxEx(QStringLiteral("采用号码范围方案编号未成功！") + MsgBr2 + QStringLiteral("系统自动恢复原来的编号。")
                     + QStringLiteral("\r\n") + m_ranges.lastError().text(),
                 MsgCritical, kRangeTitle);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bib.Form_Load();
    QApplication::restoreOverrideCursor();
    m_snapshot = m_ranges.snapshot();
    // Set before accept(), so that closeEvent neither saves nor asks once the numbering has run.
    m_closing = true;
    accept();
    return true;
}

// ---- Closing -----------------------------------------------------------------------------

void frmHMFW::reject()
{
    // Esc thus takes the same way as the title bar's close button, through the save and the
    // question in closeEvent.
    close();
}

void frmHMFW::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        m_fgHMFW->finishEdit(true);
        // Saved before the comparison, so that the snapshot also covers blocks edited since the
        // last save. These stay stored even if the operator then answers no.
        SaveRanges();
        if (m_ranges.snapshot() != m_snapshot
            && MsgBoxEx(QStringLiteral("号码范围、号码缺失已修改") + MsgBr2 + QStringLiteral("但未【自动编排号码】") + MsgBr2
                            + QStringLiteral("是否【自动编排号码】?"),
                        MsgYesNo | MsgQuestion, kRangeTitle)
                   == MsgYes
            && !CheckRangesAndNumber()) {
            // Reached only after a yes whose numbering returned false: a block failed the check or
            // the operator declined, and the window stays open.
            event->ignore();
            return;
        }
    }
    setResult(QDialog::Rejected);
    // The result is "rejected" even after a numbering started from here, because it is set after
    // that numbering's own accept().
    event->accept();
}
