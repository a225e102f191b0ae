/*
 * Lets the operator tick heats of a competition unit and hands them over to be made into record
 * sheets, timing cards or result announcements, depending on the SheetMode. The unit, the kind and
 * the list option all lead to cpRQ_Change, which reads the heats into m_rows; showRows and
 * showChecks then copy them to the grid, where row n shows m_rows[n - 1]. Each document button
 * first saves the ticks through markTicked and only then calls its writer from the context. The
 * draw numbers exist only while the window is shown. Opened by result entry, it is hidden instead
 * of closed and used again.
 */
#include "results/ui/frmsqtszr.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "documents/docbridge.h"
#include "documents/ui/bridgeui.h"
#include "meetdb/meetchecks.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Sizes of the design, in twips.
constexpr int kSqtMinHeight = 8865;
// Room left on the usable screen for the window's caption and border, in pixels.
constexpr int kSqtCaptionRoom = 60;
// Twips. The three columns of width 0 carry values for the program and are hidden in formatGrid;
// the visible ones add up to 7290 twips.
constexpr int kSqtColWidths[frmSQTSZR::ColumnCount] = {600, 5490, 600, 600, 0, 0, 0};
const char *const kSqtTitles[frmSQTSZR::ColumnCount] = {"田径", "项目", "小组", "选择", "rID", "", ""};
// A heat that cannot be ticked is drawn in the button-shadow colour.
const QColor kSqtGrey(0xA0, 0xA0, 0xA0);

QPushButton *sqtButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The context's own data goes before the open meet's, and without either there is no window. A
// request that names no SheetMode is read as 0.
QWidget *newFrmSQTSZR(const ResultsWindowContext &context, const WindowRequest &request)
{
    if (!context.ctx)
        return nullptr;
    DataAccess *da = context.meetData;
    if (!da && context.ctx->TheMeetDb)
        da = &context.ctx->TheMeetDb->data();
    if (!da)
        return nullptr;
    const SheetMode mode = sheetModeFromValue(request.values.value(QStringLiteral("SheetMode")).toInt());
    return new frmSQTSZR(*context.ctx, *da, context, mode);
}

frmSQTSZR::frmSQTSZR(AppContext &ctx, DataAccess &da, const ResultsWindowContext &context, SheetMode mode,
                     QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_context(context), m_chooser(da, mode, context.now)
{
    buildControls();
    // 1.
    FromCJLR.clear();
    // While this is set, giving the digits spinner its start value does not write it back to the
    // meet.
    m_busy = true;
    // 2.
    formatGrid();
    if (mode == SheetMode::TimingCards)
        for (QRadioButton *o : m_optTF)
            o->hide();
    // 3.
    m_uhm->setVisible(m_ctx.BibClothDigits > 0);
    if (m_ctx.BibClothDigits > 0)
        m_upUHM->setValue(bibDigitsSpinnerStart(m_ctx.BibClothDigits, m_ctx.AthNoDigits));
    // 4.
    setWindowTitle(sheetModeCaption(m_ctx.SoftTitle, mode));
    const QStringList options = sheetOptionCaptions(mode);
    for (int i = 0; i < 3; ++i)
        m_optFirstRound[i]->setText(options.at(i));
    m_fraWordTable->setVisible(mode == SheetMode::RecordSheets);
    m_fraJSCard->setVisible(mode == SheetMode::TimingCards);
    m_fraResult->setVisible(mode == SheetMode::Announcements);
    m_settings = m_chooser.readSettings();
    int kind = 0;
    if (mode == SheetMode::RecordSheets) {
        // Comes before fillUnits reads the first list, so that the list is made from the completed
        // heats. A failure is told, and the window opens all the same.
        if (!FillHeatRows(m_da))
            MsgBoxEx(QStringLiteral("补齐小组失败：") + m_da.lastError().text(), MsgCritical, QStringLiteral("错误"));
    } else if (mode == SheetMode::TimingCards) {
        m_lbPaper->setText(QStringLiteral("纸张、样式选择："));
        m_cpPaper->AddItem(QStringLiteral("A4纸（每页 4个卡）"));
        m_cpPaper->setItemSt(0, QStringLiteral("3"));
        m_cpPaper->AddItem(QStringLiteral("A4纸（每页10个卡）"));
        m_cpPaper->setItemSt(1, QStringLiteral("1"));
        // Codes and positions run the other way round: code "1" is the second entry, with 10
        // cards, and any other saved text falls back to the first, with 4.
        m_cpPaper->setListIndex(m_settings.cardCode == QStringLiteral("1") ? 1 : 0);
    } else if (m_context.handle && m_context.handle->cpTF() == QStringLiteral("田赛")) {
        kind = 1;
    }
    // setChecked does not raise clicked, so neither this nor the next line reads the heats. That
    // waits for fillUnits, and m_option has to be set by hand below.
    m_optTF[kind]->setChecked(true);
    m_optFirstRound[int(SheetListOption::All)]->setChecked(true);
    m_option = SheetListOption::All;
    // 5.
    m_busy = false;
    // 6.
    if (mode != SheetMode::TimingCards) {
        const QStringList papers{QStringLiteral("A4 纸"), QStringLiteral("B5 纸"), QStringLiteral("16开 纸")};
        const QStringList codes{QStringLiteral("A4"), QStringLiteral("B5"), QStringLiteral("K6")};
        for (int i = 0; i < papers.size(); ++i) {
            m_cpPaper->AddItem(papers.at(i));
            m_cpPaper->setItemSt(i, codes.at(i));
        }
        m_cpPaper->setListIndex(mode == SheetMode::RecordSheets ? m_settings.sheetPaper : m_settings.resultPaper);
        if (mode == SheetMode::RecordSheets) {
            m_chkWind->setChecked(m_settings.longJumpWind);
            m_chkCarry->setChecked(m_settings.carry);
        }
        m_chooser.deleteOldCarryRows();
    }
    // 7.
    fillUnits();
    // 9. Each table on its own page is chosen anew every time.
    m_chkOwnPage->setChecked(false);
    if (m_context.services)
        m_context.services->InitFormUI(this, QString(), QString(), nullptr, nullptr);

    // The width stays; the height is the usable screen's, and never below the design's.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1400, 1000);
    // The width holds the list and the widest of the side's controls, whichever of them the
    // mode and the list show later.
    const int side = std::max({m_fraSelect->sizeHint().width(), m_fraAuto->sizeHint().width(),
                               m_chkCarry->sizeHint().width() + 30, m_chkWind->sizeHint().width() + 30,
                               m_uhm->sizeHint().width(), m_cpPaper->minimumWidth()});
    m_side->setFixedWidth(side);
    const QMargins margins = layout()->contentsMargins();
    setFixedWidth(std::min(m_fgER->minimumWidth() + side + 8 + margins.left() + margins.right(), area.width()));
    // 8865 twips are 591 pixels at 15 twips to the pixel. A lower screen sets its own height as
    // the limit, so the window is never forced to be taller than the screen.
    const int least = std::min(twipsToPixels(kSqtMinHeight), area.height());
    setMinimumHeight(std::max(least, std::min(minimumSizeHint().height(), area.height())));
    // On a usable height of 1040 pixels the window opens 1040 - 60 = 980 high, unless its minimum
    // is greater.
    resize(width(), std::max(minimumHeight(), area.height() - kSqtCaptionRoom));
}

// A widget destroyed while shown no longer reaches this class's hideEvent, so the draw numbers are
// dropped here. After an ordinary close they are gone already and the call does nothing.
frmSQTSZR::~frmSQTSZR()
{
    holdDrawNumbers(false);
}

// Makes the controls of all three modes, whatever the mode is, so the other methods can use them
// without asking for null. What is seen is decided in the constructor and in showListed.
void frmSQTSZR::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(6);

    // The unit and the kind.
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("竞赛单元："), this));
    m_cpRQ = new ComboPro(this);
    m_cpRQ->setMinimumWidth(twipsToPixels(2600));
    m_cpRQ->setFixedHeight(m_cpRQ->Combo()->sizeHint().height());
    bar->addWidget(m_cpRQ);
    bar->addSpacing(12);
    const QStringList kinds{QStringLiteral("径赛"), QStringLiteral("田赛")};
    for (int i = 0; i < 2; ++i) {
        m_optTF[i] = new QRadioButton(kinds.at(i), this);
        bar->addWidget(m_optTF[i]);
        // Connected to clicked and not to toggled: only the operator's click reads the heats
        // again, while code can set the buttons quietly with setChecked, as chooseForResultEntry
        // does.
        connect(m_optTF[i], &QRadioButton::clicked, this, [this, i] { optTF_Click(i); });
    }
    bar->addStretch();
    outer->addLayout(bar);

    auto *body = new QHBoxLayout;
    body->setSpacing(8);
    // The list, or the note that the unit has nothing of the kind.
    auto *listSide = new QVBoxLayout;
    m_fgER = new GridView(this);
    QFont mono = m_fgER->font();
    mono.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("monospace")});
    m_fgER->setFont(mono);
    listSide->addWidget(m_fgER, 1);
    m_lbMS = new QLabel(QStringLiteral("暂无项目！"), this);
    m_lbMS->setAlignment(Qt::AlignCenter);
    m_lbMS->setStyleSheet(QStringLiteral("color: red; font-size: 16pt; font-weight: bold"));
    m_lbMS->hide();
    listSide->addWidget(m_lbMS, 1);
    body->addLayout(listSide, 1);

    m_side = new QWidget(this);
    auto *side = new QVBoxLayout(m_side);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(8);
    m_fraSelect = new QGroupBox(QStringLiteral("显示选择"), m_side);
    auto *sel = new QVBoxLayout(m_fraSelect);
    for (int i = 0; i < 3; ++i) {
        m_optFirstRound[i] = new QRadioButton(m_fraSelect);
        sel->addWidget(m_optFirstRound[i]);
        connect(m_optFirstRound[i], &QRadioButton::clicked, this, [this, i] { optFirstRound_Click(i); });
    }
    side->addWidget(m_fraSelect);

    m_fraAuto = new QGroupBox(QStringLiteral("自动选择"), m_side);
    auto *autoGrid = new QVBoxLayout(m_fraAuto);
    const QStringList selections{QStringLiteral("反选"), QStringLiteral("全选"), QStringLiteral("取消"),
                                 QStringLiteral("选男子"), QStringLiteral("选女子")};
    // The captions must stand in the order of the Selection enum, because the index is cast to it
    // when the button is clicked.
    for (int i = 0; i < SelectionCount; ++i) {
        m_selection[i] = sqtButton(selections.at(i), m_fraAuto);
        autoGrid->addWidget(m_selection[i]);
        connect(m_selection[i], &QPushButton::clicked, this, [this, i] { selection_Click(Selection(i)); });
    }
    side->addWidget(m_fraAuto);

    m_lbPaper = new QLabel(QStringLiteral("纸张选择："), m_side);
    side->addWidget(m_lbPaper);
    m_cpPaper = new ComboPro(m_side);
    m_cpPaper->setMinimumWidth(twipsToPixels(2400));
    m_cpPaper->setFixedHeight(m_cpPaper->Combo()->sizeHint().height());
    side->addWidget(m_cpPaper);

    m_uhm = new QWidget(m_side);
    auto *uhm = new QHBoxLayout(m_uhm);
    uhm->setContentsMargins(0, 0, 0, 0);
    uhm->addWidget(new QLabel(QStringLiteral("号码布只用运动员编号的后"), m_uhm));
    m_upUHM = new QSpinBox(m_uhm);
    // The spinner also holds a start value from outside this range to 3 or 6.
    m_upUHM->setRange(3, 6);
    uhm->addWidget(m_upUHM);
    uhm->addWidget(new QLabel(QStringLiteral("位"), m_uhm));
    uhm->addStretch();
    side->addWidget(m_uhm);

    m_fraWordTable = new QGroupBox(QStringLiteral("成绩记录表"), m_side);
    auto *word = new QVBoxLayout(m_fraWordTable);
    m_chkOwnPage = new QCheckBox(QStringLiteral("每个表格单独一页"), m_fraWordTable);
    m_chkWind = new QCheckBox(QStringLiteral("跳远/三级跳远  包括风速记录"), m_fraWordTable);
    m_chkCarry = new QCheckBox(QStringLiteral("及格赛成绩带入决赛决赛只比后三轮"), m_fraWordTable);
    m_cmdWordTable = sqtButton(QStringLiteral("导出成绩记录表"), m_fraWordTable);
    // The type is written out because check boxes and a button have no common type that a plain
    // braced list could deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{m_chkOwnPage, m_chkWind, m_chkCarry, m_cmdWordTable})
        word->addWidget(w);
    side->addWidget(m_fraWordTable);

    m_fraJSCard = new QGroupBox(QStringLiteral("终点计时卡"), m_side);
    auto *card = new QVBoxLayout(m_fraJSCard);
    m_cmdJSCard = sqtButton(QStringLiteral("导出终点计时卡"), m_fraJSCard);
    card->addWidget(m_cmdJSCard);
    side->addWidget(m_fraJSCard);

    m_fraResult = new QGroupBox(QStringLiteral("成绩公告(组合打印)"), m_side);
    auto *result = new QVBoxLayout(m_fraResult);
    const QStringList rowOptions{QStringLiteral("打印全部"), QStringLiteral("打印有信息的"), QStringLiteral("打印有得分的")};
    for (int i = 0; i < 3; ++i) {
        m_optRows[i] = new QRadioButton(rowOptions.at(i), m_fraResult);
        result->addWidget(m_optRows[i]);
    }
    // One option is checked from the start, so cmdResult_Click finds a choice even if the operator
    // makes none.
    m_optRows[0]->setChecked(true);
    m_cmdResult = sqtButton(QStringLiteral("成绩公告"), m_fraResult);
    result->addWidget(m_cmdResult);
    side->addWidget(m_fraResult);
    side->addStretch();
    body->addWidget(m_side);
    outer->addLayout(body, 1);

    connect(m_cpRQ, &ComboPro::Change, this, &frmSQTSZR::cpRQ_Change);
    connect(m_cpPaper, &ComboPro::Change, this, [this] {
        // For timing cards the list holds card styles, which say nothing about the paper of an
        // announcement.
        if (mode() != SheetMode::TimingCards)
            m_announcementPaper = m_cpPaper->ListIndex() <= 0 ? QStringLiteral("A4") : QStringLiteral("B5");
    });
    // Each step of the spinner is stored at once. The context takes the new value first, so it
    // counts for this session even if the saving fails.
    connect(m_upUHM, &QSpinBox::valueChanged, this, [this](int digits) {
        if (m_busy)
            return;
        m_ctx.BibClothDigits = digits;
        if (!m_chooser.storeBibClothDigits(digits))
            MsgBoxEx(QStringLiteral("号码位数未能保存：") + m_da.lastError().text(), MsgCritical, QStringLiteral("错误"));
    });
    connect(m_cmdWordTable, &QPushButton::clicked, this, &frmSQTSZR::cmdWordTable_Click);
    connect(m_cmdJSCard, &QPushButton::clicked, this, &frmSQTSZR::cmdJSCard_Click);
    connect(m_cmdResult, &QPushButton::clicked, this, &frmSQTSZR::cmdResult_Click);
    connect(m_fgER, &GridView::validateEdit, this, [this](int row, int col, bool *cancel) {
        if (col == ColCheck)
            checkValidate(row, cancel);
    });
    // Brings a tick made in the grid back into m_rows, which is what markTicked saves. Row 1 is
    // m_rows[0]; the bounds keep the heading out.
    connect(m_fgER, &GridView::afterEdit, this, [this](int row, int col) {
        if (col == ColCheck && row >= 1 && row <= m_rows.size())
            m_rows[row - 1].checked = m_fgER->model().check(row, ColCheck) == GridCheck::Checked;
    });
    connect(m_fgER, &GridView::afterScroll, this, [this](int oldTopRow, int, int, int) { GridKeepRow(*m_fgER, oldTopRow); });
}

void frmSQTSZR::formatGrid()
{
    GridModel &m = m_fgER->model();
    m.setCols(ColumnCount);
    m.setRows(1);
    m.setFixedRows(1);
    m.setFixedCols(0);
    for (int c = 0; c < ColumnCount; ++c) {
        m.setText(0, c, QString::fromUtf8(kSqtTitles[c]));
        m.setColWidth(c, kSqtColWidths[c]);
        m.setColHidden(c, c >= ColRoundID);
        // The grid as a whole is editable, so locking every other column is what leaves only the
        // tick open to the operator.
        m.setColLocked(c, c != ColCheck);
        m.setColAlignment(c, c == ColLabel ? GridAlign::LeftCenter : GridAlign::CenterCenter);
        m.setAlignment(0, c, GridAlign::CenterCenter);
        m.setBold(0, c, true);
    }
    m.setRowHeight(0, m.rowHeightMin() * 3 / 2);
    // Equal neighbouring kinds and labels merge: a round's heats stand under one label.
    m.setMergeMode(GridMergeMode::Restrict);
    m.setMergeCol(ColTF, true);
    m.setMergeCol(ColLabel, true);
    m_fgER->setEditable(true);
    // The list is as wide as its columns and a scroll bar.
    int width = 0;
    for (int c = 0; c < ColumnCount; ++c)
        width += twipsToPixels(kSqtColWidths[c]);
    // The constructor builds the window's fixed width from this minimum, so formatGrid has to run
    // before that. At 15 twips to the pixel the columns take 40 + 366 + 40 + 40 = 486 pixels, to
    // which the scroll bar and 6 more are added.
    m_fgER->setMinimumWidth(width + m_fgER->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6);
}

// Position i in the combo box is m_units[i], which the other methods rely on when they look up a
// gcID. Setting the index raises Change, and cpRQ_Change reads the heats. For announcements, or
// without units, showRows only puts up the note, as m_rows is still empty. A failed read counts as
// no units.
void frmSQTSZR::fillUnits()
{
    QString error;
    int chosen = 0;
    const std::optional<QList<SheetUnit>> units = m_chooser.readUnits(&chosen, &error);
    if (!units)
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    m_units = units.value_or(QList<SheetUnit>());
    for (int i = 0; i < m_units.size(); ++i) {
        m_cpRQ->AddItem(m_units.at(i).text);
        m_cpRQ->setItemData(i, m_units.at(i).gcID);
    }
    // The list is as wide as its longest unit: its half day ("上午") stays whole.
    QComboBox *unitBox = m_cpRQ->Combo();
    unitBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_cpRQ->setMinimumWidth(std::max(twipsToPixels(2600), unitBox->sizeHint().width()));
    // Result entry chooses the unit of the combined print itself.
    if (mode() != SheetMode::Announcements && !m_units.isEmpty())
        m_cpRQ->setListIndex(chosen);
    else
        showRows();
}

QString frmSQTSZR::kind() const
{
    return m_optTF[1]->isChecked() ? QStringLiteral("田赛") : QStringLiteral("径赛");
}

// The one place that reads the heats; the kind and option buttons call it directly. It replaces
// m_rows whole, so ticks not yet saved are lost when unit, kind or option changes. An index
// outside m_units, such as -1, empties the list without reading.
void frmSQTSZR::cpRQ_Change()
{
    const int i = m_cpRQ->ListIndex();
    if (i < 0 || i >= m_units.size()) {
        m_rows.clear();
        showRows();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    // Keeps optTF_Click and optFirstRound_Click from starting a second read while this one fills
    // the list.
    m_busy = true;
    QString error;
    const std::optional<QList<SheetHeatRow>> rows = m_chooser.listHeats(m_units.at(i).gcID, kind(), m_option, &error);
    m_rows = rows.value_or(QList<SheetHeatRow>());
    showRows();
    m_busy = false;
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    // Told only after the cursor and the window are restored, so the box does not come up under a
    // wait cursor over a disabled window. The list is empty by then.
    if (!rows)
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    // The constructor gets here before the window is shown, when there is nothing to give the
    // focus to.
    if (!m_rows.isEmpty() && isVisible())
        m_fgER->setFocus();
}

// Rebuilds the grid from m_rows and reads nothing itself, so callers set m_rows first. Cutting the
// grid to one row keeps the heading and drops the old heats.
void frmSQTSZR::showRows()
{
    GridModel &m = m_fgER->model();
    m.setRedraw(false);
    m.setRows(1);
    for (const SheetHeatRow &row : m_rows) {
        const int r = m.rows();
        m.setRows(r + 1);
        m.setRowData(r, row.packedKey);
        m.setText(r, ColTF, row.TF);
        m.setText(r, ColLabel, row.label);
        m.setText(r, ColHeat, row.heatText());
        m.setText(r, ColRoundID, QString::number(row.roundID));
        m.setText(r, ColWhen, row.when);
        m.setText(r, ColGN, QString::number(row.gN));
        if (row.labelGrey)
            m.setForeColor(r, ColLabel, kSqtGrey);
        if (row.heatGrey)
            m.setForeColor(r, ColHeat, kSqtGrey);
    }
    // Needs the rows added above, since it sets the tick of row i + 1 for each entry of m_rows.
    showChecks();
    m.setRedraw(true);
    showListed(!m_rows.isEmpty());
    if (!m_rows.isEmpty())
        m_fgER->select(1, ColCheck);
}

// Copies ticks from m_rows to the grid only; the opposite way is the afterEdit handler. Code that
// changes ticks in m_rows has to call this, or the grid shows the old ones.
void frmSQTSZR::showChecks()
{
    GridModel &m = m_fgER->model();
    for (int i = 0; i < m_rows.size(); ++i)
        m.setCheck(i + 1, ColCheck, m_rows.at(i).checked ? GridCheck::Checked : GridCheck::Unchecked);
}

// Depends on the mode, on the kind and on whether there are heats, so it runs at the end of each
// showRows. With no heats the red note takes the list's place and the controls for choosing
// disappear.
void frmSQTSZR::showListed(bool listed)
{
    const SheetMode mode = this->mode();
    m_fgER->setVisible(listed);
    m_lbMS->setVisible(!listed);
    m_fraAuto->setVisible(listed);
    m_lbPaper->setVisible(listed);
    m_cpPaper->setVisible(listed);
    // Each document's button shows only while its writer is there.
    const bool field = kind() == QStringLiteral("田赛");
    m_fraWordTable->setVisible(listed && mode == SheetMode::RecordSheets);
    // The mode need not be asked here: a child stays unseen while its group is hidden, and the
    // group is shown for record sheets only. The wind and carry boxes and the other groups'
    // buttons rely on the same.
    m_chkOwnPage->setVisible(listed);
    m_cmdWordTable->setVisible(listed && bool(m_context.makeRecordSheets));
    m_chkWind->setVisible(listed && field);
    m_chkCarry->setVisible(listed && field);
    m_fraJSCard->setVisible(listed && mode == SheetMode::TimingCards);
    m_cmdJSCard->setVisible(bool(m_context.makeTimingCards));
    m_fraResult->setVisible(listed && mode == SheetMode::Announcements);
    m_cmdResult->setVisible(bool(m_context.printResultTable));
}

// Stops the operator's tick on a heat that is not choosable and shows the reason for this mode and
// heat. A choosable heat, or a row outside the list, passes without a word.
void frmSQTSZR::checkValidate(int row, bool *cancel)
{
    if (row < 1 || row > m_rows.size() || m_rows.at(row - 1).choosable())
        return;
    *cancel = true;
    MsgBoxEx(sheetRefusal(mode(), m_rows.at(row - 1)), MsgInformation, QStringLiteral("提示"));
}

void frmSQTSZR::optTF_Click(int index)
{
    // kind() reads the buttons, so the right one must be checked before the heats are read; a call
    // from code then works like a click.
    m_optTF[index]->setChecked(true);
    if (!m_busy)
        cpRQ_Change();
    // For record sheets the kind sets a new default: choosing field events ticks a page for each
    // table, choosing track events clears it. It overrides what the operator had set, who can
    // change it afterwards.
    if (mode() == SheetMode::RecordSheets)
        m_chkOwnPage->setChecked(index == 1);
}

// The three buttons must stand in the order of SheetListOption, as the index is cast to it.
// m_option is set first because cpRQ_Change reads it.
void frmSQTSZR::optFirstRound_Click(int index)
{
    m_optFirstRound[index]->setChecked(true);
    m_option = SheetListOption(index);
    if (!m_busy)
        cpRQ_Change();
}

// The selecting is done on m_rows and the grid is only brought up to date, so scroll position and
// current cell are left as they are and nothing is read again.
void frmSQTSZR::selection_Click(Selection which)
{
    switch (which) {
    case SelInvert: invertHeatSelection(m_rows); break;
    case SelAll: selectAllHeats(m_rows); break;
    case SelNone: clearHeatSelection(m_rows); break;
    case SelMen: selectHeatsLike(m_rows, MenPattern); break;
    case SelWomen: selectHeatsLike(m_rows, WomenPattern); break;
    case SelectionCount: break;
    }
    showChecks();
}

// Result entry's way to set unit, kind and choosable heats together. The choosable heats and the
// kind come first, because reading the unit's list depends on both, and m_busy keeps the change of
// kind from reading too early.
void frmSQTSZR::chooseForResultEntry(int gcID, const QString &kind, const QList<SheetHeat> &choosable)
{
    m_chooser.setChoosableHeats(choosable);
    m_busy = true;
    m_optTF[kind == QStringLiteral("田赛") ? 1 : 0]->setChecked(true);
    m_busy = false;
    for (int i = 0; i < m_units.size(); ++i)
        if (m_units.at(i).gcID == gcID) {
            // A combo box already on this unit would raise no Change, so the heats are read
            // directly; otherwise setting the index does it.
            if (m_cpRQ->ListIndex() == i)
                cpRQ_Change();
            else
                m_cpRQ->setListIndex(i);
            return;
        }
    // Result entry's unit is none of the list (all units, the combined totals): nothing is listed.
    m_cpRQ->setListIndex(-1);
    m_rows.clear();
    showRows();
}

// Saves the ticks before a document is made; the jobs handed to the writers name no heats
// themselves. False means the operator has already seen a box, so callers just return.
bool frmSQTSZR::markTicked()
{
    QString error;
    switch (m_chooser.SaveHeatPrintFlags(m_rows, &error)) {
    case PrintMarks::Saved: return true;
    case PrintMarks::NothingTicked:
        MsgBoxEx(QStringLiteral("请先选择，再操作！"), MsgInformation, QStringLiteral("提示"));
        return false;
    case PrintMarks::Failed: MsgBoxEx(error, MsgCritical, QStringLiteral("错误")); return false;
    }
    return false;
}

// A bridge given by the context is used first. Otherwise the window makes its own at the first
// need and keeps it for as long as it lives, so the reference stays valid between calls.
DocBridge &frmSQTSZR::docBridge()
{
    if (m_context.bridge)
        return *m_context.bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

void frmSQTSZR::cmdWordTable_Click()
{
    if (!m_context.makeRecordSheets || !markTicked())
        return;
    const QString target = unitRecordSheetTarget(m_ctx.OutPath, m_cpRQ->Text(), kind());
    // -1 ends the export before a writer is called. The ticks are saved by then and stay saved.
    if (docBridge().PrepDocFile(target, 0) == -1)
        return;
    RecordSheetsJob job;
    // With no paper chosen the index is -1, and the first entry's code is taken.
    job.paper = m_cpPaper->ItemSt(std::max(0, m_cpPaper->ListIndex()));
    job.target = target;
    job.copies = 1;
    job.ownPage = m_chkOwnPage->isChecked();
    job.longJumpWind = m_chkWind->isChecked();
    job.carry = m_chkCarry->isChecked();
    // Disabled while the writer runs, so a second click cannot start another document in the
    // meantime.
    setEnabled(false);
    m_context.makeRecordSheets(this, job);
    setEnabled(true);
}

void frmSQTSZR::cmdJSCard_Click()
{
    if (!m_context.makeTimingCards || !markTicked())
        return;
    // With nothing chosen the code is "1", the style with 10 cards, the same as closeEvent would
    // save.
    const int paper = m_cpPaper->ListIndex();
    m_context.makeTimingCards(this, TimingCardsJob{paper >= 0 ? m_cpPaper->ItemSt(paper) : QStringLiteral("1"),
                                                   m_cpRQ->Text(), QString()});
}

void frmSQTSZR::cmdResult_Click()
{
    if (!m_context.printResultTable || !markTicked())
        return;
    ResultTableJob job;
    for (int i = 0; i < 3; ++i)
        if (m_optRows[i]->isChecked())
            job.rows = i;
    job.paper = m_announcementPaper;
    job.margin = 800.4;
    const int unit = m_cpRQ->ListIndex();
    // Without a chosen unit, as after chooseForResultEntry found none, the job gets 0 instead of a
    // read past m_units.
    job.gcID = unit >= 0 && unit < m_units.size() ? m_units.at(unit).gcID : 0;
    job.copies = 1;
    QString ownTag;
    // The window can run on the context's data with no meet open. The tag then is a local string
    // that ends with this method; otherwise it is the open meet's own.
    QString &tag = m_ctx.TheMeetDb ? m_ctx.TheMeetDb->Tag : ownTag;
    setEnabled(false);
    printResultTableTagged(tag, [this, &job] { m_context.printResultTable(this, job); });
    setEnabled(true);
}

// Returns once the window is hidden, not when it is destroyed, since result entry keeps it loaded
// for its next use. The modality is set before show because Qt does not apply it to a window
// already visible, and it is taken back at the end so that a later plain show blocks nothing.
void frmSQTSZR::showModally()
{
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &frmSQTSZR::hidden, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    // The loop ends only on hidden. If the window is already hidden again here, that signal has
    // passed and the loop would wait for ever.
    if (isVisible())
        loop.exec();
    setWindowModality(Qt::NonModal);
}

// Repeated calls with the same wish do nothing, so showing, hiding and destroying can all call it
// freely. m_drawNumbers takes the result of AddTeamDrawNo: after a failure it stays false, nothing
// is dropped later, and the next showing tries again.
void frmSQTSZR::holdDrawNumbers(bool hold)
{
    if (hold == m_drawNumbers)
        return;
    if (hold)
        m_drawNumbers = AddTeamDrawNo(m_da, *QRandomGenerator::global());
    else {
        DropTeamDrawNo(m_da);
        m_drawNumbers = false;
    }
}

// Moves only windows that fill more than nine tenths of the usable height: on 1000 pixels a frame
// of 901 goes to the top and one of 900 stays. The left edge is kept.
void frmSQTSZR::placeAtTop()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // Moving the window brings moveEvent, which calls this method again; the test for a frame
    // already at the top ends that circle.
    if (frame.height() <= area.height() * 9 / 10 || frame.top() == area.top())
        return;
    if (windowHandle())
        windowHandle()->setFramePosition(QPoint(frame.left(), area.top()));
    else
        move(frame.left(), area.top());
}

void frmSQTSZR::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. They are no new opening, so the window is not centred again.
    if (event->spontaneous())
        return;
    // The writers read the draw numbers while the window is shown.
    holdDrawNumbers(true);
    centreOnOwner(this, parentWidget());
    placeAtTop();
    // The caption's height is known once the window manager framed the window.
    QTimer::singleShot(0, this, [this] { placeAtTop(); });
}

// Minimising arrives as a spontaneous event and must change nothing: it would drop the draw
// numbers under a window still in use and end the loop of showModally. The signal comes last, so
// the numbers are gone when that loop returns.
void frmSQTSZR::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    holdDrawNumbers(false);
    emit hidden();
}

void frmSQTSZR::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        placeAtTop();
}

void frmSQTSZR::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The window manager may frame a tall window with its caption above the screen.
    if (isVisible())
        placeAtTop();
}

// Each mode changes only its own settings; the rest are written back as readSettings gave them. A
// failure to write is told but does not keep the window open. All of this also runs when the
// window is merely hidden for result entry.
void frmSQTSZR::closeEvent(QCloseEvent *event)
{
    m_fgER->finishEdit(true);
    if (mode() == SheetMode::RecordSheets) {
        m_settings.sheetPaper = std::max(0, m_cpPaper->ListIndex());
        m_settings.ownPage = m_chkOwnPage->isChecked();
        m_settings.longJumpWind = m_chkWind->isChecked();
        m_settings.carry = m_chkCarry->isChecked();
    } else if (mode() == SheetMode::Announcements) {
        m_settings.resultPaper = std::max(0, m_cpPaper->ListIndex());
    } else {
        const int paper = m_cpPaper->ListIndex();
        m_settings.cardCode = paper >= 0 ? m_cpPaper->ItemSt(paper) : QStringLiteral("1");
    }
    if (!m_chooser.writeSettings(m_settings))
        MsgBoxEx(QStringLiteral("打印设置未能保存：") + m_da.lastError().text(), MsgCritical, QStringLiteral("错误"));
    if (m_context.services)
        m_context.services->CloseHelpViews();
    // Opened by result entry, the window only hides and stays loaded for its next use, until
    // result entry says it is done with it ("Out").
    if (mode() == SheetMode::Announcements && !FromCJLR.isEmpty()) {
        // Ignoring the event alone would leave the window on the screen. hide() drops the draw
        // numbers and emits hidden, which lets showModally return; with "Out" the close is
        // accepted after that.
        hide();
        if (FromCJLR != QStringLiteral("Out")) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
