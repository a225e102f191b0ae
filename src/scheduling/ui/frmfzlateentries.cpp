// The heat window's changes during the meet, made from the entry panel: placing a candidate in
// the selected heat cell or in place of its entrant, and withdrawing an entrant, after the
// limit checks. What is written lives in scheduling/lateentries.h.
#include "scheduling/ui/frmfz.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "scheduling/lateentries.h"

#include <QPushButton>

namespace {

// Carries a change from the panel's current row and the selected heat cell into the stored round,
// then brings the window into line with it. Both button handlers run their guards first, hand the
// change to placeLateEntry or withdrawLateEntry, and alter the entrants shown only after that call
// succeeds. The limit checks return true to stop a placement. The handlers patch the two grids,
// m_candidateID, m_cellAthID and m_cellTeam by hand instead of reloading, so these must stay in
// agreement for the next click or selection change.
const QColor kFzLateSelectedText(Qt::white);

} // namespace

void frmFZ::connectLateEntries()
{
    connect(cmdAddRes(), &QPushButton::clicked, this, &frmFZ::cmdAddRes_Click);
    connect(cmdCancelRes(), &QPushButton::clicked, this, &frmFZ::cmdCancelRes_Click);
    connectAthleteEdits();
}

// True would stop the calling handler; the only work here is turning a row of -1 into the heat
// grid's current row.
bool frmFZ::SgResultEnd(int &row)
{
    // What a change would take from a heat's results is asked where the change is written:
    // each verb of lateentries.h refuses, or asks naming the results, through its guard of
    // typed rows, before it writes anything.
    if (row == -1)
        row = m_fgFZ->row();
    return false;
}

// Both boxes must be answered Yes; the second appears only after a Yes in the first. The third
// button, Cancel, is the default, so a stray Enter does not exceed a limit.
bool frmFZ::askLimitTwice(const QString &question)
{
    const long style = MsgYesNoCancel | MsgQuestion | MsgDefaultButton3;
    return MsgBoxEx(question, style, QStringLiteral("提示")) == MsgYes
           && MsgBoxEx(question, style, QStringLiteral("再次确认")) == MsgYes;
}

// Returns true to stop the placement: when the counts cannot be read, or when a limit question was
// raised and not confirmed twice.
bool frmFZ::CheckAthleteEventLimit()
{
    const GridModel &a = m_fgA->model();
    const int row = m_fgA->row();
    QString error;
    const std::optional<AthleteEventCounts> counts = countAthleteEvents(m_da, m_candidateID.toLongLong(), &error);
    if (!counts) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return true;
    }
    // The limits of the group of the row's unit.
    const int gID = a.cellData(row, 1).toInt() / 1000;
    // Column 1 holds group * 1000 + unit number, so 12003 is unit 3 of group 12 and the division
    // gives 12. If no group of the family matches, the panel's own group supplies the limits.
    PanelGroup group = m_panel.group;
    for (const PanelGroup &g : std::as_const(m_panel.family))
        if (g.gID == gID)
            group = g;
    const bool men = a.text(row, 2) == QStringLiteral("男");
    const std::optional<QString> question =
        athleteEventLimitQuestion(m_panel.outsideLimits, men ? group.aLES0 : group.aLES1, group.qndxN, *counts, m_round.roundID);
    return question && !askLimitTwice(*question);
}

// Returns true to stop, as the athlete check does. Without a valid unit chosen in the combo there
// is nothing to count against, and the placement goes on.
bool frmFZ::CheckEventTeamLimit()
{
    const int index = m_fraPanel->cpTeam()->ListIndex();
    if (index < 0 || index >= m_panel.teams.size())
        return false;
    const QString sex = m_fgA->model().text(m_fgA->row(), 2);
    QString error;
    const std::optional<EventTeamCounts> counts =
        countUnitEntries(m_da, m_panel, m_panel.teams.at(index).filter, m_candidateID.toLongLong(), sex, &error);
    if (!counts) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return true;
    }
    // The group's limit is picked by the panel's sex word, not by the athlete's own sex, which is
    // passed on separately.
    const int groupLimit = m_panel.sexWord == QStringLiteral("男") ? m_panel.group.eLRS0 : m_panel.group.eLRS1;
    const QStringList parts = eventTeamLimitParts(m_panel.limits, m_panel.sexWord, sex, groupLimit, *counts);
    return !parts.isEmpty() && !askLimitTwice(eventTeamLimitQuestion(parts));
}

void frmFZ::cmdAddRes_Click()
{
    int heatRow = -1;
    if (SgResultEnd(heatRow) || !m_panelBuilt)
        return;
    GridModel &a = m_fgA->model();
    GridModel &g = m_fgFZ->model();
    const int row = m_fgA->row();
    const int cellRow = m_fgFZ->row(), cellCol = m_fgFZ->col();
    if (row < a.fixedRows() || row >= a.rows() || !g.isValid(cellRow, cellCol))
        return;
    // Read before anything is written, because the answer depends on the cell's text being empty.
    // It decides between placing and replacing, and whether the unit limit is checked.
    const bool free = selectedCellIsFree();
    // Test entrants and relays are never checked.
    if (!m_panel.teamEvent && a.text(row, 5) != QStringLiteral("√")) {
        if (CheckAthleteEventLimit())
            return;
        if (free && CheckEventTeamLimit())
            return;
    }
    const WrappedCell at = heatCellAt(cellRow, cellCol);
    LateEntry entry;
    entry.round = m_round;
    entry.teamEvent = m_panel.teamEvent;
    entry.candidate = m_candidateID.toLongLong();
    // For relays m_currentTeam already holds the row's column 1 value; for athletes it is only the
    // unit number, so the combined value is taken from the row.
    entry.tID = m_panel.teamEvent ? m_currentTeam : a.cellData(row, 1).toInt();
    entry.letter = a.text(row, 4);
    entry.sex = m_panel.sexWord;
    entry.heat = at.heat;
    entry.position = at.position;
    entry.replaced = free ? 0 : m_cellAthID.toLongLong();
    // Worked on as a copy, so the shared counter moves on only when the placement succeeds.
    qint64 nextTmp = m_ctx.NextTmpAthID;
    QString error;
    const std::optional<qint64> placed = placeLateEntry(m_da, entry, m_panel.placeholders, nextTmp, &error, m_context.changeStandings);
    if (!placed) {
        // Refused or declined: the guard's box was the answer.
        if (!error.isEmpty())
            MsgBoxEx(error, MsgCritical, QStringLiteral("提示"));
        return;
    }
    // A counter that moved means a temporary number was used up, so the new placeholder joins the
    // list handed to later placements.
    if (nextTmp != m_ctx.NextTmpAthID)
        m_panel.placeholders << PlaceholderAthlete{*placed, entry.tID, entry.sex, QString(), entry.letter};
    m_ctx.NextTmpAthID = nextTmp;
    // The panel: the entrant left loses its marker (and, replaced, its bold); the candidate is in.
    const int old = entry.replaced != 0 ? panelRowOf(QString::number(entry.replaced)) : -1;
    if (old > 0) {
        a.setText(old, 0, QString());
        for (int c = 0; c < a.cols(); ++c)
            a.setBold(old, c, false);
    }
    const int marker = m_fraPanel->markerRow();
    if (marker > 0 && marker < a.rows() && a.text(marker, 0) == QStringLiteral("◆"))
        a.setText(marker, 0, QString());
    a.setText(row, 0, QStringLiteral("◆"));
    m_fraPanel->setMarkerRow(row);
    // Bold in column 4 is what fgA_AfterRowColChange reads as being in the round, and that decides
    // which button is enabled.
    for (int c = 0; c < a.cols(); ++c)
        a.setBold(row, c, true);
    // The stored id can differ from the candidate's earlier one, so the row takes it; otherwise
    // panelRowOf would miss this entrant.
    a.setCellData(row, 3, QString::number(*placed));
    m_candidateID = QString::number(*placed);
    // The heat cell holds the candidate, in the selected look.
    const QString text = m_panel.teamEvent
                             ? a.text(row, 4) + QStringLiteral("\r\n\r\n") + a.text(row, 3)
                             : FormatAthNo(*placed, m_ctx.BibClothDigits) + QStringLiteral("\r\n") + a.text(row, 4)
                                   + QStringLiteral("\r\n") + m_fraPanel->cpTeam()->Text();
    g.setText(cellRow, cellCol, text);
    g.setCellData(cellRow, cellCol, *placed);
    g.setForeColor(cellRow, cellCol, kFzLateSelectedText);
    m_cellAthID = m_candidateID;
    m_cellTeam = heatCellTeam(text);
    // With two or more teams allowed per unit, the selection handler is rerun on the same cell to
    // colour the unit's other teams again.
    if (m_panel.teamEvent && m_panel.limits.teams >= 2)
        fgFZ_AfterRowColChange(cellRow, cellCol, cellRow, cellCol);
    cmdAddRes()->setEnabled(false);
    cmdCancelRes()->setEnabled(true);
    m_fgA->setFocus();
    if (m_round.isSubEventRound())
        MsgBoxEx(QStringLiteral("请继续添加该运动员参加本全能项目的其它子项目！"), MsgInformation, QStringLiteral("提示"));
}

void frmFZ::cmdCancelRes_Click()
{
    int heatRow = -1;
    if (SgResultEnd(heatRow) || !m_panelBuilt || m_candidateID.isEmpty() || m_round.roundID == 9)
        return;
    if (m_round.isSubEventRound()
        && MsgBoxEx(QStringLiteral("取消全能项目的子项目参赛") + MsgBr2 + QStringLiteral("将自动取消该运动员的相应全能项目的其它所有子项目！")
                        + MsgBr2 + QStringLiteral("请谨慎取消，是否取消？"),
                    MsgYesNoCancel | MsgQuestion | MsgDefaultButton3, QStringLiteral("提示"))
               != MsgYes)
        return;
    GridModel &a = m_fgA->model();
    const int row = m_fgA->row();
    // The heat grid stands on the candidate's cell (the two grids are kept in step).
    if (m_cellAthID != m_candidateID) {
        // Left empty so that FindAthleteCell only moves the selection and writes no text into the
        // current cell.
        QString none;
        FindAthleteCell(m_candidateID, none);
    }
    QString error;
    if (!withdrawLateEntry(m_da, m_round, m_candidateID.toLongLong(), a.text(row, 2).isEmpty() ? m_panel.sexWord : a.text(row, 2),
                           &error, m_context.changeStandings)) {
        if (!error.isEmpty())
            MsgBoxEx(error, MsgCritical, QStringLiteral("提示"));
        return;
    }
    GridModel &g = m_fgFZ->model();
    // The search may have found no cell for the candidate; the selected cell then belongs to
    // someone else and must not be emptied.
    if (m_cellAthID == m_candidateID && g.isValid(m_fgFZ->row(), m_fgFZ->col())) {
        g.setText(m_fgFZ->row(), m_fgFZ->col(), QString());
        // The data goes with the text, since FindAthleteCell searches by data and would still find
        // the withdrawn entrant here.
        g.setCellData(m_fgFZ->row(), m_fgFZ->col(), QVariant());
        m_cellAthID.clear();
        m_cellTeam.clear();
    }
    for (int c = 0; c < a.cols(); ++c)
        a.setBold(row, c, false);
    cmdCancelRes()->setEnabled(false);
    cmdAddRes()->setText(QStringLiteral("安排参赛"));
    // m_candidateID is kept, so the same entrant can be placed again at once.
    cmdAddRes()->setEnabled(true);
    m_fgA->setFocus();
}
