/*
 * Lets the user order and tick the chapters of a meet's results book and builds it as a Word
 * document; it also exports one day's announcements or results and the personal totals. The
 * constructor fills the chapter grid, the paper list and the day list from the meet data. From
 * then on the grid is the working copy: rows are moved and ticked there, shownChapters turns them
 * back into records, and these are stored when a book is built and when the window closes.
 * Building runs the statistics engine first and keeps it for the next build. The day list's
 * positions are indexes into m_days, which the book and both day exports rely on.
 */
#include "books/ui/frmbook.h"

#include "books/orderbook.h"
#include "books/personalscores.h"
#include "books/resultworkbook.h"
#include "books/statsengine.h"
#include "books/ui/hooktools.h"
#include "books/ui/orderedgrid.h"
#include "core/appcontext.h"
#include "core/msgbox.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace {

// The window keeps the width it was designed with.
constexpr int kBookWidth = 7815;
// In twips, like the column widths; the heading row takes one and a half times this, 330 * 3 / 2 =
// 495.
constexpr int kBookRowHeight = 330;

GridCheck bookTick(bool on)
{
    return on ? GridCheck::Checked : GridCheck::Unchecked;
}

} // namespace

// Returns nullptr when no meet data or no application context is there, because the constructor
// dereferences both without checking. Callers must test the result.
QWidget *newFrmBook(const BooksWindowContext &context)
{
    DataAccess *da = context.meetData();
    return da && context.ctx ? new frmBook(context, *da) : nullptr;
}

// Builds the controls first, since the loading steps below write straight into them. A failed read
// of the base scores, days or chapters is reported and the window still opens, with that part
// empty or hidden.
frmBook::frmBook(const BooksWindowContext &context, DataAccess &da, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_books(context), m_da(da), m_tools(std::make_unique<BooksHookTools>(context, &da))
{
    setWindowTitle(m_books.ctx->SoftTitle + QStringLiteral("__生成成绩册"));
    buildLayout();
    if (m_books.services)
        m_books.services->InitFormUI(this, QString(), QString(), nullptr, nullptr);

    QString why;
    // Base scores matter only when some team has one; the choice is then the meet's.
    const std::optional<StatBaseScores> base = readStatBaseScores(m_da, &why);
    if (!base)
        reportError(QStringLiteral("基础分设置读取失败！"), why);
    // A failed read counts as no base scores. The box is then ticked but hidden, so its tick alone
    // says nothing: buildBook and closeEvent look at m_hasBase as well.
    m_hasBase = base && base->teams > 0;
    m_chkJCF->setVisible(m_hasBase);
    m_chkJCF->setChecked(!base || base->teams == 0 || base->include);

    QDir().mkpath(m_books.ctx->AppPath + QStringLiteral("/成绩册"));
    loadDays();

    const BookPaper paper = readBookPaper(m_da);
    // The code attached to each item is what the exports later pass on as the paper; the visible
    // text is what gets stored as the setting.
    for (const BookPaper &p : bookPaperItems()) {
        m_cbPaper->AddItem(p.item);
        m_cbPaper->setItemSt(m_cbPaper->ListCount() - 1, p.code);
    }
    for (int i = 0; i < m_cbPaper->ListCount(); ++i)
        if (m_cbPaper->List(i) == paper.item)
            m_cbPaper->setListIndex(i);
    fitListToItems(*m_cbPaper);
    // Connected only after the list is filled and the stored paper selected, so that filling it
    // does not write the setting back. From here on each change is stored at once.
    connect(m_cbPaper, &ComboPro::Change, this, [this] {
        QString error;
        if (!storeBookPaper(m_da, m_cbPaper->Text(), &error))
            reportError(QStringLiteral("纸张设置未能保存！"), error);
    });

    loadChapters();

    // The layout's minimum wins when fonts make it wider than the design: at 96 dpi 7815 twips are
    // 521 pixels, so a minimum of 560 would fix the width at 560. The resize below then sets only
    // the height, as Qt keeps the width within the fixed one.
    const int width = twipsToPixels(kBookWidth);
    setFixedWidth(std::max(width, minimumSizeHint().width()));
    resize(width, std::max(sizeHint().height(), twipsToPixels(6000)));
    centreOnOwner(this);
}

// The owned BooksHookTools and StatsEngine are destroyed here, where the headers with their full
// types are included.
frmBook::~frmBook() = default;

// Creates and connects the controls but loads no data. The grid starts with its heading row alone,
// which is why chapter rows count from 1 everywhere in this class.
void frmBook::buildLayout()
{
    m_fgBK = new GridView(this);
    GridModel &g = m_fgBK->model();
    g.setCols(Columns);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setRowHeightMin(kBookRowHeight);
    g.setRowHeight(0, kBookRowHeight * 3 / 2);
    const QStringList titles{QString(), QStringLiteral("文档"), QStringLiteral("包含")};
    const QList<int> widths{300, 2700, 600};
    for (int c = 0; c < Columns; ++c) {
        g.setText(0, c, titles.at(c));
        g.setColWidth(c, widths.at(c));
        g.setAlignment(0, c, GridAlign::CenterCenter);
        // The grid as a whole is editable, so the other columns are locked to leave the tick as
        // the one thing the user can change.
        g.setColLocked(c, c != ColInclude);
    }
    g.setColAlignment(ColInclude, GridAlign::CenterCenter);
    m_fgBK->setEditable(true);
    // Moves the marker and updates the two move buttons whenever the current cell changes, by
    // mouse, keyboard or code.
    connect(m_fgBK, &GridView::afterRowColChange, this, [this](int, int, int newRow, int) { followRow(newRow); });

    m_cmdUp = orderedListButton(QStringLiteral("∧"), QStringLiteral("上移"), this);
    m_cmdDown = orderedListButton(QStringLiteral("∨"), QStringLiteral("下移"), this);
    connect(m_cmdUp, &QPushButton::clicked, this, [this] { moveChapter(-1); });
    connect(m_cmdDown, &QPushButton::clicked, this, [this] { moveChapter(1); });

    m_chkJCF = new QCheckBox(QStringLiteral("总分包含基础分"), this);
    m_cbPaper = new ComboPro(this);
    auto *paperLabel = new QLabel(QStringLiteral("纸张选择："), this);
    paperLabel->setBuddy(m_cbPaper);

    m_frR = new QGroupBox(this);
    m_chkResult = new QCheckBox(QStringLiteral("包括以下范围成绩公告"), this);
    m_cpRQ = new ComboPro(m_frR);
    m_imgWordResult = new QToolButton(m_frR);
    m_imgWordResult->setText(QStringLiteral("Word"));
    m_imgWordResult->setToolTip(QStringLiteral("导出 Word格式的 成绩公告"));
    m_imgExcelResult = new QToolButton(m_frR);
    m_imgExcelResult->setText(QStringLiteral("Excel"));
    m_imgExcelResult->setToolTip(QStringLiteral("导出Excel成绩信息"));
    m_cmdPerScore = new QPushButton(QStringLiteral("个人总分"), m_frR);
    auto *dayLayout = new QVBoxLayout(m_frR);
    dayLayout->addWidget(m_cpRQ);
    auto *dayButtons = new QHBoxLayout;
    dayButtons->addWidget(m_imgWordResult);
    dayButtons->addWidget(m_imgExcelResult);
    dayButtons->addStretch(1);
    dayButtons->addWidget(m_cmdPerScore);
    dayLayout->addLayout(dayButtons);
    connect(m_imgWordResult, &QToolButton::clicked, this, [this] { exportDayWord(); });
    connect(m_imgExcelResult, &QToolButton::clicked, this, [this] { exportDayExcel(); });
    connect(m_cmdPerScore, &QPushButton::clicked, this, [this] { exportPersonalScores(); });
    // The day controls stay hidden until loadDays has found at least one competition day.
    m_frR->hide();
    m_chkResult->hide();

    m_cmdXML2DOCX = new QPushButton(QStringLiteral("生成Word格式《成绩册》"), this);
    connect(m_cmdXML2DOCX, &QPushButton::clicked, this, [this] { buildBook(); });
    m_lb = new QLabel(this);
    m_lb->setStyleSheet(QStringLiteral("color: #0000C0"));
    m_PB = new QProgressBar(this);
    m_PB1 = new QProgressBar(this);
    // The status line and the bars keep their place in the layout while hidden, so the controls
    // above do not jump when a build shows and hides them.
    for (QWidget *w : {static_cast<QWidget *>(m_lb), static_cast<QWidget *>(m_PB), static_cast<QWidget *>(m_PB1)}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
        w->hide();
    }

    auto *moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(m_cmdUp);
    moves->addWidget(m_cmdDown);
    moves->addStretch(1);

    auto *right = new QVBoxLayout;
    right->addWidget(m_chkJCF);
    auto *paperRow = new QHBoxLayout;
    paperRow->addWidget(paperLabel);
    paperRow->addWidget(m_cbPaper, 1);
    right->addLayout(paperRow);
    right->addSpacing(paperLabel->sizeHint().height());
    right->addWidget(m_chkResult);
    right->addWidget(m_frR);
    right->addStretch(1);
    right->addWidget(m_cmdXML2DOCX);
    right->addWidget(m_lb);
    right->addWidget(m_PB);
    right->addWidget(m_PB1);

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_fgBK, 0, 0);
    grid->addLayout(moves, 0, 1);
    grid->addLayout(right, 0, 2);
    grid->setColumnStretch(0, 1);
    // Room for the three columns, 3600 twips or 240 pixels at 96 dpi, plus the frame on both sides
    // and 20 pixels to spare.
    m_fgBK->setMinimumWidth(twipsToPixels(300 + 2700 + 600) + m_fgBK->frameWidth() * 2 + 20);
    // Each call puts its second widget right after its first, so the calls form a chain and must
    // stay in this order. A new control has to be linked in between its neighbours.
    setTabOrder(m_fgBK, m_cmdUp);
    setTabOrder(m_cmdUp, m_cmdDown);
    setTabOrder(m_cmdDown, m_chkJCF);
    setTabOrder(m_chkJCF, m_cbPaper);
    setTabOrder(m_cbPaper, m_chkResult);
    setTabOrder(m_chkResult, m_cpRQ);
    setTabOrder(m_cpRQ, m_imgWordResult);
    setTabOrder(m_imgWordResult, m_imgExcelResult);
    setTabOrder(m_imgExcelResult, m_cmdPerScore);
    setTabOrder(m_cmdPerScore, m_cmdXML2DOCX);
}

// Replaces the rows below the heading with the stored chapters, in the order they are read. A
// failed read leaves the heading alone.
void frmBook::loadChapters()
{
    QString why;
    const auto rows = readResultsBookList(m_da, &why);
    if (!rows)
        reportError(QStringLiteral("《成绩册》的章节列表读取失败！"), why);
    GridModel &g = m_fgBK->model();
    m_fgBK->setRedraw(false);
    g.setRows(1);
    for (const ResultsBookChapter &c : rows.value_or(QList<ResultsBookChapter>())) {
        const int r = g.rows();
        g.insertRow(r);
        g.setText(r, ColName, c.chName);
        g.setCheck(r, ColInclude, bookTick(c.chSel));
        // The chapter's ID travels with the row, so shownChapters can still tell which record a
        // row stands for after it was moved.
        g.setRowData(r, c.ID);
    }
    m_fgBK->setRedraw(true);
    // The row marked before is gone, so its number must not be used to clear a picture in the new
    // rows.
    m_markedRow = -1;
    if (g.rows() > 1)
        m_fgBK->select(1, ColName);
    // Called directly as well, because with no chapters nothing is selected and the move buttons
    // still have to be disabled.
    followRow(m_fgBK->row());
}

// Fills the day list in the order of m_days, so that a list index is also an index into m_days.
// Sorting or filtering one without the other would export the wrong day.
void frmBook::loadDays()
{
    QString why;
    const auto days = readResultsBookDays(m_da, &why);
    if (!days)
        reportError(QStringLiteral("比赛日期读取失败！"), why);
    m_days = days.value_or(QList<ResultsBookDay>());
    m_cpRQ->Clear();
    for (qsizetype i = 0; i < m_days.size(); ++i) {
        m_cpRQ->AddItem(m_days.at(i).text);
        m_cpRQ->setItemData(int(i), int(i));
    }
    if (!m_days.isEmpty()) {
        m_cpRQ->setListIndex(0);
        fitListToItems(*m_cpRQ);
        m_chkResult->show();
        m_frR->show();
    }
}

// Moves the marker picture to the given row and enables the moves possible from there. With four
// chapters the grid has 5 rows: up works from rows 2 to 4, down from rows 1 to 3. A row outside
// the chapters, such as the heading, disables both.
void frmBook::followRow(int row)
{
    GridModel &g = m_fgBK->model();
    const QPixmap marker = m_books.PicFlx ? m_books.PicFlx(10, 1) : QPixmap();
    // The remembered row may no longer exist after a reload, hence the check against the current
    // row count.
    if (m_markedRow >= 1 && m_markedRow < g.rows())
        g.setPicture(m_markedRow, ColMarker, QPixmap());
    if (row >= 1 && row < g.rows()) {
        g.setPicture(row, ColMarker, marker);
        g.setPictureAlignment(row, ColMarker, GridAlign::CenterCenter);
        m_markedRow = row;
    }
    m_cmdUp->setEnabled(row > 1 && row < g.rows());
    m_cmdDown->setEnabled(row >= 1 && row < g.rows() - 1);
}

// Reads the grid back as records, top to bottom. The row number becomes the chapter's position, so
// the first chapter gets 1.
QList<ResultsBookChapter> frmBook::shownChapters() const
{
    const GridModel &g = m_fgBK->model();
    QList<ResultsBookChapter> shown;
    for (int r = 1; r < g.rows(); ++r)
        shown.append({g.rowData(r).toInt(), g.text(r, ColName), g.check(r, ColInclude) == GridCheck::Checked, r});
    return shown;
}

// Moves the current chapter by step, -1 for up and 1 for down, and does nothing at either end of
// the list. The tick rule below looks only at the chapter being moved: down on row 1 also lifts
// row 2 to the top, but leaves that one's tick as it was.
void frmBook::moveChapter(int step)
{
    GridModel &g = m_fgBK->model();
    const int from = m_fgBK->row();
    const int to = from + step;
    if (from < 1 || to < 1 || to >= g.rows())
        return;
    // The marker is taken off and forgotten before the move, because m_markedRow is a row number
    // and would point at another chapter afterwards.
    g.setPicture(from, ColMarker, QPixmap());
    m_markedRow = -1;
    g.moveRow(from, to);
    // A chapter brought to the top is one the user wants in the book.
    if (to == 1 && g.check(to, ColInclude) != GridCheck::Checked)
        g.setCheck(to, ColInclude, GridCheck::Checked);
    m_fgBK->select(to, m_fgBK->col());
    // Marks the new row even if the selection above raised no change of cell.
    followRow(to);
    m_fgBK->setFocus();
}

// Stores the chapter list, checks that there is something to print, runs the statistics if needed
// and writes the book. Returns true only when the book was made. The list is stored before the
// checks, so the user's order and ticks are kept even if the build is then refused.
bool frmBook::buildBook()
{
    QString why;
    const std::optional<int> ticked = SaveBookChapters(m_da, shownChapters(), &why);
    if (!ticked) {
        reportError(QStringLiteral("《成绩册》的章节列表未能保存！"), why);
        return false;
    }
    const bool announcements = !m_days.isEmpty() && m_chkResult->isChecked();
    // The announcements box does not count as content: with no chapter ticked the build stops even
    // when that box is ticked.
    if (*ticked == 0) {
        MsgBoxEx(QStringLiteral("右边表格中，没勾选《成绩册》包含内容！"), MsgInformation, QStringLiteral("提示"));
        return false;
    }
    const std::optional<int> finals = countFinishedFinals(m_da, &why);
    if (!finals) {
        reportError(QStringLiteral("不能导出《成绩册》！"), why);
        return false;
    }
    if (*finals == 0) {
        MsgBoxEx(msgLines({QStringLiteral("暂无项目决赛比赛结束"), QStringLiteral("或打开运动会数据不是比赛结束后的数据"),
                           QStringLiteral("不能导出《成绩册》！")}),
                 MsgInformation, QStringLiteral("提示"));
        return false;
    }
    AppContext &ctx = *m_books.ctx;
    DocBridge &bridge = m_books.bridge ? *m_books.bridge : m_tools->bridge();
    const QString target = resultsBookTarget(ctx);
    // Settled before the statistics run, so a target that cannot be used costs the user no
    // waiting.
    if (bridge.PrepDocFile(target, 0) != 0)
        return false;

    BookAnnouncements chosen;
    if (announcements) {
        const int day = m_cpRQ->ListIndex();
        chosen.include = true;
        if (day >= 0 && day < m_days.size())
            chosen.units = m_days.at(day).units;
    }
    const bool base = m_hasBase && m_chkJCF->isChecked();
    bool made = false;
    // Every path from here must reach the restore further down, since Qt stacks override cursors
    // and a return in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Held in an optional so that the disabling can be ended by hand before a message is shown,
    // instead of at the end of the method.
    std::optional<DisabledWhileBusy> busy(std::in_place, this);
    m_lb->setText(QStringLiteral("正统计数据..."));
    m_lb->show();
    m_PB->setValue(0);
    m_PB->show();
    // Lets the label and the bar be painted before the long work starts, while clicks and keys are
    // held back.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Statistics of an earlier build are used again if they were made with the same base score
    // choice; ticking or unticking the box forces a new run.
    bool ready = m_engine && m_engineBase == base;
    if (!ready) {
        auto engine = std::make_unique<StatsEngine>(m_da);
        ready = engine->run(base, &why);
        if (ready) {
            // Taken over only after a successful run, so m_engine and m_engineBase always belong
            // together and a failed run leaves the earlier figures in place.
            m_engine = std::move(engine);
            m_engineBase = base;
            ++m_statRuns;
        }
    }
    if (ready) {
        m_PB->setValue(0);
        m_PB1->setValue(0);
        m_PB1->show();
        m_lb->setText(QStringLiteral("正创建《成绩册》..."));
        // Called back while the book is written, with one value for the whole book and one for the
        // current chapter; handling events here keeps both bars moving.
        const ResultsBookProgress progress = [this](int book, int chapter) {
            m_PB->setValue(book);
            m_PB1->setValue(chapter);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        made = InfoCreatBook(ctx, bridge, *m_engine, m_cbPaper->ItemSt(m_cbPaper->ListIndex()), target, chosen, progress);
    }
    m_lb->hide();
    m_PB->hide();
    m_PB1->hide();
    // The window is usable again and the cursor is back to normal before an error box can open.
    busy.reset();
    QApplication::restoreOverrideCursor();
    if (!ready)
        reportError(QStringLiteral("统计数据未能生成！"), why);
    return made;
}

// The units of the day selected in the list, empty when none is selected. Both day exports take an
// empty list as nothing to do and return false without a message.
QList<int> frmBook::chosenDayUnits() const
{
    const int day = m_cpRQ->ListIndex();
    return day >= 0 && day < m_days.size() ? m_days.at(day).units : QList<int>();
}

// Writes the selected day's announcements as a Word document on the paper chosen in the window. A
// failure that comes back without a reason ends quietly; only one with a reason is shown.
bool frmBook::exportDayWord()
{
    const QList<int> units = chosenDayUnits();
    if (units.isEmpty())
        return false;
    AppContext &ctx = *m_books.ctx;
    DocBridge &bridge = m_books.bridge ? *m_books.bridge : m_tools->bridge();
    const QString paper = m_cbPaper->ItemSt(m_cbPaper->ListIndex());
    QString why;
    bool made = false;
    runBusyOver(this, [&] {
        made = MakeMarkupDocument(ctx, bridge, QStringLiteral("成绩公告"), dayAnnouncementsTarget(ctx, m_cpRQ->Text()), 1,
                                  [&](MarkupWriter &out, QString *error) {
                                      return WriteDayAnnouncements(out, m_da, ctx, paper, units, error);
                                  },
                                  &why);
    });
    if (!made && !why.isEmpty())
        reportError(QStringLiteral("成绩公告导出失败！"), why);
    return made;
}

// Exports the selected day's results to a workbook. The folder and the target are prepared before
// the window goes busy, and a refused target ends the export without a message here.
bool frmBook::exportDayExcel()
{
    const QList<int> units = chosenDayUnits();
    if (units.isEmpty())
        return false;
    AppContext &ctx = *m_books.ctx;
    DocBridge &bridge = m_books.bridge ? *m_books.bridge : m_tools->bridge();
    const QString target = dayResultsTarget(ctx, m_cpRQ->Text());
    QDir().mkpath(ctx.OutPath);
    if (bridge.PrepDocFile(target, 0) != 0)
        return false;
    QString why;
    bool made = false;
    runBusyOver(this, [&] {
        made = ExportResultXlsx(bridge, ctx, m_da, target, m_cpRQ->Text() + QStringLiteral("  成绩信息"),
                                ResultXlsxSelection::ofUnits(units), &why);
    });
    if (!made && !why.isEmpty())
        reportError(QStringLiteral("成绩信息导出失败！"), why);
    return made;
}

// Covers the meet as a whole, whatever day is selected, though its button sits in the day group
// and so appears only when there are days.
bool frmBook::exportPersonalScores()
{
    AppContext &ctx = *m_books.ctx;
    DocBridge &bridge = m_books.bridge ? *m_books.bridge : m_tools->bridge();
    QString why;
    bool made = false;
    QDir().mkpath(ctx.OutPath);
    runBusyOver(this, [&] {
        made = MakeMarkupDocument(ctx, bridge, QStringLiteral("X"), personalScoresTarget(ctx), 1,
                                  [&](MarkupWriter &out, QString *error) {
                                      const auto rows = readPersonalScores(m_da, error);
                                      // Returning false gives up the document; the reason was
                                      // already put into error by the read and reaches the user
                                      // through why.
                                      if (!rows)
                                          return false;
                                      WritePersonalScoreSheet(out, ctx.CurGameName, *rows, ctx.BibClothDigits);
                                      return true;
                                  },
                                  &why);
    });
    if (!made && !why.isEmpty())
        reportError(QStringLiteral("个人总分导出失败！"), why);
    return made;
}

void frmBook::reportError(const QString &what, const QString &why)
{
    MsgBoxEx(msgLines({what, why}), MsgCritical, QStringLiteral("错误"));
}

// Stores the base score choice and the chapter list; changes made since the last build are written
// only here. A failed write is reported but does not keep the window open.
void frmBook::closeEvent(QCloseEvent *event)
{
    QString why;
    // Without base scores the box is hidden and its tick is not the user's choice, so it must not
    // be written to the meet.
    if (m_hasBase && !writeStatBaseScores(m_da, m_chkJCF->isChecked(), &why))
        reportError(QStringLiteral("基础分设置未能保存！"), why);
    if (!SaveBookChapters(m_da, shownChapters(), &why))
        reportError(QStringLiteral("《成绩册》的章节列表未能保存！"), why);
    if (m_books.services)
        m_books.services->CloseHelpViews();
    event->accept();
}
