/*
 * Lists the qualifying marks in an editable grid and stores them when the window closes.
 * LoadMarks() gives each mark a row, with its key as row data and its result mask in a hidden
 * column. An edited text is put in form through that mask, and StoreMarks() builds the list to
 * store from the keys and the mark texts alone. Nothing is written while the operator types, so
 * closing is the one save, and a save that does not succeed keeps the window open.
 */
#include "scheduling/ui/frmqu.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "meetdb/meetdb.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "scheduling/qualifyingmarks.h"
#include "scheduling/ui/schedulingwindows.h"
#include "setup/ui/setupgrid.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Twips, in the order of frmQu::Column; the 0 belongs to the hidden mask column. The constructor
// widens the others where a text needs more.
constexpr int kQuWidths[frmQu::ColumnCount] = {1005, 600, 2205, 1005, 0};
constexpr int kQuDesignWidth = 5400;
constexpr int kQuDesignHeight = 7200;
// Ctrl with a letter gives that letter's place in the alphabet as a character code, and V is the
// 22nd.
constexpr int kQuKeyCtrlV = 22;

} // namespace

QWidget *newFrmQu(const SchedulingWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    // The window has no parent, so the caller owns it. The changer is set before the window can be
    // closed, which is when StoreMarks() uses it.
    auto *window = new frmQu(*context.ctx, context.ctx->TheMeetDb->data(), context.services);
    window->setStandingsChanger(context.changeStandings);
    return window;
}

frmQu::frmQu(const AppContext &ctx, DataAccess &da, WindowServices *services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_da(da), m_services(services)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__及格标准"));

    m_fgQ = new GridView(this);
    GridModel &g = m_fgQ->model();
    g.setCols(ColumnCount);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    // Rows a little higher than the grid's least, so that Chinese text stands clear of the lines.
    g.setRowHeightMin(330);
    const QStringList titles{QStringLiteral("组别"), QString(), QStringLiteral("项目"), QStringLiteral("及格标准"),
                             QString()};
    for (int c = 0; c < ColumnCount; ++c) {
        g.setText(0, c, titles[c]);
        g.setColWidth(c, kQuWidths[c]);
        g.setAlignment(0, c, GridAlign::CenterCenter);
        // The mark column alone takes typing; the other texts only tell the operator which mark
        // the row holds.
        g.setColLocked(c, c != ColMark);
    }
    g.setColAlignment(ColGroup, GridAlign::LeftCenter);
    g.setColAlignment(ColSex, GridAlign::CenterCenter);
    g.setColAlignment(ColEvent, GridAlign::LeftCenter);
    g.setColAlignment(ColMark, GridAlign::CenterCenter);
    g.setColHidden(ColRF, true);
    g.setRowHeight(0, g.rowHeightMin() * 3 / 2);
    // A sex word merges only inside its group.
    g.setMergeMode(GridMergeMode::Restrict);
    g.setMergeCol(ColGroup, true);
    g.setMergeCol(ColSex, true);
    m_fgQ->setEditable(true);

    m_lbl = new QLabel(QStringLiteral("无及格赛！"), this);
    m_lbl->setAlignment(Qt::AlignCenter);
    m_lbl->setStyleSheet(QStringLiteral("color: red; font-size: 16pt; font-weight: bold"));
    m_lbl->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fgQ, 1, Qt::AlignHCenter);
    layout->addWidget(m_lbl, 1);

    connect(m_fgQ, &GridView::afterEdit, this, [this](int row, int col) {
        if (col != ColMark)
            return;
        GridModel &grid = m_fgQ->model();
        // The mask comes from the same row's hidden column, since each event may measure its
        // results in another form.
        grid.setText(row, col, QualifyingMarks::typedMark(grid.text(row, ColRF), grid.text(row, col)));
    });
    connect(m_fgQ, &GridView::keyPressEdit, this, [](int, int, int *key) {
        // Marks are typed under the mask; a pasted text could hold anything.
        if (*key == kQuKeyCtrlV)
            *key = 0;
    });
    connect(m_fgQ, &GridView::afterScroll, this,
            [this](int oldTopRow, int, int, int) { GridKeepRow(*m_fgQ, oldTopRow); });

    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    // The rows must be loaded before the columns are widened to their texts, and the grid's width
    // fitted after that.
    LoadMarks();
    widenColumnToTexts(*m_fgQ, ColGroup);
    widenColumnToTexts(*m_fgQ, ColSex);
    widenColumnToTexts(*m_fgQ, ColEvent);
    widenColumnToTexts(*m_fgQ, ColMark);
    fitGridWidth(*m_fgQ);
    // Without events the window keeps the size it would have with them.
    fixWindowSize(this, kQuDesignWidth, kQuDesignHeight);
}

frmQu::~frmQu() = default;

void frmQu::LoadMarks()
{
    GridModel &g = m_fgQ->model();
    const auto marks = QualifyingMarks::load(m_da);
    if (!marks)
        MsgBoxEx(msgLines({QStringLiteral("及格标准读取失败！"), m_da.lastError().text()}), MsgCritical,
                 QStringLiteral("错误"));
    m_fgQ->setRedraw(false);
    for (const QualifyingMark &mark : marks.value_or(QList<QualifyingMark>())) {
        const int r = g.rows();
        g.insertRow(r);
        g.setText(r, ColGroup, mark.gName.isEmpty() ? QStringLiteral(" ") : mark.gName);
        g.setText(r, ColSex, mark.sex);
        g.setText(r, ColEvent, QualifyingMarks::eventCaption(mark.event, mark.remark));
        g.setText(r, ColMark, mark.RQ);
        g.setText(r, ColRF, mark.RF);
        // The mask is needed twice: on the cell while typing, and as text in ColRF for typedMark()
        // after the edit.
        g.setCellEditMask(r, ColMark, mark.RF);
        // The key lets StoreMarks() name the mark without relying on the visible texts.
        g.setRowData(r, mark.key());
    }
    m_fgQ->setRedraw(true);
    showRowsOrNote(*m_fgQ, *m_lbl, ColMark);
}

bool frmQu::StoreMarks()
{
    const GridModel &g = m_fgQ->model();
    QList<StoredMark> marks;
    // Each row is handed over, changed or not; finding out what a change affects is left to
    // storeChange().
    for (int r = g.fixedRows(); r < g.rows(); ++r)
        marks << StoredMark{g.rowData(r).toInt(), g.text(r, ColMark)};
    QString error;
    // A standard of a round that was marked already: its qualifiers and points follow, asked
    // when a finished round changes.
    const StandingsChange change = QualifyingMarks::storeChange(m_da, marks);
    // With no round affected the marks are stored directly. Otherwise makeStandingsChange() takes
    // over, and store() is not called from here.
    const StandingsChangeOutcome outcome = change.rounds.isEmpty()
                                               ? (QualifyingMarks::store(m_da, marks, &error) ? StandingsChangeOutcome::Done
                                                                                              : StandingsChangeOutcome::Failed)
                                               : makeStandingsChange(m_da, m_changeStandings, change, &error);
    if (outcome == StandingsChangeOutcome::Done)
        return true;
    // An outcome that is neither Done nor Failed brings no box here but still returns false, so
    // the window stays open.
    if (outcome == StandingsChangeOutcome::Failed)
        MsgBoxEx(msgLines({QStringLiteral("及格标准未能保存！"), error}), MsgCritical, QStringLiteral("错误"));
    return false;
}

void frmQu::closeEvent(QCloseEvent *event)
{
    // The value still in the editor counts as typed.
    m_fgQ->finishEdit(true);
    // The marks stay on screen when they could not be stored, so that none is lost.
    if (!StoreMarks()) {
        event->ignore();
        return;
    }
    // Reached only after a successful save; until then the window stays in use, and its help views
    // with it.
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
}
