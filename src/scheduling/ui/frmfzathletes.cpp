// The heat window's athlete changes during the meet, made in the entry panel: a new athlete
// typed into a "*" row, a name edited, an athlete deleted, and the test ("◆") and
// special-recruit ("★") marks set by double-click. What is written lives in
// scheduling/lateentries.h.
#include "scheduling/ui/frmfz.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "scheduling/lateentries.h"

#include <QGuiApplication>
#include <QPushButton>

namespace {

// Carries the athlete grid's edits to the database and back to the screen. The validate handler
// checks a bib or a name and stores the name; the after-edit handler then turns a saved "*" row
// into an ordinary one or refreshes the athlete's heat cell. The id in the data of column 3 links
// the steps: it is empty until the athlete is stored, and the handlers tell saved rows from
// unsaved ones by it. m_candidateID names the athlete being worked on and m_cellAthID the one
// whose heat cell was last found. Deletions and mark changes touch the grids only after the write
// succeeded.
const QString kFzNewRow = QStringLiteral("*");
const QString kFzTick = QStringLiteral("√");

bool fzRowIsNew(const GridModel &a, int row) { return row == a.rows() - 1 && a.text(row, 0) == kFzNewRow; }

void fzTell(const QString &text) { MsgBoxEx(text, MsgInformation, QStringLiteral("提示")); }

} // namespace

void frmFZ::connectAthleteEdits()
{
    connect(m_cmdAddAth, &QPushButton::clicked, this, &frmFZ::cmdAddAth_Click);
    connect(m_cmdDelAth, &QPushButton::clicked, this, &frmFZ::cmdDelAth_Click);
    connect(m_fgA, &GridView::validateEdit, this, &frmFZ::fgA_ValidateEdit);
    connect(m_fgA, &GridView::afterEdit, this, &frmFZ::fgA_AfterEdit);
    connect(m_fgA, &GridView::doubleClicked, this, &frmFZ::fgA_DblClick);
}

void frmFZ::cmdAddAth_Click()
{
    if (!m_panelBuilt || m_panel.teamEvent || m_panel.teams.isEmpty())
        return;
    GridModel &a = m_fgA->model();
    int last = a.rows() - 1;
    // At most one unsaved row exists: a further click adds none and only leads back to the name
    // cell of the one still open.
    if (!fzRowIsNew(a, last)) {
        a.setRows(a.rows() + 1);
        last = a.rows() - 1;
        a.setText(last, 0, kFzNewRow);
        a.setForeColor(last, 0, QColor(Qt::red));
        // Offered as every list prints a bib.
        a.setText(last, 3, panelNumberText(m_panel.nextBib, m_ctx.BibClothDigits));
        // Hidden columns cannot be chosen: the round's own group and sex stand in them.
        if (a.colWidth(1) == 0) {
            // Group and team share one number: group 3 and team 12 give 3012. CheckTeamMemberLimit
            // gets the group back by dividing by 1000.
            a.setCellData(last, 1, m_panel.round.gID * 1000 + m_currentTeam);
            a.setText(last, 1, m_panel.defaultGroupName());
        }
        if (a.colWidth(2) == 0)
            a.setText(last, 2, m_panel.sexWord);
    }
    m_fgA->setTopRow(last);
    m_fgA->select(last, 4);
    m_fgA->setFocus();
}

// True means stop, and a failed count stops as well. The name changes only when the user agrees to
// go on as a test entrant.
bool frmFZ::CheckTeamMemberLimit(QString &name, const QString &prompt)
{
    GridModel &a = m_fgA->model();
    const int row = m_fgA->row();
    const int tID = a.cellData(row, 1).toInt();
    const QString sex = a.text(row, 2).isEmpty() ? m_panel.sexWord : a.text(row, 2);
    // The row may belong to another group of the family than the panel's own; 3012 / 1000 = 3
    // picks group 3. If no group matches, the panel's group stands.
    PanelGroup rowGroup = m_panel.group;
    for (const PanelGroup &g : std::as_const(m_panel.family))
        if (g.gID == tID / 1000)
            rowGroup = g;
    QString error;
    const std::optional<MemberCounts> counts = countMembers(m_da, m_panel, tID, sex, &error);
    if (!counts) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return true;
    }
    const QStringList parts = teamMemberLimitParts(rowGroup, m_panel.group, sex, *counts);
    if (parts.isEmpty())
        return false;
    if (!askLimitTwice(teamMemberLimitQuestion(parts, prompt)))
        return true;
    // The wording of the prompt decides: only one that starts with "只能" turns the athlete into a
    // test entrant. The question asked when a test mark is taken off starts differently and leaves
    // name and ticks alone.
    if (prompt.startsWith(QStringLiteral("只能"))) {
        a.setText(row, 5, kFzTick);
        a.setText(row, 6, QString());
        // Any mark already there is taken off first, so the name ends in exactly one.
        name = withoutEntryMark(name) + QStringLiteral("◆");
    }
    return false;
}

// Setting cancel refuses the edit. Accepted text is put back into the editor in its final form, so
// the cell shows what was checked or stored.
void frmFZ::fgA_ValidateEdit(int row, int col, bool *cancel)
{
    if (!m_panelBuilt || m_panel.teamEvent || (col != 3 && col != 4))
        return;
    GridModel &a = m_fgA->model();
    const bool newRow = fzRowIsNew(a, row);
    const bool bibNumbers = m_ctx.BibClothDigits != 0;
    if (col == 3) {
        QString refusal;
        // Three outcomes: a number, no number with a reason to show, or no number and no reason,
        // which counts as giving up the row.
        const std::optional<qint64> number = panelNumberFromText(m_fgA->editText(), bibNumbers, &refusal);
        if (!number && refusal.isEmpty()) {
            // No number: the new row is dropped.
            *cancel = true;
            if (!newRow)
                return;
            // The editor stands on the row about to go, so it is closed first.
            m_fgA->finishEdit(false);
            a.removeRow(row);
            if (a.rows() > a.fixedRows())
                m_fgA->select(a.rows() - 1, 4);
            return;
        }
        if (!number) {
            fzTell(refusal);
            *cancel = true;
            return;
        }
        QString error;
        // An empty result means the query itself failed and the error is shown; true means the
        // number is taken.
        const std::optional<bool> used = athleteIdInUse(m_da, *number, &error);
        if (!used || *used) {
            fzTell(used ? QStringLiteral("号码：") + panelNumberText(*number, m_ctx.BibClothDigits) + QStringLiteral(" 已被其他运动员使用！")
                        : error);
            *cancel = true;
            return;
        }
        // The bib is only shown here, not stored. A new row's number is read back from the cell
        // when its name is entered.
        m_fgA->setEditText(panelNumberText(*number, m_ctx.BibClothDigits));
        return;
    }
    // The ticks of columns 5 and 6 go in with the typed text, so marks set on an unsaved row reach
    // the name that is stored.
    QString name = panelNameFromText(m_fgA->editText(), a.text(row, 5) == kFzTick, a.text(row, 6) == kFzTick);
    if (name.isEmpty()) {
        m_fgA->setEditText(QString());
        // A new row may be left without a name: nothing is stored, its id stays empty and the
        // after-edit step passes over it.
        if (newRow)
            return;
        MsgBoxEx(QStringLiteral("运动员姓名不能为空！"), MsgOkOnly, QStringLiteral("提示"));
        *cancel = true;
        return;
    }
    const int tID = a.cellData(row, 1).toInt();
    const QString sex = a.text(row, 2);
    // The row itself is left out: keeping one's own name is no clash.
    for (int r = a.fixedRows(); r < a.rows(); ++r)
        if (r != row && a.cellData(r, 1).toInt() == tID && a.text(r, 2) == sex && a.text(r, 4) == name) {
            fzTell(QStringLiteral("姓名：") + name + QStringLiteral(" 已在同组别同性别中！"));
            *cancel = true;
            return;
        }
    QString error;
    if (!newRow) {
        // The athlete renamed is m_candidateID, not the id held in the row, so the candidate must
        // be the edited row's athlete at this point.
        if (!renamePanelAthlete(m_da, m_candidateID.toLongLong(), name, &error)) {
            MsgBoxEx(error, MsgCritical, QStringLiteral("提示"));
            *cancel = true;
            return;
        }
        m_fgA->setEditText(name);
        return;
    }
    // A new athlete: its group, sex and number come first.
    QString refusal;
    // The offered bib may have been left untouched and so never passed the check of column 3. It
    // is parsed again here and looked up again below.
    const std::optional<qint64> number = panelNumberFromText(a.text(row, 3), bibNumbers, &refusal);
    QString missing;
    if (tID <= 0)
        missing = QStringLiteral("请先选择运动员的组别！");
    else if (sex.isEmpty())
        missing = QStringLiteral("请先选择运动员的性别！");
    else if (!number)
        missing = refusal.isEmpty() ? QStringLiteral("请先输入运动员的号码！") : refusal;
    // The database is asked only when group, sex and number are all there; otherwise the first one
    // lacking is reported.
    if (missing.isEmpty()) {
        const std::optional<bool> used = athleteIdInUse(m_da, *number, &error);
        if (!used)
            missing = error;
        else if (*used)
            missing = QStringLiteral("号码：") + panelNumberText(*number, m_ctx.BibClothDigits) + QStringLiteral(" 已被其他运动员使用！");
    }
    if (!missing.isEmpty()) {
        fzTell(missing);
        *cancel = true;
        return;
    }
    // Beyond a member limit a new athlete may only come as a test entrant; one already
    // marked as such is not counted.
    if (!name.endsWith(QStringLiteral("◆"))
        && CheckTeamMemberLimit(name, QStringLiteral("只能报测验队员，是否继续报测验队员？"))) {
        // Stopped at the limit, the edit is not cancelled but ends with an empty name: the "*" row
        // stays and nothing is stored.
        m_fgA->setEditText(QString());
        return;
    }
    if (!addPanelAthlete(m_da, *number, tID, name, sex, &error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("提示"));
        *cancel = true;
        return;
    }
    // Set only after the insert succeeded, as a filled id is what marks the row as saved for the
    // after-edit and double-click handlers.
    a.setCellData(row, 3, QString::number(*number));
    a.setText(row, 3, FormatAthNo(*number, m_ctx.BibClothDigits));
    // The next row offers a number past every one taken.
    m_panel.nextBib = std::max(m_panel.nextBib, *number + 1);
    // The limit check may have added "◆", so the editor gets the name as stored, not as typed.
    m_fgA->setEditText(name);
}

void frmFZ::fgA_AfterEdit(int row, int col)
{
    if (!m_panelBuilt || m_panel.teamEvent || col != 4)
        return;
    GridModel &a = m_fgA->model();
    const QString id = a.cellData(row, 3).toString();
    if (id.isEmpty())
        return;
    // An id together with the "*" means the validation step has just stored this row.
    if (a.text(row, 0) == kFzNewRow) {
        // The new athlete is saved: it is a candidate like any other.
        a.setText(row, 0, QString());
        for (int c = 1; c <= 3; ++c)
            a.setBackColor(row, c, a.fixedBackColor());
        // Called directly to treat the saved row as newly selected, since the edit itself need not
        // move the selection.
        fgA_AfterRowColChange(0, 0, row, 4);
        return;
    }
    // Bold names are the athletes placed in the round; the others have no heat cell to refresh.
    if (!a.bold(row, 4))
        return;
    QString none;
    // The call with an empty text only looks for the cell. Whether it was found shows in
    // m_cellAthID, which is compared again before the new text is written.
    if (m_cellAthID != id)
        FindAthleteCell(id, none);
    QString text = FormatAthNo(id.toLongLong(), m_ctx.BibClothDigits) + QStringLiteral("\r\n") + a.text(row, 4) + QStringLiteral("\r\n")
                   + m_fraPanel->cpTeam()->Text();
    if (m_cellAthID == id)
        FindAthleteCell(id, text);
}

void frmFZ::cmdDelAth_Click()
{
    int heatRow = -1;
    // SgResultEnd stands first, so it is called on each click, even when there is nothing to
    // delete.
    if (SgResultEnd(heatRow) || !m_panelBuilt || m_panel.teamEvent || m_candidateID.isEmpty())
        return;
    GridModel &a = m_fgA->model();
    const int row = m_fgA->row();
    if (row < a.fixedRows() || row >= a.rows())
        return;
    const qint64 id = m_candidateID.toLongLong();
    QString error;
    const bool inRound = a.bold(row, 4);
    // The heat cell is located before the delete, while the athlete still exists.
    if (inRound && m_cellAthID != m_candidateID) {
        QString none;
        FindAthleteCell(m_candidateID, none);
    }
    // The refusal of an athlete in a finished heat and the questions are the verb's.
    if (!deletePanelAthlete(m_da, id, &error)) {
        // False without an error text means the user declined or was already told why, so no
        // second box appears.
        if (!error.isEmpty())
            MsgBoxEx(error, MsgCritical, QStringLiteral("提示"));
        return;
    }
    GridModel &g = m_fgFZ->model();
    // The heat cell is emptied only if the search ended on this very athlete; otherwise the
    // current cell could be someone else's.
    if (inRound && m_cellAthID == m_candidateID && g.isValid(m_fgFZ->row(), m_fgFZ->col())) {
        g.setText(m_fgFZ->row(), m_fgFZ->col(), QString());
        g.setCellData(m_fgFZ->row(), m_fgFZ->col(), QVariant());
        m_cellAthID.clear();
        m_cellTeam.clear();
    }
    const int marker = m_fraPanel->markerRow();
    // The marker follows its row: with row 3 deleted, a marker on 5 moves to 4, one on 3 is reset
    // to 0 and one on 2 stays.
    m_fraPanel->setMarkerRow(marker == row ? 0 : marker > row ? marker - 1 : marker);
    m_candidateID.clear();
    a.removeRow(row);
    if (a.rows() <= a.fixedRows()) {
        for (QPushButton *b : {cmdAddRes(), cmdCancelRes(), m_cmdDelAth})
            b->setEnabled(false);
        return;
    }
    // The row that moved up is selected, or the new last one: deleting row 7 of 1 to 7 leaves
    // rows() at 7 and selects 6.
    const int next = std::min(row, a.rows() - 1);
    m_fgA->select(next, 4);
    fgA_AfterRowColChange(0, 0, next, 4);
}

// Works on copies of the two ticks and writes them by showMarks at the end, so a declined or
// failed change leaves the grid as it was.
void frmFZ::fgA_DblClick()
{
    GridModel &a = m_fgA->model();
    const int row = m_fgA->row(), col = m_fgA->col();
    if (!m_panelBuilt || (col != 5 && col != 6) || row < a.fixedRows() || row >= a.rows())
        return;
    // 1.–2.
    const QString old = a.text(row, 4);
    const QString base = withoutEntryMark(old);
    QString test = a.text(row, 5), special = a.text(row, 6);
    QString text;
    // The two marks exclude each other. A double-click in column 5 on a name ending in "★" clears
    // that tick, sets the test tick and swaps the ending for "◆".
    QString &mine = col == 5 ? test : special;
    QString &other = col == 5 ? special : test;
    if (mine == kFzTick) {
        mine.clear();
        text = base;
    } else {
        mine = kFzTick;
        other.clear();
        text = base + (col == 5 ? QStringLiteral("◆") : QStringLiteral("★"));
    }
    const auto showMarks = [&] {
        a.setText(row, 5, test);
        a.setText(row, 6, special);
    };
    // 3. An unsaved row takes its marks when its name is saved.
    if (text == old || (!m_panel.teamEvent && a.cellData(row, 3).toString().isEmpty())) {
        showMarks();
        return;
    }
    int heatRow = -1;
    if (SgResultEnd(heatRow))
        return;
    const bool inRound = a.bold(row, 4);
    QString error;
    GridModel &g = m_fgFZ->model();
    // The rounds the athlete (or team) took part in are ranked again with the mark, asked first
    // when a finished one changes.
    StandingsChange standings;
    standings.kind = StandingsChange::Kind::Ranking;
    standings.busy = [](bool busy) { busy ? QGuiApplication::setOverrideCursor(Qt::WaitCursor) : QGuiApplication::restoreOverrideCursor(); };
    // The last argument is true when the mark is being set and false when it is taken off.
    standings.action = markChangeAction(m_panel.teamEvent ? a.text(row, 3) + base : base, col == 5 ? QStringLiteral("◆") : QStringLiteral("★"), text != base);
    if (m_panel.teamEvent) {
        // 4.
        RelayMarkChange change;
        change.round = m_round;
        change.holder = a.cellData(row, 3).toLongLong();
        change.tID = a.cellData(row, 1).toInt();
        change.sex = m_panel.sexWord;
        change.newLetter = text;
        const QString oldID = QString::number(change.holder);
        // A local copy of the counter: it goes back to m_ctx only after success, so a declined or
        // failed change uses up no number there.
        qint64 nextTmp = m_ctx.NextTmpAthID;
        std::optional<qint64> holder;
        // May run as a trial and then for good; holder keeps the result of the latest run.
        standings.change = [&](bool forGood, QString *why) {
            // The trial works on copies: only the change made for good takes a placeholder.
            QList<PlaceholderAthlete> trialPlaceholders = m_panel.placeholders;
            qint64 trialNext = nextTmp;
            holder = moveRelayToLetter(m_da, change, forGood ? m_panel.placeholders : trialPlaceholders,
                                       forGood ? nextTmp : trialNext, why);
            return holder.has_value();
        };
        // Reads holder when called, not now: the id is known only once the change has run.
        standings.athletes = [&] { return holder ? QList<qint64>{*holder} : QList<qint64>(); };
        const StandingsChangeOutcome outcome = makeStandingsChange(m_da, m_context.changeStandings, standings, &error);
        if (outcome == StandingsChangeOutcome::Declined)
            return;
        if (outcome == StandingsChangeOutcome::Failed || !holder) {
            MsgBoxEx(error, MsgCritical, QStringLiteral("提示"));
            return;
        }
        m_ctx.NextTmpAthID = nextTmp;
        // The heat cell still carries the old holder's id, so it is searched by that before the
        // new id is written.
        if (inRound && m_cellAthID != oldID) {
            QString none;
            FindAthleteCell(oldID, none);
        }
        a.setCellData(row, 3, QString::number(*holder));
        m_candidateID = QString::number(*holder);
        if (inRound && m_cellAthID == oldID && g.isValid(m_fgFZ->row(), m_fgFZ->col())) {
            g.setText(m_fgFZ->row(), m_fgFZ->col(), text + QStringLiteral("\r\n\r\n") + a.text(row, 3));
            g.setCellData(m_fgFZ->row(), m_fgFZ->col(), *holder);
            m_cellAthID = m_candidateID;
        }
    } else {
        // 5. Leaving the test entrants makes the athlete count against the limits again.
        if (col == 5 && old.endsWith(QStringLiteral("◆"))) {
            // A copy is passed, as the check may alter the name it is given.
            QString name = text;
            if (CheckTeamMemberLimit(name, QStringLiteral("是否继续改为 非测验队员 ？")) || CheckEventTeamLimit()) {
                a.setText(row, 5, kFzTick);
                return;
            }
        }
        const qint64 id = a.cellData(row, 3).toLongLong();
        // The trial flag is ignored: a rename takes no placeholder or counter that a trial would
        // have to spare.
        standings.change = [&](bool, QString *why) { return renamePanelAthlete(m_da, id, text, why); };
        standings.athletes = [id] { return QList<qint64>{id}; };
        const StandingsChangeOutcome outcome = makeStandingsChange(m_da, m_context.changeStandings, standings, &error);
        if (outcome == StandingsChangeOutcome::Declined)
            return; // the marks stay as they were
        if (outcome == StandingsChangeOutcome::Failed) {
            MsgBoxEx(error, MsgCritical, QStringLiteral("提示"));
            return;
        }
        if (inRound) {
            QString none;
            if (m_cellAthID != QString::number(id))
                FindAthleteCell(QString::number(id), none);
            QString cell = FormatAthNo(id, m_ctx.BibClothDigits) + QStringLiteral("\r\n") + text + QStringLiteral("\r\n")
                           + m_fraPanel->cpTeam()->Text();
            if (m_cellAthID == QString::number(id))
                FindAthleteCell(QString::number(id), cell);
        }
    }
    // 6.
    showMarks();
    a.setText(row, 4, text);
}
