/*
 * Lets the user keep a meet's record categories and the standing records under each one, and
 * choose how a broken record scores. Categories fill the upper grid, where a row's number is also
 * the category's number in m_store; moving to a row loads its records into the lower grid. A cell
 * edit passes through the before, key, validate and after handlers, and the last of these writes
 * it to the store at once. The scoring choice is different: it is read from the boxes and stored
 * when the window closes. Closing is refused while a category has no code.
 */
#include "setup/ui/frmjlsz.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/recordchapter.h"
#include "documents/ui/bridgeui.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"
#include "setup/ui/setupwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// V is the 22nd letter, so Ctrl+V reaches the key handlers as control character 22. They set the
// key to 0 to swallow it, because a pasted text would get round the character and length checks
// made key by key.
constexpr int kRecordsKeyCtrlV = 22;
// Used by the column table and again by scoringClicked, which sets the bonus column to 0 and must
// find the same width to bring it back.
constexpr int kRecordsBonusWidth = 600;
constexpr int kRecordsMinWidthTwips = 12000;
constexpr int kRecordsMinHeightTwips = 8550;
const QColor kRecordsShade(240, 240, 240);

// Widths are in twips, and a width of 0 also hides the column. Titles are read as UTF-8.
struct RecordsColumnSpec {
    const char *title;
    int width;
};

// The entries must stand in the order of the Jz columns. An entry left out gives no compile error:
// the array has its size from the enum, so the rest would move up and the last column would get
// width 0 and vanish.
const RecordsColumnSpec kCategoryColumns[frmJLSZ::JzColumnCount] = {
    {"", 300}, {"纪录名称", 2100}, {"代码 ", 675}, {"加分", kRecordsBonusWidth},
    {"更新日期", 1260}, {"比赛期间及时更新", 0}, {"级别", 1245},
};

// The same rule of order holds here. The two untitled columns of width 0 are hidden, but hidden
// cells still hold text, which is how a row can carry values that recordAfterEdit reads back. The
// widths add up to 13635 twips, a sum layOut uses for the window.
const RecordsColumnSpec kRecordColumns[frmJLSZ::JlColumnCount] = {
    {"", 240},         {"男女", 525},   {"田径", 525},       {"项目", 2010},
    {"成绩", 1140},    {"运动员", 1575}, {"创造年月", 945},  {"地点或单位", 1380},
    {"运动会", 2025},  {"备注", 3270},  {"", 0},             {"", 0},
};

// The longest text a column of the records grid takes; 0 for no limit of its own.
int recordsColumnLimit(int col)
{
    switch (col) {
    case frmJLSZ::JlHolder: return RecordStore::MaxHolderLength;
    case frmJLSZ::JlPlace: return RecordStore::MaxSpotLength;
    case frmJLSZ::JlMeet: return RecordStore::MaxMeetLength;
    case frmJLSZ::JlRemark: return RecordStore::MaxRemarkLength;
    default: return 0;
    }
}

// True when one more character would make the editor's text longer than limit.
bool recordsEditorFull(const GridView &grid, int limit)
{
    // Selected text is taken off because the typed character replaces it: with a limit of 10, a
    // full text of 10 with 3 selected counts as 7 and still takes a key. Without a line editor the
    // answer is false, so nothing is blocked.
    const QLineEdit *line = grid.lineEditor();
    return limit > 0 && line && line->text().size() - line->selectedText().size() >= limit;
}

// Leaves the grid with its heading row alone; the fill methods add the data rows. The column count
// has to be set before the loop touches any column.
void buildRecordsGridColumns(GridView &grid, const RecordsColumnSpec *columns, int count)
{
    GridModel &g = grid.model();
    g.setCols(count);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    for (int c = 0; c < count; ++c) {
        g.setText(0, c, QString::fromUtf8(columns[c].title));
        g.setColWidth(c, columns[c].width);
        g.setColHidden(c, columns[c].width == 0);
        g.setColAlignment(c, GridAlign::LeftCenter);
        g.setAlignment(0, c, GridAlign::CenterCenter);
    }
    grid.setEditable(true);
}

} // namespace

// Gives nullptr while no meet is open, so the caller must check. No document bridge is handed
// over, which makes bridge() create one when an export first needs it.
QWidget *newFrmJLSZ(const SetupWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmJLSZ(*context.ctx, context.ctx->TheMeetDb->data(), RecordsWindowHooks{context.PicFlx, nullptr, context.changeStandings},
                       context.services);
}

frmJLSZ::frmJLSZ(AppContext &ctx, DataAccess &da, RecordsWindowHooks hooks, WindowServices *services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_da(da), m_hooks(std::move(hooks)), m_services(services), m_store(da)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__纪录设置"));
    if (m_hooks.PicFlx) {
        m_currentMarker = m_hooks.PicFlx(10, 1);
        m_newMarker = m_hooks.PicFlx(10, 3);
    }
    // Override cursors stack in Qt, so this needs exactly one restoreOverrideCursor at the end of
    // the constructor. An early return in between would leave the wait cursor on the whole
    // program.
    QApplication::setOverrideCursor(Qt::WaitCursor);

    m_fgJZ = new GridView(this);
    m_fgJL = new GridView(this);
    m_cmdDel = new QPushButton(QStringLiteral("删除"), this);
    m_cmdUp = new QPushButton(QStringLiteral("上移"), this);
    m_cmdDown = new QPushButton(QStringLiteral("下移"), this);
    m_lbJLName = new QLabel(this);
    m_lbJLName->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    m_imgWordJL = new QToolButton(this);
    m_imgWordJL->setText(QStringLiteral("Word"));
    m_imgWordJL->setToolTip(QStringLiteral("导出 Word格式的 纪录表"));
    m_imgV = new QToolButton(this);
    m_imgV->hide();
    m_chkJLDF = new QCheckBox(QStringLiteral("破纪录双倍计名次分"), this);
    m_lbMR = new QLabel(QStringLiteral("多次破同一项纪录"), this);
    m_frameJLJF = new QGroupBox(QStringLiteral("同一运动员/队"), this);
    m_optJLJF[0] = new QRadioButton(QStringLiteral("只加一次最高分"), m_frameJLJF);
    m_optJLJF[1] = new QRadioButton(QStringLiteral("多次加破纪录分"), m_frameJLJF);
    m_chTJLDF = new QCheckBox(QStringLiteral("团体项目破纪录\n双倍加破纪录分"), this);
    m_chTJLDF->setStyleSheet(QStringLiteral("QCheckBox { padding: 2px; }"));

    // The grids are built before layOut, which takes its sizes from their column widths.
    buildCategoryGrid();
    buildRecordGrid();
    layOut();
    if (m_services)
        m_services->InitFormUI(this, QStringLiteral("012 基本设置_纪录设置"), QString(), m_imgV, nullptr);

    // The store has to be loaded before the rows are filled from it. A failure is reported and the
    // window is still built, with whatever categories the store holds.
    if (!m_store.load())
        showFailure(QStringLiteral("Form_Load"));
    fillCategories();
    const std::optional<int> mode = m_store.readMode();
    if (!mode)
        showFailure(QStringLiteral("Form_Load"));
    showScoring(mode.value_or(0));

    connect(m_fgJZ, &GridView::afterRowColChange, this, [this](int oldRow, int oldCol, int row, int col) {
        if (m_filling || row < 1)
            return;
        // A negative old column means there was no cell before, so it counts as a change of row
        // even if the numbers agree. A move within the row needs no new record list, just the name
        // label.
        if (row != oldRow || oldCol < 0)
            showCurrentCategory(oldRow, row);
        else if (col != oldCol)
            m_lbJLName->setText(m_fgJZ->model().text(row, JzName));
    });
    // beforeEdit keeps the cell's old text in m_editStartText, and afterEdit compares with it to
    // see whether anything changed. The record grid uses the same member, so one edit has to end
    // before another begins.
    connect(m_fgJZ, &GridView::beforeEdit, this, &frmJLSZ::categoryBeforeEdit);
    connect(m_fgJZ, &GridView::keyPressEdit, this, &frmJLSZ::categoryKeyPressEdit);
    connect(m_fgJZ, &GridView::validateEdit, this, &frmJLSZ::categoryValidateEdit);
    connect(m_fgJZ, &GridView::afterEdit, this, &frmJLSZ::categoryAfterEdit);
    connect(m_fgJZ, &GridView::keyPress, this, [](int *key) {
        if (*key == kRecordsKeyCtrlV)
            *key = 0;
    });
    connect(m_fgJL, &GridView::beforeEdit, this,
            [this](int row, int col, bool *) { m_editStartText = m_fgJL->model().text(row, col); });
    connect(m_fgJL, &GridView::keyPressEdit, this, &frmJLSZ::recordKeyPressEdit);
    connect(m_fgJL, &GridView::validateEdit, this, &frmJLSZ::recordValidateEdit);
    connect(m_fgJL, &GridView::afterEdit, this, &frmJLSZ::recordAfterEdit);
    connect(m_fgJL, &GridView::keyPress, this, [](int *key) {
        if (*key == kRecordsKeyCtrlV)
            *key = 0;
    });
    connect(m_fgJZ, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgJZ, oldTop); });
    connect(m_fgJL, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgJL, oldTop); });
    connect(m_cmdUp, &QPushButton::clicked, this, [this] { moveCategory(true); });
    connect(m_cmdDown, &QPushButton::clicked, this, [this] { moveCategory(false); });
    connect(m_cmdDel, &QPushButton::clicked, this, &frmJLSZ::deleteCategory);
    connect(m_imgWordJL, &QToolButton::clicked, this, &frmJLSZ::exportWord);
    // The other scoring controls need no handler, since scoringMode reads them at closing. The
    // signal is clicked and not toggled, so a setChecked from code does not fire it; showScoring
    // therefore calls scoringClicked itself.
    connect(m_chkJLDF, &QCheckBox::clicked, this, &frmJLSZ::scoringClicked);

    // With no categories, row 1 is the add line, so this row exists even in an empty list.
    m_fgJZ->select(1, JzName);
    m_filling = false;
    // The first row is shown by a direct call. The old row -1 says that no earlier row has a
    // marker to take away.
    showCurrentCategory(-1, 1);
    QApplication::restoreOverrideCursor();
}

// Defined here because ProgramDocBridge is a complete type in this file, which deleting the object
// behind m_ownBridge requires.
frmJLSZ::~frmJLSZ() = default;

// ---- Set-up ------------------------------------------------------------------------------

void frmJLSZ::buildCategoryGrid()
{
    buildRecordsGridColumns(*m_fgJZ, kCategoryColumns, JzColumnCount);
    GridModel &g = m_fgJZ->model();
    g.setColLocked(JzLive, true);
    g.setColEditMask(JzBonus, QStringLiteral("##"));
    g.setColEditMask(JzDate, QStringLiteral("####-##-##"));
    QList<GridComboItem> levels;
    // The index given to each entry is the level number that setLevel stores and that
    // fillCategoryRow uses to look the name up. Changing the order of recordLevelNames would
    // therefore change the meaning of levels already stored.
    for (int i = 0; i < recordLevelNames().size(); ++i)
        levels << GridComboItem{recordLevelNames()[i], i, {}};
    g.setColComboList(JzLevel, levels);
    m_fgJZ->setComboListToRightEdge(JzLevel);
    // The level takes the width of its longest name ("运动会级、校级" is wider than designed).
    QFont font = m_fgJZ->font();
    // The text is measured at the grid's own font size, which can differ from the widget's.
    font.setPointSizeF(g.gridFontSize());
    int widest = 0;
    for (const QString &name : recordLevelNames())
        widest = std::max(widest, QFontMetrics(font).horizontalAdvance(name));
    // Widens the column but does not narrow it. At 96 dpi a name of 80 pixels is 1200 twips, and
    // with 150 for room makes 1350, which beats the designed 1245.
    g.setColWidth(JzLevel, std::max(g.colWidth(JzLevel), pixelsToTwips(widest) + 150));
}

void frmJLSZ::buildRecordGrid()
{
    buildRecordsGridColumns(*m_fgJL, kRecordColumns, JlColumnCount);
    GridModel &g = m_fgJL->model();
    // These cells say which event the row belongs to, or hold values the code reads back, so the
    // user may not type in them.
    for (int c : {int(JlSex), int(JlKind), int(JlEvent), int(JlRF), int(JlEvID)})
        g.setColLocked(c, true);
    g.setColEditMask(JlYearMonth, QStringLiteral("##年##月"));
    g.setMergeMode(GridMergeMode::Restrict);
    g.setMergeCol(JlSex, true);
    g.setMergeCol(JlKind, true);
    m_fgJL->setStretchColumns({JlEvent, JlHolder, JlPlace, JlMeet, JlRemark});
}

void frmJLSZ::layOut()
{
    // Runs before showScoring can hide the bonus column, so its 600 twips are counted and the grid
    // keeps room for it. With the designed widths the sum is 6180 twips, or 412 pixels at 96 dpi,
    // plus 24 below for what surrounds the cells.
    int categoryWidth = 0;
    for (int c = 0; c < JzColumnCount; ++c)
        if (!m_fgJZ->model().colHidden(c))
            categoryWidth += m_fgJZ->model().colWidth(c);
    m_fgJZ->setFixedWidth(twipsToPixels(categoryWidth) + 24);
    m_fgJZ->setFixedHeight(twipsToPixels(2600));

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_cmdDel, m_cmdUp, m_cmdDown})
        buttons->addWidget(b);
    buttons->addWidget(m_imgWordJL);
    buttons->addWidget(m_imgV);
    buttons->addStretch();

    auto *frameLayout = new QVBoxLayout(m_frameJLJF);
    frameLayout->addWidget(m_optJLJF[0]);
    frameLayout->addWidget(m_optJLJF[1]);

    auto *scoring = new QGridLayout;
    scoring->addWidget(m_chkJLDF, 0, 0, 1, 2);
    scoring->addWidget(m_lbMR, 1, 0);
    scoring->addWidget(m_frameJLJF, 2, 0);
    scoring->addWidget(m_chTJLDF, 2, 1, Qt::AlignBottom);
    scoring->setColumnStretch(2, 1);

    auto *right = new QVBoxLayout;
    right->addLayout(buttons);
    right->addLayout(scoring);
    right->addStretch();

    auto *top = new QHBoxLayout;
    top->addWidget(m_fgJZ);
    top->addLayout(right, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_lbJLName);
    layout->addWidget(m_fgJL, 1);

    // At least the design size and wide enough for every record column; as tall as the
    // usable screen.
    int recordWidth = 0;
    for (const RecordsColumnSpec &c : kRecordColumns)
        recordWidth += c.width;
    // To the columns come the scroll bar, the grid's frame on both sides and the layout's margins.
    // The columns alone need 13635 twips, more than the 12000 of the design, so this is what
    // usually decides the minimum width.
    const int recordsNeed = twipsToPixels(recordWidth) + m_fgJL->verticalScrollBar()->sizeHint().width()
                            + 2 * m_fgJL->frameWidth() + layout->contentsMargins().left() + layout->contentsMargins().right() + 4;
    setMinimumSize(std::max({twipsToPixels(kRecordsMinWidthTwips), sizeHint().width(), recordsNeed}),
                   twipsToPixels(kRecordsMinHeightTwips));
    // A widget may have no screen, and a program may have no primary one; the fixed rectangle then
    // keeps the sums below working.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    // resize does not count the window frame, so 40 pixels of the usable height are left over for
    // it.
    resize(minimumWidth(), std::max(minimumHeight(), area.height() - 40));
    // A window taller than nine tenths of the usable height starts at the top edge. With 1040
    // usable pixels it is 1000 high, which is over 936.
    move(area.left() + (area.width() - width()) / 2,
         height() > area.height() * 0.9 ? area.top() : area.top() + (area.height() - height()) / 2);
}

// ---- Categories --------------------------------------------------------------------------

int frmJLSZ::newRow() const
{
    // The add line is the last row, so the categories are rows 1 to newRow() - 1. This holds once
    // appendNewRow has run, and it must run once for each filling.
    return m_fgJZ->model().rows() - 1;
}

void frmJLSZ::fillCategoryRow(int row, const RecordCategory &category)
{
    GridModel &g = m_fgJZ->model();
    g.setText(row, JzName, category.name);
    g.setText(row, JzCode, category.code);
    g.setText(row, JzBonus, category.addp);
    g.setText(row, JzDate, category.fDate);
    g.setText(row, JzLevel, recordLevelNames().value(category.jbID));
    // When a name typed on the add line becomes a category, this undoes the locks and grey that
    // appendNewRow gave the row. The name cell is left out because it was not locked.
    for (int c = JzCode; c < JzColumnCount; ++c) {
        g.setCellLocked(row, c, c == JzLive);
        g.setBackColor(row, c, std::nullopt);
    }
}

void frmJLSZ::appendNewRow()
{
    GridModel &g = m_fgJZ->model();
    const int row = g.rows();
    g.setRows(row + 1);
    g.setPicture(row, JzMarker, m_newMarker);
    g.setPictureAlignment(row, JzMarker, GridAlign::CenterCenter);
    // Only a name can be typed on the add line.
    for (int c = JzCode; c < JzColumnCount; ++c) {
        g.setCellLocked(row, c, true);
        g.setBackColor(row, c, g.fixedBackColor());
    }
}

void frmJLSZ::fillCategories()
{
    GridModel &g = m_fgJZ->model();
    g.setRedraw(false);
    // Cutting back to the heading first drops the old rows, add line included, before the new ones
    // are made.
    g.setRows(1);
    g.setRows(1 + m_store.count());
    for (const RecordCategory &c : m_store.categories()) {
        // The category's number is the row it goes to, so the numbers must run from 1 to count()
        // without gaps. Three categories take rows 1 to 3 and the add line becomes row 4.
        fillCategoryRow(c.reID, c);
        g.setPictureAlignment(c.reID, JzMarker, GridAlign::CenterCenter);
    }
    appendNewRow();
    m_fgJZ->autoSizeRows(0, g.rows() - 1);
    g.setRedraw(true);
}

void frmJLSZ::enableButtons()
{
    // Works from the grid's cursor, so the cursor must already stand on the row being shown. With
    // three categories, row 1 can go down, row 3 can go up, and the add line, row 4, has all three
    // buttons off.
    const int r = m_fgJZ->row();
    const bool real = r >= 1 && r < newRow();
    m_cmdDel->setEnabled(real);
    m_cmdUp->setEnabled(real && r > 1);
    m_cmdDown->setEnabled(real && r < newRow() - 1);
}

void frmJLSZ::showCurrentCategory(int oldRow, int row)
{
    GridModel &g = m_fgJZ->model();
    // The old row may be -1 or may have gone with a deletion, hence the range check. The add line
    // gets its own picture back, other rows lose theirs.
    if (oldRow >= 1 && oldRow < g.rows())
        g.setPicture(oldRow, JzMarker, oldRow == newRow() ? m_newMarker : QPixmap());
    enableButtons();
    m_lbJLName->setText(g.text(row, JzName));
    if (row == newRow()) {
        g.setPicture(row, JzMarker, m_newMarker);
        m_fgJL->model().setRows(1);
        m_fgJL->setEnabled(false);
        // With no category shown, -1 keeps recordAfterEdit from writing a record.
        m_shownRow = -1;
        // The name is the one cell open on the add line. This moves the cursor within the row, so
        // the cursor handler would do no more than refresh the label.
        if (m_fgJZ->col() != JzName)
            m_fgJZ->select(row, JzName);
        return;
    }
    g.setPicture(row, JzMarker, m_currentMarker);
    m_fgJL->setEnabled(true);
    LoadRecordList(row);
}

void frmJLSZ::LoadRecordList(int reID)
{
    // Remembered for recordAfterEdit, which stores edits under this category.
    m_shownRow = reID;
    GridModel &g = m_fgJL->model();
    g.setRedraw(false);
    g.setRows(1);
    const std::optional<QList<StandingRecord>> records = m_store.LoadRecordList(reID);
    // A failed read is reported and leaves the grid with its heading alone, so no records of the
    // previous category stay in view under the new name.
    if (!records)
        showFailure(QStringLiteral("LoadRecordList"));
    int row = 1;
    for (const StandingRecord &r : records.value_or(QList<StandingRecord>())) {
        g.setRows(row + 1);
        g.setText(row, JlSex, r.sex);
        g.setText(row, JlKind, r.TF);
        g.setText(row, JlEvent, r.event);
        g.setText(row, JlResult, r.result);
        g.setText(row, JlHolder, r.athletic);
        g.setText(row, JlYearMonth, r.datetime);
        g.setText(row, JlPlace, r.spot);
        g.setText(row, JlMeet, r.cougam);
        g.setText(row, JlRemark, r.remark);
        g.setText(row, JlRF, r.RF);
        g.setText(row, JlEvID, QString::number(r.evID));
        // The mask belongs to the cell and not to the column, because the form of a result differs
        // from event to event.
        g.setCellEditMask(row, JlResult, r.RF);
        if (row % 2 == 0)
            for (int c = 1; c < JlColumnCount; ++c)
                g.setBackColor(row, c, kRecordsShade);
        ++row;
    }
    // The grid fills the window's width: long texts widen their columns while there is room
    // and wrap when there is none; never cut.
    m_fgJL->fitColumns();
    m_fgJL->autoSizeRows(1, g.rows() - 1);
    g.setRedraw(true);
    if (g.rows() > 1)
        m_fgJL->select(1, JlResult);
}

void frmJLSZ::categoryBeforeEdit(int row, int col, bool *)
{
    m_editStartText = m_fgJZ->model().text(row, col);
}

void frmJLSZ::categoryKeyPressEdit(int, int col, int *key)
{
    if (*key == kRecordsKeyCtrlV) {
        *key = 0;
        return;
    }
    // Control keys such as Backspace (8) and Enter (13) pass through unfiltered.
    if (*key < 32)
        return;
    if (col == JzBonus) {
        if (*key == '-')
            *key = '0';
        return;
    }
    // The date is shaped by its mask and the level is picked from a list, so neither needs a
    // filter here.
    if (col != JzName && col != JzCode)
        return;
    *key = FilterKey(*key);
    const int limit = col == JzName ? RecordStore::MaxNameLength : RecordStore::MaxCodeLength;
    if (*key && recordsEditorFull(*m_fgJZ, limit)) {
        *key = 0;
        return;
    }
    if (col == JzCode && *key) {
        *key = QChar(char32_t(*key)).toUpper().unicode();
        // A code is a mark that begins with a letter.
        const QLineEdit *line = m_fgJZ->lineEditor();
        // Digits are refused at the front only: typing "2wr2" leaves "WR2". The test looks at the
        // cursor, so a digit cannot be put before an existing letter either.
        if (QChar(char32_t(*key)).isDigit() && line && line->cursorPosition() == 0)
            *key = 0;
    }
}

void frmJLSZ::categoryValidateEdit(int row, int col, bool *cancel)
{
    const bool isNew = row == newRow();
    if (col == JzName || col == JzCode) {
        // The cleaned text goes back into the editor before it is checked, so what is judged is
        // also what categoryAfterEdit receives.
        const QString text = col == JzName ? RecordStore::cleanName(m_fgJZ->editText())
                                           : RecordStore::cleanCode(m_fgJZ->editText());
        m_fgJZ->setEditText(text);
        // An unchanged text needs no check, but an empty one goes on to be judged even if it was
        // empty before.
        if (text == m_fgJZ->model().text(row, col) && !text.isEmpty())
            return;
        // The add line has no category yet and passes 0, a number no category has, since they
        // start at 1.
        const QString refusal = col == JzName ? m_store.nameRefusal(isNew ? 0 : row, text)
                                              : m_store.codeRefusal(isNew ? 0 : row, text);
        if (refusal.isEmpty())
            return;
        *cancel = true;
        MsgBoxEx(refusal, MsgInformation, MsgTitleNote);
    } else if (col == JzDate) {
        if (!RecordStore::isInvalidDate(m_fgJZ->editText()))
            return;
        // Yes keeps the editor open for another try. No empties it, and the empty date goes on to
        // categoryAfterEdit.
        if (MsgBoxEx(msgLines({QStringLiteral("无效日期！"), QStringLiteral("是否重新设置？")}), MsgYesNo | MsgQuestion,
                     MsgTitleNote)
            == MsgYes)
            *cancel = true;
        else
            m_fgJZ->setEditText(QString());
    }
}

void frmJLSZ::categoryAfterEdit(int row, int col)
{
    GridModel &g = m_fgJZ->model();
    const QString text = g.text(row, col);
    bool ok = true;
    if (row == newRow()) {
        if (col != JzName || text.isEmpty())
            return;
        // The store adds the category first, because the next step reads it back under this row's
        // number.
        ok = m_store.addCategory(text);
        if (ok) {
            fillCategoryRow(row, *m_store.category(row));
            // The new add line must be there before showCurrentCategory runs. Until then newRow()
            // is still this row, and the fresh category would be treated as the add line, with its
            // records grid disabled.
            appendNewRow();
            showCurrentCategory(-1, row);
            m_fgJZ->select(row, JzCode);
        } else {
            // The name is cleared and the row remains the add line; the report comes at the end of
            // the method.
            g.setText(row, col, QString());
        }
    } else if (col == JzLevel) {
        const int index = m_fgJZ->comboIndex();
        if (index >= 0 && index != m_store.category(row)->jbID)
            ok = m_store.setLevel(row, index);
        // The text is taken from the store and not from the list, so a cell left without a choice
        // (a negative index) shows the stored level again.
        g.setText(row, col, recordLevelNames().value(m_store.category(row)->jbID));
    } else if (col == JzBonus) {
        const double bonus = RecordStore::storedBonus(text);
        // The number is written back in its normal form before the comparison, so typing the same
        // value in another form causes no write.
        g.setText(row, col, QString::number(bonus));
        if (g.text(row, col) != m_editStartText)
            ok = m_store.setBonus(row, bonus);
    } else if (col == JzDate) {
        const QString date = RecordStore::storedDate(text);
        g.setText(row, col, date);
        if (date != m_store.category(row)->fDate)
            ok = m_store.setDate(row, date);
    } else if (text != m_editStartText) {
        ok = col == JzName ? m_store.setName(row, text) : col == JzCode ? m_store.setCode(row, text) : true;
        if (col == JzName)
            m_lbJLName->setText(text);
    }
    if (!ok) {
        showFailure(QStringLiteral("AE"));
        // Puts the stored values back, so the grid does not go on showing a change that was
        // refused. After a failed add there is no category to fetch.
        if (const RecordCategory *c = m_store.category(row))
            fillCategoryRow(row, *c);
    }
}

void frmJLSZ::moveCategory(bool up)
{
    const int row = m_fgJZ->row();
    if (row < 1 || row >= newRow() || (up && row == 1) || (!up && row >= newRow() - 1))
        return;
    // The store swaps a category with the one after it, so both directions come down to the upper
    // row of the pair. Moving row 3 up gives first = 2 and the cursor goes to 2; moving row 2 down
    // also gives first = 2, but the cursor goes to 3.
    const int first = up ? row - 1 : row;
    if (!m_store.swapWithNext(first)) {
        showFailure(QStringLiteral("Move"));
        return;
    }
    // Both rows are filled again before the cursor moves, because the cursor handler takes the
    // name for the label from the grid.
    fillCategoryRow(first, *m_store.category(first));
    fillCategoryRow(first + 1, *m_store.category(first + 1));
    const int to = up ? row - 1 : row + 1;
    m_fgJZ->select(to, m_fgJZ->col());
    m_fgJZ->showCell(to, m_fgJZ->col());
    m_fgJZ->setFocus();
}

void frmJLSZ::deleteCategory()
{
    const int row = m_fgJZ->row();
    if (row < 1 || row >= newRow())
        return;
    const QString prompt = QStringLiteral("确定要删除该纪录吗？");
    // Asked twice, with No as the default button both times, so pressing Enter through the boxes
    // deletes nothing.
    if (MsgBoxEx(prompt, MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote) != MsgYes
        || MsgBoxEx(prompt, MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("再次确认")) != MsgYes)
        return;
    if (!m_store.deleteCategory(row)) {
        showFailure(QStringLiteral("Delete"));
        return;
    }
    // Rebuilding the rows can move the cursor; the flag stops the handler from loading record
    // lists for rows that are half filled.
    m_filling = true;
    fillCategories();
    m_filling = false;
    // The next category moves up into the deleted row. After deleting the last of three, the add
    // line is row 3 and takes the cursor.
    const int to = std::min(row, newRow());
    m_fgJZ->select(to, JzName);
    // Called directly because the cursor may still have the same row number, which the handler
    // would not see as a change although another category now stands there.
    showCurrentCategory(-1, to);
    m_fgJZ->setFocus();
}

// ---- Records -------------------------------------------------------------------------------

void frmJLSZ::recordKeyPressEdit(int, int col, int *key)
{
    if (*key == kRecordsKeyCtrlV) {
        *key = 0;
        return;
    }
    // Results and months are typed through edit masks, so the character filter and the length
    // limit leave them alone.
    if (*key < 32 || col == JlResult || col == JlYearMonth)
        return;
    *key = FilterKey(*key);
    if (*key && recordsEditorFull(*m_fgJL, recordsColumnLimit(col)))
        *key = 0;
}

void frmJLSZ::recordValidateEdit(int, int col, bool *cancel)
{
    if (col != JlYearMonth || !RecordStore::isInvalidMonth(m_fgJL->editText()))
        return;
    // Answering No lets the text through, and storedYearMonth then decides what is kept of it.
    if (MsgBoxEx(QStringLiteral("无效月份！是否重新设置？"), MsgYesNo | MsgQuestion, MsgTitleNote) == MsgYes)
        *cancel = true;
}

void frmJLSZ::recordAfterEdit(int row, int col)
{
    GridModel &g = m_fgJL->model();
    const QString typed = g.text(row, col);
    QString stored;
    RecordField field = RecordField::Remark;
    switch (col) {
    case JlResult:
        field = RecordField::Result;
        // The form of the result depends on the event, so the format kept in the row's hidden cell
        // goes along with the typed text.
        stored = RecordStore::storedResult(typed, g.text(row, JlRF));
        break;
    case JlHolder:
        field = RecordField::Holder;
        stored = RecordStore::storedHolder(typed);
        break;
    case JlYearMonth:
        field = RecordField::YearMonth;
        stored = RecordStore::storedYearMonth(typed);
        break;
    case JlPlace:
        field = RecordField::Spot;
        stored = RecordStore::storedText(typed, RecordStore::MaxSpotLength);
        break;
    case JlMeet:
        field = RecordField::Meet;
        stored = RecordStore::storedText(typed, RecordStore::MaxMeetLength);
        break;
    case JlRemark:
        stored = RecordStore::storedText(typed, RecordStore::MaxRemarkLength);
        break;
    default:
        return;
    }
    // The cell shows the text as it will be stored, which may differ from what was typed, and the
    // comparison below uses this form too.
    g.setText(row, col, stored);
    if (stored == m_editStartText || m_shownRow < 1)
        return;
    // A record is found by its category and its event number, not by its row in the grid. If the
    // write fails, the text from before the edit returns.
    if (!m_store.setRecordField(m_shownRow, g.text(row, JlEvID).toInt(), field, stored)) {
        showFailure(QStringLiteral("AE"));
        g.setText(row, col, m_editStartText);
    }
}

// ---- Scoring mode --------------------------------------------------------------------------

void frmJLSZ::showScoring(int mode)
{
    const RecordScoring s = RecordScoring::fromMode(mode);
    m_chkJLDF->setChecked(s.doublePoints);
    // The two radio buttons share a parent, so checking one clears the other.
    m_optJLJF[s.everyBreak ? 1 : 0]->setChecked(true);
    m_chTJLDF->setChecked(s.teamTwice);
    scoringClicked();
}

void frmJLSZ::scoringClicked()
{
    // Double points take the place of the bonus, so its column and the choices about repeated or
    // team breaks go out of use. Their checks keep their state and come back when the box is
    // cleared.
    const bool doubled = m_chkJLDF->isChecked();
    GridModel &g = m_fgJZ->model();
    g.setColWidth(JzBonus, doubled ? 0 : kRecordsBonusWidth);
    g.setColHidden(JzBonus, doubled);
    m_frameJLJF->setEnabled(!doubled);
    m_chTJLDF->setEnabled(!doubled);
    m_lbMR->setEnabled(!doubled);
}

int frmJLSZ::scoringMode() const
{
    // The reverse of showScoring. Disabled boxes are read as well, so the choices behind double
    // points are passed on to mode() too.
    RecordScoring s;
    s.doublePoints = m_chkJLDF->isChecked();
    s.everyBreak = m_optJLJF[1]->isChecked();
    s.teamTwice = m_chTJLDF->isChecked();
    return s.mode();
}

// ---- Word export -------------------------------------------------------------------------

DocBridge &frmJLSZ::bridge()
{
    // A bridge handed in by the caller goes first. Otherwise one is made at the first export and
    // kept for later ones.
    if (m_hooks.bridge)
        return *m_hooks.bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

void frmJLSZ::exportWord()
{
    // Open edits are finished first so that they reach the store, since the export reads the
    // meet's data and not the grids.
    m_fgJZ->finishEdit(true);
    m_fgJL->finishEdit(true);
    QString error;
    // Disabled during the export so that no edit or second export can start if events are handled
    // meanwhile. Both this and the cursor are undone before the message box, which the user has to
    // answer.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ExportRecordTable(m_ctx, bridge(), m_da, &error);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    // A failed export that gives no error text ends without a message.
    if (!ok && !error.isEmpty())
        MsgBoxEx(msgLines({QStringLiteral("纪录表导出失败！"), error}), MsgCritical, QStringLiteral("imgWordJL"));
}

// ---- Closing -------------------------------------------------------------------------------

void frmJLSZ::showFailure(const QString &tag)
{
    // Shows the store's last error, so it has to be called straight after the failed call, before
    // another one can replace that error.
    MsgBoxEx(msgLines({QStringLiteral("纪录数据读写失败！"), m_store.lastError().text().trimmed()}), MsgCritical, tag);
}

void frmJLSZ::closeEvent(QCloseEvent *event)
{
    m_fgJZ->finishEdit(true);
    m_fgJL->finishEdit(true);
    // Gives the number of the first category lacking a code, which is also its row, or 0 when all
    // have one. The window then stays open with the editor started on that cell.
    if (const int lacking = m_store.firstWithoutCode()) {
        MsgBoxEx(msgLines({QStringLiteral("每个纪录都必须设置纪录代码！"), QStringLiteral("设置纪录代码方便比赛期间标注破纪录情况。")}),
                 MsgInformation, MsgTitleNote);
        event->ignore();
        m_fgJZ->select(lacking, JzCode);
        m_fgJZ->setFocus();
        m_fgJZ->startEdit(lacking, JzCode);
        return;
    }
    // Optional because an empty value tells the store to leave the scoring mode as it is.
    std::optional<int> mode = scoringMode();
    // A mode that changes the place points of record breakers scores the rounds again; declined,
    // the stored mode stays (the rest of the window is kept as ever).
    if (const std::optional<StandingsChange> change = m_store.modeChange(*mode)) {
        QString error;
        const StandingsChangeOutcome outcome = makeStandingsChange(m_da, m_hooks.changeStandings, *change, &error);
        if (outcome == StandingsChangeOutcome::Failed)
            MsgBoxEx(msgLines({QStringLiteral("纪录数据读写失败！"), error.trimmed()}), MsgCritical, QStringLiteral("Form_Unload"));
        // Declined and failed both end here, but a failure has been reported above. Either way the
        // new mode is not stored, so it cannot disagree with standings that were not worked out
        // again.
        if (outcome != StandingsChangeOutcome::Done)
            mode.reset();
    }
    // A failure here is reported, and the window closes all the same.
    if (!m_store.close(mode))
        showFailure(QStringLiteral("Form_Unload"));
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
}
