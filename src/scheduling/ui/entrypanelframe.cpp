/*
 * Builds the panel's widgets once and then refills the one grid whenever it is given a layout or
 * rows. applyLayout stores the design widths in m_layout, and showRows writes the candidates; both
 * end in fitColumns, which measures the texts and sets the frame's width. Column data has two
 * uses: in column 0 it is the marker row, in the others the design width.
 */
#include "scheduling/ui/entrypanelframe.h"

#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QPushButton *panelButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    // Qt makes push buttons in a dialog auto-default, and Enter in the grid or the list could then
    // press one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

EntryPanelFrame::EntryPanelFrame(QWidget *parent) : QFrame(parent)
{
    m_cpTeam = new ComboPro(this);
    m_cpTeam->setMinimumHeight(fontMetrics().height() + 12);
    m_fgA = new GridView(this);
    m_cmdAddRes = panelButton(QStringLiteral("安排参赛"), this);
    m_cmdCancelRes = panelButton(QStringLiteral("取消参赛"), this);
    m_cmdAddAth = panelButton(QStringLiteral("新增队员"), this);
    m_cmdDelAth = panelButton(QStringLiteral("删除队员"), this);
    auto *buttons = new QGridLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_cmdAddRes, 0, 0);
    buttons->addWidget(m_cmdCancelRes, 0, 1);
    buttons->addWidget(m_cmdAddAth, 1, 0);
    buttons->addWidget(m_cmdDelAth, 1, 1);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addWidget(m_cpTeam);
    all->addWidget(m_fgA, 1);
    all->addLayout(buttons);

    GridModel &a = m_fgA->model();
    a.setCols(PanelColumnCount);
    a.setRows(1);
    a.setFixedRows(1);
    a.setFixedCols(0);

    m_muSZXG = new QMenu(this);
    const QStringList items = panelVideoMenu();
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i) == QStringLiteral("-")) {
            // Separators keep their index too, so the number in videoChosen is the position in
            // panelVideoMenu() with separators counted: in a list A, -, B, choosing B emits 2.
            m_muSZXG->addSeparator()->setData(i);
            continue;
        }
        QAction *action = m_muSZXG->addAction(items.at(i));
        action->setData(i);
        connect(action, &QAction::triggered, this, [this, i] { emit videoChosen(i); });
    }
}

void EntryPanelFrame::applyLayout(const PanelLayout &layout)
{
    GridModel &a = m_fgA->model();
    for (int c = 0; c < PanelColumnCount && c < layout.cols.size(); ++c) {
        a.setText(0, c, layout.cols.at(c).header);
        a.setColWidth(c, layout.cols.at(c).width);
        // Column 0's data is the marker row.
        if (c > 0)
            a.setColData(c, layout.cols.at(c).width);
        a.setColAlignment(c, GridAlign::CenterCenter);
        a.setBold(0, c, false);
    }
    // Stored before fitColumns runs, since that starts from m_layout.
    m_layout = layout;
    // Two-line headers ("性\r\n别") need their two lines.
    m_fgA->autoSizeRows(0, 0);
    fitColumns();
}

void EntryPanelFrame::fitColumns()
{
    GridModel &a = m_fgA->model();
    // Growth happens in a copy, so the next call starts from the design widths again and a column
    // shrinks back once its long texts are gone.
    PanelLayout shown = m_layout;
    for (int c = 1; c < PanelColumnCount && c < shown.cols.size(); ++c) {
        if (shown.cols.at(c).width == 0)
            continue;
        // Header texts are not measured; a column of width 0 was skipped above and stays at 0.
        int widest = 0;
        for (int r = a.fixedRows(); r < a.rows(); ++r)
            widest = std::max(widest, QFontMetrics(m_fgA->cellFont(r, c)).horizontalAdvance(a.text(r, c)));
        // Ten pixels of room are added to the text before the conversion, and the design width is
        // the lower limit.
        shown.cols[c].width = std::max(shown.cols.at(c).width, pixelsToTwips(widest + 10));
        a.setColWidth(c, shown.cols.at(c).width);
    }
    // The frame is as wide as its columns, and the grid's own frame and scroll bar.
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * m_fgA->frameWidth();
    setFixedWidth(twipsToPixels(shown.frameWidth()) + scroll);
}

void EntryPanelFrame::showRows(const QList<PanelRow> &rows, bool teamEvent)
{
    GridModel &a = m_fgA->model();
    a.setRedraw(false);
    // Cutting to the header drops the old rows with their formatting. The team branch below sets
    // no background, so it relies on getting fresh rows after a list of athletes.
    a.setRows(1);
    a.setRows(int(rows.size()) + 1);
    const QColor red(Qt::red);
    for (int i = 0; i < rows.size(); ++i) {
        const PanelRow &p = rows.at(i);
        const int r = i + 1;
        a.setText(r, 1, p.groupName);
        // The ids travel as cell data behind the shown text: the team in column 1, the athlete, as
        // a string, in column 3.
        a.setCellData(r, 1, p.tID);
        a.setText(r, 2, p.sex);
        a.setText(r, 3, p.idText);
        a.setCellData(r, 3, QString::number(p.athID));
        a.setText(r, 4, p.name);
        a.setText(r, 5, p.test ? QStringLiteral("√") : QString());
        a.setText(r, 6, p.special ? QStringLiteral("√") : QString());
        a.setForeColor(r, 0, red);
        for (int c = 0; c < PanelColumnCount; ++c)
            a.setBold(r, c, p.inRound);
        if (teamEvent)
            a.setAlignment(r, 3, GridAlign::LeftCenter);
        else
            // The group, sex and number are not edited here: they look fixed.
            for (int c = 1; c <= 3; ++c)
                a.setBackColor(r, c, a.fixedBackColor());
    }
    a.setRedraw(true);
    fitColumns();
}

// Column data that was never set converts to 0, which means no marker.
int EntryPanelFrame::markerRow() const { return m_fgA->model().colData(0).toInt(); }

void EntryPanelFrame::setMarkerRow(int row) { m_fgA->model().setColData(0, row); }
