#include "services/ui/signupoptionspane.h"

#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The note over 备注 of 教练, 队医 and 工作人员.
const QString kStaffCoachNote = QStringLiteral("队医、工作人员\r\n\r\n归属于 教练\r\n\r\n教练人数包括他们");
constexpr int kStaffRemarkCol = 2;
constexpr int kStaffCountCol = 1;
constexpr int kStaffNoteRowHeight = 480;
constexpr double kSmallPoints = 9;

// Line breaks as a label shows them.
QString paneLabelText(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// An option grid's size, its first column and header rows fixed.
void shapeOptionGrid(GridModel &g, int rows, int cols, int headerRows = 1)
{
    g.setRows(rows);
    g.setCols(cols);
    g.setFixedRows(headerRows);
    g.setFixedCols(1);
}

// A grid that never scrolls: as large as its rows and columns.
void fitWholeGrid(GridView *grid)
{
    const GridModel &g = grid->model();
    int width = 0, height = 0;
    for (int c = 0; c < g.cols(); ++c)
        width += g.colHidden(c) ? 0 : twipsToPixels(g.colWidth(c));
    // Rows are never lower than a line of the grid's font.
    for (int r = 0; r < g.rows(); ++r)
        height += grid->rowHeightPx(r);
    const int frame = 2 * grid->frameWidth() + 2;
    grid->setFixedSize(width + frame, height + frame);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditable(true);
}

// A grid that scrolls down only: at least as wide as its columns and its scroll bar.
void fitGridWidth(GridView *grid)
{
    const GridModel &g = grid->model();
    int width = 0;
    for (int c = 0; c < g.cols(); ++c)
        width += g.colHidden(c) ? 0 : twipsToPixels(g.colWidth(c));
    grid->setMinimumWidth(width + 2 * grid->frameWidth() + 2 + grid->verticalScrollBar()->sizeHint().width());
}

} // namespace

SignupOptionsPane::SignupOptionsPane(DataAccess &da, AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_store(da, ctx)
{
    m_chkMidPri = new QCheckBox(QStringLiteral("中小学校运会"), this);
    m_chkNewTeam = new QCheckBox(QStringLiteral("允许参赛单位自行注册报名"), this);
    m_lbP = new QLabel(unitWord(false) + QStringLiteral(" 可填报随队人员"), this);
    m_fgP = new GridView(this);
    for (const char *item : {"照片", "电话", "身份证"})
        m_chkPTS << new QCheckBox(QString::fromUtf8(item), this);
    m_lbPNote = new QLabel(paneLabelText(QStringLiteral(" 限报  列：\r\n\r\n1.有数字\r\n即可报人数\r\n\r\n2.设置0(空)\r\n则不可填报")), this);
    m_lbPTip = new QLabel(this);
    m_lbPTip->setWordWrap(true);
    m_lbT = new QLabel(QStringLiteral("报名前，需填写"), this);
    m_fgT = new GridView(this);
    m_lbA = new QLabel(QStringLiteral("运动员报名要求 设置"), this);
    m_fgA = new GridView(this);
    buildStaffGrid();
    buildPreEntryGrid();
    buildRequirementGrid();

    auto *switches = new QHBoxLayout;
    switches->addWidget(m_chkMidPri);
    switches->addSpacing(24);
    switches->addWidget(m_chkNewTeam);
    switches->addStretch();

    auto *boxes = new QVBoxLayout;
    for (QCheckBox *box : m_chkPTS)
        boxes->addWidget(box);
    boxes->addSpacing(8);
    boxes->addWidget(m_lbPNote);
    boxes->addStretch();

    auto *grids = new QGridLayout;
    grids->addWidget(m_lbP, 0, 0);
    grids->addWidget(m_fgP, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    grids->addLayout(boxes, 1, 1);
    grids->addWidget(m_lbT, 0, 2);
    grids->addWidget(m_fgT, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    grids->addWidget(m_lbPTip, 2, 0, 1, 3);
    grids->setColumnStretch(3, 1);
    grids->setHorizontalSpacing(12);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(switches);
    layout->addLayout(grids);
    layout->addWidget(m_lbA);
    layout->addWidget(m_fgA, 1);
    // Without fgA (a school meet) the room left stays below the summary.
    layout->addStretch();

    tmLoad.setSingleShot(true);
    tmLoad.setInterval(500);
    connect(&tmLoad, &QTimer::timeout, this, &SignupOptionsPane::tmLoadTick);
    connect(m_chkMidPri, &QCheckBox::clicked, this, [this] { chkMidPri_Change(); });
    connect(m_chkNewTeam, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked && !confirmSelfRegistration())
            m_chkNewTeam->setChecked(false);
        m_options.selfRegistration = m_chkNewTeam->isChecked();
    });
    for (QCheckBox *box : m_chkPTS)
        connect(box, &QCheckBox::toggled, this, [this] {
            m_options.staffPhoto = m_chkPTS[0]->isChecked();
            m_options.staffPhone = m_chkPTS[1]->isChecked();
            m_options.staffIdCard = m_chkPTS[2]->isChecked();
        });
}

void SignupOptionsPane::buildStaffGrid()
{
    GridModel &g = m_fgP->model();
    shapeOptionGrid(g, StaffRowCount + 1, 3);
    g.setText(0, 0, QStringLiteral("随队人员"));
    g.setText(0, kStaffCountCol, QStringLiteral("限报"));
    g.setText(0, kStaffRemarkCol, QStringLiteral("备注"));
    g.setColWidth(0, 1200);
    g.setColWidth(kStaffCountCol, 650);
    g.setColWidth(kStaffRemarkCol, 1800);
    g.setColAlignment(kStaffCountCol, GridAlign::CenterCenter);
    g.setColEditMask(kStaffCountCol, QStringLiteral("##"));
    for (int c = 0; c < g.cols(); ++c)
        g.setAlignment(0, c, GridAlign::CenterCenter);
    for (int row = StaffHead; row <= StaffTotal; ++row)
        g.setText(row, 0, StaffLimits::title(row));
    // 队医 and 工作人员 stand under 教练.
    for (const int row : {int(StaffDoctor), int(StaffWorker)}) {
        g.setAlignment(row, 0, GridAlign::RightCenter);
        g.setFontSize(row, 0, kSmallPoints);
    }
    for (int row = StaffCoach; row <= StaffWorker; ++row) {
        g.setText(row, kStaffRemarkCol, kStaffCoachNote);
        g.setForeColor(row, kStaffRemarkCol, QColor(Qt::red));
        g.setFontSize(row, kStaffRemarkCol, kSmallPoints);
        g.setAlignment(row, kStaffRemarkCol, GridAlign::CenterCenter);
        g.setRowHeight(row, kStaffNoteRowHeight);
    }
    g.setMergeMode(GridMergeMode::Free);
    g.setMergeCol(kStaffRemarkCol, true);
    fitWholeGrid(m_fgP);

    connect(m_fgP, &GridView::beforeEdit, this, [this](int row, int col, bool *cancel) {
        const bool count = col == kStaffCountCol && row >= StaffHead && row <= StaffTotal;
        const bool remark = col == kStaffRemarkCol && (row == StaffHead || row == StaffLeader);
        if (!count && !remark)
            *cancel = true;
    });
    connect(m_fgP, &GridView::afterEdit, this, &SignupOptionsPane::staffEdited);
}

void SignupOptionsPane::buildPreEntryGrid()
{
    GridModel &g = m_fgT->model();
    shapeOptionGrid(g, PreEntryRowCount + 1, 2);
    g.setText(0, 0, QStringLiteral("报名负责人"));
    g.setText(0, 1, QStringLiteral("填否"));
    g.setText(1 + PreEntryName, 0, QStringLiteral("姓名"));
    g.setText(1 + PreEntryPhone, 0, QStringLiteral("电话"));
    g.setText(1 + PreEntryFullName, 0, QStringLiteral("单位全名"));
    g.setColWidth(0, 1300);
    g.setColWidth(1, 750);
    g.setAlignment(0, 0, GridAlign::CenterCenter);
    g.setAlignment(0, 1, GridAlign::CenterCenter);
    g.setColAlignment(1, GridAlign::CenterCenter);
    g.setColComboList(1, {{PreEntryNo, {}, {}}, {PreEntryMay, {}, {}}, {PreEntryMust, {}, {}}});
    fitWholeGrid(m_fgT);
    connect(m_fgT, &GridView::afterEdit, this, [this](int row, int col) {
        if (col == 1 && row >= 1 && row <= PreEntryRowCount)
            m_options.preEntry[row - 1] = m_fgT->model().text(row, col);
    });
}

void SignupOptionsPane::buildRequirementGrid()
{
    using R = AthleteRequirements;
    GridModel &g = m_fgA->model();
    shapeOptionGrid(g, RequirementHeaderRows, R::ItemCount + 1, RequirementHeaderRows);
    const QString top[] = {QStringLiteral("组别"), QStringLiteral("测验"), QStringLiteral("测验"), QStringLiteral("特长"),
                           QStringLiteral("特长")};
    for (int c = 0; c <= R::ItemCount; ++c) {
        g.setText(0, c, c < 5 ? top[c] : QStringLiteral("须填报"));
        g.setText(1, c, R::title(c));
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setAlignment(1, c, GridAlign::CenterCenter);
        if (c > 0)
            g.setColAlignment(c, GridAlign::CenterCenter);
    }
    // The titles' widths; a group's name widens its column when the grid is filled.
    m_fgA->autoSizeCols(0, R::ItemCount);
    g.setMergeMode(GridMergeMode::FixedOnly);
    g.setMergeRow(0, true);
    g.setMergeCol(0, true);
    m_fgA->setEditable(true);
    m_fgA->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fitGridWidth(m_fgA);
    m_fgA->setMinimumHeight(6 * m_fgA->rowHeightPx(0) + 2 * m_fgA->frameWidth() + 2);
    m_fgA->hide();
    m_lbA->hide();

    connect(m_fgA, &GridView::beforeEdit, this, [this](int row, int col, bool *cancel) {
        if (row < RequirementHeaderRows || col < 1)
            *cancel = true;
    });
    connect(m_fgA, &GridView::validateEdit, this, &SignupOptionsPane::requirementValidate);
    connect(m_fgA, &GridView::afterEdit, this, &SignupOptionsPane::requirementEdited);
    connect(m_fgA, &GridView::afterScroll, this, [this](int oldTopRow, int, int, int) { GridKeepRow(*m_fgA, oldTopRow); });
}

bool SignupOptionsPane::failed(const QString &error)
{
    MsgBoxEx(error, MsgCritical, QStringLiteral("报名设置"));
    return false;
}

bool SignupOptionsPane::load()
{
    QString error;
    const std::optional<SignupOptions> options = m_store.read(&error);
    if (!options)
        return failed(error);
    m_options = *options;
    m_chkNewTeam->setChecked(m_options.selfRegistration);
    m_chkPTS[0]->setChecked(m_options.staffPhoto);
    m_chkPTS[1]->setChecked(m_options.staffPhone);
    m_chkPTS[2]->setChecked(m_options.staffIdCard);
    m_chkMidPri->setChecked(m_options.schoolMeet);
    chkMidPri_Change();
    return true;
}

SignupOptions SignupOptionsPane::options()
{
    m_fgP->finishEdit(true);
    m_fgT->finishEdit(true);
    return m_options;
}

bool SignupOptionsPane::requirementsShown() const
{
    return !m_fgA->isHidden();
}

bool SignupOptionsPane::storeRequirements()
{
    if (!requirementsShown())
        return true;
    for (const GroupRequirements &group : m_requirements) {
        QString error;
        if (!m_store.writeRequirements(group.gID, group.requirements, &error))
            return failed(error);
    }
    return true;
}

void SignupOptionsPane::chkMidPri_Change()
{
    const bool school = m_chkMidPri->isChecked();
    applySchoolMeet(m_options, school);
    QString error;
    if (!m_store.writeSchoolMeet(school, &error))
        failed(error);
    if (school) {
        tmLoad.stop();
        if (!m_store.clearRequirements(&error))
            failed(error);
        for (GroupRequirements &group : m_requirements)
            group.requirements = {};
        m_fgA->hide();
        m_lbA->hide();
    }
    m_chkNewTeam->setVisible(!school);
    m_chkNewTeam->setChecked(m_options.selfRegistration);
    m_lbT->setVisible(!school);
    m_fgT->setVisible(!school);
    for (QCheckBox *box : m_chkPTS)
        box->setVisible(!school);
    m_lbP->setText(unitWord(school) + QStringLiteral(" 可填报随队人员"));
    showPreEntry();
    showStaff();
    if (!school)
        tmLoad.start();
    emit schoolMeetChanged(school);
}

void SignupOptionsPane::showPreEntry()
{
    GridModel &g = m_fgT->model();
    for (int i = 0; i < PreEntryRowCount; ++i)
        g.setText(1 + i, 1, m_options.preEntry[i]);
}

void SignupOptionsPane::showStaff()
{
    const bool school = m_options.schoolMeet;
    const StaffLimits &staff = m_options.staff;
    GridModel &g = m_fgP->model();
    g.setRedraw(false);
    for (int row = StaffHead; row <= StaffTotal; ++row) {
        g.setRowHidden(row, !StaffLimits::shown(row, school));
        g.setText(row, kStaffCountCol, staff.count[row] > 0 ? QString::number(staff.count[row]) : QString());
        if (row != StaffTotal)
            g.setForeColor(row, 0, staff.count[row] > 0 ? std::optional<QColor>(QColor(Qt::blue)) : std::nullopt);
    }
    g.setText(StaffHead, kStaffRemarkCol, staff.remark[StaffHead]);
    g.setText(StaffLeader, kStaffRemarkCol, staff.remark[StaffLeader]);
    // In a school meet 教练 stands alone: its part of the note would say nothing.
    g.setText(StaffCoach, kStaffRemarkCol, school ? QString() : g.text(StaffWorker, kStaffRemarkCol));
    g.setRedraw(true);
    fitWholeGrid(m_fgP);
    m_lbPTip->setText(paneLabelText(ShowStaffSum(staff, school)));
}

void SignupOptionsPane::staffEdited(int row, int col)
{
    const QString text = m_fgP->model().text(row, col);
    if (col == kStaffCountCol)
        editStaffCount(m_options.staff, m_options.schoolMeet, row, text);
    else if (col == kStaffRemarkCol && (row == StaffHead || row == StaffLeader))
        m_options.staff.remark[row] = staffRemarkOf(text);
    showStaff();
}

void SignupOptionsPane::tmLoadTick()
{
    tmLoad.stop();
    QString error;
    const std::optional<QList<GroupRequirements>> groups = m_store.readRequirements(&error);
    if (!groups) {
        failed(error);
        return;
    }
    m_requirements = *groups;
    GridModel &g = m_fgA->model();
    g.setRedraw(false);
    g.setRows(RequirementHeaderRows + int(m_requirements.size()));
    for (int i = 0; i < m_requirements.size(); ++i) {
        const int row = RequirementHeaderRows + i;
        g.setText(row, 0, m_requirements[i].gName);
        g.setRowData(row, m_requirements[i].gID);
        showRequirements(row);
    }
    g.setRedraw(true);
    m_fgA->autoSizeCols(0, 0);
    fitGridWidth(m_fgA);
    m_lbA->show();
    m_fgA->show();
}

void SignupOptionsPane::showRequirements(int row)
{
    GridModel &g = m_fgA->model();
    const AthleteRequirements &r = m_requirements[row - RequirementHeaderRows].requirements;
    for (int item = 1; item <= AthleteRequirements::ItemCount; ++item)
        g.setCheck(row, item, r[item] ? GridCheck::Checked : GridCheck::Unchecked);
}

void SignupOptionsPane::requirementValidate(int row, int col, bool *cancel)
{
    const int index = row - RequirementHeaderRows;
    if (index < 0 || index >= m_requirements.size() || col < 1 || col > AthleteRequirements::ItemCount) {
        *cancel = true;
        return;
    }
    m_pending = m_requirements[index].requirements;
    if (!editRequirement(m_pending, col, m_fgA->pendingCheck() == GridCheck::Checked))
        *cancel = true;
}

void SignupOptionsPane::requirementEdited(int row, int col)
{
    Q_UNUSED(col);
    const int index = row - RequirementHeaderRows;
    if (index < 0 || index >= m_requirements.size())
        return;
    GroupRequirements &group = m_requirements[index];
    group.requirements = m_pending;
    showRequirements(row);
    QString error;
    if (!m_store.writeRequirements(group.gID, group.requirements, &error))
        failed(error);
}
