/*
 * Builds and runs the window in which the order book is put together: its chapters, their files or
 * layouts, the paper and the bib digits. The rows of the grid mirror the list m_chapters, chapter
 * i standing on row i + 1. Ticks, files and layouts go to the database first and into the list and
 * grid after that, while a changed order is written when a book is created or the window closes.
 * Two layout panels lie over the window and disable its middle part while open. The flags
 * m_loading and m_building hold back the handlers while code fills the controls or a book is being
 * written.
 */
#include "books/ui/frmobook.h"

#include "books/heatworkbook.h"
#include "books/orderbookoptions.h"
#include "books/rosterchapter.h"
#include "books/teamcounts.h"
#include "books/ui/bookswindows.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "documents/athevents.h"
#include "documents/schedulechapter.h"
#include "documents/ui/bridgeui.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/filepickers.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "results/sheetchooser.h"
#include "setup/ui/setupgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Rows a little higher than the grid's least, so that Chinese text stands clear of the lines.
constexpr int kOBookRowHeight = 360;
// Both widths are twips, 1440 to the inch. The file column starts at the first, and fitChapterGrid
// may widen it up to the second.
constexpr int kOBookFileColWidth = 3900;
constexpr int kOBookFileColMaxWidth = 7200;
// The previews: 11 pt on 310-twip rows, small type 10.5 pt on 220-twip rows.
constexpr double kPreviewPoints = 11;
constexpr double kPreviewSmallPoints = 10.5;
constexpr int kPreviewRowHeight = 310;
constexpr int kPreviewSmallRowHeight = 220;
// The award panel hides when the pointer leaves it this close to its left, right or top edge.
constexpr int kAwardEdgeTwips = 50;

// A panel over the list: framed all round, its caption inside the frame.
const QString kPanelStyle = QStringLiteral("QGroupBox { background-color: palette(window); border: 2px solid #808080; margin-top: 0px; padding-top: 1.6em; font-weight: bold; }"
                                           "QGroupBox::title { subcontrol-origin: padding; subcontrol-position: top left; left: 8px; top: 4px; }");

const QString kBookMessage = QStringLiteral("系统将马上自动生成《秩序册》...\r\n\r\n"
                                            "根据您电脑的硬件配置及《秩序册》内容的多少，可能需要10秒左右！\r\n\r\n"
                                            "请休息一会儿耐心等待，暂时不要动键盘和鼠标！");

// Turns a stored yes or no into the grid's tick state, for the chapter list and for the medals
// option of the award panel.
GridCheck oBookTick(bool on)
{
    return on ? GridCheck::Checked : GridCheck::Unchecked;
}

// A preview grid: no fixed rows or columns, nothing to edit, cells centred.
GridView *newPreviewGrid(QWidget *parent, int widthTwips, int heightTwips)
{
    auto *grid = new GridView(parent);
    GridModel &g = grid->model();
    // Without fixed rows and columns the sample starts at cell 0,0, so a row of the grid has the
    // same index as the row in the list given to fillPreview. ShowHeatPreview relies on that when
    // it makes the lane rows bold.
    g.setFixedRows(0);
    g.setFixedCols(0);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setFixedSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
    return grid;
}

// Fills a preview with sample rows in the type chosen. Rows are never lower than a line of the
// screen's font, so that the small type still shows whole characters.
void fillPreview(GridView &grid, const QList<QStringList> &rows, bool smallType)
{
    GridModel &g = grid.model();
    grid.setRedraw(false);
    // Starts at 1 so that an empty sample still leaves one column and cols - 1 stays a valid index
    // for the sizing at the end. Otherwise the longest row decides, and shorter rows leave their
    // last cells blank.
    int cols = 1;
    for (const QStringList &row : rows)
        cols = std::max(cols, int(row.size()));
    // The old sample goes first: the rows below are added at the end one by one, so rows left over
    // would stay above the new ones.
    g.setRows(0);
    g.setCols(cols);
    const double points = smallType ? kPreviewSmallPoints : kPreviewPoints;
    g.setGridFontSize(points);
    QFont font = grid.font();
    font.setPointSizeF(points);
    // Font height plus two pixels of air, in twips like the two row constants. At 15 twips to the
    // pixel a font 20 pixels high gives 22 × 15 = 330, which beats the 220 of the small type, so
    // the row becomes 330 high.
    const int line = pixelsToTwips(QFontMetrics(font).height() + 2);
    g.setRowHeightMin(std::max(smallType ? kPreviewSmallRowHeight : kPreviewRowHeight, line));
    for (const QStringList &row : rows) {
        const int r = g.rows();
        g.insertRow(r);
        for (int c = 0; c < row.size(); ++c) {
            g.setText(r, c, row.at(c));
            g.setAlignment(r, c, GridAlign::CenterCenter);
        }
    }
    grid.autoSizeCols(0, cols - 1, 120);
    grid.setRedraw(true);
}

// Sample athletes of the previews.
const char *const kSampleNames[] = {"张  三", "李  四", "王小五", "赵  六", "欧阳明", "孙  七", "周  八", "吴  九"};
// The sample functions wrap their index by the lengths of these arrays: 8 names, 8 teams, 4
// events. Shortening an array without changing its modulo would read past its end.
const char *const kSampleTeams[] = {"一中", "二中", "实验中学", "三中", "城南中学", "四中", "五中", "外国语"};
const char *const kSampleEvents[] = {"100米、跳远", "200米", "铅球、铁饼", "4×100米"};

// Wraps after eight names, so index 8 gives the first name again and a sample may ask for more
// athletes than there are names.
QString sampleName(int i)
{
    return QString::fromUtf8(kSampleNames[i % 8]);
}

// Numbers run on from 101 without wrapping, so the sixteen athletes of the heats sample get 101 to
// 116, no two alike, even where their names repeat.
QString sampleBib(int i)
{
    return QString::number(101 + i);
}

// The roster samples: two athletes to a line with their events, bibs and names four to a line,
// names alone six to a line, and the photo layout's photo, name, ID and events rows.
QList<QStringList> rosterSample(int layout)
{
    // Three lines are built for whichever layout is asked for. In layouts 0 and 1 the athlete
    // index is line × 2 + k, so the last athlete of the last line is 5: bib 106, the sixth name
    // and, by 5 % 4 = 1, the second event. Layout 1 differs from 0 just by leaving out the bib.
    QList<QStringList> rows;
    for (int line = 0; line < 3; ++line) {
        QStringList row;
        switch (layout) {
        case 0:
        case 1:
            for (int k = 0; k < 2; ++k) {
                const int i = line * 2 + k;
                if (layout == 0)
                    row << sampleBib(i);
                row << sampleName(i) << QString::fromUtf8(kSampleEvents[i % 4]);
            }
            break;
        case 2:
            for (int i = line * 4; i < line * 4 + 4; ++i)
                row << sampleBib(i) << sampleName(i);
            break;
        case 3:
            for (int i = line * 6; i < line * 6 + 6; ++i)
                row << sampleName(i);
            break;
        // Takes the photo layout and any index above 3. Here a line is not a group of athletes but
        // one row of the same four: the photo word, then bib and name, then the events.
        default:
            for (int i = 0; i < 4; ++i)
                row << (line == 0 ? QStringLiteral("照片") : line == 1 ? sampleBib(i) + QLatin1Char(' ') + sampleName(i)
                                                                          : QString::fromUtf8(kSampleEvents[i]));
            break;
        }
        rows << row;
    }
    return rows;
}

// The heats sample: two heats of eight lanes, each with its lane, bib, name and team rows.
enum class SampleRow { Lane, Bib, Name, Team };
// This order is the order of the rows from top to bottom within a heat, and so it also settles
// which row comes first and carries the heat's label in ShowHeatPreview.
constexpr SampleRow kSampleRows[] = {SampleRow::Lane, SampleRow::Bib, SampleRow::Name, SampleRow::Team};

// Gives one row of nine cells: an empty one, which the caller may fill with the heat's label, and
// eight lanes. Names and teams are shifted by the heat, since eight of each would otherwise repeat
// in the same lanes. Lane 1 of the second heat has i = 8: bib 109, name 11 % 8 = 3 (the fourth)
// and team 9 % 8 = 1 (the second).
QStringList heatSampleRow(int heat, SampleRow kind)
{
    QStringList row{QString()};
    for (int lane = 0; lane < 8; ++lane) {
        const int i = heat * 8 + lane;
        switch (kind) {
        case SampleRow::Lane: row << QString::number(lane + 1); break;
        case SampleRow::Bib: row << sampleBib(i); break;
        case SampleRow::Name: row << sampleName(i + heat * 3); break;
        case SampleRow::Team: row << QString::fromUtf8(kSampleTeams[(i + heat) % 8]); break;
        }
    }
    return row;
}

} // namespace

// Gives nullptr when the context has no meet data, so the caller must be ready for no window. With
// meet data present, context.ctx must be set, as it is dereferenced here.
QWidget *newFrmoBook(const BooksWindowContext &context)
{
    DataAccess *da = context.meetData();
    return da ? new frmoBook(*context.ctx, *da, context) : nullptr;
}

// The steps depend on their order. buildLayout creates the controls that the loaders fill, the
// chapters must be in the grid before fitChapterGrid measures their texts, and the size is fixed
// after the contents are known. The layout panels get default settings first; the codes stored for
// the meet replace them when the timer runs CheckLayoutsAtStart.
frmoBook::frmoBook(AppContext &ctx, DataAccess &da, const BooksWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_context(context)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__秩序册生成"));
    buildLayout();
    if (m_context.services)
        m_context.services->InitFormUI(this, QStringLiteral("055 秩序册_秩序册"), QString(), m_imgV, nullptr);
    // The books are written into this folder.
    QDir().mkpath(ctx.AppPath + QStringLiteral("/秩序册"));

    LoadChapters(0);
    fitChapterGrid();
    LoadPaper();
    LoadSummary();
    LoadBibDigits();
    setRosterPanel(RosterLayout{});
    setHeatPanel(BookHeatLayout{});

    fixWindowSize(this);
    // The layout check runs from the event loop half a second later and not in the constructor,
    // because it may open a panel, which is placed by the window's size and the position of a grid
    // cell, and show a message over it.
    m_tmLoad->start();
}

frmoBook::~frmoBook() = default;

// The edit field belongs to the spin box and is looked up on each call, so this may be called only
// once buildOptions has created m_upUHM.
QLineEdit *frmoBook::txtH_HM() const
{
    return m_upUHM->findChild<QLineEdit *>();
}

// ---- Building the window ----

void frmoBook::buildLayout()
{
    m_lbInfo = new QLabel(this);
    m_lbInfo->setStyleSheet(QStringLiteral("color: #FF0000"));
    m_lbInfo->setToolTip(QStringLiteral("点击复制"));
    m_lbInfo->setCursor(Qt::PointingHandCursor);
    // A label has no click signal, so the click that copies the line is caught in eventFilter. The
    // same filter on m_fD lets a press on the free area around the grid copy it too.
    m_lbInfo->installEventFilter(this);

    m_fD = new QWidget(this);
    m_fD->installEventFilter(this);
    m_fgBK = new GridView(m_fD);
    GridModel &g = m_fgBK->model();
    // Row 0 is the header, which shifts the chapters by one: row r shows m_chapters[r - 1]. The
    // two arrays below need one entry for each of the ChapterColumns, in column order.
    g.setCols(ChapterColumns);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setRowHeightMin(kOBookRowHeight);
    g.setRowHeight(0, kOBookRowHeight * 12 / 10);
    const char *const titles[] = {"", "内容", "包含", "文件或者格式选择"};
    const int widths[] = {240, 2900, 660, kOBookFileColWidth};
    for (int c = 0; c < ChapterColumns; ++c) {
        g.setText(0, c, QString::fromUtf8(titles[c]));
        g.setBold(0, c, true);
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setColWidth(c, widths[c]);
        // The tick column alone stays unlocked. File and layout texts change through chooseForRow,
        // which stores them, and not by typing into the cell.
        g.setColLocked(c, c != ColSel);
    }
    g.setColAlignment(ColName, GridAlign::LeftCenter);
    g.setColAlignment(ColSel, GridAlign::CenterCenter);
    g.setColAlignment(ColFile, GridAlign::LeftCenter);
    m_fgBK->setEditable(true);
    m_fgBK->viewport()->installEventFilter(this);
    // The tick is checked before the cell takes it, so that chapterTicked can still cancel it when
    // the database refuses the value.
    connect(m_fgBK, &GridView::validateEdit, this, &frmoBook::chapterTicked);
    connect(m_fgBK, &GridView::afterRowColChange, this, [this] {
        SetUpDownStates();
        placeChoiceButton();
    });
    connect(m_fgBK, &GridView::afterScroll, this, [this] { placeChoiceButton(); });
    connect(m_fgBK, &GridView::doubleClicked, this, [this] {
        if (m_fgBK->col() == ColFile)
            chooseForRow(m_fgBK->row());
    });
    // The key is taken just on the file cell of a chapter that has a choice, and is then set to 0.
    // In other columns and on other chapters it is left as it came.
    connect(m_fgBK, &GridView::keyDown, this, [this](int *key, Qt::KeyboardModifiers) {
        // F4 or Enter on the file cell does what its "..." does.
        if ((*key == Qt::Key_F4 || *key == Qt::Key_Return || *key == Qt::Key_Enter) && m_fgBK->col() == ColFile
            && chapterHasChoice(m_fgBK->model().text(m_fgBK->row(), ColName))) {
            *key = 0;
            chooseForRow(m_fgBK->row());
        }
    });
    // A child of the viewport, so that it can be placed with the cell rectangles of the grid. It
    // takes no focus, and the current row, which the click acts on, stays with the grid.
    m_cmdChoice = new QToolButton(m_fgBK->viewport());
    m_cmdChoice->setText(QStringLiteral("..."));
    m_cmdChoice->setFocusPolicy(Qt::NoFocus);
    m_cmdChoice->setToolTip(QStringLiteral("选择文件或者格式（F4）"));
    m_cmdChoice->hide();
    connect(m_cmdChoice, &QToolButton::clicked, this, [this] { chooseForRow(m_fgBK->row()); });

    m_cmdUp = new QPushButton(QStringLiteral("∧"), m_fD);
    m_cmdUp->setToolTip(QStringLiteral("上移"));
    m_cmdDown = new QPushButton(QStringLiteral("∨"), m_fD);
    m_cmdDown->setToolTip(QStringLiteral("下移"));
    for (QPushButton *b : {m_cmdUp, m_cmdDown})
        b->setFixedWidth(twipsToPixels(540));
    connect(m_cmdUp, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(m_cmdDown, &QPushButton::clicked, this, [this] { moveCurrent(+1); });

    auto *moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(m_cmdUp);
    moves->addWidget(m_cmdDown);
    moves->addStretch(1);

    auto *fd = new QHBoxLayout(m_fD);
    fd->setContentsMargins(0, 0, 0, 0);
    fd->addWidget(m_fgBK, 1);
    fd->addLayout(moves);
    fd->addWidget(buildOptions());

    m_PB = new QProgressBar(this);
    m_PB->setTextVisible(true);
    m_PB->setAlignment(Qt::AlignCenter);
    // Its room is kept while it is hidden: the window keeps its size when a build shows it.
    QSizePolicy keep = m_PB->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_PB->setSizePolicy(keep);
    m_PB->hide();

    m_tmLoad = new QTimer(this);
    m_tmLoad->setSingleShot(true);
    m_tmLoad->setInterval(500);
    connect(m_tmLoad, &QTimer::timeout, this, &frmoBook::CheckLayoutsAtStart);

    auto *main = new QVBoxLayout(this);
    main->addWidget(m_lbInfo);
    main->addWidget(m_fD, 1);
    main->addWidget(m_PB);

    // The three panels are children of the window but in none of its layouts. They float over the
    // other controls, and the code that opens one has to size it, move it and raise it.
    buildRosterPanel();
    buildHeatPanel();
    buildAwardPanel();

    // The grid shows every chapter of a new meet without scrolling.
    const int rowsShown = 12;
    // Twelve chapter rows and the header, which is 1.2 rows high: 360 × 13.2 = 4752 twips. The
    // frame on both sides and two spare pixels come on top.
    m_fgBK->setMinimumHeight(twipsToPixels(kOBookRowHeight * (rowsShown + 1.2)) + 2 * m_fgBK->frameWidth() + 2);
}

void frmoBook::fitChapterGrid()
{
    // The names and files whole, a very long path no wider than the cap (it wraps there).
    GridModel &g = m_fgBK->model();
    // Runs once the chapters are loaded, since it measures their texts. The 360 twips added below
    // make room for the button: a file column of 3900 ends at 4260, while one of 7000 would reach
    // 7360 and is held at 7200.
    widenColumnToTexts(*m_fgBK, ColName);
    widenColumnToTexts(*m_fgBK, ColFile);
    // Room for the "..." beside the text.
    g.setColWidth(ColFile, std::min(g.colWidth(ColFile) + 360, kOBookFileColMaxWidth));
    // The least width of the grid is the sum of its columns plus both frame edges and the width of
    // a scroll bar, so that a vertical bar can appear without covering the end of the file column.
    int width = 0;
    for (int c = 0; c < ChapterColumns; ++c)
        width += twipsToPixels(g.colWidth(c));
    m_fgBK->setMinimumWidth(width + 2 * m_fgBK->frameWidth() + 2 + m_fgBK->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

QWidget *frmoBook::buildOptions()
{
    auto *box = new QWidget(m_fD);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);

    m_cbPaper = new ComboPro(box);
    m_cbPaper->setMinimumWidth(twipsToPixels(1500));
    auto *paperLine = new QHBoxLayout;
    paperLine->addWidget(new QLabel(QStringLiteral("纸张："), box));
    paperLine->addWidget(m_cbPaper, 1);
    col->addLayout(paperLine);
    // A paper chosen by the operator is stored at once. While LoadPaper fills the box m_loading is
    // set, and the value just read is not written back.
    connect(m_cbPaper, &ComboPro::Change, this, [this] {
        QString error;
        if (!m_loading && !storeBookPaper(m_da, m_cbPaper->Text(), &error))
            reportFailure(QStringLiteral("纸张未能保存！"), error);
    });

    // This choice is not stored: the box starts ticked with each new window, and CreateBook reads
    // it when a book is made.
    m_chkTable = new QCheckBox(QStringLiteral("表格样式"), box);
    m_chkTable->setChecked(true);
    col->addWidget(m_chkTable);

    m_chkSubGroupTimes = new QCheckBox(QStringLiteral("日程表、分组表列出各小组的开始时间"), box);
    // The stored value is set before the signal is connected, so showing it does not write it to
    // the meet again.
    m_chkSubGroupTimes->setChecked(SubGroupTimesLine(m_da));
    col->addWidget(m_chkSubGroupTimes);
    connect(m_chkSubGroupTimes, &QCheckBox::toggled, this, [this](bool on) {
        if (!SetSubGroupTimesLine(m_da, on))
            reportFailure(QStringLiteral("设置未能保存！"), m_da.lastError().text());
    });

    m_chkUnUseHM = new QCheckBox(QStringLiteral("运动会不使用号码"), box);
    col->addWidget(m_chkUnUseHM);
    m_lbEHM = new QLabel(QStringLiteral("号码布只用号码的后"), box);
    m_upUHM = new QSpinBox(box);
    // No value here means "no bibs". That case belongs to the tick box above and is stored as 0
    // digits.
    m_upUHM->setRange(3, 6);
    m_upUHM->setAlignment(Qt::AlignCenter);
    // The digits change by the arrows only.
    txtH_HM()->setReadOnly(true);
    m_lbEHM2 = new QLabel(QStringLiteral("位"), box);
    auto *digits = new QHBoxLayout;
    digits->addWidget(m_lbEHM);
    digits->addWidget(m_upUHM);
    digits->addWidget(m_lbEHM2);
    digits->addStretch(1);
    col->addLayout(digits);
    // Both signals lead to the same slot, which ignores their values and reads the two controls
    // itself, so that tick and digits are judged together.
    connect(m_chkUnUseHM, &QCheckBox::toggled, this, &frmoBook::bibDigitsChanged);
    connect(m_upUHM, &QSpinBox::valueChanged, this, &frmoBook::bibDigitsChanged);

    col->addStretch(1);
    m_cmdBook = new QPushButton(QStringLiteral("创建《秩序册》"), box);
    QFont big = m_cmdBook->font();
    big.setBold(true);
    m_cmdBook->setFont(big);
    m_cmdBook->setMinimumHeight(twipsToPixels(600));
    m_cmdAwardCount = new QPushButton(QStringLiteral("奖牌奖状统计"), box);
    m_cmdOutExcelFZ = new QPushButton(QStringLiteral("导出Excel分组表"), box);
    m_cmdOutExcelFZ->setToolTip(QStringLiteral("可用于电计时"));
    for (QPushButton *b : {m_cmdBook, m_cmdAwardCount, m_cmdOutExcelFZ})
        col->addWidget(b);
    connect(m_cmdBook, &QPushButton::clicked, this, &frmoBook::CreateBook);
    connect(m_cmdAwardCount, &QPushButton::clicked, this, &frmoBook::ShowAwardCount);
    connect(m_cmdOutExcelFZ, &QPushButton::clicked, this, &frmoBook::ExportHeatWorkbook);

    m_imgV = new QToolButton(box);
    m_imgV->setText(QStringLiteral("视频"));
    m_imgV->hide();
    auto *video = new QHBoxLayout;
    video->addStretch(1);
    video->addWidget(m_imgV);
    col->addLayout(video);
    return box;
}

void frmoBook::buildRosterPanel()
{
    m_fraDBD = new QGroupBox(QStringLiteral("代表队名单  格式选择"), this);
    m_fraDBD->setAutoFillBackground(true);
    m_fraDBD->setStyleSheet(kPanelStyle);
    auto *options = new QVBoxLayout;
    for (int i = 0; i < RosterLayout::Count; ++i) {
        m_optDBD[i] = new QRadioButton(RosterLayout::caption(i), m_fraDBD);
        options->addWidget(m_optDBD[i]);
        // Choosing another option makes two buttons report a change, the one cleared and the one
        // set. Reacting to the set one alone draws the preview once, when the new choice is in
        // place.
        connect(m_optDBD[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ShowRosterPreview();
        });
    }
    m_cbPhotos = new QComboBox(m_fraDBD);
    // The number is also kept as item data: setRosterPanel looks up the stored count by it, and
    // confirmRoster reads it back. Six comes first because index 0 is the fallback for a count
    // that is not in the list.
    for (const int n : {6, 5, 4})
        m_cbPhotos->addItem(QString::number(n), n);
    auto *photos = new QHBoxLayout;
    photos->addSpacing(twipsToPixels(300));
    photos->addWidget(new QLabel(QStringLiteral("每行照片数"), m_fraDBD));
    photos->addWidget(m_cbPhotos);
    photos->addStretch(1);
    options->addLayout(photos);
    m_chkEPdbdA = new QCheckBox(QStringLiteral("省纸(小字)"), m_fraDBD);
    options->addWidget(m_chkEPdbdA);
    options->addStretch(1);
    connect(m_chkEPdbdA, &QCheckBox::toggled, this, &frmoBook::ShowRosterPreview);

    m_fgDBD = newPreviewGrid(m_fraDBD, 7800, 1800);
    m_cmdDBD = new QPushButton(QStringLiteral("确定"), m_fraDBD);
    connect(m_cmdDBD, &QPushButton::clicked, this, &frmoBook::confirmRoster);

    auto *grid = new QGridLayout(m_fraDBD);
    grid->addLayout(options, 0, 0, 2, 1);
    grid->addWidget(m_fgDBD, 0, 1);
    grid->addWidget(m_cmdDBD, 1, 1, Qt::AlignRight);
    m_fraDBD->adjustSize();
    m_fraDBD->hide();
}

void frmoBook::buildHeatPanel()
{
    m_fraFZ = new QGroupBox(QStringLiteral("分组表  格式选择"), this);
    m_fraFZ->setAutoFillBackground(true);
    m_fraFZ->setStyleSheet(kPanelStyle);
    m_chkID = new QCheckBox(QStringLiteral("号码"), m_fraFZ);
    m_chkName = new QCheckBox(QStringLiteral("姓名"), m_fraFZ);
    m_chkTeam = new QCheckBox(QStringLiteral("单位"), m_fraFZ);
    m_chkEPfz = new QCheckBox(QStringLiteral("省纸(小字)"), m_fraFZ);
    m_chkEPSuper = new QCheckBox(QStringLiteral("省纸(道序行)"), m_fraFZ);
    auto *options = new QHBoxLayout;
    for (QCheckBox *box : {m_chkID, m_chkName, m_chkTeam, m_chkEPfz, m_chkEPSuper}) {
        options->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &frmoBook::ShowHeatPreview);
    }
    options->addStretch(1);
    // A second connection for the two boxes of which one must stay ticked. Slots run in the order
    // they were connected, so the preview is redrawn first and the message comes after it. Ticking
    // the box again then redraws the preview once more.
    for (QCheckBox *box : {m_chkID, m_chkName})
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            if (!on)
                heatRowOptionCleared(box);
        });

    m_fgFZ = newPreviewGrid(m_fraFZ, 9600, 3300);
    m_cmdFZ = new QPushButton(QStringLiteral("确定"), m_fraFZ);
    connect(m_cmdFZ, &QPushButton::clicked, this, &frmoBook::confirmHeats);

    auto *col = new QVBoxLayout(m_fraFZ);
    col->addLayout(options);
    col->addWidget(m_fgFZ);
    col->addWidget(m_cmdFZ, 0, Qt::AlignRight);
    m_fraFZ->adjustSize();
    m_fraFZ->hide();
}

void frmoBook::buildAwardPanel()
{
    m_fAwardCount = new QFrame(this);
    m_fAwardCount->setFrameShape(QFrame::Box);
    m_fAwardCount->setAutoFillBackground(true);
    m_fAwardCount->installEventFilter(this);
    m_fgTJ = new GridView(m_fAwardCount);
    GridModel &g = m_fgTJ->model();
    // With no header row, the medals option is row 2 of the rows from awardCountRows. That number
    // is used in the two handlers below and in CountAwardsIntoGrid, and has to change in all three
    // if the rows are rearranged.
    g.setFixedRows(0);
    g.setFixedCols(0);
    g.setCols(2);
    g.setRowHeightMin(kOBookRowHeight);
    g.setColWidth(0, 3300);
    g.setColWidth(1, 1500);
    g.setColAlignment(0, GridAlign::LeftCenter);
    g.setColAlignment(1, GridAlign::CenterCenter);
    g.setColLocked(0, true);
    m_fgTJ->setEditable(true);
    // The bars can be switched off because ShowAwardCount makes the grid as large as its rows and
    // columns.
    m_fgTJ->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fgTJ->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_fgTJ, &GridView::beforeEdit, this, [this](int row, int col, bool *cancel) {
        // Only the medals option can be changed.
        *cancel = !(row == 2 && col == 1);
    });
    connect(m_fgTJ, &GridView::afterEdit, this, [this](int row, int) {
        if (row != 2)
            return;
        // The grid has taken the new tick by now. It is copied to m_medals first, because the
        // recount reads the member and also redraws the tick from it.
        m_medals = m_fgTJ->model().check(2, 1) == GridCheck::Checked;
        CountAwardsIntoGrid();
    });
    auto *box = new QVBoxLayout(m_fAwardCount);
    box->addWidget(m_fgTJ);
    m_fAwardCount->hide();
}

// ---- The chapter list ----

void frmoBook::LoadChapters(int currentRow)
{
    QString error;
    const auto list = readChapterList(m_da, &error);
    if (!list)
        reportFailure(QStringLiteral("秩序册的章节未能读取！"), error);
    // A failed read leaves an empty list and a grid with nothing but its header. The row functions
    // cope with that: both move buttons are disabled and the choice button is hidden.
    m_chapters = list.value_or(QList<BookChapter>());
    m_loading = true;
    GridModel &g = m_fgBK->model();
    m_fgBK->setRedraw(false);
    g.setRows(1 + int(m_chapters.size()));
    for (int r = 1; r < g.rows(); ++r)
        showChapterRow(r);
    m_fgBK->setRedraw(true);
    // The wanted row is brought into the range of the chapters, so the constructor's 0 selects row
    // 1, the first chapter. With no chapters the selection is left alone, as there is no valid
    // range to clamp to.
    if (g.rows() > 1)
        m_fgBK->select(std::clamp(currentRow, 1, g.rows() - 1), ColSel);
    m_loading = false;
    SetUpDownStates();
    placeChoiceButton();
}

// Copies one chapter into its grid row, where r counts from 1 and must not exceed the number of
// chapters. Callers set m_loading around it, so that writing the tick cannot be taken for a change
// by the operator.
void frmoBook::showChapterRow(int r)
{
    GridModel &g = m_fgBK->model();
    const BookChapter &c = m_chapters.at(r - 1);
    g.setText(r, ColName, c.chName);
    g.setCheck(r, ColSel, oBookTick(c.chSel));
    g.setText(r, ColFile, c.fName);
    g.setRowData(r, c.ID);
}

// The first chapter cannot go up and the last cannot go down. With five chapters last is 5: row 1
// allows down, row 5 allows up, rows 2 to 4 allow both. The header row 0 allows neither.
void frmoBook::SetUpDownStates()
{
    const int r = m_fgBK->row();
    const int last = m_fgBK->model().rows() - 1;
    m_cmdUp->setEnabled(r > 1 && r <= last);
    m_cmdDown->setEnabled(r >= 1 && r < last);
}

// Puts the one "..." button on the file cell of the current row, or hides it when that row is the
// header, is scrolled out of sight or holds a chapter without a choice. It has to run after
// anything that moves the row: a selection, a scroll, a resize or a reordering.
void frmoBook::placeChoiceButton()
{
    const int r = m_fgBK->row();
    if (r < 1 || r >= m_fgBK->model().rows() || !chapterHasChoice(m_fgBK->model().text(r, ColName))
        || !m_fgBK->rowIsVisible(r)) {
        m_cmdChoice->hide();
        return;
    }
    const QRect cell = m_fgBK->cellRect(r, ColFile);
    // A square one pixel clear of the cell's top and bottom. For a cell 24 pixels high with its
    // right edge at 499, the side is 22 and the button starts at x = 499 - 22 - 1 = 476.
    const int side = std::max(cell.height() - 2, 1);
    m_cmdChoice->setGeometry(cell.right() - side - 1, cell.top() + 1, side, side);
    m_cmdChoice->show();
    m_cmdChoice->raise();
}

// Moves the current chapter by one place, up with -1 and down with +1. From row 3 with -1 the
// index is 2: rows 3 and 2 are redrawn and row 2 is selected, so the selection follows the chapter
// and the button can be pressed repeatedly. The new order lives in m_chapters until
// SaveChapterList writes it on creating a book or closing.
void frmoBook::moveCurrent(int step)
{
    const int index = m_fgBK->row() - 1;
    if (!moveChapter(m_chapters, index, step))
        return;
    m_loading = true;
    for (const int i : {index, index + step})
        showChapterRow(i + 1);
    m_loading = false;
    m_fgBK->select(index + step + 1, m_fgBK->col());
    SetUpDownStates();
    placeChoiceButton();
}

void frmoBook::chapterTicked(int row, int col, bool *cancel)
{
    if (col != ColSel || m_loading)
        return;
    // The cell still holds the old tick at this point, so the new one is read as the pending
    // value. m_chapters changes after the database has accepted it; on failure the edit is
    // cancelled, and list, grid and database keep the old state.
    const bool on = m_fgBK->pendingCheck() == GridCheck::Checked;
    BookChapter &chapter = m_chapters[row - 1];
    QString error;
    if (!storeChapterTick(m_da, chapter.ID, on, &error)) {
        *cancel = true;
        reportFailure(QStringLiteral("未能保存！"), error);
        return;
    }
    chapter.chSel = on;
}

// Finds a chapter by its name, since its place changes when the operator moves it. Row 0 is the
// header, so callers test for r > 0, and -1 means the chapter is not in the list.
int frmoBook::rowOfChapter(const QString &chName) const
{
    for (qsizetype i = 0; i < m_chapters.size(); ++i)
        if (m_chapters.at(i).chName == chName)
            return int(i) + 1;
    return -1;
}

// The button, a double click and the keys all come through here. It does nothing while m_fD is
// disabled, which is the case while a layout panel is open or a book is being written, so a second
// panel cannot open over the first.
void frmoBook::chooseForRow(int r)
{
    if (r < 1 || r > m_chapters.size() || !m_fD->isEnabled())
        return;
    const QString &name = m_chapters.at(r - 1).chName;
    if (!chapterHasChoice(name))
        return;
    if (name == RosterChapterName)
        openRosterPanel(r);
    else if (name == HeatChapterName)
        openHeatPanel(r);
    else
        pickChapterFileFor(r);
}

void frmoBook::pickChapterFileFor(int r)
{
    const QString folder = m_ctx.AppPath + QStringLiteral("/秩序册用文件");
    // When pickChapterFile is set it replaces the file dialog. From either one an empty result
    // means nothing was picked, and the chapter keeps its file.
    const QString picked = pickChapterFile ? pickChapterFile(folder)
                                           : PickFile(QStringLiteral("Word/WPS 文档"), QStringLiteral("*.DOCX"), folder, this);
    if (picked.isEmpty())
        return;
    BookChapter &chapter = m_chapters[r - 1];
    const QString text = chapterFileText(m_ctx.AppPath, picked);
    QString error;
    // The database comes first: if it refuses, neither the list nor the grid shows a file that was
    // not stored.
    if (!storeChapterFile(m_da, chapter.ID, text, &error)) {
        reportFailure(QStringLiteral("文件未能保存！"), error);
        return;
    }
    chapter.fName = text;
    m_fgBK->model().setText(r, ColFile, text);
}

// ---- Paper, summary line, bib-cloth digits ----

void frmoBook::LoadPaper()
{
    m_loading = true;
    m_cbPaper->Clear();
    const QList<BookPaper> items = bookPaperItems();
    for (int i = 0; i < items.size(); ++i) {
        m_cbPaper->AddItem(items.at(i).item);
        // Each item carries the code of its paper beside its caption. CreateBook fetches that code
        // by the index of the chosen item, so item and code must be set at the same index.
        m_cbPaper->setItemSt(i, items.at(i).code);
    }
    m_cbPaper->setText(readBookPaper(m_da).item);
    m_loading = false;
}

void frmoBook::LoadSummary()
{
    QString error;
    const auto line = orderBookSummary(m_ctx, m_da, &error);
    m_lbInfo->setText(line.value_or(QString()));
    if (!line)
        reportFailure(QStringLiteral("比赛数据未能读取！"), error);
}

void frmoBook::CopySummary()
{
    const QString text = m_lbInfo->text();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    // The clipboard is read back and success is reported only if the text arrived, because another
    // program can keep the clipboard from being set.
    if (clipboard->text() == text)
        MsgBoxEx(QStringLiteral("窗口顶上的红色文字已复制到剪贴板！\r\n\r\n请粘贴到与客服聊天的微信，发给客服"), MsgInformation,
                 MsgTitleNote);
}

void frmoBook::LoadBibDigits()
{
    m_loading = true;
    // Under m_loading, so that showing the stored digits does not store them again. A stored 0
    // means no bibs: it ticks the box, and the spinner, which cannot show 0, gets a starting value
    // worked out from the bib and athlete number digits.
    m_upUHM->setValue(bibDigitsSpinnerStart(m_ctx.BibClothDigits, m_ctx.AthNoDigits));
    m_chkUnUseHM->setChecked(m_ctx.BibClothDigits == 0);
    for (QWidget *w : std::initializer_list<QWidget *>{m_lbEHM, m_upUHM, m_lbEHM2})
        w->setEnabled(!m_chkUnUseHM->isChecked());
    m_loading = false;
}

void frmoBook::bibDigitsChanged()
{
    // The digit controls are enabled or disabled even while loading; just the storing is skipped
    // then. The spinner keeps its value when the box is ticked: with 4 showing, ticking stores 0
    // and clearing the box stores 4 again.
    const bool none = m_chkUnUseHM->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_lbEHM, m_upUHM, m_lbEHM2})
        w->setEnabled(!none);
    if (m_loading)
        return;
    QString error;
    if (!storeBookBibDigits(m_ctx, m_da, none ? 0 : m_upUHM->value(), &error))
        reportFailure(QStringLiteral("号码布位数未能保存！"), error);
}

// ---- The layout panels ----

RosterLayout frmoBook::rosterLayout() const
{
    RosterLayout layout{RosterLayout::Count - 1, m_chkEPdbdA->isChecked()};
    // The first option chosen among the first four; the photo layout when none is.
    for (int i = 0; i < RosterLayout::Count - 1; ++i)
        if (m_optDBD[i]->isChecked()) {
            layout.layout = i;
            break;
        }
    return layout;
}

BookHeatLayout frmoBook::heatLayout() const
{
    // Gives the ticks as they stand. For a moment bib and name can both be off, until
    // heatRowOptionCleared sets one again; ShowHeatPreview draws the name row in that case.
    return BookHeatLayout{m_chkID->isChecked(), m_chkName->isChecked(), m_chkTeam->isChecked(), m_chkEPfz->isChecked(),
                          m_chkEPSuper->isChecked()};
}

void frmoBook::setRosterPanel(const RosterLayout &layout)
{
    // The photos per line are read from the meet, not from the layout code. A count that is not
    // offered makes findData return -1, which becomes index 0, six photos.
    const int photos = RosterPhotosPerLine(m_da);
    m_cbPhotos->setCurrentIndex(std::max(0, m_cbPhotos->findData(photos)));
    m_chkEPdbdA->setChecked(layout.smallType);
    // A layout number outside the options is clamped to the nearest one. Setting a button that is
    // already chosen sends no signal, hence the direct call for the preview afterwards.
    m_optDBD[std::clamp(layout.layout, 0, RosterLayout::Count - 1)]->setChecked(true);
    ShowRosterPreview();
}

void frmoBook::setHeatPanel(const BookHeatLayout &layout)
{
    // Setting five boxes would redraw the preview several times and could bring up the message
    // about bib and name halfway through. The flag holds back both, and the preview is drawn once
    // at the end.
    m_loading = true;
    m_chkID->setChecked(layout.bib);
    // A layout with neither bib nor name is shown with the name ticked, which keeps the rule that
    // at least one of the two is on.
    m_chkName->setChecked(layout.name || !layout.bib);
    m_chkTeam->setChecked(layout.team);
    m_chkEPfz->setChecked(layout.smallType);
    m_chkEPSuper->setChecked(layout.saveLaneRows);
    m_loading = false;
    ShowHeatPreview();
}

void frmoBook::openRosterPanel(int r)
{
    // The panel starts from the code held in m_chapters, so callers that have just read a newer
    // code put it there first. adjustSize has to follow, because the placing below uses the
    // panel's size.
    setRosterPanel(RosterLayout::fromCode(m_chapters.at(r - 1).Parameter));
    m_fraDBD->adjustSize();
    // Under the chapter's row with its right edge at the cell's, above the row when it would
    // leave the window.
    const QRect cell = m_fgBK->cellRect(r, ColFile);
    const QPoint right = m_fgBK->viewport()->mapTo(this, QPoint(cell.right(), cell.bottom()));
    const QPoint topRight = m_fgBK->viewport()->mapTo(this, QPoint(cell.right(), cell.top()));
    // In a window 600 high with a row from 376 to 400 and a panel 250 high, y = 401 would end at
    // 651, so the panel goes above the row at 376 - 250 = 126.
    int y = right.y() + 1;
    if (y + m_fraDBD->height() > height())
        y = topRight.y() - m_fraDBD->height();
    // The upper bound is kept at 0 or more because std::clamp requires that it is not below the
    // lower one, which would happen with a panel wider than the window. The same holds for the
    // height below.
    const int x = std::clamp(right.x() + 1 - m_fraDBD->width(), 0, std::max(0, width() - m_fraDBD->width()));
    m_fraDBD->move(x, std::clamp(y, 0, std::max(0, height() - m_fraDBD->height())));
    // This makes the panel modal within the window: chooseForRow and closeEvent both test whether
    // m_fD is enabled. closePanel must be called to enable it again.
    m_fD->setEnabled(false);
    m_fraDBD->show();
    m_fraDBD->raise();
    m_optDBD[rosterLayout().layout]->setFocus();
}

void frmoBook::openHeatPanel(int r)
{
    setHeatPanel(BookHeatLayout::fromCode(m_chapters.at(r - 1).Parameter));
    m_fraFZ->adjustSize();
    // Centred from top to bottom, its right edge at the cell's.
    const QRect cell = m_fgBK->cellRect(r, ColFile);
    const QPoint right = m_fgBK->viewport()->mapTo(this, QPoint(cell.right(), cell.top()));
    const int x = std::clamp(right.x() + 1 - m_fraFZ->width(), 0, std::max(0, width() - m_fraFZ->width()));
    m_fraFZ->move(x, std::max(0, (height() - m_fraFZ->height()) / 2));
    // Locks the middle of the window as the roster panel does, until closePanel opens it again.
    m_fD->setEnabled(false);
    m_fraFZ->show();
    m_fraFZ->raise();
    m_chkID->setFocus();
}

void frmoBook::closePanel(QGroupBox *panel)
{
    panel->hide();
    m_fD->setEnabled(true);
    m_fgBK->setFocus();
}

void frmoBook::confirmRoster()
{
    const RosterLayout layout = rosterLayout();
    QString error;
    // Layout and photos per line are stored in turn, and a failure of either leaves the panel open
    // for another try. The photo call fills no error text, so an empty error means that the reason
    // is to be taken from the database.
    if (!storeChapterLayout(m_da, RosterChapterName, layout.code(), layout.description(), &error)
        || !setRosterPhotosPerLine(m_da, m_cbPhotos->currentData().toInt())) {
        reportFailure(QStringLiteral("格式未能保存！"), error.isEmpty() ? m_da.lastError().text() : error);
        return;
    }
    const int r = rowOfChapter(RosterChapterName);
    if (r > 0) {
        m_chapters[r - 1].Parameter = layout.code();
        m_chapters[r - 1].fName = layout.description();
        m_fgBK->model().setText(r, ColFile, layout.description());
    }
    closePanel(m_fraDBD);
    // The heats may still hold an older code: asked next.
    const auto heats = CheckChapterLayout(m_da, HeatChapterName, &error);
    if (!heats) {
        reportFailure(QStringLiteral("分组表的格式未能读取！"), error);
        return;
    }
    const int h = rowOfChapter(HeatChapterName);
    // openHeatPanel reads the code from m_chapters, so the code just checked must be there before
    // the panel opens.
    if (h > 0)
        m_chapters[h - 1].Parameter = heats->code;
    if (heats->ask && h > 0) {
        // closePanel has enabled m_fD again by now, and this disables it for the second panel. The
        // message comes after the panel is up, so the operator sees what it refers to.
        openHeatPanel(h);
        MsgBoxEx(heats->message, MsgInformation, MsgTitleNote);
    } else {
        setHeatPanel(BookHeatLayout::fromCode(heats->code));
    }
}

void frmoBook::confirmHeats()
{
    const BookHeatLayout layout = heatLayout();
    QString error;
    if (!storeChapterLayout(m_da, HeatChapterName, layout.code(), layout.description(), &error)) {
        reportFailure(QStringLiteral("格式未能保存！"), error);
        return;
    }
    const int r = rowOfChapter(HeatChapterName);
    // Without a heats row there is nothing to refresh; the layout is stored all the same.
    if (r > 0) {
        m_chapters[r - 1].Parameter = layout.code();
        m_chapters[r - 1].fName = layout.description();
        m_fgBK->model().setText(r, ColFile, layout.description());
    }
    closePanel(m_fraFZ);
}

void frmoBook::heatRowOptionCleared(QCheckBox *box)
{
    if (m_loading || m_chkID->isChecked() || m_chkName->isChecked())
        return;
    MsgBoxEx(QStringLiteral("号码、姓名 至少要勾选1个！"), MsgInformation, MsgTitleNote);
    // Ticks the box that was just cleared, not the other one. Its signal comes back with on =
    // true, which redraws the preview but does not lead here again.
    box->setChecked(true);
}

void frmoBook::CheckLayoutsAtStart()
{
    // The roster comes first. If it has to be asked about, the loop ends there, and confirmRoster
    // goes on with the heats once the operator has chosen. A layout that cannot be read is
    // reported and does not keep the next one from being checked.
    for (const QString &name : {RosterChapterName, HeatChapterName}) {
        QString error;
        const auto check = CheckChapterLayout(m_da, name, &error);
        if (!check) {
            reportFailure(QStringLiteral("【") + name + QStringLiteral("】的格式未能读取！"), error);
            continue;
        }
        const int r = rowOfChapter(name);
        if (r > 0)
            m_chapters[r - 1].Parameter = check->code;
        const bool roster = name == RosterChapterName;
        if (check->ask && r > 0) {
            if (roster)
                openRosterPanel(r);
            else
                openHeatPanel(r);
            MsgBoxEx(check->message, MsgInformation, MsgTitleNote);
            // One panel at a time: a second would open over the first, and closing either would
            // enable the window's middle under the other.
            return;
        }
        if (roster)
            setRosterPanel(RosterLayout::fromCode(check->code));
        else
            setHeatPanel(BookHeatLayout::fromCode(check->code));
    }
}

void frmoBook::ShowRosterPreview()
{
    const RosterLayout layout = rosterLayout();
    // The photos per line matter to the photo layout alone, which is the last option.
    m_cbPhotos->setEnabled(layout.layout == RosterLayout::Count - 1);
    fillPreview(*m_fgDBD, rosterSample(layout.layout), layout.smallType);
}

void frmoBook::ShowHeatPreview()
{
    if (m_loading)
        return;
    const BookHeatLayout layout = heatLayout();
    QList<QStringList> rows;
    // Runs parallel to rows and remembers the kind of each, since which kinds appear depends on
    // the ticks and the row number alone does not tell.
    QList<SampleRow> kinds;
    for (int heat = 0; heat < 2; ++heat) {
        bool labelled = false;
        for (const SampleRow kind : kSampleRows) {
            // With bib and name ticked, team off and the lane rows saved, each heat gives two
            // rows. The grid then has four, and the labels stand on the bib rows 0 and 2, the lane
            // rows that would carry them being absent.
            const bool shown = kind == SampleRow::Lane ? !layout.saveLaneRows
                               : kind == SampleRow::Bib ? layout.bib
                               : kind == SampleRow::Name ? layout.name || !layout.bib
                                                         : layout.team;
            if (!shown)
                continue;
            QStringList row = heatSampleRow(heat, kind);
            // The heat's label stands on its first row shown.
            if (!labelled)
                row[0] = QString::number(heat + 1) + QStringLiteral("组");
            labelled = true;
            rows << row;
            kinds << kind;
        }
    }
    fillPreview(*m_fgFZ, rows, layout.smallType);
    GridModel &g = m_fgFZ->model();
    for (int r = 0; r < g.rows(); ++r)
        if (kinds.at(r) == SampleRow::Lane)
            for (int c = 1; c < g.cols(); ++c)
                g.setBold(r, c, true);
}

// ---- The buttons ----

void frmoBook::CreateBook()
{
    // A build lets events through while it runs, so a second call is turned away here.
    if (m_building)
        return;
    const MarkupAttrs tableOpen = bookTableOpen(m_chkTable->isChecked());
    const int paper = m_cbPaper->ListIndex();
    // When the text in the box matches no item the index is negative, and the first paper offered
    // is used.
    const QString paperCode = paper >= 0 ? m_cbPaper->ItemSt(paper) : bookPaperItems().constFirst().code;
    QString error;
    // The order of the chapters is kept in memory until now, and CreateOrderBook is given the
    // database and not this list. Without the save it would not learn of chapters moved since the
    // last one.
    if (!SaveChapterList(m_da, m_chapters, &error)) {
        reportFailure(QStringLiteral("秩序册的章节未能保存！"), error);
        return;
    }
    MsgBoxEx(kBookMessage, MsgInformation, MsgTitleNote);

    // The flag has to be set before the first processEvents below, because a close request may
    // come in with those events and closeEvent refuses it by this flag.
    m_building = true;
    m_fD->setEnabled(false);
    m_PB->show();
    m_PB->setRange(0, 100);
    m_PB->setValue(0);
    m_PB->setFormat(QStringLiteral("创建《秩序册》，请稍候..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The window keeps painting while the chapters are written; nothing typed or clicked is taken
    // meanwhile, and a close is refused.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Called back during the build with the percentage and the chapter. The build runs on this
    // thread, so without processEvents the bar would not be repainted until the end.
    const OrderBookProgress progress = [this](int percent, const QString &chapter) {
        m_PB->setValue(percent);
        m_PB->setFormat(QStringLiteral("创建《秩序册》，请稍候...  ") + chapter);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (onBuildProgress)
            onBuildProgress(percent, chapter);
    };
    const OrderBookBuild book = CreateOrderBook(m_ctx, bridge(), m_da, paperCode, tableOpen, progress);
    QApplication::restoreOverrideCursor();
    // The bar stays visible after the build as the place of its result: the path of the book, or
    // the message that none was made. Its value goes to 100 in both cases.
    m_PB->setValue(100);
    m_PB->setFormat(book.converted ? book.target : QStringLiteral("《秩序册》未能生成"));
    m_building = false;
    m_fD->setEnabled(true);
    LoadSummary();
}

void frmoBook::ShowAwardCount()
{
    // The button works as a switch: a second press hides the panel. Each opening counts again, so
    // the figures follow changes made in the meet meanwhile.
    if (m_fAwardCount->isVisible()) {
        m_fAwardCount->hide();
        return;
    }
    CountAwardsIntoGrid();
    GridModel &g = m_fgTJ->model();
    int gridHeight = 0;
    // Takes the larger of the height the grid reports in pixels and the height set in the model,
    // so that no row is cut off in a grid that has no scroll bars.
    for (int r = 0; r < g.rows(); ++r)
        gridHeight += std::max(m_fgTJ->rowHeightPx(r), twipsToPixels(g.rowHeight(r)));
    m_fgTJ->setFixedSize(twipsToPixels(g.colWidth(0) + g.colWidth(1)) + 2 * m_fgTJ->frameWidth() + 4,
                         gridHeight + 2 * m_fgTJ->frameWidth() + 4);
    m_fAwardCount->adjustSize();
    // Over the window's middle, beside the buttons that opened it.
    const QPoint button = m_cmdAwardCount->mapTo(this, QPoint(0, 0));
    // To the left of the button with a gap of 4 pixels, and centred on the button's top edge. With
    // the button at x = 700 and a panel 330 wide, x is 700 - 330 - 4 = 366. The clamp keeps the
    // panel inside the window.
    const int x = std::clamp(button.x() - m_fAwardCount->width() - 4, 0, std::max(0, width() - m_fAwardCount->width()));
    const int y = std::clamp(button.y() - m_fAwardCount->height() / 2, 0, std::max(0, height() - m_fAwardCount->height()));
    m_fAwardCount->move(x, y);
    m_fAwardCount->show();
    m_fAwardCount->raise();
}

void frmoBook::CountAwardsIntoGrid()
{
    QString error;
    const auto counts = CountAwards(m_da, m_medals, &error);
    if (!counts) {
        // After a failed count the grid keeps the rows it had, so they are those of an earlier
        // count.
        reportFailure(QStringLiteral("奖牌奖状未能统计！"), error);
        return;
    }
    const QList<AwardCountRow> rows = awardCountRows(*counts, m_medals);
    GridModel &g = m_fgTJ->model();
    m_fgTJ->setRedraw(false);
    g.setRows(int(rows.size()));
    for (int r = 0; r < g.rows(); ++r) {
        g.setText(r, 0, rows.at(r).label);
        // The medals option is a tick box; the others show their counts.
        if (r == 2)
            g.setCheck(r, 1, oBookTick(m_medals));
        else
            g.setText(r, 1, rows.at(r).value);
    }
    m_fgTJ->autoSizeRows(0, g.rows() - 1);
    m_fgTJ->setRedraw(true);
}

void frmoBook::ExportHeatWorkbook()
{
    // The whole window is disabled while the workbook is written, so a second click cannot start
    // another export or change the chapters under it.
    setEnabled(false);
    OutExcelFZ(m_ctx, bridge(), m_da);
    setEnabled(true);
}

DocBridge &frmoBook::bridge()
{
    // A bridge given by the context is used first. Otherwise one is made at the first book or
    // export and kept in m_ownBridge, so later calls share it and the reference stays valid as
    // long as the window.
    if (m_context.bridge)
        return *m_context.bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

void frmoBook::reportFailure(const QString &what, const QString &error)
{
    MsgBoxEx(msgLines({what, error}), MsgCritical, QStringLiteral("错误"));
}

// ---- Events ----

bool frmoBook::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == m_lbInfo && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick))
        || (watched == m_fD && type == QEvent::MouseButtonPress)) {
        CopySummary();
        // Returning true ends the event here. The second press of a double click arrives as its
        // own event type, which is why the label lists both.
        return true;
    }
    // The test for m_fgBK is needed because the filter is installed on the label and on m_fD
    // before the grid exists, and their events already pass through here. The button is placed
    // from the event loop, when the grid has finished its own resize and the cell has its new
    // position.
    if (m_fgBK && watched == m_fgBK->viewport() && type == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { placeChoiceButton(); });
    if (watched == m_fAwardCount && type == QEvent::Leave) {
        // Left through its left, right or top edge: the panel goes; through the bottom it stays.
        const QPoint at = m_fAwardCount->mapFromGlobal(QCursor::pos());
        const int edge = std::max(1, twipsToPixels(kAwardEdgeTwips));
        // By the time the event is handled the pointer may be well outside, where x or y is
        // negative or beyond the width. The comparisons cover those positions as well as the
        // narrow strip inside the edge.
        if (at.x() < edge || at.x() >= m_fAwardCount->width() - edge || at.y() < edge)
            m_fAwardCount->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void frmoBook::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The grid has its size now: the "..." finds its cell.
    placeChoiceButton();
}

void frmoBook::closeEvent(QCloseEvent *event)
{
    // A build walks through the chapter rows: nothing may store them meanwhile.
    if (m_building) {
        event->ignore();
        return;
    }
    // The athletes' event lists are rebuilt at the next use; the order shown is kept.
    QString error;
    // A failure here, or in the save that follows, is reported but does not keep the window open.
    // Both also run when the close is then refused because of an open panel, so they have to bear
    // being repeated at the next close.
    if (!BuildAthEvents(m_ctx, m_da, false, &error))
        reportFailure(QStringLiteral("运动员的项目未能标记！"), error);
    if (!SaveChapterList(m_da, m_chapters, &error))
        reportFailure(QStringLiteral("秩序册的章节未能保存！"), error);
    // A layout panel is open: the operator confirms a layout first.
    if (!m_fD->isEnabled()) {
        event->ignore();
        return;
    }
    if (m_context.services)
        m_context.services->CloseHelpViews();
    event->accept();
}
