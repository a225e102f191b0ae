/*
 * Runs the modal dialog in which units are gathered into combined teams under large groups. Two
 * lists, groups and the teams of the current group, share one set of handlers through ComList, and
 * a third grid ticks the units belonging to the current team. Control runs downwards: a group row
 * change requeries the teams, and a team row change shows the members. Edits go to the database
 * through m_teams before the grid accepts them. A row number in either list doubles as the entry's
 * ID (m_cgID, m_ctID), so load() renumbers the stored entries before the lists are first filled.
 */
#include "setup/ui/frmcomgroup.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// In twips, like the other design sizes here. This column holds no text, only the pointer of the
// current entry or the add-line picture.
constexpr int kComMarkerWidth = 345;
constexpr int kComMinHeight = 8000;
// What a window manager's title bar and frame take beyond the window's own height, in pixels:
// more than the style says, as the window managers draw their own (40 holds the usual ones).
constexpr int kComFrameRoom = 40;

// A grid of the given column widths (twips), as wide as its columns.
GridView *comGrid(QWidget *parent, const QStringList &titles, const QList<int> &widths, int fixedCols)
{
    // titles and widths must be equally long, since widths is indexed by the title's column. The
    // grid starts with its header row alone; data rows are inserted later.
    auto *grid = new GridView(parent);
    GridModel &g = grid->model();
    g.setCols(int(titles.size()));
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(fixedCols);
    for (int c = 0; c < titles.size(); ++c) {
        g.setText(0, c, titles[c]);
        g.setColWidth(c, widths[c]);
        g.setAlignment(0, c, GridAlign::CenterCenter);
    }
    grid->setEditable(true);
    fitGridWidth(*grid);
    return grid;
}

QPushButton *comButton(const QString &caption, const QString &tip, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    // Enter in a grid must never press a button of the dialog: × deletes without asking.
    button->setAutoDefault(false);
    button->setToolTip(tip);
    button->setFixedSize(twipsToPixels(420), twipsToPixels(420));
    return button;
}

QVBoxLayout *comButtonColumn(QPushButton *up, QPushButton *down, QPushButton *del)
{
    auto *column = new QVBoxLayout;
    column->addWidget(up);
    column->addWidget(down);
    column->addWidget(del);
    // The stretch takes the spare height, so the three buttons stay together at the top beside a
    // tall list.
    column->addStretch();
    return column;
}

} // namespace

// Blocks until the dialog is closed. The window lives on the stack and works on da directly, so
// nothing has to be collected from it afterwards.
void showComGroupWindow(const AppContext &ctx, DataAccess &da, WindowServices *services, ComGroupPictures PicFlx,
                        QWidget *owner)
{
    frmComGroup window(ctx, da, services, std::move(PicFlx), owner);
    window.setModal(true);
    centreOnOwner(&window, owner);
    // A window as tall as the screen starts at its top.
    if (const QScreen *screen = window.screen()) {
        // Example: with 1040 usable pixels, a window taller than 936 is moved to the top edge. Its
        // horizontal position stays as centred.
        const QRect area = screen->availableGeometry();
        if (window.height() > 0.9 * area.height())
            window.move(window.x(), area.top());
    }
    window.exec();
}

// The order matters: the lists are built first because the layouts and connections use their grids
// and buttons, and load() comes before the size is fixed because it widens the unit columns to
// their texts.
frmComGroup::frmComGroup(const AppContext &ctx, DataAccess &da, WindowServices *services, ComGroupPictures PicFlx,
                         QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_da(da), m_services(services), m_teams(da), m_groups(std::make_unique<ComList>()),
      m_teamList(std::make_unique<ComList>())
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__特殊统计设置"));
    // Without a picture source both pixmaps stay null; the lists work the same, only without
    // pointer and add-line marks.
    if (PicFlx) {
        m_pointer = PicFlx(10, 1);
        m_addLine = PicFlx(10, 3);
    }

    m_lbsm = new QLabel(QStringLiteral("设置多个参赛单位组成一个团体，统计团体总分、奖牌"), this);

    m_fgG = buildList(*m_groups, true, this, QStringLiteral("大组别"), 1470);

    m_frame1 = new QGroupBox(this);
    m_cpG = new ComboPro(m_frame1);
    m_cmdCopy = new QPushButton(QStringLiteral("复制"), m_frame1);
    m_cmdCopy->setAutoDefault(false);
    m_fgT = buildList(*m_teamList, false, m_frame1, QStringLiteral("单位名"), 1815);

    m_frame2 = new QGroupBox(this);
    m_fgGT = comGrid(m_frame2, {QStringLiteral("组别"), QStringLiteral("单位"), QStringLiteral("属于")}, {1185, 1815, 570}, 0);
    GridModel &units = m_fgGT->model();
    // Merging is on for the group column alone, so neighbouring units of one group show its name
    // once. Group and unit are locked, which leaves the check column as the only one to edit.
    units.setMergeMode(GridMergeMode::Free);
    units.setMergeCol(0, true);
    units.setColLocked(0, true);
    units.setColLocked(1, true);
    units.setColAlignment(2, GridAlign::CenterCenter);

    auto *copyRow = new QHBoxLayout;
    copyRow->addWidget(new QLabel(QStringLiteral("从"), m_frame1));
    copyRow->addWidget(m_cpG, 1);
    copyRow->addWidget(m_cmdCopy);
    auto *teamRow = new QHBoxLayout;
    teamRow->addWidget(m_fgT);
    teamRow->addLayout(comButtonColumn(m_teamList->up, m_teamList->down, m_teamList->del));
    auto *frame1Layout = new QVBoxLayout(m_frame1);
    frame1Layout->addLayout(copyRow);
    frame1Layout->addLayout(teamRow, 1);
    auto *frame2Layout = new QVBoxLayout(m_frame2);
    frame2Layout->addWidget(m_fgGT);

    auto *lists = new QHBoxLayout;
    lists->addWidget(m_fgG);
    lists->addLayout(comButtonColumn(m_groups->up, m_groups->down, m_groups->del));
    lists->addWidget(m_frame1);
    lists->addWidget(m_frame2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lbsm);
    layout->addLayout(lists, 1);

    // Both lists get the same handlers; the captured ComList tells them which one they serve. The
    // pointers stay valid because the window owns both objects.
    for (ComList *list : {m_groups.get(), m_teamList.get()}) {
        // A move within the same row needs no reload, and while m_loading is set the code filling
        // the grid makes the row change itself.
        connect(list->grid, &GridView::afterRowColChange, this, [this, list](int oldRow, int, int newRow, int) {
            if (m_loading || oldRow == newRow)
                return;
            list->isGroup ? groupRowChange() : teamRowChange();
        });
        // A name is handled in two steps: nameEdit checks and stores it and can still cancel, then
        // afterNameEdit adjusts the rows and captions once the grid has taken the text.
        connect(list->grid, &GridView::validateEdit, this, [this, list](int row, int col, bool *cancel) {
            if (col == 1)
                nameEdit(*list, row, cancel);
        });
        connect(list->grid, &GridView::afterEdit, this, [this, list](int, int col) {
            if (col == 1)
                afterNameEdit(*list);
        });
        connect(list->up, &QPushButton::clicked, this, [this, list] { moveRow(*list, -1); });
        connect(list->down, &QPushButton::clicked, this, [this, list] { moveRow(*list, 1); });
        connect(list->del, &QPushButton::clicked, this, [this, list] { deleteRow(*list, list->grid->row()); });
    }
    connect(m_fgGT, &GridView::validateEdit, this, &frmComGroup::memberEdit);
    connect(m_cmdCopy, &QPushButton::clicked, this, &frmComGroup::copyUnits);

    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    load();

    // As tall as the screen (at least the design's 8000 twips); the lists take the height.
    fixWindowSize(this, 0, kComMinHeight);
    if (const QScreen *screen = this->screen()) {
        // The larger of the two allowances counts. Example: 1040 usable pixels less 40 leave 1000,
        // and the window is only ever raised to that, not shrunk.
        const int frame = std::max(kComFrameRoom, style()->pixelMetric(QStyle::PM_TitleBarHeight)
                                                      + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
        const int screenHeight = screen->availableGeometry().height() - frame;
        if (screenHeight > height())
            setFixedHeight(screenHeight);
    }
}

frmComGroup::~frmComGroup() = default;

// Fills the given ComList with its grid and three buttons, and returns the grid so the constructor
// can keep its own pointer to it.
GridView *frmComGroup::buildList(ComList &list, bool isGroup, QWidget *parent, const QString &title, int nameWidth)
{
    list.isGroup = isGroup;
    list.label = isGroup ? QStringLiteral("组别") : QStringLiteral("单位");
    list.grid = comGrid(parent, {QString(), title}, {kComMarkerWidth, nameWidth}, 1);
    // The name column holds the longest name the list takes.
    QFont font = list.grid->font();
    font.setPointSizeF(list.grid->model().gridFontSize());
    // Measured with NameLimit copies of one full-width Chinese character in the grid's own font
    // size. The design width remains the lower bound.
    const QString widest(CombinedTeams::NameLimit, QChar(0x56FD));
    const int twips = pixelsToTwips(QFontMetrics(font).horizontalAdvance(widest)) + 150;
    list.grid->model().setColWidth(1, std::max(nameWidth, twips));
    fitGridWidth(*list.grid);
    list.up = comButton(QStringLiteral("∧"), QStringLiteral("上移"), parent);
    list.down = comButton(QStringLiteral("∨"), QStringLiteral("下移"), parent);
    list.del = comButton(QStringLiteral("×"), QString(), parent);
    return list.grid;
}

// A failed read is reported and loading goes on, so the window still opens with whatever could be
// read.
void frmComGroup::load()
{
    m_loading = true;
    if (const auto mains = m_teams.mainGroups()) {
        m_cpG->Clear();
        for (const ComEntry &g : *mains) {
            m_cpG->AddItem(g.name);
            // The item carries the group's id beside its name; copyUnits looks the units up by
            // that id.
            m_cpG->setItemData(m_cpG->ListCount() - 1, g.id);
        }
        if (m_cpG->ListCount() > 0)
            m_cpG->setListIndex(0);
    } else {
        reportFailure();
    }

    GridModel &units = m_fgGT->model();
    const auto unitRows = m_teams.units();
    if (!unitRows)
        reportFailure();
    for (const ComUnit &unit : unitRows.value_or(QList<ComUnit>())) {
        const int r = units.rows();
        units.insertRow(r);
        units.setText(r, 0, unit.gName);
        units.setText(r, 1, unit.tName);
        units.setCheck(r, 2, GridCheck::Unchecked);
        // The unit's tID travels with its row: showMembers compares it with the members read, and
        // memberEdit stores it. The checks themselves are set once a team is current.
        units.setRowData(r, unit.tID);
    }
    widenColumnToTexts(*m_fgGT, 0);
    widenColumnToTexts(*m_fgGT, 1);
    fitGridWidth(*m_fgGT);

    // The window counts on cgID and ctID being the rows: whatever an older meet or an
    // interrupted change left is set right first.
    if (!m_teams.renumber())
        reportFailure();
    m_loading = false;
    // Runs after m_loading is cleared. Selecting the first group fills the teams and then the
    // members in turn.
    requery(*m_groups, 1);
}

// Rebuilds a list as header, entries and add line. Three entries give five rows: 0 the header, 1
// to 3 the entries, 4 the add line. The caller has to select a row and run the row change
// afterwards.
void frmComGroup::fillList(ComList &list, const QList<ComEntry> &entries)
{
    // The former value is put back at the end instead of false, so a caller that is itself loading
    // stays guarded.
    const bool wasLoading = m_loading;
    m_loading = true;
    GridModel &g = list.grid->model();
    // An open editor is dropped without storing its text, because the row it belongs to is about
    // to go.
    list.grid->finishEdit(false);
    list.grid->setRedraw(false);
    g.setRows(1);
    for (const ComEntry &e : entries) {
        const int r = g.rows();
        g.insertRow(r);
        g.setText(r, 1, e.name);
        g.setRowData(r, e.id);
    }
    g.insertRow(g.rows());
    g.setPicture(g.rows() - 1, 0, m_addLine);
    list.grid->setRedraw(true);
    // The marked row went with the old rows; a kept number would make moveMarker clear the picture
    // of an unrelated row.
    list.markerRow = -1;
    m_loading = wasLoading;
}

// The header and the add line don't count. A grid cut down to its header gives -1, which the range
// checks here treat like an empty list.
int frmComGroup::entryCount(const ComList &list) const
{
    return list.grid->model().rows() - 2;
}

bool frmComGroup::onEntry(const ComList &list) const
{
    const int row = list.grid->row();
    return row >= 1 && row <= entryCount(list);
}

QList<ComEntry> frmComGroup::listEntries(const ComList &list) const
{
    QList<ComEntry> entries;
    // The id given is the row number, relying on entries being numbered 1..n in the order shown.
    for (int r = 1; r <= entryCount(list); ++r)
        entries.append({r, list.grid->model().text(r, 1)});
    return entries;
}

QString frmComGroup::groupName() const
{
    // m_cgID serves as a row index here. On the add line it names that still empty row.
    return m_fgG->model().text(m_cgID, 1);
}

QString frmComGroup::teamName() const
{
    return m_fgT->model().text(m_ctID, 1);
}

void frmComGroup::enableMoves(const ComList &list)
{
    const int row = list.grid->row();
    const int n = entryCount(list);
    // With three entries, row 1 can only go down, row 3 only up, and row 4, the add line, can
    // neither move nor be deleted.
    list.up->setEnabled(row > 1 && row <= n);
    list.down->setEnabled(row >= 1 && row < n);
    list.del->setEnabled(row >= 1 && row <= n);
}

void frmComGroup::moveMarker(ComList &list)
{
    GridModel &g = list.grid->model();
    // The last row is left out so that the add line never loses its own picture.
    if (list.markerRow >= 1 && list.markerRow < g.rows() - 1)
        g.setPicture(list.markerRow, 0, QPixmap());
    // On the add line no row is marked, so -1 is remembered and the pointer is not drawn.
    list.markerRow = onEntry(list) ? list.grid->row() : -1;
    if (list.markerRow > 0)
        g.setPicture(list.markerRow, 0, m_pointer);
}

// m_cgID must be set before requery, which reads the teams of that number. On the add line it
// already holds the number a new group would get: 4 after three groups.
void frmComGroup::groupRowChange()
{
    enableMoves(*m_groups);
    m_cgID = m_fgG->row();
    moveMarker(*m_groups);
    if (onEntry(*m_groups)) {
        m_frame1->setEnabled(true);
        requery(*m_teamList, 1);
        return;
    }
    // The add line: nothing below belongs to a group yet.
    m_fgT->finishEdit(false);
    // Only the header stays, without an add line, so no team can be typed before its group exists.
    m_fgT->model().setRows(1);
    m_teamList->markerRow = -1;
    m_ctID = 0;
    for (QPushButton *b : {m_teamList->up, m_teamList->down, m_teamList->del})
        b->setEnabled(false);
    m_frame1->setTitle(QString());
    m_frame1->setEnabled(false);
    clearMembers();
}

// Reads a list afresh and makes the given row current, then runs the row change by hand. For
// groups this leads on to a requery of the teams.
void frmComGroup::requery(ComList &list, int row)
{
    const auto entries = list.isGroup ? m_teams.groups() : m_teams.teams(m_cgID);
    if (!entries)
        reportFailure();
    fillList(list, entries.value_or(QList<ComEntry>()));
    m_loading = true;
    // After fillList there are at least two rows, so the range is valid. When the last of three
    // entries is deleted, row 3 is the add line and becomes current. The guard keeps the selection
    // from triggering the same row change a second time.
    list.grid->select(std::clamp(row, 1, list.grid->model().rows() - 1), 1);
    m_loading = false;
    list.isGroup ? groupRowChange() : teamRowChange();
}

void frmComGroup::teamRowChange()
{
    enableMoves(*m_teamList);
    // Set before showMembers, which reads the members by group and team number.
    m_ctID = m_fgT->row();
    moveMarker(*m_teamList);
    updateCaptions();
    if (onEntry(*m_teamList))
        showMembers();
    else
        clearMembers();
}

void frmComGroup::updateCaptions()
{
    if (onEntry(*m_groups))
        m_frame1->setTitle(groupName() + QStringLiteral(" 的 单位"));
    if (onEntry(*m_teamList))
        m_frame2->setTitle(QStringLiteral("属于 ") + groupName() + QLatin1Char(' ') + teamName() + QStringLiteral(" 的单位"));
}

void frmComGroup::showMembers()
{
    const auto members = m_teams.members(m_cgID, m_ctID);
    if (!members)
        reportFailure();
    GridModel &units = m_fgGT->model();
    units.setRedraw(false);
    // When the read failed, members is empty and every unit is shown unchecked instead of keeping
    // the marks of the team shown before.
    for (int r = 1; r < units.rows(); ++r)
        units.setCheck(r, 2, members && members->contains(units.rowData(r).toInt()) ? GridCheck::Checked
                                                                                    : GridCheck::Unchecked);
    units.setRedraw(true);
    m_frame2->setEnabled(true);
}

void frmComGroup::clearMembers()
{
    GridModel &units = m_fgGT->model();
    units.setRedraw(false);
    for (int r = 1; r < units.rows(); ++r)
        units.setCheck(r, 2, GridCheck::Unchecked);
    units.setRedraw(true);
    m_frame2->setTitle(QString());
    m_frame2->setEnabled(false);
}

// Runs before the grid takes the text. Setting *cancel refuses the edit; without it the text is
// accepted, and by then the database already holds it.
void frmComGroup::nameEdit(ComList &list, int row, bool *cancel)
{
    GridView &grid = *list.grid;
    const bool existing = row >= 1 && row <= entryCount(list);
    // Entry ids start at 1, so the 0 passed for the add line matches none of them.
    const ComNameCheck check = CombinedTeams::checkName(grid.editText(), listEntries(list), existing ? row : 0);
    // The editor gets the cleaned name, so the grid shows the same text that is stored.
    grid.setEditText(check.cleaned);
    switch (check.verdict) {
    case ComNameVerdict::Empty:
        // The editor is closed first because deleteRow rebuilds the rows under it. An empty name
        // on the add line just returns: nothing is stored and added stays false.
        if (existing) {
            // An emptied name removes the entry, as its delete button does.
            grid.finishEdit(false);
            *cancel = true;
            deleteRow(list, row);
        }
        return;
    case ComNameVerdict::TooLong:
        // arg() applies to the last literal only, so a percent sign in the typed name is left
        // alone.
        MsgBoxEx(list.label + QStringLiteral("：") + check.cleaned + QStringLiteral(" 太长，名称最多 %1 个字！")
                     .arg(CombinedTeams::NameLimit),
                 MsgCritical, MsgTitleNote);
        *cancel = true;
        return;
    case ComNameVerdict::Duplicate:
        MsgBoxEx(list.label + QStringLiteral("：") + check.cleaned + QStringLiteral(" 已存在！"), MsgCritical, MsgTitleNote);
        *cancel = true;
        return;
    case ComNameVerdict::Accepted:
        break;
    }
    // For a new entry the row of the add line is its number: after three entries it is stored as
    // 4.
    bool ok;
    if (list.isGroup)
        ok = existing ? m_teams.renameGroup(row, check.cleaned) : m_teams.addGroup(row, check.cleaned);
    else
        ok = existing ? m_teams.renameTeam(m_cgID, row, check.cleaned) : m_teams.addTeam(m_cgID, row, check.cleaned);
    if (!ok) {
        *cancel = true;
        reportFailure();
        return;
    }
    if (!existing) {
        grid.model().setRowData(row, row);
        // The new add line has to wait until the grid has stored the text, so the flag hands that
        // work to afterNameEdit.
        list.added = true;
    }
}

void frmComGroup::afterNameEdit(ComList &list)
{
    // A rename leaves the rows as they are, but the frame titles contain the names.
    if (!list.added) {
        updateCaptions();
        return;
    }
    // The add line became an entry: a new add line below it, and the entry is the current one.
    list.added = false;
    GridModel &g = list.grid->model();
    // The last row is still the one just named, so its picture goes before the new add line is
    // inserted below it.
    g.setPicture(g.rows() - 1, 0, QPixmap());
    g.insertRow(g.rows());
    g.setPicture(g.rows() - 1, 0, m_addLine);
    // The cursor has not changed rows, so the row change is run by hand. It enables the buttons,
    // moves the pointer and, for a new group, opens its team list.
    list.isGroup ? groupRowChange() : teamRowChange();
}

// Deletes without a question. The header and the add line are ignored, and the list is read again
// even after a failure, so that it shows what the database holds.
void frmComGroup::deleteRow(ComList &list, int row)
{
    if (row < 1 || row > entryCount(list))
        return;
    const bool ok = list.isGroup ? m_teams.deleteGroup(row) : m_teams.deleteTeam(m_cgID, row);
    if (!ok)
        reportFailure();
    // The cursor stays where it was: on the next entry, or the add line.
    requery(list, row);
    list.grid->setFocus();
}

void frmComGroup::moveRow(ComList &list, int step)
{
    const int row = list.grid->row();
    const int target = row + step;
    // Both ends must be entries: from row 3 of three, a step down would reach the add line, so
    // nothing happens.
    if (row < 1 || row > entryCount(list) || target < 1 || target > entryCount(list))
        return;
    const bool ok = list.isGroup ? m_teams.moveGroup(row, step) : m_teams.moveTeam(m_cgID, row, step);
    if (!ok)
        reportFailure();
    // After a failure the cursor stays on the old row. After a move down to row 5 with row 1 on
    // top, 5 > 4 makes row 2 the top row.
    const int now = ok ? target : row;
    requery(list, now);
    // The moved entry stays in sight: up, it becomes the top row once it passes above it;
    // down, the top row follows three rows behind it.
    if (step < 0 && now < list.grid->topRow())
        list.grid->setTopRow(now);
    else if (step > 0 && now > list.grid->topRow() + 3)
        list.grid->setTopRow(now - 3);
    list.grid->setFocus();
}

void frmComGroup::memberEdit(int row, int col, bool *cancel)
{
    // Refuses an edit outside the check column, on the header, or while no team is current to own
    // the unit.
    if (col != 2 || !onEntry(*m_teamList) || row < 1) {
        *cancel = true;
        return;
    }
    // The check being set is not in the grid yet, so the pending state is read. Cancelling after a
    // failed write leaves the old check standing.
    const bool member = m_fgGT->pendingCheck() == GridCheck::Checked;
    if (!m_teams.setMember(m_cgID, m_ctID, m_fgGT->model().rowData(row).toInt(), member)) {
        *cancel = true;
        reportFailure();
    }
}

// Copies the unit names of the chosen main group into the current combined group as teams. It does
// nothing without a choice in the box or on the add line of the groups.
void frmComGroup::copyUnits()
{
    const int index = m_cpG->ListIndex();
    if (index < 0 || !onEntry(*m_groups))
        return;
    const QString mainName = m_cpG->List(index);
    const auto names = m_teams.unitNames(m_cpG->ItemData(index));
    if (!names) {
        reportFailure();
        return;
    }
    if (names->isEmpty()) {
        MsgBoxEx(mainName + QStringLiteral(" 中无参赛单位！"), MsgInformation, MsgTitleNote);
        return;
    }
    bool keep = false;
    // The question only comes up when there are teams already; otherwise keep stays false.
    if (const int existing = entryCount(*m_teamList); existing > 0)
        keep = MsgBoxEx(QStringLiteral("原来已有 %1 个，是否保留这些单位？").arg(existing), MsgYesNo | MsgQuestion,
                        MsgTitleNote) == MsgYes;
    const auto outcome = m_teams.copyUnits(m_cgID, *names, keep);
    if (!outcome)
        reportFailure();
    // The list is read again whatever the outcome, before the report, so it already shows the
    // result behind the message box.
    requery(*m_teamList, 1);
    if (!outcome)
        return;
    QStringList report{outcome->skipped > 0
                           ? mainName + QStringLiteral(" 中有 %1 个参赛单位未复制过来，因已存在同名单位！").arg(outcome->skipped)
                           : mainName + QStringLiteral(" 的参赛单位全部复制过来！")};
    // QString::arg replaces every occurrence of the lowest marker, so the second call fills both
    // %2 with the limit.
    if (outcome->shortened > 0)
        report << QStringLiteral("其中 %1 个单位名称超过 %2 个字，只取了前 %2 个字。")
                      .arg(outcome->shortened)
                      .arg(CombinedTeams::NameLimit);
    MsgBoxEx(msgLines(report), MsgInformation, MsgTitleNote);
}

// Called right after the m_teams call that failed, before a further one, so that error() still
// speaks of that failure.
bool frmComGroup::reportFailure()
{
    MsgBoxEx(msgLines({QStringLiteral("特殊统计设置的数据库操作未能完成！"), m_teams.error()}), MsgCritical,
             QStringLiteral("错误"));
    return false;
}

void frmComGroup::done(int result)
{
    // Every way out of the dialog (the close box, Escape) passes here.
    if (m_services)
        m_services->CloseHelpViews();
    QDialog::done(result);
}
