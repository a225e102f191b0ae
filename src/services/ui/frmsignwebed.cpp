/*
 * Lists the teams parsed from the service's answer with a tick box each, and turns the ticks and
 * the way the dialog is closed into its result. The constructor parses the answer, fillGrid() sets
 * the opening ticks and counts the teams that are too old, and Form_Activate() reports that count
 * once the window is up. 确定 and a Yes to the closing question both run keepTicked() and end
 * Accepted; the other ways out end Rejected and write no team. Grid row r stands for m_teams[r -
 * 1], which keepTicked() relies on.
 */
#include "services/ui/frmsignwebed.h"

#include "core/msgbox.h"
#include "platform/gridtitles.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The 保留 column's designed width (twips); it grows when its title needs more.
constexpr int kWebedKeepWidth = 375;
// Rows shown without scrolling when the screen has room for them.
constexpr int kWebedVisibleRows = 15;

} // namespace

frmSignWebed::frmSignWebed(DataAccess &da, const QString &sSigned, const QDate &today, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_da(da),
      m_teams(parseRegisteredTeams(sSigned))
{
    setWindowTitle(QStringLiteral("表中列出服务器上已注册、或已报名、或已修改单位信息的参赛单位"));
    setModal(true);

    m_fgT = new GridView(this);
    m_note = new QLabel(QStringLiteral("说明：报名时间超过180天自动设置为“不保留”，若需保留，请在其“保留”列作上勾！"), this);
    m_note->setWordWrap(true);
    QPalette notePalette = m_note->palette();
    notePalette.setColor(QPalette::WindowText, Qt::red);
    m_note->setPalette(notePalette);

    // Neither option is checked at the start, because the opening ticks come from fillGrid() team
    // by team. The ids given here are what OptSel_Click() receives.
    m_optSel = new QButtonGroup(this);
    auto *keepAll = new QRadioButton(QStringLiteral("全部保留"), this);
    auto *keepNone = new QRadioButton(QStringLiteral("全部不保留（全新创建网络报名系统）"), this);
    m_optSel->addButton(keepAll, OptKeepAll);
    m_optSel->addButton(keepNone, OptKeepNone);
    m_cmdSub = new QPushButton(QStringLiteral("确定"), this);
    m_cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    // Push buttons in a QDialog are auto-default, so Enter pressed in the grid could otherwise
    // trigger one of them.
    m_cmdSub->setAutoDefault(false);
    m_cmdCancel->setAutoDefault(false);

    auto *choices = new QHBoxLayout;
    choices->addWidget(keepAll);
    choices->addSpacing(24);
    choices->addWidget(keepNone);
    choices->addStretch(1);
    choices->addWidget(m_cmdSub);
    choices->addSpacing(24);
    choices->addWidget(m_cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_fgT, 1);
    layout->addWidget(m_note);
    layout->addSpacing(4);
    layout->addLayout(choices);

    connect(m_optSel, &QButtonGroup::idClicked, this, &frmSignWebed::OptSel_Click);
    connect(m_cmdSub, &QPushButton::clicked, this, &frmSignWebed::cmdSub_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmSignWebed::cmdCancel_Click);

    // Must come before the measuring below, which reads the final column widths and row heights.
    fillGrid(today);

    // As wide as the columns and as tall as a screenful of rows, within the screen.
    const GridModel &g = m_fgT->model();
    int width = 2 * m_fgT->frameWidth() + m_fgT->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < ColumnCount; ++c)
        if (!g.colHidden(c))
            width += twipsToPixels(g.colWidth(c));
    // Two teams still get the height of 3 rows and forty get 15, with the rest reached by
    // scrolling.
    const int rows = std::clamp(int(m_teams.size()), 3, kWebedVisibleRows);
    // Without teams there is no row 1, so the index falls back to 0 and the title row's height is
    // used for the estimate.
    const int height = twipsToPixels(g.rowHeight(0) + rows * g.rowHeight(std::min(1, g.rows() - 1))) + 2 * m_fgT->frameWidth()
                       + m_fgT->horizontalScrollBar()->sizeHint().height();
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The minimum size serves here as the wanted opening size: adjustSize() has to honour it. It
    // is then lowered to 320 by 120 so that the operator can make the window smaller. The 24
    // pixels taken off the width match the layout's left and right margins of 12.
    m_fgT->setMinimumSize(std::min(width, room.width() * 9 / 10 - 24), std::min(height, room.height() / 2));
    adjustSize();
    m_fgT->setMinimumSize(320, 120);
    centreOnOwner(this, parent);
}

frmSignWebed::~frmSignWebed() = default;

void frmSignWebed::fillGrid(const QDate &today)
{
    GridModel &g = m_fgT->model();
    g.setRedraw(false);
    const int widths[ColumnCount] = {1500, 900, 1500, 1500, 1500, kWebedKeepWidth, 900, 900, 900, 0};
    startTitledGrid(g,
                    {QStringLiteral("组别_单位"), QStringLiteral("密码"), QStringLiteral("全名"), QStringLiteral("注册时间"),
                     QStringLiteral("报名时间"), QStringLiteral("保留"), QStringLiteral("联系人"), QStringLiteral("联系电话"),
                     QStringLiteral("联系QQ"), QStringLiteral("Info")},
                    widths);
    g.setRows(1 + int(m_teams.size()));
    for (int i = 0; i < m_teams.size(); ++i) {
        const RegisteredTeam &t = m_teams.at(i);
        const int r = i + 1;
        // The texts are matched to columns by position, so their order must follow the Column
        // enum. The empty string is the place of ColKeep, which shows a box instead.
        const QString texts[ColumnCount] = {t.key(),     t.password(), t.fullName(), t.registeredAt(), t.enteredAt(),
                                            QString(),   t.contact(),  t.phone(),    t.qq(),           t.info};
        for (int c = 0; c < ColumnCount; ++c)
            g.setText(r, c, texts[c]);
        // The opening tick and the age count both come from initialKeep(), judged against the
        // given date and not the clock.
        const RegisteredTeamKeep keep = initialKeep(t, today);
        g.setCheck(r, ColKeep, keep.keep ? GridCheck::Checked : GridCheck::Unchecked);
        if (keep.tooOld)
            ++m_tooOld;
    }
    for (int c = 0; c < ColumnCount; ++c) {
        g.setColAlignment(c, c == ColKeep ? GridAlign::CenterCenter : GridAlign::LeftCenter);
        g.setColLocked(c, c != ColKeep);
    }
    g.setRowHeight(0, g.rowHeightMin() * 3 / 2);
    m_fgT->autoSizeCols(0, ColumnCount - 1);
    // Auto-sizing may have made this column narrower than designed: 300 goes back up to 375, while
    // 500 stays.
    g.setColWidth(ColKeep, std::max(kWebedKeepWidth, g.colWidth(ColKeep)));
    g.setColWidth(ColInfo, 0);
    g.setColHidden(ColInfo, true);
    g.setRedraw(true);
    m_fgT->setEditable(true);
    if (g.rows() > 1)
        m_fgT->select(1, ColKeep);
    m_fgT->setFocus();
}

void frmSignWebed::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, so the flag lets only the first showing schedule the
    // message.
    if (!m_activated) {
        m_activated = true;
        // Once the window is up, so that the box stands over it.
        QTimer::singleShot(0, this, &frmSignWebed::Form_Activate);
    }
}

void frmSignWebed::Form_Activate()
{
    if (m_tooOld <= 0)
        return;
    // The counter is cleared before the box opens, so a further call finds 0 and returns without
    // telling it again.
    const int count = m_tooOld;
    m_tooOld = 0;
    MsgBoxEx(oldRegisteredTeamsText(count), MsgInformation, MsgTitleNote);
}

// Overwrites the tick of each team, including those set by age or by hand; the earlier ticks are
// not remembered. Nothing is written to the meet until keepTicked() runs.
void frmSignWebed::OptSel_Click(int item)
{
    GridModel &g = m_fgT->model();
    for (int r = 1; r < g.rows(); ++r)
        g.setCheck(r, ColKeep, item == OptKeepAll ? GridCheck::Checked : GridCheck::Unchecked);
}

void frmSignWebed::keepTicked()
{
    // The edit is ended before the boxes are read, so that a change still open in the grid is
    // settled first.
    m_fgT->finishEdit();
    const GridModel &g = m_fgT->model();
    // A team that cannot be written has said why in its own box; the others still go in.
    for (int r = 1; r < g.rows() && r <= m_teams.size(); ++r)
        if (g.check(r, ColKeep) == GridCheck::Checked)
            keepRegisteredTeam(m_da, m_teams.at(r - 1));
}

void frmSignWebed::cmdSub_Click()
{
    keepTicked();
    // Set before done(), so that a reject() arriving afterwards passes straight to QDialog without
    // asking.
    m_decided = true;
    done(Accepted);
}

void frmSignWebed::cmdCancel_Click()
{
    // No is the default button, and any answer but Yes returns to the dialog with its ticks
    // untouched.
    if (MsgBoxEx(QStringLiteral("是否终止【创建网络报名系统】？"), MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote) != MsgYes)
        return;
    m_decided = true;
    done(Rejected);
}

// Unlike 取消, closing the window ends the dialog whatever the answer. Yes does the same as 确定,
// including the writing of the ticked teams; otherwise the dialog ends Rejected and the ticks are
// dropped.
void frmSignWebed::reject()
{
    if (m_decided) {
        QDialog::reject();
        return;
    }
    // Marked as decided before the question is shown, so a second close request meanwhile does not
    // ask again.
    m_decided = true;
    if (MsgBoxEx(QStringLiteral("是否继续完成【创建网络报名系统】？"), MsgYesNo | MsgQuestion, MsgTitleNote) == MsgYes) {
        keepTicked();
        done(Accepted);
        return;
    }
    done(Rejected);
}
