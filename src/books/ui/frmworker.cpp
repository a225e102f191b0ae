/*
 * Keeps officials in three levels, class, post and person, and stores each changed cell as its
 * edit is validated. Choosing a class fills the post grid and the current post fills the person
 * grid, so control runs from chooseClass through loadJobs and jobRowChanged to LoadPersons. Grid
 * row numbers double as the positions handed to the ordered lists, so a failed change is followed
 * by a fresh read that brings rows and stored order together again. While code fills a grid,
 * m_loading silences the row handlers. A new row is stored in the validate step and completed in
 * the after-edit step, which m_jobAdded and m_personAdded link.
 */
#include "books/ui/frmworker.h"

#include "books/ui/bookswindows.h"
#include "books/ui/screentall.h"
#include "core/appcontext.h"
#include "core/msgbox.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWorkerMinHeight = 7545;
// Class ids on which the columns depend: chooseClass shows the level column for class 3 alone and
// the department column for class 1 alone.
constexpr int kWorkerRefereeClass = 3;
constexpr int kWorkerDepClass = 1;
// Post column widths: with the department (working bodies), and alone.
constexpr int kWorkerDepWidth = 1215;
// Department and post together take 1215 + 1230 = 2445, more than the 2130 of the post alone, so a
// grid fitted to the pair also holds the single column.
constexpr int kWorkerJobWidthBeside = 1230;
constexpr int kWorkerJobWidthAlone = 2130;
constexpr int kWorkerLevelWidth = 1500;

// Longest texts the cells take.
constexpr int kWorkerDepLength = 10;
constexpr int kWorkerNameLength = 10;
constexpr int kWorkerUnitLength = 40;
constexpr int kWorkerTelLength = 25;

// The limit hangs on the class id: class 1, whose rows also carry a department, takes 6
// characters, and an id outside 0 to 2 takes 18.
int workerJobLength(int cID)
{
    switch (cID) {
    case 0: return 8;
    case 1: return 6;
    case 2: return 16;
    default: return 18;
    }
}

// A column stack of a list's three buttons.
QVBoxLayout *workerButtons(const OrderedGrid &list)
{
    // The layout has no parent here; it gets its owner when buildLayout adds it to the window's
    // grid layout. The closing stretch keeps the buttons together at the top.
    auto *column = new QVBoxLayout;
    column->addWidget(list.up);
    column->addWidget(list.down);
    column->addWidget(list.del);
    column->addStretch();
    return column;
}

} // namespace

// The window is made without a parent, so its lifetime is up to the caller. context.ctx must be
// set whenever a meet is open, as it is dereferenced untested.
QWidget *newFrmWorker(const BooksWindowContext &context)
{
    DataAccess *da = context.meetData();
    return da ? new frmWorker(*context.ctx, *da, context.services, listMarkers(context)) : nullptr;
}

frmWorker::frmWorker(const AppContext &ctx, DataAccess &da, WindowServices *services, GridMarkers markers, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_services(services), m_officials(da)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__工作人员设置"));
    m_jobs.markers = markers;
    m_persons.markers = markers;
    buildLayout();
    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    // The levels come before the classes: picking the first class already loads persons, and
    // LoadPersons needs m_levelNames to turn their level ids into names.
    loadLevels();
    loadClasses();

    // As tall as the screen (never lower than the design's least); the grids take the height.
    standScreenTall(this, kWorkerMinHeight);
}

frmWorker::~frmWorker() = default;

// Creates the widgets and connects them without reading data. It has to run before the load
// methods, which fill these widgets and rely on the connections.
void frmWorker::buildLayout()
{
    m_lb0 = new QLabel(QStringLiteral("类别："), this);
    m_cpClass = new ComboPro(this);
    m_lb0->setBuddy(m_cpClass);
    m_lb1 = new QLabel(this);
    m_lb1->setStyleSheet(QStringLiteral("color: #0000C0; font-weight: bold"));

    // Titles and widths follow the order of JobColumn, starting with the untitled marker column. A
    // column added to the enum needs an entry at the same place in both lists; the person grid
    // below follows PerColumn in the same way.
    m_jobs.build(this, {QString(), QStringLiteral("部门"), QStringLiteral("职务")},
                 {345, kWorkerDepWidth, kWorkerJobWidthBeside});
    m_persons.build(this,
                    {QString(), QStringLiteral("姓名"), QStringLiteral("女"), QStringLiteral("裁判级别"),
                     QStringLiteral("单位、职务"), QStringLiteral("联系电话")},
                    {345, 1400, 450, kWorkerLevelWidth, 3000, 1800});
    GridModel &p = m_persons.grid->model();
    p.setColAlignment(PerSex, GridAlign::CenterCenter);

    // Each grid holds the widest of its layouts (the department beside the post, the level
    // shown); the post, unit and telephone columns take what is left over, and long texts wrap.
    fitGridWidth(*m_jobs.grid);
    m_jobs.grid->setStretchColumns({JobName}, 900);
    fitGridWidth(*m_persons.grid);
    m_persons.grid->setStretchColumns({PerUnit, PerTel}, 900);

    auto *top = new QHBoxLayout;
    top->addWidget(m_lb0);
    top->addWidget(m_cpClass);
    top->addStretch();
    // Layout columns 0 to 3 hold the posts, their buttons, the persons and their buttons. Spare
    // height goes to the row of the grids and spare width to column 2, the person grid.
    auto *grid = new QGridLayout(this);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(m_lb1, 0, 2, 1, 2);
    grid->addWidget(m_jobs.grid, 1, 0);
    grid->addLayout(workerButtons(m_jobs), 1, 1);
    grid->addWidget(m_persons.grid, 1, 2);
    grid->addLayout(workerButtons(m_persons), 1, 3);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(2, 1);

    // The first load depends on this connection too: loadClasses only sets the list index and
    // leaves the rest to chooseClass.
    connect(m_cpClass, &ComboPro::Change, this, &frmWorker::chooseClass);
    GridView *jobs = m_jobs.grid;
    GridView *persons = m_persons.grid;
    // Moving along one row keeps the same post, so the persons are read again only when the row
    // differs.
    connect(jobs, &GridView::afterRowColChange, this, [this](int oldRow, int, int newRow, int) {
        if (!m_loading && oldRow != newRow)
            jobRowChanged();
    });
    // Column moves count here as well, because personRowChanged brings the cursor on the add line
    // back to the name.
    connect(persons, &GridView::afterRowColChange, this, [this](int, int, int, int) {
        if (!m_loading)
            personRowChanged();
    });
    connect(jobs, &GridView::startEditing, this, [this](int, int col, bool *) { setInputLength(m_jobs.grid, col); });
    connect(persons, &GridView::startEditing, this, [this](int, int col, bool *) { setInputLength(m_persons.grid, col); });
    connect(jobs, &GridView::validateEdit, this, &frmWorker::jobEdit);
    connect(jobs, &GridView::afterEdit, this, &frmWorker::jobEdited);
    connect(persons, &GridView::beforeEdit, this, &frmWorker::personBeforeEdit);
    connect(persons, &GridView::validateEdit, this, &frmWorker::personEdit);
    connect(persons, &GridView::afterEdit, this, &frmWorker::personEdited);
    for (GridView *g : {jobs, persons})
        connect(g, &GridView::afterScroll, this, [g](int oldTopRow, int, int, int) { GridKeepRow(*g, oldTopRow); });
    connect(m_jobs.up, &QPushButton::clicked, this, [this] { MoveJobRow(-1); });
    connect(m_jobs.down, &QPushButton::clicked, this, [this] { MoveJobRow(1); });
    connect(m_jobs.del, &QPushButton::clicked, this, &frmWorker::deleteJob);
    connect(m_persons.up, &QPushButton::clicked, this, [this] { MovePersonRow(-1); });
    connect(m_persons.down, &QPushButton::clicked, this, [this] { MovePersonRow(1); });
    connect(m_persons.del, &QPushButton::clicked, this, &frmWorker::deletePerson);
}

// Keeps the levels twice: as the choices of the person grid's level column, and in m_levelNames
// for finding a name by its id. After a failed read the choices consist of the empty item alone.
void frmWorker::loadLevels()
{
    const auto levels = m_officials.levels();
    if (!levels)
        MsgBoxEx(msgLines({QStringLiteral("裁判级别读取失败！"), m_officials.error()}), MsgCritical, QStringLiteral("错误"));
    QList<GridComboItem> items;
    for (const OfficialsItem &level : levels.value_or(QList<OfficialsItem>())) {
        items.append({level.name, level.id, {}});
        m_levelNames.insert(level.id, level.name);
    }
    // The empty item takes the level away (level 0, a person without one).
    items.append({QString(), 0, {}});
    m_persons.grid->model().setColComboList(PerLevel, items);
}

// Fills the class selector and picks the first entry, which sets off the loading of posts and
// persons. If there is no class, because none is stored or the read failed, both grids are
// disabled instead.
void frmWorker::loadClasses()
{
    const auto classes = m_officials.classes();
    if (!classes)
        MsgBoxEx(msgLines({QStringLiteral("工作人员类别读取失败！"), m_officials.error()}), MsgCritical, QStringLiteral("错误"));
    m_cpClass->Clear();
    for (const OfficialsItem &c : classes.value_or(QList<OfficialsItem>())) {
        m_cpClass->AddItem(c.name);
        // The entry just added is the last one, hence ListCount() - 1. The id stored with it is
        // what chooseClass later takes as m_cID.
        m_cpClass->setItemData(m_cpClass->ListCount() - 1, c.id);
    }
    fitListToItems(*m_cpClass);
    if (m_cpClass->ListCount() > 0)
        m_cpClass->setListIndex(0);
    else {
        m_jobs.disable();
        clearPersons();
    }
}

void frmWorker::chooseClass()
{
    const int index = m_cpClass->ListIndex();
    if (index < 0)
        return;
    // Texts still being edited belong to the class shown so far, so they are finished while m_cID
    // still names it. With m_cID changed first, they would be written to the newly chosen class.
    m_jobs.grid->finishEdit(true);
    m_persons.grid->finishEdit(true);
    m_cID = m_cpClass->ItemData(index);
    GridModel &j = m_jobs.grid->model();
    const bool withDep = m_cID == kWorkerDepClass;
    // Columns are hidden rather than removed, so JobDep, JobName and PerLevel keep their numbers
    // in every class and the edit handlers need no cases for the layout.
    j.setColHidden(JobDep, !withDep);
    j.setColWidth(JobName, withDep ? kWorkerJobWidthBeside : kWorkerJobWidthAlone);
    m_persons.grid->model().setColHidden(PerLevel, m_cID != kWorkerRefereeClass);
    loadJobs(1);
}

// Fills the post grid for m_cID and selects the wanted row, held between 1 and the add line: if
// the add line is row 5, a request for 9 selects 5 and a request for 0 selects 1. A failed read is
// reported and leaves a list without posts.
void frmWorker::loadJobs(int row)
{
    OrderedList list = m_officials.jobs(m_cID);
    // The order of the fields fixes the indexes used below: value 0 is the department, value 1 the
    // post.
    const auto jobs = list.load({OfficialField::dep, OfficialField::job});
    if (!jobs)
        MsgBoxEx(msgLines({QStringLiteral("职务读取失败！"), list.error()}), MsgCritical, QStringLiteral("错误"));
    m_loading = true;
    m_jobs.beginFill();
    GridModel &j = m_jobs.grid->model();
    for (const QVariantList &job : jobs.value_or(QList<QVariantList>())) {
        const int r = m_jobs.appendRow();
        j.setText(r, JobDep, job.value(0).toString());
        j.setText(r, JobName, job.value(1).toString());
    }
    m_jobs.endFill();
    m_jobs.grid->fitColumns();
    m_jobs.grid->select(std::clamp(row, 1, m_jobs.addLine()), JobName);
    m_loading = false;
    // The row handler was silenced during the fill, so it is called once by hand. This is needed
    // even if the row number is the same as before, since another post may now stand there.
    jobRowChanged();
}

// Brings the person side in line with the current post row. A filled row loads its persons; on the
// add line there is no stored post to hang persons on, so their grid is disabled and the label
// cleared.
void frmWorker::jobRowChanged()
{
    m_jobs.follow();
    const int row = m_jobs.currentRow();
    if (!m_jobs.isFilled(row)) {
        // A post starts with its first column; no persons before it exists.
        const int first = m_cID == kWorkerDepClass ? JobDep : JobName;
        if (m_jobs.grid->col() != first) {
            m_loading = true;
            m_jobs.grid->select(row, first);
            m_loading = false;
        }
        clearPersons();
        return;
    }
    LoadPersons(row);
}

void frmWorker::clearPersons()
{
    m_persons.disable();
    m_lb1->clear();
}

// Joins department and post for the label, dropping the spaces inside the post: department "A" and
// post "B C" give "A  BC". Where the department is empty, trimmed() removes the two separating
// spaces that would be left in front.
void frmWorker::showJobLabel()
{
    const int row = m_jobs.currentRow();
    if (!m_jobs.isFilled(row)) {
        m_lb1->clear();
        return;
    }
    const GridModel &j = m_jobs.grid->model();
    QString job = j.text(row, JobName);
    job.remove(QLatin1Char(' '));
    m_lb1->setText((j.text(row, JobDep) + QStringLiteral("  ") + job).trimmed());
}

// The row r is also the post's position in the stored list, so it is valid only while grid and
// meet agree. The label is taken from the current row of the post grid, so r is expected to be
// that row.
void frmWorker::LoadPersons(int r)
{
    showJobLabel();
    OrderedList list = m_officials.persons(m_cID, r);
    const auto persons = list.load({OfficialField::name, OfficialField::sex, OfficialField::jlID, OfficialField::depbus,
                                    OfficialField::Tel});
    if (!persons)
        MsgBoxEx(msgLines({QStringLiteral("工作人员读取失败！"), list.error()}), MsgCritical, QStringLiteral("错误"));
    m_loading = true;
    m_persons.beginFill();
    GridModel &p = m_persons.grid->model();
    for (const QVariantList &person : persons.value_or(QList<QVariantList>())) {
        const int row = m_persons.appendRow();
        p.setText(row, PerName, person.value(0).toString());
        // A stored 1 sets the check; any other value, including a missing one, leaves it clear.
        p.setCheck(row, PerSex, person.value(1).toInt() == 1 ? GridCheck::Checked : GridCheck::Unchecked);
        // The cell carries the level twice: its name as text and its id as data, which personEdit
        // compares with a new choice. A missing level reads as 0, and an id not found in
        // m_levelNames shows as empty text but keeps its number.
        const int level = person.value(2).toInt();
        p.setText(row, PerLevel, m_levelNames.value(level));
        p.setCellData(row, PerLevel, level);
        p.setText(row, PerUnit, person.value(3).toString());
        p.setText(row, PerTel, person.value(4).toString());
    }
    m_persons.endFill();
    m_persons.grid->fitColumns();
    // The selection starts on row 1 after each load. A caller that wants another row has to select
    // it afterwards, as deletePerson does.
    m_persons.grid->select(1, PerName);
    m_loading = false;
    personRowChanged();
}

void frmWorker::personRowChanged()
{
    m_persons.follow();
    const int row = m_persons.currentRow();
    // A new person starts with the name.
    if (!m_persons.isFilled(row) && m_persons.grid->col() != PerName) {
        // The person grid's handler also answers to column moves, so without the flag this select
        // would call the method again from within itself.
        m_loading = true;
        m_persons.grid->select(row, PerName);
        m_loading = false;
    }
}

// Runs as an edit starts, because the post's limit depends on the class shown at that moment.
// Cells without a line editor are left alone. In the person grid, columns other than name and unit
// get the telephone's limit of 25.
void frmWorker::setInputLength(GridView *grid, int col)
{
    QLineEdit *line = grid->lineEditor();
    if (!line)
        return;
    int length = 0;
    if (grid == m_jobs.grid)
        length = col == JobDep ? kWorkerDepLength : workerJobLength(m_cID);
    else if (col == PerName)
        length = kWorkerNameLength;
    else
        length = col == PerUnit ? kWorkerUnitLength : kWorkerTelLength;
    line->setMaxLength(length);
}

// Checks and stores a post cell before the grid accepts the text. An unchanged text is not
// written, a text on the add line creates a post, and a text on a filled row updates its one
// field. Setting *cancel refuses the edit.
void frmWorker::jobEdit(int row, int col, bool *cancel)
{
    if (col != JobDep && col != JobName)
        return;
    GridView &grid = *m_jobs.grid;
    const QString text = cleanOfficialText(grid.editText());
    // The cleaned text goes back into the editor so that the cell will show what is stored.
    // Comparing after the cleaning also means that a difference which cleaning removes causes no
    // write.
    grid.setEditText(text);
    if (text == grid.model().text(row, col))
        return;
    const QString field = col == JobDep ? OfficialField::dep : OfficialField::job;
    OrderedList list = m_officials.jobs(m_cID);
    if (!m_jobs.isFilled(row)) {
        if (text.isEmpty())
            return;
        if (!list.add(row, {{field, text}})) {
            *cancel = true;
            // The refused text is dropped before the message and the new read, so no editor is
            // left open over rows that loadJobs replaces.
            grid.finishEdit(false);
            reportFailure(list.error());
            loadJobs(row);
            return;
        }
        // The cell does not hold the new text yet, so the next add line has to wait for jobEdited,
        // which takes this flag and clears it.
        m_jobAdded = true;
        return;
    }
    // A filled row may lose neither its department nor its post. Row 0 holds the column titles, so
    // an emptied post is answered with "职务 不能为空！".
    if (text.isEmpty()) {
        MsgBoxEx(grid.model().text(0, col) + QStringLiteral(" 不能为空！"), MsgInformation, MsgTitleNote);
        *cancel = true;
        return;
    }
    if (!list.update(row, field, text)) {
        *cancel = true;
        grid.finishEdit(false);
        reportFailure(list.error());
        loadJobs(row);
    }
}

// Runs once the text is in the cell. After an add the row number has not changed, so no row change
// would load the new post's persons; it is done here and opens the person grid for input. After an
// ordinary edit only the label can be out of date.
void frmWorker::jobEdited(int row, int)
{
    if (m_jobAdded) {
        m_jobAdded = false;
        m_jobs.appendAddLine();
        m_jobs.follow();
        LoadPersons(row);
        return;
    }
    showJobLabel();
}

void frmWorker::personBeforeEdit(int row, int col, bool *cancel)
{
    // The add line takes a name first: the person exists from then on.
    if (!m_persons.isFilled(row) && col != PerName)
        *cancel = true;
}

// Stores one cell of a person according to its column: the check for sex, the list choice for the
// level, a cleaned text for the rest. The result of each write is gathered in stored, so that one
// block at the end deals with a failure.
void frmWorker::personEdit(int row, int col, bool *cancel)
{
    GridView &grid = *m_persons.grid;
    GridModel &p = grid.model();
    const int job = m_jobs.currentRow();
    OrderedList list = m_officials.persons(m_cID, job);
    bool stored = true;
    if (col == PerSex) {
        // An update needs a person who is already stored, so the add line is refused here as well
        // as in personBeforeEdit.
        if (!m_persons.isFilled(row)) {
            *cancel = true;
            return;
        }
        stored = list.update(row, OfficialField::sex, grid.pendingCheck() == GridCheck::Checked ? 1 : 0);
    } else if (col == PerLevel) {
        if (!m_persons.isFilled(row)) {
            *cancel = true;
            return;
        }
        // A list closed without a choice leaves the level as it was.
        if (grid.comboIndex() < 0)
            return;
        const int level = grid.comboData().toInt();
        // The ids are compared, not the names. Choosing the empty item for a person without a
        // level compares 0 with 0 and writes nothing.
        if (level == p.cellData(row, PerLevel).toInt())
            return;
        stored = list.update(row, OfficialField::jlID, level);
    } else {
        const QString text = col == PerName ? cleanOfficialName(grid.editText()) : cleanOfficialText(grid.editText());
        grid.setEditText(text);
        const QString old = p.text(row, col);
        if (text == old)
            return;
        if (col == PerName) {
            if (text.isEmpty()) {
                if (m_persons.isFilled(row)) {
                    MsgBoxEx(QStringLiteral("姓名不能为空！"), MsgInformation, MsgTitleNote);
                    *cancel = true;
                }
                return;
            }
            // Persons of the same name are allowed once the user confirms. The row being edited is
            // skipped, and the loop ends at the first match: with the name already on rows 1 and
            // 3, the question comes once, for row 1.
            for (int r = 1; r <= m_persons.count(); ++r) {
                if (r == row || p.text(r, PerName) != text)
                    continue;
                if (MsgBoxEx(QStringLiteral("姓名：") + text + QStringLiteral(" 已经存在！") + MsgBr2
                                 + QStringLiteral("确实存在姓名相同的同志吗？"),
                             MsgYesNo | MsgQuestion, MsgTitleNote)
                    != MsgYes) {
                    // The cell keeps its old name.
                    *cancel = true;
                    grid.finishEdit(false);
                    return;
                }
                break;
            }
            if (!m_persons.isFilled(row)) {
                stored = list.add(row, {{OfficialField::name, text}});
                // The flag is set only if the add succeeded, so personEdited never completes a row
                // that was not stored.
                m_personAdded = stored;
            } else {
                stored = list.update(row, OfficialField::name, text);
            }
        } else {
            stored = list.update(row, col == PerUnit ? OfficialField::depbus : OfficialField::Tel, text);
        }
    }
    if (!stored) {
        *cancel = true;
        // The edit is dropped first, then LoadPersons replaces the rows with what the meet holds.
        grid.finishEdit(false);
        reportFailure(list.error());
        LoadPersons(job);
    }
}

// Gives a newly added person the sex and level that the grid shows for one without entries,
// unchecked and level 0, and then opens the next add line. Other edits need nothing more here.
void frmWorker::personEdited(int row, int)
{
    if (!m_personAdded)
        return;
    m_personAdded = false;
    GridModel &p = m_persons.grid->model();
    p.setCheck(row, PerSex, GridCheck::Unchecked);
    p.setCellData(row, PerLevel, 0);
    m_persons.appendAddLine();
    m_persons.follow();
}

// The row is noted beforehand so that a failed deletion can return to it; after a successful one
// the row to stand on comes from deleteCurrent. Both ways go through loadJobs, which reads the
// persons of the selected post as well.
void frmWorker::deleteJob()
{
    const int row = m_jobs.currentRow();
    m_jobs.deleteCurrent(
        m_officials.jobs(m_cID), QStringLiteral("确认要删除该行吗？"),
        [this, row](const QString &error) {
            reportFailure(error);
            loadJobs(row);
        },
        [this](int r) { loadJobs(r); });
}

// LoadPersons selects row 1, so the row handed over by deleteCurrent is selected after it. The
// list may have become shorter: if r is 4 and the add line is now row 3, row 3 is taken.
void frmWorker::deletePerson()
{
    const int job = m_jobs.currentRow();
    const QString name = m_persons.grid->model().text(m_persons.currentRow(), PerName);
    m_persons.deleteCurrent(m_officials.persons(m_cID, job), QStringLiteral("确定要删除：") + name + QStringLiteral(" 吗?"),
                            [this, job](const QString &error) {
                                reportFailure(error);
                                LoadPersons(job);
                            },
                            [this, job](int r) {
                                LoadPersons(job);
                                m_persons.grid->select(std::clamp(r, 1, m_persons.addLine()), PerName);
                            });
}

// After a move the posts are read again and the row reported by moveCurrent is selected, which
// also reloads the persons; after a failure the old row is used.
void frmWorker::MoveJobRow(int direction)
{
    const int row = m_jobs.currentRow();
    m_jobs.moveCurrent(
        m_officials.jobs(m_cID), direction,
        [this, row](const QString &error) {
            reportFailure(error);
            loadJobs(row);
        },
        [this](int r) { loadJobs(r); });
}

// Both outcomes end in a fresh read of the same post's persons; a failure shows its message first.
void frmWorker::MovePersonRow(int direction)
{
    const int job = m_jobs.currentRow();
    const auto reload = [this, job](int) { LoadPersons(job); };
    m_persons.moveCurrent(
        m_officials.persons(m_cID, job), direction,
        [this, reload](const QString &error) {
            reportFailure(error);
            reload(0);
        },
        reload);
}

// Only shows the message. Its text says that the list has been read again, so a caller must follow
// it with loadJobs or LoadPersons.
void frmWorker::reportFailure(const QString &error)
{
    MsgBoxEx(msgLines({QStringLiteral("工作人员设置未能保存，列表已重新读取！"), error}), MsgCritical, QStringLiteral("错误"));
}

void frmWorker::closeEvent(QCloseEvent *event)
{
    // What is still in an editor counts as typed; a refused text keeps the window open with its
    // box, to be put right or dropped with Escape.
    if (!m_jobs.grid->finishEdit(true) || !m_persons.grid->finishEdit(true)) {
        event->ignore();
        return;
    }
    // The help views are closed only when both editors have given way, so a refused close leaves
    // them open.
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
}
