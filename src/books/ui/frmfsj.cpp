#include "books/ui/frmfsj.h"

#include "books/ui/bookswindows.h"
#include "books/ui/screentall.h"
#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>

namespace {

constexpr int kFsjMinHeight = 8730;
// Rows a little higher than the grid's least, so that Chinese text stands clear of the lines.
constexpr int kFsjRowHeight = 330;
// Names longer than these (bytes in code page 936) are set smaller to stay in their column.
constexpr int kFsjLongTeamBytes = 8;
constexpr int kFsjLongAthleteBytes = 13;
constexpr double kFsjSmallPoints = 9;

struct FsjColumn {
    const char *title;
    int width;
    GridAlign align;
};

constexpr FsjColumn kFsjTeamColumns[] = {{"组别", 945, GridAlign::LeftCenter},
                                         {"代表队", 945, GridAlign::LeftCenter},
                                         {"风尚\r\n奖", 480, GridAlign::CenterCenter},
                                         {"已\r\n评", 390, GridAlign::CenterCenter}};
constexpr FsjColumn kFsjAthColumns[] = {{"性\r\n别", 480, GridAlign::CenterCenter},
                                        {"运动员", 1560, GridAlign::LeftCenter},
                                        {"风尚\r\n奖", 480, GridAlign::CenterCenter}};
constexpr FsjColumn kFsjCoachColumns[] = {{"组别", 930, GridAlign::LeftCenter},
                                          {"代表队", 945, GridAlign::LeftCenter},
                                          {"教练", 1185, GridAlign::LeftCenter},
                                          {"评\r\n选", 390, GridAlign::CenterCenter}};

// Every column at least as wide as its texts (the design's widths are the least), the rows as
// tall as their texts need, the list as wide as its columns.
void fitFsjGrid(GridView &grid)
{
    for (int c = 0; c < grid.model().cols(); ++c)
        widenColumnToTexts(grid, c);
    if (grid.model().rows() > grid.model().fixedRows())
        grid.autoSizeRows(grid.model().fixedRows(), grid.model().rows() - 1);
    fitGridWidth(grid);
}

// A list of the window: its columns, a header of two lines 1.6 rows high, equal neighbours of
// the merged columns drawn as one cell, and only the tick column taking edits.
template <size_t N>
GridView *newFsjGrid(QWidget *parent, const FsjColumn (&columns)[N], int tickCol, const QList<int> &merged)
{
    auto *grid = new GridView(parent);
    GridModel &g = grid->model();
    g.setCols(int(N));
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    g.setRowHeightMin(kFsjRowHeight);
    // The header holds two lines: 1.6 rows, or more where the screen's font needs it.
    const int twoLines = pixelsToTwips(2 * QFontMetrics(grid->font()).lineSpacing() + 6);
    g.setRowHeight(0, std::max(kFsjRowHeight * 16 / 10, twoLines));
    for (int c = 0; c < int(N); ++c) {
        g.setText(0, c, QString::fromUtf8(columns[c].title));
        g.setColWidth(c, columns[c].width);
        g.setColAlignment(c, columns[c].align);
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setColLocked(c, c != tickCol);
    }
    // A unit's column merges only inside its group.
    g.setMergeMode(GridMergeMode::Restrict);
    for (const int c : merged)
        g.setMergeCol(c, true);
    grid->setEditable(true);
    fitFsjGrid(*grid);
    QObject::connect(grid, &GridView::afterScroll, grid, [grid](int oldTopRow, int, int, int) { GridKeepRow(*grid, oldTopRow); });
    return grid;
}

// A row added at the end of a list, its name set smaller when it is longer than the column holds.
int appendFsjRow(GridModel &g, int nameCol, const QString &name, int longBytes)
{
    const int r = g.rows();
    g.insertRow(r);
    g.setText(r, nameCol, name);
    if (cp936Length(name) > longBytes)
        g.setFontSize(r, nameCol, kFsjSmallPoints);
    return r;
}

GridCheck fsjTick(bool on)
{
    return on ? GridCheck::Checked : GridCheck::Unchecked;
}

QString fsjCountText(int n)
{
    return n > 0 ? QString::number(n) : QString();
}

} // namespace

QWidget *newFrmFSJ(const BooksWindowContext &context)
{
    DataAccess *da = context.meetData();
    return da ? new frmFSJ(*context.ctx, *da, context.services) : nullptr;
}

frmFSJ::frmFSJ(const AppContext &ctx, DataAccess &da, WindowServices *services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_awards(da), m_services(services)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__体育道德风尚奖、优秀教练评选"));
    buildLayout();
    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    LoadCoaches();
    LoadTeams();

    // As tall as the usable screen (never lower than the design's least), as wide as the lists;
    // the lists take the height.
    standScreenTall(this, kFsjMinHeight);
}

frmFSJ::~frmFSJ() = default;

void frmFSJ::buildLayout()
{
    m_fgTeam = newFsjGrid(this, kFsjTeamColumns, TeamTick, {TeamGroup});
    m_fgAth = newFsjGrid(this, kFsjAthColumns, AthTick, {});
    m_fgCoach = newFsjGrid(this, kFsjCoachColumns, CoachTick, {CoachGroup, CoachTeam});
    m_lbCount = new QLabel(this);
    m_lbTeam = new QLabel(this);
    m_lbTeam->setStyleSheet(QStringLiteral("color: #0000C0; font-weight: bold"));
    m_lbCoachCount = new QLabel(this);
    for (QLabel *label : {m_lbCount, m_lbCoachCount})
        label->setStyleSheet(QStringLiteral("color: #C00000"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(m_lbCount, 0, 0);
    grid->addWidget(m_lbTeam, 0, 1);
    grid->addWidget(m_lbCoachCount, 0, 2);
    grid->addWidget(m_fgTeam, 1, 0);
    grid->addWidget(m_fgAth, 1, 1);
    grid->addWidget(m_fgCoach, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setHorizontalSpacing(grid->contentsMargins().left());
    setTabOrder(m_fgTeam, m_fgAth);
    setTabOrder(m_fgAth, m_fgCoach);

    connect(m_fgTeam, &GridView::afterRowColChange, this, [this](int oldRow, int, int newRow, int) {
        if (!m_loading && oldRow != newRow)
            LoadAthletes(newRow);
    });
    connect(m_fgTeam, &GridView::validateEdit, this, &frmFSJ::teamTicked);
    connect(m_fgAth, &GridView::validateEdit, this, &frmFSJ::athleteTicked);
    connect(m_fgCoach, &GridView::validateEdit, this, &frmFSJ::coachTicked);
}

void frmFSJ::LoadCoaches()
{
    const auto coaches = m_awards.coaches();
    if (!coaches)
        MsgBoxEx(m_awards.error(), MsgCritical, QStringLiteral("错误"));
    m_coaches = coaches.value_or(QList<CoachChoice>());
    GridModel &g = m_fgCoach->model();
    m_fgCoach->setRedraw(false);
    g.setRows(g.fixedRows());
    m_coachesChosen = 0;
    for (qsizetype i = 0; i < m_coaches.size(); ++i) {
        const CoachChoice &c = m_coaches.at(i);
        const int r = appendFsjRow(g, CoachTeam, c.tName, kFsjLongTeamBytes);
        g.setText(r, CoachGroup, c.gName);
        g.setText(r, CoachName, c.coach);
        g.setCheck(r, CoachTick, fsjTick(c.ticked));
        g.setRowData(r, int(i));
        m_coachesChosen += c.ticked ? 1 : 0;
    }
    fitFsjGrid(*m_fgCoach);
    m_fgCoach->setRedraw(true);
    if (g.rows() > g.fixedRows())
        m_fgCoach->select(g.fixedRows(), CoachTick);
    showCounts();
}

void frmFSJ::LoadTeams()
{
    const auto teams = m_awards.teams();
    if (!teams)
        MsgBoxEx(m_awards.error(), MsgCritical, QStringLiteral("错误"));
    m_loading = true;
    GridModel &g = m_fgTeam->model();
    m_fgTeam->setRedraw(false);
    g.setRows(g.fixedRows());
    m_teamsAwarded = 0;
    m_athletesAwarded = 0;
    for (const FairPlayTeam &t : teams.value_or(QList<FairPlayTeam>())) {
        const int r = appendFsjRow(g, TeamName, t.tName, kFsjLongTeamBytes);
        g.setText(r, TeamGroup, t.gName);
        g.setCheck(r, TeamTick, fsjTick(t.sel));
        g.setText(r, TeamCount, fsjCountText(t.awardedAthletes));
        g.setCellData(r, TeamCount, t.awardedAthletes);
        g.setRowData(r, t.tID);
        m_teamsAwarded += t.sel ? 1 : 0;
        m_athletesAwarded += t.awardedAthletes;
    }
    fitFsjGrid(*m_fgTeam);
    m_fgTeam->setRedraw(true);
    if (g.rows() > g.fixedRows())
        m_fgTeam->select(g.fixedRows(), TeamTick);
    m_loading = false;
    LoadAthletes(m_fgTeam->row());
    showCounts();
}

void frmFSJ::LoadAthletes(int r)
{
    GridModel &g = m_fgAth->model();
    const GridModel &teams = m_fgTeam->model();
    m_fgAth->setRedraw(false);
    g.setRows(g.fixedRows());
    m_lbTeam->clear();
    if (r >= teams.fixedRows() && r < teams.rows()) {
        m_lbTeam->setText(teams.text(r, TeamGroup).trimmed() + QStringLiteral("  ") + teams.text(r, TeamName).trimmed());
        const auto athletes = m_awards.athletes(teams.rowData(r).toInt());
        if (!athletes)
            MsgBoxEx(m_awards.error(), MsgCritical, QStringLiteral("错误"));
        for (const FairPlayAthlete &a : athletes.value_or(QList<FairPlayAthlete>())) {
            const int row = appendFsjRow(g, AthName, a.name, kFsjLongAthleteBytes);
            g.setText(row, AthSex, a.sex);
            g.setCheck(row, AthTick, fsjTick(a.sel));
            g.setRowData(row, a.athID);
        }
    }
    // The list keeps its width; a name longer than its column wraps onto a taller row.
    if (g.rows() > g.fixedRows())
        m_fgAth->autoSizeRows(g.fixedRows(), g.rows() - 1);
    m_fgAth->setRedraw(true);
    if (g.rows() > g.fixedRows())
        m_fgAth->select(g.fixedRows(), AthTick);
}

void frmFSJ::teamTicked(int row, int col, bool *cancel)
{
    if (col != TeamTick)
        return;
    const bool on = m_fgTeam->pendingCheck() == GridCheck::Checked;
    if (!m_awards.awardTeam(m_fgTeam->model().rowData(row).toInt(), on)) {
        *cancel = true;
        reportFailure(m_awards.error());
        return;
    }
    m_teamsAwarded += on ? 1 : -1;
    showCounts();
}

void frmFSJ::athleteTicked(int row, int col, bool *cancel)
{
    if (col != AthTick)
        return;
    const bool on = m_fgAth->pendingCheck() == GridCheck::Checked;
    if (!m_awards.awardAthlete(m_fgAth->model().rowData(row).toLongLong(), on)) {
        *cancel = true;
        reportFailure(m_awards.error());
        return;
    }
    // The athlete's unit counts one more (or one fewer) chosen athlete.
    const int step = on ? 1 : -1;
    GridModel &teams = m_fgTeam->model();
    const int team = m_fgTeam->row();
    const int count = teams.cellData(team, TeamCount).toInt() + step;
    teams.setCellData(team, TeamCount, count);
    teams.setText(team, TeamCount, fsjCountText(count));
    m_athletesAwarded += step;
    showCounts();
}

void frmFSJ::coachTicked(int row, int col, bool *cancel)
{
    if (col != CoachTick)
        return;
    const bool on = m_fgCoach->pendingCheck() == GridCheck::Checked;
    CoachChoice &coach = m_coaches[m_fgCoach->model().rowData(row).toInt()];
    if (!m_awards.chooseCoach(coach, on)) {
        *cancel = true;
        reportFailure(m_awards.error());
        return;
    }
    coach.ticked = on;
    m_coachesChosen += on ? 1 : -1;
    showCounts();
}

void frmFSJ::showCounts()
{
    m_lbCount->setText(QStringLiteral("已评 %1 队，%2 名运动员").arg(m_teamsAwarded).arg(m_athletesAwarded));
    m_lbCoachCount->setText(QStringLiteral("已评 %1 名优秀教练").arg(m_coachesChosen));
}

void frmFSJ::reportFailure(const QString &error)
{
    MsgBoxEx(msgLines({QStringLiteral("评选未能保存！"), error}), MsgCritical, QStringLiteral("错误"));
}

void frmFSJ::closeEvent(QCloseEvent *event)
{
    // The chosen coaches are written again with their places in their units' lists; when that
    // fails the choices stored by the ticks stay as they were.
    if (!m_awards.storeCoaches(m_coaches))
        MsgBoxEx(msgLines({QStringLiteral("优秀教练评选未能保存！"), m_awards.error()}), MsgCritical, QStringLiteral("错误"));
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
}
