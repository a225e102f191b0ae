// The timetable window's placing of rounds: marking rows, the drags between the lists and the
// unit grids with their pictures and insertion marker, the drops, and the two start editors.
// The rules (starts, order limits, what a move does) are UnitSchedule's; here they meet the
// grids, and every change is written at once.
#include "scheduling/ui/frmrc.h"

#include "core/msgbox.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/gridview.h"
#include "scheduling/clocktime.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

const QColor kSiblingRed(255, 0, 0);

} // namespace

// Draws the drag pictures in code on a transparent 32 by 32 pixmap. A which of 2 returns the sign
// early, 0 gives the right arrow, and any other value falls through to the left arrow.
QCursor rcDragCursor(int which)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (which == 2) {
        p.setPen(QPen(QColor(200, 0, 0), 4));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.drawLine(QPointF(8, 24), QPointF(24, 8));
        return QCursor(pm, 16, 16);
    }
    QPainterPath arrow;
    const bool right = which == 0;
    // The left arrow mirrors the right one about x = 16: the tip goes from 30 to 2 and the tail
    // from 2 to 30, while the base of the head stays at 16.
    const double tip = right ? 30 : 2, base = right ? 16 : 16, tail = right ? 2 : 30;
    arrow.moveTo(tip, 16);
    arrow.lineTo(base, 4);
    arrow.lineTo(base, 11);
    arrow.lineTo(tail, 11);
    arrow.lineTo(tail, 21);
    arrow.lineTo(base, 21);
    arrow.lineTo(base, 28);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(right ? QColor(40, 150, 60) : QColor(40, 90, 190));
    p.drawPath(arrow);
    // The hot spot is the arrow's tip, unlike the no-entry sign, whose hot spot is its centre.
    return QCursor(pm, right ? 30 : 2, 16);
}

// Connects one unscheduled list, 0 track or 1 field. The handlers keep the list's marks in the
// schedule in step with its selection and let a right-button drag start from it.
void frmRC::wireList(int kind)
{
    GridView *grid = m_fgW[kind];
    grid->setDragButton(Qt::RightButton);
    grid->viewport()->installEventFilter(this);
    // Recorded before the press is handled: while the flag is set markSelection returns at once,
    // so a right press on a marked block does not replace its marks. A press of another button
    // clears the flag again.
    connect(grid, &GridView::beforeMouseDown, this, [this](Qt::MouseButton button, int, int, bool *) {
        m_dragPending = button == Qt::RightButton;
    });
    connect(grid, &GridView::beforeDrag, this, [this, grid](int row, int, bool *refuse) { *refuse = !startDrag(grid, row); });
    connect(grid, &GridView::selChange, this, [this, grid, kind] {
        markSelection(grid, m_schedule.listMarks(kind == 0 ? TimetableKind::Track : TimetableKind::Field));
    });
    // Only one grid shows a current row: a list taking the focus clears the unit grid's, and the
    // unit grid's blinking and clash details end.
    connect(grid, &GridView::gotFocus, this, [this] {
        // The window moves focus and rows itself while m_busy is set; reacting then would undo
        // what it is building.
        if (m_busy)
            return;
        clearCurrentRow(m_fgA.value(m_current));
        StopClashBlink();
        closeClashDetails();
    });
    connect(grid, &GridView::enterCell, this, [grid] {
        if (grid->row() >= grid->model().fixedRows())
            grid->showCell(grid->row(), RcGroup);
    });
}

// Connects unit grid n and the one-cell time grid that holds the unit's start. The handlers
// capture n by value, so they hold good as long as the grids keep their numbers in m_fgA and
// m_fgBT. Both grids and m_dragGroup must exist before the call.
void frmRC::wireUnitGrid(int n)
{
    GridView *grid = m_fgA[n];
    GridView *time = m_fgBT[n];
    m_dragGroup->add(grid);
    grid->setDragButton(Qt::RightButton);
    grid->viewport()->installEventFilter(this);
    // Only the start column edits, under the mask of a clock time.
    grid->setEditable(true);
    for (int c = 0; c < RcColumnCount; ++c)
        grid->model().setColLocked(c, c != RcStart);
    grid->model().setColEditMask(RcStart, QStringLiteral("##:##"));
    connect(grid, &GridView::beforeMouseDown, this, [this](Qt::MouseButton button, int, int, bool *) {
        m_dragPending = button == Qt::RightButton;
    });
    connect(grid, &GridView::beforeDrag, this, [this, grid](int row, int, bool *refuse) { *refuse = !startDrag(grid, row); });
    connect(grid, &GridView::selChange, this, [this, grid, n] { markSelection(grid, m_schedule.grid(n).marks); });
    connect(grid, &GridView::rowColChange, this, [this, n] {
        if (m_busy)
            return;
        closeClashDetails();
        SelectUnitGrid(n);
    });
    connect(grid, &GridView::gotFocus, this, [this, n] {
        if (m_busy)
            return;
        // The counterpart of the lists' focus handler: taking the focus here clears the current
        // row of both lists.
        clearCurrentRow(m_fgW[0]);
        clearCurrentRow(m_fgW[1]);
        if (m_current != n)
            SelectUnitGrid(n);
    });
    // The marker stands at the pixel position of a row edge, which a scroll moves away from it.
    // The next drag step over a grid of the right kind places it anew.
    connect(grid, &GridView::afterScroll, this, [this] { m_lbJT->hide(); });
    connect(grid, &GridView::keyPressEdit, this, [this, grid, n](int, int col, int *key) {
        // Codes below 32 are control keys such as Backspace (8); they pass unchecked, since the
        // rule judges typed characters by the text and the cursor position.
        if (col != RcStart || *key < 32 || !grid->lineEditor())
            return;
        QLineEdit *e = grid->lineEditor();
        if (!startKeyAllowed(e->displayText(), e->cursorPosition(), QChar(*key), m_schedule.grid(n).morning, false))
            *key = 0;
    });
    connect(grid, &GridView::afterEdit, this, [this, n](int row, int col) {
        if (!m_busy && col == RcStart)
            roundStartEdited(n, row);
    });

    time->setEditable(true);
    time->model().setColEditMask(0, QStringLiteral("##:##"));
    // Entering the time cell ends what belongs to a selected round: details, blinking and red
    // marks. The editor opens at once, after the unit grid has become the current one.
    connect(time, &GridView::gotFocus, this, [this, time, n] {
        if (m_busy)
            return;
        closeClashDetails();
        StopClashBlink();
        m_red.clear();
        paintSiblingMarks();
        SelectUnitGrid(n);
        time->startEdit(0, 0);
    });
    connect(time, &GridView::keyPressEdit, this, [this, time, n](int, int, int *key) {
        if (*key < 32 || !time->lineEditor())
            return;
        QLineEdit *e = time->lineEditor();
        if (!startKeyAllowed(e->displayText(), e->cursorPosition(), QChar(*key), m_schedule.grid(n).morning, true))
            *key = 0;
    });
    connect(time, &GridView::afterEdit, this, [this, n](int, int) {
        if (!m_busy)
            unitStartEdited(n);
    });
}

// Moves the current row to header row 0, which counts as no round, and keeps the column. The marks
// in the schedule stay as they are, because m_busy keeps the selection handlers from reacting to
// this move. The earlier m_busy value is put back, so a call from within a busy stretch does not
// end it.
void frmRC::clearCurrentRow(GridView *grid)
{
    if (!grid || grid->row() < grid->model().fixedRows())
        return;
    const bool wasBusy = m_busy;
    m_busy = true;
    grid->select(0, grid->col() >= 0 ? grid->col() : RcGroup);
    m_busy = wasBusy;
}

// Accepts the grid itself or its viewport, as events can name either; -1 when the object belongs
// to no unit grid.
int frmRC::unitGridOf(const QObject *viewport) const
{
    for (int n = 0; n < m_fgA.size(); ++n)
        if (m_fgA[n]->viewport() == viewport || m_fgA[n] == viewport)
            return n;
    return -1;
}

// Gives 0 for the track list, 1 for the field list and -1 for anything else, so callers can test
// for "a list" and learn its kind in one step.
int frmRC::listOf(const QWidget *grid) const
{
    for (int k = 0; k < 2; ++k)
        if (m_fgW[k] == grid || m_fgW[k]->viewport() == grid)
            return k;
    return -1;
}

// ---- drawing the schedule in the grids --------------------------------------------------

void frmRC::showScheduleGrid(int n)
{
    // Saved and put back rather than cleared: applyPlacing calls this with m_busy already set and
    // goes on filling further grids afterwards.
    const bool wasBusy = m_busy;
    m_busy = true;
    const ScheduleGrid &g = m_schedule.grid(n);
    fillRows(m_fgA[n], g.rows, true);
    GridModel &m = m_fgA[n]->model();
    // Row 0 of the grid is the header, so grid row r shows entry r - 1 of the marks; value() gives
    // false where the marks are shorter than the rows.
    for (int r = 1; r <= g.rows.size(); ++r)
        m.setText(r, RcMark, g.marks.value(r - 1) ? QStringLiteral("1") : QString());
    // Grids 2u and 2u + 1 share unit u, hence n / 2: grid 5 is the field grid of unit 2.
    m_lbA[n]->setText(timetableCaption(m_units[n / 2], g.kind, timetableFinalsCount(g.rows)));
    m_fgBT[n]->model().setText(0, 0, g.start);
    m_busy = wasBusy;
    paintSiblingMarks();
}

// Draws a list from the schedule, rows and marks together. It neither sorts nor changes the
// schedule; a caller that wants another order sets the sorted list first.
void frmRC::showScheduleList(int kind)
{
    const bool wasBusy = m_busy;
    m_busy = true;
    const TimetableKind k = kind == 0 ? TimetableKind::Track : TimetableKind::Field;
    fillRows(m_fgW[kind], m_schedule.list(k), false);
    for (int r = 1; r <= m_schedule.list(k).size(); ++r)
        m_fgW[kind]->model().setText(r, RcMark, m_schedule.listMarks(k).value(r - 1) ? QStringLiteral("1") : QString());
    m_busy = wasBusy;
}

// Goes over the group to round cells of each unit grid and either paints or resets them, so marks
// from an earlier selection vanish without being tracked. m_red alone decides; emptying it and
// calling this clears the paint.
void frmRC::paintSiblingMarks()
{
    for (int n = 0; n < m_fgA.size(); ++n) {
        GridModel &m = m_fgA[n]->model();
        for (int r = m.fixedRows(); r < m.rows(); ++r)
            for (int c = RcGroup; c <= RcRound; ++c)
                m.setForeColor(r, c, m_red.contains(GridPos{n, r}) ? std::optional<QColor>(kSiblingRed) : std::nullopt);
    }
}

// Rows are counted from 1 as in the grid, so first 3 and last 5 take mid(2, 3), entries 2 to 4.
// The schedule finds the related rounds; the red positions are painted now, while the limits are
// kept in m_limits for the drop test of each later drag step.
void frmRC::HighlightSiblingRounds(int n, int first, int last)
{
    QList<TimetableRound> rounds;
    TimetableKind kind;
    if (n >= 0) {
        kind = UnitSchedule::kindOfGrid(n);
        rounds = m_schedule.grid(n).rows.mid(first - 1, last - first + 1);
    } else {
        kind = n == -1 ? TimetableKind::Track : TimetableKind::Field;
        rounds = m_schedule.list(kind).mid(first - 1, last - first + 1);
    }
    const SiblingMarks marks = m_schedule.HighlightSiblingRounds(rounds, kind);
    m_red = marks.red;
    m_limits = marks.limits;
    paintSiblingMarks();
}

// Selecting: the rows from the current row to the selection's end are marked and their related
// rounds painted; not while a right-button drag may begin or the window fills its grids.
void frmRC::markSelection(GridView *grid, QList<bool> &marks)
{
    if (m_dragPending || m_busy || grid->row() < 1 || grid->row() > marks.size())
        return;
    // The selection's end may lie above or below the current row: current row 5 with end 3 and
    // current row 3 with end 5 both mark rows 3 to 5.
    const QRect sel = grid->selection();
    const int first = std::min(grid->row(), sel.bottom()), last = std::max(grid->row(), sel.bottom());
    for (int i = 0; i < marks.size(); ++i) {
        marks[i] = i + 1 >= first && i + 1 <= last;
        grid->model().setText(i + 1, RcMark, marks[i] ? QStringLiteral("1") : QString());
    }
    const int n = m_fgA.indexOf(grid);
    // Lists are passed as -1 for track and -2 for field, the numbers that HighlightSiblingRounds
    // expects. The end is cut to the number of rounds.
    HighlightSiblingRounds(n >= 0 ? n : (grid == m_fgW[0] ? -1 : -2), first, std::min<int>(last, int(marks.size())));
    // Comes after the marks are written, because the blinking collects its rounds from them.
    if (n >= 0)
        unitSelectionClashes(n, first, std::min<int>(last, int(marks.size())));
}

// A right-button press on a round row: the marked run holding it (or the row alone) is the block.
bool frmRC::startDrag(GridView *grid, int row)
{
    // Returning false makes the beforeDrag handler refuse the drag. On success the marks, the
    // selection, m_limits and m_dragFrom all describe the same block, which dragOverGrid and
    // dropOnGrid rely on.
    const int n = m_fgA.indexOf(grid);
    const int kind = listOf(grid);
    QList<bool> &marks = n >= 0 ? m_schedule.grid(n).marks
                                : m_schedule.listMarks(kind == 0 ? TimetableKind::Track : TimetableKind::Field);
    if (row < 1 || row > marks.size())
        return false;
    int first = row, last = row;
    // With rows 2, 3, 4 and 7 marked, a press on row 3 takes 2 to 4 and row 7 loses its mark
    // below; a press on the unmarked row 6 takes row 6 alone.
    if (marks[row - 1]) {
        while (first > 1 && marks[first - 2])
            --first;
        while (last < marks.size() && marks[last])
            ++last;
    }
    m_busy = true;
    for (int i = 0; i < marks.size(); ++i) {
        marks[i] = i + 1 >= first && i + 1 <= last;
        grid->model().setText(i + 1, RcMark, marks[i] ? QStringLiteral("1") : QString());
    }
    grid->setSelection(first, RcGroup, last, n >= 0 ? RcStart : RcHeats);
    m_busy = false;
    if (n >= 0) {
        closeClashDetails();
        SelectUnitGrid(n);
        CollectRowClashes(n);
    }
    HighlightSiblingRounds(n >= 0 ? n : -1 - kind, first, last);
    // The grid field holds a unit grid's number or, when list is true, the list's kind. It has to
    // be read together with the list flag.
    m_dragFrom = DragFrom{n < 0, n >= 0 ? n : kind, first, last};
    m_dragPicture = QStringLiteral("imgR");
    return true;
}

// Translates a pointer position into the row after which a drop would insert, from 0 for the top
// to the number of rounds for the end.
int frmRC::insertionPointAt(int n, const QPoint &pos) const
{
    const GridView *grid = m_fgA[n];
    const int rows = int(m_schedule.grid(n).rows.size());
    // An empty grid has the top as its one place. A pointer above the first visible row, as over
    // the header, also means the top of the unit.
    if (rows == 0 || pos.y() < grid->rowTop(grid->topRow()))
        return 0;
    for (int r = grid->topRow(); r <= rows; ++r) {
        const int top = grid->rowTop(r), h = grid->rowHeightPx(r);
        // The upper half of a row means before it, the lower half after it. For row 3 with its top
        // at 40 and a height of 20, y = 45 gives 2 and y = 55 gives 3.
        if (pos.y() >= top && pos.y() < top + h)
            return pos.y() < top + h / 2 ? r - 1 : r;
    }
    return rows; // below the last row
}

// Shows the marker left of the grid, centred on the edge where the block would go in: the bottom
// of row p, or the top of the first round row for p = 0. It also stores p in m_insertAt, which the
// drop uses instead of working the place out again.
void frmRC::placeInsertionMarker(int n, int p)
{
    GridView *grid = m_fgA[n];
    const int rows = int(m_schedule.grid(n).rows.size());
    int y = grid->rowTop(grid->model().fixedRows());
    if (p >= 1 && p <= rows)
        y = grid->rowTop(p) + grid->rowHeightPx(p);
    // The marker is moved in the strip's coordinates, so the row's position is mapped there from
    // the grid's viewport. adjustSize has to come before its width and height are used.
    const QPoint at = grid->viewport()->mapTo(m_strip, QPoint(0, y));
    m_lbJT->adjustSize();
    m_lbJT->move(grid->x() - m_lbJT->width(), at.y() - m_lbJT->height() / 2);
    m_lbJT->show();
    m_lbJT->raise();
    m_insertAt = p;
}

// ---- drags and drops ----------------------------------------------------------------------

void frmRC::dragOverGrid(GridDrag *drag)
{
    // Rounds keep their kind: a track round can go to the track list or a track grid, a field
    // round to their field counterparts. Each step starts from refused with the no-entry picture,
    // which stays when there is no target or the kinds differ.
    const TimetableKind from = m_dragFrom.list ? (m_dragFrom.grid == 0 ? TimetableKind::Track : TimetableKind::Field)
                                           : UnitSchedule::kindOfGrid(m_dragFrom.grid);
    const int list = drag->target ? listOf(drag->target) : -1;
    const int t = drag->target ? int(m_fgA.indexOf(drag->target)) : -1;
    QString picture = QStringLiteral("imgNO");
    drag->accept = false;
    if (list >= 0) {
        m_lbJT->hide();
        // Over the list of its own kind a unit's block is accepted with the left arrow. A block
        // that came from that list shows the right arrow but is not accepted, as it is already
        // there.
        if ((list == 0) == (from == TimetableKind::Track)) {
            picture = m_dragFrom.list ? QStringLiteral("imgR") : QStringLiteral("imgL");
            drag->accept = !m_dragFrom.list;
        }
    } else if (t >= 0 && UnitSchedule::kindOfGrid(t) == from) {
        const int p = insertionPointAt(t, drag->pos);
        // Placed before the limits are tested, so the marker also shows which position is being
        // refused.
        placeInsertionMarker(t, p);
        if (UnitSchedule::dropAllowed(m_limits, t, p)) {
            drag->accept = true;
            // The left arrow stands for a move from a unit grid to one with a lower number, that
            // is an earlier place in the strip. Moves within the same grid, to a higher number or
            // from a list show the right arrow.
            picture = !m_dragFrom.list && t < m_dragFrom.grid ? QStringLiteral("imgL") : QStringLiteral("imgR");
        }
    }
    m_dragPicture = picture;
    drag->cursor = picture == QStringLiteral("imgR") ? m_imgR : picture == QStringLiteral("imgL") ? m_imgL : m_imgNO;
}

// Four cases follow: a unit's rounds back to the list, list rounds into a unit, a block moved
// within its grid, and a block moved to another unit. Each changes m_schedule first and then
// leaves writing, redrawing and messages to applyPlacing.
void frmRC::dropOnGrid(const GridDrag &drag)
{
    // The drag is over, so selections mark rows again.
    m_dragPending = false;
    closeClashDetails();
    const int list = listOf(drag.target);
    const int t = int(m_fgA.indexOf(drag.target));
    // Taken before any change: applyPlacing needs it to tell the store what changed and to put the
    // schedule back when the change is not kept.
    const UnitSchedule before = m_schedule;
    QString error;
    if (list >= 0) {
        // Back to the list: every marked row of the unit grid, from the bottom up.
        const int n = m_dragFrom.grid;
        m_busy = true;
        const std::optional<QList<qint64>> removed = m_schedule.removeMarked(n, &error);
        m_busy = false;
        if (!removed) {
            applyPlacing(before, false, error, {}, {}, -1);
            return;
        }
        const TimetableKind kind = UnitSchedule::kindOfGrid(n);
        QList<TimetableRound> rounds = m_schedule.list(kind);
        // The returned rounds are sorted into the list by the order chkSort asks for before
        // applyPlacing draws it.
        sortUnscheduled(rounds, m_chkSort->isChecked());
        m_schedule.setList(kind, rounds);
        m_lbJT->hide();
        applyPlacing(before, true, {}, {n}, *removed, -1);
        return;
    }
    if (t < 0)
        return;
    // Kept across SelectUnitGrid and set again after it, so ScheduleMarked uses the place of the
    // drop whatever the selection step does to m_insertAt. ScheduleMarked takes its target from
    // m_current, so the grid must be selected first.
    const int p = m_insertAt;
    if (m_dragFrom.list) {
        SelectUnitGrid(t);
        m_insertAt = p;
        ScheduleMarked();
        return;
    }
    if (m_dragFrom.grid == t) {
        const bool moved = m_schedule.moveBlock(t, m_dragFrom.first, m_dragFrom.last, p, &error);
        applyPlacing(before, moved, error, {t}, {}, t);
        // A round dropped where it stands: its partners blink as after a selection.
        if (!moved && error.isEmpty())
            CollectRowClashes(t);
        return;
    }
    const int source = m_dragFrom.grid;
    const bool moved = m_schedule.moveMarkedToUnit(source, t, p, &error);
    // Both grids are passed, since the source lost the rows that the target gained. The target
    // becomes current only if the move was stored.
    if (applyPlacing(before, moved, error, {source, t}, {}, t))
        SelectUnitGrid(t);
}

// Works on the current grid and m_insertAt, so both must be set beforehand; without a current grid
// nothing happens.
void frmRC::ScheduleMarked()
{
    if (m_current < 0)
        return;
    QString error;
    const UnitSchedule before = m_schedule;
    const bool placed = m_schedule.ScheduleMarked(m_current, m_insertAt, &error);
    applyPlacing(before, placed, error, {m_current}, {}, m_current);
}

// Writes the grids a change from before touched and shows them again (true); a refused change
// shows its reason, a failed write its reason and the rows as the meet holds them. A change that
// moves a round that has run was refused or asked about first: refused or answered No, the
// grids show before again.
bool frmRC::applyPlacing(const UnitSchedule &before, bool changed, const QString &error, const QList<int> &grids,
                         const QList<qint64> &removed, int target)
{
    // An empty error with changed false means there was nothing to do, as for a block dropped
    // where it stands, and passes without a message.
    if (!changed) {
        if (!error.isEmpty())
            MsgBoxEx(error, MsgCritical, MsgTitleNote);
        return false;
    }
    QString why;
    // At this point m_schedule already holds the change. When the store returns false, why tells
    // the outcomes apart: a text means the write failed and the rows are read again, an empty one
    // means the change was turned down and the copy in before is enough.
    if (!m_schedule.storePlacing(m_da, before, grids, &why, removed)) {
        if (!why.isEmpty()) {
            MsgBoxEx(msgLines({QStringLiteral("日程安排未能保存！"), why}), MsgCritical, QStringLiteral("错误"));
            reloadFromMeet();
            return false;
        }
        m_schedule = before;
        m_busy = true;
        for (const int n : grids)
            showScheduleGrid(n);
        // The lists are redrawn as well, because a placing may have taken rounds out of them.
        showScheduleList(0);
        showScheduleList(1);
        m_busy = false;
        return false;
    }
    m_busy = true;
    for (const int n : grids)
        showScheduleGrid(n);
    showScheduleList(0);
    showScheduleList(1);
    // A target of -1 leaves selection and focus alone, as the start editors and the return to a
    // list need it.
    if (target >= 0) {
        // The rows just placed become the target's selection.
        const QList<bool> &marks = m_schedule.grid(target).marks;
        // Marks count from 0 and grid rows from 1: marks false, true, true give 1 and 2, so rows 2
        // to 3 are selected. m_busy is still set, which keeps the selection handlers from
        // rewriting these marks halfway.
        const int first = int(marks.indexOf(true)), last = int(marks.lastIndexOf(true));
        if (first >= 0) {
            m_fgA[target]->select(first + 1, RcGroup);
            m_fgA[target]->setSelection(first + 1, RcGroup, last + 1, RcStart);
        }
        m_fgA[target]->setFocus();
    }
    m_busy = false;
    // The hook may be empty, and calling an empty std::function throws. The search has to run
    // before CollectRowClashes, which looks for the icons it draws and the grid positions it
    // records; the search also empties the blink list.
    if (FindClashes)
        FindClashes(*this);
    // The rows just placed are the selection: their partners blink.
    if (target >= 0)
        CollectRowClashes(target);
    return true;
}

// Replaces the schedule with the stored rows but keeps the units. A failed read returns before
// anything is touched, so the schedule and the grids stay as they were.
void frmRC::reloadFromMeet()
{
    const std::optional<TimetableRows> rows = loadTimetableRows(m_da, m_chkSort->isChecked());
    if (!rows) {
        MsgBoxEx(msgLines({QStringLiteral("赛次读取失败！"), m_da.lastError().text()}), MsgCritical, QStringLiteral("错误"));
        return;
    }
    m_schedule.load(m_units, *rows);
    // The red positions were found for the old rows and could point at other rounds after the
    // load.
    m_red.clear();
    for (int n = 0; n < m_fgA.size(); ++n)
        showScheduleGrid(n);
    showScheduleList(0);
    showScheduleList(1);
}

// ---- start editors ------------------------------------------------------------------------

void frmRC::roundStartEdited(int n, int row)
{
    ScheduleGrid &g = m_schedule.grid(n);
    if (row < 1 || row > g.rows.size())
        return;
    // The editor has already put the typed text into the cell, so the former start is taken from
    // the schedule; each refusal writes it back.
    const QString old = g.rows[row - 1].bsTime;
    const QString typed = typedStart(m_fgA[n]->model().text(row, RcStart));
    auto restore = [this, n, row, old] {
        m_busy = true;
        m_fgA[n]->model().setText(row, RcStart, old);
        m_busy = false;
    };
    QString title;
    const QString refusal = roundStartRefusal(typed, g.morning, &title);
    if (!refusal.isEmpty()) {
        restore();
        MsgBoxEx(refusal, MsgCritical, title);
        return;
    }
    // The text is restored even though the time is the same, so the cell shows the stored form
    // again. Nothing is written and no search runs.
    if (typed == old) {
        restore();
        return;
    }
    QString error;
    // The grid is reached again after the change: the copy kept before shares its rows until then.
    const UnitSchedule before = m_schedule;
    if (!m_schedule.setRoundStart(n, row, typed, &error)) {
        restore();
        MsgBoxEx(error, MsgCritical, MsgTitleNote);
        return;
    }
    // The unit's time cell follows its first track round.
    ScheduleGrid &changed = m_schedule.grid(n);
    // Set before applyPlacing, which redraws the time cell from this field. In a field grid, or
    // for a later row, the unit's start stays as it is.
    if (changed.kind == TimetableKind::Track && row == 1)
        changed.start = changed.rows[0].bsTime;
    applyPlacing(before, true, {}, {n}, {}, -1);
    // The redraw was asked for without a target, so the edited cell is made current again here.
    m_fgA[n]->select(row, RcStart);
}

// Checks the typed start, shifts the unit's rounds by the difference after a question, and stores
// the unit's own start last. If any step is refused, the cell gets its old text back.
void frmRC::unitStartEdited(int n)
{
    const QString old = m_schedule.grid(n).start;
    const QString typed = typedStart(m_fgBT[n]->model().text(0, 0));
    auto restore = [this, n, old] {
        m_busy = true;
        m_fgBT[n]->model().setText(0, 0, old);
        m_busy = false;
    };
    QString title;
    const QString refusal = unitStartRefusal(typed, m_schedule.grid(n).morning, &title);
    if (!refusal.isEmpty()) {
        restore();
        MsgBoxEx(refusal, MsgCritical, title);
        return;
    }
    if (typed != old) {
        // The const access reads the rows without detaching shared data.
        const QList<TimetableRound> &rows = std::as_const(m_schedule).grid(n).rows;
        const std::optional<int> first = rows.isEmpty() ? std::nullopt : clockMinutes(rows[0].bsTime);
        // The shift is measured from the first round, not from the old unit start: 09:00 typed
        // with a first round at 08:30 gives 540 - 510 = 30 minutes. With no rounds, or a first
        // round without a readable start, it is 0 and the question is skipped. Dereferencing the
        // typed time relies on the refusal check above.
        const int d = first ? *clockMinutes(typed) - *first : 0;
        const UnitSchedule before = m_schedule;
        QString error;
        bool keep = true;
        if (d != 0
            && MsgBoxEx(unitShiftQuestion(m_lbA[n]->text(), d), MsgYesNo | MsgQuestion, MsgTitleNote) != MsgYes) {
            keep = false;
        } else if (d != 0 && !m_schedule.shiftGrid(n, d, &error)) {
            MsgBoxEx(error, MsgCritical, MsgTitleNote);
            keep = false;
        }
        if (keep) {
            // Turned into minutes and back so that the start is kept in one uniform notation. It
            // is set before the grid is redrawn, as the time cell is filled from it.
            m_schedule.grid(n).start = *clockText(*clockMinutes(typed));
            // The rounds move first, behind the question about those that have run; the unit's
            // start follows them only when they moved.
            if (d != 0)
                keep = applyPlacing(before, true, {}, {n}, {}, -1);
            else
                showScheduleGrid(n);
        }
        if (!keep) {
            // applyPlacing has already put the schedule back when it failed; this resets the
            // cell's text.
            restore();
        } else if (!storeUnitStart(m_da, m_schedule.grid(n).gcID, m_schedule.grid(n).kind, m_schedule.grid(n).start)) {
            MsgBoxEx(msgLines({QStringLiteral("单元开始时间未能保存！"), m_da.lastError().text()}), MsgCritical,
                     QStringLiteral("错误"));
            reloadFromMeet();
            return;
        }
    }
    // The current row may stand on the header after a list had the focus; the first round is
    // selected so that the returning focus finds a row.
    if (!m_schedule.grid(n).rows.isEmpty() && m_fgA[n]->row() < 1) {
        m_busy = true;
        m_fgA[n]->select(1, RcGroup);
        m_busy = false;
    }
    // The focus goes back to the unit grid once the editor has closed.
    m_tmpicTag = QStringLiteral("fgBT");
    // ShowClashDetails starts the same timer for its own purpose, so the tag has to be set before
    // the start.
    m_tmpicHS->start();
}
