#include "setup/ui/frmjcf.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/basescores.h"
#include "setup/ui/setupgrid.h"
#include "setup/ui/setupwindows.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <numeric>

namespace {

constexpr int kJcfWidths[frmJCF::ColumnCount] = {1200, 1845, 795, 1155, 1155, 0};
constexpr int kJcfDesignHeight = 6000;

bool isJcfScoreColumn(int col)
{
    return col >= frmJCF::ColTotal && col <= frmJCF::ColWomen;
}

} // namespace

QWidget *newFrmJCF(const SetupWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmJCF(context.ctx->TheMeetDb->data(), context.services);
}

frmJCF::frmJCF(DataAccess &da, WindowServices *services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_da(da), m_services(services)
{
    setWindowTitle(QStringLiteral("代表队基础分设置"));

    m_fgT = new GridView(this);
    GridModel &g = m_fgT->model();
    g.setCols(ColumnCount);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    const QStringList titles{QStringLiteral("组别"), QStringLiteral("单位"), QStringLiteral("团体"),
                             QStringLiteral("男子\n只加到男团"), QStringLiteral("女子\n只加到女团"), QString()};
    for (int c = 0; c < ColumnCount; ++c) {
        g.setText(0, c, titles[c]);
        g.setColWidth(c, kJcfWidths[c]);
        g.setColAlignment(c, isJcfScoreColumn(c) ? GridAlign::RightCenter : GridAlign::LeftCenter);
        g.setAlignment(0, c, GridAlign::CenterCenter);
        g.setColLocked(c, !isJcfScoreColumn(c));
    }
    g.setColHidden(ColTID, true);
    // The titles of the men's and women's columns take two lines: the row is 1.4 times a
    // normal one, or as tall as two lines of the grid's font where that is more.
    QFont titleFont = m_fgT->font();
    titleFont.setPointSizeF(g.gridFontSize());
    const int twoLines = pixelsToTwips(2 * QFontMetrics(titleFont).lineSpacing() + 6);
    g.setRowHeight(0, std::max(int(g.rowHeightMin() * 1.4), twoLines));
    g.setMergeMode(GridMergeMode::Free);
    g.setMergeCol(ColGroup, true);
    m_fgT->setEditable(true);

    m_lb = new QLabel(QStringLiteral("无参赛单位！"), this);
    m_lb->setAlignment(Qt::AlignCenter);
    m_lb->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    m_lb->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fgT);
    layout->addWidget(m_lb);

    // What is no number is refused, and the cell keeps what it held.
    connect(m_fgT, &GridView::validateEdit, this, [this](int, int col, bool *cancel) {
        if (!isJcfScoreColumn(col) || BaseScores::typedScore(m_fgT->editText()))
            return;
        *cancel = true;
        MsgBoxEx(BaseScores::notAScoreText(m_fgT->editText()), MsgInformation, MsgTitleNote);
    });
    connect(m_fgT, &GridView::afterEdit, this, [this](int row, int col) {
        if (isJcfScoreColumn(col))
            m_fgT->model().setText(row, col,
                                   BaseScores::typedScoreText(BaseScores::typedScore(m_fgT->model().text(row, col)).value_or(0)));
    });
    connect(m_fgT, &GridView::keyPressEdit, this, [](int, int, int *key) {
        // A pasted text could carry anything; scores are typed.
        if (*key == 22)
            *key = 0;
    });
    connect(m_fgT, &GridView::afterScroll, this,
            [this](int oldTopRow, int, int, int) { GridKeepRow(*m_fgT, oldTopRow); });

    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    LoadBaseScores();
    // Every column holds its longest text, the two-line titles included, with room beside it.
    for (int c = ColGroup; c <= ColWomen; ++c)
        widenColumnToTexts(*m_fgT, c);
    fitGridWidth(*m_fgT);
    // Without teams the window keeps the size it would have with them.
    fixWindowSize(this, std::accumulate(std::begin(kJcfWidths), std::end(kJcfWidths), 600), kJcfDesignHeight);
}

frmJCF::~frmJCF() = default;

void frmJCF::LoadBaseScores()
{
    GridModel &g = m_fgT->model();
    const auto rows = BaseScores::LoadBaseScores(m_da);
    if (!rows)
        MsgBoxEx(msgLines({QStringLiteral("代表队基础分读取失败！"), m_da.lastError().text()}), MsgCritical,
                 QStringLiteral("错误"));
    m_fgT->setRedraw(false);
    for (const TeamBaseScores &row : rows.value_or(QList<TeamBaseScores>())) {
        const int r = g.rows();
        g.insertRow(r);
        g.setText(r, ColGroup, row.gName);
        g.setText(r, ColTeam, row.tName);
        g.setText(r, ColTotal, BaseScores::shownScore(row.deScore));
        g.setText(r, ColMen, BaseScores::shownScore(row.mdeScore));
        g.setText(r, ColWomen, BaseScores::shownScore(row.wdeScore));
        g.setText(r, ColTID, QString::number(row.tID));
    }
    m_fgT->setRedraw(true);
    showRowsOrNote(*m_fgT, *m_lb, ColTotal);
}

void frmJCF::SaveBaseScores()
{
    const GridModel &g = m_fgT->model();
    QList<TeamBaseScores> rows;
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        TeamBaseScores row;
        row.tID = g.text(r, ColTID).toInt();
        row.deScore = BaseScores::cellScore(g.text(r, ColTotal));
        row.mdeScore = BaseScores::cellScore(g.text(r, ColMen));
        row.wdeScore = BaseScores::cellScore(g.text(r, ColWomen));
        rows.append(row);
    }
    QString error;
    if (!BaseScores::SaveBaseScores(m_da, rows, &error))
        MsgBoxEx(msgLines({QStringLiteral("代表队基础分未能保存！"), error}), MsgCritical, QStringLiteral("错误"));
}

void frmJCF::closeEvent(QCloseEvent *event)
{
    // The value still in the editor counts as typed; one that is no number keeps the window
    // open with its box, to be put right or dropped with Escape.
    if (!m_fgT->finishEdit(true)) {
        event->ignore();
        return;
    }
    SaveBaseScores();
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
}
