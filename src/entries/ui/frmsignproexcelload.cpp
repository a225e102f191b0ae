/*
 * Lists the entry workbooks found in the meet's sign-up folder and imports the selected ones.
 * m_list holds the books with their state and selection; the grid is a filtered copy that showRows
 * rebuilds, each grid row carrying its book's index in m_list as row data. The radio buttons set
 * m_filter, the selection buttons and clicks change m_list, and cmdLoadClick imports from the same
 * list and filter. During an import the whole window is disabled, which closeEvent takes as the
 * sign that it must not close.
 */
#include "entries/ui/frmsignproexcelload.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "entries/entrystore.h"
#include "entries/signbookimport.h"
#include "meetdb/meetchecks.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QWidget *newFrmSignProExcelLoad(const EntriesWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmSignProExcelLoad(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

// Builds the controls first and scans the folder at the end. Filtering, selecting and importing
// work on the list made then, which is why the label asks the user to reopen the window after
// copying files.
frmSignProExcelLoad::frmSignProExcelLoad(AppContext &ctx, DataAccess &da, const EntriesWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_context(context), m_folder(signBookFolder(ctx.AppPath))
{
    setWindowTitle(QStringLiteral("【Excel报名表】下载、导入"));

    m_lb[0] = new QLabel(QStringLiteral("先将各单位上交的Excel报名表复制到下面的文件夹内,再重新打开本窗口导入报名表："), this);
    m_lb[0]->setWordWrap(true);
    m_lb[1] = new QLabel(QDir::toNativeSeparators(m_folder), this);
    m_lb[1]->setStyleSheet(QStringLiteral("color: blue"));
    m_lb[1]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lb[1]->setWordWrap(true);

    m_vsFlx = new GridView(this);
    GridModel &g = m_vsFlx->model();
    g.setRedraw(false);
    g.setCols(ColumnCount);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    g.setRowHeightMin(330);
    const QStringList titles = {QStringLiteral("报名表文件"), QStringLiteral("日期时间"), QStringLiteral("已导入"),
                                QStringLiteral("选择"), QStringLiteral("备注")};
    // The time "yy-MM-dd hh:mm" on one line; a refused file's reason wraps in its note.
    const int widths[] = {4000, 2100, 800, 700, 2700};
    // Titles and widths are indexed by the column enum, so a new column needs an entry in both at
    // the same position. The widths add up to 10300 twips, 300 less than the grid's minimum width
    // set below.
    for (int c = 0; c < ColumnCount; ++c) {
        g.setText(0, c, titles.at(c));
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setColWidth(c, widths[c]);
        // The file name and the note vary in length and keep the default alignment; the short
        // columns are centred.
        if (c != ColFile && c != ColNote)
            g.setColAlignment(c, GridAlign::CenterCenter);
    }
    g.setRedraw(true);
    m_vsFlx->setMinimumSize(twipsToPixels(10600), twipsToPixels(5200));
    connect(m_vsFlx, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_vsFlx, oldTop); });
    // Key 13 is Enter, which toggles the current book from whichever column the cursor is in,
    // whereas a click does so in the selection column only.
    connect(m_vsFlx, &GridView::keyPress, this, [this](int *key) {
        if (*key == 13) {
            toggleCurrent();
            *key = 0;
        }
    });
    // One click in the selection column sets or clears it, as a check box does (a double click
    // is that click).
    connect(m_vsFlx, &GridView::clicked, this, [this] {
        if (m_vsFlx->col() == ColSelect)
            toggleCurrent();
    });

    auto *options = new QHBoxLayout;
    for (const SignBookFilter f : {SignBookFilter::All, SignBookFilter::NotImported, SignBookFilter::Imported, SignBookFilter::Invalid}) {
        QRadioButton *option = new QRadioButton(signBookFilterText(f), this);
        m_optVis[int(f)] = option;
        options->addWidget(option);
        // Changing the choice makes two buttons emit toggled, the one going off and the one going
        // on. Acting on the latter alone refills the grid once, with the new filter.
        connect(option, &QRadioButton::toggled, this, [this, f](bool on) {
            if (!on)
                return;
            m_filter = f;
            showRows();
        });
    }
    options->addStretch(1);
    m_cmdNoSelect = new QPushButton(QStringLiteral("反选"), this);
    m_cmdSelectAll = new QPushButton(QStringLiteral("全选"), this);
    m_cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    m_cmdLoad = new QPushButton(QStringLiteral("导入"), this);
    for (QPushButton *b : {m_cmdNoSelect, m_cmdSelectAll, m_cmdCancel, m_cmdLoad}) {
        b->setMinimumHeight(twipsToPixels(420));
        b->setMinimumWidth(twipsToPixels(900));
        options->addWidget(b);
    }
    m_PB = new QProgressBar(this);
    m_PB->setRange(0, 100);
    m_PB->hide();
    // The bar keeps its room while hidden, so that the window does not jump during an import.
    QSizePolicy keep = m_PB->sizePolicy();
    // This also matters because the window's size is fixed below while the bar is hidden.
    keep.setRetainSizeWhenHidden(true);
    m_PB->setSizePolicy(keep);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lb[0]);
    layout->addWidget(m_lb[1]);
    layout->addWidget(m_vsFlx, 1);
    layout->addLayout(options);
    layout->addWidget(m_PB);

    connect(m_cmdNoSelect, &QPushButton::clicked, this, [this] { select(SignBookSelection::Invert); });
    connect(m_cmdSelectAll, &QPushButton::clicked, this, [this] { select(SignBookSelection::SelectAll); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { select(SignBookSelection::ClearAll); });
    connect(m_cmdLoad, &QPushButton::clicked, this, &frmSignProExcelLoad::cmdLoadClick);

    if (m_context.services)
        m_context.services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    // The option's caption is set by its count; "未导入" is the one chosen at opening.
    const QSignalBlocker block(m_optVis[int(SignBookFilter::NotImported)]);
    // With its signals blocked the button does not run the handler above, so showRows is not
    // called before the list exists. The handler does not set m_filter either, so that member must
    // already start as NotImported.
    m_optVis[int(SignBookFilter::NotImported)]->setChecked(true);
    // If listing fails, the reason has been shown, the grid keeps only its titles and the option
    // captions stay without counts.
    if (listBooks())
        showRows();
    fixWindowSize(this);
}

frmSignProExcelLoad::~frmSignProExcelLoad() = default;

// Gives the application's shared object when there is one and the window's own otherwise. Listing
// and importing both take it from here, so they work with the same one.
const MD5 &frmSignProExcelLoad::md5() const
{
    return m_ctx.Md5Obj ? *m_ctx.Md5Obj : m_ownMd5;
}

// Fills m_list in three steps: the folder, the meet's data, then the books themselves. The first
// step that fails shows its reason and ends the listing with false.
bool frmSignProExcelLoad::listBooks()
{
    const auto fail = [](const QString &why) {
        MsgBoxEx(why, MsgCritical, QStringLiteral("frmSignTableLoad_LoadErr"));
        return false;
    };
    // A folder that does not exist yet is created together with any missing parent folders, so
    // that the user has a place to copy the files to.
    if (!QFileInfo(m_folder).isDir() && !QDir().mkpath(m_folder))
        return fail(QStringLiteral("不能创建文件夹：") + QDir::toNativeSeparators(m_folder));
    QString error;
    const auto meet = SignBookMeet::load(m_da, &error);
    if (!meet)
        return fail(error);
    if (!m_list.ListSignBooks(m_folder, *meet, md5(), &error))
        return fail(error);
    return true;
}

// Rebuilds the option captions and the grid from m_list. It must follow any change of filter,
// selection or book states, except the single tick that toggleCurrent updates by itself.
void frmSignProExcelLoad::showRows()
{
    const SignBookCounts counts = m_list.counts();
    for (const SignBookFilter f : {SignBookFilter::All, SignBookFilter::NotImported, SignBookFilter::Imported, SignBookFilter::Invalid})
        m_optVis[int(f)]->setText(signBookFilterCaption(f, counts));

    // Remembered before the row count changes. It is a position and not a book, so after a change
    // of filter the same row may show another file.
    const int oldRow = m_vsFlx->row();
    GridModel &g = m_vsFlx->model();
    const QList<int> shown = m_list.shown(m_filter);
    g.setRedraw(false);
    g.setRows(1 + int(shown.size()));
    for (int i = 0; i < shown.size(); ++i) {
        const SignBookRow &row = m_list.rows().at(shown.at(i));
        const int r = i + 1;
        g.setText(r, ColFile, row.fileName);
        g.setText(r, ColTime, row.timeText());
        g.setText(r, ColState, signBookStateText(row.state));
        g.setCheck(r, ColSelect, row.selected ? GridCheck::Checked : GridCheck::Unchecked);
        g.setText(r, ColNote, row.note);
        // Ties the grid row to the list. If the filter shows the books 2 and 5, rows 1 and 2 carry
        // 2 and 5; using the row number as an index would reach the wrong book.
        g.setRowData(r, shown.at(i));
        // Both colours are set explicitly, because the same row may have shown a refused file
        // before the refill.
        g.setForeColor(r, ColState, row.state == SignBookState::Invalid ? QColor(Qt::red) : QColor(Qt::black));
    }
    m_vsFlx->autoSizeRows(1, g.rows() - 1);
    g.setRedraw(true);
    // The old row is brought into the new range: with 3 books shown, row 7 becomes 3 and the title
    // row 0 becomes 1. An empty list is left out because std::clamp requires the lower bound, here
    // 1, not to exceed the upper one, which would be 0.
    if (!shown.isEmpty())
        m_vsFlx->select(std::clamp(oldRow, 1, int(shown.size())), ColSelect);
}

// The change is made in m_list under the current filter; the ticks in the grid are only a picture
// of it and are redrawn afterwards.
void frmSignProExcelLoad::select(SignBookSelection how)
{
    m_list.select(m_filter, how);
    showRows();
}

// Switches the book of the current row, ignoring the title row and a row outside the grid. Only
// this row's tick is redrawn, read back from the list; when toggle returns false the grid stays as
// it is.
void frmSignProExcelLoad::toggleCurrent()
{
    const int r = m_vsFlx->row();
    if (r < 1 || r >= m_vsFlx->model().rows())
        return;
    if (m_list.toggle(m_vsFlx->model().rowData(r).toInt()))
        m_vsFlx->model().setCheck(r, ColSelect,
                                  m_list.rows().at(m_vsFlx->model().rowData(r).toInt()).selected ? GridCheck::Checked
                                                                                                  : GridCheck::Unchecked);
}

// Imports the chosen books inside this call. An empty choice or a declined regrouping question
// returns before the window is disabled and before anything is imported.
void frmSignProExcelLoad::cmdLoadClick()
{
    // The same list and filter go to ImportSignBooks below, and the regrouping question is built
    // from these rows; keep them in step.
    const QList<int> chosen = SignBookImport::chosenRows(m_list, m_filter);
    if (chosen.isEmpty()) {
        MsgBoxEx(QStringLiteral("未选择报名表！"), MsgInformation, MsgTitleNote);
        return;
    }
    if (!ConfirmRegroup(m_da, SignBookImport::groupList(m_list, chosen)))
        return;

    // Disabling the whole window blocks its controls and also serves as the busy mark that
    // closeEvent tests.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_PB->setValue(0);
    m_PB->show();
    SignBookImport import(m_da, m_ctx, md5(), m_folder);
    import.setStandingsChanger(m_context.changeStandings);
    // The callback gets a book's index in m_list, not a grid row, so the row is found by its row
    // data and scrolled into view. Events are processed for repainting only, with user input held
    // back.
    const SignBookRun run = import.ImportSignBooks(m_list, m_filter, [this](int index, int percent) {
        m_PB->setValue(percent);
        GridModel &g = m_vsFlx->model();
        for (int r = 1; r < g.rows(); ++r)
            if (g.rowData(r).toInt() == index)
                m_vsFlx->showCell(r, ColFile);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    m_PB->hide();
    // Refilled after the import because states, notes and counts may have changed; a book that no
    // longer matches the filter leaves the grid.
    showRows();
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    MsgBoxEx(signBookRunText(run), MsgInformation, MsgTitleNote);
    // Disabling the window took the keyboard focus away; it is given back to the grid so that
    // Enter and the arrow keys work at once.
    m_vsFlx->setFocus();
}

// Refuses to close during an import, since cmdLoadClick is still using the window and its list.
void frmSignProExcelLoad::closeEvent(QCloseEvent *event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    EntryStore store(m_da);
    // The next temporary number is kept in the application context while the program runs and is
    // written to the meet here. A failure is reported, and the window closes all the same.
    if (!store.storeNextTmpAthID(m_ctx.NextTmpAthID))
        MsgBoxEx(msgLines({QStringLiteral("团体报名的临时编号未能保存！"), store.error()}), MsgCritical, MsgTitleNote);
    if (m_context.services)
        m_context.services->CloseHelpViews();
    event->accept();
}
