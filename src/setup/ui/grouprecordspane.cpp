/*
 * Shows the record categories as grid columns and stores, for the current group, which of them it
 * may break. The constructor builds the columns once; LoadGroupRecords then only changes the ticks
 * and sets the group that later edits are written for. validateEdit stores a tick or its removal
 * before the grid accepts it, and cancels the edit when the write fails or the user declines.
 * Removing a tick from a category with marked results takes a separate path through
 * makeStandingsChange, because the standings may depend on those marks.
 */
#include "setup/ui/grouprecordspane.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/gridview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>

namespace {

constexpr int kGroupRecordsTitleWidth = 600;
constexpr int kGroupRecordsRowHeight = 300;

QString groupRecordsError(const RecordStore &store)
{
    return store.lastError().text().trimmed();
}

} // namespace

GroupRecordsPane::GroupRecordsPane(DataAccess &da, QWidget *parent) : QWidget(parent), m_da(da), m_store(da)
{
    m_fgZJ = new GridView(this);
    m_lb = new QLabel(QStringLiteral("本届运动会未设置纪录！"), this);
    m_lb->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));

    GridModel &g = m_fgZJ->model();
    g.setRows(3);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setRowHeight(TitleRow, kGroupRecordsRowHeight);
    g.setRowHeight(BreakRow, kGroupRecordsRowHeight);
    // The hidden row carries each column's category id, which loading and validating read back
    // from the cell text.
    g.setRowHidden(ReIDRow, true);
    if (!m_store.load())
        MsgBoxEx(groupRecordsError(m_store), MsgCritical, QStringLiteral("SJ"));
    m_categoryCount = m_store.count();
    g.setCols(1 + m_categoryCount);
    g.setColWidth(0, kGroupRecordsTitleWidth);
    g.setText(BreakRow, 0, QStringLiteral("可破"));
    g.setAlignment(BreakRow, 0, GridAlign::CenterCenter);
    int width = kGroupRecordsTitleWidth;
    for (const RecordCategory &c : m_store.categories()) {
        // The id doubles as the column number, so ids must run from 1 to m_categoryCount: three
        // categories need ids 1 to 3 in a grid of four columns, with column 0 for the row title.
        const int col = c.reID;
        g.setText(TitleRow, col, c.name);
        g.setText(ReIDRow, col, QString::number(c.reID));
        // Width in twips follows the encoded length of the name, in which a Chinese character
        // counts as two: four such characters give 100 + 105 * 8 = 940.
        g.setColWidth(col, 100 + 105 * cp936Length(c.name));
        g.setColAlignment(col, GridAlign::CenterCenter);
        g.setAlignment(TitleRow, col, GridAlign::CenterCenter);
        g.setCheck(BreakRow, col, GridCheck::Unchecked);
        g.setPictureAlignment(BreakRow, col, GridAlign::CenterCenter);
        width += g.colWidth(col);
    }
    m_fgZJ->setEditable(true);
    m_fgZJ->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Two rows are counted because the id row is hidden. The horizontal scroll bar's height is
    // added below, so that it does not cover the ticks when the pane is narrower than the columns.
    const int height = twipsToPixels(2 * kGroupRecordsRowHeight) + 2 * m_fgZJ->frameWidth() + 2;
    m_fgZJ->setFixedHeight(height + m_fgZJ->horizontalScrollBar()->sizeHint().height());
    m_fgZJ->setMaximumWidth(twipsToPixels(width) + 2 * m_fgZJ->frameWidth() + 2);
    m_fgZJ->setVisible(m_categoryCount > 0);
    m_lb->setVisible(m_categoryCount == 0);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fgZJ, 1);
    layout->addWidget(m_lb, 0, Qt::AlignVCenter);
    layout->addStretch();

    connect(m_fgZJ, &GridView::beforeEdit, this, [this](int row, int, bool *cancel) {
        if (row != BreakRow || m_gID == 0)
            *cancel = true;
    });
    connect(m_fgZJ, &GridView::validateEdit, this, &GroupRecordsPane::validateEdit);
    // Starts with no group, which leaves the grid disabled until a real one is loaded.
    LoadGroupRecords(0, QString());
}

void GroupRecordsPane::LoadGroupRecords(int gID, const QString &groupName)
{
    // Set before anything is read, since validateEdit writes under this id and names the group in
    // its question.
    m_gID = gID;
    m_groupName = groupName;
    GridModel &g = m_fgZJ->model();
    if (gID == 0) {
        for (int c = 1; c < g.cols(); ++c)
            g.setCheck(BreakRow, c, GridCheck::Unchecked);
        m_fgZJ->setEnabled(false);
        return;
    }
    if (m_categoryCount == 0)
        return;
    // An empty optional is a failed read, unlike an empty list, which means the group may break no
    // record and clears every tick.
    const std::optional<QList<int>> allowed = m_store.groupCategories(gID);
    if (!allowed) {
        MsgBoxEx(groupRecordsError(m_store), MsgCritical, QStringLiteral("SJ"));
        return;
    }
    for (int c = 1; c < g.cols(); ++c)
        g.setCheck(BreakRow, c,
                   allowed->contains(g.text(ReIDRow, c).toInt()) ? GridCheck::Checked : GridCheck::Unchecked);
    m_fgZJ->setEnabled(true);
}

void GroupRecordsPane::validateEdit(int row, int col, bool *cancel)
{
    if (row != BreakRow || col < 1 || m_gID == 0) {
        *cancel = true;
        return;
    }
    const GridModel &g = m_fgZJ->model();
    const int reID = g.text(ReIDRow, col).toInt();
    bool ok = true;
    // The model still holds the state before the edit, so an unchecked cell here means the user is
    // ticking it.
    if (g.check(row, col) != GridCheck::Checked) {
        ok = m_store.allowCategory(m_gID, reID);
    } else {
        // A failed count only sets ok to false; the shared block at the end then cancels the edit
        // and shows the store's error.
        const std::optional<int> marked = m_store.markedResults(m_gID, reID);
        if (!marked) {
            ok = false;
        } else {
            // Marks once cleared cannot come back: they were set at result entry.
            if (*marked > 0
                && MsgBoxEx(msgLines({m_groupName + QStringLiteral(" 已有 ") + QString::number(*marked)
                                          + QStringLiteral(" 人次破 ") + g.text(TitleRow, col) + QStringLiteral(" ！"),
                                      QStringLiteral("取消后这些成绩的破纪录标记将被清除，是否取消该纪录的可破设置？")}),
                            MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote)
                       != MsgYes) {
                *cancel = true;
                return;
            }
            // Without marked results no standings are affected, so the permission is withdrawn
            // directly and no question was asked.
            if (*marked == 0) {
                ok = m_store.disallowCategory(m_gID, reID, false);
            } else {
                // Describes the withdrawal and the clearing of marks as one change, which
                // makeStandingsChange carries out with the changer given to setStandingsChanger,
                // if there is one.
                const StandingsChange change = m_store.disallowChange(
                    m_gID, reID, QStringLiteral("清除 %1 的 %2 破纪录标记").arg(m_groupName, g.text(TitleRow, col)));
                QString error;
                const StandingsChangeOutcome outcome = makeStandingsChange(m_da, m_changeStandings, change, &error);
                // The message comes from error, not from the store. Any outcome other than Done
                // keeps the tick, but only Failed shows a message here. Returning early also keeps
                // the block below from reporting the store's last error.
                if (outcome == StandingsChangeOutcome::Failed)
                    MsgBoxEx(error, MsgCritical, QStringLiteral("zjKD"));
                if (outcome != StandingsChangeOutcome::Done) {
                    *cancel = true;
                    return;
                }
            }
        }
    }
    if (!ok) {
        *cancel = true;
        MsgBoxEx(groupRecordsError(m_store), MsgCritical, QStringLiteral("zjKD"));
    }
}
