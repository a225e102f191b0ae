/*
 * Lets the operator enter one unit's athletes and events in a grid, for one main group at a time.
 * Choosing a group rebuilds the grid and the unit list, and choosing a unit loads its rows and
 * officials; edits, ticks and pastes then go through the sheet or the SignUpForm, which share the
 * grid's model. m_busy silences the change handlers while code fills the controls, and m_markedRow
 * remembers which row carries the current marker. The caller's window is hidden while the form is
 * open and shown again by closeEvent.
 */
#include "entries/ui/frmsignup.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "documents/gridprint.h"
#include "entries/signcolumns.h"
#include "entries/ui/frmsigncol.h"
#include "meetdb/bmlimit.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The grid's key events carry character codes: Ctrl+V arrives as 22 because V is the 22nd letter.
constexpr int kSignUpKeyEnter = 13;
constexpr int kSignUpKeyBackspace = 8;
constexpr int kSignUpKeyCtrlV = 22;
// Compared with cp936Length: in code page 936 a Chinese character takes two bytes, so a name holds
// 13 of them or 26 ASCII letters.
constexpr int kSignUpNameBytes = 26;
// The least height of the form (twips).
constexpr int kSignUpMinHeight = 8000;
// Room the grid's header row and label column get beyond their text (twips).
constexpr int kSignUpHeaderPad = 80;
constexpr int kSignUpCellPad = 120;

QPointer<frmSignUp> &signUpInstance()
{
    // The QPointer turns null when the form is destroyed, so the next call of openFrmSignUp builds
    // a new one without any clean-up here.
    static QPointer<frmSignUp> form;
    return form;
}

QRect signUpWorkArea(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // The available geometry leaves out task bars and docks; the fixed size stands in when there
    // is no screen at all.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// Keeps one sign-up form at a time. When one is open it is brought to the front as it stands, and
// the group, unit and caller given in the second call are not applied. Returns nullptr when the
// form could not load its groups; the reason has been shown by then.
frmSignUp *openFrmSignUp(AppContext &ctx, DataAccess &da, WindowServices *services, SignUpCaller &caller,
                         const QString &groupName, const QString &teamName, StandingsChanger changeStandings)
{
    if (frmSignUp *open = signUpInstance()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    QWidget *callerWindow = caller.signUpCallerWindow();
    auto *form = new frmSignUp(ctx, da, services, &caller, groupName, teamName);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->sheet().setStandingsChanger(std::move(changeStandings));
    // The constructor has already tried to load the groups. Checking here, before the caller's
    // window is hidden, leaves that window on the screen after a failure.
    if (!form->loaded()) {
        delete form;
        return nullptr;
    }
    signUpInstance() = form;
    // Done while the caller's window is still visible, since its frame gives the size and position
    // for the new form.
    form->placeForCaller(callerWindow);
    form->show();
    callerWindow->hide();
    return form;
}

// The order of the steps matters: the SignUpForm works on the grid's model and so needs
// buildControls first, and the signals are connected before fillGroups, so that the first choice
// of group and unit already runs through the handlers. Without a caller the form is not widened
// for its grid and has no window to return to.
frmSignUp::frmSignUp(AppContext &ctx, DataAccess &da, WindowServices *services, SignUpCaller *caller,
                     const QString &groupName, const QString &teamName, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_da(da), m_services(services), m_caller(caller),
      m_callerWindow(caller ? caller->signUpCallerWindow() : nullptr), m_groupName(groupName), m_teamName(teamName)
{
    setWindowTitle(QStringLiteral("澄川田径运动会管理系统__报名表录入"));
    m_print = [this](GridModel &grid, const QString &pdName, const QString &tBefore) {
        if (!m_ctx.TheMeetDb)
            return;
        MeetDb &db = *m_ctx.TheMeetDb;
        // The meet gets the grid only for the length of the print call. The pointer is cleared
        // afterwards because the grid belongs to this form and goes away with it.
        db.C1Flex = &grid;
        PrintC1FlexGrid(db, m_ctx, pdName, QString(), QStringLiteral("A4"), 15, tBefore);
        db.C1Flex = nullptr;
    };
    buildControls();
    m_form = std::make_unique<SignUpForm>(da, ctx, m_fgS->model());
    layOut();
    if (m_services)
        m_services->InitFormUI(this, QStringLiteral("034 报名_报名录入"), QString(), m_imgV, nullptr);

    connect(m_fgS, &GridView::afterRowColChange, this, &frmSignUp::cellChanged);
    connect(m_fgS, &GridView::beforeEdit, this, &frmSignUp::beforeEdit);
    connect(m_fgS, &GridView::validateEdit, this, &frmSignUp::validateEdit);
    connect(m_fgS, &GridView::afterEdit, this, &frmSignUp::afterEdit);
    connect(m_fgS, &GridView::keyPress, this, &frmSignUp::keyPress);
    connect(m_fgS, &GridView::keyPressEdit, this, &frmSignUp::keyPressEdit);
    // The test and special-recruit ticks take one click, as check boxes do (a double click is
    // that click); every other cell changes on a double click.
    const auto isTick = [](int col) { return col == SignCol::Test || col == SignCol::Special; };
    connect(m_fgS, &GridView::clicked, this, [this, isTick] {
        if (isTick(m_fgS->col()))
            doubleClickCell(m_fgS->row(), m_fgS->col());
    });
    connect(m_fgS, &GridView::doubleClicked, this, [this, isTick] {
        if (!isTick(m_fgS->col()))
            doubleClickCell(m_fgS->row(), m_fgS->col());
    });
    connect(m_fgS, &GridView::afterScroll, this, [this](int oldTop, int, int, int) {
        GridKeepRow(*m_fgS, oldTop);
        placeRowVisibleButton();
    });
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmSignUp::printForm);
    connect(m_cmdSignCol, &QPushButton::clicked, this, &frmSignUp::designColumns);
    connect(m_cmdDelAth, &QPushButton::clicked, this, &frmSignUp::deleteAthlete);
    connect(m_cmdNewTeam, &QPushButton::clicked, this, &frmSignUp::addNewUnit);
    connect(m_txtNT, &QLineEdit::returnPressed, this, &frmSignUp::addNewUnit);
    connect(m_cmdRowVisible, &QPushButton::clicked, this, &frmSignUp::showRowHiding);
    connect(m_fraRowVisibleOK, &QPushButton::clicked, this, &frmSignUp::applyRowHiding);

    // A grouped first round that has no start list yet holds no draw to keep.
    QString error;
    // Runs before the first group is loaded. A failure is reported and the form goes on opening.
    if (!sheet().drawnHeats().resetUndrawnFirstRounds(&error))
        MsgBoxEx(msgLines({QStringLiteral("读取已分组的项目失败！"), error}), MsgCritical, QStringLiteral("错误"));
    fillGroups();
}

frmSignUp::~frmSignUp() = default;

// ---- Set-up ------------------------------------------------------------------------------

void frmSignUp::buildControls()
{
    const char16_t *const captions[8] = {u"团长：", u"领队：", u"医生：", u"教练：", u"组别：", u"单位：", u"新单位名：",
                                         u"隐藏 以下勾选"};
    // Labels 0 to 3 share their index with the officials boxes in m_txt; 4 and 5 belong to the two
    // combo boxes; 6 and 7 are moved into their own frames further down.
    for (int i = 0; i < 8; ++i)
        m_lb[i] = new QLabel(QString::fromUtf16(captions[i]), this);
    m_cpG = new ComboPro(this);
    m_cpT = new ComboPro(this);
    for (int i = 0; i < SignOfficialCount; ++i) {
        m_txt[i] = new QLineEdit(this);
        // The filter follows the focus, so that a box is stored when it is left, and checks typed
        // and pasted text before the box takes it.
        m_txt[i]->installEventFilter(this);
    }
    // The doctor is not asked for.
    m_lb[2]->hide();
    // The box keeps its place in the array although it is hidden: the index is also the
    // SignOfficial value, and unitChanged still fills the box.
    m_txt[2]->hide();

    m_cmdPrint = new QPushButton(QStringLiteral("打印"), this);
    m_cmdPrint->setToolTip(QStringLiteral("打印报名表"));
    m_cmdSignCol = new QPushButton(QStringLiteral("设计"), this);
    m_cmdSignCol->setToolTip(QStringLiteral("设计运动员可选信息"));
    m_cmdDelAth = new QPushButton(QStringLiteral("删除"), this);
    m_cmdDelAth->setToolTip(QStringLiteral("删除当前队员"));
    m_imgV = new QToolButton(this);
    m_imgV->hide();

    m_fraNteam = new QGroupBox(QStringLiteral("新增参赛单位"), this);
    m_lb[6]->setParent(m_fraNteam);
    m_txtNT = new QLineEdit(m_fraNteam);
    // The limit counts characters, not bytes, so 16 Chinese characters fit as well as 16 letters.
    m_txtNT->setMaxLength(16);
    m_cmdNewTeam = new QPushButton(QStringLiteral("确定"), m_fraNteam);
    auto *nt = new QHBoxLayout(m_fraNteam);
    nt->addWidget(m_lb[6]);
    nt->addWidget(m_txtNT, 1);
    nt->addWidget(m_cmdNewTeam);
    m_fraNteam->hide();

    m_fgS = new GridView(this);
    m_fgS->setEditable(true);
    // Whose row it is stays in view while the event columns scroll by.
    m_fgS->setFrozenCols(SignCol::Name + 1);

    // A child of the viewport, so the rectangle from cellRect can be used for its geometry without
    // conversion.
    m_cmdRowVisible = new QPushButton(QStringLiteral("显示隐藏"), m_fgS->viewport());
    m_cmdRowVisible->hide();
    // Not put into a layout: the frame floats above the grid and placeRowVisibleButton moves it.
    m_fraRowVisible = new QFrame(this);
    m_fraRowVisible->setFrameShape(QFrame::StyledPanel);
    m_fraRowVisible->setAutoFillBackground(true);
    m_fraRowVisible->setToolTip(QStringLiteral("显示隐藏"));
    m_lb[7]->setParent(m_fraRowVisible);
    m_fraRowVisibleOK = new QPushButton(QStringLiteral("确定"), m_fraRowVisible);
    auto *rv = new QVBoxLayout(m_fraRowVisible);
    rv->addWidget(m_lb[7]);
    // The check boxes are inserted later between the label at index 0 and this stretch, which is
    // why buildRowHiding counts from 1.
    rv->addStretch();
    rv->addWidget(m_fraRowVisibleOK, 0, Qt::AlignHCenter);
    m_fraRowVisible->hide();
}

void frmSignUp::layOut()
{
    auto *fields = new QGridLayout;
    fields->addWidget(m_lb[4], 0, 0);
    fields->addWidget(m_cpG, 0, 1);
    fields->addWidget(m_lb[5], 0, 2);
    fields->addWidget(m_cpT, 0, 3);
    fields->addWidget(m_lb[0], 0, 4);
    fields->addWidget(m_txt[0], 0, 5);
    fields->addWidget(m_lb[1], 0, 6);
    fields->addWidget(m_txt[1], 0, 7);
    fields->addWidget(m_lb[2], 0, 8);
    fields->addWidget(m_txt[2], 0, 9);
    fields->addWidget(m_lb[3], 1, 4);
    // The coaches' box spans the columns 5 to 9, below the boxes of the other officials.
    fields->addWidget(m_txt[3], 1, 5, 1, 5);
    fields->setColumnStretch(7, 1);
    m_cpG->setMinimumWidth(twipsToPixels(1500));
    m_cpT->setMinimumWidth(twipsToPixels(1500));
    m_txt[0]->setMinimumWidth(twipsToPixels(1400));
    m_txt[1]->setMinimumWidth(twipsToPixels(1400));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_imgV);
    buttons->addWidget(m_cmdPrint);
    buttons->addWidget(m_cmdSignCol);
    buttons->addWidget(m_cmdDelAth);

    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addSpacing(twipsToPixels(100));
    top->addLayout(buttons);

    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(m_fraNteam, 0, Qt::AlignLeft);
    all->addWidget(m_fgS, 1);
    // On a low screen the work area wins over the wished minimum; otherwise the window could not
    // be made to fit.
    setMinimumHeight(std::min(twipsToPixels(kSignUpMinHeight), signUpWorkArea(this).height()));
}

// ---- Groups and units --------------------------------------------------------------------

void frmSignUp::fillGroups()
{
    QString error;
    const auto groups = m_form->mainGroups(&error);
    if (!groups) {
        MsgBoxEx(msgLines({QStringLiteral("组别读取失败！"), error}), MsgCritical, QStringLiteral("错误"));
        return;
    }
    if (groups->isEmpty()) {
        MsgBoxEx(QStringLiteral("无组别设置，请进入“组别设置”设置比赛组别！"), MsgInformation, MsgTitleNote);
        return;
    }
    // Set only when there is at least one group. openFrmSignUp discards a form that was not
    // loaded, and closeEvent stores the next temporary number only for a loaded one.
    m_loaded = true;
    // The first group is taken when the name asked for is not in the list.
    int chosen = 0;
    for (const SignUpGroup &group : *groups) {
        m_cpG->AddItem(group.gName);
        m_cpG->setItemData(m_cpG->ListCount() - 1, group.GgID);
        if (group.gName == m_groupName)
            chosen = m_cpG->ListCount() - 1;
    }
    // Connected after the list is filled, so adding the items does not set off groupChanged.
    connect(m_cpG, &ComboPro::Change, this, &frmSignUp::groupChanged);
    connect(m_cpT, &ComboPro::Change, this, &frmSignUp::unitChanged);
    m_cpG->setListIndex(chosen);
    // Setting the index normally runs groupChanged, which leaves at least the "新增单位" item in the
    // unit list. An empty list therefore shows that no Change arrived, as when the index already
    // had that value, and the group is loaded directly.
    if (m_cpT->ListCount() == 0)
        groupChanged();
}

// BuildSignGrid for the chosen main group, then its units.
void frmSignUp::groupChanged()
{
    const int index = m_cpG->ListIndex();
    if (index < 0)
        return;
    // An open editor is ended first, because its cell is about to be replaced by the new grid.
    m_fgS->finishEdit(true);
    m_busy = true;
    // The remembered row belongs to the old grid; keeping it could make markRow clear a cell of
    // the new one.
    m_markedRow = -1;
    QString error;
    if (!sheet().chooseGroup(m_cpG->ItemData(index), SignGridMode::Entry, &error))
        MsgBoxEx(msgLines({QStringLiteral("报名表读取失败！"), error}), MsgCritical, QStringLiteral("错误"));
    // Remembered after the choice, as m_teamName is for the unit, so that fillUnits can offer the
    // same unit again in the new group.
    m_groupName = m_cpG->Text();
    fitRows();
    buildRowHiding();
    if (m_caller)
        widenForGrid();
    m_busy = false;
    fillUnits();
}

void frmSignUp::fillUnits()
{
    // Clearing and filling the list may raise Change, and unitChanged must not load a unit from a
    // half-filled list.
    m_busy = true;
    m_cpT->Clear();
    QString error;
    const auto units = sheet().unitNames(&error);
    if (!units)
        MsgBoxEx(msgLines({QStringLiteral("参赛单位读取失败！"), error}), MsgCritical, QStringLiteral("错误"));
    // Without a match the first unit is taken. When there are no units, or they could not be read,
    // index 0 is the "新增单位" item and the form asks for a new unit.
    int chosen = 0;
    for (const QString &name : units.value_or(QStringList())) {
        m_cpT->AddItem(name);
        if (name == m_teamName)
            chosen = m_cpT->ListCount() - 1;
    }
    // This item has to stay last: addNewUnit leaves out the last entry when it collects the
    // existing names.
    m_cpT->AddItem(NewUnitItem);
    m_busy = false;
    m_cpT->setListIndex(chosen);
    // If the Change handler ran, the sheet already holds the unit shown. If the index did not
    // change there was no signal, the names differ, and the unit is loaded here.
    if (m_cpT->ListIndex() == chosen && sheet().unitName() != m_cpT->Text())
        unitChanged();
}

// LoadTeamEntries for the chosen unit; "新增单位" offers a new unit instead.
void frmSignUp::unitChanged()
{
    if (m_busy || m_cpT->ListIndex() < 0)
        return;
    m_fgS->finishEdit(true);
    const QString unit = m_cpT->Text();
    // The marker is taken off while the old rows still exist, since the load may change their
    // number and kind.
    markRow(-1);
    m_busy = true;
    m_fgS->setRedraw(false);
    QString error;
    if (!sheet().LoadTeamEntries(unit, &error))
        MsgBoxEx(msgLines({QStringLiteral("读取本单位的报名失败！"), error}), MsgCritical, QStringLiteral("错误"));
    fitRows();
    m_fgS->setRedraw(true);
    m_busy = false;
    // m_teamName is left alone in this branch, so a change of group afterwards goes back to the
    // last real unit. The officials boxes are emptied so that they do not show the previous unit's
    // people.
    if (unit == NewUnitItem) {
        for (QLineEdit *box : m_txt)
            box->clear();
        setUnitControlsEnabled(false);
        m_cmdDelAth->setEnabled(false);
        m_fraNteam->show();
        m_txtNT->setFocus();
        return;
    }
    m_teamName = unit;
    setUnitControlsEnabled(true);
    m_fraNteam->hide();
    const UnitOfficials &o = sheet().officials();
    m_txt[0]->setText(o.TZ);
    m_txt[1]->setText(o.Leader);
    m_txt[2]->setText(o.Doctor);
    m_txt[3]->setText(o.coacher);
    GridModel &g = m_fgS->model();
    if (g.rows() > g.fixedRows()) {
        int row = g.fixedRows();
        // Finds the first visible row, as blocks may be folded or hidden. The search stops at the
        // last row even if that one is hidden too.
        while (row < g.rows() - 1 && g.rowHidden(row))
            ++row;
        // The changes during the load were ignored because of m_busy, and selecting the cell that
        // is already current raises no signal. The handler is called by hand then, with -1 as the
        // old position, so the marker and the header colour are set.
        if (m_fgS->row() == row && m_fgS->col() == SignCol::Name)
            cellChanged(-1, -1, row, SignCol::Name);
        else
            m_fgS->select(row, SignCol::Name);
    }
}

// The delete button is left out because it depends on the kind of the current row. The two combo
// boxes stay usable, so the operator can leave "新增单位" by picking another unit.
void frmSignUp::setUnitControlsEnabled(bool on)
{
    for (QLineEdit *box : m_txt)
        box->setEnabled(on);
    m_fgS->setEnabled(on);
    m_cmdPrint->setEnabled(on);
}

// Columns wide enough for what cannot wrap, rows tall enough for the rest: an event column
// holds its header's longest run of letters and digits ("4×100米", "0.914米,") on one line
// (Chinese wraps between any two characters), the birth date and registration number columns
// hold their longest text; then the rows grow to the block labels and the headers.
void frmSignUp::fitRows()
{
    GridModel &g = m_fgS->model();
    const SignGrid sign(g);
    // Measures the longest piece that must stay on one line. With "4×100m接力" the run "4×100m" is
    // measured as a whole, then 接 and 力 each on their own, and the widest of the three counts.
    const auto widestRun = [this](const QString &text, int row, int col) {
        const QFontMetrics fm(m_fgS->cellFont(row, col));
        int widest = 0;
        QString run;
        const auto endRun = [&] {
            widest = std::max(widest, fm.horizontalAdvance(run));
            run.clear();
        };
        for (const QChar c : text) {
            // Characters from U+2E80 on, where the East Asian blocks begin, are treated as places
            // where a line may break.
            const bool wide = c.unicode() >= 0x2E80 && c != QChar(0x00D7);
            if (c.isSpace() || wide) {
                endRun();
                if (wide)
                    widest = std::max(widest, fm.horizontalAdvance(c));
                continue;
            }
            run += c;
        }
        // The text may end inside a run, which no separator has closed yet.
        endRun();
        return widest;
    };
    for (int c = sign.firstEventCol(); c <= sign.lastEventCol(); ++c) {
        // "米" after a number stays with it, as the header reads it.
        QString header = g.text(0, c);
        header.replace(QStringLiteral("米"), QStringLiteral("m"));
        // Columns are only ever widened here, so a repeated call does not narrow what the grid or
        // an earlier call has set.
        g.setColWidth(c, std::max(g.colWidth(c), pixelsToTwips(widestRun(header, 0, c)) + kSignUpCellPad));
    }
    for (const int c : {int(SignCol::Birth), int(SignCol::RegNo)}) {
        // Hidden and zero-width columns are skipped; giving them a width could bring them into
        // view.
        if (g.colHidden(c) || g.colWidth(c) <= 0)
            continue;
        int widest = 0;
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            widest = std::max(widest, QFontMetrics(m_fgS->cellFont(r, c)).horizontalAdvance(g.text(r, c)));
        g.setColWidth(c, std::max(g.colWidth(c), pixelsToTwips(widest) + kSignUpCellPad));
    }
    // Comes after the widths, because they decide where text wraps and so how tall a row must be.
    // The header's extra room is added last, on top of the fitted height.
    m_fgS->autoSizeRows(0, g.rows() - 1);
    if (g.rows() > 0)
        g.setRowHeight(0, g.rowHeight(0) + kSignUpHeaderPad);
}

// One box per sub-group block in the row-hiding frame.
void frmSignUp::buildRowHiding()
{
    // The boxes belong to the previous group's blocks. Deleting a widget also takes it out of its
    // layout, so the new ones can start again at index 1.
    qDeleteAll(m_chkGameSex);
    m_chkGameSex.clear();
    auto *frameLayout = static_cast<QVBoxLayout *>(m_fraRowVisible->layout());
    const QStringList blocks = signSubGroupBlocks(m_fgS->model());
    for (int i = 0; i < blocks.size(); ++i) {
        auto *box = new QCheckBox(QString(blocks[i]).remove(QStringLiteral("\r\n")), m_fraRowVisible);
        // The caption has lost its line breaks, so the label as it stands in the grid is kept
        // beside it; applyRowHiding needs that form to name the block.
        box->setProperty("blockLabel", blocks[i]);
        frameLayout->insertWidget(1 + i, box);
        m_chkGameSex.append(box);
    }
    m_fraRowVisible->hide();
    m_cmdRowVisible->setVisible(!m_chkGameSex.isEmpty());
    placeRowVisibleButton();
}

// The button covers the header cell of the label column; the frame opens beside it.
void frmSignUp::placeRowVisibleButton()
{
    if (m_fgS->model().cols() <= SignCol::Label)
        return;
    const QRect cell = m_fgS->cellRect(0, SignCol::Label);
    const int height = std::min(cell.height(), m_cmdRowVisible->sizeHint().height());
    m_cmdRowVisible->setGeometry(cell.left(), cell.top(), cell.width(), height);
    m_fraRowVisible->adjustSize();
    // The cell is given in viewport coordinates, but the frame is a child of the form, so the
    // point is converted.
    const QPoint at = m_fgS->viewport()->mapTo(this, QPoint(cell.right() + 1, cell.top() + height / 2));
    m_fraRowVisible->move(at);
    m_fraRowVisible->raise();
}

// A form opened from another window is as wide as its grid needs (within the screen).
int frmSignUp::widthForGrid()
{
    const QRect work = signUpWorkArea(this);
    // What the window manager adds around the form; it is 0 as long as the window has no frame
    // yet.
    const int border = std::max(0, frameGeometry().width() - geometry().width());
    const int gridLeft = layout()->contentsMargins().left();
    const int twips = signFormWidth(m_fgS->model(), pixelsToTwips(gridLeft), pixelsToTwips(border), pixelsToTwips(work.width()));
    // Room for the scroll bar is added whether or not it is showing, so its appearance does not
    // cover the last column.
    const int scrollBar = m_fgS->verticalScrollBar() ? m_fgS->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    // Brings the layout up to date first, as the minimum size hint read next depends on it. The
    // screen's width has the last word over both the hint and the grid.
    layout()->activate();
    return std::min(work.width() - border, std::max(minimumSizeHint().width(), twipsToPixels(twips) + scrollBar));
}

// Sets the width to what the columns need, so the form may also become narrower, unlike in
// widenForGrid. A maximized or full-screen window is left as it is.
void frmSignUp::fitToColumns()
{
    if (isMaximized() || isFullScreen())
        return;
    const QRect work = signUpWorkArea(this);
    const int wanted = widthForGrid();
    m_minWidth = wanted;
    // The old minimum must be replaced before the resize, or it would hold back a narrower width.
    setMinimumWidth(wanted);
    resize(wanted, height());
    const int frameW = frameGeometry().width() - geometry().width() + wanted;
    // Centred sideways at the same height: on a work area 1920 wide a frame of 1200 starts 360
    // from the left edge. A frame wider than the area starts at its left edge.
    move(work.left() + std::max(0, (work.width() - frameW) / 2), pos().y());
}

// Used when the group changes: m_minWidth keeps the largest need so far, so switching between
// groups does not make the form shrink and grow. The screen still limits the minimum.
void frmSignUp::widenForGrid()
{
    const QRect work = signUpWorkArea(this);
    const int border = std::max(0, frameGeometry().width() - geometry().width());
    const int wanted = widthForGrid();
    m_minWidth = std::max(m_minWidth, wanted);
    setMinimumWidth(std::min(m_minWidth, work.width() - border));
    if (width() < wanted)
        resize(wanted, height());
}

void frmSignUp::placeForCaller(const QWidget *caller)
{
    const QRect work = signUpWorkArea(this);
    layout()->activate();
    // The form takes the caller's frame (the window manager's border and caption) as its own.
    const QRect frame = caller->frameGeometry();
    const int borderW = std::max(0, frame.width() - caller->width());
    const int borderH = std::max(0, frame.height() - caller->height());
    const int w = std::min(work.width() - borderW, std::max({width(), m_minWidth, minimumSizeHint().width()}));
    // Takes the caller's height, cut to the work area, but not less than the form's minimum. With
    // a minimum of 533, a caller 900 high gives 900 if the screen has room, and one 400 high gives
    // 533.
    const int h = std::max(minimumHeight(), std::min(caller->height(), work.height() - borderH));
    resize(w, h);
    // The top edge lines up with the caller's, but does not go above the work area, where the
    // caption would be out of reach.
    move(work.left() + (work.width() - w - borderW) / 2, std::max(work.top(), frame.top()));
}

void frmSignUp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRowVisibleButton();
}

// ---- The grid ----------------------------------------------------------------------------

void frmSignUp::markRow(int row)
{
    // Moves the current marker to the given row; -1 only removes it. The row for a new athlete has
    // a marker text of its own, so there only the colour changes, while other rows get the text as
    // well.
    GridModel &g = m_fgS->model();
    const SignGrid sign(g);
    // Rows may have gone since the row was remembered, so its index is checked before use.
    if (m_markedRow >= g.fixedRows() && m_markedRow < g.rows()) {
        if (sign.rowKind(m_markedRow) == SignRowKind::NewAthlete)
            g.setForeColor(m_markedRow, SignCol::Marker, std::nullopt);
        else if (g.text(m_markedRow, SignCol::Marker) == SignText::CurrentMarker)
            g.setText(m_markedRow, SignCol::Marker, QString());
    }
    if (row >= g.fixedRows() && row < g.rows()) {
        if (sign.rowKind(row) != SignRowKind::NewAthlete)
            g.setText(row, SignCol::Marker, SignText::CurrentMarker);
        g.setForeColor(row, SignCol::Marker, SignColor::Marker);
    }
    m_markedRow = row;
}

void frmSignUp::cellChanged(int oldRow, int oldCol, int newRow, int newCol)
{
    GridModel &g = m_fgS->model();
    if (m_busy || newRow < g.fixedRows())
        return;
    const SignGrid sign(g);
    // The second test catches calls in which the row number is the same but the marker was
    // dropped, as after a load or a deletion.
    if (newRow != oldRow || m_markedRow != newRow) {
        m_cmdDelAth->setEnabled(sign.rowKind(newRow) == SignRowKind::Athlete);
        markRow(newRow);
    }
    // The header of the current column is coloured too. The column left behind gets its normal
    // colour back: event headers have one of their own, the others return to the default. The old
    // column is checked against the grid because a new group may have fewer columns.
    if (newCol != oldCol) {
        if (oldCol > SignCol::Number && oldCol < g.cols())
            g.setForeColor(0, oldCol, sign.isEventCol(oldCol) ? std::optional<QColor>(SignColor::HeaderText) : std::nullopt);
        if (newCol > SignCol::Number)
            g.setForeColor(0, newCol, SignColor::Marker);
    }
}

// Decides by the kind of row which cells open an editor. Ticks and event cells are refused on all
// rows, as they change through doubleClickCell.
void frmSignUp::beforeEdit(int row, int col, bool *cancel)
{
    const SignGrid sign(m_fgS->model());
    switch (sign.rowKind(row)) {
    case SignRowKind::NewAthlete:
        // Only a name is typed there. Whether the unit may take one more athlete is asked when
        // the name is entered: a question here would take the rest of the typing as its answer.
        *cancel = col != SignCol::Name;
        return;
    case SignRowKind::Team:
        // The remark belongs to the team shown on the row; without one there is none to keep.
        *cancel = col != sign.remarkCol() || sign.rowAthlete(row) == 0;
        return;
    case SignRowKind::Athlete:
        *cancel = col != SignCol::Name && col != SignCol::Birth && col != SignCol::RegNo && col != sign.remarkCol();
        return;
    case SignRowKind::Header:
        *cancel = true;
        return;
    }
}

// The field is saved here and not in afterEdit, because at this point a refusal can still cancel
// the edit. An accepted text may come back altered, and the editor takes that form so the cell
// shows what was accepted.
void frmSignUp::validateEdit(int row, int col, bool *cancel)
{
    const FieldOutcome outcome = sheet().SaveAthleteField(row, col, m_fgS->editText(), FieldSource::Editor);
    if (!outcome.accepted) {
        *cancel = true;
        return;
    }
    m_fgS->setEditText(outcome.text);
}

void frmSignUp::afterEdit(int row, int col)
{
    const SignGrid sign(m_fgS->model());
    // Only a name entered in the new-athlete row goes on; an empty one leaves the row as it was.
    if (col != SignCol::Name || sign.rowKind(row) != SignRowKind::NewAthlete || m_fgS->model().text(row, col).isEmpty())
        return;
    sheet().promoteNewAthleteRow(row);
    // The row changed its kind without a move of the cursor, so cellChanged does not run, and the
    // marker row and the delete button are brought up to date here.
    m_markedRow = row;
    m_cmdDelAth->setEnabled(true);
}

void frmSignUp::keyPress(int *key)
{
    const int row = m_fgS->row();
    const int col = m_fgS->col();
    const SignGrid sign(m_fgS->model());
    // Enter does in these cells what the mouse does. The key is set to 0 so that the grid does not
    // act on it as well.
    if (*key == kSignUpKeyEnter && (col == SignCol::Test || col == SignCol::Special || sign.isEventCol(col))) {
        *key = 0;
        doubleClickCell(row, col);
    } else if (*key == kSignUpKeyCtrlV) {
        *key = 0;
        pasteIntoGrid(QGuiApplication::clipboard()->text());
    }
}

// The name editor takes no more than a name holds.
void frmSignUp::keyPressEdit(int, int col, int *key)
{
    // Backspace and Enter add nothing to the name and pass even when it is full.
    if (col != SignCol::Name || *key == kSignUpKeyBackspace || *key == kSignUpKeyEnter)
        return;
    QLineEdit *line = m_fgS->lineEditor();
    if (!line)
        return;
    const bool paste = *key == kSignUpKeyCtrlV;
    const QString added = paste ? QGuiApplication::clipboard()->text() : QString(QChar(*key));
    // Selected text is subtracted because the input replaces it. A name of 24 bytes takes one more
    // Chinese character (26); the next would make 28 and is dropped, without a message when typed
    // and with one when pasted.
    if (cp936Length(line->text()) + cp936Length(added) - cp936Length(line->selectedText()) <= kSignUpNameBytes)
        return;
    if (paste)
        MsgBoxEx(QStringLiteral("粘贴的内容太长，软件不能接收！"), MsgInformation, MsgTitleNote);
    *key = 0;
}

// Shared by the mouse and the Enter key. The tests run from general to special: a closed event is
// ignored before the new-athlete row asks for a name, and that row is dealt with before any tick
// or entry is changed.
void frmSignUp::doubleClickCell(int row, int col)
{
    GridModel &g = m_fgS->model();
    const SignGrid sign(g);
    if (row < g.fixedRows() || row >= g.rows() || col < 0 || col >= g.cols())
        return;
    // The number column works for whatever kind of row is there, as it folds the block and changes
    // no entry.
    if (col == SignCol::Number) {
        foldSignBlock(g, row);
        return;
    }
    if (sign.isEventCol(col) && !sign.isOpen(row, col))
        return;
    const SignRowKind kind = sign.rowKind(row);
    if (kind == SignRowKind::NewAthlete && col != SignCol::Name) {
        // A row without a name has no athlete to attach a tick or an event to, so the cursor is
        // taken to the name cell.
        MsgBoxEx(QStringLiteral("请先录入队员姓名！"), MsgInformation, MsgTitleNote);
        m_fgS->select(row, SignCol::Name);
        return;
    }
    if ((col == SignCol::Test || col == SignCol::Special) && kind == SignRowKind::Athlete) {
        m_form->toggleAthleteMark(row, col);
        return;
    }
    if (sign.isEventCol(col))
        sheet().toggleEntry(row, col);
}

void frmSignUp::pasteIntoGrid(const QString &text)
{
    const int row = m_fgS->row();
    const int col = m_fgS->col();
    const SignGrid sign(m_fgS->model());
    const SignRowKind kind = sign.rowKind(row);
    // In the new-athlete row a paste must go to the name, because the other fields need an athlete
    // first.
    if (text.isEmpty() || kind == SignRowKind::Team || kind == SignRowKind::Header
        || (kind == SignRowKind::NewAthlete && col != SignCol::Name))
        return;
    if (col == SignCol::Name) {
        // The clipboard may bring several names. The result is the last row filled, or negative
        // when nothing was taken; the cursor then goes to the next new-athlete row, ready for
        // more, or stays on the last name if there is none.
        const int last = m_form->pasteNames(row, text);
        if (last >= 0) {
            const int next = sign.newAthleteRow(last);
            m_fgS->select(next >= 0 ? next : last, SignCol::Name);
        }
        return;
    }
    if (col == SignCol::Birth || col == SignCol::RegNo || col == sign.remarkCol())
        sheet().SaveAthleteField(row, col, text, FieldSource::Paste);
}

// ---- Officials boxes ---------------------------------------------------------------------

bool frmSignUp::eventFilter(QObject *watched, QEvent *event)
{
    for (int i = 0; i < SignOfficialCount; ++i) {
        if (watched != m_txt[i])
            continue;
        switch (event->type()) {
        // Remembered so that closeEvent can store a box that still has the focus.
        case QEvent::FocusIn: m_focusedBox = i; break;
        case QEvent::FocusOut: officialLeft(i); break;
        case QEvent::KeyPress: return officialKey(i, static_cast<QKeyEvent *>(event));
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// True when the key was dealt with here (swallowed or replaced).
bool frmSignUp::officialKey(int index, QKeyEvent *event)
{
    QLineEdit *box = m_txt[index];
    const bool paste = event->matches(QKeySequence::Paste);
    const QString typed = paste ? QGuiApplication::clipboard()->text() : event->text();
    // Keys without a printable character, such as the arrows, Backspace (8) or Enter (13), go on
    // to the box untouched.
    if (!paste && (typed.isEmpty() || typed.at(0).unicode() < 32))
        return false;
    // Without a selection the insertion point is the cursor and the replaced length is 0.
    const int selStart = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    const int selLength = box->hasSelectedText() ? int(box->selectedText().size()) : 0;
    const SignOfficialKey key = signOfficialKey(SignOfficial(index), box->text(), selStart, selLength, typed, paste);
    if (key.tooLongPaste)
        MsgBoxEx(QStringLiteral("粘贴的字符串太长！"), MsgInformation, MsgTitleNote);
    if (key.swallow)
        return true;
    // A replaced character and every paste are inserted here, and true keeps the original event
    // from reaching the box and adding the text twice. An accepted, unchanged key returns false
    // and is typed normally.
    if (paste || key.insert != typed) {
        box->insert(key.insert);
        return true;
    }
    return false;
}

void frmSignUp::officialLeft(int index)
{
    // Closing the form can reach this both from closeEvent and from the loss of focus. The first
    // call resets m_focusedBox, so the second finds no match and does not store again.
    if (m_focusedBox != index)
        return;
    m_focusedBox = -1;
    QLineEdit *box = m_txt[index];
    const QString text = signOfficialText(box->text());
    if (box->text() != text)
        box->setText(text);
    // With no unit loaded, or with "新增单位" chosen, there is no unit the official could belong to.
    if (!sheet().unitName().isEmpty() && sheet().unitName() != NewUnitItem)
        m_form->storeOfficial(SignOfficial(index), text);
}

// ---- Buttons -----------------------------------------------------------------------------

void frmSignUp::deleteAthlete()
{
    const int row = m_fgS->row();
    GridModel &g = m_fgS->model();
    const SignGrid sign(g);
    if (row < g.fixedRows() || sign.rowKind(row) != SignRowKind::Athlete)
        return;
    m_fgS->finishEdit(false);
    // The question (or the refusal naming his results) is the sheet's.
    if (sheet().deleteAthleteAt(row)) {
        // The marked row is gone and its index now belongs to another row, which markRow must not
        // treat as the old one.
        m_markedRow = -1;
        // The row below moves up to the same index. After deleting row 11 of 12 (counted from 0),
        // 11 rows remain and min(11, 10) selects row 10.
        const int next = std::min(row, g.rows() - 1);
        // The same index raises no change signal although another row stands there now, so the
        // handler is called directly.
        if (m_fgS->row() == next)
            cellChanged(-1, m_fgS->col(), next, m_fgS->col());
        else
            m_fgS->select(next, m_fgS->col());
    }
    m_fgS->setFocus();
}

void frmSignUp::addNewUnit()
{
    QStringList units;
    // The last item is "新增单位", not a unit: a list of four items gives three names.
    for (int i = 0; i + 1 < m_cpT->ListCount(); ++i)
        units << m_cpT->List(i);
    SignNewUnitCheck check;
    const auto name = m_form->addUnit(m_txtNT->text(), units, &check);
    // When the name is refused, the check tells whether to empty the box and whether to put the
    // cursor back in it.
    if (!name) {
        if (check.clearBox)
            m_txtNT->clear();
        if (check.focusBox)
            m_txtNT->setFocus();
        return;
    }
    m_txtNT->clear();
    // Set before the list is rebuilt, so that fillUnits picks the new unit; loading it hides the
    // frame again.
    m_teamName = *name;
    fillUnits();
}

void frmSignUp::printForm()
{
    m_fgS->finishEdit(true);
    // The line is made from the boxes as they read now, without the doctor at index 2.
    const QString line = signOfficialsLine(m_txt[0]->text(), m_txt[1]->text(), m_txt[3]->text());
    m_form->printForm(line, m_print);
}

void frmSignUp::designColumns()
{
    m_fgS->finishEdit(true);
    frmSignCol dialog(m_da, m_services, this);
    dialog.exec();
    // The dialog was given the same services, so this form is named as the current one again after
    // it closes.
    if (m_services)
        m_services->setCurForm(this);
    // Applied however the dialog was closed, with the settings read anew. The rows are fitted
    // before the form, whose width follows from the column widths.
    ApplySignColumns(m_fgS->model(), BmLimit::read(m_da));
    fitRows();
    fitToColumns();
}

void frmSignUp::showRowHiding()
{
    m_fgS->finishEdit(true);
    // Nothing else is to change the grid while blocks are being chosen. The button that opens the
    // frame is a child of the grid's viewport and is disabled along with it; applyRowHiding turns
    // the controls on again.
    for (QWidget *w : {static_cast<QWidget *>(m_txt[0]), static_cast<QWidget *>(m_txt[1]), static_cast<QWidget *>(m_txt[3]),
                       static_cast<QWidget *>(m_fgS), static_cast<QWidget *>(m_cmdPrint), static_cast<QWidget *>(m_cmdDelAth)})
        w->setEnabled(false);
    placeRowVisibleButton();
    m_fraRowVisible->show();
    m_fraRowVisible->raise();
    if (!m_chkGameSex.isEmpty())
        m_chkGameSex.first()->setFocus();
}

void frmSignUp::applyRowHiding()
{
    QSet<QString> hidden;
    // A ticked box means its block is to be hidden; the set is built afresh from the boxes each
    // time.
    for (QCheckBox *box : std::as_const(m_chkGameSex))
        if (box->isChecked())
            hidden.insert(box->property("blockLabel").toString());
    GridModel &g = m_fgS->model();
    applySignRowHiding(g, hidden);
    m_fraRowVisible->hide();
    for (QWidget *w : {static_cast<QWidget *>(m_txt[0]), static_cast<QWidget *>(m_txt[1]), static_cast<QWidget *>(m_txt[3]),
                       static_cast<QWidget *>(m_fgS), static_cast<QWidget *>(m_cmdPrint), static_cast<QWidget *>(m_cmdDelAth),
                       static_cast<QWidget *>(m_cmdSignCol)})
        w->setEnabled(true);
    // Corrects the loop above, which enabled the button regardless: deleting is possible only on
    // an athlete's row.
    m_cmdDelAth->setEnabled(m_fgS->row() >= g.fixedRows() && m_fgS->row() < g.rows()
                            && SignGrid(g).rowKind(m_fgS->row()) == SignRowKind::Athlete);
    const int row = m_fgS->row();
    // The current row may have just been hidden, and the cursor then moves to the first visible
    // one in the same column. If no row is visible it stays where it is.
    if (row >= g.fixedRows() && row < g.rows() && g.rowHidden(row)) {
        for (int r = g.fixedRows(); r < g.rows(); ++r) {
            if (!g.rowHidden(r)) {
                m_fgS->select(r, m_fgS->col());
                break;
            }
        }
    }
    m_fgS->setFocus();
}

// ---- Closing -----------------------------------------------------------------------------

void frmSignUp::closeEvent(QCloseEvent *event)
{
    // The box being edited may not have lost the focus yet, so its text is stored before anything
    // else is closed down.
    if (m_focusedBox >= 0)
        officialLeft(m_focusedBox);
    if (m_loaded)
        sheet().storeNextTmpAthID();
    m_fgS->finishEdit(true);
    if (m_services)
        m_services->CloseHelpViews();
    if (m_caller && m_callerWindow) {
        // The caller hears of new units before its window reappears, and of the closing after
        // that.
        if (m_form->unitAdded())
            m_caller->signUpUnitsChanged();
        m_callerWindow->show();
        m_caller->signUpClosed();
    }
    // A further close event then finds no caller and does not report to it a second time.
    m_caller = nullptr;
    event->accept();
}
