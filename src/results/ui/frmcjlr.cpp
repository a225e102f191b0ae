/*
 * Runs the result entry window, in which the operator narrows the choice from unit to track or
 * field, to event-round, to heat, and the heat fills the grid. The Change handler of one list
 * hands the choice to the ResultEntry object and then fills and sets the next list, so a change at
 * the top runs down to cpXZ_Change. ResultEntry does the reading, ranking and state changes; the
 * window shows what it answers and reports its errors. The flag m_loading keeps the grid's row and
 * column signals from acting while a heat is filled in.
 */
#include "results/ui/frmcjlr.h"

#include "results/resultentry.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "platform/ui/netstategif.h"
#include "platform/workwindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sizes of the design, in twips.
constexpr int kCjlrWidth = 19200;
constexpr int kCjlrMinHeight = 9000;
// The wind grid takes this width whole; its columns use 700 and 2600 - 900 = 1700 of it, which
// leaves 200 over.
constexpr int kCjlrSidePanel = 2600;
// Milliseconds, unlike the sizes above: the pause before an empty list of delivered results is
// read again.
constexpr int kCjlrReListMs = 3000;
// The current row's colour.
const QColor kCjlrCurrentRow(0xFF, 0xF5, 0xC0);

// The columns' design widths, titles and the ones that keep their width in the column data.
struct CjlrColumn {
    // In twips. It is 0 for the four helper columns at the end, which formatGrid hides.
    int width;
    // UTF-8 bytes, converted in formatGrid; "\r\n" breaks a title into the two lines the header
    // row is made high enough for.
    const char *title;
};
// Indexed by column number, so the entries must stand in the order of the Column enum. A column
// added to the enum without an entry here would get width 0 and no title.
const CjlrColumn kCjlrColumns[frmCJLR::ColumnCount] = {
    {600, "组"},   {600, "道/序"}, {900, "号码"},  {1500, "姓名"}, {2200, "单位"}, {1400, "成绩"},
    {800, "名次"}, {900, "综合\r\n名次"}, {700, "录取"}, {900, "名次\r\n得分"}, {700, "等级"},
    {700, "纪录"}, {2000, "备注"}, {0, ""}, {0, ""}, {0, ""}, {0, ""},
};

QPushButton *cjlrButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

// A flat picture button: auto-raise draws its frame only under the mouse, and the icon comes from
// the parent's style, so no image file is needed.
QToolButton *cjlrPicture(QStyle::StandardPixmap icon, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Points shown without trailing zeros; nothing when not above 0.
QString cjlrPoints(double points)
{
    // Formatting with two decimals first protects whole tens: in "10.00" the match begins at the
    // point and leaves "10". Likewise "6.50" becomes "6.5" and "7.00" becomes "7".
    return points > 0 ? QString::number(points, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$"))) : QString();
}

} // namespace

// What stands behind the choice lists. Item i of m_cpRQ is units.items[i] and item i of m_cpXM is
// rounds[i]; the handlers look entries up by list index, so an item removed from a list must be
// removed here too, as showNextAfterLeaving does.
struct frmCJLR::Lists {
    Lists(DataAccess &da, const QString &datFolder) : entry(da, datFolder) {}
    ResultEntry entry;
    UnitList units;
    QList<RoundListItem> rounds;
};

// Gives null when there is no application context or no meet database is open, so the caller has
// to test the result. The window comes back built but not shown; its first unit is chosen only
// when it is shown.
QWidget *newFrmCJLR(const ResultsWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmCJLR(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

// The order of the steps matters. d is made before m_entry, which refers into it; the controls
// exist before anything sets them; the settings are read before they are copied. A failed read of
// the settings or the units is reported and the window opens all the same.
frmCJLR::frmCJLR(AppContext &ctx, DataAccess &da, const ResultsWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_da(da), m_context(context),
      d(std::make_unique<Lists>(da, ctx.AppPath + QStringLiteral("/DAT"))), m_entry(d->entry)
{
    setWindowTitle(m_ctx.SoftTitle + QStringLiteral("__成绩录入"));
    buildControls();
    // 1.
    if (m_context.services)
        m_context.services->InitFormUI(this, QStringLiteral("071 成绩录入_成绩录入"), QStringLiteral("071 成绩录入_常见问答"),
                                       nullptr, m_imgH); // imgV offers the menu of videos (frmcjlr_print.cpp)
    // 2. The settings rows.
    QString error;
    if (!m_entry.loadSettings(&error))
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    // Copies of the settings just loaded; taken before loadSettings they would miss the meet's
    // values.
    DipSJ = m_entry.settings.DipSJ;
    DipCh = m_entry.settings.DipCh;
    RCardPar = m_entry.settings.RCardPar;
    zfRsyn = m_entry.settings.zfRsyn;
    // 3.
    m_optCJ[0]->setChecked(true);
    // setChecked does not emit clicked, so optCJ_Click does not run for the button ticked above
    // and the filter is set here directly.
    m_entry.setFilter(ListFilter::Unfinished);
    m_NetStateGIF->setCursor(Qt::PointingHandCursor);
    m_NetStateGIF->setEnabled(bool(m_context.showDataServer));
    m_cmdZFUp->setVisible(!m_ctx.GameCode.isEmpty() && m_context.teamTotalsPage);
    // 4.
    formatGrid();
    setUpEntry();
    setUpFinishing();
    // 5. The units; today's is the default.
    m_cpTF->AddItem(QStringLiteral("径赛"));
    m_cpTF->AddItem(QStringLiteral("田赛"));
    // A clock given by the context goes before the system's, so the unit that counts as today's
    // can be steered from outside.
    const QDateTime now = m_context.now ? m_context.now() : QDateTime::currentDateTime();
    if (const std::optional<UnitList> units = readUnitList(m_da, now, &error)) {
        d->units = *units;
        for (int i = 0; i < d->units.items.size(); ++i) {
            m_cpRQ->AddItem(d->units.items.at(i).text);
            m_cpRQ->setItemData(i, d->units.items.at(i).gcID);
        }
        // Only remembered here. Form_Activate reads it back and chooses the unit, which puts off
        // the reading of rounds and heats until the window is up.
        m_cpRQ->setProperty("Tag", d->units.defaultIndex);
        // The list is as wide as its longest unit ("10月16日（四）上午" whole).
        QComboBox *unitBox = m_cpRQ->Combo();
        unitBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_cpRQ->setMinimumWidth(std::max(twipsToPixels(2200), unitBox->sizeHint().width()));
    } else {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    }
    // 6.
    placeWindow();
    // 7.
    m_ctx.CJLRLoaded = true;
    if (m_context.handle)
        m_context.handle->attach(this);
    if (m_context.links)
        m_context.links->attach(this);
    // No heat is loaded yet, so the window opens with the no-data text in the grid's place.
    ShowNoData(false);
}

// A window deleted without being closed gets no closeEvent, so the handle and the links are told
// here as well; otherwise they would go on pointing at a window that is gone.
frmCJLR::~frmCJLR()
{
    if (m_context.handle)
        m_context.handle->detach(this);
    if (m_context.links)
        m_context.links->detach(this);
}

ResultEntry &frmCJLR::entry() { return m_entry; }
QString frmCJLR::gerID() const { return m_entry.gerID(); }
int frmCJLR::sgID() const { return m_entry.sgID(); }
QString frmCJLR::optCJt() const { return m_entry.optCJt(); }

// Builds the controls from top to bottom and connects the choice lists last, once all the controls
// their handlers touch have been made.
void frmCJLR::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(4);

    // The choice bar: unit, track or field, event-round, heat, the list filters and pictures.
    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    m_cpRQ = new ComboPro(this);
    m_cpTF = new ComboPro(this);
    m_cpXM = new ComboPro(this);
    m_cpXZ = new ComboPro(this);
    m_cpDL = new ComboPro(this);
    m_cpDL->hide();
    m_cpRQ->setMinimumWidth(twipsToPixels(2200));
    m_cpTF->setMinimumWidth(twipsToPixels(1000));
    m_cpXM->setMinimumWidth(twipsToPixels(5200));
    m_cpXZ->setMinimumWidth(twipsToPixels(1000));
    for (ComboPro *c : {m_cpRQ, m_cpTF, m_cpXM, m_cpXZ}) {
        c->setItemHeight(30);
        // A dropped list 600 high holds 600 / 30 = 20 items before it scrolls.
        c->setVisibleItems(600 / 30);
    }
    QFont mono = m_cpXM->font();
    // Fixed-pitch fonts, the CJK one first and the general one as fallback, so that round texts
    // padded with blanks stay in columns.
    mono.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("monospace")});
    m_cpXM->Combo()->setFont(mono);
    bar->addWidget(m_cpRQ);
    bar->addWidget(m_cpTF);
    bar->addWidget(m_cpXM, 1);
    bar->addWidget(m_cpXZ);
    auto *filters = new QFrame(this);
    auto *fl = new QHBoxLayout(filters);
    fl->setContentsMargins(4, 0, 4, 0);
    for (int i = 0; i < 3; ++i) {
        // The button's index is the filter's value: optCJ_Click casts it back and tmBP_Timer picks
        // the button by the filter. Reordering the enum reorders the buttons, and a fourth filter
        // would need a larger loop and array.
        m_optCJ[i] = new QRadioButton(listFilterCaption(ListFilter(i)), filters);
        m_optCJ[i]->setProperty("Tag", listFilterCondition(ListFilter(i)));
        fl->addWidget(m_optCJ[i]);
        // clicked, not toggled: it comes from the operator's click and not from setChecked, so the
        // button ticked by code in tmBP_Timer does not list the rounds twice.
        connect(m_optCJ[i], &QRadioButton::clicked, this, [this, i] { optCJ_Click(i); });
    }
    bar->addWidget(filters);
    m_imgReBack = cjlrPicture(QStyle::SP_ArrowBack, QStringLiteral("退回到【未完成】状态"), this);
    bar->addWidget(m_imgReBack);
    bar->addStretch();
    m_cmdZFUp = cjlrButton(QStringLiteral("总分 微信发布"), this);
    m_cmdZFUp->setToolTip(QStringLiteral("总分微信发布&设置"));
    bar->addWidget(m_cmdZFUp);
    m_imgV = new QToolButton(this);
    m_imgV->hide();
    m_imgH = new QToolButton(this);
    m_imgH->hide();
    bar->addWidget(m_imgV);
    bar->addWidget(m_imgH);
    m_NetStateGIF = new NetStateGIF(this);
    m_NetStateGIF->setFixedSize(twipsToPixels(480), twipsToPixels(480));
    m_NetStateGIF->setToolTip(QStringLiteral("服务器(接收、发送数据)"));
    bar->addWidget(m_NetStateGIF);
    outer->addLayout(bar);

    m_lbQN = new QLabel(this);
    m_lbQN->setStyleSheet(QStringLiteral("color: #0000C0;"));
    m_lbQN->hide();
    outer->addWidget(m_lbQN);

    // The main frame: the grid with its sort labels, the panel on the right.
    m_fraMain = new QFrame(this);
    auto *main = new QHBoxLayout(m_fraMain);
    main->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    m_sortStrip = new QWidget(m_fraMain);
    m_lbSortByPos = new QLabel(QStringLiteral("按 小组名次 排列"), m_sortStrip);
    m_lbSortByMpos = new QLabel(QStringLiteral("按 综合名次 排列"), m_sortStrip);
    // The strip has no layout, because placeSortLabels moves its labels by hand. Without a fixed
    // height it would have no size of its own and could collapse.
    m_sortStrip->setFixedHeight(m_lbSortByPos->sizeHint().height());
    left->addWidget(m_sortStrip);
    m_fgCJ = new GridView(m_fraMain);
    left->addWidget(m_fgCJ, 1);
    m_lbl = new QLabel(m_fraMain);
    // The standard text, to which ShowNoData falls back when it is given none.
    m_lbl->setProperty("Tag", QStringLiteral("无数据..."));
    m_lbl->setAlignment(Qt::AlignCenter);
    QFont big = m_lbl->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    m_lbl->setFont(big);
    // Grid and label have the same stretch and ShowNoData shows one of them at a time, so the
    // label fills the very space the grid leaves.
    left->addWidget(m_lbl, 1);
    main->addLayout(left, 1);

    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    m_fgW = new GridView(m_fraMain);
    m_fgW->setFixedWidth(twipsToPixels(kCjlrSidePanel));
    side->addWidget(m_fgW, 1);
    m_cmdSort = cjlrButton(QStringLiteral("排名"), m_fraMain);
    m_cmdAthSwap = cjlrButton(QStringLiteral("赛中修改"), m_fraMain);
    side->addWidget(m_cmdSort);
    side->addWidget(m_cmdAthSwap);
    m_fraHJSC = new QFrame(m_fraMain);
    m_fraHJSC->setFrameShape(QFrame::StyledPanel);
    // Maximum keeps the frame at the height its contents need, so spare height goes to the wind
    // grid and the stretch below.
    m_fraHJSC->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *hj = new QVBoxLayout(m_fraHJSC);
    hj->addWidget(new QLabel(QStringLiteral("后继赛次"), m_fraHJSC));
    m_cmdJSCard = cjlrButton(QStringLiteral("计时卡"), m_fraHJSC);
    m_cmdJSCard->setToolTip(QStringLiteral("打印 后继赛次 终点手计时卡"));
    hj->addWidget(m_cmdJSCard);
    side->addWidget(m_fraHJSC);
    buildEntryControls(side);
    m_fPrintR = new QFrame(m_fraMain);
    m_fPrintR->setFrameShape(QFrame::StyledPanel);
    m_fPrintR->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *pr = new QVBoxLayout(m_fPrintR);
    pr->addWidget(new QLabel(QStringLiteral("成绩公告"), m_fPrintR));
    m_cmdPrint = cjlrButton(QStringLiteral("单独打印"), m_fPrintR);
    m_cmdPrint->setToolTip(QStringLiteral("打印右表成绩公告"));
    m_cmdPrintR = cjlrButton(QStringLiteral("组合打印"), m_fPrintR);
    m_cmdPrintR->setToolTip(QStringLiteral("一次性打印出多个已完成项目/小组的成绩公告"));
    pr->addWidget(m_cmdPrint);
    pr->addWidget(m_cmdPrintR);
    auto *pics = new QHBoxLayout;
    m_imgDCSZ = cjlrPicture(QStyle::SP_FileDialogDetailedView, QStringLiteral("成绩公告打印参数设置"), m_fPrintR);
    m_imgExcel = cjlrPicture(QStyle::SP_DialogSaveButton, QStringLiteral("导出Excel格式成绩信息"), m_fPrintR);
    pics->addWidget(m_imgDCSZ);
    pics->addWidget(m_imgExcel);
    pics->addStretch();
    pr->addLayout(pics);
    side->addWidget(m_fPrintR);
    side->addWidget(buildPublishing(m_fraMain));
    side->addStretch();
    m_cmdSub = cjlrButton(QStringLiteral("编排 完成"), m_fraMain);
    side->addWidget(m_cmdSub);
    main->addLayout(side);
    outer->addWidget(m_fraMain, 1);

    // Controls whose work comes through a hook show only while it is filled.
    buildPrintControls();
    // applyLayout and ShowNoData show the button only when this property is true. A property that
    // was never set reads as false, so a control left without it stays hidden.
    m_cmdSub->setProperty("hooked", true);

    m_tmBP = new QTimer(this);
    // The timer repeats until stopped. optCJ_Click stops it on each tick, and listRounds starts it
    // again only if the list of delivered results is still empty.
    m_tmBP->setInterval(kCjlrReListMs);
    connect(m_tmBP, &QTimer::timeout, this, &frmCJLR::tmBP_Timer);

    connect(m_cpRQ, &ComboPro::Change, this, &frmCJLR::cpRQ_Change);
    connect(m_cpTF, &ComboPro::Change, this, &frmCJLR::cpTF_Change);
    connect(m_cpXM, &ComboPro::Change, this, &frmCJLR::cpXM_Change);
    connect(m_cpXZ, &ComboPro::Change, this, &frmCJLR::cpXZ_Change);
    connect(m_imgReBack, &QToolButton::clicked, this, &frmCJLR::imgReBack_Click);
    connect(m_cmdAthSwap, &QPushButton::clicked, this, &frmCJLR::cmdAthSwap_Click);
    connect(m_NetStateGIF, &NetStateGIF::Click, this, &frmCJLR::NetStateGIF_Click);
    connect(m_cmdSort, &QPushButton::clicked, this, &frmCJLR::cmdSort_Click);
    connect(m_cmdSub, &QPushButton::clicked, this, &frmCJLR::cmdSub_Click);
    connect(m_cmdZFUp, &QPushButton::clicked, this, &frmCJLR::cmdZFUp_Click);
    connect(m_fgCJ, &GridView::afterRowColChange, this, [this](int oldRow, int oldCol, int newRow, int newCol) {
        // Filling the grid moves the current cell through rows that are not complete yet.
        // cpXZ_Change calls rowChanged itself once the heat stands.
        if (m_loading)
            return;
        if (oldRow != newRow)
            rowChanged(oldRow, newRow);
        if (oldCol != newCol)
            colChanged(oldCol, newCol);
    });
    connect(m_fgCJ, &GridView::afterScroll, this, [this](int oldTopRow, int, int, int) {
        if (!m_loading)
            GridKeepRow(*m_fgCJ, oldTopRow);
        // Outside the test on purpose: the labels lie beside the grid, not in it, and have to
        // follow its columns during a load too.
        placeSortLabels();
    });
    connect(m_fgW, &GridView::afterRowColChange, this, [this](int, int, int newRow, int) {
        // The view moves one row per change towards the new row: with top row 5, row 3 gives top
        // row 4 and a row below the view gives 6. The lower bound of 1 keeps the header out of the
        // scrolled part.
        if (newRow >= 1 && !m_fgW->rowIsVisible(newRow))
            m_fgW->setTopRow(std::max(1, m_fgW->topRow() + (newRow < m_fgW->topRow() ? -1 : 1)));
    });
}

// Sets up both grids with their header row only; LoadResultGrid and cpXM_Change go back to one row
// before they fill them, so what is set here per column holds for later heats.
void frmCJLR::formatGrid()
{
    GridModel &m = m_fgCJ->model();
    m.setCols(ColumnCount);
    m.setRows(1);
    m.setFixedRows(1);
    m.setFixedCols(0);
    for (int c = 0; c < ColumnCount; ++c) {
        m.setColWidth(c, kCjlrColumns[c].width);
        // Columns 8, 10 and 11 keep their normal width here while they are widened.
        m.setColData(c, kCjlrColumns[c].width);
        m.setText(0, c, QString::fromUtf8(kCjlrColumns[c].title));
        // From ColHeatLane on, the columns carry values for the code, such as the heat-lane number
        // and the key text, and are not meant for the operator.
        m.setColHidden(c, c >= ColHeatLane);
        m.setColAlignment(c, c == ColName || c == ColTeam || c == ColRemark ? GridAlign::LeftCenter : GridAlign::CenterCenter);
    }
    // The header row is one and a half rows high, and holds its two-line titles whole.
    const int twoLines = pixelsToTwips(2 * QFontMetrics(m_fgCJ->font()).lineSpacing() + 8);
    m.setRowHeight(0, std::max(m.rowHeightMin() * 3 / 2, twoLines));
    m_fgCJ->setEditable(false);
    m_fgCJ->setStretchColumns({ColTeam, ColRemark}, 900);

    GridModel &w = m_fgW->model();
    w.setCols(2);
    w.setRows(1);
    w.setFixedRows(1);
    w.setText(0, 0, QStringLiteral("组"));
    w.setText(0, 1, QStringLiteral("风速"));
    w.setColWidth(0, 700);
    w.setColWidth(1, kCjlrSidePanel - 900);
    m_fgW->setEditable(false);
    m_fgW->hide();
}

void frmCJLR::placeWindow()
{
    // At the top, centred on the usable width, as high as the usable height; the width stays.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen a 1400 by 1000 area stands in, so the sums below still give a usable size.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1400, 1000);
    const int frame = 8;
    // At 15 twips to the pixel 19200 twips are 1280 pixels; on a screen 1280 wide the window gets
    // 1280 - 16 = 1264, with 8 left on either side for the frame.
    m_fixedWidth = std::min(twipsToPixels(kCjlrWidth), area.width() - frame * 2);
    setMinimumHeight(std::min(twipsToPixels(kCjlrMinHeight), area.height() - 40));
    setFixedWidth(m_fixedWidth);
    // resize sets the size without title bar and border, so 40 pixels are held back for them.
    resize(m_fixedWidth, area.height() - 40);
    // move places the outer frame, hence the left border is taken off: 1280 on a usable width of
    // 1920 gives 640 / 2 - 8 = 312.
    move(area.left() + (area.width() - m_fixedWidth) / 2 - frame, area.top());
}

void frmCJLR::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Form_Activate();
}

void frmCJLR::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The event also comes when the window loses the focus; the second test lets only the gain
    // through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

// Runs at showing and at every later activation, so the parts that may happen only once are
// guarded by m_unitChosen and m_asked. The online state of the indicator is refreshed each time
// the server is on.
void frmCJLR::Form_Activate()
{
    // The list shows its first item from its filling on; no unit counts as chosen until here.
    if (!m_unitChosen && m_cpRQ->ListCount() > 0) {
        // Set before the list index: the choice loads a heat, and a message box on the way
        // activates the window again when it closes. That second run must not choose the unit
        // anew.
        m_unitChosen = true;
        const int remembered = m_cpRQ->property("Tag").toInt();
        // A remembered index outside the list falls back to the first unit.
        m_cpRQ->setListIndex(remembered >= 0 && remembered < m_cpRQ->ListCount() ? remembered : 0);
    }
    // The server indicator: as the server is, or the question once per opening.
    if (!m_context.showDataServer)
        return;
    if (m_ctx.ServerOn) {
        m_NetStateGIF->setOnLine(m_context.dataServerOnLine && m_context.dataServerOnLine());
    } else if (!m_asked) {
        // Set before the question, since closing the box activates the window again and would ask
        // a second time.
        m_asked = true;
        if (MsgBoxEx(QStringLiteral("是否马上启动〖服务器(接收、发送数据)〗服务！\r\n\r\n或者自己手动点击窗口右上角的图标按钮，手动启动"),
                     MsgYesNo, MsgTitleNote) == MsgYes)
            NetStateGIF_Click();
    }
}

// Serves the click on the indicator and the "yes" in Form_Activate. Without the showDataServer
// hook there is nothing to open and it returns at once.
void frmCJLR::NetStateGIF_Click()
{
    if (!m_context.showDataServer)
        return;
    m_cpRQ->setFocus();
    m_NetStateGIF->setEnabled(true);
    m_NetStateGIF->Enabled = true;
    m_context.showDataServer(*this);
}

void frmCJLR::setServerOnLine(bool on)
{
    m_NetStateGIF->setOnLine(on);
}

// The indicator has two switches, its own Enabled member and the widget's enabled state. The
// widget's state also needs the hook, so an indicator without a server window stays off even when
// enabled is true.
void frmCJLR::setServerIndicatorEnabled(bool enabled)
{
    m_NetStateGIF->Enabled = enabled;
    m_NetStateGIF->setEnabled(enabled && bool(m_context.showDataServer));
}

void frmCJLR::cpRQ_Change()
{
    m_lbQN->hide();
    const int i = m_cpRQ->ListIndex();
    if (i < 0 || i >= d->units.items.size())
        return;
    const UnitItem &unit = d->units.items.at(i);
    // Read before the list is cleared, so that an operator working on the field events stays with
    // them when the unit changes. Any other text, "全能" included, leads to track.
    const QString previous = m_cpTF->Text();
    // Must come before m_cpTF is set, because cpTF_Change lists the rounds of the unit the entry
    // holds at that moment.
    m_entry.chooseUnit(unit);
    m_cpTF->Clear();
    if (unit.scope() == UnitScope::Combined) {
        m_cpTF->AddItem(QStringLiteral("全能"));
        m_cpTF->hide();
        // The list is hidden but still does its work: cpTF_Change reads "全能" from it and lists the
        // combined events.
        m_cpTF->setListIndex(0);
        return;
    }
    m_cpTF->AddItem(QStringLiteral("径赛"));
    m_cpTF->AddItem(QStringLiteral("田赛"));
    m_cpTF->show();
    m_cpTF->setListIndex(previous == QStringLiteral("田赛") ? 1 : 0);
}

void frmCJLR::cpTF_Change()
{
    const QString tf = m_cpTF->Text();
    // A text that is neither field nor combined, an empty one too, counts as track.
    m_entry.chooseKind(tf == QStringLiteral("田赛")   ? RoundKind::Field
                       : tf == QStringLiteral("全能") ? RoundKind::Combined
                                                        : RoundKind::Track);
    listRounds();
}

// Fills the round list for the unit, kind and filter the entry holds. A failed read is reported
// and then treated like an empty list, so no rounds of the former choice remain.
void frmCJLR::listRounds()
{
    QString error;
    const std::optional<QList<RoundListItem>> rounds = m_entry.listRounds(&error);
    m_cpXM->Clear();
    m_cpXZ->Clear();
    d->rounds = rounds.value_or(QList<RoundListItem>());
    if (!rounds)
        reportError(error);
    for (int i = 0; i < d->rounds.size(); ++i) {
        m_cpXM->AddItem(d->rounds.at(i).text);
        m_cpXM->setItemData(i, int(d->rounds.at(i).gerID));
        m_cpXM->setItemSt(i, d->rounds.at(i).settings);
    }
    if (d->rounds.isEmpty()) {
        m_cpXM->hide();
        m_cpXZ->hide();
        // An empty round takes the place of the last one, so that the entry does not stay on a
        // round the list no longer offers.
        m_entry.chooseRound(RoundListItem{}, nullptr);
        ShowNoData(false);
        // Only the list of delivered results is watched; under the other two filters an empty list
        // stays as it is until the operator does something.
        if (m_entry.filter() == ListFilter::Delivered)
            m_tmBP->start();
        return;
    }
    m_cpXM->show();
    m_cpXM->setListIndex(0);
}

// Takes over the chosen round and fits the grid to it: columns, titles, edit mask, wind rows and
// heat list. It ends by setting the heat, so the columns are ready before cpXZ_Change fills the
// rows.
void frmCJLR::cpXM_Change()
{
    const int i = m_cpXM->ListIndex();
    if (i < 0 || i >= d->rounds.size())
        return;
    QString error;
    if (!m_entry.chooseRound(d->rounds.at(i), &error)) {
        reportError(error);
        return;
    }
    // 5. A sub-event round without a usable table is scored by place count: the operator is told.
    if (const std::optional<ResultNote> &note = m_entry.tableNote())
        MsgBoxEx(note->prompt, note->style, note->title);
    const RoundSettings &round = *m_entry.round();
    GridModel &m = m_fgCJ->model();
    // 2. Bib and name columns.
    const bool oneEntryTeam = round.mltperson && !round.severalEntriesPerTeam();
    m.setColHidden(ColBib, round.mltperson || m_ctx.BibClothDigits == 0);
    m.setColHidden(ColName, oneEntryTeam);
    m.setText(0, ColName, round.severalEntriesPerTeam() ? QStringLiteral("队名") : QStringLiteral("姓名"));
    // The title goes with the value: LoadResultGrid puts point into this column for a sub-event
    // round and score for the others.
    m.setText(0, ColScore, round.round.isSubEventRound() ? QStringLiteral("记分") : QStringLiteral("名次\r\n得分"));
    m_fgCJ->model().setColEditMask(ColResult, round.RF);
    // 3. The wind grid.
    GridModel &w = m_fgW->model();
    w.setRows(1);
    for (const auto &wind : m_entry.winds()) {
        const int r = w.addItem(QString::number(wind.first) + QLatin1Char('\t') + wind.second);
        Q_UNUSED(r);
    }
    m_fgW->setVisible(m_entry.windGridShown());
    // 4. The heat list.
    m_cpXZ->Clear();
    const QList<HeatItem> &heats = m_entry.heatItems();
    for (int h = 0; h < heats.size(); ++h) {
        m_cpXZ->AddItem(heats.at(h).text);
        m_cpXZ->setItemData(h, heats.at(h).sgID);
    }
    if (heats.isEmpty()) {
        m_cpXZ->hide();
        ShowNoData(false);
        return;
    }
    // A combined total hides its heat list, yet the index is still set, because that is what loads
    // the rows.
    m_cpXZ->setVisible(!round.isCombinedTotal());
    m_cpXZ->setListIndex(openingHeatIndex(heats, m_entry.filter()));
}

// Loads the chosen heat and shows it in fixed steps: rows, layout, corrections, marks, messages,
// then a ranking if the layout asks for one. Every way out after the load has begun must clear
// m_loading, take back the wait cursor and enable the window, or the window stays locked.
void frmCJLR::cpXZ_Change()
{
    const int i = m_cpXZ->ListIndex();
    if (i < 0 || !m_entry.round())
        return;
    const int sgID = m_cpXZ->ItemData(i);
    // The window is disabled while the heat loads. Nothing reaches it before the load ends but
    // through a box the load shows, so it is disabled when a box is shown: disabling it for
    // every load would repaint every control of it each time.
    const auto boxWhileLoading = [this](const QString &prompt, long style, const QString &title) {
        setEnabled(false);
        MsgBoxEx(prompt, style, title);
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_loading = true;
    // False until the rows of the new sheet are in. A failed load returns with the old rows still
    // in the grid, and they no longer match the entry.
    m_gridShowsSheet = false;
    const HeatLoad load = m_entry.loadHeat(sgID);
    if (!load.ok) {
        m_loading = false;
        // Taken back before the box, so that the error is not shown under a wait cursor.
        QApplication::restoreOverrideCursor();
        boxWhileLoading(QStringLiteral("ErrNo:%1\r\nErrDes:%2").arg(1).arg(load.error), MsgCritical,
                        QStringLiteral("cpXZ_Change Err"));
        setEnabled(true);
        return;
    }
    // Its rows are sized once, at the column widths the layout below gives them.
    LoadResultGrid(false);
    m_gridShowsSheet = true;
    if (m_entry.sheet() && m_entry.sheet()->rows().isEmpty()) {
        m_loading = false;
        ShowNoData(false);
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        return;
    }
    // Before applyLayout, not after: it shows controls such as m_fraHJSC without condition, and
    // the layout then hides what this heat does not need.
    ShowNoData(true);
    applyLayout(load.layout);
    entryAfterLoad();
    // 9. Results corrected from their details are shown blue and reported.
    if (!load.corrections.isEmpty()) {
        GridModel &m = m_fgCJ->model();
        for (const qint64 id : load.correctedRows) {
            // Rows are found by the athlete id stored as row data, from row 1 on. Without a match
            // the result is not above 0 and the id is passed over.
            const int r = m.findRowByData(id, 1);
            if (r > 0) {
                // Comes after LoadResultGrid, so blue replaces the red of a record on the same
                // cell.
                m.setForeColor(r, ColResult, QColor(Qt::blue));
                m.setBold(r, ColResult, true);
            }
        }
        boxWhileLoading(load.corrections, MsgInformation, MsgTitleNote);
    }
    // 11. A heat ranked on load has its marks and points: ties admitted together red, the
    // tied row current, and what the ranking had to say.
    {
        GridModel &m = m_fgCJ->model();
        for (const qint64 id : load.redMarks) {
            const int r = m.findRowByData(id, 1);
            if (r > 0)
                m.setForeColor(r, ColQq, QColor(Qt::red));
        }
        // 0 means that no row is to be selected.
        const int r = load.select ? m.findRowByData(load.select, 1) : -1;
        // applyLayout has set m_handPlaceCol for this heat by now. As m_loading is still on, the
        // selection colours no row; the rowChanged call at the end does that.
        if (r > 0)
            m_fgCJ->select(r, m_handPlaceCol);
        for (const ResultNote &note : load.notes)
            boxWhileLoading(note.prompt, note.style, note.title);
    }
    // Cleared before the ranking and the last selection, which need the grid's signals to work
    // again.
    m_loading = false;
    QApplication::restoreOverrideCursor();
    // 6. A combined total outside the finished list is ranked at once, the window disabled. The
    // ranking is run itself: a disabled window's button ignores a click.
    if (load.layout.rankNow) {
        setEnabled(false);
        cmdSort_Click();
    }
    // 12.
    if (m_fgCJ->row() < 1 && m_fgCJ->model().rows() > 1)
        m_fgCJ->select(1, ColResult);
    // Called directly because a selection made during the load was ignored, and one that did not
    // move gives no signal. The -1 says that there is no former row to uncolour, the rows being
    // new.
    rowChanged(-1, m_fgCJ->row());
    // Undoes the disabling by a box or by the ranking, and has to come before setFocus, since a
    // disabled widget does not take the focus.
    setEnabled(true);
    if (isVisible())
        m_fgCJ->setFocus();
}

// Shows, hides and empties what the heat's layout says. It needs the rows in place, as it clears
// cells and sizes rows.
void frmCJLR::applyLayout(const HeatLayout &l)
{
    GridModel &m = m_fgCJ->model();
    // The place column in which ties are settled by hand; cpXZ_Change puts the cursor there.
    m_handPlaceCol = l.handPlace == PlaceColumn::Overall ? ColMpos : ColPos;
    m.setColHidden(ColPos, !l.heatPlaceShown);
    m.setColHidden(ColMpos, !l.overallPlaceShown);
    m_lbSortByMpos->setVisible(l.overallPlaceShown);
    m.setColHidden(ColQq, !l.qualifierShown);
    m.setColHidden(ColScore, !l.pointsShown);
    // The texts are emptied as well as hidden, so that code reading the cells finds no qualifier
    // or points that do not apply.
    for (int r = 1; r < m.rows(); ++r) {
        if (!l.qualifierShown)
            m.setText(r, ColQq, QString());
        if (!l.pointsShown)
            m.setText(r, ColScore, QString());
    }
    m_fraHJSC->setVisible(l.qualifierShown);
    m_cmdJSCard->setVisible(l.timingCards && m_cmdJSCard->property("hooked").toBool());
    m_imgReBack->setVisible(l.reBackShown);
    m_lbQN->setText(l.lbQN);
    m_lbQN->setVisible(!l.lbQN.isEmpty());
    m_cmdSort->show();
    m_cmdAthSwap->show();
    m_fPrintR->setVisible(m_fPrintR->property("hooked").toBool());
    m_cmdSub->setVisible(m_cmdSub->property("hooked").toBool());
    m_fraRsUp->setVisible(!m_ctx.GameCode.isEmpty());
    documentsAfterLoad();
    // cpXZ_Change filled the rows without sizing them; when fitColumns returns false their heights
    // are set here.
    if (!m_fgCJ->fitColumns())
        m_fgCJ->autoSizeRows(1, m.rows() - 1);
    placeSortLabels();
}

// Rebuilds the grid from the entry's sheet, one row per HeatRow in the sheet's order. Going back
// to the header row first drops old texts and colours. Redrawing is off meanwhile, so each way out
// has to switch it on again. sizeRows is false where the layout still changes the column widths.
void frmCJLR::LoadResultGrid(bool sizeRows)
{
    GridModel &m = m_fgCJ->model();
    m.setRedraw(false);
    m.setRows(1);
    HeatSheet *sheet = m_entry.sheet();
    if (!sheet) {
        m.setRedraw(true);
        return;
    }
    const RoundSettings &round = sheet->round();
    const QFont base = m_fgCJ->font();
    for (const HeatRow &row : sheet->rows()) {
        const int r = m.rows();
        m.setRows(r + 1);
        // The key by which cpXZ_Change finds a row again for its colours and selection.
        m.setRowData(r, row.athID);
        m.setText(r, ColHeat, QString::number(row.sgID));
        m.setText(r, ColLO, QString::number(row.LO));
        // A row whose id is not above 0 gets no bib number.
        m.setText(r, ColBib, row.athID > 0 ? FormatAthNo(row.athID, m_ctx.BibClothDigits) : QString());
        const QString name = row.shownName();
        m.setText(r, ColName, name);
        QString team = row.tName;
        // The mark is added to the team only when the row has no name of its own.
        if (row.name.isEmpty() && (row.eTeam == QStringLiteral("★") || row.eTeam == QStringLiteral("◆")))
            team += row.eTeam;
        m.setText(r, ColTeam, team);
        // Measured in code page 936, where a Chinese character takes two bytes: five make 10 and
        // keep the normal size, six make 12 and get 9 point. For teams four characters (8) still
        // fit and five (10) do not.
        if (cp936Length(name) > 11)
            m.setFontSize(r, ColName, 9);
        if (cp936Length(team) > 8)
            m.setFontSize(r, ColTeam, 9);
        m.setText(r, ColResult, row.result);
        m.setCellData(r, ColResult, row.Aff);
        // A place of 0 means not ranked and leaves the cell empty; the overall place below follows
        // the same rule.
        m.setText(r, ColPos, row.heatPlace() > 0 ? QString::number(row.heatPlace()) : QString());
        m.setText(r, ColMpos, row.overallPlace() > 0 ? QString::number(row.overallPlace()) : QString());
        m.setText(r, ColQq, row.isQq);
        m.setText(r, ColScore, cjlrPoints(round.round.isSubEventRound() ? row.point : row.score));
        m.setText(r, ColDJ, row.isDJ);
        m.setText(r, ColJL, row.isJL);
        if (!row.isJL.isEmpty()) {
            m.setForeColor(r, ColResult, QColor(Qt::red));
            m.setBold(r, ColResult, true);
        }
        m.setText(r, ColRemark, row.remark);
        m.setText(r, ColHeatLane, QString::number(row.heatLane()));
        m.setText(r, ColPP, QString::number(row.pp));
        m.setText(r, ColKey, row.key.text);
        m.setText(r, ColClass, QString::number(row.rowClass));
    }
    Q_UNUSED(base);
    m.setRedraw(true);
    if (sizeRows)
        m_fgCJ->autoSizeRows(1, m.rows() - 1);
}

void frmCJLR::refreshAfterRanking()
{
    // The former value is put back rather than false, so that a call in the middle of a load does
    // not switch the grid's signals on too early.
    const bool was = m_loading;
    m_loading = true;
    LoadResultGrid();
    m_loading = was;
}

// visible speaks of the data, not of the text: true shows the grid and its buttons, false shows
// the label instead.
void frmCJLR::ShowNoData(bool visible, const QString &text)
{
    m_lbl->setText(text.isEmpty() ? m_lbl->property("Tag").toString() : text);
    m_lbl->setVisible(!visible);
    // These are only hidden here. With visible true they are left alone, since applyLayout and
    // cpXM_Change decide whether they belong to the round or heat.
    if (!visible) {
        for (QWidget *w : {static_cast<QWidget *>(m_lbQN), static_cast<QWidget *>(m_imgReBack),
                           static_cast<QWidget *>(m_cpDL), static_cast<QWidget *>(m_fgW),
                           static_cast<QWidget *>(m_fraRsUp)})
            w->hide();
    }
    for (QWidget *w : {static_cast<QWidget *>(m_fgCJ), static_cast<QWidget *>(m_sortStrip),
                       static_cast<QWidget *>(m_cmdSort), static_cast<QWidget *>(m_cmdAthSwap),
                       static_cast<QWidget *>(m_fraHJSC)})
        w->setVisible(visible);
    m_fPrintR->setVisible(visible && m_fPrintR->property("hooked").toBool());
    m_cmdSub->setVisible(visible && m_cmdSub->property("hooked").toBool());
}

void frmCJLR::optCJ_Click(int index)
{
    m_entry.setFilter(ListFilter(index));
    // Stopped before listing, because listRounds may start it again.
    m_tmBP->stop();
    // Without a kind chosen there is nothing to list yet; the filter is kept and counts as soon as
    // one is.
    if (m_cpTF->ListCount() > 0 && m_cpTF->ListIndex() >= 0)
        cpTF_Change();
}

void frmCJLR::tmBP_Timer()
{
    // Each tick lists again; the list arms the timer again while it stays empty.
    const int index = int(m_entry.filter());
    m_optCJ[index]->setChecked(true);
    optCJ_Click(index);
}

void frmCJLR::imgReBack_Click()
{
    if (MsgBoxEx(QStringLiteral("确定：退出到【未完成】状态 吗？"), MsgYesNo | MsgDefaultButton2, MsgTitleNote) != MsgYes)
        return;
    // Taken before the lists change, so that the neighbour of the heat that leaves can be found.
    const int heatIndex = m_cpXZ->ListIndex();
    QString error;
    if (!m_entry.backToUnfinished(&error)) {
        reportError(error);
        return;
    }
    // The list loses the heat (and "综合" with it).
    showNextAfterLeaving(heatIndex);
}

// Moves on after a heat has left the list: to another heat of the round, else to another round,
// else to a fresh list of rounds.
void frmCJLR::showNextAfterLeaving(int heatIndex)
{
    // The heat list keeps the items the logic still lists; the next, or at the end the
    // previous, heat.
    for (int h = m_cpXZ->ListCount() - 1; h >= 0; --h) {
        // Running from the end, a removal shifts only items that were already looked at.
        const int id = m_cpXZ->ItemData(h);
        bool kept = false;
        for (const HeatItem &item : m_entry.heatItems())
            kept = kept || item.sgID == id;
        if (!kept)
            m_cpXZ->RemoveItem(h);
    }
    if (m_cpXZ->ListCount() > 0) {
        // Of heats 1, 2, 3 the second leaves: index 1 is now heat 3. If the third leaves, min(2,
        // 1) = 1 gives heat 2.
        m_cpXZ->setListIndex(std::min(heatIndex, m_cpXZ->ListCount() - 1));
        return;
    }
    const int roundIndex = m_cpXM->ListIndex();
    if (m_cpXM->ListCount() > 1) {
        // Removed from both before the index is set, because cpXM_Change looks the round up by
        // that index.
        d->rounds.removeAt(roundIndex);
        m_cpXM->RemoveItem(roundIndex);
        m_cpXM->setListIndex(std::min(roundIndex, m_cpXM->ListCount() - 1));
        return;
    }
    listRounds();
}

// Opens the heat window for the current round and hides this one, which keeps its state. If the
// window kind is unknown or cannot be made, this window stays in front.
void frmCJLR::cmdAthSwap_Click()
{
    if (!m_context.windows || !m_context.windows->hasWindow(Win::frmFZ))
        return;
    QWidget *w = m_context.windows->create(WindowRequest{Win::frmFZ, {{QStringLiteral("FZGerID"), gerID()}}});
    if (!w)
        return;
    // Remembered so that closeEvent can close it together with this window.
    m_heatWindow = w;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    hide();
}

void frmCJLR::rowChanged(int oldRow, int newRow)
{
    GridModel &m = m_fgCJ->model();
    // After a reload with fewer rows the old index may lie past the end; it is then skipped.
    if (oldRow >= 1 && oldRow < m.rows())
        for (int c = 0; c < ColumnCount; ++c)
            m.setBackColor(oldRow, c, std::nullopt);
    if (newRow < 1 || newRow >= m.rows())
        return;
    for (int c = 0; c < ColumnCount; ++c)
        m.setBackColor(newRow, c, kCjlrCurrentRow);
    // With no current column yet the result column is brought into view.
    m_fgCJ->showCell(newRow, m_fgCJ->col() >= 0 ? m_fgCJ->col() : ColResult);
    // The wind row of the row's heat.
    if (m_fgW->isVisible()) {
        const QString heat = m.text(newRow, ColHeat);
        // Matched by the heat number as text. A heat without a wind entry leaves the wind grid's
        // selection where it was.
        const int w = m_fgW->model().findRow(heat, 0, 1);
        if (w > 0)
            m_fgW->select(w, 0);
    }
}

void frmCJLR::colChanged(int oldCol, int newCol)
{
    // Grade, record and Q/q columns are widened while the cursor is in them.
    GridModel &m = m_fgCJ->model();
    auto widened = [](int c) { return c == ColQq || c == ColDJ || c == ColJL; };
    // Restored from the column data, as the live width is the enlarged one. A design width of 700
    // goes to 700 * 3 / 2 = 1050 and back to 700.
    if (widened(oldCol))
        m.setColWidth(oldCol, m.colData(oldCol).toInt());
    if (widened(newCol))
        m.setColWidth(newCol, m.colData(newCol).toInt() * 3 / 2);
    m_fgCJ->fitColumns();
    placeSortLabels();
}

// Called after whatever can move the columns: load, scrolling, widening and resizing. The cell
// rectangles are the grid's own, so the grid's left edge is added, and a column scrolled out to
// the left pins its label at 0.
void frmCJLR::placeSortLabels()
{
    // The labels stand over the place columns and follow them.
    const QRect pos = m_fgCJ->cellRect(0, ColPos);
    const QRect mpos = m_fgCJ->cellRect(0, ColMpos);
    const int dx = m_fgCJ->geometry().left();
    m_lbSortByPos->setVisible(!m_fgCJ->model().colHidden(ColPos) && pos.width() > 0);
    m_lbSortByPos->adjustSize();
    m_lbSortByMpos->adjustSize();
    m_lbSortByPos->move(std::max(0, dx + pos.left()), 0);
    if (m_lbSortBysgLO) {
        m_lbSortBysgLO->adjustSize();
        m_lbSortBysgLO->move(std::max(0, dx + m_fgCJ->cellRect(0, ColHeat).left()), 0);
    }
    if (!m_fgCJ->model().colHidden(ColMpos) && mpos.width() > 0) {
        // Beside the heat-place label when both are shown.
        const int x = dx + mpos.left();
        // With the first label from 600 to 719 and the overall column at 680, the second goes to
        // max(680, 727) = 727 and does not cover it.
        m_lbSortByMpos->move(m_lbSortByPos->isVisible() ? std::max(x, m_lbSortByPos->geometry().right() + 8) : x, 0);
    }
}

void frmCJLR::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A minimized window has no columns worth following, and m_resizing stops a resize set off by
    // placing the labels from coming back in here.
    if (isMinimized() || m_resizing)
        return;
    m_resizing = true;
    placeSortLabels();
    m_resizing = false;
}

// An empty text shows no box, so callers can pass on what they got without testing it.
void frmCJLR::reportError(const QString &error)
{
    if (!error.isEmpty())
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
}

// Ends the work of the window in order: edits, timer, settings, links, dependent windows. The
// close is accepted in every case; print settings that cannot be saved are reported but do not
// keep the window open.
void frmCJLR::closeEvent(QCloseEvent *event)
{
    // Edits in progress are committed before anything is written.
    m_fgCJ->finishEdit(true);
    m_fgW->finishEdit(true);
    // Closing only hides a window unless it is set to be deleted, so a running timer would go on
    // reading the list.
    m_tmBP->stop();
    AnnouncementPrint print = m_entry.settings.print;
    if (!writeAnnouncementPrint(m_da, print))
        MsgBoxEx(QStringLiteral("成绩公告打印参数未能保存！"), MsgCritical, QStringLiteral("错误"));
    if (m_context.handle)
        m_context.handle->detach(this);
    if (m_context.links)
        m_context.links->detach(this);
    if (m_heatWindow)
        m_heatWindow->close();
    closePublishing();
    if (m_context.services)
        m_context.services->CloseHelpViews();
    m_ctx.CJLRLoaded = false;
    // The same window shown again asks about the server anew.
    m_asked = false;
    event->accept();
}
