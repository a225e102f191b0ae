/*
 * Lets the user set the lane priorities of track events and compare them with the fixed rules.
 * exec calls load, which fills the event list and keeps each event's lane string in a hidden
 * column. Choosing an event decodes that string into the editor row. Changing one lane encodes the
 * whole row again, updates the list and writes to the database at once, so there is no separate
 * save step. The rule table works apart from this: its current cell chooses the rule and the
 * priority that showRule displays below it.
 */
#include "scheduling/ui/frmdcsz.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sizes of the design, in twips.
constexpr int kDcDesignWidth = 10800;
constexpr int kDcDesignHeight = 6600;
constexpr int kDcListWidth = 2600;
constexpr int kDcMarkWidth = 200;
constexpr int kDcTitleWidth = 900;
constexpr int kDcLaneWidth = 480;
constexpr int kDcRuleTitleWidth = 1200;
constexpr int kDcRuleWidth = 1650;
constexpr int kDcRowHeight = 330;
// The rule table's lanes (the rules are for eight lanes) and the example's.
constexpr int kDcRuleLanes = 8;
constexpr int kDcExampleLanes = 6;
// The index is the lane minus 1 and the value its priority: lane 3 has 1 and is filled first, then
// lane 4 with 2, lane 2 with 3. The text of m_lbI1 describes this same order, so the two must
// change together.
constexpr int kDcExample[kDcExampleLanes] = {5, 3, 1, 2, 4, 6};
// The hidden row of the rule table that holds each rule's string.
constexpr int kDcRuleStringRow = 4;
// Lanes of a chosen row: red (colour 255) and bold.
const QColor kDcMarked(255, 0, 0);

// A small fixed grid of a header row "道号" and one row, lanes 1..n.
void dcsz_laneRow(GridView &grid, int lanes, const QString &rowTitle)
{
    // Column 0 holds the titles, so a column's number is its lane number. The other methods rely
    // on this when they read or write row 1.
    GridModel &g = grid.model();
    g.setRowHeightMin(kDcRowHeight);
    g.setRows(2);
    g.setCols(lanes + 1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setText(0, 0, QStringLiteral("道号"));
    g.setText(1, 0, rowTitle);
    g.setColWidth(0, kDcTitleWidth);
    for (int c = 0; c < g.cols(); ++c)
        g.setColAlignment(c, GridAlign::CenterCenter);
    for (int lane = 1; lane <= lanes; ++lane) {
        g.setColWidth(lane, kDcLaneWidth);
        g.setText(0, lane, QString::number(lane));
    }
}

// A grid that shows all its rows and columns, without scroll bars.
void dcsz_fitWhole(GridView &grid)
{
    // The size is computed once from the widths and heights of this moment, so the call has to
    // come after the last change to them. Hidden rows and columns take no room, and with the
    // scroll bars off anything beyond the fixed size could not be reached.
    const GridModel &g = grid.model();
    int w = 0;
    for (int c = 0; c < g.cols(); ++c)
        if (!g.colHidden(c))
            w += g.colWidth(c);
    int h = 0;
    for (int r = 0; r < g.rows(); ++r)
        if (!g.rowHidden(r))
            h += g.rowHeight(r);
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.setFixedSize(twipsToPixels(w) + 2 * grid.frameWidth() + 2, twipsToPixels(h) + 2 * grid.frameWidth() + 2);
}

} // namespace

QToolButton *newImgDCSZ(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(QStringLiteral("对径赛分道项目道次设置（自定义分道规则）"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // A piece of track: four lanes with their numbers.
    QPixmap pm(28, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 70, 50));
    p.drawRoundedRect(0, 0, 28, 24, 3, 3);
    p.setPen(QPen(Qt::white, 1));
    // Lines at x = 7, 14 and 21 divide the 28 pixels into four lanes of 7 pixels, the width of the
    // number boxes below.
    for (int x = 7; x < 28; x += 7)
        p.drawLine(x, 2, x, 22);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    for (int lane = 0; lane < 4; ++lane)
        p.drawText(QRect(lane * 7, 12, 7, 11), Qt::AlignCenter, QString::number(lane + 1));
    // The painter has to finish before the pixmap is handed to the icon.
    p.end();
    button->setIcon(QIcon(pm));
    button->setIconSize(pm.size());
    return button;
}

frmDCSZ::frmDCSZ(const AppContext &ctx, DataAccess &da, WindowServices *services, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_services(services)
{
    setWindowTitle(m_ctx.SoftTitle + QStringLiteral("__径赛分道项目之道次设置"));
    setModal(true);
    // The grids must exist before the connections below, and filling them here triggers none of
    // those handlers.
    buildGrids();
    layOut();

    connect(m_fgE, &GridView::afterRowColChange, this, [this](int, int, int newRow, int) {
        // Moving within the same row must not reload the editor, and load switches the handler off
        // while it builds the list.
        if (!m_loading && newRow != m_row)
            chooseEvent(newRow);
    });
    connect(m_fgL, &GridView::startEditing, this, [this](int row, int col, bool *) {
        m_editStartText = m_fgL->model().text(row, col);
    });
    connect(m_fgL, &GridView::afterEdit, this, [this](int, int col) {
        // By now the cell already holds the typed text. setLanePriority ignores a text equal to
        // the cell's, so without putting the old one back it would see no change and store
        // nothing.
        const QString typed = m_fgL->model().text(1, col);
        // The cell shows the text it had until the priority is taken over.
        m_fgL->model().setText(1, col, m_editStartText);
        setLanePriority(col, typed);
    });
    connect(m_fgL, &GridView::keyDown, this, [this](int *key, Qt::KeyboardModifiers) {
        // Delete clears the lane's priority, as an emptied cell does.
        if (*key == Qt::Key_Delete && m_fgL->col() >= 1) {
            setLanePriority(m_fgL->col(), QString());
            *key = 0;
        }
    });
    connect(m_fgED, &GridView::afterRowColChange, this,
            [this](int, int, int newRow, int newCol) { showRule(newRow, newCol); });

    // The services may be null; the destructor makes the same check.
    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    fixWindowSize(this, kDcDesignWidth, kDcDesignHeight);
    centreOnOwner(this, parent);
}

frmDCSZ::~frmDCSZ()
{
    if (m_services)
        m_services->CloseHelpViews();
}

void frmDCSZ::buildGrids()
{
    m_fgE = new GridView(this);
    GridModel &e = m_fgE->model();
    e.setRowHeightMin(kDcRowHeight);
    e.setCols(EventColumns);
    e.setRows(1);
    e.setFixedRows(1);
    e.setFixedCols(1);
    e.setColWidth(ColMark, kDcMarkWidth);
    e.setColWidth(ColName, kDcListWidth - kDcMarkWidth);
    e.setText(0, ColName, QStringLiteral("径赛项目"));
    // The lane string and NpG are kept in the list row itself, out of sight; chooseEvent reads the
    // string from there, not from the database.
    e.setColHidden(ColLines, true);
    e.setColHidden(ColNpG, true);
    m_fgE->setFixedWidth(twipsToPixels(kDcListWidth) + m_fgE->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                         + 2 * m_fgE->frameWidth() + 2);

    m_lbE = new QLabel(this);
    m_lbE->setStyleSheet(QStringLiteral("color: #0000C0; font-weight: bold"));
    m_fgL = new GridView(this);
    dcsz_laneRow(*m_fgL, kEditorLanes, QStringLiteral("优先级"));
    m_fgL->model().setColEditMask(0, QString());
    m_fgL->setEditable(true);
    dcsz_fitWhole(*m_fgL);

    // The rules of later rounds side by side; the hidden fifth row keeps each rule's string.
    m_fgED = new GridView(this);
    GridModel &d = m_fgED->model();
    d.setRowHeightMin(kDcRowHeight);
    const QList<LaneRuleColumn> rules = laneRuleColumns();
    const QStringList rows = laneRuleRowTitles();
    d.setRows(kDcRuleStringRow + 1);
    d.setCols(int(rules.size()) + 1);
    d.setFixedRows(1);
    d.setFixedCols(1);
    d.setText(0, 0, laneRuleCorner());
    d.setColWidth(0, kDcRuleTitleWidth);
    for (int c = 1; c <= rules.size(); ++c) {
        const LaneRuleColumn &rule = rules.at(c - 1);
        d.setColWidth(c, kDcRuleWidth);
        d.setText(0, c, rule.title);
        // The texts fill rows 1 to 3 at most, because row 4 is taken by the rule's string. A
        // further row title needs kDcRuleStringRow moved down.
        for (int r = 1; r <= rows.size(); ++r)
            d.setText(r, c, laneRuleText(rule.lines, r));
        d.setText(kDcRuleStringRow, c, rule.lines);
    }
    for (int r = 1; r <= rows.size(); ++r)
        d.setText(r, 0, rows.at(r - 1));
    for (int c = 0; c < d.cols(); ++c)
        d.setColAlignment(c, GridAlign::CenterCenter);
    d.setRowHidden(kDcRuleStringRow, true);
    // The titles stand on one line; the hidden strings count for no width.
    for (int c = 0; c < d.cols(); ++c) {
        const QString kept = d.text(kDcRuleStringRow, c);
        d.setText(kDcRuleStringRow, c, QString());
        widenColumnToTexts(*m_fgED, c);
        d.setText(kDcRuleStringRow, c, kept);
    }
    dcsz_fitWhole(*m_fgED);

    m_lb2 = new QLabel(this);
    m_lb2->setStyleSheet(QStringLiteral("font-weight: bold"));
    m_fgGD = new GridView(this);
    dcsz_laneRow(*m_fgGD, kDcRuleLanes, QStringLiteral("优先级"));
    dcsz_fitWhole(*m_fgGD);

    m_fgI0 = new GridView(this);
    dcsz_laneRow(*m_fgI0, kDcExampleLanes, QStringLiteral("优先级"));
    for (int lane = 1; lane <= kDcExampleLanes; ++lane)
        m_fgI0->model().setText(1, lane, QString::number(kDcExample[lane - 1]));
    dcsz_fitWhole(*m_fgI0);
    m_lbI0 = new QLabel(QStringLiteral("分道时先用优先级高（数字越小优先级越高）的道次。"), this);
    m_lbI1 = new QLabel(QStringLiteral("例如上表（游泳式分道）：第1名在3道，第2名在4道，第3名在2道，第4名在5道，"
                                       "第5名在1道，第6名在6道；一组不足6人时，优先级最低的6道空出。"),
                        this);
    m_lbI0->setStyleSheet(QStringLiteral("color: #C00000"));
    m_lbI1->setWordWrap(true);
}

void frmDCSZ::layOut()
{
    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(m_lbE);
    right->addWidget(m_fgL);
    right->addSpacing(12);
    right->addWidget(new QLabel(QStringLiteral("后继赛次道次抽签规则对照："), this));
    right->addWidget(m_fgED);
    auto *rule = new QHBoxLayout;
    rule->addWidget(m_lb2);
    rule->addWidget(m_fgGD);
    rule->addStretch(1);
    right->addLayout(rule);
    right->addSpacing(12);
    right->addWidget(m_fgI0);
    right->addWidget(m_lbI0);
    right->addWidget(m_lbI1);
    right->addStretch(1);

    auto *all = new QHBoxLayout(this);
    all->setContentsMargins(12, 12, 12, 12);
    all->setSpacing(12);
    all->addWidget(m_fgE);
    all->addLayout(right, 1);
    // The explanation wraps inside the width the grids give the right-hand side.
    m_lbI1->setMaximumWidth(std::max(m_fgED->width(), m_fgL->width()));
}

// Returns false after telling the user why, either because the events could not be read or because
// there are none to set up.
bool frmDCSZ::load()
{
    QString error;
    const std::optional<QList<LaneEventRow>> events = readLaneEvents(m_da, &error);
    if (!events) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return false;
    }
    if (events->isEmpty()) {
        MsgBoxEx(QStringLiteral("无径赛项目可自定义分组分道！"), MsgInformation, QStringLiteral("提示"));
        return false;
    }
    // Inserting rows can move the current cell, and the handler would then choose an event from a
    // half-built list.
    m_loading = true;
    GridModel &e = m_fgE->model();
    e.setRedraw(false);
    e.setRows(1);
    // 0 means not found yet. The first row whose id equals eID wins, so matches in rows 3 and 5
    // select row 3; with no match the first event is selected.
    int preselect = 0;
    for (const LaneEventRow &row : *events) {
        const int r = e.rows();
        e.insertRow(r);
        e.setText(r, ColName, row.eName);
        e.setText(r, ColLines, row.Lines);
        e.setText(r, ColNpG, QString::number(row.NpG));
        // The id is not unique in the list: setLanePriority expects that several rows may carry
        // the same one.
        e.setRowData(r, row.eID);
        if (row.eID == eID && preselect == 0)
            preselect = r;
    }
    preselect = std::max(preselect, 1);
    e.setRedraw(true);
    // The names stand on one line: the column grows to the longest (never below its design).
    widenColumnToTexts(*m_fgE, ColName);
    fitGridWidth(*m_fgE);
    // The window grows with a list of longer names.
    setMinimumSize(0, 0);
    // The constructor has already fixed the window's size, so these limits are lifted before the
    // size is worked out again for the wider list.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    fixWindowSize(this, kDcDesignWidth, kDcDesignHeight);
    centreOnOwner(this, parentWidget());
    m_loading = false;
    // With -1 no row counts as chosen. If select moves the current cell, the handler calls
    // chooseEvent; if the grid already stood on that row there is no signal, and the check below
    // calls it directly.
    m_row = -1;
    m_fgE->select(preselect, ColName);
    if (m_row != preselect)
        chooseEvent(preselect);
    m_fgED->select(1, 1);
    // Called directly for the same reason: selecting a cell that is already current need not
    // signal a change.
    showRule(1, 1);
    return true;
}

int frmDCSZ::exec()
{
    // Loading comes before the modal loop, so on failure the dialog is never shown and the caller
    // gets Rejected.
    if (!load())
        return QDialog::Rejected;
    m_fgL->setFocus();
    return QDialog::exec();
}

// In Qt both accept and reject, and so the close button, end in done. The edit has to be finished
// before the base call, while the dialog can still store the priority.
void frmDCSZ::done(int result)
{
    // A priority still being typed counts.
    if (m_fgL->isEditing())
        m_fgL->finishEdit(true);
    QDialog::done(result);
}

void frmDCSZ::chooseEvent(int row)
{
    GridModel &e = m_fgE->model();
    // Refuses the header row and rows past the end, so m_row is a real event whenever it is set
    // here.
    if (row < 1 || row >= e.rows())
        return;
    m_row = row;
    m_lbE->setText(e.text(row, ColName) + QStringLiteral(" 自定义 分道设置"));
    GridModel &l = m_fgL->model();
    // The list is indexed by lane minus 1, and 0 stands for a lane without priority, which is
    // shown as an empty cell.
    const QList<int> priorities = lanePriorities(e.text(row, ColLines));
    for (int lane = 1; lane <= kEditorLanes; ++lane)
        l.setText(1, lane, priorities.at(lane - 1) > 0 ? QString::number(priorities.at(lane - 1)) : QString());
    m_fgL->select(1, 1);
    m_fgL->setFocus();
}

void frmDCSZ::setLanePriority(int lane, const QString &typed)
{
    GridModel &l = m_fgL->model();
    if (lane < 1 || lane > kEditorLanes || m_row < 1)
        return;
    // The typed text is first brought into its stored form, and the comparison uses that form; an
    // entry that comes out the same as before causes no write.
    const QString text = typedLanePriority(typed);
    if (text == l.text(1, lane))
        return;
    l.setText(1, lane, text);
    // The lane string covers the whole row, so all the lanes are read again and not just the
    // changed one. An empty cell converts to 0, no priority.
    QList<int> priorities;
    for (int c = 1; c <= kEditorLanes; ++c)
        priorities << l.text(1, c).toInt();
    const QString lines = laneStringFromPriorities(priorities);
    GridModel &e = m_fgE->model();
    // The event's id, under which the string is stored. Rows sharing it are updated together, so
    // that choosing another of them later does not show the old priorities.
    const int code = e.rowData(m_row).toInt();
    // Every row of the code holds the string now stored for the code.
    for (int r = 1; r < e.rows(); ++r)
        if (e.rowData(r).toInt() == code)
            e.setText(r, ColLines, lines);
    QString error;
    if (!storeEventLanes(m_da, code, lines, &error))
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
}

// The column chooses the rule and the row the priority to mark. Column 0 has no rule, so the one
// shown last stays and only the marks are set anew.
void frmDCSZ::showRule(int row, int col)
{
    const GridModel &d = m_fgED->model();
    GridModel &gd = m_fgGD->model();
    if (col >= 1 && col < d.cols()) {
        m_ruleCol = col;
        m_lb2->setText(d.text(0, col));
        const QList<int> priorities = lanePriorities(d.text(kDcRuleStringRow, col));
        for (int lane = 1; lane <= kDcRuleLanes; ++lane)
            gd.setText(1, lane, priorities.at(lane - 1) > 0 ? QString::number(priorities.at(lane - 1)) : QString());
    }
    // Only rows 1 to 3 stand for a priority; the header and the hidden string row mark nothing.
    if (row < 1 || row >= kDcRuleStringRow)
        return;
    for (int lane = 1; lane <= kDcRuleLanes; ++lane) {
        // Several lanes can share a priority: with row 2 current and lanes 2 and 7 both showing 2,
        // both turn red. An empty lane counts as 0 and never matches. The other lanes are reset in
        // the same pass, which clears the marks of the previous row.
        const bool marked = gd.text(1, lane).toInt() == row;
        gd.setForeColor(1, lane, marked ? std::optional<QColor>(kDcMarked) : std::nullopt);
        gd.setBold(1, lane, marked);
    }
}
