/*
 * Lets the user pick an event in a list and shows one of its scoring tables beside it: two
 * standard ones read through m_store, and a custom one that can be edited. chooseEvent sets
 * m_event and m_table and hands over to ShowScoreTable, which fills the grid. Edits, pastes and
 * the buttons go to m_table first, and fillCustomRows then redraws the grid from it. m_shown tells
 * the grid's handlers whether the custom table is on show, and m_filling silences the cursor
 * handlers while a grid is being filled.
 */
#include "setup/ui/scoringtablepage.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Columns of the event list and of the table grid.
enum ScoreListColumn { ListKind, ListSex, ListName, ListZdCS, ListRF };
enum ScoreTableColumn { TableResult, TablePoints };

constexpr int kCustomTable = 2;

QPushButton *scorePageButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A grid of one title row and no fixed column, the titles centred.
GridView *scoreGrid(QWidget *parent, const QStringList &titles)
{
    auto *grid = new GridView(parent);
    GridModel &m = grid->model();
    m.setCols(int(titles.size()));
    m.setRows(1);
    m.setFixedRows(1);
    m.setFixedCols(0);
    for (int c = 0; c < m.cols(); ++c) {
        m.setText(0, c, titles[c]);
        m.setAlignment(0, c, GridAlign::CenterCenter);
    }
    // The view keeps the scroll position it had with one fixed column: start at the first.
    grid->setLeftCol(0);
    return grid;
}

// A grid as wide as its shown columns, with room for the vertical scroll bar.
int scoreGridWidth(const GridView &grid)
{
    int twips = 0;
    for (int c = 0; c < grid.model().cols(); ++c)
        if (!grid.model().colHidden(c))
            twips += grid.model().colWidth(c);
    // The sum is converted once, so the columns add no rounding of their own. Both frame sides and
    // 2 spare pixels come on top.
    return twipsToPixels(twips) + grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * grid.frameWidth() + 2;
}

} // namespace

// m_store is built from m_tablesFolder, so the folder must stay declared before it in the class.
ScoringTablePage::ScoringTablePage(DataAccess &da, const AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_da(da), m_tablesFolder(QDir(ctx.AppPath).filePath(QStringLiteral("DAT"))), m_store(m_tablesFolder)
{
    setObjectName(QStringLiteral("picCS"));

    m_fgCFe = scoreGrid(this, {QStringLiteral("田径"), QStringLiteral("男女"), QStringLiteral("项目"), QStringLiteral("zdCS"),
                               QStringLiteral("RF")});
    GridModel &list = m_fgCFe->model();
    list.setColWidth(ListKind, 600);
    list.setColWidth(ListSex, 600);
    list.setColWidth(ListName, 2400);
    list.setColHidden(ListZdCS, true);
    list.setColHidden(ListRF, true);
    list.setColAlignment(ListKind, GridAlign::CenterCenter);
    list.setColAlignment(ListSex, GridAlign::CenterCenter);
    list.setMergeMode(GridMergeMode::Restrict);
    list.setMergeCol(ListKind, true);
    list.setMergeCol(ListSex, true);
    list.setRowHeight(0, list.rowHeightMin() * 14 / 10);
    m_fgCFe->setEditable(false);

    m_lbCS = new QLabel(this);
    QFont big = m_lbCS->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    m_lbCS->setFont(big);

    m_optGroup = new QButtonGroup(this);
    const QStringList options{QStringLiteral("电计时(标准)"), QStringLiteral("手计时(标准)"), QStringLiteral("自定义查分表")};
    auto *optionRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_optMd[static_cast<size_t>(i)] = new QRadioButton(options[i], this);
        // The button's id is the table number, which lets checkedId and idToggled feed
        // ShowScoreTable directly.
        m_optGroup->addButton(optMd(i), i);
        optionRow->addWidget(optMd(i));
    }
    optionRow->addStretch();
    // Set before idToggled is connected below, so no table is shown yet.
    optMd(0)->setChecked(true);

    m_fgCFt = scoreGrid(this, {QStringLiteral("成绩"), QStringLiteral("得分")});
    GridModel &table = m_fgCFt->model();
    table.setColWidth(TableResult, 1560);
    table.setColWidth(TablePoints, 930);
    table.setColAlignment(TableResult, GridAlign::LeftCenter);
    table.setColAlignment(TablePoints, GridAlign::RightCenter);
    m_fgCFt->setFixedWidth(scoreGridWidth(*m_fgCFt));

    m_cmdDelCS = scorePageButton(QStringLiteral("删除当前行"), this);
    m_cmdDelAllCS = scorePageButton(QStringLiteral("删除所有行"), this);
    m_cmdUseCS = scorePageButton(QStringLiteral("启用自定义查分表"), this);
    m_cmdStopCS = scorePageButton(QStringLiteral("停用自定义查分表"), this);
    m_lbCSmsg = new QLabel(QStringLiteral("提示：查分表录入结束后\n请点击下面的按钮"), this);
    m_lbCSmsg->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdDelCS);
    buttons->addWidget(m_cmdDelAllCS);
    buttons->addSpacing(24);
    buttons->addWidget(m_lbCSmsg);
    buttons->addWidget(m_cmdUseCS);
    buttons->addWidget(m_cmdStopCS);
    buttons->addStretch();

    auto *tableRow = new QHBoxLayout;
    tableRow->addWidget(m_fgCFt);
    tableRow->addLayout(buttons);
    tableRow->addStretch();

    auto *right = new QVBoxLayout;
    right->addWidget(m_lbCS);
    right->addLayout(optionRow);
    right->addLayout(tableRow, 1);

    auto *page = new QHBoxLayout(this);
    page->addWidget(m_fgCFe);
    page->addLayout(right, 1);

    setCustomControlsVisible(false);

    // Only a move to another event row loads an event; a move along the row, onto the titles or
    // during a refill does not.
    connect(m_fgCFe, &GridView::afterRowColChange, this, [this](int oldRow, int, int newRow, int) {
        if (!m_filling && newRow > 0 && newRow != oldRow)
            chooseEvent(newRow);
    });
    connect(m_optGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on && !m_filling)
            ShowScoreTable(id);
    });
    connect(m_fgCFt, &GridView::afterEdit, this, &ScoringTablePage::onTableAfterEdit);
    connect(m_fgCFt, &GridView::keyPress, this, &ScoringTablePage::onTableKeyPress);
    connect(m_fgCFt, &GridView::keyPressEdit, this, [this](int, int col, int *key) {
        // "。" typed for the decimal point of the points.
        if (col == TablePoints && *key == 0x3002)
            *key = '.';
    });
    connect(m_fgCFt, &GridView::afterRowColChange, this, [this](int, int, int newRow, int newCol) {
        // The add line has no points of its own to type.
        if (m_filling || !m_table || m_shown != kCustomTable)
            return;
        // With 3 rows in the table the add line is grid row 4; a cursor put on its points goes
        // back to its result.
        if (newRow == m_table->count() + 1 && newCol == TablePoints)
            m_fgCFt->select(newRow, TableResult);
        updateButtons();
    });
    connect(m_fgCFt, &GridView::afterScroll, this,
            [this](int oldTopRow, int, int, int) { GridKeepRow(*m_fgCFt, oldTopRow); });
    connect(m_cmdUseCS, &QPushButton::clicked, this, &ScoringTablePage::onUse);
    connect(m_cmdStopCS, &QPushButton::clicked, this, &ScoringTablePage::onStop);
    connect(m_cmdDelAllCS, &QPushButton::clicked, this, &ScoringTablePage::onDeleteAll);
    connect(m_cmdDelCS, &QPushButton::clicked, this, &ScoringTablePage::onDeleteRow);
}

ScoringTablePage::~ScoringTablePage() = default;

void ScoringTablePage::ListScoreEvents()
{
    GridModel &list = m_fgCFe->model();
    m_filling = true;
    list.setRedraw(false);
    list.setRows(1);
    for (const ScoreEvent &e : ScoringTables::ListScoreEvents(m_da)) {
        const int row = list.addItem(e.kind + QLatin1Char('\t') + e.sex + QLatin1Char('\t') + e.listName()
                                     + QLatin1Char('\t') + (e.zdCS ? QStringLiteral("1") : QStringLiteral("0"))
                                     + QLatin1Char('\t') + e.RF);
        // The id ties the row to its event; chooseEvent and markListInUse both look it up.
        list.setRowData(row, e.evID);
    }
    list.setRedraw(true);
    m_fgCFe->autoSizeCols(ListKind, ListName);
    // 3600 is the sum of the first widths of the three shown columns, 600 + 600 + 2400, so short
    // texts do not shrink the list below it.
    m_fgCFe->setFixedWidth(std::max(scoreGridWidth(*m_fgCFe), twipsToPixels(3600)));
    m_filling = false;
    if (m_listRow >= 1 && m_listRow < list.rows()) {
        // The selection is silenced and chooseEvent called by hand: the event then loads exactly
        // once, also when the cursor was already on that row.
        m_filling = true;
        m_fgCFe->select(m_listRow, ListName);
        m_filling = false;
        chooseEvent(m_listRow);
    } else {
        m_fgCFe->select(0, ListName);
    }
}

// Makes the row's event the current one and shows the checked option's table for it. The event is
// read again through m_da and matched by id, not pieced together from the grid's texts.
void ScoringTablePage::chooseEvent(int row)
{
    const int evID = m_fgCFe->model().rowData(row).toInt();
    m_event.reset();
    for (const ScoreEvent &e : ScoringTables::ListScoreEvents(m_da))
        if (e.evID == evID)
            m_event = e;
    if (!m_event)
        return;
    m_listRow = row;
    m_lbCS->setText(m_event->sex + QStringLiteral("  ") + m_event->name);
    m_fgCFt->model().setColEditMask(TableResult, m_event->RF);
    const bool track = m_event->isTrack();
    optMd(0)->setText(track ? QStringLiteral("电计时(标准)") : QStringLiteral("标准"));
    // An event that is not track has one standard table, so the hand option goes and the first
    // loses its timing words.
    optMd(1)->setVisible(track);
    optMd(0)->setEnabled(m_store.exists(evID, 0));
    optMd(1)->setEnabled(track && m_store.exists(evID, 1));
    m_table = std::make_unique<CustomScoreTable>(m_da, *m_event);
    // Each new table needs the keeper again, so setStandingsChanger has to run before an event is
    // chosen.
    m_table->setStandingsKeeper(m_changer, m_tablesFolder);

    const int checked = m_optGroup->checkedId();
    m_fgCFt->setEditable(checked == kCustomTable);
    m_fgCFt->model().setRows(1);
    // isVisible is false for the hidden hand option, for instance after a move from a track event
    // to a field event, and also while the page itself is off screen. The grid then stays hidden
    // until ShowScoreTable runs.
    const bool visible = checked >= 0 && optMd(checked)->isVisible();
    m_fgCFt->setVisible(visible);
    if (visible)
        ShowScoreTable(checked);
    else
        setCustomControlsVisible(false);
}

void ScoringTablePage::ShowScoreTable(int k)
{
    m_fgCFt->setEditable(k == kCustomTable);
    m_fgCFt->setVisible(true);
    // The grid's handlers test m_shown, so it must be right before any row is filled.
    m_shown = k;
    if (!m_event) {
        m_fgCFt->model().setRows(1);
        setCustomControlsVisible(false);
        return;
    }
    if (k == kCustomTable) {
        setCustomControlsVisible(true);
        m_table->load();
        fillCustomRows(1);
        return;
    }
    setCustomControlsVisible(false);
    GridModel &table = m_fgCFt->model();
    m_filling = true;
    table.setRedraw(false);
    table.setRows(1);
    const ResultMask mask(m_event->RF);
    QString error;
    // A missing file leaves the table empty, as its disabled option already says.
    const QList<ScoringRow> rows = m_store.exists(m_event->evID, k) ? m_store.rows(m_event->evID, k, &error)
                                                                      : QList<ScoringRow>();
    for (const ScoringRow &r : rows)
        table.addItem(mask.fromPlainNumber(quint64(r.ID)) + QLatin1Char('\t') + QString::number(r.Point));
    table.setRedraw(true);
    m_filling = false;
    if (!error.isEmpty())
        MsgBoxEx(error, MsgCritical, QStringLiteral("全能查分表"));
    if (table.rows() > 1)
        m_fgCFt->select(1, TableResult);
}

// Redraws the grid from m_table, which must exist, and puts the cursor on cursorRow. That row may
// be gone by now, so it is clamped: 3 table rows make 5 grid rows with the titles and the add
// line, and the cursor lands in 1 to 4.
void ScoringTablePage::fillCustomRows(int cursorRow)
{
    GridModel &table = m_fgCFt->model();
    m_filling = true;
    table.setRedraw(false);
    table.setRows(1);
    for (const CustomScoreTable::Row &r : m_table->rows())
        table.addItem(r.result + QLatin1Char('\t') + r.points);
    table.addItem(QString()); // the add line
    table.setRedraw(true);
    m_filling = false;
    m_fgCFt->select(qBound(1, cursorRow, table.rows() - 1), TableResult);
    updateButtons();
}

void ScoringTablePage::setCustomControlsVisible(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_cmdDelCS, m_cmdDelAllCS, m_cmdUseCS, m_cmdStopCS, m_lbCSmsg})
        w->setVisible(on);
}

// An empty table can be neither used nor cleared. Deleting needs the cursor on a table row: with 3
// rows that is grid rows 1 to 3, not the titles or the add line.
void ScoringTablePage::updateButtons()
{
    if (!m_table)
        return;
    const bool any = m_table->count() > 0;
    m_cmdUseCS->setEnabled(any);
    m_cmdDelAllCS->setEnabled(any);
    m_cmdStopCS->setEnabled(m_table->event().zdCS);
    const int row = m_fgCFt->row();
    m_cmdDelCS->setEnabled(any && row >= 1 && row <= m_table->count());
}

// Copies the in-use flag held by m_table's event into the hidden list cell, without refilling the
// list. The search starts at row 1 to skip the titles.
void ScoringTablePage::markListInUse()
{
    if (!m_table)
        return;
    const int row = m_fgCFe->model().findRowByData(m_table->event().evID, 1);
    if (row > 0)
        m_fgCFe->model().setText(row, ListZdCS, m_table->event().zdCS ? QStringLiteral("1") : QStringLiteral("0"));
}

void ScoringTablePage::onTableAfterEdit(int row, int col)
{
    if (!m_table || m_shown != kCustomTable)
        return;
    const QString text = m_fgCFt->model().text(row, col);
    // Grid row 1 is table index 0, so the add line's index equals the row count.
    const int index = row - 1;
    if (col == TableResult) {
        // The grid is refilled whatever editResult answers, so a text it did not take gives way to
        // the table's own. After an addition that makes 4 rows the cursor goes to row 5, the new
        // add line.
        const CustomScoreTable::Edit edit = m_table->editResult(index, text);
        // A new row moves the cursor on to the new add line.
        fillCustomRows(edit == CustomScoreTable::Edit::Added ? m_table->count() + 1 : row);
    } else {
        m_table->editPoints(index, text);
        fillCustomRows(row);
        // fillCustomRows leaves the cursor in the result column; this returns it to the points.
        m_fgCFt->select(row, TablePoints);
    }
}

void ScoringTablePage::onTableKeyPress(int *key)
{
    if (!m_table || m_shown != kCustomTable)
        return;
    // 22 is Ctrl+V. The key is dropped so that it starts no cell edit.
    if (*key == 22) {
        *key = 0;
        const int added = m_table->paste(QGuiApplication::clipboard()->text(), m_fgCFt->col() == TableResult);
        // Puts the cursor on the first pasted row: 10 rows after 4 were added gives 10 - 4 + 1 =
        // 7.
        if (added > 0)
            fillCustomRows(m_table->count() - added + 1);
        return;
    }
    // In the points column only a digit or the decimal point starts an edit.
    if (m_fgCFt->col() == TablePoints && *key >= 32) {
        if (*key == 0x3002)
            *key = '.';
        else if (*key != '.' && (*key < '0' || *key > '9'))
            *key = 0;
    }
}

void ScoringTablePage::onUse()
{
    if (!m_table)
        return;
    // The page takes no input while use runs. Disabling it also takes away the keyboard focus,
    // hence setFocus further down.
    setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const CustomScoreTable::UseOutcome outcome = m_table->use();
    QGuiApplication::restoreOverrideCursor();
    setEnabled(true);
    // cursorRow is a table index, or negative when no row is meant; index 4 becomes grid row 5,
    // and with stored set the view then starts at row 4.
    fillCustomRows(outcome.cursorRow >= 0 ? outcome.cursorRow + 1 : 1);
    if (outcome.cursorRow >= 0) {
        // A failed check shows the row at fault under the row it was compared with.
        const int row = outcome.cursorRow + 1;
        m_fgCFt->select(row, outcome.stored ? TablePoints : TableResult);
        if (outcome.stored)
            m_fgCFt->setTopRow(std::max(1, row - 1));
        m_fgCFt->setFocus();
    }
    markListInUse();
}

void ScoringTablePage::onStop()
{
    if (m_table && m_table->stop()) {
        updateButtons();
        markListInUse();
    }
}

void ScoringTablePage::onDeleteAll()
{
    if (m_table && m_table->deleteAll()) {
        fillCustomRows(1);
        markListInUse();
    }
}

void ScoringTablePage::onDeleteRow()
{
    // Keeping the row number puts the cursor on the row that moved up; after the last row goes,
    // that is the add line.
    const int row = m_fgCFt->row();
    if (m_table && m_table->deleteRow(row - 1))
        fillCustomRows(row);
    m_fgCFt->setFocus();
}
