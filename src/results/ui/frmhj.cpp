/*
 * Lets the operator edit the height plans of the vertical jumps in a grid, one heat to a row, and
 * stores them when the window closes. loadRows fills the cells once, and from then on the cells
 * hold the working copy; rowHeights and setRowHeights carry a row out of it and back. Edits in a
 * cell pass through beforeEdit, validateEdit and afterEdit, the menu's changes through the mnu
 * methods, and both ask mayChangeRow first. closeEvent ends an open edit, calls storePlans and
 * keeps the window open unless that succeeds.
 */
#include "results/ui/frmhj.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "meetdb/meetdb.h"
#include "online/zevxmlhttp.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "results/heightplans.h"
#include "setup/ui/setupgrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Twips, indexed by the columns before ColH1, so a new caption column needs its width here too.
constexpr int kHjCaptionWidths[frmHJ::ColH1] = {1155, 405, 2070, 630};
constexpr int kHjHeightWidth = 555;
constexpr int kHjKeyCtrlV = 22;
const QColor kHjRed(Qt::red);

} // namespace

// The window keeps references to the context and to the open meet's data, so it must be gone
// before either of them is.
QWidget *newFrmHJ(const ResultsWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmHJ(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

frmHJ::frmHJ(AppContext &ctx, DataAccess &da, const ResultsWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_da(da), m_context(context)
{
    setWindowTitle(m_ctx.SoftTitle + QStringLiteral("__高度项目升高计划"));

    m_fgH = new GridView(this);
    GridModel &g = m_fgH->model();
    g.setCols(ColumnCount);
    g.setRows(1);
    g.setFixedRows(1);
    // The captions stay in view while the heights scroll.
    g.setFixedCols(ColH1);
    g.setRowHeightMin(330);
    const QStringList titles{QStringLiteral("组别"), QString(), QStringLiteral("项目"), QStringLiteral("小组")};
    for (int c = 0; c < ColumnCount; ++c) {
        const bool height = c >= ColH1;
        // Column 4 (ColH1) becomes H1 and column 33, the last, H30. The titles list has four
        // entries and is only read for the columns before ColH1.
        g.setText(0, c, height ? QStringLiteral("H%1").arg(c - ColH1 + 1) : titles[c]);
        g.setColWidth(c, height ? kHjHeightWidth : kHjCaptionWidths[c]);
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setColAlignment(c, c == ColEvent ? GridAlign::LeftCenter : GridAlign::CenterCenter);
        if (height)
            g.setColEditMask(c, QStringLiteral("#.##"));
    }
    // One and a half rows: 330 * 3 / 2 = 495 twips. The minimum has to be set before this line
    // reads it.
    g.setRowHeight(0, g.rowHeightMin() * 3 / 2);
    g.setMergeMode(GridMergeMode::Restrict);
    g.setMergeCol(ColGroup, true);
    g.setMergeCol(ColSex, true);
    m_fgH->setEditable(true);

    m_lbl = new QLabel(QStringLiteral("无数据！"), this);
    m_lbl->setAlignment(Qt::AlignCenter);
    m_lbl->setStyleSheet(QStringLiteral("color: red; font-size: 16pt; font-weight: bold"));
    m_lbl->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fgH, 1);
    layout->addWidget(m_lbl, 1);

    // The menu "高度编辑"; the cloud item only where the meet publishes online.
    m_menu = new QMenu(QStringLiteral("高度编辑"), this);
    m_items[CopyAbove] = m_menu->addAction(QStringLiteral("复制上一行"), this, &frmHJ::mnuCopyAbove);
    m_items[ClearRow] = m_menu->addAction(QStringLiteral("清除当前行"), this, &frmHJ::mnuClearRow);
    m_menu->addSeparator();
    m_items[DeleteHeight] = m_menu->addAction(QStringLiteral("删除高度"), this, &frmHJ::mnuDeleteHeight);
    m_items[InsertHeight] = m_menu->addAction(QStringLiteral("插入高度"), this, &frmHJ::mnuInsertHeight);
    if (!m_ctx.GameCode.isEmpty()) {
        m_cloudSeparator = m_menu->addSeparator();
        m_items[CloudUpdate] =
            m_menu->addAction(QStringLiteral("本行升高计划 更新到 云服务端"), this, &frmHJ::mnuCloudUpdate);
        // Made only for a meet with a web code. Without one m_http and the cloud item stay null,
        // so users of http() and menuItem(CloudUpdate) must expect null.
        m_http = m_context.createHttpClient ? m_context.createHttpClient(this) : new ZEVxmlHttp(m_ctx, this);
        connect(m_http, &ZEVxmlHttp::AuthEnd, this, &frmHJ::AuthEnd);
    }

    connect(m_fgH, &GridView::afterRowColChange, this, [this](int oldRow, int oldCol, int newRow, int newCol) {
        if (oldRow != newRow)
            markRow(oldRow, newRow);
        if (oldCol != newCol)
            markCol(oldCol, newCol);
    });
    // The menu's methods work on the grid's current cell, so a press of any button first moves the
    // selection to the cell under the mouse. The headings and the caption columns are left alone.
    connect(m_fgH, &GridView::beforeMouseDown, this, [this](Qt::MouseButton button, int row, int col, bool *) {
        if (row < 1 || col < ColH1)
            return;
        if (row != m_fgH->row() || col != m_fgH->col())
            m_fgH->select(row, col);
        // Asked again after select: the menu opens only if the pressed cell really became the
        // current one, or its items would change another cell.
        if (button == Qt::RightButton && row == m_fgH->row() && col == m_fgH->col()) {
            renewMenu();
            m_menu->popup(QCursor::pos());
        }
    });
    connect(m_fgH, &GridView::beforeEdit, this, &frmHJ::beforeEdit);
    connect(m_fgH, &GridView::validateEdit, this, &frmHJ::validateEdit);
    connect(m_fgH, &GridView::afterEdit, this, &frmHJ::afterEdit);
    connect(m_fgH, &GridView::keyPressEdit, this, [](int, int, int *key) {
        // Heights are typed under the mask; a pasted text could hold anything.
        if (*key == kHjKeyCtrlV)
            *key = 0;
        else if (*key == '-')
            *key = '0';
    });

    // The menu from the keyboard too, at the current cell.
    auto *menuKey = new QAction(this);
    menuKey->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    menuKey->setShortcutContext(Qt::WindowShortcut);
    addAction(menuKey);
    connect(menuKey, &QAction::triggered, this, [this] {
        if (m_fgH->row() < 1 || m_fgH->col() < ColH1 || m_fgH->isEditing())
            return;
        renewMenu();
        m_menu->popup(m_fgH->viewport()->mapToGlobal(m_fgH->cellRect(m_fgH->row(), m_fgH->col()).bottomLeft()));
    });

    // The rows come before the widths below, since widenColumnToTexts measures the texts that are
    // in the grid.
    loadRows();
    // The design's widths are where the columns start: none cuts its captions or a height.
    for (const int c : {int(ColGroup), int(ColEvent), int(ColHeat)})
        widenColumnToTexts(*m_fgH, c);
    // "0.00" stands for any height of that form, such as 1.85; with 12 pixels added it gives the
    // least width in the grid's font. The loop below takes the larger of this and the design's 555
    // twips.
    const int heightWidth = pixelsToTwips(QFontMetrics(m_fgH->font()).horizontalAdvance(QStringLiteral("0.00")) + 12);
    for (int c = ColH1; c < ColumnCount; ++c)
        g.setColWidth(c, std::max(kHjHeightWidth, heightWidth));

    // As wide as the grid where the screen allows, centred.
    int widthTwips = 0;
    for (int c = 0; c < ColumnCount; ++c)
        widthTwips += g.colWidth(c);
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1400, 1000);
    const int frame = 2 * layout->contentsMargins().left() + m_fgH->verticalScrollBar()->sizeHint().width() + 8;
    // At the design's widths the columns come to 4260 + 30 * 555 = 20910 twips. Where that is more
    // than the screen holds, the window stops 40 pixels short of the screen's width and the
    // heights scroll.
    const int w = std::min(twipsToPixels(widthTwips) + frame, screen.width() - 40);
    const int h = std::min(twipsToPixels(9000), screen.height() - 80);
    resize(w, h);
    move(screen.center() - QPoint(w / 2, h / 2));
}

// Defined here because the header only forward-declares ZEVxmlHttp, and the member pointing to it
// is destroyed with the full type in sight.
frmHJ::~frmHJ() = default;

// Null for a meet without a web code, and again once closeEvent has deleted the client.
ZEVxmlHttp *frmHJ::http() const
{
    return m_http;
}

// Only appends, so it counts on a grid that holds nothing but its heading row. A failed read is
// told in a box and then treated like an empty list: the grid gives way to the note.
void frmHJ::loadRows()
{
    QString error;
    const std::optional<QList<HeightPlanRow>> rows = loadHeightPlans(m_da, &error);
    if (!rows)
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    GridModel &g = m_fgH->model();
    m_fgH->setRedraw(false);
    for (const HeightPlanRow &row : rows.value_or(QList<HeightPlanRow>())) {
        const int r = g.rows();
        g.insertRow(r);
        g.setText(r, ColGroup, row.gName);
        // The heat's key travels in the group cell's data. The lock check, the cloud update and
        // storePlans all find the heat through it, so the cell's data must stay when its text
        // changes.
        g.setCellData(r, ColGroup, row.key());
        g.setText(r, ColSex, row.sex);
        g.setText(r, ColEvent, row.caption);
        g.setText(r, ColHeat, row.heatCaption());
        setRowHeights(r, row.heights);
    }
    m_fgH->setRedraw(true);
    const bool any = g.rows() > 1;
    m_fgH->setVisible(any);
    m_lbl->setVisible(!any);
    if (any) {
        m_fgH->select(1, ColH1);
        // -1 stands for no former row or column, so that only the new one is coloured.
        markRow(-1, 1);
        markCol(-1, ColH1);
        m_fgH->setFocus();
    }
}

// The list has one entry for each height column, empty cells included, so entry i always belongs
// to column ColH1 + i.
QStringList frmHJ::rowHeights(int row) const
{
    QStringList heights;
    for (int c = ColH1; c < ColumnCount; ++c)
        heights << m_fgH->model().text(row, c);
    return heights;
}

// Both the cloud update and storePlans take the plan from here, so the service and the meet's data
// get the same text for the same cells.
QString frmHJ::rowPlan(int row) const
{
    return heightPlan(rowHeights(row));
}

// A list shorter than kHeightCount blanks the cells after its end, and an empty list clears the
// row. The loop does not look at ColumnCount, so kHeightCount has to agree with the 30 height
// columns.
void frmHJ::setRowHeights(int row, const QStringList &heights)
{
    GridModel &g = m_fgH->model();
    for (int i = 0; i < kHeightCount; ++i)
        g.setText(row, ColH1 + i, i < heights.size() ? heights.at(i) : QString());
}

// Colours the caption cells only. The old row is set back before the new one is marked, so a call
// with the same row twice still ends in red. Rows outside the list, such as -1 or the heading, are
// skipped.
void frmHJ::markRow(int oldRow, int newRow)
{
    GridModel &g = m_fgH->model();
    for (int c = 0; c < ColH1; ++c) {
        if (oldRow >= 1 && oldRow < g.rows())
            g.setForeColor(oldRow, c, QColor(Qt::black));
        if (newRow >= 1 && newRow < g.rows())
            g.setForeColor(newRow, c, kHjRed);
    }
}

void frmHJ::markCol(int oldCol, int newCol)
{
    GridModel &g = m_fgH->model();
    if (oldCol >= ColH1 && oldCol < ColumnCount)
        g.setForeColor(0, oldCol, std::nullopt);
    if (newCol >= ColH1 && newCol < ColumnCount)
        g.setForeColor(0, newCol, kHjRed);
}

// Has to run before the menu opens, as nothing else keeps the items up to date. Row 1 has only the
// heading above it and cannot copy. Deleting and inserting need a filled cell, so an insertion
// cannot start beyond the last height and leave a gap.
void frmHJ::renewMenu()
{
    const int row = m_fgH->row();
    const int col = m_fgH->col();
    const bool filled = row >= 1 && col >= ColH1 && !m_fgH->model().text(row, col).isEmpty();
    m_items[CopyAbove]->setEnabled(row > 1);
    m_items[DeleteHeight]->setEnabled(filled);
    m_items[InsertHeight]->setEnabled(filled);
}

// heightPlanLocked has three answers: no value means the read failed and the change is refused, an
// empty text means the row is free, and any other text is the reason shown. It is asked anew at
// each change, so a heat finished while this window is open is noticed.
bool frmHJ::mayChangeRow(int row)
{
    QString error;
    const std::optional<QString> locked = heightPlanLocked(m_da, m_fgH->model().cellData(row, ColGroup).toString(), &error);
    if (!locked) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return false;
    }
    if (locked->isEmpty())
        return true;
    MsgBoxEx(*locked, MsgInformation, TypedRefusalTitle);
    return false;
}

// The lock is asked before the gap, so a finished heat gives its own reason. With H1 at 1.50 and
// the rest empty, H2 may be typed but H3 may not; H1 has no cell before it to ask about.
void frmHJ::beforeEdit(int row, int col, bool *cancel)
{
    // A finished heat's attempts stand at the heights they were jumped at.
    if (!mayChangeRow(row)) {
        *cancel = true;
        return;
    }
    // Heights are set from H1 on without gaps.
    if (col > ColH1 && m_fgH->model().text(row, col - 1).isEmpty()) {
        MsgBoxEx(QStringLiteral("请先设置好前一高度后，再设置本高度！"), MsgInformation, MsgTitleNote);
        *cancel = true;
    }
}

// Judges the text in the editor, while the neighbours come from the cells. Setting cancel refuses
// the text; putting the old text back with setEditText withdraws the entry and lets the edit end.
void frmHJ::validateEdit(int row, int col, bool *cancel)
{
    const GridModel &g = m_fgH->model();
    const QString height = typedHeight(m_fgH->editText());
    // An emptied cell passes: it closes the gap after the edit.
    if (height == QLatin1String("0.00"))
        return;
    if (!isHeightText(height)) {
        MsgBoxEx(QStringLiteral("高度应为 米 数，如 1.85"), MsgInformation, MsgTitleNote);
        *cancel = true;
        return;
    }
    const QString old = g.text(row, col);
    const QString left = col > ColH1 ? g.text(row, col - 1) : QString();
    // An equal height is questioned as well: after 1.80 both 1.75 and 1.80 bring the box, and 1.85
    // passes.
    if (!left.isEmpty() && compareHeights(left, height) >= 0) {
        if (MsgBoxEx(QStringLiteral("应高于前一高度\r\n\r\n取消该高度设置吗？"), MsgYesNo | MsgQuestion | MsgDefaultButton2,
                     MsgTitleNote) != MsgYes) {
            *cancel = true;
            return;
        }
        m_fgH->setEditText(old);
    }
    // The checks run on after a withdrawal, still with the typed height. In a rising row a height
    // not above its left neighbour lies below its right one, so the operator is not asked twice.
    const QString right = col + 1 < ColumnCount ? g.text(row, col + 1) : QString();
    if (!right.isEmpty() && compareHeights(right, height) <= 0) {
        if (MsgBoxEx(QStringLiteral("应低于后一高度\r\n\r\n取消该高度设置吗？"), MsgYesNo | MsgQuestion, MsgTitleNote)
            == MsgYes)
            m_fgH->setEditText(old);
        else
            *cancel = true;
    }
}

// Writes the height back in the form typedHeight gives it, since validateEdit only looked at that
// form. Both "0.00" and an empty text leave the cell blank.
void frmHJ::afterEdit(int row, int col)
{
    GridModel &g = m_fgH->model();
    QString height = typedHeight(g.text(row, col));
    if (height == QLatin1String("0.00") || height.isEmpty())
        height.clear();
    g.setText(row, col, height);
    // An emptied cell closes the gap: the heights after it move up.
    if (height.isEmpty() && col + 1 < ColumnCount && !g.text(row, col + 1).isEmpty()) {
        // Reached only if a height follows the emptied cell; emptying the last one leaves no gap
        // and shows no box.
        MsgBoxEx(QStringLiteral("未设置有效高度\r\n\r\n后面高度自动依次前移"), MsgInformation, MsgTitleNote);
        // With 1.50, 1.55 and 1.60 in the row, emptying H2 (column 5) deletes entry 5 - 4 = 1 and
        // leaves 1.50 and 1.60.
        QStringList heights = rowHeights(row);
        deleteHeight(heights, col - ColH1);
        setRowHeights(row, heights);
    }
}

// Replaces the whole row, so blanks above also blank cells here. Only the receiving row's lock
// matters. Row 1 is left out because the captions H1 to H30 would be copied as heights.
void frmHJ::mnuCopyAbove()
{
    const int row = m_fgH->row();
    if (row > 1 && mayChangeRow(row))
        setRowHeights(row, rowHeights(row - 1));
}

// The row and its key stay, so closing the window stores an empty plan for this heat.
void frmHJ::mnuClearRow()
{
    if (m_fgH->row() >= 1 && mayChangeRow(m_fgH->row()))
        setRowHeights(m_fgH->row(), QStringList());
}

// mayChangeRow stands last in the condition because it may show a box, which would be out of place
// when no height cell is current.
void frmHJ::mnuDeleteHeight()
{
    const int row = m_fgH->row();
    const int col = m_fgH->col();
    if (row < 1 || col < ColH1 || !mayChangeRow(row))
        return;
    QStringList heights = rowHeights(row);
    deleteHeight(heights, col - ColH1);
    setRowHeights(row, heights);
}

void frmHJ::mnuInsertHeight()
{
    const int row = m_fgH->row();
    const int col = m_fgH->col();
    if (row < 1 || col < ColH1 || !mayChangeRow(row))
        return;
    QStringList heights = rowHeights(row);
    insertHeight(heights, col - ColH1);
    setRowHeights(row, heights);
    // The editor opens on the cell just made free, so the new height goes through the same checks
    // against its neighbours. If the edit ends empty, afterEdit moves the later heights back.
    m_fgH->startEdit(row, col);
}

// Sends the cells as they stand, including changes not yet stored here, and stores nothing itself.
// The answer arrives in AuthEnd.
void frmHJ::mnuCloudUpdate()
{
    const int row = m_fgH->row();
    if (row < 1 || !m_http)
        return;
    const QString plan = rowPlan(row);
    if (plan.isEmpty()) {
        MsgBoxEx(QStringLiteral("升高计划为空，不能更新到云服务端！"), MsgInformation, MsgTitleNote);
        return;
    }
    // Empty account fields: the meet's online account.
    QString user;
    QString password;
    m_http->Auth(cloudPlanScript(), kCloudPlanCode,
                 cloudPlanBody(m_fgH->model().cellData(row, ColGroup).toString(), plan), &user, &password, true,
                 kCloudPlanTimeoutMs);
}

void frmHJ::AuthEnd(int Code, const QString &Msg)
{
    // Only the service's acceptance is told; a refusal or a failure shows nothing (the plan is
    // stored here when the window closes all the same).
    if (Code == kCloudPlanCode)
        MsgBoxEx(Msg, MsgInformation, MsgTitleNote);
}

// Hands over the rows in one call, unchanged ones included, and returns true only for the outcome
// Stored.
bool frmHJ::storePlans()
{
    const GridModel &g = m_fgH->model();
    QList<StoredHeightPlan> plans;
    for (int r = g.fixedRows(); r < g.rows(); ++r)
        plans << StoredHeightPlan{g.cellData(r, ColGroup).toString(), rowPlan(r)};
    QString error;
    const HeightPlansStore stored = storeHeightPlansGuarded(m_da, plans, &error);
    switch (stored.outcome) {
    case HeightPlansOutcome::Stored: return true;
    case HeightPlansOutcome::Failed:
        MsgBoxEx(QStringLiteral("升高计划未能保存！\r\n\r\n") + error, MsgCritical, QStringLiteral("错误"));
        return false;
    case HeightPlansOutcome::Declined:
    case HeightPlansOutcome::Refused: break;
    }
    // The heats asked about show their plans as stored again; the window stays for the rest.
    const std::optional<QList<HeightPlanRow>> rows = loadHeightPlans(m_da, &error);
    // Only the rows named in stored.guarded are overwritten; the others keep what was typed and
    // are offered again at the next close. If the plans cannot be read again, the list is empty
    // and no row changes.
    for (const HeightPlanRow &row : rows.value_or(QList<HeightPlanRow>()))
        if (stored.guarded.contains(row.key()))
            for (int r = g.fixedRows(); r < g.rows(); ++r)
                if (g.cellData(r, ColGroup).toString() == row.key())
                    setRowHeights(r, row.heights);
    return false;
}

// The open edit must end before storePlans, which reads the cells and would miss a height still in
// the editor.
void frmHJ::closeEvent(QCloseEvent *event)
{
    // The height still in the editor counts as typed.
    m_fgH->finishEdit(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool stored = storePlans();
    QApplication::restoreOverrideCursor();
    // The plans stay on screen when they could not be stored, so that none is lost.
    if (!stored) {
        event->ignore();
        return;
    }
    // Goes only after the plans are stored, because a window that stays open still needs its
    // client. The pointer turns null by itself, so a second close deletes nothing.
    delete m_http.data();
    if (m_context.services)
        m_context.services->CloseHelpViews();
    event->accept();
}
