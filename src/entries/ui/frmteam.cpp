/*
 * Shows the units of one main group in a grid and lets the user name, add, paste, copy, move and
 * delete them, and open a unit's entry form. The unit list m_teams holds the data and does each
 * change; the grid is a picture of it that fillGrid rebuilds after the units change. Row 0 holds
 * the titles, the units follow, and the last row is the add line, where a typed short name becomes
 * a new unit. Choosing a main group loads its units, fills the grid and fits the widths, then
 * selectCell puts the cursor back, which sets the row marker and the buttons. An edit passes
 * through beforeEdit, startEditing, validateEdit and afterEdit, and is stored in validateEdit.
 */
#include "entries/ui/frmteam.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "entries/ui/frmteamfast.h"
#include "meetdb/meetdb.h"
#include "platform/gridtitles.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Widths of the design, in twips: the marker, the short name, the full name.
constexpr int kTeamMarkerWidth = 345;
constexpr int kTeamShortWidth = 1860;
constexpr int kTeamSchoolShortWidth = 2325;
constexpr int kTeamFullWidth = 4200;
// The least width of the button column; fitGroupLists makes it wider when the group names need it.
constexpr int kTeamButtonFrameWidth = 2500;
constexpr int kTeamMinHeight = 7600;
// A window taller than this share of the usable screen height is put at the top instead of
// centred.
constexpr double kTeamTopShare = 0.9;
// The control character that Ctrl+V produces: V is the 22nd letter.
constexpr int kTeamKeyCtrlV = 22;

// The screen without task bars and the like. A window that has no screen yet is measured on the
// primary one, and a fixed size stands in when there is no screen at all.
QRect teamWorkArea(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// Gives nullptr when no meet is open, so the caller has to check. The window is made without a
// parent, so no Qt parent deletes it.
QWidget *newFrmTeam(const EntriesWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmTeam(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

frmTeam::frmTeam(AppContext &ctx, DataAccess &da, const EntriesWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_context(context), m_teams(da, ctx)
{
    setWindowTitle(QStringLiteral("参赛单位__") + ctx.SoftTitle);
    if (m_context.PicFlx) {
        m_rowMarker = m_context.PicFlx(10, 1);
        m_addMarker = m_context.PicFlx(10, 3);
    }
    // Set before the first load, so that long work in m_teams can already lock the window.
    m_teams.setBusyHook([this](bool on) { setBusy(on); });

    // The order matters: InitFormUI is handed m_imgV, which buildControls makes, and layOut
    // arranges the widgets of both builders.
    buildGrid();
    buildControls();
    if (m_context.services)
        m_context.services->InitFormUI(this, QStringLiteral("031 报名_参赛单位"), QString(), m_imgV, nullptr);
    layOut();

    connect(m_fgT, &GridView::afterRowColChange, this, &frmTeam::afterRowColChange);
    connect(m_fgT, &GridView::beforeEdit, this, &frmTeam::beforeEdit);
    connect(m_fgT, &GridView::startEditing, this, &frmTeam::startEditing);
    connect(m_fgT, &GridView::keyPress, this, &frmTeam::keyPress);
    connect(m_fgT, &GridView::keyPressEdit, this, &frmTeam::keyPressEdit);
    connect(m_fgT, &GridView::validateEdit, this, &frmTeam::validateEdit);
    connect(m_fgT, &GridView::afterEdit, this, &frmTeam::afterEdit);
    connect(m_fgT, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgT, oldTop); });
    connect(m_cpZB, &ComboPro::Change, this, &frmTeam::cpZB_Change);
    connect(m_cmdUp, &QPushButton::clicked, this, [this] { moveUnit(true); });
    connect(m_cmdDown, &QPushButton::clicked, this, [this] { moveUnit(false); });
    connect(m_cmdDel, &QPushButton::clicked, this, &frmTeam::deleteUnit);
    connect(m_cmdCopyTeam, &QPushButton::clicked, this, &frmTeam::copyTeams);
    connect(m_cmdDelAll, &QPushButton::clicked, this, &frmTeam::clearAllEntries);
    connect(m_chkMidPri, &QCheckBox::clicked, this, &frmTeam::schoolModeClicked);
    connect(m_cmdCreTeam, &QPushButton::clicked, this, &frmTeam::createClasses);
    connect(m_cmdSignTable, &QPushButton::clicked, this, &frmTeam::openSignTable);

    const auto groups = m_teams.mainGroups();
    if (!groups)
        MsgBoxEx(QStringLiteral("组别读取失败！") + MsgBr2 + m_teams.lastError().text(), MsgCritical,
                 QStringLiteral("Form_Load"));
    // After a failed read the window still opens, with an empty group list.
    m_groups = groups.value_or(QList<TeamListGroup>());
    for (const TeamListGroup &group : std::as_const(m_groups)) {
        m_cpZB->AddItem(group.gName);
        m_cpZB->setItemData(m_cpZB->ListCount() - 1, group.gID);
    }
    // setChecked does not emit clicked, so the handler is called by hand to set up the columns,
    // the caption and the class button. It needs the finished layout, because it ends up in
    // fitWidth.
    m_chkMidPri->setChecked(m_teams.schoolMode());
    schoolModeClicked();
    // Without a main group there is nothing to choose, so the grid is filled directly to give it
    // its add line.
    if (m_cpZB->ListCount() > 0)
        m_cpZB->setListIndex(0);
    else
        fillGrid();
    placeWindow();
}

frmTeam::~frmTeam() = default;

// ---- Set-up ------------------------------------------------------------------------------

void frmTeam::buildGrid()
{
    m_fgT = new GridView(this);
    GridModel &g = m_fgT->model();
    g.setRedraw(false);
    const int widths[ColumnCount] = {kTeamMarkerWidth, kTeamShortWidth, kTeamFullWidth};
    startTitledGrid(g, {QString(), QStringLiteral("单位简称"), QStringLiteral("单位全名")}, widths, 1);
    g.setColAlignment(ColShort, GridAlign::LeftCenter);
    g.setColAlignment(ColFull, GridAlign::LeftCenter);
    g.setColLocked(ColMarker, true);
    g.setRedraw(true);
    m_fgT->setEditable(true);
}

void frmTeam::buildControls()
{
    m_cpZB = new ComboPro(this);
    m_cpZB->setMinimumWidth(twipsToPixels(1500));
    m_lbTN = new QLabel(this);
    // Room for the largest count, so that the line above the grid never grows with it.
    m_lbTN->setMinimumWidth(m_lbTN->fontMetrics().horizontalAdvance(QStringLiteral("999个队")) + 4);

    m_frame = new QWidget(this);
    const auto button = [this](const QString &caption) {
        auto *b = new QPushButton(caption, m_frame);
        b->setMinimumHeight(twipsToPixels(450));
        return b;
    };
    m_cmdUp = button(QStringLiteral("上移"));
    m_cmdDown = button(QStringLiteral("下移"));
    m_cmdDel = button(QStringLiteral("删除"));
    m_cmdSignTable = button(QStringLiteral("查看/修改报名表"));
    m_cmdSignTable->setToolTip(QStringLiteral("当前行单位"));
    m_cmdDelAll = button(QStringLiteral("清空全部报名信息"));
    m_lbCT = new QLabel(QStringLiteral("从"), m_frame);
    m_cpCTG = new ComboPro(m_frame);
    m_cmdCopyTeam = new QPushButton(QStringLiteral("复制"), m_frame);
    m_chkMidPri = new QCheckBox(QStringLiteral("中小学校运会"), m_frame);
    m_cmdCreTeam = button(QStringLiteral("快速创建班级"));
    m_lbNTinfo = new QLabel(QStringLiteral("若已开始网络报名\n需要临时 增/删 参赛单位\n请到 报名->报名管理 窗口"), m_frame);
    m_lbNTinfo->setStyleSheet(QStringLiteral("color: #800000"));
    m_imgV = new QToolButton(m_frame);
    m_imgV->hide();
    // Kept from an older layout of the window: never shown, and it does nothing.
    m_cmdNG = new QPushButton(QStringLiteral("调整"), m_frame);
    m_cmdNG->hide();
    // The copy row stays hidden until cpZB_Change finds at least two main groups.
    for (QWidget *w : {static_cast<QWidget *>(m_lbCT), static_cast<QWidget *>(m_cpCTG),
                       static_cast<QWidget *>(m_cmdCopyTeam)})
        w->hide();
}

void frmTeam::layOut()
{
    auto *top = new QHBoxLayout;
    top->addWidget(m_cpZB, 1);
    top->addWidget(m_lbTN);

    auto *left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(m_fgT, 1);

    auto *copy = new QHBoxLayout;
    copy->setContentsMargins(0, 0, 0, 0);
    copy->addWidget(m_lbCT);
    copy->addWidget(m_cpCTG, 1);
    copy->addWidget(m_cmdCopyTeam);

    auto *side = new QVBoxLayout(m_frame);
    side->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_cmdUp);
    side->addWidget(m_cmdDown);
    side->addSpacing(twipsToPixels(150));
    side->addWidget(m_cmdDel);
    side->addWidget(m_cmdSignTable);
    side->addSpacing(twipsToPixels(300));
    side->addLayout(copy);
    side->addSpacing(twipsToPixels(300));
    side->addWidget(m_chkMidPri);
    side->addWidget(m_cmdCreTeam);
    side->addSpacing(twipsToPixels(300));
    side->addWidget(m_cmdDelAll);
    side->addStretch();
    side->addWidget(m_lbNTinfo);
    side->addWidget(m_cmdNG);
    side->addWidget(m_imgV, 0, Qt::AlignRight);
    // A first width from the captions alone; the group names are not read yet, and fitGroupLists
    // sets it again once they are.
    m_frame->setFixedWidth(std::max(twipsToPixels(kTeamButtonFrameWidth), m_frame->sizeHint().width()));

    auto *all = new QHBoxLayout(this);
    all->addLayout(left);
    all->addWidget(m_frame);
    setMinimumHeight(twipsToPixels(kTeamMinHeight));
}

// The group lists show the longest main group's name whole; the button column widens
// with it when the design's width is too narrow.
void frmTeam::fitGroupLists()
{
    // Runs after the groups are read. Both lists are measured against all the groups, though
    // m_cpCTG leaves out the current one, so their width does not change with the choice.
    for (ComboPro *list : {m_cpZB, m_cpCTG}) {
        QComboBox *combo = list->Combo();
        int widest = 0;
        for (const TeamListGroup &group : std::as_const(m_groups))
            widest = std::max(widest, combo->fontMetrics().horizontalAdvance(group.gName));
        // Room for the arrow and the frame beside the text, as the style draws them.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // One text height is added as slack. With a longest name of 120 pixels and a height of 16,
        // the style is asked for a box around 136 by 16.
        const QSize text(widest + combo->fontMetrics().height(), combo->fontMetrics().height());
        // The old minimum is part of the comparison, so a list only ever grows here.
        list->setMinimumWidth(std::max(list->minimumWidth(),
                                       combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo).width()));
    }
    // A layout may report a negative spacing when the style decides it between each pair of
    // controls; the style's general value is used then.
    const int spacing = m_frame->layout()->spacing() >= 0 ? m_frame->layout()->spacing()
                                                          : style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    // The copy row is added up by hand, three widgets with two gaps between them, because the size
    // hint of the frame leaves hidden widgets out.
    const int copyRow = m_lbCT->sizeHint().width() + m_cpCTG->minimumWidth() + m_cmdCopyTeam->sizeHint().width()
                        + 2 * spacing;
    m_frame->setFixedWidth(std::max({twipsToPixels(kTeamButtonFrameWidth), m_frame->sizeHint().width(), copyRow}));
}

// As tall as the usable screen, never below the least, and centred; a window taller than most
// of the screen stands at its top.
void frmTeam::placeWindow()
{
    // The width is settled first, since centring uses it. On a usable height of 1040 the window
    // gets 1000, which is more than 936 (0.9 of 1040), so it stands at the top edge.
    const QRect work = teamWorkArea(this);
    fitWidth();
    const int height = std::max(minimumHeight(), work.height() - 40);
    resize(width(), height);
    move(work.left() + (work.width() - width()) / 2,
         height > work.height() * kTeamTopShare ? work.top() : work.top() + (work.height() - height) / 2);
}

// The window is as wide as the grid (which follows the school-meet mode) and the buttons.
void frmTeam::fitWidth()
{
    // The centre is taken before the width changes. With a centre at 500 and a new frame width of
    // 600, the left edge goes to 200.
    const int centre = frameGeometry().center().x();
    fitGridWidth(*m_fgT);
    // The layout is recalculated at once, otherwise the size hint below could still be that of the
    // old grid width.
    layout()->activate();
    setFixedWidth(sizeHint().width());
    // A shown window stays centred where it stood when the school-meet mode narrows or widens it.
    if (isVisible())
        move(centre - frameGeometry().width() / 2, y());
}

// ---- The grid ----------------------------------------------------------------------------

int frmTeam::addRow() const
{
    // Holds once fillGrid has run, as it puts the add line last. Three units give five rows, and
    // the add line is row 4.
    return m_fgT->model().rows() - 1;
}

// The index in m_teams of the unit under the cursor, or -1 on the titles and on the add line. The
// button handlers rely on -1 to do nothing.
int frmTeam::currentUnit() const
{
    const int row = m_fgT->row();
    return row >= 1 && row < addRow() ? unitOfRow(row) : -1;
}

// To be called once after the unit rows are in place: addRow takes whatever row is last for the
// add line.
void frmTeam::appendAddRow()
{
    GridModel &g = m_fgT->model();
    const int row = g.rows();
    g.setRows(row + 1);
    g.setPicture(row, ColMarker, m_addMarker);
    g.setPictureAlignment(row, ColMarker, GridAlign::CenterCenter);
    // A new unit is named by its short name first.
    g.setCellLocked(row, ColFull, true);
}

// Draws what m_teams holds in memory and reads nothing from the database. It does not place the
// cursor, so callers follow it with selectCell to bring back the marker and the button states.
void frmTeam::fillGrid()
{
    GridModel &g = m_fgT->model();
    g.setRedraw(false);
    // The old rows go first, so that the former add line's lock and picture do not end up on a
    // unit.
    g.setRows(1);
    const QList<TeamListRow> &rows = m_teams.rows();
    g.setRows(1 + int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const int r = rowOfUnit(i);
        g.setText(r, ColShort, rows[i].tName);
        g.setText(r, ColFull, rows[i].tAName);
        g.setRowData(r, rows[i].tID);
        g.setPictureAlignment(r, ColMarker, GridAlign::CenterCenter);
    }
    appendAddRow();
    // The old marker went with its row. Forgetting it makes afterRowColChange draw a new one even
    // when the cursor returns to the same row number.
    m_markedRow = -1;
    g.setRedraw(true);
    showCount();
}

void frmTeam::showCount()
{
    // Counted from the units, not from the grid rows, so the add line is left out.
    m_lbTN->setText(QStringLiteral("%1个").arg(m_teams.count()) + (m_schoolMode ? QStringLiteral("班") : QStringLiteral("队")));
}

void frmTeam::LoadDW()
{
    // An edit in progress is dropped, because the rows under it are about to be replaced.
    m_fgT->finishEdit(false);
    if (!m_teams.load(m_teams.group()))
        MsgBoxEx(QStringLiteral("参赛单位读取或编号整理失败！") + MsgBr2 + m_teams.lastError().text(), MsgCritical,
                 QStringLiteral("LoadDW"));
    fillGrid();
    selectCell(1, ColShort);
    m_fgT->setFocus();
}

// Besides a change of group, the copying, clearing and class creation call this to read the
// current group again.
void frmTeam::cpZB_Change()
{
    const int index = m_cpZB->ListIndex();
    if (index < 0)
        return;
    const int G = m_cpZB->ItemData(index);
    // Closed before the load: validateEdit finds the unit by its row, and after the load that row
    // belongs to another group's unit.
    m_fgT->finishEdit(false);
    if (!m_teams.load(G))
        MsgBoxEx(QStringLiteral("参赛单位读取或编号整理失败！") + MsgBr2 + m_teams.lastError().text(), MsgCritical,
                 QStringLiteral("LoadDW"));
    fillGrid();
    // Units come from another main group when there is one.
    m_cpCTG->Clear();
    for (const TeamListGroup &group : std::as_const(m_groups)) {
        if (group.gID == G)
            continue;
        m_cpCTG->AddItem(group.gName);
        m_cpCTG->setItemData(m_cpCTG->ListCount() - 1, group.gID);
    }
    const bool canCopy = m_groups.size() >= 2;
    m_lbCT->setVisible(canCopy);
    m_cpCTG->setVisible(canCopy);
    m_cmdCopyTeam->setVisible(canCopy);
    if (canCopy && m_cpCTG->ListIndex() < 0)
        m_cpCTG->setListIndex(0);
    // The order counts: the copy row's visibility is set first, then the column that holds it gets
    // its width, and last the window is fitted around both.
    fitGroupLists();
    fitWidth();
    selectCell(1, ColShort);
    m_fgT->setFocus();
}

// Moves the cursor, running the row-change handling even when it is already there.
void frmTeam::selectCell(int row, int col)
{
    // A row past the end becomes the add line, so callers may pass a row remembered from before
    // the list got shorter.
    if (row >= m_fgT->model().rows())
        row = addRow();
    // After a refill the cursor may already be on this cell while the marker and buttons are out
    // of date, so the handler is called directly.
    if (m_fgT->row() == row && m_fgT->col() == col)
        afterRowColChange(-1, col, row, col);
    else
        m_fgT->select(row, col);
    m_fgT->showCell(row, col);
}

// Follows the cursor: moves the marker, sets the buttons, and opens the editor when the cursor
// reaches the add line.
void frmTeam::afterRowColChange(int, int, int newRow, int newCol)
{
    if (m_inRowChange || newRow < 1)
        return;
    m_inRowChange = true;
    GridModel &g = m_fgT->model();
    const int add = addRow();
    if (m_markedRow != newRow) {
        // The row being left may no longer exist after a refill. The add line gets its own picture
        // back, a unit row gets an empty one.
        if (m_markedRow >= 1 && m_markedRow < g.rows())
            g.setPicture(m_markedRow, ColMarker, m_markedRow == add ? m_addMarker : QPixmap());
        g.setPicture(newRow, ColMarker, newRow == add ? m_addMarker : m_rowMarker);
        m_markedRow = newRow;
    }
    enableButtons();
    // Released before the steps below, because the move to the short name has to be able to run
    // this handler again.
    m_inRowChange = false;
    if (newRow != add)
        return;
    // The add line is named at once, unless the group is full.
    if (newCol != ColShort)
        m_fgT->select(add, ColShort);
    // That inner run may have opened the editor already, hence the check for editing. A full group
    // is passed over silently here; beforeEdit tells the user once they try to type.
    if (m_teams.canAdd() && !m_fgT->isEditing())
        m_fgT->startEdit(add, ColShort);
}

// With three units the first can only move down, the last only up, the middle one both ways. On
// the add line all four buttons are off.
void frmTeam::enableButtons()
{
    const int unit = currentUnit();
    const bool onUnit = unit >= 0;
    m_cmdDel->setEnabled(onUnit);
    m_cmdSignTable->setEnabled(onUnit);
    m_cmdUp->setEnabled(onUnit && unit > 0);
    m_cmdDown->setEnabled(onUnit && unit < m_teams.count() - 1);
}

// Guards only the add line: it takes a short name and nothing else, and only while the group has
// room. Unit rows pass unchecked.
void frmTeam::beforeEdit(int row, int col, bool *cancel)
{
    if (row != addRow())
        return;
    if (col != ColShort) {
        *cancel = true;
        return;
    }
    if (!m_teams.canAdd()) {
        *cancel = true;
        TeamList::tellFull();
    }
}

// The limit is set at each start of an edit because the two name columns allow different lengths.
void frmTeam::startEditing(int, int col, bool *)
{
    if (QLineEdit *line = m_fgT->lineEditor())
        line->setMaxLength(col == ColShort ? TeamList::ShortNameLength : TeamList::FullNameLength);
}

void frmTeam::keyPress(int *key)
{
    // Only the short-name column takes a list of units. The key is set to zero, as it has been
    // used here.
    if (*key == kTeamKeyCtrlV && m_fgT->col() == ColShort) {
        *key = 0;
        pasteClipboard();
    }
}

void frmTeam::keyPressEdit(int, int col, int *key)
{
    if (*key != kTeamKeyCtrlV || col != ColShort)
        return;
    // The pasted lines become units; the editor is left first, without storing what it held.
    *key = 0;
    // Put off until this key event is over, since the editor that is still handling the key is
    // about to be closed. With this window as its context the call is dropped if the window is
    // gone by then.
    QTimer::singleShot(0, this, [this] {
        m_fgT->finishEdit(false);
        pasteClipboard();
    });
}

void frmTeam::pasteClipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        PasteTeams(text);
}

void frmTeam::PasteTeams(const QString &text)
{
    const int row = m_fgT->row();
    const PastedTeams pasted = m_teams.pasteTeams(text);
    if (pasted.added > 0) {
        fillGrid();
        selectCell(row >= 1 && row < addRow() ? row : addRow(), ColShort);
    }
    TeamList::tellPasted(pasted);
    m_fgT->setFocus();
}

// Checks and stores a name while the editor is still open, so a refused or failed change can set
// cancel. Names are tidied first and written back to the editor, so that the grid shows what is
// stored.
void frmTeam::validateEdit(int row, int col, bool *cancel)
{
    const bool onAdd = row == addRow();
    // On the add line this index lies past the last unit, so it may be used only when onAdd is
    // false.
    const int unit = unitOfRow(row);
    m_added = false;
    if (col == ColShort) {
        const QString name = TeamList::shortNameOf(m_fgT->editText());
        m_fgT->setEditText(name);
        // Leaving the add line empty is normal, as the editor opens there by itself; nothing is
        // added and nothing is said.
        if (onAdd && name.isEmpty())
            return;
        // An unchanged name skips both the check and the write.
        if (!onAdd && name == m_teams.rows()[unit].tName)
            return;
        // The index names the unit being renamed; -1 stands for a new one.
        if (const QString refusal = m_teams.shortNameRefusal(onAdd ? -1 : unit, name); !refusal.isEmpty()) {
            MsgBoxEx(refusal, MsgCritical, MsgTitleNote);
            *cancel = true;
            return;
        }
        const bool ok = onAdd ? m_teams.addUnit(name) : m_teams.renameUnit(unit, name);
        *cancel = !ok;
        // Tells afterEdit that the grid needs a new add line.
        m_added = ok && onAdd;
        return;
    }
    if (col == ColFull && !onAdd) {
        const QString name = TeamList::cleanName(m_fgT->editText());
        m_fgT->setEditText(name);
        // A full name is stored without a refusal check, and only when it differs.
        if (name != m_teams.rows()[unit].tAName)
            *cancel = !m_teams.setFullName(unit, name);
    }
}

void frmTeam::afterEdit(int row, int)
{
    if (!m_added)
        return;
    m_added = false;
    // The add line became the new unit; a new add line follows it.
    fillGrid();
    selectCell(row, ColShort);
}

// ---- Buttons -----------------------------------------------------------------------------

void frmTeam::setBusy(bool on)
{
    // The calls must come in pairs, since Qt stacks override cursors. While the window is
    // disabled, no second action can be started from it.
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        setEnabled(false);
    } else {
        setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
}

void frmTeam::moveUnit(bool up)
{
    const int unit = currentUnit();
    if (unit < 0)
        return;
    // What is being typed is stored before the order changes, while its row still belongs to the
    // same unit.
    m_fgT->finishEdit(true);
    const bool ok = m_teams.moveUnit(unit, up);
    fillGrid();
    // The cursor goes with the unit: unit 2 moved up is selected again as unit 1. If the move
    // failed it stays where it was.
    const int row = rowOfUnit(ok ? unit + (up ? -1 : 1) : unit);
    selectCell(row, ColShort);
    m_fgT->setFocus();
}

void frmTeam::deleteUnit()
{
    const int unit = currentUnit();
    if (unit < 0)
        return;
    m_fgT->finishEdit(true);
    if (m_teams.deleteUnit(unit)) {
        fillGrid();
        // The next unit takes the place; after the last one, the one before.
        const int row = std::min(rowOfUnit(unit), std::max(1, addRow() - 1));
        // When the last of three units goes, row 3 is the add line, so row 2 is chosen. When the
        // only unit goes, row 1 is the add line and is chosen.
        selectCell(row, ColShort);
    }
    m_fgT->setFocus();
}

void frmTeam::copyTeams()
{
    const int index = m_cpCTG->ListIndex();
    if (index < 0)
        return;
    m_fgT->finishEdit(false);
    // The chosen group is the source and the loaded one receives the units, so a success reads the
    // current group again.
    if (m_teams.copyFrom({m_cpCTG->ItemData(index), m_cpCTG->List(index)}))
        cpZB_Change();
    else
        m_fgT->setFocus();
}

void frmTeam::clearAllEntries()
{
    m_fgT->finishEdit(false);
    const ClearedEntries cleared = m_teams.clearAllEntries();
    // The grid shows units, not entries, so it is read again only when units were deleted too.
    if (cleared.unitsDeleted)
        cpZB_Change();
    else
        m_fgT->setFocus();
}

void frmTeam::schoolModeClicked()
{
    m_schoolMode = m_chkMidPri->isChecked();
    GridModel &g = m_fgT->model();
    // Classes have one name; the short-name column takes the width of both.
    g.setText(0, ColShort, m_schoolMode ? QStringLiteral("班级名") : QStringLiteral("单位简称"));
    g.setColWidth(ColShort, m_schoolMode ? kTeamSchoolShortWidth : kTeamShortWidth);
    g.setColHidden(ColFull, m_schoolMode);
    m_cmdCreTeam->setEnabled(m_schoolMode);
    // The full-name column has just been hidden, so the cursor must not stay in it.
    if (m_fgT->col() == ColFull && m_schoolMode)
        m_fgT->select(m_fgT->row(), ColShort);
    showCount();
    fitWidth();
    // Saved last, so the window already shows the chosen mode even if saving fails.
    if (!m_teams.setSchoolMode(m_schoolMode))
        MsgBoxEx(QStringLiteral("设置保存失败！") + MsgBr2 + m_teams.lastError().text(), MsgCritical,
                 QStringLiteral("chkMidPri_Click"));
}

void frmTeam::createClasses()
{
    m_fgT->finishEdit(false);
    // The dialog gets a callback that reads the units again. It lives on the stack and exec blocks
    // until it closes, so the callback cannot outlive this window's use of it.
    frmTeamFast dialog(m_da, [this] { cpZB_Change(); }, this);
    // Beside the buttons, at the window's top; never beyond the screen's right edge.
    dialog.adjustSize();
    const QRect work = teamWorkArea(this);
    // With a right edge at 1919 and a dialog 400 wide, a wanted position of 1700 becomes 1519. The
    // left limit is applied last and wins when the dialog is wider than the screen.
    dialog.move(std::max(work.left(), std::min(x() + m_frame->x(), work.right() - dialog.frameGeometry().width())), y());
    dialog.exec();
}

// ---- The entry form of a unit ------------------------------------------------------------

void frmTeam::openSignTable()
{
    const int unit = currentUnit();
    if (unit < 0)
        return;
    // Stored first, because the form finds the unit by its short name, which is read from m_teams
    // below.
    m_fgT->finishEdit(true);
    if (m_context.services)
        m_context.services->CloseHelpViews();
    // Remembered before the form hides this window; signUpClosed moves it back here.
    MeLeft = x();
    MeTop = y();
    m_signUp = openFrmSignUp(m_ctx, m_da, m_context.services, *this, m_cpZB->Text(), m_teams.rows()[unit].tName,
                             m_context.changeStandings);
}

// Units added in the entry form: the list is read again and the same row chosen.
void frmTeam::signUpUnitsChanged()
{
    // Taken before LoadDW, which puts the cursor on row 1. It is the row number that is kept, not
    // the unit.
    const int row = m_fgT->row();
    LoadDW();
    selectCell(std::max(1, row), ColShort);
}

void frmTeam::signUpClosed()
{
    move(MeLeft, MeTop);
    if (m_context.services)
        m_context.services->setCurForm(this);
    m_fgT->setFocus();
}

// ---- Closing -----------------------------------------------------------------------------

void frmTeam::closeEvent(QCloseEvent *event)
{
    // The entry form of a unit closes first (the program's exit closes this window): it stores
    // what it holds and gives this window back.
    if (m_signUp)
        m_signUp->close();
    // What is being typed is kept.
    m_fgT->finishEdit(true);
    if (m_context.services)
        m_context.services->CloseHelpViews();
    // The close goes ahead whatever became of the edit above; no question is asked.
    event->accept();
}
