// The heat window's entry panel frA: built for the round shown, a unit's athletes (or the
// group's relay teams) listed, and its current row kept in step with the heat grid. What it
// reads is scheduling/entrypanel.h; the changes made from it (placing, withdrawing, new
// athletes, marks) come with the late-entry work.
#include "scheduling/ui/frmfz.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The marker of the panel's current entrant.
const QString kFzPanelMarker = QStringLiteral("◆");

// The first row of the panel whose candidate (column 3's data) is the id; -1 for none.
int fzPanelRowOf(const GridModel &a, const QString &athID)
{
    if (athID.isEmpty())
        return -1;
    for (int r = a.fixedRows(); r < a.rows(); ++r)
        if (a.cellData(r, 3).toString() == athID)
            return r;
    return -1;
}

// The row the panel makes current: the entrant's, else the first in the round, else the first.
int fzPanelStartRow(const GridModel &a, const QString &athID)
{
    int row = fzPanelRowOf(a, athID);
    for (int r = a.fixedRows(); r < a.rows() && row < 0; ++r)
        if (a.bold(r, 4))
            row = r;
    return row < 0 ? a.fixedRows() : row;
}

} // namespace

void frmFZ::connectEntryPanel()
{
    connect(m_fraPanel->cpTeam(), &ComboPro::Change, this, &frmFZ::cpTeam_Change);
    connect(m_fgA, &GridView::afterRowColChange, this, &frmFZ::fgA_AfterRowColChange);
    connect(m_fgA, &GridView::keyPress, this, &frmFZ::fgA_KeyPress);
    connect(m_fgA, &GridView::keyPressEdit, this, &frmFZ::fgA_KeyPressEdit);
    connect(m_fgA, &GridView::beforeEdit, this, &frmFZ::fgA_BeforeEdit);
    connect(m_fgA, &GridView::comboCloseUp, this, &frmFZ::fgA_ComboCloseUp);
    connect(m_fgA, &GridView::afterScroll, this, [this](int oldTopRow, int, int, int) { GridKeepRow(*m_fgA, oldTopRow); });
    connect(m_fraPanel, &EntryPanelFrame::videoChosen, this, &frmFZ::muSZXGs_Click);
}

void frmFZ::BuildEntryPanel()
{
    if (m_mode == HeatWindowMode::Regroup)
        return;
    // 1.
    const bool wasLoading = m_loading;
    m_loading = true;
    QString error;
    const std::optional<EntryPanelSetup> read = readEntryPanel(m_da, m_round, bMltPerson, EventSex(), &error);
    if (!read) {
        m_loading = wasLoading;
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    // 2.
    m_panel = *read;
    m_panelBuilt = true;
    m_candidateID.clear();
    m_fraPanel->setMarkerRow(0);
    ComboPro *cpTeam = m_fraPanel->cpTeam();
    GridModel &a = m_fgA->model();
    // 5. The frame takes the layout's width; the divider and the heat grid follow it.
    m_fraPanel->applyLayout(m_panel.layout(m_ctx.BibClothDigits, m_specialRecruits));
    m_fgA->setEditable(!m_panel.teamEvent);
    if (m_panel.teamEvent) {
        // 3.
        cpTeam->hide();
        m_cmdDelAth->setEnabled(false);
        m_cmdAddAth->setEnabled(false);
        a.setColComboList(1, {});
        a.setColComboList(2, {});
        m_fraPanel->showRows(m_panel.rows, true);
        m_currentTeam = 0;
        m_loading = wasLoading;
        // The relay team of the selected heat cell, else the first bold row, else the first.
        if (a.rows() > 1)
            fgA_AfterRowColChange(0, 0, fzPanelStartRow(a, m_cellAthID), 4);
        else
            for (QPushButton *b : {cmdAddRes(), cmdCancelRes()})
                b->setEnabled(false);
        return;
    }
    // 4.
    m_cmdAddAth->setEnabled(true);
    a.setColComboList(2, m_panel.sexWord == QStringLiteral("男") || m_panel.sexWord == QStringLiteral("女")
                             ? QList<GridComboItem>{}
                             : QList<GridComboItem>{{QStringLiteral("男"), {}, {}}, {QStringLiteral("女"), {}, {}}});
    QList<GridComboItem> groups;
    if (m_panel.family.size() > 1)
        for (const PanelGroup &g : std::as_const(m_panel.family))
            groups << GridComboItem{g.gName, g.gID, {}};
    a.setColComboList(1, groups);
    cpTeam->Clear();
    int remembered = -1;
    for (int i = 0; i < m_panel.teams.size(); ++i) {
        cpTeam->AddItem(m_panel.teams.at(i).tName);
        cpTeam->setItemData(i, m_panel.teams.at(i).number);
        cpTeam->setItemSt(i, m_panel.teams.at(i).filter);
        if (remembered < 0 && !m_cellTeam.isEmpty() && m_panel.teams.at(i).tName == m_cellTeam)
            remembered = i;
    }
    cpTeam->show();
    // 6.–7. The loading is over before the unit is chosen: its rows take the heat cell's entrant.
    m_loading = wasLoading;
    if (m_panel.teams.isEmpty()) {
        m_fraPanel->showRows({}, false);
        for (QPushButton *b : {cmdAddRes(), cmdCancelRes(), m_cmdDelAth})
            b->setEnabled(false);
        return;
    }
    cpTeam->setListIndex(remembered < 0 ? 0 : remembered);
}

void frmFZ::cpTeam_Change()
{
    const int index = m_fraPanel->cpTeam()->ListIndex();
    if (!m_panelBuilt || m_panel.teamEvent || index < 0 || index >= m_panel.teams.size())
        return;
    const PanelTeam &team = m_panel.teams.at(index);
    m_currentTeam = team.number;
    // 1.–2.
    QString error;
    const std::optional<QList<PanelRow>> rows = readUnitCandidates(m_da, m_panel, team, m_ctx.BibClothDigits, &error);
    if (!rows) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    // 3.
    const bool wasLoading = m_loading;
    m_loading = true;
    m_fraPanel->setMarkerRow(0);
    m_candidateID.clear();
    m_fraPanel->showRows(*rows, false);
    m_loading = wasLoading;
    // 4.
    GridModel &a = m_fgA->model();
    if (rows->isEmpty()) {
        for (QPushButton *b : {cmdCancelRes(), cmdAddRes(), m_cmdDelAth})
            b->setEnabled(false);
        return;
    }
    fgA_AfterRowColChange(0, 0, fzPanelStartRow(a, m_cellAthID), 4);
}

void frmFZ::fgA_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol)
{
    Q_UNUSED(oldRow);
    Q_UNUSED(oldCol);
    GridModel &a = m_fgA->model();
    // 1.
    if (m_loading || newRow < a.fixedRows() || newRow >= a.rows() || newCol < 0 || newCol >= a.cols())
        return;
    const bool fromGrid = m_fgA->row() == newRow && m_fgA->col() == newCol;
    // 2.
    m_candidateID = a.cellData(newRow, 3).toString();
    if (m_panel.teamEvent)
        m_currentTeam = a.cellData(newRow, 1).toInt();
    const auto moveCursor = [&](int col) {
        if (m_fgA->row() == newRow && m_fgA->col() == col)
            return;
        const bool was = m_loading;
        m_loading = true;
        m_fgA->select(newRow, col);
        if (!m_fgA->rowIsVisible(newRow))
            m_fgA->setTopRow(newRow);
        m_loading = was;
    };
    // 4. A new row is filled from its group on; it stands for nobody yet.
    if (m_candidateID.isEmpty() && !m_panel.teamEvent) {
        int col = newCol;
        if (newCol > 2)
            for (int c = 1; c <= 3; ++c)
                if (a.text(newRow, c).isEmpty() && !a.colHidden(c) && a.colWidth(c) > 0) {
                    col = c;
                    break;
                }
        for (QPushButton *b : {cmdCancelRes(), cmdAddRes(), m_cmdDelAth})
            b->setEnabled(false);
        moveCursor(col);
        return;
    }
    const bool inRound = a.bold(newRow, 4);
    // 5. The marker "◆" goes with the current entrant; an unsaved row keeps its "*".
    if (inRound) {
        const int marker = m_fraPanel->markerRow();
        if (marker > 0 && marker < a.rows() && marker != newRow && a.text(marker, 0) == kFzPanelMarker)
            a.setText(marker, 0, QString());
        a.setText(newRow, 0, kFzPanelMarker);
        m_fraPanel->setMarkerRow(newRow);
    }
    // 6.
    if (!m_panel.teamEvent)
        m_cmdDelAth->setEnabled(true);
    // 7.
    if (inRound) {
        cmdCancelRes()->setEnabled(m_round.roundID != 9);
        cmdAddRes()->setEnabled(false);
        if (fromGrid) {
            // The heat grid follows without its own scroll handling moving the cell again.
            m_scrollSuspended = true;
            QString none;
            FindAthleteCell(m_candidateID, none);
            m_scrollSuspended = false;
        } else
            moveCursor(newCol);
        return;
    }
    // 8.
    cmdCancelRes()->setEnabled(false);
    // A relay team without an entry ("0") is a candidate too: placing it enters it. A
    // combined event's total round takes no changes here.
    const bool hasCandidate = !m_candidateID.isEmpty() && m_round.roundID != 9;
    cmdAddRes()->setEnabled(hasCandidate);
    if (hasCandidate)
        cmdAddRes()->setText((selectedCellIsFree() ? QStringLiteral("安排") : QStringLiteral("替换")) + QStringLiteral("参赛"));
    if (!fromGrid)
        moveCursor(newCol);
}

void frmFZ::fgA_KeyPress(int *key)
{
    if (m_fgA->col() == 3 && !panelNumberKeyPasses(*key))
        *key = 0;
}

void frmFZ::fgA_KeyPressEdit(int row, int col, int *key)
{
    Q_UNUSED(row);
    if (col != 4 || *key == 27)
        return;
    QLineEdit *editor = m_fgA->lineEditor();
    const QString text = editor ? editor->text() : m_fgA->editText();
    const QString selected = editor ? editor->selectedText() : QString();
    const QString clipboard = *key == 22 ? QGuiApplication::clipboard()->text() : QString();
    switch (panelNameKey(*key, text, selected, clipboard)) {
    case PanelNameKey::Take: return;
    case PanelNameKey::Drop: *key = 0; return;
    case PanelNameKey::RefusePaste:
        *key = 0;
        MsgBoxEx(PanelPasteTooLong, MsgInformation, QStringLiteral("提示"));
        return;
    }
}

void frmFZ::fgA_BeforeEdit(int row, int col, bool *cancel)
{
    // Relays are never edited here; an athlete's name is, and every cell of a new row but its
    // marks (set by double-click).
    const bool newRow = m_fgA->model().cellData(row, 3).toString().isEmpty();
    if (m_panel.teamEvent || !(col == 4 || (newRow && col >= 1 && col <= 3)))
        *cancel = true;
}

void frmFZ::fgA_ComboCloseUp(int row, int col, bool *finish)
{
    if (m_fgA->comboIndex() < 0)
        return;
    GridModel &a = m_fgA->model();
    *finish = false;
    if (!m_fgA->finishEdit(true))
        return;
    if (col == 1) {
        // The row belongs to the unit's row in the chosen group.
        const int gID = a.cellData(row, 1).toInt();
        a.setCellData(row, 1, gID * 1000 + m_currentTeam);
        m_fgA->select(row, a.text(row, 2).isEmpty() && a.colWidth(2) > 0 ? 2 : 3);
    } else if (col == 2)
        m_fgA->select(row, 3);
}

void frmFZ::muSZXGs_Click(int item)
{
    const QString name = panelVideoName(item);
    if (name.isEmpty())
        return;
    const QString path = m_ctx.AppPath + QStringLiteral("/Help/") + name;
    if (!QFile::exists(path + QStringLiteral(".mp4"))) {
        MsgBoxEx(panelMissingVideoText(path), MsgInformation, QStringLiteral("提示"));
        return;
    }
    m_imgV->setProperty("tag", path);
    if (m_context.services)
        m_context.services->PlayVideo(path);
}

bool frmFZ::selectedCellIsFree() const
{
    const int row = m_fgFZ->row(), col = m_fgFZ->col();
    if (!m_fgFZ->model().isValid(row, col) || !m_fgFZ->model().text(row, col).isEmpty())
        return false;
    return heatCellAt(row, col).heat > 0;
}

int frmFZ::panelRowOf(const QString &athID) const { return fzPanelRowOf(m_fgA->model(), athID); }
