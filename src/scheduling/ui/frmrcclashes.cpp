// The timetable window's entry clashes: the search (clashes.h) after every change of the units,
// the level icons in the start cells with the partner list as the cell's data, the legend and the
// thresholds panel, the blinking of a selected round's partners and the details panel.
#include "scheduling/ui/frmrc.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/gridview.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The details grid's columns.
enum ClashDetailCol { JxGroup = 0, JxSex, JxEvent, JxRound, JxCount, JxGap, JxTeam, JxName, JxAthID, JxOrder, JxColumnCount };
const char *const kJxTitles[JxColumnCount] = {"组别", "性\n别", "项目", "赛\n次", "人\n数", "开赛\n间隔", "单位", "姓名", "", ""};
constexpr int kJxMaxRows = 16;
constexpr int kJxBlinkMs = 500;

// What the thresholds panel offers per level; an empty item switches the level off.
const QStringList &rcThresholdChoices(int level)
{
    static const QStringList choices[4] = {
        {QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("60")},
        {QStringLiteral("45"), QStringLiteral("60"), QStringLiteral("75")},
        {QString(), QStringLiteral("60"), QStringLiteral("75"), QStringLiteral("90")},
        {QString(), QStringLiteral("90"), QStringLiteral("105"), QStringLiteral("120")},
    };
    return choices[std::clamp(level, 0, 3)];
}

} // namespace

QPixmap rcClashIcon(int level)
{
    // Level 0 is the most severe: red, then orange, yellow and blue.
    static const QColor colours[4] = {QColor(220, 30, 30), QColor(240, 140, 20), QColor(230, 200, 20), QColor(60, 120, 220)};
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[std::clamp(level, 0, 3)]);
    p.drawEllipse(QRectF(1, 1, 10, 10));
    return pm;
}

// ---- the legend and the thresholds panel ----------------------------------------------------

void frmRC::buildClashControls(QHBoxLayout *bar)
{
    m_lbJX = new QLabel(QStringLiteral("兼项预警(分钟)"), m_top);
    bar->addSpacing(12);
    bar->addWidget(m_lbJX);
    for (int level = 0; level < 4; ++level) {
        m_img[level] = new QLabel(m_top);
        m_img[level]->setPixmap(rcClashIcon(level));
        m_lbJXws[level] = new QLabel(m_top);
        bar->addWidget(m_img[level]);
        bar->addWidget(m_lbJXws[level]);
    }
    m_imgJXmSet = new QToolButton(m_top);
    m_imgJXmSet->setText(QStringLiteral("设置"));
    m_imgJXmSet->setToolTip(QStringLiteral("兼项预警时间设置"));
    bar->addWidget(m_imgJXmSet);
    connect(m_imgJXmSet, &QToolButton::clicked, this, &frmRC::openThresholdsPanel);

    m_c1JXm = new QFrame(this);
    m_c1JXm->setFrameShape(QFrame::Panel);
    m_c1JXm->setFrameShadow(QFrame::Raised);
    m_c1JXm->setAutoFillBackground(true);
    auto *grid = new QGridLayout(m_c1JXm);
    for (int level = 0; level < 4; ++level) {
        m_imgJXm[level] = new QLabel(m_c1JXm);
        m_cbJXm[level] = new QComboBox(m_c1JXm);
        m_cbJXm[level]->addItems(rcThresholdChoices(level));
        grid->addWidget(m_imgJXm[level], level, 0);
        grid->addWidget(new QLabel(QStringLiteral("≤"), m_c1JXm), level, 1);
        grid->addWidget(m_cbJXm[level], level, 2);
        grid->addWidget(new QLabel(QStringLiteral("分钟"), m_c1JXm), level, 3);
    }
    m_cmdJXmOK = new QPushButton(QStringLiteral("确定"), m_c1JXm);
    m_cmdJXmOK->setDefault(true);
    grid->addWidget(m_cmdJXmOK, 4, 0, 1, 4, Qt::AlignCenter);
    m_c1JXm->hide();
    connect(m_cmdJXmOK, &QPushButton::clicked, this, &frmRC::applyThresholdsPanel);

    m_tmJX = new QTimer(this);
    m_tmJX->setInterval(kJxBlinkMs);
    connect(m_tmJX, &QTimer::timeout, this, &frmRC::blinkStep);
}

void frmRC::buildClashDetailsPanel()
{
    // It stands over the visible part of the strip, above the splitter, and follows its round's
    // grid when the strip scrolls.
    m_c1JX = new QFrame(m_viewport);
    m_c1JX->setFrameShape(QFrame::Panel);
    m_c1JX->setFrameShadow(QFrame::Raised);
    m_c1JX->setAutoFillBackground(true);
    auto *box = new QVBoxLayout(m_c1JX);
    box->setContentsMargins(3, 2, 3, 3);
    box->setSpacing(2);
    auto *head = new QHBoxLayout;
    m_c1JXCaption = new QLabel(m_c1JX);
    m_c1JXClose = new QToolButton(m_c1JX);
    m_c1JXClose->setText(QStringLiteral("×"));
    m_c1JXClose->setToolTip(QStringLiteral("关闭"));
    m_c1JXClose->setAutoRaise(true);
    head->addWidget(m_c1JXCaption, 1);
    head->addWidget(m_c1JXClose);
    box->addLayout(head);
    m_fgJX = new GridView(m_c1JX);
    GridModel &g = m_fgJX->model();
    g.setCols(JxColumnCount);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    // A partner's cells stand merged over its athletes; a column merges only inside a run whose
    // columns to the left agree, so two partners with the same gap keep their own cells.
    g.setMergeMode(GridMergeMode::Restrict);
    for (int c = 0; c < JxColumnCount; ++c) {
        g.setText(0, c, QString::fromUtf8(kJxTitles[c]));
        g.setMergeCol(c, c <= JxTeam);
        g.setColAlignment(c, GridAlign::CenterCenter);
    }
    m_fgJX->setEditable(false);
    box->addWidget(m_fgJX);
    m_c1JX->hide();
    connect(m_c1JXClose, &QToolButton::clicked, this, &frmRC::closeClashDetails);
}

void frmRC::showClashLegend()
{
    // A threshold below 1 switches its level off, legend included.
    for (int level = 0; level < 4; ++level) {
        const int t = m_clashThresholds.value(level);
        m_lbJXws[level]->setText(QStringLiteral("≤%1").arg(t));
        m_img[level]->setVisible(t >= 1);
        m_lbJXws[level]->setVisible(t >= 1);
    }
}

void frmRC::openThresholdsPanel()
{
    for (int level = 0; level < 4; ++level) {
        m_imgJXm[level]->setPixmap(rcClashIcon(level));
        const int t = m_clashThresholds.value(level);
        QComboBox *cb = m_cbJXm[level];
        // A stored value the list does not offer is shown as it is, so that confirming the panel
        // unchanged changes nothing.
        if (t < 1) {
            cb->setCurrentIndex(0);
            continue;
        }
        int at = cb->findText(QString::number(t));
        if (at < 0) {
            cb->addItem(QString::number(t));
            at = cb->count() - 1;
        }
        cb->setCurrentIndex(at);
    }
    enableAllBut(m_c1JXm, false);
    m_c1JXm->adjustSize();
    m_c1JXm->move((width() - m_c1JXm->width()) / 2, (height() - m_c1JXm->height()) / 2);
    m_c1JXm->show();
    m_c1JXm->raise();
    m_cbJXm[0]->setFocus();
}

void frmRC::applyThresholdsPanel()
{
    QList<int> thresholds;
    for (QComboBox *cb : m_cbJXm)
        thresholds << cb->currentText().trimmed().toInt();
    m_clashThresholds = thresholds;
    showClashLegend();
    bool changed = false;
    const bool stored = storeClashThresholds(m_da, thresholds, &changed);
    m_c1JXm->hide();
    enableAllBut(m_c1JXm, true);
    if (!stored) {
        MsgBoxEx(msgLines({QStringLiteral("兼项预警时间未能保存！"), m_da.lastError().text()}), MsgCritical, QStringLiteral("错误"));
    }
    // Unchanged thresholds find nothing new: no write, no search.
    if (changed && FindClashes)
        FindClashes(*this);
    if (GridView *grid = m_fgA.value(m_current)) {
        grid->setFocus();
        markSelection(grid, m_schedule.grid(m_current).marks);
    }
}

// ---- the search ---------------------------------------------------------------------------

void frmRC::findClashesNow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // The stored search serves while nothing it read has changed: an opening writes nothing.
    const std::optional<QList<ClashEntry>> found = currentClashes(m_da, m_clashThresholds, &error);
    QApplication::restoreOverrideCursor();
    // The icons are drawn anew below; the old blink positions mean nothing any more.
    m_tmJX->stop();
    m_blinkState = 0;
    m_blink.clear();
    m_clashes = found.value_or(QList<ClashEntry>());
    const bool wasBusy = m_busy;
    m_busy = true;
    for (int n = 0; n < m_fgA.size(); ++n) {
        GridModel &g = m_fgA[n]->model();
        const int gcID = m_schedule.grid(n).gcID;
        for (int r = g.fixedRows(); r < g.rows(); ++r) {
            g.setPicture(r, RcStart, QPixmap());
            g.setCellData(r, RcStart, QVariant());
            const qint64 key = g.rowData(r).toLongLong();
            for (ClashEntry &e : m_clashes)
                if (e.gcID == gcID && e.gerID == key) {
                    g.setPicture(r, RcStart, rcClashIcon(e.level));
                    g.setPictureAlignment(r, RcStart, GridAlign::LeftCenter);
                    g.setCellData(r, RcStart, e.partners);
                    e.grid = n;
                    e.row = r;
                }
        }
    }
    m_busy = wasBusy;
    if (!found)
        MsgBoxEx(msgLines({QStringLiteral("兼项检查未能完成！"), error}), MsgCritical, QStringLiteral("错误"));
}

void frmRC::forgetClashes()
{
    // The grids go: nothing may blink or stay detailed in them.
    m_tmJX->stop();
    m_blinkState = 0;
    m_blink.clear();
    m_clashes.clear();
    closeClashDetails();
}

// ---- blinking -----------------------------------------------------------------------------

void frmRC::CollectRowClashes(int n)
{
    StopClashBlink();
    GridView *grid = m_fgA.value(n);
    if (!grid)
        return;
    // The marked rows are the selection from the current row to its end.
    const QList<bool> &marks = m_schedule.grid(n).marks;
    QList<qint64> keys;
    for (int i = 0; i < marks.size(); ++i)
        if (marks[i] && !grid->model().picture(i + 1, RcStart).isNull())
            keys << grid->model().rowData(i + 1).toLongLong();
    m_blink = clashBlinkPositions(m_clashes, keys);
    if (m_blink.isEmpty())
        return;
    m_blinkState = -1;
    blinkStep();
}

void frmRC::blinkStep()
{
    // On one thread a step never overlaps another: the timer's next tick waits for this one.
    if (m_blink.isEmpty())
        return;
    m_tmJX->stop();
    ShowClashIcons(m_blinkState == 1);
    m_blinkState = -m_blinkState;
    if (m_blinkState != 0)
        m_tmJX->start();
}

void frmRC::ShowClashIcons(bool show)
{
    for (const ClashBlink &b : m_blink) {
        GridView *grid = m_fgA.value(b.grid);
        if (!grid || b.row < grid->model().fixedRows() || b.row >= grid->model().rows())
            continue;
        grid->model().setPicture(b.row, RcStart, show ? rcClashIcon(b.level) : QPixmap());
        grid->model().setPictureAlignment(b.row, RcStart, GridAlign::LeftCenter);
    }
}

void frmRC::StopClashBlink()
{
    if (m_blink.isEmpty())
        return;
    m_tmJX->stop();
    m_blinkState = 0;
    ShowClashIcons(true);
    m_blink.clear();
}

// The selection step's part for the clashes: the details close when the selection spans rows,
// the marked rows' partners blink, and a single round selected in its start cell shows its details.
void frmRC::unitSelectionClashes(int n, int first, int last)
{
    if (last > first)
        closeClashDetails();
    CollectRowClashes(n);
    if (first == last && m_fgA[n]->col() == RcStart)
        ShowClashDetails(n);
}

// ---- the details panel --------------------------------------------------------------------

void frmRC::ShowClashDetails(int n)
{
    GridView *grid = m_fgA.value(n);
    const int r = grid ? grid->row() : -1;
    if (!grid || grid->col() != RcStart || r < grid->model().fixedRows()
        || grid->model().cellData(r, RcStart).toString().isEmpty()) {
        closeClashDetails();
        return;
    }
    const auto entry = std::find_if(m_clashes.cbegin(), m_clashes.cend(),
                                    [n, r](const ClashEntry &e) { return e.grid == n && e.row == r; });
    if (entry == m_clashes.cend()) {
        closeClashDetails();
        return;
    }
    const ClashDetails details = clashDetails(*entry, m_clashes, [this](const ClashEntry &e) {
        const GridView *shown = m_fgA.value(e.grid);
        if (!shown || e.row < 1 || e.row >= shown->model().rows())
            return ClashRoundText{};
        const GridModel &m = shown->model();
        return ClashRoundText{m.text(e.row, RcGroup), m.text(e.row, RcSex), m.text(e.row, RcEvent), m.text(e.row, RcRound)};
    });

    m_c1JXCaption->setText(details.caption);
    GridModel &g = m_fgJX->model();
    g.setRedraw(false);
    g.setRows(1 + int(details.rows.size()));
    for (int i = 0; i < details.rows.size(); ++i) {
        const ClashDetailRow &d = details.rows[i];
        const int row = i + 1;
        g.setText(row, JxGroup, d.partner.group);
        g.setText(row, JxSex, d.partner.sex);
        g.setText(row, JxEvent, d.partner.event);
        g.setText(row, JxRound, d.partner.label);
        g.setText(row, JxCount, QString::number(d.count));
        g.setText(row, JxGap, QString::number(d.gap));
        g.setText(row, JxTeam, d.team);
        g.setText(row, JxName, d.name);
        g.setText(row, JxAthID, QString::number(d.athID));
        g.setText(row, JxOrder, QStringLiteral("%1%2").arg(std::abs(d.gap), 4, 10, QLatin1Char('0')).arg(d.partnerKey));
    }
    g.setColHidden(JxGroup, details.hideGroup);
    g.setColHidden(JxSex, details.hideSex);
    g.setColHidden(JxRound, details.hideLabel);
    g.setColHidden(JxAthID, true);
    g.setColHidden(JxOrder, true);
    g.setRedraw(true);
    m_detailsGrid = n;
    fitClashDetails();
    m_c1JX->show();
    // A panel reaching beyond the strip's visible part brings the next unit into view, unless
    // that step would take the detailed round itself out of view (a narrow screen).
    if (placeClashDetails() && grid->mapTo(m_viewport, QPoint(0, 0)).x() >= twipsToPixels(unitWidthTwips()))
        m_tmpicHS->start();
}

void frmRC::closeClashDetails()
{
    if (m_c1JX)
        m_c1JX->hide();
    m_detailsGrid = -1;
}

// The grid of the panel in the timetable's font size: columns as wide as their texts, the header
// 1.6 rows high, and the panel as wide as the shown columns and as tall as at most 16 rows.
void frmRC::fitClashDetails()
{
    GridModel &g = m_fgJX->model();
    g.setRedraw(false);
    g.setGridFontSize(m_small ? 9 : 10.5);
    const int rowTwips = m_small ? 330 : 380;
    g.setRowHeightMin(rowTwips);
    g.setRowHeight(0, int(rowTwips * 1.6));
    m_fgJX->autoSizeCols(JxGroup, JxName);
    g.setRedraw(true);
    int widthTwips = 350;
    for (int c = 0; c < JxColumnCount; ++c)
        if (!g.colHidden(c))
            widthTwips += g.colWidth(c);
    const int shown = std::min(kJxMaxRows, g.rows() - g.fixedRows());
    const int rowPx = shown > 0 ? m_fgJX->rowHeightPx(g.fixedRows()) : twipsToPixels(rowTwips);
    const int heightPx = m_fgJX->rowHeightPx(0) + shown * (rowPx + twipsToPixels(8)) + twipsToPixels(60);
    m_fgJX->setFixedSize(twipsToPixels(widthTwips), heightPx);
    m_c1JX->adjustSize();
}

// Beside the detailed round's grid, at the height of its row, moved up as far as the strip needs
// and, where the visible part is too narrow, left over the grid rather than cut. True when the
// panel wanted more room on the right than the visible part has.
bool frmRC::placeClashDetails()
{
    GridView *grid = m_fgA.value(m_current >= 0 ? m_current : m_detailsGrid);
    if (!grid || !m_c1JX || m_c1JX->isHidden())
        return false;
    const int row = std::max(grid->row(), grid->model().fixedRows());
    const QPoint at = grid->viewport()->mapTo(m_viewport, QPoint(0, grid->rowTop(row)));
    const int beside = grid->mapTo(m_viewport, QPoint(grid->width(), 0)).x() + 1;
    const int y = std::clamp(at.y(), 0, std::max(0, m_viewport->height() - m_c1JX->height()));
    const int x = std::clamp(beside, 0, std::max(0, m_viewport->width() - m_c1JX->width()));
    m_c1JX->move(x, y);
    m_c1JX->raise();
    return beside + m_c1JX->width() > m_viewport->width();
}
