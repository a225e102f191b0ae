/*
 * Lets the user set the bounds and digits of the number pool, mark missing numbers in it, and
 * number the bib window's list from it. Bounds go from the small grid into m_lowest and m_highest;
 * half a second after opening, or on the confirm button, cmdHMFW_Click lists that block with its
 * marks. A toggled mark is stored at once, while bounds and digits are stored only before
 * numbering or on closing. closeEvent compares the store with the snapshot taken at opening to
 * decide whether to offer the numbering, and m_savedAndNumbered keeps that path from saving or
 * accepting twice.
 */
#include "entries/ui/frmhmdef.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "entries/ui/bibmissinglist.h"
#include "entries/ui/frmhm.h"
#include "platform/twips.h"
#include "platform/ui/gridview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kPoolMinHeight = 8550;
const QString kPoolTitle = QStringLiteral("提示");

} // namespace

frmHMDef::frmHMDef(AppContext &ctx, DataAccess &da, frmHM &bib, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx), m_bib(bib), m_store(da)
{
    setWindowTitle(QStringLiteral("号码库自定义"));
    setModal(true);
    // While this is set digitsChanged returns at once; otherwise setValue(m_digits) below would
    // read the bounds back from cells that showBounds has not filled yet.
    m_loading = true;

    m_fgHM = new GridView(this);
    GridModel &g = m_fgHM->model();
    g.setCols(2);
    g.setRows(2);
    g.setFixedRows(0);
    g.setFixedCols(1);
    g.setRowHeightMin(360);
    g.setColWidth(0, 1200);
    g.setColWidth(1, 1100);
    g.setText(RowLowest, 0, QStringLiteral("最小号码："));
    g.setText(RowHighest, 0, QStringLiteral("最大号码："));
    g.setColAlignment(1, GridAlign::CenterCenter);
    m_fgHM->setEditable(true);
    int gridHeight = 0;
    for (int r = 0; r < 2; ++r)
        gridHeight += twipsToPixels(g.rowHeight(r));
    // Sum of the row heights plus the frame on both sides and two spare pixels, so the grid is
    // just as tall as its two rows.
    m_fgHM->setFixedHeight(gridHeight + 2 * m_fgHM->frameWidth() + 2);

    m_udHMWS = new BibSpinBox(this);
    // At least 2 digits, or more when the bib window's own spinner already starts higher; 6 is the
    // ceiling here and in the clamp below.
    m_udHMWS->setRange(std::max(2, m_bib.upCS(0)->minimum()), 6);
    m_udHMWS->setValue(5);
    m_cmdHMFW = new QPushButton(QStringLiteral("确定"), this);
    m_list = new BibMissingList(this);
    m_chkOnlyDel = new QCheckBox(QStringLiteral("只显示缺失号码"), this);
    for (int i = 0; i < 3; ++i)
        m_lb[i] = new QLabel(this);
    m_lbLarge = new QLabel(QStringLiteral("号码超过 %1 个，只列出缺失号码").arg(BibMissingList::LargeBlock), this);
    m_lbLarge->setWordWrap(true);
    m_lbLarge->setStyleSheet(QStringLiteral("color: #800000"));
    m_lbLarge->hide();
    m_cmdAutoHM = new QPushButton(QStringLiteral("自动编排号码"), this);
    m_cmdAutoHM->setMinimumHeight(twipsToPixels(450));
    // Single shot, started at the end of the constructor: the list is filled half a second later,
    // and any earlier confirm or close stops the timer.
    m_tmLoad = new QTimer(this);
    m_tmLoad->setSingleShot(true);
    m_tmLoad->setInterval(500);

    auto *digits = new QHBoxLayout;
    digits->addWidget(new QLabel(QStringLiteral("号码位数："), this));
    digits->addWidget(m_udHMWS);
    digits->addStretch();
    auto *side = new QVBoxLayout;
    side->addLayout(digits);
    side->addWidget(m_fgHM);
    side->addWidget(m_cmdHMFW);
    side->addSpacing(twipsToPixels(200));
    side->addWidget(m_chkOnlyDel);
    for (QLabel *label : m_lb)
        side->addWidget(label);
    side->addWidget(m_lbLarge);
    side->addStretch();
    side->addWidget(m_cmdAutoHM);
    auto *all = new QHBoxLayout(this);
    all->addWidget(m_list->grid(), 1);
    all->addLayout(side);
    m_list->grid()->setMinimumWidth(twipsToPixels(2300));
    setMinimumHeight(twipsToPixels(kPoolMinHeight));
    // Tab goes as the eye does: the list on the left, then the side from the top down.
    const QList<QWidget *> tabs{m_list->grid(), m_udHMWS, m_fgHM, m_cmdHMFW, m_chkOnlyDel, m_cmdAutoHM};
    for (int i = 1; i < tabs.size(); ++i)
        QWidget::setTabOrder(tabs[i - 1], tabs[i]);

    connect(m_cmdHMFW, &QPushButton::clicked, this, &frmHMDef::cmdHMFW_Click);
    connect(m_cmdAutoHM, &QPushButton::clicked, this, &frmHMDef::SavePoolAndNumber);
    connect(m_tmLoad, &QTimer::timeout, this, &frmHMDef::cmdHMFW_Click);
    connect(m_udHMWS, &QSpinBox::valueChanged, this, &frmHMDef::digitsChanged);
    connect(m_chkOnlyDel, &QCheckBox::toggled, m_list, &BibMissingList::showOnlyMarked);
    connect(m_list, &BibMissingList::toggled, this, &frmHMDef::numberToggled);
    connect(m_fgHM, &GridView::beforeEdit, this, [](int, int col, bool *cancel) { *cancel = col != 1; });
    connect(m_fgHM, &GridView::afterRowColChange, this, [this](int, int, int row, int col) {
        if (col == 1 && row >= 0 && !m_fgHM->isEditing())
            m_fgHM->startEdit(row, col);
    });
    // Coming to the bounds by Tab or by a click opens the bound's editor, so that a keyboard
    // user types the number at once.
    connect(m_fgHM, &GridView::gotFocus, this, [this] {
        if (m_fgHM->isEditing())
            return;
        // Selecting the cell may already open the editor through afterRowColChange above, hence
        // the second isEditing test before startEdit.
        if (m_fgHM->col() != 1 || m_fgHM->row() < 0)
            m_fgHM->select(std::max(0, m_fgHM->row()), 1);
        if (!m_fgHM->isEditing())
            m_fgHM->startEdit();
    });
    // Text that is no number reads as 0; setBound then rewrites both cells padded.
    connect(m_fgHM, &GridView::afterEdit, this, [this](int row, int) {
        setBound(row == RowLowest ? RowLowest : RowHighest, m_fgHM->model().text(row, 1).trimmed().toLongLong());
    });

    // Taken before the pool is opened; closeEvent compares the store with this state.
    m_snapshot = m_store.snapshot();
    const auto pool = m_store.openPool(m_ctx.AthNoDigits > 0 ? m_ctx.AthNoDigits : 4);
    if (!pool)
        MsgBoxEx(QStringLiteral("号码库读取失败！") + MsgBr2 + m_store.lastError().text(), MsgCritical, kPoolTitle);
    // After a failed read the window still opens, on a default pool; a field without a value
    // becomes 4 digits, lowest 1 or highest 9999.
    const BibPool p = pool.value_or(BibPool{});
    m_digits = std::clamp(int(p.digits.value_or(4)), m_udHMWS->minimum(), 6);
    m_lowest = p.lowest.value_or(1);
    m_highest = p.highest.value_or(9999);
    m_udHMWS->setValue(m_digits);
    showBounds();

    placeAtScreenTop(this);
    m_loading = false;
    m_tmLoad->start();
}

frmHMDef::~frmHMDef() = default;

GridView *frmHMDef::fgHMD() const
{
    return m_list->grid();
}

// Pads with zeros and then keeps the last m_digits characters: with 4 digits, 1 shows as 0001 and
// 12345 as 2345. The members themselves are not cut here.
void frmHMDef::showBounds()
{
    GridModel &g = m_fgHM->model();
    g.setText(RowLowest, 1, QString::number(m_lowest).rightJustified(m_digits, QLatin1Char('0')).right(m_digits));
    g.setText(RowHighest, 1, QString::number(m_highest).rightJustified(m_digits, QLatin1Char('0')).right(m_digits));
    g.setColEditMask(1, QString(m_digits, QLatin1Char('#')));
}

// Takes the value without comparing the two bounds, so that they can be typed in either order;
// cmdHMFW_Click and closeEvent test the order.
void frmHMDef::setBound(Row row, qint64 value)
{
    if (row == RowLowest)
        m_lowest = value;
    else
        m_highest = value;
    showBounds();
}

// The bounds keep their last digits; the numbers are taken from the cells again.
void frmHMDef::digitsChanged(int digits)
{
    if (m_loading)
        return;
    // Example: 9999 cut from 4 digits to 3 becomes 999, and going back to 4 gives 0999, since the
    // dropped digit is gone from the cell.
    m_digits = digits;
    const GridModel &g = m_fgHM->model();
    m_lowest = g.text(RowLowest, 1).right(digits).toLongLong();
    m_highest = g.text(RowHighest, 1).right(digits).toLongLong();
    showBounds();
}

bool frmHMDef::cmdHMFW_Click()
{
    // A click within the first half second would otherwise be followed by the timer's own listing.
    m_tmLoad->stop();
    m_fgHM->finishEdit(true);
    // Equal bounds pass and give a pool of one number.
    if (m_highest < m_lowest) {
        MsgBoxEx(QStringLiteral("最小号码 必须小于 最大号码") + MsgBr2 + QStringLiteral("请重新设置"), MsgCritical, kPoolTitle);
        m_fgHM->setFocus();
        return false;
    }
    // Disabled during the filling; it must be enabled again before setFocus, because a disabled
    // window's widgets cannot take the focus.
    setEnabled(false);
    m_lb[0]->setText(QStringLiteral("号码共：%1 个").arg(m_highest - m_lowest + 1));
    m_chkOnlyDel->setChecked(false);
    // The marks are read afresh from the meet; if that fails, the block is listed with none.
    const auto pool = BibNumbering(m_bib.dataAccess()).readPool();
    QList<qint64> missing;
    m_missing = 0;
    for (const qint64 n : pool ? pool->missing : QList<qint64>())
        if (n >= m_lowest && n <= m_highest) {
            // Only marks inside the bounds count: for 1 to 100 with 50 and 150 marked, m_missing
            // is 1.
            missing << n;
            ++m_missing;
        }
    // False means the block is too large to list whole; the list then holds missing numbers only,
    // and the check box is ticked to match.
    const bool whole = m_list->fill(m_lowest, m_highest, missing, m_digits);
    m_lbLarge->setVisible(!whole);
    if (!whole)
        m_chkOnlyDel->setChecked(true);
    showCounts();
    setEnabled(true);
    m_list->grid()->setFocus();
    // Only warns here; the listing has succeeded, so the result stays true.
    CheckPoolSize();
    return true;
}

void frmHMDef::showCounts()
{
    // The filter makes sense only with something marked and with the whole block listed, so this
    // must run after fill.
    m_chkOnlyDel->setEnabled(m_missing > 0 && m_list->listsWholeBlock());
    m_lb[1]->setText(QStringLiteral("有效号：%1 个").arg(bibPoolUsable(m_lowest, m_highest, m_missing)));
    m_lb[2]->setText(QStringLiteral("无效号：%1 个").arg(m_missing));
}

void frmHMDef::numberToggled(qint64 number, bool missing)
{
    if (!m_store.setMissing(number, missing)) {
        MsgBoxEx(QStringLiteral("号码库保存失败！") + MsgBr2 + m_store.lastError().text(), MsgCritical, kPoolTitle);
        return;
    }
    // Counted only after the store took the mark, so the labels never run ahead of what is saved.
    m_missing += missing ? 1 : -1;
    showCounts();
}

bool frmHMDef::CheckPoolSize()
{
    const int athletes = int(m_bib.rows().size());
    const qint64 usable = bibPoolUsable(m_lowest, m_highest, m_missing);
    if (usable >= athletes)
        return true;
    MsgBoxEx(bibPoolTooSmallText(athletes, usable), MsgCritical, QStringLiteral("号码不够"));
    return false;
}

// Stores digits and bounds only; the marks are already stored one by one in numberToggled.
bool frmHMDef::savePool()
{
    if (m_store.SavePool(m_digits, m_lowest, m_highest))
        return true;
    MsgBoxEx(QStringLiteral("号码库保存失败！") + MsgBr2 + m_store.lastError().text(), MsgCritical, kPoolTitle);
    return false;
}

bool frmHMDef::SavePoolAndNumber()
{
    m_fgHM->finishEdit(true);
    if (!CheckPoolSize())
        return false;
    // True when closeEvent calls: the pool is saved and the window is closing already, so both the
    // save and accept() are skipped.
    const bool wasSaved = m_savedAndNumbered;
    if (!wasSaved && !savePool())
        return false;
    // The digits are handed over before AtuoHMDef runs, and they stay handed over if it fails.
    m_ctx.AthNoDigits = m_digits;
    m_bib.setDigits(m_digits);
    if (!m_bib.AtuoHMDef())
        return false;
    if (!wasSaved) {
        // Set before accept(), so that closeEvent neither saves nor asks again.
        m_savedAndNumbered = true;
        accept();
    }
    return true;
}

void frmHMDef::reject()
{
    // Esc on a visible window goes through close(), and so through the save and the question in
    // closeEvent.
    if (!isVisible()) {
        QDialog::reject();
        return;
    }
    close();
}

void frmHMDef::closeEvent(QCloseEvent *event)
{
    m_fgHM->finishEdit(true);
    m_tmLoad->stop();
    // Reversed bounds are neither saved nor asked about. Otherwise the save comes first, so that
    // the snapshot comparison covers new bounds as well as marks toggled earlier.
    if (m_highest >= m_lowest && !m_savedAndNumbered) {
        savePool();
        if (m_store.snapshot() != m_snapshot
            && MsgBoxEx(QStringLiteral("号码范围、号码缺失已修改") + MsgBr2 + QStringLiteral("但未【自动编排号码】") + MsgBr2
                            + QStringLiteral("是否【自动编排号码】?"),
                        MsgYesNo | MsgQuestion, kPoolTitle)
                   == MsgYes) {
            // Saved already: the numbering runs as after a save.
            m_savedAndNumbered = true;
            // A failed numbering clears the flag again, so that the next close saves and asks as
            // before, and the window stays open.
            const bool numbered = SavePoolAndNumber();
            m_savedAndNumbered = numbered;
            if (!numbered) {
                event->ignore();
                return;
            }
        }
    }
    // Hiding ends the modal loop with "rejected".
    setResult(QDialog::Rejected);
    event->accept();
}
