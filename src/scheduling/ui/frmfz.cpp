/*
 * Shows the heats of a round as a grid of positions and lets the user group, regroup, number,
 * save, upload or cancel them. The heats live in m_grid; the visible grid is a rendering of it,
 * filled by gridFromHeats, styled by FormatHeatGrid and folded by WrapHeatRows, in that order. In
 * the list modes a choice in m_cpXM sets m_round and m_lanes and loads the stored heats, and
 * grouping saves at once. The next-round mode is a wizard instead: m_step counts its stages, each
 * left behind as a snapshot, and the round is saved at the last stage. Closing runs through
 * closeWindow, which may refuse, and otherwise tidies the heats and stores the print settings.
 */
#include "scheduling/ui/frmfz.h"
#include "documents/ui/bridgeui.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "meetdb/bmlimit.h"
#include "meetdb/meetchecks.h"
#include "meetdb/meetdb.h"
#include "online/zevxmlhttp.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "scheduling/groupingservice.h"
#include "scheduling/groupingstore.h"
#include "scheduling/petestgrouping.h"
#include "scheduling/recordsheets.h"
#include "scheduling/roundentries.h"
#include "scheduling/seeding.h"
#include "scheduling/ui/frmdcsz.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sizes of the design, in twips.
constexpr int kFzPositionWidth = 1140;
constexpr int kFzHeatHeight = 800;
// Height of the rows of position numbers that stand above the entries in the wrapped display.
constexpr int kFzWrapHeaderHeight = 380;
constexpr int kFzCaptionWidth = 800;
constexpr int kFzMinWidth = 12645;
constexpr int kFzMinHeight = 5025;
// Added to the minimum height for the opening size when the window shows the list of rounds; the
// next-round window goes without it.
constexpr int kFzNextRoundLower = 3300;
// Upper bound for the lane count of a listed round, applied in cpXM_Change. The heat size is not
// cut by it.
constexpr int kFzLanesCap = 8;

const QString kFzTitleNote = QStringLiteral("提示");
// The wizard's hint at step 0 (after the seeding).
const QString kFzStep0Text = QStringLiteral("按成绩好坏分组已完成；\n可手动调整分组或者单击“下一步”按钮进行随机编排小组顺序。");

// A heat row holds the three lines of a cell: the design's 800 twips, or more where the font
// needs it.
int fzHeatRowHeight(GridView *grid)
{
    QFont font = grid->font();
    // Without a font size in the model the widget's own font is measured, so the row height
    // follows what is drawn.
    if (grid->model().gridFontSize() > 0)
        font.setPointSizeF(grid->model().gridFontSize());
    // Three text lines plus 10 pixels of margin, but at least the design height. At 15 twips to
    // the pixel, a line spacing of 14 gives 52 pixels or 780 twips, so 800 stands; a spacing of 17
    // gives 61 pixels or 915 twips, and the row grows.
    return std::max(kFzHeatHeight, pixelsToTwips(3 * QFontMetrics(font).lineSpacing() + 10));
}

// The heat size a catalogue row gives: as stored, 8 when the event is missing.
int fzHeatSize(const CatalogueRound &c) { return c.NpG; }

QPushButton *fzButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Reads the request's values by key. A key that is absent yields an empty string or false, and the
// window later tests FZMode and FZGerID for emptiness to tell how it was opened.
HeatWindowHandOver HeatWindowHandOver::from(const WindowRequest &request)
{
    HeatWindowHandOver h;
    h.FZMode = request.values.value(QStringLiteral("FZMode")).toString();
    h.FZGerID = request.values.value(QStringLiteral("FZGerID")).toString();
    h.NextRoundAths = request.values.value(QStringLiteral("NextRoundAths")).toString();
    h.NextRoundTF = request.values.value(QStringLiteral("NextRoundTF")).toString();
    h.NextRoundTeam = request.values.value(QStringLiteral("NextRoundTeam")).toBool();
    return h;
}

// Returns null when there is no context or no open meet database, so the result must be tested.
// The window is made without a parent, hence nothing in Qt's object tree deletes it for the
// caller.
QWidget *newFrmFZ(const SchedulingWindowContext &context, const WindowRequest &request)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmFZ(*context.ctx, context.ctx->TheMeetDb->data(), context, HeatWindowHandOver::from(request));
}

// Builds the controls first, then settles the mode, then prepares the database, and only then
// opens a round or the list, since both read the catalogue and the cleaned rounds. A step that
// fails shows its box and the opening goes on with what is there.
frmFZ::frmFZ(AppContext &ctx, DataAccess &da, const SchedulingWindowContext &context, const HeatWindowHandOver &handOver,
             QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_da(da), m_context(context), m_handOver(handOver)
{
    // 1. The window's own client, for the heat upload.
    m_http = m_context.createHttpClient ? m_context.createHttpClient(this) : new ZEVxmlHttp(m_ctx, this);
    connect(m_http, &ZEVxmlHttp::UpFileEnd, this, &frmFZ::UpFileEnd);
    connect(m_http, &ZEVxmlHttp::UpFileErr, this, &frmFZ::UpFileErr);
    buildControls();
    // Needs the widgets that buildControls has just made, as does the entry panel below.
    connectHeatEdits();
    // 2.
    prepareEntryPanel();
    // 3. Names with line breaks would break the three lines of a heat cell.
    QString error;
    if (!TidyEntryNames(m_da, &error))
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));

    // 4. The mode.
    m_mode = heatWindowMode(m_handOver.FZMode, m_handOver.FZGerID, m_ctx.GameBegun, m_ctx.SchedLocked);
    const bool peTest = readPeTestMode(m_da) != PeTestMode::Off;
    if (m_mode == HeatWindowMode::NextRound) {
        setWindowTitle(m_ctx.SoftTitle + QStringLiteral("__后继赛次分组"));
        if (m_context.services)
            m_context.services->InitFormUI(this, QStringLiteral("0722 赛中管理_后继赛次分组"), QString(), m_imgV, nullptr);
        // closeWindow reads this property to decide whether the record sheets still have to go out
        // before the window may close.
        m_fraPrint->setProperty("exported", false);
        // Only a field round hands its attempts on.
        m_chkJG2JS->setVisible(m_handOver.NextRoundTF == QStringLiteral("田赛"));
        m_cmdCancelFZ->hide();
    } else {
        m_cmdTK->setVisible(peTest);
        if (m_mode == HeatWindowMode::InMeet) {
            setWindowTitle(m_ctx.SoftTitle + QStringLiteral("__赛中修改"));
            m_imgV->show(); // the entry panel's videos
            // Hidden again just below; cpXM_Change shows it when the chosen round has no heats.
            // buildList leaves this text alone during the meet instead of writing its counts over
            // it.
            m_lblMSG->setText(QStringLiteral("该项目未分组，请到“赛前分组”中完成竞赛分组！"));
            for (QWidget *w : {static_cast<QWidget *>(m_cmdCancelFZ), static_cast<QWidget *>(m_cmdAutoFZ),
                               static_cast<QWidget *>(m_cmdPrevious), static_cast<QWidget *>(m_cmdFZ),
                               static_cast<QWidget *>(m_lblT), static_cast<QWidget *>(m_lblMSG)})
                w->hide();
        } else {
            setWindowTitle(m_ctx.SoftTitle + QStringLiteral("__赛前分组"));
            if (m_context.services)
                m_context.services->InitFormUI(this, QStringLiteral("044 赛前编排_赛前分组"), QString(), m_imgV, nullptr);
        }
    }
    // 5.–7.
    if (!PurgeUnselectedRounds(m_da))
        MsgBoxEx(QStringLiteral("清理未选项目的赛次失败！"), MsgCritical, QStringLiteral("错误"));
    // openNextRound and cpXM_Change take heat size and lanes from this catalogue, so it is read
    // before either can run.
    if (!m_catalogue.read(m_da, &error))
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    m_cmdAddRow->hide();
    m_cmdAddCol->hide();
    // The work table lives as long as the window: made anew here, dropped in closeWindow.
    if (!recreateFZTable(m_da, &error))
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));

    if (m_mode == HeatWindowMode::NextRound)
        openNextRound(); // 8.
    else
        buildList(); // 9.
    // 11.
    // The next round shows no list of rounds: its window is the lower one.
    const int design = m_mode == HeatWindowMode::NextRound ? kFzMinHeight : kFzMinHeight + kFzNextRoundLower;
    // The minimum uses the low height in every mode; the larger design height only governs the
    // size at opening.
    setMinimumSize(twipsToPixels(kFzMinWidth), twipsToPixels(kFzMinHeight));
    // On a larger screen the heats get the room: up to nine tenths of it, centred.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // On a working area 1920 pixels wide this gives 1728, well above the 843 that 12645 twips make
    // at 15 twips to the pixel. On a small screen the design width wins.
    const int w = std::max(twipsToPixels(kFzMinWidth), work.width() * 9 / 10);
    // The next round's window is low (it opens over result entry), yet shows at least a heat.
    const int h = m_mode == HeatWindowMode::NextRound ? std::max(twipsToPixels(design), work.height() / 2)
                                                      : std::max(twipsToPixels(design), work.height() * 85 / 100);
    // The design sizes may exceed a small screen, so the working area caps them; the minimum size
    // set above still holds.
    resize(std::min(w, work.width()), std::min(h, work.height()));
    // Centres by the size just set, so it has to follow the resize.
    move(work.center() - QPoint(width() / 2, height() / 2));
    // Only showEmptyMessage puts text in this label. With it on show the controls are hidden, and
    // making the upload button visible would bring one back over the message.
    if (!m_lblEmpty->text().isEmpty())
        return;
    m_cmdFZUp->setVisible(!m_ctx.GameCode.isEmpty());
    // 10. Started once the event loop runs, as the rounds window waits for it.
    if (m_mode == HeatWindowMode::Regroup && !m_list.items.isEmpty())
        QTimer::singleShot(0, this, &frmFZ::cmdAutoFZ_Click);
}

// Covers a window deleted without a close event. Passing false skips the wizard's saving and its
// notices, which may keep a window open, something no longer possible here.
frmFZ::~frmFZ()
{
    if (!m_closed)
        closeWindow(false);
}

// ---- set-up -------------------------------------------------------------------------------

void frmFZ::buildControls()
{
    // The widgets and layouts are made first and the signals connected near the end, so the
    // handlers find the controls they use already in place.
    m_top = new QWidget(this);
    m_cpXM = new ComboPro(m_top);
    m_cpXM->setMinimumWidth(twipsToPixels(6200));
    m_cpXM->setMinimumHeight(fontMetrics().height() + 12);
    m_cpXM->setVisibleItems(20);
    // Takes the place of the list box in the next-round mode, where the round is fixed by the
    // hand-over.
    m_lbl0 = new QLabel(m_top);
    m_lbl0->hide();
    m_lblMSG = new QLabel(m_top);
    m_lblMSG->setStyleSheet(QStringLiteral("color: blue"));
    m_cmdTK = fzButton(QStringLiteral("体考分组"), m_top);
    m_cmdTK->setToolTip(QStringLiteral("对体考子项目分组分道"));
    m_cmdTK->hide();
    m_imgDCSZ = newImgDCSZ(m_top);
    m_cmdFZUp = fzButton(QStringLiteral("上传"), m_top);
    m_cmdFZUp->hide();
    m_imgV = new QToolButton(m_top);
    m_imgV->hide();
    // The print frame of the next round: paper and copies of the record sheet.
    m_fraPrint = new QFrame(m_top);
    m_fraPrint->setFrameShape(QFrame::StyledPanel);
    m_cpPaper = new ComboPro(m_fraPrint);
    // The list box keeps no size of its own in a layout: as wide as its longest paper name.
    m_cpPaper->setMinimumSize(fontMetrics().horizontalAdvance(QStringLiteral("16K")) + 48, fontMetrics().height() + 10);
    m_UpDownN = new QSpinBox(m_fraPrint);
    m_UpDownN->setRange(1, 99);
    auto *print = new QHBoxLayout(m_fraPrint);
    print->setContentsMargins(6, 2, 6, 2);
    print->addWidget(new QLabel(QStringLiteral("成绩记录表 纸张："), m_fraPrint));
    print->addWidget(m_cpPaper);
    // "一式 N 份": the label shows the copies the arrows beside it set.
    print->addWidget(new QLabel(QStringLiteral("一式"), m_fraPrint));
    m_lbN = new QLabel(QStringLiteral("1"), m_fraPrint);
    m_lbN->setAlignment(Qt::AlignCenter);
    m_lbN->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("99")) + 8);
    print->addWidget(m_lbN);
    print->addWidget(new QLabel(QStringLiteral("份"), m_fraPrint));
    print->addWidget(m_UpDownN);
    m_imgWord = new QToolButton(m_fraPrint);
    m_imgWord->setText(QStringLiteral("Word"));
    m_imgWord->setToolTip(QStringLiteral("导出Word成绩记录表"));
    // The button appears only when the context supplies a function that makes the sheets.
    m_imgWord->setVisible(bool(m_context.makeRecordSheets));
    connect(m_imgWord, &QToolButton::clicked, this, &frmFZ::imgWord_Click);
    print->addWidget(m_imgWord);
    // Stays hidden until the next round has heats to print: shown by showNextRoundAsStored for
    // stored heats, or by the last wizard step.
    m_fraPrint->hide();
    auto *top = new QHBoxLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_cpXM);
    top->addWidget(m_lbl0);
    // The print frame of the next round stands at the top, beside the round's caption.
    top->addWidget(m_fraPrint);
    top->addWidget(m_lblMSG);
    top->addStretch(1);
    top->addWidget(m_cmdTK);
    top->addWidget(m_imgDCSZ);
    top->addWidget(m_cmdFZUp);
    top->addWidget(m_imgV);


    m_fgFZ = new GridView(this);
    // A grid model without a view, in which WrapHeatRows assembles the folded heats before copying
    // them to the visible grid.
    m_fgT = new GridModel(this);
    m_cmdDayLine = new QFrame(this);
    m_cmdDayLine->setFrameShape(QFrame::VLine);
    // The entry panel frA: its width follows its columns (BuildEntryPanel).
    m_fraPanel = new EntryPanelFrame(this);
    // These three are shortcuts to controls that the panel frame itself provides.
    m_fgA = m_fraPanel->fgA();
    m_cmdAddAth = m_fraPanel->cmdAddAth();
    m_cmdDelAth = m_fraPanel->cmdDelAth();

    auto *middle = new QHBoxLayout;
    // The stretch gives the heat grid all spare width; that width decides in WrapHeatRows whether
    // the positions fit on one line.
    middle->addWidget(m_fgFZ, 1);
    middle->addWidget(m_cmdDayLine);
    middle->addWidget(m_fraPanel);

    m_bottom = new QWidget(this);
    m_cmdPrevious = fzButton(QStringLiteral("上一步"), m_bottom);
    m_cmdFZ = fzButton(QStringLiteral("分组"), m_bottom);
    m_cmdCancelFZ = fzButton(QStringLiteral("取消分组"), m_bottom);
    m_cmdAutoFZ = fzButton(QStringLiteral("自动分组"), m_bottom);
    m_cmdAddRow = fzButton(QStringLiteral("加组"), m_bottom);
    m_cmdAddCol = fzButton(QStringLiteral("加列"), m_bottom);
    m_chkJG2JS = new QCheckBox(QStringLiteral("及格赛成绩带入决赛决赛只比后三轮"), m_bottom);
    m_chkJG2JS->hide();
    m_lblT = new QLabel(m_bottom);
    m_lblT->setWordWrap(true);
    m_lblT->setStyleSheet(QStringLiteral("color: #0000C0"));
    auto *bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : {static_cast<QWidget *>(m_cmdPrevious), static_cast<QWidget *>(m_cmdFZ),
                       static_cast<QWidget *>(m_cmdCancelFZ), static_cast<QWidget *>(m_cmdAutoFZ),
                       static_cast<QWidget *>(m_cmdAddRow), static_cast<QWidget *>(m_cmdAddCol),
                       static_cast<QWidget *>(m_chkJG2JS)})
        bottom->addWidget(w);
    bottom->addWidget(m_lblT, 1);
    // With the hint hidden (during the meet) the buttons keep their size at the left.
    bottom->addStretch(0);

    auto *all = new QVBoxLayout(this);
    all->addWidget(m_top);
    all->addLayout(middle, 1);
    all->addWidget(m_bottom);

    // This label and the progress bar belong to no layout. They lie over the other controls and
    // are placed by hand, here in showEmptyMessage and runAutoGrouping, and again in resizeEvent.
    m_lblEmpty = new QLabel(this);
    m_lblEmpty->setAlignment(Qt::AlignCenter);
    m_lblEmpty->setWordWrap(true);
    m_lblEmpty->setStyleSheet(QStringLiteral("color: red; font-size: 16pt; font-weight: bold"));
    m_lblEmpty->hide();
    m_PB = new QProgressBar(this);
    m_PB->hide();

    m_tmLoad = new QTimer(this);
    m_tmLoad->setSingleShot(true);
    // The half second between filling the list and the offer to group automatically lets the
    // window come up before the question does.
    m_tmLoad->setInterval(500);
    connect(m_tmLoad, &QTimer::timeout, this, &frmFZ::tmLoad_Timer);
    connect(m_cpXM, &ComboPro::Change, this, &frmFZ::cpXM_Change);
    connect(m_cmdFZ, &QPushButton::clicked, this, &frmFZ::cmdFZ_Click);
    connect(m_cmdFZUp, &QPushButton::clicked, this, &frmFZ::cmdFZUp_Click);
    connect(m_cmdAddRow, &QPushButton::clicked, this, &frmFZ::cmdAddRow_Click);
    connect(m_cmdPrevious, &QPushButton::clicked, this, &frmFZ::cmdPrevious_Click);
    connect(m_cmdAutoFZ, &QPushButton::clicked, this, &frmFZ::cmdAutoFZ_Click);
    connect(m_cmdCancelFZ, &QPushButton::clicked, this, &frmFZ::cmdCancelFZ_Click);
    connect(m_cmdTK, &QPushButton::clicked, this, &frmFZ::cmdTK_Click);
    connect(m_imgDCSZ, &QToolButton::clicked, this, &frmFZ::imgDCSZ_Click);
    connectEntryPanel();
    connectHeatSelection();
    connectLateEntries();

    // An empty grid is one fixed row and one fixed column: row 0 is for position numbers, column 0
    // for heat captions. Heats and positions therefore count from 1 in the grid as they do in
    // m_grid.
    GridModel &g = m_fgFZ->model();
    g.setRows(1);
    g.setCols(1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setColWidth(0, kFzCaptionWidth);
    g.setColAlignment(0, GridAlign::CenterCenter);
    setHeatsVisible(false);
}

void frmFZ::prepareEntryPanel()
{
    // Column 6 (special recruits) only where the meet takes them.
    m_specialRecruits = BmLimit::read(m_da).isOn(BmLimit::SpecialRecruits);
    m_fraPanel->applyLayout(panelLayout(false, 1, m_ctx.BibClothDigits != 0, false, false, m_specialRecruits));
}

// ---- opening ------------------------------------------------------------------------------

void frmFZ::openNextRound()
{
    // Neither button belongs to the wizard's start: there is no earlier step yet, and automatic
    // grouping works on the list of rounds, which this mode does not build.
    m_cmdPrevious->hide();
    m_cmdAutoFZ->hide();
    m_print = readNextRoundPrint(m_da);
    m_cpPaper->Clear();
    // The chosen paper is stored as its index in this list, so reordering the names would change
    // what a stored setting means.
    const QStringList papers{QStringLiteral("A4"), QStringLiteral("B5"), QStringLiteral("16K")};
    for (const QString &p : papers)
        m_cpPaper->AddItem(p);
    m_cpPaper->setItemSt(0, QStringLiteral("A4"));
    m_cpPaper->setItemSt(1, QStringLiteral("B5"));
    m_cpPaper->setItemSt(2, QStringLiteral("K6"));
    m_cpPaper->setListIndex(m_print.paper);
    // A stored count of zero or less becomes one copy, the least the box accepts.
    m_UpDownN->setValue(std::max(1, m_print.copies));
    m_chkJG2JS->setChecked(m_print.chkJG2JS);

    // In this mode FZMode carries the number of the round that was ranked, as text; the round to
    // be grouped is the one following it. closeWindow parses the same text again, so it must stay
    // unchanged until then.
    const RoundKey ranked = RoundKey::fromGerID(m_handOver.FZMode.toLongLong());
    const CatalogueRound cat = m_catalogue.of(ranked.eventID);
    m_lanes = LaneDrawState{};
    m_lanes.heatSize = fzHeatSize(cat);
    // Takes the catalogue's heat size uncut, unlike cpXM_Change, which caps the lane count of a
    // listed round.
    m_lanes.laneCount = cat.NpG;
    m_lanes.lanes = cat.Lines;
    m_lanes.nextRound = true;
    m_lanes.nextRoundTF = m_handOver.NextRoundTF;
    // Only a starting value from the stored setting; nextStep reads the check box again right
    // before the lanes are drawn.
    m_lanes.chkJG2JS = carriesQualifyingRound(m_handOver.NextRoundTF, m_print.chkJG2JS);
    m_lanes.eventCode = ranked.eventCode();
    bMltPerson = m_handOver.NextRoundTeam;

    QString error;
    const std::optional<FollowingRound> next = followingRound(m_da, ranked, &error);
    m_cpXM->hide();
    m_lblMSG->hide();
    m_lbl0->show();
    if (!next) {
        // Result entry hands over only rounds that have a following round; say so when not.
        m_lbl0->setText(error);
        // Without a following round the wizard cannot start. m_loaded also stays false, so closing
        // has no heats to tidy.
        m_cmdFZ->setEnabled(false);
        return;
    }
    m_lbl0->setText(next->caption);
    m_caption = next->caption;
    if (m_handOver.NextRoundTF == QStringLiteral("径赛"))
        NextRoundLanes(m_lanes.lanes, next->caption, m_lanes.heatSize);
    // The round, its heat count and its state must be set before showNextRoundAsStored, which
    // loads the heats by them.
    m_round = next->round;
    m_nextHeats = next->gN;
    m_nextGrouped = next->grouped;
    m_loaded = true;
    showNextRoundAsStored();
    BuildEntryPanel();
}

// The following round as it is stored: its saved heats, or the wizard's start.
void frmFZ::showNextRoundAsStored()
{
    // Step -1 means that the wizard has not started; seeding sets 0, the drawn order of heats is 1
    // and the drawn lanes are 2.
    m_step = -1;
    m_cmdPrevious->hide();
    m_cmdAddRow->hide();
    m_cmdAddCol->hide();
    m_grid = HeatGrid();
    if (m_nextGrouped) {
        // The grid must be visible before loading, because the wrapping measures its width.
        setHeatsVisible(true);
        LoadGrouping();
        // A round marked as grouped may still yield no heats; the caption then offers a first
        // grouping, and the upload below stays disabled because it goes by this caption.
        m_cmdFZ->setText(m_grid.heats() == 0 ? QStringLiteral("开始分组") : QStringLiteral("重新分组"));
        m_fraPrint->show();
        setHeatsVisible(true);
        m_lblT->setText(QStringLiteral("单击“重新分组”按钮，将启动分组及编排道序向导重新分组和编排道序"));
    } else {
        setHeatsVisible(false);
        m_cmdFZ->setText(QStringLiteral("开始分组"));
        m_lblT->setText(QStringLiteral("单击“开始分组”按钮，将启动分组及编排道序向导以完成分组和编排道序"));
    }
    m_cmdFZUp->setEnabled(m_cmdFZ->text() != QStringLiteral("开始分组"));
}

// Reads the rounds and fills m_list and the box in the same order, so that an index in one is
// valid in the other. A failed read is reported and then treated as an empty list. With offer
// false the question about automatic grouping is left out, as after a run that has just finished.
void frmFZ::buildList(bool offer)
{
    QString error;
    const std::optional<HeatList> list = readHeatList(m_da, m_handOver.FZGerID, &error);
    if (!list)
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    m_list = list.value_or(HeatList{});
    m_cpXM->Clear();
    for (int i = 0; i < m_list.items.size(); ++i) {
        const HeatListItem &item = m_list.items.at(i);
        m_cpXM->AddItem(item.text);
        m_cpXM->setItemData(i, int(item.gerID));
        // The string travels with the box item; LoadRoundEntries takes the heat count from the
        // part before its first bar.
        m_cpXM->setItemSt(i, item.textData());
    }
    // The title serves as the test for the in-meet mode, whose message label has a fixed text that
    // the counts would overwrite.
    if (!windowTitle().endsWith(QStringLiteral("赛中修改")))
        ShowGroupStatus();
    if (m_list.items.isEmpty()) {
        showEmptyMessage();
        return;
    }
    // No round has been chosen from the new list yet, so there is nothing to tidy when the first
    // choice comes.
    m_loaded = false;
    // A Regroup window starts its run by itself and needs no offer.
    if (offer && m_mode != HeatWindowMode::Regroup && m_list.ungrouped > 0)
        m_tmLoad->start();
}

void frmFZ::showEmptyMessage()
{
    // The label is itself a direct child and is hidden with the rest, so it has to be shown last.
    // Its text also tells the constructor that the window is empty.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->hide();
    m_lblEmpty->setText(QStringLiteral("无项目赛次数据！所有报名表都进入软件后，再操作！"));
    m_lblEmpty->setGeometry(rect());
    m_lblEmpty->show();
}

void frmFZ::tmLoad_Timer()
{
    m_tmLoad->stop();
    const int answer = MsgBoxEx(QStringLiteral("有 ") + QString::number(m_list.ungrouped) + QStringLiteral(" 个项目未完成分组")
                                    + MsgBr2 + QStringLiteral("是否让软件自动完成分组？"),
                                MsgYesNoCancel | MsgQuestion, kFzTitleNote);
    // No and Cancel have the same effect here: the list simply stays as it is.
    if (answer == MsgYes)
        cmdAutoFZ_Click();
}

void frmFZ::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Activate: the remembered item (the first when out of range) becomes the round shown.
    if (m_activated || m_list.items.isEmpty() || m_loaded)
        return;
    // Set before the choice is made, so that hiding and showing the window again does not throw
    // the user back to the remembered round.
    m_activated = true;
    const int index = m_list.preselect >= 0 && m_list.preselect < m_list.items.size() ? m_list.preselect : 0;
    // The list may already stand on the item without a choice having been made.
    if (m_cpXM->ListIndex() == index)
        cpXM_Change();
    else
        m_cpXM->setListIndex(index);
}

// ---- the round shown ----------------------------------------------------------------------

void frmFZ::cpXM_Change()
{
    // The box has no valid index while it is empty or being refilled; nothing is changed then.
    const int index = m_cpXM->ListIndex();
    if (index < 0 || index >= m_list.items.size())
        return;
    // 1.
    MLpG = false;
    m_cmdAddCol->hide();
    m_cmdAddRow->hide();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // 2. The round left keeps no empty heat.
    QString error;
    // This needs the round and grid being left, so it must run before m_round and m_grid are
    // replaced below. Code that has just saved or deleted a round's heats sets m_loaded to false
    // beforehand to skip it.
    if (m_loaded && m_grid.total() > 0 && !DropEmptyHeats(m_da, m_round, m_grid, &error))
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    // 3.
    const HeatListItem &item = m_list.items.at(index);
    m_round = RoundKey::fromGerID(item.gerID);
    m_caption = item.text;
    bMltPerson = item.mltperson;
    const CatalogueRound cat = m_catalogue.of(m_round.eventID);
    // Starts from a blank state so that no setting of the round left survives into the drawing of
    // this one.
    m_lanes = LaneDrawState{};
    m_lanes.heatSize = fzHeatSize(cat);
    m_lanes.lanes = cat.Lines;
    m_lanes.eventCode = m_round.eventCode();
    NextRoundLanes(m_lanes.lanes, item.text, m_lanes.heatSize);
    // With a heat size of 10 the lane count becomes 8, while heatSize keeps the 10; with 6 both
    // are 6.
    m_lanes.laneCount = std::min(cat.NpG, kFzLanesCap);
    m_loaded = true;
    // Emptied at once: an ungrouped round loads no heats, and the old ones must be neither shown
    // nor tidied under the new round's key.
    m_grid = HeatGrid();
    // The panel still shows the round left until it is built for this one.
    m_panelBuilt = false;
    // 4.
    if (m_interactive) {
        if (m_mode == HeatWindowMode::InMeet)
            m_lblMSG->setVisible(!item.grouped);
        // While a hand-over in FZMode is pending, the buttons are not set up for single rounds.
        if (m_handOver.FZMode.isEmpty()) {
            m_cmdPrevious->hide();
            m_cmdFZ->setEnabled(true);
            if (item.grouped)
                applyGroupedState();
            else {
                m_cmdCancelFZ->hide();
                setHeatsVisible(false);
                m_cmdFZ->setText(QStringLiteral("分组"));
                m_cmdFZ->show();
                m_lblT->setText(QStringLiteral("单击“分组”按钮，将对该项目进行分组及编排道序"));
                m_cmdFZUp->setEnabled(false);
            }
        }
    }
    // 5.
    const bool showGrid = m_grid.heats() > 0 && item.grouped && m_interactive;
    if (showGrid)
        BuildEntryPanel();
    setHeatsVisible(showGrid);
    QGuiApplication::restoreOverrideCursor();
}

void frmFZ::applyGroupedState()
{
    m_cmdFZUp->setEnabled(true);
    // Cancelling is offered only when the window was opened on the whole list, not on a
    // handed-over round, and the schedule is not locked.
    m_cmdCancelFZ->setVisible(m_handOver.FZGerID.isEmpty() && !m_ctx.SchedLocked);
    m_cmdAddRow->show();
    m_cmdAddCol->show();
    m_cmdFZ->setText(QStringLiteral("重新分组"));
    // A hidden grid has no width to wrap by: it stands first, and goes again below without heats.
    setHeatsVisible(true);
    LoadGrouping();
    QString error;
    // Asked after LoadGrouping, since it needs the number of heats and the rows below depend on
    // whether the display was wrapped.
    const std::optional<QList<bool>> finished = finishedHeats(m_da, m_round, m_grid.heats(), &error);
    if (!finished)
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    // When the states cannot be read, each heat counts as still open.
    const QList<bool> states = finished.value_or(QList<bool>(m_grid.heats(), false));
    bool anyFinished = false;
    bool anyOpen = false;
    GridModel &g = m_fgFZ->model();
    // One finished heat forbids regrouping, while one open heat is enough to allow adding. With
    // the states finished, open, open, the add buttons work and the regroup button does not.
    for (int h = 1; h <= states.size(); ++h) {
        anyFinished = anyFinished || states.at(h - 1);
        anyOpen = anyOpen || !states.at(h - 1);
        // In the wrapped display the heat's rows are not the grid's; the row data goes with the
        // heat's first entry line there.
        const int row = MLpG ? wrappedCellOf(m_wrap, h, 1).first : h;
        if (row >= 0 && row < g.rows())
            g.setRowData(row, states.at(h - 1) ? 1 : 0);
    }
    m_cmdAddRow->setEnabled(anyOpen);
    m_cmdAddCol->setEnabled(anyOpen);
    m_cmdFZ->setEnabled(!anyFinished);
    m_lblT->setText(anyFinished ? QStringLiteral("该项目已有小组成绩录入完毕，不能重新进行分组！")
                                : QStringLiteral("单击“重新分组”按钮，将重新对该项目进行分组及编排道序"));
}

// Reads back the 1 or 0 that applyGroupedState left as row data, one entry per heat in heat order.
// It finds the row by the same rule, wrapped or not, and a heat whose row lies outside the grid
// counts as not finished.
QList<bool> frmFZ::finishedHeatRows() const
{
    QList<bool> rows;
    const GridModel &g = m_fgFZ->model();
    for (int h = 1; h <= m_grid.heats(); ++h) {
        const int row = MLpG ? wrappedCellOf(m_wrap, h, 1).first : h;
        rows << (row >= 0 && row < g.rows() && g.rowData(row).toInt() == 1);
    }
    return rows;
}

void frmFZ::setHeatsVisible(bool on)
{
    m_fgFZ->setVisible(on);
    m_fraPanel->setVisible(on);
    m_cmdDayLine->setVisible(on);
}

bool frmFZ::LoadRoundEntries()
{
    // May be -1 when no list is in use; the heat count is then asked for but has no item to be
    // kept in.
    const int index = m_cpXM->ListIndex();
    // 1.–3.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    QString error;
    const std::optional<QList<RoundEntry>> read =
        readRoundEntries(m_da, m_round, bMltPerson, m_ctx.BibClothDigits, random, &error);
    if (!read) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return false;
    }
    QList<RoundEntry> entries = *read;
    // 5. The heat count of the item, asked when the round has none.
    const QStringList data = index >= 0 ? m_cpXM->ItemSt(index).split(QLatin1Char('|')) : QStringList();
    // An item string "4|1" gives 4. A missing or unreadable part gives 0, which leads to the
    // question below.
    int heatCount = data.value(0).toInt();
    if (heatCount <= 0) {
        if (entries.isEmpty())
            return false;
        // The proposal comes from the number of entries and the heat size. Without entries the
        // method has already given up, and cancelling here also returns false, before m_grid is
        // touched.
        const std::optional<int> asked =
            askHeatCount(heatCountPrompt(m_caption, int(entries.size())),
                         proposedHeatCount(int(entries.size()), m_lanes.heatSize), int(entries.size()));
        if (!asked)
            return false;
        heatCount = *asked;
        if (index >= 0) {
            // Only the first part is replaced: "0|1" with the answer 4 becomes "4|1", and a
            // missing second part becomes "0". The item in m_list is kept in step, and the round
            // is not asked about again.
            m_cpXM->setItemSt(index, QString::number(heatCount) + QLatin1Char('|') + data.value(1, QStringLiteral("0")));
            m_list.items[index].gN = heatCount;
        }
    }
    // 6.–7.
    m_grid = buildRoundHeats(entries, heatCount, m_lanes, bMltPerson, random);
    // 8.
    if (m_interactive) {
        // Shown without wrapping; the caller saves these heats and then turns to the round to be
        // displayed next.
        gridFromHeats();
        FormatHeatGrid(true);
    }
    return true;
}

void frmFZ::LoadGrouping()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_loading = true;
    QString error;
    const std::optional<HeatGrid> grid = readGrouping(m_da, m_round, m_lanes.laneCount, m_ctx.BibClothDigits, &error);
    if (!grid)
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    // A failed read leaves an empty grid, which callers recognise by its having no heats.
    m_grid = grid.value_or(HeatGrid());
    // The order matters: filling sets the numbers of rows and columns, formatting sets the column
    // widths, and wrapping adds up those widths.
    gridFromHeats();
    FormatHeatGrid(true);
    WrapHeatRows();
    m_loading = false;
    if (m_grid.heats() > 0 && m_grid.positions() > 0) {
        // Looks for the first taken position of heat 1. With positions 1 and 2 free it stops at 3;
        // if the whole heat is free it stops at the last position, so there is still a valid cell
        // to select.
        int first = 1;
        while (first < m_grid.positions() && m_grid.isFree(1, first))
            ++first;
        // In the wrapped display heat and position are no longer row and column and have to be
        // translated.
        const auto [row, col] = MLpG ? wrappedCellOf(m_wrap, 1, first) : std::pair<int, int>{1, first};
        selectHeatCell(row, col);
    }
    m_cmdAddCol->show();
    m_cmdAddRow->show();
    QGuiApplication::restoreOverrideCursor();
}

void frmFZ::gridFromHeats()
{
    GridModel &g = m_fgFZ->model();
    g.setRedraw(false);
    // A previous round may have been shown wrapped, with merged captions; plain rows must not
    // inherit that.
    g.setMergeMode(GridMergeMode::Never);
    // Shrinking to the corner cell first discards the cells of the former display before the grid
    // grows to its new size.
    g.setRows(1);
    g.setCols(1);
    g.setRows(m_grid.heats() + 1);
    g.setCols(m_grid.positions() + 1);
    for (int h = 1; h <= m_grid.heats(); ++h)
        for (int p = 1; p <= m_grid.positions(); ++p) {
            const HeatCell &c = m_grid.cell(h, p);
            g.setText(h, p, c.text);
            // A free position carries no value at all rather than the number 0.
            g.setCellData(h, p, c.athID == 0 ? QVariant() : QVariant(c.athID));
        }
    g.setRedraw(true);
}

void frmFZ::FormatHeatGrid(bool numbered)
{
    // Must come before the captions are read below, because it decides how caption writes them.
    // The wizard passes false after seeding, when the order of the heats has not been drawn yet.
    m_grid.setNumbered(numbered);
    GridModel &g = m_fgFZ->model();
    for (int p = 1; p < g.cols(); ++p) {
        g.setColWidth(p, kFzPositionWidth);
        g.setColAlignment(p, GridAlign::CenterCenter);
        g.setText(0, p, QString::number(p));
        g.setBold(0, p, true);
    }
    for (int h = 1; h < g.rows(); ++h) {
        g.setRowHeight(h, fzHeatRowHeight(m_fgFZ));
        g.setText(h, 0, m_grid.caption(h));
        g.setBold(h, 0, true);
    }
}

// Folds heats too wide for the grid into several lines, each a row of position numbers with a row
// of entries below. It leaves MLpG true only when it has done so; from then on rows and columns
// must be translated through m_wrap and heatCellAt. It relies on the column widths set by
// FormatHeatGrid and on a visible grid.
void frmFZ::WrapHeatRows()
{
    MLpG = false;
    const int positions = m_grid.positions();
    if (positions == 0 || m_grid.heats() == 0)
        return;
    // The grid's width counts as laid out, also right after the window was sized.
    if (layout())
        layout()->activate();
    const GridModel &g = m_fgFZ->model();
    // A grid of 12000 twips leaves 11200 beside the caption column. Nine positions of 1140 take
    // 10260 and fit; ten take 11400, so a round of ten positions is wrapped.
    const int gridWidth = pixelsToTwips(m_fgFZ->width()) - g.colWidth(0);
    QList<int> rights;
    int right = 0;
    // Collects the right edge of each position, 1140, 2280, 3420 and so on, from which the number
    // of positions to a line is found.
    for (int p = 1; p <= positions; ++p) {
        right += g.colWidth(p);
        rights << right;
    }
    // 1. Every position in view: nothing to wrap.
    if (rights.last() <= gridWidth)
        return;
    // 2.–3. The hidden auxiliary grid holds the wrapped heats.
    m_wrap = WrappedLayout{m_grid.heats(), positions, fittingPositions(rights, gridWidth)};
    // Emptied first, as it still holds the text and data of the last round that was wrapped.
    GridModel &t = *m_fgT;
    t.setRows(0);
    t.setCols(0);
    t.setRows(m_wrap.rows());
    t.setCols(m_wrap.cols());
    // Column 0 repeats the heat's caption on each of its rows, header rows hold position numbers,
    // and the rest hold entries. Cells past the last position stay empty.
    for (int r = 0; r < m_wrap.rows(); ++r)
        for (int c = 0; c < m_wrap.cols(); ++c) {
            const WrappedCell cell = wrappedCellAt(m_wrap, r, c);
            if (c == 0)
                t.setText(r, 0, QString::number(cell.heat) + QStringLiteral("组"));
            else if (cell.header)
                t.setText(r, c, QString::number(cell.position));
            else if (cell.position <= positions) {
                const HeatCell &hc = m_grid.cell(cell.heat, cell.position);
                t.setText(r, c, hc.text);
                t.setCellData(r, c, hc.athID == 0 ? QVariant() : QVariant(hc.athID));
            }
        }
    // 4. The heat grid takes it over.
    GridModel &v = m_fgFZ->model();
    v.setRedraw(false);
    v.setRows(1);
    v.setCols(1);
    v.setRows(t.rows());
    v.setCols(t.cols());
    for (int r = 0; r < t.rows(); ++r) {
        // Rows alternate from the top: even rows are position numbers, odd rows are entries.
        const bool header = r % 2 == 0;
        v.setRowHeight(r, header ? kFzWrapHeaderHeight : fzHeatRowHeight(m_fgFZ));
        for (int c = 0; c < t.cols(); ++c) {
            v.setText(r, c, t.text(r, c));
            v.setCellData(r, c, t.cellData(r, c));
            v.setBold(r, c, header || c == 0);
            // A cell of a heat's last line past its positions is no place to put anyone: it
            // takes the header lines' look, and like them cannot be entered ("加列" adds a place).
            if (c > 0 && (header || wrappedCellAt(m_wrap, r, c).position > positions))
                v.setBackColor(r, c, v.fixedBackColor());
        }
    }
    for (int c = 0; c < t.cols(); ++c) {
        v.setColAlignment(c, GridAlign::CenterCenter);
        if (c > 0)
            v.setColWidth(c, kFzPositionWidth);
    }
    // The repeated captions of a heat's rows are joined into one block by merging column 0.
    v.setMergeCol(0, true);
    v.setMergeMode(GridMergeMode::Free);
    v.setText(0, 0, QString());
    v.setRedraw(true);
    // Row 0 is a header here as well, so row 1, column 1 is heat 1, position 1 in both displays.
    m_fgFZ->select(1, 1);
    // 5.
    MLpG = true;
}

// Turns a grid cell into heat and position. In the wrapped display a header, or a cell outside the
// round's positions, comes back with heat 0, so the heat must be tested before the position is
// used.
WrappedCell frmFZ::heatCellAt(int row, int col) const
{
    if (MLpG) {
        WrappedCell c = wrappedCellAt(m_wrap, row, col);
        if (c.header || c.position < 1 || c.position > m_grid.positions())
            c.heat = 0;
        return c;
    }
    WrappedCell c;
    if (row >= 1 && row <= m_grid.heats() && col >= 1 && col <= m_grid.positions()) {
        c.heat = row;
        c.position = col;
    }
    return c;
}

void frmFZ::ShowGroupStatus()
{
    m_lblMSG->setText(groupStatusText(m_list.ungrouped, m_list.grouped));
    m_cmdAutoFZ->setToolTip(autoGroupTooltip(m_list.ungrouped));
}

QString frmFZ::EventSex() const
{
    // In the next-round mode the list is hidden and the caption label holds the event's name. The
    // test of isHidden matters before the window is on screen, when isVisible is false even for a
    // list that will be shown.
    return ::EventSex(m_cpXM->isVisible() || m_lbl0->isHidden() ? m_cpXM->Text() : m_lbl0->text());
}

// Groups the chosen round and saves it at once: guard, entries, heats, saving, then the list
// entry. A failure before or during saving ends the method and leaves the item's mark as it was.
void frmFZ::groupCurrentRound()
{
    const int index = m_cpXM->ListIndex();
    if (index < 0 || index >= m_list.items.size())
        return;
    QString error;
    // A round with results is never drawn again: the guard's box names them.
    if (m_list.items.at(index).grouped && !mayRedrawRound(m_da, m_round, &error)) {
        // An empty error means the redraw was turned down without a failure, so no further box is
        // needed.
        if (!error.isEmpty())
            MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    if (!LoadRoundEntries())
        return;
    GroupingSaveOptions options;
    if (!SaveGrouping(m_da, m_round, m_grid, options, &error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    // For a sub-event the combined total is made from the heats just saved. If that fails it is
    // reported, but the grouping itself stands.
    if (m_round.isSubEventRound() && !MakeCombinedTotal(m_da, m_round, m_grid, &error))
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    m_list.items[index].gN = m_grid.heats();
    m_cmdFZ->setText(QStringLiteral("重新分组"));
    m_lblT->setText(QStringLiteral("单击“重新分组”按钮，将重新对该项目进行分组及编排道序"));
    if (m_list.items.at(index).grouped) {
        // Grouped anew: the item stays where it is and shows its heats as saved.
        m_loaded = false;
        // The index does not change, so the box would send no signal; the handler is called
        // directly to reload the saved heats.
        cpXM_Change();
        return;
    }
    m_loaded = false; // the grouped round was saved whole: nothing left to tidy
    moveItemToEnd(index, true);
}

// Takes the item out of the list and box and appends it to both with its new mark, so that their
// indexes keep matching. Callers set m_loaded to false first, because the new selection runs
// cpXM_Change, which would otherwise tidy the round just handled.
void frmFZ::moveItemToEnd(int index, bool grouped)
{
    HeatListItem item = m_list.items.takeAt(index);
    // "√ " marks a grouped round, three blanks an ungrouped one.
    item.text = (grouped ? QStringLiteral("√ ") : QStringLiteral("   ")) + item.text.mid(item.grouped ? 2 : 3);
    // The two counts move only on a real change of state, and always in opposite directions.
    if (item.grouped != grouped) {
        m_list.ungrouped += grouped ? -1 : 1;
        m_list.grouped += grouped ? 1 : -1;
    }
    item.grouped = grouped;
    m_list.items << item;
    m_cpXM->RemoveItem(index);
    m_cpXM->AddItem(item.text);
    const int last = m_cpXM->ListCount() - 1;
    m_cpXM->setItemData(last, int(item.gerID));
    m_cpXM->setItemSt(last, item.textData());
    ShowGroupStatus();
    // Selects the item that slid into the gap, so the user can go on with the next one. Of five
    // items, moving number 2 leaves index 2, formerly 3; moving number 4 selects the moved item
    // itself.
    m_cpXM->setListIndex(index < last ? index : last);
}

// Shows m_grid as it stands, without reading the database. The grid is made visible first because
// the wrapping needs its real width.
void frmFZ::showGridAsBuilt(bool numbered)
{
    setHeatsVisible(true);
    gridFromHeats();
    FormatHeatGrid(numbered);
    WrapHeatRows();
}

// ---- the next-round wizard ------------------------------------------------------------------

void frmFZ::cmdFZ_Click()
{
    if (m_mode != HeatWindowMode::NextRound) {
        groupCurrentRound();
        return;
    }
    // The button's caption is the wizard's state. closeWindow and showNextRoundAsStored compare it
    // too, so changing a text in one place breaks the flow.
    const QString caption = m_cmdFZ->text();
    if (caption == QStringLiteral("下一步"))
        nextStep();
    else if (caption == QStringLiteral("完成")) {
        if (!saveWizard())
            return;
        // The closing that follows does not save or upload a second time.
        m_finishing = true;
        close();
        // The close can be refused, for record sheets or an upload still due. With the flag
        // cleared, a later close saves again and makes another try at the upload.
        m_finishing = false;
    } else
        seedNextRound();
}

void frmFZ::seedNextRound()
{
    // Starts the wizard: checks that there are qualifiers and that the round may be redrawn, then
    // seeds m_grid. The new heats are not stored as the round's grouping until the last step.
    int heatCount = m_nextHeats;
    const auto qualifiers = parseNextRoundAths(m_handOver.NextRoundAths);
    // Nobody handed over: the next round is not built empty.
    if (qualifiers.isEmpty()) {
        MsgBoxEx(QStringLiteral("没有录取的运动员，不能分组！\r\n\r\n请在【成绩录入】中先【排名】，再【录取分组】"),
                 MsgInformation, QStringLiteral("提示"));
        return;
    }
    // What was typed in the round already is named before it is grouped again; a round with a
    // finished heat is not grouped again.
    QList<qint64> handedOver;
    for (const Qualifier &q : qualifiers)
        handedOver << q.athID;
    QString error;
    const std::optional<NextRoundRedraw> redraw = checkNextRoundRedraw(m_da, m_round, m_caption, handedOver, &error);
    if (!redraw) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    // A refusal ends the matter before any question; a question is put with No as the default, and
    // anything but Yes leaves the round alone.
    if (!redraw->refusal.isEmpty()) {
        MsgBoxEx(redraw->refusal, MsgInformation, QStringLiteral("提示"));
        return;
    }
    if (!redraw->question.isEmpty()
        && MsgBoxEx(redraw->question, MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("特别提示")) != MsgYes)
        return;
    if (!SnakeSeedHeats(m_grid, qualifiers, heatCount, m_caption, m_ctx.BibClothDigits))
        return;
    // Started only once the seeding has succeeded, so a declined or failed attempt does not
    // disturb the state kept for saving.
    m_nextSave.start(redraw->held);
    m_nextHeats = heatCount;
    // Shown without heat numbers, since the next step still shuffles the order of the heats.
    showGridAsBuilt(false);
    m_cmdFZ->setText(QStringLiteral("下一步"));
    m_cmdAddRow->show();
    m_cmdAddCol->show();
    m_step = 0;
    m_lblT->setText(kFzStep0Text);
}

bool frmFZ::carriesQualifying() const
{
    return m_mode == HeatWindowMode::NextRound && carriesQualifyingRound(m_handOver.NextRoundTF, m_chkJG2JS->isChecked());
}

void frmFZ::nextStep()
{
    // The state is stored under the current step before the counter moves on, so that going back
    // finds it there. If storing fails, the wizard stays where it is.
    if (!SnapGrouping())
        return;
    ++m_step;
    m_cmdPrevious->show();
    m_cmdPrevious->setEnabled(true);
    QRandomGenerator random(QRandomGenerator::global()->generate());
    // From 0 to 1 the order of the heats is shuffled; from 1 to 2 the lanes are drawn. Both change
    // m_grid in place.
    if (m_step == 1) {
        ShuffleHeatRows(m_grid, m_handOver.NextRoundTF == QStringLiteral("径赛"), m_lanes.laneCount, random);
        m_lblT->setText(QStringLiteral("随机编排小组顺序已完成；\n单击“下一步”按钮，将按")
                        + (carriesQualifying() ? QStringLiteral("及格赛成绩好者列后") : QStringLiteral("田径规则抽签道序")));
        showGridAsBuilt(true);
        return;
    }
    // The check box may have been changed since the window opened, so the value set there is
    // replaced before the draw.
    m_lanes.chkJG2JS = carriesQualifying();
    DrawLanes(m_grid, m_lanes, random);
    showGridAsBuilt(true);
    // The grid was filled anew (its colours its own): heat 1, position 1 is selected.
    selectHeatCell(1, 1);
    m_lblT->setText(QStringLiteral("整个分组及编排道序已完成；单击“完成”保存分组分道信息"));
    // From here on, closing the window also saves, because closeWindow looks for this caption.
    m_cmdFZ->setText(QStringLiteral("完成"));
    m_fraPanel->show();
    // The new heats go to the meet's web service once saved (when the meet has one).
    m_upload.pending = !m_ctx.GameCode.isEmpty();
    m_fraPrint->show();
    m_cmdFZUp->setEnabled(true);
}

bool frmFZ::SnapGrouping()
{
    QString error;
    if (!writeHeatSnapshot(m_da, m_step, m_grid, &error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return false;
    }
    return true;
}

void frmFZ::cmdPrevious_Click()
{
    if (m_step < 0)
        return;
    // The counter goes down first because it names the snapshot to read, and goes up again when
    // reading fails. From step 2, snapshot 1 is read and shown with heat numbers; from step 1,
    // snapshot 0 without them.
    --m_step;
    if (m_step < 0) {
        // Back before the seeding: the round as it is stored.
        showNextRoundAsStored();
        return;
    }
    QString error;
    if (!readHeatSnapshot(m_da, m_step, m_ctx.BibClothDigits, m_grid, &error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        ++m_step;
        return;
    }
    showGridAsBuilt(m_step >= 1);
    // Replacing the final caption also means that closing the window no longer saves the wizard's
    // heats.
    m_cmdFZ->setText(QStringLiteral("下一步"));
    m_lblT->setText(m_step == 0 ? kFzStep0Text
                                : QStringLiteral("随机编排小组顺序已完成；\n单击“下一步”按钮将进行随机编排道序"));
    m_cmdPrevious->setEnabled(m_step > 0);
}

// Only a failed save returns false. A failure to mark the heats is reported, and a failed upload
// is merely counted, since the grouping is already stored by then.
bool frmFZ::saveWizard()
{
    QString error;
    if (!saveShownGrouping(&error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return false;
    }
    if (!markSeededHeats(m_da, m_round))
        MsgBoxEx(QStringLiteral("标记小组失败！"), MsgCritical, QStringLiteral("错误"));
    if (m_upload.pending)
        runUpload();
    return true;
}

// Sends the saved round and waits for the outcome. Success clears pending; anything else raises
// the failure count, which closeWindow uses to decide whether the window must stay for another
// try.
void frmFZ::runUpload()
{
    HeatUpload *upload = m_context.heatUpload;
    if (!upload) {
        // The window's own upload: the client waits for its answer while the window's messages
        // run, and the answer arrives as UpFileEnd or UpFileErr before the call returns.
        m_upload.inProgress = true;
        // Kept for comparison, so that a failure already counted while the call ran is not counted
        // a second time.
        const int failuresBefore = m_upload.failures;
        cmdFZUp_Click();
        if (m_upload.inProgress && m_upload.pending && m_upload.failures == failuresBefore)
            ++m_upload.failures; // an answer that was not this upload's: another try is due
        m_upload.inProgress = false;
        return;
    }
    // The window waits for the upload's answer while its messages run; the time limit stands
    // for an answer that never comes.
    QEventLoop loop;
    bool answered = false;
    bool succeeded = false;
    const auto onSuccess = connect(upload, &HeatUpload::succeeded, &loop, [&] {
        answered = succeeded = true;
        loop.quit();
    });
    const auto onFailure = connect(upload, &HeatUpload::failed, &loop, [&] {
        answered = true;
        loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    upload->start(m_round.gerID());
    // The answer may arrive during start itself. A quit before exec has no effect, so entering the
    // loop then would wait out the whole time limit for nothing.
    if (!answered) {
        // When the limit ends the loop, succeeded is still false and the attempt counts as a
        // failure.
        limit.start(m_uploadWaitMs);
        loop.exec();
    }
    // Both handlers write to local variables of this call, so they are removed before it returns;
    // an answer after the time limit goes unnoticed here.
    disconnect(onSuccess);
    disconnect(onFailure);
    if (succeeded)
        m_upload.pending = false;
    else
        ++m_upload.failures;
}

// ---- automatic grouping and cancelling ------------------------------------------------------

void frmFZ::cmdAutoFZ_Click()
{
    QList<HeatListItem> ungrouped;
    for (const HeatListItem &item : std::as_const(m_list.items))
        if (!item.grouped)
            ungrouped << item;
    // A Regroup window runs even with nothing left to group, because its caller waits for the
    // signal sent at the end of the run.
    if (m_mode == HeatWindowMode::Regroup || !ungrouped.isEmpty()) {
        runAutoGrouping(ungrouped, true);
        return;
    }
    // Every listed round is grouped: all of them anew, after the warning.
    QString error;
    const std::optional<AutoGroupLoss> loss = autoGroupLoss(m_da, &error);
    if (!loss) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    // The rounds that have run are kept as they are: only the others' start lists go.
    if (loss->startLists) {
        // The same question is put twice, each time with No as the default, since the start lists
        // are lost. Without start lists to lose, neither box appears.
        const QString question = autoGroupWarning(*loss) + MsgBr2 + QStringLiteral("确定要进行【自动分组】操作吗？");
        if (MsgBoxEx(question, MsgYesNo | MsgQuestion | MsgDefaultButton2, kFzTitleNote) != MsgYes)
            return;
        if (MsgBoxEx(question, MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("再次确定")) != MsgYes)
            return;
    }
    // The old grouping has to be gone before the run starts; if removing it fails, no run is
    // begun.
    if (!wipeMeetGrouping(m_da, &error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    runAutoGrouping(m_list.items, false);
}

// Groups the rounds of scope behind a locked window with a progress bar, then restores the
// controls and rebuilds the list. The scope is a copy, because buildList replaces m_list while
// this method is still running.
void frmFZ::runAutoGrouping(QList<HeatListItem> scope, bool resetStates)
{
    // The round shown is left tidy first: the run may regroup it.
    QString error;
    if (m_loaded && m_grid.total() > 0 && !DropEmptyHeats(m_da, m_round, m_grid, &error))
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    m_loaded = false;

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The progress calls process events during the run. Disabling the window keeps clicks from
    // reaching its controls, and m_autoRunning makes closeEvent refuse to close it.
    setEnabled(false);
    m_interactive = false;
    m_autoRunning = true;
    const QList<QWidget *> hidden{m_cmdAutoFZ, m_fgFZ, m_cmdPrevious, m_cmdFZ, m_cmdAddRow, m_cmdAddCol, m_cmdCancelFZ,
                                m_fraPanel, m_cmdDayLine, m_imgDCSZ, m_imgV, m_lblT, m_cmdFZUp};
    // Remembers which controls were showing, in the order of the list above, so that those hidden
    // before the run stay hidden after it.
    QList<bool> shown;
    for (QWidget *w : hidden) {
        shown << w->isVisible();
        w->hide();
    }
    m_cpXM->setEnabled(false);
    m_lblMSG->setText(QStringLiteral("系统自动分组中，可能需较长时间，请稍候……"));
    m_PB->setRange(0, 100);
    m_PB->setValue(0);
    m_PB->setFormat(QStringLiteral("0%"));
    m_PB->setGeometry(width() * 15 / 100, height() / 2, width() * 70 / 100, m_PB->sizeHint().height());
    m_PB->show();
    m_PB->raise();
    // Lets the message and the empty bar be painted before the long work begins.
    QCoreApplication::processEvents();

    GroupingService service(m_ctx.BibClothDigits);
    service.setProgress([this](int percent, const HeatListItem &) {
        m_PB->setValue(percent);
        m_PB->setFormat(QString::number(percent) + QStringLiteral("%"));
        QCoreApplication::processEvents();
    });
    const AutoGroupOutcome outcome = service.groupRounds(m_da, scope, resetStates);

    m_autoRunning = false;
    m_PB->hide();
    for (int i = 0; i < hidden.size(); ++i)
        hidden.at(i)->setVisible(shown.at(i));
    m_cpXM->setEnabled(true);
    m_interactive = true;
    // The hint described the round shown before the run; the choice made below writes a fitting
    // one.
    m_lblT->clear();
    QGuiApplication::restoreOverrideCursor();
    if (!outcome.failed.isEmpty())
        MsgBoxEx(outcome.failureText(), MsgExclamation, kFzTitleNote);

    if (m_mode == HeatWindowMode::Regroup) {
        // The rounds window waits for this.
        m_handOver.FZMode.clear();
        setEnabled(true);
        emit regroupingDone();
        return;
    }
    // The opening's list again, with its counts and status line; no second offer of a run.
    buildList(false);
    setEnabled(true);
    if (!m_list.items.isEmpty()) {
        // Setting the index the box already has would send no signal, so the handler is called
        // directly in that case.
        if (m_cpXM->ListIndex() == 0)
            cpXM_Change();
        else
            m_cpXM->setListIndex(0);
    }
}

void frmFZ::cmdCancelFZ_Click()
{
    // Only a round that is loaded and marked as grouped can be cancelled.
    const int index = m_cpXM->ListIndex();
    if (index < 0 || index >= m_list.items.size() || !m_loaded || !m_list.items.at(index).grouped)
        return;
    // What was typed goes with the grouping: the logic names it and asks twice.
    QString error;
    if (!cancelGrouping(m_da, m_round, &error)) {
        // An empty error means the user declined, and the grouping stays as it was.
        if (!error.isEmpty())
            MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    // Its start lists are gone: nothing of the grid is left to tidy.
    m_loaded = false;
    // The round returns to the end of the list with the blank mark, and the counts follow.
    moveItemToEnd(index, false);
}

// ---- closing ------------------------------------------------------------------------------

void frmFZ::closeEvent(QCloseEvent *event)
{
    // Automatic grouping runs to its end; the window stays until then.
    if (m_autoRunning || !closeWindow(true)) {
        event->ignore();
        return;
    }
    event->accept();
}

// Returns false when the window has to stay open. Once it has succeeded, m_closed turns further
// calls into a plain true, so the destructor does not repeat the work after a normal close. byUser
// is false from the destructor and skips the steps that could refuse.
bool frmFZ::closeWindow(bool byUser)
{
    if (m_closed)
        return true;
    // 2. The wizard at its last step first sends out the record sheets of a round held in this
    // very unit and stays open; else it saves as "完成" does (once), and stays open while its
    // upload is still due after fewer than three failures.
    if (byUser && !m_handOver.FZMode.isEmpty() && m_mode == HeatWindowMode::NextRound
        && m_cmdFZ->text() == QStringLiteral("完成")) {
        // If the check for the same unit fails, it counts as no, and the closing goes on without
        // the sheets.
        if (m_context.makeRecordSheets && !m_fraPrint->property("exported").toBool()
            && nextRoundInSameUnit(m_da, RoundKey::fromGerID(m_handOver.FZMode.toLongLong()), m_round).value_or(false)) {
            MsgBoxEx(unexportedRecordSheetsNotice(m_lbl0->text()), MsgInformation, QStringLiteral("提示"));
            imgWord_Click();
            return false;
        }
        // Under the finish button the heats have just been saved, so m_finishing skips a second
        // save; closing by the window frame saves here.
        if (!m_finishing && !saveWizard())
            return false;
        // A failed upload from the finish button counts one and keeps the window open. Two more
        // closes save and try again; after the third failure the window closes with the upload
        // still due.
        if (m_upload.pending && m_upload.failures < 3)
            return false;
    }
    // 1.
    if (!SettingsRows(m_da).write(SysRowKey::of(QStringLiteral("TMaID"), QStringLiteral("TMaID")),
                                  QString::number(m_ctx.NextTmpAthID)))
        MsgBoxEx(QStringLiteral("保存团体报名编号失败"), MsgCritical, QStringLiteral("错误"));
    // 2. The wizard's last step ("完成") comes with the wizard.
    // 3.
    dropFZTable(m_da);
    QString error;
    // Needs a visible grid, so it does nothing for a window that was hidden before it was deleted.
    if (m_fgFZ->isVisible() && m_loaded && m_grid.total() > 0 && !DropEmptyHeats(m_da, m_round, m_grid, &error))
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    // 4.
    if (!repairHeatRows(m_da))
        MsgBoxEx(QStringLiteral("补全小组失败！"), MsgCritical, QStringLiteral("错误"));
    // 5.
    if (!m_handOver.FZMode.isEmpty() && m_mode == HeatWindowMode::NextRound) {
        // With no paper chosen the list index is -1; the first paper is stored instead.
        m_print.paper = std::max(0, m_cpPaper->ListIndex());
        m_print.copies = m_UpDownN->value();
        m_print.chkJG2JS = m_chkJG2JS->isChecked();
        writeNextRoundPrint(m_da, m_print, m_fraPrint->isVisible());
        m_handOver.FZMode.clear();
    } else if (!m_handOver.FZGerID.isEmpty()) {
        // A window opened on a given round came from result entry, which is now shown again and
        // has its own change handler run: the heat handler when heats are listed, otherwise the
        // event handler.
        m_handOver.FZGerID.clear();
        if (ResultEntrySide *cj = m_context.resultEntry) {
            cj->showAgain();
            if (cj->hasHeatsListed())
                cj->cpXZ_Change();
            else
                cj->cpXM_Change();
        }
    }
    if (m_context.services)
        m_context.services->CloseHelpViews();
    // 6.
    delete m_http;
    // Cleared at once, since the window object itself can live on after it has closed.
    m_http = nullptr;
    // Set last, so that a close refused further up can be tried again in full.
    m_closed = true;
    return true;
}

void frmFZ::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isMinimized())
        return;
    if (m_lblEmpty->isVisible())
        m_lblEmpty->setGeometry(rect());
    // The same place as in runAutoGrouping: in a window 1200 pixels wide the bar starts at 180 and
    // is 840 wide. Change both together, or the bar jumps on resizing.
    m_PB->setGeometry(width() * 15 / 100, height() / 2, width() * 70 / 100, m_PB->sizeHint().height());
}
