/*
 * Edits the sub-events of one combined event in a grid that mirrors the database. LoadSubEvents is
 * the hub: the catalogue's signals lead to it, it works out the event from the catalogue's current
 * cell and fills the grid anew. Adding, removing, moving and choosing a standard write through
 * SubEvents and then reload; a coefficient is written while its cell edit is being validated,
 * without a reload. The pickers' items stand in the same order as m_standards and m_candidates,
 * because a picked index is looked up in those lists. m_suppress marks the times when the code
 * itself moves the cursor or sets a picker.
 */
#include "setup/ui/subeventpanel.h"
#include "setup/ui/frmjbevent.h"
#include "setup/ui/setupgrid.h"

#include "core/dataaccess.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSubEventCandidateListWidth = 4580;  // twips
constexpr int kSubEventStandardListWidth = 3600;   // twips
// The designed columns, with 800 twips more for a standard's name and remark.
constexpr int kSubEventGridRoomTwips = 345 + 300 + 2400 + 2400 + 555 + 800;
const QColor kSubEventMissingColor(0xC0, 0x00, 0x00);

// The coefficient as the grid shows it: at most two decimals, none when whole.
QString subEventCoefficientText(double value)
{
    // Two fixed decimals are written first and then stripped: 1.50 becomes 1.5, and 10.00 loses
    // its decimals and then its point. The point stops the loop, so 10 keeps its own zero.
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QPushButton *subEventButton(const QString &caption, const QString &tip, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setToolTip(tip);
    const int side = twipsToPixels(420);
    button->setFixedSize(side, side);
    return button;
}

} // namespace

// The panel keeps references to da and window, so both must outlive it. Its controls sit in
// m_content, which can be hidden while the panel itself stays in the window's layout.
SubEventPanel::SubEventPanel(DataAccess &da, frmJBevent &window)
    : QWidget(nullptr), m_da(da), m_window(window)
{
    m_content = new QWidget(this);
    m_fgQnSe = new GridView(m_content);
    m_fgQnSe->setEditable(true);
    // The pickers stand over the grid's cells.
    m_cpQnSe = new ComboPro(m_fgQnSe->viewport());
    m_cpQnSe->setDropDownWidth(kSubEventCandidateListWidth);
    m_cpQnSe->hide();
    m_cpQnCFe = new ComboPro(m_fgQnSe->viewport());
    m_cpQnCFe->setDropDownWidth(kSubEventStandardListWidth);
    m_cpQnCFe->hide();
    m_cmdDelSE = subEventButton(QStringLiteral("×"), QStringLiteral("删除子项目"), m_content);
    m_cmdUp = subEventButton(QStringLiteral("∧"), QStringLiteral("上移"), m_content);
    m_cmdDown = subEventButton(QStringLiteral("∨"), QStringLiteral("下移"), m_content);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdDelSE);
    buttons->addSpacing(twipsToPixels(120));
    buttons->addWidget(m_cmdUp);
    buttons->addWidget(m_cmdDown);
    buttons->addStretch();
    auto *contentLayout = new QHBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(m_fgQnSe);
    contentLayout->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    prepareGrid();
    m_content->hide();

    connect(m_fgQnSe, &GridView::afterRowColChange, this, &SubEventPanel::afterRowColChange);
    connect(m_fgQnSe, &GridView::validateEdit, this, &SubEventPanel::validateEdit);
    connect(m_fgQnSe, &GridView::doubleClicked, this, &SubEventPanel::openPicker);
    // The handler changes the key through the pointer: 22, the control character of Ctrl+V,
    // becomes 0. It serves typing on a cell and inside an open edit; the second signal also brings
    // a row and column, hence the wrapper.
    const auto noPaste = [](int *key) {
        if (*key == 22)
            *key = 0;
    };
    connect(m_fgQnSe, &GridView::keyPress, this, noPaste);
    connect(m_fgQnSe, &GridView::keyPressEdit, this, [noPaste](int, int, int *key) { noPaste(key); });
    connect(m_cpQnSe, &ComboPro::Change, this, &SubEventPanel::cpQnSeChange);
    connect(m_cpQnCFe, &ComboPro::Change, this, &SubEventPanel::cpQnCFeChange);
    // The filter goes on the inner combo boxes because they, not the ComboPro around them, are
    // given the focus in placePicker.
    m_cpQnSe->Combo()->installEventFilter(this);
    m_cpQnCFe->Combo()->installEventFilter(this);
    connect(m_cmdDelSE, &QPushButton::clicked, this, &SubEventPanel::cmdDelSEClick);
    connect(m_cmdUp, &QPushButton::clicked, this, &SubEventPanel::cmdUpClick);
    connect(m_cmdDown, &QPushButton::clicked, this, &SubEventPanel::cmdDownClick);

    // LoadSubEvents takes nothing from these signals and reads the catalogue's state itself, so
    // the three can share it.
    connect(&window, &frmJBevent::eventCellEntered, this, &SubEventPanel::LoadSubEvents);
    connect(&window, &frmJBevent::catalogueChanged, this, &SubEventPanel::LoadSubEvents);
    connect(&window, &frmJBevent::tabSwitched, this, &SubEventPanel::LoadSubEvents);
}

SubEventPanel::~SubEventPanel() = default;

// The add line is the last row, so its number grows and shrinks with the sub-events: with three of
// them in rows 2 to 4 it is row 5.
int SubEventPanel::addLine() const
{
    return m_fgQnSe->model().rows() - 1;
}

QSize SubEventPanel::sizeHint() const
{
    // The width is computed from the designed room of 6800 twips and not asked of the layout,
    // which counts hidden content as empty. The hint therefore stays equally wide while no
    // sub-events are shown.
    const int grid = twipsToPixels(kSubEventGridRoomTwips) + m_fgQnSe->verticalScrollBar()->sizeHint().width()
                     + 2 * m_fgQnSe->frameWidth();
    const int spacing = m_content->layout()->spacing();
    return {grid + spacing + m_cmdDelSE->width(), QWidget::sizeHint().height()};
}

bool SubEventPanel::gridShown() const
{
    // isHidden tells whether the content itself was hidden; isVisible would also be false while
    // the surrounding window is not on screen.
    return !m_content->isHidden();
}

bool SubEventPanel::isSubEventRow(int row) const
{
    return row >= 2 && row < addLine();
}

// Sets up what stays the same for every event: titles, widths, alignment and locks.
// startMarkedGrid leaves drawing off, so this must end by turning it on.
void SubEventPanel::prepareGrid()
{
    GridModel &g = m_fgQnSe->model();
    startMarkedGrid(g, ColCount);
    const QStringList titles = {QString(), QStringLiteral("序号"), QStringLiteral("子项目"), QStringLiteral("subevID"),
                                QStringLiteral("查分标准"), QStringLiteral("SSevID"), QStringLiteral("系数"),
                                QStringLiteral("RF")};
    const int widths[ColCount] = {345, 300, 2400, 0, 2400, 0, 555, 0};
    for (int c = 0; c < ColCount; ++c) {
        g.setText(1, c, titles[c]);
        g.setAlignment(1, c, GridAlign::CenterCenter);
        g.setColWidth(c, widths[c]);
        // Only the coefficient can be typed; names and standards come from the pickers.
        g.setColLocked(c, c != ColCoefficient);
        g.setFontSize(0, c, 12);
        g.setBold(0, c, true);
        g.setAlignment(0, c, GridAlign::CenterCenter);
    }
    // The IDs and RF are kept in the rows as hidden columns.
    for (int c : {int(ColSubevID), int(ColSSevID), int(ColRF)})
        g.setColHidden(c, true);
    for (int c : {int(ColMarker), int(ColPos), int(ColCoefficient)})
        g.setColAlignment(c, GridAlign::CenterCenter);
    g.setColAlignment(ColName, GridAlign::LeftCenter);
    g.setColAlignment(ColStandard, GridAlign::LeftCenter);
    g.setMergeMode(GridMergeMode::FixedOnly);
    g.setMergeRow(0, true);
    g.setRowHeight(0, int(g.rowHeightMin() * 1.6));
    g.setRowHeight(1, int(g.rowHeightMin() * 1.8));
    // Row 0's data holds the marked row; -1 says that none is marked yet.
    g.setRowData(0, -1);
    g.setRedraw(true);
}

void SubEventPanel::ListScoreStandards(int sexIndex)
{
    // The standards come first because the candidates are listed against them.
    m_standards = SubEvents::ListScoreStandards(m_da, sexIndex);
    m_candidates = SubEvents::ListCandidates(m_da, sexIndex, m_standards);
    // The earlier value is put back at the end instead of false, so a caller that has already set
    // m_suppress keeps it set.
    const bool wasSuppressed = m_suppress;
    m_suppress = true;
    m_cpQnCFe->Clear();
    for (const ScoreStandard &s : m_standards) {
        m_cpQnCFe->AddItem(s.text);
        const int at = m_cpQnCFe->ListCount() - 1;
        m_cpQnCFe->setItemData(at, s.itemData());
        m_cpQnCFe->setItemSt(at, s.name);
    }
    m_cpQnSe->Clear();
    for (const SubEventCandidate &c : m_candidates) {
        m_cpQnSe->AddItem(c.text);
        const int at = m_cpQnSe->ListCount() - 1;
        m_cpQnSe->setItemData(at, c.evID);
        m_cpQnSe->setItemSt(at, c.name + QStringLiteral("|") + c.RF);
    }
    // Nothing is picked until the user picks it.
    m_cpQnSe->Combo()->setCurrentIndex(-1);
    m_cpQnCFe->Combo()->setCurrentIndex(-1);
    m_suppress = wasSuppressed;
}

void SubEventPanel::LoadSubEvents()
{
    hidePicker(m_cpQnSe);
    hidePicker(m_cpQnCFe);
    const GridView &events = *m_window.fgE();
    const int eventRow = events.row();
    const int eventCol = events.col();
    // A null here stands for both another tab and a row without an event. The check state is read
    // only after the event and the column have been found right.
    const CatalogueEvent *combined = m_window.onCombinedTab() ? m_window.eventOfRow(eventRow) : nullptr;
    const bool onSetCheck = combined && (eventCol == frmJBevent::ColMen || eventCol == frmJBevent::ColWomen)
                            && events.model().check(eventRow, eventCol) == GridCheck::Checked;
    if (!onSetCheck) {
        // An open edit is ended before its grid goes; m_evID then becomes 0, which cpQnSeChange
        // takes as no event to add to.
        if (m_fgQnSe->isEditing())
            m_fgQnSe->finishEdit(false);
        m_content->hide();
        m_evID = 0;
        return;
    }
    // Gives 0 for the men's column and 1 for the women's, which needs ColWomen to follow directly
    // after ColMen.
    const int sexIndex = eventCol - frmJBevent::ColMen;
    m_evID = EventKind::combined().evID(combined->number, sexIndex);
    ListScoreStandards(sexIndex);

    GridModel &g = m_fgQnSe->model();
    m_suppress = true;
    if (m_fgQnSe->isEditing())
        m_fgQnSe->finishEdit(false);
    m_fgQnSe->setRedraw(false);
    g.setRedraw(false);
    // The same title goes into every column after the marker, so that the merged title row shows
    // it once across them.
    const QString title = SubEvents::titleText(m_evID, combined->name);
    for (int c = ColPos; c < ColCount; ++c)
        g.setText(0, c, title);
    // Cutting back to the two title rows drops the old event's rows before the new ones are made,
    // and the mark in row 0's data is cleared because the row it named is gone.
    g.setRows(2);
    g.setRowData(0, -1);
    const QList<SubEventRow> rows = SubEvents::LoadSubEvents(m_da, m_evID);
    g.setRows(2 + int(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        fillRow(2 + i, rows[i]);
    g.setRedraw(true);
    appendAddLine();
    m_fgQnSe->setRedraw(true);
    // Row 2 is the first sub-event, or the add line when there are none, so it exists in both
    // cases. The cursor moves while m_suppress is set, so the marker and buttons are brought up to
    // date by hand below.
    m_fgQnSe->select(2, ColPos);
    m_fgQnSe->setTopRow(2);
    m_suppress = false;
    MarkEventRow();
    sizeColumns();
    m_content->show();
}

void SubEventPanel::fillRow(int row, const SubEventRow &subEvent)
{
    GridModel &g = m_fgQnSe->model();
    // The position is more than display: the handlers read it back from this cell to tell
    // SubEvents which sub-event is meant.
    g.setText(row, ColPos, QString::number(subEvent.pos));
    g.setText(row, ColName, subEvent.name);
    g.setText(row, ColSubevID, QString::number(subEvent.subevID));
    g.setText(row, ColSSevID, QString::number(subEvent.SSevID));
    g.setText(row, ColCoefficient, subEventCoefficientText(subEvent.DfXs));
    g.setText(row, ColRF, subEvent.RF);
    if (subEvent.standardMissing) {
        // Its rounds and results stay; the user chooses another standard or removes it.
        g.setText(row, ColStandard, QStringLiteral("（无查分标准，请重选）"));
        g.setForeColor(row, ColStandard, kSubEventMissingColor);
    } else {
        g.setText(row, ColStandard, subEvent.standardText);
        // Without a colour of its own the cell goes back to the grid's usual one.
        g.setForeColor(row, ColStandard, std::nullopt);
    }
    g.setCellLocked(row, ColCoefficient, false);
}

void SubEventPanel::appendAddLine()
{
    GridModel &g = m_fgQnSe->model();
    const int row = g.rows();
    g.setRows(row + 1);
    g.setPicture(row, ColMarker, m_window.markers().add);
    g.setPictureAlignment(row, ColMarker, GridAlign::CenterCenter);
    // The coefficient column is open for typing, so the add line, which has no sub-event yet,
    // needs this cell locked separately.
    g.setCellLocked(row, ColCoefficient, true);
}

void SubEventPanel::sizeColumns()
{
    GridModel &g = m_fgQnSe->model();
    // The title spans the columns; only the titles and the rows below size them.
    const QString title = g.text(0, ColPos);
    g.setRedraw(false);
    // The title is taken out while the columns are measured; otherwise each of them would widen to
    // the whole title's length.
    for (int c = ColPos; c < ColCount; ++c)
        g.setText(0, c, QString());
    for (int c = ColPos; c < ColCount; ++c)
        if (!g.colHidden(c))
            widenColumnToTexts(*m_fgQnSe, c);
    for (int c = ColPos; c < ColCount; ++c)
        g.setText(0, c, title);
    // Long names and standards wrap rather than run past the room beside the events grid.
    fitColumnsToRoom(*m_fgQnSe, kSubEventGridRoomTwips, {ColName, ColStandard});
    // Row heights depend on where the texts wrap, so they follow the final column widths. The
    // grid's own width comes last, from those same widths.
    m_fgQnSe->autoSizeRows(g.fixedRows(), g.rows() - 1);
    g.setRedraw(true);
    fitGridWidth(*m_fgQnSe);
}

void SubEventPanel::MarkEventRow()
{
    const int row = m_fgQnSe->row();
    markGridRow(m_fgQnSe->model(), row, m_window.markers());
    // Here last is the row count, so the add line is last - 1 and the last sub-event last - 2.
    // With three sub-events last is 6: rows 2 to 4 can be deleted, 3 and 4 moved up, 2 and 3 moved
    // down.
    const int last = m_fgQnSe->model().rows();
    m_cmdDelSE->setEnabled(row >= 2 && row <= last - 2);
    m_cmdUp->setEnabled(row >= 3 && row <= last - 2);
    m_cmdDown->setEnabled(row >= 2 && row <= last - 3);
}

void SubEventPanel::afterRowColChange(int oldRow, int oldCol, int newRow, int newCol)
{
    if (m_suppress)
        return;
    if (newRow != oldRow)
        MarkEventRow();
    // A picker stands over one cell, so moving to another row hides it even when the column stays
    // the same.
    if (oldCol == ColName && (newCol != ColName || newRow != oldRow))
        hidePicker(m_cpQnSe);
    if (oldCol == ColStandard && (newCol != ColStandard || newRow != oldRow))
        hidePicker(m_cpQnCFe);
    // Entering the add line's name opens the candidates at once; a standard's picker waits for the
    // double-click.
    if (newRow == addLine() && newCol == ColName)
        openPicker();
}

void SubEventPanel::openPicker()
{
    const int row = m_fgQnSe->row();
    const int col = m_fgQnSe->col();
    if (!gridShown())
        return;
    if (col == ColName && row == addLine()) {
        m_suppress = true;
        m_cpQnSe->Combo()->setCurrentIndex(-1);
        m_suppress = false;
        placePicker(m_cpQnSe, row, col);
        m_cpQnSe->ComboDropDown(true);
        return;
    }
    if (col == ColStandard && isSubEventRow(row)) {
        // The lists are read again on opening. The sex comes from the hundreds of the event ID:
        // 503 / 100 is 5 and gives women (1), any other hundred men (0).
        ListScoreStandards(m_evID / 100 == 5 ? 1 : 0);
        m_suppress = true;
        // Shows the row's present standard as the starting text; m_suppress keeps cpQnCFeChange
        // from taking this as a choice.
        m_cpQnCFe->setText(m_fgQnSe->model().text(row, col));
        m_suppress = false;
        placePicker(m_cpQnCFe, row, col);
        m_cpQnCFe->ComboDropDown(true);
    }
}

void SubEventPanel::placePicker(ComboPro *picker, int row, int col)
{
    // Scrolling the cell into view can move it, so its rectangle is read afterwards. A row lower
    // than the picker gets the picker's own height, which then overlaps the row below.
    m_fgQnSe->showCell(row, col);
    QRect cell = m_fgQnSe->cellRect(row, col);
    cell.setHeight(std::max(cell.height(), picker->sizeHint().height()));
    picker->setGeometry(cell);
    picker->show();
    picker->raise();
    picker->Combo()->setFocus();
}

void SubEventPanel::hidePicker(ComboPro *picker)
{
    if (picker->isHidden())
        return;
    // Asked before hiding, because hiding moves the focus away. The grid gets it back only if the
    // picker had it, so focus the user has put elsewhere is left alone.
    const bool hadFocus = picker->isAncestorOf(QApplication::focusWidget());
    picker->hide();
    if (hadFocus)
        m_fgQnSe->setFocus();
}

bool SubEventPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A picker that loses the focus goes, unless to its own list or to the grid under it (which
    // takes the focus back at the end of the click that opened the picker; moving the cursor
    // hides the picker anyway).
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        const QWidget *now = QApplication::focusWidget();
        for (ComboPro *picker : {m_cpQnSe, m_cpQnCFe}) {
            // No focus widget at all, as when another program is activated, also leaves the picker
            // open. The window comparison covers the drop-down list, which is a window of its own.
            const bool stillOurs = !now || now == m_fgQnSe || picker->isAncestorOf(now)
                                   || now->window() == picker->Combo()->view()->window();
            if (watched == picker->Combo() && !picker->listOpen() && !stillOurs)
                picker->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SubEventPanel::cpQnSeChange()
{
    if (m_suppress && m_fgQnSe->col() != ColName)
        return;
    const int index = m_cpQnSe->ListIndex();
    if (index < 0 || index >= m_candidates.size() || m_evID == 0)
        return;
    // Taken before the insertion: with two sub-events the add line is row 4, the row a third one
    // takes when it comes last. The cursor thus lands on the new sub-event.
    const int row = addLine();
    const bool added = SubEvents::addSubEvent(m_da, m_evID, m_candidates[index], m_standards);
    hidePicker(m_cpQnSe);
    if (added) {
        reloadAt(row, ColName);
    } else {
        m_suppress = true;
        m_cpQnSe->Combo()->setCurrentIndex(-1);
        m_suppress = false;
    }
    m_fgQnSe->setFocus();
}

void SubEventPanel::cpQnCFeChange()
{
    if (m_suppress)
        return;
    const int index = m_cpQnCFe->ListIndex();
    const int row = m_fgQnSe->row();
    // Choosing the standard the row already shows writes nothing and just closes the picker.
    if (index >= 0 && index < m_standards.size() && isSubEventRow(row)
        && m_cpQnCFe->List(index) != m_fgQnSe->model().text(row, ColStandard)) {
        const int pos = m_fgQnSe->model().text(row, ColPos).toInt();
        if (SubEvents::chooseStandard(m_da, m_evID, pos, m_standards[index])) {
            hidePicker(m_cpQnCFe);
            reloadAt(row, ColStandard);
        }
    }
    hidePicker(m_cpQnCFe);
    m_fgQnSe->setFocus();
}

void SubEventPanel::validateEdit(int row, int col, bool *cancel)
{
    if (col != ColCoefficient || !isSubEventRow(row))
        return;
    GridModel &g = m_fgQnSe->model();
    const QString typed = m_fgQnSe->editText().trimmed();
    bool number = false;
    const double value = typed.toDouble(&number);
    // Compared as numbers, so typing 1.50 over 1.5 counts as unchanged and starts no
    // recalculation.
    if (number && value == g.text(row, col).toDouble())
        return;
    // The totals of the combined event follow, asked first where a finished one changes.
    const std::optional<StandingsChange> change = SubEvents::coefficientChange(m_da, m_evID, g.text(row, ColPos).toInt(), typed);
    QString error;
    // When coefficientChange yields no change, this counts as declined. A declined edit is
    // cancelled without a message here, a failed one after showing the error.
    const StandingsChangeOutcome outcome =
        change ? makeStandingsChange(m_da, m_window.standingsChanger(), *change, &error) : StandingsChangeOutcome::Declined;
    if (outcome == StandingsChangeOutcome::Failed)
        MsgBoxEx(error, MsgCritical, QStringLiteral("提示"));
    if (outcome != StandingsChangeOutcome::Done) {
        *cancel = true;
        return;
    }
    m_fgQnSe->setEditText(subEventCoefficientText(value));
}

void SubEventPanel::cmdDelSEClick()
{
    const int row = m_fgQnSe->row();
    if (!isSubEventRow(row))
        return;
    // An open edit is finished first; if finishEdit returns false, nothing is removed.
    if (m_fgQnSe->isEditing() && !m_fgQnSe->finishEdit(true))
        return;
    // The same row number now holds the next sub-event, or the add line if the last one was
    // removed.
    if (SubEvents::removeSubEvent(m_da, m_evID, m_fgQnSe->model().text(row, ColPos).toInt()))
        reloadAt(row, m_fgQnSe->col());
    m_fgQnSe->setFocus();
}

void SubEventPanel::cmdUpClick()
{
    moveCurrent(true);
}

void SubEventPanel::cmdDownClick()
{
    moveCurrent(false);
}

void SubEventPanel::moveCurrent(bool up)
{
    const int row = m_fgQnSe->row();
    const int target = up ? row - 1 : row + 1;
    // Both ends of the move must be sub-events, so the first cannot go up into the titles nor the
    // last down past the add line.
    if (!isSubEventRow(row) || !isSubEventRow(target))
        return;
    if (m_fgQnSe->isEditing() && !m_fgQnSe->finishEdit(true))
        return;
    if (SubEvents::moveSubEvent(m_da, m_evID, m_fgQnSe->model().text(row, ColPos).toInt(), up))
        reloadAt(target, m_fgQnSe->col());
}

void SubEventPanel::reloadAt(int row, int col)
{
    LoadSubEvents();
    if (!gridShown())
        return;
    // Keeps the cursor's landing on the add line's name from opening the candidates' picker.
    // MarkEventRow is therefore called directly afterwards.
    m_suppress = true;
    m_fgQnSe->select(std::clamp(row, 2, addLine()), std::max(int(ColPos), col));
    m_suppress = false;
    MarkEventRow();
}

void addSubEventPanel(frmJBevent &window, DataAccess &da)
{
    window.setCombinedPanel(new SubEventPanel(da, window));
}
