/*
 * Shows a meet's track, field and combined events in one shared grid and writes an edit to the
 * database as soon as its cell is left. switchTab sets m_kind, arranges the columns, refills the
 * grid through LoadEventList and then hides rows through ShowSelectedEvents, while tabs added from
 * outside show their own page. An edit passes beforeEdit, keyPressEdit, validateEdit and
 * afterEdit, and the last of these stores it through EventCatalogue and reads m_events again. Rows
 * 0 and 1 are headers, row r shows m_events[r - 2] and the last row is the add line, so rows may
 * be hidden but must not be removed or reordered on their own. The functions at the end register
 * the window and supply its pictures, printing and extra pages.
 */
#include "setup/ui/frmjbevent.h"
#include "setup/ui/scoringtablepage.h"
#include "setup/ui/gradestandardpage.h"
#include "setup/ui/setupgrid.h"
#include "setup/ui/subeventpanel.h"

#include "setup/catalogueclose.h"
#include "setup/catalogueedits.h"
#include "setup/subevents.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "documents/gridprint.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel and 11400 twips are 760
// pixels.
constexpr int kCatalogueGridWidth = 11400;   // twips, track and field tabs
constexpr int kCombinedGridWidth = 4650;     // twips, combined tab
constexpr int kCatalogueMinHeight = 8790;    // twips
constexpr int kCataloguePageMargin = 100;    // twips around the events page
const QString kCatalogueVideo = QStringLiteral("011 基本设置_项目定义");

// The hourglass while a tab fills its page.
class CatalogueBusyCursor {
public:
    // Qt keeps override cursors on a stack, so each one set must be restored once. Tying the pair
    // to a scope covers the early return in switchTab too.
    CatalogueBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CatalogueBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Small stand-ins for the main window's pictures when it has none to give.
QPixmap catalogueMarkerPicture(bool addLine)
{
    // A new QPixmap has undefined content, so it is made transparent before drawing. The add
    // marker is two bars of 2 by 10 crossing at (6, 6); the row marker is a triangle with its tip
    // at (10, 6).
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(addLine ? QColor(0x20, 0x80, 0x20) : QColor(0x20, 0x40, 0xA0));
    if (addLine) {
        p.drawRect(5, 1, 2, 10);
        p.drawRect(1, 5, 10, 2);
    } else {
        const QPointF arrow[3] = {{2, 1}, {10, 6}, {2, 11}};
        p.drawPolygon(arrow, 3);
    }
    return pm;
}

// Gives only the two ticked or unticked states. fillRow sets GridCheck::None itself where a
// standard event has nothing to tick.
GridCheck checkOf(bool on)
{
    return on ? GridCheck::Checked : GridCheck::Unchecked;
}

} // namespace

// Builds the controls, then connects the signals, then brings the stored data up to date and loads
// the first tab. That order matters: the handlers need the finished controls, and the first load
// must see the updated data.
frmJBevent::frmJBevent(DataAccess &da, EventCatalogueHooks hooks, WindowServices *services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_da(da), m_hooks(std::move(hooks)), m_services(services)
{
    setWindowTitle(QStringLiteral("澄川田径运动会管理系统__项目定义"));
    if (m_hooks.markers.row.isNull())
        m_hooks.markers.row = catalogueMarkerPicture(false);
    if (m_hooks.markers.add.isNull())
        m_hooks.markers.add = catalogueMarkerPicture(true);

    m_tabs = new QTabBar(this);
    m_tabs->setExpanding(false);
    m_stack = new QStackedWidget(this);

    // The events page, shared by the three event tabs.
    m_picE = new QWidget(m_stack);
    m_fgE = new GridView(m_picE);
    m_fgE->setEditable(true);
    m_combinedSlot = new QWidget(m_picE);
    auto *slotLayout = new QVBoxLayout(m_combinedSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_combinedSlot->hide();

    m_frmEventVis = new QGroupBox(QStringLiteral("显示"), m_picE);
    m_optVis[0] = new QRadioButton(QStringLiteral("全部"), m_frmEventVis);
    m_optVis[1] = new QRadioButton(QStringLiteral("选用"), m_frmEventVis);
    auto *visLayout = new QHBoxLayout(m_frmEventVis);
    visLayout->addWidget(m_optVis[0]);
    visLayout->addWidget(m_optVis[1]);
    m_cmdPrint = new QPushButton(QStringLiteral("打印"), m_picE);
    m_cmdDel = new QPushButton(QStringLiteral("删除"), m_picE);
    // Nothing is selected yet. LoadEventList and afterRowColChange enable the button only on an
    // event row that is not a standard one.
    m_cmdDel->setEnabled(false);
    m_imgV = new QToolButton(m_picE);
    m_imgV->hide();

    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(m_fgE);
    gridRow->addWidget(m_combinedSlot, 1);
    // The grid has a fixed width, so while the combined slot is hidden this stretch takes the
    // spare room and keeps the grid at the left.
    gridRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_frmEventVis);
    buttons->addStretch();
    buttons->addWidget(m_imgV);
    buttons->addWidget(m_cmdPrint);
    buttons->addWidget(m_cmdDel);
    auto *pageLayout = new QVBoxLayout(m_picE);
    const int margin = twipsToPixels(kCataloguePageMargin);
    pageLayout->setContentsMargins(margin, margin, margin, margin);
    pageLayout->addLayout(gridRow, 1);
    pageLayout->addLayout(buttons);
    m_stack->addWidget(m_picE);

    // An event tab carries its EventTab; a page's tab carries the page.
    const QString captions[] = {QStringLiteral("  径赛  "), QStringLiteral("  田赛  "), QStringLiteral("  全能  ")};
    for (int t = TabTrack; t <= TabCombined; ++t)
        m_tabs->setTabData(m_tabs->addTab(captions[t]), t);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);

    prepareGrid();

    // Connected only now because adding the first tab to an empty QTabBar already emits
    // currentChanged, which would run switchTab on a half-built window.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { switchTab(index); });
    connect(m_optVis[0], &QRadioButton::clicked, this, [this] { optVisClick(0); });
    connect(m_optVis[1], &QRadioButton::clicked, this, [this] { optVisClick(1); });
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmJBevent::cmdPrintClick);
    connect(m_fgE, &GridView::afterRowColChange, this, &frmJBevent::afterRowColChange);
    connect(m_fgE, &GridView::beforeEdit, this, &frmJBevent::beforeEdit);
    connect(m_fgE, &GridView::keyPressEdit, this, &frmJBevent::keyPressEdit);
    connect(m_fgE, &GridView::validateEdit, this, &frmJBevent::validateEdit);
    connect(m_fgE, &GridView::afterEdit, this, &frmJBevent::afterEdit);
    connect(m_cmdDel, &QPushButton::clicked, this, &frmJBevent::cmdDelClick);
    connect(m_fgE, &GridView::afterScroll, this,
            [this](int oldTop, int, int, int) { GridKeepRow(*m_fgE, oldTop); });
    // Ctrl+V on the grid pastes nothing either.
    connect(m_fgE, &GridView::keyPress, this, [](int *key) {
        // Ctrl+V arrives as control character 22, V being the 22nd letter. Setting the key to 0
        // drops it; keyPressEdit does the same while a cell is being edited.
        if (*key == 22)
            *key = 0;
    });
    // Arriving on the grid with the cursor on the add line starts naming a new event.
    connect(m_fgE, &GridView::gotFocus, this, [this] {
        // m_suppress keeps the selection made by LoadEventList from opening an editor, and the
        // isEditing test avoids starting a second edit when focus returns to a cell already in
        // edit.
        if (!m_suppress && m_fgE->row() == addLine() && m_fgE->col() == ColName && !m_fgE->isEditing())
            m_fgE->startEdit();
    });

    if (m_services)
        m_services->InitFormUI(this, kCatalogueVideo, QString(), m_imgV, nullptr);

    // This and the sub-event step change stored data, so they run before switchTab reads the
    // events. A failure of the sub-event step is only logged and the window opens all the same.
    EventCatalogue::fillEmptyRemarks(m_da);
    // Meets of older layouts keep no scoring standard per sub-event yet; each of the two
    // writes stands whole or not at all.
    QSqlError subEventError;
    if (!openCatalogueSubEvents(m_da, &subEventError))
        qWarning("the sub-events could not be upgraded or renumbered: %s", qPrintable(subEventError.text()));
    // Needed before the first switchTab, because ShowSelectedEvents decides by it which rows to
    // hide.
    m_onlyOffered = EventCatalogue::readOnlyOffered(m_da);
    m_suppress = true;
    m_optVis[m_onlyOffered ? 1 : 0]->setChecked(true);
    m_suppress = false;

    // The first tab is already current, so no signal will come and the first load is called
    // directly. The EventTab value serves as tab index here because no page has been inserted
    // between the event tabs yet.
    switchTab(TabTrack);
    placeWindow();
}

frmJBevent::~frmJBevent() = default;

int frmJBevent::addPage(QWidget *page, const QString &title)
{
    return insertPage(m_tabs->count(), page, title);
}

// Puts the page in the stack and its tab in the strip, and returns the tab's index. That index
// holds only until another tab is inserted at or before it, so callers that keep it must mind the
// order of insertion.
int frmJBevent::insertPage(int index, QWidget *page, const QString &title)
{
    m_stack->addWidget(page);
    // Inserting a tab is not a change of tab by the user, so switchTab must not run for it.
    const QSignalBlocker block(m_tabs);
    const int at = m_tabs->insertTab(index, title);
    // Stored as a QObject pointer, the type switchTab asks for. As it is not an int, eventTabAt
    // can tell the page from an event tab.
    m_tabs->setTabData(at, QVariant::fromValue(static_cast<QObject *>(page)));
    // An insertion at or before the current tab moves that tab along: with index 2 current,
    // inserting at 2 makes it 3. Without reading it again, m_tab would point at the new page.
    m_tab = m_tabs->currentIndex();
    return at;
}

// Replaces the panel beside the combined grid; null leaves the slot empty and hidden. The old
// panel goes through deleteLater, so it lives until control is back in the event loop. The window
// is placed again because its width depends on the panel.
void frmJBevent::setCombinedPanel(QWidget *panel)
{
    if (m_combinedPanel)
        m_combinedPanel->deleteLater();
    m_combinedPanel = panel;
    if (panel)
        m_combinedSlot->layout()->addWidget(panel);
    m_combinedSlot->setVisible(panel && eventTabAt(m_tab) == TabCombined);
    placeWindow();
}

// Translates a tab index into an EventTab, since inserted pages make the two differ. Gives -1 for
// a page's tab and for an index outside the strip, whose data is an invalid variant.
int frmJBevent::eventTabAt(int index) const
{
    const QVariant data = m_tabs->tabData(index);
    return data.typeId() == QMetaType::Int ? data.toInt() : -1;
}

// Sets one fixed width that suits all event tabs, since switchTab does not call this again. It
// must therefore be run whenever the combined panel changes.
void frmJBevent::placeWindow()
{
    // The designed width; the height of the usable screen, never below the design's least.
    int height = twipsToPixels(kCatalogueMinHeight);
    QRect work;
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        work = s->availableGeometry();
        height = std::max(height, work.height() - twipsToPixels(585));
    }
    setMinimumHeight(twipsToPixels(kCatalogueMinHeight));
    // Applies pending layout changes first, so that the size hint below counts the present
    // widgets.
    layout()->activate();
    const int margins = 2 * twipsToPixels(kCataloguePageMargin);
    int width = std::max(sizeHint().width(), m_fgE->width() + margins);
    // The combined tab shows its narrower grid beside the sub-events.
    if (m_combinedPanel) {
        // Worked out from the constant rather than taken from the grid, which usually has its
        // wider track or field width at this moment.
        const int combinedGrid = twipsToPixels(kCombinedGridWidth) + m_fgE->verticalScrollBar()->sizeHint().width();
        width = std::max(width, combinedGrid + m_combinedPanel->sizeHint().width() + margins + 2 * layout()->spacing()
                                    + style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
    }
    setFixedWidth(width);
    resize(width, height);
    // Centred across and set at the top: a window 800 wide in a work area of 1920 starts 560 from
    // its left edge. Without a screen, work stays invalid and the window is not moved.
    if (work.isValid())
        move(work.left() + (work.width() - width) / 2, work.top());
}

// ---- the grid ---------------------------------------------------------------------------

void frmJBevent::prepareGrid()
{
    GridModel &g = m_fgE->model();
    startMarkedGrid(g, ColCount);
    // This hidden column holds "1" for a standard event and "0" for others. LoadEventList and
    // afterRowColChange read it back to set m_standard.
    g.setColHidden(ColBZ, true);
    g.setColWidth(ColBZ, 0);

    const QString sel = QStringLiteral("选用");
    const QString team = QStringLiteral("团体项目");
    const QStringList row0 = {QString(), QStringLiteral("项目名称"), QStringLiteral("成绩格式"),
                              QStringLiteral("每小组\n耗时分钟"), QStringLiteral("每小组最多\n人（队）数"),
                              QStringLiteral("赛次选择 "), QStringLiteral("备注"), sel, sel, sel,
                              QStringLiteral("BZ"), team, team, QStringLiteral("比\n慢")};
    const QStringList row1 = {QString(), row0[1], row0[2], row0[3], row0[4], row0[5], row0[6],
                              QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("混"), row0[10],
                              QStringLiteral("团\n体"), QStringLiteral("几人\n组队"), row0[13]};
    for (int c = 0; c < ColCount; ++c) {
        g.setText(0, c, row0[c]);
        g.setText(1, c, row1[c]);
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setAlignment(1, c, GridAlign::CenterCenter);
    }
    for (int c : {ColMinutes, ColHeatSize, ColTeam, ColMembers})
        g.setFontSize(0, c, 9);
    g.setFontSize(1, ColMembers, 9);

    // Merging rests on equal text in neighbouring header cells. A title repeated in both rows
    // spans them, and 选用 spans the three columns for men, women and mixed. A caption changed in
    // one row only would break its cell apart.
    g.setMergeMode(GridMergeMode::FixedOnly);
    for (int c : {int(ColName), int(ColFormat), int(ColMinutes), int(ColHeatSize), int(ColRounds), int(ColRemark),
                  int(ColBZ), int(ColReversed)})
        g.setMergeCol(c, true);
    g.setMergeRow(0, true);
    // The second header row holds two-line titles of 9 points.
    g.setRowHeight(0, g.rowHeightMin());
    // With a least height of 300 the factor gives 360, so the floor of 600 wins; above 500 the
    // factor takes over.
    g.setRowHeight(1, std::max(int(g.rowHeightMin() * 1.2), 2 * 300));

    const QList<QPair<int, int>> widths = {
        {ColMarker, 300}, {ColName, 2010}, {ColFormat, 1300}, {ColMinutes, 960}, {ColHeatSize, 1050},
        {ColRounds, 1550}, {ColRemark, 1650}, {ColMen, 360}, {ColWomen, 360}, {ColMixed, 360},
        {ColTeam, 360}, {ColMembers, 450}, {ColReversed, 360}};
    for (const auto &[c, w] : widths)
        g.setColWidth(c, w);
    for (int c : {int(ColMarker), int(ColMinutes), int(ColHeatSize), int(ColMen), int(ColWomen), int(ColMixed),
                  int(ColTeam), int(ColMembers), int(ColReversed)})
        g.setColAlignment(c, GridAlign::CenterCenter);
    for (int c : {int(ColName), int(ColFormat), int(ColRounds), int(ColRemark)})
        g.setColAlignment(c, GridAlign::LeftCenter);
    g.setColLocked(ColMarker, true);
    g.setColLocked(ColBZ, true);
    g.setRowData(0, -1);
    g.setRedraw(true);
}

// Fits the shared grid to the kind of event. The combined tab hides eight columns and leaves name,
// remark, men and women beside the marker, which makes room for the sub-events.
void frmJBevent::SetEventColumns(const EventKind &kind)
{
    GridModel &g = m_fgE->model();
    g.setRedraw(false);
    const bool combined = kind.isCombined();
    const bool track = kind == EventKind::track();
    for (int c : {int(ColFormat), int(ColMinutes), int(ColHeatSize), int(ColRounds), int(ColMixed), int(ColTeam),
                  int(ColMembers), int(ColReversed)})
        g.setColHidden(c, combined);
    if (combined) {
        g.setColWidth(ColRemark, 1170);
    } else {
        g.setColWidth(ColRemark, 1650);
        // Must follow the loop above, which has just shown the minutes column again; field events
        // have no use of it here.
        g.setColHidden(ColMinutes, !track);
        const QString direction = track ? QStringLiteral("比\n慢") : QStringLiteral("比\n小");
        // The caption depends on the kind and is written to both header rows so that they still
        // merge.
        g.setText(0, ColReversed, direction);
        g.setText(1, ColReversed, direction);
    }
    g.setRedraw(true);
    const int widthTwips = combined ? kCombinedGridWidth : kCatalogueGridWidth;
    // The scroll bar's width is added so that it does not cover the last column.
    m_fgE->setFixedWidth(twipsToPixels(widthTwips) + m_fgE->verticalScrollBar()->sizeHint().width());
    m_combinedSlot->setVisible(combined && m_combinedPanel);
    m_frmEventVis->show();
    m_cmdDel->show();
}

// Reached from the tab strip's signal and directly from the constructor. Leaving m_tab's old value
// in oldIndex first lets the code below see which tab is being left.
void frmJBevent::switchTab(int newIndex)
{
    CatalogueBusyCursor busy;
    const int oldIndex = m_tab;
    m_tab = newIndex;
    // Rounds of sub-events removed on the combined tab go once the user leaves it.
    if (oldIndex != newIndex && eventTabAt(oldIndex) == TabCombined && !PurgeSubEventRounds(m_da))
        qWarning("orphaned sub-event rounds could not be purged: %s", qPrintable(m_da.lastError().text()));
    // True only on a direct call. The signal is blocked because it would run this method a second
    // time.
    if (m_tabs->currentIndex() != newIndex) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(newIndex);
    }
    const int eventTab = eventTabAt(newIndex);
    if (eventTab < 0) {
        // A page added by another part of the program: it shows alone and fills itself.
        if (m_fgE->isEditing())
            m_fgE->finishEdit(true);
        // m_kind keeps the kind of the last event tab while a page is showing, so code that
        // depends on an event tab must ask eventTabAt as well, as cmdPrintClick does.
        if (auto *page = qobject_cast<QWidget *>(m_tabs->tabData(newIndex).value<QObject *>()))
            m_stack->setCurrentWidget(page);
        emit tabSwitched(oldIndex, newIndex);
        return;
    }
    // The events page is at index 0 because the constructor adds it to the stack before any other.
    m_stack->setCurrentIndex(0);
    if (eventTab == TabTrack)
        m_kind = EventKind::track();
    else if (eventTab == TabField)
        m_kind = EventKind::field();
    else
        m_kind = EventKind::combined();
    m_cmdPrint->setVisible(!m_kind.isCombined());
    SetEventColumns(m_kind);

    GridModel &g = m_fgE->model();
    if (!m_kind.isCombined()) {
        QList<GridComboItem> formats;
        for (const ResultFormatChoice &f : EventCatalogue::resultFormats(m_kind))
            formats.append({f.mask, f.mask, f.example});
        g.setColComboList(ColFormat, formats);
        QList<GridComboItem> rounds;
        // The scheme's data travels with the list entry and becomes the cell's data, from which
        // writeTextCell takes the scheme's number. The list is read again on each switch to a
        // track or field tab.
        for (const RoundSchemeChoice &r : EventCatalogue::roundSchemes(m_da, m_kind))
            rounds.append({r.text, r.data, r.remark});
        g.setColComboList(ColRounds, rounds);
    }
    // The order matters: ShowSelectedEvents reads the check boxes that LoadEventList has just
    // filled.
    LoadEventList();
    ShowSelectedEvents();
    m_fgE->setFocus();
    emit tabSwitched(oldIndex, newIndex);
}

// Null for the headers, the add line and rows outside the grid. With three events, rows 2 to 4
// give indexes 0 to 2, and the add line at row 5 gives 3, which is past the end. The pointer goes
// into m_events and must not be kept across a reload.
const CatalogueEvent *frmJBevent::eventOfRow(int row) const
{
    const int index = row - 2;
    if (index < 0 || index >= m_events.size())
        return nullptr;
    return &m_events[index];
}

// Holds only once appendAddLine has run; in the middle of LoadEventList the last row is still an
// event.
int frmJBevent::addLine() const
{
    return m_fgE->model().rows() - 1;
}

void frmJBevent::fillRow(int row, const CatalogueEvent &e)
{
    GridModel &g = m_fgE->model();
    g.setText(row, ColName, e.name);
    g.setText(row, ColFormat, e.RF);
    g.setText(row, ColMinutes, e.MpG);
    g.setText(row, ColHeatSize, e.NpG);
    g.setText(row, ColRounds, e.rounds);
    // A copy, because replace changes the string in place and the event must keep its commas. The
    // grid shows each comma as a line break; writeTextCell makes the same change after an edit.
    QString remark = e.remark;
    g.setText(row, ColRemark, remark.replace(QLatin1Char(','), QLatin1Char('\n')));
    g.setFontSize(row, ColRemark, 9);
    // Relies on the columns for men, women and mixed standing side by side in the order of
    // offered.
    for (int i = 0; i < 3; ++i)
        g.setCheck(row, ColMen + i, checkOf(e.offered[size_t(i)]));
    g.setText(row, ColBZ, e.standard ? QStringLiteral("1") : QStringLiteral("0"));
    g.setText(row, ColMembers, e.membersText());
    // A standard event's definition cells are greyed and locked. Minutes, group size, rounds and
    // the three offer boxes are not in the list and stay open to edits. An event of the meet's own
    // gets no colour, which clears one set before.
    const std::optional<QColor> fixed = e.standard ? std::optional<QColor>(g.fixedBackColor()) : std::nullopt;
    for (int c : {int(ColName), int(ColFormat), int(ColRemark), int(ColTeam), int(ColMembers), int(ColReversed)}) {
        g.setBackColor(row, c, fixed);
        g.setCellLocked(row, c, e.standard);
    }
    if (e.standard) {
        g.setCheck(row, ColTeam, e.team ? GridCheck::Checked : GridCheck::None);
        g.setCheck(row, ColReversed, GridCheck::None);
    } else {
        g.setCheck(row, ColTeam, checkOf(e.team));
        g.setCheck(row, ColReversed, checkOf(e.reversed));
    }
}

// Adds the empty last row for naming a new event. All columns from the format on are locked, so
// only the name can be typed; the rest can be filled in once the event exists.
void frmJBevent::appendAddLine()
{
    GridModel &g = m_fgE->model();
    const int row = g.rows();
    g.setRows(row + 1);
    g.setPicture(row, ColMarker, m_hooks.markers.add);
    g.setPictureAlignment(row, ColMarker, GridAlign::CenterCenter);
    for (int c = ColFormat; c < ColCount; ++c)
        g.setCellLocked(row, c, true);
}

void frmJBevent::LoadEventList()
{
    GridModel &g = m_fgE->model();
    m_events = EventCatalogue::LoadEventList(m_da, m_kind);
    m_fgE->setRedraw(false);
    g.setRedraw(false);
    // Going back to the headers first drops the old add line with its locks. Growing from five
    // events to six, the old add line at row 7 would otherwise become the sixth event's row.
    g.setRows(2);
    g.setRowData(0, -1);
    g.setRows(2 + int(m_events.size()));
    for (int i = 0; i < m_events.size(); ++i)
        fillRow(2 + i, m_events[i]);
    // A remark's lines (at least two where it holds ",") and a long name or scheme wrap: the
    // rows grow to show them whole.
    m_fgE->autoSizeRows(0, g.rows() - 1);
    g.setRedraw(true);
    appendAddLine();
    m_fgE->setRedraw(true);
    // In an empty list row 2 is the add line, and selecting it unsuppressed could open an editor.
    // As afterRowColChange then skips its work, the lines below set m_standard, the marker and the
    // delete button themselves.
    m_suppress = true;
    m_fgE->select(2, ColName);
    m_fgE->setTopRow(2);
    m_suppress = false;
    m_standard = g.text(m_fgE->row(), ColBZ) == QStringLiteral("1");
    MarkEventRow();
    m_cmdDel->setEnabled(eventOfRow(m_fgE->row()) && !m_standard);
}

void frmJBevent::MarkEventRow()
{
    const int row = m_fgE->row();
    markGridRow(m_fgE->model(), row, m_hooks.markers);
    // An event's number follows from its row alone. This is why ShowSelectedEvents hides rows
    // instead of leaving them out.
    m_number = m_kind.numberOfRow(row);
}

// Applies the choice between all events and offered ones by hiding rows, then makes sure that the
// current row is one that can be seen.
void frmJBevent::ShowSelectedEvents()
{
    GridModel &g = m_fgE->model();
    g.setRedraw(false);
    const int last = addLine();
    for (int r = 2; r < last; ++r) {
        const CatalogueEvent *e = eventOfRow(r);
        bool offered = false;
        // Offered means at least one of the three boxes is ticked. The boxes are read from the
        // grid, and the loop ends before the add line, which therefore stays visible.
        for (int c : {int(ColMen), int(ColWomen), int(ColMixed)})
            offered = offered || g.check(r, c) == GridCheck::Checked;
        g.setRowHidden(r, m_onlyOffered && e && !offered);
    }
    g.setRedraw(true);
    const int current = m_fgE->row();
    if (!m_onlyOffered) {
        // Brings a current row that is out of view to about the twentieth line: row 30 puts row 11
        // on top, and row 15 stops at 2, the first row below the headers.
        if (!m_fgE->rowIsVisible(current) && g.rows() >= 20)
            m_fgE->setTopRow(std::max(2, current - 19));
        return;
    }
    if (current >= 2 && g.rowHidden(current)) {
        // Looks for the first visible event from the top. If none is offered, the search ends on
        // the add line.
        int r = 2;
        while (r < last && g.rowHidden(r))
            ++r;
        m_fgE->select(r, m_fgE->col() > 0 ? m_fgE->col() : ColName);
    }
}

void frmJBevent::optVisClick(int index)
{
    if (m_suppress)
        return;
    // Kept for the later reloads and handed to closeCatalogue when the window closes.
    m_onlyOffered = index == 1;
    ShowSelectedEvents();
}

void frmJBevent::afterRowColChange(int oldRow, int, int newRow, int newCol)
{
    GridModel &g = m_fgE->model();
    // Recorded even while suppressed, because writeTextCell compares with this text and puts it
    // back when a write fails.
    m_enteredText = g.text(newRow, newCol);
    if (m_suppress)
        return;
    if (newRow != oldRow) {
        m_standard = g.text(newRow, ColBZ) == QStringLiteral("1");
        MarkEventRow();
        m_cmdDel->setEnabled(eventOfRow(newRow) && !m_standard);
    }
    // Only the name can be entered on the add line. The select call brings this handler back with
    // the name column, and that second run starts the edit, so this one must stop.
    if (newRow == addLine() && newCol != ColName) {
        m_fgE->select(newRow, ColName);
        return;
    }
    if (m_kind.isCombined())
        emit eventCellEntered();
    // The test on oldRow keeps an editor from opening when the cursor comes from a header row or
    // from nowhere.
    if (newRow == addLine() && newCol == ColName && oldRow > 1 && !m_fgE->isEditing())
        m_fgE->startEdit();
}

void frmJBevent::beforeEdit(int row, int col, bool *cancel)
{
    if (col != ColName)
        return;
    using Start = EventCatalogue::AddLimitGate::Start;
    // The two header rows and the add line are not events: 10 rows mean 7 events.
    const int events = m_fgE->model().rows() - 3;
    const Start start = m_limitGate.beginNameEdit(m_kind, events, row == addLine());
    if (start == Start::Allowed)
        return;
    *cancel = true;
    // Editing is already cancelled in both refused cases; only this one also tells the user.
    if (start == Start::RefusedWithMessage)
        MsgBoxEx(EventCatalogue::AddLimitGate::message(m_kind), MsgInformation, MsgTitleNote);
}

void frmJBevent::keyPressEdit(int, int col, int *key)
{
    // Setting the key to 0 swallows it, here for Ctrl+V as in the grid outside an edit.
    if (*key == 22) {
        *key = 0;
        return;
    }
    const QChar ch(*key);
    if (col == ColMinutes || col == ColHeatSize || col == ColMembers) {
        // Lets through digits, Backspace (8) and Enter (13), so the number columns cannot receive
        // a sign or a decimal point by typing.
        if (!ch.isDigit() && *key != 8 && *key != 13)
            *key = 0;
        return;
    }
    if (col != ColName && col != ColRemark)
        return;
    const QLineEdit *line = m_fgE->lineEditor();
    if (!line)
        return;
    // The selected text is passed along because a typed character replaces it and so frees its
    // room.
    const int bound = col == ColName ? EventCatalogue::kNameEditBytes : EventCatalogue::kRemarkEditBytes;
    if (!EventCatalogue::typedFits(line->text(), line->selectedText(), ch, bound))
        *key = 0;
}

// ---- edits --------------------------------------------------------------------------------

void frmJBevent::validateEdit(int row, int col, bool *cancel)
{
    GridModel &g = m_fgE->model();
    switch (col) {
    case ColName: {
        QList<EventCatalogue::ShownName> names;
        // Maps a position in names back to its grid row, as skipping the edited row shifts them.
        // Editing row 3 of rows 2 to 5 leaves positions 0, 1 and 2 for rows 2, 4 and 5.
        QList<int> rowOfName;
        const int last = addLine();
        for (int r = 2; r < last; ++r) {
            if (r == row)
                continue;
            names.append({g.text(r, ColName), g.rowHidden(r)});
            rowOfName.append(r);
        }
        const EventCatalogue::NameCheck check = EventCatalogue::checkName(m_kind, m_fgE->editText(), row == last, names);
        // The check can ask for hidden rows to be shown, whether or not it accepts the name, so
        // they become visible before the edit ends.
        for (const int i : check.rowsToShow)
            g.setRowHidden(rowOfName[i], false);
        // The name that goes into the cell is the one the check returns, which need not be the
        // typed text.
        if (check.accepted)
            m_fgE->setEditText(check.name);
        else
            *cancel = true;
        return;
    }
    case ColMinutes:
    case ColHeatSize:
        if (!EventCatalogue::checkNonZero(g.text(0, col), m_fgE->editText()))
            *cancel = true;
        return;
    case ColRounds:
        // The separator of the list is no scheme.
        if (m_fgE->comboData().isValid() && m_fgE->comboData().toInt() == -2)
            *cancel = true;
        return;
    case ColRemark:
        // Cleaned before the text reaches the cell, so afterEdit stores the cleaned remark.
        m_fgE->setEditText(EventCatalogue::cleanRemark(m_fgE->editText()));
        return;
    default:
        return;
    }
}

void frmJBevent::afterEdit(int row, int col)
{
    GridModel &g = m_fgE->model();
    if (col == ColName && row == addLine()) {
        const QString name = g.text(row, col);
        // Leaving the add line blank creates nothing.
        if (name.isEmpty())
            return;
        // The new event takes the number belonging to the add line's row. On success the reload
        // turns that row into an event and adds a fresh line below; on failure the typed name is
        // cleared.
        if (EventCatalogue::addEvent(m_da, m_kind, m_kind.numberOfRow(row), name)) {
            reloadAt(row);
            emit catalogueChanged();
        } else {
            g.setText(row, col, QString());
        }
        return;
    }
    if (!eventOfRow(row))
        return;
    const bool isCheck = col == ColMen || col == ColWomen || col == ColMixed || col == ColTeam || col == ColReversed;
    // True means the cell may stay as it is, which includes a text that did not change. On false
    // the old content is already back and nobody is notified.
    const bool stands = isCheck ? writeCheck(row, col) : writeTextCell(row, col);
    if (!stands)
        return;
    // A second change of the same cell starts from what it holds now; its row fits its lines.
    m_enteredText = g.text(row, col);
    m_fgE->autoSizeRows(row, row);
    // Refreshes the list behind eventOfRow without refilling the grid, so the cursor and the
    // scroll position stay.
    m_events = EventCatalogue::LoadEventList(m_da, m_kind);
    emit catalogueChanged();
}

// Stores one text cell and returns whether its content stands. An unchanged text mostly skips the
// write and counts as success; a failed write puts m_enteredText back.
bool frmJBevent::writeTextCell(int row, int col)
{
    GridModel &g = m_fgE->model();
    const int number = m_kind.numberOfRow(row);
    QString text = g.text(row, col);
    bool ok = true;
    using Field = EventCatalogue::DefinitionField;
    switch (col) {
    case ColName:
        if (text == m_enteredText)
            return true;
        ok = EventCatalogue::setDefinition(m_da, m_kind, number, Field::Name, text);
        break;
    case ColMinutes:
    case ColHeatSize: {
        // The number is written back in plain form before the comparison, so "007" over "7"
        // becomes "7" and causes no write.
        const int value = text.trimmed().toInt();
        g.setText(row, col, QString::number(value));
        if (g.text(row, col) == m_enteredText)
            return true;
        ok = EventCatalogue::setDefinition(m_da, m_kind, number, col == ColMinutes ? Field::Minutes : Field::HeatSize, value);
        break;
    }
    case ColRemark: {
        // Two forms are in play: the cell, and so m_enteredText, has line breaks, while the
        // database gets text with its commas. Comparing text itself would take an untouched remark
        // with several lines for a change.
        QString shown = text;
        shown.replace(QLatin1Char(','), QLatin1Char('\n'));
        g.setText(row, col, shown);
        m_fgE->autoSizeRows(row, row);
        if (shown == m_enteredText)
            return true;
        ok = EventCatalogue::setDefinition(m_da, m_kind, number, Field::Remark, text);
        break;
    }
    case ColMembers: {
        const int value = text.trimmed().toInt();
        // Zero or an empty entry shows as a blank cell but is stored as 0.
        g.setText(row, col, value ? QString::number(value) : QString());
        ok = EventCatalogue::setDefinition(m_da, m_kind, number, Field::Members, value);
        break;
    }
    case ColFormat:
        if (text == m_enteredText)
            return true;
        // Gets the old format as well as the new one, which is why m_enteredText must still hold
        // the value from before the edit.
        ok = EventCatalogue::changeResultFormat(m_da, m_kind, number, m_enteredText, text);
        break;
    case ColRounds:
        if (text == m_enteredText)
            return true;
        // The scheme's number comes from the cell's data, set by the choice in the list; the text
        // alone is not enough.
        ok = EventCatalogue::setRoundScheme(m_da, m_kind, number, {g.cellData(row, col).toInt(), text, {}});
        break;
    default:
        return true;
    }
    // A change that did not stand leaves the cell as it was.
    if (!ok)
        g.setText(row, col, m_enteredText);
    return ok;
}

bool frmJBevent::writeCheck(int row, int col)
{
    GridModel &g = m_fgE->model();
    const int number = m_kind.numberOfRow(row);
    // The box has already changed when this runs, so on is the wanted state, and a failed write
    // below turns the box back.
    const bool on = g.check(row, col) == GridCheck::Checked;
    bool ok = true;
    if (col == ColTeam) {
        ok = EventCatalogue::setTeamEvent(m_da, m_kind, number, on);
        // The members stay stored for when the event is a team event again.
        if (ok && !on)
            g.setText(row, ColMembers, QString());
    } else if (col == ColReversed) {
        ok = EventCatalogue::setDefinition(m_da, m_kind, number, EventCatalogue::DefinitionField::Reversed, on ? 1 : 0);
    } else {
        // Turns the column into an index: 0 for men, 1 for women, 2 for mixed, in the order
        // fillRow uses.
        const int sexIndex = col - ColMen;
        if (on) {
            // A copy, so that m_events is not altered. eventOfRow cannot be null here because
            // afterEdit has checked the row. The two flags come from the boxes; a standard event
            // has no reversed box, so it passes false.
            CatalogueEvent definition = *eventOfRow(row);
            definition.reversed = g.check(row, ColReversed) == GridCheck::Checked;
            definition.team = g.check(row, ColTeam) == GridCheck::Checked;
            ok = EventCatalogue::offerVariant(m_da, m_kind, number, sexIndex, definition);
        } else {
            ok = EventCatalogue::withdrawVariant(m_da, m_kind, number, sexIndex, g.text(row, ColName));
        }
    }
    if (!ok)
        g.setCheck(row, col, on ? GridCheck::Unchecked : GridCheck::Checked);
    return ok;
}

// Refills the grid and returns the cursor to the same place, since LoadEventList leaves it on row
// 2. After deleting the last of five events at row 6, that row is the add line and the cursor
// lands there; hidden rows are passed over downwards.
void frmJBevent::reloadAt(int row)
{
    GridModel &g = m_fgE->model();
    LoadEventList();
    ShowSelectedEvents();
    int target = std::clamp(row, 2, addLine());
    while (target < addLine() && g.rowHidden(target))
        ++target;
    m_fgE->select(target, ColName);
}

void frmJBevent::cmdDelClick()
{
    const int row = m_fgE->row();
    if (!eventOfRow(row) || m_standard)
        return;
    // An open edit is finished first, and one that validation refuses stops the deletion.
    if (m_fgE->isEditing() && !m_fgE->finishEdit(true))
        return;
    if (!EventCatalogue::deleteEvent(m_da, m_kind, m_kind.numberOfRow(row)))
        return;
    reloadAt(row);
    // The keys go on working the grid, not the button.
    m_fgE->setFocus();
    emit catalogueChanged();
}

// ---- printing and closing ---------------------------------------------------------------

void frmJBevent::cmdPrintClick()
{
    if (m_kind.isCombined() || eventTabAt(m_tab) < 0)
        return;
    GridModel &g = m_fgE->model();
    const int add = addLine();
    // The marker column and the add line come back whatever the printout does.
    struct Restore {
        // The destructor runs however the function is left, including by an exception from the
        // printing hook.
        GridModel &grid;
        int addRow;
        ~Restore()
        {
            grid.setColHidden(ColMarker, false);
            grid.setRowHidden(addRow, false);
        }
    } restore{g, add};
    g.setColHidden(ColMarker, true);
    g.setRowHidden(add, true);
    const QString pdName = m_kind.kindText + QStringLiteral("项目(")
                           + (m_optVis[0]->isChecked() ? QStringLiteral("全部") : QStringLiteral("选用"))
                           + QStringLiteral(")");
    // The grid itself is passed, with its columns hidden for the moment. The hook must finish
    // reading it before it returns, because Restore then shows them again.
    if (m_hooks.printGrid)
        m_hooks.printGrid(g, pdName);
}

void frmJBevent::closeEvent(QCloseEvent *event)
{
    // The edit of any grid of the window (the sub-events' too) is kept.
    for (GridView *grid : findChildren<GridView *>())
        if (grid->isEditing())
            grid->finishEdit(true);
    // Comes after the edits are finished, since finishing one may have just stored a new name. If
    // the check fails, the window stays open.
    if (!EventCatalogue::checkNameLengths(m_da)) {
        event->ignore();
        return;
    }
    {
        CatalogueBusyCursor busy;
        // A failure has been shown and undone; the window closes all the same.
        EventCatalogue::closeCatalogue(m_da, m_onlyOffered, eventTabAt(m_tab) == TabCombined);
    }
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
}

// ---- registration -----------------------------------------------------------------------

void addCataloguePages(frmJBevent &window, DataAccess &da, const AppContext &ctx)
{
    // Called on a finished window. The order of the pages fixes their tab numbers, which the
    // connections below keep as plain values.
    addSubEventPanel(window, da);
    auto *scoring = new ScoringTablePage(da, ctx, &window);
    scoring->setStandingsChanger(window.standingsChanger());
    // The strip reads 径赛, 田赛, 全能查分表, 全能, 等级标准.
    const int scoringTab = window.insertPage(frmJBevent::TabCombined, scoring, QStringLiteral("全能查分表"));
    // The list is filled each time its tab is opened, so it shows what the other tabs have changed
    // meanwhile. scoringTab stays right because the next page is added at the end, behind it.
    QObject::connect(&window, &frmJBevent::tabSwitched, scoring, [scoring, scoringTab](int, int now) {
        if (now == scoringTab)
            scoring->ListScoreEvents();
    });
    auto *grades = new GradeStandardPage(da, ctx, &window);
    const int gradesTab = window.addPage(grades, QStringLiteral("等级标准"));
    QObject::connect(&window, &frmJBevent::tabSwitched, grades, [grades, gradesTab](int, int now) {
        if (now == gradesTab)
            grades->LoadGradeStandards();
    });
}

// Registers a factory, so the meet and the hooks are looked up when the window is requested and
// not at registration. Without an open meet it returns null and no window is made.
void registerEventCatalogueWindow(WorkWindows &windows, std::function<DataAccess *()> meet,
                                  std::function<EventCatalogueHooks()> hooks, WindowServices *services)
{
    windows.registerWindow(Win::frmJBevent, [meet, hooks, services](const WindowRequest &) -> QWidget * {
        DataAccess *da = meet ? meet() : nullptr;
        if (!da)
            return nullptr;
        EventCatalogueHooks windowHooks = hooks ? hooks() : EventCatalogueHooks{};
        // Copied out first, because the move on the next line leaves windowHooks without its
        // contents.
        const auto addPages = windowHooks.addPages;
        auto *window = new frmJBevent(*da, std::move(windowHooks), services);
        // Runs after the constructor because the pages need the tab strip and the stack in place.
        if (addPages)
            addPages(*window);
        return window;
    });
}

void registerEventCatalogueWindow(WorkWindows &windows, const SetupWindowContext &context)
{
    // The needed members are copied into the lambdas, as context itself may be gone when a window
    // is opened. AppContext is held by pointer and must outlive the registration.
    AppContext *ctx = context.ctx;
    const auto picFlx = context.PicFlx;
    const StandingsChanger changeStandings = context.changeStandings;
    registerEventCatalogueWindow(
        windows,
        [ctx]() -> DataAccess * { return ctx && ctx->TheMeetDb ? &ctx->TheMeetDb->data() : nullptr; },
        [ctx, picFlx, changeStandings] {
            EventCatalogueHooks hooks;
            hooks.changeStandings = changeStandings;
            if (picFlx)
                hooks.markers = GridMarkers{picFlx(10, 1), picFlx(10, 3)};
            hooks.printGrid = [ctx](GridModel &grid, const QString &pdName) {
                if (!ctx || !ctx->TheMeetDb)
                    return;
                MeetDb &db = *ctx->TheMeetDb;
                // The printing routine is given the MeetDb and not the grid, so the grid is lent
                // to it through C1Flex. It is set back to null so that no pointer to the window's
                // grid remains after it closes.
                db.C1Flex = &grid;
                PrintC1FlexGrid(db, *ctx, pdName, QString(), QStringLiteral("A4 纸"), 15, QString());
                db.C1Flex = nullptr;
            };
            hooks.addPages = [ctx](frmJBevent &window) {
                if (ctx && ctx->TheMeetDb)
                    addCataloguePages(window, ctx->TheMeetDb->data(), *ctx);
            };
            return hooks;
        },
        context.services);
}
