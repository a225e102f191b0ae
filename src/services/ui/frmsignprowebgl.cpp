/*
 * Manages the teams of an online sign-up in one grid that joins the meet database with what the
 * sign-up service reports. fgTLoad fills the rows from the database; shortly afterwards a timer
 * asks the service for its list, MergeWebTeams writes the differences into the rows and starts the
 * download of the marked entry tables. The grid is also the window's data store: visible texts are
 * paired with cell data and row data holding names, ids and former values, and the other methods
 * rely on these places. Online calls run between SetBusy and EndBusy, and one that reports itself
 * released must return without touching the window. Password changes, new and deleted teams,
 * exports and the entry forms all start from the current row or the add panel.
 */
#include "services/ui/frmsignprowebgl.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "documents/ui/bridgeui.h"
#include "entries/signworkbook.h"
#include "meetdb/meetdb.h"
#include "online/zevxmlhttp.h"
#include "platform/gridtitles.h"
#include "platform/processes.h"
#include "platform/twips.h"
#include "platform/ui/datefield.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "platform/ui/combopro.h"
#include "entries/teamlist.h"
#include "services/signupcreation.h"
#include "services/signupexports.h"
#include "services/signupoptions.h"
#include "services/signtabledownload.h"
#include "services/signupteams.h"
#include "services/ui/frmsignprowebtxmbm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSignManageVideo = QStringLiteral("033 报名_报名管理");
const QColor kSignManageRed(255, 0, 0);
const QColor kSignManageBlue(0, 0, 255);
// The same limit serves the password editor in the grid and the password box of the add panel.
constexpr int kSignManagePasswordLength = 9;
constexpr int kSignManageNameLength = 16;
// The grid's width in twips: the visible columns' sum + 400, at most what the screen holds
// (never less than the first), and the second when the sum stays under the third.
constexpr int kSignManageGridMost = 11700;
constexpr int kSignManageGridLeast = 5940;
// What the window's frame takes beside the grid, in pixels, besides its layout's margins.
constexpr int kSignManageFrameRoom = 40;
constexpr int kSignManageGridSmall = 5540;

// An invalid colour stands for the grid's default; paintState turns it into an empty optional.
QColor signStateColour(const QString &state)
{
    if (state == SignState::SelfRegistered || state == SignState::ImportFailed)
        return kSignManageRed;
    if (state == SignState::NewTable || state == SignState::JustImported)
        return kSignManageBlue;
    return QColor();
}

// Keys are built as group, full-width underscore, team, as in placeNewRow: "甲组＿一中" gives "甲组". A
// key without the separator comes back whole.
QString signKeyGroup(const QString &key)
{
    return key.section(QStringLiteral("＿"), 0, 0);
}

// The grid's side of the table download.
class SignManageTables : public SignTableGrid {
public:
    explicit SignManageTables(frmSignProWebGL &window) : m_window(window) {}

    // Counts the header too, so team rows run from 1 to tableRows() - 1.
    int tableRows() const override { return g().rows(); }
    // Gathers a row from its scattered places: the file key is the data behind the state cell, the
    // service's team id the data behind the contact cell. A mark is the text "-1" in the hidden
    // column.
    SignTableRow tableRow(int row) const override
    {
        const GridModel &m = g();
        SignTableRow values;
        values.key = m.text(row, frmSignProWebGL::ColKey);
        values.fileKey = m.cellData(row, frmSignProWebGL::ColState).toString();
        values.serviceId = m.cellData(row, frmSignProWebGL::ColContact).toLongLong();
        values.tableTime = m.text(row, frmSignProWebGL::ColTime);
        values.fullName = m.text(row, frmSignProWebGL::ColFullName);
        values.marked = m.text(row, frmSignProWebGL::ColMark) == QStringLiteral("-1");
        values.hidden = m.rowHidden(row);
        return values;
    }
    void showTableRow(int row) override
    {
        GridView *grid = m_window.fgT();
        // Three visible rows above it, where there are.
        int top = row;
        // Walks upwards counting visible rows only. For row 10 with row 8 hidden it passes 9, 7
        // and 6, and 6 becomes the top row; for row 2 it stops at row 1.
        for (int r = row - 1, above = 0; r >= 1 && above < 3; --r)
            if (!g().rowHidden(r)) {
                top = r;
                ++above;
            }
        grid->setTopRow(top);
        // col() can be negative when no cell is current, so column 0 is taken then.
        grid->select(row, std::max(grid->col(), 0));
    }
    void setTableState(int row, const QString &state) override
    {
        // The text goes in first, because paintState reads the state back from the cell to choose
        // the colour.
        g().setText(row, frmSignProWebGL::ColState, state);
        m_window.paintState(row);
    }
    void setTableReason(int row, const QString &reason) override
    {
        g().setToolTip(row, frmSignProWebGL::ColState, reason);
    }
    // Gives the row its database identity. A valid row data value is what RefreshRN,
    // passwordEdited and the Word export test to tell a team in the database from one only the
    // service knows.
    void tableImported(int row, int gID, const QString &team) override
    {
        g().setRowData(row, gID);
        g().setCellData(row, frmSignProWebGL::ColKey, team);
    }
    void setTableProgress(int percent) override
    {
        QProgressBar *bar = m_window.dPB();
        if (percent < 0) {
            bar->setVisible(false);
            return;
        }
        // SetBusy may have put a caption in place of the percentage, so the format is set again
        // before the value.
        bar->setFormat(QStringLiteral("%p%"));
        bar->setValue(percent);
    }
    void CountStates() override { m_window.CountStates(); }
    void RefreshRN() override { m_window.RefreshRN(); }
    void setTablesWorking(bool working) override
    {
        if (working) {
            m_window.SetBusy();
            m_window.dPB()->setVisible(true);
            return;
        }
        // EndBusy re-enables the frame before the selection moves. Row 1 may be hidden by the
        // filter, and NextVisibleRow then goes on to a row that shows.
        m_window.EndBusy();
        if (g().rows() > 1) {
            m_window.fgT()->select(1, std::max(m_window.fgT()->col(), 0));
            m_window.NextVisibleRow();
        }
    }
    void setTablesHourglass(bool on) override
    {
        // The busy state's hourglass changes shape; the busy state itself stays.
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(on ? Qt::WaitCursor : Qt::ArrowCursor);
    }

private:
    GridModel &g() const { return m_window.fgT()->model(); }
    frmSignProWebGL &m_window;
};

} // namespace

// A window whose teams could not be read is deleted again and null returned. fgTLoad has shown the
// error by then, so a caller need not report it once more.
QWidget *newFrmSignProWebGL(const ServicesWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    auto *window = new frmSignProWebGL(*context.ctx, context.ctx->TheMeetDb->data(), context);
    if (window->loaded())
        return window;
    delete window;
    return nullptr;
}

frmSignProWebGL::frmSignProWebGL(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_context(context)
{
    setWindowTitle(QStringLiteral("网络报名管理、导入网络报名表、查看修改报名表"));
    buildControls();
    layOut();
    if (m_context.services)
        m_context.services->InitFormUI(this, kSignManageVideo, QString(), m_imgV, nullptr);
    m_http = makeServicesHttpClient(m_context, this);
    // Without a client m_service stays null, and what needs the service has to test for that or
    // for bWebSign().
    if (m_http)
        m_service = std::make_unique<SignupTeamService>(*m_http);
    m_ctx.GameCode = storedWebCode(m_da);
    if (const auto deadline = readSignBookDeadline(m_da))
        m_DateBM->setDate(*deadline);
    else
        m_DateBM->setDate(servicesNow(m_context).date());

    // One shot after half a second: the constructor can finish and the window appear before the
    // request, which waits for its reply, begins.
    m_tmLoad.setSingleShot(true);
    m_tmLoad.setInterval(500);
    connect(&m_tmLoad, &QTimer::timeout, this, &frmSignProWebGL::requestTeamList);
    // A failed read returns before fgTLoad sizes the columns, so the else branch does that, and
    // the service is not asked.
    m_loaded = fgTLoad();
    if (m_loaded)
        m_tmLoad.start();
    else
        SizeCols();

    // The whole height of the screen, frame and all, centred across it.
    standTallOnScreen(this, minimumSizeHint().height());
}

// Covers destruction without closing; after a completed closeEvent m_busy is already false.
frmSignProWebGL::~frmSignProWebGL()
{
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

// ---- Building -------------------------------------------------------------------------------

void frmSignProWebGL::buildControls()
{
    // Holds the controls SetBusy turns off. The add panel is a child of the window instead, so
    // that it can be used while this frame is disabled.
    m_fraT = new QWidget(this);

    auto *filter = new QGroupBox(QStringLiteral("显示"), m_fraT);
    auto *filterRow = new QHBoxLayout(filter);
    filterRow->setContentsMargins(6, 2, 6, 2);
    // The position of each button is its filter: optVis_Click casts the index to SignStateFilter,
    // so the buttons must keep that order.
    for (int i = 0; i < 5; ++i) {
        auto *option = new QRadioButton(filter);
        m_optVis.append(option);
        filterRow->addWidget(option);
        connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optVis_Click(i);
        });
    }
    filterRow->addStretch(1);
    // Checking the first button calls optVis_Click(0) while the grid does not exist yet. The null
    // tests on m_fgT there and in CountStates are for this moment.
    m_optVis.first()->setChecked(true);
    CountStates();

    m_lbDate = new QLabel(QStringLiteral("报名截止日期："), m_fraT);
    m_DateBM = new DateField(m_fraT);
    m_cmdModifySeDate = new QPushButton(QStringLiteral("修改报名\n截止日期"), m_fraT);
    m_cmdModifySeDate->setToolTip(QStringLiteral("延长网络报名截止日期，或提前关闭网络报名"));
    connect(m_cmdModifySeDate, &QPushButton::clicked, this, &frmSignProWebGL::cmdModifySeDate_Click);

    m_cmdSign = new QPushButton(QStringLiteral("查看/修改报名表"), m_fraT);
    connect(m_cmdSign, &QPushButton::clicked, this, &frmSignProWebGL::openSignUp);
    m_cmdPassword = new QPushButton(QStringLiteral("修改密码"), m_fraT);
    connect(m_cmdPassword, &QPushButton::clicked, this, &frmSignProWebGL::startPasswordEdit);
    m_cmdWebAdmin = new QPushButton(QStringLiteral("网页报名管理"), m_fraT);
    connect(m_cmdWebAdmin, &QPushButton::clicked, this, &frmSignProWebGL::cmdWebAdmin_Click);
    m_cmdTeamEvents = new QPushButton(QStringLiteral("团体项目报名"), m_fraT);
    m_cmdTeamEvents->setToolTip(QStringLiteral("集中 查看/补报 团体项目报名"));
    connect(m_cmdTeamEvents, &QPushButton::clicked, this, &frmSignProWebGL::cmdTeamEvents_Click);

    // The export menu: its current-team entries follow the row.
    m_mnuExport = new QMenu(QStringLiteral("导出"), this);
    m_actPwsTable = m_mnuExport->addAction(QStringLiteral("导出当前单位密码表"));
    m_actWordTable = m_mnuExport->addAction(QStringLiteral("导出当前单位Word报名表"));
    m_actWordAll = m_mnuExport->addAction(QStringLiteral("导出全部Word报名表"));
    m_mnuExport->addSeparator();
    m_actEntryInfo = m_mnuExport->addAction(QStringLiteral("导出全部Excel报名信息"));
    m_actTeamStaff = m_mnuExport->addAction(QStringLiteral("导出全部Excel随队人员"));
    m_actTeamList = m_mnuExport->addAction(QStringLiteral("导出参赛队一览表"));
    m_actTeamListSeparator = m_mnuExport->addSeparator();
    m_actAddTeam = m_mnuExport->addAction(QStringLiteral("新增单位"));
    m_actDelete = m_mnuExport->addAction(QStringLiteral("删除单位"));
    connect(m_actPwsTable, &QAction::triggered, this, &frmSignProWebGL::exportPwsTable);
    connect(m_actWordTable, &QAction::triggered, this, [this] { exportWordTable(true); });
    connect(m_actWordAll, &QAction::triggered, this, [this] { exportWordTable(false); });
    connect(m_actEntryInfo, &QAction::triggered, this, &frmSignProWebGL::exportEntryInfo);
    connect(m_actTeamStaff, &QAction::triggered, this, &frmSignProWebGL::exportTeamStaff);
    connect(m_actTeamList, &QAction::triggered, this, &frmSignProWebGL::exportTeamList);
    connect(m_actAddTeam, &QAction::triggered, this, &frmSignProWebGL::showAddPanel);
    connect(m_actDelete, &QAction::triggered, this, &frmSignProWebGL::deleteCurrentTeam);
    m_cmdExport = new QPushButton(QStringLiteral("导出"), m_fraT);
    m_cmdExport->setMenu(m_mnuExport);

    m_mnuPopup = new QMenu(this);
    m_actPassword = m_mnuPopup->addAction(QStringLiteral("修改密码"));
    m_actSign = m_mnuPopup->addAction(QStringLiteral("查看/修改报名表"));
    // The same menu object hangs under the export button, so entries that showPopup shows or hides
    // change there as well.
    m_mnuPopup->addMenu(m_mnuExport);
    connect(m_actPassword, &QAction::triggered, this, &frmSignProWebGL::startPasswordEdit);
    connect(m_actSign, &QAction::triggered, this, &frmSignProWebGL::openSignUp);

    m_dPB = new QProgressBar(m_fraT);
    m_dPB->setRange(0, 100);
    m_dPB->setVisible(false);

    m_fgT = new GridView(m_fraT);
    GridModel &g = m_fgT->model();
    g.setRedraw(false);
    // In twips and in the order of the column enum, like the titles below. SizeCols later replaces
    // these widths with measured ones.
    const int widths[Columns] = {2200, 900, 1500, 1700, 400, 900, 1500, 2400};
    startTitledGrid(g,
                    {QStringLiteral("组别_单位"), QStringLiteral("密码"), QStringLiteral("报名人\n联系电话"),
                     QStringLiteral("报名时间"), QStringLiteral("选\n择"), QStringLiteral("  状态  "),
                     QStringLiteral("   报名简要   "), QStringLiteral("单位全名")},
                    widths);
    // Never shown, but its text still matters: "-1" marks a row for the table download.
    g.setColHidden(ColMark, true);
    g.setColAlignment(ColPassword, GridAlign::CenterCenter);
    g.setColAlignment(ColState, GridAlign::CenterCenter);
    // Only the password column is left unlocked, and the beforeEdit handler restricts even that to
    // an edit begun by startPasswordEdit.
    for (int c = 0; c < Columns; ++c)
        g.setColLocked(c, c != ColPassword);
    g.setRedraw(true);
    m_fgT->setEditable(true);
    connect(m_fgT, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgT, oldTop); });
    // Moving between columns changes nothing about which team is current, so the buttons and menu
    // entries are updated only when the row differs.
    connect(m_fgT, &GridView::afterRowColChange, this, [this](int oldRow, int, int newRow, int) {
        if (oldRow != newRow)
            enableCurrentTeam();
    });
    // A double click inside the password editor, to select text for instance, must not open the
    // entry form.
    connect(m_fgT, &GridView::doubleClicked, this, [this] {
        if (!m_passwordEditing)
            openSignUp();
    });
    connect(m_fgT, &GridView::beforeMouseDown, this, [this](Qt::MouseButton button, int row, int col, bool *cancel) {
        if (button != Qt::RightButton)
            return;
        *cancel = true;
        // The grid's own handling of the right button is cancelled above, so showPopup has to
        // select the clicked row itself.
        showPopup(row, col);
    });
    // Only "修改密码" opens a cell, and only the password's.
    connect(m_fgT, &GridView::beforeEdit, this, [this](int, int col, bool *cancel) {
        if (!m_passwordEditing || col != ColPassword)
            *cancel = true;
    });
    connect(m_fgT, &GridView::keyPressEdit, this, [this](int, int, int *key) {
        // Escape (27) drops the edit and its flag. Backspace (8) and Enter (13) pass on, since the
        // letter test below would swallow them.
        if (*key == 27) {
            m_passwordEditing = false;
            return;
        }
        if (*key == 8 || *key == 13)
            return;
        const int kept = FilterKey(*key);
        // Lets through ASCII letters and digits only: "7" is 55 and passes, while "汉" lies above
        // 127 and is dropped. FilterKey's result is used for the test, and an accepted key goes on
        // unchanged.
        const bool plain = kept > 0 && kept < 128 && QChar(kept).isLetterOrNumber();
        if (!plain)
            *key = 0;
    });
    connect(m_fgT, &GridView::validateEdit, this, [this](int, int col, bool *cancel) {
        if (col != ColPassword)
            return;
        // Pasted text does not go through the key filter, so the whole text is cleaned again and
        // put back before it is checked. A failed check cancels the acceptance.
        const QString cleaned = cleanedPassword(m_fgT->editText());
        m_fgT->setEditText(cleaned);
        const PwsCheck check = CheckPws(cleaned);
        if (check != PwsCheck::Ok) {
            MsgBoxEx(pwsCheckText(check), MsgInformation, MsgTitleNote);
            *cancel = true;
        }
    });
    connect(m_fgT, &GridView::afterEdit, this, [this](int row, int col) {
        if (col == ColPassword)
            passwordEdited(row);
    });

    m_imgV = new QToolButton(this);
    m_imgV->setText(QStringLiteral("视频"));
    m_imgV->setVisible(false);
    buildAddPanel();
}

void frmSignProWebGL::buildAddPanel()
{
    m_fraNT = new QGroupBox(QStringLiteral("新增网络报名单位"), this);
    // The panel lies over the grid outside the layouts; without a filled background the grid would
    // show through it.
    m_fraNT->setAutoFillBackground(true);
    m_cpG = new ComboPro(m_fraNT);
    m_txtTName = new QLineEdit(m_fraNT);
    m_txtTName->setMaxLength(kSignManageNameLength);
    m_txtPWS = new QLineEdit(m_fraNT);
    m_txtPWS->setMaxLength(kSignManagePasswordLength);
    m_cmdAdd = new QPushButton(QStringLiteral("新增"), m_fraNT);
    m_cmdCancelAdd = new QPushButton(QStringLiteral("取消"), m_fraNT);
    m_cmdAdd->setDefault(true);

    auto *grid = new QGridLayout(m_fraNT);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(8);
    const QStringList labels = {QStringLiteral("组别："), QStringLiteral("单位名称："), QStringLiteral("密码：")};
    const QList<QWidget *> fields = {m_cpG, m_txtTName, m_txtPWS};
    // Labels and fields are parallel lists, so the order of one must be kept in the other. The
    // buddy is what makes each label belong to its box.
    for (int i = 0; i < labels.size(); ++i) {
        auto *label = new QLabel(labels[i], m_fraNT);
        label->setBuddy(fields[i]);
        grid->addWidget(label, i, 0, Qt::AlignRight);
        grid->addWidget(fields[i], i, 1);
    }
    const int fieldWidth = QFontMetrics(m_txtTName->font()).horizontalAdvance(QStringLiteral("汉")) * 10;
    m_txtTName->setMinimumWidth(fieldWidth);
    m_cpG->setMinimumWidth(fieldWidth);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdAdd);
    buttons->addWidget(m_cmdCancelAdd);
    buttons->addStretch(1);
    grid->addLayout(buttons, int(labels.size()), 0, 1, 2);
    QWidget::setTabOrder(m_cpG, m_txtTName);
    QWidget::setTabOrder(m_txtTName, m_txtPWS);
    QWidget::setTabOrder(m_txtPWS, m_cmdAdd);
    QWidget::setTabOrder(m_cmdAdd, m_cmdCancelAdd);

    // The boxes hold only what a team name or password may hold.
    connect(m_txtTName, &QLineEdit::editingFinished, this, [this] {
        // Cleaned when the box is left and not at each key, so an input method can finish
        // composing a name undisturbed.
        const QString cleaned = TeamList::cleanName(m_txtTName->text());
        if (cleaned != m_txtTName->text())
            m_txtTName->setText(cleaned);
    });
    // textEdited is sent for the user's typing and not for setText, so writing the cleaned text
    // back does not start this handler again.
    connect(m_txtPWS, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString cleaned = CleanText(text, QString(), true, 1);
        if (cleaned != text)
            m_txtPWS->setText(cleaned);
    });
    connect(m_cmdAdd, &QPushButton::clicked, this, &frmSignProWebGL::cmdAdd_Click);
    // Enter goes from the name to the password, and from the password adds the team.
    connect(m_txtTName, &QLineEdit::returnPressed, m_txtPWS, qOverload<>(&QWidget::setFocus));
    connect(m_txtPWS, &QLineEdit::returnPressed, this, &frmSignProWebGL::cmdAdd_Click);
    connect(m_cmdCancelAdd, &QPushButton::clicked, this, &frmSignProWebGL::hideAddPanel);

    m_cpG->Clear();
    // When the groups cannot be read the list stays empty, and cmdAdd_Click does nothing without a
    // chosen group.
    if (const auto families = readSignTeamFamilies(m_da)) {
        for (const SignTeamFamily &family : *families) {
            m_cpG->AddItem(family.gName);
            // The item data is the group id that cmdAdd_Click reads back and that becomes the new
            // row's row data.
            m_cpG->setItemData(m_cpG->ListCount() - 1, family.GgID);
            m_cpG->setItemSt(m_cpG->ListCount() - 1, signFamilyText(family));
        }
    }
    if (m_cpG->ListCount() > 0)
        m_cpG->setListIndex(0);
    m_fraNT->setVisible(false);
}

void frmSignProWebGL::placeAddPanel()
{
    if (!m_fraNT)
        return;
    m_fraNT->adjustSize();
    // Centred, but never off the left or top edge: a panel 300 wide in a window of 900 starts at
    // 300, and one wider than the window starts at 0.
    m_fraNT->move(std::max(0, (width() - m_fraNT->width()) / 2), std::max(0, (height() - m_fraNT->height()) / 2));
    m_fraNT->raise();
}

void frmSignProWebGL::layOut()
{
    auto *tools = new QHBoxLayout;
    tools->addWidget(m_lbDate);
    tools->addWidget(m_DateBM);
    tools->addWidget(m_cmdModifySeDate);
    tools->addSpacing(12);
    for (QPushButton *b : {m_cmdSign, m_cmdPassword, m_cmdTeamEvents, m_cmdExport, m_cmdWebAdmin}) {
        b->setAutoDefault(false);
        tools->addWidget(b);
    }
    tools->addStretch(1);
    tools->addWidget(m_imgV);

    auto *frame = new QVBoxLayout(m_fraT);
    frame->setContentsMargins(0, 0, 0, 0);
    // The filter's group box has no member of its own and is reached as the parent of its first
    // radio button.
    frame->addWidget(m_optVis.first()->parentWidget());
    frame->addLayout(tools);
    frame->addWidget(m_dPB);
    frame->addWidget(m_fgT, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(m_fraT);

    // The grid comes first in the keyboard order although it is the lowest part of the window.
    QList<QWidget *> order = {m_fgT};
    order.append(QList<QWidget *>(m_optVis.begin(), m_optVis.end()));
    order.append({m_DateBM, m_cmdModifySeDate, m_cmdSign, m_cmdPassword, m_cmdTeamEvents, m_cmdExport, m_cmdWebAdmin});
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// ---- The grid -------------------------------------------------------------------------------

bool frmSignProWebGL::fgTLoad()
{
    QString error;
    const auto counts = readSignAthleteCounts(m_da, &error);
    // The teams are read only after the counts succeeded, so the one error text belongs to the
    // step that failed. On failure the grid is left as it was.
    const auto teams = counts ? readSignManageTeams(m_da, &error) : std::nullopt;
    if (!teams) {
        MsgBoxEx(error, MsgOkOnly, QStringLiteral("frmSignTableLoad_LoadErr"));
        return false;
    }
    GridModel &g = m_fgT->model();
    g.setRedraw(false);
    g.setRows(1 + int(teams->size()));
    for (int i = 0; i < teams->size(); ++i) {
        const SignManageTeam &t = teams->at(i);
        const int r = i + 1;
        // A marker from which a time can be read means the team's table was imported before; the
        // same marker supplies the text of the time column.
        const bool imported = signTimeOf(t.ostMD5).has_value();
        const QString texts[Columns] = {t.key,
                                        t.sPassword,
                                        QString(),
                                        signMarkerText(t.ostMD5),
                                        QString(),
                                        imported ? SignState::Imported : QString(),
                                        counts->value(signCountsKey(t.GgID, t.tName)),
                                        t.tAName};
        for (int c = 0; c < Columns; ++c) {
            // A reload reuses existing rows, so each cell's text and colour is reset, or the
            // colours of the team formerly in the row would stay. The contact, mark and file key a
            // merge had written go too.
            g.setText(r, c, texts[c]);
            g.setForeColor(r, c, std::nullopt);
        }
        // The data behind the cells: the bare team name under the key, the original password under
        // the password, the team id under the contact, the file key under the state. The row data
        // is the group id. gridRows, applyRow and the service calls rely on these places.
        g.setCellData(r, ColKey, t.tName);
        g.setCellData(r, ColPassword, t.oPassword);
        g.setCellData(r, ColContact, t.tID);
        g.setCellData(r, ColState, QVariant());
        g.setRowData(r, t.GgID);
        g.setRowHidden(r, false);
        // Red tells the operator that the password is no longer the original one.
        if (t.oPassword != t.sPassword)
            g.setForeColor(r, ColPassword, kSignManageRed);
    }
    g.setRedraw(true);
    if (g.rows() > 1) {
        SizeCols();
        CountStates();
        m_fgT->select(1, ColPassword);
    }
    // -1 applies whichever filter is checked now, so a reload keeps the operator's choice.
    optVis_Click(-1);
    return true;
}

// Renews the counts column alone and keeps the states, contacts and selection that fgTLoad would
// reset. A failed read leaves the old counts.
void frmSignProWebGL::RefreshRN()
{
    QString error;
    const auto counts = readSignAthleteCounts(m_da, &error);
    if (!counts)
        return;
    GridModel &g = m_fgT->model();
    for (int r = 1; r < g.rows(); ++r)
        if (g.rowData(r).isValid())
            g.setText(r, ColCounts, counts->value(signCountsKey(g.rowData(r).toInt(), g.cellData(r, ColKey).toString())));
}

// Counts hidden rows too, so the captions give the totals whatever filter is on. Before the grid
// exists they are built from empty counts.
void frmSignProWebGL::CountStates()
{
    SignStateCounts counts;
    if (m_fgT)
        for (int r = 1; r < m_fgT->model().rows(); ++r)
            counts.add(m_fgT->model().text(r, ColState));
    const QStringList captions = signStateCaptions(counts);
    for (int i = 0; i < m_optVis.size(); ++i)
        m_optVis[i]->setText(captions.value(i));
}

void frmSignProWebGL::optVis_Click(int index)
{
    if (!m_fgT)
        return;
    // A negative index asks for the checked button. If none is checked the index stays negative,
    // and the max below turns it into filter 0.
    if (index < 0)
        for (int i = 0; i < m_optVis.size(); ++i)
            if (m_optVis[i]->isChecked())
                index = i;
    const auto filter = SignStateFilter(std::max(index, 0));
    GridModel &g = m_fgT->model();
    for (int r = 1; r < g.rows(); ++r)
        g.setRowHidden(r, !signRowShown(filter, g.text(r, ColTime), g.text(r, ColState)));
    // The filter may just have hidden the current row, and the commands act on the current row, so
    // the selection must move or the commands go off.
    NextVisibleRow();
}

void frmSignProWebGL::NextVisibleRow()
{
    GridModel &g = m_fgT->model();
    const int current = m_fgT->row();
    // Looks below the current row first and then above. If 3 is current and 3 to 5 are hidden, the
    // downward search finds nothing and the upward one gives row 2.
    if (current >= 1 && current < g.rows() && g.rowHidden(current)) {
        int to = -1;
        for (int r = current + 1; r < g.rows() && to < 0; ++r)
            if (!g.rowHidden(r))
                to = r;
        for (int r = current - 1; r >= 1 && to < 0; --r)
            if (!g.rowHidden(r))
                to = r;
        if (to > 0) {
            m_fgT->select(to, std::max(m_fgT->col(), 0));
            return;   // the row change enables the menu
        }
    }
    // Reached when the current row is visible or nothing is. In the second case currentTeamRow()
    // gives 0 and the team commands are switched off.
    enableCurrentTeam();
}

// 0 means no team, which cannot be mistaken for one because row 0 is the header. A hidden row
// counts as none, so a command never acts on a team out of sight.
int frmSignProWebGL::currentTeamRow() const
{
    const GridModel &g = m_fgT->model();
    const int r = m_fgT->row();
    return r >= 1 && r < g.rows() && !g.rowHidden(r) ? r : 0;
}

// Switches only what needs a current team; adding a team stays possible with an empty or fully
// filtered grid.
void frmSignProWebGL::enableCurrentTeam()
{
    const bool team = currentTeamRow() > 0;
    for (QAction *a : {m_actPwsTable, m_actWordTable, m_actPassword, m_actSign, m_actDelete})
        a->setEnabled(team);
    m_actAddTeam->setEnabled(true);
    m_cmdSign->setEnabled(team);
    m_cmdPassword->setEnabled(team);
}

void frmSignProWebGL::SizeCols()
{
    GridModel &g = m_fgT->model();
    g.setRedraw(false);
    for (const int c : {ColContact, ColFullName}) {
        // The contact and full name columns are hidden when no row has a text in them, which
        // leaves the width to the others. They come back by themselves once a merge fills one.
        bool any = false;
        for (int r = 1; r < g.rows() && !any; ++r)
            any = !g.text(r, c).isEmpty();
        g.setColHidden(c, !any);
    }
    g.setColHidden(ColMark, true);
    for (int r = 1; r < g.rows(); ++r)
        g.setBackColor(r, ColPassword, QColor(Qt::white));
    g.setRedraw(true);
    m_fgT->autoSizeRows(1, std::max(1, g.rows() - 1));
    for (int r = 1; r < g.rows(); ++r)
        g.setRowHeight(r, g.rowHeight(r) + 60);
    m_fgT->autoSizeCols(0, Columns - 1);
    // Every state word a table download writes fits as it is, with no column moving meanwhile.
    const QFontMetrics stateFont(m_fgT->cellFont(std::min(1, g.rows() - 1), ColState));
    // With no teams the font above comes from row 0, since min(1, 1 - 1) is 0. The three words are
    // measured because the states change during a download, when the columns are not sized again.
    int stateWidth = 0;
    for (const QString &word : {SignState::Importing, SignState::JustImported, SignState::ImportFailed})
        stateWidth = std::max(stateWidth, stateFont.horizontalAdvance(word));
    g.setColWidth(ColState, std::max(g.colWidth(ColState), pixelsToTwips(stateWidth) + 150));
    // The header holds two-line titles whole.
    const int twoLines = pixelsToTwips(2 * QFontMetrics(m_fgT->cellFont(0, ColContact)).height() + 10);
    // The taller of 8/5 of the smallest row height and two measured lines, so a large font does
    // not cut the second line of a title.
    g.setRowHeight(0, std::max(g.rowHeightMin() * 8 / 5, twoLines));

    int sum = 0;
    for (int c = 0; c < Columns; ++c)
        if (!g.colHidden(c))
            sum += g.colWidth(c);
    // Every column whole (单位全名 the last of them) wherever the screen has the room; a narrow
    // screen scrolls the grid sideways instead.
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins(8, 6, 8, 6);
    const int gridExtra = 2 * m_fgT->frameWidth() + m_fgT->verticalScrollBar()->sizeHint().width();
    const int roomPx = servicesScreenRoom(this).width() - kSignManageFrameRoom - margins.left() - margins.right() - gridExtra;
    // In twips: a sum of 9000 gives 9400. A sum of 14000 wants 14400 and is held to the room, or
    // to 11700 where the room is smaller. A sum of 5000 is under 5540 and is raised to 5940 by the
    // next step.
    int gridTwips = std::min(sum + 400, std::max(kSignManageGridMost, pixelsToTwips(roomPx)));
    if (sum < kSignManageGridSmall)
        gridTwips = kSignManageGridLeast;
    const int gridPx = twipsToPixels(gridTwips) + gridExtra;
    m_fgT->setFixedWidth(gridPx);
    // The tool row may need more than the grid, so the wider of the two decides, with the layout's
    // margins added.
    const int windowPx = std::max(gridPx, m_fraT->minimumSizeHint().width()) + margins.left() + margins.right();
    m_formWidth = pixelsToTwips(windowPx);
    const int before = width();
    setFixedWidth(windowPx);
    // A window grown or narrowed by its columns stays over the screen's middle.
    if (isVisible() && before != windowPx) {
        const QRect room = servicesScreenRoom(this);
        // The frame's borders are the difference between the frame and the client width; adding
        // the new client width gives the outer width to centre.
        const int frameW = frameGeometry().width() - width() + windowPx;
        move(room.left() + std::max(0, (room.width() - frameW) / 2), y());
    }
}

// Entry i stands for grid row i + 1, and MergeWebTeams adds that 1 again when it applies changes.
// Leaving a row out here would shift the changes onto other teams.
QList<SignGridRow> frmSignProWebGL::gridRows() const
{
    const GridModel &g = m_fgT->model();
    QList<SignGridRow> rows;
    for (int r = 1; r < g.rows(); ++r)
        rows.append({g.text(r, ColKey), g.cellData(r, ColKey).toString(), g.text(r, ColPassword),
                     g.cellData(r, ColPassword).toString(), g.text(r, ColContact), g.cellData(r, ColContact).toLongLong(),
                     g.text(r, ColTime), g.text(r, ColMark), g.text(r, ColState), g.cellData(r, ColState).toString(),
                     g.text(r, ColFullName)});
    return rows;
}

// The counterpart of gridRows: each value goes back to the place it was read from. A row past the
// end enlarges the grid. Row data is not written, so a team new from the service stays
// recognisable as not yet in the database.
void frmSignProWebGL::applyRow(int row, const SignGridRow &v)
{
    GridModel &g = m_fgT->model();
    if (row >= g.rows())
        g.setRows(row + 1);
    g.setText(row, ColKey, v.key);
    g.setCellData(row, ColKey, v.keyData);
    g.setText(row, ColPassword, v.password);
    g.setCellData(row, ColPassword, v.initial);
    g.setForeColor(row, ColPassword, v.password != v.initial ? std::optional<QColor>(kSignManageRed) : std::nullopt);
    g.setText(row, ColContact, v.contact);
    g.setCellData(row, ColContact, v.teamId);
    g.setText(row, ColTime, v.tableTime);
    g.setText(row, ColMark, v.mark);
    g.setText(row, ColState, v.state);
    // An empty file key is stored as an invalid variant, the same as fgTLoad leaves it.
    g.setCellData(row, ColState, v.fileKey.isEmpty() ? QVariant() : QVariant(v.fileKey));
    g.setText(row, ColFullName, v.fullName);
    paintState(row);
}

// Called after the state text is set, because text, colour and tooltip have to agree.
void frmSignProWebGL::paintState(int row)
{
    GridModel &g = m_fgT->model();
    const QString state = g.text(row, ColState);
    const QColor colour = signStateColour(state);
    g.setForeColor(row, ColState, colour.isValid() ? std::optional<QColor>(colour) : std::nullopt);
    // The reason of a failed import stays with that state only.
    if (state != SignState::ImportFailed)
        g.setToolTip(row, ColState, QString());
}

// An unknown key leaves the selection where it is.
void frmSignProWebGL::selectKey(const QString &key)
{
    const int r = m_fgT->model().findRow(key, ColKey, 1);
    if (r > 0) {
        m_fgT->select(r, ColPassword);
        m_fgT->showCell(r, ColPassword);
    }
}

// ---- The service ----------------------------------------------------------------------------

void frmSignProWebGL::requestTeamList()
{
    m_tmLoad.stop();
    const auto deadline = readSignBookDeadline(m_da);
    // Asking needs a stored code and a deadline as well as the service. Without them the window
    // quietly goes on with the local teams.
    if (m_busy || !m_service || m_ctx.GameCode.isEmpty() || !deadline)
        return;
    SetBusy(QStringLiteral("获取网报信息..."));
    bool released = false;
    const auto reply = m_service->requestTeamList(*deadline, &released);
    // The client went away during the wait, so closeEvent has ended the busy state and the window
    // may be on its way out.
    if (released)
        return;
    if (!reply) {
        EndBusy();
        return;
    }
    // The busy state stays on; MergeWebTeams ends it after the message and any downloads.
    MergeWebTeams(*reply);
}

void frmSignProWebGL::MergeWebTeams(const QString &reply)
{
    // The leading :: picks the free function of the same name. It works on a copy of the rows and
    // returns changes, so the grid is written in one pass below.
    const SignMergeResult merged = ::MergeWebTeams(reply, gridRows());
    if (merged.deadline) {
        // The picker moves only when the database took the new date, so the two do not drift
        // apart.
        if (storeSignBookDeadline(m_da, *merged.deadline))
            m_DateBM->setDate(*merged.deadline);
    }
    GridModel &g = m_fgT->model();
    g.setRedraw(false);
    for (const SignRowChange &change : merged.changes)
        applyRow(change.row + 1, change.after);
    g.setRedraw(true);
    // The new texts need new widths first; then the captions and the filter follow the changed
    // states.
    SizeCols();
    CountStates();
    optVis_Click(-1);
    m_dPB->setVisible(false);
    MsgBoxEx(merged.message(), MsgInformation, MsgTitleNote);
    if (merged.marked > 0) {
        m_dPB->setValue(0);
        m_dPB->setVisible(true);
        DownSignTables();
        // Closed meanwhile: nothing more is touched.
        if (m_Unloading)
            return;
        // Downloads change the cells, so the columns are measured again. This is reached only if
        // the window was not closed meanwhile.
        SizeCols();
        m_dPB->setVisible(false);
    }
    EndBusy();
}

void frmSignProWebGL::DownSignTables()
{
    // One download at a time. The test for closing keeps a late call from starting work on a
    // window that is going away.
    if (m_Unloading || (m_tables && m_tables->running()))
        return;
    // The adapter is made once, as it only refers to this window. The fetcher and the download are
    // made anew for each run and kept as members, so that closeEvent can reach a running download.
    if (!m_tableGrid)
        m_tableGrid = std::make_unique<SignManageTables>(*this);
    m_tableFetcher = std::make_unique<SignTableHttpFetcher>(m_http, m_ctx.TempPath);
    m_tables = std::make_unique<SignTableDownload>(m_da, m_ctx, *m_tableGrid, *m_tableFetcher,
                                                   readSignXmlCaps(m_context.settings));
    m_tables->setStandingsChanger(m_context.changeStandings);
    m_tables->DownSignTables();
}

void frmSignProWebGL::cmdModifySeDate_Click()
{
    if (m_busy)
        return;
    const QDate date = m_DateBM->date();
    // Without online sign-up the deadline is a local setting only, so it is stored and no request
    // is sent.
    if (!bWebSign()) {
        if (storeSignBookDeadline(m_da, date))
            MsgBoxEx(QStringLiteral("软件本地报名截止日期修改成功！"), MsgInformation, MsgTitleNote);
        else
            MsgBoxEx(msgLines({QStringLiteral("报名截止日期未能保存！"), m_da.lastError().text()}), MsgCritical, MsgTitleNote);
        return;
    }
    SetBusy();
    bool released = false;
    const auto text = m_service->changeDeadline(date, &released);
    if (released)
        return;
    EndBusy();
    if (!text)
        return;
    // Stored locally only after the service answered with a text, so a failed request leaves the
    // former date in the database.
    storeSignBookDeadline(m_da, date);
    MsgBoxEx(*text, MsgInformation, MsgTitleNote);
}

void frmSignProWebGL::startPasswordEdit()
{
    const GridModel &g = m_fgT->model();
    const int r = m_fgT->row();
    if (m_busy || r < 1 || r >= g.rows() || g.rowHidden(r))
        return;
    // Must be set before startEdit, because the beforeEdit handler refuses the cell otherwise. If
    // the editor does not open, the flag is taken back so that a double click works as usual.
    m_passwordEditing = true;
    // Kept for two uses in passwordEdited: to see that nothing changed, and to put the old
    // password back when the change fails.
    m_passwordBefore = g.text(r, ColPassword);
    m_fgT->select(r, ColPassword);
    if (!m_fgT->startEdit(r, ColPassword)) {
        m_passwordEditing = false;
        return;
    }
    if (QLineEdit *editor = m_fgT->lineEditor())
        editor->setMaxLength(kSignManagePasswordLength);
}

void frmSignProWebGL::passwordEdited(int row)
{
    // Cleared before the early return, so that an unchanged password also ends the editing state.
    m_passwordEditing = false;
    GridModel &g = m_fgT->model();
    const QString password = g.text(row, ColPassword);
    if (password == m_passwordBefore || !m_service)
        return;
    SetBusy();
    bool released = false;
    // The service comes first and the database second: the local copy is written only once the
    // service has taken the password.
    const bool taken = m_service->changePassword(g.text(row, ColKey), password, &released);
    if (released)
        return;
    EndBusy();
    QString error;
    // For a team only the service knows there is no database row to write, so the service's
    // consent is enough.
    const bool stored = taken && (!g.rowData(row).isValid()
                                  || storeSignTeamPassword(m_da, g.rowData(row).toInt(), g.cellData(row, ColKey).toString(),
                                                           password, &error));
    if (stored) {
        g.setForeColor(row, ColPassword, kSignManageRed);
        MsgBoxEx(QStringLiteral("密码修改成功！"), MsgInformation, MsgTitleNote);
        return;
    }
    g.setText(row, ColPassword, m_passwordBefore);
    // The error text is empty when the service refused and filled when the local write failed, so
    // the second line appears only in the latter case.
    MsgBoxEx(error.isEmpty() ? QStringLiteral("密码修改不成功！") : msgLines({QStringLiteral("密码修改不成功！"), error}),
             MsgCritical, MsgTitleNote);
}

void frmSignProWebGL::showPopup(int row, int col)
{
    const GridModel &g = m_fgT->model();
    if (row < 1 || row >= g.rows() || col < 0 || g.rowHidden(row))
        return;
    // Selecting first makes the clicked team current, and the menu's actions work on the current
    // row. The row change also updates which entries are enabled.
    m_fgT->select(row, col);
    // The password work needs the service to have answered.
    m_actPassword->setVisible(bWebSign());
    m_actPwsTable->setVisible(bWebSign());
    m_actTeamListSeparator->setVisible(bWebSign());
    m_mnuPopup->popup(QCursor::pos());
}

void frmSignProWebGL::cmdWebAdmin_Click()
{
    const QString address = ServiceAddress(m_ctx, QStringLiteral("bm/adminNew.asp"));
    if (address.isEmpty())
        return;
    // A function set in m_openAddress takes the place of opening the address through the system.
    if (m_openAddress)
        m_openAddress(address);
    else
        OpenDocument(address);
}

// ---- The entry form -------------------------------------------------------------------------

void frmSignProWebGL::openSignUp()
{
    const GridModel &g = m_fgT->model();
    const int r = m_fgT->row();
    if (m_busy || r < 1 || r >= g.rows() || g.rowHidden(r))
        return;
    if (m_context.services)
        m_context.services->CloseHelpViews();
    QApplication::processEvents();
    // signUpClosed moves the window back to this position when the entry form is done.
    MeLeft = x();
    MeTop = y();
    // The group name is cut from the key, while the team name comes from the cell data and needs
    // no splitting.
    m_signUp = openFrmSignUp(m_ctx, m_da, m_context.services, *this, signKeyGroup(g.text(r, ColKey)),
                             g.cellData(r, ColKey).toString(), m_context.changeStandings);
}

void frmSignProWebGL::signUpUnitsChanged()
{
    // The key is read before the reload because row numbers may shift when teams change; the text
    // finds the same team again.
    const QString key = m_fgT->model().text(m_fgT->row(), ColKey);
    fgTLoad();
    selectKey(key);
}

void frmSignProWebGL::signUpClosed()
{
    // Entries may have changed but the rows have not, so the counts are enough, and what the
    // service reported stays in the grid.
    RefreshRN();
    move(MeLeft, MeTop);
    if (m_context.services)
        m_context.services->setCurForm(this);
    m_fgT->setFocus();
}

// ---- Adding and deleting teams -------------------------------------------------------------

void frmSignProWebGL::showAddPanel()
{
    if (m_busy)
        return;
    // Switching the main frame off makes the panel behave like a modal dialog; hideAddPanel
    // switches it on again.
    m_fraT->setEnabled(false);
    placeAddPanel();
    m_fraNT->setVisible(true);
    m_txtTName->setFocus();
}

void frmSignProWebGL::hideAddPanel()
{
    m_fraNT->setVisible(false);
    m_fraT->setEnabled(true);
    m_fgT->setFocus();
}

void frmSignProWebGL::cmdAdd_Click()
{
    if (m_busy || m_cpG->ListIndex() < 0)
        return;
    SignTeamAddRequest request;
    request.GgID = m_cpG->ItemData(m_cpG->ListIndex());
    request.groupName = m_cpG->Text();
    request.typedName = m_txtTName->text();
    request.typedPassword = m_txtPWS->text();
    const bool online = bWebSign();
    // The callback brackets the online part. EndBusy enables the main frame, but the panel is
    // still open at that point, so the frame is disabled again right after.
    const SignTeamAddResult added = addSignTeam(m_da, m_ctx, m_service.get(), request, [this](bool on) {
        if (on) {
            SetBusy();
            m_fraNT->setEnabled(false);
        } else {
            EndBusy();
            m_fraNT->setEnabled(true);
            m_fraT->setEnabled(false);
        }
    });
    if (added.outcome == SignTeamAddOutcome::Released)
        return;
    // Name and password come back in the form that was checked, so the boxes show what was really
    // judged, also when it was refused.
    m_txtTName->setText(added.name);
    m_txtPWS->setText(added.password);
    switch (added.outcome) {
    case SignTeamAddOutcome::NameRefused:
        m_txtTName->setFocus();
        return;
    case SignTeamAddOutcome::PasswordRefused:
        m_txtPWS->setFocus();
        return;
    case SignTeamAddOutcome::Added:
        break;
    // The remaining outcomes leave the panel open with its texts, ready for another try.
    default:
        return;
    }
    placeNewRow(request.GgID, request.groupName, added.name, added.password);
    CountStates();
    m_txtTName->clear();
    // The uniform initial password stays for the next team.
    if (added.password != signUpInitialPassword(m_context.settings))
        m_txtPWS->clear();
    if (!online) {
        m_txtTName->setFocus();
        return;
    }
    if (MsgBoxEx(QStringLiteral("新增单位成功") + MsgBr2 + QStringLiteral("是否继续新增单位？"), MsgYesNo | MsgQuestion,
                 MsgTitleNote)
        == MsgYes)
        m_txtTName->setFocus();
    else
        hideAddPanel();
}

// Adds the row at the end and then moves it into its group. The password is stored as its own
// original value, so the row counts as unchanged and is not red.
void frmSignProWebGL::placeNewRow(int GgID, const QString &groupName, const QString &name, const QString &password)
{
    GridModel &g = m_fgT->model();
    const int row = g.rows();
    g.setRows(row + 1);
    g.setText(row, ColKey, groupName + QStringLiteral("＿") + name);
    g.setCellData(row, ColKey, name);
    g.setText(row, ColPassword, password);
    g.setCellData(row, ColPassword, password);
    g.setBackColor(row, ColPassword, QColor(Qt::white));
    g.setRowData(row, GgID);
    g.setRowHeight(row, g.rowHeight(std::max(1, row - 1)));
    // Below the last team of its group.
    int to = row;
    // Searches upwards for the nearest team of the same group. With groups 1, 1, 2 in rows 1 to 3,
    // a new team of group 1 in row 4 moves to row 3. The first team of a group stays at the end.
    for (int r = row - 1; r >= 1; --r)
        if (g.rowData(r).isValid() && g.rowData(r).toInt() == GgID) {
            to = r + 1;
            break;
        }
    if (to != row)
        g.moveRow(row, to);
    m_fgT->select(to, ColPassword);
    m_fgT->showCell(to, ColPassword);
}

void frmSignProWebGL::deleteCurrentTeam()
{
    GridModel &g = m_fgT->model();
    const int r = m_fgT->row();
    if (m_busy || r < 1 || r >= g.rows() || g.rowHidden(r))
        return;
    SignTeamDeleteRequest request;
    // 0 stands for a team without a database group, one that only the service has reported.
    request.GgID = g.rowData(r).isValid() ? g.rowData(r).toInt() : 0;
    request.key = g.text(r, ColKey);
    request.tName = g.cellData(r, ColKey).toString();
    request.counts = g.text(r, ColCounts);
    const SignTeamDeleteOutcome outcome = deleteSignTeam(m_da, m_ctx, m_service.get(), request, [this](bool on) {
        if (on)
            SetBusy();
        else
            EndBusy();
    });
    // Any other outcome returns before the grid is touched.
    if (outcome != SignTeamDeleteOutcome::Deleted)
        return;
    g.removeRow(r);
    // The row that moved up takes the place of the deleted one; after deleting the last row it is
    // the one above, and with no team left the header row 0.
    m_fgT->select(std::min(r, g.rows() - 1), std::max(m_fgT->col(), 0));
    CountStates();
    NextVisibleRow();
}

void frmSignProWebGL::cmdTeamEvents_Click()
{
    // The pointer keeps a second team entry window from being opened beside the first.
    if (m_busy || m_teamEvents)
        return;
    if (m_context.services)
        m_context.services->CloseHelpViews();
    QApplication::processEvents();
    auto *entries = new frmSignProWebTxmBM(m_ctx, m_da, this);
    // A window that could not load is deleted before anything of this one is hidden or remembered.
    if (!entries->loaded()) {
        delete entries;
        return;
    }
    MeLeft = x();
    MeTop = y();
    m_teamEvents = entries;
    entries->setAttribute(Qt::WA_DeleteOnClose);
    // Over this window's middle, at its top and as tall as it, inside the screen.
    const QRect mine = frameGeometry();
    const QRect room = servicesScreenRoom(this);
    const int top = std::max(room.top(), mine.top());
    const int frameExtra = 40;
    // No taller than this window or the room below the chosen top less 40 pixels for the frame,
    // but never under the window's own minimum.
    entries->resize(entries->width(), std::max(entries->minimumHeight(), std::min(height(), room.bottom() - top - frameExtra)));
    entries->move(mine.left() + (mine.width() - entries->frameGeometry().width()) / 2, top);
    keepFrameOnScreen(entries);
    connect(entries, &QDialog::finished, this, [this] {
        // The grid is not reloaded: team entries change no row of it.
        show();
        move(MeLeft, MeTop);
        if (m_context.services)
            m_context.services->setCurForm(this);
    });
    entries->show();
    hide();
}

// ---- The busy state -------------------------------------------------------------------------

void frmSignProWebGL::SetBusy(const QString &caption)
{
    // The caption takes the place of the percentage in the progress bar. Without one the bar is
    // left as it is.
    if (!caption.isEmpty()) {
        m_dPB->setValue(0);
        m_dPB->setFormat(caption);
        m_dPB->setVisible(true);
    }
    m_fraT->setEnabled(false);
    // Calls may be nested, as when a download starts during the merge. Only the first pushes the
    // cursor, and the one EndBusy that finds m_busy set pops it.
    if (!m_busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busy = true;
}

void frmSignProWebGL::EndBusy()
{
    // May run twice in a row, for instance after a download that ended the state itself; the
    // second call changes nothing more.
    m_dPB->setVisible(false);
    m_fraT->setEnabled(true);
    if (m_busy)
        QApplication::restoreOverrideCursor();
    m_busy = false;
}

// ---- Exports ---------------------------------------------------------------------------------

DocBridge &frmSignProWebGL::bridge()
{
    if (m_context.bridge)
        return *m_context.bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

std::function<void(bool)> frmSignProWebGL::exportBusy()
{
    // The function holds a pointer to this window, so it must not be called after the window is
    // gone.
    return [this](bool on) { on ? SetBusy() : EndBusy(); };
}

void frmSignProWebGL::exportWordTable(bool currentTeam)
{
    if (m_busy)
        return;
    const SignExportBusy busy = exportBusy();
    // No filter means all teams; the rest of the method is only about the current row.
    if (!currentTeam) {
        OutConfirmTable(m_ctx, bridge(), m_da, std::nullopt, QString(), busy);
        return;
    }
    const int row = currentTeamRow();
    if (row == 0)
        return;
    const GridModel &g = m_fgT->model();
    // A team only the site knows (no row data yet) has no entries here.
    const std::optional<int> tID =
        g.rowData(row).isValid() ? findConfirmTeam(m_da, g.rowData(row).toInt(), g.cellData(row, ColKey).toString()) : std::nullopt;
    if (!tID) {
        MsgBoxEx(QStringLiteral("本队无报名信息，可能未报名"), MsgInformation, MsgTitleNote);
        return;
    }
    // Group and team id together limit the export to this team, and the key text is passed along
    // as its name.
    OutConfirmTable(m_ctx, bridge(), m_da, ConfirmFilter{g.rowData(row).toInt(), *tID}, g.text(row, ColKey), busy);
}

void frmSignProWebGL::exportPwsTable()
{
    const int row = currentTeamRow();
    if (m_busy || row == 0)
        return;
    const GridModel &g = m_fgT->model();
    // The card shows the password in the grid and the date in the picker, which may not be stored
    // yet.
    exportTeamPasswordCard(m_ctx, bridge(), g.text(row, ColKey), g.text(row, ColPassword), m_DateBM->date(),
                           signUpInitialPassword(m_context.settings), exportBusy());
}

void frmSignProWebGL::exportTeamList()
{
    if (m_busy)
        return;
    exportRegisteredTeams(m_ctx, bridge(), gridSheet(m_fgT->model(), ColMark, ColContact),
                          exportBusy());
}

void frmSignProWebGL::exportTeamStaff()
{
    // The leading :: reaches the free function; without it the name would find this method itself.
    if (!m_busy)
        ::exportTeamStaff(m_ctx, bridge(), m_da, exportBusy());
}

void frmSignProWebGL::exportEntryInfo()
{
    if (!m_busy)
        ::exportEntryInfo(m_ctx, bridge(), m_da, exportBusy());
}

// ---- Size and closing -----------------------------------------------------------------------

void frmSignProWebGL::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The panel is in no layout, so it has to be centred again after each change of size.
    placeAddPanel();
    // A window taller than most of the screen keeps its caption in view.
    const QRect room = servicesScreenRoom(this);
    // In a room 1000 high, a frame of 950 starting lower down moves up to the top edge, while one
    // of 800 stays where the operator put it.
    if (isVisible() && frameGeometry().height() > room.height() * 9 / 10 && frameGeometry().top() > room.top())
        move(x(), room.top());
}

void frmSignProWebGL::closeEvent(QCloseEvent *event)
{
    // The windows opened from here are closed first, as they work with this window and its data.
    if (m_signUp)
        m_signUp->close();
    if (m_teamEvents)
        m_teamEvents->close();
    // Ends an open password editor without accepting its text, so that no request to the service
    // starts while the window closes.
    m_fgT->finishEdit(false);
    m_passwordEditing = false;
    QString error;
    // Comes before the busy question, so these settings are stored even when the operator then
    // decides to stay.
    if (!storeSignManageClose(m_da, m_ctx.NextTmpAthID, servicesNow(m_context), &error))
        MsgBoxEx(msgLines({QStringLiteral("报名管理的设置未能保存！"), error}), MsgCritical, MsgTitleNote);
    if (m_busy) {
        if (MsgBoxEx(QStringLiteral("软件正忙，操作未完成！强行退出该窗口吗？"), MsgYesNo | MsgQuestion | MsgDefaultButton2,
                     MsgTitleNote)
            != MsgYes) {
            event->ignore();
            return;
        }
    }
    // From here on closing is certain, so the pending first request is called off.
    m_tmLoad.stop();
    // A request or a table download still waiting ends at once and does nothing more.
    m_Unloading = true;
    if (m_tables)
        m_tables->Unload();
    // The service object works through the client, so it goes first. Deleting the client then ends
    // a waiting request, whose caller sees itself released.
    m_service.reset();
    delete m_http;
    // Callers that were released return without ending the busy state, so the cursor is given back
    // here.
    EndBusy();
    if (m_context.services)
        m_context.services->CloseHelpViews();
    event->accept();
}
