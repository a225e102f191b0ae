/*
 * Window for editing the meet's groups: a grid with one row per group and a last empty row for a
 * new one, next to panes for the current group's scoring, grades and breakable records. A grid
 * edit passes through beforeEdit, keyPressEdit, validateEdit and afterEdit, which hands it to the
 * store; a failed write puts the earlier value back. A cursor move runs afterRowColChange, which
 * reloads the panes when the row changes. Scoring changes run the other way, from the pane through
 * storeGroupPoints and then into two hidden grid columns. closeEvent finishes open edits, asks
 * about groups without records and tidies the data.
 */
#include "setup/ui/frmzbsz.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "meetdb/rules/admissionrule.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/groupgradespane.h"
#include "setup/ui/grouprecordspane.h"
#include "setup/ui/rulepointspane.h"

#include <QGuiApplication>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The meet's rule when its settings row cannot be read: 8 places, the usual reduction.
const QString kGroupsFallbackFDC = QStringLiteral("8、1、3、9");
constexpr int kGroupsMinHeightTwips = 9525;
// Ctrl+V reaches a key handler as a control character whose code is the letter's place in the
// alphabet: V is the 22nd.
constexpr int kGroupsKeyCtrlV = 22;

// One grid column's header. Equal top and bottom texts become one tall cell through the column
// merge in buildGrid, and equal neighbouring top texts one wide cell. The table below is indexed
// by column number, so its entries must keep the order of the frmZBSZ columns.
struct GroupColumnTitles {
    const char *top;
    const char *bottom;
    int width;
};

// Titles of the two header rows ("\n" breaks a title) and widths in twips.
const GroupColumnTitles kGroupColumns[frmZBSZ::ColumnCount] = {
    {"", "", 300},
    {"组别", "组别", 1155},
    {"男子", "每队\n限报\n人数", 585},
    {"男子", "单项\n每队\n限报\n人数", 585},
    {"男子", "每人\n限报\n单项\n数", 585},
    {"女子", "每队\n限报\n人数", 585},
    {"女子", "单项\n每队\n限报\n人数", 585},
    {"女子", "每人\n限报\n单项\n数", 585},
    {"每队\n限报\n总人数", "每队\n限报\n总人数", 780},
    {"全能\n兼报\n单项\n数", "全能\n兼报\n单项\n数", 660},
    {"从属于", "从属于", 1410},
    {"", "", 0},
    {"", "", 0},
};

// A pane's frame: the current group's name in red before the pane's caption, then its content.
QFrame *groupPaneFrame(const QString &caption, QLabel *&nameLabel, QVBoxLayout *&content, QWidget *parent)
{
    // The name label and the content layout go back through the reference parameters: the caller
    // later writes the group's name into the first and adds its pane to the second. All widgets
    // hang under frame in Qt's parent tree and are deleted with it.
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    nameLabel = new QLabel(frame);
    nameLabel->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    auto *header = new QHBoxLayout;
    header->addWidget(nameLabel);
    header->addWidget(new QLabel(caption, frame));
    header->addStretch();
    // The body keeps its room while the pane has nothing in it yet.
    auto *body = new QWidget(frame);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addLayout(header);
    layout->addWidget(body, 1);
    return frame;
}

QString groupsErrorText(const QSqlError &error)
{
    return error.text().trimmed();
}

} // namespace

// The order matters. The panes must exist before layOut places their frames, and readDefaultRule
// must run before layOut because m_allGroups decides whether the scoring pane is shown. A failed
// load is reported, but the window still opens with whatever the store holds.
frmZBSZ::frmZBSZ(const AppContext &ctx, DataAccess &da, GroupWindowHooks hooks, WindowServices *services,
                 QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_da(da), m_hooks(std::move(hooks)), m_services(services),
      m_store(da)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__组别设置"));
    // Without the PicFlx hook both markers stay null pixmaps, and the window works with an empty
    // marker column.
    if (m_hooks.PicFlx) {
        m_currentMarker = m_hooks.PicFlx(10, 1);
        m_newMarker = m_hooks.PicFlx(10, 3);
    }

    m_fgG = new GridView(this);
    m_cmdMove[0] = new QPushButton(QStringLiteral("∧"), this);
    m_cmdMove[0]->setToolTip(QStringLiteral("组别上移"));
    m_cmdMove[1] = new QPushButton(QStringLiteral("∨"), this);
    m_cmdMove[1]->setToolTip(QStringLiteral("组别下移"));
    m_cmdDel = new QPushButton(QStringLiteral("×"), this);
    m_cmdDel->setToolTip(QStringLiteral("删除组别"));
    m_imgV = new QToolButton(this);
    m_imgV->hide();

    QVBoxLayout *scoringLayout = nullptr;
    m_fraFDC = groupPaneFrame(QStringLiteral("录取名次、记分"), m_lbGname[0], scoringLayout, this);
    m_scoring = new RulePointsPane(N2Overflow::ToOne, m_fraFDC);
    scoringLayout->addWidget(m_scoring);
    m_frame1 = groupPaneFrame(QStringLiteral("运动员成绩等级判定及加分"), m_lbGname[1], m_gradeLayout, this);
    m_grades = new GroupGradesPane(da, m_frame1);
    m_gradeLayout->addWidget(m_grades);
    m_frame3 = groupPaneFrame(QStringLiteral("运动员成绩可破纪录选择"), m_lbGname[2], m_recordLayout, this);
    m_records = new GroupRecordsPane(da, m_frame3);
    m_records->setStandingsChanger(m_hooks.changeStandings);
    m_recordLayout->addWidget(m_records);

    if (m_services)
        m_services->InitFormUI(this, QStringLiteral("022 规程设置_组别设置"), QString(), m_imgV, nullptr);

    buildGrid();
    readDefaultRule();
    layOut();

    if (!m_store.load())
        MsgBoxEx(msgLines({QStringLiteral("组别数据读取或整理失败！"), groupsErrorText(m_store.lastError())}),
                 MsgCritical, QStringLiteral("Form_Load"));
    fillGrid();

    // Connected only after the grid is filled, so none of these handlers can run, or write to the
    // store, during set-up.
    connect(m_fgG, &GridView::afterRowColChange, this, &frmZBSZ::afterRowColChange);
    connect(m_fgG, &GridView::beforeEdit, this, &frmZBSZ::beforeEdit);
    connect(m_fgG, &GridView::keyPressEdit, this, &frmZBSZ::keyPressEdit);
    connect(m_fgG, &GridView::validateEdit, this, &frmZBSZ::validateEdit);
    connect(m_fgG, &GridView::afterEdit, this, &frmZBSZ::afterEdit);
    connect(m_fgG, &GridView::comboDropDown, this, &frmZBSZ::comboDropDown);
    connect(m_fgG, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgG, oldTop); });
    connect(m_cmdMove[0], &QPushButton::clicked, this, [this] { moveGroup(true); });
    connect(m_cmdMove[1], &QPushButton::clicked, this, [this] { moveGroup(false); });
    connect(m_cmdDel, &QPushButton::clicked, this, &frmZBSZ::deleteGroup);
    connect(m_scoring, &RulePointsPane::ruleChanged, this, &frmZBSZ::storeScoring);
    connect(m_scoring, &RulePointsPane::pointsChanged, this, &frmZBSZ::storePoints);

    // With the handlers connected, this first selection loads the panes. When there are no groups,
    // FirstGroupRow is the new-group row itself.
    selectRow(FirstGroupRow);
}

frmZBSZ::~frmZBSZ() = default;

// ---- Set-up ------------------------------------------------------------------------------

void frmZBSZ::buildGrid()
{
    GridModel &g = m_fgG->model();
    g.setCols(ColumnCount);
    g.setRows(FirstGroupRow);
    g.setFixedRows(FirstGroupRow);
    g.setFixedCols(1);
    g.setGridFontSize(10);
    for (int c = 0; c < ColumnCount; ++c) {
        g.setText(0, c, QString::fromUtf8(kGroupColumns[c].top));
        g.setText(1, c, QString::fromUtf8(kGroupColumns[c].bottom));
        g.setColWidth(c, kGroupColumns[c].width);
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setAlignment(1, c, GridAlign::CenterCenter);
        g.setColAlignment(c, GridAlign::CenterCenter);
    }
    g.setColAlignment(ColName, GridAlign::LeftCenter);
    g.setColAlignment(ColMain, GridAlign::LeftCenter);
    // These two columns are storage, not display: they hold each group's admission rule and points
    // as text. LoadGroupScoring reads them from here instead of from the store, so whatever stores
    // a new rule must write them as well.
    g.setColHidden(ColFDC, true);
    g.setColHidden(ColPScore, true);
    g.setColLocked(ColFDC, true);
    g.setColLocked(ColPScore, true);
    // Row 0 merges sideways, so the three 男子 titles become one cell and the three 女子 titles
    // another. The columns merged below carry the same title in both header rows and join
    // downwards; 8 and 9 are the team total and the all-round column.
    g.setMergeMode(GridMergeMode::FixedOnly);
    g.setMergeRow(0, true);
    for (int c : {int(ColName), 8, 9, int(ColMain)})
        g.setMergeCol(c, true);
    // The lower header row holds titles of up to four lines; at larger fonts it grows to them.
    QFont headerFont = m_fgG->font();
    // Measured in the font size the grid is set to. The box of 200 pixels is wider than the titles
    // need, so their height comes from the line breaks written in the table. The result is in
    // pixels and has to be turned into twips for the row height.
    headerFont.setPointSizeF(10);
    const QFontMetrics metrics(headerFont);
    int tallest = 0;
    for (const GroupColumnTitles &column : kGroupColumns)
        tallest = std::max(tallest, metrics.boundingRect(QRect(0, 0, 200, 1000), Qt::TextWordWrap,
                                                         QString::fromUtf8(column.bottom)).height());
    g.setRowHeight(0, int(g.rowHeightMin() * 1.2));
    g.setRowHeight(1, std::max(int(g.rowHeightMin() * 2.6), pixelsToTwips(tallest + 10)));
    // The drop-down of the main group is rebuilt each time it opens; it is never empty.
    g.setColComboList(ColMain, {GridComboItem{QString::fromUtf8(NoMainGroupText), 0, {}}});
    m_fgG->setEditable(true);
    // The widths in the table add up to 7815 twips, the two hidden columns counting 0. With the
    // scroll bar's width added no column is cut off, and layOut takes the window's width from the
    // resulting size hint.
    int width = 0;
    for (const GroupColumnTitles &column : kGroupColumns)
        width += column.width;
    m_fgG->setMinimumWidth(twipsToPixels(width) + m_fgG->verticalScrollBar()->sizeHint().width() + 4);
}

// Reads the rule and points that nameEdited gives to a newly created group, and whether one rule
// holds for all groups. A row that MeetRule cannot parse leaves m_allGroups as it was and switches
// both defaults to the fallback together.
void frmZBSZ::readDefaultRule()
{
    // The regulations window keeps this row; the groups window only reads it.
    const SysRow row = SettingsRows(m_da).find(SysRowKey::byTypeOnly(QStringLiteral("名次记分"))).row;
    const std::optional<MeetRule> rule = MeetRule::fromRow(row.Name, row.vval);
    if (rule) {
        m_allGroups = rule->allGroups;
        m_defaultFDC = MeetRule::groupFdcOf(row.Name);
        m_defaultPoints = row.vval;
    } else {
        m_defaultFDC = kGroupsFallbackFDC;
        // The same four numbers as in kGroupsFallbackFDC. Change both together, or a new group
        // would start with points that do not match its rule text.
        m_defaultPoints = AdmissionRule{8, 1, 3, 9, AdmissionRule::defaultPoints(8)}.pointsText();
    }
}

// The grid, its buttons and the grades pane share the left column, scoring stands to the right,
// and records run below across both. The scoring pane must be shown or hidden before sizeHint is
// asked, since a hidden widget takes no room and the window becomes narrower without it.
void frmZBSZ::layOut()
{
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_cmdDel, m_cmdMove[0], m_cmdMove[1]}) {
        b->setFixedWidth(twipsToPixels(600));
        buttons->addWidget(b);
    }
    buttons->addWidget(m_imgV);
    buttons->addStretch();

    auto *left = new QVBoxLayout;
    left->addWidget(m_fgG, 1);
    left->addLayout(buttons);
    left->addWidget(m_frame1);
    m_frame1->setMinimumHeight(twipsToPixels(5250 - 1830 - 150));

    auto *grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addWidget(m_fraFDC, 0, 1);
    grid->addWidget(m_frame3, 1, 0, 1, 2);
    m_frame3->setMinimumHeight(twipsToPixels(1830 - 150));
    grid->setRowStretch(0, 1);
    m_fraFDC->setFixedWidth(std::max(m_fraFDC->sizeHint().width(), twipsToPixels(2800 - 120)));
    // Every group follows the meet's rule: its pane has nothing to set here.
    m_fraFDC->setVisible(!m_allGroups);

    // The width stays what the contents need; the height is the screen's, never below the least.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The fixed rectangle stands in when Qt reports no screen. An example of the placing: with
    // 1040 pixels available the window gets 1040 - 40 = 1000, which is more than 90% (936), so it
    // goes to the top edge of the area.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    setFixedWidth(sizeHint().width());
    setMinimumHeight(twipsToPixels(kGroupsMinHeightTwips));
    resize(width(), std::max(minimumHeight(), area.height() - 40));
    move(area.left() + (area.width() - width()) / 2,
         height() > area.height() * 0.9 ? area.top() : area.top() + (area.height() - height()) / 2);
}

// ---- The grid ----------------------------------------------------------------------------

void frmZBSZ::fillGroupRow(int row, const GroupRow &group)
{
    // Serves both a full refill and a single row after a name edit. The second case is why the
    // cells are unlocked and their colour reset at the end: a row that has just been named was the
    // new-group row, which appendBlankRow locked and greyed.
    GridModel &g = m_fgG->model();
    g.setText(row, ColName, group.gName);
    for (int i = 0; i < GroupLimitCount; ++i)
        g.setText(row, ColFirstLimit + i, GroupStore::limitText(group.limits[size_t(i)]));
    g.setText(row, ColMain, m_store.mainGroupName(group.gID));
    g.setText(row, ColFDC, group.FDC);
    g.setText(row, ColPScore, group.pScore);
    for (int c = ColFirstLimit; c <= ColMain; ++c) {
        g.setCellLocked(row, c, false);
        g.setBackColor(row, c, std::nullopt);
    }
}

void frmZBSZ::appendBlankRow()
{
    GridModel &g = m_fgG->model();
    const int row = g.rows();
    g.setRows(row + 1);
    g.setPicture(row, ColMarker, m_newMarker);
    // Only a name can be typed on the new-group row.
    for (int c = ColFirstLimit; c <= ColMain; ++c) {
        g.setCellLocked(row, c, true);
        g.setBackColor(row, c, g.fixedBackColor());
    }
}

// Rebuilds all rows from the store. A group's row follows from its ID through rowOfGroup, not from
// the loop order, so the IDs have to run without gaps to fit the rows allotted here. The new-group
// row is added last because blankRow takes the last row to be it.
void frmZBSZ::fillGrid()
{
    GridModel &g = m_fgG->model();
    g.setRedraw(false);
    g.setRows(FirstGroupRow);
    g.setRows(FirstGroupRow + m_store.count());
    for (const GroupRow &group : m_store.groups())
        fillGroupRow(rowOfGroup(group.gID), group);
    for (int r = FirstGroupRow; r < g.rows(); ++r)
        g.setPictureAlignment(r, ColMarker, GridAlign::CenterCenter);
    appendBlankRow();
    g.setRedraw(true);
}

int frmZBSZ::blankRow() const
{
    return m_fgG->model().rows() - 1;
}

// Returns 0 when the cursor is on a header or on the new-group row. The storing and button methods
// take 0 as nothing to act on and return.
int frmZBSZ::currentGroup() const
{
    const int row = m_fgG->row();
    return row >= FirstGroupRow && row < blankRow() ? groupOfRow(row) : 0;
}

void frmZBSZ::selectRow(int row, int col)
{
    // After a refill the cursor may already stand on the wanted row while that row holds another
    // group, and then the grid reports no move. Passing -1 as the old row makes the handler see a
    // row change and reload the panes, without clearing a marker anywhere.
    const int oldRow = m_fgG->row();
    if (row == oldRow && col == m_fgG->col()) {
        // Already there: what a move to the row runs, runs anyway (the row's group changed).
        afterRowColChange(-1, col, row, col);
        return;
    }
    m_fgG->select(row, col);
}

// The last row is the new-group row, so the last group is at rows - 2. With three groups the first
// cannot go up, the last cannot go down and the middle one can do both; on the new-group row all
// three buttons are off.
void frmZBSZ::enableButtons()
{
    const int r = m_fgG->row();
    const int rows = m_fgG->model().rows();
    m_cmdMove[0]->setEnabled(r > FirstGroupRow && r < rows - 1);
    m_cmdMove[1]->setEnabled(r >= FirstGroupRow && r < rows - 2);
    m_cmdDel->setEnabled(r >= FirstGroupRow && r < rows - 1);
}

// A move along the same row leaves the panes alone and only updates the buttons. On the new-group
// row each move, even a sideways one, opens the name editor again.
void frmZBSZ::afterRowColChange(int oldRow, int, int newRow, int newCol)
{
    if (m_selecting || newRow < FirstGroupRow)
        return;
    // Row changes that arise while the panes are loading come back into this handler and are
    // dropped by the check above. The flag is lowered before the name editor is opened.
    m_selecting = true;
    enableButtons();
    if (newRow != oldRow)
        showCurrentGroup(oldRow, newRow);
    m_selecting = false;
    // A new group is named at once.
    if (newRow == blankRow())
        m_fgG->startEdit(newRow, ColName);
}

void frmZBSZ::showCurrentGroup(int oldRow, int row)
{
    GridModel &g = m_fgG->model();
    g.setRedraw(false);
    const int blank = blankRow();
    // The old marker goes before the new one is set. nameEdited passes the same row twice, and in
    // the opposite order the marker just set would be wiped. The upper bound covers an old row
    // that no longer exists after a refill.
    if (oldRow >= FirstGroupRow && oldRow < g.rows())
        g.setPicture(oldRow, ColMarker, oldRow == blank ? m_newMarker : QPixmap());
    const bool isGroup = row != blank;
    g.setPicture(row, ColMarker, isGroup ? m_currentMarker : m_newMarker);
    m_frame1->setEnabled(isGroup);
    m_frame3->setEnabled(isGroup);
    m_scoring->setPointsEnabled(isGroup);
    // The spinners too: a rule set on the new-group row would belong to no group.
    m_fraFDC->setEnabled(isGroup);
    // The three loaders take their group from the grid's cursor and not from the row parameter, so
    // the cursor must already be on that row when this method is called.
    if (isGroup) {
        LoadGroupGrades();
        LoadGroupScoring();
        LoadGroupRecords();
    } else {
        m_scoring->clear();
        m_grades->load(0, QString());
        m_records->LoadGroupRecords(0, QString());
    }
    g.setRedraw(true);
    setGroupNameLabels(g.text(row, ColName));
}

void frmZBSZ::setGroupNameLabels(const QString &name)
{
    for (QLabel *label : m_lbGname)
        label->setText(name);
}

void frmZBSZ::beforeEdit(int row, int col, bool *cancel)
{
    // The text before the edit. afterEdit, limitEdited and mainGroupChosen compare with it to see
    // whether anything changed, and nameEdited uses it as the old name.
    m_editStartText = m_fgG->model().text(row, col);
    if (col == ColName && row == blankRow() && !m_store.canCreate()) {
        *cancel = true;
        MsgBoxEx(QStringLiteral("最多创建99个组别！"), MsgInformation, MsgTitleNote);
    }
}

void frmZBSZ::keyPressEdit(int, int col, int *key)
{
    // Setting the key to 0 drops it. Pasting is refused in every column; in the name column the
    // other control characters, such as Backspace (8) and Enter (13), pass unfiltered.
    if (*key == kGroupsKeyCtrlV) {
        *key = 0;
        return;
    }
    if (col != ColName || *key < 32)
        return;
    *key = FilterKey(*key, QStringLiteral("_"));
    // A name holds at most what its column holds.
    const QLineEdit *line = m_fgG->lineEditor();
    // Selected characters are not counted because the typed one replaces them: in a name of full
    // length with two characters selected, another key is still accepted.
    if (*key && line && line->text().size() - line->selectedText().size() >= GroupStore::MaxNameLength)
        *key = 0;
}

void frmZBSZ::validateEdit(int row, int col, bool *cancel)
{
    if (col != ColName)
        return;
    // The cleaned name goes back into the editor, so what is checked here is also what gets
    // stored. An unchanged name is not checked, which lets the new-group row be left with its name
    // still empty. For a new group the store is asked with ID 0, as it has none yet.
    const QString name = GroupStore::cleanName(m_fgG->editText());
    m_fgG->setEditText(name);
    if (name == m_fgG->model().text(row, col))
        return;
    const QString refusal = m_store.nameRefusal(row == blankRow() ? 0 : groupOfRow(row), name);
    if (refusal.isEmpty())
        return;
    *cancel = true;
    MsgBoxEx(refusal, MsgInformation, MsgTitleNote);
}

// Only the name is compared here. The limit and main-group handlers must first turn the cell's
// text into its stored form and make the comparison themselves.
void frmZBSZ::afterEdit(int row, int col)
{
    const QString text = m_fgG->model().text(row, col);
    if (col == ColName) {
        if (text != m_editStartText)
            nameEdited(row);
    } else if (col >= ColFirstLimit && col <= ColLastLimit) {
        limitEdited(row, col);
    } else if (col == ColMain) {
        mainGroupChosen(row);
    }
}

void frmZBSZ::nameEdited(int row)
{
    GridModel &g = m_fgG->model();
    const QString name = g.text(row, ColName);
    // Has to be read before appendBlankRow, after which this row is no longer the last one.
    const bool created = row == blankRow();
    const QString oldName = m_editStartText;
    const bool ok = created ? m_store.createGroup(name, m_defaultFDC, m_defaultPoints)
                            : m_store.renameGroup(groupOfRow(row), name);
    if (!ok) {
        MsgBoxEx(groupsErrorText(m_store.lastError()), MsgCritical, QStringLiteral("VE"));
        g.setText(row, ColName, oldName);
        return;
    }
    if (const GroupRow *group = m_store.group(groupOfRow(row)))
        fillGroupRow(row, *group);
    // Naming a group does not move the cursor, so afterRowColChange does not run. The buttons are
    // therefore set here, and the panes are loaded by the direct call at the end.
    if (created) {
        appendBlankRow();
        enableButtons();
    } else {
        // The sub-groups show their main group under its new name.
        for (int r = FirstGroupRow; r < blankRow(); ++r)
            if (g.text(r, ColMain) == oldName)
                g.setText(r, ColMain, name);
    }
    showCurrentGroup(row, row);
}

void frmZBSZ::limitEdited(int row, int col)
{
    GridModel &g = m_fgG->model();
    // Turning the text into a number and back gives one spelling per value, so an entry that only
    // spells the same limit differently is tidied and not written.
    const int value = GroupStore::limitValue(g.text(row, col));
    g.setText(row, col, GroupStore::limitText(value));
    if (g.text(row, col) == m_editStartText)
        return;
    const int gID = groupOfRow(row);
    // The column offset is used as the GroupLimit value and as the index into limits, so the limit
    // columns must stand in the order of that enum. On failure the cell returns to the store's
    // value.
    if (!m_store.setLimit(gID, static_cast<GroupLimit>(col - ColFirstLimit), value)) {
        MsgBoxEx(groupsErrorText(m_store.lastError()), MsgCritical, QStringLiteral("AE"));
        if (const GroupRow *group = m_store.group(gID))
            g.setText(row, col, GroupStore::limitText(group->limits[size_t(col - ColFirstLimit)]));
    }
}

void frmZBSZ::comboDropDown(int row, int col)
{
    if (col != ColMain)
        return;
    // The choices depend on the row, since the store decides which groups may be the main group of
    // this one. Each name it offers must be one that groupNamed finds, because the ID is read
    // straight from that result.
    QList<GridComboItem> items{GridComboItem{QString::fromUtf8(NoMainGroupText), 0, {}}};
    for (const QString &name : m_store.mainGroupChoices(groupOfRow(row)))
        items << GridComboItem{name, m_store.groupNamed(name)->gID, {}};
    m_fgG->model().setColComboList(ColMain, items);
}

void frmZBSZ::mainGroupChosen(int row)
{
    GridModel &g = m_fgG->model();
    const int gID = groupOfRow(row);
    QString chosen = g.text(row, ColMain);
    if (chosen == QString::fromUtf8(NoMainGroupText))
        chosen.clear();
    // Puts the store's view back into the cell. It runs on every way out, so a declined question
    // or a failed write never leaves the chosen name standing, and the entry for no main group is
    // replaced too.
    auto showStored = [&] { g.setText(row, ColMain, m_store.mainGroupName(gID)); };
    if (chosen == m_editStartText) {
        showStored();
        return;
    }
    const GroupRow *main = chosen.isEmpty() ? nullptr : m_store.groupNamed(chosen);
    const GroupRow *group = m_store.group(gID);
    const QString groupName = group ? group->gName : QString();
    MainGroupChoice outcome = m_store.chooseMainGroup(gID, main ? main->gID : 0);
    // The store needs the teams of both groups to agree in short name and order. The operator is
    // asked before the sub-group's teams are overwritten with the main group's; any answer but yes
    // leaves them alone.
    if (outcome == MainGroupChoice::NeedsTeamSync && main) {
        const QString a = QStringLiteral("【") + groupName + QStringLiteral("】");
        const QString p = QStringLiteral("【") + main->gName + QStringLiteral("】");
        const int answer = MsgBoxEx(msgLines({a + QStringLiteral("与") + p + QStringLiteral("的参赛队之简称、顺序不完全一致！"),
                                              QStringLiteral("若确认设置") + a + QStringLiteral("从属于") + p,
                                              QStringLiteral("系统将自动把") + a + QStringLiteral("的参赛队之简称、顺序设置成和")
                                                  + p + QStringLiteral("一致！"),
                                              QStringLiteral("确认是否继续设置") + a + QStringLiteral("从属于") + p
                                                  + QStringLiteral("？")}),
                                    MsgYesNo | MsgQuestion, QStringLiteral("从属于提示"));
        if (answer == MsgYes) {
            const int mainGID = main->gID;
            // The window takes no input while the teams are rewritten. Both the cursor and the
            // window are restored before a failure is reported.
            setEnabled(false);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const bool ok = m_store.syncTeams(gID, mainGID);
            QApplication::restoreOverrideCursor();
            setEnabled(true);
            if (!ok) {
                const QSqlError error = m_store.lastError();
                MsgBoxEx(msgLines({QStringLiteral("请到 报名录入->参赛单位 窗口检查2个相关组别的参赛单位"),
                                   QStringLiteral("2个相关组别的参赛队之简称、顺序务必完全一致，才能设置“从属于”"),
                                   error.nativeErrorCode() + QStringLiteral("：") + groupsErrorText(error)}),
                         MsgCritical, QStringLiteral("从事属于 设置失败！"));
            }
        }
    } else if (outcome == MainGroupChoice::Failed) {
        MsgBoxEx(msgLines({QStringLiteral("从事属于 设置失败！"), groupsErrorText(m_store.lastError())}), MsgCritical,
                 QStringLiteral("AE"));
    }
    showStored();
    m_fgG->select(row, ColName);
    m_fgG->setFocus();
}

// ---- Panes -------------------------------------------------------------------------------

void frmZBSZ::LoadGroupScoring()
{
    const int row = m_fgG->row();
    const GridModel &g = m_fgG->model();
    const QString fdc = g.text(row, ColFDC);
    const QString points = g.text(row, ColPScore);
    // The rule exists only if both texts can be read together. Otherwise the pane is emptied, so
    // that it does not go on showing the previous group's numbers, and the message quotes both
    // texts.
    const std::optional<AdmissionRule> rule = AdmissionRule::fromGroup(fdc, points);
    if (!rule) {
        m_scoring->clear();
        MsgBoxEx(QStringLiteral("录取名次、记分设置无法读取：") + fdc + QStringLiteral(" / ") + points, MsgCritical,
                 QStringLiteral("SP"));
        return;
    }
    m_scoring->load(*rule);
}

void frmZBSZ::LoadGroupGrades()
{
    const int gID = currentGroup();
    const GroupRow *group = m_store.group(gID);
    m_grades->load(gID, group ? group->gName : QString());
}

void frmZBSZ::LoadGroupRecords()
{
    const int gID = currentGroup();
    const GroupRow *group = m_store.group(gID);
    m_records->LoadGroupRecords(gID, group ? group->gName : QString());
}

void frmZBSZ::storeScoring(int k, bool pointsChanged)
{
    const int gID = currentGroup();
    // Filling the pane for another group must not be taken for an operator's change, or merely
    // moving the cursor would store rules. k is used only in the title of a failure message.
    if (gID == 0 || m_scoring->loading())
        return;
    const int row = rowOfGroup(gID);
    const AdmissionRule rule = m_scoring->rule();
    // A new N1 brings new points: the two are written together or not at all. The places of
    // the combined totals follow the rule, and the rounds already scored are scored again.
    if (!storeGroupPoints(pointsChanged ? m_store.ruleChange(gID, rule.fdcText(), rule.pointsText())
                                        : m_store.ruleChange(gID, rule.fdcText()),
                          QStringLiteral("LBNC") + QString::number(k), pointsChanged ? QStringLiteral("\t2") : QStringLiteral("\t1")))
        return;
    // Written only after the change is made. When it is not, storeGroupPoints reloads the pane
    // from these cells, which must then still hold the old rule.
    m_fgG->model().setText(row, ColFDC, rule.fdcText());
    if (pointsChanged)
        m_fgG->model().setText(row, ColPScore, rule.pointsText());
}

void frmZBSZ::storePoints()
{
    const int gID = currentGroup();
    if (gID == 0)
        return;
    const QString points = m_scoring->rule().pointsText();
    if (storeGroupPoints(m_store.pointsChange(gID, points), QStringLiteral("AE"), QString()))
        m_fgG->model().setText(rowOfGroup(gID), ColPScore, points);
}

// The one way by which rule and points changes are stored. True means made; false means declined,
// which shows no message here, or failed, which does. In both false cases the pane is set back to
// the values in the hidden columns.
bool frmZBSZ::storeGroupPoints(StandingsChange change, const QString &failureTitle, const QString &failureStep)
{
    // Qt keeps override cursors on a stack, so each busy(true) needs its busy(false), or the wait
    // cursor would stay.
    change.busy = [](bool busy) { busy ? QGuiApplication::setOverrideCursor(Qt::WaitCursor) : QGuiApplication::restoreOverrideCursor(); };
    QString error;
    const StandingsChangeOutcome outcome = makeStandingsChange(m_da, m_hooks.changeStandings, change, &error);
    if (outcome == StandingsChangeOutcome::Done)
        return true;
    if (outcome == StandingsChangeOutcome::Failed)
        MsgBoxEx(error + failureStep, MsgCritical, failureTitle);
    // A trial or a failure may have left the store's copy at the points that were not kept.
    m_store.reload();
    LoadGroupScoring();
    return false;
}

// ---- Buttons -----------------------------------------------------------------------------

void frmZBSZ::moveGroup(bool up)
{
    const int gID = currentGroup();
    if (gID == 0)
        return;
    QPushButton *pressed = m_cmdMove[up ? 0 : 1];
    // A main group has to stand before its sub-groups, so a move that would turn such a pair round
    // is refused with the reason. The pressed button then stays off until enableButtons runs
    // again, for example at the next cursor move.
    if (const std::optional<MoveRefusal> refusal = m_store.moveRefusal(gID, up)) {
        const QString name = m_store.group(gID)->gName;
        MsgBoxEx(msgLines({name + QStringLiteral(" 不能") + (up ? QStringLiteral("上") : QStringLiteral("下"))
                               + QStringLiteral("移动！"),
                           QStringLiteral("因为：") + refusal->subGroup + QStringLiteral(" 从属于 ") + refusal->mainGroup,
                           QStringLiteral("则需：") + refusal->subGroup + QStringLiteral(" 在后，") + refusal->mainGroup
                               + QStringLiteral(" 在前")}),
                 MsgInformation, MsgTitleNote);
        pressed->setEnabled(false);
        return;
    }
    // Both directions become a swap of x and x + 1. For group 3, up gives x = 2 and swaps 2 with
    // 3, while down gives x = 3 and swaps 3 with 4.
    const int x = up ? gID - 1 : gID;
    if (!m_store.SwapGroupIDs(x, x + 1)) {
        // Refused (the store's box said why) or failed.
        if (!m_store.lastError().isValid())
            return;
        MsgBoxEx(msgLines({QStringLiteral("组别移动失败！"), groupsErrorText(m_store.lastError())}), MsgCritical,
                 MsgTitleNote);
        return;
    }
    // A group's ID is its position, so after the swap the moved group has the neighbouring ID. The
    // cursor follows it there, and pressing the button again moves the same group further.
    fillGrid();
    selectRow(rowOfGroup(up ? gID - 1 : gID + 1));
    m_fgG->setFocus();
}

void frmZBSZ::deleteGroup()
{
    const int gID = currentGroup();
    if (gID == 0)
        return;
    // Kept for after the deletion, when the following group takes over this position.
    const int row = rowOfGroup(gID);
    m_fgG->select(row, ColName);
    if (const QString refusal = m_store.deleteRefusal(gID); !refusal.isEmpty()) {
        MsgBoxEx(refusal, MsgInformation, MsgTitleNote);
        return;
    }
    // The store asks, or refuses while the group's results would go.
    if (!m_store.deleteGroup(gID)) {
        // An error that is not valid means that the operator declined or the store refused;
        // nothing failed, so no further message is shown.
        const QSqlError error = m_store.lastError();
        if (!error.isValid())
            return;
        MsgBoxEx(QStringLiteral("Number：") + error.nativeErrorCode() + QStringLiteral("\r\n") + QStringLiteral("Description：")
                     + groupsErrorText(error),
                 MsgCritical, QStringLiteral("删除组别失败！"));
        return;
    }
    // The cursor stays at the same height, now on the next group. If the third of three groups was
    // deleted, its row has become the new-group row, and the minimum brings the cursor back to the
    // second group.
    fillGrid();
    m_lbGname[0]->clear();
    // At least one group is left: the cursor stays on a group.
    selectRow(std::min(row, blankRow() - 1));
    m_fgG->setFocus();
}

// ---- Closing -----------------------------------------------------------------------------

void frmZBSZ::closeEvent(QCloseEvent *event)
{
    // What is being typed is kept.
    m_fgG->finishEdit(true);
    // Edits still open in the grades pane are stored too, before the check and the final tidying
    // below read the data.
    m_grades->finishEdits();
    // When PCStop reports true, the check for groups without records is skipped, so its question
    // cannot hold up the close. The tidying further down still runs.
    const bool idleClose = m_hooks.PCStop && m_hooks.PCStop();
    if (!idleClose) {
        // No value means that the check itself failed; this is reported and the window closes all
        // the same. An empty list means that every group has records, and nothing is asked.
        const std::optional<QStringList> lacking = m_store.groupsWithoutRecords();
        if (!lacking)
            MsgBoxEx(msgLines({QStringLiteral("可破纪录设置无法检查！"), groupsErrorText(m_da.lastError())}), MsgCritical,
                     QStringLiteral("Form_Unload"));
        if (lacking && !lacking->isEmpty()) {
            const int answer = MsgBoxEx(msgLines({QStringLiteral("以下组别："),
                                                  QStringLiteral("【") + lacking->join(QStringLiteral("、")) + QStringLiteral("】"),
                                                  QStringLiteral("未设置可破纪录！"),
                                                  QStringLiteral("确认这些组别不设置可破纪录？"),
                                                  QStringLiteral("注：点击【是】才能关闭窗口！")}),
                                        MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("破纪录设置提示"));
            // Anything but yes keeps the window open and puts the cursor on the first group named,
            // whose records pane is then ready to be filled in. No is the default button.
            if (answer != MsgYes) {
                event->ignore();
                if (const GroupRow *first = m_store.groupNamed(lacking->first()))
                    selectRow(rowOfGroup(first->gID));
                m_fgG->setFocus();
                return;
            }
        }
    }
    // A higher grade never pays less than a lower one the group judges.
    if (!m_grades->raiseBonuses())
        MsgBoxEx(msgLines({QStringLiteral("等级加分整理失败！"), groupsErrorText(m_grades->store().lastError())}),
                 MsgCritical, QStringLiteral("Form_Unload"));
    // Like the bonuses, this runs only once the close is certain, so a close that was called off
    // has not renumbered anything. A failure of either is reported but does not stop the window
    // from closing.
    if (!m_store.RenumberTeamIDs())
        MsgBoxEx(msgLines({QStringLiteral("参赛单位编号整理失败！"), groupsErrorText(m_store.lastError())}), MsgCritical,
                 QStringLiteral("RenumberTeamIDs"));
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
}
