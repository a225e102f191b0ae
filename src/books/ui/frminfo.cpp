/*
 * Shows an open meet's statistics and result lists on tabs that share one grid, prints the table
 * on show and makes award and certificate documents. A pass of m_engine computes the figures
 * shortly after opening, and again when the base-score choice or the combined-team window has been
 * used. The group list, sex options and tab strip then lead to ShowStatTab, which fills the grid
 * and hands it to showFill for sizing. The heats, team and athlete tabs draw on m_lists instead,
 * with two further selectors. m_syncing and m_filling mute handlers while code changes the
 * controls or the grid; m_busy marks a running pass.
 */
#include "books/ui/frminfo.h"

#include "books/awardinfo.h"
#include "books/resultcertificates.h"
#include "books/statgrid.h"
#include "books/ui/bookswindows.h"
#include "books/ui/screentall.h"
#include "core/appcontext.h"
#include "core/inputbox.h"
#include "core/jetfunctions.h"
#include "core/msgbox.h"
#include "documents/docbridge.h"
#include "documents/gridprint.h"
#include "documents/ui/bridgeui.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/frmcomgroup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedLayout>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <optional>

namespace {

// The window never gets lower than this (twips); it opens as tall as the usable screen.
constexpr int kInfoMinHeight = 8000;
// The width it opens with when its contents need less (twips).
constexpr int kInfoOpenWidth = 15000;
// Least width of the group list in twips; longer group names widen it in fitInfoCombo.
constexpr int kInfoGroupWidth = 1800;
// The first pass waits this long after the constructor, so the window can come up on its busy page
// before the work starts.
constexpr int kInfoLoadDelayMs = 300;
// What the title bar and the frame take beyond the window's own height.
constexpr int kInfoFrame = 40;

const QColor kInfoHeaderMark(255, 0, 0);

// A disabled window while a table is filled or printed, with the hourglass while it is filled
// (the print preview that opens meanwhile keeps its own pointer); the window keeps painting,
// and the control that had the focus has it again after (the tab strip or a selector worked
// from the keyboard goes on taking the arrow keys).
class InfoBusy {
public:
    // Override cursors stack in Qt, so one InfoBusy may live inside another as long as both end in
    // reverse order, which scoping ensures.
    explicit InfoBusy(QWidget *window, bool hourglass = true)
        : m_hourglass(hourglass)
    {
        if (m_hourglass)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        m_disabled.emplace(window);
    }
    // Undoes the constructor in reverse: the window is enabled again before the pointer changes
    // back. Without the explicit reset the member would go after this body, leaving a disabled
    // window under a normal pointer for a moment.
    ~InfoBusy()
    {
        m_disabled.reset();
        if (m_hourglass)
            QApplication::restoreOverrideCursor();
    }
    // A copy would restore the override cursor a second time and take away one that belongs to
    // someone else.
    InfoBusy(const InfoBusy &) = delete;
    InfoBusy &operator=(const InfoBusy &) = delete;

private:
    std::optional<DisabledWhileBusy> m_disabled;
    bool m_hourglass;
};

// A drop-down list's height, and a width that shows its longest item whole (never narrower
// than the design's width).
void fitInfoCombo(ComboPro &box, int designTwips)
{
    // Measures the texts in the list's own font. With a design width of 0 the longest text
    // decides: 90 pixels of text and a scroll bar extent of 17 give 90 + 17 + 16 = 123 pixels. An
    // empty list keeps the larger of the design width and the arrow's room.
    QComboBox &combo = *box.Combo();
    int widest = 0;
    for (int i = 0; i < combo.count(); ++i)
        widest = std::max(widest, combo.fontMetrics().horizontalAdvance(combo.itemText(i)));
    // Room for the frame and the arrow beside the text.
    const int arrow = combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    box.setFixedSize(std::max(twipsToPixels(designTwips), widest + arrow), combo.sizeHint().height());
}

// Fills a selector from the result lists' state; the choice is set without its Change.
void syncInfoSelector(ComboPro &box, const ResultSelector &selector, int designTwips)
{
    // The caller must have m_syncing set, since a Change raised during the refill would otherwise
    // run selectorChanged and fill the grid again.
    box.Clear();
    for (qsizetype i = 0; i < selector.items.size(); ++i) {
        box.AddItem(selector.items[i].text);
        box.setItemSt(int(i), selector.items[i].key);
    }
    // A negative current means no choice, and the list is left without one being set.
    if (selector.current >= 0)
        box.setListIndex(selector.current);
    fitInfoCombo(box, designTwips);
    // A design width of 0 in the tab's layout hides the selector even when the result lists would
    // show it.
    box.setVisible(designTwips > 0 && selector.shown);
}

} // namespace

// The window is made without a parent, so the caller takes charge of its lifetime.
QWidget *newFrmInfo(const BooksWindowContext &context)
{
    DataAccess *da = context.meetData();
    return da ? new frmInfo(*context.ctx, *da, context.services, context.PicFlx, context.bridge) : nullptr;
}

// The order matters: buildLayout creates the controls and connections that the later steps use,
// and the base-score choice is read before the first pass needs it. The pass itself is left to
// m_tmLoad, so construction returns quickly and the tables are still empty then.
frmInfo::frmInfo(AppContext &ctx, DataAccess &da, WindowServices *services, Pictures PicFlx, DocBridge *bridge,
                 QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_services(services), m_pictures(std::move(PicFlx)), m_bridge(bridge), m_engine(da),
      m_lists(da, ctx)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__信息查询"));
    buildLayout();
    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);

    readBaseScores();
    m_cpPaper->AddItem(QStringLiteral("A4 纸"));
    m_cpPaper->setItemData(0, 9);
    m_cpPaper->AddItem(QStringLiteral("B5、16开纸"));
    m_cpPaper->setItemData(1, 13);
    m_cpPaper->setListIndex(0);
    // The two result selectors are still empty here and are measured again by syncInfoSelector
    // when a tab fills them.
    for (ComboPro *box : {m_cpZB, m_cpA, m_cpB, m_cpPaper})
        fitInfoCombo(*box, box == m_cpZB ? kInfoGroupWidth : 0);
    // A new spin box stands at 0, so this change fires valueChanged and writes the first label
    // text: 15 becomes 1.5 centimetres. It has to follow buildLayout, which makes that connection.
    m_UpDownTB->setValue(15);

    // As tall as the usable screen, never lower than the design's least; wide enough for every
    // tab's selectors (the layout grows the window where a tab needs more).
    setMinimumHeight(twipsToPixels(kInfoMinHeight));
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Stands in for the work area when Qt reports no screen.
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Takes the larger of the layout's need and the opening width, then caps it at the screen. At
    // 96 dots per inch 15000 twips are 1000 pixels, so a layout needing 1100 opens at 1100, but at
    // 1024 on a work area of that width.
    const int width = std::min(work.width(), std::max(sizeHint().width(), twipsToPixels(kInfoOpenWidth)));
    resize(width, std::max(minimumHeight(), work.height() - kInfoFrame));
    move(work.left() + (work.width() - frameGeometry().width()) / 2, work.top());
    keepAtTopWhenTall(this);

    m_pages->setCurrentWidget(m_busyPage);
    m_loading = false;
    m_tmLoad.setSingleShot(true);
    m_tmLoad.setInterval(kInfoLoadDelayMs);
    connect(&m_tmLoad, &QTimer::timeout, this, &frmInfo::tmLoad_Timer);
    m_tmLoad.start();
}

frmInfo::~frmInfo() = default;

// Prefers the bridge handed to the constructor. Without one, the window makes its own at the first
// document and keeps it for later ones, so opening the window just to read tables creates none.
DocBridge &frmInfo::bridge()
{
    if (m_bridge)
        return *m_bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

void frmInfo::buildLayout()
{
    m_C1Tab = new QTabBar(this);
    // The captions must come in the order of the StatTab values, because ShowStatTab turns the tab
    // index straight into a StatTab.
    for (const QString &caption : statTabCaptions())
        m_C1Tab->addTab(caption);
    m_C1Tab->setExpanding(false);
    // Every tab stays in view with its whole caption.
    m_C1Tab->setUsesScrollButtons(false);
    m_C1Tab->setElideMode(Qt::ElideNone);

    m_cpZB = new ComboPro(this);
    auto *sexes = new QButtonGroup(this);
    const QStringList sexCaptions{QStringLiteral("团体"), QStringLiteral("男子"), QStringLiteral("女子")};
    // The button ids 0, 1 and 2 are what sexChosen receives: team, men, women.
    for (int i = 0; i < 3; ++i) {
        m_optMW[i] = new QRadioButton(sexCaptions[i], this);
        sexes->addButton(m_optMW[i], i);
    }
    m_optMW[0]->setChecked(true);
    m_cpA = new ComboPro(this);
    m_cpB = new ComboPro(this);
    m_chkJCF = new QCheckBox(QStringLiteral("含基础分"), this);
    m_cmdBJTJ = new QPushButton(QStringLiteral("颁奖所需"), this);
    m_cmdZM = new QPushButton(QStringLiteral("成绩证明"), this);
    m_cmdComGroup = new QPushButton(QStringLiteral("特殊统计设置"), this);
    m_cmdComGroup->setToolTip(QStringLiteral("设置多个参赛单位组成一个代表团，统计团体总分"));
    // Hidden until ShowStatTab or showSelectors finds that the current tab uses them.
    for (QWidget *w : std::initializer_list<QWidget *>{m_cpA, m_cpB, m_chkJCF, m_cmdBJTJ, m_cmdZM})
        w->hide();

    m_Frame1 = new QGroupBox(this);
    m_lbp[0] = new QLabel(QStringLiteral("纸张"), m_Frame1);
    m_lbp[1] = new QLabel(QStringLiteral("上下边距"), m_Frame1);
    m_lbp[2] = new QLabel(QStringLiteral("打印设置"), m_Frame1);
    m_cpPaper = new ComboPro(m_Frame1);
    m_UpDownTB = new QSpinBox(m_Frame1);
    // The value counts tenths of a centimetre, so the range is 0.0 to 5.0 centimetres; printTable
    // passes the number on unconverted.
    m_UpDownTB->setRange(0, 50);
    m_lbTB = new QLabel(m_Frame1);
    m_cmdPrint = new QPushButton(QStringLiteral("打印"), m_Frame1);
    auto *printRow = new QHBoxLayout(m_Frame1);
    printRow->setContentsMargins(6, 2, 6, 2);
    printRow->addWidget(m_lbp[2]);
    printRow->addWidget(m_lbp[0]);
    printRow->addWidget(m_cpPaper);
    printRow->addWidget(m_lbp[1]);
    printRow->addWidget(m_UpDownTB);
    printRow->addWidget(m_lbTB);
    printRow->addWidget(m_cmdPrint);
    // The button as wide as its caption needs: the settings share the row with the tabs.
    m_cmdPrint->setFixedWidth(m_cmdPrint->fontMetrics().horizontalAdvance(m_cmdPrint->text()) + 28);

    m_fgI = new GridView(this);

    m_workPage = new QWidget(this);
    auto *selectors = new QHBoxLayout;
    selectors->addWidget(m_cpZB);
    for (QRadioButton *option : m_optMW)
        selectors->addWidget(option);
    selectors->addWidget(m_cpA);
    selectors->addWidget(m_cpB);
    selectors->addWidget(m_chkJCF);
    selectors->addWidget(m_cmdBJTJ);
    selectors->addWidget(m_cmdZM);
    selectors->addWidget(m_cmdComGroup);
    selectors->addStretch(1);
    // The print settings stand beside the tabs, where they leave the selectors room.
    auto *tabs = new QHBoxLayout;
    tabs->addWidget(m_C1Tab, 0, Qt::AlignBottom);
    tabs->addStretch(1);
    tabs->addWidget(m_Frame1);
    auto *work = new QVBoxLayout(m_workPage);
    work->setContentsMargins(0, 0, 0, 0);
    work->addLayout(tabs);
    work->addLayout(selectors);
    work->addWidget(m_fgI, 1);

    // The busy page: the message centred with the bar below it.
    m_busyPage = new QWidget(this);
    m_lb = new QLabel(QStringLiteral("数据统计中，请稍候..."), m_busyPage);
    m_lb->setAlignment(Qt::AlignCenter);
    m_PB = new QProgressBar(m_busyPage);
    m_PB->setRange(0, 100);
    auto *busy = new QVBoxLayout(m_busyPage);
    busy->setContentsMargins(twipsToPixels(100), 0, twipsToPixels(100), 0);
    busy->addStretch(1);
    busy->addWidget(m_lb);
    busy->addSpacing(twipsToPixels(100));
    busy->addWidget(m_PB);
    busy->addStretch(1);
    // The pass disables the window; the page that says so keeps its message and bar as
    // readable as they are on an enabled window.
    QPalette busyLook = m_busyPage->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Highlight,
                                           QPalette::HighlightedText})
        busyLook.setColor(QPalette::Disabled, role, busyLook.color(QPalette::Active, role));
    m_busyPage->setPalette(busyLook);

    auto *outer = new QVBoxLayout(this);
    m_pages = new QStackedLayout;
    m_pages->addWidget(m_workPage);
    m_pages->addWidget(m_busyPage);
    outer->addLayout(m_pages);

    setTabOrder(m_cpZB, m_optMW[0]);
    setTabOrder(m_optMW[0], m_optMW[1]);
    setTabOrder(m_optMW[1], m_optMW[2]);
    setTabOrder(m_optMW[2], m_cpA);
    setTabOrder(m_cpA, m_cpB);
    setTabOrder(m_cpB, m_chkJCF);
    setTabOrder(m_chkJCF, m_cmdBJTJ);
    setTabOrder(m_cmdBJTJ, m_cmdZM);
    setTabOrder(m_cmdZM, m_cmdComGroup);
    setTabOrder(m_cmdComGroup, m_fgI);

    // The signals are connected after the tabs were added: QTabBar emits currentChanged for the
    // first tab, which would otherwise reach ShowStatTab before the grid and the selectors exist.
    connect(m_C1Tab, &QTabBar::currentChanged, this, [this](int tab) {
        if (!m_syncing && tab >= 0)
            ShowStatTab(tab);
    });
    connect(m_cpZB, &ComboPro::Change, this, [this] {
        if (!m_syncing)
            groupChanged();
    });
    // idClicked answers to the user's clicks and not to setChecked, so tmLoad_Timer can put the
    // options back to the team view without starting sexChosen. The clicked signal of the
    // base-score box works the same way.
    connect(sexes, &QButtonGroup::idClicked, this, &frmInfo::sexChosen);
    connect(m_chkJCF, &QCheckBox::clicked, this, &frmInfo::baseScoresToggled);
    connect(m_cmdComGroup, &QPushButton::clicked, this, &frmInfo::openComGroup);
    connect(m_cmdBJTJ, &QPushButton::clicked, this, &frmInfo::cmdBJTJ_Click);
    connect(m_cmdZM, &QPushButton::clicked, this, &frmInfo::cmdZM_Click);
    connect(m_cpA, &ComboPro::Change, this, [this] { selectorChanged(true); });
    connect(m_cpB, &ComboPro::Change, this, [this] { selectorChanged(false); });
    connect(m_UpDownTB, &QSpinBox::valueChanged, this,
            [this](int value) { m_lbTB->setText(QString::number(value / 10.0, 'f', 1) + QStringLiteral("厘米")); });
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmInfo::printTable);
    // While the grid is being rebuilt its current cell may move over half-made columns, so the
    // header mark waits for showFill.
    connect(m_fgI, &GridView::afterRowColChange, this, [this] {
        if (!m_filling)
            highlightHeader();
    });
    connect(m_fgI, &GridView::afterScroll, this, [this](int oldTopRow, int, int, int) { GridKeepRow(*m_fgI, oldTopRow); });
}

// A failed read is reported and then treated as a default StatBaseScores, so the window still
// opens.
void frmInfo::readBaseScores()
{
    QString error;
    const std::optional<StatBaseScores> base = readStatBaseScores(m_da, &error);
    if (!base)
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    const StatBaseScores choice = base.value_or(StatBaseScores{});
    m_baseTeams = choice.teams;
    // Without teams that have base scores the box stays hidden, yet it takes the stored value,
    // because closeEvent writes the box's state back. The pass itself then runs without base
    // scores, whatever the box holds.
    m_chkJCF->setChecked(choice.teams > 0 ? choice.include : choice.stored);
    m_includeBase = choice.teams > 0 && m_chkJCF->isChecked();
}

QString frmInfo::sexCaption() const
{
    switch (m_sexView) {
    case StatSexView::Men:
        return QStringLiteral("男子");
    case StatSexView::Women:
        return QStringLiteral("女子");
    case StatSexView::Team:
        break;
    }
    return QStringLiteral("团体");
}

// Runs the statistics pass and rebuilds what depends on it. Besides the timer, baseScoresToggled
// and openComGroup call it directly.
void frmInfo::tmLoad_Timer()
{
    // A direct call replaces a start that is still pending; otherwise the timer would run a second
    // pass right after this one.
    m_tmLoad.stop();
    if (m_busy)
        return;
    // Set before the progress callback handles events, since those could lead back here or to
    // closeEvent in the middle of the pass.
    m_busy = true;
    QString error;
    bool ok = false;
    {
        // Busy before the page changes: the control with the focus is still on show.
        InfoBusy busy(this);
        m_PB->setValue(0);
        m_pages->setCurrentWidget(m_busyPage);
        // Every pass starts on the team view, and the options say so.
        m_sexView = StatSexView::Team;
        m_optMW[0]->setChecked(true);
        ok = m_engine.run(m_includeBase, &error, [this](int percent) {
            m_PB->setValue(percent);
            // The window keeps painting while the pass works; the user's input waits.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        // The list is filled after a failed pass too, from whatever groups the engine then holds,
        // so it never shows those of an earlier pass.
        fillGroupList();
        m_PB->setValue(100);
        m_pages->setCurrentWidget(m_workPage);
    }
    m_busy = false;
    // Reported after the InfoBusy block has ended, when the window is enabled and the normal
    // pointer is back.
    if (!ok)
        MsgBoxEx(msgLines({QStringLiteral("数据统计未能完成！"), error}), MsgCritical, QStringLiteral("错误"));
    // fillGroupList kept the signals muted, so choosing the first group here is what draws the
    // tab, by way of groupChanged. With no groups there is no choice to make: the old group is
    // dropped and the tab drawn directly.
    if (m_cpZB->ListCount() > 0) {
        m_cpZB->setListIndex(0);
    } else {
        m_group = StatGroup{};
        ShowStatTab(m_tabTag);
    }
    // The window opened on its busy page, where no control takes the focus: the tab strip,
    // first in the keyboard's order, has it once the tables are on show.
    if (!focusWidget())
        m_C1Tab->setFocus();
}

// Items are added in the engine's order, and groupChanged relies on this when it uses the list
// index as an index into groups().
void frmInfo::fillGroupList()
{
    m_syncing = true;
    m_cpZB->Clear();
    const QList<StatGroup> &groups = m_engine.groups();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const StatGroup &g = groups[i];
        m_cpZB->AddItem(g.name);
        m_cpZB->setItemData(int(i), g.id);
        m_cpZB->setItemSt(int(i), g.combined ? QStringLiteral("CG") : QString::number(g.GgID));
    }
    fitInfoCombo(*m_cpZB, kInfoGroupWidth);
    m_syncing = false;
}

// QList::value gives a default StatGroup when the index is -1, so an empty choice reads nothing
// out of range. A change of sex view comes through here as well, since it needs the same redraw.
void frmInfo::groupChanged()
{
    const int index = m_cpZB->ListIndex();
    m_group = m_engine.groups().value(index);
    m_tabCode.clear();
    ShowStatTab(m_tabTag);
}

void frmInfo::sexChosen(int index)
{
    m_sexView = index == 1 ? StatSexView::Men : index == 2 ? StatSexView::Women : StatSexView::Team;
    groupChanged();
}

// The base scores enter the figures during the pass, so a redraw would not do: the new choice is
// stored first and a full pass follows, which also returns to the team view.
void frmInfo::baseScoresToggled()
{
    if (m_loading)
        return;
    m_includeBase = m_chkJCF->isChecked();
    tmLoad_Timer();
}

// The pass runs after the call returns whether or not anything was changed there, because the
// combined teams are among the groups it produces.
void frmInfo::openComGroup()
{
    showComGroupWindow(m_ctx, m_da, m_services, m_pictures, this);
    tmLoad_Timer();
}

// The two result selectors start hidden on every tab; showSelectors brings them back once the
// result lists have filled them.
void frmInfo::placeSelectors(const StatTabLayout &layout)
{
    m_cpZB->setVisible(layout.groupShown);
    for (QRadioButton *option : m_optMW)
        option->setVisible(layout.sexShown);
    m_cpA->hide();
    m_cpB->hide();
}

// Draws a tab from scratch, also when it is already the current one, which is how a new group, sex
// view or pass reaches the grid. An index outside the tabs is ignored, with the grid left as it
// was.
void frmInfo::ShowStatTab(int tab)
{
    if (tab < 0 || tab >= StatTabCount)
        return;
    InfoBusy busy(this);
    m_tabTag = tab;
    // Brings the strip in line when the call did not come from it; m_syncing stops the resulting
    // currentChanged from calling this method again.
    if (m_C1Tab->currentIndex() != tab) {
        m_syncing = true;
        m_C1Tab->setCurrentIndex(tab);
        m_syncing = false;
    }
    const auto which = StatTab(tab);
    const StatTabLayout layout = statTabLayout(which);
    m_tabCode = layout.code;
    m_cmdBJTJ->hide();
    m_chkJCF->hide();
    m_cmdComGroup->setVisible(which == StatTab::Totals || which == StatTab::Medals);
    m_cmdZM->setVisible(which == StatTab::Grades);
    placeSelectors(layout);

    GridModel &grid = m_fgI->model();
    QString error;
    // Stays NoInfo for tabs that need a group when the list is empty. Records and grades take no
    // group and are filled regardless.
    StatFill fill = StatFill::NoInfo;
    const bool hasGroup = m_cpZB->ListCount() > 0;
    m_filling = true;
    switch (which) {
    case StatTab::Totals:
        m_cmdBJTJ->setVisible(true);
        m_chkJCF->setVisible(m_baseTeams > 0);
        fill = hasGroup ? FillTotalGrid(m_engine, m_group, m_sexView, grid, &error) : StatFill::NoInfo;
        break;
    case StatTab::Medals:
        fill = hasGroup ? FillMedalGrid(m_engine, m_group, m_sexView, grid) : StatFill::NoInfo;
        break;
    case StatTab::Records:
        fill = FillRecordGrid(m_engine, grid, &error);
        break;
    case StatTab::Grades:
        // The rows are collected in step with the grid: entry 0 belongs to the first row under the
        // fixed ones. cmdZM_Click depends on that match, and its button is enabled just when the
        // fill succeeded.
        m_gradeRows.clear();
        fill = FillGradeGrid(m_engine, grid, &m_gradeRows, &error);
        m_cmdZM->setEnabled(fill == StatFill::Shown);
        break;
    case StatTab::Placings:
        fill = hasGroup ? FillPlaceGrid(m_engine, m_group, StatScreenPlaces, grid, &error) : StatFill::NoInfo;
        break;
    case StatTab::Heats:
    case StatTab::Team:
    case StatTab::Athlete:
        // A statistics group of combined teams has no results of its own: its id is no group's.
        if (hasGroup && !m_group.combined) {
            // The tab code and group have to be set before the fill. The team and athlete tabs
            // share FillTeamList, so the code is what tells them apart.
            m_lists.setTabCode(layout.code);
            m_lists.setGroup(m_group.id);
            fill = which == StatTab::Heats ? m_lists.FillEventRoundList(grid, &error) : m_lists.FillTeamList(grid, &error);
            showSelectors();
        }
        break;
    }
    // A branch that filled nothing leaves the previous tab's table in the grid. The message
    // replaces it, so old figures don't stand under a new tab.
    if (fill == StatFill::NoInfo && !showsNoInfo(grid))
        ShowNoInfo(grid);
    m_filling = false;
    showFill(fill, error);
}

// Copies the lists' state to both selectors, with the widths of the current tab. m_syncing covers
// both, so neither refill counts as a choice by the user.
void frmInfo::showSelectors()
{
    const StatTabLayout layout = statTabLayout(StatTab(m_tabTag));
    m_syncing = true;
    syncInfoSelector(*m_cpA, m_lists.cpA(), layout.cpAWidth);
    syncInfoSelector(*m_cpB, m_lists.cpB(), layout.cpBWidth);
    m_syncing = false;
}

// Refills the grid for a new choice in the first or second selector. Changes made by showSelectors
// itself or during a pass are ignored.
void frmInfo::selectorChanged(bool first)
{
    if (m_syncing || m_busy)
        return;
    ComboPro *box = first ? m_cpA : m_cpB;
    QString error;
    StatFill fill;
    {
        InfoBusy busy(this);
        m_filling = true;
        fill = first ? m_lists.cpAChanged(box->ListIndex(), m_fgI->model(), &error)
                     : m_lists.cpBChanged(box->ListIndex(), m_fgI->model(), &error);
        m_filling = false;
        // Both selectors are read again, as the lists may hold new items or another choice after
        // the change.
        showSelectors();
    }
    showFill(fill, error);
}

// Finishes a fill: sizes the table, puts the cursor in it and reports a failure. Whether there is
// a table is read from the grid and not from fill, so a failed fill that left one is still shown
// and can be printed.
void frmInfo::showFill(StatFill fill, const QString &error)
{
    GridModel &grid = m_fgI->model();
    // The grid's contents are new, so the remembered column no longer describes a marked header
    // cell; -1 makes highlightHeader mark afresh.
    m_headerCol = -1;
    const bool shown = !showsNoInfo(grid);
    m_cmdPrint->setEnabled(shown);
    if (shown) {
        // The texts measured on this screen: the columns never narrower than their texts.
        for (int c = 0; c < grid.cols(); ++c) {
            // Keeps the wider of the filled and the measured width: 1200 against 900 stays 1200,
            // against 1500 becomes 1500.
            const int estimated = grid.colWidth(c);
            m_fgI->autoSizeCols(c, c);
            grid.setColWidth(c, std::max(estimated, grid.colWidth(c)));
        }
        // Rows follow the columns because a wrapped text's height depends on the final column
        // width.
        for (int r = 0; r < grid.rows(); ++r) {
            const int estimated = grid.rowHeight(r);
            m_fgI->autoSizeRows(r, r);
            grid.setRowHeight(r, std::max(estimated, grid.rowHeight(r)));
        }
        // The first cell outside the fixed rows and columns, or column 0 when the columns are all
        // fixed. If the current cell was already there no change signal need come, hence the
        // direct call to highlightHeader.
        m_fgI->select(grid.fixedRows(), grid.fixedCols() < grid.cols() ? grid.fixedCols() : 0);
        highlightHeader();
    } else {
        stretchNoInfo();
    }
    if (fill == StatFill::Failed)
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
}

// Called after a fill and on every resize; a real table is left alone. A viewport 800 pixels wide
// gives a 799 pixel column, and the floor of 1 covers a viewport that has no size yet.
void frmInfo::stretchNoInfo()
{
    GridModel &grid = m_fgI->model();
    if (!showsNoInfo(grid))
        return;
    // The message stands in the middle of the whole grid.
    const QSize area = m_fgI->viewport()->size();
    grid.setColWidth(0, pixelsToTwips(std::max(1, area.width() - 1)));
    grid.setRowHeight(0, pixelsToTwips(std::max(1, area.height() - 1)));
}

// Moves the red mark in the top row to the current column. Going from column 3 to 5 clears 3 and
// colours 5; a fixed column gets no mark but is remembered, so the next move has nothing to clear.
void frmInfo::highlightHeader()
{
    GridModel &grid = m_fgI->model();
    const int col = m_fgI->col();
    if (col == m_headerCol || grid.fixedRows() == 0)
        return;
    if (m_headerCol >= grid.fixedCols() && m_headerCol < grid.cols())
        grid.setBackColor(0, m_headerCol, std::nullopt);
    if (col >= grid.fixedCols() && col < grid.cols())
        grid.setBackColor(0, col, kInfoHeaderMark);
    m_headerCol = col;
}

// Prints the grid as it stands on screen, under a title built from the tab code and the selectors'
// texts. A tab without a designed title ends with a message before anything is touched.
void frmInfo::printTable()
{
    const StatPrintTitle title = statPrintTitle(m_tabCode, {m_cpZB->Text(), sexCaption(), m_cpA->Text(), m_cpB->Text()});
    if (!title.designed) {
        MsgBoxEx(QStringLiteral("未设计！"), MsgInformation, MsgTitleNote);
        return;
    }
    MeetDb *db = m_ctx.TheMeetDb.get();
    if (!db)
        return;
    GridModel &grid = m_fgI->model();
    // The placings print their first places only; the screen keeps them all.
    QList<int> hidden;
    // A column's data holds its place number. Columns that were hidden already are not noted, so
    // restoring afterwards does not reveal them.
    if (m_tabCode == QStringLiteral("EM"))
        for (int c = grid.fixedCols(); c < grid.cols(); ++c)
            if (grid.colData(c).toInt() > StatPrintedPlaces && !grid.colHidden(c)) {
                grid.setColHidden(c, true);
                hidden << c;
            }
    {
        InfoBusy busy(this, false);
        // The print call finds the table and its purpose through the meet object, so both are set
        // before it. They are cleared afterwards because C1Flex points into this window's grid and
        // must not outlast it.
        db->C1Flex = &grid;
        db->Tag = QStringLiteral("PrintResultTable");
        PrintC1FlexGrid(*db, m_ctx, title.shortName, title.title, m_cpPaper->Text(), m_UpDownTB->value(), QString());
        db->Tag.clear();
        db->C1Flex = nullptr;
    }
    for (const int c : hidden)
        grid.setColHidden(c, false);
}

void frmInfo::cmdBJTJ_Click()
{
    int places = 0;
    for (;;) {
        const std::optional<QString> answer = InputBoxEx(QStringLiteral("请输入颁奖最大名次数（1～20）："),
                                                         m_ctx.SoftTitle, QStringLiteral("8"));
        // Cancelling ends it; any answer that is no place from 1 to 20 (0, a word, nothing) is
        // told and asked again. The number the answer starts with counts ("8名" is 8).
        if (!answer)
            return;
        // Fractions are cut off, so 8.7 counts as 8, while 0.5 becomes 0 and is asked again.
        places = int(jetVal(*answer).toDouble());
        if (places >= 1 && places <= AwardInfoMostPlaces)
            break;
        MsgBoxEx(QStringLiteral("颁奖最大名次数只能是：1～20"), MsgInformation, MsgTitleNote);
    }
    QString error;
    bool made = false;
    {
        InfoBusy busy(this);
        made = MakeAwardInfo(m_ctx, bridge(), m_engine, places, &error);
    }
    // An empty error means the document was not made but there is nothing to tell, so the window
    // stays silent.
    if (!made && !error.isEmpty())
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
}

void frmInfo::cmdZM_Click()
{
    GridModel &grid = m_fgI->model();
    const int answer = MsgBoxEx(resultCertificateQuestion(), MsgYesNoCancel | MsgQuestion, MsgTitleNote);
    // The current row is passed as an index into m_gradeRows: with one fixed row, grid row 3 is
    // entry 2. No chosen rows, as after a cancelled question, end the command.
    const QList<int> chosen = resultCertificateRows(answer, int(m_gradeRows.size()), m_fgI->row() - grid.fixedRows());
    if (chosen.isEmpty())
        return;
    ResultCertificateRun run;
    {
        InfoBusy busy(this);
        run = MakeResultCertificates(m_ctx, bridge(), m_gradeRows, chosen, answer == MsgNo, [this, &grid](int row) {
            // The row at work is the current one and stands at the top of the grid.
            const int r = grid.fixedRows() + row;
            m_fgI->select(r, m_fgI->col());
            m_fgI->setTopRow(r);
            // Lets the grid repaint at the new row while the documents are made; clicks and keys
            // wait, so the rows can't be changed under the loop.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    // Shown after a failure too: the text is built from the run's result, and the icon tells the
    // two outcomes apart.
    MsgBoxEx(resultCertificatesDoneText(run), run.error.isEmpty() ? MsgInformation : MsgExclamation, MsgTitleNote);
}

void frmInfo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    stretchNoInfo();
}

void frmInfo::closeEvent(QCloseEvent *event)
{
    // A pass in progress finishes first.
    if (m_busy) {
        event->ignore();
        return;
    }
    // Keeps a pass that has not started yet from running on a closed window.
    m_tmLoad.stop();
    QString error;
    // Writes the box and not m_includeBase, which is false whenever no team has base scores and
    // would overwrite the stored choice. A failed write is reported but does not keep the window
    // open.
    if (!writeStatBaseScores(m_da, m_chkJCF->isChecked(), &error))
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
}
