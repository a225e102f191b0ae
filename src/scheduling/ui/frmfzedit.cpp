// The heat window's hand edits of the heats shown (heatedits.h writes them): two cells
// exchanged, a heat moved to another number, a heat added. The grid changes only after the
// write succeeded; a failed write shows why and the round is read again.
#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/gridmodel.h"
#include "platform/ui/gridview.h"
#include "scheduling/heatedits.h"
#include "scheduling/ui/frmfz.h"

bool frmFZ::SwapHeatCells(int r1, int c1, int r2, int c2, bool store)
{
    const WrappedCell w1 = heatCellAt(r1, c1);
    const WrappedCell w2 = heatCellAt(r2, c2);
    // Only between entrant lines of the heats.
    if (w1.heat < 1 || w2.heat < 1 || (w1.heat == w2.heat && w1.position == w2.position))
        return false;
    const HeatCell cell1 = m_grid.cell(w1.heat, w1.position);
    const HeatCell cell2 = m_grid.cell(w2.heat, w2.position);
    if (store) {
        // A heat whose results are being finished is not changed under it.
        int heatRow = -1;
        if (SgResultEnd(heatRow))
            return false;
        QString error;
        if (!storeHeatSwap(m_da, m_round, cell1.athID, {w1.heat, w1.position}, cell2.athID, {w2.heat, w2.position},
                           &error)) {
            MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
            reloadRoundAfterFailedEdit();
            return false;
        }
    }
    m_grid.setCell(w1.heat, w1.position, cell2);
    m_grid.setCell(w2.heat, w2.position, cell1);
    GridModel &g = m_fgFZ->model();
    g.setRedraw(false);
    g.setText(r1, c1, cell2.text);
    g.setCellData(r1, c1, cell2.athID == 0 ? QVariant() : QVariant(cell2.athID));
    g.setText(r2, c2, cell1.text);
    g.setCellData(r2, c2, cell1.athID == 0 ? QVariant() : QVariant(cell1.athID));
    g.setRedraw(true);
    return true;
}

bool frmFZ::moveHeatRow(int from, int to)
{
    if (MLpG || from == to || from < 1 || to < 1 || from > m_grid.heats() || to > m_grid.heats())
        return false;
    int heatRow = -1;
    if (SgResultEnd(heatRow))
        return false;
    QString error;
    if (!moveRoundHeat(m_da, m_round, from, to, &error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("提示"));
        return false;
    }
    m_grid.moveHeat(from, to);
    gridFromHeats();
    FormatHeatGrid(m_grid.numbered());
    return true;
}

void frmFZ::cmdAddRow_Click()
{
    if (MsgBoxEx(QStringLiteral("确定要增加小组吗？"), MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("提示"))
        != MsgYes)
        return;
    const int heat = m_grid.heats() + 1;
    QString error;
    if (!addRoundHeat(m_da, m_round, heat, &error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    m_grid.setHeats(heat);
    showGridAsBuilt(m_grid.numbered());
}

void frmFZ::reloadRoundAfterFailedEdit()
{
    if (m_mode == HeatWindowMode::NextRound)
        return; // the wizard's heats are not stored yet: its grid stands as it is
    m_loaded = false;
    cpXM_Change();
}
