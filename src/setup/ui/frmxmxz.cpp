/*
 * Lets the user choose, group by group, which events of a meet are held for men, women and mixed,
 * with entry limits, own scoring rules and multipliers, in one grid with a row per catalogue
 * event. The constructor builds the grid and its rows once; choosing a group then clears the
 * cells, may offer to copy the previous group's events, and shows what is stored. An edit passes
 * through beforeEdit, keyPressEdit, validateEdit and afterEdit, which hands it to the store
 * m_events at once. Changes of a rule or multiplier go through changePoints, since they may touch
 * standings already scored, and a declined one puts the cell back. Event ids come from the row's
 * key and the column's block, so m_rows, the grid rows and the column order must stay in step.
 */
#include "setup/ui/frmxmxz.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "meetdb/meetdb.h"
#include "meetdb/rules/entrylimit.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/groupstore.h"
#include "setup/ui/rulepointspane.h"
#include "setup/ui/setupwindows.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kXmxzKeyBackspace = 8;
constexpr int kXmxzKeyEnter = 13;
// The length is judged on what stays after the selection is replaced: a fifth digit after "1234"
// is dropped, but with "34" selected two characters remain and the digit is taken.
constexpr int kXmxzMaxCellChars = 4;
const QColor kXmxzWomenBack(240, 240, 240);
const QColor kXmxzSharedBack(224, 224, 224);
// What the grid keeps beside its columns (borders and the scroll bar) when they are scaled.
constexpr int kXmxzGridMarginTwips = 480;

// The three heading rows of one column and its design width in twips. Equal texts side by side or
// one above the other are merged into one heading by buildGrid.
struct XmxzColumnTitles {
    const char *top;
    const char *middle;
    const char *bottom;
    int width;
};

// Indexed by grid column, so the order must match the column constants of frmXMXZ as well as the
// plain column numbers in the helpers below. The top titles of the three blocks are only a start:
// countSelected replaces them with the block's word and its count.
const XmxzColumnTitles kXmxzColumns[frmXMXZ::ColumnCount] = {
    {"田径", "田径", "田径", 555},
    {"单团", "单团", "单团", 555},
    {"项目", "项目", "项目", 1995},
    {"男子", "选用", "选用", 555},
    {"男子", "各队限报人数", "各队限报人数", 705},
    {"男子", "特殊记分规则", "特殊记分规则", 555},
    {"男子", "记分倍数", "记分倍数", 555},
    {"女子", "选用", "选用", 555},
    {"女子", "各队限报人数", "各队限报人数", 705},
    {"女子", "特殊记分规则", "特殊记分规则", 555},
    {"女子", "记分倍数", "记分倍数", 555},
    {"混合", "选用", "选用", 555},
    {"混合", "各队限报人数", "总", 600},
    {"混合", "各队限报人数", "男", 555},
    {"混合", "各队限报人数", "女", 555},
    {"混合", "特殊记分规则", "特殊记分规则", 555},
    {"混合", "记分倍数", "记分倍数", 555},
    {"奖牌系数", "奖牌系数", "奖牌系数", 555},
    {"可兼报不计入个人限报数", "可兼报不计入个人限报数", "可兼报不计入个人限报数", 765},
};

// The block a column belongs to; nullopt for the name and shared columns.
std::optional<SexBlock> xmxzBlockOfCol(int col)
{
    // Men's columns run selection 3, limit 4, rule 5, multiplier 6, and the women's follow in the
    // same order from 7. The mixed block is two columns longer because its limit is split into
    // total, men and women.
    if (col >= 3 && col <= 6)
        return SexBlock::Men;
    if (col >= 7 && col <= 10)
        return SexBlock::Women;
    if (col >= 11 && col <= 16)
        return SexBlock::Mixed;
    return std::nullopt;
}

// Cells holding a factor: a decimal point may be typed in them, and validateEdit empties a typed
// 1.
bool xmxzMultiplierCol(int col)
{
    return col == 6 || col == 10 || col == frmXMXZ::ColMixedMult;
}

// These cells carry a check box instead of text; it is checked while the event has a rule of its
// own.
bool xmxzRuleCol(int col)
{
    return col == 5 || col == 9 || col == frmXMXZ::ColMixedRule;
}

// The cells where a team event may take a dash. The men's and women's parts of the mixed limit are
// not among them, so code that means those as well has to name them.
bool xmxzLimitCol(int col)
{
    return col == 4 || col == 8 || col == frmXMXZ::ColMixedTotal;
}

// A number shown empty when it is the neutral 1.
QString xmxzFactorText(double value)
{
    // The factor 1 gives an empty cell, 1.5 gives "1.5" and 0 gives "0".
    return value == 1 ? QString() : QString::number(value);
}

GridCheck xmxzCheck(bool on)
{
    return on ? GridCheck::Checked : GridCheck::Unchecked;
}

} // namespace

// The selection box is the first column of its block and the others are counted from it: for men
// and women +1 is the limit, +2 the rule, +3 the multiplier. The mixed block does not fit this
// count, so callers use its named columns.
int frmXMXZ::selColOf(SexBlock block)
{
    return block == SexBlock::Men ? ColMenSel : block == SexBlock::Women ? ColWomenSel : ColMixedSel;
}

// The rows are filled before the signals are connected, so the set-up does not pass through the
// edit handlers. Failures on the way are reported and the window still opens.
frmXMXZ::frmXMXZ(const AppContext &ctx, DataAccess &da, std::function<bool()> PCStop, WindowServices *services,
                 QWidget *parent)
    : QWidget(parent, Qt::Window), m_da(da), m_PCStop(std::move(PCStop)), m_services(services), m_events(da)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__比赛项目设置"));
    m_cpG = new ComboPro(this);
    m_fgE = new GridView(this);
    m_imgV = new QToolButton(this);
    m_imgV->hide();
    if (m_services)
        m_services->InitFormUI(this, QStringLiteral("023 规程设置_项目设置"), QString(), m_imgV, nullptr);

    if (!m_events.rekeyAndPurge())
        showFailure(QStringLiteral("Form_Load"));
    if (!m_events.fillAgeGroups())
        showFailure(QStringLiteral("Form_Load"));
    buildGrid();
    buildRulePanel();
    fillRows();
    layOut();

    connect(m_fgE, &GridView::afterRowColChange, this, &frmXMXZ::afterRowColChange);
    connect(m_fgE, &GridView::keyPress, this, &frmXMXZ::keyPressCell);
    connect(m_fgE, &GridView::beforeEdit, this, &frmXMXZ::beforeEdit);
    connect(m_fgE, &GridView::keyPressEdit, this, &frmXMXZ::keyPressEdit);
    connect(m_fgE, &GridView::validateEdit, this, &frmXMXZ::validateEdit);
    connect(m_fgE, &GridView::afterEdit, this, &frmXMXZ::afterEdit);
    connect(m_fgE, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgE, oldTop); });
    connect(m_fgE, &GridView::doubleClicked, this, &frmXMXZ::ruleDoubleClicked);
    connect(m_cpG, &ComboPro::Change, this, &frmXMXZ::groupChanged);
    connect(m_cmdOK[0], &QPushButton::clicked, this, [this] { cmdOKClick(0); });
    connect(m_cmdOK[1], &QPushButton::clicked, this, [this] { cmdOKClick(1); });

    // Comes last: choosing the first group runs groupChanged, which needs the connected signal,
    // the finished rows and the rule panel's members.
    fillGroups();
}

// A column outside the table gives 0 instead of reading past its end.
int frmXMXZ::designWidth(int col)
{
    return col >= 0 && col < ColumnCount ? kXmxzColumns[col].width : 0;
}

frmXMXZ::~frmXMXZ() = default;

// The detail is taken from m_events when the message is built, so call this directly after the
// step that failed. The argument becomes the title of the box.
void frmXMXZ::showFailure(const QString &where)
{
    MsgBoxEx(msgLines({QStringLiteral("比赛项目设置读写失败！"), m_events.lastError().text().trimmed()}), MsgCritical,
             where);
}

// True means the change was made. A failure is shown here with the error handed back by
// makeStandingsChange; another outcome, such as a refusal by the user, returns false without a
// message. On false the caller has to bring its cell back to the stored value.
bool frmXMXZ::changePoints(const StandingsChange &change, const QString &where)
{
    QString error;
    const StandingsChangeOutcome outcome = makeStandingsChange(m_da, m_changeStandings, change, &error);
    if (outcome == StandingsChangeOutcome::Failed)
        MsgBoxEx(msgLines({QStringLiteral("比赛项目设置读写失败！"), error.trimmed()}), MsgCritical, where);
    return outcome == StandingsChangeOutcome::Done;
}

// ---- Set-up ------------------------------------------------------------------------------

void frmXMXZ::buildGrid()
{
    GridModel &g = m_fgE->model();
    g.setCols(ColumnCount);
    // The grid starts with its heading rows alone; fillRows adds the events beneath them.
    g.setRows(FirstEventRow);
    g.setFixedRows(FirstEventRow);
    g.setFixedCols(0);
    g.setGridFontSize(10);
    for (int c = 0; c < ColumnCount; ++c) {
        const XmxzColumnTitles &t = kXmxzColumns[c];
        g.setText(0, c, QString::fromUtf8(t.top));
        g.setText(1, c, QString::fromUtf8(t.middle));
        g.setText(2, c, QString::fromUtf8(t.bottom));
        g.setColWidth(c, t.width);
        for (int r = 0; r < FirstEventRow; ++r)
            g.setAlignment(r, c, GridAlign::CenterCenter);
        g.setColAlignment(c, GridAlign::CenterCenter);
    }
    g.setColAlignment(ColName, GridAlign::LeftCenter);
    // Hidden, yet still in use: showSettings writes the medal coefficient here and selectionEdited
    // reads it for a newly chosen event. The width sums therefore leave this column out, while the
    // column numbers count it.
    g.setColHidden(ColMedal, true);
    for (int c = ColKind; c <= ColName; ++c)
        g.setColLocked(c, true);
    // Merging is limited to the headings, so equal values in neighbouring event rows stay separate
    // cells. In the headings it joins, for example, 男子 across columns 3 to 6 and 选用 down two rows.
    g.setMergeMode(GridMergeMode::FixedOnly);
    for (int r = 0; r < FirstEventRow; ++r)
        g.setMergeRow(r, true);
    for (int c = 0; c < ColumnCount; ++c)
        g.setMergeCol(c, true);
    // The titles of the lower rows wrap: the long ones need two or three lines.
    g.setRowHeight(0, int(g.rowHeightMin() * 1.2));
    g.setRowHeight(1, int(g.rowHeightMin() * 2.2));
    g.setRowHeight(2, int(g.rowHeightMin() * 1.2));
    m_fgE->setEditable(true);
}

void frmXMXZ::buildRulePanel()
{
    // The panel is a child of the window and belongs to no layout, so it can float above the grid.
    // placeRulePanel sets its position in window coordinates.
    m_fraFDC = new QFrame(this);
    m_fraFDC->setFrameShape(QFrame::Panel);
    m_fraFDC->setFrameShadow(QFrame::Raised);
    m_fraFDC->setLineWidth(2);
    m_fraFDC->setAutoFillBackground(true);
    m_lbEvent = new QLabel(m_fraFDC);
    m_lbEvent->setAlignment(Qt::AlignCenter);
    m_lbEvent->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    m_rulePane = new RulePointsPane(N2Overflow::ToN1, m_fraFDC);
    m_rulePane->setLeadWords(QStringLiteral("录取前"));
    GridModel &points = m_rulePane->fgMC()->model();
    points.setColWidth(0, 600);
    points.setColWidth(1, 630);
    // The points grid is as wide as its two columns and a scroll bar, not as the sentence.
    m_rulePane->fgMC()->setFixedWidth(twipsToPixels(600 + 630 + 360));
    m_rulePane->fgMC()->setFixedHeight(twipsToPixels(2700));
    // The index is the meaning: 0 commits the rule and 1 drops it. cmdOKClick depends on this, and
    // closeEvent calls it with 1.
    m_cmdOK[0] = new QPushButton(QStringLiteral("确定"), m_fraFDC);
    m_cmdOK[1] = new QPushButton(QStringLiteral("取消"), m_fraFDC);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK[0]);
    buttons->addWidget(m_cmdOK[1]);
    auto *layout = new QVBoxLayout(m_fraFDC);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addWidget(m_lbEvent);
    layout->addWidget(m_rulePane);
    layout->addLayout(buttons);
    // Made once and kept hidden; ShowEventScoring loads and shows it for one event at a time. Its
    // hidden state also tells other methods whether a rule is being edited.
    m_fraFDC->hide();
}

// Puts the catalogue into the grid, independent of the group. Group settings are laid over these
// rows later by showGroupEvents.
void frmXMXZ::fillRows()
{
    const std::optional<QList<GroupEventRow>> rows = m_events.rows();
    if (!rows)
        showFailure(QStringLiteral("Form_Load"));
    // After a failed read the list is empty and the grid shows just its headings.
    m_rows = rows.value_or(QList<GroupEventRow>{});
    GridModel &g = m_fgE->model();
    g.setRedraw(false);
    g.setRows(FirstEventRow + int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const GroupEventRow &e = m_rows[i];
        // Entry i of m_rows stands in grid row FirstEventRow + i. rowOfKey, teamRow and noBox
        // calculate with this, so rows must not be sorted, inserted or removed in the grid alone.
        const int r = FirstEventRow + i;
        // The key of the row, shared by its three blocks; eventIdAt combines it with a block to
        // get the id of one event.
        g.setRowData(r, e.eID);
        g.setText(r, ColKind, e.kind);
        g.setText(r, ColForm, e.form);
        g.setText(r, ColName, e.name);
        for (SexBlock block : {SexBlock::Men, SexBlock::Women, SexBlock::Mixed}) {
            const int first = selColOf(block);
            const int last = block == SexBlock::Mixed ? ColMixedMult : first + 3;
            const bool has = e.has[int(block)];
            // A block the catalogue lacks gets no box at all. Its state stays None, which
            // beforeEdit tells apart from Unchecked when it looks for a box to send the user to.
            if (has)
                g.setCheck(r, first, GridCheck::Unchecked);
            // A sex the catalogue lacks: its cells take nothing.
            for (int c = first; c <= last; ++c) {
                g.setCellLocked(r, c, !has);
                if (block == SexBlock::Women)
                    g.setBackColor(r, c, kXmxzWomenBack);
            }
        }
        // Combined events get this box too, but noBox keeps it from being used there.
        g.setCheck(r, ColConcurrent, GridCheck::Unchecked);
        g.setBackColor(r, ColMedal, kXmxzSharedBack);
        g.setBackColor(r, ColConcurrent, kXmxzSharedBack);
    }
    m_fgE->autoSizeRows(FirstEventRow, g.rows() - 1);
    g.setRedraw(true);
}

// Lists each main group followed by its subgroups and packs what groupChanged needs into the item,
// so that changing the group does not read the groups again.
void frmXMXZ::fillGroups()
{
    GroupStore groups(m_da);
    if (!groups.reload())
        MsgBoxEx(msgLines({QStringLiteral("组别读取失败！"), groups.lastError().text().trimmed()}), MsgCritical,
                 QStringLiteral("Form_Load"));
    m_cpG->Clear();
    for (const GroupRow &main : groups.groups()) {
        if (!main.isMain())
            continue;
        QList<const GroupRow *> family{&main};
        // A subgroup names its main group in GgID. The main group is already at the head of the
        // family and is kept out of this search.
        for (const GroupRow &sub : groups.groups())
            if (sub.GgID == main.gID && !sub.isMain())
                family << &sub;
        for (int i = 0; i < family.size(); ++i) {
            const GroupRow &gr = *family[i];
            // In a family of three the main group has no prefix, the second entry gets ┝ and the
            // last ┕. With a single subgroup that one is the last and gets ┕.
            const QString prefix = i == 0 ? QString() : i + 1 == family.size() ? QStringLiteral("  ┕") : QStringLiteral("  ┝");
            m_cpG->AddItem(prefix + gr.gName);
            const int index = m_cpG->ListCount() - 1;
            // Two ids in one number: gID 12 with GgID 3 becomes 1203, which groupChanged takes
            // apart again. GgID must stay within 0 to 99, or it would spill into gID.
            m_cpG->setItemData(index, gr.gID * 100 + gr.GgID);
            QString points = gr.pScore;
            // The mark 、 separates the first part of the rule from the points, so inside the
            // points it has to give way to a comma: 9、7、6 becomes 9,7,6.
            points.replace(QStringLiteral("、"), QStringLiteral(","));
            // Three fields joined by ↑: the rule, then the limits that become m_eLRS[0] for men
            // and m_eLRS[1] for women. A field containing ↑ itself would shift the ones after it.
            m_cpG->setItemSt(index, gr.FDC + QStringLiteral("、") + points + QStringLiteral("↑")
                                        + QString::number(gr.limit(GroupLimit::eLRS0)) + QStringLiteral("↑")
                                        + QString::number(gr.limit(GroupLimit::eLRS1)));
        }
    }
    if (m_cpG->ListCount() > 0)
        chooseGroup(0);
}

// Sets the smallest width from the columns and the height from the screen.
void frmXMXZ::layOut()
{
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("组别："), this));
    m_cpG->setMinimumWidth(twipsToPixels(2400));
    top->addWidget(m_cpG);
    top->addWidget(m_imgV);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_fgE, 1);

    int twips = 0;
    for (const XmxzColumnTitles &column : kXmxzColumns)
        twips += column.width;
    // Without the hidden medal column the design widths add up to 11985 twips.
    twips -= kXmxzColumns[ColMedal].width;
    // At its narrowest the grid shows every column at its design width.
    m_fgE->setMinimumWidth(std::max(twipsToPixels(twips + kXmxzGridMarginTwips),
                                    twipsToPixels(twips) + m_fgE->verticalScrollBar()->sizeHint().width() + 4));
    // With no screen known, an area of 1600 by 1000 pixels stands in for it.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    setMinimumWidth(sizeHint().width());
    // The minimum is capped at the available height, so a low screen does not force a window
    // taller than itself.
    setMinimumHeight(std::min(twipsToPixels(8000), area.height()));
    // Takes nearly the whole height: an available 1000 pixels gives 960, unless the minimum is
    // larger. The window is then centred across and put at the top edge.
    resize(minimumWidth(), std::max(minimumHeight(), area.height() - 40));
    move(area.left() + (area.width() - width()) / 2, area.top());
}

// ---- The group ---------------------------------------------------------------------------

void frmXMXZ::chooseGroup(int index)
{
    // Setting a different index reaches groupChanged through the combo's Change signal. Choosing
    // the index already current would bring no change, so the method is called directly.
    if (m_cpG->ListIndex() != index)
        m_cpG->setListIndex(index);
    else
        groupChanged();
}

// Switches the window to the chosen group. The order matters: finish the old group's edit, take
// over the new ids and limits, empty the grid, settle a possible copy, then show what is stored.
void frmXMXZ::groupChanged()
{
    const int index = m_cpG->ListIndex();
    if (index < 0)
        return;
    // An open edit is committed while m_gID still names the old group; afterEdit writes to m_gID,
    // so a later commit would land in the new group.
    m_fgE->finishEdit(true);
    const int data = m_cpG->ItemData(index);
    // Undoes the packing of fillGroups: 1203 gives gID 12 and GgID 3.
    m_gID = data / 100;
    m_GgID = data % 100;
    // Splits the item text joined in fillGroups; a missing field comes out as an empty string.
    const QStringList parts = m_cpG->ItemSt(index).split(QStringLiteral("↑"));
    m_groupRule = parts.value(0);
    m_eLRS[0] = parts.value(1);
    m_eLRS[1] = parts.value(2);
    clearGrid();

    const QString listText = m_cpG->List(index);
    // Three results: no value is a failed read, true a group that has rows already, false one
    // without. Copying is considered for the last case alone, and needs a different group shown
    // before it.
    const std::optional<bool> has = m_events.hasRows(m_gID);
    if (!has) {
        showFailure(QStringLiteral("cpG"));
    } else if (!*has && m_prevGID > 0 && m_prevGID != m_gID) {
        const std::optional<QList<GroupEventSettings>> previous = m_events.settings(m_prevGID);
        // The question is asked only if the previous group has at least one selected event; rows
        // that are all unselected give nothing worth copying.
        const bool prevHolds = previous && std::any_of(previous->begin(), previous->end(),
                                                        [](const GroupEventSettings &s) { return s.sel; });
        if (prevHolds) {
            if (MsgBoxEx(GroupEvents::copyQuestion(listText, m_prevText), MsgYesNo | MsgQuestion, MsgTitleNote)
                == MsgYes) {
                // No value means the copying failed; otherwise the list names events that were
                // left out, and an empty list needs no message.
                const std::optional<QStringList> skipped = m_events.copyFrom(m_prevGID, m_gID);
                if (!skipped)
                    showFailure(QStringLiteral("cpG"));
                else if (!skipped->isEmpty())
                    MsgBoxEx(GroupEvents::copySkippedMessage(*skipped), MsgInformation, MsgTitleNote);
            } else if (!m_events.markSetUp(m_prevGID, m_gID)) {
                showFailure(QStringLiteral("cpG"));
            }
        }
    }
    // Reads the store again after the question, so freshly copied events appear as well.
    showGroupEvents();
    // The group just shown becomes the source offered to the next group without rows, whether or
    // not a copy took place here.
    m_prevGID = m_gID;
    m_prevText = listText;
}

// Empties the cells on screen and changes nothing in the store. The headings keep their old counts
// until showGroupEvents calls countSelected.
void frmXMXZ::clearGrid()
{
    GridModel &g = m_fgE->model();
    m_filling = true;
    g.setRedraw(false);
    for (int r = FirstEventRow; r < g.rows(); ++r) {
        for (SexBlock block : {SexBlock::Men, SexBlock::Women, SexBlock::Mixed}) {
            // Only a checked box is reset, so a block missing from the catalogue keeps its None
            // state.
            if (g.check(r, selColOf(block)) == GridCheck::Checked)
                g.setCheck(r, selColOf(block), GridCheck::Unchecked);
            clearBlock(r, block);
        }
        g.setText(r, ColMedal, QString());
        g.setCheck(r, ColConcurrent, GridCheck::Unchecked);
    }
    for (int &count : m_counts)
        count = 0;
    g.setRedraw(true);
    m_filling = false;
}

// Empties a block apart from its selection box and takes the rule box away entirely, so an event
// that is not selected offers no rule to click. showSettings puts that box back.
void frmXMXZ::clearBlock(int row, SexBlock block)
{
    GridModel &g = m_fgE->model();
    const int first = selColOf(block);
    const int last = block == SexBlock::Mixed ? ColMixedMult : first + 3;
    for (int c = first + 1; c <= last; ++c)
        g.setText(row, c, QString());
    g.setCheck(row, block == SexBlock::Mixed ? int(ColMixedRule) : first + 2, GridCheck::None);
}

// Fills the cells of one selected event. The selection box is left to the caller.
void frmXMXZ::showSettings(int row, SexBlock block, const GroupEventSettings &s)
{
    GridModel &g = m_fgE->model();
    const int first = selColOf(block);
    if (block == SexBlock::Mixed) {
        // The mixed limit is stored as total, men, women in one text: "6,3,3" fills three cells,
        // and a text with fewer parts leaves the rest empty.
        const QStringList parts = s.eaLRS.split(QLatin1Char(','));
        g.setText(row, ColMixedTotal, parts.value(0));
        g.setText(row, ColMixedMen, parts.value(1));
        g.setText(row, ColMixedWomen, parts.value(2));
    } else {
        // A stored "0" is shown as an empty cell.
        g.setText(row, first + 1, s.eaLRS == u"0" ? QString() : s.eaLRS);
    }
    const int ruleCol = block == SexBlock::Mixed ? int(ColMixedRule) : first + 2;
    // Checked or unchecked, the box is present from here on. The multiplier is the next column to
    // the right in all three blocks, hence ruleCol + 1 below.
    g.setCheck(row, ruleCol, xmxzCheck(!s.epScore.isEmpty()));
    g.setText(row, ruleCol + 1, xmxzFactorText(s.jfBS));
    // This cell belongs to the whole row, so when several blocks are selected the value of the one
    // shown last stands.
    g.setText(row, ColMedal, xmxzFactorText(s.jpXS));
    // The box is set but not cleared here, because the row's other blocks share it: one event with
    // the mark is enough to keep it checked.
    if (s.rE)
        g.setCheck(row, ColConcurrent, GridCheck::Checked);
}

// Lays the stored settings of m_gID over a grid that clearGrid has emptied; it adds to m_counts,
// so without that clearing the counts would grow with each call.
void frmXMXZ::showGroupEvents()
{
    const std::optional<QList<GroupEventSettings>> settings = m_events.settings(m_gID);
    if (!settings)
        showFailure(QStringLiteral("cpG"));
    GridModel &g = m_fgE->model();
    m_filling = true;
    g.setRedraw(false);
    for (const GroupEventSettings &s : settings.value_or(QList<GroupEventSettings>{})) {
        // The store can hold rows for events that are not selected; they stay out of the grid and
        // the counts.
        if (!s.sel)
            continue;
        // An event whose key is not among the catalogue rows has no place in the grid and is
        // skipped before it is counted.
        const int row = rowOfKey(GroupEvents::rowKeyOf(s.eventID));
        if (row < 0)
            continue;
        const SexBlock block = GroupEvents::blockOf(s.eventID);
        g.setCheck(row, selColOf(block), GridCheck::Checked);
        showSettings(row, block, s);
        ++m_counts[int(block)];
    }
    countSelected();
    g.setRedraw(true);
    m_filling = false;
    // The handler ignores cursor moves while m_filling is set, so it is called by hand to colour
    // the current row and renew m_caption. The old row -1 means there is none to reset.
    afterRowColChange(-1, -1, m_fgE->row(), m_fgE->col());
}

// With a block given, its count moves by step first; without one, the headings are just rewritten.
// A men's count of 5 and a step of 1 gives a heading ending in (6).
void frmXMXZ::countSelected(std::optional<SexBlock> block, int step)
{
    if (block)
        m_counts[int(*block)] += step;
    GridModel &g = m_fgE->model();
    for (SexBlock b : {SexBlock::Men, SexBlock::Women, SexBlock::Mixed}) {
        const int first = selColOf(b);
        const int last = b == SexBlock::Mixed ? ColMixedMult : first + 3;
        const QString heading = GroupEvents::sexWord(b) + QStringLiteral(" (") + QString::number(m_counts[int(b)])
                                + QStringLiteral(")");
        // All columns of the block get the same text, otherwise the merged heading would fall
        // apart.
        for (int c = first; c <= last; ++c)
            g.setText(0, c, heading);
    }
}

// Returns the grid row of a catalogue key, or -1 when no row has it.
int frmXMXZ::rowOfKey(int eID) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].eID == eID)
            return FirstEventRow + i;
    return -1;
}

// ---- The grid ----------------------------------------------------------------------------

int frmXMXZ::eventIdAt(int row, int col) const
{
    // Gives 0 for a heading row and for columns shared by the blocks, where there is no single
    // event.
    const std::optional<SexBlock> block = xmxzBlockOfCol(col);
    if (row < FirstEventRow || !block)
        return 0;
    return GroupEvents::eventIdOf(m_fgE->model().rowData(row).toInt(), *block);
}

// False for rows outside the event list as well, so callers need no range check of their own.
bool frmXMXZ::teamRow(int row) const
{
    const int i = row - FirstEventRow;
    return i >= 0 && i < m_rows.size() && m_rows[i].team();
}

// True where a cell has nothing to edit: outside the event rows, in a block the catalogue lacks,
// and in the concurrent column of a combined event. Unlike a cell refused by editAllowed,
// selecting an event does not open it.
bool frmXMXZ::noBox(int row, int col) const
{
    const int i = row - FirstEventRow;
    if (i < 0 || i >= m_rows.size())
        return true;
    if (const std::optional<SexBlock> block = xmxzBlockOfCol(col))
        return !m_rows[i].has[int(*block)];
    return col == ColConcurrent && m_rows[i].combined();
}

// Selection boxes are open at any time, other cells of a block once that block is selected, and
// the shared columns once one of the three is. Callers test noBox first, as this method does not
// look at the catalogue.
bool frmXMXZ::editAllowed(int row, int col) const
{
    const GridModel &g = m_fgE->model();
    if (col == ColMenSel || col == ColWomenSel || col == ColMixedSel)
        return true;
    if (const std::optional<SexBlock> block = xmxzBlockOfCol(col))
        return g.check(row, selColOf(*block)) == GridCheck::Checked;
    if (col == ColMedal || col == ColConcurrent)
        return g.check(row, ColMenSel) == GridCheck::Checked || g.check(row, ColWomenSel) == GridCheck::Checked
               || g.check(row, ColMixedSel) == GridCheck::Checked;
    return false;
}

// Marks the current event's name in red and remembers its caption.
void frmXMXZ::afterRowColChange(int oldRow, int, int newRow, int newCol)
{
    if (m_filling || newRow < FirstEventRow)
        return;
    GridModel &g = m_fgE->model();
    // The old row may be -1 or, after a refill, past the end, so it is checked before its colour
    // is reset.
    if (oldRow >= FirstEventRow && oldRow < g.rows() && oldRow != newRow)
        g.setForeColor(oldRow, ColName, std::nullopt);
    g.setForeColor(newRow, ColName, QColor(Qt::red));
    // In a shared column the last caption is kept; validateEdit uses m_caption in its messages.
    if (xmxzBlockOfCol(newCol))
        m_caption = captionAt(newRow, newCol);
}

// Two characters of the heading are the block's word; cutting there drops the count, so 男子 (5)
// contributes just 男子.
QString frmXMXZ::captionAt(int row, int col) const
{
    const GridModel &g = m_fgE->model();
    return g.text(0, col).left(2) + QLatin1Char(' ') + g.text(row, ColName);
}

// Filters the key pressed on a cell before an editor is open; setting it to 0 swallows it. A dash
// does not start an edit, so in a team limit it is typed once the editor is open.
void frmXMXZ::keyPressCell(int *key)
{
    const int row = m_fgE->row();
    const int col = m_fgE->col();
    if (noBox(row, col)) {
        *key = 0;
        return;
    }
    // A cell not open for editing asks for its event when the editor would start.
    if (!editAllowed(row, col))
        return;
    const QChar c(*key);
    // A space is let through for a check box only; in a text cell it is dropped.
    const bool box = m_fgE->model().check(row, col) != GridCheck::None;
    if (*key == kXmxzKeyEnter || c.isDigit() || (box && c == QLatin1Char(' '))
        || (c == QLatin1Char('.') && xmxzMultiplierCol(col)))
        return;
    *key = 0;
}

void frmXMXZ::beforeEdit(int row, int col, bool *cancel)
{
    // Kept as the text to go back to when validateEdit refuses the entry, and for afterEdit to see
    // whether anything changed.
    m_editStartText = m_fgE->model().text(row, col);
    // Nothing can be done to open such a cell, so it is refused without the message below.
    if (noBox(row, col)) {
        *cancel = true;
        return;
    }
    if (editAllowed(row, col))
        return;
    *cancel = true;
    MsgBoxEx(QStringLiteral("请先选择项目！"), MsgInformation, MsgTitleNote);
    // To the block's own 选用 cell; the shared columns go to the first block still unchosen.
    const GridModel &g = m_fgE->model();
    // The search goes mixed, women, men. A row without a mixed event has None in that box, so an
    // unchecked women's box is the next to be taken.
    int target = ColMenSel;
    if (const std::optional<SexBlock> block = xmxzBlockOfCol(col))
        target = selColOf(*block);
    else if (col == ColConcurrent)
        target = col;
    else if (g.check(row, ColMixedSel) == GridCheck::Unchecked)
        target = ColMixedSel;
    else if (g.check(row, ColWomenSel) == GridCheck::Unchecked)
        target = ColWomenSel;
    m_fgE->select(row, target);
}

// Filters each character typed in the open editor. Whole texts are judged later in validateEdit.
void frmXMXZ::keyPressEdit(int row, int col, int *key)
{
    if (*key == kXmxzKeyBackspace || *key == kXmxzKeyEnter)
        return;
    // The typed character will replace the selection, so both the repeated sign and the length are
    // judged with the selection taken off.
    const QLineEdit *line = m_fgE->lineEditor();
    const QString text = line ? line->text() : QString();
    const QString selected = line ? line->selectedText() : QString();
    const QChar c(*key);
    bool ok = c.isDigit();
    // One point per number and one dash per limit; a second is accepted when the first lies in the
    // selection and is about to be replaced. The dash is for team events only.
    if (c == QLatin1Char('.'))
        ok = (xmxzMultiplierCol(col) || col == ColMedal) && (!text.contains(c) || selected.contains(c));
    else if (c == QLatin1Char('-'))
        ok = xmxzLimitCol(col) && teamRow(row) && (!text.contains(c) || selected.contains(c));
    if (ok && text.size() - selected.size() >= kXmxzMaxCellChars)
        ok = false;
    if (!ok)
        *key = 0;
}

// Checks the finished text before it reaches the cell. It does not use cancel: a refused entry is
// replaced by the starting text, so the edit ends and afterEdit then finds nothing changed.
void frmXMXZ::validateEdit(int row, int col, bool *cancel)
{
    GridModel &g = m_fgE->model();
    // Check box cells have no text to judge.
    if (g.check(row, col) != GridCheck::None)
        return;
    const QString typed = m_fgE->editText();
    if (xmxzMultiplierCol(col) || col == ColMedal) {
        bool ok = false;
        const double value = typed.toDouble(&ok);
        // Typed as "1" or "1.0", the neutral factor becomes an empty cell, the same way
        // xmxzFactorText shows a stored one.
        if (ok && value == 1)
            m_fgE->setEditText(QString());
        return;
    }
    const bool team = teamRow(row);
    // Team limits are judged by EntryLimit, whose verdict leads to one of three ways: refused with
    // a message, accepted after an OK, or accepted with an optional note. The first, and the
    // second without the OK, bring back the starting text.
    if (team && xmxzLimitCol(col)) {
        const TeamLimitVerdict verdict = EntryLimit::judgeTeam(typed, m_editStartText, m_caption);
        m_fgE->setEditText(verdict.text);
        if (verdict.refused()) {
            MsgBoxEx(verdict.message, verdict.style, verdict.title);
            m_fgE->setEditText(m_editStartText);
            return;
        }
        if (verdict.kind == TeamLimitVerdict::Confirm) {
            if (MsgBoxEx(verdict.message, verdict.style, verdict.title) != MsgOK)
                m_fgE->setEditText(m_editStartText);
            return;
        }
        if (!verdict.message.isEmpty())
            MsgBoxEx(verdict.message, verdict.style, verdict.title);
        // The parts are emptied now, before afterEdit, because limitEdited builds the stored text
        // from the total and both parts together.
        if (verdict.kind == TeamLimitVerdict::OneTeam && col == ColMixedTotal) {
            g.setText(row, ColMixedMen, QString());
            g.setText(row, ColMixedWomen, QString());
        }
        return;
    }
    // Reached by the limits of individual events and, for team events, by the men's and women's
    // parts of the mixed limit.
    if (xmxzLimitCol(col) || col == ColMixedMen || col == ColMixedWomen) {
        m_fgE->setEditText(EntryLimit::individualText(typed));
        const QString total = g.text(row, ColMixedTotal);
        if (team && col != ColMixedTotal && total.contains(QLatin1Char('-'))) {
            // The cell being edited still holds its old text here, so its new value is taken from
            // the editor and the other part from the grid.
            const QString men = col == ColMixedMen ? m_fgE->editText() : g.text(row, ColMixedMen);
            const QString women = col == ColMixedWomen ? m_fgE->editText() : g.text(row, ColMixedWomen);
            MsgBoxEx(EntryLimit::mixedTeamPartsMessage(total, men, women, m_caption), MsgInformation, MsgTitleNote);
        }
    }
    (void)cancel;
}

// Sends the finished edit to the method for its kind of column. Selection and concurrent boxes are
// handled first, as they do not depend on a comparison of texts.
void frmXMXZ::afterEdit(int row, int col)
{
    GridModel &g = m_fgE->model();
    bool ok = true;
    if (col == ColMenSel || col == ColWomenSel || col == ColMixedSel) {
        selectionEdited(row, col);
        return;
    }
    if (col == ColConcurrent) {
        concurrentEdited(row);
        return;
    }
    if (col == ColMedal) {
        // The coefficient belongs to the row, so it is stored through whichever of the row's
        // events is selected.
        ok = m_events.setMedalCoefficient(m_gID, anyHeldEvent(row), g.text(row, col));
    } else if (g.text(row, col) == m_editStartText && g.check(row, col) == GridCheck::None) {
        return;
    } else if (xmxzRuleCol(col)) {
        ruleBoxEdited(row, col);
        return;
    } else if (xmxzMultiplierCol(col)) {
        multiplierEdited(row, col);
        return;
    } else {
        limitEdited(row, col);
        return;
    }
    if (!ok)
        showFailure(QStringLiteral("AE"));
}

// The multiplier changes the points, so it goes through changePoints rather than straight into the
// store.
void frmXMXZ::multiplierEdited(int row, int col)
{
    const int eventID = eventIdAt(row, col);
    if (changePoints(m_events.multiplierChange(m_gID, eventID, m_fgE->model().text(row, col)), QStringLiteral("AE")))
        return;
    // Declined or failed: the cell shows the multiplier stored.
    if (const std::optional<GroupEventSettings> stored = m_events.settingsOf(m_gID, eventID))
        m_fgE->model().setText(row, col, xmxzFactorText(stored->jfBS));
}

// Stores an entry limit, bringing the mixed block's three cells into one text first.
void frmXMXZ::limitEdited(int row, int col)
{
    GridModel &g = m_fgE->model();
    const int eventID = eventIdAt(row, col);
    QString text;
    if (col == ColMixedTotal || col == ColMixedMen || col == ColMixedWomen) {
        // After an edit of one part the total is worked out anew from both parts, before the three
        // cells are joined for storing. An edited total is taken as it stands.
        if (col != ColMixedTotal)
            g.setText(row, ColMixedTotal,
                      EntryLimit::mixedTotalAfterPart(g.text(row, ColMixedTotal), g.text(row, ColMixedMen),
                                                      g.text(row, ColMixedWomen)));
        text = EntryLimit::mixedText(g.text(row, ColMixedTotal), g.text(row, ColMixedMen), g.text(row, ColMixedWomen));
    } else {
        text = g.text(row, col);
        // Among the columns that get here, 4 is the men's limit and 8 the women's; the result
        // picks the group's limit for that sex.
        const int sex = col == 4 ? 0 : 1;
        // An event limit that repeats the group's own adds nothing: with a group limit of 2, a
        // typed 2 is announced, emptied and stored as no limit. Team events are not compared.
        if (!teamRow(row) && !text.isEmpty() && EntryLimit::sameAsGroupLimit(text, m_eLRS[sex])) {
            MsgBoxEx(EntryLimit::sameAsGroupMessage(), MsgInformation, MsgTitleNote);
            g.setText(row, col, QString());
            text.clear();
        }
    }
    if (!m_events.setLimit(m_gID, eventID, text))
        showFailure(QStringLiteral("AE"));
}

// Selects or unselects one event. The box has already changed when this runs, so every refusal or
// failure has to set it back by hand.
void frmXMXZ::selectionEdited(int row, int col)
{
    GridModel &g = m_fgE->model();
    // The optional holds a value because afterEdit calls this for the three selection columns
    // alone.
    const SexBlock block = *xmxzBlockOfCol(col);
    const int eventID = eventIdAt(row, col);
    const QString caption = GroupEvents::sexWord(block) + QLatin1Char(' ') + g.text(row, ColName);
    if (g.check(row, col) == GridCheck::Checked) {
        // No value is a failed read, an empty text means the event may be chosen, and any other
        // text names the event that stands in its way.
        const std::optional<QString> holder = m_events.familyHolder(m_gID, eventID);
        if (!holder) {
            showFailure(QStringLiteral("AE"));
            g.setCheck(row, col, GridCheck::Unchecked);
            return;
        }
        if (!holder->isEmpty()) {
            MsgBoxEx(GroupEvents::familyRefusal(caption, *holder), MsgInformation, MsgTitleNote);
            g.setCheck(row, col, GridCheck::Unchecked);
            return;
        }
        const QString medal = g.text(row, ColMedal);
        // A newly selected event takes over the row's shared values, so it agrees with the blocks
        // selected before it. An empty medal cell means the factor 1.
        const double jpXS = medal.isEmpty() ? 1 : medal.toDouble();
        if (!m_events.select(m_gID, eventID, jpXS, g.check(row, ColConcurrent) == GridCheck::Checked)) {
            showFailure(QStringLiteral("AE"));
            g.setCheck(row, col, GridCheck::Unchecked);
            return;
        }
        // The cells are filled from the store, so they show what is now held for the event, not
        // what the grid assumes.
        if (const std::optional<GroupEventSettings> s = m_events.settingsOf(m_gID, eventID))
            showSettings(row, block, *s);
        countSelected(block, 1);
        return;
    }
    // Refused while the event has run, asked when it has entries: the logic shows its boxes.
    if (!m_events.unselect(m_gID, eventID, teamRow(row))) {
        // A false result can be a refusal or a database failure; a valid error tells them apart,
        // and just the failure gets a message here.
        if (m_events.lastError().isValid())
            showFailure(QStringLiteral("AE"));
        g.setCheck(row, col, GridCheck::Checked);
        return;
    }
    // The shared medal and concurrent cells are left alone, since another block of the row may
    // still be selected.
    clearBlock(row, block);
    countSelected(block, -1);
}

// Turning the mark on needs two confirmations in a row, with No as the default button, and a
// single No clears the box again. Turning it off asks nothing.
void frmXMXZ::concurrentEdited(int row)
{
    GridModel &g = m_fgE->model();
    const bool on = g.check(row, ColConcurrent) == GridCheck::Checked;
    if (on) {
        for (const QString &title : {MsgTitleNote, QStringLiteral("再次确认")}) {
            if (MsgBoxEx(GroupEvents::concurrentQuestion(), MsgYesNo | MsgQuestion | MsgDefaultButton2, title) != MsgYes) {
                g.setCheck(row, ColConcurrent, GridCheck::Unchecked);
                return;
            }
        }
    }
    // Written through one selected event of the row, as the mark is shared by its blocks.
    if (!m_events.setConcurrent(m_gID, anyHeldEvent(row), on))
        showFailure(QStringLiteral("AE"));
}

// Looks for a selected event in the order men, women, mixed. Mixed is also the answer when none is
// selected, so call it only where editAllowed has let the edit through.
int frmXMXZ::anyHeldEvent(int row) const
{
    const GridModel &g = m_fgE->model();
    SexBlock block = SexBlock::Mixed;
    if (g.check(row, ColMenSel) == GridCheck::Checked)
        block = SexBlock::Men;
    else if (g.check(row, ColWomenSel) == GridCheck::Checked)
        block = SexBlock::Women;
    return GroupEvents::eventIdOf(g.rowData(row).toInt(), block);
}

// ---- The own rule of an event ------------------------------------------------------------

void frmXMXZ::ruleBoxEdited(int row, int col)
{
    // Checking the box opens the rule panel; clearing it drops the event's own rule and keeps the
    // text for a moment in case the click was the first half of a double-click.
    const int eventID = eventIdAt(row, col);
    if (m_fgE->model().check(row, col) == GridCheck::Checked) {
        // The second click of a double-click checks the box its first click cleared.
        restoreClearedRule(row, col);
        // The panel opens whether or not a cleared rule was restored; for a first rule there was
        // nothing to restore.
        ShowEventScoring(row, col);
        return;
    }
    // Read before the change, because afterwards the store no longer has the text that
    // restoreClearedRule needs.
    const std::optional<GroupEventSettings> before = m_events.settingsOf(m_gID, eventID);
    if (!changePoints(m_events.ruleChange(m_gID, eventID, QString()), QStringLiteral("AE"))) {
        // The event keeps its own rule.
        m_fgE->model().setCheck(row, col, GridCheck::Checked);
        return;
    }
    m_clearedRule = ClearedRule{m_gID, row, col, before ? before->epScore : QString(), {}};
    // The clock starts after changePoints has returned, so time spent on its questions does not
    // use up the double-click interval.
    m_clearedRule.since.start();
}

// Puts back a rule cleared by the first click of a double-click. The group, row and column must be
// the same, the text not empty, and the time within the system's double-click interval.
bool frmXMXZ::restoreClearedRule(int row, int col)
{
    ClearedRule &cleared = m_clearedRule;
    const bool recent = cleared.since.isValid()
                        && cleared.since.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (!recent || cleared.gID != m_gID || cleared.row != row || cleared.col != col || cleared.text.isEmpty())
        return false;
    // The text is copied out and the record reset before the change is tried, so a cleared rule is
    // offered back once, even if storing it fails.
    const QString text = cleared.text;
    cleared = ClearedRule{};
    if (!changePoints(m_events.ruleChange(m_gID, eventIdAt(row, col), text), QStringLiteral("DblClick")))
        return false;
    m_fgE->model().setCheck(row, col, GridCheck::Checked);
    return true;
}

// Opens the panel on a double-click whichever way the clicks left the box: still checked, or
// cleared and now restored. If afterEdit has opened the panel already, the test for its visibility
// stops a second opening.
void frmXMXZ::ruleDoubleClicked()
{
    const int row = m_fgE->row();
    const int col = m_fgE->col();
    if (row < FirstEventRow || !xmxzRuleCol(col) || !m_fraFDC->isHidden())
        return;
    const GridCheck box = m_fgE->model().check(row, col);
    if (box == GridCheck::Checked || (box == GridCheck::Unchecked && restoreClearedRule(row, col)))
        ShowEventScoring(row, col);
}

void frmXMXZ::ShowEventScoring(int row, int col)
{
    // Group list and grid stay disabled while the panel is open, so m_gID, m_ruleRow and m_ruleCol
    // still name the same event when cmdOKClick stores the rule.
    m_cpG->setEnabled(false);
    m_fgE->setEnabled(false);
    m_ruleRow = row;
    m_ruleCol = col;
    const std::optional<GroupEventSettings> stored = m_events.settingsOf(m_gID, eventIdAt(row, col));
    if (!stored)
        showFailure(QStringLiteral("ShowEventScoring"));
    // Both the event's rule and the group's are handed over; after a failed read the event counts
    // as having none.
    m_rulePane->load(GroupEvents::panelRule(stored ? stored->epScore : QString(), m_groupRule));
    m_lbEvent->setText(captionAt(row, col));
    // Placed after the caption is set, since the size of the panel depends on its text.
    placeRulePanel(row, col);
    m_fraFDC->show();
    m_fraFDC->raise();
    m_cmdOK[0]->setFocus();
}

// Positions the panel next to the given cell and keeps it inside the window. It is called again
// after a resize, when the columns have moved.
void frmXMXZ::placeRulePanel(int row, int col)
{
    m_fraFDC->adjustSize();
    const QSize size = m_fraFDC->size();
    // Cell rectangles count from the grid's viewport, while the panel is moved in window
    // coordinates; the origin is the difference.
    const QPoint origin = m_fgE->viewport()->mapTo(this, QPoint(0, 0));
    // Beside the block's own columns: right of the men's and women's rule columns, left of the
    // mixed one, so that the event's row stays in sight.
    int left = origin.x();
    // For the mixed rule the panel's right edge meets the left edge of the rule column, as the
    // women's part before it has the same design width of 555. For men, column 5 + 2 is the first
    // women's column; for women, 9 + 2 is the first mixed one.
    if (col == ColMixedRule)
        left += m_fgE->cellRect(row, ColMixedWomen).left() + m_fgE->cellRect(row, col).width() - size.width();
    else
        left += m_fgE->cellRect(row, col + 2).left();
    int top = origin.y() + m_fgE->cellRect(row, col).top();
    const int gridBottom = m_fgE->geometry().bottom();
    // A panel that would hang below the grid is pushed up: a height of 300 at 500 over a bottom of
    // 700 moves to 400.
    if (top + size.height() > gridBottom)
        top = gridBottom - size.height();
    // The inner max keeps the upper bound from falling below 0 when the panel is larger than the
    // window; std::clamp requires ordered bounds.
    left = std::clamp(left, 0, std::max(0, width() - size.width()));
    top = std::clamp(top, 0, std::max(0, height() - size.height()));
    m_fraFDC->move(left, top);
}

// Ends the rule panel. Index 0 stores the rule, index 1 leaves the stored one; either way the box
// is matched to the result and the grid is released.
void frmXMXZ::cmdOKClick(int index)
{
    if (m_fraFDC->isHidden())
        return;
    // A points edit still open is committed with 确定 (a refused one keeps the panel open) and
    // dropped with 取消.
    if (!m_rulePane->fgMC()->finishEdit(index == 0))
        return;
    const int eventID = eventIdAt(m_ruleRow, m_ruleCol);
    QString result;
    bool readable = true;
    if (index == 0) {
        // An empty text means the rule equals the group's, so the event keeps none of its own. The
        // message says so and the empty text is stored.
        result = m_rulePane->rule().eventTextAgainst(m_groupRule);
        if (result.isEmpty())
            MsgBoxEx(GroupEvents::sameRuleMessage(), MsgInformation, MsgTitleNote);
        if (!changePoints(m_events.ruleChange(m_gID, eventID, result), QStringLiteral("cmdOK")))
            readable = false;
    }
    // After 取消, and after a change that was declined or failed, the result is read back from the
    // store.
    if (index != 0 || !readable) {
        // The box shows what the database holds.
        const std::optional<GroupEventSettings> stored = m_events.settingsOf(m_gID, eventID);
        result = stored ? stored->epScore : QString();
    }
    // The box was checked when the panel opened, so it needs a change only when no own rule
    // remains.
    if (result.isEmpty())
        m_fgE->model().setCheck(m_ruleRow, m_ruleCol, GridCheck::Unchecked);
    // The grid is enabled before it is given the focus, because a disabled widget cannot take it.
    m_fgE->setEnabled(true);
    m_cpG->setEnabled(true);
    m_fgE->setFocus();
    m_fraFDC->hide();
}

// ---- Size ------------------------------------------------------------------------------------

void frmXMXZ::resizeEvent(QResizeEvent *event)
{
    // Rescales the columns and moves an open rule panel along with its cell.
    QWidget::resizeEvent(event);
    if (isMinimized() || m_resizing)
        return;
    // Moving the window or changing the columns can lead back into this method; the flag ends such
    // a nested call at once.
    m_resizing = true;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen && !isMaximized() && !isFullScreen()) {
        const QRect area = screen->availableGeometry();
        // A window taller than nine tenths of the screen goes to the top edge, so its lower part
        // stays in view: on 1000 pixels that starts at a height of 901.
        if (frameGeometry().height() > area.height() * 9 / 10 && frameGeometry().top() > area.top())
            move(x(), area.top());
    }
    scaleColumns();
    if (!m_fraFDC->isHidden())
        placeRulePanel(m_ruleRow, m_ruleCol);
    m_resizing = false;
}

// Stretches or shrinks the columns to the grid's width. Scaling always starts from the design
// widths, so rounding does not build up over repeated resizes.
void frmXMXZ::scaleColumns()
{
    // The columns share the grid's width in the proportions of their design widths.
    int designTotal = 0;
    for (int c = 0; c < ColumnCount; ++c)
        if (c != ColMedal)
            designTotal += kXmxzColumns[c].width;
    // The design widths total 11985 twips, so a grid of 12465 gives a scale of 1 and one of 24450
    // a scale of 2, turning a 555 column into 1110. A grid no wider than the margin leaves the
    // columns as they are.
    const double scale = double(pixelsToTwips(m_fgE->width()) - kXmxzGridMarginTwips) / designTotal;
    if (scale <= 0)
        return;
    GridModel &g = m_fgE->model();
    g.setRedraw(false);
    for (int c = 0; c < ColumnCount; ++c)
        if (c != ColMedal)
            g.setColWidth(c, int(std::lround(kXmxzColumns[c].width * scale)));
    // A name longer than its column wraps, and its row grows to hold it.
    m_fgE->autoSizeRows(FirstEventRow, g.rows() - 1);
    g.setRedraw(true);
}

// ---- Closing -----------------------------------------------------------------------------

void frmXMXZ::closeEvent(QCloseEvent *event)
{
    // Closing with the rule panel open leaves the rule as it is stored.
    if (!m_fraFDC->isHidden())
        cmdOKClick(1);
    // The open edit is stored before the limits are checked, so the check covers it too.
    m_fgE->finishEdit(true);
    const std::optional<QStringList> malformed = m_events.malformedTeamLimits();
    if (!malformed)
        showFailure(QStringLiteral("Form_Unload"));
    else if (!malformed->isEmpty() && !(m_PCStop && m_PCStop())) {
        // Malformed team limits keep the window open until they are put right, unless PCStop is
        // given and returns true. A failed check is reported but does not hold the window.
        MsgBoxEx(GroupEvents::malformedMessage(*malformed), MsgInformation, MsgTitleNote);
        event->ignore();
        return;
    }
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
}

// Makes the window for the open meet, or returns nullptr without a context or meet database. It
// gets no parent, so its lifetime is up to the caller.
QWidget *newFrmXMXZ(const SetupWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    auto *window = new frmXMXZ(*context.ctx, context.ctx->TheMeetDb->data(), context.PCStop, context.services);
    // Set after construction, which is early enough because building the window and showing the
    // first group make no change of points.
    window->setStandingsChanger(context.changeStandings);
    return window;
}
