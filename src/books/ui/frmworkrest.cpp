/*
 * Edits the lines of one schedule set in a single grid, in three modes: ceremonies, daily
 * activities and timetable. The mode fixes the columns and the stored fields, while the selector
 * decides m_ID, the set that loading, editing, moving and deleting work on. Control runs from
 * fillSelector through chooseSet to loadLines; the timetable has no selector and loads directly.
 * lineEdit stores a cell as it is validated, and lineEdited then opens the next add line if
 * m_added says a line was created.
 */
#include "books/ui/frmworkrest.h"

#include "books/ui/bookswindows.h"
#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "setup/ui/setupgrid.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What each mode shows in columns 2, 3 and 4 (an empty title: the column is hidden).
struct WorkRestLayout {
    const char *caption;
    const char *titles[3];
    int widths[3];
    int lengths[3];
    // The column that takes the spare width and wraps. The content stands in Col2 for the
    // ceremonies but in Col3 for the other modes, where the time comes first.
    int contentColumn;
};

// The mode's number is the index, so the rows must stay in the order of ScheduleMode. There is no
// range check here; newFrmWorkRest lets only 0 to 2 through.
const WorkRestLayout &workRestLayout(ScheduleMode mode)
{
    static const WorkRestLayout layouts[] = {
        {"开、闭幕式设置", {"内容", "时间", ""}, {4800, 900, 0}, {40, 8, 0}, frmWorkRest::Col2},
        {"大会活动日程设置", {"时间", "内容", "地点"}, {1800, 3200, 1500}, {15, 36, 16}, frmWorkRest::Col3},
        {"作息时间表设置", {"时间", "内容", "地点"}, {1650, 2000, 2000}, {16, 16, 20}, frmWorkRest::Col3},
    };
    return layouts[int(mode)];
}

constexpr int kWorkRestNoWidth = 570;
constexpr int kWorkRestDesignHeight = 6600;

} // namespace

// Turns the request's ID into the mode and returns nullptr if no meet is open or the number is
// outside 0 to 2. A request without an ID reads as 0 and opens the ceremonies.
QWidget *newFrmWorkRest(const BooksWindowContext &context, const WindowRequest &request)
{
    DataAccess *da = context.meetData();
    if (!da)
        return nullptr;
    const int id = request.values.value(QStringLiteral("ID")).toInt();
    if (id < 0 || id > 2)
        return nullptr;
    return new frmWorkRest(*context.ctx, *da, ScheduleMode(id), context.services, listMarkers(context));
}

frmWorkRest::frmWorkRest(const AppContext &ctx, DataAccess &da, ScheduleMode mode, WindowServices *services,
                         GridMarkers markers, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_mode(mode), m_services(services), m_schedule(da), m_fields(scheduleFields(mode))
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__") + QString::fromUtf8(workRestLayout(mode).caption));
    m_lines.markers = markers;
    buildLayout();
    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    // Filling has to follow buildLayout(), because choosing an entry reaches loadLines() only
    // through the connection made there.
    fillSelector();
    fixWindowSize(this, 0, kWorkRestDesignHeight);
}

frmWorkRest::~frmWorkRest() = default;

void frmWorkRest::buildLayout()
{
    const WorkRestLayout &look = workRestLayout(m_mode);
    QStringList titles{QString(), QStringLiteral("序号")};
    QList<int> widths{345, kWorkRestNoWidth};
    // Two fixed columns come first, so entry i of the layout lands in grid column i + 2, that is
    // Col2 to Col4.
    for (int i = 0; i < 3; ++i) {
        titles << QString::fromUtf8(look.titles[i]);
        widths << look.widths[i];
    }
    m_lines.build(this, titles, widths);
    GridModel &g = m_lines.grid->model();
    g.setColAlignment(ColNo, GridAlign::CenterCenter);
    g.setColLocked(ColNo, true);
    // The fields decide whether Col4 is shown: a mode with two fields has nothing to store there.
    g.setColHidden(Col4, m_fields.size() < 3);
    fitGridWidth(*m_lines.grid);
    // The content column wraps a long line rather than cut it.
    m_lines.grid->setStretchColumns({look.contentColumn}, 900);

    m_lbD = new QLabel(QStringLiteral("日期："), this);
    m_cpD = new ComboPro(this);
    m_lbD->setBuddy(m_cpD);
    m_cpD->setMinimumWidth(twipsToPixels(1500));
    // The ceremonies' selector stands where the date label would; the timetable has none.
    m_lbD->setVisible(m_mode == ScheduleMode::Activities);
    m_cpD->setVisible(m_mode != ScheduleMode::Timetable);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_lines.up);
    buttons->addWidget(m_lines.down);
    buttons->addWidget(m_lines.del);
    buttons->addStretch();
    auto *body = new QHBoxLayout;
    body->addWidget(m_lines.grid, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    if (m_mode != ScheduleMode::Timetable) {
        auto *top = new QHBoxLayout;
        top->addWidget(m_lbD);
        top->addWidget(m_cpD);
        top->addStretch();
        layout->addLayout(top);
    }
    layout->addLayout(body, 1);

    GridView *grid = m_lines.grid;
    connect(m_cpD, &ComboPro::Change, this, &frmWorkRest::chooseSet);
    connect(grid, &GridView::afterRowColChange, this, [this](int oldRow, int, int newRow, int) {
        if (!m_loading && oldRow != newRow)
            rowChanged();
    });
    connect(grid, &GridView::startEditing, this, [this](int, int col, bool *) {
        // The limits cover Col2 to Col4 only, so the column is tested before it is used as an
        // index. In the timetable, for example, Col3 reads lengths[1], which is 16.
        if (QLineEdit *line = m_lines.grid->lineEditor(); line && col >= Col2)
            line->setMaxLength(workRestLayout(m_mode).lengths[col - Col2]);
    });
    connect(grid, &GridView::validateEdit, this, &frmWorkRest::lineEdit);
    connect(grid, &GridView::afterEdit, this, &frmWorkRest::lineEdited);
    connect(grid, &GridView::afterScroll, this, [grid](int oldTopRow, int, int, int) { GridKeepRow(*grid, oldTopRow); });
    connect(m_lines.up, &QPushButton::clicked, this, [this] { MoveScheduleRow(-1); });
    connect(m_lines.down, &QPushButton::clicked, this, [this] { MoveScheduleRow(1); });
    connect(m_lines.del, &QPushButton::clicked, this, &frmWorkRest::deleteLine);
}

// Offers the sets of the mode and leads to the first load. reportFailure calls it again for the
// activities when the chosen day no longer exists.
void frmWorkRest::fillSelector()
{
    switch (m_mode) {
    case ScheduleMode::Timetable:
        m_ID = ScheduleTimetable;
        loadLines(1);
        return;
    case ScheduleMode::Ceremonies:
        m_cpD->Clear();
        m_cpD->AddItem(QStringLiteral("开幕式"));
        m_cpD->setItemData(0, ScheduleOpening);
        m_cpD->AddItem(QStringLiteral("闭幕式"));
        m_cpD->setItemData(1, ScheduleClosing);
        fitListToItems(*m_cpD);
        break;
    case ScheduleMode::Activities: {
        // Noted before the list is refilled, since a choice made on the way goes through
        // chooseSet, which overwrites m_ID.
        const int shown = m_ID;
        const auto days = m_schedule.meetDays();
        if (!days)
            MsgBoxEx(msgLines({QStringLiteral("大会日期读取失败！"), m_schedule.error()}), MsgCritical, QStringLiteral("错误"));
        m_cpD->Clear();
        for (const ScheduleSet &day : days.value_or(QList<ScheduleSet>())) {
            m_cpD->AddItem(day.name);
            m_cpD->setItemData(m_cpD->ListCount() - 1, day.ID);
        }
        fitListToItems(*m_cpD);
        // A window filled again keeps the day it showed, while that day is still there.
        int index = 0;
        // If the day shown before is now the third entry, index becomes 2; if it is gone, index
        // stays 0 and the first day is chosen.
        for (int i = 0; i < m_cpD->ListCount(); ++i)
            if (m_cpD->ItemData(i) == shown)
                index = i;
        // Without days there is no set to edit, so m_ID takes -1 and the grid is disabled instead
        // of loaded.
        if (m_cpD->ListCount() == 0) {
            m_ID = -1;
            m_lines.disable();
            return;
        }
        // A list filled anew reports its first choice: the lines are read then.
        m_cpD->setListIndex(index);
        return;
    }
    }
    // Only the ceremonies get here, as the other two modes have returned. The opening is chosen,
    // and chooseSet reads its lines.
    m_cpD->setListIndex(0);
}

void frmWorkRest::chooseSet()
{
    const int index = m_cpD->ListIndex();
    if (index < 0)
        return;
    // An open edit belongs to the set shown so far and must be finished before m_ID moves on to
    // the new one.
    m_lines.grid->finishEdit(true);
    m_ID = m_cpD->ItemData(index);
    loadLines(1);
}

// Reads the set m_ID into the grid and selects the wanted row, held between 1 and the add line.
// The row handler is silenced meanwhile and called once at the end, so it sees only the finished
// grid.
void frmWorkRest::loadLines(int row)
{
    OrderedList list = m_schedule.lines(m_ID);
    const auto lines = list.load(m_fields);
    if (!lines)
        MsgBoxEx(msgLines({QStringLiteral("读取失败！"), list.error()}), MsgCritical, QStringLiteral("错误"));
    m_loading = true;
    m_lines.beginFill();
    GridModel &g = m_lines.grid->model();
    for (const QVariantList &line : lines.value_or(QList<QVariantList>())) {
        const int r = m_lines.appendRow();
        g.setText(r, ColNo, QString::number(r));
        // The values come in the order of m_fields, the same order in which lineEdit finds a
        // column's field by col - Col2.
        for (int i = 0; i < line.size(); ++i)
            g.setText(r, Col2 + i, line[i].toString());
    }
    m_lines.endFill();
    // The add line already shows the number its line will have: on row 4 it shows 4.
    g.setText(m_lines.addLine(), ColNo, QString::number(m_lines.addLine()));
    m_lines.grid->fitColumns();
    m_lines.grid->select(std::clamp(row, 1, m_lines.addLine()), Col2);
    m_loading = false;
    rowChanged();
}

// Arriving on the add line puts the cursor in Col2. Later moves along that row do not come here,
// so a new line may still be started from another column.
void frmWorkRest::rowChanged()
{
    m_lines.follow();
    const int row = m_lines.currentRow();
    if (!m_lines.isFilled(row) && m_lines.grid->col() != Col2) {
        m_loading = true;
        m_lines.grid->select(row, Col2);
        m_loading = false;
    }
}

// Stores one cell before the grid accepts it. Columns without a field are left alone: with two
// fields, Col4 gives 2 >= 2 and returns.
void frmWorkRest::lineEdit(int row, int col, bool *cancel)
{
    if (col < Col2 || col - Col2 >= m_fields.size())
        return;
    GridView &grid = *m_lines.grid;
    const QString text = cleanScheduleText(grid.editText());
    grid.setEditText(text);
    if (text == grid.model().text(row, col))
        return;
    // Only the ceremonies take a line without time or content.
    if (text.isEmpty() && col != Col4 && m_mode != ScheduleMode::Ceremonies) {
        MsgBoxEx(grid.model().text(0, col) + QStringLiteral("不能为空！"), MsgInformation, MsgTitleNote);
        *cancel = true;
        return;
    }
    OrderedList list = m_schedule.lines(m_ID);
    const QString field = m_fields[col - Col2];
    const bool added = !m_lines.isFilled(row);
    if (added ? list.add(row, {{field, text}}) : list.update(row, field, text)) {
        // An update writes false here, so lineEdited opens a new add line only after an actual
        // add.
        m_added = added;
        return;
    }
    *cancel = true;
    // The refused text has to go first: reportFailure may refill the selector, and chooseSet would
    // then finish the open edit with true and try to store it again.
    grid.finishEdit(false);
    reportFailure(list.error());
}

// Waits for the new line's text to be in its cell, then appends the next add line and numbers it
// as loadLines does.
void frmWorkRest::lineEdited(int, int)
{
    if (!m_added)
        return;
    m_added = false;
    m_lines.appendAddLine();
    m_lines.grid->model().setText(m_lines.addLine(), ColNo, QString::number(m_lines.addLine()));
    m_lines.follow();
}

// The failure callback needs no reload of its own, because reportFailure ends in one; the same
// holds for MoveScheduleRow.
void frmWorkRest::deleteLine()
{
    m_lines.deleteCurrent(m_schedule.lines(m_ID), QStringLiteral("确信要删除该行吗？"),
                          [this](const QString &error) { reportFailure(error); }, [this](int r) { loadLines(r); });
}

void frmWorkRest::MoveScheduleRow(int direction)
{
    m_lines.moveCurrent(m_schedule.lines(m_ID), direction, [this](const QString &error) { reportFailure(error); },
                        [this](int r) { loadLines(r); });
}

// Separates a set that has vanished from any other failure and then reads the data again. If the
// check itself gives no answer, the optional is empty and the general message with the error text
// is shown.
void frmWorkRest::reportFailure(const QString &error)
{
    const int row = m_lines.currentRow();
    const std::optional<bool> exists = m_schedule.setExists(m_ID);
    if (exists && !*exists) {
        // The set's row is gone: for a meet day, the meet's dates were changed in the regulations
        // since the window opened; the relation refuses lines that would belong to nothing.
        const QString name = m_mode == ScheduleMode::Activities ? QStringLiteral("日期：") + m_cpD->Text() : m_cpD->Text();
        MsgBoxEx(m_mode == ScheduleMode::Activities
                     ? name + QStringLiteral(" 已不是大会的日期（比赛日期已改动），该行未能保存！")
                     : QStringLiteral("该日程表已不在运动会数据中，该行未能保存！"),
                 MsgExclamation, MsgTitleNote);
        if (m_mode == ScheduleMode::Activities) {
            // The days are read anew and the choice made there loads its lines, so the reload at
            // the end is skipped; it would use the row of a day that is gone.
            fillSelector();
            return;
        }
    } else {
        MsgBoxEx(msgLines({QStringLiteral("该行未能保存，已重新读取！"), error}), MsgCritical, QStringLiteral("错误"));
    }
    loadLines(row);
}

void frmWorkRest::closeEvent(QCloseEvent *event)
{
    // What is still in the editor counts as typed; a refused text keeps the window open with its
    // box, to be put right or dropped with Escape.
    if (!m_lines.grid->finishEdit(true)) {
        event->ignore();
        return;
    }
    // Reached only when the editor has given way, so a refused close leaves the help views open.
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
}
