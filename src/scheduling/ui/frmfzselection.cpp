// The heat grid's selection in the heat window: the selected cell in its colour with its
// team's other cells in red, one cell selected at a time, header lines of the wrapped display
// out of reach, and the entry panel (and after a next-round grouping result entry's grid)
// following the entrant selected.
#include "scheduling/ui/frmfz.h"

#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

#include <QPushButton>

namespace {

// The selected cell's back colour (red 49, green 106, blue 197) and its text.
const QColor kFzSelectedBack(49, 106, 197);
const QColor kFzSelectedText(Qt::white);
const QColor kFzTeamText(Qt::red);

} // namespace

void frmFZ::connectHeatSelection()
{
    connect(m_fgFZ, &GridView::afterRowColChange, this, &frmFZ::fgFZ_AfterRowColChange);
    // In the wrapped display the header lines (in the fixed-cell colour) cannot be entered.
    connect(m_fgFZ, &GridView::beforeRowColChange, this, [this](int, int, int newRow, int newCol, bool *cancel) {
        const GridModel &g = m_fgFZ->model();
        if (MLpG && g.isValid(newRow, newCol) && g.backColor(newRow, newCol) == g.fixedBackColor())
            *cancel = true;
    });
    // One cell is selected at a time.
    connect(m_fgFZ, &GridView::selChange, this, [this] {
        const QRect sel = m_fgFZ->selection();
        if (sel.width() > 1 || sel.height() > 1)
            m_fgFZ->setSelection(m_fgFZ->row(), m_fgFZ->col(), m_fgFZ->row(), m_fgFZ->col());
    });
    connect(m_fgFZ, &GridView::afterScroll, this, [this](int oldTopRow, int, int, int) {
        if (!m_scrollSuspended)
            GridKeepRow(*m_fgFZ, oldTopRow);
    });
}

void frmFZ::selectHeatCell(int row, int col)
{
    if (m_fgFZ->row() == row && m_fgFZ->col() == col)
        fgFZ_AfterRowColChange(row, col, row, col);
    else
        m_fgFZ->select(row, col);
}

void frmFZ::fgFZ_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol)
{
    GridModel &g = m_fgFZ->model();
    if (m_loading || g.rows() < 2 || g.cols() < 2)
        return;
    // 1.
    g.setRedraw(false);
    // 2. The cell left: its own colour again (a header line keeps the fixed colour).
    if (g.isValid(oldRow, oldCol) && !(oldRow == newRow && oldCol == newCol)) {
        if (g.backColor(oldRow, oldCol) != g.fixedBackColor())
            g.setBackColor(oldRow, oldCol, std::nullopt);
        if (!g.text(oldRow, oldCol).isEmpty())
            g.setForeColor(oldRow, oldCol, kFzTeamText);
    }
    // 3.
    const bool current = m_fgFZ->row() == newRow && m_fgFZ->col() == newCol;
    const bool valid = g.isValid(newRow, newCol);
    const QString text = valid ? g.text(newRow, newCol) : QString();
    if (valid) {
        g.setBackColor(newRow, newCol, kFzSelectedBack);
        if (!text.isEmpty()) {
            m_cellTeam = heatCellTeam(text);
            for (int r = 0; r < g.rows(); ++r)
                for (int c = 0; c < g.cols(); ++c)
                    g.setForeColor(r, c, heatCellOfTeam(g.text(r, c), m_cellTeam) && !(r == newRow && c == newCol)
                                             ? std::optional<QColor>(kFzTeamText)
                                             : std::nullopt);
            g.setForeColor(newRow, newCol, kFzSelectedText);
            m_cellAthID = g.cellData(newRow, newCol).toString();
        } else {
            m_cellTeam.clear();
            m_cellAthID.clear();
        }
        // Into view: a cell out of view leads; one that mostly hangs past the edge moves in a step.
        if (m_fgFZ->isVisible()) {
            const QRect cell = m_fgFZ->cellRect(newRow, newCol);
            const QRect view = m_fgFZ->viewport()->rect();
            const int left = heatCellViewStart(m_fgFZ->leftCol(), newCol, cell.left(), cell.width(), view.width(),
                                               m_fgFZ->colIsVisible(newCol));
            const int top = heatCellViewStart(m_fgFZ->topRow(), newRow, cell.top(), cell.height(), view.height(),
                                              m_fgFZ->rowIsVisible(newRow));
            if (left != m_fgFZ->leftCol() && newCol >= g.fixedCols())
                m_fgFZ->setLeftCol(left);
            if (top != m_fgFZ->topRow() && newRow >= g.fixedRows())
                m_fgFZ->setTopRow(top);
        }
    }
    // 4. The panel follows the entrant the user moved to.
    if (!text.isEmpty() && current && m_panelBuilt) {
        if (m_panel.teamEvent) {
            const int row = panelRowOf(m_cellAthID);
            if (row > 0)
                fgA_AfterRowColChange(0, 0, row, 4);
        } else {
            ComboPro *cpTeam = m_fraPanel->cpTeam();
            if (cpTeam->Text() != m_cellTeam)
                cpTeam->setText(m_cellTeam); // the panel reloads its rows
            const int row = panelRowOf(m_cellAthID);
            if (row > 0)
                fgA_AfterRowColChange(0, 0, row, 4);
        }
    }
    if (text.isEmpty() && m_panelBuilt) {
        if (cmdAddRes()->isEnabled())
            cmdAddRes()->setText(QStringLiteral("安排参赛"));
        cmdCancelRes()->setEnabled(false);
    }
    // 5.
    if (valid && !current) {
        const bool was = m_loading;
        m_loading = true;
        m_fgFZ->select(newRow, newCol);
        m_loading = was;
    }
    // 6. After a next-round grouping result entry's grid follows the entrant.
    if (!m_handOver.FZMode.isEmpty() && !m_cellAthID.isEmpty() && !text.isEmpty() && m_context.resultEntry)
        m_context.resultEntry->followAthlete(m_cellAthID.toLongLong());
    // 7.
    g.setRedraw(true);
}

void frmFZ::FindAthleteCell(const QString &athID, QString &newText)
{
    GridModel &g = m_fgFZ->model();
    const int row = m_fgFZ->row(), col = m_fgFZ->col();
    // 1.
    int foundRow = -1, foundCol = -1;
    const bool here = g.isValid(row, col) && g.cellData(row, col).toString() == athID;
    if (!here)
        for (int r = 1; r < g.rows() && foundRow < 0; ++r)
            for (int c = 1; c < g.cols(); ++c)
                if (g.cellData(r, c).isValid() && g.cellData(r, c).toString() == athID) {
                    foundRow = r;
                    foundCol = c;
                    break;
                }
    // 2.
    if (!newText.isEmpty() && g.isValid(row, col))
        g.setText(row, col, newText);
    // 3.
    if (foundRow >= 0)
        fgFZ_AfterRowColChange(row, col, foundRow, foundCol);
}
