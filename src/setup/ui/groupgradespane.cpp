/*
 * Edits one group's grades in two three-row grids and writes each change to m_store as it is made.
 * load sets m_gID and fills both grids while m_loading is up, which silences the handlers that
 * write. A user's edit then passes beforeEdit, which may refuse it, keyPressEdit for typed
 * characters, validateEdit, which stores a tick, and afterEdit, which stores a bonus. When a bonus
 * is entered or a grade is un-judged, updateRepeatMode works out from the cell texts of both grids
 * whether the two repeat options apply, and stores the resulting mode.
 */
#include "setup/ui/groupgradespane.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/gridview.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kGradeKeyCtrlV = 22;
constexpr int kGradeBonusDigits = 2;
// Twips, in the order of the standard grades: makeGrid reads entry k - 1 for column k, because
// column 0 holds the row titles.
const int kStandardGradeWidths[GradeCount] = {930, 930, 585, 585, 585, 720};
constexpr int kCustomGradeWidth = 930;
constexpr int kGradeTitleWidth = 540;

// The bonus a cell shows: its whole number, nothing for 0.
QString gradeBonusText(int bonus)
{
    return bonus > 0 ? QString::number(bonus) : QString();
}

// Blank, non-numeric and negative text all count as 0, so callers need no error path. The text
// "07" gives 7.
int gradeBonusOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

// A grade grid as large as its shown columns and its three rows: it never scrolls.
void fitGradeGrid(GridView &grid)
{
    // Column widths are in twips and row heights in pixels, so they are summed apart. The twips
    // are converted once at the end, which keeps rounding from adding up column by column. The
    // size is fixed, so hiding a column later calls for another fit.
    const GridModel &g = grid.model();
    int twips = 0;
    for (int c = 0; c < g.cols(); ++c)
        if (!g.colHidden(c))
            twips += g.colWidth(c);
    int height = 0;
    for (int r = 0; r < g.rows(); ++r)
        height += grid.rowHeightPx(r);
    grid.setFixedSize(twipsToPixels(twips) + 2 * grid.frameWidth() + 2, height + 2 * grid.frameWidth() + 2);
}

} // namespace

GroupGradesPane::GroupGradesPane(DataAccess &da, QWidget *parent) : QWidget(parent), m_da(da), m_store(da)
{
    // This has to run before the store is asked below which custom grades are in use. A failure is
    // only reported; the pane is still built.
    if (!m_store.prepare())
        MsgBoxEx(msgLines({QStringLiteral("等级设置整理失败！"), m_store.lastError().text()}), MsgCritical,
                 QStringLiteral("Form_Load"));

    auto *lbDJ = new QLabel(QStringLiteral("标准等级"), this);
    m_lbZDJ = new QLabel(QStringLiteral("自定义等级"), this);
    // Index 0 is the standard grid and 1 the custom one. djIDOf recognises the custom grid by this
    // position, and load picks the matching grades by it.
    m_grids[0] = makeGrid(false);
    m_grids[1] = makeGrid(true);

    m_frame4 = new QGroupBox(QStringLiteral("运动员同一项目"), this);
    auto *buttons = new QButtonGroup(this);
    m_optDJ[0] = new QRadioButton(QStringLiteral("只加最高分"), m_frame4);
    m_optDJ[1] = new QRadioButton(QStringLiteral("累计加分"), m_frame4);
    auto *frame4Layout = new QVBoxLayout(m_frame4);
    frame4Layout->addWidget(new QLabel(QStringLiteral("多次达等级时"), m_frame4));
    for (int i = 0; i < 2; ++i) {
        // The button id is the index in m_optDJ, and optionClicked receives it: 1 selects
        // RepeatMode::Every.
        buttons->addButton(m_optDJ[size_t(i)], i);
        frame4Layout->addWidget(m_optDJ[size_t(i)]);
    }
    m_optDJ[0]->setChecked(true);
    frame4Layout->addStretch();

    auto *grids = new QVBoxLayout;
    grids->addWidget(lbDJ);
    grids->addWidget(m_grids[0]);
    grids->addWidget(m_lbZDJ);
    grids->addWidget(m_grids[1]);
    grids->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grids);
    layout->addWidget(m_frame4, 0, Qt::AlignTop);
    layout->addStretch();

    // Custom grades without a standard are not offered; with none, neither is their grid.
    const bool anyCustom = m_store.anyCustomInUse();
    m_grids[1]->setVisible(anyCustom);
    m_lbZDJ->setVisible(anyCustom);
    // The store counts grades from 0, so grade k sits in column k + 1. The names are filled in
    // here because makeGrid titles the standard grid only.
    for (int k = 0; k < GradeCount; ++k) {
        m_grids[1]->model().setColHidden(k + 1, !m_store.customInUse()[size_t(k)]);
        m_grids[1]->model().setText(TitleRow, k + 1, m_store.customGrades()[size_t(k)].name);
    }
    // makeGrid fitted this grid with no column hidden, so its width must be worked out again.
    fitGradeGrid(*m_grids[1]);

    // idClicked is emitted for a user's click and not for setChecked, so load can select an option
    // without writing the mode back.
    connect(buttons, &QButtonGroup::idClicked, this, &GroupGradesPane::optionClicked);
}

GroupGradesPane::~GroupGradesPane() = default;

GridView *GroupGradesPane::makeGrid(bool custom)
{
    auto *grid = new GridView(this);
    GridModel &g = grid->model();
    g.setCols(1 + GradeCount);
    g.setRows(3);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setText(JudgedRow, 0, QStringLiteral("判定"));
    g.setText(BonusRow, 0, QStringLiteral("加分"));
    g.setColWidth(0, kGradeTitleWidth);
    for (int k = 1; k <= GradeCount; ++k) {
        const int w = custom ? kCustomGradeWidth : kStandardGradeWidths[k - 1];
        g.setColWidth(k, w);
        g.setColAlignment(k, GridAlign::CenterCenter);
        g.setAlignment(TitleRow, k, GridAlign::CenterCenter);
        if (!custom)
            g.setText(TitleRow, k, standardGradeName(k - 1));
        g.setCheck(JudgedRow, k, GridCheck::Unchecked);
        g.setPictureAlignment(JudgedRow, k, GridAlign::CenterCenter);
    }
    grid->setEditable(true);
    grid->setLeftCol(1);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fitGradeGrid(*grid);
    // The handlers serve both grids, so each connection passes on the grid it was made for.
    connect(grid, &GridView::beforeEdit, this, [this, grid](int row, int col, bool *cancel) { beforeEdit(grid, row, col, cancel); });
    connect(grid, &GridView::validateEdit, this,
            [this, grid](int row, int col, bool *cancel) { validateEdit(grid, row, col, cancel); });
    connect(grid, &GridView::afterEdit, this, [this, grid](int row, int col) { afterEdit(grid, row, col); });
    connect(grid, &GridView::keyPressEdit, this, [this, grid](int, int, int *key) { keyPressEdit(grid, key); });
    return grid;
}

// A standard column number is the grade id itself, while custom ids run on from FirstCustomGrade:
// custom column 1 gives FirstCustomGrade and column 3 gives FirstCustomGrade + 2. Column 0 stands
// for no grade.
int GroupGradesPane::djIDOf(const GridView *grid, int col) const
{
    return grid == m_grids[1] ? FirstCustomGrade + col - 1 : col;
}

void GroupGradesPane::showLoadFailure()
{
    MsgBoxEx(m_store.lastError().text(), MsgCritical, QStringLiteral("SD"));
}

void GroupGradesPane::load(int gID, const QString &groupName)
{
    m_gID = gID;
    m_groupName = groupName;
    // Raised before finishEdit below, because m_gID already names the new group: an edit left open
    // for the previous group must not be stored under this one. Each return path has to lower it
    // again, or later edits would be ignored by validateEdit and afterEdit.
    m_loading = true;
    for (GridView *grid : m_grids) {
        grid->finishEdit(false);
        for (int k = 1; k <= GradeCount; ++k) {
            grid->model().setCheck(JudgedRow, k, GridCheck::Unchecked);
            grid->model().setText(BonusRow, k, QString());
        }
    }
    m_grids[0]->setEnabled(gID > 0);
    if (gID <= 0) {
        m_loading = false;
        return;
    }
    const std::optional<GroupGradeSet> set = m_store.load(gID);
    if (!set) {
        m_loading = false;
        showLoadFailure();
        return;
    }
    // The choice between highest and cumulative means something only when a bonus exists, so
    // NoBonus disables both options.
    const bool anyMode = set->mode != RepeatMode::NoBonus;
    for (QRadioButton *option : m_optDJ)
        option->setEnabled(anyMode);
    // NoBonus falls to the first option here, which makes HighestOnly the mode picked up once a
    // first bonus is entered.
    m_optDJ[set->mode == RepeatMode::Every ? 1 : 0]->setChecked(true);
    for (int ladder = 0; ladder < 2; ++ladder) {
        const auto &grades = ladder == 0 ? set->standard : set->custom;
        GridModel &g = m_grids[size_t(ladder)]->model();
        for (int k = 1; k <= GradeCount; ++k) {
            const GroupGrade &grade = grades[size_t(k - 1)];
            g.setCheck(JudgedRow, k, grade.judged ? GridCheck::Checked : GridCheck::Unchecked);
            g.setText(BonusRow, k, gradeBonusText(grade.bonus));
        }
    }
    m_loading = false;
}

// For a real group the tick row stays open, so a grade is ticked first and that unlocks the bonus
// cell below it.
void GroupGradesPane::beforeEdit(GridView *grid, int row, int col, bool *cancel)
{
    // A bonus belongs to a judged grade; the titles are never edited.
    if (m_gID <= 0 || row == TitleRow
        || (row == BonusRow && grid->model().check(JudgedRow, col) != GridCheck::Checked))
        *cancel = true;
}

void GroupGradesPane::validateEdit(GridView *grid, int row, int col, bool *cancel)
{
    if (row != JudgedRow || m_loading)
        return;
    GridModel &g = grid->model();
    const int djID = djIDOf(grid, col);
    // The model still holds the old check at this point; the state the user is asking for is in
    // pendingCheck.
    const bool judging = grid->pendingCheck() == GridCheck::Checked;
    bool clearMarks = false;
    if (!judging) {
        // Asked only when a tick is taken away, since results may already carry the grade. An
        // empty optional means the count failed, which must not be taken for zero marks.
        const std::optional<int> marked = m_store.markedResults(m_gID, m_store.codeOf(djID));
        if (!marked) {
            *cancel = true;
            MsgBoxEx(m_store.lastError().text(), MsgCritical, QStringLiteral("VE"));
            return;
        }
        if (*marked > 0) {
            const QString prompt = msgLines({m_groupName + QStringLiteral(" 已有 ") + QString::number(*marked)
                                                 + QStringLiteral(" 人次达 ") + g.text(TitleRow, col) + QStringLiteral(" ！"),
                                             QStringLiteral("是否取消该等级的判定？")});
            if (MsgBoxEx(prompt, MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote) != MsgYes) {
                *cancel = true;
                return;
            }
            // Reached only after a Yes; with no marked results it stays false and no question is
            // asked.
            clearMarks = true;
        }
    }
    // An un-judged grade pays nothing; its bonus cell empties only once the write stood.
    const int bonus = judging ? gradeBonusOf(g.text(BonusRow, col)) : 0;
    if (!m_store.setJudged(m_gID, djID, judging, bonus, clearMarks)) {
        *cancel = true;
        MsgBoxEx(m_store.lastError().text(), MsgCritical, QStringLiteral("VE"));
        return;
    }
    if (!judging) {
        // Blanked before updateRepeatMode, which reads the cell texts: if this was the last bonus
        // in both grids, the options become disabled.
        g.setText(BonusRow, col, QString());
        updateRepeatMode();
    }
}

void GroupGradesPane::afterEdit(GridView *grid, int row, int col)
{
    if (row != BonusRow || m_loading)
        return;
    GridModel &g = grid->model();
    const int bonus = gradeBonusOf(g.text(row, col));
    // Writes the parsed number back so the cell shows what is stored: "07" becomes "7" and "0"
    // becomes blank.
    g.setText(row, col, gradeBonusText(bonus));
    if (!m_store.setBonus(m_gID, djIDOf(grid, col), bonus)) {
        MsgBoxEx(m_store.lastError().text(), MsgCritical, QStringLiteral("AE"));
        return;
    }
    updateRepeatMode();
}

void GroupGradesPane::keyPressEdit(GridView *grid, int *key)
{
    // Setting the key to 0 drops it. Paste is refused because clipboard text would not be checked
    // digit by digit.
    if (*key == kGradeKeyCtrlV) {
        *key = 0;
        return;
    }
    if (*key == 8 || *key == 13)
        return;
    const QLineEdit *line = grid->lineEditor();
    // Selected characters will be replaced, so they do not count towards the limit: "12" with "2"
    // selected keeps 1 and accepts a digit, while "12" with no selection keeps 2 and refuses it.
    const int kept = line ? int(line->text().size() - line->selectedText().size()) : 0;
    if (*key < '0' || *key > '9' || kept >= kGradeBonusDigits)
        *key = 0;
}

// Works from the cell texts, so the callers must update the cell first. Both grids count, as one
// bonus in either is enough to enable the options.
void GroupGradesPane::updateRepeatMode()
{
    bool anyBonus = false;
    for (GridView *grid : m_grids)
        for (int k = 1; k <= GradeCount; ++k)
            anyBonus = anyBonus || gradeBonusOf(grid->model().text(BonusRow, k)) > 0;
    for (QRadioButton *option : m_optDJ)
        option->setEnabled(anyBonus);
    // The second argument says whether only the highest grade counts. A disabled option keeps its
    // check, so the earlier choice returns when a bonus is entered again.
    const RepeatMode mode = GroupGradeStore::repeatModeFor(anyBonus, !m_optDJ[1]->isChecked());
    if (!m_store.setRepeatMode(m_gID, mode))
        MsgBoxEx(m_store.lastError().text(), MsgCritical, QStringLiteral("Ck"));
}

void GroupGradesPane::optionClicked(int index)
{
    if (m_loading || m_gID <= 0)
        return;
    if (!m_store.setRepeatMode(m_gID, index == 1 ? RepeatMode::Every : RepeatMode::HighestOnly))
        MsgBoxEx(m_store.lastError().text(), MsgCritical, QStringLiteral("Ck"));
}

// Works on the store and leaves the grids as they are; a failure is returned to the caller, not
// shown. A bonus still being typed is not stored yet, so finishEdits belongs before this call.
bool GroupGradesPane::raiseBonuses()
{
    return m_store.raiseAllGroups();
}

void GroupGradesPane::finishEdits()
{
    for (GridView *grid : m_grids)
        if (grid->isEditing())
            grid->finishEdit(true);
}
